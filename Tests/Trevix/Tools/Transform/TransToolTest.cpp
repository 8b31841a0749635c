// The free transform tool on the real editor page, view and palette: who may be transformed and the frame put around
// the layer (also off the canvas), the untouched frame kept as it is, every preview against a direct shape transform
// of the same corners, a failing frame keeping the last good preview, the coalescing of drag moves into one preview
// per render pass, the modes and their handles, confirmation, refusal, failed and cancelled final runs, and undo and
// redo of the step byte for byte.
#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Geometry/ShapeTransform.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Tools/Transform/TransTool.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ToolTestBench.h"
#include "Tests/Trevix/Edit/View/ViewRecomposeCheck.h"

namespace
{
// The canvas is small enough that one parameterised layer can hang over its right and bottom
// edges: 170 + 50 = 220 against 200, and 130 + 40 = 170 against 150.
constexpr int W = 200;
constexpr int H = 150;
constexpr int ANSWER_OK = 5100;
constexpr int ANSWER_YES = 5103;
constexpr int ANSWER_NO = 5104;

using Corners = std::array<wxPoint, 4>;

// Copies the raw pixel buffer, so == on two results means bit-for-bit equality. The width and
// height are not part of the copy, so a caller that cares about the shape has to compare them
// separately.
std::vector<uint8_t> Bytes(const CHalvicImage16& img)
{
    const auto* p = reinterpret_cast<const uint8_t*>(img.m_pBits);
    return std::vector<uint8_t>(p, p + img.m_nbyteSize);
}

// The warp of the source into the frame with these corners, straight from the transform: the destination is the
// box the corners span, each corner taken relative to its top-left.
bool DirectWarp(const CHalvicImage16& source, const Corners& c, uint8_t nStep, CHalvicImage16* pOut, CPointI* pAt)
{
    int minx = c[0].x, miny = c[0].y, maxx = c[0].x, maxy = c[0].y;
    for (const wxPoint& p : c)
        minx = std::min(minx, p.x), miny = std::min(miny, p.y), maxx = std::max(maxx, p.x), maxy = std::max(maxy, p.y);
    // For the corners (30,20), (80,20), (30,56), (80,56) the box is 50 x 36 at (30,20), and corner
    // 3 is passed as (50,36).
    CShapeTransform::_PARAM_ param;
    param.m_nWidth = maxx - minx;
    param.m_nHeight = maxy - miny;
    for (int i = 0; i < 4; ++i)
        param.m_rgPts[i] = CPointI(c[size_t(i)].x - minx, c[size_t(i)].y - miny);
    param.m_nStep = nStep;
    *pAt = CPointI(minx, miny);
    CShapeTransform transform;
    // The transform takes a non-const source pointer, hence the cast. The position is already
    // written at this point, so pAt is set even when the transform fails; only the return value
    // tells whether pOut can be used.
    return transform.Transform(const_cast<CHalvicImage16*>(&source), pOut, &param);
}

// Shared bench for the tool tests. AddFloating prepares the layer and remembers it as the entry
// state, Enter selects the tool, the mouse helpers drive it in document points, and Leave puts it
// away. The expectations then compare the layer with m_entry or with a fresh warp of it, so
// AddFloating has to come before any of them.
class TransToolTest : public ToolTestBench
{
protected:
    // The harness becomes the dialog window before the bench opens, so that message and progress
    // boxes have somewhere to appear. AQuestionThatCannotBeShownCountsAsNo takes it away on
    // purpose.
    void SetUp() override
    {
        CDialogSprite::SetDialogWindow(&m_h);
        ASSERT_TRUE(OpenBench(W, H));
        m_pTool = static_cast<CTransTool*>(g_Tools.GetTool(CToolManagement::ID_TRANS));
        ASSERT_TRUE(g_Tools.IsBuilt(CToolManagement::ID_TRANS));
    }
    // The bench goes down while dialogs still have their window; only then is the global pointer
    // cleared, so it does not outlive the harness it points to.
    void TearDown() override
    {
        ToolTestBench::TearDown();
        CDialogSprite::SetDialogWindow(nullptr);
    }
    CTransTool& Tool() { return *m_pTool; }

