// Image codec: file kinds, thumbnail sizes, JPEG qualities read back from the written tables, black-edge crops,
// bitmap thumbnail data, preview dispatch, thumbnails and previews of the corpus, and the one side limit of every
// road that opens a picture.
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Kit/KitJpeg.h"

#include "Tests/Common/CorpusManifest.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ExifJpegFiles.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/Meta/MetaData.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ExifJpegFiles;


namespace
{
struct JPEG_HEAD
{
    int nLumaQ2 = -1;   // luminance table entry at natural position 2 (zig-zag 5)
    int nLumaSampling = -1; // h << 4 | v of component 1
};

JPEG_HEAD ParseJpeg(const std::vector<uint8_t>& d)
{
    JPEG_HEAD head;
    size_t i = 2;
    while (i + 4 <= d.size() && d[i] == 0xFF && d[i + 1] != 0xDA)
    {
        const size_t nLen = size_t(d[i + 2]) << 8 | d[i + 3];
        if (d[i + 1] == 0xDB && d[i + 4] == 0 && head.nLumaQ2 < 0)
            head.nLumaQ2 = d[i + 5 + 5];
        if (d[i + 1] == 0xC0)
            head.nLumaSampling = d[i + 4 + 6 + 1];
        i += 2 + nLen;
    }
    return head;
}

std::unique_ptr<CHalvicImage8> BandedImage(uint32_t w, uint32_t h, uint32_t nTop, uint32_t nBottom)
{
    auto pImg = TestImages::Flat8(w, h, CPixel8(128, 128, 128, 255));
    for (uint32_t y = 0; y < h; ++y)
        if (y < nTop || y >= h - nBottom)
            for (uint32_t x = 0; x < w; ++x)
                pImg->PutPixel(int(x), int(y), CPixel8(0, 0, 0, 255));
    return pImg;
}
} // namespace

TEST(ImageCodec, GetImageTypeTable)
{
    struct Case
    {
        const wchar_t* pszPath;
        int nType;
    } rgCases[] = {
        {L"photo.JPEG", 1}, {L"a.jpg", 1},   {L"dir.jpg/file", -1}, {L"archive.tar.gz", -1}, {L"IMG.CR2", 8},
        {L".png", 4},       {L"x.BMP", 2},   {L"x.gif", 3},         {L"x.tiff", 5},          {L"x.tga", 6},
        {L"x.pcx", 7},      {L"x.nrw", 8},   {L"x.bay", 8},         {L"", -1},               {L"noext", -1},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(std::string(c.pszPath, c.pszPath + wcslen(c.pszPath)));
        EXPECT_EQ(CImageCodec::GetImageType(c.pszPath), c.nType);
    }
    EXPECT_EQ(CImageCodec::GetImageType(nullptr), -1);
}

TEST(ImageCodec, ThumbnailSizes)
{
    struct Case
    {
        uint32_t w, h;
        unsigned nSize;
        int nW, nH;
    } rgCases[] = {{4000, 3000, 100, 100, 75}, {3000, 4000, 100, 75, 100}, {500, 500, 64, 64, 64}, {7, 3, 10, 10, 4}};
    for (const Case& c : rgCases)
    {
        int w = 0, h = 0;
        ASSERT_TRUE(CImageCodec::ThumbSize(c.w, c.h, c.nSize, &w, &h));
        EXPECT_EQ(w, c.nW);
        EXPECT_EQ(h, c.nH);
    }
    // Through the shrinker, and through the fast JPEG path on a file large enough for DC-only sampling.
    auto pSrc = TestImages::Noise8(1600, 1200, 2);
    CHalvicImage8 thumb;
    ASSERT_TRUE(CImageCodec::BmpToThumb(pSrc.get(), &thumb, 100));
    EXPECT_EQ(thumb.m_nWidth, 100u);
    EXPECT_EQ(thumb.m_nHeight, 75u);
    CTempDir dir;
    CImageCodec codec;
    auto pPortrait = TestImages::Ramp8(1200, 1600);
    ASSERT_TRUE(codec.SaveJpegFile(Wide(dir.File("p.jpg")).c_str(), pPortrait.get(), 90, 72));
    uint16_t h = 0, w = 0;
    ASSERT_TRUE(CImageCodec::JpgLoadThumb(Wide(dir.File("p.jpg")).c_str(), 100, &thumb, &h, &w));
    EXPECT_EQ(thumb.m_nWidth, 75u);
    EXPECT_EQ(thumb.m_nHeight, 100u);
    EXPECT_EQ(h, 1600);
    EXPECT_EQ(w, 1200);
    ASSERT_TRUE(CImageCodec::LoadThumb(Wide(dir.File("p.jpg")).c_str(), 100, &thumb, false, nullptr, nullptr,
                                       nullptr));
    EXPECT_EQ(thumb.m_nHeight, 100u);
}

