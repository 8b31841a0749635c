// The display-free sprite engine: top-level list, render pass, messages, threads, mouse, keyboard, popups and drop.
#include "Lib/RenderWindow/Core/RenderCore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/CreatedSprites.h"
#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"
#include "Lib/RenderWindow/Core/PopupSprite.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/SpriteServices/RegisteredThread.h"

namespace
{
uint32_t UtcMillisLow32()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

bool IsMessageSprite(const CSprite* p)
{
    return p && (p->m_nClassID & SPRITE_KIND_MESSAGE);
}

bool IsLive(const void* p)
{
    return g_MemID.IsMemValid(p);
}

int TilesFor(int nPixels)
{
    return (nPixels + CTileGrid::TILE_SIZE - 1) / CTileGrid::TILE_SIZE;
}

// Collects the composited blocks of a pass, in row order, as few rectangles: adjacent tiles of one row form a run,
// and a run directly below a run of the same columns extends that one downwards. A full refresh gives one rectangle.
class CDamageList
{
public:
    void Add(const wxRect& rect)
    {
        if (rect.y != m_nRowY)
        {
            FinishRow();
            m_nRowY = rect.y;
        }
        if (!m_rgRow.empty() && m_rgRow.back().x + m_rgRow.back().width == rect.x &&
            m_rgRow.back().height == rect.height)
            m_rgRow.back().width += rect.width;
        else
            m_rgRow.push_back(rect);
    }
    std::vector<wxRect> Take()
    {
        FinishRow();
        return std::move(m_rgRects);
    }

private:
    // Matches the row's runs (sorted by x) with the rectangles that end where the row starts (sorted by x too).
    void FinishRow()
    {
        std::vector<size_t> rgOpen;
        size_t i = 0;
        for (const wxRect& run : m_rgRow)
        {
            while (i < m_rgOpen.size() && m_rgRects[m_rgOpen[i]].x < run.x)
                i++;
            if (i < m_rgOpen.size())
            {
                wxRect& above = m_rgRects[m_rgOpen[i]];
                if (above.x == run.x && above.width == run.width && above.y + above.height == run.y)
                {
                    above.height += run.height;
                    rgOpen.push_back(m_rgOpen[i]);
                    continue;
                }
            }
            rgOpen.push_back(m_rgRects.size());
            m_rgRects.push_back(run);
        }
        m_rgOpen.swap(rgOpen);
        m_rgRow.clear();
    }

    std::vector<wxRect> m_rgRects;
    std::vector<wxRect> m_rgRow;
    std::vector<size_t> m_rgOpen; // rectangles reaching down to the current row, by ascending x
    int m_nRowY = -1;
};
} // namespace

CRenderCore::CRenderCore() : m_clock(UtcMillisLow32)
{
}

CRenderCore::~CRenderCore()
{
    DeleteDroppedSprites();
    std::vector<CSprite*> rgTop;
    {
        CRenderLock lock(this);
        rgTop.swap(m_rgpSprites);
        std::lock_guard<std::mutex> zorder(m_csZOrder);
        m_rgpZOrder.clear();
    }
    for (CSprite* p : rgTop)
    {
        if (!IsLive(p))
            continue;
        if (p->m_bAutoDelete)
            delete p;
        else
            DetachTree(p);
    }
    // Sprites off the list that still name this core (a menu taken down, a page's menu never shown); the ones
    // deleted just above have left this list through ForgetSprite.
    for (CSprite* p : CreatedSprites::TakeAll(this))
        if (IsLive(p) && p->m_pTopWnd == this)
            DetachTree(p);
    m_messages.Clear();
}

void CRenderCore::DetachTree(CSprite* pSprite)
{
    pSprite->m_pTopWnd = nullptr;
    for (CSprite* pChild : pSprite->m_rgpChilds)
        if (pChild)
            DetachTree(pChild);
}

// ==================================================================== locks, clock

void CRenderCore::Lock(bool bEnter)
{
    if (bEnter)
        m_csRender.lock();
    else
        m_csRender.unlock();
}

void CRenderCore::SetClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(UtcMillisLow32);
}

uint32_t CRenderCore::Now() const
{
    return m_clock();
}

// ==================================================================== top-level sprites

void CRenderCore::AddTopSprite(CSprite* pSprite)
{
    if (!pSprite)
        return;
    CRenderLock lock(this);
    m_rgpSprites.push_back(pSprite);
}

std::vector<CSprite*> CRenderCore::GetTopSprites() const
{
    std::lock_guard<std::recursive_mutex> lock(m_csRender);
    return m_rgpSprites;
}

bool CRenderCore::IsTopSprite(const CSprite* pSprite) const
{
    std::lock_guard<std::recursive_mutex> lock(m_csRender);
    return std::find(m_rgpSprites.begin(), m_rgpSprites.end(), pSprite) != m_rgpSprites.end();
}

std::vector<CSprite*> CRenderCore::GetZOrder() const
{
    std::lock_guard<std::mutex> lock(m_csZOrder);
    return m_rgpZOrder;
}

void CRenderCore::DeleteMe(CSprite* pSprite)
{
    CRenderLock lock(this);
    if (std::find(m_rgpSprites.begin(), m_rgpSprites.end(), pSprite) != m_rgpSprites.end())
        pSprite->m_bDeleteMe = true;
}

void CRenderCore::RemoveMe(CSprite* pSprite)
{
    if (!pSprite)
        return;
    if (IsMessageSprite(pSprite))
        ReleaseMouseCaptureSprite(static_cast<CMessageSprite*>(pSprite));
    pSprite->m_bRemoved = true;
}

