// CSPicView: the zoomable preview of the filter dialogs, the compare and picking dialogs and the album. One picture
// (8-bit, or a 16-bit working image converted for display) in a pannable area below a toolbar (zoom in, zoom out,
// real size, best fit), with an optional title, a ratio label that opens a menu of preset ratios, and a navigator
// (a thumbnail of the whole picture with the visible part marked) while less than half of the picture is visible.
// The view notifies its parent (message 98) when the visible part changes, when a drag ends and, in click-feedback
// mode, with the picture point of a click.
// Ownership: the view shows the caller's picture without copying it; the caller keeps it alive and its size
// unchanged while it is shown (a size change is noticed at the next draw, which then re-computes the visible part).
// Threads: input, messages and the setters run on the main thread; RenderBaseLayer and DrawBitmap on the render
// thread. The picture, the zoom geometry and the rendered title and label change only under the sprite's own lock,
// which the render step holds while it paints.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <wx/cursor.h>

#include "Lib/RenderWindow/Controls/ToolBar.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/View/ZoomableView.h"

class CSPicView : public CZoomableView
{
public:
    // Message to the parent and its wParam values.
    static constexpr uint32_t MSG_PICVIEW_NOTIFY = 98;
    static constexpr uint64_t PICVIEW_CHANGED = 0;    // the ratio or the visible part changed; lParam 0
    static constexpr uint64_t PICVIEW_CLICKED = 1;    // lParam: picture x + picture y * 65536
    static constexpr uint64_t PICVIEW_DRAG_ENDED = 10; // lParam 0
    // Picture coordinates of a click are packed as x + y * CLICK_Y_FACTOR into an unsigned 32-bit value.
    static constexpr uint32_t CLICK_Y_FACTOR = 65536;
    // Views below this ratio are a best fit of a huge picture on the way to something else: they notify nothing.
    static constexpr double NOTIFY_MIN_RATIO = 0.1;

    // Children and their ids. Toolbar buttons are the strip's cell + 1; the bar relays a click as 65536 + that.
    static constexpr unsigned int TOOLBAR_ID = 1;
    static constexpr unsigned int RATIO_MENU_ID = 100;
    static constexpr int TOOLBAR_Z_ORDER = 2;
    static constexpr int RATIO_MENU_Z_ORDER = 201;
    static constexpr int CELL_ZOOM_IN = 0;
    static constexpr int CELL_ZOOM_OUT = 1;
    static constexpr int CELL_REAL_SIZE = 3;
    static constexpr int CELL_BEST_FIT = 4;
    // Ratio menu commands: best fit, then the preset ratios of RATIO_PRESETS.
    static constexpr uint32_t MENU_BEST_FIT = 1;
    static constexpr uint32_t MENU_FIRST_PRESET = 2;
    static constexpr int RATIO_PRESET_COUNT = 9;
    static const double RATIO_PRESETS[RATIO_PRESET_COUNT];
    static const wchar_t* const RATIO_PRESET_TEXTS[RATIO_PRESET_COUNT];

    // Layout of a view w x h: toolbar at (MARGIN, MARGIN), TOOLBAR_HEIGHT high; picture area (MARGIN, AREA_TOP,
    // w - 2 MARGIN, h - AREA_TOP - MARGIN); ratio label LABEL_HEIGHT high at the top right.
    static constexpr int MARGIN = 4;
    static constexpr int TOOLBAR_HEIGHT = 30;
    static constexpr int AREA_TOP = 35;
    static constexpr int LABEL_HEIGHT = 24;
    static constexpr int LABEL_PADDING = 10;     // a side, around the ratio text
    static constexpr int LABEL_BAND = 36;        // the label is centred in this top band
    static constexpr int TITLE_RESERVE = 70;     // room kept beside the toolbar for the ratio label
    static constexpr int TITLE_OFFSET = 8;
    static constexpr int TITLE_FONT_SIZE = 14;
    static constexpr int TITLE_CHARS = 64;       // terminator included
    // The navigator: at most NAV_SIZE a side, drawn only in a picture area of at least NAV_MIN_AREA a side.
    static constexpr int NAV_SIZE = 150;
    static constexpr int NAV_MIN_AREA = 300;
    static constexpr int NAV_THUMB_OPACITY = 128;
    // A release this close (pixels, in x and in y) to the press is a click, farther away the end of a drag.
    static constexpr int CLICK_SLOP = 4;
    // Display pixels an arrow key pans.
    static constexpr int ARROW_STEP = 50;

    CSPicView();
    ~CSPicView() override;

    // ---------------------------------------------------------------- picture and state (main thread)
    // A picture with pixels becomes the shown one (the other kind is dropped) and is fitted best (bBestFit) or shown
    // at ratio 1 with the visible part kept inside it; a null or empty picture drops the shown picture of that kind.
    // The title (null: none) is copied, cut to TITLE_CHARS - 1 characters.
    void SetBitmap(CHalvicImage8* pPicture, const wchar_t* pszTitle, bool bBestFit);
    void SetBitmap(CHalvicImage16* pPicture, const wchar_t* pszTitle, bool bBestFit);
    CHalvicImage8* GetBitmap8() const { return m_pImage8; }
    CHalvicImage16* GetBitmap16() const { return m_pImage16; }
    const wchar_t* GetTitle() const { return m_szTitle; }
    // Click-feedback mode: a click on the picture reports its picture point to the parent.
    void SetClickFeedbackMode(bool bOn) { m_bClickFeedback = bOn; }
    bool IsClickFeedbackMode() const { return m_bClickFeedback; }
    // The cursor shown over the picture (a picking cursor); an invalid cursor removes it.
    void SetDefaultCursor(const wxCursor& cursor);
    // Takes the other view's ratio and visible corner (two views kept in step); posts nothing. Ignored for this
    // view itself and for a view without a positive ratio.
    void CopyStatusFromOtherView(CSPicView* pOther);

