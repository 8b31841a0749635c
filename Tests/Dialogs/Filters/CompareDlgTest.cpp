// The compare dialog (through its vivid-colour form) on the headless window with a hand-stepped worker: the preview
// copy reduced to a long side of 1280 (never to nothing), the layout of the four views and the check mark, a click
// that only moves the mark, zoom taken over by all four views, a slider change that restarts the chain so every
// view ends with the newest amount, a failed preview step that lets the chain go on, a failed final step that leaves
// the layer, the history and the dialog as they were, and Cancel at any time leaving the layer untouched.
#include "Src/Dialogs/Filters/CompareDlg.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Filters/CompareDlgTestKit.h"

using EffectDialogTestKit::SameImages;

namespace
{
// Adds two readers to the shared fixture: one for the worker's job log, one for the messages
// shown. Both logs keep growing within a test, so a test that opens several dialogs has to clear
// them or remember where its round began.
class CompareDlg : public CCompareDlgFixture
{
protected:
    // The step ids of the jobs from the nFrom-th on.
    std::vector<int> JobSteps(size_t nFrom = 0) const
    {
        // Reads the log in the order the jobs were started, so a comparison with a list checks the
        // order and the number of steps at once.
        std::vector<int> rg;
        for (size_t i = nFrom; i < m_worker.Jobs().size(); ++i)
            rg.push_back(m_worker.Jobs()[i].nStepID);
        return rg;
    }
    static size_t ErrorsShown()
    {
        // Counts just the algorithm error text; other messages in the static list don't disturb
        // the count.
        size_t n = 0;
        for (const SHOWN_MESSAGE& m : CDialogTestEnv::s_rgShown)
            n += m.szText == Str("algorithmerror") ? 1 : 0;
        return n;
    }
};

CColorEnhanceDlg& AsDlg(CPopupSprite& p)
{
    // The cast is unchecked. It holds because every script in these tests runs on the
    // CColorEnhanceDlg handed to Run; a popup of another type must not be passed here.
    return static_cast<CColorEnhanceDlg&>(p);
}
} // namespace

TEST_F(CompareDlg, PreviewsWorkOnACopyWhoseLongSideIsAtMost1280)
{
    // The long side is scaled to 1280 and the other by the same factor: 3000 * 1280 / 4000 = 960.
    // Smaller layers are never enlarged. For 20000 x 10 the short side would be 10 * 1280 / 20000
    // = 0.64, which truncates to 0.
    const struct
    {
        uint32_t nWidth, nHeight, nPreviewWidth, nPreviewHeight;
    } rgCases[] = {
        {4000, 3000, 1280, 960},
        {3000, 4000, 960, 1280},
        {1280, 1280, 1280, 1280},
        {1000, 700, 1000, 700},
        {1, 1, 1, 1},
        // The reduced copy would have no row at all: it keeps one.
        {20000, 10, 1280, 1},
        {10, 20000, 1, 1280},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.nWidth) + " x " + std::to_string(c.nHeight));
        // Document, history and message list outlive a round, so each case starts by emptying
        // them; otherwise an error from one size would be counted for the next.
        m_doc.Free();
        m_history.Free();
        CDialogTestEnv::s_rgShown.clear();
        const auto pLayer = TestImages::Noise16(c.nWidth, c.nHeight, /*nSeed=*/3);
        CColorEnhanceDlg dlg;
        const int nEnd = Run(dlg, *pLayer,
                             CModalScript()
                                 .Do("previewed",
                                     [&](CSpriteHarness& h, CPopupSprite& p) {
                                         // The preview steps have to be through before the images
                                         // are looked at, as the views' results arrive one step at
                                         // a time.
                                         Settle(h);
                                         CColorEnhanceDlg& d = AsDlg(p);
                                         for (int i = 0; i < CCompareDlg::VARIANTS; ++i)
                                         {
                                             EXPECT_EQ(c.nPreviewWidth, d.GetImage(i).m_nWidth) << i;
                                             EXPECT_EQ(c.nPreviewHeight, d.GetImage(i).m_nHeight) << i;
                                             // Compares addresses: each view shows the dialog's
                                             // own variant image and not a copy, so a finished
                                             // step needs no second transfer to become visible.
                                             EXPECT_EQ(&d.GetImage(i), d.GetView(i).GetBitmap16()) << i;
                                         }
                                         // If nothing had to be reduced, variant 0 must equal the
                                         // opened layer pixel for pixel.
                                         if (c.nWidth <= 1280 && c.nHeight <= 1280)
                                             EXPECT_TRUE(SameImages(*m_pOpened, d.GetImage(0)));
                                     })
                                 .Click(CDialogSprite::ID_CANCEL));
        EXPECT_EQ(int(CDialogSprite::ID_CANCEL), nEnd);
        EXPECT_EQ(0u, ErrorsShown()) << "every preview step succeeded";
        // The previews were worked out from the copy, so the document's layer has to be unchanged
        // after Cancel.
        EXPECT_TRUE(SameImages(*m_pOpened, *m_doc.GetCurImage()));
    }
}

