// The rename and convert dialog on the headless window and a temp folder: the name field and format button for one
// and for several files, the format menu and the delete option, each file's rename or conversion (nothing written
// when nothing changed, the extension and its letter case kept, a change of letter case done, JPEGs left alone among
// several, raw files developed, no alpha in what is written, the source deleted only on request and only after its
// new file is in place), a file of the new name never replaced, a write that fails leaving nothing behind, and OK's
// progress and its one "errorrename".
#include "Src/Dialogs/Album/RenameDlg.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/FileSizeLimit.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace fs = std::filesystem;
using Golden::ReadBytes;

namespace
{
// One wide character for each byte, so it suits the ASCII names of these tests only.
std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

// A photo of 24 x 16 with alpha below 255, written by its extension's format.
void WritePhoto(const std::string& szPath)
{
    // The fixed seed gives the same picture on each call. Its alpha varies, so a conversion that
    // carried alpha along would show in the PNG's colour type.
    auto pImage = TestImages::Noise8(24, 16, /*nSeed=*/7, /*bNoisyAlpha=*/true);
    const std::wstring szWide = Wide(szPath);
    // JPEG has no alpha and goes through the codec with a quality. The other formats are saved
    // with alpha, which gives the conversions something to drop.
    if (CImageCodec::GetImageType(szWide.c_str()) == CRenameDlg::TYPE_JPEG)
    {
        CImageCodec codec;
        ASSERT_TRUE(codec.SaveJpegFile(szWide.c_str(), pImage.get(), 90, 72));
    }
    else
        ASSERT_TRUE(pImage->SaveToFile(szWide.c_str(), /*bWithAlpha=*/true));
}

// Writes the bytes as they are, with no line end or terminator. The tests use it for files that
// only bear a picture's name, and for files whose content must survive.
void WriteText(const std::string& szPath, const std::string& szText)
{
    FILE* pFile = std::fopen(szPath.c_str(), "wb");
    ASSERT_TRUE(pFile);
    std::fwrite(szText.data(), 1, szText.size(), pFile);
    std::fclose(pFile);
}

// The folder's entry names, hidden ones included.
std::set<std::string> Listing(const std::string& szFolder)
{
    // A set makes the comparison independent of the order in which the folder is read, and
    // comparing whole sets also catches a temp file left behind.
    std::set<std::string> rg;
    for (const auto& entry : fs::directory_iterator(szFolder))
        rg.insert(entry.path().filename().string());
    return rg;
}

// The PNG's colour type (IHDR byte 25): 2 is RGB, 6 RGB with alpha.
int PngColourType(const std::string& szPath)
{
    const std::vector<uint8_t> rg = ReadBytes(szPath);
    // Byte 25 follows from the PNG layout: 8 bytes of signature, 4 of length, 4 of type, 4 each of
    // width and height, and 1 of bit depth come before it. A shorter file gives -1, which matches
    // no colour type.
    return rg.size() > 25 ? rg[25] : -1;
}

// The dialog with the files given and the progress it showed.
class CRecordingRenameDlg : public CRenameDlg
{
public:
    explicit CRecordingRenameDlg(const std::vector<std::string>& rgPaths)
    {
        // The files are added in the constructor, so they are in place before Create and the
        // opening fill the controls. Each is given as its full path and its bare name.
        for (const std::string& sz : rgPaths)
            AddFile(Wide(sz), Wide(fs::path(sz).filename().string()));
    }
    std::vector<int> m_rgProgress;

protected:
    void ShowProgress(int nPercent) override
    {
        // Recorded first and then passed on, so the real progress display runs in the tests too.
        m_rgProgress.push_back(nPercent);
        CRenameDlg::ShowProgress(nPercent);
    }
};

class RenameDlgTest : public ::testing::Test
{
protected:
    // The photos have a folder of their own below the temp folder, so that Listing sees nothing
    // but what the test and the dialog put there.
    std::string File(const std::string& szName) const { return m_env.m_dir.File("photos/" + szName); }
    std::string Folder() const { return m_env.m_dir.File("photos"); }
    void SetUp() override { fs::create_directories(Folder()); }

