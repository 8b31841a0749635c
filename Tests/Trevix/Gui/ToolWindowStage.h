// The stage of the window tests that work on the picture with the tools and the panels: a 1200 x 800 render window on
// the X display with the program's tools registered, an editor page over it holding the photo with its first step
// "open" recorded, and the window active (input through the X server reaches an active window only); on request a
// running algorithm worker as g_AThread. At the end the page leaves the window, the worker stops and the window
// closes, also after a failed assertion. Main thread only.
#pragma once

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Trevix/Edit/Panels/ToolPage.h"
#include "Tests/Common/ToolTestBench.h"
#include "Tests/Trevix/Gui/EditPageOnWindow.h"

class CToolWindowStage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the window needs a display (the tests run under xvfb-run)";
    }
    void TearDown() override
    {
        // A tool put away with the page may wait for the worker; the worker stops before the window it posts to
        // closes, and the tools' panels are freed while the window they draw on still stands.
        auto stopWorker = [&] {
            if (m_pWorker)
                m_pWorker->Stop();
            m_pWorker.reset();
        };
        if (m_pWindow && m_pPage)
            CloseEditPage(m_pWindow, m_pPage, [&] {
                stopWorker();
                m_pTools.reset();
            });
        stopWorker();
        m_pTools.reset();
    }

    // Opens the window and the page on the photo; false (with the failure reported) at the first step that fails.
    bool OpenPhoto(const CHalvicImage16& photo)
    {
        m_pWindow = CTestRenderWindow::Open(wxSize(1200, 800));
        if (!m_pWindow)
            return false;
        m_pTools = std::make_unique<CRegisteredTools>();
        if (!m_pTools->IsCreated())
        {
            ADD_FAILURE() << "the tools were not created";
            return false;
        }
        m_pPage = OpenEditPage(*m_pWindow, m_host, photo);
        if (!m_pPage)
            return false;
        if (!CTestRenderWindow::PumpUntil([&] { return m_pWindow->IsActivatedWindow(); }))
        {
            ADD_FAILURE() << "the window never became active";
            return false;
        }
        if (!m_pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0))
        {
            ADD_FAILURE() << "the opening was not recorded";
            return false;
        }
        return true;
    }
    // A running algorithm worker posting to the window, as g_AThread; false (with the failure reported) when it
    // cannot start. Call after OpenPhoto.
    bool StartWorker()
    {
        m_pWorker = std::make_unique<CAlgorithmThread>(m_pWindow.get());
        if (!m_pWorker->Start())
        {
            ADD_FAILURE() << "the algorithm worker did not start";
            m_pWorker.reset();
            return false;
        }
        g_AThread = m_pWorker.get();
        return true;
    }
    // The registered tool of the id as its class, made current on the page.
    template <class TTool>
    TTool& TakeTool(unsigned int nID)
    {
        auto& tool = static_cast<TTool&>(*g_Tools.GetTool(nID));
        m_pPage->GetToolPage().SelectTool(&tool);
        return tool;
    }

    // The registered tool of the id, chosen as a user does: a click through the X server on its palette button. Null
    // (with the failure reported) when the click did not make it current.
    template <class TTool>
    TTool* ChooseOnPalette(unsigned int nID)
    {
        CPanelSprite& palette = m_pPage->GetToolPage().GetPanel();
        const std::shared_ptr<_PANEL_ITEM_> pItem = palette.GetItem(nID);
        if (!pItem)
        {
            ADD_FAILURE() << "no palette button " << nID;
            return nullptr;
        }
        const wxRect& rc = pItem->rect;
        const wxPoint ptWindow = palette.ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2));
        auto* pTool = static_cast<TTool*>(g_Tools.GetTool(nID));
        wxUIActionSimulator sim;
        if (!sim.MouseMove(m_pWindow->ClientToScreen(ptWindow)) || !sim.MouseClick() ||
            !CTestRenderWindow::PumpUntil([&] { return m_pPage->GetView().GetObject() == pTool; }))
        {
            ADD_FAILURE() << "the click on palette button " << nID << " did not make its tool current";
            return nullptr;
        }
        return pTool;
    }

    wxWeakRef<CTestRenderWindow> m_pWindow;
    std::unique_ptr<CRegisteredTools> m_pTools;
    CQuietEditHost m_host;
    std::unique_ptr<CSEditPage> m_pPage;
    std::unique_ptr<CAlgorithmThread> m_pWorker;
};