TEST(ImageCodec, DcOnlyThumbnailFollowsTheBlockMeans)
{
    // A ramp: each DC sample is its block's mean, so the DC-only thumbnail is near the box-filtered picture.
    auto pSrc = TestImages::Ramp8(1024, 768);
    CTempDir dir;
    CImageCodec codec;
    ASSERT_TRUE(codec.SaveJpegFile(Wide(dir.File("r.jpg")).c_str(), pSrc.get(), 195, 72));
    CHalvicImage8 fast, whole;
    ASSERT_TRUE(CImageCodec::JpgLoadThumb(Wide(dir.File("r.jpg")).c_str(), 64, &fast, nullptr, nullptr));
    ASSERT_TRUE(CImageCodec::BmpToThumb(pSrc.get(), &whole, 64));
    // Tolerance: half a block of ramp slope plus JPEG rounding.
    EXPECT_LE(TestImages::Compare(fast, whole, false).nMaxError, 10);
}

TEST(ImageCodec, DcOnlyThumbnailsEqualSamplingTheFullSizeDecode)
{
    // The thumbnail must be what sampling pixel (8x, 8y) of the full-size DC-only decode over (w / 8) x (h / 8)
    // blocks and shrinking gives, exactly: sizes off the block grid (partial blocks left out), 4:2:0 and 4:4:4,
    // greyscale, and pictures under 8 pixels a side.
    struct Case
    {
        uint32_t nWidth, nHeight;
        bool bGrey;
        uint8_t nChromaSwitch;
    } rgCases[] = {{260, 140, false, 1}, {260, 140, false, 0}, {1001, 37, false, 1}, {23, 515, false, 0},
                   {7, 129, false, 1},   {300, 203, true, 0},  {136, 136, false, 1}};
    constexpr unsigned THUMB = 16; // long side; every case has a side of at least 8 x 16, so the DC path runs
    CTempDir dir;
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight) + (c.bGrey ? " grey" : "") +
                     " switch " + std::to_string(c.nChromaSwitch));
        CKitImage src;
        ASSERT_TRUE(src.Create(c.nWidth, c.nHeight, c.bGrey ? 8 : 24));
        for (uint32_t y = 0; y < c.nHeight; ++y)
            for (uint32_t x = 0; x < c.nWidth; ++x)
            {
                const uint32_t n = (x * 2654435761u) ^ (y * 40503u);
                if (c.bGrey)
                    src.SetPixelIndex(x, y, uint8_t(x + (n >> 28)));
                else
                    src.SetPixelColor(x, y, KIT_COLOR{uint8_t(x * 3 + (n >> 27)), uint8_t(y * 2), uint8_t(x + y), 255});
            }
        src.SetJpegYUVSample(c.nChromaSwitch);
        std::vector<uint8_t> rgJpeg;
        ASSERT_TRUE(CKitJpeg::Encode(src, rgJpeg));

        CKitImage full;
        ASSERT_TRUE(CKitJpeg::DecodeDCOnly(rgJpeg.data(), rgJpeg.size(), full));
        const uint32_t nW = std::max(1u, c.nWidth / 8), nH = std::max(1u, c.nHeight / 8);
        CHalvicImage8 work, expected;
        ASSERT_TRUE(work.Create(nW, nH));
        for (uint32_t y = 0; y < nH; ++y)
            for (uint32_t x = 0; x < nW; ++x)
            {
                const KIT_COLOR k = full.GetPixelColor(8 * x, c.nHeight - 1 - 8 * y);
                work.PutPixel(int(x), int(y), CPixel8(k.r, k.g, k.b, 255));
            }
        ASSERT_TRUE(CImageCodec::BmpToThumb(&work, &expected, THUMB));

        CHalvicImage8 fromMem, fromFile;
        ASSERT_TRUE(CImageCodec::JpgLoadThumbMem(rgJpeg.data(), unsigned(rgJpeg.size()), THUMB, &fromMem));
        ASSERT_TRUE(WriteBytes(dir.File("t.jpg"), rgJpeg));
        ASSERT_TRUE(CImageCodec::JpgLoadThumb(Wide(dir.File("t.jpg")).c_str(), THUMB, &fromFile, nullptr, nullptr));
        for (const CHalvicImage8* pThumb : {&fromMem, &fromFile})
        {
            ASSERT_EQ(expected.m_nWidth, pThumb->m_nWidth);
            ASSERT_EQ(expected.m_nHeight, pThumb->m_nHeight);
            const TestImages::CompareResult r = TestImages::Compare(expected, *pThumb);
            EXPECT_EQ(0, r.nMaxError) << r.Describe();
        }
    }
}

