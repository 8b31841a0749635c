// The tree view: building the rows, selection and its sliding band, the drop-target row, drawing the rows, pointer,
// wheel, keys and the scroll bar.
#include "Lib/RenderWindow/DataView/Tree.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/RenderWindow/Core/AnimationSprite.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Skin greys of the name and of the hover underline.
constexpr int SKIN_NAME_GREY = 0;
constexpr int SKIN_UNDERLINE_GREY = 2;
// The markers are invisible at the idle hover level and fade in with the hover; the marker under the pointer is
// drawn at full strength, the others at this one.
constexpr int MARKER_IDLE_ALPHA = CMoveOverSprite::DEFAULT_IDLE_ALPHA;
constexpr int MARKER_OTHER_STRENGTH = 192;
// Strength of the two outer bands of a sliding selection.
constexpr int SLIDE_BAND_STRENGTH = 128;
// A band slide ends once it is this close to its target.
constexpr int SLIDE_SNAP = 2;
// The tip of a cut name sits this far up and left of the name.
constexpr int TIP_OFFSET = 4;

using Guard = std::lock_guard<std::recursive_mutex>;

// The node crosses the message as a bare address, so whoever receives it casts it back and must
// not outlive the node with it.
int64_t NodeParam(CTreeNode* pNode)
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(pNode));
}

// Widening through the signed type keeps the sign: -1 (no row) becomes all one bits, and casting
// back to int gives -1 again.
uint64_t IndexParam(int nItem)
{
    return static_cast<uint64_t>(static_cast<int64_t>(nItem));
}
} // namespace

CSTree::CSTree() = default;

CSTree::~CSTree()
{
    // The scroll bar is a member and is destroyed before the base class, so it leaves the child
    // list first; otherwise the base destructor would find a dead child there.
    RemoveChild(&m_ScrollBar);
}

// ==================================================================== rows

bool CSTree::RenderNodeName(CTreeNode* pNode)
{
    // The picture is a cache: a name is rendered once and reused until FreeNameBmp drops it, which
    // happens when its group is collapsed. A changed name shows only after the old picture is
    // freed.
    if (pNode->m_bmpName.m_pBits)
        return true;
    if (RenderName(pNode->m_strName.m_pStr, &pNode->m_bmpName))
        return true;
    // A failed rendering may leave a blank picture behind; it must not pass for the name at the next build.
    pNode->m_bmpName.Free();
    return false;
}

bool CSTree::RenderName(const wchar_t* pszName, CHalvicImage8* pImage)
{
    return g_App.m_BasicRes.StringToBitmap(pszName ? pszName : L"", pImage, nullptr,
                                           CBasicImageResource::GetDefaultFontSize() + NAME_SIZE_EXTRA,
                                           /*nMaxWidth=*/0, nullptr, /*bBold=*/false);
}

// The rows are rebuilt before the selection is dropped, because the selected index counted rows of
// the previous tree. If a row was selected, the parent gets a selection message with -1 and a null
// node; otherwise nothing is posted.
void CSTree::SetRoot(CTreeNode* pRoot)
{
    m_pRoot = pRoot;
    UpdateTable();
    SelectItem(-1, true, true);
}

// Rebuilds the flat row list from the expanded state of the nodes. The selected index is left as
// it was, so after a rebuild it may name another node or lie past the end; GetCurSelNode handles
// the second case.
void CSTree::UpdateTable()
{
    {
        Guard lock(m_csLock);
        m_rgItems.clear();
    }
    if (m_pRoot)
        AddChildToTable(m_pRoot);
    // Without a root the empty table is still shown, so no stale rows stay on the canvas.
    SetRedrawFlag();
    // Runs after the rows are in place, because it compares the content height with the view and
    // pulls a scroll position that is now too large back into range.
    UpdateScrollBar();
}

// Lists the descendants depth first, each row directly followed by its own open subtree: a root
// with A (open, holding A1 and A2) and B gives A, A1, A2, B. The root gets no row and counts as
// open whatever its flag says.
void CSTree::AddChildToTable(CTreeNode* pNode)
{
    if (pNode != m_pRoot && !pNode->m_bExpanded)
    {
        // The hidden subtree gives up its cached names, so memory follows the listed rows.
        Guard lock(m_csLock);
        for (CTreeNode* pChild : pNode->m_rgChilds)
            pChild->FreeNameBmp();
        return;
    }
    for (CTreeNode* pChild : pNode->m_rgChilds)
    {
        TREE_ITEM_FLAT row;
        row.pNode = pChild;
        row.nLevel = pChild->GetLevel();
        {
            // The lock covers the rendering as well as the insertion: DrawItem uses the same name
            // picture, and push_back may move the whole array that the render thread reads.
            Guard lock(m_csLock);
            // A name that cannot be rendered gives no row, and its subtree is not listed either.
            if (!RenderNodeName(pChild))
                continue;
            m_rgItems.push_back(row);
        }
        AddChildToTable(pChild);
    }
}

