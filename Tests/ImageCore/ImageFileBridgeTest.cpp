// The 8-bit image's file bridges: the format from the extension, kit conversions in both row orders, files with
// alpha, and the raw data file's layout and refusals.
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Kit/KitImage.h"

#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
// Widens each char on its own with no decoding, so the path comes out right only for ASCII names.
std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

void WriteAll(const std::string& szPath, const std::vector<uint8_t>& rg)
{
    std::ofstream out(szPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(rg.data()), std::streamsize(rg.size()));
}
} // namespace

TEST(ImageFileBridge, FileTypeFollowsTheExtension)
{
    struct Case
    {
        std::wstring szPath;
        int nType;
    };
    // The type hangs on what follows the last dot of the file name, in either letter case. A dot
    // in a folder name does not count ("a/b.c/d" gives -1), while a name that is nothing but an
    // extension does (".png" gives 3).
    const Case rgCases[] = {
        {L"a.bmp", 0}, {L"a.GIF", 1}, {L"photo.JPEG", 2}, {L"x.jpg", 2}, {L"b.png", 3}, {L"c.tif", 5},
        {L"c.TIFF", 5}, {L"d.tga", 6}, {L"e.pcx", 7}, {L".png", 3}, {L"a/b.c/d", -1}, {L"a.png\\b", -1},
        {L"name.", -1}, {L"noext", -1}, {L"", -1}, {L"f.psd", -1},
        {std::wstring(596, L'a') + L".png", -1}, // cut by the 512-wide copy, ends in ".."
    };
    for (const Case& t : rgCases)
    {
        // Cut to 40 characters so that the 600-character name does not flood a failure message.
        SCOPED_TRACE(std::string(t.szPath.begin(), t.szPath.end()).substr(0, 40));
        EXPECT_EQ(t.nType, CHalvicImage8::GetFileType(t.szPath.c_str()));
    }
    EXPECT_EQ(-1, CHalvicImage8::GetFileType(nullptr));
}

TEST(ImageFileBridge, KitConversionKeepsThePictureUpright)
{
    auto pSrc = TestImages::Noise8(37, 23, /*nSeed=*/5, /*bNoisyAlpha=*/true);
    CKitImage kit;
    ASSERT_TRUE(pSrc->BmpToImg(&kit, true));
    EXPECT_EQ(72u, kit.GetXDPI());
    // The image's first row is the kit's last stored row.
    const CPixel8 px = pSrc->GetPixel(3, 0);
    // The source is 23 rows high, so image row 0 sits in stored row 23 - 1 - 0 = 22. The round
    // trip below could not show a missing flip, since skipping it in both directions would cancel
    // out; this direct look at the kit does.
    const KIT_COLOR c = kit.GetPixelColor(3, 22);
    EXPECT_EQ(px.r, c.r);
    EXPECT_EQ(px.b, c.b);
    EXPECT_EQ(px.a, c.a);
    CHalvicImage8 back;
    ASSERT_TRUE(back.ImgToBmp(&kit));
    EXPECT_TRUE(TestImages::ImagesNear(*pSrc, back, 0));
    // Without alpha the way back is opaque.
    ASSERT_TRUE(pSrc->BmpToImg(&kit, false));
    ASSERT_TRUE(back.ImgToBmp(&kit));
    // The image still held the noisy alpha of the first trip, so the second conversion has to
    // write 255 itself and not merely leave alpha alone.
    EXPECT_EQ(255, back.GetPixel(5, 5).a);
}

TEST(ImageFileBridge, PaletteTransparentIndexBecomesAlphaZero)
{
    CKitImage kit;
    ASSERT_TRUE(kit.Create(4, 2, 8, KIT_FORMAT_GIF));
    kit.SetPaletteColor(0, 10, 20, 30);
    kit.SetPaletteColor(1, 200, 100, 50);
    kit.SetTransIndex(1);
    kit.SetPixelIndex(2, 1, 1); // stored row 1 = image row 0
    CHalvicImage8 img;
    ASSERT_TRUE(img.ImgToBmp(&kit));
    // Only the pixel set above has index 1. The others are expected to be index 0 as Create left
    // them, which is opaque.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(x == 2 && y == 0 ? 0 : 255, img.GetPixel(x, y).a) << x << "," << y;
    // The transparent pixel keeps its palette colour; only its alpha changes.
    EXPECT_EQ(200, img.GetPixel(2, 0).r);
    EXPECT_EQ(30, img.GetPixel(0, 1).b);
}

