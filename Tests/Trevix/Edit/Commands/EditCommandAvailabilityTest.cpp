// Commands whose handlers are not built are offered disabled everywhere an editor command is offered: in each
// category menu, in the command strip's full edit menu and in the native bar's update answers; posting one anyway
// changes nothing. A dialog that registers its factory enables its command in all three at the next update.
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Trevix/Edit/Commands/TestEditDialog.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"

namespace
{
// The tests build menus with PrepareMenu as the editor does, flatten them into pairs of id and
// enabled state, and hold these against CEditCommandRoutes::IsBuilt and the answers to wxWidgets
// update events. Scoped objects take the dialog of CMD_COLOR_ENHANCE away or register one, and its
// state has to follow at the next build. The array names the categories walked; the blend modes
// are not among them.
const int CATEGORIES[] = {MENU_CAT_TRANSFORM, MENU_CAT_EXPOSURE, MENU_CAT_COLOR, MENU_CAT_ENHANCEMENT,
                          MENU_CAT_SELECTION, MENU_CAT_HELP,     MENU_CAT_FILE,  MENU_CAT_EDIT,
                          MENU_CAT_LAYER};

class EditCommandAvailability : public EditPageFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakePage(1200, 800, 64, 48));
        // A selection, so the selection category shows all its items.
        ASSERT_TRUE(m_pPage->GetDoc().m_chSelection.Create(64, 48));
        m_pPage->AfterChangeToCurPage();
    }

    // Each command item of the menu and its sub-menus: (id, enabled).
    static void CollectItems(const CSMenu& menu, std::vector<std::pair<uint32_t, bool>>& rg)
    {
        for (size_t i = 0; i < menu.GetItemCount(); i++)
        {
            const SPRITE_MENU_ITEM& item = menu.GetItem(i);
            if (item.IsSeparator())
                continue;
            // An item that opens a sub-menu is not recorded itself, only the commands below it, at
            // whatever depth they sit.
            if (item.pSubMenu)
                CollectItems(*item.pSubMenu, rg);
            else
                rg.emplace_back(item.nCommandID, item.bEnable);
        }
    }
    // The category's items as the command strip pops them.
    std::vector<std::pair<uint32_t, bool>> CategoryItems(int nCategory)
    {
        CSMenu menu;
        // The enhancement category opens three sub-menus, so three are handed over. The menu
        // points to these locals, and the pairs are therefore gathered before the function
        // returns.
        CSMenu rgSubs[3];
        CSMenu* rgpSubs[3] = {&rgSubs[0], &rgSubs[1], &rgSubs[2]};
        EDIT_MENU_STATE state;
        state.pHistory = &m_pPage->GetHistory();
        // With both extraction pages open to the program, a disabled extraction item can only come
        // from its command not being built.
        state.bCanMaskBlue = state.bCanMaskInOut = true;
        PrepareMenu(&menu, nCategory, rgpSubs, &m_pPage->GetDoc(), &state);
        std::vector<std::pair<uint32_t, bool>> rg;
        CollectItems(menu, rg);
        return rg;
    }
    // The native bar's answer for the command: whether it was answered, and enabled.
    std::pair<bool, bool> BarAnswer(uint32_t nCommand)
    {
        // GetSetEnabled is true once a handler has called Enable, so the first value of the answer
        // tells a command that was disabled from one nobody decided about.
        wxUpdateUIEvent evt(static_cast<wxWindowID>(nCommand));
        const bool bAnswered = m_pPage->GetAdjustPage().OnUpdateMenu(evt);
        return {bAnswered && evt.GetSetEnabled(), evt.GetEnabled()};
    }
    static bool IsEnabledIn(const CSMenu& menu, uint32_t nCommand)
    {
        std::vector<std::pair<uint32_t, bool>> rg;
        CollectItems(menu, rg);
        for (const auto& item : rg)
            if (item.first == nCommand)
                return item.second;
        // A missing item counts as a failure; a plain false would let a check for a disabled item
        // pass on a menu that lacks it.
        ADD_FAILURE() << "no item " << nCommand;
        return false;
    }
};

