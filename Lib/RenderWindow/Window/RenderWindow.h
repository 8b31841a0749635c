// CRenderWindow: the program's one top-level window, a frameless frame of the window library over the display-free
// render core. The core holds the sprite tree, the canvases and tile grid, the render pass, the message queue, the
// registered threads and the input routing; this class feeds the window library's events into it, runs the render
// thread, shows the composed canvas and implements the core's hooks that need the real window.
// Threads (the window library's rule on GTK): every wx/GTK call happens on the main thread. The render thread
// composes into the core's canvases and, at a display scale of 1.5 or 2, into the enlarged screen picture; it then
// queues a repaint request, and the paint handler on the main thread draws what changed. Posted messages are
// announced with a queued event and delivered on the main thread.
// The window-level sprites (frame with its caption buttons, busy wheel, tip, focus mark, dialog backdrop) come from
// CWindowSpriteCore; the window is the native host the frame moves, sizes and switches, and the receiver of
// WM_SPM_BTNCLICKED for top-level buttons.
// Life: constructed (not shown) -> Create (resources, window-level sprites, background threads, drop target, size,
// scale, blend tables) -> the main window builds its children, calls OnInitDialog (render thread and capture timer)
// and SetReady -> frames -> OnClose stops every registered thread, last registered first, and destroys the window.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

#include "Lib/RenderWindow/Controls/FrameHost.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"
#include "Lib/RenderWindow/Menu/MenuBarHost.h"
#include "Lib/RenderWindow/Menu/NativeMenuBar.h"
#include "Lib/RenderWindow/Window/ScreenUpscale.h"

class CRenderThread;
class CRenderWindow;

// Announces one posted record to the main thread; the event's client data is the record's address.
wxDECLARE_EVENT(HELP_POST_EVENT, wxCommandEvent);

// The one render window while it exists: set by Create, cleared by OnClose. Main thread.
extern CRenderWindow* g_pMainWindow;

class CRenderWindow : public wxFrame, public CWindowSpriteCore, public IFrameHost
{
public:
    // Smallest and restored window size.
    static constexpr int MIN_WIDTH = 1010;
    static constexpr int MIN_HEIGHT = 690;
    // Timer that checks the mouse captures, and its period.
    static constexpr int CAPTURE_TIMER_ID = 99;
    static constexpr int CAPTURE_TIMER_MS = 1000;
    // Timer that runs the core's deferred calls when they are due.
    static constexpr int LATER_TIMER_ID = 98;

    // Starts one background thread the window keeps for its life (the thumbnail loaders): the thread registers with
    // the window (RegisterThread) and is stopped by OnClose. False when it cannot be started.
    using ThreadStarter = std::function<bool(CRenderWindow& window)>;

    // Creates the frameless frame (style is not passed on: the window draws its own title and border). Not shown.
    CRenderWindow(wxWindow* pParent, const wxString& szTitle, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long nStyle = 0, const wxString& szName = wxFrameNameStr);
    ~CRenderWindow() override;

    // The window library's own client size; CRenderCore::SetClientSize is the canvas side.
    using wxFrame::SetClientSize;

    // Builds the window: resources (the "errinit" notice on failure), the window-level sprites, the background
    // threads of the starters, the drop target, the minimum size, maximised, the display scale and the blend tables.
    // False when the window cannot be used; the caller gives up the start.
    virtual bool Create();
    // Starts the render thread and the capture timer, raises the window and gives it the keyboard focus. A render
    // thread that cannot start queues a close request.
    virtual void OnInitDialog();
    // The derived main window's initialisation is done: the render thread begins drawing.
    void SetReady();
    bool IsReady() const { return m_bReady; }

    // Threads started by Create, in the order added; add them before Create.
    void AddThreadStarter(ThreadStarter starter);
    // Resources from this folder instead of the program's own (empty: the program's folder).
    void SetResourceFolder(const std::wstring& szFolder) { m_szResFolder = szFolder; }
    // The colour-scheme name handed to the resource object (set by the main window before Create).
    void SetSchemeName(const std::wstring& szScheme) { m_szScheme = szScheme; }

    // Window size: the display's client area (maximised) or MIN_WIDTH x MIN_HEIGHT, centred on that display.
    void Maximize(bool bMaximize = true) override;
    bool IsMaximized() const override { return m_bMaximized; }
    bool IsFullScreen() const override { return m_bFullScreen; }
    // Enters or leaves the window library's full-screen mode with every bar and border hidden.
    void SetFullScreen(bool bFull);
    // A cursor made from an XPM picture, its hot spot from the picture's first line (XpmCursor).
    wxCursor LoadCursor(const char** szXpm);

    // Window-level sprites and the main window's children follow a new canvas size (under the render lock).
    void ResizeChild(int nWidth, int nHeight) override;

    // A nested event loop of the window library (RunEventLoopUntil) until fnEnded answers true. False when the window
    // started closing first.
    bool RunModalLoop(CPopupSprite* pPopup, const std::function<bool()>& fnEnded) override;
    // Runs a nested event loop of the window library, made the active loop while it runs, until fnDone answers true:
    // native events are dispatched, queued events (posted messages, repaint requests) processed, idle handlers run,
    // and between events the loop waits for the next one at most MODAL_WAIT_MS. Main thread.
    static void RunEventLoopUntil(const std::function<bool()>& fnDone);
    static constexpr int MODAL_WAIT_MS = 10;

