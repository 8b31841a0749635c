// The dynamic-range dialog on the headless window with a hand-stepped worker: it opens on the HDR method with the
// smoothing and contrast sliders enabled and previews once the one-second timer fired, not before; the other methods
// disable those sliders and preview at once; shadow and highlight 0 leave the layer as it is in every method; OK
// records the last preview's 40-byte record (ratio 0.0 at 8, method at 16, the four values at 20-32), equal to a
// direct run and to the scheme runner's replay, and undo gives the layer back; Cancel after an Apply gives the
// opened layer back.
#include "Src/Dialogs/Filters/EnhanceDynamicDlg.h"

#include "Src/Dialogs/Filters/FilterControls.h"
#include "Tests/Dialogs/Filters/AdjustDialogTestKit.h"

using namespace AdjustDialogTestKit;

namespace
{
using Dlg = CEnhanceDynamicDlg;
// Frames of the headless clock (50 ms each) past the first preview's wait.
constexpr int FRAMES_PAST_WAIT = 24;

// The cases share the fixture's opened layer and stepped worker. Time matters here as well: frames
// advance the headless clock, so the number of frames in a script decides whether the first
// preview's timer has fired.
class EnhanceDynamicDlgTest : public CAdjustDialogTest
{
protected:
    // nMethod is an index into IDC_METHODS from 0 to 2 and is also the mode number expected in the
    // record. The message is only posted, so a caller has to let a frame pass before it checks the
    // result.
    void ChooseMethod(Dlg& dlg, int nMethod)
    {
        dlg.PostMessage(MSG_CHECK_CHANGED, Dlg::IDC_METHODS[nMethod], 1, FindCheckBox(dlg, Dlg::IDC_METHODS[nMethod]));
    }
};

TEST_F(EnhanceDynamicDlgTest, OpensOnTheHDRMethodAndPreviewsOnlyOnceTheTimerFired)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    // Four frames are 4 x 50 = 200 ms, well short of the one-second wait. The later 24 frames add
    // 1200 ms, which is past it.
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Frames(4)
                                .Do("waiting",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        EXPECT_EQ(CEnhanceDynamic::MODE_SINGLE_HDR, dlg.GetMethod());
                                        // The boxes are looked up by plain numbers and not through
                                        // IDC_METHODS, so a changed id in the dialog or its layout
                                        // shows up here.
                                        EXPECT_FALSE(FindCheckBox(dlg, 1150)->IsCheck());
                                        EXPECT_FALSE(FindCheckBox(dlg, 1151)->IsCheck());
                                        EXPECT_TRUE(FindCheckBox(dlg, 1155)->IsCheck());
                                        EXPECT_TRUE(FindSlider(dlg, Dlg::IDC_SMOOTH)->IsEnable());
                                        EXPECT_TRUE(FindSlider(dlg, Dlg::IDC_CONTRAST)->IsEnable());
                                        EXPECT_EQ(50, FindSlider(dlg, Dlg::IDC_SHADOW)->GetRawValue());
                                        EXPECT_EQ(50, FindSlider(dlg, Dlg::IDC_HIGHLIGHT)->GetRawValue());
                                        EXPECT_EQ(10, FindSlider(dlg, Dlg::IDC_SMOOTH)->GetRawValue());
                                        EXPECT_EQ(50, FindSlider(dlg, Dlg::IDC_CONTRAST)->GetRawValue());
                                        // The controls already hold their start values while the
                                        // worker has received nothing, which separates a delayed
                                        // preview from a dialog that is not yet set up.
                                        EXPECT_TRUE(m_worker.Jobs().empty()) << "no preview before the timer";
                                        EXPECT_TRUE(dlg.IsFirstPreviewPending());
                                    })
                                .Frames(FRAMES_PAST_WAIT)
                                .Do("the timer fired",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        // Exactly one job is required before it is run, so the
                                        // record and the layer checked below belong to the timer's
                                        // preview.
                                        ASSERT_EQ(1u, m_worker.Jobs().size());
                                        RunPreviews();
                                        const CEnhanceDynamic::_PARAM_& p = dlg.GetParam();
                                        EXPECT_EQ(2, p.m_nMode);
                                        EXPECT_EQ(50, p.m_nShadow);
                                        EXPECT_EQ(50, p.m_nHighlight);
                                        EXPECT_EQ(10, p.m_nSmooth);
                                        EXPECT_EQ(50, p.m_nLocalContrast);
                                        EXPECT_EQ(0.0, p.m_dRatio);
                                        EXPECT_TRUE(SameImages(*RunDirect<CEnhanceDynamic>(Original(), p), Layer()));
                                    })
                                .Frames(FRAMES_PAST_WAIT)
                                .Do("once", [&](CSpriteHarness&, CPopupSprite&) {
                                    // Another 1200 ms have passed, enough for a second firing. The
                                    // job list keeps finished jobs, so the count stays at 1 only
                                    // if nothing new was started.
                                    EXPECT_EQ(1u, m_worker.Jobs().size()) << "the timer is one-shot";
                                })
                                .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
}

