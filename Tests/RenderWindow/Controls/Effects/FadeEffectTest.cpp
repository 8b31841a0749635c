// The fade effect: the working picture (lightened, inside a transparent margin), the eleven frames of falling
// alpha before the window deletes it, and the picture cut from the window when none of the right size is given.
#include "Lib/RenderWindow/Controls/Effects/FadeEffect.h"

#include <gtest/gtest.h>

#include "Tests/RenderWindow/Controls/ControlsTestEnv.h"

using ControlsTestEnv::CControlsCore;

namespace
{
// The fade effect among the top-level sprites (the focus mark shares its z-order); null once it is gone.
CSFadeEffect* FindFade(CWindowSpriteCore& core)
{
    for (CSprite* p : core.GetTopSprites())
        if (p->m_nZOrder == CSFadeEffect::Z_ORDER && p != &core.GetFocusIndicator())
            return static_cast<CSFadeEffect*>(p);
    return nullptr;
}

// Fades a rectangle of the canvas showing a flat picture of its size.
CSFadeEffect* FadeFlat(CWindowSpriteCore& core, const wxRect& rect, CPixel8 px)
{
    CHalvicImage8 pic;
    if (!pic.Create(rect.width, rect.height))
        return nullptr;
    std::fill_n(pic.m_pBits, pic.m_nTotalPixel, px);
    core.AddFadeEffect(rect, &pic);
    return FindFade(core);
}
} // namespace

TEST(FadeEffect, WorkingPictureIsLightenedInsideATransparentMargin)
{
    CHalvicImage8 pic;
    ASSERT_TRUE(pic.Create(4, 3));
    std::fill_n(pic.m_pBits, pic.m_nTotalPixel, CPixel8(0, 100, 255, 128));
    CSFadeEffect fade;
    EXPECT_FALSE(fade.SetFadeOriginal(nullptr, false));
    ASSERT_TRUE(fade.SetFadeOriginal(&pic, false));
    const CHalvicImage8& f = fade.GetFadePicture();
    ASSERT_EQ(24u, f.m_nWidth);
    ASSERT_EQ(23u, f.m_nHeight);
    EXPECT_EQ(CPixel8(), f.GetPixel(9, 10));
    EXPECT_EQ(CPixel8(), f.GetPixel(14, 12));
    // A quarter of the way to white: (3 c + 255) / 4; the alpha kept.
    EXPECT_EQ(CPixel8(63, 138, 255, 128), f.GetPixel(10, 10));
    ASSERT_TRUE(fade.SetFadeOriginal(&pic, true));
    EXPECT_EQ(255, fade.GetFadePicture().GetPixel(13, 12).a);
}

TEST(FadeEffect, ElevenFramesOfFallingAlphaThenDeleted)
{
    CControlsCore core;
    CSFadeEffect* pFade = FadeFlat(core, wxRect(100, 100, 50, 40), CPixel8(200, 40, 40, 255));
    ASSERT_NE(nullptr, pFade);
    EXPECT_EQ(wxRect(90, 90, 70, 60), pFade->m_rectInParent);
    std::vector<int> rgAlpha;
    for (int i = 0; i < 20 && FindFade(core) == pFade; i++)
    {
        core.m_driver.Step();
        if (FindFade(core) == pFade)
            rgAlpha.push_back(pFade->m_nAlpha);
    }
    EXPECT_EQ((std::vector<int>{254, 230, 206, 182, 158, 134, 110, 86, 62, 38, 14}), rgAlpha);
}

TEST(FadeEffect, FramesGrowBrighterAndSpreadIntoTheMargin)
{
    CControlsCore core;
    CSFadeEffect* pFade = FadeFlat(core, wxRect(100, 100, 40, 40), CPixel8(60, 60, 60, 255));
    ASSERT_NE(nullptr, pFade);
    core.m_driver.Step();
    const int nFirst = pFade->m_bmpCavas.GetPixel(30, 30).g;
    EXPECT_GT(nFirst, 105) << "brighter than the lightened picture";
    core.m_driver.Run(3);
    EXPECT_GE(pFade->m_bmpCavas.GetPixel(30, 30).g, nFirst);
    EXPECT_GT(pFade->m_bmpCavas.GetPixel(6, 30).a, 0) << "the glow reaches into the margin";
}

TEST(FadeEffect, WithoutAPictureOfTheRightSizeItFadesWhatTheWindowShowsClipped)
{
    CControlsCore core;
    TestSprites::CSolidSprite back(CPixel8(0, 0, 200, 255));
    ASSERT_TRUE(back.Create(nullptr, &core, 0, wxRect(0, 0, 640, 480), 100));
    core.AddTopSprite(&back);
    core.m_driver.Step();
    CHalvicImage8 wrong;
    ASSERT_TRUE(wrong.Create(5, 5));
    core.AddFadeEffect(wxRect(-20, -30, 60, 60), &wrong);
    CSFadeEffect* pFade = FindFade(core);
    ASSERT_NE(nullptr, pFade);
    // Clipped to (0, 0, 40, 30), grown by the margin.
    EXPECT_EQ(wxRect(-10, -10, 60, 50), pFade->m_rectInParent);
    const CHalvicImage8& f = pFade->GetFadePicture();
    ASSERT_EQ(60u, f.m_nWidth);
    EXPECT_EQ(CPixel8(63, 63, 213, 255), f.GetPixel(10, 10)) << "the window's blue, lightened, opaque";
    core.AddFadeEffect(wxRect(-200, -200, 20, 20), nullptr);
    core.m_driver.Run(13);
    EXPECT_EQ(nullptr, FindFade(core)) << "an empty fade runs its frames and goes too";
}
