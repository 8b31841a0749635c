// The curve editor control: the curve rebuilt from the points in 16-bit and 8-bit terms, the histogram, mouse editing
// and the drawing.
#include "Src/Dialogs/Filters/CurveBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Filters/CurveFactory.h"

namespace
{
constexpr int LEVELS = 65536;
// The frame stands 5 rows below the top and leaves 6 pixels free on the right and at the bottom; the grey bars take
// 10 pixels on the left and at the bottom, with one more pixel between them and the curve area.
constexpr int FRAME_TOP = 5;
constexpr int FRAME_SPARE = 6;
constexpr int BAR = 10;
constexpr int AREA_LEFT_GAP = 11;
constexpr int AREA_BOTTOM_GAP = 11;
// The pointer is near the area within this many pixels, near a point within this many around its marker.
constexpr int AREA_SLACK = 5;
constexpr int POINT_SLACK = 4;
constexpr int MARKER = 10;
// How close (in levels) the pointer must be to the curve for a click to add a point: 8-bit editing is finer in the
// shadows, where its scale is stretched.
constexpr int CURVE_TOLERANCE = 2000;
constexpr int CURVE_TOLERANCE_8BIT_DARK = 400;
constexpr int DARK_LEVELS = 30000;
// A release this close to the press (pixels, in x and in y) is a click.
constexpr int CLICK_SLACK = 4;
// The histogram's tallest bar: a column holding a tenth of the pixels spread over the width.
constexpr int HISTOGRAM_SCALE = 10;
constexpr int BIN_SHIFT = 4; // level / 16
constexpr int SPREAD_BINS = 10;
// Marker pictures of the shared icon list.
constexpr int POINT_ICON = IconIndex::INDICATOR_FIRST;
constexpr int END_POINT_ICON = IconIndex::INDICATOR_FIRST + 1;
// The widest curve area the drawing serves.
constexpr int MAX_AREA_WIDTH = 1000;

// Where each 16-bit level lies on the 8-bit editing scale, times 256: the same for every curve, so it is worked out
// once rather than with a power per level on every edit.
const std::vector<double>& EightBitPositions()
{
    static const std::vector<double> rgPositions = [] {
        std::vector<double> rg(LEVELS);
        for (int i = 0; i < LEVELS; ++i)
            rg[i] = CColorSpace::LineToGamma(i / double(CCurveBox::LEVEL_MAX)) * 256;
        return rg;
    }();
    return rgPositions;
}

// The add-point pointer: an arrow with a small plus sign at its upper right, black outline, white fill, hot spot (2, 2).
// clang-format off
const char* const ADD_POINT_XPM[] = {
    "32 32 3 1 2 2",
    "  c None",
    ". c black",
    "X c white",
    "                                ",
    "                                ",
    "  .                 ...         ",
    "  ..                .X.         ",
    "  .X.               .X.         ",
    "  .XX.            ...X...       ",
    "  .XXX.           .XXXXX.       ",
    "  .XXXX.          ...X...       ",
    "  .XXXXX.           .X.         ",
    "  .XXXXXX.          .X.         ",
    "  .XXXXXXX.         ...         ",
    "  .XXXXXXXX.                    ",
    "  .XXXXXXXXX.                   ",
    "  .XXXXXX.....                  ",
    "  .XXX.XX.                      ",
    "  .XX. .XX.                     ",
    "  .X.  .XX.                     ",
    "  ..    .XX.                    ",
    "  .     .XX.                    ",
    "         .XX.                   ",
    "         .XX.                   ",
    "          ..                    ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
};
// clang-format on
constexpr int ADD_POINT_HOT = 2;

int ClampLevel(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(CCurveBox::LEVEL_MAX)));
}

// An 8-bit scale value as a linear level; values off the scale are taken to its ends.
int SRGBToLevel(int nValue)
{
    return g_sRGB[std::clamp(nValue, 0, 255)];
}

// Slope between two points of one scale; points on one level give 0, so no infinity reaches the Hermite segment.
double Secant(double x0, double y0, double x1, double y1)
{
    return x1 == x0 ? 0.0 : (y1 - y0) / (x1 - x0);
}

