// Undo store: record choice, undo and redo, overwriting after undo, rectangle and properties records, parameter
// blocks, the file limit and failed writes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "Lib/ImageCore/CoreLog.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Tests/ImageCore/History/HistoryTestSupport.h"

using namespace HistoryTest;

namespace
{
// An undo store is driven through real files in a temporary folder, with fakes counting its calls
// to the render, status and panel seams. The usual pattern is to change the document, record a
// step with Backup, keep a Snapshot and later compare it with what Restore brings back. Start has
// to come before the first Step, since Create makes the file and ties the store to the document;
// tests that call BackupLayer or BackupProperties directly set m_pDoc themselves. Failures are
// provoked with bad arguments, a lowered file limit or a process limit on file size, and the index
// must then still be usable.
class History : public CHistoryFixture
{
protected:
    CFakeRender m_render;
    CFakeStatus m_status;
    CFakePanel m_panel;

    void SetUp() override
    {
        CHistoryFixture::SetUp();
        m_his.m_pRender = &m_render;
        m_his.m_pStatus = &m_status;
        m_his.m_pPage = &m_panel;
    }

    // The assertions leave this helper but not the calling test, which goes on after a failure.
    void Start(int nLayers)
    {
        FillDoc(m_doc, nLayers);
        ASSERT_TRUE(m_his.Create(&m_doc));
    }
    // The -1 selects the current layer, which is the topmost one after FillDoc.
    bool Step(int nType, const wchar_t* pszName = L"step")
    {
        return m_his.Backup(nType, -1, pszName, false, 0, nullptr, 0);
    }
    // The rectangle travels as the step's raw parameter bytes: x, y, width, height.
    bool RectStep(const CRectI& rc, uint16_t nParamType = 0)
    {
        return m_his.Backup(HIS_TYPE_RECT, -1, L"rect", false, nParamType, &rc, int(sizeof(rc)));
    }
    std::vector<uint8_t> Types() const
    {
        std::vector<uint8_t> rg;
        for (const HIS_HEAD& head : m_his.m_rgHeads)
            rg.push_back(head.nType);
        return rg;
    }
    std::shared_ptr<COVLayer> Layer(int i) { return m_doc.GetLayer(i); }
};
} // namespace

