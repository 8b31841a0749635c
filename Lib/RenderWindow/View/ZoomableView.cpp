// Zoom geometry: the ratio ladder, the shown source rectangle kept inside the source, best fit, point conversions
// and the wheel and trackpad zoom.
#include "Lib/RenderWindow/View/ZoomableView.h"

#include <algorithm>
#include <cmath>

#include "Lib/RenderWindow/Controls/ScrollBar.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/View/PicView.h"
#include "Lib/RenderWindow/View/ZoomedPicture.h"

const double CZoomableView::dRatioSet[CZoomableView::RATIO_STEPS] = {
    0.1, 0.25, 0.333333333, 0.5, 0.66666666666, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 20.0};

namespace
{
// A point of the show area W x H / ratio source pixels wide, halved and truncated toward zero: the offset of a
// centred source point from the shown part's top-left corner.
int HalfSpan(int nViewSpan, double dRatio)
{
    return static_cast<int>(nViewSpan / (2 * dRatio));
}

// Pushes [*pStart, *pStart + *pSpan) back inside [0, nLimit): moved toward 0 (not below) and cut at nLimit.
void KeepInside(int* pStart, int* pSpan, uint32_t nLimit)
{
    const int64_t nEnd = int64_t(*pStart) + *pSpan;
    if (nEnd <= int64_t(nLimit))
        return;
    const int64_t d = nEnd - int64_t(nLimit);
    if (*pStart < d)
        *pStart = 0;
    else
        *pStart -= static_cast<int>(d);
    *pSpan = static_cast<int>(std::max<int64_t>(int64_t(nLimit) - *pStart, 0));
}
} // namespace

CZoomableView::CZoomableView() = default;

CZoomableView::~CZoomableView() = default;

bool CZoomableView::HasBitmap()
{
    return true;
}

bool CZoomableView::ZoomCheck()
{
    return true;
}

void CZoomableView::CaculateRect(wxPoint topLeft)
{
    if (!HasBitmap())
        return;
    int x = std::max(topLeft.x, 0);
    int y = std::max(topLeft.y, 0);
    int w = static_cast<int>(m_rectShow.width / m_dRatio);
    int h = static_cast<int>(m_rectShow.height / m_dRatio);
    KeepInside(&x, &w, m_nSrcWidth);
    KeepInside(&y, &h, m_nSrcHeight);
    m_rectSrcShow = wxRect(x, y, w, h);
}

bool CZoomableView::SetRatio(double r)
{
    if (!(r > 0) || !std::isfinite(r) || std::fabs(r - m_dRatio) <= RATIO_EPSILON)
        return false;
    // The source point that lies under the centre of the picture rectangle now; before the picture has been drawn,
    // the centre of the shown part.
    wxPoint s(m_rectSrcShow.x + m_rectSrcShow.width / 2, m_rectSrcShow.y + m_rectSrcShow.height / 2);
    if (!m_rectPicture.IsEmpty())
        s = ClientToSrc(wxPoint(m_rectPicture.x + m_rectPicture.width / 2, m_rectPicture.y + m_rectPicture.height / 2),
                        false);
    m_dRatio = r;
    // The shown part is centred on that point, so the drawn picture, centred in the show area, keeps it there.
    CaculateRect(wxPoint(s.x - HalfSpan(m_rectShow.width, r), s.y - HalfSpan(m_rectShow.height, r)));
    return true;
}

bool CZoomableView::Zoom(bool bIn, wxPoint s)
{
    const double r0 = m_dRatio;
    double r = r0;
    // A step within RATIO_EPSILON of the ratio counts as the ratio itself, so the step taken is the next one
    // beyond it: from the preset 0.333333 in goes to 0.5, not to 0.333333333 (which would be no change at all).
    if (bIn)
    {
        const double* p = std::upper_bound(dRatioSet, dRatioSet + RATIO_STEPS, r0 + RATIO_EPSILON);
        if (p != dRatioSet + RATIO_STEPS)
            r = *p;
    }
    else
    {
        if (!ZoomCheck())
            return false;
        const double* p = std::lower_bound(dRatioSet, dRatioSet + RATIO_STEPS, r0 - RATIO_EPSILON);
        if (p != dRatioSet)
            r = *(p - 1);
    }
    if (std::fabs(r0 - r) <= RATIO_EPSILON)
        return false;
    m_dRatio = r;
    CaculateRect(wxPoint(s.x - HalfSpan(m_rectShow.width, r), s.y - HalfSpan(m_rectShow.height, r)));
    return true;
}

