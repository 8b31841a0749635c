// The stroke tool on the in/out page: the paint-mode trimap table (any paint counts in full), the segment widening at
// the take level, the stroke plane with Shift erasing, the regrowth of the trimap once a drop label exists, the undo
// step of every channel, the reset item, the first-entry brush sized from the image (a tiny image included), the
// segment copy with its borders filled, and the seven tools the parameter page creates.
#include "Src/Mask/Tools/StrokeTool.h"

#include <algorithm>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Settings/ProfileKeys.h"
#include "Tests/Mask/Pages/InOutMaskPageFixture.h"
#include "Tests/Mask/Tools/BrushTestSupport.h"

using namespace InOutPageTest;
using Param = CInOutParamPage;

namespace
{
// Differs from the 0 and 255 that the marks write, and from the other plane's 100, so a check can
// tell an untouched pixel from a written one and the two planes from each other.
constexpr uint8_t INSIDE_BEFORE = 200;
constexpr uint8_t OUTER_BEFORE = 100;

// Runs the tools on a real page. A test opens a photo first, lays down trimap planes if it needs
// them, then chooses a tool, and only then sets the brush size, because a tool's first entry picks
// its own size.
class StrokeToolTest : public CInOutPageFixture
{
protected:
    // Runs once before the suite's first test. It has to come first because the tests below write
    // brush sizes into the settings.
    static void SetUpTestSuite() { BrushTest::UseTempSettings(); }

    void OpenOn(std::unique_ptr<CHalvicImage16> pPhoto)
    {
        // The page gets only a raw pointer, so the photo is moved into the fixture before it is
        // opened. A failed ASSERT here leaves this helper, not the test that called it.
        m_pPhoto = std::move(pPhoto);
        ASSERT_TRUE(m_pPhoto);
        Open(m_pPhoto.get());
    }
    // A dark disc on a light ground: two clear regions.
    void OpenDisc(uint32_t w = 96, uint32_t h = 64)
    {
        // With the default size the third argument is 64 / 3, about 21.3. The tests rely on (48,
        // 32) lying in the disc and on the corners lying on the ground.
        OpenOn(TestImages::Disc16(w, h, h / 3.0, 2.0, CPixel16(8000, 6000, 5000), CPixel16(60000, 58000, 50000)));
    }
    CStrokeTool& Tool(unsigned int nID)
    {
        CStrokeTool* p = m_page.GetParamPage().GetStrokeTool(nID);
        EXPECT_NE(nullptr, p);
        return *p;
    }
    // Chooses the tool as the panel would; the segment map is built behind the progress box at the first segment
    // or smart-stroke tool.
    CStrokeTool& Choose(unsigned int nID)
    {
        CStrokeTool& tool = Tool(nID);
        // The box opens inside SelectTool, so its script must be in place before that call. It is
        // expected only when the tool needs segments and the page has no map yet; a later choice
        // finds the map and must not wait for a box.
        if (tool.m_nStrokeMode != CStrokeTool::MODE_PAINT && !m_page.GetSegmentMap().m_pBits)
            m_h.ExpectModal(CModalScript().Do("segment the photo", [&](CSpriteHarness&, CPopupSprite&) {
                EXPECT_TRUE(m_worker.RunToEnd());
            }));
        // These checks are EXPECT because ASSERT returns without a value, which does not compile
        // in a function that returns a reference.
        EXPECT_TRUE(m_page.SelectTool(&tool));
        EXPECT_EQ(&tool, m_page.GetView().GetTool());
        return tool;
    }
    // One stroke through the document points.
    static void Stroke(CStrokeTool& tool, std::initializer_list<wxPoint> path)
    {
        // The path must hold at least one point, as the first is read unchecked. The loop starts
        // at that point again, so a path {a, b} sends the segments a-a, a-a, a-b. Any regrowth of
        // the trimap happens within this helper, so a test that expects one calls ExpectGrowth
        // beforehand.
        tool.StartPaint();
        wxPoint last = *path.begin();
        tool.UpdateMask(last, last, /*bDrag=*/true);
        for (const wxPoint& pt : path)
        {
            tool.UpdateMask(last, pt, /*bDrag=*/true);
            last = pt;
        }
        tool.EndPaint();
    }
    CMaskDoc& Doc() { return m_page.GetDoc(); }
    // A channel without pixels still has its object here, with a null m_pBits; that is how the
    // tests recognise a plane that was never made or was freed.
    CChannel8* Plane(int n) { return Doc().GetChannel(n); }
    // Both trimap masks everywhere at their "before" values.
    void MarkEverywhere()
    {
        const uint32_t w = Doc().m_imgWork.m_nWidth, h = Doc().m_imgWork.m_nHeight;
        Mark(RectPlane(w, h, CRectI(0, 0, int(w), int(h)), INSIDE_BEFORE),
             RectPlane(w, h, CRectI(0, 0, int(w), int(h)), OUTER_BEFORE));
    }
    static void SetSize(CStrokeTool& tool, int nSize, int nSoftness)
    {
        // The opacity stays as the tool has it. UpdateBrush comes last so that it works from both
        // new values.
        tool.m_Brush.m_nBrushSize = nSize;
        tool.m_Brush.m_nSoftness = nSoftness;
        tool.m_Brush.UpdateBrush();
    }

