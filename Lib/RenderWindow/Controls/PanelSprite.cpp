// The button panel: items, hover and press tracking, the messages to the parent, the glow and the drawing of item
// plates, icons and texts.
#include "Lib/RenderWindow/Controls/PanelSprite.h"

#include <algorithm>
#include <mutex>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Skin greys: the panel's fill, its last row, and the text of enabled and disabled items.
constexpr int SKIN_FILL = 5;
constexpr int SKIN_BOTTOM_ROW = 3;
constexpr int SKIN_TEXT = 0;
constexpr int SKIN_TEXT_DISABLED = 3;
// A release point within an item travels as x + y x 65536.
constexpr int POINT_Y_SHIFT = 16;

CPixel8 OpaqueGrey(const CPixel8& colour)
{
    // All three channels get the same grey and alpha is forced to 255, whatever alpha the skin
    // colour carries.
    const auto g = static_cast<uint8_t>(colour.GetGray2());
    return CPixel8(g, g, g, 255);
}

// DrawItem leaves out a picture that fails this test instead of clipping it. An equal size still
// fits, and an image without pixels never does, which is how items lacking an icon or text are
// handled.
bool Fits(const CHalvicImage8& img, const wxRect& rect)
{
    return img.m_pBits && rect.width >= static_cast<int>(img.m_nWidth) && rect.height >= static_cast<int>(img.m_nHeight);
}
} // namespace

CPanelSprite::CPanelSprite()
{
    // This is the same grey that fills the panel, so under an unchanged skin an unlit plate blends
    // into the background until SetMinBackgroundLight sets another level.
    m_nMinBackgroundLight = g_App.m_Skin.m_rgSkinColor[SKIN_FILL].GetGray2();
}

CPanelSprite::~CPanelSprite()
{
    Free(true);
}

// ==================================================================== items

bool CPanelSprite::AddItem(uint32_t nID, wxRect rect, uint8_t nKind, const wchar_t* pszText, const wchar_t* pszTip,
                           const CHalvicImage8* pIcon)
{
    // The record is completed before it joins the list, so a failed text or icon leaves the panel
    // untouched and the lock is held only for the append.
    auto pItem = std::make_shared<_PANEL_ITEM_>();
    pItem->nID = nID;
    pItem->rect = rect;
    pItem->nKind = nKind;
    sscpy(pItem->szText, _PANEL_ITEM_::TEXT_CHARS, pszText);
    if (!RenderItemText(pszText, rect.width, &pItem->imgText))
        return false;
    if (pszTip)
        sscpy(pItem->szTip, _PANEL_ITEM_::TIP_CHARS, pszTip);
    if (pIcon && pIcon->m_pBits && !pItem->imgIcon.DuplicateFrom(pIcon))
        return false;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_rgItems.push_back(std::move(pItem));
    return true;
}

bool CPanelSprite::RenderItemText(const wchar_t* pszText, int nItemWidth, CHalvicImage8* pImage)
{
    if (!pszText || !*pszText)
    {
        // Having no text counts as success, and freeing the picture makes sure no earlier
        // rendering remains in it.
        pImage->Free();
        return true;
    }
    // The full text, not the cut copy of the field.
    CBasicImageResource& res = g_App.m_BasicRes;
    // An item 120 wide gives its text at most 110 pixels.
    const int nMaxWidth = nItemWidth - GAP;
    bool bCut = false;
    if (!res.StringToBitmap(pszText, pImage, nullptr, 0, nMaxWidth, &bCut, true))
        return false;
    // The wrapped rendering runs only when the single line was cut, and it writes into the same
    // picture.
    return !bCut || res.MultiLineStringToBitmap(pImage, pszText, nMaxWidth, nullptr, WRAPPED_TEXT_SIZE);
}

bool CPanelSprite::SetItemText(uint32_t nID, const wchar_t* pszText)
{
    std::shared_ptr<_PANEL_ITEM_> pItem = GetItem(nID);
    if (!pItem)
        return false;
    // Rendering goes into a local picture outside the lock, so a text that cannot be rendered
    // leaves the item as it was and drawing is not held up.
    CHalvicImage8 imgText;
    if (!RenderItemText(pszText, pItem->rect.width, &imgText))
        return false;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (!imgText.m_pBits)
        pItem->imgText.Free();
    else if (!pItem->imgText.DuplicateFrom(&imgText))
        return false;
    sscpy(pItem->szText, _PANEL_ITEM_::TEXT_CHARS, pszText);
    // RenderBaseLayer paints nothing while this flag is clear, so without it the new text would
    // stay unseen.
    m_bRedraw = true;
    return true;
}

