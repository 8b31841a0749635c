// Tag strip: the path as tags from the outermost ancestor to the node, chevrons between them, the three innermost
// tags kept and shrunk in 4-pixel steps with two dots after a cut text, clicks on ancestors (message 91), the glow
// that opens the sibling menu after ten frames, the menu's order and its choices, closing when the pointer leaves
// it, empty names, and stale menu messages after the path changed.
#include "Lib/RenderWindow/DataView/TreeTag.h"

#include <gtest/gtest.h>

#include "Tests/RenderWindow/DataView/TreeTestFixture.h"

using namespace TreeTest;

namespace
{
constexpr int STRIP_H = 24;
// The text's first line and the chevrons' band in a 24-pixel strip.
constexpr int TEXT_Y = (STRIP_H - CSTreeTag::TEXT_BAND) / 2;
constexpr int CHEVRON_Y = (STRIP_H - 6) / 2;

class TreeTagTest : public CTreeFixture
{
protected:
    void SetUp() override
    {
        CTreeFixture::SetUp();
        // root -> Pictures -> {2013, 2014, 2015 -> Trip, 2016}
        m_root.m_strName = L"root";
        m_pPictures = AddNode(&m_root, L"Pictures");
        for (const wchar_t* psz : {L"2013", L"2014", L"2015", L"2016"})
            AddNode(m_pPictures, psz);
        m_p2015 = m_pPictures->m_rgChilds[2];
        m_pTrip = AddNode(m_p2015, L"Trip");
    }
    void TearDown() override
    {
        m_cb.RemoveChild(&m_strip);
        CTreeFixture::TearDown();
    }
    void PlaceStrip(int nWidth)
    {
        Place(m_strip, wxRect(10, 200, nWidth, STRIP_H));
        m_strip.SetCurNode(m_pTrip);
        m_h.RenderFrame();
        m_h.ClearMessages();
    }
    static CPixel8 Grey(int v) { return CPixel8(v, v, v, 255); }
    // Where the text of the tag would be hit.
    wxPoint TagPoint(int nTag) const
    {
        const CSTreeTag::_ONE_TAG_ t = m_strip.GetTag(nTag);
        return wxPoint(t.nX + t.nWidth / 2, STRIP_H / 2);
    }
    // The open sibling menu's items as "label:id" (separators "-").
    std::string MenuItems()
    {
        std::string s;
        CTreeTagMenu& menu = m_strip.GetMenu();
        for (size_t i = 0; i < menu.GetItemCount(); i++)
        {
            const SPRITE_MENU_ITEM& item = menu.GetItem(i);
            s += (s.empty() ? "" : " ") +
                 (item.IsSeparator() ? std::string("-")
                                     : Narrow(item.szLabel.c_str()) + ":" + std::to_string(item.nCommandID));
        }
        return s;
    }
    // Rests the pointer on a tag and lets nFrames frames pass (their messages delivered).
    void Rest(int nTag, int nFrames)
    {
        m_h.MouseMove(m_strip, TagPoint(nTag));
        m_h.m_driver.Run(nFrames);
    }
    bool MenuOpen() const { return m_h.GetTopPopup() == &const_cast<TreeTagTest*>(this)->m_strip.GetMenu(); }

    CTreeNode m_root;
    CTreeNode* m_pPictures = nullptr;
    CTreeNode* m_p2015 = nullptr;
    CTreeNode* m_pTrip = nullptr;
    CSTreeTag m_strip;
};
} // namespace

TEST_F(TreeTagTest, AWideStripShowsThePathLeftToRightWithChevronsBetween)
{
    PlaceStrip(400);
    ASSERT_EQ(4, m_strip.GetTagCount());
    EXPECT_EQ(4, m_strip.GetShowCount());
    // Tag 0 is the current node; widths are text + 10 (bold text, 7 pixels a character).
    const int rgWidth[] = {38, 38, 66, 38};
    const int rgX[] = {142, 104, 38, 0};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(rgWidth[i], m_strip.GetTag(i).nWidth) << i;
        EXPECT_EQ(rgX[i], m_strip.GetTag(i).nX) << i;
    }
    EXPECT_EQ(m_pTrip, m_strip.GetTag(0).pNode);
    EXPECT_EQ(&m_root, m_strip.GetTag(3).pNode);
    const CHalvicImage8& img = m_strip.m_bmpCavas;
    // Idle text: coverage at half strength, its own alpha.
    const int nInk = FirstInkLine(*m_strip.GetTag(3).pBmp);
    ASSERT_GT(nInk, 0); // a rendered name keeps a blank line above its glyphs
    EXPECT_EQ(CPixel8(127, 127, 127, 127), img.GetPixel(1, TEXT_Y + nInk));
    EXPECT_EQ(0, img.GetPixel(1, TEXT_Y + nInk - 1).a);
    // A chevron after every tag but the last: three 2 x 2 blocks.
    for (int i = 1; i < 4; i++)
    {
        const int sx = rgX[i] + rgWidth[i] - 7;
        SCOPED_TRACE(i);
        for (const wxPoint& pt : {wxPoint(sx, CHEVRON_Y), wxPoint(sx + 3, CHEVRON_Y + 3), wxPoint(sx + 1, CHEVRON_Y + 5)})
            EXPECT_EQ(Grey(128), img.GetPixel(pt.x, pt.y));
        EXPECT_EQ(0, img.GetPixel(sx + 2, CHEVRON_Y).a);
    }
    for (int x = 142 + 28; x < 400; x++)
        for (int y = 0; y < STRIP_H; y++)
            ASSERT_EQ(0, img.GetPixel(x, y).a) << x << "," << y;
}

