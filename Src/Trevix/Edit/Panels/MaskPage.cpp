// The editor's saved-masks panel: storing the selection as a named mask, the mask thumbnails, the rows, turning a
// mask back into the selection and deleting masks.
#include "Src/Trevix/Edit/Panels/MaskPage.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <new>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/DataView/Tree.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/Framework/SStringDialog.h"

namespace
{
const CSListColumnPage::COLUMN_BUTTON TOOL_BUTTONS[] = {
    {CSMaskPage::BUTTON_RECOVER, wxRect(0, 0, 30, 30), "mask2sel", 6},
    {CSMaskPage::BUTTON_STORE, wxRect(0, 30, 30, 30), "sel2mask", 7},
    {CSMaskPage::BUTTON_DELETE, wxRect(0, 60, 30, 30), "del sel", 1},
    {CSMaskPage::BUTTON_MORE, wxRect(0, 128, 30, 40), "more...", 5},
};

// The pixel of "roundframe.png" whose grey is the button column's least background light.
const wxPoint FRAME_LIGHT_PIXEL(10, 10);

// Names compare without letter case.
bool SameName(const wchar_t* psz1, const wchar_t* psz2)
{
    for (;; ++psz1, ++psz2)
    {
        if (std::towlower(*psz1) != std::towlower(*psz2))
            return false;
        if (*psz1 == 0)
            return true;
    }
}

} // namespace

bool RecoverFromMaskList(CChannel8* pChannel, int nWidth, int nHeight, const SEL_MASK* pMask)
{
    if (!pChannel || !pMask || nWidth <= 0 || nHeight <= 0 ||
        !pChannel->Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)))
        return false;
    std::fill_n(pChannel->m_pBits, pChannel->m_nbyteSize, uint8_t(0));
    const CChannel8& src = pMask->m_chMask;
    if (!src.m_pBits)
        return true;
    // Masks also come from project files: the offset is clipped on every side, not only right and bottom.
    const int64_t nOffX = pMask->m_ptOffset.x, nOffY = pMask->m_ptOffset.y;
    const int64_t x0 = std::max<int64_t>(0, nOffX), x1 = std::min<int64_t>(nWidth, nOffX + src.m_nWidth);
    const int64_t y0 = std::max<int64_t>(0, nOffY), y1 = std::min<int64_t>(nHeight, nOffY + src.m_nHeight);
    for (int64_t y = y0; y < y1 && x0 < x1; ++y)
        std::copy_n(src.GetBuffer(static_cast<int>(x0 - nOffX), static_cast<int>(y - nOffY)), x1 - x0,
                    pChannel->GetBuffer(static_cast<int>(x0), static_cast<int>(y)));
    return true;
}

CSMaskPage::CSMaskPage(const wchar_t* pszName) : CSListColumnPage(pszName, m_List)
{
}

// The child list names member sprites: it is emptied while they still exist.
CSMaskPage::~CSMaskPage()
{
    Free(true);
}

void CSMaskPage::Free(bool bAll)
{
    m_listIcons.Free();
    CSTabPage::Free(bAll);
}

// ==================================================================== creation and layout

bool CSMaskPage::OnCreate()
{
    if (!CSTabPage::OnCreate())
        return false;
    if (!m_listIcons.Create(g_App.m_BasicRes.GetSkinPath(L"layertool.png").c_str(), ICON_CELL_WIDTH))
        return false;
    const COLUMN_LAYOUT layout{LIST_ID, TOOLS_ID, CHILD_Z_ORDER, TOOLS_WIDTH, &g_App.m_BasicRes.m_imgRoundFrame,
                               FRAME_LIGHT_PIXEL};
    if (!CreateListAndColumn(layout, TOOL_BUTTONS, std::size(TOOL_BUTTONS), m_listIcons))
        return false;
    m_List.SetItemHeight(CSMaskList::ROW_HEIGHT);
    // The rows draw their own band for the selected row.
    m_List.SetShowSelection(false);
    UpdateInterface();
    return true;
}

