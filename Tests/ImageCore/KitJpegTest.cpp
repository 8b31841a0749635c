// The kit's JPEG additions: the frame and table headers the writer produces under the chroma switch and custom
// table, DC-only decoding on streams whose DC coefficients the test chooses, and the header-only size probes.
#include "Lib/ImageCore/Kit/KitJpeg.h"
#include "Lib/ImageCore/Kit/KitPng.h"

#include "Tests/Common/TestEnv.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <jpeglib.h>
#include <zlib.h>

namespace
{
constexpr uint8_t MARKER_SOF0 = 0xC0;
constexpr uint8_t MARKER_SOF2 = 0xC2;
constexpr uint8_t MARKER_DQT = 0xDB;
constexpr uint8_t MARKER_SOS = 0xDA;

struct FrameInfo
{
    uint8_t nSofMarker = 0;
    uint32_t nHeight = 0;
    uint32_t nWidth = 0;
    std::vector<uint8_t> rgSampling; // h << 4 | v per component
    std::vector<std::vector<uint16_t>> rgTables = std::vector<std::vector<uint16_t>>(4);
};

// Walks the markers up to the first scan and reads SOFn and every DQT table.
FrameInfo ParseHeaders(const std::vector<uint8_t>& rg)
{
    FrameInfo info;
    size_t i = 2;
    while (i + 4 <= rg.size() && rg[i] == 0xFF)
    {
        const uint8_t nMarker = rg[i + 1];
        const size_t nLength = (rg[i + 2] << 8) | rg[i + 3];
        const size_t nBody = i + 4;
        if (nMarker == MARKER_SOS || nBody + nLength - 2 > rg.size())
            break;
        if (nMarker >= MARKER_SOF0 && nMarker <= MARKER_SOF2)
        {
            info.nSofMarker = nMarker;
            info.nHeight = (rg[nBody + 1] << 8) | rg[nBody + 2];
            info.nWidth = (rg[nBody + 3] << 8) | rg[nBody + 4];
            for (int c = 0; c < rg[nBody + 5]; ++c)
                info.rgSampling.push_back(rg[nBody + 6 + 3 * c + 1]);
        }
        if (nMarker == MARKER_DQT)
            for (size_t p = nBody; p < nBody + nLength - 2;)
            {
                const int nPrecision = rg[p] >> 4, nId = rg[p] & 3;
                std::vector<uint16_t> rgTable;
                for (int k = 0; k < 64; ++k)
                    rgTable.push_back(nPrecision ? uint16_t((rg[p + 1 + 2 * k] << 8) | rg[p + 2 + 2 * k])
                                                 : rg[p + 1 + k]);
                info.rgTables[nId] = rgTable;
                p += 1 + 64 * (nPrecision ? 2 : 1);
            }
        i = nBody + nLength - 2;
    }
    return info;
}

CKitImage MakeColourImage(uint32_t nWidth, uint32_t nHeight)
{
    CKitImage img;
    EXPECT_TRUE(img.Create(nWidth, nHeight, 24));
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
            img.SetPixelColor(x, y, KIT_COLOR{uint8_t(x * 5), uint8_t(y * 9), uint8_t((x + y) * 3), 255});
    return img;
}

struct ErrorJump
{
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// A JPEG whose quantised DC coefficients are rgDc (one per 8x8 block, left to right, then top to bottom), all
// quantiser entries nQ, and with AC coefficient 1 of every block set to nAc (which a DC-only decode must ignore).
std::vector<uint8_t> MakeCoefficientJpeg(int nComponents, uint32_t nBlocksX, uint32_t nBlocksY,
                                         const std::vector<int>& rgDc, unsigned nQ, int nAc)
{
    jpeg_compress_struct info;
    ErrorJump err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = [](j_common_ptr p) { longjmp(reinterpret_cast<ErrorJump*>(p->err)->jump, 1); };
    unsigned char* pBuffer = nullptr;
    unsigned long nSize = 0;
    if (setjmp(err.jump))
    {
        jpeg_destroy_compress(&info);
        ADD_FAILURE() << "libjpeg failed";
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &pBuffer, &nSize);
    info.image_width = nBlocksX * 8;
    info.image_height = nBlocksY * 8;
    info.input_components = nComponents;
    info.in_color_space = nComponents == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    unsigned rgQ[64];
    for (unsigned& q : rgQ)
        q = nQ;
    jpeg_add_quant_table(&info, 0, rgQ, 100, TRUE);
    jpeg_add_quant_table(&info, 1, rgQ, 100, TRUE);
    jvirt_barray_ptr rgArrays[3];
    for (int c = 0; c < info.num_components; ++c)
        rgArrays[c] = (*info.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, TRUE,
                                                      nBlocksX, nBlocksY, 1);
    jpeg_write_coefficients(&info, rgArrays);
    for (int c = 0; c < info.num_components; ++c)
        for (uint32_t by = 0; by < nBlocksY; ++by)
        {
            JBLOCKARRAY pRows = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), rgArrays[c],
                                                                 by, 1, TRUE);
            for (uint32_t bx = 0; bx < nBlocksX; ++bx)
            {
                pRows[0][bx][0] = JCOEF(c == 0 ? rgDc[by * nBlocksX + bx] : 0);
                pRows[0][bx][1] = JCOEF(nAc);
            }
        }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> rg(pBuffer, pBuffer + nSize);
    std::free(pBuffer);
    return rg;
}

