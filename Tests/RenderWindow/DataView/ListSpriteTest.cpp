// The list sprite: layout by show mode, cells placed only by a layout and sliding to new places, selection by mode
// with its messages, clicks, double clicks, the drag that scrolls and the one that becomes a rubber band, the hover
// fade and its tip messages, the keyboard cursor, scrolling by bar messages and the wheel, and the drawing of
// backgrounds, frames, reflections and cells leaving the canvas.
#include "Lib/RenderWindow/DataView/ListSprite.h"

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/DataView/ListSpriteFixture.h"

using namespace ListSpriteTest;

namespace
{
// Gives each test a list that is created but still empty, because whether a cell is placed depends
// on the calls that follow: Fill adds items and lays them out, while AddItems alone leaves the
// cells unplaced.
class ListSpriteTestF : public CListFixture
{
protected:
    void SetUp() override
    {
        CListFixture::SetUp();
        CreateList(m_list);
    }
    // n items laid out with the cells at their places.
    void Fill(int n)
    {
        AddItems(m_list, n);
        m_list.Sort();
    }
    // nIndex must be in the list: GetItem gives nullptr for an index outside it, and the pointer
    // is used unchecked.
    int Hover(int nIndex) const { return m_list.GetItem(nIndex)->m_nHoverAlpha; }

    COpenList m_list;
};

// The colour is read from the loaded skin and returned by value, so the expectations follow the
// skin instead of repeating its numbers.
CPixel8 Skin(int n)
{
    return g_App.m_Skin.m_rgSkinColor[n];
}
} // namespace

// ==================================================================== layout

TEST_F(ListSpriteTestF, LayoutFollowsTheShowModeAndTheListWidth)
{
    // Each row is one layout of ten items. With three columns item 4 stands in column 4 % 3 = 1 of
    // row 4 / 3 = 1, at (110, 130), and ten items round up to four rows, 4 * 130 = 520. Widths 320
    // and 319 sit on either side of a column: 330 / 110 = 3, but 329 / 110 = 2.
    struct CASE
    {
        int nMode, nWidth;
        wxSize size;
        int nColumns, nContent;
        wxPoint ptItem4;
    } rgCases[] = {
        // Columns take (width + 10) / cell width: cells may reach into the last 10 pixels.
        {CListSprite::SHOW_ICONS, 400, {110, 130}, 3, 4 * 130, {110, 130}},
        {CListSprite::SHOW_ICONS, 320, {110, 130}, 3, 4 * 130, {110, 130}},
        {CListSprite::SHOW_ICONS, 319, {110, 130}, 2, 5 * 130, {0, 260}},
        {CListSprite::SHOW_LARGE, 400, {210, 230}, 1, 10 * 230, {0, 920}},
        {CListSprite::SHOW_ROWS, 500, {240, 60}, 2, 5 * 60, {0, 120}},
        {CListSprite::SHOW_LINES, 300, {298, 20}, 1, 10 * 20, {0, 80}},
    };
    Fill(10);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << "mode " << c.nMode << " width " << c.nWidth);
        // The first three cases keep SHOW_ICONS, so between them the width alone must change the
        // columns.
        m_list.MoveSprite(LIST_X, LIST_Y, c.nWidth, LIST_H);
        m_list.SetShowMode(c.nMode);
        EXPECT_EQ(c.size, m_list.GetItemSize());
        EXPECT_EQ(c.nColumns, m_list.GetColumns());
        EXPECT_EQ(c.nContent, m_list.GetContentHeight());
        EXPECT_EQ(c.ptItem4, m_list.GetItem(4)->m_ptTarget);
        EXPECT_EQ(c.size, m_list.GetItem(4)->m_size);
        // The bar shows only for content higher than the view: SHOW_ROWS gives 5 * 60 = 300,
        // exactly LIST_H, and needs none.
        EXPECT_EQ(c.nContent > LIST_H, m_list.GetScrollBar().IsVisible(false));
        // The bar keeps its 17 pixels at the right edge in the cases where it is hidden too.
        EXPECT_EQ(wxRect(c.nWidth - 17, 0, 17, LIST_H), m_list.GetScrollBar().m_rectInParent);
    }
    // A mode the list does not know keeps the cell size it has.
    m_list.SetShowMode(CListSprite::SHOW_ROWS);
    // The loop ended with cells of 298 x 20, so 240 x 60 can only come from the SHOW_ROWS call
    // above.
    m_list.SetShowMode(7);
    EXPECT_EQ(wxSize(240, 60), m_list.GetItemSize());
}

