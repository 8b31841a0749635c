// The render window: the window library's events into the render core, the render thread, the repaint of composed
// frames and the shutdown of every registered thread.
#include "Lib/RenderWindow/Window/RenderWindow.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/app.h>
#include <wx/graphics.h>
#include <wx/log.h>

#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/NativeNotice.h"
#include "Lib/RenderWindow/Window/RWDropTarget.h"
#include "Lib/RenderWindow/Window/RenderThread.h"
#include "Lib/RenderWindow/Window/XpmCursor.h"

#if !defined(__WXGTK3__)
#error "The render window draws through the cairo context of GTK 3's paint events"
#endif

wxDEFINE_EVENT(HELP_POST_EVENT, wxCommandEvent);

CRenderWindow* g_pMainWindow = nullptr;

wxIMPLEMENT_CLASS(CRenderWindow, wxFrame);

// clang-format off
wxBEGIN_EVENT_TABLE(CRenderWindow, wxFrame)
    EVT_ACTIVATE(CRenderWindow::OnActivateEvent)
    EVT_SET_CURSOR(CRenderWindow::OnSetCursorEvent)
    EVT_TIMER(CRenderWindow::CAPTURE_TIMER_ID, CRenderWindow::OnTimer)
    EVT_TIMER(CRenderWindow::LATER_TIMER_ID, CRenderWindow::OnLaterTimer)
    EVT_MOUSEWHEEL(CRenderWindow::OnWheel)
    EVT_MOTION(CRenderWindow::OnMouse)
    EVT_LEFT_DOWN(CRenderWindow::OnMouse)
    EVT_LEFT_UP(CRenderWindow::OnMouse)
    EVT_LEFT_DCLICK(CRenderWindow::OnMouse)
    EVT_RIGHT_DOWN(CRenderWindow::OnMouse)
    EVT_RIGHT_UP(CRenderWindow::OnMouse)
    EVT_ENTER_WINDOW(CRenderWindow::OnMouse)
    EVT_GESTURE_ZOOM(wxID_ANY, CRenderWindow::OnZoomGestureEvent)
    EVT_ERASE_BACKGROUND(CRenderWindow::OnEraseBkgnd)
    EVT_CHAR(CRenderWindow::OnCharEvent)
    EVT_KEY_DOWN(CRenderWindow::OnKeyDownEvent)
    EVT_KEY_UP(CRenderWindow::OnKeyUpEvent)
    EVT_CLOSE(CRenderWindow::OnClose)
    EVT_COMMAND(wxID_ANY, HELP_POST_EVENT, CRenderWindow::OnHelpPostMessage)
    EVT_MOUSE_CAPTURE_LOST(CRenderWindow::OnMouseCaptureLost)
    EVT_PAINT(CRenderWindow::OnPaint)
    EVT_SIZE(CRenderWindow::OnSize)
    EVT_MENU(wxID_EXIT, CRenderWindow::OnExit)
wxEND_EVENT_TABLE()
// clang-format on

namespace
{
// The display that shows the window (the first one when the window is on none yet).
wxDisplay DisplayOf(const wxWindow* pWindow)
{
    const int n = wxDisplay::GetFromWindow(pWindow);
    return wxDisplay(n == wxNOT_FOUND ? 0u : static_cast<unsigned>(n));
}
} // namespace

CRenderWindow::CRenderWindow(wxWindow* pParent, const wxString& szTitle, const wxPoint& pos, const wxSize& size,
                             long /*nStyle*/, const wxString& szName)
    : wxFrame(pParent, wxID_ANY, szTitle, pos, size, wxBORDER_NONE, szName), m_timer(this, CAPTURE_TIMER_ID),
      m_laterTimer(this, LATER_TIMER_ID), m_MenuBarHost(this), m_NativeMenuBar(*this, m_MenuBarHost)
{
    // The canvas covers every pixel; erasing first would only flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    ResetUpdate();
    SetDisplayScale(1.0);
}

CRenderWindow::~CRenderWindow()
{
    // A window destroyed without its close handler (the library's clean-up at exit) still stops its threads before
    // the sprites and canvases they use go.
    m_timer.Stop();
    m_laterTimer.Stop();
    SetClosing(true);
    StopRegisteredThreads();
    m_pRenderThread.reset();
    if (g_pMainWindow == this)
        g_pMainWindow = nullptr;
}

