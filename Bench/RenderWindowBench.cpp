// The render window's frame: composing the marked tiles, copying them to the front canvas, enlarging them at
// scale 2 and drawing them on the screen, for a full refresh and for one dirty tile, at 1920 x 1080 (scale 1) and
// 3840 x 2160 (scale 2, a 1920 x 1080 canvas); and the processor time the window takes while nothing changes.
// The peer is the frame as first described: the whole front canvas copied, enlarged and converted into a window
// library image and native bitmap for every blit, whatever changed. Same scene, same run, same process.
// Without a display only the composition is measured; with one (xvfb-run -a -s "-screen 0 3840x2160x24") the real
// window paints through the X server too. The idle figure runs the real render thread and event loop for 3 s.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/Sprite.h"
#include "Lib/RenderWindow/Window/RenderThread.h"
#include "Lib/RenderWindow/Window/RenderWindow.h"
#include "Lib/RenderWindow/Window/ScreenUpscale.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include <sys/resource.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/init.h>

namespace
{
constexpr int CANVAS_W = 1920;
constexpr int CANVAS_H = 1080;
constexpr int REPEATS = 20;
constexpr int IDLE_SECONDS = 3;

// A layer painted once: opaque, or a panel with a soft 12-pixel edge, as an interface's background, panels,
// buttons and text are.
class CLayerSprite : public CSprite
{
public:
    bool RenderBaseLayer(unsigned int /*now*/) override { return false; }
};

void FillLayer(CHalvicImage8& img, int nLayer)
{
    std::mt19937 rng(40 + nLayer);
    const int w = static_cast<int>(img.m_nWidth), h = static_cast<int>(img.m_nHeight);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            const uint32_t v = rng();
            const int d = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            const uint8_t a = nLayer == 0 ? 255 : static_cast<uint8_t>(std::min(255, d * 255 / 12));
            img.PutPixel(x, y, CPixel8(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, a));
        }
}

// The background and five panels on a core (or the window, which is one).
std::vector<std::unique_ptr<CLayerSprite>> BuildScene(CRenderCore& core)
{
    std::vector<std::unique_ptr<CLayerSprite>> rg;
    const wxRect rgRects[] = {wxRect(0, 0, CANVAS_W, CANVAS_H),   wxRect(0, 0, 300, CANVAS_H),
                              wxRect(300, 0, 1620, 90),            wxRect(400, 150, 900, 700),
                              wxRect(1350, 200, 500, 600),         wxRect(700, 900, 800, 150)};
    for (int i = 0; i < 6; i++)
    {
        auto p = std::make_unique<CLayerSprite>();
        p->Create(nullptr, &core, i, rgRects[i], i + 1);
        FillLayer(p->m_bmpCavas, i);
        p->m_bRedraw = false;
        core.AddTopSprite(p.get());
        rg.push_back(std::move(p));
    }
    return rg;
}

// The described blit's conversion: the whole canvas (enlarged first at scale 2) into a window-library image
// without alpha; with a display also into a native bitmap.
void PeerConvert(const CHalvicImage8& front, double dScale, CHalvicImage8& screen, bool bBitmap, wxBitmap* pOut)
{
    const CHalvicImage8* pShown = &front;
    if (IsScale2(dScale))
    {
        screen.Create(front.m_nWidth * 2, front.m_nHeight * 2);
        UpscaleBlock(front, 0, 0, front.m_nWidth, front.m_nHeight, dScale, screen, 0, 0, screen.m_nWidth,
                     screen.m_nHeight);
        pShown = &screen;
    }
    wxImage img;
    pShown->ConvertToImage(img, false);
    if (bBitmap)
        *pOut = wxBitmap(img);
    benchmark::DoNotOptimize(img.GetData());
}

// One tile in the middle of the canvas, marked and composed again.
const wxRect DIRTY_TILE(896, 512, 64, 64);

// ------------------------------------------------------------------ composition alone (no display)

