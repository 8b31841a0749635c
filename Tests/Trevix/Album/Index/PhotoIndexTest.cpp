// The photo index: loading and saving its file (damaged files included), growth, compaction, look-ups, valid bits,
// use counts and the walk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Lib/ImageCore/Document/StreamIo.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Tests/Common/FileSizeLimit.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Album/Index/PhotoIndexFixture.h"

using namespace PhotoIndexTest;

namespace
{
// Runs a CPhotoCache against an index file in a temporary folder, both made afresh for each test.
// A test writes file bytes or appends records made by MakeRecord, acts on the index, then checks
// it through Walk, a look-up or the bytes read back from disk. Loading comes before saving,
// because SaveToFile takes no path and fails on an index that was never loaded. Sizes in the
// checks follow one layout: a version byte, then records of a 152-byte head plus 4 bytes for each
// character of path and tags.
class PhotoIndexFile : public testing::Test
{
protected:
    std::string File() const { return m_dir.File("PhotoScan.db"); }
    // True does not mean that records were found: a missing, foreign or damaged file also loads
    // successfully, so tests check the length, capacity or walk as well.
    bool Load() { return m_cache.LoadFromFile(Wide(File())); }
    // Every record of the walk as its path, in block order.
    std::vector<std::wstring> Walk()
    {
        std::vector<std::wstring> rg;
        // The walk holds raw pointers into the block, and an append may replace the block when it
        // grows, so the lock spans the whole loop.
        m_cache.Lock(true);
        std::wstring szPath;
        // GetNextItem does not advance: it returns the position it was given if a well-formed
        // record starts there, otherwise null. The caller steps by the record's size, and the loop
        // ends at the first position that holds no record.
        for (const uint8_t* p = m_cache.GetData(); (p = m_cache.GetNextItem(p, &szPath, nullptr)) != nullptr;
             p += RecordSize(p))
            rg.push_back(szPath);
        m_cache.Lock(false);
        return rg;
    }

    // Members are destroyed in reverse order, so the index goes before the folder that holds its
    // file.
    CTempDir m_dir;
    CPhotoCache m_cache;
};
} // namespace

TEST_F(PhotoIndexFile, NoFileGivesAnEmptyIndexThatGrowsByDoubling)
{
    ASSERT_TRUE(Load());
    EXPECT_EQ(m_cache.GetBufLen(), 0u);
    // With no records to read, the block starts at the minimum of 1024 bytes, without the headroom
    // that a real index file gets.
    EXPECT_EQ(m_cache.GetCapacity(), 1024u);
    // 188-byte records: five fill 940 bytes; the sixth doubles the block.
    const std::vector<uint8_t> rec = MakeRecord(L"/a/b.jpg", L"x");
    // 152 bytes of head, 8 path characters and 1 tag character: 152 + 9 * 4 = 188. The capacity
    // steps below depend on this size.
    ASSERT_EQ(rec.size(), 188u);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_cache.PushBack(rec));
    EXPECT_EQ(m_cache.GetCapacity(), 1024u);
    ASSERT_TRUE(m_cache.PushBack(rec));
    EXPECT_EQ(m_cache.GetCapacity(), 2048u);
    EXPECT_EQ(m_cache.GetBufLen(), 6 * 188u);
    ASSERT_TRUE(m_cache.SaveToFile());
    const std::vector<uint8_t> rgFile = ReadFile(File());
    // The file is the version byte 3 followed by the used bytes only, 1 + 1128 = 1129, not the
    // 2048 bytes of capacity.
    ASSERT_EQ(rgFile.size(), 1 + 6 * 188u);
    EXPECT_EQ(rgFile[0], 3);
    EXPECT_EQ(std::vector<uint8_t>(rgFile.begin() + 1, rgFile.begin() + 189), rec);
}

