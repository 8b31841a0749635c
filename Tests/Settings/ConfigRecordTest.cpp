// The settings record file's bytes: the first-shipped golden file, the length formula, a cut at every field
// boundary, counts and lengths that do not fit, and the favourites limit.
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Src/Settings/ConfigRecord.h"
#include "Tests/Common/Golden.h"
#include "Tests/Trevix/ShellFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
// Runs the reader over bytes in memory by presenting them as a read-only FILE. The stream is
// opened with the length of rgBytes, not of the padded copy, so the extra zero is outside what the
// reader can see and a cut test ends exactly where it says. If the stream can't be opened, the
// result is Incomplete and rec stays as the caller passed it.
CONFIG_READ Read(const std::vector<uint8_t>& rgBytes, CONFIG_RECORD& rec)
{
    std::vector<uint8_t> rgCopy = rgBytes;
    rgCopy.push_back(0); // fmemopen needs a buffer even for an empty file
    FILE* pFile = fmemopen(rgCopy.data(), rgBytes.size(), "rb");
    if (!pFile)
        return CONFIG_READ::Incomplete;
    const CONFIG_READ read = ReadConfigRecord(pFile, rec);
    std::fclose(pFile);
    return read;
}

// Builds a record whose entries carry their index in the text, so that a lost, repeated or shifted
// entry shows up in a comparison. pszAlbum is copied without a length check and must fit
// szLastAlbum with its terminator.
CONFIG_RECORD Sample(size_t nFavourites, const wchar_t* pszAlbum, size_t nPaths)
{
    CONFIG_RECORD rec;
    for (size_t i = 0; i < nFavourites; ++i)
    {
        _FAV_FOLDER_ fav;
        std::swprintf(fav.szName, FAV_NAME_LEN, L"Fav %zu", i);
        std::swprintf(fav.szPath, CONFIG_PATH_LEN, L"/photos/fav%zu", i);
        rec.rgFavourites.push_back(fav);
    }
    std::wcscpy(rec.szLastAlbum, pszAlbum);
    for (size_t i = 0; i < nPaths; ++i)
    {
        _SEARCH_PATH_ path;
        std::swprintf(path.szPath, CONFIG_PATH_LEN, L"/scan/%zu", i);
        rec.rgSearchPaths.push_back(path);
    }
    return rec;
}

TEST(ConfigRecord, MatchesTheFirstShippedBytes)
{
    CONFIG_RECORD rec = Sample(1, L"/home/u/Pictures", 2);
    std::wcscpy(rec.rgFavourites[0].szName, L"Ünïcode ☀");
    const std::vector<uint8_t> rgBytes = EncodeConfigRecord(rec);
    // The encoder is compared with the stored file first; the checks below then use the stored
    // bytes, so the reader is tested against the file and not merely against what the encoder
    // writes today.
    ASSERT_TRUE(Golden::MatchesBytes("Trevix/config-pro-small.dat", rgBytes));
    const std::vector<uint8_t> rgGolden = Golden::ReadBytes(Golden::DataPath("Trevix/config-pro-small.dat"));

    // The fields where the layout puts them, read by hand.
    ASSERT_EQ(rgGolden.size(), 1 + 2 + 4736u + 2 + 4 * 16 + 2 + 2 * 4096u);
    EXPECT_EQ(rgGolden[0], 1);
    EXPECT_EQ(StreamIo::GetU16(&rgGolden[1]), 1);
    EXPECT_EQ(StreamIo::GetU32(&rgGolden[3]), uint32_t(L'Ü'));
    EXPECT_EQ(StreamIo::GetU32(&rgGolden[3 + 4 * 8]), 0x2600u);   // the sun, one 4-byte unit
    EXPECT_EQ(StreamIo::GetU32(&rgGolden[3 + 128]), uint32_t('/')); // the path after 32 name units
    // Name and path take 4 * (32 + 1024) = 4224 bytes of the 4736-byte entry; the remaining 512
    // must be written as zeros.
    for (size_t i = 4224; i < 4736; ++i)
        ASSERT_EQ(rgGolden[3 + i], 0) << "reserved byte " << i;
    // 4739 is 3 + 4736, just behind the single favourite. The album's 16 units then fill 64 bytes
    // from 4741, which puts the path count at 4805 and the first path at 4807.
    EXPECT_EQ(StreamIo::GetU16(&rgGolden[4739]), 16);
    EXPECT_EQ(StreamIo::GetU32(&rgGolden[4741]), uint32_t('/'));
    EXPECT_EQ(StreamIo::GetU16(&rgGolden[4741 + 64]), 2);
    EXPECT_EQ(StreamIo::GetU32(&rgGolden[4741 + 66 + 4096]), uint32_t('/'));

    CONFIG_RECORD back;
    ASSERT_EQ(Read(rgGolden, back), CONFIG_READ::Complete);
    EXPECT_EQ(std::wstring(back.rgFavourites[0].szName), L"Ünïcode ☀");
    EXPECT_EQ(std::wstring(back.szLastAlbum), L"/home/u/Pictures");
    ASSERT_EQ(back.rgSearchPaths.size(), 2u);
    EXPECT_EQ(std::wstring(back.rgSearchPaths[1].szPath), L"/scan/1");
}