void BenchComposition(double dScale, const char* szLabel)
{
    // A headless core with the screen picture the window would keep.
    struct CCore : CRenderCore
    {
        CScreenImage screen;
        double dScale = 1;
        void OnFrameComposed(const std::vector<wxRect>& rgDamage) override
        {
            if (dScale > 1)
                for (const wxRect& r : rgDamage)
                    screen.Update(m_bmpFront, r, dScale, wxSize(CANVAS_W * 2, CANVAS_H * 2));
        }
    } core;
    core.dScale = dScale;
    core.OnActivate(true);
    core.SetClientSize(CANVAS_W, CANVAS_H);
    auto rgScene = BuildScene(core);
    uint32_t now = 1;
    core.RenderOneTime(now++);
    CHalvicImage8 peerScreen, peerFront;
    core.RenderOneTime(now++);
    const double dIdle = BenchReport::TimeMs([&] { core.RenderOneTime(now++); }, REPEATS);
    std::printf("%s, a pass with nothing changed: %.3f ms\n", szLabel, dIdle);
    for (bool bTile : {false, true})
    {
        auto mark = [&] {
            if (bTile)
                core.UpdateRect(DIRTY_TILE);
            else
                core.ResetUpdate();
        };
        const double dOurs = BenchReport::TimeMs(
            [&] {
                mark();
                core.RenderOneTime(now++);
            },
            REPEATS);
        const double dPeer = BenchReport::TimeMs(
            [&] {
                mark();
                core.RenderOneTime(now++);
                peerFront.DuplicateFrom(&core.m_bmpBack);
                PeerConvert(peerFront, dScale, peerScreen, false, nullptr);
            },
            REPEATS);
        BenchReport::PrintPair(std::string(szLabel) + (bTile ? ", one dirty tile" : ", full refresh") +
                                   " (compose only)",
                               dOurs, dPeer, "whole-canvas conversion");
    }
}

// ------------------------------------------------------------------ the real window (display)

// The described window: paints the whole canvas converted into a native bitmap on every paint.
class CPeerWindow : public wxFrame
{
public:
    CPeerWindow() : wxFrame(nullptr, wxID_ANY, "peer", wxPoint(0, 0), wxDefaultSize, wxBORDER_NONE)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            if (!m_pFront)
                return;
            wxBitmap bmp;
            PeerConvert(*m_pFront, m_dScale, m_screen, true, &bmp);
            wxMemoryDC mem(bmp);
            dc.Blit(0, 0, bmp.GetWidth(), bmp.GetHeight(), &mem, 0, 0);
            m_nPaints++;
        });
    }
    const CHalvicImage8* m_pFront = nullptr;
    double m_dScale = 1;
    CHalvicImage8 m_screen;
    int m_nPaints = 0;
};

// Runs the pending repaint of the window now, so the time covers the draw on the server.
void PaintNow(wxWindow* pWindow)
{
    wxTheApp->ProcessPendingEvents();
    pWindow->Update();
}

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The floor of any frame loop on this machine: a thread that wakes every render period and does nothing, over the
// idle measurement's time; percent of one core.
double BareWakeupPercent()
{
    std::mutex cs;
    std::condition_variable cv;
    double dCpu = 0;
    std::thread thread([&] {
        const double dStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(cs);
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(IDLE_SECONDS))
            cv.wait_for(lock, std::chrono::milliseconds(CRenderThread::RENDER_PERIOD_MS));
        dCpu = ThreadCpuSeconds() - dStart;
    });
    thread.join();
    return 100.0 * dCpu / IDLE_SECONDS;
}

double ProcessCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

