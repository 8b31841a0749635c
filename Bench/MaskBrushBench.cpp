// The retouch brushes on a 24 MP extraction (6000 x 4000): a stroke of 200 segments of a 100-pixel brush, each
// segment's document update plus the mask view's recomposition of the segment's changed rectangle at best fit in a
// 1920 x 1080 display area, for free paint (with colour recovery), the spill brush and the feather brush. The goal
// is under 50 ms a segment (one frame) for free paint and spill; the feather brush blends the whole stroke again at
// every segment, so its slowest segment is reported. Then the smart edge's end of stroke: the band solve of the same
// stroke (goal under 1 s) beside the literal whole-image solve of the same band, their alpha compared first. Beside
// the feather segment: OpenCV's 3 x 3 box blur and blend of the stroke's rectangle (the same arithmetic on floats).
// The re-matte brush's segment against six background colours (fifteen pairs) on the same stroke (goal under 50 ms).
// Closing a modify-selection outline over a quarter of the photo with the smart edge, from the close to the undo step
// written (goal under 1.5 s), beside the whole-image solve of the same change, their alpha compared first.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/InterfaceBench.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Document/MaskHistory.h"
#include "Src/Mask/Tools/MaskBandSolve.h"
#include "Src/Mask/Tools/MaskDesatTool.h"
#include "Src/Mask/Tools/MaskFeatherTool.h"
#include "Src/Mask/Tools/MaskFreePaint.h"
#include "Src/Mask/Tools/MaskReMatte.h"
#include "Src/Mask/Tools/ModifySelectTool.h"
#include "Src/Mask/View/MaskViewCompositor.h"
#include "Tests/Mask/Tools/BandSolveReference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000; // 24 MP
constexpr int VIEW_WIDTH = 1920;
constexpr int VIEW_HEIGHT = 1080;
constexpr int SEGMENTS = 200;
constexpr int BRUSH_SIZE = 100;
constexpr int BRUSH_SOFTNESS = 40;
constexpr double SEGMENT_GOAL_MS = 50.0;
constexpr double SOLVE_GOAL_MS = 1000.0;
constexpr double OUTLINE_GOAL_MS = 1500.0;
// The re-matte brush's background colours: the backdrop's green and five shades of it.
constexpr int REMATTE_COLOURS = 6;
// The hue the spill brush removes: the backdrop's green.
constexpr int SPILL_HUE = 21845;

// A green-backed extraction: an elliptic object whose alpha falls off over 40 pixels, the backdrop's green spilt
// on its edge, fine texture everywhere.
bool MakeDocument(CMaskDoc* pDoc)
{
    CHalvicImage16 photo;
    if (!photo.Create(WIDTH, HEIGHT))
        return false;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
        {
            const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
            const int nTexture = static_cast<int>(h % 2048);
            const double dx = (x - WIDTH / 2) / 2000.0, dy = (y - HEIGHT / 2) / 1400.0;
            const double d = (std::sqrt(dx * dx + dy * dy) - 1.0) * 1400.0;
            const double a = std::clamp(0.5 - d / 40.0, 0.0, 1.0);
            const double r = a * 42000 + (1 - a) * 6000, g = a * 30000 + (1 - a) * 52000, b = a * 20000 + (1 - a) * 9000;
            *photo.GetBuffer(x, y) = CPixel16(static_cast<uint16_t>(r + nTexture), static_cast<uint16_t>(g + nTexture),
                                              static_cast<uint16_t>(b + nTexture), static_cast<uint16_t>(a * 65535));
        }
    return pDoc->Create(&photo);
}

// The stroke's path: a wave along the object's edge, 200 segments of about 25 pixels.
std::vector<wxPoint> StrokePath()
{
    std::vector<wxPoint> path;
    for (int i = 0; i <= SEGMENTS; ++i)
        path.emplace_back(1000 + i * 20, HEIGHT / 2 - 1400 + static_cast<int>(300 * std::sin(i / 15.0)) + 600);
    return path;
}

