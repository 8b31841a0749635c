// The colour-key parameter page on the headless window: where its controls stand and which ids they carry, the
// sliders' ranges and values on a fresh record, the disabled band and the disabled apply and batch buttons, the
// divider line read back from the canvas, the picker button (chosen, put down, the view's show mode stored each
// time), the apply button, the batch button's click (the batch dialog, then the tool put down), and the mask-level
// curve applied to a result.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Mask/View/MaskViewCompositor.h"
#include "Tests/Mask/Pages/BlueMaskPageFixture.h"

using namespace BlueMaskPageTest;

namespace
{
using BlueMaskParamPage = CBlueMaskPageFixture;

// An image whose alpha runs 0..65535 along each row (colour mid grey), for the curve.
std::unique_ptr<CHalvicImage16> AlphaRamp(uint32_t w, uint32_t h)
{
    auto p = std::make_unique<CHalvicImage16>();
    if (!p->Create(w, h))
        return nullptr;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            *p->GetBuffer(int(x), int(y)) = CPixel16(30000, 30000, 30000, uint16_t(x * 65535 / (w - 1)));
    return p;
}
} // namespace

// ==================================================================== building the page

TEST_F(BlueMaskParamPage, EveryControlStandsInItsRectangleWithItsId)
{
    const struct
    {
        CSprite* pSprite;
        unsigned int nID;
        wxRect rect;
    } rgControls[] = {
        {&Page().GetPickerButton(), 1, wxRect(5, 10, 40, 40)},
        {&Page().GetHueRange(), 1001, wxRect(60, 27, 175, 25)},
        {&Page().GetFeatherSlider(), 1002, wxRect(30, 75, 205, 20)},
        {&Page().GetEdgeSlider(), 1004, wxRect(30, 110, 205, 20)},
        {&Page().GetReflectionSlider(), 1005, wxRect(30, 145, 205, 20)},
        {&Page().GetCurveBox(), 1007, wxRect(35, 180, 151, 150)},
        {&Page().GetBatchButton(), 1009, wxRect(200, 345, 30, 30)},
        {&Page().GetApplyButton(), 1010, wxRect(10, 340, 185, 40)},
    };
    for (const auto& c : rgControls)
    {
        SCOPED_TRACE(c.nID);
        EXPECT_EQ(c.nID, c.pSprite->m_nID);
        EXPECT_EQ(c.rect, c.pSprite->m_rectInParent);
        EXPECT_EQ(&Page(), c.pSprite->GetParent());
        EXPECT_EQ(c.pSprite, CSpriteHarness::FindControl(Page(), c.nID));
    }
    // The five captions, all id 9999, in the order the page makes them.
    const wxRect rgLabels[] = {wxRect(60, 8, 175, 16), wxRect(10, 60, 240, 15), wxRect(10, 95, 240, 15),
                               wxRect(10, 130, 240, 15), wxRect(10, 165, 225, 15)};
    size_t nLabel = 0;
    for (CSprite* pChild : Page().m_rgpChilds)
        if (pChild->m_nID == Param::LABEL_ID)
        {
            ASSERT_LT(nLabel, std::size(rgLabels));
            EXPECT_EQ(rgLabels[nLabel++], pChild->m_rectInParent);
        }
    EXPECT_EQ(std::size(rgLabels), nLabel);
    EXPECT_EQ(std::wstring(Str("backgroundpicker")), Page().GetPickerButton().GetTip());
    EXPECT_EQ(std::wstring(Str("batchChromakey")), Page().GetBatchButton().GetTip());
    EXPECT_EQ(std::wstring(Str("maskinoutapply")), Page().GetApplyButton().GetText());
    // The picker is the page's tool, standing on its button.
    EXPECT_EQ(&Page().GetPickerButton(), Page().GetPicker().m_pToolControl);
    EXPECT_EQ(CMaskTool::CONTROL_BUTTON, Page().GetPicker().m_nControlKind);
}

