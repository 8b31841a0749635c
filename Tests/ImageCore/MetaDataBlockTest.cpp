// The metadata block that ends a project file: its record layout, the round trip, blocks cut off or claiming
// oversize values, and an object read from a block writing its EXIF into a JPEG, also when memory runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <libexif/exif-data.h>
#include <libexif/exif-mem.h>

#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"

namespace
{
using Bytes = std::vector<unsigned char>;

std::shared_ptr<CMetaDataItem> Item(uint32_t nTag, uint16_t nFormat, const Bytes& rgValue)
{
    auto pItem = std::make_shared<CMetaDataItem>();
    pItem->m_nTag = nTag;
    pItem->m_nFormat = nFormat;
    pItem->m_nType = MetaTypeOfExifFormat(nFormat);
    pItem->SetValue(rgValue.data(), static_cast<unsigned>(rgValue.size()));
    return pItem;
}

Bytes Text(const char* psz)
{
    return Bytes(psz, psz + strlen(psz) + 1);
}

// Items of a typical photo, one of them longer than the inline buffer.
void FillItems(CMetaData& meta)
{
    meta.m_rgpItems = {Item(271, 2, Text("Halvic")), Item(274, 3, Bytes{6, 0}),
                       Item(33434, 5, Bytes{1, 0, 0, 0, 125, 0, 0, 0}), Item(37500, 7, Bytes(300, 0x5A)),
                       Item(53089, 2, Text("sea sunset"))};
    meta.UpdateExifFromMeta();
}

Bytes WriteBlock(CMetaData& meta)
{
    FILE* pFile = tmpfile();
    EXPECT_TRUE(meta.Serialize(pFile, false));
    long nSize = ftell(pFile);
    Bytes rg(static_cast<size_t>(nSize));
    rewind(pFile);
    EXPECT_EQ(fread(rg.data(), 1, rg.size(), pFile), rg.size());
    fclose(pFile);
    return rg;
}

void ReadBlock(CMetaData& meta, const Bytes& rg)
{
    FILE* pFile = tmpfile();
    if (!rg.empty())
        fwrite(rg.data(), 1, rg.size(), pFile);
    rewind(pFile);
    EXPECT_TRUE(meta.Serialize(pFile, true));
    fclose(pFile);
}

// An EXIF allocator whose allocation number g_nFailAt (counted from 0 in g_nCalls) fails, as a short spell of
// memory shortage does; g_bFailed tells whether that allocation came. Memory comes zeroed, as libexif's default.
int g_nFailAt = -1;
int g_nCalls = 0;
bool g_bFailed = false;

bool Grant()
{
    if (g_nCalls++ != g_nFailAt)
        return true;
    g_bFailed = true;
    return false;
}

void* RationedAlloc(ExifLong nSize)
{
    return Grant() ? calloc(nSize, 1) : nullptr;
}

void* RationedRealloc(void* p, ExifLong nSize)
{
    return Grant() ? realloc(p, nSize) : nullptr;
}

void PlainFree(void* p)
{
    free(p);
}

// The items of meta that the JPEG file at szPath does not hold with the same bytes.
std::vector<uint32_t> ItemsMissingFrom(const std::wstring& szPath, const CMetaData& meta)
{
    CMetaData written;
    std::vector<uint32_t> rgMissing;
    const bool bRead = written.FromFile(szPath.c_str());
    for (const auto& pItem : meta.m_rgpItems)
    {
        auto it = std::find_if(written.m_rgpItems.begin(), written.m_rgpItems.end(),
                               [&](const auto& p) { return p->m_nTag == pItem->m_nTag; });
        if (!bRead || it == written.m_rgpItems.end() || (*it)->m_nSize != pItem->m_nSize ||
            std::memcmp((*it)->GetData(), pItem->GetData(), pItem->m_nSize) != 0)
            rgMissing.push_back(pItem->m_nTag);
    }
    return rgMissing;
}

uint32_t U32At(const Bytes& rg, size_t n)
{
    return rg[n] | rg[n + 1] << 8 | rg[n + 2] << 16 | static_cast<uint32_t>(rg[n + 3]) << 24;
}
} // namespace