TEST_F(ListSpriteTestF, ItemsAppearOnlyAfterALayoutAndSlideInUnlessAnimationIsOff)
{
    AddItems(m_list, 4);
    // Frames alone must not place anything: three run with the items added but no Sort,
    // SetShowMode or MoveSprite since.
    m_h.m_driver.Run(3);
    EXPECT_FALSE(m_list.GetItem(2)->IsPlaced()) << "no layout yet";
    EXPECT_FALSE(m_list.GetItem(2)->m_bDrawn);

    m_list.SetShowMode(CListSprite::SHOW_ICONS);
    // (-100, -100) is where the slide starts; the target of item 2 is column 2 of row 0, at x = 2
    // * 110 = 220.
    EXPECT_EQ(wxPoint(-100, -100), m_list.GetItem(2)->m_ptCurrent) << "SetShowMode lets the cells slide in";
    m_h.m_driver.Step();
    const wxPoint ptAfterOne = m_list.GetItem(2)->m_ptCurrent;
    // Both bounds are strict: after one frame the cell must have left its start and not yet be at
    // its target.
    EXPECT_GT(ptAfterOne.x, -100);
    EXPECT_LT(ptAfterOne.x, 220);
    // Forty frames are more than the slide needs, so the check does not depend on its exact speed.
    m_h.m_driver.Run(40);
    EXPECT_EQ(wxPoint(220, 0), m_list.GetItem(2)->m_ptCurrent);

    COpenList still;
    // A fresh list is needed, since the cells of m_list are placed by now and could not show a
    // first placement.
    ASSERT_TRUE(still.Create(&m_parent, nullptr, 8, wxRect(0, 0, LIST_W, LIST_H), 2));
    Adopt(still);
    still.DisablePosAnimation();
    AddItems(still, 4);
    // The rectangle is the one given to Create, so the call changes no size and serves only as the
    // layout that places the cells.
    still.MoveSprite(0, 0, LIST_W, LIST_H);
    m_h.m_driver.Step();
    EXPECT_EQ(wxPoint(220, 0), still.GetItem(2)->m_ptCurrent) << "without animation the cell jumps";

    // ASSERT, because GetItem(4) below would be nullptr if the item were not added at index 4.
    ASSERT_EQ(4, still.AddItem(L"item 4", nullptr, 4));
    still.Sort();
    // No frame runs between Sort and this check. Item 4 belongs in column 1 of row 1.
    EXPECT_EQ(wxPoint(110, 130), still.GetItem(4)->m_ptCurrent) << "Sort places at once";
}

// The new width of 300 gives (300 + 10) / 110 = 2 columns. Item 3 then stands in column 1 of row 1
// and item 4 in column 0 of row 2, which yields one move along a single axis and one along both.
TEST_F(ListSpriteTestF, OnlyCellsMovingBothWaysSlideAndEachStepClosesIn)
{
    Fill(5);
    m_h.m_driver.Step();
    // From three columns to two: item 3 moves from (0, 130) to (110, 130), only sideways; item 4 from (110, 130)
    // to (0, 260), both ways.
    m_list.MoveSprite(LIST_X, LIST_Y, 300, LIST_H);
    m_h.m_driver.Step();
    EXPECT_EQ(wxPoint(110, 130), m_list.GetItem(3)->m_ptCurrent) << "a move along one axis jumps";
    wxPoint pt = m_list.GetItem(4)->m_ptCurrent;
    EXPECT_NE(wxPoint(0, 260), pt);
    // Starts at 1 for the frame already run above.
    int nFrames = 1;
    // The limit of 50 ends the loop if the cell never arrives; the check after it then fails
    // instead of the test hanging.
    while (m_list.GetItem(4)->m_ptCurrent != wxPoint(0, 260) && nFrames < 50)
    {
        const wxPoint ptBefore = m_list.GetItem(4)->m_ptCurrent;
        m_h.m_driver.Step();
        const wxPoint ptNow = m_list.GetItem(4)->m_ptCurrent;
        // x falls from 110 to 0 while y rises from 130 to 260. Equality is allowed, since with
        // whole pixels one coordinate can stand still for a frame, but a step back is not.
        EXPECT_LE(ptNow.x, ptBefore.x);
        EXPECT_GE(ptNow.y, ptBefore.y);
        ++nFrames;
    }
    EXPECT_EQ(wxPoint(0, 260), m_list.GetItem(4)->m_ptCurrent);
    EXPECT_GT(nFrames, 2) << "the move is animated over several frames";
}

// ==================================================================== selection

TEST_F(ListSpriteTestF, SelectItemByModeAndItsMessage)
{
    // Mode 0 keeps a selection that holds the item, 1 is the range, 2 the toggle and 3 the
    // replacement. With "x.x..." and item 4 the range starts at 0, not at 2, and gives "xxxxx."; a
    // selected item above the clicked one becomes the other end only when none is below, as
    // "....x." and item 1 give 1 .. 4.
    struct CASE
    {
        const char* pszName;
        // An 'x' is a selected item and a '.' one that is not, in list order.
        std::string szBefore;
        int nIndex, nMode;
        std::string szAfter;
        // What the parent receives: the message number, then the index and the item's name, or 0
        // where the index has no item. The message also comes when the selection stays as it was,
        // as for the range on no item; only a plain click on a selected item posts nothing.
        std::string szPosted;
    } rgCases[] = {
        {"keep on a selected item", ".x.x.", 1, 0, ".x.x.", ""},
        {"keep on another item", ".x.x.", 2, 0, "..x..", "93(2,item2)"},
        {"replace", ".x.x.", 1, 3, ".x...", "93(1,item1)"},
        {"replace with nothing", ".x.x.", -1, 3, ".....", "93(-1,0)"},
        {"keep on empty space", ".x.x.", -1, 0, ".....", "93(-1,0)"},
        {"range from the lowest selected below", "x.x...", 4, 1, "xxxxx.", "93(4,item4)"},
        {"range with selections on both sides", ".x...x", 3, 1, ".xxx.x", "93(3,item3)"},
        {"range up to the first selected above", "....x.", 1, 1, ".xxxx.", "93(1,item1)"},
        {"range with nothing selected", "......", 2, 1, "..x...", "93(2,item2)"},
        {"range on no item", "x.....", 9, 1, "x.....", "93(9,0)"},
        {"toggle off", "x.x", 0, 2, "..x", "93(0,item0)"},
        {"toggle on", "x.x", 1, 2, "xxx", "93(1,item1)"},
        {"unknown mode", "x.x", 1, 7, "x.x", "93(1,item1)"},
    };
    Fill(6);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        SetSelection(m_list, c.szBefore);
        // Drops whatever preparing the selection posted, so the comparison below sees the messages
        // of SelectItem alone.
        m_h.ClearMessages();
        m_list.SelectItem(c.nIndex, c.nMode);
        // The list has six items, and shorter strings are filled up with dots: "..x" becomes
        // "..x...". A string longer than six would wrap the unsigned difference.
        EXPECT_EQ(c.szAfter + std::string(6 - c.szAfter.size(), '.'), Selection(m_list));
        EXPECT_EQ(c.szPosted, ToParent(m_list, MSG_LIST_SELECTION));
    }
}

