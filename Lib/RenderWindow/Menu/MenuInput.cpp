// How an open sprite menu answers the pointer, the wheel and the keys: hover, cascading sub-menus, mnemonics,
// choosing and cancelling. A menu of a cascade hands what lies outside it to its parent or its open sub-menu, so the
// cascade acts as one. Keyboard-only use: Up, Down, Home and End move the hover (a key never opens a sub-menu by
// passing over its item), Right or Return opens the hovered item's sub-menu with its first item hovered, Left goes
// back to the parent menu, Return chooses, Escape cancels, a letter chooses by mnemonic.
#include "Lib/RenderWindow/Menu/Menu.h"

#include <algorithm>
#include <cstdlib>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"

int CharUp(int nCode)
{
    return nCode >= 'a' && nCode <= 'z' ? nCode - 'a' + 'A' : nCode;
}

// ==================================================================== hit tests

bool CSMenu::PointIn(wxPoint pt) const
{
    return m_rectShow.Contains(pt);
}

bool CSMenu::PtOnShowRange(wxPoint pt) const
{
    return PointIn(pt) && pt.y >= m_rectShow.y && pt.y <= m_rectShow.y + m_rectShow.height;
}

int CSMenu::GetItemUnderPoint(wxPoint pt) const
{
    if (!PointIn(pt))
        return -1;
    for (size_t i = 0; i < m_rgItems.size(); i++)
    {
        const SPRITE_MENU_ITEM& item = *m_rgItems[i];
        if (item.nTop < pt.y && pt.y < item.nTop + item.nItemHeight)
            return static_cast<int>(i);
    }
    return -1;
}

wxPoint CSMenu::ToMenu(const CSMenu* pOther, wxPoint pt) const
{
    return pOther->TopToClient(ClientToTop(pt));
}

// ==================================================================== hover and sub-menus

void CSMenu::SetTagPos(int nIndex)
{
    MoveHover(nIndex, true);
}

void CSMenu::MoveHover(int nIndex, bool bOpenSubMenu)
{
    if (nIndex == m_nHoverIndex)
        return;
    if (nIndex >= static_cast<int>(m_rgItems.size()))
        nIndex = -1;
    if (m_pTopWnd)
        m_pTopWnd->HideTip();
    CRenderLock lock(m_pTopWnd);
    m_bTipShown = false;
    m_nHoverIndex = nIndex;
    if (nIndex < 0)
    {
        m_nTagTop = TAG_OFF;
        m_nTagHeight = 0;
        SetRedrawFlag();
        return;
    }
    const SPRITE_MENU_ITEM& item = *m_rgItems[nIndex];
    if (item.pSubMenu && bOpenSubMenu)
        OpenSubMenu(nIndex, false);
    else if (m_pOpenSubMenu && std::abs(nIndex - m_nOpenIndex) > 1)
        CloseOpenSubMenu(); // a neighbouring item keeps it, so the pointer can travel to it on a slant
    TargetHighlight(nIndex);
}

void CSMenu::TargetHighlight(int nIndex)
{
    const int p = GetItemPos(nIndex);
    const SPRITE_MENU_ITEM& item = *m_rgItems[nIndex];
    const int nTarget = item.IsUsable() ? p : p + item.nItemHeight / 2;
    if (nTarget == m_nTagTop && m_nTagHeight == (item.IsUsable() ? item.nItemHeight : 0))
        return;
    // An unusable item shrinks the bar to a line in its middle.
    m_nTagTop = nTarget;
    m_nTagHeight = item.IsUsable() ? item.nItemHeight : 0;
    SetRedrawFlag();
}

void CSMenu::OpenSubMenu(int nIndex, bool bSelectFirst)
{
    CSMenu* pSub = m_rgItems[nIndex]->pSubMenu;
    if (!pSub || pSub == this || !m_pTopWnd)
        return;
    if (m_pOpenSubMenu != pSub || m_nOpenIndex != nIndex || !pSub->IsVisible(false))
    {
        CloseOpenSubMenu();
        // Beside this menu's right edge at the item's row; on the left side when the canvas has no room on the
        // right, so the sub-menu never covers its parent.
        wxPoint pt = ClientToTop(wxPoint(m_nMenuWidth + 1, GetItemPos(nIndex)));
        bool bRight = true;
        if (pSub->PrepareItems() && pt.x + pSub->GetMenuWidth() > m_pTopWnd->GetCanvasSize().x)
        {
            pt = ClientToTop(wxPoint(-1, GetItemPos(nIndex)));
            bRight = false;
        }
        if (!PopupMenu(m_pTopWnd, pSub, pt, true, bRight, m_pOwner))
            return;
        m_pOpenSubMenu = pSub;
        m_nOpenIndex = nIndex;
    }
    if (bSelectFirst)
    {
        const int nFirst = pSub->SearchUsable(0, 1);
        pSub->ScrollIntoView(nFirst);
        pSub->MoveHover(nFirst, false);
    }
}

