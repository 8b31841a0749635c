// The dynamic-range dialog: the method boxes, the four sliders and the delayed first preview.
#include "Src/Dialogs/Filters/EnhanceDynamicDlg.h"

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Dialogs/Filters/FilterControls.h"

// Keeps one method index behind three check boxes and fills the record from it and four sliders.
// The delayed first preview crosses threads: OnInitDialog notes the time and raises an atomic
// flag, RenderBaseLayer lowers it after the delay and posts a message, and ProcessMessage answers
// that message with the preview. OnPreview and Free also lower the flag, which cancels a wait
// still running.
CEnhanceDynamicDlg::CEnhanceDynamicDlg() = default;

CEnhanceDynamicDlg::~CEnhanceDynamicDlg() = default;

bool CEnhanceDynamicDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    m_shadow = FindSlider(*this, IDC_SHADOW);
    m_highlight = FindSlider(*this, IDC_HIGHLIGHT);
    m_smooth = FindSlider(*this, IDC_SMOOTH);
    m_contrast = FindSlider(*this, IDC_CONTRAST);
    for (int i = 0; i < 3; ++i)
        m_rgpMethod[i] = FindCheckBox(*this, IDC_METHODS[i]);
    if (!m_shadow || !m_highlight || !m_smooth || !m_contrast || !m_rgpMethod[0] || !m_rgpMethod[1] ||
        !m_rgpMethod[2])
        return false;
    // Only these two sliders get a range here; shadow and highlight keep the one they already
    // have.
    if (!m_smooth->SetRange(0, 100, DEFAULT_SMOOTH, 1, nullptr) ||
        !m_contrast->SetRange(0, 100, DEFAULT_CONTRAST, 1, nullptr))
        return false;
    m_shadow->SetValue(DEFAULT_AMOUNT, false);
    m_highlight->SetValue(DEFAULT_AMOUNT, false);
    UpdateInterface();
    // The time must be stored before the flag is raised, because the render thread reads it once
    // it sees the flag set. Without a top window the wait counts from clock value 0.
    m_nOpenedAt = GetTopWnd() ? GetTopWnd()->Now() : 0;
    m_bFirstPreviewPending = true;
    return true;
}

void CEnhanceDynamicDlg::UpdateInterface()
{
    for (int i = 0; i < 3; ++i)
        SetCheck(m_rgpMethod[i], m_nMethod == i);
    const bool bHDR = m_nMethod == CEnhanceDynamic::MODE_SINGLE_HDR;
    if (m_smooth)
        m_smooth->Enable(bHDR);
    if (m_contrast)
        m_contrast->Enable(bHDR);
}

// Tests the wait on each rendering of the base layer. The exchange lets one caller alone post,
// even if OnPreview or Free lowers the flag after the first test. Across a wrap, opening at
// 0xFFFFFF00 and drawing at 0x2E8 gives 0x3E8 = 1000 ms, so the message is due.
bool CEnhanceDynamicDlg::RenderBaseLayer(unsigned int now)
{
    const bool bDrawn = CFilterDialog::RenderBaseLayer(now);
    // Unsigned difference: correct across the clock's wrap.
    if (m_bFirstPreviewPending && static_cast<uint32_t>(now - m_nOpenedAt) >= FIRST_PREVIEW_DELAY_MS &&
        m_bFirstPreviewPending.exchange(false))
        PostMessage(MSG_FIRST_PREVIEW_DUE, 0, 0, this);
    return bDrawn;
}

void CEnhanceDynamicDlg::OnPreview()
{
    if (!m_shadow)
        return;
    // A change before the timer fired previews now; the timer then has nothing left to do.
    m_bFirstPreviewPending = false;
    m_Param.m_nMode = m_nMethod;
    m_Param.m_nShadow = SliderInt(m_shadow);
    m_Param.m_nHighlight = SliderInt(m_highlight);
    // Smoothing and contrast are recorded for every method, also while their sliders are disabled.
    m_Param.m_nSmooth = SliderInt(m_smooth);
    m_Param.m_nLocalContrast = SliderInt(m_contrast);
    StartJob(CAlgorithmJob(m_Algorithm, m_Param), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

void CEnhanceDynamicDlg::OnOK()
{
    CFilterDialog::OnOK();
    Backup(STEP_KEY, STEP_ID, &m_Param, sizeof(m_Param));
}

bool CEnhanceDynamicDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        // The sender is compared because another sprite could post the same number.
        case MSG_FIRST_PREVIEW_DUE:
            if (pMes->pFrom == this)
                Preview();
            break;
        case MSG_SLIDER_CHANGED:
            Preview();
            break;
        case MSG_CHECK_CHANGED:
            for (int i = 0; i < 3; ++i)
                if (pMes->wParam == IDC_METHODS[i])
                {
                    // The position in IDC_METHODS is the method number, so box 1151 gives 1.
                    // Reordering that array would change the recorded mode.
                    m_nMethod = i;
                    UpdateInterface();
                    Preview();
                }
            break;
        default:
            break;
        }
    }
    return CFilterDialog::ProcessMessage(pMes);
}

void CEnhanceDynamicDlg::Free(bool bAll)
{
    // Lowered first, so a later rendering pass does not post to a dialog that is being freed.
    m_bFirstPreviewPending = false;
    m_shadow = m_highlight = m_smooth = m_contrast = nullptr;
    for (CSCheckBox*& p : m_rgpMethod)
        p = nullptr;
    CFilterDialog::Free(bAll);
}
