// The editor's native menu bar from the command strip's side, on a headless window that records what the bar is
// given: a page becoming current installs its full edit menu under "menuPhoto" with the page as owner, carrying ids,
// labels and the states of the moment; a plug-in page leaves the window without a bar; the update requests for undo,
// redo, the scheme item, paste and the single-layer entries follow the page at every request, free rotation is left
// alone; and with two editor pages in the main tab frame only the current one answers. (The conversion into a real
// bar of the window library is tested on a display, with the menu bar's own tests and the strip's screen test.)
#include "Src/Trevix/Edit/Panels/AdjustPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/MainTabFrame.h"
#include "Src/Trevix/Tools/ToolManagement.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"

namespace
{
// The window as the bar's user sees it: what was cleared and appended, in order.
class CMenuBarHarness : public CSpriteHarness
{
public:
    CMenuBarHarness() : CSpriteHarness(1280, 900) {}
    void ClearMenuBar() override
    {
        m_rgCalls.push_back("clear");
        m_pMenu = nullptr;
        m_pOwner = nullptr;
    }
    bool AppendToMenuBar(CSMenu* pMenu, const wxString& szTitle, CMessageSprite* pOwner) override
    {
        m_rgCalls.push_back("append:" + szTitle.ToStdString());
        m_pMenu = pMenu;
        m_pOwner = pOwner;
        return true;
    }
    std::vector<std::string> m_rgCalls;
    CSMenu* m_pMenu = nullptr;
    CMessageSprite* m_pOwner = nullptr;
};

class NativeMenuBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_h.IsReady());
        ASSERT_TRUE(m_frame.Create(nullptr, &m_h, 100, wxRect(0, 0, 100, 100), 2));
        m_h.AddTopSprite(&m_frame);
        m_frame.MoveSprite(2, 40, 1270, 850);
        SetClipboardFormatQuery([this](wxDataFormatId nFormat) { return nFormat == m_nOffered; });
        // The rules alone: every command counts as built but the tool commands, which wait for their tools.
        CEditCommandRoutes::SetBuiltOverride(&IsToolCommandAvailable);
    }
    void TearDown() override
    {
        CEditCommandRoutes::SetBuiltOverride(nullptr);
        SetClipboardFormatQuery(nullptr);
        for (auto& pPage : m_rgPages)
        {
            m_frame.RemovePage(pPage.get());
            pPage->Free(true);
        }
        m_frame.Free(true);
    }

    // An editor page of nLayers layers added to the frame (the first becomes current).
    CSEditPage& AddPage(int nLayers, bool bPlugin = false)
    {
        m_rgPages.push_back(std::make_unique<CSEditPage>(L"photo.jpg", &m_host));
        CSEditPage& page = *m_rgPages.back();
        page.m_bPluginPage = bPlugin;
        const std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(48, 32);
        for (int i = 0; i < nLayers; i++)
            EXPECT_GT(page.GetDoc().AddImageLayer(pImage.get(), L"layer", -1), 0);
        EXPECT_GE(m_frame.AddPage(&page), 0);
        return page;
    }
    static void Record(CSEditPage& page, int nSteps)
    {
        for (int i = 0; i < nSteps; i++)
            ASSERT_TRUE(page.GetHistory().Backup(HIS_TYPE_PROPERTIES, 0, L"step", false, 0, nullptr, 0));
    }

    // Offers an update request for the id the way the window does: to its top-level sprites in order.
    struct ANSWER
    {
        bool bAnswered;
        bool bEnabled;
    };
    ANSWER Update(uint32_t nID)
    {
        wxUpdateUIEvent evt(static_cast<wxWindowID>(nID));
        const bool bAnswered = m_frame.OnUpdateMenu(evt);
        return {bAnswered, evt.GetSetEnabled() && evt.GetEnabled()};
    }

    // The item with the id in the menu or any sub-menu below it; null when none.
    static const SPRITE_MENU_ITEM* Find(const CSMenu& menu, uint32_t nID)
    {
        for (size_t i = 0; i < menu.GetItemCount(); i++)
        {
            const SPRITE_MENU_ITEM& item = menu.GetItem(i);
            if (nID != 0 && item.nCommandID == nID && !item.pSubMenu)
                return &item;
            if (item.pSubMenu)
                if (const SPRITE_MENU_ITEM* p = Find(*item.pSubMenu, nID))
                    return p;
        }
        return nullptr;
    }

    CMenuBarHarness m_h;
    CRecordingEditHost m_host;
    CSMainTabFrame m_frame;
    std::vector<std::unique_ptr<CSEditPage>> m_rgPages;
    wxDataFormatId m_nOffered = wxDF_INVALID;
};

