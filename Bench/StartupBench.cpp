// Start-up benchmark, measured as a user sees the program: the time from starting the built program to the first
// moment the X screen shows its window's content (the window's area read back from the screen and found equal to the
// window as it stands once the start-up ended, nine in ten pixels within a few levels); each run is ended as a user
// ends it (the window manager's close request, the quit question answered Yes). One run warms the disk cache and
// photographs the settled window; the timed runs follow, and their minimum and median are printed against the goal
// of 500 ms. gThumb, where installed, is started and read back the same way in the same run, and the ratio is printed
// against the goal of 3x. Then the idle cost: the program's own processor time (user and system, all its threads)
// over IDLE_SECONDS of an idle window with a 24 MP photo open, as a share of one core (goal under 0.5 %).
// Needs an X display (xvfb-run); every program's folders lie in a temp folder, never the user's own.
// The benchmark holds a connection to the display of its own while it runs, as a desktop session's other clients do:
// an X server left without clients resets itself between runs. It gives the programs a session message bus of its
// own, as every desktop session has one: without a bus, GTK's accessibility bridge forks the whole process to try to
// launch one, a cost no user's start pays.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
constexpr int TIMED_RUNS = 7;
constexpr double GOAL_MS = 500.0;
constexpr double GOAL_RATIO = 3.0;
constexpr int IDLE_SECONDS = 60;
constexpr double GOAL_IDLE_PERCENT = 0.5;
// A run that shows no settled window within this time is given up.
constexpr int RUN_LIMIT_MS = 30000;
// The 24 MP photo of the corpus (6000 x 4000 JPEG).
const char* const PHOTO_24MP = "exif/digicam_corpus/Sony_A6400_DSC00007.JPG";
const char* const GTHUMB = "/usr/bin/gthumb";

class CBenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The program's shown window: its X id and where it lies on the screen; 0 while there is none.
struct SHOWN_WINDOW
{
    unsigned long nWindow = 0;
    wxRect rc;
};

// What the screen shows in the rectangle, read straight from the X server (an external screenshot takes a tenth of
// a second, too coarse for a start-up); false when it cannot be read.
bool ReadScreenArea(Display* pDisplay, const wxRect& rc, CHalvicImage8* pImage)
{
    if (rc.IsEmpty())
        return false;
    XImage* pX = XGetImage(pDisplay, DefaultRootWindow(pDisplay), rc.x, rc.y, unsigned(rc.width), unsigned(rc.height),
                           AllPlanes, ZPixmap);
    if (!pX)
        return false;
    const bool bMade = pImage->Create(uint32_t(rc.width), uint32_t(rc.height));
    if (bMade)
        for (int y = 0; y < rc.height; ++y)
            for (int x = 0; x < rc.width; ++x)
            {
                const unsigned long nPixel = XGetPixel(pX, x, y);
                CPixel8 p;
                p.r = uint8_t((nPixel & pX->red_mask) >> 16);
                p.g = uint8_t((nPixel & pX->green_mask) >> 8);
                p.b = uint8_t(nPixel & pX->blue_mask);
                p.a = 255;
                pImage->PutPixel(x, y, p);
            }
    XDestroyImage(pX);
    return bMade;
}

