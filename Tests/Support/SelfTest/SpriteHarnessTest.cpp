// The sprite harness proves itself: a trivial sprite renders to exact pixels (alone and in a window frame) and into a
// PNG in the build tree, the tap sees every posted message (also from another thread) before delivery, synthetic
// input lands in the sprite's own coordinates and reaches a real button, a two-level nested modal run is driven to
// its end by scripts, and a dialog that never ends, a script step that cannot be done, steps left over and scripts
// nobody took each fail the test instead of hanging it.
#include "Tests/Support/SpriteHarness.h"

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/Button.h"
#include "Tests/RenderWindow/Core/TestSprites.h"
#include "Tests/Support/StandInDialog.h"

using TestSprites::CLogSprite;
using TestSprites::CSolidSprite;

namespace
{
// Each test makes its own harness, so clock, message tap and script queue start afresh, and checks
// one route through it: a picture, a posted message, an input event or a modal run. Sprites and
// dialogs belong to the test and are declared after the harness and the log they write to, so they
// are destroyed before either. Where a log is compared, it is compared as a whole list, which
// fixes the order of events as well as their content. Tests of failing scripts use
// EXPECT_NONFATAL_FAILURE, which demands exactly one failure holding the given text, so a second
// report of the same mistake fails too.
constexpr unsigned int ID_OK = CStandInDialog::ID_OK;
constexpr unsigned int ID_CANCEL = CStandInDialog::ID_CANCEL;
constexpr unsigned int ID_OPEN_INNER = CStandInDialog::ID_OPEN_INNER;
constexpr uint32_t MSG_TEST = 4242;

const CPixel8 RED(255, 0, 0, 255);
const CPixel8 BLUE(0, 0, 255, 255);

// A top-level message sprite of the harness window at rect.
std::unique_ptr<CLogSprite> AddLogSprite(CSpriteHarness& h, const std::string& szName, wxRect rect,
                                         std::vector<std::string>* pLog, bool bAcceptFocus = false)
{
    // The caller owns the sprite and the window is given only its address, so keep the result
    // while the window is in use. A failed Create is reported with EXPECT, because ASSERT cannot
    // be used in a function that returns a value.
    auto p = std::make_unique<CLogSprite>(szName, pLog, bAcceptFocus);
    EXPECT_TRUE(p->Create(nullptr, &h, 7, rect, 10));
    h.AddTopSprite(p.get());
    return p;
}
} // namespace

// ==================================================================== rendering

TEST(SpriteHarness, RenderNowComposesASpriteWithItsChildrenAtItsOwnSize)
{
    CSpriteHarness h;
    ASSERT_TRUE(h.IsReady());
    CSolidSprite sprite(RED), child(BLUE);
    // The position (300, 200) must not show in the picture: pixel (0, 0) there is the sprite's own
    // corner, and only the size 20 by 10 counts.
    ASSERT_TRUE(sprite.Create(nullptr, &h, 1, wxRect(300, 200, 20, 10), 0));
    ASSERT_TRUE(child.Create(&sprite, nullptr, 2, wxRect(5, 2, 4, 4), 0));
    sprite.AppendChild(&child);

    const auto pCanvas = CSpriteHarness::RenderNow(sprite);
    ASSERT_TRUE(pCanvas);
    ASSERT_EQ(20u, pCanvas->m_nWidth);
    ASSERT_EQ(10u, pCanvas->m_nHeight);
    EXPECT_EQ(RED, *pCanvas->GetBuffer(0, 0));
    // The child covers x 5 to 8 and y 2 to 5. Its first and last pixels and the neighbours at x 4
    // and x 9 are read, so an error of one pixel shows.
    EXPECT_EQ(RED, *pCanvas->GetBuffer(4, 2)) << "left of the child";
    EXPECT_EQ(BLUE, *pCanvas->GetBuffer(5, 2));
    EXPECT_EQ(BLUE, *pCanvas->GetBuffer(8, 5));
    EXPECT_EQ(RED, *pCanvas->GetBuffer(9, 5)) << "right of the child";

    const std::string szPath = CSpriteHarness::WritePng(*pCanvas, "harness-render-now");
    ASSERT_FALSE(szPath.empty());
    EXPECT_TRUE(std::filesystem::exists(szPath));
    // The child is declared later and so destroyed first; unlinking it keeps its address out of
    // the parent's list by then.
    sprite.RemoveChild(&child);
}