MASK_VIEW_INPUT Frame(const CMaskDoc& doc)
{
    MASK_VIEW_INPUT in;
    in.pWorking = &doc.m_imgWork;
    in.pOriginal = &doc.m_imgSource;
    in.dRatio = std::min(double(VIEW_WIDTH) / WIDTH, double(VIEW_HEIGHT) / HEIGHT);
    in.rcDisplay = CRectI(0, 40, VIEW_WIDTH, VIEW_HEIGHT);
    in.rcShown = CRectI(0, 0, WIDTH, HEIGHT);
    return in;
}

void SetUpBrush(CMaskPaintTool& tool, CMaskDoc& doc)
{
    tool.m_pDoc = &doc;
    tool.m_Brush.m_nBrushSize = BRUSH_SIZE;
    tool.m_Brush.m_nSoftness = BRUSH_SOFTNESS;
    tool.m_Brush.m_nOpacity = 100;
    tool.m_Brush.UpdateBrush();
    tool.m_bRecordUndo = false;
    if (!tool.m_PaintMask.Create(WIDTH, HEIGHT))
    {
        std::printf("out of memory\n");
        std::exit(1);
    }
}

struct STROKE_TIMES
{
    double dMean = 0;
    double dMax = 0;
};

// Paints the path segment by segment; each segment timed with the view's recomposition of what it changed.
STROKE_TIMES PaintStroke(CMaskPaintTool& tool, CMaskDoc& doc, bool bWholeStroke)
{
    CMaskViewCompositor comp;
    const MASK_VIEW_INPUT in = Frame(doc);
    comp.SetContentChanged();
    comp.UpdateView(in);
    const std::vector<wxPoint> path = StrokePath();
    std::vector<double> rgMs;
    tool.StartPaint();
    for (size_t i = 1; i < path.size(); ++i)
        rgMs.push_back(BenchReport::TimeMs([&] {
            tool.UpdateMask(path[i - 1], path[i], true);
            CRectI rcPicture;
            // The feather brush changes the whole stroke's rectangle at every segment.
            comp.UpdateChanged(in, bWholeStroke ? tool.m_rcChanged : tool.m_rcSegment, &rcPicture);
            benchmark::DoNotOptimize(rcPicture);
        }, 1));
    STROKE_TIMES t;
    for (double d : rgMs)
        t.dMean += d / double(rgMs.size());
    t.dMax = *std::max_element(rgMs.begin(), rgMs.end());
    return t;
}

void Report(const char* pszBrush, const STROKE_TIMES& t, double dPeer, const char* pszPeer, bool bGoal,
            const char* pszCheck)
{
    char szLabel[128];
    std::snprintf(szLabel, sizeof(szLabel), "MaskBrush %s brush %d 24MP per segment", pszBrush, BRUSH_SIZE);
    BenchReport::PrintPair(szLabel, t.dMean, dPeer, pszPeer);
    std::printf("%s: slowest segment %.2f ms%s%s; %s\n", szLabel, t.dMax,
                bGoal ? (t.dMax < SEGMENT_GOAL_MS ? ", within the 50 ms goal" : ", ABOVE the 50 ms goal") : "",
                bGoal ? "" : " (reported)", pszCheck);
}