    // Runs the dialog; before OK the script sets the name (when given), picks the format command (0: none) and
    // ticks the delete option (when asked).
    int RunOK(CRenameDlg& dlg, const wchar_t* pszName, uint32_t nFormat, bool bDelete)
    {
        EXPECT_TRUE(dlg.Create(CRenameDlg::LAYOUT_NAME, wxRect()));
        CModalScript script;
        script.Do("choose", [&](CSpriteHarness&, CPopupSprite&) {
            // A null name leaves the field as the dialog filled it, which differs from an empty
            // text: that one would keep the dialog open.
            if (pszName)
                dynamic_cast<CEditSprite*>(dlg.GetDlgItem(CRenameDlg::IDC_NAME))->SetText(pszName, false);
            if (nFormat)
                dlg.PostMessage(MSG_MENU_COMMAND, nFormat, 0, &dlg);
        });
        // The format command is only posted above. These frames let the dialog handle it, because
        // the delete option stays hidden until another format is chosen and could not be clicked
        // before.
        script.Frames(2);
        if (bDelete)
            script.Click(CRenameDlg::IDC_DELETE_SOURCE);
        script.Click(CDialogSprite::ID_OK);
        return m_env.m_h.RunModal(dlg, std::move(script));
    }

    CDialogTestEnv m_env;
};

// ==================================================================== the controls

TEST_F(RenameDlgTest, OneFileShowsItsNameAndExtensionAndSeveralShowConvertOnlyInADisabledField)
{
    WritePhoto(File("Beach.JPG"));
    WritePhoto(File("b.png"));
    {
        CRecordingRenameDlg dlg({File("Beach.JPG")});
        ASSERT_TRUE(dlg.Create(CRenameDlg::LAYOUT_NAME, wxRect()));
        m_env.m_h.RunModal(dlg, CModalScript().Do("look", [&](CSpriteHarness&, CPopupSprite&) {
            auto* pEdit = dynamic_cast<CEditSprite*>(dlg.GetDlgItem(CRenameDlg::IDC_NAME));
            auto* pFormat = dynamic_cast<CSButton*>(dlg.GetDlgItem(CRenameDlg::IDC_FORMAT));
            auto* pCheck = dynamic_cast<CSCheckBox*>(dlg.GetDlgItem(CRenameDlg::IDC_DELETE_SOURCE));
            ASSERT_TRUE(pEdit && pFormat && pCheck);
            EXPECT_EQ(L"Beach", dlg.GetName());
            EXPECT_TRUE(pEdit->IsEnable());
            // The button shows the file's own "JPG" here, not the label of the format menu. With
            // several files below it shows the menu's label.
            EXPECT_STREQ(L"JPG", pFormat->GetText()) << "the extension as it is written";
            EXPECT_EQ(CRenameDlg::TYPE_JPEG, dlg.m_nTargetType);
            EXPECT_FALSE(pCheck->m_bVisible) << "nothing to delete while the format stays";
        }).Click(CDialogSprite::ID_CANCEL));
    }
    {
        // A JPEG and a PNG together: the target starts as JPEG, and since the PNG would be
        // converted, the delete option shows without any choice being made.
        CRecordingRenameDlg dlg({File("Beach.JPG"), File("b.png")});
        ASSERT_TRUE(dlg.Create(CRenameDlg::LAYOUT_NAME, wxRect()));
        m_env.m_h.RunModal(dlg, CModalScript().Do("look", [&](CSpriteHarness&, CPopupSprite&) {
            auto* pEdit = dynamic_cast<CEditSprite*>(dlg.GetDlgItem(CRenameDlg::IDC_NAME));
            EXPECT_EQ(std::wstring(Str("dlgConvertonly")), dlg.GetName());
            EXPECT_FALSE(pEdit->IsEnable());
            EXPECT_STREQ(Str("fmtJpg"), dynamic_cast<CSButton*>(dlg.GetDlgItem(CRenameDlg::IDC_FORMAT))->GetText());
            EXPECT_TRUE(dlg.GetDlgItem(CRenameDlg::IDC_DELETE_SOURCE)->m_bVisible);
        }).Click(CDialogSprite::ID_CANCEL));
    }
}

TEST_F(RenameDlgTest, TheFormatMenuOffersThreeFormatsAndAnotherFormatShowsTheDeleteOption)
{
    WritePhoto(File("a.jpg"));
    CRecordingRenameDlg dlg({File("a.jpg")});
    ASSERT_TRUE(dlg.Create(CRenameDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Click(CRenameDlg::IDC_FORMAT)
                 .Do("menu",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         CSMenu& menu = dlg.GetFormatMenu();
                         ASSERT_EQ(3u, menu.GetItemCount());
                         // Written as plain numbers so that a changed command number shows up
                         // here. The order is also the order of the menu's items.
                         const uint32_t rgIDs[] = {101, 102, 103};
                         const char* rgKeys[] = {"fmtJpg", "fmtBmp", "fmtPng"};
                         for (size_t i = 0; i < 3; ++i)
                         {
                             EXPECT_EQ(rgIDs[i], menu.GetItem(i).nCommandID);
                             EXPECT_EQ(std::wstring(Str(rgKeys[i])), menu.GetItem(i).szLabel);
                         }
                         // The command is posted as if the item had been chosen, while the menu is
                         // still open. The Escape after this step closes the menu, and the frames
                         // let the command arrive.
                         dlg.PostMessage(MSG_MENU_COMMAND, CRenameDlg::CMD_PNG, 0, &dlg);
                     })
                 .Key(WXK_ESCAPE)
                 .Frames(2)
                 .Do("png chosen",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_EQ(CRenameDlg::TYPE_PNG, dlg.m_nTargetType);
                         EXPECT_STREQ(Str("fmtPng"),
                                      dynamic_cast<CSButton*>(dlg.GetDlgItem(CRenameDlg::IDC_FORMAT))->GetText());
                         EXPECT_TRUE(dlg.GetDlgItem(CRenameDlg::IDC_DELETE_SOURCE)->m_bVisible);
                         // Going back to the file's own format has to hide the option again, or a
                         // mere rename would offer to delete its source.
                         dlg.PostMessage(MSG_MENU_COMMAND, CRenameDlg::CMD_JPEG, 0, &dlg);
                     })
                 .Frames(2)
                 .Do("back to its own format",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_FALSE(dlg.GetDlgItem(CRenameDlg::IDC_DELETE_SOURCE)->m_bVisible);
                     })
                 .Click(CDialogSprite::ID_CANCEL));
}

