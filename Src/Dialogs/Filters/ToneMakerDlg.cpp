// The toning dialog: the reference swatches and their ramp, the weight bar, the sliders and the preview.
#include "Src/Dialogs/Filters/ToneMakerDlg.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Filters/FilterControls.h"
#include "Src/Dialogs/Filters/Swatch.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"

namespace
{
// Tones an image from three reference colours, three channel weights and two sliders, and paints a
// ramp that shows the effect of the references. Opening builds the panel, the swatches and the
// weight bar, then starts the first preview. A control's message leads to OnPreview, which gathers
// the settings into m_Param and starts a job; a new reference also refreshes the swatches and the
// ramp. The references are shared with the render thread, so they are read and written under
// m_csRefs.
constexpr int CHILD_Z_ORDER = 2;
constexpr uint8_t ITEM_KIND_BUTTON = 1;
constexpr int ITEM_MARGIN = 2;
const char* const SWATCH_KEYS[3] = {"dlgShadow", "dlgMid", "dlgHigh"};
const char* const HELP_KEY = "refColorTip";
constexpr int TONE_TABLE = 65536;
} // namespace

bool PaintToneRamp(CHalvicImage8& canvas, const wxRect& rc, const CPixel16& pxShadow, const CPixel16& pxMid,
                   const CPixel16& pxHigh)
{
    // An empty rectangle counts as painted; returning here also keeps the division by rc.width
    // below from dividing by zero.
    if (rc.width <= 0 || rc.height <= 0)
        return true;
    CToneMaker tone;
    tone.m_Param.m_pxShadow = pxShadow;
    tone.m_Param.m_pxMid = pxMid;
    tone.m_Param.m_pxHigh = pxHigh;
    if (!tone.PrepareCurve() || !tone.GetCurve())
        return false;
    // The curve is one block of three consecutive tables with 65536 entries each: red, green, then
    // blue.
    const uint16_t* pRed = tone.GetCurve();
    const uint16_t* pGreen = pRed + TONE_TABLE;
    const uint16_t* pBlue = pRed + 2 * TONE_TABLE;
    const wxRect rcCanvas(0, 0, static_cast<int>(canvas.m_nWidth), static_cast<int>(canvas.m_nHeight));
    // Only the loops are clipped. The level is still measured from the unclipped left edge, so a
    // partly hidden ramp keeps its scale.
    const wxRect rcClip = rc.Intersect(rcCanvas);
    for (int x = rcClip.x; x < rcClip.x + rcClip.width; ++x)
    {
        // With a width of 100, column 50 gives level 127 and the last column, 99, gives 252; the
        // index stays below 255.
        const int nLevel = g_sRGB[(x - rc.x) * 255 / rc.width];
        const CPixel8 px(g_sRGBTab[pRed[nLevel]], g_sRGBTab[pGreen[nLevel]], g_sRGBTab[pBlue[nLevel]], 255);
        for (int y = rcClip.y; y < rcClip.y + rcClip.height; ++y)
            *canvas.GetBuffer(x, y) = px;
    }
    return true;
}

CToneMakerDlg::CToneMakerDlg() = default;

CToneMakerDlg::~CToneMakerDlg() = default;

CPixel16 CToneMakerDlg::GetRefColor(int k) const
{
    // Returns a copy made under the lock. The mutex is not recursive, so a caller must not already
    // hold it.
    std::lock_guard<std::mutex> lock(m_csRefs);
    return m_rgRef[k];
}

