// The in/out page on the headless window with a worker stepped by hand: its planes and parameter page, the order
// check of the two masks, what a run hands the engine, what a run's end records (restart or full step, show flags,
// the return button, the extraction button) and what a failed, refused or replaced run leaves, the tool hook with the
// segment map behind the progress box, the stroke labels, the segment borders, stroke growing and the view's layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Algorithm/Matting/InOut/TrimapMatting.h"
#include "Src/Algorithm/Matting/Strokes/ImageSegment.h"
#include "Src/Algorithm/Matting/Strokes/StrokeGrow2.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Tests/Mask/Pages/InOutMaskPageFixture.h"

using namespace InOutPageTest;
using Param = CInOutParamPage;

namespace
{
// The photo must be at least 70 columns wide and 64 rows high: RectPlane and EndRunWithAlpha walk
// their rectangles without clipping, and the order check's RIGHT rectangle reaches column 69 and
// row 63.
constexpr uint32_t W = MaskPageTest::PHOTO_WIDTH;
constexpr uint32_t H = MaskPageTest::PHOTO_HEIGHT;
const CRectI OUTER_RECT(10, 8, 60, 44);
// Columns 24 to 53 and rows 18 to 39, wholly within the outer rectangle's columns 10 to 69 and
// rows 8 to 51. The outer mask therefore has pixels outside the inside one, and the order check at
// a run's start leaves MarkBoth's planes where they are.
const CRectI INSIDE_RECT(24, 18, 30, 22);
// The alpha a stand-in run writes inside the outer rectangle: a level the undo file, which keeps alpha in 8 bits,
// gives back unchanged.
constexpr uint16_t RUN_ALPHA = 29952;

// Opens the page on an opaque ramp photo and drives runs by hand: a test marks planes, starts a
// run with Space, the button or OnMatting, and then plays the engine with one of the EndRun
// helpers. Until such a helper is called the run stays busy, which is what lets a test look at the
// state in between.
class InOutMaskPage : public CInOutPageFixture
{
protected:
    void SetUp() override
    {
        CInOutPageFixture::SetUp();
        // An ASSERT that fails in the base SetUp leaves just that function, so without this test
        // the page would be opened on a stage that is half built.
        if (HasFatalFailure())
            return;
        m_pPhoto = TestImages::Ramp16(W, H);
        ASSERT_TRUE(m_pPhoto);
        Open(m_pPhoto.get());
    }

    // Both planes are new on each call, and Mark refreshes the parameter page, so the extraction
    // button is enabled afterwards. Space and the button need that to start a run.
    void MarkBoth() { Mark(RectPlane(W, H, INSIDE_RECT), RectPlane(W, H, OUTER_RECT)); }

    // The running job ends as the engine would: the alpha within the outer rectangle becomes nAlpha, then success.
    void EndRunWithAlpha(uint16_t nAlpha = RUN_ALPHA)
    {
        // A failed ASSERT here leaves the helper but not the test that called it, so the
        // expectations after the call still run.
        ASSERT_TRUE(m_worker.IsBusy());
        // This is the image the job was given as its target. The alpha has to be written before
        // Finish, because the page records the working image when it handles the run's end.
        CHalvicImage16& work = m_page.GetDoc().m_imgWork;
        for (int y = OUTER_RECT.y; y < OUTER_RECT.y + OUTER_RECT.height; ++y)
            for (int x = OUTER_RECT.x; x < OUTER_RECT.x + OUTER_RECT.width; ++x)
                work.GetBuffer(x, y)->a = nAlpha;
        m_worker.Finish(true);
        // The page hears of the end through a message, so nothing is recorded and no button
        // changes until the queue is pumped.
        m_h.Pump();
    }
    // Also ends a run that was aborted for a newer one: an abort is a request, and the job still
    // has to finish before the page goes on.
    void EndRunFailed()
    {
        m_worker.Finish(false);
        m_h.Pump();
    }
    // Starts a run if the extraction button is enabled. On return the job is with the worker but
    // not finished, unless another run was busy; then the new one waits for that one's end.
    void PressSpace()
    {
        m_h.Key(WXK_SPACE);
        m_h.Pump();
    }

    std::unique_ptr<CHalvicImage16> m_pPhoto;
};

// The sizes are compared first so that memcmp, which reads a's byte count from both buffers, stays
// within b. Both planes must have pixels: a channel without a plane has a null m_pBits.
bool SamePlane(const CChannel8& a, const CChannel8& b)
{
    return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
           std::memcmp(a.m_pBits, b.m_pBits, a.m_nbyteSize) == 0;
}

// ==================================================================== opening

TEST_F(InOutMaskPage, OpensWithThreeEmptyPlanesItsParameterPageFirstAndNothingToExtract)
{
    EXPECT_NE(0u, m_page.m_nClassID & 0x400u) << "a matting page";
    EXPECT_NE(0u, m_page.m_nClassID & 0x800u) << "the view and the smart-fix tool know the in/out page by this flag";
    const CMaskDoc& doc = m_page.GetDoc();
    ASSERT_EQ(3, doc.GetChannelCount());
    // Empty here means a channel object without pixel memory, which the page treats differently
    // from a plane full of zeros: the extraction button and the order check both depend on the
    // difference.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nullptr, doc.GetChannel(i)->m_pBits) << "channel " << i;

    const auto& rgPages = m_page.GetFrames().GetPages();
    ASSERT_EQ(2u, rgPages.size());
    EXPECT_EQ(&m_page.GetParamPage(), rgPages[0].pPage);
    EXPECT_EQ(5, rgPages[0].nPriority);
    EXPECT_EQ(400, rgPages[0].nHeight);
    EXPECT_EQ(std::wstring(Str("masksettings")), m_page.GetParamPage().GetName());
    EXPECT_EQ(&m_page.GetToolPage(), rgPages[1].pPage);

    CSButton& btnApply = m_page.GetParamPage().GetApplyButton();
    EXPECT_EQ(1200u, btnApply.m_nID);
    EXPECT_EQ(std::wstring(Str("maskinoutcreat")), btnApply.GetText());
    EXPECT_FALSE(btnApply.IsEnable()) << "no marks yet";
    EXPECT_FALSE(m_page.GetReturnButton().IsEnable());
    // Opening the photo records the first step. Step counts in the other tests start from this 1,
    // so a total of 1 after a failed first run means that nothing was added.
    EXPECT_EQ(1, m_page.GetHistory().GetTotalStep());
    EXPECT_TRUE(m_page.IsRestartPending());

    const Param& param = m_page.GetParamPage();
    EXPECT_TRUE(param.m_bShowInside);
    EXPECT_TRUE(param.m_bShowOutside);
    EXPECT_FALSE(param.m_bShowTrimap);
    EXPECT_FALSE(param.m_bShowSegment);
}

TEST_F(InOutMaskPage, TheExtractionButtonIsEnabledExactlyWhenBothMasksHavePlanes)
{
    struct CASE
    {
        const char* pszWhat;
        bool bInside, bOuter, bEnabled;
    };
    const CASE rgCases[] = {
        {"neither", false, false, false},
        {"inside only", true, false, false},
        {"outer only", false, true, false},
        {"both", true, true, true},
    };
    // Mark replaces both channels each time, with a channel without pixels for null, so no case
    // inherits a plane from the one before.
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        Mark(c.bInside ? RectPlane(W, H, INSIDE_RECT) : nullptr, c.bOuter ? RectPlane(W, H, OUTER_RECT) : nullptr);
        EXPECT_EQ(c.bEnabled, ApplyEnabled());
    }
}

