// The editor page on a headless window: its children and side panels by start mode, the layout for several sizes,
// the plug-in page's panel, a creation that fails on a missing picture strip (nothing left registered), the
// shortcuts and the commands they post, and the undo store bound to the history panel.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/MainTabFrame.h"
#include "Tests/Common/RecordingEditTool.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"

namespace fs = std::filesystem;

namespace
{
// Builds editor pages with the fixture's MakePage and reads back what creation, resizing and key
// presses leave in the view, the side panels, the undo store and the window's shortcut table.
// MakePage creates the page under the host's current start mode, so a test sets that mode first,
// and it leaves the page in m_pPage for the helpers and TearDown. Keys go in through the harness
// and are judged by the messages the page posted to itself, not by their effect on the document. A
// test that needs several pages in a row frees each one before it makes the next.
class EditPage : public EditPageFixture
{
protected:
    // The ids of the command panel's items, in order.
    static std::vector<uint32_t> CommandItems(CSEditView& view)
    {
        std::vector<uint32_t> rg;
        for (int i = 0; i < view.GetCommandPanel().GetItemCount(); ++i)
            rg.push_back(view.GetCommandPanel().GetItemAt(i)->nID);
        return rg;
    }
    // The titles of the side panels, in the order added.
    static std::vector<std::wstring> PanelTitles(CSEditPage& page)
    {
        std::vector<std::wstring> rg;
        for (const CSVerticalFrames::_PAGE_HEAD_& head : page.GetFrames().GetPages())
            rg.push_back(head.pPage->GetName());
        return rg;
    }
    // The commands (message 11) the page posted to itself, as "11(command,0)" entries.
    std::string PostedCommands() const
    {
        // Only command messages addressed to this page are described, so an empty string means no
        // command was posted since the last ClearMessages, and one press of Ctrl+A reads
        // "11(16001,0)".
        return CMessageTap::Describe(m_h.Messages().To(m_pPage.get(), MSG_MENU_COMMAND));
    }
};

// ==================================================================== children and panels

TEST_F(EditPage, CreationBuildsTheViewStripAndSidePanelsAsAnEditorPage)
{
    CSEditPage* pPage = MakePage(1200, 800, 600, 400);
    ASSERT_TRUE(pPage);
    EXPECT_TRUE(CSMainTabFrame::IsEditPage(pPage));
    // The addresses are compared, so the child registered under the id must be the page's own
    // member and not merely a sprite of the same kind.
    EXPECT_EQ(&pPage->GetView(), pPage->GetChildById(CSEditPage::VIEW_ID));
    EXPECT_EQ(&pPage->GetAdjustPage(), pPage->GetChildById(CSEditPage::ADJUST_PAGE_ID));
    EXPECT_EQ(&pPage->GetFrames(), pPage->GetChildById(CSEditPage::FRAMES_ID));
    EXPECT_EQ(std::wstring(Str("touchup")), pPage->GetAdjustPage().GetName());
    // The view reaches its page and its document through pointers; these two checks tie them to
    // this page and to the document MakePage filled.
    EXPECT_EQ(pPage, pPage->GetView().GetEditPage());
    EXPECT_EQ(&pPage->GetDoc(), pPage->GetView().GetDoc());
    EXPECT_EQ(&pPage->GetHistoryPage(), pPage->GetHistory().m_pPage) << "the history panel is the store's list";
    EXPECT_EQ(&pPage->GetSavedStep(), pPage->GetHistory().m_pStatus);
    EXPECT_TRUE(fs::exists(wxString(pPage->GetHistory().m_szFileName).ToStdString())) << "the undo file exists";
}

TEST_F(EditPage, OnlyStartModeZeroHasALayersPanel)
{
    struct
    {
        int nStartMode;
        bool bLayers;
    } const rgCases[] = {{0, true}, {1, false}, {3, false}, {10, false}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nStartMode);
        // Set before MakePage, because the side panels are put together while the page is created.
        m_host.m_nStartMode = c.nStartMode;
        CSEditPage* pPage = MakePage(1200, 800, 300, 200);
        ASSERT_TRUE(pPage);
        std::vector<std::wstring> rgExpected = {Str("tools"), Str("masks"), Str("history")};
        // Inserting at index 1 gives tools, layers, masks, history, so the comparison below checks
        // the place of the layers panel as well as its presence.
        if (c.bLayers)
            rgExpected.insert(rgExpected.begin() + 1, Str("layers"));
        EXPECT_EQ(rgExpected, PanelTitles(*pPage));
        // An m_nMemID of 0 marks a sprite that was not created: the layers panel member exists in
        // each mode, but only mode 0 brings it to life.
        EXPECT_EQ(c.bLayers, pPage->GetLayerPage().m_nMemID != 0);
        for (const CSVerticalFrames::_PAGE_HEAD_& head : pPage->GetFrames().GetPages())
        {
            // A panel is told by its address, and one that is none of the first three counts as
            // the history panel. The title check above is what rules out a stray fifth panel.
            const int nExpected = head.pPage == &pPage->GetToolPage()    ? CSEditPage::TOOLS_PRIORITY
                                  : head.pPage == &pPage->GetLayerPage() ? CSEditPage::LAYERS_PRIORITY
                                  : head.pPage == &pPage->GetMaskPage()  ? CSEditPage::MASKS_PRIORITY
                                                                         : CSEditPage::HISTORY_PRIORITY;
            EXPECT_EQ(nExpected, head.nPriority);
        }
        // Freed before it is destroyed, as TearDown does with a page that is still there. The
        // reset leaves m_pPage null, so TearDown has nothing to free after the last round.
        m_pPage->Free(true);
        m_pPage.reset();
    }
}

