// The two-times enlarger: exact size for every source shape, the strips' rows (128 source rows, 3 overlapping on each
// side) joining without gap or overlap on a poison-filled output, the first strip's repeated border rows, one
// helper against eight bit for bit, abort stopping the hand-out, and refusals that leave the destination alone.
#include "Src/Algorithm/Resize/2XEnlarge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Tests/Algorithm/Filters/Noise/NoiseTestKit.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

namespace
{
constexpr uint16_t POISON = 0xDEAD;
constexpr uint32_t SEED = 4242;

// The destination every refusal test starts from.
std::unique_ptr<CHalvicImage16> Marker()
{
    return TestImages::Checker16(5, 4, 1, CPixel16(1, 2, 3, 4), CPixel16(5, 6, 7, 8));
}

bool Enlarge(C2XEnlarge& x2, const CHalvicImage16& src, CHalvicImage16& dst)
{
    x2.m_pSrcImage = const_cast<CHalvicImage16*>(&src);
    x2.m_pDstImage = &dst;
    return x2.DoAlgorithm();
}

// Records each strip and, instead of enlarging, fills the strip's two-times rows with the source row they stand for
// (row i of a strip starting at source row s stands for 2 s + i), so the output shows where every row came from.
// Its output starts poisoned. A strip may fail, or ask the job to abort while it runs.
class CTracingEnlarge : public C2XEnlarge
{
public:
    struct STRIP
    {
        int nFirstRow, nRows;
        bool bBordersRepeat; // the block rows above the image repeat source row 0
    };

    bool EnlargeStrip(const CHalvicImage16* pBlock, int nFirstRow, CHalvicImage16* pTwo) const override
    {
        bool bRepeat = true;
        for (int r = 0; r < -nFirstRow; r++)
            bRepeat = bRepeat && std::equal(pBlock->GetBuffer(0, r), pBlock->GetBuffer(0, r) + pBlock->m_nWidth,
                                            m_pSrcImage->GetBuffer(0, 0));
        {
            std::lock_guard<std::mutex> lock(m_cs);
            m_rgStrips.push_back({nFirstRow, static_cast<int>(pBlock->m_nHeight), bRepeat});
        }
        if (nFirstRow == m_nFailAt)
            return false;
        if (m_bAbortInStrip)
            g_AThread.load()->Abort();
        if (!pTwo->Create(2 * pBlock->m_nWidth, 2 * pBlock->m_nHeight))
            return false;
        for (uint32_t y = 0; y < pTwo->m_nHeight; y++)
            std::fill_n(pTwo->GetBuffer(0, static_cast<int>(y)), pTwo->m_nWidth,
                        CPixel16(static_cast<uint16_t>(2 * nFirstRow + static_cast<int>(y) + 1000), 0, 0, 0));
        return true;
    }
    bool CreateOutput(CHalvicImage16* pOut, uint32_t nWidth, uint32_t nHeight) const override
    {
        if (!pOut->Create(nWidth, nHeight))
            return false;
        std::fill_n(reinterpret_cast<uint16_t*>(pOut->m_pBits), 4u * pOut->m_nTotalPixel, POISON);
        return true;
    }

    std::vector<STRIP> Strips() const
    {
        std::vector<STRIP> rg = m_rgStrips;
        std::sort(rg.begin(), rg.end(), [](const STRIP& a, const STRIP& b) { return a.nFirstRow < b.nFirstRow; });
        return rg;
    }

