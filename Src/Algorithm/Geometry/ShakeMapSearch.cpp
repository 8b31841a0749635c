// The shake map's block search: YUV working copies with block brightness means, and the normalised
// cross-correlation of one reference block against the candidate windows of the photo around a centre.
#include "Src/Algorithm/Geometry/ShakeMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "Lib/ImageCore/TargetClones.h"

namespace
{
// A block is searched only when some horizontal and some vertical neighbours inside it differ by at least this
// much in Y: it then has texture in both directions to lock a match.
constexpr int MIN_NEIGHBOUR_STEP = 20;
// A nearly flat block with a few bright specks is refused as well: the specks alone would decide its match.
constexpr double FLAT_DEVIATION = 12.0;
constexpr int SPECK_LEVEL = 16;
constexpr int SPECK_COUNT = 3;
// Largest difference of a candidate window's mean brightness from the block's, for shots of one exposure and for
// exposure brackets.
constexpr int LUM_TOLERANCE = 32;
constexpr int LUM_TOLERANCE_WIDE = 160;
// Floor of a candidate's norm: a flat candidate scores 0 instead of dividing by 0.
constexpr double MIN_NORM = 0.001;
// Window sums of squares stay within 32 bits up to this block side.
constexpr int MAX_SUMMED_BLOCK = 256;

// Calls fnRow(y, pSums) for every row y, top to bottom, with pSums[x] the sum of component nByte (or its square)
// over the nBlock x nBlock window whose top-left pixel is (x, y), clipped at the right and bottom edges. Running
// column sums over nBlock rows keep it linear in the picture's size.
template <class F>
void ForEachWindowSumRow(const CHalvicImage8& img, int nByte, bool bSquare, int nBlock, F fnRow)
{
    const int W = static_cast<int>(img.m_nWidth);
    const int H = static_cast<int>(img.m_nHeight);
    auto value = [&](int x, int y) -> uint32_t {
        const uint32_t v = reinterpret_cast<const uint8_t*>(img.GetBuffer(x, y))[nByte];
        return bSquare ? v * v : v;
    };
    std::vector<uint32_t> rgColumn(W, 0), rgRow(W);
    for (int y = 0; y < std::min(nBlock, H); y++)
        for (int x = 0; x < W; x++)
            rgColumn[x] += value(x, y);
    for (int y = 0; y < H; y++)
    {
        if (y > 0)
        {
            for (int x = 0; x < W; x++)
                rgColumn[x] -= value(x, y - 1);
            if (y + nBlock - 1 < H)
                for (int x = 0; x < W; x++)
                    rgColumn[x] += value(x, y + nBlock - 1);
        }
        uint32_t nSum = 0;
        for (int x = 0; x < std::min(nBlock, W); x++)
            nSum += rgColumn[x];
        for (int x = 0; x < W; x++)
        {
            rgRow[x] = nSum;
            nSum -= rgColumn[x];
            if (x + nBlock < W)
                nSum += rgColumn[x + nBlock];
        }
        fnRow(y, rgRow.data());
    }
}

// Sum over the k x k samples at (x + i nStep, y + j nStep) of the photo's Y times the block's pE[j k + i], with
// pPhoto the sample (x, y); Acc is wide enough for k^2 products of 255 x 255.
template <class Acc>
TREVIX_CLONES_AVX2_TEMPLATE Acc WeightedSum(const CPixel8* pPhoto, int nStride, int nStep, int k, const int16_t* pE)
{
    Acc nSum = 0;
    for (int j = 0; j < k; j++)
    {
        const CPixel8* pRow = pPhoto + static_cast<ptrdiff_t>(j) * nStep * nStride;
        const int16_t* pRowE = pE + static_cast<ptrdiff_t>(j) * k;
        Acc nRow = 0;
        for (int i = 0; i < k; i++)
            nRow += static_cast<Acc>(pRow[i * nStep].r) * pRowE[i];
        nSum += nRow;
    }
    return nSum;
}
} // namespace

