// The tag strip: building and fitting the tags, the glow step, drawing, the pointer and the sibling menu.
#include "Lib/RenderWindow/DataView/TreeTag.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuItem.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
using Guard = std::lock_guard<std::recursive_mutex>;

// The text of an idle tag is a grey of at most this level; the marks (chevrons, cut dots) start there too.
constexpr int TEXT_LEVEL = 128;
// A chevron: three 2 x 2 blocks, the first placed this far left of the tag's right edge, centred on a 6-pixel band.
constexpr int CHEVRON_INSET = 7;
constexpr int CHEVRON_BAND = 6;
// The two dots after a cut text, this far after it.
constexpr int CUT_DOT_1 = 4;
constexpr int CUT_DOT_2 = 8;

void PutOpaque(CHalvicImage8& img, int x, int y, int v)
{
    if (x >= 0 && y >= 0 && x < static_cast<int>(img.m_nWidth) && y < static_cast<int>(img.m_nHeight))
        img.PutPixel(x, y, CPixel8(v, v, v, 255));
}
} // namespace

CSTreeTag::CSTreeTag() = default;

CSTreeTag::~CSTreeTag()
{
    FreeTags();
}

const wchar_t* CSTreeTag::GetNodeName(CTreeNode* pNode)
{
    const wchar_t* pszName = pNode->m_strName.m_pStr;
    return pszName && *pszName ? pszName : L" ";
}

void CSTreeTag::FreeTags()
{
    for (_ONE_TAG_& tag : m_rgTags)
        delete tag.pBmp;
    m_rgTags.clear();
}

void CSTreeTag::Free(bool bAll)
{
    {
        Guard lock(m_csLock);
        FreeTags();
    }
    if (bAll)
        m_Menu.Free(true);
}

CSTreeTag::_ONE_TAG_ CSTreeTag::GetTag(int nIndex) const
{
    Guard lock(const_cast<std::recursive_mutex&>(m_csLock));
    return nIndex >= 0 && nIndex < GetTagCount() ? m_rgTags[nIndex] : _ONE_TAG_();
}

// ==================================================================== tags and layout

void CSTreeTag::SetCurNode(CTreeNode* pNode)
{
    m_pCurNode = pNode;
    UpdateTagShow();
    SetRedrawFlag();
}

void CSTreeTag::UpdateTagShow()
{
    m_nShowCount = 0;
    Free(false);
    CTreeNode* pMenuParent = m_pMenuParent;
    m_pMenuParent = nullptr;
    if (!m_pCurNode)
        return;
    CRenderLock render(m_pTopWnd);
    for (CTreeNode* pNode = m_pCurNode; pNode; pNode = pNode->m_pParent)
    {
        CHalvicImage8* pBmp = new (std::nothrow) CHalvicImage8();
        // A name that cannot be rendered leaves its node out of the path.
        if (!pBmp || !g_App.m_BasicRes.StringToBitmap(GetNodeName(pNode), pBmp, nullptr, 0, 0, nullptr, /*bBold=*/true))
        {
            delete pBmp;
            continue;
        }
        _ONE_TAG_ tag;
        tag.pNode = pNode;
        tag.pBmp = pBmp;
        m_rgTags.push_back(tag);
        // A menu whose parent node is still on the path may still choose; one from an older path may not (its
        // nodes may be gone).
        if (pNode == pMenuParent)
            m_pMenuParent = pMenuParent;
    }

    const int w = m_rectInParent.width;
    const int nTags = GetTagCount();
    int nTotal = 0;
    int nFit = 0;
    for (_ONE_TAG_& tag : m_rgTags)
    {
        tag.nWidth = static_cast<int>(tag.pBmp->m_nWidth) + TAG_PADDING;
        nTotal += tag.nWidth;
        if (nTotal <= w)
            nFit++;
    }
    if (nFit < MIN_SHOWN && nFit < nTags)
    {
        // The current node, its parent and its grandparent are always shown: the widest of them shrinks by steps
        // until the three fit.
        const int n = std::min(MIN_SHOWN, nTags);
        int nExcess = -w;
        for (int i = 0; i < n; i++)
            nExcess += m_rgTags[i].nWidth;
        while (nExcess > 0)
        {
            int nWidest = 0;
            for (int i = 1; i < n; i++)
                if (m_rgTags[i].nWidth > m_rgTags[nWidest].nWidth)
                    nWidest = i;
            m_rgTags[nWidest].nWidth -= SHRINK_STEP;
            nExcess -= SHRINK_STEP;
        }
        nFit = n;
    }
    m_nShowCount = nFit;
}

void CSTreeTag::MoveSprite(int x, int y, int cx, int cy)
{
    CORE_ASSERT(cy >= MIN_HEIGHT);
    CMessageSprite::MoveSprite(x, y, cx, cy);
    UpdateTagShow();
    SetRedrawFlag();
}

