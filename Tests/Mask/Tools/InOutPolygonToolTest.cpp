// The in/out outline tools on the in/out page, driven through the mask view with mouse and key events: closing a
// polygon near its first vertex or by a double click, the closing tolerance at three zooms, the modifier latched
// before an outline, the take-back of the right button, Escape, free-hand traces of either tool, the cursors, the
// overlay drawn while the render thread reads the outline, ApplyMask's three modes on a table of values with the
// undo step of one channel, and the automatic-apply switch with its setting and its run.
#include "Src/Mask/Tools/MaskInOutPolygon.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"
#include "Src/Mask/Tools/AutoApplyBar.h"
#include "Src/Mask/Tools/MaskFreeSelTool.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Tests/Mask/Pages/InOutMaskPageFixture.h"
#include "Tests/Mask/Tools/BrushTestSupport.h"
#include "Tests/Mask/Tools/OutlineTestPaths.h"

using namespace InOutPageTest;
using OutlineTest::SquarePath;
using Param = CInOutParamPage;

namespace
{
constexpr uint32_t PHOTO_W = 200;
constexpr uint32_t PHOTO_H = 150;
constexpr unsigned short KEY_ESCAPE = 27;

// The triangle most cases draw, well inside the photo.
const CPointI A(40, 30), B(160, 40), C(100, 120);

// The picture the resource object was last asked to build as a cursor.
class CCursorRecorder
{
public:
    // Installs a loader that captures this object's address, so the recorder has to be alive
    // whenever a cursor may be built. Declare it before the first tool is chosen.
    CCursorRecorder()
    {
        // The loader keeps the picture's pointer and hands back an empty cursor: tests compare
        // which picture was requested by address, not what it looks like.
        g_App.m_Resource.SetCursorLoader([this](const char* const* rgszXpm, int, int) {
            m_pLast = rgszXpm;
            return wxCursor();
        });
    }
    // Takes the loader out again, because it holds a pointer to this object and a later cursor
    // request would write into a destroyed recorder.
    ~CCursorRecorder() { g_App.m_Resource.SetCursorLoader(nullptr); }
    // A copy would not be the object the installed loader writes to, and its destructor would
    // remove the loader while the first one still needs it.
    CCursorRecorder(const CCursorRecorder&) = delete;
    CCursorRecorder& operator=(const CCursorRecorder&) = delete;

    // Stays null until a picture is requested through the loader.
    const char* const* m_pLast = nullptr;
};

// Runs the outline tools against a 200 by 150 photo at ratio 1.0. Helpers take image points and
// convert them at the moment of the event, so a test can change the zoom between events. Tests
// choose a tool, send events, then compare the channel's bytes, the history length and the
// worker's jobs.
class InOutPolygonToolTest : public CInOutPageFixture
{
protected:
    // Runs once before the first test of the suite, because SetUp already writes a setting and
    // needs the store to point at the temp folders by then.
    static void SetUpTestSuite() { BrushTest::UseTempSettings(); }

    void SetUp() override
    {
        // A failed ASSERT in the base only returns from the base's own SetUp, so the fatal state
        // has to be checked here before the page is used.
        CInOutPageFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The store outlives a single test, and leaving a tool writes the switch back, so each
        // test starts from a known 1. It must be set before a tool is chosen, since the tool reads
        // it on entry.
        g_Data.WriteProfileInt(Profile::MaskInOutTrimapAutoApply, 1);
        m_pPhoto = TestImages::Ramp16(PHOTO_W, PHOTO_H);
        ASSERT_TRUE(m_pPhoto);
        // Open gets a raw pointer, so the photo is held in a member that lasts for the whole test.
        Open(m_pPhoto.get());
        // At ratio 1.0 an offset of two image pixels is also two view pixels, which the closing
        // tests count on.
        View().SetRatio(1.0);
    }

