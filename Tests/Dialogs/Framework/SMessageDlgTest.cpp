// The message box on the shipped layout: the code each button set returns for its buttons, the close button and
// the keys (Return the default button, Escape as the close button, Y and N where Yes and No show), the buttons each
// set shows, the growth for long texts, the
// failures without the layout or its text control, the data exchange's refusals shown through it, and
// HalvicErrorMessage_NoDup's skipping of repeats.
#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
// The button the script presses inside the box, or a key.
CModalScript ClickClose()
{
    // The box does not exist yet when the script is built, so the step takes the popup it is
    // handed at run time. The cast to CDialogSprite holds only because the boxes these scripts run
    // in are dialogs.
    return CModalScript().Do("click the close button", [](CSpriteHarness& h, CPopupSprite& popup) {
        h.Click(static_cast<CDialogSprite&>(popup).GetCloseButton());
    });
}

// Runs one box with the script and returns its code.
int RunBox(CDialogTestEnv& env, int nButtons, CModalScript script, const std::wstring& szText = L"Text")
{
    // The script has to be queued before the call below: HalvicMessageBox returns only once its
    // box is closed, so nothing after it could press a button. The script is moved in, so each run
    // needs one of its own.
    env.m_h.ExpectModal(std::move(script));
    return HalvicMessageBox(szText, MB_ICON_QUESTION, nButtons, false);
}

// A control the dialog lacks counts as not shown, the same as one that is present but hidden.
// Callers can therefore ask for any button id whatever the set.
bool Shown(CDialogSprite& dlg, unsigned int nID)
{
    CDialogControl* p = dlg.GetDlgItem(nID);
    return p && p->IsVisible(false);
}
} // namespace

TEST(SMessageDlg, EachButtonSetAnswersWithTheIdOfItsButtons)
{
    struct CASE
    {
        const char* pszWhat;
        int nButtons;
        // A factory rather than a finished script, so that each case builds a fresh one, which
        // RunBox then consumes.
        std::function<CModalScript()> fnScript;
        int nCode;
    };
    // The code for closing depends on the set. Yes/No has no Cancel, so the close button and
    // Escape answer 5104, the same as No. The OK box answers 5101 although it shows no Cancel
    // button, which lets a caller tell closing from pressing OK (5100). Enter answers 5100 in the
    // OK box and 5103 (Yes) in the other two sets.
    const CASE rgCases[] = {
        {"OK", MB_BUTTONS_OK, [] { return CModalScript().Click(5100); }, 5100},
        {"Enter in an OK box", MB_BUTTONS_OK, [] { return CModalScript().Key(WXK_RETURN); }, 5100},
        {"close an OK box", MB_BUTTONS_OK, ClickClose, 5101},
        {"Escape in an OK box", MB_BUTTONS_OK, [] { return CModalScript().Key(WXK_ESCAPE); }, 5101},
        {"y and n do nothing in an OK box", MB_BUTTONS_OK,
         [] { return CModalScript().Key('Y').Key('N').Frames(2).Click(5100); }, 5100},
        {"Yes", MB_BUTTONS_YES_NO, [] { return CModalScript().Click(5103); }, 5103},
        {"No", MB_BUTTONS_YES_NO, [] { return CModalScript().Click(5104); }, 5104},
        {"close a Yes/No box", MB_BUTTONS_YES_NO, ClickClose, 5104},
        {"y in a Yes/No box", MB_BUTTONS_YES_NO, [] { return CModalScript().Key('Y'); }, 5103},
        {"n in a Yes/No box", MB_BUTTONS_YES_NO, [] { return CModalScript().Key('N'); }, 5104},
        {"Escape in a Yes/No box", MB_BUTTONS_YES_NO, [] { return CModalScript().Key(WXK_ESCAPE); }, 5104},
        {"Enter in a Yes/No box", MB_BUTTONS_YES_NO, [] { return CModalScript().Key(WXK_RETURN); }, 5103},
        {"keypad Enter in a Yes/No box", MB_BUTTONS_YES_NO, [] { return CModalScript().Key(WXK_NUMPAD_ENTER); },
         5103},
        {"Cancel", MB_BUTTONS_YES_NO_CANCEL, [] { return CModalScript().Click(5101); }, 5101},
        {"close a Yes/No/Cancel box", MB_BUTTONS_YES_NO_CANCEL, ClickClose, 5101},
        {"Escape in a Yes/No/Cancel box", MB_BUTTONS_YES_NO_CANCEL, [] { return CModalScript().Key(WXK_ESCAPE); },
         5101},
        {"Enter in a Yes/No/Cancel box", MB_BUTTONS_YES_NO_CANCEL, [] { return CModalScript().Key(WXK_RETURN); },
         5103},
        {"y in a Yes/No/Cancel box", MB_BUTTONS_YES_NO_CANCEL, [] { return CModalScript().Key('Y'); }, 5103},
        {"n in a Yes/No/Cancel box", MB_BUTTONS_YES_NO_CANCEL, [] { return CModalScript().Key('N'); }, 5104},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // A new environment per case keeps a popup or an unused script of one case from reaching
        // the next.
        CDialogTestEnv env;
        EXPECT_EQ(c.nCode, RunBox(env, c.nButtons, c.fnScript()));
        // A finished box must also be off the window, not merely have returned its code.
        EXPECT_TRUE(env.m_h.GetPopups().empty());
    }
}

