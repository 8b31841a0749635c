// Start-up benchmark: the time from starting the built program to its first painted frame (the window's report on
// standard output through the test switch TREVIX_FIRST_FRAME=exit, which also closes the program right after), on a
// warm cache: one run to warm the files and libraries, then timed runs; the minimum and the median are printed
// against the goal of 300 ms. There is no peer: the figure is ours alone. Needs an X display (make bench under a
// desktop session, or xvfb-run); the program's folders lie in a temp folder, never the user's own.
// The benchmark holds a connection to the display of its own while it runs, as a desktop session's other clients do:
// an X server left without clients resets itself (it reloads its GL driver and recompiles its keymap), and under
// xvfb-run every run of the program would otherwise start while the server was still resetting from the last one.
// It also gives the program a session message bus of its own, as every desktop session has one: without a bus, GTK's
// accessibility bridge forks the whole process to try to launch one, a cost no user's start pays. The same runs
// without a bus (a bare X server, as under xvfb-run) are measured too and printed beside.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

extern char** environ;

namespace
{
constexpr int TIMED_RUNS = 7;
constexpr double GOAL_MS = 300.0;
// A run that shows no frame within this time is given up.
constexpr int RUN_LIMIT_MS = 30000;
const char* const FIRST_FRAME_LINE = "Trevix: first frame painted";

// One start of the program with its folders under szRoot; the milliseconds to the first painted frame, or a
// negative value when it showed none or did not end cleanly.
// szBus: the session bus's address, empty for none.
double TimeOneStart(const std::string& szRoot, const std::string& szBus)
{
    std::vector<std::string> rgEnv;
    for (char** p = environ; *p; p++)
    {
        const std::string sz(*p);
        bool bOurs = false;
        for (const char* pszName : {"HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "TMPDIR=", "TREVIX_FIRST_FRAME=",
                                    "DBUS_SESSION_BUS_ADDRESS="})
            bOurs = bOurs || sz.compare(0, std::strlen(pszName), pszName) == 0;
        if (!bOurs)
            rgEnv.push_back(sz);
    }
    if (!szBus.empty())
        rgEnv.push_back("DBUS_SESSION_BUS_ADDRESS=" + szBus);
    rgEnv.push_back("HOME=" + szRoot + "/home");
    rgEnv.push_back("XDG_DATA_HOME=" + szRoot + "/data");
    rgEnv.push_back("XDG_CONFIG_HOME=" + szRoot + "/config");
    rgEnv.push_back("TMPDIR=" + szRoot + "/tmp");
    rgEnv.push_back("TREVIX_FIRST_FRAME=exit");
    std::vector<char*> rgEnvp;
    for (std::string& sz : rgEnv)
        rgEnvp.push_back(sz.data());
    rgEnvp.push_back(nullptr);

    int rgPipe[2];
    if (pipe(rgPipe) != 0)
        return -1;
    std::string szProgram = TREVIX_PROGRAM_PATH;
    char* rgArgv[] = {szProgram.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, rgPipe[1], 1);
    posix_spawn_file_actions_addclose(&actions, rgPipe[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const int nSpawn = posix_spawn(&pid, szProgram.c_str(), &actions, nullptr, rgArgv, rgEnvp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(rgPipe[1]);
    if (nSpawn != 0)
    {
        close(rgPipe[0]);
        return -1;
    }
    std::string szOutput;
    double dMs = -1;
    while (dMs < 0)
    {
        pollfd fd{rgPipe[0], POLLIN, 0};
        if (poll(&fd, 1, RUN_LIMIT_MS) <= 0)
            break;
        char buffer[256];
        const ssize_t n = read(rgPipe[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        szOutput.append(buffer, static_cast<size_t>(n));
        if (szOutput.find(FIRST_FRAME_LINE) != std::string::npos)
            dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    close(rgPipe[0]);
    if (dMs < 0)
        kill(pid, SIGKILL);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
        return -1;
    return dMs;
}

// A session bus of the benchmark's own (the message bus daemon, forked into the background): its address and
// process id, or an empty address when the daemon is not installed or does not start.
std::pair<std::string, pid_t> StartSessionBus()
{
    FILE* pOut = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!pOut)
        return {};
    char szAddress[512] = {};
    char szPid[32] = {};
    const bool bRead = std::fgets(szAddress, sizeof(szAddress), pOut) && std::fgets(szPid, sizeof(szPid), pOut);
    pclose(pOut);
    std::string sz(szAddress);
    while (!sz.empty() && (sz.back() == '\n' || sz.back() == '\r'))
        sz.pop_back();
    const pid_t pid = static_cast<pid_t>(std::atoi(szPid));
    if (!bRead || sz.empty() || pid <= 0)
        return {};
    return {sz, pid};
}

struct RUNS
{
    double dCold = -1;
    double dMin = -1;
    double dMedian = -1;
};

// The cold run, then the timed runs; false when a run showed no frame or did not end cleanly.
bool TimeStarts(const std::string& szRoot, const std::string& szBus, RUNS* pRuns)
{
    // The first start warms the disk cache and the libraries; it is not counted.
    pRuns->dCold = TimeOneStart(szRoot, szBus);
    std::vector<double> rgMs;
    for (int i = 0; i < TIMED_RUNS; i++)
    {
        const double d = TimeOneStart(szRoot, szBus);
        if (d < 0)
        {
            std::printf("Startup: run %d showed no frame or did not end cleanly\n", i + 1);
            return false;
        }
        rgMs.push_back(d);
    }
    std::sort(rgMs.begin(), rgMs.end());
    pRuns->dMin = rgMs.front();
    pRuns->dMedian = rgMs[rgMs.size() / 2];
    return true;
}
} // namespace

int main()
{
    if (!std::getenv("DISPLAY"))
    {
        std::printf("Startup: no display, nothing measured (run under xvfb-run)\n");
        return 0;
    }
    Display* pKeepDisplay = XOpenDisplay(nullptr);
    if (!pKeepDisplay)
    {
        std::printf("Startup: the display cannot be opened, nothing measured\n");
        return 1;
    }
    char szTemplate[] = "/tmp/trevix-startup-XXXXXX";
    if (!mkdtemp(szTemplate))
        return 1;
    const std::string szRoot = szTemplate;
    for (const char* pszSub : {"/home", "/data", "/config", "/tmp"})
        mkdir((szRoot + pszSub).c_str(), 0700);

    const std::pair<std::string, pid_t> bus = StartSessionBus();
    RUNS desktop, bare;
    const bool bDesktop = !bus.first.empty();
    const bool bDesktopRan = !bDesktop || TimeStarts(szRoot, bus.first, &desktop);
    if (bus.second > 0)
        kill(bus.second, SIGTERM);
    if (!bDesktopRan || !TimeStarts(szRoot, std::string(), &bare))
        return 1;
    const RUNS& goal = bDesktop ? desktop : bare;
    std::printf("Startup to first painted frame (warm, %d runs%s)  ours min %.1f ms  median %.1f ms  goal %.0f ms  %s"
                "  (first, cold run %.1f ms; no peer)\n",
                TIMED_RUNS, bDesktop ? ", with a session bus" : ", no session bus could be started", goal.dMin,
                goal.dMedian, GOAL_MS, goal.dMedian < GOAL_MS ? "met" : "NOT met", goal.dCold);
    if (bDesktop)
        std::printf("  without a session bus (bare X server): min %.1f ms  median %.1f ms  (first run %.1f ms)\n",
                    bare.dMin, bare.dMedian, bare.dCold);
    std::system(("rm -rf '" + szRoot + "'").c_str());
    XCloseDisplay(pKeepDisplay);
    return 0;
}
