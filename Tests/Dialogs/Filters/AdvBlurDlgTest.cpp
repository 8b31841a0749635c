// The blur dialog on the headless window with a hand-stepped worker: it opens in pixels at 0.5 and previews the blur;
// the share unit gives the smaller side / 300 per step; OK keeps the previewed blur and records step 27 with the radius
// in pixels, which undo takes back and the scheme runner replays to the same pixels; Apply returns to pixels at 0.5
// and makes the step unreplayable; Cancel after Applies gives the layer back; a failed preview is told and keeps the
// dialog open; out-of-range values are clamped, a 1 x 1 layer works and a layout without the slider refuses to open.
#include "Src/Dialogs/Filters/AdvBlurDlg.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Tests/Dialogs/Filters/FilterDlgTestKit.h"

namespace
{
// Drives CAdvBlurDlg through modal scripts and checks the radius it hands the worker, the pixels
// on the layer and the history. A preview does not run by itself: a test calls RunToEnd where the
// blurred pixels matter, or Finish with a result where the radius or the next preview does, and
// pumps the window so that the dialog handles the end. Expected pixels come from calling
// CGaussBlur directly on the same source. A change made while a preview runs shows in the worker's
// jobs after that preview has ended, so the scripts end the old one first.
class AdvBlurDlg : public CFilterDlgTestBase
{
protected:
    // The radius the running preview hands the blur.
    double JobRadius() const
    {
        EXPECT_FALSE(m_worker.Jobs().empty());
        // The job's parameter points to the radius as a double. Without a job the result is -1,
        // which no test expects, so the caller's comparison fails too instead of reading an empty
        // list.
        return m_worker.Jobs().empty() ? -1 : *static_cast<const double*>(m_worker.Jobs().back().pParam);
    }
    // Whether the layer is the blur of the picture called directly.
    bool LayerIsBlurred(const CHalvicImage16& source, double dRadius)
    {
        CHalvicImage16 out;
        CGaussBlur blur;
        // A direct blur that fails gives false, so the check cannot pass on an empty result.
        return blur.GaussBlur(&source, &out, dRadius) && SameImages(out, Layer());
    }
};

TEST_F(AdvBlurDlg, OpensInPixelsAtHalfAPixelAndPreviewsTheBlurOnTheLayer)
{
    // A fatal failure inside MakeLayer leaves that helper alone. This wrapper ends the test as
    // well, so the dialog does not open on a missing layer.
    ASSERT_NO_FATAL_FAILURE(MakeLayer(40, 30));
    CAdvBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CAdvBlurDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_TRUE(dlg.IsUnitPixel());
        // The slider holds whole raw numbers and the radius is the raw value over the divisor: 5 /
        // 10 is 0.5 pixels, and the range of 1 to 320 stands for 0.1 to 32 pixels.
        EXPECT_EQ(5, dlg.GetRadiusSlider()->GetRawValue());
        EXPECT_EQ(10, dlg.GetRadiusSlider()->GetDivisor());
        EXPECT_EQ(1, dlg.GetRadiusSlider()->GetMin());
        EXPECT_EQ(320, dlg.GetRadiusSlider()->GetMax());
        EXPECT_EQ(std::wstring(Str("dlginpixel")), dlg.GetUnitButton()->GetText());
        ASSERT_EQ(1u, m_worker.Jobs().size()) << "one preview at once";
        EXPECT_EQ(0.5, JobRadius());
        // Runs the blur for real. Until then the layer does not show the preview that the next
        // check compares.
        ASSERT_TRUE(m_worker.RunToEnd());
        EXPECT_TRUE(LayerIsBlurred(*m_pOriginal, 0.5));
    }).Click(CDialogSprite::ID_CANCEL));
    // The preview had already changed the layer, so this shows that Cancel puts the opened picture
    // back.
    EXPECT_TRUE(SameImages(*m_pOriginal, Layer()));
}

