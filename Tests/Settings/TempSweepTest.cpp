// The stale temp-file sweep on a fixture folder (ages set with utime against a fixed "now") and the reading of
// the undo-file names out of a crash-recovery status file, well-formed and damaged.
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Src/Settings/TempSweep.h"
#include "Tests/Trevix/ShellFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr long long NOW = 1800000000;
constexpr long long HOUR = 3600;

TEST(TempSweep, DeletesOnlyPlainTempFilesTwoDaysOld)
{
    CTempDir dir;
    struct
    {
        const char* pszName;
        long long nAgeSeconds;
        bool bSurvives;
    } const rgFiles[] = {
        {"his1_1_0.ovtmp", 47 * HOUR, true},          // one whole day
        {"his1_1_1.ovtmp", 48 * HOUR - 1, true},      // still one whole day
        {"his1_1_2.ovtmp", 48 * HOUR, false},         // two whole days
        {"pagemem1_1_3.ovtmp", 49 * HOUR, false},
        {"his1700000000.ovtmp", 400 * HOUR, false},   // the form of the first versions
        {"notes.txt", 400 * HOUR, true},              // another extension
        {"his.ovtmp.bak", 400 * HOUR, true},
        {".hidden.ovtmp", 400 * HOUR, true},          // hidden files are not listed
        {"future1_1_4.ovtmp", -5 * HOUR, true},       // a clock set back
        {"kept1_1_5.ovtmp", 400 * HOUR, true},        // named by the caller
    };
    for (const auto& f : rgFiles)
    {
        WriteBytes(dir.File(f.pszName), {7});
        SetAge(dir.File(f.pszName), NOW, f.nAgeSeconds);
    }
    // A link with the extension stays whatever its age, and so does what it points to.
    const std::string szTarget = dir.File("target.bin");
    WriteBytes(szTarget, {1});
    SetAge(szTarget, NOW, 400 * HOUR);
    ASSERT_EQ(symlink(szTarget.c_str(), dir.File("link1_1_6.ovtmp").c_str()), 0);
    // A folder with the extension stays.
    ASSERT_EQ(mkdir(dir.File("folder.ovtmp").c_str(), 0700), 0);
    SetAge(dir.File("folder.ovtmp"), NOW, 400 * HOUR);

    const int nDeleted = SweepStaleTempFiles(dir.Path(), time_t(NOW), {dir.File("kept1_1_5.ovtmp")});
    EXPECT_EQ(nDeleted, 3);
    for (const auto& f : rgFiles)
        EXPECT_EQ(Exists(dir.File(f.pszName)), f.bSurvives) << f.pszName;
    EXPECT_TRUE(Exists(dir.File("link1_1_6.ovtmp")));
    EXPECT_TRUE(Exists(szTarget));
    EXPECT_TRUE(Exists(dir.File("folder.ovtmp")));
}

TEST(TempSweep, MissingFolderIsNoError)
{
    CTempDir dir;
    EXPECT_EQ(SweepStaleTempFiles(dir.File("none"), time_t(NOW), {}), 0);
}

// ---- the status file ----

struct STATUS_PAGE
{
    std::wstring szPath;
    uint16_t nEntries;
    size_t nEntryBytes; // bytes of entries actually present
};

std::vector<uint8_t> StatusBytes(uint16_t nPages, const std::vector<STATUS_PAGE>& rgPages)
{
    std::vector<uint8_t> rg(2);
    StreamIo::PutU16(rg.data(), nPages);
    for (const STATUS_PAGE& page : rgPages)
    {
        std::vector<uint8_t> rgPage(4 * HIS_PATH_LEN + 2 + page.nEntryBytes, 0xA5);
        StreamIo::PutWideField(rgPage.data(), page.szPath.c_str(), HIS_PATH_LEN);
        StreamIo::PutU16(rgPage.data() + 4 * HIS_PATH_LEN, page.nEntries);
        rg.insert(rg.end(), rgPage.begin(), rgPage.end());
    }
    return rg;
}

TEST(TempSweep, StatusFileNamesTheUndoFilesOfWholePagesOnly)
{
    const STATUS_PAGE a{L"/t/hisA.ovtmp", 2, 2 * HIS_HEAD_SIZE};
    const STATUS_PAGE b{L"/t/hisB.ovtmp", 1, HIS_HEAD_SIZE};
    struct
    {
        const char* pszWhy;
        std::vector<uint8_t> rgBytes;
        std::vector<std::wstring> rgExpected;
    } const rgCases[] = {
        {"two pages", StatusBytes(2, {a, b}), {a.szPath, b.szPath}},
        {"empty file", {}, {}},
        {"one byte", {1}, {}},
        {"no pages", StatusBytes(0, {}), {}},
        {"257 pages refused", StatusBytes(257, {a, b}), {}},
        {"second page cut short", StatusBytes(2, {a, {L"/t/hisB.ovtmp", 1, HIS_HEAD_SIZE - 1}}), {a.szPath}},
        {"second page without entries", StatusBytes(2, {a, {L"/t/hisB.ovtmp", 0, 0}}), {a.szPath}},
        {"second page with 257 entries", StatusBytes(2, {a, {L"/t/hisB.ovtmp", 257, 257 * HIS_HEAD_SIZE}}),
         {a.szPath}},
        {"count above the pages present", StatusBytes(3, {a, b}), {a.szPath, b.szPath}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        EXPECT_EQ(UndoFilesInStatusFile(c.rgBytes.data(), c.rgBytes.size()), c.rgExpected);
    }
}

TEST(TempSweep, StatusPathWithoutTerminatorIsCutToItsField)
{
    std::vector<uint8_t> rg = StatusBytes(1, {{L"", 1, HIS_HEAD_SIZE}});
    for (size_t i = 0; i < HIS_PATH_LEN; ++i)
        StreamIo::PutU32(rg.data() + 2 + 4 * i, 'x');
    const std::vector<std::wstring> rgPaths = UndoFilesInStatusFile(rg.data(), rg.size());
    ASSERT_EQ(rgPaths.size(), 1u);
    EXPECT_EQ(rgPaths[0].size(), size_t(HIS_PATH_LEN - 1));
}
} // namespace
