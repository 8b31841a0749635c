// CRenderCore: the sprite engine's logic without a display. It holds the top-level sprites and their z-sorted copy,
// the window canvas (back and front) with its dirty-tile grid, the render pass, the queue of posted messages, the
// registered threads, and the input side: mouse routing with the capture list, keyboard focus, hotkeys, the popup
// stack and drop routing. The render window is a thin adapter over it: it feeds window-library events in, lets the
// render thread call RenderOneTime, announces posted messages through its event queue and overrides the hooks below
// that need the real window (system mouse capture, cursor, help, repaint). Tests drive the core directly with
// synthetic events and an injected clock.
// Threads: input, focus, popups and message delivery run on the main thread; RenderOneTime on the render thread;
// PostMessage, UpdateRect and the thread registry on any thread. Locks nest in this order: the render lock (a whole
// pass, and every change of the sprite tree), then the z-order lock, sprites' own locks (ancestors first, tile maps
// last: Sprite.h) or the paint lock. The message queue and the thread list have their own locks, taken alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/HotkeyTable.h"
#include "Lib/RenderWindow/Core/MessageQueue.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Core/TileGrid.h"
#include "Lib/SpriteServices/SpriteServices.h"

class CSprite;
class CMessageSprite;
class CPopupSprite;
class CSMenu;

// Where the focus indicator should stand: its target, the rectangle it surrounds (canvas pixels), its strength
// (255 after a key, 32 after a click, 0 on a popup) and whether it is shown.
struct FOCUS_MARK
{
    CMessageSprite* pTarget = nullptr;
    wxRect rect;
    int nStrength = 0;
    bool bShown = false;
};

class CRenderCore : public CSpriteServices
{
public:
    // The render clock: low 32 bits of UTC milliseconds. Tests inject their own.
    using Clock = std::function<uint32_t()>;

    // Passes between two full refreshes, which repair any lost tile mark (about 10 s at 20 passes a second).
    static constexpr int FULL_REFRESH_PASSES = 200;
    // The capture list is meant to stay this short; a longer one is a programmer error.
    static constexpr size_t MAX_MOUSE_CAPTURES = 10;
    // A captured sprite keeps its capture while the mouse stays within this margin of its rectangle.
    static constexpr int CAPTURE_MARGIN = 32;
    // Trackpad magnification is delivered once the accumulated change exceeds this (strictly).
    static constexpr double TRACK_ZOOM_THRESHOLD = 0.15;
    // Magnification one Ctrl+wheel notch adds to the same accumulator: above the threshold, so one notch zooms one
    // step as a pinch of that size would.
    static constexpr double CTRL_WHEEL_ZOOM_PER_NOTCH = 0.2;
    // A key-down of the same key within this many milliseconds of the last accepted one is a duplicate delivery and
    // is dropped; real auto-repeat (30 ms apart or more) always passes.
    static constexpr uint32_t KEY_REPEAT_FILTER_MS = 10;
    // A focus rectangle whose bottom lies within this distance of the canvas bottom reports a point 40 px higher.
    static constexpr int FOCUS_POS_BOTTOM_ROOM = 30;
    static constexpr int FOCUS_POS_LIFT = 40;

    CRenderCore();
    ~CRenderCore() override;
    CRenderCore(const CRenderCore&) = delete;
    CRenderCore& operator=(const CRenderCore&) = delete;

    // ---------------------------------------------------------------- locks, clock
    // Enters (true) or leaves (false) the render lock. Recursive.
    void Lock(bool bEnter) override;
    void SetClock(Clock clock);
    uint32_t Now() const;

    // ---------------------------------------------------------------- top-level sprites
    // Appends a created sprite to the top-level list (drawn by z-order), under the render lock.
    void AddTopSprite(CSprite* pSprite);
    // A copy of the top-level list in insertion order.
    std::vector<CSprite*> GetTopSprites() const;
    bool IsTopSprite(const CSprite* pSprite) const;
    // A copy of the z-sorted list.
    std::vector<CSprite*> GetZOrder() const;
    // Flags a top-level sprite for removal at the end of the next pass; other sprites are left alone.
    void DeleteMe(CSprite* pSprite);
    // Takes a sprite out of input (its capture released) and off the screen; the pass drops it from the list.
    void RemoveMe(CSprite* pSprite);
    // Rebuilds the z-sorted copy: ascending z-order, so later entries cover earlier ones.
    void SortChildByZOrder();
    // Comparison of two CSprite* by m_nZOrder as unsigned numbers: -1, 1 or 0.
    static int CompareZOrder(const void* p1, const void* p2);
    // Deletes the auto-delete sprites the render pass dropped. Main thread: a sprite's destructor touches focus,
    // capture and popups, which belong to the main thread, so the pass only hands them over.
    void DeleteDroppedSprites();
    // Called by every sprite's destructor: the sprite leaves the top-level lists, the focus, the focus mark, the
    // capture list, the popup stack and the hotkeys, so nothing ever reaches a destroyed sprite.
    void ForgetSprite(CSprite* pSprite);

