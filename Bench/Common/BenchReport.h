// One way for every benchmark to print its figure beside the peer's from the same run:
//   "<label>  ours 41.2 ms  peer 55.0 ms  ratio 0.75  threads 8"
// A peer that is not installed prints "peer missing" in place of its time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace BenchReport
{
// Milliseconds per run of fn: the best of nRepeat runs after one warm-up run.
double TimeMs(const std::function<void()>& fn, int nRepeat = 3);
// Prints ours against the peer; dPeerMs < 0 means the peer is missing.
void PrintPair(const std::string& szLabel, double dOursMs, double dPeerMs, const std::string& szPeer = "peer");
// "  goal <what>: met" or "NOT met".
void PrintGoal(const char* pszWhat, bool bMet);
// Processor time the calling thread has used so far, in milliseconds: what a frame or a step costs, whatever else
// the machine runs meanwhile.
double ThreadCpuMs();
// Peak resident memory of this process so far, in bytes.
size_t PeakMemoryBytes();
// The machine's load average over the last minute (-1 when unknown): wall times above the core count are not the
// code's own.
double LoadAverage();
// Threads the project's helper pool uses here.
int ThreadCount();
} // namespace BenchReport