// The slopes of a smooth curve through n > 2 points: a one-sided three-point estimate at both ends, the secant of the
// neighbours inside.
void SmoothTangents(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& m)
{
    const size_t n = x.size();
    m.assign(n, 1.0);
    m[0] = 1.5 * Secant(x[0], y[0], x[1], y[1]) - 0.5 * Secant(x[0], y[0], x[2], y[2]);
    m[n - 1] = 1.5 * Secant(x[n - 2], y[n - 2], x[n - 1], y[n - 1]) - 0.5 * Secant(x[n - 3], y[n - 3], x[n - 1], y[n - 1]);
    for (size_t j = 1; j + 1 < n; ++j)
        m[j] = Secant(x[j - 1], y[j - 1], x[j + 1], y[j + 1]);
}

CPixel8 Grey(uint8_t v)
{
    return CPixel8(v, v, v, 255);
}

void PutPixelClipped(CHalvicImage8& canvas, int x, int y, CPixel8 colour)
{
    if (x >= 0 && y >= 0 && x < int(canvas.m_nWidth) && y < int(canvas.m_nHeight))
        canvas.PutPixel(x, y, colour);
}
} // namespace

CCurveBox::CCurveBox() : m_rgCurve(LEVELS, 0)
{
}

CCurveBox::~CCurveBox() = default;

void CCurveBox::SetWorkingMode(int nBitMode, int nRangeMode, int nMin, int nMax)
{
    m_nBitMode = nBitMode;
    m_nRangeMode = nRangeMode;
    m_nMin = nMin;
    m_nMax = nMax;
    UpdateCurve(true);
}

// ==================================================================== the curve