// With 3 favourites and 2 paths the sum is 1 + 2 + 14208 + 2 + 20 + 2 + 8192 = 22427 bytes. The
// album is stored at its real length without a terminator, while favourites and search paths have
// a fixed size.
TEST(ConfigRecord, LengthFollowsTheCounts)
{
    for (size_t nFav : {0u, 3u})
    {
        for (size_t nPaths : {0u, 2u})
        {
            const size_t nAlbum = 5;
            const std::vector<uint8_t> rg = EncodeConfigRecord(Sample(nFav, L"/a/bc", nPaths));
            EXPECT_EQ(rg.size(), 1 + 2 + 4736 * nFav + 2 + 4 * nAlbum + 2 + 4096 * nPaths);
        }
    }
}

// The end of the album, byte 9489 here, divides the two outcomes. A file cut before it is not
// complete and yields nothing; from there on it counts as complete, and a missing or partial
// search path merely shortens the list.
TEST(ConfigRecord, CutAtEveryFieldGivesTheDocumentedFallback)
{
    const std::vector<uint8_t> rgFull = EncodeConfigRecord(Sample(2, L"/ab", 2));
    const size_t nAlbumEnd = 3 + 2 * 4736 + 2 + 12;
    struct
    {
        const char* pszWhy;
        size_t nLength;
        bool bComplete;
        size_t nPaths;
    } const rgCases[] = {
        {"empty", 0, false, 0},
        {"format byte only", 1, false, 0},
        {"count cut", 2, false, 0},
        {"count, no favourites", 3, false, 0},
        {"one favourite of two", 3 + 4736, false, 0},
        {"second favourite cut", 3 + 2 * 4736 - 1, false, 0},
        {"favourites, no album length", 3 + 2 * 4736, false, 0},
        {"album length only", 3 + 2 * 4736 + 2, false, 0},
        {"album cut inside", nAlbumEnd - 1, false, 0},
        {"album, no path count", nAlbumEnd, true, 0},
        {"path count only", nAlbumEnd + 2, true, 0},
        {"first path cut", nAlbumEnd + 2 + 4095, true, 0},
        {"one path of two", nAlbumEnd + 2 + 4096, true, 1},
        {"whole file", rgFull.size(), true, 2},
    };
    // Ties the hand-computed offsets to the encoder's real output, so a changed layout fails here
    // instead of moving the cuts to other fields unnoticed.
    ASSERT_EQ(rgFull.size(), nAlbumEnd + 2 + 2 * 4096);
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        // A new record for each cut, so values read in an earlier case can't satisfy the checks.
        CONFIG_RECORD rec;
        const std::vector<uint8_t> rgCut(rgFull.begin(), rgFull.begin() + long(c.nLength));
        EXPECT_EQ(Read(rgCut, rec) == CONFIG_READ::Complete, c.bComplete);
        EXPECT_EQ(rec.rgFavourites.size(), c.bComplete ? 2u : 0u); // an incomplete file drops its favourites
        EXPECT_EQ(std::wstring(rec.szLastAlbum), c.bComplete ? L"/ab" : L"");
        EXPECT_EQ(rec.rgSearchPaths.size(), c.nPaths);
    }
}

