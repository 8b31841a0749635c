// CSTabFrame: the page container with a tab strip. An ordered list of pages of which at most one is current and
// shown; a strip of clickable titles with a highlight bar behind the current one and two scroll buttons; arrow keys
// switch pages; a user's switch cross-fades from the old page to the new one.
// The cross-fade is drawn by the render thread while the main thread waits: SetCurPage returns when it is over
// (six frames, about 300 ms). It is played only where frames will come: the frame shown on the window and a render
// loop running. A hidden frame, a headless window or animations switched off switch at once, and a render loop that
// stops drawing is given up on after SWITCH_WAIT_LIMIT_MS.
// Threads: every operation runs on the main thread; the render thread runs RenderBaseLayer (title strip, cross-fade,
// end of the animation) under the window's render lock and the frame's own lock. The main thread changes pages,
// layout and pictures under both (CFrameLock); the animation state lives under its own mutex, which the render
// thread holds when it ends an animation and wakes the waiting main thread.
// Memory: the current page and the page the last switch left keep their canvases, so switching between two pages
// allocates nothing; every other hidden page frees its canvases. The blocks of the two switch pictures are kept
// aside for the next switch.
// Ownership: the frame lists its pages as children but does not own them: a page's owner makes it, hands it to
// AddPage, and deletes it after RemovePage.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"

// Tab frame -> parent: the current page changed; wParam the new index, lParam the address of its entry in the page
// list (receivers ask GetCurPage).
constexpr uint32_t MSG_TAB_PAGE_CHANGED = 12;

class CSTabFrame : public CMessageSprite
{
public:
    // Sprite id of the first page AddPage creates; each added page takes the next one.
    static constexpr unsigned int FIRST_PAGE_ID = 1000;
    // The title scroll buttons.
    static constexpr unsigned int BACK_BUTTON_ID = 2;
    static constexpr unsigned int FORWARD_BUTTON_ID = 3;
    static constexpr int BUTTON_SIZE = 20;
    // Buttons stand this far left of the right edge, and this far below the strip's top.
    static constexpr int BACK_BUTTON_RIGHT = 45;
    static constexpr int FORWARD_BUTTON_RIGHT = 25;
    static constexpr int BUTTON_TOP = 6;
    // Title area: from TITLE_LEFT to the width less TITLE_RIGHT_MARGIN (room for the buttons).
    static constexpr int TITLE_LEFT = 8;
    static constexpr int TITLE_RIGHT_MARGIN = 50;
    // The strip is 32 rows; the page area leaves 34 rows to it (the strip and a 2-row seam).
    static constexpr int STRIP_HEIGHT = 32;
    static constexpr int PAGE_AREA_GAP = 34;
    // A title slot is the title picture's width plus this.
    static constexpr int SLOT_PADDING = 20;
    // The highlight bar behind the current title: 24 rows, 4 below the strip's top.
    static constexpr int HIGHLIGHT_HEIGHT = 24;
    // The focus mark hugs the title area: 8 pixels beyond it on each side, 2 rows inside the strip.
    static constexpr int FOCUS_MARGIN_X = 8;
    static constexpr int FOCUS_INSET_Y = 2;
    // Z-order of the pages and of the scroll buttons among the frame's children.
    static constexpr int PAGE_Z_ORDER = 2;
    static constexpr int BUTTON_Z_ORDER = 1;
    // Animation kind bits: the title strip glides, the page area cross-fades.
    static constexpr uint32_t ANIMATION_STRIP = 1;
    static constexpr uint32_t ANIMATION_PAGE = 2;
    // A page animation ends by this much render time at the latest.
    static constexpr uint32_t SWITCH_ANIMATION_MS = 2500;
    // The main thread waits this long in real time for a render loop that has stopped drawing, then ends the
    // animation itself.
    static constexpr uint32_t SWITCH_WAIT_LIMIT_MS = 3000;
    // The cross-fade's step runs 64, 96, ... 224: six frames; the frame that passes 252 ends at 255.
    static constexpr int STEP_FIRST = 64;
    static constexpr int STEP_INCREMENT = 32;
    static constexpr int STEP_LAST = 252;
    static constexpr int STEP_END = 255;
    // Progress at which the strip stops gliding and jumps to its targets.
    static constexpr int PROGRESS_END = 255;

