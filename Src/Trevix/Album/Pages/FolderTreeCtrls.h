// The folder page's two controls over the folder model (FolderNode.h): CSFolderTree, the tree of folders that draws
// each folder's photo count over its icon and moves photos dropped on a folder row into that folder, and
// CSFolderTag, the path tag strip whose tags name the folders without their final slash.
// Threads: as the tree and the tag strip: input on the main thread, drawing on the render thread under the sprite's
// lock.
#pragma once

#include <vector>

#include <wx/arrstr.h>

#include "Lib/RenderWindow/DataView/Tree.h"
#include "Lib/RenderWindow/DataView/TreeTag.h"

class CSFolderTree : public CSTree
{
public:
    // The count's place over the icon: right by this much for one character, by COUNT_X_WIDE for two; down by COUNT_Y.
    static constexpr int COUNT_X_NARROW = 6;
    static constexpr int COUNT_X_WIDE = 3;
    static constexpr int COUNT_Y = 7;

    // The row under the point becomes the drop-target row (none: -1); true when that row is a folder row. Over the
    // scroll bar, or when the row is already the target, false.
    bool OnDragOver(wxPoint pt) override;
    // Photos dropped on a row move into its folder, never over a file already there; false over the scroll bar or
    // no row.
    bool OnDropFile(wxPoint pt, const wxArrayString& files) override;
    void OnShowExtraItemInfo(int nItem, int y) override;
};

class CSFolderTag : public CSTreeTag
{
public:
    static constexpr int NAME_CHARS = 128;

    // The node's own path part, without a final slash unless it is the whole text.
    const wchar_t* GetNodeName(CTreeNode* pNode) override;

private:
    wchar_t m_szName[NAME_CHARS] = {};
};