void CRenderWindow::AddThreadStarter(ThreadStarter starter)
{
    if (starter)
        m_rgStarters.push_back(std::move(starter));
}

bool CRenderWindow::Create()
{
    wxInitAllImageHandlers();
    wxLog::SetLogLevel(wxLOG_FatalError);
    SetBackgroundColour(*wxBLACK);
    g_pMainWindow = this;

    // The resource holder's hand cursor is built by the window, the only code that may touch the display.
    g_App.m_Resource.SetCursorLoader([](const char* const* rgszXpm, int nHotX, int nHotY) {
        return XpmCursor::Make(rgszXpm, wxPoint(nHotX, nHotY));
    });
    const wchar_t* pszScheme = m_szScheme.c_str();
    const bool bResources =
        m_szResFolder.empty() ? g_App.Init(pszScheme) : g_App.InitFrom(m_szResFolder, pszScheme);
    if (!bResources)
    {
        ShowMissingFileNotice(wxString(g_App.m_szFailedFile));
        return false;
    }
    // The frame, busy wheel, tip, focus mark and backdrop; each logs its creation.
    SetFrameHost(this);
    SetButtonEventTarget(GetEventHandler());
    if (!CreateWindowSprites())
    {
        ShowNativeNotice(Str("errinit"));
        return false;
    }

    for (const ThreadStarter& starter : m_rgStarters)
        if (!starter(*this))
            return false;

    SetDropTarget(new CRWDropTarget(*this));
    EnableTouchEvents(wxTOUCH_ZOOM_GESTURE);
    SetMinSize(wxSize(MIN_WIDTH, MIN_HEIGHT));
    Maximize(true);

    SetDisplayScale(PickDisplayScale(DisplayOf(this).GetPPI().x, GetContentScaleFactor()));
    const wxSize sizeClient = GetClientSize();
    CRenderCore::SetClientSize(sizeClient.x, sizeClient.y);

    if (!PrepareBlendingTable())
    {
        GetEventHandler()->QueueEvent(new wxCloseEvent(wxEVT_CLOSE_WINDOW, GetId()));
        return false;
    }
    return true;
}

void CRenderWindow::OnInitDialog()
{
    auto pThread = std::make_unique<CRenderThread>(*this);
    if (!pThread->Run())
    {
        GetEventHandler()->QueueEvent(new wxCloseEvent(wxEVT_CLOSE_WINDOW, GetId()));
        return;
    }
    m_pRenderThread = std::move(pThread);
    if (m_bReady)
        m_pRenderThread->SetReady();
    m_timer.Start(CAPTURE_TIMER_MS);
    Raise();
    SetWindowFocus();
}

void CRenderWindow::SetReady()
{
    m_bReady = true;
    if (m_pRenderThread)
        m_pRenderThread->SetReady();
}

void CRenderWindow::Maximize(bool bMaximize)
{
    CRenderLock lock(this);
    const wxRect area = DisplayOf(this).GetClientArea();
    const wxSize size = bMaximize ? area.GetSize() : wxSize(MIN_WIDTH, MIN_HEIGHT);
    SetSize(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, size.x, size.y);
    m_bMaximized = bMaximize;
}

void CRenderWindow::SetFullScreen(bool bFull)
{
    if (bFull == m_bFullScreen)
        return;
    ShowFullScreen(bFull, wxFULLSCREEN_ALL);
    m_bFullScreen = bFull;
}

wxCursor CRenderWindow::LoadCursor(const char** szXpm)
{
    return XpmCursor::Make(szXpm, XpmCursor::HotSpot(szXpm ? szXpm[0] : nullptr));
}

void CRenderWindow::ResizeChild(int nWidth, int nHeight)
{
    CWindowSpriteCore::ResizeChild(nWidth, nHeight);
}

wxRect CRenderWindow::GetWindowRect() const
{
    return GetScreenRect();
}

void CRenderWindow::SetWindowRect(const wxRect& rect)
{
    SetSize(rect);
}

wxSize CRenderWindow::GetMinWindowSize() const
{
    return GetMinSize();
}

wxPoint CRenderWindow::GetScreenMousePosition() const
{
    return wxGetMousePosition();
}