// Range and toggle fall back to the plain mode here: a range from item 0 to item 3 would select
// four items, but only item 3 is left.
TEST_F(ListSpriteTestF, WithoutMultipleSelectionShiftAndCtrlSelectOneItem)
{
    Fill(6);
    m_list.DisableMultipleSelection();
    SetSelection(m_list, "x.....");
    m_list.SelectItem(3, CListSprite::SELECT_RANGE);
    EXPECT_EQ("...x..", Selection(m_list));
    m_list.SelectItem(4, CListSprite::SELECT_TOGGLE);
    EXPECT_EQ("....x.", Selection(m_list));
    m_h.ClearMessages();
    // With multiple selection this toggle would clear item 4.
    m_list.SelectItem(4, CListSprite::SELECT_TOGGLE);
    EXPECT_EQ("....x.", Selection(m_list)) << "a plain click on a selected item keeps it";
    EXPECT_EQ("", ToParent(m_list, MSG_LIST_SELECTION));
}

TEST_F(ListSpriteTestF, ClicksSelectByModifierAndDoubleClicksActivate)
{
    Fill(6);
    // The clicks build on each other: 1 alone, then Shift on 4 fills 1 .. 4, then Ctrl takes 2
    // out, which leaves a gap that the plain click on 3 must not disturb.
    m_h.Click(m_list, Centre(m_list, 1));
    EXPECT_EQ(".x....", Selection(m_list));
    m_h.Click(m_list, Centre(m_list, 4), wxMOD_SHIFT);
    EXPECT_EQ(".xxxx.", Selection(m_list));
    m_h.Click(m_list, Centre(m_list, 2), wxMOD_CONTROL);
    EXPECT_EQ(".x.xx.", Selection(m_list));
    m_h.ClearMessages();
    m_h.Click(m_list, Centre(m_list, 3));
    EXPECT_EQ(".x.xx.", Selection(m_list)) << "a plain click on a selected item keeps the selection";
    EXPECT_EQ("", ToParent(m_list, MSG_LIST_SELECTION));
    // The gap between cells (within 5 pixels of a cell's edge) is empty space.
    m_h.Click(m_list, wxPoint(CELL_W - 2, 50));
    EXPECT_EQ("......", Selection(m_list));
    EXPECT_EQ("93(-1,0)", ToParent(m_list, MSG_LIST_SELECTION));

    m_h.ClearMessages();
    m_h.DoubleClick(m_list, Centre(m_list, 5));
    EXPECT_EQ("94(5,item5)", ToParent(m_list, MSG_LIST_ACTIVATE));
    m_h.ClearMessages();
    // The point falls in column 1 of row 2, where item 7 would stand; the list ends at item 5.
    m_h.DoubleClick(m_list, wxPoint(200, 280));
    EXPECT_EQ("94(-1,0)", ToParent(m_list, MSG_LIST_ACTIVATE)) << "empty space activates -1";
}

