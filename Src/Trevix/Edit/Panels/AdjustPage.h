// CSAdjustPage: the editor's command strip on the left of an editor page, titled "touchup": a column of large
// category buttons over a framed background picture. Releasing a button pops that category's menu beside it; the
// first button pops the full edit menu, a menu of every category. When its editor page becomes current the page makes
// the full edit menu the window's native menu bar (none on a plug-in page) and, while that page is current, answers
// the bar's update requests for undo, redo, the scheme item, paste and the single-layer entries. Every menu it pops
// or installs has the editor page as owner, so a choice reaches that page as message 11.
// Threads: main thread; the render thread only draws the page and its panel.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Src/Trevix/Edit/Panels/PanelPage.h"

class CSEditPage;

class CSAdjustPage : public CSPanelPage
{
public:
    // The first button (the full edit menu); the category buttons carry their category as id.
    static constexpr uint32_t MENU_BUTTON_ID = 1001;
    // Buttons stand at this x with this width, stacked from the panel's top.
    static constexpr int BUTTON_X = 25;
    static constexpr int BUTTON_WIDTH = 125;
    static constexpr int MENU_BUTTON_HEIGHT = 40;
    static constexpr int CATEGORY_BUTTON_HEIGHT = 100;
    // Button kinds of the panel: the menu button, the category buttons.
    static constexpr uint8_t MENU_BUTTON_KIND = 2;
    static constexpr uint8_t CATEGORY_BUTTON_KIND = 1;
    // The bottom rows show only the background.
    static constexpr int BOTTOM_MARGIN = 30;
    // Cells of "adjust.png" are this wide; the background picture's corners (80 across, 68 down) stay whole.
    static constexpr int ICON_CELL_WIDTH = 80;
    static constexpr int BACK_CORNER_X = 80;
    static constexpr int BACK_CORNER_Y = 68;
    // The menus are window sprites: the pop-up and the full edit menu, then the others from SUB_MENU_ID upward.
    static constexpr unsigned int MENU_ID = 100;
    static constexpr unsigned int SUB_MENU_ID = 101;
    static constexpr int MENU_Z = 201;
    static constexpr int SUB_MENU_Z = 202;
    // The full edit menu's categories, in their order on it.
    static constexpr int CATEGORY_MENUS = 9;
    static constexpr int EDIT_SUB_MENUS = 4;
    static constexpr int POPUP_SUB_MENUS = 3;

    explicit CSAdjustPage(const wchar_t* pszName);
    ~CSAdjustPage() override;

    // The background picture "film.png", the panel and its buttons, and the menus. False when a picture does not
    // load or a sprite cannot be made; the editor page decides what follows.
    bool OnCreate() override;
    // The buttons: the icon cells of "adjust.png"; the menu button ("menu.png"), "masking" and "transform" unless the
    // editor page is a plug-in page; then exposure, colour and enhancement. False when a picture or button fails.
    bool CreatePanel();
    using CSPanelPage::MoveSprite;
    // The panel covers the page but its bottom BOTTOM_MARGIN rows.
    void MoveSprite(const wxRect& rect) override;
    // Fills the canvas with the background picture while the redraw flag is set.
    bool RenderBaseLayer(unsigned int now) override;
    // Frees the menus with the page.
    void Free(bool bAll) override;
    // A released button (message 96): the current tool is put down and the button's menu pops at its top-right.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The native bar's update requests for the editor's commands, answered only while the editor page is current: a
    // command that is not built (CEditCommandRoutes) is disabled, the others follow the menus' rules; true when
    // answered here.
    bool OnUpdateMenu(wxUpdateUIEvent& evt) override;
    // The editor page became current: the full edit menu becomes the native menu bar (none on a plug-in page).
    void AfterChangeToCurPage() override;

    // Rebuilds the full edit menu from the editor page's document.
    void PrepareEditMenu();
    // Rebuilds it and pops it at the menu button's top-right.
    void PrepareAndPopEditMenu();

    CSMenu& GetPopupMenu() { return m_menuPopup; }
    CSMenu& GetEditMenu() { return m_menuEdit; }
    CSMenu& GetPopupSubMenu(int i) { return m_menuPopupSub[i]; }

    CSEditPage* m_pEditPage = nullptr; // the owning page; set before creation

private:
    // What the command table reads besides the document, from the editor page and its host.
    EDIT_MENU_STATE MenuState() const;
    // Pops the menu at the top-right corner of the panel button, downward and to the right where there is room;
    // nothing when the panel has no such button.
    void PopAtButton(CSMenu& menu, uint32_t nButtonID);
    COVDoc* Doc() const;

    CHalvicImage8 m_imgBack;
    CHalvicImageList m_iconList;
    // Cascades first, their sub-menus after: members go in reverse order, so a sub-menu, which tells its parent
    // menu it is gone, goes while the parent still exists.
    CSMenu m_menuPopup;
    CSMenu m_menuEdit;
    CSMenu m_menuCategory[CATEGORY_MENUS];
    CSMenu m_menuEditSub[EDIT_SUB_MENUS];
    CSMenu m_menuPopupSub[POPUP_SUB_MENUS];
};
