// The title strip of the tab frame and of the vertical tab frame: slot geometry, the scroll buttons and scrolling,
// the title hit test, clicks and the cursor, the focus rectangle, the highlight bar, and the bottom strip's numbers.
// Titles use the fixed-width text (7 pixels a character), so slots are exact.
#include "Lib/RenderWindow/TabFrame/TabFrame.h"
#include "Lib/RenderWindow/TabFrame/VerticalTabFrame.h"

#include <gtest/gtest.h>

#include <memory>

#include "Tests/RenderWindow/TabFrame/TabFrameTestEnv.h"

using TabFrameTestEnv::CRecordingPage;
using TabFrameTestEnv::CTabHarness;
using TestSprites::CLogSprite;

namespace
{
constexpr int CELL_W = 7;

// One fixture serves both frames, so each is tested under the same parent with the same pages. The
// parent is also where the page change message is looked for.
template <class TFrame>
class TStripFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        ASSERT_TRUE(m_parent.Create(nullptr, &m_h, 1, wxRect(0, 0, 640, 480), 10));
        m_h.AddTopSprite(&m_parent);
    }
    // The frame is declared after the parent and so is destroyed before it. Taking it out of the
    // parent first keeps the parent from holding a pointer to a dead child.
    void TearDown() override { m_parent.RemoveChild(&m_frame); }
    void MakeFrame(wxRect rect)
    {
        ASSERT_TRUE(m_frame.Create(&m_parent, nullptr, 5, rect, 2));
        m_parent.AppendChild(&m_frame);
    }
    // Pages whose titles are n characters wide.
    void AddPages(std::initializer_list<int> rgChars)
    {
        for (int n : rgChars)
        {
            // The letter follows the number of pages already added, so a second call goes on where
            // the first stopped: {1, 2, 3} gives "A", "BB" and "CCC".
            m_rgNames.push_back(std::wstring(n, L'A' + static_cast<wchar_t>(m_rgPages.size())));
            m_rgPages.push_back(std::make_unique<CRecordingPage>(m_rgNames.back().c_str(), nullptr));
            // The frame gets a plain pointer; the fixture's list keeps owning the page.
            ASSERT_GE(m_frame.AddPage(m_rgPages.back().get()), 0);
        }
    }
    std::pair<int, int> Slot(int i)
    {
        // The start value -7 differs from the -1 reported for a negative index, so a position that
        // was never written can be told from one that was.
        int l = -7;
        int r = -7;
        m_frame.GetPageTitlePos(i, &l, &r);
        return {l, r};
    }

    CTabHarness m_h;
    CLogSprite m_parent{"parent", nullptr};
    TFrame m_frame;
    std::vector<std::wstring> m_rgNames;
    std::vector<std::unique_ptr<CRecordingPage>> m_rgPages;
};

using TabStripTest = TStripFixture<CSTabFrame>;
using VerticalTabFrameTest = TStripFixture<CSVerticalTabFrame>;

TEST_F(TabStripTest, SlotsAreTitleWidthPlusPadding)
{
    MakeFrame(wxRect(10, 10, 600, 400));
    // Each slot is 7 pixels a character plus 20: 27, 34 and 41 wide. Slots are counted from the
    // left of the title area, so hit tests have to add TITLE_LEFT.
    AddPages({1, 2, 3});
    EXPECT_EQ(std::make_pair(0, 27), Slot(0));
    EXPECT_EQ(std::make_pair(27, 61), Slot(1));
    EXPECT_EQ(std::make_pair(61, 102), Slot(2));
    EXPECT_EQ(std::make_pair(-1, -1), Slot(-1));
    EXPECT_EQ(std::make_pair(-7, -7), Slot(3)) << "past the end nothing is written";
}

