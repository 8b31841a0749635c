// The tab frame: pages and their order, the switch with its cross-fade handshake, the title strip and its input.
#include "Lib/RenderWindow/TabFrame/TabFrame.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/TabFrame/FrameLock.h"

namespace
{
// The page pictures are laid on the frame picture's inner colour, taken from this pixel.
constexpr int INNER_COLOUR_X = 5;
constexpr int INNER_COLOUR_Y = 5;

// Whether the wrapping render clock has reached a time.
bool Reached(uint32_t now, uint32_t nTime)
{
    return static_cast<int32_t>(now - nTime) >= 0;
}

// The cross-fade of one row: colour = (incoming * s + fading * (255 - s)) / 255, opaque. The sum stays below 65535,
// where (x + 1 + (x >> 8)) >> 8 is x / 255 exactly, and the loop runs on plain bytes so the compiler vectorises it.
void CrossFadeRow(CPixel8* pDst, const CPixel8* pIncoming, const CPixel8* pFading, int nWidth, int nStep)
{
    uint8_t* d = reinterpret_cast<uint8_t*>(pDst);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(pIncoming);
    const uint8_t* fa = reinterpret_cast<const uint8_t*>(pFading);
    const unsigned s = static_cast<unsigned>(nStep);
    const unsigned t = 255 - s;
    const int nBytes = nWidth * 4;
    for (int i = 0; i < nBytes; i++)
    {
        const unsigned x = in[i] * s + fa[i] * t;
        d[i] = static_cast<uint8_t>((x + 1 + (x >> 8)) >> 8);
    }
    for (int i = 0; i < nWidth; i++)
        pDst[i].a = 255;
}

// Moves an image's block into spare (freeing the block spare held) and leaves the image empty.
void KeepAside(CHalvicImage8& img, CHalvicImage8& spare)
{
    if (!img.m_pBits)
        return;
    SwapPlanes(img, spare);
    img.Free();
}
} // namespace

CSTabFrame::CSTabFrame() = default;

CSTabFrame::~CSTabFrame()
{
    // The pages belong to their owners and the buttons end with this object: the base must free neither.
    CFrameLock lock(*this);
    m_rgPages.clear();
    m_rgpChilds.clear();
    m_FromPage.Free();
    m_ToPage.Free();
    for (CHalvicImage8& img : m_rgSparePictures)
        img.Free();
}

// ==================================================================== creation and layout

bool CSTabFrame::Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder)
{
    if (!CSprite::Create(pParent, pWnd, nID, rect, nZOrder))
        return false;
    CFrameLock lock(*this);
    m_nTitleLeft = TITLE_LEFT;
    m_nTitleRight = rect.width - TITLE_RIGHT_MARGIN;
    PlaceButtons();
    UpdatePageArea();
    UpdateButtons();
    return true;
}

bool CSTabFrame::OnCreate()
{
    for (CSButton* pButton : {&m_btnBack, &m_btnForward})
    {
        const unsigned int nID = pButton == &m_btnBack ? BACK_BUTTON_ID : FORWARD_BUTTON_ID;
        if (!pButton->Create(this, nullptr, nID, wxRect(0, 0, BUTTON_SIZE, BUTTON_SIZE), BUTTON_Z_ORDER, nullptr,
                             nullptr, false))
            return false;
        AppendChild(pButton);
    }
    return true;
}

void CSTabFrame::PlaceButtons()
{
    const int w = m_rectInParent.width;
    const int y = m_nStripTop + BUTTON_TOP;
    m_btnBack.MoveSprite(w - BACK_BUTTON_RIGHT, y, BUTTON_SIZE, BUTTON_SIZE);
    m_btnForward.MoveSprite(w - FORWARD_BUTTON_RIGHT, y, BUTTON_SIZE, BUTTON_SIZE);
}

void CSTabFrame::UpdatePageArea()
{
    const int w = m_rectInParent.width;
    const int h = std::max(0, m_rectInParent.height - PAGE_AREA_GAP);
    // A strip at the top leaves the pages the rows below it; a strip lower down (the vertical frame) the rows above.
    m_rectPageArea = m_nStripBottom <= STRIP_HEIGHT ? wxRect(0, PAGE_AREA_GAP, w, h) : wxRect(0, 0, w, h);
}

