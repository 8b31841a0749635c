// Window statistics and per-pixel matting-Laplacian weights.
#include "Src/Algorithm/Matting/MattingLaplacianWeights.h"

#include <algorithm>
#include <cmath>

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
} // namespace

void BuildWindowStats(const CHalvicImage16& img, CChannel16& chMean, CChannel16& chSpread, int nFrom, int nTo)
{
    const int w = static_cast<int>(img.m_nWidth);
    const int h = static_cast<int>(img.m_nHeight);
    for (int y = nFrom; y < nTo; ++y)
    {
        const CPixel16* rgRows[3];
        for (int d = -1; d <= 1; ++d)
            rgRows[d + 1] = img.GetBuffer(0, std::clamp(y + d, 0, h - 1));
        uint16_t* pMean = chMean.GetBuffer(0, y);
        uint16_t* pSpread = chSpread.GetBuffer(0, y);
        for (int x = 0; x < w; ++x)
        {
            const int rgX[3] = {std::max(x - 1, 0), x, std::min(x + 1, w - 1)};
            int rgMin[3] = {65536, 65536, 65536};
            int rgMax[3] = {-1, -1, -1};
            int rgSum[3] = {0, 0, 0};
            int rgV[3][WINDOW_PIXELS];
            int n = 0;
            for (const CPixel16* pRow : rgRows)
                for (int cx : rgX)
                {
                    const CPixel16& px = pRow[cx];
                    const int rgC[3] = {px.b, px.g, px.r};
                    for (int c = 0; c < 3; ++c)
                    {
                        rgMin[c] = std::min(rgMin[c], rgC[c]);
                        rgMax[c] = std::max(rgMax[c], rgC[c]);
                        rgSum[c] += rgC[c];
                        rgV[c][n] = rgC[c];
                    }
                    ++n;
                }
            const int rgRange[3] = {rgMax[0] - rgMin[0], rgMax[1] - rgMin[1], rgMax[2] - rgMin[2]};
            int c = 0;
            if (rgRange[2] >= rgRange[1] && rgRange[2] >= rgRange[0])
                c = 2;
            else if (rgRange[1] > rgRange[0])
                c = 1;
            const int nMean = rgSum[c] / WINDOW_PIXELS;
            double dVar = 0;
            for (int i = 0; i < WINDOW_PIXELS; ++i)
            {
                const double dDev = static_cast<double>(rgV[c][i] - nMean);
                dVar += dDev * dDev;
            }
            const int s = static_cast<int>(std::sqrt(dVar / WINDOW_PIXELS));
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