    // Owns the photo whose raw pointer was handed to the page in OpenOn.
    std::unique_ptr<CHalvicImage16> m_pPhoto;
};
} // namespace

TEST_F(StrokeToolTest, TheParameterPageCreatesTheSevenToolsWithTheirMarksModesAndPage)
{
    OpenDisc();
    // Marks and modes are written as plain numbers, so renumbering the constants would fail here.
    // Mark 3 is keep, 2 unsure, 1 drop; mode 0 paints, 1 takes segments, 2 draws smart strokes.
    // The unsure tool is in mode 0 although its id says stroke.
    const struct
    {
        unsigned int nID;
        int nMark;
        int nMode;
        const wchar_t* pszConfig;
    } rgTools[] = {
        {Param::TOOL_IN_STROKE, 3, 2, L"MaskStrokeKeep"},     {Param::TOOL_MID_STROKE, 2, 0, L"MaskStrokeUnsure"},
        {Param::TOOL_OUT_STROKE, 1, 2, L"MaskStrokeDrop"},    {Param::TOOL_OUT_PAINT, 1, 0, L"MaskStrokeDrop"},
        {Param::TOOL_IN_PAINT, 3, 0, L"MaskStrokeKeep"},      {Param::TOOL_OUT_SEGMENT, 1, 1, L"MaskStrokeDrop"},
        {Param::TOOL_IN_SEGMENT, 3, 1, L"MaskStrokeKeep"},
    };
    for (const auto& t : rgTools)
    {
        SCOPED_TRACE(t.nID);
        CStrokeTool& tool = Tool(t.nID);
        // Both lookups, by parameter page and by page, must lead to the same object, not to two
        // tools with the same id.
        EXPECT_EQ(&tool, m_page.FindTool(t.nID)) << "in the page's tool list";
        EXPECT_EQ(t.nMark, tool.m_nMark);
        EXPECT_EQ(t.nMode, tool.m_nStrokeMode);
        EXPECT_EQ(&m_page, tool.m_pPage);
        // The settings name depends on the mark alone, so the three drop tools share one name and
        // so do the three keep tools.
        EXPECT_STREQ(t.pszConfig, CStrokeTool::ConfigNameOf(t.nMark));
        EXPECT_TRUE(tool.m_bShowOrgOnMove);
        EXPECT_TRUE(tool.m_bSizeOnlyBrush);
        // With this flag off a stroke still adds an undo step, of type MASK_HIS_CHANNEL, as the
        // regrowth test below checks.
        EXPECT_FALSE(tool.m_bRecordUndo);
        auto pReset = tool.m_Panel.GetItem(CStrokeTool::ITEM_RESET);
        ASSERT_TRUE(pReset);
        EXPECT_EQ(wxRect(120, 2, 80, 36), pReset->rect);
        EXPECT_TRUE(tool.m_Panel.GetItem(CMaskPaintTool::ITEM_BRUSH));
    }
}

