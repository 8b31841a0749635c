// The edit view's own commands on a headless page: what each panel item does and in which order with dropping the
// tool, the command panel let go after every item, the zoom commands by id, clearing the selection and the selection
// pop-up. (The native menu bar refresh is tested with the bar's other tests.)
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Edit/View/EditViewCommandFixture.h"

namespace
{
using LOG = std::vector<std::string>;

class EditViewCommand : public EditViewCommandFixture
{
protected:
    // A page whose 64 x 48 background came from a PNG file, so the EXIF item has a file to read.
    CSEditView& Open()
    {
        const std::string szPhoto = m_dir.File("photo.png");
        EXPECT_TRUE(TestImages::Ramp8(4, 4)->SaveToFile(wxString(szPhoto).wc_str(), true));
        EXPECT_TRUE(OpenBench(64, 48));
        wxString(szPhoto).ToStdWstring().copy(Doc().m_szPath, DOC_PATH_LEN - 1);
        m_h.Pump();
        return View();
    }
    // The view gets a panel item's release as its panel posts it.
    void Release(CPanelSprite& panel, uint32_t nItem)
    {
        View().PostMessage(MSG_PANEL_CLICKED, nItem, 0, &panel);
        m_h.Pump();
    }
    wxPoint ItemCentre(CPanelSprite& panel, uint32_t nItem)
    {
        const wxRect rc = panel.GetItem(nItem)->rect;
        return wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2);
    }

    CTempDir m_dir;
};
} // namespace

// ==================================================================== panel items