TEST_F(History, CreateMakesAnEmptyPrivateFile)
{
    Start(1);
    // -1 stands for no step recorded yet; the first Backup makes it 0.
    EXPECT_EQ(m_his.m_nCurStep, -1);
    struct stat st;
    // lstat does not follow links, so a link in place of the file would fail the next check.
    ASSERT_EQ(lstat(Narrow(m_his.m_szFileName).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(History, CreateRefusesAnExistingFileOrLink)
{
    // The namer hands out a name someone already placed there: a file and a link to a file elsewhere.
    const std::string szTarget = m_dir.File("elsewhere");
    FILE* pTarget = std::fopen(szTarget.c_str(), "wb");
    ASSERT_TRUE(pTarget);
    std::fclose(pTarget);
    // The namer counts up with each request: his0 is the link, his1 the plain file and his2 is
    // free, which is why the third Create succeeds.
    ASSERT_EQ(symlink(szTarget.c_str(), m_dir.File("his0.ovtmp").c_str()), 0);
    pTarget = std::fopen(m_dir.File("his1.ovtmp").c_str(), "wb");
    ASSERT_TRUE(pTarget);
    std::fclose(pTarget);
    EXPECT_FALSE(m_his.Create(&m_doc));
    EXPECT_FALSE(m_his.Create(&m_doc));
    EXPECT_TRUE(m_his.Create(&m_doc));
}

TEST_F(History, FirstRecordIsTheWholeDocumentAtTheStart)
{
    Start(2);
    // A layer record is asked for, but later records need a full state to build on, so the first
    // one is a whole document whatever the request.
    ASSERT_TRUE(Step(HIS_TYPE_LAYER, L"hisopen"));
    ASSERT_EQ(m_his.m_rgHeads.size(), 1u);
    const HIS_HEAD& head = m_his.m_rgHeads[0];
    EXPECT_EQ(head.nType, HIS_TYPE_DOCUMENT);
    EXPECT_EQ(head.uOffset, 0u);
    EXPECT_GT(head.uSize, 0u);
    EXPECT_EQ(head.nLayerID, -1);
    EXPECT_STREQ(head.szName, L"hisopen");
    EXPECT_EQ(m_his.m_nCurStep, 0);
    EXPECT_EQ(m_status.nCalls, 0) << "the first record does not rewrite the status file";
    EXPECT_EQ(m_panel.nCalls, 1);
    EXPECT_EQ(m_render.nWaitBegins, 1);
    EXPECT_EQ(m_render.nWaitDepth, 0);

    // Copied because the next Backup adds an entry, and the reference to the first one may not
    // survive that.
    const uint32_t uFirstSize = head.uSize;
    ASSERT_TRUE(Step(HIS_TYPE_PROPERTIES));
    EXPECT_EQ(m_status.nCalls, 1);
    EXPECT_EQ(m_his.m_rgHeads[1].uOffset, uFirstSize);
}

TEST_F(History, LayerRequestsArePromotedByLayerCountAndChangedFraction)
{
    {
        SCOPED_TRACE("one layer: every layer request is a whole document");
        Start(1);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Step(HIS_TYPE_LAYER));
        EXPECT_EQ(Types(), std::vector<uint8_t>(3, HIS_TYPE_DOCUMENT));
    }
    {
        SCOPED_TRACE("two canvas-sized layers: four layer records, then a whole document");
        COVDoc doc;
        FillDoc(doc, 2);
        COVHistory his;
        ASSERT_TRUE(his.Create(&doc));
        // Expected m_dChanged after each request. A whole document resets it to 0 and a
        // canvas-sized layer adds 1.0. The fifth request finds 3.0 and still gets a layer record;
        // the sixth finds 4.0 and is promoted, which resets the sum.
        const double rgChanged[] = {0.0, 1.0, 2.0, 3.0, 4.0, 0.0, 1.0};
        std::vector<uint8_t> rgTypes;
        for (double dChanged : rgChanged)
        {
            ASSERT_TRUE(his.Backup(HIS_TYPE_LAYER, -1, L"paint", false, 0, nullptr, 0));
            rgTypes.push_back(his.m_rgHeads.back().nType);
            EXPECT_DOUBLE_EQ(his.m_dChanged, dChanged);
        }
        // 255 is a whole document and 12 a layer record; further down, 13 is a rectangle and 32 a
        // properties record.
        EXPECT_EQ(rgTypes, (std::vector<uint8_t>{255, 12, 12, 12, 12, 255, 12}));
    }
}

TEST_F(History, RectangleRecordsAddTheirShareButAreNeverPromoted)
{
    Start(2); // 16 x 12 canvas
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(RectStep(CRectI(0, 0, 16, 12)));
    EXPECT_DOUBLE_EQ(m_his.m_dChanged, 5.0);
    // 8 * 6 = 48 of the 192 canvas pixels, so 0.25 is added.
    ASSERT_TRUE(RectStep(CRectI(4, 3, 8, 6), /*nParamType=*/77)); // a quarter of the canvas
    EXPECT_DOUBLE_EQ(m_his.m_dChanged, 5.25);
    ASSERT_TRUE(Step(HIS_TYPE_PROPERTIES));
    // A properties record carries no pixels and leaves the sum alone.
    EXPECT_DOUBLE_EQ(m_his.m_dChanged, 5.25);
    EXPECT_EQ(Types(), (std::vector<uint8_t>{255, 13, 13, 13, 13, 13, 13, 32}));
    const HIS_HEAD& rect = m_his.m_rgHeads[6];
    EXPECT_EQ(rect.nParamType, 77);
    // The -1 was resolved when the step was recorded: the entry holds the id of the layer itself.
    EXPECT_EQ(rect.nLayerID, Layer(1)->m_nLayerID);
    // Four little-endian 32-bit values: 4, 3, 8, 6.
    const uint8_t rgExpect[16] = {4, 0, 0, 0, 3, 0, 0, 0, 8, 0, 0, 0, 6, 0, 0, 0};
    EXPECT_EQ(std::memcmp(rect.rgParam, rgExpect, 16), 0);
    // Now above 3.0: the next layer request is a whole document.
    ASSERT_TRUE(Step(HIS_TYPE_LAYER));
    EXPECT_EQ(m_his.m_rgHeads.back().nType, HIS_TYPE_DOCUMENT);
}

// One step of each record type, then a second layer record after the properties step, so that
// replay has to mix the types in the right order.
TEST_F(History, UndoAndRedoBringBackEveryStep)
{
    Start(3);
    std::vector<std::vector<uint8_t>> rgStates;
    auto record = [&](bool bOk) {
        ASSERT_TRUE(bOk);
        // Taken after the step is recorded; index i in rgStates is what restoring step i must
        // give.
        rgStates.push_back(Snapshot(m_doc));
    };
    record(Step(HIS_TYPE_DOCUMENT));
    Paint(*Layer(2), CRectI(0, 0, 16, 12), 100);
    record(Step(HIS_TYPE_LAYER));
    Paint(*Layer(1), CRectI(2, 3, 5, 4), 101);
    // Layer and rectangle records do not carry the current layer, so the step names its layer.
    const CRectI rc(2, 3, 5, 4);
    record(m_his.Backup(HIS_TYPE_RECT, 1, L"rect", false, 0, &rc, int(sizeof(rc))));
    Layer(0)->m_nOpacity = 90;
    Layer(2)->m_bVisible = 0;
    wcscpy(Layer(1)->m_szName, L"renamed");
    Layer(2)->m_ptOffset = CPointI(-3, 4);
    m_doc.m_nCurLayer = 2;
    record(Step(HIS_TYPE_PROPERTIES));
    Paint(*Layer(0), CRectI(0, 0, 16, 12), 102);
    // A layer record includes properties, so the blend mode has to come back with the pixels.
    Layer(0)->m_nBlendMode = 3;
    record(m_his.Backup(HIS_TYPE_LAYER, 0, L"layer 0", false, 0, nullptr, 0));
    ASSERT_EQ(Types(), (std::vector<uint8_t>{255, 12, 13, 32, 12}));

    // Starting at step 4, this takes single undos down to 0, a jump over all records to 4, jumps
    // back and forth, single redos and at last the step that is already current.
    const int rgOrder[] = {3, 2, 1, 0, 4, 2, 0, 1, 3, 4, 4};
    for (int nTarget : rgOrder)
    {
        SCOPED_TRACE(nTarget);
        m_doc.m_bChanged = 0;
        ASSERT_TRUE(m_his.Restore(nTarget, true));
        EXPECT_EQ(m_his.m_nCurStep, nTarget);
        EXPECT_EQ(Snapshot(m_doc), rgStates[size_t(nTarget)]);
        // Locks taken while replaying are all released again.
        EXPECT_EQ(m_render.nDepth, 0);
    }
}

TEST_F(History, RestoringTheCurrentStep)
{
    Start(2);
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    ASSERT_TRUE(Step(HIS_TYPE_LAYER));
    Paint(*Layer(1), CRectI(0, 0, 4, 4), 5);
    ASSERT_TRUE(RectStep(CRectI(0, 0, 4, 4)));
    const auto state = Snapshot(m_doc);
    Paint(*Layer(1), CRectI(0, 0, 16, 12), 6); // changed since the step
    const auto changed = Snapshot(m_doc);

    // Locks from recording would otherwise be counted too.
    m_render.nLocks = 0;
    // No Backup was tried after the paint, so the store takes the document to be at this step and
    // skips the work.
    EXPECT_TRUE(m_his.Restore(m_his.m_nCurStep, true));
    EXPECT_EQ(Snapshot(m_doc), changed) << "skipping the current step changes nothing";
    EXPECT_EQ(m_render.nLocks, 0);

    // RestoreTop does not skip: it replays up to the current step, which discards the later paint.
    EXPECT_TRUE(m_his.RestoreTop());
    EXPECT_EQ(Snapshot(m_doc), state);
    EXPECT_EQ(m_render.nLocks, 3) << "rebuilt from the whole-document record at step 0: three records";
}

TEST_F(History, UndoingACanvasChangeDropsASelectionThatNoLongerFits)
{
    Start(1);
    ASSERT_TRUE(m_doc.m_chSelection.Create(16, 12));
    std::memset(m_doc.m_chSelection.m_pBits, 255, m_doc.m_chSelection.m_nbyteSize);
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT, L"open"));
    // A quarter turn: the canvas, the layer and the selection all become 12 x 16.
    auto turned = QNoise(12, 16, 5);
    // Bitmap, canvas size and selection are replaced together, because the three belong to one
    // state of the document.
    ASSERT_TRUE(Layer(0)->m_Bmp.DuplicateFrom(turned.get()));
    m_doc.m_sizeCavas = CSizeI(12, 16);
    ASSERT_TRUE(m_doc.m_chSelection.Create(12, 16));
    std::memset(m_doc.m_chSelection.m_pBits, 255, m_doc.m_chSelection.m_nbyteSize);
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT, L"turn"));

    ASSERT_TRUE(m_his.Restore(0, true));
    EXPECT_EQ(CSizeI(16, 12), m_doc.m_sizeCavas);
    EXPECT_EQ(nullptr, m_doc.m_chSelection.m_pBits) << "a 12 x 16 selection on a 16 x 12 canvas";

    // A selection that fits the canvas restored stays.
    ASSERT_TRUE(m_his.Restore(1, true));
    // Made again because the undo to step 0 freed the earlier selection; the canvas is 12 x 16
    // once more.
    ASSERT_TRUE(m_doc.m_chSelection.Create(12, 16));
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT, L"same canvas"));
    ASSERT_TRUE(m_his.Restore(1, true));
    EXPECT_NE(nullptr, m_doc.m_chSelection.m_pBits);
}

