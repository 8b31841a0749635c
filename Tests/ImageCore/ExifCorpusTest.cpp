// Reads the EXIF of every JPEG and TIFF of the shared corpus and compares the values its MANIFEST.tsv records
// (Make, Model, Orientation, DateTimeOriginal, GPS present). Skips when the corpus is absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Lib/ImageCore/Exif/JpegData.h"
#include "Tests/Common/CorpusManifest.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"

namespace
{
using namespace CorpusManifest;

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

// Files whose values the system reads differently from the manifest's reference reader, with the reason; the
// fields named are not compared for them.
const KNOWN_DIFFERENCE KNOWN_DIFFERENCES[] = {
    {"exif/digicam_corpus/Polaroid_PDC_640M_POL_0136.JPG", F_MAKE | F_MODEL | F_ORIENTATION,
     "IFD 0 values stored in the EXIF sub-IFD, where EXIF does not record them"},
    {"exif/mei/Nikon_D5000.jpg", F_ORIENTATION, "Orientation only in IFD 1 (the thumbnail's)"},
    {"exif/pillow/exif_gps.jpg", F_DATE | F_GPS, "synthetic file: date and GPS entries of formats EXIF forbids"},
    {"tiff/pillow/pport_g4.tif", F_MAKE, "Make holds the single byte 0x8C, which the reference reader prints as '?'"},
    {"tiff/pillow/hopper_bigtiff.tif", F_ALL, "BigTIFF, which EXIF readers do not parse"},
};

class ExifCorpus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!TestEnv::HasCorpus())
            GTEST_SKIP() << "corpus absent";
        m_rgRows = CorpusManifest::ReadUnder({"exif", "jpeg", "tiff"});
        ASSERT_FALSE(m_rgRows.empty());
    }
    std::vector<CRow> m_rgRows;
};
} // namespace

TEST_F(ExifCorpus, ManifestValuesReadBack)
{
    int nCompared = 0;
    for (const CRow& row : m_rgRows)
    {
        std::string szFile = TestEnv::CorpusDir() + "/" + row.Path();
        if (ExifGetImageType(szFile.c_str()) == EXIF_KIND_OTHER)
            continue; // .mpo and the like are not EXIF paths to the system
        SCOPED_TRACE(row.Path());
        const std::string szMake = Text(row.Field("Make"));
        const std::string szModel = Text(row.Field("Model"));
        const std::string szDate = Text(row.Field("DateTimeOriginal"));
        const int nOrientation = CorpusManifest::Orientation(row.Field("Orientation"), /*nAbsent=*/-1);
        const bool bManifestGps = CorpusManifest::IsYes(row.Field("GPS"));
        ExifData* pData = ExifDataNewFromFile(szFile.c_str());
        unsigned uSkip = SkippedFields(KNOWN_DIFFERENCES, row.Path());
        if (uSkip == F_ALL)
        {
            if (pData)
                exif_data_unref(pData);
            continue;
        }
        bool bHasValues = szMake != "" || szModel != "" || nOrientation >= 0 || szDate != "";
        if (!pData)
        {
            EXPECT_FALSE(bHasValues) << "no EXIF read";
            continue;
        }
        if (!(uSkip & F_MAKE))
        {
            EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_MAKE), szMake);
        }
        if (!(uSkip & F_MODEL))
        {
            EXPECT_EQ(EntryText(pData, EXIF_IFD_0, EXIF_TAG_MODEL), szModel);
        }
        if (!(uSkip & F_ORIENTATION))
        {
            EXPECT_EQ(Orientation(pData), nOrientation);
        }
        if (!(uSkip & F_DATE))
        {
            EXPECT_EQ(EntryText(pData, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL), szDate);
        }
        bool bGps = pData->ifd[EXIF_IFD_GPS] && pData->ifd[EXIF_IFD_GPS]->count > 0;
        if (!(uSkip & F_GPS))
        {
            EXPECT_EQ(bGps, bManifestGps);
        }
        exif_data_unref(pData);
        ++nCompared;
    }
    EXPECT_GT(nCompared, 150);
}

// Every JPEG of the corpus that loads whole into sections is written back byte for byte.
TEST_F(ExifCorpus, ContainerWritesJpegsBackUnchanged)
{
    int nRoundTrips = 0;
    for (const CRow& row : m_rgRows)
    {
        std::string szFile = TestEnv::CorpusDir() + "/" + row.Path();
        if (ExifGetImageType(szFile.c_str()) != EXIF_KIND_JPEG)
            continue;
        SCOPED_TRACE(row.Path());
        const std::vector<unsigned char> rgFile = Golden::ReadBytes(szFile);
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
