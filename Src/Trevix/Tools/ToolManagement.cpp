// The tool registry: the tool table, creation at start-up and the registered tools.
#include "Src/Trevix/Tools/ToolManagement.h"

#include <algorithm>
#include <string>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/RenderWindow.h"
#include "Src/Dialogs/Geometry/LockRatioDlg.h"

CToolManagement g_Tools;

// Ids 3 and 14 and icon cells 5 and 11 belong to no tool. A tool's issue sets its row's last column when the tool
// is built.
const CToolManagement::TOOL_ROW CToolManagement::TOOL_TABLE[TOOL_COUNT] = {
    {ID_POLYGON_SEL, 0, "toolPolygon", L"Create tools - Polygon OK", true},
    {ID_COLOR_RANGE, 3, "toolRange", L"Create tools - ColorRange OK", true},
    {ID_CROP, 12, "toolCrop", L"Create tools - Crop OK", true},
    {ID_FREE_CROP, 13, "toolFreeCrop", L"Create tools - Free Crop OK", true},
    {ID_SHAPE_CHANGE, 8, "toolShape", L"Create tools - Shape Change OK", true},
    {ID_REPAIR, 9, "toolRepair", L"Create tools - Repair OK", true},
    {ID_REDEYE, 10, "toolRedeye", L"Create tools - Redeye OK", true},
    {ID_MOVE, 14, "toolMove", L"Create tools - Move OK", true},
    {ID_TRANS, 15, "toolTrans", L"Create tools - Transform OK", true},
    {ID_TEXT, 16, "toolText", L"Create tools - Text OK", true},
    {ID_FREE_SEL, 4, "toolFreeSel", L"Create tools - Free select OK", true},
    {ID_RECT_SEL, 1, "toolRectSel", L"Create tools - Rect sel OK", true},
    {ID_ROUND_SEL, 2, "toolRoundSel", L"Create tools - Round OK", true},
    {ID_FREE_PAINT, 7, "toolFreePaint", L"Create tools - Free Paint OK", true},
    {ID_CAMERA, 6, "toolCamera", L"Create tools - Camera OK", true},
};

CToolManagement::CToolManagement()
    : m_rgpOwnTools{&m_PolygonSelTool, &m_ColorRangeTool, &m_CropTool,     &m_FreeCropTool,  &m_ShapeChangeTool,
                    &m_RepairTool,     &m_RedeyeTool,     &m_MoveTool,     &m_TransTool,     &m_TextTool,
                    &m_FreeSelTool,    &m_RectSelTool,    &m_RoundSelTool, &m_FreePaintTool, &m_CameraTool}
{
    m_rgpTools.reserve(32);
    RestoreTools();
}

CToolManagement::~CToolManagement()
{
    Free();
}

void CToolManagement::Log(const wchar_t* pszLine) const
{
    if (m_fnLog)
        m_fnLog(pszLine);
    else
        g_App.WriteLog(pszLine);
}