    // A floating ramp layer of w x h at the offset, current; the document so far is the first step.
    void AddFloating(int x, int y, uint32_t w, uint32_t h)
    {
        auto pImage = TestImages::Ramp16(w, h);
        ASSERT_EQ(2, Doc().AddImageLayer(pImage.get(), L"floating", -1));
        // Offset and current layer are set before the backup, so the first history step already
        // contains them and undo comes back to this placement.
        Doc().GetLayer(1)->m_ptOffset = CPointI(x, y);
        Doc().SetCurLayer(1);
        ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
        // The document as its first step holds it, so undo can be compared byte for byte.
        ASSERT_TRUE(m_pPage->GetHistory().Restore(0, false));
        // Copied after the restore, not from the ramp: this is the state the tool starts from, and
        // the one every later comparison is made against.
        m_entry.DuplicateFrom(&Doc().GetLayer(1)->m_Bmp);
        m_ptEntry = Doc().GetLayer(1)->m_ptOffset;
    }
    bool Enter(double dRatio = 1.0)
    {
        // Selecting is only a request. A layer the tool refuses leaves the view without it, which
        // the caller sees as false.
        Palette().SelectTool(m_pTool);
        if (View().GetObject() != m_pTool)
            return false;
        EXPECT_TRUE(SetView(dRatio, wxPoint(0, 0)));
        return true;
    }
    // Puts the tool away; a question it asks gets nAnswer (0: none expected).
    void Leave(int nAnswer = 0)
    {
        // The answer must be queued before the tool is put away, because the question is asked and
        // answered inside SelectTool.
        if (nAnswer)
            AnswerNextMessageBox(nAnswer);
        Palette().SelectTool(nullptr);
        // A scripted answer that is still waiting means the question never came up, so this
        // catches a missing question.
        EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "the question was asked";
    }
    // The progress box of the final run: fnEnd ends the stepped job.
    void ExpectProgress(std::function<void(CPopupSprite&)> fnEnd)
    {
        // fnEnd is captured by value because the script runs later, when the box opens, after this
        // function has returned.
        m_h.ExpectModal(CModalScript().Do("end the job", [fnEnd](CSpriteHarness&, CPopupSprite& popup) { fnEnd(popup); }));
    }
    void ExpectFinalRun()
    {
        // Runs the stepped job to its end from inside the modal box, so the final warp is complete
        // when the box's caller continues.
        ExpectProgress([this](CPopupSprite&) { EXPECT_TRUE(m_pWorker->RunToEnd()); });
    }

    // Input through the window at document points.
    wxPoint Client(wxPoint ptDoc) { return Tool().LogicToScreen(ptDoc) + View().GetRectShow().GetTopLeft(); }
    void Hover(wxPoint ptDoc) { m_h.MouseMove(View(), Client(ptDoc)); }
    void Press(wxPoint ptDoc)
    {
        // The pointer is moved there first, because hovering is what makes the tool pick the part
        // under it (m_nPart) before the button goes down.
        Hover(ptDoc);
        m_h.LeftDown(View(), Client(ptDoc));
    }
    // Only sends the move. The preview waits for the next render pass, or for the release.
    void DragTo(wxPoint ptDoc) { m_h.LeftDrag(View(), Client(ptDoc)); }
    void Release(wxPoint ptDoc) { m_h.LeftUp(View(), Client(ptDoc)); }
    // Ends with a release, which previews at once, so the layer can be checked straight after a
    // Drag without rendering a frame.
    void Drag(wxPoint ptFrom, wxPoint ptTo)
    {
        Press(ptFrom);
        DragTo(ptTo);
        Release(ptTo);
    }
    void ClickMode(uint32_t nItem)
    {
        // The panel's click message is posted, not sent, so the mode changes only when the pump
        // below delivers it.
        View().PostMessage(MSG_PANEL_CLICKED, nItem, 0, &Tool().m_Panel);
        m_h.Pump();
    }
    // Copies control points 0 to 3, the corners in the order top-left, top-right, bottom-left,
    // bottom-right. The points 4 to 7 are the edge middles and are not part of the frame.
    Corners Frame() const
    {
        const wxPoint* c = m_pTool->m_rgCtrlPts;
        return {c[0], c[1], c[2], c[3]};
    }
    // Corners go row by row, not around the outline: Upright(40, 30, 82, 80) is (40,30), (82,30),
    // (40,80), (82,80).
    static Corners Upright(int l, int t, int r, int b) { return {wxPoint(l, t), {r, t}, {l, b}, {r, b}}; }
    COVLayer& Layer() { return *Doc().GetLayer(1); }
    int Steps() { return int(m_pPage->GetHistory().m_rgHeads.size()); }
    // The layer holds exactly the direct warp of the entry image into the frame at the step.
    void ExpectDirectWarp(uint8_t nStep)
    {
        CHalvicImage16 expected;
        CPointI at;
        // The expected image is warped from the entry image, not from what the layer held before.
        // After several drags this also proves that previews do not build on one another and lose
        // quality.
        ASSERT_TRUE(DirectWarp(m_entry, Frame(), nStep, &expected, &at));
        EXPECT_EQ(at.x, Layer().m_ptOffset.x);
        EXPECT_EQ(at.y, Layer().m_ptOffset.y);
        // The sizes are asserted first, because buffers of equal length could still belong to
        // images of different shape.
        ASSERT_EQ(expected.m_nWidth, Layer().m_Bmp.m_nWidth);
        ASSERT_EQ(expected.m_nHeight, Layer().m_Bmp.m_nHeight);
        EXPECT_TRUE(Bytes(expected) == Bytes(Layer().m_Bmp)) << "bit for bit";
    }
    void ExpectEntryLayer()
    {
        EXPECT_EQ(m_ptEntry.x, Layer().m_ptOffset.x);
        EXPECT_EQ(m_ptEntry.y, Layer().m_ptOffset.y);
        EXPECT_TRUE(Bytes(m_entry) == Bytes(Layer().m_Bmp)) << "the entry image byte for byte";
    }

