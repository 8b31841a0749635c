// Skin: default colours and folders, the colour-scheme file's nine values and its rejection rules, scheme folders.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicSkin.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/RenderWindow/Resource/ResourceTestFiles.h"

using namespace ResourceTestFiles;

namespace
{
// Written out here instead of taken from the skin, so a changed default makes the tests fail.
const CPixel8 DEFAULT_HIGHLIGHT(120, 200, 250, 255);

// An opaque grey. Only the low byte of v counts, so 300 would become 44.
CPixel8 Grey(int v)
{
    return CPixel8(uint8_t(v), uint8_t(v), uint8_t(v), 255);
}
} // namespace

// One text for ParseConfig and its expected outcome. The greys and the highlight are not looked at
// when bAccepted is false.
struct CONFIG_CASE
{
    const char* pszName;
    const char* pszText;
    bool bAccepted;
    int rgGreys[6];       // expected greys when accepted
    CPixel8 clrHighlight; // expected highlight when accepted
};

TEST(HalvicSkin, SchemeFileValuesAndRejections)
{
    const CPixel8 orange(255, 128, 0, 255);
    // Values 1 to 6 are greys and values 7 to 9 are the highlight's red, green and blue. A value
    // text may have up to four characters, counting a line break: "200" with LF has four and
    // passes, with CR-LF it has five and fails. Numbers keep their low byte, so 1000 becomes 232.
    // A sixth value of 0 leaves the highlight alone. Eight values fail, but a comma after the
    // eighth supplies an empty ninth, read as 0.
    const CONFIG_CASE rgCases[] = {
        {"nine values", "240,200,150,70,255,10,255,128,0", true, {240, 200, 150, 70, 255, 10}, orange},
        {"sixth value 0 keeps the highlight", "240,200,150,70,255,0,255,128,0", true, {240, 200, 150, 70, 255, 0},
         DEFAULT_HIGHLIGHT},
        {"only eight values", "240,200,150,70,255,10,255,128", false, {}, {}},
        {"trailing comma reads the ninth as 0", "240,200,150,70,255,10,255,128,", true,
         {240, 200, 150, 70, 255, 10}, orange},
        {"first value 300 wraps to 44", "300,200,150,70,255,10,255,128,0", true, {44, 200, 150, 70, 255, 10}, orange},
        {"four characters accepted", "1000,200,150,70,255,10,255,128,0", true, {1000 % 256, 200, 150, 70, 255, 10},
         orange},
        {"five characters rejected", "10000,200,150,70,255,10,255,128,0", false, {}, {}},
        {"last value with LF accepted", "240,200,150,70,255,10,255,128,200\n", true, {240, 200, 150, 70, 255, 10},
         CPixel8(255, 128, 200, 255)},
        {"last value with CR-LF rejected", "240,200,150,70,255,10,255,128,200\r\n", false, {}, {}},
        {"comma and blank separators", "240, 200, 150, 70, 255, 10, 255, 128, 0", true,
         {240, 200, 150, 70, 255, 10}, orange},
        {"line breaks are no separators", "240\n200\n150\n70\n255\n10\n255\n128\n0", false, {}, {}},
        {"runs of commas count as one", ",,240,,,200,150,70,255,10,255,128,0", true, {240, 200, 150, 70, 255, 10},
         orange},
        {"no digits read as 0", "x,200,150,70,255,10,255,128,0", true, {0, 200, 150, 70, 255, 10}, orange},
        {"negative wraps by its low bits", "-1,200,150,70,255,10,255,128,0", true, {255, 200, 150, 70, 255, 10},
         orange},
        {"extra values ignored", "240,200,150,70,255,10,255,128,0,99,98", true, {240, 200, 150, 70, 255, 10}, orange},
        {"empty file", "", false, {}, {}},
    };
    for (const CONFIG_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CHalvicSkin skin;
        // The folder does not exist and no scheme is named, so each case starts from the default
        // colours.
        skin.Init(L"/nonexistent/", nullptr);
        SCHEME_VALUES values;
        // Parsing only fills values. The skin changes in the separate ApplyConfig step, so a
        // rejected text cannot leave it half updated.
        const bool bAccepted = CHalvicSkin::ParseConfig(Widen(c.pszText), values);
        ASSERT_EQ(bAccepted, c.bAccepted);
        if (!bAccepted)
            continue;
        skin.ApplyConfig(values);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(skin.m_rgSkinColor[k], Grey(c.rgGreys[k])) << "skin colour " << k;
        EXPECT_EQ(skin.m_clrHighlight, c.clrHighlight);
    }
}