void CSTabFrame::MoveSprite(const wxRect& rect)
{
    MoveSprite(rect.x, rect.y, rect.width, rect.height);
}

void CSTabFrame::MoveSprite(int x, int y, int w, int h)
{
    CFrameLock lock(*this);
    CSprite::MoveSprite(wxRect(x, y, w, h));
    m_nTitleLeft = TITLE_LEFT;
    m_nTitleRight = w - TITLE_RIGHT_MARGIN;
    PlaceButtons();
    UpdatePageArea();
    for (CSTabPage* pPage : m_rgPages)
        pPage->MoveSprite(m_rectPageArea);
    UpdateButtons();
    SetRedrawFlag();
}

wxRect CSTabFrame::GetFocusRectangle()
{
    const int nLeft = m_nTitleLeft - FOCUS_MARGIN_X;
    const int nTop = m_nStripTop + FOCUS_INSET_Y;
    const int nRight = m_nTitleRight + FOCUS_MARGIN_X; // inclusive
    const int nBottom = m_nStripBottom - FOCUS_INSET_Y; // inclusive
    return ClientToTop(wxRect(nLeft, nTop, nRight - nLeft + 1, nBottom - nTop + 1));
}

const CHalvicImage8* CSTabFrame::GetResFrame()
{
    return &g_App.m_BasicRes.m_imgRoundFrame;
}

void CSTabFrame::Free(bool bAll)
{
    {
        CFrameLock lock(*this);
        m_FromPage.Free();
        m_ToPage.Free();
        for (CHalvicImage8& img : m_rgSparePictures)
            img.Free();
        m_rgPages.clear();
        m_nCurIndex = -1;
        m_nPrevIndex = -1;
    }
    CMessageSprite::Free(bAll);
}

// ==================================================================== pages

CSTabPage* CSTabFrame::GetPage(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetPageCount() ? m_rgPages[nIndex] : nullptr;
}

CSTabPage* CSTabFrame::GetCurPage() const
{
    return GetPage(m_nCurIndex);
}

int CSTabFrame::FindPageAt(const CSTabPage* pPage) const
{
    const auto it = std::find(m_rgPages.begin(), m_rgPages.end(), pPage);
    return it == m_rgPages.end() ? -1 : static_cast<int>(it - m_rgPages.begin());
}

void CSTabFrame::EnableSwitch(bool bEnable)
{
    m_bEnableSwitch = bEnable;
    SetRedrawFlag();
}

int CSTabFrame::AddPage(CSTabPage* pPage)
{
    const int nFound = FindPageAt(pPage);
    if (nFound >= 0)
        return nFound;
    wxRect rectArea;
    {
        CFrameLock lock(*this);
        UpdatePageArea();
        rectArea = m_rectPageArea;
    }
    // A page taken out of a frame before is drawn and hit again once it is added.
    pPage->m_bRemoved = false;
    pPage->m_bDeleteMe = false;
    // The page's own creation may be long (pictures, children): no render pass waits for it.
    if (!pPage->Create(this, nullptr, m_nNextPageID++, rectArea, PAGE_Z_ORDER))
        return -1;
    {
        CFrameLock lock(*this);
        m_rgPages.push_back(pPage);
        AppendChild(pPage);
    }
    if (m_rgPages.size() == 1)
    {
        // With user switching off the first page is not made current; hidden, it cannot stay on screen under a
        // page made current later.
        if (!SetCurPage(pPage, false))
            pPage->ShowSprite(false);
    }
    else
    {
        pPage->ShowSprite(false);
        UpdateTitleBar();
    }
    return GetPageCount() - 1;
}

