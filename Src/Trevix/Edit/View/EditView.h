// CSEditView: the canvas of an editor page. It shows the page's layered document at a zoom ratio below a command
// panel (zoom, file and print buttons, histogram, zoom percentage), with scroll bars, a selection panel, the zoom and
// selection menus, the tools' overlay and a software cursor. Its geometry: the show area (0, 40, w - 20, h - 60),
// the shown part of layer 0's image (the source), the composite rectangle where the zoomed part lies, centred in the
// show area. The ratio changes only through the zoom roads: the panel's buttons, the zoom menu, best fit when the
// document is set, the wheel (unless locked) and the trackpad.
// The view shows the display composite of the visible layers over a checkerboard (ViewComposite.h), rebuilt on the
// main thread after every document change, zoom, scroll or resize; the render thread only copies it into the canvas
// and draws the selection's striped outline over it. A document change reaches the view as the document's
// content-changed flag, which the render thread turns into one MSG_DOCUMENT_CHANGED to the view.
// Tool hosting (EditViewInput.cpp): the view hosts at most one current object (a tool), gives it the overlay to paint
// and its property panel a place in the command panel's row, and hands it mouse and keys in show-area coordinates.
// What the object does not take the view handles: a left drag pans (with no object, or with the space bar held), the
// hand cursor, Delete deletes the selection, Escape puts the tool away, and the rest goes to the child under the
// pointer.
// Ownership: the page owns the view (a member) and the document; the view never owns the document or the tool.
// Threads: main thread, except RenderBaseLayer on the render thread; the geometry the render step reads changes
// under the sprite's own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Controls/ScrollBar.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/View/CursorSprite.h"
#include "Lib/RenderWindow/View/Overlay.h"
#include "Lib/RenderWindow/View/ZoomableView.h"

class COVDoc;
class CPreviewObject;
class CSEditPage;
class CTool;

