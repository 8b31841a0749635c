// Spot metering: the gain 25000 / grey within 0.5..2.5, the eased top, alpha kept, refused input and strips.
#include "Src/Algorithm/Adjust/SpotMetering.h"

#include <gtest/gtest.h>

#include <vector>

#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/StripEquivalence.h"

using namespace AdjustTestKit;

namespace
{
// Builds the whole table for one reference pixel, so a test can look up single levels or run a
// picture through it.
std::vector<uint16_t> SpotCurve(CPixel16 px)
{
    // One entry for each 16-bit level, so a channel value can index the table without a range
    // check.
    std::vector<uint16_t> t(65536);
    CSpotMetering::MakeSpotCurve(px, t.data());
    return t;
}

TEST(SpotMetering, GainFollowsTheReferenceGreyWithinItsLimits)
{
    const struct
    {
        const char* szName;
        // The three channels are equal, so the reference grey is this value however the channels
        // are weighted.
        uint16_t nGrey; // r = g = b
        int nIn, nOut;
    } cases[] = {
        // Grey 5000 is taken as 10000: gain 2.5.
        {"grey 5000 gives gain 2.5", 5000, 10000, 25000},
        {"gain 2.5 at level 4000", 5000, 4000, 10000},
        {"grey 12500 gives gain 2", 12500, 6000, 12000},
        // Grey 60000 is taken as 50000: gain 0.5.
        {"grey 60000 gives gain 0.5", 60000, 20000, 10000},
        {"grey 25000 keeps the levels", 25000, 31234, 31234},
        // Above 25535 the gain fades towards the identity at the top.
        {"white stays white", 5000, 65535, 65535},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(SpotCurve(CPixel16(c.nGrey, c.nGrey, c.nGrey, 1))[c.nIn], c.nOut);
    }
}

TEST(SpotMetering, ImageThroughTheCurveWithAlphaKept)
{
    auto src = TestImages::Noise16(17, 13, 1, /*bNoisyAlpha=*/true);
    const CPixel16 ref(8000, 9000, 7000, 65535);
    // One table serves all three channels, so the expected pixel can be worked out here without
    // running the algorithm.
    const std::vector<uint16_t> t = SpotCurve(ref);
    CHalvicImage16 dst;
    CSpotMetering alg;
    ASSERT_TRUE(RunDirect(alg, src.get(), &dst, &ref));
    for (uint32_t i = 0; i < src->m_nTotalPixel; i++)
    {
        // Alpha comes from the source pixel and not from the reference, whose alpha of 65535 would
        // show up against the noisy source alpha.
        const CPixel16 s = src->m_pBits[i];
        ASSERT_EQ(dst.m_pBits[i], CPixel16(t[s.r], t[s.g], t[s.b], s.a)) << i;
    }
}

TEST(SpotMetering, MissingInputFailsAndLeavesTheDestination)
{
    auto src = TestImages::Noise16(8, 6, 2);
    CHalvicImage16 empty;
    const CPixel16 ref(9000, 9000, 9000, 65535);
    const struct
    {
        const char* szName;
        CHalvicImage16* pSrc;
        const CPixel16* pRef;
    } cases[] = {{"no parameter", src.get(), nullptr}, {"empty source", &empty, &ref}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // Two equal pictures: the failing run gets dst, and marker stays as the untouched copy to
        // compare it with.
        auto dst = Marker(8, 6), marker = Marker(8, 6);
        CSpotMetering alg;
        EXPECT_FALSE(RunDirect(alg, c.pSrc, dst.get(), c.pRef));
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *marker, 0));
    }
    // Without a destination there is no picture to compare, so the return value is the only thing
    // checked.
    CSpotMetering alg;
    EXPECT_FALSE(RunDirect(alg, src.get(), nullptr, &ref));
}

TEST(SpotMetering, StripsAreBitIdenticalWithOneAndEightHelpers)
{
    auto src = TestImages::Noise16(1200, 800, 3, /*bNoisyAlpha=*/true);
    CPixel16 ref(6000, 7000, 5000, 65535);
    // The lambda makes a new object on each call, so no table is carried over from an earlier run.
    EXPECT_TRUE(
        StripEquivalence::SameWithEveryHelperCount([] { return std::make_unique<CSpotMetering>(); }, *src, &ref));
}
} // namespace