void CSTabFrame::RemovePage(CSTabPage* pPage)
{
    int nIndex = FindPageAt(pPage);
    if (nIndex < 0)
        return;
    if (nIndex == m_nCurIndex && GetPageCount() > 1)
    {
        // Back to the page that was current before, else the left neighbour; the first page has none, so its right
        // neighbour takes over (a current index left on a page that was never shown nor recovered would be wrong).
        int nTarget = m_nPrevIndex;
        if (nTarget < 0 || nTarget >= GetPageCount() || nTarget == nIndex)
            nTarget = nIndex > 0 ? nIndex - 1 : nIndex + 1;
        SetCurPage(m_rgPages[nTarget], true);
        nIndex = FindPageAt(pPage);
    }
    {
        CFrameLock lock(*this);
        m_rgPages.erase(m_rgPages.begin() + nIndex);
        pPage->m_bDeleteMe = true;
        pPage->m_bRemoved = true;
        if (pPage->m_nMemID)
            g_MemID.InvalidMemory(pPage->m_nMemID);
        RemoveChild(pPage);
        // Indices after the removed page move down by one; one that named it names nothing now (a switch away that
        // the other page refused leaves no current page rather than one that was never recovered).
        auto follow = [nIndex](int n) { return n > nIndex ? n - 1 : (n == nIndex ? -1 : n); };
        m_nCurIndex = follow(m_nCurIndex);
        m_nPrevIndex = follow(m_nPrevIndex);
        if (m_rgPages.empty())
            m_nCurIndex = -1;
        m_nHoverTab = -1;
        m_nPressedTab = -1;
    }
    UpdateTitleBar();
}

// ==================================================================== switching

uint32_t CSTabFrame::GetAnimationState() const
{
    std::lock_guard<std::mutex> lock(m_csAnimation);
    return m_tagAnimation.nState;
}

bool CSTabFrame::HasSwitchPictures() const
{
    return m_FromPage.m_pBits || m_ToPage.m_pBits;
}

bool CSTabFrame::CanPlayAnimation() const
{
    if (!m_pTopWnd || !m_pTopWnd->IsRenderLoopRunning())
        return false;
    if (m_rectPageArea.width <= 0 || m_rectPageArea.height <= 0)
        return false;
    const wxSize sizeCanvas = m_pTopWnd->GetCanvasSize();
    if (sizeCanvas.x <= 0 || sizeCanvas.y <= 0)
        return false;
    // Only a frame the render pass reaches is drawn: shown with all its ancestors, the root on the window.
    const CSprite* p = this;
    for (; p->GetParent(); p = p->GetParent())
        if (!p->m_bVisible || p->m_bRemoved)
            return false;
    return p->m_bVisible && !p->m_bRemoved && m_pTopWnd->IsTopSprite(p);
}

bool CSTabFrame::SetCurPage(CSTabPage* pPage, bool bForce)
{
    const int nNew = FindPageAt(pPage);
    if (nNew < 0 || (!m_bEnableSwitch && !bForce))
        return false;
    if (nNew == m_nCurIndex)
        return true;
    {
        CFrameLock lock(*this);
        KeepAside(m_ToPage, m_rgSparePictures[1]);
    }
    if (!pPage->RecoverMemory())
        return false;

    const int nOld = m_nCurIndex < GetPageCount() ? m_nCurIndex.load() : -1;
    CSTabPage* pOld = GetPage(nOld);
    const bool bAnimate = pOld && g_bAnimation && CanPlayAnimation();
    {
        CFrameLock lock(*this);
        KeepAside(m_FromPage, m_rgSparePictures[0]);
        if (bAnimate)
        {
            ReuseSwitchPicture(m_FromPage);
            if (!RenderPageToBmp(&m_FromPage, pOld))
                m_FromPage.Free();
        }
    }
    if (pOld)
        pOld->SaveMemory();
    m_nPrevIndex = nOld;
    m_nCurIndex = nNew;

    // A picture of the new page that cannot be made drops the animation, as one of the old page does: the switch
    // still happens, so the page that ran RecoverMemory is the one shown and current.
    bool bPictures = false;
    if (m_FromPage.m_pBits)
    {
        CFrameLock lock(*this);
        ReuseSwitchPicture(m_ToPage);
        bPictures = RenderPageToBmp(&m_ToPage, pPage);
        if (!bPictures)
        {
            m_FromPage.Free();
            m_ToPage.Free();
        }
    }
    UpdateTitleBar();

    if (bPictures)
    {
        m_bBackward = nOld > nNew;
        m_bSwitching = true;
        UpdateTabArea();
        WaitForAnimationEnd();
        FreeSwitchPictures();
        PostMessage(MSG_REPAINT_TREE, 0, 0, nullptr);
    }
    if (pOld)
        HidePageKeepingCanvases(pOld);
    pPage->ShowSprite(true);
    FreeHiddenPageCanvases(pOld);
    if (m_pParent && (m_pParent->m_nClassID & SPRITE_KIND_MESSAGE))
    {
        CFrameLock lock(*this);
        static_cast<CMessageSprite*>(m_pParent)->PostMessage(
            MSG_TAB_PAGE_CHANGED, static_cast<uint64_t>(nNew),
            static_cast<int64_t>(reinterpret_cast<intptr_t>(&m_rgPages[nNew])), this);
    }
    pPage->AfterChangeToCurPage();
    return true;
}

