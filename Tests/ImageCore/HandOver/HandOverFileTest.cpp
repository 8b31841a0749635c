// The hand-over file's reader and writer: exact bytes for small golden files, every kind of damaged head refused
// before anything is allocated, and a result never written through a link or over an existing file.
#include "Lib/ImageCore/HandOver/HandOverFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Tests/Common/TestEnv.h"

namespace
{
// Two halves are checked here: files built byte by byte go into the reader, and files from the
// writer are compared with hand-built bytes. A file is a nine-byte head, two little-endian 32-bit
// sides and a plane count, followed by 16-bit samples row by row. The reader hands the head to one
// callback, whose answer accepts or refuses the picture, and then the rows to a second; the writer
// asks its callback to fill row after row. Files live in a temporary folder made by the test.
std::vector<uint8_t> Head(int32_t w, int32_t h, uint8_t planes)
{
    std::vector<uint8_t> rg(9);
    for (int i = 0; i < 4; ++i)
    {
        // The unsigned cast makes the shift well defined for negative sides: -2 is stored as FE FF
        // FF FF, and 20000 as 20 4E 00 00.
        rg[size_t(i)] = uint8_t(uint32_t(w) >> (8 * i));
        rg[size_t(4 + i)] = uint8_t(uint32_t(h) >> (8 * i));
    }
    rg[8] = planes;
    return rg;
}

// Low byte first: 0x1105 becomes 05 11.
void Append16(std::vector<uint8_t>& rg, uint16_t v)
{
    rg.push_back(uint8_t(v));
    rg.push_back(uint8_t(v >> 8));
}

void Write(const std::string& szPath, const std::vector<uint8_t>& rg)
{
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // the caller opens it again.
    std::ofstream(szPath, std::ios::binary).write(reinterpret_cast<const char*>(rg.data()), std::streamsize(rg.size()));
}

std::vector<uint8_t> Read(const std::string& szPath)
{
    std::ifstream in(szPath, std::ios::binary);
    // Stream buffer iterators take raw bytes without skipping white space; a file that did not
    // open gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads the file; the rows' samples in order, and the heads the receiver saw.
HANDOVER_READ ReadAllSamples(const std::string& szPath, std::vector<uint16_t>* pSamples, int* pHeads = nullptr,
                             bool bAccept = true)
{
    int nHeads = 0;
    size_t nRow = 0;
    // The head callback sets nRow and the row callback relies on it, since a row arrives as a bare
    // pointer without a length. A width of 2 with 3 planes gives 6 samples per row.
    const HANDOVER_READ r = ReadHandOverFile(
        szPath.c_str(),
        [&](const HANDOVER_HEAD& head) {
            ++nHeads;
            nRow = size_t(head.nWidth) * head.nPlanes;
            return bAccept;
        },
        [&](int, const uint16_t* p) { pSamples->insert(pSamples->end(), p, p + nRow); });
    if (pHeads)
        *pHeads = nHeads;
    return r;
}

TEST(HandOverFile, GoldenTwoByTwoFilesForThreeAndFourPlanes)
{
    CTempDir dir;
    for (uint8_t planes : {uint8_t(3), uint8_t(4)})
    {
        SCOPED_TRACE(int(planes));
        std::vector<uint8_t> rgGolden = Head(2, 2, planes);
        std::vector<uint16_t> rgSamples;
        for (int i = 0; i < 4 * planes; ++i)
        {
            // The largest value is 15 * 4099 + 258 = 61743, so nothing wraps and the samples all
            // differ.
            const uint16_t v = uint16_t(i * 4099 + (i == 0 ? 0 : 0x0102)); // low and high bytes differ
            rgSamples.push_back(v);
            Append16(rgGolden, v);
        }
        const std::string szOut = dir.File("result" + std::to_string(planes));
        HANDOVER_HEAD head;
        head.nWidth = 2;
        head.nHeight = 2;
        head.nPlanes = planes;
        // Row y begins at sample y * 2 * planes; with 4 planes, row 1 is samples 8 to 15.
        ASSERT_TRUE(WriteHandOverFile(szOut.c_str(), head, [&](int y, uint16_t* p) {
            std::copy_n(rgSamples.begin() + y * 2 * planes, 2 * planes, p);
        }));
        // Comparing raw bytes first matters: a byte-order mistake shared by writer and reader
        // would cancel out in the round trip below.
        EXPECT_EQ(rgGolden, Read(szOut)) << "little-endian head and samples, rows top to bottom";
        struct stat st;
        ASSERT_EQ(0, stat(szOut.c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 0777u) << "readable by the user only";

        std::vector<uint16_t> rgBack;
        EXPECT_EQ(HANDOVER_READ::Ok, ReadAllSamples(szOut, &rgBack));
        EXPECT_EQ(rgSamples, rgBack);
    }
}

TEST(HandOverFile, DamagedHeadsAreRefusedBeforeTheReceiverSeesThem)
{
    CTempDir dir;
    // Data sizes are chosen so that a single rule is at stake. Planes 2 comes with its full 2 * 2
    // * 2 * 2 = 16 bytes, and 65536 x 65536 with none, because that product is 0 in 32 bits.
    struct
    {
        const char* pszCase;
        std::vector<uint8_t> rgHead;
        size_t nDataBytes;
    } const rgCases[] = {
        {"planes 0", Head(2, 2, 0), 0},
        {"planes 2", Head(2, 2, 2), 16},
        {"planes 5", Head(2, 2, 5), 40},
        {"width 0", Head(0, 2, 4), 0},
        {"height 0", Head(2, 0, 4), 0},
        {"negative width", Head(-2, 2, 4), 32},
        {"negative height", Head(2, -2, 4), 32},
        {"sides whose product overflows 32 bits", Head(65536, 65536, 4), 0},
        {"width beyond the hosts' limit", Head(40000, 1, 4), 40000u * 8},
        {"short by one byte", Head(2, 2, 4), 31},
        {"one byte too many", Head(2, 2, 4), 33},
        {"width 20000 with rows for 16384", Head(20000, 1, 4), 16384u * 8},
        {"head cut short", {1, 0, 0, 0, 1}, 0},
        {"empty file", {}, 0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        std::vector<uint8_t> rg = c.rgHead;
        rg.resize(rg.size() + c.nDataBytes, 0x5A);
        // The name is reused; opening it for writing truncates what the previous case left.
        const std::string szPath = dir.File("bad");
        Write(szPath, rg);
        std::vector<uint16_t> rgSamples;
        int nHeads = 0;
        EXPECT_EQ(HANDOVER_READ::Damaged, ReadAllSamples(szPath, &rgSamples, &nHeads));
        EXPECT_EQ(0, nHeads);
        EXPECT_TRUE(rgSamples.empty());
        EXPECT_EQ(rg, Read(szPath)) << "the reader never changes the file";
    }
}

TEST(HandOverFile, WideRowsAndRefusalsAndMissingFiles)
{
    CTempDir dir;
    // A row wider than any fixed buffer is read whole.
    std::vector<uint8_t> rg = Head(20000, 2, 3);
    // These 120000 samples wrap at 65536, so the last one is 119999 - 65536 = 54463.
    for (int i = 0; i < 20000 * 2 * 3; ++i)
        Append16(rg, uint16_t(i));
    Write(dir.File("wide"), rg);
    std::vector<uint16_t> rgSamples;
    ASSERT_EQ(HANDOVER_READ::Ok, ReadAllSamples(dir.File("wide"), &rgSamples));
    ASSERT_EQ(size_t(20000 * 2 * 3), rgSamples.size());
    EXPECT_EQ(uint16_t(119999 & 0xFFFF), rgSamples.back());

    // ReadAllSamples appends, so old samples would hide whether the refused read delivered rows.
    rgSamples.clear();
    EXPECT_EQ(HANDOVER_READ::Refused, ReadAllSamples(dir.File("wide"), &rgSamples, nullptr, false));
    EXPECT_TRUE(rgSamples.empty());

    EXPECT_EQ(HANDOVER_READ::CannotOpen, ReadAllSamples(dir.File("missing"), &rgSamples));
    EXPECT_EQ(HANDOVER_READ::CannotOpen, ReadAllSamples(dir.Path(), &rgSamples)) << "a folder";
}

TEST(HandOverFile, TheWriterCreatesOnlyNewFiles)
{
    CTempDir dir;
    HANDOVER_HEAD head;
    head.nWidth = 1;
    head.nHeight = 1;
    head.nPlanes = 4;
    // One pixel of four planes is a row of four samples.
    const auto fill = [](int, uint16_t* p) { std::fill_n(p, 4, uint16_t(7)); };

    const std::string szExisting = dir.File("existing");
    Write(szExisting, {1, 2, 3});
    EXPECT_FALSE(WriteHandOverFile(szExisting.c_str(), head, fill));
    // The extra parentheses keep the macro from splitting its arguments at the commas in the
    // braces.
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), Read(szExisting)) << "an existing file is never replaced";

    const std::string szTarget = dir.File("target");
    Write(szTarget, {9});
    const std::string szLink = dir.File("link");
    ASSERT_EQ(0, symlink(szTarget.c_str(), szLink.c_str()));
    EXPECT_FALSE(WriteHandOverFile(szLink.c_str(), head, fill));
    EXPECT_EQ(std::vector<uint8_t>{9}, Read(szTarget)) << "never written through a link";

    HANDOVER_HEAD bad = head;
    bad.nPlanes = 2;
    EXPECT_FALSE(WriteHandOverFile(dir.File("bad").c_str(), bad, fill));
    // A refused head leaves no file behind, not even an empty one.
    EXPECT_NE(0, access(dir.File("bad").c_str(), F_OK));
    EXPECT_FALSE(WriteHandOverFile(dir.File("no/such/folder").c_str(), head, fill));
}
} // namespace