TEST_F(PhotoIndexFile, ARecordLargerThanTheDoubledBlockStillFits)
{
    ASSERT_TRUE(Load());
    ASSERT_TRUE(m_cache.PushBack(MakeRecord(L"/small.jpg")));
    // 1205 path characters make a record of 152 + 4820 = 4972 bytes. With the 192 bytes of the
    // small one, 5164 are needed, so a single doubling from 1024 to 2048 is not enough.
    const std::vector<uint8_t> big = MakeRecord(L"/" + std::wstring(1200, L'b') + L".jpg");
    ASSERT_GT(m_cache.GetBufLen() + big.size(), 2048u);
    ASSERT_TRUE(m_cache.PushBack(big));
    EXPECT_GE(m_cache.GetCapacity(), m_cache.GetBufLen());
    EXPECT_EQ(Walk().size(), 2u);
    PHOTO_DATA head;
    EXPECT_TRUE(m_cache.GetPhotoData((L"/" + std::wstring(1200, L'b') + L".jpg").c_str(), head));
}

// A lone version byte is a valid index with no records, so it takes the normal load path: 0 record
// bytes plus 1024000 of headroom, unlike the 1024 given when there is no usable file.
TEST_F(PhotoIndexFile, VersionByteOnlyLeavesTheLoadHeadroom)
{
    WriteFile(File(), {3});
    ASSERT_TRUE(Load());
    EXPECT_EQ(m_cache.GetBufLen(), 0u);
    EXPECT_EQ(m_cache.GetCapacity(), 1024000u);
}

TEST_F(PhotoIndexFile, SaveAndLoadKeepTheRecords)
{
    const std::vector<std::vector<uint8_t>> rgRecords = {MakeRecord(L"/a.jpg", L"one two"),
                                                         MakeRecord(L"/b.jpg", L"", false, 77)};
    WriteFile(File(), IndexFile(rgRecords));
    ASSERT_TRUE(Load());
    // The records take 204 and 176 bytes, so the block is 380 + 1024000 = 1024380 bytes.
    EXPECT_EQ(m_cache.GetCapacity(), rgRecords[0].size() + rgRecords[1].size() + 1024000u);
    EXPECT_EQ(Walk(), (std::vector<std::wstring>{L"/a.jpg", L"/b.jpg"}));
    ASSERT_TRUE(m_cache.SaveToFile());
    // The second record lacks the valid bit and still comes back byte for byte: loading and saving
    // neither drop records nor touch their bits. Only compaction removes them.
    EXPECT_EQ(ReadFile(File()), IndexFile(rgRecords));
}

// A save whose bytes the file already holds writes nothing (the file stays the same file); a change is written.
TEST_F(PhotoIndexFile, SavingAnUnchangedIndexLeavesTheFileAlone)
{
    WriteFile(File(), IndexFile({MakeRecord(L"/a.jpg"), MakeRecord(L"/b.jpg")}));
    struct stat stBefore, stAfter;
    ASSERT_EQ(stat(File().c_str(), &stBefore), 0);
    ASSERT_TRUE(Load());
    // Clearing and then setting every valid bit changes the block and brings it back to the loaded
    // bytes, and the compaction finds nothing to drop. The save must therefore judge by content,
    // not by whether something was touched.
    m_cache.ResetValid(false);
    m_cache.ResetValid(true);
    ASSERT_TRUE(m_cache.Maintance());
    ASSERT_TRUE(m_cache.SaveToFile());
    ASSERT_EQ(stat(File().c_str(), &stAfter), 0);
    // A save that does write puts a different file in place, as the changed inode below shows, so
    // an equal inode means nothing was written.
    EXPECT_EQ(stAfter.st_ino, stBefore.st_ino);
    m_cache.AddImportance(L"/b.jpg", 2);
    ASSERT_TRUE(m_cache.SaveToFile());
    ASSERT_EQ(stat(File().c_str(), &stAfter), 0);
    EXPECT_NE(stAfter.st_ino, stBefore.st_ino);
    CPhotoCache reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(Wide(File())));
    PHOTO_DATA head;
    ASSERT_TRUE(reloaded.GetPhotoData(L"/b.jpg", head));
    EXPECT_EQ(head.dwImportance, 2u);
}