void BenchWindow(double dScale, const char* szLabel)
{
    const wxSize sizeWindow(static_cast<int>(CANVAS_W * dScale), static_cast<int>(CANVAS_H * dScale));
    auto* pWindow = new CRenderWindow(nullptr, "bench");
    if (!pWindow->Create())
    {
        std::printf("%s: the window could not be created\n", szLabel);
        pWindow->Destroy();
        return;
    }
    pWindow->SetMinSize(wxSize(1, 1));
    pWindow->SetDisplayScale(dScale);
    pWindow->SetSize(0, 0, sizeWindow.x, sizeWindow.y);
    pWindow->Show();
    pWindow->CRenderCore::OnActivate(true);
    for (int i = 0; i < 50 && pWindow->GetClientSize() != sizeWindow; i++)
        wxTheApp->Yield(true);
    pWindow->CRenderCore::SetClientSize(sizeWindow.x, sizeWindow.y);
    auto rgScene = BuildScene(*pWindow);
    uint32_t now = 1;
    pWindow->RenderOneTime(now++);
    PaintNow(pWindow);

    auto* pPeer = new CPeerWindow();
    pPeer->SetSize(0, 0, sizeWindow.x, sizeWindow.y);
    pPeer->m_dScale = dScale;
    pPeer->m_pFront = &pWindow->m_bmpFront;
    pPeer->Show();
    wxTheApp->Yield(true);

    for (bool bTile : {false, true})
    {
        auto mark = [&] {
            if (bTile)
                pWindow->UpdateRect(DIRTY_TILE);
            else
                pWindow->ResetUpdate();
        };
        const uint64_t nPaints = pWindow->GetPaintCount();
        const double dOurs = BenchReport::TimeMs(
            [&] {
                mark();
                pWindow->RenderOneTime(now++);
                PaintNow(pWindow);
            },
            REPEATS);
        const bool bPainted = pWindow->GetPaintCount() > nPaints;
        const int nPeerPaints = pPeer->m_nPaints;
        const double dPeer = BenchReport::TimeMs(
            [&] {
                mark();
                pWindow->RenderOneTime(now++);
                pPeer->Refresh(false);
                pPeer->Update();
            },
            REPEATS);
        if (!bPainted || pPeer->m_nPaints == nPeerPaints)
            std::printf("  (a paint was not synchronous: the figures miss the draw)\n");
        BenchReport::PrintPair(std::string(szLabel) + (bTile ? ", one dirty tile" : ", full refresh") +
                                   " (compose + paint on the X server)",
                               dOurs, dPeer, "whole-canvas conversion");
    }
    pPeer->Destroy();

    // Idle: the render thread and the event loop run; nothing changes.
    pWindow->OnInitDialog();
    pWindow->SetReady();
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        wxTheApp->Yield(true);
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300))
            break;
        wxMilliSleep(5);
    }
    const double dCpu0 = ProcessCpuSeconds();
    const double dMain0 = ThreadCpuSeconds();
    const uint64_t nFrames0 = pWindow->GetFrameCount();

    const auto t0 = std::chrono::steady_clock::now();
    // The event loop waits for events as the program's does (a timer ends it).
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxEventLoopBase::GetActive()->Exit(); });
    stop.StartOnce(IDLE_SECONDS * 1000);
    wxEventLoop loop;
    loop.Run();
    const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double dCpu = ProcessCpuSeconds() - dCpu0;
    const double dMain = ThreadCpuSeconds() - dMain0;
    std::printf("%s, idle: %.2f %% of one core over %.1f s (main thread %.2f %%; %llu frames composed)\n", szLabel,
                100.0 * dCpu / dWall, dWall, 100.0 * dMain / dWall,
                static_cast<unsigned long long>(pWindow->GetFrameCount() - nFrames0));
    std::printf("  beside it, a bare thread that only wakes every %u ms takes %.2f %% of one core here\n",
                CRenderThread::RENDER_PERIOD_MS, BareWakeupPercent());
    rgScene.clear();
    pWindow->Close(true);
    wxTheApp->Yield(true);
}

class CBenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

void PrintLoad()
{
    double rgLoad[3] = {0, 0, 0};
    if (getloadavg(rgLoad, 3) == 3)
        std::printf("machine load (1, 5, 15 min): %.2f %.2f %.2f\n", rgLoad[0], rgLoad[1], rgLoad[2]);
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(CBenchApp);

int main(int argc, char** argv)
{
    InitImageCore();
    PrepareBlendingTable();
    return BenchMain::RunCasesThenSummary(argc, argv, [&] {
        PrintLoad();
        std::printf("Scene: a %dx%d canvas, background and five soft-edged panels; one thread\n", CANVAS_W, CANVAS_H);
        BenchComposition(1.0, "1920x1080 scale 1");
        BenchComposition(2.0, "3840x2160 scale 2");
        if (!std::getenv("DISPLAY") || !wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        {
            std::printf("no display: the window figures are left out (run under xvfb-run)\n");
            return;
        }
        BenchWindow(1.0, "1920x1080 scale 1");
        BenchWindow(2.0, "3840x2160 scale 2");
        PrintLoad();
        wxEntryCleanup();
    });
}
