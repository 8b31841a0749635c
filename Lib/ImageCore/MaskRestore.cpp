// The mask-weighted restore, one clipped row span at a time.
#include "Lib/ImageCore/MaskRestore.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"

namespace
{
// Mask value that keeps the result untouched, and the one that restores the whole pixel.
constexpr int MASK_FULL = 255;
constexpr int MASK_NONE = 0;

// One component moved (255 - m) / 255 of the way from the result c back to the original o.
inline uint16_t Toward(int c, int o, int nBack)
{
    return static_cast<uint16_t>(c + (o - c) * nBack / MASK_FULL);
}
} // namespace

bool RestoreOutsideMask(CHalvicImage16* pResult, const CHalvicImage16* pOriginal, const CChannel8* pMask,
                        CPointI ptOffset)
{
    return RestoreOutsideMaskRows(pResult, pOriginal, pMask, ptOffset, 0, INT_MAX);
}

bool RestoreOutsideMaskRows(CHalvicImage16* pResult, const CHalvicImage16* pOriginal, const CChannel8* pMask,
                            CPointI ptOffset, int nFrom, int nTo)
{
    if (!pResult || !pOriginal || !pMask || !pResult->m_pBits || !pOriginal->m_pBits || !pMask->m_pBits)
        return false;
    if (pResult->m_nWidth != pOriginal->m_nWidth || pResult->m_nHeight != pOriginal->m_nHeight)
        return false;
    // The result's rows and columns that lie on the mask, in 64 bits so far offsets cannot wrap.
    const int64_t nWidth = pResult->m_nWidth;
    const int64_t nHeight = pResult->m_nHeight;
    const int64_t x0 = std::max<int64_t>(0, -static_cast<int64_t>(ptOffset.x));
    const int64_t x1 = std::min<int64_t>(nWidth, static_cast<int64_t>(pMask->m_nWidth) - ptOffset.x);
    const int64_t y0 = std::max<int64_t>(std::max(nFrom, 0), -static_cast<int64_t>(ptOffset.y));
    const int64_t y1 =
        std::min<int64_t>(std::min<int64_t>(nHeight, nTo), static_cast<int64_t>(pMask->m_nHeight) - ptOffset.y);
    for (int64_t y = y0; y < y1; y++)
    {
        CPixel16* pOut = pResult->GetBuffer(0, static_cast<int>(y));
        const CPixel16* pOrg = pOriginal->GetBuffer(0, static_cast<int>(y));
        const uint8_t* pM = pMask->GetBuffer(static_cast<int>(x0 + ptOffset.x), static_cast<int>(y + ptOffset.y));
        for (int64_t x = x0; x < x1; x++, pM++)
        {
            const int m = *pM;
            if (m == MASK_FULL)
                continue;
            if (m == MASK_NONE)
            {
                pOut[x] = pOrg[x];
                continue;
            }
            const int nBack = MASK_FULL - m;
            pOut[x].b = Toward(pOut[x].b, pOrg[x].b, nBack);
            pOut[x].g = Toward(pOut[x].g, pOrg[x].g, nBack);
            pOut[x].r = Toward(pOut[x].r, pOrg[x].r, nBack);
        }
    }
    return true;
}
