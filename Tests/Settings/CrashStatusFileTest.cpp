// The crash-recovery status file: its byte layout for two pages (golden), the limits of the reader (page and record
// counts 0 and 257, a page cut short, the pages before a bad one kept), a stored parameter-block reference that is
// never carried over, the undo-file paths it may open (only the program's own undo files in the private temp
// folder), and the in-place writer: it writes only what changed, leaves an earlier, longer file's tail in place, and
// the file's bytes always equal those of a full rewrite.
#include "Src/Settings/CrashStatusFile.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// A store with a path and n entries whose names and offsets tell them apart; no undo file behind it.
void FillStore(COVHistory& store, const std::wstring& szPath, int nEntries)
{
    std::wcsncpy(store.m_szFileName, szPath.c_str(), HIS_PATH_LEN - 1);
    store.m_rgHeads.resize(size_t(nEntries));
    for (int i = 0; i < nEntries; ++i)
    {
        HIS_HEAD& head = store.m_rgHeads[size_t(i)];
        std::swprintf(head.szName, HIS_NAME_LEN, L"step %d", i);
        head.uOffset = uint32_t(1000 * i);
        head.uSize = 1000;
        head.nType = i == 0 ? HIS_TYPE_DOCUMENT : HIS_TYPE_LAYER;
        head.nLayerID = i == 0 ? -1 : 7;
    }
}

Bytes StatusBytes(std::vector<int> rgEntries, size_t nPages = 0)
{
    // nPages overrides the stored page count (0: the real one).
    std::vector<std::unique_ptr<COVHistory>> rgStores;
    std::vector<const COVHistory*> rgPointers;
    for (size_t i = 0; i < rgEntries.size(); ++i)
    {
        rgStores.push_back(std::make_unique<COVHistory>());
        FillStore(*rgStores.back(), L"/tmp/Trevix-1000/his" + std::to_wstring(i) + L".ovtmp", rgEntries[i]);
        rgPointers.push_back(rgStores.back().get());
    }
    Bytes rg = BuildStatusBytes(rgPointers);
    if (nPages)
        StreamIo::PutU16(rg.data(), uint16_t(nPages));
    return rg;
}

// Offset of page i's record count in StatusBytes' layout for pages of the given entry counts.
size_t CountOffset(const std::vector<int>& rgEntries, size_t nPage)
{
    size_t nPos = 2;
    for (size_t i = 0; i < nPage; ++i)
        nPos += STATUS_PATH_BYTES + 2 + size_t(rgEntries[i]) * HIS_HEAD_SIZE;
    return nPos + STATUS_PATH_BYTES;
}

TEST(CrashStatusFile, TwoPagesGiveTheDocumentedLayout)
{
    const Bytes rg = StatusBytes({2, 3});
    ASSERT_EQ(2u + 2 * (2048 + 2) + 5 * 1184, rg.size());
    EXPECT_EQ(2, StreamIo::GetU16(rg.data()));
    // The first page: its path in 4-byte code units, zeros after the terminator, then m = 2.
    EXPECT_EQ(uint8_t('/'), rg[2]);
    EXPECT_EQ(0, rg[3] | rg[4] | rg[5]);
    const std::wstring szPath = L"/tmp/Trevix-1000/his0.ovtmp";
    for (size_t i = 2 + 4 * szPath.size(); i < 2 + 2048; ++i)
        ASSERT_EQ(0, rg[i]) << "byte " << i;
    EXPECT_EQ(2, StreamIo::GetU16(rg.data() + 2050));
    EXPECT_EQ(3, StreamIo::GetU16(rg.data() + CountOffset({2, 3}, 1)));
    EXPECT_TRUE(Golden::MatchesBytes("Trevix/OVStatus-two-pages.flg", rg));

    const std::vector<STATUS_PAGE> rgPages = ParseStatusBytes(rg.data(), rg.size());
    ASSERT_EQ(2u, rgPages.size());
    EXPECT_EQ(szPath, rgPages[0].szUndoFile);
    ASSERT_EQ(3u, rgPages[1].rgHeads.size());
    EXPECT_EQ(std::wstring(L"step 2"), rgPages[1].rgHeads[2].szName);
    EXPECT_EQ(2000u, rgPages[1].rgHeads[2].uOffset);
    EXPECT_EQ(HIS_TYPE_LAYER, rgPages[1].rgHeads[2].nType);
}

