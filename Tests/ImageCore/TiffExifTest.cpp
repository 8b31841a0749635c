// Writing EXIF into written TIFF files: camera TIFFs of the corpus round-trip through our reader and libtiff, byte
// orders, page chains and earlier EXIF, and damaged files refused untouched.
#include "Lib/ImageCore/Meta/TiffExif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <libexif/exif-content.h>
#include <libexif/exif-entry.h>
#include <libexif/exif-utils.h>
#include <tiffio.h>

#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/WideText.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// A small RGB TIFF written by libtiff: nPages pages of nWidth x nHeight, big-endian when bMotorola, an orange ramp.
void WriteTiff(const std::string& szPath, uint32_t nWidth, uint32_t nHeight, bool bMotorola, int nPages = 1)
{
    TIFF* pTiff = TIFFOpen(szPath.c_str(), bMotorola ? "wb" : "wl");
    ASSERT_NE(pTiff, nullptr);
    for (int nPage = 0; nPage < nPages; ++nPage)
    {
        TIFFSetField(pTiff, TIFFTAG_IMAGEWIDTH, nWidth + nPage);
        TIFFSetField(pTiff, TIFFTAG_IMAGELENGTH, nHeight);
        TIFFSetField(pTiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(pTiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(pTiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(pTiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(pTiff, TIFFTAG_ROWSPERSTRIP, nHeight);
        TIFFSetField(pTiff, TIFFTAG_SOFTWARE, "writer");
        std::vector<uint8_t> rgRow(3 * (nWidth + nPage));
        for (uint32_t y = 0; y < nHeight; ++y)
        {
            for (size_t x = 0; x < rgRow.size(); ++x)
                rgRow[x] = static_cast<uint8_t>(x * 7 + y * 13);
            ASSERT_EQ(TIFFWriteScanline(pTiff, rgRow.data(), y, 0), 1);
        }
        ASSERT_TRUE(TIFFWriteDirectory(pTiff));
    }
    TIFFClose(pTiff);
}

// What libtiff makes of a TIFF: the pages' sizes and pixels, and from the first page's EXIF IFD the capture time.
struct TIFF_VIEW
{
    std::vector<std::pair<uint32_t, uint32_t>> rgSizes;
    std::vector<uint32_t> rgPixels; // of the first page
    std::string szDateOriginal = "(none)";
};

TIFF_VIEW ViewTiff(const std::string& szPath)
{
    TIFF_VIEW view;
    TIFF* pTiff = TIFFOpen(szPath.c_str(), "r");
    if (!pTiff)
        return view;
    do
    {
        uint32_t nWidth = 0, nHeight = 0;
        TIFFGetField(pTiff, TIFFTAG_IMAGEWIDTH, &nWidth);
        TIFFGetField(pTiff, TIFFTAG_IMAGELENGTH, &nHeight);
        view.rgSizes.emplace_back(nWidth, nHeight);
    } while (TIFFReadDirectory(pTiff));
    TIFFSetDirectory(pTiff, 0);
    auto [nWidth, nHeight] = view.rgSizes[0];
    view.rgPixels.resize(size_t(nWidth) * nHeight);
    if (!TIFFReadRGBAImage(pTiff, nWidth, nHeight, view.rgPixels.data(), 0))
        view.rgPixels.clear();
    toff_t nExif = 0;
    const char* pszDate = nullptr;
    if (TIFFGetField(pTiff, TIFFTAG_EXIFIFD, &nExif) && TIFFReadEXIFDirectory(pTiff, nExif) &&
        TIFFGetField(pTiff, EXIFTAG_DATETIMEORIGINAL, &pszDate) && pszDate)
        view.szDateOriginal = pszDate;
    TIFFClose(pTiff);
    return view;
}

// The entries of one IFD as (tag, format, components, value bytes in Intel order), for comparing two files' EXIF.
using ENTRY_LIST = std::vector<std::tuple<unsigned, int, unsigned long, Bytes>>;

ENTRY_LIST EntriesOf(const std::string& szPath, ExifIfd ifd)
{
    ENTRY_LIST rg;
    ExifData* pData = ExifDataNewFromFile(szPath.c_str());
    if (!pData)
        return rg;
    exif_data_set_byte_order(pData, EXIF_BYTE_ORDER_INTEL);
    if (ExifContent* pContent = pData->ifd[ifd])
        for (unsigned i = 0; i < pContent->count; ++i)
        {
            const ExifEntry* p = pContent->entries[i];
            rg.emplace_back(p->tag, p->format, p->components, Bytes(p->data, p->data + p->size));
        }
    exif_data_unref(pData);
    std::sort(rg.begin(), rg.end());
    return rg;
}

std::string EntryTextOf(const std::string& szPath, ExifIfd ifd, ExifTag tag)
{
    for (const auto& entry : EntriesOf(szPath, ifd))
        if (std::get<0>(entry) == tag)
        {
            const Bytes& rg = std::get<3>(entry);
            return std::string(rg.begin(), std::find(rg.begin(), rg.end(), 0));
        }
    return "(none)";
}

// Names in the folder other than the ones given (temp files a failed write might leave).
std::vector<std::string> OtherFiles(const std::string& szDir, const std::vector<std::string>& rgKnown)
{
    std::vector<std::string> rgOthers;
    if (DIR* pDir = opendir(szDir.c_str()))
    {
        while (dirent* pEntry = readdir(pDir))
        {
            std::string szName = pEntry->d_name;
            if (szName != "." && szName != ".." && std::find(rgKnown.begin(), rgKnown.end(), szName) == rgKnown.end())
                rgOthers.push_back(szName);
        }
        closedir(pDir);
    }
    return rgOthers;
}

class TiffExif : public ::testing::Test
{
protected:
    CTempDir m_dir;
    std::string Path(const char* psz) const { return m_dir.File(psz); }
    static std::string Corpus(const char* psz) { return TestEnv::CorpusDir() + "/" + psz; }
};
} // namespace

// The camera TIFFs' complete EXIF, put into a freshly written TIFF, reads back entry for entry through our reader;
// libtiff still decodes the same picture and finds the EXIF IFD.
TEST_F(TiffExif, CameraTiffMetadataRoundTrips)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    const char* rgSources[] = {"tiff/digicam_corpus/Olympus_D-450_P3110005.TIF",
                               "tiff/digicam_corpus/Sony_FD92_DSC03925.TIF"};
    int nRead = 0;
    for (const char* pszSource : rgSources)
    {
        SCOPED_TRACE(pszSource);
        const std::string szSource = Corpus(pszSource);
        CMetaData meta;
        ASSERT_TRUE(meta.FromFile(S2W(szSource).c_str()));
        ASSERT_NE(meta.m_pExifData, nullptr);
        const std::string szTarget = Path("saved.tif");
        WriteTiff(szTarget, /*nWidth=*/24, /*nHeight=*/10, /*bMotorola=*/false);
        const TIFF_VIEW before = ViewTiff(szTarget);

        ASSERT_TRUE(meta.SaveAllMetaToFile(S2W(szTarget).c_str()));

        CMetaData back;
        ASSERT_TRUE(back.FromFile(S2W(szTarget).c_str()));
        EXPECT_EQ(VarStrText(back.m_Info.m_strMake), VarStrText(meta.m_Info.m_strMake));
        EXPECT_EQ(VarStrText(back.m_Info.m_strModel), VarStrText(meta.m_Info.m_strModel));
        EXPECT_EQ(back.m_Info.m_ExposureTime.nNumerator, meta.m_Info.m_ExposureTime.nNumerator);
        EXPECT_EQ(back.m_Info.m_ExposureTime.nDenominator, meta.m_Info.m_ExposureTime.nDenominator);
        EXPECT_EQ(back.m_Info.m_DateTimeOriginal.wYear, meta.m_Info.m_DateTimeOriginal.wYear);
        EXPECT_EQ(back.m_Info.m_DateTimeOriginal.wSecond, meta.m_Info.m_DateTimeOriginal.wSecond);
        EXPECT_EQ(back.m_Info.m_nWidth, 24) << "the picture's own size, not the camera's";
        EXPECT_EQ(EntriesOf(szTarget, EXIF_IFD_EXIF), EntriesOf(szSource, EXIF_IFD_EXIF));
        EXPECT_EQ(EntriesOf(szTarget, EXIF_IFD_GPS), EntriesOf(szSource, EXIF_IFD_GPS));
        EXPECT_EQ(EntryTextOf(szTarget, EXIF_IFD_0, EXIF_TAG_MAKE), EntryTextOf(szSource, EXIF_IFD_0, EXIF_TAG_MAKE));
        const TIFF_VIEW after = ViewTiff(szTarget);
        EXPECT_EQ(after.rgSizes, before.rgSizes);
        EXPECT_EQ(after.rgPixels, before.rgPixels) << "the picture is untouched";
        EXPECT_EQ(after.szDateOriginal, EntryTextOf(szSource, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL));
        EXPECT_NE(after.szDateOriginal, "(none)");
        ++nRead;
    }
    EXPECT_EQ(nRead, 2);
}

// A big-endian TIFF gets the values of an Intel-ordered JPEG's EXIF in its own byte order; its second page stays
// linked after the new first IFD.
TEST_F(TiffExif, MotorolaMultiPageTiffTakesIntelExif)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    const std::string szSource = Corpus("exif/exif-samples/DSCN0010.jpg");
    CMetaData meta;
    ASSERT_TRUE(meta.FromFile(S2W(szSource).c_str()));
    ASSERT_NE(meta.m_pExifData, nullptr);
    const std::string szTarget = Path("pages.tiff");
    WriteTiff(szTarget, /*nWidth=*/12, /*nHeight=*/6, /*bMotorola=*/true, /*nPages=*/2);
    const TIFF_VIEW before = ViewTiff(szTarget);
    ASSERT_EQ(before.rgSizes.size(), 2u);

    ASSERT_TRUE(meta.SaveAllMetaToFile(S2W(szTarget).c_str()));

    EXPECT_EQ(Golden::ReadBytes(szTarget)[0], 'M');
    CMetaData back;
    ASSERT_TRUE(back.FromFile(S2W(szTarget).c_str()));
    EXPECT_EQ(VarStrText(back.m_Info.m_strMake), VarStrText(meta.m_Info.m_strMake));
    EXPECT_EQ(back.m_Info.m_nLatitudeRef, meta.m_Info.m_nLatitudeRef);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(back.m_Info.m_Latitude[i].nNumerator, meta.m_Info.m_Latitude[i].nNumerator);
        EXPECT_EQ(back.m_Info.m_Latitude[i].nDenominator, meta.m_Info.m_Latitude[i].nDenominator);
    }
    EXPECT_EQ(back.m_Info.m_ISOSpeed.nValue, meta.m_Info.m_ISOSpeed.nValue);
    EXPECT_EQ(back.m_Info.m_FNumber.nNumerator, meta.m_Info.m_FNumber.nNumerator);
    EXPECT_EQ(EntriesOf(szTarget, EXIF_IFD_GPS), EntriesOf(szSource, EXIF_IFD_GPS));
    const TIFF_VIEW after = ViewTiff(szTarget);
    EXPECT_EQ(after.rgSizes, before.rgSizes);
    EXPECT_EQ(after.rgPixels, before.rgPixels);
}

