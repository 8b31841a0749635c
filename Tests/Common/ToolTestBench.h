// The bench the editor tool tests drive a tool on: a real editor page with its edit view, palette and document on
// the headless window (EditPageFixture's harness and recording main window), the view at a chosen zoom ratio and
// shown part, the tool registry created with test tools in place of rows (CRegisteredTools), answers for the message
// boxes a tool opens, and a stepped algorithm worker that the dialogs and progress boxes run their jobs on. Tools are
// tested against the real view this way, never against a second implementation of it.
// Only test executables that link the shell compile it (ToolTestBench.cpp is added to them, not to TestCommon).
// Main thread only.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Src/Trevix/Tools/ToolManagement.h"
#include "Tests/Support/SteppedWorker.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"

// For its lifetime g_Tools is created, with the given tools in place of the rows of their ids (each marked built),
// every other row its own shell, and the start-up lines collected instead of logged. At its end the registration is
// emptied and every row is the table's again. A test tool's panel belongs to the test: it is not freed here.
class CRegisteredTools
{
public:
    using ROW = std::pair<unsigned int, CTool*>;
    // bCreate false: the rows are replaced but g_Tools is not created (the test creates it itself). The tools make
    // their panels on pPanelWnd until its end (null: on the window set before, else the main window).
    explicit CRegisteredTools(std::initializer_list<ROW> rows = {}, bool bCreate = true,
                              CRenderCore* pPanelWnd = nullptr);
    ~CRegisteredTools();
    CRegisteredTools(const CRegisteredTools&) = delete;
    CRegisteredTools& operator=(const CRegisteredTools&) = delete;

    // Whether g_Tools.Create succeeded.
    bool IsCreated() const { return m_bCreated; }
    // The start-up lines written since construction (or since ClearLog).
    const std::vector<std::wstring>& LogLines() const { return m_rgLog; }
    void ClearLog() { m_rgLog.clear(); }

private:
    std::vector<ROW> m_rgRows;
    std::vector<std::wstring> m_rgLog;
    bool m_bCreated = false;
    bool m_bSetPanelWnd = false;
};

class ToolTestBench : public EditPageFixture
{
protected:
    static constexpr int PAGE_W = 1200;
    static constexpr int PAGE_H = 800;

    ToolTestBench();
    ~ToolTestBench() override;

    // The page (PAGE_W x PAGE_H, start mode nStartMode) whose document has a ramp background of iw x ih; the registry
    // is created first with the given rows, so the palette's buttons carry the tools. Null when it cannot be made.
    CSEditPage* OpenBench(uint32_t iw, uint32_t ih, std::initializer_list<CRegisteredTools::ROW> rows = {},
                          int nStartMode = 0);
    // The view at the ratio with the shown part's top-left at the source point; false without a picture.
    bool SetView(double dRatio, wxPoint srcTopLeft);

    CSEditView& View() { return m_pPage->GetView(); }
    COVDoc& Doc() { return m_pPage->GetDoc(); }
    CSToolPage& Palette() { return m_pPage->GetToolPage(); }
    CPanelSprite& PalettePanel() { return m_pPage->GetToolPage().GetPanel(); }
    // Clicks the palette's button through the window's input (press, release) and delivers what that posts.
    void ClickPaletteButton(unsigned int nID);
    // The next modal message box (or any modal loop) a handler opens is closed with the button of this id.
    void AnswerNextMessageBox(int nButton);
    // The page goes (tools put away first), then the registry.
    void TearDown() override;

    std::unique_ptr<CRegisteredTools> m_pTools;
    std::unique_ptr<CSteppedWorker> m_pWorker; // the dialogs' and progress boxes' worker while the bench lives
};