TEST_F(PhotoIndexFile, FilesThatAreNotAnIndexLoadEmpty)
{
    struct CASE
    {
        const char* pszName;
        std::vector<uint8_t> rgFile;
    };
    // Only version 3 is accepted. For other contents the load still succeeds, but with an empty
    // index and the minimum block, so a scan can build it anew.
    const CASE rgCases[] = {{"empty file", {}}, {"version 2", {2, 0xFF, 0xFF}}, {"version 4", {4}}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        WriteFile(File(), c.rgFile);
        ASSERT_TRUE(Load());
        EXPECT_EQ(m_cache.GetBufLen(), 0u);
        EXPECT_EQ(m_cache.GetCapacity(), 1024u);
    }
    // A folder where the file should be.
    ASSERT_EQ(mkdir(m_dir.File("folder.db").c_str(), 0700), 0);
    ASSERT_TRUE(m_cache.LoadFromFile(Wide(m_dir.File("folder.db"))));
    EXPECT_EQ(m_cache.GetCapacity(), 1024u);
}

// An index that was loaded and then emptied is saved as a file of zero bytes, without even the
// version byte, and that file loads as empty again. An index never loaded is a different state:
// its save returns false.
TEST_F(PhotoIndexFile, EmptySaveEmptiesTheFileAndSucceeds)
{
    WriteFile(File(), IndexFile({MakeRecord(L"/gone.jpg", L"", false)}));
    ASSERT_TRUE(Load());
    ASSERT_TRUE(m_cache.Maintance());
    EXPECT_EQ(m_cache.GetBufLen(), 0u) << "the only record was not confirmed";
    EXPECT_TRUE(m_cache.SaveToFile()) << "an empty index is a complete one";
    EXPECT_TRUE(ReadFile(File()).empty());
    ASSERT_TRUE(Load());
    EXPECT_EQ(m_cache.GetBufLen(), 0u);
    // Never loaded: nothing to write, nothing written.
    CPhotoCache fresh;
    EXPECT_FALSE(fresh.SaveToFile());
}

TEST_F(PhotoIndexFile, FailedSaveLeavesTheOldFileByteIdentical)
{
    const std::vector<uint8_t> rgOld = IndexFile({MakeRecord(L"/old.jpg")});
    WriteFile(File(), rgOld);
    ASSERT_TRUE(Load());
    // The 20 new records bring the index to 3985 bytes on disk, well past the 512-byte limit set
    // below, so the write has to fail partway.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(m_cache.PushBack(MakeRecord(L"/new" + std::to_wstring(i) + L".jpg")));
    {
        // The inner block ends the limit's lifetime before the file and folder are checked.
        CFileSizeLimit full(/*nBytes=*/512);
        ASSERT_TRUE(full.IsSet());
        EXPECT_FALSE(m_cache.SaveToFile());
    }
    EXPECT_EQ(ReadFile(File()), rgOld);
    // No temp file is left beside it.
    int nEntries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        nEntries += entry.is_regular_file();
    EXPECT_EQ(nEntries, 1);
}

