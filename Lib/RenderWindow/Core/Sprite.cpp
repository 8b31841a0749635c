// The sprite tree: creation, the tile map, the per-frame render recursion and the table-driven composition.
#include "Lib/RenderWindow/Core/Sprite.h"

#include <algorithm>
#include <cstring>

#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/CreatedSprites.h"
#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/SpriteBlend.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"

namespace
{
// Child slots reserved at creation: most sprites have fewer, so the list rarely grows.
constexpr size_t RESERVED_CHILDREN = 32;

int TilesFor(int nPixels)
{
    return (nPixels + CSprite::TILE_SIZE - 1) / CSprite::TILE_SIZE;
}

// The lock of every sprite's tile map: the map's bytes change under it, its buffer under it and the sprite's own
// lock. A leaf lock, held for a few bytes' work. One for all sprites, so its address is never that of an earlier
// sprite's lock, which the thread checker would take for the same lock.
std::mutex& TileMapLock()
{
    static std::mutex s_lock;
    return s_lock;
}
} // namespace

CSprite::CSprite() = default;

CSprite::~CSprite()
{
    // Leaves the window's lists, focus, capture, popups and hotkeys, so nothing reaches it once it is gone.
    if (m_pTopWnd)
        m_pTopWnd->ForgetSprite(this);
    // Always, also after the window closed: a sprite gone must never answer as live.
    if (m_nMemID)
        g_MemID.InvalidMemory(m_nMemID);
    CSprite::Free(true);
}

bool CSprite::Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder)
{
    if (!pWnd && !pParent)
        return false;
    if (rect.width < 0 || rect.height < 0)
        return false;
    m_pParent = pParent;
    m_pTopWnd = pWnd ? pWnd : pParent->m_pTopWnd;
    m_nID = nID;
    m_rectInParent = rect;
    m_nZOrder = static_cast<uint32_t>(nZOrder);
    m_rgpChilds.reserve(RESERVED_CHILDREN);
    if (!RecreateCavas())
        return false;
    if (!OnCreate())
        return false;
    m_nMemID = g_MemID.RegisterMemory(this);
    // A top-level sprite may live off the core's list (a menu between its popups): the core must know it.
    if (pWnd && !pParent)
        CreatedSprites::Remember(pWnd, this);
    return true;
}

bool CSprite::OnCreate()
{
    return true;
}

void CSprite::Free(bool bAll)
{
    CRenderLock lock(m_pTopWnd);
    FreeLocked(bAll);
}

void CSprite::FreeLocked(bool bAll)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_bmpCavas.Free();
        std::lock_guard<std::mutex> tiles(TileMapLock());
        m_chUpdate.Free();
    }
    std::vector<CSprite*> rgChildren;
    rgChildren.swap(m_rgpChilds);
    for (CSprite* pChild : rgChildren)
    {
        pChild->Free(bAll);
        if (pChild->m_bAutoDelete)
            delete pChild;
    }
}

void CSprite::Lock(bool bLock)
{
    if (bLock)
        m_csLock.lock();
    else
        m_csLock.unlock();
}

CSprite* CSprite::GetChildById(unsigned int nID) const
{
    for (CSprite* pChild : m_rgpChilds)
        if (pChild && pChild->m_nID == nID)
            return pChild;
    return nullptr;
}

void CSprite::AppendChild(CSprite* pChild)
{
    if (!pChild)
        return;
    CRenderLock lock(m_pTopWnd);
    m_rgpChilds.push_back(pChild);
}

bool CSprite::RemoveChild(CSprite* pChild)
{
    CRenderLock lock(m_pTopWnd);
    auto it = std::find(m_rgpChilds.begin(), m_rgpChilds.end(), pChild);
    if (it == m_rgpChilds.end())
        return false;
    m_rgpChilds.erase(it);
    return true;
}

void CSprite::ShowSprite(bool bShow)
{
    m_bVisible = bShow;
    if (bShow)
    {
        m_bRedraw = true;
        return;
    }
    UpdateRectangle(wxRect(), true);
    FreeBaseCache();
}

bool CSprite::IsVisible(bool bWithAncestors) const
{
    if (!m_bVisible)
        return false;
    if (!bWithAncestors || !m_pParent || !g_MemID.IsMemValid(static_cast<const void*>(m_pParent)))
        return true;
    return m_pParent->IsVisible(true);
}