bool CZoomableView::FindBestFit()
{
    if (!HasBitmap() || m_nSrcWidth == 0 || m_nSrcHeight == 0)
        return false;
    // A show area narrower than its margins still gets a positive ratio.
    const uint64_t w = static_cast<uint64_t>(std::max(m_rectShow.width - 2 * BEST_FIT_MARGIN, 1));
    const uint64_t h = static_cast<uint64_t>(std::max(m_rectShow.height - 2 * BEST_FIT_MARGIN, 1));
    if (uint64_t(m_nSrcWidth) * h > uint64_t(m_nSrcHeight) * w)
        m_dRatio = double(w) / m_nSrcWidth;
    else
        m_dRatio = double(h) / m_nSrcHeight;
    // A small picture is shown at its own size, never enlarged.
    m_dRatio = std::min(m_dRatio, 1.0);
    CaculateRect(wxPoint(0, 0));
    return true;
}

void CZoomableView::OnMouseWheel(wxPoint pt, short delta)
{
    if (m_bButtonDown || delta == 0 || !m_rectShow.Contains(pt))
        return;
    Zoom(delta > 0, ClientToSrc(pt, true));
    OnSetCursor(pt);
}

void CZoomableView::OnTrackZoom(wxPoint pt, double factor)
{
    if (!(std::fabs(factor) > TRACK_ZOOM_MIN) || !m_rectShow.Contains(pt))
        return;
    Zoom(factor > 0, ClientToSrc(pt, true));
    OnSetCursor(pt);
}

wxPoint CZoomableView::ClientToSrc(wxPoint pt, bool bClamp) const
{
    if (bClamp && !m_rectPicture.Contains(pt))
        return wxPoint(0, 0);
    int x = m_rectSrcShow.x + static_cast<int>((pt.x - m_rectPicture.x) / m_dRatio + 0.5);
    int y = m_rectSrcShow.y + static_cast<int>((pt.y - m_rectPicture.y) / m_dRatio + 0.5);
    if (bClamp)
    {
        x = std::max(std::min(x, m_rectSrcShow.x + m_rectSrcShow.width - 1), 0);
        y = std::max(std::min(y, m_rectSrcShow.y + m_rectSrcShow.height - 1), 0);
    }
    return wxPoint(x, y);
}

wxPoint CZoomableView::SrcToClient(wxPoint pt) const
{
    return wxPoint(m_rectPicture.x + static_cast<int>((pt.x - m_rectSrcShow.x) * m_dRatio + 0.5),
                   m_rectPicture.y + static_cast<int>((pt.y - m_rectSrcShow.y) * m_dRatio + 0.5));
}

void CZoomableView::UpdateScrollBars(CSScrollBar& hBar, CSScrollBar& vBar)
{
    const wxRect r = m_rectSrcShow;
    const bool bHorizontal = r.width < static_cast<int>(m_nSrcWidth);
    const bool bVertical = r.height < static_cast<int>(m_nSrcHeight);
    if (bHorizontal)
        hBar.UpdateScrollBar(r.x, 0, static_cast<int>(m_nSrcWidth), r.width);
    if (bVertical)
        vBar.UpdateScrollBar(r.y, 0, static_cast<int>(m_nSrcHeight), r.height);
    if (hBar.IsVisible(false) != bHorizontal)
        hBar.ShowSprite(bHorizontal);
    if (vBar.IsVisible(false) != bVertical)
        vBar.ShowSprite(bVertical);
}

wxPoint CZoomableView::ScrolledTopLeft(const CSScrollBar& bar, bool bHorizontal, uint32_t nMessage,
                                       int nArrowStep) const
{
    wxPoint topLeft = m_rectSrcShow.GetTopLeft();
    int& nAlong = bHorizontal ? topLeft.x : topLeft.y;
    // At ratios above the step an arrow step is less than one source pixel: it moves nothing.
    const int nStep = static_cast<int>(nArrowStep / m_dRatio);
    if (nMessage == MSG_SCROLL_UP)
        nAlong -= nStep;
    else if (nMessage == MSG_SCROLL_DOWN)
        nAlong += nStep;
    else
        nAlong = bar.GetPos();
    return topLeft;
}

