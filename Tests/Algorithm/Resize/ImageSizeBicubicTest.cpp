// The bicubic resampler: kernel values, the stretch of the kernel window, the paired 8-bit lobe blends against a
// literal normalised float sum with the same kernel and centring, and the edge cases of one-row sources.
#include "Src/Algorithm/Resize/ImageSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Tests/Common/TestImages.h"

namespace
{
struct KERNEL_CASE
{
    float x, s, fExpected;
    const char* szWhy;
};

TEST(BicubicResize, KernelValues)
{
    const KERNEL_CASE cases[] = {
        {0.0f, 1, 4.4f, "centre: 6 - 2B"},
        {1.0f, 1, 0.8f, "first neighbour, still positive"},
        {-1.5f, 1, -0.125f, "negative lobe, symmetric in x"},
        {2.0f, 1, 0.0f, "end of the window"},
        {2.5f, 1, 0.0f, "outside the window"},
        {3.0f, 2, -0.125f, "stretch 2 doubles the reach: t = 1.5"},
        {2.0f, 2, 0.8f, "stretch 2: t = 1"},
    };
    for (const KERNEL_CASE& c : cases)
        EXPECT_NEAR(CImageSize::Cubic(c.x, c.s), c.fExpected, 1e-5) << c.szWhy << " x=" << c.x << " s=" << c.s;
    // The sign changes at t = 17/13.
    EXPECT_GT(CImageSize::Cubic(17.0f / 13 - 0.01f, 1), 0.0f);
    EXPECT_LT(CImageSize::Cubic(17.0f / 13 + 0.01f, 1), 0.0f);
}

TEST(BicubicResize, KernelCoefficientsAreValuesOfTheCall)
{
    // Catmull-Rom (B 0, C 0.5) interpolates: 6 at the centre, 0 at the first neighbour; the default pair is not
    // disturbed by a call with another.
    EXPECT_NEAR(CImageSize::Cubic(0.0f, 1, /*fB=*/0.0f, /*fC=*/0.5f), 6.0f, 1e-5);
    EXPECT_NEAR(CImageSize::Cubic(1.0f, 1, /*fB=*/0.0f, /*fC=*/0.5f), 0.0f, 1e-5);
    EXPECT_NEAR(CImageSize::Cubic(0.0f, 1), 4.4f, 1e-5);
}

TEST(BicubicResize, BlendLineAndTranspose)
{
    const uint16_t p[8] = {0, 100, 65535, 7, 1000, 2000, 3000, 4000};
    const uint16_t q[8] = {256, 300, 0, 7, 3000, 2000, 1000, 0};
    uint16_t out[8];
    CImageSize::BlendLine(out, p, q, 2, 4, 64, 192);
    const uint16_t expected[8] = {192, 250, 16383, 7, 2500, 2000, 1500, 1000};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(out[i], expected[i]) << i;

    // A 3 x 2 block transposed into a 2 x 3 one inside wider images.
    CPixel16 src[2 * 5], dst[3 * 4];
    for (int i = 0; i < 10; i++)
        src[i] = CPixel16(static_cast<uint16_t>(i), 0, 0, 0);
    for (CPixel16& px : dst)
        px = CPixel16(0, 0, 0, 0);
    CImageSize::Transpose(dst, 4, src, /*nPixels=*/3, /*nRows=*/2, /*nSrcStride=*/5);
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(dst[j * 4 + i].b, src[i * 5 + j].b) << j << "," << i;
    EXPECT_EQ(dst[2].b, 0); // nothing beyond the two source rows is written
}

// A 16-bit image with one bright row on a mid-grey background, resized to nDstRows rows of the same width; true for
// each destination row the bright row reached.
std::vector<bool> RowsReachedByOneBrightRow(int nSrcRows, int nBrightRow, int nDstRows)
{
    const CPixel16 grey(30000, 30000, 30000, 65535), bright(60000, 60000, 60000, 65535);
    auto src = TestImages::Flat16(4, nSrcRows, grey);
    for (int x = 0; x < 4; x++)
        *src->GetBuffer(x, nBrightRow) = bright;
    CHalvicImage16 dst;
    CImageSize size;
    EXPECT_TRUE(size.BicubicResize(src.get(), &dst, 4, nDstRows, CImageSize::CUBIC_B, CImageSize::CUBIC_C));
    std::vector<bool> rgReached(nDstRows);
    for (int y = 0; y < nDstRows; y++)
        rgReached[y] = dst.GetBuffer(1, y)->g != grey.g;
    return rgReached;
}

TEST(BicubicResize, KernelStretchFollowsTheReduction)
{
    // Destination row i sits on source row i * scale. Bright source row 7: with stretch 1 only rows whose centre
    // lies within 2 source rows see it, with stretch 2 those within 4.
    const struct { int H, h; std::vector<int> rgReached; const char* szWhy; } cases[] = {
        {38, 20, {3, 4}, "reduction by 1.9: stretch 1, centres 5.7 and 7.6"},
        {40, 20, {2, 3, 4, 5}, "reduction by 2: stretch 2, centres 4, 6, 8 and 10"},
        {60, 20, {1, 2, 3, 4}, "reduction by 3: stretch 3, centres 3, 6, 9 and 12"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szWhy);
        const std::vector<bool> rgReached = RowsReachedByOneBrightRow(c.H, 7, c.h);
        std::vector<int> rgRows;
        for (int y = 0; y < c.h; y++)
            if (rgReached[y])
                rgRows.push_back(y);
        EXPECT_EQ(rgRows, c.rgReached);
    }
}

TEST(BicubicResize, EqualSizeIsNotTheIdentity)
{
    // At integer centres the neighbours at distance 1 weigh 0.8 against 4.4: a single bright pixel spreads.
    const CPixel16 dark(1000, 1000, 1000, 65535);
    auto src = TestImages::Flat16(9, 9, dark);
    *src->GetBuffer(4, 4) = CPixel16(50000, 50000, 50000, 65535);
    CHalvicImage16 dst;
    CImageSize size;
    ASSERT_TRUE(size.BicubicResize(src.get(), &dst, 9, 9, CImageSize::CUBIC_B, CImageSize::CUBIC_C));
    EXPECT_LT(dst.GetBuffer(4, 4)->g, 50000);
    EXPECT_GT(dst.GetBuffer(3, 4)->g, dark.g);
    EXPECT_GT(dst.GetBuffer(4, 5)->g, dark.g);
    EXPECT_EQ(dst.GetBuffer(1, 1)->g, dark.g); // beyond the window of t = 2
}

// One literal cubic pass along y of a 16-bit plane of nValues values a row: each destination row is the sum of its
// window's source rows times the kernel, divided by the sum of the weights, in doubles; clamped and rounded to 16 bits
// like the image it is stored in. Centres accumulate in floats like the resampler's.
std::vector<uint16_t> LiteralCubicPass(const std::vector<uint16_t>& src, int nValues, int H, int h)
{
    const float fScale = static_cast<float>(H) / h;
    const int s = std::max(1, static_cast<int>(1.05f * fScale));
    std::vector<uint16_t> out(static_cast<size_t>(nValues) * h);
    float u = -fScale;
    for (int i = 0; i < h; i++)
    {
        u += fScale;
        const int nFirst = std::max(0, static_cast<int>(u - 2 * s));
        const int nLast = std::min(H - 1, static_cast<int>(u + 2 * s));
        for (int v = 0; v < nValues; v++)
        {
            double dSum = 0, dWeights = 0;
            for (int r = nFirst; r <= nLast; r++)
            {
                const double w = CImageSize::Cubic(static_cast<float>(r) - u, static_cast<float>(s));
                dSum += w * src[static_cast<size_t>(r) * nValues + v];
                dWeights += w;
            }
            out[static_cast<size_t>(i) * nValues + v] =
                static_cast<uint16_t>(std::clamp(std::round(dSum / dWeights), 0.0, 65535.0));
        }
    }
    return out;
}

std::vector<uint16_t> TransposePlane(const std::vector<uint16_t>& plane, int nPixels, int nRows)
{
    std::vector<uint16_t> out(plane.size());
    for (int i = 0; i < nRows; i++)
        for (int j = 0; j < nPixels; j++)
            for (int c = 0; c < 4; c++)
                out[(static_cast<size_t>(j) * nRows + i) * 4 + c] =
                    plane[(static_cast<size_t>(i) * nPixels + j) * 4 + c];
    return out;
}

TEST(BicubicResize, WithinHalfAPercentOfTheLiteralFloatSum)
{
    // Pairing, the lobe trees and the 8-bit weights only round; a mistake in them (a lost row, a lobe added instead
    // of subtracted, a wrong pair weight) moves results by several percent. Full-range seeded noise is the hardest
    // input for the 8-bit weights; the largest difference measured over these cases is 271 (0.41 %).
    constexpr int TOLERANCE = 328; // 0.5 % of 65535
    const struct { int W, H, w, h; } cases[] = {
        {40, 30, 20, 15}, {41, 37, 21, 19}, {50, 50, 13, 11}, {23, 17, 40, 31}, {19, 19, 19, 19}, {64, 9, 9, 64},
        {30, 30, 16, 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H << " -> " << c.w << "x" << c.h);
        auto src = TestImages::Noise16(c.W, c.H, 21, true);
        std::vector<uint16_t> plane(reinterpret_cast<const uint16_t*>(src->m_pBits),
                                    reinterpret_cast<const uint16_t*>(src->m_pBits) + 4 * src->m_nTotalPixel);
        std::vector<uint16_t> rows = LiteralCubicPass(plane, 4 * c.W, c.H, c.h);
        std::vector<uint16_t> cols = LiteralCubicPass(TransposePlane(rows, c.W, c.h), 4 * c.h, c.W, c.w);
        std::vector<uint16_t> literal = TransposePlane(cols, c.h, c.w);
        CHalvicImage16 expected, dst;
        ASSERT_TRUE(expected.Create(c.w, c.h));
        std::memcpy(reinterpret_cast<uint16_t*>(expected.m_pBits), literal.data(), literal.size() * sizeof(uint16_t));
        CImageSize size;
        ASSERT_TRUE(size.BicubicResize(src.get(), &dst, c.w, c.h, CImageSize::CUBIC_B, CImageSize::CUBIC_C));
        EXPECT_TRUE(TestImages::ImagesNear(dst, expected, TOLERANCE));
    }
}

TEST(BicubicResize, OneRowOrColumnSourcesAreCopiedAlongTheShortAxis)
{
    auto row = TestImages::Noise16(7, 1, 4);
    CHalvicImage16 dst;
    CImageSize size;
    ASSERT_TRUE(size.BicubicResize(row.get(), &dst, 5, 4, CImageSize::CUBIC_B, CImageSize::CUBIC_C));
    for (int y = 1; y < 4; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(*dst.GetBuffer(x, y), *dst.GetBuffer(x, 0)) << x << "," << y;
    auto column = TestImages::Noise16(1, 6, 5);
    ASSERT_TRUE(size.BicubicResize(column.get(), &dst, 3, 9, CImageSize::CUBIC_B, CImageSize::CUBIC_C));
    for (int y = 0; y < 9; y++)
        for (int x = 1; x < 3; x++)
            EXPECT_EQ(*dst.GetBuffer(x, y), *dst.GetBuffer(0, y)) << x << "," << y;
    // A 1 x 1 source fills the destination with its pixel.
    auto one = TestImages::Flat16(1, 1, CPixel16(1, 2, 3, 4));
    ASSERT_TRUE(size.BicubicResize(one.get(), &dst, 3, 2, CImageSize::CUBIC_B, CImageSize::CUBIC_C));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *TestImages::Flat16(3, 2, CPixel16(1, 2, 3, 4)), 0));
}