// ==================================================================== the masks put in order

TEST_F(InOutMaskPage, CheckInOutReverseSwapsThePlanesOnlyWhenNoOuterPixelLiesOutsideTheInside)
{
    // Any value but 0 counts as set, so a faint edge of 1 outside the inside mask keeps the order.
    const CRectI BIG(10, 8, 60, 44), SMALL(24, 18, 30, 22), LEFT(0, 0, 40, 64), RIGHT(30, 0, 40, 64);
    struct CASE
    {
        const char* pszWhat;
        CRectI rcInside;
        uint8_t nInside;
        CRectI rcOuter;
        uint8_t nOuter;
        // bSwapped stands for two things: the value CheckInOutReverse returns and which of the
        // original planes each channel must hold afterwards.
        bool bSwapped;
    };
    // The swap needs every set outer pixel to be set in the inside mask too. An all-zero outer
    // plane meets that trivially, so a lone inside mask moves out. LEFT covers columns 0 to 39 and
    // RIGHT 30 to 69, so the outer columns 40 to 69 stick out and the order stays. For equal
    // planes the call returns true, and the pixel comparison holds whether or not they changed
    // places.
    const CASE rgCases[] = {
        {"inside only: moved into the outer mask", SMALL, 255, CRectI(), 0, true},
        {"outer containing the inside: kept", SMALL, 255, BIG, 255, false},
        {"equal planes: kept (a swap would change nothing)", BIG, 255, BIG, 255, true},
        {"outer within the inside: swapped", BIG, 255, SMALL, 255, true},
        {"overlapping: kept", LEFT, 255, RIGHT, 255, false},
        {"a faint outer edge outside the inside: kept", SMALL, 255, BIG, 1, false},
        {"a faint inside covering the outer: swapped", BIG, 1, SMALL, 255, true},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        Mark(RectPlane(W, H, c.rcInside, c.nInside), RectPlane(W, H, c.rcOuter, c.nOuter));
        // These references are taken before the call and read after it, so the swap has to
        // exchange the contents of the two channel objects. If it exchanged the shared pointers in
        // m_rgpChannels, the references would still show the old planes.
        const CChannel8& inside = *m_page.GetDoc().GetChannel(MASK_CHANNEL_INSIDE);
        const CChannel8& outer = *m_page.GetDoc().GetChannel(MASK_CHANNEL_OUTER);
        // The expected planes are built anew from the case, as the ones given to Mark now belong
        // to the document and may be changed by the call.
        const auto pInsideBefore = RectPlane(W, H, c.rcInside, c.nInside);
        const auto pOuterBefore = RectPlane(W, H, c.rcOuter, c.nOuter);
        EXPECT_EQ(c.bSwapped, m_page.CheckInOutReverse());
        EXPECT_TRUE(SamePlane(c.bSwapped ? *pOuterBefore : *pInsideBefore, inside));
        EXPECT_TRUE(SamePlane(c.bSwapped ? *pInsideBefore : *pOuterBefore, outer));
    }
}

TEST_F(InOutMaskPage, CheckInOutReverseLeavesPlanesWithoutPixelsAlone)
{
    // A missing outer plane is not an all-zero one. With zeros the inside mask would move to the
    // outer channel; without pixels the check returns false and moves nothing.
    Mark(RectPlane(W, H, INSIDE_RECT), nullptr);
    EXPECT_FALSE(m_page.CheckInOutReverse());
    EXPECT_NE(nullptr, m_page.GetDoc().GetChannel(MASK_CHANNEL_INSIDE)->m_pBits);
    EXPECT_EQ(nullptr, m_page.GetDoc().GetChannel(MASK_CHANNEL_OUTER)->m_pBits);
}

// ==================================================================== a run and its end

TEST_F(InOutMaskPage, ARunHandsTheAcceleratorTheSourceTheWorkingImageAndChannelsZeroAndOne)
{
    // Only the inside was marked: the run sees it as the outer mask and an inside mask with no pixel set.
    Mark(RectPlane(W, H, CRectI()), RectPlane(W, H, CRectI()));
    // The plane is put in without refreshing the parameter page. The button is already enabled
    // from Mark, since it asks for pixel memory in both channels and not for a set pixel, and so
    // Space still starts the run.
    m_page.GetDoc().m_rgpChannels[MASK_CHANNEL_INSIDE] = RectPlane(W, H, INSIDE_RECT);
    PressSpace();

    ASSERT_EQ(1u, m_worker.Jobs().size());
    const CSteppedWorker::JOB& job = m_worker.Jobs()[0];
    CMaskDoc& doc = m_page.GetDoc();
    EXPECT_EQ(&m_page.GetAccelerator(), job.pAlgorithm);
    EXPECT_EQ(&doc.m_imgSource, job.pSrc);
    EXPECT_EQ(&doc.m_imgWork, job.pDst);
    // The job points at the page's own record, so the record has to stay in place and unchanged
    // until the run ends.
    EXPECT_EQ(&m_page.GetRunRecord(), job.pParam);
    EXPECT_EQ(0, job.nStepID);
    const CInOutMatting::_PARAM_& rec = m_page.GetRunRecord();
    EXPECT_EQ(2, rec.nMode);
    // The record shares the document's channel objects and holds no copies. The engine thus reads
    // the planes as the order check left them: the marked rectangle as the area, and an all-zero
    // inside.
    EXPECT_EQ(doc.m_rgpChannels[MASK_CHANNEL_INSIDE], rec.pchInside);
    EXPECT_EQ(doc.m_rgpChannels[MASK_CHANNEL_OUTER], rec.pchArea);
    EXPECT_TRUE(SamePlane(*RectPlane(W, H, INSIDE_RECT), *rec.pchArea)) << "the inside was swapped out";
    EXPECT_TRUE(SamePlane(*RectPlane(W, H, CRectI()), *rec.pchInside));
    EXPECT_EQ(&m_page, m_worker.GetCallSprite());
    EXPECT_TRUE(m_page.IsRunBusy()) << "the view gives the tools no input meanwhile";
    EndRunWithAlpha();
    EXPECT_FALSE(m_page.IsRunBusy());
}