void CSMenu::CloseOpenSubMenu()
{
    if (!m_pOpenSubMenu)
        return;
    CSMenu* pSub = m_pOpenSubMenu;
    m_pOpenSubMenu = nullptr;
    m_nOpenIndex = -1;
    pSub->HideMenu();
}

void CSMenu::ScrollIntoView(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_rgItems.size()) || m_rectShow.height >= m_nMenuHeight)
        return;
    CRenderLock lock(m_pTopWnd);
    const int nTop = GetItemPos(nIndex);
    const int nBottom = nTop + m_rgItems[nIndex]->nItemHeight;
    const int nRangeTop = m_rectShow.y + 1;
    const int nRangeBottom = m_rectShow.y + m_rectShow.height - 1;
    if (nTop < nRangeTop)
        m_nScrollOffset -= nRangeTop - nTop;
    else if (nBottom > nRangeBottom)
        m_nScrollOffset += nBottom - nRangeBottom;
    else
        return;
    ClampScrollOffset();
    UpdateScrollBar();
}

int CSMenu::SearchUsable(int nStart, int nStep) const
{
    for (int i = nStart; i >= 0 && i < static_cast<int>(m_rgItems.size()); i += nStep)
        if (m_rgItems[i]->IsUsable())
            return i;
    return -1;
}

// ==================================================================== choosing and closing

void CSMenu::ClickMenuItem(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_rgItems.size()) || !m_rgItems[nIndex]->IsUsable())
        return;
    if (m_rgItems[nIndex]->pSubMenu)
    {
        if (nIndex != m_nHoverIndex)
            SetTagPos(nIndex);
        else
            OpenSubMenu(nIndex, false);
        return;
    }
    EndMenuOnClick(nIndex, true);
    if (m_pTopWnd)
        m_pTopWnd->AddClickWave();
}

void CSMenu::CloseNow()
{
    ShowSprite(false);
    if (m_pTopWnd)
        m_pTopWnd->RemovePopup(this);
    m_tagAnimation.nState = ANIM_NONE;
    m_nHoverIndex = -1;
    m_nTagTop = m_nTagDrawTop = TAG_OFF;
    m_bTipShown = false;
}

void CSMenu::EndMenuOnClick(int nIndex, bool bAnimate)
{
    CRenderLock lock(m_pTopWnd);
    if (bAnimate)
    {
        m_tagAnimation.nState = ANIM_CLOSING_CHOSEN;
        m_nClickedIndex = nIndex;
        if (m_pScrollBar)
            m_pScrollBar->ShowSprite(false);
        // The other items glide away from the chosen one while they dim.
        for (size_t i = 0; i < m_rgItems.size(); i++)
            m_rgItems[i]->nTop += (static_cast<int>(i) - nIndex) * CHOICE_SPREAD;
        if (m_pTopWnd)
            m_pTopWnd->HideTip();
        return;
    }
    OnClick(m_nClickedIndex);
    CloseNow();
    if (m_pParentMenu)
        m_pParentMenu->CancelMenu(false);
    if (CSMenu* pSub = m_pOpenSubMenu)
    {
        m_pOpenSubMenu = nullptr;
        m_nOpenIndex = -1;
        pSub->CancelMenu(false);
    }
    ClearCanvas();
}

void CSMenu::CancelMenu(bool bAnimate)
{
    if (!m_bVisible)
        return;
    {
        CRenderLock lock(m_pTopWnd);
        if (bAnimate)
        {
            m_tagAnimation.nState = ANIM_CLOSING_CANCELLED;
            if (m_pScrollBar)
                m_pScrollBar->ShowSprite(false);
        }
        else
        {
            Enable(false);
            CloseNow();
            if (CSMenu* pSub = m_pOpenSubMenu)
            {
                m_pOpenSubMenu = nullptr;
                m_nOpenIndex = -1;
                pSub->CancelMenu(false);
            }
            if (m_pParentMenu)
                m_pParentMenu->CancelMenu(false);
            ClearCanvas();
        }
    }
    if (m_pTopWnd)
        m_pTopWnd->HideTip();
}

