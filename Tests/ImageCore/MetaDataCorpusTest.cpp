// The photo summary of every JPEG, TIFF and camera raw file of the shared corpus against the reference values
// of its MANIFEST.tsv (Make, Model, Orientation, DateTimeOriginal, GPS present), and the size of every picture of
// every format, damaged files included (which only have to be survived). Skips when the corpus is absent.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MakerNote.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Tests/Common/CorpusManifest.h"
#include "Tests/Common/TestEnv.h"

namespace
{
using namespace CorpusManifest;

std::string Narrow(const VAR_STR& str)
{
    std::string sz;
    if (str.m_pStr)
        for (const wchar_t* p = str.m_pStr; *p; ++p)
            sz += static_cast<char>(*p < 128 ? *p : '?');
    return CorpusManifest::Trim(sz);
}

std::string DateText(const _SYSTEMTIME& t)
{
    if (t.wYear == 0)
        return std::string();
    char sz[32];
    snprintf(sz, sizeof(sz), "%04d:%02d:%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
    return sz;
}
} // namespace

TEST(MetaDataCorpus, SummaryAgreesWithTheManifest)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "corpus absent";
    std::vector<CRow> rgRows = CorpusManifest::Read();
    ASSERT_FALSE(rgRows.empty());
    int nCompared = 0;
    for (const CRow& row : rgRows)
    {
        std::string szFile = TestEnv::CorpusDir() + "/" + row.Path();
        std::wstring szWide(szFile.begin(), szFile.end());
        int nType = GetImageFileType(szWide.c_str());
        if (nType != IMAGE_TYPE_JPEG && nType != IMAGE_TYPE_TIFF && nType != IMAGE_TYPE_RAW)
            continue;
        SCOPED_TRACE(row.Path());
        const std::string szMake = Text(row.Field("Make"));
        const std::string szModel = Text(row.Field("Model"));
        const std::string szDate = Text(row.Field("DateTimeOriginal"));
        // No orientation in the manifest is the summary's "none", 0.
        const int nOrientation = CorpusManifest::Orientation(row.Field("Orientation"), /*nAbsent=*/0);
        const bool bManifestGps = CorpusManifest::IsYes(row.Field("GPS"));
        CMetaData meta;
        bool bRead = meta.FromFile(szWide.c_str());
        // Malformed files only have to be survived.
        if (row.IsUnder({"broken"}))
            continue;
        unsigned uSkip = MetaDataSkippedFields(row.Path());
        if (uSkip == F_ALL)
            continue;
        if (uSkip == F_UNREAD || !bRead)
        {
            EXPECT_EQ(bRead, uSkip != F_UNREAD);
            continue;
        }
        const CMetaData::EXIF_INFO& info = meta.m_Info;
        if (!(uSkip & F_MAKE))
            EXPECT_EQ(Narrow(info.m_strMake), szMake);
        if (!(uSkip & F_MODEL))
            EXPECT_EQ(Narrow(info.m_strModel), szModel);
        if (!(uSkip & F_ORIENTATION) && nType != IMAGE_TYPE_RAW)
            EXPECT_EQ(meta.m_nOrientation, nOrientation);
        if (!(uSkip & F_DATE))
            EXPECT_EQ(DateText(info.m_DateTimeOriginal), szDate);
        if (!(uSkip & F_GPS) && info.m_Latitude[0].nDenominator != 0)
            EXPECT_TRUE(bManifestGps) << "a position the manifest does not know";
        ++nCompared;
    }
    EXPECT_GT(nCompared, 150);
}

// Every maker note of the corpus's cameras parses inside a block of exactly its size (the sanitizer build catches
// any read past it).
TEST(MetaDataCorpus, MakerNotesParseInsideTheirBuffer)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "corpus absent";
    int nNotes = 0;
    for (const CRow& row : CorpusManifest::Read())
    {
        std::string szFile = TestEnv::CorpusDir() + "/" + row.Path();
        std::wstring szWide(szFile.begin(), szFile.end());
        int nType = GetImageFileType(szWide.c_str());
        if (nType != IMAGE_TYPE_JPEG && nType != IMAGE_TYPE_TIFF)
            continue;
        CMetaData meta;
        if (!meta.FromFile(szWide.c_str()))
            continue;
        for (const auto& pItem : meta.m_rgpItems)
        {
            if (pItem->m_nTag != 37500)
                continue;
            SCOPED_TRACE(row.Path());
            std::vector<unsigned char> rgNote(pItem->GetData(), pItem->GetData() + pItem->m_nSize);
            rgNote.shrink_to_fit();
            SHORTNUM iso;
            ParseMakerNoteIso(rgNote.empty() ? nullptr : rgNote.data(), static_cast<int>(rgNote.size()), iso);
            ++nNotes;
        }
    }
    EXPECT_GT(nNotes, 20);
}

namespace
{
// Manifest kinds whose "detected" field gives the picture's own size.
bool IsPictureKind(const std::string& szKind)
{
    for (const char* psz : {"bmp", "gif", "jpeg", "png", "tiff", "tga", "pcx", "exif"})
        if (szKind == psz)
            return true;
    return false;
}
} // namespace

// Both readers that measure a file (the full one and the light one) run over every file of every format. Readable
// pictures come out at the size their manifest gives; damaged ones only have to be survived, each within the
// limits the size probes hold them to (the sanitizer build catches any read outside a buffer).
TEST(MetaDataCorpus, EveryPictureIsMeasuredAtItsManifestSize)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "corpus absent";
    int nMeasured = 0;
    for (const CRow& row : CorpusManifest::Read())
    {
        SCOPED_TRACE(row.Path());
        std::string szFile = TestEnv::CorpusDir() + "/" + row.Path();
        std::wstring szWide(szFile.begin(), szFile.end());
        CMetaData meta;
        const bool bRead = meta.FromFile(szWide.c_str());
        CMetaData quick;
        bool bRaw = false;
        const bool bQuick = quick.QuickLoad(szWide.c_str(), bRaw);
        uint32_t nWidth = 0, nHeight = 0;
        if (row.Field("expect") != "ok" || !IsPictureKind(row.Field("kind")) ||
            !CorpusManifest::Size(row.Field("detected"), nWidth, nHeight) ||
            MetaDataSkippedFields(row.Path()) == F_UNREAD)
            continue;
        EXPECT_TRUE(bRead);
        EXPECT_TRUE(bQuick);
        EXPECT_EQ(meta.m_Info.m_nWidth, nWidth & 0xFFFF);
        EXPECT_EQ(meta.m_Info.m_nHeight, nHeight & 0xFFFF);
        EXPECT_EQ(quick.m_Info.m_nWidth, nWidth & 0xFFFF);
        EXPECT_EQ(quick.m_Info.m_nHeight, nHeight & 0xFFFF);
        ++nMeasured;
    }
    EXPECT_GT(nMeasured, 600);
}
