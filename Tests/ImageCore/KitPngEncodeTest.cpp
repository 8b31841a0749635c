// The kit's PNG writer: every kind of image reads back pixel for pixel through libpng, the image data is one zlib
// stream whose Adler-32 zlib itself verifies, the bytes do not depend on the number of threads that wrote the
// strips, the write progress rises to 100 and can stop the write, and a photo's file stays within a tenth of what
// libpng writes at its defaults.
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Kit/KitPng.h"
#include "Lib/ImageCore/Kit/PngRowFilter.h"

#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/ThreadStripRunner.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace
{
enum class Kind
{
    Rgb,
    Rgba,
    Palette,
    PaletteTransIndex,
    PaletteAlpha,
};

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Photo-like content: smooth gradients with a band of noise, so the adaptive filter has reason to pick
// different filters on different rows.
CKitImage MakeImage(Kind kind, uint32_t nWidth, uint32_t nHeight)
{
    CKitImage img;
    const bool bIndexed = kind == Kind::Palette || kind == Kind::PaletteTransIndex || kind == Kind::PaletteAlpha;
    EXPECT_TRUE(img.Create(nWidth, nHeight, bIndexed ? 8 : 24));
    uint32_t nSeed = 12345;
    for (uint32_t y = 0; y < nHeight; ++y)
    {
        uint8_t* pRow = img.GetBits(y);
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            nSeed = nSeed * 1103515245u + 12345u;
            const uint8_t nNoise = (y / 16) % 3 == 1 ? uint8_t(nSeed >> 24) : 0;
            if (bIndexed)
                pRow[x] = uint8_t((x + 3 * y) / 5 + nNoise);
            else
            {
                pRow[3 * x] = uint8_t(x + nNoise);
                pRow[3 * x + 1] = uint8_t(y * 2);
                pRow[3 * x + 2] = uint8_t((x * y) >> 6);
            }
        }
    }
    if (kind == Kind::Rgba)
    {
        EXPECT_TRUE(img.AlphaCreate());
        for (uint32_t i = 0; i < nWidth * nHeight; ++i)
            img.GetAlpha()[i] = uint8_t(i % 251);
    }
    if (bIndexed)
        for (int i = 0; i < 256; ++i)
            img.SetPaletteColor(uint8_t(i), uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), uint8_t(i | 1));
    if (kind == Kind::PaletteTransIndex)
        img.SetTransIndex(17);
    if (kind == Kind::PaletteAlpha)
        img.AlphaPaletteEnable(true);
    return img;
}

// The file read back through libpng as 8-bit RGBA rows, top row first.
struct Decoded
{
    uint32_t nWidth = 0, nHeight = 0;
    std::vector<uint8_t> rgRgba;
    png_uint_32 nResX = 0;
};

