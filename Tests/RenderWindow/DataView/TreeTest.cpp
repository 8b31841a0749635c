// Tree view: the row table (depth-first over expanded paths, names that cannot render, collapsed subtrees giving up
// their name pictures), expansion, selection and message 3, the key table, the press callback 881, click versus
// drag, double clicks, the sliding band, scrolling by bar, wheel and keys, the row geometry and hit tests, hover,
// tips, the drop-target row and drawing only what the view shows.
#include "Lib/RenderWindow/DataView/Tree.h"

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/AnimationSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Tests/RenderWindow/DataView/TreeTestFixture.h"

using namespace TreeTest;

namespace
{
// The tree of most tests: view 200 x 120 (six rows) at (10, 10) of the parent.
const wxRect TREE_RECT(10, 10, 200, 120);

class TreeViewTest : public CTreeFixture
{
protected:
    void SetUp() override
    {
        CTreeFixture::SetUp();
        Place(m_tree, TREE_RECT);
    }
    void TearDown() override
    {
        m_cb.RemoveChild(&m_tree);
        CTreeFixture::TearDown();
    }
    // Root -> A (expanded) {A1, A2 {A2x}}, B {B1}, C.
    void BuildSample()
    {
        m_pA = AddNode(&m_root, L"A", /*bExpanded=*/true);
        AddNode(m_pA, L"A1");
        m_pA2 = AddNode(m_pA, L"A2");
        AddNode(m_pA2, L"A2x");
        m_pB = AddNode(&m_root, L"B");
        AddNode(m_pB, L"B1");
        AddNode(&m_root, L"C");
        m_tree.SetRoot(&m_root);
    }
    // nCount leaves "R0".."R<n-1>" under the root.
    void BuildFlat(int nCount)
    {
        for (int i = 0; i < nCount; i++)
            AddNode(&m_root, (L"R" + std::to_wstring(i)).c_str());
        m_tree.SetRoot(&m_root);
    }
    // Draws the tree (rows take their geometry from the drawing) and forgets the messages so far.
    void Draw()
    {
        m_h.RenderFrame();
        m_h.Pump();
        m_h.ClearMessages();
    }
    void Press(int nKey)
    {
        m_h.Focus(&m_tree, true);
        m_h.Key(nKey);
        m_h.Pump();
    }

    CTreeNode m_root; // declared before the tree: the tree goes first
    CSTree m_tree;
    CTreeNode* m_pA = nullptr;
    CTreeNode* m_pA2 = nullptr;
    CTreeNode* m_pB = nullptr;
};

// A tree that counts the rows it drew.
class CCountingTree : public CSTree
{
public:
    void OnShowExtraItemInfo(int nItem, int /*y*/) override { m_rgDrawn.push_back(nItem); }
    std::vector<int> m_rgDrawn;
};
} // namespace

// ==================================================================== the row table

TEST_F(TreeViewTest, RowsAreTheDepthFirstOrderOfExpandedPaths)
{
    BuildSample();
    EXPECT_EQ("A/1 A1/2 A2/2 B/1 C/1", Rows(m_tree));
    m_pA2->m_bExpanded = true;
    m_pB->m_bExpanded = true;
    m_tree.UpdateTable();
    EXPECT_EQ("A/1 A1/2 A2/2 A2x/3 B/1 B1/2 C/1", Rows(m_tree));
    // The root's own flag does not matter; a collapsed node hides its whole subtree, expanded or not below it.
    m_root.m_bExpanded = false;
    m_pA->m_bExpanded = false;
    m_tree.UpdateTable();
    EXPECT_EQ("A/1 B/1 B1/2 C/1", Rows(m_tree));
}

TEST_F(TreeViewTest, NodesWithoutParentPointersAreDrawnAtDepthZero)
{
    CTreeNode* p = new CTreeNode();
    p->m_strName = L"Loose";
    m_root.m_rgChilds.push_back(p);
    m_tree.SetRoot(&m_root);
    EXPECT_EQ("Loose/0", Rows(m_tree));
}