bool CToolManagement::Create()
{
    // A second run starts from nothing registered, so a failure leaves none either; the panels of the last run go
    // too, also those of tools no longer in a row, so none outlives the window it was made on.
    Free();
    Log(L"Create tools");
    // The crop tool's ratio item opens the aspect-ratio dialog; the item is enabled once a dialog is registered.
    CCropTool::RegisterLockRatioDialog([](CCropTool::LOCK_RATIO* pRatio) {
        return RunLockRatioDialog(pRatio->bLock, pRatio->nWidth, pRatio->nHeight);
    });
    // Every icon a tool holds is a cell of this strip: none may keep one once it is freed, also a tool that is not
    // created again below (one a replacement displaced, or a row after one that failed).
    for (int i = 0; i < TOOL_COUNT; ++i)
        m_rgpOwnTools[i]->m_pIcon = m_rgpRowTools[i]->m_pIcon = nullptr;
    m_ImageList.Free();
    const std::wstring szStrip = g_App.m_BasicRes.GetSkinPath(L"toolbar.png");
    if (!m_ImageList.Create(szStrip.c_str(), ICON_CELL_WIDTH))
        return false;
    Log(L"Create tools - Image List OK");
    for (int i = 0; i < TOOL_COUNT; ++i)
    {
        const TOOL_ROW& row = TOOL_TABLE[i];
        // A strip too short for the row's cell gives no icon, which the tool's creation refuses.
        if (!m_rgpRowTools[i]->Create(row.nID, m_ImageList.At(row.nIconCell), Str(row.pszNameKey)))
        {
            for (int j = 0; j < i; ++j)
            {
                m_rgpRowTools[j]->Free();
                if (m_rgpRowTools[j]->m_pPanel)
                    ReleasePanel(m_rgpRowTools[j]->m_pPanel);
            }
            return false;
        }
        Log(row.pszLogLine);
    }
    m_rgpTools.assign(m_rgpRowTools, m_rgpRowTools + TOOL_COUNT);
    return true;
}

void CToolManagement::ReleasePanel(CPanelSprite* pPanel)
{
    if (!pPanel)
        return;
    pPanel->Free(true);
    pPanel->m_pTopWnd = nullptr;
}

bool CToolManagement::MakeToolPanel(CPanelSprite& panel, unsigned int nID, const wxRect& rc, int nZOrder,
                                    const std::function<bool()>& fillItems)
{
    ReleasePanel(&panel);
    CRenderCore* pWnd = GetPanelWindow();
    if (!pWnd || !panel.Create(nullptr, pWnd, nID, rc, nZOrder))
        return false;
    if (!fillItems())
    {
        ReleasePanel(&panel);
        return false;
    }
    return true;
}

CRenderCore* CToolManagement::GetPanelWindow() const
{
    return m_pPanelWnd ? m_pPanelWnd : g_pMainWindow;
}

void CToolManagement::Free()
{
    for (CTool* pTool : m_rgpTools)
    {
        pTool->Free();
        if (pTool->m_pPanel)
            ReleasePanel(pTool->m_pPanel);
    }
    m_rgpTools.clear();
}

bool CToolManagement::IsTool(const CPreviewObject* pObject) const
{
    return pObject && std::find(m_rgpTools.begin(), m_rgpTools.end(), pObject) != m_rgpTools.end();
}

int CToolManagement::FindRow(unsigned int nID) const
{
    for (int i = 0; i < TOOL_COUNT; ++i)
        if (TOOL_TABLE[i].nID == nID)
            return i;
    return -1;
}

CTool* CToolManagement::GetTool(unsigned int nID) const
{
    const int i = FindRow(nID);
    return i < 0 ? nullptr : m_rgpRowTools[i];
}

bool CToolManagement::IsBuilt(unsigned int nID) const
{
    const int i = FindRow(nID);
    return i >= 0 && IsRowBuilt(i);
}

bool CToolManagement::IsRowBuilt(int i) const
{
    return m_rgbBuilt[i] && m_rgpRowTools[i]->CanRun();
}

bool CToolManagement::IsShell(const CTool* pTool) const
{
    for (int i = 0; i < TOOL_COUNT; ++i)
        if (pTool && m_rgpRowTools[i] == pTool)
            return !IsRowBuilt(i);
    return false;
}

bool CToolManagement::ReplaceTool(unsigned int nID, CTool* pTool, bool bBuilt)
{
    const int i = FindRow(nID);
    if (i < 0)
        return false;
    m_rgpRowTools[i] = pTool ? pTool : m_rgpOwnTools[i];
    m_rgbBuilt[i] = bBuilt;
    return true;
}

void CToolManagement::RestoreTools()
{
    for (int i = 0; i < TOOL_COUNT; ++i)
    {
        m_rgpRowTools[i] = m_rgpOwnTools[i];
        m_rgbBuilt[i] = TOOL_TABLE[i].bBuilt;
    }
}
