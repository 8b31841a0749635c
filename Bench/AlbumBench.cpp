// Album benchmark: a folder of 10,000 JPEGs (100 generated 12 MP photos with camera data and an embedded EXIF
// thumbnail, each hard-linked 100 times) listed through the real program, driven through the X server as the album
// roads drive it. The program starts on the folder that holds it; then
//   - a double click on the folder's entry to the list filled (the program's log stamp of its "Album list" line) and
//     to the first screen of thumbnails drawn (the stamp of its "Album screen" line: every cell on screen drawn from
//     its own picture, the embedded thumbnails); also when the page settles (its pixels, but for the busy
//     indicator's strip, unchanged for STILL_MS after their last change: the precise pictures drawn too);
//   - Page Down to the next screen of thumbnails drawn, the same two ways (the settled figure includes the fade of
//     the cursor's highlight and its tip);
//   - a scroll frame with the thumbnails cached: one wheel notch over the list back and forth on screens already
//     drawn, from the notch sent to the first change of the list's pixels (the frame's wait for its tick included);
//   - the photo index's unchanged rescan of the same folder (its metadata pass over a fresh index first), in the same
//     run.
// Goals: first screen within 3x that rescan and under 0.5 s on 8 cores, next screen under 0.3 s, a scroll frame under
// 16 ms. Peer: gThumb (Debian "gthumb"), started on the same folder under the same display with empty folders of its
// own, timed by screen change from its start to its first screen of thumbnails (and from its window's first pixels);
// ours must be faster. Screenshots of each screen timed go to <build>/Road/AlbumBench. Needs an X display (xvfb-run
// -a -s "-screen 0 1920x1080x24"); without one nothing is measured. The folders lie in a temp folder, removed at the
// end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/app.h>
#include <wx/init.h>

#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Trevix/Gui/AlbumRoad.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int PHOTO_W = 4000; // 12 MP
constexpr int PHOTO_H = 3000;
constexpr int DISTINCT = 100;
constexpr int LINKS = 100;
constexpr int PHOTOS = DISTINCT * LINKS;
const char* const BIG = "Big"; // the folder of 10,000 photos, inside the album folder
// The screen counts as drawn once unchanged this long; gThumb shows "Loading..." unchanged for seconds while it reads
// the folder, before any thumbnail.
constexpr int STILL_MS = 1500;
constexpr int PEER_STILL_MS = 15000;
constexpr int WAIT_MS = 120000;
constexpr int BUSY_STRIP = 80; // pixels at the album page's bottom that hold the busy indicator
constexpr int SCROLL_FRAMES = 10;
constexpr int RESCANS = 3;
constexpr double GOAL_FIRST_MS = 500;
constexpr double GOAL_FIRST_RATIO = 3;
constexpr double GOAL_NEXT_MS = 300;
constexpr double GOAL_FRAME_MS = 16;
const char* const GTHUMB_PATH = "/usr/bin/gthumb";
// The program's line once every cell of a screen shows its own picture.
const char* const SCREEN_LINE = "Album screen: ";

class CBenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long long WallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Pixels of a part of the screen, read through a display connection of the benchmark's own.
class CScreenWatch
{
public:
    CScreenWatch() : m_pDisplay(XOpenDisplay(nullptr)) {}
    ~CScreenWatch()
    {
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }
    CScreenWatch(const CScreenWatch&) = delete;
    CScreenWatch& operator=(const CScreenWatch&) = delete;

    bool IsOpen() const { return m_pDisplay != nullptr; }
    wxRect Screen() const
    {
        const int nScreen = DefaultScreen(m_pDisplay);
        return wxRect(0, 0, DisplayWidth(m_pDisplay, nScreen), DisplayHeight(m_pDisplay, nScreen));
    }

