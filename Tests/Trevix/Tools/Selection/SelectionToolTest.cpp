// The selection tools' shared behaviour and the polygon and lasso tools on the real editor page, view and palette:
// the mode keys and their cursors, the Shift snap, closing a polygon at three zoom ratios, a polygon too short to
// close, the polygon fill, double click and lost capture, taking corners back, leaving mid-outline, the lasso's step
// and the wheel lock, the combination of a shape with the selection by mode, Escape storing "Lastarea", and the
// outline drawn on another thread while points are appended.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <string>
#include <thread>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Tests/Trevix/Tools/Selection/SelectToolFixture.h"

namespace
{
class SelectionToolTest : public SelectToolFixture
{
};

// A triangle well inside the picture.
const wxPoint A(30, 30), B(90, 40), C(50, 100);

struct KEYS
{
    bool bShift;
    bool bCtrl;
};
} // namespace

// ==================================================================== modes and cursors

TEST_F(SelectionToolTest, ShiftAndControlChooseTheModeAndItsCursorWhileNoGestureRuns)
{
    struct TOOL_CASE
    {
        const char* pszName;
        CSelectTool* pTool;
        int nFirstCursor;
    } const rgTools[] = {
        {"polygon", &m_polygon, TOOL_CURSOR_LASSO},
        {"rectangle", &m_rect, TOOL_CURSOR_PENCIL},
        {"ellipse", &m_round, TOOL_CURSOR_PENCIL},
        {"free-hand", &m_free, TOOL_CURSOR_PENCIL},
    };
    // Keys as they are after the key went down (or up): mode expected, from the mode before.
    struct STEP
    {
        int nKey;
        bool bDown;
        KEYS held;
        int nMode;
    } const rgSteps[] = {
        {WXK_SHIFT, true, {true, false}, CSelectTool::MODE_ADD},
        {WXK_SHIFT, false, {false, false}, CSelectTool::MODE_NEW},
        {WXK_CONTROL, true, {false, true}, CSelectTool::MODE_SUBTRACT},
        {WXK_SHIFT, true, {true, true}, CSelectTool::MODE_SUBTRACT}, // both held: unchanged
        {WXK_CONTROL, false, {true, false}, CSelectTool::MODE_ADD},
        {WXK_CONTROL, true, {true, true}, CSelectTool::MODE_ADD},    // both held: unchanged
        {WXK_SHIFT, false, {false, true}, CSelectTool::MODE_SUBTRACT},
        {WXK_CONTROL, false, {false, false}, CSelectTool::MODE_NEW},
    };
    for (const TOOL_CASE& t : rgTools)
    {
        SCOPED_TRACE(t.pszName);
        Take(*t.pTool);
        for (const STEP& s : rgSteps)
        {
            SCOPED_TRACE(std::to_string(s.nKey) + (s.bDown ? " down" : " up"));
            ForgetCursor();
            if (s.bDown)
                KeyDown(s.nKey, s.held.bShift, s.held.bCtrl);
            else
                KeyUp(s.nKey, s.held.bShift, s.held.bCtrl);
            EXPECT_EQ(s.nMode, t.pTool->GetSelectType());
            EXPECT_EQ(t.nFirstCursor + s.nMode, CursorType());
        }
        // Entering resets the mode whatever is held.
        KeyDown(WXK_CONTROL, false, true);
        ASSERT_EQ(CSelectTool::MODE_SUBTRACT, t.pTool->GetSelectType());
        Palette().SelectTool(nullptr);
        Take(*t.pTool);
        EXPECT_EQ(CSelectTool::MODE_NEW, t.pTool->GetSelectType());
        KeyUp(WXK_CONTROL, false, false);
    }
}