void WriteFile(const std::string& szPath, const std::vector<uint8_t>& rg)
{
    std::ofstream out(szPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(rg.data()), std::streamsize(rg.size()));
}
} // namespace

TEST(KitJpeg, ChromaSwitchChoosesTheFrameSampling)
{
    struct Case
    {
        uint8_t nSwitch;
        std::vector<uint8_t> rgSampling;
    };
    const Case rgCases[] = {{1, {0x22, 0x11, 0x11}}, {0, {0x11, 0x11, 0x11}}};
    for (const Case& t : rgCases)
    {
        SCOPED_TRACE(int(t.nSwitch));
        CKitImage img = MakeColourImage(37, 23);
        img.SetJpegYUVSample(t.nSwitch);
        std::vector<uint8_t> rg;
        ASSERT_TRUE(CKitJpeg::Encode(img, rg));
        const FrameInfo info = ParseHeaders(rg);
        EXPECT_EQ(MARKER_SOF0, info.nSofMarker); // baseline
        EXPECT_EQ(23u, info.nHeight);
        EXPECT_EQ(37u, info.nWidth);
        EXPECT_EQ(t.rgSampling, info.rgSampling);
    }
}

TEST(KitJpeg, CustomTableReplacesLuminanceScaledByQuality)
{
    unsigned rgOnes[64];
    unsigned rgBig[64];
    for (int i = 0; i < 64; ++i)
    {
        rgOnes[i] = 1;
        rgBig[i] = 200;
    }
    struct Case
    {
        const unsigned* pTable;
        int nQuality;
        uint16_t nExpected;
    };
    // q50 scales by 100 %, q25 by 200 %; baseline caps entries at 255 (200 x 200 % = 400).
    const Case rgCases[] = {{rgOnes, 50, 1}, {rgOnes, 25, 2}, {rgBig, 25, 255}};
    for (const Case& t : rgCases)
    {
        SCOPED_TRACE(t.nQuality);
        CKitImage img = MakeColourImage(16, 16);
        img.SetJpegQuality(uint8_t(t.nQuality));
        img.SetJpgAdpQTable(t.pTable);
        std::vector<uint8_t> rg;
        ASSERT_TRUE(CKitJpeg::Encode(img, rg));
        const FrameInfo info = ParseHeaders(rg);
        EXPECT_EQ(MARKER_SOF0, info.nSofMarker);
        ASSERT_EQ(64u, info.rgTables[0].size());
        for (uint16_t q : info.rgTables[0])
            EXPECT_EQ(t.nExpected, q);
        // The chroma table keeps the library's standard one: its DC entry at q50 is 17.
        ASSERT_EQ(64u, info.rgTables[1].size());
        if (t.nQuality == 50)
        {
            EXPECT_EQ(17, info.rgTables[1][0]);
        }
    }
}

