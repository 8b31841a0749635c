// CSToolPage: the editor's tool palette, the first side page of an editor page. SelectTool is the one way the current
// tool of its page's edit view changes: the page deselects it before its selection and paste shortcuts and when it
// closes, the view on Escape. The tools themselves and their buttons come with the tool set. Main thread.
#pragma once

#include "Src/Trevix/Edit/PanelPage.h"

class CSEditView;
class CTool;

class CSToolPage : public CSPanelPage
{
public:
    explicit CSToolPage(const wchar_t* pszName);
    ~CSToolPage() override;

    // Makes the tool current in the page's view (null: none): the current object leaves first, unless it refuses to
    // be replaced (InDisable), then nothing changes; a tool that refuses to enter leaves the view with none.
    void SelectTool(CTool* pTool);
    CTool* GetCurTool() const { return m_pCurTool; }

private:
    // The view of the editor page the palette belongs to; null before the page has taken it in.
    CSEditView* GetEditView() const;

    CTool* m_pCurTool = nullptr; // not owned
};