// Covers both ways a run's result enters the undo file: replacing everything before it, or
// following it as one more step.
TEST_F(InOutMaskPage, ARunsEndRecordsARestartOrAFullStepByHowTheRunWasStarted)
{
    struct CASE
    {
        const char* pszWhat;
        bool bRestart;
        int nSteps;   // steps of the undo file after the run (two were there before)
        bool bCanUndo;
    };
    const CASE rgCases[] = {
        {"the extraction button or Space: every earlier step dropped", true, 1, false},
        {"a polygon's automatic application or a seed click: one more step", false, 3, true},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        MarkBoth();
        // A restart step drops whatever an earlier case recorded, so each case begins with exactly
        // two steps. A restarted run then leaves 1, and any other run 2 + 1 = 3.
        ASSERT_TRUE(m_page.GetHistory().Backup(MASK_HIS_RESTART, L"start", 0, nullptr));
        ASSERT_TRUE(m_page.GetHistory().Backup(MASK_HIS_CHANNEL, L"hisPolygon", MASK_CHANNEL_OUTER, nullptr));
        m_page.OnMatting(c.bRestart);
        EndRunWithAlpha();
        CMaskHistory& history = m_page.GetHistory();
        EXPECT_EQ(c.nSteps, history.GetTotalStep());
        // m_nCurStep counts from 0: with three steps the result is step 2, with one step it is
        // step 0.
        EXPECT_EQ(c.nSteps - 1, history.m_nCurStep);
        EXPECT_EQ(c.bCanUndo, history.CanUndo());
        // The step holds the result: going back and forth restores its alpha.
        if (c.bCanUndo)
        {
            // One step back must give the photo's opaque alpha, and the redo must bring back the
            // run's. The redo is also needed for the check after this block, which expects the
            // result in the working image in both cases.
            ASSERT_TRUE(history.Undo());
            EXPECT_EQ(65535, m_page.GetDoc().m_imgWork.GetPixel(OUTER_RECT.x, OUTER_RECT.y).a);
            ASSERT_TRUE(history.Redo());
        }
        EXPECT_EQ(RUN_ALPHA, m_page.GetDoc().m_imgWork.GetPixel(OUTER_RECT.x, OUTER_RECT.y).a);
        EXPECT_TRUE(m_page.GetDoc().m_bContentChanged);
        EXPECT_TRUE(MaskPageTest::ShownBoxes().empty());
        // The next case starts from the photo again.
        m_page.GetDoc().m_imgWork.DuplicateFrom(&m_page.GetDoc().m_imgSource);
    }
}

TEST_F(InOutMaskPage, ShowFlagsAreClearedAfterARunUnlessAnOutlineOrSeedToolIsCurrent)
{
    struct CASE
    {
        unsigned int nTool; // 0: none
        bool bKept;
    };
    const CASE rgCases[] = {
        {0, false},
        {Param::TOOL_IN_POLYGON, true},
        {Param::TOOL_OUT_POLYGON, true},
        {Param::TOOL_IN_INJECT, true},
        {Param::TOOL_OUT_INJECT, true},
        {Param::TOOL_IN_FREE, false},
        {Param::TOOL_OUT_FREE, false},
        {Param::TOOL_IN_PAINT, false},
        {Param::TOOL_MID_STROKE, false},
    };
    // Marked once for all cases: a run reads the planes but does not use them up, so they serve
    // each of the following runs.
    MarkBoth();
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nTool);
        // Puts down the previous case's tool, so that the case with tool 0 really runs without
        // one.
        m_page.SelectTool(nullptr);
        if (c.nTool)
        {
            ASSERT_TRUE(m_page.SelectTool(&AddTool(c.nTool)));
        }
        Param& param = m_page.GetParamPage();
        // Turned on again for each case, because the end of the previous run may have cleared them
        // and a kept flag could not be told from one that was off all along.
        param.m_bShowInside = param.m_bShowOutside = true;
        // Outline and seed tools re-run without putting the tool down.
        m_page.OnMatting(/*bRestart=*/false);
        EndRunWithAlpha();
        EXPECT_EQ(c.bKept, param.m_bShowInside);
        EXPECT_EQ(c.bKept, param.m_bShowOutside);
    }
    // A restart puts the tool down first, so the marks are hidden whatever was current.
    ASSERT_TRUE(m_page.SelectTool(&AddTool(Param::TOOL_IN_POLYGON)));
    // With the inside polygon tool an ordinary run keeps both flags, as the table shows. The
    // restart puts the tool down before the job starts, so at the end no tool is current and the
    // flags are cleared.
    m_page.OnMatting(/*bRestart=*/true);
    EXPECT_EQ(nullptr, m_page.GetView().GetTool());
    EndRunWithAlpha();
    EXPECT_FALSE(m_page.GetParamPage().m_bShowInside);
}

TEST_F(InOutMaskPage, TheReturnButtonIsEnabledAndCheckedExactlyWhenTheAlphaChanged)
{
    MarkBoth();
    PressSpace();
    EndRunWithAlpha(/*nAlpha=*/65535); // the photo's own alpha: only colours could have changed
    EXPECT_FALSE(m_page.GetReturnButton().IsEnable());
    EXPECT_FALSE(m_page.GetReturnButton().IsChecked());

    // The alpha in the outer rectangle goes from 65535 to 29952, so there is now a difference from
    // the photo to switch back and forth.
    PressSpace();
    EndRunWithAlpha(RUN_ALPHA);
    EXPECT_TRUE(m_page.GetReturnButton().IsEnable());
    EXPECT_TRUE(m_page.GetReturnButton().IsChecked());

    // Changed means different from the photo, not from the previous result. This run differs from
    // the last one throughout the outer rectangle, yet it restores 65535 everywhere and so
    // disables the button.
    PressSpace();
    EndRunWithAlpha(/*nAlpha=*/65535);
    EXPECT_FALSE(m_page.GetReturnButton().IsEnable()) << "a run that gives the photo back has nothing to return";
}

TEST_F(InOutMaskPage, AFailedRunRecordsNothingReportsOnceAndGivesTheButtonBack)
{
    MarkBoth();
    // A good run comes first, so that the failure has a recorded result and an enabled return
    // button that it could spoil.
    PressSpace();
    EndRunWithAlpha();
    ASSERT_TRUE(m_page.GetReturnButton().IsEnable());
    const int nSteps = m_page.GetHistory().GetTotalStep();

    m_h.Click(m_page.GetParamPage().GetApplyButton());
    m_h.Pump();
    // Jobs keeps finished jobs as well, so the second entry is the run just started by the click.
    ASSERT_EQ(2u, m_worker.Jobs().size());
    EXPECT_FALSE(ApplyEnabled()) << "the button waits for the run's end";
    // The run wrote part of the working image before it failed.
    m_page.GetDoc().m_imgWork.GetBuffer(0, 0)->a = 1;
    EndRunFailed();

    EXPECT_EQ(nSteps, m_page.GetHistory().GetTotalStep());
    EXPECT_EQ(std::vector<std::wstring>{Str("algorithmerror")}, MaskPageTest::ShownTexts());
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_TRUE(m_page.GetReturnButton().IsEnable()) << "the return button keeps its state";
    // Pixel (0, 0) lies outside the outer rectangle, so its recorded alpha is still the photo's
    // 65535, while the rectangle's corner has the first run's 29952. Together the two checks show
    // that the last recorded step was restored and not the source photo.
    EXPECT_EQ(65535, m_page.GetDoc().m_imgWork.GetPixel(0, 0).a) << "the last recorded result is back";
    EXPECT_EQ(RUN_ALPHA, m_page.GetDoc().m_imgWork.GetPixel(OUTER_RECT.x, OUTER_RECT.y).a);
}

