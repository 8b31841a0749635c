// The hue, saturation and brightness curves dialog on the headless window with a hand-stepped worker: it opens on the
// saturation channel with 13 neutral points and neutral curves, whose preview leaves the photo as it was within the
// round trip through HSL; an edited hue curve previews as a direct run of the curves and the worker reads its own
// copy of them; each channel keeps its points; only the commands 205 to 207 change the channel; OK without edits
// records 396 samples of 32768, OK after an edit the sample blocks of the curves, which replay within the blocks'
// error and which undo takes back; a pick on a black or clear area shows neither swatch nor marker, a real pick puts
// the marker at its hue; Apply makes the curves neutral and the next step is not replayable, and Cancel gives the
// layer back; a layout without the box's, the panel's or the channel button's place keeps it shut.
#include "Src/Dialogs/Filters/HSBCurveDlg.h"

#include <cstdlib>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Src/Brush/PixelSample.h"
#include "Src/Dialogs/Filters/FilterControls.h"
#include "Tests/Dialogs/Filters/AdjustDialogTestKit.h"
#include "Tests/Dialogs/Filters/EffectDialogTestKit.h"

using namespace AdjustDialogTestKit;

namespace
{
using Dlg = CHSBCurveDlg;
constexpr size_t LEVELS = 65536;
// The neutral curves change a component by at most this much: the round trip through 16-bit HSL (measured 6).
constexpr int MAX_ROUND_TRIP_ERROR = 6;
// The scheme runner rebuilds each curve from 132 samples, straight between them: the edited curves below come back
// within this many levels (measured 91, where a smooth curve bends most between two samples 512 hues apart), and
// against the dialog's own result on the noise layer the replay moves a component by at most this much (measured
// 745: a hue that turns 91 levels further moves a saturated colour's components by up to six times that).
constexpr int MAX_CURVE_ERROR = 100;
constexpr int MAX_REPLAY_ERROR = 800;

int LargestDifference(const CHalvicImage16& a, const CHalvicImage16& b)
{
    int nMax = 0;
    for (uint32_t i = 0; i < a.m_nTotalPixel && i < b.m_nTotalPixel; ++i)
        nMax = std::max({nMax, std::abs(a.m_pBits[i].r - b.m_pBits[i].r), std::abs(a.m_pBits[i].g - b.m_pBits[i].g),
                         std::abs(a.m_pBits[i].b - b.m_pBits[i].b), std::abs(a.m_pBits[i].a - b.m_pBits[i].a)});
    return nMax;
}

// CHSBCurve run on the calling thread with the curves.
std::unique_ptr<CHalvicImage16> RunCurves(const CHalvicImage16& source, const uint16_t* pCurves)
{
    auto pParam = std::make_unique<CHSBCurve::_PARAM_>();
    std::copy(pCurves, pCurves + 3 * LEVELS, pParam->rgCurve);
    CHSBCurve algorithm;
    auto pResult = std::make_unique<CHalvicImage16>();
    algorithm.m_pSrcImage = const_cast<CHalvicImage16*>(&source);
    algorithm.m_pDstImage = pResult.get();
    algorithm.m_pParam = pParam.get();
    return algorithm.DoAlgorithm() ? std::move(pResult) : nullptr;
}

class HSBCurveDlg : public CAdjustDialogTest
{
protected:
    explicit HSBCurveDlg(std::unique_ptr<CHalvicImage16> pLayer = nullptr) : CAdjustDialogTest(std::move(pLayer)) {}

