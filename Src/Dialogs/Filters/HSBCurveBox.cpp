// The curve box of the hue, saturation and brightness curves: its layout, its drawing and the tie of its end points.
#include "Src/Dialogs/Filters/HSBCurveBox.h"

#include <algorithm>
#include <mutex>

#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Filters/CanvasLines.h"
#include "Src/Dialogs/Filters/Swatch.h"

namespace
{
constexpr int LEVEL_MAX = 65535;
// The number of entries in one curve table, one for each level 0..65535; LEVEL_MAX is the highest
// level, one less.
constexpr size_t LEVELS = 65536;
constexpr int NEUTRAL_LIGHTNESS = 32768;
// The frame: 5 pixels in from the top-left, 6 from the right and bottom (its right and bottom sides on the row
// after it).
constexpr int FRAME_INSET = 5;
constexpr int FRAME_LESS = 11;
constexpr int GRID_COLUMNS = 12;
constexpr int GRID_ROWS = 4;
constexpr int HIT_HALF = 3;
constexpr int EVEN_POINT_RADIUS = 4;
constexpr int ODD_POINT_RADIUS = 3;

// The index is not checked, so it must be a valid entry of the skin's colour table.
CPixel8 Grey(int nLevel)
{
    return g_App.m_Skin.m_rgSkinColor[nLevel];
}

} // namespace

CHSBCurveBox::CHSBCurveBox() = default;

CHSBCurveBox::~CHSBCurveBox() = default;

// In the box's own coordinates. A box 215 wide has an area of 200; one narrower than 15 gets width
// 0 instead of a negative one, and RenderBaseLayer then leaves out strip, grid and curves.
wxRect CHSBCurveBox::GetCurveArea() const
{
    return wxRect(AREA_LEFT, AREA_TOP, std::max(0, m_rectInParent.width - AREA_WIDTH_LESS),
                  std::max(0, m_rectInParent.height - AREA_HEIGHT_LESS));
}

// Levels grow upwards while pixels grow downwards, so y is taken from the bottom. In an area with
// top 7 and height 100, level 0 lands on row 107, 32768 on 57 and 65535 on 7. The 64-bit product
// cannot overflow in a wide area.
wxPoint CHSBCurveBox::PointPlace(const _CTRL_POINT_& point, const wxRect& rc) const
{
    const int x = std::clamp(point.x, 0, LEVEL_MAX), y = std::clamp(point.y, 0, LEVEL_MAX);
    return wxPoint(rc.x + static_cast<int>(int64_t(x) * rc.width / LEVEL_MAX),
                   rc.y + rc.height - static_cast<int>(int64_t(y) * rc.height / LEVEL_MAX));
}

// Uses the same mapping as the drawing, so the clickable square stays centred on the point as
// shown.
wxRect CHSBCurveBox::HitRectOf(const _CTRL_POINT_& point) const
{
    const wxPoint pt = PointPlace(point, GetCurveArea());
    return wxRect(pt.x - HIT_HALF, pt.y - HIT_HALF, 2 * HIT_HALF + 1, 2 * HIT_HALF + 1);
}

void CHSBCurveBox::OnRButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    CMessageSprite::OnRButtonDown(pt, evt);
}

void CHSBCurveBox::AdjustPoint(int nIndex, wxPoint pt)
{
    // Held over both the move and the tie, so the render thread cannot draw the two ends at
    // different levels.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    CCurveBox::AdjustPoint(nIndex, pt);
    const int nLast = static_cast<int>(m_rgPoints.size()) - 1;
    // An inner point needs no tie, and with any count other than 13 the ends are not treated as
    // one hue; the base's move stands in both cases.
    if (nLast != POINTS - 1 || (nIndex != 0 && nIndex != nLast))
        return;
    // The two ends are the same hue: the one not dragged follows, and the curve is built again with both.
    if (nIndex == 0)
        m_rgPoints[size_t(nLast)].y = m_rgPoints[0].y;
    else
        m_rgPoints[0].y = m_rgPoints[size_t(nLast)].y;
    UpdateCurve(true);
}

CPixel8 CHSBCurveBox::HueColour(int nHue)
{
    return HSLToOpaqueSRGB8(nHue, LEVEL_MAX, STRIP_LIGHTNESS);
}

