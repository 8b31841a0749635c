// The toning dialog on the headless window with a hand-stepped worker: it opens at 31/60/9, 100 and 20 with the grey
// references and previews; the panel's swatches show the references; with grey references every ramp column is
// grey, with picked ones the ramp's columns carry the tables of a CToneMaker prepared here; a picked colour replaces
// its reference, a cancelled picker keeps it and still refreshes the swatch and the preview; a weight drag's end
// previews once; the help button tells about the references; Apply keeps every control so the next change tones the
// toned image again; OK records step 21, equal to a direct run and to its replay, and undo gives the layer back.
#include "Src/Dialogs/Filters/ToneMakerDlg.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Dialogs/Filters/FilterControls.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"
#include "Tests/Dialogs/Filters/AdjustDialogTestKit.h"

using namespace AdjustDialogTestKit;

namespace
{
using Dlg = CToneMakerDlg;

// The colours the stand-in picker hands back, in turn; alpha 0 is a cancel.
std::vector<CPixel16> g_rgPicks;
// Every colour the picker was opened on, in order, so that a test can check which reference the
// dialog passed in.
std::vector<CPixel16> g_rgAsked;
// Takes the next pick from the front of the queue. An empty queue counts as a cancel, so a test
// that queues nothing can still press a swatch. A cancel hands back the initial colour with alpha
// 0, whatever colour was queued: (1, 2, 3, 0) never reaches the dialog as 1, 2, 3.
CPixel16 Pick(const CPixel16& initial)
{
    g_rgAsked.push_back(initial);
    if (g_rgPicks.empty())
        return CPixel16(initial.r, initial.g, initial.b, 0);
    // Copied, not bound by reference, because the erase below destroys the element.
    const CPixel16 px = g_rgPicks.front();
    g_rgPicks.erase(g_rgPicks.begin());
    return px.a == 0 ? CPixel16(initial.r, initial.g, initial.b, 0) : px;
}

// Puts the scripted picker in place for the length of one test. The two queues are globals, since
// a plain function pointer carries no state, so they are emptied for each test.
class ToneMakerDlgTest : public CAdjustDialogTest
{
protected:
    // SetColorPicker returns the picker it replaces, which is kept here for the destructor.
    ToneMakerDlgTest() : m_pfnOld(SetColorPicker(&Pick))
    {
        g_rgPicks.clear();
        g_rgAsked.clear();
    }
    // Without this the next test in the process would still get the scripted picker.
    ~ToneMakerDlgTest() override { SetColorPicker(m_pfnOld); }

    // Posts the message that a click on swatch k (0 to 2) sends, with the panel as sender. The
    // message waits in the queue until Pump delivers it, so on return the picker has been asked
    // and the dialog has answered.
    void PressSwatch(Dlg& dlg, int k)
    {
        dlg.PostMessage(MSG_PANEL_CLICKED, Dlg::ID_FIRST_SWATCH + k, 0, &dlg.GetPanel());
        m_env.m_h.Pump();
    }
    // The ramp as the dialog draws it now.
    std::vector<CPixel8> RampRow(Dlg& dlg)
    {
        // The flag goes up before the render so that the row read below shows the references as
        // they are now.
        dlg.SetRedrawFlag();
        EXPECT_TRUE(dlg.RenderBaseLayer(0));
        const wxRect& rc = dlg.GetRampRect();
        std::vector<CPixel8> rg;
        // One pixel per column from the ramp's middle row, so the index is the offset from the
        // ramp's left edge and the size is its width.
        for (int x = rc.x; x < rc.x + rc.width; ++x)
            rg.push_back(dlg.m_bmpCavas.GetPixel(x, rc.y + rc.height / 2));
        return rg;
    }