TEST_F(History, TargetsOutsideTheIndexFail)
{
    Start(1);
    // With no entries, even step 0 is out of range.
    EXPECT_FALSE(m_his.Restore(0, false));
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    // Two entries make 0 and 1 the valid targets; 2 is the first one past the end.
    for (int nTarget : {-1, 2, 3, 1000})
        EXPECT_FALSE(m_his.Restore(nTarget, true)) << nTarget;
    EXPECT_EQ(m_his.m_nCurStep, 1);
}

TEST_F(History, BackupAfterUndoIsWrittenBehindTheRedoEntriesAndThenReplacesThem)
{
    Start(2);
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    for (int i = 0; i < 4; ++i)
    {
        Paint(*Layer(1), CRectI(0, 0, 16, 12), uint32_t(20 + i));
        ASSERT_TRUE(Step(HIS_TYPE_LAYER));
    }
    // Added in 64 bits, since two 32-bit values could wrap.
    const uint64_t uRedoEnd = uint64_t(m_his.m_rgHeads[4].uOffset) + m_his.m_rgHeads[4].uSize;
    ASSERT_TRUE(m_his.Restore(1, true)); // three undos
    const auto undone = Snapshot(m_doc);
    Paint(*Layer(0), CRectI(1, 1, 3, 3), 30);
    const auto state = Snapshot(m_doc);
    const CRectI rc(1, 1, 3, 3);
    ASSERT_TRUE(m_his.Backup(HIS_TYPE_RECT, 0, L"brush", false, 0, &rc, int(sizeof(rc))));
    // Steps 0 and 1 and the new one; the three undone entries are gone from the index although
    // their bytes are still in the file.
    ASSERT_EQ(m_his.m_rgHeads.size(), 3u) << "the redo entries went once the step was written";
    EXPECT_EQ(m_his.m_nCurStep, 2);
    // Written behind the redo entries' data, so a failed write would have left them whole.
    EXPECT_EQ(m_his.m_rgHeads[2].uOffset, uRedoEnd);
    ASSERT_TRUE(m_his.Restore(1, true));
    EXPECT_EQ(Snapshot(m_doc), undone);
    ASSERT_TRUE(m_his.Restore(2, true));
    EXPECT_EQ(Snapshot(m_doc), state);
    // Without redo entries the next record follows the current one.
    Paint(*Layer(1), CRectI(0, 0, 4, 4), 31);
    ASSERT_TRUE(Step(HIS_TYPE_LAYER));
    // The gap left by the dropped entries is not reused; writing goes on from the end of the
    // current record.
    EXPECT_EQ(m_his.m_rgHeads[3].uOffset, uint64_t(m_his.m_rgHeads[2].uOffset) + m_his.m_rgHeads[2].uSize);
}