bool CSTreeTag::OnCreate()
{
    return m_Menu.Create(nullptr, m_pTopWnd, MENU_ID, wxRect(0, 0, 100, 100), MENU_Z_ORDER);
}

int CSTreeTag::GetTagUnderPoint(wxPoint pt)
{
    if (!PointIn(pt))
        return -1;
    Guard lock(m_csLock);
    const int nShown = std::min(m_nShowCount.load(), GetTagCount());
    for (int i = 0; i < nShown; i++)
        if (m_rgTags[i].nX < pt.x && pt.x < m_rgTags[i].nX + m_rgTags[i].nWidth)
            return i;
    return -1;
}

// ==================================================================== glow and drawing

void CSTreeTag::UpdateAlphaOfTag()
{
    const int nShown = m_nShowCount;
    const int nHover = m_nHoverTag;
    const int nPress = m_nPressTag;
    for (int i = 0; i < GetTagCount(); i++)
    {
        _ONE_TAG_& tag = m_rgTags[i];
        const int nOld = tag.nGlow;
        if (i >= nShown)
        {
            tag.nGlow = 0;
        }
        else
        {
            if (i == nPress && i != 0)
                tag.nGlow = std::max(tag.nGlow, GLOW_PRESS);
            else if (i != 0 && tag.nGlow > GLOW_HOVER)
                tag.nGlow = GLOW_HOVER;
            if (i == nHover)
            {
                if (tag.nGlow < GLOW_HOVER)
                {
                    tag.nGlow += GLOW_STEP;
                    if (tag.nGlow >= GLOW_HOVER)
                    {
                        // The pointer rested on the tag: the main thread opens its sibling menu.
                        tag.nGlow = GLOW_HOVER;
                        PostMessage(MSG_TREE_TAG_REST, static_cast<uint64_t>(i),
                                    static_cast<int64_t>(reinterpret_cast<intptr_t>(tag.pNode)), this);
                    }
                }
            }
            else
            {
                tag.nGlow = std::max(0, tag.nGlow - GLOW_STEP);
            }
        }
        if (tag.nGlow != nOld)
            SetRedrawFlag();
    }
}

bool CSTreeTag::RenderBaseLayer(unsigned int /*now*/)
{
    UpdateAlphaOfTag();
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    UpdateRectangle(wxRect(), true);
    if (!m_pCurNode)
        return true;
    const int nW = static_cast<int>(m_bmpCavas.m_nWidth);
    const int nH = static_cast<int>(m_bmpCavas.m_nHeight);
    const int nTextY = (nH - TEXT_BAND) / 2;
    int x = 0;
    for (int i = std::min(m_nShowCount.load(), GetTagCount()) - 1; i >= 0; i--)
    {
        _ONE_TAG_& tag = m_rgTags[i];
        const CHalvicImage8& bmp = *tag.pBmp;
        tag.nX = x;
        int nTextW = static_cast<int>(bmp.m_nWidth);
        const bool bCut = nTextW > tag.nWidth - TAG_PADDING;
        if (bCut)
            nTextW = std::max(0, tag.nWidth - TAG_PADDING - CUT_ROOM);
        const int tx = x + (tag.nWidth - nTextW - TAG_PADDING - (bCut ? CUT_ROOM : 0)) / 2;
        if (tx >= nW)
            continue;
        // The text (and, while glowing, its whole box) lights up with the glow. Lines outside the strip are
        // clipped.
        for (int line = 0; line < static_cast<int>(bmp.m_nHeight); line++)
        {
            const int y = nTextY + line;
            if (y < 0 || y >= nH)
                continue;
            for (int c = std::max(0, -tx); c < nTextW && tx + c < nW; c++)
            {
                const int v = std::min(255, bmp.GetPixel(c, line).r * TEXT_LEVEL / 256 + tag.nGlow);
                if (v == 0)
                    continue;
                CPixel8* p = m_bmpCavas.GetBuffer(tx + c, y);
                *p = CPixel8(v, v, v, std::max<uint8_t>(static_cast<uint8_t>(v), p->a));
            }
        }
        const int nMark = std::min(255, TEXT_LEVEL + tag.nGlow);
        if (bCut)
        {
            const int y = nTextY + static_cast<int>(bmp.m_nHeight) - 1;
            PutOpaque(m_bmpCavas, tx + nTextW + CUT_DOT_1, y, nMark);
            PutOpaque(m_bmpCavas, tx + nTextW + CUT_DOT_2, y, nMark);
        }
        if (i != 0)
        {
            const int sx = tx + tag.nWidth - CHEVRON_INSET;
            const int sy = (nH - CHEVRON_BAND) / 2;
            for (const wxPoint& corner : {wxPoint(sx, sy), wxPoint(sx + 2, sy + 2), wxPoint(sx, sy + 4)})
                for (int dy = 0; dy < 2; dy++)
                    for (int dx = 0; dx < 2; dx++)
                        PutOpaque(m_bmpCavas, corner.x + dx, corner.y + dy, nMark);
        }
        x += tag.nWidth;
    }
    return true;
}