// A damaged file keeps its well-formed records up to the first damage, and the block it gets is never larger than
// the file plus the load headroom.
TEST_F(PhotoIndexFile, DamagedFileKeepsItsValidPrefix)
{
    const std::vector<uint8_t> first = MakeRecord(L"/first.jpg", L"tag");
    const std::vector<uint8_t> victim = MakeRecord(L"/victim.jpg", L"ab");
    const std::vector<uint8_t> last = MakeRecord(L"/last.jpg");
    using HostileRecords::FIELD;
    // Every hostile value in the fields a reader trusts, with the rest of the record intact.
    std::vector<HostileRecords::CASE> rgCases = HostileRecords::Make(
        victim.data(), victim.size(),
        {FIELD{"tag", 0, HostileRecords::I32}, FIELD{"size low", 4, HostileRecords::U8},
         FIELD{"size high", 5, HostileRecords::U8}, FIELD{"path length low", 124, HostileRecords::U8},
         FIELD{"path length high", 125, HostileRecords::U8}, FIELD{"tag length low", 126, HostileRecords::U8},
         FIELD{"tag length high", 127, HostileRecords::U8}},
        /*bSizeField=*/false);
    for (const HostileRecords::CASE& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        std::vector<uint8_t> rgFile = IndexFile({first});
        rgFile.insert(rgFile.end(), c.rgBytes.begin(), c.rgBytes.end());
        // The last record follows only an intact victim, so a cut victim really ends the file.
        if (!c.bTruncated)
            rgFile.insert(rgFile.end(), last.begin(), last.end());
        WriteFile(File(), rgFile);
        ASSERT_TRUE(Load());
        // The bound comes from the real file size less the version byte, so a huge size or length
        // inside a record must not drive the allocation.
        EXPECT_LE(m_cache.GetCapacity(), rgFile.size() - 1 + CPhotoCache::LOAD_HEADROOM);
        const std::vector<std::wstring> rgPaths = Walk();
        ASSERT_GE(rgPaths.size(), 1u);
        EXPECT_EQ(rgPaths[0], L"/first.jpg");
        // Either the victim was still well formed (a value equal to the original, or a bit that means nothing
        // here), or the walk ends before it.
        const bool bVictimKept = !c.rgBytes.empty() &&
                                 CheckedRecordSize(c.rgBytes.data(), c.rgBytes.size()) == c.rgBytes.size();
        // Three means first, victim and last. A bad victim leaves one, because without a
        // trustworthy size there is no way to find where the last record begins.
        EXPECT_EQ(rgPaths.size(), bVictimKept ? 3u : 1u);
        // What was loaded is what gets saved: a damaged tail does not survive a save.
        ASSERT_TRUE(m_cache.SaveToFile());
        EXPECT_EQ(ReadFile(File()).size(), 1 + m_cache.GetBufLen());
    }
}

TEST_F(PhotoIndexFile, DamageCases)
{
    const std::vector<uint8_t> good = MakeRecord(L"/good.jpg", L"t");
    struct CASE
    {
        const char* pszName;
        std::vector<uint8_t> rgTail; // after one good record
    };
    std::vector<uint8_t> rgRunsPast = MakeRecord(L"/past.jpg");
    // Dropping 4 bytes removes one character of the path while the size still counts it, so the
    // record claims more than the file holds.
    rgRunsPast.resize(rgRunsPast.size() - 4);
    std::vector<uint8_t> rgHugeSize = MakeRecord(L"/huge.jpg");
    StreamIo::PutU16(rgHugeSize.data() + 4, 0x7FFF);
    const CASE rgCases[] = {
        {"a record running past the end", rgRunsPast},
        {"a size word of 32,767", rgHugeSize},
        {"a few bytes of garbage", {0xFF, 0xFF, 0xFF}},
        {"a head without texts", std::vector<uint8_t>(good.begin(), good.begin() + 152)},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        std::vector<uint8_t> rgFile = IndexFile({good});
        rgFile.insert(rgFile.end(), c.rgTail.begin(), c.rgTail.end());
        WriteFile(File(), rgFile);
        ASSERT_TRUE(Load());
        // The length must stop at the good record too. If the tail stayed in the block, later
        // appends would land behind it, where no walk could reach them.
        EXPECT_EQ(m_cache.GetBufLen(), good.size());
        EXPECT_EQ(Walk(), std::vector<std::wstring>{L"/good.jpg"});
    }
}

TEST_F(PhotoIndexFile, CompactionDropsRecordsWithoutTheValidBit)
{
    WriteFile(File(), IndexFile({MakeRecord(L"/1.jpg"), MakeRecord(L"/2.jpg", L"", false), MakeRecord(L"/3.jpg"),
                                 MakeRecord(L"/4.jpg", L"tags", false)}));
    ASSERT_TRUE(Load());
    const uint32_t nCapacity = m_cache.GetCapacity();
    ASSERT_TRUE(m_cache.Maintance());
    EXPECT_EQ(Walk(), (std::vector<std::wstring>{L"/1.jpg", L"/3.jpg"}));
    // Compaction closes the gaps within the block and keeps its capacity, so later appends can use
    // the space.
    EXPECT_EQ(m_cache.GetCapacity(), nCapacity);
    PHOTO_DATA head;
    EXPECT_FALSE(m_cache.GetPhotoData(L"/2.jpg", head)) << "the path table follows the compaction";
    EXPECT_TRUE(m_cache.GetPhotoData(L"/3.jpg", head));
    // Nothing confirmed: nothing left.
    m_cache.ResetValid(false);
    ASSERT_TRUE(m_cache.Maintance());
    EXPECT_EQ(m_cache.GetBufLen(), 0u);
    CPhotoCache none;
    // Compacting an index that was never loaded succeeds as having nothing to do, whereas saving
    // one fails.
    EXPECT_TRUE(none.Maintance());
}