    // Paints received (main thread) and frames composed (render thread) so far: tests wait on them.
    uint64_t GetPaintCount() const { return m_nPaints; }
    uint64_t GetFrameCount() const { return m_nFrames; }
    // The window area (window pixels) the last paint redrew: the extent of the region it was asked to draw. Main
    // thread.
    wxRect GetLastPaintArea() const { return m_rectLastPaint; }
    // What the window shows in window pixels: the front canvas at scale 1, the enlarged picture at 1.5 or 2.
    bool CopyScreen(CHalvicImage8* pImage) const;

    // The native menu bar with the current page's main menu (kept beside the frameless window, not shown on GTK).
    bool AppendToMenuBar(CSMenu* pMenu, const wxString& szTitle, CMessageSprite* pOwner) override
    {
        return m_NativeMenuBar.AppendToMenuBar(pMenu, szTitle, pOwner);
    }
    void ClearMenuBar() override { m_NativeMenuBar.ClearMenuBar(); }
    void HideMenuBar() { m_NativeMenuBar.HideMenuBar(); }
    void ShowMenuBar() { m_NativeMenuBar.ShowMenuBar(); }
    CNativeMenuBar& GetNativeMenuBar() { return m_NativeMenuBar; }

    // A deferred call of the core, run by a one-shot timer of the window library when it is due.
    void CallLater(uint32_t nDelayMs, std::function<void()> fn) override;

    // The native window as the frame sprite sees it (screen pixels).
    wxRect GetWindowRect() const override;
    void SetWindowRect(const wxRect& rect) override;
    wxSize GetMinWindowSize() const override;
    wxPoint GetScreenMousePosition() const override;
    wxPoint CanvasToScreen(wxPoint ptCanvas) const override;
    bool IsWindowMaximized() const override { return m_bMaximized; }
    void MaximizeWindow(bool bMaximize) override { Maximize(bMaximize); }
    bool IsWindowFullScreen() const override { return m_bFullScreen; }
    void SetWindowFullScreen(bool bFullScreen) override { SetFullScreen(bFullScreen); }
    void MinimizeWindow() override { Iconize(true); }
    // A close request the main window may refuse (the frame's close button).
    void CloseWindow() override { Close(false); }

protected:
    // Core hooks that need the real window.
    void OnFrameComposed(const std::vector<wxRect>& rgDamage) override;
    void AnnounceMessage(const SPRITE_MES* p) override;
    // Has the render thread run its next pass now rather than at its next tick (input, after it has been handled,
    // or a sprite's request).
    void RequestFrame() override;
    wxPoint GetMousePosition() const override;
    bool HasSystemCapture() const override;
    void CaptureSystemMouse() override;
    void ReleaseSystemMouse() override;
    void SetStandardCursor(wxStockCursor nCursor) override;
    void SetCustomCursor(const wxCursor& cursor) override;
    // The window library's key state, read from the X server.
    bool IsKeyHeld(int nKeyCode) const override;
    void RaiseHelp() override;
    void SetWindowFocus() override;

    void OnClose(wxCloseEvent& evt);
    // Called once on the main thread, after the first paint that showed a composed frame; the base does nothing.
    virtual void OnFirstPaint();

private:
    void OnPaint(wxPaintEvent& evt);
    void OnEraseBkgnd(wxEraseEvent& evt);
    void OnSize(wxSizeEvent& evt);
    void OnActivateEvent(wxActivateEvent& evt);
    void OnSetCursorEvent(wxSetCursorEvent& evt);
    void OnTimer(wxTimerEvent& evt);
    void OnLaterTimer(wxTimerEvent& evt);
    // Starts the one-shot timer for the earliest deferred call, or stops it when none waits.
    void ScheduleLaterCalls();
    void OnMouse(wxMouseEvent& evt);
    void OnWheel(wxMouseEvent& evt);
    void OnZoomGestureEvent(wxZoomGestureEvent& evt);
    void OnCharEvent(wxKeyEvent& evt);
    void OnKeyDownEvent(wxKeyEvent& evt);
    void OnKeyUpEvent(wxKeyEvent& evt);
    void OnHelpPostMessage(wxCommandEvent& evt);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& evt);
    void OnExit(wxCommandEvent& evt);
    // Main thread: repaints the window areas the render thread composed, and deletes the sprites it dropped.
    void OnFrameReady();
    // Window rectangle (window pixels) that shows a canvas rectangle.
    wxRect CanvasToWindow(const wxRect& rect) const;

    wxTimer m_timer;
    wxTimer m_laterTimer;
    CDetachedMenuBarHost m_MenuBarHost;
    CNativeMenuBar m_NativeMenuBar;
    std::unique_ptr<CRenderThread> m_pRenderThread;
    std::vector<ThreadStarter> m_rgStarters;
    std::wstring m_szResFolder;
    std::wstring m_szScheme;
    std::atomic<bool> m_bReady{false};
    bool m_bMaximized = false;
    bool m_bFullScreen = false;

    // Under the paint lock: the enlarged picture (scale 1.5 or 2) and the window areas waiting for a repaint.
    CScreenImage m_screen;
    std::vector<wxRect> m_rgRepaint;
    std::atomic<bool> m_bRepaintQueued{false};
    std::atomic<uint64_t> m_nPaints{0};
    std::atomic<uint64_t> m_nFrames{0};
    bool m_bFirstPaintSeen = false;
    wxRect m_rectLastPaint;

    wxDECLARE_CLASS(CRenderWindow);
    wxDECLARE_EVENT_TABLE();
};
