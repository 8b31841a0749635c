// The clone brush on the real editor page: the first click sets the source only, the second fixes the offset and
// paints, the right button resets, transparent and outside sources change nothing, a half-transparent source and a
// half-opacity brush blend in proportion, strokes keep the offset, the marker on the overlay, and undo and redo.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Src/Trevix/Tools/Paint/CameraTool.h"
#include "Tests/Common/OverlayRenderThread.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Tools/Paint/PaintToolFixture.h"

namespace
{
constexpr int W = 100;
constexpr int H = 70;
// The floating layer: 60 x 40 at (20, 10); its left 15 columns are transparent, the next 5 half transparent.
const CPointI LAYER_OFFSET(20, 10);
constexpr int LAYER_W = 60;
constexpr int LAYER_H = 40;
constexpr int CLEAR_COLUMNS = 15;
constexpr int HALF_COLUMNS = 5;
constexpr uint16_t HALF_ALPHA = 32768;

// Every pixel of the layer differs from its neighbours, so a copy from the wrong place shows.
CPixel16 Pattern(int a, int b)
{
    const uint16_t alpha = a < CLEAR_COLUMNS ? 0 : a < CLEAR_COLUMNS + HALF_COLUMNS ? HALF_ALPHA : 65535;
    return CPixel16(uint16_t(1000 + a * 900), uint16_t(2000 + b * 1300), uint16_t(30000 + a * 97 + b * 31), alpha);
}

class CloneToolTest : public PaintToolFixture<CCameraTool>
{
protected:
    void SetUp() override
    {
        EditViewCommandFixture::SetUp();
        ASSERT_TRUE(Open(W, H, CToolManagement::ID_CAMERA));
        auto pLayer = TestImages::Flat16(LAYER_W, LAYER_H, CPixel16());
        for (int b = 0; b < LAYER_H; ++b)
            for (int a = 0; a < LAYER_W; ++a)
                *pLayer->GetBuffer(a, b) = Pattern(a, b);
        ASSERT_EQ(2, Doc().AddImageLayer(pLayer.get(), L"floating", -1));
        Doc().GetCurLayer()->m_ptOffset = LAYER_OFFSET;
        RecordOpen();
        ASSERT_TRUE(m_before.DuplicateFrom(&Layer()));
        ASSERT_TRUE(Enter());
        // A hard brush: full strength within two pixels of the centre.
        SetBrush(5, 0, 100);
    }
    void Click(wxPoint ptDoc, bool bLeft = true)
    {
        Press(ptDoc, bLeft);
        Release(ptDoc, bLeft);
        m_h.Pump();
    }
    CPixel16 At(wxPoint ptDoc) { return Layer().GetPixel(ptDoc.x - LAYER_OFFSET.x, ptDoc.y - LAYER_OFFSET.y); }
    CPixel16 Before(wxPoint ptDoc) { return m_before.GetPixel(ptDoc.x - LAYER_OFFSET.x, ptDoc.y - LAYER_OFFSET.y); }
    // The blend of the rule with weight k of 255, worked per component.
    static CPixel16 Blend(CPixel16 o, CPixel16 s, int k)
    {
        return CPixel16(uint16_t((o.r * (255 - k) + s.r * k) / 255), uint16_t((o.g * (255 - k) + s.g * k) / 255),
                        uint16_t((o.b * (255 - k) + s.b * k) / 255), o.a);
    }

    CHalvicImage16 m_before;
};

// The same bench with a second thread painting the tool's overlay as the render pass does.
class ToolConcurrencyCamera : public CloneToolTest
{
};
} // namespace

TEST_F(CloneToolTest, TheFirstClickSetsTheSourceOnlyAndTheMarkerShowsWithALineToThePointer)
{
    const size_t nSteps = Steps();
    Click(wxPoint(50, 30));
    EXPECT_EQ(wxPoint(50, 30), m_tool.m_ptSource);
    EXPECT_EQ(wxPoint(0, 0), m_tool.m_ptOffset);
    EXPECT_TRUE(SameImage(m_before, Layer())) << "no paint";
    EXPECT_EQ(nSteps, Steps()) << "no step";

    m_h.MouseMove(View(), Client(wxPoint(80, 30)));
    const auto pCanvas = Overlay();
    const wxPoint s = m_tool.LogicToScreen(wxPoint(50, 30));
    EXPECT_GT(pCanvas->GetPixel(s.x + 8, s.y).a, 0) << "the marker's ring";
    EXPECT_EQ(0, pCanvas->GetPixel(s.x + 4, s.y + 4).a) << "inside the ring";
    EXPECT_GT(pCanvas->GetPixel(s.x + 20, s.y).a, 0) << "the line to the pointer";
    EXPECT_EQ(0, pCanvas->GetPixel(s.x + 20, s.y + 12).a);
}