    // The pixels of rc as 32-bit words, row by row; false when the server refused.
    bool Grab(const wxRect& rc, std::vector<uint32_t>& rgPixels)
    {
        const auto start = Clock::now();
        XImage* pImage = XGetImage(m_pDisplay, DefaultRootWindow(m_pDisplay), rc.x, rc.y, unsigned(rc.width),
                                   unsigned(rc.height), AllPlanes, ZPixmap);
        if (!pImage)
            return false;
        rgPixels.resize(size_t(rc.width) * rc.height);
        if (pImage->bits_per_pixel == 32)
        {
            // Rows copied whole: a pixel-by-pixel read of a full page costs tens of milliseconds, which would be
            // counted into every figure taken by screen change.
            for (int y = 0; y < rc.height; y++)
                std::memcpy(&rgPixels[size_t(y) * rc.width], pImage->data + size_t(y) * pImage->bytes_per_line,
                            size_t(rc.width) * sizeof(uint32_t));
        }
        else
        {
            for (int y = 0; y < rc.height; y++)
                for (int x = 0; x < rc.width; x++)
                    rgPixels[size_t(y) * rc.width + x] = uint32_t(XGetPixel(pImage, x, y));
        }
        XDestroyImage(pImage);
        m_dGrabMs += MsSince(start);
        m_nGrabs++;
        return true;
    }

    // The mean time of one read of the screen, which bounds the resolution of every figure taken by screen change.
    double MeanGrabMs() const { return m_nGrabs ? m_dGrabMs / m_nGrabs : 0; }

    // Watches rc, which showed rgBefore at start, until it stays unchanged for nStillMs after a change: the
    // milliseconds from start to its first and its last change; both -1 when nothing changed within nMs.
    void FirstAndLastChange(const wxRect& rc, std::vector<uint32_t> rgBefore, Clock::time_point start, int nStillMs,
                            int nMs, double* pFirst, double* pLast)
    {
        *pFirst = *pLast = -1;
        std::vector<uint32_t> rgNow;
        while (MsSince(start) < nMs)
        {
            if (!Grab(rc, rgNow))
                return;
            const double dNow = MsSince(start);
            if (rgNow != rgBefore)
            {
                *pLast = dNow;
                if (*pFirst < 0)
                    *pFirst = dNow;
                rgBefore.swap(rgNow);
            }
            else if (*pLast >= 0 && dNow - *pLast > nStillMs)
                return;
            wxMilliSleep(2);
        }
    }

private:
    Display* m_pDisplay;
    double m_dGrabMs = 0;
    int m_nGrabs = 0;
};

// The album folder: the folder of 10,000 photos in it, the generated photos in a folder beside it.
std::string MakeFolders(const CShellFolders& folders)
{
    const std::string szAlbum = folders.File("home/Album");
    const std::string szBig = szAlbum + "/" + BIG;
    const std::string szMade = folders.File("home/Made");
    fs::create_directories(szBig);
    fs::create_directories(szMade);
    for (int n = 0; n < DISTINCT; n++)
    {
        const std::string szPhoto = szMade + "/photo" + std::to_string(n) + ".jpg";
        WriteBytes(szPhoto, AlbumRoad::MakePhoto(n, PHOTO_W, PHOTO_H));
        for (int k = 0; k < LINKS; k++)
        {
            char szName[32];
            std::snprintf(szName, sizeof(szName), "/p%05d.jpg", k * DISTINCT + n);
            fs::create_hard_link(szPhoto, szBig + szName);
        }
    }
    if (!g_Data.Init(folders.Paths(), /*bSweepTemp=*/false))
        return {};
    const std::wstring szFolder = wxString::FromUTF8(szAlbum + "/").ToStdWstring();
    wcscpy(g_Data.m_szLastAlbum, szFolder.c_str());
    g_Data.m_rgSearchPaths.clear();
    return g_Data.SaveConfig() ? szAlbum : std::string();
}

// The index's unchanged rescan of the folder: a first pass fills a fresh index, then the best of RESCANS passes that
// confirm every photo by its modification time; -1 when a pass failed or read a photo again.
double TimeRescan(const std::string& szFolder, const std::string& szIndex)
{
    CPhotoCache cache;
    int nReads = 0;
    const auto pass = [&] {
        CPhotoScanThread scan(nullptr, nullptr, &cache);
        scan.SetSearchPaths({wxString::FromUTF8(szFolder + "/").ToStdWstring()});
        scan.SetIndexLoader(
            [&szIndex](CPhotoCache& c) { return c.LoadFromFile(wxString::FromUTF8(szIndex).ToStdWstring()); });
        scan.SetMetaReader([&nReads](const wchar_t* pszPath, CMetaData& meta) {
            ++nReads;
            return meta.FromFile(pszPath);
        });
        scan.Entry();
        return scan.GetState() == CPhotoScanThread::STATE_DONE;
    };
    if (!pass() || nReads != PHOTOS)
        return -1;
    double dBest = -1;
    for (int i = 0; i < RESCANS; i++)
    {
        nReads = 0;
        const auto start = Clock::now();
        if (!pass() || nReads != 0)
            return -1;
        const double dMs = MsSince(start);
        dBest = dBest < 0 ? dMs : std::min(dBest, dMs);
    }
    return dBest;
}