bool CShakeMap::PrepareChannel(CHalvicImage8* pRef, CHalvicImage8* pImage, int nBlock)
{
    if (pRef == nullptr || pImage == nullptr || pRef->m_pBits == nullptr || pImage->m_pBits == nullptr ||
        pRef->m_nWidth > uint32_t(SHAKE_MAP_MAX_WIDTH) || pImage->m_nWidth != pRef->m_nWidth ||
        pImage->m_nHeight != pRef->m_nHeight || nBlock < 1 || !m_Ref.DuplicateFrom(pRef) ||
        !m_Cur.DuplicateFrom(pImage))
        return false;
    m_Ref.ToYUV();
    m_Cur.ToYUV();
    m_nBlockSize = nBlock;
    m_rgSumY.clear();
    m_rgSumYY.clear();
    m_rgSumU.clear();
    m_rgSumV.clear();
    // m_Cur's alpha: the mean Y of the window whose top-left corner is the pixel; a window clipped by the right or
    // bottom edge is divided by its clipped area.
    const int W = static_cast<int>(m_Cur.m_nWidth);
    const int H = static_cast<int>(m_Cur.m_nHeight);
    ForEachWindowSumRow(m_Cur, 2, false, nBlock, [&](int y, const uint32_t* pSum) {
        const uint32_t nRows = static_cast<uint32_t>(std::min(nBlock, H - y));
        CPixel8* pRow = m_Cur.GetBuffer(0, y);
        for (int x = 0; x < W; x++)
            pRow[x].a = static_cast<uint8_t>(pSum[x] / (static_cast<uint32_t>(std::min(nBlock, W - x)) * nRows));
    });
    return true;
}

void CShakeMap::BuildWindowSums()
{
    m_rgSumY.clear();
    m_rgSumYY.clear();
    m_rgSumU.clear();
    m_rgSumV.clear();
    if (m_nBlockSize > MAX_SUMMED_BLOCK)
        return;
    const size_t W = m_Cur.m_nWidth;
    const size_t nPixels = m_Cur.m_nTotalPixel;
    auto build = [&](std::vector<uint32_t>& rgSum, int nByte, bool bSquare) {
        rgSum.resize(nPixels);
        ForEachWindowSumRow(m_Cur, nByte, bSquare, m_nBlockSize,
                            [&](int y, const uint32_t* pSum) { std::copy(pSum, pSum + W, &rgSum[y * W]); });
    };
    build(m_rgSumY, 2, false);
    build(m_rgSumYY, 2, true);
    build(m_rgSumU, 1, false);
    build(m_rgSumV, 0, false);
}