void BenchFreePaint(CMaskDoc& doc)
{
    CMaskFreePaint tool;
    SetUpBrush(tool, doc);
    const STROKE_TIMES t = PaintStroke(tool, doc, false);
    const wxPoint mid = StrokePath()[SEGMENTS / 2];
    const bool bOk = doc.m_imgWork.GetPixel(mid.x, mid.y).a == 65535;
    Report("free paint", t, -1, "peer (none paints alpha this way)", true, bOk ? "alpha checked" : "ALPHA WRONG");

    // The smart edge's end of stroke: the band of this stroke, solved in its box and in the whole image.
    CHalvicImage16 whole;
    if (!whole.DuplicateFrom(&doc.m_imgWork))
        return;
    bool bSolved = false;
    const double dBand = BenchReport::TimeMs([&] {
        bSolved = MaskBandSolve::SolveBand(doc.m_imgSource, doc.m_imgWork, tool.m_PaintMask, tool.m_rcChanged,
                                           BandSolveReference::RunHere);
    }, 1);
    double dWhole = -1;
    bool bWholeSolved = false;
    dWhole = BenchReport::TimeMs([&] {
        bWholeSolved = BandSolveReference::SolveWholeImage(doc.m_imgSource, whole, tool.m_PaintMask);
    }, 1);
    uint32_t nDiff = 0;
    for (uint32_t i = 0; i < whole.m_nTotalPixel; ++i)
        nDiff += whole.m_pBits[i].a != doc.m_imgWork.m_pBits[i].a;
    std::printf("MaskBrush smart edge check: %s, %u pixels differ from the whole-image solve\n",
                bSolved && bWholeSolved ? "both solved" : "NOT SOLVED", nDiff);
    BenchReport::PrintPair("MaskBrush smart edge end of stroke 24MP (band box vs whole image)", dBand, dWhole,
                           "whole-image solve");
    std::printf("MaskBrush smart edge end of stroke: %s the 1 s goal; stroke rectangle %d x %d\n",
                dBand < SOLVE_GOAL_MS ? "within" : "ABOVE", tool.m_rcChanged.width, tool.m_rcChanged.height);
}

void BenchSpill(CMaskDoc& doc)
{
    CMaskDesatTool tool;
    SetUpBrush(tool, doc);
    tool.m_nSourceHue = SPILL_HUE;
    tool.UpdateSrcColor();
    tool.m_nPickState = CMaskDesatTool::STATE_PAINT;
    const STROKE_TIMES t = PaintStroke(tool, doc, false);
    Report("spill", t, -1, "peer (none removes spill this way)", true, "");
}

void BenchFeather(CMaskDoc& doc)
{
    CMaskFeatherTool tool;
    SetUpBrush(tool, doc);
    const STROKE_TIMES t = PaintStroke(tool, doc, true);
    double dPeer = -1;
#ifdef TREVIX_HAVE_OPENCV
    // The peer's segment at the stroke's full size: a 3 x 3 box blur of the rectangle's start alpha and the blend
    // by the paint, in floats.
    const CRectI rc = tool.m_rcChanged;
    cv::Mat alpha(rc.height, rc.width, CV_32F), paint(rc.height, rc.width, CV_32F), mean, out;
    for (int y = 0; y < rc.height; ++y)
        for (int x = 0; x < rc.width; ++x)
        {
            alpha.at<float>(y, x) = tool.m_StartImage.GetPixel(rc.x + x, rc.y + y).a;
            paint.at<float>(y, x) = tool.m_PaintMask.Get(rc.x + x, rc.y + y) / 255.0f;
        }
    dPeer = BenchReport::TimeMs([&] {
        cv::blur(alpha, mean, cv::Size(3, 3));
        out = mean.mul(paint) + alpha.mul(1.0f - paint);
        benchmark::DoNotOptimize(out.data);
    }, 3);
    // Same work: one blend of ours over the same rectangle from the start alpha against the peer's (truncation and
    // float rounding apart); the outermost rows and columns of the image never move in ours.
    for (int y = 0; y < rc.height; ++y)
        for (int x = 0; x < rc.width; ++x)
            doc.m_imgWork.GetBuffer(rc.x + x, rc.y + y)->a = tool.m_StartImage.GetPixel(rc.x + x, rc.y + y).a;
    tool.FeatherRect(rc);
    double dErr = 0;
    for (int y = 1; y + 1 < rc.height; ++y)
        for (int x = 1; x + 1 < rc.width; ++x)
            dErr = std::max(dErr, std::abs(double(out.at<float>(y, x)) - doc.m_imgWork.GetPixel(rc.x + x, rc.y + y).a));
    std::printf("MaskBrush feather check: largest difference from OpenCV %.1f of 65535\n", dErr);
#endif
    Report("feather", t, dPeer, "opencv blur+blend", false, "");
}
void BenchReMatte(CMaskDoc& doc)
{
    CMaskReMatte tool;
    SetUpBrush(tool, doc);
    for (int i = 0; i < REMATTE_COLOURS; ++i)
        tool.m_rgBackColors.emplace_back(uint16_t(6000 + 900 * i), uint16_t(52000 - 1500 * i), uint16_t(9000 + 700 * i),
                                         uint16_t(65535));
    tool.m_nMatteMode = CMaskReMatte::MODE_BRUSH;
    const STROKE_TIMES t = PaintStroke(tool, doc, false);
    // The stroke runs along the object's edge over the backdrop: some alpha there must have come down.
    uint32_t nLowered = 0;
    const CRectI rc = tool.m_rcChanged;
    for (int y = rc.y; y < rc.Bottom(); ++y)
        for (int x = rc.x; x < rc.Right(); ++x)
            nLowered += doc.m_imgWork.GetPixel(x, y).a < tool.m_StartImage.GetPixel(x, y).a;
    char szCheck[96];
    std::snprintf(szCheck, sizeof(szCheck), "%u pixels lowered, %d colours, %d pairs", nLowered, REMATTE_COLOURS,
                  REMATTE_COLOURS * (REMATTE_COLOURS - 1) / 2);
    Report("re-matte", t, -1, "peer (none re-mattes this way)", true, szCheck);
}