TEST_F(EnhanceDynamicDlgTest, MethodsChooseTheirBoxAndSlidersAndPreviewAtOnce)
{
    // Method 2 comes last on purpose for the coverage: the rows before it have disabled the two
    // sliders, so its row shows that they are enabled again.
    const struct
    {
        int nMethod;
        bool bHDRSliders;
    } rgCases[] = {{0, false}, {1, false}, {2, true}};
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    CModalScript script;
    for (const auto& c : rgCases)
    {
        // The steps run only inside RunModal(), after this loop has ended. The row is therefore
        // captured by value, while the dialog, which outlives the script, is captured by
        // reference.
        script.Do("choose", [&, c](CSpriteHarness&, CPopupSprite&) { ChooseMethod(dlg, c.nMethod); })
            .Frames(1)
            .Do("chosen", [&, c](CSpriteHarness&, CPopupSprite&) {
                SCOPED_TRACE(c.nMethod);
                // Only one 50 ms frame lies between the choice and this check, so the job comes
                // from choosing the method and not from the one-second timer.
                EXPECT_TRUE(m_worker.IsBusy()) << "previewed at once";
                RunPreviews();
                EXPECT_EQ(c.nMethod, dlg.GetMethod());
                // Compares all three boxes with the chosen index, so a box that stays checked from
                // the previous method fails as well.
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(i == c.nMethod, FindCheckBox(dlg, Dlg::IDC_METHODS[i])->IsCheck());
                EXPECT_EQ(c.bHDRSliders, FindSlider(dlg, Dlg::IDC_SMOOTH)->IsEnable());
                EXPECT_EQ(c.bHDRSliders, FindSlider(dlg, Dlg::IDC_CONTRAST)->IsEnable());
                EXPECT_EQ(c.nMethod, dlg.GetParam().m_nMode);
                EXPECT_TRUE(SameImages(*RunDirect<CEnhanceDynamic>(Original(), dlg.GetParam()), Layer()));
            });
    }
    m_env.m_h.RunModal(dlg, script.Click(CDialogSprite::ID_CANCEL));
}

TEST_F(EnhanceDynamicDlgTest, ShadowAndHighlightZeroLeaveTheLayerAsItIsInEveryMethod)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    CModalScript script;
    script.Do("zero", [&](CSpriteHarness&, CPopupSprite&) {
        // Both sliders are set without notifying, so no preview starts here. The values reach the
        // filter with the method chosen in the next step.
        FindSlider(dlg, Dlg::IDC_SHADOW)->SetValue(0, false);
        FindSlider(dlg, Dlg::IDC_HIGHLIGHT)->SetValue(0, false);
    });
    // The method number is captured by value because the steps run after the loop is over.
    for (int nMethod : {0, 1, 2})
        script.Do("method", [&, nMethod](CSpriteHarness&, CPopupSprite&) { ChooseMethod(dlg, nMethod); })
            .Frames(1)
            .Do("unchanged", [&, nMethod](CSpriteHarness&, CPopupSprite&) {
                SCOPED_TRACE(nMethod);
                RunPreviews();
                // Shows that the preview of this very method has run; without it, an unchanged
                // layer could also mean that nothing was computed.
                EXPECT_EQ(nMethod, dlg.GetParam().m_nMode);
                EXPECT_TRUE(SameImages(Original(), Layer()));
            });
    m_env.m_h.RunModal(dlg, script.Click(CDialogSprite::ID_CANCEL));
}