TEST_F(ListSpriteTestF, APressDragsTheListUntilItMovesFiftySidewaysThenItIsARubberBand)
{
    Fill(12); // 4 rows of 130: 520 pixels, 220 to scroll
    // Starting in the middle leaves room to drag both ways: 100 pixels above and 120 below.
    m_list.ScrollTo(100);
    m_h.LeftDown(m_list, wxPoint(60, 200));
    // 49 pixels sideways is one short of the band, so the move scrolls: 100 + 200 - 170 = 130.
    DragMove(m_list, wxPoint(60 + 49, 170));
    EXPECT_EQ(130, m_list.GetScrollOffset().y) << "offset at the press + press y - y";
    EXPECT_EQ(CListSprite::PRESS_DOWN, m_list.GetPressState());
    // 100 + 200 - 400 = -100, which is held at 0. This also leaves the offset at 0, on which the
    // cell centres used for the band below depend.
    DragMove(m_list, wxPoint(60 + 49, 400));
    EXPECT_EQ(0, m_list.GetScrollOffset().y) << "clamped at the top";

    // The pointer is back at the height of the press, so the sideways distance alone, exactly 50,
    // must make the band.
    DragMove(m_list, wxPoint(60 + 50, 200));
    EXPECT_EQ(CListSprite::PRESS_RUBBER_BAND, m_list.GetPressState());
    m_h.ClearMessages();
    // From (60, 200) to (300, 20): centres at x 55, 165, 275 and y 65, 195 in the view: items 1, 2, 4 and 5.
    DragMove(m_list, wxPoint(300, 20));
    // Dragging upwards still gives a rectangle with positive sizes: the top is the smaller y, 20,
    // and the height is 200 - 20.
    EXPECT_EQ(wxRect(60, 20, 240, 180), m_list.GetRubberBand());
    EXPECT_EQ(".xx.xx......", Selection(m_list));
    EXPECT_EQ("", ToParent(m_list, MSG_LIST_SELECTION)) << "the band selects without messages";
    m_h.m_driver.Step();
    // The release ends the band but must not be taken for a click, which would change the
    // selection and post a message.
    m_h.LeftUp(m_list, wxPoint(300, 20));
    EXPECT_EQ(CListSprite::PRESS_IDLE, m_list.GetPressState());
    EXPECT_EQ(wxRect(), m_list.GetRubberBand());
    EXPECT_EQ(".xx.xx......", Selection(m_list));
    EXPECT_EQ("", ToParent(m_list, MSG_LIST_SELECTION));
}

TEST_F(ListSpriteTestF, LosingTheCaptureDropsThePress)
{
    Fill(6);
    m_h.LeftDown(m_list, wxPoint(60, 200));
    // 140 pixels sideways in a single move are enough for the band; no smaller moves are needed
    // before it.
    DragMove(m_list, wxPoint(200, 20));
    ASSERT_EQ(CListSprite::PRESS_RUBBER_BAND, m_list.GetPressState());
    // The loss of the capture has to undo the press by itself, with no button release after it.
    m_list.OnLossMouseCapture();
    EXPECT_EQ(CListSprite::PRESS_IDLE, m_list.GetPressState());
    EXPECT_EQ(wxRect(), m_list.GetRubberBand());
}

// ==================================================================== hover

TEST_F(ListSpriteTestF, HoverAlphaRisesToItsTopAndHalvesAwayWithTipMessages)
{
    Fill(3);
    m_h.m_driver.Step();
    m_h.MouseMove(m_list, Centre(m_list, 0));
    ASSERT_EQ(0, m_list.GetHoveredIndex());
    std::vector<int> rgUp;
    for (int i = 0; i < 13; i++)
    {
        m_h.m_driver.Step();
        rgUp.push_back(Hover(0));
    }
    // The first frame jumps to 64, each later one adds 14, and the last is cut to the top: 218 +
    // 14 = 232 becomes 220.
    const std::vector<int> rgExpectedUp = {64, 78, 92, 106, 120, 134, 148, 162, 176, 190, 204, 218, 220};
    EXPECT_EQ(rgExpectedUp, rgUp);
    // The message goes to the list itself, not to its parent; its first number is 1 at the top and
    // 0 when the fade has ended.
    EXPECT_EQ("95(1,item0)", Posted(m_list, &m_list, MSG_LIST_HOVER_TOP)) << "once, when the top is reached";

    m_h.ClearMessages();
    m_h.MouseMove(m_list, wxPoint(380, 280)); // empty space: no cell hovered
    EXPECT_EQ(-1, m_list.GetHoveredIndex());
    std::vector<int> rgDown;
    for (int i = 0; i < 9; i++)
    {
        m_h.m_driver.Step();
        rgDown.push_back(Hover(0));
    }
    // Each frame halves the value and drops the fraction: 55 gives 27, and 1 gives 0. The ninth
    // frame stays at 0 and must not post the message again.
    const std::vector<int> rgExpectedDown = {110, 55, 27, 13, 6, 3, 1, 0, 0};
    EXPECT_EQ(rgExpectedDown, rgDown);
    EXPECT_EQ("95(0,item0)", Posted(m_list, &m_list, MSG_LIST_HOVER_TOP));
}

TEST_F(ListSpriteTestF, HoveringACutNameShowsItWholeInATip)
{
    ASSERT_EQ(0, m_list.AddItem(L"a name far too long for one cell of the grid", nullptr, 0));
    ASSERT_EQ(1, m_list.AddItem(L"short", nullptr, 0));
    m_list.Sort();
    m_h.m_driver.Step(); // the names are rendered at the first drawing
    // Guards the checks below: if the name fitted, no tip would be due and their failure would
    // mislead.
    ASSERT_TRUE(m_list.GetItem(0)->m_bNameCut);
    m_h.MouseMove(m_list, Centre(m_list, 0));
    ASSERT_EQ(1u, m_h.m_rgTips.size());
    EXPECT_EQ(L"a name far too long for one cell of the grid", m_h.m_rgTips[0]);
    // Cell 0 stands at the list's origin, so the list's place plus one cell height gives the
    // point.
    EXPECT_EQ(wxPoint(LIST_X, LIST_Y + CELL_H), m_h.m_ptLastTip) << "at the cell's lower left";
    wxRect rcTip;
    m_h.MouseMove(m_list, Centre(m_list, 1));
    EXPECT_FALSE(m_h.GetVisibleTipRect(&rcTip)) << "a name that fits hides the tip";
}