int CRenderCore::CompareZOrder(const void* p1, const void* p2)
{
    const uint32_t n1 = (*static_cast<CSprite* const*>(p1))->m_nZOrder;
    const uint32_t n2 = (*static_cast<CSprite* const*>(p2))->m_nZOrder;
    return n1 < n2 ? -1 : (n1 > n2 ? 1 : 0);
}

void CRenderCore::SortChildByZOrder()
{
    CRenderLock lock(this);
    std::lock_guard<std::mutex> zorder(m_csZOrder);
    m_rgpZOrder = m_rgpSprites;
    // A stable sort keeps sprites of equal z-order in insertion order, so equal layers never swap between frames.
    std::stable_sort(m_rgpZOrder.begin(), m_rgpZOrder.end(),
                     [](const CSprite* a, const CSprite* b) { return CompareZOrder(&a, &b) < 0; });
}

void CRenderCore::DeleteDroppedSprites()
{
    std::vector<CSprite*> rg;
    {
        CRenderLock lock(this);
        rg.swap(m_rgpDropped);
    }
    for (CSprite* p : rg)
    {
        p->Free(true);
        delete p;
    }
}

void CRenderCore::ForgetSprite(CSprite* pSprite)
{
    CreatedSprites::Forget(this, pSprite);
    {
        CRenderLock lock(this);
        m_rgpSprites.erase(std::remove(m_rgpSprites.begin(), m_rgpSprites.end(), pSprite), m_rgpSprites.end());
        m_rgpDropped.erase(std::remove(m_rgpDropped.begin(), m_rgpDropped.end(), pSprite), m_rgpDropped.end());
        std::lock_guard<std::mutex> zorder(m_csZOrder);
        m_rgpZOrder.erase(std::remove(m_rgpZOrder.begin(), m_rgpZOrder.end(), pSprite), m_rgpZOrder.end());
    }
    m_hotkeys.UnRegister(pSprite);
    // Compared as addresses only: the sprite is being destroyed, its derived parts are already gone.
    const void* p = pSprite;
    auto same = [p](const void* q) { return q == p; };
    auto it = std::find_if(m_rgMouseCapture.begin(), m_rgMouseCapture.end(), same);
    if (it != m_rgMouseCapture.end())
    {
        m_rgMouseCapture.erase(it);
        if (m_rgMouseCapture.empty() && HasSystemCapture())
            ReleaseSystemMouse();
    }
    m_rgPopup.erase(std::remove_if(m_rgPopup.begin(), m_rgPopup.end(), same), m_rgPopup.end());
    if (same(m_pFocus))
        m_pFocus = nullptr;
    if (same(m_focusMark.pTarget))
    {
        m_focusMark = FOCUS_MARK();
        PlaceFocusIndicator(m_focusMark);
    }
}

// ==================================================================== canvas, tiles, render pass

bool CRenderCore::SetClientSize(int nWidth, int nHeight)
{
    const int nCanvasW = std::max(0, static_cast<int>(nWidth / m_dDPI));
    const int nCanvasH = std::max(0, static_cast<int>(nHeight / m_dDPI));
    CRenderLock lock(this);
    {
        std::lock_guard<std::mutex> size(m_csSize);
        m_sizeWindow = wxSize(nWidth, nHeight);
        m_sizeCanvas = wxSize(nCanvasW, nCanvasH);
    }
    if (nCanvasW < 1 || nCanvasH < 1)
    {
        m_bmpBack.Free();
        return true;
    }
    if (m_bmpBack.m_pBits && static_cast<int>(m_bmpBack.m_nWidth) == nCanvasW &&
        static_cast<int>(m_bmpBack.m_nHeight) == nCanvasH)
        return true;
    if (!m_bmpBack.Create(nCanvasW, nCanvasH))
        return false;
    PrefaultBlock(m_bmpBack.m_pBits, m_bmpBack.m_nbyteSize);
    std::fill_n(m_bmpBack.m_pBits, m_bmpBack.m_nTotalPixel, CPixel8());
    // The grid covers the whole canvas, however large, and never less than the classic 200 x 200.
    m_tiles.Resize(std::max(CTileGrid::DEFAULT_SIDE, TilesFor(nCanvasW)),
                   std::max(CTileGrid::DEFAULT_SIDE, TilesFor(nCanvasH)));
    ResizeChild(nCanvasW, nCanvasH);
    ResetUpdate();
    return true;
}

wxSize CRenderCore::GetCanvasSize() const
{
    std::lock_guard<std::mutex> lock(m_csSize);
    return m_sizeCanvas;
}

wxSize CRenderCore::GetWindowSize() const
{
    std::lock_guard<std::mutex> lock(m_csSize);
    return m_sizeWindow;
}

int CRenderCore::CTW(int x) const
{
    std::lock_guard<std::mutex> lock(m_csSize);
    return m_sizeWindow.x == 0 ? 0 : static_cast<int>(static_cast<int64_t>(x) * m_sizeCanvas.x / m_sizeWindow.x);
}

int CRenderCore::CTH(int y) const
{
    std::lock_guard<std::mutex> lock(m_csSize);
    if (m_sizeWindow.x == 0 || m_sizeWindow.y == 0)
        return 0;
    return static_cast<int>(static_cast<int64_t>(y) * m_sizeCanvas.y / m_sizeWindow.y);
}

wxPoint CRenderCore::CT(const wxPoint& pt) const
{
    return wxPoint(CTW(pt.x), CTH(pt.y));
}

int CRenderCore::iCTW(int x) const
{
    std::lock_guard<std::mutex> lock(m_csSize);
    return m_sizeCanvas.x == 0 ? 0 : static_cast<int>(static_cast<int64_t>(x) * m_sizeWindow.x / m_sizeCanvas.x);
}

