// Page memory when the file system fails or the file is damaged: a write that fails at any step (the exclusive
// create, any byte of a full disk, sync, close, rename) leaves the earlier memory file as it was, no new file behind
// and the document in memory, and the page switch still happens; a file that is missing, cut anywhere, has any byte
// flipped or carries bytes after its check is refused without touching the document, the tab frame stays where it
// was and the page keeps its file for a later try.
#include <filesystem>

#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/ThreadStripRunner.h"
#include "Tests/Trevix/Edit/Memory/PageMemoryFixture.h"

namespace
{
using PageMemoryTestDoc::Fill;
using PageMemoryTestDoc::ExactStream;
using PageMemoryTestDoc::Stream;

// ==================================================================== the memory file alone

// Files in memory, so every byte of a small document can be a failure point.
class PageMemoryFileFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fill(m_docOld, 1);
        Fill(m_docNew, 2);
        ASSERT_TRUE(CPageMemoryFile(&m_files).Write(m_docOld, PATH));
        m_rgOldFile = File();
    }
    const std::vector<uint8_t>& File() { return m_files.m_mapFiles[NARROW_PATH]; }
    bool NoPendingFile() const { return m_files.m_mapFiles.size() == 1; }

    static constexpr const wchar_t* PATH = L"/private/pagemem1_1_0.ovtmp";
    static constexpr const char* NARROW_PATH = "/private/pagemem1_1_0.ovtmp";
    CMemoryFileLayer m_files;
    COVDoc m_docOld;
    COVDoc m_docNew;
    std::vector<uint8_t> m_rgOldFile;
};

TEST_F(PageMemoryFileFailure, TheFileIsTheStreamAndItsCheckAndReadsBack)
{
    const std::vector<uint8_t> rgStream = ExactStream(m_docOld);
    ASSERT_EQ(rgStream.size() + CPageMemoryFile::CHECK_SIZE, m_rgOldFile.size());
    EXPECT_TRUE(std::equal(rgStream.begin(), rgStream.end(), m_rgOldFile.begin()));
    EXPECT_TRUE(NoPendingFile());
    COVDoc doc;
    ASSERT_TRUE(CPageMemoryFile(&m_files).Read(PATH, doc));
    EXPECT_EQ(rgStream, ExactStream(doc));
    // A second write replaces the file whole.
    ASSERT_TRUE(CPageMemoryFile(&m_files).Write(m_docNew, PATH));
    ASSERT_TRUE(CPageMemoryFile(&m_files).Read(PATH, doc));
    EXPECT_EQ(Stream(m_docNew), Stream(doc));
    EXPECT_TRUE(NoPendingFile());
}

TEST_F(PageMemoryFileFailure, AFailedWriteLeavesTheEarlierFileAndNothingElse)
{
    struct CASE
    {
        const char* pszName;
        void (*fnArm)(CFailingFileLayer&);
    } const rgCases[] = {
        {"unwritable folder", [](CFailingFileLayer& l) { l.m_bFailCreate = true; }},
        {"failing sync", [](CFailingFileLayer& l) { l.m_bFailSync = true; }},
        {"failing close", [](CFailingFileLayer& l) { l.m_bFailClose = true; }},
        {"failing rename", [](CFailingFileLayer& l) { l.m_bFailRename = true; }},
    };
    const std::vector<uint8_t> rgNew = Stream(m_docNew);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CFailingFileLayer layer(&m_files);
        c.fnArm(layer);
        EXPECT_FALSE(CPageMemoryFile(&layer).Write(m_docNew, PATH));
        EXPECT_EQ(m_rgOldFile, File());
        EXPECT_TRUE(NoPendingFile());
        EXPECT_EQ(rgNew, Stream(m_docNew)) << "the document is not touched";
    }
}

TEST_F(PageMemoryFileFailure, AFullDiskAnywhereLeavesTheEarlierFile)
{
    const size_t nFile = ExactStream(m_docNew).size() + CPageMemoryFile::CHECK_SIZE;
    // Every write sets up the codec's compressors (milliseconds each), so a sweep of every byte would take minutes:
    // every byte at both ends (the head and the check block) and a prime stride between them, so the points fall at
    // changing offsets inside the records.
    constexpr size_t END_BYTES = 48;
    constexpr size_t STRIDE = 131;
    std::vector<size_t> rgRoom;
    for (size_t n = 0; n < nFile; n += (n < END_BYTES || n + END_BYTES >= nFile) ? 1 : STRIDE)
        rgRoom.push_back(n);
    CFailingFileLayer layer(&m_files);
    for (size_t nRoom : rgRoom)
    {
        layer.FillDiskAfter(int64_t(nRoom));
        ASSERT_FALSE(CPageMemoryFile(&layer).Write(m_docNew, PATH)) << nRoom << " bytes of room";
        ASSERT_EQ(m_rgOldFile, File()) << nRoom;
        ASSERT_TRUE(NoPendingFile()) << nRoom;
    }
    layer.FillDiskAfter(int64_t(nFile));
    EXPECT_TRUE(CPageMemoryFile(&layer).Write(m_docNew, PATH)) << "exactly room enough";
}

