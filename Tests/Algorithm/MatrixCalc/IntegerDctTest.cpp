// The 8 x 8 integer DCT: flat blocks, one AC coefficient, strides, agreement with a double-precision DCT in the JPEG
// normalisation, the round trip, unclamped inverse values and large samples.
#include "Src/Algorithm/MatrixCalc/IntegerDct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
const double PI = 3.14159265358979323846;

// F(u, v) = C(u) C(v) / 4 * sum f(y, x) cos((2y + 1) u pi / 16) cos((2x + 1) v pi / 16), C(0) = 1 / sqrt 2.
double ReferenceCoefficient(const int* f, int nStride, int u, int v)
{
    double dSum = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            dSum += f[y * nStride + x] * std::cos((2 * y + 1) * u * PI / 16) * std::cos((2 * x + 1) * v * PI / 16);
    const double cu = u == 0 ? 1 / std::sqrt(2.0) : 1.0, cv = v == 0 ? 1 / std::sqrt(2.0) : 1.0;
    return cu * cv / 4 * dSum;
}

TEST(IntegerDct, FlatBlockHasOnlyItsDcAndComesBack)
{
    std::vector<int> block(64, 100);
    int16_t coef[64];
    CDct(block.data(), coef, 8);
    EXPECT_EQ(coef[0], 800);
    for (int k = 1; k < 64; k++)
        EXPECT_EQ(coef[k], 0) << "zigzag position " << k;
    std::vector<int> back(64, -1);
    idct(coef, back.data(), 8);
    for (int v : back)
        EXPECT_EQ(v, 100);
}

TEST(IntegerDct, SingleHorizontalFrequencyGivesEqualRowsAndConstantColumns)
{
    int16_t coef[64] = {};
    coef[DCT_ZIGZAG[1]] = 160; // u = 0, v = 1: half a cosine period along each row
    int out[64];
    idct(coef, out, 8);
    for (int y = 1; y < 8; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(out[y * 8 + x], out[x]) << "row " << y << " column " << x;
    for (int x = 0; x < 8; x++)
    {
        // f(y, x) = C(0) C(1) / 4 * 160 * cos((2x + 1) pi / 16), C(0) = 1 / sqrt 2.
        const double dWant = 160.0 / (4 * std::sqrt(2.0)) * std::cos((2 * x + 1) * PI / 16);
        EXPECT_NEAR(out[x], dWant, 1.0) << "column " << x;
    }
    EXPECT_GT(out[0], 0);
    EXPECT_LT(out[7], 0); // falls through zero: the inverse does not clamp
}

TEST(IntegerDct, StrideSixteenTouchesOnlyItsEightColumns)
{
    std::vector<int> plane(16 * 8);
    for (size_t i = 0; i < plane.size(); i++)
        plane[i] = static_cast<int>(i % 16 < 8 ? 30 + i % 7 : 99999);
    int16_t coef[64];
    CDct(plane.data(), coef, 16);
    std::vector<int> compact(64);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            compact[y * 8 + x] = plane[y * 16 + x];
    int16_t compactCoef[64];
    CDct(compact.data(), compactCoef, 8);
    for (int k = 0; k < 64; k++)
        EXPECT_EQ(coef[k], compactCoef[k]);

    std::vector<int> out(16 * 8, -7);
    idct(coef, out.data(), 16);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++)
        {
            if (x < 8)
                EXPECT_NEAR(out[y * 16 + x], compact[y * 8 + x], 1) << y << "," << x;
            else
                EXPECT_EQ(out[y * 16 + x], -7) << "untouched int at " << y << "," << x;
        }
}