wxPoint CRenderWindow::CanvasToScreen(wxPoint ptCanvas) const
{
    return ClientToScreen(CanvasToWindow(wxRect(ptCanvas, wxSize(1, 1))).GetTopLeft());
}

bool CRenderWindow::CopyScreen(CHalvicImage8* pImage) const
{
    if (!pImage)
        return false;
    std::lock_guard<std::mutex> paint(m_csPaint);
    const CHalvicImage8& shown =
        IsScale15(GetDisplayScale()) || IsScale2(GetDisplayScale()) ? m_screen.Image() : m_bmpFront;
    return shown.m_pBits && pImage->DuplicateFrom(&shown);
}

// ==================================================================== frames and painting

wxRect CRenderWindow::CanvasToWindow(const wxRect& rect) const
{
    const double d = GetDisplayScale();
    if (std::fabs(d - 1.0) < 0.00001)
        return rect;
    // The window library scales (d below 1): a canvas pixel covers part of a window pixel.
    const int x1 = static_cast<int>(std::floor(rect.x * d));
    const int y1 = static_cast<int>(std::floor(rect.y * d));
    const int x2 = static_cast<int>(std::ceil((rect.x + rect.width) * d));
    const int y2 = static_cast<int>(std::ceil((rect.y + rect.height) * d));
    return wxRect(x1, y1, x2 - x1, y2 - y1);
}

void CRenderWindow::OnFrameComposed(const std::vector<wxRect>& rgDamage)
{
    // Render thread, under the render lock: no window-library call but the thread-safe queueing below.
    m_nFrames++;
    if (rgDamage.empty())
        return;
    const double d = GetDisplayScale();
    const bool bEnlarge = IsScale15(d) || IsScale2(d);
    {
        std::lock_guard<std::mutex> paint(m_csPaint);
        const wxSize sizeWindow = GetWindowSize();
        for (const wxRect& rect : rgDamage)
        {
            const wxRect r = bEnlarge ? m_screen.Update(m_bmpFront, rect, d, sizeWindow) : CanvasToWindow(rect);
            if (r.width > 0 && r.height > 0)
                m_rgRepaint.push_back(r);
        }
    }
    if (!m_bRepaintQueued.exchange(true))
        CallAfter([this] { OnFrameReady(); });
}

void CRenderWindow::OnFrameReady()
{
    m_bRepaintQueued = false;
    std::vector<wxRect> rg;
    {
        std::lock_guard<std::mutex> paint(m_csPaint);
        rg.swap(m_rgRepaint);
    }
    // The top-level window's own Refresh invalidates the whole window whatever rectangle it is given, so every
    // paint would redraw every pixel; the base window's form invalidates only the drawing window's rectangle.
    for (const wxRect& r : rg)
        wxWindow::Refresh(false, &r);
    DeleteDroppedSprites();
}

void CRenderWindow::OnPaint(wxPaintEvent& /*evt*/)
{
    // GTK hands the paint a cairo context clipped to the invalidated region and drawing into a back buffer of that
    // region's extent: everything below touches only the region, and only window pixels the picture does not cover
    // are cleared.
    wxPaintDC dc(this);
    m_nPaints++;
    m_rectLastPaint = GetUpdateRegion().GetBox();
    bool bShowedFrame = false;
    wxGraphicsContext* pGC = dc.GetGraphicsContext();
    cairo_t* cr = pGC ? static_cast<cairo_t*>(pGC->GetNativeContext()) : nullptr;
    if (!cr)
        return;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    {
        std::lock_guard<std::mutex> paint(m_csPaint);
        const double d = GetDisplayScale();
        const CHalvicImage8& shown = IsScale15(d) || IsScale2(d) ? m_screen.Image() : m_bmpFront;
        // The window pixels the picture covers (below scale 1 cairo shrinks it by d).
        const double dShrink = d < 1.0 ? d : 1.0;
        const double wShown = shown.m_pBits ? shown.m_nWidth * dShrink : 0;
        const double hShown = shown.m_pBits ? shown.m_nHeight * dShrink : 0;
        const wxSize sizeWindow = GetClientSize();
        if (wShown < sizeWindow.x || hShown < sizeWindow.y)
        {
            // Black where there is no picture yet (a new window, or a canvas still catching up with a new size),
            // so the screen never shows whatever the buffer held before.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_rectangle(cr, 0, 0, sizeWindow.x, sizeWindow.y);
            cairo_rectangle(cr, 0, 0, std::min<double>(wShown, sizeWindow.x), std::min<double>(hShown, sizeWindow.y));
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_fill(cr);
        }
        if (shown.m_pBits)
        {
            // The pixels are B, G, R, A bytes, which is cairo's native 32-bit layout on a little-endian machine;
            // alpha is ignored: the canvas is opaque on screen. The surface only wraps the buffer (no copy), and
            // the X backend uploads just the part the clip lets through.
            const int w = static_cast<int>(shown.m_nWidth);
            const int h = static_cast<int>(shown.m_nHeight);
            cairo_surface_t* pSurface = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(shown.m_pBits), CAIRO_FORMAT_RGB24, w, h, w * 4);
            if (d < 1.0)
                cairo_surface_set_device_scale(pSurface, 1.0 / d, 1.0 / d);
            cairo_set_source_surface(cr, pSurface, 0, 0);
            cairo_rectangle(cr, 0, 0, wShown, hShown);
            cairo_fill(cr);
            cairo_surface_destroy(pSurface);
            bShowedFrame = m_nFrames > 0;
        }
    }
    cairo_restore(cr);
    if (bShowedFrame && !m_bFirstPaintSeen)
    {
        m_bFirstPaintSeen = true;
        CallAfter([this] { OnFirstPaint(); });
    }
}