bool DecodeRgba(const std::vector<uint8_t>& rgFile, Decoded& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, rgFile.data(), rgFile.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.nWidth = image.width;
    out.nHeight = image.height;
    out.rgRgba.resize(PNG_IMAGE_SIZE(image));
    const bool bOk = png_image_finish_read(&image, nullptr, out.rgRgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return bOk;
}

// The pixel the kit image holds at file row y, as RGBA.
void Expected(const CKitImage& img, uint32_t x, uint32_t y, uint8_t rgOut[4])
{
    const uint32_t nRow = img.GetHeight() - 1 - y;
    const uint8_t* pRow = img.GetBits(nRow);
    if (img.IsIndexed())
    {
        const KIT_COLOR c = img.GetPaletteColor(pRow[x]);
        const uint8_t nAlpha = img.GetTransIndex() == pRow[x] ? 0 : img.AlphaPaletteIsEnabled() ? c.a : 255;
        rgOut[0] = c.r, rgOut[1] = c.g, rgOut[2] = c.b, rgOut[3] = nAlpha;
        return;
    }
    rgOut[0] = pRow[3 * x + 2], rgOut[1] = pRow[3 * x + 1], rgOut[2] = pRow[3 * x];
    rgOut[3] = img.HasAlpha() ? img.GetAlpha()[size_t(nRow) * img.GetWidth() + x] : 255;
}

// The IDAT chunks' data joined, and the filter type of each row after inflating it with zlib (which checks the
// stream's Adler-32); false when the stream is not one whole zlib stream of exactly the image's rows.
bool InflateImageData(const std::vector<uint8_t>& rgFile, size_t nLineBytes, uint32_t nRows,
                      std::set<int>& setFilters)
{
    std::vector<uint8_t> rgStream;
    for (size_t nAt = 8; nAt + 12 <= rgFile.size();)
    {
        const uint32_t nLength = ReadU32(&rgFile[nAt]);
        if (std::memcmp(&rgFile[nAt + 4], "IDAT", 4) == 0)
            rgStream.insert(rgStream.end(), rgFile.begin() + long(nAt + 8), rgFile.begin() + long(nAt + 8 + nLength));
        nAt += 12 + nLength;
    }
    std::vector<uint8_t> rgRaw(nLineBytes * nRows + 1);
    uLongf nRawSize = uLongf(rgRaw.size());
    if (uncompress(rgRaw.data(), &nRawSize, rgStream.data(), uLong(rgStream.size())) != Z_OK ||
        nRawSize != nLineBytes * nRows)
        return false;
    for (uint32_t y = 0; y < nRows; ++y)
        setFilters.insert(rgRaw[y * nLineBytes]);
    return true;
}

// Every chunk's CRC matches its type and data, and the file ends with IEND.
bool ChunksAreWhole(const std::vector<uint8_t>& rgFile)
{
    size_t nAt = 8;
    std::string szLast;
    while (nAt + 12 <= rgFile.size())
    {
        const uint32_t nLength = ReadU32(&rgFile[nAt]);
        if (nAt + 12 + nLength > rgFile.size() ||
            crc32(0, &rgFile[nAt + 4], uInt(4 + nLength)) != ReadU32(&rgFile[nAt + 8 + nLength]))
            return false;
        szLast.assign(reinterpret_cast<const char*>(&rgFile[nAt + 4]), 4);
        nAt += 12 + nLength;
    }
    return nAt == rgFile.size() && szLast == "IEND";
}

struct EncodeCase
{
    const char* pszName;
    Kind kind;
    uint32_t nWidth, nHeight;
};

class KitPngEncode : public testing::TestWithParam<EncodeCase>
{
};

TEST_P(KitPngEncode, ReadsBackPixelForPixelAsOneCheckedZlibStream)
{
    const EncodeCase& c = GetParam();
    const CKitImage img = MakeImage(c.kind, c.nWidth, c.nHeight);
    std::vector<uint8_t> rgFile{'x'}; // the encoder appends to what the buffer holds
    ASSERT_TRUE(CKitPng::Encode(img, rgFile));
    rgFile.erase(rgFile.begin());
    EXPECT_TRUE(ChunksAreWhole(rgFile));

    Decoded decoded;
    ASSERT_TRUE(DecodeRgba(rgFile, decoded));
    ASSERT_EQ(c.nWidth, decoded.nWidth);
    ASSERT_EQ(c.nHeight, decoded.nHeight);
    size_t nWrong = 0;
    for (uint32_t y = 0; y < c.nHeight; ++y)
        for (uint32_t x = 0; x < c.nWidth; ++x)
        {
            uint8_t rgWant[4];
            Expected(img, x, y, rgWant);
            nWrong += std::memcmp(rgWant, &decoded.rgRgba[(size_t(y) * c.nWidth + x) * 4], 4) != 0;
        }
    EXPECT_EQ(0u, nWrong);

    const size_t nChannels = img.IsIndexed() ? 1 : img.HasAlpha() ? 4 : 3;
    std::set<int> setFilters;
    ASSERT_TRUE(InflateImageData(rgFile, c.nWidth * nChannels + 1, c.nHeight, setFilters));
    if (!img.IsIndexed() && c.nHeight >= 64)
    {
        EXPECT_GE(setFilters.size(), 2u) << "the adaptive choice picks by row";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KitPngEncode,
    testing::Values(EncodeCase{"OnePixelRgb", Kind::Rgb, 1, 1}, EncodeCase{"OnePixelRgba", Kind::Rgba, 1, 1},
                    EncodeCase{"SmallRgb", Kind::Rgb, 7, 3}, EncodeCase{"OneRowRgba", Kind::Rgba, 501, 1},
                    EncodeCase{"OneColumnRgb", Kind::Rgb, 1, 777},
                    EncodeCase{"ManyStripsRgba", Kind::Rgba, 1400, 1100},
                    EncodeCase{"ManyStripsRgb", Kind::Rgb, 1999, 1201},
                    // The widest picture the kit makes: a few rows a strip, each primed by rows of a quarter MB.
                    EncodeCase{"VeryWideRgba", Kind::Rgba, KIT_MAX_SIDE, 40},
                    EncodeCase{"Palette", Kind::Palette, 300, 200},
                    EncodeCase{"PaletteWithTransparentIndex", Kind::PaletteTransIndex, 257, 31},
                    EncodeCase{"PaletteWithAlpha", Kind::PaletteAlpha, 64, 64}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.pszName); });

TEST(KitPngEncodeStrips, BytesAreTheSameWhateverTheThreads)
{
    const CKitImage img = MakeImage(Kind::Rgba, 1500, 1300);
    std::vector<uint8_t> rgAlone, rgThreaded;
    ASSERT_TRUE(CKitPng::Encode(img, rgAlone));
    {
        CThreadStripRunner runner(5);
        ASSERT_TRUE(CKitPng::Encode(img, rgThreaded));
    }
    EXPECT_TRUE(rgAlone == rgThreaded);
}

// The write progress rises strip by strip to 100 from the threads that wrote them, and changes no byte.
TEST(KitPngEncodeStrips, ProgressRisesToAHundredAndLeavesTheBytesAlone)
{
    CKitImage img = MakeImage(Kind::Rgba, 1500, 1300);
    std::vector<uint8_t> rgPlain, rgTold;
    ASSERT_TRUE(CKitPng::Encode(img, rgPlain));
    std::vector<int> rgToldValues;
    img.SetWriteProgress([&](int nDone) {
        rgToldValues.push_back(nDone);
        return true;
    });
    {
        CThreadStripRunner runner(4);
        ASSERT_TRUE(CKitPng::Encode(img, rgTold));
    }
    EXPECT_TRUE(rgPlain == rgTold);
    ASSERT_GE(rgToldValues.size(), 3u) << "a picture of several strips tells each";
    EXPECT_TRUE(std::is_sorted(rgToldValues.begin(), rgToldValues.end()));
    EXPECT_GT(rgToldValues.front(), 0);
    EXPECT_EQ(100, rgToldValues.back());
}

// A progress that answers false stops the encoding: it fails, and a save writes nothing over the file there.
TEST(KitPngEncodeStrips, ProgressAnsweringFalseStopsTheWriteAndLeavesTheFile)
{
    CTempDir dir;
    const std::string szPath = dir.File("kept.png");
    const CKitImage small = MakeImage(Kind::Rgb, 8, 8);
    ASSERT_TRUE(small.Save(szPath.c_str(), KIT_FORMAT_PNG));
    const std::vector<uint8_t> rgBefore = Golden::ReadBytes(szPath);

    CKitImage img = MakeImage(Kind::Rgba, 1500, 1300);
    int nCalls = 0;
    img.SetWriteProgress([&](int) { return ++nCalls < 2; });
    CThreadStripRunner runner(3);
    EXPECT_FALSE(img.Save(szPath.c_str(), KIT_FORMAT_PNG));
    EXPECT_EQ(2, nCalls) << "no strip is told after the stop";
    EXPECT_TRUE(rgBefore == Golden::ReadBytes(szPath));
    std::vector<uint8_t> rgOut;
    EXPECT_FALSE(img.Encode(rgOut, KIT_FORMAT_PNG));
    EXPECT_TRUE(rgOut.empty());
}

TEST(KitPngEncodeStrips, ResolutionIsKept)
{
    CKitImage img = MakeImage(Kind::Rgb, 16, 16);
    img.SetXDPI(300);
    img.SetYDPI(150);
    std::vector<uint8_t> rgFile;
    ASSERT_TRUE(CKitPng::Encode(img, rgFile));
    CKitImage back;
    ASSERT_TRUE(CKitPng::Decode(rgFile.data(), rgFile.size(), back));
    EXPECT_EQ(300u, back.GetXDPI());
    EXPECT_EQ(150u, back.GetYDPI());
}

// Each filter undone the way a decoder does gives the row back, at any pixel width.
TEST(PngRowFilter, EveryFilterIsUndoneByTheDecodersRule)
{
    for (uint32_t nChannels : {1u, 3u, 4u})
    {
        const size_t nBytes = 5 * nChannels;
        std::vector<uint8_t> rgPrior(nBytes), rgRow(nBytes), rgOut(nBytes), rgBack(nBytes);
        for (size_t i = 0; i < nBytes; ++i)
            rgPrior[i] = uint8_t(i * 53 + 200), rgRow[i] = uint8_t(i * 97 + 31);
        for (CPngRowFilter::Type type : {CPngRowFilter::NONE, CPngRowFilter::SUB, CPngRowFilter::UP,
                                         CPngRowFilter::AVERAGE, CPngRowFilter::PAETH})
        {
            CPngRowFilter::Apply(type, rgRow.data(), rgPrior.data(), nBytes, nChannels, rgOut.data());
            for (size_t i = 0; i < nBytes; ++i)
            {
                const int a = i >= nChannels ? rgBack[i - nChannels] : 0;
                const int b = rgPrior[i];
                const int c = i >= nChannels ? rgPrior[i - nChannels] : 0;
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                const int nPaeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                const int rgPredict[5] = {0, a, b, (a + b) / 2, nPaeth};
                rgBack[i] = uint8_t(rgOut[i] + rgPredict[type]);
            }
            EXPECT_TRUE(rgBack == rgRow) << "filter " << int(type) << ", " << nChannels << " channels";
        }
    }
}

// libpng's file of the same picture at its defaults (zlib's default level, adaptive filters), for the size bound.
size_t LibpngDefaultSize(const CKitImage& img)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = img.GetWidth();
    image.height = img.GetHeight();
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgRgb(size_t(img.GetWidth()) * img.GetHeight() * 3);
    for (uint32_t y = 0; y < img.GetHeight(); ++y)
        for (uint32_t x = 0; x < img.GetWidth(); ++x)
        {
            uint8_t rgPixel[4];
            Expected(img, x, y, rgPixel);
            std::memcpy(&rgRgb[(size_t(y) * img.GetWidth() + x) * 3], rgPixel, 3);
        }
    png_alloc_size_t nSize = 0;
    if (!png_image_write_get_memory_size(image, nSize, 0, rgRgb.data(), 0, nullptr))
        return 0;
    std::vector<uint8_t> rgFile(nSize);
    if (!png_image_write_to_memory(&image, rgFile.data(), &nSize, 0, rgRgb.data(), 0, nullptr))
        return 0;
    return nSize;
}

