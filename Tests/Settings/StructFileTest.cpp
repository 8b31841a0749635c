// Preset files: records written and read back, older (shorter) layouts padded with zeros, newer (longer) ones
// refused, damaged lengths, the default copy beside the program, the binding of an object to its first file,
// sorting and searching. The configuration folder is a temp folder (XDG_CONFIG_HOME).
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Src/Settings/PlatformPaths.h"
#include "Src/Settings/StructFile.h"
#include "Tests/Trevix/ShellFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The size of the crop-ratio preset: a 64-byte name and two more fields.
struct RATIO_RECORD
{
    uint8_t rgBytes[136];
};

RATIO_RECORD Record(uint8_t nFill)
{
    RATIO_RECORD rec;
    for (size_t i = 0; i < sizeof(rec.rgBytes); ++i)
        rec.rgBytes[i] = uint8_t(nFill + i);
    return rec;
}

// A preset file with the given stored record size and the bytes after it.
std::vector<uint8_t> FileBytes(uint16_t nRecordSize, size_t nPayload, uint8_t nFirst = 1)
{
    std::vector<uint8_t> rg(2 + nPayload);
    StreamIo::PutU16(rg.data(), nRecordSize);
    for (size_t i = 0; i < nPayload; ++i)
        rg[2 + i] = uint8_t(nFirst + i);
    return rg;
}

class StructFileTest : public ::testing::Test
{
protected:
    StructFileTest() : m_env("XDG_CONFIG_HOME", m_dir.File("config")) {}
    std::string PresetFile(const char* pszName) const { return m_dir.File("config/Halvic Softwares/") + pszName; }
    void WritePreset(const char* pszName, const std::vector<uint8_t>& rg)
    {
        ASSERT_TRUE(CreateDir(wxString(m_dir.File("config/Halvic Softwares"))));
        WriteBytes(PresetFile(pszName), rg);
    }

    CTempDir m_dir;
    CScopedEnv m_env;
};