void CRenderWindow::OnFirstPaint()
{
}

void CRenderWindow::OnEraseBkgnd(wxEraseEvent& /*evt*/)
{
}

void CRenderWindow::OnSize(wxSizeEvent& evt)
{
    const wxSize size = GetClientSize();
    CRenderCore::SetClientSize(size.x, size.y);
    evt.Skip();
}

// ==================================================================== input

void CRenderWindow::OnActivateEvent(wxActivateEvent& evt)
{
    CRenderCore::OnActivate(evt.GetActive());
    evt.Skip();
}

void CRenderWindow::OnSetCursorEvent(wxSetCursorEvent& evt)
{
    if (!OnSetCursor())
    {
        evt.Skip();
        return;
    }
    evt.SetCursor(GetCursor());
}

void CRenderWindow::OnTimer(wxTimerEvent& /*evt*/)
{
    VerifyMouseCapturesList();
}

void CRenderWindow::CallLater(uint32_t nDelayMs, std::function<void()> fn)
{
    CRenderCore::CallLater(nDelayMs, std::move(fn));
    ScheduleLaterCalls();
}

void CRenderWindow::ScheduleLaterCalls()
{
    const int64_t nDelay = GetNextCallDelay();
    if (nDelay < 0)
    {
        m_laterTimer.Stop();
        return;
    }
    m_laterTimer.StartOnce(static_cast<int>(std::max<int64_t>(1, nDelay)));
}

void CRenderWindow::OnLaterTimer(wxTimerEvent& /*evt*/)
{
    RunDueCalls();
    ScheduleLaterCalls();
}

void CRenderWindow::RequestFrame()
{
    CRenderCore::RequestFrame();
    if (m_pRenderThread)
        m_pRenderThread->Wake();
}

void CRenderWindow::OnMouse(wxMouseEvent& evt)
{
    OnMouseEvent(evt);
    // Presses and releases are answered at once; moves keep the tick (hover fades are animations anyway).
    if (evt.ButtonDown() || evt.ButtonUp() || evt.ButtonDClick())
        RequestFrame();
}

void CRenderWindow::OnWheel(wxMouseEvent& evt)
{
    OnMouseWheel(evt);
    RequestFrame();
}

void CRenderWindow::OnZoomGestureEvent(wxZoomGestureEvent& evt)
{
    OnZoomGesture(evt.GetPosition(), evt.GetZoomFactor(), evt.IsGestureStart());
}

void CRenderWindow::OnCharEvent(wxKeyEvent& evt)
{
    OnChar(evt);
}

void CRenderWindow::OnKeyDownEvent(wxKeyEvent& evt)
{
    // A popup's keys are its own, also the Escape that closes it; any other Escape also leaves full screen, as the
    // frame's restore button does.
    const bool bPopupOpen = GetTopPopup() != nullptr;
    OnKeyDown(evt);
    if (evt.GetKeyCode() == WXK_ESCAPE && !bPopupOpen && m_bFullScreen && !IsClosing())
        GetFrame().GetButton(CFrame::ID_FULL_SCREEN).Click();
    RequestFrame();
}

