// The GPS place names: the record layout, the look-up keyed by position and tolerance, renaming, and the preset file
// with its damaged forms.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Src/Trevix/Album/Search/GpsNameSet.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Album/Index/PhotoIndexFixture.h"
#include "Tests/Trevix/Album/Search/SearchFixture.h"

using namespace SearchTest;

namespace
{
// A GPS node as the tree builds it.
std::unique_ptr<CSearchNode> Place(int32_t nLat, int32_t nLon, int32_t nTolerance)
{
    // With no parent node to hang under, the unique_ptr is the node's only owner.
    std::unique_ptr<CSearchNode> p(Node(nullptr, L"place"));
    // The tolerance goes into both items, so one node carries the whole key: latitude, longitude
    // and tolerance.
    p->m_Condition.rgItems[SEARCH_CONDITION::LATITUDE] = Item(COMP_ITEM::OP_NEAR, nLat, nTolerance);
    p->m_Condition.rgItems[SEARCH_CONDITION::LONGITUDE] = Item(COMP_ITEM::OP_NEAR, nLon, nTolerance);
    return p;
}
} // namespace

TEST(GpsName, RecordIsStoredFieldByField)
{
    GPS_NAME rec;
    std::memset(&rec, 0, sizeof(rec));
    rec.Latitude = Item(COMP_ITEM::OP_NEAR, 488566, 1000);
    rec.Longitude = Item(COMP_ITEM::OP_NEAR, -23522, 1000);
    CopyToWideField(L"Paris", rec.szName, GPS_NAME::NAME_CHARS);
    // Filled with a non-zero byte so that the zeros expected below must have been written by the
    // store.
    std::vector<uint8_t> rg(sizeof(GPS_NAME), 0xCC);
    StoreGpsName(rec, rg.data());
    EXPECT_EQ(rg[0], 6);
    // The longitude item starts at 268 and its value lies 4 bytes in, low byte first; a negative
    // value is compared as its unsigned bit pattern.
    EXPECT_EQ(rg[268 + 4] | rg[268 + 5] << 8 | rg[268 + 6] << 16 | uint32_t(rg[268 + 7]) << 24, uint32_t(-23522));
    EXPECT_EQ(rg[536], 'P');
    // Name characters take 4 bytes each from 536 on, so the terminator of the five letters is at
    // 556.
    EXPECT_EQ(rg[536 + 4 * 5], 0);
    // The record's last byte, 536 + 32 * 4 - 1: the unused tail of the name is cleared too.
    EXPECT_EQ(rg[663], 0);
    // Unterminated name on the way in.
    for (size_t i = 0; i < 32; ++i)
        rg[536 + 4 * i] = 'q';
    // All 32 characters are set, so the load has to give up the last one for the terminator;
    // otherwise wcslen would run past the array.
    EXPECT_EQ(std::wcslen(LoadGpsName(rg.data()).szName), 31u);
}

TEST(GpsName, ToleranceIsPartOfTheKeyAndRenamingReplacesTheRecord)
{
    CGpsNameSet names;
    auto coarse = Place(488000, 23000, 1000);
    // Same position as the coarse node; only the tolerance tells the two apart.
    auto fine = Place(488000, 23000, 200);
    EXPECT_EQ(names.FindNameInSet(coarse.get()), -1);
    EXPECT_EQ(names.FindNameInSet(nullptr), -1);
    EXPECT_FALSE(names.SetName(nullptr, L"x"));
    ASSERT_TRUE(names.SetName(coarse.get(), L"Paris"));
    ASSERT_TRUE(names.SetName(fine.get(), L"Centre"));
    ASSERT_EQ(names.m_rgItems.size(), 2u);
    EXPECT_EQ(names.FindNameInSet(coarse.get()), 0);
    EXPECT_EQ(names.FindNameInSet(fine.get()), 1);
    // The new name has 33 characters. The record keeps index 0 and the count stays at 2.
    ASSERT_TRUE(names.SetName(coarse.get(), L"Paris, France, the capital city!!"));
    ASSERT_EQ(names.m_rgItems.size(), 2u);
    EXPECT_EQ(Narrow(names.m_rgItems[0].szName), "Paris, France, the capital city"); // cut to 31 characters
    // Strictly within the tolerance: one tolerance away is another place.
    struct CASE
    {
        int32_t nLat, nLon;
        int nFound;
    } cases[] = {{488999, 23000, 0}, {489000, 23000, -1}, {487001, 22001, 0}, {488000, 24000, -1}};
    // The stored place is 488000, 23000: 999 away on both axes still matches, while 1000 away on
    // either one is a miss.
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nLat) + "," + std::to_string(c.nLon));
        EXPECT_EQ(names.FindNameInSet(Place(c.nLat, c.nLon, 1000).get()), c.nFound);
    }
}

