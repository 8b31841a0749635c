// In/out matting against GEGL's gegl:matting-global and gegl:matting-levin and OpenCV contrib's alphamat infoFlow on
// the same synthetic composites and trimaps: at 2 MP ours runs the matting directly (through the accelerator, which
// passes small photos straight on), at 12 MP and 24 MP through the accelerator. Each measurement runs in a child
// process so that its peak memory is its own and a peer that runs too long can be stopped (cap below); it reports the
// time, the peak working memory (peak resident set minus the resident set before the run) and SAD against the truth.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/MattingPeers.h"
#include "Bench/Common/PeerSession.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/InOut/MattingAccelerator.h"
#include "Tests/Common/SyntheticComposite.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef TREVIX_HAVE_GEGL
#include <gegl.h>
#endif

namespace
{
// A peer run is stopped after this many seconds.
constexpr int PEER_CAP_SECONDS = 300;
// The unknown band of the trimaps: this fraction of the pixels.
constexpr double UNKNOWN_FRACTION = 0.10;

struct SIZE
{
    const char* pszName;
    uint32_t w, h;
};
const SIZE g_rgSizes[] = {{"2MP", 1732, 1155}, {"12MP", 4243, 2828}, {"24MP", 6000, 4000}};

struct PROBLEM
{
    SyntheticComposite::COMPOSITE comp;
    std::unique_ptr<CChannel8> pTrimap;
};

PROBLEM MakeProblem(const SIZE& s)
{
    PROBLEM p;
    p.comp = SyntheticComposite::Make(s.w, s.h, 21);
    // The band width that gives 10 % unknown at 2 MP, scaled with the photo's side.
    const int nRadius = static_cast<int>(std::lround(12.0 * std::sqrt(double(s.w) * s.h / (1732.0 * 1155.0))));
    p.pTrimap = SyntheticComposite::MakeTrimap(*p.comp.pAlpha, nRadius);
    return p;
}

double SADOf(const PROBLEM& p, const CChannel16& alpha)
{
    return SyntheticComposite::Measure(alpha, *p.comp.pAlpha, *p.pTrimap).dSAD;
}

long CurrentRssKb()
{
    long nPages = 0, nRss = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f)
    {
        if (std::fscanf(f, "%ld %ld", &nPages, &nRss) != 2)
            nRss = 0;
        std::fclose(f);
    }
    return nRss * (sysconf(_SC_PAGESIZE) / 1024);
}

// ---- the methods: each fills alpha (0..65535) from the problem

bool RunOurs(const PROBLEM& p, CChannel16& alpha)
{
    CInOutMatting::_PARAM_ param;
    param.nMode = 2;
    param.pchInside = std::make_shared<CChannel8>();
    param.pchArea = std::make_shared<CChannel8>();
    const CChannel8& t = *p.pTrimap;
    if (!param.pchInside->Create(t.m_nWidth, t.m_nHeight) || !param.pchArea->Create(t.m_nWidth, t.m_nHeight))
        return false;
    for (uint32_t i = 0; i < t.m_nbyteSize; i++)
    {
        param.pchInside->m_pBits[i] = t.m_pBits[i] > 128 ? 255 : 0;
        param.pchArea->m_pBits[i] = t.m_pBits[i] >= 128 ? 255 : 0;
    }
    CHalvicImage16 out;
    if (!out.DuplicateFrom(p.comp.pImage.get()))
        return false;
    CMattingAccelerator acc;
    acc.m_pSrcImage = p.comp.pImage.get();
    acc.m_pDstImage = &out;
    acc.m_pParam = &param;
    return acc.DoAlgorithm() && alpha.DuplicateFrom(&out, 3);
}

#ifdef TREVIX_HAVE_OPENCV
bool RunInfoFlow(const PROBLEM& p, CChannel16& alpha)
{
    return MattingPeers::RunInfoFlow(*p.comp.pImage, *p.pTrimap, alpha);
}
#endif

#ifdef TREVIX_HAVE_GEGL
bool RunGegl(const PROBLEM& p, CChannel16& alpha, const char* pszOp)
{
    return MattingPeers::RunGegl(*p.comp.pImage, *p.pTrimap, pszOp, alpha);
}
#endif

struct RESULT
{
    bool bOk = false;
    double dMs = 0;
    double dSAD = 0;
    long nPeakKb = 0;
};

