// The lens blur dialog: aperture bar, depth modes with their depth picture and guides, and the depth mask.
#include "Src/Dialogs/Filters/LensBlurDlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"

namespace
{
// Runs a blur whose strength can vary over the picture and shows that variation in a small depth
// picture. Control and menu messages arrive in ProcessMessage and presses on the depth picture in
// OnLButtonDown; both change members and ask for a preview, and OnPreview turns members and slider
// values into m_Param and starts the job. RawDepth and DepthDiameter hold the depth formula, which
// MakeDepthMask spreads over m_DepthMask. RenderBaseLayer draws guides from the same m_ptFocus and
// m_nHorizon, so both sides use m_csLock. OnInitDialog has to succeed first, as it finds the
// controls and makes the thumbnail.
const wchar_t* const APERTURE_FILE = L"aperture.png";
const char* const STEP_KEY = "hisLensBlur";
// Indexed by m_nDepthMode, so the order must follow MODE_PLAIN, MODE_TUNNEL, MODE_HORIZON; a
// further mode needs a key here and a wider command range.
const char* const MODE_KEYS[] = {"depthPlain", "depthTunnel", "depthHorizon"};
constexpr uint16_t UNREPLAYABLE_STEP = 0;
const double PI = 3.1415926536;
constexpr int DEGREES = 360;

// The depth picture: the thumbnail over the skin's sixth grey, faintly.
constexpr int DARK_SKIN_GREY = 5;
constexpr int OPAQUE = 255;
// About a quarter: 64 of 255.
constexpr int THUMB_OPACITY = 64;
constexpr int THUMB_SAMPLES = 2;
constexpr int TO_8BIT_SRGB = 1;
const CPixel16 WHITE16(65535, 65535, 65535, 65535);
// Guides: one pixel wide, solid.
constexpr int GUIDE_WIDTH_TENTHS = 10;
constexpr int SOLID = 0;
const CPixel8 GUIDE_LIGHT(230, 230, 230, 255);
const CPixel8 GUIDE_GREY(128, 128, 128, 255);
constexpr int PLANE_INSET = 2;
constexpr int PLANE_DIVISIONS = 6;
// Successive guides close in on the focus point or the horizon by this factor until below the last share.
constexpr double GUIDE_SHARE_START = 0.6;
constexpr double GUIDE_SHARE_FACTOR = 0.6;
// The shares run 0.6, 0.36, 0.216, 0.13 and 0.078; the next, 0.047, lies below this limit and ends
// the series after five.
constexpr double GUIDE_SHARE_LAST = 0.05;

const wxRect MENU_RECT(0, 0, 100, 100);
constexpr int DEPTH_MENU_Z_ORDER = 201;

// The depth formula's constants: the raw depth runs 0..255 over the way to the edge (of 1001 thousandths); the
// diameter grows with the ratio of (285 - raw) to (focus depth + 30), reaching the full diameter at 11.
constexpr int RAW_DEPTH_MAX = 255;
// One more than the largest thousandth, so that subtracting a focus point or horizon of up to 1000
// leaves a divisor of at least 1.
constexpr int DEPTH_EDGE = 1001;
constexpr double DEPTH_OFFSET = 30.0;
constexpr double RATIO_STEPS = 10.0;
constexpr int FOCUS_PERCENT = 100;
} // namespace

// ==================================================================== the depth mask

int CLensBlurDlg::RawDepth(const DEPTH_SETTINGS& s, int px, int py)
{
    // px plays no part in this mode. With the horizon at 500, row 499 gives 0 and row 750 gives
    // 255 * 250 / 501, cut to 127.
    if (s.nMode == MODE_HORIZON)
        return py < s.nHorizon ? 0
                               : static_cast<int>(RAW_DEPTH_MAX * double(py - s.nHorizon) / (DEPTH_EDGE - s.nHorizon));
    const int fx = s.ptFocus.x, fy = s.ptFocus.y;
    // The strict comparison sends px == fx to the second divisor, so a focus point at 0 never
    // divides by 0. With fx at 500, px 250 gives 250 / 500 = 0.5 and px 750 gives 250 / 501, just
    // under it.
    const double dx = std::abs(fx - px) / double(px < fx ? fx : DEPTH_EDGE - fx);
    const double dy = std::abs(fy - py) / double(py < fy ? fy : DEPTH_EDGE - fy);
    // Taking the larger share makes points of equal depth lie on rectangles around the focus
    // point, the shape DrawTunnel shows.
    return static_cast<int>(RAW_DEPTH_MAX * std::max(dx, dy));
}