    CTransTool* m_pTool = nullptr;
    CHalvicImage16 m_entry;
    CPointI m_ptEntry;
};
} // namespace

// ==================================================================== entry and the frame

TEST_F(TransToolTest, TheBackgroundLayerIsRefusedWithAMessageAndNoTool)
{
    // The box comes up inside SelectTool, so its answer has to be queued beforehand.
    AnswerNextMessageBox(ANSWER_OK);
    Palette().SelectTool(m_pTool);
    EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "toolCannotTrans was shown";
    EXPECT_EQ(nullptr, View().GetObject());
}

struct FRAME_CASE
{
    const char* pszName;
    int x, y;
    uint32_t w, h;
};

// GoogleTest finds this overload by name and prints the case by it; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const FRAME_CASE& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class TransToolFrame : public TransToolTest, public ::testing::WithParamInterface<FRAME_CASE>
{
};

TEST_P(TransToolFrame, FramesTheWholeLayerAndAnUntouchedFrameAsksNothing)
{
    const FRAME_CASE& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(AddFloating(c.x, c.y, c.w, c.h));
    ASSERT_TRUE(Enter());
    EXPECT_TRUE(Tool().m_bHasBox);
    // Right and bottom are offset plus size, not the last pixel: for NegativeOffset -37 + 60 = 23
    // and -5 + 40 = 35. Nothing is clipped to the canvas.
    EXPECT_EQ(Upright(c.x, c.y, c.x + int(c.w), c.y + int(c.h)), Frame()) << "on the layer's outer edges";
    EXPECT_FALSE(Tool().IsAdjusted());
    const int nSteps = Steps();
    // Called without an answer: a frame that is not adjusted must leave without a question.
    Leave();
    ExpectEntryLayer();
    EXPECT_EQ(nSteps, Steps());
}

const FRAME_CASE FRAME_CASES[] = {
    {"Inside", 30, 20, 40, 30},
    {"NegativeOffset", -37, -5, 60, 40},
    {"PartlyOffTheCanvas", 170, 130, 50, 40},
};

INSTANTIATE_TEST_SUITE_P(Layers, TransToolFrame, ::testing::ValuesIn(FRAME_CASES),
                         [](const ::testing::TestParamInfo<FRAME_CASE>& info) { return info.param.pszName; });

TEST_F(TransToolTest, AnUntouchedFrameConfirmedKeepsTheLayersSizeOffsetAndPixels)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating(-37, -5, 60, 40));
    ASSERT_TRUE(Enter());
    // Dragged away and back: previews ran, the frame is where it started.
    const wxPoint c3 = Frame()[3];
    Drag(c3, c3 + wxPoint(9, 7));
    Drag(c3 + wxPoint(9, 7), c3);
    ASSERT_EQ(Upright(-37, -5, 23, 35), Frame());
    ASSERT_FALSE(Tool().IsAdjusted());
    const int nSteps = Steps();
    // No progress box is scripted, because a frame back at its start is confirmed without a final
    // run.
    EXPECT_TRUE(Tool().Crop());
    EXPECT_EQ(m_ptEntry.x, Layer().m_ptOffset.x);
    EXPECT_EQ(m_ptEntry.y, Layer().m_ptOffset.y);
    EXPECT_TRUE(TestImages::ImagesNear(m_entry, Layer().m_Bmp, 1));
    EXPECT_EQ(nSteps, Steps()) << "nothing changed, nothing recorded";
    Leave();
}

