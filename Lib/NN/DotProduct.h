// The neural-network engine's dot product with a fixed summation order, so the four-lane form gives the same bits
// on every machine that offers it, and the query that picks the lane count for this processor.
#pragma once

// Lanes the engine's dot products use on this processor: 4 when it offers SSE2 or AVX, else 1.
int CpuDotProductLanes();

// Σ a[i]·b[i] for i < n. Lanes 1: in index order. Lanes 4 or 8 (both four lanes): with M = (n − 1) / 4 for n > 4,
// else 0, lane l sums a[4m + l]·b[4m + l] for m < M; the lanes combine as ((l1 + l0) + l2) + l3 and the products
// 4M … n − 1 follow one by one. Any other lane count gives 0.
float DotProduct(const float* pA, const float* pB, int n, int nLanes);

// Samples processed together by DotProductBatch.
constexpr int DOT_BATCH = 8;

// For each sample s < DOT_BATCH: pResult[s] = DotProduct(pA, sample s, n, nLanes), bit for bit, where sample s
// is the column s of pBT (element i of sample s at pBT[i · DOT_BATCH + s]). Lets a layer run one weight row over
// several samples in the vector unit without changing any result.
void DotProductBatch(const float* pA, const float* pBT, int n, int nLanes, float* pResult);
