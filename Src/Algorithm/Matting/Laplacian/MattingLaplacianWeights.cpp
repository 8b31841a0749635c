// Window statistics and per-pixel matting-Laplacian weights.
#include "Src/Algorithm/Matting/Laplacian/MattingLaplacianWeights.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <emmintrin.h>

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

// Column statistics of three image rows, per component c at [c * (w + 2) + x + 1]: minimum, maximum, sum and sum of
// squares of column x, with the edge columns repeated at 0 and w + 1. The squares are integers below 2^36, exact in
// double.
TREVIX_CLONES_AVX2 void ColumnStats(const CPixel16* const* rgRows, int w, int32_t* pMin, int32_t* pMax, int32_t* pSum,
                                    double* pSq)
{
    const uint16_t* p0 = &rgRows[0]->b;
    const uint16_t* p1 = &rgRows[1]->b;
    const uint16_t* p2 = &rgRows[2]->b;
    const size_t nPad = static_cast<size_t>(w) + 2;
    for (int c = 0; c < 3; ++c)
    {
        int32_t* qMin = pMin + c * nPad + 1;
        int32_t* qMax = pMax + c * nPad + 1;
        int32_t* qSum = pSum + c * nPad + 1;
        double* qSq = pSq + c * nPad + 1;
        for (int x = 0; x < w; ++x)
        {
            const int32_t a = p0[4 * x + c], b = p1[4 * x + c], d = p2[4 * x + c];
            qMin[x] = std::min(a, std::min(b, d));
            qMax[x] = std::max(a, std::max(b, d));
            qSum[x] = a + b + d;
            qSq[x] = double(a) * a + double(b) * b + double(d) * d;
        }
        qMin[-1] = qMin[0], qMax[-1] = qMax[0], qSum[-1] = qSum[0], qSq[-1] = qSq[0];
        qMin[w] = qMin[w - 1], qMax[w] = qMax[w - 1], qSum[w] = qSum[w - 1], qSq[w] = qSq[w - 1];
    }
}

// One row of window statistics from the padded column statistics.
TREVIX_CLONES_AVX2 void WindowRow(const int32_t* pMin, const int32_t* pMax, const int32_t* pSum, const double* pSq,
                                  int w, uint16_t* pMean, uint16_t* pSpread)
{
    const size_t nPad = static_cast<size_t>(w) + 2;
    const int32_t *pMinB = pMin, *pMinG = pMin + nPad, *pMinR = pMin + 2 * nPad;
    const int32_t *pMaxB = pMax, *pMaxG = pMax + nPad, *pMaxR = pMax + 2 * nPad;
    for (int x = 0; x < w; ++x)
    {
        const int32_t nRangeB = std::max(std::max(pMaxB[x], pMaxB[x + 1]), pMaxB[x + 2]) -
                                std::min(std::min(pMinB[x], pMinB[x + 1]), pMinB[x + 2]);
        const int32_t nRangeG = std::max(std::max(pMaxG[x], pMaxG[x + 1]), pMaxG[x + 2]) -
                                std::min(std::min(pMinG[x], pMinG[x + 1]), pMinG[x + 2]);
        const int32_t nRangeR = std::max(std::max(pMaxR[x], pMaxR[x + 1]), pMaxR[x + 2]) -
                                std::min(std::min(pMinR[x], pMinR[x + 1]), pMinR[x + 2]);
        // Red on ties first, blue before green.
        const int32_t c = nRangeR >= nRangeG && nRangeR >= nRangeB ? 2 : (nRangeG > nRangeB ? 1 : 0);
        const int32_t* qSum = pSum + c * nPad + x;
        const double* qSq = pSq + c * nPad + x;
        const int32_t nSum = qSum[0] + qSum[1] + qSum[2];
        const double dSq = qSq[0] + qSq[1] + qSq[2];
        const int32_t nMean = nSum / WINDOW_PIXELS;
        // Sum of (v - mean)^2 over the nine values: every term here is an integer below 2^53, so this is exactly the
        // sum of the squared deviations.
        const double dDev = dSq - 2.0 * nMean * nSum + 9.0 * nMean * nMean;
        // The correctly rounded square root, as std::sqrt gives it for a value that is never negative here.
        const int s = static_cast<int>(_mm_cvtsd_f64(_mm_sqrt_pd(_mm_set_sd(dDev / WINDOW_PIXELS))));
        pMean[x] = static_cast<uint16_t>(nMean);
        pSpread[x] = static_cast<uint16_t>((c << SPREAD_SHIFT) | ((s / 4) & SPREAD_MASK));
    }
}
} // namespace

