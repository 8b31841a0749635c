// What the window frame sprite asks of the native top-level window it draws the chrome of: its rectangle on the
// screen and its minimum size, the mouse position on the screen, and the window states it switches (maximised,
// full screen, minimised, closed). The render window implements it with the window library; tests record.
// Every call comes from the main thread.
#pragma once

#include <wx/gdicmn.h>

class IFrameHost
{
public:
    virtual ~IFrameHost() = default;
    // The window's rectangle in screen pixels, and a new one (moved and resized at once).
    virtual wxRect GetWindowRect() const = 0;
    virtual void SetWindowRect(const wxRect& rect) = 0;
    virtual wxSize GetMinWindowSize() const = 0;
    virtual wxPoint GetScreenMousePosition() const = 0;
    // Where a point of the window's canvas lies on the screen now.
    virtual wxPoint CanvasToScreen(wxPoint ptCanvas) const = 0;
    virtual bool IsWindowMaximized() const = 0;
    // Fills the display's client area, or goes back to the minimum size, centred.
    virtual void MaximizeWindow(bool bMaximize) = 0;
    virtual bool IsWindowFullScreen() const = 0;
    virtual void SetWindowFullScreen(bool bFullScreen) = 0;
    virtual void MinimizeWindow() = 0;
    // A close request, which the main window may refuse.
    virtual void CloseWindow() = 0;
};
