// The sharpen dialog: radius with its unit, amount, the response curve box and the presets, the preview of the
// sharpening and its 304-byte history step.
#include "Src/Dialogs/Filters/SharpenDlg.h"

#include <algorithm>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Filters/RadiusUnit.h"

namespace
{
const char* const STEP_KEY = "hisAdvSharpen";
constexpr int CURVE_BOX_Z_ORDER = 2;
const wxRect PRESET_MENU_RECT(0, 0, 100, 100);
constexpr int PRESET_MENU_Z_ORDER = 201;

// PrepareCurve's presets: the first three share the standard curve, the fourth is the texture curve.
constexpr int CURVE_STANDARD_LAST = 2;
constexpr int CURVE_TEXTURE = 3;

// A preset of the menu: its text and what it sets.
struct PRESET
{
    uint32_t nID;
    const char* pszKey;
    bool bPixel;
    double dRadius; // in the preset's unit
    int nAmount;
    int nCurve;     // PrepareCurve's preset
};
const PRESET PRESETS[] = {
    {CSharpenDlg::PRESET_PIXEL, "dlgspSharpenPixel", true, 0.5, 50, 0},
    {CSharpenDlg::PRESET_CCD, "dlgspSharpenCCD", true, 1.0, 40, 1},
    // A twelfth of the smaller side: 25 steps of side / 300.
    {CSharpenDlg::PRESET_CONTRAST, "dlgspSharenContrast", false, 25, 5, 2},
    {CSharpenDlg::PRESET_TEXTURE, "dlgspSharpenTexture", true, 0.5, 50, CURVE_TEXTURE},
};
} // namespace

CSharpenDlg::CSharpenDlg() = default;

CSharpenDlg::~CSharpenDlg() = default;

bool CSharpenDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    m_radius = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_RADIUS));
    m_amount = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_AMOUNT));
    m_unit = dynamic_cast<CSButton*>(GetDlgItem(IDC_UNIT));
    m_preset = dynamic_cast<CSButton*>(GetDlgItem(IDC_PRESET));
    const CDialogControl* pPlace = GetDlgItem(IDC_CURVE_PLACE);
    // A layout that lacks a control cannot run the dialog (release builds check too).
    if (!m_radius || !m_amount || !m_unit || !m_preset || !pPlace ||
        !m_amount->SetRange(AMOUNT_MIN, AMOUNT_MAX, AMOUNT_START, 1, nullptr))
        return false;
    m_unit->SetComboMode();
    m_preset->SetComboMode();
    if (!m_CurveBox.Create(this, nullptr, ID_CURVE_BOX, pPlace->m_rectInParent, CURVE_BOX_Z_ORDER))
        return false;
    AppendChild(&m_CurveBox);
    m_CurveBox.SetWorkingMode(CCurveBox::BIT_MODE_16, CCurveBox::RANGE_16, 0, CCurveBox::LEVEL_MAX);
    m_CurveBox.m_bSmooth = true;
    PrepareCurve(0);
    if (!m_PresetMenu.Create(nullptr, GetTopWnd(), ID_PRESET_MENU, PRESET_MENU_RECT, PRESET_MENU_Z_ORDER))
        return false;
    m_bUnitPixel = true;
    UpdateInterface();
    Preview();
    // Handled after the first preview has started: its change aborts and restarts that preview.
    if (m_bStartWithContrast)
        PostMessage(MSG_MENU_COMMAND, PRESET_CONTRAST, 0, this);
    return true;
}

void CSharpenDlg::PrepareCurve(int nPreset)
{
    if (nPreset < 0 || nPreset > CURVE_TEXTURE)
        return;
    const CURVE_POINT* pPoints =
        SharpenPresetPoints(nPreset <= CURVE_STANDARD_LAST ? SHARPEN_PRESET::SHARPEN : SHARPEN_PRESET::TEXTURE);
    std::vector<CCurveBox::_CTRL_POINT_> rgPoints(SHARPEN_PRESET_POINTS);
    for (int i = 0; i < SHARPEN_PRESET_POINTS; ++i)
    {
        rgPoints[size_t(i)].x = pPoints[i].nX;
        rgPoints[size_t(i)].y = pPoints[i].nY;
        const bool bEnd = i == 0 || i == SHARPEN_PRESET_POINTS - 1;
        rgPoints[size_t(i)].nKind = bEnd ? CCurveBox::POINT_END : CCurveBox::POINT_FREE;
    }
    {
        std::lock_guard<std::recursive_mutex> own(m_CurveBox.m_csLock);
        m_CurveBox.m_rgPoints = std::move(rgPoints);
    }
    m_CurveBox.UpdateCurve(true);
}

