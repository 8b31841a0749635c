// The dialog sprite on fixture layouts: the control list (order, types, places, ids), failures of Create, placement,
// modal runs driven by the harness (Enter, Escape, the close button, a failed initialisation, nested dialogs), the
// fade-in, the title drag, the frame timer and the painting of the frame (title shading, alpha cap).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/RatioButton.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/Core/AnimationSprite.h"
#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
// A dialog whose initialisation a test chooses, that can run a frame timer, be flagged translucent and that counts
// its timer messages.
class CTestDialog : public CDialogSprite
{
public:
    // The base class initialises first and its failure ends the call, so m_fnInit runs only on a
    // dialog the base has set up. With no m_fnInit given, the base's success is the result.
    bool OnInitDialog() override
    {
        if (!CDialogSprite::OnInitDialog())
            return false;
        return m_fnInit ? m_fnInit(*this) : true;
    }
    // Notes the timer message, then passes every message on, null ones included, so the dialog
    // behaves as it would without the recording. The null check is needed because pMes is read
    // here before the base sees it.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override
    {
        if (pMes && pMes->nMessage == MSG_DIALOG_FRAME_TIMER)
            m_rgTimer.push_back(pMes->wParam);
        return CDialogSprite::ProcessMessage(pMes);
    }
    using CDialogSprite::SetFrameTimer;
    void SetTranslucent() { m_bTranslucent = true; }

    // Tests set it after Create and before the modal run, which is early enough because
    // OnInitDialog is called from the run. It may stay empty.
    std::function<bool(CTestDialog&)> m_fnInit;
    // One entry per timer message, holding its wParam, so the size counts the messages and the
    // values show what was posted.
    std::vector<uint64_t> m_rgTimer;
};

// Keeps the global animation switch as it was.
struct ANIMATION_SWITCH
{
    // The member initialiser reads the switch before the body overwrites it; assigning bOld after
    // g_bAnimation would save the new value instead.
    explicit ANIMATION_SWITCH(bool bOn) : bOld(g_bAnimation) { g_bAnimation = bOn; }
    ~ANIMATION_SWITCH() { g_bAnimation = bOld; }
    bool bOld;
};

// A null pointer gives false, so a control that is missing fails an expectation of true instead of
// crashing. A class derived from T also counts as T.
template <class T>
bool IsA(CDialogControl* p)
{
    return dynamic_cast<T*>(p) != nullptr;
}
} // namespace

// ==================================================================== the control list