TEST_F(InOutMaskPage, ARunNoWorkerTakesEndsAtOnceAsAFailedRun)
{
    MarkBoth();
    // With the job refused there will be no end message from the worker. The page has to finish
    // the run itself, or the button disabled by the click would stay disabled.
    m_worker.SetRefuseJobs(true);
    m_h.Click(m_page.GetParamPage().GetApplyButton());
    m_h.Pump();
    EXPECT_TRUE(m_worker.Jobs().empty());
    EXPECT_EQ(std::vector<std::wstring>{Str("algorithmerror")}, MaskPageTest::ShownTexts());
    EXPECT_TRUE(ApplyEnabled()) << "the user can try again";
    EXPECT_EQ(1, m_page.GetHistory().GetTotalStep());
}

TEST_F(InOutMaskPage, SpaceAgainWhileARunIsBusyAbortsItQuietlyAndOnlyTheSecondResultIsRecorded)
{
    MarkBoth();
    // Gives the history a second step. The restart at the end must bring the total from 2 to 1, so
    // recording and dropping can be told apart from doing nothing.
    ASSERT_TRUE(m_page.GetHistory().Backup(MASK_HIS_CHANNEL, L"hisPolygon", MASK_CHANNEL_OUTER, nullptr));
    PressSpace();
    // A run started with Space leaves the extraction button enabled, unlike one started by a
    // click. That is what lets the second press through, since Space does nothing while the button
    // is disabled.
    PressSpace();
    EXPECT_EQ(1, m_worker.AbortsOfJobs());
    EXPECT_EQ(1u, m_worker.Jobs().size()) << "the second run waits for the first one's end";
    EndRunFailed(); // the aborted run ends as failed

    EXPECT_TRUE(MaskPageTest::ShownBoxes().empty()) << "an abort for a new run is no error";
    // The waiting run was started while the first one's end message was handled, without another
    // key press.
    ASSERT_EQ(2u, m_worker.Jobs().size()) << "the second run starts at the first one's end";
    EXPECT_EQ(2, m_page.GetHistory().GetTotalStep()) << "nothing recorded for the aborted run";
    EndRunWithAlpha();
    EXPECT_EQ(1, m_page.GetHistory().GetTotalStep()) << "the second run's result, as one restart step";
    EXPECT_EQ(RUN_ALPHA, m_page.GetDoc().m_imgWork.GetPixel(OUTER_RECT.x, OUTER_RECT.y).a);
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(InOutMaskPage, ARunThatEndsWellAfterANewOneWasAskedForIsReplacedWithoutARecord)
{
    MarkBoth();
    m_page.OnMatting(/*bRestart=*/false);
    // Asking again while the first run is busy marks that run as replaced. From then on its result
    // no longer counts, whether it ends well or not.
    m_page.OnMatting(/*bRestart=*/false);
    // The abort came too late: the first run finished anyway.
    EndRunWithAlpha(/*nAlpha=*/111);
    EXPECT_EQ(1, m_page.GetHistory().GetTotalStep()) << "the replaced result is not recorded";
    ASSERT_EQ(2u, m_worker.Jobs().size());
    EndRunWithAlpha(RUN_ALPHA);
    EXPECT_EQ(2, m_page.GetHistory().GetTotalStep());
    // The replaced run left alpha 111 in the working image, and that must not reach the undo file.
    // The two steps are the opened photo and the second run's result, so one undo lands on 65535.
    ASSERT_TRUE(m_page.GetHistory().Undo());
    EXPECT_EQ(65535, m_page.GetDoc().m_imgWork.GetPixel(OUTER_RECT.x, OUTER_RECT.y).a)
        << "one step back is the photo, not the replaced result";
}

TEST_F(InOutMaskPage, SpaceDoesNothingWhileTheExtractionButtonIsDisabled)
{
    // Without an outer plane the parameter page disables the button, and Space follows it.
    Mark(RectPlane(W, H, INSIDE_RECT), nullptr);
    PressSpace();
    EXPECT_TRUE(m_worker.Jobs().empty());
    MarkBoth();
    // Now both planes exist and only the button is off, as during a run started by a click. Space
    // goes by the button's state and not by the planes.
    m_page.GetParamPage().GetApplyButton().EnableButton(false);
    PressSpace();
    EXPECT_TRUE(m_worker.Jobs().empty());
}

TEST_F(InOutMaskPage, TheExtractionButtonStartsARunAndComesBackRelabelledAtItsEnd)
{
    MarkBoth();
    const unsigned int nTool = Param::TOOL_IN_PAINT;
    ASSERT_TRUE(m_page.SelectTool(&AddTool(nTool)));
    m_h.Click(m_page.GetParamPage().GetApplyButton());
    m_h.Pump();
    ASSERT_EQ(1u, m_worker.Jobs().size());
    EXPECT_EQ(nullptr, m_page.GetView().GetTool()) << "a restart puts the tool down";
    EXPECT_FALSE(ApplyEnabled());
    EndRunWithAlpha();
    EXPECT_TRUE(ApplyEnabled());
    // The page opened with the text maskinoutcreat on this button; the end of the run has replaced
    // it.
    EXPECT_EQ(std::wstring(Str("maskinoutapply")), m_page.GetParamPage().GetApplyButton().GetText());
}

// ==================================================================== tools, strokes and segments

TEST_F(InOutMaskPage, GetStrokeStatusTellsWhichLabelsTheStrokePlaneHolds)
{
    struct CASE
    {
        const char* pszWhat;
        std::vector<uint8_t> rgLabels; // written from the first pixel on; empty: no plane
        // Two bits: 1 if label 3 (keep) occurs, 2 if label 1 (drop) occurs. {1, 0, 3} gives 2 + 1
        // = 3, and label 2 sets neither. The order of the labels does not matter.
        unsigned nStatus;
    };
    const CASE rgCases[] = {
        {"no plane", {}, 0},
        {"an empty plane", {0}, 0},
        {"a drop stroke", {0, 1}, 2},
        {"a keep stroke", {3}, 1},
        {"both", {1, 0, 3}, 3},
        {"the unsure label only", {2}, 0},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        auto pPlane = std::make_shared<CChannel8>();
        if (!c.rgLabels.empty())
        {
            // An empty rectangle gives a plane of zeros, so the labels copied into its first
            // pixels are the only ones in it.
            pPlane = RectPlane(W, H, CRectI());
            std::copy(c.rgLabels.begin(), c.rgLabels.end(), pPlane->m_pBits);
        }
        m_page.GetDoc().m_rgpChannels[MASK_CHANNEL_STROKE] = pPlane;
        EXPECT_EQ(c.nStatus, m_page.GetStrokeStatus());
    }
}

TEST_F(InOutMaskPage, SegmentBordersShowWithTheSegmentBrushesAndTheOutsideSmartStrokeUntilBothLabelsExist)
{
    struct CASE
    {
        unsigned int nTool; // 0: none
        std::vector<uint8_t> rgLabels;
        bool bShow;
    };
    // The stroke labels matter for the outside smart stroke alone: its borders go once labels 1
    // and 3 are both there, that is at stroke status 3. A segment brush shows the borders even
    // then, and the inside stroke tool shows none.
    const CASE rgCases[] = {
        {0, {}, false},
        {Param::TOOL_OUT_STROKE, {}, true},
        {Param::TOOL_OUT_STROKE, {1}, true},
        {Param::TOOL_OUT_STROKE, {3}, true},
        {Param::TOOL_OUT_STROKE, {1, 3}, false},
        {Param::TOOL_IN_SEGMENT, {1, 3}, true},
        {Param::TOOL_OUT_SEGMENT, {}, true},
        {Param::TOOL_IN_STROKE, {}, false},
        {Param::TOOL_IN_POLYGON, {}, false},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nTool);
        auto pPlane = RectPlane(W, H, CRectI());
        std::copy(c.rgLabels.begin(), c.rgLabels.end(), pPlane->m_pBits);
        m_page.GetDoc().m_rgpChannels[MASK_CHANNEL_STROKE] = pPlane;
        // Straight into the view: the page's hook would segment the photo first.
        m_page.GetView().SelectTool(c.nTool ? &AddTool(c.nTool) : nullptr);
        EXPECT_EQ(c.bShow, m_page.NeedShowSegment());
        MASK_VIEW_SWITCHES sw;
        // The view gets the same answer through its switches, so NeedShowSegment and
        // bShowSegmentBorders must agree in each case.
        ASSERT_TRUE(m_page.GetInOutSwitches(&sw));
        EXPECT_EQ(c.bShow, sw.bShowSegmentBorders);
    }
    m_page.GetView().SelectTool(nullptr);
}

