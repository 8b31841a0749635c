// Peer tools started with posix_spawn (no shell), standard output sent to /dev/null; peer calls in a forked child
// under a time limit.
#include "Bench/Common/BenchProcess.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace BenchProcess
{
bool Run(const char* pszExe, std::vector<std::string> rgArgs)
{
    std::vector<char*> rgArgv;
    for (std::string& sz : rgArgs)
        rgArgv.push_back(&sz[0]);
    rgArgv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool bSpawned = posix_spawn(&pid, pszExe, &actions, nullptr, rgArgv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!bSpawned)
        return false;
    int nStatus = 0;
    return waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

CSharedBlock::CSharedBlock(size_t nBytes)
{
    void* p = mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED)
    {
        m_p = p;
        m_nBytes = nBytes;
    }
}

CSharedBlock::~CSharedBlock()
{
    if (m_p)
        munmap(m_p, m_nBytes);
}

CHILD_RESULT RunInChild(const std::function<bool()>& fn, double dLimitMs)
{
    const pid_t pid = fork();
    if (pid < 0)
        return CHILD_RESULT::FAILED;
    if (pid == 0)
    {
        // The child leaves with _exit: the parent's exit handlers and stream buffers are not its to run.
        bool bOk = false;
        try
        {
            bOk = fn();
        }
        catch (...)
        {
        }
        _exit(bOk ? 0 : 1);
    }
    // Polled rather than waited with a signal: a benchmark run has no use for a finer end than a few milliseconds.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(dLimitMs);
    int nStatus = 0;
    for (;;)
    {
        const pid_t r = waitpid(pid, &nStatus, WNOHANG);
        if (r == pid)
            return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0 ? CHILD_RESULT::FINISHED : CHILD_RESULT::FAILED;
        if (r < 0)
            return CHILD_RESULT::FAILED;
        if (std::chrono::steady_clock::now() >= tEnd)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &nStatus, 0);
            return CHILD_RESULT::TIMED_OUT;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

CHILD_TIMING TimeInChild(const std::function<double(void* pShared)>& fnPeer, size_t nOutBytes, void* pOut,
                         double dLimitMs)
{
    CHILD_TIMING timing;
    // The child's time goes first, its result after it.
    CSharedBlock block(sizeof(double) + nOutBytes);
    if (!block.IsValid())
        return timing;
    auto* pMs = static_cast<double*>(block.Data());
    timing.nResult = RunInChild(
        [&] {
            *pMs = fnPeer(pMs + 1);
            return *pMs >= 0;
        },
        dLimitMs);
    if (timing.nResult == CHILD_RESULT::TIMED_OUT)
        timing.dMs = dLimitMs;
    else if (timing.nResult == CHILD_RESULT::FINISHED)
    {
        timing.dMs = *pMs;
        if (pOut != nullptr && nOutBytes > 0)
            std::memcpy(pOut, pMs + 1, nOutBytes);
    }
    return timing;
}
} // namespace BenchProcess