TEST_F(StrokeToolTest, PaintModeSetsTheTrimapToTheMarkWhereverAnyPaintFell)
{
    OpenDisc();
    // Two bytes describe one trimap state: the inside plane and the outer plane are equal for
    // background and object, and differ (0 and 255) for undecided. The last row borrows the keep
    // paint tool and takes its mark away.
    const struct
    {
        unsigned int nID;
        int nMark;
        uint8_t nInside, nOuter;
    } rgCases[] = {
        {Param::TOOL_OUT_PAINT, 1, 0, 0},       // background
        {Param::TOOL_MID_STROKE, 2, 0, 255},    // undecided
        {Param::TOOL_IN_PAINT, 3, 255, 255},    // object
        {Param::TOOL_IN_PAINT, 0, INSIDE_BEFORE, OUTER_BEFORE}, // no mark: nothing changes
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << "mark " << c.nMark);
        // Refills both planes for each case, so what the previous case painted cannot pass for
        // this one's result.
        MarkEverywhere();
        CStrokeTool& tool = Choose(c.nID);
        tool.m_nMark = c.nMark;
        // Full softness gives the dot a fading rim, which the search for a faint pixel below
        // depends on.
        SetSize(tool, /*nSize=*/10, /*nSoftness=*/100);
        tool.StartPaint();
        tool.UpdateMask(wxPoint(30, 30), wxPoint(30, 30), /*bDrag=*/true);
        // A pixel of the faint rim counts as fully as the centre.
        int xFaint = 30;
        // Steps right from the centre until the next pixel holds no paint. xFaint is then the last
        // painted pixel of the row and xFaint + 1 the first clean one, used below as the unchanged
        // neighbour.
        while (tool.m_PaintMask.Get(xFaint + 1, 30) > 0)
            ++xFaint;
        // Guards the test itself: if the rim ended hard, the check that faint paint counts in full
        // would prove nothing.
        ASSERT_LT(tool.m_PaintMask.Get(xFaint, 30), 40) << "a faint pixel";
        for (const int x : {30, xFaint})
        {
            EXPECT_EQ(c.nInside, Plane(MASK_CHANNEL_INSIDE)->Get(x, 30)) << x;
            EXPECT_EQ(c.nOuter, Plane(MASK_CHANNEL_OUTER)->Get(x, 30)) << x;
        }
        EXPECT_EQ(INSIDE_BEFORE, Plane(MASK_CHANNEL_INSIDE)->Get(xFaint + 1, 30)) << "no paint, no change";
        EXPECT_EQ(OUTER_BEFORE, Plane(MASK_CHANNEL_OUTER)->Get(xFaint + 1, 30));
        EXPECT_TRUE(Doc().m_bContentChanged);
        tool.EndPaint();
        // The tool belongs to the page and outlives the case, so the mark 0 of the last row is
        // replaced by the keep mark again.
        tool.m_nMark = Param::TOOL_IN_PAINT == c.nID ? CStrokeTool::MARK_KEEP : tool.m_nMark;
        // Leaving the tool makes the next case enter it anew, also where two rows in succession
        // use the same one.
        m_page.SelectTool(nullptr);
    }
}

TEST_F(StrokeToolTest, WithoutTheTrimapPlanesPaintingReachesNothing)
{
    // MarkEverywhere is left out on purpose here: neither trimap plane has any pixels when the
    // stroke starts, and painting must not create them.
    OpenDisc();
    CStrokeTool& tool = Choose(Param::TOOL_IN_PAINT);
    Stroke(tool, {{20, 20}, {40, 30}});
    EXPECT_EQ(nullptr, Plane(MASK_CHANNEL_INSIDE)->m_pBits);
    EXPECT_EQ(nullptr, Plane(MASK_CHANNEL_OUTER)->m_pBits);
    // (30, 25) is the midpoint of the stroke from (20, 20) to (40, 30).
    EXPECT_GT(tool.m_PaintMask.Get(30, 25), 0) << "the paint mask still changes";
}