    CSTabFrame();
    ~CSTabFrame() override;

    // The frame picture the canvas is painted from: the basic "roundframe.png". Derived frames give their own.
    virtual const CHalvicImage8* GetResFrame();
    // Makes the page current (see the file comment). False for a page not in the frame, user switching disabled
    // without bForce, or a page whose RecoverMemory refused; true also when it already is current.
    virtual bool SetCurPage(CSTabPage* pPage, bool bForce);
    // CSprite::Create (the scroll buttons are made by OnCreate), then the title area and the buttons' places.
    virtual bool Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder);
    // Left and right edge of a title slot in strip coordinates (each may be null): -1 for a negative index, nothing
    // written past the last page.
    virtual void GetPageTitlePos(int nIndex, int* pLeft, int* pRight);
    // Back button while the titles are scrolled; forward button while three or more pages overflow the title area.
    virtual void UpdateButtons();
    // One frame of the page animation into the canvas: a cross-fade at the current step from the outgoing to the
    // incoming picture (m_ToPage is always the incoming one); both are rect's size.
    virtual void DrawAnimation(const CHalvicImage8* pA, const CHalvicImage8* pB, wxRect rect);

    // The page's index, or -1 when it cannot be created (the page is then neither listed nor a child). A page
    // already in the frame keeps its index. The first page becomes current; later ones are added hidden.
    int AddPage(CSTabPage* pPage);
    // Takes a page out; the caller then frees and deletes it. A current page is first switched away from: to the
    // page current before it, else its left neighbour, else (the first page) its right neighbour.
    void RemovePage(CSTabPage* pPage);
    CSTabPage* GetCurPage() const;
    int GetCurIndex() const { return m_nCurIndex; }
    int GetPrevIndex() const { return m_nPrevIndex; }
    int GetPageCount() const { return static_cast<int>(m_rgPages.size()); }
    CSTabPage* GetPage(int nIndex) const;
    int FindPageAt(const CSTabPage* pPage) const;
    // User switching (clicks and keys); SetCurPage without bForce is refused while it is off.
    void EnableSwitch(bool bEnable);
    bool IsSwitchEnabled() const { return m_bEnableSwitch; }
    // Asks for an animated redraw of the title strip.
    void UpdateTitleBar();
    // Scrolls the titles back (to the start of the slot cut at the left edge) or forward (past the slot cut there).
    void MoveTabTitle(bool bBack);
    // The index of the title under a client point, -1 for none (and while user switching is off).
    int GetTabUnderCursor(wxPoint pt);

    // Geometry and state for derived frames and tests.
    wxRect GetPageArea() const { return m_rectPageArea; }
    int GetTitleLeft() const { return m_nTitleLeft; }
    int GetTitleRight() const { return m_nTitleRight; }
    int GetTitleScroll() const { return m_nTitleScroll; }
    int GetStripTop() const { return m_nStripTop; }
    int GetStripBottom() const { return m_nStripBottom; }
    int GetHoverTab() const { return m_nHoverTab; }
    // From the start of an animated switch to the first full redraw after it.
    bool IsSwitching() const { return m_bSwitching; }
    // The animation kind bits now.
    uint32_t GetAnimationState() const;
    CSButton& GetBackButton() { return m_btnBack; }
    CSButton& GetForwardButton() { return m_btnForward; }
    // Whether the pictures of a switch are held.
    bool HasSwitchPictures() const;
    // The real-time limit of the wait for the render loop (SWITCH_WAIT_LIMIT_MS unless a test sets it).
    void SetSwitchWaitLimit(uint32_t nMs) { m_nSwitchWaitLimitMs = nMs; }

    // Both forms lay the frame out: title area, buttons, page area, every page moved into it.
    void MoveSprite(const wxRect& rect) override;
    void MoveSprite(int x, int y, int w, int h) override;
    wxRect GetFocusRectangle() override;
    bool OnCreate() override;
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    bool AcceptFocus() override { return true; }
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

