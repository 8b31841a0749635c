// The vertical frames: which pages are open, the column's layout, the title bars and their clicks.
#include "Lib/RenderWindow/TabFrame/VerticalFrames.h"

#include <algorithm>
#include <numeric>

#include "Lib/ImageCore/CoreUtil.h"

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/TabFrame/FrameLock.h"

// Stacks borrowed pages in one column: each entry of m_rgPages holds a page with its priority,
// body height and open flag, and Arrangement turns the entries into title positions and page
// rectangles. Adding a page, moving the frames and clicking a title change the inputs and then run
// Arrangement; when it completes, it asks for a redraw, and the render step paints the bars at the
// stored positions. Mouse moves note the hovered bar, a press copies that note, and a release acts
// only when both still agree, so a press depends on an earlier move.
CSVerticalFrames::CSVerticalFrames() = default;

CSVerticalFrames::~CSVerticalFrames()
{
    // The pages belong to their owner: the base must not free them.
    CFrameLock lock(*this);
    m_rgPages.clear();
    m_rgpChilds.clear();
}

// Compares pointers, so two pages of the same name are separate entries. It takes no lock; AddPage
// calls it with the frame's lock held.
int CSVerticalFrames::FindPage(const CSTabPage* pPage) const
{
    for (size_t i = 0; i < m_rgPages.size(); i++)
        if (m_rgPages[i].pPage == pPage)
            return static_cast<int>(i);
    return -1;
}

// A page already listed returns its index before Create runs, and its old priority and height
// stay. A failed Create returns before the list or the children change.
int CSVerticalFrames::AddPage(CSTabPage* pPage, int nPriority, int nHeight)
{
    unsigned int nID = 0;
    {
        CFrameLock lock(*this);
        const int nFound = FindPage(pPage);
        if (nFound >= 0)
            return nFound;
        nID = static_cast<unsigned int>(m_rgPages.size()) + 1;
    }
    // The page is created outside the frame's lock, as the tab frame creates its pages: its creation marks its area
    // in this frame's ancestors, whose locks the render pass takes before this frame's. The render pass meets the
    // page only once it is appended below.
    if (!pPage->Create(this, nullptr, nID, wxRect(0, 0, 100, 100), PAGE_Z_ORDER))
        return -1;
    // A new entry starts closed, so the page is hidden to match; Arrangement shows it if there is
    // room.
    pPage->ShowSprite(false);
    // Arrangement takes this lock again while it is held here, so the lock must allow nesting on
    // one thread.
    CFrameLock lock(*this);
    AppendChild(pPage);
    _PAGE_HEAD_ head;
    head.pPage = pPage;
    head.nHeight = nHeight;
    head.nPriority = nPriority;
    m_rgPages.push_back(head);
    Arrangement(ARRANGE_FILL);
    // The index stays right after Arrangement, which sorts a separate list of indexes and leaves
    // the order of m_rgPages alone.
    return static_cast<int>(m_rgPages.size()) - 1;
}

// The stable sort in Arrangement tests for a result below 0, so pages of equal priority (0) keep
// the order in which they were added.
int CSVerticalFrames::ComparePriority(const _PAGE_HEAD_& a, const _PAGE_HEAD_& b)
{
    if (a.nPriority > b.nPriority)
        return -1;
    return a.nPriority < b.nPriority ? 1 : 0;
}

