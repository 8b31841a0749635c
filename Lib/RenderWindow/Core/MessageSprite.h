// CMessageSprite: the sprite that takes part in input and messaging; every page, view, dialog and control derives
// from it. The default input handlers pass an event on to the message-sprite child under the point (in that child's
// coordinates), so an event entering at a top-level sprite travels down the tree until a sprite handles it. All
// handlers run on the main thread.
#pragma once

#include <wx/event.h>
#include <wx/sharedptr.h>

#include "Lib/RenderWindow/Core/AnimationSprite.h"

struct SPRITE_MES;

class CMessageSprite : public CAnimationSprite
{
public:
    CMessageSprite();
    ~CMessageSprite() override;

    // --- Input handlers; the defaults forward to the child under the point ---
    virtual void OnHorizontalWheel(wxPoint pt, short delta); // pt passed on unchanged
    virtual void OnTrackZoom(wxPoint pt, double factor);
    virtual void OnMouseWheel(wxPoint pt, short delta);
    virtual void OnMouseMove(wxPoint pt, wxMouseEvent& evt);
    virtual void OnLButtonDown(wxPoint pt, wxMouseEvent& evt);
    virtual void OnLButtonUp(wxPoint pt, wxMouseEvent& evt);
    virtual void OnRButtonDown(wxPoint pt, wxMouseEvent& evt);
    virtual void OnRButtonUp(wxPoint pt, wxMouseEvent& evt);
    virtual void OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt);
    // Keys: the defaults do nothing.
    virtual void OnChar(wxKeyEvent& evt);
    virtual void OnKeyDown(wxKeyEvent& evt);
    virtual void OnKeyUp(wxKeyEvent& evt);
    // Asks the child under pt; with none there, sets the window's standard arrow cursor and answers true.
    virtual bool OnSetCursor(wxPoint pt);
    // Offers a native menu update to each message-sprite child in order; true at the first that handles it.
    virtual bool OnUpdateMenu(wxUpdateUIEvent& evt);
    virtual void OnMenuBarPopup(wxMenuEvent& evt);
    virtual void OnEnterWindow(wxPoint pt, wxMouseEvent& evt);
    virtual bool OnDirectCallback(unsigned int n1, unsigned int n2, unsigned int n3);
    // Whether the sprite takes the keyboard focus; the base does not.
    virtual bool AcceptFocus();
    // Whether the focus indicator is drawn around the sprite; the base answers AcceptFocus().
    virtual bool ShowFocus();
    virtual void OnLossMouseCapture();
    // Whether the sprite's capture is to be kept while the mouse is far outside it (the periodic capture check
    // drops other captures then): a drag that moves the window itself leaves the window behind the pointer on a busy
    // machine, and its release must still reach the sprite. The base answers false.
    virtual bool HoldsCaptureOutside() const;
    // Handles a delivered message; true when handled. The base handles the repaint message (redraw flag set and the
    // message passed to every message-sprite child); every other id answers false.
    virtual bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes);
    // Drag and drop: the child under pt answers; false when there is none.
    virtual bool OnDragOver(wxPoint pt);
    virtual bool OnDropFile(wxPoint pt, const wxArrayString& files);

    // The topmost message-sprite child under a client point that is visible with its ancestors and not removed;
    // later (upper) children win, plain sprites are transparent to input. Null when none.
    CMessageSprite* GetSpriteUnderCursor(const wxPoint& pt) const;

    // Shows or clears the focus look, passed on to the child that follows this sprite's focus state (every
    // message-sprite child until one is chosen). Setting the state it already has changes nothing. Always true.
    bool Focus(bool bFocus);
    void Enable(bool bEnable);
    bool IsEnable() const { return m_bEnable; }

    // Asks the window to deliver every mouse event to this sprite until released, or to stop doing so.
    void SetMouseCapture();
    void ReleaseMouseCapture();
    // Queues a message to this sprite from any thread (see CRenderCore::PostMessage).
    void PostMessage(unsigned int nMessage, unsigned long long wParam, long long lParam, CMessageSprite* pFrom);
    // Queues a message from this sprite to its parent when the parent is a message sprite (controls notify only
    // such parents); false, and nothing queued, otherwise.
    bool PostToParent(unsigned int nMessage, unsigned long long wParam, long long lParam);

    bool m_bFocus = false;     // shows the keyboard focus
    int m_nFocusChild = -1;    // index of the child that follows the focus state; -1 none chosen yet
    std::atomic<bool> m_bEnable{true}; // accepts input
};