TEST_F(TreeViewTest, ANameThatCannotRenderDropsItsSubtree)
{
    CRefusedText refused(L'!');
    m_pA = AddNode(&m_root, L"A", true);
    CTreeNode* pBad = AddNode(m_pA, L"Bad!", true);
    AddNode(pBad, L"Child");
    AddNode(m_pA, L"A3");
    AddNode(&m_root, L"C");
    m_tree.SetRoot(&m_root);
    EXPECT_EQ("A/1 A3/2 C/1", Rows(m_tree));
    // The node stays in the hierarchy, unlisted.
    EXPECT_EQ(2u, m_pA->m_rgChilds.size());
    EXPECT_EQ(nullptr, pBad->m_bmpName.m_pBits);
}

TEST_F(TreeViewTest, CollapsedSubtreesFreeTheirNameBitmapsAtTheNextBuild)
{
    BuildSample();
    m_pA2->m_bExpanded = true;
    m_tree.UpdateTable();
    CTreeNode* pA1 = m_pA->m_rgChilds[0];
    CTreeNode* pA2x = m_pA2->m_rgChilds[0];
    ASSERT_NE(nullptr, pA1->m_bmpName.m_pBits);
    ASSERT_NE(nullptr, pA2x->m_bmpName.m_pBits);
    // Names render at the default size + 3 with no limit: one 7 x 13 cell a character.
    EXPECT_EQ(static_cast<uint32_t>(3 * CHAR_W), pA2x->m_bmpName.m_nWidth);
    EXPECT_EQ(static_cast<uint32_t>(NAME_H), pA2x->m_bmpName.m_nHeight);

    m_pA->m_bExpanded = false;
    EXPECT_NE(nullptr, pA1->m_bmpName.m_pBits); // not before the rebuild
    m_tree.UpdateTable();
    EXPECT_NE(nullptr, m_pA->m_bmpName.m_pBits); // the collapsed node keeps its own
    EXPECT_EQ(nullptr, pA1->m_bmpName.m_pBits);
    EXPECT_EQ(nullptr, m_pA2->m_bmpName.m_pBits);
    EXPECT_EQ(nullptr, pA2x->m_bmpName.m_pBits);
}

TEST_F(TreeViewTest, ExpandItemTogglesPostsTwoAndLeavesTheRebuildToTheOwner)
{
    BuildSample();
    m_h.ClearMessages();
    m_tree.ExpandItem(3); // B
    EXPECT_TRUE(m_pB->m_bExpanded);
    EXPECT_EQ(5, m_tree.GetItemCount());
    m_tree.ExpandItem(0); // A collapses
    EXPECT_FALSE(m_pA->m_bExpanded);
    EXPECT_EQ("2(3,B) 2(0,A)", ToParent(MSG_TREE_EXPAND));
    m_tree.UpdateTable();
    EXPECT_EQ("A/1 B/1 B1/2 C/1", Rows(m_tree));
}

TEST_F(TreeViewTest, ATreeWithoutRootShowsNothingAndIgnoresKeys)
{
    EXPECT_EQ(0, m_tree.GetItemCount());
    EXPECT_EQ(nullptr, m_tree.GetCurSelNode());
    for (int nKey : {WXK_DOWN, WXK_UP, WXK_HOME, WXK_END, WXK_BACK})
        Press(nKey);
    EXPECT_EQ(-1, m_tree.GetCurSelIndex());
    EXPECT_EQ("", SentAll() + ToParent(MSG_TREE_BACKSPACE));
    auto pCanvas = CSpriteHarness::RenderNow(m_tree);
    ASSERT_TRUE(pCanvas);
    for (uint32_t i = 0; i < pCanvas->m_nTotalPixel; i++)
        ASSERT_EQ(0, pCanvas->m_pBits[i].a);
}

// ==================================================================== selection

TEST_F(TreeViewTest, SelectionPostsThreeOnlyWhenItChanges)
{
    BuildSample();
    m_h.ClearMessages();
    m_tree.SelectItem(2, false, false);
    m_tree.SelectItem(2, false, false); // the same row again: nothing
    m_tree.SelectItem(-1, true, true);
    m_tree.SelectItem(-1, true, true); // nothing selected: nothing
    m_tree.SelectItem(m_pB, false);
    m_tree.SelectItem(m_pA2->m_rgChilds[0], false); // not listed: clears
    EXPECT_EQ("3(2,A2) 3(-1,0) 3(3,B) 3(-1,0)", ToParent(MSG_TREE_SELECT));
    EXPECT_EQ(-1, m_tree.GetCurSelIndex());
}

