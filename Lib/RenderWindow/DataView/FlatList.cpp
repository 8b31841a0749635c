// The flat list: rows as children of its own root node, and the faint frame over the tree's drawing.
#include "Lib/RenderWindow/DataView/FlatList.h"

#include <mutex>
#include <new>

#include "Lib/ImageCore/CoreAssert.h"

CFlatSimpleList::CFlatSimpleList() = default;

CFlatSimpleList::~CFlatSimpleList()
{
    // The rows point into the nodes the root is about to delete.
    std::lock_guard<std::recursive_mutex> lock(m_csLock);
    m_rgItems.clear();
}

int CFlatSimpleList::AddItem(const wchar_t* pszName, CHalvicImage8* pIcon)
{
    CTreeNode* pNode = new (std::nothrow) CTreeNode();
    if (!pNode)
        return 0;
    pNode->m_strName = pszName ? pszName : L"";
    pNode->m_pIcon = pIcon;
    AppendNode(pNode);
    UpdateTable();
    return static_cast<int>(m_Root.m_rgChilds.size()) - 1;
}

void CFlatSimpleList::AppendNode(CTreeNode* pNode)
{
    m_Root.m_rgChilds.push_back(pNode);
    if (!GetRoot())
        SetRoot(&m_Root);
}

void CFlatSimpleList::ResetContents()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_csLock);
        // The rows go with the nodes, so the render pass never meets a deleted one.
        m_rgItems.clear();
        m_Root.Free();
    }
    if (!GetRoot())
        SetRoot(&m_Root);
    ClearSelectionSilently();
    UpdateTable();
}

uint32_t CFlatSimpleList::GetItemData(int nItem) const
{
    CORE_ASSERT(nItem >= 0 && nItem < GetItemCount());
    const CTreeNode* pNode = GetItemNode(nItem);
    return pNode ? pNode->m_nData : 0;
}

void CFlatSimpleList::SetItemData(int nItem, uint32_t nData)
{
    CORE_ASSERT(nItem >= 0 && nItem < GetItemCount());
    if (CTreeNode* pNode = GetItemNode(nItem))
        pNode->m_nData = nData;
}

bool CFlatSimpleList::RenderBaseLayer(unsigned int now)
{
    const bool bChanged = CSTree::RenderBaseLayer(now);
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return bChanged;
    // A faint frame on top of the rows and the band.
    const CPixel8 px(255, 255, 255, FRAME_ALPHA);
    const int nW = static_cast<int>(m_bmpCavas.m_nWidth);
    const int nH = static_cast<int>(m_bmpCavas.m_nHeight);
    for (int x = 0; x < nW; x++)
    {
        m_bmpCavas.PutPixel(x, 0, px);
        m_bmpCavas.PutPixel(x, nH - 1, px);
    }
    for (int y = 0; y < nH; y++)
    {
        m_bmpCavas.PutPixel(0, y, px);
        m_bmpCavas.PutPixel(nW - 1, y, px);
    }
    return bChanged;
}
