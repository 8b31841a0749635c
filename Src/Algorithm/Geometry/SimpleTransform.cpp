// Quarter turns and mirrors of images, channels and documents. A turn builds the turned plane in a scratch plane
// (tile by tile, so both the rows read and the rows written stay in cache) and swaps it in; the displaced plane is
// kept as the next turn's scratch plane. A mirror works in place.
// A document turn makes every new plane before it touches the document, so a failure leaves it as it was; planes
// whose pixel count an earlier plane had are turned, once that plane is in, into the block it gave up.
#include "Src/Algorithm/Geometry/SimpleTransform.h"

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Src/Algorithm/Geometry/GeometryRows.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

namespace
{
enum class EDIT
{
    TURN_RIGHT,
    TURN_LEFT,
    MIRROR_LEFT_RIGHT,
    MIRROR_TOP_BOTTOM,
};

bool IsTurn(EDIT edit)
{
    return edit == EDIT::TURN_RIGHT || edit == EDIT::TURN_LEFT;
}

// Side of the square tiles a turn copies: 32 x 32 pixels of 8 bytes (8 KiB read, 8 KiB written) or 64 x 64 bytes
// stay in the first-level cache together.
template <class T>
constexpr int TurnTile()
{
    return sizeof(T) >= 4 ? 32 : 64;
}

// Rows [nFrom, nTo) of the w x h source turned into the h x w destination. A right turn fills destination row y'
// from source column y' read upwards; a left turn from source column w - 1 - y' read downwards.
template <class T>
void TurnRows(const T* pSrc, int w, int h, T* pDst, bool bRight, int nFrom, int nTo)
{
    constexpr int TILE = TurnTile<T>();
    const ptrdiff_t nSrcStride = w, nDstStride = h;
    for (int y0 = nFrom; y0 < nTo; y0 += TILE)
    {
        const int y1 = std::min(nTo, y0 + TILE);
        for (int x0 = 0; x0 < h; x0 += TILE)
        {
            const int x1 = std::min(h, x0 + TILE);
            for (int y = y0; y < y1; y++)
            {
                T* pOut = pDst + y * nDstStride;
                if (bRight)
                {
                    const T* pIn = pSrc + (h - 1) * nSrcStride + y; // source (y, h - 1 - x) for x = 0
                    for (int x = x0; x < x1; x++)
                        pOut[x] = pIn[-x * nSrcStride];
                }
                else
                {
                    const T* pIn = pSrc + (w - 1 - y); // source (w - 1 - y, x)
                    for (int x = x0; x < x1; x++)
                        pOut[x] = pIn[x * nSrcStride];
                }
            }
        }
    }
}

template <class T>
void TurnPlane(const T* pSrc, int w, int h, T* pDst, bool bRight)
{
    ForRowBands(w, uint64_t(w) * uint64_t(h), TurnTile<T>(),
                [&](int nFrom, int nTo) { TurnRows(pSrc, w, h, pDst, bRight, nFrom, nTo); });
}

// In place: every row reversed, or row y exchanged with row h - 1 - y. Mirrors run where nothing may fail any more
// (a document's planes are mirrored one after another): the every-band helper does each band exactly once, on this
// thread when the helper pool cannot take them.
template <class T>
void MirrorPlane(T* p, int w, int h, bool bLeftRight)
{
    const ptrdiff_t nStride = w;
    const uint64_t nPixels = uint64_t(w) * uint64_t(h);
    const int nRows = bLeftRight ? h : h / 2;
    const auto mirrorRows = [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo; y++)
            if (bLeftRight)
                std::reverse(p + y * nStride, p + (y + 1) * nStride);
            else
                std::swap_ranges(p + y * nStride, p + (y + 1) * nStride, p + (h - 1 - y) * nStride);
    };
    ForRowBands(nRows, nPixels, 1, mirrorRows);
}

