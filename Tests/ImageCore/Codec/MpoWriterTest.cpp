// The MPO writer: the shipped template's layout, the template split and its 512-byte read, the JFIF head check and
// the walk to the first quantisation table, the file layout against golden bytes, and safe replacement of files.
#include "Lib/ImageCore/Codec/MpoWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/FileIo.h"
#include "Tests/Common/MpoFileParse.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Twenty bytes in all: the two-byte start marker, then an APP0 segment of a two-byte marker and 16
// more bytes, since its length field 0x0010 counts itself. The tests below edit it by offset: byte
// 3 is the segment's marker code and bytes 6 to 9 hold its identifier.
const Bytes JFIF_HEAD = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                         0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
// A comment holding the bytes FF DB ahead of the real table: a byte scan would stop inside it.
const Bytes COMMENT_WITH_DQT_BYTES = {0xFF, 0xFE, 0x00, 0x06, 0xFF, 0xDB, 0x00, 0x00};
const Bytes TABLE_A = {0xFF, 0xDB, 0x00, 0x04, 0x11, 0x22};
const Bytes SCAN_A = {0xFF, 0xDA, 0x00, 0x02, 0x33, 0x44, 0xFF, 0xD9};
// A fill byte in front of the table: the body starts at the 0xFF right before 0xDB.
const Bytes TABLE_B = {0xFF, 0xFF, 0xDB, 0x00, 0x03, 0x55};
const Bytes SCAN_B = {0xFF, 0xDA, 0x00, 0x02, 0x66, 0xFF, 0xD9};

// Concatenates in argument order, so the offsets the tests expect are plain sums of the part
// sizes: the table in StreamA starts at 20 + 8 = 28.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes rg;
    for (const Bytes& part : parts)
        rg.insert(rg.end(), part.begin(), part.end());
    return rg;
}

// Two small streams the writer can embed (it never decodes them): bodies of 14 and 12 bytes.
Bytes StreamA() { return Join({JFIF_HEAD, COMMENT_WITH_DQT_BYTES, TABLE_A, SCAN_A}); }
Bytes StreamB() { return Join({JFIF_HEAD, TABLE_B, SCAN_B}); }

std::string ShippedTemplatePath()
{
    // The file name is a wide string and is narrowed one character at a time, which keeps it
    // intact only while the name is plain ASCII.
    std::string sz;
    for (const wchar_t* p = MPO_TEMPLATE_FILE; *p; ++p)
        sz.push_back(char(*p));
    return TestEnv::BuildDir() + "/bin/" + sz;
}

// A fatal ASSERT needs a function that returns void, so a failed read is only recorded here. The
// caller still receives a template and goes on to its own checks.
MPO_TEMPLATE ShippedTemplate()
{
    MPO_TEMPLATE tmpl;
    EXPECT_TRUE(ReadMpoTemplate(ShippedTemplatePath().c_str(), &tmpl)) << ShippedTemplatePath();
    return tmpl;
}

// The result of the read is dropped. A file that does not exist shows up as an empty vector, and
// the failed-write test depends on that.
Bytes ReadAllBytes(const std::string& szPath)
{
    Bytes rg;
    ReadFileBytes(szPath.c_str(), size_t(1) << 26, rg);
    return rg;
}
} // namespace

TEST(MpoWriterTemplate, ShippedTemplateSplitsIntoIndexAndAttributeSegments)
{
    const MPO_TEMPLATE tmpl = ShippedTemplate();
    ASSERT_EQ(tmpl.rgIndex.size(), 90u);
    ASSERT_EQ(tmpl.rgAttributes.size(), 58u);
    // Each segment is one whole APP2 segment whose length field covers it exactly.
    for (const Bytes* p : {&tmpl.rgIndex, &tmpl.rgAttributes})
    {
        EXPECT_EQ((*p)[0], 0xFF);
        EXPECT_EQ((*p)[1], 0xE2);
        // The length field counts its own two bytes but not the two marker bytes, hence the + 2:
        // the index segment stores 0x58 = 88 for its 90 bytes.
        EXPECT_EQ(size_t((*p)[2] << 8 | (*p)[3]) + 2, p->size());
        EXPECT_EQ(std::memcmp(p->data() + 4, "MPF\0II\x2A\0", 8), 0);
    }
    // Read by an independent parser: two entries, the first representative, sizes and offsets still empty.
    const MPO_TEST_INDEX index = ParseMpoIndex(Join({{0xFF, 0xD8}, tmpl.rgIndex, {0xFF, 0xDA, 0x00, 0x02}}));
    ASSERT_EQ(index.szError, "");
    // Offsets inside the index count from the byte-order mark, which sits behind the start marker
    // (2), the APP2 marker and length (4) and the MPF identifier (4): 2 + 4 + 4 = 10.
    EXPECT_EQ(index.nHeaderAt, 10u);
    EXPECT_EQ(index.nImages, 2u);
    ASSERT_EQ(index.rgEntries.size(), 2u);
    // The two attribute words differ only in bit 29, which marks the representative image.
    EXPECT_EQ(index.rgEntries[0].nAttributes, 0x20020002u);
    EXPECT_EQ(index.rgEntries[1].nAttributes, 0x00020002u);
    for (const MPO_TEST_ENTRY& entry : index.rgEntries)
        EXPECT_EQ(entry.nSize | entry.nOffset, 0u);
}