void CSTabFrame::UpdateTitleBar()
{
    m_bTitleDirty = true;
    std::lock_guard<std::mutex> lock(m_csAnimation);
    // A title change outside a page switch has nothing to glide with: its span is empty, so it jumps at once.
    if (!(m_tagAnimation.nState & ANIMATION_PAGE))
    {
        const uint32_t now = m_pTopWnd ? m_pTopWnd->Now() : 0;
        m_tagAnimation.dwStart = now;
        m_tagAnimation.dwEnd = now;
    }
    m_tagAnimation.nState |= ANIMATION_STRIP;
}

void CSTabFrame::UpdateTabArea()
{
    m_bTabDirty = true;
    if (GetPageCount() < 2)
        return;
    std::lock_guard<std::mutex> lock(m_csAnimation);
    if (!(m_tagAnimation.nState & ANIMATION_PAGE))
    {
        const uint32_t now = m_pTopWnd ? m_pTopWnd->Now() : 0;
        m_tagAnimation.dwStart = now;
        m_tagAnimation.dwEnd = now + SWITCH_ANIMATION_MS;
    }
    m_tagAnimation.nState |= ANIMATION_PAGE;
    m_nStep = STEP_FIRST;
}

void CSTabFrame::EndAnimationLocked()
{
    m_tagAnimation.nState = 0;
    m_cvAnimation.notify_all();
}

void CSTabFrame::WaitForAnimationEnd()
{
    std::unique_lock<std::mutex> lock(m_csAnimation);
    const bool bEnded = m_cvAnimation.wait_for(lock, std::chrono::milliseconds(m_nSwitchWaitLimitMs),
                                               [this] { return m_tagAnimation.nState == 0; });
    // The render loop stopped drawing (the window is closing, or a pass hangs): the switch ends here instead.
    if (!bEnded)
    {
        m_nStep = STEP_END;
        EndAnimationLocked();
    }
}

void CSTabFrame::FreeSwitchPictures()
{
    CFrameLock lock(*this);
    KeepAside(m_FromPage, m_rgSparePictures[0]);
    KeepAside(m_ToPage, m_rgSparePictures[1]);
}

void CSTabFrame::ReuseSwitchPicture(CHalvicImage8& img)
{
    CHalvicImage8& spare = &img == &m_FromPage ? m_rgSparePictures[0] : m_rgSparePictures[1];
    if (!img.m_pBits && spare.m_pBits)
        SwapPlanes(img, spare);
}

void CSTabFrame::HidePageKeepingCanvases(CSTabPage* pPage)
{
    // What ShowSprite(false) does but the freeing: the area is composed again without the page.
    pPage->m_bVisible = false;
    pPage->UpdateRectangle(wxRect(), true);
}

void CSTabFrame::FreeHiddenPageCanvases(const CSTabPage* pKeep)
{
    for (CSTabPage* pPage : m_rgPages)
        if (pPage != pKeep && !pPage->m_bVisible)
            pPage->FreeBmpIfInvisible();
}