CTreeNode* CSTree::GetItemNode(int nItem) const
{
    return nItem >= 0 && nItem < GetItemCount() ? m_rgItems[nItem].pNode : nullptr;
}

// Returns a copy taken under the lock, so the caller can go on using the fields after the render
// thread has changed the row. An index outside the rows, -1 included, gives a default row.
TREE_ITEM_FLAT CSTree::GetItem(int nItem) const
{
    Guard lock(const_cast<std::recursive_mutex&>(m_csLock));
    return nItem >= 0 && nItem < GetItemCount() ? m_rgItems[nItem] : TREE_ITEM_FLAT();
}

// Only flips the flag and tells the parent; the row list keeps its old content until UpdateTable
// is called in answer to the message. It is a toggle, so a caller wanting a definite state tests
// m_bExpanded first, as OnKeyDown does.
void CSTree::ExpandItem(int nItem)
{
    CORE_ASSERT(nItem >= 0 && nItem < (int)m_rgItems.size());
    if (nItem < 0 || nItem >= GetItemCount())
        return;
    CTreeNode* pNode = m_rgItems[nItem].pNode;
    pNode->m_bExpanded = !pNode->m_bExpanded;
    PostToParent(MSG_TREE_EXPAND, IndexParam(nItem), NodeParam(pNode));
    SetRedrawFlag();
}

void CSTree::SetExpanIcon(CHalvicImage8* pExpanded, CHalvicImage8* pCollapsed)
{
    m_pExpandIcon = pExpanded;
    m_pCollapseIcon = pCollapsed;
    SetRedrawFlag();
}

void CSTree::SetItemIcon(int nItem, CHalvicImage8* pIcon)
{
    {
        // The render thread draws the row's icon under the sprite lock.
        Guard lock(m_csLock);
        if (nItem < 0 || nItem >= GetItemCount())
            return;
        m_rgItems[nItem].pNode->m_pIcon = pIcon;
    }
    SetRedrawFlag();
}

// ==================================================================== selection

void CSTree::PostSelection(int nItem)
{
    PostToParent(MSG_TREE_SELECT, IndexParam(nItem), NodeParam(GetItemNode(nItem)));
}

void CSTree::SelectItem(int nItem, bool bEnsureVisible, bool bAnimate)
{
    CORE_ASSERT(nItem >= -1 && nItem < (int)m_rgItems.size());
    if (nItem < 0)
    {
        // Clearing an already empty selection stays silent, so the parent hears of each clearing
        // once.
        if (m_nCurSel < 0)
            return;
        {
            Guard lock(m_csLock);
            m_nCurSel = -1;
            m_nHighlightPos = BAND_OFF;
            m_nHighlightStart = BAND_OFF;
        }
        PostSelection(-1);
        SetRedrawFlag();
        return;
    }
    // Choosing the selected row again posts nothing while the band is shown. With the band hidden
    // the call goes through, and the parent is told each time.
    if (nItem == m_nCurSel && m_bShowSelection)
        return;
    {
        Guard lock(m_csLock);
        // Animated, the band starts at the old row and slides (RenderBaseLayer); otherwise it stands at the new one.
        const int y = (bAnimate ? m_nCurSel.load() : nItem) * m_nItemHeight;
        m_nHighlightPos = y;
        m_nHighlightStart = y;
        m_nCurSel = nItem;
    }
    PostSelection(nItem);
    SetRedrawFlag();
    if (bEnsureVisible)
        EnsureItemVisible(nItem);
}

// Searches only the listed rows. A node inside a collapsed group has no row, so asking for it
// clears the selection, as a null or foreign node does.
void CSTree::SelectItem(CTreeNode* pNode, bool bEnsureVisible)
{
    for (int i = 0; i < GetItemCount(); i++)
        if (m_rgItems[i].pNode == pNode)
        {
            SelectItem(i, bEnsureVisible, true);
            return;
        }
    SelectItem(-1, false, true);
}

// Not a pure getter: an index left past the end by a rebuild is cleared here, which posts a
// selection message to the parent.
CTreeNode* CSTree::GetCurSelNode()
{
    const int nSel = m_nCurSel;
    if (nSel < 0)
        return nullptr;
    if (nSel >= GetItemCount())
    {
        SelectItem(-1, true, true);
        return nullptr;
    }
    return m_rgItems[nSel].pNode;
}

// Posts no message and asks for no redraw; the caller sees to both if they are needed. The band is
// moved off the rows by the next RenderBaseLayer.
void CSTree::ClearSelectionSilently()
{
    Guard lock(m_csLock);
    m_nCurSel = -1;
}

void CSTree::SetShowSelection(bool bShow)
{
    m_bShowSelection = bShow;
    SetRedrawFlag();
}