namespace
{
// Look-ups against a plain walk written here: the offset of the newest record whose path equals the query as a
// whole; -1 for none.
int64_t ReferenceFind(CPhotoCache& cache, const std::wstring& szPath)
{
    // An offset is kept instead of a pointer, so the result stays meaningful after the lock is
    // released.
    int64_t nFound = -1;
    cache.Lock(true);
    std::wstring szStored;
    // The loop does not stop at a match. Records are appended, so the last match in block order is
    // the newest.
    for (const uint8_t* p = cache.GetData(); (p = cache.GetNextItem(p, &szStored, nullptr)) != nullptr;
         p += RecordSize(p))
        if (szStored == szPath)
            nFound = p - cache.GetData();
    cache.Lock(false);
    return nFound;
}
} // namespace

TEST_F(PhotoIndexFile, LookUpNeedsTheWholePathAndGivesTheNewestRecord)
{
    ASSERT_TRUE(Load());
    // The paths differ by case, by a longer ending or by a missing last letter. Tags of 0 to 5
    // characters give each record its own tag text, so a wrong hit would show.
    const std::vector<std::wstring> rgPaths = {L"/p/photo.jpg", L"/P/PHOTO.JPG", L"/p/photo.jpg.bak.jpg",
                                               L"/p/photo.jp",  L"/p/Photo.jpg", L"/q/x.tif"};
    for (size_t i = 0; i < rgPaths.size(); ++i)
        ASSERT_TRUE(m_cache.PushBack(MakeRecord(rgPaths[i], std::wstring(i, L't'))));
    // A second record of one path (a rescan appended it): the newer one answers.
    ASSERT_TRUE(m_cache.PushBack(MakeRecord(L"/p/photo.jpg", L"newer")));
    // Some queries have no record: "/p/photo" is only the start of stored paths, "/p/photo.jpgX"
    // runs beyond one, and "/q/X.tif" differs by case alone.
    const std::vector<std::wstring> rgQueries = {L"/p/photo.jpg", L"/P/PHOTO.JPG", L"/p/photo.jpg.bak.jpg",
                                                 L"/p/photo.jp",  L"/p/photo",     L"/p/Photo.jpg",
                                                 L"/q/x.tif",     L"/q/X.tif",     L"/p/photo.jpgX"};
    for (const std::wstring& szQuery : rgQueries)
    {
        SCOPED_TRACE(std::string(szQuery.begin(), szQuery.end()));
        const int64_t nExpected = ReferenceFind(m_cache, szQuery);
        PHOTO_DATA head;
        std::wstring szTags;
        const bool bFound = m_cache.GetPhotoData(szQuery.c_str(), head, &szTags);
        EXPECT_EQ(bFound, nExpected >= 0);
        int64_t nAt = -1;
        // The callback is not run for an unknown path, so nAt stays -1 and matches the reference's
        // answer for none.
        m_cache.ForPhotoData(szQuery.c_str(), [&](uint8_t* p) { nAt = p - m_cache.GetData(); });
        EXPECT_EQ(nAt, nExpected);
    }
    PHOTO_DATA head;
    std::wstring szTags;
    ASSERT_TRUE(m_cache.GetPhotoData(L"/p/photo.jpg", head, &szTags));
    EXPECT_EQ(szTags, L"newer");
    // The code ignores case, so paths that differ only by case share it. A look-up has to compare
    // the full text after the code matches, or one would answer for the other.
    EXPECT_EQ(CPhotoCache::GetPathVerifyCode(L"/p/photo.jpg"), CPhotoCache::GetPathVerifyCode(L"/P/PHOTO.JPG"));
    EXPECT_FALSE(m_cache.GetPhotoData(L"", head));
    EXPECT_FALSE(m_cache.GetPhotoData(nullptr, head));
}

