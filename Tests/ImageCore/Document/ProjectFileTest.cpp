// Project file framing, the refusal of damaged projects with their reasons, and the temp-name seam.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <sys/stat.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/ProjectFile.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

namespace
{
// These tests save small documents with WriteProjectFile and load them again with ReadProjectFile,
// whose callback takes over at the metadata block. The round-trip tests check that the item count,
// the block and the layers survive and that a failed save leaves the old file as it was. The
// damage tests write a known two-layer file, change bytes at computed offsets and expect one
// particular DOC_DAMAGE reason with an empty document, so the offset constants must match the
// written layout. The TempName tests cover the names given to temp files and the replaceable namer
// behind them.
void OneLayerDoc(COVDoc& doc)
{
    auto img = TestImages::Ramp16(5, 4);
    ASSERT_EQ(doc.AddImageLayer(img.get(), L"bg", -1), 1);
}
} // namespace

TEST(ProjectFile, MetadataBlockFollowsTheStream)
{
    CTempDir dir;
    const std::string szPath = dir.File("a.ovoc");
    COVDoc doc;
    OneLayerDoc(doc);
    // The count 2 and the single word written here are independent: the project file carries the
    // count to the reader's callback, and what the block holds is up to the two callbacks.
    ASSERT_TRUE(WriteProjectFile(szPath.c_str(), &doc, 2, [](FILE* f) { return StreamIo::WriteU32(f, 0xABCD1234); }));
    COVDoc back;
    uint32_t nItems = 0, nValue = 0;
    ASSERT_TRUE(ReadProjectFile(szPath.c_str(), &back, [&](FILE* f, uint32_t n) {
        nItems = n;
        return StreamIo::ReadU32(f, &nValue);
    }));
    EXPECT_EQ(nItems, 2u);
    EXPECT_EQ(nValue, 0xABCD1234u);
    EXPECT_EQ(back.GetLayerCount(), 1);
}

TEST(ProjectFile, NoMetadataMeansNoBlockIsRead)
{
    CTempDir dir;
    const std::string szPath = dir.File("b.ovoc");
    COVDoc doc;
    OneLayerDoc(doc);
    ASSERT_TRUE(WriteProjectFile(szPath.c_str(), &doc, 0, nullptr));
    std::vector<uint8_t> rg;
    ASSERT_TRUE(ReadFileBytes(szPath.c_str(), 1 << 20, rg));
    // The OR is 0 only if all four count bytes are 0, so the check does not depend on byte order.
    EXPECT_EQ(rg[0] | rg[1] | rg[2] | rg[3], 0);
    bool bCalled = false;
    COVDoc back;
    // The assignment also returns true, so a wrongly called callback would not fail the read; only
    // bCalled shows it.
    ASSERT_TRUE(ReadProjectFile(szPath.c_str(), &back, [&](FILE*, uint32_t) { return bCalled = true; }));
    EXPECT_FALSE(bCalled);
}

TEST(ProjectFile, FailedSaveLeavesTheOldFileWhole)
{
    CTempDir dir;
    const std::string szPath = dir.File("c.ovoc");
    COVDoc doc;
    OneLayerDoc(doc);
    ASSERT_TRUE(WriteProjectFile(szPath.c_str(), &doc, 0, nullptr));
    std::vector<uint8_t> rgBefore, rgAfter;
    ASSERT_TRUE(ReadFileBytes(szPath.c_str(), 1 << 20, rgBefore));
    // The width is stored in 16 bits, which end at 65535, so 70000 makes the second save to the
    // same path fail.
    doc.m_sizeCavas.width = 70000; // beyond the stream's limits
    EXPECT_FALSE(WriteProjectFile(szPath.c_str(), &doc, 0, nullptr));
    ASSERT_TRUE(ReadFileBytes(szPath.c_str(), 1 << 20, rgAfter));
    EXPECT_EQ(rgBefore, rgAfter);
}

