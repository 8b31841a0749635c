// The editor's history panel: the list of steps, jumps, undo, redo and the scheme flow.
#include "Src/Trevix/Edit/Panels/HistoryPage.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include <wx/filename.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Dialogs/Batch/MakeBatchDlg.h"
#include "Src/Dialogs/Batch/SchemeFlowDialogs.h"
#include "Src/Dialogs/Batch/SchemeFolders.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Tools/Tool.h"

namespace
{
// The buttons are squares stacked in the column.
constexpr int SIDE = CSHistoryPage::BUTTON_COLUMN;
const CSListColumnPage::COLUMN_BUTTON BUTTONS[] = {
    {CSHistoryPage::BUTTON_UNDO, wxRect(0, 0, SIDE, SIDE), "hisundo", 0},
    {CSHistoryPage::BUTTON_REDO, wxRect(0, SIDE, SIDE, SIDE), "hisredo", 1},
    {CSHistoryPage::BUTTON_SCHEME, wxRect(0, 2 * SIDE, SIDE, SIDE), "hisrobot", 2},
};

// The batch list's row names hold this many characters with the terminator.
constexpr size_t BATCH_ROW_NAME_CHARS = 64;
} // namespace

CSHistoryPage::CSHistoryPage(const wchar_t* pszName) : CSListColumnPage(pszName, m_List)
{
}

// The child list names the member list and panel: it is emptied while they still exist.
CSHistoryPage::~CSHistoryPage()
{
    Free(true);
}

void CSHistoryPage::SetDoc(COVDoc* pDoc, COVHistory* pHistory)
{
    m_pDoc = pDoc;
    m_pHistory = pHistory;
}

// ==================================================================== building

bool CSHistoryPage::OnCreate()
{
    if (!CSTabPage::OnCreate())
        return false;
    m_Icons.Free();
    if (!m_Icons.Create(g_App.m_BasicRes.GetSkinPath(L"history.png").c_str(), ICON_CELL))
        return false;
    const CHalvicImage8* pMarkCell = m_Icons.At(MARK_CELL);
    if (!pMarkCell || pMarkCell->m_nWidth < uint32_t(MARK_SIZE) || pMarkCell->m_nHeight < uint32_t(MARK_SIZE) ||
        !m_StepIcon.Create(MARK_SIZE, MARK_SIZE))
        return false;
    for (int y = 0; y < MARK_SIZE; y++)
        std::copy_n(pMarkCell->GetBuffer(0, y), MARK_SIZE, m_StepIcon.GetBuffer(0, y));

    const COLUMN_LAYOUT layout{LIST_ID, PANEL_ID, CHILD_Z_ORDER, BUTTON_COLUMN, &g_App.m_BasicRes.m_imgFrame,
                               wxPoint(FRAME_GREY_X, FRAME_GREY_Y)};
    return CreateListAndColumn(layout, BUTTONS, std::size(BUTTONS), m_Icons);
}

// ==================================================================== the list

void CSHistoryPage::UpdateList()
{
    ++m_nRefreshes;
    // Before the panel is built there is nothing to show; it fills itself when the first step is recorded.
    if (!m_List.m_nMemID || !m_pHistory)
        return;
    std::vector<HISTORY_ROW> rgRows;
    rgRows.reserve(m_pHistory->m_rgHeads.size());
    for (const HIS_HEAD& head : m_pHistory->m_rgHeads)
        rgRows.push_back({head.szName, head.bAutomation ? &m_StepIcon : nullptr});
    m_List.SetRows(rgRows);
    // The list reports this selection with message 3; the step is current already, so nothing follows.
    const int nCurrent = m_pHistory->m_nCurStep;
    if (nCurrent >= 0 && nCurrent < m_List.GetItemCount())
        m_List.SelectItem(nCurrent, /*bEnsureVisible=*/true, /*bAnimate=*/false);
    m_Column.EnableItem(BUTTON_SCHEME, HasSchemeSteps(m_pHistory));
    SetRedrawFlag();
}

// ==================================================================== messages

bool CSHistoryPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_TREE_SELECT && m_pHistory)
    {
        const int nTarget = m_List.GetCurSelIndex();
        if (nTarget >= 0 && nTarget != m_pHistory->m_nCurStep)
        {
            // A tool never keeps working on a document that the jump replaces, unless the step is its own stroke.
            if (!IsToolsHistory(nTarget))
                ResetTool();
            m_pHistory->Restore(nTarget, /*bSkipIfCurrent=*/true);
        }
    }
    else if (pMes && pMes->nMessage == MSG_PANEL_CLICKED)
    {
        OnButton(static_cast<uint32_t>(pMes->wParam));
    }
    return CSTabPage::ProcessMessage(pMes);
}