// Writing again replaces the earlier EXIF as a whole: the GPS IFD of the first write is gone after a write
// without one, and the new values are read.
TEST_F(TiffExif, SecondWriteReplacesTheFirst)
{
    const std::string szTarget = Path("twice.tif");
    WriteTiff(szTarget, /*nWidth=*/8, /*nHeight=*/8, /*bMotorola=*/false);
    CMetaData first;
    first.m_Info.m_strMake = L"First";
    first.m_Info.m_ExposureTime = {1, 125};
    first.m_pExifData = exif_data_new();
    CMetaData::SetExifToImage(&first.m_Info, first.m_pExifData);
    ExifEntry* pGps = exif_entry_new();
    pGps->tag = static_cast<ExifTag>(1); // GPS latitude reference
    pGps->format = EXIF_FORMAT_ASCII;
    pGps->components = 2;
    pGps->size = 2;
    pGps->data = static_cast<unsigned char*>(malloc(2));
    memcpy(pGps->data, "N", 2);
    exif_content_add_entry(first.m_pExifData->ifd[EXIF_IFD_GPS], pGps);
    exif_entry_unref(pGps);
    ASSERT_TRUE(first.SaveAllMetaToFile(S2W(szTarget).c_str()));
    ASSERT_EQ(EntriesOf(szTarget, EXIF_IFD_GPS).size(), 1u);

    CMetaData second;
    second.m_Info.m_strMake = L"Second";
    second.m_Info.m_FNumber = {56, 10};
    second.m_pExifData = exif_data_new();
    CMetaData::SetExifToImage(&second.m_Info, second.m_pExifData);
    ASSERT_TRUE(second.SaveAllMetaToFile(S2W(szTarget).c_str()));

    CMetaData back;
    ASSERT_TRUE(back.FromFile(S2W(szTarget).c_str()));
    EXPECT_EQ(VarStrText(back.m_Info.m_strMake), "Second");
    EXPECT_EQ(back.m_Info.m_FNumber.nNumerator, 56);
    EXPECT_EQ(back.m_Info.m_ExposureTime.nDenominator, 0) << "the first write's exposure is gone";
    EXPECT_TRUE(EntriesOf(szTarget, EXIF_IFD_GPS).empty());
    EXPECT_EQ(EntryTextOf(szTarget, EXIF_IFD_0, EXIF_TAG_SOFTWARE), "writer")
        << "a descriptive tag the EXIF lacks stays as the image writer put it";
    EXPECT_EQ(ViewTiff(szTarget).rgSizes.size(), 1u);
}