TEST(CrashStatusFile, ReaderKeepsToTheLimits)
{
    struct
    {
        const char* pszCase;
        Bytes rg;
        size_t nPages;
    } const rgCases[] = {
        {"empty file", Bytes{}, 0},
        {"one byte", Bytes{1}, 0},
        {"page count 0", [] { Bytes rg = StatusBytes({1}); StreamIo::PutU16(rg.data(), 0); return rg; }(), 0},
        {"page count 257", StatusBytes({1}, 257), 0},
        {"page count 256, one page present", StatusBytes({1}, 256), 1},
        {"record count 0 ends the reading",
         [] { Bytes rg = StatusBytes({1, 1, 1}); StreamIo::PutU16(rg.data() + CountOffset({1, 1, 1}, 1), 0); return rg; }(), 1},
        {"record count 257 ends the reading",
         [] { Bytes rg = StatusBytes({1, 1}); StreamIo::PutU16(rg.data() + CountOffset({1, 1}, 1), 257); return rg; }(), 1},
        {"record count 256", StatusBytes({256}), 1},
        {"a page cut short", [] { Bytes rg = StatusBytes({2, 2}); rg.resize(rg.size() - 1); return rg; }(), 1},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        EXPECT_EQ(c.nPages, ParseStatusBytes(c.rg.data(), c.rg.size()).size());
    }
}

TEST(CrashStatusFile, ParameterBlockReferenceIsNeverCarriedOver)
{
    // A long automation record keeps its parameters in a block outside the entry; the file holds zeros in its slot,
    // and a planted non-zero slot reads as no block.
    COVHistory store;
    FillStore(store, L"/tmp/Trevix-1000/his1.ovtmp", 1);
    store.m_rgHeads[0].nParamLen = 4000;
    store.m_rgHeads[0].pParamBlock.reset(new uint8_t[4000]());
    Bytes rg = BuildStatusBytes({&store});
    const size_t nSlot = 2 + STATUS_PATH_BYTES + 2 + HIS_HEAD_SIZE - 8;
    for (size_t i = nSlot; i < nSlot + 8; ++i)
        EXPECT_EQ(0, rg[i]);
    std::fill(rg.begin() + long(nSlot), rg.begin() + long(nSlot + 8), 0xAB);
    const std::vector<STATUS_PAGE> rgPages = ParseStatusBytes(rg.data(), rg.size());
    ASSERT_EQ(1u, rgPages.size());
    EXPECT_EQ(nullptr, rgPages[0].rgHeads[0].pParamBlock);
    EXPECT_EQ(nullptr, rgPages[0].rgHeads[0].GetParam());
}

TEST(CrashStatusFile, OnlyTheProgramsOwnUndoFilesMayBeOpened)
{
    CTempDir dir;
    const std::string szFolder = dir.Path();
    const std::wstring wFolder(szFolder.begin(), szFolder.end());
    WriteBytes(dir.File("his17.ovtmp"), {1});
    WriteBytes(dir.File("filter3.ovtmp"), {1});
    WriteBytes(dir.File("his5.txt"), {1});
    std::filesystem::create_directory(dir.File("his9.ovtmp"));
    CTempDir outside;
    WriteBytes(outside.File("his1.ovtmp"), {1});
    ASSERT_EQ(0, symlink(outside.File("his1.ovtmp").c_str(), dir.File("his2.ovtmp").c_str()));
    struct
    {
        std::wstring szPath;
        bool bAllowed;
    } const rgCases[] = {
        {wFolder + L"/his17.ovtmp", true},
        {wFolder + L"/filter3.ovtmp", false},   // another kind of temp file
        {wFolder + L"/his5.txt", false},
        {wFolder + L"/his9.ovtmp", false},      // a folder
        {wFolder + L"/his2.ovtmp", false},      // a link leading out of the folder
        {wFolder + L"/his404.ovtmp", false},    // missing
        {wFolder + L"/../his17.ovtmp", false},
        {wFolder + L"/sub/his17.ovtmp", false},
        {std::wstring(outside.Path().begin(), outside.Path().end()) + L"/his1.ovtmp", false},
        {L"/etc/passwd", false},
        {L"", false},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::string(c.szPath.begin(), c.szPath.end()));
        EXPECT_EQ(c.bAllowed, IsRecoverableUndoFile(c.szPath.c_str(), wFolder));
    }
    EXPECT_FALSE(IsRecoverableUndoFile((wFolder + L"/his17.ovtmp").c_str(), L"")) << "no private folder";
}

class StatusFileWriter : public ::testing::Test
{
protected:
    std::wstring Path() const
    {
        const std::string sz = m_dir.File("OVStatus.flg");
        return std::wstring(sz.begin(), sz.end());
    }
    Bytes FileBytes() const { return ReadBytes(m_dir.File("OVStatus.flg")); }

