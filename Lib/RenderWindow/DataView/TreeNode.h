// CTreeNode: one node of the hierarchy a tree view shows (and of the path a tag strip shows): a name, a user value,
// an icon it does not own, an expanded flag, the children it owns, and the cached picture of its rendered name.
// Threads: built and changed on the main thread by its owner. A tree view renders and reads the name picture under
// its own sprite lock (main thread while it builds its rows, render thread while it draws); the owner that frees a
// listed node calls the tree's UpdateTable or SetRoot first.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/Exif/VarStr.h"
#include "Lib/ImageCore/HalvicImage.h"

class CTreeNode
{
public:
    // Sort kinds of Sort: by name (case-insensitive; nameless nodes first) and by m_nData ascending.
    static constexpr int SORT_BY_NAME = 0;
    static constexpr int SORT_BY_DATA = 9;

    CTreeNode();
    CTreeNode(const CTreeNode&) = delete;
    CTreeNode& operator=(const CTreeNode&) = delete;

    // Frees and deletes every child (each through its own Free), then empties the list.
    virtual void FreeChilds();
    // FreeChilds, then clears the expanded flag and releases the name picture and the name. m_nData and m_pIcon stay.
    virtual void Free();
    // Destroys the children (CTreeNode::FreeChilds, not a derived one) and the members.
    virtual ~CTreeNode();

    // Free with each child emptied by ClearNode instead of its own Free before it is deleted.
    void ClearNode();
    // The number of ancestors: 0 for a node without a parent.
    int GetLevel() const;
    // Releases the name pictures of every descendant, then the node's own.
    void FreeNameBmp();
    // Sorts the direct children in place (SORT_BY_NAME or SORT_BY_DATA; any other kind leaves the order). The owner
    // rebuilds the tree's rows afterwards.
    void Sort(int nKind);

    CTreeNode* m_pParent = nullptr;     // null for the root; set by the owner when it attaches the node
    std::vector<CTreeNode*> m_rgChilds; // owned, in display order
    bool m_bExpanded = false;
    VAR_STR m_strName;                  // owned; a listed node has it set (an empty text is allowed)
    uint32_t m_nData = 0;               // the owner's value
    CHalvicImage8 m_bmpName;            // the rendered name, empty until the node is listed or drawn
    CHalvicImage8* m_pIcon = nullptr;   // not owned; null for none

private:
    void DeleteChilds(bool bClear);
};

// qsort comparisons of two CTreeNode* entries: names without case (a node without a name first), data ascending.
int SortChildByNameAccd(const void* p1, const void* p2);
int SortChildByDataAccd(const void* p1, const void* p2);