TEST(KitJpeg, GreyPaletteWritesOneComponentAndOthersAreRefused)
{
    CKitImage img;
    ASSERT_TRUE(img.Create(9, 9, 8));
    std::vector<uint8_t> rg;
    ASSERT_TRUE(CKitJpeg::Encode(img, rg));
    EXPECT_EQ(std::vector<uint8_t>{0x11}, ParseHeaders(rg).rgSampling);
    img.SetPaletteColor(3, 255, 0, 0); // no longer a grey palette
    EXPECT_FALSE(CKitJpeg::Encode(img, rg));
}

TEST(KitJpeg, DcOnlyDecodeFloorsEachBlock)
{
    // q0 = 1: c0 = 0 -> 128; c0 = -1 -> 127 (floor of -1/8); 80 -> 138; -9 -> 126 (a rounding shift gives 127);
    // 7 -> 128 (rounding gives 129); 1016 -> 255.
    const std::vector<int> rgDc = {0, -1, 80, -9, 7, 1016};
    const std::vector<int> rgExpected = {128, 127, 138, 126, 128, 255};
    const std::vector<uint8_t> rg = MakeCoefficientJpeg(1, 6, 1, rgDc, 1, /*nAc=*/40);
    CKitImage img;
    ASSERT_TRUE(CKitJpeg::DecodeDCOnly(rg.data(), rg.size(), img));
    ASSERT_EQ(48u, img.GetWidth());
    ASSERT_EQ(8u, img.GetHeight());
    ASSERT_TRUE(img.IsIndexed());
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 48; ++x)
            ASSERT_EQ(rgExpected[x / 8], img.GetPixelIndex(x, y)) << x << "," << y;
    // The full decode sees the AC term: the block is not flat there.
    CKitImage full;
    ASSERT_TRUE(CKitJpeg::Decode(rg.data(), rg.size(), full));
    EXPECT_NE(full.GetPixelIndex(0, 0), full.GetPixelIndex(7, 0));
}

TEST(KitJpeg, DcOnlyDecodeUsesTheQuantiser)
{
    // q0 = 10: c0 = 3 -> 128 + 30 / 8 = 131; -3 -> 128 + floor(-30 / 8) = 124; 200 -> 378 clamped to 255;
    // -200 -> -122 clamped to 0.
    const std::vector<int> rgDc = {3, -3, 200, -200};
    const std::vector<int> rgExpected = {131, 124, 255, 0};
    const std::vector<uint8_t> rg = MakeCoefficientJpeg(1, 4, 1, rgDc, 10, 0);
    CKitImage img;
    ASSERT_TRUE(CKitJpeg::DecodeDCOnly(rg.data(), rg.size(), img));
    for (uint32_t x = 0; x < 32; ++x)
        EXPECT_EQ(rgExpected[x / 8], img.GetPixelIndex(x, 3)) << x;
}

TEST(KitJpeg, DcOnlyColourDecodeIsFlatOverEveryBlockAtFullSize)
{
    CKitImage src = MakeColourImage(37, 23);
    for (uint8_t nSwitch : {uint8_t(0), uint8_t(1)})
    {
        SCOPED_TRACE(int(nSwitch));
        src.SetJpegYUVSample(nSwitch);
        std::vector<uint8_t> rg;
        ASSERT_TRUE(CKitJpeg::Encode(src, rg));
        CKitImage img;
        ASSERT_TRUE(CKitJpeg::DecodeDCOnly(rg.data(), rg.size(), img));
        ASSERT_EQ(37u, img.GetWidth());
        ASSERT_EQ(23u, img.GetHeight());
        // Blocks are counted from the picture's top-left corner; kit rows are bottom-up.
        for (uint32_t y = 0; y < 23; ++y)
            for (uint32_t x = 0; x < 37; ++x)
            {
                const KIT_COLOR c = img.GetPixelColor(x, 22 - y);
                const KIT_COLOR corner = img.GetPixelColor(x / 8 * 8, 22 - y / 8 * 8);
                ASSERT_EQ(corner.r, c.r) << x << "," << y;
                ASSERT_EQ(corner.g, c.g);
                ASSERT_EQ(corner.b, c.b);
            }
        // A block's value is near the block's mean colour of the source.
        CKitImage full;
        ASSERT_TRUE(CKitJpeg::Decode(rg.data(), rg.size(), full));
        EXPECT_NEAR(full.GetPixelColor(11, 22 - 11).g, img.GetPixelColor(11, 22 - 11).g, 40);
    }
}