namespace
{
// Window statistics of a row's column range, with the scratch of one strip.
class CWindowStatsRows
{
public:
    explicit CWindowStatsRows(const CHalvicImage16& img)
        : m_img(img), m_nWidth(static_cast<int>(img.m_nWidth)), m_nHeight(static_cast<int>(img.m_nHeight)),
          m_rgColMin(Padded()), m_rgColMax(Padded()), m_rgColSum(Padded()), m_rgColSq(Padded())
    {
    }

    // The statistics of the windows centred on columns [x0, x1) of row y, into those columns of chMean and
    // chSpread. Per component, over the three window rows: column minimum, maximum, sum and sum of squares; then the
    // same over three columns. The range's columns and one either side are read: the windows of the range read no
    // further, and the edge columns are repeated only where the image itself ends. Exact integers throughout, so
    // the variance is exact.
    void Range(int y, int x0, int x1, CChannel16& chMean, CChannel16& chSpread)
    {
        const int c0 = std::max(x0 - 1, 0), c1 = std::min(x1 + 1, m_nWidth);
        const bool bWhole = c0 == x0 && c1 == x1;
        const CPixel16* rgRows[3];
        for (int d = -1; d <= 1; ++d)
            rgRows[d + 1] = m_img.GetBuffer(c0, std::clamp(y + d, 0, m_nHeight - 1));
        ColumnStats(rgRows, c1 - c0, m_rgColMin.data(), m_rgColMax.data(), m_rgColSum.data(), m_rgColSq.data());
        if (bWhole)
        {
            WindowRow(m_rgColMin.data(), m_rgColMax.data(), m_rgColSum.data(), m_rgColSq.data(), c1 - c0,
                      chMean.GetBuffer(x0, y), chSpread.GetBuffer(x0, y));
            return;
        }
        m_rgMean.resize(static_cast<size_t>(m_nWidth));
        m_rgSpread.resize(static_cast<size_t>(m_nWidth));
        WindowRow(m_rgColMin.data(), m_rgColMax.data(), m_rgColSum.data(), m_rgColSq.data(), c1 - c0, m_rgMean.data(),
                  m_rgSpread.data());
        std::copy(m_rgMean.begin() + (x0 - c0), m_rgMean.begin() + (x1 - c0), chMean.GetBuffer(x0, y));
        std::copy(m_rgSpread.begin() + (x0 - c0), m_rgSpread.begin() + (x1 - c0), chSpread.GetBuffer(x0, y));
    }

private:
    size_t Padded() const { return 3 * (static_cast<size_t>(m_nWidth) + 2); }

    const CHalvicImage16& m_img;
    const int m_nWidth, m_nHeight;
    std::vector<int32_t> m_rgColMin, m_rgColMax, m_rgColSum;
    std::vector<double> m_rgColSq;
    std::vector<uint16_t> m_rgMean, m_rgSpread;
};
} // namespace

void BuildWindowStats(const CHalvicImage16& img, CChannel16& chMean, CChannel16& chSpread, int nFrom, int nTo)
{
    const int w = static_cast<int>(img.m_nWidth);
    if (w <= 0 || nFrom >= nTo)
        return;
    CWindowStatsRows rows(img);
    for (int y = nFrom; y < nTo; ++y)
        rows.Range(y, 0, w, chMean, chSpread);
}

void BuildWindowStatsWhere(const CHalvicImage16& img, const CChannel8& chMask, uint8_t nSkip, CChannel16& chMean,
                           CChannel16& chSpread, int nFrom, int nTo)
{
    // Runs of wanted pixels closer than this are built as one run.
    constexpr int RUN_GAP = 16;
    const int w = static_cast<int>(img.m_nWidth);
    if (w <= 0 || nFrom >= nTo)
        return;
    CWindowStatsRows rows(img);
    for (int y = nFrom; y < nTo; ++y)
    {
        const uint8_t* pMask = chMask.GetBuffer(0, y);
        int x0 = 0;
        while (x0 < w)
        {
            if (pMask[x0] == nSkip)
            {
                ++x0;
                continue;
            }
            // The run [x0, x1): wanted pixels, with gaps shorter than RUN_GAP bridged.
            int x1 = x0 + 1, nGap = 0;
            for (int x = x1; x < w && nGap < RUN_GAP; ++x)
            {
                if (pMask[x] != nSkip)
                    x1 = x + 1, nGap = 0;
                else
                    ++nGap;
            }
            rows.Range(y, x0, x1, chMean, chSpread);
            x0 = x1;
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
