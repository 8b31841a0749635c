// The colour chooser dialog and HalvicPickAColor.
#include "Src/Dialogs/General/ColorPickerDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include <wx/colordlg.h>
#include <wx/colourdata.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Lets the user pick a colour from a wheel, a lightness bar, presets or the system's dialog, and
// returns it with an alpha that tells a choice from a cancel. The dialog holds the colour twice,
// as m_pxCurrent and as m_pxHSL. Presets and the system dialog set the first and derive the second
// through UpdateHSLPx; wheel and bar clicks go the other way through SetFromHSL. Both paths ask
// for a redraw, in which the wheel and the bar also find where their markers belong. The sprite's
// lock guards the two values, as input and drawing run on different threads.
const wchar_t* const LAYOUT_NAME = L"IDD_DLG_COLOR";
constexpr double PI = 3.14159265358979323846;
constexpr uint16_t FULL = 0xFFFF;
constexpr uint16_t HALF = 0x7FFF;
constexpr uint16_t QUARTER = 0x4000;

// Red, green and blue of the presets; white and black, the primaries and their mixes, greys, then the pale tints.
const CPixel16 PRESETS[CColorPickerDlg::PRESET_COUNT] = {
    {FULL, FULL, FULL}, {0, 0, 0},          {FULL, 0, 0},          {0, FULL, 0},
    {0, 0, FULL},       {0, FULL, FULL},    {FULL, 0, FULL},       {FULL, FULL, 0},
    {HALF, HALF, HALF}, {QUARTER, QUARTER, QUARTER}, {FULL, HALF, HALF}, {HALF, FULL, HALF},
    {HALF, HALF, FULL}, {HALF, FULL, FULL}, {FULL, HALF, FULL},    {FULL, FULL, HALF},
};

PickColorFn s_pfnPicker = nullptr;
CColorPickerDlg::SystemColorFn s_pfnSystemColor = nullptr;

// Writes pChosen only on OK, so the caller must not read it after false.
bool RunColourDialog(CPixel8 initial, CPixel8* pChosen)
{
    wxColourData data;
    data.SetColour(wxColour(initial.r, initial.g, initial.b, wxALPHA_OPAQUE));
    wxColourDialog dlg(nullptr, &data);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    const wxColour colour = dlg.GetColourData().GetColour();
    *pChosen = CPixel8(colour.Red(), colour.Green(), colour.Blue(), 255);
    return true;
}

// The alpha is forced to opaque after the conversion, so a colour whose own alpha is 0 still shows
// in the swatch and the icons.
CPixel8 ToScreen(const CPixel16& px)
{
    CPixel8 out;
    CColorSpace::PixelToSRGB8(&px, &out, 1);
    out.a = 255;
    return out;
}

CPixel16 FromHSL(uint16_t nHue, uint16_t nSat, uint16_t nLight)
{
    CPixel16 px(nHue, nSat, nLight);
    CColorSpace::HSLToRGB(&px, 1);
    return px;
}

CPixel8 Grey(uint8_t v)
{
    return CPixel8(v, v, v, 255);
}

// Sets the pixels of the rectangle (clipped to the image) to the colour, whatever they held.
void PaintRect(CHalvicImage8& image, const wxRect& rect, CPixel8 colour)
{
    const wxRect rc = wxRect(0, 0, static_cast<int>(image.m_nWidth), static_cast<int>(image.m_nHeight)).Intersect(rect);
    for (int y = rc.y; y < rc.y + rc.height; ++y)
        std::fill_n(image.GetBuffer(rc.x, y), rc.width, colour);
}
} // namespace

CColorPickerDlg::CColorPickerDlg()
{
    std::copy(std::begin(PRESETS), std::end(PRESETS), m_rgPresets);
}

CColorPickerDlg::~CColorPickerDlg() = default;

const CPixel16* CColorPickerDlg::GetPresets()
{
    return PRESETS;
}

