// Where the benchmarks find the corpus of real image files: $TREVIX_SHARED/corpus, or ../shared/corpus from the
// repository root that `make bench` runs them in.
#pragma once

#include <string>

namespace BenchCorpus
{
std::string Dir();
} // namespace BenchCorpus