void CSVerticalFrames::Arrangement(int nMustShow)
{
    CFrameLock lock(*this);
    const int n = static_cast<int>(m_rgPages.size());
    if (n == 0 || nMustShow >= n)
        return;
    const int nBodyWidth = m_rectInParent.width - 2 * MARGIN;
    // Every page needs its title bar, open or closed; only the rest is room for bodies. Three
    // pages in a column 400 high leave 400 - 16 - 60 = 324.
    const int nFree = m_rectInParent.height - 2 * MARGIN - TITLE_HEIGHT * n;
    auto openHeight = [this](int nExcept) {
        int nSum = 0;
        for (int i = 0; i < static_cast<int>(m_rgPages.size()); i++)
            if (m_rgPages[i].bOpen && i != nExcept)
                nSum += m_rgPages[i].nHeight;
        return nSum;
    };

    // Closing for room: the open page of lowest priority (the first on ties) goes first.
    std::vector<int> rgClosed;
    if (nMustShow != ARRANGE_KEEP)
    {
        int nNeed = openHeight(nMustShow) + (nMustShow >= 0 ? m_rgPages[nMustShow].nHeight : 0);
        while (nNeed > nFree)
        {
            int k = -1;
            for (int i = 0; i < n; i++)
            {
                const _PAGE_HEAD_& e = m_rgPages[i];
                if (e.bOpen && i != nMustShow && e.nPriority < PRIORITY_KEEP_OPEN &&
                    (k < 0 || e.nPriority < m_rgPages[k].nPriority))
                    k = i;
            }
            // The other open pages all have keep-open priority, so the bodies may still exceed the
            // room. The nRoom test below then refuses a requested page.
            if (k < 0)
                break;
            m_rgPages[k].bOpen = false;
            nNeed -= m_rgPages[k].nHeight;
            rgClosed.push_back(k);
        }
    }

    if (nMustShow >= 0)
    {
        // The page opens only with at least a pixel to spare. When it does not fit, the pages closed for it open
        // again: the click changes nothing instead of leaving pages marked closed that still show.
        const int nRoom = nFree - openHeight(nMustShow) - m_rgPages[nMustShow].nHeight;
        if (nRoom < 1)
        {
            for (int k : rgClosed)
                m_rgPages[k].bOpen = true;
            return;
        }
        m_rgPages[nMustShow].bOpen = true;
    }
    else if (nMustShow == ARRANGE_FILL)
    {
        int nRoom = nFree - openHeight(-1);
        std::vector<int> rgOrder(n);
        std::iota(rgOrder.begin(), rgOrder.end(), 0);
        std::stable_sort(rgOrder.begin(), rgOrder.end(),
                         [this](int a, int b) { return ComparePriority(m_rgPages[a], m_rgPages[b]) < 0; });
        // A page that does not fit is passed over and a smaller one of lower priority may still
        // open. Take 324 free and open bodies of 50, 200 and 250 in rising priority: the loop
        // above closes the 50 and the 200, leaving 74, and here the 200 stays closed but the 50
        // opens again.
        for (int i : rgOrder)
        {
            _PAGE_HEAD_& e = m_rgPages[i];
            // Strictly less, the same spare pixel as for a requested page: a body of 100 does not
            // open in a room of 100.
            if (!e.bOpen && e.nHeight < nRoom)
            {
                e.bOpen = true;
                nRoom -= e.nHeight;
            }
        }
    }

    // With a first body of 200 open, its title lies at y = 8, the body at 28 and the second title
    // at 228.
    int y = MARGIN;
    for (_PAGE_HEAD_& e : m_rgPages)
    {
        e.nTitlePos = y;
        y += TITLE_HEIGHT;
        if (e.bOpen)
        {
            e.pPage->MoveSprite(MARGIN, y, nBodyWidth, e.nHeight);
            e.pPage->ShowSprite(true);
            y += e.nHeight;
        }
        else if (e.pPage->m_bVisible)
        {
            e.pPage->ShowSprite(false);
        }
    }
    SetRedrawFlag();
}

void CSVerticalFrames::MoveSprite(const wxRect& rect)
{
    MoveSprite(rect.x, rect.y, rect.width, rect.height);
}

// The base move comes first because Arrangement measures the column from m_rectInParent. Since the
// room is filled, a page closed by a click opens again here when it fits.
void CSVerticalFrames::MoveSprite(int x, int y, int w, int h)
{
    CSprite::MoveSprite(wxRect(x, y, w, h));
    Arrangement(ARRANGE_FILL);
}

// An index out of range gives an empty rectangle, which contains no point.
wxRect CSVerticalFrames::GetTitleRect(int nIndex) const
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_rgPages.size()))
        return wxRect();
    return wxRect(MARGIN, m_rgPages[nIndex].nTitlePos, m_rectInParent.width - 2 * MARGIN, TITLE_HEIGHT);
}

// Both special values fail: -1 at the lower bound, HOVER_NO_TITLE because the frames hold fewer
// pages than that.
bool CSVerticalFrames::IsTitleHovered() const
{
    return m_nHoverTitle >= 0 && m_nHoverTitle < static_cast<int>(m_rgPages.size());
}

// ==================================================================== painting (render thread)

bool CSVerticalFrames::RenderBaseLayer(unsigned int /*now*/)
{
    if (!m_bRedraw)
        return false;
    if (!m_bmpCavas.m_pBits ||
        !g_App.m_BasicRes.ExpandImage(&m_bmpCavas, &g_App.m_BasicRes.m_imgRoundFrame, 0, 0))
        return false;
    for (int i = 0; i < static_cast<int>(m_rgPages.size()); i++)
        DrawPageTitle(i);
    UpdateRectangle(wxRect(), true);
    return true;
}

