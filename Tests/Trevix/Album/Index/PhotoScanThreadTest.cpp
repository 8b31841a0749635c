// The scan pass on temp trees of empty files, read by a counting metadata reader: what is indexed and what is left
// out, unchanged photos left unread, records rewritten in place or appended, stops, the messages and the state.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"
#include "Tests/Common/FileSizeLimit.h"
#include "Tests/Common/FakeSpriteServices.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Album/Index/PhotoIndexFixture.h"

using namespace PhotoIndexTest;
namespace fs = std::filesystem;

namespace
{
// Every scanner made here works on the same m_cache, m_services, m_reader and index file, so a
// test can run several passes in a row and see what a later one keeps from an earlier one. Tests
// that only need the result call RunPass; those that check the state, or set a hook that uses the
// scanner, hold one from NewScanner.
class PhotoScan : public testing::Test
{
protected:
    std::string Root() const { return m_dir.Path() + "/photos"; }
    std::string IndexPath() const { return m_dir.File("PhotoScan.db"); }
    std::wstring WRoot() const { return Wide(Root()); }

    // An empty file (and its folders) under the photo root.
    void AddFile(const std::string& szRelative)
    {
        const fs::path path = fs::path(Root()) / szRelative;
        fs::create_directories(path.parent_path());
        // One byte is written, and the temporary stream closes at the end of the statement, so the
        // file is complete before a later SetTime or pass looks at it.
        std::ofstream(path.string()).put('x');
    }
    // Sets a file's modification time (seconds since 1970).
    void SetTime(const std::string& szRelative, time_t t)
    {
        // utimensat takes the access time first and the modification time second; both get t with
        // no nanoseconds.
        const struct timespec rgTimes[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (Root() + "/" + szRelative).c_str(), rgTimes, 0), 0);
    }

    // A scanner over the given search paths (the photo root by default) with the test's index file and reader.
    std::unique_ptr<CPhotoScanThread> NewScanner(std::vector<std::wstring> rgPaths = {L"<root>"})
    {
        auto pScan = std::make_unique<CPhotoScanThread>(RECEIVER, &m_services, &m_cache);
        // A default argument cannot call the non-static WRoot(), so the default list carries the
        // marker "<root>", replaced here by the real root with a trailing slash. Other paths go
        // through as given, and an empty list stays empty.
        for (std::wstring& sz : rgPaths)
            if (sz == L"<root>")
                sz = WRoot() + L"/";
        pScan->SetSearchPaths(std::move(rgPaths));
        const std::wstring szIndex = Wide(IndexPath());
        // The index path is captured by value because the loader runs inside Entry, when this
        // function's locals are gone.
        pScan->SetIndexLoader([szIndex](CPhotoCache& cache) { return cache.LoadFromFile(szIndex); });
        // Tests also call SetEach and SetTags on m_reader after this line and rely on the running
        // pass seeing them.
        pScan->SetMetaReader(m_reader.Reader());
        return pScan;
    }
    // One whole pass on the test's thread.
    void RunPass(std::vector<std::wstring> rgPaths = {L"<root>"})
    {
        // Messages of earlier passes are dropped, so Posted() afterwards shows this pass alone.
        m_services.ClearPosted();
        // Entry runs the pass directly, without a thread, so everything is finished on return. The
        // scanner is a temporary and its state is gone afterwards.
        NewScanner(std::move(rgPaths))->Entry();
    }

    // The paths the index holds, relative to the photo root, in block order, with their tags.
    std::vector<std::pair<std::string, std::wstring>> Indexed()
    {
        std::vector<std::pair<std::string, std::wstring>> rg;
        // Locked for the whole walk, since p points into the cache's own buffer.
        m_cache.Lock(true);
        std::wstring szPath, szTags;
        // GetNextItem returns the record to look at and fills in its path and tags, or returns
        // null at the end. The step then adds that record's own size, as records vary in length
        // with their text.
        for (const uint8_t* p = m_cache.GetData(); (p = m_cache.GetNextItem(p, &szPath, &szTags)) != nullptr;
             p += RecordSize(p))
        {
            // With the root "/tmp/x/photos", the path "/tmp/x/photos/sub/d.jpg" becomes
            // "sub/d.jpg"; a path outside the root is kept whole.
            const std::wstring szRoot = WRoot() + L"/";
            const std::wstring szRel = szPath.compare(0, szRoot.size(), szRoot) == 0 ? szPath.substr(szRoot.size())
                                                                                     : szPath;
            // Narrowed character by character, which is enough for the plain ASCII names used
            // here.
            rg.emplace_back(std::string(szRel.begin(), szRel.end()), szTags);
        }
        m_cache.Lock(false);
        return rg;
    }
    std::set<std::string> IndexedSet()
    {
        // For checks where neither the block order nor the tags matter; the order in which a
        // folder lists its files is not fixed.
        std::set<std::string> rg;
        for (const auto& [szPath, szTags] : Indexed())
            rg.insert(szPath);
        return rg;
    }

