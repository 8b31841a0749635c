// The resize algorithm's run: the record check, the method dispatch and the document pass. A document is changed
// only once every layer and the selection have been scaled into new planes, which are then swapped in under the
// document's lock, so a failure at any layer leaves the document exactly as it was (layer ids and objects included).
#include "Src/Algorithm/Resize/ImageSize.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Src/Algorithm/Framework/ParamRecord.h"
#include "Src/Algorithm/Resize/2XEnlarge.h"

#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
// A record must hold the size, the target width and height and the method to be run.
constexpr uint16_t MIN_RECORD_SIZE = offsetof(CImageSize::_PARAM_, m_pDoc);
// A record shorter than this holds no whole document pointer; its partial bytes are never used.
constexpr uint16_t POINTER_RECORD_SIZE = offsetof(CImageSize::_PARAM_, m_bEnhance);
// Range of m_nQuality and m_nSharpen.
constexpr int32_t PERCENT_MAX = 100;
// Progress of the document pass: the layers share 0..80, the selection ends at 80 and the saved masks at 90.
constexpr int LAYER_PROGRESS_END = 80;
constexpr int SELECTION_PROGRESS = 80;
constexpr int MASK_PROGRESS = 90;
constexpr int FULL_PROGRESS = 100;

// Side scaled by a ratio, rounded half up and cut toward zero (offsets may be negative).
int ScaleRounded(int n, double dRatio)
{
    return static_cast<int>(n * dRatio + 0.5);
}

// A scaled layer or mask side: at least one pixel, so a tiny layer of a strongly reduced document survives.
int ScaleSide(uint32_t n, double dRatio)
{
    const int nSide = ScaleRounded(static_cast<int>(n), dRatio);
    return nSide < 1 ? 1 : nSide;
}

} // namespace

