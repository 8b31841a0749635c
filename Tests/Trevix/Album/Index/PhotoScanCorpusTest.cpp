// Real photos: the records of the corpus's JPEG, TIFF and camera raw files against the reference values of its
// MANIFEST.tsv (make, model, date, GPS position), and a pass of the real scanner over a folder of corpus files.
// Skips when the corpus is absent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Lib/ImageCore/ImageFileType.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"
#include "Tests/Common/CorpusManifest.h"
#include "Tests/Common/FakeSpriteServices.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Album/Index/PhotoIndexFixture.h"

using namespace CorpusManifest;
using PhotoIndexTest::Wide;

namespace
{
// A manifest text cut as the record keeps it: at most nChars characters, each cut to 7 bits.
std::string Cut7(const std::string& sz, size_t nChars)
{
    std::string szOut;
    for (size_t i = 0; i < sz.size() && szOut.size() < nChars; ++i)
    {
        // A UTF-8 sequence is one character; its code point's low 7 bits.
        uint32_t c = uint8_t(sz[i]);
        if (c >= 0xC0 && i + 1 < sz.size())
        {
            c = ((c & 0x1F) << 6) | (uint8_t(sz[i + 1]) & 0x3F);
            ++i;
        }
        szOut += char(c & 0x7F);
    }
    return CorpusManifest::Trim(szOut);
}

// "yes (43 deg 28' 2.81\" N, 11 deg 53' 6.46\" E)" in the record's signs (north and west positive); false when the
// field gives no position.
bool ManifestPosition(const std::string& szGps, double& dLat, double& dLon)
{
    double rgLat[3], rgLon[3];
    char cLat = 0, cLon = 0;
    if (std::sscanf(szGps.c_str(), "yes (%lf deg %lf' %lf\" %c, %lf deg %lf' %lf\" %c)", &rgLat[0], &rgLat[1],
                    &rgLat[2], &cLat, &rgLon[0], &rgLon[1], &rgLon[2], &cLon) != 8)
        return false;
    dLat = (rgLat[0] + rgLat[1] / 60 + rgLat[2] / 3600) * (cLat == 'S' ? -1 : 1);
    dLon = (rgLon[0] + rgLon[1] / 60 + rgLon[2] / 3600) * (cLon == 'E' ? -1 : 1);
    return true;
}

// Where the index's rules read a file differently from the manifest's reference reader, beside the metadata
// reader's own differences.
const KNOWN_DIFFERENCE INDEX_KNOWN_DIFFERENCES[] = {
    {"exif/mei/Nikon_D5000.jpg", F_GPS,
     "seconds of arc stored as 0/0: the reference reader drops the position, the index counts such a part as 0"},
};

// The manifest gives seconds to two decimals: half a hundredth of a second of arc, with room for rounding.
constexpr double POSITION_TOLERANCE = 0.006 / 3600;
} // namespace

TEST(PhotoScanCorpus, RecordsAgreeWithTheManifest)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "corpus absent";
    int nCompared = 0, nPositions = 0;
    for (const CRow& row : CorpusManifest::ReadUnder({"exif", "jpeg", "tiff", "raw"}))
    {
        const std::string szFile = TestEnv::CorpusDir() + "/" + row.Path();
        const std::wstring szWide = Wide(szFile);
        const int nType = GetImageFileType(szWide.c_str());
        if (nType != IMAGE_TYPE_JPEG && nType != IMAGE_TYPE_TIFF && nType != IMAGE_TYPE_RAW)
            continue;
        SCOPED_TRACE(row.Path());
        const unsigned uSkip =
            CorpusManifest::MetaDataSkippedFields(row.Path()) | SkippedFields(INDEX_KNOWN_DIFFERENCES, row.Path());
        std::vector<uint8_t> rgRecord;
        const bool bFilled = CPhotoScanThread::FillPhotoData(szWide.c_str(), rgRecord);
        if (uSkip == F_ALL || uSkip == F_UNREAD)
            continue;
        if (!bFilled)
        {
            ADD_FAILURE() << "not indexed";
            continue;
        }
        const PHOTO_DATA head = PHOTO_DATA::Load(rgRecord.data());
        EXPECT_EQ(head.byType, nType);
        EXPECT_EQ(head.dwFileLength, uint32_t(std::stoull(row.Field("size"))));
        if (!(uSkip & F_MAKE))
        {
            EXPECT_EQ(CorpusManifest::Trim(head.szMake), Cut7(Text(row.Field("Make")), PHOTO_DATA::MAKE_CHARS));
        }
        if (!(uSkip & F_MODEL))
        {
            EXPECT_EQ(CorpusManifest::Trim(head.szModel), Cut7(Text(row.Field("Model")), PHOTO_DATA::MODEL_CHARS));
        }
        if (!(uSkip & F_DATE))
        {
            const std::string szDate = Text(row.Field("DateTimeOriginal"));
            char szRecord[16] = {};
            if (head.nYear != 0)
                std::snprintf(szRecord, sizeof(szRecord), "%04d:%02d:%02d", head.nYear, head.nMonth, head.nDay);
            EXPECT_EQ(std::string(szRecord), szDate.substr(0, 10));
        }
        if (!(uSkip & F_GPS))
        {
            double dLat = 0, dLon = 0;
            if (ManifestPosition(row.Field("GPS"), dLat, dLon))
                ++nPositions;
            EXPECT_NEAR(head.dLatitude, dLat, POSITION_TOLERANCE);
            EXPECT_NEAR(head.dLongitude, dLon, POSITION_TOLERANCE);
        }
        ++nCompared;
    }
    EXPECT_GT(nCompared, 150);
    EXPECT_GE(nPositions, 8);
}

