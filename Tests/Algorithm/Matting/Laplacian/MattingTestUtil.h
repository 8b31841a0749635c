// Small helpers shared by the matting-solver tests: a solver problem (photo, alpha, solver mask) from a synthetic
// composite, and running one algorithm on a test worker with a given helper count.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/Laplacian/LaplasianMattingOptimize.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestChannels.h"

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

// SAD on the unknown band after a fresh ALG ran nIterations from the problem's trimap alpha (-1 when it failed).
template <class ALG>
double SADAfter(const PROBLEM& p, int nIterations)
{
    CChannel16 alpha;
    if (!alpha.DuplicateFrom(p.pAlpha.get()))
        return -1;
    auto r = Record(p.comp.pImage.get(), &alpha, p.pMask.get(), nIterations);
    ALG alg;
    alg.m_pParam = &r;
    if (!alg.DoAlgorithm())
        return -1;
    return SyntheticComposite::Measure(alpha, *p.comp.pAlpha, *p.pTrimap).dSAD;
}

// The error on the band falls with every count of rgCounts (increasing).
template <class ALG>
void ExpectErrorFalls(const PROBLEM& p, std::initializer_list<int> rgCounts)
{
    double dLast = SyntheticComposite::Measure(*p.pAlpha, *p.comp.pAlpha, *p.pTrimap).dSAD;
    for (int n : rgCounts)
    {
        SCOPED_TRACE(n);
        const double dSAD = SADAfter<ALG>(p, n);
        ASSERT_GE(dSAD, 0);
        EXPECT_LT(dSAD, dLast);
        dLast = dSAD;
    }
}

// One helper and four helpers give the same alpha bit for bit, and the run changed the band.
template <class ALG>
void ExpectStripsEqualOneTask(const PROBLEM& p, int nIterations)
{
    CChannel16 single, split;
    ASSERT_TRUE(single.DuplicateFrom(p.pAlpha.get()));
    ASSERT_TRUE(split.DuplicateFrom(p.pAlpha.get()));
    auto r1 = Record(p.comp.pImage.get(), &single, p.pMask.get(), nIterations);
    auto r4 = Record(p.comp.pImage.get(), &split, p.pMask.get(), nIterations);
    ASSERT_TRUE(RunOnWorker<ALG>(0, p.comp.pImage.get(), &r1));
    ASSERT_TRUE(RunOnWorker<ALG>(4, p.comp.pImage.get(), &r4));
    EXPECT_TRUE(TestChannels::ChannelsNear(split, single, 0));
    EXPECT_FALSE(TestChannels::ChannelsNear(single, *p.pAlpha, 0));
}
} // namespace MattingTestUtil
