// The native window as the window frame sees it, for headless tests: a rectangle on a screen, a minimum size, a
// mouse position and the window states, with a record of every request the frame made.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Controls/FrameHost.h"

class CFakeFrameHost : public IFrameHost
{
public:
    wxRect GetWindowRect() const override { return m_rect; }
    void SetWindowRect(const wxRect& rect) override
    {
        m_rect = rect;
        m_rgSetRects.push_back(rect);
        if (m_fnOnSetRect)
            m_fnOnSetRect();
    }
    wxSize GetMinWindowSize() const override { return m_sizeMin; }
    wxPoint GetScreenMousePosition() const override { return m_ptMouse; }
    // The canvas at the window's origin, at scale 1.
    wxPoint CanvasToScreen(wxPoint ptCanvas) const override { return m_rect.GetPosition() + ptCanvas; }
    bool IsWindowMaximized() const override { return m_bMaximized; }
    void MaximizeWindow(bool bMaximize) override
    {
        m_bMaximized = bMaximize;
        m_rgRequests.push_back(bMaximize ? "maximize" : "restore");
    }
    bool IsWindowFullScreen() const override { return m_bFullScreen; }
    void SetWindowFullScreen(bool bFullScreen) override
    {
        m_bFullScreen = bFullScreen;
        m_rgRequests.push_back(bFullScreen ? "fullscreen" : "leave-fullscreen");
    }
    void MinimizeWindow() override { m_rgRequests.push_back("minimize"); }
    void CloseWindow() override { m_rgRequests.push_back("close"); }

    wxRect m_rect{100, 100, 1200, 800};
    wxSize m_sizeMin{1010, 690};
    wxPoint m_ptMouse;
    bool m_bMaximized = false;
    bool m_bFullScreen = false;
    std::vector<wxRect> m_rgSetRects;
    std::vector<std::string> m_rgRequests;
    // Runs inside every SetWindowRect, as the native window's resize handlers run inside the request.
    std::function<void()> m_fnOnSetRect;
};
