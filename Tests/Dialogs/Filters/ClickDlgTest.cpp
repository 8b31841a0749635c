// The click dialogs on the headless window with a hand-stepped worker: they open with the before view alone in
// click-feedback mode, the pick cursor, their tip and title and no preview; the disc sample against the rule computed
// here (the clicked pixel at radius 1, outside pixels as transparent black at a border, all zero over transparency
// or beyond the picture); the radius for a view ratio (0 or below counts as 1, 0.25 gives the metering 64); a click
// previews, the first success shows the views side by side; an all-zero sample previews the automatic white balance
// and no metering; OK records a layer step titled by the key's text, id 0, no record, not replayable, and undo gives
// the layer back; Cancel after a preview and an Apply gives the opened layer back.
#include "Src/Dialogs/Filters/ClickDlg.h"

#include <cmath>
#include <vector>

#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Src/Dialogs/Filters/PickCursor.h"
#include "Tests/Dialogs/Filters/AdjustDialogTestKit.h"

using namespace AdjustDialogTestKit;

namespace
{
// The mean of the disc as the rule gives it, pixel by pixel with the distance in floating point.
CPixel16 DiscMean(const CHalvicImage16& image, wxPoint p, int nRadius)
{
    // A radius of 0 or -3 becomes 1 here, so those cases expect the same single pixel as radius 1.
    const int r = std::max(nRadius, 1);
    double rgSum[4] = {0, 0, 0, 0};
    double nCount = 0;
    // The box leaves out column p.x + r and row p.y + r, since a pixel there is at least r away
    // and would fail the strict distance test anyway. With r = 1 the box holds four pixels, and
    // only the clicked one, at distance 0, passes.
    for (int y = p.y - r; y <= p.y + r - 1; ++y)
        for (int x = p.x - r; x <= p.x + r - 1; ++x)
        {
            if (!(std::sqrt(double(x - p.x) * (x - p.x) + double(y - p.y) * (y - p.y)) < r))
                continue;
            // Counted before the bounds test, so a pixel outside the picture adds nothing to the
            // sums but still weighs in the divisor. With half of an opaque disc outside, the mean
            // opacity is 65535 / 2, cut to 32767.
            ++nCount;
            if (x < 0 || y < 0 || x >= int(image.m_nWidth) || y >= int(image.m_nHeight))
                continue;
            const CPixel16 px = image.GetPixel(x, y);
            rgSum[0] += px.r;
            rgSum[1] += px.g;
            rgSum[2] += px.b;
            rgSum[3] += px.a;
        }
    // Each channel is averaged on its own, without weighting by opacity, so a transparent pixel
    // still contributes its stored colour. The floor gives the same cut as an integer division.
    const auto mean = [&](int i) { return static_cast<uint16_t>(std::floor(rgSum[i] / nCount)); };
    // A mean opacity that is cut to 0 clears the colours as well, even where the transparent
    // pixels hold colour values.
    if (nCount == 0 || mean(3) == 0)
        return CPixel16(0, 0, 0, 0);
    return CPixel16(mean(0), mean(1), mean(2), mean(3));
}

// Packs a picture position into one number, as a click notification carries it: x plus y times the
// factor. The two can only be told apart again while x is not negative and stays below the factor.
uint64_t Packed(wxPoint p)
{
    return static_cast<uint64_t>(p.x) + static_cast<uint64_t>(p.y) * CSPicView::CLICK_Y_FACTOR;
}

// Records the cursors asked for; gives none (building one needs a display).
class CRecordingLoader
{
public:
    CRecordingLoader()
    {
        // The global application keeps this lambda, which holds a pointer to the recorder. The
        // recorder therefore has to exist before a dialog asks for its cursor, and it must not be
        // copied or moved while it is installed.
        g_App.m_Resource.SetCursorLoader([this](const char* const* rgszXpm, int nHotX, int nHotY) {
            m_rgLoads.push_back({rgszXpm, wxPoint(nHotX, nHotY)});
            return wxCursor();
        });
    }
    // Removes the lambda from the global application, which would otherwise call into a destroyed
    // recorder in a later test.
    ~CRecordingLoader() { g_App.m_Resource.SetCursorLoader(nullptr); }
    struct LOAD
    {
        // Only the address is kept, not the picture data, so the comparison with PickCursorXpm()
        // is one of identity.
        const char* const* rgszXpm;
        wxPoint hot;
    };
    std::vector<LOAD> m_rgLoads;
};

class ClickDlgTest : public CAdjustDialogTest
{
protected:
    using CAdjustDialogTest::CAdjustDialogTest;
    // Sends the notification with the before view as its sender, then pumps so that the dialog has
    // handled it on return. p is in picture pixels. A preview that the click asks for is queued by
    // then but not computed; that takes RunPreviews().
    void Click(CClickDlg& dlg, wxPoint p)
    {
        dlg.PostMessage(CSPicView::MSG_PICVIEW_NOTIFY, CSPicView::PICVIEW_CLICKED, static_cast<int64_t>(Packed(p)),
                        &dlg.GetBeforeView());
        m_env.m_h.Pump();
    }
};

// A layer whose left half is fully transparent.
class ClickDlgHalfClearTest : public ClickDlgTest
{
protected:
    ClickDlgHalfClearTest() : ClickDlgTest(HalfClear()) {}
    // Static because its result is the argument for the base class constructor and is needed
    // before the fixture object exists.
    static std::unique_ptr<CHalvicImage16> HalfClear()
    {
        auto p = TestImages::Noise16(LAYER_WIDTH, LAYER_HEIGHT, LAYER_SEED);
        // Only the opacity is cleared and the noise colours stay. An all-zero sample from this
        // half thus proves the opacity rule, not just that the pixels were black.
        for (uint32_t y = 0; y < p->m_nHeight; ++y)
            for (uint32_t x = 0; x < p->m_nWidth / 2; ++x)
                p->GetBuffer(x, y)->a = 0;
        return p;
    }
};

template <class TDlg>
void ExpectOpening(TDlg& dlg, const CRecordingLoader& loader, const char* pszTitleKey, const char* pszTipKey)
{
    EXPECT_EQ(CFilterDialog::VIEW_BEFORE, dlg.GetViewMode());
    EXPECT_TRUE(dlg.GetBeforeView().IsClickFeedbackMode());
    // Asserted because back() on an empty vector is undefined. A failed assertion leaves this
    // helper only, and the calling script goes on to its next step.
    ASSERT_FALSE(loader.m_rgLoads.empty());
    EXPECT_EQ(PickCursorXpm(), loader.m_rgLoads.back().rgszXpm);
    EXPECT_EQ(wxPoint(16, 15), loader.m_rgLoads.back().hot);
    EXPECT_EQ(std::wstring(Str(pszTitleKey)), dlg.GetTitle());
    auto* pTip = dynamic_cast<CSStaticText*>(dlg.GetDlgItem(CClickDlg::IDC_TIP));
    ASSERT_TRUE(pTip);
    EXPECT_EQ(std::wstring(Str(pszTipKey)), dlg.GetTip());
}

TEST_F(ClickDlgTest, BothOpenWithTheBeforeViewAloneThePickCursorTheirTipAndTitleAndNoPreview)
{
    CRecordingLoader loader;
    {
        // The inner block destroys this dialog before the next one is built, while the recorder
        // outlives both.
        CWBDlg dlg;
        ASSERT_TRUE(dlg.Create(CClickDlg::LAYOUT_NAME, wxRect()));
        m_env.m_h.RunModal(dlg, CModalScript().Frames(3).Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
            ExpectOpening(dlg, loader, "WhiteBalance", "WBTip");
        }).Click(CDialogSprite::ID_CANCEL));
    }
    CSpotMeteringDlg dlg;
    ASSERT_TRUE(dlg.Create(CClickDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Frames(3).Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        ExpectOpening(dlg, loader, "SpotMetering", "SpotMeteringTip");
    }).Click(CDialogSprite::ID_CANCEL));
    // The worker belongs to the fixture, so its empty job list speaks for both dialogs at once.
    EXPECT_TRUE(m_worker.Jobs().empty());
    EXPECT_TRUE(SameImages(Original(), Layer()));
}