void CSMenu::HideMenu()
{
    CRenderLock lock(m_pTopWnd);
    CloseNow();
    if (CSMenu* pSub = m_pOpenSubMenu)
    {
        m_pOpenSubMenu = nullptr;
        m_nOpenIndex = -1;
        pSub->HideMenu();
    }
}

void CSMenu::RedeliverPress(wxPoint pt, bool bRight, uint32_t nDelayMs)
{
    CRenderCore* pWnd = m_pTopWnd;
    if (!pWnd)
        return;
    // Only the window and a window point travel with the call: the menu may be gone when it runs.
    const wxPoint ptWindow = pWnd->iCT(ClientToTop(pt));
    pWnd->CallLater(nDelayMs, [pWnd, ptWindow, bRight] {
        wxMouseEvent move(wxEVT_MOTION);
        move.m_x = ptWindow.x;
        move.m_y = ptWindow.y;
        pWnd->OnMouseEvent(move);
        wxMouseEvent press(bRight ? wxEVT_RIGHT_DOWN : wxEVT_LEFT_DOWN);
        press.m_x = ptWindow.x;
        press.m_y = ptWindow.y;
        press.m_leftDown = !bRight;
        press.m_rightDown = bRight;
        pWnd->OnMouseEvent(press);
        pWnd->ResetUpdate();
    });
}

// ==================================================================== pointer

void CSMenu::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (m_tagAnimation.nState != ANIM_NONE)
        return;
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
    {
        pChild->OnMouseMove(pChild->ParentToClient(pt), evt);
        return;
    }
    if (!PointIn(pt))
    {
        if (m_pParentMenu)
        {
            m_pParentMenu->OnMouseMove(ToMenu(m_pParentMenu, pt), evt);
            return;
        }
        if (m_pOpenSubMenu && m_pOpenSubMenu->PointIn(ToMenu(m_pOpenSubMenu, pt)))
        {
            m_pOpenSubMenu->OnMouseMove(ToMenu(m_pOpenSubMenu, pt), evt);
            return;
        }
    }
    const int i = GetItemUnderPoint(pt);
    if (i >= 0)
        SetTagPos(i);
    CPopupSprite::OnMouseMove(pt, evt);
}

void CSMenu::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
    {
        pChild->OnLButtonDown(pChild->ParentToClient(pt), evt);
        return;
    }
    if (m_pOpenSubMenu && m_pOpenSubMenu->IsVisible(false) &&
        m_pOpenSubMenu->PtOnShowRange(ToMenu(m_pOpenSubMenu, pt)))
    {
        m_pOpenSubMenu->OnLButtonDown(ToMenu(m_pOpenSubMenu, pt), evt);
        return;
    }
    if (PtOnShowRange(pt))
    {
        ClickMenuItem(GetItemUnderPoint(pt));
        return;
    }
    if (m_pParentMenu)
    {
        m_pParentMenu->OnLButtonDown(ToMenu(m_pParentMenu, pt), evt);
        return;
    }
    // Outside the whole cascade: it closes at once, and the press then reaches what lies under it.
    CancelMenu(false);
    RedeliverPress(pt, false, OUTSIDE_LEFT_DELAY_MS);
}

void CSMenu::OnRButtonDown(wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (m_tagAnimation.nState != ANIM_NONE)
        return;
    // A right press on any menu of the cascade does nothing.
    for (const CSMenu* pMenu = this; pMenu; pMenu = pMenu->m_pParentMenu)
        if (pMenu->PtOnShowRange(ToMenu(pMenu, pt)))
            return;
    CancelMenu(false);
    // Handed on as the right press it was, so the place under it can open its own context menu; a left press
    // there would act (select, paint) on something the user never clicked.
    RedeliverPress(pt, true, OUTSIDE_RIGHT_DELAY_MS);
}

void CSMenu::OnMouseWheel(wxPoint /*pt*/, short delta)
{
    {
        CRenderLock lock(m_pTopWnd);
        if (delta > 0)
            m_nScrollOffset = std::max(0, m_nScrollOffset - WHEEL_STEP);
        else
            m_nScrollOffset = std::max(0, std::min(m_nScrollOffset + WHEEL_STEP, m_nMenuHeight - m_rectShow.height));
    }
    UpdateScrollBar();
}

