// The hue-range control.
#include "Lib/RenderWindow/Controls/RangeSelector.h"

#include <algorithm>
#include <mutex>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Ascending order matters here, because AdjustDrag limits each mark by its neighbours' positions.
constexpr int32_t DEFAULT_MARKS[CRangeSelector::MARKS] = {35000, 39000, 43000, 46000};
// Pictures of the shared icon list: the outer and inner marks and the offset marker.
constexpr int OUTER_MARK_ICON = IconIndex::INDICATOR_FIRST + 2;
constexpr int INNER_MARK_ICON = IconIndex::INDICATOR_FIRST + 3;
constexpr int OFFSET_ICON = IconIndex::INDICATOR_FIRST + 5;
// Drawing order of the marks: the inner ones on top.
constexpr int DRAW_ORDER[CRangeSelector::MARKS] = {0, 3, 1, 2};
// Hover order: the inner marks first, as they lie on top.
constexpr int HOVER_ORDER[CRangeSelector::MARKS + 1] = {2, 1, 0, 3, CRangeSelector::PART_OFFSET};
} // namespace

CRangeSelector::CRangeSelector() = default;

CRangeSelector::~CRangeSelector() = default;

bool CRangeSelector::OnCreate()
{
    if (!CMessageSprite::OnCreate())
        return false;
    // DefaultPosition is virtual, so calling it here rather than in the constructor lets a derived
    // class supply its own starting marks.
    DefaultPosition();
    return true;
}

void CRangeSelector::DefaultPosition()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    std::copy(std::begin(DEFAULT_MARKS), std::end(DEFAULT_MARKS), m_rgLocate);
    UpdateHitRects();
}

// The values are stored as given, neither sorted nor clamped, so the caller must keep the marks
// ascending.
void CRangeSelector::SetLocate(int nMark0, int nMark1, int nMark2, int nMark3, int nOffset)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_rgLocate[0] = nMark0;
    m_rgLocate[1] = nMark1;
    m_rgLocate[2] = nMark2;
    m_rgLocate[3] = nMark3;
    m_nOffset = nOffset;
    UpdateHitRects();
}

CPixel8 CRangeSelector::GetPixelColorByPos(int nPos) const
{
    // The remainder of a negative number is negative in C++, hence the second wrap: position 100
    // with offset 300 gives -200, then 65336.
    const int nHue = ((nPos - m_nOffset) % 65536 + 65536) % 65536;
    CPixel16 px(static_cast<uint16_t>(nHue), 65535, 32768, IsEnable() ? 65535 : DISABLED_ALPHA);
    CColorSpace::HSLToRGB(&px, 1);
    CPixel8 out;
    CColorSpace::PixelToSRGB8(&px, &out, 1);
    return out;
}

wxRect CRangeSelector::GetBandRect() const
{
    return wxRect(BAND_INSET, BAND_INSET, m_rectInParent.width - 2 * BAND_INSET,
                  m_rectInParent.height - 2 * BAND_INSET);
}

wxRect CRangeSelector::GetHitRect(int nPart) const
{
    // The const_cast lets a const getter take the lock, so the rectangle isn't copied while
    // another thread rebuilds it.
    std::lock_guard<std::recursive_mutex> own(const_cast<std::recursive_mutex&>(m_csLock));
    return nPart >= 0 && nPart <= PART_OFFSET ? m_rgHit[nPart] : wxRect();
}

int CRangeSelector::ScreenToPos(int x) const
{
    if (m_rcBand.width <= 0)
        return 0;
    // The product is formed in 64 bits before dividing. On a band 200 pixels wide, one pixel in
    // gives 65535 / 200, truncated to 327.
    return static_cast<int>(int64_t(x - m_rcBand.x) * MAX_POS / m_rcBand.width);
}

int CRangeSelector::PixelToPos(int x) const
{
    if (m_rcBand.width <= 0)
        return 0;
    const int64_t n = int64_t(x - m_rcBand.x) * MAX_POS;
    // Rounded up (toward plus infinity), so MarkToX gives x back.
    const int64_t q = n / m_rcBand.width;
    // Division truncates toward zero, so only a positive remainder needs the step up. With a band
    // of 200, one pixel in gives 327.7 and becomes 328, which MarkToX maps back to pixel 1,
    // whereas 327 would land on pixel 0. A negative quotient is already rounded up.
    return static_cast<int>(q * m_rcBand.width < n ? q + 1 : q);
}

int CRangeSelector::MarkToX(int nMark) const
{
    return static_cast<int>(int64_t(nMark) * m_rcBand.width / MAX_POS) + m_rcBand.x;
}