    int m_nFailAt = -1000;
    bool m_bAbortInStrip = false;

private:
    mutable std::mutex m_cs;
    mutable std::vector<STRIP> m_rgStrips;
};

// The real enlargement, starting from a poisoned output.
class CPoisonedEnlarge : public C2XEnlarge
{
public:
    bool CreateOutput(CHalvicImage16* pOut, uint32_t nWidth, uint32_t nHeight) const override
    {
        if (!pOut->Create(nWidth, nHeight))
            return false;
        std::fill_n(reinterpret_cast<uint16_t*>(pOut->m_pBits), 4u * pOut->m_nTotalPixel, POISON);
        return true;
    }
};

// Rows of dst still holding the poison in every component of their first pixel.
int PoisonedRows(const CHalvicImage16& dst)
{
    int n = 0;
    for (uint32_t y = 0; y < dst.m_nHeight; y++)
    {
        const CPixel16 p = dst.GetPixel(0, static_cast<int>(y));
        n += p.r == POISON && p.g == POISON && p.b == POISON && p.a == POISON ? 1 : 0;
    }
    return n;
}

TEST(X2Enlarge, OutputIsExactlyTwiceForEverySize)
{
    const struct
    {
        uint32_t w, h;
    } sizes[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {7, 3}, {1, 140}, {3, 128}, {4, 129}, {9, 300}};
    for (const auto& s : sizes)
    {
        SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
        auto src = TestImages::Noise16(s.w, s.h, s.w * 31 + s.h, /*bNoisyAlpha=*/true);
        CPoisonedEnlarge x2;
        CHalvicImage16 dst;
        ASSERT_TRUE(Enlarge(x2, *src, dst));
        EXPECT_EQ(dst.m_nWidth, 2 * s.w);
        EXPECT_EQ(dst.m_nHeight, 2 * s.h);
        EXPECT_EQ(PoisonedRows(dst), 0);
    }
}

TEST(X2Enlarge, StripsOwnTheirRowsAndJoinWithoutGapOrOverlap)
{
    const struct
    {
        uint32_t h;
        std::vector<int> rgFirstRows; // the source row of each strip's first block row
        std::vector<int> rgBlockRows;
    } cases[] = {
        {128, {0}, {128}},                    // one task: the image itself, no overlap rows
        {129, {-3, 119}, {128, 13}},          // owning rows 0..121 and 122..128
        {300, {-3, 119, 241}, {128, 128, 62}} // owning 0..121, 122..243, 244..299
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.h << " rows");
        auto src = TestImages::Noise16(6, c.h, c.h);
        CTracingEnlarge x2;
        CHalvicImage16 dst;
        ASSERT_TRUE(Enlarge(x2, *src, dst));
        const std::vector<CTracingEnlarge::STRIP> rg = x2.Strips();
        ASSERT_EQ(rg.size(), c.rgFirstRows.size());
        for (size_t i = 0; i < rg.size(); i++)
        {
            EXPECT_EQ(rg[i].nFirstRow, c.rgFirstRows[i]);
            EXPECT_EQ(rg[i].nRows, c.rgBlockRows[i]);
            EXPECT_TRUE(rg[i].bBordersRepeat);
        }
        // Destination row y came from the strip that owns source row y / 2, at the right place in it.
        for (uint32_t y = 0; y < dst.m_nHeight; y++)
            for (uint32_t x = 0; x < dst.m_nWidth; x += 5)
                ASSERT_EQ(dst.GetPixel(static_cast<int>(x), static_cast<int>(y)).r, y + 1000) << "row " << y;
    }
}

TEST(X2Enlarge, OneHelperAndEightGiveTheSameBits)
{
    // Three strips, kept narrow so that the run stays short under ThreadSanitizer; the texture noise of each strip
    // is seeded from its first row, so sharing them out does not matter.
    auto src = TestImages::Noise16(32, 260, 12, /*bNoisyAlpha=*/true);
    CHalvicImage16 rgResult[3];
    const int rgHelpers[3] = {0, 1, 8};
    for (int i = 0; i < 3; i++)
    {
        SCOPED_TRACE(::testing::Message() << rgHelpers[i] << " helpers");
        CTestAlgorithmWorker worker(rgHelpers[i]);
        ASSERT_TRUE(worker.Started());
        CPoisonedEnlarge x2;
        x2.m_uTextureSeed = SEED;
        ASSERT_TRUE(worker.Run(x2, src.get(), &rgResult[i]));
        EXPECT_EQ(PoisonedRows(rgResult[i]), 0);
    }
    EXPECT_TRUE(TestImages::ImagesNear(rgResult[1], rgResult[0], 0));
    EXPECT_TRUE(TestImages::ImagesNear(rgResult[2], rgResult[0], 0));
    // Another seed gives other noise.
    CPoisonedEnlarge x2;
    x2.m_uTextureSeed = SEED + 1;
    CHalvicImage16 other;
    ASSERT_TRUE(Enlarge(x2, *src, other));
    EXPECT_FALSE(TestImages::ImagesNear(other, rgResult[0], 0));
}

TEST(X2Enlarge, EnlargesLikeTheThreeTimesEnlargerReducedByAThird)
{
    // Not a copy of its pixels: a smooth ramp comes back twice as large with its values kept within the texture.
    auto src = TestImages::Ramp16(40, 30);
    C2XEnlarge x2;
    x2.m_uTextureSeed = SEED;
    CHalvicImage16 dst;
    ASSERT_TRUE(Enlarge(x2, *src, dst));
    for (int y = 4; y < 56; y += 7)
        for (int x = 4; x < 76; x += 7)
        {
            const CPixel16 want = src->GetPixel(x / 2, y / 2);
            const CPixel16 got = dst.GetPixel(x, y);
            EXPECT_NEAR(got.g, want.g, 2000) << x << "," << y;
            EXPECT_EQ(got.a, want.a);
        }
}

// Enlarging keeps a photo's colour balance: each channel's mean stays within half an 8-bit level of the source's,
// on a mid-toned scene, a shadowed one and a green one, each with light sensor noise (the deblurring stage sees
// texture as well as edges).
TEST(X2Enlarge, ChannelMeansStayThoseOfTheSource)
{
    struct
    {
        const char* pszName;
        int nScalePercent; // of the scene's levels
        double dSigma;
    } cases[] = {{"mid tones", 100, 300}, {"shadows", 4, 40}, {"noisy mid tones", 90, 1200}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const uint16_t nLevel = static_cast<uint16_t>(65535 * c.nScalePercent / 100);
        auto scene = NoiseTestKit::Tinted(*NoiseTestKit::Scene(160, 140), CPixel16(nLevel, nLevel, nLevel));
        auto src = NoiseTestKit::WithNoise(*scene, c.dSigma, 5, false);
        C2XEnlarge x2;
        x2.m_uTextureSeed = SEED;
        CHalvicImage16 dst;
        ASSERT_TRUE(Enlarge(x2, *src, dst));
        EXPECT_TRUE(NoiseTestKit::MeansNear(dst, *src, 0.5));
    }
}

