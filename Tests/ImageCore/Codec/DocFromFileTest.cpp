// Document from an image file: alpha by file kind, colour space and result codes, the layer and canvas it
// installs, a failed load leaving the document alone, and the JPEG chroma smoothing.
#include "Lib/ImageCore/Codec/DocFromFile.h"

#include "Lib/ImageCore/Codec/ImageCodec.h"

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageFileType.h"

#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ThreadStripRunner.h"
#include "Tests/Common/ExifJpegFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace ExifJpegFiles;

namespace
{
const CPixel8 HALF_CLEAR(200, 100, 50, 128);

// A pool whose job was stopped part way: it runs only the even strips and reports the failure.
class CHalfRunStrips : public IStripRunner
{
public:
    CHalfRunStrips() { SetStripRunner(this); }
    ~CHalfRunStrips() override { SetStripRunner(nullptr); }
    int StripThreads() override { return 3; }
    bool RunStrips(int nStrips, const std::function<bool(int)>& fnStrip) override
    {
        for (int i = 0; i < nStrips; i += 2)
            fnStrip(i);
        return nStrips < 2;
    }
    bool IsAborted() override { return true; }
};

// Random colours flat over each 2 x 2 block (chroma as a 4:2:0 decoder without smoothing gives it).
std::unique_ptr<CHalvicImage8> BlockFlat(uint32_t w, uint32_t h)
{
    auto noise = TestImages::Noise8(w, h, /*nSeed=*/9);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            noise->PutPixel(int(x), int(y), noise->GetPixel(int(x & ~1u), int(y & ~1u)));
    return noise;
}
} // namespace

TEST(DocFromFile, AlphaKeptOnlyForPngAndGif)
{
    struct Case
    {
        const char* pszName;
        uint16_t nAlpha;
    } rgCases[] = {{"a.png", 128 * 256}, {"a.gif", 65535}, {"a.bmp", 65535}, {"a.tga", 65535}, {"a.tif", 65535},
                   {"a.pcx", 65535}};
    auto pImg = TestImages::Flat8(6, 4, HALF_CLEAR);
    pImg->PutPixel(0, 0, CPixel8(0, 0, 0, 0));
    CTempDir dir;
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::wstring szPath = Wide(dir.File(c.pszName));
        ASSERT_TRUE(pImg->SaveToFile(szPath.c_str(), true));
        COVDoc doc;
        ASSERT_EQ(doc.LoadFromFlatFile(szPath.c_str()), FLAT_LOAD_OK);
        ASSERT_EQ(doc.GetLayerCount(), 1);
        const CHalvicImage16& img = doc.GetLayer(0)->m_Bmp;
        EXPECT_EQ(img.GetPixel(3, 2).a, c.nAlpha);
        EXPECT_EQ(doc.m_sizeCavas.width, 6);
        EXPECT_EQ(doc.m_sizeCavas.height, 4);
        EXPECT_EQ(std::wstring(doc.GetLayer(0)->m_szName), Wide(c.pszName));
        EXPECT_EQ(doc.GetLayer(0)->m_bFloating, 0);
        EXPECT_EQ(doc.m_nCurLayer, 0);
        EXPECT_EQ(std::wstring(doc.m_szPath), szPath);
        EXPECT_EQ(doc.m_bChanged, 0);
    }
}

