// CMaskView: the image area of a matting page. It shows the working image of the page's mask document at a zoom
// ratio (composed by CMaskViewCompositor in the show mode, faded with the original, tinted with the in/out page's
// layers), with a 40-pixel top bar (zoom buttons, the current tool's option bar, the zoom percentage that opens the
// ratio menu), scroll bars that appear while the image does not fit, and an overlay on which the current mask tool
// paints. It routes mouse, wheel and keys to the current tool (MaskViewInput.cpp), pans the image when no tool takes
// a press or while the space bar is held, and scrolls for tools that draw near an edge.
// Ownership: the page owns the view, the document, the undo file and the tools; the view owns its children.
// Threads: composition, layout, messages and input on the main thread; RenderBaseLayer on the render thread. The
// main thread changes the image rectangle, the display image, the outline map and the current tool only under the
// sprite's own lock, which the render loop holds while it renders the view and its overlay.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Controls/ScrollBar.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/View/Overlay.h"
#include "Lib/RenderWindow/View/ZoomableView.h"
#include "Src/Mask/View/MaskViewCompositor.h"
#include "Src/Mask/View/MaskViewPageSeam.h"
#include "Src/Mask/View/MaskViewRenderHook.h"

class CMaskDoc;
class CMaskHistory;
class CMaskPage;
class CMaskTool;

class CMaskView : public CZoomableView
{
public:
    // Children.
    static constexpr unsigned int TOP_BAR_ID = 1;
    static constexpr unsigned int VSCROLL_ID = 2;
    static constexpr unsigned int HSCROLL_ID = 3;
    static constexpr unsigned int RATIO_MENU_ID = 4;
    static constexpr unsigned int OVERLAY_ID = 103;
    // Top-bar items.
    static constexpr uint32_t ITEM_ZOOM_IN = 1;
    static constexpr uint32_t ITEM_ZOOM_OUT = 2;
    static constexpr uint32_t ITEM_BEST_FIT = 3;
    static constexpr uint32_t ITEM_REAL_SIZE = 4;
    static constexpr uint32_t ITEM_ZOOM_LABEL = 31;
    // The view asks itself for a new composition with this message.
    static constexpr uint32_t MSG_UPDATE_VIEW = 10003;
    // The render thread tells the view that it drew the picture for the first time.
    static constexpr uint32_t MSG_PICTURE_SHOWN = 10004;
    // Layout: the top bar's height, the room right of and below the display area for the scroll bars, and where a
    // tool's option bar sits in the top bar (between the zoom buttons and the zoom percentage).
    static constexpr int TOP_BAR_HEIGHT = 40;
    static constexpr int SHOW_RIGHT_MARGIN = 20;
    static constexpr int SHOW_BOTTOM_MARGIN = 20;
    static const wxRect OPTION_BAR_RECT;
    // The option bar's place in a view of this width: OPTION_BAR_RECT, cut where the zoom percentage begins, so a
    // narrow view still shows the percentage (the bar's controls sit at its left end).
    static wxRect OptionBarRect(int nViewWidth);
    // The top bar's pictures: "editview.png" cut into cells this wide.
    static constexpr int ICON_CELL_WIDTH = 38;
    // View pixels one scroll-bar arrow step moves (source pixels: this / ratio).
    static constexpr int ARROW_STEP = 16;
    // Scrolling for tools: a point this close to an edge of the display area moves the view by a sixth of the image
    // rectangle, then the main thread waits AUTO_SCROLL_PAUSE_MS, which paces repeated calls from mouse moves.
    static constexpr int AUTO_SCROLL_EDGE = 15;
    static constexpr int AUTO_SCROLL_PAUSE_MS = 100;
    // Key codes of the window library that reach a tool as key-state changes.
    static constexpr int KEY_SHIFT = 306;
    static constexpr int KEY_CONTROL = 308;

    CMaskView();
    ~CMaskView() override;

    // ---------------------------------------------------------------- document and page (main thread)
    // Stores the document and the undo file (neither owned) and takes the source size from the working image.
    void SetInterface(CMaskDoc* pDoc, CMaskHistory* pHistory);
    // The page's layers and run state (not owned; null: no in/out layers, never busy).
    void SetPageSeam(IMaskViewPage* pSeam) { m_pPageSeam = pSeam; }
    CMaskDoc* GetDoc() const { return m_pDoc; }
    CMaskHistory* GetHistory() const { return m_pHistory; }

    // ---------------------------------------------------------------- geometry and composition
    // The working image is the source; false without a document or pixels.
    bool HasBitmap() override;
    // The base placement, then the zoom percentage, the composition and the scroll bars. Every change of zoom or
    // scroll position ends here.
    void CaculateRect(wxPoint topLeft) override;
    // Composes the display image and the outline map; a composition that fails keeps the previous picture.
    void UpdateView();
    // Shows each scroll bar while the shown part is narrower (lower) than the source, with its position and range.
    void UpdateScrollBar();
    void SetShowMode(int nMode);
    int GetShowMode() const { return m_nShowMode; }
    // Weight 0..256 of the original over the working image; a change posts MSG_UPDATE_VIEW. Any thread.
    void SetOrgOpacity(int nOpacity);
    int GetOrgOpacity() const { return m_nOrgOpacity; }
    // Opens the ratio menu at the display area's top-right corner.
    void PopupRatioMenu();