TEST_F(StrokeToolTest, SegmentModeTakesEverySegmentPaintedAboveTheTakeLevel)
{
    OpenDisc();
    MarkEverywhere();
    CStrokeTool& tool = Choose(Param::TOOL_IN_SEGMENT);
    // Three bands of labels across the image in place of the photo's segments.
    const int w = int(tool.m_Segments.m_nWidth), h = int(tool.m_Segments.m_nHeight);
    // Columns 0 to 29 become label 7, 30 to 59 label 8 and the rest label 9, so the outcome no
    // longer depends on how the photo was segmented.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            tool.m_Segments.Set(x, y, uint16_t(x < 30 ? 7 : x < 60 ? 8 : 9));
    // Must follow the relabelling, or the widening would work from an index of the photo's old
    // segments.
    tool.IndexSegments();
    tool.StartPaint();
    // The two values straddle the level: 129 takes the segment, 128 does not. Writing them
    // straight into the mask avoids depending on the brush's shape.
    tool.m_PaintMask.Set(10, 10, 129); // above the level: band 7 is taken
    tool.m_PaintMask.Set(40, 10, 128); // at the level: band 8 is only grazed
    // The rectangle is x, y, width, height: columns 10 to 40 of row 10, just enough to hold both
    // pixels set above. It stands in for what a painted segment would have reported.
    tool.m_rcChanged = tool.m_rcSegment = CRectI(10, 10, 31, 1);
    tool.UpdateImageBySegment();
    // Steps of 9 rows run from 0 to 63, so the first and last rows of the 64 are both read, while
    // row 10 with the hand-set pixels is not.
    for (int y = 0; y < h; y += 9)
    {
        EXPECT_EQ(255, tool.m_PaintMask.Get(0, y)) << "the whole band, also outside the stroke's rectangle";
        EXPECT_EQ(255, tool.m_PaintMask.Get(29, y));
        EXPECT_EQ(0, tool.m_PaintMask.Get(40, y));
        EXPECT_EQ(0, tool.m_PaintMask.Get(70, y));
        EXPECT_EQ(255, Plane(MASK_CHANNEL_INSIDE)->Get(5, y));
        EXPECT_EQ(INSIDE_BEFORE, Plane(MASK_CHANNEL_INSIDE)->Get(40, y));
    }
    // The rectangles grow over the whole band taken.
    EXPECT_EQ(CRectI(0, 0, 41, h), tool.m_rcSegment);
    // Band 7 covers columns 0 to 29 over the full height, and the starting rectangle reaches
    // column 40. Their union is columns 0 to 40, hence the width of 41.
    EXPECT_EQ(CRectI(0, 0, 41, h), tool.m_rcChanged);
    tool.EndPaint();
}

// Plays random strokes on the tool and on a plain reference that widens its whole mask after each
// segment. The two masks must agree pixel for pixel, so any shortcut in the tool's widening has to
// give the same result as the full pass.
TEST_F(StrokeToolTest, SegmentWideningOfEachSegmentEqualsWideningTheWholeMaskEveryTime)
{
    OpenOn(TestImages::Checker16(96, 64, 12, CPixel16(5000, 5000, 5000), CPixel16(60000, 60000, 60000)));
    CStrokeTool& tool = Choose(Param::TOOL_IN_SEGMENT);
    const int w = int(tool.m_Segments.m_nWidth), h = int(tool.m_Segments.m_nHeight);
    std::mt19937 rng(79);
    for (int nStroke = 0; nStroke < 12; ++nStroke)
    {
        // Sizes run from 1 to 9 and softness from 0 to 59, so some brushes stay below the take
        // level over parts of a segment.
        SetSize(tool, 1 + int(rng() % 9), int(rng() % 60));
        SCOPED_TRACE(testing::Message() << "stroke " << nStroke << " size " << tool.m_Brush.m_nBrushSize);
        // The reference is new for each stroke, so the comparison also requires that StartPaint
        // drops the paint of the stroke before.
        BrushTest::CLiteralStroke ref(w, h);
        tool.StartPaint();
        wxPoint a(int(rng() % w), int(rng() % h));
        for (int nSeg = 0; nSeg < 5; ++nSeg)
        {
            // The next point lies up to 15 pixels away on each axis and is clamped into the image:
            // from x = 5 a step of -15 gives -10, which becomes 0. The cast to int before the
            // subtraction is what allows negative steps.
            const wxPoint b(std::clamp(a.x + int(rng() % 31) - 15, 0, w - 1),
                            std::clamp(a.y + int(rng() % 31) - 15, 0, h - 1));
            tool.UpdateMask(a, b, /*bDrag=*/true);
            ref.Segment(tool.m_Brush.m_Mask, tool.m_Brush.m_nOpacity, a, b);
            // Widening happens after every segment, not once at the end, because pixels filled by
            // one segment are already in the mask when the next is painted.
            ref.Widen(tool.m_Segments);
            a = b;
            int nDiff = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    nDiff += tool.m_PaintMask.Get(x, y) != ref.At(x, y);
            // Stops at the first mismatch, since later segments build on the same mask and would
            // only repeat it.
            ASSERT_EQ(0, nDiff) << "segment " << nSeg;
        }
        tool.EndPaint();
    }
}