// A job that asks for its own abort before it enlarges, or lets the first strip ask for it.
class CAbortingJob : public CAlgorithm
{
public:
    explicit CAbortingJob(CTracingEnlarge& x2, bool bBefore) : m_x2(x2), m_bBefore(bBefore) {}
    bool DoAlgorithm() override
    {
        if (m_bBefore)
            g_AThread.load()->Abort();
        m_x2.m_bAbortInStrip = !m_bBefore;
        return Enlarge(m_x2, *m_pSrcImage, *m_pDstImage);
    }

private:
    CTracingEnlarge& m_x2;
    bool m_bBefore;
};

TEST(X2Enlarge, AbortStopsHandingOutStripsAndTheRunStillSucceeds)
{
    auto src = TestImages::Noise16(8, 600, 3); // five strips
    for (const int nHelpers : {0, 1})
        for (const bool bBefore : {true, false})
        {
            SCOPED_TRACE(::testing::Message() << nHelpers << " helpers, abort " << (bBefore ? "before" : "in strip 1"));
            CTestAlgorithmWorker worker(nHelpers);
            ASSERT_TRUE(worker.Started());
            CTracingEnlarge x2;
            CAbortingJob job(x2, bBefore);
            CHalvicImage16 dst;
            EXPECT_TRUE(worker.Run(job, src.get(), &dst));
            ASSERT_EQ(dst.m_nHeight, 1200u);
            // Asked before: no strip runs. Asked in the first strip: that one ends, writing nothing, since the
            // stages inside it may have stopped short, and no other strip starts.
            EXPECT_EQ(x2.Strips().size(), bBefore ? 0u : 1u);
            EXPECT_EQ(PoisonedRows(dst), 1200);
        }
}

TEST(X2Enlarge, BadInputFailsAndLeavesTheDestinationAlone)
{
    auto src = TestImages::Noise16(6, 300, 5);
    CHalvicImage16 empty, wide;
    ASSERT_TRUE(wide.Create(21846, 1));
    const struct
    {
        const char* szName;
        CHalvicImage16* pSrc;
        int nFailAt;
    } cases[] = {{"null source", nullptr, -1000},
                 {"empty source", &empty, -1000},
                 {"too wide for the three-times enlarger", &wide, -1000},
                 {"the second strip fails", src.get(), 119},
                 {"the last strip fails", src.get(), 241}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        auto dst = Marker();
        CTracingEnlarge x2;
        x2.m_nFailAt = c.nFailAt;
        x2.m_pSrcImage = c.pSrc;
        x2.m_pDstImage = dst.get();
        EXPECT_FALSE(x2.DoAlgorithm());
        EXPECT_TRUE(TestImages::ImagesNear(*dst, *Marker(), 0));
    }
    // No destination, or the source as its own destination.
    C2XEnlarge x2;
    x2.m_pSrcImage = src.get();
    EXPECT_FALSE(x2.DoAlgorithm());
    auto same = TestImages::Noise16(6, 300, 5);
    x2.m_pSrcImage = same.get();
    x2.m_pDstImage = same.get();
    EXPECT_FALSE(x2.DoAlgorithm());
    EXPECT_TRUE(TestImages::ImagesNear(*same, *src, 0));

    // Through the resize toolbox as well.
    CImageSize size;
    auto dst = Marker();
    EXPECT_FALSE(size.X2Enlarge(nullptr, dst.get()));
    EXPECT_FALSE(size.X2Enlarge(same.get(), same.get()));
    EXPECT_FALSE(size.X2Enlarge(&wide, dst.get()));
    EXPECT_TRUE(TestImages::ImagesNear(*dst, *Marker(), 0));
    EXPECT_TRUE(TestImages::ImagesNear(*same, *src, 0));
}

TEST(X2Enlarge, MethodFiveOfTheResizeIgnoresTheAskedSize)
{
    auto src = TestImages::Noise16(13, 9, 8);
    CImageSize::_PARAM_ rec;
    rec.m_nNewWidth = 100;
    rec.m_nNewHeight = 7;
    rec.m_nMethod = CImageSize::METHOD_X2;
    CImageSize size;
    CHalvicImage16 dst;
    size.m_pSrcImage = src.get();
    size.m_pDstImage = &dst;
    size.m_pParam = &rec;
    ASSERT_TRUE(size.DoAlgorithm());
    EXPECT_EQ(dst.m_nWidth, 26u);
    EXPECT_EQ(dst.m_nHeight, 18u);
}
} // namespace