// Divides the larger of two distances by the smaller, so the blur grows on both sides of the sharp
// depth. With radius 8 and focus 0, b is 30: raw 255 gives a = 30, ratio 1 and diameter 0, while
// raw 0 gives a = 285, ratio 9.5, q = 0.85 and 13.6, rounded to 14.
int CLensBlurDlg::DepthDiameter(int nRawDepth, int nFocus, int nRadius)
{
    const double a = RAW_DEPTH_MAX + DEPTH_OFFSET - nRawDepth;
    // The integer division cuts toward zero: focus -10 gives -25 and b = 5, so b stays positive
    // over the slider's whole range. As a is at least 30, the ratio is then 6 or more and no raw
    // depth comes out sharp.
    const double b = nFocus * RAW_DEPTH_MAX / FOCUS_PERCENT + DEPTH_OFFSET;
    const double q = std::min((std::max(a, b) / std::min(a, b) - 1) / RATIO_STEPS, 1.0);
    return static_cast<int>(2 * nRadius * q + 0.5);
}

bool CLensBlurDlg::MakeDepthMask(const DEPTH_SETTINGS& s, int nWidth, int nHeight, CChannel8* pMask)
{
    if (!pMask || s.nMode == MODE_PLAIN || nWidth <= 0 || nHeight <= 0 ||
        !pMask->Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)))
        return false;
    // The raw depth is the larger of a column's and a row's own (truncation keeps the order), and the diameter
    // depends on the raw depth alone: two lines of raw depths and one table of diameters make every pixel one
    // look-up.
    uint8_t rgDiameter[RAW_DEPTH_MAX + 1];
    // The radius slider ends at 64, so a diameter is at most 128 and fits the byte; a radius above
    // 127 would wrap round.
    for (int r = 0; r <= RAW_DEPTH_MAX; r++)
        rgDiameter[r] = static_cast<uint8_t>(DepthDiameter(r, s.nFocus, s.nRadius));
    // Stays zero in horizon mode, where the rows are filled without reading it. In tunnel mode,
    // passing the focus point's own y makes the share down 0 and leaves the column's depth.
    std::vector<uint8_t> rgColumn(static_cast<size_t>(nWidth), 0);
    if (s.nMode == MODE_TUNNEL)
        for (int x = 0; x < nWidth; x++)
            rgColumn[size_t(x)] =
                static_cast<uint8_t>(RawDepth(s, int(int64_t(x) * PER_MILLE / nWidth), s.ptFocus.y));
    for (int y = 0; y < nHeight; y++)
    {
        // Widened before multiplying, because y * 1000 no longer fits an int from 2147484 rows on.
        // Row 300 of 1200 becomes 250.
        const int py = int(int64_t(y) * PER_MILLE / nHeight);
        // The focus point's own x makes the share across 0, leaving the row's depth.
        const int nRow = RawDepth(s, s.nMode == MODE_TUNNEL ? s.ptFocus.x : 0, py);
        // Rows are addressed as nWidth bytes each without padding, so the plane from Create has to
        // be laid out that way.
        uint8_t* pOut = pMask->m_pBits + size_t(y) * size_t(nWidth);
        if (s.nMode == MODE_HORIZON)
            std::memset(pOut, rgDiameter[nRow], size_t(nWidth));
        else
            for (int x = 0; x < nWidth; x++)
                pOut[x] = rgDiameter[std::max<int>(rgColumn[size_t(x)], nRow)];
    }
    return true;
}

double CLensBlurDlg::ApertureAngle(double dDegrees)
{
    // A turn of 90 gives pi + pi / 2, about 4.712; 0 and 360 lie one full circle apart and give
    // the same direction.
    return PI + dDegrees * PI * 2 / DEGREES;
}

