// Undo store crash recovery: the stored index rebuilds the last state; hostile indexes fail with nothing changed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Tests/ImageCore/History/HistoryTestSupport.h"

using namespace HistoryTest;

namespace
{
// Crash recovery is played through by writing a store's index to bytes, loading those bytes into a
// second store and letting it rebuild a document from the undo file that the first store still
// keeps. SetUp records four steps, one of each record type, saves the final state in m_last and
// then undoes to step 1, so the stored index has redo entries. Damage is tested at two stages:
// ReadIndex refuses an index with a broken layout, while a well-formed index with bad contents
// loads and fails in RetoreLastToDoc.
class HistoryRecovery : public CHistoryFixture
{
protected:
    std::vector<uint8_t> m_last;

    void SetUp() override
    {
        // The base call installs the temp namer and has to precede Create, which asks for the undo
        // file's name.
        CHistoryFixture::SetUp();
        // Two layers are needed: with a single one, a layer request would be recorded as a whole
        // document and entry 1 would have the wrong type.
        FillDoc(m_doc, 2);
        ASSERT_TRUE(m_his.Create(&m_doc));
        ASSERT_TRUE(m_his.Backup(HIS_TYPE_DOCUMENT, -1, L"hisopen", false, 0, nullptr, 0));
        Paint(*m_doc.GetLayer(1), CRectI(0, 0, 16, 12), 70);
        ASSERT_TRUE(m_his.Backup(HIS_TYPE_LAYER, -1, L"paint", false, 0, nullptr, 0));
        Paint(*m_doc.GetLayer(0), CRectI(2, 2, 6, 5), 71);
        const CRectI rc(2, 2, 6, 5);
        ASSERT_TRUE(m_his.Backup(HIS_TYPE_RECT, 0, L"brush", false, 0, &rc, int(sizeof(rc))));
        m_doc.GetLayer(1)->m_nOpacity = 33;
        // The properties record is the one that carries the current layer, so this change checks
        // that the last entry is replayed too.
        m_doc.m_nCurLayer = 0;
        ASSERT_TRUE(m_his.Backup(HIS_TYPE_PROPERTIES, -1, L"opacity", false, 0, nullptr, 0));
        // Taken before the undo below, as it must describe step 3 and not step 1.
        m_last = Snapshot(m_doc);
        // An undo: recovery still rebuilds the last recorded step.
        ASSERT_TRUE(m_his.Restore(1, true));
    }

    std::vector<uint8_t> Index(const COVHistory& his) const
    {
        CTestStreamFile file;
        EXPECT_TRUE(his.WriteIndex(file.Get()));
        return file.Bytes();
    }
};

// Entry i's stored bytes inside an index.
uint8_t* Entry(std::vector<uint8_t>& rg, size_t i)
{
    // The index starts with the path at four bytes per character, then a 32-bit count, then the
    // entries. Inside an entry the tests below use offset at 128, size at 132, type at 136, layer
    // id at 140 and the rectangle's x at 148 and width at 156.
    return rg.data() + 4 * HIS_PATH_LEN + 4 + i * HIS_HEAD_SIZE;
}
} // namespace

