// The list sprite's items, layout, scrolling, selection and messages, and its mouse and keyboard input. The render
// pass lives in ListSpriteDraw.cpp.
#include "Lib/RenderWindow/DataView/ListSprite.h"

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"

namespace
{
// The seed of the slide steps: any fixed value, so two runs of the same moves look the same.
constexpr unsigned SLIDE_SEED = 0x5EED;
// Z-order of the scroll bar among the list's children, and its height before the first MoveSprite.
constexpr int SCROLL_BAR_Z = 3;
constexpr int SCROLL_BAR_INITIAL_HEIGHT = 100;
// A line cell leaves a pixel free at each side; the cells of the other modes are fixed.
constexpr int LINE_CELL_SIDE_ROOM = 2;
constexpr int LINE_CELL_HEIGHT = 20;
const wxSize ROW_CELL(240, 60);
const wxSize ICON_CELL(110, 130);
const wxSize LARGE_CELL(210, 230);
// Columns may reach this far into the right edge (over the scroll bar's place): a cell's outer pixels are margin.
constexpr int COLUMN_SLACK = 10;
} // namespace

CListSprite::CListSprite() : m_rngSlide(SLIDE_SEED)
{
    // The list itself never fades.
    m_nAlpha = 255;
    m_nIdleAlpha = 255;
    m_nHoverAlpha = 255;
}

CListSprite::~CListSprite()
{
    // The bar is a member, so it is destroyed before the base class destructor runs; it leaves the
    // child list while it still exists.
    RemoveChild(&m_scrollBar);
    DeleteItems();
}

void CListSprite::DeleteItems()
{
    // This hold is also taken inside ResetList's own, so CHold has to nest. The order here is the
    // list's hold first, then the loaders' lock.
    CHold hold(*this);
    // A thumbnail may be the target a loader is writing, and whoever frees such a picture must
    // hold this lock.
    CHelpLoaderLock loaders;
    for (CListItem* p : m_rgpItems)
        delete p;
    m_rgpItems.clear();
    // The hovered index and the press refer to items that are gone, so both are reset under the
    // same hold that emptied the list.
    m_nHovered = NONE;
    m_nPressState = PRESS_IDLE;
    m_rcRubberBand = wxRect();
}

bool CListSprite::OnCreate()
{
    if (!m_scrollBar.Create(this, nullptr, SCROLL_BAR_ID, wxRect(0, 0, CSScrollBar::THICKNESS, SCROLL_BAR_INITIAL_HEIGHT),
                            SCROLL_BAR_Z))
        return false;
    // The bar starts hidden and with a provisional size: MoveSprite gives it its place, and
    // UpdateScrollBar shows it once the content is higher than the view.
    m_scrollBar.ShowSprite(false);
    AppendChild(&m_scrollBar);
    return CMoveOverSprite::OnCreate();
}

// With false only the items go and the list stays usable with its scroll bar, which is what
// ResetList needs; with true the children are freed as well.
void CListSprite::Free(bool bAll)
{
    DeleteItems();
    if (bAll)
    {
        // The scroll bar is a member, not a child to free with the others.
        RemoveChild(&m_scrollBar);
        CMoveOverSprite::Free(true);
    }
}

// ==================================================================== items

CListItem* CListSprite::NewItem()
{
    return new CListItem;
}

// Builds an item that is not yet in the list, so the caller owns it until it is added. A null name
// becomes an empty one, and a null or empty thumbnail leaves the item without a picture. When
// copying the picture fails, the half-made item is deleted and null returned.
CListItem* CListSprite::MakeItem(const wchar_t* pszName, const CHalvicImage8* pThumbnail, unsigned int uData)
{
    CListItem* pItem = NewItem();
    if (!pItem)
        return nullptr;
    sscpy(pItem->m_szName, CListItem::NAME_CHARS, pszName ? pszName : L"");
    pItem->m_uData = uData;
    if (pThumbnail && pThumbnail->m_pBits && !pItem->m_bmpThumbnail.DuplicateFrom(pThumbnail))
    {
        delete pItem;
        return nullptr;
    }
    return pItem;
}

