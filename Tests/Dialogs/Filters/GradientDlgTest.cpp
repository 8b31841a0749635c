// The graduated filter dialog on the headless window with a hand-stepped worker: it opens in exposure mode at -1.0 Ev,
// amount 50, rotation 0, shares 33/33/34 and black to near-white on the bar, with a preview running; exposure mode
// disables the colour buttons (their clicks do nothing) and colour mode the exposure slider; picked colours survive a
// trip through exposure mode, a cancelled picker keeps the colour, and a click on the mode already chosen loses
// nothing; the sample's inside checker greys follow the exposure and the disc's top takes the first colour at
// rotation 0 and the second at 180; a blend share of 0 is a hard edge; Apply restores the defaults and Cancel gives the
// layer back; OK records step 31 with the last preview's 48 bytes, equal to a direct run and to its replay, and undo
// gives the layer back; a layout without the blend bar's place or a skin without "rgbblend.png" keeps it shut.
#include "Src/Dialogs/Filters/GradientDlg.h"

#include "Src/Dialogs/Filters/FilterControls.h"
#include "Src/Dialogs/Filters/Swatch.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"
#include "Tests/Dialogs/Filters/AdjustDialogTestKit.h"
#include "Tests/Dialogs/Filters/EffectDialogTestKit.h"

using namespace AdjustDialogTestKit;

namespace
{
using Dlg = CGradientDlg;

// The colours the stand-in picker hands back, in turn; alpha 0 (or none left) is a cancel.
std::vector<CPixel16> g_rgPicks;
int g_nAsked = 0;
CPixel16 Pick(const CPixel16& initial)
{
    ++g_nAsked;
    if (g_rgPicks.empty())
        return CPixel16(initial.r, initial.g, initial.b, 0);
    const CPixel16 px = g_rgPicks.front();
    g_rgPicks.erase(g_rgPicks.begin());
    return px.a == 0 ? CPixel16(initial.r, initial.g, initial.b, 0) : px;
}

bool SameRGB(const CPixel16& a, const CPixel16& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The sample's pixel: the overlay over the checker's inside grey at (x, y) (no exposure), at an opacity.
CPixel8 OverChecker(int x, int y, const CPixel8& over, int nOpacity)
{
    const int nBack = (x / 10 + y / 10) % 2 == 0 ? 220 : 100;
    auto mix = [&](int c) { return uint8_t((nBack * (255 - nOpacity) + c * nOpacity) / 255); };
    return CPixel8(mix(over.r), mix(over.g), mix(over.b), 255);
}

class GradientDlg : public CAdjustDialogTest
{
protected:
    GradientDlg() : m_pfnOld(SetColorPicker(&Pick))
    {
        g_rgPicks.clear();
        g_nAsked = 0;
    }
    ~GradientDlg() override { SetColorPicker(m_pfnOld); }

    void Post(Dlg& dlg, uint32_t nMessage, uint64_t wParam, CMessageSprite* pFrom = nullptr)
    {
        dlg.PostMessage(nMessage, wParam, 0, pFrom);
        m_env.m_h.Pump();
    }
    void ClickMode(Dlg& dlg, unsigned int nBox) { Post(dlg, MSG_CHECK_CHANGED, nBox, FindCheckBox(dlg, nBox)); }
    void PressColour(Dlg& dlg, uint32_t nItem) { Post(dlg, MSG_PANEL_CLICKED, nItem, &dlg.GetPanel()); }

    PickColorFn m_pfnOld;
};

TEST_F(GradientDlg, OpensInExposureModeAtMinusOneEvWithAPreviewOfTheOpeningRecord)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Frames(2).Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_TRUE(dlg.IsExposureMode());
        EXPECT_EQ(-10, FindSlider(dlg, Dlg::IDC_EXPOSURE)->GetRawValue());
        EXPECT_DOUBLE_EQ(-1.0, FindSlider(dlg, Dlg::IDC_EXPOSURE)->GetValue());
        EXPECT_EQ(50, FindSlider(dlg, Dlg::IDC_AMOUNT)->GetRawValue());
        EXPECT_EQ(0, FindSlider(dlg, Dlg::IDC_ROTATE)->GetRawValue());
        EXPECT_EQ(33, dlg.GetBlender().GetRed());
        EXPECT_EQ(33, dlg.GetBlender().GetGreen());
        EXPECT_EQ(34, dlg.GetBlender().GetBlue());
        EXPECT_TRUE(SameRGB(CPixel16(0, 0, 0), dlg.GetBlender().GetColour(0)));
        EXPECT_TRUE(SameRGB(CPixel16(65525, 65525, 65525), dlg.GetBlender().GetColour(1)));
        EXPECT_TRUE(SameRGB(CPixel16(65535, 0, 0), dlg.GetColorModeColour(0)));
        EXPECT_TRUE(SameRGB(CPixel16(0, 0, 65535), dlg.GetColorModeColour(1)));
        EXPECT_TRUE(FindCheckBox(dlg, Dlg::IDC_EXPOSURE_MODE)->IsCheck());
        EXPECT_FALSE(FindCheckBox(dlg, Dlg::IDC_COLOR_MODE)->IsCheck());
        EXPECT_TRUE(FindSlider(dlg, Dlg::IDC_EXPOSURE)->IsEnable());
        EXPECT_FALSE(dlg.GetPanel().GetItem(Dlg::ITEM_FIRST)->bEnabled);
        EXPECT_FALSE(dlg.GetPanel().GetItem(Dlg::ITEM_SECOND)->bEnabled);
        // The children over their places; the colour buttons halve the panel and show the colour-mode swatches.
        EXPECT_EQ(dlg.GetDlgItem(Dlg::IDC_BAR_PLACE)->m_rectInParent, dlg.GetBlender().m_rectInParent);
        const wxRect rcPanel = dlg.GetDlgItem(Dlg::IDC_PANEL_PLACE)->m_rectInParent;
        EXPECT_EQ(rcPanel, dlg.GetPanel().m_rectInParent);
        EXPECT_EQ(wxRect(rcPanel.width / 2, 0, rcPanel.width / 2, rcPanel.height),
                  dlg.GetPanel().GetItem(Dlg::ITEM_SECOND)->rect);
        const CHalvicImage8& swatch = dlg.GetPanel().GetItem(Dlg::ITEM_FIRST)->imgIcon;
        ASSERT_EQ(30u, swatch.m_nWidth);
        EXPECT_EQ(OpaqueSRGB8(CPixel16(65535, 0, 0)), swatch.GetPixel(15, 5));
        ASSERT_EQ(1u, m_worker.Jobs().size()) << "the opening preview";
        RunPreviews();
        const CGradientFilter::_PARAM_& p = dlg.GetParam();
        EXPECT_EQ(48, p.nSize);
        EXPECT_EQ(1, p.m_nKind);
        EXPECT_DOUBLE_EQ(-1.0, p.m_dExposure);
        EXPECT_EQ(50, p.m_nAmount);
        EXPECT_EQ(0, p.m_nAngle);
        EXPECT_EQ(33, p.m_nStart);
        EXPECT_EQ(66, p.m_nEnd);
        EXPECT_TRUE(SameImages(*RunDirect<CGradientFilter>(Original(), p), Layer()));
    }).Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
}