// An object read from a project file (items, no data object) writes its metadata into a TIFF too.
TEST_F(TiffExif, ItemsOfAProjectFileAreWritten)
{
    const std::string szTarget = Path("items.tif");
    WriteTiff(szTarget, /*nWidth=*/8, /*nHeight=*/4, /*bMotorola=*/true);
    CMetaData source;
    source.m_Info.m_strMake = L"Halvic";
    source.m_Info.m_ISOSpeed.nValue = 200;
    source.m_pExifData = exif_data_new();
    CMetaData::SetExifToImage(&source.m_Info, source.m_pExifData);
    // The items a project file would hold: the ones FromFile keeps, built here from the data object's entries.
    CMetaData fromProject;
    exif_data_set_byte_order(source.m_pExifData, EXIF_BYTE_ORDER_INTEL);
    for (ExifIfd ifd : {EXIF_IFD_0, EXIF_IFD_EXIF})
        for (unsigned i = 0; i < source.m_pExifData->ifd[ifd]->count; ++i)
        {
            const ExifEntry* p = source.m_pExifData->ifd[ifd]->entries[i];
            auto pItem = std::make_shared<CMetaDataItem>();
            pItem->m_nTag = p->tag;
            pItem->m_nFormat = static_cast<uint16_t>(p->format);
            pItem->m_nType = MetaTypeOfExifFormat(pItem->m_nFormat);
            ASSERT_TRUE(pItem->SetValue(p->data, p->size));
            fromProject.m_rgpItems.push_back(pItem);
        }
    ASSERT_EQ(fromProject.m_pExifData, nullptr);
    ASSERT_TRUE(fromProject.SaveAllMetaToFile(S2W(szTarget).c_str()));
    CMetaData back;
    ASSERT_TRUE(back.FromFile(S2W(szTarget).c_str()));
    EXPECT_EQ(VarStrText(back.m_Info.m_strMake), "Halvic");
    EXPECT_EQ(back.m_Info.m_ISOSpeed.nValue, 200);
}

