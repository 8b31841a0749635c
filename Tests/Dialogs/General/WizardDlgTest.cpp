// The photo-fix wizard, headless: a fresh wizard shows its nine tiles and no fix; a tile unfolds into its fixes and
// folds the other back; a fix or a direct tile ends at once with its code and without the closing fade; the grid's
// rectangles on a 1200 x 800 panel; the check box writes "Editor"/"AutoWizard" at every click, also when the wizard
// is then cancelled; Enter, Esc and Cancel; a missing tile photo or fix picture keeps the wizard from opening.
#include "Src/Dialogs/General/WizardDlg.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/RenderWindow/Dialog/SkinFolderWithout.h"
#include "Tests/Trevix/ShellFixture.h"


namespace
{
// A tile's number is a multiple of ten and its fixes count up from it: 50 unfolds into 51 to 54.
// 70, 80 and 90 have no entries in FIXES; a click on one of them ends the wizard directly.
const std::vector<uint32_t> TILES = {10, 20, 30, 40, 50, 60, 70, 80, 90};
const std::vector<uint32_t> FIXES = {11, 12, 13, 21, 22, 23, 31, 32, 33, 41, 42, 51, 52, 53, 54, 61, 62, 63, 64};

// The wizard with its closing fade in view.
class CLookingWizard : public CWizardDlg
{
public:
    // Still meaningful after the run has returned, because the wizard object outlives its modal
    // loop.
    bool FadesOut() const { return m_bFadeOut; }
};

// Each test gets a fresh fixture object, so a setting written by one test goes to that test's own
// folders. The members are built before SetUp, so the dialog environment already exists when
// g_Data is initialised.
class WizardDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false)); }

    // The ids of the panel's shown items.
    static std::set<uint32_t> Shown(CWizardDlg& dlg)
    {
        // A set makes the comparison independent of the panel's item order. It would also swallow
        // a doubled id, so the item count has to be checked separately.
        std::set<uint32_t> set;
        CMetroPanel& panel = dlg.GetTilePanel();
        for (int i = 0; i < panel.GetItemCount(); ++i)
            if (panel.GetItemAt(i)->bShown)
                set.insert(panel.GetItemAt(i)->nID);
        return set;
    }

    // A script step that clicks the middle of a panel item.
    static std::function<void(CSpriteHarness&, CPopupSprite&)> ClickItem(CWizardDlg& dlg, uint32_t nID)
    {
        // The item is looked up when the step runs, not when the script is put together: the
        // scripts are filled before Run calls Create, and a fix is shown only after its tile was
        // clicked. The dialog is held by reference and must outlive the run.
        return [&dlg, nID](CSpriteHarness& h, CPopupSprite&) {
            const std::shared_ptr<_PANEL_ITEM_> pItem = dlg.GetTilePanel().GetItem(nID);
            // A failed ASSERT leaves only this lambda: the click is skipped, but the script's
            // later steps are not called off from here.
            ASSERT_TRUE(pItem) << nID;
            ASSERT_TRUE(pItem->bShown) << nID;
            // The item's rectangle is in panel coordinates, as the click expects. For fix 13 at
            // (266, 20), 133 x 280, the point is (266 + 66, 20 + 140) = (332, 160).
            h.Click(dlg.GetTilePanel(), wxPoint(pItem->rect.x + pItem->rect.width / 2,
                                               pItem->rect.y + pItem->rect.height / 2));
            h.Pump();
        };
    }

    // Creates the dialog and runs it with the script inside its loop; the result is the end code.
    // The chosen fix is not part of it and has to be read from m_nReturn.
    int Run(CWizardDlg& dlg, CModalScript script, const wchar_t* pszLayout = CWizardDlg::LAYOUT)
    {
        EXPECT_TRUE(dlg.Create(pszLayout, wxRect()));
        return m_env.m_h.RunModal(dlg, std::move(script));
    }

    CShellFolders m_folders;
    // Large enough for the 1240 x 900 dialog of the grid test.
    CDialogTestEnv m_env{1400, 1000};
};