TEST(ImageCodec, JpegQualitiesThroughTheWrittenTables)
{
    // Standard luminance table entry at natural position 2 is 10: scaled by 20 % at q90, 0 % (1) at q100,
    // 100 % at q50, 2500 % at q2, and 5000 % (clamped to 255) at the library's q1 that a quality of 0 means.
    struct Case
    {
        int nQuality;
        bool bFile;
        int nQ2;
        int nSampling;
    } rgCases[] = {
        {190, true, 2, 0x11}, {200, true, 1, 0x11}, {0, true, 1, 0x22}, {1, true, 250, 0x22},
        {50, true, 10, 0x22}, {1, false, 255, 0x22}, {190, false, 2, 0x11},
    };
    auto pImg = TestImages::Noise8(40, 24, 5);
    CTempDir dir;
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.nQuality) + (c.bFile ? " file" : " memory"));
        CImageCodec codec;
        std::vector<uint8_t> rgData;
        if (c.bFile)
        {
            ASSERT_TRUE(codec.SaveJpegFile(Wide(dir.File("q.jpg")).c_str(), pImg.get(), c.nQuality, 300));
            rgData = Golden::ReadBytes(dir.File("q.jpg"));
        }
        else
        {
            uint8_t* p = nullptr;
            unsigned n = 0;
            ASSERT_TRUE(codec.SaveJpegFileMem(&p, &n, pImg.get(), c.nQuality));
            rgData.assign(p, p + n);
            delete[] p;
        }
        const JPEG_HEAD head = ParseJpeg(rgData);
        EXPECT_EQ(head.nLumaQ2, c.nQ2);
        EXPECT_EQ(head.nLumaSampling, c.nSampling);
    }
    // A custom table of 1s at q50 stays all 1s.
    CImageCodec codec;
    unsigned rgOnes[64];
    std::fill(rgOnes, rgOnes + 64, 1u);
    codec.SetQTable(rgOnes);
    ASSERT_TRUE(codec.SaveJpegFile(Wide(dir.File("c.jpg")).c_str(), pImg.get(), 50, 72));
    EXPECT_EQ(ParseJpeg(Golden::ReadBytes(dir.File("c.jpg"))).nLumaQ2, 1);
}