// The first 0xFF after byte 0 decides alone: with one at 89 and another at 150 the split is
// refused instead of moving on to the second. The index segment must have at least 90 bytes, while
// a single byte is enough for the attribute segment.
TEST(MpoWriterTemplate, SplitsAtTheFirstFFAfterByteZero)
{
    struct CASE
    {
        const char* pszName;
        size_t nSize;
        std::vector<size_t> rgFFAt; // besides byte 0
        bool bOk;
        size_t nIndex; // the index segment's size when it splits
    };
    const CASE rgCases[] = {
        {"no FF after byte 0", 200, {}, false, 0},
        {"FF at 90", 200, {90, 120}, true, 90},
        {"FF at 150", 200, {150}, true, 150},
        {"index segment too short for the MP entries", 200, {89, 150}, false, 0},
        {"FF the last byte", 91, {90}, true, 90},
    };
    for (const CASE& c : rgCases)
    {
        // The filler must not be 0xFF, or the split would land on it and not on the listed
        // positions.
        Bytes rg(c.nSize, 0x20);
        rg[0] = 0xFF;
        for (size_t n : c.rgFFAt)
            rg[n] = 0xFF;
        MPO_TEMPLATE tmpl;
        // Preset so that the failing cases can show that a refused split leaves the caller's
        // template alone.
        tmpl.rgIndex = {1, 2, 3};
        EXPECT_EQ(SplitMpoTemplate(rg.data(), rg.size(), &tmpl), c.bOk) << c.pszName;
        if (c.bOk)
        {
            EXPECT_EQ(tmpl.rgIndex, Bytes(rg.begin(), rg.begin() + long(c.nIndex))) << c.pszName;
            EXPECT_EQ(tmpl.rgAttributes, Bytes(rg.begin() + long(c.nIndex), rg.end())) << c.pszName;
        }
        else
        {
            EXPECT_EQ(tmpl.rgIndex, Bytes({1, 2, 3})) << c.pszName << ": untouched on failure";
        }
    }
}

TEST(MpoWriterTemplate, OnlyTheFirst512BytesAreRead)
{
    CTempDir dir;
    // The only FF after byte 0 lies beyond the bytes read: the file does not split, though the whole would.
    Bytes rg(700, 0x20);
    rg[0] = 0xFF;
    rg[600] = 0xFF;
    ASSERT_TRUE(WriteFileReplacing(dir.File("late.dat").c_str(), rg.data(), rg.size()));
    MPO_TEMPLATE tmpl;
    EXPECT_FALSE(ReadMpoTemplate(dir.File("late.dat").c_str(), &tmpl));
    // The same bytes split when passed whole, so the refusal above comes from the read limit and
    // not from the contents.
    EXPECT_TRUE(SplitMpoTemplate(rg.data(), rg.size(), &tmpl));

    // A split inside the read bytes: the attribute segment ends at byte 512.
    rg[100] = 0xFF;
    ASSERT_TRUE(WriteFileReplacing(dir.File("early.dat").c_str(), rg.data(), rg.size()));
    ASSERT_TRUE(ReadMpoTemplate(dir.File("early.dat").c_str(), &tmpl));
    EXPECT_EQ(tmpl.rgIndex.size(), 100u);
    // The attribute segment gets what is left of the bytes read, 512 - 100 = 412, and not the 600
    // bytes up to the end of the file.
    EXPECT_EQ(tmpl.rgAttributes.size(), 412u);

    EXPECT_FALSE(ReadMpoTemplate(dir.File("missing.dat").c_str(), &tmpl));
    EXPECT_FALSE(ReadMpoTemplate(dir.Path().c_str(), &tmpl)) << "a folder is no template";
}

