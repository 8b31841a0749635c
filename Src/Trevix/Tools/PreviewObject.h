// CPreviewObject: the object an edit view drives as its current object (every editor tool is one): the editor's
// adapter of the shared tool base (ViewTool.h), which names the edit view as the host and rounds view points to the
// nearest document pixel. The view hands it the mouse and keys in show-area coordinates, lets it paint the overlay
// that lies on the show area, and asks whether it holds the mouse. Every handler has a harmless default, so an object
// overrides only what it needs; a true answer means the event was taken and the view goes no further.
// Objects are never deleted through this interface (no virtual destructor); the view never owns its object.
// Coordinates: view points (the overlay's pixels: the view's client point minus the show area's top-left), document
// points (canvas pixels) and layer points (document point minus the layer's offset); ScreenToLogic and
// LogicToScreen convert between the first two.
// Threads: OnRender on the render thread during the edit view's render pass, which holds the view's sprite lock
// while it paints the view and its overlay child; an object changes what its OnRender reads (point lists, shapes)
// only while it holds that same lock (LockView). Everything else runs on the main thread.
#pragma once

#include <wx/event.h>
#include <wx/gdicmn.h>

#include "Lib/RenderWindow/View/ViewTool.h"

class CSEditView;

class CPreviewObject : public CViewTool
{
public:
    // What GetToolType answers: a plain preview object, a tool, a selection tool.
    static constexpr unsigned int TYPE_PREVIEW = 0;
    static constexpr unsigned int TYPE_TOOL = 10000;
    static constexpr unsigned int TYPE_SELECT_TOOL = 11000;

    CPreviewObject() : CViewTool(Rounding::Nearest) {}

    // ---------------------------------------------------------------- what the edit view adds to the shared events
    // bKeyDown: nCode is a key code from a key press; otherwise a typed character (cut to 16 bits). Base: not taken.
    virtual bool OnChar(unsigned short nCode, bool bKeyDown, wxKeyEvent& evt);
    // True while the object must stay current. Base: m_bDisable.
    virtual bool InDisable();
    // Slots the palette may use; the view calls neither. Base: true, nothing.
    virtual bool OnEnter();
    virtual void OnLeave();
    // TYPE_PREVIEW, TYPE_TOOL or TYPE_SELECT_TOOL. Base: TYPE_PREVIEW.
    virtual unsigned int GetToolType();

    // The window's cursor by tool cursor type (ToolCursor.h); each picture carries its own hot spot, so the point is
    // not used.
    using CViewTool::SetCursor;
    void SetCursor(int nType, wxPoint /*ptHotSpot*/) { CViewTool::SetCursor(nType); }

    bool m_bDisable = false;             // refuses to be replaced as the current object
    CSEditView* m_pEditView = nullptr;   // the view that made the object current last; not owned

protected:
    ~CPreviewObject() = default;
    CZoomableView* GetHostView() const override;
    CSOverlay* GetHostOverlay() const override;
};