    // ---------------------------------------------------------------- tools (MaskViewInput.cpp)
    // Installs a tool (null: none): the previous tool leaves, its option bar goes, the overlay paints with the new
    // tool and its option bar joins the top bar. Always true.
    bool SelectTool(CMaskTool* pTool);
    CMaskTool* GetTool() const { return m_pTool; }
    // While set, the wheel does not zoom (the trackpad still does).
    void SetWheelZoomLock(bool bLock) { m_bWheelZoomLock = bLock; }
    bool IsWheelZoomLocked() const { return m_bWheelZoomLock; }
    // Scrolls one step toward a point (view coordinates) near an edge of the display area, once across and once
    // down at most, pausing after each move.
    void TryMoveViewByOutsidePoint(wxPoint pt);

    // ---------------------------------------------------------------- seams for tests
    // Replaces the pause of TryMoveViewByOutsidePoint.
    void SetPause(std::function<void(int nMs)> fnPause) { m_fnPause = std::move(fnPause); }
    // Replaces the fade clock (microseconds of a monotonic clock). Before the view is shown.
    void SetClock(MaskViewClock fnClock) { m_hook = CMaskViewRenderHook(std::move(fnClock)); }
    // The fade clock now: tools' last-move times are on it.
    int64_t Now() const { return m_hook.Now(); }

    // ---------------------------------------------------------------- sprite
    bool OnCreate() override;
    using CZoomableView::MoveSprite;
    void MoveSprite(const wxRect& rect) override;
    void MoveSprite(int x, int y, int w, int h) override;
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;
    bool AcceptFocus() override { return true; }
    // The current tool's messages first, then the view's own table; every message then goes to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // ---------------------------------------------------------------- input (MaskViewInput.cpp)
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnRButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnRButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt) override;
    void OnMouseWheel(wxPoint pt, short delta) override;
    void OnTrackZoom(wxPoint pt, double factor) override;
    void OnChar(wxKeyEvent& evt) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    void OnKeyUp(wxKeyEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    void OnLossMouseCapture() override;

    // ---------------------------------------------------------------- state the tests and the tools read
    CPanelSprite& GetTopBar() { return m_TopBar; }
    CSScrollBar& GetHScrollBar() { return m_HScrollBar; }
    CSScrollBar& GetVScrollBar() { return m_VScrollBar; }
    CSOverlay& GetOverlay() { return m_Overlay; }
    CSMenu& GetRatioMenu() { return m_RatioMenu; }
    CSprite* GetOptionBar() const { return m_pOptionBar; }
    const CHalvicImage8& GetDisplayImage() const { return m_imgDisplay; }
    const CChannel8& GetOutlineMap() const { return m_chOutline; }
    const CPixel16& GetBackgroundColour() const { return m_pxBackground; }
    // The colour behind transparent pixels in show mode 4; the picture is composed again.
    void SetBackgroundColour(const CPixel16& colour);
    bool IsToolButtonDown() const { return m_bButtonDownTool; }
    wxPoint GetLastPoint() const { return m_ptLast; }
    bool IsPanning() const { return m_bButtonDown; }

    CMaskPage* m_pPage = nullptr; // the owning matting page, set by the page; tools reach the page through it

private:
    bool CreatePanel();
    void OnPanelItem(uint32_t nItem);
    // The source point under the centre of the image rectangle, clamped into the shown part.
    wxPoint ImageCentre() const;
    // What one composition reads, from the document, the page and the view's state.
    MASK_VIEW_INPUT CompositionInput() const;
    // Copies the compositor's whole picture and outline map into the display image and map.
    void ShowPicture();
    // Copies the part rcPicture (picture pixels) of them; the whole when the display differs in size or place.
    void ShowPicturePart(const CRectI& rcPicture);
    // With the log on, writes where the photo lies on the screen once it changed (MaskView.cpp).
    void LogScreenMapping();

    // Input helpers (MaskViewInput.cpp).
    // The tool gate: a current tool, the space bar up, no run busy, and the tool holding the capture or no child
    // under the point.
    bool ToolGetsMouse(wxPoint pt) const;
    // A current tool and no run busy: the tool may get keys.
    bool ToolGetsKeys() const;
    bool IsRunBusy() const;

    CHalvicImage8 m_imgDisplay;        // the composed picture, the image rectangle's size; under the lock
    CChannel8 m_chOutline;             // outline map of the picture's size; empty when none is shown; under the lock
    CSprite* m_pOptionBar = nullptr;   // the current tool's option bar while it is a child; not owned
    bool m_bButtonDownTool = false;    // a press handed to the tool is held
    wxPoint m_ptLast;                  // the last point handed to the tool, display-area coordinates
    int m_nShowMode = MV_SM_NORMAL;
    std::atomic<int> m_nOrgOpacity{0};
    bool m_bWheelZoomLock = false;
    wxString m_szLoggedMapping;        // the last screen mapping the log got
    CMaskDoc* m_pDoc = nullptr;         // not owned
    CMaskHistory* m_pHistory = nullptr; // not owned
    IMaskViewPage* m_pPageSeam = nullptr; // not owned
    CPanelSprite m_TopBar;
    CSScrollBar m_HScrollBar;
    CSScrollBar m_VScrollBar;
    CSOverlay m_Overlay;
    CHalvicImageList m_imgsIcons;       // cells of "editview.png"
    wxPoint m_ptPanAnchor;              // the source point under the pointer when the pan began
    CSMenu m_RatioMenu;
    CPixel16 m_pxBackground;            // behind transparent pixels in show mode 4
    CMaskTool* m_pTool = nullptr;       // not owned; changed under the lock
    CMaskViewCompositor m_compositor;
    CMaskViewRenderHook m_hook;         // render-thread decisions, the fade clock and the ants
    std::atomic<bool> m_bPictureShown{false};   // the picture has been drawn once
    std::function<void(int nMs)> m_fnPause;
};