void CSHistoryPage::OnButton(uint32_t nButton)
{
    // The tool lets go of the document before the document changes, also when there is nothing to undo.
    ResetTool();
    if (!m_pHistory)
        return;
    // The store refuses a step before the first or after the last: undo at the first step does nothing.
    switch (nButton)
    {
    case BUTTON_UNDO:
        m_pHistory->Restore(m_pHistory->m_nCurStep - 1, /*bSkipIfCurrent=*/true);
        break;
    case BUTTON_REDO:
        m_pHistory->Restore(m_pHistory->m_nCurStep + 1, /*bSkipIfCurrent=*/true);
        break;
    case BUTTON_SCHEME:
        OnMakingBatch();
        break;
    default:
        break;
    }
}

// ==================================================================== tools

CSEditPage* CSHistoryPage::GetOwnPage() const
{
    for (CSprite* p = GetParent(); p; p = p->GetParent())
        if (p->m_nClassID & SPRITE_KIND_EDIT_PAGE)
            return static_cast<CSEditPage*>(p);
    return nullptr;
}

IEditPageHost* CSHistoryPage::GetHost() const
{
    CSEditPage* pPage = GetOwnPage();
    return pPage ? pPage->GetHost() : nullptr;
}

void CSHistoryPage::ResetTool()
{
    if (IEditPageHost* pHost = GetHost())
        pHost->ResetTool();
}

bool CSHistoryPage::IsToolsHistory(int nIndex)
{
    if (nIndex < 0 || !m_pHistory || size_t(nIndex) >= m_pHistory->m_rgHeads.size())
        return false;
    IEditPageHost* pHost = GetHost();
    CSEditPage* pCurrent = pHost ? pHost->GetCurEditingPage() : nullptr;
    const CTool* pTool = pCurrent ? CTool::FromObject(pCurrent->GetView().GetObject()) : nullptr;
    if (!pTool)
        return false;
    // The undo store keeps a stroke's tool id with the rectangle record. A replayable filter step whose id happens
    // to equal a tool's (free rotation 8 and the repair tool 8) is not the tool's.
    const HIS_HEAD& head = m_pHistory->m_rgHeads[size_t(nIndex)];
    return head.nType == HIS_TYPE_RECT && !head.bAutomation && head.nParamType == pTool->m_nID;
}

// ==================================================================== the scheme flow

bool CSHistoryPage::OnSetAmbientImageSize(uint8_t* pParam, int nLength)
{
    return AskImageSizeType(pParam, nLength);
}

void CSHistoryPage::OnMakingBatch()
{
    IEditPageHost* pHost = GetHost();
    if (!m_pHistory || !m_pDoc || !pHost)
        return;
    CMakeBatchDlg dlg;
    bool bCollected = false;
    bool bWarn = false;
    for (const HIS_HEAD& head : m_pHistory->m_rgHeads)
    {
        if (head.bAutomation)
        {
            HIS_HEAD* pCopy = dlg.AddEntry(head);
            if (!pCopy)
                return;
            if (pCopy->nParamType == SCHEME_STEP_IMAGE_SIZE)
            {
                uint8_t* pParam = pCopy->pParamBlock ? pCopy->pParamBlock.get() : pCopy->rgParam;
                if (!OnSetAmbientImageSize(pParam, pCopy->nParamLen))
                    return;
            }
            bCollected = true;
        }
        else if (bCollected)
        {
            // Steps before the first replayable one (the opening among them) are not part of the scheme's story.
            bWarn = true;
        }
    }
    if (!bCollected)
    {
        pHost->AskUser(Str("NoAutomation"), MB_ICON_NOTICE, IEditPageHost::BUTTONS_OK);
        return;
    }
    if (bWarn && pHost->AskUser(Str("NoAutomationwarning"), MB_ICON_QUESTION, IEditPageHost::BUTTONS_YES_NO) !=
                     IEditPageHost::ANSWER_YES)
        return;
    if (!dlg.Create(L"IDD_DLG_MAKEBATCH", wxRect()) || dlg.DoModal() != static_cast<int>(CDialogSprite::ID_OK))
        return;

    std::unique_ptr<ISchemeBatchDialog> pBatch = MakeSchemeBatchDialog();
    if (!pBatch)
        return;
    const std::wstring szSource(m_pDoc->m_szPath);
    if (!szSource.empty())
        pBatch->SetOutputFolder(wxFileName(szSource).GetPath(wxPATH_GET_VOLUME).ToStdWstring());
    std::shared_ptr<CAutoSchemeSteps> pScheme = dlg.CreateScheme();
    CHalvicImage16 flat;
    if (!m_pDoc->GetFlatImage(&flat, /*bVisibleOnly=*/true, CPixel16(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF)))
        return;
    std::wstring szName(Str("CurrentPhoto"));
    szName.resize(std::min(szName.size(), BATCH_ROW_NAME_CHARS - 1));
    if (!pBatch->AddEntry(szName, szSource, &flat) || !pScheme)
        return;
    pBatch->SetScheme(std::move(pScheme));
    // A step of the history may run a saved scheme (an instant filter's step): one the user saved is found too.
    ShareSchemeFoldersWithRunner();
    pBatch->Run();
}