TEST_F(StrokeToolTest, TheSegmentCopyFillsEachBorderFromItsFirstNonBorderNeighbourInTheMap)
{
    OpenOn(TestImages::Checker16(96, 64, 16, CPixel16(5000, 5000, 5000), CPixel16(60000, 60000, 60000)));
    CStrokeTool& tool = Choose(Param::TOOL_OUT_SEGMENT);
    // The page's map keeps its border pixels; the tool works on its own copy, where they are
    // filled.
    const CChannel16& map = m_page.GetSegmentMap();
    const CChannel16& copy = tool.m_Segments;
    ASSERT_EQ(map.m_nWidth, copy.m_nWidth);
    int nBorders = 0;
    const int w = int(map.m_nWidth), h = int(map.m_nHeight);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (map.Get(x, y) != CStrokeTool::SEGMENT_BORDER)
            {
                ASSERT_EQ(map.Get(x, y), copy.Get(x, y));
                continue;
            }
            ++nBorders;
            // Stays the expected value when all four neighbours are borders or lie outside the
            // image: such a pixel remains a border in the copy.
            uint16_t expected = CStrokeTool::SEGMENT_BORDER;
            // The order is up, left, down, right, and the first labelled neighbour wins. With a
            // border above and label 5 to the left, the pixel gets 5 whatever lies below.
            // Neighbours are read from the map, not the copy, so a filled border never passes its
            // label on.
            const wxPoint rgOrder[] = {{x, y - 1}, {x - 1, y}, {x, y + 1}, {x + 1, y}};
            for (const wxPoint& n : rgOrder)
                if (n.x >= 0 && n.y >= 0 && n.x < w && n.y < h && map.Get(n.x, n.y) != CStrokeTool::SEGMENT_BORDER)
                {
                    expected = map.Get(n.x, n.y);
                    break;
                }
            ASSERT_EQ(expected, copy.Get(x, y)) << x << "," << y;
        }
    EXPECT_GT(nBorders, 0) << "the checker has borders between its cells";
    m_page.SelectTool(nullptr);
    EXPECT_EQ(nullptr, tool.m_Segments.m_pBits) << "leaving frees the copy";
}

TEST_F(StrokeToolTest, SmartStrokesWriteTheirLabelAndShiftErasesWithTheKeepAndDropBrushes)
{
    OpenDisc();
    CStrokeTool& keep = Choose(Param::TOOL_IN_STROKE);
    SetSize(keep, 6, 0);
    Stroke(keep, {{48, 32}, {52, 32}});
    CChannel8* pStroke = Plane(MASK_CHANNEL_STROKE);
    ASSERT_NE(nullptr, pStroke->m_pBits);
    EXPECT_EQ(3, pStroke->Get(50, 32));
    EXPECT_EQ(0, pStroke->Get(10, 10));

    CStrokeTool& drop = Choose(Param::TOOL_OUT_STROKE);
    SetSize(drop, 6, 0);
    // From this stroke on a drop label exists, so each later keep or drop stroke in this test
    // needs its own ExpectGrowth.
    ExpectGrowth();
    Stroke(drop, {{5, 5}, {20, 5}});
    pStroke = Plane(MASK_CHANNEL_STROKE);
    EXPECT_EQ(1, pStroke->Get(12, 5));
    EXPECT_EQ(3, pStroke->Get(50, 32));

    // Shift held: the keep brush erases whatever label lies under it.
    const struct
    {
        int nMark, nMode;
        bool bShift;
        bool bErase;
        int nCursor;
    } rgStates[] = {
        {3, 2, true, true, TOOL_CURSOR_ERASER}, {1, 2, true, true, TOOL_CURSOR_ERASER},
        {2, 2, true, false, TOOL_CURSOR_LABEL_UNKNOWN}, {3, 0, true, false, TOOL_CURSOR_LABEL_KEEP},
        {1, 1, true, false, TOOL_CURSOR_LABEL_DROP}, {3, 2, false, false, TOOL_CURSOR_LABEL_KEEP},
    };
    for (const auto& s : rgStates)
    {
        SCOPED_TRACE(testing::Message() << "mark " << s.nMark << " mode " << s.nMode << " shift " << s.bShift);
        // A bare tool without a page is enough, since erasing follows from mark, mode and Shift.
        // It takes all three: mode 2, mark 1 or 3, and Shift held.
        CStrokeTool probe;
        probe.m_nMark = s.nMark;
        probe.m_nStrokeMode = s.nMode;
        wxKeyEvent evt(s.bShift ? wxEVT_KEY_DOWN : wxEVT_KEY_UP);
        evt.m_keyCode = WXK_SHIFT;
        evt.m_shiftDown = s.bShift;
        EXPECT_TRUE(probe.OnKeyStateChanged(evt));
        EXPECT_EQ(s.bErase, probe.m_bErase);
    }
    Choose(Param::TOOL_IN_STROKE);
    wxKeyEvent shift(wxEVT_KEY_DOWN);
    shift.m_keyCode = WXK_SHIFT;
    keep.OnKeyStateChanged(shift);
    ASSERT_TRUE(keep.m_bErase);
    ExpectGrowth();
    // Runs along the drop stroke but stops 4 pixels short of its end at x = 20. A brush of size 6
    // reaches about 3 pixels, so (12, 5) is erased and (20, 5) keeps its label.
    Stroke(keep, {{8, 5}, {16, 5}});
    pStroke = Plane(MASK_CHANNEL_STROKE);
    EXPECT_EQ(0, pStroke->Get(12, 5));
    EXPECT_EQ(1, pStroke->Get(20, 5));
    wxKeyEvent release(wxEVT_KEY_UP);
    release.m_keyCode = WXK_SHIFT;
    release.m_shiftDown = true; // the release of Shift itself still reports it held
    keep.OnKeyStateChanged(release);
    EXPECT_FALSE(keep.m_bErase);
}

