// The after-extraction dialog on the shipped layout, headless: the tiles on a floating layer and the shorter dialog
// without the third row on the background layer or without a document, each tile's code, the popup's entries
// returning their own ids, Enter and Esc asking "cancelmatwar" with "no" keeping the dialog, the check box read back
// at every choice, and the save button writing the object while the dialog stays open.
#include "Src/Dialogs/Extraction/AfterMattingDlg.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Src/Settings/GlobalData.h"
#include "Tests/Common/RecordedBoxes.h"
#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
using TestBoxes::CRecordedBoxes;

constexpr uint32_t W = 8;
constexpr uint32_t H = 6;

// Where the document's current layer is.
enum class Layer
{
    Floating,   // a second layer over the background, current
    Background, // the background layer alone
    NoDocument,
};

class AfterMattingDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false));
        m_fnOldChooser = SetDialogFileChooser([this](const FILE_CHOOSER_REQUEST&, std::wstring& szPath) {
            if (m_lstPaths.empty())
                return false;
            szPath = m_lstPaths.front();
            m_lstPaths.pop_front();
            return true;
        });
        m_pImage = TestImages::Flat16(W, H, CPixel16(0x8000, 0x4000, 0x2000, 0xFFFF));
        for (uint32_t i = 0; i < W * H; ++i)
            m_pImage->m_pBits[i].a = (i % W) < W / 2 ? 0xFFFF : 0;
    }
    void TearDown() override { SetDialogFileChooser(m_fnOldChooser); }

    // A new document: the background, and for Floating a second layer over it.
    void MakeDoc(Layer layer)
    {
        m_pDoc = std::make_unique<COVDoc>();
        if (layer == Layer::NoDocument)
            return;
        auto bg = TestImages::Ramp16(W, H);
        ASSERT_EQ(1, m_pDoc->AddImageLayer(bg.get(), L"bg", -1));
        if (layer == Layer::Floating)
            ASSERT_EQ(2, m_pDoc->AddImageLayer(bg.get(), L"photo", -1));
        ASSERT_EQ(layer == Layer::Floating, m_pDoc->GetCurLayer()->m_bFloating != 0);
    }

    // Runs a dialog over the document (none for NoDocument) with the script; the end code.
    int Run(CAfterMattingDlg& dlg, Layer layer, CModalScript script)
    {
        dlg.m_pDoc = layer == Layer::NoDocument ? nullptr : m_pDoc.get();
        dlg.m_pImage = m_pImage.get();
        EXPECT_TRUE(dlg.Create(L"IDD_DLG_AFTERMAT", wxRect()));
        return m_env.m_h.RunModal(dlg, std::move(script));
    }

    // Clicks the tile's middle and delivers what that posts.
    static void ClickTile(CSpriteHarness& h, CAfterMattingDlg& dlg, uint32_t nTile)
    {
        const std::shared_ptr<_PANEL_ITEM_> pTile = dlg.GetTilePanel().GetItem(nTile);
        ASSERT_TRUE(pTile) << "no tile " << nTile;
        const wxRect& rc = pTile->rect;
        h.Click(dlg.GetTilePanel(), wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2));
        h.Pump();
    }

    // Ends a run that is still open: Esc, answered "yes".
    static CModalScript& EndWithEsc(CModalScript& script)
    {
        return script.Do("answer yes", [](CSpriteHarness&, CPopupSprite&) { TestBoxes::BoxAnswer() = 5103; })
            .Key(WXK_ESCAPE);
    }

    CShellFolders m_folders;
    CDialogTestEnv m_env;
    CTempDir m_dir;
    std::unique_ptr<COVDoc> m_pDoc;
    std::unique_ptr<CHalvicImage16> m_pImage;
    std::deque<std::wstring> m_lstPaths; // paths the chooser gives, in turn; none left: cancelled
    DialogFileChooserFn m_fnOldChooser;
};

// The shipped layout's panel: 600 x 360, so a column is 200 and a row 120 pixels.
constexpr int CW = 200;
constexpr int CH = 120;

