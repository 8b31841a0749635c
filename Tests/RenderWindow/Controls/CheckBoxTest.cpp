// Check box and radio button: what the user's clicks and keys post, what the program's setters and the data
// exchange do (and do not post), parents that cannot be told, label wrapping, and the state picture and label colour
// drawn for each state.
#include "Lib/RenderWindow/Controls/CheckBox.h"

#include <memory>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/RatioButton.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace
{
constexpr unsigned int BOX_ID = 41;
constexpr unsigned int RADIO_ID = 42;

class CheckBoxTest : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        CControlFixture::SetUp();
        ASSERT_TRUE(m_box.Create(&m_parent, nullptr, BOX_ID, wxRect(20, 20, 160, 24), 2, L"Keep layers"));
        Adopt(m_box);
        ASSERT_TRUE(m_radio.Create(&m_parent, nullptr, RADIO_ID, wxRect(20, 60, 160, 24), 2, L"Fit to width"));
        Adopt(m_radio);
    }

    CSCheckBox m_box;
    CSRatioButton m_radio;
};

// The icon-list cell drawn at the picture's place of a rendered control, or -1 when it matches none of the check
// box and radio cells.
int DrawnCell(CSCheckBox& control)
{
    control.SetRedrawFlag();
    control.OnRender(/*now=*/0);
    const CHalvicImageList& icons = g_App.m_BasicRes.m_listIcons;
    for (int nCell : {0, 1, 2, 3, 6, 7, 8, 9})
    {
        // The cell alone on a clear canvas is what the control's first drawing step leaves there.
        CHalvicImage8 expected;
        EXPECT_TRUE(expected.Create(CSCheckBox::PICTURE_SIDE, CSCheckBox::PICTURE_SIDE));
        std::fill_n(expected.m_pBits, expected.m_nTotalPixel, CPixel8(0, 0, 0, 0));
        CBasicImageResource::BlendImage(&expected, icons[nCell], 0, 0, true, wxRect(), 256);
        bool bSame = true;
        for (int y = 0; y < CSCheckBox::PICTURE_SIDE && bSame; y++)
            for (int x = 0; x < CSCheckBox::PICTURE_SIDE && bSame; x++)
                bSame = control.m_bmpCavas.GetPixel(CSCheckBox::PICTURE_X + x, CSCheckBox::PICTURE_Y + y) ==
                        expected.GetPixel(x, y);
        if (bSame)
            return nCell;
    }
    return -1;
}

// The colour of the most covered label pixel.
CPixel8 LabelColour(CSCheckBox& control)
{
    control.SetRedrawFlag();
    control.OnRender(/*now=*/0);
    CPixel8 best(0, 0, 0, 0);
    for (int y = CSCheckBox::LABEL_Y; y < static_cast<int>(control.m_bmpCavas.m_nHeight); y++)
        for (int x = CSCheckBox::LABEL_X; x < static_cast<int>(control.m_bmpCavas.m_nWidth); x++)
            if (control.m_bmpCavas.GetPixel(x, y).a > best.a)
                best = control.m_bmpCavas.GetPixel(x, y);
    return best;
}
} // namespace

// ==================================================================== the user toggles

TEST_F(CheckBoxTest, EachClickTogglesAndPostsTheNewState)
{
    m_h.Click(m_box);
    EXPECT_TRUE(m_box.IsCheck());
    m_h.Click(m_box);
    EXPECT_FALSE(m_box.IsCheck());
    EXPECT_EQ("100(41,1) 100(41,0)", Sent(MSG_CHECK_CHANGED));
}

TEST_F(CheckBoxTest, ThePressTogglesWithoutWaitingForTheRelease)
{
    m_h.LeftDown(m_box, wxPoint(5, 5));
    EXPECT_TRUE(m_box.IsCheck());
    EXPECT_EQ("100(41,1)", Sent(MSG_CHECK_CHANGED));
    m_h.LeftUp(m_box, wxPoint(5, 5));
    EXPECT_EQ("100(41,1)", Sent(MSG_CHECK_CHANGED));
}