    CMaskView& View() { return m_page.GetView(); }
    CMaskDoc& Doc() { return m_page.GetDoc(); }
    // The cast is unchecked, so nID must be the id of one of the in/out outline tools.
    CMaskInOutPolygon& Tool(unsigned int nID)
    {
        CMaskTool* p = m_page.FindTool(nID);
        EXPECT_NE(nullptr, p);
        return *static_cast<CMaskInOutPolygon*>(p);
    }
    // Selecting goes through the page, as a tool change does, and the view is checked as well
    // because it is the view that receives the mouse events.
    CMaskInOutPolygon& Choose(unsigned int nID)
    {
        CMaskInOutPolygon& tool = Tool(nID);
        EXPECT_TRUE(m_page.SelectTool(&tool));
        EXPECT_EQ(&tool, View().GetTool());
        return tool;
    }
    // The view's client point over the image point.
    wxPoint At(CPointI p) { return ViewPointOf(p); }
    void Move(CPointI p, int nMods = wxMOD_NONE) { m_h.MouseMove(View(), At(p), nMods); }
    void Click(CPointI p, int nMods = wxMOD_NONE) { m_h.Click(View(), At(p), nMods); }
    // Adds the points as vertices in order. It does not close the outline unless one of the points
    // lands near the first vertex.
    void Clicks(std::initializer_list<CPointI> rg, int nMods = wxMOD_NONE)
    {
        for (const CPointI& p : rg)
            Click(p, nMods);
    }
    // For the outline tool a right press means two things: with an outline in progress it takes
    // the last vertex back, and with none it begins a free-hand trace. This helper is meant for
    // the first case, Trace for the second.
    void RightClick(CPointI p)
    {
        m_h.RightDown(View(), At(p));
        m_h.RightUp(View(), At(p));
    }
    // A drag through the points with the button held (left or right), released at the last.
    void Trace(const std::vector<CPointI>& rg, bool bLeft, int nMods = wxMOD_NONE)
    {
        // The pointer arrives with its modifiers before the button goes down, because the mode of
        // the outline is settled by the state at its start.
        Move(rg.front(), nMods);
        if (bLeft)
            m_h.LeftDown(View(), At(rg.front()), nMods);
        else
            m_h.RightDown(View(), At(rg.front()), nMods);
        // The walk begins with the point of the press itself, so the trace's first move covers no
        // distance.
        for (const CPointI& p : rg)
            Move(p, nMods);
        if (bLeft)
            m_h.LeftUp(View(), At(rg.back()), nMods);
        else
            m_h.RightUp(View(), At(rg.back()), nMods);
    }
    // The coverage of the closed outline through the points, as the tool rasterises it.
    std::vector<uint8_t> Coverage(std::vector<CPointI> rg)
    {
        // PolygonSelection is given the first vertex again as the last entry: A, B, C is passed as
        // the four entries A, B, C, A. The vector is a by-value copy, so the caller's points stay
        // as they were.
        rg.push_back(rg.front());
        // The plane has the photo's size, so its bytes can be compared directly with those of a
        // channel.
        CChannel8 ch;
        EXPECT_TRUE(ch.Create(PHOTO_W, PHOTO_H));
        EXPECT_TRUE(PolygonSelection(rg.data(), int(rg.size()), &ch));
        return std::vector<uint8_t>(ch.m_pBits, ch.m_pBits + ch.m_nbyteSize);
    }
    // Returns a copy, so a snapshot taken before an action can be compared after it. A missing
    // channel and a channel without bits both give an empty vector, which is how the tests ask
    // whether a plane exists.
    std::vector<uint8_t> Bytes(int nChannel)
    {
        const CChannel8* p = Doc().GetChannel(nChannel);
        return p && p->m_pBits ? std::vector<uint8_t>(p->m_pBits, p->m_pBits + p->m_nbyteSize) : std::vector<uint8_t>();
    }
    // A plane in the channel: nValue everywhere.
    void Fill(int nChannel, uint8_t nValue)
    {
        // Writes the channel slot directly, without going through the history, so the fill adds no
        // undo step.
        Doc().m_rgpChannels[size_t(nChannel)] = RectPlane(PHOTO_W, PHOTO_H, CRectI(0, 0, PHOTO_W, PHOTO_H), nValue);
    }
    // Looks the item up at each call, so the answer reflects the panel's present state. A missing
    // item fails the test and reads as disabled.
    bool SwitchEnabled(CMaskInOutPolygon& tool)
    {
        auto pItem = tool.GetPanel().GetItem(AutoApplyBar::ITEM_AUTO_APPLY);
        EXPECT_TRUE(pItem);
        return pItem && pItem->bEnabled;
    }
    // Tests compare this with a baseline taken just before the action, so steps made while opening
    // the photo do not matter.
    int Steps() { return m_page.GetHistory().GetTotalStep(); }