TEST_F(WizardDlgTest, FreshWizardShowsTheNineTilesAndNoFix)
{
    CWizardDlg dlg;
    std::set<uint32_t> shown;
    int nItems = 0;
    CModalScript script;
    script.Do("look", [&](CSpriteHarness&, CPopupSprite&) {
        shown = Shown(dlg);
        nItems = dlg.GetTilePanel().GetItemCount();
    });
    script.Key(WXK_ESCAPE);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
    // 9 tiles and 19 fixes make 28 items: the hidden fixes are in the panel from the start, and
    // unfolding only changes which items are shown.
    EXPECT_EQ(int(TILES.size() + FIXES.size()), nItems);
    EXPECT_EQ(std::set<uint32_t>(TILES.begin(), TILES.end()), shown);
}

TEST_F(WizardDlgTest, ATileUnfoldsIntoItsFixesAndFoldsTheOtherBack)
{
    CWizardDlg dlg;
    std::set<uint32_t> afterExposure, afterColor;
    CModalScript script;
    script.Do("tile 10", ClickItem(dlg, 10)).Do("look", [&](CSpriteHarness&, CPopupSprite&) {
        afterExposure = Shown(dlg);
    });
    script.Do("tile 20", ClickItem(dlg, 20)).Do("look", [&](CSpriteHarness&, CPopupSprite&) {
        afterColor = Shown(dlg);
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
    // The unfolded tile gives its place to its fixes, so 10 is gone while 11 to 13 show. After the
    // click on 20, tile 10 is back and its fixes are hidden again.
    EXPECT_EQ((std::set<uint32_t>{11, 12, 13, 20, 30, 40, 50, 60, 70, 80, 90}), afterExposure);
    EXPECT_EQ((std::set<uint32_t>{10, 21, 22, 23, 30, 40, 50, 60, 70, 80, 90}), afterColor);
    // Unfolding tiles is not yet a choice, so two tile clicks leave no code behind.
    EXPECT_EQ(CWizardDlg::NO_FIX, dlg.m_nReturn);
}

TEST_F(WizardDlgTest, AFixOrADirectTileEndsAtOnceWithItsCodeAndNoFade)
{
    const struct
    {
        uint32_t nTile; // 0: the item is on the fresh wall
        // One row for each tile: the first six need a click to unfold and a second one on a fix,
        // the last three a single click.
        uint32_t nItem;
    } rgCases[] = {{10, 12}, {20, 23}, {30, 32}, {40, 41}, {50, 54}, {60, 64}, {0, 70}, {0, 80}, {0, 90}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nItem);
        CLookingWizard dlg;
        CModalScript script;
        if (c.nTile != 0)
            script.Do("unfold", ClickItem(dlg, c.nTile));
        // No closing click or key follows, so the run can end only through this click.
        script.Do("choose", ClickItem(dlg, c.nItem));
        EXPECT_EQ(int(CDialogSprite::ID_OK), Run(dlg, std::move(script)));
        EXPECT_EQ(int(c.nItem), dlg.m_nReturn);
        EXPECT_FALSE(dlg.FadesOut());
    }
}

TEST_F(WizardDlgTest, APanelOf1200By800HasCellsOf100)
{
    // Only the panel's 1200 x 800 matters for the grid. Cancel is given a height of 29 here on
    // purpose unlike the 60 expected below, which shows that the wizard places the button itself.
    m_env.WriteLayout("IDD_TEST_WIZARD",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\">\n"
                      "  <object class=\"wxDialog\" name=\"IDD_TEST_WIZARD\">\n"
                      "    <title>dlgWizardTitle</title><size>1240,900</size>\n"
                      "    <object class=\"wxStaticText\" name=\"1123\"><pos>10,5</pos><size>1200,800</size>"
                      "<label></label></object>\n"
                      "    <object class=\"wxCheckBox\" name=\"1011\"><pos>10,820</pos><size>400,20</size>"
                      "<label>wzAutoWizard</label></object>\n"
                      "    <object class=\"wxButton\" name=\"5101\"><pos>900,820</pos><size>200,29</size>"
                      "<label>dlgCancel</label></object>\n"
                      "  </object>\n"
                      "</resource>\n");
    // Three fixes share a 400 wide tile as 400 / 3 = 133 each, truncated, so they start at 0, 133
    // and 266. In tiles 10 and 20 each fix also sits 10 lower than the one before and is 20
    // shorter than the tile: the third runs from 20 to 300, exactly the tile's bottom. Four fixes
    // form a 2 x 2 block, so the third, 53 or 63, starts the lower row.
    const struct
    {
        uint32_t nID;
        wxRect rect;
    } rgExpected[] = {
        {10, wxRect(0, 0, 400, 300)},      {11, wxRect(0, 0, 133, 280)},     {12, wxRect(133, 10, 133, 280)},
        {13, wxRect(266, 20, 133, 280)},   {20, wxRect(0, 300, 400, 300)},   {21, wxRect(0, 300, 133, 280)},
        {23, wxRect(266, 320, 133, 280)},  {30, wxRect(0, 600, 600, 200)},   {33, wxRect(400, 600, 200, 200)},
        {40, wxRect(400, 0, 400, 200)},    {50, wxRect(400, 200, 400, 400)}, {53, wxRect(400, 400, 200, 200)},
        {60, wxRect(800, 0, 400, 400)},    {63, wxRect(800, 200, 200, 200)}, {70, wxRect(600, 600, 200, 200)},
        {80, wxRect(800, 400, 200, 200)},  {90, wxRect(1000, 600, 200, 200)},
    };
    CWizardDlg dlg;
    wxRect rcPanel, rcCancel;
    CModalScript script;
    script.Do("look", [&](CSpriteHarness&, CPopupSprite&) {
        for (const auto& e : rgExpected)
        {
            // No tile has been clicked here, so fixes must have their rectangles while they are
            // still hidden.
            const std::shared_ptr<_PANEL_ITEM_> pItem = dlg.GetTilePanel().GetItem(e.nID);
            ASSERT_TRUE(pItem) << e.nID;
            EXPECT_EQ(e.rect, pItem->rect) << e.nID;
        }
        rcPanel = dlg.GetTilePanel().m_rectInParent;
        rcCancel = dlg.GetDlgItem(CDialogSprite::ID_CANCEL)->m_rectInParent;
    });
    script.Key(WXK_ESCAPE);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script), L"IDD_TEST_WIZARD"));
    // Cancel lies under the panel, from its own left to 20 pixels past the panel's right, 60 high.
    EXPECT_EQ(wxSize(1200, 800), rcPanel.GetSize());
    EXPECT_EQ(rcPanel.y + rcPanel.height + 1, rcCancel.y);
    EXPECT_EQ(rcPanel.x + rcPanel.width + 20, rcCancel.x + rcCancel.width);
    EXPECT_EQ(60, rcCancel.height);
}