// The document a failed read was asked to fill keeps what it held.
class PageMemoryFileReadFailure : public PageMemoryFileFailure
{
protected:
    void ExpectRefused(const std::vector<uint8_t>& rgFile, const std::string& szWhat)
    {
        m_files.m_mapFiles[NARROW_PATH] = rgFile;
        COVDoc doc;
        Fill(doc, 5);
        const DOC_SNAPSHOT before(doc);
        EXPECT_FALSE(CPageMemoryFile(&m_files).Read(PATH, doc)) << szWhat;
        EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(doc), before)) << szWhat;
    }
};

TEST_F(PageMemoryFileReadFailure, AFileCutAnywhereIsRefused)
{
    for (size_t nCut = 0; nCut < m_rgOldFile.size(); ++nCut)
        ExpectRefused(std::vector<uint8_t>(m_rgOldFile.begin(), m_rgOldFile.begin() + long(nCut)),
                      "cut at " + std::to_string(nCut));
}

TEST_F(PageMemoryFileReadFailure, AnyFlippedByteIsRefused)
{
    for (size_t i = 0; i < m_rgOldFile.size(); ++i)
    {
        std::vector<uint8_t> rgFile = m_rgOldFile;
        rgFile[i] ^= 0x10;
        ExpectRefused(rgFile, "byte " + std::to_string(i));
    }
}

TEST_F(PageMemoryFileReadFailure, BytesAfterTheCheckOrAnotherStreamsCheckAreRefused)
{
    std::vector<uint8_t> rgLonger = m_rgOldFile;
    rgLonger.push_back(0);
    ExpectRefused(rgLonger, "a byte after the check");
    // The stream of one document with the check block of another.
    std::vector<uint8_t> rgMixed = ExactStream(m_docNew);
    rgMixed.insert(rgMixed.end(), m_rgOldFile.end() - long(CPageMemoryFile::CHECK_SIZE), m_rgOldFile.end());
    ExpectRefused(rgMixed, "another stream's check");
}

// On the real file system: a missing file, and a link put in the file's place.
// A layer of several megabytes is read in pieces on several threads, each piece checked on its own: it comes back
// bit for bit, and a byte flipped at a piece's edge or inside one is still refused.
TEST_F(PageMemoryFileFailure, ALargeLayerReadInPiecesComesBackAndAnyFlipInItIsRefused)
{
    const CThreadStripRunner runner(4);
    COVDoc docLarge;
    const std::unique_ptr<CHalvicImage16> pImage = TestImages::Noise16(1200, 1000, 5, /*bNoisyAlpha=*/true);
    ASSERT_EQ(1, docLarge.AddImageLayer(pImage.get(), L"large", -1));
    ASSERT_TRUE(CPageMemoryFile(&m_files).Write(docLarge, PATH));
    COVDoc doc;
    ASSERT_TRUE(CPageMemoryFile(&m_files).Read(PATH, doc));
    const std::vector<uint8_t> rgStream = ExactStream(docLarge);
    EXPECT_EQ(rgStream, ExactStream(doc));

    const std::vector<uint8_t> rgGood = File();
    const size_t nPiece = (rgStream.size() + 3) / 4;
    for (size_t nAt : {size_t(0), nPiece - 1, nPiece, 2 * nPiece + 12345, rgStream.size() - 1})
    {
        m_files.m_mapFiles[NARROW_PATH] = rgGood;
        m_files.m_mapFiles[NARROW_PATH][nAt] ^= 0x10;
        COVDoc docBad;
        EXPECT_FALSE(CPageMemoryFile(&m_files).Read(PATH, docBad)) << "byte " << nAt;
        EXPECT_EQ(0, docBad.GetLayerCount()) << "byte " << nAt;
    }
}