TEST(DocFromFile, JpegColourSpaceAndResult)
{
    InitImageCore(); // without the tables every conversion gives black and the comparison below proves nothing
    auto pImg = TestImages::Flat8(16, 16, CPixel8(200, 120, 40, 255));
    struct Case
    {
        const char* pszName;
        int nColorSpace;
        const char* pszMake;
        int nResult;
        int nType;
    } rgCases[] = {
        {"none.jpg", -1, nullptr, FLAT_LOAD_OK_NO_COLORSPACE, COLOR_SPACE_SRGB},
        {"srgb.jpg", 1, nullptr, FLAT_LOAD_OK, COLOR_SPACE_SRGB},
        // Uncalibrated with a camera make is read as Adobe RGB.
        {"adobe.jpg", 0xFFFF, "Cam", FLAT_LOAD_OK, COLOR_SPACE_ADOBE_RGB},
        {"three.jpg", 3, nullptr, FLAT_LOAD_OK, COLOR_SPACE_SRGB},
    };
    CTempDir dir;
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        TEST_EXIF exif;
        exif.nColorSpace = c.nColorSpace;
        exif.pszMake = c.pszMake;
        const std::string szPath = dir.File(c.pszName);
        if (c.nColorSpace < 0)
        {
            // A JPEG without any EXIF block.
            CImageCodec codec;
            ASSERT_TRUE(codec.SaveJpegFile(Wide(szPath).c_str(), pImg.get(), 195, 72));
        }
        else
            ASSERT_TRUE(WriteBytes(szPath, MakeExifJpeg(*pImg, 195, exif)));
        COVDoc doc;
        ASSERT_EQ(LoadFromFlatFile(&doc, Wide(szPath).c_str()), c.nResult);
        // The expected layer: the decoded file, its chroma smoothed as every JPEG's is, converted by the expected
        // type; the other type must give a different pixel, so the choice is really tested.
        CHalvicImage8 decoded;
        ASSERT_TRUE(decoded.LoadFile(Wide(szPath).c_str()));
        UVSmooth(&decoded);
        CHalvicImage16 expect, other;
        ASSERT_TRUE(expect.From8Bit(&decoded, c.nType));
        const int nOtherType = c.nType == COLOR_SPACE_SRGB ? COLOR_SPACE_ADOBE_RGB : COLOR_SPACE_SRGB;
        ASSERT_TRUE(other.From8Bit(&decoded, nOtherType));
        EXPECT_EQ(doc.GetLayer(0)->m_Bmp.GetPixel(8, 8), expect.GetPixel(8, 8));
        EXPECT_NE(doc.GetLayer(0)->m_Bmp.GetPixel(8, 8), other.GetPixel(8, 8));
    }
}

