// The list sprite's render pass: the cells' slide toward their places, the hover fade, the cells with their frames,
// thumbnails, reflections and names, and the rubber band. Render thread, under the list's sprite lock.
#include "Lib/RenderWindow/DataView/ListSprite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Skin greys: first (text, rubber-band fill), third (rubber-band frame), sixth (background).
constexpr int SKIN_FIRST = 0;
constexpr int SKIN_THIRD = 2;
constexpr int SKIN_SIXTH = 5;
// A cell's fill over the background.
constexpr int CELL_FILL_OPACITY = 128;
// A slide step: a cell this close to its target on either axis jumps there; otherwise each coordinate moves to
// (8 target + k current) / (k + 8) with k drawn from SLIDE_K_MIN .. SLIDE_K_MIN + SLIDE_K_SPAN - 1.
constexpr int SLIDE_SNAP = 3;
constexpr int SLIDE_TARGET_WEIGHT = 8;
constexpr int SLIDE_K_MIN = 3;
constexpr int SLIDE_K_SPAN = 10;
// Thumbnail size of each show mode (and of any other mode), and the text sizes.
constexpr int THUMB_ROWS = 50;
constexpr int THUMB_ICONS = 100;
constexpr int THUMB_LARGE = 200;
constexpr int NAME_SIZE = 13;
constexpr int NAME_SIZE_LARGE = 14;
// The row mode: the picture's left edge.
constexpr int ROW_THUMB_LEFT = 4;
// The picture of the other modes ends this far above the cell's bottom; the reflection spans REFLECTION_ROWS below
// it, fading from REFLECTION_STRENGTH (of 256) and keeping REFLECTION_SIDE_ROOM pixels from the cell's sides.
constexpr int THUMB_BOTTOM_ROOM = 20;
constexpr int REFLECTION_ROWS = 15;
constexpr int REFLECTION_STRENGTH = 160;
constexpr int REFLECTION_LEFT_ROOM = 3;
constexpr int REFLECTION_RIGHT_ROOM = 4;
// A cut name keeps room for its two dots.
constexpr int CUT_NAME_DOTS_ROOM = 8;
constexpr int DOT_1 = 6;
constexpr int DOT_2 = 2;
// Height of the clip a whole name is drawn in.
constexpr int NAME_CLIP_HEIGHT = 16;
// Screens above and below the view whose cells keep their name and scaled picture: the memory of a few screens of
// cells, against building both again for every cell that scrolls back in.
constexpr int KEEP_SCREENS = 1;

CPixel8 Grey(int g)
{
    const auto v = static_cast<uint8_t>(std::clamp(g, 0, 255));
    return CPixel8(v, v, v, 255);
}

CPixel8 SkinColor(int n)
{
    return g_App.m_Skin.m_rgSkinColor[n];
}

uint8_t TintChannel(int v, int c, int e)
{
    return static_cast<uint8_t>(std::clamp(v + (c - v) * e / 255, 0, 255));
}

} // namespace

void CListSprite::TintRect(CHalvicImage8& img, const wxRect& rect, CPixel8 color, int nOpacity)
{
    if (!img.m_pBits)
        return;
    nOpacity = std::clamp(nOpacity, 0, 255);
    const int x0 = std::max(rect.x, 0);
    const int y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.width, static_cast<int>(img.m_nWidth));
    const int y1 = std::min(rect.y + rect.height, static_cast<int>(img.m_nHeight));
    if (x1 <= x0 || y1 <= y0)
        return;
    uint8_t rgB[256], rgG[256], rgR[256];
    for (int v = 0; v < 256; v++)
    {
        rgB[v] = TintChannel(v, color.b, nOpacity);
        rgG[v] = TintChannel(v, color.g, nOpacity);
        rgR[v] = TintChannel(v, color.r, nOpacity);
    }
    for (int y = y0; y < y1; y++)
    {
        CPixel8* p = img.GetBuffer(x0, y);
        for (int x = x0; x < x1; x++, p++)
        {
            if (p->a == 255)
            {
                p->b = rgB[p->b];
                p->g = rgG[p->g];
                p->r = rgR[p->r];
                continue;
            }
            if (nOpacity == 255 && p->a == 0)
                p->a = 255;
            const int e = nOpacity * p->a / 255;
            p->b = TintChannel(p->b, color.b, e);
            p->g = TintChannel(p->g, color.g, e);
            p->r = TintChannel(p->r, color.r, e);
        }
    }
}