TEST_F(AfterMattingDlgTest, TheThirdRowIsOnlyOfferedOnAFloatingLayer)
{
    const struct
    {
        Layer layer;
        std::vector<uint32_t> rgTiles;
        int nLift; // how far the dialog's lower part moves up
    } rgCases[] = {
        {Layer::Floating, {101, 103, 102, 10, 11, 12}, 0},
        {Layer::Background, {101, 103, 102, 12}, CH},
        {Layer::NoDocument, {101, 103, 102, 12}, CH},
    };
    CRecordedBoxes boxes(5103);
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(static_cast<int>(c.layer));
        MakeDoc(c.layer);
        CAfterMattingDlg dlg;
        CModalScript script;
        script.Do("look", [&](CSpriteHarness&, CPopupSprite&) {
            CMetroPanel& panel = dlg.GetTilePanel();
            std::vector<uint32_t> rgIDs;
            for (int i = 0; i < panel.GetItemCount(); ++i)
                rgIDs.push_back(panel.GetItemAt(i)->nID);
            EXPECT_EQ(c.rgTiles, rgIDs);
            EXPECT_EQ(3 * CH - c.nLift, panel.m_rectInParent.height);
            const wxSize layout = dlg.GetLayoutSize();
            EXPECT_EQ(layout.y - c.nLift, dlg.m_rectInParent.height) << "a third of the panel shorter";
            const wxRect rcStrip = dlg.GetBottomButtonArea();
            const int nHalf = (rcStrip.width - 1) / 2;
            EXPECT_EQ(wxRect(rcStrip.x, rcStrip.y, nHalf, rcStrip.height),
                      dlg.GetDlgItem(CDialogSprite::ID_CANCEL)->m_rectInParent);
            EXPECT_EQ(wxRect(rcStrip.x + nHalf + 1, rcStrip.y, nHalf, rcStrip.height),
                      dlg.GetDlgItem(CAfterMattingDlg::IDC_SAVE)->m_rectInParent);
            const wxRect rcCheck = dlg.GetCtrlInfo(CAfterMattingDlg::IDC_SELECT_OBJECT)->rect;
            EXPECT_EQ(rcCheck.y - c.nLift, dlg.GetDlgItem(CAfterMattingDlg::IDC_SELECT_OBJECT)->m_rectInParent.y);
            // The tiles' places in the panel.
            EXPECT_EQ(wxRect(0, 0, 2 * CW, CH), panel.GetItem(101)->rect);
            EXPECT_EQ(wxRect(0, CH, 2 * CW, CH), panel.GetItem(103)->rect);
            EXPECT_EQ(wxRect(2 * CW, 0, CW, CH), panel.GetItem(102)->rect);
            EXPECT_EQ(wxRect(2 * CW, CH, CW, CH), panel.GetItem(12)->rect);
            if (c.nLift == 0)
            {
                EXPECT_EQ(wxRect(0, 2 * CH, 300, CH), panel.GetItem(10)->rect);
                EXPECT_EQ(wxRect(300, 2 * CH, 300, CH), panel.GetItem(11)->rect);
            }
            // Large tiles carry their words on the picture, small ones as the hover tip.
            EXPECT_STREQ(L"", panel.GetItem(101)->szTip);
            EXPECT_STREQ(Str("matDupTip"), panel.GetItem(12)->szTip);
        });
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(dlg, c.layer, std::move(EndWithEsc(script))));
    }
}

TEST_F(AfterMattingDlgTest, EachTileReturnsItsCode)
{
    CRecordedBoxes boxes(5103);
    MakeDoc(Layer::Floating);
    for (uint32_t nTile : {101u, 103u, 10u, 11u, 12u})
    {
        SCOPED_TRACE(nTile);
        CAfterMattingDlg dlg;
        CModalScript script;
        script.Do("click", [&](CSpriteHarness& h, CPopupSprite&) { ClickTile(h, dlg, nTile); });
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), Run(dlg, Layer::Floating, std::move(script)));
        EXPECT_EQ(static_cast<int>(nTile), dlg.m_nAction);
    }
    EXPECT_TRUE(TestBoxes::ShownBoxes().empty()) << "a choice asks nothing";
}

