// Layered document: the layer stack, compositing, merging and deep copies.
#include "Lib/ImageCore/Document/OVDoc.h"

#include <algorithm>
#include <functional>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/ImageCore/Document/LayerFactory.h"
#include "Lib/ImageCore/Pixel/BlendMode.h"
#include "Lib/ImageCore/StripRunner.h"

namespace
{
// Full 16-bit alpha as int64_t, so that products such as at * FULL are computed in 64 bits: 65535
// * 65535 is 4294836225, more than a 32-bit int holds.
constexpr int64_t FULL = 65535;

bool IsEmptyBox(const CRectI& rc)
{
    return rc.width <= 0 || rc.height <= 0;
}
} // namespace

COVDoc::~COVDoc()
{
    Free();
}

// Empties the document but keeps the canvas size and the path. The destructor and DuplicateFrom
// both come through here.
void COVDoc::Free()
{
    std::lock_guard<std::recursive_mutex> lock(m_csLock);
    m_rgpLayers.clear();
    m_rgpMasks.clear();
    m_chSelection.Free();
    m_bChanged = 0;
    // The pending flag has just been cleared, so this mark alone makes the next TakeChangedArea
    // return false; without it a caller would take the empty area as the full extent of the
    // change.
    m_bWholeChangeTaken = true;
    m_rcChangedArea = CRectI();
    m_nCurLayer = -1;
}

// Drops the layers only: the selection and the masks stay. The change state is reset as in Free.
void COVDoc::FreeLayers()
{
    std::lock_guard<std::recursive_mutex> lock(m_csLock);
    m_rgpLayers.clear();
    m_bChanged = 0;
    m_bWholeChangeTaken = true;
    m_rcChangedArea = CRectI();
    m_nCurLayer = -1;
}

// Collects changed rectangles into one enclosing rectangle until TakeChangedArea fetches it. An
// empty rcArea adds nothing to the rectangle but still raises the flag.
void COVDoc::SetAreaChangedFlag(const CRectI& rcArea)
{
    if (rcArea.width > 0 && rcArea.height > 0)
    {
        if (m_rcChangedArea.width > 0 && m_rcChangedArea.height > 0)
            EnlargeRect(&m_rcChangedArea, rcArea.Left(), rcArea.Top(), rcArea.Right(), rcArea.Bottom());
        else
            m_rcChangedArea = rcArea;
    }
    // The flag is raised only from 0, so a pending CHANGED_WHOLE is not reduced to CHANGED_AREA.
    uint8_t nNone = 0;
    m_bChanged.compare_exchange_strong(nNone, CHANGED_AREA);
}

// Clears the flag and tells whether a change was pending. A whole change leaves its mark in
// m_bWholeChangeTaken, from which TakeChangedArea later learns that the area is not enough.
bool COVDoc::TakeContentChangedFlag()
{
    // A whole change is remembered before its flag is cleared, so whoever sees the flag cleared also sees the mark.
    uint8_t n = m_bChanged.load();
    // A failed exchange reloads n, so the test runs again on the new value: a flag that rises from
    // CHANGED_AREA to CHANGED_WHOLE in between still leaves its mark.
    do
    {
        if (n == CHANGED_WHOLE)
            m_bWholeChangeTaken = true;
    } while (!m_bChanged.compare_exchange_weak(n, 0));
    return n != 0;
}

// Hands out the collected area and resets it. True means the area alone describes the change; on
// false the caller has to treat the whole document as changed. The flag itself is left for
// TakeContentChangedFlag to clear.
bool COVDoc::TakeChangedArea(CRectI* pArea)
{
    // The flag is read before the mark, the reverse of the order in which TakeContentChangedFlag
    // writes them. Read the other way round, a whole change taken between the two reads would show
    // neither.
    const bool bWholeFlagged = m_bChanged.load() == CHANGED_WHOLE;
    const bool bWholeTaken = m_bWholeChangeTaken.exchange(false);
    *pArea = m_rcChangedArea;
    m_rcChangedArea = CRectI();
    return !bWholeFlagged && !bWholeTaken;
}