TEST_F(WizardDlgTest, TheCheckBoxWritesTheSettingAtEveryClickAlsoWhenCancelled)
{
    // Stored explicitly, so the test does not lean on the setting's default.
    ASSERT_TRUE(g_Data.WriteProfileInt(Profile::EditorAutoWizard, 1));
    CWizardDlg dlg;
    std::vector<int> rgStored;
    // Reads the settings, not the dialog, while the wizard is still open: a value written only at
    // closing would come too late.
    auto store = [&](CSpriteHarness&, CPopupSprite&) {
        rgStored.push_back(g_Data.GetProfileInt(Profile::EditorAutoWizard));
    };
    CModalScript script;
    // The first entry is the wizard's own field as it opened; the three after it come from the
    // settings.
    script.Do("shown", [&](CSpriteHarness&, CPopupSprite&) { rgStored.push_back(int(dlg.m_nAutoWizard)); });
    script.Click(CWizardDlg::IDC_AUTO_WIZARD).Do("first", store);
    script.Click(CWizardDlg::IDC_AUTO_WIZARD).Do("second", store);
    script.Click(CWizardDlg::IDC_AUTO_WIZARD).Do("third", store);
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
    // Opened at 1, the clicks store 0, 1 and 0. The odd number of clicks matters: the last value
    // differs from the first, so a Cancel that put the old setting back would show in the next
    // check.
    EXPECT_EQ((std::vector<int>{1, 0, 1, 0}), rgStored);
    EXPECT_EQ(0, g_Data.GetProfileInt(Profile::EditorAutoWizard)) << "the cancel kept the last click";

    // A wizard opened with the setting off shows the box cleared.
    CWizardDlg second;
    // Starts at 1, so a step that never ran cannot pass for a cleared box. The 0 expected is what
    // the first wizard left in the settings.
    uint32_t nShown = 1;
    CModalScript look;
    look.Do("shown", [&](CSpriteHarness&, CPopupSprite&) { nShown = second.m_nAutoWizard; });
    look.Key(WXK_ESCAPE);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), Run(second, std::move(look)));
    EXPECT_EQ(0u, nShown);
}