TEST_F(EditViewCommand, EachPanelItemRunsItsActionWithTheToolDroppedBeforeOrAfter)
{
    // The three dialogs other parts bring are registered, so their items are enabled.
    RegisterTestDialog(CMD_WIZARD, "wizard");
    RegisterTestDialog(CMD_PHOTO_PROPERTY, "exif");
    RegisterTestDialog(CMD_PRINT, "print");
    CSEditView& view = Open();
    CPanelSprite& command = view.GetCommandPanel();
    CPanelSprite& selection = view.GetSelectionPanel();
    for (uint32_t nItem : {CSEditView::ITEM_WIZARD, CSEditView::ITEM_INFO, CSEditView::ITEM_PRINT})
        EXPECT_TRUE(command.GetItem(nItem)->bEnabled) << nItem;

    const std::wstring szLast = Str("Lastarea");
    const struct
    {
        const char* pszWhat;
        uint32_t nItem;
        bool bSelectionPanel;
        LOG log;                                   // the main window's calls, the boxes and the dialogs, in order
        std::function<void()> fnExpectBox;         // the modal box the item opens, scripted
        std::function<void()> fnCheck;            // what else the item changed
    } rgCases[] = {
        {"zoom in", CSEditView::ITEM_ZOOM_IN, false, {}, nullptr,
         [&] { EXPECT_DOUBLE_EQ(2.0, view.GetRatio()); }},
        {"zoom out", CSEditView::ITEM_ZOOM_OUT, false, {}, nullptr,
         [&] { EXPECT_NEAR(2.0 / 3, view.GetRatio(), 1e-6); }},
        {"real size", CSEditView::ITEM_REAL_SIZE, false, {}, nullptr,
         [&] {
             EXPECT_DOUBLE_EQ(1.0, view.GetRatio());
             EXPECT_EQ(wxPoint(0, 0), view.m_rectSrcShow.GetTopLeft());
         }},
        {"best fit", CSEditView::ITEM_BEST_FIT, false, {}, nullptr,
         [&] { EXPECT_DOUBLE_EQ(1.0, view.GetRatio()) << "a small picture is never enlarged"; }},
        {"save", CSEditView::ITEM_SAVE, false, {"reset-tool", "modal:save"},
         [&] { ExpectBox("save", CDialogSprite::ID_CANCEL); }, nullptr},
        {"photo information", CSEditView::ITEM_INFO, false, {"reset-tool", "exif-input", "dialog:exif"},
         [&] { m_h.ExpectModal(CModalScript().Click(CDialogSprite::ID_OK)); }, nullptr},
        {"wizard", CSEditView::ITEM_WIZARD, false, {"dialog:wizard", "reset-tool"},
         [&] { m_h.ExpectModal(CModalScript().Click(CDialogSprite::ID_OK)); }, nullptr},
        {"add a picture", CSEditView::ITEM_ADD_IMAGE, false, {"reset-tool", "choose"}, nullptr,
         [&] { EXPECT_EQ(1, Doc().GetLayerCount()) << "the chooser was cancelled"; }},
        {"histogram", CSEditView::ITEM_HISTOGRAM, false, {}, nullptr, nullptr},
        {"print", CSEditView::ITEM_PRINT, false, {"reset-tool", "print-input", "dialog:print"},
         [&] { m_h.ExpectModal(CModalScript().Click(CDialogSprite::ID_CANCEL)); }, nullptr},
        {"zoom percentage", CSEditView::ITEM_ZOOM_LABEL, false, {}, nullptr,
         [&] { EXPECT_EQ(&view.GetZoomMenu(), m_h.GetTopPopup()); }},
        {"hand back, which only a plug-in page has", CSEditView::ITEM_PLUGIN_APPLY, false, {}, nullptr, nullptr},
        {"drop the selection", CSEditView::ITEM_SEL_DELETE, true, {}, nullptr,
         [&] {
             EXPECT_EQ(nullptr, Doc().GetCurSelection());
             ASSERT_EQ(1u, Doc().m_rgpMasks.size());
             EXPECT_EQ(szLast, Doc().m_rgpMasks[0]->m_szName);
         }},
        {"feather", CSEditView::ITEM_SEL_FEATHER, true, {"modal:radius"},
         [&] { ExpectBox("radius", CDialogSprite::ID_CANCEL); }, nullptr},
        {"fill from around", CSEditView::ITEM_SEL_INPAINT, true, {"modal:progress"},
         [&] { ExpectBox("progress", 0, [&](CSpriteHarness&, CPopupSprite&) { m_pWorker->Finish(true); }); },
         [&] {
             EXPECT_EQ(Str("hismarterase"), LastStepName());
             EXPECT_EQ(nullptr, Doc().GetCurSelection());
         }},
        {"selection menu", CSEditView::ITEM_SEL_MORE, true, {}, nullptr,
         [&] { EXPECT_EQ(&view.GetSelectionMenu(), m_h.GetTopPopup()); }},
        {"an id no panel has", 5, false, {}, nullptr, nullptr},
        {"another id no panel has", 100, true, {}, nullptr, nullptr},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Every case starts at 100 % with a selection, with the palette's tool and the saved masks gone.
        view.SetRatio(1.0);
        Doc().m_rgpMasks.clear();
        SelectRect(10, 8, 20, 16);
        Refresh();
        ASSERT_TRUE(selection.IsVisible(false));
        m_host.m_rgCalls.clear();
        if (c.fnExpectBox)
            c.fnExpectBox();
        Release(c.bSelectionPanel ? selection : command, c.nItem);
        ExpectNoScriptLeft();
        EXPECT_EQ(c.log, m_host.m_rgCalls);
        if (c.fnCheck)
            c.fnCheck();
        if (CPopupSprite* pPopup = m_h.GetTopPopup())
        {
            static_cast<CSMenu*>(pPopup)->CancelMenu(false);
            m_h.Pump();
        }
    }
}