    PickColorFn m_pfnOld;
};

// Reads the middle of a swatch's 40 by 10 icon. It returns a value, so it cannot use ASSERT; a
// missing item or icon is reported by EXPECT or shows up as a default pixel that the caller
// compares.
CPixel8 Swatch(Dlg& dlg, int k)
{
    auto pItem = dlg.GetPanel().GetItem(Dlg::ID_FIRST_SWATCH + k);
    EXPECT_TRUE(pItem);
    if (!pItem || !pItem->imgIcon.m_pBits)
        return CPixel8();
    EXPECT_EQ(40u, pItem->imgIcon.m_nWidth);
    EXPECT_EQ(10u, pItem->imgIcon.m_nHeight);
    return pItem->imgIcon.GetPixel(20, 5);
}

// The 16-bit reference as its swatch must show it in 8 bits. Alpha is forced to 255, so the
// reference's own alpha plays no part in the comparison.
CPixel8 SRGB(const CPixel16& px)
{
    CPixel8 out;
    CColorSpace::PixelToSRGB8(&px, &out, 1);
    out.a = 255;
    return out;
}

TEST_F(ToneMakerDlgTest, OpensAtItsStartValuesWithGreyReferencesAndPreviews)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    // The step runs inside the modal loop, and the Cancel click after it ends the loop. An ASSERT
    // that fails in the lambda leaves just the lambda, so the dialog is still closed.
    m_env.m_h.RunModal(dlg, CModalScript().Frames(2).Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_EQ(31, dlg.GetBlender().GetRed());
        EXPECT_EQ(60, dlg.GetBlender().GetGreen());
        EXPECT_EQ(9, dlg.GetBlender().GetBlue());
        EXPECT_EQ(100, FindSlider(dlg, Dlg::IDC_OPACITY)->GetRawValue());
        EXPECT_EQ(20, FindSlider(dlg, Dlg::IDC_AMOUNT)->GetRawValue());
        // Shadow, middle and highlight in swatch order, as 16-bit levels.
        const uint16_t rgGrey[3] = {15000, 32768, 50000};
        for (int k = 0; k < 3; ++k)
        {
            SCOPED_TRACE(k);
            const CPixel16 ref = dlg.GetRefColor(k);
            EXPECT_TRUE(ref.r == rgGrey[k] && ref.g == rgGrey[k] && ref.b == rgGrey[k]);
            EXPECT_EQ(SRGB(ref), Swatch(dlg, k));
        }
        // The panel on 1117 and the ramp above its item band, one pixel inside; the bar on 1115.
        const wxRect rcPlace = dlg.GetDlgItem(Dlg::IDC_PANEL_PLACE)->m_rectInParent;
        EXPECT_EQ(rcPlace, dlg.GetPanel().m_rectInParent);
        // The ramp ends 51 pixels above the panel's bottom edge and the items start 49 above it,
        // which leaves two pixels between them.
        EXPECT_EQ(wxRect(rcPlace.x + 1, rcPlace.y + 1, rcPlace.width - 2, rcPlace.height - 52), dlg.GetRampRect());
        EXPECT_EQ(dlg.GetDlgItem(Dlg::IDC_BAR_PLACE)->m_rectInParent, dlg.GetBlender().m_rectInParent);
        auto pMid = dlg.GetPanel().GetItem(Dlg::ID_FIRST_SWATCH + 1);
        ASSERT_TRUE(pMid);
        // Item rectangles count from the panel's corner, unlike the ramp's, which counts from the
        // dialog's. The middle third loses two pixels on both sides: in a panel 300 wide it starts
        // at 102 and is 96 wide, up to 198.
        EXPECT_EQ(wxRect(rcPlace.width / 3 + 2, rcPlace.height - 49, rcPlace.width * 2 / 3 - rcPlace.width / 3 - 4, 49),
                  pMid->rect);
        ASSERT_EQ(1u, m_worker.Jobs().size()) << "the opening preview";
        // The worker does nothing on its own; the layer and the parameters checked below are those
        // of the preview run here.
        RunPreviews();
        const CToneMaker::_PARAM_& p = dlg.GetParam();
        EXPECT_EQ(48, p.nSize);
        EXPECT_EQ(31, p.m_nR);
        EXPECT_EQ(60, p.m_nG);
        EXPECT_EQ(9, p.m_nB);
        EXPECT_EQ(100, p.m_nOpacity);
        EXPECT_EQ(20, p.m_nAmount);
        // The preview must equal the algorithm run on the untouched layer with the same
        // parameters.
        EXPECT_TRUE(SameImages(*RunDirect<CToneMaker>(Original(), p), Layer()));
        // Grey references tone greys grey.
        for (const CPixel8& px : RampRow(dlg))
            ASSERT_TRUE(px.r == px.g && px.g == px.b && px.a == 255);
    }).Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
}

