// Runs a peer tool as a subprocess for benchmarks that measure against command-line programs (djpeg, dcraw_emu).
// The tool's standard output goes to /dev/null, so the peer's time includes its start and its output writing.
#pragma once

#include <string>
#include <vector>

namespace BenchProcess
{
// Starts pszExe (a full path) with rgArgs (argv[0] first) and waits; true when it ran and exited with 0.
bool Run(const char* pszExe, std::vector<std::string> rgArgs);
} // namespace BenchProcess
