// The store as the program's temp-file namer: unique names within one second that the sweep still recognises,
// the one lasting private folder shared by the image core's callers and the next run, deletion at exit, and the
// start-up sweep that spares the undo files a crash-recovery status file names.
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/PrivateTempFolder.h"
#include "Tests/Trevix/ShellFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <regex>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The path goes through wxString because fn_str() encodes it as wx encodes file names, which is
// the form stat, fopen and symlink take. The returned string is a copy, so it outlives the buffer
// fn_str() gives.
std::string Narrow(const std::wstring& sz)
{
    return std::string(wxString(sz).fn_str());
}

// Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole text comes back.
std::wstring NameOf(const std::wstring& szPath)
{
    return szPath.substr(szPath.rfind(L'/') + 1);
}

void Touch(const std::wstring& szPath)
{
    FILE* pFile = CreateTempFileExclusive(szPath.c_str());
    // ASSERT_NE leaves only this helper, which therefore has to return void; the calling test
    // carries on with the failure recorded.
    ASSERT_NE(pFile, nullptr) << Narrow(szPath);
    std::fclose(pFile);
}

TEST(GlobalDataTemp, NamesAreUniqueWithinOneSecondAndKeepTheSweepPattern)
{
    CShellFolders folders;
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    // regex_match has to cover the whole name, so an extra part before or behind fails as well. A
    // name such as his1790000000_1_0.ovtmp fits: prefix, then three groups of digits joined by
    // underscores.
    const std::wregex pattern(L"his[0-9]+_[0-9]+_[0-9]+\\.ovtmp");
    std::set<std::wstring> names;
    for (int i = 0; i < 50; ++i) // far more than one second can separate
    {
        wchar_t szPath[1024];
        ASSERT_TRUE(data.GetTempFileName(szPath, 1024, L"his"));
        const std::wstring szName = NameOf(szPath);
        EXPECT_TRUE(std::regex_match(szName, pattern)) << Narrow(szName);
        EXPECT_TRUE(names.insert(szName).second) << "repeated " << Narrow(szName);
        EXPECT_EQ(std::wstring(szPath).substr(0, data.GetFolder().size()), data.GetFolder());
    }
    // No file was created here, so a name is registered when it is handed out, not when its file
    // appears.
    EXPECT_EQ(data.m_rgTempFiles.size(), 50u);
}

TEST(GlobalDataTemp, LongPrefixIsCutAndTheTailKept)
{
    CShellFolders folders;
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    const std::wstring szPrefix(80, L'p');
    wchar_t szPath[1024];
    ASSERT_TRUE(data.GetTempFileName(szPath, 1024, szPrefix.c_str()));
    const std::wstring szName = NameOf(szPath);
    // The 80 characters of the prefix alone are more than 63, so the prefix has to give way while
    // the ending stays whole. The registered name must equal the one handed out, or the deletion
    // at exit would miss the file.
    EXPECT_EQ(szName.size(), 63u);
    EXPECT_EQ(szName.substr(szName.size() - 6), L".ovtmp");
    EXPECT_EQ(std::wstring(data.m_rgTempFiles.back().szName), szName);
}

TEST(GlobalDataTemp, PathThatDoesNotFitIsRefusedNotCut)
{
    CShellFolders folders;
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    // Sixteen characters cannot hold the folder and a name. A refused call returns false, leaves
    // an empty string and registers nothing, so a caller never gets a cut path that points
    // elsewhere.
    wchar_t szPath[16];
    EXPECT_FALSE(data.GetTempFileName(szPath, 16, L"his"));
    EXPECT_EQ(szPath[0], 0);
    EXPECT_TRUE(data.m_rgTempFiles.empty());
}

TEST(GlobalDataTemp, ImageCoreNamesComeFromTheStoreUntilItGoes)
{
    CShellFolders folders;
    std::wstring szFolder;
    {
        CGlobalData data;
        ASSERT_TRUE(data.Init(folders.Paths()));
        szFolder = data.GetFolder();
        EXPECT_EQ(TempFolder(), szFolder);
        wchar_t szPath[HIS_PATH_LEN];
        // This is the free function of the image core, not the member. The single entry in the
        // store's list shows that the call was routed to the store, which Init must have arranged.
        ASSERT_TRUE(GetTempFileName(szPath, HIS_PATH_LEN, L"mhis"));
        EXPECT_TRUE(IsInsideTempFolder(szPath));
        EXPECT_EQ(data.m_rgTempFiles.size(), 1u);
    }
    EXPECT_NE(TempFolder(), szFolder); // the image core's own namer again
}

