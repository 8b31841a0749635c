// The native menu bar: conversion, command and update routing, hide and show around dialogs.
#include "Lib/RenderWindow/Menu/NativeMenuBar.h"

#include <algorithm>

#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"

// Keeps converted sprite menus on a native bar and routes native events back to the sprites.
// AppendToMenuBar converts a menu, binds its events and records links by native item id; a later
// command follows its id through FindLiveMenu to the sprite menu's OnClick. Update requests and
// menu openings go to the sprites without using the links. HideMenuBar and ShowMenuBar share a
// depth count and must be called in pairs, while ClearMenuBar resets that count along with the
// bar, the hidden menus and the links.
CNativeMenuBar::CNativeMenuBar(CRenderCore& core, IMenuBarHost& host) : m_core(core), m_host(host)
{
    if (wxEvtHandler* pWindow = m_host.GetWindowHandler())
    {
        pWindow->Bind(wxEVT_MENU_OPEN, &CNativeMenuBar::OnMenuBarPopup, this);
        // A shown bar asks its window for update requests, not its menus.
        pWindow->Bind(wxEVT_UPDATE_UI, &CNativeMenuBar::OnUpdateMenu, this);
    }
}

CNativeMenuBar::~CNativeMenuBar()
{
    // The menus go first, while the object their events are bound to still exists.
    ClearMenuBar();
    if (wxEvtHandler* pWindow = m_host.GetWindowHandler())
    {
        pWindow->Unbind(wxEVT_MENU_OPEN, &CNativeMenuBar::OnMenuBarPopup, this);
        pWindow->Unbind(wxEVT_UPDATE_UI, &CNativeMenuBar::OnUpdateMenu, this);
    }
}

void CNativeMenuBar::BindMenu(wxMenu* pMenu)
{
    pMenu->Bind(wxEVT_MENU, &CNativeMenuBar::OnHelpMenuProcess, this);
    pMenu->Bind(wxEVT_UPDATE_UI, &CNativeMenuBar::OnUpdateMenu, this);
    for (wxMenuItem* pItem : pMenu->GetMenuItems())
        if (wxMenu* pSub = pItem->GetSubMenu())
            BindMenu(pSub);
}

bool CNativeMenuBar::AppendToMenuBar(CSMenu* pMenu, const wxString& szTitle, CMessageSprite* pOwner)
{
    if (!pMenu)
        return false;
    wxMenuBar* pBar = m_host.GetBar();
    const bool bNewBar = pBar == nullptr;
    if (bNewBar)
        pBar = new wxMenuBar();
    if (pBar->FindMenu(szTitle) != wxNOT_FOUND)
        return true; // bNewBar is false here: a new bar has no menu yet
    std::vector<CSMenu::NATIVE_LINK> rgLinks;
    wxMenu* pNative = pMenu->ConvertToWxMenu(pOwner, &rgLinks);
    if (!pNative)
    {
        if (bNewBar)
            delete pBar;
        return false;
    }
    BindMenu(pNative);
    for (const CSMenu::NATIVE_LINK& link : rgLinks)
        m_mapLinks.emplace(link.nNativeID, link);
    pBar->Append(pNative, szTitle);
    // A new bar reaches the window only once it holds a menu, so a failed conversion leaves the
    // host untouched.
    if (bNewBar)
        m_host.SetBar(pBar);
    return true;
}

void CNativeMenuBar::ClearMenuBar()
{
    // Hidden menus are off the bar, so deleting the bar would not free them.
    for (auto& hidden : m_rgHiddenMenu)
        delete hidden.first;
    m_rgHiddenMenu.clear();
    m_nHideDepth = 0;
    m_mapLinks.clear();
    wxMenuBar* pBar = m_host.GetBar();
    if (!pBar)
        return;
    // The window gives up the bar before the deletion, so it is not left pointing at freed memory.
    m_host.SetBar(nullptr);
    delete pBar;
}