// ==================================================================== keyboard

TEST_F(ListSpriteTestF, KeysMoveTheCursorWithoutSelecting)
{
    // Ten cells in three columns; a page is 3 x 300 / 130 = 6 items.
    struct CASE
    {
        // -1 is no cursor: keys that go back then start at the last item, and keys that go on
        // start at the first. Targets outside the list are cut to its ends: from 8, Down would be
        // 11 and gives 9; from 3, Page Up would be -3 and gives 0.
        int nFrom, nKey, nTo;
    } rgCases[] = {
        {-1, WXK_UP, 9},      {-1, WXK_DOWN, 0},    {-1, WXK_LEFT, 9},     {-1, WXK_RIGHT, 0},
        {4, WXK_UP, 1},       {1, WXK_UP, 0},       {4, WXK_DOWN, 7},      {8, WXK_DOWN, 9},
        {0, WXK_LEFT, 0},     {5, WXK_LEFT, 4},     {5, WXK_RIGHT, 6},     {9, WXK_RIGHT, 9},
        {-1, WXK_PAGEUP, 9},  {8, WXK_PAGEUP, 2},   {3, WXK_PAGEUP, 0},    {-1, WXK_PAGEDOWN, 0},
        {2, WXK_PAGEDOWN, 8}, {5, WXK_PAGEDOWN, 9}, {3, WXK_HOME, 0},      {0, WXK_HOME, 0},
        {3, WXK_END, 9},      {9, WXK_END, 9},
    };
    Fill(10);
    m_h.Focus(&m_list, true);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << "from " << c.nFrom << " key " << c.nKey);
        // The keyboard cursor is the hovered index itself, so setting it places the cursor and
        // makes each case independent of the one before.
        m_list.m_nHovered = c.nFrom;
        m_h.Key(c.nKey);
        EXPECT_EQ(c.nTo, m_list.GetHoveredIndex());
    }
    EXPECT_EQ("..........", Selection(m_list));
    EXPECT_EQ("", ToParent(m_list, MSG_LIST_SELECTION));
}

TEST_F(ListSpriteTestF, TheCursorIsScrolledIntoViewWithItsRowBottomAtTheViewBottom)
{
    Fill(10);
    m_h.Focus(&m_list, true);
    m_h.Key(WXK_END);
    // Item 9 is in row 3, whose bottom is at 520; less the view of 300 that gives 220.
    EXPECT_EQ(3 * CELL_H + CELL_H - LIST_H, m_list.GetScrollOffset().y);
    m_h.Key(WXK_HOME);
    EXPECT_EQ(0, m_list.GetScrollOffset().y);
}

TEST_F(ListSpriteTestF, SpaceSelectsAndEnterActivatesTheCursorItem)
{
    Fill(6);
    m_h.Focus(&m_list, true);
    m_list.m_nHovered = 2;
    m_h.Key(WXK_SPACE);
    EXPECT_EQ("..x...", Selection(m_list));
    m_list.m_nHovered = 4;
    // Shift makes a range from the selected item 2 to the cursor.
    m_h.Key(WXK_SPACE, /*bShift=*/true);
    EXPECT_EQ("..xxx.", Selection(m_list));
    m_h.ClearMessages();
    m_list.m_nHovered = 5;
    m_h.Key(WXK_RETURN, /*bShift=*/true);
    EXPECT_EQ("..xxxx", Selection(m_list));
    EXPECT_EQ("", ToParent(m_list, MSG_LIST_ACTIVATE)) << "Enter with Shift only selects";
    m_h.Key(WXK_RETURN);
    // This one message comes from the Enter with Shift, as the messages were cleared before it;
    // the plain Enter adds none.
    EXPECT_EQ("93(5,item5)", ToParent(m_list, MSG_LIST_SELECTION)) << "Enter on a selected item keeps the selection";
    EXPECT_EQ("94(5,item5)", ToParent(m_list, MSG_LIST_ACTIVATE));
}

// Without items there is no first or last one to move to, so the cursor stays at -1. Enter posts
// nothing then, unlike a double click on empty space, which posts -1.
TEST_F(ListSpriteTestF, KeysOnAnEmptyListDoNothing)
{
    m_h.Focus(&m_list, true);
    m_h.Key(WXK_DOWN);
    m_h.Key(WXK_RETURN);
    EXPECT_EQ(-1, m_list.GetHoveredIndex());
    EXPECT_EQ("", ToParent(m_list, MSG_LIST_ACTIVATE));
}

// ==================================================================== scrolling