TEST(HalvicSkin, OnlyTheFirst4096CharactersCount)
{
    SCHEME_VALUES values;
    // The 7 lies beyond the first 4096 characters: the text ends in commas, so the ninth value is empty (0).
    const std::wstring szLate = L"240,200,150,70,255,10,255,128" + std::wstring(5000, L',') + L"7";
    // The eight values take 29 characters and the commas 5000, which puts the 7 at position 5030,
    // past the limit.
    ASSERT_TRUE(CHalvicSkin::ParseConfig(szLate, values));
    EXPECT_EQ(values.rgValues[8], 0);
    // Whatever follows the ninth value's comma is ignored, however long.
    const std::wstring szEarly = L"240,200,150,70,255,10,255,128,7," + std::wstring(5000, L'x');
    // The comma after the 7 ends the ninth value within its length limit, so the long rest does
    // not matter.
    ASSERT_TRUE(CHalvicSkin::ParseConfig(szEarly, values));
    EXPECT_EQ(values.rgValues[8], 7);
    // A ninth value text that runs on to the end of the counted text is too long.
    EXPECT_FALSE(CHalvicSkin::ParseConfig(L"240,200,150,70,255,10,255,128,7" + std::wstring(5000, L'x'), values));
}

TEST(HalvicSkin, InitSetsDefaultsAndKeepsAHighlightAlreadySet)
{
    CHalvicSkin skin;
    EXPECT_EQ(skin.m_clrHighlight, CPixel8()); // all zero before Init
    skin.Init(L"/opt/app/", nullptr);
    EXPECT_EQ(skin.m_szBasicFolder, L"/opt/app/basic/");
    EXPECT_EQ(skin.m_szSkinFolder, L"/opt/app/skin/");
    // The sixth default is 0, the same number that in a scheme file means "keep the highlight".
    const int rgDefaults[6] = {235, 192, 140, 64, 255, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(skin.m_rgSkinColor[k], Grey(rgDefaults[k]));
    EXPECT_EQ(skin.m_clrHighlight, DEFAULT_HIGHLIGHT);

    CHalvicSkin chosen;
    // Set before Init on purpose: without a scheme, Init fills in the default highlight just when
    // none has been chosen.
    chosen.m_clrHighlight = CPixel8(1, 2, 3, 255);
    chosen.Init(L"/opt/app/", L"");
    EXPECT_EQ(chosen.m_clrHighlight, CPixel8(1, 2, 3, 255));
}

TEST(HalvicSkin, SchemeFoldersOnlyWithAReadableConfiguration)
{
    CTempDir dir;
    const std::wstring szRes = Widen(dir.Path()) + L"/";
    // Only basic.dark is created. The skin folder still switches to skin.dark below, so the
    // configuration in the basic folder alone decides for both.
    ASSERT_EQ(mkdir(dir.File("basic.dark").c_str(), 0700), 0);
    ASSERT_TRUE(WriteText(dir.File("basic.dark/config.txt"), "240,200,150,70,255,10,255,128,0"));
    ASSERT_EQ(mkdir(dir.File("basic.bad").c_str(), 0700), 0);
    // Eight values are one too few, so this scheme has a file that can be read but not accepted.
    ASSERT_TRUE(WriteText(dir.File("basic.bad/config.txt"), "240,200,150,70,255,10,255,128"));

    CHalvicSkin dark;
    dark.Init(szRes, L"dark");
    EXPECT_EQ(dark.m_szBasicFolder, szRes + L"basic.dark/");
    EXPECT_EQ(dark.m_szSkinFolder, szRes + L"skin.dark/");
    EXPECT_EQ(dark.m_rgSkinColor[0], Grey(240));
    EXPECT_EQ(dark.m_clrHighlight, CPixel8(255, 128, 0, 255));

    // A scheme without a folder and one with a rejected file must end alike, with both default
    // folders and the default colours. A mix of the two would pair colours with the wrong
    // pictures.
    for (const wchar_t* pszScheme : {L"missing", L"bad"})
    {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(pszScheme)));
        CHalvicSkin skin;
        skin.Init(szRes, pszScheme);
        EXPECT_EQ(skin.m_szBasicFolder, szRes + L"basic/");
        EXPECT_EQ(skin.m_szSkinFolder, szRes + L"skin/");
        EXPECT_EQ(skin.m_rgSkinColor[0], Grey(235));
        EXPECT_EQ(skin.m_clrHighlight, DEFAULT_HIGHLIGHT);
    }
}