bool CSprite::PointIn(wxPoint pt) const
{
    return pt.x >= 0 && pt.y >= 0 && pt.x < m_rectInParent.width && pt.y < m_rectInParent.height;
}

void CSprite::MoveSprite(const wxRect& rect)
{
    CRenderLock lock(m_pTopWnd);
    m_rectInParent = rect;
    m_bRedraw = true;
}

void CSprite::MoveSprite(int x, int y, int w, int h)
{
    MoveSprite(wxRect(x, y, w, h));
}

wxRect CSprite::GetFocusRectangle()
{
    return wxRect();
}

bool CSprite::InValidRectangle(wxRect /*rect*/)
{
    return true;
}

bool CSprite::RenderBaseLayer(unsigned int /*now*/)
{
    return false;
}

wxRect CSprite::ClientToParent(const wxRect& rect) const
{
    return wxRect(rect.x + m_rectInParent.x, rect.y + m_rectInParent.y, rect.width, rect.height);
}

wxPoint CSprite::ClientToParent(const wxPoint& pt) const
{
    return wxPoint(pt.x + m_rectInParent.x, pt.y + m_rectInParent.y);
}

wxRect CSprite::ParentToClient(const wxRect& rect) const
{
    return wxRect(rect.x - m_rectInParent.x, rect.y - m_rectInParent.y, rect.width, rect.height);
}

wxPoint CSprite::ParentToClient(const wxPoint& pt) const
{
    return wxPoint(pt.x - m_rectInParent.x, pt.y - m_rectInParent.y);
}

wxRect CSprite::ClientToTop(const wxRect& rect) const
{
    const wxPoint pt = ClientToTop(wxPoint(rect.x, rect.y));
    return wxRect(pt.x, pt.y, rect.width, rect.height);
}

wxPoint CSprite::ClientToTop(const wxPoint& pt) const
{
    wxPoint ptTop = pt;
    for (const CSprite* p = this; p; p = p->m_pParent)
        ptTop = p->ClientToParent(ptTop);
    return ptTop;
}

wxRect CSprite::TopToClient(const wxRect& rect) const
{
    const wxPoint pt = TopToClient(wxPoint(rect.x, rect.y));
    return wxRect(pt.x, pt.y, rect.width, rect.height);
}

wxPoint CSprite::TopToClient(const wxPoint& pt) const
{
    wxPoint ptClient = pt;
    for (const CSprite* p = this; p; p = p->m_pParent)
        ptClient = p->ParentToClient(ptClient);
    return ptClient;
}

uint8_t CSprite::GetBlendAlpha() const
{
    const int nOwn = std::clamp(m_nAlpha.load(), 0, 255);
    if (!m_pParent)
        return static_cast<uint8_t>(nOwn);
    return static_cast<uint8_t>(nOwn * m_pParent->GetBlendAlpha() / 255);
}

void CSprite::FreeBaseCache()
{
    CRenderLock lock(m_pTopWnd);
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_bmpCavas.Free();
    }
    for (CSprite* pChild : m_rgpChilds)
        if (g_MemID.IsMemValid(static_cast<const void*>(pChild)))
            pChild->FreeBaseCache();
}

void CSprite::FreeBmpIfInvisible()
{
    if (IsVisible(true))
        return;
    CRenderLock lock(m_pTopWnd);
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_bmpCavas.Free();
    }
    for (CSprite* pChild : m_rgpChilds)
        pChild->FreeBmpIfInvisible();
}