struct OUR_FIGURES
{
    double dListed = -1;      // double click to the list's log line
    double dFirstChange = -1; // double click to the page's first change
    double dFirstShown = -1;  // double click to every cell on screen drawn from its own picture (log stamp)
    double dFirstScreen = -1; // double click to the page settled: the precise pictures drawn too
    double dNextChange = -1;  // Page Down to the page's first change
    double dNextShown = -1;   // Page Down to every cell of the next screen drawn from its own picture (log stamp)
    double dNextScreen = -1;  // Page Down to the page settled (the cursor's highlight fade included)
    double dFrameMedian = -1; // a wheel notch on cached thumbnails to the list's first change
    double dFrameBest = -1;
};

// The program on the album folder, its list driven as the figures say. False with a message when a step failed.
bool TimeProgram(const CShellFolders& folders, const std::string& szAlbum, CScreenWatch& watch, CRoadShots& shots,
                 OUR_FIGURES* pOurs)
{
    AlbumRoad::PLACES places;
    {
        const CScopedEnv home("HOME", folders.File("home"));
        if (!AlbumRoad::Measure(&places) || !places.items.count(wxString(BIG).ToStdWstring()))
        {
            std::printf("Album: the twin listed no folder entry \"%s\"\n", BIG);
            return false;
        }
    }
    const CRoadLog log(folders.File("program.log"));
    CProgramRun run;
    const std::string szBig = szAlbum + "/" + BIG + "/";
    if (!run.Start(folders, {}, RoadEnv(folders, log)) || !run.WaitForOutput(FIRST_FRAME_LINE) ||
        !log.WaitFor("Album list: " + szAlbum + "/, ") || !RoadWaitForStillScreen(watch.Screen()))
    {
        std::printf("Album: the program did not list the album folder\n%s\n", run.Errors().c_str());
        return false;
    }
    // The page without its bottom strip: the busy indicator turns in its corner while the folder's photo data loads,
    // long after the screen's thumbnails are drawn.
    const wxRect rcPage(places.rcPage.x, places.rcPage.y, places.rcPage.width, places.rcPage.height - BUSY_STRIP);
    const wxPoint ptBig = places.items.at(wxString(BIG).ToStdWstring());
    bool bOk = true;
    std::vector<uint32_t> rgBefore;
    double dFirst = -1;
    shots.Take("album");

    // The folder's entry: the list filled, then the first screen of thumbnails.
    bOk = bOk && watch.Grab(rcPage, rgBefore);
    const size_t nMark = log.Mark();
    const long long nClickWall = WallMs();
    auto start = Clock::now();
    bOk = bOk && AlbumRoad::DoubleClick(ptBig);
    watch.FirstAndLastChange(rcPage, rgBefore, start, STILL_MS, WAIT_MS, &pOurs->dFirstChange, &pOurs->dFirstScreen);
    shots.Take("first-screen");
    std::string szListed;
    if (bOk && log.WaitFor("Album list: " + szBig + ", ", &szListed, nMark))
        pOurs->dListed = double(log.LastStamp("Album list: " + szBig) - nClickWall);
    if (bOk && log.WaitFor(SCREEN_LINE, nullptr, nMark))
        pOurs->dFirstShown = double(log.LastStamp(SCREEN_LINE) - nClickWall);
    if (szListed.rfind(std::to_string(PHOTOS) + " photos", 0) != 0)
    {
        std::printf("Album: the folder listed \"%s\", not %d photos\n", szListed.c_str(), PHOTOS);
        bOk = false;
    }

    // Page Down from the first photo (Home puts the cursor there) to the next screen drawn.
    bOk = bOk && RoadInput::Move(places.ptSizeTool) && RoadInput::Key(WXK_HOME) && RoadWaitForStillScreen(rcPage);
    bOk = bOk && watch.Grab(rcPage, rgBefore);
    const size_t nPageMark = log.Mark();
    const long long nPageWall = WallMs();
    start = Clock::now();
    bOk = bOk && RoadInput::Key(WXK_PAGEDOWN);
    watch.FirstAndLastChange(rcPage, rgBefore, start, STILL_MS, WAIT_MS, &pOurs->dNextChange, &pOurs->dNextScreen);
    if (bOk && log.WaitFor(SCREEN_LINE, nullptr, nPageMark))
        pOurs->dNextShown = double(log.LastStamp(SCREEN_LINE) - nPageWall);
    shots.Take("next-screen");

    // Wheel notches over the list, up and down between screens already drawn.
    const wxPoint ptList(rcPage.x + rcPage.width * 2 / 3, rcPage.y + rcPage.height / 2);
    std::vector<double> rgFrames;
    for (int i = 0; bOk && i < SCROLL_FRAMES; i++)
    {
        double dLast = -1;
        bOk = RoadInput::Move(ptList) && RoadWaitForStillScreen(rcPage) && watch.Grab(rcPage, rgBefore);
        start = Clock::now();
        bOk = bOk && RoadInput::WheelAtPointer(i % 2 == 0 ? 1 : -1);
        watch.FirstAndLastChange(rcPage, rgBefore, start, 300, 5000, &dFirst, &dLast);
        if (dFirst >= 0)
            rgFrames.push_back(dFirst);
    }
    if (!rgFrames.empty())
    {
        std::sort(rgFrames.begin(), rgFrames.end());
        pOurs->dFrameMedian = rgFrames[rgFrames.size() / 2];
        pOurs->dFrameBest = rgFrames.front();
    }
    shots.Take("scrolled");
    run.RequestClose(run.FindWindow());
    run.Wait();
    if (!bOk)
        std::printf("Album: a step of the run failed\n%s\n", run.Errors().c_str());
    return bOk;
}

