// The tool tests' bench: the registry with test tools, the page and view, answers for modal boxes, the worker.
#include "Tests/Common/ToolTestBench.h"

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

// ==================================================================== registry

CRegisteredTools::CRegisteredTools(std::initializer_list<ROW> rows, bool bCreate, CRenderCore* pPanelWnd)
    : m_rgRows(rows), m_bSetPanelWnd(pPanelWnd != nullptr)
{
    g_Tools.Free();
    g_Tools.RestoreTools();
    if (pPanelWnd)
        g_Tools.SetPanelWindow(pPanelWnd);
    for (const ROW& row : m_rgRows)
        EXPECT_TRUE(g_Tools.ReplaceTool(row.first, row.second, /*bBuilt=*/true)) << "no row for id " << row.first;
    g_Tools.SetLogSink([this](const wchar_t* pszLine) { m_rgLog.emplace_back(pszLine); });
    if (bCreate)
    {
        m_bCreated = g_Tools.Create();
        EXPECT_TRUE(m_bCreated) << "the registry was not created (toolbar.png beside the test?)";
    }
}

CRegisteredTools::~CRegisteredTools()
{
    // The test tools' panels are the tests' own sprites and may be gone already.
    for (const ROW& row : m_rgRows)
        if (row.second)
            row.second->m_pPanel = nullptr;
    g_Tools.Free();
    g_Tools.RestoreTools();
    g_Tools.SetLogSink(CToolManagement::LogSink());
    if (m_bSetPanelWnd)
        g_Tools.SetPanelWindow(nullptr);
}

// ==================================================================== the bench

ToolTestBench::ToolTestBench() : m_pWorker(std::make_unique<CSteppedWorker>(&m_h))
{
    CAlgorithmDialog::SetWorker(m_pWorker.get());
}

ToolTestBench::~ToolTestBench()
{
    CAlgorithmDialog::SetWorker(nullptr);
}

CSEditPage* ToolTestBench::OpenBench(uint32_t iw, uint32_t ih, std::initializer_list<CRegisteredTools::ROW> rows,
                                     int nStartMode)
{
    m_pTools = std::make_unique<CRegisteredTools>(rows, /*bCreate=*/true, &m_h);
    m_host.m_nStartMode = nStartMode;
    CSEditPage* pPage = MakePage(PAGE_W, PAGE_H, iw, ih);
    if (pPage)
        m_h.Focus(&pPage->GetView(), false);
    return pPage;
}

bool ToolTestBench::SetView(double dRatio, wxPoint srcTopLeft)
{
    CSEditView& view = View();
    // SetRatio refuses the ratio the view already has.
    if (!view.HasBitmap() || (view.GetRatio() != dRatio && !view.SetRatio(dRatio)))
        return false;
    view.CaculateRect(srcTopLeft);
    return true;
}

void ToolTestBench::ClickPaletteButton(unsigned int nID)
{
    CPanelSprite& panel = PalettePanel();
    const std::shared_ptr<_PANEL_ITEM_> pItem = panel.GetItem(nID);
    ASSERT_TRUE(pItem) << "no palette button " << nID;
    const wxRect& rc = pItem->rect;
    m_h.Click(panel, wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2));
    m_h.Pump();
}

void ToolTestBench::AnswerNextMessageBox(int nButton)
{
    m_h.ExpectModal(CModalScript().Click(static_cast<unsigned int>(nButton)));
}

void ToolTestBench::TearDown()
{
    if (m_pPage)
    {
        // The tool outlives the page: it is put away while the page still holds it.
        m_pPage->GetView().SetObject(nullptr);
        EditPageFixture::TearDown();
        m_pPage.reset();
    }
    m_host.m_pCurEditPage = nullptr;
    m_pTools.reset();
}