TEST(ImageCodec, JpegWritersAndDecoderRefuseBadInput)
{
    CTempDir dir;
    CImageCodec codec;
    auto pImg = TestImages::Flat8(8, 8, CPixel8(1, 2, 3, 255));
    EXPECT_FALSE(codec.SaveJpegFile(Wide(dir.File("out.png")).c_str(), pImg.get(), 90, 72));
    EXPECT_TRUE(Golden::ReadBytes(dir.File("out.png")).empty());
    uint8_t bNotNull = 0;
    uint8_t* p = &bNotNull;
    unsigned n = 0;
    EXPECT_FALSE(codec.SaveJpegFileMem(&p, &n, pImg.get(), 90));

    CHalvicImage8 out;
    for (uint32_t w : {20000u, 20001u})
    {
        auto pWide = TestImages::Flat8(w, 8, CPixel8(9, 9, 9, 255));
        uint8_t* pJpeg = nullptr;
        ASSERT_TRUE(codec.SaveJpegFileMem(&pJpeg, &n, pWide.get(), 50));
        EXPECT_EQ(CImageCodec::DecodeJpegMem(pJpeg, n, &out), w == 20000u) << w;
        delete[] pJpeg;
    }
    const uint8_t rgJunk[] = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
    EXPECT_FALSE(CImageCodec::DecodeJpegMem(rgJunk, sizeof(rgJunk), &out));
}

TEST(ImageCodec, RemoveBlackEdgeCases)
{
    struct Case
    {
        const char* pszName;
        std::unique_ptr<CHalvicImage8> pImg;
        uint32_t nW, nH;
        int nTop, nLeft;
    };
    Case rgCases[] = {
        {"letterbox", BandedImage(160, 120, 15, 15), 160, 90, 15, 0},
        {"none", BandedImage(160, 120, 0, 0), 160, 120, 0, 0},
        {"all black", TestImages::Flat8(160, 120, CPixel8(0, 0, 0, 255)), 81, 61, 30, 40},
    };
    for (Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CHalvicImage8 src;
        src.DuplicateFrom(c.pImg.get());
        CImageCodec::RemoveBlackEdge(c.pImg.get());
        ASSERT_EQ(c.pImg->m_nWidth, c.nW);
        ASSERT_EQ(c.pImg->m_nHeight, c.nH);
        EXPECT_EQ(c.pImg->GetPixel(0, 0), src.GetPixel(c.nLeft, c.nTop));
        EXPECT_EQ(c.pImg->GetPixel(int(c.nW) - 1, int(c.nH) - 1),
                  src.GetPixel(c.nLeft + int(c.nW) - 1, c.nTop + int(c.nH) - 1));
    }
}

TEST(ImageCodec, BitmapThumbnailDataLength)
{
    // 2 x 1: R, G, B triples top-left first.
    const std::vector<uint8_t> rgGood = {2, 0, 1, 0, 10, 20, 30, 40, 50, 60};
    CHalvicImage8 img;
    ASSERT_TRUE(CImageCodec::LoadPPMData(rgGood.data(), unsigned(rgGood.size()), &img));
    EXPECT_EQ(img.GetPixel(1, 0), CPixel8(40, 50, 60, 255));
    CKitImage kit;
    ASSERT_TRUE(CImageCodec::LoadPPMData(rgGood.data(), unsigned(rgGood.size()), &kit));
    EXPECT_EQ(kit.GetPixelColor(1, 0).r, 40);
    EXPECT_EQ(kit.GetBpp(), 24u);
    // Lengths off by one, and sizes whose 3 w h passes 32 bits (65535 x 21846: 4 + 3 w h wraps to 43038).
    std::vector<uint8_t> rgWrap(43038, 0);
    rgWrap[0] = 0xFF;
    rgWrap[1] = 0xFF;
    rgWrap[2] = uint8_t(21846 & 0xFF);
    rgWrap[3] = uint8_t(21846 >> 8);
    const std::vector<uint8_t> rgShort(rgGood.begin(), rgGood.end() - 1);
    std::vector<uint8_t> rgLong = rgGood;
    rgLong.push_back(0);
    const std::vector<uint8_t>* rgBad[] = {&rgShort, &rgLong, &rgWrap};
    for (const std::vector<uint8_t>* pData : rgBad)
    {
        EXPECT_FALSE(CImageCodec::LoadPPMData(pData->data(), unsigned(pData->size()), &img));
        EXPECT_FALSE(CImageCodec::LoadPPMData(pData->data(), unsigned(pData->size()), &kit));
    }
    EXPECT_FALSE(CImageCodec::LoadPPMData(rgGood.data(), 3, &img));
}