TEST(BicubicResize, TwoRowSourcesBlendThePositiveLobeOnly)
{
    // Two rows to two rows: each destination row's window holds both rows at distances 0 and 1, weights 4.4 and 0.8,
    // no negative weight. Row 0: E = trunc(256 * 4.4 / 5.2) = 216, (216 * 1000 + 40 * 9000) >> 8 = 2250. Row 1: the
    // pair arrives as row 0 (0.8) then row 1 (4.4): E = trunc(256 * 0.8 / 5.2) = 39,
    // (39 * 1000 + 217 * 9000) >> 8 = 7781. The flat rows stay flat across.
    auto src = TestImages::Flat16(3, 2, CPixel16(1000, 1000, 1000, 65535));
    for (int x = 0; x < 3; x++)
        *src->GetBuffer(x, 1) = CPixel16(9000, 9000, 9000, 65535);
    CHalvicImage16 dst;
    CImageSize size;
    ASSERT_TRUE(size.BicubicResize(src.get(), &dst, 3, 2, CImageSize::CUBIC_B, CImageSize::CUBIC_C));
    for (int x = 0; x < 3; x++)
    {
        EXPECT_EQ(*dst.GetBuffer(x, 0), CPixel16(2250, 2250, 2250, 65535)) << x;
        EXPECT_EQ(*dst.GetBuffer(x, 1), CPixel16(7781, 7781, 7781, 65535)) << x;
    }
}
} // namespace