// ==================================================================== previews

TEST_F(TransToolTest, EveryPreviewIsTheDirectWarpOfTheFrameAtTheViewsStep)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating(30, 20, 40, 30));
    struct STEP_CASE
    {
        double dRatio;
        uint8_t nStep;
    };
    // The expected steps fit the reciprocal of the view ratio, held at 2 or more: 0.25 gives 4,
    // 0.5 gives 2, and both 1.0 and 2.0 stay at 2.
    for (const STEP_CASE& s : {STEP_CASE{1.0, 2}, STEP_CASE{0.5, 2}, STEP_CASE{0.25, 4}, STEP_CASE{2.0, 2}})
    {
        SCOPED_TRACE(s.dRatio);
        ASSERT_TRUE(Enter(s.dRatio));
        // The points are document points that Client converts for the current ratio, so the same
        // drag hits the same corner at each zoom.
        Drag(wxPoint(70, 50), wxPoint(86, 61));       // a corner: scaled
        EXPECT_EQ(s.nStep, Tool().m_Param.m_nStep);
        ExpectDirectWarp(s.nStep);
        Drag(wxPoint(50, 35), wxPoint(55, 38));       // inside: moved
        ExpectDirectWarp(s.nStep);
        // Refusing brings the entry layer back, so the next ratio starts again from the 40 x 30
        // frame and the fixed drag points still hit it.
        Leave(ANSWER_NO);
        ExpectEntryLayer();
    }
}

TEST_F(TransToolTest, APreviewRecomposesOnlyTheLayersOldAndNewPlaceInTheView)
{
    using namespace ViewRecomposeCheck;
    ASSERT_NO_FATAL_FAILURE(AddFloating(60, 50, 40, 30));
    const wxPoint ptStamp(0, 0); // the view's top-left corner: no frame comes near it
    for (double dRatio : {1.0, 0.5})
    {
        SCOPED_TRACE(dRatio);
        ASSERT_TRUE(Enter(dRatio));
        // Finishes the drawing that entering the tool caused, so that it cannot wipe the first
        // stamp.
        m_h.RenderFrame();
        int k = 0;
        // Grown by a corner, moved, shrunk by the same corner past where it started.
        for (auto move : {std::make_pair(wxPoint(100, 80), wxPoint(116, 91)),
                          std::make_pair(wxPoint(80, 65), wxPoint(71, 60)),
                          std::make_pair(wxPoint(107, 86), wxPoint(95, 70))})
        {
            // The stamp is a mark in the view's picture that the document knows nothing of.
            // Recomposing more than the layer's old and new place would overwrite it.
            Stamp(View(), ptStamp);
            // The drags depend on each other. The corner dropped at (116,91) is moved by (-9,-5),
            // so the third drag picks it up at (107,86) and takes it to (95,70), inside its first
            // place at (100,80).
            Drag(move.first, move.second);
            m_h.RenderFrame();
            const std::string szWhen = "preview " + std::to_string(++k);
            ExpectWholeButTheStamp(View(), ptStamp, szWhen.c_str());
        }
        Leave(ANSWER_NO);
        m_h.RenderFrame();
        ExpectEntryLayer();
    }
}

TEST_F(TransToolTest, TurnedAndDistortedFramesPreviewAsTheDirectWarp)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating(60, 40, 40, 30));
    ASSERT_TRUE(Enter());
    Drag(wxPoint(120, 30), wxPoint(125, 50)); // outside the frame: turned
    EXPECT_NE(0.0, Tool().m_dAngle);
    ExpectDirectWarp(2);
    ClickMode(CTransTool::ITEM_FREE);
    // Read after the turn, because the corner is no longer at the layer's original top right.
    const wxPoint c1 = Frame()[1];
    Drag(c1, c1 + wxPoint(8, -6)); // one corner on its own: distorted
    EXPECT_EQ(c1 + wxPoint(8, -6), Frame()[1]);
    ExpectDirectWarp(2);
    Leave(ANSWER_NO);
    ExpectEntryLayer();
}

