// Aspect-ratio presets: the record's bytes in the file, files of other record sizes, names without a terminator or
// with leftovers after it, presets with a side of 0 or below dropped, the case-blind order, and the default presets
// beside the program.
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Src/Dialogs/Geometry/LockRatio.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The tests drive the preset code through a real file in a temporary config folder, which the
// fixture puts in place by setting XDG_CONFIG_HOME. Files come either from SaveLockRatios or from
// raw bytes written by the test, so that sizes and contents the saver would not produce can be
// tried too. They are read back on two levels: CStructFile::Load gives the records as stored, and
// LoadLockRatios gives what is left after the checks on the sides. A test that writes no file gets
// the default presets instead.
LOCK_RATIO Ratio(int32_t nWidth, int32_t nHeight, const wchar_t* pszName)
{
    return MakeLockRatio(pszName, nWidth, nHeight);
}

class LockRatioRecord : public ::testing::Test
{
protected:
    LockRatioRecord() : m_env("XDG_CONFIG_HOME", m_dir.File("config")) {}
    std::string UserFile() const { return m_dir.File("config/Halvic Softwares/lockratio_mac.set"); }
    // A missing file gives an empty vector, because a stream that failed to open yields no
    // characters; the defaults test relies on this.
    std::vector<uint8_t> Bytes() const
    {
        std::ifstream in(UserFile(), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Writes the user's file: the record size, then nCount records of that size, each from the record's bytes
    // (cut, or padded with 0xEE).
    void WriteFile(uint16_t nRecordSize, const std::vector<LOCK_RATIO>& rgRecords)
    {
        std::filesystem::create_directories(m_dir.File("config/Halvic Softwares"));
        std::vector<uint8_t> rg(2);
        StreamIo::PutU16(rg.data(), nRecordSize);
        for (const LOCK_RATIO& rec : rgRecords)
        {
            std::vector<uint8_t> rgRec(nRecordSize, 0xEE);
            if (!rgRec.empty()) // a record size of 0 has no bytes to copy into
                std::memcpy(rgRec.data(), &rec, std::min<size_t>(nRecordSize, sizeof(rec)));
            rg.insert(rg.end(), rgRec.begin(), rgRec.end());
        }
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before a test loads them. Opening it also truncates, so a later call replaces the
        // earlier file.
        std::ofstream(UserFile(), std::ios::binary).write(reinterpret_cast<const char*>(rg.data()), rg.size());
    }
    // Must stay declared before m_env, whose initialiser asks it for the config path.
    CTempDir m_dir;
    CScopedEnv m_env;
};

TEST_F(LockRatioRecord, AWrittenFileIsTheSizeThenWhole136ByteRecordsWithNamesZeroAfterTheTerminator)
{
    CStructFile<LOCK_RATIO> file;
    LOCK_RATIO wide = Ratio(16, 9, L"Wide");
    wide.szName[10] = L'x'; // a leftover after the terminator, as an edit box may leave one
    // Saving does not filter: the negative side has to reach the file as it is.
    file.m_rgItems = {wide, Ratio(-2, 3, L"Ä")};
    ASSERT_TRUE(SaveLockRatios(file));
    const std::vector<uint8_t> rg = Bytes();
    ASSERT_EQ(2 + 2 * 136u, rg.size());
    EXPECT_EQ(136, StreamIo::GetU16(rg.data()));
    const uint8_t* p = rg.data() + 2;
    EXPECT_EQ(uint32_t('W'), StreamIo::GetU32(p));
    EXPECT_EQ(uint32_t('e'), StreamIo::GetU32(p + 12));
    // "Wide" takes four units of 4 bytes, so its terminator starts at byte 16. The leftover at
    // index 10 would show up at byte 40 if saving copied the name as it stood.
    for (size_t i = 16; i < 128; i++)
        EXPECT_EQ(0, p[i]) << "byte " << i << " of the name";
    EXPECT_EQ(16u, StreamIo::GetU32(p + 128));
    EXPECT_EQ(9u, StreamIo::GetU32(p + 132));
    // The second record starts 136 bytes after the first, and its width again follows 128 bytes of
    // name.
    EXPECT_EQ(0xC4u, StreamIo::GetU32(p + 136)) << "one 4-byte unit per character";
    EXPECT_EQ(uint32_t(-2), StreamIo::GetU32(p + 136 + 128));

    // Read back, the written file is the same list; written again, the same bytes.
    CStructFile<LOCK_RATIO> again;
    // Load is used rather than LoadLockRatios, which would drop the -2:3 record and leave one item
    // instead of two.
    ASSERT_TRUE(again.Load(LOCK_RATIO_FILE_NAME));
    ASSERT_EQ(2u, again.m_rgItems.size());
    ASSERT_TRUE(SaveLockRatios(again));
    EXPECT_EQ(rg, Bytes());
}

TEST_F(LockRatioRecord, FilesOfOtherRecordSizes)
{
    const std::vector<LOCK_RATIO> rgTwo = {Ratio(3, 2, L"Classic"), Ratio(1, 1, L"Square")};
    struct CASE
    {
        uint16_t nRecordSize;
        bool bLoads;
        size_t nRecords; // as the file object reads them
        size_t nOffered; // after the checks
    } rgCases[] = {
        {136, true, 2, 2},
        {100, true, 2, 0}, // an older, shorter record: zero-padded, so no ratio survives
        {200, false, 0, 0},
        {0, true, 0, 0},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nRecordSize);
        WriteFile(c.nRecordSize, rgTwo);
        CStructFile<LOCK_RATIO> file;
        EXPECT_EQ(c.bLoads, file.Load(LOCK_RATIO_FILE_NAME));
        ASSERT_EQ(c.nRecords, file.m_rgItems.size());
        if (c.nRecordSize == 100)
        {
            EXPECT_STREQ(L"Classic", file.m_rgItems[0].szName);
            EXPECT_EQ(0, file.m_rgItems[0].nWidth) << "zero-padded, not the filler";
        }
        CStructFile<LOCK_RATIO> checked;
        EXPECT_EQ(c.bLoads, LoadLockRatios(checked));
        EXPECT_EQ(c.nOffered, checked.m_rgItems.size());
    }
}

TEST_F(LockRatioRecord, DamagedFilesGiveNoPresetsOrFailAndNeverReadBeyondTheData)
{
    // In order: no bytes at all, half a size field, a record cut after 3 bytes, a size of 65535
    // with 3 bytes behind it, and three whole records of 1 byte whose sides are padded to 0.
    const std::vector<std::vector<uint8_t>> rgFiles = {
        {}, {136}, {136, 0, 1, 2, 3}, {0xFF, 0xFF, 1, 2, 3}, {1, 0, 7, 7, 7},
    };
    for (const auto& rg : rgFiles)
    {
        std::filesystem::create_directories(m_dir.File("config/Halvic Softwares"));
        std::ofstream(UserFile(), std::ios::binary).write(reinterpret_cast<const char*>(rg.data()), rg.size());
        CStructFile<LOCK_RATIO> file;
        // The result is ignored because failing and succeeding with nothing are both accepted. An
        // empty list also shows that a damaged user file is not replaced by the default presets.
        LoadLockRatios(file);
        EXPECT_TRUE(file.m_rgItems.empty()) << rg.size() << " bytes";
    }
}

TEST_F(LockRatioRecord, AnUnterminatedNameKeeps31CharactersAndRatiosOf0OrBelowAreDropped)
{
    LOCK_RATIO unterminated = Ratio(5, 4, L"");
    // Fills all 32 places, leaving no room for a terminator; loading has to give up the last one,
    // hence 31 characters below.
    for (wchar_t& c : unterminated.szName)
        c = L'n';
    // One bad side is enough to drop a record. The -3:-3 entry has a positive quotient of 1, so a
    // check on the quotient alone would let it through.
    WriteFile(136, {Ratio(0, 4, L"zero width"), unterminated, Ratio(4, -1, L"negative"), Ratio(7, 5, L"kept"),
                    Ratio(-3, -3, L"both")});
    CStructFile<LOCK_RATIO> file;
    ASSERT_TRUE(LoadLockRatios(file));
    ASSERT_EQ(2u, file.m_rgItems.size());
    EXPECT_EQ(std::wstring(31, L'n'), file.m_rgItems[0].szName) << "file order is kept";
    EXPECT_EQ(5, file.m_rgItems[0].nWidth);
    EXPECT_STREQ(L"kept", file.m_rgItems[1].szName);
}

TEST_F(LockRatioRecord, NamesKeepAtMost30CharactersAndCompareWithoutLetterCase)
{
    // A name made in the program stops at 30 characters, one fewer than a loaded name may keep, so
    // the last two places are zero.
    const LOCK_RATIO longName = Ratio(1, 1, std::wstring(40, L'a').c_str());
    EXPECT_EQ(std::wstring(30, L'a'), longName.szName);
    for (int i = 30; i < LOCK_RATIO_NAME_LEN; i++)
        EXPECT_EQ(0, longName.szName[i]);

    struct CASE
    {
        const wchar_t* pszA;
        const wchar_t* pszB;
        int nSign;
    } rgCases[] = {
        {L"Wide", L"wIDE", 0}, {L"Élan", L"élan", 0}, {L"abc", L"ABD", -1},
        {L"b", L"A", 1},       {L"Wide", L"Wider", -1}, {L"", L"", 0},
    };
    for (const CASE& c : rgCases)
    {
        // The sides differ on purpose, so a result of 0 shows that only the names are compared.
        const LOCK_RATIO a = Ratio(1, 1, c.pszA), b = Ratio(2, 2, c.pszB);
        const int n = CompareLockRatio(&a, &b);
        // Reduces the result to -1, 0 or 1, since only its sign matters.
        EXPECT_EQ(c.nSign, (n > 0) - (n < 0)) << "'" << std::wstring(c.pszA).size() << "'";
    }
}

TEST_F(LockRatioRecord, WithoutAUserFileTheDefaultPresetsBesideTheProgramServe)
{
    CStructFile<LOCK_RATIO> file;
    ASSERT_TRUE(LoadLockRatios(file));
    const std::vector<LOCK_RATIO> rgDefaults = DefaultLockRatios();
    ASSERT_EQ(rgDefaults.size(), file.m_rgItems.size()) << "the build writes lockratio_mac.set beside the tests";
    // Compares whole records, so bytes after a name's terminator must match too.
    for (size_t i = 0; i < rgDefaults.size(); i++)
        EXPECT_EQ(0, std::memcmp(&rgDefaults[i], &file.m_rgItems[i], sizeof(LOCK_RATIO)));
    EXPECT_TRUE(Bytes().empty()) << "the user's own copy is not written by reading";

    // 1:1, then the landscape and portrait forms of 3:2, 4:3 and 16:9.
    const std::vector<std::pair<int, int>> rgSides = {{1, 1}, {3, 2}, {2, 3}, {4, 3}, {3, 4}, {16, 9}, {9, 16}};
    ASSERT_EQ(rgSides.size(), rgDefaults.size());
    for (size_t i = 0; i < rgSides.size(); i++)
    {
        EXPECT_EQ(rgSides[i].first, rgDefaults[i].nWidth);
        EXPECT_EQ(rgSides[i].second, rgDefaults[i].nHeight);
        EXPECT_TRUE(IsUsableLockRatio(rgDefaults[i]));
    }
}
} // namespace