// Where the largest shown top-level window of the run lies on the screen (GTK also maps small helper windows off the
// screen); empty when none lies wholly on it within RUN_LIMIT_MS.
wxRect MainWindowRect(const CProgramRun& run)
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return wxRect();
    const wxRect rcScreen(0, 0, DisplayWidth(pDisplay, DefaultScreen(pDisplay)),
                          DisplayHeight(pDisplay, DefaultScreen(pDisplay)));
    XCloseDisplay(pDisplay);
    // The helper windows may be mapped before the main one: the look goes on until one lies on the screen.
    const auto start = std::chrono::steady_clock::now();
    wxRect rcLargest;
    while (rcLargest.IsEmpty() && MillisecondsSince(start) < RUN_LIMIT_MS)
    {
        for (const unsigned long nWindow : RoadWindows(run.Pid()))
        {
            const wxRect rc = RoadWindowRect(nWindow);
            if (rcScreen.Contains(rc) && rc.width * rc.height > rcLargest.width * rcLargest.height)
                rcLargest = rc;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return rcLargest;
}

// The window a run shows and how it looks once settled, taken in the warm-up run.
struct SETTLED
{
    wxRect rc;
    CHalvicImage8 look;
};

// One start of a program: the milliseconds from the spawn to the first read-back of its window that shows the
// settled look in pCompare, or -1. fnStart starts the run. In the warm-up run (pSettled given) fnSettled waits until
// the start-up ended, and the settled window's place and look are kept in pSettled; the time is then to that.
double TimeOneStart(Display* pDisplay, CProgramRun& run, const std::function<bool()>& fnStart,
                    const std::function<bool()>& fnSettled, SETTLED* pSettled, const SETTLED* pCompare)
{
    const auto start = std::chrono::steady_clock::now();
    if (!fnStart())
        return -1;
    if (pSettled)
    {
        const char* pszFailed = nullptr;
        if (!fnSettled())
            pszFailed = "its start-up did not end";
        else if ((pSettled->rc = MainWindowRect(run)).IsEmpty())
            pszFailed = "no window of it lies on the screen";
        else if (!RoadWaitForStillScreen(pSettled->rc, RUN_LIMIT_MS))
            pszFailed = "its window did not settle";
        else if (!ReadScreenArea(pDisplay, pSettled->rc, &pSettled->look))
            pszFailed = "its window could not be read back";
        if (pszFailed)
        {
            std::printf("Startup: warm-up run: %s\n", pszFailed);
            return -1;
        }
        return MillisecondsSince(start);
    }
    CHalvicImage8 now;
    const wxRect rcAll(0, 0, int(pCompare->rc.width), int(pCompare->rc.height));
    while (MillisecondsSince(start) < RUN_LIMIT_MS)
    {
        if (ReadScreenArea(pDisplay, pCompare->rc, &now) && RoadSameArea(now, pCompare->look, rcAll))
            return MillisecondsSince(start);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

struct RUNS
{
    double dWarm = -1;
    double dMin = -1;
    double dMedian = -1;
    // From the program's own log (ours only), medians: the first painted frame and the start-up's end, after the
    // spawn.
    double dLoggedFrame = -1;
    double dLoggedStarted = -1;
};

double Median(std::vector<double> rg)
{
    if (rg.empty())
        return -1;
    std::sort(rg.begin(), rg.end());
    return rg[rg.size() / 2];
}

// The milliseconds from the spawn to the stamp of the run's last log line starting with szLine; -1 when none.
double LoggedAfter(const CProgramRun& run, const char* pszLine, std::chrono::system_clock::time_point spawn)
{
    const long long nStamp = CRoadLog(run.LogPath()).LastStamp(pszLine);
    const long long nSpawn =
        std::chrono::duration_cast<std::chrono::milliseconds>(spawn.time_since_epoch()).count();
    return nStamp < 0 ? -1 : double(nStamp - nSpawn);
}

// The warm-up run and the timed runs of a program; false when a run failed. fnRun starts a run and returns whether
// it started; fnSettled waits for the end of its start-up; fnQuit ends it as a user does. bLogged: the program's own
// log is read too (ours).
bool TimeStarts(Display* pDisplay, const char* pszName, bool bLogged, const std::function<bool(CProgramRun&)>& fnRun,
                const std::function<bool(CProgramRun&)>& fnSettled, const std::function<void(CProgramRun&)>& fnQuit,
                RUNS* pRuns)
{
    SETTLED settled;
    {
        CProgramRun run;
        pRuns->dWarm = TimeOneStart(pDisplay, run, [&] { return fnRun(run); }, [&] { return fnSettled(run); },
                                    &settled, nullptr);
        fnQuit(run);
        if (pRuns->dWarm < 0)
        {
            std::printf("Startup: %s: the warm-up run showed no settled window\n", pszName);
            return false;
        }
    }
    std::vector<double> rgMs, rgFrame, rgStarted;
    for (int i = 0; i < TIMED_RUNS; ++i)
    {
        CProgramRun run;
        std::chrono::system_clock::time_point spawn;
        const double d = TimeOneStart(
            pDisplay, run,
            [&] {
                spawn = std::chrono::system_clock::now();
                return fnRun(run);
            },
            nullptr, nullptr, &settled);
        if (d >= 0 && bLogged && run.WaitForOutput(EDITOR_PAGES_LINE, RUN_LIMIT_MS))
        {
            rgFrame.push_back(LoggedAfter(run, FIRST_FRAME_LINE, spawn));
            rgStarted.push_back(LoggedAfter(run, EDITOR_PAGES_LINE, spawn));
        }
        fnQuit(run);
        if (d < 0)
        {
            std::printf("Startup: %s: run %d never showed its window's content\n", pszName, i + 1);
            return false;
        }
        rgMs.push_back(d);
    }
    pRuns->dMin = *std::min_element(rgMs.begin(), rgMs.end());
    pRuns->dMedian = Median(rgMs);
    pRuns->dLoggedFrame = Median(rgFrame);
    pRuns->dLoggedStarted = Median(rgStarted);
    return true;
}

// The processor time (user and system, every thread) the process used so far, in seconds; negative when unknown.
double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string szStat;
    std::getline(file, szStat);
    // The name in parentheses may hold blanks: the fields are counted from its closing parenthesis (field 2).
    const size_t nClose = szStat.rfind(')');
    if (nClose == std::string::npos)
        return -1;
    std::istringstream fields(szStat.substr(nClose + 2));
    std::string szField;
    unsigned long long nUser = 0, nSystem = 0;
    for (int nField = 3; fields >> szField; ++nField)
    {
        if (nField == 14)
            nUser = std::stoull(szField);
        else if (nField == 15)
        {
            nSystem = std::stoull(szField);
            return double(nUser + nSystem) / double(sysconf(_SC_CLK_TCK));
        }
    }
    return -1;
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

// The program's share of one core over IDLE_SECONDS with the photo open and nothing happening, in percent; negative
// when the photo did not open.
double IdlePercent(const CShellFolders& folders, const std::vector<std::pair<std::string, std::string>>& rgEnv,
                   const std::string& szPhoto)
{
    CProgramRun run;
    if (!run.Start(folders, {"-o", szPhoto}, rgEnv) || !run.WaitForOutput(EDITOR_PAGES_LINE + std::string("1,")))
        return -1;
    const unsigned long nWindow = run.FindWindow();
    if (nWindow == 0 || !RoadWaitForStillScreen(RoadWindowRect(nWindow)))
        return -1;
    // A short pause lets the work that follows the photo's first showing end before the idle time starts.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double dBefore = ProcessCpuSeconds(run.Pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(IDLE_SECONDS));
    const double dAfter = ProcessCpuSeconds(run.Pid());
    const double dWall = MillisecondsSince(start) / 1000.0;
    RoadQuit(run);
    if (dBefore < 0 || dAfter < 0)
        return -1;
    return 100.0 * (dAfter - dBefore) / dWall;
}

// Ends a gThumb run as a user does: the window manager's close request, and the wait.
void QuitGthumb(CProgramRun& run)
{
    if (const unsigned long nWindow = run.FindWindow(1000))
        run.RequestClose(nWindow);
    run.Wait(RUN_LIMIT_MS);
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(CBenchApp);

int main(int argc, char** argv)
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
    InitImageCore();
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit())
        return 1;
    int nExit = 1;
    const std::pair<std::string, pid_t> bus = StartSessionBus();
    {
        CShellFolders folders;
        // The peer runs without the tests' fatal GTK criticals, which are for our program.
        std::vector<std::pair<std::string, std::string>> rgPeerEnv;
        if (!bus.first.empty())
            rgPeerEnv.emplace_back("DBUS_SESSION_BUS_ADDRESS", bus.first);
        auto rgEnv = ProgramEnv(folders);
        rgEnv.insert(rgEnv.end(), rgPeerEnv.begin(), rgPeerEnv.end());
        RUNS ours, peer;
        const bool bOurs = TimeStarts(
            pKeepDisplay, "Trevix", true, [&](CProgramRun& run) { return run.Start(folders, {}, rgEnv); },
            [](CProgramRun& run) { return run.WaitForOutput(EDITOR_PAGES_LINE, RUN_LIMIT_MS); },
            [](CProgramRun& run) { RoadQuit(run, RUN_LIMIT_MS); }, &ours);
        const bool bPeerInstalled = access(GTHUMB, X_OK) == 0;
        // gThumb opens on its browser of the home folder, an empty one here.
        const bool bPeer =
            bPeerInstalled &&
            TimeStarts(
                pKeepDisplay, "gThumb", false,
                [&](CProgramRun& run) { return run.StartProgram(GTHUMB, folders, {folders.File("home")}, rgPeerEnv); },
                [](CProgramRun&) { return true; }, QuitGthumb, &peer);
        if (bOurs)
        {
            std::printf("Startup to the window's content on the screen (warm, %d runs%s)  ours min %.1f ms  median "
                        "%.1f ms  goal %.0f ms  %s  (warm-up run %.1f ms)\n",
                        TIMED_RUNS, bus.first.empty() ? ", no session bus" : ", with a session bus", ours.dMin,
                        ours.dMedian, GOAL_MS, ours.dMedian < GOAL_MS ? "met" : "NOT met", ours.dWarm);
            std::printf("  the program's own log (medians): first painted frame %.1f ms, start-up ended %.1f ms\n",
                        ours.dLoggedFrame, ours.dLoggedStarted);
            if (bPeer)
                std::printf("  gThumb min %.1f ms  median %.1f ms  ratio %.2f  goal %.0fx  %s\n", peer.dMin,
                            peer.dMedian, ours.dMedian / peer.dMedian, GOAL_RATIO,
                            ours.dMedian <= GOAL_RATIO * peer.dMedian ? "met" : "NOT met");
            else
                std::printf("  gThumb: peer missing\n");
            nExit = 0;
        }
        if (!TestEnv::HasCorpus())
            std::printf("Idle: the corpus is not beside the repository, nothing measured\n");
        else
        {
            const double dIdle = IdlePercent(folders, rgEnv, TestEnv::CorpusDir() + "/" + PHOTO_24MP);
            if (dIdle < 0)
            {
                std::printf("Idle: the 24 MP photo did not open\n");
                nExit = 1;
            }
            else
                std::printf("Idle window with a 24 MP photo open, %d s  ours %.3f %% of one core  goal %.1f %%  %s\n",
                            IDLE_SECONDS, dIdle, GOAL_IDLE_PERCENT, dIdle < GOAL_IDLE_PERCENT ? "met" : "NOT met");
        }
    }
    if (bus.second > 0)
        kill(bus.second, SIGTERM);
    wxEntryCleanup();
    XCloseDisplay(pKeepDisplay);
    return nExit;
}
