// The editor's saved-masks panel: its document and its refresh.
#include "Src/Trevix/Edit/MaskPage.h"

CSMaskPage::CSMaskPage(const wchar_t* pszName) : CSPanelPage(pszName)
{
}

CSMaskPage::~CSMaskPage() = default;

void CSMaskPage::UpdateList()
{
    if (m_pDoc)
        SetRedrawFlag();
}

void CSMaskPage::UpdateInterface()
{
    if (m_pDoc)
        m_Panel.SetRedrawFlag();
}
