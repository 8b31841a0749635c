// An editor page on a real test window, for the GUI tests of the edit view: a main window that answers nothing (the
// page never asks in these tests), the page made over the window's whole client area with a document of one layer,
// and at the end the page taken off and freed while the window lives (its view's menus belong to the window), then
// the window closed. Main thread.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Edit/EditPage.h"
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

// Takes the page off the window and frees it, then closes the window.
inline void CloseEditPage(wxWeakRef<CTestRenderWindow>& pWindow, std::unique_ptr<CSEditPage>& pPage)
{
    pWindow->RemoveMe(pPage.get());
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return !pWindow->IsTopSprite(pPage.get()); }));
    pPage->Free(true);
    pPage.reset();
    pWindow->Close(true);
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return !pWindow; }));
}

// Input at document points through the X server, each step waited for until the view has seen it.
class CDocumentPointer
{
public:
    CDocumentPointer(CTestRenderWindow& window, CSEditView& view, CTool& tool)
        : m_window(window), m_view(view), m_tool(tool)
    {
    }
    bool MoveTo(wxPoint ptDoc)
    {
        const wxPoint ptShow = m_tool.LogicToScreen(ptDoc);
        const wxPoint ptClient = ptShow + m_view.GetRectShow().GetTopLeft();
        return m_sim.MouseMove(m_window.ClientToScreen(m_view.ClientToTop(ptClient))) &&
               CTestRenderWindow::PumpUntil([&] { return m_view.GetLastPointer() == ptShow; });
    }
    // Press at a, move there in steps, release at b.
    bool Drag(wxPoint a, wxPoint b)
    {
        if (!MoveTo(a) || !m_sim.MouseDown() || !CTestRenderWindow::PumpUntil([&] { return m_view.IsLeftHeld(); }))
            return false;
        constexpr int STEPS = 4;
        for (int i = 1; i <= STEPS; ++i)
            if (!MoveTo(a + (b - a) * i / STEPS))
                return false;
        return m_sim.MouseUp() && CTestRenderWindow::PumpUntil([&] { return !m_view.IsLeftHeld(); });
    }

private:
    CTestRenderWindow& m_window;
    CSEditView& m_view;
    CTool& m_tool;
    wxUIActionSimulator m_sim;
};

// Lets the window compose and paint a frame with the view and its overlay as they are now; false on the watchdog.
inline bool ShowEditFrame(CTestRenderWindow& window, CSEditView& view)
{
    const uint64_t nPaints = window.GetPaintCount();
    view.SetRedrawFlag();
    view.GetOverlay().SetRedrawFlag();
    return CTestRenderWindow::PumpUntil([&] { return window.GetPaintCount() > nPaints + 1; });
}