CColorPickerDlg::SystemColorFn CColorPickerDlg::SetSystemColorDialog(SystemColorFn pfn)
{
    SystemColorFn pfnOld = s_pfnSystemColor;
    s_pfnSystemColor = pfn;
    return pfnOld;
}

// The lock covers just the assignment; UpdateHSLPx takes it again itself.
void CColorPickerDlg::SetColor(const CPixel16& px)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_pxCurrent = px;
    }
    UpdateHSLPx();
}

// The method is const but locking changes the mutex, hence the cast. It returns a copy, so the
// caller holds no reference into data guarded by the lock.
CPixel16 CColorPickerDlg::GetColor() const
{
    std::lock_guard<std::recursive_mutex> own(const_cast<std::recursive_mutex&>(m_csLock));
    return m_pxCurrent;
}

CPixel16 CColorPickerDlg::GetHSL() const
{
    std::lock_guard<std::recursive_mutex> own(const_cast<std::recursive_mutex&>(m_csLock));
    return m_pxHSL;
}

// The render thread moves the marker while it scans the wheel, so the point is read under the lock
// and reflects the latest drawing, not a click still waiting to be drawn.
wxPoint CColorPickerDlg::GetWheelMarker() const
{
    std::lock_guard<std::recursive_mutex> own(const_cast<std::recursive_mutex&>(m_csLock));
    return m_ptWheelMarker;
}

int CColorPickerDlg::GetBarMarker() const
{
    std::lock_guard<std::recursive_mutex> own(const_cast<std::recursive_mutex&>(m_csLock));
    return m_nBarMarker;
}

// Turns the offset from the centre into polar coordinates: the distance gives the saturation, the
// angle the hue. Drawing and clicking both use it, so a click picks the hue and saturation painted
// under it. On false the outputs are left unset. The radius is 0 until OnInitDialog, and the first
// test also keeps the division below from dividing by zero.
bool CColorPickerDlg::GetHueAndSat(int x, int y, uint16_t* pHue, uint16_t* pSat, bool bTolerant) const
{
    if (m_nRadius <= 0)
        return false;
    const double dx = x - m_nCenterX;
    const double dy = m_nCenterY - y; // upwards positive
    double r = std::sqrt(dx * dx + dy * dy);
    if (r > m_nRadius + (bTolerant ? WHEEL_TOLERANCE : 0))
        return false;
    // Clamping comes after the rejection above: with radius 80, a tolerant click at distance 83
    // counts as 80 and gives saturation 65535, while one at 86 has already failed.
    r = std::min(r, static_cast<double>(m_nRadius));
    *pSat = static_cast<uint16_t>(static_cast<int>(r / m_nRadius * 65535));
    double a;
    if (dx != 0)
    {
        // atan covers only the right half of the circle, so points left of the centre are turned
        // by half a circle. A vertical offset is handled apart because dx would be the divisor.
        a = std::atan(dy / dx);
        if (dx < 0)
            a += PI;
    }
    else
        a = dy > 0 ? PI / 2 : -PI / 2;
    *pHue = static_cast<uint16_t>((static_cast<int>(a * 65535 / (2 * PI)) + 65536) % 65536);
    return true;
}

bool CColorPickerDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    const _CTRL_INFO_* pEdge = GetCtrlInfo(IDC_LAYOUT_EDGE);
    if (!pEdge)
        return false;
    const int nEdgeY = pEdge->rect.y;
    const int nWidth = m_rectInParent.width;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // For a dialog 240 wide with the edge at 220, the centre is (100, 100), the radius 80, and
        // the bar starts at (200, 40) and is 20 x 160. The 40 pixels taken off the width leave the
        // right-hand strip to the bar.
        m_nCenterX = (nWidth - 40) / 2;
        m_nCenterY = nEdgeY / 2 - 10;
        m_nRadius = m_nCenterX - 20;
        m_rcBright = wxRect(nWidth - 40, 40, 20, nEdgeY - 60);
        m_rcSwatch = wxRect(10, nEdgeY + 8, 31, 31);
    }
    if (!CreatePresetPanel(nEdgeY))
        return false;
    ArrangeOKCancel();
    // Derives the HSL value from whatever colour is set by now, so wheel and bar start on it.
    UpdateHSLPx();
    return true;
}

