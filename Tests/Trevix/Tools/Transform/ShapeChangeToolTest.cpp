// The shape change tool on the real editor page, view and palette with the hand-stepped worker: the brush on entry
// and by keys, the push a drag gives the mesh, every warp against a direct run of the mesh transform, the folding of
// requests made while a warp runs, a stroke and the panel commands waiting for a running warp, undo/redo and reset
// from the panel, the floating layer's working copy, and the step that leaving records.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Geometry/MeshTransform.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Tools/Transform/ShapeChangeTool.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ToolTestBench.h"
#include "Tests/Trevix/Edit/View/ViewRecomposeCheck.h"

namespace
{
constexpr int W = 200;
constexpr int H = 150;

std::vector<uint8_t> Bytes(const CHalvicImage16& img)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(img.m_pBits);
    return std::vector<uint8_t>(p, p + img.m_nbyteSize);
}

class ShapeChangeToolTest : public ToolTestBench
{
protected:
    void SetUp() override { ASSERT_TRUE(Open(W, H)); }

    bool Open(uint32_t w, uint32_t h)
    {
        return OpenBench(w, h, {{CToolManagement::ID_SHAPE_CHANGE, &m_tool}}) != nullptr;
    }
    bool Enter()
    {
        Palette().SelectTool(&m_tool);
        if (View().GetObject() != &m_tool)
            return false;
        EXPECT_TRUE(SetView(1.0, wxPoint(0, 0)));
        // The preview and its ratio follow the view's zoom.
        m_tool.UpdateBrushPreview(false);
        return true;
    }
    void Leave() { Palette().SelectTool(nullptr); }
    // The document as it is becomes the first step, as opening it does; the document is then brought back from it,
    // so it holds what the undo store gives back for that step.
    void RecordOpen()
    {
        ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
        ASSERT_TRUE(m_pPage->GetHistory().RestoreTop());
    }
    wxPoint Client(wxPoint ptDoc) { return m_tool.LogicToScreen(ptDoc) + View().GetRectShow().GetTopLeft(); }
    // Presses at a and moves through the points, each move handing the worker its job (held until RunWarps).
    void Press(wxPoint a, bool bLeft = true)
    {
        m_h.MouseMove(View(), Client(a));
        if (bLeft)
            m_h.LeftDown(View(), Client(a));
        else
            m_h.RightDown(View(), Client(a));
    }
    void MoveThrough(std::initializer_list<wxPoint> rgPoints, bool bLeft = true)
    {
        for (wxPoint pt : rgPoints)
        {
            if (bLeft)
                m_h.LeftDrag(View(), Client(pt));
            else
                m_h.MouseMove(View(), Client(pt));
        }
    }
    void Release(wxPoint pt, bool bLeft = true)
    {
        if (bLeft)
            m_h.LeftUp(View(), Client(pt));
        else
            m_h.RightUp(View(), Client(pt));
    }
    // A whole stroke with the left button: press at a, the moves, the release at the last point.
    void Stroke(wxPoint a, std::initializer_list<wxPoint> rgPoints)
    {
        Press(a);
        MoveThrough(rgPoints);
        Release(*(rgPoints.end() - 1));
    }
    // Runs the held job and every follow-up it starts, delivering the end messages; the number of runs.
    int RunWarps()
    {
        int n = 0;
        while (m_pWorker->RunToEnd())
        {
            ++n;
            m_h.Pump();
        }
        return n;
    }
    void ClickItem(uint32_t nItem)
    {
        View().PostMessage(MSG_PANEL_CLICKED, nItem, 0, m_tool.m_pPanel);
        m_h.Pump();
    }
    std::vector<std::wstring> Steps()
    {
        std::vector<std::wstring> rg;
        for (const HIS_HEAD& head : m_pPage->GetHistory().m_rgHeads)
            rg.emplace_back(head.szName);
        return rg;
    }
    CHalvicImage16& Background() { return Doc().GetLayer(0)->m_Bmp; }
    bool IsMeshZero() const
    {
        for (const GRID_POINT& p : m_tool.GetGrid())
            if (p.dx != 0 || p.dy != 0)
                return false;
        return true;
    }
    // The snapshot warped by the tool's mesh, run directly.
    std::vector<uint8_t> DirectWarp()
    {
        CHalvicImage16 src, dst;
        EXPECT_TRUE(src.DuplicateFrom(&m_tool.GetLastImage()));
        CMeshTransform transform;
        EXPECT_TRUE(transform.SetMesh(m_tool.GetGrid().data(), m_tool.GetStep(), m_tool.GetCols(), m_tool.GetRows()));
        transform.m_pSrcImage = &src;
        transform.m_pDstImage = &dst;
        EXPECT_TRUE(transform.DoAlgorithm());
        return Bytes(dst);
    }