int CRenderCore::iCTH(int y) const
{
    std::lock_guard<std::mutex> lock(m_csSize);
    if (m_sizeCanvas.x == 0 || m_sizeCanvas.y == 0)
        return 0;
    return static_cast<int>(static_cast<int64_t>(y) * m_sizeWindow.y / m_sizeCanvas.y);
}

wxPoint CRenderCore::iCT(const wxPoint& pt) const
{
    return wxPoint(iCTW(pt.x), iCTH(pt.y));
}

void CRenderCore::UpdateRect(wxRect rect)
{
    m_tiles.MarkRect(rect);
}

void CRenderCore::ResetUpdate()
{
    CRenderLock lock(this);
    m_tiles.MarkAll();
}

bool CRenderCore::MergeBlock(int x1, int y1, int x2, int y2)
{
    CRenderLock lock(this);
    const bool bDim = !m_bActivated;
    bool bSorted;
    {
        std::lock_guard<std::mutex> zorder(m_csZOrder);
        bSorted = m_rgpZOrder.size() == m_rgpSprites.size();
    }
    if (!bSorted)
        SortChildByZOrder();
    for (int y = y1; y < y2; y++)
        std::fill_n(m_bmpBack.GetBuffer(x1, y), x2 - x1, CPixel8());

    const wxRect rectBlock(x1, y1, x2 - x1, y2 - y1);
    for (CSprite* s : GetZOrder())
    {
        if (!IsLive(s) || !s->IsVisible(true) || s->m_bRemoved)
            continue;
        wxRect r = s->m_rectInParent;
        r.SetSize(wxSize(static_cast<int>(s->m_bmpCavas.m_nWidth), static_cast<int>(s->m_bmpCavas.m_nHeight)));
        const wxRect rectPart = r.Intersect(rectBlock);
        if (rectPart.width <= 0 || rectPart.height <= 0)
            continue;
        std::lock_guard<std::recursive_mutex> own(s->m_csLock);
        s->MergeBlock(&m_bmpBack, rectPart.x, rectPart.y, rectPart.x + rectPart.width, rectPart.y + rectPart.height,
                      true, wxRect());
    }
    if (bDim)
        for (int y = y1; y < y2; y++)
        {
            CPixel8* p = m_bmpBack.GetBuffer(x1, y);
            for (int x = x1; x < x2; x++, p++)
            {
                p->b /= 2;
                p->g /= 2;
                p->r /= 2;
            }
        }
    return true;
}

bool CRenderCore::RenderOneTime(uint32_t now)
{
    CRenderLock lock(this);
    if (!m_bmpBack.m_pBits)
        return false;
    const int w = static_cast<int>(m_bmpBack.m_nWidth);
    const int h = static_cast<int>(m_bmpBack.m_nHeight);
    if (++m_nFrameCounter >= FULL_REFRESH_PASSES)
    {
        m_tiles.MarkAll();
        m_nFrameCounter = 0;
    }

    bool bChanged = false;
    for (CSprite* s : std::vector<CSprite*>(m_rgpSprites))
        if (IsLive(s) && s->m_bVisible && !s->m_bRemoved && s->OnRender(now))
            bChanged = true;

    // A marked tile is merged in this pass even when no sprite reports a change (a sprite hidden, an area marked by
    // UpdateRect), instead of waiting for the periodic full refresh.
    const bool bMarked = m_tiles.TakeAnyMarked();
    bool bComposed = false;
    if (bChanged || bMarked || m_tiles.IsMarked(0, 0))
    {
        const int nCols = std::min(TilesFor(w), m_tiles.GetColumns());
        const int nRows = std::min(TilesFor(h), m_tiles.GetRows());
        CDamageList damage;
        // Each run of marked tiles along a tile row is merged as one block (a sprite still decides tile by tile
        // whether its own pixels are wanted): a sprite's rows are then read whole and in order rather than 64
        // pixels at a time with a jump to the next row. Every pixel comes out as tile by tile.
        for (int r = 0; r < nRows; r++)
            for (int c = 0; c < nCols; c++)
            {
                if (!m_tiles.IsMarked(c, r))
                    continue;
                int cEnd = c + 1;
                while (cEnd < nCols && m_tiles.IsMarked(cEnd, r))
                    cEnd++;
                const int x1 = c * CTileGrid::TILE_SIZE;
                const int y1 = r * CTileGrid::TILE_SIZE;
                const int x2 = std::min(cEnd * CTileGrid::TILE_SIZE, w);
                const int y2 = std::min(y1 + CTileGrid::TILE_SIZE, h);
                MergeBlock(x1, y1, x2, y2);
                for (int k = c; k < cEnd; k++)
                    m_tiles.Clear(k, r);
                damage.Add(wxRect(x1, y1, x2 - x1, y2 - y1));
                c = cEnd - 1;
            }
        std::vector<wxRect> rgDamage = damage.Take();
        {
            std::lock_guard<std::mutex> paint(m_csPaint);
            if (m_bmpFront.m_pBits && m_bmpFront.m_nWidth == m_bmpBack.m_nWidth &&
                m_bmpFront.m_nHeight == m_bmpBack.m_nHeight)
            {
                // Only the composited blocks changed: copying them alone keeps a one-tile frame cheap.
                for (const wxRect& rect : rgDamage)
                    for (int y = rect.y; y < rect.y + rect.height; y++)
                        std::memcpy(m_bmpFront.GetBuffer(rect.x, y), m_bmpBack.GetBuffer(rect.x, y),
                                    static_cast<size_t>(rect.width) * sizeof(CPixel8));
            }
            else if (!m_bmpFront.Create(m_bmpBack.m_nWidth, m_bmpBack.m_nHeight))
            {
                rgDamage.clear(); // no front canvas this time; the next full refresh tries again
            }
            else
            {
                // A new front canvas is written whole: its pages are taken in one call, not a fault at a time.
                PrefaultBlock(m_bmpFront.m_pBits, m_bmpFront.m_nbyteSize);
                std::memcpy(m_bmpFront.m_pBits, m_bmpBack.m_pBits, m_bmpBack.m_nbyteSize);
            }
        }
        bComposed = true;
        OnFrameComposed(rgDamage);
    }

    // Deferred removal: flagged sprites leave the list; auto-delete ones go to the main thread for deletion.
    std::vector<CSprite*> rgKeep;
    rgKeep.reserve(m_rgpSprites.size());
    for (CSprite* s : m_rgpSprites)
    {
        if (!IsLive(s))
            continue;
        if (s->m_bDeleteMe || s->m_bRemoved)
        {
            if (s->m_bAutoDelete)
                m_rgpDropped.push_back(s);
            continue;
        }
        rgKeep.push_back(s);
    }
    m_rgpSprites.swap(rgKeep);
    SortChildByZOrder();
    return bComposed;
}