    // ---------------------------------------------------------------- canvas, tiles, render pass
    // The window's client size in window pixels (main thread, from the size handler). The canvas becomes the client
    // size divided by the display scale; a new canvas size re-creates the back canvas and the tile grid, lays the
    // children out (ResizeChild) and marks every tile, all under the render lock. False when the canvas cannot be
    // had (the pass then draws nothing until a later size fits).
    bool SetClientSize(int nWidth, int nHeight);
    // Window pixels per canvas pixel: 1, 1.5 or 2.
    void SetDisplayScale(double dScale) { m_dDPI = dScale; }
    double GetDisplayScale() const { return m_dDPI; }
    wxSize GetCanvasSize() const;
    wxSize GetWindowSize() const;
    // Window <-> canvas conversions; 0 while the size divided by is 0.
    int CTW(int x) const;
    int CTH(int y) const;
    wxPoint CT(const wxPoint& pt) const;
    int iCTW(int x) const;
    int iCTH(int y) const;
    wxPoint iCT(const wxPoint& pt) const;

    // Marks the tiles covering a canvas rect; any thread, no lock.
    void UpdateRect(wxRect rect);
    // Marks every tile, under the render lock.
    void ResetUpdate();
    CTileGrid& GetTiles() { return m_tiles; }
    // Rebuilds one canvas block (ends exclusive) from the top-level sprites in z-order; always true.
    bool MergeBlock(int x1, int y1, int x2, int y2);
    // One render pass at render time now: every visible top-level sprite renders, the marked tiles are composited
    // and copied to the front canvas, dropped sprites leave the list, the rest is re-sorted. True when it composited.
    bool RenderOneTime(uint32_t now);
    // Copies a canvas area (clipped in place to the canvas) from the front canvas, under the paint lock. False for
    // an empty canvas, an empty clip or a failed allocation.
    bool CropFromCavas(wxRect* pRect, CHalvicImage8* pImage);
    // Copies the whole front canvas (what the screen shows), under the paint lock; false when there is none.
    bool CopyFront(CHalvicImage8* pImage) const;
    // Whether the window is active; an inactive window is composited dimmed and passes pointer events on.
    bool IsActivatedWindow() const { return m_bActivated; }

    // ---------------------------------------------------------------- messages
    // Queues a message to pTarget from any thread without touching pTarget: its registry id is looked up by address
    // now, and delivery on the main thread asks the registry by that id.
    void PostMessage(CMessageSprite* pTarget, unsigned nId, uint64_t wParam, int64_t lParam,
                     CMessageSprite* pFrom) override;
    // The same with the id the caller kept (the surest form: a stale pointer with its old id is simply dropped).
    void PostMessageTo(CMessageSprite* pTarget, uint32_t nTargetID, unsigned nId, uint64_t wParam, int64_t lParam,
                       CMessageSprite* pFrom);
    // Queues a record and announces it (AnnounceMessage).
    void PostSpriteMessage(const SpriteMessagePtr& pMes);
    // Main thread: delivers the queued record at address p once: to the receiver's ProcessMessage when its id is
    // still live and it is not a dialog that is closing; else the record is dropped. Does nothing while closing.
    void DeliverMessage(const SPRITE_MES* p);
    // The same for the post numbered nSerial only (the number an announcement read from the record): a record
    // delivered by a batch and posted again since then is a newer post and waits for its own announcement.
    void DeliverMessage(const SPRITE_MES* p, uint64_t nSerial);
    // Main thread: delivers every record queued now, in posting order; records posted meanwhile wait for the next
    // call, and records whose delivery already began (this call runs inside a handler) are left to it. Returns how
    // many records were taken from the queue.
    size_t DeliverPendingMessages();
    size_t GetPendingMessageCount() const { return m_messages.GetCount(); }
    // After this, deliveries do nothing (the window is closing).
    void SetClosing(bool bClosing) { m_bClosing = bClosing; }
    bool IsClosing() const { return m_bClosing; }