TEST_F(CheckBoxTest, SpaceAndReturnToggleTheFocusedBoxOtherKeysDoNot)
{
    // Tab walks the focus to the box, as a keyboard user reaches it (past the window frame's buttons).
    for (int i = 0; i < 20 && m_h.GetFocus() != &m_box; i++)
        m_h.Key(WXK_TAB);
    ASSERT_EQ(&m_box, m_h.GetFocus());
    m_h.ClearMessages();
    const struct
    {
        int nKey;
        const char* pszPosted; // every 100 so far
    } rgCases[] = {
        {WXK_SPACE, "100(41,1)"},
        {WXK_RETURN, "100(41,1) 100(41,0)"},
        {'A', "100(41,1) 100(41,0)"},
        {WXK_ESCAPE, "100(41,1) 100(41,0)"},
        {WXK_SPACE, "100(41,1) 100(41,0) 100(41,1)"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nKey);
        m_h.Key(c.nKey);
        EXPECT_EQ(c.pszPosted, Sent(MSG_CHECK_CHANGED));
    }
    EXPECT_TRUE(m_box.IsCheck());
}

TEST_F(CheckBoxTest, RadioButtonOnlySwitchesOnAndPostsOnlyThen)
{
    m_h.Click(m_radio);
    EXPECT_TRUE(m_radio.IsCheck());
    m_h.Click(m_radio); // already on: nothing
    EXPECT_TRUE(m_radio.IsCheck());
    m_h.Focus(&m_radio, true);
    m_h.Key(WXK_SPACE);
    m_h.Key(WXK_RETURN);
    EXPECT_TRUE(m_radio.IsCheck());
    EXPECT_EQ("100(42,1)", Sent(MSG_CHECK_CHANGED));

    // The owner switches it off as part of a group; the keys switch it on again.
    m_radio.SetCheck(false);
    m_h.Key(WXK_SPACE);
    EXPECT_TRUE(m_radio.IsCheck());
    EXPECT_EQ("100(42,1) 100(42,1)", Sent(MSG_CHECK_CHANGED));
}

TEST_F(CheckBoxTest, WithoutAMessageSpriteParentTheBoxStillTogglesButTellsNobody)
{
    TestSprites::CSolidSprite plain;
    ASSERT_TRUE(plain.Create(nullptr, &m_h, 2, wxRect(300, 300, 200, 100), 60));
    CSCheckBox underPlain, orphan;
    ASSERT_TRUE(underPlain.Create(&plain, nullptr, 7, wxRect(0, 0, 100, 24), 2, L"a"));
    ASSERT_TRUE(orphan.Create(nullptr, &m_h, 8, wxRect(0, 0, 100, 24), 2, L"b"));
    wxMouseEvent evt(wxEVT_LEFT_DOWN);
    for (CSCheckBox* p : {&underPlain, &orphan})
    {
        p->OnLButtonDown(wxPoint(3, 3), evt);
        EXPECT_TRUE(p->IsCheck());
    }
    EXPECT_EQ(0u, m_h.Messages().Count());
}

// ==================================================================== the program's setters and data exchange

TEST_F(CheckBoxTest, SettersAndDataExchangeChangeTheLookButPostNothing)
{
    m_box.m_bRedraw = false;
    m_box.SetCheck(true);
    EXPECT_TRUE(m_box.IsCheck());
    EXPECT_TRUE(m_box.m_bRedraw);
    m_box.m_bRedraw = false;
    m_box.SetValue(L"0");
    EXPECT_FALSE(m_box.IsCheck());
    EXPECT_TRUE(m_box.m_bRedraw);
    m_radio.SetValue(L"1");
    EXPECT_TRUE(m_radio.IsCheck());
    EXPECT_EQ(0u, m_h.Messages().Count());
}

TEST_F(CheckBoxTest, SetValueChecksForAnyNonZeroNumber)
{
    const struct
    {
        const wchar_t* pszText;
        bool bChecked;
    } rgCases[] = {
        {L"0", false}, {L"1", true},  {L"2", true},  {L"-1", true}, {L"x", false},
        {L"", false},  {L" 7", true}, {L"0x1", false}, // read as decimal: "0" then junk
        {L"12abc", true},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pszText)));
        m_box.SetCheck(!c.bChecked);
        m_box.SetValue(c.pszText);
        EXPECT_EQ(c.bChecked, m_box.IsCheck());
    }
}