TEST(TempName, NamesAreUniqueInOnePrivateFolder)
{
    std::set<std::wstring> names;
    for (int i = 0; i < 5; ++i)
    {
        wchar_t szName[512];
        ASSERT_TRUE(GetTempFileName(szName, 512, L"his"));
        const std::wstring sz(szName);
        EXPECT_TRUE(names.insert(sz).second) << "two names within one second differ";
        // rfind with position 0 can match only at the start, so a result of 0 means that the name
        // begins with the folder and the prefix.
        EXPECT_EQ(sz.rfind(DefaultTempFolder() + L"/his", 0), 0u);
        // ".ovtmp" is six characters long, hence the 6.
        EXPECT_EQ(sz.substr(sz.size() - 6), L".ovtmp");
    }
    const std::wstring szWideFolder = DefaultTempFolder();
    const std::string szFolder(szWideFolder.begin(), szWideFolder.end());
    struct stat st;
    ASSERT_EQ(stat(szFolder.c_str(), &st), 0);
    // The mask drops the file type bits; 0700 leaves the folder to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    wchar_t szShort[8];
    // "/his" and ".ovtmp" alone take ten characters, so eight can't hold a name and the call must
    // fail instead of cutting it.
    EXPECT_FALSE(GetTempFileName(szShort, 8, L"his"));
}

TEST(TempName, SeamRoutesToTheInstalledNamer)
{
    struct CFixed : ITempFileNamer
    {
        bool GetTempFileName(wchar_t* pszOut, int nOutLen, const wchar_t*) override
        {
            wcsncpy(pszOut, L"/fixed", size_t(nOutLen));
            return true;
        }
    } fixed;
    SetTempFileNamer(&fixed);
    wchar_t sz[64];
    // EXPECT and not ASSERT, because a return here would skip the reset below and leave a pointer
    // to the dead local object installed.
    EXPECT_TRUE(GetTempFileName(sz, 64, L"x"));
    // The namer is shared by later callers and fixed lives on this stack frame, so it is removed
    // before the test ends.
    SetTempFileNamer(nullptr);
    EXPECT_STREQ(sz, L"/fixed");
}

// ---- damaged projects ----