TEST_F(CompareDlg, TheViewsTitlesAndControlsAreLaidOutOverTheWindow)
{
    const auto pLayer = TestImages::Noise16(64, 48, /*nSeed=*/3);
    CColorEnhanceDlg dlg;
    Run(dlg, *pLayer,
        CModalScript()
            .Do("laid out",
                [&](CSpriteHarness& h, CPopupSprite& p) {
                    // Let the chain finish first, so that the layout is checked in the dialog's
                    // resting state.
                    Settle(h);
                    CColorEnhanceDlg& d = AsDlg(p);
                    // The work area is 1010 x 690: the dialog keeps 50 left and right and 25 at the top and bottom.
                    EXPECT_EQ(wxRect(50, 25, 910, 640), d.m_rectInParent);
                    EXPECT_EQ(Str("dlgVividColor"), d.GetTitle());
                    const char* rgKeys[] = {"Original", "ColorContrasty", "SaturateImprove", "PaintRGB"};
                    // Area (10, 35, 890, 560): views of 405 x 250 in its four quarters.
                    const wxRect rgViews[] = {{30, 50, 405, 250}, {475, 50, 405, 250}, {30, 330, 405, 250},
                                              {475, 330, 405, 250}};
                    for (int i = 0; i < CCompareDlg::VARIANTS; ++i)
                    {
                        EXPECT_EQ(rgViews[i], d.GetView(i).m_rectInParent) << i;
                        EXPECT_EQ(std::wstring(Str(rgKeys[i])), d.GetView(i).GetTitle()) << i;
                        EXPECT_TRUE(d.GetView(i).IsClickFeedbackMode()) << i;
                    }
                    // The bar sits directly under the view area: 35 + 560 = 595.
                    EXPECT_EQ(wxRect(10, 595, 890, 5), d.GetProgressRect());
                    // The two buttons with the gap of 20 between them span 345 to 565, centred on
                    // 455, half the dialog's width. The slider begins where its label ends, at 30
                    // + 70 = 100.
                    EXPECT_EQ(wxRect(345, 605, 100, 25), d.GetDlgItem(CDialogSprite::ID_OK)->m_rectInParent);
                    EXPECT_EQ(wxRect(465, 605, 100, 25), d.GetDlgItem(CDialogSprite::ID_CANCEL)->m_rectInParent);
                    EXPECT_EQ(wxRect(100, 605, 200, 25), d.GetSlider().m_rectInParent);
                    EXPECT_EQ(wxRect(30, 602, 70, 23), d.GetAmountLabel().m_rectInParent);
                    EXPECT_EQ(50, d.GetAmount());
                    EXPECT_EQ(0, d.GetSelected());
                    // The mark is offset by (30, 60) from the chosen view's corner, so on the
                    // first view at (30, 50) it is at (60, 110).
                    EXPECT_EQ(wxRect(60, 110, 64, 64), d.GetCheck().m_rectInParent);
                    EXPECT_TRUE(d.GetCheck().m_pImage && d.GetCheck().m_pImage->m_nWidth == 64);
                })
            .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(CompareDlg, AClickMovesTheCheckMarkOnlyAndAZoomIsTakenOverByAllViews)
{
    const auto pLayer = TestImages::Noise16(900, 600, /*nSeed=*/3);
    CColorEnhanceDlg dlg;
    Run(dlg, *pLayer,
        CModalScript()
            .Do("click",
                [&](CSpriteHarness& h, CPopupSprite& p) {
                    Settle(h);
                    CColorEnhanceDlg& d = AsDlg(p);
                    // Taken after the chain has ended, so any later growth of the log can come
                    // only from the click or the zoom.
                    const size_t nJobs = m_worker.Jobs().size();
                    h.Click(d.GetView(2));
                    h.Pump();
                    EXPECT_EQ(2, d.GetSelected());
                    // The same offset (30, 60) as at the start, now from view 2 at (30, 330): the
                    // mark belongs at (60, 390).
                    const wxRect& rcView = d.GetView(2).m_rectInParent;
                    EXPECT_EQ(wxRect(rcView.x + 30, rcView.y + 60, 64, 64), d.GetCheck().m_rectInParent);
                    EXPECT_EQ(nJobs, m_worker.Jobs().size()) << "a choice starts no preview";
                    EXPECT_FALSE(m_worker.IsBusy());

                    // The zoom is made on view 1 while view 2 is chosen. This shows both that any
                    // view can lead the others and that leading doesn't move the choice.
                    const double dFit = d.GetView(1).GetRatio();
                    ASSERT_TRUE(d.GetView(1).SetRatio(dFit * 2));
                    h.Pump();
                    for (int i = 0; i < CCompareDlg::VARIANTS; ++i)
                        EXPECT_DOUBLE_EQ(dFit * 2, d.GetView(i).GetRatio()) << i;
                    EXPECT_EQ(2, d.GetSelected()) << "a zoom chooses nothing";
                    EXPECT_EQ(nJobs, m_worker.Jobs().size());
                })
            .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(CompareDlg, ASliderChangeDuringTheChainRestartsItAndEveryViewEndsWithTheNewestAmount)
{
    // The change comes while each of the three steps runs in turn.
    for (int nRunning = 1; nRunning <= 3; ++nRunning)
    {
        SCOPED_TRACE(nRunning);
        m_doc.Free();
        m_history.Free();
        // The worker's log isn't cleared between rounds, so this round's jobs are those from this
        // index on.
        const size_t nFirstJob = m_worker.Jobs().size();
        const auto pLayer = TestImages::Noise16(120, 90, /*nSeed=*/4);
        CColorEnhanceDlg dlg;
        Run(dlg, *pLayer,
            CModalScript()
                .Do("change",
                    [&](CSpriteHarness& h, CPopupSprite& p) {
                        CColorEnhanceDlg& d = AsDlg(p);
                        // Brings the chain to step nRunning: each RunToEnd completes one step, and
                        // the Pump after it lets the dialog take the result and start the next.
                        // With nRunning = 3, steps 1 and 2 are done and 3 is running.
                        for (int i = 1; i < nRunning; ++i)
                        {
                            ASSERT_TRUE(m_worker.RunToEnd());
                            h.Pump();
                        }
                        // The notification is what makes the dialog react; the Pump then delivers
                        // it while the step is still unfinished.
                        d.GetSlider().SetValue(80, /*bNotify=*/true);
                        h.Pump();
                        EXPECT_TRUE(m_worker.IsAbortAsked()) << "the running step is cut short";
                        // The hand-stepped worker doesn't stop by itself when asked to abort, so
                        // the test has to end the step. Only then can the new chain start.
                        m_worker.Finish(false); // an aborted step ends as failed
                        Settle(h);
                        // The film contrast 80 x 40 / 100, saturation 80 x 50 / 100, local contrast 80 x 3.
                        const int rgValues[] = {0, 32, 40, 240};
                        // Each variant is compared with the same effect applied directly to
                        // variant 0. A leftover from the old amount, such as local contrast at 50
                        // * 3 = 150 instead of 240, would differ.
                        for (int i = 1; i <= 3; ++i)
                            EXPECT_TRUE(SameImages(*Direct(d.GetImage(0), i, rgValues[i]), d.GetImage(i))) << i;
                    })
                .Click(CDialogSprite::ID_CANCEL));
        // A change during step 2 gives 1, 2, 1, 2, 3: step 3 of the old chain must not appear, and
        // step 1 has to be repeated as its amount is out of date too.
        std::vector<int> rgExpected;
        for (int i = 1; i <= nRunning; ++i)
            rgExpected.push_back(i);
        for (int i = 1; i <= 3; ++i)
            rgExpected.push_back(i);
        EXPECT_EQ(rgExpected, JobSteps(nFirstJob)) << "the old chain ends at the cut step; the new one runs whole";
        EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty()) << "an abort is no error";
    }
}

TEST_F(CompareDlg, AFailedPreviewStepIsToldAndTheChainGoesOn)
{
    const auto pLayer = TestImages::Noise16(80, 60, /*nSeed=*/4);
    CColorEnhanceDlg dlg;
    Run(dlg, *pLayer,
        CModalScript()
            .Do("fail",
                [&](CSpriteHarness& h, CPopupSprite& p) {
                    // Step 1 is already running when the script begins, so this fails the first
                    // step. No abort was asked for, which is why it has to be reported, unlike the
                    // cut steps in the test before.
                    m_worker.Finish(false);
                    Settle(h);
                    EXPECT_EQ(1u, ErrorsShown());
                    EXPECT_EQ(std::vector<int>({1, 2, 3}), JobSteps());
                    // The last variant is still right after the failure, since every step starts
                    // from variant 0 and not from the result before it. 150 is the default amount
                    // 50 times 3.
                    EXPECT_TRUE(SameImages(*Direct(AsDlg(p).GetImage(0), 3, 150), AsDlg(p).GetImage(3)));
                })
            .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(CompareDlg, AFailedFinalStepLeavesTheLayerTheHistoryAndTheDialogAsTheyWere)
{
    const auto pLayer = TestImages::Noise16(80, 60, /*nSeed=*/4);
    CColorEnhanceDlg dlg;
    size_t nHeads = 0;
    const int nEnd = Run(
        dlg, *pLayer,
        CModalScript()
            .Do("choose",
                [&](CSpriteHarness& h, CPopupSprite& p) {
                    // The history is counted after the previews have ended and before OK, so the
                    // count covers everything that existed before the final step.
                    Settle(h);
                    nHeads = m_history.m_rgHeads.size();
                    AsDlg(p).Select(2);
                })
            .Click(CDialogSprite::ID_OK)
            .Do("final fails",
                [&](CSpriteHarness& h, CPopupSprite& p) {
                    CColorEnhanceDlg& d = AsDlg(p);
                    // Pressing OK only starts the job; the dialog stays open until its result is
                    // in, which lets the test decide how it ends.
                    ASSERT_TRUE(m_worker.IsBusy());
                    EXPECT_EQ(CCompareDlg::STEP_FINAL, m_worker.Jobs().back().nStepID);
                    EXPECT_EQ(m_doc.GetCurImage(), m_worker.Jobs().back().pSrc) << "the full layer";
                    EXPECT_FALSE(d.GetDlgItem(CDialogSprite::ID_OK)->IsEnable());
                    EXPECT_FALSE(d.GetSlider().IsEnable()) << "no slider change can abort the final step";
                    m_worker.Finish(false);
                    h.Pump();
                    // An end code of 0 means that the dialog hasn't been closed.
                    EXPECT_EQ(0, d.GetEndCode()) << "the dialog stays open";
                    EXPECT_EQ(1u, ErrorsShown());
                    EXPECT_TRUE(SameImages(*m_pOpened, *m_doc.GetCurImage()));
                    EXPECT_EQ(nHeads, m_history.m_rgHeads.size());
                    // Both controls have to come back, otherwise the user could neither try again
                    // nor change the amount after the failure.
                    EXPECT_TRUE(d.GetDlgItem(CDialogSprite::ID_OK)->IsEnable());
                    EXPECT_TRUE(d.GetSlider().IsEnable());
                })
            .Click(CDialogSprite::ID_CANCEL));
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), nEnd);
    // Checked once more because Cancel after a failed final step is a path of its own and mustn't
    // write anything either.
    EXPECT_TRUE(SameImages(*m_pOpened, *m_doc.GetCurImage()));
    EXPECT_EQ(nHeads, m_history.m_rgHeads.size());
}

TEST_F(CompareDlg, CancelAtAnyTimeLeavesTheLayerUntouched)
{
    const struct
    {
        const char* pszWhen;
        int nStepsDone;   // preview steps run to their end before
        bool bFinal;      // OK pressed on variant 3 first, the final step still running
    } rgCases[] = {
        {"first step running", 0, false},
        {"second step running", 1, false},
        {"all shown", 3, false},
        {"final step running", 3, true},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhen);
        m_doc.Free();
        m_history.Free();
        const auto pLayer = TestImages::Noise16(80, 60, /*nSeed=*/6);
        CColorEnhanceDlg dlg;
        size_t nHeads = 0;
        // Built in pieces because only the last case presses OK. The script runs inside Run, so
        // the locals its lambda refers to are still alive then.
        CModalScript script;
        script.Do("steps", [&](CSpriteHarness& h, CPopupSprite& p) {
            nHeads = m_history.m_rgHeads.size();
            // Steps are run one by one here, without Settle, because the chain has to stop at an
            // exact point: after one completed step, step 2 is left running when Cancel comes.
            for (int i = 0; i < c.nStepsDone; ++i)
            {
                ASSERT_TRUE(m_worker.RunToEnd());
                h.Pump();
            }
            if (c.bFinal)
                AsDlg(p).Select(3);
        });
        // The final job is started but never run to its end, so Cancel meets a busy worker that is
        // reading the full layer.
        if (c.bFinal)
            script.Click(CDialogSprite::ID_OK);
        script.Click(CDialogSprite::ID_CANCEL);
        EXPECT_EQ(int(CDialogSprite::ID_CANCEL), Run(dlg, *pLayer, std::move(script)));
        EXPECT_TRUE(SameImages(*m_pOpened, *m_doc.GetCurImage()));
        EXPECT_EQ(nHeads, m_history.m_rgHeads.size());
        // No job may outlive the dialog: dlg and its images are destroyed at the end of this
        // round, and the document is freed at the start of the next.
        EXPECT_FALSE(m_worker.IsBusy());
    }
}