TEST_F(BlueMaskParamPage, AFreshRecordGivesFeatherZeroEdgeTwoReflectionZeroAndNothingEnabled)
{
    const struct
    {
        CSliderSprite* pSlider;
        int nValue;
        int nMax;
        std::wstring szUnit;
    } rgSliders[] = {
        {&Page().GetFeatherSlider(), 0, 8, Str("dlgpx")},
        {&Page().GetEdgeSlider(), 2, 8, Str("dlgpx")},
        {&Page().GetReflectionSlider(), 0, 100, L""},
    };
    for (const auto& c : rgSliders)
    {
        SCOPED_TRACE(c.pSlider->m_nID);
        EXPECT_EQ(c.nValue, c.pSlider->GetRawValue());
        EXPECT_EQ(0, c.pSlider->GetMin());
        EXPECT_EQ(c.nMax, c.pSlider->GetMax());
        EXPECT_EQ(1, c.pSlider->GetDivisor());
        EXPECT_EQ(c.szUnit, c.pSlider->GetUnit());
    }
    EXPECT_EQ(0, Page().GetFeather());
    EXPECT_EQ(2, Page().GetEdgeRefine());
    EXPECT_EQ(0, Page().GetReflection());
    EXPECT_FALSE(Page().GetApplyButton().IsEnable());
    EXPECT_FALSE(Page().GetBatchButton().IsEnable());
    // The band only shows: disabled, at its initial widths.
    EXPECT_FALSE(Page().GetHueRange().IsEnable());
    EXPECT_EQ(5000, Page().GetHueRange().GetLeftValue());
    EXPECT_EQ(3333, Page().GetHueRange().GetRightValue());
    // The curve starts as the identity.
    const CCurveBox& box = Page().GetCurveBox();
    ASSERT_EQ(2u, box.m_rgPoints.size());
    EXPECT_EQ(CCurveBox::POINT_END, box.m_rgPoints[1].nKind);
    EXPECT_EQ(65535, box.m_rgPoints[1].colour.r);
    for (int i : {0, 1, 32768, 65535})
        EXPECT_EQ(i, box.m_rgCurve[size_t(i)]);
}

TEST_F(BlueMaskParamPage, TheGreyDividerStandsAtColumnFiftyTwo)
{
    Page().SetRedrawFlag();
    m_h.m_driver.Step();
    const CHalvicImage8& canvas = Page().m_bmpCavas;
    ASSERT_GT(canvas.m_nWidth, 53u);
    for (int y = 8; y <= 52; ++y)
    {
        EXPECT_EQ(CPixel8(128, 128, 128, 255), canvas.GetPixel(52, y)) << y;
        EXPECT_NE(CPixel8(128, 128, 128, 255), canvas.GetPixel(51, y)) << y;
        EXPECT_NE(CPixel8(128, 128, 128, 255), canvas.GetPixel(53, y)) << y;
    }
    EXPECT_NE(CPixel8(128, 128, 128, 255), canvas.GetPixel(52, 7));
    EXPECT_NE(CPixel8(128, 128, 128, 255), canvas.GetPixel(52, 53));
}

// ==================================================================== buttons

TEST_F(BlueMaskParamPage, ThePickerButtonChoosesThenPutsDownThePickerStoringTheShowModeEachTime)
{
    CMaskView& view = m_page.GetView();
    view.SetShowMode(MV_SM_MASK);
    ClickButton(Page().GetPickerButton());
    EXPECT_EQ(&Page().GetPicker(), view.GetTool());
    EXPECT_TRUE(Page().GetPickerButton().IsChecked());
    EXPECT_EQ(MV_SM_MASK, Page().GetSavedShowMode());
    // While picking the user looks at the photo another way; putting the picker down brings the stored mode back.
    view.SetShowMode(MV_SM_BW);
    ClickButton(Page().GetPickerButton());
    EXPECT_EQ(nullptr, view.GetTool());
    EXPECT_FALSE(Page().GetPickerButton().IsChecked());
    EXPECT_EQ(MV_SM_MASK, view.GetShowMode()) << "the picker's leaving restored the stored mode";
    EXPECT_EQ(MV_SM_MASK, Page().GetSavedShowMode()) << "stored again after the second click";
    view.SetShowMode(MV_SM_COLOR);
    ClickButton(Page().GetPickerButton());
    EXPECT_EQ(MV_SM_COLOR, Page().GetSavedShowMode());
}