TEST_F(History, RectangleRecordRestoresExactlyItsRectangle)
{
    Start(2);
    auto pLayer = Layer(1);
    const CRectI rc(3, 2, 6, 5);
    CTestStreamFile file;
    // Create was not called, so the store has to be given its document by hand.
    m_his.m_pDoc = &m_doc;
    // The rectangle is given from its far corner: 9,7 with -6 x -5 covers the same pixels as 3,2
    // with 6 x 5, and has to be normalised before use.
    const uint64_t nSize = m_his.BackupLayer(file.Get(), pLayer, CRectI(rc.Right(), rc.Bottom(), -6, -5));
    ASSERT_GT(nSize, 0u);
    EXPECT_EQ(uint64_t(file.Pos()), nSize);
    CHalvicImage16 imgBefore;
    ASSERT_TRUE(imgBefore.DuplicateFrom(&pLayer->m_Bmp));
    // The whole layer is repainted, so pixels touched outside the rectangle by the restore would
    // be noticed.
    Paint(*pLayer, CRectI(0, 0, 16, 12), 40);
    pLayer->m_nOpacity = 10;
    CHalvicImage16 imgPainted;
    ASSERT_TRUE(imgPainted.DuplicateFrom(&pLayer->m_Bmp));

    file.Rewind();
    ASSERT_TRUE(m_his.RestoreLayer(file.Get(), pLayer->m_nLayerID, rc));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Right and bottom are exclusive: x runs from 3 to 8 and y from 2 to 6.
            const bool bInside = x >= rc.Left() && x < rc.Right() && y >= rc.Top() && y < rc.Bottom();
            const CPixel16 px = pLayer->m_Bmp.GetPixel(x, y);
            const CPixel16 pxWant = bInside ? imgBefore.GetPixel(x, y) : imgPainted.GetPixel(x, y);
            ASSERT_TRUE(px.r == pxWant.r && px.g == pxWant.g && px.b == pxWant.b && px.a == pxWant.a)
                << x << "," << y;
        }
    EXPECT_EQ(pLayer->m_nOpacity, 10) << "a rectangle record carries no properties";
}