bool CListSprite::RenderBaseLayer(unsigned int /*now*/)
{
    if (ProcessAnimation() != 0)
        SetRedrawFlag();
    bool bRedraw = m_bRedraw;
    const int nShift = m_ptScroll.y - m_nCanvasScroll;
    if (!bRedraw && nShift != 0 && !ShiftCanvas(nShift))
        bRedraw = true;
    if (bRedraw)
    {
        m_nCanvasScroll = m_ptScroll.y;
        OnEraseBackGround();
        if (m_sizeItem.x == 0 || m_rgpItems.empty())
        {
            UpdateRectangle(wxRect(), true);
            return true;
        }
        for (CListItem* p : m_rgpItems)
            p->m_bDirty = true;
        UpdateRectangle(wxRect(), true);
    }
    bool bResult = false;
    std::vector<size_t> rgFading;
    const auto visit = [&](size_t i) {
        UpdateMouseOverAlpha(static_cast<int>(i));
        CListItem& item = *m_rgpItems[i];
        if (item.m_bDirty)
        {
            bResult = DrawItem(static_cast<unsigned>(i));
            item.m_bDirty = false;
        }
        if (item.m_nHoverAlpha != 0)
            rgFading.push_back(i);
    };
    // A whole redraw, or cells sliding, visits every cell (those far off the canvas give their memory back then);
    // otherwise the cells within reach of the view (beyond the screens whose pictures are kept, since a scroll marks
    // the cells it takes out of them), the keyboard cursor and the cells whose hover highlight still fades: a list of
    // thousands is not walked whole for every frame.
    const size_t nCount = m_rgpItems.size();
    size_t nFrom = 0, nTo = nCount;
    if (!bRedraw && !m_bSliding && m_sizeItem.y > 0)
    {
        const int nReach = (KEEP_SCREENS + 1) * ViewHeight();
        const size_t nColumns = size_t(std::max(m_nColumns, 1));
        nFrom = std::min(nCount, size_t(std::max(0, (m_ptScroll.y - nReach) / m_sizeItem.y)) * nColumns);
        nTo = std::min(nCount, size_t((m_ptScroll.y + ViewHeight() + nReach) / m_sizeItem.y + 1) * nColumns);
    }
    for (size_t i = nFrom; i < nTo; i++)
        visit(i);
    if (nFrom != 0 || nTo != nCount)
    {
        std::vector<size_t> rgOthers;
        for (size_t i : m_rgFadingCells)
            if (i < nCount && (i < nFrom || i >= nTo))
                rgOthers.push_back(i);
        const int nCursor = m_nHovered;
        if (IsItemIndex(nCursor) && (size_t(nCursor) < nFrom || size_t(nCursor) >= nTo))
            rgOthers.push_back(size_t(nCursor));
        std::sort(rgOthers.begin(), rgOthers.end());
        rgOthers.erase(std::unique(rgOthers.begin(), rgOthers.end()), rgOthers.end());
        for (size_t i : rgOthers)
            visit(i);
    }
    m_rgFadingCells.swap(rgFading);
    const wxRect rcBand = m_rcRubberBand;
    if (bRedraw && m_nPressState == PRESS_RUBBER_BAND && rcBand.width > 0 && m_bmpCavas.m_pBits)
    {
        TintRect(m_bmpCavas, rcBand, SkinColor(SKIN_FIRST), RUBBER_FILL_OPACITY);
        CImagePen().RectangleFrame(&m_bmpCavas, rcBand, SkinColor(SKIN_THIRD), RUBBER_FRAME_WIDTH, 0, 255);
    }
    return bResult;
}

void CListSprite::OnEraseBackGround()
{
    EraseRows(0, static_cast<int>(m_bmpCavas.m_nHeight));
}

