// CFolderNode: one folder of the album's folder trees (the folder page's tree and the search scope dialog's check
// tree), and the functions that read folders into such a tree: InitRootFolder (the roots), SearchNode (one folder's
// sub-folders and photo count) and LookIntoNode (the node of a path, reading the folders on the way). Each tree
// owns an invisible root node (no folder) whose children are the root folders. Paths built by the nodes end in "/".
// Threads: main thread only. A read deletes and rebuilds the children of the node read, so pointers to nodes below
// it become invalid; the owner rebuilds its tree's rows before the tree is drawn again.
#pragma once

#include <string>
#include <vector>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/DataView/TreeNode.h"

class CFolderNode : public CTreeNode
{
public:
    // Pictures of the folder trees' icon list (the folder-tree strip of the skin, 16-pixel cells).
    static constexpr int ICON_FOLDER = 4;
    static constexpr int ICON_PHOTO_FOLDER = 5;
    static constexpr int ICON_COLLAPSED = 6;
    static constexpr int ICON_EXPANDED = 7;
    // Folder names longer than this many characters are shown cut to NAME_CUT characters and "..".
    static constexpr size_t NAME_MAX_SHOWN = 127;
    static constexpr size_t NAME_CUT = 125;
    // Photo counts from this number on are shown as "+".
    static constexpr int COUNT_SHOWN_MAX = 99;

    CFolderNode() = default;
    ~CFolderNode() override;

    // The base Free (children, expanded flag, name), then no folder and no path part.
    void Free() override;

    // The full path (the parent's path, then m_strSubPath) into the buffer, cut so that at most n - 1 characters
    // and a terminator are written; returns the position of the terminator (0 for a buffer of n < 1, untouched).
    int GetPath(wchar_t* pszBuffer, int n) const;
    // The full path, never cut.
    std::wstring GetPathText() const;
    // Whether the node or one of its ancestors carries the check mark.
    bool IsChecked() const;
    // Sets the mark on every child (recursively, children first), then on the node itself.
    void Check(bool bChecked);

    // The name a folder tree shows for a folder name: the name itself, or its first NAME_CUT characters and "..".
    static std::wstring ShownName(const std::wstring& szName);
    // The text drawn over a folder row's icon for a photo count: "" for none, the number below 100, else "+".
    static std::wstring PhotoCountText(int nCount);

    int m_bFolder = 0;       // 1 for a node that stands for a real folder (the roots and every sub-folder)
    int m_nPhotoCount = 0;   // files with a known image type counted by the last read of the folder
    VAR_STR m_strSubPath;    // a root's whole path, a sub-folder's name, each followed by "/"
    bool m_bChecked = false; // the scope dialog's mark; a new sub-folder copies its parent's
};

// Reads the node's folder: its children are deleted, the photo count is reset, then each visible entry is taken
// in listing order (hidden entries and symbolic links are skipped): a file whose name has a known image type
// counts and gives the node the photo-folder icon, a folder becomes a new child (folder icon, the parent's check
// mark) that is read in turn with depth - 1. Nothing for a null node or a depth below 1; a folder that cannot be
// opened leaves the node without children. pIcons is the tree's icon list (null: no icons).
void SearchNode(CFolderNode* pNode, int nDepth, const CHalvicImageList* pIcons);
// Empties the invisible root and appends one read root folder node for each of rgRoots (each ending in "/").
bool InitRootFolder(CFolderNode* pRoot, const CHalvicImageList* pIcons, const std::vector<std::wstring>& rgRoots);
// The same with the program's shared root list (RootFolderPaths).
bool InitRootFolder(CFolderNode* pRoot, const CHalvicImageList* pIcons);
// The node of a folder path below the node, reading on the way every folder that has not been read yet; null when
// the path's folders are not in the tree (missing, hidden or reached through a link). The path is taken as a
// folder path: a final "/" is added when it lacks one, so "a" finds the folder a and never a sibling "a1". The
// comparison is case-sensitive. The node found is read when it has no children yet.
CFolderNode* LookIntoNode(CFolderNode* pNode, const std::wstring& szPath, const CHalvicImageList* pIcons);