// Runs fn once in a child process (after one warm-up for ours, none for the slow peers); the child builds the
// problem itself. A child that runs past the cap is stopped.
RESULT Measure(const SIZE& s, const std::function<bool(const PROBLEM&, CChannel16&)>& fn, int nCapSeconds)
{
    RESULT r;
    int rgPipe[2];
    if (pipe(rgPipe) != 0)
        return r;
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(rgPipe[0]);
        RESULT c;
        PROBLEM p = MakeProblem(s);
        CChannel16 alpha;
        const long nBase = CurrentRssKb();
        const auto t0 = std::chrono::steady_clock::now();
        c.bOk = p.comp.pImage && fn(p, alpha);
        c.dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        struct rusage ru = {};
        getrusage(RUSAGE_SELF, &ru);
        c.nPeakKb = ru.ru_maxrss - nBase;
        if (c.bOk)
            c.dSAD = SADOf(p, alpha);
        if (write(rgPipe[1], &c, sizeof(c)) != static_cast<ssize_t>(sizeof(c)))
            _exit(1);
        _exit(0);
    }
    close(rgPipe[1]);
    if (pid < 0)
    {
        close(rgPipe[0]);
        return r;
    }
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nCapSeconds);
    int nStatus = 0;
    while (waitpid(pid, &nStatus, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > tEnd)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &nStatus, 0);
            close(rgPipe[0]);
            r.dMs = -1; // capped
            return r;
        }
        usleep(20000);
    }
    if (read(rgPipe[0], &r, sizeof(r)) != static_cast<ssize_t>(sizeof(r)))
        r = RESULT();
    close(rgPipe[0]);
    return r;
}

void Print(const std::string& szLabel, const char* pszWho, const RESULT& r)
{
    if (r.dMs < 0)
        std::printf("%-28s %-22s capped after %d s\n", szLabel.c_str(), pszWho, PEER_CAP_SECONDS);
    else if (!r.bOk)
        std::printf("%-28s %-22s failed\n", szLabel.c_str(), pszWho);
    else
        std::printf("%-28s %-22s %10.1f ms  peak %7.1f MB  SAD %8.2f\n", szLabel.c_str(), pszWho, r.dMs,
                    r.nPeakKb / 1024.0, r.dSAD);
    std::fflush(stdout);
}

void BenchAll()
{
    InitImageCore();
    double dOurs2 = 0;
    for (const SIZE& s : g_rgSizes)
    {
        const std::string szLabel = std::string("InOutMatting ") + s.pszName;
        const RESULT ours = Measure(s, RunOurs, 600);
        Print(szLabel, "ours", ours);
        if (s.w * s.h < 3000000)
            dOurs2 = ours.dMs;
        else if (dOurs2 > 0)
            std::printf("%-28s ours / ours at 2 MP: %.2f\n", szLabel.c_str(), ours.dMs / dOurs2);
        // The peers run at 2 MP; at 12 and 24 MP their run time and memory grow past any practical cap.
        if (s.w * s.h > 3000000)
            continue;
#ifdef TREVIX_HAVE_GEGL
        const RESULT g1 = Measure(s, [](const PROBLEM& p, CChannel16& a) { return RunGegl(p, a, "gegl:matting-global"); },
                                  PEER_CAP_SECONDS);
        Print(szLabel, "gegl:matting-global", g1);
        BenchReport::PrintPair(szLabel + " vs matting-global", ours.dMs, g1.bOk ? g1.dMs : -1, "gegl");
        const RESULT g2 = Measure(s, [](const PROBLEM& p, CChannel16& a) { return RunGegl(p, a, "gegl:matting-levin"); },
                                  PEER_CAP_SECONDS);
        Print(szLabel, "gegl:matting-levin", g2);
        BenchReport::PrintPair(szLabel + " vs matting-levin", ours.dMs, g2.bOk ? g2.dMs : -1, "gegl");
#else
        BenchReport::PrintPair(szLabel + " vs gegl", ours.dMs, -1, "gegl");
#endif
#ifdef TREVIX_HAVE_OPENCV
        const RESULT cvr = Measure(s, RunInfoFlow, PEER_CAP_SECONDS);
        Print(szLabel, "cv::alphamat::infoFlow", cvr);
        BenchReport::PrintPair(szLabel + " vs infoFlow", ours.dMs, cvr.bOk ? cvr.dMs : -1, "opencv");
#else
        BenchReport::PrintPair(szLabel + " vs infoFlow", ours.dMs, -1, "opencv");
#endif
    }
}

void BM_InOutMatting(benchmark::State& state)
{
    for (auto _ : state)
        BenchAll();
}
BENCHMARK(BM_InOutMatting)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    PeerSession::CPeerSession peers(&argc, &argv);
    if (!peers.IsReady())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