TEST_F(History, RectanglesOutsideTheLayerAreRefused)
{
    Start(2);
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    // On the 16 x 12 layer, 13 + 4 = 17 and 9 + 4 = 13 are one too far. In the last case
    // 2147483600 + 100 does not fit a signed 32-bit value, so a wrapped sum would look negative
    // and pass a simple comparison.
    const CRectI rgBad[] = {CRectI(-1, 0, 4, 4), CRectI(0, -1, 4, 4), CRectI(13, 0, 4, 4), CRectI(0, 9, 4, 4),
                            CRectI(0, 0, 17, 1), CRectI(2147483600, 0, 100, 1)};
    for (const CRectI& rc : rgBad)
    {
        SCOPED_TRACE(testing::Message() << rc.x << "," << rc.y << " " << rc.width << "x" << rc.height);
        EXPECT_FALSE(RectStep(rc));
        CTestStreamFile file;
        // The layer writer does its own check and returns 0, independent of the one seen through
        // Backup.
        EXPECT_EQ(m_his.BackupLayer(file.Get(), Layer(1), rc), 0u);
    }
    EXPECT_EQ(m_his.m_rgHeads.size(), 1u);
    // Reading: a record of the right size is still refused for a rectangle outside the layer.
    CTestStreamFile file;
    ASSERT_GT(m_his.BackupLayer(file.Get(), Layer(1), CRectI(0, 0, 4, 4)), 0u);
    const auto before = Snapshot(m_doc);
    // The first rectangle matches the record's 4 x 4 but leaves the layer; the second fits the
    // layer but not the record.
    for (const CRectI& rc : {CRectI(13, 0, 4, 4), CRectI(0, 0, 5, 4)})
    {
        file.Rewind();
        EXPECT_FALSE(m_his.RestoreLayer(file.Get(), Layer(1)->m_nLayerID, rc));
    }
    EXPECT_EQ(Snapshot(m_doc), before);
}

TEST_F(History, LayerRecordRestoresPropertiesToo)
{
    Start(2);
    auto pLayer = Layer(1);
    pLayer->m_nOpacity = 120;
    pLayer->m_nBlendMode = 2;
    pLayer->m_ptOffset = CPointI(-5, 7);
    wcscpy(pLayer->m_szName, L"kept");
    CTestStreamFile file;
    m_his.m_pDoc = &m_doc;
    // An empty rectangle means the whole layer, and then the properties are written as well.
    ASSERT_GT(m_his.BackupLayer(file.Get(), pLayer, CRectI()), 0u);
    pLayer->m_nOpacity = 1;
    pLayer->m_nBlendMode = 0;
    pLayer->m_ptOffset = CPointI(0, 0);
    pLayer->m_bVisible = 0;
    wcscpy(pLayer->m_szName, L"gone");
    file.Rewind();
    ASSERT_TRUE(m_his.RestoreLayer(file.Get(), pLayer->m_nLayerID, CRectI()));
    EXPECT_EQ(pLayer->m_nOpacity, 120);
    EXPECT_EQ(pLayer->m_nBlendMode, 2);
    EXPECT_EQ(pLayer->m_ptOffset, CPointI(-5, 7));
    EXPECT_EQ(pLayer->m_bVisible, 1);
    EXPECT_STREQ(pLayer->m_szName, L"kept");
    // Rewound so that the record is readable and the unknown layer id is what makes the call fail.
    file.Rewind();
    EXPECT_FALSE(m_his.RestoreLayer(file.Get(), /*nLayerID=*/-12345, CRectI()));
}

