// The filter dialog's mask: the menu of masks, its commands, and the limiting of each preview to the mask.
#include <algorithm>
#include <memory>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/MaskRestore.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

namespace
{
// The menu opens at the mask item's right edge (its place in the view strip).
const wxPoint MASK_MENU_ANCHOR(20, 140);
} // namespace

// The menu is emptied and built anew from the document, so it shows the selection and saved masks
// of this moment. Ticks go by pointer identity: pMask must be the very channel the document holds,
// as MenuMask supplies it, since an equal copy would tick nothing.
void PrepareMaskMenu(CSMenu* pMenu, const CChannel8* pMask, COVDoc* pDoc)
{
    if (!pMenu)
        return;
    pMenu->Free(false);
    pMenu->AddMenuItemI(L"A", CFilterDialog::MASK_WHOLE_LAYER, Str("menuMaskSelAll"), nullptr, nullptr, nullptr,
                        MENU_ITEM_CHECK);
    // No mask means that the whole layer is worked on.
    if (!pMask)
        pMenu->CheckItem(CFilterDialog::MASK_WHOLE_LAYER, true);
    if (!pDoc)
        return;
    if (const CChannel8* pSelection = pDoc->GetCurSelection())
    {
        pMenu->AddMenuItemI(L"C", CFilterDialog::MASK_SELECTION, Str("menuMaskSelCur"), nullptr, nullptr, nullptr,
                            MENU_ITEM_CHECK);
        if (pMask == pSelection)
            pMenu->CheckItem(CFilterDialog::MASK_SELECTION, true);
    }
    if (pDoc->m_rgpMasks.empty())
        return;
    pMenu->AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
    // Both ends of the id range count: ids 10 to 19 would give 19 - 10 + 1 = 10 entries. Masks
    // past that get no item, so their ids cannot run beyond the range.
    const size_t nMenuMasks = CFilterDialog::MASK_SAVED_LAST - CFilterDialog::MASK_SAVED_FIRST + 1;
    const size_t nMasks = std::min(pDoc->m_rgpMasks.size(), nMenuMasks);
    for (size_t i = 0; i < nMasks; i++)
    {
        const SEL_MASK* pSaved = pDoc->m_rgpMasks[i].get();
        if (!pSaved)
            continue;
        // The id carries the list index, not the menu position: with entry 1 null, entries 0 and 2
        // get MASK_SAVED_FIRST and MASK_SAVED_FIRST + 2. OnMaskCommand subtracts the base to find
        // the entry again.
        const uint32_t nCommand = CFilterDialog::MASK_SAVED_FIRST + static_cast<uint32_t>(i);
        pMenu->AddMenuItemI(nullptr, nCommand, pSaved->m_szName, nullptr, nullptr, nullptr, MENU_ITEM_CHECK);
        if (pMask == &pSaved->m_chMask)
            pMenu->CheckItem(nCommand, true);
    }
}

// For a saved mask m_pMask points to the dialog's rebuilt copy, whose address is not in the
// document, so the list's own channel is looked up by index for the menu to compare. The index is
// checked against the list as it is now.
const CChannel8* CFilterDialog::MenuMask() const
{
    if (m_pMask && m_nSavedMask == -1)
        return m_pMask;
    if (m_pDoc && m_nSavedMask >= 0 && m_nSavedMask < static_cast<int>(m_pDoc->m_rgpMasks.size()) &&
        m_pDoc->m_rgpMasks[static_cast<size_t>(m_nSavedMask)])
        return &m_pDoc->m_rgpMasks[static_cast<size_t>(m_nSavedMask)]->m_chMask;
    return nullptr;
}

void CFilterDialog::PopMenuMask()
{
    if (!m_pDoc)
        return;
    PrepareMaskMenu(&m_menuMask, MenuMask(), m_pDoc);
    PopupMenu(GetTopWnd(), &m_menuMask, m_viewPanel.ClientToTop(MASK_MENU_ANCHOR), /*bDown=*/true, /*bRight=*/true,
              this);
}

void CFilterDialog::OnMaskCommand(uint32_t nCommand)
{
    if (nCommand == MASK_WHOLE_LAYER || nCommand == MASK_SELECTION)
    {
        // Without a document or a selection this gives null, the same as the whole layer.
        m_pMask = nCommand == MASK_SELECTION && m_pDoc ? m_pDoc->GetCurSelection() : nullptr;
        m_pOwnMask.reset();
        m_nSavedMask = -1;
    }
    else if (nCommand >= MASK_SAVED_FIRST && nCommand <= MASK_SAVED_LAST)
    {
        const size_t i = nCommand - MASK_SAVED_FIRST;
        IAlgorithmDialogHost* pHost = GetHost();
        // The mask is rebuilt beside the one in use, which stays when the rebuild fails.
        if (pHost && m_pDoc && i < m_pDoc->m_rgpMasks.size() && m_pDoc->m_rgpMasks[i])
        {
            auto pRebuilt = std::make_unique<CChannel8>();
            if (pHost->RecoverFromMaskList(pRebuilt.get(), m_pDoc->m_sizeCavas.width, m_pDoc->m_sizeCavas.height,
                                           m_pDoc->m_rgpMasks[i].get()))
            {
                // The move frees the former rebuilt mask, which m_pMask may still point to, so
                // m_pMask must be set right after it.
                m_pOwnMask = std::move(pRebuilt);
                m_pMask = m_pOwnMask.get();
                m_nSavedMask = static_cast<int>(i);
            }
        }
    }
    else
    {
        return;
    }
    UpdateMaskIcon();
    Preview();
}

void CFilterDialog::UpdateMaskIcon()
{
    const int nCell = m_pMask ? MASK_ON_CELL : MASK_OFF_CELL;
    if (nCell < m_listViewIcons.Size())
        m_viewPanel.SetItemIcon(ID_ITEM_MASK, m_listViewIcons[static_cast<unsigned>(nCell)]);
}

void CFilterDialog::ApplyMask(const CChannel8* pMask)
{
    CHalvicImage16* pOut = m_pOutput;
    // A null mask leaves the output as the algorithm made it. Input and output must agree in size,
    // since the input's pixels are put back at the same positions.
    if (!pMask || !pMask->m_pBits || !pOut || !pOut->m_pBits || !m_imgInput.m_pBits ||
        pOut->m_nWidth != m_imgInput.m_nWidth || pOut->m_nHeight != m_imgInput.m_nHeight)
        return;
    // The mask covers the canvas: the document's, or without one the output image itself.
    const CSizeI sizeCanvas = m_pDoc ? m_pDoc->m_sizeCavas
                                     : CSizeI(static_cast<int>(pOut->m_nWidth), static_cast<int>(pOut->m_nHeight));
    if (static_cast<int>(pMask->m_nWidth) != sizeCanvas.width ||
        static_cast<int>(pMask->m_nHeight) != sizeCanvas.height)
        return;
    // The mask is read in canvas coordinates: with a layer offset of (30, 10), output pixel (0, 0)
    // falls under mask pixel (30, 10).
    CPointI ptOffset;
    if (m_pDoc)
        if (const std::shared_ptr<COVLayer> pLayer = m_pDoc->GetLayer(m_pDoc->GetLayerIndexByImage(pOut)))
            ptOffset = pLayer->m_ptOffset;
    RunPointRows(static_cast<int>(pOut->m_nWidth), static_cast<int>(pOut->m_nHeight), [&](int nFrom, int nTo) {
        return RestoreOutsideMaskRows(pOut, &m_imgInput, pMask, ptOffset, nFrom, nTo);
    });
}
