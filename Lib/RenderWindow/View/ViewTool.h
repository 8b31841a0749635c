// CViewTool: what every tool a zoomable view drives shares, whatever document the view shows: its identity (id,
// icon, name), the events the view hands it in show-area coordinates (the view point minus the show area's
// top-left) with harmless defaults, entering and leaving, the mouse capture through the view, the mapping between
// view points and document points, the overlay's redraw and the view's lock. Each document kind adapts it once: the
// editor's CPreviewObject and the mask workspace's CMaskTool name their view (GetHostView, GetHostOverlay) and the
// rounding of their mapping.
// Tools are never deleted through this interface (no virtual destructor); the view never owns its tool.
// Threads: OnRender runs on the render thread while the render pass holds the view's sprite lock; everything else
// on the main thread. A tool changes what its OnRender reads only while it holds that lock (LockView).
#pragma once

#include <mutex>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/sharedptr.h>

#include "Lib/RenderWindow/View/Overlay.h"

class CZoomableView;
struct SPRITE_MES;

class CViewTool : public ISOverlayDraw
{
public:
    // The name field, terminator included; an adapter may keep names shorter (StoreIdentity).
    static constexpr int MAX_NAME_CHARS = 256;

    // ---------------------------------------------------------------- the operations the view and its page call
    // Paints on the overlay's canvas (the show area's size, cleared before the call). Base: nothing.
    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override;
    // A press, release or double click: bLeft false for the right button. True: the event was taken. Base: not taken.
    virtual bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt);
    virtual bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt);
    virtual bool OnDbClick(bool bLeft, wxPoint pt, wxMouseEvent& evt);
    // bButtonDown: a press handed to the tool is held; ptLast: the previous point handed to it. Base: not taken.
    virtual bool OnMouseMove(wxMouseEvent& evt, bool bButtonDown, wxPoint ptLast, wxPoint pt);
    // Shift or Control went down or up; the event's modifiers say which are held. Base: not taken.
    virtual bool OnKeyStateChanged(wxKeyEvent& evt);
    // The tool became current; false refuses and no tool is current. Base: true.
    virtual bool OnEnterTool();
    // Another tool, or none, replaces it. Base: nothing.
    virtual void OnLeaveTool();
    // The window took the mouse away from a tool that held it. Base: nothing.
    virtual void OnLossCapture();
    // Messages from the tool's own controls and the algorithm worker's reports. Base: ignored.
    virtual void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes);
    // Stores the id, the icon (not owned) and the name (cut to MAX_NAME_CHARS - 3 characters and ".."). Base: true.
    virtual bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName);

    // ---------------------------------------------------------------- services for the tool
    // The overlay repaints, and calls OnRender, in the next frame.
    void SetRedrawFlag();
    // The tool holds the mouse: the view takes the window's capture and hands it every mouse event, also outside.
    void SetMouseCapture();
    void ReleaseMouseCapture();
    bool IsMouseCapture() const { return m_bCapture; }
    // A view point to a document point, without clamping (points beside the picture map beyond its edges), rounded
    // as the adapter chose. Without a view the point comes back unchanged.
    wxPoint ScreenToLogic(wxPoint pt) const;
    // A document point to a view point (the inverse, up to the rounding of the zoom).
    wxPoint LogicToScreen(wxPoint pt) const;
    // Holds the view's sprite lock while the caller changes what OnRender reads; holds nothing without a view.
    std::unique_lock<std::recursive_mutex> LockView() const;
    // The window's cursor by tool cursor type (ToolCursor.h).
    void SetCursor(int nType);

    unsigned int GetID() const { return m_nID; }
    CHalvicImage8* GetIcon() const { return m_pIcon; }
    const wchar_t* GetName() const { return m_szName; }

    unsigned int m_nID = 0;               // the tool's id, also its button's id
    CHalvicImage8* m_pIcon = nullptr;     // the button's icon; not owned
    wchar_t m_szName[MAX_NAME_CHARS] = {};// the display name, the button's tip
    bool m_bCapture = false;              // holds the mouse through the view

protected:
    // How a view point between two document pixels rounds. The editor's tools round to the nearest pixel with
    // floor(v + 0.5), so the half pixel beside the picture's left and top edges maps off the picture; the mask tools
    // keep the view's own truncation toward zero of v + 0.5.
    enum class Rounding
    {
        Nearest,
        TowardZero
    };

    explicit CViewTool(Rounding rounding) : m_rounding(rounding) {}
    ~CViewTool() = default;

    // The adapter's view and its overlay; null while the tool has none.
    virtual CZoomableView* GetHostView() const = 0;
    virtual CSOverlay* GetHostOverlay() const = 0;
    // Stores id, icon and the name cut to nNameChars (at most MAX_NAME_CHARS), terminator included.
    void StoreIdentity(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName, int nNameChars);

private:
    Rounding m_rounding;
};
