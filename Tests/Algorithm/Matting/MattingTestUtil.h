// Small helpers shared by the matting-solver tests: a solver problem (photo, alpha, solver mask) from a synthetic
// composite, and running one algorithm on a test worker with a given helper count.
#pragma once

#include <memory>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/LaplasianMattingOptimize.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Common/TestAlgorithmWorker.h"

namespace MattingTestUtil
{
struct PROBLEM
{
    SyntheticComposite::COMPOSITE comp;
    std::unique_ptr<CChannel8> pTrimap;
    std::unique_ptr<CChannel8> pMask;    // 255 known, 0 unknown
    std::unique_ptr<CChannel16> pAlpha;  // trimap alpha, 32768 in the band
};

inline PROBLEM MakeProblem(uint32_t w, uint32_t h, uint32_t nSeed, int nRadius)
{
    PROBLEM p;
    p.comp = SyntheticComposite::Make(w, h, nSeed);
    p.pTrimap = SyntheticComposite::MakeTrimap(*p.comp.pAlpha, nRadius);
    p.pMask = SyntheticComposite::SolverMask(*p.pTrimap);
    p.pAlpha = SyntheticComposite::TrimapAlpha(*p.pTrimap);
    return p;
}

inline CLaplasianMattingOptimize::_PARAM_ Record(CHalvicImage16* pRef, CChannel16* pAlpha, CChannel8* pMask,
                                                 int nIterations, bool bSingleWindow = false)
{
    CLaplasianMattingOptimize::_PARAM_ r;
    r.pRefImg = pRef;
    r.pchAlpha = pAlpha;
    r.pchUnknown = pMask;
    r.nIterations = nIterations;
    r.bSingleWindow = bSingleWindow ? 1 : 0;
    return r;
}

// Runs a fresh ALG on a worker with nHelpers helpers; the result of the job.
template <class ALG>
bool RunOnWorker(int nHelpers, CHalvicImage16* pSrc, void* pParam)
{
    CTestAlgorithmWorker worker(nHelpers);
    if (!worker.Started())
        return false;
    ALG alg;
    CHalvicImage16 dst;
    return worker.Run(alg, pSrc, &dst, pParam);
}
} // namespace MattingTestUtil
