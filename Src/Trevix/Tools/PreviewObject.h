// CPreviewObject: the object an edit view drives as its current object (every editor tool is one). The view hands it
// the mouse and keys in show-area coordinates (the view point minus the show area's top-left), lets it paint the
// overlay that lies on the show area, and asks whether it holds the mouse. Every handler has a harmless default, so
// an object overrides only what it needs; a true answer means the event was taken and the view goes no further.
// Objects are never deleted through this interface (no virtual destructor); the view never owns its object.
// Coordinates: view points (the overlay's pixels: the view's client point minus the show area's top-left), document
// points (canvas pixels) and layer points (document point minus the layer's offset); ScreenToLogic and
// LogicToScreen convert between the first two.
// Threads: OnRender on the render thread during the edit view's render pass, which holds the view's sprite lock
// while it paints the view and its overlay child; an object changes what its OnRender reads (point lists, shapes)
// under that same lock (m_pEditView->m_csLock). Everything else runs on the main thread.
#pragma once

#include <wx/event.h>
#include <wx/gdicmn.h>

#include "Lib/RenderWindow/View/Overlay.h"

class CSEditView;

class CPreviewObject : public ISOverlayDraw
{
public:
    // What GetToolType answers: a plain preview object, a tool, a selection tool.
    static constexpr unsigned int TYPE_PREVIEW = 0;
    static constexpr unsigned int TYPE_TOOL = 10000;
    static constexpr unsigned int TYPE_SELECT_TOOL = 11000;

    CPreviewObject() = default;

    // ---------------------------------------------------------------- the operations the view and the palette call
    // Paints on the overlay's canvas (the show area's size, all bytes zero on entry). Base: nothing.
    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override;
    // A press or release: bLeft false for the right button. Base: not taken.
    virtual bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt);
    virtual bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt);
    // A left double click; the view ignores the answer. Base: not taken.
    virtual bool OnDbClick(bool bLeft, wxPoint pt, wxMouseEvent& evt);
    // bLeftDown: a left press handed to the object is held; ptLast: the previous point the view recorded.
    virtual bool OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt);
    // Shift or Control went down or up; the event's modifiers say which are held. Base: not taken.
    virtual bool OnKeyStateChanged(wxKeyEvent& evt);
    // bKeyDown: nCode is a key code from a key press; otherwise a typed character (cut to 16 bits). Base: not taken.
    virtual bool OnChar(unsigned short nCode, bool bKeyDown, wxKeyEvent& evt);
    // True while the object must stay current. Base: m_bDisable.
    virtual bool InDisable();
    // Slots the palette may use; the view calls neither. Base: true, nothing.
    virtual bool OnEnter();
    virtual void OnLeave();
    // The window took the mouse away from an object that held it. Base: nothing.
    virtual void OnLossCapture();
    // TYPE_PREVIEW, TYPE_TOOL or TYPE_SELECT_TOOL. Base: TYPE_PREVIEW.
    virtual unsigned int GetToolType();

    // ---------------------------------------------------------------- services for the object
    // The object holds the mouse: the view takes the window's capture and hands the object every mouse event, also
    // over the view's panels and outside the view. Needs m_pEditView.
    void SetMouseCapture();
    void ReleaseMouseCapture();
    bool IsMouseCapture() const { return m_bCapture; }
    // The overlay repaints, and calls OnRender, in the next frame; nothing else repaints it.
    void SetRedrawFlag();
    // A view point to a document point, without clamping: points left of or above the picture give negative
    // document points, points right of or below it points at or beyond the canvas size. Without a view the point
    // comes back unchanged.
    wxPoint ScreenToLogic(wxPoint pt) const;
    // A document point to a view point (the inverse, up to the rounding of the zoom).
    wxPoint LogicToScreen(wxPoint pt) const;
    // The window's cursor by tool cursor type (ToolCursor.h); each picture carries its own hot spot, so the point is
    // not used.
    void SetCursor(int nType, wxPoint ptHotSpot);

    bool m_bDisable = false;             // refuses to be replaced as the current object
    bool m_bCapture = false;             // holds the mouse through the view
    CSEditView* m_pEditView = nullptr;   // the view that made the object current last; not owned

protected:
    ~CPreviewObject() = default;
};