// Layers large enough to go from the file straight into their pixels (past the stream's buffer, which holds the
// first bytes of each): two such blocks in a row come back bit for bit on one thread and on several, and a file cut
// before, inside or between them is refused.
TEST_F(PageMemoryFileFailure, LargeLayersReadStraightIntoTheirPixelsAndACutAnywhereIsRefused)
{
    // The first block spans two of the pieces the helpers read, the second one.
    constexpr uint32_t WIDTH = 800, HEIGHT = 400;
    COVDoc docLarge;
    for (int i = 1; i <= 2; ++i)
    {
        const std::unique_ptr<CHalvicImage16> pImage =
            TestImages::Noise16(WIDTH / uint32_t(i), HEIGHT, uint32_t(10 + i), /*bNoisyAlpha=*/true);
        ASSERT_EQ(i, docLarge.AddImageLayer(pImage.get(), L"large", -1));
    }
    ASSERT_TRUE(CPageMemoryFile(&m_files).Write(docLarge, PATH));
    const std::vector<uint8_t> rgStream = ExactStream(docLarge);
    for (int nThreads : {1, 3})
    {
        const CThreadStripRunner runner(nThreads);
        COVDoc doc;
        ASSERT_TRUE(CPageMemoryFile(&m_files).Read(PATH, doc)) << nThreads << " threads";
        EXPECT_EQ(rgStream, ExactStream(doc)) << nThreads << " threads";
    }

    const std::vector<uint8_t> rgGood = File();
    const size_t nLayerBytes = size_t(WIDTH) * HEIGHT * sizeof(CPixel16);
    const CThreadStripRunner runner(3);
    for (size_t nCut : {size_t(200), nLayerBytes / 2, nLayerBytes + 100, rgStream.size() - nLayerBytes / 4,
                        rgStream.size() - 1, rgGood.size() - 1})
    {
        m_files.m_mapFiles[NARROW_PATH].assign(rgGood.begin(), rgGood.begin() + long(nCut));
        COVDoc docBad;
        EXPECT_FALSE(CPageMemoryFile(&m_files).Read(PATH, docBad)) << "cut at " << nCut;
        EXPECT_EQ(0, docBad.GetLayerCount()) << "cut at " << nCut;
    }
}

TEST(PageMemoryFileOnDisk, AMissingFileOrALinkIsRefused)
{
    CTempDir dir;
    const std::string szPath = dir.File("pagemem1_1_0.ovtmp");
    const std::wstring szWide = wxString(szPath).ToStdWstring();
    COVDoc doc;
    Fill(doc, 1);
    ASSERT_TRUE(CPageMemoryFile().Write(doc, szWide.c_str()));
    const std::vector<uint8_t> rgFile = ReadBytes(szPath);
    ASSERT_EQ(0, std::remove(szPath.c_str()));
    COVDoc read;
    EXPECT_FALSE(CPageMemoryFile().Read(szWide.c_str(), read));
    const std::string szElsewhere = dir.File("elsewhere");
    WriteBytes(szElsewhere, rgFile);
    std::filesystem::create_symlink(szElsewhere, szPath);
    EXPECT_FALSE(CPageMemoryFile().Read(szWide.c_str(), read)) << "a link in the file's place is not followed";
    EXPECT_EQ(0, read.GetLayerCount());
}

// ==================================================================== through the page switch

// A failure armed on the layer, given the size of the stream the swap writes.
struct WRITE_FAILURE
{
    const char* pszName;
    void (*fnArm)(CFailingFileLayer& layer, size_t nStream);
};

class PageMemoryFailure : public PageMemoryFixture, public ::testing::WithParamInterface<WRITE_FAILURE>
{
protected:
    bool NoPendingFile(const CSEditPage& page)
    {
        return !Exists(wxString(CPageMemoryFile::PendingPath(page.m_szMemFile)).ToStdString());
    }
    // Outlives the pages, which use it until they close.
    CFailingFileLayer m_layer;
};