void CCurveBox::UpdateCurve(bool bRedraw)
{
    std::unique_lock<std::recursive_mutex> own(m_csLock, std::defer_lock);
    if (bRedraw)
        own.lock();
    m_rgCurve.assign(LEVELS, 0);
    const int n = static_cast<int>(m_rgPoints.size());
    if (n >= 2)
    {
        if (m_nBitMode == BIT_MODE_8)
        {
            Update8BitCurve();
        }
        else
        {
            std::vector<CURVE_POINT> rgPoints(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                rgPoints[i] = {m_rgPoints[i].x, m_rgPoints[i].y};
            std::vector<double> rgTangents(static_cast<size_t>(n), 1.0);
            CurveFromControlPoints(rgPoints.data(), n, m_bSmooth, m_rgCurve.data(), rgTangents.data());
            for (int i = 0; i < n; ++i)
                m_rgPoints[i].dTangent = rgTangents[i];
        }
    }
    if (bRedraw)
        SetRedrawFlag();
}

void CCurveBox::Update8BitCurve()
{
    const int n = static_cast<int>(m_rgPoints.size());
    if (n < 2)
        return;
    std::vector<double> x8(n), y8(n), m(n, 1.0);
    for (int i = 0; i < n; ++i)
    {
        x8[i] = g_sRGBTab[std::clamp(m_rgPoints[i].x, 0, LEVEL_MAX)];
        y8[i] = g_sRGBTab[std::clamp(m_rgPoints[i].y, 0, LEVEL_MAX)];
    }
    double c8[256] = {};
    const int nFirst = static_cast<int>(x8[0]);
    if (m_bSmooth && n > 2)
    {
        SmoothTangents(x8, y8, m);
        // Segments of zero width are passed over; from the last point on the curve keeps its level.
        int k = 0;
        for (int l = nFirst; l < 256; ++l)
        {
            while (k < n - 1 && l >= x8[k + 1])
                ++k;
            c8[l] = k == n - 1 ? y8[n - 1] : hermite(x8[k], x8[k + 1], y8[k], y8[k + 1], m[k], m[k + 1], l);
        }
    }
    else
    {
        for (int k = 0; k + 1 < n; ++k)
            for (int l = static_cast<int>(x8[k]); l <= static_cast<int>(x8[k + 1]); ++l)
            {
                const double w = x8[k + 1] - x8[k];
                c8[l] = w == 0 ? y8[k + 1] : y8[k] + (y8[k + 1] - y8[k]) * ((l - x8[k]) / w);
            }
        for (int l = static_cast<int>(x8[n - 1]) + 1; l < 256; ++l)
            c8[l] = 255;
    }
    for (int i = 0; i < n; ++i)
        m_rgPoints[i].dTangent = m[i];

    // Levels go to the 8-bit scale times 256 and come back from it divided by 255, as the curves were always read.
    const std::vector<double>& rgPositions = EightBitPositions();
    for (int i = 0; i < LEVELS; ++i)
    {
        const double p = rgPositions[i];
        const int f = static_cast<int>(p);
        const double v = f < 255 ? c8[f] * (1 - (p - f)) + c8[f + 1] * (p - f) : c8[255];
        const double dLevel = LEVEL_MAX * CColorSpace::GammaToLine(v / 255) + 0.5;
        m_rgCurve[i] = static_cast<uint16_t>(ClampLevel(dLevel));
    }
}

void CCurveBox::UpdateHistogram()
{
    for (auto& histogram : m_rgHistogram)
        std::fill(std::begin(histogram), std::end(histogram), 0u);
    if (!m_pSource || !m_pSource->m_pBits)
        return;
    const CPixel16* p = m_pSource->m_pBits;
    for (uint32_t i = 0; i < m_pSource->m_nTotalPixel; ++i)
    {
        const CPixel16& px = p[i];
        const int nGrey = (3 * px.r + 6 * px.g + px.b) / 10;
        ++m_rgHistogram[0][nGrey >> BIN_SHIFT];
        ++m_rgHistogram[1][px.r >> BIN_SHIFT];
        ++m_rgHistogram[2][px.g >> BIN_SHIFT];
        ++m_rgHistogram[3][px.b >> BIN_SHIFT];
    }
}

void CCurveBox::KeepPoints(_CTRL_POINT_* pSlots, int nSlots) const
{
    std::fill(pSlots, pSlots + nSlots, _CTRL_POINT_());
    std::copy_n(m_rgPoints.begin(), std::min(m_rgPoints.size(), size_t(std::max(nSlots, 0))), pSlots);
}

void CCurveBox::LoadPoints(const _CTRL_POINT_* pSlots, int nSlots)
{
    m_rgPoints.clear();
    for (int i = 0; i < nSlots && pSlots[i].nKind != POINT_FIXED; ++i)
        m_rgPoints.push_back(pSlots[i]);
}

// ==================================================================== axes

wxRect CCurveBox::GetCurveArea() const
{
    const int w = m_rectInParent.width;
    const int h = m_rectInParent.height;
    const wxRect rcOuter = wxRect(0, FRAME_TOP, w - FRAME_SPARE, h - FRAME_SPARE).Deflate(1);
    return wxRect(rcOuter.x + AREA_LEFT_GAP, rcOuter.y + 1, std::max(0, rcOuter.width - AREA_LEFT_GAP - 1),
                  std::max(0, rcOuter.height - 1 - AREA_BOTTOM_GAP));
}

int CCurveBox::ScaleLow() const
{
    return m_nRangeMode == RANGE_MIN_MAX ? m_nMin : 0;
}

int CCurveBox::ScaleHigh() const
{
    return m_nRangeMode == RANGE_8 ? 255 : m_nRangeMode == RANGE_MIN_MAX ? m_nMax : LEVEL_MAX;
}

int CCurveBox::GetValueX(int x) const
{
    const wxRect rc = GetCurveArea();
    const int nLow = ScaleLow();
    const int nHigh = ScaleHigh();
    if (x < rc.x || rc.width <= 0)
        return nLow;
    if (x >= rc.x + rc.width)
        return nHigh;
    return nLow + static_cast<int>(int64_t(x - rc.x) * (nHigh - nLow) / rc.width);
}

int CCurveBox::GetValueY(int y) const
{
    const wxRect rc = GetCurveArea();
    const int nLow = ScaleLow();
    const int nHigh = ScaleHigh();
    const int nBottom = rc.y + rc.height;
    if (y < rc.y)
        return nHigh;
    if (y >= nBottom || rc.height <= 0)
        return nLow;
    return nLow + static_cast<int>(int64_t(nBottom - y) * (nHigh - nLow) / rc.height);
}

int CCurveBox::ToLevel(int nValue) const
{
    return m_nBitMode == BIT_MODE_8 ? SRGBToLevel(nValue) : nValue;
}

// ==================================================================== mouse

void CCurveBox::AdjustPoint(int nIndex, wxPoint pt)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    const int n = static_cast<int>(m_rgPoints.size());
    if (nIndex < 0 || nIndex >= n)
        return;
    const int nLow = nIndex > 0 ? m_rgPoints[nIndex - 1].x + MIN_POINT_GAP : 0;
    const int nHigh = nIndex < n - 1 ? m_rgPoints[nIndex + 1].x - MIN_POINT_GAP : LEVEL_MAX;
    int x = ToLevel(GetValueX(pt.x));
    int y = ToLevel(GetValueY(pt.y));
    x = std::min(std::max(x, nLow), nHigh);
    y = std::clamp(y, 0, LEVEL_MAX);
    _CTRL_POINT_& point = m_rgPoints[nIndex];
    switch (point.nKind)
    {
    case POINT_FIXED:
        return;
    case POINT_HORIZONTAL:
        point.x = x;
        break;
    case POINT_VERTICAL:
        point.y = y;
        break;
    case POINT_FREE:
        point.x = x;
        point.y = y;
        break;
    case POINT_END:
        // The first end point runs along the bottom and left edges, the others along the top and right edges.
        if (nIndex == 0)
        {
            point.x = x > y ? x : 0;
            point.y = x > y ? 0 : y;
        }
        else
        {
            point.x = x < y ? x : LEVEL_MAX;
            point.y = x < y ? LEVEL_MAX : y;
        }
        break;
    default:
        break;
    }
    UpdateCurve(true);
}