TEST(ImageCodec, HsbRoundTripAndGreyHue)
{
    CPixel8 rgPx[3] = {CPixel8(128, 128, 128, 7), CPixel8(255, 0, 0, 9), CPixel8(10, 200, 90, 255)};
    CPixel8 rgOrig[3] = {rgPx[0], rgPx[1], rgPx[2]};
    CImageCodec::RGB2HSB8(rgPx, 3);
    EXPECT_EQ(rgPx[0].r, 170);
    EXPECT_EQ(rgPx[0].g, 0);
    EXPECT_EQ(rgPx[0].a, 7);
    CImageCodec::HSB2RGB8(rgPx, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_LE(std::abs(rgPx[i].r - rgOrig[i].r), 2);
        EXPECT_LE(std::abs(rgPx[i].g - rgOrig[i].g), 2);
        EXPECT_EQ(rgPx[i].a, rgOrig[i].a);
    }
}

TEST(ImageCodec, ResampleAndCopyFile)
{
    auto pSrc = TestImages::Noise8(20, 10, 3, /*bNoisyAlpha=*/true);
    CHalvicImage8 out;
    ASSERT_TRUE(CImageCodec::Resample(pSrc.get(), &out, 20, 10, true));
    EXPECT_EQ(TestImages::Compare(*pSrc, out).nMaxError, 0);
    ASSERT_TRUE(CImageCodec::Resample(pSrc.get(), &out, 10, 5, false));
    EXPECT_EQ(out.m_nWidth, 10u);
    EXPECT_EQ(out.GetPixel(3, 2).a, 255);
    CTempDir dir;
    const std::vector<uint8_t> rgData(10000, 0x42);
    ASSERT_TRUE(WriteBytes(dir.File("a.bin"), rgData));
    ASSERT_TRUE(CImageCodec::CopyFile(Wide(dir.File("a.bin")).c_str(), Wide(dir.File("b.bin")).c_str()));
    EXPECT_EQ(Golden::ReadBytes(dir.File("b.bin")), rgData);
    EXPECT_FALSE(CImageCodec::CopyFile(Wide(dir.File("none")).c_str(), Wide(dir.File("c.bin")).c_str()));
}

TEST(ImageCodec, ExifThumbnailIsPreferredForJpegThumbnails)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    // Corpus JPEGs with an embedded EXIF thumbnail (the album's path) and without.
    int nExif = 0, nFiles = 0;
    for (const std::string& szName : CorpusManifest::PathsUnder({"exif"}))
    {
        if (CImageCodec::GetImageType(Wide(szName).c_str()) != 1)
            continue;
        bool bExif = false;
        CHalvicImage8 thumb;
        const std::wstring szPath = Wide(TestEnv::CorpusDir() + "/" + szName);
        if (CImageCodec::LoadThumb(szPath.c_str(), 120, &thumb, false, &bExif, nullptr, nullptr))
        {
            ++nFiles;
            nExif += bExif ? 1 : 0;
            EXPECT_LE(thumb.GetLongSide(), 120u) << szName;
        }
    }
    EXPECT_GT(nFiles, 10);
    EXPECT_GT(nExif, 5);
}