bool CRenderCore::CropFromCavas(wxRect* pRect, CHalvicImage8* pImage)
{
    std::lock_guard<std::mutex> paint(m_csPaint);
    if (!pRect || !pImage || !m_bmpFront.m_pBits)
        return false;
    *pRect = pRect->Intersect(wxRect(0, 0, static_cast<int>(m_bmpFront.m_nWidth),
                                      static_cast<int>(m_bmpFront.m_nHeight)));
    if (pRect->width <= 0 || pRect->height <= 0)
        return false;
    if (!pImage->Create(pRect->width, pRect->height))
        return false;
    for (int y = 0; y < pRect->height; y++)
        std::memcpy(pImage->GetBuffer(0, y), m_bmpFront.GetBuffer(pRect->x, pRect->y + y),
                    static_cast<size_t>(pRect->width) * sizeof(CPixel8));
    return true;
}

bool CRenderCore::CopyFront(CHalvicImage8* pImage) const
{
    std::lock_guard<std::mutex> paint(m_csPaint);
    return pImage && m_bmpFront.m_pBits && pImage->DuplicateFrom(&m_bmpFront);
}

// ==================================================================== messages

void CRenderCore::PostMessage(CMessageSprite* pTarget, unsigned nId, uint64_t wParam, int64_t lParam,
                              CMessageSprite* pFrom)
{
    PostMessageTo(pTarget, g_MemID.FindID(pTarget), nId, wParam, lParam, pFrom);
}

void CRenderCore::PostMessageTo(CMessageSprite* pTarget, uint32_t nTargetID, unsigned nId, uint64_t wParam,
                                int64_t lParam, CMessageSprite* pFrom)
{
    SPRITE_MES mes;
    mes.pFrom = pFrom;
    mes.pTo = pTarget;
    mes.nMessage = nId;
    mes.wParam = wParam;
    mes.lParam = lParam;
    mes.nToID = nTargetID;
    m_messages.Post(mes, [this](const SPRITE_MES* p) { AnnounceMessage(p); });
}

void CRenderCore::PostSpriteMessage(const SpriteMessagePtr& pMes)
{
    if (!pMes)
        return;
    m_messages.Push(pMes, [this](const SPRITE_MES* p) { AnnounceMessage(p); });
}

void CRenderCore::DeliverMessage(const SPRITE_MES* p)
{
    DeliverMessage(p, 0);
}

void CRenderCore::DeliverMessage(const SPRITE_MES* p, uint64_t nSerial)
{
    if (m_bClosing)
        return;
    CMessageQueue::CDelivery delivery(m_messages);
    if (!delivery.TakeOne(p, nSerial) || delivery.IsDelivered(0))
        return; // delivered already (by a batch, or further up the stack: a nested loop must not run it again)
    DeliverRecord(delivery, 0);
    delivery.Erase(0);
}

void CRenderCore::DeliverRecord(CMessageQueue::CDelivery& delivery, size_t i)
{
    delivery.MarkDelivered(i);
    const SPRITE_MES& mes = delivery.Get(i);
    CMessageSprite* pTo = mes.pTo;
    if (pTo && IsReceiverLive(mes.nToID))
    {
        const bool bClosingDialog =
            (pTo->m_nClassID & SPRITE_KIND_DIALOG) && static_cast<CPopupSprite*>(pTo)->IsNeedClose();
        if (!bClosingDialog)
            pTo->ProcessMessage(delivery.MakeRecord(i));
    }
}

bool CRenderCore::IsReceiverLive(uint32_t nID)
{
    if (nID == 0)
        return false;
    // Read before the lookup: a death after it changes the count, so the next record asks again.
    const uint64_t nDeaths = g_MemID.GetDeathCount();
    if (nID == m_nLiveReceiverID && nDeaths == m_nLiveReceiverDeaths)
        return true;
    if (!g_MemID.IsMemValid(nID))
        return false;
    m_nLiveReceiverID = nID;
    m_nLiveReceiverDeaths = nDeaths;
    return true;
}

size_t CRenderCore::DeliverPendingMessages()
{
    CMessageQueue::CDelivery delivery(m_messages);
    const size_t nTaken = delivery.TakeAll();
    for (size_t i = 0; i < nTaken; i++)
    {
        if (m_bClosing)
            break;
        if (!delivery.IsDelivered(i))
            DeliverRecord(delivery, i);
        delivery.DoneWith(i);
    }
    m_messages.EraseDelivered();
    return nTaken;
}

// ==================================================================== threads and wait cursor

void CRenderCore::RegisterThread(CRegisteredThread* pThread)
{
    if (!pThread)
        return;
    std::lock_guard<std::mutex> lock(m_csThread);
    m_rgpThreads.push_back(pThread);
}

