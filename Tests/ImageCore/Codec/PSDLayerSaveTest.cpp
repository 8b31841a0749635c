// One-layer PSD writer: byte layout and section lengths, channel orders, pad bytes, an untouched source image, and
// (where ImageMagick is installed) a reader that is not ours.
#include "Lib/ImageCore/Codec/PSDLayerSave.h"

#include "Lib/ImageCore/HalvicImage.h"

#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ExifJpegFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ExifJpegFiles;

namespace
{
// PSD numbers are big-endian. The index is not checked, so callers must first make sure that the
// data is long enough, as the tests do with an ASSERT on its size.
uint32_t Be32(const std::vector<uint8_t>& d, size_t i)
{
    return uint32_t(d[i]) << 24 | uint32_t(d[i + 1]) << 16 | uint32_t(d[i + 2]) << 8 | d[i + 3];
}
uint32_t Be16(const std::vector<uint8_t>& d, size_t i)
{
    return uint32_t(d[i]) << 8 | d[i + 1];
}

// Each call writes the same name in the given folder, so a later save replaces an earlier one. The
// caller's ASSERT on the size stops the test if the save failed, since this function can only
// record it.
std::vector<uint8_t> SavePsd(const CHalvicImage16& img, const CTempDir& dir)
{
    const std::string szPath = dir.File("out.psd");
    CPSDLayerSave psd;
    EXPECT_TRUE(psd.Save(Wide(szPath).c_str(), &img));
    return Golden::ReadBytes(szPath);
}
} // namespace

TEST(PSDLayerSave, FileSizeAndSectionLengths)
{
    struct Case
    {
        uint32_t w, h;
        size_t nFile;
        // nL is the stored length of one layer channel: two bytes of compression code plus the
        // samples, padded to an even count. For 5 x 3 that is 2 + 16 = 18. The file is 168 fixed
        // bytes, four such channels and four unpadded merged planes: 168 + 72 + 60 = 300.
        uint32_t nL;
    } rgCases[] = {{1, 1, 188, 4}, {2, 2, 208, 6}, {3, 1, 204, 6}, {5, 3, 168 + 4 * 18 + 60, 18}};
    CTempDir dir;
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        auto pImg = TestImages::Flat16(c.w, c.h, CPixel16(1000, 2000, 3000, 40000));
        const std::vector<uint8_t> d = SavePsd(*pImg, dir);
        ASSERT_EQ(d.size(), c.nFile);
        EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "8BPS");
        EXPECT_EQ(Be16(d, 4), 1u);
        EXPECT_EQ(Be16(d, 12), 4u);
        // The header stores the height before the width. The 3 x 1 and 5 x 3 cases would catch a
        // swap.
        EXPECT_EQ(Be32(d, 14), c.h);
        EXPECT_EQ(Be32(d, 18), c.w);
        EXPECT_EQ(Be16(d, 22), 8u);
        EXPECT_EQ(Be16(d, 24), 3u);
        EXPECT_EQ(Be32(d, 26), 0u);
        EXPECT_EQ(Be32(d, 30), 0u);
        // Each length counts from behind its own four bytes. The outer section ends at 38 + 4 * nL
        // + 128 = 166 + 4 * nL, where the merged image begins, and the inner one at 162 + 4 * nL.
        EXPECT_EQ(Be32(d, 34), 4 * c.nL + 128);
        EXPECT_EQ(Be32(d, 38), 4 * c.nL + 120);
        // Read as a signed number this is -1: one layer, with the minus sign telling readers that
        // the merged image's extra channel is its transparency.
        EXPECT_EQ(Be16(d, 42), 0xFFFFu);
        // Layer record at 44.
        EXPECT_EQ(Be32(d, 44 + 8), c.h);
        EXPECT_EQ(Be32(d, 44 + 12), c.w);
        EXPECT_EQ(Be16(d, 44 + 16), 4u);
        // 0xFFFF is -1, the id of the transparency channel, and it comes first. Each entry takes
        // six bytes, a two-byte id and a four-byte length, hence the step of 6 below.
        const uint32_t rgIds[4] = {0xFFFF, 0, 1, 2};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(Be16(d, 44 + 18 + 6 * k), rgIds[k]);
            EXPECT_EQ(Be32(d, 44 + 20 + 6 * k), c.nL);
        }
        EXPECT_EQ(std::string(d.begin() + 44 + 42, d.begin() + 44 + 50), "8BIMnorm");
        EXPECT_EQ(d[44 + 50], 255);
        EXPECT_EQ(d[44 + 52], 0x20);
        // The 60 bytes are the empty mask's length (4), the blending ranges with their length (4 +
        // 40) and 12 bytes for the name, so the channel data starts at 102 + 60 = 162.
        EXPECT_EQ(Be32(d, 44 + 54), 60u);
        EXPECT_EQ(Be32(d, 44 + 62), 40u);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(Be32(d, 44 + 66 + 4 * i), 0x0000FFFFu);
        EXPECT_EQ(d[44 + 106], 5);
        EXPECT_EQ(std::string(d.begin() + 44 + 107, d.begin() + 44 + 112), "Layer");
        EXPECT_EQ(Be32(d, 162 + 4 * c.nL), 0u);
        EXPECT_EQ(Be16(d, 166 + 4 * c.nL), 0u);
    }
}