    void Post(Dlg& dlg, uint32_t nMessage, uint64_t wParam, int64_t lParam = 0, CMessageSprite* pFrom = nullptr)
    {
        dlg.PostMessage(nMessage, wParam, lParam, pFrom);
        m_env.m_h.Pump();
    }
    void Channel(Dlg& dlg, int nChannel) { Post(dlg, MSG_MENU_COMMAND, uint64_t(200 + nChannel)); }
    // The user drags point nIndex of the shown channel to level y and lets go.
    void Edit(Dlg& dlg, int nIndex, int y)
    {
        CHSBCurveBox& box = dlg.GetCurveBox();
        const wxRect rc = box.GetCurveArea();
        box.AdjustPoint(nIndex, wxPoint(rc.x, rc.y + rc.height - int(int64_t(rc.height) * y / 65535)));
        Post(dlg, MSG_CURVE_CHANGED, 0, 0, &box);
    }
    static std::wstring ChannelText(Dlg& dlg) { return std::wstring(dlg.GetChannelButton()->GetText()); }
    static bool AllNeutral(const uint16_t* pCurves)
    {
        return std::all_of(pCurves, pCurves + 3 * LEVELS, [](uint16_t v) { return v == 32768; });
    }
};

TEST_F(HSBCurveDlg, OpensOnSaturationWithThirteenNeutralPointsAndANeutralPreview)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Frames(2).Do("opened", [&](CSpriteHarness&, CPopupSprite&) {
        CHSBCurveBox& box = dlg.GetCurveBox();
        EXPECT_EQ(CHSBCurveBox::CHANNEL_SATURATION, box.m_nChannel);
        EXPECT_EQ(std::wstring(Str("dlgSat")), ChannelText(dlg));
        EXPECT_EQ(dlg.GetDlgItem(Dlg::IDC_CURVE_PLACE)->m_rectInParent, box.m_rectInParent);
        EXPECT_EQ(dlg.GetDlgItem(Dlg::IDC_PICK_PLACE)->m_rectInParent, dlg.GetPicker().GetPanel().m_rectInParent);
        EXPECT_EQ(Dlg::ID_PICK_PANEL, dlg.GetPicker().GetPanel().m_nID);
        ASSERT_TRUE(dlg.GetPicker().GetPanel().GetItem(Dlg::ITEM_PICK));
        const int rgX[13] = {0, 5461, 10922, 16384, 21845, 27306, 32768, 38229, 43690, 49152, 54613, 60074, 65535};
        ASSERT_EQ(13u, box.m_rgPoints.size());
        for (int j = 0; j < 13; ++j)
        {
            EXPECT_EQ(rgX[j], box.m_rgPoints[size_t(j)].x) << j;
            EXPECT_EQ(32768, box.m_rgPoints[size_t(j)].y) << j;
            EXPECT_EQ(CCurveBox::POINT_VERTICAL, box.m_rgPoints[size_t(j)].nKind) << j;
        }
        EXPECT_TRUE(box.m_bSmooth);
        EXPECT_TRUE(AllNeutral(dlg.GetCurves()));
        EXPECT_EQ(dlg.GetCurves(), box.m_pCompanion);
        // The opening preview: the neutral curves leave the photo as it was, within the round trip through HSL.
        ASSERT_EQ(1u, m_worker.Jobs().size());
        RunPreviews();
        const int nError = LargestDifference(Original(), Layer());
        std::printf("neutral round trip: largest difference %d\n", nError);
        EXPECT_LE(nError, MAX_ROUND_TRIP_ERROR);
        EXPECT_TRUE(SameImages(*RunCurves(Original(), dlg.GetCurves()), Layer()));
        // Reset previews again.
        Post(dlg, MSG_BUTTON_CLICKED, Dlg::IDC_RESET);
        ASSERT_TRUE(m_worker.IsBusy());
        RunPreviews();
    }).Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
}