TEST(MetaDataBlock, RecordLayoutIsLittleEndianAndPacked)
{
    CMetaData meta;
    meta.m_rgpItems = {Item(0x010F, 2, Text("Ab"))};
    Bytes rg = WriteBlock(meta);
    ASSERT_EQ(rg.size(), 18u + 3);
    EXPECT_EQ(U32At(rg, 0), 0x010Fu);     // tag
    EXPECT_EQ(U32At(rg, 4), MDT_ASCII);   // kind of value
    EXPECT_EQ(rg[8] | rg[9] << 8, 2);     // EXIF format
    EXPECT_EQ(U32At(rg, 10), 3u);         // count
    EXPECT_EQ(U32At(rg, 14), 3u);         // length
    EXPECT_EQ(memcmp(rg.data() + 18, "Ab", 3), 0);
}

TEST(MetaDataBlock, RoundTripKeepsEveryItemAndTheSummary)
{
    CMetaData meta;
    FillItems(meta);
    Bytes rg = WriteBlock(meta);
    CMetaData back;
    ReadBlock(back, rg);
    ASSERT_EQ(back.m_rgpItems.size(), meta.m_rgpItems.size());
    for (size_t i = 0; i < meta.m_rgpItems.size(); ++i)
    {
        SCOPED_TRACE(i);
        const CMetaDataItem& a = *meta.m_rgpItems[i];
        const CMetaDataItem& b = *back.m_rgpItems[i];
        EXPECT_EQ(a.m_nTag, b.m_nTag);
        EXPECT_EQ(a.m_nType, b.m_nType);
        EXPECT_EQ(a.m_nFormat, b.m_nFormat);
        EXPECT_EQ(a.m_nCount, b.m_nCount);
        ASSERT_EQ(a.m_nSize, b.m_nSize);
        EXPECT_EQ(memcmp(a.GetData(), b.GetData(), a.m_nSize), 0);
    }
    EXPECT_EQ(std::wstring(back.m_Info.m_strMake.m_pStr), L"Halvic");
    EXPECT_EQ(back.m_nOrientation, 6);
    EXPECT_EQ(back.m_Info.m_ExposureTime.nDenominator, 125);
    EXPECT_EQ(back.m_nMetaSize, meta.m_nMetaSize);
    EXPECT_EQ(back.m_pExifData, nullptr);
    EXPECT_EQ(WriteBlock(back), rg) << "writing what was read gives the same block";
}

TEST(MetaDataBlock, CutOrOversizeRecordsKeepTheEarlierOnes)
{
    CMetaData meta;
    FillItems(meta);
    Bytes rgWhole = WriteBlock(meta);
    const size_t nLastSize = 18 + 11; // keyword record: "sea sunset" and its 0 byte
    const size_t nLastStart = rgWhole.size() - nLastSize;
    struct CUT_CASE
    {
        const char* pszName;
        size_t nKeep;
        size_t nItems;
    };
    const CUT_CASE rgCases[] = {
        {"empty block", 0, 0},
        {"cut after the type field of the last record", nLastStart + 8, 4},
        {"cut inside the tag field", nLastStart + 2, 4},
        {"cut inside the length field", nLastStart + 16, 4},
        {"cut inside the value", nLastStart + 20, 4},
        {"cut at a record boundary", nLastStart, 4},
        {"whole", rgWhole.size(), 5},
    };
    for (const CUT_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CMetaData back;
        back.m_rgpItems = {Item(1, 2, Text("stale"))}; // reading starts from an empty list
        ReadBlock(back, Bytes(rgWhole.begin(), rgWhole.begin() + c.nKeep));
        EXPECT_EQ(back.m_rgpItems.size(), c.nItems);
        if (c.nItems >= 4)
            EXPECT_EQ(back.m_Info.m_ExposureTime.nDenominator, 125);
    }
    // A record claiming more than one EXIF value can hold ends the block without allocating it.
    Bytes rgHuge(rgWhole.begin(), rgWhole.begin() + nLastStart + 14);
    for (int i = 0; i < 4; ++i)
        rgHuge.push_back(0xFF);
    rgHuge.resize(rgHuge.size() + 64, 0);
    CMetaData huge;
    ReadBlock(huge, rgHuge);
    EXPECT_EQ(huge.m_rgpItems.size(), 4u);
}

