// CFlatSimpleList: a one-level list of named rows, each with an optional icon (not owned) and a 32-bit value, built
// on the tree view with a root node of its own. Every list box of a dialog layout is one. Rows are leaves at depth 0
// (their parent pointer stays null), so the marker space stays blank at the left of each row. Drawing, selection,
// keys, scrolling and the messages 3, 4 and 99 are the tree view's; the list adds a faint frame around itself.
// Threads: as the tree view.
#pragma once

#include "Lib/RenderWindow/DataView/Tree.h"

class CFlatSimpleList : public CSTree
{
public:
    // The frame drawn around the list: white at this alpha.
    static constexpr int FRAME_ALPHA = 64;

    CFlatSimpleList();
    ~CFlatSimpleList() override;

    // Appends a row with a copy of the name and the icon pointer; the first call hands the list's root to the tree
    // (clearing the selection). Returns the row's position among the rows added, which is its row index while every
    // name renders; 0 when the row cannot be made (nothing added).
    int AddItem(const wchar_t* pszName, CHalvicImage8* pIcon);
    // Deletes every row; the selection index becomes -1 without message 3.
    void ResetContents();
    // The row's value; the index must name an existing row.
    uint32_t GetItemData(int nItem) const;
    void SetItemData(int nItem, uint32_t nData);

    bool RenderBaseLayer(unsigned int now) override;

protected:
    // Appends a ready row node (owned by the list from then on) as the last row, handing the list's root to the tree
    // on the first call (clearing the selection); the caller rebuilds the rows with UpdateTable.
    void AppendNode(CTreeNode* pNode);

private:
    CTreeNode m_Root;
};
