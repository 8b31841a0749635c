// In/out matting, border operations the pipeline does not call: spreading an object mask and a background mask
// into the unknown region (ExpandForeBackMask), the local re-estimation of alpha and colour along the object's
// border (RefineBorder), the roughness ratio of the two known regions (StatisticFBSmoothy) and an alpha dump.
#include "Src/Algorithm/Matting/InOut/InOutMatting.h"

#include "Src/Algorithm/Framework/PlaneSize.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"
#include "Src/Algorithm/Matting/PixelMask/PixelMatte.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
// ExpandForeBackMask: mark bytes, low half for the first wave (red), high half for the second (green).
constexpr uint8_t WAVE1_QUEUED = 1;
constexpr uint8_t WAVE1_DONE = 2;
constexpr uint8_t WAVE1_BITS = 0x0F;
constexpr uint8_t WAVE2_QUEUED = 16;
constexpr uint8_t WAVE2_DONE = 32;
constexpr uint8_t WAVE2_BITS = 0xF0;
constexpr int WAVE_START_VALUE = 65534;
constexpr int WAVE_POPS_PER_STEP = 1000; // within a long ring the value falls once per this many pixels

// RefineBorder: alpha levels (8-bit) of the background and object pixels of a window; above this long side plus
// radius a window needs two background pixels.
constexpr uint8_t BORDER_BACK_BELOW = 64;
constexpr uint8_t BORDER_FORE_ABOVE = 200;
constexpr int64_t BORDER_BIG_SIZE = 2000;

// StatisticFBSmoothy: limits of the ratio, and the result when it cannot be formed.
constexpr double SMOOTHY_MIN = 0.1;
constexpr double SMOOTHY_MAX = 10;
constexpr double SMOOTHY_NONE = 1;

// One wave of ExpandForeBackMask on one component of the masks with the given half of the mark bytes; rgQueue
// holds the pixels queued by the scan. Breadth first, so the value falls ring by ring.
void RunWave(CHalvicImage16* pMasks, const CChannel8& chStatus, uint8_t* pMarks, std::vector<uint32_t>& rgQueue,
             uint16_t CPixel16::*pComponent, uint8_t nBits, uint8_t nQueued, uint8_t nDone)
{
    const int w = static_cast<int>(pMasks->m_nWidth);
    const int h = static_cast<int>(pMasks->m_nHeight);
    int v = WAVE_START_VALUE;
    size_t nPops = 0;
    size_t nRing = rgQueue.size();
    for (size_t nHead = 0; nHead < rgQueue.size(); nHead++)
    {
        const uint32_t p = rgQueue[nHead];
        pMasks->m_pBits[p].*pComponent = static_cast<uint16_t>(v); // the low 16 bits
        pMarks[p] = static_cast<uint8_t>((pMarks[p] & ~nBits) | nDone);
        const int x = static_cast<int>(p % w), y = static_cast<int>(p / w);
        for (int qy = std::max(0, y - 1); qy <= std::min(h - 1, y + 1); qy++)
            for (int qx = std::max(0, x - 1); qx <= std::min(w - 1, x + 1); qx++)
            {
                const uint32_t q = static_cast<uint32_t>(qy) * w + qx;
                if ((pMarks[q] & nBits) == 0 && chStatus.m_pBits[q] == INOUT_STATUS_UNKNOWN)
                {
                    pMarks[q] |= nQueued;
                    rgQueue.push_back(q);
                }
            }
        nPops++;
        if (nPops % WAVE_POPS_PER_STEP == 0)
            v--;
        if (nPops == nRing)
        {
            nPops = 0;
            nRing = rgQueue.size() - nHead - 1;
            v--;
        }
    }
}
} // namespace