    std::unique_ptr<CHalvicImage16> m_pPhoto;
};

// ==================================================================== closing

TEST_F(InOutPolygonToolTest, ATriangleClosesOnAClickNearItsFirstVertexWhichAddsNoVertex)
{
    CMaskInOutPolygon& tool = Choose(Param::TOOL_IN_POLYGON);
    const int nSteps = Steps();
    Clicks({A, B, C});
    EXPECT_TRUE(tool.m_bSelecting);
    EXPECT_TRUE(tool.IsMouseCapture());
    // The point is (42, 28), two pixels off A on both axes and so inside the tolerance of three
    // that applies at ratio 1.0.
    const CPointI nearA(A.x + 2, A.y - 2);
    Move(nearA);
    EXPECT_TRUE(tool.GetOutline().IsNearStart());
    EXPECT_EQ(TOOL_CURSOR_LASSO_CLOSE, tool.GetOutline().GetCursorType());
    Click(nearA);
    EXPECT_FALSE(tool.m_bSelecting);
    EXPECT_FALSE(tool.IsMouseCapture());
    // A fourth vertex two pixels off the first would change the coverage along the first corner.
    EXPECT_EQ(Coverage({A, B, C}), Bytes(MASK_CHANNEL_INSIDE));
    // Shows that the fourth vertex would have been visible in the bytes; without this the equality
    // above could hold even if the closing click had added one.
    EXPECT_NE(Coverage({A, B, C, nearA}), Bytes(MASK_CHANNEL_INSIDE));
    EXPECT_EQ(nSteps + 1, Steps());
    EXPECT_TRUE(Doc().m_bContentChanged);
}

TEST_F(InOutPolygonToolTest, ADoubleClickAfterTwoVerticesClosesOntoNothing)
{
    CMaskInOutPolygon& tool = Choose(Param::TOOL_IN_POLYGON);
    const int nSteps = Steps();
    // One click and a double click give the vertices A and B, and closing repeats A. Three entries
    // enclose no area, so neither a plane nor an undo step may result.
    Click(A);
    m_h.DoubleClick(View(), At(B));
    EXPECT_FALSE(tool.m_bSelecting);
    EXPECT_TRUE(tool.GetOutline().GetVertices().empty());
    EXPECT_TRUE(Bytes(MASK_CHANNEL_INSIDE).empty()) << "three entries rasterise to nothing";
    EXPECT_EQ(nSteps, Steps());
    // A double click with three vertices closes the triangle.
    Clicks({A, B});
    m_h.DoubleClick(View(), At(C));
    EXPECT_EQ(Coverage({A, B, C}), Bytes(MASK_CHANNEL_INSIDE));
    EXPECT_EQ(nSteps + 1, Steps());
}

TEST_F(InOutPolygonToolTest, TheClosingToleranceFollowsTheZoom)
{
    // Even image points map to view pixels and back exactly at all three zooms.
    const struct
    {
        // The tolerance is three view pixels when zoomed out, which is 3 / 0.5 = 6 image pixels at
        // half size, but it does not shrink below three image pixels at ratio 2.0. At 0.5 the
        // first offset outside is 8 and not 7, because only even points map exactly there.
        double dRatio;
        int nTolerance;
        int nFirstOut; // the nearest offset beyond the tolerance the view can point at
    } rgCases[] = {{0.5, 6, 8}, {1.0, 3, 4}, {2.0, 3, 4}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << "ratio " << c.dRatio);
        CMaskInOutPolygon& tool = Choose(Param::TOOL_OUT_POLYGON);
        View().SetRatio(c.dRatio);
        ASSERT_DOUBLE_EQ(c.dRatio, View().GetRatio());
        const CPointI first(60, 40);
        Clicks({first, {100, 40}, {80, 80}});
        // Off by the full tolerance on both axes and still near, so the test is made per axis and
        // not by distance: at ratio 0.5 this point is about 8.5 pixels away, yet the point 8
        // pixels away on one axis is out.
        Move({first.x + c.nTolerance, first.y - c.nTolerance});
        EXPECT_TRUE(tool.GetOutline().IsNearStart());
        Move({first.x + c.nFirstOut, first.y});
        EXPECT_FALSE(tool.GetOutline().IsNearStart());
        Move({first.x, first.y + c.nFirstOut});
        EXPECT_FALSE(tool.GetOutline().IsNearStart());
        // Drops the open outline so that no round leaves a plane behind for the next one.
        EXPECT_TRUE(tool.OnChar(KEY_ESCAPE));
        // Leaving the tool lets the next round enter it afresh at its own zoom.
        m_page.SelectTool(nullptr);
    }
}

// ==================================================================== the modifier