// Returns the new item's index, or NONE when it could not be made. The picture is copied before
// the hold is taken, so the list is held only for the insertion. The item gets its place at the
// next CaculateItemSize.
int CListSprite::AddItem(const wchar_t* pszName, const CHalvicImage8* pThumbnail, unsigned int uData)
{
    CListItem* pItem = MakeItem(pszName, pThumbnail, uData);
    if (!pItem)
        return NONE;
    CHold hold(*this);
    m_rgpItems.push_back(pItem);
    return GetItemCount() - 1;
}

// The list takes the items over and later deletes them, so no pointer may be null, be in the list
// already or be freed by the caller. No layout or redraw happens here.
void CListSprite::AppendItems(const std::vector<CListItem*>& rgpItems)
{
    CHold hold(*this);
    m_rgpItems.insert(m_rgpItems.end(), rgpItems.begin(), rgpItems.end());
}

// Orders the items by name without regard to case. std::sort is not stable, so items with equal
// names may change places, and an index kept from before may name another item.
void CListSprite::Sort()
{
    {
        CHold hold(*this);
        if (m_rgpItems.size() > 1)
            std::sort(m_rgpItems.begin(), m_rgpItems.end(),
                      [](const CListItem* a, const CListItem* b) { return wcscasecmp(a->m_szName, b->m_szName) < 0; });
    }
    // Passing true puts the items straight into their new cells instead of letting them slide
    // there.
    CaculateItemSize(true);
    SetRedrawFlag();
}

void CListSprite::ResetList()
{
    {
        CHold hold(*this);
        Free(false);
        m_ptScroll = wxPoint(0, 0);
    }
    SetRedrawFlag();
}

// Gives null for an index that names no item; EnsureItemVisible, ShowNameTip and PostItemMessage
// rely on that when they are handed NONE. The item still belongs to the list.
CListItem* CListSprite::GetItem(int nIndex) const
{
    return IsItemIndex(nIndex) ? m_rgpItems[static_cast<size_t>(nIndex)] : nullptr;
}

wxRect CListSprite::GetItemPos(int /*nIndex*/) const
{
    return wxRect();
}

int CListSprite::GetFirstSel() const
{
    for (int i = 0; i < GetItemCount(); i++)
        if (m_rgpItems[static_cast<size_t>(i)]->m_bSelected)
            return i;
    return NONE;
}

// Walks the selection: null, or an item not in the list, starts at the front. With items 1 and 4
// selected, null gives item 1, item 1 gives item 4, and item 4 gives null. pAfter is only
// compared, not read.
CListItem* CListSprite::GetNextSelItem(const CListItem* pAfter) const
{
    auto it = std::find(m_rgpItems.begin(), m_rgpItems.end(), pAfter);
    it = it == m_rgpItems.end() ? m_rgpItems.begin() : it + 1;
    for (; it != m_rgpItems.end(); ++it)
        if ((*it)->m_bSelected)
            return *it;
    return nullptr;
}

// ==================================================================== layout and scrolling

void CListSprite::SetShowMode(int nMode)
{
    {
        CHold hold(*this);
        m_nShowMode = nMode;
        // Passing false leaves each item's current position alone, so it differs from the new
        // target and the items can slide from the old layout to the new one.
        CaculateItemSize(false);
        for (CListItem* p : m_rgpItems)
            p->SaveMemory();
        m_ptScroll = wxPoint(0, 0);
        // The layout has already updated the bar with the old scroll position, so the bar must be
        // told again after the reset to the top.
        UpdateScrollBar();
    }
    SetRedrawFlag();
}