TEST_F(ToneMakerDlgTest, PickedReferencesToneTheRampByTheTablesAndACancelKeepsTheColour)
{
    const CPixel16 rgPicked[3] = {CPixel16(20000, 9000, 4000), CPixel16(40000, 30000, 12000),
                                  CPixel16(60000, 56000, 30000)};
    // Three picks for the three swatches, then an alpha of 0 for the cancelled press at the end.
    g_rgPicks = {rgPicked[0], rgPicked[1], rgPicked[2], CPixel16(1, 2, 3, 0)};
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("pick", [&](CSpriteHarness&, CPopupSprite&) {
        RunPreviews();
        for (int k = 0; k < 3; ++k)
        {
            // Taken anew in each round, so the check counts the jobs of this press alone.
            const size_t nJobs = m_worker.Jobs().size();
            PressSwatch(dlg, k);
            EXPECT_EQ(nJobs + 1, m_worker.Jobs().size()) << "a pick previews";
            RunPreviews();
            EXPECT_EQ(rgPicked[k], dlg.GetRefColor(k));
            EXPECT_EQ(SRGB(rgPicked[k]), Swatch(dlg, k));
        }
        EXPECT_EQ(rgPicked[0], dlg.GetParam().m_pxShadow);
        EXPECT_EQ(rgPicked[2], dlg.GetParam().m_pxHigh);
        EXPECT_TRUE(SameImages(*RunDirect<CToneMaker>(Original(), dlg.GetParam()), Layer()));
        // The ramp's first, middle and last columns carry the tables at their levels.
        CToneMaker tone;
        tone.m_Param.m_pxShadow = rgPicked[0];
        tone.m_Param.m_pxMid = rgPicked[1];
        tone.m_Param.m_pxHigh = rgPicked[2];
        ASSERT_TRUE(tone.PrepareCurve());
        // Three tables of 65536 entries in a row: red from 0, green from 65536, blue from 131072.
        const uint16_t* pCurve = tone.GetCurve();
        const std::vector<CPixel8> row = RampRow(dlg);
        const int nWidth = static_cast<int>(row.size());
        for (int x : {0, nWidth / 2, nWidth - 1})
        {
            SCOPED_TRACE(x);
            // The column becomes an 8-bit grey, and g_sRGB turns that into the 16-bit level which
            // indexes the tables. In a ramp 200 wide the columns 0, 100 and 199 give 0, 127 and
            // 253; since x stays below the width, 255 is not reached.
            const int nLevel = g_sRGB[x * 255 / nWidth];
            EXPECT_EQ(CPixel8(g_sRGBTab[pCurve[nLevel]], g_sRGBTab[pCurve[65536 + nLevel]],
                              g_sRGBTab[pCurve[131072 + nLevel]], 255),
                      row[size_t(x)]);
        }
        EXPECT_NE(row.front(), row.back());
        // A cancelled picker keeps the colour and still refreshes the swatch and the preview.
        const size_t nJobs = m_worker.Jobs().size();
        PressSwatch(dlg, 1);
        EXPECT_EQ(rgPicked[1], g_rgAsked.back()) << "the picker opens on the reference";
        EXPECT_EQ(rgPicked[1], dlg.GetRefColor(1));
        EXPECT_EQ(SRGB(rgPicked[1]), Swatch(dlg, 1));
        EXPECT_EQ(nJobs + 1, m_worker.Jobs().size());
        RunPreviews();
    }).Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
}

