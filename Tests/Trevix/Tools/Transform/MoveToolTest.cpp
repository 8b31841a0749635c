// The move tool on the real editor page, view and palette: what it moves, decided on entry from the document (a
// table), the cut of a soft selection onto "Temp" and its merge and step on leaving, each failing step of the cut
// leaving the source layer as it was and the outline to move, drags of the outline, the layer and the piece, an
// outline dragged off the canvas and back in one drag, drags while the render thread draws the outline (run under
// ThreadSanitizer by the thread-labelled test runs), and undo and redo of every step the tool records.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Tools/Transform/MoveTool.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ToolTestBench.h"
#include "Tests/Support/FrameDriver.h"
#include "Tests/Trevix/Edit/View/ViewRecomposeCheck.h"

namespace
{
constexpr int W = 60;
constexpr int H = 40;
// The floating layer: 20 x 10 at (10, 12); its left half transparent, its right half opaque.
const CRectI LAYER_RECT(10, 12, 20, 10);
constexpr int LAYER_OPAQUE_FROM = 10; // layer column
const CPixel16 LAYER_PIXEL(20000, 30000, 40000, 65535);

// The steps of the cut a test makes fail.
enum class CUT_FAULT
{
    None,
    Images,
    AddLayer,
    FindLayer,
};

class CTestMoveTool : public CMoveTool
{
public:
    CUT_FAULT m_fault = CUT_FAULT::None;

protected:
    bool MakeCutImages(const CRectI& rc, const CHalvicImage16& source) override
    {
        return m_fault != CUT_FAULT::Images && CMoveTool::MakeCutImages(rc, source);
    }
    int AddPieceLayer(int nAfter) override
    {
        return m_fault == CUT_FAULT::AddLayer ? 0 : CMoveTool::AddPieceLayer(nAfter);
    }
    std::shared_ptr<COVLayer> FindPieceLayer(int nIndex) override
    {
        return m_fault == CUT_FAULT::FindLayer ? nullptr : CMoveTool::FindPieceLayer(nIndex);
    }
};

std::vector<uint8_t> Bytes(const CChannel8& ch)
{
    return std::vector<uint8_t>(ch.m_pBits, ch.m_pBits + ch.m_nbyteSize);
}

std::vector<uint8_t> Bytes(const CHalvicImage16& img)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(img.m_pBits);
    return std::vector<uint8_t>(p, p + img.m_nbyteSize);
}

class MoveToolTest : public ToolTestBench
{
protected:
    void SetUp() override
    {
        CDialogSprite::SetDialogWindow(&m_h);
        ASSERT_TRUE(OpenBench(W, H, {{CToolManagement::ID_MOVE, &m_tool}}));
    }
    void TearDown() override
    {
        ToolTestBench::TearDown();
        CDialogSprite::SetDialogWindow(nullptr);
    }

