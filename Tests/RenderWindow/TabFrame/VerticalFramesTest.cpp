// The vertical frames: which pages Arrangement opens and closes (priorities, exact fits, pages kept open), the
// column's layout, clicks on title bars and the bars' paint.
#include "Lib/RenderWindow/TabFrame/VerticalFrames.h"

#include <gtest/gtest.h>

#include <memory>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/RenderWindow/TabFrame/TabFrameTestEnv.h"

using TabFrameTestEnv::CRecordingPage;
using TabFrameTestEnv::CTabHarness;

namespace
{
class VerticalFramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        ASSERT_TRUE(m_frames.Create(nullptr, &m_h, 7, wxRect(20, 20, 200, 300), 5));
        m_h.AddTopSprite(&m_frames);
        for (const wchar_t* psz : {L"P1", L"P2", L"P3", L"P4"})
            m_rgPages.push_back(std::make_unique<CRecordingPage>(psz, nullptr));
    }
    // "1" for an open page, "0" for a closed one, in list order.
    std::string Open() const
    {
        std::string sz;
        for (const auto& e : m_frames.GetPages())
            sz += e.bOpen ? '1' : '0';
        return sz;
    }
    std::vector<int> TitlePositions() const
    {
        std::vector<int> rg;
        for (const auto& e : m_frames.GetPages())
            rg.push_back(e.nTitlePos);
        return rg;
    }
    // A click in the middle of a page's title bar, as the window routes it.
    void ClickTitle(int nIndex)
    {
        const wxRect rc = m_frames.GetTitleRect(nIndex);
        m_h.Click(m_frames, wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2));
    }
    CSTabPage& Page(int i) { return *m_rgPages[i]; }

    CTabHarness m_h;
    CSVerticalFrames m_frames;
    std::vector<std::unique_ptr<CRecordingPage>> m_rgPages;
};

TEST_F(VerticalFramesTest, ThirdPageDoesNotFitThenOpensByClickInPlaceOfTheLowerPriority)
{
    EXPECT_EQ(0, m_frames.AddPage(&Page(0), 3, 100));
    EXPECT_EQ(1, m_frames.AddPage(&Page(1), 2, 100));
    EXPECT_EQ(2, m_frames.AddPage(&Page(2), 1, 100));
    // F = 300 - 16 - 60 = 224, R = 224 - 200 = 24: the third stays closed.
    EXPECT_EQ("110", Open());
    EXPECT_EQ((std::vector<int>{8, 128, 248}), TitlePositions());
    EXPECT_EQ(wxRect(8, 28, 184, 100), Page(0).m_rectInParent);
    EXPECT_EQ(wxRect(8, 148, 184, 100), Page(1).m_rectInParent);
    EXPECT_FALSE(Page(2).m_bVisible);
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3}), (std::vector<unsigned>{Page(0).m_nID, Page(1).m_nID, Page(2).m_nID}));

    ClickTitle(2);
    EXPECT_EQ("101", Open()) << "the page of priority 2 made room";
    EXPECT_EQ((std::vector<int>{8, 128, 148}), TitlePositions());
    EXPECT_TRUE(Page(2).m_bVisible);
    EXPECT_FALSE(Page(1).m_bVisible);

    ClickTitle(2);
    EXPECT_EQ("100", Open()) << "closing keeps the open set: nothing opens in its place";
    EXPECT_EQ((std::vector<int>{8, 128, 148}), TitlePositions());
}

struct ARRANGE_CASE
{
    const char* pszName;
    int nHeight; // of the frames
    std::vector<std::pair<int, int>> rgPages; // priority, height
    int nGrowTo;                              // a later height of the frames, 0 for none
    int nMustShow;                            // then arranged with this
    const char* pszOpen;
};

class VerticalFramesArrangeTable : public VerticalFramesTest, public ::testing::WithParamInterface<ARRANGE_CASE>
{
};

TEST_P(VerticalFramesArrangeTable, OpenSet)
{
    const ARRANGE_CASE& c = GetParam();
    m_frames.MoveSprite(20, 20, 200, c.nHeight);
    for (size_t i = 0; i < c.rgPages.size(); i++)
        ASSERT_EQ(static_cast<int>(i), m_frames.AddPage(&Page(static_cast<int>(i)), c.rgPages[i].first,
                                                        c.rgPages[i].second));
    if (c.nGrowTo > 0)
        m_frames.MoveSprite(20, 20, 200, c.nGrowTo);
    if (c.nMustShow != CSVerticalFrames::ARRANGE_FILL)
        m_frames.Arrangement(c.nMustShow);
    EXPECT_EQ(c.pszOpen, Open());
}

// Free room F = height - 16 - 20 * pages.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerticalFramesArrangeTable,
    ::testing::Values(
        // F = 156 with two pages: the second needs 56, exactly the room left, and is not opened.
        ARRANGE_CASE{"ExactFitStaysClosed", 212, {{2, 100}, {1, 56}}, 0, CSVerticalFrames::ARRANGE_FILL, "10"},
        ARRANGE_CASE{"OneLessFits", 212, {{2, 100}, {1, 55}}, 0, CSVerticalFrames::ARRANGE_FILL, "11"},
        // As the page to open, the exact fit leaves R = 0 < 1: nothing changes.
        ARRANGE_CASE{"ExactFitOnRequestStaysClosed", 212, {{2, 100}, {1, 56}}, 0, 1, "10"},
        // Pages added to a column too short for any, then room for one: the higher priority opens, wherever it
        // lies in the list.
        ARRANGE_CASE{"HighestPriorityFirst", 40, {{1, 100}, {5, 100}}, 196, CSVerticalFrames::ARRANGE_FILL, "01"},
        ARRANGE_CASE{"RoomForBoth", 40, {{1, 100}, {5, 100}}, 300, CSVerticalFrames::ARRANGE_FILL, "11"},
        // A page that does not fit even alone stays closed, and the page closed for it opens again.
        ARRANGE_CASE{"TooTallToOpen", 196, {{5, 100}, {1, 200}}, 0, 1, "10"}),
    [](const ::testing::TestParamInfo<ARRANGE_CASE>& info) { return std::string(info.param.pszName); });