TEST(DialogSprite, ListsLayoutControlsChildrenFirstWithTheirTypesAndPlaces)
{
    // Declared before the dialog so that it is destroyed after it: the dialog needs the window and
    // the resource folder which the environment puts in place.
    CDialogTestEnv env;
    CTestDialog dlg;
    // The empty rectangle leaves the size to the layout and centres the dialog; a rectangle with a
    // size would be taken as it is.
    ASSERT_TRUE(dlg.Create(L"IDD_T_ALL", wxRect()));

    struct EXPECTED
    {
        int nID;
        int nType;
        wxRect rect;
    };
    // The check box inside the button comes before it (its place is in the button, 30 px down like the others);
    // the button inside the panel is not listed.
    const EXPECTED rgExpected[] = {
        {10, CTRL_TYPE_STATIC, {10, 30, 100, 20}},   {12, CTRL_TYPE_CHECK, {2, 32, 20, 20}},
        {11, CTRL_TYPE_BUTTON, {10, 55, 100, 29}},   {13, CTRL_TYPE_EDIT, {120, 30, 120, 24}},
        {14, CTRL_TYPE_LIST, {250, 30, 140, 100}},   {15, CTRL_TYPE_SLIDER, {10, 90, 200, 20}},
        {16, CTRL_TYPE_RADIO, {10, 120, 100, 20}},   {17, CTRL_TYPE_RADIO, {120, 120, 100, 20}},
        {18, CTRL_TYPE_CHECK, {10, 150, 100, 20}},   {30, CTRL_TYPE_STATIC, {10, 180, 100, 20}},
        {30, CTRL_TYPE_EDIT, {120, 180, 100, 24}},   {5100, CTRL_TYPE_BUTTON, {1, 265, 198, 29}},
        {5101, CTRL_TYPE_BUTTON, {200, 265, 199, 29}},
    };
    const std::vector<_CTRL_INFO_>& rgCtrls = dlg.GetControls();
    // Stops the test on a difference, since the loop below uses one index for both lists.
    ASSERT_EQ(std::size(rgExpected), rgCtrls.size());
    for (size_t i = 0; i < rgCtrls.size(); i++)
    {
        SCOPED_TRACE("control " + std::to_string(i));
        EXPECT_EQ(rgExpected[i].nID, rgCtrls[i].nID);
        EXPECT_EQ(rgExpected[i].nType, rgCtrls[i].nType);
        EXPECT_EQ(rgExpected[i].rect, rgCtrls[i].rect);
        ASSERT_TRUE(rgCtrls[i].pCtrl);
        // The place is held twice, in the list entry and in the control itself, and both must
        // agree.
        EXPECT_EQ(rgExpected[i].rect, rgCtrls[i].pCtrl->m_rectInParent);
        // Holds for the check box 12 too: although the layout puts it inside the button, its
        // parent is the dialog, which is why its place is counted from the dialog's corner.
        EXPECT_EQ(&dlg, rgCtrls[i].pCtrl->GetParent());
    }
    EXPECT_TRUE(IsA<CSStaticText>(dlg.GetDlgItem(10)));
    EXPECT_TRUE(IsA<CSCheckBox>(dlg.GetDlgItem(12)));
    EXPECT_TRUE(IsA<CSButton>(dlg.GetDlgItem(11)));
    EXPECT_TRUE(IsA<CEditSprite>(dlg.GetDlgItem(13)));
    EXPECT_TRUE(IsA<CFlatSimpleList>(dlg.GetDlgItem(14)));
    EXPECT_TRUE(IsA<CSRatioButton>(dlg.GetDlgItem(16)));
    EXPECT_TRUE(IsA<CSRatioButton>(dlg.GetDlgItem(17)));
    // Without this, a check box built as a radio button would pass, as the type number in the list
    // alone does not show the class.
    EXPECT_FALSE(IsA<CSRatioButton>(dlg.GetDlgItem(18)));
    EXPECT_EQ(nullptr, dlg.GetDlgItem(19));

    // Labels that are string-table keys show their text; others show as written.
    EXPECT_EQ(L"Yes", static_cast<CSStaticText*>(dlg.GetDlgItem(10))->GetText());
    // The static_casts in this group are valid only for the classes tested with IsA above.
    // Wrapping the literal in std::wstring makes the comparison go by characters and not by
    // address.
    EXPECT_EQ(std::wstring(L"Press"), static_cast<CSButton*>(dlg.GetDlgItem(11))->GetText());
    EXPECT_EQ(L"typed", static_cast<CEditSprite*>(dlg.GetDlgItem(13))->GetString());
    EXPECT_EQ(std::wstring(L"OK"), static_cast<CSButton*>(dlg.GetDlgItem(5100))->GetText());
    EXPECT_EQ(L"OK", dlg.GetTitle());

    // The dialog is the layout's client size and the title strip, hidden, and not yet on the window.
    EXPECT_EQ(wxSize(400, 325), dlg.GetLayoutSize());
    EXPECT_FALSE(dlg.IsVisible(false));
    EXPECT_TRUE(env.m_h.GetPopups().empty());
    EXPECT_FALSE(env.m_h.IsTopSprite(&dlg));
    // The button covers x 368 to 398 and y 1 to 31, which leaves one pixel free at the right edge
    // and one at the top.
    EXPECT_EQ(wxRect(400 - 32, 1, 31, 31), dlg.GetCloseButton().m_rectInParent);
}

TEST(DialogSprite, StaticTextAnswersToItsLayoutIdWhileItsOwnIdIsFresh)
{
    CDialogTestEnv env;
    CTestDialog dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_T_ALL", wxRect()));
    CDialogControl* pText = dlg.GetDlgItem(10);
    ASSERT_TRUE(pText);
    // GetChildById goes by the control's own m_nID, GetDlgItem by the id in the control list. For
    // a static text the two differ, so 10 finds it only through GetDlgItem, while the button 11 is
    // found both ways.
    EXPECT_NE(10u, pText->m_nID);
    EXPECT_EQ(nullptr, dlg.GetChildById(10));
    EXPECT_EQ(dlg.GetDlgItem(11), dlg.GetChildById(11));
    // Of two controls with one id, the first in list order answers.
    ASSERT_TRUE(IsA<CSStaticText>(dlg.GetDlgItem(30)));
    EXPECT_EQ(L"first", static_cast<CSStaticText*>(dlg.GetDlgItem(30))->GetText());
}