bool HasPixels(const CHalvicImage16* p)
{
    return p != nullptr && p->m_pBits != nullptr && p->m_nWidth > 0 && p->m_nHeight > 0;
}

bool HasPixels(const CChannel8* p)
{
    return p != nullptr && p->m_pBits != nullptr && p->m_nWidth > 0 && p->m_nHeight > 0;
}

// The turned copy of a plane in pTurned, created at the turned size (a plane already of that size is written over);
// false when it cannot be had.
template <class PLANE>
bool MakeTurned(const PLANE& src, PLANE* pTurned, bool bRight)
{
    if (!pTurned->Create(src.m_nHeight, src.m_nWidth))
        return false;
    TurnPlane(src.m_pBits, int(src.m_nWidth), int(src.m_nHeight), pTurned->m_pBits, bRight);
    return true;
}

std::vector<std::unique_ptr<CHalvicImage16>>& SparesOf(CSimpleTransform::TURN_SPARES& spares, const CHalvicImage16*)
{
    return spares.rgImages;
}

std::vector<std::unique_ptr<CChannel8>>& SparesOf(CSimpleTransform::TURN_SPARES& spares, const CChannel8*)
{
    return spares.rgChannels;
}

// Pixel count of a plane; two planes with the same count fit in one block whatever their shapes.
template <class PLANE>
uint64_t PixelsOf(const PLANE& plane)
{
    return uint64_t(plane.m_nWidth) * plane.m_nHeight;
}

// Gives a plane holding a block of src's pixel count the shape of src turned, keeping the block (its pixels are
// written over by the turn).
void TakeTurnedShape(CHalvicImage16& plane, const CHalvicImage16& src)
{
    plane.m_nWidth = src.m_nHeight;
    plane.m_nHeight = src.m_nWidth;
    plane.m_nTotalPixel = src.m_nTotalPixel;
    plane.m_nbyteSize = src.m_nbyteSize;
}

void TakeTurnedShape(CChannel8& plane, const CChannel8& src)
{
    plane.m_nWidth = src.m_nHeight;
    plane.m_nHeight = src.m_nWidth;
    plane.m_nbyteSize = src.m_nbyteSize;
}

// A spare plane of src's pixel count, shaped as src turned and taken out of the spares; null when there is none.
template <class PLANE>
std::unique_ptr<PLANE> TakeSpare(CSimpleTransform::TURN_SPARES& spares, const PLANE& src)
{
    auto& rgSpares = SparesOf(spares, &src);
    for (auto it = rgSpares.begin(); it != rgSpares.end(); ++it)
        if ((*it)->m_pBits != nullptr && PixelsOf(**it) == PixelsOf(src))
        {
            std::unique_ptr<PLANE> p = std::move(*it);
            rgSpares.erase(it);
            TakeTurnedShape(*p, src);
            return p;
        }
    return nullptr;
}

// A destination for the turn of src: a spare plane of its pixel count when there is one, else an empty plane.
template <class PLANE>
std::unique_ptr<PLANE> TakeTurnDestination(CSimpleTransform::TURN_SPARES& spares, const PLANE& src)
{
    std::unique_ptr<PLANE> p = TakeSpare(spares, src);
    return p ? std::move(p) : std::make_unique<PLANE>();
}

void Mirror(CHalvicImage16& img, EDIT edit)
{
    MirrorPlane(img.m_pBits, int(img.m_nWidth), int(img.m_nHeight), edit == EDIT::MIRROR_LEFT_RIGHT);
}

void Mirror(CChannel8& ch, EDIT edit)
{
    MirrorPlane(ch.m_pBits, int(ch.m_nWidth), int(ch.m_nHeight), edit == EDIT::MIRROR_LEFT_RIGHT);
}

