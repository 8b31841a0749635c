// A run killed in the middle of a swap-out: a child process writes a page's memory file over an earlier copy and is
// killed with SIGKILL once half of the new file is written. The earlier copy is still whole and reads back, the
// half-written file never replaced it, and the leftover carries the temp files' extension and mode 0600, so the
// start-up sweep of a later run removes it once stale, as it does the dead run's memory files.
#include <csignal>
#include <ctime>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Lib/ImageCore/StripRunner.h"
#include "Src/Settings/TempSweep.h"
#include "Tests/Trevix/Edit/Memory/PageMemoryFixture.h"

namespace
{
using PageMemoryTestDoc::Fill;
using PageMemoryTestDoc::ExactStream;
using PageMemoryTestDoc::Stream;

// The system's file layer that kills its own process once nKillAfter bytes are written.
class CKillingFileLayer : public CSystemFileLayer
{
public:
    explicit CKillingFileLayer(size_t nKillAfter) : m_nKillAfter(nKillAfter) {}
    ssize_t Write(int fd, const void* pData, size_t nSize) override
    {
        const size_t nRoom = m_nKillAfter - m_nWritten;
        if (nSize < nRoom)
        {
            m_nWritten += nSize;
            return CSystemFileLayer::Write(fd, pData, nSize);
        }
        if (CSystemFileLayer::Write(fd, pData, nRoom) == ssize_t(nRoom))
            raise(SIGKILL);
        _exit(2);
    }

private:
    size_t m_nKillAfter;
    size_t m_nWritten = 0;
};

TEST(PageMemoryCrash, AKillInsideASwapOutLeavesTheEarlierCopyWhole)
{
    CTempDir dir;
    const std::string szPath = dir.File("pagemem1797000000_100_3.ovtmp");
    const std::wstring szWide = wxString(szPath).ToStdWstring();
    const std::string szPending = wxString(CPageMemoryFile::PendingPath(szWide.c_str())).ToStdString();
    COVDoc docOld;
    COVDoc docNew;
    Fill(docOld, 1);
    Fill(docNew, 2);
    ASSERT_TRUE(CPageMemoryFile().Write(docOld, szWide.c_str()));
    const std::vector<uint8_t> rgOld = ReadBytes(szPath);
    const size_t nHalf = (ExactStream(docNew).size() + CPageMemoryFile::CHECK_SIZE) / 2;

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // The helper pool's threads are not in the child: strips run on its one thread. A swap-out that never
        // reaches the kill ends the child by the alarm instead.
        SetStripRunner(nullptr);
        alarm(30);
        CKillingFileLayer layer(nHalf);
        CPageMemoryFile(&layer).Write(docNew, szWide.c_str());
        _exit(3);
    }
    int nStatus = 0;
    ASSERT_EQ(pid, waitpid(pid, &nStatus, 0));
    ASSERT_TRUE(WIFSIGNALED(nStatus)) << "exit code " << WEXITSTATUS(nStatus);
    EXPECT_EQ(SIGKILL, WTERMSIG(nStatus));

    EXPECT_EQ(rgOld, ReadBytes(szPath)) << "the earlier copy is whole";
    COVDoc read;
    ASSERT_TRUE(CPageMemoryFile().Read(szWide.c_str(), read));
    EXPECT_EQ(Stream(docOld), Stream(read));
    struct stat st = {};
    ASSERT_EQ(0, stat(szPending.c_str(), &st)) << "the half-written file is the one left behind";
    EXPECT_EQ(off_t(nHalf), st.st_size);
    EXPECT_EQ(0600u, st.st_mode & 0777);

    // A later run's start-up sweep: nothing of a day ago goes, both files once two days old.
    const time_t nNow = std::time(nullptr);
    EXPECT_EQ(0, SweepStaleTempFiles(dir.Path(), nNow + 24 * 60 * 60, {}));
    EXPECT_EQ(2, SweepStaleTempFiles(dir.Path(), nNow + STALE_TEMP_DAYS * 24 * 60 * 60 + 60, {}));
    EXPECT_FALSE(Exists(szPending));
    EXPECT_FALSE(Exists(szPath));
}
} // namespace