TEST_F(ListSpriteTestF, ScrollBarMessagesAndTheWheelScrollWithinTheContent)
{
    Fill(12); // 220 pixels to scroll
    CSScrollBar& bar = m_list.GetScrollBar();
    // The bar's maximum is the whole content height, 4 * 130, not the 220 pixels that can be
    // scrolled; the page makes up the difference.
    EXPECT_EQ(520, bar.GetMax());
    EXPECT_EQ(LIST_H, bar.GetPage());
    m_list.PostMessage(MSG_SCROLL_UP, 0, 0, &bar);
    // Posted messages wait in a queue, so each has to be pumped before the offset is read.
    m_h.Pump();
    EXPECT_EQ(0, m_list.GetScrollOffset().y) << "never above the top";
    m_list.PostMessage(MSG_SCROLL_DOWN, 0, 0, &bar);
    m_h.Pump();
    EXPECT_EQ(4, m_list.GetScrollOffset().y);
    // The position message carries no number: the list reads it from the bar, which must therefore
    // be moved first.
    bar.UpdateScrollBar(219, 0, 520, LIST_H);
    m_list.PostMessage(MSG_SCROLL_POSITION, 0, 0, &bar);
    m_h.Pump();
    EXPECT_EQ(219, m_list.GetScrollOffset().y);
    // 219 + 4 would be 223, past the end.
    m_list.PostMessage(MSG_SCROLL_DOWN, 0, 0, &bar);
    m_h.Pump();
    EXPECT_EQ(220, m_list.GetScrollOffset().y) << "clamped to the end";
    // The clamped offset goes back to the bar, so the two agree.
    EXPECT_EQ(220, bar.GetPos());

    m_h.Wheel(m_list, wxPoint(50, 50), 120);
    EXPECT_EQ(100, m_list.GetScrollOffset().y) << "a notch away from the user scrolls up by 120";
    m_h.Wheel(m_list, wxPoint(50, 50), 240);
    EXPECT_EQ(0, m_list.GetScrollOffset().y);
    // This would lead to an offset of 1000 and is held at 220, just as 100 - 240 was held at 0
    // above.
    m_h.Wheel(m_list, wxPoint(50, 50), -1000);
    EXPECT_EQ(220, m_list.GetScrollOffset().y);
}

TEST_F(ListSpriteTestF, ResetListEmptiesTheListAndScrollsToTheTop)
{
    Fill(12);
    // Starts scrolled, so the offset of 0 afterwards has to come from the reset.
    m_list.ScrollTo(200);
    m_list.ResetList();
    EXPECT_EQ(0, m_list.GetItemCount());
    EXPECT_EQ(wxPoint(0, 0), m_list.GetScrollOffset());
    EXPECT_EQ(nullptr, m_list.GetItem(0));
    EXPECT_EQ(-1, m_list.GetFirstSel());
}

TEST_F(ListSpriteTestF, SelectedItemsAreFoundInOrder)
{
    Fill(6);
    SetSelection(m_list, ".x..x.");
    EXPECT_EQ(1, m_list.GetFirstSel());
    // Passing each result back in walks through the selection: nullptr starts the walk, and a
    // nullptr result ends it.
    EXPECT_EQ(m_list.GetItem(1), m_list.GetNextSelItem(nullptr));
    EXPECT_EQ(m_list.GetItem(4), m_list.GetNextSelItem(m_list.GetItem(1)));
    EXPECT_EQ(nullptr, m_list.GetNextSelItem(m_list.GetItem(4)));
    CListItem stranger;
    EXPECT_EQ(m_list.GetItem(1), m_list.GetNextSelItem(&stranger)) << "an item not listed starts from the beginning";
}

// ==================================================================== drawing

TEST_F(ListSpriteTestF, AnEmptyListPaintsOnlyItsBackground)
{
    auto pCanvas = CSpriteHarness::RenderNow(m_list);
    ASSERT_TRUE(pCanvas);
    // The canvas is opaque whatever alpha the skin colour holds, so only r, g and b are taken from
    // it.
    const CPixel8 bg = Skin(5);
    for (int y = 0; y < LIST_H; y += 7)
        for (int x = 0; x < LIST_W; x += 7)
            ASSERT_EQ(CPixel8(bg.r, bg.g, bg.b, 255), pCanvas->GetPixel(x, y)) << x << "," << y;
}

TEST_F(ListSpriteTestF, DrawingAnIndexOutOfRangeDrawsNothing)
{
    Fill(3);
    m_h.m_driver.Step();
    // DrawItem is called here outside a frame, so the test holds the list's lock over the calls.
    // The mutex is recursive, so locking it again on this thread does not block.
    std::lock_guard<std::recursive_mutex> own(m_list.m_csLock);
    // The last valid index is 2, so 3 is the first one to be refused.
    EXPECT_FALSE(m_list.DrawItem(3));
    EXPECT_FALSE(m_list.DrawItem(1000));
    EXPECT_TRUE(m_list.DrawItem(2));
}

