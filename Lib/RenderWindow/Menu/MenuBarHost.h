// IMenuBarHost: what the native menu bar needs of the window that carries it: the bar it has (or none), taking a
// new one, and the event handler where the window library announces that a native menu opens. Two hosts: a frame
// that shows the bar (CFrameMenuBarHost), and one that keeps the bar beside a frameless window without showing it
// (CDetachedMenuBarHost: on GTK the bar would take a strip of the sprite-drawn window, and the sprite menus already
// offer every command). Main thread.
#pragma once

#include <memory>

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/menu.h>

class IMenuBarHost
{
public:
    virtual ~IMenuBarHost() = default;
    // The bar the window carries now, or null.
    virtual wxMenuBar* GetBar() const = 0;
    // The window takes pBar (and owns it from then on); null detaches the bar it had and gives it back to the caller
    // without deleting it.
    virtual void SetBar(wxMenuBar* pBar) = 0;
    // Where the window receives wxEVT_MENU_OPEN and the update requests of its bar; null when nothing does.
    virtual wxEvtHandler* GetWindowHandler() const = 0;
};

// The bar shown on a frame of the window library.
class CFrameMenuBarHost : public IMenuBarHost
{
public:
    explicit CFrameMenuBarHost(wxFrame& frame) : m_frame(frame) {}
    wxMenuBar* GetBar() const override { return m_frame.GetMenuBar(); }
    void SetBar(wxMenuBar* pBar) override { m_frame.SetMenuBar(pBar); }
    wxEvtHandler* GetWindowHandler() const override { return m_frame.GetEventHandler(); }

private:
    wxFrame& m_frame;
};

// The bar kept, not shown: menus are built, hidden, shown and matched back exactly as on a shown bar.
class CDetachedMenuBarHost : public IMenuBarHost
{
public:
    explicit CDetachedMenuBarHost(wxEvtHandler* pWindowHandler = nullptr) : m_pWindowHandler(pWindowHandler) {}
    wxMenuBar* GetBar() const override { return m_pBar.get(); }
    void SetBar(wxMenuBar* pBar) override
    {
        if (!pBar)
            (void)m_pBar.release(); // the caller takes it back
        else
            m_pBar.reset(pBar);
    }
    wxEvtHandler* GetWindowHandler() const override { return m_pWindowHandler; }

private:
    wxEvtHandler* m_pWindowHandler;
    std::unique_ptr<wxMenuBar> m_pBar;
};
