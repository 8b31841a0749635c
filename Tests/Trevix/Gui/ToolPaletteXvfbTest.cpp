// The tool palette on a real X display: the built program started with a photo creates its tools and shows the
// palette (photographed into the build tree); in process, the palette's rows with every shell greyed, a click made
// through the X server on a built tool's button makes it current and Escape puts it away; and a start-up whose icon
// strip is one cell short closes the main window cleanly after the tools before the text tool were created.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/NativeNotice.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/RecordingEditTool.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ToolTestBench.h"
#include "Tests/Trevix/Gui/EditPageOnWindow.h"
#include "Tests/Trevix/Gui/ProgramProcess.h"
#include "Tests/Trevix/Gui/RoadHarness.h"
#include "Tests/Trevix/ShellFixture.h"
#include "Tests/Trevix/StandInPages.h"

namespace fs = std::filesystem;

namespace
{
// A 320 x 240 photo of the corpus.
const char* const PHOTO = "jpeg/image-rs/progressive_cat.jpg";

class ToolPaletteXvfbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the window needs a display (the tests run under xvfb-run)";
    }
};

// The window point of the middle of a palette button.
wxPoint ButtonPoint(CSToolPage& palette, unsigned int nID)
{
    const std::shared_ptr<_PANEL_ITEM_> pItem = palette.GetPanel().GetItem(nID);
    if (!pItem)
        return wxPoint(-1, -1);
    const wxRect& rc = pItem->rect;
    return palette.GetPanel().ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2));
}

// The page's factory with the program's own tool registry.
class CRealToolsFactory : public CStandInFactory
{
public:
    bool CreateTools() override { return CPageFactory::CreateTools(); }
    void FreeTools() override { CPageFactory::FreeTools(); }
};
} // namespace

TEST_F(ToolPaletteXvfbTest, TheProgramStartedWithAPhotoShowsThePalette)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "the corpus is not beside the repository";
    const std::string szPhoto = TestEnv::CorpusDir() + "/" + PHOTO;
    CShellFolders folders;
    CProgramRun run;
    ASSERT_TRUE(run.Start(folders, {"-o", szPhoto}, ProgramEnv(folders)));
    // The page opens only after the tools were created on the first tick.
    ASSERT_TRUE(run.WaitForOutput(EDITOR_PAGES_LINE)) << run.Log() << "\n" << run.Errors();
    const unsigned long nWindow = run.FindWindow();
    ASSERT_NE(0u, nWindow);
    const std::string szDir = TestEnv::BuildDir() + "/Trevix";
    fs::create_directories(szDir);
    EXPECT_TRUE(CProgramRun::Photograph(nWindow, szDir + "/tool-palette-program.png"));
    EXPECT_EQ(0, RoadQuit(run)) << run.Errors();
    ExpectCleanErrors(run.Errors());
}

TEST_F(ToolPaletteXvfbTest, TheRowsShowWithTheShellsGreyedAndABuiltToolIsChosenByClickAndPutAwayByEscape)
{
    wxWeakRef<CTestRenderWindow> pWindow = CTestRenderWindow::Open(wxSize(1200, 800));
    ASSERT_TRUE(pWindow);
    CRecordingEditTool tool;
    CRegisteredTools tools({{CToolManagement::ID_POLYGON_SEL, &tool}});
    ASSERT_TRUE(tools.IsCreated());
    CQuietEditHost host;
    std::unique_ptr<CSEditPage> pPage = OpenEditPage(*pWindow, host, *TestImages::Ramp16(800, 600));
    ASSERT_TRUE(pPage);
    CSToolPage& palette = pPage->GetToolPage();
    CSEditView& view = pPage->GetView();
    // Start mode 0: three rows of five; the test's tool and the tools already built are enabled, the shells not.
    int nButtons = 0;
    for (int i = 0; i < palette.GetPanel().GetItemCount(); ++i)
    {
        const auto pItem = palette.GetPanel().GetItemAt(i);
        if (pItem->nKind != CSToolPage::KIND_TOOL)
            continue;
        ++nButtons;
        EXPECT_EQ(g_Tools.IsBuilt(pItem->nID), pItem->bEnabled.load()) << pItem->nID;
    }
    EXPECT_EQ(15, nButtons);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->IsActivatedWindow(); }))
        << "the window never became active";
    // Frames are composed only when a sprite changed: the page redraws, and the window composes and paints that frame.
    const uint64_t nFrames = pWindow->GetFrameCount();
    const uint64_t nPaints = pWindow->GetPaintCount();
    pPage->SetRedrawFlag();
    view.SetRedrawFlag();
    ASSERT_TRUE(CTestRenderWindow::PumpUntil(
        [&] { return pWindow->GetFrameCount() > nFrames + 1 && pWindow->GetPaintCount() > nPaints + 1; }));
    EXPECT_FALSE(pWindow->WriteScreen("tool-palette-shells").empty());

    // A click through the X server on the built tool's button.
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.MouseMove(pWindow->ClientToScreen(ButtonPoint(palette, CToolManagement::ID_POLYGON_SEL))));
    ASSERT_TRUE(sim.MouseClick());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return view.GetObject() == &tool; }))
        << "the click did not make the tool current: " << tool.Calls();
    EXPECT_TRUE(palette.GetPanel().GetItem(CToolManagement::ID_POLYGON_SEL)->bChecked);
    EXPECT_TRUE(palette.GetPanel().GetItem(CSToolPage::NO_TOOL_ID)->bEnabled);
    // Over the picture the tool has the mouse, and the view the keys.
    ASSERT_TRUE(sim.MouseMove(pWindow->ClientToScreen(view.ClientToTop(wxPoint(300, 300)))));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetFocus() == &view; }));
    tool.Clear();
    ASSERT_TRUE(sim.Char(WXK_ESCAPE));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return view.GetObject() == nullptr; }))
        << "Escape did not put the tool away: " << tool.Calls();
    EXPECT_EQ("leave", tool.Calls());
    EXPECT_FALSE(palette.GetPanel().GetItem(CSToolPage::NO_TOOL_ID)->bEnabled);
    EXPECT_FALSE(pWindow->WriteScreen("tool-palette-after-escape").empty());

    CloseEditPage(pWindow, pPage);
}

