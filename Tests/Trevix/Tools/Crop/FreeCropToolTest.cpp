// The free crop tool on the real editor page, view and palette: the sixteen order rules and the clamp, the rubber
// band, corner drags and clicks away, the OK picture's place, the refusals on entry, the crop with its failure and
// its undo and redo byte for byte, and the demonstration picture.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/OverlayRenderThread.h"
#include "Tests/Common/ToolTestBench.h"

namespace
{
constexpr int W = 300;
constexpr int H = 250;
constexpr int ANSWER_OK = 5100;
constexpr int ANSWER_YES = 5103;
constexpr int ANSWER_NO = 5104;

using Quad = std::array<wxPoint, 4>;

class FreeCropToolTest : public ToolTestBench
{
protected:
    void SetUp() override
    {
        // The message boxes and the demonstration open on the bench's window, where the scripted answers reach them.
        CDialogSprite::SetDialogWindow(&m_h);
        ASSERT_TRUE(OpenBench(W, H));
        m_pTool = static_cast<CFreeCropTool*>(g_Tools.GetTool(CToolManagement::ID_FREE_CROP));
        ASSERT_TRUE(g_Tools.IsBuilt(CToolManagement::ID_FREE_CROP));
        ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
        Select();
    }
    // Makes the tool current afresh; a quadrilateral left from before is dropped first, so leaving asks nothing.
    void Select()
    {
        m_pTool->m_bHasBox = false;
        Palette().SelectTool(m_pTool);
        if (View().GetObject() == m_pTool)
        {
            ASSERT_TRUE(SetView(1.0, wxPoint(0, 0)));
        }
    }
    void TearDown() override
    {
        ToolTestBench::TearDown();
        CDialogSprite::SetDialogWindow(nullptr);
    }
    CFreeCropTool& Tool() { return *m_pTool; }
    wxPoint Client(wxPoint ptDoc) { return Tool().LogicToScreen(ptDoc) + View().GetRectShow().GetTopLeft(); }
    void Hover(wxPoint ptDoc) { m_h.MouseMove(View(), Client(ptDoc)); }
    void Drag(wxPoint ptFrom, wxPoint ptTo)
    {
        Hover(ptFrom);
        m_h.LeftDown(View(), Client(ptFrom));
        m_h.MouseMove(View(), Client(ptTo));
        m_h.LeftUp(View(), Client(ptTo));
    }
    Quad Corners() const
    {
        return {m_pTool->m_rgCtrlPts[0], m_pTool->m_rgCtrlPts[1], m_pTool->m_rgCtrlPts[2], m_pTool->m_rgCtrlPts[3]};
    }
    void SetCorners(const Quad& q)
    {
        for (int i = 0; i < 4; ++i)
            m_pTool->m_rgCtrlPts[i] = q[size_t(i)];
    }
    int StepCount() { return int(m_pPage->GetHistory().m_rgHeads.size()); }

    CFreeCropTool* m_pTool = nullptr;
};

// The same bench with a second thread painting the tool's overlay as the render pass does.
class ToolConcurrencyFreeCrop : public FreeCropToolTest
{
};
} // namespace