TEST_F(EditPage, PluginPageHasTheHandBackButtonInPlaceOfTheFileButtons)
{
    // Both rows start with 1, 2, 4, 3 and end with 21, 31; between them the editor page has 11,
    // 13, 12, 15, 22 and the plug-in page only 99. The lists are compared whole, so a change of
    // order fails too.
    struct
    {
        bool bPlugin;
        std::vector<uint32_t> rgItems;
    } const rgCases[] = {
        {false, {1, 2, 4, 3, 11, 13, 12, 15, 22, 21, 31}},
        {true, {1, 2, 4, 3, 99, 21, 31}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.bPlugin);
        CSEditPage* pPage = MakePage(1200, 800, 300, 200, c.bPlugin);
        ASSERT_TRUE(pPage);
        EXPECT_EQ(c.rgItems, CommandItems(pPage->GetView()));
        CPanelSprite& panel = pPage->GetView().GetCommandPanel();
        if (c.bPlugin)
        {
            EXPECT_EQ(std::wstring(Str("pluginapply")), panel.GetItem(99)->szText) << "caption as well as tip";
            EXPECT_EQ(std::wstring(Str("pluginapply")), panel.GetItem(99)->szTip);
        }
        else
        {
            EXPECT_EQ(std::wstring(), panel.GetItem(11)->szText) << "a file button has no caption";
            EXPECT_EQ(std::wstring(Str("save")), panel.GetItem(11)->szTip);
        }
        // Stands outside the branch because it holds for both kinds of page: the plug-in flag
        // changes the command panel but not the number of selection items.
        EXPECT_EQ(4, pPage->GetView().GetSelectionPanel().GetItemCount());
        m_pPage->Free(true);
        m_pPage.reset();
    }
}

// ==================================================================== layout

TEST_F(EditPage, LayoutPlacesEveryPartForThePageSize)
{
    CSEditPage* pPage = MakePage(1000, 700, 3000, 2000);
    ASSERT_TRUE(pPage);
    const wxSize rgSizes[] = {{1000, 700}, {1280, 900}, {820, 520}, {1920, 1080}};
    for (const wxSize& size : rgSizes)
    {
        const int w = size.x;
        const int h = size.y;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // One page is moved through the sizes, growing, shrinking and growing again, so a part
        // that keeps a rectangle from an earlier size is caught.
        pPage->MoveSprite(0, 0, w, h);
        CSEditView& view = pPage->GetView();
        // The side columns keep widths of 180 and 220 and the view takes the rest. At a width of
        // 820 the view is 420 wide and runs from 180 to 600, where the right column begins.
        EXPECT_EQ(wxRect(0, 0, 180, h), pPage->GetAdjustPage().m_rectInParent);
        EXPECT_EQ(wxRect(180, 0, w - 400, h), view.m_rectInParent);
        EXPECT_EQ(wxRect(w - 220, 0, 220, h), pPage->GetFrames().m_rectInParent);
        // The view's own parts, for its width vw and height h.
        const int vw = w - 400;
        EXPECT_EQ(wxRect(0, 0, vw, 40), view.GetCommandPanel().m_rectInParent);
        // For a 1000 x 700 page vw is 600, so the picture area is 580 x 640 and ends at x 580 and
        // y 680. The scroll bars are 17 thick and start at 583 and 683, which leaves a gap of 3
        // pixels on both sides.
        EXPECT_EQ(wxRect(0, 40, vw - 20, h - 60), view.GetRectShow());
        EXPECT_EQ(view.GetRectShow(), view.GetOverlay().m_rectInParent);
        EXPECT_EQ(wxRect(0, h - 17, vw - 17, 17), view.GetHScrollBar().m_rectInParent);
        EXPECT_EQ(wxRect(vw - 17, 40, 17, h - 57), view.GetVScrollBar().m_rectInParent);
        // Both items hang on the right edge: with vw at 600, item 31 covers 521 to 599 and item 21
        // covers 390 to 520, one pixel apart.
        EXPECT_EQ(wxRect(vw - 79, 1, 78, 38), view.GetCommandPanel().GetItem(31)->rect);
        EXPECT_EQ(wxRect(vw - 210, 1, 130, 38), view.GetCommandPanel().GetItem(21)->rect);
    }
}