// The radius is the scale divided by the ratio, cut to a whole number and held between 1 and the
// maximum: 1 / 0.3 = 3.33 gives 3, 16 / 100 = 0.16 gives 1, and 16 / 1e-12 would not even fit an
// int and gives the maximum. At scale 16 a ratio of -2 or NaN expects radius 1, not the 16 that a
// ratio of 1 gives.
TEST(ClickDlgRadius, TheRatioDividesTheScaleAndARatioOfZeroOrBelowCountsAsOne)
{
    const struct
    {
        double dScale, dRatio;
        int nRadius;
    } rgCases[] = {
        {1.0, 1.0, 1},   {1.0, 2.0, 1},  {1.0, 0.5, 2},       {1.0, 0.3, 3}, {16.0, 0.25, 64},
        {16.0, 1.0, 16}, {16.0, 4.0, 4}, {16.0, 100.0, 1},    {1.0, 0.0, 1}, {16.0, -2.0, 1},
        {16.0, NAN, 1},  {16.0, 1e-12, CClickDlg::MAX_SAMPLE_RADIUS},
    };
    for (const auto& c : rgCases)
        EXPECT_EQ(c.nRadius, CClickDlg::SampleRadius(c.dScale, c.dRatio)) << c.dScale << " / " << c.dRatio;
}

