// Reads the EXIF of every JPEG and TIFF of the shared corpus and compares the values its MANIFEST.tsv records
// (Make, Model, Orientation, DateTimeOriginal, GPS present). Skips when the corpus is absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Lib/ImageCore/Exif/JpegData.h"
#include "Tests/Common/TestEnv.h"

namespace
{
const char ABSENT[] = "\xE2\x80\x94"; // the manifest's em dash for "no value"

std::vector<std::string> SplitTabs(const std::string& szLine)
{
    std::vector<std::string> rgFields;
    std::stringstream ss(szLine);
    std::string szField;
    while (std::getline(ss, szField, '\t'))
        rgFields.push_back(szField);
    if (!szLine.empty() && szLine.back() == '\t')
        rgFields.emplace_back();
    return rgFields;
}

std::string Trim(std::string sz)
{
    while (!sz.empty() && (sz.back() == ' ' || sz.back() == '\0'))
        sz.pop_back();
    while (!sz.empty() && sz.front() == ' ')
        sz.erase(sz.begin());
    return sz;
}

// The text of an ASCII entry of IFD 0 or the EXIF IFD, or "" when there is none.
std::string EntryText(ExifData* pData, ExifIfd ifd, ExifTag tag)
{
    ExifEntry* pEntry = exif_content_get_entry(pData->ifd[ifd], tag);
    if (!pEntry || !pEntry->data || pEntry->format != EXIF_FORMAT_ASCII)
        return std::string();
    return Trim(std::string(reinterpret_cast<const char*>(pEntry->data), pEntry->size));
}

int Orientation(ExifData* pData)
{
    ExifEntry* pEntry = exif_content_get_entry(pData->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!pEntry || pEntry->format != EXIF_FORMAT_SHORT || pEntry->size < 2)
        return -1;
    return exif_get_short(pEntry->data, exif_data_get_byte_order(pData));
}

// "Rotate 90 CW (6)" -> 6; no value -> -1.
int ManifestOrientation(const std::string& sz)
{
    size_t nOpen = sz.rfind('(');
    return nOpen == std::string::npos ? -1 : atoi(sz.c_str() + nOpen + 1);
}

struct CORPUS_ROW
{
    std::string szPath, szKind, szMake, szModel, szOrientation, szDate, szGps;
};

std::vector<CORPUS_ROW> ReadManifest()
{
    std::vector<CORPUS_ROW> rgRows;
    std::ifstream in(TestEnv::CorpusDir() + "/MANIFEST.tsv");
    std::string szLine;
    if (!std::getline(in, szLine))
        return rgRows;
    std::map<std::string, size_t> mapColumn;
    std::vector<std::string> rgHead = SplitTabs(szLine);
    for (size_t i = 0; i < rgHead.size(); ++i)
        mapColumn[rgHead[i]] = i;
    auto column = [&](const std::vector<std::string>& rg, const char* pszName) {
        auto it = mapColumn.find(pszName);
        return it != mapColumn.end() && it->second < rg.size() ? rg[it->second] : std::string();
    };
    while (std::getline(in, szLine))
    {
        std::vector<std::string> rg = SplitTabs(szLine);
        CORPUS_ROW row{column(rg, "path"),  column(rg, "kind"),  column(rg, "Make"),
                       column(rg, "Model"), column(rg, "Orientation"), column(rg, "DateTimeOriginal"),
                       column(rg, "GPS")};
        if (row.szPath.rfind("exif/", 0) == 0 || row.szPath.rfind("jpeg/", 0) == 0 || row.szPath.rfind("tiff/", 0) == 0)
            rgRows.push_back(row);
    }
    return rgRows;
}

// Files whose values the system reads differently from the manifest's reference reader, with the reason; the
// fields named are not compared for them.
enum : unsigned { F_MAKE = 1, F_MODEL = 2, F_ORIENTATION = 4, F_DATE = 8, F_GPS = 16, F_ALL = 31 };
struct KNOWN_DIFFERENCE
{
    const char* pszPath;
    unsigned uFields;
    const char* pszReason;
};
const KNOWN_DIFFERENCE KNOWN_DIFFERENCES[] = {
    {"exif/digicam_corpus/Polaroid_PDC_640M_POL_0136.JPG", F_MAKE | F_MODEL | F_ORIENTATION,
     "IFD 0 values stored in the EXIF sub-IFD, where EXIF does not record them"},
    {"exif/mei/Nikon_D5000.jpg", F_ORIENTATION, "Orientation only in IFD 1 (the thumbnail's)"},
    {"exif/pillow/exif_gps.jpg", F_DATE | F_GPS, "synthetic file: date and GPS entries of formats EXIF forbids"},
    {"tiff/pillow/pport_g4.tif", F_MAKE, "Make holds the single byte 0x8C, which the reference reader prints as '?'"},
    {"tiff/pillow/hopper_bigtiff.tif", F_ALL, "BigTIFF, which EXIF readers do not parse"},
};

unsigned SkippedFields(const std::string& szPath)
{
    for (const KNOWN_DIFFERENCE& known : KNOWN_DIFFERENCES)
        if (szPath == known.pszPath)
            return known.uFields;
    return 0;
}

std::string Expected(const std::string& sz)
{
    return sz == ABSENT ? std::string() : Trim(sz);
}

class ExifCorpus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!TestEnv::HasCorpus())
            GTEST_SKIP() << "corpus absent";
        m_rgRows = ReadManifest();
        ASSERT_FALSE(m_rgRows.empty());
    }
    std::vector<CORPUS_ROW> m_rgRows;
};
} // namespace

