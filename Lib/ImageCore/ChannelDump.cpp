// The channels' grey-picture dumps (also the writer of trimap files): each sample becomes a grey pixel of an 8-bit
// image saved through the imaging kit, the format chosen by the path's extension.
#include "Lib/ImageCore/Channel.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"

namespace
{
// Grey pixel of the given level, opaque (the alpha does not reach the file).
CPixel8 Grey(uint8_t v)
{
    return CPixel8(v, v, v, 255);
}
} // namespace

bool CChannel8::Dump(const wchar_t* pszPath) const
{
    if (!m_pBits || !pszPath)
        return false;
    CHalvicImage8 img;
    if (!img.Create(m_nWidth, m_nHeight))
        return false;
    for (uint32_t i = 0; i < m_nbyteSize; ++i)
        img.m_pBits[i] = Grey(m_pBits[i]);
    return img.SaveToFile(pszPath, false);
}

bool CChannel16::Dump(const wchar_t* pszPath) const
{
    // A plane of 0 samples has no picture (an image is at least 1 x 1).
    if (!m_pBits || !pszPath || m_nTotalPixel == 0)
        return false;
    CHalvicImage8 img;
    if (!img.Create(m_nWidth, m_nHeight))
        return false;
    for (uint32_t i = 0; i < m_nTotalPixel; ++i)
        img.m_pBits[i] = Grey(g_sRGBTab[m_pBits[i]]);
    return img.SaveToFile(pszPath, false);
}