class CSEditView : public CZoomableView
{
public:
    // Children and menus.
    static constexpr unsigned int COMMAND_PANEL_ID = 1;
    static constexpr unsigned int SELECTION_PANEL_ID = 2;
    static constexpr unsigned int VSCROLL_ID = 101;
    static constexpr unsigned int HSCROLL_ID = 102;
    static constexpr unsigned int OVERLAY_ID = 103;
    static constexpr unsigned int CURSOR_ID = 104;
    static constexpr unsigned int ZOOM_MENU_ID = 200;
    static constexpr unsigned int SELECTION_MENU_ID = 201;
    static constexpr unsigned int MODIFY_MENU_ID = 202;
    // Posted by the render thread when the document changed or the composite is missing: the main thread rebuilds
    // the composite and the page refreshes its panels.
    static constexpr uint32_t MSG_DOCUMENT_CHANGED = 10003;
    // Command panel items.
    static constexpr uint32_t ITEM_ZOOM_IN = 1;
    static constexpr uint32_t ITEM_ZOOM_OUT = 2;
    static constexpr uint32_t ITEM_BEST_FIT = 3;
    static constexpr uint32_t ITEM_REAL_SIZE = 4;
    static constexpr uint32_t ITEM_SAVE = 11;
    static constexpr uint32_t ITEM_INFO = 12;
    static constexpr uint32_t ITEM_WIZARD = 13;
    static constexpr uint32_t ITEM_ADD_IMAGE = 15;
    static constexpr uint32_t ITEM_HISTOGRAM = 21;
    static constexpr uint32_t ITEM_PRINT = 22;
    static constexpr uint32_t ITEM_ZOOM_LABEL = 31;
    static constexpr uint32_t ITEM_PLUGIN_APPLY = 99;
    // Selection panel items.
    static constexpr uint32_t ITEM_SEL_DELETE = 101;
    static constexpr uint32_t ITEM_SEL_FEATHER = 102;
    static constexpr uint32_t ITEM_SEL_INPAINT = 103;
    static constexpr uint32_t ITEM_SEL_MORE = 104;
    // The selection panel: its size, its opacity (of 255) and how far above the selection's top-left corner it sits.
    static constexpr int SELECTION_PANEL_WIDTH = 80;
    static constexpr int SELECTION_PANEL_HEIGHT = 20;
    static constexpr int SELECTION_PANEL_OPACITY = 192;
    static constexpr int SELECTION_PANEL_LIFT = 20;
    // Zoom menu: best fit, then the preset ratios of CSPicView::RATIO_PRESETS.
    static constexpr uint32_t ZOOM_MENU_BEST_FIT = RATIO_MENU_BEST_FIT;
    static constexpr uint32_t ZOOM_MENU_FIRST_PRESET = RATIO_MENU_FIRST_PRESET;
    // Picture strips: "editview.png" of at least 11 cells 38 wide, the first four shrunk to 19 for the small zoom
    // buttons; "selection.png" of 4 cells 16 wide.
    static constexpr int PANEL_CELL_WIDTH = 38;
    static constexpr int PANEL_CELLS = 11;
    static constexpr int SMALL_CELL_WIDTH = 19;
    static constexpr int SMALL_CELLS = 4;
    static constexpr int SELECTION_CELL_WIDTH = 16;
    static constexpr int SELECTION_CELLS = 4;
    // Layout: the command panel's height (where the show area begins) and the room kept right and below it for the
    // scroll bars.
    static constexpr int PANEL_HEIGHT = 40;
    static constexpr int SHOW_RIGHT_MARGIN = 20;
    static constexpr int SHOW_BOTTOM_MARGIN = 20;
    // Where the current tool's property panel lies while it is a child of the view: in the command panel's row.
    static const wxRect TOOL_PANEL_RECT;
    // The command Delete posts (message 11) when the current object did not take the key: delete the selection.
    static constexpr uint32_t CMD_DELETE_SELECTION = 16009;
    // The commands (message 11) the view keeps for itself: its zoom menu's, its selection menus' and copy
    // (22004). Every other command reaches the current registered tool.
    static constexpr uint32_t FIRST_RATIO_COMMAND = 1;
    static constexpr uint32_t LAST_RATIO_COMMAND = 10;
    static constexpr uint32_t FIRST_SELECTION_COMMAND = 16001;
    static constexpr uint32_t LAST_SELECTION_COMMAND = 16010;
    static constexpr uint32_t CMD_VIEW_COPY = 22004;
    // Whether the view handles the command itself.
    static bool IsViewCommand(uint32_t nCommand);
    // Display pixels one scroll-bar arrow step moves (image pixels: this / ratio).
    static constexpr int ARROW_STEP = 16;
    // Auto-scroll: a pointer this close to the show area's edge moves the view by a sixth of the composite
    // rectangle, then the calling thread waits AUTO_SCROLL_PAUSE_MS, which sets the rate.
    static constexpr int AUTO_SCROLL_EDGE = 5;
    static constexpr int AUTO_SCROLL_PAUSE_MS = 100;

    CSEditView();
    ~CSEditView() override;

    // ---------------------------------------------------------------- document and page (main thread)
    // Stores the document (not owned; null for none) and fits the image into the show area.
    void SetDoc(COVDoc* pDoc);
    COVDoc* GetDoc() const { return m_pDoc; }
    // The owning page: the view's parent.
    CSEditPage* GetEditPage() const;
    // The current tool or preview object; null when none is current.
    CPreviewObject* GetObject() const { return m_pObject; }
    // Whether a tool is current.
    bool IsToolActive() const { return m_nToolActive != 0; }
    // Makes the object current (null: none): it paints the overlay, the view becomes its m_pEditView, and a tool's
    // property panel becomes the view's child at TOOL_PANEL_RECT. The previous tool's panel is taken out of the
    // child list, not freed (it belongs to its tool). Called by the tool palette, and by the paint tools as they
    // start painting.
    void SetObject(CPreviewObject* pObject);
    // Set before creation: a plug-in page's panel has the one wide hand-back button in place of the file buttons.
    void SetPluginPage(bool bPluginPage) { m_bPluginPage = bPluginPage; }
    void SetWheelZoomLock(bool bLock) { m_bWheelZoomLock = bLock; }
    bool IsWheelZoomLocked() const { return m_bWheelZoomLock; }