TEST_F(EditPage, RendersOnTheWindowWithThePhotoShown)
{
    CSEditPage* pPage = MakePage(1200, 800, 640, 480);
    ASSERT_TRUE(pPage);
    std::unique_ptr<CHalvicImage8> pFrame = m_h.RenderFrame();
    ASSERT_TRUE(pFrame);
    // The picture is written for people to look at; nothing compares it.
    CSpriteHarness::WritePng(*pFrame, "edit-page");
    // The ramp's top-left is black, its bottom-right light: the shown picture lies inside the composite rectangle.
    const wxRect rc = pPage->GetView().m_rectPicture;
    // With an empty rectangle the two probe points below would say nothing about the photo.
    ASSERT_FALSE(rc.IsEmpty());
    // m_rectPicture is in the view's coordinates and the frame in the window's, hence ClientToTop.
    // The 2 pixels inward keep the probes off the picture's edge.
    const wxPoint ptTopLeft = pPage->GetView().ClientToTop(rc.GetTopLeft() + wxPoint(2, 2));
    const wxPoint ptBottomRight = pPage->GetView().ClientToTop(rc.GetBottomRight() - wxPoint(2, 2));
    EXPECT_LT(pFrame->GetPixel(ptTopLeft.x, ptTopLeft.y).GetGray2(),
              pFrame->GetPixel(ptBottomRight.x, ptBottomRight.y).GetGray2());
}

// ==================================================================== failed creation

TEST_F(EditPage, CreationFailsCleanlyWhenAStripIsMissing)
{
    const fs::path skinFolder(wxString(g_App.m_Skin.m_szSkinFolder).ToStdString());
    // Checked first, since iterating over a folder that does not exist throws.
    ASSERT_TRUE(fs::is_directory(skinFolder));
    // One strip is left out per round while the other files stay, so the failure can be put down
    // to that strip.
    for (const char* pszStrip : {"editview.png", "selection.png"})
    {
        SCOPED_TRACE(pszStrip);
        // A copy of the skin folder without the strip.
        CTempDir dir;
        for (const auto& entry : fs::directory_iterator(skinFolder))
            if (entry.path().filename() != pszStrip)
                fs::copy(entry.path(), fs::path(dir.Path()) / entry.path().filename());
        CHalvicSkin skin = g_App.m_Skin;
        skin.m_szSkinFolder = std::wstring(dir.Path().begin(), dir.Path().end()) + L"/";
        // The incomplete skin is global until SetSkin(nullptr) below. Keep ASSERT macros out from
        // between the two calls: a failing one returns at once and would leave this skin to the
        // tests that follow.
        g_App.m_BasicRes.SetSkin(&skin);
        // Made by hand because MakePage reports a failed creation as a test failure, and here the
        // failure is expected.
        auto pPage = std::make_unique<CSEditPage>(L"photo.jpg", &m_host);
        std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(64, 48);
        pPage->GetDoc().AddImageLayer(pImage.get(), L"background", -1);
        const bool bCreated = pPage->Create(nullptr, &m_h, PAGE_ID, wxRect(0, 0, 1200, 800), PAGE_Z_ORDER);
        g_App.m_BasicRes.SetSkin(nullptr);
        EXPECT_FALSE(bCreated);
        EXPECT_EQ(0u, pPage->m_nMemID);
        EXPECT_TRUE(m_h.GetHotkeys().GetRecords().empty()) << "no shortcut registered before the failure";
        // The sprites the creation got to before the failure are live until the page goes, and none after.
        std::vector<uint32_t> rgIDs = {pPage->GetView().GetCommandPanel().m_nMemID,
                                       pPage->GetView().GetSelectionPanel().m_nMemID};
        // An id of 0 would make the check after the reset pass without proving anything, so at
        // least the first panel must have been live.
        EXPECT_NE(0u, rgIDs[0]) << "the panel was made before the strips were read";
        // The ids were copied out beforehand, since the panels are members of the page and go with
        // it.
        pPage.reset();
        for (uint32_t nID : rgIDs)
            EXPECT_FALSE(g_MemID.IsMemValid(nID));
    }
}

// ==================================================================== shortcuts

