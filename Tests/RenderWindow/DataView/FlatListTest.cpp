// Flat list: positions returned by AddItem, the root handed over by the first call, ResetContents without message 3,
// row data, the row geometry with and without icons, names that cannot render, and the frame over the rows.
#include "Lib/RenderWindow/DataView/FlatList.h"

#include <gtest/gtest.h>

#include "Tests/RenderWindow/DataView/TreeTestFixture.h"

using namespace TreeTest;

namespace
{
const wxRect LIST_RECT(20, 20, 180, 100);

// Puts a fresh list at LIST_RECT in the tree fixture's window for each test.
class FlatListTest : public CTreeFixture
{
protected:
    void SetUp() override
    {
        CTreeFixture::SetUp();
        Place(m_list, LIST_RECT);
    }
    void TearDown() override
    {
        // The list is a member and outlives TearDown, so it is detached before the base fixture
        // takes down what it was attached to.
        m_cb.RemoveChild(&m_list);
        CTreeFixture::TearDown();
    }
    CFlatSimpleList m_list;
};
} // namespace

TEST_F(FlatListTest, AddItemReturnsPositionsAndTheFirstRowShowsAtTheTop)
{
    // The root does not exist until the first call that needs it, here AddItem.
    EXPECT_EQ(nullptr, m_list.GetRoot());
    EXPECT_EQ(0, m_list.AddItem(L"First", nullptr));
    EXPECT_NE(nullptr, m_list.GetRoot());
    EXPECT_EQ(1, m_list.AddItem(L"Second", nullptr));
    EXPECT_EQ(2, m_list.AddItem(L"", nullptr)); // an empty name is a row too
    // Rows writes each row as name/number, so the row with the empty name appears as a bare /0.
    EXPECT_EQ("First/0 Second/0 /0", Rows(m_list));
    CSpriteHarness::RenderNow(m_list);
    // The text position is read after a render; the name is centred in the height of its row.
    EXPECT_EQ((ROW_H - NAME_H) / 2, m_list.GetItem(0).nTextY);
    EXPECT_EQ(0, m_list.GetItemUnderPoint(wxPoint(30, 5)));
}

TEST_F(FlatListTest, ResetContentsEmptiesTheListAndClearsTheSelectionWithoutMessageThree)
{
    m_list.AddItem(L"a", nullptr);
    m_list.AddItem(L"b", nullptr);
    m_list.SelectItem(1, false, false);
    // Drops what selecting the row sent, so that the check below sees messages from ResetContents
    // alone.
    m_h.ClearMessages();
    m_list.ResetContents();
    EXPECT_EQ(0, m_list.GetItemCount());
    EXPECT_EQ(-1, m_list.GetCurSelIndex());
    EXPECT_EQ(nullptr, m_list.GetCurSelNode());
    EXPECT_EQ("", ToParent(MSG_TREE_SELECT));
    CSpriteHarness::RenderNow(m_list); // no row points at a deleted node
    EXPECT_EQ(0, m_list.AddItem(L"c", nullptr));
    EXPECT_EQ("c/0", Rows(m_list));
}

TEST_F(FlatListTest, ResetContentsOnANewListHandsTheRootOver)
{
    m_list.ResetContents();
    EXPECT_NE(nullptr, m_list.GetRoot());
    EXPECT_EQ(0, m_list.AddItem(L"x", nullptr));
    EXPECT_EQ(1, m_list.GetItemCount());
}

TEST_F(FlatListTest, RowDataStartsAtZeroAndKeepsWhatIsSet)
{
    m_list.AddItem(L"a", nullptr);
    m_list.AddItem(L"b", nullptr);
    EXPECT_EQ(0u, m_list.GetItemData(1));
    m_list.SetItemData(1, 0xFFFFFFFFu);
    m_list.SetItemData(0, 7);
    EXPECT_EQ(7u, m_list.GetItemData(0));
    EXPECT_EQ(0xFFFFFFFFu, m_list.GetItemData(1));
}