TEST_F(StructFileTest, SavedRecordsReadBackAndTheFolderIsMadePrivate)
{
    CStructFile<RATIO_RECORD> file;
    file.m_rgItems = {Record(10), Record(20), Record(30)};
    ASSERT_TRUE(file.Save(L"lockratio_mac.set"));
    struct stat st;
    ASSERT_EQ(stat(m_dir.File("config/Halvic Softwares").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::vector<uint8_t> rg = ReadBytes(PresetFile("lockratio_mac.set"));
    ASSERT_EQ(rg.size(), 2 + 3 * 136u);
    EXPECT_EQ(StreamIo::GetU16(rg.data()), 136);
    EXPECT_EQ(rg[2 + 136], 20);

    CStructFile<RATIO_RECORD> other;
    ASSERT_TRUE(other.Load(L"lockratio_mac.set"));
    ASSERT_EQ(other.m_rgItems.size(), 3u);
    EXPECT_EQ(std::memcmp(&other.m_rgItems[2], &file.m_rgItems[2], sizeof(RATIO_RECORD)), 0);
    EXPECT_EQ(wxString(other.m_szPath), wxString(PresetFile("lockratio_mac.set")));
}

TEST_F(StructFileTest, StoredRecordSizesAgainstTheProgramsRecord)
{
    struct
    {
        const char* pszWhy;
        std::vector<uint8_t> rgFile;
        bool bLoads;
        size_t nRecords; // after Load; the list starts with 5 records
        size_t nStoredSize;
    } const rgCases[] = {
        {"older layout: 100-byte records", FileBytes(100, 200), true, 2, 100},
        {"same layout", FileBytes(136, 272), true, 2, 136},
        {"trailing partial record dropped", FileBytes(136, 136 + 135), true, 1, 136},
        {"newer layout refused", FileBytes(200, 400), false, 5, 0},
        {"record size 0: empty list", FileBytes(0, 50), true, 0, 0},
        {"too short for the size: empty list", {7}, true, 0, 0},
        {"empty file: empty list", {}, true, 0, 0},
        {"size only: empty list", FileBytes(136, 0), true, 0, 0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        WritePreset("lockratio_mac.set", c.rgFile);
        CStructFile<RATIO_RECORD> file;
        file.m_rgItems.assign(5, Record(99));
        EXPECT_EQ(file.Load(L"lockratio_mac.set"), c.bLoads);
        ASSERT_EQ(file.m_rgItems.size(), c.nRecords);
        if (!c.bLoads || c.nStoredSize == 0)
            continue;
        for (size_t r = 0; r < c.nRecords; ++r)
        {
            const uint8_t* p = file.m_rgItems[r].rgBytes;
            for (size_t i = 0; i < sizeof(RATIO_RECORD); ++i)
            {
                const uint8_t nExpected = i < c.nStoredSize ? c.rgFile[2 + r * c.nStoredSize + i] : 0;
                ASSERT_EQ(p[i], nExpected) << "record " << r << " byte " << i;
            }
        }
    }
}

// A stored record size of one byte against a large record would pad every byte of the file into a whole record:
// a 1 MB file would ask for gigabytes. Such a file is refused without allocating; a short layout that pads to a
// sane size still reads.
TEST(StructFile, PaddingThatWouldExplodeIsRefused)
{
    constexpr size_t RECORD = 8192;
    const std::vector<uint8_t> rgHostile = FileBytes(1, 1u << 20);
    std::vector<uint8_t> rgOut(3, 7);
    EXPECT_EQ(DecodePresetRecords(rgHostile.data(), rgHostile.size(), RECORD, rgOut), PRESET_READ::Damaged);
    EXPECT_TRUE(rgOut.empty());

    const size_t nFit = STRUCT_FILE_DECODED_LIMIT / RECORD;
    const std::vector<uint8_t> rgEdge = FileBytes(1, nFit);
    ASSERT_EQ(DecodePresetRecords(rgEdge.data(), rgEdge.size(), RECORD, rgOut), PRESET_READ::Records);
    EXPECT_EQ(rgOut.size(), nFit * RECORD);
    const std::vector<uint8_t> rgOver = FileBytes(1, nFit + 1);
    EXPECT_EQ(DecodePresetRecords(rgOver.data(), rgOver.size(), RECORD, rgOut), PRESET_READ::Damaged);
}

TEST_F(StructFileTest, OlderLayoutIsSavedAtTheNewSize)
{
    WritePreset("lockratio_mac.set", FileBytes(100, 100));
    CStructFile<RATIO_RECORD> file;
    ASSERT_TRUE(file.Load(L"lockratio_mac.set"));
    ASSERT_TRUE(file.Save(L"lockratio_mac.set"));
    const std::vector<uint8_t> rg = ReadBytes(PresetFile("lockratio_mac.set"));
    ASSERT_EQ(rg.size(), 2 + 136u);
    EXPECT_EQ(StreamIo::GetU16(rg.data()), 136);
}

TEST_F(StructFileTest, NoFileLeavesTheListAlone)
{
    CStructFile<RATIO_RECORD> file;
    file.m_rgItems = {Record(1)};
    EXPECT_TRUE(file.Load(L"nothing-here.set"));
    EXPECT_EQ(file.m_rgItems.size(), 1u);
}

TEST_F(StructFileTest, DefaultCopyBesideTheProgramServesUntilTheUserSaves)
{
    const std::string szName = "trevix-structfile-test-" + std::to_string(getpid()) + ".set";
    const std::string szDefault = std::string(ProgramFolder().fn_str()) + "/" + szName;
    WriteBytes(szDefault, FileBytes(136, 2 * 136, 40));
    const wxString szWide(szName);
    CStructFile<RATIO_RECORD> file;
    const bool bLoaded = file.Load(szWide.wc_str());
    const size_t nDefault = file.m_rgItems.size();
    file.m_rgItems.resize(1);
    const bool bSaved = file.Save(szWide.wc_str());
    CStructFile<RATIO_RECORD> again;
    const bool bReloaded = again.Load(szWide.wc_str());
    const size_t nDefaultBytes = ReadBytes(szDefault).size();
    unlink(szDefault.c_str());
    EXPECT_TRUE(bLoaded);
    EXPECT_EQ(nDefault, 2u);
    EXPECT_TRUE(bSaved);
    EXPECT_TRUE(bReloaded);
    EXPECT_EQ(again.m_rgItems.size(), 1u); // the user's copy now wins
    EXPECT_EQ(nDefaultBytes, 2 + 2 * 136u) << "the default copy is never written";
}

TEST_F(StructFileTest, FirstFileBindsTheObject)
{
    WritePreset("lockratio_mac.set", FileBytes(136, 136));
    WritePreset("jpgsave_mac.set", FileBytes(136, 3 * 136));
    CStructFile<RATIO_RECORD> file;
    ASSERT_TRUE(file.CheckFile(L"lockratio_mac.set"));
    ASSERT_TRUE(file.Load(L"jpgsave_mac.set"));
    EXPECT_EQ(file.m_rgItems.size(), 1u);
}

TEST_F(StructFileTest, WriteFailureKeepsTheListAndReportsIt)
{
    ASSERT_TRUE(CreateDir(wxString(PresetFile("lockratio_mac.set")))); // a folder where the file goes
    CStructFile<RATIO_RECORD> file;
    file.m_rgItems = {Record(1), Record(2)};
    EXPECT_FALSE(file.Save(L"lockratio_mac.set"));
    EXPECT_EQ(file.m_rgItems.size(), 2u);
}

TEST(StructFile, FolderThatCannotBeMadeFailsLoadAndSave)
{
    CTempDir dir;
    WriteBytes(dir.File("config"), {1}); // a file where the configuration folder should be
    CScopedEnv env("XDG_CONFIG_HOME", dir.File("config"));
    CStructFile<RATIO_RECORD> file;
    EXPECT_FALSE(file.Load(L"lockratio_mac.set"));
    EXPECT_FALSE(file.Save(L"lockratio_mac.set"));
    EXPECT_FALSE(file.CheckFile(L"lockratio_mac.set"));
}

int g_nCompares = 0;
int CompareFirstByte(const void* a, const void* b)
{
    ++g_nCompares;
    return int(static_cast<const RATIO_RECORD*>(a)->rgBytes[0]) - int(static_cast<const RATIO_RECORD*>(b)->rgBytes[0]);
}

TEST(StructFile, SortAndFindSame)
{
    CStructFile<RATIO_RECORD> file;
    file.m_rgItems = {Record(3)};
    g_nCompares = 0;
    file.Sort(CompareFirstByte);
    EXPECT_EQ(g_nCompares, 0); // one record: nothing to compare

    file.m_rgItems = {Record(9), Record(3), Record(5), Record(3)};
    file.m_rgItems[3].rgBytes[1] = 0xEE; // equal by the comparison, told apart by this byte
    file.Sort(CompareFirstByte);
    EXPECT_EQ(file.m_rgItems[0].rgBytes[0], 3);
    EXPECT_EQ(file.m_rgItems[2].rgBytes[0], 5);
    EXPECT_EQ(file.m_rgItems[3].rgBytes[0], 9);

    const RATIO_RECORD probe = Record(3);
    RATIO_RECORD* pFound = file.FindSame(CompareFirstByte, &probe);
    EXPECT_EQ(pFound, &file.m_rgItems[0]); // the first of the equal ones
    const RATIO_RECORD missing = Record(4);
    EXPECT_EQ(file.FindSame(CompareFirstByte, &missing), nullptr);
}
} // namespace
