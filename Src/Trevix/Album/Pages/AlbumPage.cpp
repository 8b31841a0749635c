// The album page: its parts, the tool panel, the album menu and the native menu bar, and the routing of commands.
#include "Src/Trevix/Album/Pages/AlbumPage.h"

#include <wx/filename.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/Localize.h"
#include "Src/Dialogs/Album/SearchScopeDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/SearchPathStore.h"
#include "Src/Settings/ProfileKeys.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"
#include "Src/Trevix/Album/Pages/AlbumHost.h"
#include "Src/Trevix/Album/Pages/AlbumMultiShotHost.h"
#include "Src/Trevix/Edit/Commands/EditClipboard.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Src/Trevix/Edit/Page/EditPageHost.h"
#include "Src/Trevix/Launcher.h"

using namespace AlbumCmd;

namespace
{
// Builds the album page from a left frame with a folder and a search tab, a photo list, a tool
// panel, a preview and four menus, and routes commands between them. Tool clicks and menu choices
// arrive as messages: ids in the list's range go to the photo list, the rest are handled here or
// passed to the main window through m_pHost, which may be null. The list holds the current sort
// type and show mode, and icons and menu checks are read back from it. OnCreate must succeed
// before the other parts are used, and menus are refilled before they are shown.
const wxRect CREATE_RECT(0, 0, 100, 100);
// Messages the page hears.
constexpr uint32_t MSG_SELECTION = 93;
constexpr uint32_t MSG_ACTIVATE = 94;
constexpr uint32_t MSG_TOOL_CLICK = 96;
// The tool items' kind byte and the panel's text alignment.
constexpr uint8_t TOOL_KIND = 1;
constexpr int PANEL_ALIGN = 2;
// Icon cells of the size and sort tools: by show mode 4, 3, 2 and by sort type 0, 1, 2.
constexpr int CELL_MODE_BIG = 5;
constexpr int CELL_MODE_THUMB = 6;
constexpr int CELL_MODE_LIST = 7;
// The sort type is added to this cell, so types 0, 1 and 2 use cells 8, 9 and 10.
constexpr int CELL_SORT_FIRST = 8;
// Sort types run from 0 to SORT_TYPES - 1; the clamp in OnCreate and the cycling of the sort tool
// both depend on it.
constexpr int SORT_TYPES = 3;
// The skin the bright command chooses, and the folder beside the program that holds the host plug-ins.
const wchar_t* const BRIGHT_SKIN = L"bright";
const wchar_t* const PLUGIN_FOLDER = L"Plugins";

// One tool of the panel: id, label and tip keys (null: none), icon cell, size.
struct TOOL_ROW
{
    uint32_t nID;
    const char* pszLabel;
    const char* pszTip;
    int nCell;
    int nSize;
};

// CreateTools adds these rows in order and UpdateInterface walks them again to enable each tool.
// The order here does not set the places of the tools; ArrangeTools does that.
const TOOL_ROW TOOL_ROWS[] = {
    {AlbumTool::MENU, "menu", nullptr, 0, CSAlbumPage::TOOL_SIZE},
    {AlbumTool::VIEW, "AlbumView", nullptr, 1, CSAlbumPage::TOOL_SIZE},
    {AlbumTool::EDIT, "devit", nullptr, 2, CSAlbumPage::TOOL_SIZE},
    {AlbumTool::EXTRACT, "albumTrevix", "albumTrevixTip", 14, CSAlbumPage::TOOL_SIZE},
    {AlbumTool::BATCH, "Batchshort", "BatchTool", 3, CSAlbumPage::TOOL_SIZE},
    {AlbumTool::MULTI, "Multishort", "Multishot", 11, CSAlbumPage::TOOL_SIZE},
    {AlbumTool::PRINT, "BatchPrintshort", "Batchprint", 4, CSAlbumPage::TOOL_SIZE},
    {AlbumTool::SPARE, nullptr, nullptr, 12, CSAlbumPage::TOOL_SIZE},
    {AlbumTool::SORT, nullptr, "Sort", CELL_SORT_FIRST, CSAlbumPage::SMALL_TOOL_SIZE},
    {AlbumTool::LIST_SIZE, nullptr, "ListSizeChange", CELL_MODE_THUMB, CSAlbumPage::SMALL_TOOL_SIZE},
};
// The wide tools from left to right.
const uint32_t TOOL_ORDER[] = {AlbumTool::MENU,  AlbumTool::VIEW,  AlbumTool::EXTRACT, AlbumTool::EDIT,
                               AlbumTool::BATCH, AlbumTool::MULTI, AlbumTool::PRINT};

// One entry of the album menu: command, label key, kind; command 0 is a separator.
struct MENU_ROW
{
    uint32_t nCommand;
    const char* pszKey;
    int nKind;
};

// Command 0 marks a separator and its key is null, so PreparePopupMenu must test the command
// before it looks up the label.
const MENU_ROW MENU_ROWS[] = {
    {PASTE_EDIT, "menuPasteEdit", MENU_ITEM_NORMAL},    {LOAD_PROJECT, "menuLoadProj", MENU_ITEM_NORMAL},
    {0, nullptr, MENU_ITEM_SEPARATOR},                  {FOLDER_MODE, "menuFolderMode", MENU_ITEM_RADIO},
    {SEARCH_MODE, "menuSearchMode", MENU_ITEM_RADIO},   {SEARCH_SCOPE, "menuSetSearchScope", MENU_ITEM_RADIO},
    {0, nullptr, MENU_ITEM_SEPARATOR},                  {VIEW_LIST, "menuViewList", MENU_ITEM_RADIO},
    {VIEW_THUMB, "menuViewThumb", MENU_ITEM_RADIO},     {VIEW_THUMB_BIG, "menuViewThumbBig", MENU_ITEM_RADIO},
    {0, nullptr, MENU_ITEM_SEPARATOR},                  {SORT_NAME, "menuSortName", MENU_ITEM_RADIO},
    {SORT_DATE, "menuSortDate", MENU_ITEM_RADIO},       {SORT_MODIFY, "menuSortModify", MENU_ITEM_RADIO},
    {0, nullptr, MENU_ITEM_SEPARATOR},                  {EXIT, "menuExit", MENU_ITEM_NORMAL},
};

// The check of a radio entry of the album menu for the page's state; false for other entries.
bool MenuChecked(uint32_t nCommand, int nFolderMode, int nShowMode, int nSortType)
{
    // The two ids are consecutive and match GetFolderMode: FOLDER_MODE gives 0 and SEARCH_MODE
    // gives 1.
    if (nCommand == FOLDER_MODE || nCommand == SEARCH_MODE)
        return static_cast<int>(nCommand - FOLDER_MODE) == nFolderMode;
    // The three view ids follow the order of the show modes, starting at MODE_LIST: VIEW_THUMB is
    // 1004 - 1003 = 1 step above it.
    if (nCommand >= VIEW_LIST && nCommand <= VIEW_THUMB_BIG)
        return static_cast<int>(nCommand - VIEW_LIST) + CSAlbumPage::MODE_LIST == nShowMode;
    if (nCommand >= SORT_NAME && nCommand <= SORT_MODIFY)
        return static_cast<int>(nCommand - SORT_NAME) == nSortType;
    return false;
}

// The parent folder of a folder path ending in "/": its last component removed ("/a/b/" -> "/a/"); "/" stays.
std::wstring ParentFolder(std::wstring szPath)
{
    // Trailing slashes go first, or the search below would find the last one and return the path
    // unchanged. The size test keeps the root's only slash.
    while (szPath.size() > 1 && szPath.back() == L'/')
        szPath.pop_back();
    const size_t nSlash = szPath.rfind(L'/');
    // For "/a/b" the last slash is at 2, so three characters remain: "/a/". A path with no slash
    // gives an empty string.
    return nSlash == std::wstring::npos ? std::wstring() : szPath.substr(0, nSlash + 1);
}
} // namespace