TEST(ImageCodec, TheParsedExifBlockComesBackOnlyWithAPictureMadeFromItAndServesTheMetadata)
{
    CTempDir dir;
    CImageCodec codec;
    auto pPhoto = TestImages::Ramp8(640, 480);
    auto pSmall = TestImages::Ramp8(160, 120);
    ASSERT_TRUE(codec.SaveJpegFile(Wide(dir.File("plain.jpg")).c_str(), pPhoto.get(), 90, 72));
    std::vector<uint8_t> rgPlain;
    ASSERT_TRUE(ReadFileBytes(dir.File("plain.jpg").c_str(), size_t(1) << 24, rgPlain));
    ExifThumbJpeg::CAMERA_DATA camera;
    camera.nFNumberTenths = 28;
    camera.nExposureNum = 1;
    camera.nExposureDen = 250;
    camera.nIso = 400;
    camera.szDateTime = "2021:06:05 14:03:02";
    camera.rgTexts = {{271, "Maker"}};
    const std::vector<uint8_t> rgWithThumb =
        ExifThumbJpeg::WithThumbnail(rgPlain, ExifThumbJpeg::Encode(*pSmall, 90), camera);
    const std::vector<uint8_t> rgNoThumb = ExifThumbJpeg::WithThumbnail(rgPlain, {}, camera);
    ASSERT_FALSE(rgWithThumb.empty());
    ASSERT_FALSE(rgNoThumb.empty());
    ASSERT_TRUE(WriteBytes(dir.File("thumb.jpg"), rgWithThumb));
    ASSERT_TRUE(WriteBytes(dir.File("nothumb.jpg"), rgNoThumb));

    struct CASE
    {
        const char* pszFile;
        bool bFastJpeg;
        bool bBlock; // the parsed block comes back
    };
    const CASE CASES[] = {
        {"thumb.jpg", false, true},    // the picture is the embedded thumbnail
        {"thumb.jpg", true, false},    // the fast road decodes the file itself
        {"nothumb.jpg", false, false}, // no thumbnail: the whole file is decoded
        {"plain.jpg", false, false},   // no EXIF at all
    };
    for (const CASE& c : CASES)
    {
        SCOPED_TRACE(std::string(c.pszFile) + (c.bFastJpeg ? " fast" : ""));
        const std::wstring szPath = Wide(dir.File(c.pszFile));
        CHalvicImage8 thumb;
        bool bFromExif = false;
        ExifData* pBlock = reinterpret_cast<ExifData*>(1); // overwritten in every case
        ASSERT_TRUE(CImageCodec::LoadThumb(szPath.c_str(), 100, &thumb, c.bFastJpeg, &bFromExif, nullptr, nullptr,
                                           &pBlock));
        EXPECT_EQ(c.bBlock, pBlock != nullptr);
        if (!pBlock)
            continue;
        EXPECT_TRUE(bFromExif);
        // The metadata read from the handed block is the metadata read from the file.
        CMetaData fromBlock, fromFile;
        ASSERT_TRUE(fromBlock.FromFile(szPath.c_str(), pBlock));
        exif_data_unref(pBlock); // the metadata keeps a reference of its own
        ASSERT_TRUE(fromFile.FromFile(szPath.c_str()));
        const EXIF_INFO& a = fromBlock.m_Info;
        const EXIF_INFO& b = fromFile.m_Info;
        EXPECT_EQ(b.m_FNumber.nNumerator, a.m_FNumber.nNumerator);
        EXPECT_EQ(b.m_FNumber.nDenominator, a.m_FNumber.nDenominator);
        EXPECT_EQ(b.m_ExposureTime.nDenominator, a.m_ExposureTime.nDenominator);
        EXPECT_EQ(b.m_ISOSpeed.nValue, a.m_ISOSpeed.nValue);
        EXPECT_EQ(b.m_DateTimeOriginal.wYear, a.m_DateTimeOriginal.wYear);
        EXPECT_EQ(b.m_DateTimeOriginal.wSecond, a.m_DateTimeOriginal.wSecond);
        EXPECT_EQ(640, a.m_nWidth);
        EXPECT_EQ(480, a.m_nHeight);
        EXPECT_EQ(fromFile.m_rgpItems.size(), fromBlock.m_rgpItems.size());
        EXPECT_EQ(2800, a.m_FNumber.nNumerator * 1000 / std::max(1, a.m_FNumber.nDenominator));
    }
}