TEST(SMessageDlg, ShowsOnlyTheButtonsOfItsSetAndTheCheckBoxWhenAsked)
{
    struct CASE
    {
        int nButtons;
        bool bCheck;
        bool bOK, bCancel, bYes, bNo;
    };
    const CASE rgCases[] = {
        {MB_BUTTONS_OK, false, true, false, false, false},
        {MB_BUTTONS_YES_NO, true, false, false, true, true},
        {MB_BUTTONS_YES_NO_CANCEL, false, false, true, true, true},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE("set " + std::to_string(c.nButtons));
        CDialogTestEnv env;
        // The box is created directly, not through HalvicMessageBox, so that the test holds the
        // object and can look at its controls while it runs.
        CSMessageDlg dlg;
        ASSERT_TRUE(dlg.Create(L"Text", MB_ICON_NOTICE, c.nButtons, c.bCheck));
        env.m_h.RunModal(dlg, CModalScript()
                                  .Do("look",
                                      [&](CSpriteHarness&, CPopupSprite&) {
                                          EXPECT_EQ(c.bOK, Shown(dlg, 5100));
                                          EXPECT_EQ(c.bCancel, Shown(dlg, 5101));
                                          EXPECT_EQ(c.bYes, Shown(dlg, 5103));
                                          EXPECT_EQ(c.bNo, Shown(dlg, 5104));
                                          EXPECT_EQ(c.bCheck, Shown(dlg, CSMessageDlg::IDC_CHECK));
                                          // The expected places are worked out from the button
                                          // area the dialog itself reports, so they hold for
                                          // whatever size the layout gives it. A lone OK button
                                          // fills that area completely.
                                          const wxRect rc = dlg.GetBottomButtonArea();
                                          if (c.nButtons == MB_BUTTONS_OK)
                                          {
                                              EXPECT_EQ(rc, dlg.GetDlgItem(5100)->m_rectInParent);
                                          }
                                          if (c.nButtons == MB_BUTTONS_YES_NO)
                                          {
                                              // Two equal halves with one pixel between them. For
                                              // a width of 298 each is (298 - 1) / 2 = 148 wide
                                              // and No starts at x + 149; the integer division
                                              // leaves the last pixel column of an even width
                                              // uncovered.
                                              const int nHalf = (rc.width - 1) / 2;
                                              EXPECT_EQ(wxRect(rc.x, rc.y, nHalf, rc.height),
                                                        dlg.GetDlgItem(5103)->m_rectInParent);
                                              EXPECT_EQ(wxRect(rc.x + nHalf + 1, rc.y, nHalf, rc.height),
                                                        dlg.GetDlgItem(5104)->m_rectInParent);
                                          }
                                          if (c.nButtons == MB_BUTTONS_YES_NO_CANCEL)
                                          {
                                              // Cancel is the rightmost of the three and takes
                                              // what the division by three leaves over. For a
                                              // width of 298 a third is 99, so Cancel starts at x
                                              // + 198 and is 100 wide, ending flush with the area.
                                              const int nThird = rc.width / 3;
                                              EXPECT_EQ(wxRect(rc.x + 2 * nThird, rc.y, rc.width - 2 * nThird,
                                                               rc.height),
                                                        dlg.GetDlgItem(5101)->m_rectInParent);
                                          }
                                      })
                                  .Do("close", [&](CSpriteHarness& h, CPopupSprite&) {
                                      // The close button ends the run for each set alike, so this
                                      // step needs no case for the buttons shown. The code
                                      // returned is not looked at here.
                                      h.Click(dlg.GetCloseButton());
                                  }));
    }
}

