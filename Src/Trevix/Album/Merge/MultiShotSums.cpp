// Per-pixel sums of aligned shots and their mean.
#include "Src/Trevix/Album/Merge/MultiShotSums.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Src/Algorithm/Geometry/GeometryRows.h"
#include "Src/Algorithm/Geometry/ShakeMap.h"

namespace
{
// A map that only moves by whole pixels samples the shot's pixels unblended, so its rows are copied without the
// per-pixel mapping. The shift, when it is one.
bool WholeShift(const SHAKE_MAP& map, int& dx, int& dy)
{
    if (map.a != 1 || map.b != 0 || map.d != 0 || map.e != 1)
        return false;
    if (!(std::abs(map.c) < 1e9 && std::abs(map.f) < 1e9) || map.c != std::floor(map.c) ||
        map.f != std::floor(map.f))
        return false;
    dx = static_cast<int>(map.c);
    dy = static_cast<int>(map.f);
    return true;
}

void AddSample(CMultiShotSums::SUM& sum, const CPixel8& px)
{
    sum.b += px.b;
    sum.g += px.g;
    sum.r += px.r;
    sum.n += 1;
}

// The mean of one pixel's samples, opaque; black where there were none.
CPixel8 MeanOf(const CMultiShotSums::SUM& sum)
{
    CPixel8 px;
    px.a = 255;
    if (sum.n != 0)
    {
        px.b = static_cast<uint8_t>(sum.b / sum.n);
        px.g = static_cast<uint8_t>(sum.g / sum.n);
        px.r = static_cast<uint8_t>(sum.r / sum.n);
    }
    return px;
}
} // namespace

bool CMultiShotSums::Create(uint32_t nWidth, uint32_t nHeight)
{
    Free();
    if (nWidth == 0 || nHeight == 0)
        return false;
    const uint64_t nBytes = uint64_t(nWidth) * nHeight * sizeof(SUM);
    if (nBytes > uint64_t(INT_MAX))
        return false;
    m_pBlock.reset(HalvicNew(static_cast<uint32_t>(nBytes)));
    if (!m_pBlock)
        return false;
    m_pSums = reinterpret_cast<SUM*>(m_pBlock.get());
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    ForRowBands(static_cast<int>(nHeight), uint64_t(nWidth) * nHeight, 1, [&](int nFrom, int nTo) {
        std::memset(static_cast<void*>(Row(nFrom)), 0, static_cast<size_t>(nTo - nFrom) * nWidth * sizeof(SUM));
    });
    return true;
}

void CMultiShotSums::Free()
{
    m_pBlock.reset();
    m_pSums = nullptr;
    m_nWidth = m_nHeight = 0;
}

bool CMultiShotSums::AddShot(const CHalvicImage8& shot, const SHAKE_MAP& map)
{
    if (!m_pSums || shot.m_pBits == nullptr)
        return false;
    const int W = static_cast<int>(m_nWidth);
    int dx = 0, dy = 0;
    const bool bWhole = WholeShift(map, dx, dy);
    // GetPixelByMap samples positions within [0, width - 1) x [0, height - 1) of the shot, since it blends with the
    // right and lower neighbours. A whole shift needs no neighbour, so it also takes the last column and row: without
    // them every merged photo (whose middle shot maps by the identity) had a black right column and bottom row.
    const int nShotW = static_cast<int>(shot.m_nWidth), nShotH = static_cast<int>(shot.m_nHeight);
    ForRowBands(static_cast<int>(m_nHeight), static_cast<uint64_t>(m_nWidth) * m_nHeight, 1, [&](int nFrom, int nTo) {
        if (IsStripWorkAborted())
            return;
        for (int y = nFrom; y < nTo; y++)
        {
            SUM* pRow = Row(y);
            if (bWhole)
            {
                const int Y = y + dy;
                if (Y < 0 || Y >= nShotH)
                    continue;
                const int x0 = std::max(0, -dx), x1 = std::min(W, nShotW - dx);
                const CPixel8* pSrc = x0 < x1 ? shot.GetBuffer(x0 + dx, Y) : nullptr;
                for (int x = x0; x < x1; x++)
                    AddSample(pRow[x], *pSrc++);
                continue;
            }
            for (int x = 0; x < W; x++)
            {
                CPixel8 px;
                if (CShakeMap::GetPixelByMap(&shot, x, y, map, px))
                    AddSample(pRow[x], px);
            }
        }
    });
    return !IsStripWorkAborted();
}

bool CMultiShotSums::Average8(CHalvicImage8* pOut) const
{
    if (pOut == nullptr || !m_pSums || !pOut->Create(m_nWidth, m_nHeight))
        return false;
    ForRowBands(static_cast<int>(m_nHeight), static_cast<uint64_t>(m_nWidth) * m_nHeight, 1, [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo && !IsStripWorkAborted(); y++)
        {
            const SUM* pRow = Row(y);
            CPixel8* pDst = pOut->GetBuffer(0, y);
            for (uint32_t x = 0; x < m_nWidth; x++)
                pDst[x] = MeanOf(pRow[x]);
        }
    });
    return !IsStripWorkAborted();
}

bool CMultiShotSums::Average16(CHalvicImage16* pOut) const
{
    if (pOut == nullptr || !m_pSums || !pOut->Create(m_nWidth, m_nHeight))
        return false;
    ForRowBands(static_cast<int>(m_nHeight), static_cast<uint64_t>(m_nWidth) * m_nHeight, 1, [&](int nFrom, int nTo) {
        std::vector<CPixel8> rgMeans(m_nWidth); // one band's row of means
        for (int y = nFrom; y < nTo && !IsStripWorkAborted(); y++)
        {
            const SUM* pRow = Row(y);
            for (uint32_t x = 0; x < m_nWidth; x++)
                rgMeans[x] = MeanOf(pRow[x]);
            CColorSpace::PixelFromSRGB8(pOut->GetBuffer(0, y), rgMeans.data(), static_cast<int>(m_nWidth));
        }
    });
    return !IsStripWorkAborted();
}