CPixel8 CHSBCurveBox::PointColour(int nChannel, int x, int y)
{
    switch (nChannel)
    {
    case CHANNEL_HUE:
        // Level 32768 means no shift: x = 10000 gives (10000 + 32768 + 32768) % 65536 = 10000.
        // Higher or lower levels turn the hue either way, and the remainder wraps it around the
        // circle.
        return HSLToOpaqueSRGB8((x + y + 32768) % 65536, LEVEL_MAX, NEUTRAL_LIGHTNESS);
    case CHANNEL_LIGHTNESS:
        // A third of the level keeps the colour dark enough to show its hue: the top level 65535
        // gives lightness 21845.
        return HSLToOpaqueSRGB8(x, LEVEL_MAX, y / 3);
    default:
        return HSLToOpaqueSRGB8(x, y, NEUTRAL_LIGHTNESS);
    }
}

void CHSBCurveBox::DrawCtrlPoint(CHalvicImage8& canvas, int x, int y, int r, CPixel8 colour)
{
    const wxRect rc(x - r, y - r, 2 * r + 1, 2 * r + 1);
    CBasicImageResource::FillSolidRect(&canvas, rc, colour, 255);
    // Drawn after the fill, which covers the same square and would hide it.
    CanvasLines::Frame(canvas, rc, CPixel8(POINT_FRAME, POINT_FRAME, POINT_FRAME, 255));
}

void CHSBCurveBox::DrawCurve(CHalvicImage8& canvas, const wxRect& rc)
{
    const int nOwn = m_nChannel - CHANNEL_HUE;
    // The box's own channel is skipped here and drawn afterwards from m_rgCurve, on top of the
    // grey ones. m_pCompanion must hold three tables of 65536 entries.
    if (m_pCompanion)
        for (int c = 0; c < 3; ++c)
            if (c != nOwn)
                CCurveBox::DrawCurve(canvas, rc, m_pCompanion + size_t(c) * LEVELS, Grey(2));
    // The base's DrawCurve gets a bare pointer, so a table of any other size is not drawn.
    if (m_rgCurve.size() == LEVELS)
        CCurveBox::DrawCurve(canvas, rc, m_rgCurve.data(), Grey(0));
    for (size_t i = 0; i < m_rgPoints.size(); ++i)
    {
        _CTRL_POINT_& point = m_rgPoints[i];
        const wxPoint pt = PointPlace(point, rc);
        DrawCtrlPoint(canvas, pt.x, pt.y, i % 2 == 0 ? EVEN_POINT_RADIUS : ODD_POINT_RADIUS,
                      PointColour(m_nChannel, point.x, point.y));
        // Refreshed with each drawing, so the stored hit squares follow the points after a move or
        // a change of size.
        point.rcHit = HitRectOf(point);
    }
}

bool CHSBCurveBox::RenderBaseLayer(unsigned int /*now*/)
{
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    CHalvicImage8& canvas = m_bmpCavas;
    const int W = m_rectInParent.width, H = m_rectInParent.height;
    CBasicImageResource::FillSolidRect(&canvas, wxRect(0, 0, W, H), Grey(5), 255);
    CanvasLines::Frame(canvas, wxRect(FRAME_INSET, FRAME_INSET, W - FRAME_LESS, H - FRAME_LESS), Grey(1));
    const wxRect rc = GetCurveArea();
    const int nRight = rc.x + rc.width, nBottom = rc.y + rc.height;
    if (rc.width > 0 && rc.height > 0)
    {
        // One line per pixel column, its hue spread over the area's width: in an area 200 wide,
        // column 100 gets 100 * 65535 / 200 = 32767.
        for (int x = rc.x; x < nRight; ++x)
            CanvasLines::Vertical(canvas, x, nBottom + 1, nBottom + 1 + STRIP_ROWS,
                                  HueColour((x - rc.x) * LEVEL_MAX / rc.width));
        const CPixel8 solid(GRID_SOLID, GRID_SOLID, GRID_SOLID, 255), dashed(GRID_DASHED, GRID_DASHED, GRID_DASHED, 255);
        // Starts at 1 and stops before the last, so only the 11 inner lines are drawn; odd ones
        // are dashed and darker, even ones solid.
        for (int j = 1; j < GRID_COLUMNS; ++j)
            CanvasLines::Vertical(canvas, rc.x + j * rc.width / GRID_COLUMNS, rc.y, nBottom, j % 2 ? dashed : solid,
                                  j % 2 == 1);
        for (int k = 1; k < GRID_ROWS; ++k)
            CanvasLines::Horizontal(canvas, rc.x, nRight, rc.y + k * rc.height / GRID_ROWS, k % 2 ? dashed : solid,
                                    k % 2 == 1);
        // Comes last so that the curves and points lie over the grid.
        DrawCurve(canvas, rc);
    }
    UpdateRectangle(wxRect(), true);
    return true;
}
