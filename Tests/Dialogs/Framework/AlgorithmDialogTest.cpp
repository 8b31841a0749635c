// The algorithm dialog base on the headless window, with a hand-stepped worker and with the real one: parameter
// changes during a job, posted as a slider posts them or made with a real slider's keys (one abort, one restart with
// the last values), the error report of a job that failed on its
// own and its absence for a job the dialog aborted, the restart that waits for an end still on its way, the progress
// value and bar (clamping, no redraw for the same value, the bar's pixels), OK and Cancel leaving the worker idle
// and detached, the history-recording flag, and MovMax.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Framework/FunctionJob.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

namespace
{
// The posted-message tests send MSG_SLIDER_CHANGED straight to the dialog, so this default layout
// needs no slider control of its own.
const wchar_t* const LAYOUT = L"IDD_DLG_OKCANCEL";
// A layout with sliders, and the first of them.
const wchar_t* const SLIDER_LAYOUT = L"IDD_DLG_BRUSH";
// Looked up with GetDlgItem in the slider layout; the control must really be a CSliderSprite,
// since the test casts it and stops if the cast gives null.
constexpr unsigned int ID_FIRST_SLIDER = 1060;

// A dialog with one "slider" value: a slider message stores the value and asks for a preview; each job started
// records the value it was started with.
class CSliderDlg : public CAlgorithmDialog
{
public:
    // The job is kept as a bare pointer and not owned, so it must outlive the dialog. The tests
    // declare the job first, and locals are destroyed in reverse order.
    explicit CSliderDlg(CAlgorithm* pJob, const wchar_t* pszLayout = LAYOUT) : m_pJob(pJob), m_pszLayout(pszLayout)
    {
        // Jobs get a small 8 x 4 source filled with default pixels. The destination is left
        // uncreated, as these tests look at how jobs start and end and not at the pixels they
        // produce.
        m_src.Create(8, 4);
        std::fill_n(m_src.m_pBits, m_src.m_nTotalPixel, CPixel16());
    }
    bool Open() { return Create(m_pszLayout, wxRect()); }

    void OnPreview() override
    {
        // Recorded as the job starts, not as the slider moves. Ten moves that lead to one restart
        // therefore add one entry, holding whatever m_nValue is by then.
        m_rgStarted.push_back(m_nValue);
        StartJob(CAlgorithmJob(*m_pJob), &m_src, &m_dst, 0);
    }
    void OnStepEnd(int nStep, int nOk) override
    {
        // Noted before the base class handles the end, so the result is in the list whatever that
        // handling goes on to do, such as starting a waiting preview or showing the error.
        m_rgEnds.push_back(nOk);
        CAlgorithmDialog::OnStepEnd(nStep, nOk);
    }
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override
    {
        // A null message is tested for here but still handed on, and a slider message goes to the
        // base class too after it has been used.
        if (pMes && pMes->nMessage == MSG_SLIDER_CHANGED)
        {
            // Stored before Preview() is called, because OnPreview reads m_nValue for the job it
            // starts. When the preview has to wait, the stored value is what the later restart
            // picks up.
            m_nValue = static_cast<int>(pMes->wParam);
            Preview();
        }
        return CAlgorithmDialog::ProcessMessage(pMes);
    }
    // Places the progress bar without drawing it; a test must still change the progress and render
    // or call DrawProgress.
    void SetBar(const wxRect& rc) { m_rectProgress = rc; }
    using CAlgorithmDialog::BackupStep;

