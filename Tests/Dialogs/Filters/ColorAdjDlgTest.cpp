// The colour adjustment dialog on the headless window with a hand-stepped worker: nothing previews before the first
// change; switching the form keeps the other form's sliders and only the chosen form's values reach the record; the
// range box previews at once and with it off the selector's marks are still recorded; the marker strips are drawn
// at 200 for the balance form and 64 for the other; OK records step 20, equal to a direct run and to its replay, and
// undo gives the layer back; Apply zeroes the sliders without a preview, the later OK's step is not replayable, and
// Cancel after an Apply gives the opened layer back.
#include "Src/Dialogs/Filters/ColorAdjDlg.h"

#include "Src/Dialogs/Filters/FilterControls.h"
#include "Tests/Dialogs/Filters/AdjustDialogTestKit.h"

using namespace AdjustDialogTestKit;

namespace
{
using Dlg = CColorAdjDlg;
const unsigned int BALANCE_SLIDERS[] = {Dlg::IDC_RED, Dlg::IDC_GREEN, Dlg::IDC_BLUE};
const unsigned int HSL_SLIDERS[] = {Dlg::IDC_HUE, Dlg::IDC_SAT, Dlg::IDC_LUM};

class ColorAdjDlgTest : public CAdjustDialogTest
{
protected:
    // Only posts the message that a box sends when clicked. It neither flips the box nor pumps, so
    // the dialog handles it in a later frame, which is why the scripts put Frames(1) after it. For
    // the two form boxes the dialog sets the marks itself; a test that needs the range box on has
    // to call SetCheck first.
    void Click(Dlg& dlg, unsigned int nID) { dlg.PostMessage(MSG_CHECK_CHANGED, nID, 1, FindCheckBox(dlg, nID)); }
    // Dereferences the search result directly, so nID has to be one of the dialog's sliders.
    CSliderSprite& Slider(Dlg& dlg, unsigned int nID) { return *FindSlider(dlg, nID); }
};

TEST_F(ColorAdjDlgTest, OpensOnTheHueFormWithoutAPreviewAndPlacesTheRangeSelectorBelowItsBox)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Frames(3).Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_TRUE(m_worker.Jobs().empty()) << "no preview before the first change";
        EXPECT_FALSE(dlg.IsColorBalance());
        EXPECT_FALSE(FindCheckBox(dlg, Dlg::IDC_BALANCE)->IsCheck());
        EXPECT_TRUE(FindCheckBox(dlg, Dlg::IDC_HSL)->IsCheck());
        EXPECT_FALSE(FindCheckBox(dlg, Dlg::IDC_RANGE)->IsCheck());
        // The sliders of the form that is not chosen are disabled but already hold their full
        // range and a value of 0.
        for (unsigned int nID : BALANCE_SLIDERS)
        {
            EXPECT_FALSE(Slider(dlg, nID).IsEnable());
            EXPECT_EQ(-100, Slider(dlg, nID).GetMin());
            EXPECT_EQ(100, Slider(dlg, nID).GetMax());
            EXPECT_EQ(0, Slider(dlg, nID).GetRawValue());
        }
        for (unsigned int nID : HSL_SLIDERS)
            EXPECT_TRUE(Slider(dlg, nID).IsEnable());
        EXPECT_FALSE(dlg.GetRangeSelector().IsEnable());
        const wxRect& rcBox = dlg.GetDlgItem(Dlg::IDC_RANGE)->m_rectInParent;
        // The selector starts 20 right of the box and 10 below its lower edge, and it ends 10
        // before the box's right edge. A box at (10, 200) of 230 x 20 gives a selector at (30,
        // 230) of 200 x 32.
        EXPECT_EQ(wxRect(rcBox.x + 20, rcBox.y + rcBox.height + 10, rcBox.width - 30, 32),
                  dlg.GetRangeSelector().m_rectInParent);
    }).Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
}

