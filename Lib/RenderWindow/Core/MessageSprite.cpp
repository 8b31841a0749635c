// Default input handling of message sprites: every event goes on to the message-sprite child under the point.
#include "Lib/RenderWindow/Core/MessageSprite.h"

#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"

CMessageSprite::CMessageSprite()
{
    m_nClassID = SPRITE_KIND_ANIMATION | SPRITE_KIND_MESSAGE;
}

CMessageSprite::~CMessageSprite() = default;

CMessageSprite* CMessageSprite::GetSpriteUnderCursor(const wxPoint& pt) const
{
    for (auto it = m_rgpChilds.rbegin(); it != m_rgpChilds.rend(); ++it)
    {
        CSprite* pChild = *it;
        if (!pChild || !(pChild->m_nClassID & SPRITE_KIND_MESSAGE) || pChild->m_bRemoved || !pChild->IsVisible(true))
            continue;
        if (pChild->m_rectInParent.Contains(pt))
            return static_cast<CMessageSprite*>(pChild);
    }
    return nullptr;
}

void CMessageSprite::OnHorizontalWheel(wxPoint pt, short delta)
{
    if (CMessageSprite* c = GetSpriteUnderCursor(pt))
        c->OnHorizontalWheel(pt, delta);
}

void CMessageSprite::OnTrackZoom(wxPoint pt, double factor)
{
    if (CMessageSprite* c = GetSpriteUnderCursor(pt))
        c->OnTrackZoom(c->ParentToClient(pt), factor);
}

void CMessageSprite::OnMouseWheel(wxPoint pt, short delta)
{
    if (CMessageSprite* c = GetSpriteUnderCursor(pt))
        c->OnMouseWheel(c->ParentToClient(pt), delta);
}

void CMessageSprite::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* c = GetSpriteUnderCursor(pt))
        c->OnMouseMove(c->ParentToClient(pt), evt);
}

void CMessageSprite::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* c = GetSpriteUnderCursor(pt))
        c->OnLButtonDown(c->ParentToClient(pt), evt);
}

void CMessageSprite::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* c = GetSpriteUnderCursor(pt))
        c->OnLButtonUp(c->ParentToClient(pt), evt);
}

void CMessageSprite::OnRButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* c = GetSpriteUnderCursor(pt))
        c->OnRButtonDown(c->ParentToClient(pt), evt);
}

void CMessageSprite::OnRButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* c = GetSpriteUnderCursor(pt))
        c->OnRButtonUp(c->ParentToClient(pt), evt);
}

void CMessageSprite::OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* c = GetSpriteUnderCursor(pt))
        c->OnLButtonDbClk(c->ParentToClient(pt), evt);
}

void CMessageSprite::OnChar(wxKeyEvent& /*evt*/)
{
}

void CMessageSprite::OnKeyDown(wxKeyEvent& /*evt*/)
{
}

void CMessageSprite::OnKeyUp(wxKeyEvent& /*evt*/)
{
}

bool CMessageSprite::OnSetCursor(wxPoint pt)
{
    if (CMessageSprite* c = GetSpriteUnderCursor(pt))
        return c->OnSetCursor(c->ParentToClient(pt));
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(wxCURSOR_ARROW);
    return true;
}

bool CMessageSprite::OnUpdateMenu(wxUpdateUIEvent& evt)
{
    for (CSprite* pChild : m_rgpChilds)
        if (pChild && (pChild->m_nClassID & SPRITE_KIND_MESSAGE) &&
            static_cast<CMessageSprite*>(pChild)->OnUpdateMenu(evt))
            return true;
    return false;
}

void CMessageSprite::OnMenuBarPopup(wxMenuEvent& /*evt*/)
{
}

void CMessageSprite::OnEnterWindow(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
}

bool CMessageSprite::OnDirectCallback(unsigned int /*n1*/, unsigned int /*n2*/, unsigned int /*n3*/)
{
    return false;
}

bool CMessageSprite::AcceptFocus()
{
    return false;
}

bool CMessageSprite::ShowFocus()
{
    return AcceptFocus();
}

void CMessageSprite::OnLossMouseCapture()
{
}

bool CMessageSprite::HoldsCaptureOutside() const
{
    return false;
}

bool CMessageSprite::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (!pMes || pMes->nMessage != MSG_REPAINT_TREE)
        return false;
    SetRedrawFlag();
    for (CSprite* pChild : m_rgpChilds)
        if (pChild && (pChild->m_nClassID & SPRITE_KIND_MESSAGE))
            static_cast<CMessageSprite*>(pChild)->PostMessage(MSG_REPAINT_TREE, 0, 0, nullptr);
    return true;
}

bool CMessageSprite::OnDragOver(wxPoint pt)
{
    if (CMessageSprite* c = GetSpriteUnderCursor(pt))
        return c->OnDragOver(c->ParentToClient(pt));
    return false;
}

bool CMessageSprite::OnDropFile(wxPoint pt, const wxArrayString& files)
{
    if (CMessageSprite* c = GetSpriteUnderCursor(pt))
        return c->OnDropFile(c->ParentToClient(pt), files);
    return false;
}

bool CMessageSprite::Focus(bool bFocus)
{
    if (m_bFocus == bFocus)
        return true;
    if (m_nFocusChild == -1)
    {
        for (size_t i = 0; i < m_rgpChilds.size(); i++)
            if (m_rgpChilds[i] && (m_rgpChilds[i]->m_nClassID & SPRITE_KIND_MESSAGE))
            {
                static_cast<CMessageSprite*>(m_rgpChilds[i])->Focus(bFocus);
                m_nFocusChild = static_cast<int>(i);
            }
    }
    else if (m_nFocusChild < static_cast<int>(m_rgpChilds.size()))
    {
        CSprite* pChild = m_rgpChilds[m_nFocusChild];
        if (pChild && (pChild->m_nClassID & SPRITE_KIND_MESSAGE))
            static_cast<CMessageSprite*>(pChild)->Focus(bFocus);
    }
    m_bFocus = bFocus;
    SetRedrawFlag();
    return true;
}

void CMessageSprite::Enable(bool bEnable)
{
    m_bEnable = bEnable;
    SetRedrawFlag();
}

void CMessageSprite::SetMouseCapture()
{
    if (m_pTopWnd)
        m_pTopWnd->SetMouseCaptureSprite(this);
}

void CMessageSprite::ReleaseMouseCapture()
{
    if (m_pTopWnd)
        m_pTopWnd->ReleaseMouseCaptureSprite(this);
}

void CMessageSprite::PostMessage(unsigned int nMessage, unsigned long long wParam, long long lParam,
                                 CMessageSprite* pFrom)
{
    if (m_pTopWnd)
        m_pTopWnd->PostMessageTo(this, m_nMemID, nMessage, wParam, lParam, pFrom);
}

bool CMessageSprite::PostToParent(unsigned int nMessage, unsigned long long wParam, long long lParam)
{
    if (!m_pParent || !(m_pParent->m_nClassID & SPRITE_KIND_MESSAGE))
        return false;
    static_cast<CMessageSprite*>(m_pParent)->PostMessage(nMessage, wParam, lParam, this);
    return true;
}