TEST_F(ToneMakerDlgTest, AWeightDragPreviewsOnceWithTheBarsWeightsAndTheHelpButtonExplains)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("drag end", [&](CSpriteHarness&, CPopupSprite&) {
        RunPreviews();
        const size_t nJobs = m_worker.Jobs().size();
        // 50, 30 and 20 add up to 100, like the opening 31, 60 and 9.
        dlg.GetBlender().SetWeights(50, 30, 20);
        m_env.m_h.Pump();
        EXPECT_EQ(nJobs, m_worker.Jobs().size()) << "weights alone preview nothing";
        // Posted in place of a real mouse drag: this message, not the changed weights, is what
        // starts the preview.
        dlg.PostMessage(CRGBBlender::MSG_BLEND_CHANGED, 0, 0, &dlg.GetBlender());
        m_env.m_h.Pump();
        EXPECT_EQ(nJobs + 1, m_worker.Jobs().size());
        RunPreviews();
        EXPECT_EQ(50, dlg.GetParam().m_nR);
        EXPECT_EQ(30, dlg.GetParam().m_nG);
        EXPECT_EQ(20, dlg.GetParam().m_nB);
        dlg.PostMessage(MSG_BUTTON_CLICKED, Dlg::IDC_HELP, 0, nullptr);
        m_env.m_h.Pump();
        // ASSERT, because the lines below read element 0.
        ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        EXPECT_EQ(std::wstring(Str("refColorTip")), CDialogTestEnv::s_rgShown[0].szText);
        EXPECT_EQ(0, CDialogTestEnv::s_rgShown[0].nIcon);
        EXPECT_EQ(4, CDialogTestEnv::s_rgShown[0].nButtons);
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(ToneMakerDlgTest, ApplyKeepsTheControlsSoTheNextChangeTonesTheTonedImageAndCancelGivesTheLayerBack)
{
    g_rgPicks = {CPixel16(30000, 12000, 5000)};
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    // Counted before the dialog runs, so that the end of the test can show that neither Apply nor
    // Cancel adds a step.
    const size_t nSteps = StepCount();
    CHalvicImage16 toned;
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("tone",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        PressSwatch(dlg, 0);
                                        FindSlider(dlg, Dlg::IDC_AMOUNT)->SetValue(80, true);
                                        RunPreviews();
                                        // A copy of the pixels, since the next preview overwrites
                                        // the layer.
                                        ASSERT_TRUE(toned.DuplicateFrom(&Layer()));
                                    })
                                .Click(CDialogSprite::ID_APPLY)
                                .Do("applied", [&](CSpriteHarness&, CPopupSprite&) {
                                    EXPECT_TRUE(dlg.IsApplied());
                                    EXPECT_EQ(80, FindSlider(dlg, Dlg::IDC_AMOUNT)->GetRawValue());
                                    EXPECT_EQ(CPixel16(30000, 12000, 5000), dlg.GetRefColor(0));
                                    FindSlider(dlg, Dlg::IDC_OPACITY)->SetValue(90, true);
                                    RunPreviews();
                                    // After Apply the dialog's input is the toned image, not the
                                    // layer as it was opened.
                                    EXPECT_TRUE(SameImages(toned, dlg.GetInputCopy()));
                                    EXPECT_TRUE(
                                        SameImages(*RunDirect<CToneMaker>(toned, dlg.GetParam()), Layer()));
                                })
                                .Click(CDialogSprite::ID_CANCEL));
    // Cancel goes back past the applied toning to the layer as it was before the dialog.
    EXPECT_TRUE(SameImages(Original(), Layer()));
    EXPECT_EQ(nSteps, StepCount());
}

TEST_F(ToneMakerDlgTest, OKRecordsStep21ThatReplaysAndUndoGivesTheLayerBack)
{
    g_rgPicks = {CPixel16(50000, 40000, 20000)};
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    const size_t nSteps = StepCount();
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("tone",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        PressSwatch(dlg, 2);
                                        FindSlider(dlg, Dlg::IDC_OPACITY)->SetValue(L"250"); // typed: clamped
                                        RunPreviews();
                                    })
                                .Click(CDialogSprite::ID_OK));
    ASSERT_EQ(nSteps + 1, StepCount());
    const HIS_HEAD& head = LastStep();
    EXPECT_EQ(std::wstring(Str(Dlg::STEP_KEY)), head.szName);
    EXPECT_EQ(Dlg::STEP_ID, head.nParamType);
    EXPECT_EQ(1, head.bAutomation);
    // Checked before the memcpy, which reads the whole parameter block out of the record.
    ASSERT_EQ(48, head.nParamLen);
    CToneMaker::_PARAM_ recorded;
    std::memcpy(&recorded, head.GetParam(), sizeof(recorded));
    // The typed 250 was cut to the slider's upper end before it was recorded.
    EXPECT_EQ(100, recorded.m_nOpacity);
    EXPECT_EQ(CPixel16(50000, 40000, 20000), recorded.m_pxHigh);
    EXPECT_TRUE(SameImages(*RunDirect<CToneMaker>(Original(), recorded), Layer()));
    // Built from the recorded head alone, without the dialog, so the head must hold all that the
    // toning needs.
    auto pReplayed = Replay(Original(), head);
    ASSERT_TRUE(pReplayed);
    EXPECT_TRUE(SameImages(*pReplayed, Layer()));
    ExpectUndoRestoresTheOpenedLayer();
}
} // namespace
