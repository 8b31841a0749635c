// The editor page's host as seen from a sprite inside the page.
#include "Src/Trevix/Edit/Panels/LayerHost.h"

#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Src/Trevix/Edit/Page/EditPage.h"

IEditPageHost* FindEditPageHost(const CSprite* pSprite)
{
    for (const CSprite* p = pSprite ? pSprite->GetParent() : nullptr; p; p = p->GetParent())
        if (p->m_nClassID & SPRITE_KIND_EDIT_PAGE)
            return static_cast<const CSEditPage*>(p)->GetHost();
    return nullptr;
}

void ResetToolOfEditPage(const CSprite* pSprite)
{
    if (IEditPageHost* pHost = FindEditPageHost(pSprite))
        pHost->ResetTool();
}