    // ---------------------------------------------------------------- geometry
    // Layer 0's image size is the source size; false without a document, a layer or pixels.
    bool HasBitmap() override;
    // The base placement, then the zoom percentage, the composite rectangle and the scroll bars. Nothing without a
    // picture.
    void CaculateRect(wxPoint topLeft) override;
    // The base's zoom steps and ratios; without a picture the ratio stays.
    bool Zoom(bool bIn, wxPoint s) override;
    bool SetRatio(double r) override;
    // Rebuilds the display composite of the shown part at the ratio, centred in the show area, and everything made
    // from it: the selection outline, the view thumbnail and the histogram. A changed canvas size re-places the view
    // at the image's top-left instead (which rebuilds). Without a picture the composite is freed.
    void UpdateView();
    // The rebuild after a document change: when every change since the last rebuild came with its area
    // (COVDoc::TakeChangedArea) and the composite is still the one of the shown part at this ratio, only the composite
    // pixels that area reaches are composed again (the same bytes a whole rebuild gives them), then everything made
    // from the composite is rebuilt as UpdateView does; otherwise UpdateView.
    void UpdateChangedView();
    // The selection's outline at the composite's size, when the document has a selection with a peak above 1.
    void UpdateSelMap();
    // Marks the reduced copy of the composite for the page's tab as out of date: it is made again when it is next
    // asked for, so a drag that rebuilds the view many times a second does not reduce every frame.
    void UpdateViewThumb();
    // The histogram of the current layer into the command panel's histogram item.
    void UpdateHistogram();
    // Shows each scroll bar while the shown part is narrower (lower) than the source, with its position and range.
    void UpdateScrollBar();
    // Opens the zoom menu at the show area's top-right corner.
    void PopupRatioMenu();
    // Moves the view by a sixth of the composite rectangle toward a pointer (view coordinates) near an edge of the
    // show area, once across and once down at most, pausing after each move. Selection tools call it while they
    // drag.
    void TryMoveViewByOutsidePoint(wxPoint pt);
    // Whether the point (view coordinates) lies on a shown scroll bar.
    bool PtInScrollBar(wxPoint pt) const;
    // The panel of the current tool while the view shows it; null otherwise.
    CSprite* GetToolPanel() const { return m_pToolPanel; }
    // A left drag is moving the picture: the view holds the mouse.
    bool IsPanning() const { return m_bButtonDown; }
    wxPoint GetPanAnchor() const { return m_ptPanAnchor; }
    // What the view recorded for the current object: the last point handed to it (show-area coordinates) and
    // whether a left press it was offered is held.
    wxPoint GetLastPointer() const { return m_ptLastPointer; }
    bool IsLeftHeld() const { return m_bLeftHeld; }
    // The zoom percentage item 31 shows.
    const wchar_t* GetZoomText() const;
    // Replaces the auto-scroll's pause (tests pass one that only counts).
    void SetPause(std::function<void(int nMs)> fnPause) { m_fnPause = std::move(fnPause); }