TEST_F(InOutMaskPage, TheSegmentMapIsBuiltOnceBehindTheProgressBoxAtTheFirstSegmentOrSmartStrokeTool)
{
    MarkBoth();
    CIdTool& segment = AddTool(Param::TOOL_IN_SEGMENT);
    CIdTool& smart = AddTool(Param::TOOL_OUT_STROKE);
    // The script has to be set before the tool is chosen: the box runs modally inside SelectTool,
    // which does not return until the script has ended the job.
    m_h.ExpectModal(CModalScript().Do("segment the photo", [&](CSpriteHarness&, CPopupSprite&) {
        ASSERT_EQ(1u, m_worker.Jobs().size());
        EXPECT_EQ(&m_page.GetDoc().m_imgSource, m_worker.Jobs()[0].pSrc) << "the job reads the source photo itself";
        EXPECT_EQ(nullptr, m_worker.Jobs()[0].pDst) << "the box has no target to copy or put back";
        // The map travels as the job's parameter and is filled there, which is why the job needs
        // no target image.
        EXPECT_EQ(&m_page.GetSegmentMap(), m_worker.Jobs()[0].pParam);
        EXPECT_TRUE(m_worker.RunToEnd());
    }));
    ASSERT_TRUE(m_page.SelectTool(&segment));
    const CChannel16& map = m_page.GetSegmentMap();
    ASSERT_NE(nullptr, map.m_pBits);
    EXPECT_EQ(W, map.m_nWidth);
    EXPECT_EQ(H, map.m_nHeight);
    EXPECT_TRUE(m_page.GetParamPage().m_bShowSegment);
    EXPECT_TRUE(m_page.GetParamPage().m_bShowTrimap);

    // Choosing another segment tool, and the smart stroke, uses the same map.
    ASSERT_TRUE(m_page.SelectTool(&smart));
    ASSERT_TRUE(m_page.SelectTool(&AddTool(Param::TOOL_OUT_SEGMENT)));
    // Still one job and no further modal expected: a map that has pixels is used as it is.
    EXPECT_EQ(1u, m_worker.Jobs().size());
    EXPECT_TRUE(m_page.GetParamPage().m_bShowSegment);
    MASK_VIEW_SWITCHES sw;
    ASSERT_TRUE(m_page.GetInOutSwitches(&sw));
    EXPECT_EQ(&map, sw.pSegments);
    EXPECT_TRUE(sw.bShowMarks);

    // A paint stroke tints the trimap but shows no segments; an outline tool shows neither.
    ASSERT_TRUE(m_page.SelectTool(&AddTool(Param::TOOL_IN_PAINT)));
    EXPECT_TRUE(m_page.GetParamPage().m_bShowTrimap);
    EXPECT_FALSE(m_page.GetParamPage().m_bShowSegment);
    ASSERT_TRUE(m_page.SelectTool(&AddTool(Param::TOOL_OUT_POLYGON)));
    EXPECT_FALSE(m_page.GetParamPage().m_bShowTrimap);
    EXPECT_FALSE(m_page.GetParamPage().m_bShowSegment);
}

TEST_F(InOutMaskPage, AFailedSegmentationRefusesTheToolAndIsTriedAgainAtTheNextChoice)
{
    CIdTool& segment = AddTool(Param::TOOL_OUT_SEGMENT);
    // A tool has to be in use first, to show that a refused choice does not put it down.
    ASSERT_TRUE(m_page.SelectTool(&AddTool(Param::TOOL_IN_PAINT)));
    m_h.ExpectModal(CModalScript().Do("the segmentation fails", [&](CSpriteHarness&, CPopupSprite&) {
        m_worker.Finish(false);
    }));
    EXPECT_FALSE(m_page.SelectTool(&segment));
    EXPECT_EQ(Param::TOOL_IN_PAINT, m_page.GetView().GetTool()->GetID()) << "the tool in use stays";
    EXPECT_EQ(nullptr, m_page.GetSegmentMap().m_pBits);
    EXPECT_FALSE(m_page.GetParamPage().m_bShowSegment);
    // The refusal leaves the trimap switch off as well, although the paint tool is still current.
    EXPECT_FALSE(m_page.GetParamPage().m_bShowTrimap);

    // The failure left no map, so the next choice opens the box again and needs a script of its
    // own. The job count of 2 below is the failed attempt plus this one.
    m_h.ExpectModal(CModalScript().Do("segment the photo", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_TRUE(m_worker.RunToEnd());
    }));
    EXPECT_TRUE(m_page.SelectTool(&segment));
    EXPECT_EQ(2u, m_worker.Jobs().size());
    EXPECT_NE(nullptr, m_page.GetSegmentMap().m_pBits);
}