TEST(MetaDataBlock, ObjectReadFromABlockStillWritesItsExif)
{
    CMetaData meta;
    FillItems(meta);
    Bytes rg = WriteBlock(meta);
    CMetaData back;
    ReadBlock(back, rg);
    CTempDir dir;
    std::string szPath = dir.File("export.jpg");
    CKitImage img;
    ASSERT_TRUE(img.Create(8, 8, 24, KIT_FORMAT_JPG));
    ASSERT_TRUE(img.Save(szPath.c_str(), KIT_FORMAT_JPG));
    std::wstring szWide(szPath.begin(), szPath.end());
    ASSERT_TRUE(back.SaveAllMetaToFile(szWide.c_str()));
    CMetaData written;
    ASSERT_TRUE(written.FromFile(szWide.c_str()));
    ASSERT_TRUE(written.m_Info.m_strMake.IsValid());
    EXPECT_EQ(std::wstring(written.m_Info.m_strMake.m_pStr), L"Halvic");
    EXPECT_EQ(std::wstring(written.m_Info.m_strKeywords.m_pStr), L"sea sunset");
    EXPECT_EQ(written.m_nOrientation, 6);
    EXPECT_EQ(written.m_Info.m_ExposureTime.nDenominator, 125);
}

TEST(MetaDataBlock, MemoryRunningOutWhileWritingFailsAndLeavesTheFile)
{
    CMetaData source;
    FillItems(source);
    const Bytes rgBlock = WriteBlock(source);
    CTempDir dir;
    const std::string szPath = dir.File("export.jpg");
    CKitImage img;
    ASSERT_TRUE(img.Create(8, 8, 24, KIT_FORMAT_JPG));
    ASSERT_TRUE(img.Save(szPath.c_str(), KIT_FORMAT_JPG));
    const std::wstring szWide(szPath.begin(), szPath.end());
    const Bytes rgBefore = Golden::ReadBytes(szPath);
    ExifMem* pMem = exif_mem_new(RationedAlloc, RationedRealloc, PlainFree);
    ASSERT_NE(pMem, nullptr);

    // Allocation 0, 1, 2, ... of building and writing the EXIF fails in turn, until one past the last. Each run
    // either reports failure and leaves the file's bytes, or writes every item: none is dropped without a word.
    constexpr int MAX_ALLOCATIONS = 1000;
    int nFailures = 0;
    bool bLastWritten = false;
    g_bFailed = true;
    for (int n = 0; n < MAX_ALLOCATIONS && g_bFailed; ++n)
    {
        SCOPED_TRACE(n);
        CMetaData back;
        ReadBlock(back, rgBlock);
        back.m_pItemsMem = pMem;
        g_nCalls = 0;
        g_nFailAt = n;
        g_bFailed = false;
        const bool bWritten = back.SaveAllMetaToFile(szWide.c_str());
        g_nFailAt = -1;
        bLastWritten = bWritten;
        if (bWritten)
        {
            EXPECT_EQ(ItemsMissingFrom(szWide, source), std::vector<uint32_t>());
            std::FILE* pFile = std::fopen(szPath.c_str(), "wb");
            ASSERT_NE(pFile, nullptr);
            ASSERT_EQ(std::fwrite(rgBefore.data(), 1, rgBefore.size(), pFile), rgBefore.size());
            std::fclose(pFile);
        }
        else
        {
            ++nFailures;
            EXPECT_TRUE(g_bFailed) << "failure without a cause";
            ASSERT_EQ(Golden::ReadBytes(szPath), rgBefore) << "a failed write leaves the file as it was";
        }
    }
    exif_mem_unref(pMem);
    EXPECT_FALSE(g_bFailed) << "allocations left untried after " << MAX_ALLOCATIONS;
    // The data object alone takes a dozen allocations and each entry several more.
    EXPECT_GT(nFailures, 20);
    EXPECT_TRUE(bLastWritten) << "written once memory suffices";
}