TEST_F(StrokeToolTest, TheStrokeStatusFollowsDrawingErasingUndoRedoAndReset)
{
    OpenDisc();
    // What a walk of the whole plane finds, to hold the page's kept count against.
    auto walked = [&] {
        // A missing or empty plane yields 0, the same as a plane without keep or drop labels.
        const CChannel8* p = Plane(MASK_CHANNEL_STROKE);
        unsigned n = 0;
        for (uint32_t i = 0; p && p->m_pBits && i < p->m_nbyteSize; ++i)
            n |= p->m_pBits[i] == 3 ? CInOutMaskPage::STROKE_HAS_KEEP
                                    : p->m_pBits[i] == 1 ? CInOutMaskPage::STROKE_HAS_DROP : 0u;
        return n;
    };
    CStrokeTool& keep = Choose(Param::TOOL_IN_STROKE);
    SetSize(keep, 6, 0);
    EXPECT_EQ(0u, m_page.GetStrokeStatus());
    Stroke(keep, {{48, 32}, {52, 32}});
    EXPECT_EQ(CInOutMaskPage::STROKE_HAS_KEEP, m_page.GetStrokeStatus());

    CStrokeTool& drop = Choose(Param::TOOL_OUT_STROKE);
    SetSize(drop, 6, 0);
    ExpectGrowth();
    Stroke(drop, {{5, 5}, {20, 5}});
    const unsigned nBoth = CInOutMaskPage::STROKE_HAS_KEEP | CInOutMaskPage::STROKE_HAS_DROP;
    EXPECT_EQ(nBoth, m_page.GetStrokeStatus());

    // Shift with a wider keep brush takes every keep label away again.
    Choose(Param::TOOL_IN_STROKE);
    // The keep labels reach about 3 pixels around the line from x = 48 to 52. Size 16 reaches
    // about 8 around a longer line, so no keep label is left at the rim to hold the status bit.
    SetSize(keep, 16, 0);
    wxKeyEvent shift(wxEVT_KEY_DOWN);
    shift.m_keyCode = WXK_SHIFT;
    keep.OnKeyStateChanged(shift);
    ExpectGrowth();
    Stroke(keep, {{46, 32}, {54, 32}});
    // Compared with the walk first, then with the fixed value: the first shows that the kept count
    // is true to the plane, the second that the erasing really removed all keep labels.
    EXPECT_EQ(walked(), m_page.GetStrokeStatus());
    EXPECT_EQ(CInOutMaskPage::STROKE_HAS_DROP, m_page.GetStrokeStatus());

    // Undo and redo put other pixels into the plane.
    ASSERT_TRUE(m_page.GetHistory().Undo());
    // The undo brings the keep labels back without a stroke, so the status has to be worked out
    // again from the restored plane.
    EXPECT_EQ(nBoth, m_page.GetStrokeStatus());
    ASSERT_TRUE(m_page.GetHistory().Redo());
    EXPECT_EQ(CInOutMaskPage::STROKE_HAS_DROP, m_page.GetStrokeStatus());

    // The reset item forgets every label.
    auto pMes = wxSharedPtr<SPRITE_MES>(new SPRITE_MES);
    pMes->nMessage = MSG_PANEL_CLICKED;
    pMes->wParam = CStrokeTool::ITEM_RESET;
    // Sent to the drop tool while the keep tool is the chosen one. No growth is announced, because
    // this reset leaves the trimap alone.
    drop.ProcessMessage(pMes);
    EXPECT_EQ(0u, m_page.GetStrokeStatus());
}