    // The floating layer of LAYER_RECT over the background, current.
    void AddFloating()
    {
        auto pImage = TestImages::Flat16(uint32_t(LAYER_RECT.width), uint32_t(LAYER_RECT.height), LAYER_PIXEL);
        for (int y = 0; y < LAYER_RECT.height; ++y)
            for (int x = 0; x < LAYER_OPAQUE_FROM; ++x)
                pImage->GetBuffer(x, y)->a = 0;
        ASSERT_EQ(2, Doc().AddImageLayer(pImage.get(), L"floating", -1));
        Doc().GetLayer(1)->m_ptOffset = CPointI(LAYER_RECT.x, LAYER_RECT.y);
    }
    // The selection: value in rc, 0 elsewhere.
    void Select(const CRectI& rc, uint8_t nValue)
    {
        ASSERT_TRUE(Doc().m_chSelection.Create(W, H));
        std::memset(Doc().m_chSelection.m_pBits, 0, Doc().m_chSelection.m_nbyteSize);
        for (int y = rc.y; y < rc.y + rc.height; ++y)
            std::memset(Doc().m_chSelection.GetBuffer(rc.x, y), nValue, size_t(rc.width));
    }
    // The document as it is becomes the first step, as opening it does.
    void RecordOpen() { ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0)); }
    bool Enter()
    {
        Palette().SelectTool(&m_tool);
        if (View().GetObject() != &m_tool)
            return false;
        EXPECT_TRUE(SetView(1.0, wxPoint(0, 0)));
        return true;
    }
    void Leave() { Palette().SelectTool(nullptr); }
    wxPoint Client(wxPoint ptDoc) { return m_tool.LogicToScreen(ptDoc) + View().GetRectShow().GetTopLeft(); }
    // Presses at a, moves through the points, releases at the last.
    void Drag(wxPoint a, std::initializer_list<wxPoint> rgThrough)
    {
        m_h.MouseMove(View(), Client(a));
        m_h.LeftDown(View(), Client(a));
        wxPoint last = a;
        for (wxPoint pt : rgThrough)
        {
            m_h.LeftDrag(View(), Client(pt));
            last = pt;
        }
        m_h.LeftUp(View(), Client(last));
    }
    std::vector<std::wstring> Steps()
    {
        std::vector<std::wstring> rg;
        for (const HIS_HEAD& head : m_pPage->GetHistory().m_rgHeads)
            rg.emplace_back(head.szName);
        return rg;
    }
    const HIS_HEAD& LastStep() { return m_pPage->GetHistory().m_rgHeads.back(); }

    CTestMoveTool m_tool;
};

// ==================================================================== what moves

struct MODE_CASE
{
    const char* pszName;
    bool bFloating;
    int nSelection; // 0 none, 1 over the layer's transparent half, 2 over its opaque half
    int nMode;
    bool bStep;     // leaving records "hisMove"
    uint8_t nStepType;
};

class MoveToolMode : public MoveToolTest, public ::testing::WithParamInterface<MODE_CASE>
{
};

TEST_P(MoveToolMode, TheDocumentDecidesWhatMovesAndWhatLeavingRecords)
{
    const MODE_CASE& c = GetParam();
    if (c.bFloating)
    {
        ASSERT_NO_FATAL_FAILURE(AddFloating());
    }
    if (c.nSelection == 1)
        Select(CRectI(LAYER_RECT.x + 2, LAYER_RECT.y + 2, 5, 5), 255);
    else if (c.nSelection == 2)
        Select(CRectI(LAYER_RECT.x + 12, LAYER_RECT.y + 2, 5, 5), 255);
    const int nLayers = Doc().GetLayerCount();
    RecordOpen();
    ASSERT_TRUE(Enter());
    EXPECT_EQ(c.nMode, m_tool.GetMode());
    EXPECT_EQ(nLayers + (c.nMode == CMoveTool::MODE_CUT ? 1 : 0), Doc().GetLayerCount());
    Leave();
    EXPECT_EQ(nLayers, Doc().GetLayerCount()) << "a cut piece is merged back";
    if (c.bStep)
    {
        EXPECT_EQ((std::vector<std::wstring>{L"open", Str("hisMove")}), Steps());
        EXPECT_EQ(c.nStepType, LastStep().nType);
    }
    else
        EXPECT_EQ(std::vector<std::wstring>{L"open"}, Steps()) << "an outline is no step";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MoveToolMode,
    ::testing::Values(MODE_CASE{"LayerWithoutSelection", true, 0, CMoveTool::MODE_LAYER, true, HIS_TYPE_PROPERTIES},
                      MODE_CASE{"SelectionOnBackground", false, 2, CMoveTool::MODE_OUTLINE, false, 0},
                      MODE_CASE{"SelectionOverTransparent", true, 1, CMoveTool::MODE_OUTLINE, false, 0},
                      MODE_CASE{"SelectionOverOpaque", true, 2, CMoveTool::MODE_CUT, true, HIS_TYPE_LAYER}),
    [](const ::testing::TestParamInfo<MODE_CASE>& info) { return std::string(info.param.pszName); });