TEST(GlobalDataTemp, FolderLastsFromOneRunToTheNext)
{
    CShellFolders folders;
    std::wstring szFirst;
    std::wstring szUndo;
    {
        CGlobalData data;
        ASSERT_TRUE(data.Init(folders.Paths()));
        szFirst = data.GetFolder();
        wchar_t szPath[1024];
        ASSERT_TRUE(data.GetTempFileName(szPath, 1024, L"his"));
        szUndo = szPath;
        Touch(szUndo); // the run dies without Free
    }
    // The expected path is worked out afresh from the fixture's tmp folder, with nothing taken
    // from the finished run.
    EXPECT_EQ(szFirst, wxString(PrivateTempFolderPath(folders.File("tmp"))).ToStdWstring());
    CGlobalData next;
    ASSERT_TRUE(next.Init(folders.Paths()));
    EXPECT_EQ(next.GetFolder(), szFirst);
    // Neither the destructor of the first store nor the second Init may remove this file: it is
    // what a crashed run leaves for recovery.
    EXPECT_TRUE(Exists(Narrow(szUndo)));
    struct stat st;
    ASSERT_EQ(stat(Narrow(szFirst).c_str(), &st), 0);
    // The mask drops the file-type bits of st_mode, leaving the permissions: full access for the
    // owner and none for others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(GlobalDataTemp, FreeDeletesRegisteredFilesOnly)
{
    CShellFolders folders;
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    wchar_t szMade[1024], szNeverMade[1024];
    ASSERT_TRUE(data.GetTempFileName(szMade, 1024, L"pagemem"));
    // This name is registered but its file is never created, so Free also meets an entry with
    // nothing to delete.
    ASSERT_TRUE(data.GetTempFileName(szNeverMade, 1024, L"filter"));
    Touch(szMade);
    // The file shares the folder and the ending but was not handed out by this store, so it shows
    // that Free goes by the list and not by a name pattern.
    const std::string szForeign = Narrow(data.GetFolder()) + "/other1700000000.ovtmp";
    FILE* pForeign = std::fopen(szForeign.c_str(), "wb");
    ASSERT_NE(pForeign, nullptr);
    std::fclose(pForeign);
    data.Free();
    EXPECT_FALSE(Exists(Narrow(szMade)));
    EXPECT_TRUE(Exists(szForeign)); // another instance's file
}

TEST(GlobalDataTemp, LinkedFolderIsRefusedAndARunFolderUsedInstead)
{
    CShellFolders folders;
    const std::string szTarget = folders.File("elsewhere");
    // The target is a real folder with mode 0700, so the link itself is the only reason left to
    // refuse the lasting path.
    ASSERT_EQ(mkdir(szTarget.c_str(), 0700), 0);
    const std::string szLasting = PrivateTempFolderPath(folders.File("tmp"));
    ASSERT_EQ(symlink(szTarget.c_str(), szLasting.c_str()), 0);
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    const std::string szFolder = Narrow(data.GetFolder());
    EXPECT_NE(szFolder, szLasting);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the
    // folder's name is the lasting path followed by a dash and more.
    EXPECT_EQ(szFolder.rfind(szLasting + "-", 0), 0u) << szFolder;
    wchar_t szPath[1024];
    ASSERT_TRUE(data.GetTempFileName(szPath, 1024, L"his"));
    Touch(szPath);
    data.Free();
    EXPECT_FALSE(Exists(szFolder)); // the run's own folder goes with its files
}

// ---- the start-up sweep through the store ----

std::vector<uint8_t> StatusFile(const std::vector<std::wstring>& rgUndo)
{
    // The status file starts with a two-byte count, followed by one entry of fixed size for each
    // undo file.
    std::vector<uint8_t> rg(2);
    StreamIo::PutU16(rg.data(), uint16_t(rgUndo.size()));
    for (const std::wstring& szUndo : rgUndo)
    {
        // An entry is a path field of four bytes per character, a 16-bit value and a head. The
        // vector starts zeroed, so the head stays all zero.
        std::vector<uint8_t> rgEntry(4 * HIS_PATH_LEN + 2 + HIS_HEAD_SIZE, 0);
        StreamIo::PutWideField(rgEntry.data(), szUndo.c_str(), HIS_PATH_LEN);
        StreamIo::PutU16(rgEntry.data() + 4 * HIS_PATH_LEN, 1);
        rg.insert(rg.end(), rgEntry.begin(), rgEntry.end());
    }
    return rg;
}

TEST(GlobalDataTemp, SweepSparesUndoFilesOfALiveStatusFile)
{
    CShellFolders folders;
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths()));
    const std::string szFolder = Narrow(data.GetFolder());
    // The sweep is handed this time, so the ages below do not depend on the day the test runs.
    const long long nNow = 1800000000;
    const std::string szRecoverable = szFolder + "/his1790000000_1_0.ovtmp";
    const std::string szStale = szFolder + "/his1790000000_1_1.ovtmp";
    for (const std::string& szFile : {szRecoverable, szStale})
    {
        WriteBytes(szFile, {1, 2, 3});
        // Both files get the same age of 30 days, which leaves the entry in the status file as the
        // only difference between them.
        SetAge(szFile, nNow, 30 * 24 * 3600);
    }
    WriteBytes(szFolder + "/OVStatus.flg", StatusFile({wxString(szRecoverable).ToStdWstring()}));
    data.ScanAndClearUnuseTempFiles(time_t(nNow));
    EXPECT_TRUE(Exists(szRecoverable));
    EXPECT_FALSE(Exists(szStale));
    EXPECT_TRUE(Exists(szFolder + "/OVStatus.flg"));
}

TEST(GlobalDataTemp, SecondInstanceLeavesTheFilesAlone)
{
    CShellFolders folders;
    const std::string szFolder = PrivateTempFolderPath(folders.File("tmp"));
    ASSERT_TRUE(PreparePrivateTempFolder(szFolder));
    const std::string szOld = szFolder + "/his1_1_1.ovtmp";
    WriteBytes(szOld, {1});
    // Init is given no time of its own, so the age is counted from the real clock here.
    SetAge(szOld, time(nullptr), 10 * 24 * 3600);
    CGlobalData data;
    ASSERT_TRUE(data.Init(folders.Paths(), /*bSweepTemp=*/false));
    EXPECT_TRUE(Exists(szOld));
    // The sweeping store proves that the file was old enough to go; without it the check above
    // would also pass for a file no sweep would take.
    CGlobalData first;
    ASSERT_TRUE(first.Init(folders.Paths(), /*bSweepTemp=*/true));
    EXPECT_FALSE(Exists(szOld));
}
} // namespace