void CCurveBox::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    const int n = static_cast<int>(m_rgPoints.size());
    if (m_bDragging)
    {
        if (m_nHover >= 0 && m_nHover < n)
            AdjustPoint(m_nHover, pt);
    }
    else
    {
        m_nHover = HOVER_NONE;
        wxRect rcNear = GetCurveArea();
        rcNear.Inflate(AREA_SLACK);
        if (rcNear.Contains(pt))
        {
            // Where the markers stand for the box's current size, whether or not they were drawn yet.
            for (int i = 0; i < n && m_nHover == HOVER_NONE; ++i)
                if (HitRectOf(m_rgPoints[i]).Inflate(POINT_SLACK).Contains(pt))
                    m_nHover = i;
            if (m_nHover == HOVER_NONE)
            {
                const int x = std::clamp(ToLevel(GetValueX(pt.x)), 0, LEVEL_MAX);
                const int y = ToLevel(GetValueY(pt.y));
                const int nTolerance =
                    m_nBitMode == BIT_MODE_8 && x < DARK_LEVELS ? CURVE_TOLERANCE_8BIT_DARK : CURVE_TOLERANCE;
                if (std::abs(y - int(m_rgCurve[x])) < nTolerance && n < MAX_POINTS)
                    m_nHover = HOVER_ON_CURVE;
            }
        }
    }
    CMessageSprite::OnMouseMove(pt, evt);
}

void CCurveBox::OnLButtonDown(wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (m_bDragging)
        return;
    m_bPressOnCurve = false;
    if (m_nHover >= 0)
    {
        m_bDragging = true;
        SetMouseCapture();
    }
    else if (m_nHover == HOVER_ON_CURVE)
    {
        m_ptPress = pt;
        m_bPressOnCurve = true;
    }
}

void CCurveBox::OnLButtonUp(wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (m_bDragging)
    {
        m_bDragging = false;
        ReleaseMouseCapture();
        PostToParent(MSG_CURVE_CHANGED, 0, 0);
        return;
    }
    // Only a press that began on the curve can add a point.
    const bool bClick = m_bPressOnCurve && std::abs(pt.x - m_ptPress.x) < CLICK_SLACK &&
                        std::abs(pt.y - m_ptPress.y) < CLICK_SLACK;
    m_bPressOnCurve = false;
    if (bClick && static_cast<int>(m_rgPoints.size()) < MAX_POINTS)
        InsertPoint(pt);
}

