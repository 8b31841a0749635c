// The 16-bit image's grey channel: grey formed in linear light, encoded to 8-bit sRGB into a CChannel8.
#include "Lib/ImageCore/HalvicImage.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/StripRunner.h"

bool CHalvicImage16::BuildGrayChannel(CChannel8* pChannel) const
{
    if (!m_pBits || !pChannel || !pChannel->Create(m_nWidth, m_nHeight))
        return false;
    // A large picture in bands on the strip runner: each pixel's grey is its own.
    RunEveryPictureBand(static_cast<int>(m_nHeight), m_nTotalPixel, [&](int nFrom, int nTo) {
        const size_t nEnd = size_t(nTo) * m_nWidth;
        for (size_t i = size_t(nFrom) * m_nWidth; i < nEnd; ++i)
        {
            const CPixel16& p = m_pBits[i];
            pChannel->m_pBits[i] = g_sRGBTab[(3u * p.r + 6u * p.g + p.b) / 10u];
        }
        return true;
    });
    return true;
}
