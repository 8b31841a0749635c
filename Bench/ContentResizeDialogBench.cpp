// The content-aware resize dialog on a 12 MP one-layer document, driven as its tests drive it (a headless window, the
// real layout, the algorithm worker with eight helpers): the dialog's analysis (job 100, the seam maps of both
// directions) beside ImageMagick's liquid rescale of the same photo to 80 % of its width, and a drag of the handle,
// from the release to the full-size preview shown, between 80 % and 70 % of the width. Goals: the analysis no slower
// than ImageMagick; the preview after a drag under 1 s.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/DialogBenchMain.h"
#include "Bench/Common/DialogBenchRig.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/PreviewTiming.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Resize/ContentAwareScale.h"
#include "Src/Dialogs/Geometry/ContentResizeDlg.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Support/SpriteHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int WIDTH = 4240; // 12 MP
constexpr int HEIGHT = 2832;
constexpr int HELPERS = 8;
constexpr int RUNS = 3;
// The width ImageMagick carves to, and the drag's two widths, as parts of the photo's width.
constexpr double PEER_WIDTH = 0.8;
constexpr double DRAG_A = 0.8;
constexpr double DRAG_B = 0.7;
constexpr double PREVIEW_GOAL_MS = 1000.0;

using CTimedResizeDlg = PreviewTiming::CTimedDialog<CContentResizeDlg>;

double Median(std::vector<double> rg)
{
    std::sort(rg.begin(), rg.end());
    return rg[rg.size() / 2];
}

// A press on the handle, a move to the part of the picture's width along its bottom edge, and the release.
void DragTo(CContentResizeDlg& dlg, double dPart)
{
    const wxRect& rc = dlg.GetPictureOrigin();
    const wxPoint ptFrom = dlg.GetHandle() - wxPoint(4, 4);
    const wxPoint ptTo(rc.x + static_cast<int>(rc.width * dPart), rc.y + rc.height);
    wxMouseEvent down(wxEVT_LEFT_DOWN), move(wxEVT_MOTION), up(wxEVT_LEFT_UP);
    dlg.OnMouseMove(ptFrom, move);
    dlg.OnLButtonDown(ptFrom, down);
    dlg.OnMouseMove(ptTo, move);
    dlg.OnLButtonUp(ptTo, up);
}

#ifdef TREVIX_HAVE_MAGICK
// ImageMagick's liquid rescale (seam carving) of the photo to the width, as "-liquid-rescale 80%x100%" does.
double TimeMagickLiquidRescale(const CHalvicImage16& photo, int nWidth)
{
    Image* pIn = ImagePeers::MagickImageOf(photo);
    if (!pIn)
        return -1;
    ExceptionInfo* pException = AcquireExceptionInfo();
    bool bOk = true;
    const double dMs = BenchReport::TimeMs(
        [&] {
            Image* pOut = LiquidRescaleImage(pIn, static_cast<size_t>(nWidth), pIn->rows, 1.0, 0.0, pException);
            bOk = bOk && pOut;
            benchmark::DoNotOptimize(pOut);
            if (pOut)
                DestroyImage(pOut);
        },
        RUNS);
    DestroyExceptionInfo(pException);
    DestroyImage(pIn);
    return bOk ? dMs : -1;
}
#endif

bool Run(CSpriteHarness& h, CTestDialogHost& host, const CHalvicImage16& photo)
{
    COVDoc doc;
    if (doc.AddImageLayer(&photo, L"photo", -1) != 1)
        return false;
    host.m_pDoc = &doc;
    CTimedResizeDlg dlg;
    if (!dlg.Create(CContentResizeDlg::LAYOUT_NAME, wxRect()))
        return false;
    std::vector<double> rgAnalyses;
    std::vector<PreviewTiming::LATENCY> rgDrags;
    bool bSame = false;
    CModalScript script;
    script.Do("analyse and drag", [&](CSpriteHarness&, CPopupSprite&) {
        // The analysis the dialog started on opening, then more: each from its start to its end handled.
        PreviewTiming::DeliverUntil(h, [&] { return !dlg.IsAnalysing() && !dlg.IsRePreviewPending(); });
        for (int i = 0; i < RUNS; i++)
        {
            const PreviewTiming::Clock::time_point t0 = PreviewTiming::Clock::now();
            dlg.Analyse();
            PreviewTiming::DeliverUntil(h, [&] { return !dlg.IsAnalysing(); });
            rgAnalyses.push_back(PreviewTiming::MsBetween(t0, PreviewTiming::Clock::now()));
            // The preview the analysis starts ends before the next run.
            PreviewTiming::DeliverUntil(h, [&] { return dlg.m_tEnd != PreviewTiming::Clock::time_point(); });
        }
        for (int i = 0; i < RUNS + 1; i++)
        {
            const PreviewTiming::LATENCY l =
                PreviewTiming::TimeChange(h, dlg, [&] { DragTo(dlg, i % 2 ? DRAG_B : DRAG_A); });
            // The first run warms the result image up.
            if (i > 0)
                rgDrags.push_back(l);
        }
        // The last preview is the carver's own result for its target.
        CContentAwareScale alone;
        CContentAwareScale::_PARAM_ param;
        param.nx = dlg.GetTarget().x;
        param.ny = dlg.GetTarget().y;
        CHalvicImage16 result;
        alone.m_pSrcImage = doc.GetCurImage();
        alone.m_pDstImage = &result;
        alone.m_pParam = &param;
        bSame = alone.DoAlgorithm() && result.m_nWidth == dlg.GetResult().m_nWidth &&
                std::memcmp(result.m_pBits, dlg.GetResult().m_pBits, result.m_nbyteSize) == 0;
        dlg.OnCancel();
    });
    h.RunModal(dlg, std::move(script));
    if (!bSame || rgAnalyses.empty() || rgDrags.empty())
    {
        std::printf("the dialog's preview differs from the carver alone\n");
        return false;
    }
    const double dAnalysis = Median(rgAnalyses);
    double dPeer = -1;
#ifdef TREVIX_HAVE_MAGICK
    dPeer = TimeMagickLiquidRescale(photo, static_cast<int>(WIDTH * PEER_WIDTH));
#endif
    const char* pszAnalysis = "Content-aware resize dialog, 12MP, analysis vs imagemagick -liquid-rescale 80%x100%";
    BenchReport::PrintPair(pszAnalysis, dAnalysis, dPeer, "imagemagick");
    if (dPeer > 0)
        BenchReport::PrintGoal("analysis no slower than ImageMagick", dAnalysis <= dPeer);
    const double dPreview = PreviewTiming::MedianWhole(rgDrags);
    PreviewTiming::Report("Content-aware resize dialog, 12MP, drag release to the preview shown", rgDrags, -1, "none");
    BenchReport::PrintGoal("preview after a drag under 1 s", dPreview < PREVIEW_GOAL_MS);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    return DialogBenchMain::RunOnPhoto(argc, argv, {HELPERS, DialogBenchMain::PEERS::STARTED}, WIDTH, HEIGHT,
                                       /*nSeed=*/41, Run);
}