TEST_F(MoveToolTest, NothingToMoveOnTheBackgroundIsRefusedWithAMessage)
{
    std::wstring szShown;
    m_h.ExpectModal(CModalScript()
                        .Do("read the message",
                            [&](CSpriteHarness&, CPopupSprite& popup) {
                                szShown = dynamic_cast<CSMessageDlg&>(popup).GetText();
                            })
                        .Click(CDialogSprite::ID_OK));
    Palette().SelectTool(&m_tool);
    EXPECT_EQ(std::wstring(Str("toolMoveNothing")), szShown);
    EXPECT_NE(&m_tool, View().GetObject()) << "the tool was refused";
    EXPECT_EQ(CMoveTool::MODE_NOTHING, m_tool.GetMode());
}

// ==================================================================== the cut

TEST_F(MoveToolTest, ASoftSelectionSplitsEachPixelsAlphaBetweenPieceAndLayer)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating());
    // Four selected columns over the opaque half, 255, 128, 1 and 0 from left to right; one layer pixel half opaque.
    Select(CRectI(LAYER_RECT.x + 12, LAYER_RECT.y, 3, LAYER_RECT.height), 255);
    for (int y = LAYER_RECT.y; y < LAYER_RECT.y + LAYER_RECT.height; ++y)
    {
        Doc().m_chSelection.Set(LAYER_RECT.x + 13, y, 128);
        Doc().m_chSelection.Set(LAYER_RECT.x + 14, y, 1);
    }
    Doc().GetLayer(1)->m_Bmp.GetBuffer(12, 3)->a = 40000;
    ASSERT_TRUE(Enter());
    ASSERT_EQ(CMoveTool::MODE_CUT, m_tool.GetMode());
    ASSERT_EQ(3, Doc().GetLayerCount());
    const std::shared_ptr<COVLayer> pPiece = Doc().GetLayer(2);
    EXPECT_STREQ(L"Temp", pPiece->m_szName);
    EXPECT_EQ(2, Doc().m_nCurLayer) << "the piece is the current layer";
    EXPECT_EQ(pPiece, m_tool.GetMovingLayer());
    // The piece is the box of the selected visible pixels, where it was cut.
    EXPECT_EQ(CPointI(LAYER_RECT.x + 12, LAYER_RECT.y), pPiece->m_ptOffset);
    ASSERT_EQ(3u, pPiece->m_Bmp.m_nWidth);
    const CHalvicImage16& rest = Doc().GetLayer(1)->m_Bmp;
    struct
    {
        int x, y;      // piece point
        uint16_t nA;   // the layer pixel's alpha before
        uint32_t nSel; // the selection byte
    } const rgCases[] = {{0, 0, 65535, 255}, {1, 0, 65535, 128}, {2, 0, 65535, 1}, {0, 3, 40000, 255}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nSel);
        const uint16_t nCut = uint16_t(c.nA * c.nSel / 255);
        const CPixel16 piece = pPiece->m_Bmp.GetPixel(c.x, c.y);
        EXPECT_EQ(nCut, piece.a);
        EXPECT_EQ(LAYER_PIXEL.r, piece.r) << "the colour travels with the piece";
        EXPECT_EQ(c.nA - nCut, rest.GetPixel(12 + c.x, c.y).a) << "the layer keeps the remainder";
    }
    EXPECT_EQ(0, rest.GetPixel(12, 0).a) << "a fully selected pixel leaves the layer";
    EXPECT_EQ(65535, rest.GetPixel(15, 0).a) << "an unselected pixel stays";
}

TEST_F(MoveToolTest, EnteringAndLeavingACutWithoutAMoveMergesThePieceAsOneLayerStep)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating());
    Select(CRectI(LAYER_RECT.x + 12, LAYER_RECT.y + 2, 5, 5), 255);
    RecordOpen();
    ASSERT_TRUE(Enter());
    ASSERT_EQ(3, Doc().GetLayerCount());
    Leave();
    ASSERT_EQ(2, Doc().GetLayerCount());
    EXPECT_STREQ(L"floating", Doc().GetLayer(1)->m_szName) << "merged into the source layer";
    EXPECT_EQ(Doc().GetLayer(1), m_tool.GetMovingLayer());
    EXPECT_EQ((std::vector<std::wstring>{L"open", Str("hisMove")}), Steps());
    EXPECT_EQ(HIS_TYPE_LAYER, LastStep().nType);
    EXPECT_EQ(65535, Doc().GetLayer(1)->m_Bmp.GetPixel(14, 4).a) << "the piece is back in its place";
}

