// The colour-key page on the headless window with a worker stepped by hand: the parameter page in the side column,
// picking (the r = 5 mean, one sample kept, picks off the photo or on transparent pixels ignored), the record as a
// run gets it byte by byte, Space and the apply button, slider moves enabling apply only with a sample, a run's end
// (restart step, batch button, return button), a failed run, a pick while a run is out, and the unsuitable-colour
// warning once per page, with the real colour key on green and grey screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Brush/PixelSample.h"
#include "Tests/Mask/Pages/BlueMaskPageFixture.h"

using namespace BlueMaskPageTest;
using TestBoxes::ShownTexts;

namespace
{
class BlueMaskPage : public CBlueMaskPageFixture
{
protected:
    const CChromakey::_PARAM_& JobRecord()
    {
        return *static_cast<const CChromakey::_PARAM_*>(m_worker.Jobs().back().pParam);
    }
};

// The page opened on a screen the test chooses.
using BlueMaskPageScreen = CBlueMaskPageStage;

// A pick on an opened photo of one's own.
class BlueMaskPagePhoto : public CBlueMaskPageStage
{
protected:
    void OpenPhoto(std::unique_ptr<CHalvicImage16> pPhoto)
    {
        ASSERT_TRUE(pPhoto);
        m_pPhoto = std::move(pPhoto);
        Open(m_pPhoto.get());
    }
    std::unique_ptr<CHalvicImage16> m_pPhoto;
};

template <typename T>
void PutLE(uint8_t* p, T v)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        p[i] = uint8_t(uint64_t(v) >> (8 * i));
}
} // namespace

// ==================================================================== the page

TEST_F(BlueMaskPage, TheParameterPageStandsInTheSideColumnAndNothingCanBeReturnedYet)
{
    EXPECT_EQ(&m_page, Page().m_pMaskPage);
    EXPECT_EQ(std::wstring(Str("masksettings")), Page().GetName());
    EXPECT_NE(0u, Page().m_nMemID);
    EXPECT_GE(m_page.GetFrames().FindPage(&Page()), 0);
    EXPECT_FALSE(m_page.GetReturnButton().IsEnable());
    EXPECT_EQ(0u, m_page.GetDoc().GetChannelCount()) << "the colour key uses no marking channels";
    EXPECT_TRUE(m_page.GetSamples().empty());
    EXPECT_EQ(1, m_page.GetHistory().GetTotalStep()) << "step 0, the photo as opened";
    EXPECT_EQ(&Page().GetPicker(), m_page.FindTool(Param::PICKER_TOOL_ID));
}

// ==================================================================== picking

TEST_F(BlueMaskPagePhoto, ThePickTakesTheMeanOfTheDiscOfRadiusFive)
{
    OpenPhoto(LinearPhoto());
    // Inside the photo the disc (69 pixels closer than 5 to the point) is symmetric and the photo linear, so the mean
    // is the point's own colour.
    Pick(wxPoint(40, 30));
    ASSERT_EQ(1u, m_page.GetSamples().size());
    EXPECT_EQ(wxPoint(40, 30), m_page.GetSamples()[0].pt);
    EXPECT_EQ(CPixel16(40000, 3000, 7, 65535), m_page.GetSamples()[0].colour);
    // At x = 2 the columns x = -1 (7 pixels) and x = -2 (5 pixels) lie off the photo and count as transparent black:
    // 57 of 69 pixels inside; the columns x = 0..6 hold 9, 9, 9, 9, 9, 7 and 5 of them, so the sum of x is 155.
    //   r = 1000 x 155 / 69 = 2246.4, g = 3000 x 57 / 69 = 2478.3, b = 7 x 57 / 69 = 5.8, a = 65535 x 57 / 69 = 54137.6
    Pick(wxPoint(2, 30));
    ASSERT_EQ(1u, m_page.GetSamples().size()) << "picking again replaces the sample";
    EXPECT_EQ(CPixel16(2246, 2478, 6, 54138), m_page.GetSamples()[0].colour);
}