TEST_F(StrokeToolTest, TheTrimapIsRegrownAtTheEndOfAStrokeOnlyOnceADropLabelExists)
{
    OpenDisc();
    CStrokeTool& keep = Choose(Param::TOOL_IN_STROKE);
    // Opening the page may already have recorded steps, so the test counts from here.
    const int nStepsBefore = m_page.GetHistory().GetTotalStep();
    Stroke(keep, {{44, 30}, {52, 34}});
    EXPECT_EQ(nullptr, Plane(MASK_CHANNEL_INSIDE)->m_pBits) << "keep strokes alone grow nothing";
    EXPECT_EQ(nullptr, Plane(MASK_CHANNEL_OUTER)->m_pBits);
    ASSERT_EQ(nStepsBefore + 1, m_page.GetHistory().GetTotalStep());
    EXPECT_EQ(MASK_HIS_CHANNEL, m_page.GetHistory().m_rgIndex.back().nType);

    // The first drop stroke grows the trimap: the disc's centre is object, the corner background.
    CStrokeTool& drop = Choose(Param::TOOL_OUT_STROKE);
    // Announced before the stroke, because the growth runs while the stroke ends.
    ExpectGrowth();
    Stroke(drop, {{4, 4}, {90, 4}, {90, 60}});
    ASSERT_NE(nullptr, Plane(MASK_CHANNEL_INSIDE)->m_pBits);
    ASSERT_NE(nullptr, Plane(MASK_CHANNEL_OUTER)->m_pBits);
    EXPECT_EQ(255, Plane(MASK_CHANNEL_INSIDE)->Get(48, 32));
    EXPECT_EQ(0, Plane(MASK_CHANNEL_OUTER)->Get(2, 62));
    EXPECT_TRUE(m_page.GetParamPage().GetApplyButton().IsEnable()) << "the parameter page follows";
    // The stroke and the growth it sets off make one undo step together, so a single undo takes
    // back both.
    ASSERT_EQ(nStepsBefore + 2, m_page.GetHistory().GetTotalStep());

    // From then on a keep stroke regrows too: a trimap scribbled over is grown afresh.
    std::fill_n(Plane(MASK_CHANNEL_INSIDE)->m_pBits, Plane(MASK_CHANNEL_INSIDE)->m_nbyteSize, uint8_t(77));
    Choose(Param::TOOL_IN_STROKE);
    ExpectGrowth();
    Stroke(keep, {{46, 30}, {50, 30}});
    // The filler 77 is a value growth does not leave at this point, so 255 here can only come from
    // a fresh growth.
    EXPECT_EQ(255, Plane(MASK_CHANNEL_INSIDE)->Get(48, 32));
    EXPECT_NE(77, Plane(MASK_CHANNEL_INSIDE)->Get(2, 62));
    // The unsure brush never regrows.
    std::fill_n(Plane(MASK_CHANNEL_INSIDE)->m_pBits, Plane(MASK_CHANNEL_INSIDE)->m_nbyteSize, uint8_t(77));
    CStrokeTool& unsure = Choose(Param::TOOL_MID_STROKE);
    // No growth is announced. The centre still at 77 and the painted spot at 0 and 255 show that
    // this stroke touched only the pixels under it.
    Stroke(unsure, {{70, 50}, {72, 50}});
    EXPECT_EQ(77, Plane(MASK_CHANNEL_INSIDE)->Get(48, 32));
    EXPECT_EQ(0, Plane(MASK_CHANNEL_INSIDE)->Get(71, 50)) << "it paints the trimap undecided";
    EXPECT_EQ(255, Plane(MASK_CHANNEL_OUTER)->Get(71, 50));
}