// ==================================================================== opening

CLensBlurDlg::CLensBlurDlg() = default;

CLensBlurDlg::~CLensBlurDlg() = default;

// The order matters: the base opens first so that the controls can be looked up, m_rcDepth is set
// before MakeThumb scales to it, and the preview comes last, when the sliders have their ranges.
// Any failure returns at once and skips the later steps.
bool CLensBlurDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    m_radius = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_RADIUS));
    m_highlight = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_HIGHLIGHT));
    m_focus = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_FOCUS));
    m_rotate = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_ROTATE));
    m_depth = dynamic_cast<CSButton*>(GetDlgItem(IDC_DEPTH));
    const _CTRL_INFO_* pBarPlace = GetCtrlInfo(IDC_APERTURE_AREA);
    const _CTRL_INFO_* pDepthPlace = GetCtrlInfo(IDC_DEPTH_AREA);
    // The two area items serve as placeholders: their rectangles place the aperture bar and the
    // depth picture.
    if (!m_radius || !m_highlight || !m_focus || !m_rotate || !m_depth || !pBarPlace || !pDepthPlace ||
        !m_radius->SetRange(RADIUS_MIN, RADIUS_MAX, RADIUS_START, 1, L"") ||
        !m_focus->SetRange(FOCUS_MIN, FOCUS_MAX, FOCUS_START, 1, L"") ||
        !m_rotate->SetRange(ROTATE_MIN, ROTATE_MAX, ROTATE_START, 1, L""))
        return false;
    m_depth->SetComboMode();
    if (CDialogControl* pHidden = GetDlgItem(IDC_HIDDEN))
        pHidden->ShowSprite(false);
    if (!m_ApertureBar.Create(this, ID_APERTURE_BAR, pBarPlace->rect, APERTURE_FILE, APERTURE_COLUMNS,
                              APERTURE_ROWS) ||
        !m_DepthMenu.Create(nullptr, GetTopWnd(), ID_DEPTH_MENU, MENU_RECT, DEPTH_MENU_Z_ORDER))
        return false;
    m_ptFocus = wxPoint(PER_MILLE / 2, PER_MILLE / 2);
    m_nHorizon = PER_MILLE / 2;
    m_rcDepth = pDepthPlace->rect;
    if (!MakeThumb())
        return false;
    UpdateInterface();
    SetRedrawFlag();
    Preview();
    return true;
}

bool CLensBlurDlg::MakeThumb()
{
    m_Thumb.Free();
    COVDoc* pDoc = GetDoc();
    if (!pDoc || m_rcDepth.width <= 0 || m_rcDepth.height <= 0)
        return false;
    CHalvicImage16 flat;
    CHalvicImage8 flat8;
    // Each stage feeds the next and a failure stops the chain. Width and height are scaled
    // separately to fill m_rcDepth, so the thumbnail need not keep the document's proportions,
    // which matches positions measured in thousandths of each side.
    return pDoc->GetFlatImage(&flat, /*bVisibleOnly=*/true, WHITE16) && flat.To8Bit(&flat8, TO_8BIT_SRGB) &&
           FastSubSampleResize(&flat8, &m_Thumb, m_rcDepth.width, m_rcDepth.height, THUMB_SAMPLES, CRectI());
}

void CLensBlurDlg::UpdateInterface()
{
    if (m_depth)
        m_depth->SetText(Str(MODE_KEYS[m_nDepthMode]));
    m_ApertureBar.Check(m_nAperture);
    if (m_focus)
        m_focus->Enable(m_nDepthMode > MODE_PLAIN);
}

void CLensBlurDlg::OnDepthMode()
{
    if (!m_depth)
        return;
    // Emptied before it is filled again, so that opening the menu twice does not list the modes
    // twice.
    m_DepthMenu.Free(false);
    for (int nMode = MODE_PLAIN; nMode <= MODE_HORIZON; nMode++)
        m_DepthMenu.AddMenuItemI(nullptr, MODE_COMMAND_FIRST + uint32_t(nMode), Str(MODE_KEYS[nMode]), nullptr,
                                 nullptr, nullptr, 0);
    const wxRect rc = m_depth->m_rectInParent;
    // Passing this dialog as the target brings the choice back to ProcessMessage as
    // MSG_MENU_COMMAND.
    PopupMenu(GetTopWnd(), &m_DepthMenu, ClientToTop(wxPoint(rc.x + rc.width, rc.y)), /*bDown=*/true,
              /*bRight=*/false, this);
}