TEST_F(SelectionToolTest, AKeyInTheMiddleOfAGestureDoesNotChangeThatGesture)
{
    SelectSoft();
    Take(m_rect);
    KeyDown(WXK_SHIFT, true, false);
    Press(wxPoint(150, 110));
    DragTo(wxPoint(180, 140));
    ForgetCursor();
    KeyDown(WXK_CONTROL, true, true);
    KeyUp(WXK_SHIFT, false, true);
    EXPECT_EQ(CSelectTool::MODE_ADD, m_rect.GetSelectType());
    EXPECT_EQ(TOOL_CURSOR_PENCIL_ADD, CursorType()) << "the cursor of the gesture's mode";
    Release(wxPoint(180, 140));
    const std::vector<uint8_t> rg = Selection();
    ASSERT_FALSE(rg.empty());
    EXPECT_EQ(255, rg[size_t(120 * W + 160)]) << "added, not subtracted";
    EXPECT_EQ(50, rg[size_t(SOFT_Y * W + SOFT_X)]) << "the old selection stays";
    // After the gesture the keys held count again.
    KeyUp(WXK_SHIFT, false, true);
    EXPECT_EQ(CSelectTool::MODE_SUBTRACT, m_rect.GetSelectType());
}

// ==================================================================== polygon

TEST_F(SelectionToolTest, ShiftSnapsANewSegmentOfANewSelection)
{
    const wxPoint q(100, 80);
    struct
    {
        wxPoint d;        // the pointer's offset from the last corner
        int nMode;
        bool bShift;
        wxPoint dSnapped; // the corner's offset after the constraint
    } const rgCases[] = {
        {{9, 3}, CSelectTool::MODE_NEW, true, {9, 9}}, // 3 is not below 9 / 3: diagonal
        {{9, -3}, CSelectTool::MODE_NEW, true, {9, -9}},
        {{-9, 3}, CSelectTool::MODE_NEW, true, {-9, 9}},
        {{9, 2}, CSelectTool::MODE_NEW, true, {9, 0}}, // horizontal
        {{-20, 5}, CSelectTool::MODE_NEW, true, {-20, 0}},
        {{-20, 6}, CSelectTool::MODE_NEW, true, {-20, 20}}, // 6 is not below 20 / 3
        {{2, 9}, CSelectTool::MODE_NEW, true, {0, 9}}, // vertical
        {{-5, -20}, CSelectTool::MODE_NEW, true, {0, -20}},
        {{-6, -20}, CSelectTool::MODE_NEW, true, {-6, -6}},
        {{9, 3}, CSelectTool::MODE_NEW, false, {9, 3}}, // no Shift
        {{9, 3}, CSelectTool::MODE_ADD, true, {9, 3}},  // only a new selection snaps
        {{9, 3}, CSelectTool::MODE_SUBTRACT, true, {9, 3}},
    };
    wxMouseEvent evtShift(wxEVT_MOTION);
    evtShift.m_shiftDown = true;
    Take(m_polygon);
    EXPECT_EQ(q + wxPoint(9, 3), m_polygon.CheckShiftAndAdjustPoint(q + wxPoint(9, 3), evtShift))
        << "no corner yet";
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.d.x) + "," + std::to_string(c.d.y) + " mode " + std::to_string(c.nMode));
        Take(m_polygon);
        m_polygon.SetSelectType(c.nMode);
        Click(q);
        ASSERT_EQ(1u, m_polygon.GetPoints().size());
        wxMouseEvent evt(wxEVT_MOTION);
        evt.m_shiftDown = c.bShift;
        EXPECT_EQ(q + c.dSnapped, m_polygon.CheckShiftAndAdjustPoint(q + c.d, evt));
        Palette().SelectTool(nullptr);
    }
    // Through the window: a Shift click places the snapped corner, and the rubber band follows the snap.
    Take(m_polygon);
    Click(q);
    m_h.MouseMove(View(), Client(q + wxPoint(9, 3)), wxMOD_SHIFT);
    EXPECT_EQ(q + wxPoint(9, 9), m_polygon.GetCurrent());
    Click(q + wxPoint(9, 3), wxMOD_SHIFT);
    EXPECT_EQ((std::vector<wxPoint>{q, q + wxPoint(9, 9)}), m_polygon.GetPoints());
}

