// Tests of the engine's dot product: every lane form is bit-exact with a scalar reference that sums in the same
// order, and the batched form is bit-exact with the single one.
#include "Lib/NN/DotProduct.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
// The four-lane order written out with one scalar per lane.
float FourLaneReference(const float* pA, const float* pB, int n)
{
    const int nBlocks = n > 4 ? (n - 1) / 4 : 0;
    volatile float rgLane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int m = 0; m < nBlocks; ++m)
        for (int l = 0; l < 4; ++l)
        {
            const float fProduct = pA[4 * m + l] * pB[4 * m + l];
            rgLane[l] = rgLane[l] + fProduct;
        }
    volatile float s = ((rgLane[1] + rgLane[0]) + rgLane[2]) + rgLane[3];
    for (int i = 4 * nBlocks; i < n; ++i)
    {
        const float fProduct = pA[i] * pB[i];
        s = s + fProduct;
    }
    return s;
}

float InOrderReference(const float* pA, const float* pB, int n)
{
    volatile float s = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float fProduct = pA[i] * pB[i];
        s = s + fProduct;
    }
    return s;
}

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// Values over a wide range of magnitudes and both signs, so any other summation order changes low bits.
std::vector<float> SeededValues(int n, unsigned uSeed)
{
    std::mt19937 gen(uSeed);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-8, 8);
    std::vector<float> rg(static_cast<size_t>(n) + 1);
    for (float& f : rg)
        f = std::ldexp(mantissa(gen), exponent(gen));
    return rg;
}

const int g_rgCount[] = {0, 1, 3, 4, 5, 8, 9, 12, 13, 16, 17, 33, 72, 100};

TEST(DotProduct, FourLanesMatchScalarReferenceBitForBit)
{
    int nDiffersFromInOrder = 0;
    for (int n : g_rgCount)
        for (unsigned uSeed = 1; uSeed <= 20; ++uSeed)
        {
            SCOPED_TRACE(testing::Message() << "n=" << n << " seed=" << uSeed);
            const std::vector<float> a = SeededValues(n, uSeed);
            const std::vector<float> b = SeededValues(n, uSeed + 1000);
            const float fRef = FourLaneReference(a.data(), b.data(), n);
            EXPECT_EQ(Bits(DotProduct(a.data(), b.data(), n, 4)), Bits(fRef));
            EXPECT_EQ(Bits(DotProduct(a.data(), b.data(), n, 8)), Bits(fRef));
            EXPECT_EQ(Bits(DotProduct(a.data(), b.data(), n, 1)), Bits(InOrderReference(a.data(), b.data(), n)));
            if (Bits(fRef) != Bits(InOrderReference(a.data(), b.data(), n)))
                ++nDiffersFromInOrder;
        }
    // The data must be able to tell the two orders apart, or the comparison above proves nothing.
    EXPECT_GT(nDiffersFromInOrder, 20);
}

TEST(DotProduct, ShortVectorsAddEveryProductSingly)
{
    // K ≤ 4 has no lane block: the four-lane form is the in-order sum. K = 8 has one block, K = 9 two.
    const float rgA[9] = {1e8f, 1.0f, -1e8f, 1.0f, 3.0f, 1e-3f, 7.0f, -2.0f, 0.5f};
    const float rgOne[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(DotProduct(rgA, rgOne, 4, 4), InOrderReference(rgA, rgOne, 4));
    EXPECT_EQ(DotProduct(rgA, rgOne, 4, 4), 1.0f);  // (1e8 + 1) − 1e8 + 1, in order
    EXPECT_EQ(DotProduct(rgA, rgOne, 8, 4), FourLaneReference(rgA, rgOne, 8));
    EXPECT_EQ(DotProduct(rgA, rgOne, 9, 4), FourLaneReference(rgA, rgOne, 9));
}

TEST(DotProduct, OtherLaneCountsGiveZero)
{
    const float rgA[3] = {1, 2, 3};
    EXPECT_EQ(DotProduct(rgA, rgA, 3, 2), 0.0f);
    EXPECT_EQ(DotProduct(rgA, rgA, 3, 0), 0.0f);
}

TEST(DotProduct, BatchMatchesSingleForEverySample)
{
    for (int nLanes : {1, 4, 8})
        for (int n : g_rgCount)
        {
            SCOPED_TRACE(testing::Message() << "lanes=" << nLanes << " n=" << n);
            const std::vector<float> a = SeededValues(n, 7);
            std::vector<std::vector<float>> rgSample;
            std::vector<float> band(static_cast<size_t>(n) * DOT_BATCH + 1);
            for (int s = 0; s < DOT_BATCH; ++s)
            {
                rgSample.push_back(SeededValues(n, 100 + s));
                for (int i = 0; i < n; ++i)
                    band[static_cast<size_t>(i) * DOT_BATCH + s] = rgSample[s][i];
            }
            float rgResult[DOT_BATCH];
            DotProductBatch(a.data(), band.data(), n, nLanes, rgResult);
            for (int s = 0; s < DOT_BATCH; ++s)
                EXPECT_EQ(Bits(rgResult[s]), Bits(DotProduct(a.data(), rgSample[s].data(), n, nLanes))) << s;
        }
}

TEST(DotProduct, ProcessorOffersFourLanesOnX86)
{
#if defined(__x86_64__)
    EXPECT_EQ(CpuDotProductLanes(), 4);
#else
    const int nLanes = CpuDotProductLanes();
    EXPECT_TRUE(nLanes == 1 || nLanes == 4);
#endif
}
} // namespace