void CListSprite::MoveSprite(const wxRect& rect)
{
    CHold hold(*this);
    // The base class takes the new rectangle first, because the layout at the end reads its width
    // from m_rectInParent.
    CMoveOverSprite::MoveSprite(rect);
    m_scrollBar.MoveSprite(rect.width - CSScrollBar::THICKNESS, 0, CSScrollBar::THICKNESS, rect.height);
    // Reset before the layout, whose UpdateScrollBar then passes position 0 to the bar.
    m_ptScroll = wxPoint(0, 0);
    CaculateItemSize(false);
}

// Computes cell size, columns, content height and every item's target from the view's width and
// the show mode. It must run again whenever items, mode or width change. bSnap also moves the
// items to their targets at once.
void CListSprite::CaculateItemSize(bool bSnap)
{
    {
        CHold hold(*this);
        const int W = m_rectInParent.width;
        switch (m_nShowMode)
        {
        case SHOW_LINES:
            // For a width above 14 this gives a single column, since (W + 10) / (W - 2) is then
            // below 2.
            m_sizeItem = wxSize(W - LINE_CELL_SIDE_ROOM, LINE_CELL_HEIGHT);
            break;
        case SHOW_ROWS:
            m_sizeItem = ROW_CELL;
            break;
        case SHOW_ICONS:
            m_sizeItem = ICON_CELL;
            break;
        case SHOW_LARGE:
            m_sizeItem = LARGE_CELL;
            break;
        default:
            break; // an unknown mode keeps the size it has
        }
        // At W = 650 the icon mode gets (650 + 10) / 110 = 6 columns, although they need 660
        // pixels. The test guards the division when a very narrow view makes the line cell's width
        // zero or less, and max keeps at least one column for the divisions below.
        m_nColumns = m_sizeItem.x > 0 ? std::max(1, (W + COLUMN_SLACK) / m_sizeItem.x) : 1;
        // Rounds up, so a partly filled last row counts: 20 items in 6 columns give (20 + 5) / 6 =
        // 4 rows, 520 pixels high with icon cells.
        const unsigned nRows = (static_cast<unsigned>(m_rgpItems.size()) + m_nColumns - 1) / m_nColumns;
        m_nContentHeight = static_cast<int>(nRows * static_cast<unsigned>(std::max(m_sizeItem.y, 0)));
        for (size_t i = 0; i < m_rgpItems.size(); i++)
        {
            CListItem& item = *m_rgpItems[i];
            const int n = static_cast<int>(i);
            // Column times width and row times height: item 9 in 6 icon columns lies at column 3,
            // row 1, so at (330, 130). These are content coordinates, before scrolling.
            item.m_ptTarget = wxPoint(n % m_nColumns * m_sizeItem.x, n / m_nColumns * m_sizeItem.y);
            item.m_size = m_sizeItem;
            if (bSnap)
                item.m_ptCurrent = item.m_ptTarget;
        }
        m_bSliding = true;
        UpdateScrollBar();
        // The selection frame is rebuilt at the new size.
        m_bmpSelectionFrame.Free();
    }
    SetRedrawFlag();
}

void CListSprite::UpdateScrollBar()
{
    CHold hold(*this);
    const int H = ViewHeight();
    // The lower end is limited first and zero last. Content of 390 in a view of 600 gives -210
    // here, which the next test lifts to 0; the other order would leave it negative.
    if (m_ptScroll.y > m_nContentHeight - H)
        m_ptScroll.y = m_nContentHeight - H;
    if (m_ptScroll.y < 0)
        m_ptScroll.y = 0;
    if (m_nContentHeight > H)
    {
        m_scrollBar.ShowSprite(true);
        m_scrollBar.UpdateScrollBar(m_ptScroll.y, 0, m_nContentHeight, H);
    }
    else
    {
        m_scrollBar.ShowSprite(false);
    }
}

// Accepts any position, since UpdateScrollBar brings it into range; callers may therefore
// overshoot at either end.
void CListSprite::ScrollTo(int y)
{
    // The next pass moves the drawn pixels, or draws the canvas whole (RenderBaseLayer).
    CHold hold(*this);
    m_ptScroll.y = y;
    UpdateScrollBar();
}

