// CListSprite: the toolkit's scrolling list and grid of cells (CListItem), each with a thumbnail, a name and a
// selection or hover highlight, laid out row by row in one of four show modes, with a 17-pixel scroll bar at the
// right edge. Cells slide to their new places after a re-layout, a hovered cell's highlight fades in and out, and
// the list supports single, toggle, range and rubber-band selection, a keyboard cursor (the hovered index), drag
// scrolling and the mouse wheel. It tells its message-sprite parent:
//   93 (item index or -1, the item or 0)  a selection was set or changed (every SelectItem, except a plain click on
//                                         an item already selected);
//   94 (item index or -1, the item or 0)  an item was activated: a double click, or Enter on the keyboard cursor;
// and itself 95 (1 or 0, the item) when a cell's hover highlight reaches its top or leaves it (subclasses show and
// hide a tip on it).
// Threads: the render pass (RenderBaseLayer with the animation, the hover fade and DrawItem) runs on the render
// thread under the list's sprite lock; input, messages and the public operations run on the main thread and change
// what the pass reads under the render lock and then the sprite lock. Lock order: the render lock, the list's sprite
// lock, then CHelpLoaderLock (the first loader's lock, then the second's). The list owns its items.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <vector>

#include "Lib/RenderWindow/Controls/MoveOverSprite.h"
#include "Lib/RenderWindow/Controls/ScrollBar.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/DataView/ListSpriteItem.h"

// Messages of the list sprite.
constexpr uint32_t MSG_LIST_SELECTION = 93; // to the parent
constexpr uint32_t MSG_LIST_ACTIVATE = 94;  // to the parent
constexpr uint32_t MSG_LIST_HOVER_TOP = 95; // to the list itself, no sender

class CListSprite : public CMoveOverSprite
{
public:
    // Show modes: one line of text per row, small thumbnails beside the text, thumbnails above the name, large
    // whole pictures above the name.
    static constexpr int SHOW_LINES = 1;
    static constexpr int SHOW_ROWS = 2;
    static constexpr int SHOW_ICONS = 3;
    static constexpr int SHOW_LARGE = 4;
    // SelectItem modes: keep a selected item (a plain click), extend a range (Shift), toggle (Ctrl), replace.
    static constexpr int SELECT_KEEP = 0;
    static constexpr int SELECT_RANGE = 1;
    static constexpr int SELECT_TOGGLE = 2;
    static constexpr int SELECT_REPLACE = 3;
    // Press states.
    static constexpr int PRESS_IDLE = 0;
    static constexpr int PRESS_DOWN = 1;
    static constexpr int PRESS_RUBBER_BAND = 2;
    static constexpr int NONE = -1;
    // Control id of the scroll bar child.
    static constexpr unsigned SCROLL_BAR_ID = 1;
    // Hover fade: the step a frame, the floor a hovered cell starts from and the top it stops at.
    static constexpr int HOVER_STEP = 14;
    static constexpr int HOVER_FLOOR = 64;
    static constexpr int HOVER_TOP = 220;
    // A press that moves this far sideways becomes a rubber band; less drags the list vertically.
    static constexpr int RUBBER_BAND_DISTANCE = 50;
    // A release this close to the press (each way) is a click.
    static constexpr int CLICK_SLOP = 5;
    // The part of a cell that hit-tests: its rectangle shrunk by this on every side.
    static constexpr int HIT_INSET = 5;
    // Pixels one held scroll-bar arrow step scrolls.
    static constexpr int ARROW_STEP = 4;
    // Where a cell's name stands: the room it keeps from the cell's sides and above its bottom; in the row mode its
    // left edge and top inside the cell.
    static constexpr int NAME_SIDE_ROOM = 8;
    static constexpr int NAME_BOTTOM_ROOM = 4;
    static constexpr int ROW_TEXT_LEFT = 58;
    static constexpr int ROW_TEXT_TOP = 2;
    // The rubber band: opacity of its fill, width of its frame in tenths of a pixel.
    static constexpr int RUBBER_FILL_OPACITY = 64;
    static constexpr int RUBBER_FRAME_WIDTH = 10;

    CListSprite();
    ~CListSprite() override;