TEST_F(ExifCorpus, ManifestValuesReadBack)
{
    int nCompared = 0;
    for (const CORPUS_ROW& row : m_rgRows)
    {
        std::string szFile = TestEnv::CorpusDir() + "/" + row.szPath;
        if (ExifGetImageType(szFile.c_str()) == EXIF_KIND_OTHER)
            continue; // .mpo and the like are not EXIF paths to the system
        SCOPED_TRACE(row.szPath);
        ExifData* pData = ExifDataNewFromFile(szFile.c_str());
        unsigned uSkip = SkippedFields(row.szPath);
        if (uSkip == F_ALL)
        {
            if (pData)
                exif_data_unref(pData);
            continue;
        }
        bool bHasValues = Expected(row.szMake) != "" || Expected(row.szModel) != "" ||
                          ManifestOrientation(row.szOrientation) >= 0 || Expected(row.szDate) != "";
        if (!pData)
        {
            EXPECT_FALSE(bHasValues) << "no EXIF read";
            continue;
        }
        if (!(uSkip & F_MAKE))
            EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_MAKE), Expected(row.szMake));
        if (!(uSkip & F_MODEL))
            EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_MODEL), Expected(row.szModel));
        if (!(uSkip & F_ORIENTATION))
            EXPECT_EQ(Orientation(pData), ManifestOrientation(row.szOrientation));
        if (!(uSkip & F_DATE))
            EXPECT_EQ(EntryText(pData, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL), Expected(row.szDate));
        bool bGps = pData->ifd[EXIF_IFD_GPS] && pData->ifd[EXIF_IFD_GPS]->count > 0;
        if (!(uSkip & F_GPS))
            EXPECT_EQ(bGps, row.szGps.rfind("yes", 0) == 0);
        exif_data_unref(pData);
        ++nCompared;
    }
    EXPECT_GT(nCompared, 150);
}

// Every JPEG of the corpus that loads whole into sections is written back byte for byte.
TEST_F(ExifCorpus, ContainerWritesJpegsBackUnchanged)
{
    int nRoundTrips = 0;
    for (const CORPUS_ROW& row : m_rgRows)
    {
        std::string szFile = TestEnv::CorpusDir() + "/" + row.szPath;
        if (ExifGetImageType(szFile.c_str()) != EXIF_KIND_JPEG)
            continue;
        SCOPED_TRACE(row.szPath);
        std::ifstream in(szFile, std::ios::binary);
        std::vector<unsigned char> rgFile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        JPEG_CONTAINER* pContainer = jpeg_data_new_from_data(rgFile.data(), static_cast<unsigned>(rgFile.size()));
        ASSERT_NE(pContainer, nullptr);
        if (jpeg_data_is_complete(pContainer))
        {
            unsigned char* pBuf = nullptr;
            unsigned nSize = 0;
            jpeg_data_save_data(pContainer, &pBuf, &nSize);
            ASSERT_NE(pBuf, nullptr);
            EXPECT_TRUE(std::vector<unsigned char>(pBuf, pBuf + nSize) == rgFile);
            free(pBuf);
            ++nRoundTrips;
        }
        jpeg_data_unref(pContainer);
    }
    EXPECT_GT(nRoundTrips, 100);
}