void CListSprite::EraseRows(int y0, int y1)
{
    y0 = std::max(y0, 0);
    y1 = std::min(y1, static_cast<int>(m_bmpCavas.m_nHeight));
    if (m_bmpCavas.m_pBits && y0 < y1)
        std::fill(m_bmpCavas.GetBuffer(0, y0), m_bmpCavas.GetBuffer(0, y0) + size_t(y1 - y0) * m_bmpCavas.m_nWidth,
                  Grey(SkinColor(SKIN_SIXTH).GetGray2()));
}

bool CListSprite::ShiftCanvas(int nShift)
{
    const int W = static_cast<int>(m_bmpCavas.m_nWidth);
    const int H = static_cast<int>(m_bmpCavas.m_nHeight);
    if (!m_bmpCavas.m_pBits || m_bSliding || m_nPressState == PRESS_RUBBER_BAND || m_sizeItem.y <= 0 ||
        m_rgpItems.empty() || std::abs(nShift) >= H)
        return false;
    // The content moves up by nShift pixels (down for a negative shift): the rows that stay are moved whole.
    const size_t nRowBytes = size_t(W) * sizeof(CPixel8);
    const int nKept = H - std::abs(nShift);
    if (nShift > 0)
        std::memmove(m_bmpCavas.GetBuffer(0, 0), m_bmpCavas.GetBuffer(0, nShift), nRowBytes * size_t(nKept));
    else
        std::memmove(m_bmpCavas.GetBuffer(0, -nShift), m_bmpCavas.GetBuffer(0, 0), nRowBytes * size_t(nKept));
    m_nCanvasScroll = m_ptScroll.y;
    if (nShift > 0)
        RepaintRows(nKept, H);
    else
        RepaintRows(0, -nShift);
    // A cell cut by the canvas's edge is drawn from what of it lies on the canvas (its reflection, its name's grey),
    // so the rows the edges cut are painted again too: the canvas is then the one a whole redraw paints.
    const int h = m_sizeItem.y;
    if (m_nCanvasScroll % h != 0)
        RepaintRows(0, 1);
    if ((m_nCanvasScroll + H) % h != 0)
        RepaintRows(H - 1, H);
    const wxRect rcFixed = FixedBackgroundRect();
    if (!rcFixed.IsEmpty())
    {
        RepaintRows(rcFixed.y, rcFixed.y + rcFixed.height);
        RepaintRows(rcFixed.y - nShift, rcFixed.y + rcFixed.height - nShift);
    }
    VisitCellsNearTheView(std::abs(nShift) + KEEP_SCREENS * H);
    UpdateRectangle(wxRect(), true);
    return true;
}

void CListSprite::RepaintRows(int y0, int y1)
{
    const int H = static_cast<int>(m_bmpCavas.m_nHeight);
    const int h = m_sizeItem.y;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, H);
    if (y0 >= y1 || h <= 0)
        return;
    // Cells stand in rows of the item height from the content's top: whole rows are painted, so no cell is drawn
    // over pixels of its own.
    const int nFirstRow = (y0 + m_nCanvasScroll) / h;
    const int nEndRow = (y1 + m_nCanvasScroll + h - 1) / h;
    EraseRows(nFirstRow * h - m_nCanvasScroll, nEndRow * h - m_nCanvasScroll);
    const size_t nColumns = size_t(std::max(m_nColumns, 1));
    const size_t nFrom = std::min(m_rgpItems.size(), size_t(nFirstRow) * nColumns);
    const size_t nTo = std::min(m_rgpItems.size(), size_t(nEndRow) * nColumns);
    for (size_t i = nFrom; i < nTo; i++)
        m_rgpItems[i]->m_bDirty = true;
}

void CListSprite::VisitCellsNearTheView(int nReach)
{
    const int h = m_sizeItem.y;
    const int H = static_cast<int>(m_bmpCavas.m_nHeight);
    const size_t nColumns = size_t(std::max(m_nColumns, 1));
    const int nFirstRow = std::max(0, (m_nCanvasScroll - nReach) / h - 1);
    const int nEndRow = (m_nCanvasScroll + H + nReach) / h + 2;
    const size_t nFrom = std::min(m_rgpItems.size(), size_t(nFirstRow) * nColumns);
    const size_t nTo = std::min(m_rgpItems.size(), size_t(nEndRow) * nColumns);
    for (size_t i = nFrom; i < nTo; i++)
    {
        const wxRect r = ItemOnCanvas(*m_rgpItems[i]);
        // DrawItem's test of a cell off the canvas.
        if (r.y >= H || r.y + r.height < 0)
            m_rgpItems[i]->m_bDirty = true;
    }
}