namespace
{
using Bytes = std::vector<uint8_t>;

// The sizes are constants because the byte offsets below are computed from them.
constexpr uint32_t BACK_SIDE = 48;
constexpr uint32_t TOP_WIDTH = 20, TOP_HEIGHT = 10;
// Byte offsets in a project file: the metadata count, then the document head and path.
constexpr size_t AT_HEAD = 4;
// With two layers this byte holds 2, so the cases' ++ makes it 3 and their -- makes it 1.
constexpr size_t AT_LAYER_COUNT = AT_HEAD + 2;
// Two bytes each: the width at 10 and the height at 12, which the cases reach as AT_WIDTH + 2.
constexpr size_t AT_WIDTH = AT_HEAD + 6;
constexpr size_t AT_FIRST_LAYER = AT_HEAD + DOC_HEAD_SIZE + DOC_PATH_BYTES;
// A layer record: class id, head, then the image record (width, height, a 4-byte word a pixel, the alpha flag).
constexpr size_t LayerImageEnd(size_t nStart, uint32_t nWidth, uint32_t nHeight)
{
    // The pixels take 4 * 48 * 48 = 9216 bytes for the background and 4 * 20 * 10 = 800 for the
    // top layer. The result is the offset just behind the alpha flag; an alpha block, if there is
    // one, starts there.
    return nStart + 4 + COVLayer::HEAD_SIZE + 4 + 4 * size_t(nWidth) * nHeight + 1;
}
// The background is opaque and so has no alpha block, which is why the second record starts right
// behind the first one's flag.
constexpr size_t AT_SECOND_LAYER = LayerImageEnd(AT_FIRST_LAYER, BACK_SIDE, BACK_SIDE);
// The second layer's alpha block: its 8-byte length, then the zlib stream.
constexpr size_t AT_ALPHA_BLOCK = LayerImageEnd(AT_SECOND_LAYER, TOP_WIDTH, TOP_HEIGHT);

// An opaque 48x48 background and a half-transparent 20x10 layer above it (its alpha goes in a zlib block).
void TwoLayerDoc(COVDoc& doc)
{
    auto back = TestImages::Ramp16(BACK_SIDE, BACK_SIDE);
    // The fixed seed gives the same pixels, and so the same compressed alpha, on each run.
    auto top = TestImages::Noise16(TOP_WIDTH, TOP_HEIGHT, /*nSeed=*/7, /*bNoisyAlpha=*/true);
    ASSERT_EQ(doc.AddImageLayer(back.get(), L"back", -1), 1);
    ASSERT_EQ(doc.AddImageLayer(top.get(), L"top", -1), 2);
}

void AddItem(CMetaData& meta, uint32_t nTag, const char* pszText)
{
    auto p = std::make_shared<CMetaDataItem>();
    p->m_nTag = nTag;
    p->m_nFormat = 2;
    p->m_nType = MetaTypeOfExifFormat(2);
    // The length counts the closing null, as EXIF text (format 2) does: "Maker" is stored as 6
    // bytes.
    ASSERT_TRUE(p->SetValue(pszText, unsigned(std::strlen(pszText) + 1)));
    meta.m_rgpItems.push_back(p);
}

// Saves the document and returns the bytes of the file. Without metadata the count is 0, and the
// lambda, which would dereference the null pMeta, relies on not being called then. Checks are
// EXPECT because ASSERT can't be used in a function that returns a value.
Bytes ProjectBytes(COVDoc& doc, CMetaData* pMeta, const CTempDir& dir)
{
    const std::string szPath = dir.File("written.ovoc");
    const uint32_t nItems = pMeta ? uint32_t(pMeta->m_rgpItems.size()) : 0;
    EXPECT_TRUE(WriteProjectFile(szPath.c_str(), &doc, nItems, [&](FILE* f) { return pMeta->Serialize(f, false); }));
    Bytes rg;
    EXPECT_TRUE(ReadFileBytes(szPath.c_str(), 1 << 24, rg));
    return rg;
}

// Reads the bytes as the main window does (the metadata block into its own store).
DOC_DAMAGE ReadBack(const Bytes& rg, const CTempDir& dir, COVDoc& doc, CMetaData& meta)
{
    const std::string szPath = dir.File("read.ovoc");
    FILE* pFile = std::fopen(szPath.c_str(), "wb");
    // Holds for the empty file case too, where 0 bytes are asked for and 0 written.
    EXPECT_TRUE(pFile && std::fwrite(rg.data(), 1, rg.size(), pFile) == rg.size());
    if (pFile)
        std::fclose(pFile);
    DOC_DAMAGE eDamage = DOC_DAMAGE::None;
    const bool bRead = ReadProjectFile(
        szPath.c_str(), &doc, [&](FILE* f, uint32_t n) { return meta.ReadItems(f, n); }, &eDamage);
    // The result and the reason must agree: true comes with None, and false with some other value.
    EXPECT_EQ(bRead, eDamage == DOC_DAMAGE::None);
    return eDamage;
}

// One row of the damage table: the harm is applied to a fresh copy of the written bytes, and the
// reader must give exactly the expected reason.
struct DAMAGE_CASE
{
    const char* pszWhy;
    bool bWithMeta;                     // the file carries two metadata items
    std::function<void(Bytes&)> fnHarm; // what happens to the written bytes
    DOC_DAMAGE eExpected;
};

// Overwrites two bytes in place without growing the buffer, so n + 1 must lie inside it.
void PutU16At(Bytes& rg, size_t n, uint16_t v)
{
    StreamIo::PutU16(&rg[n], v);
}
} // namespace