    CShapeChangeTool m_tool;
};

// ==================================================================== the brush

TEST_F(ShapeChangeToolTest, TheBrushStartsFromTheCanvasAndTheKeysChangeItByAThird)
{
    ASSERT_TRUE(Enter());
    EXPECT_EQ(50, m_tool.GetBrush().m_nBrushSize) << "max(150 / 3, 200 / 10)";
    EXPECT_EQ(12, m_tool.GetStep()) << "a quarter of the size";
    EXPECT_EQ((W + 11) / 12 + 1, m_tool.GetCols());
    EXPECT_EQ((H + 11) / 12 + 1, m_tool.GetRows());
    EXPECT_EQ(50, m_tool.GetBrush().m_nSoftness);
    EXPECT_EQ(100, m_tool.GetBrush().m_nOpacity);
    const struct
    {
        wchar_t ch;
        int nSize;
    } rgKeys[] = {{L'+', 67}, {L'=', 75}, {L'A', 75}, {L'-', 50}, {L'z', 33}, {L'Z', 22}, {L'a', 30}, {L'q', 30}};
    for (const auto& k : rgKeys)
    {
        SCOPED_TRACE(std::string(1, char(k.ch)));
        m_h.Char(k.ch);
        EXPECT_EQ(k.nSize, m_tool.GetBrush().m_nBrushSize);
    }
    EXPECT_EQ(12, m_tool.GetStep()) << "the keys keep the mesh";
    EXPECT_EQ(int(m_tool.GetBrush().m_Mask.m_nWidth), int(m_tool.GetBrushPreview().m_nWidth)) << "preview rebuilt";
}

TEST_F(ShapeChangeToolTest, OnALargePhotoTheFirstGrowthBringsTheBrushDownToTheLimit)
{
    m_pPage.reset();
    ASSERT_TRUE(Open(4000, 3000));
    ASSERT_TRUE(Enter());
    EXPECT_EQ(1000, m_tool.GetBrush().m_nBrushSize);
    m_h.Char(L'+');
    EXPECT_EQ(512, m_tool.GetBrush().m_nBrushSize);
}

// ==================================================================== the push

TEST_F(ShapeChangeToolTest, AtTheBrushCentreAMeshPointTakesAlmostHalfTheMovementAgainstIt)
{
    ASSERT_TRUE(Enter());
    const int s = m_tool.GetStep();
    const wxPoint c(4 * s, 5 * s);
    const size_t i = size_t(5 * m_tool.GetCols() + 4);
    const CChannel8& mask = m_tool.GetBrush().m_Mask;
    const int w = mask.Get(mask.m_nWidth / 2, mask.m_nHeight / 2) / 2;
    ASSERT_GE(w, 120) << "the centre of the soft brush is nearly full";
    m_tool.AddOffsetToPoint(c.x, c.y, 8.0, -4.0);
    EXPECT_DOUBLE_EQ(-8.0 * w / 256, m_tool.GetGrid()[i].dx);
    EXPECT_DOUBLE_EQ(4.0 * w / 256, m_tool.GetGrid()[i].dy);
    EXPECT_EQ(0, m_tool.GetGrid()[0].dx) << "beyond the brush nothing moves";
    // A drag of ten pixels to the right from the same point: every one-pixel step adds its share.
    m_tool.AddOffsetToPoint(c.x, c.y, -8.0, 4.0);
    Press(c);
    MoveThrough({c + wxPoint(10, 0)});
    const GRID_POINT p = m_tool.GetGrid()[i];
    EXPECT_LT(p.dx, -10.0 * 100 / 256);
    EXPECT_GE(p.dx, -10.0 * 127 / 256);
    EXPECT_NEAR(0.0, p.dy, 1e-9);
    Release(c + wxPoint(10, 0));
    RunWarps();
}