void CSMaskPage::UpdateInterface()
{
    if (!m_pDoc || !m_Column.m_nMemID)
        return;
    const bool bRow = GetMaskOfRow(m_List.GetCurSelIndex()) >= 0;
    m_Column.EnableItem(BUTTON_RECOVER, bRow);
    m_Column.EnableItem(BUTTON_STORE, m_pDoc->GetCurSelection() != nullptr);
    m_Column.EnableItem(BUTTON_DELETE, bRow);
    m_Column.EnableItem(BUTTON_MORE, true);
    m_Column.SetRedrawFlag();
}

// ==================================================================== rows

bool CSMaskPage::UpdateList()
{
    if (!m_pDoc)
        return false;
    std::vector<CSMaskList::ROW> rgRows;
    // The masks the rows show stay alive until the list has copied their thumbnails.
    std::vector<std::shared_ptr<SEL_MASK>> rgShown;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        for (size_t i = 0; i < m_pDoc->m_rgpMasks.size(); ++i)
        {
            const std::shared_ptr<SEL_MASK>& pMask = m_pDoc->m_rgpMasks[i];
            if (pMask && UpdateMaskThumb(pMask))
            {
                rgRows.push_back({pMask->m_szName, &pMask->m_Thumbnail, static_cast<uint32_t>(i)});
                rgShown.push_back(pMask);
            }
        }
    }
    // Outside the document's lock: the list takes the render lock, which the render pass holds before the
    // document's.
    if (m_List.m_nMemID)
        m_List.SetRows(rgRows);
    return !rgRows.empty();
}

int CSMaskPage::GetMaskOfRow(int nRow) const
{
    if (!m_pDoc || nRow < 0 || nRow >= m_List.GetItemCount())
        return -1;
    const CTreeNode* pNode = m_List.GetItemNode(nRow);
    const int nMask = pNode ? static_cast<int>(pNode->m_nData) : -1;
    return nMask < static_cast<int>(m_pDoc->m_rgpMasks.size()) ? nMask : -1;
}

bool CSMaskPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->pFrom == &m_List && pMes->nMessage == MSG_TREE_SELECT)
        UpdateInterface();
    else if (pMes && pMes->pFrom == &m_List && pMes->nMessage == MSG_TREE_DOUBLE_CLICK)
        RecoverMask(GetMaskOfRow(static_cast<int>(pMes->wParam)));
    else if (pMes && pMes->pFrom == &m_Column && pMes->nMessage == MSG_PANEL_CLICKED)
    {
        switch (static_cast<uint32_t>(pMes->wParam))
        {
        case BUTTON_DELETE:
            DeleteMask(GetMaskOfRow(m_List.GetCurSelIndex()));
            break;
        case BUTTON_RECOVER:
            RecoverMask(GetMaskOfRow(m_List.GetCurSelIndex()));
            break;
        case BUTTON_STORE:
            OnAddMask();
            break;
        default:
            break;
        }
    }
    return CSTabPage::ProcessMessage(pMes);
}

// ==================================================================== storing

std::wstring CSMaskPage::GetDefaultMaskName() const
{
    long nMax = 0;
    if (m_pDoc)
        for (const std::shared_ptr<SEL_MASK>& pMask : m_pDoc->m_rgpMasks)
            if (pMask)
                nMax = std::max(nMax, std::wcstol(pMask->m_szName, nullptr, 10));
    // A name of more digits than a long holds reads as the largest long: the default then stays at that.
    nMax = std::min(nMax, LONG_MAX - 1);
    wchar_t szName[SEL_MASK_NAME_LEN] = {};
    std::swprintf(szName, SEL_MASK_NAME_LEN, L"%02ld", nMax + 1);
    return szName;
}

