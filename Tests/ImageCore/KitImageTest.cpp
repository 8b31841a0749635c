// The kit image: every format id round-trips an odd-sized picture through memory and files, palettes keep their
// transparent index, resampling and HSL behave as the kit's callers expect.
#include "Lib/ImageCore/Kit/KitImage.h"

#include "Tests/Common/TestEnv.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{
// 37 x 23: 37 * 3 = 111 bytes a row, so every row is padded and a codec that ignores the padding shows it.
constexpr uint32_t ODD_WIDTH = 37;
constexpr uint32_t ODD_HEIGHT = 23;

// A picture of 16 colours (so palette formats keep it exactly) that differs in every row and column position,
// with alpha stepping 0, 85, 170, 255 when bAlpha.
CKitImage MakePattern(bool bAlpha, bool bMono = false)
{
    CKitImage img;
    EXPECT_TRUE(img.Create(ODD_WIDTH, ODD_HEIGHT, 24));
    if (bAlpha)
    {
        EXPECT_TRUE(img.AlphaCreate());
    }
    for (uint32_t y = 0; y < ODD_HEIGHT; ++y)
        for (uint32_t x = 0; x < ODD_WIDTH; ++x)
        {
            const uint32_t n = (x * 7 + y * 3) % 16;
            KIT_COLOR c{uint8_t(n * 16), uint8_t(255 - n * 15), uint8_t((n % 4) * 80), uint8_t((x + y) % 4 * 85)};
            if (bMono)
                c.b = c.g = c.r = ((x ^ y) & 1) ? 255 : 0;
            img.SetPixelColor(x, y, c, true);
        }
    return img;
}

// Largest difference of b, g, r (and alpha when asked) between two pictures of the same size.
int MaxError(const CKitImage& a, const CKitImage& b, bool bAlpha)
{
    int nMax = 0;
    for (uint32_t y = 0; y < a.GetHeight(); ++y)
        for (uint32_t x = 0; x < a.GetWidth(); ++x)
        {
            const KIT_COLOR ca = a.GetPixelColor(x, y), cb = b.GetPixelColor(x, y);
            nMax = std::max({nMax, std::abs(ca.b - cb.b), std::abs(ca.g - cb.g), std::abs(ca.r - cb.r)});
            if (bAlpha)
                nMax = std::max(nMax, std::abs(ca.a - cb.a));
        }
    return nMax;
}

double MeanError(const CKitImage& a, const CKitImage& b)
{
    double dSum = 0;
    for (uint32_t y = 0; y < a.GetHeight(); ++y)
        for (uint32_t x = 0; x < a.GetWidth(); ++x)
        {
            const KIT_COLOR ca = a.GetPixelColor(x, y), cb = b.GetPixelColor(x, y);
            dSum += std::abs(ca.b - cb.b) + std::abs(ca.g - cb.g) + std::abs(ca.r - cb.r);
        }
    return dSum / (3.0 * a.GetWidth() * a.GetHeight());
}

struct RoundTripCase
{
    const char* pszName;
    int nFormat;
    bool bKeepsAlpha;
    bool bMono;
    int nTolerance; // largest error, or for JPEG the mean error
};

// JPEG is the only lossy one: the pattern changes colour at every pixel, so only the mean error is bounded
// (quality 95 without chroma subsampling).
const RoundTripCase ROUND_TRIPS[] = {
    {"bmp", KIT_FORMAT_BMP, false, false, 0},  {"gif", KIT_FORMAT_GIF, false, false, 0},
    {"jpg", KIT_FORMAT_JPG, false, false, 4}, {"png", KIT_FORMAT_PNG, true, false, 0},
    {"ico", KIT_FORMAT_ICO, true, false, 0},   {"tif", KIT_FORMAT_TIF, true, false, 0},
    {"tga", KIT_FORMAT_TGA, true, false, 0},   {"pcx", KIT_FORMAT_PCX, false, false, 0},
    {"wbmp", KIT_FORMAT_WBMP, false, true, 0},
};
} // namespace

TEST(KitImage, EveryFormatRoundTripsAnOddSizedPicture)
{
    for (const RoundTripCase& t : ROUND_TRIPS)
    {
        SCOPED_TRACE(t.pszName);
        CKitImage src = MakePattern(t.bKeepsAlpha, t.bMono);
        src.SetJpegQuality(95);
        src.SetJpegYUVSample(0);
        std::vector<uint8_t> rgData;
        ASSERT_TRUE(src.Encode(rgData, t.nFormat));
        CKitImage dst;
        ASSERT_TRUE(dst.Decode(rgData.data(), rgData.size(), t.nFormat));
        ASSERT_EQ(ODD_WIDTH, dst.GetWidth());
        ASSERT_EQ(ODD_HEIGHT, dst.GetHeight());
        if (t.nFormat == KIT_FORMAT_JPG)
        {
            EXPECT_LE(MeanError(src, dst), t.nTolerance);
        }
        else
        {
            EXPECT_LE(MaxError(src, dst, false), t.nTolerance);
        }
        if (t.bKeepsAlpha)
        {
            ASSERT_TRUE(dst.HasAlpha());
            EXPECT_EQ(0, MaxError(src, dst, true));
        }
    }
}