TEST(ImageFileBridge, PngKeepsAlphaAndOtherFormatsLoadBack)
{
    CTempDir dir;
    // At 3 bytes a pixel a 37-pixel row takes 111 bytes, which BMP pads to 112, so a stride
    // mistake would shear the picture.
    auto pSrc = TestImages::Noise8(37, 23, /*nSeed=*/9, /*bNoisyAlpha=*/true);
    const std::wstring szPng = Wide(dir.File("a.png"));
    ASSERT_TRUE(pSrc->SaveToFile(szPng.c_str(), true));
    CHalvicImage8 img;
    ASSERT_TRUE(img.LoadFile(szPng.c_str()));
    EXPECT_TRUE(TestImages::ImagesNear(*pSrc, img, 0));
    // These are saved with the alpha flag off, so the noisy source alpha is left out of the
    // comparison.
    for (const char* pszName : {"a.bmp", "a.tif", "a.tga", "a.pcx"})
    {
        SCOPED_TRACE(pszName);
        const std::wstring szPath = Wide(dir.File(pszName));
        ASSERT_TRUE(pSrc->SaveToFile(szPath.c_str(), false));
        ASSERT_TRUE(img.LoadFile(szPath.c_str()));
        EXPECT_TRUE(TestImages::ImagesNear(*pSrc, img, 0, /*bAlpha=*/false));
    }
    EXPECT_FALSE(pSrc->SaveToFile(Wide(dir.File("a.xyz")).c_str(), false));
    EXPECT_FALSE(img.LoadFile(Wide(dir.File("missing.png")).c_str()));
}

TEST(ImageFileBridge, DataFileLayoutAndRefusals)
{
    CTempDir dir;
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(2, 1));
    img.PutPixel(0, 0, CPixel8(3, 2, 1, 7));
    img.PutPixel(1, 0, CPixel8(6, 5, 4, 7));
    const std::string szPath = dir.File("a.dat");
    ASSERT_TRUE(img.SaveAsData(Wide(szPath).c_str()));
    // Width 2 and height 1 as little-endian 32-bit values, then 3 bytes a pixel with the third
    // constructor argument first. Alpha 7 is not stored, and loading gives 255.
    const std::vector<uint8_t> rgExpected = {2, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(rgExpected, Golden::ReadBytes(szPath));
    CHalvicImage8 back;
    ASSERT_TRUE(back.LoadFromData(Wide(szPath).c_str()));
    EXPECT_EQ(CPixel8(3, 2, 1, 255), back.GetPixel(0, 0));

    // 70000 x 10 is refused; a file cut in row 5 keeps rows 0 to 4 and fails.
    WriteAll(dir.File("big.dat"), {0x70, 0x11, 0x01, 0, 10, 0, 0, 0});
    EXPECT_FALSE(back.LoadFromData(Wide(dir.File("big.dat")).c_str()));
    auto pSrc = TestImages::Noise8(3, 8, /*nSeed=*/2);
    ASSERT_TRUE(pSrc->SaveAsData(Wide(szPath).c_str()));
    std::vector<uint8_t> rg = Golden::ReadBytes(szPath);
    // 8 header bytes, 45 for rows 0 to 4 and 4 of the 9 bytes of row 5 make 57; the whole file has
    // 8 + 72 = 80.
    rg.resize(8 + 3 * 3 * 5 + 4);
    WriteAll(dir.File("cut.dat"), rg);
    EXPECT_FALSE(back.LoadFromData(Wide(dir.File("cut.dat")).c_str()));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pSrc->GetPixel(x, y).g, back.GetPixel(x, y).g);
}