TEST(HalvicSkin, SchemeNamesThatLeaveTheProgramFolderAreNotUsed)
{
    // A configuration reachable through "../" exists, but a scheme name from the settings never walks there.
    CTempDir dir;
    // The resource folder lies one level down so that basic.x sits beside it, outside the program
    // folder. Appended to "basic.", the first name below gives a path whose ".." steps lead to
    // exactly that folder.
    const std::wstring szRes = Widen(dir.Path()) + L"/app/";
    ASSERT_EQ(mkdir(dir.File("app").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.File("basic.x").c_str(), 0700), 0);
    // These values would turn the first grey into 1, so finding 235 below shows that the file was
    // not applied.
    ASSERT_TRUE(WriteText(dir.File("basic.x/config.txt"), "1,1,1,1,1,1,1,1,1"));
    for (const wchar_t* pszScheme : {L"./../../basic.x", L"a/b", L"..", L"x\\y"})
    {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(pszScheme)));
        // Slash, backslash and ".." are refused by the name check itself, whether or not such a
        // folder exists.
        EXPECT_FALSE(CHalvicSkin::IsSafeSchemeName(pszScheme));
        CHalvicSkin skin;
        skin.Init(szRes, pszScheme);
        EXPECT_EQ(skin.m_szBasicFolder, szRes + L"basic/");
        EXPECT_EQ(skin.m_rgSkinColor[0], Grey(235));
    }
    EXPECT_TRUE(CHalvicSkin::IsSafeSchemeName(L"Amber"));
}

TEST(HalvicSkin, DamagedSchemeFilesChangeNothing)
{
    CTempDir dir;
    const std::string szPath = dir.File("config.txt");
    std::vector<uint8_t> rgGarbage(70000);
    for (size_t n = 0; n < rgGarbage.size(); ++n)
    {
        // A fixed formula gives the same bytes on every run: n = 1 gives 7919 >> 3 = 989, stored
        // as 221.
        rgGarbage[n] = static_cast<uint8_t>((n * 7919) >> 3);
        if (rgGarbage[n] == ',')
            rgGarbage[n] = '-'; // no separator: the first value text is far too long
    }
    ASSERT_TRUE(WriteBytes(szPath, rgGarbage));
    CHalvicSkin skin;
    skin.Init(L"/none/", nullptr);
    // Three kinds of failure follow: unusable content, no file, and a folder in place of a file.
    // Each must return false without touching the colours, which are checked once after all three.
    EXPECT_FALSE(skin.ReadConfigFile(Widen(szPath)));
    EXPECT_FALSE(skin.ReadConfigFile(Widen(dir.File("missing.txt"))));
    EXPECT_FALSE(skin.ReadConfigFile(Widen(dir.Path())));
    EXPECT_EQ(skin.m_rgSkinColor[0], Grey(235));
    EXPECT_EQ(skin.m_clrHighlight, DEFAULT_HIGHLIGHT);

    // A UTF-16 file with a mark reads like its UTF-8 twin.
    ASSERT_TRUE(WriteBytes(szPath, Encode(L"240,200,150,70,255,10,255,128,0", Encoding::Utf16BE)));
    // The same skin is used again, so this also shows that earlier failures do not block a later
    // good read.
    EXPECT_TRUE(skin.ReadConfigFile(Widen(szPath)));
    EXPECT_EQ(skin.m_clrHighlight, CPixel8(255, 128, 0, 255));
}
