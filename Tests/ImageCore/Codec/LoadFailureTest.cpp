// The reasons told for a refused picture file: a missing file, a folder, bytes of no picture kind, a declared size
// above the load limit in each kind with a plain header, and damaged data behind a plausible header.
#include "Lib/ImageCore/Codec/LoadFailure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ExifJpegFiles.h"

using namespace ExifJpegFiles;

namespace
{
std::vector<uint8_t> Bytes(const char* psz, size_t n)
{
    return std::vector<uint8_t>(psz, psz + n);
}

// A PNG signature and header chunk declaring the size.
std::vector<uint8_t> PngHead(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> rg = Bytes("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    for (uint32_t v : {w, h})
        for (int nShift : {24, 16, 8, 0})
            rg.push_back(uint8_t(v >> nShift));
    rg.resize(rg.size() + 40, 0);
    return rg;
}

// A JPEG start, an APP0 segment and a frame header declaring the size.
std::vector<uint8_t> JpegHead(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> rg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xC0, 0, 11, 8};
    for (uint32_t v : {h, w})
    {
        rg.push_back(uint8_t(v >> 8));
        rg.push_back(uint8_t(v));
    }
    rg.resize(rg.size() + 40, 0);
    return rg;
}

std::vector<uint8_t> GifHead(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> rg = Bytes("GIF89a", 6);
    for (uint32_t v : {w, h})
    {
        rg.push_back(uint8_t(v));
        rg.push_back(uint8_t(v >> 8));
    }
    rg.resize(rg.size() + 40, 0);
    return rg;
}
} // namespace

TEST(LoadFailure, TheHeaderTellsWhatIsWrongWithTheBytes)
{
    struct
    {
        const char* pszName;
        std::vector<uint8_t> rgHead;
        LoadFailure reason;
    } const rgCases[] = {
        {"text", Bytes("hello, this is not a picture", 28), LoadFailure::NotAPicture},
        {"empty", {}, LoadFailure::NotAPicture},
        {"PNG 30000 wide", PngHead(30000, 10), LoadFailure::TooLarge},
        {"PNG 10 x 30000", PngHead(10, 30000), LoadFailure::TooLarge},
        {"PNG of a plausible size", PngHead(640, 480), LoadFailure::Damaged},
        {"JPEG 21000 high", JpegHead(100, 21000), LoadFailure::TooLarge},
        {"JPEG of a plausible size", JpegHead(640, 480), LoadFailure::Damaged},
        {"JPEG whose segments run off the end", {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF}, LoadFailure::Damaged},
        {"GIF 65535 square", GifHead(65535, 65535), LoadFailure::TooLarge},
        {"TIFF", Bytes("II*\0\x08\0\0\0", 8), LoadFailure::Damaged},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(c.reason, DiagnoseLoadFailure(c.rgHead.data(), c.rgHead.size()));
    }
}

TEST(LoadFailure, FilesAreToldApartFromTheirPresenceAndContents)
{
    CTempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("notes.jpg"), Bytes("plain text named as a photo", 27)));
    ASSERT_TRUE(WriteBytes(dir.File("huge.png"), PngHead(40000, 40000)));
    const std::vector<uint8_t> rgJpeg = MakeExifJpeg(*TestImages::Noise8(64, 64, /*nSeed=*/1), 90, TEST_EXIF());
    // The frame header and tables, then nothing: no row can be decoded.
    ASSERT_TRUE(WriteBytes(dir.File("cut.jpg"), std::vector<uint8_t>(rgJpeg.begin(), rgJpeg.begin() + 200)));
    struct
    {
        const char* pszName;
        LoadFailure reason;
    } const rgCases[] = {
        {"missing.jpg", LoadFailure::NoSuchFile},
        {"notes.jpg", LoadFailure::NotAPicture},
        {"huge.png", LoadFailure::TooLarge},
        {"cut.jpg", LoadFailure::Damaged},
        {"", LoadFailure::NotAPicture}, // the folder itself
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::wstring szPath = Wide(*c.pszName ? dir.File(c.pszName) : dir.Path());
        COVDoc doc;
        ASSERT_EQ(FLAT_LOAD_FAILED, LoadFromFlatFile(&doc, szPath.c_str())) << "the reader refuses it";
        EXPECT_EQ(c.reason, DiagnoseLoadFailure(szPath.c_str()));
    }
    EXPECT_STRNE(LoadFailureKey(LoadFailure::NoSuchFile), LoadFailureKey(LoadFailure::Damaged));
}