void CCurveBox::InsertPoint(wxPoint pt)
{
    const int x = std::clamp(ToLevel(GetValueX(pt.x)), 0, LEVEL_MAX);
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // In x order, and never closer to a neighbour than a drag may bring it: two points on one level would make a
        // segment of zero width.
        const auto it = std::find_if(m_rgPoints.begin(), m_rgPoints.end(),
                                     [x](const _CTRL_POINT_& p) { return p.x > x - MIN_POINT_GAP; });
        if (it == m_rgPoints.end() || it->x < x + MIN_POINT_GAP)
            return;
        if (it != m_rgPoints.begin() && std::prev(it)->x > x - MIN_POINT_GAP)
            return;
        _CTRL_POINT_ point;
        point.x = x;
        point.y = m_rgCurve[x];
        point.nKind = POINT_FREE;
        m_rgPoints.insert(it, point);
    }
    m_nHover = HOVER_NONE;
    UpdateCurve(true);
}

void CCurveBox::OnRButtonDown(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    // The first point is never deleted, nor an end point.
    if (m_bDragging || m_nHover <= 0 || m_nHover >= static_cast<int>(m_rgPoints.size()) ||
        m_rgPoints[m_nHover].nKind == POINT_END)
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_rgPoints.erase(m_rgPoints.begin() + m_nHover);
    }
    m_nHover = HOVER_NONE;
    UpdateCurve(true);
    PostToParent(MSG_CURVE_CHANGED, 0, 0);
}

void CCurveBox::OnLossMouseCapture()
{
    if (!m_bDragging)
        return;
    m_bDragging = false;
    PostToParent(MSG_CURVE_CHANGED, 0, 0);
}

bool CCurveBox::OnSetCursor(wxPoint pt)
{
    if (m_bDragging)
        return CMessageSprite::OnSetCursor(pt);
    if (!m_pTopWnd)
        return false;
    if (m_nHover == HOVER_ON_CURVE)
    {
        const wxCursor cursor = g_App.m_Resource.LoadCursor(ADD_POINT_XPM, ADD_POINT_HOT, ADD_POINT_HOT);
        if (cursor.IsOk())
        {
            m_pTopWnd->SetCustomCursor(cursor);
            return true;
        }
    }
    m_pTopWnd->SetStandardCursor(m_nHover >= 0 ? wxCURSOR_SIZING : wxCURSOR_ARROW);
    return true;
}

// ==================================================================== drawing

