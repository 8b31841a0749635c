// CMaskTool: the interface and common state of every tool of the mask workspace. The mask view drives the current
// tool with mouse, key and message events (points in display-area coordinates) and lets it paint on its overlay each
// frame; the matting page selects tools and gives them the document and the view; the page that offers a tool
// creates it as its member and lends it the control that shows whether it is current. CMaskSelectTool adds the state
// of a selection being drawn, for the outline tools.
// Tools are members of their pages: never created or deleted through this interface (no virtual destructor).
// Threads: OnRender runs on the render thread while the render loop holds the view's sprite lock; everything else on
// the main thread. A tool changes what its OnRender reads only while it holds that lock (CSprite::Lock on m_pView).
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
#include "Lib/RenderWindow/View/Overlay.h"
#include "Src/Mask/Tools/MaskOutline.h"

class CMaskDoc;
class CMaskView;
class CSprite;
struct SPRITE_MES;

class CMaskTool : public ISOverlayDraw
{
public:
    // The name field, terminator included.
    static constexpr int NAME_CHARS = 256;
    // What the tool control is.
    static constexpr int CONTROL_NONE = 0;
    static constexpr int CONTROL_BUTTON = 1; // a CSButton
    static constexpr int CONTROL_PANEL = 2;  // a CPanelSprite whose item with the tool's id stands for the tool

    CMaskTool();

    // ---------------------------------------------------------------- the operations the view and the page call
    // Paints on the overlay's canvas (display-area coordinates, cleared to transparent before the call). Base: nothing.
    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override;
    // Mouse events in display-area coordinates; true when the tool took the event. Base: not taken.
    virtual bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt);
    virtual bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt);
    virtual bool OnDbClick(bool bLeft, wxPoint pt, wxMouseEvent& evt);
    // bButtonDown: a press handed to the tool is held; ptLast: the previous point handed to the tool.
    virtual bool OnMouseMove(wxMouseEvent& evt, bool bButtonDown, wxPoint ptLast, wxPoint pt);
    // Shift and Control pressed or released.
    virtual bool OnKeyStateChanged(wxKeyEvent& evt);
    // Other key presses with their key code, printable characters once more with their character code.
    virtual bool OnChar(unsigned short nCode);
    // The page gave the tool its document and view and makes it current; false selects no tool. Base: true.
    virtual bool OnEnterTool();
    // Messages from the tool's option bar and the algorithm worker's 10077. Base: nothing.
    virtual void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes);
    // Stores the id, the icon (not owned) and the name (cut to NAME_CHARS - 3 characters and ".."). Base: true.
    virtual bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName);
    // Another tool or none was installed. Base: nothing.
    virtual void OnLeaveTool();
    // The window took the mouse capture away. Base: nothing.
    virtual void OnLossCapture();
    // Base: 0; no mask tool overrides it.
    virtual int GetToolType();

    // ---------------------------------------------------------------- services for the tools
    // The view's overlay repaints (and calls OnRender) in the next frame.
    void SetRedrawFlag();
    // The tool holds the mouse: the view takes the window's capture and hands the tool every mouse event.
    void SetMouseCapture();
    void ReleaseMouseCapture();
    bool IsMouseCapture() const { return m_bCapture; }
    // A display-area point to the source pixel under it (may lie outside the image): shown left + (view x - image
    // left) / ratio + 0.5, truncated toward zero; so -0.9 source pixels gives 0 and -2.1 gives -1.
    wxPoint ScreenToLogic(wxPoint pt) const;
    // A source point to its display-area point: image left + (source x - shown left) x ratio + 0.5, truncated.
    wxPoint LogicToScreen(wxPoint pt) const;
    // Holds the view's sprite lock while the caller changes what OnRender reads; holds nothing without a view.
    std::unique_lock<std::recursive_mutex> LockView() const;
    // The window's cursor by tool cursor type (ToolCursor.h).
    void SetCursor(int nType);
    // Shows the tool as current or not on its control; unchecking a button also drops its pressed look.
    void CheckTool(bool bChecked);
    // The one way a mask tool draws a line on the overlay: the polyline through the points (display-area
    // coordinates) as a white line one pixel wide with a black line beside it on either side. The overlay is blended
    // normally over the photo (the compositor has no invert blend), so a white line alone would vanish on light
    // photos and a black one on dark photos; side by side one of the two always shows. bClosed joins the last point
    // to the first.
    static void DrawContrastLine(CHalvicImage8* pCanvas, const wxPoint* rgPoints, size_t nPoints, bool bClosed);

    // ---------------------------------------------------------------- state
    unsigned int GetID() const { return m_nID; }
    CHalvicImage8* GetIcon() const { return m_pIcon; }
    const wchar_t* GetName() const { return m_szName; }

    bool m_bCapture = false;                // the tool holds the mouse through the view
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

private:
    unsigned int m_nID = 0;
    CHalvicImage8* m_pIcon = nullptr; // a cell of the page's icon list; not owned
    wchar_t m_szName[NAME_CHARS] = {};
};

class CMaskSelectTool : public CMaskTool
{
public:
    // No selection in progress; true.
    bool OnEnterTool() override;
    // Ends a selection in progress through EndSelection, so the derived tool ends its own state too.
    void OnLeaveTool() override;
    // The selection ends and the mouse is released.
    virtual void EndSelection();
    // A selection begins: the selection channel is emptied and the mouse captured.
    virtual void BeginSelection();

    // ---------------------------------------------------------------- what the outline tools share
    // The outline in progress and the rubber band to the pointer, with the contrast line; nothing while idle.
    void DrawOutline(CHalvicImage8* pCanvas, const CMaskOutline& outline) const;
    // Closes the outline (under the view's lock) and rasterises it into m_chSelection at the working image's size;
    // true when the coverage is there to apply. False, with nothing to apply, for an outline the rasteriser refuses
    // (fewer than three distinct vertices: two clicks and a double click), without a document or without memory.
    bool CloseIntoSelection(CMaskOutline& outline);
    // The pointer (display-area point) moved during an outline: a traced outline takes it as a vertex when far enough
    // from the last; for a clicked one the view scrolls toward a pointer beyond its edges and the near-start mark
    // follows the closing tolerance at the view's zoom (at 1:1 without a view). Changed under the view's lock.
    void TrackOutline(CMaskOutline& outline, wxPoint pt);

    bool m_bSelecting = false;
    CChannel8 m_chSelection; // the selection being drawn; empty after construction

protected:
    ~CMaskSelectTool() = default;
};