TEST(DialogSprite, BrokenOrMissingLayoutsFailCreateAndShowNothing)
{
    CDialogTestEnv env;
    // Well-formed XML, but the dialog in it is named IDD_X and not after the file, so the name
    // asked for is not found inside.
    env.WriteLayout("IDD_T_OTHER", "<?xml version=\"1.0\"?><resource><object class=\"wxDialog\" name=\"IDD_X\">"
                                   "<size>10,10</size></object></resource>");
    // Breaks off in the middle of an attribute value, so the XML cannot be parsed.
    env.WriteLayout("IDD_T_DAMAGED", "<?xml version=\"1.0\"?><resource><object class=\"wxDialog\" name=\"IDD_T_DAM");
    const wchar_t* rgNames[] = {L"IDD_T_UNKNOWN", L"IDD_T_MISSING", L"IDD_T_OTHER", L"IDD_T_DAMAGED", L"", L"../rc/x"};
    // The count is compared with a starting value and not with zero, so sprites that the window
    // already holds do not matter.
    const size_t nTopBefore = env.m_h.GetTopSprites().size();
    for (const wchar_t* pszName : rgNames)
    {
        SCOPED_TRACE(wxString(pszName).ToStdString());
        CTestDialog dlg;
        EXPECT_FALSE(dlg.Create(pszName, wxRect()));
        // No script is waiting here, so DoModal has to return at once after a failed Create. Its 0
        // differs from the codes of OK (5100) and Cancel (5101).
        EXPECT_EQ(0, dlg.DoModal());
        EXPECT_TRUE(env.m_h.GetPopups().empty());
        EXPECT_EQ(nTopBefore, env.m_h.GetTopSprites().size());
    }
}

TEST(DialogSprite, CentresOnTheShownPartOfTheWindowOrKeepsAGivenRectangle)
{
    CDialogTestEnv env(800, 600);
    {
        CTestDialog dlg;
        ASSERT_TRUE(dlg.Create(L"IDD_T_ALL", wxRect()));
        // x is (800 - 400) / 2 = 200 and y is (600 - 325) / 2 = 137, the half pixel dropped.
        EXPECT_EQ(wxRect(200, 137, 400, 325), dlg.m_rectInParent);
    }
    {
        // Only 600 x 400 of the window lie on the displays: the dialog centres on that part.
        const wxRect rcOldScreens = g_App.m_BasicRes.m_rcVirtualScreen;
        const wxRect rcOldWindow = env.m_h.m_host.m_rect;
        // The window now reaches from 100,100 to 900,700 while the displays end at 700,500, which
        // leaves 600 x 400 in view, starting at the window's own corner.
        env.m_h.m_host.m_rect = wxRect(100, 100, 800, 600);
        g_App.m_BasicRes.m_rcVirtualScreen = wxRect(0, 0, 700, 500);
        CTestDialog dlg;
        // The result is kept in a variable so that both globals are put back before ASSERT_TRUE
        // can leave the test; otherwise a failure would carry the changed screen into later tests.
        const bool bCreated = dlg.Create(L"IDD_T_ALL", wxRect());
        g_App.m_BasicRes.m_rcVirtualScreen = rcOldScreens;
        env.m_h.m_host.m_rect = rcOldWindow;
        ASSERT_TRUE(bCreated);
        // x is (600 - 400) / 2 = 100 and y is (400 - 325) / 2 = 37, in window coordinates.
        EXPECT_EQ(wxRect(100, 37, 400, 325), dlg.m_rectInParent);
    }
    {
        CTestDialog dlg;
        ASSERT_TRUE(dlg.Create(L"IDD_T_ALL", wxRect(5, 6, 200, 100)));
        // A given rectangle is kept even when it is smaller than the layout, and the layout size
        // stays what the layout says.
        EXPECT_EQ(wxRect(5, 6, 200, 100), dlg.m_rectInParent);
        EXPECT_EQ(wxSize(400, 325), dlg.GetLayoutSize());
    }
}