// The frame picture is partly transparent inside: the box showed the photo through its text.
TEST(SMessageDlg, TheBoxIsOpaqueWithinItsCorners)
{
    CDialogTestEnv env;
    CSMessageDlg box;
    ASSERT_TRUE(box.Create(L"Text", MB_ICON_QUESTION, MB_BUTTONS_YES_NO, false));
    // Stays -1 if the look step never runs or the canvas has no pixels, so the final comparison
    // with 255 cannot pass without a canvas having been there.
    int nLeastAlpha = -1;
    const CModalScript script = CModalScript()
                                    .Do("look",
                                        [&](CSpriteHarness& h, CPopupSprite&) {
                                            // The canvas is read directly below, so a frame has to
                                            // be rendered first to fill it.
                                            h.RenderFrame();
                                            const CHalvicImage8& canvas = box.m_bmpCavas;
                                            const uint32_t n = CSMessageDlg::OPAQUE_INSET;
                                            nLeastAlpha = canvas.m_pBits ? 255 : -1;
                                            // Looks for the lowest alpha inside the inset, leaving
                                            // out the border where the corners may be transparent.
                                            // The bound is written y + n < height because the
                                            // sizes are unsigned: height - n would wrap round to a
                                            // huge number on a canvas smaller than the inset.
                                            for (uint32_t y = n; canvas.m_pBits && y + n < canvas.m_nHeight; ++y)
                                                for (uint32_t x = n; x + n < canvas.m_nWidth; ++x)
                                                    nLeastAlpha = std::min<int>(nLeastAlpha,
                                                                                canvas.GetPixel(int(x), int(y)).a);
                                        })
                                    .Click(5104);
    EXPECT_EQ(5104, env.m_h.RunModal(box, script));
    EXPECT_EQ(255, nLeastAlpha);
}

TEST(SMessageDlg, ALongTextGrowsTheBoxByTheMissingHeightAndTenPixels)
{
    CDialogTestEnv env;
    std::wstring szLong;
    for (int i = 0; i < 12; i++)
        szLong += L"Line " + std::to_wstring(i) + L"\n";
    CSMessageDlg shortBox;
    CSMessageDlg longBox;
    // Both boxes get the same icon, button set and check box, so any difference in their geometry
    // comes from the text alone.
    ASSERT_TRUE(shortBox.Create(L"Short", MB_ICON_NOTICE, MB_BUTTONS_YES_NO_CANCEL, true));
    ASSERT_TRUE(longBox.Create(szLong.c_str(), MB_ICON_NOTICE, MB_BUTTONS_YES_NO_CANCEL, true));
    struct LOOK
    {
        wxRect rcBox, rcText, rcCheck, rcYes;
        int nTextHeight = 0;
    };
    // Builds a script that copies the geometry into p while the box is running and then cancels
    // it. The dialog and the LOOK are held by reference and pointer, so both must outlive the
    // RunModal call that plays the script.
    auto look = [](CSMessageDlg& dlg, LOOK* p) {
        return CModalScript()
            .Do("look",
                [&dlg, p](CSpriteHarness&, CPopupSprite&) {
                    p->rcBox = dlg.m_rectInParent;
                    p->rcText = dlg.GetDlgItem(CSMessageDlg::IDC_TEXT)->m_rectInParent;
                    p->rcCheck = dlg.GetDlgItem(CSMessageDlg::IDC_CHECK)->m_rectInParent;
                    p->rcYes = dlg.GetDlgItem(5103)->m_rectInParent;
                    // The height of the text as drawn, which can differ from the control's own
                    // height; the growth is derived from the two.
                    p->nTextHeight = static_cast<int>(
                        static_cast<CSStaticText*>(dlg.GetDlgItem(CSMessageDlg::IDC_TEXT))->GetTextPicture().m_nHeight);
                })
            .Click(5101);
    };
    LOOK s, l;
    EXPECT_EQ(5101, env.m_h.RunModal(shortBox, look(shortBox, &s)));
    EXPECT_EQ(5101, env.m_h.RunModal(longBox, look(longBox, &l)));
    // Guards the arithmetic below: the growth is above zero only when the text is taller than the
    // short box's text control less 10 pixels. With a control 40 high and a text 150 high the box
    // would grow by 150 - 40 + 10 = 120.
    ASSERT_GT(l.nTextHeight, s.rcText.height - 10) << "the long text must not fit";
    const int nGrow = l.nTextHeight - s.rcText.height + 10;
    EXPECT_EQ(s.rcBox.height + nGrow, l.rcBox.height);
    EXPECT_EQ(s.rcText.height + nGrow, l.rcText.height);
    // The text control keeps its top and grows downwards; the check box and the buttons under it
    // move down by the same amount.
    EXPECT_EQ(s.rcText.y, l.rcText.y);
    EXPECT_EQ(s.rcCheck.y + nGrow, l.rcCheck.y);
    EXPECT_EQ(s.rcYes.y + nGrow, l.rcYes.y);
    EXPECT_EQ(l.rcBox.height - 30, l.rcYes.y) << "the buttons lie in the grown box's bottom strip";
}