// The outline: a 64-vertex wavy rectangle over the quarter of the photo around its centre, which crosses the
// object's edge at its corners.
std::vector<CPointI> QuarterOutline()
{
    std::vector<CPointI> rg;
    const int l = WIDTH / 4, t = HEIGHT / 4, r = 3 * WIDTH / 4, b = 3 * HEIGHT / 4;
    constexpr int SIDE_POINTS = 16;
    for (int i = 0; i < SIDE_POINTS; ++i)
        rg.emplace_back(l + (r - l) * i / SIDE_POINTS, t + (i % 2) * 7);
    for (int i = 0; i < SIDE_POINTS; ++i)
        rg.emplace_back(r - (i % 2) * 7, t + (b - t) * i / SIDE_POINTS);
    for (int i = 0; i < SIDE_POINTS; ++i)
        rg.emplace_back(r - (r - l) * i / SIDE_POINTS, b - (i % 2) * 7);
    for (int i = 0; i < SIDE_POINTS; ++i)
        rg.emplace_back(l + (i % 2) * 7, b - (b - t) * i / SIDE_POINTS);
    return rg;
}

// Closing the outline as the tool closes it: the outline closed, its coverage, the alpha lowered, the band solved
// (here, in place of the progress box) and the undo step written (the tool writes it through its view; here the undo
// file is at hand).
struct OUTLINE_TIMES
{
    double dCoverage = 0, dApply = 0, dBackup = 0;
};
bool CloseOutline(CModifySelectTool& tool, CMaskHistory& his, OUTLINE_TIMES* pTimes = nullptr)
{
    const auto t0 = std::chrono::steady_clock::now();
    CMaskOutline outline;
    outline.Begin(/*bFreeHand=*/false);
    for (const CPointI& p : QuarterOutline())
        outline.AddVertex(p);
    const std::vector<CPointI> rgClosed = outline.Close();
    if (!tool.m_chSelection.Create(WIDTH, HEIGHT) ||
        !PolygonSelection(rgClosed.data(), int(rgClosed.size()), &tool.m_chSelection))
        return false;
    const auto t1 = std::chrono::steady_clock::now();
    tool.ApplyMask();
    tool.m_chSelection.Free();
    const auto t2 = std::chrono::steady_clock::now();
    const bool bOk =
        tool.m_rcLastStep.width > 0 && his.Backup(MASK_HIS_REGION, L"hisMaskSel", 0, &tool.m_rcLastStep);
    const auto t3 = std::chrono::steady_clock::now();
    const auto Ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    if (pTimes)
        *pTimes = {Ms(t0, t1), Ms(t1, t2), Ms(t2, t3)};
    return bOk;
}