void CRenderCore::UnRegisterThread(CRegisteredThread* pThread)
{
    std::lock_guard<std::mutex> lock(m_csThread);
    auto it = std::find(m_rgpThreads.begin(), m_rgpThreads.end(), pThread);
    if (it != m_rgpThreads.end())
        m_rgpThreads.erase(it);
}

void CRenderCore::StopRegisteredThreads()
{
    for (;;)
    {
        CRegisteredThread* pThread = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_csThread);
            if (m_rgpThreads.empty())
                return;
            pThread = m_rgpThreads.back();
            m_rgpThreads.pop_back();
        }
        pThread->StopAndWait();
    }
}

// ==================================================================== deferred calls

namespace
{
// Milliseconds from now until due on the wrapping render clock; negative once due.
int64_t DueIn(uint32_t nDue, uint32_t now)
{
    return static_cast<int32_t>(nDue - now);
}
} // namespace

void CRenderCore::CallLater(uint32_t nDelayMs, std::function<void()> fn)
{
    if (fn)
        m_rgLaterCalls.push_back({Now() + nDelayMs, std::move(fn)});
}

size_t CRenderCore::RunDueCalls()
{
    const uint32_t now = Now();
    std::vector<LATER_CALL> rgDue;
    for (auto it = m_rgLaterCalls.begin(); it != m_rgLaterCalls.end();)
    {
        if (DueIn(it->nDue, now) <= 0)
        {
            rgDue.push_back(std::move(*it));
            it = m_rgLaterCalls.erase(it);
        }
        else
        {
            ++it;
        }
    }
    std::stable_sort(rgDue.begin(), rgDue.end(),
                     [now](const LATER_CALL& a, const LATER_CALL& b) { return DueIn(a.nDue, now) < DueIn(b.nDue, now); });
    for (LATER_CALL& call : rgDue)
        call.fn();
    return rgDue.size();
}

int64_t CRenderCore::GetNextCallDelay() const
{
    if (m_rgLaterCalls.empty())
        return -1;
    const uint32_t now = Now();
    int64_t nMin = DueIn(m_rgLaterCalls.front().nDue, now);
    for (const LATER_CALL& call : m_rgLaterCalls)
        nMin = std::min(nMin, DueIn(call.nDue, now));
    return std::max<int64_t>(nMin, 0);
}

void CRenderCore::BeginWaitCursor(const CRectI& /*rect*/)
{
    ++m_nWaitDepth;
}

void CRenderCore::EndWaitCursor()
{
    --m_nWaitDepth;
}

// ==================================================================== mouse

CMessageSprite* CRenderCore::GetSpriteUnderCursor(wxPoint pt)
{
    if (!m_rgPopup.empty() && m_rgPopup.back()->IsEnable())
        return m_rgPopup.back();
    std::lock_guard<std::mutex> zorder(m_csZOrder);
    for (auto it = m_rgpZOrder.rbegin(); it != m_rgpZOrder.rend(); ++it)
    {
        CSprite* s = *it;
        if (!IsLive(s) || !IsMessageSprite(s) || !s->IsVisible(true) || s->m_bRemoved || !s->m_rectInParent.Contains(pt))
            continue;
        CMessageSprite* pMessage = static_cast<CMessageSprite*>(s);
        if (pMessage->IsEnable())
            return pMessage;
    }
    return nullptr;
}

CMessageSprite* CRenderCore::DeepestUnder(CMessageSprite* h, wxPoint pt)
{
    CMessageSprite* pLevel = h;
    wxPoint ptLevel = h->ParentToClient(pt);
    for (;;)
    {
        CMessageSprite* pChild = pLevel->GetSpriteUnderCursor(ptLevel);
        if (!pChild)
            return pLevel;
        ptLevel = pChild->ParentToClient(ptLevel);
        pLevel = pChild;
    }
}

void CRenderCore::OnMouseEvent(wxMouseEvent& evt)
{
    if (!m_bActivated)
    {
        evt.Skip(true);
        return;
    }
    const wxEventType type = evt.GetEventType();
    auto deliver = [&](CMessageSprite* s, wxPoint pt) {
        if (type == wxEVT_MOTION)
            s->OnMouseMove(pt, evt);
        else if (type == wxEVT_LEFT_DOWN)
            s->OnLButtonDown(pt, evt);
        else if (type == wxEVT_LEFT_UP)
            s->OnLButtonUp(pt, evt);
        else if (type == wxEVT_LEFT_DCLICK)
            s->OnLButtonDbClk(pt, evt);
        else if (type == wxEVT_RIGHT_DOWN)
            s->OnRButtonDown(pt, evt);
        else if (type == wxEVT_RIGHT_UP)
            s->OnRButtonUp(pt, evt);
        else if (type == wxEVT_ENTER_WINDOW)
            s->OnEnterWindow(pt, evt);
    };

    const wxPoint p = CT(evt.GetPosition());
    if (!m_rgMouseCapture.empty())
    {
        // A handler may release or destroy a capture sprite: each is served only while it is still listed.
        const std::vector<CMessageSprite*> rgCapture = m_rgMouseCapture;
        for (CMessageSprite* s : rgCapture)
            if (std::find(m_rgMouseCapture.begin(), m_rgMouseCapture.end(), s) != m_rgMouseCapture.end())
                deliver(s, s->TopToClient(p));
    }
    else if (CMessageSprite* h = GetSpriteUnderCursor(p))
    {
        if (type != wxEVT_MOTION || IsLive(h))
            deliver(h, h->ParentToClient(p));
    }

    if (type == wxEVT_LEFT_DOWN)
    {
        // The focus follows the press even when the press itself went to the capture list.
        if (CMessageSprite* h = GetSpriteUnderCursor(p))
        {
            CMessageSprite* pDeep = DeepestUnder(h, p);
            if (pDeep->AcceptFocus() && pDeep->IsVisible(true))
                Focus(pDeep, false);
        }
    }
    evt.Skip(type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK);
}