void CSharpenDlg::UpdateInterface()
{
    RadiusUnit::Show(m_bUnitPixel, m_radius, m_unit);
}

void CSharpenDlg::OnSetUnit()
{
    m_bUnitPixel = !m_bUnitPixel;
    UpdateInterface();
}

void CSharpenDlg::OnPreset()
{
    if (!m_preset)
        return;
    m_PresetMenu.Free(false);
    for (const PRESET& preset : PRESETS)
        m_PresetMenu.AddMenuItemI(nullptr, preset.nID, Str(preset.pszKey), nullptr, nullptr, nullptr, 0);
    const wxRect& rc = m_preset->m_rectInParent;
    PopupMenu(GetTopWnd(), &m_PresetMenu, ClientToTop(wxPoint(rc.x + rc.width, rc.y)), /*bDown=*/true,
              /*bRight=*/true, this);
}

void CSharpenDlg::SetValues(bool bPixel, double dRadius, int nAmount)
{
    m_bUnitPixel = bPixel;
    UpdateInterface();
    // Not notified: the caller previews once for all three changes.
    if (m_radius)
        m_radius->SetValue(dRadius, /*bNotify=*/false);
    if (m_amount)
        m_amount->SetValue(nAmount, /*bNotify=*/false);
}

void CSharpenDlg::ApplyPreset(uint32_t nPreset)
{
    const PRESET* pEnd = std::end(PRESETS);
    const PRESET* p = std::find_if(std::begin(PRESETS), pEnd, [&](const PRESET& x) { return x.nID == nPreset; });
    if (p == pEnd)
        return;
    PrepareCurve(p->nCurve);
    SetValues(p->bPixel, p->dRadius, p->nAmount);
    Preview();
}

void CSharpenDlg::OnPreview()
{
    if (!m_pOutput || !m_radius || !m_amount || m_CurveBox.m_rgCurve.size() < size_t(CURVE_ENTRIES))
        return;
    const int nSmaller = static_cast<int>(std::min(m_pOutput->m_nWidth, m_pOutput->m_nHeight));
    m_SharpenParam.m_dRadius = RadiusUnit::ToPixels(m_radius->GetValue(), m_bUnitPixel, nSmaller);
    m_SharpenParam.m_nAmount = static_cast<int32_t>(m_amount->GetValue());
    m_SharpenParam.m_pCurve = m_CurveBox.m_rgCurve.data();
    StartJob(CAlgorithmJob(m_Sharpen, m_SharpenParam), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

void CSharpenDlg::OnApply()
{
    CFilterDialog::OnApply();
    PrepareCurve(0);
    SetValues(true, PRESETS[0].dRadius, PRESETS[0].nAmount);
    Preview();
}

void CSharpenDlg::OnOK()
{
    CFilterDialog::OnOK();
    // The stored form never holds a memory address: the record's table pointer is cleared and the table follows as
    // its sample block.
    uint8_t rgStep[SHARPEN_STEP_BYTES] = {};
    const uint16_t* pCurve = m_SharpenParam.m_pCurve ? m_SharpenParam.m_pCurve : m_CurveBox.m_rgCurve.data();
    WriteSharpenStepRecord(m_SharpenParam, pCurve, rgStep);
    m_SharpenParam.m_pCurve = nullptr;
    Backup(STEP_KEY, STEP_ID, rgStep, static_cast<int>(sizeof(rgStep)));
}

bool CSharpenDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        case MSG_BUTTON_CLICKED:
            if (pMes->wParam == IDC_PRESET)
                OnPreset();
            else if (pMes->wParam == IDC_UNIT)
            {
                OnSetUnit();
                Preview();
            }
            break;
        case MSG_MENU_COMMAND:
            ApplyPreset(static_cast<uint32_t>(pMes->wParam));
            break;
        case MSG_SLIDER_CHANGED:
        case MSG_CURVE_CHANGED:
            Preview();
            break;
        default:
            break;
        }
    }
    return CFilterDialog::ProcessMessage(pMes);
}

void CSharpenDlg::Free(bool bAll)
{
    m_radius = nullptr;
    m_amount = nullptr;
    m_unit = nullptr;
    m_preset = nullptr;
    m_PresetMenu.Free(bAll);
    CFilterDialog::Free(bAll);
}