TEST(DialogSprite, ButtonStripAndOKCancelSideBySide)
{
    CDialogTestEnv env;
    CTestDialog dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_T_VALUES", wxRect()));
    // The dialog is 300 x 205. The strip takes its last 30 rows less one, and leaves one pixel
    // free at the left, right and bottom.
    EXPECT_EQ(wxRect(1, 205 - 30, 298, 29), dlg.GetBottomButtonArea());
    dlg.ArrangeOKCancel();
    // OK covers x 1 to 148 and Cancel 150 to 297, so column 149 is the gap between them. The
    // strip's last column, 298, stays unused by the integer halving.
    EXPECT_EQ(wxRect(1, 175, 148, 29), dlg.GetDlgItem(CDialogSprite::ID_OK)->m_rectInParent);
    EXPECT_EQ(wxRect(150, 175, 148, 29), dlg.GetDlgItem(CDialogSprite::ID_CANCEL)->m_rectInParent);
}

// ==================================================================== modal runs

TEST(DialogSprite, EnterEndsWithOKWhileEscapeAndTheCloseButtonCancel)
{
    struct CASE
    {
        const char* pszWhat;
        // A function and not a finished script, because the steps refer to the dialog, which is
        // made anew for each case.
        std::function<CModalScript(CTestDialog&)> fnScript;
        int nCode;
    };
    const CASE rgCases[] = {
        {"Enter on the focused OK button", [](CTestDialog&) { return CModalScript().Key(WXK_RETURN); }, 5100},
        {"a click on OK", [](CTestDialog&) { return CModalScript().Click(5100); }, 5100},
        {"a click on Cancel", [](CTestDialog&) { return CModalScript().Click(5101); }, 5101},
        {"Escape", [](CTestDialog&) { return CModalScript().Key(WXK_ESCAPE); }, 5101},
        {"Escape while an edit box has the focus",
         [](CTestDialog& dlg) {
             // Focusing and checking the focus are separate steps, so the key is sent only after
             // the edit box has been seen to own the focus. Otherwise the case could pass with the
             // focus still on OK.
             return CModalScript()
                 .Do("focus the edit box", [&dlg](CSpriteHarness& h, CPopupSprite&) { h.Click(*dlg.GetDlgItem(13)); })
                 .Do("the edit box has it", [&dlg](CSpriteHarness& h, CPopupSprite&) {
                     EXPECT_EQ(dlg.GetDlgItem(13), h.GetFocus());
                 })
                 .Key(WXK_ESCAPE);
         },
         5101},
        {"the close button",
         [](CTestDialog& dlg) {
             // The close button is reached through its own getter, as it is not among the listed
             // controls that Click finds by id.
             return CModalScript().Do("click the close button",
                                      [&dlg](CSpriteHarness& h, CPopupSprite&) { h.Click(dlg.GetCloseButton()); });
         },
         5101},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Each case needs a new environment and dialog: a run releases the dialog's controls, and
        // the environment's end checks that the z-order came back.
        CDialogTestEnv env;
        CTestDialog dlg;
        ASSERT_TRUE(dlg.Create(L"IDD_T_ALL", wxRect()));
        bool bShownInLoop = false;
        dlg.m_fnInit = [&](CTestDialog& d) {
            EXPECT_FALSE(d.IsVisible(false)); // initialised before it is shown
            return true;
        };
        CModalScript script = CModalScript().Do("shown", [&](CSpriteHarness& h, CPopupSprite& popup) {
            // Also confirms that OK has the focus from the start, which the Enter case relies on.
            bShownInLoop = popup.IsVisible(false) && h.GetTopPopup() == &dlg && h.GetFocus() == dlg.GetDlgItem(5100);
            EXPECT_EQ(CDialogSprite::FIRST_Z_ORDER + 1, CDialogSprite::GetNextZOrder());
        });
        const CModalScript steps = c.fnScript(dlg);
        // Puts the case's steps behind the "shown" step. Each lambda holds its own copy of the
        // step, and a step that reports failure fails the test.
        for (const CModalScript::STEP& step : steps.Steps())
            script.Do(step.szWhat, [step](CSpriteHarness& h, CPopupSprite& p) { EXPECT_TRUE(step.fnDo(h, p)); });
        EXPECT_EQ(c.nCode, env.m_h.RunModal(dlg, script));
        EXPECT_TRUE(bShownInLoop);
        EXPECT_TRUE(dlg.IsNeedClose());
        EXPECT_FALSE(dlg.IsVisible(false));
        EXPECT_TRUE(env.m_h.GetPopups().empty());
        EXPECT_TRUE(dlg.GetControls().empty()); // released at the end of the run
        // The memory id is given up when the run ends, although the dialog object itself is still
        // alive here.
        EXPECT_FALSE(g_MemID.IsMemValid(dlg.m_nMemID));
    }
}

