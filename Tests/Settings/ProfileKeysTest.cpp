// The table of named settings: every key the program uses reads its documented default from a store with no
// settings file, and the table holds no key beyond them.
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Tests/Trevix/ShellFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// Checks the program's table of settings against a second list, EXPECTED, kept by hand. The first
// test goes from each expected row to the table through FindKey, checks the type and, for nearly
// every row, reads the default from a fresh store. The second goes the other way: equal counts and
// no duplicate in the table, together with every expected row being found, leave no room for an
// extra key. The third writes values and shows that names completed at run time do not mix. A
// setting added to the table therefore needs a row here too.
struct EXPECTED_SETTING
{
    const wchar_t* pszSection;
    const wchar_t* pszKey;
    bool bInt;
    // Compared only when bInt is set; string rows carry a 0 that is not looked at.
    int nDefault;
    // Null in integer rows, so it may be turned into a wxString only after bInt has been found
    // false.
    const wchar_t* pszDefault;
};

// The documented defaults, written out independently of the code's table.
const EXPECTED_SETTING EXPECTED[] = {
    {L"Program", L"Path", false, 0, L""},
    {L"Program", L"Skin", false, 0, L""},
    {L"Program", L"Language", false, 0, L""},
    {L"Program", L"Animation", true, 0, nullptr},
    {L"Editor", L"AutoWizard", true, 1, nullptr},
    {L"Editor", L"FilmForRAW", true, 1, nullptr},
    {L"Editor", L"DbClickForEdit", true, 0, nullptr},
    {L"Editor", L"FillR", true, 0, nullptr},
    {L"Editor", L"FillG", true, 0, nullptr},
    {L"Editor", L"FillB", true, 0, nullptr},
    {L"Album", L"Sort", true, 0, nullptr},
    {L"Album", L"ViewMode", true, 3, nullptr},
    {L"TextTool", L"Alignment", true, 0, nullptr},
    {L"TextTool", L"Underline", true, 0, nullptr},
    {L"TextTool", L"Italic", true, 0, nullptr},
    {L"TextTool", L"Bold", true, 0, nullptr},
    {L"TextTool", L"Font", false, 0, L"DejaVu Sans"}, // the face this system always has
    {L"TextTool", L"Size", true, 20, nullptr},
    {L"TextTool", L"Linespace", true, 20, nullptr},
    {L"TextTool", L"R", true, 0, nullptr},
    {L"TextTool", L"G", true, 0, nullptr},
    {L"TextTool", L"B", true, 0, nullptr},
    {L"TextTool", L"Antialias", true, 1, nullptr},
    {L"PaintSettings", L"PaintSize_%s", true, 8, nullptr},
    {L"PaintSettings", L"PaintOpacity_%s", true, 100, nullptr},
    {L"PaintSettings", L"PaintSoft_%s", true, 50, nullptr},
    {L"FreePaintTool", L"R", true, 65535, nullptr},
    {L"FreePaintTool", L"G", true, 65535, nullptr},
    {L"FreePaintTool", L"B", true, 65535, nullptr},
    {L"Mask", L"GraphicBackType", true, 0, nullptr},
    {L"Mask", L"InOutTrimapAutoApply", true, 1, nullptr},
    {L"Mask", L"BkColorR", true, 0, nullptr},
    {L"Mask", L"BkColorG", true, 0, nullptr},
    {L"Mask", L"BkColorB", true, 0, nullptr},
    {L"User", L"Name", false, 0, L""},
    {L"User", L"Email", false, 0, L""},
    {L"Task", L"Host", false, 0, L""}, // no built-in service
    {L"Task", L"Port", true, 1480, nullptr},
    {L"Task", L"CAFile", false, 0, L""},
    {L"Exif", L"MapAddress", false, 0, L""}, // no built-in map service
    {L"Last Path", L"", false, 0, L""},
};

// Scans the table linearly and compares the text, not the pointers, because the literals here and
// in the table need not share an address. Returns null when no entry has both names.
const PROFILE_KEY* FindKey(const wchar_t* pszSection, const wchar_t* pszKey)
{
    size_t nCount = 0;
    const PROFILE_KEY* const* rgKeys = Profile::AllKeys(&nCount);
    for (size_t i = 0; i < nCount; ++i)
    {
        if (std::wstring(rgKeys[i]->pszSection) == pszSection && std::wstring(rgKeys[i]->pszKey) == pszKey)
            return rgKeys[i];
    }
    return nullptr;
}

TEST(ProfileKeys, EveryKeyReadsItsDocumentedDefaultFromAnEmptyStore)
{
    CShellFolders folders;
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    for (const EXPECTED_SETTING& e : EXPECTED)
    {
        SCOPED_TRACE(wxString(e.pszSection) + "/" + e.pszKey);
        const PROFILE_KEY* pKey = FindKey(e.pszSection, e.pszKey);
        // A fatal check, since the lines below dereference pKey; it also ends the loop at the
        // first missing key.
        ASSERT_NE(pKey, nullptr);
        ASSERT_EQ(pKey->type == PROFILE_TYPE::Int, e.bInt);
        if (e.bInt)
        {
            // The argument fills the %s of the paint keys, so PaintSize_%s is read as
            // PaintSize_Brush and must give 8. Keys without a %s get the same argument and must
            // still return their plain default.
            EXPECT_EQ(data.GetProfileInt(*pKey, wxS("Brush")), e.nDefault);
        }
        else if (std::wstring(e.pszSection) != L"Program" || std::wstring(e.pszKey) != L"Path")
        {
            EXPECT_EQ(data.GetProfileString(*pKey, wxS("jpgsave")), wxString(e.pszDefault));
        }
    }
}

TEST(ProfileKeys, TableHoldsExactlyTheDocumentedKeys)
{
    size_t nCount = 0;
    const PROFILE_KEY* const* rgKeys = Profile::AllKeys(&nCount);
    EXPECT_EQ(nCount, sizeof(EXPECTED) / sizeof(EXPECTED[0]));
    std::set<std::wstring> seen;
    // The section has to be part of the compared name: R, G and B occur under both TextTool and
    // FreePaintTool, and only "TextTool/R" against "FreePaintTool/R" keeps them apart.
    for (size_t i = 0; i < nCount; ++i)
        EXPECT_TRUE(seen.insert(std::wstring(rgKeys[i]->pszSection) + L"/" + rgKeys[i]->pszKey).second)
            << "duplicate key";
}

TEST(ProfileKeys, FormattedAndCallerNamedKeysStayApart)
{
    CShellFolders folders;
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    ASSERT_TRUE(data.WriteProfileInt(Profile::PaintSize, 31, wxS("Clone")));
    ASSERT_TRUE(data.WriteProfileString(Profile::LastPath, wxS("/photos/out"), wxS("jpgsave")));
    EXPECT_EQ(data.GetProfileInt(Profile::PaintSize, wxS("Clone")), 31);
    EXPECT_EQ(data.GetProfileInt(Profile::PaintSize, wxS("Brush")), 8);
    // Reads the same value by its literal name. The fallback of -1 could not be mistaken for 31,
    // so this proves that the %s was replaced in the stored key.
    EXPECT_EQ(data.GetProfileInt(wxS("PaintSettings"), wxS("PaintSize_Clone"), -1), 31);
    EXPECT_EQ(data.GetProfileString(Profile::LastPath, wxS("jpgsave")), wxS("/photos/out"));
    // LastPath has an empty key name and takes the caller's instead, so a path saved for jpgsave
    // must not appear under pngsave.
    EXPECT_EQ(data.GetProfileString(Profile::LastPath, wxS("pngsave")), wxS(""));
}
} // namespace
