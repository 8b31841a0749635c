// The blur dialog: the radius slider with its unit, the preview of the Gaussian blur and its history step.
#include "Src/Dialogs/Filters/AdvBlurDlg.h"

#include <algorithm>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Dialogs/Filters/RadiusUnit.h"

namespace
{
const char* const STEP_KEY = "hisAdvBlur";
} // namespace

CAdvBlurDlg::CAdvBlurDlg() = default;

CAdvBlurDlg::~CAdvBlurDlg() = default;

bool CAdvBlurDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    m_radius = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_RADIUS));
    m_unit = dynamic_cast<CSButton*>(GetDlgItem(IDC_UNIT));
    // A layout without the radius slider or the unit button cannot run the dialog (release builds check too).
    if (!m_radius || !m_unit)
        return false;
    m_unit->SetComboMode();
    m_bUnitPixel = true;
    UpdateInterface();
    Preview();
    return true;
}

void CAdvBlurDlg::UpdateInterface()
{
    RadiusUnit::Show(m_bUnitPixel, m_radius, m_unit);
}

void CAdvBlurDlg::OnSetUnit()
{
    m_bUnitPixel = !m_bUnitPixel;
    UpdateInterface();
}

void CAdvBlurDlg::OnPreview()
{
    if (!m_pOutput || !m_radius)
        return;
    const int nSmaller = static_cast<int>(std::min(m_pOutput->m_nWidth, m_pOutput->m_nHeight));
    m_dRadius = RadiusUnit::ToPixels(m_radius->GetValue(), m_bUnitPixel, nSmaller);
    StartJob(CAlgorithmJob(m_GaussBlur, m_dRadius), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

void CAdvBlurDlg::OnApply()
{
    CFilterDialog::OnApply();
    // Pixels at the starting 0.5 (UpdateInterface sets the value), previewed once on the new input.
    m_bUnitPixel = true;
    UpdateInterface();
    Preview();
}

void CAdvBlurDlg::OnOK()
{
    CFilterDialog::OnOK();
    Backup(STEP_KEY, STEP_ID, &m_dRadius, sizeof(m_dRadius));
}

bool CAdvBlurDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        case MSG_SLIDER_CHANGED:
            Preview();
            break;
        case MSG_BUTTON_CLICKED:
            if (pMes->wParam == IDC_UNIT)
            {
                OnSetUnit();
                Preview();
            }
            break;
        default:
            break;
        }
    }
    return CFilterDialog::ProcessMessage(pMes);
}

void CAdvBlurDlg::Free(bool bAll)
{
    m_radius = nullptr;
    m_unit = nullptr;
    CFilterDialog::Free(bAll);
}
