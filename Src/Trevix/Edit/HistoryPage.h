// CSHistoryPage: the editor's history panel. The page's undo store refreshes it after every recorded step and
// every restore (it is the store's panel seam); the list of steps and the undo, redo and scheme buttons come with
// the history panel's own work. Main thread.
#pragma once

#include "Lib/ImageCore/History/HistoryPanelSeam.h"
#include "Src/Trevix/Edit/PanelPage.h"

class COVDoc;
class COVHistory;

class CSHistoryPage : public CSPanelPage, public IHistoryPanelSeam
{
public:
    explicit CSHistoryPage(const wchar_t* pszName);
    ~CSHistoryPage() override;

    void SetDoc(COVDoc* pDoc, COVHistory* pHistory);
    COVHistory* GetHistory() const { return m_pHistory; }
    // The store's index or current step changed: the panel is drawn again.
    void UpdateList() override;
    // Refreshes received so far.
    int GetRefreshCount() const { return m_nRefreshes; }

private:
    COVDoc* m_pDoc = nullptr;         // not owned
    COVHistory* m_pHistory = nullptr; // not owned
    int m_nRefreshes = 0;
};
