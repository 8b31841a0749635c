// The shared bodies of the benchmarks' main().
#include "Bench/Common/BenchMain.h"

#include "Bench/Common/PeerSession.h"

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace BenchMain
{
int RunCasesThenSummary(int argc, char** argv, const std::function<void()>& fnSummary)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fnSummary();
    return 0;
}

int RunOnHelperPool(int argc, char** argv, const std::function<int()>& fnBench, const char* pszNote)
{
    InitImageCore();
    CAlgorithmThread worker(nullptr, HELPERS_AUTOMATIC);
    if (worker.Start())
        g_AThread = &worker;
    std::printf("helper threads %d%s\n", worker.HelperCount(), pszNote ? pszNote : "");
    const int nResult = fnBench();
    worker.Stop();
    benchmark::Initialize(&argc, argv);
    return nResult;
}

int RunWithPeersOnHelperPool(int argc, char** argv, const std::function<int()>& fnBench)
{
    PeerSession::CPeerSession peers(&argc, &argv);
    if (!peers.IsReady())
        return 1;
    return RunOnHelperPool(argc, argv, fnBench);
}

bool RunAlgorithm(CAlgorithm& alg, CHalvicImage16* pSrc, CHalvicImage16* pDst, void* pParam)
{
    alg.m_pSrcImage = pSrc;
    alg.m_pDstImage = pDst;
    alg.m_pParam = pParam;
    return alg.DoAlgorithm();
}
} // namespace BenchMain