// ==================================================================== pointer

void CSTreeTag::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    CMessageSprite::OnMouseMove(pt, evt);
    const int nTag = GetTagUnderPoint(pt);
    if (nTag < 0)
    {
        m_nHoverTag = -1;
        m_nPressTag = -1;
        ReleaseMouseCapture();
        if (m_pTopWnd)
            m_pTopWnd->SetStandardCursor(wxCURSOR_ARROW);
        return;
    }
    if (nTag != m_nHoverTag)
    {
        m_nHoverTag = nTag;
        // Captured, the strip also hears the move that leaves it.
        SetMouseCapture();
    }
    // Moving off a pressed tag cancels the click.
    if (m_nHoverTag != m_nPressTag)
        m_nPressTag = -1;
}

bool CSTreeTag::OnSetCursor(wxPoint pt)
{
    const int nTag = GetTagUnderPoint(pt);
    if (nTag < 0)
        return CMessageSprite::OnSetCursor(pt);
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(nTag == 0 ? wxCURSOR_ARROW : wxCURSOR_HAND);
    return true;
}

void CSTreeTag::OnLButtonDown(wxPoint pt, wxMouseEvent& /*evt*/)
{
    const int nTag = GetTagUnderPoint(pt);
    if (m_nPressTag.exchange(nTag) != nTag)
        SetRedrawFlag();
}

void CSTreeTag::OnLButtonUp(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    const int nPress = m_nPressTag;
    // Only an ancestor's tag goes anywhere; the current node's does nothing.
    if (nPress > 0 && nPress < GetTagCount())
    {
        PostToParent(MSG_TREE_TAG_GO, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(m_rgTags[nPress].pNode)));
        if (m_pTopWnd)
            m_pTopWnd->AddClickWave();
    }
    m_nPressTag = -1;
    SetRedrawFlag();
}

// ==================================================================== sibling menu

void CSTreeTag::OpenSiblingMenu(int nTag, CTreeNode* pNode)
{
    CTreeNode* pParent = pNode->m_pParent;
    m_Menu.Free(false);
    int nOwn = -1;
    for (size_t i = 0; i < pParent->m_rgChilds.size(); i++)
    {
        CTreeNode* pChild = pParent->m_rgChilds[i];
        if (pChild == pNode)
            nOwn = static_cast<int>(i);
        else
            m_Menu.AddMenuItemI(nullptr, static_cast<uint32_t>(i + 1), GetNodeName(pChild), nullptr, nullptr,
                                nullptr, MENU_ITEM_NORMAL);
    }
    // The current choice stands last, after a separator.
    m_Menu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
    if (nOwn >= 0)
        m_Menu.AddMenuItemI(nullptr, static_cast<uint32_t>(nOwn + 1), GetNodeName(pNode), nullptr, nullptr, nullptr,
                            MENU_ITEM_NORMAL);
    m_Menu.SetCloseOnLeave(true);
    const wxPoint pt = ClientToTop(wxPoint(GetTag(nTag).nX, m_rectInParent.height));
    PopupMenu(m_pTopWnd, &m_Menu, pt, /*bDown=*/false, /*bRight=*/true, this);
    m_pMenuParent = pParent;
    m_nHoverTag = -1;
}

bool CSTreeTag::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes->nMessage == MSG_TREE_TAG_REST)
    {
        const int nTag = static_cast<int>(pMes->wParam);
        CTreeNode* pNode = reinterpret_cast<CTreeNode*>(static_cast<intptr_t>(pMes->lParam));
        // The message was posted from a frame: the path may have changed since, and then the node is not trusted.
        if (nTag >= 0 && nTag < GetTagCount() && m_rgTags[nTag].pNode == pNode && pNode && pNode->m_pParent &&
            pNode->m_pParent->m_rgChilds.size() > 1)
            OpenSiblingMenu(nTag, pNode);
    }
    else if (pMes->nMessage == MSG_MENU_COMMAND && m_pParent && (m_pParent->m_nClassID & SPRITE_KIND_MESSAGE) &&
             m_pMenuParent)
    {
        const uint64_t nCommand = pMes->wParam;
        if (nCommand >= 1 && nCommand <= m_pMenuParent->m_rgChilds.size())
            PostToParent(MSG_TREE_TAG_GO, 0,
                         static_cast<int64_t>(reinterpret_cast<intptr_t>(m_pMenuParent->m_rgChilds[nCommand - 1])));
    }
    return CMessageSprite::ProcessMessage(pMes);
}
