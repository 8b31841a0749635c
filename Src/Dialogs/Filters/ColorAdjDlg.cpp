// The colour adjustment dialog: the two forms, the hue range and the marker strips beside the balance sliders.
#include "Src/Dialogs/Filters/ColorAdjDlg.h"

#include <algorithm>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Dialogs/Filters/FilterControls.h"

namespace
{
// Looks up the layout's controls, places the range selector under its check box and turns control
// messages into previews of one parameter record. ProcessMessage switches m_bColorBalance when a
// form button is pressed, lets UpdateInterface bring the controls in line with it, then asks for a
// preview, for which OnPreview fills m_Param from the controls. OnOK stores that same record as
// the history step. The control pointers are set in OnInitDialog and cleared in Free, so methods
// that can run outside that span test them first. RenderBaseLayer reads the form flag from the
// render thread, hence its atomic type.
constexpr int RANGE_Z_ORDER = 2;

// Fills a rectangle of the canvas (clipped to it) with an opaque colour.
void FillOpaque(CHalvicImage8& canvas, const wxRect& rc, uint8_t r, uint8_t g, uint8_t b)
{
    // Clipping both ends keeps GetBuffer inside the canvas: x -5 with width 20 fills columns 0 to
    // 14. A rectangle wholly outside leaves the loops empty.
    const int nLeft = std::max(rc.x, 0), nTop = std::max(rc.y, 0);
    const int nRight = std::min(rc.x + rc.width, static_cast<int>(canvas.m_nWidth));
    const int nBottom = std::min(rc.y + rc.height, static_cast<int>(canvas.m_nHeight));
    for (int y = nTop; y < nBottom; ++y)
        for (int x = nLeft; x < nRight; ++x)
        {
            CPixel8& px = *canvas.GetBuffer(x, y);
            px.r = r;
            px.g = g;
            px.b = b;
            px.a = 255;
        }
}
} // namespace

CColorAdjDlg::CColorAdjDlg() = default;

CColorAdjDlg::~CColorAdjDlg() = default;

bool CColorAdjDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    m_bColorBalance = false;
    m_red = FindSlider(*this, IDC_RED);
    m_green = FindSlider(*this, IDC_GREEN);
    m_blue = FindSlider(*this, IDC_BLUE);
    m_hue = FindSlider(*this, IDC_HUE);
    m_sat = FindSlider(*this, IDC_SAT);
    m_lum = FindSlider(*this, IDC_LUM);
    m_pBalance = FindCheckBox(*this, IDC_BALANCE);
    m_pHSL = FindCheckBox(*this, IDC_HSL);
    m_pRange = FindCheckBox(*this, IDC_RANGE);
    if (!m_red || !m_green || !m_blue || !m_hue || !m_sat || !m_lum || !m_pBalance || !m_pHSL || !m_pRange)
        return false;
    for (CSliderSprite* p : {m_red, m_green, m_blue, m_hue, m_sat, m_lum})
        if (!p->SetRange(SLIDER_MIN, SLIDER_MAX, 0, 1, nullptr))
            return false;
    // Cleared before UpdateInterface, so the range selector starts disabled.
    m_pRange->SetCheck(false);
    const wxRect& rcBox = m_pRange->m_rectInParent;
    // A box at (10, 200), 180 wide and 20 high, puts the selector at (30, 230), 150 wide and 32
    // high.
    const wxRect rcRange(rcBox.x + RANGE_LEFT_INSET, rcBox.y + rcBox.height + RANGE_GAP,
                         rcBox.width - RANGE_LEFT_INSET - RANGE_RIGHT_INSET, RANGE_HEIGHT);
    if (!m_RangeSelector.Create(this, nullptr, ID_RANGE_SELECTOR, rcRange, RANGE_Z_ORDER))
        return false;
    AppendChild(&m_RangeSelector);
    UpdateInterface();
    return true;
}

bool CColorAdjDlg::IsRangeOn() const
{
    // Without the box, before OnInitDialog or after Free, the range counts as off.
    return m_pRange && m_pRange->IsCheck();
}

void CColorAdjDlg::UpdateInterface()
{
    const bool bBalance = m_bColorBalance;
    for (CSliderSprite* p : {m_red, m_green, m_blue})
        if (p)
            p->Enable(bBalance);
    for (CSliderSprite* p : {m_hue, m_sat, m_lum})
        if (p)
            p->Enable(!bBalance);
    // Both buttons are set from the one flag, so exactly one shows as chosen, also after a press
    // on the button already chosen.
    SetCheck(m_pBalance, bBalance);
    SetCheck(m_pHSL, !bBalance);
    m_RangeSelector.Enable(IsRangeOn());
    m_RangeSelector.SetRedrawFlag();
    SetRedrawFlag();
}