// Each Lock(true) needs a Lock(false) on the same thread. The mutex is recursive, so methods that
// lock for themselves, such as DeleteLayer, may be called in between.
void COVDoc::Lock(bool bEnter)
{
    if (bEnter)
        m_csLock.lock();
    else
        m_csLock.unlock();
}

// Returns null for an index outside the stack, including the -1 of a document without layers. The
// shared pointer keeps the layer object alive after it leaves the stack, but DeleteLayer and
// MergeDownLayer empty its contents all the same. No lock is taken here.
std::shared_ptr<COVLayer> COVDoc::GetLayer(int i) const
{
    if (i < 0 || i >= GetLayerCount())
        return nullptr;
    return m_rgpLayers[size_t(i)];
}

std::shared_ptr<COVLayer> COVDoc::GetCurLayer() const
{
    if (m_rgpLayers.empty())
        return nullptr;
    CORE_ASSERT(m_nCurLayer >= 0 && m_nCurLayer < int(m_rgpLayers.size()));
    return GetLayer(m_nCurLayer);
}

// The pointer leads into the layer and does not keep it alive, so it is good only while the
// document holds that layer.
CHalvicImage16* COVDoc::GetCurImage() const
{
    std::shared_ptr<COVLayer> pLayer = GetLayer(m_nCurLayer);
    return pLayer ? &pLayer->m_Bmp : nullptr;
}

CChannel8* COVDoc::GetCurSelection()
{
    return m_chSelection.m_pBits ? &m_chSelection : nullptr;
}

// Clamps to the stack, the lower bound first: with no layers, i becomes 0 and then -1, the value
// for no current layer. The change flag is raised only when the index really changes.
void COVDoc::SetCurLayer(int i)
{
    if (i < 0)
        i = 0;
    if (i >= GetLayerCount())
        i = GetLayerCount() - 1;
    if (i != m_nCurLayer)
    {
        m_nCurLayer = i;
        m_bChanged = 1;
    }
}

// Looks for the layer that owns this very image object; an equal copy elsewhere gives -1.
int COVDoc::GetLayerIndexByImage(const CHalvicImage16* pImage) const
{
    for (size_t i = 0; i < m_rgpLayers.size(); ++i)
        if (m_rgpLayers[i] && &m_rgpLayers[i]->m_Bmp == pImage)
            return int(i);
    return -1;
}

// Compares addresses without dereferencing pLayer, so a pointer to a layer that is already gone
// may be passed.
bool COVDoc::IsValidLayer(const COVLayer* pLayer) const
{
    if (!pLayer)
        return false;
    for (const auto& p : m_rgpLayers)
        if (p.get() == pLayer)
            return true;
    return false;
}