TEST_F(EditPage, ShortcutsPostTheirCommandsToThePage)
{
    CSEditPage* pPage = MakePage(1200, 800, 300, 200);
    ASSERT_TRUE(pPage);
    struct
    {
        int nKey;
        bool bShift;
        uint64_t nCommand; // 0: nothing posted
    } const rgCases[] = {
        {'A', false, 16001},  {'D', false, 16003},  {'I', false, 16002}, {'C', false, 22004},
        {'V', false, 22005},  {'Z', false, 22001},  {'Y', false, 22002}, {WXK_F2, true, 13021},
        {'B', false, 0},      {'E', false, 0},      {'F', false, 0},     {WXK_F2, false, 0},
    };
    // Control is held for each row, so the rows with 0 show that Ctrl+B, Ctrl+E, Ctrl+F and
    // Ctrl+F2 without shift are not taken.
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nKey);
        m_h.ClearMessages();
        m_h.Key(c.nKey, c.bShift, /*bAlt=*/false, /*bCtrl=*/true);
        const std::string szExpected = c.nCommand ? "11(" + std::to_string(c.nCommand) + ",0)" : "";
        EXPECT_EQ(szExpected, PostedCommands());
    }
    // Without control nothing is a shortcut.
    m_h.ClearMessages();
    m_h.Key('A');
    m_h.Key('Z');
    EXPECT_EQ("", PostedCommands());
}

TEST_F(EditPage, UndoAndRedoWaitWhileAToolIsCurrent)
{
    CSEditPage* pPage = MakePage(1200, 800, 300, 200);
    ASSERT_TRUE(pPage);
    CRecordingEditTool tool;
    pPage->GetView().SetObject(&tool);
    m_h.Key('Z', false, false, /*bCtrl=*/true);
    m_h.Key('Y', false, false, /*bCtrl=*/true);
    // One check covers both keys, and as it finds nothing, the Ctrl+A check below needs no
    // ClearMessages before it.
    EXPECT_EQ("", PostedCommands());
    m_h.Key('A', false, false, /*bCtrl=*/true);
    EXPECT_EQ("11(16001,0)", PostedCommands()) << "the other shortcuts still work";
    // The tool is a local that is gone before TearDown frees the page, so it must be taken out of
    // the view here. Removing it also lets the last check show that undo works again.
    pPage->GetView().SetObject(nullptr);
    m_h.ClearMessages();
    m_h.Key('Z', false, false, /*bCtrl=*/true);
    EXPECT_EQ("11(22001,0)", PostedCommands());
}

TEST_F(EditPage, ShortcutsAreRegisteredWithTheWindowAndRemovedOnClose)
{
    CSEditPage* pPage = MakePage(1200, 800, 300, 200);
    ASSERT_TRUE(pPage);
    std::string szKeys;
    for (const auto& rec : m_h.GetHotkeys().GetRecords())
    {
        ASSERT_EQ(pPage, rec.pSprite);
        // Letters are registered under their character code and can be cast to char; F2 has a code
        // of its own and needs a name.
        szKeys += (rec.nKeyCode == CSEditPage::KEY_F2 ? std::string("F2") : std::string(1, char(rec.nKeyCode))) +
                  (rec.bShift ? "+shift" : "") + (rec.bAlt ? "+alt" : "") + (rec.bCtrl ? "+ctrl " : " ");
    }
    EXPECT_EQ("A+ctrl D+ctrl I+ctrl C+ctrl V+ctrl Z+ctrl Y+ctrl F2+shift+ctrl ", szKeys);
    // No answer is scripted, so a question offering a choice at this point would fail the test.
    // The shortcuts must be gone after OnClose alone, before TearDown calls Free.
    EXPECT_TRUE(pPage->OnClose()) << "an unchanged page closes";
    EXPECT_TRUE(m_h.GetHotkeys().GetRecords().empty());
}

// ==================================================================== undo store and history panel

TEST_F(EditPage, EveryRecordedStepAndRestoreRefreshesTheHistoryPanel)
{
    CSEditPage* pPage = MakePage(1200, 800, 300, 200);
    ASSERT_TRUE(pPage);
    // Taken after creation, so refreshes made while the page was built do not count.
    const int nBefore = pPage->GetHistoryPage().GetRefreshCount();
    COVHistory& history = pPage->GetHistory();
    ASSERT_TRUE(history.Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
    ASSERT_TRUE(history.Backup(HIS_TYPE_PROPERTIES, 0, L"edit", false, 0, nullptr, 0));
    ASSERT_TRUE(history.Restore(0, true));
    // Two Backup calls and one Restore give exactly 3; a higher count would mean that one action
    // refreshes the panel twice.
    EXPECT_EQ(nBefore + 3, pPage->GetHistoryPage().GetRefreshCount());
}
} // namespace
