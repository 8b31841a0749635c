// The string input dialog on the shipped layout: where it opens (centred, at a point, flipped near the window's
// edges), what OK copies back (at most length - 1 characters, terminated) and what Cancel, the close button and
// Escape leave, the refused length 0, prefilled texts longer than the maximum, the file-name variant against typed
// and pasted separators, the missing prompt control, and the slider's typed value through it, with a picture of a
// slider row and the dialog opened from it (<build>/RenderWindow/string-dialog-slider.png).
#include <algorithm>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/Dialog/DialogStringInput.h"
#include "Src/Dialogs/Framework/SStringDialog.h"
#include "Tests/RenderWindow/Core/TestSprites.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/TextClipboardStandIn.h"

namespace
{
// The shipped layout is 360 x 110; the dialog adds its 25-pixel title strip.
constexpr int DIALOG_W = 360;
constexpr int DIALOG_H = 135;
// The harness window of CDialogTestEnv.
constexpr int CANVAS_W = 800;
constexpr int CANVAS_H = 600;
// The background of the picture the slider test writes.
const CPixel8 PANEL_GREY(96, 92, 90, 255);

CModalScript ClickClose()
{
    return CModalScript().Do("click the close button", [](CSpriteHarness& h, CPopupSprite& popup) {
        h.Click(static_cast<CDialogSprite&>(popup).GetCloseButton());
    });
}

// The dialog's edit box while it runs.
CEditSprite& AnswerBox(CPopupSprite& popup)
{
    return *dynamic_cast<CEditSprite*>(static_cast<CDialogSprite&>(popup).GetDlgItem(CSStringDialog::IDC_ANSWER));
}

} // namespace

TEST(SStringDialog, OpensCentredOrAtThePointFlippedNearTheWindowEdges)
{
    const struct
    {
        wxPoint ptWhere;
        wxPoint ptExpected;
    } rgCases[] = {
        {{-1, 300}, {(CANVAS_W - DIALOG_W) / 2, (CANVAS_H - DIALOG_H) / 2}},
        {{100, 120}, {100, 120}},
        {{CANVAS_W - DIALOG_W, 120}, {CANVAS_W - DIALOG_W, 120}},             // just fits
        {{700, 120}, {700 - DIALOG_W, 120}},                                  // left of the point
        {{100, 550}, {100, 550 - DIALOG_H}},                                  // above it
        {{790, 590}, {790 - DIALOG_W, 590 - DIALOG_H}},                       // both
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.ptWhere));
        CDialogTestEnv env;
        wchar_t sz[32] = L"value";
        wxRect rcSeen;
        env.m_h.ExpectModal(CModalScript()
                                .Do("look", [&](CSpriteHarness&, CPopupSprite& popup) { rcSeen = popup.m_rectInParent; })
                                .Click(CDialogSprite::ID_CANCEL));
        EXPECT_FALSE(GetStringFromUser(sz, 32, L"Title", L"Prompt", c.ptWhere));
        EXPECT_EQ(wxRect(c.ptExpected, wxSize(DIALOG_W, DIALOG_H)), rcSeen);
    }
}

TEST(SStringDialog, OKCopiesAtMostLengthMinusOneCharactersAndTerminates)
{
    CDialogTestEnv env;
    // Five characters of room: the box takes five, the answer keeps four and its terminator; the rest stays.
    wchar_t sz[8] = {L'a', L'b', 0, L'#', L'#', L'#', L'#', L'#'};
    env.m_h.ExpectModal(CModalScript().Type(L"cdefgh").Click(CDialogSprite::ID_OK));
    EXPECT_TRUE(GetStringFromUser(sz, 5, L"Name", L"Layer name:", wxPoint(-1, 0)));
    EXPECT_STREQ(L"abcd", sz);
    EXPECT_EQ(L'#', sz[5]);
    EXPECT_TRUE(env.m_h.GetPopups().empty());
}

TEST(SStringDialog, EnterAnswersOKAndAnEmptiedBoxGivesAnEmptyText)
{
    CDialogTestEnv env;
    wchar_t sz[16] = L"old";
    env.m_h.ExpectModal(CModalScript().Type(L"er").Key(WXK_RETURN));
    EXPECT_TRUE(GetStringFromUser(sz, 16, L"T", L"P", wxPoint(-1, 0)));
    EXPECT_STREQ(L"older", sz);
    env.m_h.ExpectModal(CModalScript()
                            .Key('A', false, false, /*bCtrl=*/true)
                            .Key(WXK_BACK)
                            .Click(CDialogSprite::ID_OK));
    EXPECT_TRUE(GetStringFromUser(sz, 16, L"T", L"P", wxPoint(-1, 0)));
    EXPECT_STREQ(L"", sz);
}