TEST_F(InOutPolygonToolTest, ShiftHeldBeforeTheFirstClickUnitesAndPressedAfterItDoesNot)
{
    const std::vector<uint8_t> rgTriangle = Coverage({A, B, C});
    const CRectI rcOld(150, 100, 30, 30); // outside the triangle
    for (const bool bBefore : {true, false})
    {
        SCOPED_TRACE(bBefore ? "Shift before" : "Shift after");
        // Each round starts from the old rectangle alone, since the round before has changed the
        // channel.
        Doc().m_rgpChannels[MASK_CHANNEL_INSIDE] = RectPlane(PHOTO_W, PHOTO_H, rcOld);
        CMaskInOutPolygon& tool = Choose(Param::TOOL_IN_POLYGON);
        Move({10, 10});
        if (bBefore)
            m_h.KeyDown(WXK_SHIFT, /*bShift=*/true);
        // The first click fixes the mode for the whole outline. The two rounds differ in whether
        // Shift is down at this point, and in nothing that follows.
        Click(A, bBefore ? wxMOD_SHIFT : wxMOD_NONE);
        if (!bBefore)
            m_h.KeyDown(WXK_SHIFT, /*bShift=*/true);
        EXPECT_EQ(bBefore ? CMaskOutline::KEY_UNITE : CMaskOutline::KEY_REPLACE, tool.GetOutline().GetKeyState());
        // Shift is held for the remaining clicks in both rounds, so a tool that read the modifier
        // when closing would unite in the second round too and fail below.
        Clicks({B, C}, wxMOD_SHIFT);
        m_h.DoubleClick(View(), At(C));
        // Released so the second round does not begin with Shift still down.
        m_h.KeyUp(WXK_SHIFT);
        const CChannel8* p = Doc().GetChannel(MASK_CHANNEL_INSIDE);
        // The pixel (155, 105) lies in the old rectangle and outside the triangle: uniting keeps
        // its 255, replacing clears it to 0.
        EXPECT_EQ(bBefore ? 255 : 0, p->Get(rcOld.x + 5, rcOld.y + 5));
        EXPECT_EQ(rgTriangle[size_t(80) * PHOTO_W + 100], p->Get(100, 80));
        m_page.SelectTool(nullptr);
    }
}

TEST_F(InOutPolygonToolTest, CtrlWithATraceShowsThePlainLassoAndSubtracts)
{
    // Subtracting can only show on a channel that has something to lose, so the plane starts full.
    Fill(MASK_CHANNEL_OUTER, 255);
    CMaskInOutPolygon& tool = Choose(Param::TOOL_OUT_POLYGON);
    Move({10, 10});
    m_h.KeyDown(WXK_CONTROL, false, false, /*bCtrl=*/true);
    EXPECT_EQ(TOOL_CURSOR_LASSO_SUBTRACT, tool.GetOutline().GetCursorType());
    const std::vector<CPointI> rgPath = SquarePath(50, 50, 40);
    Move(rgPath.front(), wxMOD_CONTROL);
    m_h.RightDown(View(), At(rgPath.front()), wxMOD_CONTROL);
    EXPECT_TRUE(tool.GetOutline().IsFreeHand());
    // The cursor goes back to the plain lasso once the trace runs, although the outline still
    // subtracts, as the pixel checks at the end show.
    EXPECT_EQ(TOOL_CURSOR_LASSO, tool.GetOutline().GetCursorType());
    // The wheel zoom is locked for as long as the trace's button is held and must be free again
    // after the release.
    EXPECT_TRUE(View().IsWheelZoomLocked());
    for (const CPointI& p : rgPath)
        Move(p, wxMOD_CONTROL);
    m_h.RightUp(View(), At(rgPath.back()), wxMOD_CONTROL);
    EXPECT_FALSE(View().IsWheelZoomLocked());
    const CChannel8* p = Doc().GetChannel(MASK_CHANNEL_OUTER);
    EXPECT_EQ(0, p->Get(70, 70));
    EXPECT_EQ(255, p->Get(20, 20));
}

TEST_F(InOutPolygonToolTest, OnAChannelWithoutAPlaneAnyModifierReplaces)
{
    const std::vector<uint8_t> rgTriangle = Coverage({A, B, C});
    for (const int nMods : {int(wxMOD_SHIFT), int(wxMOD_CONTROL)})
    {
        SCOPED_TRACE(nMods);
        // The channel object exists but has no bits, which is different from a plane filled with
        // zeros.
        Doc().m_rgpChannels[MASK_CHANNEL_INSIDE] = std::make_shared<CChannel8>();
        CMaskInOutPolygon& tool = Choose(Param::TOOL_IN_POLYGON);
        Move({10, 10}, nMods);
        // The idle state does follow the modifier here, so the replacing seen at the end is
        // decided when the mask is applied.
        EXPECT_NE(CMaskOutline::KEY_REPLACE, tool.GetOutline().GetKeyState());
        Clicks({A, B}, nMods);
        m_h.DoubleClick(View(), At(C));
        // The Ctrl round is the telling one: uniting with nothing would also give the triangle,
        // but subtracting from nothing would leave no coverage at all.
        EXPECT_EQ(rgTriangle, Bytes(MASK_CHANNEL_INSIDE));
        m_page.SelectTool(nullptr);
    }
}

// ==================================================================== taking back and cancelling

TEST_F(InOutPolygonToolTest, TheRightButtonTakesVerticesBackAndTheLastOneAbandonsTheOutline)
{
    CMaskInOutPolygon& tool = Choose(Param::TOOL_IN_POLYGON);
    const int nSteps = Steps();
    Clicks({A, B, C});
    RightClick(C);
    EXPECT_EQ((std::vector<CPointI>{A, B}), tool.GetOutline().GetVertices());
    // This leaves A alone, and an outline of one vertex is still in progress and still holds the
    // mouse. The next right click removes A and ends it.
    RightClick(C);
    EXPECT_TRUE(tool.m_bSelecting);
    EXPECT_TRUE(tool.IsMouseCapture());
    RightClick(C);
    EXPECT_FALSE(tool.m_bSelecting);
    EXPECT_FALSE(tool.IsMouseCapture());
    EXPECT_TRUE(Bytes(MASK_CHANNEL_INSIDE).empty());
    EXPECT_EQ(nSteps, Steps());
}

