// CMaskTool: the interface and common state of every tool of the mask workspace, the mask workspace's adapter of the
// shared tool base (ViewTool.h): the mask view is the host, and view points map to image pixels with the view's own
// truncation. The mask view drives the current tool with mouse, key and message events (points in display-area
// coordinates) and lets it paint on its overlay each frame; the matting page selects tools and gives them the document
// and the view; the page that offers a tool creates it as its member and lends it the control that shows whether it
// is current. CMaskSelectTool adds the state of a selection being drawn, for the outline tools.
// Tools are members of their pages: never created or deleted through this interface (no virtual destructor).
// Threads: OnRender runs on the render thread while the render loop holds the view's sprite lock; everything else on
// the main thread. A tool changes what its OnRender reads only while it holds that lock (LockView).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/sharedptr.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/View/ViewTool.h"
#include "Src/Mask/Tools/MaskOutline.h"

class CMaskDoc;
class CMaskView;
class CSprite;
struct SPRITE_MES;

class CMaskTool : public CViewTool
{
public:
    // What the tool control is.
    static constexpr int CONTROL_NONE = 0;
    static constexpr int CONTROL_BUTTON = 1; // a CSButton
    static constexpr int CONTROL_PANEL = 2;  // a CPanelSprite whose item with the tool's id stands for the tool

    CMaskTool();

    // ---------------------------------------------------------------- what the mask view adds to the shared events
    // Other key presses with their key code, printable characters once more with their character code.
    virtual bool OnChar(unsigned short nCode);
    // Base: 0; no mask tool overrides it.
    virtual int GetToolType();

    // ---------------------------------------------------------------- services for the tools
    // Shows the tool as current or not on its control; unchecking a button also drops its pressed look.
    void CheckTool(bool bChecked);
    // The one way a mask tool draws a line on the overlay: the polyline through the points (display-area
    // coordinates) as a white line one pixel wide with a black line beside it on either side. The overlay is blended
    // normally over the photo (the compositor has no invert blend), so a white line alone would vanish on light
    // photos and a black one on dark photos; side by side one of the two always shows. bClosed joins the last point
    // to the first.
    static void DrawContrastLine(CHalvicImage8* pCanvas, const wxPoint* rgPoints, size_t nPoints, bool bClosed);

    // ---------------------------------------------------------------- state
    CMaskDoc* m_pDoc = nullptr;             // given by the page when the tool is selected; not owned
    CMaskView* m_pView = nullptr;           // given with m_pDoc; not owned
    CSprite* m_pToolControl = nullptr;      // the button or panel standing for the tool; not owned
    int m_nControlKind = CONTROL_NONE;
    bool m_bShowOrgOnMove = false;          // moves over the image show the original (stroke, seed, picker, outlines)
    std::atomic<int64_t> m_nLastMoveTime{0}; // the view's clock (microseconds) at the last move over the image; the
                                             // main thread writes it, the render hook reads it
    CSprite* m_pOptionBar = nullptr;        // the tool's own controls, shown in the view's top bar while current

protected:
    ~CMaskTool() = default;
    CZoomableView* GetHostView() const override;
    CSOverlay* GetHostOverlay() const override;
};

class CMaskSelectTool : public CMaskTool
{
public:
    // No selection in progress; true.
    bool OnEnterTool() override;
    // Ends a selection in progress through EndSelection, so the derived tool ends its own state too.
    void OnLeaveTool() override;
    // Escape drops an outline in progress and is taken also while idle; other keys are not taken.
    bool OnChar(unsigned short nCode) override;
    // Closes the outline when it has a vertex. Always true.
    bool OnDbClick(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // The outline so far and the rubber band to the pointer, with the tools' contrast line; nothing while idle. The
    // canvas arrives cleared, and the render thread holds the view's lock, so the outline stands still meanwhile.
    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override;
    // The selection ends and the mouse is released.
    virtual void EndSelection();
    // A selection begins: the outline begins (clicked or traced, as it says), the selection channel is emptied and
    // the mouse captured.
    virtual void BeginSelection();

    // ---------------------------------------------------------------- what the outline tools share
    // Closes the outline (under the view's lock) and rasterises it into m_chSelection at the working image's size;
    // true when the coverage is there to apply. False, with nothing to apply, for an outline the rasteriser refuses
    // (fewer than three distinct vertices: two clicks and a double click), without a document or without memory.
    bool CloseIntoSelection();
    // The pointer (display-area point) moved during an outline: a traced outline takes it as a vertex when far enough
    // from the last; for a clicked one the view scrolls toward a pointer beyond its edges and the near-start mark
    // follows the closing tolerance at the view's zoom (at 1:1 without a view). Changed under the view's lock. Then
    // the cursor follows and the overlay repaints.
    void TrackOutline(wxPoint pt);
    // The right button during an outline: takes back the last vertex; taking back the only one drops the outline.
    void TakeBackVertex();
    // Whether a press starts a trace (and which cursors show), under the view's lock.
    void SetFreeHand(bool bFreeHand);
    // The cursor type the tool shows now. Base: the outline's.
    virtual int GetCursorType() const;
    void UpdateCursor();
    // Shift and Control as held after a key event: the release of a key itself still reports it among the
    // modifiers, so the key's own event decides for it.
    static void HeldKeys(const wxKeyEvent& evt, bool* pShift, bool* pCtrl);

    const CMaskOutline& GetOutline() const { return m_Outline; }

    bool m_bSelecting = false;
    CChannel8 m_chSelection; // the selection being drawn; empty after construction

protected:
    ~CMaskSelectTool() = default;
    // The outline in progress dropped without being applied: the mouse let go.
    virtual void DropOutline();

    CMaskOutline m_Outline; // changed only under the view's sprite lock (OnRender reads it)
};
