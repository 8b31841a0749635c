// The sharpen dialog on the headless window with a hand-stepped worker: it opens at 0.5 pixels, amount 50 and the
// standard curve; the four presets set unit, radius, amount and curve (the contrast preset on 3000 x 2000 previews
// 166.67 pixels at amount 5); a unit change restarts the radius; a curve edit previews with the sliders untouched and
// OK records the 304-byte step (no address in it, the box's table as its sample block) whose replay stays within the
// sample block's error and which undo takes back; Apply returns to the first preset; Cancel after Applies gives the
// layer back; the start flag follows the first preview with the contrast preset; a 1 x 1 layer works and a layout
// without the curve's place refuses to open.
#include "Src/Dialogs/Filters/SharpenDlg.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Tests/Dialogs/Filters/FilterDlgTestKit.h"

namespace
{
// The scheme runner's replay of step 25 against the dialog's own result on the noise layer (measured 36).
constexpr int MAX_REPLAY_ERROR = 44;

class SharpenDlg : public CFilterDlgTestBase
{
protected:
    const CSharpen::_PARAM_& JobParam() const
    {
        return *static_cast<const CSharpen::_PARAM_*>(m_worker.Jobs().back().pParam);
    }
    // The box's points as (x, y, kind).
    static std::vector<std::vector<int>> Points(CSharpenDlg& dlg)
    {
        std::vector<std::vector<int>> rg;
        for (const auto& p : dlg.GetCurveBox().m_rgPoints)
            rg.push_back({p.x, p.y, p.nKind});
        return rg;
    }
    static std::vector<std::vector<int>> PresetPoints(SHARPEN_PRESET preset)
    {
        const CURVE_POINT* p = SharpenPresetPoints(preset);
        return {{p[0].nX, p[0].nY, CCurveBox::POINT_END},
                {p[1].nX, p[1].nY, CCurveBox::POINT_FREE},
                {p[2].nX, p[2].nY, CCurveBox::POINT_FREE},
                {p[3].nX, p[3].nY, CCurveBox::POINT_END}};
    }
    // Ends the running preview and delivers what follows.
    void Settle(CSpriteHarness& h)
    {
        m_worker.Finish(true);
        h.Pump();
    }
};

TEST_F(SharpenDlg, OpensAtHalfAPixelAmount50AndTheStandardCurve)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(40, 30));
    CSharpenDlg dlg;
    ASSERT_TRUE(dlg.Create(CSharpenDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        ASSERT_EQ(1u, m_worker.Jobs().size());
        EXPECT_EQ(0.5, JobParam().m_dRadius);
        EXPECT_EQ(50, JobParam().m_nAmount);
        EXPECT_EQ(dlg.GetCurveBox().m_rgCurve.data(), JobParam().m_pCurve);
        EXPECT_EQ(PresetPoints(SHARPEN_PRESET::SHARPEN), Points(dlg));
        EXPECT_EQ(CCurveBox::BIT_MODE_16, dlg.GetCurveBox().GetBitMode());
        EXPECT_EQ(CSharpenDlg::ID_CURVE_BOX, dlg.GetCurveBox().m_nID);
        EXPECT_EQ(dlg.GetDlgItem(CSharpenDlg::IDC_CURVE_PLACE)->m_rectInParent, dlg.GetCurveBox().m_rectInParent);
        // The box's table is the standard curve the editor's Sharpen command uses.
        std::vector<uint16_t> rgStandard(CURVE_ENTRIES);
        MakeSharpenPresetCurve(SHARPEN_PRESET::SHARPEN, rgStandard.data());
        EXPECT_EQ(rgStandard, dlg.GetCurveBox().m_rgCurve);
        ASSERT_TRUE(m_worker.RunToEnd());
        CSharpen direct;
        CSharpen::_PARAM_ param = JobParam();
        CHalvicImage16 expected;
        RunDirect(direct, param, *m_pOriginal, &expected);
        EXPECT_TRUE(SameImages(expected, Layer()));
    }).Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(*m_pOriginal, Layer()));
}