TEST_P(PageMemoryFailure, AFailedSwapOutKeepsTheDocumentAndTheSwitchGoesOn)
{
    CFailingFileLayer& layer = m_layer;
    CSEditPage& a = AddPage(1, &layer);
    CSEditPage& b = AddPage(2);
    // An earlier copy from a swap that went through, then a change the next swap must not lose.
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    ASSERT_TRUE(m_frame.SetCurPage(&a, false));
    const std::vector<uint8_t> rgEarlier = ReadBytes(MemFile(a));
    a.GetDoc().DeleteLayer(2);
    const std::vector<uint8_t> rgNow = Stream(a.GetDoc());

    GetParam().fnArm(layer, ExactStream(a.GetDoc()).size());
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    EXPECT_EQ(&b, m_frame.GetCurPage()) << "the switch happened";
    EXPECT_TRUE(a.IsResident());
    EXPECT_EQ(rgNow, Stream(a.GetDoc()));
    EXPECT_EQ(rgEarlier, ReadBytes(MemFile(a))) << "the earlier copy is intact";
    EXPECT_TRUE(NoPendingFile(a));

    // Back to a reads nothing (it is in memory, and its file is stale); once the file system works again a swap
    // goes through.
    ASSERT_TRUE(m_frame.SetCurPage(&a, false));
    EXPECT_EQ(rgNow, Stream(a.GetDoc()));
    layer.Heal();
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    EXPECT_FALSE(a.IsResident());
    ASSERT_TRUE(m_frame.SetCurPage(&a, false));
    EXPECT_EQ(rgNow, Stream(a.GetDoc()));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PageMemoryFailure,
    ::testing::Values(
        WRITE_FAILURE{"UnwritableFolder", [](CFailingFileLayer& l, size_t) { l.m_bFailCreate = true; }},
        WRITE_FAILURE{"DiskFullAtTheFirstByte", [](CFailingFileLayer& l, size_t) { l.FillDiskAfter(0); }},
        WRITE_FAILURE{"DiskFullHalfWay", [](CFailingFileLayer& l, size_t n) { l.FillDiskAfter(int64_t(n / 2)); }},
        WRITE_FAILURE{"DiskFullInTheCheck", [](CFailingFileLayer& l, size_t n) { l.FillDiskAfter(int64_t(n + 8)); }},
        WRITE_FAILURE{"FailingSync", [](CFailingFileLayer& l, size_t) { l.m_bFailSync = true; }},
        WRITE_FAILURE{"FailingClose", [](CFailingFileLayer& l, size_t) { l.m_bFailClose = true; }},
        WRITE_FAILURE{"FailingRename", [](CFailingFileLayer& l, size_t) { l.m_bFailRename = true; }}),
    [](const ::testing::TestParamInfo<WRITE_FAILURE>& info) { return std::string(info.param.pszName); });

// What happens to a swapped page's file behind the program's back; null: it is deleted.
struct FILE_DAMAGE
{
    const char* pszName;
    void (*fnDamage)(std::vector<uint8_t>& rgFile);
};

class PageMemoryDamagedFile : public PageMemoryFixture, public ::testing::WithParamInterface<FILE_DAMAGE>
{
};

TEST_P(PageMemoryDamagedFile, ASwappedPageIsNotShownUntilItsFileIsBack)
{
    CSEditPage& a = AddPage(1);
    CSEditPage& b = AddPage(2);
    const std::vector<uint8_t> rgStreamB = Stream(b.GetDoc());
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    ASSERT_TRUE(m_frame.SetCurPage(&a, false));
    const std::string szB = MemFile(b);
    const std::vector<uint8_t> rgB = ReadBytes(szB);
    if (GetParam().fnDamage)
    {
        std::vector<uint8_t> rgDamaged = rgB;
        GetParam().fnDamage(rgDamaged);
        WriteBytes(szB, rgDamaged);
    }
    else
        ASSERT_EQ(0, std::remove(szB.c_str()));

    EXPECT_FALSE(m_frame.SetCurPage(&b, false));
    EXPECT_EQ(&a, m_frame.GetCurPage());
    EXPECT_TRUE(a.IsResident()) << "the page the user came from was not swapped out";
    EXPECT_FALSE(b.IsResident());
    EXPECT_EQ(szB, MemFile(b)) << "b keeps its file name for the next try";
    EXPECT_EQ(0, b.GetDoc().GetLayerCount());

    WriteBytes(szB, rgB);
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    EXPECT_TRUE(b.IsResident());
    EXPECT_EQ(rgStreamB, Stream(b.GetDoc()));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, PageMemoryDamagedFile,
    ::testing::Values(FILE_DAMAGE{"Deleted", nullptr},
                      FILE_DAMAGE{"CutInThePathField", [](std::vector<uint8_t>& f) { f.resize(2000); }},
                      FILE_DAMAGE{"CutHalfWay", [](std::vector<uint8_t>& f) { f.resize(f.size() / 2); }},
                      FILE_DAMAGE{"CheckCut", [](std::vector<uint8_t>& f) { f.pop_back(); }},
                      FILE_DAMAGE{"AByteFlippedMidStream", [](std::vector<uint8_t>& f) { f[f.size() / 2] ^= 0x01; }},
                      FILE_DAMAGE{"Empty", [](std::vector<uint8_t>& f) { f.clear(); }}),
    [](const ::testing::TestParamInfo<FILE_DAMAGE>& info) { return std::string(info.param.pszName); });
} // namespace