TEST_F(BlueMaskPagePhoto, APickOffThePhotoOrOnTransparentPixelsChangesNothing)
{
    auto pPhoto = LinearPhoto();
    ASSERT_TRUE(pPhoto);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 60; x < W; ++x)
            pPhoto->GetBuffer(int(x), int(y))->a = 0;
    OpenPhoto(std::move(pPhoto));
    ASSERT_TRUE(m_page.SelectTool(&Page().GetPicker()));
    for (wxPoint pt : {wxPoint(80, 30), wxPoint(int(W) + 20, 10), wxPoint(10, int(H) + 5), wxPoint(65535, 65535)})
    {
        SCOPED_TRACE(pt.x);
        Pick(pt);
        EXPECT_TRUE(m_page.GetSamples().empty());
        EXPECT_TRUE(m_worker.Jobs().empty());
        EXPECT_EQ(&Page().GetPicker(), m_page.GetView().GetTool()) << "the picker stays";
        EXPECT_FALSE(Page().GetHueRange().IsColorUsable());
    }
}

TEST_F(BlueMaskPage, APickPutsThePickerDownShowsTheColourAndStartsARun)
{
    ASSERT_TRUE(m_page.SelectTool(&Page().GetPicker()));
    Pick(BackdropPoint());
    ASSERT_EQ(1u, m_page.GetSamples().size());
    EXPECT_EQ(nullptr, m_page.GetView().GetTool());
    EXPECT_EQ(m_page.GetSamples()[0].colour, Page().GetHueRange().GetSampleColor());
    EXPECT_TRUE(Page().GetHueRange().IsColorUsable());
    ASSERT_EQ(1u, m_worker.Jobs().size());
    const auto& job = m_worker.Jobs()[0];
    EXPECT_EQ(&m_page.GetChromakey(), job.pAlgorithm);
    EXPECT_EQ(&m_page.GetDoc().m_imgSource, job.pSrc);
    EXPECT_EQ(&m_page.GetDoc().m_imgWork, job.pDst);
    EXPECT_EQ(CBlueMaskPage::RUN_STEP, job.nStepID);
}

TEST_F(BlueMaskPage, TheRecordHoldsOneKeyColourTheBandsWidthsAndTheSlidersAndDefaultsElsewhere)
{
    MoveSlider(Page().GetFeatherSlider(), 3);
    MoveSlider(Page().GetEdgeSlider(), 5);
    MoveSlider(Page().GetReflectionSlider(), 40);
    Pick(wxPoint(5, 5));
    Pick(BackdropPoint()); // the second pick aborts the first run and keys with its own colour
    EndJob(false);
    ASSERT_EQ(2u, m_worker.Jobs().size());
    const CPixel16 key = m_page.GetSamples().at(0).colour;
    ASSERT_EQ(GetSample(*m_comp.pImage, BackdropPoint(), 5), key);

    // The expected bytes: a fresh record with the page's fields written in little-endian order.
    const CChromakey::_PARAM_ defaults;
    uint8_t rgWant[sizeof(defaults)];
    std::memcpy(rgWant, &defaults, sizeof(defaults));
    PutLE<uint16_t>(rgWant + 8, key.b); // a key colour is b, g, r, a
    PutLE<uint16_t>(rgWant + 10, key.g);
    PutLE<uint16_t>(rgWant + 12, key.r);
    PutLE<uint16_t>(rgWant + 14, key.a);
    rgWant[88] = 1;
    PutLE<uint16_t>(rgWant + 90, 5000);
    PutLE<uint16_t>(rgWant + 92, 3333);
    rgWant[94] = 0;
    rgWant[95] = 5;  // edge refinement
    rgWant[96] = 40; // reflection removal
    rgWant[97] = 3;  // feather
    uint8_t rgHave[sizeof(defaults)];
    std::memcpy(rgHave, &JobRecord(), sizeof(rgHave));
    for (size_t i = 0; i < sizeof(rgHave); ++i)
        EXPECT_EQ(int(rgWant[i]), int(rgHave[i])) << "byte " << i;
}

