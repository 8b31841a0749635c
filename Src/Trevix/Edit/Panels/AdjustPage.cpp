// The editor's command strip: its buttons, its menus, the native menu bar and the bar's update answers.
#include "Src/Trevix/Edit/Panels/AdjustPage.h"

#include <algorithm>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/MenuImage.h"

namespace
{
const wxRect MENU_CREATE_RECT(0, 0, 100, 100);
// Cells of "adjust.png" the category buttons show.
constexpr int ICON_TRANSFORM = 0;
constexpr int ICON_EXPOSURE = 1;
constexpr int ICON_COLOR = 2;
constexpr int ICON_ENHANCEMENT = 3;
constexpr int ICON_MASKING = 4;
// Menu icon cells of the full edit menu's wizard and photo-property items.
constexpr int WIZARD_ICON = 22;
constexpr int PROPERTY_ICON = 23;

// The categories of the full edit menu, in their order on it (and so of the category menus).
constexpr int EDIT_MENU_CATEGORIES[CSAdjustPage::CATEGORY_MENUS] = {
    MENU_CAT_FILE,     MENU_CAT_EDIT,        MENU_CAT_HELP,      MENU_CAT_TRANSFORM, MENU_CAT_EXPOSURE,
    MENU_CAT_COLOR,    MENU_CAT_ENHANCEMENT, MENU_CAT_SELECTION, MENU_CAT_LAYER};
// Where the enhancement category's three sub-menus and the selection category's one lie in m_menuEditSub.
constexpr int ENHANCEMENT_SUBS = 0;
constexpr int SELECTION_SUB = 3;

// One row of the full edit menu: a category's menu (its category as id) or a command.
struct EDIT_MENU_ROW
{
    uint32_t nID;          // 0: a separator
    const char* pszLabel;  // string-table key of a category's entry; a command's label is its row's in the routes
    int nCategoryMenu;     // index into the category menus; -1 for a command
    int nIcon;             // cell of g_MenuImage; -1 for none
    wchar_t chLetter;      // 0 for none
};

const EDIT_MENU_ROW EDIT_MENU_ROWS[] = {
    {MENU_CAT_FILE, "menuFile", 0, -1, 0},
    {MENU_CAT_EDIT, "menuEdit", 1, -1, 0},
    {MENU_CAT_HELP, "albumsysmenu", 2, -1, 0},
    {0, nullptr, -1, -1, 0},
    {CMD_WIZARD, nullptr, -1, WIZARD_ICON, 0},
    {MENU_CAT_LAYER, "masking", 8, -1, 0},
    {MENU_CAT_TRANSFORM, "menuTransform", 3, -1, 0},
    {MENU_CAT_EXPOSURE, "menuExposure", 4, -1, 0},
    {MENU_CAT_COLOR, "menuColor", 5, -1, 0},
    {MENU_CAT_ENHANCEMENT, "menuEnhancement", 6, -1, 0},
    {MENU_CAT_SELECTION, "menuSelection", 7, -1, 0},
    {CMD_PHOTO_PROPERTY, nullptr, -1, PROPERTY_ICON, 0},
    {0, nullptr, -1, -1, 0},
    {CMD_CLOSE_PAGE, nullptr, -1, -1, L'C'},
};

// The panel's category buttons in their order from the top: the first three only on an ordinary editor page.
struct BUTTON_ROW
{
    uint32_t nID;
    const char* pszLabel;
    const char* pszTip;
    int nIcon;
};
const BUTTON_ROW EDITOR_BUTTONS[] = {
    {MENU_CAT_LAYER, "masking", "maskingTip", ICON_MASKING},
    {MENU_CAT_TRANSFORM, "transform", "transform_tip", ICON_TRANSFORM},
};
const BUTTON_ROW COMMON_BUTTONS[] = {
    {MENU_CAT_EXPOSURE, "exposure", "exposure_tip", ICON_EXPOSURE},
    {MENU_CAT_COLOR, "color", "color_tip", ICON_COLOR},
    {MENU_CAT_ENHANCEMENT, "enhancement", "enhancement_tip", ICON_ENHANCEMENT},
};

const CHalvicImage8* Cell(const CHalvicImageList& list, int nCell)
{
    if (nCell < 0 || nCell >= list.Size())
        return nullptr;
    const CHalvicImage8* p = list[static_cast<unsigned>(nCell)];
    return p && p->m_pBits ? p : nullptr;
}
} // namespace

CSAdjustPage::CSAdjustPage(const wchar_t* pszName) : CSPanelPage(pszName)
{
}

// The base destructor's Free is the base's own: the menus go here, while this class still exists.
CSAdjustPage::~CSAdjustPage()
{
    Free(true);
}

