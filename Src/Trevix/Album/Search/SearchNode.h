// CSearchNode: one node of the album's search tree. It carries the condition the node selects photos with, and the
// flags that say whether it is a tag of the tag tree or a user catalogue. Nodes are made with new and owned by their
// parent's child list; deleting a node deletes its subtree. Main thread only.
#pragma once

#include <cstdint>

#include "Lib/RenderWindow/DataView/TreeNode.h"
#include "Src/Trevix/Album/Search/SearchCondition.h"

class CSearchNode : public CTreeNode
{
public:
    CSearchNode();

    // The merged condition of the node and its ancestors: starting at the node, each node with a condition is
    // combined in (the node's own items win; word lists gather) until the first node without one or the root. The
    // merged tag list is always empty: tags are matched by MeetTag alone.
    void GetCombineCondition(SEARCH_CONDITION& out) const;

    // Appends the node to the parent's children with the parent as its parent; false (node not added) without one.
    static bool AppendChild(CTreeNode* pParent, CSearchNode* pNode);

    uint8_t m_bHasCondition = 0; // the node selects photos; its condition takes part in merging
    uint8_t m_bTagNode = 0;      // one tag of the tag tree; files may be dropped on it
    // Kept on a 4-byte boundary: the packed record's wide texts are read in place.
    alignas(4) SEARCH_CONDITION m_Condition;
    int32_t m_nFound = 0;        // photos found at the last search of this node
    uint8_t m_bUserNode = 0;     // the catalogue root or a user catalogue: saved to the catalogue file, and its
                                 // tags apply to its descendants
};