TEST(PSDLayerSave, LayerChannelsAreARGBWithPadAndMergedPlanesRGBA)
{
    // 3 x 1: n odd, so each layer channel has a pad byte after its three samples.
    CHalvicImage16 img;
    ASSERT_TRUE(img.Create(3, 1));
    CHalvicImage8 img8;
    img8.Create(3, 1);
    img8.PutPixel(0, 0, CPixel8(10, 20, 30, 255));
    img8.PutPixel(1, 0, CPixel8(40, 50, 60, 128));
    img8.PutPixel(2, 0, CPixel8(70, 80, 90, 0));
    ASSERT_TRUE(img.From8Bit(&img8, COLOR_SPACE_SRGB));
    CHalvicImage8 expect;
    // The expected samples come from the conversion itself and not from the literals above, so
    // rounding on the way to 16 bits and back does not matter. This needs the dither to give the
    // same result each time.
    ASSERT_TRUE(img.To8BitWithDither(&expect, COLOR_SPACE_SRGB));
    CTempDir dir;
    const std::vector<uint8_t> d = SavePsd(img, dir);
    const size_t nL = 6, n = 3;
    ASSERT_EQ(d.size(), 168 + 4 * nL + 4 * n);
    for (size_t i = 0; i < n; ++i)
    {
        const CPixel8 px = expect.GetPixel(int(i), 0);
        // Layer samples start at 164, behind the two-byte compression code at 162, and each
        // further channel lies nL = 6 bytes on.
        EXPECT_EQ(d[164 + i], px.a);
        EXPECT_EQ(d[164 + nL + i], px.r);
        EXPECT_EQ(d[164 + 2 * nL + i], px.g);
        EXPECT_EQ(d[164 + 3 * nL + i], px.b);
        // The merged planes share one compression code in front and have no pad bytes, so they
        // follow each other at steps of n = 3.
        const size_t nMerged = 168 + 4 * nL;
        EXPECT_EQ(d[nMerged + i], px.r);
        EXPECT_EQ(d[nMerged + n + i], px.g);
        EXPECT_EQ(d[nMerged + 2 * n + i], px.b);
        EXPECT_EQ(d[nMerged + 3 * n + i], px.a);
    }
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(Be16(d, 162 + k * nL), 0u) << "compression of channel " << k;
        EXPECT_EQ(d[162 + k * nL + 5], 0) << "pad of channel " << k;
    }
}

TEST(PSDLayerSave, SourceImageUnchanged)
{
    auto pImg = TestImages::Noise16(31, 17, /*nSeed=*/9);
    CHalvicImage16 copy;
    // The copy must be taken before the save, or a change made by the writer would be in both
    // images.
    copy.DuplicateFrom(pImg.get());
    CTempDir dir;
    SavePsd(*pImg, dir);
    EXPECT_EQ(TestImages::Compare(*pImg, copy).nMaxError, 0);
}

TEST(PSDLayerSave, RefusesEmptyAndBadPathWithoutFile)
{
    CTempDir dir;
    CPSDLayerSave psd;
    CHalvicImage16 empty;
    EXPECT_FALSE(psd.Save(Wide(dir.File("e.psd")).c_str(), &empty));
    auto pImg = TestImages::Flat16(2, 2, CPixel16(1, 2, 3));
    EXPECT_FALSE(psd.Save(Wide(dir.File("no/such/dir.psd")).c_str(), pImg.get()));
    // The refused save must not leave even an empty or partial file, and a missing file reads as
    // no bytes.
    EXPECT_TRUE(Golden::ReadBytes(dir.File("e.psd")).empty());
}

TEST(PSDLayerSave, ImageMagickReadsItBack)
{
    // A stand-in named convert may be on the path; only the real program prints its version line.
    if (std::system("convert -version 2>/dev/null | grep -q '^Version: ImageMagick'") != 0)
        GTEST_SKIP() << "ImageMagick not installed";
    auto pImg = TestImages::Noise16(23, 11, /*nSeed=*/4, /*bNoisyAlpha=*/true);
    CHalvicImage8 expect;
    ASSERT_TRUE(pImg->To8BitWithDither(&expect, COLOR_SPACE_SRGB));
    CTempDir dir;
    SavePsd(*pImg, dir);
    // The merged image ([0]) as raw RGBA bytes.
    const std::string szRaw = dir.File("out.rgba");
    // The quotes keep the shell from treating [0] as a file name pattern.
    const std::string szCmd = "convert '" + dir.File("out.psd") + "[0]' -depth 8 'RGBA:" + szRaw + "' 2>/dev/null";
    ASSERT_EQ(std::system(szCmd.c_str()), 0);
    const std::vector<uint8_t> d = Golden::ReadBytes(szRaw);
    ASSERT_EQ(d.size(), size_t(4) * expect.m_nTotalPixel);
    // Collects the worst difference, so a wrong channel order gives one failure instead of
    // hundreds.
    int nMax = 0;
    for (uint32_t i = 0; i < expect.m_nTotalPixel; ++i)
    {
        const CPixel8 px = expect.m_pBits[i];
        // Colour is compared only where the pixel is opaque enough for the reader not to premultiply it away.
        nMax = std::max(nMax, std::abs(int(d[4 * i + 3]) - px.a));
        if (px.a == 255)
            for (int c = 0; c < 3; ++c)
                nMax = std::max(nMax, std::abs(int(d[4 * i + c]) - (c == 0 ? px.r : c == 1 ? px.g : px.b)));
    }
    EXPECT_EQ(nMax, 0);
}
