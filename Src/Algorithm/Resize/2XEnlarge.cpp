// The two-times enlarger: strips of 128 source rows on the helper pool, each enlarged three times and area-reduced
// to two times, writing only the destination rows it owns into one shared output image (disjoint rows, no lock).
#include "Src/Algorithm/Resize/2XEnlarge.h"

#include <algorithm>
#include <cstring>

#include "Lib/ImageCore/PlaneSwap.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Random.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Algorithm/Resize/X3Enlarge.h"

namespace
{
constexpr uint32_t SCALE = 2;
// The three-times strip's finishing stages: texture 40, deblurring 100 (three iterations), peaks and thin lines.
constexpr int32_t STRIP_TEXTURE = 40;
constexpr int32_t STRIP_DEBLUR = 100;
// The reduction from three to two times: full quality, sharpened by half to restore what the averaging softens.
constexpr int32_t REDUCE_QUALITY = 100;
constexpr int32_t REDUCE_SHARPEN = 50;
} // namespace

C2XEnlarge::C2XEnlarge() : m_uTextureSeed(CRandom::FreshSeed()) {}

C2XEnlarge::~C2XEnlarge() = default;

bool C2XEnlarge::CreateOutput(CHalvicImage16* pOut, uint32_t nWidth, uint32_t nHeight) const
{
    return pOut->Create(nWidth, nHeight);
}

bool C2XEnlarge::EnlargeStrip(const CHalvicImage16* pBlock, int nFirstRow, CHalvicImage16* pTwo) const
{
    CX3Enlarge x3;
    x3.m_Param.m_nFakeTexture = STRIP_TEXTURE;
    x3.m_Param.m_nDeblur = STRIP_DEBLUR;
    x3.m_Param.m_bPeakPixel = 1;
    x3.m_Param.m_bShrinkLine = 1;
    x3.m_uTextureSeed = CRandom::SubSeed(m_uTextureSeed, static_cast<uint32_t>(nFirstRow));
    CHalvicImage16 big;
    if (!x3.FracalX3Enlarge(pBlock, &big))
        return false;
    CImageSize reduce;
    reduce.m_Param.m_nQuality = REDUCE_QUALITY;
    reduce.m_Param.m_nSharpen = REDUCE_SHARPEN;
    return reduce.AverageScaleDown(&big, pTwo, static_cast<int>(SCALE * pBlock->m_nWidth),
                                   static_cast<int>(SCALE * pBlock->m_nHeight));
}

bool C2XEnlarge::DoAlgorithm()
{
    if (m_pSrcImage == nullptr || m_pSrcImage->m_pBits == nullptr || m_pDstImage == nullptr ||
        m_pDstImage == m_pSrcImage)
        return false;
    const uint32_t W = m_pSrcImage->m_nWidth, H = m_pSrcImage->m_nHeight;
    if (!X3SizeAccepted(W, std::min<uint32_t>(H, STRIP_ROWS)))
        return false;
    CHalvicImage16 out;
    if (!CreateOutput(&out, SCALE * W, SCALE * H))
        return false;
    // The strips write into out directly: no destination blocks are put back.
    CHalvicImage16* pDst = m_pDstImage;
    m_pDstImage = nullptr;
    m_pOutput = &out;
    const bool bOk = SplitToTasks(STRIP_OVERLAP, STRIP_ROWS) && RunTasks();
    m_pOutput = nullptr;
    m_pDstImage = pDst;
    if (!bOk)
        return false;
    SwapPlanes(*pDst, out);
    return true;
}

bool C2XEnlarge::DoProcess(ALGORITHM_TASK* pTask)
{
    // Nested strip runs on the worker clear the job's abort, so the request is asked for as it was ever made.
    if (CAlgorithmThread::WasJobAbortAskedHere())
        return true;
    CHalvicImage16 two;
    if (!EnlargeStrip(pTask->pSrcBlock, pTask->nSrcFrom, &two))
        return false;
    if (CAlgorithmThread::WasJobAbortAskedHere())
        return true;
    const int nFirst = static_cast<int>(SCALE) * pTask->nDstFrom, nEnd = static_cast<int>(SCALE) * pTask->nDstTo;
    const int nOffset = static_cast<int>(SCALE) * pTask->nSrcFrom;
    const size_t nRowBytes = static_cast<size_t>(m_pOutput->m_nWidth) * sizeof(CPixel16);
    if (two.m_nWidth != m_pOutput->m_nWidth || nEnd - nOffset > static_cast<int>(two.m_nHeight))
        return false;
    for (int y = nFirst; y < nEnd; y++)
        std::memcpy(m_pOutput->GetBuffer(0, y), two.GetBuffer(0, y - nOffset), nRowBytes);
    return true;
}