void CShakeMap::MarchBlock(CShakeMapData::MAP_RECT* pRect, const CPointI* pCentre, int nRadius, double dThreshold,
                           int nStep) const
{
    const int N = m_nBlockSize;
    const int W = static_cast<int>(m_Cur.m_nWidth);
    const int H = static_cast<int>(m_Cur.m_nHeight);
    const int x0 = pRect->rect.x;
    const int y0 = pRect->rect.y;
    pRect->nState = CShakeMapData::STATE_UNMATCHED;
    if (N < 2 || x0 < 0 || y0 < 0 || x0 + N > W || y0 + N > H || m_Ref.m_nWidth != m_Cur.m_nWidth ||
        m_Ref.m_nHeight != m_Cur.m_nHeight)
        return;
    nStep = std::max(1, nStep);

    // Texture in both directions, and the block's mean colour.
    int64_t nSumY = 0, nSumU = 0, nSumV = 0;
    int nMaxH = 0, nMaxV = 0;
    for (int y = y0; y < y0 + N; y++)
    {
        const CPixel8* pRow = m_Ref.GetBuffer(0, y);
        const CPixel8* pBelow = y + 1 < y0 + N ? m_Ref.GetBuffer(0, y + 1) : nullptr;
        for (int x = x0; x < x0 + N; x++)
        {
            nSumY += pRow[x].r;
            nSumU += pRow[x].g;
            nSumV += pRow[x].b;
            if (x + 1 < x0 + N)
                nMaxH = std::max(nMaxH, std::abs(pRow[x + 1].r - pRow[x].r));
            if (pBelow != nullptr)
                nMaxV = std::max(nMaxV, std::abs(pBelow[x].r - pRow[x].r));
        }
    }
    if (nMaxH < MIN_NEIGHBOUR_STEP || nMaxV < MIN_NEIGHBOUR_STEP)
    {
        pRect->nState = CShakeMapData::STATE_TEXTURE_POOR;
        return;
    }
    const double dArea = double(N) * N;
    const double dMeanY = nSumY / dArea;
    const int nMeanY = static_cast<int>(dMeanY);
    const int nMeanU = static_cast<int>(nSumU / dArea);
    const int nMeanV = static_cast<int>(nSumV / dArea);

    // The block's samples on the step grid, as deviations from its truncated mean (exact small integers); the
    // fraction of the mean enters the correlation once a candidate.
    const int k = (N + nStep - 1) / nStep;
    const int n = k * k;
    std::vector<int16_t> rgE(static_cast<size_t>(n));
    double dSquares = 0;
    int nSpecks = 0;
    int64_t nSumE = 0;
    for (int j = 0; j < k; j++)
        for (int i = 0; i < k; i++)
        {
            const int v = m_Ref.GetPixel(x0 + i * nStep, y0 + j * nStep).r;
            const double dDev = v - dMeanY;
            dSquares += dDev * dDev;
            if (dDev > SPECK_LEVEL)
                nSpecks++;
            rgE[j * k + i] = static_cast<int16_t>(v - nMeanY);
            nSumE += v - nMeanY;
        }
    if (std::sqrt(dSquares / n) < FLAT_DEVIATION && nSpecks > SPECK_COUNT)
    {
        pRect->nState = CShakeMapData::STATE_TEXTURE_POOR;
        return;
    }
    const double dRefNorm = std::sqrt(dSquares);
    if (!(dRefNorm > 0))
        return; // every sample on the grid equals the mean: no correlation is defined
    const double dFraction = dMeanY - nMeanY;

    // Candidate windows: top-left corners within the radius of the centre, kept one pixel clear of the far edges.
    const int cx = pCentre != nullptr ? pCentre->x : x0;
    const int cy = pCentre != nullptr ? pCentre->y : y0;
    const int xFrom = std::max(0, cx - nRadius);
    const int yFrom = std::max(0, cy - nRadius);
    const int xTo = std::min(W - N - 1, cx + nRadius);
    const int yTo = std::min(H - N - 1, cy + nRadius);
    const int nTolerance = m_Param.bWideTolerance ? LUM_TOLERANCE_WIDE : LUM_TOLERANCE;
    const bool bSummed = nStep == 1 && !m_rgSumY.empty();
    const bool bNarrow = int64_t(n) * 255 * 255 < int64_t(std::numeric_limits<int32_t>::max());

    bool bFound = false;
    double dBest = 0;
    int nBestX = 0, nBestY = 0, nBestMean = 0;
    for (int y = yFrom; y <= yTo; y++)
        for (int x = xFrom; x <= xTo; x++)
        {
            const CPixel8* pCorner = m_Cur.GetBuffer(x, y);
            const int m = pCorner->a;
            if (std::abs(m - nMeanY) > nTolerance)
                continue;
            int64_t nY = 0, nYY = 0, nU = 0, nV = 0;
            if (bSummed)
            {
                const size_t idx = static_cast<size_t>(y) * W + x;
                nY = m_rgSumY[idx];
                nYY = m_rgSumYY[idx];
                nU = m_rgSumU[idx];
                nV = m_rgSumV[idx];
            }
            else
                for (int j = 0; j < k; j++)
                {
                    const CPixel8* pRow = pCorner + static_cast<ptrdiff_t>(j) * nStep * W;
                    for (int i = 0; i < k; i++)
                    {
                        const CPixel8 p = pRow[i * nStep];
                        nY += p.r;
                        nYY += p.r * p.r;
                        nU += p.g;
                        nV += p.b;
                    }
                }
            if (!UVMarch(nMeanU, nMeanV, static_cast<int>(nU / n), static_cast<int>(nV / n)))
                continue;
            const int64_t nQ = bNarrow ? WeightedSum<int32_t>(pCorner, W, nStep, k, rgE.data())
                                       : WeightedSum<int64_t>(pCorner, W, nStep, k, rgE.data());
            const double dCross = double(nQ - m * nSumE) - dFraction * double(nY - int64_t(n) * m);
            const int64_t nSquares = nYY - 2 * m * nY + int64_t(n) * m * m;
            const double dNorm = std::max(std::sqrt(double(nSquares)), MIN_NORM);
            const double dScore = dCross / (dNorm * dRefNorm);
            if (dScore > dThreshold && (!bFound || dScore > dBest))
            {
                bFound = true;
                dBest = dScore;
                nBestX = x;
                nBestY = y;
                nBestMean = m;
            }
        }
    if (!bFound || !(dBest > 0))
        return;
    pRect->nState = CShakeMapData::STATE_MATCHED;
    pRect->dx = nBestX - x0;
    pRect->dy = nBestY - y0;
    pRect->dScore = dBest;
    pRect->dLum = std::round(nBestMean - dMeanY);
}