TEST_F(HistoryRecovery, StoredIndexRebuildsTheLastState)
{
    const std::vector<uint8_t> rgIndex = Index(m_his);
    EXPECT_EQ(rgIndex.size(), 4 * size_t(HIS_PATH_LEN) + 4 + 4 * HIS_HEAD_SIZE);

    COVHistory his;
    CFakePanel panel;
    his.m_pPage = &panel;
    CTestStreamFile file(rgIndex);
    ASSERT_TRUE(his.ReadIndex(file.Get()));
    EXPECT_STREQ(his.m_szFileName, m_his.m_szFileName);
    ASSERT_EQ(his.m_rgHeads.size(), 4u);
    COVDoc doc;
    ASSERT_TRUE(his.RetoreLastToDoc(&doc));
    EXPECT_EQ(Snapshot(doc), m_last);
    EXPECT_EQ(his.m_pDoc, &doc);
    // Recovery ends at the last entry, although the store that wrote the index stood at step 1.
    EXPECT_EQ(his.m_nCurStep, 3);
    EXPECT_EQ(doc.m_bChanged, 1);
    EXPECT_EQ(panel.nCalls, 1);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(his.m_rgHeads[i].szName, m_his.m_rgHeads[i].szName);
        EXPECT_EQ(std::memcmp(his.m_rgHeads[i].rgParam, m_his.m_rgHeads[i].rgParam, HIS_PARAM_BYTES), 0);
    }
    // The recovered store goes on recording behind the last step.
    ASSERT_TRUE(his.Backup(HIS_TYPE_PROPERTIES, -1, L"more", false, 0, nullptr, 0));
    EXPECT_EQ(his.m_rgHeads[4].uOffset, his.m_rgHeads[3].uOffset + his.m_rgHeads[3].uSize);
    // Step 4 is already current and would be skipped, so going to step 0 first forces a real
    // replay.
    ASSERT_TRUE(his.Restore(0, true));
    ASSERT_TRUE(his.Restore(4, true));
    EXPECT_EQ(Snapshot(doc), m_last);
}