void CListSprite::EnsureItemVisible(int nIndex)
{
    const CListItem* pItem = GetItem(nIndex);
    if (!pItem)
        return;
    // The target is used rather than the current position, so the answer is right even while the
    // item is still sliding.
    const int y = pItem->m_ptTarget.y;
    const int nOld = m_ptScroll.y;
    int nOffset = nOld;
    if (y < nOffset)
        nOffset = y;
    else if (y > nOffset + ViewHeight() - m_sizeItem.y)
        nOffset = y + m_sizeItem.y - ViewHeight(); // the item's bottom meets the view's bottom
    if (nOffset != nOld)
        ScrollTo(nOffset);
}

// Cells are shrunk by HIT_INSET, so a point near a cell's edge hits nothing. Where rectangles
// overlap, the lowest index wins.
int CListSprite::GetItemUnderPoint(wxPoint pt) const
{
    for (int i = 0; i < GetItemCount(); i++)
    {
        wxRect r = ItemOnCanvas(*m_rgpItems[static_cast<size_t>(i)]);
        r.Deflate(HIT_INSET, HIT_INSET);
        if (r.Contains(pt))
            return i;
    }
    return NONE;
}

// ==================================================================== selection

void CListSprite::SelectItem(int nIndex, int nMode)
{
    // In a single-selection list every mode becomes SELECT_KEEP, so neither a range nor a toggle
    // can leave two items selected.
    if (!m_bMultipleSelection)
        nMode = SELECT_KEEP;
    {
        CHold hold(*this);
        const bool bItem = IsItemIndex(nIndex);
        // An item already selected keeps the whole selection as it is, and no message is posted.
        if (nMode == SELECT_KEEP && bItem && m_rgpItems[static_cast<size_t>(nIndex)]->m_bSelected)
            return;
        switch (nMode)
        {
        case SELECT_KEEP:
        case SELECT_REPLACE:
            // An index that names no item, such as a click on an empty place, just clears the
            // selection.
            for (CListItem* p : m_rgpItems)
                p->m_bSelected = false;
            SetRedrawFlag();
            if (bItem)
                m_rgpItems[static_cast<size_t>(nIndex)]->Select(true);
            break;
        case SELECT_RANGE:
            if (bItem)
            {
                int nFrom = nIndex, nTo = nIndex;
                // The range starts at the lowest selected item below nIndex: with 2 and 5
                // selected, index 8 selects 2 to 8. With none below, it runs up to the next
                // selected one: with only 4 selected, index 0 selects 0 to 3. With no selection,
                // just nIndex is taken.
                int nBelow = NONE;
                for (int i = 0; i < nIndex && nBelow == NONE; i++)
                    if (m_rgpItems[static_cast<size_t>(i)]->m_bSelected)
                        nBelow = i;
                if (nBelow != NONE)
                {
                    nFrom = nBelow;
                }
                else
                {
                    for (int j = nIndex + 1; j < GetItemCount(); j++)
                        if (m_rgpItems[static_cast<size_t>(j)]->m_bSelected)
                        {
                            nTo = j - 1;
                            break;
                        }
                }
                for (int i = nFrom; i <= nTo; i++)
                    m_rgpItems[static_cast<size_t>(i)]->Select(true);
            }
            break;
        case SELECT_TOGGLE:
            if (bItem)
            {
                CListItem* p = m_rgpItems[static_cast<size_t>(nIndex)];
                p->Select(!p->m_bSelected);
            }
            break;
        default:
            break;
        }
    }
    // Posted after the hold is released, and also when nIndex names no item; the item parameter is
    // then made from null.
    PostItemMessage(MSG_LIST_SELECTION, nIndex);
}