bool CPanelSprite::MoveItem(uint32_t nID, wxRect rect)
{
    std::shared_ptr<_PANEL_ITEM_> pItem = GetItem(nID);
    if (!pItem)
        return false;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    pItem->rect = rect;
    m_bRedraw = true;
    return true;
}

// Searches in list order, so of several items sharing an id only the first can be reached through
// the operations that take an id.
int CPanelSprite::FindItem(uint32_t nID) const
{
    for (size_t i = 0; i < m_rgItems.size(); i++)
        if (m_rgItems[i]->nID == nID)
            return static_cast<int>(i);
    return NONE;
}

std::shared_ptr<_PANEL_ITEM_> CPanelSprite::GetItem(uint32_t nID) const
{
    // A NONE from FindItem fails the index test in GetItemAt and comes back as an empty pointer.
    return GetItemAt(FindItem(nID));
}

std::shared_ptr<_PANEL_ITEM_> CPanelSprite::GetItemAt(int nIndex) const
{
    return IsItemIndex(nIndex) ? m_rgItems[static_cast<size_t>(nIndex)] : nullptr;
}

void CPanelSprite::CheckItem(uint32_t nID, bool bCheck)
{
    const int n = FindItem(nID);
    if (n == NONE)
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_rgItems[static_cast<size_t>(n)]->bChecked = bCheck;
    }
    SetRedrawFlag();
}

void CPanelSprite::EnableItem(uint32_t nID, bool bEnable)
{
    const int n = FindItem(nID);
    if (n == NONE)
        return;
    // The exchange yields the previous state, so setting the state an item already has causes no
    // repaint.
    if (m_rgItems[static_cast<size_t>(n)]->bEnabled.exchange(bEnable) != bEnable)
        SetRedrawFlag();
}

void CPanelSprite::ShowItem(uint32_t nID, bool bShow)
{
    const int n = FindItem(nID);
    if (n == NONE)
        return;
    // A hidden item is skipped by drawing and by the hover search, and OnLButtonUp reports no
    // click for it even if it was pressed while shown.
    m_rgItems[static_cast<size_t>(n)]->bShown = bShow;
    SetRedrawFlag();
}

void CPanelSprite::SetItemIcon(uint32_t nID, const CHalvicImage8* pImage)
{
    const int n = FindItem(nID);
    if (n == NONE)
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        CHalvicImage8& icon = m_rgItems[static_cast<size_t>(n)]->imgIcon;
        // A null or empty picture, or a copy that fails, leaves the item without an icon.
        if (!pImage || !pImage->m_pBits || !icon.DuplicateFrom(pImage))
            icon.Free();
    }
    SetRedrawFlag();
}

void CPanelSprite::ResetCheck()
{
    for (const auto& pItem : m_rgItems)
        pItem->bChecked = false;
    SetRedrawFlag();
}

void CPanelSprite::Free(bool bAll)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        while (!m_rgItems.empty())
            m_rgItems.pop_back();
        // These three are positions in the list, so they are reset under the same lock that
        // empties it; otherwise they could point at items added later.
        m_nHovered = NONE;
        m_nPressed = NONE;
        m_nLastPressed = NONE;
    }
    CMessageSprite::Free(bAll);
}

// ==================================================================== mouse

void CPanelSprite::OnMouseMove(wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!PointIn(pt))
    {
        ReleaseMouseCapture();
        // Harmless if losing the capture has already closed the press, since EndPress posts only
        // while one is in progress.
        EndPress();
        m_nHovered = NONE;
        if (m_pTopWnd)
            m_pTopWnd->HideTip();
        SetRedrawFlag();
        return;
    }
    const int nOld = m_nHovered;
    // This value differs from NONE but fails IsItemIndex just the same, so code that needs a real
    // item tests the index rather than comparing with NONE.
    int nHovered = OVER_NO_ITEM;
    // The last shown item under the point wins; disabled items can be hovered.
    for (size_t i = 0; i < m_rgItems.size(); i++)
        if (m_rgItems[i]->bShown && m_rgItems[i]->rect.Contains(pt))
            nHovered = static_cast<int>(i);
    m_nHovered = nHovered;
    // Moving straight from one item to another takes away the first one's tip; the next appears
    // once the new item's glow is full.
    if (nHovered != nOld && m_pTopWnd)
        m_pTopWnd->HideTip();
    if (nHovered == OVER_NO_ITEM)
    {
        if (m_pTopWnd)
            m_pTopWnd->HideTip();
        EndPress();
        ReleaseMouseCapture();
    }
    else
    {
        // Held while the pointer is over an item, so the panel hears it leave.
        SetMouseCapture();
    }
}

