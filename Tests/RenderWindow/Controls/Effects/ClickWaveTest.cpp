// The click ripple: placed at the mouse in canvas pixels, a ring that grows and fades with the render clock, and
// gone (alpha 0, then deleted by the window) at its end time.
#include "Lib/RenderWindow/Controls/Effects/ClickWave.h"

#include <gtest/gtest.h>

#include "Tests/RenderWindow/Controls/ControlsTestEnv.h"

using ControlsTestEnv::CControlsCore;

namespace
{
CClickWave* FindWave(CRenderCore& core)
{
    for (CSprite* p : core.GetTopSprites())
        if (p->m_nZOrder == CClickWave::Z_ORDER)
            return static_cast<CClickWave*>(p);
    return nullptr;
}

int MaxAlpha(const CHalvicImage8& img)
{
    int n = 0;
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        n = std::max<int>(n, img.m_pBits[i].a);
    return n;
}
} // namespace

TEST(ClickWave, RingGrowsAndFadesOverHalfASecond)
{
    CControlsCore core;
    core.SetMousePosition(wxPoint(300, 200));
    core.AddClickWave();
    CClickWave* pWave = FindWave(core);
    ASSERT_NE(nullptr, pWave);
    EXPECT_EQ(wxRect(200, 100, 200, 200), pWave->m_rectInParent);
    EXPECT_TRUE(pWave->m_bAutoDelete);

    const uint32_t t0 = pWave->m_tagAnimation.dwStart;
    EXPECT_EQ(core.m_driver.Now(), t0);
    EXPECT_EQ(t0 + CClickWave::DURATION_MS, pWave->m_tagAnimation.dwEnd);
    // At the start: radius 10, the disc within it white at alpha 63.
    ASSERT_TRUE(pWave->OnRender(t0));
    EXPECT_EQ(CPixel8(255, 255, 255, 63), pWave->m_bmpCavas.GetPixel(100, 100));
    EXPECT_EQ(CPixel8(), pWave->m_bmpCavas.GetPixel(100, 112));
    // Half-way: progress 128, f = 127, radius 10 + 128 * 90 / 256 = 55, the ring (35, 55) at alpha 31.
    ASSERT_TRUE(pWave->OnRender(t0 + 250));
    EXPECT_EQ(CPixel8(), pWave->m_bmpCavas.GetPixel(100, 100));
    EXPECT_EQ(CPixel8(255, 255, 255, 31), pWave->m_bmpCavas.GetPixel(145, 100));
    EXPECT_EQ(CPixel8(), pWave->m_bmpCavas.GetPixel(156, 100));
    EXPECT_FALSE(pWave->m_bDeleteMe.load());
}

TEST(ClickWave, AtItsEndTimeItDrawsNothingAndIsDeletedAfterTheFrame)
{
    CControlsCore core;
    core.SetMousePosition(wxPoint(300, 200));
    core.AddClickWave();
    core.m_driver.Run(9); // 0 .. 400 ms
    CClickWave* pWave = FindWave(core);
    ASSERT_NE(nullptr, pWave);
    EXPECT_GT(MaxAlpha(pWave->m_bmpCavas), 0);
    core.m_driver.Advance(50); // the next frame is at 500 ms
    ASSERT_TRUE(pWave->OnRender(core.m_driver.Now()));
    EXPECT_EQ(0, MaxAlpha(pWave->m_bmpCavas));
    EXPECT_TRUE(pWave->m_bDeleteMe.load());
    core.m_driver.Step();
    EXPECT_EQ(nullptr, FindWave(core));
}

// At display scale 2 the mouse arrives in window pixels; the ripple stands at the canvas point under it.
TEST(ClickWave, PlacedInCanvasPixelsAtEveryDisplayScale)
{
    CControlsCore core;
    core.SetDisplayScale(2.0);
    ASSERT_TRUE(core.SetClientSize(1280, 960));
    core.SetMousePosition(wxPoint(600, 400));
    core.AddClickWave();
    CClickWave* pWave = FindWave(core);
    ASSERT_NE(nullptr, pWave);
    EXPECT_EQ(wxRect(200, 100, 200, 200), pWave->m_rectInParent);
}