// Makes the selection match the band exactly, so an item the band has left is deselected again. An
// item counts by its centre alone: a 110 by 130 cell at (110, 130) is in when (165, 195) is. No
// selection message is posted.
void CListSprite::SelectItemUnderBox()
{
    {
        CHold hold(*this);
        for (CListItem* p : m_rgpItems)
        {
            const wxRect r = ItemOnCanvas(*p);
            const wxPoint ptCentre(r.x + r.width / 2, r.y + r.height / 2);
            const bool bIn = m_rcRubberBand.Contains(ptCentre);
            if (p->m_bSelected != bIn)
                p->Select(bIn);
        }
    }
    SetRedrawFlag();
}

void CListSprite::PostItemMessage(uint32_t nMessage, int nIndex)
{
    const CListItem* pItem = GetItem(nIndex);
    // Going through the signed 64-bit type keeps a negative index recoverable by the receiver.
    PostToParent(nMessage, static_cast<uint64_t>(static_cast<int64_t>(nIndex)), ItemMessageParam(pItem));
}

int64_t CListSprite::ItemMessageParam(const CListItem* pItem) const
{
    // The pointer travels as a plain number and does not keep the item alive, so a receiver must
    // not use it once the item is deleted.
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(pItem));
}

// ==================================================================== messages

bool CListSprite::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // Messages are matched by the bar's address, so the same message numbers from other senders do
    // not scroll the list. Handled or not, each message still goes on to the base class.
    if (pMes && pMes->pFrom == &m_scrollBar)
    {
        switch (pMes->nMessage)
        {
        case MSG_SCROLL_UP:
            if (m_ptScroll.y > 0)
                ScrollTo(std::max(0, m_ptScroll.y - ARROW_STEP));
            break;
        case MSG_SCROLL_DOWN:
            // The step may pass the end; ScrollTo then stops at the last full view.
            if (m_ptScroll.y < m_nContentHeight - ViewHeight())
                ScrollTo(m_ptScroll.y + ARROW_STEP);
            break;
        case MSG_SCROLL_POSITION:
            ScrollTo(m_scrollBar.GetPos());
            break;
        default:
            break;
        }
    }
    return CMoveOverSprite::ProcessMessage(pMes);
}

// ==================================================================== mouse

bool CListSprite::IsBarCapturing() const
{
    // The mouse handlers pass events on to the bar only while this is false, so a bar that holds
    // the capture is not given them by the list too.
    if (!m_pTopWnd)
        return false;
    const std::vector<CMessageSprite*> rgCapture = m_pTopWnd->GetMouseCaptures();
    return std::find(rgCapture.begin(), rgCapture.end(), &m_scrollBar) != rgCapture.end();
}

void CListSprite::ShowNameTip(int nIndex)
{
    if (!m_pTopWnd)
        return;
    const CListItem* pItem = GetItem(nIndex);
    if (!pItem)
        return;
    // The tip is only for names that do not fit their cell; for any other item a tip left from the
    // previous one is taken away.
    if (!pItem->m_bNameCut)
    {
        m_pTopWnd->HideTip();
        return;
    }
    // The cell's lower left corner, moved from content to view coordinates: a target y of 130, a
    // cell height of 130 and a scroll of 100 give 160.
    const wxPoint pt = ClientToTop(wxPoint(pItem->m_ptTarget.x - m_ptScroll.x,
                                           pItem->m_ptTarget.y + m_sizeItem.y - m_ptScroll.y));
    m_pTopWnd->ShowTipAt(pt.x, pt.y, pItem->m_szName, false, false, false);
}

