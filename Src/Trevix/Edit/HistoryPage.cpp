// The editor's history panel: its store and its refresh.
#include "Src/Trevix/Edit/HistoryPage.h"

CSHistoryPage::CSHistoryPage(const wchar_t* pszName) : CSPanelPage(pszName)
{
}

CSHistoryPage::~CSHistoryPage() = default;

void CSHistoryPage::SetDoc(COVDoc* pDoc, COVHistory* pHistory)
{
    m_pDoc = pDoc;
    m_pHistory = pHistory;
}

void CSHistoryPage::UpdateList()
{
    ++m_nRefreshes;
    SetRedrawFlag();
    m_Panel.SetRedrawFlag();
}