TEST_F(MoveToolTest, AFailingStepOfTheCutLeavesTheLayerAsItWasAndMovesTheOutline)
{
    for (CUT_FAULT fault : {CUT_FAULT::Images, CUT_FAULT::AddLayer, CUT_FAULT::FindLayer})
    {
        SCOPED_TRACE(int(fault));
        Doc().Free();
        ASSERT_EQ(1, Doc().AddImageLayer(TestImages::Ramp16(W, H).get(), L"background", -1));
        ASSERT_NO_FATAL_FAILURE(AddFloating());
        Select(CRectI(LAYER_RECT.x + 12, LAYER_RECT.y + 2, 5, 5), 200);
        const std::vector<uint8_t> rgLayer = Bytes(Doc().GetLayer(1)->m_Bmp);
        m_tool.m_fault = fault;
        ASSERT_TRUE(Enter());
        EXPECT_EQ(CMoveTool::MODE_OUTLINE, m_tool.GetMode());
        EXPECT_EQ(wxPoint(0, 0), m_tool.GetMaskOffset());
        EXPECT_EQ(2, Doc().GetLayerCount()) << "no piece layer is left";
        EXPECT_EQ(1, Doc().m_nCurLayer);
        EXPECT_TRUE(rgLayer == Bytes(Doc().GetLayer(1)->m_Bmp)) << "the source layer is bit-identical";
        Leave();
        m_tool.m_fault = CUT_FAULT::None;
    }
}

// ==================================================================== dragging

TEST_F(MoveToolTest, AnOutlineFollowsTheDragAndComesBackWholeFromBeyondTheCanvas)
{
    Select(CRectI(5, 6, 12, 9), 255);
    Doc().m_chSelection.Set(5, 6, 77);
    const std::vector<uint8_t> rgOriginal = Bytes(Doc().m_chSelection);
    ASSERT_TRUE(Enter());
    ASSERT_EQ(CMoveTool::MODE_OUTLINE, m_tool.GetMode());
    Drag(wxPoint(10, 10), {wxPoint(13, 12), wxPoint(15, 14)});
    EXPECT_EQ(wxPoint(5, 4), m_tool.GetMaskOffset());
    EXPECT_EQ(77, Doc().m_chSelection.Get(10, 10));
    EXPECT_EQ(0, Doc().m_chSelection.Get(5, 6));
    EXPECT_FALSE(m_tool.IsDragging());
    // One drag: far beyond the lower right corner (the whole outline leaves the canvas), then back to undo both drags.
    m_h.MouseMove(View(), Client(wxPoint(20, 20)));
    m_h.LeftDown(View(), Client(wxPoint(20, 20)));
    m_h.LeftDrag(View(), Client(wxPoint(200, 150)));
    EXPECT_TRUE(std::vector<uint8_t>(rgOriginal.size(), 0) == Bytes(Doc().m_chSelection)) << "all of it off the canvas";
    m_h.LeftDrag(View(), Client(wxPoint(15, 16)));
    m_h.LeftUp(View(), Client(wxPoint(15, 16)));
    EXPECT_EQ(wxPoint(0, 0), m_tool.GetMaskOffset());
    EXPECT_TRUE(rgOriginal == Bytes(Doc().m_chSelection)) << "restored byte for byte";
}