TEST_F(TreeViewTest, WithTheBandHiddenReselectingPostsThreeAgain)
{
    BuildSample();
    Draw();
    m_tree.SetShowSelection(false);
    m_h.Click(m_tree, wxPoint(40, 3 * ROW_H + 10));
    m_h.Click(m_tree, wxPoint(40, 3 * ROW_H + 10));
    EXPECT_EQ("3(3,B) 3(3,B)", ToParent(MSG_TREE_SELECT));
}

TEST_F(TreeViewTest, SelectedNodeOfARowPastTheShortenedTableIsClearedWithThree)
{
    BuildSample();
    m_tree.SelectItem(4, false, false);
    m_pA->m_bExpanded = false;
    m_tree.UpdateTable(); // three rows: index 4 is gone
    EXPECT_EQ(4, m_tree.GetCurSelIndex());
    m_h.ClearMessages();
    EXPECT_EQ(nullptr, m_tree.GetCurSelNode());
    EXPECT_EQ(-1, m_tree.GetCurSelIndex());
    EXPECT_EQ("3(-1,0)", ToParent(MSG_TREE_SELECT));
}

TEST_F(TreeViewTest, SetRootClearsTheSelection)
{
    BuildSample();
    m_tree.SelectItem(1, false, false);
    m_h.ClearMessages();
    m_tree.SetRoot(&m_root);
    EXPECT_EQ(-1, m_tree.GetCurSelIndex());
    EXPECT_EQ("3(-1,0)", ToParent(MSG_TREE_SELECT));
}

// ==================================================================== keys

TEST_F(TreeViewTest, KeysMoveTheSelectionAndWrapAtTheEnds)
{
    BuildFlat(20); // the view holds 6 rows
    const struct
    {
        int nStart;
        int nKey;
        int nExpected;
    } rgCases[] = {
        {5, WXK_HOME, 0},       {5, WXK_END, 19},       {5, WXK_UP, 4},        {0, WXK_UP, 19},
        {-1, WXK_UP, 19},       {5, WXK_DOWN, 6},       {19, WXK_DOWN, 0},     {-1, WXK_DOWN, 0},
        {10, WXK_PAGEUP, 4},    {3, WXK_PAGEUP, 0},     {10, WXK_PAGEDOWN, 16}, {17, WXK_PAGEDOWN, 19},
        {5, WXK_LEFT, 5},       {5, WXK_RIGHT, 5},      {5, 'Q', 5},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.nStart) + " key " + std::to_string(c.nKey));
        m_tree.SelectItem(c.nStart < 0 ? -1 : c.nStart, false, false);
        Press(c.nKey);
        EXPECT_EQ(c.nExpected, m_tree.GetCurSelIndex());
    }
}

TEST_F(TreeViewTest, KeySelectionScrollsTheRowIntoView)
{
    BuildFlat(20);
    m_tree.SelectItem(0, false, false);
    Press(WXK_END);
    // Row 19 at the middle would pass the content's end: the view stops at the last row.
    EXPECT_EQ(20 * ROW_H - TREE_RECT.height, m_tree.GetScrollPos());
    Press(WXK_HOME);
    EXPECT_EQ(0, m_tree.GetScrollPos());
}

TEST_F(TreeViewTest, BackspacePostsFourWithoutASender)
{
    BuildSample();
    m_h.ClearMessages();
    Press(WXK_BACK);
    const auto rgMes = m_h.Messages().To(&m_cb, MSG_TREE_BACKSPACE);
    ASSERT_EQ(1u, rgMes.size());
    EXPECT_EQ(nullptr, rgMes[0].pFrom);
    EXPECT_EQ(0u, rgMes[0].wParam);
    EXPECT_EQ(0, rgMes[0].lParam);
}