TEST_F(EditCommandAvailability, EveryUnbuiltCommandIsGreyedInItsMenuAndOnTheBar)
{
    // Takes the command's dialog away for the length of the test, so there is at least one unbuilt
    // command to look at.
    const CTestEditDialog::CWithoutDialog unbuilt(CMD_COLOR_ENHANCE);
    ASSERT_TRUE(unbuilt.IsReplaced());
    int nUnbuilt = 0;
    for (int nCategory : CATEGORIES)
        for (const auto& item : CategoryItems(nCategory))
        {
            SCOPED_TRACE(testing::Message() << "category " << nCategory << " command " << item.first);
            // Built commands are passed over because their state depends on the document and the
            // history, which is not the matter here.
            if (CEditCommandRoutes::IsBuilt(item.first))
                continue;
            ++nUnbuilt;
            EXPECT_FALSE(item.second) << "greyed in its category menu";
            const std::pair<bool, bool> answer = BarAnswer(item.first);
            EXPECT_TRUE(answer.first) << "answered on the bar";
            EXPECT_FALSE(answer.second) << "disabled on the bar";
        }
    // Without this count the test would also pass if the loops had met no unbuilt command at all.
    EXPECT_GT(nUnbuilt, 0) << "some commands still wait for their work";
    // The full edit menu's own commands: the wizard, the photo properties and closing.
    m_pPage->GetAdjustPage().PrepareEditMenu();
    const CSMenu& edit = m_pPage->GetAdjustPage().GetEditMenu();
    EXPECT_TRUE(IsEnabledIn(edit, CMD_WIZARD));
    EXPECT_TRUE(IsEnabledIn(edit, CMD_PHOTO_PROPERTY));
    EXPECT_TRUE(IsEnabledIn(edit, CMD_CLOSE_PAGE));
    EXPECT_FALSE(IsEnabledIn(edit, CMD_COLOR_ENHANCE)) << "in the full edit menu's colour category";
}

TEST_F(EditCommandAvailability, BuiltCommandsStayOnWhereNoRuleTurnsThemOff)
{
    for (uint32_t nCommand : {CMD_SAVE, CMD_ABOUT, CMD_SETTINGS, CMD_PLUGIN_FOLDER, CMD_HELP})
    {
        SCOPED_TRACE(nCommand);
        const std::pair<bool, bool> answer = BarAnswer(nCommand);
        EXPECT_TRUE(answer.first);
        EXPECT_TRUE(answer.second);
    }
    // A category's id goes through the same update call, but the page leaves it unanswered.
    EXPECT_FALSE(BarAnswer(MENU_CAT_COLOR).first) << "a category's own entry is no command";
}

TEST_F(EditCommandAvailability, PostingAnUnbuiltCommandChangesNothing)
{
    // The document is compared as a whole, so a change to any part the snapshot holds is noticed,
    // not just a new layer.
    const DOC_SNAPSHOT before(m_pPage->GetDoc());
    const int nSteps = static_cast<int>(m_pPage->GetHistory().m_rgHeads.size());
    m_host.m_rgCalls.clear();
    for (int nCategory : CATEGORIES)
        for (const auto& item : CategoryItems(nCategory))
            if (!CEditCommandRoutes::IsBuilt(item.first))
                m_pPage->PostMessage(MSG_MENU_COMMAND, item.first, 0, nullptr);
    // Emptied after the posting and before the pump, so the count of 0 below covers what handling
    // the commands sends.
    m_h.ClearMessages();
    m_h.Pump();
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(m_pPage->GetDoc()), before));
    EXPECT_EQ(nSteps, static_cast<int>(m_pPage->GetHistory().m_rgHeads.size()));
    EXPECT_TRUE(m_host.m_rgCalls.empty());
    EXPECT_EQ(0u, m_h.Messages().Count()) << CMessageTap::Describe(m_h.Messages().All());
    // An unbuilt command must not open a dialog either.
    EXPECT_TRUE(m_h.GetModalStack().empty());
}

TEST_F(EditCommandAvailability, RegisteringADialogEnablesItsCommandEverywhereAtTheNextUpdate)
{
    // Each call builds the category menu and the full edit menu again and asks the bar anew, in
    // this order, so the three values show the state at that moment and nothing kept from before.
    auto enhanceState = [&] {
        bool bMenu = false;
        for (const auto& item : CategoryItems(MENU_CAT_COLOR))
            if (item.first == CMD_COLOR_ENHANCE)
                bMenu = item.second;
        m_pPage->GetAdjustPage().PrepareEditMenu();
        const bool bEdit = IsEnabledIn(m_pPage->GetAdjustPage().GetEditMenu(), CMD_COLOR_ENHANCE);
        const std::pair<bool, bool> bar = BarAnswer(CMD_COLOR_ENHANCE);
        return std::vector<bool>{bMenu, bEdit, bar.first && bar.second};
    };
    {
        // Each state has its own block: the object's destructor ends it before the next one
        // starts, and two of them never overlap on the same command.
        const CTestEditDialog::CWithoutDialog unbuilt(CMD_COLOR_ENHANCE);
        ASSERT_TRUE(unbuilt.IsReplaced());
        EXPECT_EQ((std::vector<bool>{false, false, false}), enhanceState());
    }
    {
        CTestEditDialog::CRegistration reg(CMD_COLOR_ENHANCE, L"IDD_DLG_OKCANCEL");
        ASSERT_TRUE(reg.IsRegistered());
        EXPECT_EQ((std::vector<bool>{true, true, true}), enhanceState()) << "menu, full edit menu, bar";
    }
    const CTestEditDialog::CWithoutDialog unbuilt(CMD_COLOR_ENHANCE);
    EXPECT_EQ((std::vector<bool>{false, false, false}), enhanceState()) << "taken back";
}
} // namespace