TEST_F(TabStripTest, ScrollButtonsAppearForThreeOverflowingPagesAndScrollOneSlotAPress)
{
    // Title area 8..100 (92 pixels); every slot 90 wide.
    MakeFrame(wxRect(10, 10, 150, 200));
    // Two slots take 180 pixels and already overflow the 92, so it is the number of pages that
    // keeps the button hidden here.
    AddPages({10, 10});
    m_h.m_driver.Run(2);
    EXPECT_FALSE(m_frame.GetForwardButton().m_bVisible) << "two pages never show the forward button";
    AddPages({10});
    m_h.m_driver.Run(2);
    EXPECT_TRUE(m_frame.GetForwardButton().m_bVisible);
    EXPECT_FALSE(m_frame.GetBackButton().m_bVisible);

    std::vector<int> rgScroll;
    // The scroll is recorded only after the messages are pumped and the driver has run, so each
    // entry is the settled result of one press.
    auto press = [&](CSButton& button) {
        m_h.Click(button);
        m_h.Pump();
        m_h.m_driver.Run(2);
        rgScroll.push_back(m_frame.GetTitleScroll());
    };
    press(m_frame.GetForwardButton());
    EXPECT_TRUE(m_frame.GetBackButton().m_bVisible);
    EXPECT_TRUE(m_frame.GetForwardButton().m_bVisible);
    // At scroll 90 the view ends at 182, short of the last slot's end at 270. At 180 it reaches
    // 272, and the forward button goes.
    press(m_frame.GetForwardButton());
    EXPECT_FALSE(m_frame.GetForwardButton().m_bVisible) << "the last title is in view";
    // The forward button is hidden now, so the frame is asked directly. The scroll must stay at
    // 180, which is the repeated value in the list below.
    m_frame.MoveTabTitle(false);
    rgScroll.push_back(m_frame.GetTitleScroll());
    press(m_frame.GetBackButton());
    press(m_frame.GetBackButton());
    EXPECT_FALSE(m_frame.GetBackButton().m_bVisible);
    EXPECT_EQ((std::vector<int>{90, 180, 180, 90, 0}), rgScroll);
}

TEST_F(TabStripTest, HitTestIsStrictInsideTheVisibleSlot)
{
    MakeFrame(wxRect(10, 10, 600, 400));
    AddPages({1, 2});
    // Slot 0 spans 0..27 and slot 1 spans 27..61 with both edges left out, so x = l + 27 belongs
    // to neither title. In height, rows 1 to 31 hit while 0 and 32 miss.
    const int l = CSTabFrame::TITLE_LEFT;
    struct CASE
    {
        wxPoint pt;
        int nTab;
    } rgCases[] = {{{l, 16}, -1},      {{l + 1, 16}, 0},  {{l + 26, 16}, 0},      {{l + 27, 16}, -1},
                   {{l + 28, 16}, 1},  {{l + 1, 0}, -1},  {{l + 1, 1}, 0},        {{l + 1, 31}, 0},
                   {{l + 1, 32}, -1},  {{l + 60, 16}, 1}, {{l + 61, 16}, -1}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.pt.x) + "," + std::to_string(c.pt.y));
        EXPECT_EQ(c.nTab, m_frame.GetTabUnderCursor(c.pt));
    }
}

TEST_F(TabStripTest, ClickOnATitleSwitchesAndTheHandShowsOnOtherTitles)
{
    MakeFrame(wxRect(10, 10, 600, 400));
    AddPages({3, 3});
    m_h.m_driver.Step();
    // A title of 3 characters has a slot 21 + 20 = 41 wide, so the second begins at 41; 5 pixels
    // more is well inside it.
    const wxPoint ptSecond(CSTabFrame::TITLE_LEFT + 41 + 5, 16);
    const wxPoint ptFirst(CSTabFrame::TITLE_LEFT + 5, 16);
    m_h.MouseMove(m_frame, ptSecond);
    EXPECT_EQ(1, m_frame.GetHoverTab());
    EXPECT_EQ(wxCURSOR_HAND, m_h.GetStandardCursor());
    m_h.MouseMove(m_frame, ptFirst);
    EXPECT_EQ(wxCURSOR_ARROW, m_h.GetStandardCursor()) << "the current page's title";
    // Earlier messages are dropped so that the count below covers this click alone.
    m_h.ClearMessages();
    m_h.Click(m_frame, ptSecond);
    EXPECT_EQ(1, m_frame.GetCurIndex());
    EXPECT_EQ(1u, m_h.Messages().To(&m_parent, MSG_TAB_PAGE_CHANGED).size());
    // A press on one title and a release on another chooses nothing.
    m_h.LeftDown(m_frame, ptSecond);
    // The second page is already current, so a switch decided by the release alone would show as
    // index 0.
    m_h.LeftUp(m_frame, ptFirst);
    EXPECT_EQ(1, m_frame.GetCurIndex());
}

TEST_F(TabStripTest, FocusRectangleHugsTheTitleArea)
{
    // With a width of 600 the title area runs from 8 to 550. Widened by 8 on both sides it covers
    // columns 0 to 558, and rows 2 to 30 make 29.
    MakeFrame(wxRect(10, 10, 600, 400));
    // (title left - 8, 2) to (title right + 8, 30), corners included, on the canvas.
    EXPECT_EQ(wxRect(10 + 0, 10 + 2, 558 + 1, 29), m_frame.GetFocusRectangle());
    EXPECT_TRUE(m_frame.AcceptFocus());
}