void CPanelSprite::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    // Refreshes the hovered item for the exact press position, in case no move was reported there.
    OnMouseMove(pt, evt);
    const int nHovered = m_nHovered;
    if (!IsItemIndex(nHovered))
        return;
    // Closes a press still open, for instance when its release never reached the panel, so the
    // owner sees the old item let go before the new one is held.
    EndPress();
    m_nPressed = nHovered;
    const auto& pItem = m_rgItems[static_cast<size_t>(nHovered)];
    // The record's address is never zero, which lets the parent tell a beginning press from the
    // closing message. Disabled items post it too; only the click is withheld from them. The
    // panel's list keeps owning the record.
    PostToParent(MSG_PANEL_PRESSED, pItem->nID, reinterpret_cast<intptr_t>(pItem.get()));
    SetRedrawFlag();
    // EndPress leaves this index alone, so it is still there when a double click arrives after the
    // release.
    m_nLastPressed = nHovered;
}

void CPanelSprite::OnLButtonUp(wxPoint pt, wxMouseEvent& /*evt*/)
{
    const int nPressed = m_nPressed;
    // Both indices can be NONE, or the pointer may be over no item, so equality alone does not
    // prove that an item was clicked.
    if (nPressed == m_nHovered && IsItemIndex(nPressed))
    {
        const _PANEL_ITEM_& item = *m_rgItems[static_cast<size_t>(nPressed)];
        // A release 5 pixels right of and 3 below the item's corner travels as 5 + 3 x 65536 =
        // 196613.
        const uint32_t nPoint = static_cast<uint32_t>(pt.x - item.rect.x) +
                                (static_cast<uint32_t>(pt.y - item.rect.y) << POINT_Y_SHIFT);
        // The click is posted before the press is closed, so the parent receives 96 first and the
        // closing 97 after it.
        if (item.bEnabled && item.bShown && PostToParent(MSG_PANEL_CLICKED, item.nID, nPoint))
        {
            if (m_pTopWnd)
                m_pTopWnd->AddClickWave();
            ReleaseMouseCapture(); // posts the closing 97
        }
    }
    // A press released elsewhere, or on a disabled or hidden item, is given up; the capture stays until the pointer
    // leaves the items.
    EndPress();
    // The glow fades after a release even if the pointer stays put; the next move finds the item
    // again.
    m_nHovered = NONE;
    SetRedrawFlag();
}

void CPanelSprite::OnLButtonDbClk(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    // No new press begins here, so a double click sends no 97 of its own.
    if (IsItemIndex(m_nLastPressed))
        PostToParent(MSG_PANEL_DOUBLE_CLICKED, m_rgItems[static_cast<size_t>(m_nLastPressed)]->nID, 0);
}

void CPanelSprite::OnLossMouseCapture()
{
    EndPress();
    m_nHovered = NONE;
    SetRedrawFlag();
}

void CPanelSprite::EndPress()
{
    // Taking the index and clearing it in one step means that repeated calls, such as the one
    // after ReleaseMouseCapture in OnLButtonUp, post a single closing message.
    const int nPressed = m_nPressed.exchange(NONE);
    if (IsItemIndex(nPressed))
        PostToParent(MSG_PANEL_PRESSED, m_rgItems[static_cast<size_t>(nPressed)]->nID, 0);
}

bool CPanelSprite::OnSetCursor(wxPoint pt)
{
    const int nHovered = m_nHovered;
    if (PointIn(pt) && IsItemIndex(nHovered))
    {
        const _PANEL_ITEM_& item = *m_rgItems[static_cast<size_t>(nHovered)];
        // Labels and disabled items fall through to the base class's cursor.
        if (item.bEnabled && item.nKind != _PANEL_ITEM_::KIND_LABEL)
        {
            if (m_pTopWnd)
                m_pTopWnd->SetStandardCursor(wxCURSOR_HAND);
            return true;
        }
    }
    return CMessageSprite::OnSetCursor(pt);
}

