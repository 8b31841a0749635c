// Matting-Laplacian solvers on synthetic composites (2 MP and 8 MP, 10-15 % unknown pixels) against GEGL's
// gegl:matting-levin and OpenCV contrib's alphamat information-flow matting in the same run: time, peak memory and
// SAD / MSE of alpha on the unknown pixels. Each run happens in a forked child, so its peak memory is its own and a
// peer that runs too long can be capped. Ours: the conjugate-gradient solve from the trimap (full windows, 500
// steps), user-aided matting (single windows, 500 steps), and the refinement steps of the matting pipeline (weights
// plus 2 double passes, weights plus 5 integer sweeps), which refine a coarse matte and are timed here from the
// trimap alone.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/MattingPeers.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Matting/Laplacian/DoubleLaplacian.h"
#include "Src/Algorithm/Matting/Laplacian/LaplacianOptimizeV2.h"
#include "Src/Algorithm/Matting/Laplacian/LaplasianMattingOptimize.h"
#include "Src/Algorithm/Matting/Laplacian/UserAidMatting.h"
#include "Tests/Common/SyntheticComposite.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#ifdef TREVIX_HAVE_GEGL
#include <gegl.h>
#endif

namespace
{
// A peer run longer than this is stopped and reported as capped.
constexpr unsigned CAP_SECONDS = 240;
constexpr double UNKNOWN_FRACTION = 0.12;

struct PROBLEM
{
    SyntheticComposite::COMPOSITE comp;
    std::unique_ptr<CChannel8> pTrimap;
    std::unique_ptr<CChannel8> pMask;
};

struct RESULT
{
    double dMs = -1;
    double dPeakMB = 0;
    double dSAD = 0;
    double dMSE = 0;
    int nState = 0; // 0 ok, 1 failed, 2 capped
};

long MaxRssKB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Runs fn (which fills alpha) in a forked child; time, memory beyond the child's start and the metrics.
RESULT RunIsolated(const PROBLEM& p, const std::function<bool(CChannel16&)>& fn, unsigned nCapSeconds)
{
    int fds[2];
    RESULT res;
    if (pipe(fds) != 0)
        return res;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        alarm(nCapSeconds);
        // The worker thread does not survive fork: start one in the child.
        CAlgorithmThread worker(nullptr, HELPERS_AUTOMATIC);
        if (worker.Start())
            g_AThread = &worker;
        RESULT r;
        auto pAlpha = SyntheticComposite::TrimapAlpha(*p.pTrimap);
        const long nBase = MaxRssKB();
        const auto t0 = std::chrono::steady_clock::now();
        const bool bOk = fn(*pAlpha);
        const auto t1 = std::chrono::steady_clock::now();
        r.dMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        r.dPeakMB = (MaxRssKB() - nBase) / 1024.0;
        const auto m = SyntheticComposite::Measure(*pAlpha, *p.comp.pAlpha, *p.pTrimap);
        r.dSAD = m.dSAD;
        r.dMSE = m.dMSE;
        r.nState = bOk ? 0 : 1;
        worker.Stop();
        if (write(fds[1], &r, sizeof(r)) != sizeof(r))
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    int nStatus = 0;
    const ssize_t n = read(fds[0], &res, sizeof(res));
    close(fds[0]);
    waitpid(pid, &nStatus, 0);
    if (n != sizeof(res))
        res.nState = WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGALRM ? 2 : 1;
    return res;
}

void Print(const std::string& szLabel, const RESULT& r)
{
    if (r.nState == 2)
        std::printf("  %-34s capped after %u s\n", szLabel.c_str(), CAP_SECONDS);
    else if (r.nState == 1 && r.dMs < 0)
        std::printf("  %-34s failed\n", szLabel.c_str());
    else
        std::printf("  %-34s %9.1f ms  peak +%7.1f MB  SAD %9.2f  MSE %.5f%s\n", szLabel.c_str(), r.dMs, r.dPeakMB,
                    r.dSAD, r.dMSE, r.nState == 1 ? "  (returned false)" : "");
}

bool RunSolver(CAlgorithm& alg, const PROBLEM& p, void* pParam)
{
    alg.m_pParam = pParam;
    return alg.DoAlgorithm();
}



void BenchSize(int w, int h)
{
    PROBLEM p;
    p.comp = SyntheticComposite::Make(w, h, 2024);
    const int nRadius = SyntheticComposite::RadiusForUnknownFraction(*p.comp.pAlpha, UNKNOWN_FRACTION);
    p.pTrimap = SyntheticComposite::MakeTrimap(*p.comp.pAlpha, nRadius);
    p.pMask = SyntheticComposite::SolverMask(*p.pTrimap);
    const double dMP = w * double(h) / 1e6;
    std::printf("\n%dx%d (%.1f MP), %.1f %% unknown (band radius %d), threads %d\n", w, h, dMP,
                100 * SyntheticComposite::UnknownFraction(*p.pTrimap), nRadius, BenchReport::ThreadCount());
    const RESULT start = RunIsolated(p, [](CChannel16&) { return true; }, CAP_SECONDS);
    Print("trimap alpha (0.5 in the band)", start);

    auto record = [&](CChannel16& a, int n, bool bSingle) {
        CLaplasianMattingOptimize::_PARAM_ r;
        r.pRefImg = p.comp.pImage.get();
        r.pchAlpha = &a;
        r.pchUnknown = p.pMask.get();
        r.nIterations = n;
        r.bSingleWindow = bSingle;
        return r;
    };
    const RESULT cg = RunIsolated(p, [&](CChannel16& a) {
        auto r = record(a, 500, false);
        CLaplacianOptimizeV2 alg;
        return RunSolver(alg, p, &r);
    }, CAP_SECONDS);
    Print("ours CG 5x5, 500 steps", cg);
    const RESULT ua = RunIsolated(p, [&](CChannel16& a) {
        CUserAidMatting::_PARAM_ r;
        r.pRefImg = p.comp.pImage.get();
        r.pchAlpha = &a;
        r.pchUnknown = p.pMask.get();
        CUserAidMatting alg;
        return RunSolver(alg, p, &r);
    }, CAP_SECONDS);
    Print("ours user-aided (CG 3x3, 500)", ua);
    const RESULT dbl = RunIsolated(p, [&](CChannel16& a) {
        auto r = record(a, 2, false);
        CDoubleLaplacian alg;
        return RunSolver(alg, p, &r);
    }, CAP_SECONDS);
    Print("ours double relaxation, 2 passes", dbl);
    const RESULT sweeps = RunIsolated(p, [&](CChannel16& a) {
        auto r = record(a, 5, false);
        CLaplasianMattingOptimize alg;
        return RunSolver(alg, p, &r);
    }, CAP_SECONDS);
    Print("ours integer relaxation, 5 sweeps", sweeps);

    RESULT gegl, cvr;
#ifdef TREVIX_HAVE_GEGL
    gegl = RunIsolated(p, [&](CChannel16& a) {
        gegl_init(nullptr, nullptr);
        return MattingPeers::RunGegl(*p.comp.pImage, *p.pTrimap, "gegl:matting-levin", a);
    }, CAP_SECONDS);
    Print("gegl:matting-levin", gegl);
#else
    std::printf("  gegl:matting-levin                 peer missing\n");
#endif
#ifdef TREVIX_HAVE_OPENCV
    cvr = RunIsolated(
        p, [&](CChannel16& a) { return MattingPeers::RunInfoFlow(*p.comp.pImage, *p.pTrimap, a); }, CAP_SECONDS);
    Print("cv::alphamat::infoFlow", cvr);
#else
    std::printf("  cv::alphamat::infoFlow             peer missing\n");
#endif
    char szLabel[96];
    std::snprintf(szLabel, sizeof(szLabel), "Laplacian CG 5x5 %.0fMP", dMP);
    BenchReport::PrintPair(szLabel, cg.dMs, gegl.nState == 0 ? gegl.dMs : -1, "gegl:matting-levin");
    BenchReport::PrintPair(szLabel, cg.dMs, cvr.nState == 0 ? cvr.dMs : -1, "alphamat infoFlow");
    std::snprintf(szLabel, sizeof(szLabel), "User-aided %.0fMP", dMP);
    BenchReport::PrintPair(szLabel, ua.dMs, gegl.nState == 0 ? gegl.dMs : -1, "gegl:matting-levin");
    BenchReport::PrintPair(szLabel, ua.dMs, cvr.nState == 0 ? cvr.dMs : -1, "alphamat infoFlow");
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchSize(1732, 1155); // 2 MP
    BenchSize(3464, 2310); // 8 MP
    return 0;
}