void CSMaskPage::OnAddMask()
{
    if (!m_pDoc)
        return;
    wchar_t szName[SEL_MASK_NAME_LEN] = {};
    sscpy(szName, SEL_MASK_NAME_LEN, GetDefaultMaskName().c_str());
    if (!GetStringFromUser(szName, NAME_PROMPT_LENGTH + 1, nullptr, Str("InputChannelName"), wxPoint(-1, -1)))
        return;
    const bool bTaken =
        std::any_of(m_pDoc->m_rgpMasks.begin(), m_pDoc->m_rgpMasks.end(),
                    [&](const std::shared_ptr<SEL_MASK>& p) { return p && SameName(p->m_szName, szName); });
    // A box that cannot be shown is no No.
    if (bTaken && HalvicMessageBox(Str("Areaexist"), MB_ICON_QUESTION, MB_BUTTONS_YES_NO, false) ==
                      static_cast<int>(CDialogSprite::ID_NO))
        return;
    AddMaskWithName(szName);
}

void CSMaskPage::AddMaskWithName(const wchar_t* pszName)
{
    if (!m_pDoc || !pszName)
        return;
    std::shared_ptr<SEL_MASK> pMask;
    for (const std::shared_ptr<SEL_MASK>& p : m_pDoc->m_rgpMasks)
        if (p && SameName(p->m_szName, pszName))
        {
            pMask = p;
            break;
        }
    const bool bReused = pMask != nullptr;
    if (bReused)
    {
        pMask->m_chMask.Free();
        pMask->m_Thumbnail.Free();
    }
    else
    {
        pMask = std::shared_ptr<SEL_MASK>(new (std::nothrow) SEL_MASK);
        if (!pMask)
            return;
    }
    sscpy(pMask->m_szName, SEL_MASK_NAME_LEN, pszName);
    pMask->m_sizeCavas = m_pDoc->m_sizeCavas;
    const bool bStored = CreateSelMask(pMask, m_pDoc->GetCurSelection());
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        if (bStored && !bReused)
            m_pDoc->m_rgpMasks.push_back(pMask);
        else if (!bStored && bReused)
            RemoveMask(pMask.get());
    }
    UpdateList();
}

bool CSMaskPage::CreateSelMask(const std::shared_ptr<SEL_MASK>& pMask, const CChannel8* pSelection)
{
    if (!pMask || !pSelection || !pSelection->m_pBits)
        return false;
    const CRectI bounds = CChannelOP::GetMaskBoundary(pSelection);
    if (bounds.width <= 0 || bounds.height <= 0)
        return false;
    CChannel8& ch = pMask->m_chMask;
    if (!ch.Create(static_cast<uint32_t>(bounds.width), static_cast<uint32_t>(bounds.height)))
        return false;
    pMask->m_ptOffset = CPointI(bounds.x, bounds.y);
    for (int y = 0; y < bounds.height; ++y)
        std::copy_n(pSelection->GetBuffer(bounds.x, bounds.y + y), bounds.width, ch.GetBuffer(0, y));
    return UpdateMaskThumb(pMask);
}

bool CSMaskPage::UpdateMaskThumb(const std::shared_ptr<SEL_MASK>& pMask)
{
    if (!pMask)
        return false;
    const int64_t W = std::max(pMask->m_sizeCavas.width, 1), H = std::max(pMask->m_sizeCavas.height, 1);
    int tw = THUMB_SIDE, th = THUMB_SIDE;
    if (W > H)
        th = static_cast<int>(THUMB_SIDE * H / W);
    else
        tw = static_cast<int>(THUMB_SIDE * W / H);
    tw = std::max(tw, 1);
    th = std::max(th, 1);
    if (!pMask->m_Thumbnail.Create(static_cast<uint32_t>(tw), static_cast<uint32_t>(th)))
        return false;
    // Two map points a thumbnail pixel on each axis: the canvas position, as a column (row) of the mask's channel,
    // or -1 outside it.
    const CChannel8& ch = pMask->m_chMask;
    auto mapAxis = [](int nPoints, int64_t nCanvas, int64_t nOffset, uint32_t nSize, bool bHasMask) {
        std::vector<int> rg(static_cast<size_t>(nPoints));
        for (int i = 0; i < nPoints; ++i)
        {
            const int64_t c = i * nCanvas / nPoints - nOffset;
            rg[static_cast<size_t>(i)] = bHasMask && c >= 0 && c < static_cast<int64_t>(nSize) ? static_cast<int>(c)
                                                                                                 : -1;
        }
        return rg;
    };
    const bool bHasMask = ch.m_pBits != nullptr;
    const std::vector<int> rgCol = mapAxis(2 * tw, W, pMask->m_ptOffset.x, ch.m_nWidth, bHasMask);
    const std::vector<int> rgRow = mapAxis(2 * th, H, pMask->m_ptOffset.y, ch.m_nHeight, bHasMask);
    for (int k = 0; k < th; ++k)
    {
        CPixel8* pDst = pMask->m_Thumbnail.GetBuffer(0, k);
        for (int l = 0; l < tw; ++l)
        {
            int nSum = 0, nCount = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                {
                    const int cx = rgCol[static_cast<size_t>(2 * l + dx)], cy = rgRow[static_cast<size_t>(2 * k + dy)];
                    if (cx < 0 || cy < 0)
                        continue;
                    nSum += ch.Get(cx, cy);
                    ++nCount;
                }
            const uint8_t v = nCount ? static_cast<uint8_t>(nSum / nCount) : 0;
            pDst[l] = CPixel8(v, v, v, 255);
        }
    }
    return true;
}

