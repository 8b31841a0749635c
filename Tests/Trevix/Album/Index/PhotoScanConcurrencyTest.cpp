// The scan thread and the main thread on one index at once: while the pass reads, confirms, appends, compacts and
// saves, the main thread walks, looks up, counts uses, rewrites tags and appends. The ThreadSanitizer build runs it
// for data races; every build checks that the index comes out whole, with one record per photo.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"
#include "Tests/Common/FakeSpriteServices.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Album/Index/PhotoIndexFixture.h"

using namespace PhotoIndexTest;

TEST(PhotoScanConcurrency, ScanAppendsWhileTheMainThreadWalksLooksUpTagsAndAppends)
{
    constexpr int FOLDERS = 8;
    constexpr int FILES_PER_FOLDER = 25;
    constexpr int HANDSHAKE_EVERY = 10; // files the scan reads between two waits for the main thread
    CTempDir dir;
    std::vector<std::wstring> rgPhotos;
    for (int f = 0; f < FOLDERS; ++f)
    {
        const std::string szFolder = dir.Path() + "/photos/f" + std::to_string(f);
        std::filesystem::create_directories(szFolder);
        for (int i = 0; i < FILES_PER_FOLDER; ++i)
        {
            const std::string szFile = szFolder + "/p" + std::to_string(i) + ".jpg";
            std::ofstream(szFile).put('x');
            rgPhotos.push_back(Wide(szFile));
        }
    }
    // An index of an earlier pass that knows half of the photos, with another modification time.
    std::vector<std::vector<uint8_t>> rgEarlier;
    for (size_t i = 0; i < rgPhotos.size(); i += 2)
        rgEarlier.push_back(MakeRecord(rgPhotos[i], L"", true, /*tModified=*/12345));
    WriteFile(dir.File("PhotoScan.db"), IndexFile(rgEarlier));

    CPhotoCache cache;
    CFakeSpriteServices services;
    CFakeReader reader;
    CPhotoScanThread scan(CFakeSpriteServices::FakeSprite(0), &services, &cache);
    scan.SetSearchPaths({Wide(dir.Path() + "/photos/")});
    const std::wstring szIndex = Wide(dir.File("PhotoScan.db"));
    scan.SetIndexLoader([szIndex](CPhotoCache& c) { return c.LoadFromFile(szIndex); });
    // The two sides take turns now and then, so they really interleave: the pass waits until the main thread has
    // done its rounds for the step, and the main thread does at most ROUNDS_PER_STEP rounds a step of the pass.
    constexpr int ROUNDS_PER_STEP = 3;
    std::mutex cs;
    std::condition_variable cv;
    int nMainRounds = 0;
    int nScanSteps = 0;
    reader.SetEach([&](const wchar_t*) {
        if (reader.Calls() % HANDSHAKE_EVERY != 0)
            return;
        std::unique_lock<std::mutex> lock(cs);
        ++nScanSteps;
        cv.wait(lock, [&] { return nMainRounds >= ROUNDS_PER_STEP * nScanSteps || scan.TestDestroy(); });
    });
    scan.SetMetaReader(reader.Reader());
    ASSERT_TRUE(scan.Start());

    int nRound = 0;
    std::wstring szPath, szTags;
    while (!scan.IsFinished())
    {
        {
            std::lock_guard<std::mutex> lock(cs);
            if (nMainRounds >= ROUNDS_PER_STEP * (nScanSteps + 1))
            {
                // A step ahead of the pass: let it go on.
                std::this_thread::yield();
                continue;
            }
        }
        const std::wstring& szPhoto = rgPhotos[size_t(nRound * 7) % rgPhotos.size()];
        // A search page's walk.
        cache.Lock(true);
        size_t nWalked = 0;
        for (const uint8_t* p = cache.GetData(); (p = cache.GetNextItem(p, &szPath, &szTags)) != nullptr;
             p += RecordSize(p))
            nWalked += RecordSize(p);
        EXPECT_EQ(nWalked, cache.GetBufLen());
        cache.Lock(false);
        // The photo list's look-up, the editor's use count, a tag writer and an append from elsewhere.
        PHOTO_DATA head;
        cache.GetPhotoData(szPhoto.c_str(), head, &szTags);
        cache.AddImportance(szPhoto.c_str(), 2);
        if (nRound % 3 == 0)
            cache.ReplaceByAppend(MakeRecord(szPhoto, L"tagged" + std::to_wstring(nRound)));
        if (nRound % 5 == 0)
            cache.PushBack(MakeRecord(L"/elsewhere/" + std::to_wstring(nRound) + L".jpg"));
        {
            std::lock_guard<std::mutex> lock(cs);
            ++nMainRounds;
        }
        cv.notify_all();
        ++nRound;
    }
    scan.Wait();

    EXPECT_EQ(scan.GetState(), CPhotoScanThread::STATE_DONE);
    EXPECT_EQ(services.PostedWParams(), std::vector<uint64_t>{PHOTO_SCAN_ENDED});
    EXPECT_GT(nRound, 0);
    // Every photo has exactly one valid record: the compaction keeps one record a photo.
    ASSERT_TRUE(cache.Maintance());
    std::map<std::wstring, int> mapCount;
    cache.Lock(true);
    for (const uint8_t* p = cache.GetData(); (p = cache.GetNextItem(p, &szPath, nullptr)) != nullptr;
         p += RecordSize(p))
        ++mapCount[szPath];
    cache.Lock(false);
    for (const std::wstring& sz : rgPhotos)
        EXPECT_EQ(mapCount[sz], 1) << std::string(sz.begin(), sz.end());
}