TEST_F(ListSpriteTestF, SelectedCellsShowTheHighlightAndCellsFarOffTheCanvasDropTheirPictures)
{
    CHalvicImage8 pic;
    ListSpriteTest::Fill(pic, 90, 60, CPixel8(30, 160, 60, 255));
    // Ten rows of three cells (0 .. 1300) under a view of 300.
    for (int i = 0; i < 30; i++)
        ASSERT_EQ(i, m_list.AddItem((L"p" + std::to_wstring(i)).c_str(), &pic, 0));
    m_list.Sort();
    SetSelection(m_list, "x");
    m_list.SetRedrawFlag();
    m_h.m_driver.Step();
    const CPixel8 hl = g_App.m_Skin.m_clrHighlight;
    // The frame's middle at the cell's left edge, clear of the picture.
    // Blended at opacity 255 of 256, so a level may be lost.
    const CPixel8 px = m_list.m_bmpCavas.GetPixel(3, CELL_H / 2);
    EXPECT_NEAR(hl.r, px.r, 1);
    EXPECT_NEAR(hl.g, px.g, 1);
    EXPECT_NEAR(hl.b, px.b, 1);
    // Item 3 is in row 1, inside the first view, so it was drawn and holds a scaled picture.
    EXPECT_NE(m_list.GetItem(3)->m_bmpCache.m_pBits, nullptr);

    // Row 4 (520 .. 650) drawn, then scrolled a little above the view: it keeps its name and scaled picture, the same
    // ones when it scrolls back in; row 0 (0 .. 130), more than a screen above the view, drops its pictures.
    m_list.ScrollTo(520);
    m_h.m_driver.Step();
    ASSERT_TRUE(m_list.GetItem(12)->m_bDrawn);
    // The addresses are kept for comparison only: the same buffer after the scrolls stands for a
    // picture that was kept.
    const CPixel8* pScaled = m_list.GetItem(12)->m_bmpCache.m_pBits;
    const CPixel8* pName = m_list.GetItem(12)->m_bmpName.m_pBits;
    ASSERT_NE(nullptr, pScaled);
    ASSERT_NE(nullptr, pName);
    // The view becomes 900 .. 1200. Row 4 ended at 650, 250 above it and so within one screen; row
    // 0 ended at 130, 770 above it.
    m_list.ScrollTo(900);
    m_h.m_driver.Step();
    EXPECT_FALSE(m_list.GetItem(12)->m_bDrawn);
    EXPECT_EQ(pScaled, m_list.GetItem(12)->m_bmpCache.m_pBits);
    EXPECT_EQ(pName, m_list.GetItem(12)->m_bmpName.m_pBits);
    EXPECT_FALSE(m_list.GetItem(0)->m_bDrawn);
    EXPECT_EQ(nullptr, m_list.GetItem(0)->m_bmpCache.m_pBits);
    EXPECT_EQ(nullptr, m_list.GetItem(0)->m_bmpName.m_pBits);
    // Item 29 is in row 9, which starts at 1170, so its top 30 pixels show.
    EXPECT_TRUE(m_list.GetItem(29)->m_bDrawn);
    m_list.ScrollTo(520);
    m_h.m_driver.Step();
    EXPECT_TRUE(m_list.GetItem(12)->m_bDrawn);
    EXPECT_EQ(pScaled, m_list.GetItem(12)->m_bmpCache.m_pBits) << "scrolled back in: the picture is not scaled again";
}

// The list that counts the cells it draws on the canvas.
class CCountingList : public COpenList
{
public:
    // Only a true result counts, so the number tells the cells drawn and not the calls made.
    bool DrawItem(unsigned int nIndex) override
    {
        const bool bDrawn = COpenList::DrawItem(nIndex);
        nDrawn += bDrawn ? 1 : 0;
        return bDrawn;
    }
    int nDrawn = 0;
};

TEST_F(ListSpriteTestF, AScrollMovesTheDrawnPixelsAndPaintsTheUncoveredRowsToTheCanvasAFullRedrawPaints)
{
    // Ten rows of three cells (0 .. 1300) under a view of 300, each with a picture of its own colour, one selected.
    CCountingList list;
    CreateList(list);
    for (int i = 0; i < 30; i++)
    {
        CHalvicImage8 pic;
        // For the last cell, i = 29, the first two levels are 223 and 55, so no level wraps and no
        // two cells share a colour.
        ListSpriteTest::Fill(pic, 90, 60, CPixel8(uint8_t(20 + 7 * i), uint8_t(200 - 5 * i), 90, 255));
        ASSERT_EQ(i, list.AddItem((L"cell " + std::to_wstring(i)).c_str(), &pic, 0));
    }
    // Cells must stand still, or the two frames compared below could differ by a slide.
    list.DisablePosAnimation();
    list.Sort();
    // Item 6 is in row 2, so the scrolls have to carry a highlight as well.
    SetSelection(list, "......x");
    list.SetRedrawFlag();
    m_h.m_driver.Step();
    struct STEP
    {
        int nRotation;   // the wheel: positive scrolls up
        int nMostDrawn;  // cells the scroll draws: the rows its band touches and those the edges cut; -1 whole
        const char* pszWhy;
    };
    // The offset carries over from step to step, so the order matters. At 40 the view ends at 340:
    // 300 .. 340 is new and lies in row 2 (260 .. 390), and the top edge cuts row 0, so two rows
    // of three cells are drawn. A move of 299 leaves one row of pixels to reuse, a move of 300
    // none.
    const STEP rgSteps[] = {
        {-40, 6, "a part of a row down (to 40): row 2 uncovered, row 0 cut by the top edge"},
        {-130, 9, "a whole row down (to 170): rows 2 and 3 uncovered, row 1 cut"},
        {25, 6, "a little up (to 145): row 1 uncovered and cut, row 3 cut by the bottom edge"},
        {-299, 9, "all but a row of pixels (to 444): rows 3 to 5"},
        {-300, -1, "a whole screen (to 744)"},
        {1000, -1, "back to the top"},
        {-1, 6, "one pixel: row 2 uncovered and cut, row 0 cut"},
    };
    for (const STEP& step : rgSteps)
    {
        SCOPED_TRACE(step.pszWhy);
        m_h.Wheel(list, wxPoint(50, 50), step.nRotation);
        // Reset after the wheel, so the count covers the frame alone.
        list.nDrawn = 0;
        m_h.m_driver.Step();
        const int nDrawnByTheScroll = list.nDrawn;
        CHalvicImage8 scrolled;
        // The canvas has to be copied, since the full redraw goes into the same bitmap.
        ASSERT_TRUE(scrolled.DuplicateFrom(&list.m_bmpCavas));
        list.SetRedrawFlag();
        list.nDrawn = 0;
        m_h.m_driver.Step();
        // Tolerance 0: moved pixels must equal freshly painted ones exactly.
        EXPECT_TRUE(TestImages::ImagesNear(list.m_bmpCavas, scrolled, 0));
        if (step.nMostDrawn >= 0)
            EXPECT_EQ(step.nMostDrawn, nDrawnByTheScroll);
        else
            EXPECT_EQ(list.nDrawn, nDrawnByTheScroll);
    }
}