TEST_F(ColorAdjDlgTest, SwitchingTheFormKeepsTheOtherSlidersAndOnlyTheChosenFormReachesTheRecord)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("hue 30, then the balance",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // The hue value stays on its slider for the rest of the test. It is not
                         // set again, so finding 30 in the record at the end proves that switching
                         // there and back has kept it.
                         Slider(dlg, Dlg::IDC_HUE).SetValue(30, true);
                         Slider(dlg, Dlg::IDC_SAT).SetValue(L"-250"); // typed beyond the range: the smallest
                         RunPreviews();
                         EXPECT_EQ(0, dlg.GetParam().m_bColorBalance);
                         EXPECT_EQ(30, dlg.GetParam().m_nHue);
                         EXPECT_EQ(-100, dlg.GetParam().m_nSat);
                         // Posted as the last act of this step; the frame that follows lets the
                         // dialog switch before the next step looks at it.
                         Click(dlg, Dlg::IDC_BALANCE);
                     })
                 .Frames(1)
                 .Do("balance: red 40",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // Whatever the switch has queued is run first, so that the preview after
                         // the red slider's change is the one compared below.
                         RunPreviews();
                         EXPECT_TRUE(dlg.IsColorBalance());
                         EXPECT_TRUE(FindCheckBox(dlg, Dlg::IDC_BALANCE)->IsCheck());
                         EXPECT_FALSE(FindCheckBox(dlg, Dlg::IDC_HSL)->IsCheck());
                         EXPECT_FALSE(Slider(dlg, Dlg::IDC_HUE).IsEnable());
                         EXPECT_TRUE(Slider(dlg, Dlg::IDC_RED).IsEnable());
                         Slider(dlg, Dlg::IDC_RED).SetValue(40, true);
                         RunPreviews();
                         const CColorAdjust::_PARAM_& p = dlg.GetParam();
                         EXPECT_EQ(1, p.m_bColorBalance);
                         EXPECT_EQ(40, p.m_nRed);
                         // Both facts matter together: the record holds 0 for the hue while the
                         // slider still shows 30. If the hidden value leaked into the record, the
                         // balance result could not be told from a mixed one.
                         EXPECT_EQ(0, p.m_nHue) << "the other form's value stays out of the record";
                         EXPECT_EQ(0, p.m_nSat);
                         EXPECT_EQ(30, Slider(dlg, Dlg::IDC_HUE).GetRawValue()) << "but on its slider";
                         // Run from the opened layer, not from the previous preview, so this also
                         // shows that previews do not pile up on each other.
                         EXPECT_TRUE(SameImages(*RunDirect<CColorAdjust>(Original(), p), Layer()));
                         Click(dlg, Dlg::IDC_HSL);
                     })
                 .Frames(1)
                 .Do("back on the hue form", [&](CSpriteHarness&, CPopupSprite&) {
                     // No slider is touched in this step, so the values checked below can only
                     // come from what the sliders have kept.
                     RunPreviews();
                     const CColorAdjust::_PARAM_& p = dlg.GetParam();
                     EXPECT_EQ(0, p.m_bColorBalance);
                     EXPECT_EQ(30, p.m_nHue);
                     EXPECT_EQ(0, p.m_nRed);
                     // The mirror of the check before: the red value is now out of the record but
                     // still on its slider.
                     EXPECT_EQ(40, Slider(dlg, Dlg::IDC_RED).GetRawValue());
                     EXPECT_TRUE(SameImages(*RunDirect<CColorAdjust>(Original(), p), Layer()));
                 })
                 .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
}