TEST_F(ClickDlgHalfClearTest, TheSampleIsTheDiscMeanWithOutsidePixelsAsTransparentBlack)
{
    CWBDlg dlg;
    ASSERT_TRUE(dlg.Create(CClickDlg::LAYOUT_NAME, wxRect()));
    const struct
    {
        wxPoint p;
        int nRadius;
    } rgCases[] = {
        {{30, 10}, 1},  {{30, 10}, 0}, {{30, 10}, -3}, // the clicked pixel alone
        {{30, 10}, 5},  {{39, 23}, 4}, {{39, 0}, 64},  // a border darkens the sample and lowers its opacity
        {{5, 5}, 3},                                   // transparency only: all zero
        {{20, 12}, 6},                                 // half clear
        {{500, 300}, 16}, {{65535, 65535}, 64},        // beyond the picture: all zero
    };
    m_env.m_h.RunModal(dlg, CModalScript().Do("samples", [&](CSpriteHarness&, CPopupSprite&) {
        for (const auto& c : rgCases)
        {
            SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " r " << c.nRadius);
            // The expected value is worked out from the layer as it was opened, by the slow
            // floating-point rule above, so the dialog's own sampling is checked against a
            // separate computation.
            const CPixel16 expected = DiscMean(Original(), c.p, c.nRadius);
            const CPixel16 sample = dlg.GetSourceSample(c.p, c.nRadius);
            EXPECT_EQ(expected.r, sample.r);
            EXPECT_EQ(expected.g, sample.g);
            EXPECT_EQ(expected.b, sample.b);
            EXPECT_EQ(expected.a, sample.a);
        }
        // These last checks do without DiscMean: the sample has to equal the raw pixel, and a disc
        // over the border has to lose opacity. They would still fail if the helper and the dialog
        // shared the same mistake.
        const CPixel16 one = dlg.GetSourceSample({30, 10}, 1);
        const CPixel16 px = Original().GetPixel(30, 10);
        EXPECT_TRUE(one.r == px.r && one.g == px.g && one.b == px.b && one.a == px.a);
        EXPECT_LT(dlg.GetSourceSample({39, 23}, 4).a, 65535) << "the outside lowers the opacity";
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(ClickDlgTest, AWhiteBalanceClickPreviewsTheClickedColourThenShowsBothViewsAndOKRecordsAPlainStep)
{
    CWBDlg dlg;
    ASSERT_TRUE(dlg.Create(CClickDlg::LAYOUT_NAME, wxRect()));
    const size_t nSteps = StepCount();
    // Declared outside the script because the checks after the dialog has closed need the same
    // sample for their direct run.
    CPixel16 sample;
    m_env.m_h.RunModal(dlg, CModalScript().Do("click", [&](CSpriteHarness&, CPopupSprite&) {
        // The radius is taken from the view's present ratio, so the test does not depend on the
        // opening zoom. A ratio of 0.5 would give 2.
        const int nRadius = CClickDlg::SampleRadius(1.0, dlg.GetBeforeView().GetRatio());
        Click(dlg, {12, 7});
        ASSERT_EQ(1u, m_worker.Jobs().size());
        sample = DiscMean(Original(), {12, 7}, nRadius);
        // For the white balance the fourth channel of the parameter carries a mode instead of an
        // opacity, so the mean opacity is replaced before comparing.
        sample.a = WHITE_BALANCE_GIVEN;
        EXPECT_EQ(sample, dlg.GetSample());
        // The job is queued but the hand-stepped worker has not run it, so the view mode must not
        // have changed yet. It changes with the result, not with the click.
        EXPECT_EQ(CFilterDialog::VIEW_BEFORE, dlg.GetViewMode());
        RunPreviews();
        EXPECT_EQ(CFilterDialog::VIEW_SIDE_BY_SIDE, dlg.GetViewMode()) << "after the first success";
        EXPECT_TRUE(SameImages(*RunDirect<CWhiteBalance>(Original(), sample), Layer()));
    }).Click(CDialogSprite::ID_OK));
    ASSERT_EQ(nSteps + 1, StepCount());
    const HIS_HEAD& head = LastStep();
    EXPECT_EQ(std::wstring(Str("WhiteBalance")), head.szName);
    EXPECT_EQ(0, head.nParamType);
    EXPECT_EQ(0, head.nParamLen);
    EXPECT_EQ(0, head.bAutomation);
    EXPECT_TRUE(SameImages(*RunDirect<CWhiteBalance>(Original(), sample), Layer()));
    // Comes last because it takes the layer back, and the comparison above needs the layer with
    // the result still in it.
    ExpectUndoRestoresTheOpenedLayer();
}

TEST_F(ClickDlgHalfClearTest, AnAllZeroSamplePreviewsTheAutomaticWhiteBalanceAndNoMetering)
{
    {
        CWBDlg dlg;
        ASSERT_TRUE(dlg.Create(CClickDlg::LAYOUT_NAME, wxRect()));
        m_env.m_h.RunModal(dlg, CModalScript().Do("click on clear", [&](CSpriteHarness&, CPopupSprite&) {
            // (3, 3) lies in the cleared half. As long as the disc stays left of the middle its
            // mean opacity is 0, because pixels beyond the border count as transparent too.
            Click(dlg, {3, 3});
            ASSERT_EQ(1u, m_worker.Jobs().size());
            EXPECT_EQ(CPixel16(0, 0, 0, WHITE_BALANCE_AUTOMATIC), dlg.GetSample());
            RunPreviews();
            EXPECT_TRUE(SameImages(*RunDirect<CWhiteBalance>(Original(), CPixel16(0, 0, 0, 0)), Layer()));
        }).Click(CDialogSprite::ID_CANCEL));
    }
    CSpotMeteringDlg dlg;
    ASSERT_TRUE(dlg.Create(CClickDlg::LAYOUT_NAME, wxRect()));
    // The job of the white balance dialog above is still in the shared worker's list, so the test
    // compares against this count and not against zero.
    const size_t nJobs = m_worker.Jobs().size();
    m_env.m_h.RunModal(dlg, CModalScript().Do("click on clear and beyond", [&](CSpriteHarness&, CPopupSprite&) {
        Click(dlg, {3, 3});
        // A click beyond the picture gives the same all-zero sample as one on transparency, and
        // metering must ignore both. The white balance can fall back to its automatic mode, but
        // metering has no such substitute.
        Click(dlg, {900, 900});
        EXPECT_EQ(nJobs, m_worker.Jobs().size()) << "no metering without a reference";
        EXPECT_EQ(CFilterDialog::VIEW_BEFORE, dlg.GetViewMode());
    }).Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
}

TEST_F(ClickDlgTest, SpotMeteringAtAQuarterSamplesADiscOfRadius64AndRecordsAPlainStep)
{
    CSpotMeteringDlg dlg;
    ASSERT_TRUE(dlg.Create(CClickDlg::LAYOUT_NAME, wxRect()));
    CPixel16 sample;
    m_env.m_h.RunModal(dlg, CModalScript().Do("quarter", [&](CSpriteHarness&, CPopupSprite&) {
        // Set before the click because the disc's radius follows the ratio at that moment. This is
        // the 16 / 0.25 = 64 case of the radius test, now through the dialog and its view.
        dlg.GetBeforeView().SetRatio(0.25);
        // Asserted because the expected 64 holds only if the view has really accepted this ratio.
        ASSERT_DOUBLE_EQ(0.25, dlg.GetBeforeView().GetRatio());
        EXPECT_EQ(64, dlg.RadiusForRatio(CSpotMeteringDlg::RADIUS_SCALE));
        Click(dlg, {20, 12});
        // Unlike for the white balance, the mean opacity stays in the sample and is handed to the
        // algorithm as it is.
        sample = DiscMean(Original(), {20, 12}, 64);
        EXPECT_EQ(sample, dlg.GetSample());
        RunPreviews();
        EXPECT_EQ(CFilterDialog::VIEW_SIDE_BY_SIDE, dlg.GetViewMode());
        EXPECT_TRUE(SameImages(*RunDirect<CSpotMetering>(Original(), sample), Layer()));
    }).Click(CDialogSprite::ID_OK));
    const HIS_HEAD& head = LastStep();
    EXPECT_EQ(std::wstring(Str("SpotMetering")), head.szName);
    EXPECT_EQ(0, head.nParamType);
    EXPECT_EQ(0, head.nParamLen);
    EXPECT_EQ(0, head.bAutomation);
    ExpectUndoRestoresTheOpenedLayer();
}

TEST_F(ClickDlgTest, CancelAfterAPreviewAndAnApplyGivesTheOpenedLayerBack)
{
    CWBDlg dlg;
    ASSERT_TRUE(dlg.Create(CClickDlg::LAYOUT_NAME, wxRect()));
    const size_t nSteps = StepCount();
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("click",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        Click(dlg, {10, 10});
                                        RunPreviews();
                                    })
                                .Click(CDialogSprite::ID_APPLY)
                                .Do("again", [&](CSpriteHarness&, CPopupSprite&) {
                                    // Apply leaves the dialog open, so a second click can preview
                                    // on top of the applied state. Cancel then has to go back past
                                    // both, to the opened layer.
                                    EXPECT_TRUE(dlg.IsApplied());
                                    Click(dlg, {30, 5});
                                    RunPreviews();
                                })
                                .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
    // After Cancel the applied change must not remain as a step in the history either.
    EXPECT_EQ(nSteps, StepCount());
}
} // namespace
