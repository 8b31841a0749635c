// Layer blend modes on single 16-bit pixels.
#include "Lib/ImageCore/Pixel/BlendMode.h"

#include "Lib/ImageCore/Pixel/EditMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace
{
// Blends one component value pair (the same in r, g and b) and returns the red result.
int Blend1(int nB, int nS, int nMode)
{
    // Both inputs must lie in 0..65535, because the cast to uint16_t wraps anything larger: 65536
    // would turn into 0.
    const uint16_t b16 = static_cast<uint16_t>(nB), s16 = static_cast<uint16_t>(nS);
    // The two alphas differ from each other and from the 0 in the result, and none of them is
    // compared here. Alpha has tests of its own below.
    const CPixel16 b(b16, b16, b16, 1111);
    const CPixel16 s(s16, s16, s16, 2222);
    CPixel16 res(0, 0, 0, 0);
    BlendPixel(&b, &s, &res, nMode);
    // With equal components going in, a formula that treats the channels alike must return equal
    // components. These two checks are what allow red to stand for the whole pixel.
    EXPECT_EQ(res.g, res.r);
    EXPECT_EQ(res.b, res.r);
    return res.r;
}
} // namespace

TEST(EditMath, HelpersPickAndLift)
{
    EXPECT_EQ(Min(3, -2), -2);
    EXPECT_EQ(Max(3, -2), 3);
    EXPECT_EQ(Fabs(-7), 7);
    EXPECT_EQ(Fabs(0), 0);
    EXPECT_EQ(Fabs(5), 5);
    // 0.25 still takes the polynomial ((16x - 12)x + 4)x: 16 * 0.25 - 12 = -8, times 0.25 plus 4
    // is 2, times 0.25 is 0.5.
    EXPECT_DOUBLE_EQ(SoftLightF(0.25), 0.5);
    EXPECT_DOUBLE_EQ(SoftLightF(0.0), 0.0);
    EXPECT_DOUBLE_EQ(SoftLightF(0.1), ((1.6 - 12) * 0.1 + 4) * 0.1);
    // Above 0.25 the argument comes back unchanged. Blend mode tests pass in a value that is
    // already a square root, so no second root is expected here.
    EXPECT_DOUBLE_EQ(SoftLightF(0.3), 0.3);
}

TEST(BlendMode, TableOfHandCheckedValues)
{
    // The wants pin integer truncation. White times white is 65535 * 65535 >> 16 = 65534, a
    // product that needs unsigned 32-bit arithmetic. Overlay shifts by 15 instead and changes
    // branch between 32767 and 32768: with source 40000 the results are 39998 and 40001. The soft
    // light wants repeat the square roots because int() cuts the fraction, so a rounded literal
    // could be off by one.
    struct Case
    {
        const char* szWhat;
        int nMode, nB, nS, nWant;
    } rgCases[] = {
        {"darken", BLEND_DARKEN, 1000, 60000, 1000},
        {"lighten", BLEND_LIGHTEN, 1000, 60000, 60000},
        {"multiply white by white", BLEND_MULTIPLY, 65535, 65535, 65534},
        {"multiply by black", BLEND_MULTIPLY, 40000, 0, 0},
        {"multiply half by half", BLEND_MULTIPLY, 32768, 32768, 16384},
        {"screen black with black", BLEND_SCREEN, 0, 0, 0},
        {"screen white with grey", BLEND_SCREEN, 65535, 1234, 65535},
        {"screen grey with white", BLEND_SCREEN, 1234, 65535, 65535},
        {"screen half with half", BLEND_SCREEN, 32768, 32768, 49152},
        {"overlay backdrop 32767: multiply branch", BLEND_OVERLAY, 32767, 40000, (32767 * 40000) >> 15},
        {"overlay backdrop 32768: screen branch", BLEND_OVERLAY, 32768, 40000,
         65535 - ((32767 * 25535) >> 15)},
        {"hard light source 32767: multiply branch", BLEND_HARD_LIGHT, 40000, 32767, (40000 * 32767) >> 15},
        {"hard light source 32768: screen branch", BLEND_HARD_LIGHT, 40000, 32768,
         65535 - ((25535 * 32767) >> 15)},
        {"soft light dark backdrop, black source", BLEND_SOFT_LIGHT, 32767, 0, 0},
        {"soft light black backdrop", BLEND_SOFT_LIGHT, 0, 16384, int(std::sqrt(16384 / 65535.0) *
                                                                       std::sqrt(16384 / 65535.0) * 65535)},
        {"soft light bright backdrop, source above 1/16", BLEND_SOFT_LIGHT, 50000, 20000,
         int(std::sqrt(20000 / 65535.0) * 65535)},
        {"soft light white backdrop, black source", BLEND_SOFT_LIGHT, 65535, 0, 0},
        {"difference with itself", BLEND_DIFFERENCE, 23456, 23456, 0},
        {"difference", BLEND_DIFFERENCE, 1000, 61000, 60000},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szWhat);
        EXPECT_EQ(Blend1(c.nB, c.nS, c.nMode), c.nWant);
    }
}