bool CSAdjustPage::OnCreate()
{
    if (!CSPanelPage::OnCreate())
        return false;
    if (!m_imgBack.LoadFile(g_App.m_BasicRes.GetSkinPath(L"film.png").c_str()))
        return false;
    // The buttons' plates start from the picture's own grey, so they sit on it without a seam.
    m_Panel.SetMinBackgroundLight(m_imgBack.GetPixel(m_imgBack.m_nWidth / 2, m_imgBack.m_nHeight / 2).GetGray2());
    if (!CreatePanel())
        return false;
    MoveSprite(m_rectInParent);

    if (!m_menuPopup.Create(nullptr, m_pTopWnd, MENU_ID, MENU_CREATE_RECT, MENU_Z) ||
        !m_menuEdit.Create(nullptr, m_pTopWnd, MENU_ID, MENU_CREATE_RECT, MENU_Z))
        return false;
    const struct
    {
        CSMenu* pMenus;
        int nCount;
    } rgGroups[] = {{m_menuCategory, CATEGORY_MENUS}, {m_menuEditSub, EDIT_SUB_MENUS}, {m_menuPopupSub, POPUP_SUB_MENUS}};
    unsigned int nID = SUB_MENU_ID;
    for (const auto& group : rgGroups)
        for (int i = 0; i < group.nCount; i++)
            if (!group.pMenus[i].Create(nullptr, m_pTopWnd, nID++, MENU_CREATE_RECT, SUB_MENU_Z))
                return false;
    return true;
}

bool CSAdjustPage::CreatePanel()
{
    m_iconList.Free();
    if (!m_iconList.Create(g_App.m_BasicRes.GetSkinPath(L"adjust.png").c_str(), ICON_CELL_WIDTH))
        return false;
    m_Panel.SetBackground(false);
    int y = 0;
    auto addButton = [&](const BUTTON_ROW& row) {
        const wxRect rect(BUTTON_X, y, BUTTON_WIDTH, CATEGORY_BUTTON_HEIGHT);
        y += CATEGORY_BUTTON_HEIGHT;
        return m_Panel.AddItem(row.nID, rect, CATEGORY_BUTTON_KIND, Str(row.pszLabel), Str(row.pszTip),
                               Cell(m_iconList, row.nIcon));
    };
    // A plug-in page edits the host's layer alone: no full menu, no extraction, no geometry.
    if (!m_pEditPage || !m_pEditPage->m_bPluginPage)
    {
        CHalvicImage8 imgMenu;
        if (!imgMenu.LoadFile(g_App.m_BasicRes.GetSkinPath(L"menu.png").c_str()))
            return false;
        if (!m_Panel.AddItem(MENU_BUTTON_ID, wxRect(BUTTON_X, y, BUTTON_WIDTH, MENU_BUTTON_HEIGHT), MENU_BUTTON_KIND,
                             Str("menu"), nullptr, &imgMenu))
            return false;
        m_Panel.CheckItem(MENU_BUTTON_ID, true);
        y += MENU_BUTTON_HEIGHT;
        for (const BUTTON_ROW& row : EDITOR_BUTTONS)
            if (!addButton(row))
                return false;
    }
    for (const BUTTON_ROW& row : COMMON_BUTTONS)
        if (!addButton(row))
            return false;
    return true;
}

void CSAdjustPage::MoveSprite(const wxRect& rect)
{
    CSPanelPage::MoveSprite(rect);
    if (m_Panel.m_nMemID)
        m_Panel.MoveSprite(wxRect(0, 0, rect.width, std::max(rect.height - BOTTOM_MARGIN, 0)));
}

bool CSAdjustPage::RenderBaseLayer(unsigned int /*now*/)
{
    if (!m_bRedraw || !m_bmpCavas.m_pBits || !m_imgBack.m_pBits)
        return false;
    g_App.m_BasicRes.ExpandImage(&m_bmpCavas, &m_imgBack, BACK_CORNER_X, BACK_CORNER_Y);
    UpdateRectangle(wxRect(), true);
    return true;
}

void CSAdjustPage::Free(bool bAll)
{
    m_menuEdit.Free(bAll);
    for (int i = POPUP_SUB_MENUS - 1; i >= 0; i--)
        m_menuPopupSub[i].Free(bAll);
    for (int i = EDIT_SUB_MENUS - 1; i >= 0; i--)
        m_menuEditSub[i].Free(bAll);
    for (int i = CATEGORY_MENUS - 1; i >= 0; i--)
        m_menuCategory[i].Free(bAll);
    m_menuPopup.Free(bAll);
    CSPanelPage::Free(bAll);
}

// ==================================================================== menus

COVDoc* CSAdjustPage::Doc() const
{
    return m_pEditPage ? &m_pEditPage->GetDoc() : nullptr;
}

EDIT_MENU_STATE CSAdjustPage::MenuState() const
{
    EDIT_MENU_STATE state;
    state.szSkinName = g_Data.m_szSkinName;
    if (!m_pEditPage)
        return state;
    // The menus of this page show only while its editor page is current, so the current page's undo store is this
    // page's.
    state.pHistory = &m_pEditPage->GetHistory();
    if (IEditPageHost* pHost = m_pEditPage->GetHost())
    {
        state.pLocalize = pHost->GetLanguages();
        state.bCanMaskBlue = pHost->CanMaskImage(IEditPageHost::MASK_KIND_COLOR_KEY);
        state.bCanMaskInOut = pHost->CanMaskImage(m_pEditPage->m_nInOutMode + IEditPageHost::MASK_KIND_INOUT);
    }
    return state;
}