TEST_F(SelectionToolTest, AClickWithinThreeViewPixelsOfTheFirstCornerClosesThePolygon)
{
    for (double dRatio : {0.25, 1.0, 4.0})
    {
        SCOPED_TRACE(dRatio);
        struct
        {
            wxPoint dView; // the click's offset from the first corner, view pixels
            bool bCloses;
        } const rgCases[] = {{{2, 2}, true}, {{-2, -2}, true}, {{0, 0}, true}, {{3, 0}, false}, {{0, -3}, false}};
        for (const auto& c : rgCases)
        {
            SCOPED_TRACE(std::to_string(c.dView.x) + "," + std::to_string(c.dView.y));
            Doc().m_chSelection.Free();
            Take(m_polygon, dRatio);
            // Corners a few view pixels apart at every ratio: 8 view pixels at 4, 8 document pixels at 1 and 0.25.
            const int s = dRatio < 1 ? 8 : 2;
            const wxPoint a(20, 20), b(20 + 4 * s, 20 + s), c3(20 + s, 20 + 4 * s);
            Click(a);
            Click(b);
            Click(c3);
            const wxPoint ptClient = Client(a) + c.dView;
            m_h.MouseMove(View(), ptClient);
            m_h.LeftDown(View(), ptClient);
            m_h.LeftUp(View(), ptClient);
            if (c.bCloses)
            {
                EXPECT_TRUE(m_polygon.GetPoints().empty());
                EXPECT_FALSE(m_polygon.IsSelecting());
                EXPECT_FALSE(m_polygon.IsMouseCapture());
                EXPECT_NE(nullptr, Doc().GetCurSelection()) << "the triangle is selected";
            }
            else
            {
                EXPECT_EQ(4u, m_polygon.GetPoints().size()) << "a fourth corner";
                EXPECT_TRUE(m_polygon.IsSelecting());
                EXPECT_EQ(nullptr, Doc().GetCurSelection());
            }
            Palette().SelectTool(nullptr);
        }
    }
}

TEST_F(SelectionToolTest, ClosingWithFewerThanThreeCornersChangesNothing)
{
    // In mode add the selection stays as it was; in mode new it was put away when the outline began.
    for (int nMode : {CSelectTool::MODE_ADD, CSelectTool::MODE_NEW})
    {
        SCOPED_TRACE(nMode);
        SelectSoft();
        const std::vector<uint8_t> rgBefore = Selection();
        const size_t nMasks = Doc().m_rgpMasks.size();
        Take(m_polygon);
        m_polygon.SetSelectType(nMode);
        Click(A);
        Click(B);
        Click(A);
        EXPECT_TRUE(m_polygon.GetPoints().empty());
        EXPECT_FALSE(m_polygon.IsSelecting());
        EXPECT_FALSE(ViewHasCapture());
        if (nMode == CSelectTool::MODE_ADD)
        {
            EXPECT_EQ(rgBefore, Selection());
            EXPECT_EQ(nMasks, Doc().m_rgpMasks.size());
        }
        else
            ExpectStoredAsLastarea(rgBefore);
        Palette().SelectTool(nullptr);
    }
}

TEST_F(SelectionToolTest, ThreeCornersCloseThemselvesAndFillWithTheRasterisersValues)
{
    // Ended by a double click (its first click places the third corner) and by a lost capture.
    for (bool bDoubleClick : {true, false})
    {
        SCOPED_TRACE(bDoubleClick ? "double click" : "lost capture");
        Doc().m_chSelection.Free();
        Take(m_polygon);
        Click(A);
        Click(B);
        if (bDoubleClick)
            m_h.DoubleClick(View(), Client(C));
        else
        {
            Click(C);
            m_h.ReleaseMouseCaptureSprite(&View());
        }
        EXPECT_TRUE(m_polygon.GetPoints().empty());
        EXPECT_FALSE(m_polygon.IsSelecting());
        EXPECT_FALSE(m_polygon.IsMouseCapture());
        CChannel8 expected;
        Rasterise({{A.x, A.y}, {B.x, B.y}, {C.x, C.y}}, &expected);
        ASSERT_EQ(Samples(expected), Selection());
        // The border is anti-aliased: only 0, 255 and the rasteriser's 28 c + 3 occur, and some of the latter do.
        const std::vector<uint8_t> rgSelection = Selection();
        std::set<int> setValues(rgSelection.begin(), rgSelection.end());
        std::set<int> setAllowed = {0, 255};
        for (int c = 1; c < 9; ++c)
            setAllowed.insert(28 * c + 3);
        for (int v : setValues)
            EXPECT_TRUE(setAllowed.count(v)) << v;
        EXPECT_GT(setValues.size(), 4u) << "a soft border";
        Palette().SelectTool(nullptr);
    }
}