int CListSprite::ProcessAnimation()
{
    // Cells only move after a layout; a list of thousands at rest is not walked every pass.
    if (!m_bSliding)
        return 0;
    if (!m_bPosAnimation)
    {
        for (CListItem* p : m_rgpItems)
            p->m_ptCurrent = p->m_ptTarget;
        m_bSliding = false;
        return 0;
    }
    int nMoved = 0;
    for (CListItem* p : m_rgpItems)
    {
        CListItem& item = *p;
        if (item.m_ptCurrent == item.m_ptTarget)
            continue;
        UpdateRectangle(ItemOnCanvas(item), true);
        const wxPoint cur = item.m_ptCurrent, tgt = item.m_ptTarget;
        if (std::abs(cur.x - tgt.x) < SLIDE_SNAP || std::abs(cur.y - tgt.y) < SLIDE_SNAP)
        {
            item.m_ptCurrent = tgt;
        }
        else
        {
            const int k = static_cast<int>(m_rngSlide() % SLIDE_K_SPAN) + SLIDE_K_MIN;
            item.m_ptCurrent = wxPoint((SLIDE_TARGET_WEIGHT * tgt.x + k * cur.x) / (k + SLIDE_TARGET_WEIGHT),
                                       (SLIDE_TARGET_WEIGHT * tgt.y + k * cur.y) / (k + SLIDE_TARGET_WEIGHT));
        }
        item.m_bDirty = true;
        nMoved++;
    }
    if (nMoved == 0)
        m_bSliding = false;
    return nMoved;
}

void CListSprite::UpdateMouseOverAlpha(int nIndex)
{
    if (!IsItemIndex(nIndex))
        return;
    CListItem& item = *m_rgpItems[static_cast<size_t>(nIndex)];
    const int a = item.m_nHoverAlpha;
    int n = a;
    if (nIndex == m_nHovered)
    {
        if (n < HOVER_TOP)
            n += HOVER_STEP;
        n = std::max(n, HOVER_FLOOR);
        n = std::min(n, HOVER_TOP);
        // The highlight reached its top: subclasses show a tip.
        if (n == HOVER_TOP && a < HOVER_TOP)
            PostMessage(MSG_LIST_HOVER_TOP, 1, static_cast<int64_t>(reinterpret_cast<intptr_t>(&item)), nullptr);
    }
    else if (n != 0)
    {
        n /= 2;
        if (a == HOVER_TOP)
            PostMessage(MSG_LIST_HOVER_TOP, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(&item)), nullptr);
    }
    if (n != a)
    {
        item.m_nHoverAlpha = static_cast<uint8_t>(n);
        if (!item.m_bSelected)
            item.m_bDirty = true;
    }
}

bool CListSprite::CheckItemFrameRes()
{
    const uint32_t w = static_cast<uint32_t>(std::max(m_sizeItem.x, 0));
    const uint32_t h = static_cast<uint32_t>(std::max(m_sizeItem.y, 0));
    if (m_bmpHoverFrame.m_pBits && m_bmpHoverFrame.m_nWidth == w && m_bmpHoverFrame.m_nHeight == h &&
        m_bmpSelectionFrame.m_pBits)
        return true;
    if (w == 0 || h == 0 || !m_bmpHoverFrame.Create(w, h) ||
        !g_App.m_BasicRes.ExpandImage(&m_bmpHoverFrame, &g_App.m_BasicRes.m_imgRoundFrame, 0, 0) ||
        !m_bmpSelectionFrame.DuplicateFrom(&m_bmpHoverFrame))
    {
        m_bmpHoverFrame.Free();
        m_bmpSelectionFrame.Free();
        return false;
    }
    const CPixel8 hl = g_App.m_Skin.m_clrHighlight;
    for (uint32_t i = 0; i < m_bmpSelectionFrame.m_nTotalPixel; i++)
    {
        CPixel8& p = m_bmpSelectionFrame.m_pBits[i];
        p = CPixel8(hl.r, hl.g, hl.b, p.a);
    }
    return true;
}

