// An editor page on a real test window, for the GUI tests of the edit view: a main window that answers nothing (the
// page never asks in these tests), the page made over the window's whole client area with a document of one layer,
// and at the end the page taken off and freed while the window lives (its view's menus belong to the window), then
// the window closed; pointer input through the X server (sent again while the window has not seen it) at screen
// points and at document points of the view, and a frame of the view painted on request. Main thread.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <wx/settings.h>
#include <wx/time.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Tools/Tool.h"
#include "Tests/Support/TestRenderWindow.h"

class CQuietEditHost : public IEditPageHost
{
public:
    int GetStartMode() const override { return 0; }
    int AskUser(const wxString& /*szText*/, int /*nIcon*/, int /*nButtons*/) override { return ANSWER_NONE; }
    void ResetTool() override {}
    CSEditPage* GetCurEditingPage() override { return m_pPage; }
    void ShowPage(CSTabPage* /*pPage*/) override {}
    void SaveResultToPlugin(const CHalvicImage16& /*image*/) override {}

    CSEditPage* m_pPage = nullptr; // the page OpenEditPage made
};

// The page with the layer as its document, on the window; null (the test failed) when it cannot be made.
inline std::unique_ptr<CSEditPage> OpenEditPage(CTestRenderWindow& window, IEditPageHost& host,
                                                const CHalvicImage16& layer)
{
    auto pPage = std::make_unique<CSEditPage>(L"photo.jpg", &host);
    if (pPage->GetDoc().AddImageLayer(&layer, L"background", -1) != 1)
    {
        ADD_FAILURE() << "the document was not made";
        return nullptr;
    }
    const wxSize size = window.GetClientSize();
    if (!pPage->Create(nullptr, &window, 1000, wxRect(0, 0, size.x, size.y), 2))
    {
        ADD_FAILURE() << "the page was not created";
        return nullptr;
    }
    pPage->MoveSprite(0, 0, size.x, size.y);
    window.AddTopSprite(pPage.get());
    if (auto* pQuiet = dynamic_cast<CQuietEditHost*>(&host))
        pQuiet->m_pPage = pPage.get();
    return pPage;
}

// Takes the page off the window and frees it, then closes the window. fnBeforeClose frees what still draws on the
// window (the tools' panels) while it stands.
inline void CloseEditPage(wxWeakRef<CTestRenderWindow>& pWindow, std::unique_ptr<CSEditPage>& pPage,
                          const std::function<void()>& fnBeforeClose = {})
{
    pWindow->RemoveMe(pPage.get());
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return !pWindow->IsTopSprite(pPage.get()); }));
    pPage->Free(true);
    pPage.reset();
    if (fnBeforeClose)
        fnBeforeClose();
    pWindow->Close(true);
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return !pWindow; }));
}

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

// Input at document points of the page's view through the X server, each step waited for until the view has seen it.
// A press that GTK would take for the second half of a double click waits that out.
class CDocumentPointer
{
public:
    CDocumentPointer(CTestRenderWindow& window, CSEditView& view, CTool& tool)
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

// Lets the window compose and paint a frame with the view and its overlay as they are now; false on the watchdog.
inline bool ShowEditFrame(CTestRenderWindow& window, CSEditView& view)
{
    const uint64_t nPaints = window.GetPaintCount();
    view.SetRedrawFlag();
    view.GetOverlay().SetRedrawFlag();
    return CTestRenderWindow::PumpUntil([&] { return window.GetPaintCount() > nPaints + 1; });
}
