// Red-eye removal: the weights and corrections of hand-checked pixels, a whole run on a painted pupil (red removed,
// everything outside the painted box bit for bit the same), and the painted areas that are refused.
#include "Src/Algorithm/Filters/Repair/RedEye.h"

#include <gtest/gtest.h>

#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/TestImages.h"

using AdjustTestKit::RunDirect;

namespace
{
constexpr int PAINTED = 255;

TEST(RedEye, WeightsAndCorrectionsOfKnownPixels)
{
    const struct
    {
        const char* szName;
        CPixel16 px;
        int nWeight;
        int nNewRed;
    } cases[] = {
        // H 0, S 53619, L 11000: every table at full.
        {"dark saturated red", CPixel16(20000, 2000, 2000), 255, 2000},
        // L 32767 is past the light limit's start: 255 (35000 - 32767) / 15000 = 37, g = 74.
        {"pure red", CPixel16(65535, 0, 0), 37, 46517},
        {"grey", CPixel16(20000, 20000, 20000), 0, 20000},
        {"blue", CPixel16(2000, 2000, 20000), 0, 2000},
        {"green", CPixel16(2000, 20000, 2000), 0, 2000},
        {"too dark (L < 1000)", CPixel16(1500, 100, 100), 0, 1500},
        {"too light (L >= 35000)", CPixel16(65535, 10000, 10000), 0, 65535},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        const int w = CRedEye::PixelWeight(PAINTED, c.px);
        EXPECT_EQ(w, c.nWeight);
        const CPixel16 out = CRedEye::CorrectPixel(c.px, w);
        EXPECT_EQ(out.r, c.nNewRed);
        EXPECT_EQ(out.g, c.px.g);
        EXPECT_EQ(out.b, c.px.b);
        EXPECT_EQ(out.a, c.px.a);
    }
    // Half the painted strength gives half the weight.
    EXPECT_EQ(CRedEye::PixelWeight(128, CPixel16(20000, 2000, 2000)), 128);
    // Weight 100: g = 200, R = (R 55 + max(G, B) 200) / 255.
    EXPECT_EQ(CRedEye::CorrectPixel(CPixel16(30000, 4000, 6000), 100).r, (30000 * 55 + 6000 * 200) / 255);
}

// A 64 x 48 grey picture with a red pupil of 6 x 6 at (20, 18), and a mask painted over (18..27, 16..25).
struct EYE
{
    std::unique_ptr<CHalvicImage16> img = TestImages::Flat16(64, 48, CPixel16(20000, 20000, 20000));
    CChannel8 mask;
    EYE()
    {
        for (int y = 18; y < 24; y++)
            for (int x = 20; x < 26; x++)
                *img->GetBuffer(x, y) = CPixel16(20000, 2000, 2000);
        // Something outside the painted box that would be corrected if it were painted.
        *img->GetBuffer(5, 5) = CPixel16(20000, 2000, 2000);
        mask.Create(64, 48);
        std::fill(mask.m_pBits, mask.m_pBits + mask.m_nbyteSize, uint8_t(0));
        Paint(18, 16, 10, 10);
    }
    void Paint(int x0, int y0, int w, int h)
    {
        std::fill(mask.m_pBits, mask.m_pBits + mask.m_nbyteSize, uint8_t(0));
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++)
                *mask.GetBuffer(x, y) = PAINTED;
    }
};

TEST(RedEye, PupilLosesItsRedAndNothingOutsideThePaintedBoxChanges)
{
    EYE eye;
    CHalvicImage16 dst;
    CRedEye alg;
    ASSERT_TRUE(RunDirect(alg, eye.img.get(), &dst, &eye.mask));
    EXPECT_EQ(alg.m_rcRange, CRectI(18, 16, 10, 10));
    // The pupil's inner pixels keep full weight after the one-pixel feather: red down to max(G, B).
    EXPECT_EQ(dst.GetPixel(22, 20), CPixel16(2000, 2000, 2000));
    EXPECT_EQ(dst.GetPixel(23, 21), CPixel16(2000, 2000, 2000));
    // Its rim is softened but still pulled well down.
    EXPECT_LT(dst.GetPixel(20, 18).r, 12000);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
        {
            const bool bInBox = x >= 18 && x < 28 && y >= 16 && y < 26;
            const bool bGrey = eye.img->GetPixel(x, y).g == 20000;
            if (!bInBox || bGrey)
            {
                ASSERT_EQ(dst.GetPixel(x, y), eye.img->GetPixel(x, y)) << x << ", " << y;
            }
        }
}

// The progress box hands the live layer as the destination while the view may draw it: a destination that has
// pixels keeps its block (a swap would free the block under the reader) and still gets the corrected picture.
TEST(RedEye, ADestinationWithPixelsIsCorrectedInItsOwnBlock)
{
    EYE eye;
    CHalvicImage16 fresh;
    CRedEye first;
    ASSERT_TRUE(RunDirect(first, eye.img.get(), &fresh, &eye.mask));
    auto dst = AdjustTestKit::Marker(64, 48);
    const CPixel16* pBlock = dst->m_pBits;
    CRedEye second;
    ASSERT_TRUE(RunDirect(second, eye.img.get(), dst.get(), &eye.mask));
    EXPECT_EQ(dst->m_pBits, pBlock);
    EXPECT_TRUE(TestImages::ImagesNear(*dst, fresh, 0));
}

TEST(RedEye, RefusedPaintedAreasLeaveTheDestinationAlone)
{
    const struct
    {
        const char* szName;
        int x, y, w, h;
        bool bOk;
    } cases[] = {
        {"3 pixels wide", 20, 18, 3, 10, false},
        {"3 pixels high", 20, 18, 10, 3, false},
        {"4 x 4", 20, 18, 4, 4, true},
        {"half the width", 10, 10, 32, 10, true},
        {"over half the width", 10, 10, 33, 10, false},
        {"over half the height", 10, 10, 10, 25, false},
        {"nothing painted", 0, 0, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        EYE eye;
        eye.Paint(c.x, c.y, c.w, c.h);
        auto dst = AdjustTestKit::Marker(64, 48);
        CRedEye alg;
        EXPECT_EQ(RunDirect(alg, eye.img.get(), dst.get(), &eye.mask), c.bOk);
        if (!c.bOk)
        {
            EXPECT_TRUE(TestImages::ImagesNear(*dst, *AdjustTestKit::Marker(64, 48), 0));
        }
    }
    // A mask of another size, or none at all.
    EYE eye;
    CChannel8 small;
    ASSERT_TRUE(small.Create(32, 24));
    auto dst = AdjustTestKit::Marker(64, 48);
    CRedEye alg;
    EXPECT_FALSE(RunDirect(alg, eye.img.get(), dst.get(), &small));
    EXPECT_FALSE(RunDirect(alg, eye.img.get(), dst.get(), nullptr));
    EXPECT_TRUE(TestImages::ImagesNear(*dst, *AdjustTestKit::Marker(64, 48), 0));
}
} // namespace
