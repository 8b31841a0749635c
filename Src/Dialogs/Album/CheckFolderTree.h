// CSCheckFolderTree: the search scope dialog's folder tree, a tree of folder nodes (FolderNode.h) with a check box in
// place of each row's icon: checked when the folder or one of its ancestors carries the check mark. The selection
// band and the click ripple are off, so every click on a row reports the row again (message 3) and the owner toggles
// the mark each time.
// Threads: as the tree's: input on the main thread; DrawItem on the render thread under the tree's sprite lock.
#pragma once

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/DataView/Tree.h"

class CSCheckFolderTree : public CSTree
{
public:
    // The strip "checkbox.png" of the basic resources: cells this wide, the unchecked cell and the checked one.
    static constexpr int CHECK_CELL = 20;
    static constexpr int CELL_UNCHECKED = 0;
    static constexpr int CELL_CHECKED = 1;

    CSCheckFolderTree();
    ~CSCheckFolderTree() override;

    // The base's, then the check-box strip; false when either fails.
    bool OnCreate() override;
    // Gives the row's node the checked or unchecked picture, then draws the row as the tree does.
    bool DrawItem(int nItem) override;
    // Nothing is drawn over a row.
    void OnShowExtraItemInfo(int nItem, int y) override;

    // The picture a node with this state shows; null before OnCreate.
    CHalvicImage8* CheckPicture(bool bChecked);

private:
    CHalvicImageList m_CheckIcons;
};