TEST_F(SharpenDlg, ThePresetsSetUnitRadiusAmountAndCurve)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(3000, 2000));
    const struct
    {
        uint32_t nPreset;
        bool bPixel;
        int nRawRadius;
        double dRadius; // pixels previewed
        int nAmount;
        SHARPEN_PRESET curve;
    } rgCases[] = {
        {CSharpenDlg::PRESET_CCD, true, 10, 1.0, 40, SHARPEN_PRESET::SHARPEN},
        // 25 steps of 2000 / 300: a twelfth of the smaller side.
        {CSharpenDlg::PRESET_CONTRAST, false, 25, 2000.0 * 25 / 300, 5, SHARPEN_PRESET::SHARPEN},
        {CSharpenDlg::PRESET_TEXTURE, true, 5, 0.5, 50, SHARPEN_PRESET::TEXTURE},
        {CSharpenDlg::PRESET_PIXEL, true, 5, 0.5, 50, SHARPEN_PRESET::SHARPEN},
    };
    CSharpenDlg dlg;
    ASSERT_TRUE(dlg.Create(CSharpenDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("presets", [&](CSpriteHarness& h, CPopupSprite&) {
        Settle(h);
        for (const auto& c : rgCases)
        {
            SCOPED_TRACE(c.nPreset);
            const size_t nJobs = m_worker.Jobs().size();
            dlg.PostMessage(MSG_MENU_COMMAND, c.nPreset, 0, nullptr);
            h.Pump();
            ASSERT_EQ(nJobs + 1, m_worker.Jobs().size()) << "one preview";
            EXPECT_EQ(c.bPixel, dlg.IsUnitPixel());
            EXPECT_EQ(std::wstring(Str(c.bPixel ? "dlginpixel" : "dlginpercent")), dlg.GetUnitButton()->GetText());
            EXPECT_EQ(c.nRawRadius, dlg.GetRadiusSlider()->GetRawValue());
            EXPECT_NEAR(c.dRadius, JobParam().m_dRadius, 1e-9);
            EXPECT_EQ(c.nAmount, JobParam().m_nAmount);
            EXPECT_EQ(PresetPoints(c.curve), Points(dlg));
            Settle(h);
        }
        // The menu offers the four presets with their texts.
        dlg.PostMessage(MSG_BUTTON_CLICKED, CSharpenDlg::IDC_PRESET, 0, nullptr);
        h.Pump();
        const CSMenu& menu = dlg.GetPresetMenu();
        ASSERT_EQ(4u, menu.GetItemCount());
        EXPECT_EQ(CSharpenDlg::PRESET_PIXEL, menu.GetItem(0).nCommandID);
        EXPECT_EQ(CSharpenDlg::PRESET_TEXTURE, menu.GetItem(3).nCommandID);
        EXPECT_EQ(std::wstring(Str("dlgspSharenContrast")), menu.GetItem(2).szLabel);
        dlg.GetPresetMenu().CancelMenu(false);
        h.Pump();
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(SharpenDlg, AUnitChangeRestartsTheRadiusAndOutOfRangeValuesAreClamped)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(40, 30));
    CSharpenDlg dlg;
    ASSERT_TRUE(dlg.Create(CSharpenDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("units", [&](CSpriteHarness& h, CPopupSprite&) {
        Settle(h);
        dlg.GetRadiusSlider()->SetValue(7, /*bNotify=*/true);
        h.Pump();
        Settle(h);
        dlg.PostMessage(MSG_BUTTON_CLICKED, CSharpenDlg::IDC_UNIT, 0, nullptr);
        h.Pump();
        EXPECT_EQ(1, dlg.GetRadiusSlider()->GetRawValue()) << "share restarts at 1";
        EXPECT_NEAR(30 / 300.0, JobParam().m_dRadius, 1e-12);
        Settle(h);
        dlg.PostMessage(MSG_BUTTON_CLICKED, CSharpenDlg::IDC_UNIT, 0, nullptr);
        h.Pump();
        EXPECT_EQ(0.5, JobParam().m_dRadius) << "pixels restart at 0.5";
        Settle(h);
        // Out of range: clamped to the slider's ends and previewed.
        dlg.GetRadiusSlider()->SetValue(999, /*bNotify=*/true);
        dlg.GetAmountSlider()->SetValue(-5, /*bNotify=*/true);
        h.Pump();
        Settle(h);
        EXPECT_EQ(32.0, JobParam().m_dRadius);
        EXPECT_EQ(0, JobParam().m_nAmount);
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(SharpenDlg, ACurveEditPreviewsAndOKRecordsTheEditedCurveWithoutAnAddress)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(120, 80));
    CSharpenDlg dlg;
    ASSERT_TRUE(dlg.Create(CSharpenDlg::LAYOUT_NAME, wxRect()));
    std::vector<uint16_t> rgEdited;
    CSharpen::_PARAM_ previewed;
    const size_t nHeads = m_history.m_rgHeads.size();
    const int nCode = m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("edit",
                     [&](CSpriteHarness& h, CPopupSprite&) {
                         Settle(h);
                         CCurveBox& box = dlg.GetCurveBox();
                         box.m_rgPoints[1].y = 30000; // the user drags the second point up
                         box.UpdateCurve(true);
                         box.PostMessage(MSG_CURVE_CHANGED, 0, 0, nullptr);
                         dlg.PostMessage(MSG_CURVE_CHANGED, 0, 0, &box);
                         h.Pump();
                         EXPECT_EQ(0.5, JobParam().m_dRadius) << "the sliders untouched";
                         EXPECT_EQ(50, JobParam().m_nAmount);
                         rgEdited = box.m_rgCurve;
                         previewed = JobParam();
                         ASSERT_TRUE(m_worker.RunToEnd());
                     })
                 .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nCode);
    CSharpen direct;
    previewed.m_pCurve = rgEdited.data();
    CHalvicImage16 expected;
    RunDirect(direct, previewed, *m_pOriginal, &expected);
    EXPECT_TRUE(SameImages(expected, Layer()));
    ASSERT_EQ(nHeads + 1, m_history.m_rgHeads.size());
    EXPECT_EQ(std::wstring(Str("hisAdvSharpen")), LastHead().szName);
    EXPECT_EQ(CSharpenDlg::STEP_ID, LastHead().nParamType);
    EXPECT_EQ(1, LastHead().bAutomation);
    const std::vector<uint8_t> rgRecord = LastRecord();
    ASSERT_EQ(SHARPEN_STEP_BYTES, rgRecord.size());
    EXPECT_EQ(304u, rgRecord.size());
    EXPECT_EQ(nullptr, dlg.GetParam().m_pCurve) << "the member is cleared too";
    for (size_t i = 24; i < 40; ++i)
        EXPECT_EQ(0, rgRecord[i]) << "byte " << i << ": no address and no stray reserved byte";
    uint8_t rgBlock[CURVE_BLOCK_BYTES];
    CompressCurve(rgEdited.data(), rgBlock);
    EXPECT_EQ(0, std::memcmp(rgBlock, rgRecord.data() + 40, CURVE_BLOCK_BYTES)) << "the box's table as its block";

    // The replay rebuilds the table from its 132 samples, straight between them: on this noise the rebuilt table's
    // error moves a component by up to 36 levels (measured); the bound keeps a little headroom over that, while a
    // replay of another curve or radius moves thousands.
    CHalvicImage16 replayed;
    ASSERT_TRUE(Replay(CSharpenDlg::STEP_ID, rgRecord, *m_pOriginal, &replayed));
    const int nWorst = LargestDifference(Layer(), replayed);
    std::printf("sharpen replay: largest difference %d\n", nWorst);
    EXPECT_GE(nWorst, 0);
    EXPECT_LE(nWorst, MAX_REPLAY_ERROR);
    Undo();
    EXPECT_TRUE(SameImages(*m_pOriginal, Layer()));
}

TEST_F(SharpenDlg, ApplyReturnsToTheFirstPresetAndCancelAfterTwoAppliesGivesTheLayerBack)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(40, 30));
    CSharpenDlg dlg;
    ASSERT_TRUE(dlg.Create(CSharpenDlg::LAYOUT_NAME, wxRect()));
    const size_t nHeads = m_history.m_rgHeads.size();
    auto texture = [&](CSpriteHarness& h, CPopupSprite&) {
        Settle(h);
        dlg.PostMessage(MSG_MENU_COMMAND, CSharpenDlg::PRESET_CCD, 0, nullptr);
        h.Pump();
        ASSERT_TRUE(m_worker.RunToEnd());
    };
    const int nCode = m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("ccd", texture)
                 .Click(CDialogSprite::ID_APPLY)
                 .Do("back to the first preset",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_TRUE(dlg.IsUnitPixel());
                         EXPECT_EQ(0.5, JobParam().m_dRadius);
                         EXPECT_EQ(50, JobParam().m_nAmount);
                         EXPECT_EQ(PresetPoints(SHARPEN_PRESET::SHARPEN), Points(dlg));
                     })
                 .Do("ccd again", texture)
                 .Click(CDialogSprite::ID_APPLY)
                 .Click(CDialogSprite::ID_CANCEL));
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), nCode);
    EXPECT_TRUE(SameImages(*m_pOriginal, Layer()));
    EXPECT_EQ(nHeads, m_history.m_rgHeads.size());
}

