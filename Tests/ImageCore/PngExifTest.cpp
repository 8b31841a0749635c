// The eXIf chunk of PNG files: a photo's EXIF written into a PNG reads back through our reader and libpng, the
// picture and other chunks stay as they were, earlier EXIF is replaced, and damaged files are refused untouched.
#include "Lib/ImageCore/Meta/PngExif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <libexif/exif-content.h>
#include <png.h>
#include <zlib.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/WideText.h"
#include "Tests/Common/TestImages.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// A 12x6 PNG with alpha from the image writer.
void MakePng(const std::string& szPath)
{
    std::unique_ptr<CHalvicImage8> pImage = TestImages::Ramp8(12, 6);
    ASSERT_TRUE(pImage);
    pImage->GetBuffer(1, 1)->a = 100;
    ASSERT_TRUE(pImage->SaveToFile(S2W(szPath).c_str(), /*bAlpha=*/true));
}

uint32_t BE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The chunk types of a PNG in file order, and the chunks' bytes (length to CRC) without the eXIf ones.
struct CHUNKS
{
    std::vector<std::string> rgTypes;
    Bytes rgWithoutExif;
};

CHUNKS ChunksOf(const Bytes& rgFile)
{
    CHUNKS chunks;
    for (size_t nPos = 8; nPos + 12 <= rgFile.size();)
    {
        const uint32_t nLength = BE32(&rgFile[nPos]);
        if (nLength > rgFile.size() - nPos - 12)
            break;
        const std::string szType(rgFile.begin() + nPos + 4, rgFile.begin() + nPos + 8);
        chunks.rgTypes.push_back(szType);
        if (szType != "eXIf")
            chunks.rgWithoutExif.insert(chunks.rgWithoutExif.end(), rgFile.begin() + nPos,
                                        rgFile.begin() + nPos + 12 + nLength);
        nPos += 12 + nLength;
    }
    return chunks;
}

// What libpng reads: the eXIf chunk's length (0: none) and the decoded RGBA rows.
struct PNG_VIEW
{
    uint32_t nExifBytes = 0;
    Bytes rgPixels;
};

PNG_VIEW ViewPng(const std::string& szPath)
{
    PNG_VIEW view;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, szPath.c_str()))
    {
        image.format = PNG_FORMAT_RGBA;
        view.rgPixels.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, view.rgPixels.data(), 0, nullptr))
            view.rgPixels.clear();
    }
    FILE* pFile = fopen(szPath.c_str(), "rb");
    png_structp pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = png_create_info_struct(pPng);
    if (pFile && !setjmp(png_jmpbuf(pPng)))
    {
        png_init_io(pPng, pFile);
        png_read_info(pPng, pInfo);
        png_uint_32 nExif = 0;
        png_bytep pExif = nullptr;
        if (png_get_eXIf_1(pPng, pInfo, &nExif, &pExif))
            view.nExifBytes = nExif;
    }
    png_destroy_read_struct(&pPng, &pInfo, nullptr);
    if (pFile)
        fclose(pFile);
    return view;
}

void WriteBytes(const std::string& szPath, const Bytes& rg)
{
    std::ofstream(szPath, std::ios::binary).write(reinterpret_cast<const char*>(rg.data()), std::streamsize(rg.size()));
}

// Bytes of a chunk with its length and CRC.
Bytes Chunk(const char* pszType, const Bytes& rgData, bool bGoodCrc = true)
{
    Bytes rg = {uint8_t(rgData.size() >> 24), uint8_t(rgData.size() >> 16), uint8_t(rgData.size() >> 8),
                uint8_t(rgData.size())};
    rg.insert(rg.end(), pszType, pszType + 4);
    rg.insert(rg.end(), rgData.begin(), rgData.end());
    uint32_t nCrc = uint32_t(crc32(0, rg.data() + 4, uInt(4 + rgData.size()))) ^ (bGoodCrc ? 0 : 1);
    rg.insert(rg.end(), {uint8_t(nCrc >> 24), uint8_t(nCrc >> 16), uint8_t(nCrc >> 8), uint8_t(nCrc)});
    return rg;
}

// A metadata object holding a summary-built EXIF block.
void FillMeta(CMetaData& meta, const wchar_t* pszMake)
{
    meta.m_Info.m_strMake = pszMake;
    meta.m_Info.m_ExposureTime = {1, 250};
    meta.m_Info.m_ISOSpeed.nValue = 400;
    meta.m_pExifData = exif_data_new();
    CMetaData::SetExifToImage(&meta.m_Info, meta.m_pExifData);
}

class PngExif : public ::testing::Test
{
protected:
    CTempDir m_dir;
    std::string Path(const char* psz) const { return m_dir.File(psz); }
};
} // namespace