    // --- Items (main thread) ---
    // Appends an item made by NewItem with the name, a copy of the thumbnail (null: none) and the data; it is placed
    // at the next layout (Sort, SetShowMode, MoveSprite). The new index, or -1 (nothing added) when the item or the
    // thumbnail copy cannot be made.
    virtual int AddItem(const wchar_t* pszName, const CHalvicImage8* pThumbnail, unsigned int uData);
    // Appends items made by MakeItem (owned by the list from then on) in one step, placed at the next layout as
    // AddItem's: a listing of thousands of entries waits for the render pass once, not once an entry.
    void AppendItems(const std::vector<CListItem*>& rgpItems);
    // Sorts by name, case ignored, then lays out with the cells at their places at once.
    virtual void Sort();
    // Removes every item and scrolls to the top.
    void ResetList();
    // The item at an index, or null.
    CListItem* GetItem(int nIndex) const;
    int GetItemCount() const { return static_cast<int>(m_rgpItems.size()); }
    int GetShowMode() const { return m_nShowMode; }
    // Changes the show mode: re-lays out (the cells slide), drops every cell's name and scaled picture and scrolls
    // to the top.
    void SetShowMode(int nMode);
    // The first selected index, or -1; the first selected item after pAfter (from the start when pAfter is null or
    // not listed), or null.
    int GetFirstSel() const;
    CListItem* GetNextSelItem(const CListItem* pAfter) const;
    // Selects by mode (SELECT_*) and posts 93 to the parent (see the file comment).
    void SelectItem(int nIndex, int nMode);
    // The first item whose cell, shrunk by HIT_INSET, holds the client point; -1 when none.
    int GetItemUnderPoint(wxPoint pt) const;
    // Scrolls so the item's row is wholly in view.
    void EnsureItemVisible(int nIndex);
    // Clamps the scroll offset to the content and shows (with the state) or hides the scroll bar.
    void UpdateScrollBar();
    // Sets every cell's size and target place from the show mode and the list's width; with bSnap the cells stand
    // there at once, else they slide there.
    void CaculateItemSize(bool bSnap);
    void DisableMultipleSelection() { m_bMultipleSelection = false; }
    void DisablePosAnimation() { m_bPosAnimation = false; }
    // Kept for callers of the list: an empty rectangle.
    wxRect GetItemPos(int nIndex) const;

    // --- State, for the owner and for tests ---
    wxPoint GetScrollOffset() const { return m_ptScroll; }
    int GetHoveredIndex() const { return m_nHovered; }
    int GetPressState() const { return m_nPressState; }
    wxRect GetRubberBand() const { return m_rcRubberBand; }
    int GetColumns() const { return m_nColumns; }
    int GetContentHeight() const { return m_nContentHeight; }
    wxSize GetItemSize() const { return m_sizeItem; }
    CSScrollBar& GetScrollBar() { return m_scrollBar; }

    // --- Render pass (render thread, under the sprite lock) ---
    // Moves every sliding cell a step toward its target; the number of cells that moved.
    virtual int ProcessAnimation();
    // Draws one cell; false when nothing was drawn (an index out of range, a cell never placed or off the canvas,
    // a name or frame that cannot be built).
    virtual bool DrawItem(unsigned int nIndex);
    // Draws the name of a drawn cell under (or beside) its picture.
    virtual void DrawTextPart(int nIndex, wxRect rcItem, wxRect rcThumb);
    // Paints the background of the whole canvas (EraseRows over all its rows).
    void OnEraseBackGround();
    // Paints the background of canvas rows y0 to y1 (exclusive): the sixth skin grey; subclasses add what lies
    // under the cells at a fixed place (FixedBackgroundRect).
    virtual void EraseRows(int y0, int y1);
    // The canvas rectangle of a background picture that stays in place while the cells scroll (empty: none). A
    // scroll that moves the drawn pixels paints its rows again at both places, where it stands and where the move
    // took it.
    virtual wxRect FixedBackgroundRect() const { return wxRect(); }
    // Builds the hover and selection frames at the item size when they are missing or of another size; false when
    // they cannot be built.
    bool CheckItemFrameRes();
    // The tint of CBasicImageResource::FillSolidRect (a colour over what is there at an opacity of 0..255, scaled by
    // each pixel's alpha), byte for byte, through tables made once a call for the opaque pixels a list canvas holds:
    // every cell of every repaint is tinted, and the tables spare the divisions.
    static void TintRect(CHalvicImage8& img, const wxRect& rect, CPixel8 color, int nOpacity);
    // One frame of a cell's hover fade.
    void UpdateMouseOverAlpha(int nIndex);
    // Selects the cells whose centres lie in the rubber band, unselects the others (no message).
    void SelectItemUnderBox();

    // --- Sprite overrides ---
    using CMoveOverSprite::MoveSprite;
    void MoveSprite(const wxRect& rect) override;
    bool OnCreate() override;
    bool RenderBaseLayer(unsigned int now) override;
    // Deletes every item, holding the loaders' locks (a loader may be writing an item's picture); with bAll also
    // frees the sprite.
    void Free(bool bAll) override;
    void OnMouseWheel(wxPoint pt, short delta) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    bool AcceptFocus() override { return true; }
    void OnLossMouseCapture() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

protected:
    // The main thread's hold while it changes what the render pass reads: the render lock (so no pass runs), then
    // the list's own lock, in the window's lock order.
    class CHold
    {
    public:
        explicit CHold(CSprite& sprite) : m_render(sprite.GetTopWnd()), m_own(sprite.m_csLock) {}