// The real scanner, with the real metadata reader, over a folder of linked corpus files: every readable photo is
// indexed once, an unchanged second pass reads none, and the saved file loads back to the same records.
TEST(PhotoScanCorpus, PassOverCorpusFiles)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "corpus absent";
    CTempDir dir;
    const std::string szRoot = dir.Path() + "/photos";
    std::filesystem::create_directories(szRoot + "/raw");
    int nLinked = 0;
    for (const CRow& row : CorpusManifest::ReadUnder({"exif/mei", "tiff/digicam_corpus", "raw/digicam_corpus"}))
    {
        const std::string szName = std::filesystem::path(row.Path()).filename().string();
        const std::string szTarget = szRoot + (row.IsUnder({"raw"}) ? "/raw/" : "/") + szName;
        std::error_code ec;
        std::filesystem::create_hard_link(TestEnv::CorpusDir() + "/" + row.Path(), szTarget, ec);
        if (ec)
            std::filesystem::copy_file(TestEnv::CorpusDir() + "/" + row.Path(), szTarget, ec);
        nLinked += !ec;
    }
    ASSERT_GT(nLinked, 20);
    CPhotoCache cache;
    CFakeSpriteServices services;
    int nReads = 0;
    const auto fnCounting = [&nReads](const wchar_t* pszPath, CMetaData& meta) {
        ++nReads;
        return meta.FromFile(pszPath);
    };
    const std::wstring szIndex = Wide(dir.File("PhotoScan.db"));
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        CPhotoScanThread scan(nullptr, &services, &cache);
        scan.SetSearchPaths({Wide(szRoot + "/")});
        scan.SetIndexLoader([&](CPhotoCache& c) { return c.LoadFromFile(szIndex); });
        scan.SetMetaReader(fnCounting);
        nReads = 0;
        scan.Entry();
        EXPECT_EQ(scan.GetState(), CPhotoScanThread::STATE_DONE);
        if (nPass == 0)
            EXPECT_GT(nReads, 20);
        else
            EXPECT_EQ(nReads, 0) << "an unchanged tree reads no metadata";
    }
    // Apple_iPhone_4.jpg's position, as the manifest gives it: 41 deg 51' 10.80" N, 12 deg 29' 19.80" E.
    PHOTO_DATA head;
    ASSERT_TRUE(cache.GetPhotoData(Wide(szRoot + "/Apple_iPhone_4.jpg").c_str(), head));
    EXPECT_NEAR(head.dLatitude, 41.853, 1e-6);
    EXPECT_NEAR(head.dLongitude, -12.48883333, 1e-6);
    EXPECT_STREQ(head.szMake, "Apple");
    CPhotoCache reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(szIndex));
    ASSERT_EQ(reloaded.GetBufLen(), cache.GetBufLen());
    EXPECT_EQ(std::memcmp(reloaded.GetData(), cache.GetData(), cache.GetBufLen()), 0);
}