template <class PLANE>
bool EditPlane(PLANE* pPlane, EDIT edit, CSimpleTransform::TURN_SPARES& spares)
{
    if (!HasPixels(pPlane))
        return false;
    if (!IsTurn(edit))
    {
        Mirror(*pPlane, edit);
        return true;
    }
    std::unique_ptr<PLANE> pTurned;
    CSimpleTransform::TURN_SPARES kept;
    try
    {
        pTurned = TakeTurnDestination(spares, *pPlane);
        if (!MakeTurned(*pPlane, pTurned.get(), edit == EDIT::TURN_RIGHT))
            return false;
        SparesOf(kept, pPlane).reserve(1);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    SwapPlanes(*pPlane, *pTurned);
    SparesOf(kept, pPlane).push_back(std::move(pTurned)); // now the displaced plane
    spares = std::move(kept);
    return true;
}

// The canvas position of a layer or saved mask of w x h at pt after the edit of a W x H canvas, so that each of its
// pixels lands where the canvas pixel under it lands. False when it would leave the int range.
bool EditedOffset(EDIT edit, CSizeI canvas, CPointI pt, uint32_t w, uint32_t h, CPointI* pOut)
{
    const int64_t W = canvas.width, H = canvas.height, x = pt.x, y = pt.y;
    int64_t nx = x, ny = y;
    switch (edit)
    {
    case EDIT::TURN_RIGHT: nx = H - y - int64_t(h); ny = x; break;
    case EDIT::TURN_LEFT: nx = y; ny = W - x - int64_t(w); break;
    case EDIT::MIRROR_LEFT_RIGHT: nx = W - x - int64_t(w); break;
    case EDIT::MIRROR_TOP_BOTTOM: ny = H - y - int64_t(h); break;
    }
    constexpr int64_t MIN = std::numeric_limits<int>::min(), MAX = std::numeric_limits<int>::max();
    if (nx < MIN || nx > MAX || ny < MIN || ny > MAX)
        return false;
    *pOut = CPointI(int(nx), int(ny));
    return true;
}

// One plane of a document edit: where it is, its new offset, and for a turn where its turned pixels go: a plane of
// its own, turned before the document is touched, or (nFromPlan, an index into the same list) the plane an earlier
// plane of the edit displaces, which is free only once that plane's result is in. After the edit pTurned holds the
// displaced plane unless a later plane took it.
template <class PLANE>
struct PLANE_EDIT
{
    PLANE* pPlane = nullptr;
    CPointI* pOffset = nullptr; // null for the selection, which has none
    CPointI ptNew;
    std::unique_ptr<PLANE> pTurned;
    int nFromPlan = -1;
};

template <class PLANE>
bool PlanEdit(EDIT edit, CSizeI canvas, PLANE* pPlane, CPointI* pOffset, std::vector<PLANE_EDIT<PLANE>>* pPlans)
{
    if (!HasPixels(pPlane))
        return true; // nothing to carry along
    PLANE_EDIT<PLANE> plan;
    plan.pPlane = pPlane;
    plan.pOffset = pOffset;
    if (pOffset != nullptr && !EditedOffset(edit, canvas, *pOffset, pPlane->m_nWidth, pPlane->m_nHeight, &plan.ptNew))
        return false;
    pPlans->push_back(std::move(plan));
    return true;
}

// Chooses where each plane's turned pixels go, before the document is touched: a spare of the plane's pixel count,
// else the plane an earlier plane displaces when one of that count is left, else a new plane. A document of N layers
// of one size thus takes one new plane, not N: fresh memory costs the system's clearing of every page on its first
// write, more than the turn itself. The planes with a destination of their own are turned here. Only the new planes
// take memory, so this is the one step of a turn that can fail.
template <class PLANE>
bool PrepareTurns(EDIT edit, std::vector<PLANE_EDIT<PLANE>>& rgPlans, CSimpleTransform::TURN_SPARES& spares)
{
    std::vector<uint8_t> rgFree(rgPlans.size(), 0); // 1: the plane this one displaces is not yet taken
    for (size_t i = 0; i < rgPlans.size(); i++)
    {
        PLANE_EDIT<PLANE>& plan = rgPlans[i];
        plan.pTurned = TakeSpare(spares, *plan.pPlane);
        for (size_t j = 0; j < i && !plan.pTurned && plan.nFromPlan < 0; j++)
            if (rgFree[j] && PixelsOf(*rgPlans[j].pPlane) == PixelsOf(*plan.pPlane))
            {
                plan.nFromPlan = int(j);
                rgFree[j] = 0;
            }
        if (plan.nFromPlan < 0)
        {
            if (!plan.pTurned)
                plan.pTurned = std::make_unique<PLANE>();
            if (!MakeTurned(*plan.pPlane, plan.pTurned.get(), edit == EDIT::TURN_RIGHT))
                return false;
        }
        rgFree[i] = 1;
    }
    return true;
}

// Puts plan i's result in: a turned plane swapped in (turned now into the block an earlier plan displaced, when it
// has no plane of its own), or the plane mirrored in place; then its new offset.
template <class PLANE>
void ApplyEdit(EDIT edit, std::vector<PLANE_EDIT<PLANE>>& rgPlans, size_t i)
{
    PLANE_EDIT<PLANE>& plan = rgPlans[i];
    if (plan.nFromPlan >= 0)
    {
        plan.pTurned = std::move(rgPlans[size_t(plan.nFromPlan)].pTurned);
        TakeTurnedShape(*plan.pTurned, *plan.pPlane);
        // This step must not fail: the every-band helper turns every band, on this thread when the helper pool cannot
        // take them.
        const PLANE& src = *plan.pPlane;
        TurnPlane(src.m_pBits, int(src.m_nWidth), int(src.m_nHeight), plan.pTurned->m_pBits, edit == EDIT::TURN_RIGHT);
    }
    if (plan.pTurned)
        SwapPlanes(*plan.pPlane, *plan.pTurned);
    else
        Mirror(*plan.pPlane, edit);
    if (plan.pOffset != nullptr)
        *plan.pOffset = plan.ptNew;
}

// After a turn: the displaced planes no later plane took become the spares.
template <class PLANE>
void KeepDisplaced(std::vector<PLANE_EDIT<PLANE>>& rgPlans, CSimpleTransform::TURN_SPARES& spares)
{
    for (PLANE_EDIT<PLANE>& plan : rgPlans)
        if (plan.pTurned)
            SparesOf(spares, plan.pTurned.get()).push_back(std::move(plan.pTurned));
}

bool EditDocument(COVDoc* pDoc, EDIT edit, CSimpleTransform::TURN_SPARES& spares)
{
    if (pDoc == nullptr || pDoc->m_sizeCavas.width < 1 || pDoc->m_sizeCavas.height < 1)
        return false;
    const CSizeI canvas = pDoc->m_sizeCavas;
    try
    {
        // Plan every plane and make every new plane first, reading the document without its lock (only this thread
        // changes it): up to here the document is untouched.
        std::vector<PLANE_EDIT<CHalvicImage16>> rgLayerPlans;
        std::vector<COVLayer*> rgLayers;
        for (size_t i = 0; i < pDoc->m_rgpLayers.size(); i++)
        {
            COVLayer* pLayer = pDoc->m_rgpLayers[i].get();
            if (pLayer == nullptr)
                return false;
            // The bottom layer covers the canvas from (0, 0) and keeps that offset.
            const size_t nBefore = rgLayerPlans.size();
            if (!PlanEdit(edit, canvas, &pLayer->m_Bmp, i == 0 ? nullptr : &pLayer->m_ptOffset, &rgLayerPlans))
                return false;
            if (rgLayerPlans.size() > nBefore)
                rgLayers.push_back(pLayer);
        }
        std::vector<PLANE_EDIT<CChannel8>> rgChannelPlans;
        PlanEdit(edit, canvas, &pDoc->m_chSelection, nullptr, &rgChannelPlans);
        for (const std::shared_ptr<SEL_MASK>& pMask : pDoc->m_rgpMasks)
            if (pMask && !PlanEdit(edit, canvas, &pMask->m_chMask, &pMask->m_ptOffset, &rgChannelPlans))
                return false;
        if (IsTurn(edit) && (!PrepareTurns(edit, rgLayerPlans, spares) || !PrepareTurns(edit, rgChannelPlans, spares)))
            return false;

        CSimpleTransform::TURN_SPARES kept;
        kept.rgImages.reserve(rgLayerPlans.size());
        kept.rgChannels.reserve(rgChannelPlans.size());

        // Nothing below can fail. The document's lock is held from the first plane put in to the last, since the
        // planes turned into displaced blocks are turned in between; each layer changes under its own lock too.
        std::lock_guard<std::recursive_mutex> docLock(pDoc->m_csLock);
        for (size_t i = 0; i < rgLayerPlans.size(); i++)
        {
            std::lock_guard<std::recursive_mutex> layerLock(rgLayers[i]->m_csLock);
            ApplyEdit(edit, rgLayerPlans, i);
        }
        for (size_t i = 0; i < rgChannelPlans.size(); i++)
            ApplyEdit(edit, rgChannelPlans, i);
        if (IsTurn(edit))
        {
            pDoc->m_sizeCavas = CSizeI(canvas.height, canvas.width);
            KeepDisplaced(rgLayerPlans, kept);
            KeepDisplaced(rgChannelPlans, kept);
            spares = std::move(kept);
        }
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
} // namespace

bool CSimpleTransform::RotateRight(CHalvicImage16* pImage)
{
    return EditPlane(pImage, EDIT::TURN_RIGHT, m_TurnSpares);
}

bool CSimpleTransform::RotateLeft(CHalvicImage16* pImage)
{
    return EditPlane(pImage, EDIT::TURN_LEFT, m_TurnSpares);
}

bool CSimpleTransform::FlipHorizon(CHalvicImage16* pImage)
{
    return EditPlane(pImage, EDIT::MIRROR_LEFT_RIGHT, m_TurnSpares);
}

bool CSimpleTransform::FlipVertical(CHalvicImage16* pImage)
{
    return EditPlane(pImage, EDIT::MIRROR_TOP_BOTTOM, m_TurnSpares);
}

bool CSimpleTransform::RotateRight(CChannel8* pChannel)
{
    return EditPlane(pChannel, EDIT::TURN_RIGHT, m_TurnSpares);
}

bool CSimpleTransform::RotateLeft(CChannel8* pChannel)
{
    return EditPlane(pChannel, EDIT::TURN_LEFT, m_TurnSpares);
}

bool CSimpleTransform::FlipHorizon(CChannel8* pChannel)
{
    return EditPlane(pChannel, EDIT::MIRROR_LEFT_RIGHT, m_TurnSpares);
}

bool CSimpleTransform::FlipVertical(CChannel8* pChannel)
{
    return EditPlane(pChannel, EDIT::MIRROR_TOP_BOTTOM, m_TurnSpares);
}

bool CSimpleTransform::RotateRight(COVDoc* pDoc)
{
    return EditDocument(pDoc, EDIT::TURN_RIGHT, m_TurnSpares);
}

bool CSimpleTransform::RotateLeft(COVDoc* pDoc)
{
    return EditDocument(pDoc, EDIT::TURN_LEFT, m_TurnSpares);
}

bool CSimpleTransform::FlipHorizon(COVDoc* pDoc)
{
    return EditDocument(pDoc, EDIT::MIRROR_LEFT_RIGHT, m_TurnSpares);
}

bool CSimpleTransform::FlipVertical(COVDoc* pDoc)
{
    return EditDocument(pDoc, EDIT::MIRROR_TOP_BOTTOM, m_TurnSpares);
}