TEST_F(HSBCurveDlg, AnEditedHueCurvePreviewsAsADirectRunOnItsOwnCopyAndEachChannelKeepsItsPoints)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("edit", [&](CSpriteHarness&, CPopupSprite&) {
        RunPreviews();
        Channel(dlg, CHSBCurveBox::CHANNEL_HUE);
        EXPECT_EQ(std::wstring(Str("dlgHue")), ChannelText(dlg));
        EXPECT_FALSE(m_worker.IsBusy()) << "a channel change alone previews nothing";
        Edit(dlg, 0, 45000);
        CHSBCurveBox& box = dlg.GetCurveBox();
        EXPECT_EQ(box.m_rgPoints[0].y, box.m_rgPoints[12].y);
        const int nHueLevel = box.m_rgPoints[0].y;
        ASSERT_TRUE(m_worker.IsBusy());
        // The curve went into the hue table alone; the running job reads its own copy.
        EXPECT_TRUE(std::equal(box.m_rgCurve.begin(), box.m_rgCurve.end(), dlg.GetCurves()));
        EXPECT_TRUE(std::all_of(dlg.GetCurves() + LEVELS, dlg.GetCurves() + 3 * LEVELS,
                                [](uint16_t v) { return v == 32768; }));
        ASSERT_TRUE(dlg.GetPreviewCurves());
        EXPECT_NE(static_cast<const void*>(dlg.GetCurves()), static_cast<const void*>(dlg.GetPreviewCurves()));
        EXPECT_TRUE(std::equal(dlg.GetCurves(), dlg.GetCurves() + 3 * LEVELS, dlg.GetPreviewCurves()->rgCurve));
        RunPreviews();
        EXPECT_TRUE(SameImages(*RunCurves(Original(), dlg.GetCurves()), Layer()));
        EXPECT_FALSE(SameImages(Original(), Layer())) << "the hues turned";
        // Hue -> lightness -> hue: the hue points where they were left; the lightness points neutral.
        Channel(dlg, CHSBCurveBox::CHANNEL_LIGHTNESS);
        EXPECT_EQ(std::wstring(Str("dlgLumin")), ChannelText(dlg));
        EXPECT_EQ(32768, box.m_rgPoints[0].y);
        EXPECT_EQ(nHueLevel, dlg.GetStoredPoints(CHSBCurveBox::CHANNEL_HUE)[0].y);
        Channel(dlg, CHSBCurveBox::CHANNEL_HUE);
        EXPECT_EQ(nHueLevel, box.m_rgPoints[0].y);
        EXPECT_EQ(nHueLevel, box.m_rgPoints[12].y);
        EXPECT_EQ(32768, box.m_rgPoints[6].y);
        // Other commands change nothing.
        for (uint64_t nCommand : {200u, 204u, 208u, 1206u})
            Post(dlg, MSG_MENU_COMMAND, nCommand);
        EXPECT_EQ(CHSBCurveBox::CHANNEL_HUE, box.m_nChannel);
        EXPECT_EQ(std::wstring(Str("dlgHue")), ChannelText(dlg));
    }).Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(Original(), Layer()));
}

TEST_F(HSBCurveDlg, OKWithoutEditsRecordsThreeNeutralBlocks)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    const size_t nSteps = StepCount();
    m_env.m_h.RunModal(dlg, CModalScript().Frames(2).Do("run", [&](CSpriteHarness&, CPopupSprite&) {
        RunPreviews();
    }).Click(CDialogSprite::ID_OK));
    ASSERT_EQ(nSteps + 1, StepCount());
    const std::vector<uint16_t> rgNeutral(3 * LEVELS, 32768);
    EXPECT_TRUE(SameImages(*RunCurves(Original(), rgNeutral.data()), Layer()));
    const HIS_HEAD& head = LastStep();
    EXPECT_EQ(std::wstring(Str(Dlg::STEP_KEY)), head.szName);
    EXPECT_EQ(Dlg::STEP_ID, head.nParamType);
    ASSERT_EQ(792, head.nParamLen);
    for (int i = 0; i < 396; ++i)
    {
        uint16_t v = 0;
        std::memcpy(&v, head.GetParam() + 2 * i, 2);
        ASSERT_EQ(32768, v) << i;
    }
}

