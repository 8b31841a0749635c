// The 16-bit image's grey channel: grey formed in linear light, encoded to 8-bit sRGB into a CChannel8.
#include "Lib/ImageCore/HalvicImage.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/ColorSpace.h"

bool CHalvicImage16::BuildGrayChannel(CChannel8* pChannel) const
{
    if (!m_pBits || !pChannel || !pChannel->Create(m_nWidth, m_nHeight))
        return false;
    const CPixel16* pSrc = m_pBits;
    uint8_t* pOut = pChannel->m_pBits;
    for (uint32_t i = 0; i < m_nTotalPixel; ++i)
        pOut[i] = g_sRGBTab[(3u * pSrc[i].r + 6u * pSrc[i].g + pSrc[i].b) / 10u];
    return true;
}