TEST_F(StrokeToolTest, ResetForgetsTheLabelsOrRegrowsWithoutTheUnsureMarks)
{
    OpenDisc();
    CStrokeTool& keep = Choose(Param::TOOL_IN_STROKE);
    Stroke(keep, {{44, 30}, {52, 34}});
    // Fetched without being chosen: its reset message is handled while another tool is the current
    // one.
    CStrokeTool& unsure = Tool(Param::TOOL_MID_STROKE);
    auto Reset = [](CStrokeTool& tool) {
        wxSharedPtr<SPRITE_MES> pMes(new SPRITE_MES);
        pMes->nMessage = MSG_PANEL_CLICKED;
        pMes->wParam = CStrokeTool::ITEM_RESET;
        tool.ProcessMessage(pMes);
    };
    // The unsure brush's reset does nothing while no drop label exists.
    Reset(unsure);
    EXPECT_EQ(nullptr, Plane(MASK_CHANNEL_INSIDE)->m_pBits);

    CStrokeTool& drop = Choose(Param::TOOL_OUT_STROKE);
    ExpectGrowth();
    Stroke(drop, {{4, 4}, {90, 4}});
    ASSERT_NE(nullptr, Plane(MASK_CHANNEL_INSIDE)->m_pBits);
    // Unsure marks painted into the trimap go with the unsure brush's reset, which grows the trimap again.
    Plane(MASK_CHANNEL_INSIDE)->Set(48, 32, 0);
    // A drop label exists by now, so the same reset that did nothing above starts a growth and
    // needs its script.
    ExpectGrowth();
    Reset(unsure);
    EXPECT_EQ(255, Plane(MASK_CHANNEL_INSIDE)->Get(48, 32));

    // The keep and drop brushes' reset forgets every label and leaves the trimap.
    Plane(MASK_CHANNEL_INSIDE)->Set(48, 32, 9);
    // Cleared first because the strokes above have set it; the check at the end then shows that
    // the reset itself marks the document as changed.
    Doc().m_bContentChanged = false;
    Reset(drop);
    EXPECT_EQ(nullptr, Plane(MASK_CHANNEL_STROKE)->m_pBits);
    EXPECT_EQ(0u, m_page.GetStrokeStatus());
    // The 9 survives only if nothing was regrown; a growth would have put 255 here, as it did a
    // moment ago.
    EXPECT_EQ(9, Plane(MASK_CHANNEL_INSIDE)->Get(48, 32));
    EXPECT_TRUE(Doc().m_bContentChanged);
}

TEST_F(StrokeToolTest, TheFirstEntrySizesTheBrushFromTheImageAndLaterEntriesKeepTheUsersSize)
{
    for (const wchar_t* pszName : {L"MaskStrokeKeep", L"MaskStrokeDrop", L"MaskStrokeUnsure"})
        g_Data.WriteProfileInt(Profile::PaintSize, 33, pszName);
    // The sizes are saved before the page opens. 33 matches none of the sizes expected below, so a
    // tool that took the saved size would fail.
    OpenOn(TestImages::Ramp16(800, 480));
    // The photo's sides differ so that the side used shows: 800 / 20 is 40, where 480 / 20 would
    // give 24. The segment tool gets a fixed 2.
    const struct
    {
        unsigned int nID;
        int nSize;
    } rgCases[] = {
        {Param::TOOL_IN_PAINT, 40},   // 800 / 20
        {Param::TOOL_IN_STROKE, 10},  // 800 / 80
        {Param::TOOL_IN_SEGMENT, 2},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nID);
        CStrokeTool& tool = Choose(c.nID);
        EXPECT_EQ(c.nSize, tool.m_Brush.m_nBrushSize) << "whatever size was saved";
        EXPECT_EQ(1, tool.m_Brush.m_nSoftness);
        EXPECT_FALSE(tool.m_bFirstEnter);
        // Stands for the user's choice. It matches neither the saved size nor a computed one, so
        // finding it after re-entry proves that the first-entry sizing did not run again.
        tool.m_Brush.m_nBrushSize = 23;
        m_page.SelectTool(nullptr);
        Choose(c.nID);
        EXPECT_EQ(23, tool.m_Brush.m_nBrushSize) << "the second entry keeps the user's size";
        m_page.SelectTool(nullptr);
    }
}

TEST_F(StrokeToolTest, ATinyImageStillGetsABrushItCanHold)
{
    OpenOn(TestImages::Ramp16(4, 4));
    // Both planes start at 0, the background state, so a pixel at 255 afterwards was painted.
    Mark(RectPlane(4, 4, CRectI(0, 0, 4, 4), 0), RectPlane(4, 4, CRectI(0, 0, 4, 4), 0));
    CStrokeTool& tool = Choose(Param::TOOL_IN_PAINT);
    EXPECT_EQ(1, tool.GetMaxBrushSize());
    // 4 / 20 is 0 in whole numbers, so the computed size has to be raised to 1 for the brush to
    // paint at all.
    EXPECT_EQ(1, tool.m_Brush.m_nBrushSize);
    Stroke(tool, {{2, 2}});
    EXPECT_EQ(255, Plane(MASK_CHANNEL_INSIDE)->Get(2, 2));
    // With size 1 the paint stays near (2, 2) and does not spill over the whole 4 x 4 image.
    EXPECT_EQ(0, Plane(MASK_CHANNEL_INSIDE)->Get(0, 0));
}