TEST_F(HSBCurveDlg, OKRecordsTheCurvesBlocksWhichReplayWithinTheirErrorAndUndo)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    const size_t nSteps = StepCount();
    std::vector<uint16_t> rgCurves;
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("edit",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        Channel(dlg, CHSBCurveBox::CHANNEL_HUE);
                                        Edit(dlg, 4, 40000);
                                        Channel(dlg, CHSBCurveBox::CHANNEL_SATURATION);
                                        Edit(dlg, 8, 50000);
                                        Channel(dlg, CHSBCurveBox::CHANNEL_LIGHTNESS);
                                        Edit(dlg, 12, 20000);
                                        RunPreviews();
                                        rgCurves.assign(dlg.GetCurves(), dlg.GetCurves() + 3 * LEVELS);
                                    })
                                .Click(CDialogSprite::ID_OK));
    ASSERT_EQ(nSteps + 1, StepCount());
    const HIS_HEAD& head = LastStep();
    EXPECT_EQ(1, head.bAutomation);
    ASSERT_EQ(792, head.nParamLen);
    const std::vector<uint8_t> rgExpected = MakeHSBCurveStepRecord(rgCurves.data());
    EXPECT_EQ(0, std::memcmp(rgExpected.data(), head.GetParam(), 792));
    EXPECT_TRUE(SameImages(*RunCurves(Original(), rgCurves.data()), Layer()));
    // The curves the record gives back lie close to the dialog's, and so does the replay's result.
    std::vector<uint16_t> rgRebuilt(3 * LEVELS);
    ASSERT_TRUE(ReadHSBCurveStepRecord(head.GetParam(), 792, rgRebuilt.data()));
    int nCurveError = 0;
    for (size_t i = 0; i < rgRebuilt.size(); ++i)
        nCurveError = std::max(nCurveError, std::abs(int(rgRebuilt[i]) - int(rgCurves[i])));
    auto pReplayed = Replay(Original(), head);
    ASSERT_TRUE(pReplayed);
    const int nError = LargestDifference(*pReplayed, Layer());
    std::printf("HSB curve replay: curves within %d, pixels within %d\n", nCurveError, nError);
    EXPECT_LE(nCurveError, MAX_CURVE_ERROR);
    EXPECT_LE(nError, MAX_REPLAY_ERROR);
    ExpectUndoRestoresTheOpenedLayer();
}

TEST_F(HSBCurveDlg, ApplyMakesTheCurvesNeutralTheNextStepIsNotReplayableAndCancelGivesTheLayerBack)
{
    // An edit, Apply, a check of the applied state and another edit, then the button that ends the dialog.
    const auto editApplyEdit = [&](unsigned int nEnd) {
        Dlg dlg;
        ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
        m_env.m_h.RunModal(dlg, CModalScript()
                                    .Do("edit",
                                        [&](CSpriteHarness&, CPopupSprite&) {
                                            Edit(dlg, 5, 60000);
                                            RunPreviews();
                                        })
                                    .Click(CDialogSprite::ID_APPLY)
                                    .Do("applied",
                                        [&](CSpriteHarness&, CPopupSprite&) {
                                            RunPreviews();
                                            EXPECT_TRUE(AllNeutral(dlg.GetCurves()));
                                            EXPECT_EQ(32768, dlg.GetCurveBox().m_rgPoints[5].y);
                                            EXPECT_EQ(CHSBCurveBox::CHANNEL_SATURATION, dlg.GetCurveBox().m_nChannel);
                                            Edit(dlg, 3, 20000);
                                            RunPreviews();
                                        })
                                    .Click(nEnd));
    };
    editApplyEdit(CDialogSprite::ID_CANCEL);
    EXPECT_TRUE(SameImages(Original(), Layer()));
    const size_t nSteps = StepCount();
    editApplyEdit(CDialogSprite::ID_OK);
    ASSERT_EQ(nSteps + 1, StepCount());
    EXPECT_EQ(0, LastStep().bAutomation) << "a step after Apply cannot be replayed";
}

// A layer whose left half is a green opaque colour and whose right half is clear.
std::unique_ptr<CHalvicImage16> HalfClear()
{
    auto p = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(p->Create(40, 24));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            *p->GetBuffer(x, y) = x < 20 ? CPixel16(10000, 50000, 20000, 65535) : CPixel16(0, 0, 0, 0);
    return p;
}

class HSBCurvePick : public HSBCurveDlg
{
protected:
    HSBCurvePick() : HSBCurveDlg(HalfClear()) {}
    void ClickBefore(Dlg& dlg, int x, int y)
    {
        Post(dlg, MSG_PANEL_CLICKED, Dlg::ITEM_PICK, 0, &dlg.GetPicker().GetPanel());
        ASSERT_TRUE(dlg.GetPicker().IsPicking());
        EXPECT_EQ(CFilterDialog::VIEW_BEFORE, dlg.GetViewMode());
        Post(dlg, CSPicView::MSG_PICVIEW_NOTIFY, 1, int64_t(y) << 16 | x, &dlg.GetBeforeView());
        EXPECT_FALSE(dlg.GetPicker().IsPicking());
    }
};

