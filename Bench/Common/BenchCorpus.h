// Where the benchmarks find the corpus of real image files: $TREVIX_SHARED/corpus, or ../shared/corpus from the
// repository root that `make bench` runs them in.
#pragma once

#include <string>

class CHalvicImage8;

namespace BenchCorpus
{
std::string Dir();
// Reads the corpus file at pszRelative (a path inside the corpus) into pImage; prints "<pszBench>: <path> not read
// (corpus missing?)" and returns false when it cannot.
bool LoadPhoto(const char* pszBench, const char* pszRelative, CHalvicImage8* pImage);
} // namespace BenchCorpus