void CRenderWindow::OnKeyUpEvent(wxKeyEvent& evt)
{
    OnKeyUp(evt);
}

void CRenderWindow::OnMouseCaptureLost(wxMouseCaptureLostEvent& /*evt*/)
{
    // The sprites keep their captures; the once-a-second check drops those the mouse has left.
}

void CRenderWindow::OnExit(wxCommandEvent& /*evt*/)
{
    Close(false);
}

// ==================================================================== messages and core hooks

void CRenderWindow::AnnounceMessage(const SPRITE_MES* p)
{
    auto* pEvent = new wxCommandEvent(HELP_POST_EVENT, GetId());
    pEvent->SetClientData(const_cast<SPRITE_MES*>(p));
    pEvent->SetExtraLong(static_cast<long>(p->nSerial));
    GetEventHandler()->QueueEvent(pEvent);
}

bool CRenderWindow::RunModalLoop(CPopupSprite* /*pPopup*/, const std::function<bool()>& fnEnded)
{
    bool bEnded = false;
    RunEventLoopUntil([&] {
        bEnded = fnEnded();
        return bEnded || IsClosing();
    });
    return bEnded;
}

void CRenderWindow::RunEventLoopUntil(const std::function<bool()>& fnDone)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    while (!fnDone())
    {
        if (loop.Pending())
        {
            loop.Dispatch();
            continue;
        }
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        // Idle handlers first; with nothing more for them, wait for an event instead of spinning.
        if (!loop.ProcessIdle() && !fnDone())
            loop.DispatchTimeout(MODAL_WAIT_MS);
    }
}

void CRenderWindow::OnHelpPostMessage(wxCommandEvent& evt)
{
    DeliverMessage(static_cast<const SPRITE_MES*>(evt.GetClientData()), static_cast<uint64_t>(evt.GetExtraLong()));
}

wxPoint CRenderWindow::GetMousePosition() const
{
    return ScreenToClient(wxGetMousePosition());
}

bool CRenderWindow::HasSystemCapture() const
{
    return HasCapture();
}

void CRenderWindow::CaptureSystemMouse()
{
    CaptureMouse();
}

void CRenderWindow::ReleaseSystemMouse()
{
    if (HasCapture())
        ReleaseMouse();
}

void CRenderWindow::SetStandardCursor(wxStockCursor nCursor)
{
    CRenderCore::SetStandardCursor(nCursor);
    SetCursor(wxCursor(nCursor));
}

void CRenderWindow::SetCustomCursor(const wxCursor& cursor)
{
    CRenderCore::SetCustomCursor(cursor);
    SetCursor(cursor);
}

bool CRenderWindow::IsKeyHeld(int nKeyCode) const
{
    return wxGetKeyState(static_cast<wxKeyCode>(nKeyCode));
}

void CRenderWindow::RaiseHelp()
{
    CRenderCore::RaiseHelp();
    wxHelpEvent help(wxEVT_HELP, GetId());
    help.SetEventObject(this);
    GetEventHandler()->ProcessEvent(help);
}

void CRenderWindow::SetWindowFocus()
{
    // A frame without child windows takes the keyboard focus on GTK only when it says it can: otherwise its client
    // area never gets GTK's focus, and neither keys nor the input method's committed text reach the window.
    SetCanFocus(true);
    SetFocus();
}

// ==================================================================== close

void CRenderWindow::OnClose(wxCloseEvent& /*evt*/)
{
    m_timer.Stop();
    m_laterTimer.Stop();
    if (CPopupSprite* pTop = GetTopPopup())
        RemovePopup(pTop);
    // A window destroyed while it holds the mouse leaves the toolkit's capture stack pointing at it: a sprite in
    // the middle of a drag gives the capture up here, and the system capture goes with the last one.
    for (CMessageSprite* pSprite : GetMouseCaptures())
        ReleaseMouseCaptureSprite(pSprite);
    ReleaseSystemMouse();
    // Every registered thread, last registered first (the render thread before the loaders it may draw for); no lock
    // is held while waiting, so a thread that posts or unregisters on its way out does not block the close.
    StopRegisteredThreads();
    SetClosing(true);
    g_pMainWindow = nullptr;
    Destroy();
}