    // ---------------------------------------------------------------- commands (EditViewCommands.cpp and the
    // EditViewSelection.cpp, EditViewFiles.cpp beside it)
    // The save command of the panel's save button, the save command and the closing question: runs the save
    // dialog over the page's document and metadata; when it wrote a file the page's current step becomes the saved
    // one and the album re-reads its folder.
    void OnSave();
    // A command (message 11) the view keeps (IsViewCommand): the zoom menu's (1 best fit, 2..10 the preset
    // ratios), the selection commands and copy.
    void RunViewCommand(uint32_t nCommand);
    // The commands (message 11) the view hands to its page: the selection commands and copy. False for any other
    // command.
    bool RunPageCommand(uint32_t nCommand);
    // A released item of the command panel or of the selection panel (message 96); nValue, the release point in
    // the item, is not read. The editor page also calls it with ITEM_SAVE, ITEM_INFO, ITEM_WIZARD and ITEM_PRINT
    // for its own commands. An id neither panel has does nothing. Afterwards the command panel's pressed and hover
    // state is reset.
    void ProcessPanelFeedback(unsigned int nItem, unsigned int nValue);
    // A view-dialog command of the page (wizard, EXIF, print): its file item, as ProcessPanelFeedback runs it.
    void OpenDialogOfCommand(uint32_t nCommand);
    // Fills the selected area of the current layer from its surroundings (inpainting through the progress box),
    // records "hismarterase" and then drops the selection (kept as "Lastarea"). A null selection does nothing and
    // answers true. False when the selection cannot be mapped onto a floating layer (silently) or the fill fails or
    // is cancelled ("smarterasefaild"; the layer as it was, no step).
    bool SmartErase(CChannel8* pSelection);
    // Deletes the selected part of the current layer: a floating layer fades to transparency by the selection, the
    // background is mixed toward a colour the user picks (kept in "Editor"/"FillR", "FillG", "FillB"). Records
    // "hisdelsel". Nothing without a current layer or a selection with a pixel set, or when the picker is cancelled.
    void OnDeleteSelected();
    // Asks for a picture file and adds it as a new top layer centred on the canvas, recording "hisaddimage"; a file
    // the readers refuse shows "Cannotopenfile" and adds nothing.
    void OnAddImage();
    // The photo-fix wizard; its chosen fix becomes an edit command posted to the page. Nothing while the wizard's
    // command row has no dialog (EditViewDialogs.h).
    void RunWizard();
    // The EXIF dialog on the photo's file; "cannotloadexif" when its metadata cannot be read. Afterwards the page's
    // metadata is read again, since the dialog may have rewritten it. Nothing while its command row has no dialog.
    void ShowExifDialog();
    // The single print dialog with the document flattened over white and its 8-bit display copy. Nothing while its
    // command row has no dialog or when either picture cannot be made.
    void OnPrint();
    // Keeps the selection as the saved mask "Lastarea", frees it and marks the document changed; nothing without a
    // selection.
    void ClearSelection();
    // Pops the selection menu (with its modify submenu) at the top-right corner of the selection panel's last item;
    // a choice comes back to the view as message 11.
    void PopupSelMenu();
    // The native menu bar again from the page's full edit menu, with the enable states of the moment. The selection
    // tools call it when a selection ends.
    void UpdateTaskbarMenu();
    // Places the selection panel 20 pixels above the top-left corner of the selection (on the corner when that lies
    // above the show area), or hides it: without a selection, when neither place lies in the show area, and while a
    // current object is not a selection tool.
    void UpdateInterface();

