// The graduated filter dialog: the sliders, the mode pair, the blend bar, the colour buttons, the gradient sample and
// the preview and history step of the filter.
#include "Src/Dialogs/Filters/GradientDlg.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Geometry/Rotate.h"
#include "Src/Dialogs/Filters/FilterControls.h"
#include "Src/Dialogs/Filters/Swatch.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"

namespace
{
constexpr int CHILD_Z_ORDER = 2;
constexpr uint8_t ITEM_KIND_BUTTON = 1;
const char* const ITEM_KEYS[2] = {"GradientFrom", "GradientTo"};
constexpr int FULL_OPACITY = 256;
constexpr double PI = 3.14159265359;
// The sample disc: its radius is the smaller half side less this margin; its outline's half width and grey.
constexpr int DISC_MARGIN = 5;
constexpr double OUTLINE_HALF_WIDTH = 1.5;
constexpr uint8_t OUTLINE_GREY = 64;
// The sample's gradient runs over 0..100 from the disc's top to its bottom (turned by the rotation).
constexpr double SAMPLE_STEPS = 50.0;

CPixel16 Grey16(uint16_t n)
{
    return CPixel16(n, n, n, 0);
}

// Integer blend on a 0..255 scale: opacity 0 gives the back value unchanged and 255 the front
// alone. Black at opacity 75 over grey 220 gives 220 * 180 / 255 = 155. The opacity must stay
// within 0..255, or the result no longer fits the byte.
uint8_t Over(int nBack, int nFront, int nOpacity)
{
    return static_cast<uint8_t>((nBack * (255 - nOpacity) + nFront * nOpacity) / 255);
}
} // namespace

CGradientDlg::CGradientDlg()
{
    SetDefaults();
}

CGradientDlg::~CGradientDlg() = default;

// Sets only the stored state, since the constructor calls it before any control exists. A caller
// with a dialog on screen must move the sliders and call UpdateInterface itself, as OnApply does.
void CGradientDlg::SetDefaults()
{
    m_bExposureMode = true;
    m_Blender.SetColours(Grey16(0), Grey16(NEAR_WHITE));
    // Red and blue wait here while the bar shows black and near-white; SetMode puts them on the
    // bar at the first switch to colour mode.
    m_rgColorMode[0] = CPixel16(65535, 0, 0, 0);
    m_rgColorMode[1] = CPixel16(0, 0, 65535, 0);
    m_Blender.SetWeights(CColorBlender::DEFAULT_FIRST, CColorBlender::DEFAULT_BLEND, CColorBlender::DEFAULT_BLEND);
}

bool CGradientDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    m_exposure = FindSlider(*this, IDC_EXPOSURE);
    m_amount = FindSlider(*this, IDC_AMOUNT);
    m_rotate = FindSlider(*this, IDC_ROTATE);
    const CDialogControl* pSample = GetDlgItem(IDC_SAMPLE_PLACE);
    const CDialogControl* pBarPlace = GetDlgItem(IDC_BAR_PLACE);
    const CDialogControl* pPanelPlace = GetDlgItem(IDC_PANEL_PLACE);
    // All controls are checked together before the first one is used, so a layout lacking any of
    // them ends the setup here.
    if (!m_exposure || !m_amount || !m_rotate || !pSample || !pBarPlace || !pPanelPlace ||
        !FindCheckBox(*this, IDC_EXPOSURE_MODE) || !FindCheckBox(*this, IDC_COLOR_MODE))
        return false;
    // The exposure slider counts in tenths: raw -10..10 with divisor 10 stands for -1.0..1.0 Ev.
    // PrepareFilterBmp relies on this when it takes the raw value.
    if (!m_exposure->SetRange(EXPOSURE_MIN, EXPOSURE_MAX, EXPOSURE_OPEN, EXPOSURE_DIVISOR, L"Ev") ||
        !m_amount->SetRange(1, 100, AMOUNT_OPEN, 1, nullptr) || !m_rotate->SetRange(0, 360, 0, 1, nullptr))
        return false;
    m_rcSample = pSample->m_rectInParent;
    if (!m_Blender.Create(this, nullptr, ID_BAR, pBarPlace->m_rectInParent, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_Blender);
    const wxRect rcPanel = pPanelPlace->m_rectInParent;
    if (!m_Panel.Create(this, nullptr, ID_PANEL, rcPanel, CHILD_Z_ORDER))
        return false;
    m_Panel.SetBackground(false);
    const int w = rcPanel.width, h = rcPanel.height;
    // Each button takes half the panel's width, rounded down: a panel 101 wide gives two buttons
    // of 50 and leaves the last column empty.
    if (!m_Panel.AddItem(ITEM_FIRST, wxRect(0, 0, w / 2, h), ITEM_KIND_BUTTON, Str(ITEM_KEYS[0]), nullptr, nullptr) ||
        !m_Panel.AddItem(ITEM_SECOND, wxRect(w / 2, 0, w / 2, h), ITEM_KIND_BUTTON, Str(ITEM_KEYS[1]), nullptr,
                         nullptr))
        return false;
    m_Panel.SetAlign(CPanelSprite::ALIGN_ICON_ABOVE);
    AppendChild(&m_Panel);
    // Needs the panel's two items, whose icons and enabled state it sets, so it comes after
    // AddItem.
    UpdateInterface();
    Preview();
    return true;
}

