// The search benchmarks' generated index.
#include "Bench/Common/SearchBenchIndex.h"

#include <random>

#include "Src/Trevix/Album/Index/PhotoIndex.h"

// Generates photo records from one seeded generator and packs them into index records, so every
// run of a build searches the same data. Generate draws the places first, then each record's date,
// position and tags in turn; FillIndex converts the finished list in order. All draws share one
// sequence, so an added or reordered draw changes everything after it.
std::wstring SearchBenchIndex::TagWord(int i)
{
    return L"tag" + std::to_wstring(i);
}

std::vector<SearchBenchIndex::GENERATED> SearchBenchIndex::Generate(const std::wstring& szFolder)
{
    std::mt19937 rng(SEED);
    std::vector<std::pair<double, double>> rgPlaces;
    // Braces evaluate left to right, so latitude is drawn before longitude; a plain function call
    // would not fix that order.
    for (int i = 0; i < PLACES; ++i)
        rgPlaces.push_back({std::uniform_real_distribution<double>(-60, 70)(rng),
                            std::uniform_real_distribution<double>(-180, 180)(rng)});
    std::vector<GENERATED> rg(RECORDS);
    for (int i = 0; i < RECORDS; ++i)
    {
        GENERATED& g = rg[size_t(i)];
        // Record 12345 becomes /f123/IMG_12345.jpg under the folder.
        g.szPath = szFolder + L"/f" + std::to_wstring(i / 100) + L"/IMG_" + std::to_wstring(i) + L".jpg";
        g.nYear = 2000 + int(rng() % 25);
        g.nMonth = 1 + int(rng() % 12);
        // Stopping at day 28 keeps the date valid in every month.
        g.nDay = 1 + int(rng() % 28);
        g.dLatitude = g.dLongitude = 0;
        if (rng() % 3 != 0) // two photos in three have a position, scattered within 0.3 degree of a place
        {
            const auto& place = rgPlaces[rng() % PLACES];
            g.dLatitude = place.first + std::uniform_real_distribution<double>(-0.3, 0.3)(rng);
            g.dLongitude = place.second + std::uniform_real_distribution<double>(-0.3, 0.3)(rng);
        }
        // Tags are drawn independently, so one record can carry the same word twice.
        const int nTags = int(rng() % 5);
        for (int t = 0; t < nTags; ++t)
            g.rgTags.push_back(TagWord(int(rng() % TAG_WORDS)));
    }
    return rg;
}

void SearchBenchIndex::FillIndex(CPhotoCache& cache, const std::vector<GENERATED>& rg)
{
    for (const GENERATED& g : rg)
    {
        PHOTO_DATA d;
        d.bValid = true;
        d.dwPathCode = CPhotoCache::GetPathVerifyCode(g.szPath.c_str());
        d.byType = 1;
        d.wWidth = 4000;
        d.wHeight = 3000;
        d.bExif = true;
        d.nYear = uint16_t(g.nYear);
        d.nMonth = uint8_t(g.nMonth);
        d.nDay = uint8_t(g.nDay);
        d.dLatitude = g.dLatitude;
        d.dLongitude = g.dLongitude;
        std::wstring szTags;
        // The tag words hold no spaces, so a single space keeps them apart, as in "tag5 tag17".
        for (const std::wstring& t : g.rgTags)
            szTags += (szTags.empty() ? L"" : L" ") + t;
        std::vector<uint8_t> rgRecord;
        BuildPhotoRecord(d, g.szPath.c_str(), g.szPath.size(), szTags.c_str(), szTags.size(), rgRecord);
        cache.PushBack(rgRecord);
    }
}