TEST_F(TabStripTest, HighlightBarLiesBehindTheCurrentTitle)
{
    MakeFrame(wxRect(10, 10, 600, 400));
    AddPages({3, 3});
    m_frame.SetCurPage(m_rgPages[1].get(), false);
    m_h.m_driver.Run(3);
    auto pCanvas = CSpriteHarness::RenderNow(m_frame);
    ASSERT_TRUE(pCanvas);
    // Row 6 lies in the bar (rows 4 to 27) above the titles (rows 9 to 21); slot 1 spans 41..82.
    const int nRow = 6;
    // The column just left of the title area shows the bare strip and serves as the reference
    // colour for this row.
    const CPixel8 back = pCanvas->GetPixel(CSTabFrame::TITLE_LEFT - 1, nRow);
    EXPECT_EQ(back, pCanvas->GetPixel(CSTabFrame::TITLE_LEFT + 20, nRow));
    EXPECT_NE(back, pCanvas->GetPixel(CSTabFrame::TITLE_LEFT + 41 + 20, nRow));
    EXPECT_EQ(back, pCanvas->GetPixel(CSTabFrame::TITLE_LEFT + 82 + 20, nRow)) << "right of the last slot";
}

TEST_F(VerticalTabFrameTest, StripLiesAtTheBottomAfterTheFirstMove)
{
    MakeFrame(wxRect(0, 0, 300, 400));
    AddPages({2});
    // Before the first move the strip is still the top strip, and so is the page area.
    EXPECT_EQ(0, m_frame.GetStripTop());
    EXPECT_EQ(wxRect(0, 34, 300, 366), m_rgPages[0]->m_rectInParent);
    // The rectangle is the same as at creation; it is the move itself that brings the strip to the
    // bottom.
    m_frame.MoveSprite(0, 0, 300, 400);
    // The strip runs from h - 35 to h - 3. The page area keeps its height of 400 - 34 = 366 and
    // only its top changes, from 34 to 0.
    EXPECT_EQ(365, m_frame.GetStripTop());
    EXPECT_EQ(397, m_frame.GetStripBottom());
    EXPECT_EQ(wxRect(0, 0, 300, 366), m_frame.GetPageArea());
    EXPECT_EQ(wxRect(0, 0, 300, 366), m_rgPages[0]->m_rectInParent);
    EXPECT_EQ(wxPoint(255, 371), m_frame.GetBackButton().m_rectInParent.GetPosition());
    EXPECT_EQ(wxPoint(275, 371), m_frame.GetForwardButton().m_rectInParent.GetPosition());
    // (title left - 8, h - 33) to (title right + 8, h - 5), corners included.
    EXPECT_EQ(wxRect(0, 367, 259, 29), m_frame.GetFocusRectangle());
    // The edges are left out here too: the strip spans 365 to 397, so rows 366 to 396 hit.
    EXPECT_EQ(-1, m_frame.GetTabUnderCursor(wxPoint(12, 365)));
    EXPECT_EQ(0, m_frame.GetTabUnderCursor(wxPoint(12, 366)));
    EXPECT_EQ(0, m_frame.GetTabUnderCursor(wxPoint(12, 396)));
    EXPECT_EQ(-1, m_frame.GetTabUnderCursor(wxPoint(12, 397)));
}

TEST_F(VerticalTabFrameTest, LowFrameKeepsTheTopStripPageArea)
{
    MakeFrame(wxRect(0, 0, 300, 100));
    m_frame.MoveSprite(0, 0, 300, 35);
    EXPECT_EQ(32, m_frame.GetStripBottom());
    // Both layouts would give a height of 35 - 34 = 1, so the top of 34 instead of 0 is what tells
    // them apart.
    EXPECT_EQ(wxRect(0, 34, 300, 1), m_frame.GetPageArea());
}

TEST_F(VerticalTabFrameTest, HighlightBarFollowsTheStripDown)
{
    MakeFrame(wxRect(0, 0, 300, 400));
    m_frame.MoveSprite(0, 0, 300, 400);
    AddPages({3});
    m_h.m_driver.Run(3);
    auto pCanvas = CSpriteHarness::RenderNow(m_frame);
    ASSERT_TRUE(pCanvas);
    // The bar takes rows 369 to 392, the title rows 374 to 386.
    const CPixel8 back = pCanvas->GetPixel(CSTabFrame::TITLE_LEFT - 1, 371);
    // These are the top strip's rows moved down by 365: the bar's 4 becomes 369 and the title's 9
    // becomes 374, so row 371 meets the bar without any text.
    EXPECT_NE(back, pCanvas->GetPixel(CSTabFrame::TITLE_LEFT + 20, 371));
    // Row 367 lies in the strip but above the bar, so both columns must match. A bar that started
    // too high would differ here.
    EXPECT_EQ(pCanvas->GetPixel(CSTabFrame::TITLE_LEFT - 1, 367), pCanvas->GetPixel(CSTabFrame::TITLE_LEFT + 20, 367));
}
} // namespace