TEST_F(InOutPolygonToolTest, EscapeCancelsAnOutlineAndIsTakenWhileIdle)
{
    CMaskInOutPolygon& tool = Choose(Param::TOOL_IN_POLYGON);
    // Escape is reported as handled even with nothing to cancel, while an ordinary character is
    // passed on.
    EXPECT_TRUE(tool.OnChar(KEY_ESCAPE)) << "idle";
    EXPECT_FALSE(tool.m_bSelecting);
    EXPECT_FALSE(tool.OnChar('a'));
    Clicks({A, B, C});
    EXPECT_TRUE(tool.OnChar(KEY_ESCAPE));
    EXPECT_FALSE(tool.m_bSelecting);
    EXPECT_FALSE(tool.IsMouseCapture());
    EXPECT_TRUE(tool.GetOutline().GetVertices().empty());
    EXPECT_TRUE(Bytes(MASK_CHANNEL_INSIDE).empty());
    // Leaving the tool drops an outline in progress too, and applies nothing.
    Clicks({A, B, C});
    m_page.SelectTool(nullptr);
    EXPECT_FALSE(tool.m_bSelecting);
    EXPECT_FALSE(tool.IsMouseCapture());
    EXPECT_TRUE(Bytes(MASK_CHANNEL_INSIDE).empty());
}

TEST_F(InOutPolygonToolTest, TheFreeSelectionToolTracesWithEitherButton)
{
    CMaskInOutPolygon& tool = Choose(Param::TOOL_IN_FREE);
    // The free selection tool is in free-hand mode from the moment it is chosen; the outline tool
    // enters that mode with a right press and leaves it after the trace.
    EXPECT_TRUE(tool.GetOutline().IsFreeHand());
    Move({5, 5});
    EXPECT_EQ(TOOL_CURSOR_PENCIL, tool.GetOutline().GetCursorType());
    const int nSteps = Steps();
    Trace(SquarePath(20, 20, 40), /*bLeft=*/true);
    EXPECT_FALSE(tool.m_bSelecting);
    EXPECT_EQ(255, Doc().GetChannel(MASK_CHANNEL_INSIDE)->Get(40, 40));
    EXPECT_EQ(0, Doc().GetChannel(MASK_CHANNEL_INSIDE)->Get(100, 100));
    EXPECT_TRUE(tool.GetOutline().IsFreeHand()) << "the free-hand cursors stay";
    Trace(SquarePath(80, 80, 40), /*bLeft=*/false);
    EXPECT_EQ(0, Doc().GetChannel(MASK_CHANNEL_INSIDE)->Get(40, 40)) << "replaced";
    EXPECT_EQ(255, Doc().GetChannel(MASK_CHANNEL_INSIDE)->Get(100, 100));
    // Both traces were applied, each with its own step, and the second replaced the first because
    // no modifier was held.
    EXPECT_EQ(nSteps + 2, Steps());
    // The outline tool traces with its right button only; its left button clicks vertices.
    CMaskInOutPolygon& polygon = Choose(Param::TOOL_IN_POLYGON);
    Trace(SquarePath(20, 20, 40), /*bLeft=*/false);
    EXPECT_EQ(255, Doc().GetChannel(MASK_CHANNEL_INSIDE)->Get(40, 40));
    EXPECT_FALSE(polygon.GetOutline().IsFreeHand());
}

TEST_F(InOutPolygonToolTest, TheCursorReachesTheWindow)
{
    // Created before the tool is chosen, so a cursor requested during the selection is recorded
    // too.
    CCursorRecorder recorder;
    Choose(Param::TOOL_IN_POLYGON);
    const struct
    {
        int nMods;
        int nCursor;
    } rgCases[] = {
        {wxMOD_NONE, TOOL_CURSOR_LASSO}, {wxMOD_SHIFT, TOOL_CURSOR_LASSO_ADD},
        {wxMOD_CONTROL, TOOL_CURSOR_LASSO_SUBTRACT},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nCursor);
        // The x position depends on the cursor number, so the pointer really moves in each case.
        Move({30 + c.nCursor, 30}, c.nMods);
        // A cursor is either a picture, recognised by the address of its data, or a stock cursor
        // that the harness reports; the loader sees just the first kind.
        const ToolCursor::ENTRY entry = ToolCursor::Lookup(c.nCursor);
        if (entry.kind == ToolCursor::Kind::Picture)
            EXPECT_EQ(entry.rgszXpm, recorder.m_pLast);
        else
            EXPECT_EQ(entry.nStock, m_h.GetStandardCursor());
    }
}