protected:
    // GetPageTitlePos for slots of title width + nPadding: the one walk over the titles that frames with their own
    // slot padding share.
    void GetPaddedTitlePos(int nIndex, int nPadding, int* pLeft, int* pRight);
    // The page area for the current size and strip rows, recomputed into m_rectPageArea.
    void UpdatePageArea();
    // The scroll buttons at their places for the current width and strip top.
    void PlaceButtons();
    // Strip and page redraw (render thread).
    void RedrawTitlePart(unsigned int now, int nProgress);
    void RedrawTabPart(unsigned int now, int nProgress);
    // Starts the page animation: the page area dirty and, with two pages or more, the cross-fade's kind bit, times
    // and first step.
    void UpdateTabArea();
    // Renders the page and its subtree into a picture of the page area over the frame picture's inner colour.
    bool RenderPageToBmp(CHalvicImage8* pBmp, CSTabPage* pPage);
    // Whether frames will come to play a switch: the frame and its ancestors shown on the window, a page area to
    // draw in, and a render loop running.
    bool CanPlayAnimation() const;
    // Clears every animation kind bit and wakes the waiting main thread; the caller holds m_csAnimation.
    void EndAnimationLocked();
    // Main thread: waits until the render thread ended the animation, or ends it after the wait limit.
    void WaitForAnimationEnd();
    // Ends the switch's hold on its two pictures (under the frame's lock): their blocks are kept aside for the
    // next switch at the same size, so a switch neither allocates nor first-touches two page-area pictures.
    void FreeSwitchPictures();
    // Gives an empty switch picture the block kept aside from the last switch (under the frame's lock).
    void ReuseSwitchPicture(CHalvicImage8& img);
    // Hides a page without freeing its canvases: the pages of the last switch keep them, so switching back renders
    // into canvases that exist instead of allocating and clearing full-size ones again.
    void HidePageKeepingCanvases(CSTabPage* pPage);
    // Frees the canvases of every hidden page but pKeep (the page a switch just left).
    void FreeHiddenPageCanvases(const CSTabPage* pKeep);

    unsigned int m_nNextPageID = FIRST_PAGE_ID;
    mutable std::mutex m_csAnimation;      // guards m_tagAnimation
    std::condition_variable m_cvAnimation; // the render thread wakes the waiting switch
    std::atomic<bool> m_bEnableSwitch{true};
    std::atomic<int> m_nCurIndex{-1};
    int m_nPrevIndex = -1;
    std::atomic<int> m_nTitleLeft{TITLE_LEFT};
    std::atomic<int> m_nTitleRight{0};
    std::atomic<int> m_nTitleScroll{0}; // target scroll of the titles, pixels to the left
    int m_nShownScroll = 0;             // the scroll the strip is drawn with (render thread)
    int m_nHighlightLeft = -1;          // the highlight bar's span in strip coordinates (render thread)
    int m_nHighlightRight = -1;
    std::atomic<bool> m_bTitleDirty{false};
    std::atomic<bool> m_bTabDirty{false};
    CSButton m_btnBack;
    CSButton m_btnForward;
    std::atomic<bool> m_bSwitching{false};
    std::atomic<int> m_nStripTop{0};
    std::atomic<int> m_nStripBottom{STRIP_HEIGHT};
    int m_nHoverTab = -1;
    int m_nPressedTab = -1;
    CHalvicImage8 m_FromPage; // the outgoing page during a switch
    CHalvicImage8 m_ToPage;   // the incoming page during a switch
    CHalvicImage8 m_rgSparePictures[2]; // the blocks of the last switch's pictures, reused by the next one
    std::atomic<int> m_nStep{0};
    std::atomic<bool> m_bBackward{false}; // the new page lies before the old one
    wxRect m_rectPageArea;
    std::vector<CSTabPage*> m_rgPages;
    uint32_t m_nSwitchWaitLimitMs = SWITCH_WAIT_LIMIT_MS;
};