TEST_F(ShapeChangeToolTest, AClickWithoutAMoveRunsNoWarpAndZeroesTheMesh)
{
    ASSERT_TRUE(Enter());
    Stroke(wxPoint(60, 60), {wxPoint(70, 64)});
    EXPECT_EQ(1, RunWarps());
    ASSERT_FALSE(IsMeshZero());
    const std::vector<uint8_t> rgAfter = Bytes(Background());
    Press(wxPoint(100, 100));
    Release(wxPoint(100, 100));
    EXPECT_TRUE(IsMeshZero());
    EXPECT_EQ(1u, m_pWorker->Jobs().size()) << "no second warp";
    EXPECT_TRUE(rgAfter == Bytes(Background()));
}

// Whether the stroke is made with the right button.
class ShapeChangeButton : public ShapeChangeToolTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ShapeChangeButton, EveryWarpEqualsADirectRunOfTheMeshOnTheSnapshot)
{
    const bool bLeft = !GetParam();
    ASSERT_TRUE(Enter());
    const std::vector<uint8_t> rgOriginal = Bytes(Background());
    Press(wxPoint(80, 70), bLeft);
    for (wxPoint pt : {wxPoint(84, 71), wxPoint(90, 74), wxPoint(97, 75)})
    {
        MoveThrough({pt}, bLeft);
        ASSERT_EQ(1, RunWarps());
        EXPECT_TRUE(DirectWarp() == Bytes(Background()));
    }
    Release(wxPoint(97, 75), bLeft);
    EXPECT_TRUE(rgOriginal == Bytes(m_tool.GetLastImage())) << "the stroke warps the snapshot of its start";
    EXPECT_FALSE(rgOriginal == Bytes(Background()));
    EXPECT_EQ(3u, m_pWorker->Jobs().size());
    EXPECT_EQ(CShapeChangeTool::WARP_STEP_ID, m_pWorker->Jobs().back().nStepID);
    EXPECT_EQ(&Background(), m_pWorker->Jobs().back().pDst) << "the background itself is the working image";
}

INSTANTIATE_TEST_SUITE_P(Buttons, ShapeChangeButton, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Right" : "Left");
                         });

// ==================================================================== the worker

TEST_F(ShapeChangeToolTest, MovesWhileAWarpRunsFoldIntoOneFollowUpWithTheLatestMesh)
{
    ASSERT_TRUE(Enter());
    Press(wxPoint(50, 50));
    for (int i = 1; i <= 30; ++i)
        MoveThrough({wxPoint(50 + i, 50 + i / 3)});
    EXPECT_EQ(1u, m_pWorker->Jobs().size()) << "the first move's warp is still held";
    EXPECT_TRUE(m_tool.IsPreviewPending());
    ASSERT_TRUE(m_pWorker->RunToEnd());
    m_h.Pump();
    ASSERT_EQ(2u, m_pWorker->Jobs().size()) << "exactly one follow-up";
    ASSERT_TRUE(m_pWorker->RunToEnd());
    m_h.Pump();
    EXPECT_EQ(2u, m_pWorker->Jobs().size());
    EXPECT_FALSE(m_tool.IsPreviewPending());
    EXPECT_TRUE(DirectWarp() == Bytes(Background())) << "the follow-up rendered the latest mesh";
    Release(wxPoint(80, 60));
}

TEST_F(ShapeChangeToolTest, AFailedWarpLeavesTheWorkingImageAsItWas)
{
    ASSERT_TRUE(Enter());
    const std::vector<uint8_t> rgOriginal = Bytes(Background());
    Press(wxPoint(50, 50));
    MoveThrough({wxPoint(60, 50)});
    m_pWorker->Finish(false);
    m_h.Pump();
    Release(wxPoint(60, 50));
    EXPECT_TRUE(rgOriginal == Bytes(Background()));
    EXPECT_FALSE(m_tool.IsWarpRunning());
}

