// The repair tool on the real editor page with the inpainting run on the stepped worker: the green tint on
// hand-worked rows, a blemish filled with the rest of the layer bit-identical, a half-opacity stroke handing the
// inpainting a mask that fills nothing, a capture loss, a failed and a cancelled fill leaving the layer as before the
// stroke with "smarterasefaild" once and no step, the recorded rectangle, and undo and redo.
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Src/Algorithm/Inpaint/ImageInpainting.h"
#include "Src/Brush/BrushCapsule.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Src/Trevix/Tools/Paint/RepairTool.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Trevix/Tools/Paint/PaintToolFixture.h"

namespace
{
using LOG = std::vector<std::string>;

constexpr int W = 100;
constexpr int H = 70;
// The floating layer: 60 x 40 at (20, 10), one flat colour (a ramp for the undo test, where every fill must change
// something) with a dark 4 x 4 blemish at document (48, 28).
const CPointI LAYER_OFFSET(20, 10);
constexpr int LAYER_W = 60;
constexpr int LAYER_H = 40;
const CPixel16 FLAT(30000, 36000, 42000, 65535);
const CPixel16 BLEMISH(3000, 2000, 1000, 65535);
const wxPoint BLEMISH_AT(48, 28);
constexpr int BLEMISH_SIDE = 4;

class RepairToolTest : public PaintToolFixture<CRepairTool>
{
protected:
    void SetUp() override
    {
        EditViewCommandFixture::SetUp();
        ASSERT_TRUE(Open(W, H, CToolManagement::ID_REPAIR));
        auto pLayer = m_bRamp ? TestImages::Ramp16(LAYER_W, LAYER_H) : TestImages::Flat16(LAYER_W, LAYER_H, FLAT);
        for (int y = 0; y < BLEMISH_SIDE; ++y)
            for (int x = 0; x < BLEMISH_SIDE; ++x)
                *pLayer->GetBuffer(BLEMISH_AT.x - LAYER_OFFSET.x + x, BLEMISH_AT.y - LAYER_OFFSET.y + y) = BLEMISH;
        ASSERT_EQ(2, Doc().AddImageLayer(pLayer.get(), L"floating", -1));
        Doc().GetCurLayer()->m_ptOffset = LAYER_OFFSET;
        RecordOpen();
        ASSERT_TRUE(m_before.DuplicateFrom(&Layer()));
        m_dialogHost.m_pDoc = &Doc();
        ASSERT_TRUE(Enter());
        SetBrush(10, 20, 100);
        m_host.m_rgCalls.clear();
    }
    // The progress box's script: fnJob ends the stepped job (null: runs it to its end).
    void ExpectProgress(std::function<void(CSpriteHarness&, CPopupSprite&)> fnJob = nullptr)
    {
        if (!fnJob)
            fnJob = [this](CSpriteHarness&, CPopupSprite&) { EXPECT_TRUE(m_pWorker->RunToEnd()); };
        ExpectBox("progress", 0, std::move(fnJob));
    }
    CPixel16 At(wxPoint ptDoc) { return Layer().GetPixel(ptDoc.x - LAYER_OFFSET.x, ptDoc.y - LAYER_OFFSET.y); }
    // Pixels the stroke mask did not reach are bit-identical to the layer before the stroke.
    void ExpectUntouchedOutsideTheStroke()
    {
        int nCompared = 0;
        for (int b = 0; b < LAYER_H; ++b)
            for (int a = 0; a < LAYER_W; ++a)
                if (m_tool.m_StrokeMask.Get(a + LAYER_OFFSET.x, b + LAYER_OFFSET.y) == 0)
                {
                    ASSERT_EQ(m_before.GetPixel(a, b), Layer().GetPixel(a, b)) << a << "," << b;
                    ++nCompared;
                }
        EXPECT_GT(nCompared, LAYER_W * LAYER_H / 2);
    }

    CTestDialogHost m_dialogHost;
    CHalvicImage16 m_before;
    bool m_bRamp = false;
};

class RepairToolOnARamp : public RepairToolTest
{
protected:
    RepairToolOnARamp() { m_bRamp = true; }
};
} // namespace

