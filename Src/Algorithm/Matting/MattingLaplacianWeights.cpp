// Window statistics and per-pixel matting-Laplacian weights.
#include "Src/Algorithm/Matting/MattingLaplacianWeights.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Lib/ImageCore/TargetClones.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"

namespace MattingLaplacian
{
namespace
{
// Component c (0 blue, 1 green, 2 red) of a pixel.
inline int Component(const CPixel16& px, int c)
{
    return c == 0 ? px.b : (c == 1 ? px.g : px.r);
}

// Column statistics of three image rows, per component c at [c * w + x]: minimum, maximum, sum, sum of squares.
TREVIX_CLONES_AVX2 void ColumnStats(const CPixel16* const* rgRows, int w, int32_t* pMin, int32_t* pMax, int64_t* pSum,
                                    int64_t* pSq)
{
    const uint16_t* p0 = &rgRows[0]->b;
    const uint16_t* p1 = &rgRows[1]->b;
    const uint16_t* p2 = &rgRows[2]->b;
    for (int c = 0; c < 3; ++c)
    {
        int32_t* qMin = pMin + static_cast<size_t>(c) * w;
        int32_t* qMax = pMax + static_cast<size_t>(c) * w;
        int64_t* qSum = pSum + static_cast<size_t>(c) * w;
        int64_t* qSq = pSq + static_cast<size_t>(c) * w;
        for (int x = 0; x < w; ++x)
        {
            const int32_t a = p0[4 * x + c], b = p1[4 * x + c], d = p2[4 * x + c];
            qMin[x] = std::min(a, std::min(b, d));
            qMax[x] = std::max(a, std::max(b, d));
            qSum[x] = a + b + d;
            qSq[x] = int64_t(int64_t(a) * a) + int64_t(int64_t(b) * b) + int64_t(int64_t(d) * d);
        }
    }
}
} // namespace

void BuildWindowStats(const CHalvicImage16& img, CChannel16& chMean, CChannel16& chSpread, int nFrom, int nTo)
{
    const int w = static_cast<int>(img.m_nWidth);
    const int h = static_cast<int>(img.m_nHeight);
    if (w <= 0 || nFrom >= nTo)
        return;
    // Per component, over the three window rows: column minimum, maximum, sum and sum of squares; then the same
    // over three columns (edge columns repeated). All in integers, so the variance below is exact.
    std::vector<int32_t> rgColMin(3 * static_cast<size_t>(w)), rgColMax(rgColMin.size());
    std::vector<int64_t> rgColSum(rgColMin.size()), rgColSq(rgColMin.size());
    for (int y = nFrom; y < nTo; ++y)
    {
        const CPixel16* rgRows[3];
        for (int d = -1; d <= 1; ++d)
            rgRows[d + 1] = img.GetBuffer(0, std::clamp(y + d, 0, h - 1));
        ColumnStats(rgRows, w, rgColMin.data(), rgColMax.data(), rgColSum.data(), rgColSq.data());
        uint16_t* pMean = chMean.GetBuffer(0, y);
        uint16_t* pSpread = chSpread.GetBuffer(0, y);
        for (int x = 0; x < w; ++x)
        {
            const int xl = std::max(x - 1, 0), xr = std::min(x + 1, w - 1);
            int rgRange[3];
            for (int c = 0; c < 3; ++c)
            {
                const int32_t* pMin = rgColMin.data() + static_cast<size_t>(c) * w;
                const int32_t* pMax = rgColMax.data() + static_cast<size_t>(c) * w;
                rgRange[c] = std::max({pMax[xl], pMax[x], pMax[xr]}) - std::min({pMin[xl], pMin[x], pMin[xr]});
            }
            int c = 0;
            if (rgRange[2] >= rgRange[1] && rgRange[2] >= rgRange[0])
                c = 2;
            else if (rgRange[1] > rgRange[0])
                c = 1;
            const int64_t* pSum = rgColSum.data() + static_cast<size_t>(c) * w;
            const int64_t* pSq = rgColSq.data() + static_cast<size_t>(c) * w;
            const int64_t nSum = pSum[xl] + pSum[x] + pSum[xr];
            const int64_t nSq = pSq[xl] + pSq[x] + pSq[xr];
            const int64_t nMean = nSum / WINDOW_PIXELS;
            // Sum of (v - mean)^2 over the nine values, exactly: every square and partial sum is an integer below
            // 2^53, so the double sum of the squares gives this same value.
            const int64_t nDev = nSq - 2 * nMean * nSum + WINDOW_PIXELS * nMean * nMean;
            const int s = static_cast<int>(std::sqrt(static_cast<double>(nDev) / WINDOW_PIXELS));
            pMean[x] = static_cast<uint16_t>(nMean);
            pSpread[x] = static_cast<uint16_t>((c << SPREAD_SHIFT) | ((s / 4) & SPREAD_MASK));
        }
    }
}

void ComputeWeights(const CHalvicImage16& img, const CChannel16& chMean, const CChannel16& chSpread, int x, int y,
                    bool bSingleWindow, double rgWeights[NEIGHBOURS])
{
    const int w = static_cast<int>(img.m_nWidth);
    const int h = static_cast<int>(img.m_nHeight);
    std::fill(rgWeights, rgWeights + NEIGHBOURS, 0.0);
    const CPixel16& pxI = *img.GetBuffer(x, y);
    const int nReach = bSingleWindow ? 0 : 1;
    const int kyFrom = std::max(y - nReach, 0), kyTo = std::min(y + nReach, h - 1);
    const int kxFrom = std::max(x - nReach, 0), kxTo = std::min(x + nReach, w - 1);
    // Window by window in raster order: each window adds one term to the weight of every pair (i, j) it holds.
    for (int ky = kyFrom; ky <= kyTo; ++ky)
        for (int kx = kxFrom; kx <= kxTo; ++kx)
        {
            const uint16_t nSpread = chSpread.Get(kx, ky);
            const int c = nSpread >> SPREAD_SHIFT;
            const double dSigma = 4.0 * (nSpread & SPREAD_MASK);
            const double d = dSigma * dSigma + WINDOW_EPSILON;
            const int nMean = chMean.Get(kx, ky);
            const double dDevI = static_cast<double>(Component(pxI, c) - nMean);
            const int jyFrom = std::max(ky - 1, 0), jyTo = std::min(ky + 1, h - 1);
            const int jxFrom = std::max(kx - 1, 0), jxTo = std::min(kx + 1, w - 1);
            for (int jy = jyFrom; jy <= jyTo; ++jy)
            {
                const CPixel16* pRow = img.GetBuffer(0, jy);
                double* pOut = rgWeights + (jy - y + 2) * 5 + 2 - x;
                for (int jx = jxFrom; jx <= jxTo; ++jx)
                {
                    if (jx == x && jy == y)
                        continue;
                    const double dDevJ = static_cast<double>(Component(pRow[jx], c) - nMean);
                    pOut[jx] += -(1.0 + dDevI * dDevJ / d) / WINDOW_PIXELS;
                }
            }
        }
    double dSum = 0;
    for (int i = 0; i < NEIGHBOURS; ++i)
        if (i != CENTRE)
            dSum += rgWeights[i];
    rgWeights[CENTRE] = -dSum;
}
} // namespace MattingLaplacian