    static inline CMessageSprite* const RECEIVER = CFakeSpriteServices::FakeSprite(1);
    CTempDir m_dir;
    // Scanners get the addresses of m_cache and m_services, so these must outlive them; as fixture
    // members they last until the test body, and any scanner local to it, is gone.
    CPhotoCache m_cache;
    CFakeSpriteServices m_services;
    CFakeReader m_reader;
};
} // namespace

TEST_F(PhotoScan, IndexesPhotosAndLeavesOutHiddenEntriesAndLinkedFolders)
{
    for (const char* psz : {"a.jpg", "b.PNG", "notes.txt", "noext", ".hidden.jpg", ".hiddendir/x.jpg", "sub/d.jpg",
                            "sub/deeper/e.tif", "sub/raw/f.nef", "sub/.g.jpg"})
        AddFile(psz);
    ASSERT_EQ(symlink((Root() + "/sub").c_str(), (Root() + "/folderlink").c_str()), 0);
    ASSERT_EQ(symlink((Root() + "/a.jpg").c_str(), (Root() + "/filelink.jpg").c_str()), 0);
    // missing.jpg is never created, so this link has a photo's name but leads nowhere and must not
    // be indexed.
    ASSERT_EQ(symlink((Root() + "/missing.jpg").c_str(), (Root() + "/broken.jpg").c_str()), 0);
    // A link to a folder outside every search path: its photos are not reached through it either.
    AddFile("../elsewhere/z.jpg");
    // The file above lands beside the photo root, because ".." leaves "photos"; this link is the
    // one way to it from inside the root.
    ASSERT_EQ(symlink((m_dir.Path() + "/elsewhere").c_str(), (Root() + "/outlink").c_str()), 0);

    RunPass();
    EXPECT_EQ(IndexedSet(), (std::set<std::string>{"a.jpg", "b.PNG", "filelink.jpg", "sub/d.jpg", "sub/deeper/e.tif",
                                                   "sub/raw/f.nef"}));
    // Five plain photos and filelink.jpg, which counts as a photo of its own although it leads to
    // a.jpg.
    EXPECT_EQ(m_reader.Calls(), 6);
    // The record of a photo: type from its name, the reader's values, the file's time, valid.
    PHOTO_DATA head;
    ASSERT_TRUE(m_cache.GetPhotoData((WRoot() + L"/sub/raw/f.nef").c_str(), head));
    EXPECT_EQ(head.byType, 8);
    EXPECT_EQ(head.wWidth, 64);
    EXPECT_STREQ(head.szMake, "Test");
    EXPECT_TRUE(head.bValid);
    struct stat st;
    ASSERT_EQ(stat((Root() + "/sub/raw/f.nef").c_str(), &st), 0);
    EXPECT_EQ(head.tModified, int64_t(st.st_mtime));

    // Saved, reported, done.
    const std::vector<CFakeSpriteServices::POSTED> rgPosted = m_services.Posted();
    ASSERT_EQ(rgPosted.size(), 1u);
    EXPECT_EQ(rgPosted[0].pTarget, RECEIVER);
    EXPECT_EQ(rgPosted[0].nId, MSG_PHOTO_SCAN);
    EXPECT_EQ(rgPosted[0].wParam, PHOTO_SCAN_ENDED);
    EXPECT_EQ(rgPosted[0].lParam, 0);
    EXPECT_EQ(rgPosted[0].pFrom, nullptr);
    const std::vector<uint8_t> rgFile = ReadFile(IndexPath());
    // The file is one leading byte followed by the cache's block of records, so its size is the
    // block length plus 1.
    ASSERT_EQ(rgFile.size(), 1 + m_cache.GetBufLen());
    EXPECT_EQ(rgFile[0], 3);
}

