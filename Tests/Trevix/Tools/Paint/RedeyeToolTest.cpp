// The red-eye tool on the real editor page with the correction run on the stepped worker, over a synthetic face: a
// click a little larger than the pupil corrects it and leaves every pixel outside the painted area bit-identical, a
// click over most of the photo changes, shows and records nothing, a stroke over white records a step that changes
// nothing, a loss of the capture corrects what was painted, and undo and redo.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Src/Trevix/Tools/Paint/RedeyeTool.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Trevix/Tools/Paint/PaintToolFixture.h"

namespace
{
using LOG = std::vector<std::string>;

constexpr int W = 120;
constexpr int H = 80;
// Pale bluish skin, a red pupil of radius 4 at (40, 35) that it corrects, and a white patch.
const CPixel16 SKIN(42000, 44000, 46000);
const CPixel16 PUPIL(20000, 2000, 2000);
const wxPoint PUPIL_AT(40, 35);
constexpr int PUPIL_RADIUS = 4;
const CPixel16 WHITE(65535, 65535, 65535);
const CRectI WHITE_PATCH(80, 20, 25, 25);

class RedeyeToolTest : public PaintToolFixture<CRedeyeTool>
{
protected:
    void SetUp() override
    {
        EditViewCommandFixture::SetUp();
        ASSERT_TRUE(Open(W, H, CToolManagement::ID_REDEYE));
        CHalvicImage16& img = Layer();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                const int dx = x - PUPIL_AT.x, dy = y - PUPIL_AT.y;
                const bool bWhite = x >= WHITE_PATCH.x && x < WHITE_PATCH.Right() && y >= WHITE_PATCH.y &&
                                    y < WHITE_PATCH.Bottom();
                *img.GetBuffer(x, y) = dx * dx + dy * dy <= PUPIL_RADIUS * PUPIL_RADIUS ? PUPIL
                                       : bWhite                                         ? WHITE
                                                                                        : SKIN;
            }
        RecordOpen();
        ASSERT_TRUE(m_before.DuplicateFrom(&Layer()));
        m_dialogHost.m_pDoc = &Doc();
        ASSERT_TRUE(Enter());
        m_host.m_rgCalls.clear();
    }
    void ExpectProgress()
    {
        ExpectBox("progress", 0, [this](CSpriteHarness&, CPopupSprite&) { EXPECT_TRUE(m_pWorker->RunToEnd()); });
    }
    // Every pixel the stroke mask did not reach is bit-identical to the layer before the stroke.
    void ExpectUntouchedOutsideTheStroke()
    {
        int nCompared = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (m_tool.m_StrokeMask.Get(x, y) == 0)
                {
                    ASSERT_EQ(m_before.GetPixel(x, y), Layer().GetPixel(x, y)) << x << "," << y;
                    ++nCompared;
                }
        EXPECT_GT(nCompared, W * H / 2);
    }

    CTestDialogHost m_dialogHost;
    CHalvicImage16 m_before;
};
} // namespace

TEST_F(RedeyeToolTest, AClickALittleLargerThanThePupilCorrectsItAndNothingElse)
{
    SetBrush(12, 0, 100);
    const size_t nSteps = Steps();
    ExpectProgress();
    Stroke(PUPIL_AT);
    ExpectNoScriptLeft();
    EXPECT_EQ(LOG{"modal:progress"}, m_host.m_rgCalls) << "no message";
    const CPixel16 centre = Layer().GetPixel(PUPIL_AT.x, PUPIL_AT.y);
    EXPECT_LT(centre.r, 5000) << "the red pulled down";
    EXPECT_EQ(m_before.GetPixel(PUPIL_AT.x, PUPIL_AT.y).g, centre.g) << "only the red channel changes";
    ExpectUntouchedOutsideTheStroke();
    ASSERT_EQ(nSteps + 1, Steps());
    EXPECT_EQ(HIS_TYPE_RECT, LastStepType());
    EXPECT_EQ(std::wstring(Str("hisTempPainting")), LastStepName());
    EXPECT_EQ(CToolManagement::ID_REDEYE, LastHead().nParamType);
}

TEST_F(RedeyeToolTest, TheTintWhilePaintingIsHalfTheRepairTint)
{
    SetBrush(12, 0, 100);
    Press(PUPIL_AT + wxPoint(20, 0));
    // m = 255 / 2 = 127 at the centre: R x 128 / 255, G toward full by 127 / 255.
    const CPixel16 o = m_before.GetPixel(PUPIL_AT.x + 20, PUPIL_AT.y);
    EXPECT_EQ(CPixel16(uint16_t(o.r * 128 / 255), uint16_t((128 * o.g + 127 * 65535) / 255),
                       uint16_t(128 * o.b / 255)),
              Layer().GetPixel(PUPIL_AT.x + 20, PUPIL_AT.y));
    ExpectProgress();
    Release(PUPIL_AT + wxPoint(20, 0));
    m_h.Pump();
    ExpectNoScriptLeft();
}