bool CSTabFrame::RenderPageToBmp(CHalvicImage8* pBmp, CSTabPage* pPage)
{
    if (m_rectPageArea.width <= 0 || m_rectPageArea.height <= 0 ||
        !pBmp->Create(m_rectPageArea.width, m_rectPageArea.height))
        return false;
    const CHalvicImage8* pFrame = GetResFrame();
    CPixel8 clrInner(0, 0, 0, 0);
    if (pFrame && pFrame->m_pBits && pFrame->m_nWidth > INNER_COLOUR_X && pFrame->m_nHeight > INNER_COLOUR_Y)
        clrInner = pFrame->GetPixel(INNER_COLOUR_X, INNER_COLOUR_Y);
    std::fill_n(pBmp->m_pBits, pBmp->m_nTotalPixel, clrInner);
    CFrameLock lock(*this);
    pPage->OnRender(0);
    // A hidden page rendered here is the incoming one, shown right after: its canvases stay for the render thread.
    pPage->MergeBlock(pBmp, 0, 0, m_rectPageArea.width, m_rectPageArea.height, false, m_rectPageArea);
    return true;
}

// ==================================================================== render step (render thread)

bool CSTabFrame::RenderBaseLayer(unsigned int now)
{
    bool bDrew = false;
    if (m_bRedraw)
    {
        if (!m_bmpCavas.m_pBits || !g_App.m_BasicRes.ExpandImage(&m_bmpCavas, GetResFrame(), 0, 0))
            return false;
        m_bTitleDirty = true;
        m_bTabDirty = true;
        UpdateRectangle(wxRect(), true);
        if (m_bSwitching && !(GetAnimationState() & ANIMATION_PAGE))
        {
            m_bSwitching = false;
            if (CSTabPage* pCur = GetCurPage())
                pCur->PostMessage(MSG_REPAINT_TREE, 0, 0, nullptr);
        }
        bDrew = true;
    }

    uint32_t nState;
    int nProgress;
    {
        std::lock_guard<std::mutex> lock(m_csAnimation);
        nState = m_tagAnimation.nState;
        nProgress = GetCurretAlpha(now);
    }
    const bool bTitleDirty = m_bTitleDirty.exchange(false);
    if ((nState & ANIMATION_STRIP) || bTitleDirty)
    {
        RedrawTitlePart(now, nProgress);
        bDrew = true;
    }
    if ((nState & ANIMATION_PAGE) || m_bTabDirty)
    {
        // Only the cross-fade shows in the page area while it runs; the main thread shows the new page after it.
        if (nState & ANIMATION_PAGE)
            for (CSTabPage* pPage : m_rgPages)
                if (pPage->m_bVisible)
                    HidePageKeepingCanvases(pPage);
        RedrawTabPart(now, nProgress);
        m_bTabDirty = false;
        bDrew = true;
    }

    bool bEnded = false;
    {
        std::lock_guard<std::mutex> lock(m_csAnimation);
        if (m_tagAnimation.nState && (Reached(now, m_tagAnimation.dwEnd) || m_nStep >= STEP_END))
        {
            EndAnimationLocked();
            bEnded = true;
        }
    }
    if (bEnded)
    {
        RedrawTitlePart(now, PROGRESS_END);
        UpdateButtons();
        bDrew = true;
    }
    return bDrew;
}

void CSTabFrame::RedrawTabPart(unsigned int /*now*/, int /*nProgress*/)
{
    UpdateRectangle(m_rectPageArea, true);
    {
        std::lock_guard<std::mutex> lock(m_csAnimation);
        if (!(m_tagAnimation.nState & ANIMATION_PAGE))
            return;
        // Both pictures must be exactly the page area: a frame resized during the switch ends the animation (the
        // cross-fade would otherwise read outside the smaller picture).
        auto fits = [this](const CHalvicImage8& img) {
            return img.m_pBits && static_cast<int>(img.m_nWidth) == m_rectPageArea.width &&
                   static_cast<int>(img.m_nHeight) == m_rectPageArea.height;
        };
        if (!fits(m_FromPage) || !fits(m_ToPage))
        {
            EndAnimationLocked();
            m_FromPage.Free();
            m_ToPage.Free();
            m_bTabDirty = false;
            return;
        }
    }
    const bool bBackward = m_bBackward;
    DrawAnimation(bBackward ? &m_ToPage : &m_FromPage, bBackward ? &m_FromPage : &m_ToPage, m_rectPageArea);
    std::lock_guard<std::mutex> lock(m_csAnimation);
    m_nStep += STEP_INCREMENT;
    if (m_nStep > STEP_LAST)
    {
        m_nStep = STEP_END;
        EndAnimationLocked();
    }
}

