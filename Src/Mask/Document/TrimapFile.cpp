// Trimap files: the in/out masks written as a grey BMP beside the photo, and read back.
#include "Src/Mask/Document/TrimapFile.h"

#include <memory>
#include <string>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Src/Mask/Document/MaskDoc.h"

namespace
{
// A mask counts as set above this value, as the extraction reads it.
constexpr uint8_t SET_ABOVE = 128;
constexpr uint8_t MASK_CLEAR = 0;
constexpr uint8_t MASK_SET = 255;

CChannel8* PlaneOf(const CMaskDoc& doc, int nChannel)
{
    CChannel8* p = doc.GetChannel(nChannel);
    return p && p->m_pBits ? p : nullptr;
}

// The channel's plane when it has one of the size, else a new one of that size (its samples not yet written); null
// when none can be had or the plane has another size. The document is not changed.
std::shared_ptr<CChannel8> PlaneFor(const CMaskDoc& doc, int nChannel, uint32_t w, uint32_t h)
{
    const std::shared_ptr<CChannel8>& p = doc.m_rgpChannels[static_cast<size_t>(nChannel)];
    if (p && p->m_pBits)
        return p->m_nWidth == w && p->m_nHeight == h ? p : nullptr;
    auto pNew = std::make_shared<CChannel8>();
    return pNew->Create(w, h) ? pNew : nullptr;
}
} // namespace

namespace TrimapFile
{
std::wstring PathOf(const wchar_t* pszPhotoPath)
{
    if (!pszPhotoPath || !pszPhotoPath[0])
        return std::wstring();
    return std::wstring(pszPhotoPath) + SUFFIX;
}

bool Save(const CMaskDoc& doc)
{
    const std::wstring szPath = PathOf(doc.m_szPath);
    const CChannel8* pInside = PlaneOf(doc, MASK_CHANNEL_INSIDE);
    const CChannel8* pOuter = PlaneOf(doc, MASK_CHANNEL_OUTER);
    std::string szFile;
    if (szPath.empty() || !pInside || !pOuter || pInside->m_nWidth != pOuter->m_nWidth ||
        pInside->m_nHeight != pOuter->m_nHeight || !WideToMultiByte(szPath.c_str(), szFile))
        return false;
    const uint32_t w = pInside->m_nWidth;
    const uint32_t h = pInside->m_nHeight;
    CKitImage kit(KIT_FORMAT_BMP);
    if (!kit.Create(w, h, /*nBpp=*/24, KIT_FORMAT_BMP))
        return false;
    kit.SetXDPI(DPI);
    kit.SetYDPI(DPI);
    for (uint32_t y = 0; y < h; ++y)
    {
        const uint8_t* pIn = pInside->GetBuffer(0, static_cast<int>(y));
        const uint8_t* pOut = pOuter->GetBuffer(0, static_cast<int>(y));
        // The kit keeps rows bottom-up, as the BMP file does.
        uint8_t* pRow = kit.GetBits(h - 1 - y);
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint8_t v = pOut[x] <= SET_ABOVE ? BACKGROUND : pIn[x] <= SET_ABOVE ? UNDECIDED : OBJECT;
            pRow[3 * x] = pRow[3 * x + 1] = pRow[3 * x + 2] = v;
        }
    }
    return kit.Save(szFile.c_str(), KIT_FORMAT_BMP);
}

bool Load(CMaskDoc& doc)
{
    const std::wstring szPath = PathOf(doc.m_szPath);
    if (szPath.empty() || !doc.m_imgWork.m_pBits || doc.GetChannelCount() <= MASK_CHANNEL_OUTER)
        return false;
    CHalvicImage8 picture;
    if (!CImageCodec::LoadImagePreview(szPath.c_str(), &picture) || !picture.m_pBits)
        return false;
    // Only a picture of the masks' size can be laid over them: anything else is refused before any write.
    const uint32_t w = doc.m_imgWork.m_nWidth;
    const uint32_t h = doc.m_imgWork.m_nHeight;
    if (picture.m_nWidth != w || picture.m_nHeight != h)
        return false;
    // Both planes are had before either is written or given to the document, so a failure changes nothing.
    std::shared_ptr<CChannel8> pInside = PlaneFor(doc, MASK_CHANNEL_INSIDE, w, h);
    std::shared_ptr<CChannel8> pOuter = PlaneFor(doc, MASK_CHANNEL_OUTER, w, h);
    if (!pInside || !pOuter)
        return false;
    doc.m_rgpChannels[MASK_CHANNEL_INSIDE] = pInside;
    doc.m_rgpChannels[MASK_CHANNEL_OUTER] = pOuter;
    for (uint32_t y = 0; y < h; ++y)
    {
        const CPixel8* pSrc = picture.GetBuffer(0, static_cast<int>(y));
        uint8_t* pIn = pInside->GetBuffer(0, static_cast<int>(y));
        uint8_t* pOut = pOuter->GetBuffer(0, static_cast<int>(y));
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint8_t r = pSrc[x].r;
            pIn[x] = r == OBJECT ? MASK_SET : MASK_CLEAR;
            pOut[x] = r == OBJECT || r == UNDECIDED ? MASK_SET : MASK_CLEAR;
        }
    }
    return true;
}
} // namespace TrimapFile