// ==================================================================== drawing

TEST_F(InOutPolygonToolTest, TheOverlayShowsThePolylineAndTheRubberBand)
{
    CMaskInOutPolygon& tool = Choose(Param::TOOL_IN_POLYGON);
    const wxRect rcShow = View().GetRectShow();
    CHalvicImage8 canvas;
    ASSERT_TRUE(canvas.Create(uint32_t(rcShow.width), uint32_t(rcShow.height)));
    auto Drawn = [&](CPointI p) {
        // The canvas is wiped before each probe, otherwise pixels from an earlier pass would count
        // as drawn.
        std::fill_n(canvas.m_pBits, size_t(canvas.m_nWidth) * canvas.m_nHeight, CPixel8());
        tool.OnRender(&canvas, 0);
        const wxPoint s = tool.LogicToScreen(wxPoint(p.x, p.y));
        return canvas.GetPixel(s.x, s.y).a != 0;
    };
    EXPECT_FALSE(Drawn(A)) << "idle";
    Clicks({A, B});
    // Moves without clicking, so C is the loose end of the rubber band and not a vertex. The
    // probes are the midpoints (100, 35), (130, 80) and (70, 75) of the three sides.
    Move(C);
    EXPECT_TRUE(Drawn({(A.x + B.x) / 2, (A.y + B.y) / 2})) << "the polyline";
    EXPECT_TRUE(Drawn({(B.x + C.x) / 2, (B.y + C.y) / 2})) << "the rubber band";
    EXPECT_FALSE(Drawn({(A.x + C.x) / 2, (A.y + C.y) / 2})) << "no closing edge";
}

TEST_F(InOutPolygonToolTest, TheRenderThreadReadsTheOutlineWhileTheMainThreadBuildsIt)
{
    CMaskInOutPolygon& tool = Choose(Param::TOOL_OUT_POLYGON);
    const wxRect rcShow = View().GetRectShow();
    CHalvicImage8 canvas;
    ASSERT_TRUE(canvas.Create(uint32_t(rcShow.width), uint32_t(rcShow.height)));
    std::atomic<bool> bStop{false};
    std::atomic<int> nRenders{0};
    // The render loop's part: the overlay drawn under the view's lock, as often as it can.
    std::thread render([&] {
        // Between here and the join the main thread must not return early, so no ASSERT belongs
        // there: destroying a thread that is still joinable ends the program.
        while (!bStop)
        {
            // The lock is taken and released for each pass, which gives the main thread a chance
            // to change the outline between two renders.
            View().Lock(true);
            tool.OnRender(&canvas, 0);
            View().Lock(false);
            ++nRenders;
        }
    });
    for (int nRound = 0; nRound < 20; ++nRound)
    {
        // A round covers each way the vertex list changes: it grows to three, the right click
        // removes C, a click puts C back, and the click on A closes the outline and empties the
        // list.
        Clicks({A, B, C});
        Move({A.x + 30, A.y + 30});
        RightClick(C);
        Click(C);
        Click(A);
    }
    // The thread uses the canvas, the counter and this flag by reference, so it is stopped and
    // joined before they go out of scope.
    bStop = true;
    render.join();
    EXPECT_GT(nRenders.load(), 0);
    EXPECT_FALSE(tool.m_bSelecting);
}

// ==================================================================== applying