void CRenderCore::OnMouseWheel(wxMouseEvent& evt)
{
    if (!m_bActivated)
    {
        evt.Skip(true);
        return;
    }
    const wxPoint p = CT(GetMousePosition());
    if (evt.ControlDown())
    {
        const int nDelta = evt.GetWheelDelta() > 0 ? evt.GetWheelDelta() : 120;
        AccumulateZoom(p, CTRL_WHEEL_ZOOM_PER_NOTCH * evt.GetWheelRotation() / nDelta);
        return;
    }
    CMessageSprite* h = GetSpriteUnderCursor(p);
    if (!h)
        return;
    const short nDelta = static_cast<short>(evt.GetWheelRotation());
    if (evt.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL)
        h->OnHorizontalWheel(h->ParentToClient(p), nDelta);
    else
        h->OnMouseWheel(h->ParentToClient(p), nDelta);
}

void CRenderCore::OnTrackZoom(wxPoint ptWindow, double dFactor)
{
    if (!m_bActivated)
        return;
    AccumulateZoom(CT(ptWindow), dFactor);
}

void CRenderCore::OnZoomGesture(wxPoint ptWindow, double dZoomFactor, bool bGestureStart)
{
    if (bGestureStart || m_dLastGestureZoom <= 0)
        m_dLastGestureZoom = 1.0;
    if (dZoomFactor <= 0)
        return;
    const double dChange = dZoomFactor / m_dLastGestureZoom - 1.0;
    m_dLastGestureZoom = dZoomFactor;
    OnTrackZoom(ptWindow, dChange);
}

void CRenderCore::AccumulateZoom(wxPoint ptCanvas, double dFactor)
{
    CMessageSprite* h = GetSpriteUnderCursor(ptCanvas);
    m_dZoomValue += dFactor;
    if (h && std::fabs(m_dZoomValue) > TRACK_ZOOM_THRESHOLD)
    {
        const double dValue = m_dZoomValue;
        m_dZoomValue = 0;
        h->OnTrackZoom(h->ParentToClient(ptCanvas), dValue);
    }
}

bool CRenderCore::OnSetCursor()
{
    if (!m_bActivated)
        return false;
    const wxPoint p = CT(GetMousePosition());
    if (!m_rgMouseCapture.empty())
    {
        const std::vector<CMessageSprite*> rgCapture = m_rgMouseCapture;
        for (CMessageSprite* s : rgCapture)
            if (s->OnSetCursor(s->TopToClient(p)))
                break;
    }
    else if (CMessageSprite* h = GetSpriteUnderCursor(p))
    {
        if (IsLive(h))
            h->OnSetCursor(h->ParentToClient(p));
    }
    return true;
}

void CRenderCore::OnActivate(bool bActive)
{
    m_bActivated = bActive;
    // The key-ups of keys released elsewhere never arrive.
    if (!bActive)
        m_rgHeldKeys.clear();
    ResetUpdate();
    if (bActive)
        SetWindowFocus();
}

void CRenderCore::SetMouseCaptureSprite(CMessageSprite* pSprite)
{
    if (!pSprite)
        return;
    if (std::find(m_rgMouseCapture.begin(), m_rgMouseCapture.end(), pSprite) != m_rgMouseCapture.end())
        return;
    m_rgMouseCapture.push_back(pSprite);
    if (!HasSystemCapture())
        CaptureSystemMouse();
}

void CRenderCore::ReleaseMouseCaptureSprite(CMessageSprite* pSprite)
{
    if (!pSprite || m_bInReleaseCapture)
        return;
    auto it = std::find(m_rgMouseCapture.begin(), m_rgMouseCapture.end(), pSprite);
    if (it == m_rgMouseCapture.end())
        return;
    m_bInReleaseCapture = true;
    if (m_rgMouseCapture.size() == 1 && HasSystemCapture())
        ReleaseSystemMouse();
    m_rgMouseCapture.erase(it);
    pSprite->OnLossMouseCapture();
    m_bInReleaseCapture = false;
}

void CRenderCore::VerifyMouseCapturesList()
{
    const wxPoint p = CT(GetMousePosition());
    const std::vector<CMessageSprite*> rgCapture = m_rgMouseCapture;
    for (CMessageSprite* s : rgCapture)
    {
        bool bKeep = false;
        {
            std::lock_guard<std::recursive_mutex> own(s->m_csLock);
            wxRect r = s->ClientToTop(wxRect(0, 0, s->m_rectInParent.width, s->m_rectInParent.height));
            r.Inflate(CAPTURE_MARGIN, CAPTURE_MARGIN);
            bKeep = s->IsVisible(false) && (r.Contains(p) || s->HoldsCaptureOutside());
        }
        if (!bKeep)
            ReleaseMouseCaptureSprite(s);
    }

    wxRect rectTip;
    if (GetVisibleTipRect(&rectTip))
    {
        const int a = rectTip.width + 100;
        const wxPoint ptCentre(rectTip.x + rectTip.width / 2, rectTip.y + rectTip.height / 2);
        if (!wxRect(p.x - a, p.y - 200, 2 * a, 400).Contains(ptCentre))
            HideTip();
    }
}

// ==================================================================== keyboard