TEST_F(ToolPaletteXvfbTest, AStripOneCellShortClosesTheMainWindowAtStart)
{
    static CShellFolders* s_pFolders = new CShellFolders;
    ASSERT_TRUE(g_Data.Init(s_pFolders->Paths(), /*bSweepTemp=*/false));
    std::vector<wxString> rgNotices;
    SetNativeNoticeHandler([&](const wxString& szText, const wxString&) { rgNotices.push_back(szText); });
    COrvaneDlg::SetFreeSpaceProvider([](const wxString&) { return int64_t(4) * 1073741824; });

    auto pFactory = std::make_unique<CRealToolsFactory>();
    wxWeakRef<COrvaneDlg> pWindow = new COrvaneDlg(0, wxString(), wxString(), nullptr, std::move(pFactory));
    ASSERT_TRUE(pWindow->Create());
    // The window's resources are loaded: its skin folder becomes a copy whose tool strip has 16 cells.
    CTempDir dir;
    const std::wstring szOldSkin = g_App.m_Skin.m_szSkinFolder;
    fs::copy(fs::path(szOldSkin), dir.Path(), fs::copy_options::recursive);
    {
        CHalvicImage8 full;
        ASSERT_TRUE(full.LoadFile((szOldSkin + L"toolbar.png").c_str()));
        CHalvicImage8 cut;
        ASSERT_TRUE(cut.Create(16 * CToolManagement::ICON_CELL_WIDTH, full.m_nHeight));
        for (uint32_t y = 0; y < full.m_nHeight; ++y)
            for (uint32_t x = 0; x < cut.m_nWidth; ++x)
                cut.PutPixel(static_cast<int>(x), static_cast<int>(y), full.GetPixel(static_cast<int>(x), static_cast<int>(y)));
        const std::string szStrip = dir.File("toolbar.png");
        ASSERT_TRUE(cut.SaveToFile(std::wstring(szStrip.begin(), szStrip.end()).c_str(), /*bWithAlpha=*/true));
    }
    g_App.m_Skin.m_szSkinFolder = std::wstring(dir.Path().begin(), dir.Path().end()) + L"/";
    CRegisteredTools tools({}, /*bCreate=*/false);
    pWindow->OnInitDialog();
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return !pWindow; })) << "the window closed";
    g_App.m_Skin.m_szSkinFolder = szOldSkin;
    EXPECT_EQ(nullptr, g_AThread.load()) << "the worker stopped with the window";
    ASSERT_FALSE(tools.LogLines().empty());
    EXPECT_EQ(std::wstring(L"Create tools - Transform OK"), tools.LogLines().back())
        << "the tools before the text tool (cell 16) were created";
    EXPECT_TRUE(g_Tools.GetRegistered().empty());
    COrvaneDlg::SetFreeSpaceProvider(COrvaneDlg::FreeSpaceProvider());
    SetNativeNoticeHandler(NativeNoticeHandler());
}