void CListSprite::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    const bool bOnBar = GetSpriteUnderCursor(pt) == &m_scrollBar;
    if (bOnBar && !IsBarCapturing())
        m_scrollBar.OnMouseMove(m_scrollBar.ParentToClient(pt), evt);
    // The hover capture lets the list hear the pointer leave; a press keeps it wherever the pointer goes.
    if (m_nPressState == PRESS_IDLE)
    {
        if (PointIn(pt))
            SetMouseCapture();
        else
            ReleaseMouseCapture();
    }
    if (bOnBar)
        return;

    if (m_nPressState == PRESS_DOWN)
    {
        // Only the sideways distance decides. Below the limit the drag scrolls the list; once past
        // it the press turns into a rubber band and stays one until it ends, even if the pointer
        // comes back.
        if (std::abs(pt.x - m_ptPress.x) < RUBBER_BAND_DISTANCE)
        {
            // Measured from the press, so steps do not add up errors: pressed at y 300 with scroll
            // 200, a pointer at 250 gives 250.
            ScrollTo(m_ptScrollAtPress.y + m_ptPress.y - pt.y);
        }
        else
        {
            CHold hold(*this);
            m_nPressState = PRESS_RUBBER_BAND;
        }
    }
    // A separate test rather than an else, so the move that starts the band also draws and applies
    // it.
    if (m_nPressState == PRESS_RUBBER_BAND)
    {
        {
            CHold hold(*this);
            // Taking the smaller corner and absolute sizes lets the band be drawn in any
            // direction.
            m_rcRubberBand = wxRect(std::min(pt.x, m_ptPress.x), std::min(pt.y, m_ptPress.y),
                                    std::abs(pt.x - m_ptPress.x), std::abs(pt.y - m_ptPress.y));
        }
        SelectItemUnderBox();
    }

    if (!PointIn(pt))
    {
        if (m_pTopWnd)
            m_pTopWnd->HideTip();
        return;
    }
    const int nIndex = GetItemUnderPoint(pt);
    if (nIndex != m_nHovered)
    {
        m_nHovered = nIndex;
        if (nIndex != NONE)
            ShowNameTip(nIndex);
        SetRedrawFlag();
    }
    OnSetCursor(pt);
}

void CListSprite::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (GetSpriteUnderCursor(pt) == &m_scrollBar)
    {
        if (!IsBarCapturing())
            m_scrollBar.OnLButtonDown(m_scrollBar.ParentToClient(pt), evt);
    }
    else
    {
        {
            CHold hold(*this);
            m_nPressState = PRESS_DOWN;
            m_ptPress = pt;
            // OnMouseMove scrolls relative to this position for as long as the press lasts.
            m_ptScrollAtPress = m_ptScroll;
            m_rcRubberBand = wxRect();
        }
        SetMouseCapture();
    }
    if (m_pTopWnd)
        m_pTopWnd->HideTip();
}

void CListSprite::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (m_nPressState != PRESS_IDLE)
    {
        // A release close to the press on both axes is a click; after a longer drag the selection
        // stays as the drag left it.
        if (std::abs(pt.x - m_ptPress.x) <= CLICK_SLOP && std::abs(pt.y - m_ptPress.y) <= CLICK_SLOP)
        {
            const int nIndex = GetItemUnderPoint(pt);
            if (evt.ControlDown())
                SelectItem(nIndex, SELECT_TOGGLE);
            else if (evt.ShiftDown())
                SelectItem(nIndex, SELECT_RANGE);
            else
                SelectItem(nIndex, SELECT_KEEP);
        }
        // The press ends before the capture is given up, so an OnLossMouseCapture that follows
        // finds nothing left to undo.
        EndPress();
        ReleaseMouseCapture();
    }
    if (GetSpriteUnderCursor(pt) == &m_scrollBar && !IsBarCapturing())
        m_scrollBar.OnLButtonUp(m_scrollBar.ParentToClient(pt), evt);
}

void CListSprite::OnLButtonDbClk(wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (GetSpriteUnderCursor(pt) == &m_scrollBar)
        return;
    // On an empty place this is still posted, with NONE as the index.
    PostItemMessage(MSG_LIST_ACTIVATE, GetItemUnderPoint(pt));
}