// Soft light with a bright backdrop lifts a dark source through SoftLightF: b = 1 gives D(sqrt(S)).
TEST(BlendMode, SoftLightLiftsDarkSourcesUnderBrightBackdrop)
{
    // The root is about 0.1235, so the polynomial applies and lifts it to about 0.341, roughly
    // 22358 on the 16-bit scale; unlifted it would be about 8095.
    const double s = std::sqrt(1000 / 65535.0); // below 0.25
    EXPECT_EQ(Blend1(65535, 1000, BLEND_SOFT_LIGHT), int(SoftLightF(s) * 65535));
    EXPECT_GT(Blend1(65535, 1000, BLEND_SOFT_LIGHT), Blend1(32767, 1000, BLEND_SOFT_LIGHT));
}

TEST(BlendMode, NormalAndUnknownModesCopyTheSourceWithAlpha)
{
    const CPixel16 b(1, 2, 3, 4);
    const CPixel16 s(100, 200, 300, 400);
    // 3 and 4 fall in the gap between the menu ids 2 and 5, while 11, 99 and -1 lie outside their
    // range. An id without a formula has to act like normal mode and must not leave the 7s in
    // place.
    for (int nMode : {BLEND_NORMAL, 3, 4, 11, 99, -1})
    {
        CPixel16 res(7, 7, 7, 7);
        BlendPixel(&b, &s, &res, nMode);
        EXPECT_EQ(res, s) << nMode;
    }
}

TEST(BlendMode, BlendingModesLeaveResultAlphaAlone)
{
    const CPixel16 b(60000, 30000, 100, 4);
    const CPixel16 s(100, 30000, 60000, 400);
    int nCount = 0;
    const BLEND_MODE_INFO* pModes = GetBlendModes(nCount);
    ASSERT_EQ(nCount, 9);
    // Entry 0 is normal mode, which copies the source pixel, so the loop starts at 1.
    for (int i = 1; i < nCount; ++i)
    {
        // The starting alpha 0 differs from the backdrop's 4 and the source's 400, so a copy from
        // either one would show.
        CPixel16 res(0, 0, 0, 0);
        BlendPixel(&b, &s, &res, pModes[i].nId);
        EXPECT_EQ(res.a, 0) << pModes[i].szNameKey;
    }
}

TEST(BlendMode, MenuTableListsTheOfferedModes)
{
    int nCount = 0;
    const BLEND_MODE_INFO* pModes = GetBlendModes(nCount);
    const int rgIds[] = {0, 1, 2, 5, 6, 7, 8, 9, 10};
    const char* rgNames[] = {"bmnormal", "bmdarken", "bmlighten", "bmmul", "bmscreen", "bmoverlay", "bmhardlight",
                             "bmsoftlight", "bmdif"};
    // The count has to be settled before the loop, since it bounds the indexing of both
    // nine-element arrays.
    ASSERT_EQ(nCount, 9);
    for (int i = 0; i < nCount; ++i)
    {
        EXPECT_EQ(pModes[i].nId, rgIds[i]);
        EXPECT_STREQ(pModes[i].szNameKey, rgNames[i]);
    }
    EXPECT_EQ(pModes[0].szTipKey, nullptr);
    EXPECT_STREQ(pModes[8].szTipKey, "mtipdif");
}

// Overlay and hard light are one formula with the roles swapped; both stay on the 16-bit scale.
TEST(BlendMode, OverlayIsHardLightWithRolesSwapped)
{
    // A fixed seed repeats the same 20000 pairs on each run, so a failing pair printed below can
    // be reproduced.
    std::mt19937 gen(7);
    for (int i = 0; i < 20000; ++i)
    {
        const int nB = static_cast<int>(gen() & 0xFFFF), nS = static_cast<int>(gen() & 0xFFFF);
        const int nOverlay = Blend1(nB, nS, BLEND_OVERLAY);
        ASSERT_EQ(nOverlay, Blend1(nS, nB, BLEND_HARD_LIGHT)) << nB << " " << nS;
        ASSERT_GE(nOverlay, 0);
        ASSERT_LE(nOverlay, 65535);
        const int nSoft = Blend1(nB, nS, BLEND_SOFT_LIGHT);
        ASSERT_GE(nSoft, 0);
        ASSERT_LE(nSoft, 65535);
    }
}

TEST(BlendMode, ResultMayAliasTheBackdrop)
{
    CPixel16 px(40000, 1000, 20000, 9);
    const CPixel16 s(1000, 40000, 20000, 3);
    BlendPixel(&px, &s, &px, BLEND_DIFFERENCE);
    // Backdrop and result are one object, so a component must be read before it is overwritten.
    // Red is |40000 - 1000| = 39000, green |1000 - 40000| = 39000, blue 0, and the 9 is the
    // backdrop's alpha left in place.
    EXPECT_EQ(px, CPixel16(39000, 39000, 0, 9));
}
