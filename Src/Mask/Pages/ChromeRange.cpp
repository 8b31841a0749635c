// The hue band: drawing the hue circle and the key response around the sample's hue, and dragging the two tags.
#include "Src/Mask/Pages/ChromeRange.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Matting/ColorKey/Chromakey.h"

namespace
{
// The colour key's response falls off as a power of this number (slightly above e, as the key computes it).
constexpr double RESPONSE_BASE = 2.7188282;
constexpr int HUE_CIRCLE = 65536;
constexpr int LEVEL_MAX = 65535;
// The upper band: every hue at full saturation and half lightness.
constexpr int UPPER_LIGHTNESS = 32767;
// The tag marker: a cell of the shared icon list, placed with its left edge TAG_HALF left of the tag's column, its
// top MARKER_TOP rows above the control's bottom; the hit rectangle reaches two rows higher.
constexpr int MARKER_ICON = IconIndex::INDICATOR_FIRST + 3;
constexpr int TAG_HALF = 6;
constexpr int MARKER_TOP = 15;
constexpr int TAG_HIT_TOP = 17;
// Six columns either side of the tag's own column, so the hit rectangle is centred on it.
constexpr int TAG_HIT_W = 13;
constexpr int TAG_HIT_H = 16;
// The band leaves its last row clear above the markers.
constexpr int BAND_GAP_ROWS = 1;
// BlendImage's opacity for the layer's own alpha.
constexpr int FULL_BLEND = 256;

const CPixel8 TAG_LINE(0, 0, 0, 255);

// An H, S, L triple as an 8-bit sRGB pixel, opaque.
CPixel8 HSLToScreen(int nHue, int nSat, int nLight)
{
    // The colour conversion works in place on 16-bit channels, with hue, saturation and lightness
    // travelling in the r, g and b slots.
    CPixel16 px(static_cast<uint16_t>(nHue), static_cast<uint16_t>(nSat), static_cast<uint16_t>(nLight), LEVEL_MAX);
    CColorSpace::HSLToRGB(&px, 1);
    CPixel8 out;
    CColorSpace::PixelToSRGB8(&px, &out, 1);
    out.a = 255;
    return out;
}
} // namespace

CSChromeRange::CSChromeRange() = default;
CSChromeRange::~CSChromeRange() = default;

void CSChromeRange::SetSampleColor(CPixel16 colour)
{
    // Converted on a local copy before the lock is taken; both members then change under one lock,
    // so the drawing can't pair a new colour with the old hue.
    CPixel16 hsl = colour;
    CColorSpace::RGBToHSL(&hsl, 1);
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_SampleColor = colour;
        m_SampleHSL = hsl;
    }
    SetRedrawFlag();
}

bool CSChromeRange::IsColorUsable() const
{
    return !IsBadChromakeyColor(m_SampleColor);
}

bool CSChromeRange::IsLive() const
{
    return IsEnable() && IsColorUsable();
}

int CSChromeRange::GetTagPos(int nWhich) const
{
    const int w = m_rectInParent.width;
    // The left width counts negatively from the centre. At width 200, the initial 5000 puts the
    // left tag at 100 - 50 = 50 and 3333 puts the right one at 100 + 33 = 133.
    const int d = nWhich == TAG_LEFT ? -m_nLeftValue : m_nRightValue;
    // Widened to 64 bits before the multiplication so that the product can't overflow an int.
    return w / 2 + static_cast<int>(int64_t(d) * w / (2 * HALF_SPAN));
}

wxRect CSChromeRange::GetTagRect(int nWhich)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    return nWhich == TAG_LEFT ? m_rcLeftTag : m_rcRightTag;
}

double CSChromeRange::Response(double p, double dSigma)
{
    // 1 at the centre whatever the width, and about 0.61 where p equals sigma. Sigma must not be
    // 0; the initial widths and the drag's lower limit keep it above that.
    return std::pow(RESPONSE_BASE, -(p * p) / (2.0 * dSigma * dSigma));
}

// ==================================================================== drawing

bool CSChromeRange::RenderBaseLayer(unsigned int /*now*/)
{
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // Cleared to transparent first: the band doesn't cover the marker rows, and blended markers
    // would otherwise remain at their former places.
    std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    const wxRect rcBand(0, 0, m_rectInParent.width, std::max(m_rectInParent.height - MARKER_ROWS, 0));
    if (IsColorUsable())
        DrawHueRange();
    else
        CBasicImageResource::FillSolidRect(&m_bmpCavas, rcBand, CPixel8(NO_COLOR_GREY, NO_COLOR_GREY, NO_COLOR_GREY, 255),
                                           255);
    UpdateRectangle(wxRect(), true);
    return true;
}