// ==================================================================== Space, apply and the sliders

TEST_F(BlueMaskPage, SpaceBeforeAnyPickDoesNothing)
{
    MoveSlider(Page().GetFeatherSlider(), 4);
    EXPECT_FALSE(ApplyEnabled()) << "a slider move without a sample enables nothing";
    m_h.Key(WXK_SPACE);
    m_h.Pump();
    EXPECT_TRUE(m_worker.Jobs().empty());
    EXPECT_EQ(0u, m_h.Messages().Count(MSG_BUTTON_CLICKED));
}

TEST_F(BlueMaskPage, AfterAPickASettingsChangeEnablesApplyAndSpaceRunsWithTheNewSettings)
{
    Pick(BackdropPoint());
    RunJob();
    EXPECT_FALSE(ApplyEnabled()) << "a run by itself enables no apply";
    for (int nChange = 0; nChange < 3; ++nChange)
    {
        SCOPED_TRACE(nChange);
        const size_t nJobs = m_worker.Jobs().size();
        if (nChange == 0)
            MoveSlider(Page().GetEdgeSlider(), 6);
        else if (nChange == 1)
            Page().PostMessage(MSG_CURVE_CHANGED, 0, 0, &Page().GetCurveBox());
        else
            Page().PostMessage(MSG_HUE_RANGE_CHANGED, 5000, 3333, &Page().GetHueRange());
        m_h.Pump();
        EXPECT_TRUE(ApplyEnabled());
        EXPECT_EQ(nJobs, m_worker.Jobs().size()) << "a change starts no run by itself";
        ASSERT_TRUE(m_page.SelectTool(&Page().GetPicker()));
        m_h.Key(WXK_SPACE);
        m_h.Pump();
        EXPECT_FALSE(ApplyEnabled());
        EXPECT_FALSE(BatchEnabled());
        EXPECT_EQ(nullptr, m_page.GetView().GetTool()) << "apply puts the tool down";
        ASSERT_EQ(nJobs + 1, m_worker.Jobs().size());
        EXPECT_EQ(6, JobRecord().nEdgeRefine);
        RunJob();
        EXPECT_TRUE(BatchEnabled());
    }
}

// ==================================================================== a run's end