TEST_F(ColorAdjDlgTest, TheRangeBoxPreviewsAtOnceAndWithItOffTheMarksAreStillRecorded)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("saturation, marks moved",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        // The marks are moved while the range box is off. The
                                        // saturation change on the next line brings the preview
                                        // whose record is then read for them.
                                        dlg.GetRangeSelector().SetLocate(1000, 2000, 30000, 40000, 500);
                                        Slider(dlg, Dlg::IDC_SAT).SetValue(-80, true);
                                        RunPreviews();
                                        const CColorAdjust::_PARAM_& p = dlg.GetParam();
                                        EXPECT_EQ(0, p.m_bUseRange);
                                        // The first and the last of the marks are checked, so a
                                        // record that keeps only one end would fail.
                                        EXPECT_EQ(1000, p.m_nRange[0]);
                                        EXPECT_EQ(40000, p.m_nRange[3]);
                                        EXPECT_EQ(500, p.m_nOffset);
                                        // The box has to be on before the message goes out,
                                        // because Click() sends the notification without changing
                                        // the box.
                                        FindCheckBox(dlg, Dlg::IDC_RANGE)->SetCheck(true);
                                        Click(dlg, Dlg::IDC_RANGE);
                                    })
                                .Frames(1)
                                .Do("range on", [&](CSpriteHarness&, CPopupSprite&) {
                                    // Checked before RunPreviews(), since running the queue would
                                    // clear the evidence that the box alone has started a preview.
                                    EXPECT_TRUE(m_worker.IsBusy()) << "previewed at once";
                                    RunPreviews();
                                    EXPECT_TRUE(dlg.GetRangeSelector().IsEnable());
                                    EXPECT_EQ(1, dlg.GetParam().m_bUseRange);
                                    EXPECT_TRUE(SameImages(*RunDirect<CColorAdjust>(Original(), dlg.GetParam()),
                                                           Layer()));
                                    // The selector's end of a drag previews too.
                                    const size_t nJobs = m_worker.Jobs().size();
                                    dlg.PostMessage(MSG_RANGE_CHANGED, Dlg::ID_RANGE_SELECTOR, 0,
                                                    &dlg.GetRangeSelector());
                                    m_env.m_h.Pump();
                                    // A job counts as soon as it is posted, so it need not be run
                                    // here. Exactly one more shows that one message starts one
                                    // preview.
                                    EXPECT_EQ(nJobs + 1, m_worker.Jobs().size());
                                })
                                .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(ColorAdjDlgTest, TheMarkerStripsAreBrightForTheBalanceAndDimForTheOtherForm)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    // The colour left and right of each balance slider at full strength e.
    auto expectStrips = [&](uint8_t e) {
        // Forces a fresh drawing, so that the pixels read below come from the form chosen now and
        // not from an earlier frame.
        dlg.SetRedrawFlag();
        ASSERT_TRUE(dlg.RenderBaseLayer(0));
        const struct
        {
            // Each right colour is the complement of the left one at the same strength. With e =
            // 200 the red slider has (200, 0, 0) on its left and (0, 200, 200) on its right.
            unsigned int nID;
            CPixel8 left, right;
        } rgCases[] = {
            {Dlg::IDC_RED, {e, 0, 0, 255}, {0, e, e, 255}},   // red, then cyan
            {Dlg::IDC_GREEN, {0, e, 0, 255}, {e, 0, e, 255}}, // green, magenta
            {Dlg::IDC_BLUE, {0, 0, e, 255}, {e, e, 0, 255}},  // blue, yellow
        };
        for (const auto& c : rgCases)
        {
            SCOPED_TRACE(c.nID);
            const wxRect& rc = dlg.GetDlgItem(c.nID)->m_rectInParent;
            const int y = rc.y + rc.height / 2;
            // The four reads take the outer and inner columns of both strips, each 20 pixels wide
            // with 5 free columns next to the slider. For a slider at x = 100 with width 150 the
            // strips cover 75 to 94 and 255 to 274.
            EXPECT_EQ(c.left, dlg.m_bmpCavas.GetPixel(rc.x - 25, y));
            EXPECT_EQ(c.left, dlg.m_bmpCavas.GetPixel(rc.x - 6, y));
            EXPECT_EQ(c.right, dlg.m_bmpCavas.GetPixel(rc.x + rc.width + 5, y));
            EXPECT_EQ(c.right, dlg.m_bmpCavas.GetPixel(rc.x + rc.width + 24, y));
        }
    };
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("hue form", [&](CSpriteHarness&, CPopupSprite&) {
                                    // The dim strength is checked before the click, while the hue
                                    // form is still chosen.
                                    expectStrips(64);
                                    Click(dlg, Dlg::IDC_BALANCE);
                                })
                                .Frames(1)
                                .Do("balance", [&](CSpriteHarness&, CPopupSprite&) { expectStrips(200); })
                                .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(ColorAdjDlgTest, OKRecordsStep20ThatReplaysAndUndoGivesTheLayerBack)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    const size_t nSteps = StepCount();
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("hue and lightness",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        // Two sliders are moved so that the record has to carry
                                        // both values, not just the latest change.
                                        Slider(dlg, Dlg::IDC_HUE).SetValue(-45, true);
                                        Slider(dlg, Dlg::IDC_LUM).SetValue(20, true);
                                        RunPreviews();
                                    })
                                .Click(CDialogSprite::ID_OK));
    ASSERT_EQ(nSteps + 1, StepCount());
    const HIS_HEAD& head = LastStep();
    EXPECT_EQ(std::wstring(Str(Dlg::STEP_KEY)), head.szName);
    EXPECT_EQ(Dlg::STEP_ID, head.nParamType);
    EXPECT_EQ(1, head.bAutomation);
    // The length and the pointer are asserted before the copy below, which reads sizeof(recorded)
    // bytes from the step.
    ASSERT_EQ(56, head.nParamLen);
    ASSERT_NE(nullptr, head.GetParam());
    CColorAdjust::_PARAM_ recorded;
    // Copied into a local record instead of casting the pointer, so nothing depends on how the
    // step's parameter block is aligned.
    std::memcpy(&recorded, head.GetParam(), sizeof(recorded));
    EXPECT_EQ(-45, recorded.m_nHue);
    EXPECT_EQ(20, recorded.m_nLum);
    // Without this, the comparisons that follow would also hold if the settings had no effect at
    // all.
    EXPECT_FALSE(SameImages(Original(), Layer()));
    EXPECT_TRUE(SameImages(*RunDirect<CColorAdjust>(Original(), recorded), Layer()));
    // The replay has only the step to work from, whereas the direct run above used the copied
    // record. Both have to reach the layer that OK left behind.
    auto pReplayed = Replay(Original(), head);
    ASSERT_TRUE(pReplayed);
    EXPECT_TRUE(SameImages(*pReplayed, Layer()));
    ExpectUndoRestoresTheOpenedLayer();
}

