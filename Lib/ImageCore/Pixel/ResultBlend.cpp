// The blend of a result over its original, one row span at a time.
#include "Lib/ImageCore/Pixel/ResultBlend.h"

#include <algorithm>
#include <cstdint>

#include "Lib/ImageCore/Pixel/BlendMode.h"

namespace
{
// One component: the blended value b at nOpacity percent over the original o.
inline uint16_t Mix(int b, int o, int nOpacity)
{
    return static_cast<uint16_t>((b * nOpacity + o * (RESULT_FULL_OPACITY - nOpacity)) / RESULT_FULL_OPACITY);
}
} // namespace

bool BlendResultRows(CHalvicImage16* pResult, const CHalvicImage16* pOriginal, int nMode, int nOpacity, int nFrom,
                     int nTo)
{
    if (!pResult || !pOriginal || !pResult->m_pBits || !pOriginal->m_pBits)
        return false;
    if (pResult->m_nWidth != pOriginal->m_nWidth || pResult->m_nHeight != pOriginal->m_nHeight)
        return false;
    const int nOpacityUsed = std::clamp(nOpacity, 0, RESULT_FULL_OPACITY);
    const int y0 = std::max(nFrom, 0);
    const int y1 = std::min<int64_t>(nTo, pResult->m_nHeight);
    const uint32_t nWidth = pResult->m_nWidth;
    for (int y = y0; y < y1; y++)
    {
        CPixel16* pOut = pResult->GetBuffer(0, y);
        const CPixel16* pOrg = pOriginal->GetBuffer(0, y);
        for (uint32_t x = 0; x < nWidth; x++)
        {
            // Normal (and every mode not offered) takes the result's colour as it stands: no blend needed.
            CPixel16 b = pOut[x];
            if (nMode != BLEND_NORMAL)
                BlendPixel(&pOrg[x], &pOut[x], &b, nMode);
            if (nOpacityUsed == RESULT_FULL_OPACITY)
            {
                pOut[x].b = b.b;
                pOut[x].g = b.g;
                pOut[x].r = b.r;
                continue;
            }
            pOut[x].b = Mix(b.b, pOrg[x].b, nOpacityUsed);
            pOut[x].g = Mix(b.g, pOrg[x].g, nOpacityUsed);
            pOut[x].r = Mix(b.r, pOrg[x].r, nOpacityUsed);
        }
    }
    return true;
}