TEST_F(ShapeChangeToolTest, AStrokeStartedDuringAWarpTakesItsSnapshotAfterIt)
{
    ASSERT_TRUE(Enter());
    Stroke(wxPoint(50, 50), {wxPoint(62, 55)});
    ASSERT_TRUE(m_pWorker->IsBusy());
    const int nWaits = m_pWorker->Waits();
    Press(wxPoint(120, 90));
    EXPECT_GT(m_pWorker->Waits(), nWaits);
    EXPECT_FALSE(m_pWorker->IsBusy());
    EXPECT_TRUE(Bytes(m_tool.GetLastImage()) == Bytes(Background())) << "the snapshot holds the first stroke";
    m_h.Pump();
    Release(wxPoint(120, 90));
    EXPECT_TRUE(m_tool.IsChanged());
}

TEST_F(ShapeChangeToolTest, AnEndHandledWhileTheWorkerStillCountsItsJobStartsTheFoldedRequest)
{
    ASSERT_TRUE(Enter());
    Press(wxPoint(50, 50));
    MoveThrough({wxPoint(56, 52), wxPoint(62, 55)});
    ASSERT_EQ(1u, m_pWorker->Jobs().size());
    ASSERT_TRUE(m_tool.IsPreviewPending());
    // The real worker posts the end a moment before it counts itself idle: the end comes while it is still busy.
    wxSharedPtr<SPRITE_MES> pEnd(new SPRITE_MES);
    pEnd->nMessage = MSG_ALGORITHM_PROGRESS;
    pEnd->wParam = ALGORITHM_END_BASE + CShapeChangeTool::WARP_STEP_ID;
    ASSERT_TRUE(m_pWorker->IsBusy());
    m_tool.ProcessMessage(pEnd);
    EXPECT_EQ(2u, m_pWorker->Jobs().size()) << "the folded request runs";
    EXPECT_FALSE(m_tool.IsPreviewPending());
    RunWarps();
    EXPECT_TRUE(DirectWarp() == Bytes(Background())) << "the latest mesh is rendered";
    Release(wxPoint(62, 55));
}

TEST_F(ShapeChangeToolTest, TheLateEndOfAWarpTakenByANewStrokeDoesNotEndTheNextWarp)
{
    ASSERT_TRUE(Enter());
    Stroke(wxPoint(50, 50), {wxPoint(62, 55)});
    ASSERT_TRUE(m_pWorker->IsBusy());
    // The new stroke waits for the warp and takes it; the warp's end message is still on its way.
    Press(wxPoint(120, 90));
    MoveThrough({wxPoint(126, 92)});
    ASSERT_TRUE(m_tool.IsWarpRunning()) << "the new stroke's first warp";
    m_h.Pump(); // the late end message
    MoveThrough({wxPoint(131, 95)});
    RunWarps();
    Release(wxPoint(131, 95));
    EXPECT_FALSE(m_tool.IsPreviewPending());
    EXPECT_TRUE(DirectWarp() == Bytes(Background())) << "the last move's mesh is rendered";
}

// ==================================================================== the panel and leaving

TEST_F(ShapeChangeToolTest, UndoAndRedoSwapTheLastStrokeAndTwiceReturnTheSamePicture)
{
    ASSERT_TRUE(Enter());
    const std::vector<uint8_t> rgOriginal = Bytes(Background());
    Stroke(wxPoint(50, 50), {wxPoint(64, 58)});
    RunWarps();
    const std::vector<uint8_t> rgWarped = Bytes(Background());
    ASSERT_FALSE(rgOriginal == rgWarped);
    ClickItem(CShapeChangeTool::ITEM_UNDO_REDO);
    EXPECT_TRUE(rgOriginal == Bytes(Background())) << "undo";
    ClickItem(CShapeChangeTool::ITEM_UNDO_REDO);
    EXPECT_TRUE(rgWarped == Bytes(Background())) << "redo";
}

TEST_F(ShapeChangeToolTest, AResetRestoresTheEntryPictureAndLeavingStillRecordsTheStep)
{
    RecordOpen();
    ASSERT_TRUE(Enter());
    const std::vector<uint8_t> rgOriginal = Bytes(Background());
    Stroke(wxPoint(50, 50), {wxPoint(64, 58)});
    RunWarps();
    ClickItem(CShapeChangeTool::ITEM_RESET);
    EXPECT_TRUE(rgOriginal == Bytes(Background()));
    ASSERT_TRUE(m_tool.GetWorkImage());
    EXPECT_EQ(&Background(), m_tool.GetWorkImage()) << "the working image is taken again";
    Leave();
    EXPECT_EQ((std::vector<std::wstring>{L"open", Str("hisShape")}), Steps());
}