// The list gets its pointer back to the page here, before either is created; the other links
// between the parts are made in OnCreate.
CSAlbumPage::CSAlbumPage(const wchar_t* pszName)
    : CSTabPage(pszName), m_FolderPage(Str("FolderTab")), m_SearchPage(Str("SearchTab"))
{
    m_nClassID |= SPRITE_KIND_ALBUM_PAGE;
    m_PhotoList.m_pPage = this;
}

CSAlbumPage::~CSAlbumPage() = default;

// A stored value outside the known modes falls back to MODE_THUMB instead of the nearest mode, so
// a missing or damaged setting gives the middle size.
int CSAlbumPage::ShowModeFromSetting(int nStored)
{
    return nStored >= MODE_LIST && nStored <= MODE_THUMB_BIG ? nStored : MODE_THUMB;
}

// ==================================================================== creation and layout

bool CSAlbumPage::OnCreate()
{
    // The base is created first, and any part that fails ends the creation with false, leaving the
    // later parts uncreated.
    if (!CSTabPage::OnCreate())
        return false;
    if (!m_LeftFrame.Create(this, nullptr, LEFT_FRAME_ID, CREATE_RECT, LEFT_FRAME_Z))
        return false;
    AppendChild(&m_LeftFrame);
    m_FolderPage.SetName(Str("FolderTab"));
    if (m_LeftFrame.AddPage(&m_FolderPage) < 0)
        return false;
    m_SearchPage.SetName(Str("SearchTab"));
    // The search page is given the list before it joins the frame, though the list itself is only
    // created further down; until then the pointer is good for nothing but keeping.
    m_SearchPage.m_pPhotoList = &m_PhotoList;
    if (m_LeftFrame.AddPage(&m_SearchPage) < 0)
        return false;

    if (!m_PhotoList.Create(this, nullptr, LIST_ID, CREATE_RECT, LIST_Z))
        return false;
    AppendChild(&m_PhotoList);
    m_FolderPage.m_pAlbumPage = this;
    m_FolderPage.m_pPhotoList = &m_PhotoList;

    // The icons are loaded before CreateTools, which takes its pictures from this list by cell
    // number. Freeing first drops the cells of an earlier creation, so the numbers start at 0
    // again.
    m_ToolIcons.Free();
    if (!m_ToolIcons.Create(g_App.m_BasicRes.GetSkinPath(L"albumtools.png").c_str(), TOOL_ICON_CELL) ||
        !m_ToolIcons.Add(g_App.m_BasicRes.GetSkinPath(L"message.png").c_str()))
        return false;
    if (!CreateTools())
        return false;
    if (!m_Preview.Create(this, nullptr, PREVIEW_ID, CREATE_RECT, PREVIEW_Z))
        return false;
    AppendChild(&m_Preview);
    m_Preview.ShowSprite(false);

    // The album menu has its own z value and the other three share SUB_MENU_Z. The menus are
    // created on the top window and are not children of the page.
    for (auto [pMenu, nID, nZ] : {std::tuple{&m_AlbumMenu, ALBUM_MENU_ID, MENU_Z},
                                  std::tuple{&m_PhotoMenu, PHOTO_MENU_ID, SUB_MENU_Z},
                                  std::tuple{&m_HelpMenu, HELP_MENU_ID, SUB_MENU_Z},
                                  std::tuple{&m_MultiMenu, MULTI_MENU_ID, SUB_MENU_Z}})
        if (!pMenu->Create(nullptr, m_pTopWnd, nID, CREATE_RECT, nZ))
            return false;

    // The stored sort type is forced into 0 to 2: -1 becomes 0 and 7 becomes 2. The icon cell is
    // computed from this value, so an unchecked one would pick another tool's picture.
    m_PhotoList.SetSortType(std::clamp(g_Data.GetProfileInt(Profile::AlbumSort), 0, SORT_TYPES - 1));
    m_PhotoList.SetShowMode(ShowModeFromSetting(g_Data.GetProfileInt(Profile::AlbumViewMode)));
    // The icons are set only now, since they are derived from the sort type and mode just given to
    // the list.
    UpdateListSizeIcon();
    UpdateInterface();
    return true;
}

