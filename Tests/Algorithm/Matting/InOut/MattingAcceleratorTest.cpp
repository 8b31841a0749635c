// Matting accelerator: the reduction factor, the local fit, direct and reduced runs, and the enlarged alpha against
// the direct matting of the reduced photo.
#include "Src/Algorithm/Matting/InOut/MattingAccelerator.h"

#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using PARAM = CInOutMatting::_PARAM_;

std::shared_ptr<CChannel8> MakeMask(uint32_t w, uint32_t h)
{
    auto ch = std::make_shared<CChannel8>();
    EXPECT_TRUE(ch->Create(w, h));
    return ch;
}

void MasksFromTrimap(const CChannel8& trimap, PARAM& param)
{
    param.pchInside = MakeMask(trimap.m_nWidth, trimap.m_nHeight);
    param.pchArea = MakeMask(trimap.m_nWidth, trimap.m_nHeight);
    for (uint32_t i = 0; i < trimap.m_nbyteSize; i++)
    {
        param.pchInside->m_pBits[i] = trimap.m_pBits[i] == 255 ? 255 : 0;
        param.pchArea->m_pBits[i] = trimap.m_pBits[i] >= 128 ? 255 : 0;
    }
}

class MattingAcceleratorFixture : public ::testing::Test
{
protected:
    void SetUp() override { InitImageCore(); }
};
} // namespace

TEST_F(MattingAcceleratorFixture, ReductionFactor)
{
    struct CASE
    {
        int nLong, k;
    } rgCases[] = {{1999, 1}, {2000, 2}, {4000, 2}, {4001, 2}, {4002, 3}, {6002, 3}, {6003, 4}, {1, 1}};
    for (const CASE& c : rgCases)
        EXPECT_EQ(CMattingAccelerator::GetSideRatio(c.nLong), c.k) << c.nLong;
}

TEST_F(MattingAcceleratorFixture, LinearFitIsExactOnAPlane)
{
    std::vector<LINEAR_PX> rg;
    for (int i = 0; i < 9; i++)
    {
        const double u = 1000.0 * (i % 3) + 37 * i, v = 2000.0 * (i / 3) + 11 * i * i;
        rg.push_back({u, v, 0.75 * u - 1.25 * v + 30000});
    }
    double c[3] = {};
    ASSERT_TRUE(CMattingAccelerator::LinearCalculate(rg.data(), 9, c));
    EXPECT_NEAR(c[0], 0.75, 1e-9);
    EXPECT_NEAR(c[1], -1.25, 1e-9);
    EXPECT_NEAR(c[2], 30000, 1e-5);
}

TEST_F(MattingAcceleratorFixture, SingularFitFails)
{
    struct CASE
    {
        const char* pszName;
        std::vector<LINEAR_PX> rg;
    } rgCases[] = {
        {"one colour", {{5, 7, 0}, {5, 7, 60000}, {5, 7, 100}, {5, 7, 9}}},
        {"large equal colours", {{60000, 50000, 0}, {60000, 50000, 65535}, {60000, 50000, 7}, {60000, 50000, 1}}},
        {"components in step (grey)", {{100, 100, 0}, {200, 200, 65535}, {300, 300, 10}, {40000, 40000, 5}}},
    };
    for (const CASE& c : rgCases)
    {
        double coef[3] = {};
        EXPECT_FALSE(CMattingAccelerator::LinearCalculate(c.rg.data(), static_cast<int>(c.rg.size()), coef))
            << c.pszName;
    }
}

// Below 2000 pixels on the long side the matting runs on the photo itself with the caller's record; from 2000 on,
// on a copy reduced by k (the reduced size rounded up).
TEST_F(MattingAcceleratorFixture, DirectOrReducedBySize)
{
    struct CASE
    {
        uint32_t w, h;
        int k;
        uint32_t sw, sh;
    } rgCases[] = {{1999, 60, 1, 0, 0}, {2000, 60, 2, 1000, 30}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.w);
        SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(c.w, c.h, 5);
        ASSERT_TRUE(comp.pImage);
        auto trimap = SyntheticComposite::MakeTrimap(*comp.pAlpha, 3);
        PARAM param;
        MasksFromTrimap(*trimap, param);
        CHalvicImage16 dst;
        CMattingAccelerator acc;
        acc.m_pSrcImage = comp.pImage.get();
        acc.m_pDstImage = &dst;
        acc.m_pParam = &param;
        ASSERT_TRUE(acc.DoAlgorithm());
        EXPECT_EQ(dst.m_nWidth, c.w);
        EXPECT_EQ(acc.m_nRatio, c.k);
        EXPECT_EQ(acc.m_imgSmall.m_nWidth, c.sw);
        EXPECT_EQ(acc.m_imgSmall.m_nHeight, c.sh);
        // The caller's masks are still its own and intact.
        EXPECT_EQ(param.pchInside.use_count(), 2);
    }
}

