// CSToolPage: the editor's tool palette, the first side page of an editor page. It keeps the current tool, which
// the page deselects before its selection and paste shortcuts and when it closes; the tools themselves and their
// buttons come with the tool set. Main thread.
#pragma once

#include "Src/Trevix/Edit/PanelPage.h"

class CTool;

class CSToolPage : public CSPanelPage
{
public:
    explicit CSToolPage(const wchar_t* pszName);
    ~CSToolPage() override;

    // Makes the tool current (null: none).
    void SelectTool(CTool* pTool);
    CTool* GetCurTool() const { return m_pCurTool; }

private:
    CTool* m_pCurTool = nullptr; // not owned
};
