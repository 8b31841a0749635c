// The diffuse glow dialog on the headless window with a hand-stepped worker: it opens as a soft focus at 3.0, 35, 0
// and 0 and previews; the recorded sigma is the shorter side x value / 300 pixels; radius 0 gives sigma 0; the glow
// disables the shadow limit whose value still reaches the record; typed values beyond a range are clamped; OK records
// step 28, which equals a direct run and replays to the same layer, and undo gives the layer back; Cancel after
// previews and an Apply gives the opened layer back; a layout without the radius slider does not open.
#include "Src/Dialogs/Filters/DiffuseDlg.h"

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Src/Dialogs/Filters/FilterControls.h"
#include "Tests/Dialogs/Filters/AdjustDialogTestKit.h"

using namespace AdjustDialogTestKit;

namespace
{
using Dlg = CDiffuseDlg;

// Every case works on the layer that the shared fixture opens and on its stepped worker. A preview
// job only waits in the worker until RunPreviews() runs it, so a case can look at the state both
// before and after the filter has worked.
class DiffuseDlgTest : public CAdjustDialogTest
{
protected:
    // Returns a reference so that a check can chain a getter or setter in one line. The id must
    // belong to a slider of the loaded layout, which is why the case that leaves a slider out
    // never calls it.
    CSliderSprite& Slider(Dlg& dlg, unsigned int nID)
    {
        CSliderSprite* p = FindSlider(dlg, nID);
        EXPECT_TRUE(p);
        return *p;
    }
};

TEST_F(DiffuseDlgTest, OpensAsASoftFocusAtItsStartValuesAndPreviews)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    // RunModal() plays the script to its closing click before it returns. Checks that need the
    // open dialog therefore sit inside Do steps, while checks on what the dialog leaves behind
    // follow the call.
    m_env.m_h.RunModal(dlg, CModalScript().Frames(2).Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_FALSE(dlg.IsGlow());
        EXPECT_TRUE(FindCheckBox(dlg, Dlg::IDC_SOFT_FOCUS)->IsCheck());
        EXPECT_FALSE(FindCheckBox(dlg, Dlg::IDC_GLOW)->IsCheck());
        EXPECT_DOUBLE_EQ(3.0, Slider(dlg, Dlg::IDC_RADIUS).GetValue());
        // The range is held in raw steps and the divisor turns them into the shown value: 250 / 10
        // gives a largest radius of 25.0 %, and the start value 3.0 is raw 30.
        EXPECT_EQ(250, Slider(dlg, Dlg::IDC_RADIUS).GetMax());
        EXPECT_EQ(10, Slider(dlg, Dlg::IDC_RADIUS).GetDivisor());
        EXPECT_EQ(L"%", Slider(dlg, Dlg::IDC_RADIUS).GetUnit());
        EXPECT_DOUBLE_EQ(35.0, Slider(dlg, Dlg::IDC_AMOUNT).GetValue());
        EXPECT_DOUBLE_EQ(0.0, Slider(dlg, Dlg::IDC_HIGHLIGHT).GetValue());
        EXPECT_DOUBLE_EQ(0.0, Slider(dlg, Dlg::IDC_SHADOW).GetValue());
        EXPECT_TRUE(Slider(dlg, Dlg::IDC_SHADOW).IsEnable());
        // A failing ASSERT leaves only this lambda, so the script still reaches its Cancel click
        // and the dialog closes.
        ASSERT_FALSE(m_worker.Jobs().empty()) << "the start values preview";
        RunPreviews();
        const CDiffuseFilter::_PARAM_& p = dlg.GetParam();
        EXPECT_EQ(32, p.nSize);
        EXPECT_EQ(0, p.m_bAddGlow);
        // 1 % of the shorter side.
        EXPECT_DOUBLE_EQ(LAYER_HEIGHT * 3.0 / 300.0, p.m_dBlurRadius);
        EXPECT_EQ(35, p.m_nMix);
        EXPECT_EQ(0, p.m_nBrightLimit);
        EXPECT_EQ(0, p.m_nDarkLimit);
        // The filter is run again on the untouched original with the dialog's own record. Equality
        // shows that the preview started from the opened layer and used exactly the recorded
        // values.
        EXPECT_TRUE(SameImages(*RunDirect<CDiffuseFilter>(Original(), p), Layer()));
    }).Click(CDialogSprite::ID_CANCEL));
    // Previews are written into the document's layer itself, so Cancel has to put the opened
    // pixels back.
    EXPECT_TRUE(SameImages(Original(), Layer()));
}