TEST_F(TreeViewTest, AddAndSubtractKeysExpandOrCollapseOnlyWhenThatChangesSomething)
{
    BuildSample();
    m_tree.SelectItem(0, false, false); // A, expanded
    m_h.ClearMessages();
    Press(WXK_ADD);
    EXPECT_TRUE(m_pA->m_bExpanded);
    m_tree.SelectItem(3, false, false); // B, collapsed
    Press(WXK_SUBTRACT);
    EXPECT_FALSE(m_pB->m_bExpanded);
    m_tree.SelectItem(4, false, false); // C, a leaf
    Press(WXK_ADD);
    EXPECT_EQ("", ToParent(MSG_TREE_EXPAND));
    m_tree.SelectItem(3, false, false);
    Press(WXK_ADD);
    Press(WXK_NUMPAD_SUBTRACT); // the keypad's keys do the same
    m_tree.SelectItem(0, false, false);
    Press('-');
    EXPECT_EQ("2(3,B) 2(3,B) 2(0,A)", ToParent(MSG_TREE_EXPAND));
}

// ==================================================================== pointer

TEST_F(TreeViewTest, ThePressCallbackGetsTheRowAndThePointAndMayTakeThePressOver)
{
    BuildFlat(20);
    Draw();
    // Scrolled by 7 pixels: the point (40, 50) lies 57 pixels into the content, 17 into row 2.
    m_tree.OnMouseWheel(wxPoint(), -7);
    ASSERT_EQ(7, m_tree.GetScrollPos());
    Draw();
    m_cb.m_bTakePress = true;
    m_h.Click(m_tree, wxPoint(40, 50));
    ASSERT_EQ(1u, m_cb.m_rgCalls.size());
    EXPECT_EQ(TREE_CALLBACK_PRESS, m_cb.m_rgCalls[0].nId);
    EXPECT_EQ(2u, m_cb.m_rgCalls[0].nRow);
    EXPECT_EQ(40u + 17u * 65536u, m_cb.m_rgCalls[0].nPoint);
    EXPECT_EQ(-1, m_tree.GetCurSelIndex()); // taken over: no click
    EXPECT_FALSE(m_tree.IsPressed());

    m_cb.m_bTakePress = false;
    m_h.Click(m_tree, wxPoint(40, 50));
    EXPECT_EQ(2, m_tree.GetCurSelIndex());
    // A press below the last row asks nothing.
    m_cb.m_rgCalls.clear();
    m_root.FreeChilds();
    AddNode(&m_root, L"R0");
    AddNode(&m_root, L"R1");
    m_tree.UpdateTable();
    Draw();
    m_h.Click(m_tree, wxPoint(40, 100));
    EXPECT_TRUE(m_cb.m_rgCalls.empty());
}

TEST_F(TreeViewTest, AClickSelectsButAPressMovedFivePixelsDoesNot)
{
    BuildFlat(20);
    Draw();
    const struct
    {
        int dx, dy;
        bool bSelects;
    } rgCases[] = {{0, 0, true}, {4, 0, true}, {0, -4, true}, {4, 4, true}, {5, 0, false}, {0, 5, false}, {-5, 0, false}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        m_tree.SelectItem(-1, false, false);
        m_tree.OnMouseWheel(wxPoint(), 1000); // back to the top
        const wxPoint ptPress(60, 2 * ROW_H + 10);
        m_h.MouseMove(m_tree, ptPress);
        m_h.LeftDown(m_tree, ptPress);
        DragMove(m_tree, ptPress + wxPoint(c.dx, c.dy));
        m_h.LeftUp(m_tree, ptPress + wxPoint(c.dx, c.dy));
        EXPECT_EQ(c.bSelects ? 2 : -1, m_tree.GetCurSelIndex());
        EXPECT_FALSE(m_tree.IsPressed());
    }
}

TEST_F(TreeViewTest, WhilePressedTheContentFollowsThePointerAndStopsAtBothEnds)
{
    BuildFlat(20); // content 400, view 120: the scroll position runs 0..280
    Draw();
    m_h.MouseMove(m_tree, wxPoint(60, 100));
    m_h.LeftDown(m_tree, wxPoint(60, 100));
    DragMove(m_tree, wxPoint(60, 70));
    EXPECT_EQ(30, m_tree.GetScrollPos());
    DragMove(m_tree, wxPoint(60, -400)); // far outside: the capture keeps the pointer
    EXPECT_EQ(280, m_tree.GetScrollPos());
    DragMove(m_tree, wxPoint(60, 300));
    EXPECT_EQ(0, m_tree.GetScrollPos());
    m_h.LeftUp(m_tree, wxPoint(60, 300));
    EXPECT_EQ(-1, m_tree.GetCurSelIndex());
    EXPECT_EQ(0, m_tree.GetScrollBar().GetPos());
}