TEST_F(SelectionToolTest, RightClicksTakeCornersBackAndTheLastOneLetsGoOfTheMouse)
{
    Take(m_polygon);
    Click(A);
    Click(B);
    ASSERT_TRUE(ViewHasCapture());
    m_h.RightDown(View(), Client(C));
    m_h.RightUp(View(), Client(C));
    EXPECT_EQ(std::vector<wxPoint>{A}, m_polygon.GetPoints());
    EXPECT_EQ(C, m_polygon.GetCurrent()) << "the rubber band follows the pointer";
    EXPECT_TRUE(m_polygon.IsSelecting());
    EXPECT_TRUE(ViewHasCapture());
    m_h.RightDown(View(), Client(C));
    m_h.RightUp(View(), Client(C));
    EXPECT_TRUE(m_polygon.GetPoints().empty());
    EXPECT_FALSE(m_polygon.IsSelecting());
    EXPECT_FALSE(m_polygon.IsMouseCapture());
    EXPECT_FALSE(ViewHasCapture()) << "no gesture holds the mouse";
    // The next click starts a new polygon.
    Click(B);
    EXPECT_EQ(std::vector<wxPoint>{B}, m_polygon.GetPoints());
    EXPECT_TRUE(m_polygon.IsSelecting());
}

TEST_F(SelectionToolTest, LeavingMidOutlineLeavesNoOutlineAndNoCapture)
{
    for (bool bLasso : {false, true})
    {
        SCOPED_TRACE(bLasso ? "lasso" : "polygon");
        Take(m_polygon);
        if (bLasso)
        {
            Press(A, /*bLeft=*/false);
            DragTo(B, /*bLeft=*/false);
        }
        else
        {
            Click(A);
            Click(B);
        }
        ASSERT_TRUE(ViewHasCapture());
        m_h.Key(WXK_ESCAPE);
        EXPECT_EQ(nullptr, View().GetObject());
        EXPECT_TRUE(m_polygon.GetPoints().empty());
        EXPECT_FALSE(ViewHasCapture());
        EXPECT_FALSE(View().IsWheelZoomLocked());
        // Entered again, nothing of the old outline is drawn and a click starts anew.
        Take(m_polygon);
        CHalvicImage8 canvas;
        ASSERT_TRUE(canvas.Create(64, 64));
        m_polygon.OnRender(&canvas, 0);
        EXPECT_TRUE(std::all_of(canvas.m_pBits, canvas.m_pBits + canvas.m_nTotalPixel,
                                [](const CPixel8& p) { return p.a == 0; }));
        Click(C);
        EXPECT_EQ(std::vector<wxPoint>{C}, m_polygon.GetPoints());
        Palette().SelectTool(nullptr);
        if (bLasso)
            m_h.RightUp(View(), Client(B));
    }
}

TEST_F(SelectionToolTest, TheOutlineIsDrawnThroughTheCornersToThePointer)
{
    Take(m_polygon);
    Click(A);
    Click(B);
    m_h.MouseMove(View(), Client(C));
    const wxRect rcShow = View().GetRectShow();
    CHalvicImage8 canvas;
    ASSERT_TRUE(canvas.Create(uint32_t(rcShow.width), uint32_t(rcShow.height)));
    m_polygon.OnRender(&canvas, 0);
    auto drawn = [&](wxPoint ptDoc) {
        const wxPoint p = m_polygon.LogicToScreen(ptDoc);
        // White over the transparent canvas, blended to 254 on the line.
        return canvas.GetPixel(p.x, p.y).a > 250 && canvas.GetPixel(p.x, p.y).r > 250;
    };
    EXPECT_TRUE(drawn((A + B) / 2)) << "the placed segment";
    EXPECT_TRUE(drawn((B + C) / 2)) << "the rubber band";
    EXPECT_FALSE(drawn((A + C) / 2)) << "the closing segment is not drawn";
}

// ==================================================================== lasso