void CSprite::UpdateRectangle(wxRect rect, bool bDirty)
{
    {
        std::lock_guard<std::mutex> tiles(TileMapLock());
        if (!m_chUpdate.m_pBits)
            return;
        if (rect.width == 0)
        {
            rect = wxRect(0, 0, m_rectInParent.width, m_rectInParent.height);
            if (rect.width == 0)
                return;
        }
        int nCol0 = rect.x / TILE_SIZE;
        int nRow0 = rect.y / TILE_SIZE;
        int nCol1 = (rect.x + rect.width + TILE_SIZE - 1) / TILE_SIZE;
        int nRow1 = (rect.y + rect.height + TILE_SIZE - 1) / TILE_SIZE;
        const int nMapW = static_cast<int>(m_chUpdate.m_nWidth);
        const int nMapH = static_cast<int>(m_chUpdate.m_nHeight);
        // A range wholly outside the map marks nothing, but the rect still travels up when marking.
        if (nCol1 >= 0 && nRow1 >= 0 && nCol0 < nMapW && nRow0 < nMapH)
        {
            nCol0 = std::max(nCol0, 0);
            nRow0 = std::max(nRow0, 0);
            nCol1 = std::min(nCol1, nMapW);
            nRow1 = std::min(nRow1, nMapH);
            for (int r = nRow0; r < nRow1; r++)
                for (int c = nCol0; c < nCol1; c++)
                    m_chUpdate.Set(c, r, bDirty ? 1 : 0);
        }
    }
    // Clearing stays local: the window clears its own tile once the whole block is merged, and re-marking the
    // ancestors from inside a merge would only make the next pass merge the same tiles again. The walk up takes
    // the tile-map lock alone, never an ancestor's own lock: a caller that holds its own lock (or a parent's) then
    // never waits for an ancestor's, which the render pass takes before that of the caller's sprite.
    if (!bDirty)
        return;
    const wxRect rectUp = ClientToParent(rect);
    if (m_pParent)
        m_pParent->UpdateRectangle(rectUp, true);
    else if (m_pTopWnd)
        m_pTopWnd->UpdateRect(rectUp);
}

bool CSprite::RecreateCavas()
{
    const int nW = m_rectInParent.width;
    const int nH = m_rectInParent.height;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // The map's buffer changes under both locks, so the own lock alone is enough to read where it is.
        if (m_bmpCavas.m_pBits && static_cast<int>(m_bmpCavas.m_nWidth) == nW &&
            static_cast<int>(m_bmpCavas.m_nHeight) == nH && m_chUpdate.m_pBits)
            return true;
        if (nW <= 0 || nH <= 0 || static_cast<int64_t>(nW) * nH < 1)
            return true;
        bool bMap;
        {
            std::lock_guard<std::mutex> tiles(TileMapLock());
            bMap = m_chUpdate.Create(TilesFor(nW), TilesFor(nH));
        }
        if (!bMap || !m_bmpCavas.Create(nW, nH))
        {
            m_bmpCavas.Free();
            std::lock_guard<std::mutex> tiles(TileMapLock());
            m_chUpdate.Free();
            return false;
        }
        PrefaultBlock(m_bmpCavas.m_pBits, m_bmpCavas.m_nbyteSize);
        std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, CPixel8());
    }
    UpdateRectangle(wxRect(), true);
    m_bRedraw = true;
    return true;
}

bool CSprite::OnRender(unsigned int now)
{
    if (now == 0)
        m_bRedraw = true;
    // The pass holds the render lock already; a sprite drawn on its own (a page rendered ahead, a test) takes it here,
    // before its own lock, as drawing may hide, drop or free sprites, which take it.
    CRenderLock render(m_pTopWnd);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (!RecreateCavas())
        return false;
    {
        std::lock_guard<std::mutex> tiles(TileMapLock());
        if (m_chUpdate.m_pBits)
            std::memset(m_chUpdate.m_pBits, m_bRedraw ? 1 : 0, m_chUpdate.m_nbyteSize);
    }
    bool bChanged = false;
    for (CSprite* pChild : m_rgpChilds)
        if (pChild->m_bVisible && pChild->OnRender(now))
            bChanged = true;
    if (RenderBaseLayer(now))
        bChanged = true;
    m_bRedraw = false;
    return bChanged;
}

