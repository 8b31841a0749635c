// CSVerticalFrames: pages stacked in one column, each under a 20-pixel title bar, opened and closed like an
// accordion. Each page has a priority and a fixed body height. When the column is too short for the open pages, the
// open pages of lowest priority close; when there is room, closed pages of highest priority that fit open. Clicking
// a title bar closes an open page, or opens a closed one (closing lower-priority pages to make room). The frames post
// nothing: a page learns that it opened or closed from being shown, hidden and moved.
// Threads: main thread, except RenderBaseLayer on the render thread. Adding pages, arranging the column and clicks
// change the layout under the window's render lock and the frames' own lock, so a frame never paints half a layout.
// Ownership: the pages are children but not owned; their owner keeps them alive as long as the frames exist.
#pragma once

#include <atomic>
#include <vector>

#include "Lib/RenderWindow/Core/MessageSprite.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"

class CSVerticalFrames : public CMessageSprite
{
public:
    // The hovered title inside the frames but over no title bar; so the frames hold fewer pages than this.
    static constexpr int HOVER_NO_TITLE = 1000;
    // Pages of this priority or more are never closed to make room.
    static constexpr int PRIORITY_KEEP_OPEN = 1000;
    // Column: 8 pixels of margin around it, 20-pixel title bars.
    static constexpr int MARGIN = 8;
    static constexpr int TITLE_HEIGHT = 20;
    // Z-order of the pages among the children.
    static constexpr int PAGE_Z_ORDER = 2;
    // Title bar opacity: at rest, under the pointer, pressed.
    static constexpr int TITLE_ALPHA = 200;
    static constexpr int TITLE_ALPHA_HOVERED = 230;
    static constexpr int TITLE_ALPHA_PRESSED = 255;
    // Skin greys of a title bar: its top row and the rest.
    static constexpr int SKIN_TITLE_TOP = 5;
    static constexpr int SKIN_TITLE_BODY = 2;
    // Arrangement's argument besides a page index: fill the free room, or keep the open set as it is.
    static constexpr int ARRANGE_FILL = -1;
    static constexpr int ARRANGE_KEEP = -2;

    struct _PAGE_HEAD_
    {
        CSTabPage* pPage = nullptr; // not owned
        bool bOpen = false;         // the body shows under the title bar
        int nHeight = 0;            // body height in pixels
        int nTitlePos = 0;          // y of the title bar, set by every complete arrangement
        int nPriority = 0;          // higher opens first and closes last
    };

    CSVerticalFrames();
    ~CSVerticalFrames() override;

    // The page's index, or -1 when its creation fails (then neither listed nor a child). A page already present keeps
    // its index. The name must be final: creation makes the title picture from it.
    int AddPage(CSTabPage* pPage, int nPriority, int nHeight);
    int FindPage(const CSTabPage* pPage) const;
    // Decides which pages are open and lays out the column: ARRANGE_FILL opens closed pages that fit, ARRANGE_KEEP
    // keeps the open set, an index (below the page count) opens that page when it fits after closing lower-priority
    // pages; when it does not fit, nothing changes.
    void Arrangement(int nMustShow);
    // Sort order of entries: the higher priority first (-1 when a's is higher, 1 when lower, 0 when equal).
    static int ComparePriority(const _PAGE_HEAD_& a, const _PAGE_HEAD_& b);

    const std::vector<_PAGE_HEAD_>& GetPages() const { return m_rgPages; }
    int GetHoverTitle() const { return m_nHoverTitle; }
    int GetPressedTitle() const { return m_nPressedTitle; }
    // The title bar of a page in frame coordinates.
    wxRect GetTitleRect(int nIndex) const;

    // Both forms arrange the column again for the new size.
    void MoveSprite(const wxRect& rect) override;
    void MoveSprite(int x, int y, int w, int h) override;
    bool RenderBaseLayer(unsigned int now) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;

private:
    // One title bar into the canvas (render thread).
    void DrawPageTitle(int nIndex);
    // Whether the hovered title names a bar.
    bool IsTitleHovered() const;

    std::vector<_PAGE_HEAD_> m_rgPages;
    // Read by the render step; -1 outside the frames, HOVER_NO_TITLE inside over no bar, else a page index.
    std::atomic<int> m_nHoverTitle{-1};
    std::atomic<int> m_nPressedTitle{-1};
};