TEST_F(TreeTagTest, ANarrowStripKeepsThreeTagsShrinkingTheWidestByFourPixelSteps)
{
    PlaceStrip(60);
    EXPECT_EQ(3, m_strip.GetShowCount());
    // 38 + 38 + 66 = 142 against 60: Pictures shrinks to 38, then the widest in turn, first among equals.
    EXPECT_EQ(18, m_strip.GetTag(0).nWidth);
    EXPECT_EQ(18, m_strip.GetTag(1).nWidth);
    EXPECT_EQ(22, m_strip.GetTag(2).nWidth);
    EXPECT_EQ(0, m_strip.GetTag(2).nX);
    EXPECT_EQ(22, m_strip.GetTag(1).nX);
    EXPECT_EQ(40, m_strip.GetTag(0).nX);
    const CHalvicImage8& img = m_strip.m_bmpCavas;
    // Cut tags end in two dots on the text's last line, 4 and 8 pixels after the text that is left.
    const int yDots = TEXT_Y + NAME_H - 1;
    EXPECT_EQ(Grey(128), img.GetPixel(0 + 4 + 4, yDots)); // Pictures keeps 4 pixels of text
    EXPECT_EQ(Grey(128), img.GetPixel(0 + 4 + 8, yDots));
    EXPECT_EQ(Grey(128), img.GetPixel(40 + 4, yDots));    // Trip keeps none
    EXPECT_EQ(Grey(128), img.GetPixel(40 + 8, yDots));
    EXPECT_EQ(0, img.GetPixel(40 + 6, yDots).a);
}

TEST_F(TreeTagTest, AnAncestorsTagPostsNinetyOneAndTheCurrentNodesNothing)
{
    PlaceStrip(400);
    m_h.Click(m_strip, TagPoint(3));
    m_h.Click(m_strip, TagPoint(1));
    m_h.Click(m_strip, TagPoint(0));
    m_h.Click(m_strip, wxPoint(300, 12)); // past the tags
    EXPECT_EQ("91(0,root) 91(0,2015)", ToParent(MSG_TREE_TAG_GO));
    EXPECT_EQ(-1, m_strip.GetPressTag());
}

TEST_F(TreeTagTest, MovingOffAPressedTagCancelsTheClick)
{
    PlaceStrip(400);
    m_h.MouseMove(m_strip, TagPoint(2));
    m_h.LeftDown(m_strip, TagPoint(2));
    EXPECT_EQ(2, m_strip.GetPressTag());
    m_h.MouseMove(m_strip, TagPoint(1));
    EXPECT_EQ(-1, m_strip.GetPressTag());
    m_h.LeftUp(m_strip, TagPoint(1));
    EXPECT_EQ("", ToParent(MSG_TREE_TAG_GO));
}

TEST_F(TreeTagTest, APressedTagGlowsAtOneHundredSixty)
{
    PlaceStrip(400);
    m_h.MouseMove(m_strip, TagPoint(2));
    m_h.LeftDown(m_strip, TagPoint(2));
    m_h.m_driver.Step();
    EXPECT_EQ(CSTreeTag::GLOW_PRESS, m_strip.GetTag(2).nGlow);
    // Its whole text box lights up, blank lines included.
    const CSTreeTag::_ONE_TAG_ t = m_strip.GetTag(2);
    const int nInk = FirstInkLine(*t.pBmp);
    EXPECT_EQ(CPixel8(255, 255, 255, 255), m_strip.m_bmpCavas.GetPixel(t.nX + 1, TEXT_Y + nInk));
    EXPECT_EQ(CPixel8(160, 160, 160, 160), m_strip.m_bmpCavas.GetPixel(t.nX + 1, TEXT_Y));
    m_h.LeftUp(m_strip, TagPoint(2));
    m_h.m_driver.Step();
    EXPECT_EQ(CSTreeTag::GLOW_HOVER, m_strip.GetTag(2).nGlow);
}

