// Print size presets: the record's bytes, the area order, and presets from a file that are not usable dropped.
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Src/Dialogs/Print/PaperSize.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
PAPER_SIZE Paper(double dWidth, double dHeight, const wchar_t* pszName)
{
    PAPER_SIZE paper;
    paper.dWidth = dWidth;
    paper.dHeight = dHeight;
    // At most PAPER_NAME_LEN - 1 characters are copied and a shorter name is padded with zeros up
    // to there; the last element is not written here, so it keeps what the record was constructed
    // with.
    std::wcsncpy(paper.szName, pszName, PAPER_NAME_LEN - 1);
    return paper;
}

class PaperSizeFile : public ::testing::Test
{
protected:
    // The variable's value is built from m_dir, so m_dir has to stay declared before m_env:
    // members are initialised in declaration order, whatever the order in this list.
    PaperSizeFile() : m_env("XDG_CONFIG_HOME", m_dir.File("config")) {}
    // The raw bytes of the user's preset file in the temp folder. A file that cannot be opened
    // gives an empty vector, not a failure, and the test of the default presets relies on that.
    std::vector<uint8_t> Bytes() const
    {
        std::ifstream in(m_dir.File("config/Halvic Softwares/papersize_mac.set"), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    CTempDir m_dir;
    CScopedEnv m_env;
};

TEST_F(PaperSizeFile, RecordIsTwoDoublesAndAName)
{
    CStructFile<PAPER_SIZE> file;
    file.m_rgItems = {Paper(4, 6, L"4×6")};
    ASSERT_TRUE(file.Save(PAPER_SIZE_FILE_NAME));
    const std::vector<uint8_t> rg = Bytes();
    ASSERT_TRUE(Golden::MatchesBytes("Dialogs/papersize-4x6.set", rg));
    // A two-byte record size, then one record: 8 + 8 bytes of doubles and 128 of name.
    ASSERT_EQ(rg.size(), 2 + 144u);
    EXPECT_EQ(StreamIo::GetU16(rg.data()), 144);
    const uint8_t rgFour[8] = {0, 0, 0, 0, 0, 0, 0x10, 0x40}; // 4.0 as a little-endian IEEE double
    const uint8_t rgSix[8] = {0, 0, 0, 0, 0, 0, 0x18, 0x40};
    EXPECT_EQ(std::memcmp(rg.data() + 2, rgFour, 8), 0);
    EXPECT_EQ(std::memcmp(rg.data() + 10, rgSix, 8), 0);
    // The name starts at 18 = 2 + 8 + 8 and takes four bytes a character, so its second character
    // is at 22 and the terminator after three characters at 30.
    EXPECT_EQ(StreamIo::GetU32(rg.data() + 18 + 4), 0xD7u); // the multiplication sign
    EXPECT_EQ(StreamIo::GetU32(rg.data() + 18 + 12), 0u);
}

TEST_F(PaperSizeFile, UnusableSizesAreDroppedAndTheRestSortedByArea)
{
    const double dNan = std::numeric_limits<double>::quiet_NaN();
    const double dInf = std::numeric_limits<double>::infinity();
    CStructFile<PAPER_SIZE> writer;
    // The areas are 80, NaN, 35, 0, -6, infinite, 35 and 24; the four usable ones must come back
    // as 24, 35, 35, 80.
    writer.m_rgItems = {Paper(8, 10, L"8x10"), Paper(dNan, 4, L"nan"), Paper(5, 7, L"5x7"),
                        Paper(0, 4, L"zero"),  Paper(3, -2, L"negative"), Paper(dInf, 1, L"inf"),
                        Paper(7, 5, L"7x5"),   Paper(4, 6, L"4x6")};
    // Record 6 is the 7x5, a usable size: it survives loading, so the length check at the end does
    // meet its overlong name.
    for (wchar_t& c : writer.m_rgItems[6].szName)
        c = L'w'; // no terminator in the file
    ASSERT_TRUE(writer.Save(PAPER_SIZE_FILE_NAME));

    CStructFile<PAPER_SIZE> file;
    ASSERT_TRUE(LoadPaperSizes(file));
    ASSERT_EQ(file.m_rgItems.size(), 4u);
    EXPECT_EQ(std::wstring(file.m_rgItems[0].szName), L"4x6");
    // 5x7 and 7x5 tie at 35, so either may come first; only the area is checked.
    EXPECT_DOUBLE_EQ(file.m_rgItems[1].dWidth * file.m_rgItems[1].dHeight, 35.0);
    EXPECT_DOUBLE_EQ(file.m_rgItems[2].dWidth * file.m_rgItems[2].dHeight, 35.0);
    EXPECT_EQ(std::wstring(file.m_rgItems[3].szName), L"8x10");
    for (const PAPER_SIZE& paper : file.m_rgItems)
        EXPECT_LT(std::wcslen(paper.szName), size_t(PAPER_NAME_LEN));
}

TEST(PaperSize, EqualAreasCompareEqual)
{
    // Areas 35, 35 and 24: turning a size round does not change its rank.
    const PAPER_SIZE a = Paper(5, 7, L"a");
    const PAPER_SIZE b = Paper(7, 5, L"b");
    const PAPER_SIZE c = Paper(4, 6, L"c");
    EXPECT_EQ(ComparePaper(&a, &b), 0);
    EXPECT_GT(ComparePaper(&a, &c), 0);
    EXPECT_LT(ComparePaper(&c, &a), 0);
}

TEST_F(PaperSizeFile, WithoutAUserFileTheDefaultPresetsBesideTheProgramServe)
{
    CStructFile<PAPER_SIZE> file;
    EXPECT_TRUE(LoadPaperSizes(file));
    const std::vector<PAPER_SIZE> rgDefaults = DefaultPaperSizes();
    // Stops here on a mismatch, as the loop indexes both lists by the same i.
    ASSERT_EQ(rgDefaults.size(), file.m_rgItems.size()) << "the build writes papersize_mac.set beside the tests";
    for (size_t i = 0; i < rgDefaults.size(); i++)
    {
        EXPECT_EQ(rgDefaults[i].dWidth, file.m_rgItems[i].dWidth);
        EXPECT_EQ(rgDefaults[i].dHeight, file.m_rgItems[i].dHeight);
        EXPECT_STREQ(rgDefaults[i].szName, file.m_rgItems[i].szName);
    }
    // Loading must leave the user's folder without a preset file even after the defaults were
    // used.
    EXPECT_TRUE(Bytes().empty()) << "the user's own copy is not written by reading";
}

TEST(PaperSize, TheDefaultPresetsAreTheUsualPrintSizesInAreaOrder)
{
    const std::vector<PAPER_SIZE> rgPapers = DefaultPaperSizes();
    const std::vector<std::wstring> rgNames = {L"Wallet", L"3.5 x 5", L"4 x 6", L"5 x 7", L"8 x 10"};
    ASSERT_EQ(rgNames.size(), rgPapers.size());
    for (size_t i = 0; i < rgPapers.size(); i++)
    {
        EXPECT_EQ(rgNames[i], rgPapers[i].szName);
        EXPECT_TRUE(IsUsablePaperSize(rgPapers[i]));
        EXPECT_LE(rgPapers[i].dWidth, rgPapers[i].dHeight) << "upright";
        // Strictly less, so no two default presets may share an area.
        if (i > 0)
            EXPECT_LT(ComparePaper(&rgPapers[i - 1], &rgPapers[i]), 0);
    }
    EXPECT_EQ(4.0, rgPapers[2].dWidth);
    EXPECT_EQ(6.0, rgPapers[2].dHeight);
}
} // namespace