TEST_F(PhotoIndexFile, ScanStepsAndTagWriterUpdate)
{
    ASSERT_TRUE(Load());
    ASSERT_TRUE(m_cache.PushBack(MakeRecord(L"/a.jpg", L"ab", false, 100)));
    EXPECT_EQ(m_cache.ConfirmUnchanged(L"/b.jpg", 100), CPhotoCache::SCAN_LOOKUP::MISSING);
    // A different modification time reports CHANGED and leaves the valid bit off. Setting it here
    // would let the outdated record survive the next compaction.
    EXPECT_EQ(m_cache.ConfirmUnchanged(L"/a.jpg", 101), CPhotoCache::SCAN_LOOKUP::CHANGED);
    PHOTO_DATA head;
    ASSERT_TRUE(m_cache.GetPhotoData(L"/a.jpg", head));
    EXPECT_FALSE(head.bValid);
    EXPECT_EQ(m_cache.ConfirmUnchanged(L"/a.jpg", 100), CPhotoCache::SCAN_LOOKUP::CONFIRMED);
    ASSERT_TRUE(m_cache.GetPhotoData(L"/a.jpg", head));
    EXPECT_TRUE(head.bValid);
    EXPECT_EQ(head.wSize, PHOTO_DATA::HEAD_SIZE + 8 * 4) << "the valid bit leaves the size alone";

    // Same tag length: written in place.
    ASSERT_TRUE(m_cache.StoreScanned(MakeRecord(L"/a.jpg", L"cd", true, 200)));
    EXPECT_EQ(Walk().size(), 1u);
    std::wstring szTags;
    ASSERT_TRUE(m_cache.GetPhotoData(L"/a.jpg", head, &szTags));
    EXPECT_EQ(szTags, L"cd");
    EXPECT_EQ(head.tModified, 200);
    // Another length: appended; the old one is left for the compaction.
    m_cache.ResetValid(false);
    ASSERT_TRUE(m_cache.StoreScanned(MakeRecord(L"/a.jpg", L"longer", true, 300)));
    EXPECT_EQ(Walk().size(), 2u);
    ASSERT_TRUE(m_cache.Maintance());
    ASSERT_TRUE(m_cache.GetPhotoData(L"/a.jpg", head, &szTags));
    EXPECT_EQ(szTags, L"longer");
    EXPECT_EQ(Walk().size(), 1u);

    // A tag writer twice before any compaction: only its last record stays valid.
    ASSERT_TRUE(m_cache.ReplaceByAppend(MakeRecord(L"/a.jpg", L"x")));
    ASSERT_TRUE(m_cache.ReplaceByAppend(MakeRecord(L"/a.jpg", L"x y")));
    ASSERT_TRUE(m_cache.Maintance());
    EXPECT_EQ(Walk().size(), 1u);
    ASSERT_TRUE(m_cache.GetPhotoData(L"/a.jpg", head, &szTags));
    EXPECT_EQ(szTags, L"x y");
    // The time 300 from the earlier scan is not carried over. With 0 stored, ConfirmUnchanged for
    // a time of 300 would answer CHANGED.
    EXPECT_EQ(head.tModified, 0);
}

TEST_F(PhotoIndexFile, MalformedRecordsAreNotAppended)
{
    ASSERT_TRUE(Load());
    std::vector<uint8_t> rec = MakeRecord(L"/a.jpg");
    // Spoils the tag at offset 0 that marks the start of a record; the sizes stay right, so only
    // that check can refuse it.
    rec[0] = 0;
    EXPECT_FALSE(m_cache.PushBack(rec));
    EXPECT_FALSE(m_cache.PushBack(std::vector<uint8_t>()));
    std::vector<uint8_t> rgLonger = MakeRecord(L"/a.jpg");
    rgLonger.push_back(0);
    EXPECT_FALSE(m_cache.PushBack(rgLonger)) << "bytes beyond the record's size";
    EXPECT_FALSE(m_cache.StoreScanned(rec));
    EXPECT_FALSE(m_cache.ReplaceByAppend(rec));
    // A refused record leaves nothing behind, not even part of its bytes, so the walk stays
    // intact.
    EXPECT_EQ(m_cache.GetBufLen(), 0u);
}