bool CCurveBox::RenderBaseLayer(unsigned int /*now*/)
{
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    CHalvicImage8& canvas = m_bmpCavas;
    std::fill(canvas.m_pBits, canvas.m_pBits + canvas.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    const int w = m_rectInParent.width;
    const int h = m_rectInParent.height;
    const wxRect rcFrame(0, FRAME_TOP, w - FRAME_SPARE, h - FRAME_SPARE);
    CBasicImageResource::Rectangle(&canvas, rcFrame, g_App.m_Skin.m_rgSkinColor[1], 255);
    const wxRect rcOuter = wxRect(rcFrame).Deflate(1);
    const wxRect rc = GetCurveArea();
    if (rc.width > 0 && rc.height > 0 && rc.width <= MAX_AREA_WIDTH)
    {
        DrawBars(canvas, rcOuter);
        DrawGrid(canvas, rc);
        DrawHistogram(canvas, rc);
        DrawCurve(canvas, rc);
        DrawPoints(canvas, rc);
    }
    UpdateRectangle(wxRect(), true);
    return true;
}

void CCurveBox::DrawBars(CHalvicImage8& canvas, const wxRect& rcOuter)
{
    // The output scale on the left, the input scale at the bottom, each in the grey of its level.
    auto toGrey = [](int nValue, bool bLinear) {
        return static_cast<uint8_t>(bLinear ? g_sRGBTab[std::clamp(nValue, 0, LEVEL_MAX)] : std::clamp(nValue, 0, 255));
    };
    const int nBarBottom = rcOuter.y + rcOuter.height - BAR;
    for (int y = rcOuter.y; y < nBarBottom; ++y)
    {
        const CPixel8 c = Grey(toGrey(GetValueY(y), m_nRangeMode == RANGE_16));
        for (int x = rcOuter.x; x < rcOuter.x + BAR; ++x)
            PutPixelClipped(canvas, x, y, c);
    }
    for (int x = rcOuter.x + BAR; x <= rcOuter.x + rcOuter.width; ++x)
    {
        const CPixel8 c = Grey(toGrey(GetValueX(x), m_nBitMode == BIT_MODE_16));
        for (int y = nBarBottom; y < rcOuter.y + rcOuter.height; ++y)
            PutPixelClipped(canvas, x, y, c);
    }
}

void CCurveBox::DrawGrid(CHalvicImage8& canvas, const wxRect& rc)
{
    const CPixel8 c = g_App.m_Skin.m_rgSkinColor[2];
    const int right = rc.x + rc.width;
    const int bottom = rc.y + rc.height;
    // Quarter lines dashed (3 on, 3 off), centre lines solid.
    const int rgX[] = {rc.x + rc.width / 4, rc.x + rc.width / 2, right - rc.width / 4};
    const int rgY[] = {rc.y + rc.height / 4, rc.y + rc.height / 2, bottom - rc.height / 4};
    for (int i = 0; i < 3; ++i)
    {
        const bool bDashed = i != 1;
        for (int y = rc.y; y < bottom; ++y)
            if (!bDashed || (y - rc.y) % 6 < 3)
                PutPixelClipped(canvas, rgX[i], y, c);
        for (int x = rc.x; x < right; ++x)
            if (!bDashed || (x - rc.x) % 6 < 3)
                PutPixelClipped(canvas, x, rgY[i], c);
    }
}

void CCurveBox::DrawHistogram(CHalvicImage8& canvas, const wxRect& rc)
{
    if (!m_pSource)
        return;
    const int64_t nScale = int64_t(m_pSource->m_nTotalPixel) * HISTOGRAM_SCALE / rc.width;
    // Fewer pixels than a tenth of the width: no bar would mean anything.
    if (nScale <= 0)
        return;
    const uint32_t* pHistogram = m_rgHistogram[((m_nChannel % HISTOGRAMS) + HISTOGRAMS) % HISTOGRAMS];
    const int bottom = rc.y + rc.height;
    int nPrevBin = -1;
    for (int c = 0; c < rc.width; ++c)
    {
        const int nBin = m_nBitMode == BIT_MODE_16 ? c * HISTOGRAM_BINS / rc.width
                                                   : g_sRGB[c * 255 / rc.width] >> BIN_SHIFT;
        // A column on a new bin sums the bins since the last column; one on the same bin shows the 11 bins up to it.
        const int nFrom = nBin > nPrevBin ? nPrevBin + 1 : std::max(0, nBin - SPREAD_BINS);
        int64_t nSum = 0;
        for (int b = nFrom; b <= nBin && b < HISTOGRAM_BINS; ++b)
            nSum += pHistogram[b];
        nPrevBin = std::max(nPrevBin, nBin);
        const int nHeight = static_cast<int>(std::min<int64_t>(nSum * rc.height / nScale, rc.height));
        for (int y = bottom - nHeight; y < bottom; ++y)
            PutPixelClipped(canvas, rc.x + c, y, m_clrHistogram);
    }
}

void CCurveBox::DrawCurve(CHalvicImage8& canvas, const wxRect& rc)
{
    if (m_pCompanion)
    {
        const uint16_t* pRed = m_pCompanion + size_t(CHANNEL_RED) * LEVELS;
        const uint16_t* pGreen = m_pCompanion + size_t(CHANNEL_GREEN) * LEVELS;
        const uint16_t* pBlue = m_pCompanion + size_t(CHANNEL_BLUE) * LEVELS;
        switch (m_nChannel)
        {
        case CHANNEL_RED:
            DrawCurve(canvas, rc, pGreen, CPixel8(0, 128, 0, 255));
            DrawCurve(canvas, rc, pBlue, CPixel8(0, 0, 128, 255));
            DrawCurve(canvas, rc, m_rgCurve.data(), CPixel8(240, 0, 0, 255));
            return;
        case CHANNEL_GREEN:
            DrawCurve(canvas, rc, pRed, CPixel8(128, 0, 0, 255));
            DrawCurve(canvas, rc, pBlue, CPixel8(0, 0, 192, 255));
            DrawCurve(canvas, rc, m_rgCurve.data(), CPixel8(0, 240, 0, 255));
            return;
        case CHANNEL_BLUE:
            DrawCurve(canvas, rc, pRed, CPixel8(128, 0, 0, 255));
            DrawCurve(canvas, rc, pGreen, CPixel8(0, 128, 0, 255));
            DrawCurve(canvas, rc, m_rgCurve.data(), CPixel8(64, 64, 255, 255));
            return;
        default:
            break;
        }
    }
    DrawCurve(canvas, rc, m_rgCurve.data(), g_App.m_Skin.m_rgSkinColor[0]);
}

void CCurveBox::DrawCurve(CHalvicImage8& canvas, const wxRect& rc, const uint16_t* pCurve, CPixel8 colour)
{
    const int bottom = rc.y + rc.height;
    if (m_nBitMode == BIT_MODE_8)
    {
        // The curve on the 8-bit scale, later levels of one 8-bit value overwriting earlier ones, as a dashed
        // polyline every 5 values.
        uint8_t t8[256] = {};
        for (int i = 0; i < LEVELS; ++i)
            t8[g_sRGBTab[i]] = g_sRGBTab[pCurve[i]];
        CImagePen pen;
        for (int l = 0; l <= 255; l += 5)
        {
            const wxPoint pt(rc.x + rc.width * l / 255, bottom - rc.height * t8[l] / 255);
            if (l == 0)
                pen.MoveTo(pt);
            else
                pen.LineTo(&canvas, pt, colour, /*nWidth=*/15, /*nStyle=*/1, 255);
        }
        return;
    }
    int nPrevY = 0;
    for (int x = rc.x; x < rc.x + rc.width; ++x)
    {
        const int nLevel = std::clamp(GetValueX(x), 0, LEVEL_MAX);
        const int y = bottom - static_cast<int>(int64_t(rc.height) * pCurve[nLevel] / LEVEL_MAX);
        PutPixelClipped(canvas, x, y, colour);
        if (x > rc.x)
            for (int yy = std::min(y, nPrevY) + 1; yy < std::max(y, nPrevY); ++yy)
                PutPixelClipped(canvas, x, yy, colour);
        nPrevY = y;
    }
}

wxRect CCurveBox::HitRectOf(const _CTRL_POINT_& point) const
{
    const wxRect rc = GetCurveArea();
    const int bottom = rc.y + rc.height;
    const int x = std::clamp(point.x, 0, LEVEL_MAX);
    const int y = std::clamp(point.y, 0, LEVEL_MAX);
    const wxPoint pt = m_nBitMode == BIT_MODE_8
                           ? wxPoint(rc.x + rc.width * g_sRGBTab[x] / 255, bottom - rc.height * g_sRGBTab[y] / 255)
                           : wxPoint(rc.x + static_cast<int>(int64_t(rc.width) * x / LEVEL_MAX),
                                     bottom - static_cast<int>(int64_t(rc.height) * y / LEVEL_MAX));
    return wxRect(pt.x - MARKER / 2, pt.y - MARKER / 2, MARKER, MARKER);
}

void CCurveBox::DrawPoints(CHalvicImage8& canvas, const wxRect& /*rc*/)
{
    const CHalvicImageList& icons = g_App.m_BasicRes.m_listIcons;
    for (_CTRL_POINT_& point : m_rgPoints)
    {
        point.rcHit = HitRectOf(point);
        const int nIcon = point.nKind == POINT_END ? END_POINT_ICON : POINT_ICON;
        if (nIcon < icons.Size())
            CBasicImageResource::BlendImage(&canvas, icons[nIcon], point.rcHit.x, point.rcHit.y, true, wxRect(), 256);
    }
}