TEST(SpriteHarness, RenderFrameShowsATopLevelSpriteAtItsPlaceOnTheCanvas)
{
    CSpriteHarness h(200, 100);
    CSolidSprite sprite(RED);
    ASSERT_TRUE(sprite.Create(nullptr, &h, 1, wxRect(30, 40, 10, 10), 200));
    h.AddTopSprite(&sprite);
    const auto pFrame = h.RenderFrame();
    ASSERT_TRUE(pFrame);
    ASSERT_EQ(200u, pFrame->m_nWidth);
    EXPECT_EQ(RED, *pFrame->GetBuffer(30, 40));
    // Ten pixels from (30, 40) end at (39, 49), the last one inside.
    EXPECT_EQ(RED, *pFrame->GetBuffer(39, 49));
    EXPECT_NE(RED, *pFrame->GetBuffer(40, 49)) << "exclusive right edge";
}

// ==================================================================== messages

TEST(SpriteHarness, TapRecordsEveryPostedMessageBeforeDelivery)
{
    CSpriteHarness h;
    std::vector<std::string> log;
    auto pFrom = AddLogSprite(h, "from", wxRect(0, 0, 10, 10), &log);
    auto pTo = AddLogSprite(h, "to", wxRect(20, 0, 10, 10), &log);

    pTo->PostMessage(MSG_TEST, 7, -3, pFrom.get());
    // Joined at once, so this post comes after the one above and the expected order is fixed; it
    // also means no other thread is posting while the tap is read.
    std::thread([&] { pFrom->PostMessage(MSG_TEST + 1, 1, 2, nullptr); }).join();

    const std::vector<SPRITE_MES> rg = h.Messages().All();
    ASSERT_EQ(2u, rg.size());
    EXPECT_EQ(pTo.get(), rg[0].pTo);
    EXPECT_EQ(pFrom.get(), rg[0].pFrom);
    EXPECT_EQ(pTo->m_nMemID, rg[0].nToID);
    EXPECT_EQ("4242(7,-3) 4243(1,2)", CMessageTap::Describe(rg));
    EXPECT_EQ(1u, h.Messages().To(pTo.get(), MSG_TEST).size());
    EXPECT_EQ(1u, h.Messages().Count(MSG_TEST + 1));
    EXPECT_TRUE(pTo->m_rgMessages.empty()) << "seen when posted, not yet delivered";

    // Pump counts batches, not messages: both posts go out in one delivery.
    EXPECT_EQ(1, h.Pump());
    ASSERT_EQ(1u, pTo->m_rgMessages.size());
    EXPECT_EQ(7u, pTo->m_rgMessages[0].wParam);
    h.ClearMessages();
    EXPECT_EQ(0u, h.Messages().Count());
}

// ==================================================================== input

TEST(SpriteHarness, MouseInputLandsInTheSpritesOwnCoordinates)
{
    CSpriteHarness h;
    std::vector<std::string> log;
    auto pPage = AddLogSprite(h, "page", wxRect(100, 50, 200, 200), &log);
    CLogSprite child("child", &log);
    ASSERT_TRUE(child.Create(pPage.get(), nullptr, 3, wxRect(40, 30, 50, 50), 0));
    pPage->AppendChild(&child);

    // The offsets add up through the parents: 100 + 40 + 5 = 145 and 50 + 30 + 2 = 82.
    EXPECT_EQ(wxPoint(145, 82), CSpriteHarness::CanvasPoint(child, wxPoint(5, 2)));
    h.Click(child, wxPoint(5, 2));
    h.Wheel(child, wxPoint(1, 1), 120);
    // A click is three events, and each reaches the page before the child. The same point reads
    // (45, 32) on the page and (5, 2) on the child. The wheel adds no move of its own, though it
    // sets the mouse position.
    EXPECT_EQ((std::vector<std::string>{"page:move@45,32", "child:move@5,2", "page:ldown@45,32", "child:ldown@5,2",
                                        "page:lup@45,32", "child:lup@5,2", "page:wheel120@41,31",
                                        "child:wheel120@1,1"}),
              log);
    pPage->RemoveChild(&child);
}