TEST_F(SelectionToolTest, TheLassoSkipsStepsOfOnePixelAndLocksTheWheelWhileItIsDrawn)
{
    struct
    {
        const char* pszName;
        CPolygonSelTool* pTool;
        bool bLeft; // the button that draws
    } const rgTools[] = {{"polygon, right button", &m_polygon, false}, {"free-hand", &m_free, true}};
    for (const auto& t : rgTools)
    {
        SCOPED_TRACE(t.pszName);
        Doc().m_chSelection.Free();
        Take(*t.pTool);
        const double dRatio = View().GetRatio();
        Press(A, t.bLeft);
        ASSERT_TRUE(View().IsWheelZoomLocked());
        // Steps of at most one document pixel across and down add nothing; a longer one adds its point.
        for (wxPoint d : {wxPoint(1, 1), wxPoint(0, 1), wxPoint(-1, 0), wxPoint(-1, -1)})
            DragTo(A + d, t.bLeft);
        EXPECT_EQ(std::vector<wxPoint>{A}, t.pTool->GetPoints());
        ForgetCursor();
        DragTo(A + wxPoint(2, 0), t.bLeft);
        EXPECT_EQ((std::vector<wxPoint>{A, A + wxPoint(2, 0)}), t.pTool->GetPoints());
        EXPECT_EQ(TOOL_CURSOR_PENCIL, CursorType()) << "the lasso's cursor";
        DragTo(B, t.bLeft);
        DragTo(C, t.bLeft);
        m_h.Wheel(View(), Client(C), 120);
        EXPECT_EQ(dRatio, View().GetRatio()) << "no zoom while the lasso is drawn";
        const std::vector<wxPoint> rgPoints = t.pTool->GetPoints();
        Release(C, t.bLeft);
        EXPECT_FALSE(View().IsWheelZoomLocked());
        EXPECT_FALSE(ViewHasCapture());
        EXPECT_TRUE(t.pTool->GetPoints().empty());
        std::vector<CPointI> rgCorners;
        for (const wxPoint& p : rgPoints)
            rgCorners.emplace_back(p.x, p.y);
        CChannel8 expected;
        Rasterise(rgCorners, &expected);
        EXPECT_EQ(Samples(expected), Selection());
        m_h.Wheel(View(), Client(C), 120);
        EXPECT_NE(dRatio, View().GetRatio()) << "the wheel zooms again";
        Palette().SelectTool(nullptr);
    }
}

TEST_F(SelectionToolTest, ALostCaptureEndsTheLassoAndFreesTheWheel)
{
    for (CPolygonSelTool* pTool : {static_cast<CPolygonSelTool*>(&m_polygon), static_cast<CPolygonSelTool*>(&m_free)})
    {
        Doc().m_chSelection.Free();
        Take(*pTool);
        Press(A, /*bLeft=*/false);
        DragTo(B, /*bLeft=*/false);
        DragTo(C, /*bLeft=*/false);
        m_h.ReleaseMouseCaptureSprite(&View());
        EXPECT_FALSE(pTool->IsSelecting());
        EXPECT_FALSE(View().IsWheelZoomLocked()) << "the wheel zooms again";
        EXPECT_NE(nullptr, Doc().GetCurSelection()) << "the outline drawn so far is selected";
        m_h.RightUp(View(), Client(C));
        Palette().SelectTool(nullptr);
    }
}

// ==================================================================== combination

