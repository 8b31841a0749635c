// The free transform tool's warp of a 4000 x 3000 floating layer into its frame: one drag move's coarse preview at
// the best-fit step of a 1920 x 1080 view (3) and at 100 % (2), synchronous on one thread as the tool runs it, and the
// full-quality run behind the progress box on the algorithm worker's helper pool; each for an affine frame (a turned
// and sheared parallelogram) and a perspective one. The goal for a preview is one frame at 60 fps (16.7 ms).
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Geometry/ShapeTransform.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{
constexpr int LAYER_W = 4000;
constexpr int LAYER_H = 3000;
constexpr int REPEATS = 3;
constexpr double FRAME_BUDGET_MS = 1000.0 / 60.0;

struct FRAME
{
    const char* pszName;
    CPointI rgCorners[4]; // top-left, top-right, bottom-left, bottom-right, relative to the frame's box
    int nWidth, nHeight;
};

// A parallelogram (the diagonals cross at their middles) and a trapezoid-like quadrilateral.
const FRAME FRAMES[] = {
    {"affine", {{600, 0}, {4400, 500}, {0, 3100}, {3800, 3600}}, 4400, 3600},
    {"perspective", {{300, 200}, {3900, 0}, {0, 3000}, {4200, 3300}}, 4200, 3300},
};

CShapeTransform::_PARAM_ ParamOf(const FRAME& frame, uint8_t nStep)
{
    CShapeTransform::_PARAM_ param;
    for (int i = 0; i < 4; ++i)
        param.m_rgPts[i] = frame.rgCorners[i];
    param.m_nWidth = frame.nWidth;
    param.m_nHeight = frame.nHeight;
    param.m_nStep = nStep;
    return param;
}

int Run()
{
    auto layer = SyntheticPhoto::Make16(LAYER_W, LAYER_H, 11);
    if (!layer)
        return 1;
    // The steps of a drag move: best fit in a 1920 x 1080 view (the view area left beside the panels shows the layer
    // at about a third, step 3) and 100 % (step 2).
    struct VIEW
    {
        const char* pszName;
        uint8_t nStep;
    };
    const VIEW VIEWS[] = {{"best fit", 3}, {"100 %", CShapeTransform::PreviewStep(1.0)}};
    for (const FRAME& frame : FRAMES)
    {
        for (const VIEW& view : VIEWS)
        {
            CShapeTransform::_PARAM_ param = ParamOf(frame, view.nStep);
            CHalvicImage16 result;
            const double dMs = BenchReport::TimeMs(
                [&] {
                    CShapeTransform transform;
                    benchmark::DoNotOptimize(transform.Transform(layer.get(), &result, &param));
                },
                REPEATS);
            std::printf("preview %s 4000x3000 at %s (step %d): %.1f ms (goal %.1f ms) %s\n", frame.pszName,
                        view.pszName, int(view.nStep), dMs, FRAME_BUDGET_MS, dMs <= FRAME_BUDGET_MS ? "met" : "missed");
        }
        CShapeTransform::_PARAM_ param = ParamOf(frame, 1);
        CHalvicImage16 result;
        const double dMs = BenchReport::TimeMs(
            [&] {
                CShapeTransform transform;
                g_AThread->DoAlgorithm(&transform, layer.get(), &result, &param, 0);
                g_AThread->WaitWhileBusy();
            },
            REPEATS);
        std::printf("full quality %s 4000x3000 on the worker: %.1f ms\n", frame.pszName, dMs);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, Run, " (peers: libvips affine and OpenCV warpPerspective not linked here)");
}