namespace
{
// Grey (palette) or colour pictures with texture, at any size.
CKitImage MakeTestPicture(uint32_t nWidth, uint32_t nHeight, bool bGrey)
{
    if (!bGrey)
        return MakeColourImage(nWidth, nHeight);
    CKitImage img;
    EXPECT_TRUE(img.Create(nWidth, nHeight, 8));
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
            img.SetPixelIndex(x, y, uint8_t(x * 7 + y * 3));
    return img;
}
} // namespace

TEST(KitJpeg, DcOnlyEighthIsEveryBlockOfTheFullSizeDecode)
{
    // Sizes off the block grid leave partial blocks at the right and bottom, which still get a pixel; 4:2:0
    // chroma blocks cover 16 x 16 pixels, so odd block counts leave half chroma blocks too.
    struct Case
    {
        uint32_t nWidth, nHeight;
        bool bGrey;
        uint8_t nChromaSwitch;
    } rgCases[] = {{37, 23, false, 1}, {37, 23, false, 0}, {64, 48, false, 1}, {17, 130, false, 1},
                   {200, 9, false, 0},  {1, 1, false, 1},   {8, 8, false, 1},   {45, 29, true, 0}};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight) + (c.bGrey ? " grey" : "") +
                     " switch " + std::to_string(c.nChromaSwitch));
        CKitImage src = MakeTestPicture(c.nWidth, c.nHeight, c.bGrey);
        src.SetJpegYUVSample(c.nChromaSwitch);
        std::vector<uint8_t> rg;
        ASSERT_TRUE(CKitJpeg::Encode(src, rg));
        CKitImage full, eighth;
        uint32_t nFullWidth = 0, nFullHeight = 0;
        ASSERT_TRUE(CKitJpeg::DecodeDCOnly(rg.data(), rg.size(), full));
        ASSERT_TRUE(CKitJpeg::DecodeDCOnlyEighth(rg.data(), rg.size(), eighth, &nFullWidth, &nFullHeight));
        EXPECT_EQ(c.nWidth, nFullWidth);
        EXPECT_EQ(c.nHeight, nFullHeight);
        ASSERT_EQ((c.nWidth + 7) / 8, eighth.GetWidth());
        ASSERT_EQ((c.nHeight + 7) / 8, eighth.GetHeight());
        EXPECT_EQ(full.IsIndexed(), eighth.IsIndexed());
        // Kit rows are bottom-up: block row y starts at full row h - 1 - 8y and is eighth row h8 - 1 - y.
        for (uint32_t y = 0; y < eighth.GetHeight(); ++y)
            for (uint32_t x = 0; x < eighth.GetWidth(); ++x)
            {
                const KIT_COLOR a = full.GetPixelColor(8 * x, c.nHeight - 1 - 8 * y);
                const KIT_COLOR b = eighth.GetPixelColor(x, eighth.GetHeight() - 1 - y);
                ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << "block " << x << "," << y;
            }
    }
}

TEST(KitJpeg, DcOnlyEighthKeepsTheFlooringRule)
{
    // The same chosen coefficients as the full-size test: one pixel a block, floored the same way.
    const std::vector<int> rgDc = {0, -1, 80, -9, 7, 1016};
    const std::vector<uint8_t> rg = MakeCoefficientJpeg(1, 6, 1, rgDc, 1, /*nAc=*/40);
    CKitImage img;
    ASSERT_TRUE(CKitJpeg::DecodeDCOnlyEighth(rg.data(), rg.size(), img));
    ASSERT_EQ(6u, img.GetWidth());
    ASSERT_EQ(1u, img.GetHeight());
    const std::vector<int> rgExpected = {128, 127, 138, 126, 128, 255};
    for (uint32_t x = 0; x < 6; ++x)
        EXPECT_EQ(rgExpected[x], img.GetPixelIndex(x, 0)) << x;
}