TEST_F(TreeViewTest, AClickOnAMarkerTogglesTheNodeWithoutSelectingIt)
{
    BuildSample();
    Draw();
    // Row 3 (B, level 1): marker from x 12, 16 wide; the marker area lies strictly between 12 and 29.
    const TREE_ITEM_FLAT b = m_tree.GetItem(3);
    EXPECT_EQ(12, b.nLeft);
    EXPECT_EQ(29, b.nExpanderRight);
    EXPECT_TRUE(b.bHasExpander);
    m_h.Click(m_tree, wxPoint(20, 3 * ROW_H + 10));
    EXPECT_TRUE(m_pB->m_bExpanded);
    EXPECT_EQ(-1, m_tree.GetCurSelIndex());
    EXPECT_EQ("2(3,B)", ToParent(MSG_TREE_EXPAND));
    EXPECT_EQ("", ToParent(MSG_TREE_SELECT));
    // On the name the same row is selected instead.
    m_h.Click(m_tree, wxPoint(40, 3 * ROW_H + 10));
    EXPECT_EQ(3, m_tree.GetCurSelIndex());
}

TEST_F(TreeViewTest, ALeafHasNoMarkerAreaAndItsBlankSpaceHitsNoRow)
{
    BuildSample();
    Draw();
    // Row 4 (C, a leaf at level 1): its row begins after the blank marker space, at 12 + 16.
    const TREE_ITEM_FLAT c = m_tree.GetItem(4);
    EXPECT_FALSE(c.bHasExpander);
    EXPECT_EQ(28, c.nLeft);
    EXPECT_EQ(28, c.nExpanderRight);
    EXPECT_EQ(32, c.nTextX);
    EXPECT_EQ(-1, m_tree.GetItemUnderPoint(wxPoint(20, 4 * ROW_H + 10)));
    EXPECT_EQ(4, m_tree.GetItemUnderPoint(wxPoint(28, 4 * ROW_H + 10)));
    m_tree.m_bEmptyClickClears = true;
    m_tree.SelectItem(0, false, false);
    m_h.ClearMessages();
    m_h.Click(m_tree, wxPoint(20, 4 * ROW_H + 10));
    EXPECT_EQ(-1, m_tree.GetCurSelIndex());
    EXPECT_EQ("3(-1,0)", ToParent(MSG_TREE_SELECT));
}

TEST_F(TreeViewTest, ADoubleClickOnARowPostsNinetyNine)
{
    BuildSample();
    Draw();
    m_h.DoubleClick(m_tree, wxPoint(40, ROW_H + 5));
    m_h.DoubleClick(m_tree, wxPoint(40, 7 * ROW_H)); // below the rows
    EXPECT_EQ("99(1,A1)", ToParent(MSG_TREE_DOUBLE_CLICK));
}

TEST_F(TreeViewTest, HoverUnderlinesTheRowAndACutNameGetsATip)
{
    m_pA = AddNode(&m_root, L"Short");
    AddNode(&m_root, L"A name far too long to fit");
    m_tree.SetRoot(&m_root);
    Draw();
    m_h.m_rgTips.clear();
    m_h.MouseMove(m_tree, wxPoint(40, 10));
    m_h.RenderFrame();
    EXPECT_EQ(0, m_tree.GetHoverItem());
    EXPECT_TRUE(m_tree.GetItem(0).bNameFits);
    // The underline: the name's last line, opaque in the third skin grey.
    const int nGrey = g_App.m_Skin.m_rgSkinColor[2].GetGray2();
    const TREE_ITEM_FLAT row = m_tree.GetItem(0);
    // (The name is 15 pixels high: 2 pixels above and below it in a 20-pixel row.)
    const CPixel8 under = m_tree.m_bmpCavas.GetPixel(row.nTextX + 1, ROW_H - 3);
    EXPECT_EQ(CPixel8(nGrey, nGrey, nGrey, 255), under);

    m_h.MouseMove(m_tree, wxPoint(40, ROW_H + 10));
    m_h.RenderFrame(); // the drawing finds the name cut
    EXPECT_FALSE(m_tree.GetItem(1).bNameFits);
    m_h.MouseMove(m_tree, wxPoint(41, ROW_H + 10));
    ASSERT_FALSE(m_h.m_rgTips.empty());
    EXPECT_EQ(L"A name far too long to fit", m_h.m_rgTips.back());
    const TREE_ITEM_FLAT cut = m_tree.GetItem(1);
    EXPECT_EQ(CSpriteHarness::CanvasPoint(m_tree, wxPoint(cut.nTextX - 4, cut.nTextY - 4)), m_h.m_ptLastTip);
}

