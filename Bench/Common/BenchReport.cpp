// Timing and printing shared by every benchmark.
#include "Bench/Common/BenchReport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <thread>

namespace BenchReport
{
double TimeMs(const std::function<void()>& fn, int nRepeat)
{
    fn();
    double dBest = 1e300;
    for (int i = 0; i < std::max(1, nRepeat); ++i)
    {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        auto t1 = std::chrono::steady_clock::now();
        dBest = std::min(dBest, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return dBest;
}

void PrintPair(const std::string& szLabel, double dOursMs, double dPeerMs, const std::string& szPeer)
{
    if (dPeerMs < 0)
        std::printf("%-40s ours %9.2f ms  %s missing  threads %d\n", szLabel.c_str(), dOursMs, szPeer.c_str(),
                    ThreadCount());
    else
        std::printf("%-40s ours %9.2f ms  %s %9.2f ms  ratio %.2f  threads %d\n", szLabel.c_str(), dOursMs,
                    szPeer.c_str(), dPeerMs, dPeerMs > 0 ? dOursMs / dPeerMs : 0.0, ThreadCount());
    std::fflush(stdout);
}

void PrintGoal(const char* pszWhat, bool bMet)
{
    std::printf("  goal %s: %s\n", pszWhat, bMet ? "met" : "NOT met");
}

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double LoadAverage()
{
    double rgLoad[1] = {0};
    return getloadavg(rgLoad, 1) == 1 ? rgLoad[0] : -1;
}

size_t PeakMemoryBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

int ThreadCount()
{
    return static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
}
} // namespace BenchReport