TEST_F(SelectionToolTest, TheShapeCombinesWithTheSelectionAsTheChannelOperationsDo)
{
    // Rectangles dragged with the rectangle tool: inside the soft selection, missing it, and of no width. The
    // expected selection is the channel operation on the same inputs, except that subtracting from no selection
    // leaves none.
    struct SHAPE
    {
        const char* pszName;
        wxPoint a, b;
    } const rgShapes[] = {
        {"inside", {70, 50}, {120, 90}},
        {"missing", {150, 115}, {190, 140}},
        {"empty", {100, 60}, {100, 100}},
    };
    for (int nMode : {CSelectTool::MODE_NEW, CSelectTool::MODE_ADD, CSelectTool::MODE_SUBTRACT})
        for (bool bSelection : {false, true})
            for (const SHAPE& shape : rgShapes)
            {
                SCOPED_TRACE("mode " + std::to_string(nMode) + (bSelection ? ", soft selection, " : ", none, ") +
                             shape.pszName);
                Doc().m_chSelection.Free();
                if (bSelection)
                    SelectSoft();
                // The expected selection: the channel operation on the same inputs.
                CChannel8 expected;
                if (bSelection)
                {
                    ASSERT_TRUE(expected.DuplicateFrom(&Doc().m_chSelection));
                }
                const bool bEmpty = shape.a.x == shape.b.x;
                if (!bEmpty)
                {
                    CChannel8 plane;
                    Rasterise({{shape.a.x, shape.a.y}, {shape.b.x, shape.a.y}, {shape.b.x, shape.b.y},
                               {shape.a.x, shape.b.y}},
                              &plane);
                    // Subtracting from no selection leaves none, where the channel operation would copy the shape.
                    if (nMode == CSelectTool::MODE_SUBTRACT)
                    {
                        if (bSelection)
                            expected -= &plane;
                    }
                    else if (nMode == CSelectTool::MODE_ADD)
                        expected += &plane;
                    else
                        ASSERT_TRUE(expected.DuplicateFrom(&plane));
                }
                else if (nMode == CSelectTool::MODE_NEW)
                    expected.Free(); // put away when the gesture began
                Take(m_rect);
                m_rect.SetSelectType(nMode);
                Doc().TakeContentChangedFlag();
                const size_t nSteps = m_pPage->GetHistory().m_rgHeads.size();
                const int nMenus = m_h.GetMenuBarAppends();
                Drag(shape.a, {shape.b});
                EXPECT_EQ(Samples(expected), Selection());
                const bool bChanged = !bEmpty || (nMode == CSelectTool::MODE_NEW && bSelection);
                EXPECT_EQ(bChanged, Doc().TakeContentChangedFlag()) << "a shape marks the document changed";
                EXPECT_EQ(nSteps, m_pPage->GetHistory().m_rgHeads.size()) << "no history step";
                EXPECT_EQ(nMenus + 1, m_h.GetMenuBarAppends()) << "the menu bar rebuilt once";
                Palette().SelectTool(nullptr);
            }
}

TEST_F(SelectionToolTest, EscapeStoresTheSelectionAsLastareaAndRemovesIt)
{
    SelectSoft();
    const std::vector<uint8_t> rgBefore = Selection();
    ClickPaletteButton(CToolManagement::ID_FREE_SEL);
    ASSERT_EQ(&m_free, View().GetObject());
    m_h.Key(WXK_ESCAPE);
    EXPECT_EQ(nullptr, View().GetObject());
    EXPECT_EQ(nullptr, Palette().GetCurTool());
    EXPECT_FALSE(PalettePanel().GetItem(CToolManagement::ID_FREE_SEL)->bChecked);
    EXPECT_EQ(std::vector<std::wstring>{Str("Lastarea")}, MaskNames());
    ExpectStoredAsLastarea(rgBefore);
}

// ==================================================================== threads

TEST_F(SelectionToolTest, TheOutlineIsDrawnOnTheRenderThreadWhilePointsAreAppended)
{
    Take(m_polygon);
    const wxRect rcShow = View().GetRectShow();
    CHalvicImage8 canvas;
    ASSERT_TRUE(canvas.Create(uint32_t(rcShow.width), uint32_t(rcShow.height)));
    std::atomic<bool> bDone{false};
    std::atomic<int> nFrames{0};
    // The render pass draws the overlay with the view's lock held.
    std::thread render([&] {
        while (!bDone)
        {
            std::lock_guard<std::recursive_mutex> viewLock(View().m_csLock);
            m_polygon.OnRender(&canvas, 0);
            ++nFrames;
        }
    });
    constexpr int POINTS = 10000;
    // Rows of points two pixels apart, back and forth, kept inside the picture.
    constexpr int ROW_POINTS = 80;
    auto point = [&](int i) {
        const int nRow = i / ROW_POINTS, nCol = i % ROW_POINTS;
        return wxPoint(20 + 2 * (nRow % 2 ? ROW_POINTS - 1 - nCol : nCol), 10 + nRow);
    };
    // The drags take milliseconds: on a busy machine they could all pass before the render thread first runs.
    while (nFrames == 0)
        std::this_thread::yield();
    Press(point(0), /*bLeft=*/false);
    const int nAtPress = nFrames;
    for (int i = 1; i < POINTS; ++i)
        DragTo(point(i), /*bLeft=*/false);
    const size_t nPoints = m_polygon.GetPoints().size();
    while (nFrames == nAtPress)
        std::this_thread::yield();
    bDone = true;
    render.join();
    // The step to the next row is one pixel: those moves add nothing.
    EXPECT_EQ(size_t(POINTS - (POINTS - 1) / ROW_POINTS), nPoints);
    Release(point(POINTS - 1), /*bLeft=*/false);
}
