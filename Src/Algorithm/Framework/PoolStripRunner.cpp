// Image-core strips as tasks of a strip run on the helper pool.
#include "Src/Algorithm/Framework/PoolStripRunner.h"

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"

namespace
{
// One task a strip: a picture one pixel wide and one row a strip gives SplitToTasks the count. The strips work on
// the caller's data through fnStrip, so no block is filled or put back, and they report no progress of their own.
class CStripRun : public CAlgorithm
{
public:
    explicit CStripRun(const std::function<bool(int)>& fnStrip) : m_fnStrip(fnStrip) {}

    bool Run(int nStrips)
    {
        if (nStrips <= 0)
            return true;
        if (!m_imgStrips.Create(1, static_cast<uint32_t>(nStrips)))
            return false;
        m_pSrcImage = &m_imgStrips;
        m_pDstImage = nullptr;
        return SplitToTasks(0, 1) && RunTasks();
    }

    bool DoProcess(ALGORITHM_TASK* pTask) override
    {
        try
        {
            return m_fnStrip(pTask->nDstFrom);
        }
        catch (...)
        {
            return false; // an exception stops at the strip and fails it
        }
    }
    bool PrepareTaskBlock(ALGORITHM_TASK* /*pTask*/, CHalvicImage16* pSrcBlock, CHalvicImage16* /*pDstBlock*/) override
    {
        return pSrcBlock != nullptr && (pSrcBlock->m_pBits != nullptr || pSrcBlock->Create(1, 1));
    }
    void PutBackBlock(CHalvicImage16* /*pBlock*/, int /*nFrom*/, int /*nTo*/, int /*nOffsetY*/) override {}
    void OnFinishTask(ALGORITHM_TASK* /*pTask*/) override {}

private:
    const std::function<bool(int)>& m_fnStrip;
    CHalvicImage16 m_imgStrips;
};
} // namespace

int CPoolStripRunner::StripThreads()
{
    CAlgorithmThread* pPool = CAlgorithmThread::Current();
    if (pPool == nullptr)
        pPool = g_AThread;
    return pPool != nullptr && pPool->HaveMultiCore() ? pPool->HelperCount() : 1;
}

bool CPoolStripRunner::RunStrips(int nStrips, const std::function<bool(int)>& fnStrip)
{
    CStripRun run(fnStrip);
    return run.Run(nStrips);
}

bool CPoolStripRunner::IsAborted()
{
    return CAlgorithm::AssertAbort();
}

CPoolStripRunner& CPoolStripRunner::Instance()
{
    static CPoolStripRunner runner;
    return runner;
}