// Damaged or unsupported files: false, the bytes unchanged, no temp file left beside them.
TEST_F(TiffExif, DamagedTiffsAreRefusedUntouched)
{
    CMetaData meta;
    meta.m_Info.m_strMake = L"Halvic";
    meta.m_pExifData = exif_data_new();
    CMetaData::SetExifToImage(&meta.m_Info, meta.m_pExifData);

    const std::string szGood = Path("good.tif");
    WriteTiff(szGood, /*nWidth=*/4, /*nHeight=*/4, /*bMotorola=*/false);
    const Bytes rgGood = Golden::ReadBytes(szGood);
    auto With = [&rgGood](size_t nAt, std::initializer_list<uint8_t> rgPatch) {
        Bytes rg = rgGood;
        std::copy(rgPatch.begin(), rgPatch.end(), rg.begin() + nAt);
        return rg;
    };
    const uint32_t nIfd0 = rgGood[4] | rgGood[5] << 8 | rgGood[6] << 16 | uint32_t(rgGood[7]) << 24;
    struct DAMAGE_CASE
    {
        const char* pszName;
        Bytes rgFile;
    };
    const DAMAGE_CASE rgCases[] = {
        {"empty", {}},
        {"header cut", Bytes(rgGood.begin(), rgGood.begin() + 5)},
        {"unknown byte order", With(0, {'X', 'X'})},
        {"wrong magic", With(2, {41, 0})},
        {"BigTIFF", With(2, {43, 0})},
        {"first IFD inside the header", With(4, {4, 0, 0, 0})},
        {"first IFD past the end", With(4, {0xF0, 0xFF, 0xFF, 0x7F})},
        {"entry count past the end", With(nIfd0, {0xFF, 0x7F})},
        {"cut inside the first IFD", Bytes(rgGood.begin(), rgGood.begin() + nIfd0 + 20)},
        {"a JPEG named .tif", Bytes({0xFF, 0xD8, 0xFF, 0xD9, 0, 0, 0, 0, 0, 0})},
    };
    for (const DAMAGE_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string szPath = Path("damaged.tif");
        std::ofstream(szPath, std::ios::binary).write(reinterpret_cast<const char*>(c.rgFile.data()),
                                                      static_cast<std::streamsize>(c.rgFile.size()));
        EXPECT_FALSE(meta.SaveAllMetaToFile(S2W(szPath).c_str()));
        EXPECT_EQ(Golden::ReadBytes(szPath), c.rgFile);
        EXPECT_EQ(OtherFiles(m_dir.Path(), {"good.tif", "damaged.tif"}), std::vector<std::string>());
        CMetaData reader;
        reader.FromFile(S2W(szPath).c_str()); // whatever it finds, it must not crash
    }
    EXPECT_FALSE(meta.SaveAllMetaToFile(S2W(Path("missing.tif")).c_str()));
    EXPECT_FALSE(SaveExifIntoTiff(szGood, nullptr));
    EXPECT_EQ(Golden::ReadBytes(szGood), rgGood);
}