bool CSTree::SetDropTargetItem(int nItem)
{
    if (nItem < -1)
        nItem = -1;
    // The exchange stores the new row and reads the old one in one step. True means the target
    // really changed, so repeated drag moves over one row cause no redraw.
    if (m_nDropTarget.exchange(nItem) == nItem)
        return false;
    SetRedrawFlag();
    return true;
}

// ==================================================================== scrolling and geometry

int CSTree::GetItemUnderPoint(wxPoint pt)
{
    // Rows have one height, so the row follows by division: y 15 with scroll position 50 and
    // height 20 gives 65 / 20, row 3. Negative positions are refused first, because -5 / 20 would
    // round to row 0.
    const int h = m_nItemHeight;
    if (h <= 0)
        return -1;
    const int y = pt.y + m_nScrollPos;
    if (y < 0)
        return -1;
    const int nRow = y / h;
    Guard lock(m_csLock);
    // nLeft is written by DrawItem, so this test depends on the row having been drawn. A point in
    // the indent left of the row's content hits nothing.
    if (nRow >= GetItemCount() || pt.x < m_rgItems[nRow].nLeft)
        return -1;
    return nRow;
}

void CSTree::UpdateScrollBar()
{
    const int nView = ViewHeight();
    if (nView < MIN_SCROLLABLE_HEIGHT)
    {
        if (m_ScrollBar.m_bVisible)
            m_ScrollBar.ShowSprite(false);
        return;
    }
    const int nContent = ContentHeight();
    const bool bShow = nView < nContent;
    if (m_ScrollBar.m_bVisible != bShow)
        m_ScrollBar.ShowSprite(bShow);
    // The lower bound is applied last, because content shorter than the view makes the upper bound
    // negative. With a view of 200, content 300 turns position 150 into 100, while content 120
    // gives -80 and then 0.
    const int nPos = std::max(0, std::min(m_nScrollPos.load(), nContent - nView));
    if (m_nScrollPos.exchange(nPos) != nPos)
        SetRedrawFlag();
    m_ScrollBar.UpdateScrollBar(nPos, 0, nContent, nView);
}

void CSTree::EnsureItemVisible(int nItem)
{
    const int y = GetItemYPos(nItem);
    const int nView = ViewHeight();
    // y is relative to the view. A row counts as visible while its top is in view and at least
    // half of it shows: with a view of 200 and rows of 20, tops from 0 to 190 cause no scrolling.
    // A row at 300 with scroll position 0 moves the position to 200, if the content is long
    // enough.
    if (y >= 0 && y <= nView - m_nItemHeight / 2)
        return;
    // The row's top comes to the middle of the view, within the content.
    int nPos = y + m_nScrollPos - nView / 2;
    nPos = std::min(nPos, ContentHeight() - nView);
    nPos = std::max(nPos, 0);
    m_nScrollPos = nPos;
    SetRedrawFlag();
    UpdateScrollBar();
}

void CSTree::MoveSprite(int x, int y, int cx, int cy)
{
    CMoveOverSprite::MoveSprite(x, y, cx, cy);
    // The bar keeps to the right edge over the full height. Its range is worked out again below,
    // since a new height changes how much content fits.
    m_ScrollBar.MoveSprite(cx - CSScrollBar::THICKNESS, 0, CSScrollBar::THICKNESS, cy);
    SetRedrawFlag();
    UpdateScrollBar();
}

bool CSTree::OnCreate()
{
    if (!m_ScrollBar.Create(this, nullptr, SCROLLBAR_ID, wxRect(0, 0, CSScrollBar::THICKNESS, 100), SCROLLBAR_Z_ORDER))
        return false;
    // Starts hidden; UpdateScrollBar shows it once the content is taller than the view. The height
    // given at creation is provisional and MoveSprite sets the real one.
    m_ScrollBar.ShowSprite(false);
    AppendChild(&m_ScrollBar);
    const CHalvicImageList& icons = g_App.m_BasicRes.m_listIcons;
    if (IconIndex::EXPAND_EXPANDED < icons.Size())
        SetExpanIcon(icons[IconIndex::EXPAND_EXPANDED], icons[IconIndex::EXPAND_COLLAPSED]);
    return true;
}

void CSTree::Free(bool bAll)
{
    CMoveOverSprite::Free(bAll);
    Guard lock(m_csLock);
    // The rows only point to nodes, which belong to the owner, so clearing them frees no node.
    m_rgItems.clear();
}

// ==================================================================== painting