TEST(SMessageDlg, VeryLongTextsAreCutWithTwoDots)
{
    CDialogTestEnv env;
    CSMessageDlg dlg;
    // The limit is applied in Create, as the text is compared without running the box. Of the 5000
    // characters 1021 are kept and the two dots follow, 1023 in all.
    ASSERT_TRUE(dlg.Create(std::wstring(5000, L'x').c_str(), MB_ICON_NOTICE, MB_BUTTONS_OK, false));
    EXPECT_EQ(std::wstring(1021, L'x') + L"..", dlg.GetText());
}

TEST(SMessageDlg, WithoutItsLayoutOrItsTextControlTheBoxFails)
{
    CDialogTestEnv env;
    const std::string szLayout = env.m_dir.Path() + "/rc/IDD_DLG_MESSAGE.xrc";
    env.WriteLayout("IDD_DLG_MESSAGE",
                    "<?xml version=\"1.0\"?><resource><object class=\"wxDialog\" name=\"IDD_DLG_MESSAGE\">"
                    "<size>300,100</size><object class=\"wxButton\" name=\"wxID_OK\"><pos>1,65</pos>"
                    "<size>298,29</size><label>dlgOK</label></object></object></resource>");
    // The two failures have different codes: 0 when the layout loads but has no text control, -1
    // when there is no layout. No script is queued for either call, since neither box may get as
    // far as running.
    EXPECT_EQ(0, HalvicMessageBox(L"no text control", MB_ICON_ERROR, MB_BUTTONS_OK, false));
    // Must succeed before the next call means anything: it proves that the layout was at this path
    // and is now gone.
    ASSERT_EQ(0, std::remove(szLayout.c_str()));
    EXPECT_EQ(-1, HalvicMessageBox(L"no layout", MB_ICON_ERROR, MB_BUTTONS_OK, false));
    EXPECT_TRUE(env.m_h.GetPopups().empty());
}

TEST(SMessageDlg, RefusedInputOfTheDataExchangeIsShownInTheBox)
{
    CDialogTestEnv env;
    SetDialogMessageBox(&HalvicMessageBox); // the box the program installs, not the test's recorder
    CSMessageDlg holder; // any dialog with a static text will do: the box's own layout
    ASSERT_TRUE(holder.Create(L"", MB_ICON_NOTICE, MB_BUTTONS_OK, false));
    uint32_t n = 3;
    std::wstring szShown;
    // Ties n to the text control, so that UpdateData(true) reads the control's text into n. The
    // holder is only created, never run; the box that appears is a second one, opened by the
    // refusal.
    holder.AddUpdateDataPair(CSMessageDlg::IDC_TEXT, &n, DATA_TYPE_UINT, 0, 0);
    holder.GetDlgItem(CSMessageDlg::IDC_TEXT)->SetValue(L"-4");
    env.m_h.ExpectModal(CModalScript()
                            .Do("read", [&](CSpriteHarness&, CPopupSprite& popup) {
                                szShown = static_cast<CSMessageDlg&>(popup).GetText();
                            })
                            .Click(5100));
    // Returns only after the script has answered the error box. The refused "-4" must leave n at
    // its old value of 3.
    EXPECT_FALSE(holder.UpdateData(true));
    EXPECT_EQ(3u, n);
    EXPECT_EQ(L"Please enter a number that is not negative.", szShown);
}

TEST(SMessageDlg, ErrorMessagesAreNotRepeated)
{
    CDialogTestEnv env;
    int nShown = 0;
    // Queues the answer for exactly one box, so the number of calls to it states how many boxes
    // the test expects.
    auto answer = [&] {
        env.m_h.ExpectModal(CModalScript()
                                .Do("count", [&](CSpriteHarness&, CPopupSprite&) { ++nShown; })
                                .Click(5100));
    };
    // One answer for three calls: the second repeats the text and the third differs only in case,
    // and neither may open a box.
    answer();
    HalvicErrorMessage_NoDup("Disk full");
    HalvicErrorMessage_NoDup("Disk full");
    HalvicErrorMessage_NoDup("DISK FULL");
    EXPECT_EQ(1, nShown);
    answer();
    answer();
    answer();
    // Only the message just before counts as a repeat. The "a" would match "A", but "B" came
    // between, so all three are shown and the count goes from 1 to 4.
    HalvicErrorMessage_NoDup("A");
    HalvicErrorMessage_NoDup("B");
    HalvicErrorMessage_NoDup("a");
    EXPECT_EQ(4, nShown);
    // No answer may be left over, which would mean that an expected box did not open.
    EXPECT_EQ(0u, env.m_h.GetWaitingScripts());
}
