// The search page's work on the main thread while the scan thread appends to the index: searches and tree builds
// walk it, and the tag writer re-indexes a real JPEG, all at once with a thread that keeps appending and rewriting
// records. The ThreadSanitizer build runs it for data races; every build checks that the index comes out with one
// valid record per photo and the searches saw only whole records.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoTagWriter.h"
#include "Src/Trevix/Album/Search/SearchIndexWalk.h"
#include "Src/Trevix/Album/Search/SearchRun.h"
#include "Src/Trevix/Album/Search/SearchTreeBuild.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Album/Search/SearchFixture.h"

using namespace SearchTest;

TEST(SearchConcurrency, SearchesAndATagDropWhileTheScanAppends)
{
    constexpr int SCAN_PHOTOS = 400;
    constexpr int MAIN_ROUNDS = 12;
    CTempDir dir;
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(16, 12));
    ExifThumbJpeg::CAMERA_DATA camera;
    camera.szDateTime = "2020:06:01 10:00:00";
    const std::vector<uint8_t> rgJpeg = ExifThumbJpeg::WithThumbnail(ExifThumbJpeg::Encode(img, 90), {}, camera);
    ASSERT_FALSE(rgJpeg.empty());
    const std::string szJpeg = dir.File("dropped.jpg");
    std::ofstream(szJpeg, std::ios::binary).write(reinterpret_cast<const char*>(rgJpeg.data()), std::streamsize(rgJpeg.size()));
    const std::wstring szDropped(szJpeg.begin(), szJpeg.end());

    CPhotoCache cache;
    Fill(cache, {Dated(szDropped, 2020, 6, 1)});
    std::atomic<bool> bDone{false};
    std::thread scan([&] {
        for (int i = 0; i < SCAN_PHOTOS; ++i)
        {
            PHOTO p = Dated(L"/scan/p" + std::to_wstring(i) + L".jpg", 2020, 6, 1 + i % 28);
            p.szTags = L"scanned";
            cache.StoreScanned(Record(p));
            if (i % 50 == 49)
                cache.Maintance();
        }
        bDone = true;
    });
    CSearchNode month;
    month.m_bHasCondition = 1;
    month.m_Condition.rgItems[SEARCH_CONDITION::SHOT_DATE] = Item(COMP_ITEM::OP_DATE_RANGE, 20200600, 20200632);
    CSearchNode root, timeRoot, tagRoot;
    CSearchNode* pNoExif = nullptr;
    const SEARCH_TREE_ENV env;
    int nRounds = 0;
    while (nRounds < MAIN_ROUNDS || !bDone)
    {
        int nHits = 0;
        bool bWhole = true;
        SearchRun::Search(cache, &month, [&](int, const std::wstring& sz) {
            ++nHits;
            bWhole = bWhole && sz.size() > 4 && sz.compare(sz.size() - 4, 4, L".jpg") == 0;
        });
        EXPECT_TRUE(bWhole);
        EXPECT_LE(nHits, SearchRun::MAX_FOUND);
        SearchTreeBuild::BuildTimeTree(cache, timeRoot, env);
        SearchTreeBuild::BuildTagTree(cache, tagRoot, env);
        SearchTreeBuild::BuildNoExifTree(cache, root, pNoExif, env);
        const std::wstring szTag = L"t" + std::to_wstring(nRounds);
        EXPECT_EQ(PhotoTagWriter::RESULT::TAGGED, PhotoTagWriter::AddTag(cache, szDropped.c_str(), szTag.c_str()));
        cache.Maintance();
        ++nRounds;
    }
    scan.join();
    cache.Maintance();
    int nDropped = 0;
    int nScanned = 0;
    WalkIndex(cache, WALK_PATH | WALK_TAGS, [&](const INDEX_ITEM& item) {
        EXPECT_TRUE(item.head.bValid);
        if (item.szPath == szDropped)
        {
            ++nDropped;
            EXPECT_NE(std::wstring::npos, item.szTags.find(L"t" + std::to_wstring(nRounds - 1)));
        }
        else
            ++nScanned;
        return true;
    });
    EXPECT_EQ(1, nDropped);
    EXPECT_EQ(SCAN_PHOTOS, nScanned);
}