TEST_F(CloneToolTest, TheSecondClickFixesTheOffsetAndPaintsAndStrokesKeepIt)
{
    Click(wxPoint(60, 30));
    Click(wxPoint(70, 40));
    EXPECT_EQ(wxPoint(-10, -10), m_tool.m_ptOffset);
    EXPECT_EQ(Before(wxPoint(60, 30)), At(wxPoint(70, 40))) << "the source pixel at the brush centre";
    ASSERT_EQ(HIS_TYPE_RECT, LastStepType());
    EXPECT_EQ(std::wstring(Str("hisCamera")), LastStepName());
    EXPECT_EQ(CToolManagement::ID_CAMERA, LastHead().nParamType);

    // A second stroke elsewhere copies from the same relative place; the source marker follows the pointer.
    Stroke(wxPoint(50, 20), {wxPoint(55, 22)});
    EXPECT_EQ(Before(wxPoint(40, 10)), At(wxPoint(50, 20)));
    EXPECT_EQ(Before(wxPoint(45, 12)), At(wxPoint(55, 22)));
    const auto pCanvas = Overlay();
    const wxPoint s = m_tool.LogicToScreen(wxPoint(45, 12));
    EXPECT_GT(pCanvas->GetPixel(s.x - 8, s.y).a, 0) << "the marker at the pointer's source";

    // The right button goes back to no source; the next left click only sets one.
    Click(wxPoint(30, 30), /*bLeft=*/false);
    EXPECT_EQ(wxPoint(-1, -1), m_tool.m_ptSource);
    EXPECT_EQ(wxPoint(0, 0), m_tool.m_ptOffset);
    CHalvicImage16 now;
    ASSERT_TRUE(now.DuplicateFrom(&Layer()));
    Click(wxPoint(62, 32));
    EXPECT_TRUE(SameImage(now, Layer()));
}

TEST_F(CloneToolTest, TransparentAndOutsideSourcesLeaveTheDestinationBitIdentical)
{
    const struct
    {
        const char* pszCase;
        wxPoint source;
    } rgCases[] = {
        {"transparent source", wxPoint(LAYER_OFFSET.x + 6, 30)},
        {"source outside the layer", wxPoint(3, 3)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        Click(wxPoint(c.source), /*bLeft=*/false);
        Click(c.source);
        Click(wxPoint(60, 30));
        EXPECT_TRUE(SameImage(m_before, Layer()));
    }
}

TEST_F(CloneToolTest, AHalfTransparentSourceAndAHalfOpacityBrushBlendInProportion)
{
    const wxPoint half(LAYER_OFFSET.x + CLEAR_COLUMNS + 2, 30);
    Click(half);
    Click(wxPoint(60, 30));
    // k = 32768 x 255 / 65535 = 127.
    EXPECT_EQ(Blend(Before(wxPoint(60, 30)), Before(half), 127), At(wxPoint(60, 30)));

    Click(wxPoint(0, 0), /*bLeft=*/false);
    SetBrush(5, 0, 50);
    Click(wxPoint(50, 20));
    Click(wxPoint(70, 40));
    // The stroke mask reaches 255 x 50 / 100 = 127 at the centre; the opaque source gives k = 127.
    EXPECT_EQ(Blend(Before(wxPoint(70, 40)), Before(wxPoint(50, 20)), 127), At(wxPoint(70, 40)));
}

TEST_F(CloneToolTest, UndoAndRedoOfTheStrokeStepAndTheCollapsedStepAreExact)
{
    const std::vector<uint8_t> rgOpen = Stream();
    Click(wxPoint(50, 30));
    Stroke(wxPoint(60, 40), {wxPoint(75, 45)});
    ExpectUndoRedoExact(rgOpen);
    Leave();

    const std::vector<uint8_t> rgOne = Stream();
    ASSERT_TRUE(Enter());
    SetBrush(7, 30, 100);
    Click(wxPoint(40, 20));
    Stroke(wxPoint(70, 30), {wxPoint(72, 45)});
    Stroke(wxPoint(55, 40), {wxPoint(65, 42)});
    const size_t nSteps = Steps();
    Leave();
    ASSERT_EQ(nSteps - 1, Steps());
    ExpectWholeLayerStep();
    EXPECT_EQ(std::wstring(Str("hisCamera")), LastStepName());
    ExpectUndoRedoExact(rgOne);
}

// ==================================================================== the render thread

TEST_F(ToolConcurrencyCamera, TheMarkerPaintsWhileTheSourceAndOffsetAreSetAndReset)
{
    COverlayRenderThread render(View(), m_tool, View().GetRectShow().GetSize());
    for (int nRound = 0; nRound < 8; ++nRound)
    {
        SCOPED_TRACE(nRound);
        // The source, the line to the pointer, the offset with a stroke, the marker following it, then a reset.
        Click(wxPoint(40, 20 + nRound));
        m_h.MouseMove(View(), Client(wxPoint(70, 30)));
        Stroke(wxPoint(60, 30), {wxPoint(70, 35)});
        EXPECT_NE(wxPoint(0, 0), m_tool.m_ptOffset);
        m_h.MouseMove(View(), Client(wxPoint(65, 40)));
        Click(wxPoint(65, 40), /*bLeft=*/false);
        EXPECT_EQ(wxPoint(0, 0), m_tool.m_ptOffset);
    }
    EXPECT_GT(render.Stop(), 0);
}