TEST_F(BlueMaskPage, ASuccessfulRunRestartsTheUndoHistoryAndEnablesBatchAndReturn)
{
    Pick(BackdropPoint());
    EXPECT_FALSE(BatchEnabled());
    RunJob();
    CMaskHistory& history = m_page.GetHistory();
    EXPECT_EQ(1, history.GetTotalStep()) << "the result replaced step 0";
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(BatchEnabled());
    EXPECT_TRUE(m_page.HaveModified());
    EXPECT_TRUE(m_page.GetReturnButton().IsEnable());
    EXPECT_TRUE(m_page.GetReturnButton().IsChecked());
    EXPECT_TRUE(ShownTexts().empty());
    // The backdrop went transparent and the object stayed.
    const CHalvicImage16& work = m_page.GetDoc().m_imgWork;
    EXPECT_LT(work.GetPixel(BackdropPoint().x, BackdropPoint().y).a, 2000);
    EXPECT_GT(Page().GetAlphaThumb().m_nWidth, 0u) << "the curve's histogram shows the run's alpha";
    // A second run restarts the history again.
    Pick(wxPoint(4, int(H) - 4));
    RunJob();
    EXPECT_EQ(1, history.GetTotalStep());
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(BlueMaskPage, AFailedRunShowsTheErrorWritesNothingAndLeavesBatchAsItWas)
{
    Pick(BackdropPoint());
    EndJob(false);
    EXPECT_EQ(ShownTexts(), std::vector<std::wstring>{Str("algorithmerror")});
    EXPECT_EQ(1, m_page.GetHistory().GetTotalStep());
    EXPECT_FALSE(BatchEnabled());
    EXPECT_FALSE(m_page.GetReturnButton().IsEnable()) << "nothing changed: nothing to return";
    // After a good run the batch button stays enabled through a failure.
    Pick(BackdropPoint());
    RunJob();
    ASSERT_TRUE(BatchEnabled());
    Pick(BackdropPoint());
    EndJob(false);
    EXPECT_TRUE(BatchEnabled());
    EXPECT_EQ(1, m_page.GetHistory().GetTotalStep());
    EXPECT_TRUE(m_page.GetReturnButton().IsEnable()) << "the earlier result is back and still differs";
}

TEST_F(BlueMaskPage, APickWhileARunIsOutAbortsItAndKeysWithTheNewSample)
{
    Pick(BackdropPoint());
    ASSERT_EQ(1u, m_worker.Jobs().size());
    const wxPoint ptSecond(W - 4, H / 2);
    Pick(ptSecond);
    EXPECT_TRUE(m_worker.IsAbortAsked());
    EXPECT_EQ(1u, m_worker.Jobs().size()) << "the new run waits for the end of the old";
    EndJob(false); // the aborted run ends
    EXPECT_TRUE(ShownTexts().empty()) << "an abort for a new run is no error";
    ASSERT_EQ(2u, m_worker.Jobs().size());
    EXPECT_EQ(m_page.GetSamples()[0].colour, JobRecord().rgKeyColors[0]);
    EXPECT_EQ(ptSecond, m_page.GetSamples()[0].pt);
    EXPECT_EQ(1, JobRecord().nKeyColors);
    RunJob();
    EXPECT_EQ(1, m_page.GetHistory().GetTotalStep());
    EXPECT_TRUE(BatchEnabled());
}

TEST_F(BlueMaskPage, ReturnFollowsWhetherTheAlphaChanged)
{
    Pick(BackdropPoint());
    RunJob();
    ASSERT_TRUE(m_page.GetReturnButton().IsEnable());
    // A run that leaves every alpha as the photo had it (the curve lifts everything to opaque) has nothing to return.
    CCurveBox& box = Page().GetCurveBox();
    box.m_rgPoints[0].y = 65535;
    box.UpdateCurve(false);
    Page().PostMessage(MSG_CURVE_CHANGED, 0, 0, &box);
    m_h.Pump();
    m_h.Key(WXK_SPACE);
    m_h.Pump();
    RunJob();
    EXPECT_FALSE(m_page.HaveModified());
    EXPECT_FALSE(m_page.GetReturnButton().IsEnable());
    EXPECT_FALSE(m_page.GetReturnButton().IsChecked());
}

// ==================================================================== the unsuitable colour

TEST_F(BlueMaskPageScreen, AGreyKeyColourWarnsOncePerPage)
{
    OpenScreen(ScreenComposite::SCREEN::GREY);
    Pick(BackdropPoint());
    RunJob();
    ASSERT_TRUE(m_page.GetChromakey().m_bBadColor);
    ASSERT_EQ(1u, MaskPageTest::ShownBoxes().size());
    EXPECT_EQ(std::wstring(Str("badchromakeycolor")), MaskPageTest::ShownBoxes()[0].szText);
    EXPECT_EQ(MB_ICON_NOTICE, MaskPageTest::ShownBoxes()[0].nIcon);
    EXPECT_EQ(MB_BUTTONS_OK, MaskPageTest::ShownBoxes()[0].nButtons);
    EXPECT_FALSE(m_page.CanWarnBadColor());
    EXPECT_EQ(1, m_page.GetHistory().GetTotalStep()) << "the fallback's result is a result";
    Pick(wxPoint(4, 4));
    RunJob();
    ASSERT_TRUE(m_page.GetChromakey().m_bBadColor);
    EXPECT_EQ(1u, MaskPageTest::ShownBoxes().size()) << "no second warning";
}
