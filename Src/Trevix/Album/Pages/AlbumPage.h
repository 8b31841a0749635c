// CSAlbumPage: the page the program opens on in its normal start modes. At the left, 300 pixels wide, a vertical
// tab frame with the folder page; at the top right the tool panel with the album's main commands; below it the
// album photo list, which the folder page or the search page fills. The page decides which command a tool or menu entry starts, what
// is enabled and how the parts are laid out; the album menu also serves as the program menu of the native menu bar
// while the page is current. Settings: "Album"/"Sort" (0 name, 1 shot time, 2 modification time) and
// "Album"/"ViewMode" (2 list, 3 thumbnails, 4 large thumbnails; anything else reads as 3).
// Threads: main thread; commands and posted messages arrive through the window's message queue.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"
#include "Lib/RenderWindow/TabFrame/VerticalTabFrame.h"
#include "Src/Trevix/Album/Pages/AlbumPhotoList.h"
#include "Src/Trevix/Album/Pages/AlbumPreview.h"
#include "Src/Trevix/Album/Pages/FolderPage.h"
#include "Src/Trevix/Album/Pages/SearchPage.h"

class IAlbumHost;

// The album's left tab frame: the vertical tab frame as it is.
class CTabFolderFrame : public CSVerticalTabFrame
{
};

class CSAlbumPage : public CSTabPage
{
public:
    // Children: ids and z-orders.
    static constexpr unsigned int LEFT_FRAME_ID = 100;
    static constexpr unsigned int LIST_ID = 102;
    static constexpr unsigned int PANEL_ID = 103;
    static constexpr unsigned int ALBUM_MENU_ID = 105;
    static constexpr unsigned int PHOTO_MENU_ID = 106;
    static constexpr unsigned int HELP_MENU_ID = 107;
    static constexpr unsigned int MULTI_MENU_ID = 108;
    static constexpr unsigned int PREVIEW_ID = 109;
    static constexpr int LEFT_FRAME_Z = 1;
    static constexpr int LIST_Z = 2;
    static constexpr int PANEL_Z = 3;
    static constexpr int PREVIEW_Z = 4;
    static constexpr int MENU_Z = 201;
    static constexpr int SUB_MENU_Z = 202;
    // Layout.
    static constexpr int LEFT_PART_SIZE = 300;
    static constexpr int PANEL_HEIGHT = 71;
    static constexpr int TOOL_SIZE = 70;
    static constexpr int SMALL_TOOL_SIZE = 35;
    static constexpr int SPARE_TOOL_X = 500;
    static constexpr int TOOL_ICON_CELL = 32;
    // Where the album menu opens, in the tool panel.
    static constexpr int MENU_POINT_X = 75;
    static constexpr int MENU_POINT_Y = 35;
    // Where the multi-shot menu opens, in the tool panel.
    static constexpr int MULTI_MENU_POINT_X = 280;
    static constexpr int MULTI_MENU_POINT_Y = 35;
    // Show modes and sort types the page sets.
    static constexpr int MODE_LIST = 2;
    static constexpr int MODE_THUMB = 3;
    static constexpr int MODE_THUMB_BIG = 4;
    // Messages.
    static constexpr uint32_t MSG_MENU = 11;
    static constexpr uint32_t MSG_REFRESH_FOLDER = 11026;
    static constexpr uint32_t MSG_VOLUMES_CHANGED = 11027;

    explicit CSAlbumPage(const wchar_t* pszName);
    ~CSAlbumPage() override;

    // The main window's side; set before the page is created.
    void SetHost(IAlbumHost* pHost) { m_pHost = pHost; }
    IAlbumHost* GetHost() const { return m_pHost; }

    bool OnCreate() override;
    bool CreateTools();
    void ArrangeTools();
    // Lays the parts out for the new size (the other form comes here too).
    void MoveSprite(const wxRect& rect) override;
    using CSTabPage::MoveSprite;
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    bool OnUpdateMenu(wxUpdateUIEvent& evt) override;
    void AfterChangeToCurPage() override;

    // 0 while the left frame shows the folder page, 1 otherwise.
    int GetFolderMode() const;
    void ProcessPhotoClick(int nIndex, CPhotoItem* pItem);
    // Lets the preview pop up from the item's thumbnail to the best fit over the whole page.
    void ShowItemPreview(const CPhotoItem* pItem);
    void Refresh();
    // The search scope dialog on the folder page's roots; on OK the settings record file is written. True on OK.
    bool SelectSearchScope();
    void PopupMenu();
    void PreparePopupMenu();
    // The multi-shot menu (tool 5): the three merges, filled anew at each popup; a merge the program does not have
    // yet shows disabled.
    void PopupMultiShootMenu();
    // The multi-shot commands 2001, 2002 and 2003 (AlbumMultiShotHost.h, CMultiShotMerge).
    void OnMultiNR();
    void OnMultiHDR();
    void OnMulti3D();
    void SaveSortAndMode();
    bool UpdateInterface();
    void UpdateListSizeIcon();
    void OnPasteEdit();
    void OnLoadProject();
    void OnWatchDirChange(const std::wstring& szPath);
    // Whether the pop-up preview shows (with the page).
    bool IsPreviewVisible() const { return m_bVisible && m_Preview.m_bVisible; }
    // The show mode a stored "ViewMode" stands for: 2 to 4 as they are, anything else the default 3.
    static int ShowModeFromSetting(int nStored);

    CSFolderPage* GetFolderPage() { return &m_FolderPage; }
    CSSearchPage* GetSearchPage() { return &m_SearchPage; }
    CSAlbumPhotoList& GetPhotoList() { return m_PhotoList; }
    CSAlbumPreview& GetPreview() { return m_Preview; }
    CPanelSprite& GetToolPanel() { return m_ToolPanel; }
    CTabFolderFrame& GetLeftFrame() { return m_LeftFrame; }
    CSMenu& GetAlbumMenu() { return m_AlbumMenu; }
    CSMenu& GetPhotoMenu() { return m_PhotoMenu; }
    CSMenu& GetHelpMenu() { return m_HelpMenu; }
    CSMenu& GetMultiMenu() { return m_MultiMenu; }
    // The icon cell item 25 and item 26 show now.
    int GetListSizeIconCell() const { return m_nListSizeCell; }
    int GetSortIconCell() const { return m_nSortCell; }

private:
    void OnToolClick(uint32_t nTool);
    void OnCommand(uint32_t nCommand);
    void OnProgramCommand(uint32_t nCommand);
    void SetShowMode(int nMode);
    void SetSortType(int nType);
    void SetToolIcon(uint32_t nTool, int nCell);

    IAlbumHost* m_pHost = nullptr;
    CTabFolderFrame m_LeftFrame;
    CSFolderPage m_FolderPage;
    CSSearchPage m_SearchPage;
    CSAlbumPhotoList m_PhotoList;
    CPanelSprite m_ToolPanel;
    CSAlbumPreview m_Preview;
    CHalvicImageList m_ToolIcons;
    CSMenu m_AlbumMenu;
    CSMenu m_PhotoMenu;
    CSMenu m_HelpMenu;
    CSMenu m_MultiMenu;
    int m_nListSizeCell = -1;
    int m_nSortCell = -1;
};
