// The tab frame's pages on a headless window (no render loop, so every switch is immediate): sequences of AddPage,
// RemovePage and SetCurPage with the current index, the shown page, the hook order and message 12; page ids; keys;
// switching off; animations off; a hidden frame; a render loop that never draws.
#include "Lib/RenderWindow/TabFrame/TabFrame.h"

#include <gtest/gtest.h>

#include <memory>

#include "Tests/RenderWindow/TabFrame/TabFrameTestEnv.h"

using TabFrameTestEnv::CRecordingPage;
using TabFrameTestEnv::CTabHarness;
using TestSprites::CLogSprite;

namespace
{
class TabFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        ASSERT_TRUE(m_parent.Create(nullptr, &m_h, 1, wxRect(0, 0, 640, 480), 10));
        m_h.AddTopSprite(&m_parent);
        ASSERT_TRUE(m_frame.Create(&m_parent, nullptr, 5, wxRect(10, 10, 600, 400), 2));
        m_parent.AppendChild(&m_frame);
        for (const wchar_t* psz : {L"A", L"B", L"C", L"D"})
            m_rgPages.push_back(std::make_unique<CRecordingPage>(psz, &m_log));
    }
    void TearDown() override { m_parent.RemoveChild(&m_frame); }

    CRecordingPage& Page(int i) { return *m_rgPages[i]; }
    void Add(int i) { ASSERT_GE(m_frame.AddPage(&Page(i)), 0); }
    // Which pages are shown: one letter per page in the frame, "-" for a hidden one.
    std::string Shown() const
    {
        std::string sz;
        for (int i = 0; i < m_frame.GetPageCount(); i++)
            sz += m_frame.GetPage(i)->m_bVisible ? static_cast<CRecordingPage*>(m_frame.GetPage(i))->m_szTag : "-";
        return sz;
    }
    std::string Log()
    {
        std::string sz;
        for (const std::string& s : m_log)
            sz += (sz.empty() ? "" : " ") + s;
        m_log.clear();
        return sz;
    }
    // The new indices of the message-12 records posted to the parent since the last call.
    std::string Changes()
    {
        std::string sz;
        for (const SPRITE_MES& m : m_h.Messages().To(&m_parent, MSG_TAB_PAGE_CHANGED))
            sz += (sz.empty() ? "" : " ") + std::to_string(m.wParam);
        m_h.ClearMessages();
        return sz;
    }

    CTabHarness m_h;
    CLogSprite m_parent{"parent", nullptr};
    CSTabFrame m_frame;
    std::vector<std::string> m_log;
    std::vector<std::unique_ptr<CRecordingPage>> m_rgPages;
};

TEST_F(TabFrameTest, FirstPageBecomesCurrentLaterPagesAreAddedHidden)
{
    Add(0);
    EXPECT_EQ("A:recover A:after", Log());
    EXPECT_EQ("0", Changes());
    Add(1);
    Add(2);
    EXPECT_EQ("", Log()) << "adding more pages runs no hook";
    EXPECT_EQ(0, m_frame.GetCurIndex());
    EXPECT_EQ("A--", Shown());
    EXPECT_EQ(m_frame.GetPageArea(), Page(1).m_rectInParent);
    EXPECT_EQ(wxRect(0, CSTabFrame::PAGE_AREA_GAP, 600, 400 - CSTabFrame::PAGE_AREA_GAP), m_frame.GetPageArea());
    EXPECT_EQ(1, m_h.m_nMenuBarClears) << "the default hook empties the native menu bar";
    // The same page again keeps its index and changes nothing.
    EXPECT_EQ(1, m_frame.AddPage(&Page(1)));
    EXPECT_EQ(3, m_frame.GetPageCount());
}

// One step of a sequence and what must hold after it.
struct SWITCH_CASE
{
    const char* pszName;
    std::vector<std::pair<char, int>> rgSteps; // 'a' add, 'r' remove, 's' SetCurPage, 'f' forced; page number
    int nCurrent;
    const char* pszShown;
    const char* pszLastHooks; // hooks of the last step
    const char* pszLastChanges;
};

class TabFrameSwitchTable : public TabFrameTest, public ::testing::WithParamInterface<SWITCH_CASE>
{
};