bool CSTree::RenderBaseLayer(unsigned int now)
{
    // The base class runs first and its result is returned when the tree itself has nothing to
    // draw. After that the band is moved one step and, if a redraw is due, the layers are painted
    // bottom up: band, drop target, rows.
    const bool bHover = CMoveOverSprite::RenderBaseLayer(now);
    const int h = m_nItemHeight;
    const int nSel = m_nCurSel;
    const int nTarget = nSel * h;
    int nFade = 0;
    const int nPos = m_nHighlightPos;
    if (nSel >= 0 && nPos != nTarget)
    {
        if (g_bAnimation)
        {
            // nFade measures the progress of the slide, from 0 at the start towards 256 at the
            // target. On the way from 40 to 100 it is 128 at position 70 and 192 at 85.
            const int nDistance = std::abs(m_nHighlightStart - nTarget);
            // A band that starts on its target (the row height changed mid-slide) has nothing to fade.
            if (nDistance > 0)
                nFade = 256 - std::abs(nPos - nTarget) * 256 / nDistance;
            if (std::abs(nPos - nTarget) < SLIDE_SNAP)
            {
                nFade = 0;
                m_nHighlightPos = nTarget;
            }
            else
            {
                // Each pass halves the remaining way, so the slide starts fast and slows down: 40
                // to 100 runs through 70, 85, 92, 96, 98 and 99. Integer halving would stay at 99
                // for ever, which is why the snap above is needed.
                m_nHighlightPos = (nPos + nTarget) / 2;
            }
        }
        else
        {
            m_nHighlightPos = nTarget;
        }
        SetRedrawFlag();
    }
    // Without a selection the target is -h, one row above the content, so the band falls outside
    // the canvas at any scroll position from 0 up.
    if (nSel < 0)
        m_nHighlightPos = nTarget;
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return bHover;

    std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    UpdateRectangle(wxRect(), true);
    if (m_bShowSelection)
    {
        DrawHighlightTag(m_nHighlightPos, 256, h);
        if (nFade > 0)
        {
            // Two weaker, taller bands around the target that shrink as the band arrives.
            const int nExtra = nFade * h / 256;
            DrawHighlightTag(nTarget - nFade / 3, SLIDE_BAND_STRENGTH, h + nExtra);
            DrawHighlightTag(nTarget + nFade / 3, SLIDE_BAND_STRENGTH, h + nExtra);
        }
    }
    DrawDropTarget();
    // Rows above the view draw nothing: drawing starts at the first row the view shows.
    const int nFirst = h > 0 ? std::max(0, m_nScrollPos / h) : 0;
    // DrawItem returns true once a row starts below the canvas, and all later rows lie lower
    // still. False does not mean the row was drawn, only that the loop must go on.
    for (int i = nFirst; i < GetItemCount(); i++)
        if (DrawItem(i))
            break;
    return true;
}

// Takes y in content coordinates and subtracts the scroll position itself, so callers pass row
// index times row height. Strength runs from 0 to 256.
void CSTree::DrawHighlightTag(int y, int nStrength, int nHeight)
{
    const int h = m_nItemHeight;
    const int nTop = y - m_nScrollPos;
    const int nBottom = nTop + nHeight;
    if (nHeight > h && h > 0)
    {
        // A taller band is made fainter. With rows of 20 and strength 128, a height of 30 gives d
        // = 128 and strength 128, and a height of 35 gives d = 192 and strength 64.
        const int d = std::min(256, (nHeight - h) * 256 / h);
        nStrength = (nStrength * (256 - d)) >> 7;
    }
    CPixel8 px = g_App.m_Skin.m_clrHighlight;
    // Full strength is 256, which would wrap to 0 in a byte, so it is mapped to 255.
    px.a = nStrength == 256 ? 255 : static_cast<uint8_t>(nStrength);
    const int nW = static_cast<int>(m_bmpCavas.m_nWidth);
    const int nH = static_cast<int>(m_bmpCavas.m_nHeight);
    // Only the part within the canvas is filled, leaving one column free on each side. The inner
    // maximum keeps the end from falling before the start on a very narrow canvas.
    for (int row = std::max(nTop, 0); row < std::min(nBottom, nH); row++)
        std::fill(m_bmpCavas.GetBuffer(1, row), m_bmpCavas.GetBuffer(std::max(1, nW - 1), row), px);
}

void CSTree::DrawDropTarget()
{
    const int nRow = m_nDropTarget;
    // A rebuild does not reset the drop target, so its index may lie past the rows and is checked
    // at each drawing.
    if (nRow < 0 || nRow >= GetItemCount())
        return;
    const int nW = static_cast<int>(m_bmpCavas.m_nWidth);
    const int nH = static_cast<int>(m_bmpCavas.m_nHeight);
    const int nTop = GetItemYPos(nRow);
    const int nBottom = nTop + m_nItemHeight;
    if (nW < 3)
        return;
    CPixel8 frame = g_App.m_Skin.m_clrHighlight;
    frame.a = 255;
    CPixel8 fill = frame;
    fill.a = DROP_FILL_ALPHA;
    // The selected row keeps its band inside the frame.
    const bool bFill = nRow != m_nCurSel || !m_bShowSelection;
    for (int row = std::max(nTop, 0); row < std::min(nBottom, nH); row++)
    {
        CPixel8* p = m_bmpCavas.GetBuffer(0, row);
        // Compared with the unclipped edges: a row cut by the top or bottom of the view shows no
        // frame line at the cut, only its sides.
        if (row == nTop || row == nBottom - 1)
        {
            std::fill(p + 1, p + nW - 1, frame);
            continue;
        }
        if (bFill)
            std::fill(p + 2, p + nW - 2, fill);
        p[1] = frame;
        p[nW - 2] = frame;
    }
}