void CSVerticalFrames::DrawPageTitle(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_rgPages.size()))
        return;
    CRectI rcBar(MARGIN, m_rgPages[nIndex].nTitlePos, m_rectInParent.width - 2 * MARGIN, TITLE_HEIGHT);
    // Kept from before the clipping, so a bar cut off at the top of the canvas does not show its
    // top-row colour on a lower row.
    const int nBarTop = rcBar.y;
    CorrectRect(&rcBar, 0, 0, static_cast<int>(m_bmpCavas.m_nWidth), static_cast<int>(m_bmpCavas.m_nHeight));
    if (rcBar.width <= 0 || rcBar.height <= 0)
        return;
    int nOpacity = TITLE_ALPHA;
    if (m_nPressedTitle == nIndex)
        nOpacity = TITLE_ALPHA_PRESSED;
    else if (m_nHoverTitle == nIndex)
        nOpacity = TITLE_ALPHA_HOVERED;
    CPixel8 clrTop = g_App.m_Skin.m_rgSkinColor[SKIN_TITLE_TOP];
    CPixel8 clrBody = g_App.m_Skin.m_rgSkinColor[SKIN_TITLE_BODY];
    clrTop.a = static_cast<uint8_t>(nOpacity);
    clrBody.a = static_cast<uint8_t>(nOpacity);
    for (int y = rcBar.y; y < rcBar.y + rcBar.height; y++)
        std::fill_n(m_bmpCavas.GetBuffer(rcBar.x, y), rcBar.width, y == nBarTop ? clrTop : clrBody);

    CSTabPage* pPage = m_rgPages[nIndex].pPage;
    // The page builds and frees its title picture under this same lock, so the picture cannot go
    // away during the blend.
    std::lock_guard<std::recursive_mutex> page(pPage->m_csLock);
    const CHalvicImage8& imgTitle = pPage->GetTitlePicture();
    if (!imgTitle.m_pBits)
        return;
    const int x = rcBar.x + (rcBar.width - static_cast<int>(imgTitle.m_nWidth)) / 2;
    const int y = rcBar.y + (rcBar.height - static_cast<int>(imgTitle.m_nHeight)) / 2;
    CBasicImageResource::BlendImage(&m_bmpCavas, &imgTitle, x, y, false, wxRect(), nOpacity);
}

// ==================================================================== input

void CSVerticalFrames::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
    {
        if (m_nHoverTitle != HOVER_NO_TITLE || m_nPressedTitle != -1)
            SetRedrawFlag();
        m_nHoverTitle = HOVER_NO_TITLE;
        m_nPressedTitle = -1;
        ReleaseMouseCapture();
        pChild->OnMouseMove(pChild->ParentToClient(pt), evt);
        return;
    }
    if (!PointIn(pt))
    {
        ReleaseMouseCapture();
        m_nHoverTitle = -1;
        m_nPressedTitle = -1;
        SetRedrawFlag();
        return;
    }
    // Inside: the frames keep the mouse so that they see it leave.
    SetMouseCapture();
    int nHover = HOVER_NO_TITLE;
    for (int i = 0; i < static_cast<int>(m_rgPages.size()); i++)
        if (GetTitleRect(i).Contains(pt))
            nHover = i;
    if (nHover == HOVER_NO_TITLE)
    {
        // Leaving the bars cancels the press. Sliding onto another bar keeps it, so coming back
        // and releasing on the first bar still counts as a click.
        m_nPressedTitle = -1;
        CMessageSprite::OnSetCursor(pt);
    }
    else if (m_pTopWnd)
    {
        m_pTopWnd->SetStandardCursor(wxCURSOR_HAND);
    }
    if (nHover == m_nHoverTitle)
        return;
    m_nHoverTitle = nHover;
    SetRedrawFlag();
}

void CSVerticalFrames::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
    {
        pChild->OnLButtonDown(pChild->ParentToClient(pt), evt);
        return;
    }
    if (IsTitleHovered())
    {
        m_nPressedTitle = m_nHoverTitle.load();
        SetRedrawFlag();
    }
}

void CSVerticalFrames::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
    {
        pChild->OnLButtonUp(pChild->ParentToClient(pt), evt);
        return;
    }
    const int nIndex = m_nPressedTitle;
    // Without a press nIndex is -1, which no hovered title equals, so passing this test also makes
    // nIndex a valid index.
    if (IsTitleHovered() && m_nHoverTitle == nIndex)
    {
        if (m_rgPages[nIndex].bOpen)
        {
            {
                CFrameLock lock(*this);
                m_rgPages[nIndex].bOpen = false;
            }
            // Filling would open the page again at once, as closing it has just freed its room.
            Arrangement(ARRANGE_KEEP);
        }
        else
        {
            Arrangement(nIndex);
        }
    }
    m_nPressedTitle = -1;
    SetRedrawFlag();
}

bool CSVerticalFrames::OnSetCursor(wxPoint pt)
{
    if (PointIn(pt) && IsTitleHovered() && !GetSpriteUnderCursor(pt))
    {
        if (m_pTopWnd)
            m_pTopWnd->SetStandardCursor(wxCURSOR_HAND);
        return true;
    }
    return CMessageSprite::OnSetCursor(pt);
}