TEST_F(PhotoScan, UnchangedPhotosAreNotRead)
{
    for (const char* psz : {"a.jpg", "b.jpg", "sub/c.jpg"})
        AddFile(psz);
    RunPass();
    EXPECT_EQ(m_reader.Calls(), 3);
    // The whole file is kept for a byte comparison, which would also show records that moved or
    // changed their valid bit.
    const std::vector<uint8_t> rgFirst = ReadFile(IndexPath());

    m_reader.ResetCalls();
    RunPass();
    EXPECT_EQ(m_reader.Calls(), 0) << "an unchanged modification time costs no metadata read";
    EXPECT_EQ(ReadFile(IndexPath()), rgFirst) << "every record confirmed, nothing else changed";

    // This time lies in 2001, before the one recorded by the first pass: a different time triggers
    // the read, not just a newer one.
    SetTime("sub/c.jpg", 1000000000);
    m_reader.ResetCalls();
    RunPass();
    EXPECT_EQ(m_reader.Calls(), 1);
    PHOTO_DATA head;
    ASSERT_TRUE(m_cache.GetPhotoData((WRoot() + L"/sub/c.jpg").c_str(), head));
    EXPECT_EQ(head.tModified, 1000000000);
}

TEST_F(PhotoScan, ChangedTagsRewriteInPlaceOrAppend)
{
    for (const char* psz : {"a.jpg", "b.jpg", "c.jpg"})
    {
        AddFile(psz);
        // All three photos start with tags of three characters, so "xyz" fits the old record later
        // and "xyz more" does not.
        m_reader.SetTags(WRoot() + L"/" + Wide(psz), L"abc");
    }
    RunPass();
    // The order is taken from the index rather than assumed, as it follows the folder listing;
    // later checks refer to positions in rgFirst.
    const std::vector<std::pair<std::string, std::wstring>> rgFirst = Indexed();
    ASSERT_EQ(rgFirst.size(), 3u);
    const std::string szVictim = rgFirst[0].first; // the first record, so an append visibly moves it
    const std::wstring szVictimPath = WRoot() + L"/" + Wide(szVictim);

    // The same tag length: the record stays where it was, and its use count starts again.
    m_cache.AddImportance(szVictimPath.c_str(), 2);
    m_reader.SetTags(szVictimPath, L"xyz");
    // New tags alone would go unnoticed, since a photo with an unchanged time is not read; the
    // time has to change as well.
    SetTime(szVictim, 1200000000);
    const uint32_t nUsedBefore = m_cache.GetBufLen();
    RunPass();
    std::vector<std::pair<std::string, std::wstring>> rgNow = Indexed();
    ASSERT_EQ(rgNow.size(), 3u);
    EXPECT_EQ(rgNow[0], std::make_pair(szVictim, std::wstring(L"xyz")));
    // An append would have put the record last or changed the used length; the same position and
    // length together show a rewrite in place.
    EXPECT_EQ(m_cache.GetBufLen(), nUsedBefore);
    PHOTO_DATA head;
    ASSERT_TRUE(m_cache.GetPhotoData(szVictimPath.c_str(), head));
    EXPECT_EQ(head.dwImportance, 0u);
    EXPECT_EQ(head.tModified, 1200000000);

    // Another length: appended behind the others; the old record went at the compaction.
    m_reader.SetTags(szVictimPath, L"xyz more");
    SetTime(szVictim, 1300000000);
    RunPass();
    rgNow = Indexed();
    ASSERT_EQ(rgNow.size(), 3u);
    EXPECT_EQ(rgNow[2], std::make_pair(szVictim, std::wstring(L"xyz more")));
    // With first order victim, second, third, the append and the compaction leave second, third,
    // victim, so the two untouched records each move up one place.
    EXPECT_EQ(rgNow[0], rgFirst[1]);
    EXPECT_EQ(rgNow[1], rgFirst[2]);
}

