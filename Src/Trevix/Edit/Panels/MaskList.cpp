// The saved-masks panel's rows: their own thumbnail copies and their drawing.
#include "Src/Trevix/Edit/Panels/MaskList.h"

#include <mutex>
#include <new>

#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// The skin greys of the name and of the thumbnail's frame, with the defaults of a skin without colours.
constexpr int NAME_SKIN_GREY = 0;
constexpr int FRAME_SKIN_GREY = 2;
constexpr uint8_t DEFAULT_NAME_GREY = 235;
constexpr uint8_t DEFAULT_FRAME_GREY = 140;
constexpr int FRAME_OPACITY = 255;

CPixel8 SkinGrey(int nIndex, uint8_t nDefault)
{
    const CPixel8 px = g_App.m_Skin.m_rgSkinColor[nIndex];
    if (px.r == 0 && px.g == 0 && px.b == 0 && px.a == 0)
        return CPixel8(nDefault, nDefault, nDefault, 255);
    return px;
}
} // namespace

CSMaskList::CSMaskList() = default;

CSMaskList::~CSMaskList()
{
    // The rows go before the copies they point to.
    std::lock_guard<std::recursive_mutex> lock(m_csLock);
    m_rgItems.clear();
    m_rgThumbs.clear();
}

bool CSMaskList::SetRows(const std::vector<ROW>& rgRows)
{
    // The render lock over the whole change: the render pass, which holds it while it draws, sees the old rows with
    // their copies or the new ones. The list's own lock is taken only inside each step: the rows' rebuild marks the
    // list's area in its parents, whose locks the render pass takes before the list's.
    CRenderLock render(m_pTopWnd);
    ResetContents();
    m_rgThumbs.clear();
    for (const ROW& row : rgRows)
    {
        if (!row.pThumb || !row.pThumb->m_pBits)
            continue;
        auto pCopy = std::unique_ptr<CHalvicImage8>(new (std::nothrow) CHalvicImage8);
        if (!pCopy || !pCopy->DuplicateFrom(row.pThumb))
            return false;
        m_rgThumbs.push_back(std::move(pCopy));
        const int nBefore = GetItemCount();
        AddItem(row.szName.c_str(), m_rgThumbs.back().get());
        if (GetItemCount() != nBefore + 1)
        {
            m_rgThumbs.pop_back();
            return false;
        }
        SetItemData(nBefore, row.nData);
    }
    return true;
}

const CHalvicImage8* CSMaskList::GetRowThumb(int nRow) const
{
    return nRow >= 0 && nRow < static_cast<int>(m_rgThumbs.size()) ? m_rgThumbs[static_cast<size_t>(nRow)].get()
                                                                   : nullptr;
}

bool CSMaskList::DrawItem(int nItem)
{
    if (nItem < 0 || nItem >= GetItemCount())
        return false;
    CTreeNode* pNode = m_rgItems[static_cast<size_t>(nItem)].pNode;
    const CHalvicImage8* pThumb = pNode ? pNode->m_pIcon : nullptr;
    if (!pThumb || !pThumb->m_pBits)
        return false;
    const int y = GetItemYPos(nItem);
    if (y >= static_cast<int>(m_bmpCavas.m_nHeight))
        return true;
    if (nItem == GetCurSelIndex())
        DrawHighlightTag(y + GetScrollPos(), SELECTED_BAND_STRENGTH, GetItemHeight());
    CBasicImageResource::Rectangle(&m_bmpCavas, wxRect(FRAME_X, y + FRAME_Y, FRAME_SIZE, FRAME_SIZE),
                                   SkinGrey(FRAME_SKIN_GREY, DEFAULT_FRAME_GREY), FRAME_OPACITY);
    CBasicImageResource::BlendImage(&m_bmpCavas, pThumb,
                                    THUMB_X + (THUMB_SIZE - static_cast<int>(pThumb->m_nWidth)) / 2,
                                    y + THUMB_Y + (THUMB_SIZE - static_cast<int>(pThumb->m_nHeight)) / 2,
                                    /*bBlendAlpha=*/true, wxRect(), /*nOpacity=*/256);
    if (RenderNodeName(pNode))
        CBasicImageResource::BlendText(&m_bmpCavas, &pNode->m_bmpName, NAME_X, y + NAME_Y,
                                       SkinGrey(NAME_SKIN_GREY, DEFAULT_NAME_GREY), wxRect());
    return false;
}