// Milliseconds of one run of fn: the run changes the document, so it is neither warmed up nor repeated.
double OnceMs(const std::function<void()>& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BenchModifySelect(CMaskDoc& doc)
{
    CHalvicImage16 start;
    CMaskHistory his;
    if (!his.Create(&doc) || !his.Backup(MASK_HIS_FULL, L"start", 0, nullptr) || !start.DuplicateFrom(&doc.m_imgWork))
    {
        std::printf("MaskBrush modify selection: no undo file or memory\n");
        return;
    }
    CModifySelectTool tool;
    tool.m_pDoc = &doc;
    tool.m_bAddMode = false;
    tool.m_fnRunSolve = BandSolveReference::RunHere;
    // The first outline of the page, then the same outline again on the same photo (the memory it takes now warm).
    OUTLINE_TIMES first, again;
    bool bOk = false;
    const double dFirst = OnceMs([&] { bOk = CloseOutline(tool, his, &first); });
    std::copy_n(start.m_pBits, start.m_nTotalPixel, doc.m_imgWork.m_pBits);
    const double dOurs = OnceMs([&] { bOk = bOk && CloseOutline(tool, his, &again); });
    CHalvicImage16 solved;
    if (!bOk || !solved.DuplicateFrom(&doc.m_imgWork))
    {
        std::printf("MaskBrush modify selection: the outline was not applied\n");
        return;
    }
    std::printf("MaskBrush modify selection first outline %.0f ms (coverage %.0f, lower and solve %.0f, undo step %.0f); "
                "again %.0f ms (coverage %.0f, lower and solve %.0f, undo step %.0f)\n",
                dFirst, first.dCoverage, first.dApply, first.dBackup, dOurs, again.dCoverage, again.dApply,
                again.dBackup);
    // The peer: the same edit without the smart edge, then the whole-image solve of its changed pixels.
    std::copy_n(start.m_pBits, start.m_nTotalPixel, doc.m_imgWork.m_pBits);
    tool.m_bSmartEdge = false;
    CloseOutline(tool, his);
    const double dPeer =
        OnceMs([&] { bOk = BandSolveReference::SolveWholeImage(doc.m_imgSource, doc.m_imgWork, tool.m_ChangedMap); });
    uint32_t nDiff = 0, nChanged = 0;
    for (uint32_t i = 0; i < solved.m_nTotalPixel; ++i)
    {
        nDiff += solved.m_pBits[i].a != doc.m_imgWork.m_pBits[i].a;
        nChanged += tool.m_ChangedMap.m_pBits[i] != 0;
    }
    std::printf("MaskBrush modify selection check: %s, %u pixels changed, %u differ from the whole-image solve\n",
                bOk ? "both solved" : "NOT SOLVED", nChanged, nDiff);
    BenchReport::PrintPair("MaskBrush modify selection quarter of 24MP, close to step (band box vs whole image)", dOurs,
                           dPeer, "whole-image solve");
    std::printf("MaskBrush modify selection: %s the 1.5 s goal; step rectangle %d x %d\n",
                dOurs < OUTLINE_GOAL_MS ? "within" : "ABOVE", tool.m_rcLastStep.width, tool.m_rcLastStep.height);
}
} // namespace

int main(int argc, char** argv)
{
    CBenchInterface ui;
    if (!ui.IsOk())
        return 1;
    return BenchMain::RunOnHelperPool(argc, argv, [] {
        CMaskDoc doc;
        if (!MakeDocument(&doc))
        {
            std::printf("out of memory\n");
            return 1;
        }
        BenchFreePaint(doc);
        BenchSpill(doc);
        BenchFeather(doc);
        BenchReMatte(doc);
        BenchModifySelect(doc);
        std::printf("peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1048576.0);
        return 0;
    });
}