bool CInOutMatting::ExpandForeBackMask(CHalvicImage16* pMasks)
{
    if (pMasks == nullptr || pMasks->m_pBits == nullptr || m_chStatus.m_pBits == nullptr ||
        !SameSize(*pMasks, m_chStatus))
        return false;
    const int w = static_cast<int>(pMasks->m_nWidth);
    const int h = static_cast<int>(pMasks->m_nHeight);
    CChannel8 chMarks;
    if (!chMarks.Create(w, h))
        return false;
    uint8_t* pMarks = chMarks.m_pBits;

    // Whether the 3 x 3 square around (x, y), itself left out and clipped, holds a nonzero value of a component.
    const auto nearSeed = [&](int x, int y, uint16_t CPixel16::*pComponent)
    {
        for (int qy = std::max(0, y - 1); qy <= std::min(h - 1, y + 1); qy++)
            for (int qx = std::max(0, x - 1); qx <= std::min(w - 1, x + 1); qx++)
                if ((qx != x || qy != y) && pMasks->GetBuffer(qx, qy)->*pComponent != 0)
                    return true;
        return false;
    };
    try
    {
        std::vector<uint32_t> rgQueue1;
        std::vector<uint32_t> rgQueue2;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
            {
                const uint32_t i = static_cast<uint32_t>(y) * w + x;
                const CPixel16& px = *pMasks->GetBuffer(x, y);
                uint8_t nMark = 0;
                if (px.r != 0)
                    nMark |= WAVE1_DONE;
                else if (nearSeed(x, y, &CPixel16::r))
                {
                    nMark |= WAVE1_QUEUED;
                    rgQueue1.push_back(i);
                }
                if (px.g != 0)
                    nMark |= WAVE2_DONE;
                else if (nearSeed(x, y, &CPixel16::g))
                {
                    nMark |= WAVE2_QUEUED;
                    rgQueue2.push_back(i);
                }
                pMarks[i] = nMark;
            }
        RunWave(pMasks, m_chStatus, pMarks, rgQueue1, &CPixel16::r, WAVE1_BITS, WAVE1_QUEUED, WAVE1_DONE);
        rgQueue1 = std::vector<uint32_t>();
        RunWave(pMasks, m_chStatus, pMarks, rgQueue2, &CPixel16::g, WAVE2_BITS, WAVE2_QUEUED, WAVE2_DONE);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool CInOutMatting::RefineBorder(ALGORITHM_TASK* pTask)
{
    const CHalvicImage16* pSrc = pTask != nullptr ? pTask->pSrcBlock : m_pSrcImage;
    CHalvicImage16* pDst = pTask != nullptr ? pTask->pDstBlock : m_pDstImage;
    const int nOffset = pTask != nullptr ? pTask->nSrcFrom : 0;
    if (pSrc == nullptr || pDst == nullptr || m_pDstImage == nullptr || pSrc->m_pBits == nullptr ||
        pDst->m_pBits == nullptr || m_pDstImage->m_pBits == nullptr || m_chStatus.m_pBits == nullptr ||
        !SameSize(*pDst, *pSrc) || m_pDstImage->m_nWidth != pSrc->m_nWidth || m_chStatus.m_nWidth != pSrc->m_nWidth)
        return false;
    const int w = static_cast<int>(pSrc->m_nWidth);
    const int h = static_cast<int>(pSrc->m_nHeight);
    const int64_t r64 = m_param.nBorderRadius;
    const uint32_t nBig = r64 + std::max(w, h) > BORDER_BIG_SIZE ? 1 : 0;

    // The destination's alpha in 8 bits, rows as the block (clamped to the image's rows).
    CChannel8 chAlpha;
    if (!chAlpha.Create(w, h))
        return false;
    const int nDstRows = static_cast<int>(m_pDstImage->m_nHeight);
    for (int y = 0; y < h; y++)
    {
        const CPixel16* pRow = m_pDstImage->GetBuffer(0, std::clamp(nOffset + y, 0, nDstRows - 1));
        uint8_t* pOut = chAlpha.GetBuffer(0, y);
        for (int x = 0; x < w; x++)
            pOut[x] = static_cast<uint8_t>(pRow[x].a >> 8);
    }
    CChannel8 chCore;
    CChannelOP op;
    if (!op.Shrink(&chAlpha, &chCore, 1, true))
        return false;
    if (chCore.m_pBits == nullptr ||
        std::all_of(chCore.m_pBits, chCore.m_pBits + chCore.m_nbyteSize, [](uint8_t v) { return v == 0; }))
        return true;
    // No pixel lies r or more inside both edges: nothing to do (also keeps the loops below inside int).
    if (2 * r64 >= w || 2 * r64 >= h)
        return true;
    const int r = static_cast<int>(r64);
    const int nStatusRows = static_cast<int>(m_chStatus.m_nHeight);

    for (int y = r; y < h - r; y++)
    {
        const int nImageRow = nOffset + y;
        if (nImageRow < 0 || nImageRow >= nStatusRows)
            continue;
        const uint8_t* pStatusRow = m_chStatus.GetBuffer(0, nImageRow);
        for (int x = r; x < w - r; x++)
        {
            if (pStatusRow[x] != INOUT_STATUS_UNKNOWN)
                continue;
            // 64-bit sums: 16-bit components weighted by up to 255 over any window size.
            uint64_t nBackR = 0, nBackG = 0, nBackB = 0, m = 0;
            uint64_t nForeR = 0, nForeG = 0, nForeB = 0, W = 0;
            for (int yy = y - r; yy <= y + r; yy++)
            {
                const uint8_t* pA = chAlpha.GetBuffer(0, yy);
                const uint8_t* pE = chCore.GetBuffer(0, yy);
                const CPixel16* pS = pSrc->GetBuffer(0, yy);
                for (int xx = x - r; xx <= x + r; xx++)
                {
                    if (pA[xx] < BORDER_BACK_BELOW)
                    {
                        nBackR += pS[xx].r;
                        nBackG += pS[xx].g;
                        nBackB += pS[xx].b;
                        m++;
                    }
                    else if (pA[xx] > BORDER_FORE_ABOVE)
                    {
                        const uint64_t e = pE[xx];
                        nForeR += pS[xx].r * e;
                        nForeG += pS[xx].g * e;
                        nForeB += pS[xx].b * e;
                        W += e;
                    }
                }
            }
            if (W <= 1 || m <= nBig)
                continue;
            const CPixel16 Fm(static_cast<uint16_t>(nForeR / W), static_cast<uint16_t>(nForeG / W),
                              static_cast<uint16_t>(nForeB / W), 65535);
            const CPixel16 Bm(static_cast<uint16_t>(nBackR / m), static_cast<uint16_t>(nBackG / m),
                              static_cast<uint16_t>(nBackB / m), 65535);
            CPixelMatte matte;
            matte.DesideType(Fm, Bm);
            double dLinearError = 0;
            const double dAlpha = std::clamp(matte.EstimateAlpha(pSrc->GetPixel(x, y), dLinearError), 0.0, 1.0);
            CPixel16* pOut = pDst->GetBuffer(x, y);
            const uint16_t nAlpha = std::min(static_cast<uint16_t>(dAlpha * 65535), pOut->a);
            *pOut = CPixel16(Fm.r, Fm.g, Fm.b, nAlpha);
        }
    }
    return true;
}

double StatisticFBSmoothy(const CHalvicImage16* pImage, const CChannel8* pStatus)
{
    if (pImage == nullptr || pStatus == nullptr || pStatus->m_pBits == nullptr || !SameSize(*pStatus, *pImage))
        return SMOOTHY_NONE;
    CChannel8 chGrey;
    if (!pImage->BuildGrayChannel(&chGrey))
        return SMOOTHY_NONE;
    const int w = static_cast<int>(chGrey.m_nWidth);
    const int h = static_cast<int>(chGrey.m_nHeight);
    double dForeSum = 0, dBackSum = 0;
    uint64_t nFore = 0, nBack = 0;
    for (int y = 1; y < h - 1; y++)
        for (int x = 1; x < w - 1; x++)
        {
            const uint8_t nStatus = pStatus->Get(x, y);
            if (nStatus == 0)
                continue;
            const int g = chGrey.Get(x, y);
            const int v = std::max({std::abs(g - chGrey.Get(x - 1, y)), std::abs(g - chGrey.Get(x + 1, y)),
                                    std::abs(g - chGrey.Get(x, y + 1)), std::abs(g - chGrey.Get(x, y - 1))});
            if (nStatus == INOUT_STATUS_FORE)
            {
                dForeSum += double(v) * v;
                nFore++;
            }
            else
            {
                dBackSum += double(v) * v;
                nBack++;
            }
        }
    if (nFore == 0 || nBack == 0)
        return SMOOTHY_NONE;
    const double dBack = std::sqrt(dBackSum / nBack);
    if (dBack == 0)
        return SMOOTHY_MAX;
    return std::clamp(std::sqrt(dForeSum / nFore) / dBack, SMOOTHY_MIN, SMOOTHY_MAX);
}

void CInOutMatting::DumpMask(const wchar_t* pszPath) const
{
    CChannel16 chAlpha;
    if (pszPath == nullptr || m_pDstImage == nullptr || !chAlpha.DuplicateFrom(m_pDstImage, 3))
        return;
    chAlpha.Dump(pszPath);
}