TEST_F(TreeTagTest, RestingTenFramesOpensTheSiblingsWithTheNodeLast)
{
    PlaceStrip(400);
    Rest(1, 9);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(90, m_strip.GetTag(1).nGlow);
    m_h.m_driver.Step();
    ASSERT_TRUE(MenuOpen());
    EXPECT_EQ("2013:1 2014:2 2016:4 - 2015:3", MenuItems());
    EXPECT_EQ(m_pPictures, m_strip.GetMenuParent());
    EXPECT_EQ(-1, m_strip.GetHoverTag());

    // A choice goes to the parent as the node to go to; the node itself too.
    m_strip.GetMenu().OnClick(2);
    m_h.Pump();
    EXPECT_EQ("91(0,2016)", ToParent(MSG_TREE_TAG_GO));
}

TEST_F(TreeTagTest, ChoosingTheNodeItselfPostsItBack)
{
    PlaceStrip(400);
    Rest(1, 10);
    ASSERT_TRUE(MenuOpen());
    m_strip.GetMenu().OnClick(4);
    m_h.Pump();
    EXPECT_EQ("91(0,2015)", ToParent(MSG_TREE_TAG_GO));
}

TEST_F(TreeTagTest, TheMenuClosesWhenThePointerMovesMoreThanTwentyPixelsAway)
{
    PlaceStrip(400);
    Rest(1, 10);
    ASSERT_TRUE(MenuOpen());
    m_h.m_driver.Run(10); // the opening fade ends
    CTreeTagMenu& menu = m_strip.GetMenu();
    const wxRect rc = menu.GetShowRange();
    m_h.MouseMove(menu, wxPoint(rc.x + rc.width + 19, rc.y + rc.height / 2));
    EXPECT_EQ(CSMenu::ANIM_NONE, menu.GetAnimationState());
    m_h.MouseMove(menu, wxPoint(rc.x + rc.width + 21, rc.y + rc.height / 2));
    EXPECT_EQ(CSMenu::ANIM_CLOSING_CANCELLED, menu.GetAnimationState());
    m_h.m_driver.Run(20);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ("", ToParent(MSG_TREE_TAG_GO));
}

TEST_F(TreeTagTest, RestingOnANodeWithoutSiblingsOpensNoMenu)
{
    PlaceStrip(400);
    Rest(3, 12); // the root: no parent
    Rest(2, 12); // Pictures: the root's only child
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(2u, m_h.Messages().To(&m_strip, MSG_TREE_TAG_REST).size());
}

TEST_F(TreeTagTest, AMenuMessageFromAnOlderPathIsIgnored)
{
    PlaceStrip(400);
    // A rest message posted before the path changed names a node the strip no longer shows.
    m_strip.PostMessage(MSG_TREE_TAG_REST, 1, reinterpret_cast<intptr_t>(m_p2015), &m_strip);
    m_strip.SetCurNode(m_pPictures->m_rgChilds[0]);
    m_h.Pump();
    EXPECT_FALSE(MenuOpen());
    // A choice from a menu whose parent is off the new path goes nowhere.
    m_strip.SetCurNode(m_pTrip);
    Rest(0, 10); // Trip has no siblings: no menu; rest on 2015 instead
    Rest(1, 10);
    ASSERT_TRUE(MenuOpen());
    m_strip.GetMenu().CancelMenu(false);
    m_strip.SetCurNode(&m_root);
    m_strip.PostMessage(MSG_MENU_COMMAND, 1, 0, &m_strip);
    m_h.Pump();
    EXPECT_EQ("", ToParent(MSG_TREE_TAG_GO));
}

TEST_F(TreeTagTest, AnEmptyNameIsATagOfOneBlankAndNoNodeShowsNothing)
{
    m_pTrip->m_strName = L"";
    PlaceStrip(400);
    EXPECT_EQ(CHAR_W + CSTreeTag::TAG_PADDING, m_strip.GetTag(0).nWidth);
    m_strip.SetCurNode(nullptr);
    EXPECT_EQ(0, m_strip.GetTagCount());
    EXPECT_EQ(0, m_strip.GetShowCount());
    auto pCanvas = CSpriteHarness::RenderNow(m_strip);
    ASSERT_TRUE(pCanvas);
    for (uint32_t i = 0; i < pCanvas->m_nTotalPixel; i++)
        ASSERT_EQ(0, pCanvas->m_pBits[i].a);
    EXPECT_EQ(-1, m_strip.GetTagUnderPoint(wxPoint(5, 12)));
}