TEST(ProjectFileDamage, EachKindIsRefusedWithItsReason)
{
    // The same harm can give different reasons depending on what follows the layers. With a count
    // one too low, the second layer is left over as LayerCount in a plain file, but is taken for
    // items and refused as Metadata when a metadata block is expected. The rows that cut or change
    // the end of a plain file hit the alpha block, since that block comes last there.
    const DAMAGE_CASE rgCases[] = {
        {"canvas 0x0", false, [](Bytes& rg) { PutU16At(rg, AT_WIDTH, 0), PutU16At(rg, AT_WIDTH + 2, 0); },
         DOC_DAMAGE::Canvas},
        {"canvas 0 wide", true, [](Bytes& rg) { PutU16At(rg, AT_WIDTH, 0); }, DOC_DAMAGE::Canvas},
        {"canvas 65535x65535 over a 48x48 layer", false,
         [](Bytes& rg) { PutU16At(rg, AT_WIDTH, 65535), PutU16At(rg, AT_WIDTH + 2, 65535); }, DOC_DAMAGE::Canvas},
        {"canvas one past the limit", false, [](Bytes& rg) { PutU16At(rg, AT_WIDTH + 2, 20001); },
         DOC_DAMAGE::Canvas},
        {"layer count one more, nothing behind", false, [](Bytes& rg) { ++rg[AT_LAYER_COUNT]; },
         DOC_DAMAGE::LayerCount},
        {"layer count one less, a layer left behind", false, [](Bytes& rg) { --rg[AT_LAYER_COUNT]; },
         DOC_DAMAGE::LayerCount},
        {"layer count one less, read as metadata", true, [](Bytes& rg) { --rg[AT_LAYER_COUNT]; },
         DOC_DAMAGE::Metadata},
        {"layer count one more, metadata read as a layer", true, [](Bytes& rg) { ++rg[AT_LAYER_COUNT]; },
         DOC_DAMAGE::Record},
        {"layer count 0", false, [](Bytes& rg) { rg[AT_LAYER_COUNT] = 0; }, DOC_DAMAGE::NoLayer},
        {"cut inside the path", false, [](Bytes& rg) { rg.resize(AT_FIRST_LAYER - 100); }, DOC_DAMAGE::Cut},
        {"cut inside the second layer's class", false, [](Bytes& rg) { rg.resize(AT_SECOND_LAYER + 2); },
         DOC_DAMAGE::Cut},
        // The pixel words must all be in the file before the layer is made.
        {"cut inside the first layer's pixels", false, [](Bytes& rg) { rg.resize(AT_SECOND_LAYER - 100); },
         DOC_DAMAGE::Record},
        {"cut inside the last layer's alpha block", false, [](Bytes& rg) { rg.resize(rg.size() - 5); },
         DOC_DAMAGE::Record},
        {"document head check byte", false, [](Bytes& rg) { rg[AT_HEAD + 1] ^= 0x01; }, DOC_DAMAGE::Head},
        {"layer head check byte", false, [](Bytes& rg) { rg[AT_SECOND_LAYER + 4 + 1] ^= 0x01; },
         DOC_DAMAGE::Record},
        {"unknown layer class", false, [](Bytes& rg) { rg[AT_SECOND_LAYER] ^= 0x40; }, DOC_DAMAGE::Record},
        // The last four bytes of a zlib stream are its Adler-32: the inflated alpha no longer matches it.
        {"alpha block's Adler-32", false, [](Bytes& rg) { rg[rg.size() - 1] ^= 0x01; }, DOC_DAMAGE::Record},
        {"alpha block's length", false, [](Bytes& rg) { rg[AT_ALPHA_BLOCK] ^= 0x02; }, DOC_DAMAGE::Record},
        {"metadata cut short", true, [](Bytes& rg) { rg.resize(rg.size() - 3); }, DOC_DAMAGE::Metadata},
        {"metadata count one more", true, [](Bytes& rg) { ++rg[0]; }, DOC_DAMAGE::Metadata},
        {"metadata count one less", true, [](Bytes& rg) { --rg[0]; }, DOC_DAMAGE::Metadata},
        {"bytes added behind the metadata", true, [](Bytes& rg) { rg.push_back(0); }, DOC_DAMAGE::Metadata},
        {"empty file", false, [](Bytes& rg) { rg.clear(); }, DOC_DAMAGE::Head},
    };
    CTempDir dir;
    COVDoc doc;
    TwoLayerDoc(doc);
    CMetaData meta;
    AddItem(meta, 271, "Maker");
    AddItem(meta, 272, "Model");
    const Bytes rgPlain = ProjectBytes(doc, nullptr, dir);
    const Bytes rgWithMeta = ProjectBytes(doc, &meta, dir);
    // Checks the offset constants against a real file before any byte is harmed. The alpha length
    // is 64 bits, low word first, and the block must end exactly at the end of the file; otherwise
    // the rows would harm other fields than they name.
    ASSERT_EQ(rgPlain.size(), AT_ALPHA_BLOCK + 8 + (uint64_t(StreamIo::GetU32(&rgPlain[AT_ALPHA_BLOCK + 4])) << 32 | StreamIo::GetU32(&rgPlain[AT_ALPHA_BLOCK])))
        << "the offsets this table uses";
    for (const DAMAGE_CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        // A copy, so that no row sees the harm of an earlier one.
        Bytes rg = c.bWithMeta ? rgWithMeta : rgPlain;
        c.fnHarm(rg);
        COVDoc back;
        CMetaData metaBack;
        EXPECT_EQ(ReadBack(rg, dir, back, metaBack), c.eExpected);
        // Holds even where the damage sits in the second layer or the metadata, after a sound
        // first layer.
        EXPECT_EQ(back.GetLayerCount(), 0) << "nothing half-read is left";
    }
}