TEST_F(TransToolTest, AFrameWithoutAUsableMappingKeepsTheLastGoodPreview)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating(30, 20, 40, 30));
    ASSERT_TRUE(Enter());
    Drag(wxPoint(70, 50), wxPoint(80, 56));
    const std::vector<uint8_t> rgGood = Bytes(Layer().m_Bmp);
    const CPointI ptGood = Layer().m_ptOffset;
    // Corners 2 and 3 swapped: the diagonals run along the sides and never cross inside the box.
    const Corners bad = {wxPoint(30, 20), {70, 20}, {70, 50}, {30, 50}};
    CHalvicImage16 direct;
    CPointI at;
    // First proves that the transform itself refuses these corners; otherwise the test would say
    // nothing about a failed preview. Corner 0 to corner 3 runs down the left side and corner 1 to
    // corner 2 down the right, so the two lines are parallel.
    ASSERT_FALSE(DirectWarp(m_entry, bad, 2, &direct, &at));
    for (int i = 0; i < 4; ++i)
        Tool().m_rgCtrlPts[i] = bad[size_t(i)];
    // The corners are written directly and the preview is called by hand, so the test does not
    // depend on a mouse drag being able to produce such a frame.
    Tool().UpdatePreview();
    EXPECT_TRUE(rgGood == Bytes(Layer().m_Bmp));
    EXPECT_EQ(ptGood.x, Layer().m_ptOffset.x);
    EXPECT_EQ(ptGood.y, Layer().m_ptOffset.y);
    Leave(ANSWER_NO);
    ExpectEntryLayer();
}

TEST_F(TransToolTest, DragMovesInOneRenderPassGiveOnePreviewOfTheLastFrame)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating(30, 20, 40, 30));
    ASSERT_TRUE(Enter());
    m_h.RenderFrame();
    // Counted relative to this value, since entering the tool and the first render pass may have
    // run previews already.
    const unsigned int nBefore = Tool().m_nPreviewRuns;
    Press(wxPoint(70, 50));
    // The last move, i = 50, ends at (70 + 25, 50 + 16) = (95,66). The release below uses the same
    // point, so it adds a preview without adding a move.
    for (int i = 1; i <= 50; ++i)
        DragTo(wxPoint(70 + i / 2, 50 + i / 3));
    EXPECT_EQ(nBefore, Tool().m_nPreviewRuns) << "no preview before the render pass";
    // The frame has already moved 50 times here, but the layer still holds the entry pixels.
    EXPECT_TRUE(Bytes(m_entry) == Bytes(Layer().m_Bmp));
    m_h.RenderFrame();
    m_h.Pump();
    EXPECT_EQ(nBefore + 1, Tool().m_nPreviewRuns) << "one preview for the pass";
    ExpectDirectWarp(2);
    m_h.RenderFrame();
    m_h.Pump();
    EXPECT_EQ(nBefore + 1, Tool().m_nPreviewRuns) << "nothing new to preview";
    Release(wxPoint(95, 66));
    EXPECT_EQ(nBefore + 2, Tool().m_nPreviewRuns) << "the release previews at once";
    ExpectDirectWarp(2);
    Leave(ANSWER_NO);
}

// ==================================================================== modes

TEST_F(TransToolTest, TheCheckMarksFollowTheModeAfterEveryClick)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating(30, 20, 40, 30));
    ASSERT_TRUE(Enter());
    struct MODE_CASE
    {
        uint32_t nItem;
        bool bLockRatio, bFreeCorners;
    };
    // Item 0 means no click, so the first row checks the state right after entering: the ratio is
    // locked. The repeated items check that each mode clears the flags of the one before.
    const MODE_CASE rgModes[] = {{0, true, false},
                                 {CTransTool::ITEM_FREE, false, true},
                                 {CTransTool::ITEM_KEEP_SHAPE, false, false},
                                 {CTransTool::ITEM_KEEP_RATIO, true, false},
                                 {CTransTool::ITEM_FREE, false, true},
                                 {CTransTool::ITEM_KEEP_RATIO, true, false}};
    const Corners before = Frame();
    for (const MODE_CASE& m : rgModes)
    {
        SCOPED_TRACE(m.nItem);
        if (m.nItem)
            ClickMode(m.nItem);
        EXPECT_EQ(m.bLockRatio, Tool().m_bLockRatio);
        EXPECT_EQ(m.bFreeCorners, Tool().m_bFreeCorners);
        // Two flags carry three modes: keep-shape is the one with neither flag set. The loop below
        // then requires exactly this item to be checked and the other two not.
        const uint32_t nChecked = m.bLockRatio ? CTransTool::ITEM_KEEP_RATIO
                                  : m.bFreeCorners ? CTransTool::ITEM_FREE
                                                   : CTransTool::ITEM_KEEP_SHAPE;
        for (uint32_t nItem : {CTransTool::ITEM_KEEP_RATIO, CTransTool::ITEM_KEEP_SHAPE, CTransTool::ITEM_FREE})
            EXPECT_EQ(nItem == nChecked, Tool().m_Panel.GetItem(nItem)->bChecked.load()) << nItem;
    }
    // Width over height of the entry layer, unchanged after all the mode clicks.
    EXPECT_DOUBLE_EQ(40.0 / 30.0, Tool().m_dRatio);
    EXPECT_EQ(before, Frame()) << "a mode change does not move the frame";
    Leave();
}