// ==================================================================== preview

int CLensBlurDlg::SliderInt(const CSliderSprite* pSlider) const
{
    // Cuts toward zero, so -9.7 becomes -9; a missing slider counts as 0.
    return pSlider ? static_cast<int>(pSlider->GetValue()) : 0;
}

CLensBlurDlg::DEPTH_SETTINGS CLensBlurDlg::GetDepthSettings() const
{
    DEPTH_SETTINGS s;
    s.nMode = m_nDepthMode;
    s.ptFocus = m_ptFocus;
    s.nHorizon = m_nHorizon;
    s.nFocus = SliderInt(m_focus);
    s.nRadius = SliderInt(m_radius);
    return s;
}

void CLensBlurDlg::OnPreview()
{
    // Returning here leaves the previous m_Param as it was.
    if (!m_ApertureBar.GreenPlane(m_nAperture, &m_Aperture) || !m_pOutput)
        return;
    m_Param = CLensBlur::_PARAM_();
    // The record points at members rather than locals, so the planes still exist after this method
    // returns.
    m_Param.m_pAperture = &m_Aperture;
    m_Param.m_dRadius = m_radius ? m_radius->GetValue() : RADIUS_START;
    m_Param.m_nHighlight = SliderInt(m_highlight);
    m_Param.m_dAngle = ApertureAngle(m_rotate ? m_rotate->GetValue() : 0.0);
    // A null depth plane stands for the even blur of plain mode.
    m_Param.m_pDepth = nullptr;
    if (m_nDepthMode != MODE_PLAIN)
    {
        // The mask always has the size of the image the run writes, so the blur never refuses it.
        const CHalvicImage16& target = m_imgInput;
        // The mask takes its radius from SliderInt, without a fraction, while m_dRadius keeps the
        // slider's full value.
        if (!MakeDepthMask(GetDepthSettings(), int(target.m_nWidth), int(target.m_nHeight), &m_DepthMask))
            return;
        m_Param.m_pDepth = &m_DepthMask;
    }
    StartJob(CAlgorithmJob(m_Blur, m_Param), &m_imgInput, m_pOutput, PREVIEW_STEP);
}

// ==================================================================== the depth picture

wxPoint CLensBlurDlg::MapToDepth(int px, int py) const
{
    // Multiplies before dividing to keep precision: in a picture 200 wide, 500 lands 100 pixels
    // in. 1000 maps to x + width, the rectangle's exclusive edge.
    return wxPoint(m_rcDepth.x + px * m_rcDepth.width / PER_MILLE, m_rcDepth.y + py * m_rcDepth.height / PER_MILLE);
}

void CLensBlurDlg::DrawLine(wxPoint from, wxPoint to, CPixel8 color)
{
    CImagePen pen;
    pen.MoveTo(from);
    pen.LineTo(&m_bmpCavas, to, color, GUIDE_WIDTH_TENTHS, SOLID, OPAQUE);
}

void CLensBlurDlg::DrawClosed(const std::vector<wxPoint>& rgPoints, CPixel8 color)
{
    if (rgPoints.empty())
        return;
    CImagePen pen;
    // Starting at the last point makes the first stroke the closing side, so four points give four
    // sides.
    pen.MoveTo(rgPoints.back());
    for (const wxPoint& pt : rgPoints)
        pen.LineTo(&m_bmpCavas, pt, color, GUIDE_WIDTH_TENTHS, SOLID, OPAQUE);
}

