// Pointer input through the X server for the window tests of the tools and the panels: a move that is sent again
// until the window has seen it, input at document points of an editor page's view (each step waited for until the
// view has seen it; a press that GTK would take for the second half of a double click waits that out), and a helper
// that lets the window paint a frame of the view as it is now. Main thread only.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <wx/settings.h>
#include <wx/time.h>
#include <wx/uiaction.h>

#include "Src/Trevix/Edit/EditView.h"
#include "Src/Trevix/Tools/Tool.h"
#include "Tests/Support/TestRenderWindow.h"

// Moves the pointer to the screen point until fnSeen says the window has seen it there. A motion sent just after the
// window came up is now and then lost before it reaches the sprite under it (the pointer is where it was sent, the
// sprite never hears of it); it is sent again, by way of the pixel beside, while fnSeen is false.
inline bool MovePointerUntil(wxUIActionSimulator& sim, wxPoint ptScreen, const std::function<bool()>& fnSeen)
{
    constexpr int TRIES = 3;
    constexpr int WAIT_MS = 3000;
    for (int nTry = 0; nTry < TRIES; ++nTry)
    {
        if (nTry > 0 && !sim.MouseMove(ptScreen + wxPoint(1, 0)))
            return false;
        if (!sim.MouseMove(ptScreen))
            return false;
        if (CTestRenderWindow::PumpUntil(fnSeen, WAIT_MS))
            return true;
    }
    return false;
}

class CDocumentMouse
{
public:
    CDocumentMouse(CTestRenderWindow& window, CSEditView& view, CTool& tool)
        : m_window(window), m_view(view), m_tool(tool)
    {
    }
    // The show-area point of a document point (what the view records as the last pointer).
    wxPoint ShowPoint(wxPoint ptDoc) const { return m_tool.LogicToScreen(ptDoc); }
    // The pointer goes to the show-area point. When it is there already it steps one pixel aside first: the X server
    // reports no motion to where the pointer is, and the tool finds what lies under the pointer (a handle, a corner)
    // only from a motion.
    bool MoveToShowPoint(wxPoint ptShow)
    {
        if (m_view.GetLastPointer() == ptShow && !Reach(ptShow + wxPoint(1, 0)))
            return false;
        return Reach(ptShow);
    }
    bool MoveTo(wxPoint ptDoc) { return MoveToShowPoint(ShowPoint(ptDoc)); }
    // Press at a, move there in steps, release at b.
    bool Drag(wxPoint a, wxPoint b)
    {
        if (!MoveTo(a) || !Press() || !CTestRenderWindow::PumpUntil([&] { return m_view.IsLeftHeld(); }))
            return false;
        constexpr int STEPS = 4;
        for (int i = 1; i <= STEPS; ++i)
            if (!MoveTo(a + (b - a) * i / STEPS))
                return false;
        return m_sim.MouseUp() && CTestRenderWindow::PumpUntil([&] { return !m_view.IsLeftHeld(); });
    }
    bool Click() { return Press() && m_sim.MouseUp(); }
    bool DoubleClick()
    {
        NotePress();
        return m_sim.MouseDblClick();
    }

private:
    bool Reach(wxPoint ptShow)
    {
        const wxPoint ptClient = ptShow + m_view.GetRectShow().GetTopLeft();
        return MovePointerUntil(m_sim, m_window.ClientToScreen(m_view.ClientToTop(ptClient)),
                                [&] { return m_view.GetLastPointer() == ptShow; });
    }
    // GTK makes a press into a double click when it comes within the double-click time and distance of the press
    // before (a corner dragged from where the rubber band started, say): such a press waits that time out first.
    bool Press()
    {
        const int nDistance = std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_X), MIN_DCLICK_DISTANCE);
        const int nTime = std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC), MIN_DCLICK_MSEC);
        const wxPoint d = m_view.GetLastPointer() - m_ptPress;
        if (m_nPressAt != 0 && std::abs(d.x) <= nDistance && std::abs(d.y) <= nDistance)
        {
            // The server stamps a press when it takes it, which may be a while after it was sent: twice the time.
            const wxLongLong nFree = m_nPressAt + 2 * nTime;
            if (!CTestRenderWindow::PumpUntil([&] { return wxGetLocalTimeMillis() > nFree; }))
                return false;
        }
        NotePress();
        return m_sim.MouseDown();
    }
    void NotePress()
    {
        m_ptPress = m_view.GetLastPointer();
        m_nPressAt = wxGetLocalTimeMillis();
    }

    // What GTK uses when its settings give nothing.
    static constexpr int MIN_DCLICK_DISTANCE = 5;
    static constexpr int MIN_DCLICK_MSEC = 400;

    CTestRenderWindow& m_window;
    CSEditView& m_view;
    CTool& m_tool;
    wxUIActionSimulator m_sim;
    wxPoint m_ptPress;     // show point of the last press
    wxLongLong m_nPressAt; // when it was sent; 0 before the first
};

// Lets the window compose and paint a frame with the view and its overlay as they are now.
inline bool ShowViewFrame(CTestRenderWindow& window, CSEditView& view)
{
    const uint64_t nPaints = window.GetPaintCount();
    view.SetRedrawFlag();
    view.GetOverlay().SetRedrawFlag();
    return CTestRenderWindow::PumpUntil([&] { return window.GetPaintCount() > nPaints + 1; });
}