TEST_F(InOutMaskPage, GrowingStrokesFillsBothMasksAndWithoutAStrokePlaneDoesNothing)
{
    CMaskDoc& doc = m_page.GetDoc();
    doc.m_bContentChanged = false;
    // There is no stroke plane yet, so the call returns before any job or progress box; no modal
    // is expected for it.
    m_page.GenerateTrimapByStroke(/*bySegments=*/false);
    EXPECT_EQ(nullptr, doc.GetChannel(MASK_CHANNEL_INSIDE)->m_pBits);
    EXPECT_FALSE(doc.m_bContentChanged);

    // A keep stroke across the middle and drop strokes along the edges.
    auto pStroke = RectPlane(W, H, CRectI());
    // Label 3 on the middle row, columns 30 to 59. The growth needs samples of both kinds, and
    // label 1 follows on row 8 and on the ninth row from the bottom.
    for (uint32_t x = 30; x < 60; ++x)
        pStroke->Set(x, H / 2, 3);
    for (uint32_t x = 4; x < W - 4; ++x)
    {
        pStroke->Set(x, 8, 1);
        pStroke->Set(x, H - 9, 1);
    }
    doc.m_rgpChannels[MASK_CHANNEL_STROKE] = pStroke;
    m_page.GenerateTrimapByStroke(/*bySegments=*/true);
    EXPECT_EQ(nullptr, doc.GetChannel(MASK_CHANNEL_INSIDE)->m_pBits) << "no segment map: nothing to grow over";
    ExpectGrowth();
    m_page.GenerateTrimapByStroke(/*bySegments=*/false);
    const CChannel8& inside = *doc.GetChannel(MASK_CHANNEL_INSIDE);
    const CChannel8& outer = *doc.GetChannel(MASK_CHANNEL_OUTER);
    ASSERT_NE(nullptr, inside.m_pBits);
    ASSERT_NE(nullptr, outer.m_pBits);
    // Both checked pixels lie on strokes: column 45 is within 30 to 59 on the middle row, and (40,
    // 8) is on the upper drop stroke. How the classifier divides the pixels between the strokes
    // does not affect them.
    EXPECT_NE(0, inside.Get(45, H / 2)) << "the keep stroke is inside";
    EXPECT_EQ(0, outer.Get(40, 8)) << "the drop stroke is background";
    EXPECT_TRUE(doc.m_bContentChanged);
    EXPECT_EQ(0, m_h.GetWaitCursorDepth()) << "the wait cursor is over";
}

TEST_F(InOutMaskPage, TheViewsLayersFollowTheParameterPagesSwitches)
{
    Param& param = m_page.GetParamPage();
    // The two outlines get different values, so that a mix-up of inside and outside would show.
    param.m_bShowInside = false;
    param.m_bShowOutside = true;
    param.m_bShowTrimap = true;
    param.m_bShowSegment = false;
    MASK_VIEW_SWITCHES sw;
    ASSERT_TRUE(m_page.GetInOutSwitches(&sw));
    EXPECT_FALSE(sw.bShowInsideOutline);
    EXPECT_TRUE(sw.bShowOuterOutline);
    EXPECT_TRUE(sw.bShowTrimap);
    EXPECT_FALSE(sw.bShowMarks);
    // The borders depend on the current tool and not on a switch of the parameter page; here no
    // tool is chosen.
    EXPECT_FALSE(sw.bShowSegmentBorders);
    EXPECT_EQ(nullptr, sw.pSegments) << "no segment map yet";
}

TEST_F(InOutMaskPage, MarkingItemsChooseTheirToolAndTurnTheOutlinesTheyNeedOn)
{
    struct CASE
    {
        const char* pszWhat;
        uint32_t nItem;
        bool bInsideBefore, bOutsideBefore;
        bool bInsideAfter, bOutsideAfter;
        unsigned int nToolAfter; // 0: none
    };
    // Choosing a marking tool turns on the outline of its own side and leaves the other as it was,
    // while a paint stroke turns on both. The two ITEM_ entries flip one outline and choose no
    // tool. Item 1002 belongs to neither kind and changes nothing.
    const CASE rgCases[] = {
        {"inside polygon with the inside hidden", Param::TOOL_IN_POLYGON, false, false, true, false,
         Param::TOOL_IN_POLYGON},
        {"inside seed with the inside shown", Param::TOOL_IN_INJECT, true, false, true, false, Param::TOOL_IN_INJECT},
        {"outside free selection", Param::TOOL_OUT_FREE, false, false, false, true, Param::TOOL_OUT_FREE},
        {"a paint stroke turns both on", Param::TOOL_OUT_PAINT, false, false, true, true, Param::TOOL_OUT_PAINT},
        {"the inside switch", Param::ITEM_SHOW_INSIDE, true, false, false, false, 0},
        {"the outside switch", Param::ITEM_SHOW_OUTSIDE, true, false, true, true, 0},
        {"an unknown item", 1002, false, true, false, true, 0},
    };
    // The page finds a tool by the clicked item's number, so the tools the cases expect have to be
    // added first.
    for (uint32_t nItem : {Param::TOOL_IN_POLYGON, Param::TOOL_IN_INJECT, Param::TOOL_OUT_FREE, Param::TOOL_OUT_PAINT})
        AddTool(nItem);
    Param& param = m_page.GetParamPage();
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        m_page.SelectTool(nullptr);
        // Set after the tool is put down and before the click, so that the values checked later
        // come from the click alone.
        param.m_bShowInside = c.bInsideBefore;
        param.m_bShowOutside = c.bOutsideBefore;
        // Sent as a clicked panel would send it; the page acts on it in the Pump that follows.
        param.PostMessage(MSG_PANEL_CLICKED, c.nItem, 0, nullptr);
        m_h.Pump();
        EXPECT_EQ(c.bInsideAfter, param.m_bShowInside);
        EXPECT_EQ(c.bOutsideAfter, param.m_bShowOutside);
        const CMaskTool* pTool = m_page.GetView().GetTool();
        EXPECT_EQ(c.nToolAfter, pTool ? pTool->GetID() : 0u);
    }
}

TEST_F(InOutMaskPage, TheIdentityCurveLeavesTheAlphaAsItIs)
{
    auto pResult = TestImages::Noise16(W, H, /*nSeed=*/5, /*bNoisyAlpha=*/true);
    ASSERT_TRUE(pResult);
    CHalvicImage16 before;
    // A full copy, because UpdateCurve works on the image in place. Comparing all bytes also shows
    // that the colours are untouched.
    ASSERT_TRUE(before.DuplicateFrom(pResult.get()));
    m_page.GetParamPage().UpdateCurve(pResult.get());
    EXPECT_EQ(0, std::memcmp(before.m_pBits, pResult->m_pBits, before.m_nbyteSize));
    const std::vector<uint16_t>& curve = m_page.GetParamPage().GetLevelCurve();
    ASSERT_EQ(65536u, curve.size());
    // Samples 16 entries, from 0 to 15 x 4097 = 61455. The next step, 65552, is past the end, so
    // the last entry is checked on its own.
    for (int i = 0; i < 65536; i += 4097)
        EXPECT_EQ(i, curve[size_t(i)]);
    EXPECT_EQ(65535, curve[65535]);
}

// ==================================================================== start with the smart stroke

class InOutMaskPageStart : public CInOutPageFixture
{
};

TEST_F(InOutMaskPageStart, WithTheStartWithStrokeFlagTheOutsideSmartStrokeIsChosenWhenThePageIsShown)
{
    auto pPhoto = TestImages::Ramp16(W, H);
    ASSERT_TRUE(pPhoto);
    // The tool, the flag and the modal script must all be in place before Open, because the tool
    // is chosen, and the photo segmented for it, while the page is being shown. That is why this
    // fixture does not open the page in SetUp.
    AddTool(Param::TOOL_OUT_STROKE);
    m_page.m_bStartWithStroke = true;
    m_h.ExpectModal(CModalScript().Do("segment the photo", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_TRUE(m_worker.RunToEnd());
    }));
    Open(pPhoto.get());
    ASSERT_NE(nullptr, m_page.GetView().GetTool());
    EXPECT_EQ(Param::TOOL_OUT_STROKE, m_page.GetView().GetTool()->GetID());
    // No strokes are drawn yet, so the outside smart stroke shows the segment borders.
    EXPECT_TRUE(m_page.NeedShowSegment());
}
} // namespace

