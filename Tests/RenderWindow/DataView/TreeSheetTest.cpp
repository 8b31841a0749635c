// Pictures of the tree view, the flat list and the tag strip drawn with the real text, written into the build tree
// (RenderWindow/tree-*.png) for a person to look at: an expanded folder tree with the pointer over it (markers
// shown), a selected row and a drop-target row; a flat list with icons and a selected row; a tag strip over a path
// with a glowing tag. The checks are coarse: each row's name is there, the markers and bands are where they belong.
#include <gtest/gtest.h>

#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/DataView/Tree.h"
#include "Lib/RenderWindow/DataView/TreeTag.h"
#include "Tests/RenderWindow/DataView/TreeTestFixture.h"

using namespace TreeTest;

namespace
{
// The dark panel grey the data views sit on in the album.
const CPixel8 PANEL(64, 64, 64, 255);

// Whether any pixel of the band of rows [y0, y1) right of x0 is clearly lighter than the panel (a name's text; idle
// controls are composited at three quarters of their opacity, so the text is not at its full level).
bool HasLightText(const CHalvicImage8& img, int x0, int y0, int y1)
{
    constexpr int LIGHTER = 20;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < static_cast<int>(img.m_nWidth); x++)
            if (img.GetPixel(x, y).GetGray2() > PANEL.GetGray2() + LIGHTER)
                return true;
    return false;
}

class TreeSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        ASSERT_TRUE(m_parent.Create(nullptr, &m_h, 1, wxRect(0, 0, 640, 480), 50));
        m_h.AddTopSprite(&m_parent);
    }
    void TearDown() override
    {
        for (CSprite* p : m_rgAdopted)
            m_parent.RemoveChild(p);
    }
    template <class T>
    void Place(T& control, wxRect rect)
    {
        ASSERT_TRUE(control.Create(&m_parent, nullptr, 7, rect, 2));
        m_parent.AppendChild(&control);
        m_rgAdopted.push_back(&control);
        control.MoveSprite(rect.x, rect.y, rect.width, rect.height);
    }

    CSpriteHarness m_h{640, 480, SpriteText::Real};
    TestSprites::CLogSprite m_parent{"parent", nullptr};
    std::vector<CSprite*> m_rgAdopted;
};
} // namespace

TEST_F(TreeSheetTest, FolderTreeExpandedWithSelectionAndDropTarget)
{
    CTreeNode root;
    CTreeNode* pPictures = AddNode(&root, L"Pictures", true);
    CTreeNode* p2015 = AddNode(pPictures, L"2015", true);
    for (const wchar_t* psz : {L"Trip to the coast", L"Birthday", L"Garden in spring with the long name"})
        AddNode(p2015, psz);
    AddNode(AddNode(pPictures, L"2016"), L"Winter");
    AddNode(pPictures, L"Scans");
    AddNode(AddNode(&root, L"Documents"), L"Letters");
    AddNode(&root, L"Desktop");
    CSTree tree;
    Place(tree, wxRect(20, 20, 260, 150));
    tree.SetRoot(&root);
    tree.SelectItem(3, false, false); // Birthday
    tree.SetDropTargetItem(6);       // Scans
    // The pointer rests on "2016": the markers fade in and the row is underlined.
    m_h.MouseMove(tree, wxPoint(80, 5 * ROW_H + 10));
    m_h.m_driver.Run(12);
    auto pImg = CSpriteHarness::RenderNow(tree, PANEL);
    ASSERT_TRUE(pImg);
    EXPECT_FALSE(CSpriteHarness::WritePng(*pImg, "tree-expanded").empty());
    ASSERT_EQ(9, tree.GetItemCount()); // the view shows seven and a half: the scroll bar is up
    EXPECT_TRUE(tree.GetScrollBar().m_bVisible);
    for (int i = 0; i < 7; i++)
        EXPECT_TRUE(HasLightText(*pImg, tree.GetItem(i).nTextX, i * ROW_H, (i + 1) * ROW_H)) << i;
    // The expanded marker of "Pictures" is drawn now (left of its name), the band holds row 3.
    bool bMarker = false;
    for (int x = 12; x < 28; x++)
        for (int y = 2; y < 18; y++)
            bMarker |= pImg->GetPixel(x, y) != PANEL;
    EXPECT_TRUE(bMarker);
    const CPixel8 hl = Highlight();
    EXPECT_EQ(hl, tree.m_bmpCavas.GetPixel(3, 3 * ROW_H + 1));
    EXPECT_EQ(hl, tree.m_bmpCavas.GetPixel(3, 6 * ROW_H)); // the drop-target row's frame
    m_parent.RemoveChild(&tree);
    m_rgAdopted.pop_back();
}