bool CColorPickerDlg::CreatePresetPanel(int nEdgeY)
{
    // Two rows of eight cells, centred under the wheel and ending 8 pixels above the layout edge.
    const wxRect rcPanel(m_nCenterX - 4 * PRESET_CELL, nEdgeY - 40, 8 * PRESET_CELL, 2 * PRESET_CELL);
    if (!m_panelPresets.Create(this, nullptr, IDC_PRESETS, rcPanel, 2))
        return false;
    m_panelPresets.SetBackground(false);
    AppendChild(&m_panelPresets);
    for (int i = 0; i < PRESET_COUNT; ++i)
    {
        CHalvicImage8 icon;
        if (!icon.Create(PRESET_ICON, PRESET_ICON))
            return false;
        std::fill(icon.m_pBits, icon.m_pBits + icon.m_nTotalPixel, CPixel8());
        // A light frame without its corner pixels around the preset's screen colour.
        CBasicImageResource::Rectangle(&icon, wxRect(0, 0, PRESET_ICON, PRESET_ICON), Grey(FRAME_GREY), 255);
        PaintRect(icon, wxRect(1, 1, PRESET_ICON - 2, PRESET_ICON - 2), ToScreen(m_rgPresets[i]));
        if (!m_listSwatch.Add(&icon))
            return false;
        // Preset 9 goes to column 1, row 1, at (16, 16). Its index is also the item's number,
        // which ProcessMessage uses to look the colour up again.
        const wxRect rcItem(i % 8 * PRESET_CELL, i / 8 * PRESET_CELL, PRESET_CELL, PRESET_CELL);
        if (!m_panelPresets.AddItem(static_cast<uint32_t>(i), rcItem, 1, nullptr, nullptr, &icon))
            return false;
    }
    return true;
}

void CColorPickerDlg::UpdateHSLPx()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    CPixel16 px = m_pxCurrent;
    CColorSpace::RGBToHSL(&px, 1);
    m_pxHSL = px;
    SetRedrawFlag();
}

// Stores the HSL value as given instead of deriving it from the new colour. At lightness 0 the
// colour is black, from which no hue or saturation can be recovered; because they are kept here, a
// later click further down the bar brings the same hue back. The alpha is carried over, since HSL
// has no part in it.
void CColorPickerDlg::SetFromHSL(uint16_t nHue, uint16_t nSat, uint16_t nLight)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    const uint16_t nAlpha = m_pxCurrent.a;
    m_pxHSL = CPixel16(nHue, nSat, nLight, m_pxHSL.a);
    m_pxCurrent = FromHSL(nHue, nSat, nLight);
    m_pxCurrent.a = nAlpha;
    SetRedrawFlag();
}

void CColorPickerDlg::PickSystemColor()
{
    // GetColor holds the lock only for the copy, so the render thread can go on drawing while the
    // system dialog is open.
    const CPixel8 initial = ToScreen(GetColor());
    CPixel8 chosen;
    const bool bChosen = s_pfnSystemColor ? s_pfnSystemColor(initial, &chosen) : RunColourDialog(initial, &chosen);
    if (!bChosen)
        return;
    // Back through the exact inverse of the conversion that showed the colour, so an unchanged answer keeps it as
    // close as 8 bits allow and saturated colours keep their hue.
    chosen.a = 255;
    CPixel16 px;
    CColorSpace::PixelFromSRGB8(&px, &chosen, 1);
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        px.a = m_pxCurrent.a;
        m_pxCurrent = px;
    }
    UpdateHSLPx();
}