// ==================================================================== the band

TEST_F(TreeViewTest, TheBandSlidesHalfTheRestEachFrameAndSnapsOnTheRow)
{
    const bool bAnimation = g_bAnimation;
    g_bAnimation = true;
    BuildFlat(12);
    m_tree.SelectItem(2, false, false);
    Draw();
    EXPECT_EQ(2 * ROW_H, m_tree.GetHighlightPos());
    m_tree.SelectItem(10, false, /*bAnimate=*/true);
    EXPECT_EQ(2 * ROW_H, m_tree.GetHighlightPos());
    std::vector<int> rgPos;
    for (int i = 0; i < 10; i++)
    {
        m_tree.OnRender(m_h.m_driver.Now() + 50 * (i + 1));
        rgPos.push_back(m_tree.GetHighlightPos());
    }
    // 40 -> 120, halving the distance, then exactly on 200 once it is less than 2 px away.
    const std::vector<int> rgExpected = {120, 160, 180, 190, 195, 197, 198, 199, 200, 200};
    EXPECT_EQ(rgExpected, rgPos);
    g_bAnimation = false;
    m_tree.SelectItem(3, false, true);
    m_tree.OnRender(m_h.m_driver.Now() + 1000);
    EXPECT_EQ(3 * ROW_H, m_tree.GetHighlightPos());
    g_bAnimation = bAnimation;
}

TEST_F(TreeViewTest, TheBandFillsItsRowInTheHighlightColourButNotTheOuterColumns)
{
    BuildFlat(3);
    m_tree.SelectItem(1, false, false);
    auto pCanvas = CSpriteHarness::RenderNow(m_tree);
    ASSERT_TRUE(pCanvas);
    const CPixel8 hl = Highlight();
    // Between the name's rows (the row's top line) the band is the pure colour.
    EXPECT_EQ(hl, m_tree.m_bmpCavas.GetPixel(100, ROW_H));
    EXPECT_EQ(hl, m_tree.m_bmpCavas.GetPixel(1, 2 * ROW_H - 1));
    EXPECT_EQ(0, m_tree.m_bmpCavas.GetPixel(0, ROW_H).a);
    EXPECT_EQ(0, m_tree.m_bmpCavas.GetPixel(TREE_RECT.width - 1, ROW_H).a);
    EXPECT_EQ(0, m_tree.m_bmpCavas.GetPixel(100, 2 * ROW_H).a); // the next row is clear
}

// ==================================================================== drop target

TEST_F(TreeViewTest, TheDropTargetRowIsFramedAndFilledUntilCleared)
{
    BuildFlat(4);
    EXPECT_EQ(-1, m_tree.GetDropTargetItem());
    EXPECT_TRUE(m_tree.SetDropTargetItem(2));
    EXPECT_FALSE(m_tree.SetDropTargetItem(2));
    CSpriteHarness::RenderNow(m_tree);
    const CPixel8 hl = Highlight();
    const int y = 2 * ROW_H;
    EXPECT_EQ(hl, m_tree.m_bmpCavas.GetPixel(100, y));              // top edge
    EXPECT_EQ(hl, m_tree.m_bmpCavas.GetPixel(100, y + ROW_H - 1));  // bottom edge
    EXPECT_EQ(hl, m_tree.m_bmpCavas.GetPixel(1, y + 8));            // left edge
    EXPECT_EQ(hl, m_tree.m_bmpCavas.GetPixel(TREE_RECT.width - 2, y + 8));
    CPixel8 fill = hl;
    fill.a = CSTree::DROP_FILL_ALPHA;
    EXPECT_EQ(fill, m_tree.m_bmpCavas.GetPixel(150, y + 1));
    EXPECT_EQ(0, m_tree.m_bmpCavas.GetPixel(150, y + ROW_H).a);
    EXPECT_TRUE(m_tree.SetDropTargetItem(-1));
    CSpriteHarness::RenderNow(m_tree);
    EXPECT_EQ(0, m_tree.m_bmpCavas.GetPixel(150, y + 1).a);
    // A row past the table draws nothing.
    m_tree.SetDropTargetItem(9);
    CSpriteHarness::RenderNow(m_tree);
}