TEST(DialogSprite, FailedInitialisationEndsWithZeroAndShowsNothing)
{
    CDialogTestEnv env;
    CTestDialog dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_T_ALL", wxRect()));
    dlg.m_fnInit = [](CTestDialog&) { return false; };
    // The script is empty because the run must end before any step could be played.
    EXPECT_EQ(0, env.m_h.RunModal(dlg, CModalScript()));
    EXPECT_FALSE(dlg.IsVisible(false));
    EXPECT_TRUE(env.m_h.GetPopups().empty());
    EXPECT_FALSE(env.m_h.IsTopSprite(&dlg));
    // The controls and the memory id are released after a failed initialisation just as after a
    // normal close.
    EXPECT_TRUE(dlg.GetControls().empty());
    EXPECT_FALSE(g_MemID.IsMemValid(dlg.m_nMemID));
}

TEST(DialogSprite, ADialogOpenedFromADialogLiesOneHigherAndTheOrderComesBack)
{
    CDialogTestEnv env;
    CTestDialog outer;
    ASSERT_TRUE(outer.Create(L"IDD_T_ALL", wxRect()));
    // The z-order is already set by Create. The outer dialog, created while no other runs, gets
    // 160; the inner one, created during the outer's run, gets 161.
    EXPECT_EQ(160u, outer.m_nZOrder);
    uint32_t nInnerZ = 0;
    int nInnerCode = 0;
    size_t nDepth = 0;
    const int nCode = env.m_h.RunModal(
        outer, CModalScript()
                   .Do("open the inner dialog",
                       [&](CSpriteHarness& h, CPopupSprite&) {
                           CTestDialog inner;
                           // Inside the lambda a failed ASSERT leaves only this step, not the
                           // test; nInnerCode then stays 0 and the check after the run fails.
                           ASSERT_TRUE(inner.Create(L"IDD_T_VALUES", wxRect()));
                           nInnerZ = inner.m_nZOrder;
                           // The script must be handed over before DoModal, since that call
                           // returns only when the inner dialog has closed.
                           h.ExpectModal(CModalScript()
                                             .Do("depth", [&](CSpriteHarness& h2,
                                                              CPopupSprite&) { nDepth = h2.GetModalStack().size(); })
                                             .Key(WXK_ESCAPE));
                           nInnerCode = inner.DoModal();
                           // The inner dialog has given its place back, but the outer one is still
                           // running and keeps 160 taken.
                           EXPECT_EQ(161, CDialogSprite::GetNextZOrder());
                       })
                   .Click(5100));
    EXPECT_EQ(5100, nCode);
    EXPECT_EQ(161u, nInnerZ);
    EXPECT_EQ(5101, nInnerCode);
    EXPECT_EQ(2u, nDepth);
    EXPECT_EQ(CDialogSprite::FIRST_Z_ORDER, CDialogSprite::GetNextZOrder());
}

TEST(DialogSprite, FadesInOverAHundredMillisecondsOrShowsAtOnceWithoutAnimation)
{
    for (const bool bAnimation : {true, false})
    {
        SCOPED_TRACE(bAnimation ? "animation on" : "animation off");
        // Set before the dialog is created and put back at the end of each pass, so that neither
        // pass influences the other.
        ANIMATION_SWITCH animation(bAnimation);
        CDialogTestEnv env;
        const size_t nTopBefore = env.m_h.GetTopSprites().size();
        std::vector<int> rgAlpha;
        {
            // The block ends the dialog before the sprites are counted, so what remains on the
            // window does not include the dialog itself.
            CTestDialog dlg;
            ASSERT_TRUE(dlg.Create(L"IDD_T_VALUES", wxRect()));
            // The dialog starts fully transparent even with animation off; it is the run that
            // makes it opaque.
            EXPECT_EQ(0, dlg.m_nAlpha);
            auto note = [&](CSpriteHarness&, CPopupSprite& p) { rgAlpha.push_back(p.m_nAlpha); };
            env.m_h.RunModal(dlg, CModalScript().Do("1", note).Do("2", note).Do("3", note).Key(WXK_RETURN));
        }
        // The first frame draws the fade's start, the next (50 ms on) half of it, the one at 100 ms the whole dialog.
        EXPECT_EQ(bAnimation ? (std::vector<int>{0, 127, 255}) : (std::vector<int>{255, 255, 255}), rgAlpha);
        // The fade effect over the closed dialog's place is the one sprite the run leaves on the window.
        EXPECT_EQ(nTopBefore + (bAnimation ? 1 : 0), env.m_h.GetTopSprites().size());
    }
}