TEST_F(AdvBlurDlg, TheShareUnitMeasuresTheRadiusOnTheSmallerSide)
{
    // The sides differ so that the wrong one shows: the width would give 3000 / 300 = 10 pixels
    // per step instead of 6.67.
    ASSERT_NO_FATAL_FAILURE(MakeLayer(3000, 2000));
    struct CASE
    {
        double dValue;
        double dRadius;
    };
    // 2000 / 300 per step: 1 gives 6.67 pixels, 60 a fifth of the smaller side.
    const CASE rgCases[] = {{1, 2000.0 / 300}, {60, 400}, {30, 200}};
    CAdvBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CAdvBlurDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("share",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // The message is queued and not handled at once, which is why two frames
                         // pass before the next step looks at the unit.
                         dlg.PostMessage(MSG_BUTTON_CLICKED, CAdvBlurDlg::IDC_UNIT, 0, nullptr);
                     })
                 .Frames(2)
                 .Do("values", [&](CSpriteHarness& h, CPopupSprite&) {
                     EXPECT_FALSE(dlg.IsUnitPixel());
                     EXPECT_EQ(std::wstring(Str("dlginpercent")), dlg.GetUnitButton()->GetText());
                     EXPECT_EQ(1, dlg.GetRadiusSlider()->GetRawValue()) << "a unit change starts at its first value";
                     EXPECT_EQ(60, dlg.GetRadiusSlider()->GetMax());
                     // The opening preview at 0.5 pixels is still running. Once it has ended, the
                     // pump starts the preview for the new unit, and JobRadius reads that one.
                     m_worker.Finish(true);
                     h.Pump();
                     EXPECT_NEAR(2000.0 / 300, JobRadius(), 1e-9);
                     for (const CASE& c : rgCases)
                     {
                         SCOPED_TRACE(c.dValue);
                         dlg.GetRadiusSlider()->SetValue(c.dValue, /*bNotify=*/true);
                         h.Pump();
                         // A preview left from the value before would hold the new one back. It is
                         // ended first, and the last job is read after the second pump.
                         m_worker.Finish(true);
                         h.Pump();
                         // Compared with a tolerance, as 2000 / 300 has no exact binary value. The
                         // worker's radius and the dialog's own are checked separately, so they
                         // cannot drift apart.
                         EXPECT_NEAR(c.dRadius, JobRadius(), 1e-9);
                         EXPECT_NEAR(c.dRadius, dlg.GetRadius(), 1e-9);
                     }
                 })
                 .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(AdvBlurDlg, OKKeepsThePreviewAndRecordsTheRadiusInPixelsWhichUndoAndReplayFollow)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(90, 60));
    CAdvBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CAdvBlurDlg::LAYOUT_NAME, wxRect()));
    // Counted before the dialog opens, so that steps already in the history do not count as the
    // dialog's.
    const size_t nHeads = m_history.m_rgHeads.size();
    const int nCode = m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("share unit at 3",
                     [&](CSpriteHarness& h, CPopupSprite&) {
                         // Each change needs the running preview out of the way: the opening one
                         // ends before the unit changes, and the one for the unit's first value
                         // ends before the slider goes to 3.
                         m_worker.Finish(true);
                         dlg.PostMessage(MSG_BUTTON_CLICKED, CAdvBlurDlg::IDC_UNIT, 0, nullptr);
                         h.Pump();
                         m_worker.Finish(true);
                         dlg.GetRadiusSlider()->SetValue(3, /*bNotify=*/true);
                         h.Pump();
                         // The last preview is truly computed, since OK keeps the pixels that are
                         // on the layer.
                         ASSERT_TRUE(m_worker.RunToEnd());
                     })
                 .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nCode);
    // The smaller side is 60, so 3 steps are 0.6 pixels. The 300.0 matters: in whole numbers 180 /
    // 300 would be 0.
    const double dPixels = 60 * 3 / 300.0;
    EXPECT_TRUE(LayerIsBlurred(*m_pOriginal, dPixels));
    ASSERT_EQ(nHeads + 1, m_history.m_rgHeads.size()) << "exactly one step";
    EXPECT_EQ(std::wstring(Str("hisAdvBlur")), LastHead().szName);
    EXPECT_EQ(CAdvBlurDlg::STEP_ID, LastHead().nParamType);
    EXPECT_EQ(1, LastHead().bAutomation);
    const std::vector<uint8_t> rgRecord = LastRecord();
    // Fatal, because the copy below reads eight bytes from the record.
    ASSERT_EQ(8u, rgRecord.size());
    double dRecorded = 0;
    // Copied bytewise, as a byte vector need not be aligned for a double.
    std::memcpy(&dRecorded, rgRecord.data(), 8);
    // An exact comparison, since the double is stored unrounded. A record of the slider's value
    // would hold 3 and not 0.6.
    EXPECT_EQ(dPixels, dRecorded) << "pixels, not the share on screen";

    CHalvicImage16 replayed;
    // The replay starts from the opened picture, as a scheme would, and not from the layer, which
    // is blurred already.
    ASSERT_TRUE(Replay(CAdvBlurDlg::STEP_ID, rgRecord, *m_pOriginal, &replayed));
    EXPECT_TRUE(SameImages(Layer(), replayed)) << "the scheme runner's replay gives the same pixels";
    // Comes after the replay check, which still needs the blurred layer for its comparison.
    Undo();
    EXPECT_TRUE(SameImages(*m_pOriginal, Layer())) << "undo restores the layer bit for bit";
}