TEST(KitImage, SaveAndLoadGoThroughFiles)
{
    CTempDir dir;
    const CKitImage src = MakePattern(true);
    const std::string szPath = dir.File("a.png");
    ASSERT_TRUE(src.Save(szPath.c_str(), KIT_FORMAT_PNG));
    CKitImage dst;
    ASSERT_TRUE(dst.Load(szPath.c_str(), KIT_FORMAT_PNG));
    EXPECT_EQ(0, MaxError(src, dst, true));
    // The wrong codec, an unknown id and a missing file all fail and leave the image empty.
    EXPECT_FALSE(dst.Load(szPath.c_str(), KIT_FORMAT_JPG));
    EXPECT_FALSE(dst.IsValid());
    EXPECT_FALSE(dst.Load(szPath.c_str(), KIT_FORMAT_UNKNOWN));
    EXPECT_FALSE(dst.Load(dir.File("missing.png").c_str(), KIT_FORMAT_PNG));
    EXPECT_FALSE(src.Save(szPath.c_str(), KIT_FORMAT_UNKNOWN));
}

TEST(KitImage, SixteenBitPngKeepsAlpha)
{
    // 3 x 1 RGBA with 16-bit samples, alpha 0xFFFF, 0x8080 and 0; 16-bit values reduce to the nearest 8-bit one.
    const uint16_t rgPixels[12] = {0xFFFF, 0, 0, 0xFFFF, 0, 0x1234, 0, 0x8080, 0, 0, 0xFFFF, 0};
    std::vector<uint8_t> rgData;
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = png_create_info_struct(pPng);
    ASSERT_EQ(0, setjmp(png_jmpbuf(pPng)));
    png_set_write_fn(pPng, &rgData, [](png_structp p, png_bytep pData, png_size_t n) {
        auto* pOut = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        pOut->insert(pOut->end(), pData, pData + n);
    }, nullptr);
    png_set_IHDR(pPng, pInfo, 3, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(pPng, pInfo);
    uint8_t rgRow[24];
    for (int i = 0; i < 12; ++i)
    {
        rgRow[2 * i] = uint8_t(rgPixels[i] >> 8); // big-endian samples
        rgRow[2 * i + 1] = uint8_t(rgPixels[i]);
    }
    png_write_row(pPng, rgRow);
    png_write_end(pPng, pInfo);
    png_destroy_write_struct(&pPng, &pInfo);

    CKitImage img;
    ASSERT_TRUE(img.Decode(rgData.data(), rgData.size(), KIT_FORMAT_PNG));
    ASSERT_TRUE(img.HasAlpha());
    EXPECT_EQ(255, img.AlphaGet(0, 0));
    EXPECT_EQ(128, img.AlphaGet(1, 0));
    EXPECT_EQ(0, img.AlphaGet(2, 0));
    EXPECT_EQ(255, img.GetPixelColor(0, 0).r);
    EXPECT_EQ(0x12, img.GetPixelColor(1, 0).g);
    EXPECT_EQ(255, img.GetPixelColor(2, 0).b);
}

TEST(KitImage, GifTransparentIndexSurvivesAndMarksPixels)
{
    CKitImage src;
    ASSERT_TRUE(src.Create(5, 3, 8, KIT_FORMAT_GIF));
    src.SetPaletteColor(0, 255, 0, 0);
    src.SetPaletteColor(1, 0, 255, 0);
    src.SetPaletteColor(2, 0, 0, 255);
    src.SetNumColors(3);
    src.SetTransIndex(1);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            src.SetPixelIndex(x, y, uint8_t((x + y) % 3));
    std::vector<uint8_t> rgData;
    ASSERT_TRUE(src.Encode(rgData, KIT_FORMAT_GIF));
    CKitImage dst;
    ASSERT_TRUE(dst.Decode(rgData.data(), rgData.size(), KIT_FORMAT_GIF));
    ASSERT_TRUE(dst.IsIndexed());
    EXPECT_EQ(1, dst.GetTransIndex());
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(src.GetPixelIndex(x, y), dst.GetPixelIndex(x, y));
    // Turned into true colour, exactly the pixels of index 1 are clear.
    ASSERT_TRUE(dst.IncreaseBpp24());
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ((x + y) % 3 == 1 ? 0 : 255, dst.AlphaGet(x, y));
}

TEST(KitImage, TrueColourGifMarksClearPixelsTransparent)
{
    const CKitImage src = MakePattern(true);
    std::vector<uint8_t> rgData;
    ASSERT_TRUE(src.Encode(rgData, KIT_FORMAT_GIF));
    CKitImage dst;
    ASSERT_TRUE(dst.Decode(rgData.data(), rgData.size(), KIT_FORMAT_GIF));
    ASSERT_GE(dst.GetTransIndex(), 0);
    for (uint32_t y = 0; y < ODD_HEIGHT; ++y)
        for (uint32_t x = 0; x < ODD_WIDTH; ++x)
            EXPECT_EQ(src.AlphaGet(x, y) < 128, dst.GetPixelIndex(x, y) == dst.GetTransIndex());
}

TEST(KitImage, TgaReadsRawAndRunLengthCodedPictures)
{
    // 3 x 2, 24-bit, top-left origin. Raw: six pixels. RLE: a run of three blue, then a raw packet of three.
    const uint8_t rgHeadRaw[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20};
    const uint8_t rgPixels[] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    std::vector<uint8_t> rgRaw(rgHeadRaw, rgHeadRaw + 18);
    rgRaw.insert(rgRaw.end(), rgPixels, rgPixels + sizeof(rgPixels));
    std::vector<uint8_t> rgRle(rgHeadRaw, rgHeadRaw + 18);
    rgRle[2] = 10;
    const uint8_t rgPackets[] = {0x82, 255, 0, 0, 0x02, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    rgRle.insert(rgRle.end(), rgPackets, rgPackets + sizeof(rgPackets));
    for (const std::vector<uint8_t>* pData : {&rgRaw, &rgRle})
    {
        CKitImage img;
        ASSERT_TRUE(img.Decode(pData->data(), pData->size(), KIT_FORMAT_TGA));
        ASSERT_EQ(3u, img.GetWidth());
        ASSERT_EQ(2u, img.GetHeight());
        // Top-left origin: the file's first row is the kit's last stored row.
        for (uint32_t x = 0; x < 3; ++x)
            EXPECT_EQ(255, img.GetPixelColor(x, 1).b);
        EXPECT_EQ(255, img.GetPixelColor(0, 0).g);
        EXPECT_EQ(255, img.GetPixelColor(1, 0).r);
        EXPECT_EQ(9, img.GetPixelColor(2, 0).r);
        // A run that claims more pixels than the picture holds is cut at the picture, not overrun.
        std::vector<uint8_t> rgShort(pData->begin(), pData->end() - 3);
        EXPECT_FALSE(img.Decode(rgShort.data(), rgShort.size(), KIT_FORMAT_TGA));
    }
}

TEST(KitImage, NewImageHasTheKitDefaults)
{
    CKitImage img;
    EXPECT_EQ(1, img.GetJpegYUVSample());
    EXPECT_EQ(nullptr, img.GetJpgAdpQTable());
    EXPECT_EQ(75, img.GetJpegQuality());
    EXPECT_EQ(-1, img.GetTransIndex());
    const unsigned rgTable[64] = {1};
    img.SetJpgAdpQTable(rgTable);
    img.SetJpegYUVSample(0);
    img.Startup(KIT_FORMAT_JPG);
    EXPECT_EQ(1, img.GetJpegYUVSample());
    EXPECT_EQ(nullptr, img.GetJpgAdpQTable());
}

TEST(KitImage, CreateRefusesBadSizesAndDepths)
{
    CKitImage img;
    EXPECT_FALSE(img.Create(0, 5, 24));
    EXPECT_FALSE(img.Create(5, 70000, 24));
    EXPECT_FALSE(img.Create(5, 5, 32));
    EXPECT_FALSE(img.Create(65535, 65535, 24)); // over the pixel limit
    ASSERT_TRUE(img.Create(5, 3, 24));
    EXPECT_EQ(16u, img.GetEffWidth());
    EXPECT_EQ(img.GetBits(0) + 2 * 16, img.GetBits(2));
    EXPECT_EQ(nullptr, img.GetBits(3));
}

// The image's own side limit is checked by every decoder against the header, stays through decodes, and goes
// back to the kit's 65535 with Startup.
TEST(KitImage, SideLimitRefusesLongerPicturesInEveryFormat)
{
    CKitImage wide, tall;
    ASSERT_TRUE(wide.Create(101, 3, 24));
    ASSERT_TRUE(tall.Create(3, 101, 24));
    for (int nFormat : {KIT_FORMAT_BMP, KIT_FORMAT_GIF, KIT_FORMAT_JPG, KIT_FORMAT_PNG, KIT_FORMAT_ICO, KIT_FORMAT_TIF,
                        KIT_FORMAT_TGA, KIT_FORMAT_PCX, KIT_FORMAT_WBMP})
    {
        SCOPED_TRACE(nFormat);
        for (const CKitImage* pSource : {&wide, &tall})
        {
            std::vector<uint8_t> rg;
            ASSERT_TRUE(pSource->Encode(rg, nFormat));
            CKitImage img;
            img.SetMaxSide(100);
            EXPECT_FALSE(img.Decode(rg.data(), rg.size(), nFormat));
            EXPECT_EQ(img.GetMaxSide(), 100u);
            img.SetMaxSide(101);
            EXPECT_TRUE(img.Decode(rg.data(), rg.size(), nFormat));
            EXPECT_EQ(img.GetMaxSide(), 101u);
        }
    }
    CKitImage img;
    img.SetMaxSide(70000);
    EXPECT_EQ(img.GetMaxSide(), KIT_MAX_SIDE);
    img.SetMaxSide(5);
    img.Startup(KIT_FORMAT_PNG);
    EXPECT_EQ(img.GetMaxSide(), KIT_MAX_SIDE);
}

TEST(KitImage, ResampleShrinksByAreaAndEnlargesSmoothly)
{
    // A 4x2 picture of two flat 2x2 halves, shrunk to 2x1: each pixel is the exact mean of its half.
    CKitImage img;
    ASSERT_TRUE(img.Create(4, 2, 24));
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            img.SetPixelColor(x, y, x < 2 ? KIT_COLOR{10, 20, 30, 255} : KIT_COLOR{(uint8_t)(y ? 200 : 100), 0, 0, 255});
    CKitImage small = img;
    ASSERT_TRUE(small.Resample(2, 1, KIT_RESAMPLE_SMOOTH));
    EXPECT_EQ(10, small.GetPixelColor(0, 0).b);
    EXPECT_EQ(30, small.GetPixelColor(0, 0).r);
    EXPECT_EQ(150, small.GetPixelColor(1, 0).b);
    // Nearest neighbour keeps source values only.
    CKitImage big = img;
    ASSERT_TRUE(big.Resample(8, 4, KIT_RESAMPLE_NEAREST));
    EXPECT_EQ(100, big.GetPixelColor(7, 0).b);
    EXPECT_EQ(200, big.GetPixelColor(7, 3).b);
    // Bilinear enlarging gives values between the neighbours.
    CKitImage smooth = img;
    ASSERT_TRUE(smooth.Resample(8, 4, KIT_RESAMPLE_SMOOTH));
    const int nMid = smooth.GetPixelColor(7, 1).b;
    EXPECT_GT(nMid, 100);
    EXPECT_LT(nMid, 200);
    EXPECT_FALSE(smooth.Resample(0, 4, KIT_RESAMPLE_SMOOTH));
    EXPECT_FALSE(smooth.Resample(4, 4, 7));
}

TEST(KitImage, HslUsesTheZeroTo255ScaleWithHue170ForGreys)
{
    struct Case
    {
        KIT_COLOR rgb;
        uint8_t h, s, l;
    };
    // KIT_COLOR is {b, g, r}; the HSL result carries hue in r, saturation in g, lightness in b.
    const Case rgCases[] = {
        {{128, 128, 128, 255}, 170, 0, 128}, // grey: hue undefined -> 170
        {{0, 0, 255, 255}, 0, 255, 128},     // red
        {{0, 255, 0, 255}, 85, 255, 128},    // green
        {{255, 0, 0, 255}, 170, 255, 128},   // blue
        {{255, 255, 255, 255}, 170, 0, 255},
    };
    for (const Case& t : rgCases)
    {
        const KIT_COLOR hsl = CKitImage::RGBtoHSL(t.rgb);
        EXPECT_EQ(t.h, hsl.r);
        EXPECT_EQ(t.s, hsl.g);
        EXPECT_EQ(t.l, hsl.b);
    }
    // Round trip over a spread of colours: a hue step of 1/255 turn moves a channel by up to 6 on this scale.
    int nMax = 0;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 13)
            {
                const KIT_COLOR c{uint8_t(b), uint8_t(g), uint8_t(r), 255};
                const KIT_COLOR back = CKitImage::HSLtoRGB(CKitImage::RGBtoHSL(c));
                nMax = std::max({nMax, std::abs(back.r - r), std::abs(back.g - g), std::abs(back.b - b)});
            }
    EXPECT_LE(nMax, 6);
}