bool CSMenu::OnSetCursor(wxPoint pt)
{
    if (!m_pTopWnd)
        return true;
    const int i = GetItemUnderPoint(pt);
    const bool bHand = i >= 0 && m_rgItems[i]->IsUsable();
    m_pTopWnd->SetStandardCursor(bHand ? wxCURSOR_HAND : wxCURSOR_ARROW);
    return true;
}

void CSMenu::OnLossMouseCapture()
{
    if (m_tagAnimation.nState == ANIM_NONE)
        CancelMenu(false);
}

void CSMenu::OnMenuBarPopup(wxMenuEvent& /*evt*/)
{
    CancelMenu(false);
}

// ==================================================================== keys

void CSMenu::CheckHotkeys(int nKeyCode)
{
    const int c = CharUp(nKeyCode);
    for (size_t i = 0; i < m_rgItems.size(); i++)
    {
        const SPRITE_MENU_ITEM& item = *m_rgItems[i];
        if (!item.IsUsable() || item.szKey.empty() || CharUp(item.szKey[0]) != c)
            continue;
        if (item.pSubMenu)
        {
            MoveHover(static_cast<int>(i), false);
            OpenSubMenu(static_cast<int>(i), true);
        }
        else
        {
            ClickMenuItem(static_cast<int>(i));
        }
        return;
    }
    if (m_pParentMenu)
        m_pParentMenu->CheckHotkeys(nKeyCode);
}

void CSMenu::OnKeyDown(wxKeyEvent& evt)
{
    // A choice or a cancel is already on its way out: a second key must not turn it into another.
    if (m_tagAnimation.nState == ANIM_CLOSING_CHOSEN || m_tagAnimation.nState == ANIM_CLOSING_CANCELLED)
        return;
    const int n = static_cast<int>(m_rgItems.size());
    const int h = m_nHoverIndex;
    auto hover = [this](int i) {
        ScrollIntoView(i);
        MoveHover(i, false);
    };
    switch (evt.GetKeyCode())
    {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (h >= 0 && h < n && m_rgItems[h]->pSubMenu && m_rgItems[h]->IsUsable())
            OpenSubMenu(h, true);
        else
            ClickMenuItem(h);
        break;
    case WXK_ESCAPE:
        CancelMenu(true);
        break;
    case WXK_END:
        hover(SearchUsable(n - 1, -1));
        break;
    case WXK_HOME:
        hover(SearchUsable(0, 1));
        break;
    case WXK_UP:
        hover(SearchUsable(h <= 0 || h >= n ? n - 1 : h - 1, -1));
        break;
    case WXK_DOWN:
        hover(SearchUsable(h < 0 || h >= n - 1 ? 0 : h + 1, 1));
        break;
    case WXK_RIGHT:
        if (h >= 0 && h < n && m_rgItems[h]->pSubMenu && m_rgItems[h]->IsUsable())
            OpenSubMenu(h, true);
        break;
    case WXK_LEFT:
        if (m_pParentMenu && m_pParentMenu->m_pOpenSubMenu == this)
            m_pParentMenu->CloseOpenSubMenu();
        break;
    default:
        CheckHotkeys(evt.GetKeyCode());
        break;
    }
}

// ==================================================================== messages

bool CSMenu::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    switch (pMes->nMessage)
    {
    case MSG_SCROLL_UP:
        if (m_nScrollOffset > 0)
        {
            {
                CRenderLock lock(m_pTopWnd);
                m_nScrollOffset = std::max(0, m_nScrollOffset - SCROLL_STEP);
            }
            UpdateScrollBar();
        }
        break;
    case MSG_SCROLL_DOWN:
        if (m_nScrollOffset < m_nMenuHeight - m_rectShow.height - 2)
        {
            {
                CRenderLock lock(m_pTopWnd);
                m_nScrollOffset += SCROLL_STEP;
            }
            UpdateScrollBar();
        }
        break;
    case MSG_SCROLL_POSITION:
        if (m_pScrollBar)
        {
            {
                CRenderLock lock(m_pTopWnd);
                m_nScrollOffset = m_pScrollBar->GetPos();
            }
            UpdateScrollBar();
        }
        break;
    case MSG_MENU_ANIMATION_END:
        if (pMes->wParam == 1)
            EndMenuOnClick(0, false);
        else
            CancelMenu(false);
        break;
    default:
        break;
    }
    return CPopupSprite::ProcessMessage(pMes);
}
