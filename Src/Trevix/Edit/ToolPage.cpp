// The editor's tool palette: the current tool.
#include "Src/Trevix/Edit/ToolPage.h"

CSToolPage::CSToolPage(const wchar_t* pszName) : CSPanelPage(pszName)
{
}

CSToolPage::~CSToolPage() = default;

void CSToolPage::SelectTool(CTool* pTool)
{
    m_pCurTool = pTool;
}