namespace
{
// A 32 x 32 greyscale progressive JPEG whose scan script has nScans scans at most: the DC scan, then for each AC
// coefficient in turn a first scan at bit 10 and its refinements down to bit 0 (11 scans a coefficient).
std::vector<uint8_t> MakeProgressiveJpeg(int nScans)
{
    std::vector<jpeg_scan_info> rgScans(1);
    rgScans[0] = jpeg_scan_info{1, {0}, 0, 0, 0, 0};
    for (int k = 1; k < 64 && int(rgScans.size()) + 11 <= nScans; ++k)
    {
        rgScans.push_back(jpeg_scan_info{1, {0}, k, k, 0, 10});
        for (int nAl = 9; nAl >= 0; --nAl)
            rgScans.push_back(jpeg_scan_info{1, {0}, k, k, nAl + 1, nAl});
    }
    jpeg_compress_struct info;
    jpeg_error_mgr mgr;
    info.err = jpeg_std_error(&mgr);
    jpeg_create_compress(&info);
    unsigned char* pBuffer = nullptr;
    unsigned long nSize = 0;
    jpeg_mem_dest(&info, &pBuffer, &nSize);
    info.image_width = info.image_height = 32;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    info.scan_info = rgScans.data();
    info.num_scans = int(rgScans.size());
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> rgRow(32);
    while (info.next_scanline < 32)
    {
        for (uint32_t x = 0; x < 32; ++x)
            rgRow[x] = uint8_t(x * 8 + info.next_scanline * 3);
        JSAMPROW pRow = rgRow.data();
        jpeg_write_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> rg(pBuffer, pBuffer + nSize);
    std::free(pBuffer);
    return rg;
}
} // namespace

TEST(KitJpeg, DecodeLimitsRefuseForgedSizesAndEndlessScans)
{
    std::vector<uint8_t> rgPlain;
    ASSERT_TRUE(CKitJpeg::Encode(MakeColourImage(16, 16), rgPlain));
    // The same bytes claiming 60000 x 60000 pixels: the transformer would hold ~20 GB of coefficients.
    std::vector<uint8_t> rgForged = rgPlain;
    const FrameInfo frame = ParseHeaders(rgForged);
    ASSERT_EQ(16u, frame.nWidth);
    for (size_t i = 2; i + 9 <= rgForged.size(); ++i)
        if (rgForged[i] == 0xFF && rgForged[i + 1] == MARKER_SOF0)
        {
            rgForged[i + 5] = rgForged[i + 7] = 0xEA; // 60000 = 0xEA60
            rgForged[i + 6] = rgForged[i + 8] = 0x60;
            break;
        }
    const std::vector<uint8_t> rgFewScans = MakeProgressiveJpeg(100);
    const std::vector<uint8_t> rgManyScans = MakeProgressiveJpeg(600);
    struct Case
    {
        const char* pszName;
        const std::vector<uint8_t>& rg;
        bool bWithin;
    } rgCases[] = {{"plain", rgPlain, true},
                   {"forged size", rgForged, false},
                   {"100 scans", rgFewScans, true},
                   {"more than 500 scans", rgManyScans, false}};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(c.bWithin, CKitJpeg::IsWithinDecodeLimits(c.rg.data(), c.rg.size()));
        // The decoders agree.
        CKitImage img;
        EXPECT_EQ(c.bWithin, CKitJpeg::Decode(c.rg.data(), c.rg.size(), img));
    }
    EXPECT_FALSE(CKitJpeg::IsWithinDecodeLimits(nullptr, 0));
    EXPECT_FALSE(CKitJpeg::IsWithinDecodeLimits(rgPlain.data(), 20));
}

