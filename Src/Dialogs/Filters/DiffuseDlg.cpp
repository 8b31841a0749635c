// The diffuse glow dialog: the form, radius, strength and level limits read into the diffuse filter's record.
#include "Src/Dialogs/Filters/DiffuseDlg.h"

#include <algorithm>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Dialogs/Filters/FilterControls.h"

// Turns two linked check boxes and four sliders into one filter record and runs it as a preview
// job. ProcessMessage receives the control changes and asks for a preview, and OnPreview then
// refills the record's fields from the controls. m_bGlow is the single state behind both boxes.
// The control pointers are null until OnInitDialog finds them and again after Free, and OnPreview
// and ResetParameters test them first.
CDiffuseDlg::CDiffuseDlg() = default;

CDiffuseDlg::~CDiffuseDlg() = default;

bool CDiffuseDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    m_bGlow = false;
    m_radius = FindSlider(*this, IDC_RADIUS);
    m_amount = FindSlider(*this, IDC_AMOUNT);
    m_highlight = FindSlider(*this, IDC_HIGHLIGHT);
    m_shadow = FindSlider(*this, IDC_SHADOW);
    m_pSoftFocus = FindCheckBox(*this, IDC_SOFT_FOCUS);
    m_pGlow = FindCheckBox(*this, IDC_GLOW);
    if (!m_radius || !m_amount || !m_highlight || !m_shadow || !m_pSoftFocus || !m_pGlow)
        return false;
    // SetRange counts in slider steps, so the default is scaled to 3.0 x 10 = 30, while
    // SetStartValues passes the shown value 3.0. The range has to be set before that call.
    if (!m_radius->SetRange(0, RADIUS_MAX, static_cast<int>(DEFAULT_RADIUS * RADIUS_DIVISOR), RADIUS_DIVISOR, L"%"))
        return false;
    SetStartValues();
    UpdateInterface();
    return true;
}

void CDiffuseDlg::SetStartValues()
{
    m_radius->SetValue(DEFAULT_RADIUS, true);
    m_amount->SetValue(DEFAULT_AMOUNT, true);
    m_highlight->SetValue(0, true);
    m_shadow->SetValue(0, true);
}

void CDiffuseDlg::UpdateInterface()
{
    SetCheck(m_pSoftFocus, !m_bGlow);
    SetCheck(m_pGlow, m_bGlow);
    if (m_shadow)
        m_shadow->Enable(!m_bGlow);
}

double CDiffuseDlg::SigmaOf(double dValue) const
{
    if (!m_pOutput)
        return 0.0;
    const uint32_t nShorter = std::min(m_pOutput->m_nWidth, m_pOutput->m_nHeight);
    // A 3000 x 2000 image at 3.0 gives 2000 x 3.0 / 300 = 20 pixels. The double operand keeps the
    // division from dropping fractions.
    return nShorter * dValue / RADIUS_SCALE;
}

void CDiffuseDlg::OnPreview()
{
    if (!m_radius)
        return;
    m_Param.m_bAddGlow = m_bGlow ? 1 : 0;
    m_Param.m_dBlurRadius = SigmaOf(m_radius->GetValue());
    m_Param.m_nMix = SliderInt(m_amount);
    m_Param.m_nBrightLimit = SliderInt(m_highlight);
    // Written for the glow too, which does not read it.
    m_Param.m_nDarkLimit = SliderInt(m_shadow);
    StartJob(CAlgorithmJob(m_Filter, m_Param), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

void CDiffuseDlg::OnOK()
{
    CFilterDialog::OnOK();
    Backup(STEP_KEY, STEP_ID, &m_Param, sizeof(m_Param));
}

void CDiffuseDlg::ResetParameters()
{
    if (m_radius && m_amount && m_highlight && m_shadow)
        SetStartValues();
}

bool CDiffuseDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        if (pMes->nMessage == MSG_SLIDER_CHANGED)
            Preview();
        else if (pMes->nMessage == MSG_CHECK_CHANGED && (pMes->wParam == IDC_GLOW || pMes->wParam == IDC_SOFT_FOCUS))
        {
            // The form follows from which box was clicked, not from its check state. A click on
            // the box already chosen keeps it chosen, because UpdateInterface sets both boxes
            // again.
            m_bGlow = pMes->wParam == IDC_GLOW;
            UpdateInterface();
            Preview();
        }
    }
    return CFilterDialog::ProcessMessage(pMes);
}

void CDiffuseDlg::Free(bool bAll)
{
    // Forgotten before the base frees the dialog, so a late OnPreview or ResetParameters finds
    // null and does nothing.
    m_radius = m_amount = m_highlight = m_shadow = nullptr;
    m_pSoftFocus = m_pGlow = nullptr;
    CFilterDialog::Free(bAll);
}