TEST_F(RepairToolTest, TheGreenTintFollowsTheStrokeStrength)
{
    const struct
    {
        int m;
        CPixel16 want; // worked by hand: R and B x (255 - m) / 255, G ((255 - m) G + 65535 m) / 255
    } rgRows[] = {
        {255, CPixel16(0, 65535, 0, 65535)},
        {100, CPixel16(18235, 47582, 25529, 65535)},
        {1, CPixel16(29882, 36115, 41835, 65535)},
    };
    const wxPoint pt(30, 15);
    // The undo store's raster form moved the flat colour a little: the worked rows start from FLAT itself.
    *Layer().GetBuffer(pt.x - LAYER_OFFSET.x, pt.y - LAYER_OFFSET.y) = FLAT;
    for (const auto& r : rgRows)
    {
        SCOPED_TRACE(r.m);
        ASSERT_TRUE(m_tool.StartPaint());
        m_tool.m_StrokeMask.Set(pt.x, pt.y, uint8_t(r.m));
        m_tool.m_rcDirty = CRectI(pt.x, pt.y, 1, 1);
        m_tool.OnUpdateImage();
        EXPECT_EQ(r.want, At(pt));
        EXPECT_EQ(m_before.GetPixel(pt.x - LAYER_OFFSET.x + 1, pt.y - LAYER_OFFSET.y), At(pt + wxPoint(1, 0)));
        m_tool.m_bPainting = false;
        ASSERT_TRUE(m_tool.CopyOrgToLayer());
    }
}

TEST_F(RepairToolTest, ABlemishIsFilledAndOnlyThePaintedAreaChanges)
{
    const size_t nSteps = Steps();
    ExpectProgress([&](CSpriteHarness&, CPopupSprite& popup) {
        EXPECT_EQ(std::wstring(Str("selinpaint")), static_cast<CProgDlg&>(popup).GetTitle());
        ASSERT_EQ(1u, m_pWorker->Jobs().size());
        const auto* pParam = static_cast<const INPAINT_PARAM*>(m_pWorker->Jobs()[0].pParam);
        EXPECT_EQ(10, pParam->nBlockSize) << "the brush size";
        EXPECT_EQ(0, pParam->bFeather);
        EXPECT_EQ(uint32_t(LAYER_W), pParam->pMask->m_nWidth) << "the hole in layer points";
        EXPECT_TRUE(m_pWorker->RunToEnd());
    });
    Stroke(BLEMISH_AT + wxPoint(1, 1), {BLEMISH_AT + wxPoint(3, 2)});
    ExpectNoScriptLeft();
    EXPECT_EQ(LOG{"modal:progress"}, m_host.m_rgCalls) << "no failure box";
    for (int y = 0; y < BLEMISH_SIDE; ++y)
        for (int x = 0; x < BLEMISH_SIDE; ++x)
        {
            const CPixel16 px = At(BLEMISH_AT + wxPoint(x, y));
            ASSERT_NEAR(FLAT.r, px.r, 600) << x << "," << y;
            ASSERT_NEAR(FLAT.b, px.b, 600) << x << "," << y;
        }
    ExpectUntouchedOutsideTheStroke();
    ASSERT_EQ(nSteps + 1, Steps());
    EXPECT_EQ(HIS_TYPE_RECT, LastStepType());
    EXPECT_EQ(std::wstring(Str("hisTempPainting")), LastStepName());
    EXPECT_EQ(CToolManagement::ID_REPAIR, LastHead().nParamType);
}

TEST_F(RepairToolTest, AtHalfOpacityTheInpaintingGetsAMaskThatMarksNothingToFill)
{
    SetBrush(10, 0, 50);
    ExpectProgress([&](CSpriteHarness&, CPopupSprite&) {
        const auto* pParam = static_cast<const INPAINT_PARAM*>(m_pWorker->Jobs()[0].pParam);
        const CChannel8& hole = *pParam->pMask;
        const uint8_t nMax = *std::max_element(hole.m_pBits, hole.m_pBits + hole.m_nbyteSize);
        EXPECT_EQ(127, nMax) << "painted, but below 128 everywhere";
        EXPECT_TRUE(m_pWorker->RunToEnd());
    });
    Press(wxPoint(40, 25));
    DragThrough({wxPoint(60, 30)});
    const CPixel16 o = m_before.GetPixel(50 - LAYER_OFFSET.x, 27 - LAYER_OFFSET.y);
    EXPECT_EQ(CPixel16(uint16_t(o.r * 128 / 255), uint16_t((128 * o.g + 127 * 65535) / 255),
                       uint16_t(128 * o.b / 255), o.a),
              At(wxPoint(50, 27)))
        << "half the green tint at most";
    Release(wxPoint(60, 30));
    m_h.Pump();
    ExpectNoScriptLeft();
}

