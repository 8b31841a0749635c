// CSFolderPage: the folder tab of the album's left part. A tree of folders under two roots (the home folder and the
// volumes root), a row of buttons above it (back, forward, up, new folder, favourites) and the path tag strip below.
// Choosing a folder fills the album's photo list with its sub-folders and photos, has the main window watch it,
// records it in the history and remembers it as the last album folder. Re-reads after changes on disk hold the
// page's sprite lock until the tree's rows are rebuilt, so the render thread never draws a row whose node was
// deleted by the re-read.
// Threads: main thread; the render thread draws the page and its children.
#pragma once

#include <string>
#include <vector>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"
#include "Src/Trevix/Album/Folder/FolderHistory.h"
#include "Src/Trevix/Album/Folder/FolderNode.h"
#include "Src/Trevix/Album/Pages/FolderTreeCtrls.h"

class CSAlbumPage;
class CSAlbumPhotoList;

class CSFolderPage : public CSTabPage
{
public:
    // Control ids.
    static constexpr unsigned int TREE_ID = 2;
    static constexpr unsigned int BACK_ID = 13;
    static constexpr unsigned int FORWARD_ID = 14;
    static constexpr unsigned int UP_ID = 15;
    static constexpr unsigned int FAV_ID = 16;
    static constexpr unsigned int TAG_ID = 17;
    static constexpr unsigned int NEW_FOLDER_ID = 18;
    static constexpr unsigned int FAV_MENU_ID = 100;
    static constexpr int CHILD_Z_ORDER = 2;
    static constexpr int MENU_Z_ORDER = 201;
    // Favourites menu commands.
    static constexpr uint32_t FAV_ADD = 101;
    static constexpr uint32_t FAV_MANAGE = 102;
    static constexpr uint32_t FAV_FIRST = 103;
    // Layout: buttons 20 pixels square; the tree starts below them and leaves the strip's rows free at the bottom.
    static constexpr int BUTTON_SIZE = 20;
    static constexpr int TREE_TOP = 23;
    static constexpr int TREE_BOTTOM_ROOM = 45;
    static constexpr int TAG_HEIGHT = 20;
    // The two grey rules of the page's own canvas: row 21 and row height - 21.
    static constexpr int RULE_ROW = 21;
    // Names typed for favourites and new folders: at most this many characters.
    static constexpr int FOLDER_NAME_MAX = 31;
    // Folder paths read from the tree: at most this many characters.
    static constexpr int PATH_MAX_CHARS = 999;

    explicit CSFolderPage(const wchar_t* pszName);
    ~CSFolderPage() override;

    CSAlbumPhotoList* m_pPhotoList = nullptr; // set by the album page; not owned
    CSAlbumPage* m_pAlbumPage = nullptr;      // set by the album page; not owned

    // The roots the tree shows; empty (the default): the program's shared list. Tests give temp folders.
    void SetRootPaths(std::vector<std::wstring> rgRoots) { m_rgRootPaths = std::move(rgRoots); }
    const std::vector<std::wstring>& GetRootPaths() const { return m_rgRootPaths; }

    // The album's start: the icons, the roots, the last album folder. False only when "foldertree.png" is missing.
    bool Init();
    bool InitRootFolder();
    // Opens the tree down to the folder and selects it; false (nothing changed) for a path that does not exist, lies
    // under no root or whose folders are not in the tree.
    bool GotoPathAsString(const std::wstring& szPath);
    // The current folder's path (ending in "/"), empty when none.
    std::wstring GetCurPath() const;
    // Refills the photo list from the current folder: anew (bFresh) or through the list's cache.
    void UpdateList(bool bFresh);
    void OnNodeChange(bool bReread);
    void RefreshNode();
    void RefreshRoot();
    void UpdateButtons();
    void OnButtonClicked(uint32_t nID);
    void OnMenuItem(uint32_t nID);
    void OnFolderExpand(CFolderNode* pNode);
    void OnFolderChange(CFolderNode* pNode);
    void AddFav();
    // The favourites dialog on the settings store's list.
    void ManageFav();
    void CreateFolder();
    CFolderNode* LookIntoNode(CFolderNode* pNode, const std::wstring& szPath);

    CFolderNode* GetCurNode() const { return m_pCurNode; }
    CFolderNode& GetRootNode() { return m_RootNode; }
    CSFolderTree& GetTree() { return m_FolderTree; }
    CSFolderTag& GetTag() { return m_FolderTag; }
    CSMenu& GetFavMenu() { return m_FavMenu; }
    const CFolderHistory& GetHistory() const { return m_History; }
    CSButton& GetButton(unsigned int nID);

    // Lays the children out for the new size (the other form comes here too).
    void MoveSprite(const wxRect& rect) override;
    using CSTabPage::MoveSprite;
    bool OnCreate() override;
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void AfterChangeToCurPage() override {}

private:
    // Re-reads the current folder and rebuilds the tree's rows under the page's lock, then selects it again.
    void RereadCurrent();
    // The point where the name dialogs put their top-left corner: the page's right edge, 20 pixels down.
    wxPoint DialogPoint() const;
    void BeginBusy();
    void EndBusy();

    CFolderNode* m_pCurNode = nullptr;
    CFolderNode m_RootNode;
    CSFolderTree m_FolderTree;
    CSButton m_btnPrev;
    CSButton m_btnNext;
    CSButton m_btnUp;
    CSButton m_btnNewFolder;
    CSButton m_btnFav;
    CSFolderTag m_FolderTag;
    CSMenu m_FavMenu;
    CFolderHistory m_History;
    CHalvicImageList m_ImageList;
    std::vector<std::wstring> m_rgRootPaths;
};