CMessageSprite* CRenderCore::Focus(CMessageSprite* pSprite, bool bKeyboard)
{
    CMessageSprite* pOld = m_pFocus;
    if (pSprite == pOld)
        return pOld;
    m_pFocus = pSprite;
    if (pOld)
    {
        {
            std::lock_guard<std::recursive_mutex> own(pOld->m_csLock);
            pOld->m_bRedraw = true;
        }
        PostMessage(pOld, MSG_FOCUS_CHANGED, 0, 0, pSprite);
    }
    if (pSprite)
    {
        {
            std::lock_guard<std::recursive_mutex> own(pSprite->m_csLock);
            pSprite->m_bRedraw = true;
        }
        PostMessage(pSprite, MSG_FOCUS_CHANGED, 1, 0, pSprite);
    }
    MoveFocusRect(bKeyboard);
    return pOld;
}

void CRenderCore::MoveFocusRect(bool bKeyboard)
{
    if (!m_pFocus)
    {
        m_focusMark = FOCUS_MARK();
        PlaceFocusIndicator(m_focusMark);
        return;
    }
    wxRect r = m_pFocus->GetFocusRectangle();
    if (r.width == 0)
        r = m_pFocus->ClientToTop(wxRect(0, 0, m_pFocus->m_rectInParent.width, m_pFocus->m_rectInParent.height));
    const int nBottom = r.y + r.height;
    const int nCanvasH = GetCanvasSize().y;
    MoveFocusPos(wxPoint(r.x, nBottom < nCanvasH - FOCUS_POS_BOTTOM_ROOM ? nBottom : nBottom - FOCUS_POS_LIFT));
    m_focusMark.pTarget = m_pFocus;
    m_focusMark.rect = r;
    if (m_pFocus->ShowFocus())
    {
        m_focusMark.nStrength = bKeyboard ? 255 : ((m_pFocus->m_nClassID & SPRITE_KIND_POPUP) ? 0 : 32);
        m_focusMark.bShown = true;
    }
    else
    {
        m_focusMark.bShown = false;
    }
    PlaceFocusIndicator(m_focusMark);
}

void CRenderCore::NextFocus(bool bBackward)
{
    std::vector<CMessageSprite*> table;
    if (CPopupSprite* pTop = GetTopPopup())
    {
        pTop->BuildFocusTable(table);
    }
    else
    {
        for (CSprite* s : GetTopSprites())
        {
            if (!IsLive(s) || !s->IsVisible(true))
                continue;
            if (IsMessageSprite(s) && static_cast<CMessageSprite*>(s)->AcceptFocus())
                table.push_back(static_cast<CMessageSprite*>(s));
            s->BuildFocusTable(table);
        }
    }
    if (table.empty())
        return;
    const int n = static_cast<int>(table.size());
    auto it = m_pFocus ? std::find(table.begin(), table.end(), m_pFocus) : table.end();
    int nNext;
    if (it == table.end())
        nNext = bBackward ? n - 1 : 0;
    else
    {
        const int i = static_cast<int>(it - table.begin());
        nNext = bBackward ? (i == 0 ? n - 1 : i - 1) : (i + 1 == n ? 0 : i + 1);
    }
    Focus(table[nNext], true);
}

void CRenderCore::RegisterHotkey(CMessageSprite* pSprite, unsigned int nKeyCode, bool bShift, bool bAlt, bool bCtrl)
{
    m_hotkeys.Register(pSprite, nKeyCode, bShift, bAlt, bCtrl);
}

void CRenderCore::UnRegisterHotkey(CSprite* pSprite)
{
    if (IsMessageSprite(pSprite))
        m_hotkeys.UnRegister(pSprite);
}

bool CRenderCore::FocusTakesKeys() const
{
    return m_pFocus && m_pFocus->IsVisible(true) && (m_rgPopup.empty() || BelongToPopup(m_pFocus));
}

bool CRenderCore::CheckHotkey(wxKeyEvent& evt, bool bDown)
{
    const bool bShift = evt.ShiftDown();
    const bool bAlt = evt.AltDown();
    const bool bCtrl = evt.ControlDown();
    const int nKey = evt.GetKeyCode();
    if (bAlt && nKey == 'H')
        RaiseHelp();
    for (CMessageSprite* s : m_hotkeys.Match(static_cast<unsigned>(nKey), bShift, bAlt, bCtrl))
    {
        // An earlier hotkey's handler may have destroyed this sprite.
        if (!IsLive(s) || !s->IsVisible(true) || !s->AcceptFocus())
            continue;
        if (!m_rgPopup.empty() && !BelongToPopup(s))
            continue;
        if (bDown)
            s->OnKeyDown(evt);
        else
            s->OnKeyUp(evt);
    }
    return false;
}

void CRenderCore::OnChar(wxKeyEvent& evt)
{
    if (FocusTakesKeys())
        m_pFocus->OnChar(evt);
}

void CRenderCore::OnKeyDown(wxKeyEvent& evt)
{
    const uint32_t t = Now();
    const int k = evt.GetKeyCode();
    if (std::find(m_rgHeldKeys.begin(), m_rgHeldKeys.end(), k) == m_rgHeldKeys.end())
        m_rgHeldKeys.push_back(k);
    if (m_bHaveLastKey && k == m_nLastChar && static_cast<uint32_t>(t - m_nLastKeyDown) < KEY_REPEAT_FILTER_MS)
    {
        evt.Skip(true);
        return;
    }
    m_bHaveLastKey = true;
    m_nLastChar = k;
    m_nLastKeyDown = t;
    if (k == WXK_TAB)
    {
        NextFocus(evt.ShiftDown());
    }
    else
    {
        CheckHotkey(evt, true);
        if (FocusTakesKeys())
            m_pFocus->OnKeyDown(evt);
    }
    evt.Skip(true);
}

