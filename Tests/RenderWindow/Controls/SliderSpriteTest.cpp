// Slider: the shown number and unit, rounding half away from zero and clamping, which changes post 14, the data
// exchange's raw value, refused ranges, the geometry of bar, knob and step, bar clicks, knob drags (one 14 at the
// end), the buttons, wheel and keys, the typed value through the string input (numbers, fractions, refusals), the
// disabled look, the button layout, and the slider a dialog makes from its layout.
#include "Lib/RenderWindow/Controls/SliderSprite.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Dialog/DialogStringInput.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
// A slider 285 wide: its knob moves along a bar of 200 pixels (20..220).
constexpr int SLIDER_W = 285;
constexpr int BAR_W = 200;

// What the string input stand-in was asked, and what it answers.
struct STRING_REQUEST
{
    std::wstring szPrefilled;
    int nLength = 0;
    std::wstring szTitle;
    std::wstring szPrompt;
    wxPoint ptWhere;
};

class SliderSpriteTest : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        CControlFixture::SetUp();
        ASSERT_TRUE(m_slider.Create(&m_parent, nullptr, 7, wxRect(40, 100, SLIDER_W, CSliderSprite::HEIGHT), 2));
        Adopt(m_slider);
        ASSERT_TRUE(m_slider.SetRange(/*nMin=*/0, /*nMax=*/100, /*nValue=*/50, /*nDivisor=*/1, L""));
        s_rgRequests.clear();
        s_rgShown.clear();
        m_pfnOldInput = SetDialogStringInput(&Answer);
        m_pfnOldBox = SetDialogMessageBox(&RecordBox);
        m_h.m_driver.Step();
        m_h.ClearMessages();
    }
    void TearDown() override
    {
        SetDialogStringInput(m_pfnOldInput);
        SetDialogMessageBox(m_pfnOldBox);
        CControlFixture::TearDown();
    }

    static bool Answer(wchar_t* pszText, int nLength, const wchar_t* pszTitle, const wchar_t* pszPrompt, wxPoint pt)
    {
        s_rgRequests.push_back({pszText, nLength, pszTitle, pszPrompt, pt});
        if (!s_bConfirm)
            return false;
        wcsncpy(pszText, s_szAnswer.c_str(), nLength - 1);
        pszText[nLength - 1] = 0;
        return true;
    }
    static int RecordBox(const std::wstring& szText, int nIcon, int nButtons, bool)
    {
        s_rgShown.push_back({szText, nIcon, nButtons});
        return 5100;
    }
    // Types a value into the number button's prompt.
    void TypeValue(const std::wstring& szAnswer, bool bConfirm = true)
    {
        s_szAnswer = szAnswer;
        s_bConfirm = bConfirm;
        m_h.Click(m_slider.GetNumberButton());
        m_h.Pump();
    }

    static inline std::vector<STRING_REQUEST> s_rgRequests;
    static inline std::vector<SHOWN_MESSAGE> s_rgShown;
    static inline std::wstring s_szAnswer;
    static inline bool s_bConfirm = true;

    CSliderSprite m_slider;
    DialogStringInputFn m_pfnOldInput = nullptr;
    DialogMessageBoxFn m_pfnOldBox = nullptr;
};
} // namespace

// ==================================================================== value and number

TEST_F(SliderSpriteTest, TheNumberButtonShowsTheValueWithItsUnit)
{
    const struct
    {
        int nMin, nMax, nValue, nDivisor;
        const wchar_t* pszUnit;
        const wchar_t* pszShown;
    } rgCases[] = {
        {0, 100, 50, 1, L"Ev", L"50Ev"},
        {-10, 10, 5, 10, L"", L"0.5"},
        {-10, 10, -10, 10, L"Ev", L"-1Ev"},
        {0, 1000, 125, 100, L"%", L"1.25%"},
        {0, 100, 3, 1, L"pixels", L"3pixels"},   // six characters are kept whole
        {0, 100, 3, 1, L"Kelvins", L"3Kelvi.."}, // seven are cut to five and two dots
    };
    for (const auto& c : rgCases)
    {
        ASSERT_TRUE(m_slider.SetRange(c.nMin, c.nMax, c.nValue, c.nDivisor, c.pszUnit));
        EXPECT_STREQ(c.pszShown, m_slider.GetNumberButton().GetText());
    }
    // A null unit keeps the last one; SetRange posts nothing.
    ASSERT_TRUE(m_slider.SetRange(0, 100, 9, 1, nullptr));
    EXPECT_STREQ(L"9Kelvi..", m_slider.GetNumberButton().GetText());
    m_h.Pump();
    EXPECT_EQ("", Sent(MSG_SLIDER_CHANGED));
}