void CSTabFrame::DrawAnimation(const CHalvicImage8* pA, const CHalvicImage8* pB, wxRect rect)
{
    const CHalvicImage8* pIncoming = m_bBackward ? pA : pB;
    const CHalvicImage8* pFading = m_bBackward ? pB : pA;
    if (!pIncoming || !pFading || !pIncoming->m_pBits || !pFading->m_pBits || !m_bmpCavas.m_pBits)
        return;
    if (static_cast<int>(pIncoming->m_nWidth) != rect.width || static_cast<int>(pIncoming->m_nHeight) != rect.height ||
        static_cast<int>(pFading->m_nWidth) != rect.width || static_cast<int>(pFading->m_nHeight) != rect.height)
        return;
    const wxRect rcDraw = rect.Intersect(wxRect(0, 0, m_bmpCavas.m_nWidth, m_bmpCavas.m_nHeight));
    if (rcDraw.width <= 0 || rcDraw.height <= 0)
        return;
    const int nStep = std::clamp(m_nStep.load(), 0, 255);
    const int dx = rcDraw.x - rect.x;
    const int dy = rcDraw.y - rect.y;
    for (int row = 0; row < rcDraw.height; row++)
        CrossFadeRow(m_bmpCavas.GetBuffer(rcDraw.x, rcDraw.y + row), pIncoming->GetBuffer(dx, dy + row),
                     pFading->GetBuffer(dx, dy + row), rcDraw.width, nStep);
}

void CSTabFrame::RedrawTitlePart(unsigned int /*now*/, int nProgress)
{
    const int nCanvasW = static_cast<int>(m_bmpCavas.m_nWidth);
    const int nCanvasH = static_cast<int>(m_bmpCavas.m_nHeight);
    const int nTop = m_nStripTop;
    const int nBottom = m_nStripBottom;
    if (!m_bmpCavas.m_pBits || nCanvasH < nBottom || nTop < 0)
        return;
    // The title area, kept inside the canvas; its background comes from the column just left of it.
    const int nLeft = std::max(1, m_nTitleLeft.load());
    const int nRight = std::min(nCanvasW, m_nTitleRight.load());
    if (nRight <= nLeft)
        return;
    for (int row = nTop; row < nBottom; row++)
        std::fill_n(m_bmpCavas.GetBuffer(nLeft, row), nRight - nLeft, m_bmpCavas.GetPixel(nLeft - 1, row));
    const wxRect rcTitles(nLeft, nTop, nRight - nLeft, nBottom - nTop);
    UpdateRectangle(rcTitles, true);

    int nCurLeft = -1;
    int nCurRight = -1;
    GetPageTitlePos(m_nCurIndex, &nCurLeft, &nCurRight);
    if (nProgress < PROGRESS_END)
    {
        // Halfway to the targets each frame while a switch runs (truncating toward zero).
        m_nHighlightLeft = (m_nHighlightLeft + nCurLeft) / 2;
        m_nHighlightRight = (m_nHighlightRight + nCurRight) / 2;
        m_nShownScroll = (m_nShownScroll + m_nTitleScroll) / 2;
    }
    else
    {
        m_nHighlightLeft = nCurLeft;
        m_nHighlightRight = nCurRight;
        m_nShownScroll = m_nTitleScroll;
    }

    // The highlight bar: nothing to draw while it has no width (no current page); a picture that cannot be made
    // ends the drawing.
    const int nBarWidth = std::abs(m_nHighlightRight - m_nHighlightLeft);
    if (nBarWidth > 0)
    {
        CHalvicImage8 imgBar;
        if (!imgBar.Create(nBarWidth, HIGHLIGHT_HEIGHT) ||
            !g_App.m_BasicRes.ExpandImage(&imgBar, &g_App.m_BasicRes.m_imgTabTitle, 0, 0))
            return;
        const int nBarX = nLeft + std::min(m_nHighlightLeft, m_nHighlightRight) - m_nShownScroll;
        CBasicImageResource::BlendImage(&m_bmpCavas, &imgBar, nBarX, nTop + (STRIP_HEIGHT - HIGHLIGHT_HEIGHT) / 2,
                                        false, rcTitles, 256);
    }

    for (int i = 0; i < GetPageCount(); i++)
    {
        CSTabPage* pPage = m_rgPages[i];
        int l = 0;
        int r = 0;
        GetPageTitlePos(i, &l, &r);
        std::lock_guard<std::recursive_mutex> page(pPage->m_csLock);
        const CHalvicImage8& imgTitle = pPage->GetTitlePicture();
        if (!imgTitle.m_pBits)
            continue;
        const int tw = static_cast<int>(imgTitle.m_nWidth);
        const int th = static_cast<int>(imgTitle.m_nHeight);
        const int x = nLeft - m_nShownScroll + l + (r - l - tw) / 2;
        const int y = nTop + (STRIP_HEIGHT - th) / 2;
        if (x + tw <= nLeft || x >= nRight)
            continue;
        const int x0 = std::max(x, nLeft);
        const int x1 = std::min(x + tw, nRight);
        const int y0 = std::max(y, 0);
        const int y1 = std::min(y + th, nCanvasH);
        for (int py = y0; py < y1; py++)
        {
            CPixel8* pDst = m_bmpCavas.GetBuffer(x0, py);
            const CPixel8* pSrc = imgTitle.GetBuffer(x0 - x, py - y);
            for (int px = x0; px < x1; px++, pDst++, pSrc++)
            {
                const int a = pSrc->a;
                pDst->b = static_cast<uint8_t>((pDst->b * (256 - a) + pSrc->b * a) / 256);
                pDst->g = static_cast<uint8_t>((pDst->g * (256 - a) + pSrc->g * a) / 256);
                pDst->r = static_cast<uint8_t>((pDst->r * (256 - a) + pSrc->r * a) / 256);
                pDst->a = 255;
            }
        }
    }
}

