// CSAdjustPage: the editor's command strip on the left of an editor page, titled "touchup". It knows its editor
// page; its command categories, menus and the native menu bar come with the command vocabulary. Main thread.
#pragma once

#include "Src/Trevix/Edit/PanelPage.h"

class CSEditPage;

class CSAdjustPage : public CSPanelPage
{
public:
    explicit CSAdjustPage(const wchar_t* pszName);
    ~CSAdjustPage() override;

    CSEditPage* m_pEditPage = nullptr; // the owning page; set before creation
};
