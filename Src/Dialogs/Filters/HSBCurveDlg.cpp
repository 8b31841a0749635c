// The hue, saturation and brightness curves dialog: the channels, the points kept for each, the curves, the pick of
// a reference hue, the preview and the history step.
#include "Src/Dialogs/Filters/HSBCurveDlg.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Filters/CanvasLines.h"
#include "Src/Dialogs/Filters/FilterControls.h"

namespace
{
// The order follows the channel numbers: entry i belongs to channel CHANNEL_HUE + i, for the
// button's text as well as for the menu commands.
const char* const CHANNEL_KEYS[CHSBCurveDlg::CHANNELS] = {"dlgHue", "dlgSat", "dlgLumin"};
constexpr int CHILD_Z_ORDER = 2;
const wxRect MENU_RECT(0, 0, 100, 100);
constexpr int CHANNEL_MENU_Z_ORDER = 201;
constexpr int LEVEL_MAX = 65535;
constexpr uint8_t ITEM_KIND_TOGGLE = 2;
const wxRect PICK_ITEM(0, 0, 30, 30);
// The marker: the indicator picture of this index (12 pixels), its line's grey, the box's edges it keeps off (left
// and top, right and bottom) and how far right of the pick panel's left edge the line meets it.
constexpr int MARKER_ICON = 12;
constexpr int MARKER_SIZE = 12;
constexpr int MARKER_HALF = 6;
constexpr uint8_t LINE_GREY = 230;
constexpr int MARKER_INSET_NEAR = 6;
constexpr int MARKER_INSET_FAR = 7;
constexpr int LINE_PANEL_X = 8;
} // namespace

CHSBCurveDlg::CHSBCurveDlg() : m_picker(CPixel16(0, 0, 0, 0), PICK_RADIUS) {}

CHSBCurveDlg::~CHSBCurveDlg() = default;

bool CHSBCurveDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    const CDialogControl* pCurvePlace = GetDlgItem(IDC_CURVE_PLACE);
    const CDialogControl* pPickPlace = GetDlgItem(IDC_PICK_PLACE);
    m_pChannel = dynamic_cast<CSButton*>(GetDlgItem(IDC_CHANNEL));
    // The cast also gives null when control 1124 exists but is not a button, so that layout is
    // refused here too.
    if (!pCurvePlace || !pPickPlace || !m_pChannel)
        return false;
    if (!m_CurveBox.Create(this, nullptr, ID_CURVE_BOX, pCurvePlace->m_rectInParent, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_CurveBox);
    if (!m_picker.Create(*this, pPickPlace->m_rectInParent, ITEM_PICK, PICK_ITEM, ITEM_KIND_TOGGLE, ID_PICK_PANEL))
        return false;
    if (!m_menuChannel.Create(nullptr, GetTopWnd(), ID_CHANNEL_MENU, MENU_RECT, CHANNEL_MENU_Z_ORDER))
        return false;
    m_pChannel->SetComboMode();
    m_CurveBox.SetWorkingMode(CCurveBox::BIT_MODE_16, CCurveBox::RANGE_16, 0, LEVEL_MAX);
    try
    {
        // The curves need their full size before Reset, which hands the box a pointer into this
        // vector. Nothing resizes it again until Free, so the pointer stays valid.
        m_rgCurves.assign(size_t(CHANNELS) * CURVE_SIZE, HSB_CURVE_NEUTRAL);
        m_pPreview = std::make_unique<CHSBCurve::_PARAM_>();
    }
    catch (const std::bad_alloc&)
    {
        m_rgCurves.clear();
        m_pPreview.reset();
        return false;
    }
    Reset();
    // The neutral curves' preview: the dialog opens as every filter dialog does, with its result shown.
    Preview();
    return true;
}

void CHSBCurveDlg::Reset()
{
    // Held over the whole reset, so the box is not drawn with a mix of old and neutral state. The
    // lock is recursive because SetChannel takes it again.
    std::lock_guard<std::recursive_mutex> own(m_CurveBox.m_csLock);
    m_CurveBox.m_bSmooth = true;
    m_CurveBox.m_pSource = nullptr;
    for (auto& rgChannel : m_rgPoints)
    {
        // All 15 slots are cleared, so the two behind the 13 points set below hold default points.
        std::fill(std::begin(rgChannel), std::end(rgChannel), CCurveBox::_CTRL_POINT_());
        for (int j = 0; j < CHSBCurveBox::POINTS; ++j)
        {
            // The 13 points make 12 intervals: j = 1 gives 65536 / 12 = 5461 and j = 6 gives
            // 32768. The last would give 65536, one above LEVEL_MAX, so it is set apart.
            rgChannel[j].x = j == CHSBCurveBox::POINTS - 1 ? LEVEL_MAX : j * 65536 / (CHSBCurveBox::POINTS - 1);
            rgChannel[j].y = HSB_CURVE_NEUTRAL;
            rgChannel[j].nKind = CCurveBox::POINT_VERTICAL;
        }
    }
    std::fill(m_rgCurves.begin(), m_rgCurves.end(), HSB_CURVE_NEUTRAL);
    m_CurveBox.m_pCompanion = m_rgCurves.empty() ? nullptr : m_rgCurves.data();
    // Nothing is kept here: the box still holds the points from before the reset, and keeping them
    // would overwrite the neutral ones just stored.
    SetChannel(CHSBCurveBox::CHANNEL_SATURATION, false);
    UpdateInterface();
}

