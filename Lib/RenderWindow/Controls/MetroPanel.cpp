// The tile panel's faces, and text placed in a rectangle of a picture.
#include "Lib/RenderWindow/Controls/MetroPanel.h"

#include <mutex>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

// Builds picture tiles on top of the plain button panel and places rendered text inside a picture.
// A tile is first added as an ordinary item without text, then its face is composed privately and
// stored as the item's icon, which the inherited drawing centres on the plate. The text helper is
// independent of the panel and shares only the application's image resource.
CMetroPanel::CMetroPanel() = default;

CMetroPanel::~CMetroPanel() = default;

bool CMetroPanel::AddMetroItem(uint32_t nID, wxRect rect, uint8_t nKind, const CHalvicImage8* pPicture,
                               const wchar_t* pszText)
{
    if (!pPicture || !pPicture->m_pBits)
        return false;
    if (!AddItem(nID, rect, nKind, nullptr, pszText, nullptr))
        return false;
    // Items are appended, so the new one is last; a lookup by id could return an earlier item with
    // the same id.
    const std::shared_ptr<_PANEL_ITEM_> pItem = GetItemAt(GetItemCount() - 1);

    CBasicImageResource& res = g_App.m_BasicRes;
    const int nFaceW = rect.width - 2 * FACE_MARGIN;
    const int nFaceH = rect.height - 2 * FACE_MARGIN;
    CHalvicImage8 face;
    if (nFaceW < 1 || nFaceH < 1 || IconIndex::PANEL_TILE >= res.m_listIcons.Size() ||
        !face.Create(static_cast<uint32_t>(nFaceW), static_cast<uint32_t>(nFaceH)) ||
        !res.ExpandImage(&face, res.m_listIcons[IconIndex::PANEL_TILE], 0, 0))
        return false;
    // A 100 pixel wide item has a 98 pixel face; a 41 pixel picture starts at (98 - 41) / 2 = 28.
    CBasicImageResource::BlendImage(&face, pPicture, (nFaceW - static_cast<int>(pPicture->m_nWidth)) / 2,
                                    (nFaceH - static_cast<int>(pPicture->m_nHeight)) / 2, true, wxRect(), 256);
    // The render thread may be drawing this item already, so the finished face goes in under the
    // lock.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    return pItem->imgIcon.DuplicateFrom(&face);
}

bool toolPutTextOnButton(CHalvicImage8* pImage, const wchar_t* pszText, int nSize, wxRect rect, CPixel8 colour,
                         int nHorzAlign, int nVertAlign)
{
    if (!pImage || !pImage->m_pBits || !pszText)
        return false;
    CHalvicImage8 text;
    if (!g_App.m_BasicRes.StringToBitmap(pszText, &text, nullptr, nSize, rect.width, nullptr, true))
        return false;
    const int tw = static_cast<int>(text.m_nWidth);
    const int th = static_cast<int>(text.m_nHeight);
    // The rectangle's right and bottom edges are its last column and row.
    auto place = [](int nAlign, int nStart, int nLength, int nText) {
        if (nAlign == TEXT_ALIGN_CENTRE)
            return nStart + (nLength - nText) / 2;
        // With start 0, length 100 and a text of 30 this gives 69: the text covers 69 to 98 and
        // leaves 99 free.
        if (nAlign == TEXT_ALIGN_END)
            return nStart + nLength - 1 - nText;
        return nStart;
    };
    CBasicImageResource::BlendText(pImage, &text, place(nHorzAlign, rect.x, rect.width, tw),
                                   place(nVertAlign, rect.y, rect.height, th), colour, rect);
    return true;
}
