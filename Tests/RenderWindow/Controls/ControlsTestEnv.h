// The fixture of the control tests: the process-wide resources loaded from the folder beside the test binary (with
// the fixed-width text stand-in, so label sizes are exact, or the real Pango text for pictures a person looks at),
// a headless window core with the window-level sprites, and a recording stand-in for the native window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Resource/FixedTextRasterizer.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/RenderWindow/Core/TestSprites.h"
#include "Tests/RenderWindow/Support/FrameDriver.h"

namespace ControlsTestEnv
{
// Loads g_App once from the build folder and picks the text backend: the fixed 7 x 13 cells, or Pango.
inline bool InitResources(bool bFixedText = true)
{
    static const bool s_bLoaded = g_App.Init(nullptr);
    EXPECT_TRUE(s_bLoaded) << "the interface resources beside the test binary do not load";
    PrepareBlendingTable();
    g_App.m_BasicRes.SetTextRasterizer(bFixedText ? std::make_shared<CFixedTextRasterizer>() : nullptr);
    return s_bLoaded;
}

// The native window as the frame sees it: a rectangle on a screen, a minimum size, a mouse position and the
// window states, with a record of the requests.
class CFakeFrameHost : public IFrameHost
{
public:
    wxRect GetWindowRect() const override { return m_rect; }
    void SetWindowRect(const wxRect& rect) override
    {
        m_rect = rect;
        m_rgSetRects.push_back(rect);
    }
    wxSize GetMinWindowSize() const override { return m_sizeMin; }
    wxPoint GetScreenMousePosition() const override { return m_ptMouse; }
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
};

// A window core with its window-level sprites, an active window of the given canvas size, a frame host and a
// frame driver that owns its clock.
class CControlsCore : public CWindowSpriteCore
{
public:
    explicit CControlsCore(int nWidth = 640, int nHeight = 480, bool bFixedText = true) : m_driver(*this)
    {
        InitResources(bFixedText);
        OnActivate(true);
        SetFrameHost(&m_host);
        m_bCreated = CreateWindowSprites();
        SetClientSize(nWidth, nHeight);
    }
    bool m_bCreated = false;
    CFakeFrameHost m_host;
    CFrameDriver m_driver;
};

// A plain message sprite to parent controls in tests (the frame is not always wanted).
using CParent = TestSprites::CLogSprite;

inline wxMouseEvent Mouse(wxEventType type, int x = 0, int y = 0)
{
    return TestSprites::Mouse(type, x, y);
}
} // namespace ControlsTestEnv