// ==================================================================== scrolling

TEST_F(TreeViewTest, TheScrollBarShowsWhenTheContentIsTallerAndFollowsThePosition)
{
    BuildFlat(6); // exactly the view
    EXPECT_FALSE(m_tree.GetScrollBar().m_bVisible);
    AddNode(&m_root, L"R6");
    m_tree.UpdateTable();
    EXPECT_TRUE(m_tree.GetScrollBar().m_bVisible);
    EXPECT_EQ(wxRect(TREE_RECT.width - 17, 0, 17, TREE_RECT.height), m_tree.GetScrollBar().m_rectInParent);
    EXPECT_EQ(140, m_tree.GetScrollBar().GetMax());
    EXPECT_EQ(120, m_tree.GetScrollBar().GetPage());
}

TEST_F(TreeViewTest, ScrollBarMessagesStepAQuarterRowAndStopAtTheEnds)
{
    BuildFlat(7); // the position runs 0..20
    Draw();
    const struct
    {
        uint32_t nMessage;
        int nFrom;
        int nTo;
    } rgCases[] = {
        {MSG_SCROLL_DOWN, 0, 5},  {MSG_SCROLL_DOWN, 15, 20}, {MSG_SCROLL_DOWN, 20, 20},
        {MSG_SCROLL_UP, 20, 15},  {MSG_SCROLL_UP, 3, 0},     {MSG_SCROLL_UP, 0, 0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.nMessage) + " from " + std::to_string(c.nFrom));
        m_tree.OnMouseWheel(wxPoint(), static_cast<short>(m_tree.GetScrollPos() - c.nFrom));
        ASSERT_EQ(c.nFrom, m_tree.GetScrollPos());
        m_tree.PostMessage(c.nMessage, 0, 0, &m_tree.GetScrollBar());
        m_h.Pump();
        EXPECT_EQ(c.nTo, m_tree.GetScrollPos());
        EXPECT_EQ(c.nTo, m_tree.GetScrollBar().GetPos());
    }
    m_tree.GetScrollBar().UpdateScrollBar(12, 0, 140, 120);
    m_tree.PostMessage(MSG_SCROLL_POSITION, 0, 0, &m_tree.GetScrollBar());
    m_h.Pump();
    EXPECT_EQ(12, m_tree.GetScrollPos());
}

TEST_F(TreeViewTest, TheWheelScrollsByItsDeltaWithinTheContent)
{
    BuildFlat(20);
    Draw();
    m_h.Wheel(m_tree, wxPoint(50, 50), -120);
    EXPECT_EQ(120, m_tree.GetScrollPos());
    m_h.Wheel(m_tree, wxPoint(50, 50), -1200);
    EXPECT_EQ(280, m_tree.GetScrollPos());
    m_h.Wheel(m_tree, wxPoint(50, 50), 2000);
    EXPECT_EQ(0, m_tree.GetScrollPos());
}

TEST_F(TreeViewTest, EnsureItemVisibleBringsTheRowToTheMiddleWithinTheContent)
{
    BuildFlat(20);
    m_tree.EnsureItemVisible(3); // in view: nothing
    EXPECT_EQ(0, m_tree.GetScrollPos());
    m_tree.EnsureItemVisible(10); // top 200: to the middle, 200 - 60
    EXPECT_EQ(140, m_tree.GetScrollPos());
    m_tree.EnsureItemVisible(1); // above the view
    EXPECT_EQ(0, m_tree.GetScrollPos());
    m_tree.EnsureItemVisible(19);
    EXPECT_EQ(280, m_tree.GetScrollPos());
}