TEST_F(GradientDlg, ColoursArePickedInColourModeOnlyAndComeBackAfterExposureMode)
{
    const CPixel16 picked(52000, 30000, 1000);
    g_rgPicks = {picked, CPixel16(1, 2, 3, 0)};
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("modes", [&](CSpriteHarness&, CPopupSprite&) {
        RunPreviews();
        // Exposure mode: the colour buttons do nothing.
        size_t nJobs = m_worker.Jobs().size();
        PressColour(dlg, Dlg::ITEM_FIRST);
        EXPECT_EQ(0, g_nAsked);
        EXPECT_EQ(nJobs, m_worker.Jobs().size());
        // Colour mode: the bar takes red and blue, the exposure slider is off and the buttons on.
        ClickMode(dlg, Dlg::IDC_COLOR_MODE);
        EXPECT_FALSE(dlg.IsExposureMode());
        EXPECT_TRUE(SameRGB(CPixel16(65535, 0, 0), dlg.GetBlender().GetColour(0)));
        EXPECT_TRUE(SameRGB(CPixel16(0, 0, 65535), dlg.GetBlender().GetColour(1)));
        EXPECT_FALSE(FindSlider(dlg, Dlg::IDC_EXPOSURE)->IsEnable());
        EXPECT_TRUE(dlg.GetPanel().GetItem(Dlg::ITEM_FIRST)->bEnabled);
        EXPECT_FALSE(FindCheckBox(dlg, Dlg::IDC_EXPOSURE_MODE)->IsCheck());
        EXPECT_TRUE(FindCheckBox(dlg, Dlg::IDC_COLOR_MODE)->IsCheck());
        RunPreviews();
        EXPECT_EQ(0, dlg.GetParam().m_nKind);
        // A pick replaces the first colour; a cancelled picker keeps the second's red, green and blue.
        PressColour(dlg, Dlg::ITEM_FIRST);
        PressColour(dlg, Dlg::ITEM_SECOND);
        EXPECT_EQ(2, g_nAsked);
        EXPECT_TRUE(SameRGB(picked, dlg.GetBlender().GetColour(0)));
        EXPECT_TRUE(SameRGB(CPixel16(0, 0, 65535), dlg.GetBlender().GetColour(1)));
        EXPECT_EQ(OpaqueSRGB8(picked), dlg.GetPanel().GetItem(Dlg::ITEM_FIRST)->imgIcon.GetPixel(15, 5));
        RunPreviews();
        EXPECT_TRUE(SameRGB(picked, dlg.GetParam().m_pxFirst));
        EXPECT_TRUE(SameImages(*RunDirect<CGradientFilter>(Original(), dlg.GetParam()), Layer()));
        // Exposure mode shows black to white; a second click on it keeps the picked colours for colour mode.
        ClickMode(dlg, Dlg::IDC_EXPOSURE_MODE);
        ClickMode(dlg, Dlg::IDC_EXPOSURE_MODE);
        EXPECT_TRUE(dlg.IsExposureMode());
        EXPECT_TRUE(FindCheckBox(dlg, Dlg::IDC_EXPOSURE_MODE)->IsCheck());
        EXPECT_TRUE(SameRGB(CPixel16(0, 0, 0), dlg.GetBlender().GetColour(0)));
        EXPECT_TRUE(SameRGB(CPixel16(65535, 65535, 65535), dlg.GetBlender().GetColour(1)));
        EXPECT_TRUE(SameRGB(picked, dlg.GetColorModeColour(0)));
        ClickMode(dlg, Dlg::IDC_COLOR_MODE);
        EXPECT_TRUE(SameRGB(picked, dlg.GetBlender().GetColour(0)));
        EXPECT_TRUE(SameRGB(CPixel16(0, 0, 65535), dlg.GetBlender().GetColour(1)));
        RunPreviews();
    }).Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
}