// ==================================================================== render pass

void CPanelSprite::StepGlow()
{
    // Hover and press are read once, so the whole pass works with one state even if the mouse
    // handlers change them meanwhile.
    const int nHovered = m_nHovered;
    const int nPressed = m_nPressed;
    for (size_t i = 0; i < m_rgItems.size(); i++)
    {
        _PANEL_ITEM_& item = *m_rgItems[i];
        const int nOld = item.nLight;
        if (static_cast<int>(i) == nHovered)
        {
            // The glow climbs 32, 64, 96, 128 in four frames. It also climbs on a disabled item,
            // whose tip therefore still appears although DrawItem ignores its light.
            if (item.nLight < MAX_LIGHT)
            {
                item.nLight += LIGHT_STEP;
                if (item.nLight >= MAX_LIGHT)
                {
                    item.nLight = MAX_LIGHT;
                    // The tip comes once, in the frame the glow tops out.
                    if (item.szTip[0] && static_cast<int>(i) != nPressed && m_pTopWnd)
                    {
                        // The tip is anchored at the item's last pixel, bottom right, converted to
                        // the top window's coordinates.
                        const wxPoint pt = ClientToTop(
                            wxPoint(item.rect.x + item.rect.width - 1, item.rect.y + item.rect.height - 1));
                        m_pTopWnd->ShowTipAt(pt.x, pt.y, item.szTip, false, false, false);
                    }
                }
            }
        }
        else
        {
            // Fades at the same pace as it rises and stops at exactly 0.
            item.nLight = item.nLight <= LIGHT_STEP ? 0 : item.nLight - LIGHT_STEP;
        }
        // At rest, fully lit or dark, the value no longer changes and no repaint is requested.
        if (item.nLight != nOld)
            SetRedrawFlag();
    }
}

bool CPanelSprite::RenderBaseLayer(unsigned int /*now*/)
{
    // Must run before the test below, because a glow that moved asks for its repaint here. It also
    // advances in frames that draw nothing.
    StepGlow();
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    const int nWidth = static_cast<int>(m_bmpCavas.m_nWidth);
    const int nHeight = static_cast<int>(m_bmpCavas.m_nHeight);
    if (m_bBackground)
    {
        const CPixel8 fill = OpaqueGrey(g_App.m_Skin.m_rgSkinColor[SKIN_FILL]);
        std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, fill);
        std::fill_n(m_bmpCavas.GetBuffer(0, nHeight - 1), nWidth,
                    OpaqueGrey(g_App.m_Skin.m_rgSkinColor[SKIN_BOTTOM_ROW]));
    }
    else
    {
        // Without a background the canvas is cleared to full transparency, so nothing from the
        // previous drawing shows through.
        std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    }
    // Drawn in list order, so where items overlap the later one lies on top, matching the hover
    // search, where the last one wins.
    for (int i = 0; i < GetItemCount(); i++)
        DrawItem(i);
    UpdateRectangle(wxRect(), true);
    return true;
}

CPixel8 CPanelSprite::PlateColour(int nWeight) const
{
    const int m = m_nMinBackgroundLight;
    const CPixel8 hl = g_App.m_Skin.m_clrHighlight;
    // Blends from the base grey to the skin highlight: weight 0 gives the grey, 256 the highlight
    // itself. Base 40, highlight 200 and weight 128 give (40 x 128 + 128 x 200) / 256 = 120.
    // Weights must stay within 0..256 for the result to fit a byte.
    auto mix = [&](int c) { return static_cast<uint8_t>((m * (256 - nWeight) + nWeight * c) / 256); };
    return CPixel8(mix(hl.r), mix(hl.g), mix(hl.b), 255);
}