TEST_F(AdvBlurDlg, ApplyGoesBackToHalfAPixelAndTheNextOKIsNotReplayable)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(40, 30));
    CAdvBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CAdvBlurDlg::LAYOUT_NAME, wxRect()));
    // Outlives the script, because the check after OK needs the picture that Apply left as the new
    // input.
    CHalvicImage16 applied;
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("share unit at 20",
                                    [&](CSpriteHarness& h, CPopupSprite&) {
                                        m_worker.Finish(true);
                                        dlg.PostMessage(MSG_BUTTON_CLICKED, CAdvBlurDlg::IDC_UNIT, 0, nullptr);
                                        h.Pump();
                                        m_worker.Finish(true);
                                        dlg.GetRadiusSlider()->SetValue(20, /*bNotify=*/true);
                                        h.Pump();
                                        ASSERT_TRUE(m_worker.RunToEnd());
                                    })
                                .Click(CDialogSprite::ID_APPLY)
                                .Do("applied",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        EXPECT_TRUE(dlg.IsApplied());
                                        EXPECT_TRUE(dlg.IsUnitPixel());
                                        EXPECT_EQ(5, dlg.GetRadiusSlider()->GetRawValue());
                                        EXPECT_EQ(10, dlg.GetRadiusSlider()->GetDivisor());
                                        CHalvicImage16 expected;
                                        CGaussBlur blur;
                                        // 20 steps on a smaller side of 30 are 30 * 20 / 300 = 2
                                        // pixels. Apply has to make that blur of the opened
                                        // picture the new input.
                                        ASSERT_TRUE(blur.GaussBlur(m_pOriginal.get(), &expected, 30 * 20 / 300.0));
                                        EXPECT_TRUE(SameImages(expected, dlg.GetInputCopy()));
                                        ASSERT_TRUE(applied.DuplicateFrom(&dlg.GetInputCopy()));
                                        // Apply has started a preview on the new input at the
                                        // reset radius. It has to run before OK, or the layer
                                        // would lack the second blur.
                                        ASSERT_TRUE(m_worker.RunToEnd());
                                        EXPECT_EQ(0.5, JobRadius()) << "the preview on the new input";
                                    })
                                .Click(CDialogSprite::ID_OK));
    // The final layer is blurred twice, first by 2 pixels and then by 0.5, so it is compared with
    // a blur of the applied picture and not of the opened one.
    EXPECT_TRUE(LayerIsBlurred(applied, 0.5));
    // The record has room for a single radius, which could not repeat the 2-pixel blur that went
    // before.
    EXPECT_EQ(0, LastHead().bAutomation) << "a scheme cannot replay a step after Apply";
}

TEST_F(AdvBlurDlg, CancelAfterPreviewsAndTwoAppliesGivesTheLayerBackBitForBit)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(40, 30));
    CAdvBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CAdvBlurDlg::LAYOUT_NAME, wxRect()));
    const size_t nHeads = m_history.m_rgHeads.size();
    auto preview = [&](double dValue) {
        // The value is copied into the step, because the step runs after the factory call has
        // returned and its argument is gone. The dialog is captured by reference and outlives the
        // modal run.
        return [&, dValue](CSpriteHarness& h, CPopupSprite&) {
            // Ends the preview that the opening or the last Apply started, so that the one for the
            // new value can begin.
            m_worker.Finish(true);
            dlg.GetRadiusSlider()->SetValue(dValue, /*bNotify=*/true);
            h.Pump();
            ASSERT_TRUE(m_worker.RunToEnd());
        };
    };
    const int nCode = m_env.m_h.RunModal(dlg, CModalScript()
                                                  .Do("3 px", preview(3))
                                                  .Click(CDialogSprite::ID_APPLY)
                                                  .Do("7 px", preview(7))
                                                  .Click(CDialogSprite::ID_APPLY)
                                                  .Do("2 px", preview(2))
                                                  .Click(CDialogSprite::ID_CANCEL));
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), nCode);
    // Two Applies have replaced the dialog's input by now, so the opened picture must have been
    // kept apart from that input.
    EXPECT_TRUE(SameImages(*m_pOriginal, Layer()));
    EXPECT_EQ(nHeads, m_history.m_rgHeads.size()) << "Cancel records nothing";
}