TEST_F(PhotoIndexFile, ImportanceStopsAtTheSignedLimit)
{
    ASSERT_TRUE(Load());
    struct CASE
    {
        uint32_t nStart;
        uint32_t nAdd;
        uint32_t nEnd;
    };
    // The limit is tested on the value before adding, and the sum is not clamped: 0x7FFFFFFE is
    // still below 0x7FFFFFFF, so adding 2 gives 0x80000000. From 0x7FFFFFFF upwards nothing is
    // added, so 0xFFFFFFFF does not wrap round to 1.
    const CASE rgCases[] = {{0, 2, 2}, {0x7FFFFFFE, 2, 0x80000000u}, {0x7FFFFFFF, 2, 0x7FFFFFFF},
                            {0xFFFFFFFF, 2, 0xFFFFFFFF}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << "from " << c.nStart);
        // Each case gets its own path, so a look-up cannot hit the record of an earlier case.
        const std::wstring szPath = L"/i" + std::to_wstring(c.nStart) + L".jpg";
        std::vector<uint8_t> rec = MakeRecord(szPath);
        StreamIo::PutU32(rec.data() + PHOTO_DATA::OFFSET_IMPORTANCE, c.nStart);
        ASSERT_TRUE(m_cache.PushBack(rec));
        m_cache.AddImportance(szPath.c_str(), c.nAdd);
        PHOTO_DATA head;
        ASSERT_TRUE(m_cache.GetPhotoData(szPath.c_str(), head));
        EXPECT_EQ(head.dwImportance, c.nEnd);
    }
    m_cache.AddImportance(L"/not/there.jpg", 2); // nothing to change, nothing breaks
}

TEST_F(PhotoIndexFile, WalkPositions)
{
    ASSERT_TRUE(Load());
    ASSERT_TRUE(m_cache.PushBack(MakeRecord(L"/a.jpg", L"t1 t2")));
    // 601 path characters and no tags: the record takes 152 + 2404 = 2556 bytes, and its path is
    // too long for the fixed buffers below.
    ASSERT_TRUE(m_cache.PushBack(MakeRecord(L"/" + std::wstring(600, L'L'))));
    m_cache.Lock(true);
    const uint8_t* pData = m_cache.GetData();
    wchar_t szPath[CPhotoCache::ITEM_TEXT_CHARS], szTags[CPhotoCache::ITEM_TEXT_CHARS];
    ASSERT_EQ(m_cache.GetNextItem(pData, szPath, szTags), pData);
    EXPECT_EQ(std::wstring(szPath), L"/a.jpg");
    EXPECT_EQ(std::wstring(szTags), L"t1 t2");
    // A path longer than the fixed buffer is cut, always terminated.
    const uint8_t* pSecond = pData + RecordSize(pData);
    ASSERT_EQ(m_cache.GetNextItem(pSecond, szPath, szTags), pSecond);
    EXPECT_EQ(std::wstring(szPath).size(), CPhotoCache::ITEM_TEXT_CHARS - 1);
    EXPECT_EQ(szTags[0], 0);
    // Positions that do not begin a record, or lie too near the end: null, both texts empty.
    const uint32_t nUsed = m_cache.GetBufLen();
    // The block holds 196 + 2556 = 2752 bytes. The positions lie inside the first head, within the
    // last path with room for a head but no text, at the end, far past it and before the start.
    for (const uint8_t* pBad : {pData + 4, pData + nUsed - 152, pData + nUsed, pData + nUsed + 1000, pData - 1})
    {
        std::wstring szP = L"old", szT = L"old";
        EXPECT_EQ(m_cache.GetNextItem(pBad, &szP, &szT), nullptr);
        EXPECT_TRUE(szP.empty());
        EXPECT_TRUE(szT.empty());
        // The buffer is made non-empty before each call, so the check proves that the call itself
        // cleared it.
        szPath[0] = L'x';
        EXPECT_EQ(m_cache.GetNextItem(pBad, szPath, szTags), nullptr);
        EXPECT_EQ(szPath[0], 0);
    }
    m_cache.Lock(false);
}
