// A brush stroke of the in/out page on a 24 MP photo (6000 x 4000): 200 segments of a 100-pixel brush, each
// segment's paint into the stroke's paint mask, the write of the stroke so far into the trimap (paint mode) or the
// stroke plane (smart-stroke mode), and the mask view's recomposition of the segment's changed rectangle at best fit
// in a 1920 x 1080 display area; the goal is under 50 ms a segment (one frame). Segment mode is timed with its own
// 2-pixel brush: its widening to whole segments walks the whole paint mask at every segment. Then the regrowth of
// the trimap at the end of a smart stroke, for each case the stroke tool meets: drop labels only (grown over the
// segment map) and both labels (grown with the per-photo classifier). Paint and segment mode regrow nothing. No
// peer paints a stroke or grows a trimap this way.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/InterfaceBench.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/Strokes/StrokeGrow2.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Tools/StrokeTool.h"
#include "Src/Mask/View/MaskViewCompositor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000; // 24 MP
constexpr int VIEW_WIDTH = 1920;
constexpr int VIEW_HEIGHT = 1080;
constexpr int SEGMENTS = 200;
constexpr int BRUSH_SIZE = 100;
constexpr int SEGMENT_BRUSH_SIZE = 2;
constexpr int BRUSH_SOFTNESS = 1; // the stroke tools' first-entry softness
constexpr double GOAL_MS = 50.0;
// Segments of the stand-in segment map: square blocks of this side.
constexpr int SEGMENT_BLOCK = 50;
constexpr int REPEATS = 3;

// A photo with an elliptic dark object on a light textured ground, and its three marking planes.
bool MakeDocument(CMaskDoc* pDoc)
{
    CHalvicImage16 photo;
    if (!photo.Create(WIDTH, HEIGHT))
        return false;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
        {
            const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
            const int nTexture = static_cast<int>(h % 4096);
            const double dx = (x - WIDTH / 2) / 2000.0, dy = (y - HEIGHT / 2) / 1400.0;
            const bool bObject = dx * dx + dy * dy < 1.0;
            const uint16_t v = static_cast<uint16_t>((bObject ? 12000 : 50000) + nTexture);
            *photo.GetBuffer(x, y) = CPixel16(v, static_cast<uint16_t>(v - 2000), static_cast<uint16_t>(v / 2));
        }
    if (!pDoc->Create(&photo) || !pDoc->PrepareMask(MASK_INOUT_CHANNELS))
        return false;
    for (int n : {MASK_CHANNEL_INSIDE, MASK_CHANNEL_OUTER})
    {
        CChannel8* p = pDoc->GetChannel(n);
        if (!p->Create(WIDTH, HEIGHT))
            return false;
        std::fill_n(p->m_pBits, p->m_nbyteSize, uint8_t(n == MASK_CHANNEL_INSIDE ? 0 : 255));
    }
    return true;
}

// A stand-in segment map: square blocks with a border line between them.
bool MakeSegments(CChannel16* pMap)
{
    if (!pMap->Create(WIDTH, HEIGHT))
        return false;
    const int nAcross = (WIDTH + SEGMENT_BLOCK - 1) / SEGMENT_BLOCK;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            pMap->Set(x, y, (x % SEGMENT_BLOCK == 0 || y % SEGMENT_BLOCK == 0)
                                ? uint16_t(65535)
                                : uint16_t((y / SEGMENT_BLOCK) * nAcross + x / SEGMENT_BLOCK));
    return true;
}

// The stroke's path: a wave across the object, 200 segments of about 25 pixels.
std::vector<wxPoint> StrokePath()
{
    std::vector<wxPoint> path;
    for (int i = 0; i <= SEGMENTS; ++i)
        path.emplace_back(1000 + i * 20, HEIGHT / 2 + static_cast<int>(600 * std::sin(i / 15.0)));
    return path;
}

