// Keyboard: the Tab order through the focus table, hotkeys beside the focus sprite, the repeat filter on the
// injected clock, the focus messages and where the focus mark goes.
#include "Lib/RenderWindow/Core/RenderCore.h"

#include "Tests/RenderWindow/Core/TestSprites.h"

#include <gtest/gtest.h>

using TestSprites::CFakeDialog;
using TestSprites::CLogSprite;
using TestSprites::CTestCore;
using TestSprites::Key;

namespace
{
// Two top-level panels; panel one holds focusable a and b (b holding focusable b1), panel two holds c and a
// non-focusable label. Tab order: a, b, b1, c.
struct CScene
{
    // The sprites keep a pointer to this log. Members are destroyed in reverse order, so log and
    // core, declared first, outlive every sprite.
    std::vector<std::string> log;
    CTestCore core;
    CLogSprite one{"one", &log};
    CLogSprite two{"two", &log};
    CLogSprite a{"a", &log, true};
    CLogSprite b{"b", &log, true};
    CLogSprite b1{"b1", &log, true};
    CLogSprite c{"c", &log, true};
    CLogSprite label{"label", &log};

    CScene()
    {
        core.SetClientSize(400, 300);
        one.Create(nullptr, &core, 0, wxRect(0, 0, 200, 300), 0);
        two.Create(nullptr, &core, 0, wxRect(200, 0, 200, 300), 0);
        a.Create(&one, nullptr, 0, wxRect(10, 10, 50, 20), 0);
        b.Create(&one, nullptr, 0, wxRect(10, 40, 100, 100), 0);
        // Rectangles are relative to the parent: b1 is at (5, 5) in b, which is at (10, 40) in
        // one, so on the canvas it starts at (15, 45).
        b1.Create(&b, nullptr, 0, wxRect(5, 5, 20, 20), 0);
        // The bottom edge is at 290 on a canvas 300 high. The focus position test needs a sprite
        // this close to the bottom.
        c.Create(&two, nullptr, 0, wxRect(10, 270, 50, 20), 0);
        label.Create(&two, nullptr, 0, wxRect(10, 10, 50, 20), 0);
        one.AppendChild(&a);
        one.AppendChild(&b);
        b.AppendChild(&b1);
        two.AppendChild(&label);
        two.AppendChild(&c);
        core.AddTopSprite(&one);
        core.AddTopSprite(&two);
    }
    // The sprites are members, not heap objects, so no parent may delete them. b1 is taken out of
    // b by hand before the two panels are freed.
    ~CScene()
    {
        b.RemoveChild(&b1);
        one.Free(false);
        two.Free(false);
    }
    // Sends a full press and release. The modifiers come in the order Shift, Alt, Ctrl, the same
    // as in RegisterHotkey, so Press('A', false, false, true) is Ctrl+A.
    void Press(int nKey, bool bShift = false, bool bAlt = false, bool bCtrl = false)
    {
        wxKeyEvent down = Key(wxEVT_KEY_DOWN, nKey, bShift, bAlt, bCtrl);
        core.OnKeyDown(down);
        wxKeyEvent up = Key(wxEVT_KEY_UP, nKey, bShift, bAlt, bCtrl);
        core.OnKeyUp(up);
        core.m_nNow += 100; // the next press is never a repeat
    }
    // Turns the focus into a name the tests can compare: "none" without a focus, "unnamed" for a
    // sprite of neither logging class.
    std::string FocusName() const
    {
        // The focus may be a plain logging sprite or a logging popup (the dialogs).
        const CMessageSprite* p = core.GetFocus();
        if (!p)
            return "none";
        if (const auto* pSprite = dynamic_cast<const CLogSprite*>(p))
            return pSprite->m_szName;
        if (const auto* pPopup = dynamic_cast<const TestSprites::CLogPopup*>(p))
            return pPopup->m_szName;
        return "unnamed";
    }
};
} // namespace

