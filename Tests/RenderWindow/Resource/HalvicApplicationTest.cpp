// Resource object: the start-up order and its failures, the built-in string entries, and the log.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/RenderWindow/Resource/ResourceFolder.h"
#include "Tests/RenderWindow/Resource/ResourceTestFiles.h"

using namespace ResourceTestFiles;

namespace
{
// Keeps each byte as it is, so the comparisons also cover line ends and the UTF-8 encoding.
std::string AsString(const std::vector<uint8_t>& rg)
{
    return std::string(rg.begin(), rg.end());
}

// True for folders as well as files, which the missing-folder test relies on. Any failure of stat
// counts as not there.
bool Exists(const std::string& szPath)
{
    struct stat st;
    return stat(szPath.c_str(), &st) == 0;
}

// An application whose log is on and goes to szLog, with a fixed clock.
void SetUpLog(CHalvicApplication& app, const std::string& szLog, int64_t nNow)
{
    // The log path is an entry of the string table, so it has to be added and the table sorted
    // before the first WriteLog.
    app.m_StringTab.AddString(L"logpath", Widen(szLog).c_str());
    app.m_StringTab.Sort();
    // These tests skip the start-up, which otherwise turns the log on when the table holds a log
    // path, so the flag is set by hand.
    app.m_bLog = true;
    app.SetClock([nNow] { return nNow; });
}
} // namespace

TEST(HalvicApplication, LogLinesAreUtf8WithMillisecondsAndCrLf)
{
    CTempDir dir;
    const std::string szLog = dir.File("trevix.log");
    CHalvicApplication app;
    SetUpLog(app, szLog, 1765720000123LL);
    app.WriteLog("Image resource loaded.");
    app.WriteLog(wxString(L"Grüße \u65E5"));
    // The second WriteLog appends to the first. The literal is split before the "e" because a hex
    // escape takes in every hex digit that follows, so \x9Fe would be read as one number.
    EXPECT_EQ(AsString(ReadAll(szLog)), "1765720000123 Image resource loaded.\r\n"
                                        "1765720000123 Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\r\n");
}

TEST(HalvicApplication, LogTimePadsToEightDigits)
{
    CTempDir dir;
    const std::string szLog = dir.File("trevix.log");
    CHalvicApplication app;
    SetUpLog(app, szLog, 42);
    app.WriteLog("x");
    EXPECT_EQ(AsString(ReadAll(szLog)), "00000042 x\r\n");
}

TEST(HalvicApplication, LogInAMissingFolderIsSilent)
{
    CTempDir dir;
    // The parent folder does not exist. WriteLog must neither create it nor report an error.
    const std::string szLog = dir.File("missing/trevix.log");
    CHalvicApplication app;
    SetUpLog(app, szLog, 1);
    app.WriteLog("dropped");
    EXPECT_FALSE(Exists(szLog));
    EXPECT_FALSE(Exists(dir.File("missing")));
}

TEST(HalvicApplication, LogOffTouchesNoFile)
{
    CTempDir dir;
    const std::string szLog = dir.File("trevix.log");
    CHalvicApplication app;
    SetUpLog(app, szLog, 1);
    // The path is valid and the folder exists, so the flag alone must keep the file from being
    // made.
    app.m_bLog = false;
    app.WriteLog("nothing");
    EXPECT_FALSE(Exists(szLog));
}

TEST(HalvicApplication, InitStringAddsTheBuiltInEntries)
{
    CTempDir dir;
    ASSERT_EQ(mkdir(dir.File("basic").c_str(), 0700), 0);
    // The file brings its own "errinit" to show that adding the built-in entries does not replace
    // an entry with the same key.
    ASSERT_TRUE(WriteText(dir.File("basic/resource.txt"), "[StringTab]\n\"errinit\"=\"Own text\"\n\"k\"=\"v\"\n"));
    CHalvicApplication app;
    app.m_Skin.Init(Widen(dir.Path()) + L"/", nullptr);
    ASSERT_TRUE(app.InitString());
    EXPECT_STREQ(app.m_StringTab.Str(L"errmem"), L"Not enough memory.");
    EXPECT_STREQ(app.m_StringTab.Str(L"k"), L"v");
    // The file's own "errinit" and the built-in one are both there; either may be found.
    int nErrInit = 0;
    // Goes through the table by index because a lookup by key would return just one of the
    // duplicates. The comparison adds 1 for each match.
    for (size_t n = 0; n < app.m_StringTab.GetCount(); ++n)
        nErrInit += std::wstring(app.m_StringTab.GetItem(n)->key.m_pStr) == L"errinit";
    EXPECT_EQ(nErrInit, 2);
}

TEST(HalvicApplication, InitFailsWithoutAStringTableAndSaysErrorInitString)
{
    CTempDir dir;
    CHalvicApplication app;
    // The folder is passed without a closing slash, and the next check shows that InitFrom adds
    // it.
    EXPECT_FALSE(app.InitFrom(Widen(dir.Path()), nullptr));
    EXPECT_EQ(app.m_szResFolder, Widen(dir.Path()) + L"/");
    // No table could be read, yet the lookup must still give a text, so that the failure can be
    // reported.
    EXPECT_STREQ(app.m_StringTab.Str(L"errinit"), L"Error init string");
    EXPECT_EQ(Widen(dir.Path()) + L"/basic/resource.txt", app.m_szFailedFile) << "the start-up notice names it";
}