// ==================================================================== renames

TEST_F(RenameDlgTest, OneFileIsRenamedInItsFolderWithItsExtensionOrLeftAloneWhenNothingChanged)
{
    struct CASE
    {
        const char* pszWhat;
        const char* pszFile;
        const wchar_t* pszName; // null: the field as opened
        // The whole folder afterwards. Each case leaves exactly one file, so its first entry is
        // the file to compare.
        std::set<std::string> rgAfter;
    };
    const CASE rgCases[] = {
        {"nothing changed: nothing written", "Beach.JPG", nullptr, {"Beach.JPG"}},
        {"a new name keeps the extension and its letter case", "Beach.JPG", L"Sea", {"Sea.JPG"}},
        // A case-sensitive file system holds both names: the letter case is a change.
        {"only the letter case changed", "Beach.JPG", L"beach", {"beach.JPG"}},
        {"a file without extension", "noext", L"other", {"other"}},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Each case starts from an empty folder, because the case before has left its file under
        // another name.
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        WritePhoto(File("Beach.JPG"));
        // The photo is written as a JPEG first and then renamed, since WritePhoto chooses the
        // format by the extension and "noext" has none.
        if (std::string(c.pszFile) != "Beach.JPG")
            fs::rename(File("Beach.JPG"), File(c.pszFile));
        const std::vector<uint8_t> rgBytes = ReadBytes(File(c.pszFile));
        // Taken before the dialog runs. Equal bytes and an equal time afterwards show that the
        // file was moved, not decoded and written again.
        const auto timeBefore = fs::last_write_time(File(c.pszFile));
        CRecordingRenameDlg dlg({File(c.pszFile)});
        EXPECT_EQ(int(CDialogSprite::ID_OK), RunOK(dlg, c.pszName, 0, false));
        EXPECT_EQ(c.rgAfter, Listing(Folder()));
        const std::string szAfter = File(*c.rgAfter.begin());
        EXPECT_EQ(rgBytes, ReadBytes(szAfter));
        EXPECT_EQ(timeBefore, fs::last_write_time(szAfter));
        EXPECT_EQ(0, dlg.GetFailedCount());
        EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
    }
}