TEST_F(FlatListTest, TheMarkerSpaceStaysBlankBeforeIconAndName)
{
    CHalvicImage8 icon;
    ASSERT_TRUE(icon.Create(12, 12));
    // An opaque red icon can be told from the blank canvas by a single pixel.
    std::fill_n(icon.m_pBits, icon.m_nTotalPixel, CPixel8(255, 0, 0, 255));
    m_list.AddItem(L"Layer", &icon);
    m_list.AddItem(L"Plain", nullptr);
    CSpriteHarness::RenderNow(m_list);
    const TREE_ITEM_FLAT withIcon = m_list.GetItem(0), plain = m_list.GetItem(1);
    EXPECT_TRUE(withIcon.bHasIcon);
    // Sixteen blank pixels come first. The 12 pixel icon then covers 16 to 27, and the gap of 5
    // puts the name at 33. Without an icon the name starts at 20.
    EXPECT_EQ(16, withIcon.nLeft);
    EXPECT_EQ(16 + 12 + 5, withIcon.nTextX); // the name 5 px after the icon
    EXPECT_EQ(CPixel8(255, 0, 0, 255), m_list.m_bmpCavas.GetPixel(16, 4));
    // Column 15 is the last one of the blank space, and it stays fully transparent right beside
    // the icon.
    EXPECT_EQ(0, m_list.m_bmpCavas.GetPixel(15, 10).a);
    EXPECT_FALSE(plain.bHasIcon);
    EXPECT_EQ(20, plain.nTextX);
    // Clicks in the blank space hit no row.
    EXPECT_EQ(-1, m_list.GetItemUnderPoint(wxPoint(10, 30)));
    // Both points lie at the same height in the second row, so x alone decides: 10 is in the blank
    // space, 16 is the first column that hits.
    EXPECT_EQ(1, m_list.GetItemUnderPoint(wxPoint(16, 30)));
}

TEST_F(FlatListTest, ANameThatCannotRenderGivesNoRowSoIndicesShift)
{
    CRefusedText refused(L'#');
    EXPECT_EQ(0, m_list.AddItem(L"a", nullptr));
    // The refused name still uses up a position: "c" gets 2 although it is shown as the second
    // row. After such a name the value returned by AddItem no longer matches the index of the
    // shown row.
    EXPECT_EQ(1, m_list.AddItem(L"#bad", nullptr));
    EXPECT_EQ(2, m_list.AddItem(L"c", nullptr));
    EXPECT_EQ("a/0 c/0", Rows(m_list));
}

TEST_F(FlatListTest, AFaintFrameLiesOverRowsAndBand)
{
    m_list.AddItem(L"a", nullptr);
    m_list.SelectItem(0, false, false);
    CSpriteHarness::RenderNow(m_list);
    // The same value is expected over the selected band and over empty canvas, so the frame's
    // pixels replace what lies below and are not blended with it. The highlight at y = 1 shows
    // that the top edge is one pixel thick.
    const CPixel8 frame(255, 255, 255, CFlatSimpleList::FRAME_ALPHA);
    const int w = LIST_RECT.width, h = LIST_RECT.height;
    EXPECT_EQ(frame, m_list.m_bmpCavas.GetPixel(100, 0)); // over the band
    EXPECT_EQ(frame, m_list.m_bmpCavas.GetPixel(0, 50));
    EXPECT_EQ(frame, m_list.m_bmpCavas.GetPixel(w - 1, 50));
    EXPECT_EQ(frame, m_list.m_bmpCavas.GetPixel(100, h - 1));
    EXPECT_EQ(Highlight(), m_list.m_bmpCavas.GetPixel(100, 1));
}

TEST_F(FlatListTest, ClickingARowSelectsItAndTellsTheParent)
{
    for (const wchar_t* psz : {L"one", L"two", L"three"})
        m_list.AddItem(psz, nullptr);
    m_h.RenderFrame();
    m_h.ClearMessages();
    // Two row heights plus 8 lands inside the third row, index 2, and x = 40 is clear of the blank
    // space on the left.
    m_h.Click(m_list, wxPoint(40, 2 * ROW_H + 8));
    EXPECT_EQ(2, m_list.GetCurSelIndex());
    EXPECT_EQ("3(2,three)", ToParent(MSG_TREE_SELECT));
}
