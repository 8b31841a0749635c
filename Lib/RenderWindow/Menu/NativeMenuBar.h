// CNativeMenuBar: the current page's main menu on the native menu bar of the window library. It converts a sprite
// menu into a native menu on the bar, turns a native command back into a click on the matching sprite menu item
// (message 11 to the menu's owner, as a choice in the sprite menu gives), offers native update requests to the
// sprites so they enable and check native items, closes an open sprite menu when a native menu opens, and takes
// the whole bar away while a modal dialog runs. The window it belongs to carries the bar through an IMenuBarHost.
// Threads: main thread only; the native events arrive through the window library's event loop.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include <wx/event.h>
#include <wx/menu.h>

#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Menu/MenuBarHost.h"

class CRenderCore;
class CMessageSprite;

class CNativeMenuBar : public wxEvtHandler
{
public:
    // The core offers update requests to its sprites and finds the sprite under the mouse; the host carries the bar.
    // Both must outlive this object.
    CNativeMenuBar(CRenderCore& core, IMenuBarHost& host);
    ~CNativeMenuBar() override;
    CNativeMenuBar(const CNativeMenuBar&) = delete;
    CNativeMenuBar& operator=(const CNativeMenuBar&) = delete;

    // Appends the menu, converted for the owner, under the title; the window gets a bar when it has none. A title
    // already on the bar keeps its menu (true, nothing converted). False (the bar as it was) for a null menu.
    bool AppendToMenuBar(CSMenu* pMenu, const wxString& szTitle, CMessageSprite* pOwner);
    // Takes the bar from the window and deletes it with every menu, the hidden ones too.
    void ClearMenuBar();
    // Takes every menu off the bar (which stays, empty) until ShowMenuBar; a modal dialog runs in between. Nested
    // dialogs hide and show in pairs: the menus come back at the outermost ShowMenuBar.
    void HideMenuBar();
    // Gives the hidden menus back to the bar in their old order, each under its old title. Without a preceding
    // HideMenuBar nothing changes.
    void ShowMenuBar();
    bool IsMenuBarHidden() const { return m_nHideDepth > 0; }

    // A native command: the sprite menu that holds the item with the event's id, confirmed alive in the registry,
    // gets OnClick for that item. Dropped when the bar, the item, the menu or the sprite item is not found.
    void OnHelpMenuProcess(wxCommandEvent& evt);
    // A native update request: offered to each top-level message sprite in insertion order, until one handles it.
    // Requests for ids not on the bar are passed on.
    void OnUpdateMenu(wxUpdateUIEvent& evt);
    // A native menu is about to open: the capture sprites are told, or else the sprite under the mouse (the top
    // popup first), so an open sprite menu closes.
    void OnMenuBarPopup(wxMenuEvent& evt);

private:
    // Where the native events of a converted menu go.
    void BindMenu(wxMenu* pMenu);
    // The sprite menu of a native item id, when it is still alive; null otherwise.
    CSMenu* FindLiveMenu(int nNativeID) const;

    CRenderCore& m_core;
    IMenuBarHost& m_host;
    // Menus taken off the bar by HideMenuBar with their titles, owned here until ShowMenuBar gives them back.
    std::vector<std::pair<wxMenu*, wxString>> m_rgHiddenMenu;
    int m_nHideDepth = 0;
    // Native item id -> the sprite menu holding the item and that menu's registry id; the first menu to bring an id
    // keeps it, as the bar finds the first item of an id.
    std::unordered_map<int, CSMenu::NATIVE_LINK> m_mapLinks;
};