bool CListSprite::DrawItem(unsigned int nIndex)
{
    if (nIndex >= m_rgpItems.size() || !m_bmpCavas.m_pBits)
        return false;
    CListItem& item = *m_rgpItems[nIndex];
    if (!item.IsPlaced())
        return false;
    const wxRect r = ItemOnCanvas(item);
    const int W = static_cast<int>(m_bmpCavas.m_nWidth);
    const int H = static_cast<int>(m_bmpCavas.m_nHeight);
    item.m_bDrawn = true;
    if (r.x >= W || r.y >= H || r.x + r.width < 0 || r.y + r.height < 0)
    {
        // Cells within a screen of the view keep their name and scaled picture, so the wheel and the page keys
        // find them made when they scroll back in; farther ones give the memory back.
        const int nKeep = KEEP_SCREENS * H;
        if (r.y >= H + nKeep || r.y + r.height < -nKeep)
            item.SaveMemory();
        item.m_bDrawn = false;
        return false;
    }
    const int nMode = m_nShowMode;
    if (!item.m_bmpName.m_pBits &&
        !g_App.m_BasicRes.StringToBitmap(item.m_szName, &item.m_bmpName, nullptr,
                                         nMode == SHOW_LARGE ? NAME_SIZE_LARGE : NAME_SIZE,
                                         m_sizeItem.x - m_nTextMargin - 2 * NAME_SIDE_ROOM, &item.m_bNameCut, true))
        return false;
    TintRect(m_bmpCavas, r, SkinColor(SKIN_SIXTH), CELL_FILL_OPACITY);
    if (!CheckItemFrameRes())
        return false;
    const int nAlpha = item.GetItemAlpha();
    if (item.m_bSelected)
        CBasicImageResource::BlendImage(&m_bmpCavas, &m_bmpSelectionFrame, r.x, r.y, true, wxRect(), nAlpha);
    else if (item.m_nHoverAlpha > 0)
        CBasicImageResource::BlendImage(&m_bmpCavas, &m_bmpHoverFrame, r.x, r.y, true, wxRect(), item.m_nHoverAlpha);

    if (nMode != SHOW_LINES)
    {
        const int nSize = nMode == SHOW_LARGE ? THUMB_LARGE : nMode == SHOW_ROWS ? THUMB_ROWS : THUMB_ICONS;
        const CHalvicImage8* pThumb = item.GetThumbnail(nSize, nMode != SHOW_LARGE);
        if (pThumb && pThumb->m_pBits)
        {
            const int tw = static_cast<int>(pThumb->m_nWidth);
            const int th = static_cast<int>(pThumb->m_nHeight);
            wxRect rcThumb;
            if (nMode == SHOW_ROWS)
                rcThumb = wxRect(r.x + ROW_THUMB_LEFT + (THUMB_ROWS - tw) / 2, r.y + (m_sizeItem.y - th) / 2, tw, th);
            else
                rcThumb = wxRect(r.x + (r.width - tw) / 2, r.y + m_sizeItem.y - THUMB_BOTTOM_ROOM - th, tw, th);
            if (nAlpha < 255)
                TintRect(m_bmpCavas, rcThumb, SkinColor(SKIN_SIXTH), 255);
            CBasicImageResource::BlendImage(&m_bmpCavas, pThumb, rcThumb.x, rcThumb.y, true, wxRect(), nAlpha);
            if (nMode != SHOW_ROWS)
            {
                // A reflection of the picture's lowest rows, fading into the cell's background colour.
                const int nBottom = r.y + r.height;
                const CPixel8 b = m_bmpCavas.GetPixelSafe(r.x + 1, nBottom - 1);
                const int x0 = std::max(r.x + REFLECTION_LEFT_ROOM, 0);
                const int x1 = std::min(r.x + r.width - REFLECTION_RIGHT_ROOM, W - 1);
                for (int i = 0; i < REFLECTION_ROWS; i++)
                {
                    const int s = nBottom - THUMB_BOTTOM_ROOM - i;
                    const int d = nBottom - THUMB_BOTTOM_ROOM + i;
                    if (s < 0 || d >= H || s >= H || d < 0)
                        continue;
                    const int t = (REFLECTION_STRENGTH - i * REFLECTION_STRENGTH / REFLECTION_ROWS) * nAlpha / 255;
                    const CPixel8* pSrc = m_bmpCavas.GetBuffer(0, s);
                    CPixel8* pDst = m_bmpCavas.GetBuffer(0, d);
                    for (int x = x0; x <= x1; x++)
                    {
                        const CPixel8 src = pSrc[x];
                        pDst[x] = CPixel8(static_cast<uint8_t>((src.r * t + b.r * (256 - t)) >> 8),
                                          static_cast<uint8_t>((src.g * t + b.g * (256 - t)) >> 8),
                                          static_cast<uint8_t>((src.b * t + b.b * (256 - t)) >> 8), 255);
                    }
                }
            }
            DrawTextPart(static_cast<int>(nIndex), r, rcThumb);
        }
    }
    UpdateRectangle(r, true);
    return true;
}

