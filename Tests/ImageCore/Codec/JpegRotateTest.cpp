// Lossless JPEG rotation: exact turned pixels for MCU-aligned sizes, EXIF and GPS kept, orientation reset,
// dimensions updated, trimming of partial edge blocks, and an untouched file on failure.
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Kit/KitImage.h"

#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ExifJpegFiles.h"

#include <gtest/gtest.h>

using namespace ExifJpegFiles;

namespace
{
void Decode(const std::string& szPath, CHalvicImage8& img)
{
    EXPECT_TRUE(CImageCodec::GdiJpgLoad(Wide(szPath).c_str(), nullptr, 0, &img));
}

// Reference turn written out in the test: quarter turns clockwise.
void TurnCW(const CHalvicImage8& src, CHalvicImage8& dst, int nQuarters)
{
    CHalvicImage8 cur;
    cur.DuplicateFrom(&src);
    for (int i = 0; i < nQuarters; ++i)
    {
        CHalvicImage8 next;
        next.Create(cur.m_nHeight, cur.m_nWidth);
        for (uint32_t y = 0; y < cur.m_nHeight; ++y)
            for (uint32_t x = 0; x < cur.m_nWidth; ++x)
                next.PutPixel(int(cur.m_nHeight - 1 - y), int(x), cur.GetPixel(int(x), int(y)));
        cur.DuplicateFrom(&next);
    }
    dst.DuplicateFrom(&cur);
}

TEST_EXIF FullExif(uint32_t w, uint32_t h)
{
    TEST_EXIF exif;
    exif.nOrientation = 6;
    exif.pszMake = "Maker";
    exif.bGps = true;
    exif.nPixelX = w;
    exif.nPixelY = h;
    return exif;
}
// A 16 x 16 JPEG with its frame header's height and width rewritten to 60000.
std::vector<uint8_t> ForgedSizeJpeg()
{
    auto pSrc = TestImages::Noise8(16, 16, 3);
    std::vector<uint8_t> rg = MakeExifJpeg(*pSrc, 90, TEST_EXIF());
    for (size_t i = 2; i + 9 <= rg.size(); ++i)
        if (rg[i] == 0xFF && rg[i + 1] == 0xC0)
        {
            rg[i + 5] = rg[i + 7] = 0xEA; // 60000 = 0xEA60
            rg[i + 6] = rg[i + 8] = 0x60;
            break;
        }
    return rg;
}
} // namespace

// Blocks of 8 x 8 flat colours written without chroma subsampling: every AC coefficient is 0, so the decoded
// pixels do not depend on the inverse transform's rounding order and a lossless turn decodes exactly.
std::unique_ptr<CHalvicImage8> FlatBlocks(uint32_t w, uint32_t h)
{
    auto pNoise = TestImages::Noise8(w / 8, h / 8, /*nSeed=*/11);
    auto pImg = TestImages::Flat8(w, h, CPixel8());
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            CPixel8 px = pNoise->GetPixel(int(x / 8), int(y / 8));
            px.a = 255;
            pImg->PutPixel(int(x), int(y), px);
        }
    return pImg;
}

TEST(JpegRotate, TurnedFileDecodesToTurnedPixelsAndKeepsExif)
{
    constexpr int NO_SUBSAMPLING_Q95 = 195;
    struct Case
    {
        unsigned nOperation;
        int nQuarters;
    } rgCases[] = {{JPEG_TURN_CW90, 1}, {JPEG_TURN_180, 2}, {JPEG_TURN_CCW90, 3}};
    auto pSrc = FlatBlocks(64, 48);
    const std::vector<uint8_t> rgJpeg = MakeExifJpeg(*pSrc, NO_SUBSAMPLING_Q95, FullExif(64, 48));
    CTempDir dir;
    const std::string szOriginal = dir.File("orig.jpg");
    ASSERT_TRUE(WriteBytes(szOriginal, rgJpeg));
    CHalvicImage8 imgBefore;
    Decode(szOriginal, imgBefore);
    const READ_EXIF exifBefore = ReadExif(szOriginal);
    ASSERT_EQ(exifBefore.nOrientation, 6);
    ASSERT_FALSE(exifBefore.rgGpsLatitude.empty());
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.nOperation);
        const std::string szPath = dir.File("turn" + std::to_string(c.nOperation) + ".JPG");
        ASSERT_TRUE(WriteBytes(szPath, rgJpeg));
        ASSERT_TRUE(CImageCodec::LosslessJPGTransform(Wide(szPath).c_str(), c.nOperation));
        CHalvicImage8 expect;
        TurnCW(imgBefore, expect, c.nQuarters);
        CHalvicImage8 actual;
    Decode(szPath, actual);
        const auto cmp = TestImages::Compare(expect, actual);
        EXPECT_EQ(cmp.nMaxError, 0) << "at " << cmp.x << "," << cmp.y;
        const READ_EXIF exif = ReadExif(szPath);
        EXPECT_EQ(exif.nOrientation, 1);
        EXPECT_EQ(exif.rgGpsLatitude, exifBefore.rgGpsLatitude);
        EXPECT_EQ(exif.nPixelX, actual.m_nWidth);
        EXPECT_EQ(exif.nPixelY, actual.m_nHeight);
    }
}