TEST_F(HSBCurvePick, AClearPickShowsNoMarkerAndARealPickMarksItsHue)
{
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(Dlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript().Do("pick", [&](CSpriteHarness&, CPopupSprite&) {
        const int nViewMode = dlg.GetViewMode();
        const std::shared_ptr<_PANEL_ITEM_> pItem = dlg.GetPicker().GetPanel().GetItem(Dlg::ITEM_PICK);
        CHalvicImage8 iconBefore;
        ASSERT_TRUE(iconBefore.DuplicateFrom(&pItem->imgIcon));
        ClickBefore(dlg, 35, 12);
        EXPECT_EQ(nViewMode, dlg.GetViewMode()) << "the view comes back";
        EXPECT_EQ(0, dlg.GetReference().GetGray2());
        EXPECT_EQ(-1, dlg.GetMarkerX());
        EXPECT_EQ(0, std::memcmp(iconBefore.m_pBits, pItem->imgIcon.m_pBits, iconBefore.m_nbyteSize)) << "no swatch";
        ClickBefore(dlg, 8, 12);
        const CPixel16 green = GetSample(Original(), wxPoint(8, 12), 5);
        EXPECT_EQ(green, dlg.GetReference());
        CPixel16 hsl = green;
        CColorSpace::RGBToHSL(&hsl, 1);
        const wxRect rcBox = dlg.GetCurveBox().m_rectInParent;
        EXPECT_EQ(rcBox.x + 6 + int(int64_t(hsl.r) * (rcBox.width - 13) / 65535), dlg.GetMarkerX());
        CPixel8 swatch;
        CColorSpace::PixelToSRGB8(&green, &swatch, 1);
        swatch.a = 255;
        EXPECT_EQ(swatch, pItem->imgIcon.GetPixel(2, 2));
        // The leader line runs under the marker down to the middle between box and panel.
        dlg.SetRedrawFlag();
        ASSERT_TRUE(dlg.RenderBaseLayer(0));
        const int y0 = rcBox.y + rcBox.height - 1;
        const int yp = dlg.GetPicker().GetPanel().m_rectInParent.y - 1;
        const int ym = (y0 + yp + 12) / 2;
        EXPECT_EQ(CPixel8(230, 230, 230, 255), dlg.m_bmpCavas.GetPixel(dlg.GetMarkerX(), ym - 1));
        EXPECT_EQ(CPixel8(230, 230, 230, 255),
                  dlg.m_bmpCavas.GetPixel(dlg.GetPicker().GetPanel().m_rectInParent.x + 8, yp));
    }).Click(CDialogSprite::ID_CANCEL));
}

TEST_F(HSBCurveDlg, ALayoutWithoutTheBoxPanelOrChannelButtonKeepsItShut)
{
    for (const char* pszId : {"1123", "1121", "1124"})
    {
        SCOPED_TRACE(pszId);
        std::string sz = EffectDialogTestKit::ShrunkLayout("IDD_DLG_HSBCURVE", R"(name="IDD_DLG_HSBCURVE")",
                                                           R"(name="IDD_DLG_HSB_LESS")");
        const std::string szFrom = std::string("name=\"") + pszId + "\"";
        const size_t n = sz.find(szFrom);
        ASSERT_NE(std::string::npos, n);
        sz.replace(n, szFrom.size(), "name=\"1999\"");
        m_env.WriteLayout("IDD_DLG_HSB_LESS", sz);
        Dlg dlg;
        ASSERT_TRUE(dlg.Create(L"IDD_DLG_HSB_LESS", wxRect()));
        EXPECT_EQ(0, m_env.m_h.RunModal(dlg, CModalScript().Click(CDialogSprite::ID_CANCEL)));
        EXPECT_TRUE(m_worker.Jobs().empty());
        EXPECT_TRUE(SameImages(Original(), Layer()));
        EXPECT_EQ(1u, StepCount());
    }
}
} // namespace