    // ---------------------------------------------------------------- geometry (each notifies the parent)
    bool HasBitmap() override;
    // One step of the zoom ladder about the picture point; false when the ratio did not change.
    bool Zoom(bool bIn, wxPoint s) override;
    // The ratio, keeping the point under the centre; false when it already is r.
    bool SetRatio(double r) override;
    // The ratio with the picture point centred in the picture area.
    void SetRatio(double r, wxPoint s);
    bool FindBestFit() override;
    // The visible part from its top-left corner, kept inside the picture; the view redraws.
    void CaculateRect(wxPoint topLeft) override;
    // Message 98 with wParam 0 to a message-sprite parent, unless the ratio is below NOTIFY_MIN_RATIO.
    void NotifyStatusChanged();
    // The ratio label's text: the ratio in whole per cent, rounded half up ("67%" for 0.666667).
    static std::wstring RatioText(double dRatio);

    // ---------------------------------------------------------------- drawing (render thread)
    // The picture and the navigator into the canvas; derived views may draw more.
    virtual void DrawBitmap();
    // Rebuilds the ratio label when needed; on a redraw fills the canvas, draws title and label and the picture.
    bool RenderBaseLayer(unsigned int now) override;

    // ---------------------------------------------------------------- sprite
    bool OnCreate() override;
    void MoveSprite(int x, int y, int w, int h) override;
    void MoveSprite(const wxRect& rect) override;
    // The picture area in canvas coordinates while there is a picture; else the whole view.
    wxRect GetFocusRectangle() override;
    void Free(bool bAll) override;

    // ---------------------------------------------------------------- input
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    // The base's wheel and trackpad zoom, with the geometry the render thread also reads held still.
    void OnMouseWheel(wxPoint pt, short delta) override;
    void OnTrackZoom(wxPoint pt, double factor) override;
    bool AcceptFocus() override { return true; }
    bool ShowFocus() override { return false; }
    void OnLossMouseCapture() override;
    // Toolbar buttons and ratio menu choices; every message then goes to the base handler.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // ---------------------------------------------------------------- state the tests and derived views read
    const wxRect& GetNavRect() const { return m_rectNav; }
    const wxRect& GetRatioLabelRect() const { return m_rectRatioLabel; }
    const wxRect& GetTitleRect() const { return m_rectTitle; }
    bool IsDragging() const { return m_bButtonDown; }
    CSToolBar& GetToolBar() { return m_toolBar; }
    CSMenu& GetRatioMenu() { return m_menuRatio; }

protected:
    // Whether the whole picture is visible (then there is nothing to pan).
    bool IsWholeVisible() const;
    // The picture point under the centre of the display rectangle: where the toolbar and the keys zoom about.
    wxPoint CentrePoint() const;
    // Size of the shown picture: the 8-bit one, else the 16-bit one; 0 x 0 without one.
    wxSize PictureSize() const;

private:
    // The parent learns of the change and the ratio label is rebuilt.
    void OnRatioChanged();
    // The one picture given (bDeep: the 16-bit one), or none of that kind.
    void SetPicture(CHalvicImage8* pImage8, CHalvicImage16* pImage16, bool bDeep, const wchar_t* pszTitle,
                    bool bBestFit);
    // Places the toolbar and the picture area for a view of w x h.
    void LayOut(int w, int h);
    void OnNavClick(wxPoint p);
    void PopupRatioMenu();
    void OnToolBarButton(unsigned int nButton);
    void OnRatioMenu(uint32_t nCommand);
    // Render-thread parts of RenderBaseLayer.
    void BuildRatioLabel();
    void DrawTitle();
    bool DrawScaledPart(const wxRect& rcSrc);
    void DrawNav(const wxSize& picture);

    wchar_t m_szTitle[TITLE_CHARS] = {};
    CHalvicImage8* m_pImage8 = nullptr;   // not owned
    CHalvicImage16* m_pImage16 = nullptr; // not owned
    wxRect m_rectNav;                     // where the navigator was last drawn; empty when none is
    wxRect m_rectRatioLabel;              // where the ratio label was last drawn; empty when none is
    wxRect m_rectTitle;                   // where the title was last drawn; empty when none is
    bool m_bDrawPicture = false;          // the picture must be drawn in this render frame
    CSMenu m_menuRatio;
    CHalvicImage8 m_imgRatioLabel;        // rendered ratio label; empty without a picture
    CHalvicImage8 m_imgTitle;             // coverage mask of the title, kept until the width or the title changes
    wxPoint m_ptPress;                    // where the left button last went down
    bool m_bPressOnPicture = false;       // that press landed on the picture (not on the navigator)
    wxCursor m_cursorDefault;             // shown over the picture when valid
    bool m_bClickFeedback = false;
    CSToolBar m_toolBar;
    wxPoint m_ptDragAnchor;               // the picture point under the pointer when the drag began
    std::atomic<bool> m_bRatioLabelDirty{true};
};