TEST_F(TreeViewTest, AViewLowerThanThirtyThreePixelsNeverShowsTheBarNorLimitsThePosition)
{
    BuildFlat(20);
    m_tree.MoveSprite(TREE_RECT.x, TREE_RECT.y, TREE_RECT.width, 32);
    EXPECT_FALSE(m_tree.GetScrollBar().m_bVisible);
    m_tree.EnsureItemVisible(19);
    m_tree.PostMessage(MSG_SCROLL_DOWN, 0, 0, &m_tree.GetScrollBar());
    m_h.Pump();
    EXPECT_EQ(380 - 16 + 5, m_tree.GetScrollPos()); // 19 * 20 - 32 / 2, one step more
    m_tree.UpdateScrollBar();
    EXPECT_EQ(369, m_tree.GetScrollPos());
}

// ==================================================================== drawing

TEST_F(TreeViewTest, RowsAreIndentedByLevelWithTheNameAfterMarkerAndIcon)
{
    BuildSample();
    CHalvicImage8 icon;
    ASSERT_TRUE(icon.Create(10, 8));
    std::fill_n(icon.m_pBits, icon.m_nTotalPixel, CPixel8(0, 0, 255, 255));
    m_tree.SetItemIcon(1, &icon); // A1, a leaf at level 2
    m_tree.SetItemIcon(99, &icon); // ignored
    auto pCanvas = CSpriteHarness::RenderNow(m_tree);
    ASSERT_TRUE(pCanvas);
    const TREE_ITEM_FLAT a = m_tree.GetItem(0), a1 = m_tree.GetItem(1), a2 = m_tree.GetItem(2);
    EXPECT_EQ(33, a.nTextX); // 12, a 16-pixel marker + 1, 4
    EXPECT_EQ(2, a.nTextY);  // (20 - 15) / 2
    EXPECT_TRUE(a1.bHasIcon);
    EXPECT_EQ(24 + 16, a1.nLeft);
    EXPECT_EQ(40 + 10 + 1 + 4, a1.nTextX);
    EXPECT_EQ(45, a2.nTextX);
    EXPECT_EQ(CPixel8(0, 0, 255, 255), m_tree.m_bmpCavas.GetPixel(40, ROW_H + 6)); // the icon, centred
    // The name: full coverage paints the first skin grey's level.
    const int nGrey = g_App.m_Skin.m_rgSkinColor[0].GetGray2();
    const int nInk = FirstInkLine(m_pA->m_bmpName);
    ASSERT_GE(nInk, 0);
    const CPixel8 ink = m_tree.m_bmpCavas.GetPixel(a.nTextX, a.nTextY + nInk);
    EXPECT_EQ(255, ink.a);
    EXPECT_EQ(nGrey * 255 / 256, ink.r);
    // With the pointer away the markers are not drawn at all.
    for (int x = 12; x < 28; x++)
        for (int y = 0; y < ROW_H; y++)
            ASSERT_EQ(0, m_tree.m_bmpCavas.GetPixel(x, y).a) << x << "," << y;
}

TEST_F(TreeViewTest, OnlyTheRowsTheViewShowsAreDrawn)
{
    CCountingTree tree;
    Place(tree, wxRect(10, 140, 200, 100));
    for (int i = 0; i < 1000; i++)
        AddNode(&m_root, L"row");
    tree.SetRoot(&m_root);
    CSpriteHarness::RenderNow(tree);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), tree.m_rgDrawn);
    // Scrolled by 10 000 + 7: row 500 is cut at the top, row 505 at the bottom.
    tree.m_rgDrawn.clear();
    tree.SelectItem(502, /*bEnsureVisible=*/false, false);
    tree.EnsureItemVisible(502);
    ASSERT_EQ(502 * ROW_H - 50, tree.GetScrollPos());
    CSpriteHarness::RenderNow(tree);
    EXPECT_EQ((std::vector<int>{499, 500, 501, 502, 503, 504}), tree.m_rgDrawn);
    m_cb.RemoveChild(&tree);
    m_rgInCb.pop_back();
}