void CZoomableView::PopupRatioMenu(CSMenu& menu, wxPoint ptAnchor)
{
    menu.Free(false);
    menu.AddMenuItemI(L"F", RATIO_MENU_BEST_FIT, Str("bestfit"), nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
    menu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
    for (int i = 0; i < CSPicView::RATIO_PRESET_COUNT; ++i)
        menu.AddMenuItemI(nullptr, RATIO_MENU_FIRST_PRESET + static_cast<uint32_t>(i),
                          CSPicView::RATIO_PRESET_TEXTS[i], nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
    PopupMenu(m_pTopWnd, &menu, ClientToTop(ptAnchor), /*bDown=*/true, /*bRight=*/false, this);
}

bool CZoomableView::OnRatioMenuCommand(uint32_t nCommand)
{
    if (nCommand == RATIO_MENU_BEST_FIT)
    {
        FindBestFit();
        return true;
    }
    if (nCommand < RATIO_MENU_FIRST_PRESET || nCommand >= RATIO_MENU_FIRST_PRESET + CSPicView::RATIO_PRESET_COUNT)
        return false;
    SetRatio(CSPicView::RATIO_PRESETS[nCommand - RATIO_MENU_FIRST_PRESET]);
    return true;
}

void CZoomableView::TryMoveViewByOutsidePoint(wxPoint pt, int nEdge, int nPauseMs,
                                              const std::function<void(int nMs)>& fnPause)
{
    if (!HasBitmap())
        return;
    const wxRect S = m_rectShow;
    const wxRect R = m_rectSrcShow;
    const int nSrcWidth = static_cast<int>(m_nSrcWidth);
    const int nSrcHeight = static_cast<int>(m_nSrcHeight);
    if (R.width < nSrcWidth)
    {
        const int nStep = static_cast<int>((m_rectPicture.width / AUTO_SCROLL_PARTS) / m_dRatio);
        int dx = 0;
        if (pt.x < S.x + nEdge && R.x != 0)
            dx = -nStep;
        else if (pt.x > S.x + S.width - nEdge && R.x + R.width < nSrcWidth)
            dx = nStep;
        if (dx != 0)
        {
            CaculateRect(wxPoint(m_rectSrcShow.x + dx, m_rectSrcShow.y));
            if (fnPause)
                fnPause(nPauseMs);
        }
    }
    if (R.height < nSrcHeight)
    {
        const int nStep = static_cast<int>((m_rectPicture.height / AUTO_SCROLL_PARTS) / m_dRatio);
        int dy = 0;
        if (pt.y < S.y + nEdge && R.y != 0)
            dy = -nStep;
        else if (pt.y > S.y + S.height - nEdge && R.y + R.height < nSrcHeight)
            dy = nStep;
        if (dy != 0)
        {
            CaculateRect(wxPoint(m_rectSrcShow.x, m_rectSrcShow.y + dy));
            if (fnPause)
                fnPause(nPauseMs);
        }
    }
}

bool CZoomableView::DrawPicture(const CHalvicImage8* pSrc)
{
    if (!pSrc || pSrc->m_nWidth != m_nSrcWidth || pSrc->m_nHeight != m_nSrcHeight)
        return false;
    wxRect rcDisplay;
    if (!DrawZoomedPart(*pSrc, m_rectSrcShow, m_dRatio, m_rectShow, &m_bmpCavas, &rcDisplay))
        return false;
    m_rectPicture = rcDisplay;
    return true;
}

bool CZoomableView::CanDrag() const
{
    return m_rectSrcShow.width < static_cast<int>(m_nSrcWidth) || m_rectSrcShow.height < static_cast<int>(m_nSrcHeight);
}

bool CZoomableView::IsSpaceHeld() const
{
    return m_pTopWnd && m_pTopWnd->IsKeyHeld(WXK_SPACE);
}

wxPoint CZoomableView::ToShowArea(wxPoint pt) const
{
    return wxPoint(pt.x - m_rectShow.x, pt.y - m_rectShow.y);
}