    int m_nValue = 0;
    // One entry for each OnPreview call, in order: {0, 10} means a first job with the initial
    // value and one restart with 10.
    std::vector<int> m_rgStarted;
    // One entry for each job end that reached the dialog: 0 for a failed or aborted job, 1 for a
    // successful one. It stays empty when the dialog closes before the end is delivered.
    std::vector<int> m_rgEnds;

private:
    CAlgorithm* m_pJob;
    const wchar_t* m_pszLayout;
    // StartJob is given the addresses of both images, so they are members that live as long as the
    // dialog and not locals of OnPreview.
    CHalvicImage16 m_src;
    CHalvicImage16 m_dst;
};

// The real worker behind the dialogs' worker interface, counting the aborts asked of it.
class CCountingWorker : public IAlgorithmWorker
{
public:
    // Holds a reference, so the wrapped worker must outlive this object.
    explicit CCountingWorker(IAlgorithmWorker& worker) : m_worker(worker) {}
    int DoAlgorithm(CAlgorithm* p, CHalvicImage16* pSrc, CHalvicImage16* pDst, void* pParam, int nStep) override
    {
        return m_worker.DoAlgorithm(p, pSrc, pDst, pParam, nStep);
    }
    void SetCallSprite(CMessageSprite* p) override { m_worker.SetCallSprite(p); }
    CMessageSprite* GetCallSprite() const override { return m_worker.GetCallSprite(); }
    bool IsBusy() const override { return m_worker.IsBusy(); }
    void WaitWhileBusy() override { m_worker.WaitWhileBusy(); }
    void Abort() override
    {
        // Counts each call, whether or not a job is running at that moment, and then passes it on
        // so that the real job is still aborted.
        ++m_nAborts;
        m_worker.Abort();
    }
    int m_nAborts = 0;

private:
    IAlgorithmWorker& m_worker;
};

// Posts one message for each value from nFrom to nTo, both included, so (7, 7) posts a single
// change. The messages are only queued: called from a script step, they are handled after that
// step returns, which is why the effects are checked in the next step.
void PostSliderChanges(CSpriteHarness& h, CSliderDlg& dlg, int nFrom, int nTo)
{
    for (int v = nFrom; v <= nTo; v++)
        h.PostMessage(&dlg, MSG_SLIDER_CHANGED, static_cast<uint64_t>(v), 0, nullptr);
}

// The grey the bar gives a pixel of fill weight h: the dialog background toward the skin's first grey.
int BarGrey(const CDialogSprite& dlg, int h)
{
    // One pixel of the frame picture stands for the background under the whole bar, so the bars
    // tested must lie where the frame has that same grey.
    const int a = dlg.GetFramePicture().GetPixel(5, 5).GetGray2();
    const int b = g_App.m_Skin.m_rgSkinColor[0].GetGray2();
    // The division cuts off the fraction. With a = 200, b = 40 and h = 64 the result is (200 * 192
    // + 40 * 64) / 256 = 160; weight 0 gives the background back unchanged.
    return (a * (256 - h) + b * h) / 256;
}
} // namespace

// The job starts with value 0 and ends only when the script calls Finish, so the ten queued
// changes are sure to meet a running job. The first change aborts it and leaves a restart pending;
// the other nine just replace the stored value. The end of the aborted job then releases the
// restart, which reads 10.
TEST(AlgorithmDialog, TenChangesDuringOneSteppedJobAbortItOnceAndPreviewOnceMoreWithTheLastValue)
{
    CDialogTestEnv env;
    CSteppedWorker worker(&env.m_h);
    // Declared after the worker and before the dialog, so on leaving the test the dialog goes
    // first, then the installation, then the worker it refers to.
    CWorkerInstall install(&worker);
    CFunctionJob job([] { return true; });
    CSliderDlg dlg(&job);
    ASSERT_TRUE(dlg.Open());
    const int nCode = env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("first preview, then ten slider moves",
                     [&](CSpriteHarness& h, CPopupSprite&) {
                         dlg.Preview();
                         // A failed ASSERT inside a script step leaves only that lambda; the rest
                         // of the script and the test still run.
                         ASSERT_EQ(1u, worker.Jobs().size());
                         PostSliderChanges(h, dlg, 1, 10);
                     })
                 .Do("the running job was aborted once; the aborted job ends as failed",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // All ten changes have been handled by now, yet no second job exists: a
                         // restart has to wait until the aborted job reports its end.
                         EXPECT_EQ(1, worker.AbortsOfJobs());
                         EXPECT_EQ(1u, worker.Jobs().size());
                         EXPECT_TRUE(dlg.IsRePreviewPending());
                         // The stepped worker does not end a job by itself when it is aborted. The
                         // script plays that part here, and the dialog learns of the end after
                         // this step.
                         worker.Finish(false);
                     })
                 .Do("one more preview with the last value, no error shown",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_EQ((std::vector<int>{0, 10}), dlg.m_rgStarted);
                         EXPECT_FALSE(dlg.IsRePreviewPending());
                         // The job ended as failed, but because the dialog had asked for the
                         // abort, no error may be shown.
                         EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
                         worker.Finish(true);
                     })
                 .Do("nothing further starts", [&](CSpriteHarness&, CPopupSprite&) {
                     EXPECT_EQ(2u, worker.Jobs().size());
                     EXPECT_EQ((std::vector<int>{0, 1}), dlg.m_rgEnds);
                 })
                 .Click(CDialogSprite::ID_CANCEL));
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), nCode);
    // Still 1 after Cancel, since the second job had already ended and closing found no job to
    // abort.
    EXPECT_EQ(1, worker.AbortsOfJobs());
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
}