bool CSAlbumPage::CreateTools()
{
    if (!m_ToolPanel.Create(this, nullptr, PANEL_ID, CREATE_RECT, PANEL_Z))
        return false;
    AppendChild(&m_ToolPanel);
    for (const TOOL_ROW& row : TOOL_ROWS)
    {
        // A skin with fewer cells than the table expects leaves the tool without an icon instead
        // of reading past the end of the list.
        const CHalvicImage8* pIcon = row.nCell < m_ToolIcons.Size() ? m_ToolIcons[row.nCell] : nullptr;
        if (!m_ToolPanel.AddItem(row.nID, wxRect(0, 0, row.nSize, row.nSize), TOOL_KIND,
                                 row.pszLabel ? Str(row.pszLabel) : nullptr, row.pszTip ? Str(row.pszTip) : nullptr,
                                 pIcon))
            return false;
    }
    // The spare tool exists in the panel but starts hidden.
    m_ToolPanel.ShowItem(AlbumTool::SPARE, false);
    m_ToolPanel.SetAlign(PANEL_ALIGN);
    return true;
}

// Places the wide tools side by side from the left and stacks the two small ones at the right
// edge, sort above size. The width comes from the panel itself, so the panel must already have its
// new size.
void CSAlbumPage::ArrangeTools()
{
    const int w = m_ToolPanel.m_rectInParent.width;
    int x = 0;
    for (uint32_t nTool : TOOL_ORDER)
    {
        m_ToolPanel.MoveItem(nTool, wxRect(x, 0, TOOL_SIZE, TOOL_SIZE));
        x += TOOL_SIZE;
    }
    m_ToolPanel.MoveItem(AlbumTool::SPARE, wxRect(SPARE_TOOL_X, 0, TOOL_SIZE, TOOL_SIZE));
    m_ToolPanel.MoveItem(AlbumTool::SORT, wxRect(w - SMALL_TOOL_SIZE, 0, SMALL_TOOL_SIZE, SMALL_TOOL_SIZE));
    m_ToolPanel.MoveItem(AlbumTool::LIST_SIZE,
                         wxRect(w - SMALL_TOOL_SIZE, SMALL_TOOL_SIZE, SMALL_TOOL_SIZE, SMALL_TOOL_SIZE));
}