TEST_F(History, PropertiesRecordOfAnotherLayerCountFailsUnchanged)
{
    Start(3);
    m_his.m_pDoc = &m_doc;
    CTestStreamFile file;
    // A four-byte part followed by one fixed-size head per layer.
    ASSERT_EQ(m_his.BackupProperties(file.Get()), 4u + 3u * COVLayer::HEAD_SIZE);
    // Two layers are left for a record of three.
    m_doc.DeleteLayer(2);
    // Differs from the recorded opacity, so applying even the first head would change the
    // snapshot.
    Layer(0)->m_nOpacity = 7;
    const auto before = Snapshot(m_doc);
    const int nCur = m_doc.m_nCurLayer;
    file.Rewind();
    EXPECT_FALSE(m_his.RestoreProperties(file.Get()));
    EXPECT_EQ(Snapshot(m_doc), before);
    EXPECT_EQ(m_doc.m_nCurLayer, nCur);

    // A record cut short in its last head changes nothing either.
    COVDoc doc;
    FillDoc(doc, 2);
    m_his.m_pDoc = &doc;
    CTestStreamFile full;
    ASSERT_GT(m_his.BackupProperties(full.Get()), 0u);
    std::vector<uint8_t> rg = full.Bytes();
    // The first head stays complete while the second lacks a byte. Opacity 9 surviving below shows
    // that the heads are all read before one is applied.
    rg.resize(rg.size() - 1);
    doc.GetLayer(0)->m_nOpacity = 9;
    CTestStreamFile shortFile(rg);
    EXPECT_FALSE(m_his.RestoreProperties(shortFile.Get()));
    EXPECT_EQ(doc.GetLayer(0)->m_nOpacity, 9);
}

TEST_F(History, CanvasChangeFreesTheSelection)
{
    Start(1);
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    auto img = QNoise(20, 10, 3);
    // A crop of the canvas, recorded as a new whole document.
    ASSERT_TRUE(m_doc.GetLayer(0)->m_Bmp.DuplicateFrom(img.get()));
    m_doc.m_sizeCavas = CSizeI(20, 10);
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    ASSERT_TRUE(m_doc.m_chSelection.Create(20, 10));
    // Passing false forces the replay although step 1 is current; otherwise the selection would
    // survive simply because nothing ran.
    ASSERT_TRUE(m_his.Restore(1, false));
    EXPECT_NE(m_doc.m_chSelection.m_pBits, nullptr) << "same canvas: the selection stays";
    ASSERT_TRUE(m_his.Restore(0, true));
    EXPECT_EQ(m_doc.m_sizeCavas, CSizeI(16, 12));
    EXPECT_EQ(m_doc.m_chSelection.m_pBits, nullptr);
    EXPECT_EQ(m_doc.m_bChanged, 1);
}

// Short parameters are kept inside the entry, longer ones in a separate block; GetParam hides the
// difference.
TEST_F(History, AutomationParametersInlineOrInTheirOwnBlock)
{
    Start(1);
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    // Below, exactly at and above the 1024 bytes that fit inline; 1024 must not yet get a block.
    for (int nLen : {100, 1024, 2000})
    {
        SCOPED_TRACE(nLen);
        std::vector<uint8_t> rgParam(static_cast<size_t>(nLen));
        for (int i = 0; i < nLen; ++i)
            rgParam[size_t(i)] = uint8_t(i * 7 + 1);
        ASSERT_TRUE(m_his.Backup(HIS_TYPE_LAYER, -1, L"filter", true, 4321, rgParam.data(), nLen));
        const HIS_HEAD& head = m_his.m_rgHeads.back();
        EXPECT_EQ(head.bAutomation, 1);
        EXPECT_EQ(head.nParamType, 4321);
        EXPECT_EQ(head.nParamLen, nLen);
        ASSERT_NE(head.GetParam(), nullptr);
        EXPECT_EQ(std::memcmp(head.GetParam(), rgParam.data(), size_t(nLen)), 0);
        const bool bBlock = nLen > int(HIS_PARAM_BYTES);
        EXPECT_EQ(head.pParamBlock != nullptr, bBlock);
        if (bBlock)
        {
            // With a block in use, the inline bytes stay zero and do not hold a truncated copy.
            EXPECT_EQ(std::count(head.rgParam, head.rgParam + HIS_PARAM_BYTES, 0), long(HIS_PARAM_BYTES));
        }
    }
    // A rectangle record cannot be an automation step, and a missing record is refused.
    const CRectI rc(0, 0, 2, 2);
    // The rectangle already occupies the parameter bytes, which leaves no room for an automation
    // step's own.
    EXPECT_FALSE(m_his.Backup(HIS_TYPE_RECT, -1, L"x", true, 1, &rc, 16));
    EXPECT_FALSE(m_his.Backup(HIS_TYPE_RECT, -1, L"x", false, 1, nullptr, 0));
    // A length without data and a negative length are refused before an entry is added.
    EXPECT_FALSE(m_his.Backup(HIS_TYPE_LAYER, -1, L"x", true, 1, nullptr, 10));
    EXPECT_FALSE(m_his.Backup(HIS_TYPE_LAYER, -1, L"x", true, 1, &rc, -1));
    EXPECT_EQ(m_his.m_rgHeads.size(), 4u);
}