TEST_F(SliderSpriteTest, SetValueRoundsHalfAwayFromZeroAndClampsToTheRange)
{
    ASSERT_TRUE(m_slider.SetRange(-100, 100, 0, 10, L""));
    const struct
    {
        double x;
        int nRaw;
    } rgCases[] = {
        {0.26, 3}, {-0.25, -3}, {0.25, 3}, {0.24, 2}, {-0.24, -2}, {0.05, 1}, {-0.05, -1},
        {1e12, 100}, {-1e300, -100}, {10.04, 100}, {-10.06, -100},
    };
    for (const auto& c : rgCases)
    {
        m_slider.SetValue(c.x, false);
        EXPECT_EQ(c.nRaw, m_slider.GetRawValue()) << c.x;
        EXPECT_DOUBLE_EQ(c.nRaw / 10.0, m_slider.GetValue()) << c.x;
    }
    // Not a number: nothing changes.
    m_slider.SetValue(std::nan(""), true);
    EXPECT_EQ(-100, m_slider.GetRawValue());
    m_h.Pump();
    EXPECT_EQ("", Sent(MSG_SLIDER_CHANGED));
}

TEST_F(SliderSpriteTest, OnlyNotifiedValuesPost14AlsoWhenUnchanged)
{
    m_slider.SetValue(1000, /*bNotify=*/false);
    EXPECT_EQ(100, m_slider.GetRawValue());
    EXPECT_STREQ(L"100", m_slider.GetNumberButton().GetText());
    m_slider.SetValue(50, /*bNotify=*/true);
    m_slider.SetValue(50, /*bNotify=*/true);
    m_h.Pump();
    EXPECT_EQ("14(50,1) 14(50,1)", Sent(MSG_SLIDER_CHANGED));
}

TEST_F(SliderSpriteTest, DataExchangeCarriesTheRawValue)
{
    ASSERT_TRUE(m_slider.SetRange(0, 100, 0, 100, L""));
    // 25 hundredths stay 25 (not 25 / 100 in whole numbers, which is 0).
    m_slider.SetValue(L"25");
    EXPECT_EQ(25, m_slider.GetRawValue());
    EXPECT_STREQ(L"0.25", m_slider.GetNumberButton().GetText());
    wchar_t sz[16] = L"x";
    m_slider.GetValueString(sz, 16, 0);
    EXPECT_STREQ(L"25", sz);
    // Clamped like any value; a text that is no number reads as 0.
    m_slider.SetValue(L"250");
    EXPECT_EQ(100, m_slider.GetRawValue());
    m_slider.SetValue(L"abc");
    EXPECT_EQ(0, m_slider.GetRawValue());
    m_h.Pump();
    EXPECT_EQ("14(25,100) 14(100,100) 14(0,100)", Sent(MSG_SLIDER_CHANGED));
}

TEST_F(SliderSpriteTest, ARangeWithoutRoomOrWithoutDivisorIsRefused)
{
    const struct
    {
        int nMin, nMax, nDivisor;
    } rgCases[] = {{5, 5, 1}, {10, 0, 1}, {0, 10, 0}, {0, 10, -2}};
    for (const auto& c : rgCases)
    {
        EXPECT_FALSE(m_slider.SetRange(c.nMin, c.nMax, 3, c.nDivisor, L"x"));
        EXPECT_EQ(0, m_slider.GetMin());
        EXPECT_EQ(100, m_slider.GetMax());
        EXPECT_EQ(1, m_slider.GetDivisor());
        EXPECT_EQ(50, m_slider.GetRawValue());
        EXPECT_EQ(L"", m_slider.GetUnit());
    }
}

// ==================================================================== geometry

