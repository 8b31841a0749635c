// The extraction road through the editor page's router on a headless window: 23001 and 23002 open a matting page on
// the current layer's image with the document's path and the editor's completion callback (kind 0, and 1 or 2 by the
// in/out variant the page was opened for); the "masking" button's menu gets there by a click; disabled extraction
// items and a page without layers open nothing; and 23001 and 23002 chosen from a blend-mode menu reach the sprite
// that popped it, never the page.
#include "Src/Trevix/Edit/Page/EditPage.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"

namespace
{
class EditRouterRoad : public EditPageFixture
{
protected:
    void Command(uint32_t nCommand)
    {
        m_pPage->PostMessage(MSG_MENU_COMMAND, nCommand, 0, nullptr);
        m_h.Pump();
    }
};

TEST_F(EditRouterRoad, ExtractionCommandsOpenAMattingPageOnTheCurrentLayer)
{
    const struct
    {
        uint32_t nCommand;
        int nInOutMode;
        const wchar_t* pszPath;
        std::string szCall;
    } rgCases[] = {
        {CMD_MASK_INOUT, 0, L"/photos/cat.jpg", "mask:1:64x48:/photos/cat.jpg"},
        {CMD_MASK_INOUT, 1, L"/photos/cat.jpg", "mask:2:64x48:/photos/cat.jpg"},
        {CMD_MASK_BLUE, 1, L"/photos/cat.jpg", "mask:0:64x48:/photos/cat.jpg"},
        {CMD_MASK_INOUT, 0, L"", "mask:1:64x48:-"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szCall);
        TearDown();
        ASSERT_TRUE(MakePage(1200, 800, 64, 48));
        m_pPage->m_nInOutMode = c.nInOutMode;
        std::wcsncpy(m_pPage->GetDoc().m_szPath, c.pszPath, DOC_PATH_LEN - 1);
        m_host.m_rgCalls.clear();
        Command(c.nCommand);
        EXPECT_EQ(std::vector<std::string>{c.szCall}, m_host.CallsOf("mask:"));
        EXPECT_EQ(m_pPage->GetDoc().GetCurImage(), m_host.m_pMaskedImage) << "the current layer's own image";
        EXPECT_EQ(&OnMaskingOverFromDoc, m_host.m_pMaskCallback);
    }
}

TEST_F(EditRouterRoad, TheCurrentLayerIsTheOneCutOut)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    const std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(30, 20);
    ASSERT_GT(m_pPage->GetDoc().AddImageLayer(pImage.get(), L"top", -1), 0);
    Command(CMD_MASK_INOUT);
    EXPECT_EQ(std::vector<std::string>{"mask:1:30x20:-"}, m_host.CallsOf("mask:"));
    m_pPage->GetDoc().SetCurLayer(0);
    Command(CMD_MASK_BLUE);
    EXPECT_EQ((std::vector<std::string>{"mask:1:30x20:-", "mask:0:64x48:-"}), m_host.CallsOf("mask:"));
}

TEST_F(EditRouterRoad, PageWithoutLayersOpensNothing)
{
    ASSERT_TRUE(MakePage(1200, 800, 0, 0));
    Command(CMD_MASK_INOUT);
    Command(CMD_MASK_BLUE);
    EXPECT_TRUE(m_host.CallsOf("mask:").empty());
}

TEST_F(EditRouterRoad, MaskingButtonsMenuReachesTheMattingPage)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    ReleaseStripButton(*m_pPage, MENU_CAT_LAYER);
    CSMenu& menu = m_pPage->GetAdjustPage().GetPopupMenu();
    ASSERT_EQ(&menu, m_h.GetTopPopup());
    ChooseItem(menu, CMD_MASK_INOUT);
    EXPECT_EQ(nullptr, m_h.GetTopPopup());
    EXPECT_EQ(std::vector<std::string>{"mask:1:64x48:-"}, m_host.CallsOf("mask:"));
}

TEST_F(EditRouterRoad, DisabledExtractionItemsOpenNothing)
{
    m_host.m_bCanMask = false;
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    ReleaseStripButton(*m_pPage, MENU_CAT_LAYER);
    CSMenu& menu = m_pPage->GetAdjustPage().GetPopupMenu();
    ASSERT_EQ(&menu, m_h.GetTopPopup());
    for (uint32_t nID : {CMD_MASK_BLUE, CMD_MASK_INOUT})
    {
        const int i = menu.FindItem(nullptr, nID);
        ASSERT_GE(i, 0);
        EXPECT_FALSE(menu.GetItem(static_cast<size_t>(i)).bEnable) << nID;
    }
    ChooseItem(menu, CMD_MASK_INOUT);
    EXPECT_TRUE(m_host.CallsOf("mask:").empty());
    menu.CancelMenu(false);
    m_h.Pump();
}

TEST_F(EditRouterRoad, DarkenAndLightenFromABlendModeMenuNeverReachThePage)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48));
    // The layer list's part: a sprite that pops the blend-mode menu and owns it.
    CMessageSprite layerList;
    ASSERT_TRUE(layerList.Create(nullptr, &m_h, 500, wxRect(900, 100, 200, 300), 3));
    m_h.AddTopSprite(&layerList);
    CSMenu blend;
    for (uint32_t nID : {CMD_MASK_BLUE, CMD_MASK_INOUT})
    {
        SCOPED_TRACE(nID);
        PrepareMenu(&blend, MENU_CAT_BLEND_MODE, nullptr, &m_pPage->GetDoc());
        m_h.ClearMessages();
        ASSERT_TRUE(PopupMenu(&m_h, &blend, wxPoint(900, 100), true, true, &layerList));
        ChooseItem(blend, nID);
        EXPECT_EQ("11(" + std::to_string(nID) + ",",
                  CMessageTap::Describe(m_h.Messages().To(&layerList, MSG_MENU_COMMAND)).substr(0, 9));
        EXPECT_TRUE(m_h.Messages().To(m_pPage.get(), MSG_MENU_COMMAND).empty());
        EXPECT_TRUE(m_host.CallsOf("mask:").empty());
    }
    blend.Free(true);
    layerList.Free(true);
}

TEST_F(EditRouterRoad, CompletionCallbackWithoutAPageHasNothingToDo)
{
    EXPECT_TRUE(OnMaskingOverFromDoc(nullptr));
}
} // namespace