TEST_F(RenameDlgTest, ANameTakenByAnotherFileCountsAsFailedAndLeavesBothFilesAsTheyWere)
{
    WritePhoto(File("a.jpg"));
    // The dialog adds the old extension to the typed "b", so this file is the one in the way. Its
    // text is no picture, which makes any overwriting plain to see.
    WriteText(File("b.jpg"), "someone else's file");
    const std::vector<uint8_t> rgA = ReadBytes(File("a.jpg"));
    CRecordingRenameDlg dlg({File("a.jpg")});
    // The dialog still closes with OK when a rename fails; the failure shows in the count and in
    // the message.
    EXPECT_EQ(int(CDialogSprite::ID_OK), RunOK(dlg, L"b", 0, false));
    EXPECT_EQ(1, dlg.GetFailedCount());
    EXPECT_EQ(rgA, ReadBytes(File("a.jpg")));
    EXPECT_EQ(std::vector<uint8_t>({'s', 'o', 'm', 'e', 'o', 'n', 'e', ' ', 'e', 'l', 's', 'e', '\'', 's', ' ', 'f',
                                    'i', 'l', 'e'}),
              ReadBytes(File("b.jpg")));
    ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
    EXPECT_EQ(std::wstring(Str("errorrename")), CDialogTestEnv::s_rgShown[0].szText);
    EXPECT_EQ(MB_ICON_NOTICE, CDialogTestEnv::s_rgShown[0].nIcon);
    EXPECT_EQ(MB_BUTTONS_OK, CDialogTestEnv::s_rgShown[0].nButtons);
}

TEST_F(RenameDlgTest, AnEmptyNameKeepsTheDialogOpen)
{
    WritePhoto(File("a.jpg"));
    CRecordingRenameDlg dlg({File("a.jpg")});
    ASSERT_TRUE(dlg.Create(CRenameDlg::LAYOUT_NAME, wxRect()));
    // An end code of 0 means the dialog is still open after OK and two frames. The Cancel at the
    // end is needed to close it, or the modal run would not finish.
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("empty",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        dynamic_cast<CEditSprite*>(dlg.GetDlgItem(CRenameDlg::IDC_NAME))
                                            ->SetText(L"", false);
                                    })
                                .Click(CDialogSprite::ID_OK)
                                .Frames(2)
                                .Do("still open",
                                    [&](CSpriteHarness&, CPopupSprite&) { EXPECT_EQ(0, dlg.GetEndCode()); })
                                .Click(CDialogSprite::ID_CANCEL));
    EXPECT_EQ(std::set<std::string>({"a.jpg"}), Listing(Folder()));
}

// ==================================================================== conversions

