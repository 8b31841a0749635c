// The album search benchmarks' index: 100,000 generated photo records (shooting dates over 25 years, positions
// around 60 places for two photos in three, 0 to 4 tags of 300), the same on every run, filled into an index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPhotoCache;

namespace SearchBenchIndex
{
constexpr int RECORDS = 100000;
constexpr int PLACES = 60;
constexpr int TAG_WORDS = 300;
constexpr uint32_t SEED = 20240615;

struct GENERATED
{
    std::wstring szPath;
    int nYear, nMonth, nDay;
    double dLatitude, dLongitude; // 0, 0: no position
    std::vector<std::wstring> rgTags;
};

std::wstring TagWord(int i);
// The records; their photos lie in szFolder ("/photos" by default), 100 to a sub-folder.
std::vector<GENERATED> Generate(const std::wstring& szFolder = L"/photos");
// Appends a record of each to the index: a 4000 x 3000 JPEG with EXIF.
void FillIndex(CPhotoCache& cache, const std::vector<GENERATED>& rg);
} // namespace SearchBenchIndex