TEST_F(HistoryRecovery, HostileEntriesFailWithNothingChanged)
{
    const std::vector<uint8_t> rgGood = Index(m_his);
    using StreamIo::PutU32;
    struct Case
    {
        const char* pszWhy;
        // The lambdas capture nothing and so convert to this plain function pointer; the folder is
        // passed in for the cases that build a path.
        void (*fnSpoil)(std::vector<uint8_t>&, const std::string&);
    };
    // The recorded rectangle is 2,2 with 6 x 5 on a 16 x 12 layer. Moving x to 14 makes it end at
    // 20, past the edge, while a width of 5 stays inside but disagrees with the record.
    const Case rgCases[] = {
        {"offset past the end", [](std::vector<uint8_t>& rg, const std::string&) { PutU32(Entry(rg, 2) + 128, 1u << 30); }},
        {"size past the end", [](std::vector<uint8_t>& rg, const std::string&) { PutU32(Entry(rg, 3) + 132, 0xFFFFFFF0u); }},
        {"offset and size wrapping", [](std::vector<uint8_t>& rg, const std::string&) {
             // 0xFFFFFF00 + 0x200 is 0x100 in 32 bits, an end that would seem to lie within the
             // file.
             PutU32(Entry(rg, 1) + 128, 0xFFFFFF00u);
             PutU32(Entry(rg, 1) + 132, 0x200u);
         }},
        {"size zero", [](std::vector<uint8_t>& rg, const std::string&) { PutU32(Entry(rg, 1) + 132, 0); }},
        {"unknown type", [](std::vector<uint8_t>& rg, const std::string&) { Entry(rg, 2)[136] = 99; }},
        {"first entry not a whole document", [](std::vector<uint8_t>& rg, const std::string&) { Entry(rg, 0)[136] = 32; }},
        {"rectangle outside the layer", [](std::vector<uint8_t>& rg, const std::string&) { PutU32(Entry(rg, 2) + 148, 14); }},
        {"rectangle of another size", [](std::vector<uint8_t>& rg, const std::string&) { PutU32(Entry(rg, 2) + 156, 5); }},
        {"empty rectangle", [](std::vector<uint8_t>& rg, const std::string&) { PutU32(Entry(rg, 2) + 156, 0); }},
        {"negative rectangle origin", [](std::vector<uint8_t>& rg, const std::string&) { PutU32(Entry(rg, 2) + 148, uint32_t(-3)); }},
        {"layer id that names no layer", [](std::vector<uint8_t>& rg, const std::string&) { PutU32(Entry(rg, 1) + 140, 999999); }},
        // A record read whole must end where its entry says: otherwise it is read from another record's bytes.
        {"entry size short of its record", [](std::vector<uint8_t>& rg, const std::string&) {
             PutU32(Entry(rg, 1) + 132, StreamIo::GetU32(Entry(rg, 1) + 132) - 1);
         }},
        {"entry size reaching into the next record", [](std::vector<uint8_t>& rg, const std::string&) {
             PutU32(Entry(rg, 1) + 132, StreamIo::GetU32(Entry(rg, 1) + 132) + 1);
         }},
        {"whole-document record pointed at a layer record", [](std::vector<uint8_t>& rg, const std::string&) {
             // Eight bytes cover offset and size together; the type still says whole document, so
             // the record's own contents have to give it away.
             std::memcpy(Entry(rg, 0) + 128, Entry(rg, 1) + 128, 8);
         }},
        {"path outside the temp folder", [](std::vector<uint8_t>& rg, const std::string& szFolder) {
             StreamIo::PutWideField(rg.data(), L"/etc/passwd", HIS_PATH_LEN);
         }},
        {"path climbing out of the temp folder", [](std::vector<uint8_t>& rg, const std::string& szFolder) {
             // The text does begin with the temp folder, so a mere prefix comparison would accept
             // it.
             const std::wstring sz = std::wstring(szFolder.begin(), szFolder.end()) + L"/../x.ovtmp";
             StreamIo::PutWideField(rg.data(), sz.c_str(), HIS_PATH_LEN);
         }},
        {"link inside the temp folder", [](std::vector<uint8_t>& rg, const std::string& szFolder) {
             // The link leads to the genuine undo file, whose records are all good; being a link
             // is the sole ground for refusal.
             const std::string szLink = szFolder + "/link.ovtmp";
             wchar_t szTarget[HIS_PATH_LEN];
             StreamIo::GetWideField(rg.data(), szTarget, HIS_PATH_LEN);
             ASSERT_EQ(symlink(Narrow(szTarget).c_str(), szLink.c_str()), 0);
             const std::wstring sz(szLink.begin(), szLink.end());
             StreamIo::PutWideField(rg.data(), sz.c_str(), HIS_PATH_LEN);
         }},
        {"missing file", [](std::vector<uint8_t>& rg, const std::string& szFolder) {
             const std::wstring sz = std::wstring(szFolder.begin(), szFolder.end()) + L"/nothing.ovtmp";
             StreamIo::PutWideField(rg.data(), sz.c_str(), HIS_PATH_LEN);
         }},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        std::vector<uint8_t> rg = rgGood;
        c.fnSpoil(rg, m_dir.Path());
        COVHistory his;
        CTestStreamFile file(rg);
        // Loading succeeds here; the damage is found when the entries are used.
        ASSERT_TRUE(his.ReadIndex(file.Get()));
        COVDoc doc;
        // A 5 x 5 document with one layer differs from the recorded one in canvas and layer count,
        // so a half-done restore would show.
        FillDoc(doc, 1, 5, 5);
        ASSERT_TRUE(doc.m_chSelection.Create(5, 5));
        const std::vector<uint8_t> before = Snapshot(doc);
        EXPECT_FALSE(his.RetoreLastToDoc(&doc));
        EXPECT_EQ(Snapshot(doc), before);
        // A canvas change frees the selection, which makes its survival a sign that the old canvas
        // was never replaced.
        EXPECT_NE(doc.m_chSelection.m_pBits, nullptr);
        EXPECT_EQ(his.m_pDoc, nullptr);
        EXPECT_EQ(his.m_nCurStep, -1);
    }
    // The good index still works after all of that.
    COVHistory his;
    CTestStreamFile file(rgGood);
    ASSERT_TRUE(his.ReadIndex(file.Get()));
    COVDoc doc;
    // Shows that the failed attempts left the undo file itself intact.
    EXPECT_TRUE(his.RetoreLastToDoc(&doc));
    EXPECT_EQ(Snapshot(doc), m_last);
}

