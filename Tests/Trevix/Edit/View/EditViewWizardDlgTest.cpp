// The photo-fix wizard as the program registers it: command 18001's row makes it from "IDD_DLG_WIZARD", the view's
// wizard item is enabled, and the real wizard run from the view posts the command of the chosen fix to the page; a
// fix whose command is not built, and Enter, post nothing.
#include "Src/Trevix/Edit/View/EditViewWizardDlg.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Tests/Trevix/Edit/View/EditViewCommandFixture.h"

namespace
{
class EditViewWizardDlgTest : public EditViewCommandFixture
{
protected:
    // The commands posted to the page while the view runs the wizard with the script.
    std::vector<uint32_t> RunWizard(CModalScript script)
    {
        m_h.ClearMessages();
        m_h.ExpectModal(std::move(script));
        View().RunWizard();
        m_h.Pump();
        ExpectNoScriptLeft();
        std::vector<uint32_t> rg;
        for (const SPRITE_MES& mes : m_h.Messages().To(m_pPage.get(), MSG_MENU_COMMAND))
            rg.push_back(static_cast<uint32_t>(mes.wParam));
        return rg;
    }

    // A script step that clicks a shown item of the wizard's panel.
    static std::function<void(CSpriteHarness&, CPopupSprite&)> ClickItem(uint32_t nID)
    {
        return [nID](CSpriteHarness& h, CPopupSprite& popup) {
            auto* pWizard = dynamic_cast<CWizardDlg*>(&popup);
            ASSERT_NE(nullptr, pWizard);
            const std::shared_ptr<_PANEL_ITEM_> pItem = pWizard->GetTilePanel().GetItem(nID);
            ASSERT_TRUE(pItem && pItem->bShown) << nID;
            h.Click(pWizard->GetTilePanel(), wxPoint(pItem->rect.x + pItem->rect.width / 2,
                                                    pItem->rect.y + pItem->rect.height / 2));
            h.Pump();
        };
    }
};
} // namespace

TEST_F(EditViewWizardDlgTest, TheCommandsRowMakesTheWizardAndItsItemIsOn)
{
    ASSERT_TRUE(OpenBench(64, 48));
    EXPECT_TRUE(CEditCommandRoutes::IsBuilt(CMD_WIZARD));
    const EDIT_COMMAND_ROUTE* pRow = CEditCommandRoutes::FindDialog(CMD_WIZARD);
    ASSERT_NE(nullptr, pRow);
    ASSERT_TRUE(pRow->makeDialog);
    EXPECT_NE(nullptr, dynamic_cast<CEditViewWizardDlg*>(pRow->makeDialog().get()));
    EXPECT_EQ(std::wstring(CWizardDlg::LAYOUT), pRow->pszLayout);
    EXPECT_TRUE(View().GetCommandPanel().GetItem(CSEditView::ITEM_WIZARD)->bEnabled);
}

TEST_F(EditViewWizardDlgTest, TheChosenFixBecomesItsCommandWhenTheCommandIsBuilt)
{
    ASSERT_TRUE(OpenBench(64, 48));
    ASSERT_TRUE(CEditCommandRoutes::IsBuilt(CMD_AUTO_WB));
    ASSERT_TRUE(CEditCommandRoutes::IsBuilt(CMD_REPAIR_TOOL));
    // The automatic white balance of the colour tile, and the repair brush of the portrait tile (neither opens a
    // dialog after the wizard).
    EXPECT_EQ(std::vector<uint32_t>{CMD_AUTO_WB},
              RunWizard(CModalScript().Do("tile", ClickItem(20)).Do("fix", ClickItem(23))));
    EXPECT_EQ(std::vector<uint32_t>{CMD_REPAIR_TOOL},
              RunWizard(CModalScript().Do("tile", ClickItem(60)).Do("fix", ClickItem(62))));
    // Enter ends with OK and no fix, Cancel ends without one: nothing is posted.
    EXPECT_TRUE(RunWizard(CModalScript().Key(WXK_RETURN)).empty());
    EXPECT_TRUE(RunWizard(CModalScript().Click(CDialogSprite::ID_CANCEL)).empty());
    // A fix whose command waits for its dialog posts nothing (the visual variations, until their dialog is built;
    // once built, their posting is the case above).
    for (uint32_t nFix : {12u, 22u})
    {
        SCOPED_TRACE(nFix);
        if (CEditCommandRoutes::IsBuilt(WizardFixCommand(int(nFix), false)))
            continue;
        EXPECT_TRUE(RunWizard(CModalScript().Do("tile", ClickItem(nFix / 10 * 10)).Do("fix", ClickItem(nFix))).empty());
    }
}