// The left frame keeps a fixed width over the full height; the panel and, below it, the list share
// the rest. With a page 1000 wide, the list is 1000 - LEFT_PART_SIZE wide.
void CSAlbumPage::MoveSprite(const wxRect& rect)
{
    CSTabPage::MoveSprite(rect);
    const int w = rect.width;
    const int h = rect.height;
    m_LeftFrame.MoveSprite(0, 0, LEFT_PART_SIZE, h);
    m_PhotoList.MoveSprite(wxRect(LEFT_PART_SIZE, PANEL_HEIGHT, w - LEFT_PART_SIZE, h - PANEL_HEIGHT));
    m_ToolPanel.MoveSprite(LEFT_PART_SIZE, 0, w - LEFT_PART_SIZE, PANEL_HEIGHT);
    // This follows the panel's move because it reads the panel's new width.
    ArrangeTools();
    // A hidden preview is left alone; ShowItemPreview works out its place from the page's size
    // when it is next opened.
    if (m_Preview.m_bVisible)
        m_Preview.MoveSprite(0, 0, w, h);
}

bool CSAlbumPage::RenderBaseLayer(unsigned int /*now*/)
{
    // Nothing is drawn until something sets m_bRedraw again; false tells the caller that the layer
    // did not change.
    if (!m_bRedraw)
        return false;
    m_bRedraw = false;
    // The layer is filled with fully transparent pixels, as the page has no background of its own.
    // The canvas may have no pixels yet, hence the test.
    if (m_bmpCavas.m_pBits)
        std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    UpdateRectangle(wxRect(), true);
    return true;
}

// Releases the parts, the menus and the icons before the base class releases what it holds.
void CSAlbumPage::Free(bool bAll)
{
    m_LeftFrame.Free(bAll);
    m_FolderPage.Free(bAll);
    m_SearchPage.Free(bAll);
    m_PhotoList.Free(bAll);
    m_Preview.Free(bAll);
    for (CSMenu* pMenu : {&m_AlbumMenu, &m_PhotoMenu, &m_HelpMenu, &m_MultiMenu})
        pMenu->Free(bAll);
    m_ToolIcons.Free();
    CSTabPage::Free(bAll);
}

// ==================================================================== state

int CSAlbumPage::GetFolderMode() const
{
    // Despite the name, 0 means the folder tab and 1 the search tab. Every test in this class
    // compares with 0, and the menu checks rely on the same two numbers.
    return m_LeftFrame.GetCurPage() == &m_FolderPage ? 0 : 1;
}

void CSAlbumPage::SetToolIcon(uint32_t nTool, int nCell)
{
    // A cell the icon list does not have leaves the tool's present icon in place.
    if (nCell >= 0 && nCell < m_ToolIcons.Size())
        m_ToolPanel.SetItemIcon(nTool, m_ToolIcons[nCell]);
}

void CSAlbumPage::UpdateListSizeIcon()
{
    switch (m_PhotoList.GetShowMode())
    {
    case MODE_THUMB_BIG:
        m_nListSizeCell = CELL_MODE_BIG;
        break;
    case MODE_THUMB:
        m_nListSizeCell = CELL_MODE_THUMB;
        break;
    case MODE_LIST:
        m_nListSizeCell = CELL_MODE_LIST;
        break;
    // An unknown mode keeps the cell chosen last, so the tool never loses its icon.
    default:
        break;
    }
    SetToolIcon(AlbumTool::LIST_SIZE, m_nListSizeCell);
    m_nSortCell = CELL_SORT_FIRST + m_PhotoList.GetSortType();
    SetToolIcon(AlbumTool::SORT, m_nSortCell);
}

// Asks AlbumToolRule again for each tool with the present count of selected photos. It runs after
// a selection message and after the folder or the volumes change, since those can alter the count.
bool CSAlbumPage::UpdateInterface()
{
    const int nPhotos = m_PhotoList.GetSelectedPhotoNumber(CSAlbumPhotoList::COUNT_PHOTOS);
    for (const TOOL_ROW& row : TOOL_ROWS)
        m_ToolPanel.EnableItem(row.nID, AlbumToolRule(row.nID, nPhotos));
    return true;
}

void CSAlbumPage::SaveSortAndMode()
{
    g_Data.WriteProfileInt(Profile::AlbumSort, m_PhotoList.GetSortType());
    g_Data.WriteProfileInt(Profile::AlbumViewMode, m_PhotoList.GetShowMode());
}

void CSAlbumPage::SetShowMode(int nMode)
{
    // The list is changed first, because the icon update reads the mode back from it.
    m_PhotoList.SetShowMode(nMode);
    UpdateListSizeIcon();
}

void CSAlbumPage::SetSortType(int nType)
{
    m_PhotoList.SetSortType(nType);
    UpdateListSizeIcon();
}

// ==================================================================== messages