TEST_F(RepairToolTest, ALossOfTheCaptureMidStrokeLeavesTheLayerAsItWasWithoutAStep)
{
    const size_t nSteps = Steps();
    Press(wxPoint(40, 25));
    DragThrough({wxPoint(60, 30)});
    ASSERT_FALSE(SameImage(m_before, Layer())) << "tinted while painting";
    m_tool.OnLossCapture();
    m_h.Pump();
    EXPECT_FALSE(m_tool.m_bPainting);
    EXPECT_FALSE(m_tool.m_bCancelStroke);
    EXPECT_TRUE(SameImage(m_before, Layer()));
    EXPECT_EQ(nSteps, Steps());
    EXPECT_TRUE(m_host.m_rgCalls.empty()) << "no progress box, no message";
    EXPECT_TRUE(m_pWorker->Jobs().empty());
    Leave();
    EXPECT_EQ(nSteps, Steps()) << "leaving has nothing to collapse";
}

namespace
{
struct FAILURE_CASE
{
    const char* pszName;
    std::function<void(CSteppedWorker&, CPopupSprite&)> fnEnd; // how the progress box ends
};

const FAILURE_CASE FAILURE_CASES[] = {
    // The job wrote into its picture before it failed.
    {"InjectedFailure",
     [](CSteppedWorker& worker, CPopupSprite&) {
         CHalvicImage16* pDst = worker.Jobs().back().pDst;
         std::memset(static_cast<void*>(pDst->m_pBits), 0x5A, pDst->m_nbyteSize);
         worker.Finish(false);
     }},
    {"Cancel", [](CSteppedWorker&, CPopupSprite& popup) { static_cast<CProgDlg&>(popup).OnCancel(); }},
};

void PrintTo(const FAILURE_CASE& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class RepairToolFailure : public RepairToolTest, public ::testing::WithParamInterface<FAILURE_CASE>
{
};
} // namespace

TEST_P(RepairToolFailure, LeavesTheLayerAsBeforeTheStrokeAndSaysSoOnce)
{
    const size_t nSteps = Steps();
    ExpectProgress([&](CSpriteHarness&, CPopupSprite& popup) { GetParam().fnEnd(*m_pWorker, popup); });
    ExpectBox("failure", CDialogSprite::ID_OK);
    Stroke(BLEMISH_AT, {BLEMISH_AT + wxPoint(4, 4)});
    ExpectNoScriptLeft();
    EXPECT_EQ((LOG{"modal:progress", "box:" + wxString(Str("smarterasefaild")).ToStdString()}), m_host.m_rgCalls);
    EXPECT_TRUE(SameImage(m_before, Layer()));
    EXPECT_EQ(nSteps, Steps());
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairToolFailure, ::testing::ValuesIn(FAILURE_CASES),
                         [](const ::testing::TestParamInfo<FAILURE_CASE>& info) { return info.param.pszName; });

TEST_F(RepairToolTest, TheRecordedRectangleCoversEverySegmentCutToTheLayer)
{
    SetBrush(10, 0, 100); // an 11-pixel mask: 5 pixels left of the centre, 6 right
    ExpectProgress();
    Press(wxPoint(30, 20));
    DragThrough({wxPoint(40, 15), wxPoint(55, 35), wxPoint(62, 33)});
    Release(wxPoint(62, 33));
    m_h.Pump();
    ExpectNoScriptLeft();
    // The boxes' union on the canvas: left 30 - 5, top 15 - 5, right 62 + 6 + 1, bottom 35 + 6 + 1; in layer points
    // (offset (20, 10)) that is (5, 0) to (49, 32).
    ASSERT_EQ(HIS_TYPE_RECT, LastStepType());
    EXPECT_EQ(CRectI(5, 0, 44, 32), StepRect(LastHead()));

    // A stroke reaching past the layer is cut to it.
    ExpectProgress();
    Stroke(wxPoint(15, 45), {wxPoint(90, 60)});
    EXPECT_EQ(CRectI(0, 30, 60, 10), StepRect(LastHead()));
}

TEST_F(RepairToolOnARamp, UndoAndRedoOfTheStrokeStepAndTheCollapsedStepAreExact)
{
    const std::vector<uint8_t> rgOpen = Stream();
    ExpectProgress();
    Stroke(BLEMISH_AT, {BLEMISH_AT + wxPoint(3, 3)});
    ExpectUndoRedoExact(rgOpen);
    Leave();

    const std::vector<uint8_t> rgOne = Stream();
    ASSERT_TRUE(Enter());
    SetBrush(8, 0, 100);
    ExpectProgress();
    Stroke(wxPoint(30, 20), {wxPoint(35, 22)});
    ExpectProgress();
    Stroke(wxPoint(70, 40));
    const size_t nSteps = Steps();
    Leave();
    ASSERT_EQ(nSteps - 1, Steps());
    ExpectWholeLayerStep();
    EXPECT_EQ(std::wstring(Str("hismarterase")), LastStepName());
    ExpectUndoRedoExact(rgOne);
}