struct HANDLE_CASE
{
    const char* pszName;
    uint32_t nMode;
    uint32_t w, h;
    // An index into m_rgCtrlPts: 0 to 3 for a corner, a PART_ constant for an edge middle.
    int nPart;      // the control point dragged
    wxPoint ptBy;   // how far
    // Also decides how the test leaves: a changed frame brings up the question, an unchanged one
    // must not.
    bool bChanges;
};

void PrintTo(const HANDLE_CASE& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class TransToolHandles : public TransToolTest, public ::testing::WithParamInterface<HANDLE_CASE>
{
};

TEST_P(TransToolHandles, TheModesRulesDecideWhichHandlesChangeTheFrame)
{
    const HANDLE_CASE& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(AddFloating(40, 30, c.w, c.h));
    ASSERT_TRUE(Enter());
    ClickMode(c.nMode);
    const Corners before = Frame();
    // Taken by value, because the control point itself may move during the drag.
    const wxPoint pt = Tool().m_rgCtrlPts[c.nPart];
    Hover(pt);
    EXPECT_EQ(c.nPart, Tool().m_nPart) << "the handle is found, its cursor shown";
    Drag(pt, pt + c.ptBy);
    if (c.bChanges)
        EXPECT_NE(before, Frame());
    else
        EXPECT_EQ(before, Frame());
    Leave(c.bChanges ? ANSWER_NO : 0);
    ExpectEntryLayer();
}

// The keep-ratio rows cover portrait and square layers, where the listed edges do nothing and the
// corners work. Keep-shape lets edges work, and free mode leaves only the corners. The rows that
// expect no change still require the handle to be found on hover.
const HANDLE_CASE HANDLE_CASES[] = {
    {"RatioPortraitRightEdge", CTransTool::ITEM_KEEP_RATIO, 30, 50, CCropTool::PART_RIGHT_EDGE, {12, 0}, false},
    {"RatioPortraitBottomEdge", CTransTool::ITEM_KEEP_RATIO, 30, 50, CCropTool::PART_BOTTOM_EDGE, {0, 12}, false},
    {"RatioPortraitCorner", CTransTool::ITEM_KEEP_RATIO, 30, 50, 3, {12, 12}, true},
    {"RatioSquareTopEdge", CTransTool::ITEM_KEEP_RATIO, 40, 40, CCropTool::PART_TOP_EDGE, {0, -12}, false},
    {"RatioSquareBottomEdge", CTransTool::ITEM_KEEP_RATIO, 40, 40, CCropTool::PART_BOTTOM_EDGE, {0, 12}, false},
    {"RatioSquareCorner", CTransTool::ITEM_KEEP_RATIO, 40, 40, 0, {-10, -10}, true},
    {"ShapeRightEdge", CTransTool::ITEM_KEEP_SHAPE, 30, 50, CCropTool::PART_RIGHT_EDGE, {12, 0}, true},
    {"ShapeBottomEdge", CTransTool::ITEM_KEEP_SHAPE, 40, 40, CCropTool::PART_BOTTOM_EDGE, {0, 12}, true},
    {"FreeRightEdge", CTransTool::ITEM_FREE, 30, 50, CCropTool::PART_RIGHT_EDGE, {12, 0}, false},
    {"FreeTopEdge", CTransTool::ITEM_FREE, 40, 40, CCropTool::PART_TOP_EDGE, {0, -12}, false},
    {"FreeCorner", CTransTool::ITEM_FREE, 40, 40, 2, {-6, 9}, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, TransToolHandles, ::testing::ValuesIn(HANDLE_CASES),
                         [](const ::testing::TestParamInfo<HANDLE_CASE>& info) { return info.param.pszName; });

TEST_F(TransToolTest, KeepShapeLetsAnEdgeChangeOnlyItsOwnSide)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating(40, 30, 30, 50));
    ASSERT_TRUE(Enter());
    ClickMode(CTransTool::ITEM_KEEP_SHAPE);
    Drag(Tool().m_rgCtrlPts[CCropTool::PART_RIGHT_EDGE], Tool().m_rgCtrlPts[CCropTool::PART_RIGHT_EDGE] + wxPoint(12, 0));
    // Only the right side moves: 40 + 30 + 12 = 82. The bottom stays at 30 + 50 = 80.
    EXPECT_EQ(Upright(40, 30, 82, 80), Frame());
    Leave(ANSWER_NO);
}

