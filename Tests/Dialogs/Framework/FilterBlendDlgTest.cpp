// The filter blend dialog on the headless window: the mode's name on the mode button (modes not offered show as
// normal), the editor's blend-mode menu opened by it and a choice becoming the mode, the opacity refused outside
// 0 .. 100, and the filter dialog taking the values over only from an OK with other values.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Pixel/BlendMode.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/FilterBlendDlg.h"
#include "Src/Dialogs/Framework/FilterDialog.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

namespace
{
// The buffer starts zeroed, so a control that writes nothing reads as an empty string. nID must
// name a control of the dialog, because the result of GetDlgItem is used without a check.
std::wstring ControlText(const CDialogSprite& dlg, unsigned int nID)
{
    wchar_t sz[64] = {};
    dlg.GetDlgItem(nID)->GetValueString(sz, 64, 0);
    return sz;
}

// A filter dialog on the blend layout itself (it only needs OK and Cancel), previewing nothing.
class CBlendingDlg : public CFilterDialog
{
public:
    // Starts no job and just counts, so m_nPreviews tells how often the filter dialog asked for a
    // new preview.
    void OnPreview() override { ++m_nPreviews; }
    int m_nPreviews = 0;
};
} // namespace

TEST(FilterBlendDlg, TheModeButtonShowsTheModesNameAndTheOpacityItsValue)
{
    struct CASE
    {
        uint16_t nMode;
        const char* pszKey;
    };
    // Modes 3, 4 and 77 are not in the offered list, so the button falls back to the name of
    // normal for them.
    for (const CASE& c : {CASE{BLEND_NORMAL, "bmnormal"}, CASE{BLEND_MULTIPLY, "bmmul"}, CASE{BLEND_DIFFERENCE, "bmdif"},
                          CASE{3, "bmnormal"}, CASE{4, "bmnormal"}, CASE{77, "bmnormal"}})
    {
        SCOPED_TRACE(c.nMode);
        CDialogTestEnv env;
        CFilterBlendDlg dlg;
        ASSERT_TRUE(dlg.Create(CFilterBlendDlg::LAYOUT_NAME, wxRect()));
        // The start values go into the fields before RunModal; the script then finds them on the
        // controls of the open dialog.
        dlg.m_nBlendMode = c.nMode;
        dlg.m_nOpacity = 60;
        const int nCode = env.m_h.RunModal(dlg, CModalScript()
                                                    .Do("look",
                                                        [&](CSpriteHarness&, CPopupSprite&) {
                                                            // A failed ASSERT inside a step leaves that lambda
                                                            // and not the test, so the checks after RunModal
                                                            // still run.
                                                            ASSERT_NE(nullptr, dlg.GetModeButton());
                                                            EXPECT_EQ(std::wstring(Str(c.pszKey)),
                                                                      dlg.GetModeButton()->GetText());
                                                            EXPECT_EQ(L"60", ControlText(dlg, 1118));
                                                        })
                                                    .Click(CDialogSprite::ID_OK));
        EXPECT_EQ(CDialogSprite::ID_OK, nCode);
        // The fallback touches the shown name and not the value: with mode 77 the button reads as
        // normal, yet the field still holds 77 after OK.
        EXPECT_EQ(c.nMode, dlg.m_nBlendMode);
        EXPECT_EQ(60, dlg.m_nOpacity);
    }
}

TEST(FilterBlendDlg, TheModeButtonOpensTheEditorsBlendMenuAndAChoiceBecomesTheMode)
{
    CDialogTestEnv env;
    // The host registers itself in its constructor, and its PrepareMenu is what fills the menu. It
    // has to live as long as the dialog runs.
    CTestDialogHost host;
    CFilterBlendDlg dlg;
    ASSERT_TRUE(dlg.Create(CFilterBlendDlg::LAYOUT_NAME, wxRect()));
    const int nCode = env.m_h.RunModal(
        dlg, CModalScript()
                 .Click(CFilterBlendDlg::IDC_MODE)
                 .Do("the menu",
                     [&](CSpriteHarness& h, CPopupSprite&) {
                         EXPECT_EQ(1, host.m_nMenusPrepared);
                         CSMenu& menu = dlg.GetModeMenu();
                         ASSERT_EQ(9u, menu.GetItemCount());
                         // A command is 23000 + mode. The jump from 23002 to 23005 is the gap left
                         // by modes 3 and 4, which are not offered.
                         const uint32_t rgIDs[] = {23000, 23001, 23002, 23005, 23006, 23007, 23008, 23009, 23010};
                         for (size_t i = 0; i < 9; i++)
                             EXPECT_EQ(rgIDs[i], menu.GetItem(i).nCommandID) << i;
                         // Index 4 is the fifth item, command 23006; the same command is posted
                         // below as the choice.
                         EXPECT_EQ(std::wstring(Str("mtipScreen")), menu.GetItem(4).szTip);
                         const std::vector<CPopupSprite*> rgPopups = h.GetPopups();
                         ASSERT_FALSE(rgPopups.empty());
                         EXPECT_EQ(&menu, rgPopups.back());
                         // The menu reports a choice to its owner, so the dialog must be the owner
                         // to receive MSG_MENU_COMMAND.
                         EXPECT_EQ(&dlg, menu.GetOwner());
                         // The choice, as the menu posts it.
                         h.PostMessage(&dlg, MSG_MENU_COMMAND, 23006, 0, &menu);
                         // The choice was posted and not clicked, so the menu is still open.
                         // Escape takes it down, and the frames that follow give the window time
                         // to handle both before the next step looks.
                         h.Key(WXK_ESCAPE);
                     })
                 .Frames(20)
                 .Do("chosen",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // 23006 - 23000 = 6, which is BLEND_SCREEN. The check runs while the
                         // dialog is open, so the mode must change with the choice and not wait
                         // for OK.
                         EXPECT_EQ(BLEND_SCREEN, dlg.m_nBlendMode);
                         EXPECT_EQ(std::wstring(Str("bmscreen")), dlg.GetModeButton()->GetText());
                     })
                 .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(CDialogSprite::ID_OK, nCode);
    EXPECT_EQ(BLEND_SCREEN, dlg.m_nBlendMode);
}