TEST_F(PhotoScan, ChangedLengthIsAppendedDuringThePass)
{
    AddFile("a.jpg");
    RunPass();
    const std::wstring szPath = WRoot() + L"/a.jpg";
    m_reader.SetTags(szPath, L"longer tags");
    SetTime("a.jpg", 1400000000);
    // Seen from inside the pass, just after the file was read: the old record is still there, not valid.
    auto pScan = NewScanner();
    // Both start values are the opposite of what is expected, so the test also fails if the hook
    // never runs.
    size_t nRecordsMidPass = 0;
    bool bOldValid = true;
    m_reader.SetEach([&](const wchar_t*) {
        nRecordsMidPass = Indexed().size();
        PHOTO_DATA head;
        // A missing record would give false here too; the count of 1 taken just before shows that
        // the old record is still present.
        bOldValid = m_cache.GetPhotoData(szPath.c_str(), head) && head.bValid;
    });
    pScan->Entry();
    EXPECT_EQ(nRecordsMidPass, 1u);
    EXPECT_FALSE(bOldValid) << "the pass cleared every valid bit first";
    // The old and the new record do not both survive: the one never confirmed as valid is dropped
    // by the end of the pass.
    EXPECT_EQ(Indexed().size(), 1u);
}

TEST_F(PhotoScan, GoneAndUnreadablePhotosLoseTheirRecords)
{
    for (const char* psz : {"a.jpg", "b.jpg", "sub/c.jpg"})
        AddFile(psz);
    RunPass();
    ASSERT_EQ(IndexedSet().size(), 3u);
    fs::remove(Root() + "/a.jpg");
    fs::remove_all(Root() + "/sub");
    // b.jpg changed and can no longer be read.
    SetTime("b.jpg", 1500000000);
    const std::wstring szB = WRoot() + L"/b.jpg";
    auto pScan = NewScanner();
    CFakeReader& reader = m_reader;
    // Fails for b.jpg and passes other paths on to the counting reader. The changed time above
    // matters: without it b.jpg would not be read at all and its record would be confirmed.
    pScan->SetMetaReader([&reader, szB](const wchar_t* pszPath, CMetaData& meta) {
        return pszPath != szB && reader.Reader()(pszPath, meta);
    });
    pScan->Entry();
    // Three causes, one result: a.jpg was deleted, sub/c.jpg went with its folder, and b.jpg could
    // not be read.
    EXPECT_TRUE(IndexedSet().empty());
    EXPECT_EQ(pScan->GetState(), CPhotoScanThread::STATE_DONE);
    EXPECT_TRUE(ReadFile(IndexPath()).empty()) << "an index without records empties the file";
}

TEST_F(PhotoScan, AnIndexThatCannotBeWrittenLeavesTheCompletePassNotSavedAndTheOldFile)
{
    for (const char* psz : {"a.jpg", "b.jpg"})
        AddFile(psz);
    RunPass();
    const std::vector<uint8_t> rgOld = ReadFile(IndexPath());
    ASSERT_FALSE(rgOld.empty());
    for (int i = 0; i < 30; ++i)
        AddFile("more/photo" + std::to_string(i) + ".jpg");
    auto pScan = NewScanner();
    {
        // The limit is the size of the old file with two records, so an index of 32 cannot fit and
        // the save must fail. It holds only inside this block, which lets the save further down
        // succeed.
        CFileSizeLimit full(/*nBytes=*/rgOld.size());
        ASSERT_TRUE(full.IsSet());
        pScan->Entry();
    }
    EXPECT_EQ(pScan->GetState(), CPhotoScanThread::STATE_NOT_SAVED);
    EXPECT_EQ(IndexedSet().size(), 32u) << "the index in memory is complete";
    EXPECT_EQ(ReadFile(IndexPath()), rgOld);
    // The main window's save on closing writes it.
    EXPECT_TRUE(m_cache.SaveToFile());
    EXPECT_NE(ReadFile(IndexPath()), rgOld);
}

