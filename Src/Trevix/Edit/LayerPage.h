// CSLayerPage: the editor's layers panel. It is given the page's document and undo store and refreshes from them
// when the document changes; its list and commands come with the layer list. A panel never given a document does
// nothing on a refresh. Main thread.
#pragma once

#include "Src/Trevix/Edit/PanelPage.h"

class COVDoc;
class COVHistory;

class CSLayerPage : public CSPanelPage
{
public:
    explicit CSLayerPage(const wchar_t* pszName);
    ~CSLayerPage() override;

    void SetDoc(COVDoc* pDoc, COVHistory* pHistory);
    COVDoc* GetDoc() const { return m_pDoc; }
    // The list and the buttons follow the document.
    void UpdateList();
    void UpdateInterface();

private:
    COVDoc* m_pDoc = nullptr;         // not owned
    COVHistory* m_pHistory = nullptr; // not owned
};