TEST(DocFromFile, FailedLoadLeavesDocumentAlone)
{
    CTempDir dir;
    auto pImg = TestImages::Flat8(5, 3, CPixel8(1, 2, 3, 255));
    const std::wstring szGood = Wide(dir.File("good.png"));
    ASSERT_TRUE(pImg->SaveToFile(szGood.c_str(), true));
    COVDoc doc;
    ASSERT_EQ(LoadFromFlatFile(&doc, szGood.c_str()), FLAT_LOAD_OK);
    const int nLayerID = doc.GetLayer(0)->m_nLayerID;
    ASSERT_TRUE(WriteBytes(dir.File("bad.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 2}));
    ASSERT_TRUE(WriteBytes(dir.File("bad.dng"), std::vector<uint8_t>(100, 7)));
    for (const char* pszName : {"bad.jpg", "bad.dng", "missing.png", "file.xyz"})
    {
        SCOPED_TRACE(pszName);
        EXPECT_EQ(LoadFromFlatFile(&doc, Wide(dir.File(pszName)).c_str()), FLAT_LOAD_FAILED);
        ASSERT_EQ(doc.GetLayerCount(), 1);
        EXPECT_EQ(doc.GetLayer(0)->m_nLayerID, nLayerID);
        EXPECT_EQ(std::wstring(doc.m_szPath), szGood);
    }
}

TEST(DocFromFile, LongNameIsCutInTheLayerField)
{
    CTempDir dir;
    const std::string szName = "a_rather_long_photo_name_of_forty_chars.png";
    auto pImg = TestImages::Flat8(2, 2, CPixel8(1, 2, 3, 255));
    ASSERT_TRUE(pImg->SaveToFile(Wide(dir.File(szName)).c_str(), true));
    COVDoc doc;
    ASSERT_EQ(LoadFromFlatFile(&doc, Wide(dir.File(szName)).c_str()), FLAT_LOAD_OK);
    const std::wstring szLayer = doc.GetLayer(0)->m_szName;
    EXPECT_EQ(szLayer.size(), 31u);
    EXPECT_EQ(szLayer.substr(29), L"..");
}

TEST(DocFromFile, RawFileIsDeveloped)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    COVDoc doc;
    const std::string szPath = TestEnv::CorpusDir() + "/raw/digicam_corpus/Canon_PowerShot_G2_CRW_0304.CRW";
    ASSERT_EQ(LoadFromFlatFile(&doc, Wide(szPath).c_str()), FLAT_LOAD_OK);
    EXPECT_EQ(doc.m_sizeCavas.width, 2312);
    EXPECT_EQ(doc.GetLayer(0)->m_Bmp.GetPixel(100, 100).a, 65535);
}

TEST(UVSmooth, ReplicatedChromaIsInterpolated)
{
    // Chroma flat over 2 x 2 blocks (as a JPEG decoder gives 4:2:0 without smoothing): a ramp in U by block.
    CHalvicImage8 img;
    img.Create(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            img.PutPixel(x, y, CPixel8(100, uint8_t(60 + 20 * (x / 2)), uint8_t(90 + 10 * (y / 2)), 255));
    CHalvicImage8 expect;
    expect.DuplicateFrom(&img);
    // The same pixels in YUV, interpolated by hand at block (0, 0) and (2, 2).
    expect.ToYUV();
    CHalvicImage8 yuv;
    yuv.DuplicateFrom(&expect);
    auto u = [&](int x, int y) { return int(yuv.GetPixel(x, y).g); };
    const int nU10 = (u(0, 0) + u(2, 0)) >> 1;
    const int nU11 = (u(0, 0) + u(2, 0) + u(0, 2) + u(2, 2)) >> 2;
    UVSmooth(&img);
    img.ToYUV();
    // Tolerance 1: the result is read back through one more RGB -> YUV rounding.
    EXPECT_NEAR(img.GetPixel(1, 0).g, nU10, 1);
    EXPECT_NEAR(img.GetPixel(1, 1).g, nU11, 1);
    // The last two columns keep their chroma.
    EXPECT_NEAR(img.GetPixel(7, 0).g, yuv.GetPixel(7, 0).g, 1);
}

TEST(UVSmooth, DetailedOrNarrowImagesOnlyRoundTrip)
{
    struct Case
    {
        const char* pszName;
        std::unique_ptr<CHalvicImage8> pImg;
    };
    Case rgCases[] = {
        {"noise", TestImages::Noise8(40, 30, /*nSeed=*/2)},
        {"two wide", TestImages::Noise8(2, 30, /*nSeed=*/3)},
        {"two high", TestImages::Noise8(30, 2, /*nSeed=*/4)},
    };
    for (Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CHalvicImage8 expect;
        expect.DuplicateFrom(c.pImg.get());
        expect.ToYUV();
        expect.ToRGB();
        UVSmooth(c.pImg.get());
        EXPECT_EQ(TestImages::Compare(expect, *c.pImg).nMaxError, 0);
    }
}

// The smoothing runs in strips of rows: with several threads, and with a pool that skipped strips, the pixels are
// those of one thread, on both roads (interpolated block chroma, and the plain round trip) and a height that ends in
// a part strip of odd rows.
TEST(UVSmooth, StripsGiveTheOneThreadResult)
{
    for (const bool bBlocks : {true, false})
    {
        SCOPED_TRACE(bBlocks ? "block chroma" : "detailed chroma");
        const auto src = bBlocks ? BlockFlat(301, 203) : TestImages::Noise8(301, 203, /*nSeed=*/5);
        CHalvicImage8 one, roundTrip;
        one.DuplicateFrom(src.get());
        UVSmooth(&one);
        roundTrip.DuplicateFrom(src.get());
        roundTrip.ToYUV();
        roundTrip.ToRGB();
        EXPECT_EQ(bBlocks, TestImages::Compare(roundTrip, one).nMaxError > 0) << "the road taken";
        for (const int nRunner : {0, 1})
        {
            CHalvicImage8 img;
            img.DuplicateFrom(src.get());
            if (nRunner == 0)
            {
                CThreadStripRunner runner(4);
                UVSmooth(&img);
            }
            else
            {
                CHalfRunStrips runner;
                UVSmooth(&img);
            }
            EXPECT_EQ(TestImages::Compare(one, img).nMaxError, 0) << (nRunner == 0 ? "four threads" : "half run");
        }
    }
}

// A batch loads photo after photo through one 8-bit load image and one 16-bit image, both already of the size and
// holding the last photo: the picture equals a load into fresh images, with one thread or several.
TEST(DocFromFile, ReusedLoadImagesGiveTheFreshPicture)
{
    CTempDir dir;
    const std::string szFirst = dir.File("first.jpg"), szSecond = dir.File("second.jpg");
    CImageCodec codec;
    ASSERT_TRUE(codec.SaveJpegFile(Wide(szFirst).c_str(), TestImages::Noise8(203, 131, /*nSeed=*/1).get(), 90, 72));
    ASSERT_TRUE(codec.SaveJpegFile(Wide(szSecond).c_str(), BlockFlat(203, 131).get(), 80, 72));
    for (const std::string& szPath : {szFirst, szSecond})
    {
        SCOPED_TRACE(szPath);
        CHalvicImage16 fresh;
        ASSERT_EQ(LoadFlatPicture(Wide(szPath).c_str(), &fresh), FLAT_LOAD_OK_NO_COLORSPACE);
        CHalvicImage16 reused;
        CHalvicImage8 load8;
        ASSERT_NE(LoadFlatPicture(Wide(szFirst).c_str(), &reused, &load8), FLAT_LOAD_FAILED);
        CThreadStripRunner runner(3);
        ASSERT_EQ(LoadFlatPicture(Wide(szPath).c_str(), &reused, &load8), FLAT_LOAD_OK_NO_COLORSPACE);
        ASSERT_EQ(reused.m_nWidth, fresh.m_nWidth);
        ASSERT_EQ(reused.m_nHeight, fresh.m_nHeight);
        EXPECT_EQ(0, std::memcmp(reused.m_pBits, fresh.m_pBits, fresh.m_nbyteSize));
    }
}

// A file whose name says another format than its first bytes opens as it shows a thumbnail: by the decoder its
// first bytes name once the extension's decoder refuses it, with alpha and smoothing of the kind really read.
TEST(DocFromFile, MisnamedFileOpensAsWhatItIs)
{
    InitImageCore();
    struct Case
    {
        const char* pszWritten; // the format the bytes are in, by a correct name
        const char* pszName;    // the name the file is opened by
        int nKind;              // kind read
        int nResult;
        uint16_t nAlpha;        // layer alpha of the half-clear pixel
    } rgCases[] = {
        {"a.jpg", "jpeg.png", IMAGE_TYPE_JPEG, FLAT_LOAD_OK_NO_COLORSPACE, 65535},
        {"a.png", "png.gif", IMAGE_TYPE_PNG, FLAT_LOAD_OK, 128 * 256},
        {"a.bmp", "bmp.png", IMAGE_TYPE_BMP, FLAT_LOAD_OK, 65535},
        {"a.png", "png_without_extension", IMAGE_TYPE_PNG, FLAT_LOAD_OK, 128 * 256},
        // A PNG named .jpg was read before too, but lost its alpha and was smoothed as a JPEG.
        {"a.png", "png.jpg", IMAGE_TYPE_PNG, FLAT_LOAD_OK, 128 * 256},
        {"a.gif", "gif.bmp", IMAGE_TYPE_GIF, FLAT_LOAD_OK, 65535},
    };
    auto pImg = TestImages::Flat8(6, 4, HALF_CLEAR);
    CTempDir dir;
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string szPath = dir.File(c.pszName);
        ASSERT_TRUE(pImg->SaveToFile(Wide(dir.File(c.pszWritten)).c_str(), true));
        ASSERT_EQ(std::rename(dir.File(c.pszWritten).c_str(), szPath.c_str()), 0);
        const std::wstring szWide = Wide(szPath);
        CHalvicImage8 thumb, preview;
        EXPECT_TRUE(CImageCodec::LoadThumb(szWide.c_str(), 32, &thumb, true, nullptr, nullptr, nullptr));
        int nKind = 0;
        ASSERT_TRUE(CImageCodec::LoadImagePreview(szWide.c_str(), &preview, &nKind));
        EXPECT_EQ(nKind, c.nKind);
        ASSERT_EQ(preview.m_nWidth, 6u);
        const CPixel8 px = preview.GetPixel(3, 2);
        // JPEG coding moves a flat colour by a level or two.
        EXPECT_NEAR(px.r, HALF_CLEAR.r, 3);
        EXPECT_NEAR(px.g, HALF_CLEAR.g, 3);
        EXPECT_NEAR(px.b, HALF_CLEAR.b, 3);
        COVDoc doc;
        ASSERT_EQ(LoadFromFlatFile(&doc, szWide.c_str()), c.nResult);
        EXPECT_EQ(doc.GetLayer(0)->m_Bmp.GetPixel(3, 2).a, c.nAlpha);
    }
}

TEST(DocFromFile, MisnamedFileWithoutAKnownSignatureIsRefused)
{
    auto pImg = TestImages::Flat8(6, 4, HALF_CLEAR);
    CTempDir dir;
    // TGA has no signature to tell it by, and text is no picture at all.
    ASSERT_TRUE(pImg->SaveToFile(Wide(dir.File("a.tga")).c_str(), true));
    ASSERT_EQ(std::rename(dir.File("a.tga").c_str(), dir.File("tga.png").c_str()), 0);
    ASSERT_TRUE(WriteBytes(dir.File("text.png"), std::vector<uint8_t>(200, 'x')));
    for (const char* pszName : {"tga.png", "text.png"})
    {
        SCOPED_TRACE(pszName);
        const std::wstring szWide = Wide(dir.File(pszName));
        CHalvicImage8 img;
        int nKind = 0;
        EXPECT_FALSE(CImageCodec::LoadImagePreview(szWide.c_str(), &img, &nKind));
        COVDoc doc;
        EXPECT_EQ(LoadFromFlatFile(&doc, szWide.c_str()), FLAT_LOAD_FAILED);
    }
}

// A colour JPEG cut short opens as viewers show it: the rows its data holds as a whole file decodes them, the rest
// mid grey, and the result says it was cut. A cut before any row refuses the file, and a whole file is not marked.
TEST(DocFromFile, AJpegCutShortOpensWithItsRowsAndTheRestGrey)
{
    CTempDir dir;
    constexpr uint32_t W = 64, H = 256;
    auto pImg = TestImages::Noise8(W, H, /*nSeed=*/3);
    const std::vector<uint8_t> rgWhole = MakeExifJpeg(*pImg, /*nQuality=*/90, TEST_EXIF());
    const std::string szWhole = dir.File("whole.jpg");
    ASSERT_TRUE(WriteBytes(szWhole, rgWhole));
    COVDoc whole;
    const int nWhole = LoadFromFlatFile(&whole, Wide(szWhole).c_str());
    ASSERT_NE(FLAT_LOAD_FAILED, nWhole);
    EXPECT_EQ(0, nWhole & FLAT_LOAD_TRUNCATED);

    // Half the bytes: the top rows decode, the bottom ones are missing.
    const std::string szHalf = dir.File("half.jpg");
    ASSERT_TRUE(WriteBytes(szHalf, std::vector<uint8_t>(rgWhole.begin(), rgWhole.begin() + rgWhole.size() / 2)));
    COVDoc half;
    const int nHalf = LoadFromFlatFile(&half, Wide(szHalf).c_str());
    ASSERT_NE(FLAT_LOAD_FAILED, nHalf);
    EXPECT_EQ(FLAT_LOAD_TRUNCATED, nHalf & FLAT_LOAD_TRUNCATED);
    ASSERT_EQ(1, half.GetLayerCount());
    ASSERT_EQ(W, half.GetLayer(0)->m_Bmp.m_nWidth);
    ASSERT_EQ(H, half.GetLayer(0)->m_Bmp.m_nHeight);
    // The decoded rows before the document's chroma smoothing, which looks at the whole picture: the first 16-row
    // band is whole in half the data and equal to the whole file's; the last row lies beyond it and is mid grey.
    CHalvicImage8 full, cut;
    bool bTruncated = false;
    ASSERT_TRUE(CImageCodec::LoadImageInto(Wide(szWhole).c_str(), &full, nullptr, &bTruncated));
    EXPECT_FALSE(bTruncated);
    ASSERT_TRUE(CImageCodec::LoadImageInto(Wide(szHalf).c_str(), &cut, nullptr, &bTruncated));
    EXPECT_TRUE(bTruncated);
    for (uint32_t x = 0; x < W; ++x)
    {
        ASSERT_EQ(full.GetPixel(x, 0), cut.GetPixel(x, 0)) << "x " << x;
        ASSERT_EQ(CPixel8(128, 128, 128, 255), cut.GetPixel(x, H - 1)) << "x " << x;
    }

    // Cut inside the header: nothing to show.
    const std::string szHead = dir.File("head.jpg");
    ASSERT_TRUE(WriteBytes(szHead, std::vector<uint8_t>(rgWhole.begin(), rgWhole.begin() + 40)));
    COVDoc head;
    EXPECT_EQ(FLAT_LOAD_FAILED, LoadFromFlatFile(&head, Wide(szHead).c_str()));
}