TEST_F(BlueMaskParamPage, ApplyDisablesApplyAndBatchPutsTheToolDownAndRuns)
{
    Pick(BackdropPoint());
    RunJob();
    MoveSlider(Page().GetFeatherSlider(), 2);
    ASSERT_TRUE(Page().GetApplyButton().IsEnable());
    ASSERT_TRUE(Page().GetBatchButton().IsEnable());
    ClickButton(Page().GetPickerButton());
    ASSERT_NE(nullptr, m_page.GetView().GetTool());
    ClickButton(Page().GetApplyButton());
    EXPECT_FALSE(Page().GetApplyButton().IsEnable());
    EXPECT_FALSE(Page().GetBatchButton().IsEnable());
    EXPECT_EQ(nullptr, m_page.GetView().GetTool());
    ASSERT_EQ(2u, m_worker.Jobs().size());
    EXPECT_EQ(2, static_cast<const CChromakey::_PARAM_*>(m_worker.Jobs()[1].pParam)->nFeather);
}

TEST_F(BlueMaskParamPage, TheBatchButtonOpensTheBatchAndPutsTheToolDown)
{
    Pick(BackdropPoint());
    RunJob();
    ClickButton(Page().GetPickerButton());
    ASSERT_NE(nullptr, m_page.GetView().GetTool());
    m_h.ExpectModal(CModalScript().Click(CDialogSprite::ID_CANCEL));
    ClickButton(Page().GetBatchButton());
    EXPECT_EQ(0u, m_h.GetWaitingScripts()) << "the batch dialog ran";
    EXPECT_EQ(nullptr, m_page.GetView().GetTool());
    EXPECT_EQ(1u, m_worker.Jobs().size());
    EXPECT_TRUE(Page().GetBatchButton().IsEnable());
}

// ==================================================================== the mask-level curve

TEST_F(BlueMaskParamPage, TheIdentityCurveLeavesAlphaAloneAndAnEditedOneMapsItThroughItsTable)
{
    auto pResult = AlphaRamp(300, 120);
    ASSERT_TRUE(pResult);
    const auto pBefore = AlphaRamp(300, 120);
    Page().UpdateCurve(pResult.get());
    EXPECT_EQ(0, TestImages::Compare(*pBefore, *pResult).nMaxError);
    // The thumbnail: long side 512, short side 120 x 512 / 300 = 204, grey = the alpha.
    const CHalvicImage16& thumb = Page().GetAlphaThumb();
    ASSERT_EQ(512u, thumb.m_nWidth);
    ASSERT_EQ(204u, thumb.m_nHeight);
    const CPixel16 px = thumb.GetPixel(400, 100);
    EXPECT_EQ(px.a, px.r);
    EXPECT_EQ(px.a, px.g);
    EXPECT_EQ(px.a, px.b);
    EXPECT_EQ(&thumb, Page().GetCurveBox().m_pSource);

    // A curve through (32768, 16384): every alpha becomes the table's entry for it.
    CCurveBox& box = Page().GetCurveBox();
    CCurveBox::_CTRL_POINT_ mid;
    mid.x = 32768;
    mid.y = 16384;
    mid.nKind = CCurveBox::POINT_FREE;
    box.m_rgPoints.insert(box.m_rgPoints.begin() + 1, mid);
    box.UpdateCurve(false);
    ASSERT_EQ(16384, box.m_rgCurve[32768]);
    Page().UpdateCurve(pResult.get());
    for (uint32_t x : {0u, 1u, 100u, 150u, 299u})
    {
        SCOPED_TRACE(x);
        const uint16_t a = pBefore->GetPixel(int(x), 7).a;
        EXPECT_EQ(box.m_rgCurve[a], pResult->GetPixel(int(x), 7).a);
        EXPECT_EQ(pBefore->GetPixel(int(x), 7).r, pResult->GetPixel(int(x), 7).r) << "colour untouched";
    }
    EXPECT_LT(pResult->GetPixel(150, 7).a, pBefore->GetPixel(150, 7).a);
}
