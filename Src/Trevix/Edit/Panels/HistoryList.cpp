// The history panel's rows: done steps in the first grey, undone steps greyed, the replayable mark before the name.
#include "Src/Trevix/Edit/Panels/HistoryList.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <new>

#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

CSHistoryList::CSHistoryList() = default;

CSHistoryList::~CSHistoryList() = default;

// The undo store changes at its end (a step recorded, redo steps dropped) or not at all (a jump): most rows stay as
// they are, and keeping their nodes keeps their rendered names, which are the costly part of a row.
bool CSHistoryList::SetRows(const std::vector<HISTORY_ROW>& rgRows)
{
    // The flat list hands its root to the tree when it is first emptied.
    if (!GetRoot())
        ResetContents();
    CTreeNode* pRoot = GetRoot();
    if (!pRoot)
        return false;
    bool bMade = true;
    {
        std::lock_guard<std::recursive_mutex> lock(m_csLock);
        // The table's rows point into the nodes: they go first, so the render pass never meets a changed one.
        m_rgItems.clear();
        std::vector<CTreeNode*>& rgNodes = pRoot->m_rgChilds;
        while (rgNodes.size() > rgRows.size())
        {
            CTreeNode* pNode = rgNodes.back();
            rgNodes.pop_back();
            pNode->Free();
            delete pNode;
        }
        for (size_t i = 0; i < rgRows.size(); i++)
        {
            if (i == rgNodes.size())
            {
                CTreeNode* pNode = new (std::nothrow) CTreeNode();
                if (!pNode)
                {
                    bMade = false;
                    break;
                }
                rgNodes.push_back(pNode);
            }
            CTreeNode& node = *rgNodes[i];
            const wchar_t* pszName = rgRows[i].pszName ? rgRows[i].pszName : L"";
            if (!node.m_strName.m_pStr || std::wcscmp(node.m_strName.m_pStr, pszName) != 0)
            {
                node.m_strName = pszName;
                node.m_bmpName.Free();
            }
            node.m_pIcon = rgRows[i].pIcon;
        }
    }
    ClearSelectionSilently();
    // The empty table scrolls the list to the top, as emptying the list does; then the rows come back in one pass.
    UpdateScrollBar();
    UpdateTable();
    return bMade;
}

bool CSHistoryList::DrawItem(int nItem)
{
    const int h = GetItemHeight();
    const int nTop = GetItemYPos(nItem);
    const int nCanvasW = static_cast<int>(m_bmpCavas.m_nWidth);
    const int nCanvasH = static_cast<int>(m_bmpCavas.m_nHeight);
    TREE_ITEM_FLAT& item = m_rgItems[static_cast<size_t>(nItem)];
    CTreeNode* pNode = item.pNode;
    if (!RenderNodeName(pNode))
        return false;
    const CHalvicImage8& bmp = pNode->m_bmpName;

    // Steps up to the current one are done; with no current step every row counts as done.
    const int nCurrent = GetCurSelIndex();
    const bool bDone = nCurrent < 0 || nItem <= nCurrent;
    const int nGrey = g_App.m_Skin.m_rgSkinColor[bDone ? DONE_GREY : UNDONE_GREY].GetGray2();
    const int nIconOpacity = bDone ? DONE_ICON_OPACITY : UNDONE_ICON_OPACITY;

    const int nTextH = static_cast<int>(bmp.m_nHeight);
    const int nTextTop = nTop + ((h - nTextH) >> 1);
    const int nTextBottom = nTextTop + nTextH;
    if (nTextBottom <= 0 || nTextTop >= nCanvasH)
        return nTop >= nCanvasH;

    const int x = item.nLevel * LEVEL_INDENT;
    if (x > nCanvasW)
        return false;
    item.nLeft = x;
    item.nExpanderRight = x;
    item.bHasExpander = false;

    item.bHasIcon = false;
    if (const CHalvicImage8* pIcon = pNode->m_pIcon)
    {
        if (pIcon->m_pBits)
        {
            CBasicImageResource::BlendImage(&m_bmpCavas, pIcon, x, nTop + (h - static_cast<int>(pIcon->m_nHeight)) / 2,
                                            /*bBlendAlpha=*/true, wxRect(), nIconOpacity);
            item.bHasIcon = true;
        }
    }

    const int nTextX = x + TEXT_OFFSET;
    item.nTextX = nTextX;
    item.nTextY = nTextTop;
    const int nCols = std::max(0, std::min(static_cast<int>(bmp.m_nWidth), nCanvasW - nTextX));
    const int nFirstRow = std::max(nTextTop, 0);
    const int nLastRow = std::min(nTextBottom, nCanvasH); // exclusive
    for (int row = nFirstRow; row < nLastRow; row++)
    {
        const CPixel8* pSrc = bmp.GetBuffer(0, row - nTextTop);
        CPixel8* pDst = m_bmpCavas.GetBuffer(nTextX, row);
        for (int c = 0; c < nCols; c++)
        {
            const int a = pSrc[c].r;
            if (a == 0)
                continue;
            CPixel8& d = pDst[c];
            d.b = static_cast<uint8_t>((d.b * (256 - a) + nGrey * a) >> 8);
            d.g = static_cast<uint8_t>((d.g * (256 - a) + nGrey * a) >> 8);
            d.r = static_cast<uint8_t>((d.r * (256 - a) + nGrey * a) >> 8);
            d.a = std::max<uint8_t>(d.a, static_cast<uint8_t>(a));
        }
    }

    // The row under the pointer, unless it is the selected one, gets its last drawn text line mixed half with the
    // row's colour: an underline in the row's own grey.
    if (GetHoverItem() == nItem && nCurrent != nItem && nLastRow > nFirstRow && nCols > 0)
    {
        CPixel8* p = m_bmpCavas.GetBuffer(nTextX, nLastRow - 1);
        for (int c = 0; c < nCols; c++)
        {
            p[c].b = static_cast<uint8_t>((p[c].b + nGrey) >> 1);
            p[c].g = static_cast<uint8_t>((p[c].g + nGrey) >> 1);
            p[c].r = static_cast<uint8_t>((p[c].r + nGrey) >> 1);
            p[c].a = 255;
        }
        item.bNameFits = nTextX + static_cast<int>(bmp.m_nWidth) <= nCanvasW;
    }

    OnShowExtraItemInfo(nItem, nTop);
    return nTop >= nCanvasH;
}
