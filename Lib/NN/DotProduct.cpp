// Dot products of the neural-network engine. This file is built without contracted multiply-adds, so every
// product is rounded before it is added, as the fixed order requires.
#include "Lib/NN/DotProduct.h"
#include "Lib/ImageCore/CPU.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr int FOUR_LANES = 4;

// Four-lane blocks before the one-by-one tail: the last one to four products are always added singly.
int FourLaneBlocks(int n)
{
    return n > FOUR_LANES ? (n - 1) / FOUR_LANES : 0;
}

float DotProductOneLane(const float* pA, const float* pB, int n)
{
    float s = 0.0f;
    for (int i = 0; i < n; ++i)
        s += pA[i] * pB[i];
    return s;
}

float DotProductFourLanes(const float* pA, const float* pB, int n)
{
    const int nBlocks = FourLaneBlocks(n);
    float rgLane[FOUR_LANES];
#if defined(__SSE2__)
    __m128 acc = _mm_setzero_ps();
    for (int m = 0; m < nBlocks; ++m)
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(pA + FOUR_LANES * m), _mm_loadu_ps(pB + FOUR_LANES * m)));
    _mm_storeu_ps(rgLane, acc);
#else
    for (float& f : rgLane)
        f = 0.0f;
    for (int m = 0; m < nBlocks; ++m)
        for (int l = 0; l < FOUR_LANES; ++l)
            rgLane[l] += pA[FOUR_LANES * m + l] * pB[FOUR_LANES * m + l];
#endif
    float s = ((rgLane[1] + rgLane[0]) + rgLane[2]) + rgLane[3];
    for (int i = FOUR_LANES * nBlocks; i < n; ++i)
        s += pA[i] * pB[i];
    return s;
}

bool IsFourLane(int nLanes)
{
    return nLanes == 4 || nLanes == 8;
}
} // namespace

int CpuDotProductLanes()
{
    return CCPU().m_nFloatLanes;
}

float DotProduct(const float* pA, const float* pB, int n, int nLanes)
{
    if (nLanes == 1)
        return DotProductOneLane(pA, pB, n);
    if (IsFourLane(nLanes))
        return DotProductFourLanes(pA, pB, n);
    return 0.0f;
}

void DotProductBatch(const float* pA, const float* pBT, int n, int nLanes, float* pResult)
{
    // The same operations as DotProduct, each sample in its own vector slot: the loops over s vectorise, and
    // no sum is reassociated.
    float rgSum[DOT_BATCH] = {};
    int nFirstSingle = 0;
    if (IsFourLane(nLanes))
    {
        const int nBlocks = FourLaneBlocks(n);
        float rgLane[FOUR_LANES][DOT_BATCH] = {};
        for (int m = 0; m < nBlocks; ++m)
            for (int l = 0; l < FOUR_LANES; ++l)
            {
                const int i = FOUR_LANES * m + l;
                const float a = pA[i];
                const float* pRow = pBT + static_cast<long>(i) * DOT_BATCH;
                for (int s = 0; s < DOT_BATCH; ++s)
                    rgLane[l][s] += a * pRow[s];
            }
        for (int s = 0; s < DOT_BATCH; ++s)
            rgSum[s] = ((rgLane[1][s] + rgLane[0][s]) + rgLane[2][s]) + rgLane[3][s];
        nFirstSingle = FOUR_LANES * nBlocks;
    }
    else if (nLanes != 1)
    {
        for (int s = 0; s < DOT_BATCH; ++s)
            pResult[s] = 0.0f;
        return;
    }
    for (int i = nFirstSingle; i < n; ++i)
    {
        const float a = pA[i];
        const float* pRow = pBT + static_cast<long>(i) * DOT_BATCH;
        for (int s = 0; s < DOT_BATCH; ++s)
            rgSum[s] += a * pRow[s];
    }
    for (int s = 0; s < DOT_BATCH; ++s)
        pResult[s] = rgSum[s];
}