TEST_F(EnhanceDynamicDlgTest, OKRecordsTheLastPreviewsRecordThatReplaysAndUndoGivesTheLayerBack)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    const size_t nSteps = StepCount();
    // Declared outside the script because the slider can be asked only while the dialog is open,
    // whereas the recorded value is compared after it has closed.
    int nHighlightMax = 0;
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("method 1, shadow 70",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        // The method change is posted and takes effect when the
                                        // queue is pumped, while the slider values are set at
                                        // once. The two frames that follow let everything arrive
                                        // before the previews run.
                                        ChooseMethod(dlg, 1);
                                        FindSlider(dlg, Dlg::IDC_SHADOW)->SetValue(70, true);
                                        FindSlider(dlg, Dlg::IDC_HIGHLIGHT)->SetValue(L"9999"); // typed: clamped
                                        nHighlightMax = FindSlider(dlg, Dlg::IDC_HIGHLIGHT)->GetMax();
                                    })
                                .Frames(2)
                                .Do("run", [&](CSpriteHarness&, CPopupSprite&) { RunPreviews(); })
                                .Click(CDialogSprite::ID_OK));
    ASSERT_EQ(nSteps + 1, StepCount());
    const HIS_HEAD& head = LastStep();
    EXPECT_EQ(std::wstring(Str(Dlg::STEP_KEY)), head.szName);
    EXPECT_EQ(Dlg::STEP_ID, head.nParamType);
    EXPECT_EQ(1, head.bAutomation);
    // Asserted before any field is read, since the offsets below and the copy into the record type
    // rely on the full 40 bytes.
    ASSERT_EQ(40, head.nParamLen);
    const uint8_t* p = head.GetParam();
    ASSERT_NE(nullptr, p);
    // Reads a 32-bit integer at a byte offset. The memcpy makes no demand on the alignment of the
    // step's bytes, which a cast pointer would.
    auto i32 = [p](int nOffset) {
        int32_t n;
        std::memcpy(&n, p + nOffset, 4);
        return n;
    };
    double dRatio;
    std::memcpy(&dRatio, p + 8, 8);
    EXPECT_EQ(0.0, dRatio);
    // The fields are read by offset and not through the struct, so this pins the stored layout: a
    // member moved in the struct would fail here even if writing and reading still agreed with
    // each other.
    EXPECT_EQ(1, i32(16));
    EXPECT_EQ(70, i32(20));
    EXPECT_EQ(100, nHighlightMax) << "the layout's range";
    // The typed 9999 arrives as the slider's largest value, 100, so the clamping happens before
    // the record is filled.
    EXPECT_EQ(nHighlightMax, i32(24));
    // Method 1 disables smoothing and contrast, yet their start values 10 and 50 are still stored,
    // at 28 and 32.
    EXPECT_EQ(10, i32(28));
    EXPECT_EQ(50, i32(32));
    CEnhanceDynamic::_PARAM_ recorded;
    std::memcpy(&recorded, p, sizeof(recorded));
    // Here the filter gets the record as decoded from the step, so the stored bytes are shown to
    // be enough to rebuild the layer that OK kept.
    EXPECT_TRUE(SameImages(*RunDirect<CEnhanceDynamic>(Original(), recorded), Layer()));
    // The second route goes through the step head, as a scheme does, and must give the same
    // pixels.
    auto pReplayed = Replay(Original(), head);
    ASSERT_TRUE(pReplayed);
    EXPECT_TRUE(SameImages(*pReplayed, Layer()));
    // Left to the end because it puts the opened layer back, after which the comparisons above
    // would no longer hold.
    ExpectUndoRestoresTheOpenedLayer();
}

TEST_F(EnhanceDynamicDlgTest, CancelAfterPreviewsAndAnApplyGivesTheOpenedLayerBack)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    const size_t nSteps = StepCount();
    // The preview is run to its end before the Apply click, so there is a finished result to
    // apply.
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("method 0", [&](CSpriteHarness&, CPopupSprite&) { ChooseMethod(dlg, 0); })
                                .Frames(1)
                                .Do("run", [&](CSpriteHarness&, CPopupSprite&) { RunPreviews(); })
                                .Click(CDialogSprite::ID_APPLY)
                                .Do("again", [&](CSpriteHarness&, CPopupSprite&) {
                                    EXPECT_TRUE(dlg.IsApplied());
                                    // A change after the Apply puts a new preview on top of the
                                    // applied result, so Cancel has both to take back.
                                    FindSlider(dlg, Dlg::IDC_SHADOW)->SetValue(90, true);
                                })
                                .Frames(1)
                                .Do("run", [&](CSpriteHarness&, CPopupSprite&) {
                                    RunPreviews();
                                    // Makes sure that the layer really differs at this point;
                                    // otherwise the check after Cancel would pass without anything
                                    // having been restored.
                                    EXPECT_FALSE(SameImages(Original(), Layer()));
                                })
                                .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
    // The count is the one from before the dialog ran: neither the Apply nor the previews leave a
    // step behind once the dialog is cancelled.
    EXPECT_EQ(nSteps, StepCount());
}
} // namespace