TEST_F(RenameDlgTest, OneFileConvertedUnderItsNewNameWithoutAlphaAndItsSourceKeptUnlessAsked)
{
    for (bool bDelete : {false, true})
    {
        SCOPED_TRACE(bDelete ? "delete ticked" : "delete not ticked");
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        WritePhoto(File("a.jpg"));
        CRecordingRenameDlg dlg({File("a.jpg")});
        EXPECT_EQ(int(CDialogSprite::ID_OK), RunOK(dlg, L"b", CRenameDlg::CMD_PNG, bDelete));
        EXPECT_EQ(0, dlg.GetFailedCount());
        // Without the tick both files stand side by side. With it the source is gone, which also
        // takes away the picture to compare with further down.
        const std::set<std::string> rgExpected =
            bDelete ? std::set<std::string>{"b.png"} : std::set<std::string>{"a.jpg", "b.png"};
        EXPECT_EQ(rgExpected, Listing(Folder()));
        EXPECT_EQ(2, PngColourType(File("b.png"))) << "RGB without alpha";
        // The PNG holds the JPEG's decoded pixels.
        CHalvicImage8 jpeg, png;
        // Loaded in both rounds, so the new file is known to be a readable picture also when its
        // source has been deleted.
        ASSERT_TRUE(png.LoadFile(Wide(File("b.png")).c_str()));
        if (!bDelete)
        {
            ASSERT_TRUE(CImageCodec::GdiJpgLoad(Wide(File("a.jpg")).c_str(), nullptr, 0, &jpeg));
            // The dialog's load smooths only block-replicated chroma, which the noise photo does not have; the round
            // trips through YUV and 16 bits move a level by at most 2 (measured 2).
            EXPECT_LE(TestImages::Compare(jpeg, png, /*bAlpha=*/false).nMaxError, 2);
        }
    }
}

TEST_F(RenameDlgTest, SeveralFilesToJpegLeaveTheJpegsAloneAndPutAJpegBesideEachOther)
{
    WritePhoto(File("a.jpg"));
    WritePhoto(File("b.png"));
    WritePhoto(File("c.bmp"));
    const std::vector<uint8_t> rgA = ReadBytes(File("a.jpg"));
    const auto timeA = fs::last_write_time(File("a.jpg"));
    CRecordingRenameDlg dlg({File("a.jpg"), File("b.png"), File("c.bmp")});
    // No name, as the field is disabled for several files, and no format, as JPEG is already the
    // target. Delete is ticked to show that a.jpg, which needs no conversion, is not taken for a
    // source to remove.
    EXPECT_EQ(int(CDialogSprite::ID_OK), RunOK(dlg, nullptr, 0, /*bDelete=*/true));
    EXPECT_EQ(0, dlg.GetFailedCount());
    EXPECT_EQ(std::set<std::string>({"a.jpg", "b.jpg", "c.jpg"}), Listing(Folder()));
    EXPECT_EQ(rgA, ReadBytes(File("a.jpg")));
    EXPECT_EQ(timeA, fs::last_write_time(File("a.jpg")));
    // The share of files done, cut to a whole percent: 100 / 3 = 33, 200 / 3 = 66, 300 / 3 = 100.
    // The JPEG that is left alone counts as a step too.
    EXPECT_EQ(std::vector<int>({33, 66, 100}), dlg.m_rgProgress);
}

TEST_F(RenameDlgTest, ARawFileIsDevelopedToJpegAndKept)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    const std::string szRaw = TestEnv::CorpusDir() + "/raw/digicam_corpus/Canon_PowerShot_G2_CRW_0304.CRW";
    // Works on a copy, so nothing the dialog does can reach the corpus itself.
    fs::copy_file(szRaw, File("shot.CRW"));
    CRecordingRenameDlg dlg({File("shot.CRW")});
    EXPECT_EQ(int(CDialogSprite::ID_OK), RunOK(dlg, L"developed", CRenameDlg::CMD_JPEG, false));
    EXPECT_EQ(std::set<std::string>({"shot.CRW", "developed.jpg"}), Listing(Folder()));
    CHalvicImage8 jpeg;
    ASSERT_TRUE(CImageCodec::GdiJpgLoad(Wide(File("developed.jpg")).c_str(), nullptr, 0, &jpeg));
    EXPECT_EQ(2312u, jpeg.m_nWidth);
}

