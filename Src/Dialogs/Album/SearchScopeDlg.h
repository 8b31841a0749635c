// CSearchScopeDlg: chooses the folders the photo index covers, laid out by "IDD_DLG_DBFOLDER": a check-box folder
// tree (1001) under the two roots of the album's folder trees, placed below control 1002, and OK and Cancel. A folder
// is chosen when its own mark is set; its sub-folders are covered by it and show checked. The stored search paths are
// checked when the dialog opens (one "pathnotfind" for each that is not found, which OK then drops). OK with at least
// one chosen folder replaces the settings store's search paths (under their lock, so a scan pass that runs keeps the
// copy it took) by the topmost chosen folders in tree order, each ending in "/", and shows "restartneed": the new
// folders are indexed at the next start. OK with none shows "nopathset" and keeps the dialog open. The caller writes
// the settings record file after OK. Main thread.
#pragma once

#include <string>
#include <vector>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Dialogs/Album/CheckFolderTree.h"
#include "Src/Settings/ConfigRecord.h"
#include "Src/Trevix/Album/Folder/FolderNode.h"

class CSearchScopeDlg : public CDialogSprite
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_DBFOLDER";
    static constexpr unsigned int IDC_TREE = 1001;
    static constexpr unsigned int IDC_ABOVE_TREE = 1002;
    static constexpr int TREE_Z_ORDER = 2;
    // The tree starts this far below control 1002 and ends this far above the dialog's bottom.
    static constexpr int TREE_GAP = 10;
    static constexpr int TREE_BOTTOM_ROOM = 35;
    // The folder icons' cells.
    static constexpr int FOLDER_ICON_CELL = 16;
    // A path shown in "pathnotfind" holds at most this many characters.
    static constexpr size_t SHOWN_PATH_CHARS = 511;

    CSearchScopeDlg();
    ~CSearchScopeDlg() override;

    // The roots the tree shows; empty (the default): the program's shared list. Before DoModal; tests give temp
    // folders.
    void SetRootPaths(std::vector<std::wstring> rgRoots) { m_rgRootPaths = std::move(rgRoots); }

    // The icons, the tree below control 1002, the roots and the stored paths checked; false when "foldertree.png",
    // control 1002 or the tree is missing.
    bool OnInitDialog() override;
    // Finds and checks the node of a stored path, showing its ancestors' sub-folders; false (after "pathnotfind")
    // when no root holds it.
    bool SetCheck(const std::wstring& szPath);
    // The node of a path below the node, read on the way with this dialog's icons.
    CFolderNode* LookIntoNode(CFolderNode* pNode, const std::wstring& szPath);
    // After the tree toggled a row's expanded flag: an expanded folder's unread sub-folders are read (one level of
    // look-ahead); the rows are rebuilt.
    void OnFolderExpand(CFolderNode* pNode);
    // A click on a row toggles the folder's own mark; a folder covered by a chosen ancestor stays checked.
    void OnFolderClick(CFolderNode* pNode);
    // Appends the topmost chosen folders under the node, in tree order.
    static void GetCheckedPath(const CFolderNode* pNode, std::vector<_SEARCH_PATH_>& rgPaths);
    void OnOK() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    CSCheckFolderTree& GetTree() { return m_CheckTree; }
    CFolderNode& GetRootNode() { return m_RootNode; }

private:
    CSCheckFolderTree m_CheckTree;
    CHalvicImageList m_ImageList;
    CFolderNode m_RootNode;
    std::vector<std::wstring> m_rgRootPaths;
};