// ==================================================================== title strip

void CSTabFrame::GetPageTitlePos(int nIndex, int* pLeft, int* pRight)
{
    GetPaddedTitlePos(nIndex, SLOT_PADDING, pLeft, pRight);
}

void CSTabFrame::GetPaddedTitlePos(int nIndex, int nPadding, int* pLeft, int* pRight)
{
    if (nIndex < 0)
    {
        if (pLeft)
            *pLeft = -1;
        if (pRight)
            *pRight = -1;
        return;
    }
    if (nIndex >= GetPageCount())
        return;
    int nSum = 0;
    for (int i = 0; i < nIndex; i++)
        nSum += static_cast<int>(m_rgPages[i]->GetTitlePicture().m_nWidth) + nPadding;
    if (pLeft)
        *pLeft = nSum;
    if (pRight)
        *pRight = nSum + static_cast<int>(m_rgPages[nIndex]->GetTitlePicture().m_nWidth) + nPadding;
}

void CSTabFrame::UpdateButtons()
{
    int nLastRight = 0;
    GetPageTitlePos(GetPageCount() - 1, nullptr, &nLastRight);
    const int nScroll = m_nTitleScroll;
    const bool bBack = nScroll > 0;
    // Two pages always fit by design of the strip's users; the forward button appears from three on.
    const bool bForward =
        GetPageCount() >= 3 && nScroll + (m_nTitleRight - m_nTitleLeft) < nLastRight;
    if (m_btnBack.m_bVisible != bBack)
        m_btnBack.ShowSprite(bBack);
    if (m_btnForward.m_bVisible != bForward)
        m_btnForward.ShowSprite(bForward);
}

void CSTabFrame::MoveTabTitle(bool bBack)
{
    const int nCount = GetPageCount();
    if (nCount < 2)
        return;
    int nLastRight = 0;
    GetPageTitlePos(nCount - 1, nullptr, &nLastRight);
    const int nView = m_nTitleRight - m_nTitleLeft;
    const int nOld = m_nTitleScroll;
    int nScroll = nOld;
    if (bBack)
    {
        for (int i = 0; i < nCount; i++)
        {
            int l = 0;
            int r = 0;
            GetPageTitlePos(i, &l, &r);
            if (l < nScroll && nScroll <= r)
            {
                nScroll = l;
                break;
            }
        }
    }
    else if (nLastRight > nOld + nView)
    {
        // One slot a press: the slot cut at the left edge scrolls out. The walk compares with the scroll it started
        // from; following its own new value it would carry on through every later slot and scroll all titles away.
        for (int i = 0; i < nCount; i++)
        {
            int l = 0;
            int r = 0;
            GetPageTitlePos(i, &l, &r);
            if (l > nOld)
                break;
            if (nOld < r)
                nScroll = r;
        }
    }
    m_nTitleScroll = nScroll;
    if (nScroll != nOld)
        UpdateTitleBar();
    else
        UpdateButtons();
}

