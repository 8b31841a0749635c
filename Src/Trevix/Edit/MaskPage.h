// CSMaskPage: the editor's saved-masks panel. It is given the page's document and refreshes from it when the
// document changes; its list and commands come with the saved-masks panel's own work. Main thread.
#pragma once

#include "Src/Trevix/Edit/PanelPage.h"

class COVDoc;

class CSMaskPage : public CSPanelPage
{
public:
    explicit CSMaskPage(const wchar_t* pszName);
    ~CSMaskPage() override;

    void SetDoc(COVDoc* pDoc) { m_pDoc = pDoc; }
    COVDoc* GetDoc() const { return m_pDoc; }
    // The list and the buttons follow the document.
    void UpdateList();
    void UpdateInterface();

private:
    COVDoc* m_pDoc = nullptr; // not owned
};