TEST_F(SliderSpriteTest, TheKnobMovesAlongTheBarAndAStepIsOnePixelsWorth)
{
    EXPECT_EQ(wxRect(20, 0, BAR_W, 20), m_slider.GetBarRect());
    const int k = m_slider.GetKnobRect().width;
    ASSERT_GT(k, 0);
    // Value to knob centre and back, at the ends and the middle.
    const int nTravel = BAR_W - k;
    for (int nValue : {0, 50, 100})
    {
        m_slider.SetValue(nValue, false);
        const int c = m_slider.ValueToPos();
        EXPECT_EQ(20 + k / 2 + nTravel * nValue / 100, c);
        EXPECT_EQ(nValue, m_slider.PosToValue(c));
    }
    // Steps: 100 over 200 pixels is below 1 (so 1); 1000 over 200 is 5; with divisor 10, one pixel of -10..10 is
    // worth 0.01 shown units, so the step is 1.
    const struct
    {
        int nMin, nMax, nDivisor, nStep;
    } rgSteps[] = {{0, 100, 1, 1}, {0, 1000, 1, 5}, {0, 1099, 1, 5}, {-10, 10, 10, 1}, {0, 100000, 1, 500}};
    for (const auto& s : rgSteps)
    {
        ASSERT_TRUE(m_slider.SetRange(s.nMin, s.nMax, 0, s.nDivisor, nullptr));
        EXPECT_EQ(s.nStep, m_slider.GetStep()) << s.nMax;
    }
}

TEST_F(SliderSpriteTest, AClickOnTheBarJumpsThereAndTheButtonsWheelAndKeysStep)
{
    ASSERT_TRUE(m_slider.SetRange(0, 1000, 500, 1, nullptr));
    const int k = m_slider.GetKnobRect().width;
    m_h.Click(m_slider, wxPoint(20 + k / 2, 10)); // the bar's start
    EXPECT_EQ(0, m_slider.GetRawValue());
    m_h.Click(m_slider.GetPlusButton());
    m_h.Pump();
    EXPECT_EQ(5, m_slider.GetRawValue());
    m_h.Click(m_slider.GetMinusButton());
    m_h.Click(m_slider.GetMinusButton());
    m_h.Pump();
    EXPECT_EQ(0, m_slider.GetRawValue()); // clamped at the minimum, still told
    m_h.Wheel(m_slider, wxPoint(100, 10), -120); // toward the user: up
    EXPECT_EQ(5, m_slider.GetRawValue());
    m_h.Wheel(m_slider, wxPoint(100, 10), 120);
    EXPECT_EQ(0, m_slider.GetRawValue());
    m_h.Focus(&m_slider, true);
    m_h.Key(WXK_RIGHT);
    m_h.Key(WXK_RIGHT);
    m_h.Key(WXK_LEFT);
    m_h.Key(WXK_UP); // nothing
    EXPECT_EQ(5, m_slider.GetRawValue());
    m_h.Pump();
    EXPECT_EQ("14(0,1) 14(5,1) 14(0,1) 14(0,1) 14(5,1) 14(0,1) 14(5,1) 14(10,1) 14(5,1)", Sent(MSG_SLIDER_CHANGED));
    // The buttons' clicks stay with the slider.
    EXPECT_EQ("", Sent(MSG_BUTTON_CLICKED));
}

TEST_F(SliderSpriteTest, DraggingTheKnobPostsOnceWhenReleased)
{
    const wxRect rcKnob = m_slider.GetKnobRect();
    const wxPoint ptGrab(rcKnob.x + rcKnob.width / 2, 10);
    m_h.MouseMove(m_slider, ptGrab);
    m_h.LeftDown(m_slider, ptGrab);
    ASSERT_TRUE(m_slider.IsDragging());
    DragMove(m_slider, ptGrab + wxPoint(20, 0)); // 20 pixels of 200 on 0..100: +10
    EXPECT_EQ(60, m_slider.GetRawValue());
    EXPECT_STREQ(L"60", m_slider.GetNumberButton().GetText());
    DragMove(m_slider, ptGrab + wxPoint(-30, 0));
    EXPECT_EQ(35, m_slider.GetRawValue());
    m_h.Pump();
    EXPECT_EQ("", Sent(MSG_SLIDER_CHANGED));
    m_h.LeftUp(m_slider, ptGrab + wxPoint(-40, 0));
    EXPECT_FALSE(m_slider.IsDragging());
    m_h.Pump();
    EXPECT_EQ("14(30,1)", Sent(MSG_SLIDER_CHANGED));
}