TEST_F(AfterMattingDlgTest, ADisabledTileChoosesNothing)
{
    CRecordedBoxes boxes(5103);
    MakeDoc(Layer::Background);
    CAfterMattingDlg dlg;
    dlg.DisableTile(CAfterMattingDlg::TILE_CHANGE_BACK);
    CModalScript script;
    script.Do("click the disabled tile", [&](CSpriteHarness& h, CPopupSprite&) {
        ClickTile(h, dlg, CAfterMattingDlg::TILE_CHANGE_BACK);
        EXPECT_FALSE(dlg.IsNeedClose());
    });
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(dlg, Layer::Background, std::move(EndWithEsc(script))));
    EXPECT_EQ(0, dlg.m_nAction);
}

TEST_F(AfterMattingDlgTest, APopupEntryReturnsItsOwnId)
{
    CRecordedBoxes boxes(5103);
    MakeDoc(Layer::Background);
    const std::vector<uint32_t> rgMenu = {102, 105, 111, 104, 0, 106, 108, 107, 109, 110};
    for (uint32_t nEntry : {102u, 104u, 107u, 111u})
    {
        SCOPED_TRACE(nEntry);
        CAfterMattingDlg dlg;
        CModalScript script;
        script.Do("open the popup", [&](CSpriteHarness& h, CPopupSprite&) {
            ClickTile(h, dlg, CAfterMattingDlg::TILE_BACK_EFFECTS);
            EXPECT_FALSE(dlg.IsNeedClose()) << "the tile only opens the popup";
            CSMenu& menu = dlg.GetPopupMenu();
            std::vector<uint32_t> rgIDs;
            for (size_t i = 0; i < menu.GetItemCount(); ++i)
                rgIDs.push_back(menu.GetItem(i).nCommandID);
            EXPECT_EQ(rgMenu, rgIDs);
            EXPECT_EQ(&dlg, menu.GetOwner());
        });
        script.Do("choose", [&](CSpriteHarness& h, CPopupSprite&) {
            CSMenu& menu = dlg.GetPopupMenu();
            const int i = menu.FindItem(nullptr, nEntry);
            ASSERT_GE(i, 0);
            menu.OnClick(i);
            h.Pump();
        });
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), Run(dlg, Layer::Background, std::move(script)));
        EXPECT_EQ(static_cast<int>(nEntry), dlg.m_nAction);
    }
}

TEST_F(AfterMattingDlgTest, EnterAndEscAskBeforeClosingAndNoKeepsTheDialog)
{
    CRecordedBoxes boxes(5104);
    MakeDoc(Layer::Floating);
    CAfterMattingDlg dlg;
    dlg.m_nAction = -7;
    CModalScript script;
    script.Key(WXK_RETURN).Key(WXK_ESCAPE).Click(CDialogSprite::ID_CANCEL);
    script.Do("still open", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_FALSE(dlg.IsNeedClose());
        EXPECT_EQ(3u, TestBoxes::ShownBoxes().size());
    });
    // Enter again, now answered "yes": it cancels, it never chooses.
    script.Do("answer yes", [](CSpriteHarness&, CPopupSprite&) { TestBoxes::BoxAnswer() = 5103; }).Key(WXK_RETURN);
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), Run(dlg, Layer::Floating, std::move(script)));
    ASSERT_EQ(4u, TestBoxes::ShownBoxes().size());
    for (const auto& box : TestBoxes::ShownBoxes())
    {
        EXPECT_EQ(std::wstring(Str("cancelmatwar")), box.szText);
        EXPECT_EQ(MB_ICON_QUESTION, box.nIcon);
        EXPECT_EQ(MB_BUTTONS_YES_NO, box.nButtons);
    }
    EXPECT_EQ(-7, dlg.m_nAction) << "no action after a cancel";
}

TEST_F(AfterMattingDlgTest, TheSelectOptionIsReadFromTheCheckBoxAtEachChoice)
{
    CRecordedBoxes boxes(5103);
    MakeDoc(Layer::Floating);
    const struct
    {
        bool bTick;     // tick the box with a click
        uint32_t uSet;  // the member's value just before the choice, behind the box's back
        uint32_t uRead; // what the choice leaves
    } rgCases[] = {{true, 0, 1}, {false, 1, 0}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.bTick);
        CAfterMattingDlg dlg;
        dlg.m_bSelectObject = 1; // the dialog starts unticked whatever the member held
        CModalScript script;
        if (c.bTick)
            script.Click(CAfterMattingDlg::IDC_SELECT_OBJECT);
        script.Do("choose", [&](CSpriteHarness& h, CPopupSprite&) {
            dlg.m_bSelectObject = c.uSet;
            ClickTile(h, dlg, CAfterMattingDlg::TILE_DUPLICATE);
        });
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), Run(dlg, Layer::Floating, std::move(script)));
        EXPECT_EQ(c.uRead, dlg.m_bSelectObject);
    }
}