TEST(SStringDialog, CancelCloseAndEscapeLeaveTheTextUnchanged)
{
    const struct
    {
        const char* pszWhat;
        CModalScript script;
    } rgCases[] = {
        {"Cancel", CModalScript().Type(L"xyz").Click(CDialogSprite::ID_CANCEL)},
        {"close", ClickClose()},
        {"Escape", CModalScript().Type(L"xyz").Key(WXK_ESCAPE)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CDialogTestEnv env;
        wchar_t sz[16] = L"keep";
        env.m_h.ExpectModal(c.script);
        EXPECT_FALSE(GetStringFromUser(sz, 16, L"T", L"P", wxPoint(-1, 0)));
        EXPECT_STREQ(L"keep", sz);
    }
}

TEST(SStringDialog, ALengthBelowOneIsRefusedWithoutADialog)
{
    CDialogTestEnv env;
    wchar_t sz[4] = L"abc";
    EXPECT_FALSE(GetStringFromUser(sz, 0, L"T", L"P", wxPoint(-1, 0)));
    EXPECT_FALSE(GetFileNameStringFromUser(sz, -3, L"T", L"P", wxPoint(-1, 0)));
    EXPECT_FALSE(GetStringFromUser(nullptr, 4, L"T", L"P", wxPoint(-1, 0)));
    EXPECT_STREQ(L"abc", sz);
    EXPECT_TRUE(env.m_h.GetPopups().empty());
    EXPECT_EQ(CDialogSprite::FIRST_Z_ORDER, CDialogSprite::GetNextZOrder());
}

TEST(SStringDialog, APrefilledTextLongerThanTheMaximumIsShownWholeAndRefusesTyping)
{
    CDialogTestEnv env;
    wchar_t sz[16] = L"0123456789";
    std::wstring szShown;
    env.m_h.ExpectModal(CModalScript()
                            .Type(L"x")
                            .Do("look", [&](CSpriteHarness&, CPopupSprite& popup) { szShown = AnswerBox(popup).GetString(); })
                            .Key(WXK_BACK)
                            .Key(WXK_BACK)
                            .Key(WXK_BACK)
                            .Key(WXK_BACK)
                            .Key(WXK_BACK)
                            .Key(WXK_BACK)
                            .Type(L"ab") // five left: room for one more below the maximum of six... none at six
                            .Click(CDialogSprite::ID_OK));
    EXPECT_TRUE(GetStringFromUser(sz, 6, L"T", L"P", wxPoint(-1, 0)));
    EXPECT_EQ(L"0123456789", szShown);
    // Four characters after six Backspaces; typing takes them to the maximum of six; the answer keeps five.
    EXPECT_STREQ(L"0123a", sz);
}

TEST(SStringDialog, ALengthOf0AtCreateAllows4096Characters)
{
    CDialogTestEnv env;
    CSStringDialog dlg;
    ASSERT_TRUE(dlg.Create(L"Title", L"Prompt", L"", 0));
    EXPECT_EQ(4096u, dlg.GetMaxLength());
    env.m_h.RunModal(dlg, CModalScript()
                              .Do("look",
                                  [&](CSpriteHarness&, CPopupSprite& popup) {
                                      EXPECT_EQ(4096u, AnswerBox(popup).GetModel().GetMaxLen());
                                      EXPECT_EQ(L"Title", dlg.GetTitle());
                                  })
                              .Click(CDialogSprite::ID_OK));
}

TEST(SStringDialog, TitleAndPromptAreShownAndLongOnesCut)
{
    CDialogTestEnv env;
    CSStringDialog dlg;
    const std::wstring szLong(300, L'p');
    ASSERT_TRUE(dlg.Create(L"Rename", szLong.c_str(), L"", 32));
    EXPECT_EQ(L"Rename", dlg.GetTitle());
    EXPECT_EQ(szLong.substr(0, 253) + L"..", dlg.GetPrompt());
    wchar_t szShown[300] = {};
    dlg.GetDlgItem(CSStringDialog::IDC_PROMPT)->GetValueString(szShown, 300, 0);
    EXPECT_EQ(dlg.GetPrompt(), szShown);
    EXPECT_EQ(5101, env.m_h.RunModal(dlg, CModalScript().Key(WXK_ESCAPE)));
}

TEST(SStringDialog, TheFileNameVariantRefusesSeparatorsTypedAndPasted)
{
    CDialogTestEnv env;
    CTextClipboardStandIn clipboard(L"x/y*z?\"<w>|");
    wchar_t sz[64] = L"";
    env.m_h.ExpectModal(CModalScript()
                            .Type(L"a/b:c\\d'e")
                            .Key('V', false, false, /*bCtrl=*/true)
                            .Click(CDialogSprite::ID_OK));
    EXPECT_TRUE(GetFileNameStringFromUser(sz, 64, L"T", L"Scheme name:", wxPoint(-1, 0)));
    EXPECT_STREQ(L"abcdexyzw", sz);
    // The plain variant takes them.
    env.m_h.ExpectModal(CModalScript().Type(L"a/b:c").Click(CDialogSprite::ID_OK));
    wchar_t szPlain[64] = L"";
    EXPECT_TRUE(GetStringFromUser(szPlain, 64, L"T", L"P", wxPoint(-1, 0)));
    EXPECT_STREQ(L"a/b:c", szPlain);
}

TEST(SStringDialog, ALayoutWithoutThePromptControlFailsWithNothingShown)
{
    CDialogTestEnv env;
    env.WriteLayout("IDD_DLG_STR", R"(<?xml version="1.0"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxDialog" name="IDD_DLG_STR">
    <title>T</title>
    <size>300,100</size>
    <object class="wxTextCtrl" name="1003"><pos>10,30</pos><size>280,24</size></object>
    <object class="wxButton" name="5100"><pos>1,60</pos><size>140,29</size><label>OK</label></object>
  </object>
</resource>)");
    wchar_t sz[8] = L"abc";
    EXPECT_FALSE(GetStringFromUser(sz, 8, L"T", L"P", wxPoint(-1, 0)));
    EXPECT_STREQ(L"abc", sz);
    EXPECT_TRUE(env.m_h.GetPopups().empty());
    EXPECT_EQ(0u, env.m_h.GetWaitingScripts());
}

TEST(SStringDialog, IsTheControlsStringInput)
{
    CDialogTestEnv env;
    wchar_t sz[8] = L"1";
    env.m_h.ExpectModal(CModalScript().Type(L"2").Click(CDialogSprite::ID_OK));
    EXPECT_TRUE(AskDialogString(sz, 8, L"T", L"P", wxPoint(-1, 0)));
    EXPECT_STREQ(L"12", sz);
}

// A slider row (its label and the slider) on a panel; its number button opens the dialog at the slider's top-right
// corner; the fraction typed there sets the slider.
TEST(SStringDialog, TheSlidersTypedValueGoesThroughTheDialog)
{
    CDialogTestEnv env(CANVAS_W, CANVAS_H, SpriteText::Real);
    TestSprites::CLogSprite panel{"panel", nullptr};
    ASSERT_TRUE(panel.Create(nullptr, &env.m_h, 1, wxRect(0, 0, CANVAS_W, CANVAS_H), 50));
    env.m_h.AddTopSprite(&panel);
    CSStaticText label;
    ASSERT_TRUE(label.Create(&panel, nullptr, 3, wxRect(40, 200, 90, 20), 2, L"Opacity", 0, 0));
    panel.AppendChild(&label);
    CSliderSprite slider;
    ASSERT_TRUE(slider.Create(&panel, nullptr, 4, wxRect(130, 200, 260, CSliderSprite::HEIGHT), 2));
    panel.AppendChild(&slider);
    ASSERT_TRUE(slider.SetRange(0, 100, 60, 100, L""));

    wxRect rcDialog;
    std::string szShot;
    env.m_h.ExpectModal(CModalScript()
                            .Key('A', false, false, /*bCtrl=*/true)
                            .Type(L"1/4")
                            .Frames(4)
                            .Do("picture",
                                [&](CSpriteHarness&, CPopupSprite& popup) {
                                    rcDialog = popup.m_rectInParent;
                                    // The panel with its slider row, and the dialog composed over it where it
                                    // opened, as the window composes it.
                                    auto pPicture = CSpriteHarness::RenderNow(panel, PANEL_GREY);
                                    ASSERT_TRUE(pPicture);
                                    popup.OnRender(/*now=*/0);
                                    {
                                        std::lock_guard<std::recursive_mutex> own(popup.m_csLock);
                                        popup.MergeBlock(pPicture.get(), rcDialog.x, rcDialog.y,
                                                         rcDialog.x + rcDialog.width, rcDialog.y + rcDialog.height,
                                                         /*bTop=*/false, rcDialog);
                                    }
                                    szShot = CSpriteHarness::WritePng(*pPicture, "string-dialog-slider");
                                })
                            .Click(CDialogSprite::ID_OK));
    env.m_h.Click(slider.GetNumberButton());
    env.m_h.Pump();
    EXPECT_EQ(25, slider.GetRawValue());
    EXPECT_FALSE(szShot.empty());
    // At the slider's top-right corner.
    EXPECT_EQ(wxRect(390, 200, DIALOG_W, DIALOG_H), rcDialog);
    EXPECT_EQ("14(25,100)", CMessageTap::Describe(env.m_h.Messages().To(&panel, MSG_SLIDER_CHANGED)));
    panel.RemoveChild(&slider);
    panel.RemoveChild(&label);
}