// The changes come from key presses on a real slider control, so this also covers the way from the
// control to the dialog's ProcessMessage, which posting the messages directly skips.
TEST(AlgorithmDialog, TenStepsOfARealSliderDuringOneJobAbortItOnceAndPreviewOnceMoreWithTheLastValue)
{
    CDialogTestEnv env;
    CSteppedWorker worker(&env.m_h);
    CWorkerInstall install(&worker);
    CFunctionJob job([] { return true; });
    CSliderDlg dlg(&job, SLIDER_LAYOUT);
    ASSERT_TRUE(dlg.Open());
    CSliderSprite* pSlider = dynamic_cast<CSliderSprite*>(dlg.GetDlgItem(ID_FIRST_SLIDER));
    ASSERT_TRUE(pSlider);
    // Starting at 0 with divisor 1, ten presses of the right key give 10. The range is set before
    // the first preview, so the slider is at a known value when the job starts.
    ASSERT_TRUE(pSlider->SetRange(/*nMin=*/0, /*nMax=*/100, /*nValue=*/0, /*nDivisor=*/1, L""));
    CModalScript script = CModalScript().Do("first preview; the slider takes the keys", [&](CSpriteHarness& h,
                                                                                            CPopupSprite&) {
        dlg.Preview();
        // The keys that follow go to the focused control; without this they would not be sure to
        // reach the slider.
        h.Focus(pSlider, true);
    });
    // Each press is a script step of its own, added in a loop to a named script that the remaining
    // steps are then chained to.
    for (int i = 0; i < 10; i++)
        script.Key(WXK_RIGHT);
    env.m_h.RunModal(dlg, script
                              .Do("one abort; the aborted job ends as failed",
                                  [&](CSpriteHarness&, CPopupSprite&) {
                                      EXPECT_EQ(1, worker.AbortsOfJobs());
                                      EXPECT_EQ(10, dlg.m_nValue);
                                      worker.Finish(false);
                                  })
                              .Do("one more preview with the slider's last value",
                                  [&](CSpriteHarness&, CPopupSprite&) {
                                      EXPECT_EQ((std::vector<int>{0, 10}), dlg.m_rgStarted);
                                      worker.Finish(true);
                                  })
                              .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
}

// Here the jobs run on the real worker, so the script cannot decide when one ends. A gate holds
// the first job inside its work until the slider changes have been handled, which makes the order
// of events the same on every run.
TEST(AlgorithmDialog, TenChangesDuringOneJobOfTheRealWorkerAbortItOnceAndPreviewOnceMoreWithTheLastValue)
{
    CDialogTestEnv env;
    CTestAlgorithmWorker real(/*nHelpers=*/2, &env.m_h);
    ASSERT_TRUE(real.Started());
    // The dialog is given the counting wrapper and not the real worker, so its abort requests can
    // be counted while the jobs still run for real.
    CCountingWorker worker(real.Worker());
    CWorkerInstall install(&worker);
    CJobGate gate;
    CInvertJob job(&gate);
    CSliderDlg dlg(&job);
    ASSERT_TRUE(dlg.Open());
    env.m_h.RunModal(dlg, CModalScript()
                              .Do("first preview held at the gate, then ten slider moves",
                                  [&](CSpriteHarness& h, CPopupSprite&) {
                                      dlg.Preview();
                                      // Waits until the job has really entered the gate. Without
                                      // this the changes could be handled before the job was under
                                      // way, and the test would no longer be about a change during
                                      // a running job.
                                      gate.WaitEntered(1);
                                      PostSliderChanges(h, dlg, 1, 10);
                                  })
                              .Do("one abort; the held job then sees it and fails",
                                  [&](CSpriteHarness&, CPopupSprite&) {
                                      EXPECT_EQ(1, worker.m_nAborts);
                                      EXPECT_TRUE(dlg.IsRePreviewPending());
                                      // Opened only after the abort has been counted, so the job
                                      // finds the abort already set when it goes on.
                                      gate.Open();
                                      // Waiting here makes sure the end has been reported before
                                      // the step returns. The dialog handles it between this step
                                      // and the next and starts the second job, which the next
                                      // step waits for in the same way.
                                      worker.WaitWhileBusy();
                                  })
                              .Do("the restart runs with the last value",
                                  [&](CSpriteHarness&, CPopupSprite&) { worker.WaitWhileBusy(); })
                              .Do("look", [&](CSpriteHarness&, CPopupSprite&) {
                                  EXPECT_EQ((std::vector<int>{0, 10}), dlg.m_rgStarted);
                                  EXPECT_EQ((std::vector<int>{0, 1}), dlg.m_rgEnds);
                                  EXPECT_EQ(1, worker.m_nAborts);
                              })
                              .Click(CDialogSprite::ID_OK));
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
    // Checked after the dialog has closed: the worker must be idle and must no longer hold a
    // pointer to a dialog that is about to be destroyed.
    EXPECT_FALSE(real.Worker().IsBusy());
    EXPECT_EQ(nullptr, real.Worker().GetCallSprite());
}

// Two rounds cover the same rule: with the stepped worker the script declares the failure, and
// with the real one the job function itself returns false. No abort is asked for in either, so the
// failure has to be reported.
TEST(AlgorithmDialog, AJobThatFailsOnItsOwnShowsAlgorithmErrorOnce)
{
    {
        SCOPED_TRACE("stepped worker");
        CDialogTestEnv env;
        CSteppedWorker worker(&env.m_h);
        CWorkerInstall install(&worker);
        CFunctionJob job([] { return true; });
        CSliderDlg dlg(&job);
        ASSERT_TRUE(dlg.Open());
        env.m_h.RunModal(dlg, CModalScript()
                                  .Do("a job fails",
                                      [&](CSpriteHarness&, CPopupSprite&) {
                                          dlg.Preview();
                                          // Finish decides the result the dialog sees, so this job
                                          // counts as failed although its function would return
                                          // true.
                                          worker.Finish(false);
                                      })
                                  .Do("the next succeeds",
                                      [&](CSpriteHarness&, CPopupSprite&) {
                                          dlg.Preview();
                                          worker.Finish(true);
                                      })
                                  .Click(CDialogSprite::ID_CANCEL));
        // ASSERT and not EXPECT, because the lines below read the first entry. The count of 1 also
        // shows that the successful second job added no message.
        ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        EXPECT_EQ(std::wstring(g_App.m_StringTab.Str(L"algorithmerror")), CDialogTestEnv::s_rgShown[0].szText);
        EXPECT_EQ(MB_ICON_NOTICE, CDialogTestEnv::s_rgShown[0].nIcon);
        EXPECT_EQ(MB_BUTTONS_OK, CDialogTestEnv::s_rgShown[0].nButtons);
    }
    {
        SCOPED_TRACE("real worker");
        // The list of shown messages is static, so the count of 1 in this round relies on the new
        // environment starting with an empty list.
        CDialogTestEnv env;
        CTestAlgorithmWorker real(/*nHelpers=*/0, &env.m_h);
        ASSERT_TRUE(real.Started());
        CFunctionJob job([] { return false; });
        CSliderDlg dlg(&job);
        ASSERT_TRUE(dlg.Open());
        env.m_h.RunModal(dlg, CModalScript()
                                  .Do("a job fails",
                                      [&](CSpriteHarness&, CPopupSprite&) {
                                          dlg.Preview();
                                          // Lets the job fail within this step, so that its end is
                                          // delivered before the next step looks at the results.
                                          real.Worker().WaitWhileBusy();
                                      })
                                  .Do("look",
                                      [&](CSpriteHarness&, CPopupSprite&) {
                                          EXPECT_EQ((std::vector<int>{0}), dlg.m_rgEnds);
                                          EXPECT_EQ(1u, CDialogTestEnv::s_rgShown.size());
                                      })
                                  .Click(CDialogSprite::ID_OK));
        EXPECT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        EXPECT_FALSE(real.Worker().IsBusy());
    }
}

// Covers the short time in which the worker has finished but the dialog has not heard of it. A
// change made then must neither abort anything nor swallow the error of the job that failed.
TEST(AlgorithmDialog, AChangeAfterTheJobEndedButBeforeItsEndArrivedWaitsForThatEnd)
{
    CDialogTestEnv env;
    CSteppedWorker worker(&env.m_h);
    CWorkerInstall install(&worker);
    CFunctionJob job([] { return true; });
    CSliderDlg dlg(&job);
    ASSERT_TRUE(dlg.Open());
    env.m_h.RunModal(dlg, CModalScript()
                              .Do("the job ends; the slider moves before its end is delivered",
                                  [&](CSpriteHarness& h, CPopupSprite&) {
                                      dlg.Preview();
                                      // Finish comes before the slider change within the same
                                      // step, so both are still to be delivered when the step
                                      // returns, and the job is already over when the change is
                                      // handled.
                                      worker.Finish(false);
                                      PostSliderChanges(h, dlg, 7, 7);
                                  })
                              .Do("look", [&](CSpriteHarness&, CPopupSprite&) {
                                  // Its failure is its own (nothing aborted it), and the restart came after it.
                                  EXPECT_EQ((std::vector<int>{0, 7}), dlg.m_rgStarted);
                                  // Only the first job has ended so far; the one started with 7 is
                                  // still running until the Finish below.
                                  EXPECT_EQ((std::vector<int>{0}), dlg.m_rgEnds);
                                  EXPECT_EQ(0, worker.Aborts());
                                  EXPECT_EQ(1u, CDialogTestEnv::s_rgShown.size());
                                  // Ends the restarted job, so that Cancel does not have to abort
                                  // it.
                                  worker.Finish(true);
                              })
                              .Click(CDialogSprite::ID_CANCEL));
}

// The script never calls Finish, so the job is still unfinished when the button is clicked and
// closing the dialog has to settle it. OK waits and the job function runs; Cancel aborts and the
// function is never called.
TEST(AlgorithmDialog, OKLetsTheRunningJobFinishAndCancelAbortsItBothLeaveTheWorkerIdleAndDetached)
{
    struct CASE
    {
        const char* pszWhat;
        unsigned int nButton;
        int nAborts;
        bool bRan;
    };
    const CASE rgCases[] = {
        {"OK", CDialogSprite::ID_OK, 0, true},
        {"Cancel", CDialogSprite::ID_CANCEL, 1, false},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CDialogTestEnv env;
        CSteppedWorker worker(&env.m_h);
        CWorkerInstall install(&worker);
        bool bRan = false;
        // The assignment is also the return value, so the job notes that it ran and reports
        // success in one go.
        CFunctionJob job([&] { return bRan = true; });
        CSliderDlg dlg(&job);
        ASSERT_TRUE(dlg.Open());
        const int nCode = env.m_h.RunModal(dlg, CModalScript()
                                                    .Do("a preview runs", [&](CSpriteHarness&,
                                                                              CPopupSprite&) { dlg.Preview(); })
                                                    .Click(c.nButton));
        EXPECT_EQ(static_cast<int>(c.nButton), nCode);
        EXPECT_EQ(c.nAborts, worker.AbortsOfJobs());
        EXPECT_EQ(c.bRan, bRan);
        EXPECT_FALSE(worker.IsBusy());
        EXPECT_EQ(nullptr, worker.GetCallSprite());
        // The end of the job came after the dialog had closed: nothing reached it, nothing was shown.
        EXPECT_TRUE(dlg.m_rgEnds.empty());
        EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
    }
}

// The first part sets values directly with no job running; the second sends one through the
// worker's messages. The last direct value is 0, so the 30 read later can only have come from the
// job.
TEST(AlgorithmDialog, ProgressIsClampedKeptFromTheWorkersMessagesAndResetAtTheEnd)
{
    CDialogTestEnv env;
    CSteppedWorker worker(&env.m_h);
    CWorkerInstall install(&worker);
    CFunctionJob job([] { return true; });
    CSliderDlg dlg(&job);
    ASSERT_TRUE(dlg.Open());

    struct CASE
    {
        int nIn;
        int nStored;
    };
    for (const CASE& c : {CASE{-5, 0}, CASE{150, 100}, CASE{42, 42}, CASE{100, 100}, CASE{0, 0}})
    {
        SCOPED_TRACE(c.nIn);
        // Values outside 0 to 100 are pulled to the nearer limit: -5 is stored as 0 and 150 as
        // 100.
        dlg.SetProgress(c.nIn);
        EXPECT_EQ(c.nStored, dlg.GetProgress());
    }

    env.m_h.RunModal(dlg, CModalScript()
                              .Do("a job reports 30 %",
                                  [&](CSpriteHarness&, CPopupSprite&) {
                                      dlg.Preview();
                                      // The report is only posted here, so the value is read in
                                      // the next step. Finish likewise takes effect one step
                                      // later, when the progress is back to 0.
                                      worker.PostProgress(30);
                                  })
                              .Do("kept; then the job ends",
                                  [&](CSpriteHarness&, CPopupSprite&) {
                                      EXPECT_EQ(30, dlg.GetProgress());
                                      worker.Finish(true);
                                  })
                              .Do("back to 0", [&](CSpriteHarness&,
                                                   CPopupSprite&) { EXPECT_EQ(0, dlg.GetProgress()); })
                              .Click(CDialogSprite::ID_OK));
}

// A pixel inside the bar is overwritten with a colour the bar would not use; it survives as long
// as nothing is drawn and is gone after a redraw. No preview is started, so no worker is
// installed.
TEST(AlgorithmDialog, TheBarIsDrawnOnlyForANewValue)
{
    CDialogTestEnv env;
    CFunctionJob job([] { return true; });
    CSliderDlg dlg(&job);
    ASSERT_TRUE(dlg.Open());
    const wxRect rcBar(10, 30, 200, 8);
    dlg.SetBar(rcBar);
    dlg.SetProgress(40);
    // Draws the bar at 40 % and clears the changed flag, which gives the checks below a known
    // start.
    ASSERT_TRUE(dlg.OnRender(1));
    EXPECT_FALSE(dlg.IsProgressChanged());
    // Column 3 of the 200 wide bar is filled at 40 % (up to 80) as well as at 41 % (up to 82). Its
    // loss later therefore shows that the bar is redrawn as a whole and not just where the fill
    // grew. The pointer leads into the canvas itself and holds only while the canvas keeps its
    // buffer.
    CPixel8* pMark = dlg.m_bmpCavas.GetBuffer(rcBar.x + 3, rcBar.y + 2);
    *pMark = CPixel8(1, 2, 3, 4);

    dlg.SetProgress(40);
    EXPECT_FALSE(dlg.IsProgressChanged());
    EXPECT_FALSE(dlg.RenderBaseLayer(2));
    EXPECT_EQ(CPixel8(1, 2, 3, 4), *pMark) << "the same value redrew the bar";

    dlg.SetProgress(41);
    EXPECT_TRUE(dlg.IsProgressChanged());
    EXPECT_TRUE(dlg.RenderBaseLayer(3));
    EXPECT_NE(CPixel8(1, 2, 3, 4), *pMark);
}

// Draws each bar on a fresh copy of the rendered dialog and compares one line of pixels across it
// with the grey computed from a weight worked out by hand.
TEST(AlgorithmDialog, BarPixelsFollowTheFillWeightsAlongTheBar)
{
    CDialogTestEnv env;
    CFunctionJob job([] { return true; });
    CSliderDlg dlg(&job);
    ASSERT_TRUE(dlg.Open());
    ASSERT_TRUE(dlg.OnRender(1));
    // The canvas without a bar: where the bar goes, its alpha must stay.
    CHalvicImage8 plain;
    ASSERT_TRUE(plain.DuplicateFrom(&dlg.m_bmpCavas));

    // Weights by hand: h = d * 128 / length + 64 up to the filled length, halved where d is a multiple of 5.
    struct CASE
    {
        const char* pszWhat;
        wxRect rcBar;
        int nPercent;
        int nOffset;  // d of the pixel looked at: columns from the left, or rows up from the bottom edge
        int nWeight;
    };
    // For the 200 wide bar, column 99 gives 99 * 128 / 200 = 63, plus 64 is 127; column 100 gives
    // 128, halved to 64 as a stripe. In the 30 high bar, row 29 gives 123 + 64 = 187 and row 30
    // gives 192, halved to 96. At 0 % the horizontal bar still fills column 0 (64 halved to 32),
    // while vertical rows count from 1, so none is filled.
    const CASE rgCases[] = {
        {"0 %, horizontal: the first column", wxRect(10, 30, 200, 8), 0, 0, 32},
        {"0 %, horizontal: the second column is empty", wxRect(10, 30, 200, 8), 0, 1, 0},
        {"50 %, horizontal: just inside", wxRect(10, 30, 200, 8), 50, 99, 127},
        {"50 %, horizontal: the last filled column is a stripe", wxRect(10, 30, 200, 8), 50, 100, 64},
        {"50 %, horizontal: just outside", wxRect(10, 30, 200, 8), 50, 101, 0},
        {"100 %, horizontal: the last column", wxRect(10, 30, 200, 8), 100, 199, 191},
        {"0 %, vertical: the bottom row is empty", wxRect(280, 30, 8, 30), 0, 1, 0},
        {"0 %, vertical: the top row is empty", wxRect(280, 30, 8, 30), 0, 30, 0},
        {"100 %, vertical: the bottom row", wxRect(280, 30, 8, 30), 100, 1, 68},
        {"100 %, vertical: the top row is a stripe", wxRect(280, 30, 8, 30), 100, 30, 96},
        {"100 %, vertical: below the top row", wxRect(280, 30, 8, 30), 100, 29, 187},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Restores the canvas, so that a bar from an earlier case cannot show where this one
        // expects plain background.
        ASSERT_TRUE(dlg.m_bmpCavas.DuplicateFrom(&plain));
        dlg.SetBar(c.rcBar);
        // Setting the value already held is no change, and neighbouring cases share percentages.
        // Going through another value first (1 for the 0 % cases, 0 for the others) makes the next
        // call a real change.
        dlg.SetProgress(c.nPercent == 0 ? 1 : 0);
        dlg.SetProgress(c.nPercent);
        dlg.DrawProgress();
        const bool bHorizontal = c.rcBar.width > c.rcBar.height;
        const int nGrey = BarGrey(dlg, c.nWeight);
        // Every pixel across the bar at that offset.
        const int nAcross = bHorizontal ? c.rcBar.height : c.rcBar.width;
        for (int i = 0; i < nAcross; i++)
        {
            const int x = bHorizontal ? c.rcBar.x + c.nOffset : c.rcBar.x + i;
            // Vertical offsets count up from the bottom edge: for the bar at y = 30 with height
            // 30, offset 1 is row 59 and offset 30 is row 30, so valid offsets there run from 1 to
            // 30 and not from 0.
            const int y = bHorizontal ? c.rcBar.y + i : c.rcBar.y + c.rcBar.height - c.nOffset;
            const CPixel8 px = dlg.m_bmpCavas.GetPixel(x, y);
            ASSERT_EQ(nGrey, px.r) << "at " << x << "," << y;
            ASSERT_EQ(nGrey, px.g);
            ASSERT_EQ(nGrey, px.b);
            // The bar changes the three colour channels only; alpha must remain what the dialog
            // without a bar had.
            ASSERT_EQ(plain.GetPixel(x, y).a, px.a);
        }
    }
}

// A bar that does not fit is left out as a whole, not cut to the canvas. The rectangles go one
// pixel past the right, left and bottom edges, and the last one lies inside but has no width.
TEST(AlgorithmDialog, ABarReachingOutsideTheCanvasIsNotDrawn)
{
    CDialogTestEnv env;
    CFunctionJob job([] { return true; });
    CSliderDlg dlg(&job);
    ASSERT_TRUE(dlg.Open());
    ASSERT_TRUE(dlg.OnRender(1));
    CHalvicImage8 plain;
    ASSERT_TRUE(plain.DuplicateFrom(&dlg.m_bmpCavas));
    const int nWidth = static_cast<int>(plain.m_nWidth);
    const int nHeight = static_cast<int>(plain.m_nHeight);
    for (const wxRect& rc : {wxRect(nWidth - 20, 30, 21, 8), wxRect(-1, 30, 50, 8), wxRect(10, nHeight - 5, 50, 6),
                             wxRect(10, 30, 0, 8)})
    {
        SCOPED_TRACE(testing::Message() << rc.x << "," << rc.y << " " << rc.width << "x" << rc.height);
        dlg.SetBar(rc);
        // Alternates between 50 and 60, so every round sets a new value and the flag checked below
        // starts out as changed.
        dlg.SetProgress(dlg.GetProgress() == 50 ? 60 : 50);
        dlg.DrawProgress();
        // Compares the complete buffers, so a pixel written anywhere, even in a neighbouring row,
        // is noticed.
        EXPECT_EQ(0, std::memcmp(plain.m_pBits, dlg.m_bmpCavas.m_pBits, plain.m_nbyteSize));
        // The change counts as dealt with even though nothing was drawn; otherwise the bar would
        // go on asking for a redraw.
        EXPECT_FALSE(dlg.IsProgressChanged());
    }
}

// The document and the history are shared by both rounds, while the environment, host and dialog
// are new each time. Records from the first round are still there in the second, so each round
// compares with its own starting count.
TEST(AlgorithmDialog, TheUndoStoreIsLookedUpAndStepsRecordedOnlyWhileRecordingIsOn)
{
    COVDoc doc;
    auto pImage = TestImages::Flat16(8, 6, CPixel16(100, 200, 300, 65535));
    ASSERT_EQ(1, doc.AddImageLayer(pImage.get(), L"background", -1));
    COVHistory history;
    ASSERT_TRUE(history.Create(&doc));
    const double dRadius = 2.5;
    for (bool bRecord : {true, false})
    {
        SCOPED_TRACE(bRecord ? "recording" : "not recording");
        CDialogTestEnv env;
        CTestDialogHost host;
        host.m_pDoc = &doc;
        host.m_pHistory = &history;
        CFunctionJob job([] { return true; });
        CSliderDlg dlg(&job);
        EXPECT_TRUE(dlg.m_bRecordHistory) << "on from construction";
        // Set before Open, after the default has been checked. With the flag off the dialog still
        // finds its document, but GetHistory gives null and BackupStep returns false.
        dlg.m_bRecordHistory = bRecord;
        ASSERT_TRUE(dlg.Open());
        // Taken after Open, so the difference checked at the end covers only what happens while
        // the dialog runs.
        const size_t nBefore = history.m_rgHeads.size();
        env.m_h.RunModal(dlg, CModalScript()
                                  .Do("record a step",
                                      [&](CSpriteHarness&, CPopupSprite&) {
                                          EXPECT_EQ(&doc, dlg.GetDoc());
                                          EXPECT_EQ(bRecord ? &history : nullptr, dlg.GetHistory());
                                          EXPECT_EQ(bRecord, dlg.BackupStep(HIS_TYPE_LAYER, -1, L"Blur", true,
                                                                            /*nStepID=*/27, &dRadius,
                                                                            sizeof(dRadius)));
                                      })
                                  .Click(CDialogSprite::ID_OK));
        ASSERT_EQ(nBefore + (bRecord ? 1 : 0), history.m_rgHeads.size());
        if (bRecord)
        {
            // The record must carry what BackupStep was given: the flag true as 1, the step ID 27
            // as the parameter type, and the bytes of the radius.
            const HIS_HEAD& head = history.m_rgHeads.back();
            EXPECT_EQ(1, head.bAutomation);
            EXPECT_EQ(27, head.nParamType);
            EXPECT_EQ(0, std::memcmp(head.GetParam(), &dRadius, sizeof(dRadius)));
        }
    }
}

TEST(AlgorithmDialog, MovMaxFillsTheWorkAreaLessTheMarginAndMovesTheCloseButtonToTheLeft)
{
    struct CASE
    {
        int nMargin;
        wxRect rcExpected;
    };
    // The margin is taken in full at the left and right but halved at the top and bottom. With 20,
    // x is 4 + 20 = 24 and the width 700 - 40 = 660, while y is 40 + 10 = 50 and the height 500 -
    // 20 = 480. The odd margin 7 shows the rounding: half of it is 3, so y is 43 and the height
    // 500 - 6 = 494.
    for (const CASE& c : {CASE{0, wxRect(4, 40, 700, 500)}, CASE{20, wxRect(24, 50, 660, 480)},
                          CASE{7, wxRect(11, 43, 686, 494)}})
    {
        SCOPED_TRACE(c.nMargin);
        CDialogTestEnv env;
        CTestDialogHost host;
        host.m_rcWork = wxRect(4, 40, 700, 500);
        CFunctionJob job([] { return true; });
        CSliderDlg dlg(&job);
        ASSERT_TRUE(dlg.Open());
        dlg.MovMax(c.nMargin);
        EXPECT_EQ(c.rcExpected, dlg.m_rectInParent);
        // The button's place is relative to the dialog, so it is the same for each margin.
        EXPECT_EQ(wxRect(7, 1, 31, 31), dlg.GetCloseButton().m_rectInParent);
    }
}