// Paints one row and also records its geometry (marker area, text position, whether the name fits)
// in the row entry. GetItemUnderPoint and OnMouseMove rely on those fields, so a change to the
// layout here changes the hit testing too.
bool CSTree::DrawItem(int nItem)
{
    const int h = m_nItemHeight;
    const int nTop = GetItemYPos(nItem);
    const int nBottom = nTop + h;
    // A reference, not a copy: the geometry written below has to land in the row list.
    TREE_ITEM_FLAT& item = m_rgItems[nItem];
    CTreeNode* pNode = item.pNode;
    if (!RenderNodeName(pNode))
        return false;
    const CHalvicImage8& bmp = pNode->m_bmpName;
    const int nCanvasW = static_cast<int>(m_bmpCavas.m_nWidth);
    const int nCanvasH = static_cast<int>(m_bmpCavas.m_nHeight);
    const int nPad = (h - static_cast<int>(bmp.m_nHeight)) / 2;
    int nTextTop = nTop + nPad;
    int nTextBottom = nBottom - nPad;
    // A row whose text lies above the view returns false and the loop continues. The comparison is
    // strict, so a text starting exactly at the canvas height is skipped but lets one more row be
    // tried.
    if (nTextBottom < 1 || nTextTop >= nCanvasH)
        return nCanvasH < nTextTop;
    // Lines of the name above the canvas are skipped.
    int nSkip = 0;
    if (nTextTop < 0)
    {
        nSkip = -nTextTop;
        nTextTop = 0;
    }
    nTextBottom = std::min(nTextBottom, nCanvasH);

    int x = item.nLevel * LEVEL_INDENT;
    // A row indented beyond the right edge must not end the loop, because later rows may sit at a
    // shallower level.
    if (x > nCanvasW)
        return false;
    item.nLeft = x;

    const bool bHasChilds = !pNode->m_rgChilds.empty();
    if (m_pExpandIcon && bHasChilds)
    {
        const CHalvicImage8* pMarker = pNode->m_bExpanded ? m_pExpandIcon : m_pCollapseIcon;
        CORE_ASSERT(pMarker && pMarker->m_pBits);
        if (pMarker && pMarker->m_pBits)
        {
            // Invisible while the pointer is away from the tree, fading in with the hover.
            const int nAlpha = m_nAlpha == 0 ? MARKER_IDLE_ALPHA : m_nAlpha.load();
            const int nStrength = m_nHoverExpander == nItem ? 255 : MARKER_OTHER_STRENGTH;
            // Maps the hover level from idle to 255 onto 0 to nStrength: at full hover the marker
            // under the pointer gets 255 and the others 192. A level of 0 is taken as idle and
            // also gives 0.
            const int nOpacity = std::max(0, nAlpha - MARKER_IDLE_ALPHA) * nStrength / (255 - MARKER_IDLE_ALPHA);
            CBasicImageResource::BlendImage(&m_bmpCavas, pMarker, x,
                                            nTop + (h - static_cast<int>(pMarker->m_nHeight)) / 2,
                                            /*bBlendAlpha=*/true, wxRect(), nOpacity);
            item.bHasExpander = true;
            x += static_cast<int>(pMarker->m_nWidth) + 1;
        }
    }
    else
    {
        // Leaves and trees without markers have no marker hit area.
        x += m_pExpandIcon ? static_cast<int>(m_pExpandIcon->m_nWidth) : NO_MARKER_WIDTH;
        // Left edge and marker edge become equal, so the strict test between them in OnMouseMove
        // can never succeed for this row. It also keeps the empty marker column out of the row's
        // hit area.
        item.nLeft = x;
        item.bHasExpander = false;
    }
    item.nExpanderRight = x;

    item.bHasIcon = false;
    if (const CHalvicImage8* pIcon = pNode->m_pIcon)
    {
        CORE_ASSERT(pIcon->m_pBits);
        if (pIcon->m_pBits)
        {
            CBasicImageResource::BlendImage(&m_bmpCavas, pIcon, x, nTop + (h - static_cast<int>(pIcon->m_nHeight)) / 2,
                                            /*bBlendAlpha=*/true, wxRect(), 256);
            x += static_cast<int>(pIcon->m_nWidth) + 1;
            item.bHasIcon = true;
        }
    }
    x += TEXT_GAP;
    // Kept for the tip of a cut name. The y value is the clipped one, so the tip of a row half
    // scrolled out at the top stays by the visible part.
    item.nTextX = x;
    item.nTextY = nTextTop;

    // The name: its coverage paints the skin's first grey over what lies below.
    const int nGrey = g_App.m_Skin.m_rgSkinColor[SKIN_NAME_GREY].GetGray2();
    const int nBmpW = static_cast<int>(bmp.m_nWidth);
    const int nCols = std::max(0, std::min(nBmpW, nCanvasW - x));
    for (int row = nTextTop; row < nTextBottom; row++)
    {
        // The span can be one line longer than the picture when the padding was rounded down:
        // height 20 and a picture of 13 give a padding of 3 and a span of 14. The check below
        // stops before reading past the picture.
        const int nLine = row - nTextTop + nSkip;
        if (nLine >= static_cast<int>(bmp.m_nHeight))
            break;
        const CPixel8* pSrc = bmp.GetBuffer(0, nLine);
        CPixel8* pDst = m_bmpCavas.GetBuffer(x, row);
        for (int c = 0; c < nCols; c++)
        {
            // The red channel of the name picture serves as coverage, 0 meaning no ink.
            const int a = pSrc[c].r;
            if (a == 0)
                continue;
            CPixel8& d = pDst[c];
            // The weights add up to 256: coverage 128 with grey 40 over a value of 200 gives (200
            // * 128 + 128 * 40) / 256 = 120.
            d.b = static_cast<uint8_t>((d.b * (256 - a) + a * nGrey) / 256);
            d.g = static_cast<uint8_t>((d.g * (256 - a) + a * nGrey) / 256);
            d.r = static_cast<uint8_t>((d.r * (256 - a) + a * nGrey) / 256);
            // Alpha is only ever raised, so the text becomes visible on the cleared canvas and
            // does not thin out the band beneath it.
            d.a = std::max<uint8_t>(d.a, static_cast<uint8_t>(a));
        }
    }

    // The hovered row's underline, unless it is the selected row or the pointer is on its marker.
    if (m_nHoverItem == nItem && m_nCurSel != nItem && m_nHoverExpander != nItem && nTextBottom > nTextTop)
    {
        const int nUnderGrey = g_App.m_Skin.m_rgSkinColor[SKIN_UNDERLINE_GREY].GetGray2();
        const CPixel8 px(nUnderGrey, nUnderGrey, nUnderGrey, 255);
        if (nCols > 0)
            std::fill_n(m_bmpCavas.GetBuffer(x, nTextBottom - 1), nCols, px);
        // Measured only for the hovered row, while it is underlined. OnMouseMove reads it to
        // decide whether the full name is shown as a tip.
        item.bNameFits = x + nBmpW <= nCanvasW;
    }

    // Comes last so that a derived list paints its extras over the finished row. Rows that
    // returned earlier do not reach it.
    OnShowExtraItemInfo(nItem, nTop);
    return nCanvasH < nTextTop;
}