TEST_F(NativeMenuBar, CurrentPageInstallsItsFullEditMenuWithItsStates)
{
    CSEditPage& page = AddPage(2);
    EXPECT_EQ((std::vector<std::string>{"clear", "append:" + wxString(Str("menuPhoto")).ToStdString()}), m_h.m_rgCalls);
    ASSERT_EQ(&page.GetAdjustPage().GetEditMenu(), m_h.m_pMenu);
    EXPECT_EQ(&page, m_h.m_pOwner) << "native choices reach the editor page";
    const CSMenu& menu = *m_h.m_pMenu;
    ASSERT_EQ(14u, menu.GetItemCount());
    EXPECT_EQ(std::wstring(Str("menuFile")), menu.GetItem(0).szLabel);
    EXPECT_EQ(std::wstring(Str("menuClose")), menu.GetItem(13).szLabel);
    const struct
    {
        uint32_t nID;
        bool bEnabled;
    } rgStates[] = {{CMD_UNDO, false},          {CMD_REDO, false},       {CMD_APPLY_ON_OTHERS, false},
                    {CMD_BARREL, false},        {CMD_ROTATE_FREE, false}, {CMD_CONTENT_RESIZE, false},
                    {CMD_ROTATE_RIGHT, true},   {CMD_SAVE, true},         {CMD_MASK_INOUT, true},
                    {CMD_SKIN_DEFAULT, true},   {CMD_CLOSE_PAGE, true}};
    for (const auto& s : rgStates)
    {
        const SPRITE_MENU_ITEM* pItem = Find(menu, s.nID);
        ASSERT_TRUE(pItem) << s.nID;
        EXPECT_EQ(s.bEnabled, pItem->bEnable) << s.nID;
    }
    EXPECT_TRUE(Find(menu, CMD_SKIN_DEFAULT)->bChecked) << "the default skin is the current one";
}

TEST_F(NativeMenuBar, PlugInPageLeavesTheWindowWithoutABar)
{
    AddPage(1, /*bPlugin=*/true);
    EXPECT_EQ(std::vector<std::string>{"clear"}, m_h.m_rgCalls);
    EXPECT_EQ(nullptr, m_h.m_pMenu);
}

TEST_F(NativeMenuBar, UpdateRequestsFollowTheUndoStoreClipboardAndLayers)
{
    CSEditPage& page = AddPage(1);
    Record(page, 3);
    COVHistory& history = page.GetHistory();
    const struct
    {
        const char* pszCase;
        int nCurrent;
        bool bUndo;
        bool bRedo;
    } rgSteps[] = {{"last", 2, true, false}, {"middle", 1, true, true}, {"first", 0, false, true}};
    for (const auto& c : rgSteps)
    {
        SCOPED_TRACE(c.pszCase);
        history.m_nCurStep = c.nCurrent;
        EXPECT_TRUE(Update(CMD_UNDO).bAnswered);
        EXPECT_EQ(c.bUndo, Update(CMD_UNDO).bEnabled);
        EXPECT_EQ(c.bRedo, Update(CMD_REDO).bEnabled);
    }
    history.m_nCurStep = 2;
    EXPECT_FALSE(Update(CMD_APPLY_ON_OTHERS).bEnabled);
    history.m_rgHeads[1].bAutomation = 1;
    EXPECT_TRUE(Update(CMD_APPLY_ON_OTHERS).bEnabled);

    EXPECT_FALSE(Update(CMD_PASTE).bEnabled);
    m_nOffered = wxDF_FILENAME;
    EXPECT_TRUE(Update(CMD_PASTE).bEnabled) << "a file list on the clipboard can be pasted";

    // The tool commands stay off while their tools are shells; free crop, built, follows the layers.
    for (unsigned int nTool : {CToolManagement::ID_REPAIR, CToolManagement::ID_REDEYE})
        ASSERT_TRUE(g_Tools.ReplaceTool(nTool, nullptr, /*bBuilt=*/false));
    for (uint32_t nID : {CMD_REPAIR_TOOL, CMD_RED_EYE_TOOL})
    {
        EXPECT_TRUE(Update(nID).bAnswered) << nID;
        EXPECT_FALSE(Update(nID).bEnabled) << nID;
    }
    g_Tools.RestoreTools();
    for (uint32_t nID : {CMD_REPAIR_TOOL, CMD_RED_EYE_TOOL})
        EXPECT_TRUE(Update(nID).bEnabled) << nID << " built";
    ASSERT_TRUE(g_Tools.ReplaceTool(CToolManagement::ID_FREE_CROP, nullptr, /*bBuilt=*/true));
    for (uint32_t nID : {CMD_BARREL, CMD_FREE_CROP, CMD_CONTENT_RESIZE})
        EXPECT_TRUE(Update(nID).bEnabled) << nID;
    const std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(20, 20);
    ASSERT_GT(page.GetDoc().AddImageLayer(pImage.get(), L"second", -1), 0);
    for (uint32_t nID : {CMD_BARREL, CMD_FREE_CROP, CMD_CONTENT_RESIZE})
    {
        const ANSWER answer = Update(nID);
        EXPECT_TRUE(answer.bAnswered) << nID;
        EXPECT_FALSE(answer.bEnabled) << nID << " turns off with the second layer";
    }
    g_Tools.RestoreTools();
    // Every other command is answered too: free rotation follows the layers, the rest is on.
    const struct
    {
        uint32_t nID;
        bool bEnabled;
    } rgOthers[] = {{CMD_ROTATE_FREE, false}, {CMD_ROTATE_RIGHT, true}, {CMD_COPY, true}};
    for (const auto& c : rgOthers)
    {
        const ANSWER answer = Update(c.nID);
        EXPECT_TRUE(answer.bAnswered) << c.nID;
        EXPECT_EQ(c.bEnabled, answer.bEnabled) << c.nID;
    }
}

