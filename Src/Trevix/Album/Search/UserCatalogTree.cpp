// The catalogue commands on the node tree.
#include "Src/Trevix/Album/Search/UserCatalogTree.h"

#include <algorithm>

#include "Src/Trevix/Album/Search/SearchNode.h"

namespace
{
void SetCatalogName(CSearchNode* pNode, const wchar_t* pszName)
{
    // Room for 31 characters and the terminator: 32 in all, the size of a file record's name
    // field, so a name set here is not cut further on saving.
    wchar_t szName[UserCatalogTree::NAME_CHARS + 1];
    CopyToWideField(pszName ? pszName : L"", szName, UserCatalogTree::NAME_CHARS + 1);
    pNode->m_strName = szName;
}
} // namespace

CSearchNode* UserCatalogTree::CreateCatalog(CSearchNode* pParent, const wchar_t* pszName, const SEARCH_CONDITION& cond)
{
    // The catalogue root passes as a parent because only m_bUserNode is asked. EditCatalog and
    // DeleteCatalog ask for m_bHasCondition as well.
    if (!pParent || !pParent->m_bUserNode)
        return nullptr;
    CSearchNode* pNode = new CSearchNode;
    pNode->m_bUserNode = 1;
    pNode->m_bHasCondition = 1;
    pNode->m_Condition = cond;
    SetCatalogName(pNode, pszName);
    CSearchNode::AppendChild(pParent, pNode);
    pParent->m_bExpanded = true;
    return pNode;
}

bool UserCatalogTree::EditCatalog(CSearchNode* pNode, const wchar_t* pszName, const SEARCH_CONDITION& cond)
{
    if (!pNode || !pNode->m_bUserNode || !pNode->m_bHasCondition)
        return false;
    pNode->m_Condition = cond;
    SetCatalogName(pNode, pszName);
    // The bitmap shows the old name, so it must go with it.
    pNode->m_bmpName.Free();
    return true;
}

bool UserCatalogTree::DeleteCatalog(CSearchNode* pNode)
{
    if (!pNode || !pNode->m_bUserNode || !pNode->m_bHasCondition || !pNode->m_pParent)
        return false;
    std::vector<CTreeNode*>& rgSiblings = pNode->m_pParent->m_rgChilds;
    auto it = std::find(rgSiblings.begin(), rgSiblings.end(), pNode);
    if (it == rgSiblings.end())
        return false;
    // The parent's list has to lose the pointer before the node is deleted, or it would keep a
    // dangling one.
    rgSiblings.erase(it);
    pNode->Free();
    delete pNode;
    return true;
}

bool UserCatalogTree::IsInSubtree(const CTreeNode* p, const CTreeNode* pRoot)
{
    // Climbs the parent links, so the cost is p's depth; a null p gives false.
    for (; p; p = p->m_pParent)
    {
        if (p == pRoot)
            return true;
    }
    return false;
}
