// The starlight dialog: the star bar, the colour choice and the sliders of CStarlight.
#include "Src/Dialogs/Filters/StarlightDlg.h"

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Filters/LensBlurDlg.h"

namespace
{
// Previews star shapes placed on a layer's highlights, using a star picked from a picture bar.
// Slider, check box and bar messages update the dialog's state and call Preview; OnPreview then
// builds a fresh record from that state and starts the job. m_nStar and m_bColorful hold the
// choices, and UpdateInterface copies them to the controls, so it follows each change of either.
const wchar_t* const STAR_FILE = L"starlight.png";
const char* const STEP_KEY = "hisStarlight";
constexpr uint16_t UNREPLAYABLE_STEP = 0;
constexpr int STAR_ROWS = 1;
} // namespace

CStarlightDlg::CStarlightDlg() = default;

CStarlightDlg::~CStarlightDlg() = default;

bool CStarlightDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    m_radius = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_RADIUS));
    m_highlight = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_HIGHLIGHT));
    m_amount = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_AMOUNT));
    m_rotate = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_ROTATE));
    m_photoColors = dynamic_cast<CSCheckBox*>(GetDlgItem(IDC_PHOTO_COLORS));
    m_rainbow = dynamic_cast<CSCheckBox*>(GetDlgItem(IDC_RAINBOW));
    const _CTRL_INFO_* pBarPlace = GetCtrlInfo(IDC_STAR_AREA);
    if (!m_radius || !m_highlight || !m_amount || !m_rotate || !m_photoColors || !m_rainbow || !pBarPlace ||
        !m_radius->SetRange(RADIUS_MIN, RADIUS_MAX, RADIUS_START, 1, L"") ||
        !m_rotate->SetRange(ROTATE_MIN, ROTATE_MAX, ROTATE_START, 1, L""))
        return false;
    // These two sliders get only a value and keep their own range, unlike radius and turn above.
    m_highlight->SetValue(HIGHLIGHT_START, /*bNotify=*/true);
    m_amount->SetValue(AMOUNT_START, /*bNotify=*/true);
    // The bar must exist before the two calls below: one checks a button in it, the other takes
    // the star's plane from it.
    if (!m_StarBar.Create(this, ID_STAR_BAR, pBarPlace->rect, STAR_FILE, STARS, STAR_ROWS))
        return false;
    UpdateInterface();
    Preview();
    return true;
}

void CStarlightDlg::UpdateInterface()
{
    // The two check boxes act as a pair of radio buttons: one is always set to the opposite of the
    // other.
    m_StarBar.Check(m_nStar);
    if (m_photoColors)
        m_photoColors->SetCheck(!m_bColorful);
    if (m_rainbow)
        m_rainbow->SetCheck(m_bColorful);
}

void CStarlightDlg::OnPreview()
{
    // The plane is a member because the record stores only its address, which must stay valid
    // beyond this call.
    if (!m_StarBar.GreenPlane(m_nStar, &m_StarPlane) || !m_pOutput)
        return;
    // Starting from a new record keeps values of the previous preview out of any field not set
    // below.
    m_Param = CStarlight::_PARAM_();
    m_Param.m_pStar = &m_StarPlane;
    m_Param.m_nSize = m_radius ? static_cast<int32_t>(m_radius->GetValue()) : RADIUS_START;
    m_Param.m_nHighlight = m_highlight ? static_cast<int32_t>(m_highlight->GetValue()) : HIGHLIGHT_START;
    m_Param.m_nAmount = m_amount ? static_cast<int32_t>(m_amount->GetValue()) : AMOUNT_START;
    m_Param.m_bColorful = m_bColorful ? 1 : 0;
    // Uses the lens blur dialog's conversion of the slider value, so both dialogs treat a turn
    // alike.
    m_Param.m_dAngle = CLensBlurDlg::ApertureAngle(m_rotate ? m_rotate->GetValue() : 0.0);
    StartJob(CAlgorithmJob(m_Star, m_Param), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

bool CStarlightDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        case MSG_SLIDER_CHANGED:
            Preview();
            break;
        case MSG_CHECK_CHANGED:
            if (pMes->wParam == IDC_PHOTO_COLORS || pMes->wParam == IDC_RAINBOW)
            {
                // The choice follows which box was clicked, not its new check state. Clicking the
                // rainbow box while it is on therefore leaves it on, as UpdateInterface checks it
                // again.
                m_bColorful = pMes->wParam == IDC_RAINBOW;
                UpdateInterface();
                Preview();
            }
            break;
        case MSG_PANEL_CLICKED:
            // wParam is the item index, 0 to 5 for six stars; it is tested at full width before
            // the cast to int narrows it.
            if (m_StarBar.IsFrom(pMes->pFrom) && pMes->wParam < uint64_t(STARS))
            {
                m_nStar = static_cast<int>(pMes->wParam);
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

void CStarlightDlg::OnOK()
{
    CFilterDialog::OnOK();
    BackupNamed(Str(STEP_KEY), /*bReplayable=*/false, UNREPLAYABLE_STEP, nullptr, 0);
}

void CStarlightDlg::ResetParameters()
{
    // All four sliders are needed; with one missing, nothing is reset.
    if (!m_radius || !m_rotate || !m_highlight || !m_amount)
        return;
    m_radius->SetValue(RADIUS_START, /*bNotify=*/true);
    m_rotate->SetValue(ROTATE_START, /*bNotify=*/true);
    m_highlight->SetValue(HIGHLIGHT_START, /*bNotify=*/true);
    m_amount->SetValue(AMOUNT_START, /*bNotify=*/true);
    UpdateInterface();
}

void CStarlightDlg::Free(bool bAll)
{
    // With the pointers null, UpdateInterface skips the check boxes, ResetParameters returns early
    // and OnPreview would use the starting values.
    m_radius = m_highlight = m_amount = m_rotate = nullptr;
    m_photoColors = m_rainbow = nullptr;
    CFilterDialog::Free(bAll);
}