bool CColorPickerDlg::RenderBaseLayer(unsigned int now)
{
    // Read before the base class draws, so the decision below rests on the flag as it was on
    // entry.
    const bool bRedraw = m_bRedraw;
    if (!CDialogSprite::RenderBaseLayer(now))
        return false;
    if (!bRedraw || m_nRadius <= 0)
        return true;
    DrawHueRound();
    DrawBright();
    DrawSwatch();
    // The markers come last: they lie on top of the wheel and the bar, and their positions are
    // found by the two scans above.
    DrawMarkers();
    return true;
}

void CColorPickerDlg::DrawHueRound()
{
    CHalvicImage8& canvas = m_bmpCavas;
    const int nCanvasW = static_cast<int>(canvas.m_nWidth);
    const int nCanvasH = static_cast<int>(canvas.m_nHeight);
    const int nHue = m_pxHSL.r;
    const int nSat = m_pxHSL.g;
    // Larger than the greatest possible distance, 65535 + 65535 = 131070, so the first pixel
    // inside the wheel is always accepted. On a tie the earlier pixel stays.
    m_nWheelBest = 1000000;
    for (int y = m_nCenterY - m_nRadius; y < m_nCenterY + m_nRadius; ++y)
    {
        if (y < 0 || y >= nCanvasH)
            continue;
        for (int x = m_nCenterX - m_nRadius; x < m_nCenterX + m_nRadius; ++x)
        {
            uint16_t h, s;
            if (x < 0 || x >= nCanvasW || !GetHueAndSat(x, y, &h, &s, false))
                continue;
            const int nDistance = std::abs(h - nHue) + std::abs(s - nSat);
            // Done before the coverage test, so the marker can also sit on a rim pixel that is not
            // painted.
            if (nDistance < m_nWheelBest)
            {
                m_nWheelBest = nDistance;
                m_ptWheelMarker = wxPoint(x, y);
            }
            // Coverage smooths the rim over its last pixel.
            const double dx = x - m_nCenterX;
            const double dy = m_nCenterY - y;
            const double d = std::sqrt(dx * dx + dy * dy);
            // With radius 80, a pixel at distance 79.25 gets 255 * 0.75 = 191, and one at exactly
            // 80 gets 0 and is skipped.
            int f = 0;
            if (d < m_nRadius - 1)
                f = 255;
            else if (d < m_nRadius)
                f = static_cast<int>(255 * (m_nRadius - d));
            if (f <= 0)
                continue;
            // Uses the middle lightness, not the current one, so the wheel looks the same wherever
            // the bar stands.
            const CPixel8 c = ToScreen(FromHSL(h, s, MID_LIGHTNESS));
            CPixel8* p = canvas.GetBuffer(x, y);
            p->r = static_cast<uint8_t>(p->r + (c.r - p->r) * f / 255);
            p->g = static_cast<uint8_t>(p->g + (c.g - p->g) * f / 255);
            p->b = static_cast<uint8_t>(p->b + (c.b - p->b) * f / 255);
            p->a = 255;
        }
    }
}

void CColorPickerDlg::DrawBright()
{
    CHalvicImage8& canvas = m_bmpCavas;
    const wxRect& rc = m_rcBright;
    CBasicImageResource::Rectangle(&canvas, rc, Grey(FRAME_GREY), 255);
    const int nRows = rc.height - 2;
    if (nRows <= 0)
        return;
    m_dBarBest = 1000000;
    // The inside of the frame, from black at the top toward the lightest value at the bottom.
    for (int y = rc.y + 1; y < rc.y + rc.height - 1; ++y)
    {
        // With 158 rows inside the frame, the first has lightness 0 and the last 157 * 65535 / 158
        // = 65120, just short of white.
        const int nLight = (y - rc.y - 1) * 65535 / nRows;
        const CPixel8 c = ToScreen(FromHSL(m_pxHSL.r, m_pxHSL.g, static_cast<uint16_t>(nLight)));
        PaintRect(canvas, wxRect(rc.x + 1, y, rc.width - 2, 1), c);
        const double dDistance = std::abs(nLight - static_cast<int>(m_pxHSL.b));
        if (dDistance < m_dBarBest)
        {
            m_dBarBest = dDistance;
            m_nBarMarker = y;
        }
    }
}

