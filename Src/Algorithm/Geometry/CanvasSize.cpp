// The canvas-size change and the base-layer change. The new bottom image and the moved selection are made before
// the document changes, so false always leaves it as it was.
#include "Src/Algorithm/Geometry/SimpleTransform.h"

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Src/Algorithm/Geometry/PlacePlane.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace
{
// The fill a base-layer change passes on; never seen, since the new picture is the whole canvas.
const CPixel16 OPAQUE_BLACK(0, 0, 0);

// pt moved by ptBy, false when that leaves the int range.
bool Moved(const CPointI& pt, const CPointI& ptBy, CPointI* pOut)
{
    const int64_t x = int64_t(pt.x) + ptBy.x, y = int64_t(pt.y) + ptBy.y;
    constexpr int64_t MIN = std::numeric_limits<int>::min(), MAX = std::numeric_limits<int>::max();
    if (x < MIN || x > MAX || y < MIN || y > MAX)
        return false;
    *pOut = CPointI(int(x), int(y));
    return true;
}

bool ResizeCanvas(COVDoc* pDoc, CSizeI sizeNew, CPointI ptOffset, CPixel16 pixFill, const CHalvicImage16* pSrcImage)
{
    if (pDoc->GetLayerCount() < 1 || sizeNew.width < 1 || sizeNew.height < 1)
        return false;
    if (sizeNew == pDoc->m_sizeCavas && pSrcImage == nullptr)
        return true;
    for (const std::shared_ptr<COVLayer>& pLayer : pDoc->m_rgpLayers)
        if (!pLayer)
            return false;
    if (pSrcImage != nullptr &&
        (pSrcImage->m_pBits == nullptr || pSrcImage->m_nWidth != uint32_t(sizeNew.width) ||
         pSrcImage->m_nHeight != uint32_t(sizeNew.height)))
        return false;
    // Every new offset, the new bottom image and the moved selection first, reading the document without its lock
    // (only this thread changes it): up to the commit the document is untouched.
    std::vector<CPointI> rgLayerOffsets(pDoc->m_rgpLayers.size()), rgMaskOffsets(pDoc->m_rgpMasks.size());
    for (size_t i = 1; i < pDoc->m_rgpLayers.size(); i++)
        if (!Moved(pDoc->m_rgpLayers[i]->m_ptOffset, ptOffset, &rgLayerOffsets[i]))
            return false;
    for (size_t i = 0; i < pDoc->m_rgpMasks.size(); i++)
        if (pDoc->m_rgpMasks[i] && !Moved(pDoc->m_rgpMasks[i]->m_ptOffset, ptOffset, &rgMaskOffsets[i]))
            return false;
    COVLayer& bottom = *pDoc->m_rgpLayers[0];
    CHalvicImage16 base;
    const bool bBase = pSrcImage != nullptr ? base.DuplicateFrom(pSrcImage)
                                            : PlacePlane(bottom.m_Bmp, ptOffset, sizeNew, pixFill, &base);
    if (!bBase)
        return false;
    CChannel8 selection;
    const bool bSelection = pDoc->m_chSelection.m_pBits != nullptr;
    if (bSelection && !PlacePlane(pDoc->m_chSelection, ptOffset, sizeNew, uint8_t(0), &selection))
        return false;

    // Commit: nothing below can fail.
    std::lock_guard<std::recursive_mutex> docLock(pDoc->m_csLock);
    {
        std::lock_guard<std::recursive_mutex> layerLock(bottom.m_csLock);
        SwapPlanes(bottom.m_Bmp, base);
    }
    for (size_t i = 1; i < pDoc->m_rgpLayers.size(); i++)
    {
        COVLayer& layer = *pDoc->m_rgpLayers[i];
        std::lock_guard<std::recursive_mutex> layerLock(layer.m_csLock);
        layer.m_ptOffset = rgLayerOffsets[i];
    }
    for (size_t i = 0; i < pDoc->m_rgpMasks.size(); i++)
        if (pDoc->m_rgpMasks[i])
            pDoc->m_rgpMasks[i]->m_ptOffset = rgMaskOffsets[i];
    if (bSelection)
        SwapPlanes(pDoc->m_chSelection, selection);
    pDoc->m_sizeCavas = sizeNew;
    pDoc->SetContentChangedFlag();
    return true;
}
} // namespace

bool CSimpleTransform::CavasSize(COVDoc* pDoc, CSizeI sizeNew, CPointI ptOffset, CPixel16 pixFill,
                                 const CHalvicImage16* pSrcImage)
{
    if (pDoc == nullptr)
        return false;
    try
    {
        return ResizeCanvas(pDoc, sizeNew, ptOffset, pixFill, pSrcImage);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool CSimpleTransform::ChangeBaseLayer(COVDoc* pDoc, const CHalvicImage16* pImage)
{
    if (pDoc == nullptr || pImage == nullptr || pImage->m_pBits == nullptr)
        return false;
    const CSizeI sizeImage(int(pImage->m_nWidth), int(pImage->m_nHeight));
    // Integer division rounds toward zero: a picture one pixel wider than the canvas moves nothing that way.
    const CPointI ptOffset((sizeImage.width - pDoc->m_sizeCavas.width) / 2,
                           (sizeImage.height - pDoc->m_sizeCavas.height) / 2);
    return CavasSize(pDoc, sizeImage, ptOffset, OPAQUE_BLACK, pImage);
}