// Adds a copy of the image and returns its position counted from 1, or 0 on failure. With nAfter 0
// in a stack of three the layer goes to index 1 and the result is 2. The first layer also sets the
// canvas size and clears the path.
int COVDoc::AddImageLayer(const CHalvicImage16* pImage, const wchar_t* pszName, int nAfter)
{
    std::shared_ptr<COVLayer> pLayer = CreateLayerByClassID(LAYER_CLASS_IMAGE);
    // The pixels are copied before the lock is taken, so other threads are not held up by the
    // copy.
    if (!pLayer || !pImage || !pLayer->m_Bmp.DuplicateFrom(pImage))
        return 0;
    sscpy(pLayer->m_szName, LAYER_NAME_LEN, pszName);
    const int nWidth = int(pImage->m_nWidth), nHeight = int(pImage->m_nHeight);
    // The render thread reads the layer vector (the layer list's rows) under the document's lock.
    std::lock_guard<std::recursive_mutex> lock(m_csLock);
    try
    {
        if (m_rgpLayers.empty())
        {
            pLayer->m_bFloating = 0;
            pLayer->m_ptOffset = CPointI(0, 0);
            m_rgpLayers.push_back(pLayer);
            m_sizeCavas = CSizeI(nWidth, nHeight);
            m_szPath[0] = 0;
            m_nCurLayer = 0;
            return 1;
        }
        pLayer->m_bFloating = 1;
        pLayer->m_bVisible = 1;
        // Centred; a larger image gets a negative offset, rounded toward minus infinity.
        pLayer->m_ptOffset = CPointI((m_sizeCavas.width - nWidth) >> 1, (m_sizeCavas.height - nHeight) >> 1);
        // An nAfter outside the stack puts the layer on top.
        if (nAfter < 0 || nAfter >= GetLayerCount())
        {
            m_rgpLayers.push_back(pLayer);
            m_bChanged = 1;
            SetCurLayer(GetLayerCount() - 1);
            return GetLayerCount();
        }
        m_rgpLayers.insert(m_rgpLayers.begin() + nAfter + 1, pLayer);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    // Set explicitly because SetCurLayer may find nothing to change: with layer 1 current and
    // nAfter 0, the new layer takes index 1 and the current index stays the same.
    m_bChanged = 1;
    SetCurLayer(nAfter + 1);
    return nAfter + 2;
}

void COVDoc::DeleteLayer(int i)
{
    std::lock_guard<std::recursive_mutex> lock(m_csLock);
    if (i < 0 || i >= GetLayerCount())
        return;
    // Empties the layer for everyone who still holds a shared pointer to it, not just for the
    // stack.
    m_rgpLayers[size_t(i)]->Free();
    m_rgpLayers.erase(m_rgpLayers.begin() + i);
    // Removing a layer below the current one shifts the current one down, so the index follows it.
    if (i < m_nCurLayer)
        --m_nCurLayer;
    else if (i == m_nCurLayer)
    {
        // Force the clamp even when the index itself does not change.
        const int nCur = m_nCurLayer;
        // The clamp never yields -2, so SetCurLayer is sure to store its result: deleting the
        // current top layer of three turns 2 into 1, deleting the only layer gives -1.
        m_nCurLayer = -2;
        SetCurLayer(nCur);
    }
    m_bChanged = 1;
}

namespace
{
// Canvas rows a strip of flattening or compositing takes: enough work to outweigh handing it to a helper.
constexpr int ROWS_PER_STRIP = 64;

// Composites the layer's rows that land on destination rows nTop .. nBottom - 1 (see MergeLayerToBitmap).
void MergeLayerRows(CHalvicImage16* pDest, const COVLayer* pLayer, CSizeI sizeCanvas, int nTop, int nBottom)
{
    const int nRight = std::min(sizeCanvas.width, int(pDest->m_nWidth));
    nBottom = std::min({nBottom, sizeCanvas.height, int(pDest->m_nHeight)});
    const CHalvicImage16& img = pLayer->m_Bmp;
    // Columns and rows here count in the layer's own pixels: an offset of -10 starts at column 10,
    // the first one on the canvas.
    const int x0 = std::max(0, -pLayer->m_ptOffset.x);
    const int x1 = std::min(int(img.m_nWidth), nRight - pLayer->m_ptOffset.x);
    // With a y offset of 20, a strip of destination rows 64 to 127 takes layer rows 44 to 107, as
    // far as the layer has them.
    const int r0 = std::max(0, nTop - pLayer->m_ptOffset.y);
    const int r1 = std::min(int(img.m_nHeight), nBottom - pLayer->m_ptOffset.y);
    const int nOpacity = pLayer->m_nOpacity;
    const int nMode = pLayer->m_nBlendMode;
    for (int r = r0; r < r1 && x0 < x1; ++r)
    {
        const CPixel16* pS = img.GetBuffer(x0, r);
        CPixel16* pD = pDest->GetBuffer(x0 + pLayer->m_ptOffset.x, r + pLayer->m_ptOffset.y);
        for (int c = x0; c < x1; ++c, ++pS, ++pD)
        {
            CPixel16 pxB;
            BlendPixel(pD, pS, &pxB, nMode);
            // The weight runs from 0 to 255. Alpha 65535 at opacity 128 gives 128, which moves the
            // destination half of the way to the blended colour. The destination's alpha is not
            // written.
            const int w = ((pS->a >> 8) * nOpacity) / 255;
            pD->r = uint16_t(pD->r + (((int(pxB.r) - pD->r) * w) >> 8));
            pD->g = uint16_t(pD->g + (((int(pxB.g) - pD->g) * w) >> 8));
            pD->b = uint16_t(pD->b + (((int(pxB.b) - pD->b) * w) >> 8));
        }
    }
}

} // namespace

// Draws the layer whether or not it is visible; the caller decides that. Strips cover separate
// destination rows, so they never write the same pixel.
void COVDoc::MergeLayerToBitmap(CHalvicImage16* pDest, const COVLayer* pLayer) const
{
    if (!pDest || !pDest->m_pBits || !pLayer || !pLayer->m_Bmp.m_pBits)
        return;
    // Positions outside the canvas or outside the destination are skipped.
    RunRowBands(int(pDest->m_nHeight), ROWS_PER_STRIP, [&](int nTop, int nBottom) {
        MergeLayerRows(pDest, pLayer, m_sizeCavas, nTop, nBottom);
        return true;
    });
}

// Creates pDest at canvas size and draws the stack from index 0 upwards. With bVisibleOnly false,
// hidden layers are drawn too.
bool COVDoc::GetFlatImage(CHalvicImage16* pDest, bool bVisibleOnly, CPixel16 pxBackground) const
{
    if (!pDest || m_sizeCavas.width <= 0 || m_sizeCavas.height <= 0 ||
        !pDest->Create(uint32_t(m_sizeCavas.width), uint32_t(m_sizeCavas.height)))
        return false;
    // Each strip of rows is filled and takes every layer in turn while it is in the cache.
    return RunRowBands(int(pDest->m_nHeight), ROWS_PER_STRIP, [&](int nTop, int nBottom) {
        // One fill covers all rows of the strip, which relies on rows lying back to back in
        // memory.
        std::fill(pDest->GetBuffer(0, nTop), pDest->GetBuffer(0, nTop) + size_t(nBottom - nTop) * pDest->m_nWidth,
                  pxBackground);
        for (const auto& pLayer : m_rgpLayers)
        {
            CORE_ASSERT(pLayer);
            if (pLayer && pLayer->m_Bmp.m_pBits && (pLayer->m_bVisible || !bVisibleOnly))
                MergeLayerRows(pDest, pLayer.get(), m_sizeCavas, nTop, nBottom);
        }
        return true;
    });
}

// Merges layer i into the one below. An index with nothing below it, or outside the stack, counts
// as done. The result is built in a new layer and swapped in at the end, so a false return leaves
// the stack as it was.
bool COVDoc::MergeDownLayer(int i)
{
    if (i < 1 || i >= GetLayerCount())
        return true;
    std::shared_ptr<COVLayer> pUpper = m_rgpLayers[size_t(i)];
    std::shared_ptr<COVLayer> pLower = m_rgpLayers[size_t(i) - 1];
    const CRectI rcUpper = pUpper->GetBoundingBox();
    // If either layer has an empty box there is nothing to blend: that layer is deleted and the
    // other stays as it is.
    if (IsEmptyBox(rcUpper))
    {
        DeleteLayer(i);
        return true;
    }
    const CRectI rcLower =
        i == 1 ? CRectI(0, 0, int(pLower->m_Bmp.m_nWidth), int(pLower->m_Bmp.m_nHeight)) : pLower->GetBoundingBox();
    if (IsEmptyBox(rcLower))
    {
        DeleteLayer(i - 1);
        return true;
    }
    const CPointI ptU = pUpper->m_ptOffset, ptL = pLower->m_ptOffset;
    CRectI rcMerged = rcLower;
    if (i != 1)
    {
        // Boxes are relative to their layers, so the offsets bring them to canvas coordinates
        // before they are joined: an upper box 0 to 50 at offset 100 and a lower box 0 to 80 at
        // offset 30 give 30 to 150, a width of 120.
        const int nLeft = std::min(rcUpper.Left() + ptU.x, rcLower.Left() + ptL.x);
        const int nTop = std::min(rcUpper.Top() + ptU.y, rcLower.Top() + ptL.y);
        const int nRight = std::max(rcUpper.Right() + ptU.x, rcLower.Right() + ptL.x);
        const int nBottom = std::max(rcUpper.Bottom() + ptU.y, rcLower.Bottom() + ptL.y);
        rcMerged = CRectI(nLeft, nTop, nRight - nLeft, nBottom - nTop);
    }
    else
    {
        // Merging into the bottom layer keeps exactly its extent.
        rcMerged.x += ptL.x;
        rcMerged.y += ptL.y;
    }

    std::shared_ptr<COVLayer> pMerged = CreateLayerByClassID(LAYER_CLASS_IMAGE);
    if (!pMerged)
        return false;
    pMerged->m_bFloating = pLower->m_bFloating;
    pMerged->m_bVisible = pLower->m_bVisible;
    if (pLower->m_chMask.m_pBits && !pMerged->m_chMask.DuplicateFrom(&pLower->m_chMask))
        return false;
    pMerged->m_nBlendMode = pLower->m_nBlendMode;
    std::copy_n(pLower->m_szName, LAYER_NAME_LEN, pMerged->m_szName);
    pMerged->m_ptOffset = CPointI(rcMerged.x, rcMerged.y);
    if (!pMerged->m_Bmp.Create(uint32_t(rcMerged.width), uint32_t(rcMerged.height)))
        return false;

    // Both opacities go into the merged alpha, so the merged layer is drawn at full opacity and no pixel keeps
    // or loses an opacity twice.
    const CHalvicImage16& imgU = pUpper->m_Bmp;
    const CHalvicImage16& imgL = pLower->m_Bmp;
    const int64_t nOpU = pUpper->m_nOpacity, nOpL = pLower->m_nOpacity;
    const int nMode = pUpper->m_nBlendMode;
    // Each merged row depends only on its own rows of the two layers: the rows run in strips.
    auto mergeRows = [&](int nTop, int nBottom) {
        for (int row = nTop; row < nBottom; ++row)
        {
            const int Y = rcMerged.y + row;
            const int yu = Y - ptU.y, yl = Y - ptL.y;
            const bool bRowU = yu >= 0 && yu < int(imgU.m_nHeight);
            const bool bRowL = yl >= 0 && yl < int(imgL.m_nHeight);
            CPixel16* pM = pMerged->m_Bmp.GetBuffer(0, row);
            for (int col = 0; col < rcMerged.width; ++col, ++pM)
            {
                const int X = rcMerged.x + col;
                const int xu = X - ptU.x, xl = X - ptL.x;
                const bool bU = bRowU && xu >= 0 && xu < int(imgU.m_nWidth);
                const bool bL = bRowL && xl >= 0 && xl < int(imgL.m_nWidth);
                // The joined rectangle can have corners that neither layer reaches; they become
                // fully transparent.
                if (!bU && !bL)
                {
                    *pM = CPixel16(0, 0, 0, 0);
                    continue;
                }
                const CPixel16 L = bL ? imgL.GetPixel(xl, yl) : CPixel16();
                const CPixel16 P = bU ? imgU.GetPixel(xu, yu) : CPixel16();
                // Opacity scales the alpha: 65535 at opacity 128 gives 32896.
                const int64_t al = int64_t(L.a) * nOpL / 255;
                const int64_t at = int64_t(P.a) * nOpU / 255;
                // Past this test at is at least 1, so ao below is at least 1 too and can be
                // divided by.
                if (!bU || at <= 0)
                {
                    *pM = L;
                    pM->a = uint16_t(bL ? al : 0);
                    continue;
                }
                if (!bL)
                {
                    *pM = P;
                    pM->a = uint16_t(at);
                    continue;
                }
                CPixel16 B;
                BlendPixel(&L, &P, &B, nMode);
                // Alpha of the upper pixel over the lower, then the upper's share of the result.
                // Over an opaque lower pixel ao is 65535 and w equals at; with al and at both
                // 32896, ao is 49279 and w is 43747, about two thirds.
                const int64_t ao = (al * (FULL - at) + at * FULL) / FULL;
                const int64_t w = at * FULL / ao;
                // Adding 32767 rounds to nearest. As ao is never below at, w stays within 0 to
                // FULL and the result fits 16 bits.
                pM->r = uint16_t((B.r * w + L.r * (FULL - w) + 32767) / FULL);
                pM->g = uint16_t((B.g * w + L.g * (FULL - w) + 32767) / FULL);
                pM->b = uint16_t((B.b * w + L.b * (FULL - w) + 32767) / FULL);
                pM->a = uint16_t(ao);
            }
        }
        return true;
    };
    if (!RunRowBands(rcMerged.height, ROWS_PER_STRIP, mergeRows))
        return false;
    pMerged->m_nOpacity = 255;
    // The merged layer takes over the lower layer's ID, so a lookup by that ID finds it in the
    // same place.
    pMerged->m_nLayerID = pLower->m_nLayerID;

    {
        std::lock_guard<std::recursive_mutex> lock(m_csLock);
        try
        {
            // Inserting comes first because it alone can run out of memory, and then both layers
            // are still in place. For i = 2, the stack A, L, U becomes A, M, L, U, and the erase
            // below leaves A, M.
            m_rgpLayers.insert(m_rgpLayers.begin() + (i - 1), pMerged);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        m_rgpLayers.erase(m_rgpLayers.begin() + i, m_rgpLayers.begin() + i + 2);
    }
    // The local shared pointers still hold both layers after the erase; their contents are
    // released here, for other holders as well.
    pLower->Free();
    pUpper->Free();
    SetCurLayer(i - 1);
    return true;
}

// Deep copy. Null gives false and the document itself gives true, both without touching anything.
// Otherwise the old contents go first, so a later failure leaves a partial copy with no current
// layer.
bool COVDoc::DuplicateFrom(const COVDoc* pOther)
{
    if (!pOther || pOther == this)
        return pOther == this;
    Free();
    m_sizeCavas = pOther->m_sizeCavas;
    if (pOther->m_chSelection.m_pBits && !m_chSelection.DuplicateFrom(&pOther->m_chSelection))
        return false;
    try
    {
        for (const auto& pMask : pOther->m_rgpMasks)
        {
            auto pCopy = std::make_shared<SEL_MASK>();
            // A mask without a plane is valid and is copied without one.
            if (pMask->m_chMask.m_pBits && !pCopy->m_chMask.DuplicateFrom(&pMask->m_chMask))
                return false;
            pCopy->m_ptOffset = pMask->m_ptOffset;
            std::copy_n(pMask->m_szName, SEL_MASK_NAME_LEN, pCopy->m_szName);
            pCopy->m_sizeCavas = pMask->m_sizeCavas;
            if (pMask->m_Thumbnail.m_pBits && !pCopy->m_Thumbnail.DuplicateFrom(&pMask->m_Thumbnail))
                return false;
            m_rgpMasks.push_back(pCopy);
        }
        for (const auto& pLayer : pOther->m_rgpLayers)
        {
            // The copy is created from the source's class ID, so each layer keeps its kind.
            std::shared_ptr<COVLayer> pCopy = CreateLayerByClassID(pLayer->m_nClassID);
            if (!pCopy || !pCopy->DuplicateFrom(pLayer.get()))
                return false;
            m_rgpLayers.push_back(pCopy);
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_nCurLayer = pOther->m_nCurLayer;
    sscpy(m_szPath, DOC_PATH_LEN, pOther->m_szPath);
    return true;
}

int COVDoc::LoadFromFlatFile(const wchar_t* pszPath)
{
    // The :: is needed: without it the name would find this member, which hides the free function.
    return ::LoadFromFlatFile(this, pszPath);
}