TEST(MpoWriterFrame, BodyStartsAtTheFirstTableFoundByWalkingSegments)
{
    struct CASE
    {
        const char* pszName;
        Bytes rgJpeg;
        long nBodyAt; // -1: refused
    };
    Bytes exifFirst = StreamA();
    exifFirst[3] = 0xE1;
    // This segment is well formed: its 17 bytes are all present and the table follows directly. It
    // is refused for its length alone, because the head must be exactly the 20-byte form.
    Bytes longApp0 = Join({{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x11, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0},
                           TABLE_A, SCAN_A});
    Bytes jfxx = StreamA();
    jfxx[9] = 'X';
    Bytes scanFirst = Join({JFIF_HEAD, SCAN_A, TABLE_A});
    // The length 0x40 claims 64 bytes where only four are left, its own two included. The FF DB
    // inside lies in the comment's payload and must not be taken for a table.
    Bytes cutSegment = Join({JFIF_HEAD, {0xFF, 0xFE, 0x00, 0x40, 0xFF, 0xDB}});
    // A zero byte stands where the next marker should start. The walk gives up there and does not
    // skip ahead to the table one byte later.
    Bytes noMarker = Join({JFIF_HEAD, {0x00, 0xFF, 0xDB, 0x00, 0x04, 0x11, 0x22}, SCAN_A});
    const CASE rgCases[] = {
        {"comment holding FF DB before the table", StreamA(), 28},
        {"fill byte before the table", StreamB(), 21},
        {"APP1 in place of the JFIF APP0", exifFirst, -1},
        {"APP0 of length 17", longApp0, -1},
        {"JFXX in place of JFIF", jfxx, -1},
        {"scan before any table", scanFirst, -1},
        {"segment running past the end", cutSegment, -1},
        {"bytes that are no marker", noMarker, -1},
        {"head only", JFIF_HEAD, -1},
        {"shorter than the head", Bytes(JFIF_HEAD.begin(), JFIF_HEAD.begin() + 12), -1},
    };
    for (const CASE& c : rgCases)
    {
        // Starts at a value that no case expects, so the check for zero proves that a refusal
        // writes the output too.
        size_t nRest = 99;
        const uint8_t* p = GetFrameData(c.rgJpeg.data(), c.rgJpeg.size(), &nRest);
        if (c.nBodyAt < 0)
        {
            EXPECT_EQ(p, nullptr) << c.pszName;
            EXPECT_EQ(nRest, 0u) << c.pszName;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.pszName;
        EXPECT_EQ(p - c.rgJpeg.data(), c.nBodyAt) << c.pszName;
        // The rest runs from the table to the end of the stream: 42 - 28 = 14 bytes for StreamA
        // and 33 - 21 = 12 for StreamB.
        EXPECT_EQ(nRest, c.rgJpeg.size() - size_t(c.nBodyAt)) << c.pszName;
        EXPECT_EQ(p[0], 0xFF);
        EXPECT_EQ(p[1], 0xDB);
    }
    size_t nRest = 0;
    // The length is large enough for a head, so it is the null pointer that has to be caught.
    EXPECT_EQ(GetFrameData(nullptr, 40, &nRest), nullptr);
}

TEST(MpoWriterFrame, TheProgramsEncoderWritesTheExpectedHead)
{
    const auto pImage = TestImages::Ramp8(40, 24);
    uint8_t* pJpeg = nullptr;
    unsigned nLength = 0;
    CImageCodec codec;
    ASSERT_TRUE(codec.SaveJpegFileMem(&pJpeg, &nLength, pImage.get(), 92));
    // The encoder hands over a new[] buffer that the caller must free. Copying it first lets the
    // checks below run, and return early, without leaking it.
    const Bytes rg(pJpeg, pJpeg + nLength);
    delete[] pJpeg;
    EXPECT_TRUE(HasJfifHead(rg.data(), rg.size()));
    size_t nRest = 0;
    const uint8_t* p = GetFrameData(rg.data(), rg.size(), &nRest);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p - rg.data(), 20) << "the encoder writes its tables right behind the JFIF segment";
}

