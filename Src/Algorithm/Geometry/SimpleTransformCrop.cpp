// Rectangular crops of images, channels and documents. A document crop cuts every kept layer, the selection and
// every kept saved mask into new planes before it changes the document, so false always leaves it as it was.
#include "Src/Algorithm/Geometry/SimpleTransform.h"

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Src/Algorithm/Geometry/PlacePlane.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace
{
// A layer or saved mask stays only when its overlap with the crop spans at least this many columns and rows.
constexpr int64_t MIN_KEPT_OVERLAP = 2;

template <class PLANE>
bool CropPlane(PLANE* pPlane, CRectI rc)
{
    if (pPlane == nullptr || pPlane->m_pBits == nullptr)
        return false;
    if (!OrderedInsidePlane(rc, pPlane->m_nWidth, pPlane->m_nHeight, &rc))
        return false;
    PLANE cut;
    if (!CopyWindow(*pPlane, rc, &cut))
        return false;
    SwapPlanes(*pPlane, cut);
    return true;
}

// The cut of one layer or saved mask: its plane cut to the overlap, and its offset in the cropped canvas.
template <class PLANE>
struct CUT
{
    PLANE* pPlane = nullptr;
    CPointI* pOffset = nullptr;
    CPointI ptNew;
    std::unique_ptr<PLANE> pCut;
};

// Plans the cut of a plane at *pOffset against the crop rectangle rc (canvas coordinates): false when it is to be
// removed, else the overlap (in the plane's own coordinates) is cut into a new plane, which may fail (pbFailed).
template <class PLANE>
bool CutToCrop(PLANE* pPlane, CPointI* pOffset, const CRectI& rc, CUT<PLANE>* pCut, bool* pbFailed)
{
    if (pPlane->m_pBits == nullptr)
        return false;
    const int64_t nLeft = std::max<int64_t>(rc.x, pOffset->x);
    const int64_t nTop = std::max<int64_t>(rc.y, pOffset->y);
    const int64_t nRight = std::min<int64_t>(int64_t(rc.x) + rc.width, int64_t(pOffset->x) + pPlane->m_nWidth);
    const int64_t nBottom = std::min<int64_t>(int64_t(rc.y) + rc.height, int64_t(pOffset->y) + pPlane->m_nHeight);
    if (nRight - nLeft < MIN_KEPT_OVERLAP || nBottom - nTop < MIN_KEPT_OVERLAP)
        return false;
    pCut->pPlane = pPlane;
    pCut->pOffset = pOffset;
    // The overlap lies inside rc, so these fit in int.
    pCut->ptNew = CPointI(int(nLeft - rc.x), int(nTop - rc.y));
    pCut->pCut = std::make_unique<PLANE>();
    const CRectI rcOwn(int(nLeft - pOffset->x), int(nTop - pOffset->y), int(nRight - nLeft), int(nBottom - nTop));
    *pbFailed = !CopyWindow(*pPlane, rcOwn, pCut->pCut.get());
    return true;
}

template <class PLANE>
void ApplyCut(CUT<PLANE>& cut)
{
    SwapPlanes(*cut.pPlane, *cut.pCut);
    *cut.pOffset = cut.ptNew;
}

bool CropDocument(COVDoc* pDoc, CRectI rc)
{
    const CSizeI canvas = pDoc->m_sizeCavas;
    if (!OrderedInsidePlane(rc, canvas.width, canvas.height, &rc))
        return false;
    if (rc == CRectI(0, 0, canvas.width, canvas.height))
        return true;
    // Every cut is made first, reading the document without its lock (only this thread changes it): up to the commit
    // below the document is untouched.
    std::vector<std::shared_ptr<COVLayer>> rgKept, rgRemoved;
    std::vector<CUT<CHalvicImage16>> rgLayerCuts;
    int nKeptBelowCurrent = 0;
    bool bFailed = false;
    for (size_t i = 0; i < pDoc->m_rgpLayers.size() && !bFailed; i++)
    {
        const std::shared_ptr<COVLayer>& pLayer = pDoc->m_rgpLayers[i];
        if (!pLayer)
            return false;
        CUT<CHalvicImage16> cut;
        if (!CutToCrop(&pLayer->m_Bmp, &pLayer->m_ptOffset, rc, &cut, &bFailed))
        {
            rgRemoved.push_back(pLayer);
            continue;
        }
        rgKept.push_back(pLayer);
        rgLayerCuts.push_back(std::move(cut));
        if (int(i) < pDoc->m_nCurLayer)
            nKeptBelowCurrent++;
    }
    if (bFailed || rgKept.empty())
        return false;

    CChannel8 selection;
    const bool bSelection = pDoc->m_chSelection.m_pBits != nullptr;
    if (bSelection && !PlacePlane(pDoc->m_chSelection, CPointI(-rc.x, -rc.y), CSizeI(rc.width, rc.height),
                                  uint8_t(0), &selection))
        return false;
    const bool bSelectionLeft =
        bSelection && std::any_of(selection.m_pBits, selection.m_pBits + selection.m_nbyteSize,
                                  [](uint8_t v) { return v != 0; });

    std::vector<std::shared_ptr<SEL_MASK>> rgKeptMasks;
    std::vector<CUT<CChannel8>> rgMaskCuts;
    for (const std::shared_ptr<SEL_MASK>& pMask : pDoc->m_rgpMasks)
    {
        CUT<CChannel8> cut;
        if (!pMask || !CutToCrop(&pMask->m_chMask, &pMask->m_ptOffset, rc, &cut, &bFailed))
            continue;
        if (bFailed)
            return false;
        rgKeptMasks.push_back(pMask);
        rgMaskCuts.push_back(std::move(cut));
    }

    // Commit: nothing below can fail (the vectors are moved, not copied).
    std::lock_guard<std::recursive_mutex> docLock(pDoc->m_csLock);
    for (size_t i = 0; i < rgKept.size(); i++)
    {
        std::lock_guard<std::recursive_mutex> layerLock(rgKept[i]->m_csLock);
        ApplyCut(rgLayerCuts[i]);
    }
    // A removed layer loses its pixels, as a deleted one does, so holders of a stale reference see it empty.
    for (const std::shared_ptr<COVLayer>& pLayer : rgRemoved)
        pLayer->Free();
    pDoc->m_rgpLayers = std::move(rgKept);
    pDoc->m_nCurLayer = std::min(nKeptBelowCurrent, pDoc->GetLayerCount() - 1);
    if (bSelectionLeft)
        SwapPlanes(pDoc->m_chSelection, selection);
    else
        pDoc->m_chSelection.Free();
    for (CUT<CChannel8>& cut : rgMaskCuts)
        ApplyCut(cut);
    pDoc->m_rgpMasks = std::move(rgKeptMasks);
    pDoc->m_sizeCavas = CSizeI(rc.width, rc.height);
    return true;
}
} // namespace

bool CSimpleTransform::Crop(CHalvicImage16* pImage, CRectI rc)
{
    return CropPlane(pImage, rc);
}

bool CSimpleTransform::Crop(CChannel8* pChannel, CRectI rc)
{
    return CropPlane(pChannel, rc);
}

bool CSimpleTransform::Crop(COVDoc* pDoc, CRectI rc)
{
    if (pDoc == nullptr)
        return false;
    try
    {
        return CropDocument(pDoc, rc);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