// Brings the controls in line with m_bExposureMode and m_rgColorMode. The swatches come from
// m_rgColorMode and not from the bar, so in exposure mode the disabled buttons still show the
// colours that colour mode will return to.
void CGradientDlg::UpdateInterface()
{
    for (int i = 0; i < 2; ++i)
        if (MakeSolidSwatch(m_rgColorMode[i], SWATCH_WIDTH, SWATCH_HEIGHT, &m_rgSwatch[i]))
            m_Panel.SetItemIcon(i == 0 ? ITEM_FIRST : ITEM_SECOND, &m_rgSwatch[i]);
    SetCheck(FindCheckBox(*this, IDC_EXPOSURE_MODE), m_bExposureMode);
    SetCheck(FindCheckBox(*this, IDC_COLOR_MODE), !m_bExposureMode);
    if (m_exposure)
        m_exposure->Enable(m_bExposureMode);
    m_Panel.EnableItem(ITEM_FIRST, !m_bExposureMode);
    m_Panel.EnableItem(ITEM_SECOND, !m_bExposureMode);
}

void CGradientDlg::SetMode(bool bExposure)
{
    // A click on the mode already chosen changes nothing: taking the bar's black and white as the colour-mode
    // colours there would lose the picked ones.
    if (bExposure == m_bExposureMode)
    {
        // Sets both check marks again from the mode, so a click on the chosen box cannot leave the
        // pair with none or two checked.
        UpdateInterface();
        return;
    }
    m_bExposureMode = bExposure;
    if (bExposure)
    {
        // The bar's colours must be saved before SetColours replaces them with black and white;
        // the next switch to colour mode reads them back from here.
        m_rgColorMode[0] = m_Blender.GetColour(0);
        m_rgColorMode[1] = m_Blender.GetColour(1);
        m_Blender.SetColours(Grey16(0), Grey16(WHITE));
    }
    else
        m_Blender.SetColours(m_rgColorMode[0], m_rgColorMode[1]);
    UpdateInterface();
    Preview();
}

void CGradientDlg::OnSetRefColor(int i)
{
    if (m_bExposureMode || i < 0 || i > 1)
        return;
    const CPixel16 old = m_Blender.GetColour(i);
    const CPixel16 picked = HalvicPickAColor(old);
    // A cancelled picker answers with alpha 0 and the colour it was given.
    const CPixel16 colour = picked.a == 0 ? old : picked;
    // The pick is stored twice: here for the swatch and for later mode switches, and on the bar,
    // from which the sample and the filter's record take their colours.
    m_rgColorMode[i] = colour;
    // SetColours takes both colours at once, so the one not picked is read back from the bar and
    // passed unchanged.
    m_Blender.SetColours(i == 0 ? colour : m_Blender.GetColour(0), i == 1 ? colour : m_Blender.GetColour(1));
    UpdateInterface();
    Preview();
}

std::unique_ptr<CHalvicImage8> CGradientDlg::GetSample() const
{
    // Held during the copy so that PrepareFilterBmp cannot repaint the image halfway through. The
    // cast is needed because locking changes the mutex while this method is const.
    std::lock_guard<std::recursive_mutex> own(const_cast<CGradientDlg*>(this)->m_csLock);
    auto pCopy = std::make_unique<CHalvicImage8>();
    if (!m_imgSample.m_pBits || !pCopy->DuplicateFrom(&m_imgSample))
        return nullptr;
    return pCopy;
}

