// User-aided matting: its record, the gradient reference, and a run above 4 000 000 pixels that must be written back.
#include "Src/Algorithm/Matting/Laplacian/UserAidMatting.h"

#include <gtest/gtest.h>

#include "Src/Algorithm/Matting/Laplacian/LaplacianOptimizeV2.h"
#include "Tests/Algorithm/Matting/Laplacian/MattingTestUtil.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

namespace
{
TEST(UserAidMatting, RecordDefaults)
{
    CUserAidMatting::_PARAM_ r;
    EXPECT_EQ(r.nSize, 40);
    EXPECT_EQ(r.pRefImg, nullptr);
    EXPECT_EQ(r.nMode, 0);
    CUserAidMatting alg;
    EXPECT_FALSE(alg.DoAlgorithm()); // no record
}

TEST(UserAidMatting, GradientBlurRadius)
{
    EXPECT_DOUBLE_EQ(CUserAidMatting::GradientBlurRadius(1000, 400), 8.0);
    EXPECT_DOUBLE_EQ(CUserAidMatting::GradientBlurRadius(40, 40), 0.8);
}

TEST(UserAidMatting, GradientReferencePushesTowardTheMaskSides)
{
    const CPixel16 px(40000, 25600, 12800);
    auto img = TestImages::Flat16(60, 40, px);
    struct CASE
    {
        uint8_t nMask;
        CPixel16 expected;
    } rgCases[] = {
        {255, CPixel16(65535, 65535, 65535)},                                  // deep inside: white
        {128, CPixel16((65535 * 2 + 40000 * 254) >> 8, (65535 * 2 + 25600 * 254) >> 8,
                       (65535 * 2 + 12800 * 254) >> 8)},                       // just inside: 99 % kept
        {127, px},                                                             // just outside: exact
        {0, CPixel16(40000 * 2 >> 8, 25600 * 2 >> 8, 12800 * 2 >> 8)},          // far outside: 1/128
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(int(c.nMask));
        auto mask = TestChannels::Flat8(60, 40, c.nMask);
        CHalvicImage16 ref;
        ASSERT_TRUE(CUserAidMatting::PrepareGradientReference(img.get(), mask.get(), &ref));
        EXPECT_TRUE(TestImages::ImagesNear(ref, *TestImages::Flat16(60, 40, c.expected), 0));
    }
    auto wrong = TestChannels::Flat8(59, 40, 0);
    CHalvicImage16 ref;
    EXPECT_FALSE(CUserAidMatting::PrepareGradientReference(img.get(), wrong.get(), &ref));
}

TEST(UserAidMatting, LargeImageIsSolvedOnAReducedGridAndWrittenBack)
{
    // 2100 x 1950 = 4 095 000 pixels: the solver works on a grid reduced by 3 and must enlarge its solution into
    // the unknown pixels, leave the fixed ones alone and improve on the starting alpha.
    auto p = MattingTestUtil::MakeProblem(2100, 1950, 12, 6);
    ASSERT_EQ(CLaplacianOptimizeV2::ScaleFor(2100ull * 1950), 3);
    CChannel16 start;
    ASSERT_TRUE(start.DuplicateFrom(p.pAlpha.get()));
    CUserAidMatting::_PARAM_ r;
    r.pRefImg = p.comp.pImage.get();
    r.pchAlpha = p.pAlpha.get();
    r.pchUnknown = p.pMask.get();
    CUserAidMatting alg;
    alg.m_pParam = &r;
    ASSERT_TRUE(alg.DoAlgorithm());
    uint32_t nChanged = 0, nFixedChanged = 0;
    for (uint32_t i = 0; i < start.m_nTotalPixel; ++i)
    {
        const bool bChanged = start.m_pBits[i] != p.pAlpha->m_pBits[i];
        (p.pMask->m_pBits[i] == 255 ? nFixedChanged : nChanged) += bChanged;
    }
    EXPECT_EQ(nFixedChanged, 0u);
    EXPECT_GT(nChanged, 100000u);
    const double dBefore = SyntheticComposite::Measure(start, *p.comp.pAlpha, *p.pTrimap).dSAD;
    const double dAfter = SyntheticComposite::Measure(*p.pAlpha, *p.comp.pAlpha, *p.pTrimap).dSAD;
    EXPECT_LT(dAfter, dBefore * 0.8);
}
} // namespace
