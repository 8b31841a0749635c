// The search node: its zeroed condition and the merge along its ancestors.
#include "Src/Trevix/Album/Search/SearchNode.h"

#include <cstring>

CSearchNode::CSearchNode()
{
    // Zeroed in place: the trees hold tens of thousands of nodes, and a copy of an empty record would touch each
    // node's 7725 bytes twice.
    std::memset(&m_Condition, 0, sizeof(m_Condition));
}

void CSearchNode::GetCombineCondition(SEARCH_CONDITION& out) const
{
    out = EmptyCondition();
    for (const CTreeNode* p = this; p; p = p->m_pParent)
    {
        const CSearchNode* pNode = dynamic_cast<const CSearchNode*>(p);
        if (!pNode || !pNode->m_bHasCondition)
            break;
        out.Combine(pNode->m_Condition);
    }
    out.szTags[0] = 0;
    out.bTagAnd = 0;
}

bool CSearchNode::AppendChild(CTreeNode* pParent, CSearchNode* pNode)
{
    if (!pParent || !pNode)
        return false;
    pNode->m_pParent = pParent;
    pParent->m_rgChilds.push_back(pNode);
    return true;
}
