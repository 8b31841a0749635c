// Simple shadow maker: the displacement relative to the short side, the radius and margin, the opacity of the core,
// a transparent object, the silhouette's bounding box, and records whose sizes or places would leave the int range.
#include "Src/Algorithm/Filters/Effects/SimpleShadowMaker.h"

#include <gtest/gtest.h>

#include <climits>

#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/TestImages.h"

using AdjustTestKit::RunDirect;

namespace
{
CSimpleShadowMaker::_PARAM_ Record(int nSoftness, int nOpacity, CPointI ptOffset, CPointI ptPosition = CPointI())
{
    CSimpleShadowMaker::_PARAM_ rec;
    rec.nSoftness = nSoftness;
    rec.nOpacity = nOpacity;
    rec.ptOffset = ptOffset;
    rec.ptPosition = ptPosition;
    return rec;
}

TEST(ShadowMaker, DisplacementFollowsTheShortSide)
{
    const struct
    {
        const char* szName;
        uint32_t w, h;
        CPointI ptPosition;
        CPointI ptWant;
    } cases[] = {
        // s = 1500: (10, 20) thousandths are (15, 30) pixels.
        {"2000 x 1500", 2000, 1500, CPointI(0, 0), CPointI(15, 30)},
        // Short sides under 1000 count as 1000.
        {"600 x 400", 600, 400, CPointI(0, 0), CPointI(10, 20)},
        {"placed at (7, -3)", 600, 400, CPointI(7, -3), CPointI(17, 17)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        auto src = TestImages::Flat16(c.w, c.h, CPixel16(1, 2, 3));
        CHalvicImage16 dst;
        CSimpleShadowMaker alg;
        const auto rec = Record(/*nSoftness=*/0, /*nOpacity=*/100, CPointI(10, 20), c.ptPosition);
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        EXPECT_EQ(alg.m_ptResult, c.ptWant);
        EXPECT_EQ(dst.m_nWidth, c.w);
        EXPECT_EQ(dst.m_nHeight, c.h);
    }
}

TEST(ShadowMaker, RadiusMarginAndOpacity)
{
    // Short side 1500: softness 2 gives r = 3000 / 5000 = 0 (no blur, no margin), softness 10 gives r = 3, margin 9.
    auto src = TestImages::Flat16(1600, 1500, CPixel16(1, 2, 3));
    {
        CHalvicImage16 dst;
        CSimpleShadowMaker alg;
        const auto rec = Record(/*nSoftness=*/2, /*nOpacity=*/50, CPointI(0, 0));
        ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
        EXPECT_EQ(dst.m_nWidth, 1600u);
        EXPECT_EQ(dst.m_nHeight, 1500u);
        // 255 x 257 x 50 / 100, black.
        EXPECT_EQ(dst.GetPixel(0, 0), CPixel16(0, 0, 0, 32767));
        EXPECT_EQ(dst.GetPixel(1599, 1499), CPixel16(0, 0, 0, 32767));
    }
    CHalvicImage16 dst;
    CSimpleShadowMaker alg;
    const auto rec = Record(/*nSoftness=*/10, /*nOpacity=*/100, CPointI(0, 0));
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &rec));
    EXPECT_EQ(dst.m_nWidth, 1600u + 18);
    EXPECT_EQ(dst.m_nHeight, 1500u + 18);
    EXPECT_EQ(alg.m_ptResult, CPointI(-9, -9));
    // The feathered edge fades out in the margin; the core stays dark (the shared feather's integer weights leave a
    // flat 255 at 252).
    EXPECT_GE(dst.GetPixel(809, 759).a, 252 * 257);
    EXPECT_LT(dst.GetPixel(0, 759).a, 1000);
    EXPECT_GT(dst.GetPixel(9, 759).a, 20000);
    EXPECT_LT(dst.GetPixel(9, 759).a, 45000);
}

TEST(ShadowMaker, OnlyTheVisibleSilhouetteCastsAShadow)
{
    // A transparent picture: success, no shadow, result at 0, 0.
    auto clear = TestImages::Flat16(50, 40, CPixel16(100, 100, 100, 0));
    auto dst = AdjustTestKit::Marker(3, 3);
    CSimpleShadowMaker alg;
    const auto rec = Record(/*nSoftness=*/0, /*nOpacity=*/80, CPointI(5, 5), CPointI(30, 40));
    ASSERT_TRUE(RunDirect(alg, clear.get(), dst.get(), &rec));
    EXPECT_EQ(dst->m_pBits, nullptr);
    EXPECT_EQ(alg.m_ptResult, CPointI(0, 0));
    // An object in the middle: the shadow is its bounding box, its alpha's high byte times the opacity.
    auto obj = TestImages::Flat16(50, 40, CPixel16(0, 0, 0, 0));
    for (int y = 10; y < 20; y++)
        for (int x = 12; x < 30; x++)
            *obj->GetBuffer(x, y) = CPixel16(9, 9, 9, 0x8000);
    CHalvicImage16 shadow;
    const auto rec2 = Record(/*nSoftness=*/0, /*nOpacity=*/100, CPointI(0, 0), CPointI(100, 200));
    ASSERT_TRUE(RunDirect(alg, obj.get(), &shadow, &rec2));
    EXPECT_EQ(alg.m_ptResult, CPointI(112, 210));
    EXPECT_EQ(shadow.m_nWidth, 18u);
    EXPECT_EQ(shadow.m_nHeight, 10u);
    EXPECT_EQ(shadow.GetPixel(4, 4), CPixel16(0, 0, 0, 0x80 * 257));
}

TEST(ShadowMaker, RecordsBeyondTheIntRangeFailWithTheDestinationUntouched)
{
    auto src = TestImages::Flat16(40, 30, CPixel16(1, 2, 3));
    const struct
    {
        const char* szName;
        CSimpleShadowMaker::_PARAM_ rec;
    } cases[] = {
        {"softness INT_MAX", Record(INT_MAX, 100, CPointI(0, 0))},
        {"offset INT_MAX", Record(0, 100, CPointI(INT_MAX, 0))},
        {"offset INT_MIN placed at -1", Record(0, 100, CPointI(0, INT_MIN), CPointI(0, -1))},
        {"position INT_MAX", Record(0, 100, CPointI(0, 0), CPointI(INT_MAX, 0))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        auto dst = AdjustTestKit::Marker(5, 4);
        CSimpleShadowMaker alg;
        EXPECT_FALSE(RunDirect(alg, src.get(), dst.get(), &c.rec));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *AdjustTestKit::Marker(5, 4), 0));
    }
    // Every other hostile value either fails so or gives a shadow; opacity is clamped into 0..100.
    const auto rec = Record(5, 60, CPointI(3, 4));
    const auto rgCases = HostileRecords::Make(&rec, sizeof(rec),
                                              {{"softness", 4, HostileRecords::I32},
                                               {"opacity", 8, HostileRecords::I32},
                                               {"offset x", 12, HostileRecords::I32}});
    for (const auto& c : rgCases)
    {
        if (c.bTruncated)
            continue;
        SCOPED_TRACE(c.szName);
        auto dst = AdjustTestKit::Marker(5, 4);
        CSimpleShadowMaker alg;
        if (!RunDirect(alg, src.get(), dst.get(), c.rgBytes.data()))
        {
            EXPECT_TRUE(TestImages::ImagesNear(*dst, *AdjustTestKit::Marker(5, 4), 0));
        }
        else
        {
            EXPECT_NE(dst->m_pBits, nullptr);
        }
    }
}
} // namespace