TEST_P(TabFrameSwitchTable, IndexShownPageHooksAndMessages)
{
    const SWITCH_CASE& c = GetParam();
    std::string szHooks;
    std::string szChanges;
    for (const auto& step : c.rgSteps)
    {
        Log();
        Changes();
        CRecordingPage& page = Page(step.second);
        switch (step.first)
        {
        case 'a':
            m_frame.AddPage(&page);
            break;
        case 'r':
            m_frame.RemovePage(&page);
            break;
        case 's':
            m_frame.SetCurPage(&page, false);
            break;
        default:
            m_frame.SetCurPage(&page, true);
        }
        szHooks = Log();
        szChanges = Changes();
    }
    EXPECT_EQ(c.nCurrent, m_frame.GetCurIndex());
    EXPECT_EQ(c.pszShown, Shown());
    EXPECT_EQ(c.pszLastHooks, szHooks);
    EXPECT_EQ(c.pszLastChanges, szChanges);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TabFrameSwitchTable,
    ::testing::Values(
        SWITCH_CASE{"Switch", {{'a', 0}, {'a', 1}, {'s', 1}}, 1, "-B", "B:recover A:save B:after", "1"},
        SWITCH_CASE{"SwitchToCurrentRunsNoHook", {{'a', 0}, {'a', 1}, {'s', 0}}, 0, "A-", "", ""},
        // Removing the current page returns to the page current before it...
        SWITCH_CASE{"RemoveCurrentGoesBack",
                    {{'a', 0}, {'a', 1}, {'a', 2}, {'s', 2}, {'s', 1}, {'r', 1}},
                    1, "-C", "C:recover B:save C:after", "2"},
        // ... or, when that is the removed page itself, to its left neighbour.
        SWITCH_CASE{"RemoveCurrentGoesLeft",
                    {{'a', 0}, {'a', 1}, {'a', 2}, {'s', 2}, {'r', 0}, {'r', 2}},
                    0, "B", "B:recover C:save B:after", "0"},
        SWITCH_CASE{"RemoveBeforeCurrentMovesIndex", {{'a', 0}, {'a', 1}, {'a', 2}, {'s', 2}, {'r', 1}}, 1, "-C", "",
                    ""},
        SWITCH_CASE{"RemoveAfterCurrentKeepsIndex", {{'a', 0}, {'a', 1}, {'a', 2}, {'s', 1}, {'r', 2}}, 1, "-B", "",
                    ""},
        // The current first page hands over to the page after it, which is recovered and shown.
        SWITCH_CASE{"RemoveCurrentFirstPage", {{'a', 0}, {'a', 1}, {'a', 2}, {'r', 0}}, 0, "B-",
                    "B:recover A:save B:after", "1"},
        SWITCH_CASE{"RemoveOnlyPage", {{'a', 0}, {'r', 0}}, -1, "", "", ""},
        SWITCH_CASE{"RemovePageNotInFrame", {{'a', 0}, {'r', 3}}, 0, "A", "", ""}),
    [](const ::testing::TestParamInfo<SWITCH_CASE>& info) { return std::string(info.param.pszName); });

TEST_F(TabFrameTest, SwitchingOffRefusesUnforcedSwitchesAndTitleClicks)
{
    Add(0);
    Add(1);
    m_frame.EnableSwitch(false);
    Log();
    EXPECT_FALSE(m_frame.SetCurPage(&Page(1), false));
    EXPECT_EQ("", Log());
    EXPECT_EQ(-1, m_frame.GetTabUnderCursor(wxPoint(CSTabFrame::TITLE_LEFT + 5, 16)));
    EXPECT_TRUE(m_frame.SetCurPage(&Page(1), true));
    EXPECT_EQ(1, m_frame.GetCurIndex());
    EXPECT_FALSE(m_frame.SetCurPage(&Page(1), false)) << "refused before the current page is looked at";
}

TEST_F(TabFrameTest, FirstPageAddedWhileSwitchingIsOffStaysHidden)
{
    m_frame.EnableSwitch(false);
    Add(0);
    Add(1);
    EXPECT_EQ(-1, m_frame.GetCurIndex());
    EXPECT_EQ("--", Shown());
    EXPECT_TRUE(m_frame.SetCurPage(&Page(1), true));
    EXPECT_EQ("-B", Shown());
}

TEST_F(TabFrameTest, RefusedRecoveryChangesNothing)
{
    Add(0);
    Add(1);
    Log();
    Changes();
    Page(1).m_bAccept = false;
    EXPECT_FALSE(m_frame.SetCurPage(&Page(1), false));
    EXPECT_EQ("B:recover", Log());
    EXPECT_EQ(0, m_frame.GetCurIndex());
    EXPECT_EQ("A-", Shown());
    EXPECT_EQ("", Changes());
}

TEST_F(TabFrameTest, RemovalWhoseSwitchIsRefusedLeavesNoCurrentPage)
{
    Add(0);
    Add(1);
    m_frame.SetCurPage(&Page(1), false);
    Page(0).m_bAccept = false;
    m_frame.RemovePage(&Page(1));
    EXPECT_EQ(-1, m_frame.GetCurIndex()) << "no page that was never recovered may count as current";
    EXPECT_EQ(nullptr, m_frame.GetCurPage());
    Page(0).m_bAccept = true;
    EXPECT_TRUE(m_frame.SetCurPage(&Page(0), false));
    EXPECT_EQ("A", Shown());
}