TEST_F(ListSpriteTestF, AHighlightFadesOutAlsoOnceItsCellIsScrolledFarFromTheView)
{
    // A pass at rest visits the cells near the view, and those still fading wherever they are.
    Fill(30); // ten rows of three cells (0 .. 1300) under a view of 300
    // The index is set directly, with no mouse event; the 13 frames of the rise fit well into the
    // 30 run next.
    m_list.m_nHovered = 0;
    m_h.m_driver.Run(30);
    ASSERT_EQ(CListSprite::HOVER_TOP, Hover(0));
    m_list.m_nHovered = CListSprite::NONE;
    m_list.ScrollTo(1000); // row 0 lies two screens and more above the view
    // Halving 220 reaches 0 in eight frames, provided the cell is still visited.
    m_h.m_driver.Run(30);
    EXPECT_EQ(0, Hover(0));
}

TEST_F(ListSpriteTestF, ThePictureIsMirroredBelowItselfFadingIntoTheCell)
{
    // A picture with a bright last row over a dark rest, so its reflection's first row can be told.
    CHalvicImage8 pic;
    ListSpriteTest::Fill(pic, 100, 80, CPixel8(20, 20, 20, 255));
    std::fill_n(pic.GetBuffer(0, 79), 100, CPixel8(240, 240, 240, 255));
    ASSERT_EQ(0, m_list.AddItem(L"r", &pic, 0));
    m_list.Sort();
    SetSelection(m_list, "x"); // item alpha 255
    m_h.m_driver.Step();
    const CHalvicImage8& c = m_list.m_bmpCavas;
    // The only cell is in row 0 of an unscrolled list, so its bottom on the canvas is one cell
    // height.
    const int nBottom = CELL_H;
    // Row bottom - 21 is the picture's last row (lightened border: 240 -> 244); row bottom - 19 mirrors it with
    // strength (160 - 160 / 15) = 150 over the base colour at (1, bottom - 1).
    const CPixel8 src = c.GetPixel(50, nBottom - 21);
    // x = 1 lies left of the reflection, so this pixel shows the bare base colour.
    const CPixel8 b = c.GetPixel(1, nBottom - 1);
    const CPixel8 mirrored = c.GetPixel(50, nBottom - 19);
    EXPECT_NEAR(244, src.r, 1); // blended at opacity 255 of 256
    // The weights are 150 and 256 - 150 = 106. Both colours are read from the canvas, so the level
    // lost in drawing src does not disturb the exact comparison.
    EXPECT_EQ((src.r * 150 + b.r * 106) >> 8, mirrored.r);
    EXPECT_EQ(255, mirrored.a);
    // The reflection keeps 3 pixels from the cell's left edge.
    EXPECT_NE(mirrored, c.GetPixel(2, nBottom - 19));
}

TEST_F(ListSpriteTestF, TheRubberBandIsDrawnWhileItLastsAndRepaintedAway)
{
    Fill(3);
    m_h.m_driver.Step();
    m_h.LeftDown(m_list, wxPoint(300, 250));
    // 100 pixels sideways make the band at once; the next move reshapes it to x 240 .. 300 and y
    // 150 .. 250, so (270, 150) is the middle of its top edge.
    DragMove(m_list, wxPoint(200, 200));
    DragMove(m_list, wxPoint(240, 150));
    m_h.m_driver.Step();
    const CPixel8 frame = Skin(2);
    // Drawn at opacity 255 of 256: a level may be lost.
    EXPECT_NEAR(frame.r, m_list.m_bmpCavas.GetPixel(270, 150).r, 1) << "the band's top edge";
    m_h.LeftUp(m_list, wxPoint(240, 150));
    m_h.m_driver.Step();
    // The same tolerance the other way round: the pixel must be farther from the frame colour than
    // the level that drawing may lose.
    EXPECT_GT(std::abs(frame.r - m_list.m_bmpCavas.GetPixel(270, 150).r), 1);
}
