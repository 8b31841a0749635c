// Peer tools started with posix_spawn (no shell), standard output sent to /dev/null.
#include "Bench/Common/BenchProcess.h"

#include <fcntl.h>
#include <spawn.h>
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
} // namespace BenchProcess
