// In/out matting of a trimap: the split into the two masks and the accelerator run on the worker.
#include "Src/Algorithm/Matting/InOut/TrimapMatting.h"

#include <memory>

#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Framework/FunctionJob.h"
#include "Src/Algorithm/Matting/InOut/MattingAccelerator.h"

namespace
{
// The trimap levels as the matting reads its masks: the inside above, the matte area from this level on.
constexpr uint8_t TRIMAP_MASK_LEVEL = 128;
constexpr uint8_t MASK_SET = 255;
} // namespace

bool SplitTrimap(const CChannel8& trimap, CChannel8* pInside, CChannel8* pArea)
{
    if (!trimap.m_pBits || !pInside || !pArea || !pInside->Create(trimap.m_nWidth, trimap.m_nHeight) ||
        !pArea->Create(trimap.m_nWidth, trimap.m_nHeight))
        return false;
    for (uint32_t i = 0; i < trimap.m_nbyteSize; i++)
    {
        pInside->m_pBits[i] = trimap.m_pBits[i] > TRIMAP_MASK_LEVEL ? MASK_SET : 0;
        pArea->m_pBits[i] = trimap.m_pBits[i] >= TRIMAP_MASK_LEVEL ? MASK_SET : 0;
    }
    return true;
}

bool MakeTrimapRecord(const CChannel8& trimap, CInOutMatting::_PARAM_* pParam)
{
    if (!pParam)
        return false;
    pParam->nMode = INOUT_MODE_MATTING;
    pParam->pchInside = std::make_shared<CChannel8>();
    pParam->pchArea = std::make_shared<CChannel8>();
    return SplitTrimap(trimap, pParam->pchInside.get(), pParam->pchArea.get());
}

bool RunInOutOnWorker(CHalvicImage16* pPhoto, CInOutMatting::_PARAM_* pParam, CHalvicImage16* pOut)
{
    CAlgorithmThread* pWorker = g_AThread;
    if (!pPhoto || !pParam || !pOut || !pOut->DuplicateFrom(pPhoto) || pWorker == nullptr)
        return false;
    CMattingAccelerator acc;
    acc.m_pSrcImage = pPhoto;
    acc.m_pDstImage = pOut;
    acc.m_pParam = pParam;
    CFunctionJob job([&] { return acc.DoAlgorithm(); });
    if (pWorker->DoAlgorithm(&job, pPhoto, pOut, pParam, 0) != 0)
        return false;
    pWorker->WaitWhileBusy();
    return job.m_bOk;
}