TEST(SpriteHarness, KeystrokesReachTheFocusAndRepeatedKeysAreNotMerged)
{
    CSpriteHarness h;
    std::vector<std::string> log;
    auto pEdit = AddLogSprite(h, "edit", wxRect(0, 0, 50, 20), &log, /*bAcceptFocus=*/true);
    h.Focus(pEdit.get(), true);
    // Drops whatever taking the focus has logged, so the list below holds keystrokes only.
    log.clear();

    h.Key('A');
    // Key moves the clock on after each stroke, so this second press is later than the first and
    // is not filtered as a duplicate.
    h.Key('A');
    // Ctrl+A types the control character 'A' - 'A' + 1 = 1 instead of 97.
    h.Key('A', /*bShift=*/false, /*bAlt=*/false, /*bCtrl=*/true);
    // A small letter keeps its own character, 98, but goes down with the key code of the capital,
    // 66.
    h.Type(L"b");
    EXPECT_EQ((std::vector<std::string>{"edit:keydown65", "edit:char97", "edit:keyup65", "edit:keydown65",
                                        "edit:char97", "edit:keyup65", "edit:keydown65", "edit:char1",
                                        "edit:keyup65", "edit:keydown66", "edit:char98", "edit:keyup66"}),
              log);
}

TEST(SpriteHarness, ClickOnARealButtonPostsItsId)
{
    CSpriteHarness h;
    std::vector<std::string> log;
    auto pParent = AddLogSprite(h, "parent", wxRect(10, 10, 200, 100), &log);
    CSButton button;
    ASSERT_TRUE(button.Create(pParent.get(), nullptr, 77, wxRect(20, 20, 80, 24), 2, L"Go", nullptr, false));
    pParent->AppendChild(&button);

    // The centre of the 80 by 24 button is (40, 12), which is (70, 42) on the canvas.
    h.Click(button);
    h.Pump();
    const std::vector<SPRITE_MES> rg = h.Messages().To(pParent.get(), MSG_BUTTON_CLICKED);
    ASSERT_EQ(1u, rg.size());
    EXPECT_EQ(77u, rg[0].wParam);
    EXPECT_EQ(&button, rg[0].pFrom);
    pParent->RemoveChild(&button);
}

// ==================================================================== modal loops

TEST(SpriteHarness, ScriptsDriveTwoNestedModalLoopsToTheirEnd)
{
    CSpriteHarness h(640, 480);
    std::vector<std::string> log;
    CStandInDialog outer("outer", &log), inner("inner", &log);
    ASSERT_TRUE(outer.Create(h, 1, wxRect(100, 100, 300, 200), /*bWithInnerButton=*/true));
    ASSERT_TRUE(inner.Create(h, 2, wxRect(150, 150, 200, 100), /*bWithInnerButton=*/false));
    outer.m_pInner = &inner;
    // Zero is a depth no running loop can see, so a step that never ran fails the check below.
    size_t nDepthSeenInside = 0;

    const CModalScript innerScript = CModalScript()
                                         .Do("look at the loops",
                                             [&](CSpriteHarness& harness, CPopupSprite& popup) {
                                                 nDepthSeenInside = harness.GetModalStack().size();
                                                 EXPECT_EQ(&inner, &popup);
                                                 const auto pFrame = harness.RenderFrame();
                                                 // ASSERT leaves only this lambda, not the test; the
                                                 // script and the checks after RunModal still go on.
                                                 ASSERT_TRUE(pFrame);
                                                 CSpriteHarness::WritePng(*pFrame, "harness-nested-dialogs");
                                             })
                                         .Key(WXK_RETURN);
    // The inner script must be handed over before the click that opens the inner dialog, or that
    // loop would start with an empty script. The OK click waits until the inner loop has returned,
    // because the outer loop is held up inside the handler that opened it.
    const int nResult = h.RunModal(outer, CModalScript().NextModal(innerScript).Click(ID_OPEN_INNER).Click(ID_OK));

    EXPECT_EQ(static_cast<int>(ID_OK), nResult);
    EXPECT_EQ(2u, nDepthSeenInside);
    EXPECT_EQ((std::vector<std::string>{"outer:shown", "inner:shown", "inner:ended 5100", "outer:inner returned 5100",
                                        "outer:ended 5100"}),
              log);
    EXPECT_TRUE(h.GetModalStack().empty());
    EXPECT_EQ(0u, h.GetWaitingScripts());
    // Two clicks only, 1000 for opening and 5100 for OK: the inner dialog was ended with Return,
    // which posts no button message.
    EXPECT_EQ("1(1000,0) 1(5100,0)", CMessageTap::Describe(h.Messages().WithId(MSG_BUTTON_CLICKED)));
    EXPECT_EQ(2u, h.Messages().To(&outer, MSG_BUTTON_CLICKED).size()) << "both clicks went to the outer dialog";
    EXPECT_TRUE(h.GetPopups().empty()) << "both dialogs were taken down";
}