    // ---------------------------------------------------------------- sprite
    bool OnCreate() override;
    using CZoomableView::MoveSprite;
    void MoveSprite(const wxRect& rect) override;
    void MoveSprite(int x, int y, int w, int h) override;
    bool RenderBaseLayer(unsigned int now) override;
    void OnTrackZoom(wxPoint pt, double factor) override;
    void OnMouseWheel(wxPoint pt, short delta) override;
    bool AcceptFocus() override { return true; }
    // Input: to the current object when it gets it, else panning, the hand cursor and the child under the pointer.
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnRButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnRButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt) override;
    void OnChar(wxKeyEvent& evt) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    void OnKeyUp(wxKeyEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    void OnLossMouseCapture() override;
    // The current tool's messages (its panel's, the worker's reports without a sender) go to the tool; then the
    // panel buttons, zoom menu choices and scroll bar reports; every message then goes to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // ---------------------------------------------------------------- pictures the tests and the page read
    // The display composite (8-bit sRGB, the composite rectangle's size); empty until the first composite.
    const CHalvicImage8& GetCompositePicture() const { return m_imgComposite; }
    const CChannel8& GetSelOutline() const { return m_chSelOutline; }
    uint32_t GetOutlineOpacity() const { return m_nOutlineOpacity; }
    // The reduced copy of the composite, made again first when the composite changed since it was made.
    const CHalvicImage8& GetViewThumb();
    // Outline drawings of all views together: the phase of the outline's stripes. Only the render thread counts.
    static std::atomic<int> nCount;

    // ---------------------------------------------------------------- children the tests and the page read
    CPanelSprite& GetCommandPanel() { return m_CommandPanel; }
    CPanelSprite& GetSelectionPanel() { return m_SelectionPanel; }
    CSScrollBar& GetHScrollBar() { return m_HScrollBar; }
    CSScrollBar& GetVScrollBar() { return m_VScrollBar; }
    CSOverlay& GetOverlay() { return m_Overlay; }
    CSMenu& GetZoomMenu() { return m_ZoomMenu; }
    CSMenu& GetSelectionMenu() { return m_SelectionMenu; }
    CSMenu& GetModifyMenu() { return m_ModifyMenu; }

private:
    // Loads the picture strips and fills both panels; false when a strip or an item fails.
    bool CreatePanel();
    // The current page's palette selects no tool (through the main window): the current tool is put away.
    void DropTool();
    // The selection panel's place for a selection (step 2 on of UpdateInterface); false: hidden.
    bool SelectionPanelPlace(const CChannel8& selection, wxPoint* pPlace) const;
    // The image point under the centre of the composite rectangle.
    wxPoint CompositeCentre() const;
    // After the composite changed: the selection outline, the selection panel, the thumbnail, the histogram and the
    // redraw.
    void FinishComposite();
    // Draws the selection's outline into the canvas at the composite rectangle (render thread, sprite lock held).
    void BlendingSelection();
    // Asks the main thread for a rebuild; one request at a time (any thread).
    void RequestRefresh();
    // The handler of MSG_DOCUMENT_CHANGED: the composite, then the page's panels.
    void OnDocumentChanged();
    // Whether the current object gets a mouse event at pt: it holds the mouse or no child lies under pt; for the left
    // button, moves and the cursor the space bar must be up as well (bSpaceMatters).
    bool ObjectGetsMouse(wxPoint pt, bool bSpaceMatters) const;
    // The view's own mouse handling applies: no object is current or the space bar turns the mouse into the hand.
    bool ViewHandlesMouse() const;
    // The current object when it is a registered tool (CToolManagement::IsTool), else null.
    CTool* GetRegisteredTool() const;
    // A message the current registered tool takes: its panel's (or a control's in it) or the worker's report
    // without a sender.
    bool IsToolMessage(const SPRITE_MES& mes) const;
    // The view's centre, where the cursor is decided when the space bar goes down or up.
    wxPoint CursorCheckPoint() const;

    COVDoc* m_pDoc = nullptr;                 // not owned
    uint32_t m_nToolActive = 0;               // 1 while a tool is current
    CHalvicImageList m_imgsPanel;             // cells of "editview.png"
    CHalvicImageList m_imgsSelection;         // cells of "selection.png"
    wxPoint m_ptPanAnchor;                    // image point under the pointer when panning began
    CSprite* m_pToolPanel = nullptr;          // the current tool's property panel while it is a child; not owned
    CChannel8 m_chSelOutline;                 // outline of the selection at the composite rectangle's size
    uint32_t m_nOutlineOpacity = 2;           // largest selection value, 2..255
    CPanelSprite m_CommandPanel;
    CPanelSprite m_SelectionPanel;
    CSMenu m_ZoomMenu;
    CSMenu m_SelectionMenu;
    CSMenu m_ModifyMenu;
    bool m_bWheelZoomLock = false;
    CHalvicImage8 m_imgComposite;             // display composite, exactly the composite rectangle's size
    CRectI m_rcComposedSrc;                   // the shown part and ratio the composite was made of; ratio 0: none
    double m_dComposedRatio = 0;
    CSOverlay m_Overlay;
    CCursorSprite m_CursorSprite;
    wxSize m_sizeLastCanvas{0, 0};            // document canvas size at the last composite
    CHalvicImage8 m_imgViewThumb;             // reduced copy of the composite
    bool m_bViewThumbStale = false;           // the composite changed after the reduced copy was made
    CSScrollBar m_HScrollBar;
    CSScrollBar m_VScrollBar;
    CPreviewObject* m_pObject = nullptr;      // not owned
    wxPoint m_ptLastPointer;                  // last position handed to the tool
    bool m_bLeftHeld = false;                 // a left press offered to the tool is held
    uint32_t m_nBlinkPhase = 0;               // whole seconds of the last outline step
    bool m_bPluginPage = false;
    bool m_bSelectionShown = false;           // the document had a selection at the last composite (sprite lock)
    std::atomic<bool> m_bPictureExpected{false}; // the last UpdateView found a picture to show
    std::atomic<bool> m_bRefreshPending{false};  // a MSG_DOCUMENT_CHANGED is on its way
    wchar_t m_szZoomText[16] = {};
    std::function<void(int nMs)> m_fnPause;
};