TEST_F(GradientDlg, TheSampleShowsTheExposureInItsCheckerAndTheColoursInTheRotationsOrder)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("sample", [&](CSpriteHarness&, CPopupSprite&) {
        RunPreviews();
        const wxRect rc = dlg.GetSampleRect();
        ASSERT_GE(std::min(rc.width, rc.height), 100);
        const int cx = rc.width / 2, cy = rc.height / 2, r = std::min(rc.width, rc.height) / 2 - 5;
        // Two points high in the disc (the first colour, black, at rotation 0), one on a light and one on a dark
        // cell, and a corner outside the disc.
        const int yTop = cy - r * 3 / 4;
        const int xDark = (cx / 10) * 10 + ((cx / 10 + yTop / 10) % 2 == 0 ? 10 : 0) + 2;
        const int xLight = xDark - 10;
        const int nOpacity = 50 * 3 / 2;
        struct CASE
        {
            double dEv;
            int nLight, nDark;
        };
        for (const CASE& c : {CASE{0.0, 220, 100}, CASE{1.0, 255, 200}, CASE{-1.0, 110, 50}})
        {
            SCOPED_TRACE(c.dEv);
            FindSlider(dlg, Dlg::IDC_EXPOSURE)->SetValue(c.dEv, true);
            RunPreviews();
            const auto pSample = dlg.GetSample();
            ASSERT_TRUE(pSample);
            const CHalvicImage8& sample = *pSample;
            ASSERT_EQ(uint32_t(rc.width), sample.m_nWidth);
            EXPECT_EQ(c.nLight * (255 - nOpacity) / 255, sample.GetPixel(xLight, yTop).g);
            EXPECT_EQ(c.nDark * (255 - nOpacity) / 255, sample.GetPixel(xDark, yTop).g);
            EXPECT_EQ(CPixel8(220, 220, 220, 255), sample.GetPixel(1, 1)) << "outside the disc";
        }
        // Colour mode at full amount: red at the top and blue at the bottom at rotation 0, the reverse at 180.
        ClickMode(dlg, Dlg::IDC_COLOR_MODE);
        FindSlider(dlg, Dlg::IDC_AMOUNT)->SetValue(100, true);
        for (int nAngle : {0, 180})
        {
            SCOPED_TRACE(nAngle);
            FindSlider(dlg, Dlg::IDC_ROTATE)->SetValue(nAngle, true);
            RunPreviews();
            const auto pSample = dlg.GetSample();
            ASSERT_TRUE(pSample);
            const CHalvicImage8& sample = *pSample;
            const CPixel8 top = sample.GetPixel(cx, cy - r + 8), bottom = sample.GetPixel(cx, cy + r - 8);
            EXPECT_EQ(nAngle == 0, top.r > top.b);
            EXPECT_EQ(nAngle == 0, bottom.b > bottom.r);
            // Colour mode lays the colour at the amount.
            EXPECT_EQ(OverChecker(cx, cy - r + 8, OpaqueSRGB8(nAngle == 0 ? CPixel16(65535, 0, 0) : CPixel16(0, 0, 65535)),
                                  100),
                      top);
        }
        // The dialog draws the sample over its place.
        dlg.SetRedrawFlag();
        ASSERT_TRUE(dlg.RenderBaseLayer(0));
        EXPECT_EQ(dlg.GetSample()->GetPixel(cx, cy), dlg.m_bmpCavas.GetPixel(rc.x + cx, rc.y + cy));
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(GradientDlg, ABlendShareOfZeroIsAHardEdgeInTheSampleAndTheFilter)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("edge", [&](CSpriteHarness&, CPopupSprite&) {
        ClickMode(dlg, Dlg::IDC_COLOR_MODE);
        FindSlider(dlg, Dlg::IDC_AMOUNT)->SetValue(100, true);
        dlg.GetBlender().SetWeights(50, 0, 50);
        Post(dlg, CRGBBlender::MSG_BLEND_CHANGED, 0, &dlg.GetBlender());
        RunPreviews();
        EXPECT_EQ(50, dlg.GetParam().m_nStart);
        EXPECT_EQ(50, dlg.GetParam().m_nEnd);
        EXPECT_TRUE(SameImages(*RunDirect<CGradientFilter>(Original(), dlg.GetParam()), Layer()));
        // Down the sample's middle column inside the disc: red, then blue, nothing between.
        const auto pSample = dlg.GetSample();
            ASSERT_TRUE(pSample);
            const CHalvicImage8& sample = *pSample;
        const wxRect rc = dlg.GetSampleRect();
        const int cx = rc.width / 2, cy = rc.height / 2, r = std::min(rc.width, rc.height) / 2 - 5;
        const CPixel8 red = OpaqueSRGB8(CPixel16(65535, 0, 0)), blue = OpaqueSRGB8(CPixel16(0, 0, 65535));
        for (int y = cy - r + 3; y < cy + r - 3; ++y)
            ASSERT_TRUE(sample.GetPixel(cx, y) == OverChecker(cx, y, red, 100) ||
                        sample.GetPixel(cx, y) == OverChecker(cx, y, blue, 100))
                << y;
        EXPECT_EQ(OverChecker(cx, cy - 2, red, 100), sample.GetPixel(cx, cy - 2));
        EXPECT_EQ(OverChecker(cx, cy + 2, blue, 100), sample.GetPixel(cx, cy + 2));
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(GradientDlg, ApplyRestoresTheDefaultsAndCancelGivesTheLayerBack)
{
    g_rgPicks = {CPixel16(10000, 50000, 20000)};
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    const size_t nSteps = StepCount();
    CHalvicImage16 applied;
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("change",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        ClickMode(dlg, Dlg::IDC_COLOR_MODE);
                                        PressColour(dlg, Dlg::ITEM_FIRST);
                                        FindSlider(dlg, Dlg::IDC_ROTATE)->SetValue(90, true);
                                        dlg.GetBlender().SetWeights(10, 60, 30);
                                        RunPreviews();
                                        ASSERT_TRUE(applied.DuplicateFrom(&Layer()));
                                    })
                                .Click(CDialogSprite::ID_APPLY)
                                .Do("applied", [&](CSpriteHarness&, CPopupSprite&) {
                                    RunPreviews();
                                    EXPECT_TRUE(dlg.IsApplied());
                                    EXPECT_TRUE(SameImages(applied, dlg.GetInputCopy()));
                                    EXPECT_TRUE(dlg.IsExposureMode());
                                    EXPECT_EQ(0, FindSlider(dlg, Dlg::IDC_EXPOSURE)->GetRawValue());
                                    EXPECT_EQ(50, FindSlider(dlg, Dlg::IDC_AMOUNT)->GetRawValue());
                                    EXPECT_EQ(0, FindSlider(dlg, Dlg::IDC_ROTATE)->GetRawValue());
                                    EXPECT_EQ(33, dlg.GetBlender().GetRed());
                                    EXPECT_EQ(33, dlg.GetBlender().GetGreen());
                                    EXPECT_TRUE(SameRGB(CPixel16(65525, 65525, 65525), dlg.GetBlender().GetColour(1)));
                                    EXPECT_TRUE(SameRGB(CPixel16(65535, 0, 0), dlg.GetColorModeColour(0)));
                                    EXPECT_DOUBLE_EQ(0.0, dlg.GetParam().m_dExposure);
                                    EXPECT_TRUE(SameImages(*RunDirect<CGradientFilter>(applied, dlg.GetParam()),
                                                           Layer()));
                                })
                                .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
    EXPECT_EQ(nSteps, StepCount());
}

TEST_F(GradientDlg, OKRecordsStep31WithTheLastPreviewsRecordThatReplaysAndUndoes)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    const size_t nSteps = StepCount();
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("set",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        FindSlider(dlg, Dlg::IDC_EXPOSURE)->SetValue(0.6, true);
                                        FindSlider(dlg, Dlg::IDC_ROTATE)->SetValue(30, true);
                                        RunPreviews();
                                    })
                                .Click(CDialogSprite::ID_OK));
    ASSERT_EQ(nSteps + 1, StepCount());
    const HIS_HEAD& head = LastStep();
    EXPECT_EQ(std::wstring(Str(Dlg::STEP_KEY)), head.szName);
    EXPECT_EQ(Dlg::STEP_ID, head.nParamType);
    EXPECT_EQ(1, head.bAutomation);
    ASSERT_EQ(48, head.nParamLen);
    EXPECT_EQ(0, head.GetParam()[2]) << "the bytes after the size are 0";
    EXPECT_EQ(0, head.GetParam()[3]);
    CGradientFilter::_PARAM_ recorded;
    std::memcpy(&recorded, head.GetParam(), sizeof(recorded));
    EXPECT_EQ(0, std::memcmp(&recorded, &dlg.GetParam(), sizeof(recorded)));
    EXPECT_DOUBLE_EQ(0.6, recorded.m_dExposure);
    EXPECT_EQ(30, recorded.m_nAngle);
    EXPECT_TRUE(SameImages(*RunDirect<CGradientFilter>(Original(), recorded), Layer()));
    auto pReplayed = Replay(Original(), head);
    ASSERT_TRUE(pReplayed);
    EXPECT_TRUE(SameImages(*pReplayed, Layer()));
    ExpectUndoRestoresTheOpenedLayer();
}