// A block whose window is flat in alpha copies the reduced alpha; alpha 0 also takes the reduced result's colour.
TEST_F(MattingAcceleratorFixture, FlatWindowsCopyTheReducedPixel)
{
    CMattingAccelerator acc;
    CHalvicImage16 photo, dst;
    ASSERT_TRUE(photo.Create(9, 6));
    for (uint32_t i = 0; i < photo.m_nTotalPixel; i++)
        photo.m_pBits[i] = CPixel16(static_cast<uint16_t>(1000 * i), 2000, 3000);
    acc.m_pSrcImage = &photo;
    acc.m_pDstImage = &dst;
    acc.m_nRatio = 3;
    ASSERT_TRUE(acc.m_imgSmall.Create(3, 2) && acc.m_imgSmallResult.Create(3, 2));
    for (uint32_t i = 0; i < 6; i++)
    {
        acc.m_imgSmall.m_pBits[i] = CPixel16(5000, 5000, 5000);
        acc.m_imgSmallResult.m_pBits[i] = CPixel16(100, 200, 300, i < 3 ? 0 : 65535);
    }
    // Every window spans both rows (alpha range 65535) but has one colour: singular, so the reduced alpha is kept.
    acc.m_nRatio = 3;
    ASSERT_TRUE(acc.EnlargeResult());
    for (uint32_t y = 0; y < 6; y++)
        for (uint32_t x = 0; x < 9; x++)
        {
            const CPixel16 p = *dst.GetBuffer(x, y);
            if (y < 3)
                EXPECT_EQ(p, CPixel16(100, 200, 300, 0)) << x << "," << y;
            else
                EXPECT_EQ(p, *photo.GetBuffer(x, y)) << x << "," << y;
        }
}

// The accelerated run on a 4001 x 3000 photo (k = 2, a 2001 x 1500 copy) against the direct coarse matting of that
// copy: each full-size block follows its reduced pixel's alpha, apart from the colour detail the fit adds.
TEST_F(MattingAcceleratorFixture, EnlargedAlphaFollowsTheReducedMatte)
{
    // A soft-edged disc (cheap to draw at this size) of one colour over another; the trimap's band covers the soft
    // edge and 6 pixels either side of it.
    const uint32_t w = 4001, h = 3000;
    const double dRadius = 1100, dEdge = 24;
    SyntheticComposite::COMPOSITE comp;
    comp.pImage = TestImages::Disc16(w, h, dRadius, dEdge, CPixel16(52000, 30000, 9000), CPixel16(6000, 15000, 40000));
    comp.pAlpha = std::make_unique<CChannel16>();
    auto trimap = std::make_unique<CChannel8>();
    ASSERT_TRUE(comp.pImage && comp.pAlpha->Create(w, h) && trimap->Create(w, h));
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            comp.pImage->GetBuffer(x, y)->a = 65535;
            const double cov = TestImages::DiscCoverage(w, h, dRadius, dEdge, x, y);
            comp.pAlpha->Set(x, y, static_cast<uint16_t>(cov * 65535 + 0.5));
            const double d = std::hypot(x - (w - 1) / 2.0, y - (h - 1) / 2.0);
            trimap->Set(x, y, d < dRadius - dEdge / 2 - 6 ? 255 : (d > dRadius + dEdge / 2 + 6 ? 0 : 128));
        }
    PARAM param;
    MasksFromTrimap(*trimap, param);
    CHalvicImage16 dst;
    CMattingAccelerator acc;
    acc.m_pSrcImage = comp.pImage.get();
    acc.m_pDstImage = &dst;
    acc.m_pParam = &param;
    ASSERT_TRUE(acc.DoAlgorithm());
    ASSERT_EQ(acc.m_nRatio, 2);
    ASSERT_EQ(acc.m_imgSmall.m_nWidth, 2001u);
    ASSERT_EQ(acc.m_imgSmall.m_nHeight, 1500u);

    // The direct run on the reduced photo, with the settings the accelerator uses.
    PARAM small;
    small.pchInside = std::shared_ptr<CChannel8>(std::shared_ptr<CChannel8>(), &acc.m_chSmallIn);
    small.pchArea = std::shared_ptr<CChannel8>(std::shared_ptr<CChannel8>(), &acc.m_chSmallArea);
    small.bNoRefine = 1;
    small.nRefinePasses = 0;
    CHalvicImage16 direct;
    ASSERT_TRUE(direct.DuplicateFrom(&acc.m_imgSmall));
    CInOutMatting m;
    m.m_pSrcImage = &acc.m_imgSmall;
    m.m_pDstImage = &direct;
    m.m_pParam = &small;
    ASSERT_TRUE(m.DoAlgorithm());

    // Mean block difference between the enlarged alpha and the direct reduced alpha, and SAD of both against the
    // truth at their own scale.
    double dDiff = 0;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            dDiff += std::abs(int(dst.GetBuffer(x, y)->a) - int(direct.GetBuffer(x / 2, y / 2)->a));
    dDiff /= double(w) * h * 65535.0;
    EXPECT_LT(dDiff, 0.0005); // measured 0.00027

    CChannel16 alpha;
    ASSERT_TRUE(alpha.DuplicateFrom(&dst, 3));
    const SyntheticComposite::METRICS full = SyntheticComposite::Measure(alpha, *comp.pAlpha, *trimap);
    // Regression thresholds: measured SAD 4.50, MSE 0.00069 at the time of writing.
    EXPECT_LT(full.dSAD, 5.0);
    EXPECT_LT(full.dMSE, 0.0008);
}
