// Panning a 24 MP photo at 100 % in a 1920 x 1080 picture view: a drag moves the pointer a few pixels each frame,
// and each frame is timed from the pointer move to the composed window canvas (the view repaints its background,
// label and toolbar, draws the visible part and the navigator, and the window composites the dirty tiles into its
// back and front canvases), one frame at a time on one thread as the render thread runs it. The goal is every frame
// under 16 ms; the slowest frame, the 99th percentile and the median are printed, for the 8-bit photo and for the
// 16-bit working image (converted for display every frame). No peer draws a whole view frame; ZoomViewBench compares
// the drawing step alone with libvips. Blitting the canvas to the screen is the window library's and not measured.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/View/PicView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int PHOTO_WIDTH = 6000;
constexpr int PHOTO_HEIGHT = 4000;
constexpr int VIEW_WIDTH = 1920;
constexpr int VIEW_HEIGHT = 1080;
constexpr double GOAL_MS = 16.0;
// The pointer's path: a sweep right and down, then back, STEP display pixels a frame.
constexpr int STEP = 7;
constexpr int FRAMES = 240;
// The render thread's rhythm: the frame clock moves on by this much a frame.
constexpr uint32_t FRAME_MS = 50;

struct PHOTOS
{
    std::unique_ptr<CHalvicImage16> p16;
    CHalvicImage8 img8;
};

std::unique_ptr<PHOTOS> MakePhotos()
{
    auto p = std::make_unique<PHOTOS>();
    p->p16 = SyntheticPhoto::Make16(PHOTO_WIDTH, PHOTO_HEIGHT, /*nSeed=*/5);
    if (!p->p16 || !p->p16->To8Bit(&p->img8, COLOR_SPACE_SRGB))
    {
        std::printf("the photo could not be made\n");
        std::exit(1);
    }
    return p;
}

// Made once, before any timing.
PHOTOS& Photos()
{
    static const std::unique_ptr<PHOTOS> s_pPhotos = MakePhotos();
    return *s_pPhotos;
}

// A window canvas of the view's size with the view filling it, showing the photo at 100 % about its centre.
class CPanRig
{
public:
    explicit CPanRig(bool bDeep)
    {
        m_core.OnActivate(true);
        m_core.SetClientSize(VIEW_WIDTH, VIEW_HEIGHT);
        if (!m_view.Create(nullptr, &m_core, 1, wxRect(0, 0, VIEW_WIDTH, VIEW_HEIGHT), 1))
        {
            std::printf("the view could not be created (resources beside the benchmark?)\n");
            std::exit(1);
        }
        m_core.AddTopSprite(&m_view);
        m_core.SortChildByZOrder();
        PHOTOS& photos = Photos();
        if (bDeep)
            m_view.SetBitmap(photos.p16.get(), L"Photo", true);
        else
            m_view.SetBitmap(&photos.img8, L"Photo", true);
        m_view.SetRatio(1.0, wxPoint(PHOTO_WIDTH / 2, PHOTO_HEIGHT / 2));
        m_core.RenderOneTime(m_nNow);
        m_core.DeliverPendingMessages();
        m_core.RenderOneTime(m_nNow += FRAME_MS);
        m_ptPointer = wxPoint(VIEW_WIDTH / 2, VIEW_HEIGHT / 2);
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        m_view.OnLButtonDown(m_ptPointer, down);
        if (!m_view.IsDragging() || m_view.GetNavRect().IsEmpty())
        {
            std::printf("the view does not pan at 100 %% or shows no navigator\n");
            std::exit(1);
        }
    }
    ~CPanRig()
    {
        wxMouseEvent up(wxEVT_LEFT_UP);
        m_view.OnLButtonUp(m_ptPointer, up);
    }

    // One frame: the pointer moves, the window renders and composes.
    void Frame(int nFrame)
    {
        // Out and back along the diagonal, so the drag never runs into the photo's edge.
        const int k = nFrame % FRAMES;
        const int nLeg = FRAMES / 2;
        const int d = (k < nLeg ? k : FRAMES - k) * STEP;
        m_ptPointer = wxPoint(VIEW_WIDTH / 2 - d, VIEW_HEIGHT / 2 - d / 2);
        wxMouseEvent move(wxEVT_MOTION);
        m_view.OnMouseMove(m_ptPointer, move);
        m_core.RenderOneTime(m_nNow += FRAME_MS);
        m_core.DeliverPendingMessages(); // the view's notifications go nowhere, but leave the queue
    }
    // The visible part now, to check that the frames really panned.
    wxRect Visible() const { return m_view.m_rectSrcShow; }

private:
    CRenderCore m_core;
    CSPicView m_view;
    wxPoint m_ptPointer;
    uint32_t m_nNow = 1;
};

void BM_PanFrame(benchmark::State& state)
{
    CPanRig rig(state.range(0) != 0);
    int n = 0;
    for (auto _ : state)
        rig.Frame(n++);
    state.SetLabel(state.range(0) ? "16-bit" : "8-bit");
}
BENCHMARK(BM_PanFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Slowest, 99th percentile and median of the frame times, sorted in place.
std::string Spread(std::vector<double>& rgMs)
{
    std::sort(rgMs.begin(), rgMs.end());
    char sz[96];
    std::snprintf(sz, sizeof(sz), "slowest %.2f ms  p99 %.2f ms  median %.2f ms", rgMs.back(),
                  rgMs[rgMs.size() * 99 / 100], rgMs[rgMs.size() / 2]);
    return sz;
}

void PanSummary(bool bDeep)
{
    CPanRig rig(bDeep);
    const wxRect before = rig.Visible();
    std::vector<double> rgWall, rgCpu;
    for (int i = 0; i < FRAMES; ++i)
    {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = BenchReport::ThreadCpuMs();
        rig.Frame(i + 1);
        rgCpu.push_back(BenchReport::ThreadCpuMs() - c0);
        rgWall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (i == FRAMES / 2 - 1 && rig.Visible() == before)
        {
            std::printf("the drag did not pan\n");
            std::exit(1);
        }
    }
    // The processor time of a frame is what it costs; the wall time adds whatever else the machine runs meanwhile.
    double rgLoad[1] = {0};
    getloadavg(rgLoad, 1);
    const std::string szCpu = Spread(rgCpu);
    const bool bMet = rgCpu.back() < GOAL_MS;
    std::printf("Pan %s %dx%d at 100%% in a %dx%d view, %d frames (load %.1f)\n  processor time: %s (goal every "
                "frame < %.0f ms: %s)\n  wall time:      %s\n  peer missing: no peer draws a whole view frame\n",
                bDeep ? "16-bit" : "8-bit", PHOTO_WIDTH, PHOTO_HEIGHT, VIEW_WIDTH, VIEW_HEIGHT, FRAMES, rgLoad[0],
                szCpu.c_str(), GOAL_MS, bMet ? "met" : "MISSED", Spread(rgWall).c_str());
}

void Summary()
{
    std::printf("one thread (the render thread's); frame = pointer move + view redraw + window composition\n");
    PanSummary(false);
    PanSummary(true);
}
} // namespace

int main(int argc, char** argv)
{
    InitImageCore(); // the display conversion's tables
    if (!g_App.Init(nullptr))
    {
        std::printf("resources beside the benchmark did not load\n");
        return 1;
    }
    PrepareBlendingTable();
    return BenchMain::RunCasesThenSummary(argc, argv, Summary);
}