void CHSBCurveDlg::SetChannel(int nChannel, bool bKeep)
{
    // The channel less CHANNEL_HUE indexes m_rgPoints, so a number outside the three channels must
    // stop here.
    if (nChannel < CHSBCurveBox::CHANNEL_HUE || nChannel > CHSBCurveBox::CHANNEL_LIGHTNESS)
        return;
    std::lock_guard<std::recursive_mutex> own(m_CurveBox.m_csLock);
    // This has to come before m_nChannel changes, because the old number says which row of
    // m_rgPoints the box's points belong to.
    if (bKeep)
        m_CurveBox.KeepPoints(m_rgPoints[m_CurveBox.m_nChannel - CHSBCurveBox::CHANNEL_HUE], POINT_SLOTS);
    m_CurveBox.m_nChannel = nChannel;
    m_CurveBox.LoadPoints(m_rgPoints[nChannel - CHSBCurveBox::CHANNEL_HUE], POINT_SLOTS);
    m_CurveBox.UpdateCurve(true);
}

CPixel16 CHSBCurveDlg::GetReference() const
{
    // The cast is needed to take the lock in a const method. RenderBaseLayer already holds the
    // same lock when it gets here through GetMarkerX, which works because it is recursive.
    std::lock_guard<std::recursive_mutex> own(const_cast<CHSBCurveDlg*>(this)->m_csLock);
    return m_clrReference;
}

void CHSBCurveDlg::UpdateInterface()
{
    if (m_pChannel)
        m_pChannel->SetText(Str(CHANNEL_KEYS[m_CurveBox.m_nChannel - CHSBCurveBox::CHANNEL_HUE]));
    m_picker.UpdateSwatch();
}

void CHSBCurveDlg::OnChannelChange()
{
    if (!m_pChannel)
        return;
    // The chosen entry comes back to ProcessMessage as MSG_MENU_COMMAND with 205, 206 or 207.
    PopupChoiceMenu(*this, m_menuChannel, *m_pChannel, CHANNEL_COMMAND + CHSBCurveBox::CHANNEL_HUE, CHANNEL_KEYS,
                    CHANNELS);
}

void CHSBCurveDlg::OnPreview()
{
    // Both are empty when OnInitDialog could not get the memory, and the curves are empty again
    // after Free.
    if (m_rgCurves.empty() || !m_pPreview)
        return;
    // The worker reads its own copy, so a curve the main thread changes meanwhile never reaches a running job.
    std::copy(m_rgCurves.begin(), m_rgCurves.end(), m_pPreview->rgCurve);
    StartJob(CAlgorithmJob(m_Algorithm, *m_pPreview), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

void CHSBCurveDlg::OnApply()
{
    CFilterDialog::OnApply();
    Reset();
}

void CHSBCurveDlg::OnOK()
{
    CFilterDialog::OnOK();
    // Without curves there is nothing to record, so the base's OK stands alone.
    if (m_rgCurves.empty())
        return;
    const std::vector<uint8_t> rgRecord = MakeHSBCurveStepRecord(m_rgCurves.data());
    Backup(STEP_KEY, STEP_ID, rgRecord.data(), static_cast<int>(rgRecord.size()));
}

bool CHSBCurveDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        case MSG_CURVE_CHANGED:
            if (pMes->pFrom == &m_CurveBox && !m_rgCurves.empty())
            {
                {
                    // The box draws the curves under its lock.
                    std::lock_guard<std::recursive_mutex> own(m_CurveBox.m_csLock);
                    // Each channel owns one block of 65536 entries: saturation, channel 6, gives
                    // table 1 and starts at entry 65536.
                    const size_t nTable = size_t(m_CurveBox.m_nChannel - CHSBCurveBox::CHANNEL_HUE);
                    // Only a curve of exactly one table's length is taken; a longer one would run
                    // into the next channel's table or past the end.
                    if (m_CurveBox.m_rgCurve.size() == CURVE_SIZE)
                        std::copy(m_CurveBox.m_rgCurve.begin(), m_CurveBox.m_rgCurve.end(),
                                  m_rgCurves.begin() + std::ptrdiff_t(nTable * CURVE_SIZE));
                }
                Preview();
            }
            break;
        case MSG_PANEL_CLICKED:
            m_picker.OnPanelClick(*pMes);
            break;
        case CSPicView::MSG_PICVIEW_NOTIFY:
            if (m_picker.OnViewClick(*pMes))
            {
                {
                    // The render thread reads the colour through GetReference, so the lock covers
                    // just this assignment and is released before the interface is updated.
                    std::lock_guard<std::recursive_mutex> own(m_csLock);
                    m_clrReference = m_picker.GetColour();
                }
                UpdateInterface();
                // RenderBaseLayer draws the marker only on a pass that starts with the redraw flag
                // set, so a new colour needs this to show.
                SetRedrawFlag();
            }
            break;
        case MSG_BUTTON_CLICKED:
            if (pMes->wParam == IDC_RESET)
            {
                // Reset changes the curves without starting a job, so the preview is asked for
                // separately.
                Reset();
                Preview();
            }
            else if (pMes->wParam == IDC_CHANNEL)
                OnChannelChange();
            break;
        case MSG_MENU_COMMAND:
            if (pMes->wParam >= CHANNEL_COMMAND + CHSBCurveBox::CHANNEL_HUE &&
                pMes->wParam <= CHANNEL_COMMAND + CHSBCurveBox::CHANNEL_LIGHTNESS)
            {
                // Command 206 becomes channel 6. The points of the channel left are kept, so its
                // edits are there on return. The curves do not change, so no preview is needed.
                SetChannel(int(pMes->wParam - CHANNEL_COMMAND), true);
                UpdateInterface();
            }
            break;
        default:
            break;
        }
    }
    // The base sees every message, including those handled above.
    return CFilterDialog::ProcessMessage(pMes);
}