void CSTree::OnShowExtraItemInfo(int /*nItem*/, int /*y*/)
{
}

// ==================================================================== pointer

bool CSTree::OnScrollBar(wxPoint pt) const
{
    return m_ScrollBar.m_bVisible && m_ScrollBar.m_rectInParent.Contains(pt);
}

bool CSTree::ScrollBarHasCapture() const
{
    if (!m_pTopWnd)
        return false;
    const std::vector<CMessageSprite*> rgCapture = m_pTopWnd->GetMouseCaptures();
    return std::find(rgCapture.begin(), rgCapture.end(), &m_ScrollBar) != rgCapture.end();
}

void CSTree::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (m_pTopWnd)
        m_pTopWnd->HideTip();
    if (OnScrollBar(pt))
    {
        // The press goes to the bar alone; a bar on the capture list already heard it from the window.
        if (!ScrollBarHasCapture())
            CMoveOverSprite::OnLButtonDown(pt, evt);
        return;
    }
    const int h = m_nItemHeight;
    const int y = pt.y + m_nScrollPos;
    bool bTaken = false;
    // The class id is tested before the cast: only a message sprite has OnDirectCallback. The
    // parent is asked at once, before the tree reacts, and by returning true it takes the press,
    // so neither a click nor a drag begins here.
    if (m_pParent && (m_pParent->m_nClassID & SPRITE_KIND_MESSAGE) && h > 0 && y >= 0 && y / h < GetItemCount())
    {
        // x goes into the low 16 bits and the offset within the row into the high ones: x 30 and
        // offset 5 give 5 * 65536 + 30 = 327710.
        const unsigned int nPoint = static_cast<unsigned int>(pt.x) + static_cast<unsigned int>(y % h) * 65536u;
        bTaken = static_cast<CMessageSprite*>(m_pParent)->OnDirectCallback(TREE_CALLBACK_PRESS,
                                                                             static_cast<unsigned int>(y / h), nPoint);
    }
    if (!bTaken)
    {
        m_bPressed = true;
        m_ptPress = pt;
        // The drag is computed from this starting position and not from step to step, so clamping
        // at an end does not add up to a drift.
        m_nPressScrollPos = m_nScrollPos;
        SetMouseCapture();
    }
    CMoveOverSprite::OnLButtonDown(pt, evt);
}

