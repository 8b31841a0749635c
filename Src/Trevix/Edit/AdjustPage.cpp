// The editor's command strip.
#include "Src/Trevix/Edit/AdjustPage.h"

CSAdjustPage::CSAdjustPage(const wchar_t* pszName) : CSPanelPage(pszName)
{
}

CSAdjustPage::~CSAdjustPage() = default;