// The fixture's own store is used because it has four entries and a current step to lose.
TEST_F(HistoryRecovery, MalformedIndexesAreRefusedWithTheStoreUnchanged)
{
    const std::vector<uint8_t> rgGood = Index(m_his);
    const size_t nHeadBytes = 4 * HIS_PATH_LEN + 4;
    struct Case
    {
        const char* pszWhy;
        std::vector<uint8_t> rg;
    };
    std::vector<Case> rgCases;
    rgCases.push_back({"empty", {}});
    rgCases.push_back({"cut inside the path", std::vector<uint8_t>(rgGood.begin(), rgGood.begin() + 100)});
    rgCases.push_back({"cut inside an entry", std::vector<uint8_t>(rgGood.begin(), rgGood.end() - 1)});
    std::vector<uint8_t> rgZero(rgGood.begin(), rgGood.begin() + long(nHeadBytes));
    // The count is the last four bytes before the entries.
    StreamIo::PutU32(rgZero.data() + nHeadBytes - 4, 0);
    rgCases.push_back({"no entries", rgZero});
    std::vector<uint8_t> rgHuge = rgGood;
    StreamIo::PutU32(rgHuge.data() + nHeadBytes - 4, 0xFFFFFFFFu);
    rgCases.push_back({"a count beyond the data", rgHuge});
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        CTestStreamFile file(c.rg);
        EXPECT_FALSE(m_his.ReadIndex(file.Get()));
        EXPECT_EQ(m_his.m_rgHeads.size(), 4u);
        EXPECT_EQ(m_his.m_nCurStep, 1);
    }
}

// Most fields get values with distinct bytes, so a swapped order or a shifted offset shows up.
TEST(HisHead, StoredFieldsSitAtTheirOffsets)
{
    HIS_HEAD head;
    sscpy(head.szName, HIS_NAME_LEN, L"Ab");
    head.uOffset = 0x11223344;
    head.uSize = 0x55667788;
    head.nType = HIS_TYPE_RECT;
    head.nLayerIndex = 0x9A;
    head.nLayerID = -2;
    head.bAutomation = 1;
    head.nParamType = 0xBEEF;
    head.rgParam[0] = 0x42;
    head.rgParam[HIS_PARAM_BYTES - 1] = 0x43;
    head.nParamLen = 2000;
    head.pParamBlock.reset(new uint8_t[2000]());
    // The filler makes bytes that Store leaves unwritten visible, padding included.
    std::vector<uint8_t> rg(HIS_HEAD_SIZE, 0xCC);
    head.Store(rg.data());
    const uint8_t rgName[] = {'A', 0, 0, 0, 'b', 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(rg.data(), rgName, sizeof(rgName)), 0);
    const uint8_t rgFields[] = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 13, 0x9A, 0, 0,
                                0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0xEF, 0xBE, 0x42};
    EXPECT_EQ(std::memcmp(rg.data() + 128, rgFields, sizeof(rgFields)), 0);
    // The inline parameters start at 148 and take 1024 bytes, so their last byte is at 148 + 1023
    // = 1171.
    EXPECT_EQ(rg[1171], 0x43);
    // 2000 is 0x07D0, stored as D0 07 00 00.
    const uint8_t rgTail[] = {0xD0, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(rg.data() + 1172, rgTail, sizeof(rgTail)), 0) << "the block pointer slot is zero";

    HIS_HEAD back;
    // Byte 124 is the low byte of the 32nd and last name character.
    rg[124] = 'x'; // no terminator in the stored name
    back.Load(rg.data());
    EXPECT_EQ(back.szName[HIS_NAME_LEN - 1], 0);
    EXPECT_STREQ(back.szName, L"Ab");
    EXPECT_EQ(back.uOffset, head.uOffset);
    EXPECT_EQ(back.uSize, head.uSize);
    EXPECT_EQ(back.nType, head.nType);
    EXPECT_EQ(back.nLayerIndex, head.nLayerIndex);
    EXPECT_EQ(back.nLayerID, -2);
    EXPECT_EQ(back.nParamType, 0xBEEF);
    // The length survives even though the block does not, so a loaded entry can have a length and
    // no parameters.
    EXPECT_EQ(back.nParamLen, 2000);
    EXPECT_EQ(back.pParamBlock, nullptr);
    EXPECT_EQ(back.GetParam(), nullptr) << "a long record is not kept in a stored entry";
}