TEST_F(SliderSpriteTest, ADragThatLeavesTheSliderEndsThereWithOne14)
{
    const wxRect rcKnob = m_slider.GetKnobRect();
    const wxPoint ptGrab(rcKnob.x + rcKnob.width / 2, 10);
    m_h.MouseMove(m_slider, ptGrab);
    m_h.LeftDown(m_slider, ptGrab);
    DragMove(m_slider, ptGrab + wxPoint(10, 0));
    DragMove(m_slider, wxPoint(ptGrab.x + 10, 60)); // below the slider: the capture goes, the drag ends
    EXPECT_FALSE(m_slider.IsDragging());
    DragMove(m_slider, wxPoint(ptGrab.x + 60, 60));
    m_h.LeftUp(m_slider, wxPoint(ptGrab.x + 60, 60));
    m_h.Pump();
    EXPECT_EQ("14(55,1)", Sent(MSG_SLIDER_CHANGED));
    EXPECT_EQ(55, m_slider.GetRawValue());
}

// ==================================================================== typed value

TEST_F(SliderSpriteTest, ATypedNumberOrFractionIsTakenWithinTheRange)
{
    ASSERT_TRUE(m_slider.SetRange(0, 100, 50, 100, L""));
    const struct
    {
        const wchar_t* pszTyped;
        int nRaw;
    } rgCases[] = {{L"1/4", 25}, {L"0.3", 30}, {L"7", 100}, {L"-1/2", 0}, {L"2/8/9", 25}};
    for (const auto& c : rgCases)
    {
        TypeValue(c.pszTyped);
        EXPECT_EQ(c.nRaw, m_slider.GetRawValue()) << c.pszTyped;
    }
    EXPECT_TRUE(s_rgShown.empty());
    m_h.Pump();
    EXPECT_EQ("14(25,100) 14(30,100) 14(100,100) 14(0,100) 14(25,100)", Sent(MSG_SLIDER_CHANGED));
    // The prompt: the shown value prefilled, at most 30 characters, the range in shown units, at the slider's
    // top-right corner on the canvas.
    ASSERT_EQ(5u, s_rgRequests.size());
    EXPECT_EQ(L"0.5", s_rgRequests[0].szPrefilled);
    EXPECT_EQ(L"0.25", s_rgRequests[1].szPrefilled);
    EXPECT_EQ(CSliderSprite::INPUT_CHARS, s_rgRequests[0].nLength);
    EXPECT_EQ(Str("sliderInputValue"), s_rgRequests[0].szTitle);
    EXPECT_EQ(L"Enter a value from 0 to 1:", s_rgRequests[0].szPrompt);
    EXPECT_EQ(wxPoint(40 + SLIDER_W, 100), s_rgRequests[0].ptWhere);
}

TEST_F(SliderSpriteTest, ATypedTextThatIsNoNumberShowsTheFormatMessageAndChangesNothing)
{
    for (const wchar_t* pszTyped : {L"abc", L"1/0", L"+5", L".5", L"-nan", L"1e999"})
    {
        s_rgShown.clear();
        TypeValue(pszTyped);
        EXPECT_EQ(50, m_slider.GetRawValue()) << pszTyped;
        ASSERT_EQ(1u, s_rgShown.size()) << pszTyped;
        EXPECT_EQ(Str("sliderInputFormat"), s_rgShown[0].szText);
        EXPECT_EQ(MB_ICON_ERROR, s_rgShown[0].nIcon);
        EXPECT_EQ(MB_BUTTONS_OK, s_rgShown[0].nButtons);
    }
    // Cancelled or empty: nothing at all.
    s_rgShown.clear();
    TypeValue(L"30", /*bConfirm=*/false);
    TypeValue(L"");
    EXPECT_EQ(50, m_slider.GetRawValue());
    EXPECT_TRUE(s_rgShown.empty());
    m_h.Pump();
    EXPECT_EQ("", Sent(MSG_SLIDER_CHANGED));
}

// ==================================================================== look, state and layout