TEST_F(CheckBoxTest, GetValueStringWritesOneDigitAndTheTerminatorOnly)
{
    for (bool bChecked : {false, true})
        for (int nLength : {2, 3, 64})
        {
            SCOPED_TRACE(nLength);
            m_box.SetCheck(bChecked);
            wchar_t sz[64];
            std::fill_n(sz, 64, L'#');
            m_box.GetValueString(sz, nLength, /*nOption=*/0);
            EXPECT_EQ(bChecked ? L'1' : L'0', sz[0]);
            EXPECT_EQ(L'\0', sz[1]);
            EXPECT_EQ(L'#', sz[2]);
        }
    // A buffer with room for the terminator only gets just that.
    wchar_t sz[2] = {L'#', L'#'};
    m_box.GetValueString(sz, 1, 0);
    EXPECT_EQ(L'\0', sz[0]);
    EXPECT_EQ(L'#', sz[1]);
}

// ==================================================================== label

TEST_F(CheckBoxTest, LabelWrapsAtTheWidthLess20WhenCreatedAndLess35WhenSetAgain)
{
    // Seven-pixel characters: "abcde fghij" (77 px) fits in 80 but not in 65.
    const int LINE_H = ControlTest::LineHeight();
    CSCheckBox box;
    ASSERT_TRUE(box.Create(&m_parent, nullptr, 9, wxRect(0, 0, 100, 40), 2, L"abcde fghij klmno"));
    EXPECT_EQ(2 * LINE_H, static_cast<int>(box.GetLabelPicture().m_nHeight));
    EXPECT_LT(static_cast<int>(box.GetLabelPicture().m_nWidth), 80);
    EXPECT_GT(static_cast<int>(box.GetLabelPicture().m_nWidth), 65);
    ASSERT_TRUE(box.SetText(L"abcde fghij klmno"));
    EXPECT_EQ(3 * LINE_H, static_cast<int>(box.GetLabelPicture().m_nHeight));
    EXPECT_LT(static_cast<int>(box.GetLabelPicture().m_nWidth), 65);
    EXPECT_FALSE(box.SetText(nullptr));
    EXPECT_EQ(L"abcde fghij klmno", box.GetText());
}

TEST_F(CheckBoxTest, ABoxWithoutALabelIsCreatedAndDrawsOnlyItsPicture)
{
    CSCheckBox box;
    ASSERT_TRUE(box.Create(&m_parent, nullptr, 9, wxRect(0, 0, 24, 24), 2, nullptr));
    EXPECT_EQ(0, DrawnCell(box));
}

// ==================================================================== drawing

TEST_F(CheckBoxTest, StatePictureFollowsCheckedAndEnabled)
{
    const struct
    {
        bool bChecked;
        bool bEnabled;
        int nBoxCell;
        int nRadioCell;
    } rgCases[] = {
        {false, true, 0, 6},
        {true, true, 1, 7},
        {false, false, 2, 8},
        {true, false, 3, 9},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << "checked " << c.bChecked << " enabled " << c.bEnabled);
        for (CSCheckBox* p : {static_cast<CSCheckBox*>(&m_box), static_cast<CSCheckBox*>(&m_radio)})
        {
            p->SetCheck(c.bChecked);
            p->Enable(c.bEnabled);
        }
        EXPECT_EQ(c.nBoxCell, DrawnCell(m_box));
        EXPECT_EQ(c.nRadioCell, DrawnCell(m_radio));
    }
}

TEST_F(CheckBoxTest, LabelIsDrawnInTheFirstGreyOrTheFourthWhenDisabled)
{
    const CPixel8* pGreys = g_App.m_Skin.m_rgSkinColor;
    const CPixel8 enabled = LabelColour(m_box);
    EXPECT_EQ(255, enabled.a);
    EXPECT_EQ(pGreys[0].r, enabled.r);
    EXPECT_EQ(pGreys[0].g, enabled.g);
    EXPECT_EQ(pGreys[0].b, enabled.b);
    m_box.Enable(false);
    const CPixel8 disabled = LabelColour(m_box);
    EXPECT_EQ(pGreys[3].r, disabled.r);
    EXPECT_EQ(pGreys[3].g, disabled.g);
    EXPECT_EQ(pGreys[3].b, disabled.b);
}

TEST_F(CheckBoxTest, DrawsOnlyWhenAskedToRedraw)
{
    m_box.OnRender(/*now=*/0);
    EXPECT_FALSE(m_box.m_bRedraw);
    EXPECT_FALSE(m_box.RenderBaseLayer(100));
    // A new label after the first drawing is shown at the next frame.
    ASSERT_TRUE(m_box.SetText(L"Keep the layers"));
    EXPECT_TRUE(m_box.m_bRedraw);
    EXPECT_TRUE(m_box.RenderBaseLayer(150));
}