TEST_F(History, FailedBackupsKeepTheRedoEntries)
{
    Start(2);
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    std::vector<std::vector<uint8_t>> rgStates{Snapshot(m_doc)};
    for (int i = 0; i < 3; ++i)
    {
        Paint(*Layer(1), CRectI(0, 0, 16, 12), uint32_t(50 + i));
        ASSERT_TRUE(Step(HIS_TYPE_LAYER));
        rgStates.push_back(Snapshot(m_doc));
    }
    // Steps 2 and 3 are now redo entries, which a successful Backup would drop.
    ASSERT_TRUE(m_his.Restore(1, true));

    struct Case
    {
        const char* pszWhy;
        int nType;
        int nLayer;
        uint64_t uLimit;
    };
    // End of the current record, not of the file: the redo entries' data lies behind it, and a new
    // record would go behind that.
    const uint64_t uEnd = uint64_t(m_his.m_rgHeads[1].uOffset) + m_his.m_rgHeads[1].uSize;
    const Case rgCases[] = {
        {"a layer index that names no layer", HIS_TYPE_LAYER, 5, UINT32_MAX},
        {"an unknown record type", 99, -1, UINT32_MAX},
        {"a record that would pass the file limit", HIS_TYPE_LAYER, -1, uEnd + 100},
        {"a whole document past the file limit", HIS_TYPE_DOCUMENT, -1, uEnd + 1000},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        m_his.m_uFileLimit = c.uLimit;
        EXPECT_FALSE(m_his.Backup(c.nType, c.nLayer, L"x", false, 0, nullptr, 0));
        EXPECT_EQ(m_his.m_rgHeads.size(), 4u);
        EXPECT_EQ(m_his.m_nCurStep, 1);
    }
    // The limit is put back so that what follows depends on the entries alone.
    m_his.m_uFileLimit = UINT32_MAX;
    // Step 3 needs both redo entries, 0 goes back to the whole document, and 2 replays part of the
    // way again.
    for (int i : {3, 0, 2})
    {
        ASSERT_TRUE(m_his.Restore(i, true));
        EXPECT_EQ(Snapshot(m_doc), rgStates[size_t(i)]) << i;
    }
}

TEST_F(History, FileLimitRefusesInsteadOfWrapping)
{
    Start(2);
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    const uint32_t uFirst = m_his.m_rgHeads[0].uSize;
    // Room for the first record and little more: the next whole document must not be written.
    m_his.m_uFileLimit = uint64_t(uFirst) + 400;
    ASSERT_TRUE(Step(HIS_TYPE_PROPERTIES)) << "a small record still fits";
    EXPECT_FALSE(Step(HIS_TYPE_DOCUMENT));
    EXPECT_EQ(m_his.m_rgHeads.size(), 2u);
    EXPECT_EQ(m_his.m_nCurStep, 1);
    struct stat st;
    ASSERT_EQ(stat(Narrow(m_his.m_szFileName).c_str(), &st), 0);
    // The size of the file is checked as well as the result, because a record written first and
    // then rejected would also return false.
    EXPECT_LE(uint64_t(st.st_size), m_his.m_uFileLimit) << "nothing was written past the limit";
}