void CNativeMenuBar::HideMenuBar()
{
    wxMenuBar* pBar = m_host.GetBar();
    if (!pBar)
        return;
    // A dialog opened from a dialog: the menus are already put away and must not be forgotten.
    if (m_nHideDepth++ > 0)
        return;
    m_rgHiddenMenu.clear();
    // Removing from the end keeps the remaining indices valid. Menus A, B, C are collected as C,
    // B, A, and the reversal below restores their order for ShowMenuBar.
    for (int i = static_cast<int>(pBar->GetMenuCount()) - 1; i >= 0; i--)
    {
        const wxString szTitle = pBar->GetMenuLabel(i);
        m_rgHiddenMenu.emplace_back(pBar->Remove(i), szTitle);
    }
    std::reverse(m_rgHiddenMenu.begin(), m_rgHiddenMenu.end());
}

void CNativeMenuBar::ShowMenuBar()
{
    wxMenuBar* pBar = m_host.GetBar();
    if (!pBar || m_nHideDepth == 0)
        return;
    // After two nested hides the first call lowers the depth to 1 and stops here; the second
    // reaches 0 and appends the menus.
    if (--m_nHideDepth > 0)
        return;
    for (auto& hidden : m_rgHiddenMenu)
        pBar->Append(hidden.first, hidden.second);
    m_rgHiddenMenu.clear();
}

CSMenu* CNativeMenuBar::FindLiveMenu(int nNativeID) const
{
    const auto it = m_mapLinks.find(nNativeID);
    if (it == m_mapLinks.end())
        return nullptr;
    const CSMenu::NATIVE_LINK& link = it->second;
    // The registry id proves the menu still lives (an address may have been reused by a newer object).
    if (!g_MemID.IsMemValid(link.nMenuMemID) || g_MemID.FindID(link.pMenu) != link.nMenuMemID)
        return nullptr;
    return (link.pMenu->m_nClassID & SPRITE_KIND_MENU) ? link.pMenu : nullptr;
}

void CNativeMenuBar::OnHelpMenuProcess(wxCommandEvent& evt)
{
    wxMenuBar* pBar = m_host.GetBar();
    // While the menus are hidden the bar holds no items, so a command arriving then is dropped
    // here.
    if (!pBar || !pBar->FindItem(evt.GetId()))
        return;
    CSMenu* pMenu = FindLiveMenu(evt.GetId());
    if (!pMenu)
        return;
    // The native id doubles as the sprite item's command id, so the link only has to supply the
    // menu.
    const int nIndex = pMenu->FindItem(nullptr, static_cast<uint32_t>(evt.GetId()));
    if (nIndex < 0)
        return;
    pMenu->OnClick(nIndex);
}

void CNativeMenuBar::OnUpdateMenu(wxUpdateUIEvent& evt)
{
    wxMenuBar* pBar = m_host.GetBar();
    const bool bOurs = pBar && pBar->FindItem(evt.GetId());
    if (!bOurs)
    {
        evt.Skip();
        return;
    }
    for (CSprite* pSprite : m_core.GetTopSprites())
    {
        // The registry is asked before the class id is read, since reading it from a deleted
        // sprite would touch freed memory.
        if (!g_MemID.IsMemValid(static_cast<const void*>(pSprite)) || !(pSprite->m_nClassID & SPRITE_KIND_MESSAGE))
            continue;
        if (static_cast<CMessageSprite*>(pSprite)->OnUpdateMenu(evt))
            return;
    }
}

void CNativeMenuBar::OnMenuBarPopup(wxMenuEvent& evt)
{
    // Skipping first lets other handlers see the event whichever path is taken below.
    evt.Skip();
    // The list is held by value and each entry is checked just before its call, because one
    // sprite's handler may delete another.
    const std::vector<CMessageSprite*> rgCapture = m_core.GetMouseCaptures();
    if (!rgCapture.empty())
    {
        for (CMessageSprite* pSprite : rgCapture)
            if (g_MemID.IsMemValid(static_cast<const void*>(pSprite)))
                pSprite->OnMenuBarPopup(evt);
        return;
    }
    const wxPoint pt = m_core.CT(m_core.GetMousePosition());
    if (CMessageSprite* pSprite = m_core.GetSpriteUnderCursor(pt))
        pSprite->OnMenuBarPopup(evt);
}