TEST_F(RedeyeToolTest, TheTintAfterEachMoveEqualsTheWholeLayerWalk)
{
    SetBrush(9, 60, 100);
    Press(wxPoint(20, 20));
    for (wxPoint pt : {wxPoint(60, 25), wxPoint(30, 60), wxPoint(100, 50), wxPoint(25, 22)})
    {
        DragThrough({pt});
        // The whole layer from the stroke-start copy and the stroke mask as it stands.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                const CPixel16 o = m_tool.m_OrgImage.GetPixel(x, y);
                const int m = m_tool.m_StrokeMask.Get(x, y) / 2;
                const CPixel16 want = m == 0 ? o
                                             : CPixel16(uint16_t(o.r * (255 - m) / 255),
                                                        uint16_t(((255 - m) * o.g + m * 65535) / 255),
                                                        uint16_t((255 - m) * o.b / 255), o.a);
                ASSERT_EQ(want, Layer().GetPixel(x, y)) << x << "," << y;
            }
    }
    ExpectProgress();
    Release(wxPoint(25, 22));
    m_h.Pump();
    ExpectNoScriptLeft();
}

TEST_F(RedeyeToolTest, AClickOverMostOfThePhotoChangesShowsAndRecordsNothing)
{
    SetBrush(150, 0, 100);
    const size_t nSteps = Steps();
    ExpectProgress();
    Stroke(wxPoint(W / 2, H / 2));
    ExpectNoScriptLeft();
    EXPECT_EQ(LOG{"modal:progress"}, m_host.m_rgCalls) << "no message";
    EXPECT_TRUE(SameImage(m_before, Layer()));
    EXPECT_EQ(nSteps, Steps());
    Leave();
    EXPECT_EQ(nSteps, Steps()) << "leaving has nothing to collapse";
}

TEST_F(RedeyeToolTest, AStrokeOverWhiteRecordsAStepAndChangesNothing)
{
    SetBrush(8, 0, 100);
    const size_t nSteps = Steps();
    ExpectProgress();
    Stroke(wxPoint(88, 28), {wxPoint(96, 36)});
    ExpectNoScriptLeft();
    EXPECT_TRUE(SameImage(m_before, Layer()));
    EXPECT_EQ(nSteps + 1, Steps());
}

TEST_F(RedeyeToolTest, ALossOfTheCaptureCorrectsWhatWasPainted)
{
    SetBrush(12, 0, 100);
    Press(PUPIL_AT);
    ExpectProgress();
    m_tool.OnLossCapture();
    m_h.Pump();
    ExpectNoScriptLeft();
    EXPECT_FALSE(m_tool.m_bPainting);
    EXPECT_LT(Layer().GetPixel(PUPIL_AT.x, PUPIL_AT.y).r, 5000);
    EXPECT_EQ(HIS_TYPE_RECT, LastStepType());
    Release(PUPIL_AT);
}

TEST_F(RedeyeToolTest, UndoAndRedoOfTheStrokeStepAndTheCollapsedStepAreExact)
{
    const std::vector<uint8_t> rgOpen = Stream();
    SetBrush(12, 0, 100);
    ExpectProgress();
    Stroke(PUPIL_AT);
    ExpectUndoRedoExact(rgOpen);
    Leave();

    const std::vector<uint8_t> rgOne = Stream();
    ASSERT_TRUE(Enter());
    SetBrush(6, 0, 100);
    ExpectProgress();
    Stroke(PUPIL_AT + wxPoint(-2, 0));
    ExpectProgress();
    Stroke(wxPoint(90, 30));
    const size_t nSteps = Steps();
    Leave();
    ASSERT_EQ(nSteps - 1, Steps());
    ExpectWholeLayerStep();
    EXPECT_EQ(std::wstring(Str("hisRedeye")), LastStepName());
    // The second use found nothing left to correct; its collapsed step still undoes and redoes exactly.
    const std::vector<uint8_t> rgAfter = Stream();
    m_pPage->HistoryFromCommand(CMD_UNDO);
    EXPECT_TRUE(rgOne == Stream()) << "undo";
    m_pPage->HistoryFromCommand(CMD_REDO);
    EXPECT_TRUE(rgAfter == Stream()) << "redo";
}