TEST_F(AdvBlurDlg, AFailedPreviewIsToldAndTheDialogStaysOpen)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(40, 30));
    CAdvBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CAdvBlurDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("fails", [&](CSpriteHarness&, CPopupSprite&) { m_worker.Finish(false); })
                                .Frames(2)
                                .Do("told", [&](CSpriteHarness&, CPopupSprite&) {
                                    // Fatal, because the first entry is read next. Exactly one
                                    // message is expected for one failed preview.
                                    ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
                                    EXPECT_EQ(std::wstring(Str("algorithmerror")), CDialogTestEnv::s_rgShown[0].szText);
                                    // An end code of 0 means that the dialog has not been ended by
                                    // the failure. The Cancel click that follows is what closes
                                    // it.
                                    EXPECT_EQ(0, dlg.GetEndCode());
                                })
                                .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(AdvBlurDlg, ValuesBeyondTheRangeAreClampedAndPreviewed)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(40, 30));
    CAdvBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CAdvBlurDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("typed", [&](CSpriteHarness& h, CPopupSprite&) {
        // Ends the opening preview, so that each value typed below starts its own job at once.
        m_worker.Finish(true);
        // Raw values are tenths of a pixel: 9990 is cut to the maximum of 320 and gives 32.0, -50
        // is raised to the minimum of 1 and gives 0.1, and 25 lies in the range and gives 2.5.
        const struct
        {
            const wchar_t* pszTyped; // as the data exchange hands a typed raw value
            double dRadius;
        } rgCases[] = {{L"9990", 32.0}, {L"-50", 0.1}, {L"25", 2.5}};
        for (const auto& c : rgCases)
        {
            SCOPED_TRACE(wxString(c.pszTyped));
            // Counted anew in each round. One more job shows that the value was previewed, so
            // JobRadius cannot be reading the job of the round before.
            const size_t nJobs = m_worker.Jobs().size();
            dlg.GetRadiusSlider()->SetValue(c.pszTyped);
            h.Pump();
            ASSERT_EQ(nJobs + 1, m_worker.Jobs().size()) << "previewed";
            EXPECT_DOUBLE_EQ(c.dRadius, JobRadius());
            m_worker.Finish(true);
            h.Pump();
        }
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(AdvBlurDlg, AOnePixelLayerOpensAndPreviewsInBothUnits)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(1, 1));
    CAdvBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(CAdvBlurDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("pixels",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        ASSERT_TRUE(m_worker.RunToEnd());
                                        dlg.PostMessage(MSG_BUTTON_CLICKED, CAdvBlurDlg::IDC_UNIT, 0, nullptr);
                                    })
                                .Frames(2)
                                .Do("share", [&](CSpriteHarness&, CPopupSprite&) {
                                    // The smaller side is 1 and the unit starts at its first value
                                    // 1, so the radius is 1 / 300, about 0.0033 pixels.
                                    EXPECT_NEAR(1 / 300.0, JobRadius(), 1e-12);
                                    ASSERT_TRUE(m_worker.RunToEnd());
                                    EXPECT_TRUE(SameImages(*m_pOriginal, Layer())) << "too small a radius copies";
                                })
                                .Click(CDialogSprite::ID_OK));
}

TEST_F(AdvBlurDlg, ALayoutWithoutTheRadiusSliderDoesNotOpen)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(40, 30));
    // A layout with the unit, OK and Cancel buttons but no radius slider, so the dialog can be
    // created from it and the missing control shows when it is about to run.
    m_env.WriteLayout("IDD_DLG_BLUR_NO_SLIDER", R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxDialog" name="IDD_DLG_BLUR_NO_SLIDER">
    <size>200,150</size>
    <object class="wxButton" name="1132"><pos>10,10</pos><size>80,24</size><label>dlginpixel</label></object>
    <object class="wxButton" name="5100"><pos>1,115</pos><size>66,29</size><label>dlgOK</label></object>
    <object class="wxButton" name="5101"><pos>67,115</pos><size>66,29</size><label>dlgCancel</label></object>
  </object>
</resource>
)");
    CAdvBlurDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_BLUR_NO_SLIDER", wxRect()));
    // Called without a script, so nothing here would click the dialog shut: DoModal has to return
    // 0 on its own.
    EXPECT_EQ(0, dlg.DoModal());
    // The refusal comes before the first preview, so no job was queued and the layer was not
    // touched.
    EXPECT_TRUE(m_worker.Jobs().empty());
    EXPECT_TRUE(SameImages(*m_pOriginal, Layer()));
}
} // namespace