TEST(ImageCodec, CorpusThumbnailsAndPreviews)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    // Every file the kit can decode gives a thumbnail and a preview; the rest (broken files included) fail
    // cleanly. TGA files are found by name, the others by content.
    int nChecked = 0;
    for (const std::string& szName :
         CorpusManifest::PathsUnder({"jpeg", "png", "gif", "bmp", "tiff", "tga", "pcx", "broken", "exif"}))
    {
        const std::string szPath = TestEnv::CorpusDir() + "/" + szName;
        SCOPED_TRACE(szPath);
        const std::wstring szWide = Wide(szPath);
        CHalvicImage8 thumb, preview;
        const bool bThumb = CImageCodec::LoadThumb(szWide.c_str(), 96, &thumb, true, nullptr, nullptr, nullptr);
        if (bThumb)
        {
            EXPECT_LE(thumb.GetLongSide(), 96u);
        }
        // The reference: the kit decodes the file by its name. (Files over 512 KB only get the thumbnail check,
        // to keep the test quick.)
        CKitImage kit;
        const int nKit = CHalvicImage8::GetFileType(szWide.c_str());
        if (nKit < 0 || Golden::ReadBytes(szPath).size() > (512u << 10) || !kit.Load(szPath.c_str(), nKit) ||
            kit.GetWidth() > 20000 || kit.GetHeight() > 20000)
            continue;
        EXPECT_TRUE(bThumb);
        EXPECT_TRUE(CImageCodec::LoadImagePreview(szWide.c_str(), &preview));
        ++nChecked;
    }
    EXPECT_GT(nChecked, 100);
}

// A colour JPEG decoded straight into the 8-bit image gives the preview's picture and kind, and every other file
// (grey and CMYK JPEGs, broken and misnamed files) what the preview road gives, success or failure, into one image
// reused from file to file; only a colour JPEG cut short, which the preview refuses, loads here with its rows.
// Files over 256 KB are left out to keep the test quick.
TEST(ImageCodec, ImageIntoAReusedImageIsThePreview)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    CHalvicImage8 into;
    int nDecoded = 0;
    for (const std::string& szName : CorpusManifest::PathsUnder({"jpeg", "exif", "broken"}))
    {
        const std::string szPath = TestEnv::CorpusDir() + "/" + szName;
        if (Golden::ReadBytes(szPath).size() > (256u << 10))
            continue;
        SCOPED_TRACE(szPath);
        const std::wstring szWide = Wide(szPath);
        CHalvicImage8 preview;
        int nPreviewKind = -1, nIntoKind = -1;
        const bool bPreview = CImageCodec::LoadImagePreview(szWide.c_str(), &preview, &nPreviewKind);
        bool bTruncated = true;
        const bool bInto = CImageCodec::LoadImageInto(szWide.c_str(), &into, &nIntoKind, &bTruncated);
        if (bInto && bTruncated)
        {
            EXPECT_FALSE(bPreview);
            EXPECT_EQ(IMAGE_TYPE_JPEG, nIntoKind);
            continue;
        }
        ASSERT_FALSE(bTruncated);
        ASSERT_EQ(bPreview, bInto);
        if (!bPreview)
            continue;
        EXPECT_EQ(nPreviewKind, nIntoKind);
        ASSERT_EQ(preview.m_nWidth, into.m_nWidth);
        ASSERT_EQ(preview.m_nHeight, into.m_nHeight);
        EXPECT_EQ(0, std::memcmp(preview.m_pBits, into.m_pBits, preview.m_nbyteSize));
        ++nDecoded;
    }
    EXPECT_GT(nDecoded, 50);
}