TEST(JpegRotate, TurnsThereAndBackGiveTheOriginalPixels)
{
    // A re-encoding would lose detail on every pass; coefficient turns come back to the same pixels exactly.
    auto pSrc = TestImages::Noise8(64, 48, /*nSeed=*/7);
    CTempDir dir;
    const std::string szPath = dir.File("n.jpg");
    ASSERT_TRUE(WriteBytes(szPath, MakeExifJpeg(*pSrc, 85, FullExif(64, 48))));
    CHalvicImage8 before;
    Decode(szPath, before);
    const unsigned rgSteps[] = {JPEG_TURN_CW90, JPEG_TURN_180, JPEG_TURN_CW90, JPEG_TURN_180, JPEG_TURN_CCW90,
                                JPEG_TURN_CCW90};
    for (unsigned nStep : rgSteps)
        ASSERT_TRUE(CImageCodec::LosslessJPGTransform(Wide(szPath).c_str(), nStep));
    CHalvicImage8 after;
    Decode(szPath, after);
    EXPECT_EQ(TestImages::Compare(before, after).nMaxError, 0);
}

TEST(JpegRotate, NoTurnRewritesPixelsAndExifUnchanged)
{
    auto pSrc = TestImages::Noise8(32, 32, /*nSeed=*/3);
    CTempDir dir;
    const std::string szPath = dir.File("a.jpeg");
    ASSERT_TRUE(WriteBytes(szPath, MakeExifJpeg(*pSrc, 90, FullExif(32, 32))));
    CHalvicImage8 before;
    Decode(szPath, before);
    ASSERT_TRUE(CImageCodec::LosslessJPGTransform(Wide(szPath).c_str(), 0));
    CHalvicImage8 after;
    Decode(szPath, after);
    EXPECT_EQ(TestImages::Compare(before, after).nMaxError, 0);
    const READ_EXIF exif = ReadExif(szPath);
    EXPECT_EQ(exif.nOrientation, 6);
    EXPECT_EQ(exif.nPixelX, 32u);
}

TEST(JpegRotate, PartialEdgeBlocksAreTrimmed)
{
    // 4:2:0 has 16 x 16 blocks. A quarter turn clockwise moves the source's bottom edge to the left, so its
    // partial blocks go: 70 x 50 becomes 48 x 70.
    auto pSrc = TestImages::Noise8(70, 50, /*nSeed=*/5);
    CTempDir dir;
    const std::string szPath = dir.File("t.jpg");
    ASSERT_TRUE(WriteBytes(szPath, MakeExifJpeg(*pSrc, 90, FullExif(70, 50))));
    ASSERT_TRUE(CImageCodec::LosslessJPGTransform(Wide(szPath).c_str(), JPEG_TURN_CW90));
    CHalvicImage8 after;
    Decode(szPath, after);
    EXPECT_EQ(after.m_nWidth, 48u);
    EXPECT_EQ(after.m_nHeight, 70u);
    const READ_EXIF exif = ReadExif(szPath);
    EXPECT_EQ(exif.nPixelX, 48u);
    EXPECT_EQ(exif.nPixelY, 70u);
}

TEST(JpegRotate, FailureLeavesFileByteIdentical)
{
    CTempDir dir;
    struct Case
    {
        const char* pszName;
        std::vector<uint8_t> rgData;
    } rgCases[] = {
        {"garbage.jpg", {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x03, 0x01, 0x02, 0x03}},
        {"empty.jpg", {}},
        {"png.jpg", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}},
        // A small picture whose frame header claims 60000 x 60000 pixels: refused before the transformer would
        // allocate ~20 GB of coefficients.
        {"forged.jpg", ForgedSizeJpeg()},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string szPath = dir.File(c.pszName);
        ASSERT_TRUE(WriteBytes(szPath, c.rgData));
        EXPECT_FALSE(CImageCodec::LosslessJPGTransform(Wide(szPath).c_str(), JPEG_TURN_CW90));
        EXPECT_EQ(Golden::ReadBytes(szPath), c.rgData);
    }
    // Not a JPEG by name, and a missing file.
    auto pSrc = TestImages::Noise8(16, 16, 1);
    const std::string szPng = dir.File("photo.png");
    const std::vector<uint8_t> rgJpeg = MakeExifJpeg(*pSrc, 90, TEST_EXIF());
    ASSERT_TRUE(WriteBytes(szPng, rgJpeg));
    EXPECT_FALSE(CImageCodec::LosslessJPGTransform(Wide(szPng).c_str(), JPEG_TURN_CW90));
    EXPECT_EQ(Golden::ReadBytes(szPng), rgJpeg);
    EXPECT_FALSE(CImageCodec::LosslessJPGTransform(Wide(dir.File("missing.jpg")).c_str(), JPEG_TURN_CW90));
}