TEST_F(ColorAdjDlgTest, ApplyZeroesTheSlidersWithoutAPreviewAndTheLaterStepIsNotReplayable)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("saturation",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        Slider(dlg, Dlg::IDC_SAT).SetValue(60, true);
                                        RunPreviews();
                                    })
                                .Click(CDialogSprite::ID_APPLY)
                                .Frames(2)
                                .Do("applied", [&](CSpriteHarness&, CPopupSprite&) {
                                    EXPECT_TRUE(dlg.IsApplied());
                                    const size_t nJobs = m_worker.Jobs().size();
                                    // Setting the sliders back to 0 must not count as a change by
                                    // the user; a preview started by it would show up here.
                                    EXPECT_FALSE(m_worker.IsBusy()) << "no preview after Apply";
                                    for (unsigned int nID : HSL_SLIDERS)
                                        EXPECT_EQ(0, Slider(dlg, nID).GetRawValue());
                                    Slider(dlg, Dlg::IDC_LUM).SetValue(-10, true);
                                    RunPreviews();
                                    // The lightness change accounts for exactly one job, so the
                                    // zeroing has not caused a late one either.
                                    EXPECT_EQ(nJobs + 1, m_worker.Jobs().size());
                                })
                                .Click(CDialogSprite::ID_OK));
    EXPECT_STREQ(Str(Dlg::STEP_KEY), LastStep().szName);
    // Once the sliders are zeroed, the dialog's settings describe only the lightness of -10. The
    // saturation of 60 is already in the layer, so a replay of those settings from the opened
    // layer could not give the same result.
    EXPECT_EQ(0, LastStep().bAutomation) << "a step after Apply cannot be replayed";
}

TEST_F(ColorAdjDlgTest, CancelAfterPreviewsAndAnApplyGivesTheOpenedLayerBack)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    const size_t nSteps = StepCount();
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("saturation",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        Slider(dlg, Dlg::IDC_SAT).SetValue(60, true);
                                        RunPreviews();
                                    })
                                .Click(CDialogSprite::ID_APPLY)
                                .Do("hue", [&](CSpriteHarness&, CPopupSprite&) {
                                    // A second setting is previewed on the applied saturation, so
                                    // Cancel has two layers of change to take back.
                                    Slider(dlg, Dlg::IDC_HUE).SetValue(50, true);
                                    RunPreviews();
                                })
                                .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
    // The count was taken before the dialog opened, so a step left behind by Apply would be
    // noticed.
    EXPECT_EQ(nSteps, StepCount());
}
} // namespace