TEST_F(WizardDlgTest, EnterEndsWithOKAndNoFixEscAndCancelEndCancelled)
{
    const struct
    {
        const char* pszWhat;
        int nKey; // 0: the Cancel button
        int nEnd;
    } rgCases[] = {
        {"Enter", WXK_RETURN, CDialogSprite::ID_OK},
        {"Esc", WXK_ESCAPE, CDialogSprite::ID_CANCEL},
        {"Cancel", 0, CDialogSprite::ID_CANCEL},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CWizardDlg dlg;
        CModalScript script;
        if (c.nKey != 0)
            script.Key(c.nKey);
        else
            script.Click(CDialogSprite::ID_CANCEL);
        EXPECT_EQ(c.nEnd, Run(dlg, std::move(script)));
        // Enter gives ID_OK without a fix, so the end code alone does not tell that one was
        // chosen; m_nReturn has to be looked at too.
        EXPECT_EQ(CWizardDlg::NO_FIX, dlg.m_nReturn);
    }
}

TEST_F(WizardDlgTest, AMissingPictureKeepsTheWizardFromOpening)
{
    for (const char* pszMissing : {"noise.jpg", "instantfilter.png", "wizard.png"})
    {
        SCOPED_TRACE(pszMissing);
        CTempDir dir;
        // Declared after the temporary folder, so it goes first when the two are destroyed.
        CSkinFolder skin(dir.Path() + "/skin", pszMissing);
        CWizardDlg dlg;
        // Create still succeeds without the picture; it is DoModal that refuses. It is called
        // without a script, since no loop should start that a script could end.
        ASSERT_TRUE(dlg.Create(CWizardDlg::LAYOUT, wxRect()));
        EXPECT_EQ(0, dlg.DoModal()) << "the wizard did not open";
        EXPECT_EQ(CWizardDlg::NO_FIX, dlg.m_nReturn);
    }
}

// Stands outside the fixture because it needs another environment, with real text and 1100 x 800,
// and therefore has to initialise g_Data itself.
TEST(WizardDlgPicture, TheWallAndAnUnfoldedTileToLookAt)
{
    // Real text, over a dark window: pictures for a person to look at, written into the build tree.
    CShellFolders folders;
    ASSERT_TRUE(g_Data.Init(folders.Paths(), /*bSweepTemp=*/false));
    CDialogTestEnv env(1100, 800, SpriteText::Real);
    CWizardDlg dlg;
    ASSERT_TRUE(dlg.Create(CWizardDlg::LAYOUT, wxRect()));
    // Makes a script step for one picture. The step keeps only the name's pointer, which is fine
    // for the string literals passed here. What the picture looks like is not checked, only that
    // WritePng gives a non-empty result.
    auto photograph = [&](const char* pszName) {
        return [&dlg, pszName](CSpriteHarness& h, CPopupSprite& p) {
            EXPECT_FALSE(CSpriteHarness::WritePng(*h.RenderNow(p, CPixel8(40, 40, 40, 255)), pszName).empty());
        };
    };
    CModalScript script;
    script.Frames(2).Do("wall", photograph("wizard-wall"));
    script.Do("unfold", [&](CSpriteHarness& h, CPopupSprite&) {
        const std::shared_ptr<_PANEL_ITEM_> pTile = dlg.GetTilePanel().GetItem(50);
        ASSERT_TRUE(pTile);
        // A point 20 pixels in from the tile's corner also hits it; the middle is not required.
        h.Click(dlg.GetTilePanel(), wxPoint(pTile->rect.x + 20, pTile->rect.y + 20));
        h.Pump();
    });
    script.Frames(2).Do("unfolded", photograph("wizard-lens-fixes"));
    script.Key(WXK_ESCAPE);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), env.m_h.RunModal(dlg, std::move(script)));
}
} // namespace
