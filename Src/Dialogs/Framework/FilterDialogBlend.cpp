// The filter dialog's blending: the blend button's dialog and the blend of each preview over the unfiltered image.
#include <cstdint>

#include "Lib/ImageCore/Pixel/ResultBlend.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Dialogs/Framework/FilterBlendDlg.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

void CFilterDialog::OnBlendingMode()
{
    CFilterBlendDlg dlg;
    if (!dlg.Create(CFilterBlendDlg::LAYOUT_NAME, wxRect()))
        return;
    dlg.m_nBlendMode = m_nBlendMode;
    dlg.m_nOpacity = m_nOpacity;
    if (dlg.DoModal() != ID_OK)
        return;
    // Unchanged values would only repeat the preview the user already sees.
    if (dlg.m_nBlendMode == m_nBlendMode && dlg.m_nOpacity == m_nOpacity)
        return;
    SetBlending(dlg.m_nBlendMode, static_cast<uint16_t>(dlg.m_nOpacity));
    Preview();
}

void CFilterDialog::SetBlending(uint16_t nMode, uint16_t nOpacity)
{
    m_nBlendMode = nMode;
    m_nOpacity = nOpacity;
}

void CFilterDialog::ApplyBleding()
{
    CHalvicImage16* pOut = m_pOutput;
    if (!pOut || !pOut->m_pBits || !m_imgInput.m_pBits || pOut->m_nWidth != m_imgInput.m_nWidth ||
        pOut->m_nHeight != m_imgInput.m_nHeight)
        return;
    const int nMode = m_nBlendMode;
    const int nOpacity = m_nOpacity;
    RunPointRows(static_cast<int>(pOut->m_nWidth), static_cast<int>(pOut->m_nHeight), [&](int nFrom, int nTo) {
        return BlendResultRows(pOut, &m_imgInput, nMode, nOpacity, nFrom, nTo);
    });
}
