// CWindowSpriteCore: the render core with the window-level sprites the render window owns: the frame (the window's
// chrome, the bottom of the z-order), the busy wheel, the tooltip, the focus mark and the dialog backdrop. It
// answers the core's hooks with them (tip, focus mark, backdrop, wait cursor, click ripple), adds the fade effect,
// lays them out when the canvas changes size, and raises WM_SPM_BTNCLICKED for top-level buttons. It needs no
// display: the render window derives from it and adds the native window, and tests drive it headless.
// Threads: everything here runs on the main thread except ShowTipAt, which a button's render step may call from
// the render pass; it holds the render lock while it rebuilds the tip.
#pragma once

#include <wx/event.h>

#include "Lib/RenderWindow/Controls/DialogBaseLayer.h"
#include "Lib/RenderWindow/Controls/Effects/FocusIndicate.h"
#include "Lib/RenderWindow/Controls/Frame.h"
#include "Lib/RenderWindow/Controls/Progress.h"
#include "Lib/RenderWindow/Controls/Text/Tip.h"
#include "Lib/RenderWindow/Core/RenderCore.h"

class CWindowSpriteCore : public CRenderCore
{
public:
    // Z-orders of the window-level sprites: frame at the bottom, backdrop just below the first dialog (160), the
    // busy wheel above it, the fade effects and focus mark above that, the tip on top.
    static constexpr int FRAME_Z_ORDER = 0;
    static constexpr int BACKDROP_Z_ORDER = 159;
    static constexpr int PROGRESS_Z_ORDER = 161;
    static constexpr int FOCUS_Z_ORDER = 170;
    static constexpr int TIP_Z_ORDER = 171;
    // Control id shared by the tip, the focus mark and the backdrop.
    static constexpr unsigned int WINDOW_SPRITE_ID = 0xFFFFFD;
    // Padding of a tip around its text, and the extra height and offset of a tip with a pointer.
    static constexpr int TIP_PADDING = 8;
    static constexpr int TIP_POINTER_HEIGHT = 6;
    static constexpr int TIP_POINTER_OFFSET = 13;
    // The default wait rectangle is a square reaching this fraction of the canvas height from the centre.
    static constexpr int WAIT_SQUARE_DIVISOR = 10;

    CWindowSpriteCore();
    ~CWindowSpriteCore() override;

    // Creates the five sprites as top-level sprites, each logged as it is created; false at the first that fails.
    bool CreateWindowSprites();
    // The native window the frame moves and resizes; the handler that receives WM_SPM_BTNCLICKED.
    void SetFrameHost(IFrameHost* pHost) { m_Frame.SetHost(pHost); }
    void SetButtonEventTarget(wxEvtHandler* pHandler) { m_pButtonEvents = pHandler; }

    // Frame and backdrop take the canvas size; the focus mark is placed again (without moving the focus).
    void ResizeChild(int nWidth, int nHeight) override;

    // Tooltip at a canvas point: rebuilt from the text, placed (pointer, left-of-point), kept inside the canvas on
    // the right and bottom, shown. False (tip hidden) when the text cannot be rendered.
    bool ShowTipAt(int x, int y, const wchar_t* pszText, bool bPointer, bool bOpaque, bool bLeftOfPoint) override;
    // A picture tip at a canvas point, kept inside the canvas like a text tip.
    bool ShowTipAt(int x, int y, const CHalvicImage8* pPicture);
    void HideTip() override;
    bool GetVisibleTipRect(wxRect* pRect) const override;

    // The busy wheel over rect (width 0: a square about the canvas centre); EndWaitCursor hides it.
    void BeginWaitCursor(const CRectI& rect) override;
    void EndWaitCursor() override;
    // The number in the busy wheel.
    void SetProgress(int nValue) { m_Progress.SetProgress(nValue); }

    void PlaceFocusIndicator(const FOCUS_MARK& mark) override;

    bool IsBackdropVisible() const override;
    void ShowBackdrop() override;
    void HideBackdrop() override;

    // A click ripple centred on the mouse position (converted to canvas pixels).
    void AddClickWave() override;
    // Fades out a canvas rectangle, showing pPicture when it has exactly the rectangle's size, otherwise what the
    // window shows there (clipped to the canvas).
    void AddFadeEffect(wxRect rect, const CHalvicImage8* pPicture);
    // Queues WM_SPM_BTNCLICKED with the id on the button event target, when there is one.
    void OnButtonClicked(unsigned int nID) override;

    CFrame& GetFrame() { return m_Frame; }
    CSProgress& GetProgress() { return m_Progress; }
    CSTip& GetTip() { return m_Tip; }
    CSFocusIndicate& GetFocusIndicator() { return m_FocusIndicate; }
    CDialogBaseLayer& GetBackdrop() { return m_DialogBaseLayer; }

private:
    // Moves the tip to (x, y, w, h), kept inside the canvas on the right and bottom, and shows it.
    void PlaceTip(int x, int y, int w, int h);

    // Off while the sprites below are being destroyed, so the hooks they trigger leave them alone.
    bool m_bSpritesAlive = true;
    wxEvtHandler* m_pButtonEvents = nullptr;
    CFrame m_Frame;
    CSProgress m_Progress;
    CSTip m_Tip;
    CSFocusIndicate m_FocusIndicate;
    CDialogBaseLayer m_DialogBaseLayer;
};