TEST_F(TreeSheetTest, FlatListWithIconsAndASelectedRow)
{
    CHalvicImage8 rgIcons[3];
    const CPixel8 rgColours[] = {CPixel8(220, 80, 60, 255), CPixel8(80, 180, 90, 255), CPixel8(70, 120, 220, 255)};
    for (int i = 0; i < 3; i++)
    {
        ASSERT_TRUE(rgIcons[i].Create(14, 14));
        std::fill_n(rgIcons[i].m_pBits, rgIcons[i].m_nTotalPixel, rgColours[i]);
    }
    CFlatSimpleList list;
    Place(list, wxRect(20, 200, 220, 130));
    const wchar_t* rgNames[] = {L"Background", L"Object", L"Shadow", L"Text layer", L"Adjustment"};
    for (int i = 0; i < 5; i++)
        list.AddItem(rgNames[i], i < 3 ? &rgIcons[i] : nullptr);
    list.SelectItem(1, false, false);
    auto pImg = CSpriteHarness::RenderNow(list, PANEL);
    ASSERT_TRUE(pImg);
    EXPECT_FALSE(CSpriteHarness::WritePng(*pImg, "tree-flat-list").empty());
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(HasLightText(*pImg, list.GetItem(i).nTextX, i * ROW_H, (i + 1) * ROW_H)) << i;
    EXPECT_EQ(rgColours[2], list.m_bmpCavas.GetPixel(20, 2 * ROW_H + 10));
    m_parent.RemoveChild(&list);
    m_rgAdopted.pop_back();
}

TEST_F(TreeSheetTest, TagStripOverAPathWithAGlowingTag)
{
    CTreeNode root;
    root.m_strName = L"Home";
    CTreeNode* pPictures = AddNode(&root, L"Pictures");
    CTreeNode* pYear = AddNode(pPictures, L"2015");
    AddNode(pPictures, L"2016");
    CTreeNode* pTrip = AddNode(pYear, L"Trip to the coast");
    CSTreeTag wide, narrow;
    Place(wide, wxRect(20, 350, 420, 24));
    Place(narrow, wxRect(20, 390, 150, 24));
    wide.SetCurNode(pTrip);
    narrow.SetCurNode(pTrip);
    m_h.RenderFrame();
    m_h.MouseMove(wide, wxPoint(wide.GetTag(2).nX + 10, 12)); // Pictures glows
    m_h.m_driver.Run(5);
    EXPECT_EQ(50, wide.GetTag(2).nGlow);
    auto pWide = CSpriteHarness::RenderNow(wide, PANEL);
    auto pNarrow = CSpriteHarness::RenderNow(narrow, PANEL);
    ASSERT_TRUE(pWide && pNarrow);
    EXPECT_FALSE(CSpriteHarness::WritePng(*pWide, "tree-tag-strip").empty());
    EXPECT_FALSE(CSpriteHarness::WritePng(*pNarrow, "tree-tag-strip-narrow").empty());
    EXPECT_EQ(4, wide.GetShowCount());
    EXPECT_EQ(3, narrow.GetShowCount());
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(HasLightText(*pWide, wide.GetTag(i).nX, 0, 24)) << i;
    m_parent.RemoveChild(&narrow);
    m_parent.RemoveChild(&wide);
    m_rgAdopted.clear();
}