    // Whether a render loop draws frames by itself (the render thread, once the window is ready): only then may the
    // main thread wait for frames to come. A headless core draws when its driver says and answers false.
    bool IsRenderLoopRunning() const { return m_bRenderLoop; }
    void SetRenderLoopRunning(bool bRunning) { m_bRenderLoop = bRunning; }

    // ---------------------------------------------------------------- deferred calls
    // Main thread: runs fn on the main thread once nDelayMs milliseconds of the render clock have passed, instead of
    // blocking the event loop meanwhile (a menu re-delivers an outside press this way). The core keeps the calls in
    // the order of their time; RunDueCalls runs those whose time has come. The window drives it with a timer of the
    // window library; tests move the injected clock and call RunDueCalls. Calls still pending when the core goes
    // are dropped.
    virtual void CallLater(uint32_t nDelayMs, std::function<void()> fn);
    // Runs every call whose time has come, earliest first (a call queued meanwhile waits for the next run); returns
    // how many ran.
    size_t RunDueCalls();
    size_t GetPendingCallCount() const { return m_rgLaterCalls.size(); }
    // Milliseconds of the render clock until the earliest pending call is due (0 when it is due now); -1 when none.
    int64_t GetNextCallDelay() const;

    // ---------------------------------------------------------------- threads and wait cursor
    void RegisterThread(CRegisteredThread* pThread) override;
    void UnRegisterThread(CRegisteredThread* pThread) override;
    // Main thread: asks each registered thread to stop and waits for it, last registered first, holding no lock
    // while it waits.
    void StopRegisteredThreads();
    void BeginWaitCursor(const CRectI& rect) override;
    void EndWaitCursor() override;
    int GetWaitCursorDepth() const { return m_nWaitDepth; }

    // ---------------------------------------------------------------- mouse
    // The topmost live, visible, enabled message sprite under a canvas point, not removed; the enabled top popup
    // wherever the point lies. Null when none.
    CMessageSprite* GetSpriteUnderCursor(wxPoint pt);
    // Motion, left and right press and release, double click and enter-window, in window pixels: to the capture
    // list when it holds sprites, else to the sprite under the point. A left press also moves the focus.
    void OnMouseEvent(wxMouseEvent& evt);
    // A wheel turn at the current mouse position; Ctrl+wheel magnifies like a pinch.
    void OnMouseWheel(wxMouseEvent& evt);
    // A trackpad magnification (relative change, positive to enlarge) at a window point, accumulated until it
    // exceeds the threshold.
    void OnTrackZoom(wxPoint ptWindow, double dFactor);
    // The window library's zoom gesture: dZoomFactor is the total since the gesture started; turned into the change
    // since the previous event and fed to OnTrackZoom.
    void OnZoomGesture(wxPoint ptWindow, double dZoomFactor, bool bGestureStart);
    // Asks the capture sprites (first that answers) or the sprite under the mouse to set the cursor. False when the
    // window is inactive (the event is passed on).
    bool OnSetCursor();
    void OnActivate(bool bActive);
    void SetMouseCaptureSprite(CMessageSprite* pSprite);
    void ReleaseMouseCaptureSprite(CMessageSprite* pSprite);
    std::vector<CMessageSprite*> GetMouseCaptures() const { return m_rgMouseCapture; }
    // The once-a-second check: drops captures whose sprite is hidden or whose rectangle (grown by the margin) no
    // longer holds the mouse, unless the sprite holds its capture outside it, and hides a tip that the mouse left far
    // behind.
    void VerifyMouseCapturesList();
    double GetZoomAccumulator() const { return m_dZoomValue; }

    // ---------------------------------------------------------------- keyboard
    // Makes pSprite (or nothing) the focus; returns the previous focus. Both learn of it by message 300.
    CMessageSprite* Focus(CMessageSprite* pSprite, bool bKeyboard);
    CMessageSprite* GetFocus() const { return m_pFocus; }
    // One Tab step through the focusable sprites (those of the top popup while one is open).
    void NextFocus(bool bBackward);
    // Places the focus mark for the current focus.
    void MoveFocusRect(bool bKeyboard);
    const FOCUS_MARK& GetFocusMark() const { return m_focusMark; }
    // Hotkeys: argument order shift, alt, ctrl.
    void RegisterHotkey(CMessageSprite* pSprite, unsigned int nKeyCode, bool bShift, bool bAlt, bool bCtrl);
    void UnRegisterHotkey(CSprite* pSprite);
    const CHotkeyTable& GetHotkeys() const { return m_hotkeys; }
    // Serves every matching hotkey (Alt+H raises help first); always false, so the focus sprite still gets the key.
    bool CheckHotkey(wxKeyEvent& evt, bool bDown);
    void OnChar(wxKeyEvent& evt);
    void OnKeyDown(wxKeyEvent& evt);
    void OnKeyUp(wxKeyEvent& evt);
    // Whether a key is held now (a view pans while the space bar is held). The window asks the window library; the
    // base answers from the key events it was given (down until up, all released when the window is deactivated).
    virtual bool IsKeyHeld(int nKeyCode) const;