TEST_F(History, FailedWriteLeavesAConsistentIndex)
{
    Start(2);
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    const auto first = Snapshot(m_doc);
    Paint(*Layer(1), CRectI(0, 0, 16, 12), 60);
    ASSERT_TRUE(Step(HIS_TYPE_LAYER));
    const auto second = Snapshot(m_doc);
    ASSERT_TRUE(m_his.Restore(0, true));
    const uint64_t uEnd = m_his.m_rgHeads[0].uSize;

    // A full disk: the file may not grow past a few bytes behind the first record.
    struct rlimit limitOld;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limitOld), 0);
    // By default this signal ends the process; ignored, it lets the write fail with an error that
    // Backup can report.
    void (*pOldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limitNew = limitOld;
    // Just the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without privileges.
    limitNew.rlim_cur = rlim_t(uEnd + 64);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limitNew), 0);
    Paint(*Layer(0), CRectI(0, 0, 16, 12), 61);
    // The result is kept and asserted later: a failed ASSERT here would leave the test with the
    // limit and the signal handling still changed for the whole process.
    const bool bOk = m_his.Backup(HIS_TYPE_DOCUMENT, -1, L"x", false, 0, nullptr, 0);
    setrlimit(RLIMIT_FSIZE, &limitOld);
    std::signal(SIGXFSZ, pOldHandler);

    EXPECT_FALSE(bOk);
    EXPECT_EQ(m_his.m_nCurStep, 0);
    // The record was to go behind the redo entry's data, so the entry is still whole and restores.
    ASSERT_EQ(m_his.m_rgHeads.size(), 2u);
    ASSERT_TRUE(m_his.Restore(1, true));
    EXPECT_EQ(Snapshot(m_doc), second);
    ASSERT_TRUE(m_his.Restore(0, true));
    EXPECT_EQ(Snapshot(m_doc), first);
}

TEST_F(History, AnUnrecordedChangeIsLoggedOnceAndUndoAndRedoStillGiveTheRecordedSteps)
{
    // Static because the log callback is a plain function pointer, and its lambda can therefore
    // capture nothing; cleared next in case the test runs more than once in a process.
    static std::vector<std::string> s_rgLog;
    s_rgLog.clear();
    const CoreLogFn pfnOld = SetCoreLog([](const char* pszLine) { s_rgLog.emplace_back(pszLine); });
    Start(2);
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    std::vector<std::vector<uint8_t>> rgStates{Snapshot(m_doc)};
    for (uint32_t nSeed : {80u, 81u, 82u})
    {
        Paint(*Layer(1), CRectI(0, 0, 16, 12), nSeed);
        ASSERT_TRUE(Step(HIS_TYPE_LAYER));
        rgStates.push_back(Snapshot(m_doc));
    }
    ASSERT_TRUE(m_his.Restore(1, true));

    // A change whose record does not fit: the document keeps it, the index stays as it was.
    Paint(*Layer(1), CRectI(4, 4, 6, 6), 83);
    const auto shown = Snapshot(m_doc);
    // No record fits into one byte, so the next Backup fails whatever it wants to write.
    m_his.m_uFileLimit = 1;
    EXPECT_FALSE(Step(HIS_TYPE_LAYER));
    m_his.m_uFileLimit = UINT32_MAX;
    SetCoreLog(pfnOld);
    // One line for the failed step and none for the four that succeeded.
    EXPECT_EQ(s_rgLog.size(), 1u);
    EXPECT_EQ(Snapshot(m_doc), shown);
    EXPECT_EQ(m_his.m_rgHeads.size(), 4u);
    EXPECT_EQ(m_his.m_nCurStep, 1);

    // Redo replays from a whole record, since the document is not step 1's state; so does a restore of step 1.
    struct Case
    {
        const char* pszWhy;
        int nTarget;
    };
    // The redo comes first because it is the one that starts from the unrecorded change; the later
    // cases start from a restored step.
    const Case rgCases[] = {{"redo right after the failure", 2}, {"back", 1}, {"the last step", 3}, {"first", 0}};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        ASSERT_TRUE(m_his.Restore(c.nTarget, true));
        EXPECT_EQ(Snapshot(m_doc), rgStates[size_t(c.nTarget)]);
        // A successful restore makes the document match its step again, which clears the flag.
        EXPECT_FALSE(m_his.m_bUnrecorded);
    }
}

TEST_F(History, RestoringTheCurrentStepDropsAnUnrecordedChange)
{
    Start(1);
    ASSERT_TRUE(Step(HIS_TYPE_DOCUMENT));
    const auto first = Snapshot(m_doc);
    Paint(*Layer(0), CRectI(0, 0, 5, 5), 90);
    m_his.m_uFileLimit = 1;
    EXPECT_FALSE(Step(HIS_TYPE_LAYER));
    m_his.m_uFileLimit = UINT32_MAX;
    // The failed Backup makes the difference: it marks the document as differing from step 0, so
    // the skip flag is overruled and the paint is undone.
    ASSERT_TRUE(m_his.Restore(0, /*bSkipIfCurrent=*/true)) << "the document is not step 0's state: not skipped";
    EXPECT_EQ(Snapshot(m_doc), first);
}