int CRangeSelector::OffsetToX(int nOffset) const
{
    // The divisor is 65536, the full hue circle, and matches the scale AdjustDrag uses for the
    // offset, not the MAX_POS scale of the marks.
    return static_cast<int>(int64_t(nOffset) * m_rcBand.width / 65536) + m_rcBand.x;
}

void CRangeSelector::UpdateHitRects()
{
    // The band comes first, since MarkToX and OffsetToX both read m_rcBand.
    m_rcBand = GetBandRect();
    const int nBandBottom = m_rcBand.y + m_rcBand.height - 1;
    for (int i = 0; i < MARKS; ++i)
        m_rgHit[i] = wxRect(MarkToX(m_rgLocate[i]) - HANDLE_HALF, nBandBottom - HANDLE_HALF, HANDLE_SIZE, HANDLE_SIZE);
    m_rgHit[PART_OFFSET] =
        wxRect(OffsetToX(m_nOffset) - HANDLE_HALF, m_rcBand.y - HANDLE_HALF, HANDLE_SIZE, HANDLE_SIZE);
}

bool CRangeSelector::RenderBaseLayer(unsigned int /*now*/)
{
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    CHalvicImage8& canvas = m_bmpCavas;
    // Wiping the whole canvas removes marks drawn at their previous places, which reach outside
    // the band and so wouldn't be painted over by it.
    std::fill(canvas.m_pBits, canvas.m_pBits + canvas.m_nTotalPixel, CPixel8());
    const bool bEnabled = IsEnable();
    const int nOpacity = bEnabled ? 255 : 128;
    const int nBlendOpacity = bEnabled ? 256 : 128;
    const int w = m_rectInParent.width;
    const int h = m_rectInParent.height;
    CBasicImageResource::Rectangle(&canvas,
                                   wxRect(OUTLINE_INSET, OUTLINE_INSET, w - 2 * OUTLINE_INSET, h - 2 * OUTLINE_INSET),
                                   CPixel8(OUTLINE_GREY, OUTLINE_GREY, OUTLINE_GREY, 255), nOpacity);
    // Recomputed at each drawing, so a changed control size moves the band and the marks together.
    UpdateHitRects();
    const wxRect rcClip = wxRect(0, 0, w, h).Intersect(m_rcBand);
    for (int x = rcClip.x; x < rcClip.x + rcClip.width; ++x)
    {
        // The colour depends on x alone, so it is worked out once per column.
        const CPixel8 c = GetPixelColorByPos(ScreenToPos(x));
        for (int y = rcClip.y; y < rcClip.y + rcClip.height; ++y)
            canvas.PutPixel(x, y, c);
    }

    const CHalvicImageList& icons = g_App.m_BasicRes.m_listIcons;
    auto blend = [&](int nIcon, const wxRect& rc) {
        if (nIcon < icons.Size())
            CBasicImageResource::BlendImage(&canvas, icons[nIcon], rc.x, rc.y, true, wxRect(), nBlendOpacity);
    };
    const wxRect& rcOffset = m_rgHit[PART_OFFSET];
    blend(OFFSET_ICON, rcOffset);
    // With the band's top at 8 this red bar fills rows 0 and 1, and it keeps full opacity even
    // when the control is disabled.
    CBasicImageResource::Rectangle(&canvas, wxRect(rcOffset.x + 1, m_rcBand.y - 8, 11, 2), CPixel8(255, 0, 0, 255),
                                   255);
    for (int i : DRAW_ORDER)
        blend(i == 0 || i == 3 ? OUTER_MARK_ICON : INNER_MARK_ICON, m_rgHit[i]);
    UpdateRectangle(wxRect(), true);
    return true;
}

int CRangeSelector::HitTest(wxPoint pt)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    UpdateHitRects();
    // The first match wins, so where handles overlap the order of HOVER_ORDER decides which one is
    // taken.
    for (int nPart : HOVER_ORDER)
        if (m_rgHit[nPart].Contains(pt))
            return nPart;
    if (m_rcBand.Contains(pt))
    {
        const int nPos = ScreenToPos(pt.x);
        if (nPos > m_rgLocate[0] && nPos < m_rgLocate[3])
            return PART_RANGE;
    }
    return PART_NONE;
}

void CRangeSelector::OnMouseMove(wxPoint pt, wxMouseEvent& /*evt*/)
{
    // A running drag takes every move, leaving the hovered part unchanged until it ends.
    if (m_nDragged != PART_NONE)
    {
        AdjustDrag(pt.x);
        return;
    }
    if (!IsEnable())
        return;
    m_nHovered = HitTest(pt);
}