TEST(SpriteHarness, EscapeThroughTheHotkeyEndsTheLoopWithoutFurtherSteps)
{
    CSpriteHarness h;
    CStandInDialog dialog("d", nullptr);
    ASSERT_TRUE(dialog.Create(h, 1, wxRect(10, 10, 200, 100), false));
    // The keystroke is the only step, so ending the dialog here leaves none over to be reported.
    EXPECT_EQ(static_cast<int>(ID_CANCEL), h.RunModal(dialog, CModalScript().Key(WXK_ESCAPE)));
}

TEST(SpriteHarness, ADialogThatNeverEndsFailsWithinTheTimeOut)
{
    CSpriteHarness h;
    CStandInDialog dialog("d", nullptr);
    ASSERT_TRUE(dialog.Create(h, 1, wxRect(10, 10, 200, 100), false));
    const uint32_t nStart = h.m_driver.Now();
    int nResult = 0;
    // After the three frames the script is used up and the loop only passes frames until the
    // limit. The result is stored from inside the macro, so it can be checked after the failure
    // has been caught.
    EXPECT_NONFATAL_FAILURE(nResult = h.RunModal(dialog, CModalScript().Frames(3)), "did not end within");
    EXPECT_EQ(static_cast<int>(ID_CANCEL), nResult) << "the abandoned loop returned and the dialog was cancelled";
    const uint32_t nElapsed = h.m_driver.Now() - nStart;
    EXPECT_GE(nElapsed, CSpriteHarness::MODAL_TIMEOUT_MS);
    // The limit is tested between frames, so the loop can overrun it a little; the slack of five
    // frames allows for that.
    EXPECT_LE(nElapsed, CSpriteHarness::MODAL_TIMEOUT_MS + 5 * CFrameDriver::DEFAULT_FRAME_MS);
    EXPECT_TRUE(h.GetModalStack().empty());
}

TEST(SpriteHarness, ANestedDialogThatNeverEndsFailsOnceAndBothLoopsReturn)
{
    CSpriteHarness h;
    std::vector<std::string> log;
    CStandInDialog outer("outer", &log), inner("inner", &log);
    ASSERT_TRUE(outer.Create(h, 1, wxRect(100, 100, 300, 200), true));
    ASSERT_TRUE(inner.Create(h, 2, wxRect(150, 150, 200, 100), false));
    outer.m_pInner = &inner;
    int nResult = 0;
    // The inner dialog gets no script and so never ends; the outer script's OK click never comes.
    EXPECT_NONFATAL_FAILURE(nResult = h.RunModal(outer, CModalScript().Click(ID_OPEN_INNER).Click(ID_OK)),
                            "did not end within");
    // Only the inner loop reports a time-out. The outer one sees the abandoned mark and returns
    // without a failure of its own, and both dialogs end with 5101.
    EXPECT_EQ(static_cast<int>(ID_CANCEL), nResult);
    EXPECT_EQ((std::vector<std::string>{"outer:shown", "inner:shown", "inner:ended 5101", "outer:inner returned 5101",
                                        "outer:ended 5101"}),
              log);
}

TEST(SpriteHarness, ScriptMistakesFailTheTest)
{
    struct CASE
    {
        const char* pszWhy;
        // A function rather than a finished script, so each case builds its script when it runs.
        std::function<CModalScript()> fnScript;
        const char* pszFailure;
    };
    // Steps are counted from 1 in reports: Return is step 1 and ends the dialog, so the 'X' left
    // over is step 2.
    const CASE rgCases[] = {
        {"no such control", [] { return CModalScript().Click(999); }, "click control 999"},
        {"steps after the end", [] { return CModalScript().Key(WXK_RETURN).Key('X'); }, "ended before step 2"},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        CSpriteHarness h;
        CStandInDialog dialog("d", nullptr);
        ASSERT_TRUE(dialog.Create(h, 1, wxRect(10, 10, 200, 100), false));
        EXPECT_NONFATAL_FAILURE(h.RunModal(dialog, c.fnScript()), c.pszFailure);
    }
}

TEST(SpriteHarness, AScriptNoLoopTookFailsWhenTheHarnessGoes)
{
    // The inner braces matter: the complaint comes from the harness destructor, which has to run
    // while the macro is still catching failures.
    EXPECT_NONFATAL_FAILURE(
        {
            CSpriteHarness h;
            h.ExpectModal(CModalScript().Key(WXK_RETURN));
        },
        "no modal loop took them");
}