TEST_F(TransToolTest, FreeModeKeepsTheEdgeMiddlesWhereTheModeWasChosen)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating(40, 30, 60, 40));
    ASSERT_TRUE(Enter());
    ClickMode(CTransTool::ITEM_FREE);
    const std::array<wxPoint, 4> middles = {Tool().m_rgCtrlPts[4], Tool().m_rgCtrlPts[5], Tool().m_rgCtrlPts[6],
                                            Tool().m_rgCtrlPts[7]};
    // Reads the points anew at each call, for comparison with the copy made when the mode was
    // chosen.
    auto Middles = [this] {
        return std::array<wxPoint, 4>{Tool().m_rgCtrlPts[4], Tool().m_rgCtrlPts[5], Tool().m_rgCtrlPts[6],
                                      Tool().m_rgCtrlPts[7]};
    };
    // A corner dragged on its own, the frame moved and turned: only the corners follow.
    const wxPoint c3 = Frame()[3];
    Drag(c3, c3 + wxPoint(14, 11));
    ASSERT_EQ(c3 + wxPoint(14, 11), Frame()[3]);
    EXPECT_EQ(middles, Middles()) << "after a corner drag";
    Drag(wxPoint(60, 45), wxPoint(64, 42));
    EXPECT_EQ(middles, Middles()) << "after a move";
    // The point lies outside the frame, so the drag turns it instead of moving it.
    Drag(wxPoint(150, 20), wxPoint(155, 35));
    ASSERT_NE(0.0, Tool().m_dAngle);
    EXPECT_EQ(middles, Middles()) << "after a turn";
    // The right edge's middle, where it was: hovering finds it (its resize cursor shows), dragging it changes nothing.
    const Corners frame = Frame();
    Hover(middles[1]);
    EXPECT_EQ(CCropTool::PART_RIGHT_EDGE, Tool().m_nPart);
    Drag(middles[1], middles[1] + wxPoint(12, 0));
    EXPECT_EQ(frame, Frame());
    EXPECT_EQ(middles, Middles());
    // The warp is still made from the four corners alone; the edge middles left behind have no
    // part in it.
    ExpectDirectWarp(2);
    Leave(ANSWER_NO);
    ExpectEntryLayer();
}

// ==================================================================== confirmation and leaving

TEST_F(TransToolTest, YesOnLeavingRunsTheFinalWarpAndRecordsOneStep)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating(30, 20, 40, 30));
    ASSERT_TRUE(Enter());
    Drag(wxPoint(70, 50), wxPoint(90, 65));
    // Kept before leaving, because the expected warp has to be built from the frame as it was
    // confirmed.
    const Corners frame = Frame();
    const int nSteps = Steps();
    // Two boxes follow one another inside SelectTool: the question first, then the progress of the
    // final run. They are queued in that order.
    AnswerNextMessageBox(ANSWER_YES);
    ExpectFinalRun();
    Palette().SelectTool(nullptr);
    EXPECT_EQ(0u, m_h.GetWaitingScripts());
    CHalvicImage16 expected;
    CPointI at;
    // The final run uses step 1, where the previews use 2 or more, so a preview merely left in the
    // layer would not pass.
    ASSERT_TRUE(DirectWarp(m_entry, frame, 1, &expected, &at));
    EXPECT_EQ(at.x, Layer().m_ptOffset.x);
    EXPECT_EQ(at.y, Layer().m_ptOffset.y);
    EXPECT_TRUE(Bytes(expected) == Bytes(Layer().m_Bmp)) << "the full-quality warp";
    ASSERT_EQ(nSteps + 1, Steps());
    EXPECT_EQ(std::wstring(Str("histrans")), std::wstring(m_pPage->GetHistory().m_rgHeads.back().szName));
}

TEST_F(TransToolTest, NoOnLeavingBringsBackTheEntryLayerAfterManyPreviews)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating(30, 20, 40, 30));
    ASSERT_TRUE(Enter());
    Press(wxPoint(70, 50));
    for (int i = 0; i < 200; ++i)
    {
        // The two remainders have different periods, so the frame keeps changing between passes.
        // The points stay within x 70 to 92 and y 50 to 66.
        DragTo(wxPoint(70 + i % 23, 50 + i % 17));
        m_h.RenderFrame();
        m_h.Pump();
    }
    Release(wxPoint(80, 60));
    // A loose lower bound: it only makes sure that many previews really ran before the entry layer
    // is checked.
    EXPECT_GE(Tool().m_nPreviewRuns, 100u);
    const int nSteps = Steps();
    Leave(ANSWER_NO);
    ExpectEntryLayer();
    EXPECT_EQ(nSteps, Steps());
}