TEST_F(SliderSpriteTest, ADisabledSliderDrawsAFaintBarWithoutKnobAndIgnoresInput)
{
    auto pEnabled = CSpriteHarness::RenderNow(m_slider);
    ASSERT_TRUE(pEnabled);
    m_slider.Enable(false);
    auto pDisabled = CSpriteHarness::RenderNow(m_slider);
    ASSERT_TRUE(pDisabled);
    // The knob's pixels differ; at the bar's right end (no knob, no wash) the alpha is about half.
    const wxRect rcKnob = m_slider.GetKnobRect();
    const wxPoint ptKnob(rcKnob.x + rcKnob.width / 2, rcKnob.y + rcKnob.height / 2);
    EXPECT_NE(pEnabled->GetPixel(ptKnob.x, ptKnob.y), pDisabled->GetPixel(ptKnob.x, ptKnob.y));
    const int xEnd = SLIDER_W - CSliderSprite::BAR_RIGHT_ROOM - 30;
    const CPixel8 a = m_slider.m_bmpCavas.GetPixel(xEnd, 10);
    m_slider.Enable(true);
    m_slider.SetRedrawFlag();
    m_slider.OnRender(0);
    const CPixel8 b = m_slider.m_bmpCavas.GetPixel(xEnd, 10);
    ASSERT_GT(b.a, 0);
    EXPECT_NEAR(b.a / 2, a.a, 2);
    m_slider.Enable(false);

    m_h.Click(m_slider, wxPoint(30, 10));
    m_h.Wheel(m_slider, wxPoint(100, 10), -120);
    m_h.Focus(&m_slider, true);
    m_h.Key(WXK_RIGHT);
    m_h.Click(m_slider.GetPlusButton());
    m_h.Pump();
    EXPECT_EQ(50, m_slider.GetRawValue());
    EXPECT_EQ("", Sent(MSG_SLIDER_CHANGED));
}

TEST_F(SliderSpriteTest, TheWashGrowsTowardTheKnob)
{
    m_slider.SetValue(0, false);
    auto pAtZero = CSpriteHarness::RenderNow(m_slider);
    m_slider.SetValue(100, false);
    auto pFull = CSpriteHarness::RenderNow(m_slider);
    ASSERT_TRUE(pAtZero && pFull);
    // Along the bar's even middle: lighter toward the knob, and lighter than with no wash at all.
    EXPECT_LT(pFull->GetPixel(60, 10).r, pFull->GetPixel(190, 10).r);
    EXPECT_LT(pAtZero->GetPixel(190, 10).r, pFull->GetPixel(190, 10).r);
    EXPECT_EQ(pAtZero->GetPixel(190, 10).r, pAtZero->GetPixel(60, 10).r);
}

TEST_F(SliderSpriteTest, ButtonsSitAtTheirPlacesWhenCreatedAndWhenMoved)
{
    EXPECT_EQ(wxRect(SLIDER_W - 41, 0, 35, 20), m_slider.GetNumberButton().m_rectInParent);
    EXPECT_EQ(wxRect(SLIDER_W - 65, 2, 16, 16), m_slider.GetPlusButton().m_rectInParent);
    EXPECT_EQ(wxRect(3, 2, 16, 16), m_slider.GetMinusButton().m_rectInParent);
    m_slider.MoveSprite(10, 20, 300, 20);
    EXPECT_EQ(wxRect(260, 0, 35, 20), m_slider.GetNumberButton().m_rectInParent);
    EXPECT_EQ(wxRect(237, 2, 18, 18), m_slider.GetPlusButton().m_rectInParent);
    EXPECT_EQ(wxRect(2, 2, 16, 16), m_slider.GetMinusButton().m_rectInParent);
    EXPECT_EQ(wxRect(20, 0, 300 - 85, 20), m_slider.GetBarRect());
}

TEST(SliderSpriteDialog, ADialogMakesASliderOfEachSliderControlAndExchangesItsRawValue)
{
    CDialogTestEnv env;
    CDialogSprite dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_BRUSH", wxRect()));
    auto* pSlider = dynamic_cast<CSliderSprite*>(dlg.GetDlgItem(1061));
    ASSERT_TRUE(pSlider);
    ASSERT_TRUE(pSlider->SetRange(0, 100, 0, 1, L"%"));
    int32_t nValue = 64;
    dlg.AddUpdateDataPair(1061, &nValue, DATA_TYPE_INT, 0, 0);
    ASSERT_TRUE(dlg.UpdateData(false));
    EXPECT_EQ(64, pSlider->GetRawValue());
    EXPECT_STREQ(L"64%", pSlider->GetNumberButton().GetText());
    pSlider->SetValue(12, true);
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(12, nValue);
}