int CHSBCurveDlg::GetMarkerX() const
{
    const CPixel16 reference = GetReference();
    // The initial colour is all zeros, and a grey of zero is taken as no reference.
    if (reference.GetGray2() == 0)
        return -1;
    // The conversion works in place, so it runs on a copy; afterwards the r field holds the hue.
    CPixel16 hsl = reference;
    CColorSpace::RGBToHSL(&hsl, 1);
    const wxRect& rcBox = m_CurveBox.m_rectInParent;
    const int nLeft = rcBox.x + MARKER_INSET_NEAR;
    const int nWidth = rcBox.width - MARKER_INSET_NEAR - MARKER_INSET_FAR;
    // Hue 0 falls on nLeft and 65535 on nLeft + nWidth. With the box at x 10 and 269 wide, nLeft
    // is 16 and nWidth 256, so hue 32768 gives 16 + 128 = 144. The 64-bit product cannot overflow
    // for large widths.
    return nLeft + static_cast<int>(int64_t(hsl.r) * nWidth / LEVEL_MAX);
}

bool CHSBCurveDlg::RenderBaseLayer(unsigned int now)
{
    // Taken before the base draws, so the choice below rests on the flag this pass started with.
    const bool bRedraw = m_bRedraw;
    const bool bDrawn = CFilterDialog::RenderBaseLayer(now);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    const int x = GetMarkerX();
    if (!bRedraw || x < 0 || !m_bmpCavas.m_pBits)
        return bDrawn;
    const wxRect& rcBox = m_CurveBox.m_rectInParent;
    const wxRect& rcPanel = m_picker.GetPanel().m_rectInParent;
    const int y0 = rcBox.y + rcBox.height - 1;
    const int yp = rcPanel.y - 1, xp = rcPanel.x + LINE_PANEL_X;
    // The row halfway between the marker's lower end and the panel: with y0 = 220 and yp = 280 it
    // is (220 + 280 + 12) / 2 = 256.
    const int ym = (y0 + yp + MARKER_SIZE) / 2;
    const CHalvicImageList& icons = g_App.m_BasicRes.m_listIcons;
    // With too few indicator pictures loaded, only the line is drawn.
    if (MARKER_ICON < icons.Size())
        CBasicImageResource::BlendImage(&m_bmpCavas, icons[MARKER_ICON], x - MARKER_HALF, y0, true, wxRect(), 256);
    const CPixel8 line(LINE_GREY, LINE_GREY, LINE_GREY, 255);
    CanvasLines::Vertical(m_bmpCavas, x, y0 + MARKER_SIZE, ym + 1, line);
    // The marker can lie on either side of xp, so min and max put the ends in rising order.
    CanvasLines::Horizontal(m_bmpCavas, std::min(x, xp), std::max(x, xp) + 1, ym, line);
    CanvasLines::Vertical(m_bmpCavas, xp, ym, yp + 1, line);
    UpdateRectangle(wxRect(), true);
    // The canvas has changed here, whatever the base reported.
    return true;
}

void CHSBCurveDlg::Free(bool bAll)
{
    {
        // The box must lose its pointer before the vector gives up its memory, and under the lock,
        // or a drawing pass could read freed curves.
        std::lock_guard<std::recursive_mutex> own(m_CurveBox.m_csLock);
        m_CurveBox.m_pCompanion = nullptr;
    }
    m_rgCurves.clear();
    m_rgCurves.shrink_to_fit();
    m_pChannel = nullptr;
    m_menuChannel.Free(bAll);
    CFilterDialog::Free(bAll);
}