TEST_F(RenameDlgTest, AConversionNeverReplacesAFileOrLeavesAPartOneAndItsSourceStays)
{
    struct CASE
    {
        const char* pszWhat;
        bool bTaken;      // b.jpg exists before
        bool bGarbage;    // the source is not a picture
        bool bDiskFull;   // writes stop after a few bytes
    };
    const CASE rgCases[] = {
        {"the new name is taken", true, false, false},
        {"the source does not load", false, true, false},
        {"the write fails", false, false, true},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        // The messages are kept in a static list, which has to be empty before each case for the
        // single one below to belong to that case.
        CDialogTestEnv::s_rgShown.clear();
        if (c.bGarbage)
            WriteText(File("b.png"), "not a picture");
        else
            WritePhoto(File("b.png"));
        if (c.bTaken)
            WriteText(File("b.jpg"), "taken");
        // Taken after the case's files are in place. Equality with the later listing shows at once
        // that the source is there and that nothing was added.
        const std::set<std::string> rgBefore = Listing(Folder());
        const std::vector<uint8_t> rgSource = ReadBytes(File("b.png"));
        CRecordingRenameDlg dlg({File("b.png")});
        ASSERT_TRUE(dlg.Create(CRenameDlg::LAYOUT_NAME, wxRect()));
        m_env.m_h.RunModal(dlg, CModalScript()
                                    .Do("jpeg, delete ticked",
                                        [&](CSpriteHarness&, CPopupSprite&) {
                                            dlg.PostMessage(MSG_MENU_COMMAND, CRenameDlg::CMD_JPEG, 0, &dlg);
                                        })
                                    .Frames(2)
                                    .Click(CRenameDlg::IDC_DELETE_SOURCE)
                                    .Do("convert", [&](CSpriteHarness&, CPopupSprite&) {
                                        // Makes sure the tick arrived. Without it the source would
                                        // stay in any case, and the check that a failed conversion
                                        // keeps it would prove nothing.
                                        ASSERT_TRUE(dlg.IsDeleteSource());
                                        // Created only for the case that needs it and destroyed at
                                        // the end of this step, so the limit of 64 bytes covers
                                        // the conversion and not the checks that follow.
                                        std::unique_ptr<CFileSizeLimit> pLimit;
                                        if (c.bDiskFull)
                                            pLimit = std::make_unique<CFileSizeLimit>(/*nBytes=*/64);
                                        // Called directly, not by a click in the script, so that
                                        // the whole conversion runs while the limit above is in
                                        // force.
                                        dlg.OnOK();
                                    }));
        EXPECT_EQ(1, dlg.GetFailedCount());
        EXPECT_EQ(rgBefore, Listing(Folder())) << "no new, temp or part file";
        EXPECT_EQ(rgSource, ReadBytes(File("b.png")));
        if (c.bTaken)
        {
            EXPECT_EQ(std::vector<uint8_t>({'t', 'a', 'k', 'e', 'n'}), ReadBytes(File("b.jpg")));
        }
        ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        EXPECT_EQ(std::wstring(Str("errorrename")), CDialogTestEnv::s_rgShown[0].szText);
    }
}

TEST_F(RenameDlgTest, FourFilesShowProgress25To100AndOneMessageForTheFailures)
{
    WritePhoto(File("a.png"));
    WriteText(File("b.png"), "broken");
    WriteText(File("c.png"), "broken too");
    WritePhoto(File("d.png"));
    // The two broken files stand between the good ones, so d.png is converted only if the work
    // goes on after a failure.
    CRecordingRenameDlg dlg({File("a.png"), File("b.png"), File("c.png"), File("d.png")});
    EXPECT_EQ(int(CDialogSprite::ID_OK), RunOK(dlg, nullptr, CRenameDlg::CMD_BMP, false));
    // Failed files move the progress on as well: a quarter for each of the four, whatever became
    // of it.
    EXPECT_EQ(std::vector<int>({25, 50, 75, 100}), dlg.m_rgProgress);
    EXPECT_EQ(2, dlg.GetFailedCount());
    // Two files failed but one message was shown: the failures are counted during the run and
    // reported together.
    EXPECT_EQ(1u, CDialogTestEnv::s_rgShown.size());
    // The good files have their BMP beside them, the broken ones have none, and the four sources
    // stay because delete was not ticked.
    EXPECT_EQ(std::set<std::string>({"a.png", "a.bmp", "b.png", "c.png", "d.png", "d.bmp"}), Listing(Folder()));
    EXPECT_EQ(0, m_env.m_h.GetWaitCursorDepth()) << "the busy indicator ended";
}
} // namespace