// Every step of a drag writes the whole selection: the original moved by the drag so far, and every byte whose source
// lies off the canvas cleared, whichever way the step goes (right, left, up, down, across an edge, wholly off).
TEST_F(MoveToolTest, EachStepOfAnOutlineDragIsTheOriginalShiftedAndNothingElse)
{
    Select(CRectI(0, 0, W, H), 0);
    uint32_t nSeed = 3;
    for (uint32_t i = 0; i < Doc().m_chSelection.m_nbyteSize; ++i)
    {
        nSeed = nSeed * 1103515245u + 12345u;
        Doc().m_chSelection.m_pBits[i] = uint8_t(1 + (nSeed >> 16) % 255); // never 0: a stale byte shows
    }
    const CChannel8& selection = Doc().m_chSelection;
    std::vector<uint8_t> rgOriginal = Bytes(selection);
    ASSERT_TRUE(Enter());
    ASSERT_EQ(CMoveTool::MODE_OUTLINE, m_tool.GetMode());
    const wxPoint a(W / 2, H / 2);
    m_h.MouseMove(View(), Client(a));
    m_h.LeftDown(View(), Client(a));
    for (const wxPoint d : {wxPoint(3, 2), wxPoint(-4, 1), wxPoint(2, -5), wxPoint(-3, -3), wxPoint(W - 1, 0),
                            wxPoint(0, 1 - H), wxPoint(W, 2), wxPoint(-1, -1)})
    {
        m_h.LeftDrag(View(), Client(a + d));
        ASSERT_EQ(d, m_tool.GetMaskOffset());
        std::vector<uint8_t> rgWant(rgOriginal.size(), 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (x - d.x >= 0 && x - d.x < W && y - d.y >= 0 && y - d.y < H)
                    rgWant[size_t(y) * W + size_t(x)] = rgOriginal[size_t(y - d.y) * W + size_t(x - d.x)];
        EXPECT_TRUE(rgWant == Bytes(selection)) << "moved by " << d.x << "," << d.y;
    }
    m_h.LeftUp(View(), Client(a + wxPoint(-1, -1)));
}

TEST_F(MoveToolTest, ALayerAndAPieceMoveByTheDragWithTheirOutline)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating());
    ASSERT_TRUE(Enter());
    ASSERT_EQ(CMoveTool::MODE_LAYER, m_tool.GetMode());
    Drag(wxPoint(20, 15), {wxPoint(30, 5), wxPoint(-20, 11)});
    EXPECT_EQ(CPointI(LAYER_RECT.x - 40, LAYER_RECT.y - 4), Doc().GetLayer(1)->m_ptOffset) << "beyond the canvas";
    Leave();

    Doc().GetLayer(1)->m_ptOffset = CPointI(LAYER_RECT.x, LAYER_RECT.y);
    Select(CRectI(LAYER_RECT.x + 12, LAYER_RECT.y + 2, 5, 5), 255);
    ASSERT_TRUE(Enter());
    ASSERT_EQ(CMoveTool::MODE_CUT, m_tool.GetMode());
    const CPointI ptPiece = Doc().GetLayer(2)->m_ptOffset;
    Drag(wxPoint(24, 16), {wxPoint(30, 20)});
    EXPECT_EQ(CPointI(ptPiece.x + 6, ptPiece.y + 4), Doc().GetLayer(2)->m_ptOffset);
    EXPECT_EQ(wxPoint(6, 4), m_tool.GetMaskOffset());
    EXPECT_EQ(255, Doc().m_chSelection.Get(LAYER_RECT.x + 18, LAYER_RECT.y + 6)) << "the outline went along";
    EXPECT_EQ(0, Doc().m_chSelection.Get(LAYER_RECT.x + 12, LAYER_RECT.y + 2));
}