void CLensBlurDlg::DrawPlane()
{
    const wxRect rc = wxRect(m_rcDepth).Deflate(PLANE_INSET);
    // Runs from 1 to 5, leaving out the outer edges: an inset width of 180 puts upright lines at
    // 30, 60, 90, 120 and 150.
    for (int i = 1; i < PLANE_DIVISIONS; i++)
    {
        const int x = rc.x + rc.width * i / PLANE_DIVISIONS;
        const int y = rc.y + rc.height * i / PLANE_DIVISIONS;
        DrawLine(wxPoint(x, rc.y), wxPoint(x, rc.y + rc.height - 1), GUIDE_LIGHT);
        DrawLine(wxPoint(rc.x, y), wxPoint(rc.x + rc.width - 1, y), GUIDE_LIGHT);
    }
}

void CLensBlurDlg::DrawTunnel()
{
    const wxPoint rgCorners[] = {{0, 0}, {PER_MILLE, 0}, {PER_MILLE, PER_MILLE}, {0, PER_MILLE}};
    // Each corner is a mix of focus point and picture corner. With the focus at 500 and f = 0.6,
    // the sides lie at 200 and 800, and smaller shares shrink the rectangle toward the focus.
    for (double f = GUIDE_SHARE_START; f > GUIDE_SHARE_LAST; f *= GUIDE_SHARE_FACTOR)
    {
        std::vector<wxPoint> rgPoints;
        for (const wxPoint& c : rgCorners)
            rgPoints.push_back(MapToDepth(static_cast<int>(m_ptFocus.x * (1 - f) + c.x * f),
                                          static_cast<int>(m_ptFocus.y * (1 - f) + c.y * f)));
        DrawClosed(rgPoints, GUIDE_GREY);
    }
    const wxPoint focus = MapToDepth(m_ptFocus.x, m_ptFocus.y);
    // Top-left, bottom-right, top-right, bottom-left.
    for (const wxPoint& c : {rgCorners[0], rgCorners[2], rgCorners[1], rgCorners[3]})
        DrawLine(focus, MapToDepth(c.x, c.y), GUIDE_LIGHT);
}

void CLensBlurDlg::DrawHorizontal()
{
    for (double f = GUIDE_SHARE_START;; f *= GUIDE_SHARE_FACTOR)
    {
        // Below the limit one last pass runs with exactly 0, which draws the horizon itself and
        // makes the f == 0 test reliable. A horizon at 500 gives lines at 800, 680, 608, 564, 538
        // and 500.
        if (f < GUIDE_SHARE_LAST)
            f = 0;
        const int y = MapToDepth(0, static_cast<int>(m_nHorizon * (1 - f) + PER_MILLE * f)).y;
        DrawLine(wxPoint(m_rcDepth.x, y), wxPoint(m_rcDepth.x + m_rcDepth.width - 1, y), GUIDE_GREY);
        if (f == 0)
            break;
    }
    const wxPoint centre = MapToDepth(PER_MILLE / 2, m_nHorizon);
    DrawLine(centre, MapToDepth(0, PER_MILLE), GUIDE_LIGHT);
    DrawLine(centre, MapToDepth(PER_MILLE, PER_MILLE), GUIDE_LIGHT);
}

bool CLensBlurDlg::RenderBaseLayer(unsigned int now)
{
    // Whatever the base painted may have covered the depth picture (a new canvas is painted whole).
    const bool bRedraw = m_bRedraw;
    const bool bDrawn = CFilterDialog::RenderBaseLayer(now);
    // Without a redraw request or fresh painting by the base, the depth picture already on the
    // canvas is kept.
    if ((!bRedraw && !bDrawn) || !m_Thumb.m_pBits || !m_bmpCavas.m_pBits)
        return bDrawn;
    // Held while the guides are drawn, so that a press cannot change the focus point or horizon
    // between two lines.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // The opaque fill wipes the old guides first; without it the faint thumbnail would build up
    // with every repaint.
    CBasicImageResource::FillSolidRect(&m_bmpCavas, m_rcDepth, g_App.m_Skin.m_rgSkinColor[DARK_SKIN_GREY], OPAQUE);
    CBasicImageResource::BlendImage(&m_bmpCavas, &m_Thumb, m_rcDepth.x, m_rcDepth.y, false, wxRect(),
                                    THUMB_OPACITY);
    if (m_nDepthMode == MODE_TUNNEL)
        DrawTunnel();
    else if (m_nDepthMode == MODE_HORIZON)
        DrawHorizontal();
    else
        DrawPlane();
    UpdateRectangle(wxRect(), true);
    return true;
}