TEST_F(InOutPolygonToolTest, ApplyMaskReplacesUnitesAndSubtractsByTheTable)
{
    // Hand-worked: unite c + (255 - c) s / 255, subtract c - c s / 255, both in integers.
    const struct
    {
        // For c 128 and s 128, unite gives 128 + 127 * 128 / 255 = 128 + 63 = 191 and subtract
        // gives 128 - 128 * 128 / 255 = 128 - 64 = 64. The division truncates, which is why c 254
        // with s 1 stays 254 when subtracting.
        uint8_t c, s;
        uint8_t nUnite, nSubtract;
    } rgCases[] = {
        {0, 0, 0, 0},         {0, 1, 1, 0},         {0, 128, 128, 0},     {0, 254, 254, 0},     {0, 255, 255, 0},
        {1, 0, 1, 1},         {1, 1, 1, 1},         {1, 128, 128, 1},     {1, 254, 254, 1},     {1, 255, 255, 0},
        {128, 0, 128, 128},   {128, 1, 128, 128},   {128, 128, 191, 64},  {128, 254, 254, 1},   {128, 255, 255, 0},
        {254, 0, 254, 254},   {254, 1, 254, 254},   {254, 128, 254, 127}, {254, 254, 254, 1},   {254, 255, 255, 0},
        {255, 0, 255, 255},   {255, 1, 255, 254},   {255, 128, 255, 127}, {255, 254, 255, 1},   {255, 255, 255, 0},
    };
    CMaskInOutPolygon& tool = Choose(Param::TOOL_IN_POLYGON);
    CChannel8 coverage;
    ASSERT_TRUE(coverage.Create(PHOTO_W, PHOTO_H));
    std::fill_n(coverage.m_pBits, coverage.m_nbyteSize, uint8_t(0));
    // Case i sits at pixel (i, 0), with c in the returned plane and s in the shared coverage. The
    // table must therefore not grow beyond the photo's width.
    auto Before = [&] {
        auto p = RectPlane(PHOTO_W, PHOTO_H, CRectI(0, 0, 0, 0));
        for (size_t i = 0; i < std::size(rgCases); ++i)
        {
            p->Set(int(i), 0, rgCases[i].c);
            coverage.Set(int(i), 0, rgCases[i].s);
        }
        return p;
    };
    const struct
    {
        const char* pszMode;
        bool bShift, bCtrl;
    } rgModes[] = {{"replace", false, false}, {"unite", true, false}, {"subtract", false, true}};
    for (const auto& m : rgModes)
    {
        SCOPED_TRACE(m.pszMode);
        Doc().m_rgpChannels[MASK_CHANNEL_INSIDE] = Before();
        // Records the prepared plane first, so that the undo at the end has this state to return
        // to. The step count is read after it and so covers ApplyMask alone.
        ASSERT_TRUE(m_page.GetHistory().Backup(MASK_HIS_CHANNEL, L"before", MASK_CHANNEL_INSIDE, nullptr));
        const std::vector<uint8_t> rgBefore = Bytes(MASK_CHANNEL_INSIDE);
        const int nSteps = Steps();
        // ApplyMask takes no mode argument. The mode comes from the modifiers of this move, so it
        // has to precede the call.
        Move({10, 10}, (m.bShift ? wxMOD_SHIFT : 0) | (m.bCtrl ? wxMOD_CONTROL : 0));
        // Cleared so that the check after the call sees the flag set by ApplyMask itself.
        Doc().m_bContentChanged = false;
        ASSERT_TRUE(tool.ApplyMask(&coverage));
        EXPECT_TRUE(Doc().m_bContentChanged);
        const CChannel8* p = Doc().GetChannel(MASK_CHANNEL_INSIDE);
        for (size_t i = 0; i < std::size(rgCases); ++i)
        {
            const auto& c = rgCases[i];
            SCOPED_TRACE(testing::Message() << "c " << int(c.c) << " s " << int(c.s));
            const uint8_t nWant = m.bShift ? c.nUnite : m.bCtrl ? c.nSubtract : c.s;
            EXPECT_EQ(nWant, p->Get(int(i), 0));
        }
        // One step of that channel; undo gives the channel back exactly.
        ASSERT_EQ(nSteps + 1, Steps());
        EXPECT_EQ(MASK_HIS_CHANNEL, m_page.GetHistory().m_rgIndex.back().nType);
        m_page.Undo();
        EXPECT_EQ(rgBefore, Bytes(MASK_CHANNEL_INSIDE));
    }
}

TEST_F(InOutPolygonToolTest, ApplyMaskRefusesAChannelBeyondTheListAndACoverageOfAnotherSize)
{
    CMaskInOutPolygon& tool = Choose(Param::TOOL_IN_POLYGON);
    CChannel8 coverage;
    ASSERT_TRUE(coverage.Create(PHOTO_W, PHOTO_H));
    std::fill_n(coverage.m_pBits, coverage.m_nbyteSize, uint8_t(200));
    const int nSteps = Steps();
    // The count is the first index past the end, and -1 below tests the other side of the range.
    tool.m_nChannel = Doc().GetChannelCount();
    EXPECT_FALSE(tool.ApplyMask(&coverage));
    tool.m_nChannel = -1;
    EXPECT_FALSE(tool.ApplyMask(&coverage));
    // The channel is valid again from here, so the refusals that follow are due to the coverage
    // and not to the index.
    tool.m_nChannel = MASK_CHANNEL_INSIDE;
    CChannel8 small;
    ASSERT_TRUE(small.Create(PHOTO_W - 1, PHOTO_H));
    EXPECT_FALSE(tool.ApplyMask(&small));
    EXPECT_FALSE(tool.ApplyMask(nullptr));
    EXPECT_EQ(nSteps, Steps());
    // The channels had no planes to begin with, so a refused call must not have created one
    // either.
    for (int n = 0; n < Doc().GetChannelCount(); ++n)
        EXPECT_TRUE(Bytes(n).empty());
}

// ==================================================================== automatic apply