TEST_F(PhotoScan, StopMidPassSavesNothing)
{
    for (const char* psz : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        AddFile(psz);
    // This record's photo is not in the scanned tree, so a pass that ran to its end and saved
    // would change the file; identical bytes afterwards show that nothing was written.
    WriteFile(IndexPath(), IndexFile({MakeRecord(L"/earlier/pass.jpg")}));
    const std::vector<uint8_t> rgBefore = ReadFile(IndexPath());
    auto pScan = NewScanner();
    m_reader.SetEach([&](const wchar_t*) {
        // The stop comes during the second of four reads, so the pass still has entries left to
        // skip.
        if (m_reader.Calls() == 2)
            pScan->RequestStop();
    });
    m_services.ClearPosted();
    pScan->Entry();
    EXPECT_EQ(m_reader.Calls(), 2) << "the stop is seen after the entry being read";
    // A stopped pass never reaches a final state, so a finished Entry does not imply STATE_DONE.
    EXPECT_EQ(pScan->GetState(), CPhotoScanThread::STATE_SCANNING);
    EXPECT_TRUE(m_services.Posted().empty());
    EXPECT_EQ(ReadFile(IndexPath()), rgBefore);
}

TEST_F(PhotoScan, NoSearchPathScansNothingAndStillReports)
{
    // One valid and one not valid record, so the checks below would notice a pass that cleared the
    // bits as well as one that set them or removed unconfirmed records.
    WriteFile(IndexPath(), IndexFile({MakeRecord(L"/kept.jpg", L"", /*bValid=*/true), MakeRecord(L"/old.jpg", L"", false)}));
    const std::vector<uint8_t> rgBefore = ReadFile(IndexPath());
    auto pScan = NewScanner({});
    pScan->Entry();
    // Without search paths Entry returns with the state still at scanning, yet the end message is
    // posted; a receiver cannot take that message as proof of a saved index.
    EXPECT_EQ(pScan->GetState(), CPhotoScanThread::STATE_SCANNING);
    EXPECT_EQ(m_services.PostedWParams(), std::vector<uint64_t>{PHOTO_SCAN_ENDED});
    EXPECT_EQ(ReadFile(IndexPath()), rgBefore) << "nothing saved";
    PHOTO_DATA head;
    ASSERT_TRUE(m_cache.GetPhotoData(L"/kept.jpg", head));
    EXPECT_TRUE(head.bValid) << "no valid bit cleared";
    ASSERT_TRUE(m_cache.GetPhotoData(L"/old.jpg", head));
    EXPECT_FALSE(head.bValid);
}

TEST_F(PhotoScan, FailedLoadReportsAndScansNothing)
{
    AddFile("a.jpg");
    // No index file exists yet, and loading still succeeds: a missing file counts as an empty
    // index, not as a failed load.
    ASSERT_TRUE(m_cache.LoadFromFile(Wide(IndexPath())));
    auto pScan = NewScanner();
    pScan->SetIndexLoader([](CPhotoCache&) { return false; });
    pScan->Entry();
    // The failed load ends Entry before scanning begins, so the state is still the initial one.
    EXPECT_EQ(pScan->GetState(), CPhotoScanThread::STATE_IDLE);
    EXPECT_EQ(m_services.PostedWParams(), std::vector<uint64_t>{PHOTO_SCAN_LOAD_FAILED});
    EXPECT_EQ(m_cache.GetData(), nullptr) << "the index is released";
    EXPECT_EQ(m_reader.Calls(), 0);
    // Without a receiver nothing is posted.
    CPhotoScanThread silent(nullptr, &m_services, &m_cache);
    silent.SetIndexLoader([](CPhotoCache&) { return false; });
    m_services.ClearPosted();
    silent.Entry();
    EXPECT_TRUE(m_services.Posted().empty());
}

TEST_F(PhotoScan, SearchPathsAreAFolderListTakenAtTheStart)
{
    for (const char* psz : {"one/a.jpg", "two/b.jpg", "three/c.jpg"})
        AddFile(psz);
    // Several paths in their order, a missing one, a trailing slash or none, and the same folder twice.
    RunPass({WRoot() + L"/one/", WRoot() + L"/missing/", WRoot() + L"/two", WRoot() + L"/one/"});
    // The missing path does not end the pass, since "two" behind it is indexed; "three" is left
    // out because no search path covers it.
    EXPECT_EQ(IndexedSet(), (std::set<std::string>{"one/a.jpg", "two/b.jpg"}));

    // Taken from the settings store on the main thread when the thread starts; a change while it runs is not seen.
    const std::vector<_SEARCH_PATH_> rgSaved = g_Data.m_rgSearchPaths;
    g_Data.m_rgSearchPaths.assign(1, _SEARCH_PATH_());
    const std::wstring szThree = WRoot() + L"/three/";
    std::wcsncpy(g_Data.m_rgSearchPaths[0].szPath, szThree.c_str(), CONFIG_PATH_LEN - 1);
    // SetSearchPaths is not called on this scanner, so Start takes the paths from g_Data.
    CPhotoScanThread scan(RECEIVER, &m_services, &m_cache);
    const std::wstring szIndex = Wide(IndexPath());
    scan.SetIndexLoader([szIndex](CPhotoCache& cache) { return cache.LoadFromFile(szIndex); });
    std::mutex cs;
    std::condition_variable cv;
    bool bReading = false, bChanged = false;
    // Runs on the scan thread and holds it inside its first read until the settings have changed.
    // three/c.jpg is not in the index yet, so a read is certain to happen; without one the wait
    // below would not end.
    m_reader.SetEach([&](const wchar_t*) {
        std::unique_lock<std::mutex> lock(cs);
        bReading = true;
        cv.notify_all();
        cv.wait(lock, [&] { return bChanged; });
    });
    scan.SetMetaReader(m_reader.Reader());
    ASSERT_TRUE(scan.Start());
    {
        std::unique_lock<std::mutex> lock(cs);
        cv.wait(lock, [&] { return bReading; });
        const std::wstring szOne = WRoot() + L"/one/";
        // The shorter path overwrites the longer one completely, because wcsncpy fills the rest of
        // the count with zeros.
        std::wcsncpy(g_Data.m_rgSearchPaths[0].szPath, szOne.c_str(), CONFIG_PATH_LEN - 1);
        g_Data.m_rgSearchPaths.push_back(g_Data.m_rgSearchPaths[0]);
        bChanged = true;
        cv.notify_all();
    }
    // The thread must have ended before g_Data is restored and the index is checked.
    scan.Wait();
    g_Data.m_rgSearchPaths = rgSaved;
    // The records of "one" and "two" from the pass before are gone, and the switch to "one" during
    // the run had no effect.
    EXPECT_EQ(IndexedSet(), (std::set<std::string>{"three/c.jpg"}));
    EXPECT_EQ(scan.GetState(), CPhotoScanThread::STATE_DONE);
}

TEST_F(PhotoScan, ThreadRegistersWhileItRunsAndStopsOnRequest)
{
    AddFile("a.jpg");
    AddFile("b.jpg");
    auto pScan = NewScanner();
    std::mutex cs;
    std::condition_variable cv;
    bool bReading = false;
    std::vector<CRegisteredThread*> rgWhileRunning;
    m_reader.SetEach([&](const wchar_t*) {
        std::unique_lock<std::mutex> lock(cs);
        // Only the first read takes the snapshot; a later one could otherwise overwrite it while
        // the thread is being stopped.
        if (!bReading)
            rgWhileRunning = m_services.RegisteredThreads();
        bReading = true;
        cv.notify_all();
        // Held here until the window asks the thread to stop.
        cv.wait(lock, [&] { return pScan->TestDestroy(); });
    });
    ASSERT_TRUE(pScan->Start());
    {
        std::unique_lock<std::mutex> lock(cs);
        cv.wait(lock, [&] { return bReading; });
    }
    // What the window does at close: stop every registered thread and wait for it.
    std::vector<CRegisteredThread*> rgRegistered = m_services.RegisteredThreads();
    ASSERT_EQ(rgRegistered.size(), 1u);
    {
        // The stop is requested under cs because the hook tests it under cs. Otherwise the request
        // and the notify could fall between the hook's test and its sleep, and the thread would
        // not wake.
        std::lock_guard<std::mutex> lock(cs);
        pScan->RequestStop();
        cv.notify_all();
    }
    // The notify above has to come first: the scan thread sleeps on this test's own condition
    // variable, and waiting for it while it still slept would not end.
    rgRegistered[0]->StopAndWait();
    EXPECT_EQ(rgWhileRunning, std::vector<CRegisteredThread*>{pScan.get()});
    EXPECT_TRUE(pScan->IsFinished());
    EXPECT_TRUE(m_services.RegisteredThreads().empty());
    EXPECT_EQ(pScan->GetState(), CPhotoScanThread::STATE_SCANNING);
    EXPECT_TRUE(m_services.Posted().empty());
    EXPECT_FALSE(fs::exists(IndexPath())) << "a stopped pass saves nothing";
}
