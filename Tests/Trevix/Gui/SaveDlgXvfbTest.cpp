// The save dialog on a real X display over a real editor page: the page's save command (as its menu sends it) opens
// the dialog built from the shipped layout with the real fonts and skin pictures, the PNG tile is released as the
// panel reports it, its file chooser answered through the chooser seam with the photo's name offered, the current
// layer written at its size and the dialog closed with OK, after which the page counts as saved. A screenshot of the
// open dialog over the page for a person to look at (<build>/RenderWindow/save-dialog.png).
#include <cwchar>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Save/SaveDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/EditPageOnWindow.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
class SaveDlgXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false));
        m_pWindow = CTestRenderWindow::Open();
        ASSERT_TRUE(m_pWindow);
    }
    void TearDown() override
    {
        SetDialogFileChooser(nullptr);
        if (m_pWindow && m_pPage)
            CloseEditPage(m_pWindow, m_pPage);
        else if (m_pWindow)
        {
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        }
    }

    CShellFolders m_folders;
    CTempDir m_dir;
    wxWeakRef<CTestRenderWindow> m_pWindow;
    CQuietEditHost m_host;
    std::unique_ptr<CSEditPage> m_pPage;
};
} // namespace

TEST_F(SaveDlgXvfb, PngTileFromThePagesSaveCommandWritesTheLayerAndThePageCountsAsSaved)
{
    const std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(320, 240);
    m_pPage = OpenEditPage(*m_pWindow, m_host, *pImage);
    ASSERT_TRUE(m_pPage);
    m_pPage->AfterChangeToCurPage();
    COVDoc& doc = m_pPage->GetDoc();
    const std::string szSource = m_dir.File("beach.jpg");
    const std::wstring szWideSource(szSource.begin(), szSource.end());
    std::wcsncpy(doc.m_szPath, szWideSource.c_str(), DOC_PATH_LEN - 1);
    // The opening and one change: the page has something to save.
    ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, Str("hisopen"), false, 0, nullptr, 0));
    ASSERT_TRUE(m_pPage->GetHistory().Backup(HIS_TYPE_LAYER, 0, L"change", false, 0, nullptr, 0));
    ASSERT_FALSE(m_pPage->IsUnchanged());

    const std::string szOut = m_dir.File("layer.png");
    FILE_CHOOSER_REQUEST asked;
    SetDialogFileChooser([&](const FILE_CHOOSER_REQUEST& request, std::wstring& szPath) {
        asked = request;
        szPath.assign(szOut.begin(), szOut.end());
        return true;
    });
    bool bShown = false;
    m_pWindow->ExpectModal([&](CPopupSprite& popup) {
        auto* pDialog = dynamic_cast<CSaveDlg*>(&popup);
        ASSERT_TRUE(pDialog) << "the save dialog opened";
        EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return popup.m_nAlpha >= CDialogSprite::SMALL_DIALOG_ALPHA; }));
        const uint64_t nFrames = m_pWindow->GetFrameCount();
        const uint64_t nPaints = m_pWindow->GetPaintCount();
        popup.PostMessage(MSG_REPAINT_TREE, 0, 0, nullptr);
        EXPECT_TRUE(CTestRenderWindow::PumpUntil(
            [&] { return m_pWindow->GetFrameCount() > nFrames && m_pWindow->GetPaintCount() > nPaints; }));
        EXPECT_FALSE(m_pWindow->WriteScreen("save-dialog").empty());
        bShown = true;
        pDialog->PostMessage(MSG_PANEL_CLICKED, CSaveDlg::TILE_PNG, 0, &pDialog->GetTilePanel());
    });
    // The page drawn first, so the screenshot shows the dialog over it.
    const uint64_t nFrames = m_pWindow->GetFrameCount();
    m_pPage->PostMessage(MSG_REPAINT_TREE, 0, 0, nullptr);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->GetFrameCount() > nFrames; }));
    m_pPage->PostMessage(MSG_MENU_COMMAND, CMD_SAVE, 0, nullptr);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pPage->IsUnchanged(); })) << "the page counts as saved";
    EXPECT_TRUE(bShown);
    EXPECT_EQ(L"beach.png", asked.szName);
    CHalvicImage8 back;
    ASSERT_TRUE(back.LoadFile(std::wstring(szOut.begin(), szOut.end()).c_str()));
    EXPECT_EQ(320u, back.m_nWidth);
    EXPECT_EQ(240u, back.m_nHeight);
}