int CListSprite::TextGrey(const CListItem& item, const wxRect& rcItem) const
{
    const int g1 = SkinColor(SKIN_FIRST).GetGray2();
    const int g2 = m_bmpCavas.GetPixelSafe(rcItem.x + 1, rcItem.y + 1).GetGray2();
    const int a = item.GetItemAlpha();
    return (g1 * a + (256 - a) * g2) >> 8;
}

void CListSprite::DrawName(const CHalvicImage8& name, int x, int y, int xr, int g)
{
    const int nw = static_cast<int>(name.m_nWidth);
    const int nh = static_cast<int>(name.m_nHeight);
    if (nw < xr - x)
    {
        CBasicImageResource::BlendText(&m_bmpCavas, &name, x, y, Grey(g), wxRect(x, y, xr - x, NAME_CLIP_HEIGHT));
        return;
    }
    // Too wide: the part that fits, the name's red byte as coverage, and two dots for the rest.
    const int W = static_cast<int>(m_bmpCavas.m_nWidth);
    const int H = static_cast<int>(m_bmpCavas.m_nHeight);
    const int nColumns = std::min(xr - x - CUT_NAME_DOTS_ROOM, nw);
    for (int row = 0; row < nh; row++)
    {
        const int cy = y + row;
        if (cy <= 0 || cy >= H)
            continue;
        for (int col = 0; col < nColumns; col++)
        {
            const int cx = x + col;
            if (cx <= 0 || cx >= W)
                continue;
            const int m = name.GetPixel(col, row).r;
            if (m == 0)
                continue;
            CPixel8& c = *m_bmpCavas.GetBuffer(cx, cy);
            c = CPixel8(static_cast<uint8_t>(c.r + (((g - c.r) * m) >> 8)),
                        static_cast<uint8_t>(c.g + (((g - c.g) * m) >> 8)),
                        static_cast<uint8_t>(c.b + (((g - c.b) * m) >> 8)), 255);
        }
    }
    m_bmpCavas.PutPixelSafe(xr - DOT_1, y + nh - 1, Grey(g));
    m_bmpCavas.PutPixelSafe(xr - DOT_2, y + nh - 1, Grey(g));
}

void CListSprite::DrawTextPart(int nIndex, wxRect rcItem, wxRect /*rcThumb*/)
{
    const CListItem* pItem = GetItem(nIndex);
    if (!pItem || !pItem->m_bmpName.m_pBits)
        return;
    const CHalvicImage8& name = pItem->m_bmpName;
    const int g = TextGrey(*pItem, rcItem);
    int x = rcItem.x + NAME_SIDE_ROOM;
    const int xr = rcItem.x + rcItem.width - NAME_SIDE_ROOM;
    int y = rcItem.y + rcItem.height - static_cast<int>(name.m_nHeight) - NAME_BOTTOM_ROOM;
    if (m_nShowMode == SHOW_ROWS)
    {
        x = rcItem.x + ROW_TEXT_LEFT;
        y = rcItem.y + ROW_TEXT_TOP;
    }
    else if (static_cast<int>(name.m_nWidth) < xr - x)
    {
        x += (xr - x - static_cast<int>(name.m_nWidth)) / 2;
    }
    DrawName(name, x, y, xr, g);
}
