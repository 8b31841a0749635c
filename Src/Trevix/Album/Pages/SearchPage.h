// CSSearchPage: the search tab of the album's left part. A tree of search nodes (shooting time, GPS places, tags,
// the user's catalogues, photos without EXIF by file type) built from the photo index, a small toolbar above it and
// a busy indicator while the index is scanned. Choosing a node fills the album's photo list with the index's photos
// that meet the node's merged condition (at most 512). The tree is rebuilt when the page is created and whenever the
// scan thread reports (message 10011, which the album page passes on). GPS places can be named (toolbar item 15);
// the names live in the preset file "gpsname_mac.set". The catalogue items (11 to 13) create, edit and remove the
// user's catalogues through the catalogue condition dialog.
// Threads: main thread. The builders and the search hold the index lock while they walk it (the scan thread writes
// it); nodes are freed and the tree's root changed under the window's render lock, so the render thread never draws
// a freed node.
#pragma once

#include <cstdint>
#include <string>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Controls/Progress.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"
#include "Src/Trevix/Album/Pages/SearchTree.h"
#include "Src/Trevix/Album/Search/GpsNameSet.h"
#include "Src/Trevix/Album/Search/SearchNode.h"

class CPhotoCache;
class CSAlbumPhotoList;

class CSSearchPage : public CSTabPage
{
public:
    // Children: ids and z-order.
    static constexpr unsigned int TOOL_PANEL_ID = 100;
    static constexpr unsigned int PROGRESS_ID = 101;
    static constexpr unsigned int TREE_ID = 102;
    static constexpr int CHILD_Z_ORDER = 2;
    // Toolbar items.
    static constexpr uint32_t TOOL_NEW_CATALOG = 11;
    static constexpr uint32_t TOOL_SET_CATALOG = 12;
    static constexpr uint32_t TOOL_REMOVE_CATALOG = 13;
    static constexpr uint32_t TOOL_REFRESH = 14;
    static constexpr uint32_t TOOL_RENAME_GPS = 15;
    static constexpr int TOOL_SIZE = 28;
    // Icon strips' cell widths.
    static constexpr int NODE_CELL = 16;
    static constexpr int TOOL_CELL = 24;
    // GPS place names: at most this many characters.
    static constexpr int PLACE_NAME_CHARS = 31;

    explicit CSSearchPage(const wchar_t* pszName);
    ~CSSearchPage() override;

    CSAlbumPhotoList* m_pPhotoList = nullptr; // set by the album page; not owned

    // The index the page builds from and searches (the program's by default; tests give their own). Before OnCreate.
    void SetIndex(CPhotoCache* pIndex);

    bool OnCreate() override;
    // Lays the children out for the new size (the other form comes here too).
    void MoveSprite(const wxRect& rect) override;
    using CSTabPage::MoveSprite;
    void Free(bool bAll) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void AfterChangeToCurPage() override {}

    // Rebuilds the generated subtrees from the index, loads the catalogues when none are loaded, and gives the tree
    // its root again (which clears the selection and the current node).
    void UpdateSearchTree();
    // Enables the toolbar items for the tree's selected node.
    void UpdateButtons();
    // Rebuilds the tree's rows.
    void RefreshTree();
    // Searches the index for the current node and fills the photo list: anew (bReset) or through the list's cache.
    void UpdateList(bool bReset);
    void OnTreeNodeExpand(CSearchNode* pNode);
    void OnFolderChange(CSearchNode* pNode);
    // The catalogue commands on the tree's selected node: a new catalogue under it, its name and condition edited
    // (its search then runs again), or it removed with its subtree after a question (leaving no selection). Each
    // saves the catalogue file; a file that cannot be written is reported ("ErrorSave") and the change stays for this
    // run. False when nothing changed (wrong kind of node, Cancel, No).
    bool OnCreateFolder();
    bool OnSetFolder();
    bool OnDeleteFolder();
    // Asks for a name for a GPS place node and stores it; a name that cannot be saved is reported ("ErrorSave") and
    // kept for this run. False when nothing changed (no GPS node, Cancel).
    bool OnGiveGPSName(CSearchNode* pNode);

    // Whether a toolbar item's rule holds for the node (null: no selection), whether the item's command is built,
    // and the two together.
    static bool ToolRule(uint32_t nTool, const CSearchNode* pNode);
    static bool ToolBuilt(uint32_t nTool);
    static bool ToolEnabled(uint32_t nTool, const CSearchNode* pNode) { return ToolRule(nTool, pNode) && ToolBuilt(nTool); }

    // The tag root: the tag dialog takes the index's tags from its children.
    CSearchNode* GetTagNode() const { return m_pTagNode; }
    CSearchNode* GetTimeNode() const { return m_pTimeNode; }
    CSearchNode* GetGPSNode() const { return m_pGPSNode; }
    CSearchNode* GetNoExifNode() const { return m_pNoExifNode; }
    CSearchNode* GetCatalogRoot() const { return m_pCatalogRoot; }
    CSearchNode* GetCurNode() const { return m_pCurNode; }
    CSearchNode& GetRoot() { return m_Root; }
    CSSearchTree& GetTree() { return m_Tree; }
    CSProgress& GetProgress() { return m_Progress; }
    CPanelSprite& GetToolPanel() { return m_ToolPanel; }
    const CGpsNameSet& GetGpsNames() const { return m_GPSNames; }
    const std::wstring& GetUserTreeFile() const { return m_szUserTreeFile; }

private:
    void OnScanMessage(uint64_t nState);
    void OnToolClick(uint32_t nTool);
    bool AddTools();
    bool SaveCatalogs();

    CGpsNameSet m_GPSNames;
    CSProgress m_Progress;
    CSearchNode m_Root;
    CSearchNode* m_pTimeNode = nullptr;
    CSearchNode* m_pTagNode = nullptr;
    CSearchNode* m_pNoExifNode = nullptr;
    CSearchNode* m_pGPSNode = nullptr;
    CSearchNode* m_pCatalogRoot = nullptr;
    CSearchNode* m_pCurNode = nullptr;
    CHalvicImageList m_NodeIcons;
    CHalvicImageList m_ToolIcons;
    std::wstring m_szUserTreeFile;
    CPanelSprite m_ToolPanel;
    CSSearchTree m_Tree;
    CPhotoCache* m_pIndex;
};