// A camera JPEG's complete EXIF goes into a PNG's eXIf chunk in front of the image data; our reader and libpng read
// it back, and the picture and every other chunk are the bytes they were.
TEST_F(PngExif, CameraExifRoundTripsThroughAPng)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    const char* rgSources[] = {"exif/exif-samples/DSCN0010.jpg", "tiff/digicam_corpus/Sony_FD92_DSC03925.TIF"};
    for (const char* pszSource : rgSources)
    {
        SCOPED_TRACE(pszSource);
        CMetaData meta;
        ASSERT_TRUE(meta.FromFile(S2W(TestEnv::CorpusDir() + "/" + pszSource).c_str()));
        ASSERT_NE(meta.m_pExifData, nullptr);
        const std::string szTarget = Path("keyed.mat.png");
        MakePng(szTarget);
        const Bytes rgBefore = Golden::ReadBytes(szTarget);

        ASSERT_TRUE(meta.SaveAllMetaToFile(S2W(szTarget).c_str()));

        const Bytes rgAfter = Golden::ReadBytes(szTarget);
        const CHUNKS after = ChunksOf(rgAfter);
        EXPECT_EQ(after.rgWithoutExif, ChunksOf(rgBefore).rgWithoutExif);
        ASSERT_GE(after.rgTypes.size(), 3u);
        EXPECT_EQ(after.rgTypes[0], "IHDR");
        const auto itExif = std::find(after.rgTypes.begin(), after.rgTypes.end(), "eXIf");
        const auto itData = std::find(after.rgTypes.begin(), after.rgTypes.end(), "IDAT");
        EXPECT_LT(itExif, itData) << "eXIf in front of the image data";
        EXPECT_EQ(std::count(after.rgTypes.begin(), after.rgTypes.end(), "eXIf"), 1);

        CMetaData back;
        ASSERT_TRUE(back.FromFile(S2W(szTarget).c_str()));
        EXPECT_EQ(VarStrText(back.m_Info.m_strMake), VarStrText(meta.m_Info.m_strMake));
        EXPECT_EQ(VarStrText(back.m_Info.m_strModel), VarStrText(meta.m_Info.m_strModel));
        EXPECT_EQ(back.m_Info.m_ExposureTime.nNumerator, meta.m_Info.m_ExposureTime.nNumerator);
        EXPECT_EQ(back.m_Info.m_ExposureTime.nDenominator, meta.m_Info.m_ExposureTime.nDenominator);
        EXPECT_EQ(back.m_Info.m_DateTimeOriginal.wMinute, meta.m_Info.m_DateTimeOriginal.wMinute);
        EXPECT_EQ(back.m_Info.m_nLatitudeRef, meta.m_Info.m_nLatitudeRef);
        EXPECT_EQ(back.m_Info.m_Latitude[2].nNumerator, meta.m_Info.m_Latitude[2].nNumerator);
        EXPECT_EQ(back.m_rgpItems.size(), meta.m_rgpItems.size());
        EXPECT_EQ(back.m_Info.m_nWidth, 12) << "the PNG's own size";

        const PNG_VIEW viewAfter = ViewPng(szTarget);
        EXPECT_GT(viewAfter.nExifBytes, 0u) << "libpng finds the eXIf chunk";
        WriteBytes(Path("before.png"), rgBefore);
        EXPECT_EQ(viewAfter.rgPixels, ViewPng(Path("before.png")).rgPixels);
        EXPECT_FALSE(viewAfter.rgPixels.empty());
    }
}

// A second write leaves one eXIf chunk, the new one.
TEST_F(PngExif, SecondWriteReplacesTheChunk)
{
    const std::string szTarget = Path("twice.png");
    MakePng(szTarget);
    CMetaData first, second;
    FillMeta(first, L"First");
    FillMeta(second, L"Second");
    ASSERT_TRUE(first.SaveAllMetaToFile(S2W(szTarget).c_str()));
    ASSERT_TRUE(second.SaveAllMetaToFile(S2W(szTarget).c_str()));
    const CHUNKS chunks = ChunksOf(Golden::ReadBytes(szTarget));
    EXPECT_EQ(std::count(chunks.rgTypes.begin(), chunks.rgTypes.end(), "eXIf"), 1);
    CMetaData back;
    ASSERT_TRUE(back.FromFile(S2W(szTarget).c_str()));
    EXPECT_EQ(VarStrText(back.m_Info.m_strMake), "Second");
    EXPECT_EQ(back.m_Info.m_ISOSpeed.nValue, 400);
}

