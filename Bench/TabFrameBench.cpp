// The tab frame's animated page switch on a 1920 x 1050 canvas: the main thread's processor time for one switch
// (both pages rendered into pictures, the hooks, the wait for the render thread, which costs no processor time), its
// wall time with the real render thread playing the six cross-fade frames, and one cross-fade frame of the page area
// against OpenCV's addWeighted on the same two pictures (the peer rounds where we truncate: compared within a level).
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/TabFrame/TabFrame.h"
#include "Lib/RenderWindow/Window/RenderThread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace
{
constexpr int CANVAS_W = 1920;
constexpr int CANVAS_H = 1050;
constexpr int SWITCHES = 6;
constexpr double GOAL_MS = 100;

// A page holding a full-size photo-like layer (a seeded noisy gradient) that, like a view, paints its canvas from
// its picture whenever it is redrawn.
class CPhotoPage : public CSTabPage
{
public:
    CPhotoPage(const wchar_t* pszName, int nSeed) : CSTabPage(pszName), m_nSeed(nSeed) {}
    bool OnCreate() override
    {
        const int w = m_rectInParent.width;
        const int h = m_rectInParent.height;
        if (!m_photo.m_imgPhoto.Create(w, h) || !m_photo.Create(this, nullptr, 1, wxRect(0, 0, w, h), 1))
            return false;
        std::mt19937 rng(m_nSeed);
        CHalvicImage8& img = m_photo.m_imgPhoto;
        for (uint32_t y = 0; y < img.m_nHeight; y++)
            for (uint32_t x = 0; x < img.m_nWidth; x++)
            {
                const uint32_t v = rng();
                img.PutPixel(x, y, CPixel8((x * 255 / img.m_nWidth + (v & 15)) & 0xff,
                                           (y * 255 / img.m_nHeight + ((v >> 4) & 15)) & 0xff, (m_nSeed * 60) & 0xff,
                                           255));
            }
        AppendChild(&m_photo);
        return true;
    }
    ~CPhotoPage() override { RemoveChild(&m_photo); }

private:
    class CLayer : public CSprite
    {
    public:
        bool RenderBaseLayer(unsigned int /*now*/) override
        {
            if (!m_bRedraw || !m_bmpCavas.m_pBits || m_bmpCavas.m_nbyteSize != m_imgPhoto.m_nbyteSize)
                return false;
            std::memcpy(m_bmpCavas.m_pBits, m_imgPhoto.m_pBits, m_imgPhoto.m_nbyteSize);
            return true;
        }
        CHalvicImage8 m_imgPhoto;
    };
    CLayer m_photo;
    int m_nSeed;
};

void BenchSwitch()
{
    CRenderCore core;
    core.OnActivate(true);
    core.SetClientSize(CANVAS_W, CANVAS_H);
    CMessageSprite root;
    root.Create(nullptr, &core, 1, wxRect(0, 0, CANVAS_W, CANVAS_H), 1);
    core.AddTopSprite(&root);
    CSTabFrame frame;
    frame.Create(&root, nullptr, 2, wxRect(0, 0, CANVAS_W, CANVAS_H), 1);
    root.AppendChild(&frame);
    CPhotoPage a(L"Harbour.jpg", 1);
    CPhotoPage b(L"Portrait.jpg", 2);
    if (frame.AddPage(&a) < 0 || frame.AddPage(&b) < 0)
    {
        std::printf("pages could not be created\n");
        std::exit(1);
    }
    CRenderThread thread(core);
    thread.Run();
    thread.SetReady();
    // The switch animates only once the render loop runs: wait for its first pass.
    while (thread.GetPassCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<double> rgCpu;
    std::vector<double> rgWall;
    for (int i = 0; i < SWITCHES; i++)
    {
        const uint64_t nPasses = thread.GetPassCount();
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = BenchReport::ThreadCpuMs();
        frame.SetCurPage(i % 2 ? &a : &b, false);
        rgCpu.push_back(BenchReport::ThreadCpuMs() - c0);
        rgWall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        // Six fade frames; the pass drawing the last one wakes the switch before the thread counts it.
        if (thread.GetPassCount() - nPasses < 5 || frame.GetCurPage() != (i % 2 ? &a : &b))
        {
            std::printf("the switch did not play its frames (switch %d: %d passes)\n", i,
                        static_cast<int>(thread.GetPassCount() - nPasses));
            std::exit(1);
        }
    }
    thread.StopAndWait();
    root.RemoveChild(&frame);
    std::sort(rgCpu.begin(), rgCpu.end());
    std::sort(rgWall.begin(), rgWall.end());
    std::printf("Animated switch %dx%d  main thread %.1f ms (median of %d, goal %.0f ms: %s)  wall %.0f ms\n", CANVAS_W,
                CANVAS_H, rgCpu[SWITCHES / 2], SWITCHES, GOAL_MS, rgCpu[SWITCHES / 2] < GOAL_MS ? "met" : "MISSED",
                rgWall[SWITCHES / 2]);
}

// One frame of the cross-fade over the page area, ours against the peer's weighted sum.
class CFadeFrame : public CSTabFrame
{
public:
    void Prepare(int nStep) { m_nStep = nStep; }
};

void BenchCrossFade()
{
    const int w = CANVAS_W;
    const int h = CANVAS_H - CSTabFrame::PAGE_AREA_GAP;
    CRenderCore core;
    CFadeFrame frame;
    frame.Create(nullptr, &core, 1, wxRect(0, 0, CANVAS_W, CANVAS_H), 1);
    frame.OnRender(0);
    CHalvicImage8 from;
    CHalvicImage8 to;
    from.Create(w, h);
    to.Create(w, h);
    std::mt19937 rng(7);
    for (uint32_t i = 0; i < from.m_nTotalPixel; i++)
    {
        const uint32_t v = rng();
        from.m_pBits[i] = CPixel8(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, 255);
        to.m_pBits[i] = CPixel8((v >> 24) & 0xff, (v >> 4) & 0xff, (v >> 12) & 0xff, 255);
    }
    const wxRect rc = frame.GetPageArea();
    constexpr int STEP = 128;
    frame.Prepare(STEP);
    const double dOurs = BenchReport::TimeMs(
        [&] {
            frame.DrawAnimation(&from, &to, rc);
            benchmark::DoNotOptimize(frame.m_bmpCavas.m_pBits);
        },
        10);
    double dPeer = -1;
#ifdef TREVIX_HAVE_OPENCV
    cv::Mat in(h, w, CV_8UC4, to.m_pBits);
    cv::Mat fade(h, w, CV_8UC4, from.m_pBits);
    cv::Mat out;
    dPeer = BenchReport::TimeMs(
        [&] {
            cv::addWeighted(in, STEP / 255.0, fade, (255 - STEP) / 255.0, 0, out);
            benchmark::DoNotOptimize(out.data);
        },
        10);
    int nWorst = 0;
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 5)
        {
            const CPixel8 ours = frame.m_bmpCavas.GetPixel(rc.x + x, rc.y + y);
            const cv::Vec4b peer = out.at<cv::Vec4b>(y, x);
            nWorst = std::max({nWorst, std::abs(ours.b - peer[0]), std::abs(ours.g - peer[1]),
                               std::abs(ours.r - peer[2])});
        }
    std::printf("  same work check: largest difference %d level(s)\n", nWorst);
    if (nWorst > 1)
    {
        std::printf("  cross-fades differ\n");
        std::exit(1);
    }
#endif
    BenchReport::PrintPair("Cross-fade frame 1920x1016", dOurs, dPeer, "OpenCV addWeighted");
}

void PrintSummary()
{
    if (!g_App.Init(nullptr))
    {
        std::printf("resources beside the benchmark did not load\n");
        std::exit(1);
    }
    PrepareBlendingTable();
    BenchSwitch();
    BenchCrossFade();
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