TEST_F(SharpenDlg, TheStartFlagFollowsTheFirstPreviewWithTheContrastPreset)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(3000, 2000));
    CSharpenDlg dlg;
    ASSERT_TRUE(dlg.Create(CSharpenDlg::LAYOUT_NAME, wxRect()));
    dlg.SetStartWithPreset(true);
    m_env.m_h.RunModal(dlg, CModalScript().Frames(2).Do("contrast", [&](CSpriteHarness& h, CPopupSprite&) {
        ASSERT_GE(m_worker.Jobs().size(), 1u);
        Settle(h);
        ASSERT_GE(m_worker.Jobs().size(), 2u) << "the first preview, then the preset's";
        EXPECT_FALSE(dlg.IsUnitPixel());
        EXPECT_NEAR(2000.0 * 25 / 300, JobParam().m_dRadius, 1e-9);
        EXPECT_EQ(5, JobParam().m_nAmount);
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(SharpenDlg, AOnePixelLayerOpensAndPreviews)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(1, 1));
    CSharpenDlg dlg;
    ASSERT_TRUE(dlg.Create(CSharpenDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("run", [&](CSpriteHarness&, CPopupSprite&) {
        ASSERT_TRUE(m_worker.RunToEnd());
    }).Click(CDialogSprite::ID_OK));
    EXPECT_TRUE(SameImages(*m_pOriginal, Layer())) << "one pixel has no difference to sharpen";
}

TEST_F(SharpenDlg, ALayoutWithoutTheCurvePlaceDoesNotOpen)
{
    ASSERT_NO_FATAL_FAILURE(MakeLayer(40, 30));
    m_env.WriteLayout("IDD_DLG_SHARPEN_NO_CURVE", R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxDialog" name="IDD_DLG_SHARPEN_NO_CURVE">
    <size>200,200</size>
    <object class="wxButton" name="1052"><pos>10,4</pos><size>80,24</size><label>dlgSharpenPresets</label></object>
    <object class="wxButton" name="1132"><pos>100,4</pos><size>80,24</size><label>dlginpixel</label></object>
    <object class="wxSlider" name="1130"><pos>10,40</pos><size>180,30</size></object>
    <object class="wxSlider" name="1118"><pos>10,80</pos><size>180,30</size></object>
    <object class="wxButton" name="5100"><pos>1,165</pos><size>66,29</size><label>dlgOK</label></object>
    <object class="wxButton" name="5101"><pos>67,165</pos><size>66,29</size><label>dlgCancel</label></object>
  </object>
</resource>
)");
    CSharpenDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_SHARPEN_NO_CURVE", wxRect()));
    EXPECT_EQ(0, dlg.DoModal());
    EXPECT_TRUE(m_worker.Jobs().empty());
}
} // namespace