void CRenderCore::OnKeyUp(wxKeyEvent& evt)
{
    m_rgHeldKeys.erase(std::remove(m_rgHeldKeys.begin(), m_rgHeldKeys.end(), evt.GetKeyCode()), m_rgHeldKeys.end());
    CheckHotkey(evt, false);
    if (FocusTakesKeys())
        m_pFocus->OnKeyUp(evt);
    evt.Skip(true);
}

bool CRenderCore::IsKeyHeld(int nKeyCode) const
{
    return std::find(m_rgHeldKeys.begin(), m_rgHeldKeys.end(), nKeyCode) != m_rgHeldKeys.end();
}

// ==================================================================== popups and drop

void CRenderCore::Popup(CPopupSprite* pPopup)
{
    if (!pPopup)
        return;
    if ((pPopup->m_nClassID & SPRITE_KIND_DIALOG) && pPopup->WantsBackdrop() && !IsBackdropVisible())
        ShowBackdrop();
    {
        CRenderLock lock(this);
        if (std::find(m_rgpSprites.begin(), m_rgpSprites.end(), pPopup) != m_rgpSprites.end())
            pPopup->m_bRemoved = false; // taken down less than a frame ago: revived
        else
            m_rgpSprites.push_back(pPopup);
    }
    // A revived popup goes back on the stack too, so it is modal like any shown popup.
    if (std::find(m_rgPopup.begin(), m_rgPopup.end(), pPopup) == m_rgPopup.end())
        m_rgPopup.push_back(pPopup);
    pPopup->ShowMe();
    Focus(pPopup, false);
    m_rgMouseCapture.clear();
}

void CRenderCore::RemovePopup(CPopupSprite* pPopup)
{
    m_rgPopup.erase(std::remove(m_rgPopup.begin(), m_rgPopup.end(), pPopup), m_rgPopup.end());
    Focus(m_rgPopup.empty() ? nullptr : m_rgPopup.back(), false);
    m_rgMouseCapture.clear();
    RemoveMe(pPopup);
    if (m_rgPopup.empty() && IsBackdropVisible())
        HideBackdrop();
}

bool CRenderCore::BelongToPopup(const CSprite* pSprite) const
{
    if (m_rgPopup.empty() || !pSprite)
        return false;
    const CSprite* pTop = m_rgPopup.back();
    for (const CSprite* p = pSprite; p; p = p->GetParent())
        if (p == pTop)
            return true;
    return false;
}

bool CRenderCore::OnDragOver(int x, int y)
{
    const wxPoint p = CT(wxPoint(x, y));
    CMessageSprite* h = GetSpriteUnderCursor(p);
    if (!h || !IsLive(h))
        return false;
    return h->OnDragOver(h->ParentToClient(p));
}

bool CRenderCore::OnDropFiles(wxPoint pt, const wxArrayString& files)
{
    if (files.empty())
        return false;
    const wxPoint p = CT(pt);
    CMessageSprite* h = GetSpriteUnderCursor(p);
    if (!h || !IsLive(h))
        return false;
    return h->OnDropFile(h->ParentToClient(p), files);
}

// ==================================================================== modal loops

bool CRenderCore::RunModalLoop(CPopupSprite* /*pPopup*/, const std::function<bool()>& fnEnded)
{
    // Without a window only posted messages can end the popup: when none is left, nothing ever will.
    while (!fnEnded())
    {
        if (m_bClosing || m_messages.GetCount() == 0)
            return false;
        DeliverPendingMessages();
    }
    return true;
}

// ==================================================================== hooks

void CRenderCore::ResizeChild(int /*nWidth*/, int /*nHeight*/)
{
}

void CRenderCore::OnFrameComposed(const std::vector<wxRect>& /*rgDamage*/)
{
}

void CRenderCore::AnnounceMessage(const SPRITE_MES* /*p*/)
{
}

void CRenderCore::RequestFrame()
{
    ++m_nFrameRequests;
}

wxPoint CRenderCore::GetMousePosition() const
{
    return m_ptMouse;
}

bool CRenderCore::HasSystemCapture() const
{
    return m_bSystemCapture;
}

void CRenderCore::CaptureSystemMouse()
{
    m_bSystemCapture = true;
}

void CRenderCore::ReleaseSystemMouse()
{
    m_bSystemCapture = false;
}

void CRenderCore::SetStandardCursor(wxStockCursor nCursor)
{
    m_nCursor = nCursor;
    m_bCustomCursor = false;
}

void CRenderCore::SetCustomCursor(const wxCursor& cursor)
{
    m_cursorCustom = cursor;
    m_bCustomCursor = true;
}

void CRenderCore::RaiseHelp()
{
    ++m_nHelpRequests;
}

void CRenderCore::SetWindowFocus()
{
}

void CRenderCore::MoveFocusPos(wxPoint /*pt*/)
{
}

void CRenderCore::PlaceFocusIndicator(const FOCUS_MARK& /*mark*/)
{
}

bool CRenderCore::GetVisibleTipRect(wxRect* /*pRect*/) const
{
    return false;
}

void CRenderCore::HideTip()
{
}

bool CRenderCore::IsBackdropVisible() const
{
    return false;
}

void CRenderCore::ShowBackdrop()
{
}

void CRenderCore::HideBackdrop()
{
}

bool CRenderCore::ShowTipAt(int /*x*/, int /*y*/, const wchar_t* /*pszText*/, bool /*bPointer*/, bool /*bOpaque*/,
                            bool /*bLeftOfPoint*/)
{
    return false;
}

void CRenderCore::AddClickWave()
{
}

void CRenderCore::OnButtonClicked(unsigned int /*nID*/)
{
}

void CRenderCore::ClearMenuBar()
{
}

bool CRenderCore::AppendToMenuBar(CSMenu* /*pMenu*/, const wxString& /*szTitle*/, CMessageSprite* /*pOwner*/)
{
    return false;
}