MASK_VIEW_INPUT Frame(const CMaskDoc& doc, const CChannel16* pSegments)
{
    MASK_VIEW_INPUT in;
    in.pWorking = &doc.m_imgWork;
    in.pOriginal = &doc.m_imgSource;
    in.dRatio = std::min(double(VIEW_WIDTH) / WIDTH, double(VIEW_HEIGHT) / HEIGHT);
    in.rcDisplay = CRectI(0, 40, VIEW_WIDTH, VIEW_HEIGHT);
    in.rcShown = CRectI(0, 0, WIDTH, HEIGHT);
    in.bInOut = true;
    in.pInside = doc.GetChannel(MASK_CHANNEL_INSIDE);
    in.pOuter = doc.GetChannel(MASK_CHANNEL_OUTER);
    in.pMarks = doc.GetChannel(MASK_CHANNEL_STROKE);
    in.pSegments = pSegments;
    in.bShowTrimap = true;
    in.bShowMarks = pSegments != nullptr;
    in.bShowSegmentBorders = pSegments != nullptr;
    in.bShowInsideOutline = in.bShowOuterOutline = true;
    return in;
}

// One stroke of the tool in its mode: per segment the paint, the document write and the view's recomposition of
// the segment's rectangle. Prints the mean and the slowest segment.
void BenchStroke(CMaskDoc& doc, const CChannel16& segments, int nMode, int nMark, int nBrushSize, const char* pszMode)
{
    CStrokeTool tool;
    tool.m_pDoc = &doc;
    tool.m_nMark = nMark;
    tool.m_nStrokeMode = nMode;
    tool.m_Brush.m_nBrushSize = nBrushSize;
    tool.m_Brush.m_nSoftness = BRUSH_SOFTNESS;
    tool.m_Brush.UpdateBrush();
    if (!tool.m_PaintMask.Create(WIDTH, HEIGHT) ||
        (nMode == CStrokeTool::MODE_SEGMENT && !tool.m_Segments.Create(WIDTH, HEIGHT)))
    {
        std::printf("%s: out of memory\n", pszMode);
        return;
    }
    // The tool's copy has its borders filled, as entering segment mode does: each pixel its block's label.
    const int nAcross = (WIDTH + SEGMENT_BLOCK - 1) / SEGMENT_BLOCK;
    if (nMode == CStrokeTool::MODE_SEGMENT)
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                tool.m_Segments.Set(x, y, uint16_t((y / SEGMENT_BLOCK) * nAcross + x / SEGMENT_BLOCK));
    // The page makes the stroke plane once the first smart stroke writes it; the view then shows it.
    tool.StartPaint();
    tool.UpdateMask(wxPoint(10, 10), wxPoint(10, 10), true);
    CMaskViewCompositor comp;
    const MASK_VIEW_INPUT in = Frame(doc, nMode == CStrokeTool::MODE_PAINT ? nullptr : &segments);
    comp.UpdateView(in);

    const std::vector<wxPoint> path = StrokePath();
    std::vector<double> rgMs;
    double dPaintMs = 0;
    tool.StartPaint();
    for (size_t i = 1; i < path.size(); ++i)
    {
        double dPaint = 0;
        const double dSegment = BenchReport::TimeMs([&] {
            dPaint = BenchReport::TimeMs([&] { tool.UpdateMask(path[i - 1], path[i], true); }, 1);
            CRectI rcPicture;
            comp.UpdateChanged(in, tool.m_rcSegment, &rcPicture);
            benchmark::DoNotOptimize(rcPicture);
        }, 1);
        dPaintMs += dPaint;
        rgMs.push_back(dSegment);
    }
    // Check the work: the path's middle is marked as the mode writes it.
    const wxPoint mid = path[path.size() / 2];
    const bool bSmart = nMode == CStrokeTool::MODE_SMART;
    const CChannel8* pCheck = doc.GetChannel(bSmart ? MASK_CHANNEL_STROKE : MASK_CHANNEL_INSIDE);
    const bool bMarked = pCheck && pCheck->m_pBits && pCheck->Get(mid.x, mid.y) == (bSmart ? nMark : 255);
    double dSum = 0;
    for (double d : rgMs)
        dSum += d;
    const double dMean = dSum / double(rgMs.size());
    const double dMax = *std::max_element(rgMs.begin(), rgMs.end());
    char szLabel[128];
    std::snprintf(szLabel, sizeof(szLabel), "Stroke %s brush %d 24MP per segment", pszMode, nBrushSize);
    BenchReport::PrintPair(szLabel, dMean, -1, "peer (none paints a stroke)");
    std::printf("%s: slowest segment %.2f ms, paint and document write %.2f ms a segment, stroke rectangle %d x %d; "
                "%s the %.0f ms goal; %s\n",
                szLabel, dMax, dPaintMs / double(rgMs.size()), tool.m_rcChanged.width, tool.m_rcChanged.height,
                dMax < GOAL_MS ? "within" : "ABOVE", GOAL_MS, bMarked ? "marks checked" : "MARKS MISSING");
}

