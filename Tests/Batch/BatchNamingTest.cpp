// The batch's naming rule: the name pieces and their order, numbering, the affix on either side, the folder and its
// separator, overwrite-sources for the kinds the batch can and cannot write back, refused affixes and paths, and the
// case-blind path comparison of the de-duplication and the overwrite question.
#include "Src/Batch/BatchNaming.h"

#include <gtest/gtest.h>

#include <string>

#include "Lib/ImageCore/ImageFileType.h"

namespace
{
// One row of the rule: nine inputs, then the path and kind expected from them. The flags are
// unsigned because they are copied unchanged into the BATCH_SETTINGS fields of the same meaning.
struct NAMING_CASE
{
    const char* pszLabel;
    const wchar_t* pszSource;
    // Zero-based place in the batch; the number written into the name is one higher and padded to
    // three digits, so 2 gives 003 and 999 gives 1000.
    size_t nIndex;
    unsigned bKeepName;
    unsigned bNumbering;
    const wchar_t* pszAffix;
    int nAffixPos;
    int nFormat;
    unsigned bSameFolder;
    const wchar_t* pszOutputFolder;
    unsigned bOverwrite;
    const wchar_t* pszExpected; // null: refused
    // Compared only when a path is expected, so the refused rows carry 0. In the overwrite rows it
    // follows the source for JPEG, PNG and BMP, not nFormat.
    int nExpectedType;
};

// The pieces are joined by dots in the order prefix, name, number, suffix, extension. In the first
// row beach, index 2 and web become beach.003.web.png. The name is dropped only when numbering is
// on and keep-name is off; with neither of them the name stays, because the output would otherwise
// have no name of its own.
const NAMING_CASE NAMING_CASES[] = {
    {"third file, suffix web, keep-name and numbering", L"/photos/beach.jpg", 2, 1, 1, L"web", BATCH_AFFIX_SUFFIX,
     BATCH_FORMAT_PNG, 1, L"", 0, L"/photos/beach.003.web.png", IMAGE_TYPE_PNG},
    {"prefix without keep-name still keeps the name", L"/photos/beach.jpg", 0, 0, 0, L"x", BATCH_AFFIX_PREFIX,
     BATCH_FORMAT_PNG, 1, L"", 0, L"/photos/x.beach.png", IMAGE_TYPE_PNG},
    {"numbering alone", L"/photos/beach.jpg", 0, 0, 1, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_JPEG, 1, L"", 0,
     L"/photos/001.jpg", IMAGE_TYPE_JPEG},
    {"numbering alone, second", L"/photos/sea.png", 1, 0, 1, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_JPEG, 1, L"", 0,
     L"/photos/002.jpg", IMAGE_TYPE_JPEG},
    {"colour key default", L"/photos/photo.jpg", 0, 1, 0, L"mat", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_PNG, 1, L"", 0,
     L"/photos/photo.mat.png", IMAGE_TYPE_PNG},
    {"bmp keeps the name", L"/a/b.c/photo.tif", 0, 1, 0, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_BMP, 1, L"", 0,
     L"/a/b.c/photo.bmp", IMAGE_TYPE_BMP},
    {"the last dot only ends the name", L"/p/my.holiday.jpg", 0, 1, 0, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_PNG, 1,
     L"", 0, L"/p/my.holiday.png", IMAGE_TYPE_PNG},
    {"1000th number", L"/p/a.jpg", 999, 1, 1, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_PNG, 1, L"", 0,
     L"/p/a.1000.png", IMAGE_TYPE_PNG},
    // The folder separator: one "/" is added unless the folder ends in "/" or "\".
    {"output folder without separator", L"/p/a.jpg", 0, 1, 0, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_PNG, 0, L"/out",
     0, L"/out/a.png", IMAGE_TYPE_PNG},
    {"output folder with separator", L"/p/a.jpg", 0, 1, 0, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_PNG, 0, L"/out/", 0,
     L"/out/a.png", IMAGE_TYPE_PNG},
    {"output folder ending in a backslash", L"/p/a.jpg", 0, 1, 0, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_PNG, 0,
     L"/out\\", 0, L"/out\\a.png", IMAGE_TYPE_PNG},
    {"empty output folder means the source's", L"/p/a.jpg", 0, 1, 0, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_PNG, 0,
     L"", 0, L"/p/a.png", IMAGE_TYPE_PNG},
    {"same folder wins over the output folder", L"/p/a.jpg", 0, 1, 0, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_PNG, 1,
     L"/out", 0, L"/p/a.png", IMAGE_TYPE_PNG},
    // Overwrite-sources: the kinds the batch writes back keep path and kind; the others follow the naming rule.
    {"overwrite a jpeg", L"/p/A.JPG", 0, 1, 0, L"web", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_PNG, 1, L"", 1, L"/p/A.JPG",
     IMAGE_TYPE_JPEG},
    {"overwrite a png", L"/p/a.png", 0, 1, 0, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_JPEG, 1, L"", 1, L"/p/a.png",
     IMAGE_TYPE_PNG},
    {"overwrite a bmp", L"/p/a.bmp", 0, 1, 0, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_JPEG, 1, L"", 1, L"/p/a.bmp",
     IMAGE_TYPE_BMP},
    {"overwrite never touches a raw file", L"/p/a.nef", 0, 1, 0, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_JPEG, 1, L"",
     1, L"/p/a.jpg", IMAGE_TYPE_JPEG},
    {"overwrite of a tiff saves by the rule", L"/p/a.tif", 0, 1, 0, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_PNG, 1, L"",
     1, L"/p/a.png", IMAGE_TYPE_PNG},
    {"overwrite of a gif saves by the rule", L"/p/a.gif", 0, 1, 0, L"k", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_PNG, 1, L"",
     1, L"/p/a.k.png", IMAGE_TYPE_PNG},
    // Refused: an affix that leaves the folder, a source without folder, a path too long.
    {"affix climbing out", L"/p/a.jpg", 0, 1, 0, L"../x", BATCH_AFFIX_PREFIX, BATCH_FORMAT_PNG, 1, L"", 0, nullptr, 0},
    {"affix naming a folder", L"/p/a.jpg", 0, 1, 0, L"sub/x", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_PNG, 1, L"", 0, nullptr,
     0},
    {"source without folder", L"a.jpg", 0, 1, 0, L"", BATCH_AFFIX_SUFFIX, BATCH_FORMAT_PNG, 1, L"", 0, nullptr, 0},
};

// Runs the table through BuildBatchOutput. All the settings the table covers are assigned in each
// round, so a row does not depend on the defaults of BATCH_SETTINGS or on the row before it.
TEST(BatchNaming, OutputPathsFollowTheRule)
{
    for (const NAMING_CASE& c : NAMING_CASES)
    {
        SCOPED_TRACE(c.pszLabel);
        BATCH_SETTINGS settings;
        settings.bKeepName = c.bKeepName;
        settings.bNumbering = c.bNumbering;
        settings.szAffix = c.pszAffix;
        settings.nAffixPos = c.nAffixPos;
        settings.nFormat = c.nFormat;
        settings.bSameFolder = c.bSameFolder;
        settings.szOutputFolder = c.pszOutputFolder;
        settings.bOverwriteSources = c.bOverwrite;
        BATCH_OUTPUT output;
        // A marker that no row expects: if it is still there after a refusal, the function left
        // the caller's path alone.
        output.szPath = L"unchanged";
        const bool bBuilt = BuildBatchOutput(settings, c.pszSource, c.nIndex, output);
        // A null expectation means false must come back with the path untouched. The kind is not
        // checked then, and the continue keeps the null pointer from reaching the std::wstring
        // constructor below.
        if (!c.pszExpected)
        {
            EXPECT_FALSE(bBuilt);
            EXPECT_EQ(L"unchanged", output.szPath);
            continue;
        }
        ASSERT_TRUE(bBuilt);
        EXPECT_EQ(std::wstring(c.pszExpected), output.szPath);
        EXPECT_EQ(c.nExpectedType, output.nType);
    }
}

// The two limits act differently: a source name over BATCH_NAME_LEN is shortened and still gives
// an output, while a finished path over BATCH_PATH_LEN gives none.
TEST(BatchNaming, LongNamesAreCutAndLongPathsRefused)
{
    BATCH_SETTINGS settings;
    settings.nFormat = BATCH_FORMAT_PNG;
    BATCH_OUTPUT output;
    const std::wstring szLongName(300, L'n');
    ASSERT_TRUE(BuildBatchOutput(settings, L"/p/" + szLongName + L".jpg", 0, output));
    // Only the name is cut. The folder and the new extension stay whole, so the 300 letters shrink
    // to BATCH_NAME_LEN and .png still follows them.
    EXPECT_EQ(L"/p/" + std::wstring(BATCH_NAME_LEN, L'n') + L".png", output.szPath);

    // A cut path would lose its extension or name another file: refused whole.
    const std::wstring szDeepFolder = L"/" + std::wstring(BATCH_PATH_LEN - 7, L'd') + L"/";
    // The folder is 1 + (BATCH_PATH_LEN - 7) + 1 characters, which is BATCH_PATH_LEN - 5. Adding
    // abc.png, 7 characters, ends 2 over the limit.
    EXPECT_FALSE(BuildBatchOutput(settings, szDeepFolder + L"abc.jpg", 0, output));
    // Here a.png adds 5 characters and lands exactly on BATCH_PATH_LEN, so the limit itself is
    // still allowed.
    EXPECT_TRUE(BuildBatchOutput(settings, szDeepFolder + L"a.jpg", 0, output));
    EXPECT_EQ(BATCH_PATH_LEN, output.szPath.size());
}

// Separators of both kinds, two dots in a row and control characters are turned down wherever they
// stand in the affix. A single dot is fine, as in v1.2, and so is the empty affix, which means
// that no affix is wanted.
TEST(BatchNaming, AffixesThatCouldNameAnotherFolderAreUnsafe)
{
    const struct
    {
        const wchar_t* pszAffix;
        bool bSafe;
    } cases[] = {
        {L"", true},         {L"web", true},        {L"v1.2", true},   {L"small-copy", true},
        {L"..", false},      {L"a..b", false},      {L"../up", false}, {L"a/b", false},
        {L"a\\b", false},    {L"tab\there", false}, {L"nl\n", false},
    };
    for (const auto& c : cases)
    {
        // PrintToString escapes control characters, so the rows with a tab or a line break stay
        // readable in a failure report.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pszAffix)));
        EXPECT_EQ(c.bSafe, IsSafeBatchAffix(c.pszAffix));
    }
    // The length limit is inclusive: BATCH_AFFIX_LEN letters pass and one more is refused, not cut
    // as a source name is.
    EXPECT_TRUE(IsSafeBatchAffix(std::wstring(BATCH_AFFIX_LEN, L'a')));
    EXPECT_FALSE(IsSafeBatchAffix(std::wstring(BATCH_AFFIX_LEN + 1, L'a')));
}

// Letter case is the only difference that is overlooked. Another extension or another folder makes
// another file, even when the remaining characters agree.
TEST(BatchNaming, PathsCompareWithoutLetterCase)
{
    EXPECT_TRUE(IsSameBatchPath(L"/Photos/Beach.JPG", L"/photos/beach.jpg"));
    EXPECT_FALSE(IsSameBatchPath(L"/p/a.jpg", L"/p/a.jpeg"));
    EXPECT_FALSE(IsSameBatchPath(L"/p/a.jpg", L"/q/a.jpg"));
}
} // namespace