TEST(MpoWriterFile, LayoutMatchesTheGoldenBytes)
{
    const MPO_TEMPLATE tmpl = ShippedTemplate();
    const Bytes a = StreamA(), b = StreamB();
    Bytes rgFile;
    ASSERT_TRUE(BuildMpoFile(tmpl, a.data(), a.size(), b.data(), b.size(), rgFile));
    // S1 = 20 + 90 + 14 = 124 at 62, S2 = 20 + 58 + 12 = 90 at 78, S1 - 28 = 96 at 82 (template offsets).
    static const char GOLDEN[] =
        "\xFF\xD8\xFF\xE1\x00\x10\x4A\x46\x49\x46\x00\x01\x01\x00\x00\x01"
        "\x00\x01\x00\x00\xFF\xE2\x00\x58\x4D\x50\x46\x00\x49\x49\x2A\x00"
        "\x08\x00\x00\x00\x03\x00\x00\xB0\x07\x00\x04\x00\x00\x00\x30\x31"
        "\x30\x30\x01\xB0\x04\x00\x01\x00\x00\x00\x02\x00\x00\x00\x02\xB0"
        "\x07\x00\x20\x00\x00\x00\x32\x00\x00\x00\x00\x00\x00\x00\x02\x00"
        "\x02\x20\x7C\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00"
        "\x02\x00\x5A\x00\x00\x00\x60\x00\x00\x00\x00\x00\x00\x00";
    // The first image takes 20 + 90 + 14 = 124 bytes and the second 20 + 58 + 12 = 90.
    ASSERT_EQ(rgFile.size(), 124u + 90u);
    // The first 110 bytes are the head and the index segment. The template offsets shift by the
    // 20-byte head, so the first size, 0x7C = 124, is at file byte 82. The explicit end also
    // leaves out the literal's terminating zero.
    EXPECT_EQ(Bytes(rgFile.begin(), rgFile.begin() + 110), Bytes(GOLDEN, GOLDEN + 110));
    // Then the first body, the second head (APP1), the attribute segment unchanged and the second body.
    Bytes rgHead2 = JFIF_HEAD;
    rgHead2[3] = 0xE1;
    // The body of StreamB starts at 21 and not at 20: its fill byte is dropped and does not reach
    // the file.
    const Bytes rgRest = Join({Join({TABLE_A, SCAN_A}), rgHead2, tmpl.rgAttributes, Bytes(b.begin() + 21, b.end())});
    EXPECT_EQ(Bytes(rgFile.begin() + 110, rgFile.end()), rgRest);

    const MPO_TEST_INDEX index = ParseMpoIndex(rgFile);
    ASSERT_EQ(index.szError, "");
    ASSERT_EQ(index.rgEntries.size(), 2u);
    // The stored offset 96 counts from the byte-order mark at file byte 28, and 28 + 96 = 124 is
    // where the second image starts.
    EXPECT_EQ(index.rgEntries[1].nFileOffset, 124u);
}

TEST(MpoWriterFile, RefusesStreamsWithoutHeadOrTable)
{
    const MPO_TEMPLATE tmpl = ShippedTemplate();
    const Bytes a = StreamA();
    Bytes bad = StreamB();
    bad[3] = 0xE1;
    // Filled beforehand to show that a refused build empties the output, unlike a refused template
    // split, which leaves its target untouched.
    Bytes rgFile = {1, 2, 3};
    EXPECT_FALSE(BuildMpoFile(tmpl, a.data(), a.size(), bad.data(), bad.size(), rgFile));
    EXPECT_TRUE(rgFile.empty());
    EXPECT_FALSE(BuildMpoFile(tmpl, bad.data(), bad.size(), a.data(), a.size(), rgFile));
    MPO_TEMPLATE shortIndex = tmpl;
    // Sixty bytes end before the first size field at offset 62, so there is no room for the values
    // that the writer has to fill in.
    shortIndex.rgIndex.resize(60);
    EXPECT_FALSE(BuildMpoFile(shortIndex, a.data(), a.size(), a.data(), a.size(), rgFile));
}

TEST(MpoWriterFile, FailedWriteLeavesAnExistingFileAsItWas)
{
    CTempDir dir;
    const MPO_TEMPLATE tmpl = ShippedTemplate();
    const Bytes a = StreamA(), b = StreamB();
    Bytes bad = b;
    // Spoils the first letter of the JFIF identifier, which is enough for the head check to refuse
    // the stream.
    bad[6] = 'j';
    const std::string szPath = dir.File("pair.mpo");
    const Bytes rgOld = {'o', 'l', 'd'};
    ASSERT_TRUE(WriteFileReplacing(szPath.c_str(), rgOld.data(), rgOld.size()));
    EXPECT_FALSE(WriteMpoFile(szPath.c_str(), tmpl, a.data(), a.size(), bad.data(), bad.size()));
    EXPECT_EQ(ReadAllBytes(szPath), rgOld);
    // Both streams are good here, so the failure can only come from the folder that does not
    // exist.
    EXPECT_FALSE(WriteMpoFile(dir.File("none/pair.mpo").c_str(), tmpl, a.data(), a.size(), b.data(), b.size()));
    EXPECT_FALSE(WriteMpoFile(dir.File("new.mpo").c_str(), tmpl, bad.data(), bad.size(), b.data(), b.size()));
    EXPECT_TRUE(ReadAllBytes(dir.File("new.mpo")).empty()) << "nothing written on failure";

    // The same path then takes a good pair, which shows that the earlier failure did not block the
    // file and that a success replaces the old contents completely.
    ASSERT_TRUE(WriteMpoFile(szPath.c_str(), tmpl, a.data(), a.size(), b.data(), b.size()));
    Bytes rgExpected;
    ASSERT_TRUE(BuildMpoFile(tmpl, a.data(), a.size(), b.data(), b.size(), rgExpected));
    EXPECT_EQ(ReadAllBytes(szPath), rgExpected);
}