TEST_F(VerticalFramesTest, PagesOfPriority1000StayOpenWhenTheColumnShrinks)
{
    m_frames.AddPage(&Page(0), 1000, 150);
    m_frames.AddPage(&Page(1), 1, 50);
    EXPECT_EQ("11", Open());
    m_frames.MoveSprite(20, 20, 200, 120);
    EXPECT_EQ("10", Open());
    const wxRect rc = Page(0).m_rectInParent;
    EXPECT_GT(rc.y + rc.height, 120) << "the kept page runs past the bottom edge";
}

TEST_F(VerticalFramesTest, ClosedTitleBarsStandTwentyPixelsApart)
{
    m_frames.MoveSprite(20, 20, 200, 70);
    for (int i = 0; i < 3; i++)
        m_frames.AddPage(&Page(i), 1, 100);
    EXPECT_EQ("000", Open());
    EXPECT_EQ((std::vector<int>{8, 28, 48}), TitlePositions());
    EXPECT_EQ(1, m_frames.AddPage(&Page(1), 9, 9)) << "a page already present keeps its index";
    CRecordingPage broken(L"icon:[", nullptr);
    EXPECT_EQ(-1, m_frames.AddPage(&broken, 1, 10));
    EXPECT_EQ(3u, m_frames.GetPages().size());
}

TEST_F(VerticalFramesTest, PressIsClearedOffTheBarsAndAReleaseElsewhereDoesNothing)
{
    m_frames.MoveSprite(20, 20, 200, 70);
    m_frames.AddPage(&Page(0), 1, 100);
    m_frames.AddPage(&Page(1), 1, 100);
    const wxRect rc0 = m_frames.GetTitleRect(0);
    const wxRect rc1 = m_frames.GetTitleRect(1);
    m_h.MouseMove(m_frames, wxPoint(rc0.x + 5, rc0.y + 5));
    m_h.LeftDown(m_frames, wxPoint(rc0.x + 5, rc0.y + 5));
    EXPECT_EQ(0, m_frames.GetPressedTitle());
    EXPECT_EQ(wxCURSOR_HAND, m_h.GetStandardCursor());
    m_h.MouseMove(m_frames, wxPoint(rc1.x + 5, rc1.y + 5));
    m_h.LeftUp(m_frames, wxPoint(rc1.x + 5, rc1.y + 5));
    EXPECT_EQ("00", Open()) << "released over another bar";
    m_h.LeftDown(m_frames, wxPoint(rc1.x + 5, rc1.y + 5));
    m_h.MouseMove(m_frames, wxPoint(rc1.x + 5, rc1.GetBottom() + 3)); // below the bars, inside the frames
    EXPECT_EQ(-1, m_frames.GetPressedTitle());
    EXPECT_EQ(CSVerticalFrames::HOVER_NO_TITLE, m_frames.GetHoverTitle());
    m_h.MouseMove(m_frames, wxPoint(-5, -5));
    EXPECT_EQ(-1, m_frames.GetHoverTitle());
}

TEST_F(VerticalFramesTest, TitleBarPaintFollowsHoverAndPress)
{
    m_frames.MoveSprite(20, 20, 200, 70);
    m_frames.AddPage(&Page(0), 1, 100);
    m_frames.AddPage(&Page(1), 1, 100);
    const CPixel8 top = g_App.m_Skin.m_rgSkinColor[CSVerticalFrames::SKIN_TITLE_TOP];
    const CPixel8 body = g_App.m_Skin.m_rgSkinColor[CSVerticalFrames::SKIN_TITLE_BODY];
    auto at = [&](int nIndex, int nRow, int nOpacity) {
        SCOPED_TRACE("bar " + std::to_string(nIndex) + " opacity " + std::to_string(nOpacity));
        m_frames.OnRender(0);
        const wxRect rc = m_frames.GetTitleRect(nIndex);
        CPixel8 px = nRow == 0 ? top : body;
        px.a = static_cast<uint8_t>(nOpacity);
        EXPECT_EQ(px, m_frames.m_bmpCavas.GetPixel(rc.x + 1, rc.y + nRow)); // left of the centred title
    };
    at(0, 0, CSVerticalFrames::TITLE_ALPHA);
    at(0, 5, CSVerticalFrames::TITLE_ALPHA);
    const wxRect rc1 = m_frames.GetTitleRect(1);
    m_h.MouseMove(m_frames, wxPoint(rc1.x + 5, rc1.y + 5));
    at(1, 5, CSVerticalFrames::TITLE_ALPHA_HOVERED);
    at(0, 5, CSVerticalFrames::TITLE_ALPHA);
    m_h.LeftDown(m_frames, wxPoint(rc1.x + 5, rc1.y + 5));
    at(1, 5, CSVerticalFrames::TITLE_ALPHA_PRESSED);
}
} // namespace