TEST_F(TransToolTest, AQuestionThatCannotBeShownCountsAsNo)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating(30, 20, 40, 30));
    ASSERT_TRUE(Enter());
    Drag(wxPoint(70, 50), wxPoint(90, 65));
    ASSERT_TRUE(Tool().IsAdjusted());
    const int nSteps = Steps();
    // Without a window for the box the question answers -1.
    CDialogSprite::SetDialogWindow(nullptr);
    Palette().SelectTool(nullptr);
    // Put back at once, so that only the one question above goes without a window.
    CDialogSprite::SetDialogWindow(&m_h);
    EXPECT_EQ(nullptr, View().GetObject());
    ExpectEntryLayer();
    EXPECT_EQ(nSteps, Steps()) << "nothing recorded";
    EXPECT_FALSE(Tool().IsAdjusted()) << "the decision is made";
}

struct FAILED_RUN
{
    const char* pszName;
    // Gets both the worker and the box, since a run can end from either side: the job reports
    // failure, or the user cancels the dialog.
    std::function<void(CSteppedWorker&, CPopupSprite&)> fnEnd;
};

void PrintTo(const FAILED_RUN& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class TransToolFailedRun : public TransToolTest, public ::testing::WithParamInterface<FAILED_RUN>
{
};

TEST_P(TransToolFailedRun, RestoresTheEntryLayerAndRecordsNothing)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating(30, 20, 40, 30));
    ASSERT_TRUE(Enter());
    Drag(wxPoint(70, 50), wxPoint(90, 65));
    const int nSteps = Steps();
    ExpectProgress([this](CPopupSprite& popup) { GetParam().fnEnd(*m_pWorker, popup); });
    // Confirmed directly through Crop, so no question comes first and the progress box is the only
    // script.
    EXPECT_FALSE(Tool().Crop());
    EXPECT_EQ(0u, m_h.GetWaitingScripts());
    ExpectEntryLayer();
    EXPECT_EQ(nSteps, Steps());
    // No answer is queued: after the failed run there must be nothing left to ask about.
    Leave();
}

// The cast to CProgDlg holds because the only box this test opens is the progress box of the final
// run.
INSTANTIATE_TEST_SUITE_P(
    Ends, TransToolFailedRun,
    ::testing::Values(FAILED_RUN{"Failed", [](CSteppedWorker& worker, CPopupSprite&) { worker.Finish(false); }},
                      FAILED_RUN{"Cancelled",
                                 [](CSteppedWorker&, CPopupSprite& popup) { static_cast<CProgDlg&>(popup).OnCancel(); }}),
    [](const ::testing::TestParamInfo<FAILED_RUN>& info) { return std::string(info.param.pszName); });

TEST_F(TransToolTest, UndoAndRedoGiveTheDocumentBeforeAndAfterTheTransform)
{
    ASSERT_NO_FATAL_FAILURE(AddFloating(30, 20, 40, 30));
    // Taken after AddFloating has restored the first step, so the bytes are those that undo can
    // give back.
    const std::vector<uint8_t> rgBefore = DocumentStream(Doc(), /*bWithMasks=*/true);
    ASSERT_TRUE(Enter());
    Drag(wxPoint(70, 50), wxPoint(90, 65));
    // Starts outside the frame, so the recorded step holds a turn as well as a scaling.
    Drag(wxPoint(110, 10), wxPoint(120, 30));
    AnswerNextMessageBox(ANSWER_YES);
    ExpectFinalRun();
    Palette().SelectTool(nullptr);
    const std::vector<uint8_t> rgAfter = DocumentStream(Doc(), /*bWithMasks=*/true);
    // Without a real difference between the two states, the undo and redo checks below would pass
    // even if neither did anything.
    ASSERT_NE(rgBefore, rgAfter);
    m_pPage->HistoryFromCommand(CMD_UNDO);
    EXPECT_TRUE(rgBefore == DocumentStream(Doc(), /*bWithMasks=*/true)) << "undo";
    m_pPage->HistoryFromCommand(CMD_REDO);
    EXPECT_TRUE(rgAfter == DocumentStream(Doc(), /*bWithMasks=*/true)) << "redo";
}
