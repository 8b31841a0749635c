// The settings dialog on the shipped layout: it shows the animation switch and the three editor settings (their
// defaults when the settings file has none), OK reads the check boxes back into its four values, and Cancel or
// the close button leave them as they were shown. It writes no setting itself.
#include "Src/Dialogs/General/SettingsDlg.h"

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Core/AnimationSprite.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
class SettingsDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false));
        m_bOldAnimation = g_bAnimation.load();
    }
    void TearDown() override { g_bAnimation = m_bOldAnimation; }

    // Whether the dialog's check box is ticked while it runs.
    static bool Ticked(CPopupSprite& popup, unsigned int nID)
    {
        auto* pBox = dynamic_cast<CSCheckBox*>(static_cast<CDialogSprite&>(popup).GetDlgItem(nID));
        EXPECT_NE(nullptr, pBox) << nID;
        return pBox && pBox->IsCheck();
    }

    CShellFolders m_folders;
    bool m_bOldAnimation = false;
};

TEST_F(SettingsDlgTest, ShowsTheFourSwitchesAndOKReadsThemBack)
{
    CDialogTestEnv env;
    g_bAnimation = true;
    ASSERT_TRUE(g_Data.WriteProfileInt(Profile::EditorFilmForRaw, 0));
    std::vector<bool> rgShown;
    env.m_h.ExpectModal(CModalScript()
                            .Do("look",
                                [&](CSpriteHarness&, CPopupSprite& popup) {
                                    for (unsigned int nID : {1219u, 1220u, 1221u, 1229u})
                                        rgShown.push_back(Ticked(popup, nID));
                                })
                            .Click(CSettingsDlg::IDC_ANIMATION)
                            .Click(CSettingsDlg::IDC_DBCLICK_FOR_EDIT)
                            .Click(CDialogSprite::ID_OK));
    CSettingsDlg dlg;
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_SETTING", wxRect()));
    ASSERT_EQ(int(CDialogSprite::ID_OK), dlg.DoModal());
    // Animation on, the wizard's default on, the film dialog off as stored, double click's default off.
    EXPECT_EQ((std::vector<bool>{true, true, false, false}), rgShown);
    EXPECT_EQ(0u, dlg.m_uAnimation);
    EXPECT_EQ(1u, dlg.m_uAutoWizard);
    EXPECT_EQ(0u, dlg.m_uFilmForRaw);
    EXPECT_EQ(1u, dlg.m_uDbClickForEdit);
    EXPECT_TRUE(g_bAnimation) << "the dialog only collects the values";
    EXPECT_EQ(0, g_Data.GetProfileInt(Profile::EditorFilmForRaw));
    EXPECT_EQ(0, g_Data.GetProfileInt(Profile::EditorDbClickForEdit));
}

TEST_F(SettingsDlgTest, CancelAndCloseKeepTheValuesAsShown)
{
    for (unsigned int nEnd : {unsigned(CDialogSprite::ID_CANCEL), 0u})
    {
        SCOPED_TRACE(nEnd);
        CDialogTestEnv env;
        g_bAnimation = false;
        CModalScript script;
        script.Click(CSettingsDlg::IDC_AUTO_WIZARD).Click(CSettingsDlg::IDC_ANIMATION);
        if (nEnd)
            script.Click(nEnd);
        else
            script.Do("close button", [](CSpriteHarness& h, CPopupSprite& popup) {
                h.Click(static_cast<CDialogSprite&>(popup).GetCloseButton());
            });
        env.m_h.ExpectModal(script);
        CSettingsDlg dlg;
        ASSERT_TRUE(dlg.Create(L"IDD_DLG_SETTING", wxRect()));
        EXPECT_EQ(int(CDialogSprite::ID_CANCEL), dlg.DoModal());
        EXPECT_EQ(0u, dlg.m_uAnimation);
        EXPECT_EQ(1u, dlg.m_uAutoWizard);
        EXPECT_EQ(1u, dlg.m_uFilmForRaw);
        EXPECT_EQ(0u, dlg.m_uDbClickForEdit);
    }
}
} // namespace