bool CImageSize::DoAlgorithm()
{
    const uint16_t nSize = ParamRecordSize(m_pParam);
    if (nSize < MIN_RECORD_SIZE)
        return false;
    _PARAM_ param;
    param.m_nQuality = m_Param.m_nQuality;
    param.m_nSharpen = m_Param.m_nSharpen;
    if (!CopyParamRecord(param, m_pParam))
        return false;
    if (nSize < POINTER_RECORD_SIZE)
        param.m_pDoc = nullptr;
    constexpr uint32_t MAX_SIDE = static_cast<uint32_t>(std::numeric_limits<int>::max());
    if (param.m_nNewWidth < 1 || param.m_nNewHeight < 1 || param.m_nNewWidth > MAX_SIDE ||
        param.m_nNewHeight > MAX_SIDE || param.m_nMethod < METHOD_NEAREST || param.m_nMethod > METHOD_X2 ||
        param.m_nQuality < 0 || param.m_nQuality > PERCENT_MAX || param.m_nSharpen < 0 ||
        param.m_nSharpen > PERCENT_MAX)
        return false;
    const int nWidth = static_cast<int>(param.m_nNewWidth), nHeight = static_cast<int>(param.m_nNewHeight);
    if (param.m_pDoc == nullptr && !ValidArguments(m_pSrcImage, m_pDstImage, nWidth, nHeight))
        return false;
    m_Param = param;
    m_nSubProgStart = 0;
    m_nSubProgEnd = FULL_PROGRESS;
    if (m_Param.m_pDoc == nullptr)
        return ResizeImage(m_pSrcImage, m_pDstImage, nWidth, nHeight);
    try
    {
        return ResizeDocument(m_Param.m_pDoc);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool CImageSize::ResizeImage(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight)
{
    switch (m_Param.m_nMethod)
    {
    case METHOD_NEAREST: return NearResize(pSrc, pDst, nWidth, nHeight);
    case METHOD_FAST_BILINEAR: return FastBilinearResize(pSrc, pDst, nWidth, nHeight);
    case METHOD_BICUBIC: return BicubicResize(pSrc, pDst, nWidth, nHeight, CUBIC_B, CUBIC_C);
    case METHOD_ADVANCED: return AdvancedResize(pSrc, pDst, nWidth, nHeight);
    case METHOD_X2: return X2Enlarge(pSrc, pDst);
    default: return false;
    }
}

bool CImageSize::ResizeChannel(const CChannel8* pSrc, CChannel8* pDst, int nWidth, int nHeight)
{
    return pSrc != nullptr && pDst != nullptr && pSrc != pDst &&
           ChannelFastResample(pSrc, pDst, nWidth, nHeight, 0, 0, -1, -1);
}

bool CImageSize::X2Enlarge(const CHalvicImage16* pSrc, CHalvicImage16* pDst)
{
    C2XEnlarge x2;
    // The enlarger only reads its source.
    x2.m_pSrcImage = const_cast<CHalvicImage16*>(pSrc);
    x2.m_pDstImage = pDst;
    x2.SetProgressInfo(this, m_nSubProgStart, m_nSubProgEnd);
    return x2.DoAlgorithm();
}

bool CImageSize::ResizeDocument(COVDoc* pDoc)
{
    const int nWidth = static_cast<int>(m_Param.m_nNewWidth), nHeight = static_cast<int>(m_Param.m_nNewHeight);
    if (pDoc->m_sizeCavas.width == nWidth && pDoc->m_sizeCavas.height == nHeight)
        return true;
    if (pDoc->m_sizeCavas.width < 1 || pDoc->m_sizeCavas.height < 1)
        return false;
    const double rx = static_cast<double>(nWidth) / pDoc->m_sizeCavas.width;
    const double ry = static_cast<double>(nHeight) / pDoc->m_sizeCavas.height;

    // Every layer scaled into a new image first; the document is not touched until all of them and the selection
    // are ready.
    const int nLayers = pDoc->GetLayerCount();
    const int nSlice = nLayers > 0 ? LAYER_PROGRESS_END / nLayers : 0;
    std::vector<std::unique_ptr<CHalvicImage16>> rgpScaled(static_cast<size_t>(nLayers));
    std::vector<CPointI> rgOffsets(static_cast<size_t>(nLayers));
    for (int i = 0; i < nLayers; i++)
    {
        const std::shared_ptr<COVLayer>& pLayer = pDoc->m_rgpLayers[static_cast<size_t>(i)];
        if (!pLayer)
            return false;
        m_nSubProgStart = nSlice * i;
        m_nSubProgEnd = nSlice * (i + 1);
        rgOffsets[i] = pLayer->m_ptOffset;
        rgpScaled[i] = std::make_unique<CHalvicImage16>();
        // A layer without pixels stays without pixels.
        if (pLayer->m_Bmp.m_pBits == nullptr)
            continue;
        int nLayerWidth = nWidth, nLayerHeight = nHeight;
        if (i > 0)
        {
            nLayerWidth = ScaleSide(pLayer->m_Bmp.m_nWidth, rx);
            nLayerHeight = ScaleSide(pLayer->m_Bmp.m_nHeight, ry);
            rgOffsets[i] = CPointI(ScaleRounded(pLayer->m_ptOffset.x, rx), ScaleRounded(pLayer->m_ptOffset.y, ry));
        }
        if (!ResizeImage(&pLayer->m_Bmp, rgpScaled[i].get(), nLayerWidth, nLayerHeight))
            return false;
    }
    SetProgress(SELECTION_PROGRESS);
    CChannel8 selection;
    const bool bSelection = pDoc->m_chSelection.m_pBits != nullptr;
    if (bSelection && !ResizeChannel(&pDoc->m_chSelection, &selection, nWidth, nHeight))
        return false;

    {
        std::lock_guard<std::recursive_mutex> docLock(pDoc->m_csLock);
        for (int i = 0; i < nLayers; i++)
        {
            COVLayer& layer = *pDoc->m_rgpLayers[static_cast<size_t>(i)];
            std::lock_guard<std::recursive_mutex> layerLock(layer.m_csLock);
            if (rgpScaled[i]->m_pBits != nullptr)
                SwapPlanes(layer.m_Bmp, *rgpScaled[i]);
            layer.m_ptOffset = rgOffsets[i];
        }
        pDoc->m_sizeCavas = CSizeI(nWidth, nHeight);
        if (bSelection)
            SwapPlanes(pDoc->m_chSelection, selection);
    }
    SetProgress(MASK_PROGRESS);

    // Saved masks one by one; the first that cannot be scaled ends the pass, and the resize still stands.
    for (const std::shared_ptr<SEL_MASK>& pMask : pDoc->m_rgpMasks)
    {
        if (!pMask)
            break;
        CChannel8 mask;
        if (!ResizeChannel(&pMask->m_chMask, &mask, ScaleSide(pMask->m_chMask.m_nWidth, rx),
                           ScaleSide(pMask->m_chMask.m_nHeight, ry)))
            break;
        std::lock_guard<std::recursive_mutex> docLock(pDoc->m_csLock);
        SwapPlanes(pMask->m_chMask, mask);
        pMask->m_ptOffset = CPointI(ScaleRounded(pMask->m_ptOffset.x, rx), ScaleRounded(pMask->m_ptOffset.y, ry));
    }
    pDoc->SetContentChangedFlag();
    return true;
}