namespace
{
struct FORMAT_FILE
{
    const char* pszExt;
    int nFormat;
};
const FORMAT_FILE EVERY_FORMAT[] = {{"jpg", KIT_FORMAT_JPG}, {"png", KIT_FORMAT_PNG}, {"tif", KIT_FORMAT_TIF},
                                    {"bmp", KIT_FORMAT_BMP}, {"gif", KIT_FORMAT_GIF}, {"tga", KIT_FORMAT_TGA},
                                    {"pcx", KIT_FORMAT_PCX}};

// A valid picture of the size in the format (eight colours, so GIF keeps it exactly), written as name.ext.
std::string WritePicture(const CTempDir& dir, const std::string& szName, const FORMAT_FILE& format, uint32_t nWidth,
                         uint32_t nHeight)
{
    CKitImage kit;
    EXPECT_TRUE(kit.Create(nWidth, nHeight, 24));
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
            kit.SetPixelColor(x, y, KIT_COLOR{uint8_t((x / 8) % 2 * 255), uint8_t(y % 2 * 255), 128, 255});
    const std::string szPath = dir.File(szName + "." + format.pszExt);
    EXPECT_TRUE(kit.Save(szPath.c_str(), format.nFormat));
    return szPath;
}
} // namespace

// One limit of 20000 pixels a side on every road that builds a document, a preview or a thumbnail, in every format
// (before, a JPEG of 25000 x 64 opened as a document and every thumbnail road decoded any side up to 65535).
TEST(ImageCodec, SideAboveTheLoadLimitIsRefusedOnEveryRoad)
{
    CTempDir dir;
    for (const FORMAT_FILE& format : EVERY_FORMAT)
        for (const bool bWide : {true, false})
        {
            SCOPED_TRACE(std::string(format.pszExt) + (bWide ? " 25000 x 64" : " 64 x 25000"));
            const std::string szPath = WritePicture(dir, "over", format, bWide ? 25000 : 64, bWide ? 64 : 25000);
            const std::wstring szWide = Wide(szPath);
            CHalvicImage8 img;
            EXPECT_FALSE(img.LoadFile(szWide.c_str()));
            EXPECT_FALSE(CImageCodec::LoadImagePreview(szWide.c_str(), &img));
            EXPECT_FALSE(CImageCodec::LoadImageInto(szWide.c_str(), &img));
            EXPECT_FALSE(CImageCodec::GdiJpgLoad(szWide.c_str(), nullptr, 0, &img));
            for (const bool bFast : {true, false})
                EXPECT_FALSE(CImageCodec::LoadThumb(szWide.c_str(), 64, &img, bFast, nullptr, nullptr, nullptr));
            COVDoc doc;
            EXPECT_EQ(LoadFromFlatFile(&doc, szWide.c_str()), FLAT_LOAD_FAILED);
            EXPECT_EQ(doc.GetLayerCount(), 0);
            if (format.nFormat != KIT_FORMAT_JPG)
                continue;
            // The JPEG roads of bytes in memory (embedded previews).
            const std::vector<uint8_t> rgJpeg = Golden::ReadBytes(szPath);
            EXPECT_FALSE(CImageCodec::DecodeJpegMem(rgJpeg.data(), unsigned(rgJpeg.size()), &img));
            EXPECT_FALSE(CImageCodec::GdiJpgLoad(nullptr, rgJpeg.data(), unsigned(rgJpeg.size()), &img));
            EXPECT_FALSE(CImageCodec::JpgLoadThumbMem(rgJpeg.data(), unsigned(rgJpeg.size()), 64, &img));
        }
}

TEST(ImageCodec, SideAtTheLoadLimitOpens)
{
    CTempDir dir;
    for (const FORMAT_FILE& format : EVERY_FORMAT)
    {
        SCOPED_TRACE(format.pszExt);
        const std::wstring szWide = Wide(WritePicture(dir, "edge", format, 20000, 8));
        CHalvicImage8 img;
        ASSERT_TRUE(CImageCodec::LoadImagePreview(szWide.c_str(), &img));
        EXPECT_EQ(img.m_nWidth, 20000u);
        EXPECT_EQ(img.m_nHeight, 8u);
    }
    // The DC-only thumbnail road, which measures the picture by its header first.
    const std::wstring szJpeg = Wide(WritePicture(dir, "tall", EVERY_FORMAT[0], 320, 20000));
    CHalvicImage8 thumb;
    ASSERT_TRUE(CImageCodec::LoadThumb(szJpeg.c_str(), 64, &thumb, true, nullptr, nullptr, nullptr));
    EXPECT_EQ(thumb.m_nHeight, 64u);
}