// ==================================================================== loading and deleting

void CSMaskPage::RecoverMask(int nMask)
{
    if (!m_pDoc || nMask < 0 || nMask >= static_cast<int>(m_pDoc->m_rgpMasks.size()))
        return;
    // The mask is held by identity from here on: storing the selection below may replace, remove or move masks, so
    // the index may name another mask afterwards.
    const std::shared_ptr<SEL_MASK> pMask = m_pDoc->m_rgpMasks[static_cast<size_t>(nMask)];
    if (!pMask)
        return;
    // A copy of what is to be loaded, taken before "Lastarea" may be refilled with the current selection.
    SEL_MASK copy;
    if (pMask->m_chMask.m_pBits && !copy.m_chMask.DuplicateFrom(&pMask->m_chMask))
        return;
    copy.m_ptOffset = pMask->m_ptOffset;
    const bool bHadSelection = m_pDoc->GetCurSelection() != nullptr;
    if (bHadSelection)
    {
        AddMaskWithName(Str("Lastarea"));
        m_pDoc->m_chSelection.Free();
    }
    // The size stored now (the mask may itself have been "Lastarea" and refilled above).
    if (pMask->m_sizeCavas.width != m_pDoc->m_sizeCavas.width ||
        pMask->m_sizeCavas.height != m_pDoc->m_sizeCavas.height)
    {
        HalvicMessageBox(Str("failedmaskbycavaschanged"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
        {
            std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
            RemoveMask(pMask.get());
        }
        UpdateList();
        UpdateInterface();
    }
    else if (RecoverFromMaskList(&m_pDoc->m_chSelection, m_pDoc->m_sizeCavas.width, m_pDoc->m_sizeCavas.height,
                                 &copy))
    {
        m_pDoc->SetContentChangedFlag();
        return;
    }
    else
    {
        // Memory ran out: no selection rather than a half-written one.
        m_pDoc->m_chSelection.Free();
    }
    // The selection stored as "Lastarea" is no longer shown.
    if (bHadSelection)
        m_pDoc->SetContentChangedFlag();
}

void CSMaskPage::DeleteMask(int nMask)
{
    if (!m_pDoc || nMask < 0 || nMask >= static_cast<int>(m_pDoc->m_rgpMasks.size()))
        return;
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        m_pDoc->m_rgpMasks.erase(m_pDoc->m_rgpMasks.begin() + nMask);
    }
    UpdateList();
    UpdateInterface();
}

bool CSMaskPage::RemoveMask(const SEL_MASK* pMask)
{
    auto& rg = m_pDoc->m_rgpMasks;
    const auto it =
        std::find_if(rg.begin(), rg.end(), [pMask](const std::shared_ptr<SEL_MASK>& p) { return p.get() == pMask; });
    if (it == rg.end())
        return false;
    rg.erase(it);
    return true;
}