TEST(IntegerDct, ForwardAgreesWithADoubleDctOnRandomBlocks)
{
    // Samples as the JPEG optimiser hands them (0..255, and level-shifted -128..127); the 13-bit constants keep
    // every coefficient within one step of the exact value.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> sample(0, 255);
    int nWorst = 0;
    for (int b = 0; b < 1000; b++)
    {
        const int nShift = b % 2 ? 128 : 0;
        int block[64];
        for (int& v : block)
            v = sample(rng) - nShift;
        int16_t coef[64];
        CDct(block, coef, 8);
        for (int u = 0; u < 8; u++)
            for (int v = 0; v < 8; v++)
            {
                const double dRef = ReferenceCoefficient(block, 8, u, v);
                const double dErr = std::fabs(coef[DCT_ZIGZAG[8 * u + v]] - dRef);
                ASSERT_LE(dErr, 1.0) << "block " << b << " u " << u << " v " << v << " ref " << dRef;
                nWorst = std::max(nWorst, static_cast<int>(std::lround(dErr * 100)));
            }
    }
    RecordProperty("worst_error_hundredths", nWorst);
}

TEST(IntegerDct, ExtremeAndWideSamplesAgreeWithTheDoubleDct)
{
    // The largest swings of 8-bit samples (the 32-bit path's limit) and samples of 12 bits (the 64-bit path).
    std::vector<std::vector<int>> blocks;
    std::vector<int> checker(64), stripes(64);
    for (int i = 0; i < 64; i++)
    {
        checker[i] = ((i / 8 + i % 8) % 2) ? 255 : -255;
        stripes[i] = (i % 8 < 4) ? 255 : -255;
    }
    blocks.push_back(checker);
    blocks.push_back(stripes);
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> wide(-2047, 2047);
    for (int b = 0; b < 100; b++)
    {
        std::vector<int> block(64);
        for (int& v : block)
            v = wide(rng);
        blocks.push_back(block);
    }
    for (size_t b = 0; b < blocks.size(); b++)
    {
        int16_t coef[64];
        CDct(blocks[b].data(), coef, 8);
        for (int u = 0; u < 8; u++)
            for (int v = 0; v < 8; v++)
                ASSERT_LE(std::fabs(coef[DCT_ZIGZAG[8 * u + v]] - ReferenceCoefficient(blocks[b].data(), 8, u, v)),
                          1.0)
                    << "block " << b << " u " << u << " v " << v;
    }
}

TEST(IntegerDct, RoundTripStaysWithinOneLevel)
{
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> sample(0, 255);
    for (int b = 0; b < 200; b++)
    {
        int block[64];
        for (int& v : block)
            v = sample(rng);
        int16_t coef[64];
        CDct(block, coef, 8);
        int back[64];
        idct(coef, back, 8);
        for (int i = 0; i < 64; i++)
            ASSERT_LE(std::abs(back[i] - block[i]), 1) << "block " << b << " sample " << i;
    }
}

TEST(IntegerDct, InverseOfOutOfRangeCoefficientsIsNotClamped)
{
    int16_t coef[64] = {};
    coef[0] = -800; // a flat block of -100
    int out[64];
    idct(coef, out, 8);
    for (int v : out)
        EXPECT_EQ(v, -100);
    coef[0] = 32000; // 4000, above any 8-bit sample
    idct(coef, out, 8);
    for (int v : out)
        EXPECT_EQ(v, 4000);
}

TEST(IntegerDct, HugeSamplesClampTheCoefficientsInsteadOfWrapping)
{
    std::vector<int> block(64, 1 << 20);
    int16_t coef[64];
    CDct(block.data(), coef, 8);
    EXPECT_EQ(coef[0], INT16_MAX);
    block.assign(64, -(1 << 20));
    CDct(block.data(), coef, 8);
    EXPECT_EQ(coef[0], INT16_MIN);
    // The extreme ints neither crash nor overflow the sums.
    for (int i = 0; i < 64; i++)
        block[i] = i % 2 ? INT32_MAX : INT32_MIN;
    CDct(block.data(), coef, 8);
    int out[64];
    idct(coef, out, 8);
}
} // namespace