// Whether the drags move a piece cut from a floating layer (else the outline over the background).
class MoveToolWhileDrawn : public MoveToolTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(MoveToolWhileDrawn, ARenderThreadDrawsTheOutlineWhileTheDragMakesAThousandMoves)
{
    constexpr int MOVES = 1000;
    const bool bCut = GetParam();
    if (bCut)
    {
        ASSERT_NO_FATAL_FAILURE(AddFloating());
    }
    Select(CRectI(LAYER_RECT.x + 12, LAYER_RECT.y + 2, 5, 5), 200);
    ASSERT_TRUE(Enter());
    ASSERT_EQ(bCut ? CMoveTool::MODE_CUT : CMoveTool::MODE_OUTLINE, m_tool.GetMode());
    const wxPoint ptFrom(24, 16);
    m_h.MouseMove(View(), Client(ptFrom));
    m_h.LeftDown(View(), Client(ptFrom));
    std::atomic<bool> bStop{false};
    std::atomic<int> nFrames{0};
    std::thread render([&] {
        uint32_t now = 200000;
        while (!bStop)
        {
            m_h.RenderOneTime(now += CFrameDriver::DEFAULT_FRAME_MS);
            ++nFrames;
        }
    });
    for (int i = 1; i <= MOVES; ++i)
    {
        // To and fro over the canvas and beyond its edge, so the outline is cut off and comes back.
        m_h.LeftDrag(View(), Client(ptFrom + wxPoint((i % 50) - 10, (i % 25) - 5)));
        // The view's refresh after each change (composite and outline rebuilt), as the main loop delivers it.
        m_h.DeliverPendingMessages();
        // Drawing runs alongside the moves, not only before or after them.
        const int nSeen = nFrames;
        while (nFrames == nSeen && i % 100 == 0)
            std::this_thread::yield();
    }
    bStop = true;
    render.join();
    const wxPoint ptLast = ptFrom + wxPoint((MOVES % 50) - 10, (MOVES % 25) - 5);
    m_h.LeftUp(View(), Client(ptLast));
    const wxPoint d = ptLast - ptFrom;
    EXPECT_EQ(d, m_tool.GetMaskOffset());
    EXPECT_EQ(200, Doc().m_chSelection.Get(LAYER_RECT.x + 12 + d.x, LAYER_RECT.y + 2 + d.y)) << "the outline is whole";
    Leave();
}

INSTANTIATE_TEST_SUITE_P(Modes, MoveToolWhileDrawn, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Cut" : "Outline");
                         });

// ==================================================================== the view after each move

struct RECOMPOSE_CASE
{
    const char* pszName;
    double dRatio;
    wxPoint ptShown; // the shown part's top-left
    bool bCut;       // a piece cut under a soft selection moves, else a whole floating layer
};

// A larger canvas than the view shows at ratio 1 and 2, so the view can be scrolled into it.
class MoveToolRecompose : public ToolTestBench, public ::testing::WithParamInterface<RECOMPOSE_CASE>
{
protected:
    static constexpr int CANVAS_W = 900;
    static constexpr int CANVAS_H = 700;
    void SetUp() override { ASSERT_TRUE(OpenBench(CANVAS_W, CANVAS_H, {{CToolManagement::ID_MOVE, &m_tool}})); }
    wxPoint Client(wxPoint ptDoc) { return m_tool.LogicToScreen(ptDoc) + View().GetRectShow().GetTopLeft(); }

    CTestMoveTool m_tool;
};