TEST_F(ShapeChangeToolTest, LeavingWaitsForTheWarpAndRecordsIt)
{
    RecordOpen();
    ASSERT_TRUE(Enter());
    Stroke(wxPoint(50, 50), {wxPoint(64, 58)});
    ASSERT_TRUE(m_pWorker->IsBusy());
    Leave();
    EXPECT_FALSE(m_pWorker->IsBusy());
    m_h.Pump();
    EXPECT_EQ((std::vector<std::wstring>{L"open", Str("hisShape")}), Steps()) << "the warp that ended on leaving";
    EXPECT_TRUE(m_tool.GetGrid().empty());
}

TEST_F(ShapeChangeToolTest, EnteringAndLeavingWithoutAWarpRecordsNothing)
{
    RecordOpen();
    ASSERT_TRUE(Enter());
    Press(wxPoint(50, 50));
    Release(wxPoint(50, 50));
    Leave();
    EXPECT_EQ(std::vector<std::wstring>{L"open"}, Steps());
}

TEST_F(ShapeChangeToolTest, UndoAndRedoOfTheStepGiveTheDocumentBeforeAndAfter)
{
    RecordOpen();
    const std::vector<uint8_t> rgBefore = DocumentStream(Doc(), /*bWithMasks=*/false);
    ASSERT_TRUE(Enter());
    Stroke(wxPoint(50, 50), {wxPoint(64, 58), wxPoint(70, 61)});
    RunWarps();
    Leave();
    ASSERT_EQ(2u, m_pPage->GetHistory().m_rgHeads.size());
    const std::vector<uint8_t> rgAfter = DocumentStream(Doc(), /*bWithMasks=*/false);
    ASSERT_NE(rgBefore, rgAfter);
    m_pPage->HistoryFromCommand(CMD_UNDO);
    EXPECT_TRUE(rgBefore == DocumentStream(Doc(), /*bWithMasks=*/false)) << "undo";
    m_pPage->HistoryFromCommand(CMD_REDO);
    EXPECT_TRUE(rgAfter == DocumentStream(Doc(), /*bWithMasks=*/false)) << "redo";
}

// ==================================================================== the view after each warp

struct RECOMPOSE_CASE
{
    const char* pszName;
    double dRatio;
    wxPoint ptShown; // the shown part's top-left
    bool bFloating;  // a floating layer inside the canvas is warped, else the background
};

// A canvas larger than the view shows at ratio 1 and 2, so the view can be scrolled into it.
class ShapeChangeRecompose : public ShapeChangeToolTest, public ::testing::WithParamInterface<RECOMPOSE_CASE>
{
protected:
    void SetUp() override { ASSERT_TRUE(Open(900, 700)); }
};