void CSAdjustPage::PrepareEditMenu()
{
    m_menuEdit.Free(false);
    const EDIT_MENU_STATE state = MenuState();
    COVDoc* pDoc = Doc();
    for (int i = 0; i < CATEGORY_MENUS; i++)
    {
        CSMenu* rgpSubs[EDIT_SUB_MENUS] = {};
        const int nCategory = EDIT_MENU_CATEGORIES[i];
        if (nCategory == MENU_CAT_ENHANCEMENT)
            for (int n = 0; n < 3; n++)
                rgpSubs[n] = &m_menuEditSub[ENHANCEMENT_SUBS + n];
        else if (nCategory == MENU_CAT_SELECTION)
            rgpSubs[0] = &m_menuEditSub[SELECTION_SUB];
        PrepareMenu(&m_menuCategory[i], nCategory, rgpSubs, pDoc, &state);
    }
    for (const EDIT_MENU_ROW& row : EDIT_MENU_ROWS)
    {
        if (row.nID == 0)
        {
            m_menuEdit.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
            continue;
        }
        const wchar_t szKey[2] = {row.chLetter, 0};
        const CHalvicImage8* pIcon = row.nIcon >= 0 ? Cell(g_MenuImage, row.nIcon) : nullptr;
        CSMenu* pSub = row.nCategoryMenu >= 0 ? &m_menuCategory[row.nCategoryMenu] : nullptr;
        const char* pszLabel = pSub ? row.pszLabel : CommandMenuKey(row.nID);
        m_menuEdit.AddMenuItemI(szKey, row.nID, Str(pszLabel), pIcon, nullptr, pSub, MENU_ITEM_NORMAL);
        if (!pSub && !IsCommandEnabled(row.nID, pDoc, state))
            m_menuEdit.EnableItem(row.nID, false);
    }
}

void CSAdjustPage::PrepareAndPopEditMenu()
{
    PrepareEditMenu();
    PopAtButton(m_menuEdit, MENU_BUTTON_ID);
}

void CSAdjustPage::PopAtButton(CSMenu& menu, uint32_t nButtonID)
{
    const std::shared_ptr<_PANEL_ITEM_> pItem = m_Panel.GetItem(nButtonID);
    if (!pItem)
        return;
    const wxRect& rc = pItem->rect;
    const wxPoint pt = m_Panel.ClientToTop(wxPoint(rc.x + rc.width, rc.y));
    PopupMenu(m_pTopWnd, &menu, pt, /*bDown=*/true, /*bRight=*/true, m_pEditPage);
    m_Panel.OnLossMouseCapture();
}

bool CSAdjustPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_PANEL_CLICKED)
    {
        if (m_pEditPage && m_pEditPage->GetHost())
            m_pEditPage->GetHost()->ResetTool();
        const uint32_t nButton = static_cast<uint32_t>(pMes->wParam);
        if (nButton == MENU_BUTTON_ID)
        {
            PrepareAndPopEditMenu();
        }
        else
        {
            const EDIT_MENU_STATE state = MenuState();
            CSMenu* rgpSubs[POPUP_SUB_MENUS] = {&m_menuPopupSub[0], &m_menuPopupSub[1], &m_menuPopupSub[2]};
            PrepareMenu(&m_menuPopup, static_cast<int>(nButton), rgpSubs, Doc(), &state);
            PopAtButton(m_menuPopup, nButton);
        }
    }
    return CSPanelPage::ProcessMessage(pMes);
}

// ==================================================================== native menu bar

void CSAdjustPage::AfterChangeToCurPage()
{
    if (!m_pTopWnd)
        return;
    PrepareEditMenu();
    m_pTopWnd->ClearMenuBar();
    // While a plug-in page is current the window has no native menu bar.
    if (!m_pEditPage || m_pEditPage->m_bPluginPage)
        return;
    m_pTopWnd->AppendToMenuBar(&m_menuEdit, Str("menuPhoto"), m_pEditPage);
}

bool CSAdjustPage::OnUpdateMenu(wxUpdateUIEvent& evt)
{
    // Every editor page, hidden or not, lies in the window's sprite tree, and the window offers each request to them
    // in page order. Only the current page's strip answers, so the entries follow the document the user sees; the
    // tab frame shows exactly its current page.
    if (!m_pEditPage || !m_pEditPage->IsVisible(false))
        return CSPanelPage::OnUpdateMenu(evt);
    const uint32_t nCommand = static_cast<uint32_t>(evt.GetId());
    // Ids that are no command of the editor (the categories' own entries) are left as they are.
    if (!CEditCommandRoutes::Find(nCommand))
        return CSPanelPage::OnUpdateMenu(evt);
    evt.Enable(IsCommandEnabled(nCommand, Doc(), MenuState()));
    return true;
}