void PaintGradientSample(CHalvicImage8& image, const GRADIENT_SAMPLE& sample)
{
    const int W = static_cast<int>(image.m_nWidth), H = static_cast<int>(image.m_nHeight);
    if (!image.m_pBits || W <= 0 || H <= 0)
        return;
    // An 80 x 60 image gives 60 / 2 - 5 = 25. In a very small image r can be 0 or negative, which
    // is why the inside of the disc is also tested for r > 0 before dividing by it.
    const int r = std::min(W, H) / 2 - DISC_MARGIN;
    const double dAngle = sample.nAngle * PI / 180;
    const double s = std::sin(dAngle), c = std::cos(dAngle);
    const CPixel8 c1 = OpaqueSRGB8(sample.first), c2 = OpaqueSRGB8(sample.second);
    int nLight = CGradientDlg::CHECKER_LIGHT, nDark = CGradientDlg::CHECKER_DARK;
    const int a = sample.nExposureTenths;
    if (sample.bExposure && a != 0)
    {
        // Lightening is twice as steep as darkening: +10 tenths gives a factor of 2, -10 gives
        // 0.5. The greys 220 and 100 become 255 (440 capped) and 200, or 110 and 50.
        const double f = a > 0 ? 1 + a / 10.0 : 1 + a / 20.0;
        nLight = std::min(static_cast<int>(nLight * f), 255);
        nDark = std::min(static_cast<int>(nDark * f), 255);
    }
    // Amount 50 gives opacity 75 in exposure mode and 50 in colour mode. Over counts to 255, so
    // even amount 100 (150 or 100) leaves the checker showing through.
    const int nOpacity = sample.nAmount * (sample.bExposure ? 3 : 2) / 2;
    const double cx = W / 2.0, cy = H / 2.0;
    for (int y = 0; y < H; ++y)
    {
        CPixel8* pRow = image.GetBuffer(0, y);
        for (int x = 0; x < W; ++x)
        {
            const bool bLight = (x / CGradientDlg::CHECKER_CELL + y / CGradientDlg::CHECKER_CELL) % 2 == 0;
            const double dx = x - cx, dy = y - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            int nBack = bLight ? CGradientDlg::CHECKER_LIGHT : CGradientDlg::CHECKER_DARK;
            CPixel8 over(0, 0, 0, 0);
            int nAlpha = 0;
            // Tested before the inside, so the outline covers a band of 1.5 pixels on either side
            // of the radius and hides the gradient's rim. Pixels matching neither branch keep
            // opacity 0 and show the plain checker.
            if (std::fabs(d - r) < OUTLINE_HALF_WIDTH)
            {
                over = CPixel8(OUTLINE_GREY, OUTLINE_GREY, OUTLINE_GREY, 255);
                nAlpha = 255;
            }
            else if (d <= r && r > 0)
            {
                nBack = bLight ? nLight : nDark;
                // Dividing by the radius puts the disc's centre at (0, 0) and its rim at distance
                // 1, so the rotation turns around the centre and v runs from -1 to 1 whatever the
                // image size.
                double u = dx / r, v = dy / r;
                Rotate(u, v, CPointI(0, 0), s, c);
                // v = -1 gives 0, the centre 50 and v = 1 gives 100, the same percent scale as the
                // start and the share.
                const int t = static_cast<int>((v + 1) * SAMPLE_STEPS);
                if (t < sample.nStart)
                    over = c1;
                else if (t < sample.nStart + sample.nShare)
                {
                    // Reached only with a share above 0: a share of 0 is a hard edge.
                    const int g = (t - sample.nStart) * 255 / sample.nShare;
                    // With start 33 and share 33, t = 50 gives g = 17 * 255 / 33 = 131, so the mix
                    // is 124 parts of the first colour to 131 of the second. The weights add up to
                    // 255, which keeps each channel within a byte.
                    over = CPixel8(static_cast<uint8_t>(((255 - g) * c1.r + g * c2.r) / 255),
                                   static_cast<uint8_t>(((255 - g) * c1.g + g * c2.g) / 255),
                                   static_cast<uint8_t>(((255 - g) * c1.b + g * c2.b) / 255), 255);
                }
                else
                    over = c2;
                nAlpha = nOpacity;
            }
            pRow[x] = CPixel8(Over(nBack, over.r, nAlpha), Over(nBack, over.g, nAlpha), Over(nBack, over.b, nAlpha),
                              255);
        }
    }
}