void CColorPickerDlg::DrawSwatch()
{
    CHalvicImage8& canvas = m_bmpCavas;
    wxRect rcFrame = m_rcSwatch;
    // Grows a copy, so the frame lies one pixel outside the swatch and m_rcSwatch keeps its size.
    rcFrame.Inflate(1);
    CBasicImageResource::Rectangle(&canvas, rcFrame, Grey(FRAME_GREY), 255);
    PaintRect(canvas, m_rcSwatch, ToScreen(m_pxCurrent));
}

void CColorPickerDlg::DrawMarkers()
{
    const CHalvicImageList& icons = g_App.m_BasicRes.m_listIcons;
    // Without the marker picture in the list, the dialog works on with no markers drawn.
    if (MARKER_ICON >= icons.Size())
        return;
    const CHalvicImage8* pMarker = icons[MARKER_ICON];
    CBasicImageResource::BlendImage(&m_bmpCavas, pMarker, m_ptWheelMarker.x - MARKER_HALF,
                                    m_ptWheelMarker.y - MARKER_HALF, true, wxRect(), 256);
    CBasicImageResource::BlendImage(&m_bmpCavas, pMarker, m_rcBright.x + m_rcBright.width / 2 - MARKER_HALF,
                                    m_nBarMarker - MARKER_HALF, true, wxRect(), 256);
}

void CColorPickerDlg::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    uint16_t nHue, nSat;
    if (GetHueAndSat(pt.x, pt.y, &nHue, &nSat, true))
    {
        // A wheel click always brings the lightness back to the middle.
        SetFromHSL(nHue, nSat, MID_LIGHTNESS);
        return;
    }
    wxRect rcBar = m_rcBright;
    rcBar.Inflate(BAR_TOLERANCE);
    // The height test keeps the divisor below above zero.
    if (m_rcBright.height > 2 && rcBar.Contains(pt))
    {
        // The same formula as in DrawBright, so the marker lands on the clicked row: with the bar
        // at y = 40 and 160 high, y = 120 gives 79 * 65535 / 158 = 32767 in both. A click at y =
        // 35 gives a negative value, which the clamp turns into 0.
        const int nLight = ((pt.y - m_rcBright.y) * 65535 - 65535) / (m_rcBright.height - 2);
        const CPixel16 hsl = GetHSL();
        SetFromHSL(hsl.r, hsl.g, static_cast<uint16_t>(std::clamp(nLight, 0, 65535)));
        return;
    }
    CDialogSprite::OnLButtonDown(pt, evt);
}

bool CColorPickerDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // The range test protects the array index. The message still goes on to the base class,
    // whichever branch was taken.
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED && pMes->wParam < static_cast<uint64_t>(PRESET_COUNT))
        SetColor(m_rgPresets[pMes->wParam]);
    else if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && pMes->wParam == IDC_SYSTEM_COLOR)
        PickSystemColor();
    return CDialogSprite::ProcessMessage(pMes);
}

CPixel16 HalvicPickAColor(const CPixel16& initial)
{
    if (s_pfnPicker)
        return s_pfnPicker(initial);
    CPixel16 result = initial;
    // Set up front, so that each early return below reports that nothing was chosen.
    result.a = 0;
    CColorPickerDlg dlg;
    if (!dlg.Create(LAYOUT_NAME, wxRect()))
        return result;
    dlg.SetColor(initial);
    if (dlg.DoModal() != CDialogSprite::ID_OK)
        return result;
    result = dlg.GetColor();
    // The dialog keeps the alpha it was given for wheel, bar and system choices, and that may be
    // 0, as CNewLayerDlg passes at first. Without this line such a choice would look like a
    // cancel.
    result.a = 0xFFFF;
    return result;
}

PickColorFn SetColorPicker(PickColorFn pfn)
{
    PickColorFn pfnOld = s_pfnPicker;
    s_pfnPicker = pfn;
    return pfnOld;
}