    // ---------------------------------------------------------------- popups and drop
    void Popup(CPopupSprite* pPopup);
    void RemovePopup(CPopupSprite* pPopup);
    bool BelongToPopup(const CSprite* pSprite) const;
    CPopupSprite* GetTopPopup() const { return m_rgPopup.empty() ? nullptr : m_rgPopup.back(); }
    std::vector<CPopupSprite*> GetPopups() const { return m_rgPopup; }
    // Drag feedback and drop, at window pixels: the sprite under the point answers.
    bool OnDragOver(int x, int y);
    bool OnDropFiles(wxPoint pt, const wxArrayString& files);

    // ---------------------------------------------------------------- modal loops
    // Runs a nested loop for a shown modal popup (a dialog's modal run) until fnEnded answers true; posted messages
    // are delivered meanwhile, and the window dispatches its events. Loops nest: a handler that runs another modal
    // popup returns to this loop when that one ends. True when fnEnded ended the loop; false when it was abandoned
    // (the window is closing; headless, nothing is left that could end it; a test's time-out): the caller then ends
    // its popup as cancelled. Main thread.
    virtual bool RunModalLoop(CPopupSprite* pPopup, const std::function<bool()>& fnEnded);

    // ---------------------------------------------------------------- hooks for the window adapter
    // Lays out the window-level sprites and the main window's children for a new canvas size (under the render lock).
    virtual void ResizeChild(int nWidth, int nHeight);
    // A frame was composited into the front canvas (render thread, under the render lock): rgDamage holds the canvas
    // rectangles that changed, joined where they form one rectangle. The window asks the main thread to repaint them.
    virtual void OnFrameComposed(const std::vector<wxRect>& rgDamage);
    // A record was queued: the window announces it to the main thread's event loop.
    virtual void AnnounceMessage(const SPRITE_MES* p);
    // Something the user waits to see has changed without input (a folder's listing filled, a thumbnail arrived):
    // the window runs the next render pass now instead of at its tick. Main thread. The base counts the requests.
    virtual void RequestFrame();
    int GetFrameRequests() const { return m_nFrameRequests; }
    // The mouse position in window pixels (the window reads the pointer; headless: SetMousePosition).
    virtual wxPoint GetMousePosition() const;
    void SetMousePosition(wxPoint pt) { m_ptMouse = pt; }
    // The window library's own mouse capture; the base only keeps the state.
    virtual bool HasSystemCapture() const;
    virtual void CaptureSystemMouse();
    virtual void ReleaseSystemMouse();
    // The window's cursor set to a stock one (the arrow when no sprite chose).
    virtual void SetStandardCursor(wxStockCursor nCursor);
    wxStockCursor GetStandardCursor() const { return m_nCursor; }
    // The window's cursor set to a picture cursor (the resource object's move cursor, a view's picking cursor). The
    // base records it; the window also shows it. The last cursor set wins: GetCustomCursor answers null once a stock
    // cursor has been set since.
    virtual void SetCustomCursor(const wxCursor& cursor);
    const wxCursor* GetCustomCursor() const { return m_bCustomCursor ? &m_cursorCustom : nullptr; }
    // Alt+H: the window raises its help event; the base counts.
    virtual void RaiseHelp();
    int GetHelpRequests() const { return m_nHelpRequests; }
    // Gives the window the keyboard focus (on activation).
    virtual void SetWindowFocus();
    // The lower-left point of the focus rectangle, for the input-method caret; the base does nothing.
    virtual void MoveFocusPos(wxPoint pt);
    // The focus indicator sprite follows m_focusMark; the base only records it.
    virtual void PlaceFocusIndicator(const FOCUS_MARK& mark);
    // The tip sprite: its rectangle while visible (false when hidden), and hiding it.
    virtual bool GetVisibleTipRect(wxRect* pRect) const;
    virtual void HideTip();
    // The dimmed backdrop under dialogs.
    virtual bool IsBackdropVisible() const;
    virtual void ShowBackdrop();
    virtual void HideBackdrop();
    // Shows the one tooltip with a text at a canvas point: bPointer draws a pointer at its top edge aimed at the
    // point, bOpaque makes its inner area opaque, bLeftOfPoint makes it end at the point. The base shows nothing
    // and answers false.
    virtual bool ShowTipAt(int x, int y, const wchar_t* pszText, bool bPointer, bool bOpaque, bool bLeftOfPoint);
    // Starts a click ripple at the mouse position; the base does nothing.
    virtual void AddClickWave();
    // A button without a message-sprite parent was clicked: the window tells its main window (the base does
    // nothing).
    virtual void OnButtonClicked(unsigned int nID);
    // A page without menus of its own became current: the native menu bar is emptied (the base has none).
    virtual void ClearMenuBar();
    // A page with menus became current: the menu goes onto the native menu bar under the title, its choices to the
    // owner. The base has no bar and answers false.
    virtual bool AppendToMenuBar(CSMenu* pMenu, const wxString& szTitle, CMessageSprite* pOwner);

