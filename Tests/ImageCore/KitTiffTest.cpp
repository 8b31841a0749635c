// The TIFF codec against files whose strips or tiles cannot hold the picture their directory declares (a small
// damaged file claiming millions of pixels): refused before the picture is allocated, while complete files, and
// files whose data is present but damaged, still decode. The header size probe reads the declared size only.
#include "Lib/ImageCore/Kit/KitTiff.h"

#include "Lib/ImageCore/FileIo.h"

#include "Tests/Common/TestEnv.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <memory>

namespace
{
struct TIFF_SHAPE
{
    uint32_t nWidth;
    uint32_t nHeight;
    uint16_t nSamples;     // 1 grey, 3 RGB
    uint16_t nCompression;
    uint32_t nTile;        // 0: one strip for the whole picture; else square tiles of this side
    size_t nBytes;         // raw bytes written into the first strip or tile (the others stay empty)
    uint8_t nFill;         // the value of those bytes
    bool bEveryStrile;     // write nBytes into every strip or tile, not only the first
};

// A TIFF written with libtiff holding raw (already coded) strip or tile bytes of the shape; its file bytes.
std::vector<uint8_t> WriteRawTiff(const CTempDir& dir, const TIFF_SHAPE& shape)
{
    const std::string szPath = dir.File("shape.tif");
    {
        std::unique_ptr<TIFF, void (*)(TIFF*)> pTif(TIFFOpen(szPath.c_str(), "w"), TIFFClose);
        EXPECT_TRUE(pTif);
        if (!pTif)
            return {};
        TIFF* t = pTif.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, shape.nWidth);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, shape.nHeight);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, shape.nSamples);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, shape.nSamples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, shape.nCompression);
        if (shape.nTile)
        {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, shape.nTile);
            TIFFSetField(t, TIFFTAG_TILELENGTH, shape.nTile);
        }
        else
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, shape.nHeight);
        std::vector<uint8_t> rgRaw(shape.nBytes, shape.nFill);
        const uint32_t nStriles = shape.nTile ? TIFFNumberOfTiles(t) : 1;
        for (uint32_t i = 0; i < (shape.bEveryStrile ? nStriles : 1); ++i)
            EXPECT_GT(shape.nTile ? TIFFWriteRawTile(t, i, rgRaw.data(), tmsize_t(rgRaw.size()))
                                  : TIFFWriteRawStrip(t, i, rgRaw.data(), tmsize_t(rgRaw.size())),
                      0);
    }
    std::vector<uint8_t> rgData;
    EXPECT_TRUE(ReadFileBytes(szPath.c_str(), size_t(1) << 30, rgData));
    return rgData;
}
} // namespace

TEST(KitTiff, StripsThatCannotHoldThePictureAreRefused)
{
    struct Case
    {
        const char* pszName;
        TIFF_SHAPE shape;
        bool bDecodes;
    } rgCases[] = {
        // 12 megapixels declared, 1 KB of data: refused (before, decoded as a blank picture of 36 MB).
        {"grey, raw, short strip", {4000, 3000, 1, COMPRESSION_NONE, 0, 1000, 128, false}, false},
        {"RGB, LZW, short strip", {4000, 3000, 3, COMPRESSION_LZW, 0, 1000, 0x80, false}, false},
        {"grey, deflate, short strip", {6000, 5000, 1, COMPRESSION_ADOBE_DEFLATE, 0, 2000, 0, false}, false},
        {"grey, PackBits, short strip", {3000, 3000, 1, COMPRESSION_PACKBITS, 0, 4000, 0x81, false}, false},
        // Tiles: only the first of 256 holds data.
        {"grey, raw, one tile of many", {4096, 4096, 1, COMPRESSION_NONE, 256, 256 * 256, 9, false}, false},
        // Complete raw data decodes.
        {"grey, raw, whole strip", {300, 200, 1, COMPRESSION_NONE, 0, 300 * 200, 77, false}, true},
        {"grey, raw, every tile", {512, 512, 1, COMPRESSION_NONE, 256, 256 * 256, 77, true}, true},
        // PackBits runs of 128 (0x81 0x00): 2 bytes a 128-byte run, so 938 bytes hold 60 000 bytes of picture.
        {"grey, PackBits, whole picture in runs", {300, 200, 1, COMPRESSION_PACKBITS, 0, 938, 0x81, false}, true},
    };
    CTempDir dir;
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        std::vector<uint8_t> rgData = WriteRawTiff(dir, c.shape);
        ASSERT_FALSE(rgData.empty());
        CKitImage img;
        EXPECT_EQ(img.Decode(rgData.data(), rgData.size(), KIT_FORMAT_TIF), c.bDecodes);
        if (c.bDecodes)
        {
            EXPECT_EQ(img.GetWidth(), c.shape.nWidth);
            EXPECT_EQ(img.GetHeight(), c.shape.nHeight);
        }
    }
}

// Data that is all there but does not decode (a damaged strip) is not what the check is about: its rows come out
// blank, as fax files with a bad line have always been read.
TEST(KitTiff, DamagedStripInsideCompleteDataStillDecodes)
{
    CTempDir dir;
    // LZW bytes of a plausible size that are not a valid code stream.
    std::vector<uint8_t> rgData = WriteRawTiff(dir, {64, 64, 1, COMPRESSION_LZW, 0, 2000, 0xFF, false});
    CKitImage img;
    ASSERT_TRUE(img.Decode(rgData.data(), rgData.size(), KIT_FORMAT_TIF));
    EXPECT_EQ(img.GetWidth(), 64u);
}

TEST(KitTiff, SizeProbeReadsTheDeclaredSizeOnly)
{
    CTempDir dir;
    // The damaged file above: the probe reports what its directory says, without decoding anything.
    ASSERT_FALSE(WriteRawTiff(dir, {40000, 3000, 1, COMPRESSION_NONE, 0, 1000, 0, false}).empty());
    uint16_t nHeight = 0, nWidth = 0;
    ASSERT_TRUE(CKitTiff::DecodeImageSize(dir.File("shape.tif").c_str(), &nHeight, &nWidth));
    EXPECT_EQ(nHeight, 3000);
    EXPECT_EQ(nWidth, 40000);

    const std::string szJpeg = dir.File("not.tif");
    ASSERT_TRUE(WriteFileReplacing(szJpeg.c_str(), "\xFF\xD8\xFF\xE0", 4));
    nHeight = 77;
    nWidth = 88;
    EXPECT_FALSE(CKitTiff::DecodeImageSize(szJpeg.c_str(), &nHeight, &nWidth));
    EXPECT_FALSE(CKitTiff::DecodeImageSize(dir.File("missing.tif").c_str(), &nHeight, &nWidth));
    EXPECT_EQ(nHeight, 77);
    EXPECT_EQ(nWidth, 88);
}
