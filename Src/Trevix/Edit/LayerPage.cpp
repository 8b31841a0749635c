// The editor's layers panel: its document and its refresh.
#include "Src/Trevix/Edit/LayerPage.h"

CSLayerPage::CSLayerPage(const wchar_t* pszName) : CSPanelPage(pszName)
{
}

CSLayerPage::~CSLayerPage() = default;

void CSLayerPage::SetDoc(COVDoc* pDoc, COVHistory* pHistory)
{
    m_pDoc = pDoc;
    m_pHistory = pHistory;
}

void CSLayerPage::UpdateList()
{
    if (m_pDoc)
        SetRedrawFlag();
}

void CSLayerPage::UpdateInterface()
{
    if (m_pDoc)
        m_Panel.SetRedrawFlag();
}