TEST_P(MoveToolRecompose, AfterEachMoveTheViewRecomposesAPartAndShowsTheWholeRecomposition)
{
    using namespace ViewRecomposeCheck;
    const RECOMPOSE_CASE& c = GetParam();
    // A noisy layer with soft alpha well inside the canvas, away from the shown part's top-left corner.
    const CRectI rcLayer(420, 340, 160, 120);
    ASSERT_EQ(2, Doc().AddImageLayer(
                     TestImages::Noise16(uint32_t(rcLayer.width), uint32_t(rcLayer.height), 9, true).get(), L"layer",
                     -1));
    Doc().GetLayer(1)->m_ptOffset = CPointI(rcLayer.x, rcLayer.y);
    if (c.bCut)
    {
        ASSERT_TRUE(Doc().m_chSelection.Create(CANVAS_W, CANVAS_H));
        std::memset(Doc().m_chSelection.m_pBits, 0, Doc().m_chSelection.m_nbyteSize);
        for (int y = rcLayer.y + 10; y < rcLayer.y + 90; ++y)
            for (int x = rcLayer.x + 20; x < rcLayer.x + 130; ++x)
                Doc().m_chSelection.Set(x, y, uint8_t(60 + (x + y) % 190));
    }
    Palette().SelectTool(&m_tool);
    ASSERT_EQ(&m_tool, View().GetObject());
    ASSERT_EQ(c.bCut ? CMoveTool::MODE_CUT : CMoveTool::MODE_LAYER, m_tool.GetMode());
    ASSERT_TRUE(SetView(c.dRatio, c.ptShown));
    m_h.RenderFrame();
    ASSERT_EQ(c.ptShown, View().m_rectSrcShow.GetTopLeft());
    const wxPoint ptStamp(0, 0); // the shown part's top-left corner: no move comes near it

    const wxPoint ptFrom(rcLayer.x + 60, rcLayer.y + 40);
    m_h.MouseMove(View(), Client(ptFrom));
    m_h.LeftDown(View(), Client(ptFrom));
    int k = 0;
    for (wxPoint d : {wxPoint(7, 3), wxPoint(-31, 22), wxPoint(1, 1), wxPoint(60, -50), wxPoint(-55, 57), wxPoint(0, 0)})
    {
        Stamp(View(), ptStamp);
        m_h.LeftDrag(View(), Client(ptFrom + d));
        m_h.RenderFrame();
        const std::string szWhen = "move " + std::to_string(++k);
        ExpectWholeButTheStamp(View(), ptStamp, szWhen.c_str());
    }
    m_h.LeftUp(View(), Client(ptFrom));
    Palette().SelectTool(nullptr);
    m_h.RenderFrame();
    EXPECT_TRUE(std::memcmp(WholeComposite(View())->m_pBits, View().GetCompositePicture().m_pBits,
                            View().GetCompositePicture().m_nbyteSize) == 0)
        << "after the merge on leaving";
}

INSTANTIATE_TEST_SUITE_P(
    Views, MoveToolRecompose,
    ::testing::Values(RECOMPOSE_CASE{"Ratio1Cut", 1.0, wxPoint(0, 0), true},
                      RECOMPOSE_CASE{"Ratio0_5Layer", 0.5, wxPoint(0, 0), false},
                      RECOMPOSE_CASE{"Ratio0_25Cut", 0.25, wxPoint(0, 0), true},
                      RECOMPOSE_CASE{"Ratio2ScrolledCut", 2.0, wxPoint(300, 250), true},
                      RECOMPOSE_CASE{"Ratio1ScrolledLayer", 1.0, wxPoint(97, 0), false}),
    [](const ::testing::TestParamInfo<RECOMPOSE_CASE>& info) { return std::string(info.param.pszName); });

// ==================================================================== undo and redo

// Whether the step moves a whole layer (no selection) or a piece cut under a soft selection.
class MoveToolUndo : public MoveToolTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(MoveToolUndo, UndoAndRedoGiveTheDocumentBeforeAndAfterTheMove)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating());
    if (GetParam())
        Select(CRectI(LAYER_RECT.x + 12, LAYER_RECT.y + 2, 5, 5), 180);
    RecordOpen();
    const std::vector<uint8_t> rgBefore = DocumentStream(Doc(), /*bWithMasks=*/false);
    ASSERT_TRUE(Enter());
    ASSERT_EQ(GetParam() ? CMoveTool::MODE_CUT : CMoveTool::MODE_LAYER, m_tool.GetMode());
    Drag(wxPoint(24, 16), {wxPoint(31, 19)});
    Leave();
    ASSERT_EQ(2u, m_pPage->GetHistory().m_rgHeads.size());
    const std::vector<uint8_t> rgAfter = DocumentStream(Doc(), /*bWithMasks=*/false);
    ASSERT_NE(rgBefore, rgAfter);
    m_pPage->HistoryFromCommand(CMD_UNDO);
    EXPECT_TRUE(rgBefore == DocumentStream(Doc(), /*bWithMasks=*/false)) << "undo";
    m_pPage->HistoryFromCommand(CMD_REDO);
    EXPECT_TRUE(rgAfter == DocumentStream(Doc(), /*bWithMasks=*/false)) << "redo";
}

INSTANTIATE_TEST_SUITE_P(Kinds, MoveToolUndo, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Cut" : "Layer");
                         });
} // namespace