void CSTree::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (m_bPressed)
    {
        // Movement below the slop in both directions makes the release a click; anything more was
        // a drag that has already scrolled, and changes no selection.
        if (std::abs(pt.x - m_ptPress.x) < CLICK_SLOP && std::abs(pt.y - m_ptPress.y) < CLICK_SLOP)
        {
            const int nExpander = m_nHoverExpander;
            const int nRow = GetItemUnderPoint(pt);
            // A click on a marker toggles the group and leaves the selection alone. The index
            // comes from the last pointer move and the rows may have been rebuilt since, hence the
            // range check.
            if (nExpander != -1 && nExpander < GetItemCount())
            {
                ExpandItem(nExpander);
            }
            else if (nRow >= 0)
            {
                SelectItem(nRow, true, true);
                if (m_bClickWave && m_pTopWnd)
                    m_pTopWnd->AddClickWave();
            }
            else if (m_bEmptyClickClears)
            {
                SelectItem(-1, true, true);
            }
        }
        m_bPressed = false;
        // The hover keeps the capture while the pointer is over the tree, so the tree still sees it leave.
        if (!PointIn(pt))
            ReleaseMouseCapture();
    }
    CMoveOverSprite::OnLButtonUp(pt, evt);
}

void CSTree::OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt)
{
    const int h = m_nItemHeight;
    const int y = pt.y + m_nScrollPos;
    // The row is found from y alone, so a double click in the indent counts too, unlike a single
    // click. Points over a child sprite, such as the scroll bar, are left to the base class.
    if (!GetSpriteUnderCursor(pt) && m_pParent && (m_pParent->m_nClassID & SPRITE_KIND_MESSAGE) && h > 0 && y >= 0 &&
        y / h < GetItemCount())
        PostToParent(MSG_TREE_DOUBLE_CLICK, IndexParam(y / h), NodeParam(m_rgItems[y / h].pNode));
    CMoveOverSprite::OnLButtonDbClk(pt, evt);
}

void CSTree::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    // While this flag is set, OnLossMouseCapture does not end a press. If the base class gives up
    // the capture during the move, the drag survives and the capture is taken again below.
    m_bInHoverMove = true;
    CMoveOverSprite::OnMouseMove(pt, evt);
    m_bInHoverMove = false;
    // A press keeps the pointer captured wherever it goes, so the content follows it and the release is heard.
    if (m_bPressed)
        SetMouseCapture();
    if (!OnScrollBar(pt))
    {
        if (!PointIn(pt))
        {
            if (m_pTopWnd)
                m_pTopWnd->HideTip();
        }
        else
        {
            const int nHover = GetItemUnderPoint(pt);
            if (m_nHoverItem.exchange(nHover) != nHover)
                SetRedrawFlag();
            const TREE_ITEM_FLAT item = GetItem(nHover);
            if (m_pTopWnd)
            {
                if (nHover == -1 || item.bNameFits)
                {
                    m_pTopWnd->HideTip();
                }
                else
                {
                    const wchar_t* pszName = item.pNode->m_strName.m_pStr ? item.pNode->m_strName.m_pStr : L"";
                    const wxPoint ptTip = ClientToTop(wxPoint(item.nTextX - TIP_OFFSET, item.nTextY - TIP_OFFSET));
                    m_pTopWnd->ShowTipAt(ptTip.x, ptTip.y, pszName, false, true, false);
                }
            }
            const int nExpander = nHover != -1 && item.nLeft < pt.x && pt.x < item.nExpanderRight ? nHover : -1;
            if (m_nHoverExpander.exchange(nExpander) != nExpander)
                SetRedrawFlag();
            // Follows the update of m_nHoverExpander, which OnSetCursor reads to choose between
            // hand and arrow.
            OnSetCursor(pt);
        }
    }
    if (m_bPressed)
    {
        // The content follows the pointer.
        m_nScrollPos = m_nPressScrollPos + m_ptPress.y - pt.y;
        UpdateScrollBar();
        SetRedrawFlag();
    }
}