TEST(KitJpeg, TruncatedStreamsAreRefused)
{
    CKitImage src = MakeColourImage(64, 48);
    std::vector<uint8_t> rg;
    ASSERT_TRUE(CKitJpeg::Encode(src, rg));
    CKitImage img;
    for (size_t nCut : {size_t(0), size_t(2), size_t(20), rg.size() / 2, rg.size() - 2})
    {
        SCOPED_TRACE(nCut);
        EXPECT_FALSE(CKitJpeg::Decode(rg.data(), nCut, img));
        EXPECT_FALSE(CKitJpeg::DecodeDCOnly(rg.data(), nCut, img));
        EXPECT_FALSE(img.IsValid());
        uint32_t nWidth = 7, nHeight = 7;
        EXPECT_FALSE(CKitJpeg::DecodeDCOnlyEighth(rg.data(), nCut, img, &nWidth, &nHeight));
        EXPECT_FALSE(img.IsValid());
        EXPECT_EQ(7u, nWidth); // sizes untouched on failure
        EXPECT_EQ(7u, nHeight);
    }
}

TEST(KitJpeg, SizeProbesGiveHeightFirst)
{
    CTempDir dir;
    // A small JPEG whose frame header claims 4000 x 3000: the probe reads only the header.
    std::vector<uint8_t> rgJpeg;
    ASSERT_TRUE(CKitJpeg::Encode(MakeColourImage(37, 23), rgJpeg));
    for (size_t i = 2; i + 9 < rgJpeg.size(); ++i)
        if (rgJpeg[i] == 0xFF && rgJpeg[i + 1] == MARKER_SOF0)
        {
            rgJpeg[i + 5] = 3000 >> 8;
            rgJpeg[i + 6] = 3000 & 0xFF;
            rgJpeg[i + 7] = 4000 >> 8;
            rgJpeg[i + 8] = 4000 & 0xFF;
            break;
        }
    WriteFile(dir.File("a.jpg"), rgJpeg);
    // A PNG whose header says 4000 x 3000 (header CRC recomputed).
    std::vector<uint8_t> rgPng;
    ASSERT_TRUE(MakeColourImage(37, 23).Encode(rgPng, KIT_FORMAT_PNG));
    const uint8_t rgSize[8] = {0, 0, 4000 >> 8, 4000 & 0xFF, 0, 0, 3000 >> 8, 3000 & 0xFF};
    std::copy(rgSize, rgSize + 8, rgPng.begin() + 16);
    const uLong nCrc = crc32(0, rgPng.data() + 12, 17);
    for (int k = 0; k < 4; ++k)
        rgPng[29 + k] = uint8_t(nCrc >> (24 - 8 * k));
    WriteFile(dir.File("a.png"), rgPng);

    uint16_t nHeight = 0, nWidth = 0;
    ASSERT_TRUE(CKitJpeg::DecodeImageSize(dir.File("a.jpg").c_str(), &nHeight, &nWidth));
    EXPECT_EQ(3000, nHeight);
    EXPECT_EQ(4000, nWidth);
    nHeight = nWidth = 0;
    ASSERT_TRUE(CKitPng::DecodeImageSize(dir.File("a.png").c_str(), &nHeight, &nWidth));
    EXPECT_EQ(3000, nHeight);
    EXPECT_EQ(4000, nWidth);

    // Another kind of file, a cut header or no file: false, and both outputs keep their values.
    WriteFile(dir.File("cut.jpg"), std::vector<uint8_t>(rgJpeg.begin(), rgJpeg.begin() + 30));
    struct Case
    {
        bool (*pProbe)(const char*, uint16_t*, uint16_t*);
        std::string szPath;
    };
    const Case rgCases[] = {{CKitJpeg::DecodeImageSize, dir.File("a.png")},
                            {CKitJpeg::DecodeImageSize, dir.File("cut.jpg")},
                            {CKitJpeg::DecodeImageSize, dir.File("none.jpg")},
                            {CKitPng::DecodeImageSize, dir.File("a.jpg")},
                            {CKitPng::DecodeImageSize, dir.File("none.png")}};
    for (const Case& t : rgCases)
    {
        SCOPED_TRACE(t.szPath);
        uint16_t nH = 7777, nW = 8888;
        EXPECT_FALSE(t.pProbe(t.szPath.c_str(), &nH, &nW));
        EXPECT_EQ(7777, nH);
        EXPECT_EQ(8888, nW);
    }
}