TEST_F(EditViewCommand, ThePanelIsLetGoAfterEveryItem)
{
    CSEditView& view = Open();
    CPanelSprite& command = view.GetCommandPanel();
    const wxPoint ptHeld = ItemCentre(command, CSEditView::ITEM_REAL_SIZE);
    for (uint32_t nItem : {CSEditView::ITEM_ZOOM_IN, CSEditView::ITEM_BEST_FIT, CSEditView::ITEM_HISTOGRAM,
                           CSEditView::ITEM_SEL_DELETE, CSEditView::ITEM_SEL_FEATHER})
    {
        SCOPED_TRACE(nItem);
        SelectRect(2, 2, 8, 8);
        if (nItem == CSEditView::ITEM_SEL_FEATHER)
            ExpectBox("radius", CDialogSprite::ID_CANCEL);
        // An item is held, as while a dialog of the item runs.
        m_h.MouseMove(command, ptHeld);
        m_h.LeftDown(command, ptHeld);
        ASSERT_NE(CPanelSprite::NONE, command.GetPressed());
        ASSERT_NE(CPanelSprite::NONE, command.GetHovered());
        view.ProcessPanelFeedback(nItem, 0);
        EXPECT_EQ(CPanelSprite::NONE, command.GetPressed());
        EXPECT_EQ(CPanelSprite::NONE, command.GetHovered());
        ExpectNoScriptLeft();
        m_h.LeftUp(command, wxPoint(-50, -50));
        m_h.Pump();
    }
}

TEST_F(EditViewCommand, APlugInPagesHandBackItemHandsLayerZeroBack)
{
    ASSERT_TRUE(MakePage(1200, 800, 64, 48, /*bPlugin=*/true));
    m_host.m_rgCalls.clear();
    View().PostMessage(MSG_PANEL_CLICKED, CSEditView::ITEM_PLUGIN_APPLY, 0, &View().GetCommandPanel());
    m_h.Pump();
    EXPECT_EQ(LOG{"hand-back:64x48"}, m_host.m_rgCalls);
    EXPECT_EQ(nullptr, View().GetCommandPanel().GetItem(CSEditView::ITEM_SAVE)) << "no file items on it";
}

TEST_F(EditViewCommand, TheDialogItemsShowDisabledUntilTheirDialogsAreRegistered)
{
    RemoveDialog(CMD_WIZARD);
    RemoveDialog(CMD_PHOTO_PROPERTY);
    RemoveDialog(CMD_PRINT);
    CSEditView& view = Open();
    CPanelSprite& command = view.GetCommandPanel();
    for (uint32_t nItem : {CSEditView::ITEM_WIZARD, CSEditView::ITEM_INFO, CSEditView::ITEM_PRINT})
        EXPECT_FALSE(command.GetItem(nItem)->bEnabled) << nItem;
    EXPECT_TRUE(command.GetItem(CSEditView::ITEM_ADD_IMAGE)->bEnabled);
    // Called anyway (the page's own commands): nothing opens and nothing is asked.
    m_host.m_rgCalls.clear();
    view.RunWizard();
    view.ShowExifDialog();
    view.OnPrint();
    EXPECT_TRUE(m_host.m_rgCalls.empty());
    EXPECT_EQ(0u, m_h.GetWaitingScripts());
}

// ==================================================================== zoom commands

TEST_F(EditViewCommand, RatioCommandsSetTheirRatiosAndKeepTheCentrePoint)
{
    ASSERT_TRUE(OpenBench(4000, 3000));
    CSEditView& view = View();
    // The show area is 780 x 740: down to a third the picture overflows it both ways, so the point under the centre
    // can stay there; at a quarter and a tenth the shown part is pushed back inside the picture.
    const struct
    {
        uint32_t nCommand;
        double dRatio;
        bool bKeepsCentre;
    } rgCases[] = {{2, 8.0, true},      {3, 4.0, true}, {4, 2.0, true},   {5, 1.0, true}, {6, 0.666667, true},
                   {7, 0.5, true},      {8, 0.333333, true}, {9, 0.25, false}, {10, 0.1, false}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nCommand);
        ASSERT_TRUE(SetView(c.nCommand == 5 ? 0.5 : 1.0, wxPoint(1500, 1000)));
        const wxRect rc = view.m_rectPicture;
        const wxPoint s = view.ClientToSrc(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2), false);
        view.PostMessage(MSG_MENU_COMMAND, c.nCommand, 0, nullptr);
        m_h.Pump();
        EXPECT_NEAR(c.dRatio, view.GetRatio(), 1e-6);
        if (!c.bKeepsCentre)
            continue;
        const wxRect rcNow = view.m_rectPicture;
        const wxPoint sNow = view.ClientToSrc(wxPoint(rcNow.x + rcNow.width / 2, rcNow.y + rcNow.height / 2), false);
        // Integer placement loses up to a view pixel on each side of the change.
        EXPECT_NEAR(s.x, sNow.x, 2.0 / c.dRatio + 1);
        EXPECT_NEAR(s.y, sNow.y, 2.0 / c.dRatio + 1);
    }
    // Command 1 fits the picture into the show area.
    view.PostMessage(MSG_MENU_COMMAND, 1, 0, nullptr);
    m_h.Pump();
    EXPECT_LE(4000 * view.GetRatio(), view.GetRectShow().width);
    EXPECT_LE(3000 * view.GetRatio(), view.GetRectShow().height);
}