// ==================================================================== input

void CLensBlurDlg::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    // Contains also ensures a width and height above 0 for the divisions, and keeps the results
    // within 0 to 999. In a picture 200 wide, a press 50 pixels in gives 250.
    if (m_nDepthMode > MODE_PLAIN && m_rcDepth.Contains(pt))
    {
        {
            std::lock_guard<std::recursive_mutex> own(m_csLock);
            const int px = (pt.x - m_rcDepth.x) * PER_MILLE / m_rcDepth.width;
            const int py = (pt.y - m_rcDepth.y) * PER_MILLE / m_rcDepth.height;
            if (m_nDepthMode == MODE_TUNNEL)
                m_ptFocus = wxPoint(px, py);
            else
                m_nHorizon = py;
        }
        // The lock is released by now, so neither the redraw request nor the preview runs under
        // this guard.
        SetRedrawFlag();
        Preview();
    }
    // The base gets the press in either case, also after it has moved a guide.
    CFilterDialog::OnLButtonDown(pt, evt);
}

bool CLensBlurDlg::OnSetCursor(wxPoint pt)
{
    // The same test as in OnLButtonDown, so the hand appears exactly where a press would place
    // something.
    if (m_nDepthMode > MODE_PLAIN && m_rcDepth.Contains(pt))
    {
        ToolSetCursor(GetTopWnd(), TOOL_CURSOR_HAND);
        return true;
    }
    return CFilterDialog::OnSetCursor(pt);
}

bool CLensBlurDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        case MSG_PANEL_CLICKED:
            // The bound keeps m_nAperture within 0 to 11. No redraw is requested, since the depth
            // picture does not depend on the aperture.
            if (m_ApertureBar.IsFrom(pMes->pFrom) && pMes->wParam < uint64_t(APERTURES))
            {
                m_nAperture = static_cast<int>(pMes->wParam);
                UpdateInterface();
                Preview();
            }
            break;
        case MSG_BUTTON_CLICKED:
            if (pMes->wParam == IDC_DEPTH)
                OnDepthMode();
            break;
        case MSG_MENU_COMMAND:
            // Commands 200 to 202 become modes 0 to 2; the range test keeps m_nDepthMode a valid
            // index into MODE_KEYS.
            if (pMes->wParam >= MODE_COMMAND_FIRST && pMes->wParam <= MODE_COMMAND_LAST)
            {
                m_nDepthMode = static_cast<int>(pMes->wParam - MODE_COMMAND_FIRST);
                UpdateInterface();
                SetRedrawFlag();
                Preview();
            }
            break;
        case MSG_SLIDER_CHANGED:
            // The sender is not checked, so a change of any slider previews.
            Preview();
            break;
        default:
            break;
        }
    }
    // Messages handled above still go on to the base, as does a null one.
    return CFilterDialog::ProcessMessage(pMes);
}

// ==================================================================== ending

void CLensBlurDlg::OnOK()
{
    CFilterDialog::OnOK();
    BackupNamed(Str(STEP_KEY), /*bReplayable=*/false, UNREPLAYABLE_STEP, nullptr, 0);
}

void CLensBlurDlg::ResetParameters()
{
    if (!m_radius || !m_rotate || !m_highlight)
        return;
    // No Preview call is needed here: the notifications bring it about through MSG_SLIDER_CHANGED.
    m_radius->SetValue(RADIUS_MIN, /*bNotify=*/true);
    m_rotate->SetValue(ROTATE_START, /*bNotify=*/true);
    m_highlight->SetValue(0, /*bNotify=*/true);
    UpdateInterface();
}

void CLensBlurDlg::Free(bool bAll)
{
    m_DepthMenu.Free(bAll);
    // These pointers came from GetDlgItem and are not deleted here. They are cleared before the
    // base frees its part, and the null tests in UpdateInterface, SliderInt and ResetParameters
    // then apply.
    m_radius = m_highlight = m_focus = m_rotate = nullptr;
    m_depth = nullptr;
    CFilterDialog::Free(bAll);
}