// Accepted lengths run from 1 to 1023, one unit less than the 1024 of a path field; an empty album
// is refused too.
TEST(ConfigRecord, AlbumLengthsThatDoNotFitAreDamage)
{
    struct
    {
        uint16_t nLength;
        bool bComplete;
    } const rgCases[] = {{0, false}, {1, true}, {1023, true}, {1024, false}, {65535, false}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nLength);
        std::vector<uint8_t> rg = {1, 0, 0};
        // Low byte first: 1023 is 0x03FF and goes out as FF 03.
        rg.push_back(uint8_t(c.nLength));
        rg.push_back(uint8_t(c.nLength >> 8));
        // The text is supplied in full even for the refused lengths, so those cases fail because
        // of the length itself and not because the file ends early.
        for (size_t i = 0; i < c.nLength; ++i)
            rg.insert(rg.end(), {'a', 0, 0, 0});
        rg.insert(rg.end(), {0, 0}); // no search paths
        CONFIG_RECORD rec;
        EXPECT_EQ(Read(rg, rec) == CONFIG_READ::Complete, c.bComplete);
        if (c.bComplete)
        {
            EXPECT_EQ(std::wstring(rec.szLastAlbum), std::wstring(c.nLength, L'a'));
        }
    }
}

TEST(ConfigRecord, MoreThanTheLimitOfFavouritesIsCutAndTheRestStillRead)
{
    const CONFIG_RECORD rec = Sample(300, L"/album", 1);
    // Written by hand, as an older version could have: the encoder itself never writes more than the limit.
    std::vector<uint8_t> rg = {1};
    rg.push_back(uint8_t(300 & 0xFF));
    rg.push_back(uint8_t(300 >> 8));
    for (const _FAV_FOLDER_& fav : rec.rgFavourites)
    {
        // Starts from zeros, so the reserved bytes and the unused ends of both texts are defined;
        // the path begins at 4 * 32 = 128.
        std::vector<uint8_t> rgFav(FAV_FOLDER_BYTES, 0);
        StreamIo::PutWideField(rgFav.data(), fav.szName, FAV_NAME_LEN);
        StreamIo::PutWideField(rgFav.data() + 4 * FAV_NAME_LEN, fav.szPath, CONFIG_PATH_LEN);
        rg.insert(rg.end(), rgFav.begin(), rgFav.end());
    }
    const std::vector<uint8_t> rgTail = EncodeConfigRecord(Sample(0, L"/album", 1));
    // Skips the format byte and the favourite count of the second encoding, leaving the album and
    // the search paths to follow the 300 entries.
    rg.insert(rg.end(), rgTail.begin() + 3, rgTail.end());

    CONFIG_RECORD back;
    // The reader has to step over the surplus favourites as well; if it stopped at the limit, it
    // would take the album length from the middle of an entry.
    ASSERT_EQ(Read(rg, back), CONFIG_READ::Complete);
    ASSERT_EQ(back.rgFavourites.size(), CONFIG_MAX_FAVOURITES);
    EXPECT_EQ(std::wstring(back.rgFavourites[255].szPath), L"/photos/fav255");
    EXPECT_EQ(std::wstring(back.szLastAlbum), L"/album");
    EXPECT_EQ(back.rgSearchPaths.size(), 1u);

    EXPECT_EQ(StreamIo::GetU16(&EncodeConfigRecord(rec)[1]), CONFIG_MAX_FAVOURITES);
}