TEST_F(FreeCropToolTest, EachOrderRuleBrokenAloneGetsItsCorrection)
{
    // Each case starts from the square (100, 100) .. (200, 200) with one coordinate moved across the rule's limit
    // and, where needed, a neighbour moved away so that no other limit of that coordinate is crossed. The rules
    // come in pairs that state one condition from either corner (1 and 6, 2 and 13, 3 and 11, 4 and 15, 5 and 9,
    // 7 and 12, 8 and 16, 10 and 14): the earlier rule of a pair always acts first, so breaking the condition of the
    // later one moves the earlier rule's corner.
    const struct
    {
        int nRule;
        Quad in, out;
    } rgCases[] = {
        {1, {{{195, 100}, {200, 100}, {100, 200}, {230, 200}}}, {{{190, 100}, {200, 100}, {100, 200}, {230, 200}}}},
        {2, {{{195, 100}, {230, 100}, {100, 200}, {200, 200}}}, {{{190, 100}, {230, 100}, {100, 200}, {200, 200}}}},
        {3, {{{100, 195}, {200, 100}, {100, 200}, {200, 230}}}, {{{100, 190}, {200, 100}, {100, 200}, {200, 230}}}},
        {4, {{{100, 195}, {200, 100}, {100, 230}, {200, 200}}}, {{{100, 190}, {200, 100}, {100, 230}, {200, 200}}}},
        {5, {{{70, 100}, {105, 100}, {100, 200}, {200, 200}}}, {{{70, 100}, {110, 100}, {100, 200}, {200, 200}}}},
        {6, {{{100, 100}, {105, 100}, {70, 200}, {200, 200}}}, {{{95, 100}, {105, 100}, {70, 200}, {200, 200}}}},
        {7, {{{100, 100}, {200, 195}, {100, 200}, {200, 230}}}, {{{100, 100}, {200, 190}, {100, 200}, {200, 230}}}},
        {8, {{{100, 100}, {200, 195}, {100, 230}, {200, 200}}}, {{{100, 100}, {200, 190}, {100, 230}, {200, 200}}}},
        {9, {{{100, 100}, {200, 100}, {195, 200}, {230, 200}}}, {{{100, 100}, {205, 100}, {195, 200}, {230, 200}}}},
        {10, {{{100, 100}, {230, 100}, {195, 200}, {200, 200}}}, {{{100, 100}, {230, 100}, {190, 200}, {200, 200}}}},
        {11, {{{100, 100}, {200, 70}, {100, 105}, {200, 200}}}, {{{100, 95}, {200, 70}, {100, 105}, {200, 200}}}},
        {12, {{{100, 70}, {200, 100}, {100, 105}, {200, 200}}}, {{{100, 70}, {200, 95}, {100, 105}, {200, 200}}}},
        {13, {{{100, 100}, {200, 100}, {70, 200}, {105, 200}}}, {{{95, 100}, {200, 100}, {70, 200}, {105, 200}}}},
        {14, {{{70, 100}, {200, 100}, {100, 200}, {105, 200}}}, {{{70, 100}, {200, 100}, {95, 200}, {105, 200}}}},
        {15, {{{100, 100}, {200, 70}, {100, 200}, {200, 105}}}, {{{100, 95}, {200, 70}, {100, 200}, {200, 105}}}},
        {16, {{{100, 70}, {200, 100}, {100, 200}, {200, 105}}}, {{{100, 70}, {200, 95}, {100, 200}, {200, 105}}}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << "rule " << c.nRule);
        SetCorners(c.in);
        Tool().RegularCtrlPt();
        EXPECT_EQ(c.out, Corners());
    }
}

TEST_F(FreeCropToolTest, TheClampComesLastWithAMarginAtTheLeftAndTop)
{
    SetCorners({{{-20, -30}, {W + 40, 0}, {0, H + 5}, {W + 50, H + 60}}});
    Tool().RegularCtrlPt();
    EXPECT_EQ((Quad{{{1, 1}, {W - 1, 1}, {1, H - 1}, {W - 1, H - 1}}}), Corners());
    // Near the edge the clamp wins over the 10-pixel rules.
    SetCorners({{{W + 30, 100}, {W + 20, 100}, {100, 200}, {W + 20, 200}}});
    Tool().RegularCtrlPt();
    EXPECT_EQ(wxPoint(W - 1, 100), Corners()[1]);
    EXPECT_EQ(wxPoint(W - 1, 100), Corners()[0]) << "held 10 short of W + 20, then clamped onto the last column";
}

TEST_F(FreeCropToolTest, TheRubberBandMakesTheCornersAndIsClippedToTheCanvas)
{
    Drag(wxPoint(200, 150), wxPoint(W + 30, H + 30));
    ASSERT_TRUE(Tool().m_bHasBox);
    EXPECT_EQ((Quad{{{200, 150}, {W - 1, 150}, {200, H - 1}, {W - 1, H - 1}}}), Corners());
    // Drawn backwards over the top-left edge: corners on column 0 and row 0, until the first corner move.
    Tool().m_bHasBox = false;
    Drag(wxPoint(60, 40), wxPoint(-20, -10));
    EXPECT_EQ((Quad{{{0, 0}, {60, 0}, {0, 40}, {60, 40}}}), Corners());
    Drag(wxPoint(60, 40), wxPoint(80, 60));
    EXPECT_EQ((Quad{{{1, 1}, {60, 1}, {1, 40}, {80, 60}}}), Corners()) << "every coordinate at least 1";
}