TEST_P(ShapeChangeRecompose, AfterEachWarpTheViewRecomposesAPartAndShowsTheWholeRecomposition)
{
    using namespace ViewRecomposeCheck;
    const RECOMPOSE_CASE& c = GetParam();
    if (c.bFloating)
    {
        // Up to the canvas's right and bottom edges, so no warp pulls pixels beyond it, which would grow it.
        ASSERT_EQ(2, Doc().AddImageLayer(TestImages::Noise16(800, 620, 4, true).get(), L"floating", -1));
        Doc().GetLayer(1)->m_ptOffset = CPointI(100, 80);
    }
    Palette().SelectTool(&m_tool);
    ASSERT_EQ(&m_tool, View().GetObject());
    ASSERT_TRUE(SetView(c.dRatio, c.ptShown));
    m_tool.UpdateBrushPreview(false);
    m_h.RenderFrame();
    ASSERT_EQ(c.ptShown, View().m_rectSrcShow.GetTopLeft());
    ASSERT_LT(m_tool.GetBrush().m_nBrushSize, 300) << "the brush stays away from the stamped corner";
    const wxPoint ptStamp(0, 0); // the shown part's top-left corner: no warp comes near it
    int k = 0;
    auto check = [&] {
        m_h.RenderFrame();
        const std::string szWhen = "warp " + std::to_string(++k);
        ExpectWholeButTheStamp(View(), ptStamp, szWhen.c_str());
        Stamp(View(), ptStamp);
    };
    Stamp(View(), ptStamp);
    // Two strokes, the second over the first's cells, each move warped and shown before the next.
    Press(wxPoint(620, 520));
    for (wxPoint pt : {wxPoint(630, 515), wxPoint(645, 500), wxPoint(640, 530)})
    {
        MoveThrough({pt});
        ASSERT_EQ(1, RunWarps());
        check();
    }
    Release(wxPoint(640, 530));
    Press(wxPoint(600, 540));
    for (wxPoint pt : {wxPoint(590, 545), wxPoint(570, 560)})
    {
        MoveThrough({pt});
        ASSERT_EQ(1, RunWarps());
        check();
    }
    Release(wxPoint(570, 560));
    // Undo swaps the whole working image: the view recomposes everything, and the next warps a part again.
    ClickItem(CShapeChangeTool::ITEM_UNDO_REDO);
    m_h.RenderFrame();
    EXPECT_TRUE(std::memcmp(WholeComposite(View())->m_pBits, View().GetCompositePicture().m_pBits,
                            View().GetCompositePicture().m_nbyteSize) == 0)
        << "after the undo";
    Stamp(View(), ptStamp);
    Press(wxPoint(650, 500));
    MoveThrough({wxPoint(660, 505)});
    ASSERT_EQ(1, RunWarps());
    check();
    Release(wxPoint(660, 505));
    Leave();
}

INSTANTIATE_TEST_SUITE_P(
    Views, ShapeChangeRecompose,
    ::testing::Values(RECOMPOSE_CASE{"Ratio0_5", 0.5, wxPoint(0, 0), false},
                      RECOMPOSE_CASE{"Ratio0_25", 0.25, wxPoint(0, 0), false},
                      RECOMPOSE_CASE{"Ratio2Scrolled", 2.0, wxPoint(300, 250), false},
                      RECOMPOSE_CASE{"Ratio1ScrolledFloatingLayer", 1.0, wxPoint(97, 0), true}),
    [](const ::testing::TestParamInfo<RECOMPOSE_CASE>& info) { return std::string(info.param.pszName); });

// ==================================================================== a floating layer

TEST_F(ShapeChangeToolTest, AFloatingLayerBeyondTheCanvasLosesItsOutsidePartsOnceWarped)
{
    // 60 x 40 at (-20, 30): its left third lies left of the canvas.
    ASSERT_EQ(2, Doc().AddImageLayer(TestImages::Ramp16(60, 40).get(), L"floating", -1));
    const std::shared_ptr<COVLayer> pLayer = Doc().GetLayer(1);
    pLayer->m_ptOffset = CPointI(-20, 30);
    RecordOpen();
    ASSERT_TRUE(Enter());
    ASSERT_TRUE(m_tool.IsWorkingOnLayerCopy());
    EXPECT_EQ(uint32_t(W), m_tool.GetWorkImage()->m_nWidth) << "a canvas-sized copy";
    const std::vector<uint8_t> rgBackground = Bytes(Background());
    Stroke(wxPoint(20, 50), {wxPoint(28, 52)});
    ASSERT_EQ(1, RunWarps());
    const std::shared_ptr<COVLayer> pAfter = Doc().GetLayer(1);
    ASSERT_EQ(CPointI(-20, 30), pAfter->m_ptOffset) << "the layer keeps its place";
    EXPECT_EQ(0, pAfter->m_Bmp.GetPixel(5, 10).a) << "a pixel that lay outside the canvas is gone";
    const int lx = 30 - pAfter->m_ptOffset.x; // document x 30, untouched by the brush
    EXPECT_EQ(65535, pAfter->m_Bmp.GetPixel(lx, 35).a) << "the inside stays";
    EXPECT_TRUE(rgBackground == Bytes(Background())) << "the background is not the working image";
    Leave();
    EXPECT_EQ((std::vector<std::wstring>{L"open", Str("hisShape")}), Steps());
    EXPECT_EQ(1, int(m_pPage->GetHistory().m_rgHeads.back().nLayerIndex));
}
} // namespace