TEST(ConfigRecord, HugeCountsOnAShortFileEndQuickly)
{
    CONFIG_RECORD rec;
    // The count claims 65535 favourites, about 310 MB, with three bytes behind it.
    EXPECT_EQ(Read({1, 0xFF, 0xFF, 1, 2, 3}, rec), CONFIG_READ::Incomplete);
    EXPECT_TRUE(rec.rgFavourites.empty());
    std::vector<uint8_t> rg = EncodeConfigRecord(Sample(0, L"/a", 0));
    // With no search paths the count is the last two bytes of the file. The album before it is
    // whole, so the result is still Complete, with an empty list.
    rg[rg.size() - 2] = 0xFF;
    rg[rg.size() - 1] = 0xFF;
    EXPECT_EQ(Read(rg, rec), CONFIG_READ::Complete);
    EXPECT_TRUE(rec.rgSearchPaths.empty());
}

TEST(ConfigRecord, TextsWithoutTerminatorAreCutToTheirFields)
{
    std::vector<uint8_t> rg = EncodeConfigRecord(Sample(1, L"/a", 1));
    // Fills name and path as one run without a zero between them. A reader that relied on a
    // terminator would run from the name into the path; the expected texts are 31 and 1023 units
    // long.
    for (size_t i = 0; i < FAV_FOLDER_BYTES - FAV_RESERVED_BYTES; i += 4)
        StreamIo::PutU32(&rg[3 + i], 'n');
    // The 8 is the album "/a", two units of 4 bytes, with its length before it and the path count
    // after it.
    const size_t nPath = 3 + FAV_FOLDER_BYTES + 2 + 8 + 2;
    for (size_t i = 0; i < SEARCH_PATH_BYTES; i += 4)
        StreamIo::PutU32(&rg[nPath + i], 'p');
    CONFIG_RECORD rec;
    ASSERT_EQ(Read(rg, rec), CONFIG_READ::Complete);
    EXPECT_EQ(std::wstring(rec.rgFavourites[0].szName), std::wstring(FAV_NAME_LEN - 1, L'n'));
    EXPECT_EQ(std::wstring(rec.rgFavourites[0].szPath), std::wstring(CONFIG_PATH_LEN - 1, L'n'));
    EXPECT_EQ(std::wstring(rec.rgSearchPaths[0].szPath), std::wstring(CONFIG_PATH_LEN - 1, L'p'));
}
// A bad album length hides where the path count begins. The expected results show the paths
// recovered when they fill the end of the file exactly, and dropped when even one byte follows
// them, while the favourites are kept in both cases.
TEST(SettingsFileDamage, SearchPathsBehindADamagedAlbumAreFoundByTheFileSize)
{
    const std::vector<uint8_t> rgWhole = EncodeConfigRecord(Sample(2, L"/photos/album", 3));
    const size_t nAtLength = 3 + 2 * FAV_FOLDER_BYTES;
    const struct
    {
        const char* pszWhy;
        uint16_t nLength;
        size_t nExtraBytes; // appended to the file: the paths no longer fill the rest exactly
        size_t nPaths;
    } rgCases[] = {
        {"length 0", 0, 0, 3},
        {"length 1024", 1024, 0, 3},
        {"length 65535", 65535, 0, 3},
        {"length 1024 and a byte more", 1024, 1, 0},
        {"length 1024 and a path's size more", 1024, SEARCH_PATH_BYTES, 0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        std::vector<uint8_t> rg = rgWhole;
        // Replaces just the length; the album's 13 units, the path count and the three paths stay
        // where they were.
        StreamIo::PutU16(&rg[nAtLength], c.nLength);
        rg.insert(rg.end(), c.nExtraBytes, 0);
        CONFIG_RECORD rec;
        ASSERT_EQ(Read(rg, rec), CONFIG_READ::Damaged);
        ASSERT_EQ(rec.rgFavourites.size(), 2u) << "the favourites before the damage are whole";
        EXPECT_EQ(std::wstring(rec.rgFavourites[1].szName), L"Fav 1");
        EXPECT_EQ(std::wstring(rec.szLastAlbum), L"");
        ASSERT_EQ(rec.rgSearchPaths.size(), c.nPaths);
        if (c.nPaths)
        {
            // Checking the last path shows that the recovered list starts at the right byte, since
            // a shifted start would garble its text.
            EXPECT_EQ(std::wstring(rec.rgSearchPaths[2].szPath), L"/scan/2");
        }
    }
}
} // namespace
