// A list cell: the thumbnail scaled (or cropped) to the size it is drawn at, with its border lightened, and the
// cell's small state operations.
#include "Lib/RenderWindow/DataView/ListSpriteItem.h"

#include <algorithm>

#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"

namespace
{
// Point samples a side of one output pixel when the thumbnail is scaled.
constexpr int THUMB_SAMPLES = 2;

bool IsEmpty(const CHalvicImage8& img)
{
    return img.m_pBits == nullptr;
}

// (3 c + 256) / 4: a quarter of the way to white, so the picture's edge stands out from the cell.
uint8_t Lighten(uint8_t c)
{
    return static_cast<uint8_t>((3 * c + 256) >> 2);
}

void LightenPixel(CPixel8* p)
{
    p->r = Lighten(p->r);
    p->g = Lighten(p->g);
    p->b = Lighten(p->b);
}

// Lightens the picture's one-pixel border, each border pixel once.
void LightenBorder(CHalvicImage8& img)
{
    const int w = static_cast<int>(img.m_nWidth);
    const int h = static_cast<int>(img.m_nHeight);
    for (int x = 0; x < w; x++)
    {
        LightenPixel(img.GetBuffer(x, 0));
        if (h > 1)
            LightenPixel(img.GetBuffer(x, h - 1));
    }
    for (int y = 1; y < h - 1; y++)
    {
        LightenPixel(img.GetBuffer(0, y));
        if (w > 1)
            LightenPixel(img.GetBuffer(w - 1, y));
    }
}

// The source scaled so its long side is nSize, or the centred square of side min(w, h) scaled to nSize x nSize.
bool ScaleThumbnail(const CHalvicImage8& src, CHalvicImage8* pDst, int nSize, bool bCrop)
{
    const int w = static_cast<int>(src.m_nWidth);
    const int h = static_cast<int>(src.m_nHeight);
    if (bCrop && std::min(w, h) > nSize)
    {
        const int nSide = std::min(w, h);
        const CRectI rcSquare((w - nSide) / 2, (h - nSide) / 2, nSide, nSide);
        return FastSubSampleResize(&src, pDst, nSize, nSize, THUMB_SAMPLES, rcSquare);
    }
    const int nWidth = w >= h ? nSize : std::max(1, w * nSize / h);
    const int nHeight = w >= h ? std::max(1, h * nSize / w) : nSize;
    return FastSubSampleResize(&src, pDst, nWidth, nHeight, THUMB_SAMPLES, CRectI(0, 0, w, h));
}
} // namespace

CListItem::CListItem() = default;

CListItem::~CListItem()
{
    Free();
}

void CListItem::Free()
{
    for (CHalvicImage8* p : m_rgpExtra)
        delete p;
    m_rgpExtra.clear();
}

CHalvicImage8* CListItem::GetThumbnail(int nSize, bool bCrop)
{
    if (nSize <= 0)
        return nullptr;
    if (!IsEmpty(m_bmpCache) && m_bmpCache.GetLongSide() == static_cast<uint32_t>(nSize))
        return &m_bmpCache;
    bool bOwn = false;
    {
        // A loader may be writing the thumbnail.
        CHelpLoaderLock lock;
        const CHalvicImage8* pSource = nullptr;
        if (!IsEmpty(m_bmpThumbnail))
        {
            pSource = &m_bmpThumbnail;
            bOwn = true;
        }
        else if (m_pFallback && !IsEmpty(*m_pFallback))
        {
            pSource = m_pFallback;
        }
        if (!pSource)
            return nullptr;
        const bool bMade = pSource->GetLongSide() <= static_cast<uint32_t>(nSize)
                               ? m_bmpCache.DuplicateFrom(pSource)
                               : ScaleThumbnail(*pSource, &m_bmpCache, nSize, bCrop);
        if (!bMade)
        {
            m_bmpCache.Free();
            return nullptr;
        }
        m_bCacheOwn = bOwn;
    }
    if (bOwn)
        LightenBorder(m_bmpCache);
    CORE_ASSERT(m_bmpCache.m_pBits);
    return &m_bmpCache;
}

wxRect CListItem::GetItemRect() const
{
    return wxRect(m_ptCurrent, m_size);
}

void CListItem::SaveMemory()
{
    m_bmpName.Free();
    m_bmpCache.Free();
}

void CListItem::Select(bool bSelect)
{
    m_bSelected = bSelect;
    m_bDirty = true;
}