// PNGs of the corpus: eXIf chunks before or after the image data are read; damaged ones give no data and no crash.
TEST_F(PngExif, CorpusPngsAreReadSafely)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    struct CORPUS_CASE
    {
        const char* pszFile;
        bool bExif;        // an EXIF block is found
        int nOrientation;  // read from it (0: not checked)
    };
    const CORPUS_CASE rgCases[] = {
        {"png/pillow/exif.png", true, 1},          // eXIf behind the image data
        {"png/pngsuite/exif2c08.png", true, 1},
        {"png/wuffs/artificial-png_exif.png", true, 0}, // a block libexif makes little of
        {"broken/libpng/huge_eXIf_chunk.png", false, 0},
        {"broken/libpng/empty_ancillary_chunks.png", false, 0},
        {"png/pngsuite/basn2c08.png", false, 0},
    };
    for (const CORPUS_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszFile);
        const std::string szPath = TestEnv::CorpusDir() + "/" + c.pszFile;
        ExifData* pData = ExifDataNewFromPng(szPath.c_str());
        EXPECT_EQ(pData != nullptr, c.bExif);
        if (pData)
            exif_data_unref(pData);
        CMetaData meta;
        meta.FromFile(S2W(szPath).c_str());
        if (c.nOrientation)
        {
            EXPECT_EQ(meta.m_nOrientation, c.nOrientation);
        }
    }
}

// Damaged PNGs: the reader gives no data, the writer refuses them with the file unchanged, neither crashes; a whole
// PNG with an empty eXIf chunk gets a real one.
TEST_F(PngExif, DamagedPngsAreRefusedUntouched)
{
    const std::string szGood = Path("good.png");
    MakePng(szGood);
    const Bytes rgGood = Golden::ReadBytes(szGood);
    const Bytes rgSignature(rgGood.begin(), rgGood.begin() + 8);
    const size_t nIhdrEnd = 8 + 12 + 13;
    const Bytes rgIhdr(rgGood.begin() + 8, rgGood.begin() + nIhdrEnd);
    const Bytes rgRest(rgGood.begin() + nIhdrEnd, rgGood.end());
    auto Join = [](std::initializer_list<Bytes> rgParts) {
        Bytes rg;
        for (const Bytes& part : rgParts)
            rg.insert(rg.end(), part.begin(), part.end());
        return rg;
    };
    Bytes rgBadCrc = rgGood;
    rgBadCrc[nIhdrEnd - 1] ^= 0x55;
    Bytes rgLongLength = rgGood;
    rgLongLength[nIhdrEnd] = 0x7F; // the chunk behind IHDR claims about 2 GB
    const Bytes rgExifBlock = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct DAMAGE_CASE
    {
        const char* pszName;
        Bytes rgFile;
        bool bWritable; // a whole PNG: its eXIf chunk is replaced
    };
    const DAMAGE_CASE rgCases[] = {
        {"empty", {}, false},
        {"not a PNG", Bytes({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}), false},
        {"signature only", rgSignature, false},
        {"cut inside the image data", Bytes(rgGood.begin(), rgGood.end() - 20), false},
        {"no end chunk", Bytes(rgGood.begin(), rgGood.end() - 12), false},
        {"wrong CRC", rgBadCrc, false},
        {"length past the end", rgLongLength, false},
        {"IHDR not first", Join({rgSignature, Chunk("tEXt", {'a', 0, 'b'}), rgIhdr, rgRest}), false},
        {"no image data", Join({rgSignature, rgIhdr, Chunk("IEND", {})}), false},
        {"eXIf with a wrong CRC", Join({rgSignature, rgIhdr, Chunk("eXIf", rgExifBlock, false), rgRest}), false},
        {"eXIf past the end", Join({rgSignature, rgIhdr, Bytes({0, 0, 1, 0, 'e', 'X', 'I', 'f', 'I', 'I'})}), false},
        {"empty eXIf", Join({rgSignature, rgIhdr, Chunk("eXIf", {}), rgRest}), true},
    };
    CMetaData meta;
    FillMeta(meta, L"Halvic");
    for (const DAMAGE_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string szPath = Path("damaged.png");
        WriteBytes(szPath, c.rgFile);
        // None of them holds an eXIf chunk that can be read.
        EXPECT_EQ(ExifDataNewFromPng(szPath.c_str()), nullptr);
        CMetaData reader;
        reader.FromFile(S2W(szPath).c_str());
        EXPECT_EQ(reader.m_pExifData, nullptr);

        EXPECT_EQ(meta.SaveAllMetaToFile(S2W(szPath).c_str()), c.bWritable);
        if (!c.bWritable)
        {
            EXPECT_EQ(Golden::ReadBytes(szPath), c.rgFile);
            continue;
        }
        CMetaData back;
        ASSERT_TRUE(back.FromFile(S2W(szPath).c_str()));
        EXPECT_EQ(VarStrText(back.m_Info.m_strMake), "Halvic");
    }
    EXPECT_FALSE(SaveExifIntoPng(szGood, nullptr));
    EXPECT_FALSE(meta.SaveAllMetaToFile(S2W(Path("missing.png")).c_str()));
    EXPECT_EQ(ExifDataNewFromPng(Path("missing.png").c_str()), nullptr);
    EXPECT_EQ(Golden::ReadBytes(szGood), rgGood);
}