void CGradientDlg::PrepareFilterBmp()
{
    const int W = m_rcSample.width, H = m_rcSample.height;
    if (!m_rotate || W <= 0 || H <= 0)
        return;
    GRADIENT_SAMPLE sample;
    sample.nAngle = SliderInt(m_rotate);
    // The bar's first share is where the blend starts and its second is how wide the blend is;
    // what remains belongs to the second colour alone.
    sample.nStart = m_Blender.GetRed();
    sample.nShare = m_Blender.GetGreen();
    sample.first = m_Blender.GetColour(0);
    sample.second = m_Blender.GetColour(1);
    sample.bExposure = m_bExposureMode;
    // The exposure slider's raw value is the exposure in tenths.
    sample.nExposureTenths = m_exposure ? m_exposure->GetRawValue() : 0;
    sample.nAmount = SliderInt(m_amount);
    {
        // RenderBaseLayer takes the same lock, so the render thread never draws a sample that is
        // being recreated or half painted. The image is recreated only when its size has changed
        // or it has no pixels.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (m_imgSample.m_nWidth != uint32_t(W) || m_imgSample.m_nHeight != uint32_t(H) || !m_imgSample.m_pBits)
            if (!m_imgSample.Create(W, H))
                return;
        PaintGradientSample(m_imgSample, sample);
    }
    SetRedrawFlag();
    m_Blender.SetRedrawFlag();
}

// Redraws the sample at once, then fills m_Param from the controls and hands it to the job. OnOK
// records this same m_Param, so a new setting must be written here to reach both the picture and
// the history.
void CGradientDlg::OnPreview()
{
    if (!m_exposure)
        return;
    PrepareFilterBmp();
    m_Param.m_nKind = m_bExposureMode ? 1 : 0;
    m_Param.m_dExposure = m_exposure->GetValue();
    m_Param.m_nAmount = SliderInt(m_amount);
    m_Param.m_nAngle = SliderInt(m_rotate);
    m_Param.m_nStart = m_Blender.GetRed();
    // The record wants the end of the blend and the sample its width: start 33 and share 33 give
    // an end of 66.
    m_Param.m_nEnd = m_Blender.GetRed() + m_Blender.GetGreen();
    m_Param.m_pxFirst = m_Blender.GetColour(0);
    m_Param.m_pxSecond = m_Blender.GetColour(1);
    StartJob(CAlgorithmJob(m_Algorithm, m_Param), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

void CGradientDlg::OnApply()
{
    CFilterDialog::OnApply();
    // Comes after the base's Apply, which thus runs with the chosen settings still in place, and
    // before the sliders move, so that the previews they cause already use the default mode and
    // colours.
    SetDefaults();
    if (m_amount)
    {
        m_amount->SetValue(AMOUNT_OPEN, true);
        m_rotate->SetValue(0, true);
        m_exposure->SetValue(0, true);
    }
    UpdateInterface();
}

void CGradientDlg::OnOK()
{
    CFilterDialog::OnOK();
    // The step is stored as the raw bytes of m_Param, so any change to the layout of _PARAM_
    // changes what the history step holds.
    Backup(STEP_KEY, STEP_ID, &m_Param, sizeof(m_Param));
}

bool CGradientDlg::RenderBaseLayer(unsigned int now)
{
    // Read before the base draws, so the test below does not depend on what that drawing leaves in
    // the flag.
    const bool bRedraw = m_bRedraw;
    const bool bDrawn = CFilterDialog::RenderBaseLayer(now);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (!bRedraw || !m_imgSample.m_pBits || !m_bmpCavas.m_pBits)
        return bDrawn;
    // Drawn after the base's layer, which would otherwise cover the sample.
    CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgSample, m_rcSample.x, m_rcSample.y, false, wxRect(),
                                    FULL_OPACITY);
    UpdateRectangle(m_rcSample, true);
    return true;
}

bool CGradientDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        case CRGBBlender::MSG_BLEND_CHANGED:
        case MSG_SLIDER_CHANGED:
            Preview();
            break;
        case MSG_PANEL_CLICKED:
            // The item numbers count only when they come from this dialog's own panel.
            if (pMes->pFrom == &m_Panel && (pMes->wParam == ITEM_FIRST || pMes->wParam == ITEM_SECOND))
                OnSetRefColor(pMes->wParam == ITEM_FIRST ? 0 : 1);
            break;
        case MSG_CHECK_CHANGED:
            // Only the box that was clicked matters, not whether it is now checked; SetMode sets
            // both marks afterwards.
            if (pMes->wParam == IDC_COLOR_MODE)
                SetMode(false);
            else if (pMes->wParam == IDC_EXPOSURE_MODE)
                SetMode(true);
            break;
        default:
            break;
        }
    }
    return CFilterDialog::ProcessMessage(pMes);
}

void CGradientDlg::Free(bool bAll)
{
    // Cleared before the base frees the dialog, so no slider pointer outlives its control;
    // PrepareFilterBmp and OnPreview return early once these are null.
    m_exposure = m_amount = m_rotate = nullptr;
    CFilterDialog::Free(bAll);
}