    private:
        CRenderLock m_render;
        std::lock_guard<std::recursive_mutex> m_own;
    };

    // Makes the item AddItem appends; subclasses make their own kind.
    virtual CListItem* NewItem();
    // What the item messages to the parent carry in lParam to name the item (null: none): its address here.
    virtual int64_t ItemMessageParam(const CListItem* pItem) const;
    // The item AddItem appends, made but not listed (the caller owns it until AppendItems); null when the item or
    // the thumbnail copy cannot be made.
    CListItem* MakeItem(const wchar_t* pszName, const CHalvicImage8* pThumbnail, unsigned int uData);
    // Draws a name picture at (x, y) in grey g: whole when narrower than xr - x, else cut and ended with two dots.
    void DrawName(const CHalvicImage8& name, int x, int y, int xr, int g);
    // The text grey of a cell: the first skin grey mixed with the canvas under the cell's corner by the item alpha.
    int TextGrey(const CListItem& item, const wxRect& rcItem) const;
    // Posts a message to the parent with an item index (-1 for none) and the item.
    void PostItemMessage(uint32_t nMessage, int nIndex);
    // Scrolls to an offset (clamped by UpdateScrollBar) and repaints.
    void ScrollTo(int y);
    // The item rectangle where the canvas shows it now.
    wxRect ItemOnCanvas(const CListItem& item) const
    {
        return wxRect(item.m_ptCurrent.x - m_ptScroll.x, item.m_ptCurrent.y - m_ptScroll.y, item.m_size.x, item.m_size.y);
    }
    // The height of the visible part (the list's own height).
    int ViewHeight() const { return m_rectInParent.height; }
    bool IsItemIndex(int n) const { return n >= 0 && n < GetItemCount(); }

    std::vector<CListItem*> m_rgpItems; // display order; owned
    int m_nShowMode = SHOW_ICONS;
    wxSize m_sizeItem{0, 0};
    int m_nColumns = 1;
    int m_nContentHeight = 0;
    CHalvicImage8 m_bmpSelectionFrame;
    CHalvicImage8 m_bmpHoverFrame;
    wxPoint m_ptScroll{0, 0}; // only y is ever non-zero
    CSScrollBar m_scrollBar;
    int m_nTextMargin = 0;    // width a subclass keeps beside the name
    std::atomic<bool> m_bPosAnimation{true}; // read by the render pass
    bool m_bSliding = true; // a cell may stand away from its target (set by a layout, cleared by the pass)
    std::atomic<int> m_nHovered{NONE}; // also the keyboard cursor
    int m_nPressState = PRESS_IDLE;
    wxPoint m_ptPress;
    wxRect m_rcRubberBand;
    wxPoint m_ptScrollAtPress;
    bool m_bMultipleSelection = true;

private:
    // Deletes the items (each item's destructor frees its pictures) under the render, sprite and loader locks.
    void DeleteItems();
    // Shows the full name of a cut cell at its lower left, hides the tip for one that fits.
    void ShowNameTip(int nIndex);
    // The keyboard cursor moved: scroll it into view and repaint.
    void MoveCursor(int nIndex);
    // Ends a press: no press, no rubber band (repainted away when one was shown).
    void EndPress();
    // Whether the scroll bar receives the window's mouse events itself (it holds a capture).
    bool IsBarCapturing() const;
    // A scroll since the last pass, answered by moving the canvas's pixels: the rows the move uncovered, and those
    // of a fixed background picture, are painted again with their cells, the rest is kept. False (nothing done)
    // when the whole canvas must be drawn instead: cells sliding, a rubber band shown, nothing laid out, or a move
    // of a screen or more. Render pass.
    bool ShiftCanvas(int nShift);
    // Paints the background of the rows y0 to y1 widened to whole rows of cells, and marks those cells for drawing.
    void RepaintRows(int y0, int y1);
    // Marks the cells off the canvas near the view for drawing, which lets those a scroll took far enough away give
    // their memory back (DrawItem).
    void VisitCellsNearTheView(int nReach);

    // Slide steps are drawn at random so cells moving together do not move in lock step; seeded, so a run is
    // repeatable.
    std::minstd_rand m_rngSlide;
    int m_nCanvasScroll = 0; // the scroll offset the canvas shows; render pass only
    std::vector<size_t> m_rgFadingCells; // indices of the cells whose hover highlight was fading; render pass only
};