void CSprite::MergeBlock(CHalvicImage8* pCavas, int x1, int y1, int x2, int y2, bool bTop, const wxRect& rectParent)
{
    if (!pCavas || !HaveBlendTables() || !m_bmpCavas.m_pBits || !pCavas->m_pBits)
        return;
    const int nW = static_cast<int>(m_bmpCavas.m_nWidth);
    const int nH = static_cast<int>(m_bmpCavas.m_nHeight);
    wxRect rc = bTop ? TopToClient(wxRect(x1, y1, x2 - x1, y2 - y1)) : ParentToClient(rectParent);
    if (rc.x > nW || rc.y > nH || rc.x + rc.width < 0 || rc.y + rc.height < 0)
        return;

    if (bTop)
    {
        rc.Intersect(wxRect(0, 0, nW, nH));
    }
    else
    {
        if (rc.x < 0)
        {
            x1 -= rc.x;
            rc.width += rc.x;
            rc.x = 0;
        }
        if (rc.y < 0)
        {
            y1 -= rc.y;
            rc.height += rc.y;
            rc.y = 0;
        }
        if (rc.x + rc.width > nW)
        {
            x2 -= rc.x + rc.width - nW;
            rc.width = nW - rc.x;
        }
        if (rc.y + rc.height > nH)
        {
            y2 -= rc.y + rc.height - nH;
            rc.height = nH - rc.y;
        }
    }
    if (rc.width <= 0 || rc.height <= 0)
        return;

    const wxPoint ptDst = bTop ? ClientToTop(wxPoint(rc.x, rc.y)) : wxPoint(x1, y1);
    // Blends the own pixels of columns [nFrom, nTo) of rc; only the part that lands inside the target is blended,
    // whatever block the caller passed.
    const uint8_t nOpacity = GetBlendAlpha();
    auto blendColumns = [&](int nFrom, int nTo) {
        const int nSkipX = std::max(nFrom, -ptDst.x);
        const int nSkipY = std::max(0, -ptDst.y);
        const int nCols = std::min(nTo, static_cast<int>(pCavas->m_nWidth) - ptDst.x) - nSkipX;
        const int nRows = std::min(rc.height, static_cast<int>(pCavas->m_nHeight) - ptDst.y) - nSkipY;
        for (int row = 0; row < nRows && nCols > 0; row++)
            BlendSpriteRow(pCavas->GetBuffer(ptDst.x + nSkipX, ptDst.y + nSkipY + row),
                           m_bmpCavas.GetBuffer(rc.x + nSkipX, rc.y + nSkipY + row), nCols, nOpacity);
    };
    if (!bTop)
    {
        if (InValidRectangle(rc))
            blendColumns(0, rc.width);
    }
    else
    {
        // A block of the render pass may span several tiles of a tile row. The own pixels are asked for tile by
        // tile (a sprite may leave out the tiles others cover), and each run of tiles that want them is blended
        // as whole rows: reading a sprite's rows in order is what the cache and the prefetcher follow best.
        int nRunFrom = -1;
        for (int nFrom = 0; nFrom < rc.width;)
        {
            // The piece ends at the next tile edge of the canvas (column ptDst.x + nFrom; floor division, as the
            // sprite may start left of the canvas).
            const int nCanvasX = ptDst.x + nFrom;
            const int nTile = nCanvasX >= 0 ? nCanvasX / TILE_SIZE : -((-nCanvasX + TILE_SIZE - 1) / TILE_SIZE);
            const int nTo = std::min(rc.width, (nTile + 1) * TILE_SIZE - ptDst.x);
            if (InValidRectangle(wxRect(rc.x + nFrom, rc.y, nTo - nFrom, rc.height)))
            {
                if (nRunFrom < 0)
                    nRunFrom = nFrom;
            }
            else if (nRunFrom >= 0)
            {
                blendColumns(nRunFrom, nFrom);
                nRunFrom = -1;
            }
            nFrom = nTo;
        }
        if (nRunFrom >= 0)
            blendColumns(nRunFrom, rc.width);
    }

    for (CSprite* pChild : m_rgpChilds)
    {
        if (!g_MemID.IsMemValid(static_cast<const void*>(pChild)) || !pChild->m_bVisible || pChild->m_bRemoved)
            continue;
        if (bTop)
            pChild->MergeBlock(pCavas, x1, y1, x2, y2, true, wxRect());
        else
            pChild->MergeBlock(pCavas, x1, y1, x2, y2, false, rc);
    }
    UpdateRectangle(rc, false);
}

void CSprite::BuildFocusTable(std::vector<CMessageSprite*>& table) const
{
    for (CSprite* pChild : m_rgpChilds)
    {
        if (!pChild->IsVisible(true))
            continue;
        if (pChild->m_nClassID & SPRITE_KIND_MESSAGE)
        {
            CMessageSprite* pMessage = static_cast<CMessageSprite*>(pChild);
            if (pMessage->AcceptFocus())
                table.push_back(pMessage);
        }
        pChild->BuildFocusTable(table);
    }
}
