// The free transform tool's warp of a 4000 x 3000 floating layer into its frame: one drag move's coarse preview at
// the best-fit step of a 1920 x 1080 view (3) and at 100 % (2), called on the main thread as the tool runs it (its rows
// on the helper pool), and the full-quality run behind the progress box on the algorithm worker's helper pool; each for an affine frame (a turned
// and sheared parallelogram) and a perspective one. The goal for a preview is one frame at 60 fps (16.7 ms). The
// full run is put beside libvips affine (bilinear) of the same layer into the same box for the affine frame, and
// OpenCV warpPerspective (bilinear, through the corners' projective map) for the perspective one; goal: within 2x of
// libvips.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Geometry/ShapeTransform.h"
#include "Src/Algorithm/Geometry/ShapeTransformLanes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef TREVIX_HAVE_VIPS
#include "Bench/Common/ImagePeers.h"
#endif

namespace
{
constexpr int LAYER_W = 4000;
constexpr int LAYER_H = 3000;
constexpr int REPEATS = 3;
// A preview is short: more runs give its best time a fair chance on a busy machine.
constexpr int PREVIEW_REPEATS = 10;
constexpr double FRAME_BUDGET_MS = 1000.0 / 60.0;
constexpr double PEER_GOAL_RATIO = 2.0;

enum PEER
{
    PEER_VIPS_AFFINE,
    PEER_OPENCV_PERSPECTIVE
};

struct FRAME
{
    const char* pszName;
    CPointI rgCorners[4]; // top-left, top-right, bottom-left, bottom-right, relative to the frame's box
    int nWidth, nHeight;
    PEER peer;
};

// A parallelogram (the diagonals cross at their middles) and a trapezoid-like quadrilateral.
const FRAME FRAMES[] = {
    {"affine", {{600, 0}, {4400, 500}, {0, 3100}, {3800, 3600}}, 4400, 3600, PEER_VIPS_AFFINE},
    {"perspective", {{300, 200}, {3900, 0}, {0, 3000}, {4200, 3300}}, 4200, 3300, PEER_OPENCV_PERSPECTIVE},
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

// The peer's full-quality warp of the layer into the frame's box, in ms; -1 when the peer is missing or failed.
double PeerMs(const FRAME& frame, const CHalvicImage16& layer)
{
    const double W = layer.m_nWidth, H = layer.m_nHeight;
    const CPointI* C = frame.rgCorners;
    if (frame.peer == PEER_VIPS_AFFINE)
    {
#ifdef TREVIX_HAVE_VIPS
        // The affine map taking the layer's top-left, top-right and bottom-left corners to the frame's; its fourth
        // corner follows, as the parallelogram's does.
        const double a = (C[1].x - C[0].x) / W, b = (C[2].x - C[0].x) / H;
        const double c = (C[1].y - C[0].y) / W, d = (C[2].y - C[0].y) / H;
        auto fnAffine = [&](VipsImage* pIn) -> VipsImage* {
            VipsInterpolate* pBilinear = vips_interpolate_new("bilinear");
            VipsArrayInt* pArea = vips_array_int_newv(4, 0, 0, frame.nWidth, frame.nHeight);
            VipsImage* pOut = nullptr;
            if (vips_affine(pIn, &pOut, a, b, c, d, "interpolate", pBilinear, "oarea", pArea, "odx", double(C[0].x),
                            "ody", double(C[0].y), nullptr) != 0)
                pOut = nullptr;
            vips_area_unref(VIPS_AREA(pArea));
            g_object_unref(pBilinear);
            return pOut;
        };
        const size_t nBytes = size_t(frame.nWidth) * size_t(frame.nHeight) * sizeof(CPixel16);
        if (!ImagePeers::VipsRun16(layer, fnAffine, nBytes, nullptr))
            return -1;
        return BenchReport::TimeMs(
            [&] { benchmark::DoNotOptimize(ImagePeers::VipsRun16(layer, fnAffine, nBytes, nullptr)); }, REPEATS);
#endif
    }
    else
    {
#ifdef TREVIX_HAVE_OPENCV
        cv::setNumThreads(BenchReport::ThreadCount());
        const cv::Point2f from[4] = {{0, 0}, {float(W), 0}, {0, float(H)}, {float(W), float(H)}};
        cv::Point2f to[4];
        for (int i = 0; i < 4; ++i)
            to[i] = cv::Point2f(float(C[i].x), float(C[i].y));
        const cv::Mat M = cv::getPerspectiveTransform(from, to);
        const cv::Mat in(int(layer.m_nHeight), int(layer.m_nWidth), CV_16UC4, layer.m_pBits);
        cv::Mat out;
        return BenchReport::TimeMs(
            [&] {
                cv::warpPerspective(in, out, M, cv::Size(frame.nWidth, frame.nHeight), cv::INTER_LINEAR,
                                    cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
                benchmark::DoNotOptimize(out.data);
            },
            REPEATS);
#endif
    }
    return -1;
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
    const char* const FORM_NAMES[] = {"none (exact code)", "AVX2, 4 lanes", "AVX-512, 8 lanes"};
    std::printf("vector mapping: %s\n", FORM_NAMES[ShapeLanes::UsableForm()]);
    for (const FRAME& frame : FRAMES)
    {
        for (const VIEW& view : VIEWS)
        {
            // As the tool runs a move: the result handed to the layer, the pixels it replaced offered to the next.
            CShapeTransform::_PARAM_ param = ParamOf(frame, view.nStep);
            CHalvicImage16 shown, spare;
            const double dMs = BenchReport::TimeMs(
                [&] {
                    CShapeTransform transform;
                    transform.OfferPlanes(spare);
                    CHalvicImage16 result;
                    benchmark::DoNotOptimize(transform.Transform(layer.get(), &result, &param));
                    SwapPlanes(shown, result);
                    SwapPlanes(spare, result);
                },
                PREVIEW_REPEATS);
            std::printf("preview %s 4000x3000 at %s (step %d): %.1f ms (goal %.1f ms) %s\n", frame.pszName,
                        view.pszName, int(view.nStep), dMs, FRAME_BUDGET_MS, dMs <= FRAME_BUDGET_MS ? "met" : "missed");
        }
        // As the tool's final run: into the memory of the preview it replaces (here the previous run's result).
        CShapeTransform::_PARAM_ param = ParamOf(frame, 1);
        CHalvicImage16 result;
        const double dMs = BenchReport::TimeMs(
            [&] {
                CShapeTransform transform;
                transform.OfferPlanes(result);
                g_AThread.load()->DoAlgorithm(&transform, layer.get(), &result, &param, 0);
                g_AThread.load()->WaitWhileBusy();
            },
            REPEATS);
        std::printf("full quality %s 4000x3000 on the worker: %.1f ms\n", frame.pszName, dMs);
        const bool bVips = frame.peer == PEER_VIPS_AFFINE;
        const double dPeerMs = PeerMs(frame, *layer);
        BenchReport::PrintPair(std::string("full quality ") + frame.pszName +
                                   (bVips ? " vs vips affine bilinear" : " vs opencv warpPerspective INTER_LINEAR"),
                               dMs, dPeerMs, bVips ? "vips" : "opencv");
        if (bVips && dPeerMs > 0)
            BenchReport::PrintGoal("full run within 2x of vips affine", dMs <= PEER_GOAL_RATIO * dPeerMs);
    }
    std::printf("load average %.1f\n", BenchReport::LoadAverage());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