TEST(GpsName, FileRoundTripsAndAFailedSaveKeepsTheOldFile)
{
    CTempDir dir;
    // Set before the first Load, so that reading and saving both happen in the temp folder.
    CScopedEnv config("XDG_CONFIG_HOME", dir.Path());
    CGpsNameSet names;
    ASSERT_TRUE(names.Load()); // no file yet: an empty list
    EXPECT_TRUE(names.m_rgItems.empty());
    names.SetName(Place(1, 2, 1000).get(), L"One");
    names.SetName(Place(3, 4, 200).get(), L"Two");
    ASSERT_TRUE(names.Save());
    const std::string szFile = dir.Path() + "/Halvic Softwares/gpsname_mac.set";
    const std::vector<uint8_t> rgSaved = PhotoIndexTest::ReadFile(szFile);
    // A two-byte record size, then two records of 664 bytes: 1330 in all.
    ASSERT_EQ(rgSaved.size(), 2u + 2 * 664);
    EXPECT_EQ(rgSaved[0] | rgSaved[1] << 8, 664);

    CGpsNameSet back;
    ASSERT_TRUE(back.Load());
    ASSERT_EQ(back.m_rgItems.size(), 2u);
    EXPECT_EQ(Narrow(back.m_rgItems[1].szName), "Two");
    EXPECT_EQ(back.Encode(), rgSaved);

    // Root ignores permission bits, so the save below would not fail for it.
    if (geteuid() != 0)
    {
        const std::string szFolder = dir.Path() + "/Halvic Softwares";
        // Without write permission on the folder no entry can be created or replaced in it, though
        // the old file stays readable.
        ASSERT_EQ(chmod(szFolder.c_str(), 0500), 0);
        back.SetName(Place(5, 6, 1000).get(), L"Three");
        EXPECT_FALSE(back.Save());
        // Permission returns before the temp folder goes out of scope. Save is checked with
        // EXPECT, not ASSERT, so a failed check still gets here.
        chmod(szFolder.c_str(), 0700);
        EXPECT_EQ(PhotoIndexTest::ReadFile(szFile), rgSaved);
    }
}

TEST(GpsName, DamagedFilesAreReadSafely)
{
    struct CASE
    {
        const char* szWhy;
        std::vector<uint8_t> rg;
        bool bOk;
        size_t nRecords;
    } cases[] = {
        {"empty", {}, true, 0},
        {"size only", {0x98, 0x02}, true, 0},
        {"larger records than ours", {0x99, 0x02, 0, 0}, false, 0},
        {"a cut record is dropped", std::vector<uint8_t>(2 + 664 + 100, 0), true, 1},
        {"older, shorter records are padded", std::vector<uint8_t>(2 + 2 * 268, 0), true, 2},
        {"one-byte records would outgrow the file", std::vector<uint8_t>(2 + CGpsNameSet::MAX_PLACES + 1, 0), false, 0},
    };
    // With a record size of 1, the bytes after the header count as MAX_PLACES + 1 records, one
    // over the limit.
    cases[5].rg[0] = 1;
    // 0x0298 is 664, so the 764 bytes after the header hold one whole record and 100 bytes of a
    // second.
    cases[3].rg[0] = 0x98;
    cases[3].rg[1] = 0x02;
    cases[4].rg[0] = 0x0C; // 268: the latitude item only
    cases[4].rg[1] = 0x01;
    for (CASE& c : cases)
    {
        SCOPED_TRACE(c.szWhy);
        CGpsNameSet names;
        // Seven entries beforehand show both outcomes: a good decode replaces the list, even with
        // an empty one, and a refused one leaves all seven.
        names.m_rgItems.resize(7);
        EXPECT_EQ(names.Decode(c.rg.data(), c.rg.size()), c.bOk);
        EXPECT_EQ(names.m_rgItems.size(), c.bOk ? c.nRecords : 7u);
    }
}