TEST(ProjectFileDamage, AProjectWithoutALayerIsRefused)
{
    CTempDir dir;
    COVDoc doc;
    // No layer sets the canvas size here, so it is given by hand; a 0x0 canvas has its own reason,
    // Canvas, and this test is after NoLayer.
    doc.m_sizeCavas = CSizeI(48, 48);
    const Bytes rg = ProjectBytes(doc, nullptr, dir);
    COVDoc back;
    CMetaData meta;
    EXPECT_EQ(ReadBack(rg, dir, back, meta), DOC_DAMAGE::NoLayer);
}

TEST(ProjectFileDamage, UndamagedProjectsOpenBitForBit)
{
    CTempDir dir;
    COVDoc doc;
    TwoLayerDoc(doc);
    CMetaData meta;
    AddItem(meta, 271, "Maker");
    // The cast gives both list elements the same pointer type, which the deduced initializer list
    // needs.
    for (CMetaData* pMeta : {static_cast<CMetaData*>(nullptr), &meta})
    {
        SCOPED_TRACE(pMeta ? "with metadata" : "without metadata");
        const Bytes rg = ProjectBytes(doc, pMeta, dir);
        COVDoc back;
        CMetaData metaBack;
        ASSERT_EQ(ReadBack(rg, dir, back, metaBack), DOC_DAMAGE::None);
        ASSERT_EQ(back.GetLayerCount(), 2);
        EXPECT_EQ(metaBack.m_rgpItems.size(), pMeta ? 1u : 0u);
        // What was read writes the same bytes again: every layer, id and item came back as stored.
        EXPECT_EQ(ProjectBytes(back, pMeta ? &metaBack : nullptr, dir), rg);
    }
}

TEST(ProjectFileDamage, APanoramaWiderThanTheLimitOpens)
{
    CTempDir dir;
    COVDoc doc;
    // A width of 20001 over a 48-pixel layer is refused as Canvas, yet 20100 must open here
    // because the layer itself is that wide.
    auto wide = TestImages::Flat16(20100, 2, CPixel16(1000, 2000, 3000, 65535));
    ASSERT_EQ(doc.AddImageLayer(wide.get(), L"wide", -1), 1);
    const Bytes rg = ProjectBytes(doc, nullptr, dir);
    COVDoc back;
    CMetaData meta;
    EXPECT_EQ(ReadBack(rg, dir, back, meta), DOC_DAMAGE::None);
    EXPECT_EQ(back.m_sizeCavas.width, 20100);
}