TEST_F(FreeCropToolTest, ABandWithoutWidthOrHeightLeavesNoQuadrilateral)
{
    Drag(wxPoint(50, 50), wxPoint(50, 120));
    EXPECT_FALSE(Tool().m_bHasBox);
    Drag(wxPoint(50, 50), wxPoint(140, 50));
    EXPECT_FALSE(Tool().m_bHasBox);
    Drag(wxPoint(50, 50), wxPoint(50, 50));
    EXPECT_FALSE(Tool().m_bHasBox);
}

TEST_F(FreeCropToolTest, TheTopLeftCornerDraggedPastTheTopRightStopsTenShortOfIt)
{
    Drag(wxPoint(50, 50), wxPoint(200, 150));
    Drag(wxPoint(50, 50), wxPoint(260, 60));
    EXPECT_EQ(wxPoint(190, 60), Corners()[0]);
    EXPECT_EQ(wxPoint(200, 50), Corners()[1]);
    EXPECT_EQ(wxPoint(200, 150), Corners()[3]);
}

TEST_F(FreeCropToolTest, AClickAwayDiscardsTheQuadrilateral)
{
    Drag(wxPoint(50, 50), wxPoint(200, 150));
    ASSERT_TRUE(Tool().m_bHasBox);
    Hover(wxPoint(250, 220));
    EXPECT_EQ(CFreeCropTool::PART_NONE, Tool().m_nPart);
    m_h.LeftDown(View(), Client(wxPoint(250, 220)));
    m_h.LeftUp(View(), Client(wxPoint(250, 220)));
    EXPECT_FALSE(Tool().m_bHasBox);
    Hover(wxPoint(250, 220));
    EXPECT_EQ(CFreeCropTool::PART_NEW, Tool().m_nPart) << "the next drag draws a new rectangle";
}

TEST_F(FreeCropToolTest, TheOkPicturesTopLeftSitsOnTheCentre)
{
    Drag(wxPoint(40, 30), wxPoint(200, 150));
    Drag(wxPoint(200, 150), wxPoint(230, 190));
    CHalvicImage8 canvas;
    ASSERT_TRUE(canvas.Create(uint32_t(View().GetRectShow().width), uint32_t(View().GetRectShow().height)));
    Tool().OnRender(&canvas, 0);
    const wxPoint centre((40 + 200 + 40 + 230) / 4, (30 + 30 + 150 + 190) / 4);
    EXPECT_EQ(wxRect(Tool().LogicToScreen(centre), wxSize(24, 24)), Tool().m_rcOK);
    // No veil, and the outline in the frame colour.
    EXPECT_EQ(0, canvas.GetPixel(5, 5).a);
    const wxPoint top = Tool().LogicToScreen(wxPoint(120, 30));
    EXPECT_NEAR(230, canvas.GetPixel(top.x, top.y).r, 2);
}

TEST_F(FreeCropToolTest, SeveralLayersAreRefusedAndASelectionIsAskedAbout)
{
    Palette().SelectTool(nullptr);
    std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(20, 20);
    ASSERT_EQ(2, Doc().AddImageLayer(pImage.get(), L"layer", -1));
    AnswerNextMessageBox(ANSWER_OK);
    Palette().SelectTool(m_pTool);
    EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "freecropnolayer was shown";
    EXPECT_EQ(nullptr, View().GetObject());
    Doc().SetCurLayer(1);
    Doc().DeleteLayer(1);

    ASSERT_TRUE(Doc().m_chSelection.Create(uint32_t(W), uint32_t(H)));
    Doc().m_chSelection.m_pBits[0] = 255;
    AnswerNextMessageBox(ANSWER_NO);
    Palette().SelectTool(m_pTool);
    EXPECT_EQ(0u, m_h.GetWaitingScripts());
    EXPECT_EQ(nullptr, View().GetObject()) << "No: no tool";
    AnswerNextMessageBox(ANSWER_YES);
    Palette().SelectTool(m_pTool);
    EXPECT_EQ(m_pTool, View().GetObject()) << "Yes: the tool goes on";
}

