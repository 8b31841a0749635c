// The two shapes of a benchmark's main(), written once: Google Benchmark cases followed by the summary lines, or
// summary lines alone measured on the project's helper pool.
#pragma once

#include <functional>

class CAlgorithm;
class CHalvicImage16;

namespace BenchMain
{
// Runs the registered Google Benchmark cases with the command line's options, then fnSummary (the "ours / peer"
// lines of BenchReport). Returns main's exit code, 0.
int RunCasesThenSummary(int argc, char** argv, const std::function<void()>& fnSummary);
// Fills the image core's tables, starts an algorithm worker with the automatic helper count as g_AThread (the
// strips then run on the helper pool), prints "helper threads N" followed by pszNote when given, runs fnBench, and
// stops the worker, which clears g_AThread. The command line only passes Google Benchmark's option check. Returns
// fnBench's result as main's exit code.
int RunOnHelperPool(int argc, char** argv, const std::function<int()>& fnBench, const char* pszNote = nullptr);
// The same with the process-wide peers (libvips, GEGL, ImageMagick) started first and shut down after; 1 when a
// peer fails to start.
int RunWithPeersOnHelperPool(int argc, char** argv, const std::function<int()>& fnBench);
// One run of alg on this thread (its strips on the helper pool): pSrc to pDst with the record pParam.
bool RunAlgorithm(CAlgorithm& alg, CHalvicImage16* pSrc, CHalvicImage16* pDst, void* pParam);
} // namespace BenchMain