// gThumb started on the folder with folders of its own: the milliseconds from its start to its first screen of
// thumbnails (*pFromStart) and from its window's first pixels (*pFromWindow); false when it is missing or showed
// nothing.
bool TimeGThumb(const std::string& szFolder, const std::string& szHome, CScreenWatch& watch, CRoadShots& shots,
                double* pFromStart, double* pFromWindow)
{
    if (access(GTHUMB_PATH, X_OK) != 0)
        return false;
    fs::create_directories(szHome);
    std::vector<std::string> rgEnv;
    for (char** p = environ; *p; p++)
    {
        const std::string sz(*p);
        if (sz.rfind("HOME=", 0) != 0 && sz.rfind("XDG_", 0) != 0)
            rgEnv.push_back(sz);
    }
    for (const char* pszName : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        rgEnv.push_back(std::string(pszName) + "=" + szHome + "/" + pszName);
    rgEnv.push_back("NO_AT_BRIDGE=1");
    rgEnv.push_back("GSETTINGS_BACKEND=memory");
    std::vector<char*> rgEnvp;
    for (std::string& sz : rgEnv)
        rgEnvp.push_back(sz.data());
    rgEnvp.push_back(nullptr);
    std::string szExe = GTHUMB_PATH, szArg = szFolder;
    char* rgArgv[] = {szExe.data(), szArg.data(), nullptr};

    const wxRect rcScreen = watch.Screen();
    std::vector<uint32_t> rgBefore;
    if (!RoadWaitForStillScreen(rcScreen) || !watch.Grab(rcScreen, rgBefore))
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto start = Clock::now();
    const bool bStarted = posix_spawn(&pid, GTHUMB_PATH, &actions, nullptr, rgArgv, rgEnvp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!bStarted)
        return false;
    double dFirst = -1;
    watch.FirstAndLastChange(rcScreen, rgBefore, start, PEER_STILL_MS, WAIT_MS, &dFirst, pFromStart);
    *pFromWindow = dFirst >= 0 ? *pFromStart - dFirst : -1;
    shots.Take("gthumb-first-screen");
    kill(pid, SIGTERM);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return dFirst >= 0;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(CBenchApp);

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY"))
    {
        std::printf("Album: no display, nothing measured (run under xvfb-run -a -s \"-screen 0 1920x1080x24\")\n");
        return 0;
    }
    // The fonts of the road tests, whose twin tells where the list's entries lie.
    setenv("FONTCONFIG_FILE", TREVIX_TEST_FONTCONFIG, 1);
    InitImageCore();
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit())
        return 1;
    int nExit = 1;
    {
        CShellFolders folders;
        CScreenWatch watch;
        const auto made = Clock::now();
        const std::string szAlbum = watch.IsOpen() ? MakeFolders(folders) : std::string();
        if (szAlbum.empty())
            std::printf("Album: the folders could not be made\n");
        else
        {
            const std::string szBig = szAlbum + "/" + BIG;
            const wxRect rcScreen = watch.Screen();
            std::printf("Album: %d photos of %d x %d (%d made, hard-linked %d times) in %.1f s; screen %d x %d, load "
                        "%.1f\n",
                        PHOTOS, PHOTO_W, PHOTO_H, DISTINCT, LINKS, MsSince(made) / 1000, rcScreen.width,
                        rcScreen.height, BenchReport::LoadAverage());
            CRoadShots shots("AlbumBench");
            OUR_FIGURES ours;
            const bool bOurs = TimeProgram(folders, szAlbum, watch, shots, &ours);
            const double dRescan = TimeRescan(szBig, folders.File("rescan.db"));
            double dPeer = -1, dPeerWindow = -1;
            const bool bPeer = TimeGThumb(szBig, folders.File("gthumb"), watch, shots, &dPeer, &dPeerWindow);
            if (bOurs)
            {
                std::printf("Album: double click on the folder to the list filled (log stamp)  ours %.0f ms\n",
                            ours.dListed);
                std::printf("Album: double click on the folder to the first screen of thumbnails (log stamp)  ours %.0f ms  "
                            "goal %.0f ms  (its pixels first changed at %.0f ms; settled with the precise pictures at "
                            "%.0f ms)\n",
                            ours.dFirstShown, GOAL_FIRST_MS, ours.dFirstChange, ours.dFirstScreen);
                BenchReport::PrintGoal("first screen under 0.5 s",
                                       ours.dFirstShown >= 0 && ours.dFirstShown < GOAL_FIRST_MS);
                if (dRescan >= 0)
                {
                    std::printf("Album: the index's unchanged rescan of the folder  %.0f ms  ratio %.2f  goal %.0fx\n",
                                dRescan, ours.dFirstShown / dRescan, GOAL_FIRST_RATIO);
                    BenchReport::PrintGoal("first screen within 3x the rescan",
                                           ours.dFirstShown >= 0 && ours.dFirstShown <= GOAL_FIRST_RATIO * dRescan);
                }
                else
                    std::printf("Album: the index's rescan failed\n");
                std::printf("Album: Page Down to the next screen drawn (log stamp)  ours %.0f ms  goal %.0f ms  (first "
                            "change at %.0f ms; settled, the cursor's highlight fade included, at %.0f ms)\n",
                            ours.dNextShown, GOAL_NEXT_MS, ours.dNextChange, ours.dNextScreen);
                BenchReport::PrintGoal("next screen under 0.3 s",
                                       ours.dNextShown >= 0 && ours.dNextShown < GOAL_NEXT_MS);
                std::printf("Album: a wheel notch on cached thumbnails to the list's first change (%d notches)  "
                            "median %.1f ms  best %.1f ms  goal %.0f ms\n",
                            SCROLL_FRAMES, ours.dFrameMedian, ours.dFrameBest, GOAL_FRAME_MS);
                BenchReport::PrintGoal("scroll frame under 16 ms",
                                       ours.dFrameMedian >= 0 && ours.dFrameMedian < GOAL_FRAME_MS);
                std::printf("  one read of the watched screen takes %.1f ms (the resolution of the figures above)\n",
                            watch.MeanGrabMs());
                if (bPeer)
                {
                    BenchReport::PrintPair("Album: folder opened to its first screen of thumbnails, ours settled "
                                           "(gThumb: from its start)",
                                           ours.dFirstScreen, dPeer, "gThumb");
                    std::printf("  gThumb from its window's first pixels  %.0f ms\n", dPeerWindow);
                    BenchReport::PrintGoal("ours faster than gThumb", ours.dFirstScreen < dPeer);
                }
                else
                    std::printf("  gThumb: peer missing\n");
                nExit = 0;
            }
        }
    }
    wxEntryCleanup();
    return nExit;
}