// The regrowth at the end of a smart stroke, as the page runs it.
void BenchRegrowth(CMaskDoc& doc, const CChannel16& segments)
{
    auto& rgp = doc.m_rgpChannels;
    CChannel8* pStroke = rgp[MASK_CHANNEL_STROKE].get();
    if (!pStroke->m_pBits)
        return;
    // Drop labels only: the trimap over whole segments.
    std::replace(pStroke->m_pBits, pStroke->m_pBits + pStroke->m_nbyteSize, uint8_t(3), uint8_t(0));
    for (int x = 100; x < 5900; ++x)
        pStroke->Set(x, 100, 1);
    const double dDrop = BenchReport::TimeMs([&] {
        CStrokeGrow2 grower;
        grower.GrowStrokeByDrop(rgp[MASK_CHANNEL_STROKE], rgp[MASK_CHANNEL_INSIDE], rgp[MASK_CHANNEL_OUTER], &segments);
    }, REPEATS);
    BenchReport::PrintPair("Stroke end regrowth smart drop-only 24MP (over segments)", dDrop, -1,
                           "peer (none grows a trimap)");
    // Both labels: grown with the per-photo classifier.
    for (int x = 2000; x < 4000; ++x)
        pStroke->Set(x, HEIGHT / 2, 3);
    const double dBoth = BenchReport::TimeMs([&] {
        CStrokeGrow2 grower;
        grower.GrowStroke(rgp[MASK_CHANNEL_STROKE], rgp[MASK_CHANNEL_INSIDE], rgp[MASK_CHANNEL_OUTER],
                          &doc.m_imgSource);
    }, REPEATS);
    BenchReport::PrintPair("Stroke end regrowth smart keep+drop 24MP (classifier)", dBoth, -1,
                           "peer (none grows a trimap)");
    std::printf("Stroke end regrowth paint and segment mode: none (they write the trimap directly)\n");
}
} // namespace

int main(int argc, char** argv)
{
    CBenchInterface ui;
    if (!ui.IsOk())
        return 1;
    return BenchMain::RunOnHelperPool(argc, argv, [] {
        CMaskDoc doc;
        CChannel16 segments;
        if (!MakeDocument(&doc) || !MakeSegments(&segments))
            return 1;
        BenchStroke(doc, segments, CStrokeTool::MODE_PAINT, CStrokeTool::MARK_KEEP, BRUSH_SIZE, "paint keep");
        BenchStroke(doc, segments, CStrokeTool::MODE_SMART, CStrokeTool::MARK_DROP, BRUSH_SIZE, "smart drop");
        BenchStroke(doc, segments, CStrokeTool::MODE_SEGMENT, CStrokeTool::MARK_KEEP, SEGMENT_BRUSH_SIZE,
                    "segment keep");
        BenchRegrowth(doc, segments);
        std::printf("peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1048576.0);
        return 0;
    });
}