TEST(RenderCoreKeyboard, TabAndShiftTabWalkTheTableAndWrap)
{
    struct CASE
    {
        const char* szName;
        // Each entry is the Shift state of one press and pairs with the entry of rgFocus at the
        // same index, so both lists must have the same length.
        std::vector<bool> rgBackward; // one Tab step each
        std::vector<const char*> rgFocus;
    };
    const CASE cases[] = {
        {"Tab from nothing starts at the first", {false}, {"a"}},
        {"Shift+Tab from nothing starts at the last", {true}, {"c"}},
        {"forward through the tree and around", {false, false, false, false, false}, {"a", "b", "b1", "c", "a"}},
        {"backward around", {true, true}, {"c", "b1"}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // A new scene for each case, because the first step expects that nothing has the focus
        // yet.
        CScene s;
        for (size_t i = 0; i < c.rgBackward.size(); i++)
        {
            s.Press(WXK_TAB, c.rgBackward[i]);
            EXPECT_EQ(c.rgFocus[i], s.FocusName()) << "step " << i;
        }
        // A Tab press reaches neither hotkeys nor the focus sprite (its release does, as every release).
        for (const std::string& line : s.log)
            EXPECT_EQ(std::string::npos, line.find("keydown")) << line;
    }
}

TEST(RenderCoreKeyboard, HiddenSubtreesAndPopupsNarrowTheTable)
{
    CScene s;
    // Hiding b also takes its child b1 out of the Tab order, so the two presses go to a and then
    // straight to c.
    s.b.ShowSprite(false);
    s.Press(WXK_TAB);
    s.Press(WXK_TAB);
    EXPECT_EQ("c", s.FocusName()) << "b and b1 are skipped while b is hidden";

    // With a dialog open only its controls take part, the dialog itself never.
    CFakeDialog dialog("dialog", &s.log);
    CLogSprite ok("ok", &s.log, true);
    ASSERT_TRUE(dialog.Create(nullptr, &s.core, 0, wxRect(100, 100, 100, 100), 160));
    ASSERT_TRUE(ok.Create(&dialog, nullptr, 0, wxRect(10, 10, 40, 20), 0));
    dialog.AppendChild(&ok);
    s.core.Popup(&dialog);
    // Opening the popup gives it the focus, although it has no entry in the Tab order. The next
    // Tab therefore starts at the first entry, ok.
    EXPECT_EQ("dialog", s.FocusName());
    s.Press(WXK_TAB);
    EXPECT_EQ("ok", s.FocusName());
    s.Press(WXK_TAB);
    EXPECT_EQ("ok", s.FocusName()) << "a one-entry table keeps the focus";
    s.core.RemovePopup(&dialog);
    EXPECT_EQ("none", s.FocusName()) << "the focus before the dialog is not restored";
    // ok is declared after dialog and so is destroyed first. It has to leave the dialog before
    // that, or the dialog would still list a dead child.
    dialog.RemoveChild(&ok);
}

TEST(RenderCoreKeyboard, HotkeysServeEveryMatchAndStillReachTheFocus)
{
    CScene s;
    s.core.Focus(&s.c, true);
    s.core.RegisterHotkey(&s.a, 'A', false, false, true);
    s.core.RegisterHotkey(&s.b, 'A', false, false, true);
    s.core.RegisterHotkey(&s.a, 'A', false, false, true); // the same again: one record
    s.core.RegisterHotkey(&s.label, 27, false, false, false); // takes no focus: never fires
    // The three records are a, b and label. The label's record is stored and counted even though
    // it never fires.
    EXPECT_EQ(3u, s.core.GetHotkeys().GetRecords().size());
    s.log.clear();
    // Hotkey owners are served in the order of registration and the focus sprite comes last; the
    // release takes the same route as the press.
    s.Press('A', false, false, true);
    EXPECT_EQ((std::vector<std::string>{"a:keydown65", "b:keydown65", "c:keydown65", "a:keyup65", "b:keyup65",
                                        "c:keyup65"}),
              s.log);
    s.log.clear();
    s.Press('A'); // without Ctrl no hotkey matches
    EXPECT_EQ((std::vector<std::string>{"c:keydown65", "c:keyup65"}), s.log);
    s.log.clear();
    s.Press(27);
    EXPECT_EQ((std::vector<std::string>{"c:keydown27", "c:keyup27"}), s.log);
    // Unregistering one sprite keeps the others in order.
    s.core.UnRegisterHotkey(&s.a);
    ASSERT_EQ(2u, s.core.GetHotkeys().GetRecords().size());
    EXPECT_EQ(&s.b, s.core.GetHotkeys().GetRecords()[0].pSprite);
}

TEST(RenderCoreKeyboard, HotkeyOfTheFocusSpriteGetsTheKeyTwiceAndAltHRaisesHelp)
{
    CScene s;
    s.core.Focus(&s.a, false);
    // The hotkey's owner is also the focus sprite, so one key down reaches it by both routes and
    // is logged twice, while help is still requested only once.
    s.core.RegisterHotkey(&s.a, 'H', false, true, false);
    s.log.clear();
    wxKeyEvent down = Key(wxEVT_KEY_DOWN, 'H', false, /*bAlt=*/true);
    s.core.OnKeyDown(down);
    EXPECT_EQ(1, s.core.GetHelpRequests());
    EXPECT_EQ((std::vector<std::string>{"a:keydown72", "a:keydown72"}), s.log);
    EXPECT_TRUE(down.GetSkipped()) << "the window library still makes the character event";
}

TEST(RenderCoreKeyboard, PopupConfinesHotkeysAndTheFocusRule)
{
    CScene s;
    s.core.Focus(&s.a, false);
    s.core.RegisterHotkey(&s.b, 'S', false, false, true);
    CFakeDialog dialog("dialog", &s.log);
    ASSERT_TRUE(dialog.Create(nullptr, &s.core, 0, wxRect(100, 100, 100, 100), 160));
    s.core.Popup(&dialog);
    // Popup moved the focus to the dialog. Putting it back on a makes both routes, the hotkey of b
    // and the focus sprite, lead outside the popup, so the empty log shows that both are closed.
    s.core.Focus(&s.a, false); // a focus outside the popup takes no keys while it is open
    s.log.clear();
    s.Press('S', false, false, true);
    wxKeyEvent ch = Key(wxEVT_CHAR, 's');
    s.core.OnChar(ch);
    EXPECT_TRUE(s.log.empty());
    s.core.RemovePopup(&dialog);
    // Removing a popup can leave nothing focused, so a is focused again before the same keys are
    // repeated.
    s.core.Focus(&s.a, false);
    s.Press('S', false, false, true);
    s.core.OnChar(ch);
    // The hotkey's owner b comes before the focus sprite a on press and release. The character
    // event goes to the focus sprite alone, with the code of 's' (115) instead of that of the key
    // 'S' (83).
    EXPECT_EQ((std::vector<std::string>{"b:keydown83", "a:keydown83", "b:keyup83", "a:keyup83", "a:char115"}), s.log);
}

TEST(RenderCoreKeyboard, RepeatedKeyDownsCloserThanTheFilterAreDropped)
{
    CScene s;
    s.core.Focus(&s.a, false);
    s.log.clear();
    // Unlike Press, this sends no release and leaves the clock alone, so each step sets its own
    // distance in time. The event must be skipped even when the sprite does not get it.
    auto down = [&](int nKey) {
        wxKeyEvent evt = Key(wxEVT_KEY_DOWN, nKey);
        s.core.OnKeyDown(evt);
        EXPECT_TRUE(evt.GetSkipped());
    };
    down('X');
    s.core.m_nNow += CRenderCore::KEY_REPEAT_FILTER_MS - 1;
    down('X'); // a duplicate: dropped
    down('Y'); // another key: never dropped
    s.core.m_nNow += 1;
    down('Y'); // 1 ms after the last Y: dropped
    // This Y comes 31 ms after the one that was kept and 30 ms after the one that was dropped.
    // With the first X and the first Y that makes three lines.
    s.core.m_nNow += 30;
    down('Y'); // real auto-repeat pace: kept
    EXPECT_EQ((std::vector<std::string>{"a:keydown88", "a:keydown89", "a:keydown89"}), s.log);
}

TEST(RenderCoreKeyboard, FocusChangesPostBothSpritesAndPlaceTheMark)
{
    CScene s;
    s.core.Focus(&s.a, false);
    // Focus messages are posted, not sent at once. Those of the first focus change are delivered
    // and cleared here, so that only the messages of the second change are counted below.
    s.core.DeliverPendingMessages();
    s.a.m_rgMessages.clear();
    s.b.m_bShowFocus = false;
    CMessageSprite* pOld = s.core.Focus(&s.b, true);
    EXPECT_EQ(&s.a, pOld);
    s.core.DeliverPendingMessages();
    ASSERT_EQ(1u, s.a.m_rgMessages.size());
    EXPECT_EQ(MSG_FOCUS_CHANGED, s.a.m_rgMessages[0].nMessage);
    // wParam tells the two sides apart: 0 for the sprite that loses the focus, 1 for the one that
    // gains it. The loser finds the new focus sprite in pFrom.
    EXPECT_EQ(0u, s.a.m_rgMessages[0].wParam);
    EXPECT_EQ(&s.b, s.a.m_rgMessages[0].pFrom);
    ASSERT_EQ(1u, s.b.m_rgMessages.size());
    EXPECT_EQ(1u, s.b.m_rgMessages[0].wParam);
    EXPECT_FALSE(s.core.GetFocusMark().bShown) << "a sprite without the focus look is focused unmarked";
    const size_t nMarks = s.core.m_rgMarks.size();
    // The keyboard flag differs from the call before, but the sprite is the same, and that alone
    // decides that no mark is placed.
    s.core.Focus(&s.b, false);
    EXPECT_EQ(nMarks, s.core.m_rgMarks.size()) << "the same focus again moves nothing";

    struct CASE
    {
        const char* szName;
        CLogSprite* pSprite;
        bool bKeyboard;
        // The mark is strong (255) after a keyboard focus and faint (32) after a click.
        int nStrength;
        wxRect rect;
        wxPoint ptFocusPos;
    };
    // The mark's rectangle is in canvas coordinates, and the reported position is its lower left
    // corner: for a, y is 10 + 20 = 30. For c it would be 270 + 20 = 290, too near the bottom at
    // 300, so 290 - 40 = 250 is reported. All cases share one scene, so neighbours must name
    // different sprites, as focusing the same one again moves nothing.
    const CASE cases[] = {
        {"keyboard", &s.a, true, 255, wxRect(10, 10, 50, 20), wxPoint(10, 30)},
        {"click", &s.b1, false, 32, wxRect(15, 45, 20, 20), wxPoint(15, 65)},
        {"near the bottom reports 40 px higher", &s.c, true, 255, wxRect(210, 270, 50, 20), wxPoint(210, 250)},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szName);
        s.core.Focus(c.pSprite, c.bKeyboard);
        const FOCUS_MARK& mark = s.core.GetFocusMark();
        EXPECT_TRUE(mark.bShown);
        EXPECT_EQ(c.pSprite, mark.pTarget);
        EXPECT_EQ(c.nStrength, mark.nStrength);
        EXPECT_EQ(c.rect, mark.rect);
        EXPECT_EQ(c.ptFocusPos, s.core.m_rgFocusPos.back());
    }
    // Taking the focus away hides the mark and also clears its target, so it no longer points at a
    // sprite.
    s.core.Focus(nullptr, false);
    EXPECT_FALSE(s.core.GetFocusMark().bShown);
    EXPECT_EQ(nullptr, s.core.GetFocusMark().pTarget);
}