TEST(KitPngEncodeStrips, PhotoFileStaysWithinATenthOfLibpngsDefault)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "corpus absent";
    CKitImage photo;
    const std::string szPath = TestEnv::CorpusDir() + "/exif/digicam_corpus/Canon_EOS_RP__MG_0631.JPG";
    ASSERT_TRUE(photo.Load(szPath.c_str(), KIT_FORMAT_JPG));
    // A 1600 x 1200 piece of the photo keeps the test quick.
    CKitImage piece;
    const uint32_t nWidth = std::min(1600u, photo.GetWidth()), nHeight = std::min(1200u, photo.GetHeight());
    ASSERT_TRUE(piece.Create(nWidth, nHeight, 24));
    for (uint32_t y = 0; y < nHeight; ++y)
        std::memcpy(piece.GetBits(y), photo.GetBits(y + (photo.GetHeight() - nHeight) / 2) +
                                          size_t((photo.GetWidth() - nWidth) / 2) * 3,
                    size_t(nWidth) * 3);
    std::vector<uint8_t> rgOurs;
    ASSERT_TRUE(CKitPng::Encode(piece, rgOurs));
    const size_t nLibpng = LibpngDefaultSize(piece);
    ASSERT_GT(nLibpng, 0u);
    EXPECT_LE(double(rgOurs.size()), 1.10 * double(nLibpng)) << rgOurs.size() << " against " << nLibpng;
}
} // namespace