TEST(DialogSprite, DragsByItsTitleStripOnlyWhileThePointerStaysOnTheCanvas)
{
    CDialogTestEnv env(800, 600);
    CTestDialog dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_T_VALUES", wxRect(200, 100, 300, 205)));
    const int nCode = env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("drag by the title",
                     [&](CSpriteHarness& h, CPopupSprite&) {
                         // Harness points count from the dialog's current corner. This press at
                         // 100,10 becomes the grip, and the dialog then moves by the pointer's
                         // distance from it: 150,30 gives +50,+20, from 200,100 to 250,120.
                         h.LeftDown(dlg, {100, 10});
                         h.MouseMove(dlg, {150, 30});
                         EXPECT_EQ(wxRect(250, 120, 300, 205), dlg.m_rectInParent);
                         h.MouseMove(dlg, {-260, 50}); // canvas x -10: off the canvas, the dialog stays
                         EXPECT_EQ(wxRect(250, 120, 300, 205), dlg.m_rectInParent);
                         // Back on the canvas the drag goes on without a new press. 90,5 lies
                         // -10,-5 from the grip, so 250,120 becomes 240,115.
                         h.MouseMove(dlg, {90, 5});
                         EXPECT_EQ(wxRect(240, 115, 300, 205), dlg.m_rectInParent);
                         h.LeftUp(dlg, {100, 10});
                         // The same move as the first one, now without the button held, must leave
                         // the dialog where it is.
                         h.MouseMove(dlg, {150, 30});
                         EXPECT_EQ(wxRect(240, 115, 300, 205), dlg.m_rectInParent);
                     })
                 .Do("a press below the strip drags nothing",
                     [&](CSpriteHarness& h, CPopupSprite&) {
                         h.LeftDown(dlg, {280, 45});
                         // If the press had started a drag, this move would shift the dialog by
                         // 10,15.
                         h.MouseMove(dlg, {290, 60});
                         h.LeftUp(dlg, {290, 60});
                         EXPECT_EQ(wxRect(240, 115, 300, 205), dlg.m_rectInParent);
                     })
                 .Click(5100));
    EXPECT_EQ(5100, nCode);
}

TEST(DialogSprite, FrameTimerPostsToTheDialogEveryNthFrame)
{
    CDialogTestEnv env;
    CTestDialog dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_T_VALUES", wxRect()));
    dlg.m_fnInit = [](CTestDialog& d) {
        d.SetFrameTimer(3);
        return true;
    };
    // Messages may arrive before the first step runs, so only the increase after this mark is
    // checked.
    size_t nBefore = 0;
    env.m_h.RunModal(dlg, CModalScript()
                              .Do("mark", [&](CSpriteHarness&, CPopupSprite&) { nBefore = dlg.m_rgTimer.size(); })
                              .Frames(5) // with the frames before this step and the next: seven frames
                              .Do("count",
                                  [&](CSpriteHarness&, CPopupSprite&) {
                                      // Seven frames in a row hold two or three multiples of 3,
                                      // depending on where they begin. Adding a step or a frame
                                      // before the mark can therefore change the expected 2.
                                      EXPECT_EQ(nBefore + 2, dlg.m_rgTimer.size());
                                  })
                              .Click(5100));
    ASSERT_FALSE(dlg.m_rgTimer.empty());
    // The message carries the interval given to SetFrameTimer as its wParam, not a running count.
    for (uint64_t n : dlg.m_rgTimer)
        EXPECT_EQ(3u, n);
}

// ==================================================================== painting