bool CSTree::OnSetCursor(wxPoint pt)
{
    if (GetSpriteUnderCursor(pt))
        return CMoveOverSprite::OnSetCursor(pt);
    if (!m_pTopWnd)
        return true;
    const int nRow = GetItemUnderPoint(pt);
    // The hand appears over the selectable part of a row; over its marker, and where there is no
    // row, the arrow stays.
    if (nRow != -1 && m_nHoverExpander != nRow)
    {
        m_pTopWnd->SetStandardCursor(wxCURSOR_HAND);
        return true;
    }
    m_pTopWnd->SetStandardCursor(wxCURSOR_ARROW);
    return true;
}

void CSTree::OnLossMouseCapture()
{
    // Capture lost for an outside reason cancels the press, so a later release is not taken for a
    // click.
    if (m_bPressed && !m_bInHoverMove)
    {
        m_bPressed = false;
        ReleaseMouseCapture();
    }
    CMoveOverSprite::OnLossMouseCapture();
}

void CSTree::OnMouseWheel(wxPoint /*pt*/, short delta)
{
    if (!m_bmpCavas.m_pBits)
        return;
    // A positive delta moves towards the top: 120 takes position 200 to 80. The limit at 0 is
    // applied last, so content shorter than the canvas ends at 0.
    int nPos = m_nScrollPos - delta;
    nPos = std::min(nPos, ContentHeight() - static_cast<int>(m_bmpCavas.m_nHeight));
    m_nScrollPos = std::max(nPos, 0);
    SetRedrawFlag();
    UpdateScrollBar();
}

// ==================================================================== keys and messages

void CSTree::OnKeyDown(wxKeyEvent& evt)
{
    const int nRows = GetItemCount();
    if (nRows == 0)
        return;
    // May be -1, or past the end after a rebuild, so the cases below bound their results. With no
    // selection, Down goes to row 0 and Up to the last row.
    const int nSel = m_nCurSel;
    const int nPage = m_nItemHeight > 0 ? ViewHeight() / m_nItemHeight : 0;
    const int nLast = nRows - 1;
    CTreeNode* pSelNode = GetItemNode(nSel);
    switch (evt.GetKeyCode())
    {
    case WXK_BACK:
        if (m_pParent && (m_pParent->m_nClassID & SPRITE_KIND_MESSAGE))
            static_cast<CMessageSprite*>(m_pParent)->PostMessage(MSG_TREE_BACKSPACE, 0, 0, nullptr);
        break;
    case WXK_HOME:
        SelectItem(0, true, true);
        break;
    case WXK_END:
        SelectItem(nLast, true, true);
        break;
    case WXK_UP:
        // The arrows wrap around at both ends, while the page keys stop at the first and last row.
        SelectItem(nSel - 1 < 0 ? nLast : std::min(nSel - 1, nLast), true, true);
        break;
    case WXK_DOWN:
        SelectItem(nSel + 1 > nLast ? 0 : nSel + 1, true, true);
        break;
    case WXK_PAGEUP:
        SelectItem(std::min(std::max(nSel - nPage, 0), nLast), true, true);
        break;
    case WXK_PAGEDOWN:
        SelectItem(std::min(nSel + nPage, nLast), true, true);
        break;
    // The keypad's plus and minus (and the typed characters) on keyboards whose window library reports them so.
    case WXK_ADD:
    case WXK_NUMPAD_ADD:
    case '+':
        // ExpandItem toggles, so the state is tested first: plus only opens, minus only closes,
        // and rows without children ignore both.
        if (pSelNode && !pSelNode->m_rgChilds.empty() && !pSelNode->m_bExpanded)
            ExpandItem(nSel);
        break;
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT:
    case '-':
        if (pSelNode && !pSelNode->m_rgChilds.empty() && pSelNode->m_bExpanded)
            ExpandItem(nSel);
        break;
    default:
        break;
    }
}

bool CSTree::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // The scroll bar's messages: a step of a quarter row back or forward, or the position it was set to.
    const int nStep = m_nItemHeight / 4;
    const int nMaxPos = ContentHeight() - static_cast<int>(m_rectInParent.height);
    bool bScrolled = true;
    switch (pMes->nMessage)
    {
    case MSG_SCROLL_POSITION:
        m_nScrollPos = m_ScrollBar.GetPos();
        break;
    case MSG_SCROLL_DOWN:
        // A step may overshoot the end by less than its own size; UpdateScrollBar below corrects
        // it. With a step of 5 and an end at 98, position 95 goes to 100 and back to 98.
        if (m_nScrollPos < nMaxPos)
            m_nScrollPos += nStep;
        break;
    case MSG_SCROLL_UP:
        if (m_nScrollPos > 0)
            m_nScrollPos = std::max(0, m_nScrollPos - nStep);
        break;
    default:
        bScrolled = false;
        break;
    }
    if (bScrolled)
    {
        SetRedrawFlag();
        UpdateScrollBar();
    }
    // The base class receives every message, those handled above included.
    return CMoveOverSprite::ProcessMessage(pMes);
}