TEST(FilterBlendDlg, AnOpacityOutsideZeroToHundredIsRefusedOnOK)
{
    CDialogTestEnv env;
    CFilterBlendDlg dlg;
    ASSERT_TRUE(dlg.Create(CFilterBlendDlg::LAYOUT_NAME, wxRect()));
    const int nCode = env.m_h.RunModal(dlg, CModalScript()
                                                .Do("101",
                                                    [&](CSpriteHarness&, CPopupSprite&) {
                                                        dlg.GetDlgItem(1118)->SetValue(L"101");
                                                    })
                                                .Click(CDialogSprite::ID_OK)
                                                .Do("refused, still open",
                                                    [&](CSpriteHarness&, CPopupSprite&) {
                                                        // One message was shown and the end code is still 0,
                                                        // so the first OK neither closed the dialog nor
                                                        // passed without a word.
                                                        EXPECT_EQ(1u, CDialogTestEnv::s_rgShown.size());
                                                        EXPECT_EQ(0, dlg.GetEndCode());
                                                        // 40 lies within 0 .. 100, so the second OK closes
                                                        // the dialog and hands the value to m_nOpacity.
                                                        dlg.GetDlgItem(1118)->SetValue(L"40");
                                                    })
                                                .Click(CDialogSprite::ID_OK));
    EXPECT_EQ(CDialogSprite::ID_OK, nCode);
    EXPECT_EQ(40, dlg.m_nOpacity);
}

TEST(FilterBlendDlg, TheFilterDialogTakesTheValuesOnlyFromAnOKWithOtherValues)
{
    struct CASE
    {
        const char* pszWhat;
        const wchar_t* pszOpacity;
        unsigned int nButton;
        uint16_t nExpectedOpacity;
        int nExpectedPreviews;
    };
    // The opacity starts at 100. The Cancel row also enters 35, so a value taken over by mistake
    // would show as 35 instead of 100.
    const CASE rgCases[] = {
        {"OK with another opacity", L"35", CDialogSprite::ID_OK, 35, 1},
        {"OK with the same values", L"100", CDialogSprite::ID_OK, 100, 0},
        {"Cancel", L"35", CDialogSprite::ID_CANCEL, 100, 0},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CDialogTestEnv env;
        CSteppedWorker worker(&env.m_h);
        // The worker is built on the harness, and it is installed before the dialog exists. Locals
        // go in reverse order, so the dialog is destroyed before the host and worker are taken
        // out.
        CWorkerInstall install(&worker);
        CTestDialogHost host;
        host.m_rcWork = wxRect(0, 0, 800, 600);
        CBlendingDlg dlg;
        ASSERT_TRUE(dlg.Create(L"IDD_DLG_OKCANCEL", wxRect()));
        env.m_h.RunModal(dlg, CModalScript()
                                  .NextModal(CModalScript()
                                                 .Do("set the opacity",
                                                     [&](CSpriteHarness&, CPopupSprite& blend) {
                                                         // The nested script is handed the blend dialog as a
                                                         // plain popup. The cast is needed to reach its
                                                         // control 1118, the opacity.
                                                         static_cast<CDialogSprite&>(blend)
                                                             .GetDlgItem(1118)
                                                             ->SetValue(c.pszOpacity);
                                                     })
                                                 .Click(c.nButton))
                                  .Do("the blend button",
                                      [&](CSpriteHarness&, CPopupSprite&) {
                                          // This call returns after the nested dialog has ended,
                                          // so the script for that dialog had to be given
                                          // beforehand with NextModal, and the results can be
                                          // checked on the next lines.
                                          dlg.OnBlendingMode();
                                          EXPECT_EQ(BLEND_NORMAL, dlg.GetBlendMode());
                                          EXPECT_EQ(c.nExpectedOpacity, dlg.GetOpacity());
                                          // An OK that changes nothing must not cost a preview:
                                          // entering 100 over 100 expects 0, entering 35 expects
                                          // 1.
                                          EXPECT_EQ(c.nExpectedPreviews, dlg.m_nPreviews);
                                      })
                                  .Click(CDialogSprite::ID_CANCEL));
    }
}
