// The GIF codec against pictures larger than their coded data can hold: refused before the screen is allocated,
// while a flat picture, which LZW codes at its densest, still decodes.
#include "Lib/ImageCore/Kit/KitGif.h"

#include <gtest/gtest.h>
#include <cstring>

namespace
{
void PutU16(std::vector<uint8_t>& rg, uint32_t v)
{
    rg.push_back(uint8_t(v));
    rg.push_back(uint8_t(v >> 8));
}

// A GIF of a two-colour screen and one picture of the same size whose LZW data is nBytes bytes of nFill, in
// sub-blocks of up to 255 bytes.
std::vector<uint8_t> HandMadeGif(uint32_t nWidth, uint32_t nHeight, size_t nBytes, uint8_t nFill)
{
    std::vector<uint8_t> rg = {'G', 'I', 'F', '8', '9', 'a'};
    PutU16(rg, nWidth);
    PutU16(rg, nHeight);
    rg.insert(rg.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255}); // global palette of 2 colours
    rg.push_back(0x2C);
    PutU16(rg, 0);
    PutU16(rg, 0);
    PutU16(rg, nWidth);
    PutU16(rg, nHeight);
    rg.push_back(0);
    rg.push_back(2); // LZW code size
    for (size_t nLeft = nBytes; nLeft > 0;)
    {
        const size_t nBlock = std::min<size_t>(nLeft, 255);
        rg.push_back(uint8_t(nBlock));
        rg.insert(rg.end(), nBlock, nFill);
        nLeft -= nBlock;
    }
    rg.push_back(0);
    rg.push_back(0x3B);
    return rg;
}
} // namespace

TEST(KitGif, PictureLargerThanItsDataIsRefused)
{
    struct Case
    {
        const char* pszName;
        uint32_t nWidth, nHeight;
        size_t nBytes;
    } rgCases[] = {
        // 36 megapixels from 10 bytes; 8 megapixels from 2 KB (at most ~1.8 million pixels).
        {"36 MP, 10 bytes", 6000, 6000, 10},
        {"8 MP, 2 KB", 4000, 2000, 2048},
        {"a tall strip, no data", 10, 60000, 0},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::vector<uint8_t> rgGif = HandMadeGif(c.nWidth, c.nHeight, c.nBytes, 0x55);
        CKitImage img;
        EXPECT_FALSE(img.Decode(rgGif.data(), rgGif.size(), KIT_FORMAT_GIF));
        EXPECT_FALSE(img.IsValid());
    }
}

TEST(KitGif, FlatPictureAtItsDensestStillDecodes)
{
    // 4 megapixels of one colour: LZW's longest strings, a few kilobytes of data.
    CKitImage flat;
    ASSERT_TRUE(flat.Create(2000, 2000, 8));
    flat.SetPaletteColor(0, 10, 20, 30);
    flat.SetPaletteColor(1, 200, 100, 50);
    for (uint32_t y = 0; y < 2000; ++y)
        std::memset(flat.GetBits(y), 1, 2000);
    std::vector<uint8_t> rgGif;
    ASSERT_TRUE(flat.Encode(rgGif, KIT_FORMAT_GIF));
    EXPECT_LT(rgGif.size(), size_t(100000));
    CKitImage img;
    ASSERT_TRUE(img.Decode(rgGif.data(), rgGif.size(), KIT_FORMAT_GIF));
    EXPECT_EQ(img.GetWidth(), 2000u);
    EXPECT_EQ(img.GetHeight(), 2000u);
    const KIT_COLOR c = img.GetPixelColor(1999, 1999);
    EXPECT_EQ(c.r, 200);
    EXPECT_EQ(c.g, 100);
    EXPECT_EQ(c.b, 50);
}