    CHalvicImage8 m_bmpBack;  // the canvas the render pass composites into (render thread)
    CHalvicImage8 m_bmpFront; // the last composited frame, under the paint lock

protected:
    mutable std::recursive_mutex m_csRender;
    mutable std::mutex m_csZOrder;
    mutable std::mutex m_csPaint;

private:
    // Marks the taken record i delivered and hands it to its receiver when that still lives; the caller erases it.
    void DeliverRecord(CMessageQueue::CDelivery& delivery, size_t i);
    // Whether the receiver registered as nID still lives.
    bool IsReceiverLive(uint32_t nID);
    // Focus rule for keys: a focus that is visible with its ancestors and, while a popup is open, inside it.
    bool FocusTakesKeys() const;
    // The deepest message sprite under a canvas point, descending from h.
    static CMessageSprite* DeepestUnder(CMessageSprite* h, wxPoint pt);
    // Accumulates magnification and delivers it at the threshold.
    void AccumulateZoom(wxPoint ptCanvas, double dFactor);
    // Detaches sprites still listed when the core goes, so none keeps a pointer to it.
    static void DetachTree(CSprite* pSprite);

    Clock m_clock;
    std::vector<CSprite*> m_rgpSprites; // insertion order; changed under the render lock
    std::vector<CSprite*> m_rgpZOrder;  // sorted copy, under the z-order lock
    std::vector<CSprite*> m_rgpDropped; // auto-delete sprites dropped by a pass, deleted on the main thread
    CTileGrid m_tiles;
    int m_nFrameCounter = 0;

    mutable std::mutex m_csSize;
    wxSize m_sizeWindow{0, 0};
    wxSize m_sizeCanvas{0, 0};
    double m_dDPI = 1.0;

    CMessageQueue m_messages;
    // The receiver last found live and the registry's death count then (main thread): a run of records to one
    // receiver asks the registry, whose lock every poster shares, only while something died meanwhile.
    uint32_t m_nLiveReceiverID = 0;
    uint64_t m_nLiveReceiverDeaths = 0;
    std::atomic<bool> m_bClosing{false};
    std::atomic<bool> m_bRenderLoop{false};

    std::mutex m_csThread;
    std::vector<CRegisteredThread*> m_rgpThreads;
    std::atomic<int> m_nWaitDepth{0};

    std::atomic<bool> m_bActivated{false};
    std::vector<CMessageSprite*> m_rgMouseCapture;
    bool m_bInReleaseCapture = false;
    bool m_bSystemCapture = false;
    double m_dZoomValue = 0;
    double m_dLastGestureZoom = 1.0;
    wxPoint m_ptMouse;
    wxStockCursor m_nCursor = wxCURSOR_NONE;
    wxCursor m_cursorCustom;
    bool m_bCustomCursor = false;
    int m_nHelpRequests = 0;
    int m_nFrameRequests = 0;

    CMessageSprite* m_pFocus = nullptr;
    FOCUS_MARK m_focusMark;
    CHotkeyTable m_hotkeys;
    uint32_t m_nLastKeyDown = 0;
    std::vector<int> m_rgHeldKeys; // key codes down and not yet up, in the base's own key state
    int m_nLastChar = 0;
    bool m_bHaveLastKey = false;

    std::vector<CPopupSprite*> m_rgPopup;

    // Deferred calls of the main thread: the render-clock time each is due at, in the order they were queued.
    struct LATER_CALL
    {
        uint32_t nDue = 0;
        std::function<void()> fn;
    };
    std::vector<LATER_CALL> m_rgLaterCalls;
};