TEST_F(GradientDlg, ALayoutWithoutTheBarsPlaceOrASkinWithoutTheHandlePictureKeepsItShut)
{
    auto expectShut = [&](const wchar_t* pszLayout, const char* pszWhat) {
        SCOPED_TRACE(pszWhat);
        Dlg dlg;
        ASSERT_TRUE(dlg.Create(pszLayout, wxRect()));
        EXPECT_EQ(0, m_env.m_h.RunModal(dlg, CModalScript().Click(CDialogSprite::ID_CANCEL)));
        EXPECT_TRUE(m_worker.Jobs().empty());
        EXPECT_TRUE(SameImages(Original(), Layer()));
        EXPECT_EQ(1u, StepCount());
    };
    {
        EffectDialogTestKit::CSkinFolder skin(m_env.m_dir.File("noskin/"), "rgbblend.png");
        expectShut(Dlg::LAYOUT_NAME, "no handle picture");
    }
    m_env.WriteLayout("IDD_DLG_GRADIENT_NO_BAR",
                      [] {
                          std::string sz = EffectDialogTestKit::ShrunkLayout(
                              "IDD_DLG_GRADIENT", R"(name="IDD_DLG_GRADIENT")", R"(name="IDD_DLG_GRADIENT_NO_BAR")");
                          const size_t n = sz.find(R"(name="1168")");
                          sz.replace(n, 11, R"(name="1169")");
                          return sz;
                      }());
    expectShut(L"IDD_DLG_GRADIENT_NO_BAR", "no bar place");
}
} // namespace