    CTempDir m_dir;
};

TEST_F(StatusFileWriter, WritesOnlyWhatChangedWithTheFullRewritesBytes)
{
    COVHistory a, b;
    FillStore(a, L"/tmp/Trevix-1000/his1.ovtmp", 40);
    FillStore(b, L"/tmp/Trevix-1000/his2.ovtmp", 40);
    CStatusFileWriter writer;
    ASSERT_TRUE(writer.Write(Path(), {&a, &b}));
    EXPECT_EQ(BuildStatusBytes({&a, &b}), FileBytes());
    const size_t nFull = writer.GetLastWrittenBytes();
    EXPECT_EQ(FileBytes().size(), nFull);

    // One more step on the second page: its count and the new entry change, nothing before them.
    b.m_rgHeads.emplace_back();
    std::wcscpy(b.m_rgHeads.back().szName, L"new step");
    ASSERT_TRUE(writer.Write(Path(), {&a, &b}));
    EXPECT_EQ(BuildStatusBytes({&a, &b}), FileBytes());
    EXPECT_LT(writer.GetLastWrittenBytes(), nFull / 4);

    // A step on the first page shifts everything after it: still the same bytes as a full rewrite.
    a.m_rgHeads.resize(3);
    ASSERT_TRUE(writer.Write(Path(), {&a, &b}));
    const Bytes rgNow = BuildStatusBytes({&a, &b});
    const Bytes rgFile = FileBytes();
    ASSERT_GT(rgFile.size(), rgNow.size()) << "the earlier, longer file is not truncated";
    EXPECT_EQ(rgNow, Bytes(rgFile.begin(), rgFile.begin() + long(rgNow.size())));
    EXPECT_EQ(2u, ParseStatusBytes(rgFile.data(), rgFile.size()).size()) << "its tail is never read";
}

TEST_F(StatusFileWriter, FileOfAnEarlierRunIsRewrittenInPlace)
{
    // A longer file left behind: the new, shorter content goes over its start; the old tail stays but is ignored.
    COVHistory a, b, c;
    FillStore(a, L"/tmp/Trevix-1000/his1.ovtmp", 3);
    FillStore(b, L"/tmp/Trevix-1000/his2.ovtmp", 3);
    FillStore(c, L"/tmp/Trevix-1000/his3.ovtmp", 3);
    const Bytes rgOld = BuildStatusBytes({&a, &b, &c});
    WriteBytes(m_dir.File("OVStatus.flg"), rgOld);
    CStatusFileWriter writer;
    ASSERT_TRUE(writer.Write(Path(), {&c}));
    const Bytes rgFile = FileBytes();
    const Bytes rgNew = BuildStatusBytes({&c});
    ASSERT_EQ(rgOld.size(), rgFile.size());
    EXPECT_EQ(rgNew, Bytes(rgFile.begin(), rgFile.begin() + long(rgNew.size())));
    EXPECT_EQ(Bytes(rgOld.begin() + long(rgNew.size()), rgOld.end()), Bytes(rgFile.begin() + long(rgNew.size()), rgFile.end()));
    const std::vector<STATUS_PAGE> rgPages = ParseStatusBytes(rgFile.data(), rgFile.size());
    ASSERT_EQ(1u, rgPages.size());
    EXPECT_EQ(std::wstring(L"/tmp/Trevix-1000/his3.ovtmp"), rgPages[0].szUndoFile);
}

TEST_F(StatusFileWriter, NoPageDeletesTheFileAndALinkIsNeverWrittenThrough)
{
    COVHistory a;
    FillStore(a, L"/tmp/Trevix-1000/his1.ovtmp", 2);
    CStatusFileWriter writer;
    ASSERT_TRUE(writer.Write(Path(), {&a}));
    ASSERT_TRUE(Exists(m_dir.File("OVStatus.flg")));
    EXPECT_TRUE(writer.Write(Path(), {}));
    EXPECT_FALSE(Exists(m_dir.File("OVStatus.flg")));

    // A planted link: the write fails and the file it points at is untouched.
    CTempDir other;
    WriteBytes(other.File("victim"), {'k', 'e', 'e', 'p'});
    ASSERT_EQ(0, symlink(other.File("victim").c_str(), m_dir.File("OVStatus.flg").c_str()));
    EXPECT_FALSE(writer.Write(Path(), {&a}));
    EXPECT_EQ((Bytes{'k', 'e', 'e', 'p'}), ReadBytes(other.File("victim")));
}
} // namespace