void CRangeSelector::OnLButtonDown(wxPoint pt, wxMouseEvent& /*evt*/)
{
    // The press takes the part found by the last mouse move instead of testing pt again.
    if (!IsEnable() || m_nDragged != PART_NONE || m_nHovered == PART_NONE)
        return;
    SetMouseCapture();
    m_nDragged = m_nHovered;
    m_ptAnchor = pt;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // Range drags are measured from this fixed left edge and the press point, so pixel rounding
    // doesn't build up from move to move.
    m_nAnchorLeft = m_rgHit[0].x;
}

void CRangeSelector::OnLButtonUp(wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!IsEnable())
        return;
    if (m_nDragged != PART_NONE)
    {
        // The release point is applied before the message is posted, so the parent reads the final
        // values. The message goes out even if nothing moved.
        AdjustDrag(pt.x);
        PostToParent(MSG_RANGE_CHANGED, m_nID, 0);
    }
    m_nHovered = PART_NONE;
    m_nDragged = PART_NONE;
    ReleaseMouseCapture();
}

void CRangeSelector::OnLossMouseCapture()
{
    m_nHovered = PART_NONE;
    m_nDragged = PART_NONE;
}

bool CRangeSelector::OnSetCursor(wxPoint /*pt*/)
{
    if (!m_pTopWnd)
        return false;
    // The dragged part decides the cursor, even when the pointer has left its rectangle.
    const int nPart = m_nDragged != PART_NONE ? m_nDragged : m_nHovered;
    m_pTopWnd->SetStandardCursor(nPart == PART_NONE    ? wxCURSOR_ARROW
                                 : nPart == PART_RANGE ? wxCURSOR_SIZEWE
                                                       : wxCURSOR_HAND);
    return true;
}

void CRangeSelector::AdjustDrag(int x)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    UpdateHitRects();
    if (m_rcBand.width <= 0)
        return;
    bool bChanged = false;
    if (m_nDragged >= 0 && m_nDragged < MARKS)
    {
        const int i = m_nDragged;
        int nPos = ScreenToPos(x);
        // Neighbouring marks may meet but not cross: with the default marks, dragging mark 1 to
        // 50000 stops at 43000.
        nPos = std::max(nPos, i > 0 ? m_rgLocate[i - 1] : MIN_POS);
        nPos = std::min(nPos, i < MARKS - 1 ? m_rgLocate[i + 1] : MAX_POS);
        bChanged = nPos != m_rgLocate[i];
        m_rgLocate[i] = nPos;
    }
    else if (m_nDragged == PART_OFFSET)
    {
        // On a band 200 pixels wide, 50 pixels in gives 16384. The right end would give 65536 and
        // is clamped to 65535.
        const int nOffset =
            std::clamp(static_cast<int>(int64_t(x - m_rcBand.x) * 65536 / m_rcBand.width), MIN_POS, MAX_POS);
        bChanged = nOffset != m_nOffset;
        m_nOffset = nOffset;
    }
    else if (m_nDragged == PART_RANGE)
    {
        // The range moves by whole pixels and stops where mark 0 or mark 3 reaches an end of the band.
        const int nSpan = m_rgHit[3].x - m_rgHit[0].x;
        const int nMinLeft = m_rcBand.x - HANDLE_HALF;
        const int nMaxLeft = m_rcBand.x + m_rcBand.width - 1 - HANDLE_HALF - nSpan;
        // The lower limit is applied last and wins when the range spans the whole band, where
        // nMaxLeft falls one pixel below nMinLeft.
        const int nLeft = std::max(nMinLeft, std::min(m_nAnchorLeft + (x - m_ptAnchor.x), nMaxLeft));
        // The shift is taken from where mark 0 is drawn now, not from the anchor, since earlier
        // moves have already been applied.
        const int d = nLeft - m_rgHit[0].x;
        if (d != 0)
        {
            // The hit rectangles stay unchanged during this loop, so all four marks shift by the
            // same d pixels. Adding HANDLE_HALF turns a rectangle's left edge back into the mark's
            // x.
            for (int i = 0; i < MARKS; ++i)
                m_rgLocate[i] = std::clamp(PixelToPos(m_rgHit[i].x + d + HANDLE_HALF), MIN_POS, MAX_POS);
            bChanged = true;
        }
    }
    if (bChanged)
    {
        // Rebuilt at once, still under the lock, so GetHitRect agrees with the new positions
        // before the next drawing.
        UpdateHitRects();
        SetRedrawFlag();
    }
}