TEST_F(AfterMattingDlgTest, SavingWritesTheObjectAndKeepsTheDialogOpen)
{
    CRecordedBoxes boxes(5103);
    MakeDoc(Layer::Floating);
    const std::string szFile = m_dir.File("object.png");
    m_lstPaths = {std::wstring(szFile.begin(), szFile.end())};
    CAfterMattingDlg dlg;
    CModalScript script;
    script.Click(CAfterMattingDlg::IDC_SAVE);
    script.Do("still open", [&](CSpriteHarness&, CPopupSprite&) { EXPECT_FALSE(dlg.IsNeedClose()); });
    // A cancelled chooser writes nothing and asks nothing.
    script.Click(CAfterMattingDlg::IDC_SAVE);
    script.Do("still open", [&](CSpriteHarness&, CPopupSprite&) { EXPECT_FALSE(dlg.IsNeedClose()); });
    script.Do("choose", [&](CSpriteHarness& h, CPopupSprite&) { ClickTile(h, dlg, CAfterMattingDlg::TILE_DUPLICATE); });
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), Run(dlg, Layer::Floating, std::move(script)));
    EXPECT_EQ(static_cast<int>(CAfterMattingDlg::TILE_DUPLICATE), dlg.m_nAction) << "saving chose nothing";
    EXPECT_TRUE(TestBoxes::ShownBoxes().empty());

    CHalvicImage8 back;
    ASSERT_TRUE(back.LoadFile(std::wstring(szFile.begin(), szFile.end()).c_str()));
    ASSERT_EQ(W, back.m_nWidth);
    ASSERT_EQ(H, back.m_nHeight);
    EXPECT_EQ(255, back.GetBuffer(0, 0)->a);
    EXPECT_EQ(0, back.GetBuffer(int(W) - 1, 0)->a);
}

TEST(AfterMattingDlgPicture, BothLayoutsToLookAt)
{
    // Real text, over a dark window: pictures for a person to look at, written into the build tree.
    CShellFolders folders;
    ASSERT_TRUE(g_Data.Init(folders.Paths(), /*bSweepTemp=*/false));
    CDialogTestEnv env(800, 600, SpriteText::Real);
    CRecordedBoxes boxes(5103);
    for (const bool bFloating : {true, false})
    {
        COVDoc doc;
        auto bg = TestImages::Ramp16(W, H);
        ASSERT_EQ(1, doc.AddImageLayer(bg.get(), L"bg", -1));
        if (bFloating)
            ASSERT_EQ(2, doc.AddImageLayer(bg.get(), L"photo", -1));
        CAfterMattingDlg dlg;
        dlg.m_pDoc = &doc;
        ASSERT_TRUE(dlg.Create(L"IDD_DLG_AFTERMAT", wxRect()));
        CModalScript script;
        script.Frames(2).Do("photograph", [&](CSpriteHarness& h, CPopupSprite& p) {
            EXPECT_FALSE(CSpriteHarness::WritePng(*h.RenderNow(p, CPixel8(40, 40, 40, 255)),
                                                  bFloating ? "after-matting-floating" : "after-matting-background")
                             .empty());
        });
        script.Key(WXK_ESCAPE);
        EXPECT_EQ(static_cast<int>(CDialogSprite::ID_CANCEL), env.m_h.RunModal(dlg, std::move(script)));
    }
}

TEST(MoveUpSprite, MovesTheRectangleUpAndKeepsItsSize)
{
    MoveUpSprite(nullptr, 5); // nothing to move
    CSpriteHarness h(100, 100);
    CSprite sprite;
    ASSERT_TRUE(sprite.Create(nullptr, &h, 1, wxRect(10, 40, 30, 20), 1));
    MoveUpSprite(&sprite, 25);
    EXPECT_EQ(wxRect(10, 15, 30, 20), sprite.m_rectInParent);
    sprite.Free(true);
}
} // namespace