// The start-up notice once said only "Can not init application."; it names the missing picture now.
TEST(HalvicApplication, AMissingInterfacePictureIsNamedAndAGoodStartNamesNone)
{
    CTempDir dir;
    const std::string szRes = ResourceFolder::CopyBasic(dir);
    CHalvicApplication app;
    // The good start comes first. It shows that the copied folder is complete, so the later
    // failure can only come from the deleted picture.
    ASSERT_TRUE(app.InitFrom(Widen(szRes), nullptr));
    EXPECT_EQ(L"", app.m_szFailedFile);
    ASSERT_EQ(0, unlink((szRes + "basic/btn.png").c_str()));
    // Starting the same object again has to read the pictures from disk once more, or the deletion
    // would go unnoticed.
    EXPECT_FALSE(app.InitFrom(Widen(szRes), nullptr));
    EXPECT_EQ(Widen(szRes) + L"basic/btn.png", app.m_szFailedFile);
}

TEST(HalvicApplication, InitFromTheProgramFolderLoadsTheShippedResources)
{
    CHalvicApplication app;
    ASSERT_TRUE(app.Init(nullptr));
    EXPECT_EQ(app.m_szResFolder, Widen(ResourceFolder::BuiltFolder()));
    EXPECT_STREQ(app.m_StringTab.Str(L"menuPhoto"), L"Photo");
    EXPECT_STREQ(app.m_StringTab.Str(L"errinit"), L"Can not init application.");
    EXPECT_FALSE(app.m_bLog); // the shipped table has no log path
    EXPECT_EQ(app.m_Skin.m_szBasicFolder, app.m_szResFolder + L"basic/");
}

TEST(HalvicApplication, ShippedSchemeSwitchesFoldersAndTintsTheTabTitle)
{
    CHalvicApplication app;
    ASSERT_TRUE(app.Init(L"Amber"));
    EXPECT_EQ(app.m_Skin.m_szBasicFolder, app.m_szResFolder + L"basic.Amber/");
    EXPECT_EQ(app.m_Skin.m_szSkinFolder, app.m_szResFolder + L"skin.Amber/");
    const CPixel8 amber(255, 160, 60, 255);
    EXPECT_EQ(app.m_Skin.m_clrHighlight, amber);
    const CHalvicImage8& tab = app.m_BasicRes.m_imgTabTitle;
    // A nonzero pixel count means that both sides are at least 1, so the centre pixel read next
    // exists.
    ASSERT_GT(tab.m_nTotalPixel, 0u);
    const CPixel8 px = tab.GetPixel(tab.m_nWidth / 2, tab.m_nHeight / 2);
    // The tint sets red, green and blue, while the alpha still comes from the picture. The alpha
    // is therefore replaced by 255 for this comparison and checked separately below.
    EXPECT_EQ(CPixel8(px.r, px.g, px.b, 255), amber);
    EXPECT_GT(px.a, 0);
}

TEST(HalvicApplication, InitStartsANewLogAndWritesTheMilestones)
{
    CTempDir dir;
    const std::string szRes = ResourceFolder::CopyBasic(dir);
    const std::string szLog = dir.File("run.log");
    // The old line must be gone afterwards: a start begins a new log, while the writes within one
    // run append.
    ASSERT_TRUE(WriteText(szLog, "a line of the previous run\r\n"));
    ASSERT_TRUE(WriteText(szRes + "basic/resource.txt", "[StringTab]\n\"logpath\"=\"" + szLog + "\"\n"));
    CHalvicApplication app;
    // Both milestones are written during InitFrom, so the clock has to be fixed before it.
    app.SetClock([] { return int64_t(1765720000000); });
    ASSERT_TRUE(app.InitFrom(Widen(szRes), nullptr));
    EXPECT_TRUE(app.m_bLog);
    EXPECT_EQ(AsString(ReadAll(szLog)), "1765720000000 Image resource loaded.\r\n"
                                        "1765720000000 Resource loaded.\r\n");
}

TEST(HalvicApplication, CursorStepUsesTheWindowsLoaderAndFailsOnAnInvalidCursor)
{
    CHalvicApplication app;
    int nCalls = 0;
    const char* const* pXpm = nullptr;
    // The loader must be replaced before Init, which calls it once and treats an invalid cursor as
    // a failed start.
    app.m_Resource.SetCursorLoader([&](const char* const* rgszXpm, int nHotX, int nHotY) {
        ++nCalls;
        pXpm = rgszXpm;
        EXPECT_EQ(nHotX, 15);
        EXPECT_EQ(nHotY, 15);
        return wxCursor(); // not valid
    });
    EXPECT_FALSE(app.Init(nullptr));
    EXPECT_EQ(nCalls, 1);
    ASSERT_NE(pXpm, nullptr);
    // The first line of an XPM gives width, height, number of colours and characters per pixel:
    // here 32 by 32 with 3 colours and one character each.
    EXPECT_STREQ(pXpm[0], "32 32 3 1");
}