TEST_F(InOutPolygonToolTest, TheSwitchIsReadOnEntryToggledByItsItemAndWrittenOnLeave)
{
    // Replaces the 1 written by SetUp, and does so before the tool is chosen because the switch is
    // read on entry.
    g_Data.WriteProfileInt(Profile::MaskInOutTrimapAutoApply, 0);
    CMaskInOutPolygon& tool = Choose(Param::TOOL_OUT_POLYGON);
    EXPECT_FALSE(tool.IsAutoApply());
    auto pItem = tool.GetPanel().GetItem(AutoApplyBar::ITEM_AUTO_APPLY);
    ASSERT_TRUE(pItem);
    const CHalvicImage8* pOff = g_App.m_BasicRes.m_listIcons.At(IconIndex::CHECKBOX_FIRST);
    const CHalvicImage8* pOn = g_App.m_BasicRes.m_listIcons.At(IconIndex::CHECKBOX_FIRST + 1);
    ASSERT_TRUE(pOff && pOn);
    // Compares the item's picture with the icon by content, since the item's image is an object of
    // its own and addresses would not match.
    auto Shows = [&](const CHalvicImage8* pIcon) {
        return pItem->imgIcon.m_pBits && pItem->imgIcon.m_nWidth == pIcon->m_nWidth &&
               std::memcmp(pItem->imgIcon.m_pBits, pIcon->m_pBits,
                           size_t(pIcon->m_nWidth) * pIcon->m_nHeight * sizeof(CPixel8)) == 0;
    };
    EXPECT_TRUE(Shows(pOff));
    wxSharedPtr<SPRITE_MES> pMes(new SPRITE_MES);
    pMes->nMessage = MSG_PANEL_CLICKED;
    pMes->wParam = AutoApplyBar::ITEM_AUTO_APPLY;
    // Hands the tool the panel's click message directly, so the test needs no position of the item
    // on screen.
    tool.ProcessMessage(pMes);
    EXPECT_TRUE(tool.IsAutoApply());
    EXPECT_TRUE(Shows(pOn));
    EXPECT_EQ(0, g_Data.GetProfileInt(Profile::MaskInOutTrimapAutoApply)) << "written on leave only";
    m_page.SelectTool(nullptr);
    EXPECT_EQ(1, g_Data.GetProfileInt(Profile::MaskInOutTrimapAutoApply));
}

TEST_F(InOutPolygonToolTest, TheFirstInsideOutlineRunsNoExtractionAndLeavesTheSwitchDisabled)
{
    CMaskInOutPolygon& tool = Choose(Param::TOOL_IN_POLYGON);
    // The setting is on, so the missing extraction below comes from the absent outer mask and not
    // from the switch.
    ASSERT_TRUE(tool.IsAutoApply());
    EXPECT_FALSE(SwitchEnabled(tool));
    Clicks({A, B});
    m_h.DoubleClick(View(), At(C));
    // Pending events are handled first, so that an empty job list is not just a run that has yet
    // to start.
    m_h.Pump();
    ASSERT_FALSE(Bytes(MASK_CHANNEL_INSIDE).empty());
    EXPECT_TRUE(m_worker.Jobs().empty());
    EXPECT_FALSE(SwitchEnabled(tool));
}

TEST_F(InOutPolygonToolTest, WithBothMasksAClosedOutlineStartsOneRunAndTheToolStaysCurrent)
{
    // Gives the page an inside mask alone. The outline drawn next supplies the outer one, and with
    // both present the switch becomes usable.
    Mark(RectPlane(PHOTO_W, PHOTO_H, CRectI(90, 60, 20, 20)), nullptr);
    CMaskInOutPolygon& tool = Choose(Param::TOOL_OUT_POLYGON);
    EXPECT_FALSE(SwitchEnabled(tool));
    Clicks({{20, 10}, {180, 10}, {180, 140}, {20, 140}});
    m_h.DoubleClick(View(), At({20, 140}));
    m_h.Pump();
    EXPECT_TRUE(SwitchEnabled(tool));
    EXPECT_EQ(1u, m_worker.Jobs().size());
    EXPECT_EQ(&tool, View().GetTool());
    // With the switch off the next outline runs nothing.
    ASSERT_TRUE(m_worker.RunToEnd());
    m_h.Pump();
    wxSharedPtr<SPRITE_MES> pMes(new SPRITE_MES);
    pMes->nMessage = MSG_PANEL_CLICKED;
    pMes->wParam = AutoApplyBar::ITEM_AUTO_APPLY;
    // The switch was on from SetUp, so this one click turns it off.
    tool.ProcessMessage(pMes);
    Clicks({{30, 20}, {170, 20}});
    m_h.DoubleClick(View(), At({100, 130}));
    m_h.Pump();
    // The list keeps finished runs, so a count that is still one means the second outline started
    // nothing.
    EXPECT_EQ(1u, m_worker.Jobs().size());
}
} // namespace