// ==================================================================== the segmentation started ahead

namespace
{
// Opens the page with m_bSegmentAhead set, so that the first drawn frame sends the segmentation to
// the worker without a tool or a progress box. The tests end that job by hand and compare the
// page's map with one computed directly from the same photo.
class InOutMaskPageAhead : public CInOutPageFixture
{
protected:
    void SetUp() override
    {
        CInOutPageFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Two flat regions with an edge between them: a map with more than one segment.
        m_pPhoto = TestImages::Disc16(W, H, H / 3.0, 2.0, CPixel16(8000, 6000, 5000), CPixel16(60000, 58000, 50000));
        ASSERT_TRUE(m_pPhoto);
        // Set before Open, so that the page already has the flag when its first frame is drawn.
        m_page.m_bSegmentAhead = true;
        Open(m_pPhoto.get());
    }
    // The map the segmentation gives for the photo when it runs on its own.
    const CChannel16& ReferenceMap()
    {
        // Computed at the first call and kept. EXPECT is used because ASSERT needs a function
        // returning void; if the segmentation fails, the map may stay without pixels, and SameMap
        // then reports a difference.
        if (!m_reference.m_pBits)
        {
            CImageSegment segment;
            segment.m_pSrcImage = m_pPhoto.get();
            segment.m_pParam = &m_reference;
            EXPECT_TRUE(segment.DoAlgorithm());
        }
        return m_reference;
    }
    // The page's first frame: the view tells the page it drew the photo.
    void DrawFirstFrame()
    {
        // Drawing makes the view send its message, and the Pump delivers it to the page. Tests may
        // call this again for later frames, which must not start a second segmentation.
        ASSERT_NE(nullptr, m_h.RenderFrame());
        m_h.Pump();
    }

    std::unique_ptr<CHalvicImage16> m_pPhoto;
    CChannel16 m_reference;
};

// A missing map equals nothing, not even another missing one, so a test cannot pass because
// neither side has a map. Sizes are compared before the pixels to keep std::equal within b.
bool SameMap(const CChannel16& a, const CChannel16& b)
{
    return a.m_pBits && b.m_pBits && a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
           std::equal(a.m_pBits, a.m_pBits + a.m_nTotalPixel, b.m_pBits);
}
} // namespace

TEST_F(InOutMaskPageAhead, TheSegmentationStartsOnceThePhotoIsDrawnAndGivesTheMapTheBoxWould)
{
    EXPECT_TRUE(m_worker.Jobs().empty()) << "nothing competes with drawing the page before its first frame";
    DrawFirstFrame();
    ASSERT_EQ(1u, m_worker.Jobs().size());
    EXPECT_EQ(CInOutMaskPage::SEGMENT_STEP, m_worker.Jobs()[0].nStepID);
    EXPECT_EQ(&m_page.GetDoc().m_imgSource, m_worker.Jobs()[0].pSrc) << "the job reads the source photo itself";
    EXPECT_EQ(nullptr, m_worker.Jobs()[0].pDst);
    EXPECT_TRUE(m_page.IsSegmentAheadOut());
    MASK_VIEW_SWITCHES sw;
    ASSERT_TRUE(m_page.GetInOutSwitches(&sw));
    EXPECT_EQ(nullptr, sw.pSegments) << "a map still being written is not shown";

    ASSERT_TRUE(m_worker.RunToEnd());
    // Until the end message is handled the page regards the map as still being written, so the
    // Pump has to come before the checks.
    m_h.Pump();
    EXPECT_FALSE(m_page.IsSegmentAheadOut());
    EXPECT_TRUE(SameMap(ReferenceMap(), m_page.GetSegmentMap()));
    EXPECT_FALSE(m_page.IsRunBusy()) << "the segmentation's end is no run's end";

    // The smart stroke takes the map as it is: no box, no second job, also not after more frames.
    ASSERT_TRUE(m_page.SelectTool(&AddTool(Param::TOOL_OUT_STROKE)));
    DrawFirstFrame();
    EXPECT_EQ(1u, m_worker.Jobs().size());
    EXPECT_TRUE(m_page.GetParamPage().m_bShowSegment);
}

TEST_F(InOutMaskPageAhead, AToolChosenWhileTheSegmentationRunsWaitsForItsMapInsteadOfSegmentingAgain)
{
    DrawFirstFrame();
    ASSERT_TRUE(m_page.IsSegmentAheadOut());
    m_worker.PostProgress(40); // still on its way when the tool takes the map
    // The worker may have been waited for before, so only the increase during SelectTool counts.
    const int nWaits = m_worker.Waits();
    // No box is expected: the tool waits for the job that is out.
    ASSERT_TRUE(m_page.SelectTool(&AddTool(Param::TOOL_OUT_STROKE)));
    EXPECT_GT(m_worker.Waits(), nWaits);
    EXPECT_EQ(1u, m_worker.Jobs().size());
    // Checked before the Pump: the tool took the finished map itself and did not need the end
    // message.
    EXPECT_FALSE(m_page.IsSegmentAheadOut());
    EXPECT_TRUE(SameMap(ReferenceMap(), m_page.GetSegmentMap()));
    EXPECT_EQ(Param::TOOL_OUT_STROKE, m_page.GetView().GetTool()->GetID());

    // The percent and the end message, still on their way, change nothing: the segmentation works unseen.
    m_h.Pump();
    EXPECT_TRUE(SameMap(ReferenceMap(), m_page.GetSegmentMap()));
    EXPECT_FALSE(m_page.IsRunBusy());
    EXPECT_FALSE(m_page.IsProgressShown());
}

TEST_F(InOutMaskPageAhead, ARunAskedForWhileTheSegmentationRunsStartsAfterItAndKeepsItsOwnEnd)
{
    // The marks enable the extraction button, without which Space would start nothing.
    Mark(RectPlane(W, H, INSIDE_RECT), RectPlane(W, H, OUTER_RECT));
    DrawFirstFrame();
    ASSERT_TRUE(m_page.IsSegmentAheadOut());
    m_h.Key(WXK_SPACE);
    m_h.Pump();
    // Job 0 is the segmentation, job 1 the run. The page waits for the first to finish before it
    // starts the second, and it keeps the map, as the next checks show.
    ASSERT_EQ(2u, m_worker.Jobs().size());
    EXPECT_EQ(CInOutMaskPage::RUN_STEP, m_worker.Jobs()[1].nStepID);
    EXPECT_NE(nullptr, m_page.GetSegmentMap().m_pBits);
    // When the run starts, the segmentation's end message is still queued. The page has to tell
    // the two ends apart, or this message would end the run early and give the button back.
    EXPECT_TRUE(m_page.IsRunBusy()) << "the segmentation's end message did not end the run";
    m_worker.Finish(true);
    m_h.Pump();
    EXPECT_FALSE(m_page.IsRunBusy());
    EXPECT_TRUE(ApplyEnabled()) << "the run's own end gave the extraction button back";
}

