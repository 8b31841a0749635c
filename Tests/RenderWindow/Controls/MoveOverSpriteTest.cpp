// The hover-lit control base: the alpha easing frame by frame toward 253 and back to 192, hover tracking through
// the capture list, and a child under the pointer hearing the move first.
#include "Lib/RenderWindow/Controls/MoveOverSprite.h"

#include <gtest/gtest.h>

#include "Tests/RenderWindow/Controls/ControlsTestEnv.h"

using ControlsTestEnv::CControlsCore;
using ControlsTestEnv::Mouse;

namespace
{
// A hover-lit control at (100, 100, 200, 100) with a logging child at (10, 10, 50, 30).
class MoveOverSpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_control.Create(nullptr, &m_core, 1, wxRect(100, 100, 200, 100), 50));
        m_core.AddTopSprite(&m_control);
        ASSERT_TRUE(m_child.Create(&m_control, nullptr, 2, wxRect(10, 10, 50, 30), 0));
        m_control.AppendChild(&m_child);
        // The hit test walks the z-sorted list, which the render pass otherwise builds.
        m_core.SortChildByZOrder();
    }
    // Members go before the parent that lists them: take the child out of the list first.
    void TearDown() override { m_control.RemoveChild(&m_child); }
    void Move(int x, int y)
    {
        wxMouseEvent evt = Mouse(wxEVT_MOTION, x, y);
        m_core.SetMousePosition(wxPoint(x, y));
        m_core.OnMouseEvent(evt);
    }
    // The alpha after each of n frames, and whether each frame reported a change.
    std::vector<int> Alphas(int n, std::vector<bool>* pChanged = nullptr)
    {
        std::vector<int> rg;
        for (int i = 0; i < n; i++)
        {
            const bool bChanged = m_control.RenderBaseLayer(m_core.m_driver.Now());
            if (pChanged)
                pChanged->push_back(bChanged);
            rg.push_back(m_control.m_nAlpha);
        }
        return rg;
    }

    CControlsCore m_core;
    CMoveOverSprite m_control;
    std::vector<std::string> m_log;
    TestSprites::CLogSprite m_child{"child", &m_log};
};
} // namespace

TEST_F(MoveOverSpriteTest, FirstFrameLiftsTheUnrenderedAlphaToTheIdleLevel)
{
    EXPECT_EQ(0, m_control.m_nAlpha.load());
    std::vector<bool> rgChanged;
    EXPECT_EQ((std::vector<int>{192, 192}), Alphas(2, &rgChanged));
    EXPECT_EQ((std::vector<bool>{true, false}), rgChanged);
}

TEST_F(MoveOverSpriteTest, HoverEasesTo253InNineFramesAndLeavingEasesBack)
{
    Alphas(1);
    Move(250, 150);
    ASSERT_TRUE(m_control.IsMouseOver());
    std::vector<bool> rgChanged;
    EXPECT_EQ((std::vector<int>{213, 227, 236, 242, 246, 249, 251, 252, 253, 253}), Alphas(10, &rgChanged));
    EXPECT_FALSE(rgChanged.back()) << "resting at 253 reports no change";
    Move(10, 10);
    EXPECT_FALSE(m_control.IsMouseOver());
    EXPECT_EQ((std::vector<int>{232, 218, 209, 203, 199, 196, 194, 193, 192, 192}), Alphas(10));
}

TEST_F(MoveOverSpriteTest, LeavingAfterThreeFramesEasesDownFromWhereItWas)
{
    Alphas(1);
    Move(250, 150);
    EXPECT_EQ((std::vector<int>{213, 227, 236}), Alphas(3));
    Move(10, 10);
    EXPECT_EQ((std::vector<int>{221, 211}), Alphas(2));
}

TEST_F(MoveOverSpriteTest, HoverHoldsTheCaptureUntilThePointerLeaves)
{
    Move(250, 150);
    EXPECT_EQ((std::vector<CMessageSprite*>{&m_control}), m_core.GetMouseCaptures());
    Move(10, 10);
    EXPECT_TRUE(m_core.GetMouseCaptures().empty());
}

TEST_F(MoveOverSpriteTest, AMoveOverAChildReachesTheChildAndStillCountsAsHovering)
{
    Move(120, 120);
    EXPECT_TRUE(m_control.IsMouseOver());
    ASSERT_FALSE(m_log.empty());
    EXPECT_EQ("child:move@10,10", m_log.front());
}