bool CSAlbumPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // A null message is left to the base, since the switch below reads its fields.
    if (!pMes)
        return CSTabPage::ProcessMessage(pMes);
    switch (pMes->nMessage)
    {
    case MSG_MENU:
    {
        const auto nCommand = static_cast<uint32_t>(pMes->wParam);
        // Ids 101 to 198 belong to the photo list, whose answer is final: the base does not see
        // them. The multi-shot ids from 2001 lie above the range and are handled by the page.
        if (nCommand >= LIST_FIRST && nCommand <= LIST_LAST)
            return m_PhotoList.ProcessMessage(pMes);
        g_App.WriteLog(wxString::Format(wxS("Album command: %u"), nCommand).wc_str());
        OnCommand(nCommand);
        break;
    }
    case MSG_TAB_PAGE_CHANGED:
        // Only the page's own left frame counts; a tab change elsewhere must not refresh the
        // album.
        if (pMes->pFrom != &m_LeftFrame)
            break;
        if (GetFolderMode() == 0)
            Refresh();
        else if (CopySearchPaths().empty())
        {
            // The first visit to the search tab: nothing is indexed until the user chooses folders.
            ShowDialogMessage(Str("Firsttimesearching"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
            SelectSearchScope();
        }
        break;
    case MSG_SELECTION:
        UpdateInterface();
        break;
    case MSG_ACTIVATE:
    {
        // The item, named by its g_MemID id, is used only while the list still holds it at that index: a refill
        // since the post freed it, and a new item made at its address has a new id.
        const int nIndex = static_cast<int>(pMes->wParam);
        CPhotoItem* pItem = m_PhotoList.GetPhotoItem(nIndex);
        // The id in lParam must match as well as the index; a post with id 0 names no item and is
        // dropped.
        if (pItem && pMes->lParam != 0 && static_cast<int64_t>(pItem->m_nMemID) == pMes->lParam)
            ProcessPhotoClick(nIndex, pItem);
        break;
    }
    case MSG_TOOL_CLICK:
        if (pMes->pFrom == &m_ToolPanel)
            OnToolClick(static_cast<uint32_t>(pMes->wParam));
        break;
    case MSG_REFRESH_FOLDER:
        m_FolderPage.OnNodeChange(true);
        UpdateInterface();
        break;
    case MSG_PHOTO_SCAN:
        // The scan thread reports to the album page; the search page rebuilds its tree.
        m_SearchPage.ProcessMessage(pMes);
        break;
    case MSG_VOLUMES_CHANGED:
        m_FolderPage.RefreshRoot();
        UpdateInterface();
        break;
    default:
        break;
    }
    // Messages handled above, apart from those given straight to the list, still reach the base,
    // which also gives the return value.
    return CSTabPage::ProcessMessage(pMes);
}

void CSAlbumPage::OnToolClick(uint32_t nTool)
{
    switch (nTool)
    {
    case AlbumTool::MENU:
        PopupMenu();
        break;
    case AlbumTool::VIEW:
        // Photo commands are posted to the list as menu messages, so a tool and the matching menu
        // entry end in the same handler.
        m_PhotoList.PostMessage(MSG_MENU, VIEW, 0, this);
        break;
    case AlbumTool::EDIT:
        m_PhotoList.PostMessage(MSG_MENU, EDIT, 0, this);
        break;
    case AlbumTool::EXTRACT:
        m_PhotoList.PostMessage(MSG_MENU, EXTRACT, 0, this);
        break;
    case AlbumTool::BATCH:
        m_PhotoList.PostMessage(MSG_MENU, BATCH, 0, this);
        break;
    case AlbumTool::PRINT:
        m_PhotoList.PostMessage(MSG_MENU, BATCH_PRINT, 0, this);
        break;
    case AlbumTool::MULTI:
        PopupMultiShootMenu();
        break;
    case AlbumTool::SORT:
        // Each click moves to the next type and wraps: 0, 1, 2, then 0 again.
        SetSortType((m_PhotoList.GetSortType() + 1) % SORT_TYPES);
        SaveSortAndMode();
        break;
    case AlbumTool::LIST_SIZE:
    {
        const int nMode = m_PhotoList.GetShowMode();
        // Steps from list to thumbnails to big thumbnails and back to the list. A mode outside
        // that range also restarts at the list.
        SetShowMode(nMode >= MODE_THUMB_BIG || nMode < MODE_LIST ? MODE_LIST : nMode + 1);
        SaveSortAndMode();
        break;
    }
    default:
        break;
    }
}

// Receives the menu commands outside the list's range. Ids that are not the album's own fall
// through to the program commands.
void CSAlbumPage::OnCommand(uint32_t nCommand)
{
    switch (nCommand)
    {
    case FOLDER_MODE:
        m_LeftFrame.SetCurPage(&m_FolderPage, false);
        break;
    case SEARCH_MODE:
        m_LeftFrame.SetCurPage(&m_SearchPage, false);
        break;
    case VIEW_LIST:
    case VIEW_THUMB:
    case VIEW_THUMB_BIG:
        // The inverse of the calculation in MenuChecked: VIEW_LIST gives MODE_LIST and
        // VIEW_THUMB_BIG gives two more. Both need the ids to stay consecutive.
        SetShowMode(static_cast<int>(nCommand - VIEW_LIST) + MODE_LIST);
        break;
    case SORT_NAME:
    case SORT_DATE:
    case SORT_MODIFY:
        // The ids 1008, 1009 and 1010 become the sort types 0, 1 and 2.
        SetSortType(static_cast<int>(nCommand - SORT_NAME));
        break;
    case PASTE_EDIT:
        OnPasteEdit();
        break;
    case LOAD_PROJECT:
        OnLoadProject();
        break;
    case MULTI_NR:
        OnMultiNR();
        break;
    case MULTI_HDR:
        OnMultiHDR();
        break;
    case SEARCH_SCOPE:
        SelectSearchScope();
        break;
    case MULTI_3D:
        OnMulti3D();
        break;
    case EXIT:
        if (m_pHost)
            m_pHost->CloseWindow();
        break;
    default:
        OnProgramCommand(nCommand);
        break;
    }
}

// Runs the commands of the program menu through the host's interface. Without a host, or when it
// offers no such commands, the command is dropped silently.
void CSAlbumPage::OnProgramCommand(uint32_t nCommand)
{
    IEditPageHost* pProgram = m_pHost ? m_pHost->GetProgramCommands() : nullptr;
    if (!pProgram)
        return;
    switch (nCommand)
    {
    case CMD_ABOUT:
        pProgram->ShowAbout();
        return;
    case CMD_HELP:
        pProgram->ShowHelp();
        return;
    case CMD_SETTINGS:
        pProgram->OpenSettings();
        return;
    case CMD_PLUGIN_FOLDER:
        // The folder beside the program, never a path from elsewhere; without a known program folder nothing opens.
        if (g_Data.m_szAppPath[0] != 0)
        {
            wxFileName folder = wxFileName::DirName(wxString(g_Data.m_szAppPath));
            folder.AppendDir(PLUGIN_FOLDER);
            LaunchDefaultApplication(folder.GetPath());
        }
        return;
    case CMD_SKIN_DEFAULT:
    case CMD_SKIN_BRIGHT:
        // A null name stands for the default skin; only the bright one is named.
        pProgram->SetSkin(nCommand == CMD_SKIN_BRIGHT ? BRIGHT_SKIN : nullptr);
        return;
    default:
        break;
    }
    // The language ids form a range whose end is a constant, so they are tested with comparisons
    // after the switch. The empty name selects the default language.
    if (nCommand == CMD_LANGUAGE_DEFAULT)
    {
        pProgram->SetLanguage(L"");
        return;
    }
    const CLocalize* pLanguages = pProgram->GetLanguages();
    if (nCommand > CMD_LANGUAGE_DEFAULT && nCommand <= CMD_LANGUAGE_LAST && pLanguages)
    {
        const size_t nIndex = nCommand - CMD_LANGUAGE_FIRST;
        // The range of ids can be larger than the number of installed languages, so the index is
        // checked against the files before use.
        if (nIndex < pLanguages->m_rgFiles.size())
            pProgram->SetLanguage(pLanguages->m_rgFiles[nIndex].szName.c_str());
    }
}

// ==================================================================== photo clicks and refresh

void CSAlbumPage::ProcessPhotoClick(int nIndex, CPhotoItem* pItem)
{
    if (!pItem)
        return;
    if (pItem->IsFolder())
    {
        // In search mode there is no folder tree on show to move, so clicks on folder entries do
        // nothing.
        if (GetFolderMode() != 0)
            return;
        // The first call strips the ".." component and the second the folder itself: "/a/b/.."
        // becomes "/a/b/" and then "/a/".
        if (wcscmp(pItem->m_szName, L"..") == 0)
            m_FolderPage.GotoPathAsString(ParentFolder(ParentFolder(pItem->m_szPath)));
        else
            m_FolderPage.GotoPathAsString(pItem->m_szPath);
    }
    else if (nIndex >= 0)
    {
        // The preview receives its items before it is shown, as ShowItemPreview asks it for a
        // best-fit rectangle.
        m_PhotoList.PrepareViewItems(nIndex, m_Preview);
        ShowItemPreview(pItem);
    }
}

void CSAlbumPage::ShowItemPreview(const CPhotoItem* pItem)
{
    if (!pItem)
        return;
    // The thumbnail's cell in page coordinates: the list's place less its scrolling.
    const wxRect rcItem = pItem->GetItemRect();
    const wxPoint ptScroll = m_PhotoList.GetScrollOffset();
    // The item's rectangle is relative to the scrolled content. With the list at y = 80, an item
    // at y = 500 and a scroll of 450, the cell appears at 80 + 500 - 450 = 130 on the page.
    const wxRect rcFrom(m_PhotoList.m_rectInParent.x + rcItem.x - ptScroll.x,
                        m_PhotoList.m_rectInParent.y + rcItem.y - ptScroll.y, rcItem.width, rcItem.height);
    const wxRect rcPage(0, 0, m_rectInParent.width, m_rectInParent.height);
    // The target is one pixel larger on each side than the best fit.
    const wxRect rcTo = m_Preview.CaculateBestFitRect(rcPage).Inflate(1);
    m_Preview.PopupAnimation(rcFrom, rcTo, rcPage);
}

// Reloads whichever tab is current: the search results alone, or the folder's list followed by its
// tree node.
void CSAlbumPage::Refresh()
{
    if (GetFolderMode() != 0)
    {
        m_SearchPage.UpdateList(false);
        return;
    }
    m_FolderPage.UpdateList(false);
    m_FolderPage.RefreshNode();
}

// Passes the shown folder on to the main window's watcher; without a host nothing is watched.
void CSAlbumPage::OnWatchDirChange(const std::wstring& szPath)
{
    if (m_pHost)
        m_pHost->ChangeWatchDir(wxString(szPath));
}

// ==================================================================== menus

void CSAlbumPage::PreparePopupMenu()
{
    // The menus are emptied before they are refilled, or each opening would add the same entries
    // once more.
    m_AlbumMenu.Free(false);
    m_PhotoMenu.Free(false);
    m_HelpMenu.Free(false);
    m_PhotoList.PreparePopupMenu(&m_PhotoMenu);
    EDIT_MENU_STATE state;
    IEditPageHost* pProgram = m_pHost ? m_pHost->GetProgramCommands() : nullptr;
    // The help menu's state carries the host's languages; without program commands it stays null.
    state.pLocalize = pProgram ? pProgram->GetLanguages() : nullptr;
    PrepareMenu(&m_HelpMenu, MENU_CAT_HELP, nullptr, nullptr, &state);

    m_AlbumMenu.AddMenuItem(nullptr, PHOTO_MENU, Str("albumphotomenu"), nullptr, nullptr, &m_PhotoMenu,
                            MENU_ITEM_NORMAL);
    m_AlbumMenu.AddMenuItem(nullptr, PROGRAM_MENU, Str("albumsysmenu"), nullptr, nullptr, &m_HelpMenu,
                            MENU_ITEM_NORMAL);
    m_AlbumMenu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
    const int nFolderMode = GetFolderMode();
    for (const MENU_ROW& row : MENU_ROWS)
    {
        if (row.nCommand == 0)
        {
            m_AlbumMenu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
            continue;
        }
        m_AlbumMenu.AddMenuItem(nullptr, row.nCommand, Str(row.pszKey), nullptr, nullptr, nullptr, row.nKind);
        // Checking and enabling go by command id, so they come after the entry has been added. The
        // state is read now, which is why the menu is rebuilt for each opening.
        if (MenuChecked(row.nCommand, nFolderMode, m_PhotoList.GetShowMode(), m_PhotoList.GetSortType()))
            m_AlbumMenu.CheckItem(row.nCommand, true);
        if (row.nCommand == PASTE_EDIT && !ClipboardHasPicture())
            m_AlbumMenu.EnableItem(row.nCommand, false);
    }
}

void CSAlbumPage::PopupMenu()
{
    // Rebuilt here so that checks, the paste entry and the photo submenu fit the present selection
    // and clipboard.
    PreparePopupMenu();
    const wxPoint pt = m_ToolPanel.ClientToTop(wxPoint(MENU_POINT_X, MENU_POINT_Y));
    ::PopupMenu(m_pTopWnd, &m_AlbumMenu, pt, /*bDown=*/true, /*bRight=*/true, this);
    m_ToolPanel.OnLossMouseCapture();
}

void CSAlbumPage::PopupMultiShootMenu()
{
    // This menu is filled only here, apart from PreparePopupMenu, so it needs its own emptying
    // before the three entries are added.
    m_MultiMenu.Free(false);
    for (const auto& [nCommand, pszKey] : {std::pair{MULTI_NR, "menuMultiNr"}, std::pair{MULTI_HDR, "menuMultiHDR"},
                                           std::pair{MULTI_3D, "menuMulti3D"}})
    {
        m_MultiMenu.AddMenuItem(nullptr, nCommand, Str(pszKey), nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
    }
    const wxPoint pt = m_ToolPanel.ClientToTop(wxPoint(MULTI_MENU_POINT_X, MULTI_MENU_POINT_Y));
    ::PopupMenu(m_pTopWnd, &m_MultiMenu, pt, /*bDown=*/true, /*bRight=*/true, this);
    m_ToolPanel.OnLossMouseCapture();
}

void CSAlbumPage::OnMultiNR()
{
    // The host is a local that outlives the temporary merge object on the next line; neither keeps
    // anything for the next command.
    CAlbumMultiShotHost host(*this);
    CMultiShotMerge(host).RunNoiseReduction();
}

void CSAlbumPage::OnMultiHDR()
{
    CAlbumMultiShotHost host(*this);
    CMultiShotMerge(host).RunHDR();
}

void CSAlbumPage::OnMulti3D()
{
    CAlbumMultiShotHost host(*this);
    CMultiShotMerge(host).RunStereo();
}

// Puts the album's menu into the window's menu bar when the page becomes current. The menu is
// filled first, then the bar is cleared so that entries already there do not remain beside it.
void CSAlbumPage::AfterChangeToCurPage()
{
    if (!m_pTopWnd)
        return;
    PreparePopupMenu();
    m_pTopWnd->ClearMenuBar();
    m_pTopWnd->AppendToMenuBar(&m_AlbumMenu, Str("menuProgram"), this);
}

bool CSAlbumPage::OnUpdateMenu(wxUpdateUIEvent& evt)
{
    const auto nCommand = static_cast<uint32_t>(evt.GetId());
    IEditPageHost* pProgram = m_pHost ? m_pHost->GetProgramCommands() : nullptr;
    const CLocalize* pLanguages = pProgram ? pProgram->GetLanguages() : nullptr;
    const size_t nLanguages = pLanguages ? pLanguages->m_rgFiles.size() : 0;
    // The range grows with the languages found: with three, it covers the default id and the three
    // after it; with none, only the default. An id above the default therefore implies that
    // pLanguages is not null.
    if (nCommand >= CMD_LANGUAGE_DEFAULT && nCommand <= CMD_LANGUAGE_DEFAULT + nLanguages)
    {
        // An empty current name means the default language, the same convention OnProgramCommand
        // uses. The names are compared without regard to case.
        const wxString szCurrent(pLanguages ? pLanguages->m_szLanguage : std::wstring());
        if (nCommand == CMD_LANGUAGE_DEFAULT)
            evt.Check(szCurrent.empty());
        else
            evt.Check(szCurrent.IsSameAs(pLanguages->m_rgFiles[nCommand - CMD_LANGUAGE_FIRST].szName, false));
        return true;
    }
    switch (nCommand)
    {
    case PASTE_EDIT:
        evt.Enable(ClipboardHasPicture());
        return true;
    case FOLDER_MODE:
    case SEARCH_MODE:
    case VIEW_LIST:
    case VIEW_THUMB:
    case VIEW_THUMB_BIG:
    case SORT_NAME:
    case SORT_DATE:
    case SORT_MODIFY:
        // Uses the same test as the popup menu, so both show the same checks.
        evt.Check(MenuChecked(nCommand, GetFolderMode(), m_PhotoList.GetShowMode(), m_PhotoList.GetSortType()));
        evt.Enable(true);
        return true;
    case SEARCH_SCOPE:
        evt.Enable(true);
        return true;
    case NEW_FOLDER:
        // A new folder needs a current folder in the tree, which only the folder tab offers.
        evt.Enable(GetFolderMode() == 0);
        return true;
    default:
        return CSTabPage::OnUpdateMenu(evt);
    }
}

// ==================================================================== paste and projects

bool CSAlbumPage::SelectSearchScope()
{
    CSearchScopeDlg dlg;
    // The roots of the folder tree are given to the dialog before it is created.
    dlg.SetRootPaths(m_FolderPage.GetRootPaths());
    // A dialog that cannot be created and one that is cancelled give the same false, and nothing
    // is saved.
    if (!dlg.Create(CSearchScopeDlg::LAYOUT_NAME, wxRect()) || dlg.DoModal() != CDialogSprite::ID_OK)
        return false;
    // The new paths are indexed at the next start; the record file keeps them from now on (a failed write is
    // reported by SaveConfig, and the paths stay for this run). The log line follows the write, so whoever reads
    // the log finds the record file already written.
    (void)g_Data.SaveConfig();
    if (g_App.m_bLog)
    {
        std::wstring szLine = L"Search scope set:";
        for (const _SEARCH_PATH_& path : CopySearchPaths())
            szLine += std::wstring(L" ") + path.szPath;
        g_App.WriteLog(szLine.c_str());
    }
    return true;
}

// Turns the clipboard picture into a one-layer document and opens it in an editor page. It stops
// quietly when there is no picture or the layer cannot be added.
void CSAlbumPage::OnPasteEdit()
{
    CHalvicImage16 image;
    if (!PasteToImage(&image))
        return;
    COVDoc doc;
    // AddImageLayer reports failure with 0; an empty document must not be opened.
    if (doc.AddImageLayer(&image, Str("pastelayer"), -1) == 0)
        return;
    // The path is built directly: the folder and the layer name are user data, never a format.
    const std::wstring szPath = m_FolderPage.GetCurPath() + Str("pastelayer") + L".jpg";
    // Mode 1 opens the ready document and 0 starts no action. The document is a local and is
    // destroyed when this method returns.
    if (m_pHost)
        m_pHost->DevelopFile(wxString(szPath), 1, &doc, 0);
}

void CSAlbumPage::OnLoadProject()
{
    if (m_pHost)
        m_pHost->LoadProjectFromChooser();
}