TEST_F(NativeMenuBar, OnlyTheCurrentEditorPageAnswers)
{
    CSEditPage& one = AddPage(1);
    CSEditPage& two = AddPage(2);
    ASSERT_EQ(&one, m_frame.GetCurPage());
    // The first page in page order is current: its single layer decides.
    EXPECT_TRUE(Update(CMD_BARREL).bEnabled);

    m_h.m_rgCalls.clear();
    ASSERT_TRUE(m_frame.SetCurPage(&two, false));
    EXPECT_EQ(&two, m_h.m_pOwner) << "the bar now belongs to the second page";
    EXPECT_EQ(&two.GetAdjustPage().GetEditMenu(), m_h.m_pMenu);
    const ANSWER answer = Update(CMD_BARREL);
    EXPECT_TRUE(answer.bAnswered);
    EXPECT_FALSE(answer.bEnabled) << "the hidden first page must not answer for the second page's two layers";

    Record(two, 2);
    EXPECT_TRUE(Update(CMD_UNDO).bEnabled) << "undo follows the current page's store";
    ASSERT_TRUE(m_frame.SetCurPage(&one, false));
    EXPECT_FALSE(Update(CMD_UNDO).bEnabled);
    EXPECT_TRUE(Update(CMD_BARREL).bEnabled);
}

TEST_F(NativeMenuBar, TheViewRebuildsTheBarWithTheSelectionOfTheMoment)
{
    CSEditPage& page = AddPage(1);
    COVDoc& doc = page.GetDoc();
    const std::vector<std::string> rgRebuilt = {"clear", "append:" + wxString(Str("menuPhoto")).ToStdString()};
    // Without a selection the selection category stops after "select all".
    m_h.m_rgCalls.clear();
    page.GetView().UpdateTaskbarMenu();
    EXPECT_EQ(rgRebuilt, m_h.m_rgCalls);
    EXPECT_EQ(nullptr, Find(*m_h.m_pMenu, CMD_DELETE_SELECTED));
    // A selection tool ends a selection and asks again: the bar now offers the selection's entries.
    ASSERT_TRUE(doc.m_chSelection.Create(48, 32));
    std::fill_n(doc.m_chSelection.m_pBits, doc.m_chSelection.m_nbyteSize, uint8_t(255));
    m_h.m_rgCalls.clear();
    page.GetView().UpdateTaskbarMenu();
    EXPECT_EQ(rgRebuilt, m_h.m_rgCalls);
    EXPECT_EQ(&page, m_h.m_pOwner);
    for (uint32_t nID : {CMD_DELETE_SELECTED, CMD_SELECTION_INPAINT, CMD_INVERT_SELECTION})
    {
        const SPRITE_MENU_ITEM* pItem = Find(*m_h.m_pMenu, nID);
        ASSERT_TRUE(pItem) << nID;
        EXPECT_TRUE(pItem->bEnable) << nID;
    }
}
} // namespace