// ==================================================================== selection

TEST_F(EditViewCommand, ClearingTheSelectionKeepsItAsLastareaAndMarksTheChange)
{
    CSEditView& view = Open();
    SelectRect(5, 6, 7, 8, 200);
    Doc().TakeContentChangedFlag();
    const size_t nSteps = Steps();
    view.ClearSelection();
    EXPECT_EQ(nullptr, Doc().GetCurSelection());
    ASSERT_EQ(1u, Doc().m_rgpMasks.size());
    const SEL_MASK& mask = *Doc().m_rgpMasks[0];
    EXPECT_EQ(std::wstring(Str("Lastarea")), mask.m_szName);
    EXPECT_EQ(CPointI(5, 6), mask.m_ptOffset);
    EXPECT_EQ(7u, mask.m_chMask.m_nWidth);
    EXPECT_EQ(200, mask.m_chMask.Get(3, 3));
    EXPECT_TRUE(Doc().TakeContentChangedFlag());
    EXPECT_EQ(nSteps, Steps()) << "no undo step";

    // Without a selection: nothing, and the earlier "Lastarea" stays.
    view.ClearSelection();
    EXPECT_EQ(1u, Doc().m_rgpMasks.size());
    EXPECT_FALSE(Doc().TakeContentChangedFlag());
}

TEST_F(EditViewCommand, TheSelectionMenuPopsAtTheLastItemAndItsChoiceComesBackToTheView)
{
    CSEditView& view = Open();
    SelectRect(10, 10, 20, 20);
    Refresh();
    CPanelSprite& panel = view.GetSelectionPanel();
    ASSERT_TRUE(panel.IsVisible(false));
    view.PopupSelMenu();
    CSMenu& menu = view.GetSelectionMenu();
    ASSERT_EQ(&menu, m_h.GetTopPopup());
    EXPECT_EQ(&view, menu.GetOwner());
    const wxRect rc = panel.GetItem(CSEditView::ITEM_SEL_MORE)->rect;
    const wxPoint ptCorner = panel.ClientToTop(wxPoint(rc.x + rc.width, rc.y));
    EXPECT_EQ(ptCorner.x, menu.m_rectInParent.x) << "the menu starts at the item's right edge";
    EXPECT_EQ(ptCorner.y, menu.GetShowRange().y) << "and runs down from its top";
    EXPECT_FALSE(menu.IsOpenLeftward());
    EXPECT_FALSE(menu.IsOpenUpward());
    // The whole selection category with its modify submenu.
    EXPECT_GE(menu.FindItem(nullptr, CMD_DELETE_SELECTED), 0);
    EXPECT_GE(view.GetModifyMenu().FindItem(nullptr, CMD_SELECTION_EXPAND), 0);

    // Choosing "select none" reaches the view as message 11 and drops the selection.
    m_h.ClearMessages();
    ChooseItem(menu, CMD_DROP_SELECTION);
    const std::vector<SPRITE_MES> rgToView = m_h.Messages().To(&view, MSG_MENU_COMMAND);
    ASSERT_EQ(1u, rgToView.size());
    EXPECT_EQ(CMD_DROP_SELECTION, static_cast<uint32_t>(rgToView[0].wParam));
    EXPECT_EQ(nullptr, Doc().GetCurSelection());
}