namespace
{
// The title shading of one frame pixel, written from its description: weight w from how dark (green) and how
// opaque the pixel is, each colour moved that far toward the grey of the skin's fifth grey.
CPixel8 Shaded(CPixel8 p, CPixel8 shade)
{
    if (p.a == 0)
        return p;
    // The divisions cut off in this order, and the expected pixels must match exactly, so the
    // formula must not be rearranged. Green 100 with alpha 255 gives 155 * 255 / 256 = 154, then
    // 154 * 120 / 256 = 72. Black at full alpha gives the largest weight, 119.
    const int w = (((255 - p.g) * p.a) / 256) * 120 / 256;
    // Reached when the first quotient is 2 or less, as 2 * 120 is below 256. It is only a
    // shortcut: mix with weight 0 returns the colour unchanged.
    if (w == 0)
        return p;
    // The weights add up to 10, so a shade that is already grey keeps its value.
    const int g = (3 * shade.r + 6 * shade.g + shade.b) / 10;
    // Each share is rounded by itself before the two are added, which can differ by one from
    // rounding the sum. With w 119, g 200 and c 0 the result is 93. The shares never add up to
    // more than 255.
    auto mix = [&](int c) { return static_cast<uint8_t>((w * g + 127) / 255 + (c * (255 - w) + 127) / 255); };
    // Starting from a copy keeps the alpha as it was; only the three colours are mixed.
    CPixel8 out = p;
    out.r = mix(p.r);
    out.g = mix(p.g);
    out.b = mix(p.b);
    return out;
}

// The frame picture stretched to a dialog's size, as the dialog's painting starts.
std::unique_ptr<CHalvicImage8> ExpandedFrame(const wxSize& size)
{
    CHalvicImage8 frame;
    auto pOut = std::make_unique<CHalvicImage8>();
    // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
    EXPECT_TRUE(frame.LoadFile(g_App.m_BasicRes.GetResourcePath(L"dialogframe.png").c_str()));
    // The target gets its size first, since ExpandImage is given no size of its own.
    EXPECT_TRUE(pOut->Create(size.x, size.y));
    EXPECT_TRUE(g_App.m_BasicRes.ExpandImage(pOut.get(), &frame, 0, 0));
    return pOut;
}
} // namespace

TEST(DialogSprite, TitleStripIsShadedAndSmallOrTranslucentDialogsAreCappedAt220)
{
    CDialogTestEnv env;
    struct CASE
    {
        const wchar_t* pszLayout;
        bool bTranslucent;
        int nMaxAlpha;
    };
    // The small layout is capped without any flag, the big one only when it is flagged
    // translucent.
    const CASE rgCases[] = {{L"IDD_T_VALUES", false, 220}, {L"IDD_T_BIG", false, 255}, {L"IDD_T_BIG", true, 220}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(wxString(c.pszLayout).ToStdString() + (c.bTranslucent ? " translucent" : ""));
        CTestDialog dlg;
        ASSERT_TRUE(dlg.Create(c.pszLayout, wxRect()));
        // Has to come before RenderNow, as the cap is part of the painted pixels.
        if (c.bTranslucent)
            dlg.SetTranslucent();
        ASSERT_TRUE(CSpriteHarness::RenderNow(dlg));
        const CHalvicImage8& canvas = dlg.m_bmpCavas;
        const std::unique_ptr<CHalvicImage8> pFrame = ExpandedFrame(dlg.GetLayoutSize());
        const CHalvicImage8& frame = *pFrame;
        // Equal pixel counts are required before the two pictures are compared point by point.
        ASSERT_EQ(frame.m_nTotalPixel, canvas.m_nTotalPixel);
        int nMaxAlpha = 0;
        for (uint32_t n = 0; n < canvas.m_nTotalPixel; n++)
            nMaxAlpha = std::max<int>(nMaxAlpha, canvas.m_pBits[n].a);
        // Tests for the exact maximum: a canvas that is too faint fails as well as one above the
        // cap.
        EXPECT_EQ(c.nMaxAlpha, nMaxAlpha);
        // Left of the title text: rows above 32 shaded, rows below as the frame gives them.
        for (int y : {2, 20, 31, 32, 60, static_cast<int>(canvas.m_nHeight) - 2})
            for (int x : {3, 12})
            {
                SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
                CPixel8 expected = frame.GetBuffer(x, y)[0];
                // Rows 31 and 32 are both sampled, so a strip one row too high or too low is
                // noticed.
                if (y < 32)
                    expected = Shaded(expected, g_App.m_Skin.m_rgSkinColor[4]);
                // The cap comes after the shading because the shading weight uses the uncapped
                // alpha. For a black pixel, alpha 255 gives weight 119, while 220 would give only
                // 102.
                expected.a = static_cast<uint8_t>(std::min<int>(expected.a, c.nMaxAlpha));
                EXPECT_EQ(expected, canvas.GetBuffer(x, y)[0]);
            }
    }
}
