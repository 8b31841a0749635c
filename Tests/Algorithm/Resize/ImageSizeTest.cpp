// The resize record and the two bilinear resamplers: hand-checked values, both separable row paths against the
// literal per-pixel samplers on large odd sizes, strips against one task, and abort seen only inside a worker job.
#include "Src/Algorithm/Resize/ImageSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

namespace
{
TEST(ImageSize, RecordLayoutAndDefaults)
{
    EXPECT_EQ(offsetof(CImageSize::_PARAM_, m_nNewWidth), 4u);
    EXPECT_EQ(offsetof(CImageSize::_PARAM_, m_nMethod), 12u);
    EXPECT_EQ(offsetof(CImageSize::_PARAM_, m_pDoc), 16u);
    EXPECT_EQ(offsetof(CImageSize::_PARAM_, m_bEnhance), 24u);
    EXPECT_EQ(offsetof(CImageSize::_PARAM_, m_nApplyType), 40u);
    CImageSize::_PARAM_ rec;
    // Every byte but the size and m_bEnhance is zero, padding included, so a stored record carries no garbage.
    uint8_t expected[48] = {};
    expected[0] = 48;
    expected[24] = 1;
    EXPECT_EQ(std::memcmp(&rec, expected, sizeof(expected)), 0);
    CImageSize size;
    EXPECT_EQ(size.m_Param.m_nQuality, 100);
    EXPECT_EQ(size.m_Param.m_nSharpen, 0);
    EXPECT_EQ(size.m_Param.m_bEnhance, 1);
    EXPECT_EQ(size.m_nSubProgStart, 0);
    EXPECT_EQ(size.m_nSubProgEnd, 0);
}

TEST(ImageSize, ScaleMatrixSumsToOne)
{
    for (int s : {0, 35, 100})
    {
        double m[5][5];
        CImageSize::PrepareScaleMatrix(m, s);
        double dSum = 0;
        for (auto& row : m)
            for (double v : row)
                dSum += v;
        EXPECT_NEAR(dSum, 1.0, 1e-12) << "sharpen " << s;
        EXPECT_DOUBLE_EQ(m[2][2], (1 + s / 60.0) / 9);
        EXPECT_DOUBLE_EQ(m[0][0], -s / 60.0 / 32);
        EXPECT_DOUBLE_EQ(m[0][1], 2 * m[0][0]);
        EXPECT_DOUBLE_EQ(m[2][4], 3 * m[0][0]);
    }
}

TEST(ImageSize, FastBilinearEnlargementHandValues)
{
    // 2 x 2 -> 5 x 5: columns sample at 0, 0.4, 0.8 (weights 0, 102, 204) and then repeat the last column.
    CHalvicImage16 src, dst;
    ASSERT_TRUE(src.Create(2, 2));
    src.m_pBits[0] = CPixel16(0, 0, 0, 65535);
    src.m_pBits[1] = CPixel16(1000, 0, 0, 65535);
    src.m_pBits[2] = CPixel16(2000, 0, 0, 65535);
    src.m_pBits[3] = CPixel16(3000, 0, 0, 65535);
    CImageSize size;
    ASSERT_TRUE(size.FastBilinearResize(&src, &dst, 5, 5));
    ASSERT_EQ(dst.m_nWidth, 5u);
    EXPECT_EQ(dst.GetBuffer(1, 0)->r, 398);
    EXPECT_EQ(dst.GetBuffer(2, 2)->r, 2389);
    EXPECT_EQ(dst.GetBuffer(3, 0)->r, 1000);
    EXPECT_EQ(dst.GetBuffer(4, 4)->r, 3000);
    EXPECT_EQ(dst.GetBuffer(2, 2)->a, 65535);
}

TEST(ImageSize, MatrixPathEqualsTheLiteralSampler)
{
    // Reductions, enlargements, equal sides and one-pixel images; the literal sampler sums all 25 weighted samples
    // in doubles. A reduction by 2002 puts a pixel's whole-pixel taps over a thousand columns apart; exact halvings
    // of an even width leave an odd pixel beside the paired ones, and a third of the height blends the halved rows.
    const struct { int W, H, w, h; } cases[] = {{40, 30, 17, 11}, {13, 9, 40, 31}, {20, 20, 20, 20}, {21, 8, 50, 8},
                                                {1, 1, 3, 2},     {7, 1, 2, 1},    {6006, 4, 3, 2},  {6006, 3, 3, 5},
                                                {40, 30, 20, 15}, {42, 30, 21, 10}};
    double m[5][5];
    CImageSize::PrepareScaleMatrix(m, 0);
    for (const auto& t : cases)
    {
        SCOPED_TRACE(::testing::Message() << t.W << "x" << t.H << " -> " << t.w << "x" << t.h);
        auto src = TestImages::Noise16(t.W, t.H, 5, true);
        CHalvicImage16 dst;
        CImageSize size;
        ASSERT_TRUE(size.BilinearResize(src.get(), &dst, t.w, t.h));
        for (int y = 0; y < t.h; y++)
            for (int x = 0; x < t.w; x++)
            {
                const CPixel16 e = CImageSize::GetPixelByMatrix(src.get(), x, y, t.w, t.h, m, 0.5);
                const CPixel16 a = *dst.GetBuffer(x, y);
                ASSERT_TRUE(a.r == e.r && a.g == e.g && a.b == e.b && a.a == e.a) << x << "," << y;
            }
    }
}

TEST(ImageSize, FastBilinearRoutesEverythingButEnlargementsToTheMatrix)
{
    auto src = TestImages::Noise16(30, 20, 9);
    const struct { int w, h; } cases[] = {{45, 20}, {30, 20}, {15, 10}, {60, 10}};
    for (const auto& t : cases)
    {
        SCOPED_TRACE(::testing::Message() << t.w << "x" << t.h);
        CHalvicImage16 fast, matrix;
        CImageSize size;
        ASSERT_TRUE(size.FastBilinearResize(src.get(), &fast, t.w, t.h));
        ASSERT_TRUE(size.BilinearResize(src.get(), &matrix, t.w, t.h));
        EXPECT_TRUE(TestImages::ImagesNear(fast, matrix, 0));
    }
}

TEST(ImageSize, FlatImagesStayFlat)
{
    auto src = TestImages::Flat16(23, 17, CPixel16(100, 40000, 65535, 12345));
    for (auto sz : {std::pair<int, int>{50, 40}, {9, 5}, {23, 17}})
    {
        CHalvicImage16 a, b;
        CImageSize size;
        ASSERT_TRUE(size.FastBilinearResize(src.get(), &a, sz.first, sz.second));
        ASSERT_TRUE(size.BilinearResize(src.get(), &b, sz.first, sz.second));
        auto flat = TestImages::Flat16(sz.first, sz.second, CPixel16(100, 40000, 65535, 12345));
        EXPECT_TRUE(TestImages::ImagesNear(a, *flat, 0));
        EXPECT_TRUE(TestImages::ImagesNear(b, *flat, 0));
    }
}

TEST(ImageSize, BadArgumentsFail)
{
    auto src = TestImages::Noise16(4, 4, 1);
    CHalvicImage16 dst, empty;
    CImageSize size;
    EXPECT_FALSE(size.BilinearResize(src.get(), &dst, 0, 5));
    EXPECT_FALSE(size.BilinearResize(src.get(), &dst, 5, -1));
    EXPECT_FALSE(size.BilinearResize(&empty, &dst, 5, 5));
    EXPECT_FALSE(size.BilinearResize(src.get(), src.get(), 5, 5));
    EXPECT_FALSE(size.FastBilinearResize(src.get(), nullptr, 8, 8));
    EXPECT_FALSE(size.FastBilinearResize(nullptr, &dst, 8, 8));
}

TEST(ImageSize, StripsEqualOneTask)
{
    // Outputs of about a million pixels, so the helpers really split.
    auto src = TestImages::Noise16(900, 700, 13, true);
    const struct { int w, h; bool bFast; } cases[] = {{1100, 900, true}, {1000, 950, false}, {450, 350, false}};
    for (const auto& t : cases)
    {
        SCOPED_TRACE(::testing::Message() << t.w << "x" << t.h);
        CHalvicImage16 single, split;
        {
            CTestAlgorithmWorker worker(0);
            CImageSize size;
            ASSERT_TRUE(t.bFast ? size.FastBilinearResize(src.get(), &single, t.w, t.h)
                                : size.BilinearResize(src.get(), &single, t.w, t.h));
        }
        {
            CTestAlgorithmWorker worker(4);
            CImageSize size;
            ASSERT_TRUE(t.bFast ? size.FastBilinearResize(src.get(), &split, t.w, t.h)
                                : size.BilinearResize(src.get(), &split, t.w, t.h));
        }
        EXPECT_TRUE(TestImages::ImagesNear(split, single, 0));
    }
}

// The literal fast enlargement: per pixel, doubles to table entries, three 16-bit blends.
CPixel16 LiteralFastPixel(const CHalvicImage16& src, int j, int i, int w, int h)
{
    auto axis = [](int n, int nSrc, int nDst, int& lo, int& hi, int& wt) {
        const double f = static_cast<double>(n) * nSrc / nDst;
        lo = static_cast<int>(f);
        hi = lo < nSrc - 1 ? lo + 1 : lo;
        wt = lo < nSrc - 1 ? static_cast<int>(256 * (f - lo)) : 0;
    };
    int x0, x1, wx, y0, y1, wy;
    axis(j, static_cast<int>(src.m_nWidth), w, x0, x1, wx);
    axis(i, static_cast<int>(src.m_nHeight), h, y0, y1, wy);
    auto lerp = [](int a, int b, int wt) { return static_cast<uint16_t>(a + ((wt * (b - a)) >> 8)); };
    const uint16_t* p00 = reinterpret_cast<const uint16_t*>(src.GetBuffer(x0, y0));
    const uint16_t* p10 = reinterpret_cast<const uint16_t*>(src.GetBuffer(x1, y0));
    const uint16_t* p01 = reinterpret_cast<const uint16_t*>(src.GetBuffer(x0, y1));
    const uint16_t* p11 = reinterpret_cast<const uint16_t*>(src.GetBuffer(x1, y1));
    uint16_t v[4];
    for (int c = 0; c < 4; c++)
        v[c] = lerp(lerp(p00[c], p10[c], wx), lerp(p01[c], p11[c], wx), wy);
    CPixel16 px;
    std::memcpy(&px, v, sizeof(px));
    return px;
}

// The literal matrix sampler of BilinearResize as one image, its sample axes worked out once per row and column:
// the nine inner samples (the zero ring weights add exact zeros) summed with weight 1/9 in doubles, rounded by
// trunc(sum + 0.5). Equal to GetPixelByMatrix at sharpening 0 (MatrixPathEqualsTheLiteralSampler), a few times
// cheaper on a million pixels.
void LiteralMatrixImage(const CHalvicImage16& src, int w, int h, CHalvicImage16& out)
{
    struct AXIS_REF { int lo, hi, wt; };
    auto axis = [](double f, int n) -> AXIS_REF {
        if (f < 0)
            return {0, 0, 256};
        const int lo = std::min(static_cast<int>(f), n - 1);
        const int hi = std::min(static_cast<int>(f) + 1, n - 1);
        return {lo, hi, static_cast<int>((f - lo) * 256)};
    };
    const int W = static_cast<int>(src.m_nWidth), H = static_cast<int>(src.m_nHeight);
    std::vector<AXIS_REF> cols(3 * static_cast<size_t>(w)), rows(3 * static_cast<size_t>(h));
    for (int x = 0; x < w; x++)
        for (int k = 0; k < 3; k++)
            cols[3 * x + k] = axis(((k - 1) * 0.5 + x) * W / w, W);
    for (int y = 0; y < h; y++)
        for (int i = 0; i < 3; i++)
            rows[3 * y + i] = axis(((i - 1) * 0.5 + y) * H / h, H);
    auto lerp = [](int a, int b, int wt) { return static_cast<uint16_t>(a + ((wt * (b - a)) >> 8)); };
    ASSERT_TRUE(out.Create(w, h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            double rgSum[4] = {0, 0, 0, 0};
            for (int i = 0; i < 3; i++)
            {
                const AXIS_REF& ay = rows[3 * y + i];
                for (int k = 0; k < 3; k++)
                {
                    const AXIS_REF& ax = cols[3 * x + k];
                    const uint16_t* p00 = reinterpret_cast<const uint16_t*>(src.GetBuffer(ax.lo, ay.lo));
                    const uint16_t* p10 = reinterpret_cast<const uint16_t*>(src.GetBuffer(ax.hi, ay.lo));
                    const uint16_t* p01 = reinterpret_cast<const uint16_t*>(src.GetBuffer(ax.lo, ay.hi));
                    const uint16_t* p11 = reinterpret_cast<const uint16_t*>(src.GetBuffer(ax.hi, ay.hi));
                    for (int c = 0; c < 4; c++)
                        rgSum[c] += (1.0 / 9) * lerp(lerp(p00[c], p10[c], ax.wt), lerp(p01[c], p11[c], ax.wt), ay.wt);
                }
            }
            uint16_t v[4];
            for (int c = 0; c < 4; c++)
                v[c] = static_cast<uint16_t>(std::clamp(std::trunc(rgSum[c] + 0.5), 0.0, 65535.0));
            std::memcpy(out.GetBuffer(x, y), v, sizeof(v));
        }
}

TEST(ImageSize, RowPathsEqualTheLiteralSamplersOnLargeOddSizes)
{
    // Seeded noise over the full 16-bit range, split over helpers; the exact halving and the fast 3x enlargement
    // output about 900 000 pixels. Exact halvings and quarterings put every matrix sample on whole pixels (the summed-columns path); the
    // other ratios blend.
    const struct { int W, H, w, h; bool bFast; const char* szWhy; } cases[] = {
        {2002, 1802, 1001, 901, false, "exact halving: whole-pixel columns and rows"},
        {901, 611, 601, 407, false, "2/3 reduction: blended columns and rows"},
        {1204, 201, 301, 247, false, "quarter width, taller: whole-pixel columns, blended rows"},
        {277, 201, 601, 357, false, "enlargement through the matrix sampler"},
        {603, 801, 603, 401, false, "equal width, halved height: half-pixel columns, whole rows"},
        {335, 299, 1005, 901, true, "fast enlargement near 3x"},
        {201, 151, 403, 303, true, "fast enlargement near 2x"},
    };
    CTestAlgorithmWorker worker(4);
    for (const auto& t : cases)
    {
        SCOPED_TRACE(::testing::Message() << t.W << "x" << t.H << " -> " << t.w << "x" << t.h << ": " << t.szWhy);
        auto src = TestImages::Noise16(t.W, t.H, 17, true);
        CHalvicImage16 dst, expected;
        CImageSize size;
        ASSERT_TRUE(t.bFast ? size.FastBilinearResize(src.get(), &dst, t.w, t.h)
                            : size.BilinearResize(src.get(), &dst, t.w, t.h));
        if (t.bFast)
        {
            ASSERT_TRUE(expected.Create(t.w, t.h));
            for (int y = 0; y < t.h; y++)
                for (int x = 0; x < t.w; x++)
                    *expected.GetBuffer(x, y) = LiteralFastPixel(*src, x, y, t.w, t.h);
        }
        else
            LiteralMatrixImage(*src, t.w, t.h, expected);
        EXPECT_TRUE(TestImages::ImagesNear(dst, expected, 0));
    }
}

// A worker job that asks for its own abort and then resizes: the resize stops after its first checkpoint row.
class CAbortingResize : public CAlgorithm
{
public:
    bool DoAlgorithm() override
    {
        g_AThread.load()->Abort();
        CImageSize size;
        return size.BilinearResize(m_pSrcImage, m_pDstImage, 60, 100);
    }
};

TEST(ImageSize, AbortIsSeenOnlyInsideAWorkerJob)
{
    auto src = TestImages::Noise16(80, 120, 3);
    const CPixel16 sentinel(1, 2, 3, 4);
    CHalvicImage16 dst;
    ASSERT_TRUE(dst.Create(60, 100));
    for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
        dst.m_pBits[i] = sentinel;
    CTestAlgorithmWorker worker(0);
    ASSERT_TRUE(worker.Started());
    CAbortingResize job;
    EXPECT_TRUE(worker.Run(job, src.get(), &dst));
    double m[5][5];
    CImageSize::PrepareScaleMatrix(m, 0);
    const CPixel16 e = CImageSize::GetPixelByMatrix(src.get(), 7, 10, 60, 100, m, 0.5);
    EXPECT_EQ(dst.GetBuffer(7, 10)->g, e.g);     // row 10 is done, then the poll stops the loop
    EXPECT_EQ(dst.GetBuffer(7, 11)->g, sentinel.g);
    // On this thread no job is running: the same resize fills every row.
    CImageSize size;
    ASSERT_TRUE(size.BilinearResize(src.get(), &dst, 60, 100));
    EXPECT_NE(dst.GetBuffer(7, 99)->a, sentinel.a);
}
} // namespace

namespace
{
TEST(NearResize, ThreeByThreeToTwoByTwoTakesTheTopLeftPixels)
{
    auto src = TestImages::Noise16(3, 3, 2, true);
    CHalvicImage16 dst;
    CImageSize size;
    ASSERT_TRUE(size.NearResize(src.get(), &dst, 2, 2));
    EXPECT_EQ(*dst.GetBuffer(0, 0), *src->GetBuffer(0, 0));
    EXPECT_EQ(*dst.GetBuffer(1, 0), *src->GetBuffer(1, 0));
    EXPECT_EQ(*dst.GetBuffer(0, 1), *src->GetBuffer(0, 1));
    EXPECT_EQ(*dst.GetBuffer(1, 1), *src->GetBuffer(1, 1));
}

TEST(NearResize, FloorMappingAsOpenCVOnRandomSizes)
{
    // OpenCV's nearest neighbour takes floor(j * (1 / (w / W))) in doubles, without centring. Ours is the exact
    // rational floor; the two can differ only where j W / w is a whole number that the doubles miss by a hair.
    std::mt19937 gen(2024);
    int nSizes = 0;
    for (int n = 0; n < 40; n++)
    {
        const int W = 1 + static_cast<int>(gen() % 300), H = 1 + static_cast<int>(gen() % 40);
        const int w = 1 + static_cast<int>(gen() % 300), h = 1 + static_cast<int>(gen() % 40);
        SCOPED_TRACE(::testing::Message() << W << "x" << H << " -> " << w << "x" << h);
        auto src = TestImages::Noise16(W, H, static_cast<uint32_t>(n), true);
        CHalvicImage16 dst;
        CImageSize size;
        ASSERT_TRUE(size.NearResize(src.get(), &dst, w, h));
        auto openCV = [](int j, int nSrc, int nDst) {
            const double dInverse = 1.0 / (static_cast<double>(nDst) / nSrc);
            return std::min(static_cast<int>(std::floor(j * dInverse)), nSrc - 1);
        };
        for (int i = 0; i < h; i++)
            for (int j = 0; j < w; j++)
            {
                int x = openCV(j, W, w), y = openCV(i, H, h);
                if (x * w != j * W && (x + 1) * w == j * W)
                    x++;
                if (y * h != i * H && (y + 1) * h == i * H)
                    y++;
                ASSERT_EQ(*dst.GetBuffer(j, i), *src->GetBuffer(x, y)) << j << "," << i;
            }
        nSizes++;
    }
    EXPECT_EQ(nSizes, 40);
}

TEST(NearResize, WideSidesDoNotOverflowTheMapping)
{
    // 70000 x 70000 overflows 32 bits: every column must still map onto itself.
    CHalvicImage16 src, dst;
    ASSERT_TRUE(src.Create(70000, 1));
    for (int x = 0; x < 70000; x++)
        *src.GetBuffer(x, 0) = CPixel16(static_cast<uint16_t>(x), static_cast<uint16_t>(x >> 16), 0, 0);
    CImageSize size;
    ASSERT_TRUE(size.NearResize(&src, &dst, 70000, 2));
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 70000; x += 997)
            ASSERT_EQ(*dst.GetBuffer(x, y), *src.GetBuffer(x, 0)) << x;
    EXPECT_EQ(*dst.GetBuffer(69999, 1), *src.GetBuffer(69999, 0));
}

TEST(NearResize, BadArgumentsFail)
{
    auto src = TestImages::Noise16(4, 4, 1);
    CHalvicImage16 dst, empty;
    CImageSize size;
    EXPECT_FALSE(size.NearResize(src.get(), &dst, 0, 3));
    EXPECT_FALSE(size.NearResize(src.get(), nullptr, 3, 3));
    EXPECT_FALSE(size.NearResize(src.get(), src.get(), 3, 3));
    EXPECT_FALSE(size.NearResize(&empty, &dst, 3, 3));
    EXPECT_EQ(dst.m_pBits, nullptr);
}
} // namespace