void CSChromeRange::DrawHueRange()
{
    // RenderBaseLayer already holds this lock; the mutex is recursive, so taking it again on the
    // same thread is fine.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    CHalvicImage8& canvas = m_bmpCavas;
    const int w = std::min<int>(m_rectInParent.width, int(canvas.m_nWidth));
    const int h = std::min<int>(m_rectInParent.height, int(canvas.m_nHeight));
    const int cx = w / 2;
    const int cy = (h - MARKER_ROWS) / 2;
    const int nLastBandRow = h - MARKER_ROWS - BAND_GAP_ROWS; // exclusive
    const int xL = GetTagPos(TAG_LEFT);
    const int xR = GetTagPos(TAG_RIGHT);
    const int nSampleHue = m_SampleHSL.r;
    for (int x = 0; x < w - 1; ++x)
    {
        CPixel8 upper = TAG_LINE;
        CPixel8 lower = TAG_LINE;
        if (x != xL && x != xR)
        {
            // At width 200, column 150 gives p = 0.5 and a hue offset t of 5000.
            const double p = (x - cx) / (w / 2.0);
            const int t = static_cast<int>(p * HALF_SPAN);
            // t can be negative, so a full circle is added before the remainder: sample hue 1000
            // with t = -5000 gives 61536, not a negative hue.
            const int nHue = (t + nSampleHue + HUE_CIRCLE) % HUE_CIRCLE;
            // Each side falls off by its own width. The centre column takes the left one, which
            // makes no difference because the response there is 1.
            const double dSigma = (p > 0 ? m_nRightValue : m_nLeftValue) / double(HALF_SPAN);
            // The response is inverted: the centre gives level 0, black. With a right width of
            // 3333, p = 0.5 responds with about 0.32, so the level is about 44000.
            const int nLevel = LEVEL_MAX - static_cast<int>(Response(p, dSigma) * LEVEL_MAX);
            upper = HSLToScreen(nHue, LEVEL_MAX, UPPER_LIGHTNESS);
            // The level drives both saturation and lightness; at LEVEL_MAX they equal the upper
            // band's values, so a hue the response doesn't reach looks the same in both bands.
            lower = HSLToScreen(nHue, nLevel, nLevel / 2);
        }
        for (int y = 0; y < nLastBandRow; ++y)
            canvas.PutPixel(x, y, y < cy ? upper : lower);
    }
    const CHalvicImageList& icons = g_App.m_BasicRes.m_listIcons;
    if (const CHalvicImage8* pMarker = icons.At(MARKER_ICON))
        for (int xTag : {xL, xR})
            CBasicImageResource::BlendImage(&canvas, pMarker, xTag - TAG_HALF, h - MARKER_TOP, /*bBlendAlpha=*/true,
                                            wxRect(), FULL_BLEND);
    // Stored from the same tag positions as the picture, so the mouse handlers test against what
    // was last drawn.
    m_rcLeftTag = wxRect(xL - TAG_HALF, h - TAG_HIT_TOP, TAG_HIT_W, TAG_HIT_H);
    m_rcRightTag = wxRect(xR - TAG_HALF, h - TAG_HIT_TOP, TAG_HIT_W, TAG_HIT_H);
}

// ==================================================================== input

void CSChromeRange::OnMouseMove(wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!IsLive())
        return;
    // The hover tag is left alone during a drag, so the pointer may leave the marker's rectangle
    // without losing or switching the tag.
    if (m_bDragging)
    {
        DragTo(pt.x);
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_nHoverTag = TAG_NONE;
        if (m_rcLeftTag.Contains(pt))
            m_nHoverTag = TAG_LEFT;
        // Tested second, so the right tag wins where the rectangles overlap. At width 200 with
        // both widths at 500, the tags stand at 95 and 105 and share columns 99 to 101.
        if (m_rcRightTag.Contains(pt))
            m_nHoverTag = TAG_RIGHT;
    }
    OnSetCursor(pt);
}

void CSChromeRange::DragTo(int x)
{
    const int c = m_rectInParent.width / 2;
    if (c <= 0)
        return;
    // A drag starts only with a hover tag set, so anything but the left tag means the right one
    // here.
    const bool bLeft = m_nHoverTag == TAG_LEFT;
    // At or past the centre the tag keeps its last width instead of changing sides.
    if (bLeft ? x >= c : x <= c)
        return;
    // The inverse of GetTagPos: at width 200, x = 40 gives 60 * 10000 / 100 = 6000. At x = 98 the
    // result 200 is raised to 500, so the tag stops at 95; a pointer beyond the control's edge
    // gives 10000.
    const int nWidth = std::clamp(std::abs(x - c) * HALF_SPAN / c, MIN_WIDTH, MAX_WIDTH);
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        (bLeft ? m_nLeftValue : m_nRightValue) = nWidth;
    }
    SetRedrawFlag();
}

void CSChromeRange::OnLButtonDown(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    // The tag comes from the last mouse move, not from the press position.
    if (!IsLive() || m_bDragging || m_nHoverTag == TAG_NONE)
        return;
    m_bDragging = true;
    // With the capture, moves and the button's release still arrive here when the pointer is
    // outside the control.
    SetMouseCapture();
}

void CSChromeRange::OnLButtonUp(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    if (!IsLive() || !m_bDragging)
        return;
    m_bDragging = false;
    ReleaseMouseCapture();
    // Both widths are sent whichever tag moved. During the drag only the picture follows; the
    // parent hears of the change here.
    PostToParent(MSG_HUE_RANGE_CHANGED, static_cast<unsigned long long>(m_nLeftValue), m_nRightValue);
}

void CSChromeRange::OnLossMouseCapture()
{
    // The width reached so far stays in force.
    m_bDragging = false;
}

bool CSChromeRange::OnSetCursor(wxPoint pt)
{
    bool bOverTag = false;
    if (IsLive())
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // A running drag counts as being over a tag, so the hand cursor stays when the pointer
        // strays from the marker.
        bOverTag = m_bDragging || m_rcLeftTag.Contains(pt) || m_rcRightTag.Contains(pt);
    }
    if (!bOverTag || !m_pTopWnd)
        return CMessageSprite::OnSetCursor(pt);
    m_pTopWnd->SetStandardCursor(wxCURSOR_HAND);
    return true;
}
