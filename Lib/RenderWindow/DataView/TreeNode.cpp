// The tree node: freeing its subtree, its depth, the cached name pictures and sorting its children.
#include "Lib/RenderWindow/DataView/TreeNode.h"

#include <cstdlib>
#include <cwchar>

// Tears down subtrees recursively and walks or reorders the links between nodes. Free and
// ClearNode both reach DeleteChilds, which empties each child before deleting it; they differ in
// whether a child's overridden Free runs. Sort hands the child pointers to qsort with one of the
// two comparisons at the end.
CTreeNode::CTreeNode() = default;

CTreeNode::~CTreeNode()
{
    CTreeNode::FreeChilds();
}

void CTreeNode::DeleteChilds(bool bClear)
{
    // The list is taken first, so a child's destructor never sees a half-emptied parent.
    std::vector<CTreeNode*> rgChilds;
    rgChilds.swap(m_rgChilds);
    for (CTreeNode* pChild : rgChilds)
    {
        // ClearNode is not virtual and passes true down, so no override of Free runs anywhere in
        // the subtree.
        if (bClear)
            pChild->ClearNode();
        else
            pChild->Free();
        delete pChild;
    }
}

void CTreeNode::FreeChilds()
{
    DeleteChilds(/*bClear=*/false);
}

void CTreeNode::Free()
{
    // A virtual call: a derived FreeChilds runs here, unlike in ClearNode.
    FreeChilds();
    m_bExpanded = false;
    m_bmpName.Free();
    m_strName.Free();
}

void CTreeNode::ClearNode()
{
    DeleteChilds(/*bClear=*/true);
    m_bExpanded = false;
    m_bmpName.Free();
    m_strName.Free();
}

int CTreeNode::GetLevel() const
{
    int nLevel = 0;
    for (const CTreeNode* p = m_pParent; p; p = p->m_pParent)
        nLevel++;
    return nLevel;
}

void CTreeNode::FreeNameBmp()
{
    for (CTreeNode* pChild : m_rgChilds)
        pChild->FreeNameBmp();
    m_bmpName.Free();
}

void CTreeNode::Sort(int nKind)
{
    if (m_rgChilds.size() < 2)
        return;
    int (*fnCompare)(const void*, const void*) = nullptr;
    if (nKind == SORT_BY_NAME)
        fnCompare = SortChildByNameAccd;
    else if (nKind == SORT_BY_DATA)
        fnCompare = SortChildByDataAccd;
    else
        return;
    // qsort is not stable: children that compare equal may change their relative order.
    std::qsort(m_rgChilds.data(), m_rgChilds.size(), sizeof(CTreeNode*), fnCompare);
}

int SortChildByNameAccd(const void* p1, const void* p2)
{
    const wchar_t* a = (*static_cast<CTreeNode* const*>(p1))->m_strName.m_pStr;
    const wchar_t* b = (*static_cast<CTreeNode* const*>(p2))->m_strName.m_pStr;
    // Null against a name gives 0 - 1 = -1, two nulls give 0.
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    return wcscasecmp(a, b);
}

int SortChildByDataAccd(const void* p1, const void* p2)
{
    const uint32_t a = (*static_cast<CTreeNode* const*>(p1))->m_nData;
    const uint32_t b = (*static_cast<CTreeNode* const*>(p2))->m_nData;
    // Compared rather than subtracted: 3000000000 - 1 does not fit an int and would come out
    // negative.
    return a < b ? -1 : (a > b ? 1 : 0);
}
