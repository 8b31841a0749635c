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

// The corpus's largest photo with fine texture everywhere (bark, branches, snow; 2048 x 1536), at its own scale,
// mirrored into a 2 x 2 tiling of 4096 x 3072 (12.6 MP): the photo, its mirror image to the right, and both mirrored
// below, so no seam breaks an edge. The corpus's 12 MP camera photos are colour charts: flat patches with few edges,
// on which deblurring and alignment have next to nothing to work with.
extern const char* const TEXTURED_PHOTO;
bool LoadTexturedPhoto12MP(const char* pszBench, CHalvicImage8* pImage);
} // namespace BenchCorpus
