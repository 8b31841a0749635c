// The editor's tool palette: the current tool and the view it is current in.
#include "Src/Trevix/Edit/ToolPage.h"

#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Src/Trevix/Edit/EditPage.h"
#include "Src/Trevix/Tools/Tool.h"

CSToolPage::CSToolPage(const wchar_t* pszName) : CSPanelPage(pszName)
{
}

CSToolPage::~CSToolPage() = default;

CSEditView* CSToolPage::GetEditView() const
{
    for (CSprite* p = GetParent(); p; p = p->GetParent())
        if (p->m_nClassID & SPRITE_KIND_EDIT_PAGE)
            return &static_cast<CSEditPage*>(p)->GetView();
    return nullptr;
}

void CSToolPage::SelectTool(CTool* pTool)
{
    CSEditView* pView = GetEditView();
    if (!pView)
        return;
    if (CPreviewObject* pCurrent = pView->GetObject())
    {
        // Asked before any change, so an object that must stay leaves both the view and m_pCurTool
        // untouched, even for a null pTool.
        if (pCurrent->InDisable())
            return;
        if (CTool* pLeaving = CTool::FromObject(pCurrent))
            pLeaving->OnLeaveTool();
    }
    // View and palette name the tool before it may refuse. The null call then finds it as the
    // current object, runs its leave hook and cannot nest further.
    pView->SetObject(pTool);
    m_pCurTool = pTool;
    if (pTool && !pTool->OnEnterTool())
        SelectTool(nullptr);
}