TEST_F(FreeCropToolTest, TooSmallAStraightenedSizeFailsAndLeavesTheDocument)
{
    Drag(wxPoint(10, 10), wxPoint(14, 14));
    ASSERT_TRUE(Tool().m_bHasBox);
    const std::vector<uint8_t> before = DocumentStream(Doc(), /*bWithMasks=*/true);
    const int nSteps = StepCount();
    EXPECT_FALSE(Tool().Crop());
    EXPECT_EQ(before, DocumentStream(Doc(), /*bWithMasks=*/true));
    EXPECT_EQ(nSteps, StepCount());
}

TEST_F(FreeCropToolTest, ACropRecordsOneStepAndUndoAndRedoGiveTheStreamsBack)
{
    // The document as the undo store gives it back (its raster codec's fixed point), before the crop.
    ASSERT_TRUE(m_pPage->GetHistory().Restore(m_pPage->GetHistory().m_nCurStep, false));
    const std::vector<uint8_t> before = DocumentStream(Doc(), /*bWithMasks=*/true);
    Drag(wxPoint(40, 30), wxPoint(200, 150));
    Drag(wxPoint(200, 150), wxPoint(230, 190));
    const Quad q = Corners();
    COVDoc expected;
    ASSERT_TRUE(expected.DuplicateFrom(&Doc()));
    const CPointI rgCorners[4] = {{q[0].x, q[0].y}, {q[1].x, q[1].y}, {q[2].x, q[2].y}, {q[3].x, q[3].y}};
    CSimpleTransform transform;
    ASSERT_TRUE(transform.FreeCrop(&expected, rgCorners));
    const int nSteps = StepCount();
    // On a corner: a click elsewhere would discard the quadrilateral before the double click arrives.
    m_h.DoubleClick(View(), Client(q[0]));
    EXPECT_EQ(nullptr, View().GetObject()) << "put away";
    EXPECT_EQ(expected.m_sizeCavas.width, Doc().m_sizeCavas.width);
    EXPECT_EQ(expected.m_sizeCavas.height, Doc().m_sizeCavas.height);
    ASSERT_EQ(nSteps + 1, StepCount());
    const HIS_HEAD& head = m_pPage->GetHistory().m_rgHeads.back();
    EXPECT_EQ(std::wstring(Str("hisfreecrop")), head.szName);
    EXPECT_EQ(HIS_TYPE_DOCUMENT, head.nType);

    const std::vector<uint8_t> after = DocumentStream(Doc(), /*bWithMasks=*/true);
    COVHistory& history = m_pPage->GetHistory();
    const int nCur = history.m_nCurStep;
    ASSERT_TRUE(history.Restore(nCur - 1, false));
    EXPECT_EQ(before, DocumentStream(Doc(), /*bWithMasks=*/true));
    ASSERT_TRUE(history.Restore(nCur, false));
    EXPECT_EQ(after, DocumentStream(Doc(), /*bWithMasks=*/true));
}

TEST_F(FreeCropToolTest, TheDemonstrationItemShowsThePicture)
{
    m_h.ExpectModal(CModalScript().Click(ANSWER_OK));
    View().PostMessage(MSG_PANEL_CLICKED, CFreeCropTool::ITEM_DEMO, 0, &Tool().m_Panel);
    m_h.Pump();
    EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "the demonstration opened and was closed";
}

// ==================================================================== the render thread

TEST_F(ToolConcurrencyFreeCrop, TheOverlayPaintsWhileTheQuadrilateralIsDrawnReshapedAndDiscarded)
{
    COverlayRenderThread render(View(), Tool(), View().GetRectShow().GetSize());
    for (int nRound = 0; nRound < 8; ++nRound)
    {
        SCOPED_TRACE(nRound);
        // The rubber band, each corner dragged (the order rules correcting some), the hover tests, then a click away.
        Drag(wxPoint(50, 50), wxPoint(200 + nRound, 150));
        ASSERT_TRUE(Tool().m_bHasBox);
        Drag(wxPoint(50, 50), wxPoint(60, 45));
        Drag(Corners()[1], Corners()[1] + wxPoint(5, -5));
        Drag(Corners()[3], wxPoint(40, 40));
        Hover(Corners()[2]);
        Hover(wxPoint(250, 220));
        m_h.LeftDown(View(), Client(wxPoint(250, 220)));
        m_h.LeftUp(View(), Client(wxPoint(250, 220)));
        EXPECT_FALSE(Tool().m_bHasBox);
    }
    EXPECT_GT(render.Stop(), 0);
}