void CColorAdjDlg::OnPreview()
{
    if (!m_red)
        return;
    // The flag is read once, so all six values and the mode in the record belong to the same form.
    const bool bBalance = m_bColorBalance;
    m_Param.m_bColorBalance = bBalance ? 1 : 0;
    // Only the chosen form's values go into the record; the other form's sliders keep theirs for a switch back.
    m_Param.m_nRed = bBalance ? SliderInt(m_red) : 0;
    m_Param.m_nGreen = bBalance ? SliderInt(m_green) : 0;
    m_Param.m_nBlue = bBalance ? SliderInt(m_blue) : 0;
    m_Param.m_nHue = bBalance ? 0 : SliderInt(m_hue);
    m_Param.m_nSat = bBalance ? 0 : SliderInt(m_sat);
    m_Param.m_nLum = bBalance ? 0 : SliderInt(m_lum);
    // The marks are written with the box off too; the algorithm then does not read them.
    m_Param.m_bUseRange = IsRangeOn() ? 1 : 0;
    std::copy_n(m_RangeSelector.GetLocate(), CRangeSelector::MARKS, m_Param.m_nRange);
    m_Param.m_nOffset = m_RangeSelector.GetOffset();
    StartJob(CAlgorithmJob(m_Algorithm, m_Param), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

void CColorAdjDlg::OnOK()
{
    // m_Param is not refilled from the controls here; the step gets the values that the last
    // OnPreview wrote.
    CFilterDialog::OnOK();
    Backup(STEP_KEY, STEP_ID, &m_Param, sizeof(m_Param));
}

void CColorAdjDlg::ResetParameters()
{
    // The chosen form, the range box and the marks stay as they are.
    for (CSliderSprite* p : {m_red, m_green, m_blue, m_hue, m_sat, m_lum})
        if (p)
            p->SetValue(0, false);
}

bool CColorAdjDlg::RenderBaseLayer(unsigned int now)
{
    // False from the base means that nothing was redrawn, so the strips already on the canvas
    // still stand.
    const bool bDrawn = CFilterDialog::RenderBaseLayer(now);
    if (!bDrawn || !m_red || !m_bmpCavas.m_pBits)
        return bDrawn;
    const uint8_t e = m_bColorBalance ? STRIP_ON : STRIP_OFF;
    const struct
    {
        const CSliderSprite* pSlider;
        uint8_t rgLeft[3];  // r, g, b of the strip left of the slider
        uint8_t rgRight[3]; // and right of it
    } rgStrips[] = {
        {m_red, {e, 0, 0}, {0, e, e}},
        {m_green, {0, e, 0}, {e, 0, e}},
        {m_blue, {0, 0, e}, {e, e, 0}},
    };
    for (const auto& s : rgStrips)
    {
        const wxRect& rc = s.pSlider->m_rectInParent;
        // The left strip begins 25 pixels before the slider and is 20 wide, which leaves the same
        // 5-pixel gap as on the right. For a slider at x 100, 150 wide, the strips cover columns
        // 75 to 94 and 255 to 274.
        FillOpaque(m_bmpCavas, wxRect(rc.x - STRIP_LEFT_GAP, rc.y, STRIP_WIDTH, rc.height), s.rgLeft[0], s.rgLeft[1],
                   s.rgLeft[2]);
        FillOpaque(m_bmpCavas, wxRect(rc.x + rc.width + STRIP_RIGHT_GAP, rc.y, STRIP_WIDTH, rc.height), s.rgRight[0],
                   s.rgRight[1], s.rgRight[2]);
    }
    return true;
}

bool CColorAdjDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        case MSG_SLIDER_CHANGED:
        case MSG_RANGE_CHANGED:
            Preview();
            break;
        case MSG_CHECK_CHANGED:
            // The pressed button alone decides the form; its check state is not looked at. The
            // range box leaves the form unchanged.
            if (pMes->wParam == IDC_BALANCE || pMes->wParam == IDC_HSL)
                m_bColorBalance = pMes->wParam == IDC_BALANCE;
            if (pMes->wParam == IDC_BALANCE || pMes->wParam == IDC_HSL || pMes->wParam == IDC_RANGE)
            {
                UpdateInterface();
                Preview();
            }
            break;
        default:
            break;
        }
    }
    // The base gets the message in each case, handled above or not.
    return CFilterDialog::ProcessMessage(pMes);
}

void CColorAdjDlg::Free(bool bAll)
{
    // The pointers go before the base frees its part, so a later OnPreview, ResetParameters or
    // RenderBaseLayer finds null and leaves the controls alone.
    m_red = m_green = m_blue = m_hue = m_sat = m_lum = nullptr;
    m_pBalance = m_pHSL = m_pRange = nullptr;
    CFilterDialog::Free(bAll);
}