TEST_F(DiffuseDlgTest, TheGlowDisablesTheShadowLimitButItsValueStaysInTheRecord)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("shadow 40, then the glow",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        RunPreviews();
                                        // The value is set while the slider is still enabled; the
                                        // glow chosen next must disable the control without
                                        // clearing its 40.
                                        Slider(dlg, Dlg::IDC_SHADOW).SetValue(40, /*bNotify=*/true);
                                        // A posted message is handled only when the window pumps
                                        // its queue. The effect of the glow box is therefore
                                        // checked in a later step, after two frames, and not here.
                                        dlg.PostMessage(MSG_CHECK_CHANGED, Dlg::IDC_GLOW, 1,
                                                        FindCheckBox(dlg, Dlg::IDC_GLOW));
                                    })
                                .Frames(2)
                                .Do("glow", [&](CSpriteHarness&, CPopupSprite&) {
                                    RunPreviews();
                                    EXPECT_TRUE(dlg.IsGlow());
                                    EXPECT_TRUE(FindCheckBox(dlg, Dlg::IDC_GLOW)->IsCheck());
                                    EXPECT_FALSE(FindCheckBox(dlg, Dlg::IDC_SOFT_FOCUS)->IsCheck());
                                    // The control is disabled, yet the record below still carries
                                    // 40 as the dark limit beside the glow flag, so whoever reads
                                    // the record must expect a limit there even with the glow on.
                                    EXPECT_FALSE(Slider(dlg, Dlg::IDC_SHADOW).IsEnable());
                                    EXPECT_EQ(1, dlg.GetParam().m_bAddGlow);
                                    EXPECT_EQ(40, dlg.GetParam().m_nDarkLimit);
                                    EXPECT_TRUE(SameImages(*RunDirect<CDiffuseFilter>(Original(), dlg.GetParam()),
                                                           Layer()));
                                })
                                .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(DiffuseDlgTest, RadiusValuesGiveSigmaInPixelsOfTheShorterSideAndTypedValuesAreClamped)
{
    // Neighbouring rows differ in their shown value (3.0 at the start, then 0, 12.5, 25 and 0
    // again), so each row really moves the slider.
    const struct
    {
        const wchar_t* pszTyped;
        double dShown;
    } rgCases[] = {
        // Typed values are raw: tenths of a percent.
        {L"0", 0.0},     // sigma 0: the unblurred stretch
        {L"125", 12.5},
        {L"9999", 25.0}, // beyond the range: the largest
        {L"-5", 0.0},
    };
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("type", [&](CSpriteHarness& h, CPopupSprite&) {
        for (const auto& c : rgCases)
        {
            SCOPED_TRACE(wxString(c.pszTyped));
            // Finishes whatever is still waiting, so that the job count taken next can grow only
            // through the typed value.
            RunPreviews();
            const size_t nJobs = m_worker.Jobs().size();
            // This overload takes text as if typed into the slider's field: "125" is raw 125,
            // shown as 125 / 10 = 12.5. It has no notify argument, and the job count below shows
            // that it starts a preview without one.
            Slider(dlg, Dlg::IDC_RADIUS).SetValue(c.pszTyped);
            h.Pump();
            EXPECT_DOUBLE_EQ(c.dShown, Slider(dlg, Dlg::IDC_RADIUS).GetValue());
            EXPECT_EQ(nJobs + 1, m_worker.Jobs().size()) << "previewed";
            RunPreviews();
            // Worked on a shorter side of 600 pixels, 12.5 would give a sigma of 600 x 12.5 / 300
            // = 25 pixels. The clamped value is used, so "9999" counts as 25.0 and "-5" as 0.
            EXPECT_DOUBLE_EQ(LAYER_HEIGHT * c.dShown / 300.0, dlg.GetParam().m_dBlurRadius);
            EXPECT_TRUE(SameImages(*RunDirect<CDiffuseFilter>(Original(), dlg.GetParam()), Layer()));
        }
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(DiffuseDlgTest, OKRecordsStep28ThatEqualsADirectRunAndReplaysAndUndoGivesTheLayerBack)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    // Taken before the dialog runs, so the difference afterwards is what this one session
    // recorded.
    const size_t nSteps = StepCount();
    const int nCode = m_env.m_h.RunModal(dlg, CModalScript()
                                                  .Do("settings",
                                                      [&](CSpriteHarness&, CPopupSprite&) {
                                                          RunPreviews();
                                                          Slider(dlg, Dlg::IDC_RADIUS).SetValue(6.0, true);
                                                          Slider(dlg, Dlg::IDC_HIGHLIGHT).SetValue(20, true);
                                                      })
                                                  .Frames(2)
                                                  .Do("run", [&](CSpriteHarness&, CPopupSprite&) { RunPreviews(); })
                                                  .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nCode);
    // Stops the test here if no step was added, because LastStep() would then describe an older
    // step and the checks below would mislead.
    ASSERT_EQ(nSteps + 1, StepCount());
    const HIS_HEAD& head = LastStep();
    EXPECT_EQ(std::wstring(Str(Dlg::STEP_KEY)), head.szName);
    EXPECT_EQ(Dlg::STEP_ID, head.nParamType);
    // The flag marks a step that schemes may replay; the replay further down relies on it being
    // meaningful.
    EXPECT_EQ(1, head.bAutomation);
    // The length and the pointer are asserted before the copy, since the memcpy reads a whole
    // record from the step's bytes.
    ASSERT_EQ(32, head.nParamLen);
    ASSERT_NE(nullptr, head.GetParam());
    CDiffuseFilter::_PARAM_ recorded;
    std::memcpy(&recorded, head.GetParam(), sizeof(recorded));
    // 6.0 / 300 is 2 % of the shorter side, twice the sigma of the start value, so a record left
    // over from the first preview would fail here.
    EXPECT_DOUBLE_EQ(LAYER_HEIGHT * 6.0 / 300.0, recorded.m_dBlurRadius);
    EXPECT_EQ(20, recorded.m_nBrightLimit);
    EXPECT_TRUE(SameImages(*RunDirect<CDiffuseFilter>(Original(), recorded), Layer()));
    // The replay starts from the step head alone, as a scheme would, whereas the direct run above
    // is handed the decoded record. Both must end in the layer that OK kept.
    auto pReplayed = Replay(Original(), head);
    ASSERT_TRUE(pReplayed);
    EXPECT_TRUE(SameImages(*pReplayed, Layer()));
    // Comes last because undo changes the layer that the comparisons above still need.
    ExpectUndoRestoresTheOpenedLayer();
}

TEST_F(DiffuseDlgTest, ApplyResetsTheSlidersAndPreviewsAndCancelGivesTheOpenedLayerBack)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    const size_t nSteps = StepCount();
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("change",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        RunPreviews();
                                        // All three values are moved away from their starts, so
                                        // the reset after Apply can be told from sliders that were
                                        // never touched.
                                        Slider(dlg, Dlg::IDC_RADIUS).SetValue(25.0, true);
                                        Slider(dlg, Dlg::IDC_HIGHLIGHT).SetValue(30, true);
                                        Slider(dlg, Dlg::IDC_AMOUNT).SetValue(80, true);
                                    })
                                .Frames(2)
                                .Do("run", [&](CSpriteHarness&, CPopupSprite&) { RunPreviews(); })
                                .Click(CDialogSprite::ID_APPLY)
                                .Frames(2)
                                .Do("applied", [&](CSpriteHarness&, CPopupSprite&) {
                                    EXPECT_TRUE(dlg.IsApplied());
                                    EXPECT_DOUBLE_EQ(35.0, Slider(dlg, Dlg::IDC_AMOUNT).GetValue());
                                    EXPECT_DOUBLE_EQ(3.0, Slider(dlg, Dlg::IDC_RADIUS).GetValue());
                                    // Checked before RunPreviews(), which would finish the job and
                                    // leave the worker idle.
                                    EXPECT_TRUE(m_worker.IsBusy()) << "the start values preview on the new input";
                                    RunPreviews();
                                    // Apply makes its result the input of further previews, so the
                                    // dialog's input copy no longer equals the opened layer.
                                    EXPECT_FALSE(SameImages(Original(), dlg.GetInputCopy()));
                                })
                                .Click(CDialogSprite::ID_CANCEL));
    // Cancel goes back past the Apply to the layer as it was opened, and the Apply leaves no step
    // in the undo store either.
    EXPECT_TRUE(SameImages(Original(), Layer()));
    EXPECT_EQ(nSteps, StepCount());
}

