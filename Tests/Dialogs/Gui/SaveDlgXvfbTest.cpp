// The save dialog on a real X display: built from the shipped layout with the real fonts and skin pictures over the
// render window, the PNG tile released as the panel reports it, its file chooser answered through the chooser seam,
// the layer written and the dialog closed with OK; a screenshot of the open dialog for a person to look at
// (<build>/RenderWindow/save-dialog.png).
#include <string>

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Src/Dialogs/SaveDlg.h"
#include "Src/Trevix/Settings/GlobalData.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Support/TestRenderWindow.h"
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
        if (m_pWindow)
        {
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        }
    }

    CShellFolders m_folders;
    CTempDir m_dir;
    wxWeakRef<CTestRenderWindow> m_pWindow;
};
} // namespace

TEST_F(SaveDlgXvfb, PngTileWritesTheLayerAndClosesTheDialog)
{
    COVDoc doc;
    auto image = TestImages::Ramp16(64, 40);
    ASSERT_EQ(1, doc.AddImageLayer(image.get(), L"bg", -1));
    const std::string szSource = m_dir.File("beach.jpg");
    const std::wstring szWideSource(szSource.begin(), szSource.end());
    std::wcsncpy(doc.m_szPath, szWideSource.c_str(), DOC_PATH_LEN - 1);
    CMetaData meta;
    const std::string szOut = m_dir.File("layer.png");
    FILE_CHOOSER_REQUEST asked;
    SetDialogFileChooser([&](const FILE_CHOOSER_REQUEST& request, std::wstring& szPath) {
        asked = request;
        szPath.assign(szOut.begin(), szOut.end());
        return true;
    });
    CSaveDlg dlg;
    dlg.SetPage(&doc, &meta);
    ASSERT_TRUE(dlg.Create(L"IDD_DLG_SAVE", wxRect()));
    m_pWindow->ExpectModal([&](CPopupSprite& popup) {
        EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return popup.m_nAlpha >= CDialogSprite::SMALL_DIALOG_ALPHA; }));
        const uint64_t nFrames = m_pWindow->GetFrameCount();
        const uint64_t nPaints = m_pWindow->GetPaintCount();
        popup.PostMessage(MSG_REPAINT_TREE, 0, 0, nullptr);
        EXPECT_TRUE(CTestRenderWindow::PumpUntil(
            [&] { return m_pWindow->GetFrameCount() > nFrames && m_pWindow->GetPaintCount() > nPaints; }));
        EXPECT_FALSE(m_pWindow->WriteScreen("save-dialog").empty());
        dlg.PostMessage(MSG_PANEL_CLICKED, CSaveDlg::TILE_PNG, 0, &dlg.GetTilePanel());
    });
    EXPECT_EQ(static_cast<int>(CDialogSprite::ID_OK), dlg.DoModal());
    EXPECT_EQ(L"beach", asked.szName);
    CHalvicImage8 back;
    ASSERT_TRUE(back.LoadFile(std::wstring(szOut.begin(), szOut.end()).c_str()));
    EXPECT_EQ(64u, back.m_nWidth);
}
