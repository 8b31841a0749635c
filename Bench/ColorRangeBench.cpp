// The colour range selection on a 24 MP 16-bit layer: the selection's build and its preview picture together, as the
// dialog runs them behind the busy indicator on every preview (goal: under 1 s), for the "Red" preset alone and for
// all five criteria at once; and the edge map of the layer's grey plane beside OpenCV filter2D with the same Prewitt
// pair (the larger of |Gx| and |Gy|, saturated to 8 bits) on the same plane in the same run, with the number of inner
// pixels where the two differ (the bound's outermost rows and columns are 0 in ours by rule and left out).
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Dialogs/Filters/ColorRangeSelect.h"
#include "Src/Dialogs/Filters/SelColorDlg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000; // 24 MP
constexpr int REPEATS = 5;
constexpr double GOAL_MS = 1000.0;

// The build and the preview of one setting, as the dialog's preview runs them; false when either failed.
bool BuildAndPreview(const CHalvicImage16& layer, const COLOR_RANGE_CRITERIA& c, CChannel8* pChannel,
                     CHalvicImage8* pPreview)
{
    const CSizeI size(WIDTH, HEIGHT);
    return BuildChannel(pChannel, layer, CPointI(0, 0), size, c) &&
           PreaprePreviewBitmap(pPreview, *pChannel, layer, CPointI(0, 0), size, PREVIEW_TRANSPARENCY);
}

int PreviewCase(const CHalvicImage16& layer, const char* pszLabel, const COLOR_RANGE_CRITERIA& c)
{
    CChannel8 channel;
    CHalvicImage8 preview;
    bool bOk = true;
    const double dMs = BenchReport::TimeMs([&] { bOk = BuildAndPreview(layer, c, &channel, &preview) && bOk; },
                                           REPEATS);
    if (!bOk)
        return 1;
    std::printf("%-44s ours %9.2f ms  threads %d\n", pszLabel, dMs, BenchReport::ThreadCount());
    BenchReport::PrintGoal("build and preview under 1 s", dMs < GOAL_MS);
    return 0;
}

int EdgeCase(const CHalvicImage16& layer)
{
    const char* pszLabel = "ColorRange edge map 24MP 8-bit grey";
    CChannel8 grey, edge;
    const CSizeI size(WIDTH, HEIGHT);
    if (!MakeGreyPlane(&grey, layer, CPointI(0, 0), size))
        return 1;
    const LAYER_BOUND bound = LayerBoundOnCanvas(layer, CPointI(0, 0), size);
    bool bOk = true;
    const double dOurs = BenchReport::TimeMs([&] { bOk = MakeEdgeMap(&edge, grey, bound) && bOk; }, REPEATS);
    if (!bOk)
        return 1;
    double dPeer = -1.0;
#ifdef TREVIX_HAVE_OPENCV
    const cv::Mat src(HEIGHT, WIDTH, CV_8UC1, grey.m_pBits);
    // Rows: upper minus lower; columns: left minus right, as ours sums them.
    const cv::Mat kv = (cv::Mat_<float>(3, 3) << 1, 1, 1, 0, 0, 0, -1, -1, -1);
    const cv::Mat kh = (cv::Mat_<float>(3, 3) << 1, 0, -1, 1, 0, -1, 1, 0, -1);
    cv::Mat gv, gh, av, ah, strength, out;
    const auto peer = [&] {
        cv::filter2D(src, gv, CV_16S, kv);
        cv::filter2D(src, gh, CV_16S, kh);
        av = cv::abs(gv);
        ah = cv::abs(gh);
        cv::max(av, ah, strength);
        strength.convertTo(out, CV_8U);
        benchmark::DoNotOptimize(out.data);
    };
    dPeer = BenchReport::TimeMs(peer, REPEATS);
    long long nDiffer = 0;
    for (int y = 1; y < HEIGHT - 1; ++y)
    {
        const uint8_t* pOurs = edge.GetBuffer(0, y);
        const uint8_t* pPeer = out.ptr<uint8_t>(y);
        for (int x = 1; x < WIDTH - 1; ++x)
            nDiffer += pOurs[x] != pPeer[x];
    }
    std::printf("%-40s inner pixels that differ from OpenCV: %lld\n", pszLabel, nDiffer);
#endif
    BenchReport::PrintPair(pszLabel, dOurs, dPeer, "OpenCV filter2D");
    return 0;
}

int Run()
{
    const auto pLayer = SyntheticPhoto::Make16(WIDTH, HEIGHT, 17, 2000, 62000);
    if (!pLayer)
        return 1;
    COLOR_RANGE_CRITERIA all = CSelColorDlg::PresetCriteria(1);
    all.bHighlights = all.bMidtones = all.bShadows = all.bEdges = true;
    return PreviewCase(*pLayer, "ColorRange Red build+preview 24MP", CSelColorDlg::PresetCriteria(1)) != 0 ||
           PreviewCase(*pLayer, "ColorRange all criteria build+preview 24MP", all) != 0 || EdgeCase(*pLayer) != 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