int CSTabFrame::GetTabUnderCursor(wxPoint pt)
{
    if (!m_bEnableSwitch)
        return -1;
    if (pt.y <= m_nStripTop || pt.y >= m_nStripBottom)
        return -1;
    for (int i = 0; i < GetPageCount(); i++)
    {
        int l = 0;
        int r = 0;
        GetPageTitlePos(i, &l, &r);
        l = std::max(m_nTitleLeft + l - m_nTitleScroll, m_nTitleLeft.load());
        r = std::min(m_nTitleLeft + r - m_nTitleScroll, m_nTitleRight.load());
        if (l < pt.x && pt.x < r)
            return i;
    }
    return -1;
}

// ==================================================================== input

void CSTabFrame::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
    {
        ReleaseMouseCapture();
        pChild->OnMouseMove(pChild->ParentToClient(pt), evt);
        return;
    }
    const int nTab = GetTabUnderCursor(pt);
    if (nTab < 0)
        ReleaseMouseCapture();
    else if (m_nHoverTab == -1)
        SetMouseCapture();
    const int nOld = m_nHoverTab;
    m_nHoverTab = nTab;
    if (nTab != nOld)
    {
        OnSetCursor(pt);
        UpdateTitleBar();
    }
}

void CSTabFrame::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
    {
        pChild->OnLButtonDown(pChild->ParentToClient(pt), evt);
        return;
    }
    m_nPressedTab = GetTabUnderCursor(pt);
}

void CSTabFrame::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
    {
        pChild->OnLButtonUp(pChild->ParentToClient(pt), evt);
        return;
    }
    const int nTab = GetTabUnderCursor(pt);
    if (nTab < 0 || nTab != m_nPressedTab)
        return;
    SetCurPage(m_rgPages[nTab], false);
    ReleaseMouseCapture();
    if (m_pTopWnd)
        m_pTopWnd->AddClickWave();
}

bool CSTabFrame::OnSetCursor(wxPoint pt)
{
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
    {
        ReleaseMouseCapture();
        return pChild->OnSetCursor(pChild->ParentToClient(pt));
    }
    const int nTab = GetTabUnderCursor(pt);
    if (nTab >= 0 && nTab != m_nCurIndex)
    {
        if (m_pTopWnd)
            m_pTopWnd->SetStandardCursor(wxCURSOR_HAND);
        return true;
    }
    // Not over a title that can be chosen: the hand a title set before gives way to the arrow.
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(wxCURSOR_ARROW);
    return false;
}

void CSTabFrame::OnKeyDown(wxKeyEvent& evt)
{
    int nStep = 0;
    switch (evt.GetKeyCode())
    {
    case WXK_LEFT:
    case WXK_UP:
        nStep = -1;
        break;
    case WXK_RIGHT:
    case WXK_DOWN:
        nStep = 1;
        break;
    default:
        return;
    }
    const int nCount = GetPageCount();
    if (nCount == 0)
        return;
    const int nTarget = std::clamp(m_nCurIndex + nStep, 0, nCount - 1);
    if (nTarget != m_nCurIndex)
        SetCurPage(m_rgPages[nTarget], false);
}

bool CSTabFrame::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    bool bHandled = false;
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED &&
        (pMes->pFrom == &m_btnBack || pMes->pFrom == &m_btnForward))
    {
        if (pMes->wParam == BACK_BUTTON_ID || pMes->wParam == FORWARD_BUTTON_ID)
        {
            MoveTabTitle(pMes->wParam == BACK_BUTTON_ID);
            bHandled = true;
        }
    }
    return CMessageSprite::ProcessMessage(pMes) || bHandled;
}
