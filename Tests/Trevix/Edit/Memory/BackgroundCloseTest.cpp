// Closing on the closing thread: every descriptor handed over is closed, in order, and a wait returns only once
// they are; a replaced or removed memory file's data is released behind the page switch without changing what the
// file layer reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Src/Trevix/Edit/Memory/BackgroundClose.h"
#include "Src/Trevix/Edit/Memory/PageMemoryFile.h"
#include "Tests/Common/TestEnv.h"

namespace
{
// Bytes that can be read from the read end now: 0 once every write end is closed (the end of the pipe).
ssize_t ReadNow(int fdRead)
{
    char ch = 0;
    return read(fdRead, &ch, 1);
}

TEST(BackgroundClose, EveryDescriptorHandedOverIsClosedOnceTheWaitReturns)
{
    std::vector<int> rgRead;
    for (int i = 0; i < 20; ++i)
    {
        int rgPipe[2];
        ASSERT_EQ(pipe2(rgPipe, O_CLOEXEC | O_NONBLOCK), 0);
        rgRead.push_back(rgPipe[0]);
        CloseInBackground(rgPipe[1]);
    }
    CloseInBackground(-1); // nothing to close
    WaitForBackgroundCloses();
    for (int fd : rgRead)
    {
        EXPECT_EQ(ReadNow(fd), 0) << "the write end is closed";
        close(fd);
    }
}

TEST(BackgroundClose, AFileRenamedOverOrRemovedIsReleasedAndTheLayerReportsAsBefore)
{
    const CTempDir dir;
    const std::string szOld = dir.File("old");
    const std::string szNew = dir.File("new");
    for (const std::string& sz : {szOld, szNew})
    {
        const int fd = CSystemFileLayer::Instance().CreateNew(sz);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, sz.data(), sz.size()), ssize_t(sz.size()));
        ASSERT_TRUE(CSystemFileLayer::Instance().Close(fd));
    }
    // Our own look at the file renamed over: its last link goes with the rename.
    const int fdWatch = open(szOld.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fdWatch, 0);
    ASSERT_TRUE(CSystemFileLayer::Instance().Rename(szNew, szOld));
    WaitForBackgroundCloses();
    struct stat st = {};
    ASSERT_EQ(fstat(fdWatch, &st), 0);
    EXPECT_EQ(st.st_nlink, 0u);
    close(fdWatch);
    char rg[4096] = {}; // room for the whole path the file holds, however deep the temp folder
    const int fdNow = open(szOld.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fdNow, 0);
    EXPECT_EQ(std::string(rg, size_t(read(fdNow, rg, sizeof(rg)))), szNew) << "the new file took the old name";
    close(fdNow);

    EXPECT_FALSE(CSystemFileLayer::Instance().Rename(szNew, szOld)) << "nothing left to rename";
    EXPECT_TRUE(CSystemFileLayer::Instance().Remove(szOld));
    EXPECT_TRUE(CSystemFileLayer::Instance().Remove(szOld)) << "a file already gone is removed";
    WaitForBackgroundCloses();
    EXPECT_NE(access(szOld.c_str(), F_OK), 0);
}
} // namespace
