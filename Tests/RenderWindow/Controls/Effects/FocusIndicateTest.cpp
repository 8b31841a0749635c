// The focus mark: placed over the focused control with the strength of a key or a click, fading to 32, hidden with
// its target, empty on small controls, and never left pointing at a destroyed control.
#include "Lib/RenderWindow/Controls/Effects/FocusIndicate.h"

#include <gtest/gtest.h>

#include "Tests/RenderWindow/Controls/ControlsTestEnv.h"

using ControlsTestEnv::CControlsCore;

namespace
{
// Puts one focusable control on a page covering the window and watches the core's focus mark
// follow it. Tests change the focus through the core, then either read the mark at once, for what
// Focus sets directly, or step the frame driver first, for fading, drawing and the reaction to a
// hidden control. The page starts at (0, 0), so the control's rectangle in the page is also the
// one expected of the mark.
class FocusIndicateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_core.m_bCreated);
        ASSERT_TRUE(m_page.Create(nullptr, &m_core, 1, wxRect(0, 0, 640, 480), 50));
        m_core.AddTopSprite(&m_page);
        ASSERT_TRUE(m_control.Create(&m_page, nullptr, 2, wxRect(100, 50, 120, 60), 0));
        m_page.AppendChild(&m_control);
        m_core.m_driver.Step();
    }
    // Members go before the parent that lists them: take the child out of the list first.
    void TearDown() override { m_page.RemoveChild(&m_control); }
    // Reads the strength after each frame, so the first entry already holds one step of fading and
    // not the starting value.
    std::vector<int> Strengths(int n)
    {
        std::vector<int> rg;
        for (int i = 0; i < n; i++)
        {
            m_core.m_driver.Step();
            rg.push_back(m_mark.m_nAlpha);
        }
        return rg;
    }

    // The core is declared first: the mark below is a reference into it, and the sprites are
    // destroyed before it.
    CControlsCore m_core;
    CSFocusIndicate& m_mark = m_core.GetFocusIndicator();
    TestSprites::CLogSprite m_page{"page", nullptr};
    TestSprites::CLogSprite m_control{"control", nullptr, /*bAcceptFocus=*/true};
};
} // namespace

TEST_F(FocusIndicateTest, KeyboardFocusStartsAt255AndFadesTo32InNineteenFrames)
{
    m_core.Focus(&m_control, true);
    EXPECT_TRUE(m_mark.IsVisible(false));
    EXPECT_EQ(wxRect(100, 50, 120, 60), m_mark.m_rectInParent);
    EXPECT_EQ(255, m_mark.m_nAlpha.load());
    EXPECT_EQ(&m_control, m_mark.GetTarget());
    std::vector<int> rgExpected;
    // The mark loses 12 a frame: 255 gives 243, and the loop's 18 values end at 39. The next step
    // would reach 27 but is held at 32, the nineteenth frame, and the twentieth shows that it
    // stays there.
    for (int a = 243; a > 32; a -= 12)
        rgExpected.push_back(a);
    rgExpected.push_back(32);
    rgExpected.push_back(32);
    EXPECT_EQ(rgExpected, Strengths(20));
    EXPECT_EQ(20u, rgExpected.size());
}

// A click starts at the value where the keyboard fade ends, so the mark is visible but never
// bright.
TEST_F(FocusIndicateTest, ClickFocusIsFaint)
{
    m_core.Focus(&m_control, false);
    EXPECT_EQ(32, m_mark.m_nAlpha.load());
    EXPECT_TRUE(m_mark.IsVisible(false));
}

TEST_F(FocusIndicateTest, DrawsTheKeyboardPictureInTheTopLeftCorner)
{
    CHalvicImage8 kbd;
    ASSERT_TRUE(kbd.LoadFile(g_App.m_BasicRes.GetResourcePath(L"kbd.png").c_str()));
    m_core.Focus(&m_control, true);
    m_core.m_driver.Step();
    const CHalvicImage8& c = m_mark.m_bmpCavas;
    ASSERT_EQ(120u, c.m_nWidth);
    int nCovered = 0;
    for (uint32_t y = 0; y < kbd.m_nHeight; y++)
        for (uint32_t x = 0; x < kbd.m_nWidth; x++)
            if (kbd.GetPixel(x, y).a == 255)
            {
                // The picture is drawn one pixel in from the corner, hence the + 1. Only fully
                // opaque pixels are compared, and the count below keeps the test from passing
                // without comparing any.
                EXPECT_EQ(kbd.GetPixel(x, y), c.GetPixel(x + 1, y + 1));
                nCovered++;
            }
    EXPECT_GT(nCovered, 0);
    EXPECT_EQ(CPixel8(), c.GetPixel(0, 0));
    EXPECT_EQ(CPixel8(), c.GetPixel(60, 40));
}

TEST_F(FocusIndicateTest, ControlOf40PixelsOrLessGetsAnEmptyMark)
{
    TestSprites::CLogSprite small{"small", nullptr, true};
    // The width alone is at the limit here; a height of 80 does not save the picture. The mark
    // still counts as visible, with every pixel transparent.
    ASSERT_TRUE(small.Create(&m_page, nullptr, 3, wxRect(300, 300, 40, 80), 0));
    m_page.AppendChild(&small);
    m_core.Focus(&small, true);
    m_core.m_driver.Step();
    EXPECT_TRUE(m_mark.IsVisible(false));
    const CHalvicImage8& c = m_mark.m_bmpCavas;
    for (uint32_t n = 0; n < c.m_nTotalPixel; n++)
        ASSERT_EQ(0, c.m_pBits[n].a) << n;
    // TearDown takes out only m_control, so this local has to leave the page's list before it goes
    // out of scope.
    m_page.RemoveChild(&small);
}

TEST_F(FocusIndicateTest, HidingTheControlHidesTheMarkInTheNextFrame)
{
    m_core.Focus(&m_control, true);
    m_core.m_driver.Step();
    m_control.ShowSprite(false);
    m_core.m_driver.Step();
    EXPECT_FALSE(m_mark.IsVisible(false));
    EXPECT_EQ(0, m_mark.m_nAlpha.load());
}

TEST_F(FocusIndicateTest, DestroyedTargetLeavesTheMarkHiddenAndEmpty)
{
    auto pGone = std::make_unique<TestSprites::CLogSprite>("gone", nullptr, true);
    ASSERT_TRUE(pGone->Create(&m_page, nullptr, 4, wxRect(300, 300, 80, 80), 0));
    m_page.AppendChild(pGone.get());
    m_core.Focus(pGone.get(), true);
    m_page.RemoveChild(pGone.get());
    pGone.reset();
    // No frame has run since the control was destroyed, so the target must already be cleared; the
    // two frames below check that rendering does not bring the mark back.
    EXPECT_EQ(nullptr, m_mark.GetTarget());
    EXPECT_FALSE(m_mark.IsVisible(false));
    m_core.m_driver.Run(2);
    EXPECT_FALSE(m_mark.IsVisible(false));
}

TEST_F(FocusIndicateTest, NoFocusHidesTheMark)
{
    m_core.Focus(&m_control, true);
    m_core.Focus(nullptr, true);
    EXPECT_FALSE(m_mark.IsVisible(false));
    EXPECT_EQ(nullptr, m_mark.GetTarget());
}