TEST_F(TabFrameTest, PageIdsCountOnAfterRemovals)
{
    Add(0);
    Add(1);
    m_frame.RemovePage(&Page(1));
    Add(2);
    CRecordingPage broken(L"icon:[no-such-picture.png]Broken", &m_log);
    EXPECT_EQ(-1, m_frame.AddPage(&broken));
    EXPECT_EQ(nullptr, m_frame.GetChildById(broken.m_nID)) << "a page that failed is not a child";
    Add(3);
    EXPECT_EQ(CSTabFrame::FIRST_PAGE_ID, Page(0).m_nID);
    EXPECT_EQ(CSTabFrame::FIRST_PAGE_ID + 1, Page(1).m_nID);
    EXPECT_EQ(CSTabFrame::FIRST_PAGE_ID + 2, Page(2).m_nID);
    EXPECT_EQ(CSTabFrame::FIRST_PAGE_ID + 4, Page(3).m_nID) << "the failed page used up its id";
    EXPECT_EQ(3, m_frame.GetPageCount());
}

TEST_F(TabFrameTest, ArrowKeysStopAtTheEnds)
{
    for (int i = 0; i < 3; i++)
        Add(i);
    std::vector<int> rgSeen;
    for (int nKey : {int(WXK_LEFT), int(WXK_RIGHT), int(WXK_DOWN), int(WXK_RIGHT), int(WXK_UP), int('X')})
    {
        wxKeyEvent evt = TestSprites::Key(wxEVT_KEY_DOWN, nKey);
        m_frame.OnKeyDown(evt);
        rgSeen.push_back(m_frame.GetCurIndex());
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 2, 1, 1}), rgSeen);
}

// A window whose render loop runs, so switches animate where the frame is seen.
class TabFrameAnimationGateTest : public TabFrameTest
{
protected:
    void SetUp() override
    {
        TabFrameTest::SetUp();
        Add(0);
        Add(1);
        Log();
        Changes();
        m_h.SetRenderLoopRunning(true);
    }
    void TearDown() override
    {
        m_h.SetRenderLoopRunning(false);
        g_bAnimation = true;
        TabFrameTest::TearDown();
    }
    // An immediate switch: no animation began, the pictures are gone, the new page shows, 12 went out.
    void ExpectImmediateSwitch()
    {
        EXPECT_TRUE(m_frame.SetCurPage(&Page(1), false));
        EXPECT_FALSE(m_frame.IsSwitching()) << "the animated path was taken";
        EXPECT_EQ(0u, m_frame.GetAnimationState() & CSTabFrame::ANIMATION_PAGE);
        EXPECT_FALSE(m_frame.HasSwitchPictures());
        EXPECT_EQ("-B", Shown());
        EXPECT_EQ("B:recover A:save B:after", Log());
        EXPECT_EQ("1", Changes());
    }
};

TEST_F(TabFrameAnimationGateTest, AnimationsOffSwitchAtOnce)
{
    g_bAnimation = false;
    ExpectImmediateSwitch();
}

TEST_F(TabFrameAnimationGateTest, HiddenFrameNeverWaits)
{
    m_frame.ShowSprite(false);
    ExpectImmediateSwitch();
}

TEST_F(TabFrameAnimationGateTest, FrameOffTheWindowNeverWaits)
{
    m_h.RemoveMe(&m_parent);
    ExpectImmediateSwitch();
}

TEST_F(TabFrameAnimationGateTest, RenderLoopThatNeverDrawsIsGivenUp)
{
    m_frame.SetSwitchWaitLimit(0);
    EXPECT_TRUE(m_frame.SetCurPage(&Page(1), false));
    EXPECT_TRUE(m_frame.IsSwitching()) << "the switch was animated";
    EXPECT_EQ(0u, m_frame.GetAnimationState());
    EXPECT_FALSE(m_frame.HasSwitchPictures());
    EXPECT_EQ("-B", Shown());
    EXPECT_EQ("B:recover A:save B:after", Log());
    EXPECT_EQ("1", Changes());
    // The next full redraw ends the switching state and repaints the new page.
    m_h.SetRenderLoopRunning(false);
    m_h.Pump();
    m_h.ClearMessages();
    m_h.m_driver.Step();
    EXPECT_FALSE(m_frame.IsSwitching());
    EXPECT_EQ(1u, m_h.Messages().To(&Page(1), MSG_REPAINT_TREE).size());
}
} // namespace