void CPanelSprite::DrawItem(int nIndex)
{
    if (!IsItemIndex(nIndex) || !m_bmpCavas.m_pBits)
        return;
    const _PANEL_ITEM_& item = *m_rgItems[static_cast<size_t>(nIndex)];
    if (!item.bShown)
        return;
    const bool bEnabled = item.bEnabled;
    int L = item.nLight;
    // Checked comes first, so a checked item keeps its plate even when disabled or pressed; a
    // disabled one shows neither glow nor press.
    if (item.bChecked)
        L = CHECKED_WEIGHT;
    else if (!bEnabled)
        L = 0;
    else if (nIndex == m_nPressed)
        L = PRESSED_WEIGHT;

    const wxRect& r = item.rect;
    const int nCanvasW = static_cast<int>(m_bmpCavas.m_nWidth);
    const int nCanvasH = static_cast<int>(m_bmpCavas.m_nHeight);
    if (item.nKind != _PANEL_ITEM_::KIND_LABEL)
    {
        // The last column and row stay the panel's own, so neighbouring items keep a line between them.
        const CPixel8 plate = PlateColour(L);
        // The upper bounds are exclusive and clipped to the canvas: an item at 10 with width 50
        // fills columns 10 to 58.
        const int x0 = std::max(r.x, 0), x1 = std::min(r.x + r.width - 1, nCanvasW);
        const int y0 = std::max(r.y, 0), y1 = std::min(r.y + r.height - 1, nCanvasH);
        for (int y = y0; y < y1; y++)
            if (x1 > x0)
                std::fill_n(m_bmpCavas.GetBuffer(x0, y), x1 - x0, plate);
    }

    const bool bText = Fits(item.imgText, r);
    bool bIcon = Fits(item.imgIcon, r);
    const int tw = bText ? static_cast<int>(item.imgText.m_nWidth) : 0;
    const int th = bText ? static_cast<int>(item.imgText.m_nHeight) : 0;
    const int iw = bIcon ? static_cast<int>(item.imgIcon.m_nWidth) : 0;
    const int ih = bIcon ? static_cast<int>(item.imgIcon.m_nHeight) : 0;
    bool bSideBySide = false, bAbove = false;
    if (bIcon && bText)
    {
        // The comparison is strict: a 32 pixel icon with a 60 pixel text needs 32 + 60 + 10 = 102,
        // so the item must be at least 103 wide.
        const bool bSideFits = iw + tw + GAP < r.width;
        const bool bAboveFits = ih + th + GAP < r.height;
        switch (m_nAlign)
        {
        case ALIGN_ICON_ABOVE:
            bAbove = bAboveFits;
            break;
        case ALIGN_SIDE_BY_SIDE:
            bSideBySide = bSideFits;
            break;
        default:
            // Automatic layout prefers side by side and stacks only when the width is too small;
            // the two fixed layouts do not fall back on each other.
            bSideBySide = bSideFits;
            bAbove = !bSideFits && bAboveFits;
            break;
        }
        // When the allowed layout has no room for both, the icon is dropped and the text stands
        // alone, centred.
        bIcon = bSideBySide || bAbove;
    }

    // Centred on both axes to begin with; a layout with an icon then shifts only the axis along
    // which the two share the space.
    int tx = r.x + (r.width - tw) / 2;
    int ty = r.y + (r.height - th) / 2;
    if (bIcon)
    {
        int ix = r.x + (r.width - iw) / 2;
        int iy = r.y + (r.height - ih) / 2;
        if (bSideBySide)
        {
            // Icon, gap and text are centred as one block: in a 200 wide item, icon 32 and text 60
            // put the icon at 49 and the text at 49 + 32 + 10 = 91.
            ix = r.x + (r.width - iw - tw - GAP) / 2;
            tx = ix + iw + GAP;
        }
        else if (bAbove)
        {
            iy = r.y + (r.height - ih - th - GAP) / 2;
            ty = iy + ih + GAP;
        }
        // An enabled icon gains strength with its plate: 220 unlit, 232 at full glow, 239 checked
        // and 245 pressed.
        CBasicImageResource::BlendImage(&m_bmpCavas, &item.imgIcon, ix, iy, true, wxRect(),
                                        bEnabled ? L / 10 + ICON_BASE_OPACITY : DISABLED_ICON_OPACITY);
    }
    // The text picture is only a mask and gets its colour here, so enabling or disabling an item
    // needs no new rendering.
    if (bText)
        CBasicImageResource::BlendText(&m_bmpCavas, &item.imgText, tx, ty,
                                       OpaqueGrey(g_App.m_Skin.m_rgSkinColor[bEnabled ? SKIN_TEXT : SKIN_TEXT_DISABLED]),
                                       wxRect());
}
