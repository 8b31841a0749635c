// The 8-bit image to and from the window library's image (RGB bytes top-down, optional alpha). Main thread or
// any thread that owns both images; wxImage data is not shared here.
#include "Lib/ImageCore/HalvicImage.h"

#include <wx/image.h>

bool CHalvicImage8::ConvertToImage(wxImage& image, bool bWithAlpha) const
{
    if (!image.Create(int(m_nWidth), int(m_nHeight), true) || !image.IsOk())
        return false;
    if (bWithAlpha && !image.HasAlpha())
        image.InitAlpha();
    unsigned char* pDst = image.GetData();
    if (!pDst || !m_pBits)
        return false;
    unsigned char* pAlpha = bWithAlpha ? image.GetAlpha() : nullptr;
    for (uint32_t i = 0; i < m_nTotalPixel; ++i, pDst += 3)
    {
        pDst[0] = m_pBits[i].r;
        pDst[1] = m_pBits[i].g;
        pDst[2] = m_pBits[i].b;
        if (pAlpha)
            pAlpha[i] = m_pBits[i].a;
    }
    return true;
}

bool CHalvicImage8::GetFromImage(const wxImage* pImage)
{
    if (!pImage || !pImage->IsOk() || !Create(uint32_t(pImage->GetWidth()), uint32_t(pImage->GetHeight())))
        return false;
    const unsigned char* pSrc = pImage->GetData();
    if (!pSrc || !m_pBits)
        return false;
    const unsigned char* pAlpha = pImage->HasAlpha() ? pImage->GetAlpha() : nullptr;
    for (uint32_t i = 0; i < m_nTotalPixel; ++i, pSrc += 3)
        m_pBits[i] = CPixel8(pSrc[0], pSrc[1], pSrc[2], pAlpha ? pAlpha[i] : 255);
    return true;
}