void CListSprite::OnMouseWheel(wxPoint /*pt*/, short delta)
{
    // Without a canvas nothing has been drawn yet, so there is nothing to scroll.
    if (!m_bmpCavas.m_pBits)
        return;
    // The delta is taken as pixels, and a positive one moves towards the top: 120 at scroll 300
    // gives 180.
    ScrollTo(m_ptScroll.y - delta);
}

void CListSprite::OnLossMouseCapture()
{
    // Losing the capture ends a press without treating it as a click.
    EndPress();
}

void CListSprite::EndPress()
{
    bool bBandShown = false;
    {
        CHold hold(*this);
        // Read before the rectangle is cleared, as it decides whether a repaint is needed.
        bBandShown = m_rcRubberBand.width > 0;
        m_nPressState = PRESS_IDLE;
        m_rcRubberBand = wxRect();
    }
    // The band is part of the canvas: a repaint takes it away.
    if (bBandShown)
        SetRedrawFlag();
}

// ==================================================================== keyboard

void CListSprite::MoveCursor(int nIndex)
{
    // Keyboard and mouse share this index, so the keys go on from the item last under the pointer,
    // and a later mouse move can take the cursor away.
    m_nHovered = nIndex;
    EnsureItemVisible(nIndex);
    SetRedrawFlag();
}

void CListSprite::OnKeyDown(wxKeyEvent& evt)
{
    const int nCount = GetItemCount();
    if (nCount == 0)
        return;
    const int nLast = nCount - 1;
    // Ctrl wins over Shift when both are down.
    const int nMode = evt.ControlDown() ? SELECT_TOGGLE : evt.ShiftDown() ? SELECT_RANGE : SELECT_KEEP;
    int nCursor = m_nHovered;
    if (nCursor > nLast)
        nCursor = NONE; // the items it named are gone
    // The items that fit in one view: 6 columns, a view of 400 and cells of 130 give 2400 / 130 =
    // 18. A cell height of zero or less gives 0, which avoids the division.
    const int nPage = m_sizeItem.y > 0
                          ? static_cast<int>(static_cast<unsigned>(m_nColumns * ViewHeight()) / static_cast<unsigned>(m_sizeItem.y))
                          : 0;
    switch (evt.GetKeyCode())
    {
    case WXK_UP:
        // Without a cursor, the backward keys start at the last item and the forward keys at the
        // first. Moves stop at the ends: from item 2 with 6 columns, Up goes to item 0.
        MoveCursor(nCursor == NONE ? nLast : std::max(0, nCursor - m_nColumns));
        break;
    case WXK_DOWN:
        MoveCursor(nCursor == NONE ? 0 : std::min(nLast, nCursor + m_nColumns));
        break;
    case WXK_LEFT:
        MoveCursor(nCursor == NONE ? nLast : std::max(0, nCursor - 1));
        break;
    case WXK_RIGHT:
        MoveCursor(nCursor == NONE ? 0 : std::min(nLast, nCursor + 1));
        break;
    case WXK_PAGEUP:
        MoveCursor(nCursor == NONE ? nLast : std::max(0, nCursor - nPage));
        break;
    case WXK_PAGEDOWN:
        MoveCursor(nCursor == NONE ? 0 : std::min(nLast, nCursor + nPage));
        break;
    case WXK_HOME:
        // NONE differs from 0 as well, so Home also works when there is no cursor yet.
        if (nCursor != 0)
            MoveCursor(0);
        break;
    case WXK_END:
        if (nCursor != nLast)
            MoveCursor(nLast);
        break;
    case WXK_SPACE:
        if (nCursor != NONE)
            SelectItem(nCursor, nMode);
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (nCursor != NONE)
        {
            SelectItem(nCursor, nMode);
            // Only a plain Enter activates the item; with Ctrl or Shift it just changes the
            // selection, as the space bar does.
            if (nMode == SELECT_KEEP)
                PostItemMessage(MSG_LIST_ACTIVATE, nCursor);
        }
        break;
    default:
        break;
    }
}