void CShakeMap::RefineMatch(const CShakeMapData::MAP_RECT& rect, double& dSubX, double& dSubY) const
{
    dSubX = dSubY = 0;
    const int N = rect.rect.width;
    const int x0 = rect.rect.x, y0 = rect.rect.y;
    const int x1 = x0 + static_cast<int>(rect.dx), y1 = y0 + static_cast<int>(rect.dy);
    const int W = static_cast<int>(m_Cur.m_nWidth), H = static_cast<int>(m_Cur.m_nHeight);
    if (N < 2 || x0 < 0 || y0 < 0 || x0 + N > W || y0 + N > H || x1 < 0 || y1 < 0 || x1 + N > W || y1 + N > H)
        return;
    // Means and spreads of the block and of its match, over every pixel.
    double sr = 0, sc = 0, srr = 0, scc = 0;
    for (int j = 0; j < N; j++)
    {
        const CPixel8* pR = m_Ref.GetBuffer(x0, y0 + j);
        const CPixel8* pC = m_Cur.GetBuffer(x1, y1 + j);
        for (int i = 0; i < N; i++)
        {
            sr += pR[i].r;
            sc += pC[i].r;
            srr += double(pR[i].r) * pR[i].r;
            scc += double(pC[i].r) * pC[i].r;
        }
    }
    const double n = double(N) * N;
    const double mr = sr / n, mc = sc / n;
    const double vr = srr / n - mr * mr, vc = scc / n - mc * mc;
    if (!(vr > 0) || !(vc > 0))
        return;
    const double k = std::sqrt(vr / vc); // brings the match's spread to the block's
    // Gradients by central differences, edge pixels repeated; the mean of both patterns' gradients makes the step
    // exact to second order.
    auto yr = [&](int x, int y) {
        return double(m_Ref.GetPixel(std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1)).r);
    };
    auto yc = [&](int x, int y) {
        return (double(m_Cur.GetPixel(std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1)).r) - mc) * k + mr;
    };
    double axx = 0, axy = 0, ayy = 0, bx = 0, by = 0;
    for (int j = 0; j < N; j++)
        for (int i = 0; i < N; i++)
        {
            const int xr = x0 + i, yr0 = y0 + j, xc = x1 + i, yc0 = y1 + j;
            const double gx = 0.25 * (yr(xr + 1, yr0) - yr(xr - 1, yr0) + yc(xc + 1, yc0) - yc(xc - 1, yc0));
            const double gy = 0.25 * (yr(xr, yr0 + 1) - yr(xr, yr0 - 1) + yc(xc, yc0 + 1) - yc(xc, yc0 - 1));
            const double d = yr(xr, yr0) - yc(xc, yc0);
            axx += gx * gx;
            axy += gx * gy;
            ayy += gy * gy;
            bx += gx * d;
            by += gy * d;
        }
    // The photo at the match plus (u, v) shows the block: c + g . (u, v) = r.
    const double det = axx * ayy - axy * axy;
    if (!(det > 1e-9 * (axx + ayy) * (axx + ayy)))
        return;
    const double u = (ayy * bx - axy * by) / det;
    const double v = (axx * by - axy * bx) / det;
    if (!(std::abs(u) <= 1) || !(std::abs(v) <= 1))
        return;
    dSubX = u;
    dSubY = v;
}