TEST_F(DiffuseDlgTest, ALayoutWithoutTheRadiusSliderDoesNotOpen)
{
    // Must be written before Create() reads the layout. Both check boxes, three of the four
    // sliders and both buttons are kept, so the refusal can only come from the slider that is
    // absent.
    m_env.WriteLayout("IDD_DLG_DIFFUSE", R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxDialog" name="IDD_DLG_DIFFUSE">
    <size>260,300</size>
    <object class="wxCheckBox" name="1137"><pos>10,6</pos><size>240,26</size></object>
    <object class="wxCheckBox" name="1041"><pos>10,36</pos><size>240,26</size></object>
    <object class="wxSlider" name="1118"><pos>10,70</pos><size>240,30</size></object>
    <object class="wxSlider" name="1140"><pos>10,110</pos><size>240,30</size></object>
    <object class="wxSlider" name="1141"><pos>10,150</pos><size>240,30</size></object>
    <object class="wxButton" name="5100"><pos>1,250</pos><size>128,29</size></object>
    <object class="wxButton" name="5101"><pos>130,250</pos><size>128,29</size></object>
  </object>
</resource>
)");
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    // Create() still succeeds; it is RunModal() that refuses, returning 0 instead of the ID_OK
    // that the scripted click would have given.
    EXPECT_EQ(0, m_env.m_h.RunModal(dlg, CModalScript().Click(CDialogSprite::ID_OK))) << "not opened";
    EXPECT_TRUE(m_worker.Jobs().empty());
    EXPECT_TRUE(SameImages(Original(), Layer()));
}
} // namespace
