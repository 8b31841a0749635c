// How soon a slider change shows in the preview of a 24 MP Gaussian blur: an algorithm dialog on a headless window
// core runs its previews on the algorithm worker with eight helpers, the main thread delivering the worker's
// messages as the window does. Timed from the change (Preview) to the first progress message of the new preview
// that reaches the dialog, which the worker posts once the first strip's rows of the result are written: the first
// preview pixels; and to the new preview's end. Two cases: the change comes while the previous preview still runs
// (its abort and end come first), and while the worker is idle. The goal is under 100 ms to the first pixels. The
// peer figure is OpenCV's whole blur of the same image: a preview that shows its result only when complete shows
// nothing before then.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/PreviewTiming.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

#include <benchmark/benchmark.h>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int WIDTH = 6000; // 24 MP
constexpr int HEIGHT = 4000;
constexpr int HELPERS = 8;
constexpr int RUNS = 7;
// The slider moves between two radii of the direct (unshrunk) blur, whose strips write the result rows at once.
constexpr double RADIUS_BEFORE = 1.5;
constexpr double RADIUS_AFTER = 2.0;

// A blur dialog: its radius is the slider's value.
class CBlurDlg : public CAlgorithmDialog
{
public:
    CBlurDlg(CHalvicImage16* pSrc, CHalvicImage16* pDst) : m_pSrc(pSrc), m_pDst(pDst) {}

    void OnPreview() override
    {
        if (!StartJob({m_blur, m_dRadius}, m_pSrc, m_pDst, 0))
        {
            std::printf("the preview could not start\n");
            std::exit(1);
        }
    }

    double m_dRadius = RADIUS_BEFORE;

private:
    CGaussBlur m_blur;
    CHalvicImage16* m_pSrc;
    CHalvicImage16* m_pDst;
};
using CTimedBlurDlg = PreviewTiming::CTimedDialog<CBlurDlg>;

// One slider change, during a running preview or on an idle worker; the times to the first pixels and the end.
PreviewTiming::LATENCY TimeChange(CRenderCore& core, CTimedBlurDlg& dlg, bool bDuringPreview)
{
    dlg.m_dRadius = RADIUS_BEFORE;
    if (bDuringPreview)
    {
        // A preview runs and has written its first rows.
        dlg.Preview();
        PreviewTiming::DeliverUntil(core, [&] { return dlg.m_tFirst != PreviewTiming::Clock::time_point(); });
    }
    return PreviewTiming::TimeChange(core, dlg, [&] {
        dlg.m_dRadius = RADIUS_AFTER;
        dlg.Preview();
    });
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    InitImageCore();
    std::unique_ptr<CHalvicImage16> pSrc = SyntheticPhoto::Make16(WIDTH, HEIGHT, /*nSeed=*/11);
    CHalvicImage16 dst;
    if (!pSrc || !dst.Create(WIDTH, HEIGHT))
    {
        std::printf("the photo could not be made\n");
        return 1;
    }

    CRenderCore core;
    CAlgorithmThread worker(&core, HELPERS);
    if (!worker.Start())
    {
        std::printf("the worker could not start\n");
        return 1;
    }
    g_AThread = &worker;
    std::printf("helper threads %d\n", worker.HelperCount());

    CTimedBlurDlg dlg(pSrc.get(), &dst);
    if (!dlg.CSprite::Create(nullptr, &core, /*nID=*/1, wxRect(0, 0, 10, 10), /*nZOrder=*/1))
    {
        std::printf("the dialog could not be made\n");
        return 1;
    }

    // Check once that the preview did the blur: the dialog's result equals the blur called directly.
    PreviewTiming::TimeChange(core, dlg, [&] {
        dlg.m_dRadius = RADIUS_AFTER;
        dlg.Preview();
    });
    {
        CHalvicImage16 direct;
        CGaussBlur blur;
        if (!blur.GaussBlur(pSrc.get(), &direct, RADIUS_AFTER) ||
            std::memcmp(direct.m_pBits, dst.m_pBits, dst.m_nbyteSize) != 0)
        {
            std::printf("the preview differs from the blur called directly\n");
            return 1;
        }
    }

    double dPeer = -1;
#ifdef TREVIX_HAVE_OPENCV
    {
        cv::Mat in(HEIGHT, WIDTH, CV_16UC4, pSrc->m_pBits), res;
        dPeer = BenchReport::TimeMs(
            [&] {
                cv::GaussianBlur(in, res, cv::Size(0, 0), RADIUS_AFTER, RADIUS_AFTER, cv::BORDER_REFLECT);
                benchmark::DoNotOptimize(res.data);
            },
            3);
    }
#endif

    for (bool bDuring : {true, false})
    {
        std::vector<PreviewTiming::LATENCY> rgRuns;
        for (int i = 0; i < RUNS; i++)
            rgRuns.push_back(TimeChange(core, dlg, bDuring));
        char szLabel[160];
        std::snprintf(szLabel, sizeof(szLabel), "slider change -> first preview pixels, GaussBlur r=%g 24MP, %s",
                      RADIUS_AFTER, bDuring ? "during a running preview" : "on an idle worker");
        PreviewTiming::Report(szLabel, rgRuns, dPeer, "opencv whole blur");
    }

    worker.WaitWhileBusy();
    worker.SetCallSprite(nullptr);
    worker.Stop();
    return 0;
}