TEST_F(InOutMaskPageAhead, AFailedSegmentationLeavesNoMapAndTheToolSegmentsBehindTheBoxWithoutAnError)
{
    DrawFirstFrame();
    ASSERT_TRUE(m_page.IsSegmentAheadOut());
    m_worker.Finish(false); // no modal is expected: a failure here is no run's failure to report
    m_h.Pump();
    EXPECT_FALSE(m_page.IsSegmentAheadOut());
    EXPECT_EQ(nullptr, m_page.GetSegmentMap().m_pBits);

    // After the failure the page is as if nothing had been started ahead: the tool opens the box,
    // and a second job builds the map.
    m_h.ExpectModal(CModalScript().Do("segment the photo", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_TRUE(m_worker.RunToEnd());
    }));
    ASSERT_TRUE(m_page.SelectTool(&AddTool(Param::TOOL_OUT_SEGMENT)));
    EXPECT_EQ(2u, m_worker.Jobs().size());
    EXPECT_TRUE(SameMap(ReferenceMap(), m_page.GetSegmentMap()));
}

TEST_F(InOutMaskPage, WithoutTheSegmentAheadFlagNothingStartsWhenThePhotoIsDrawn)
{
    // The same frame and Pump as in DrawFirstFrame, so the missing flag alone accounts for the
    // empty job list.
    ASSERT_NE(nullptr, m_h.RenderFrame());
    m_h.Pump();
    EXPECT_TRUE(m_worker.Jobs().empty());
    EXPECT_FALSE(m_page.IsSegmentAheadOut());
}

TEST_F(InOutMaskPage, StrokesGrowOnTheWorkerBehindTheProgressBoxIntoTheClassifiersOwnMasks)
{
    CMaskDoc& doc = m_page.GetDoc();
    // A keep stroke across the middle and drop strokes along the edges.
    auto pStroke = RectPlane(W, H, CRectI());
    for (uint32_t x = 30; x < 60; ++x)
        pStroke->Set(x, H / 2, 3);
    for (uint32_t x = 4; x < W - 4; ++x)
    {
        pStroke->Set(x, 8, 1);
        pStroke->Set(x, H - 9, 1);
    }
    doc.m_rgpChannels[MASK_CHANNEL_STROKE] = pStroke;
    // The classifier shuffles its samples from the C library's generator: both runs start from one seed.
    constexpr unsigned SEED = 7;
    std::srand(SEED);
    m_h.ExpectModal(CModalScript().Do("the growth on the worker", [&](CSpriteHarness& h, CPopupSprite& popup) {
        ASSERT_FALSE(m_worker.Jobs().empty());
        EXPECT_NE(nullptr, dynamic_cast<CStrokeGrowRun*>(m_worker.Jobs().back().pAlgorithm));
        // The job exists but has not run yet, so a plane in this channel now would mean the growth
        // ran outside the worker.
        EXPECT_EQ(nullptr, doc.GetChannel(MASK_CHANNEL_INSIDE)->m_pBits) << "nothing is grown on the main thread";
        m_worker.PostProgress(30);
        // The progress goes to the box as a message, so it has to be pumped inside the modal
        // script, before the job is run to its end.
        h.Pump();
        auto* pBox = dynamic_cast<CProgDlg*>(&popup);
        ASSERT_TRUE(pBox);
        EXPECT_EQ(30, pBox->GetProgress()) << "the box shows the growth's progress";
        EXPECT_TRUE(m_worker.RunToEnd());
    }));
    ASSERT_TRUE(m_page.GenerateTrimapByStroke(/*bySegments=*/false));
    // What the page shows and the matting reads are the classifier's own masks, as a direct run gives them.
    std::srand(SEED);
    // The same strokes, photo and seed as on the page. The seed is set again right before this
    // run, as a number drawn in between could change the shuffle and with it the masks.
    CStrokeGrow2 grower;
    const auto pInside = std::make_shared<CChannel8>();
    const auto pOuter = std::make_shared<CChannel8>();
    ASSERT_TRUE(grower.GrowStroke(pStroke, pInside, pOuter, &doc.m_imgSource));
    const CChannel8& inside = *doc.GetChannel(MASK_CHANNEL_INSIDE);
    const CChannel8& outer = *doc.GetChannel(MASK_CHANNEL_OUTER);
    // The sizes are asserted first, so that the memcmp calls stay within both buffers.
    ASSERT_EQ(pInside->m_nbyteSize, inside.m_nbyteSize);
    ASSERT_EQ(pOuter->m_nbyteSize, outer.m_nbyteSize);
    EXPECT_EQ(0, std::memcmp(pInside->m_pBits, inside.m_pBits, inside.m_nbyteSize));
    EXPECT_EQ(0, std::memcmp(pOuter->m_pBits, outer.m_pBits, outer.m_nbyteSize));
}

TEST_F(InOutMaskPage, AGrowThatFailsLeavesTheMasksAndTheChangedMarkAsTheyWere)
{
    CMaskDoc& doc = m_page.GetDoc();
    // Masks of an earlier grow, and strokes on a plane that does not fit the photo: the grow refuses them.
    doc.m_rgpChannels[MASK_CHANNEL_INSIDE] = RectPlane(W, H, CRectI(10, 10, 20, 20));
    doc.m_rgpChannels[MASK_CHANNEL_OUTER] = RectPlane(W, H, CRectI(5, 5, 40, 40));
    // Half the photo's width. The label is a valid keep stroke, so the size is what makes the
    // growth refuse the plane.
    doc.m_rgpChannels[MASK_CHANNEL_STROKE] = RectPlane(W / 2, H, CRectI(0, 0, 10, 10), /*nValue=*/3);
    CChannel8 insideBefore, outerBefore;
    // Deep copies, because comparing pointers would miss a failed growth that had written into the
    // existing planes.
    ASSERT_TRUE(insideBefore.DuplicateFrom(doc.GetChannel(MASK_CHANNEL_INSIDE)));
    ASSERT_TRUE(outerBefore.DuplicateFrom(doc.GetChannel(MASK_CHANNEL_OUTER)));
    doc.m_bContentChanged = false;
    // The progress box and its job are expected here as well: the misfit is found by the growth
    // itself and not before the job starts.
    ExpectGrowth();
    EXPECT_FALSE(m_page.GenerateTrimapByStroke(/*bySegments=*/false));
    EXPECT_FALSE(doc.m_bContentChanged);
    const CChannel8& inside = *doc.GetChannel(MASK_CHANNEL_INSIDE);
    const CChannel8& outer = *doc.GetChannel(MASK_CHANNEL_OUTER);
    ASSERT_EQ(insideBefore.m_nbyteSize, inside.m_nbyteSize);
    ASSERT_EQ(outerBefore.m_nbyteSize, outer.m_nbyteSize);
    EXPECT_EQ(0, std::memcmp(insideBefore.m_pBits, inside.m_pBits, inside.m_nbyteSize));
    EXPECT_EQ(0, std::memcmp(outerBefore.m_pBits, outer.m_pBits, outer.m_nbyteSize));
    EXPECT_EQ(0, m_h.GetWaitCursorDepth()) << "the wait cursor is over";
}