bool CToneMakerDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    const CDialogControl* pPanelPlace = GetDlgItem(IDC_PANEL_PLACE);
    const CDialogControl* pBarPlace = GetDlgItem(IDC_BAR_PLACE);
    m_opacity = FindSlider(*this, IDC_OPACITY);
    m_amount = FindSlider(*this, IDC_AMOUNT);
    if (!pPanelPlace || !pBarPlace || !m_opacity || !m_amount || !GetDlgItem(IDC_HELP))
        return false;
    const wxRect rcPlace = pPanelPlace->m_rectInParent;
    if (!m_Panel.Create(this, nullptr, ID_PANEL, rcPlace, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_Panel);
    m_Panel.SetBackground(false);
    // The ramp: the placeholder less the item band at its bottom, one pixel inside.
    wxRect rcArea(0, 0, rcPlace.width, rcPlace.height - ITEM_BAND);
    rcArea.Deflate(1);
    // The ramp is painted on the dialog's canvas, not the panel's, so the panel-relative area is
    // shifted by the placeholder's origin.
    m_rcRamp = wxRect(rcArea.x + rcPlace.x, rcArea.y + rcPlace.y, rcArea.width, rcArea.height);
    // The last part takes up the rounding: a width of 200 splits at 66 and 133, giving item widths
    // of 62, 63 and 63.
    const int nWidth = rcPlace.width, w1 = nWidth / 3, w2 = nWidth * 2 / 3;
    // For a placeholder 150 high, the ramp area covers rows 1 to 98, the items start at 101 and
    // are 49 high.
    const int nItemTop = rcArea.y + rcArea.height + ITEM_MARGIN;
    const int nItemHeight = rcPlace.height - nItemTop;
    const int rgLeft[3] = {ITEM_MARGIN, w1 + ITEM_MARGIN, w2 + ITEM_MARGIN};
    const int rgWidth[3] = {w1 - 2 * ITEM_MARGIN, w2 - w1 - 2 * ITEM_MARGIN, nWidth - w2 - 2 * ITEM_MARGIN};
    for (int k = 0; k < 3; ++k)
        if (!m_Panel.AddItem(ID_FIRST_SWATCH + static_cast<uint32_t>(k),
                             wxRect(rgLeft[k], nItemTop, rgWidth[k], nItemHeight), ITEM_KIND_BUTTON,
                             Str(SWATCH_KEYS[k]), nullptr, nullptr))
            return false;
    if (!m_opacity->SetRange(0, 100, DEFAULT_OPACITY, 1, nullptr) ||
        !m_amount->SetRange(0, 100, DEFAULT_AMOUNT, 1, nullptr))
        return false;
    if (!m_Blender.Create(this, nullptr, ID_BAR, pBarPlace->m_rectInParent, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_Blender);
    {
        // This scope must close before UpdateInterface, which takes the same lock through
        // GetRefColor and would otherwise deadlock.
        std::lock_guard<std::mutex> lock(m_csRefs);
        m_rgRef[0] = CPixel16(START_SHADOW, START_SHADOW, START_SHADOW, 65535);
        m_rgRef[1] = CPixel16(START_MID, START_MID, START_MID, 65535);
        m_rgRef[2] = CPixel16(START_HIGH, START_HIGH, START_HIGH, 65535);
    }
    UpdateInterface();
    Preview();
    return true;
}

void CToneMakerDlg::UpdateInterface()
{
    for (int k = 0; k < 3; ++k)
        if (MakeSolidSwatch(GetRefColor(k), SWATCH_WIDTH, SWATCH_HEIGHT, &m_rgSwatch[k]))
            m_Panel.SetItemIcon(ID_FIRST_SWATCH + static_cast<uint32_t>(k), &m_rgSwatch[k]);
    // The ramp follows the references.
    SetRedrawFlag();
}

void CToneMakerDlg::OnSetRefColor(int k)
{
    if (k < 0 || k > 2)
        return;
    // The picker runs without the lock held, so the render thread can go on reading the references
    // while the user chooses.
    const CPixel16 picked = HalvicPickAColor(GetRefColor(k));
    {
        std::lock_guard<std::mutex> lock(m_csRefs);
        m_rgRef[k] = CPixel16(picked.r, picked.g, picked.b, 65535);
    }
    UpdateInterface();
    Preview();
}

void CToneMakerDlg::OnPreview()
{
    // The slider pointers are null before the dialog is set up and after Free.
    if (!m_opacity)
        return;
    m_Param.m_nR = m_Blender.GetRed();
    m_Param.m_nG = m_Blender.GetGreen();
    m_Param.m_nB = m_Blender.GetBlue();
    m_Param.m_nOpacity = SliderInt(m_opacity);
    m_Param.m_nAmount = SliderInt(m_amount);
    m_Param.m_pxShadow = GetRefColor(0);
    m_Param.m_pxMid = GetRefColor(1);
    m_Param.m_pxHigh = GetRefColor(2);
    StartJob(CAlgorithmJob(m_Algorithm, m_Param), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

void CToneMakerDlg::OnOK()
{
    CFilterDialog::OnOK();
    Backup(STEP_KEY, STEP_ID, &m_Param, sizeof(m_Param));
}

bool CToneMakerDlg::RenderBaseLayer(unsigned int now)
{
    if (!CFilterDialog::RenderBaseLayer(now))
        return false;
    if (!m_opacity)
        return true;
    // Copied first, so the lock is not held while the ramp is painted.
    CPixel16 rg[3];
    for (int k = 0; k < 3; ++k)
        rg[k] = GetRefColor(k);
    // Tables that cannot be had leave the ramp unpainted for this frame.
    if (PaintToneRamp(m_bmpCavas, m_rcRamp, rg[0], rg[1], rg[2]))
        UpdateRectangle(m_rcRamp, true);
    return true;
}

bool CToneMakerDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        case CRGBBlender::MSG_BLEND_CHANGED:
        case MSG_SLIDER_CHANGED:
            Preview();
            break;
        case MSG_BUTTON_CLICKED:
            if (pMes->wParam == IDC_HELP)
                ShowDialogMessage(Str(HELP_KEY), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
            break;
        case MSG_PANEL_CLICKED:
            // Item 9002, for example, opens the picker for reference 1, the midtone.
            if (pMes->wParam >= ID_FIRST_SWATCH && pMes->wParam < ID_FIRST_SWATCH + 3)
                OnSetRefColor(static_cast<int>(pMes->wParam - ID_FIRST_SWATCH));
            break;
        default:
            break;
        }
    }
    return CFilterDialog::ProcessMessage(pMes);
}

void CToneMakerDlg::Free(bool bAll)
{
    // Cleared before the base frees its controls, so the null tests in OnPreview and
    // RenderBaseLayer stop any later use.
    m_opacity = m_amount = nullptr;
    CFilterDialog::Free(bAll);
}
