// CFrame: the chrome of the frameless top-level window, drawn as one sprite that covers the whole canvas at the
// bottom of the z-order. It paints the window background and the title picture, carries the four caption buttons
// (minimise, maximise, full screen, close), moves the window by its title strip, resizes it by its 8-pixel borders
// and corners (never below the window's minimum size), and maximises or restores it on a double click on the title
// strip. Pages and dialogs lie above it, so it only hears the mouse where nothing covers it.
// The render window places it as its first top-level sprite (id FRAME_ID, z-order 0) and gives it the canvas size
// with MoveSprite(0, 0, width, height); the native window operations go through the IFrameHost it is given.
// Threads: every handler runs on the main thread. The window is resized with no sprite lock held: the canvas changes
// size under the render lock, so the render thread never merges the frame while the window changes size.
#pragma once

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/FrameHost.h"

class CFrame : public CMessageSprite
{
public:
    static constexpr unsigned int FRAME_ID = 0xFFFFFF;
    // Control ids of the caption buttons (0 is the help request the frame also answers).
    static constexpr unsigned int ID_HELP = 0;
    static constexpr unsigned int ID_FULL_SCREEN = 1;
    static constexpr unsigned int ID_MINIMIZE = 2;
    static constexpr unsigned int ID_MAXIMIZE = 3;
    static constexpr unsigned int ID_CLOSE = 4;
    // Width of the resize borders and height of the title strip.
    static constexpr int BORDER = 8;
    static constexpr int TITLE_HEIGHT = 32;
    // Side of a caption button.
    static constexpr int CAPTION_BUTTON = 25;
    // The frame's own pixels are needed only outside this inner area, which pages cover. The main window leaves a
    // margin of 2 below its pages, so the area stops short of the bottom edge as it does of the left one.
    static constexpr int INNER_LEFT = 8;
    static constexpr int INNER_RIGHT_MARGIN = 9;
    static constexpr int INNER_TOP = 64;
    static constexpr int INNER_BOTTOM_MARGIN = 8;

    // Hit zones: row * 4 + column of the 8-pixel border grid, and the title strip.
    enum ZONE
    {
        ZONE_TOP_LEFT = 0,
        ZONE_TOP = 1,
        ZONE_TOP_RIGHT = 2,
        ZONE_TITLE = 3,
        ZONE_LEFT = 4,
        ZONE_INSIDE = 5,
        ZONE_RIGHT = 6,
        ZONE_BOTTOM_LEFT = 8,
        ZONE_BOTTOM = 9,
        ZONE_BOTTOM_RIGHT = 10,
    };

    CFrame();
    ~CFrame() override;

    // The native window the frame moves, resizes and switches; without one the caption buttons and drags do
    // nothing.
    void SetHost(IFrameHost* pHost) { m_pHost = pHost; }
    IFrameHost* GetHost() const { return m_pHost; }

    // Loads "title.png" from the skin folder and creates the caption buttons; false when either fails.
    bool OnCreate() override;
    using CMessageSprite::MoveSprite;
    // Lays the frame out at the canvas size: the caption buttons in the top-right corner.
    void MoveSprite(int x, int y, int w, int h) override;
    // Repaints the background from "frame.png" and the title picture when the redraw flag is set.
    bool RenderBaseLayer(unsigned int now) override;
    void BlendWithTitle();
    // False when rect lies wholly inside the inner area, which pages cover.
    bool InValidRectangle(wxRect rect) override;
    // Acts on the caption buttons' clicks, then passes every message to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Switches the caption buttons between the four-button and the full-screen layout.
    void FullScreen(bool bFullScreen);
    // A hook of the render window; nothing to do.
    void Maximize(bool bMaximize);
    void Free(bool bAll) override;

    bool OnSetCursor(wxPoint pt) override;
    void OnEnterWindow(wxPoint pt, wxMouseEvent& evt) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt) override;

    // The border zone of a point of a w x h frame (the title strip is not told apart here: it is zone 5).
    static int GetBorderZone(wxPoint pt, int w, int h);
    // The stock cursor of a resize zone; wxCURSOR_NONE for the title strip and the inside.
    static wxStockCursor CursorOfZone(int nZone);

    int GetHitZone() const { return m_nHitZone; }
    bool IsDragging() const { return m_bDragging; }
    // A border or title drag keeps the capture while the pointer runs ahead of the window.
    bool HoldsCaptureOutside() const override { return m_bDragging; }
    // A capture taken away ends the drag: the release will not come here.
    void OnLossMouseCapture() override;
    bool IsFullScreenLayout() const { return m_bFullScreen; }
    CSButton& GetButton(unsigned int nID);

private:
    // The window rectangle a drag step gives, from the window's rectangle, the mouse now and at the last step.
    wxRect DragRect(const wxRect& rectWindow, wxPoint ptMouse) const;

    CHalvicImage8 m_imgTitle;
    CSButton m_btnClose;
    CSButton m_btnMaximize;
    CSButton m_btnMinimize;
    CSButton m_btnFullScreen;
    int m_nHitZone = ZONE_INSIDE;
    bool m_bDragging = false;
    bool m_bFullScreen = false;
    wxPoint m_ptPress;
    wxPoint m_ptLastMouse;
    IFrameHost* m_pHost = nullptr;
};
