// The PNG codec against forged chunk lengths: the header size probe (which the metadata reader measures PNG files
// with) and the decoder refuse a chunk that claims more bytes than the file holds, without allocating or reading
// what it claims; honest ancillary chunks before the image data, and files cut inside it, still measure.
#include "Lib/ImageCore/Kit/KitPng.h"

#include "Lib/ImageCore/Meta/MetaData.h"

#include "Tests/Common/TestEnv.h"
#include "Tests/Common/ExifJpegFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

using namespace ExifJpegFiles;

namespace
{
constexpr size_t SIGNATURE_AND_HEADER = 8 + 25; // the signature, then the 13-byte IHDR chunk with its 12 around it

// A 5 x 3 PNG from the kit's encoder.
std::vector<uint8_t> SmallPng()
{
    CKitImage img;
    EXPECT_TRUE(img.Create(5, 3, 24));
    std::vector<uint8_t> rg;
    EXPECT_TRUE(CKitPng::Encode(img, rg));
    return rg;
}

void PutU32BE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The PNG with a chunk of the type inserted right after IHDR: the payload and a correct CRC, and in the length
// field nLength (the payload's own length when 0).
std::vector<uint8_t> WithChunk(const char* pszType, const std::string& szPayload, uint32_t nLength = 0)
{
    std::vector<uint8_t> rgPng = SmallPng();
    std::vector<uint8_t> rgChunk(12 + szPayload.size());
    PutU32BE(rgChunk.data(), nLength ? nLength : uint32_t(szPayload.size()));
    std::memcpy(rgChunk.data() + 4, pszType, 4);
    std::memcpy(rgChunk.data() + 8, szPayload.data(), szPayload.size());
    PutU32BE(rgChunk.data() + 8 + szPayload.size(),
             uint32_t(crc32(0, rgChunk.data() + 4, uInt(4 + szPayload.size()))));
    rgPng.insert(rgPng.begin() + SIGNATURE_AND_HEADER, rgChunk.begin(), rgChunk.end());
    return rgPng;
}
} // namespace

TEST(KitPng, SizeProbeMeasuresPastHonestChunksAndCutImageData)
{
    std::vector<uint8_t> rgCut = SmallPng();
    rgCut.resize(rgCut.size() - 12 - 6); // IEND gone, the image data cut 2 bytes before its CRC
    struct Case
    {
        const char* pszName;
        std::vector<uint8_t> rgData;
    } rgCases[] = {
        {"text chunk", WithChunk("tEXt", std::string("Comment\0a photo", 15))},
        {"cut inside the image data", rgCut},
    };
    CTempDir dir;
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string szPath = dir.File("measured.png");
        ASSERT_TRUE(WriteBytes(szPath, c.rgData));
        uint16_t nHeight = 0, nWidth = 0;
        ASSERT_TRUE(CKitPng::DecodeImageSize(szPath.c_str(), &nHeight, &nWidth));
        EXPECT_EQ(nHeight, 3);
        EXPECT_EQ(nWidth, 5);
    }
}

// The damaged files of the field: a few dozen bytes whose text, scale or profile chunk claims up to 2 GB. The
// probe, the decoder and both metadata readers refuse them (before, each call allocated 1-2 GB and took seconds).
TEST(KitPng, ForgedChunkLengthIsRefusedByProbeDecoderAndMetadata)
{
    struct Case
    {
        const char* pszType;
        uint32_t nLength;
    } rgCases[] = {{"tEXt", 0x7FFFFFFF}, {"sCAL", 0x3FFFFFFF}, {"iCCP", 0x7FFFFFFF}, {"zTXt", 0x40000000},
                   {"iTXt", 0x7FFFFFFF}, {"sPLT", 0x3FFFFFFF}, {"juNk", 0x7FFFFFFF},
                   // one byte more than the rest of the file
                   {"tEXt", 0}};
    CTempDir dir;
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(std::string(c.pszType) + " " + std::to_string(c.nLength));
        std::vector<uint8_t> rgPng = WithChunk(c.pszType, "abc", c.nLength);
        if (c.nLength == 0)
            PutU32BE(rgPng.data() + SIGNATURE_AND_HEADER, uint32_t(rgPng.size() - SIGNATURE_AND_HEADER - 12 + 1));
        const std::string szPath = dir.File("forged.png");
        ASSERT_TRUE(WriteBytes(szPath, rgPng));
        uint16_t nHeight = 77, nWidth = 88;
        EXPECT_FALSE(CKitPng::DecodeImageSize(szPath.c_str(), &nHeight, &nWidth));
        EXPECT_EQ(nHeight, 77);
        EXPECT_EQ(nWidth, 88);
        CKitImage img;
        EXPECT_FALSE(CKitPng::Decode(rgPng.data(), rgPng.size(), img));
        EXPECT_FALSE(img.IsValid());
        CMetaData meta;
        EXPECT_FALSE(meta.FromFile(Wide(szPath).c_str()));
        bool bRaw = true;
        CMetaData quick;
        EXPECT_FALSE(quick.QuickLoad(Wide(szPath).c_str(), bRaw));
        EXPECT_FALSE(bRaw);
    }
}

TEST(KitPng, SizeProbeRefusesWhatIsNoWholeHeader)
{
    const std::vector<uint8_t> rgPng = SmallPng();
    struct Case
    {
        const char* pszName;
        std::vector<uint8_t> rgData;
    } rgCases[] = {
        {"empty", {}},
        {"signature only", std::vector<uint8_t>(rgPng.begin(), rgPng.begin() + 8)},
        {"cut inside IHDR", std::vector<uint8_t>(rgPng.begin(), rgPng.begin() + 20)},
        {"no image data", std::vector<uint8_t>(rgPng.begin(), rgPng.begin() + SIGNATURE_AND_HEADER)},
        {"JPEG bytes", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0xFF, 0xD9}},
    };
    CTempDir dir;
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string szPath = dir.File("cut.png");
        ASSERT_TRUE(WriteBytes(szPath, c.rgData));
        uint16_t nHeight = 77, nWidth = 88;
        EXPECT_FALSE(CKitPng::DecodeImageSize(szPath.c_str(), &nHeight, &nWidth));
        EXPECT_EQ(nHeight, 77);
        EXPECT_EQ(nWidth, 88);
    }
    uint16_t nHeight = 0, nWidth = 0;
    EXPECT_FALSE(CKitPng::DecodeImageSize(dir.File("missing.png").c_str(), &nHeight, &nWidth));
}
