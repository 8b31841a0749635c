// Closing an outline on a 24 MP photo (6000 x 4000) as the in/out outline tool closes it before the extraction
// starts: a 200-vertex outline closed, rasterised into soft coverage, written into the inside mask (ApplyMask) and
// recorded as an undo step of that channel. Goal: under 200 ms. Beside it, in the same run, OpenCV's fillPoly on a
// mask three times as large followed by an area reduction to the photo's size (the usual way to get the same soft
// 3 x 3 coverage from OpenCV); the mean difference between the two coverages is printed before timing, and the
// coverage alone is set against the peer as well.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Document/MaskHistory.h"
#include "Src/Mask/Tools/MaskInOutPolygon.h"
#include "Src/Mask/Tools/MaskOutline.h"
#include "Tests/Common/SyntheticComposite.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr uint32_t WIDTH = 6000; // 24 MP
constexpr uint32_t HEIGHT = 4000;
constexpr int VERTICES = 200;
constexpr int REPEATS = 3;
constexpr double GOAL_MS = 200.0;
// OpenCV's supersampling factor: three samples a pixel each way, as the rasteriser takes.
constexpr int PEER_SCALE = 3;

// A wavy star around the photo's centre: every vertex at its own radius, so edges of every slope occur.
std::vector<CPointI> MakeOutline()
{
    std::vector<CPointI> rg;
    const double cx = WIDTH / 2.0, cy = HEIGHT / 2.0;
    for (int i = 0; i < VERTICES; ++i)
    {
        const double t = 2 * M_PI * i / VERTICES;
        const double r = 0.42 * HEIGHT * (1.0 + 0.25 * std::sin(7 * t) + 0.1 * std::cos(23 * t));
        rg.emplace_back(int(cx + 1.35 * r * std::cos(t)), int(cy + r * std::sin(t)));
    }
    return rg;
}

// What closing the outline costs the tool: the outline closed, its coverage, the mask written and the step recorded.
struct CLOSE_TIMES
{
    double dCoverage = 0, dApply = 0, dBackup = 0;
};
bool CloseOutline(const std::vector<CPointI>& rgVertices, CMaskInOutPolygon& tool, CMaskHistory& his,
                  CChannel8& coverage, CLOSE_TIMES* pTimes)
{
    auto now = [] { return BenchReport::ThreadCpuMs(); };
    const double t0 = now();
    CMaskOutline outline;
    outline.Begin(/*bFreeHand=*/false);
    for (const CPointI& p : rgVertices)
        outline.AddVertex(p);
    const std::vector<CPointI> rgClosed = outline.Close();
    if (!coverage.Create(WIDTH, HEIGHT) || !PolygonSelection(rgClosed.data(), int(rgClosed.size()), &coverage))
        return false;
    const double t1 = now();
    if (!tool.ApplyMask(&coverage))
        return false;
    const double t2 = now();
    // The tool records the step through its view; here the undo file is at hand.
    if (!his.Backup(MASK_HIS_CHANNEL, L"polygon", MASK_CHANNEL_INSIDE, nullptr))
        return false;
    const double t3 = now();
    if (pTimes)
        *pTimes = {t1 - t0, t2 - t1, t3 - t2};
    return true;
}

#ifdef TREVIX_HAVE_OPENCV
void PeerCoverage(const std::vector<CPointI>& rgVertices, cv::Mat& big, cv::Mat& out)
{
    // Pixel centres sit at integer points; the large mask's pixel k covers [k / 3 - 1/2, (k + 1) / 3 - 1/2).
    std::vector<cv::Point> rg;
    rg.reserve(rgVertices.size());
    for (const CPointI& p : rgVertices)
        rg.emplace_back(p.x * PEER_SCALE + 1, p.y * PEER_SCALE + 1);
    big.setTo(0);
    const cv::Point* pPts = rg.data();
    const int nPts = int(rg.size());
    cv::fillPoly(big, &pPts, &nPts, 1, cv::Scalar(255));
    cv::resize(big, out, cv::Size(WIDTH, HEIGHT), 0, 0, cv::INTER_AREA);
    benchmark::DoNotOptimize(out.data);
}
#endif

int Run()
{
    SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(WIDTH, HEIGHT, /*nSeed=*/5);
    CMaskDoc doc;
    if (!comp.pImage || !doc.Create(comp.pImage.get()) || !doc.PrepareMask(MASK_INOUT_CHANNELS))
        return 1;
    comp = SyntheticComposite::COMPOSITE();
    CMaskHistory his;
    if (!his.Create(&doc) || !his.Backup(MASK_HIS_FULL, L"start", 0, nullptr))
        return 1;
    CMaskInOutPolygon tool;
    tool.m_pDoc = &doc;
    tool.m_nChannel = MASK_CHANNEL_INSIDE;
    const std::vector<CPointI> rgVertices = MakeOutline();
    CChannel8 coverage;
    CLOSE_TIMES times;
    // Check once that the outline fills what it should: the centre covered, a corner not.
    if (!CloseOutline(rgVertices, tool, his, coverage, &times) || doc.GetChannel(0)->Get(WIDTH / 2, HEIGHT / 2) != 255 ||
        doc.GetChannel(0)->Get(0, 0) != 0)
    {
        std::printf("MaskOutline: the outline did not fill as expected\n");
        return 1;
    }
    std::printf("MaskOutline close 200 vertices 24MP: coverage %.1f ms  ApplyMask %.1f ms  undo step %.1f ms (thread "
                "time)\n",
                times.dCoverage, times.dApply, times.dBackup);
    const double dOurs = BenchReport::TimeMs(
        [&] {
            if (!CloseOutline(rgVertices, tool, his, coverage, nullptr))
                std::exit(1);
            benchmark::DoNotOptimize(doc.GetChannel(0)->m_pBits);
        },
        REPEATS);
    double dPeer = -1;
#ifdef TREVIX_HAVE_OPENCV
    cv::Mat big(int(HEIGHT) * PEER_SCALE, int(WIDTH) * PEER_SCALE, CV_8UC1), out;
    PeerCoverage(rgVertices, big, out);
    const cv::Mat ours(int(HEIGHT), int(WIDTH), CV_8UC1, coverage.m_pBits);
    cv::Mat diff;
    cv::absdiff(ours, out, diff);
    std::printf("MaskOutline check: mean |ours - opencv| %.4f levels, %.3f%% of pixels differ by more than 32\n",
                cv::mean(diff)[0], 100.0 * cv::countNonZero(diff > 32) / double(diff.total()));
    dPeer = BenchReport::TimeMs([&] { PeerCoverage(rgVertices, big, out); }, REPEATS);
#endif
    BenchReport::PrintPair("MaskOutline close 200 vertices 24MP", dOurs, dPeer, "opencv fillPoly 3x + area");
    // The like-for-like part: our coverage alone (the closed outline's rasterisation) against the peer's.
    std::vector<CPointI> rgClosed = rgVertices;
    rgClosed.push_back(rgVertices.front());
    const double dCoverage = BenchReport::TimeMs(
        [&] {
            if (!PolygonSelection(rgClosed.data(), int(rgClosed.size()), &coverage))
                std::exit(1);
            benchmark::DoNotOptimize(coverage.m_pBits);
        },
        REPEATS);
    BenchReport::PrintPair("MaskOutline coverage only 24MP", dCoverage, dPeer, "opencv fillPoly 3x + area");
    std::printf("MaskOutline goal %.0f ms: %s\n", GOAL_MS, dOurs < GOAL_MS ? "met" : "missed");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, Run);
}
