// The main window's crash-recovery file, its close and its folder watcher on a real X display: the status file follows
// the editor pages (written when a page opens or records a step, n = 1 after a page closes, gone with the last page,
// none in start mode 10); a file left by a run that died is offered at start and rebuilds every listed page from its
// undo file with the last step's pixels and names the recovered pages in the status file at once, answered No rebuilds
// nothing, a planted file naming a path outside the private temp folder opens nothing and is named in a message, a page
// whose undo file is damaged is named with its undo file, which is kept, and in start mode 10 a left file is neither
// used nor deleted; the close asks the closing question, closes the editor and matting pages last to first and stops at
// a page that refuses, is refused while a popup is open, asks the pages in start mode 10 and not in the plug-in modes;
// the watcher returns the folder watched before and posts 11026 for a file created in the watched folder and 11027 for
// a change in a mount root, and the batch's switch reaches it while the window is open and is gone after it closes; the
// settings command's Cancel writes nothing.
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/fswatcher.h>

#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/SaveLeftovers.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Core/AnimationSprite.h"
#include "Lib/RenderWindow/Core/PopupSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Batch/FolderWatchSwitch.h"
#include "Src/Dialogs/General/SettingsDlg.h"
#include "Src/Settings/CrashStatusFile.h"
#include "Src/Trevix/Edit/Page/EditPageOpener.h"
#include "Src/Trevix/FolderWatch.h"
#include "Tests/Trevix/Gui/ShellWindowFixture.h"

namespace fs = std::filesystem;

namespace
{
using Bytes = std::vector<uint8_t>;

class CloseAndRecoverGui : public ShellWindowFixture
{
protected:
    std::vector<STATUS_PAGE> StatusPages() const
    {
        const Bytes rg = ReadBytes(StatusFile());
        return ParseStatusBytes(rg.data(), rg.size());
    }
    // The first pixel of a page's first layer.
    // Shown first, as a page hidden behind another keeps its document in its memory file.
    static CPixel16 FirstPixel(CSEditPage& page)
    {
        page.GetHost()->ShowPage(&page);
        return *page.GetDoc().GetLayer(0)->m_Bmp.GetBuffer(0, 0);
    }
};

TEST_F(CloseAndRecoverGui, StatusFileFollowsTheEditorPages)
{
    COrvaneDlg* pWindow = Open(0);
    ASSERT_TRUE(pWindow);
    ASSERT_TRUE(pWindow->DevelopFile(Photo("a.png"), EDIT_OPEN_PHOTO, nullptr, 0));
    ASSERT_TRUE(pWindow->DevelopFile(Photo("b.png"), EDIT_OPEN_PHOTO, nullptr, 0));
    std::vector<STATUS_PAGE> rgPages = StatusPages();
    ASSERT_EQ(2u, rgPages.size());
    EXPECT_EQ(std::wstring(EditPages()[0]->GetHistory().m_szFileName), rgPages[0].szUndoFile);
    EXPECT_EQ(1u, rgPages[1].rgHeads.size());

    // A step on the second page rewrites the file at once.
    Edit(*EditPages()[1], 1000, L"brighter");
    rgPages = StatusPages();
    ASSERT_EQ(2u, rgPages.size());
    ASSERT_EQ(2u, rgPages[1].rgHeads.size());
    EXPECT_EQ(std::wstring(L"brighter"), rgPages[1].rgHeads[1].szName);

    // Closing the changed page from its tab asks to save; "No" closes it and the file lists one page.
    m_lstAnswers = {IEditPageHost::ANSWER_NO};
    ASSERT_TRUE(pWindow->OnClosePage(EditPages()[1]));
    pWindow->OnEditPageChanged(); // what the tab's close button does after the page closed
    ASSERT_EQ(1u, StatusPages().size());
    ASSERT_TRUE(pWindow->OnClosePage(EditPages()[0]));
    pWindow->OnEditPageChanged();
    EXPECT_FALSE(Exists(StatusFile()));
}

TEST_F(CloseAndRecoverGui, ModeTenKeepsNoStatusFileAndLeavesAnOldOneAlone)
{
    const Bytes rgOld = {1, 0, 'x'};
    WriteBytes(StatusFile(), rgOld);
    COrvaneDlg* pWindow = Open(10);
    ASSERT_TRUE(pWindow);
    ASSERT_TRUE(pWindow->DevelopFile(Photo("a.png"), EDIT_OPEN_PHOTO, nullptr, 0));
    Edit(*EditPages()[0], 2000, L"step");
    EXPECT_TRUE(m_rgQuestions.empty()) << "no recovery question";
    EXPECT_EQ(rgOld, ReadBytes(StatusFile()));
    CloseWindow();
    EXPECT_EQ(rgOld, ReadBytes(StatusFile()));
}

TEST_F(CloseAndRecoverGui, RunThatDiedIsRebuiltFromItsUndoFiles)
{
    // A run with two pages and steps on both; its status file is kept as it was when the run "died".
    Bytes rgLeft;
    {
        COrvaneDlg* pWindow = Open(0);
        ASSERT_TRUE(pWindow);
        ASSERT_TRUE(pWindow->DevelopFile(Photo("first.png"), EDIT_OPEN_PHOTO, nullptr, 0));
        ASSERT_TRUE(pWindow->DevelopFile(Photo("second.png", 20, 10), EDIT_OPEN_PHOTO, nullptr, 0));
        Edit(*EditPages()[0], 30000, L"edit 1");
        Edit(*EditPages()[0], 40000, L"edit 2");
        Edit(*EditPages()[1], 50000, L"edit 3");
        rgLeft = ReadBytes(StatusFile());
        CloseWindow();
        EXPECT_FALSE(Exists(StatusFile())) << "an orderly close deletes it";
    }
    for (int nAnswer : {int(IEditPageHost::ANSWER_NO), int(IEditPageHost::ANSWER_YES)})
    {
        SCOPED_TRACE(nAnswer);
        WriteBytes(StatusFile(), rgLeft);
        // A save over the first photo that the crash cut off.
        const std::string szLeftover = m_dir.File(".trevix-back-k1lled.png");
        WriteBytes(szLeftover, Bytes());
        const struct timespec rgOld[2] = {{ProgramStartTime() - 60, 0}, {ProgramStartTime() - 60, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, szLeftover.c_str(), rgOld, 0));
        m_rgQuestions.clear();
        m_lstAnswers = {nAnswer};
        // The question is asked inside the start-up's first step, before it ends.
        COrvaneDlg* pWindow = Open(0);
        ASSERT_TRUE(pWindow);
        EXPECT_EQ(std::vector<std::string>{wxString(Str("crashfound")).ToStdString()}, m_rgQuestions);
        EXPECT_EQ(nAnswer == IEditPageHost::ANSWER_YES, Exists(StatusFile()))
            << "deleted after No; after Yes it names the recovered pages";
        EXPECT_EQ(nAnswer == IEditPageHost::ANSWER_NO, Exists(szLeftover))
            << "a recovered photo's folder loses the temp files of a save cut off by the crash";
        if (nAnswer == IEditPageHost::ANSWER_NO)
        {
            EXPECT_TRUE(EditPages().empty());
        }
        else
        {
            ASSERT_EQ(2u, EditPages().size());
            CSEditPage& first = *EditPages()[0];
            EXPECT_EQ(std::wstring(L"first.png"), first.GetName());
            // The undo file's raster codec keeps the values within a few steps of 65,536.
            EXPECT_NEAR(40000, FirstPixel(first).r, 128) << "the last step's state";
            EXPECT_NEAR(50000, FirstPixel(*EditPages()[1]).r, 128);
            EXPECT_EQ(20u, EditPages()[1]->GetDoc().GetLayer(0)->m_Bmp.m_nWidth);
            ASSERT_EQ(1u, first.GetHistory().m_rgHeads.size()) << "the rebuilt page starts a new history";
            EXPECT_EQ(std::wstring(Str("hisopen")), first.GetHistory().m_rgHeads[0].szName);
            // A crash right now would still find both pages, in their new undo files.
            const std::vector<STATUS_PAGE> rgNamed = StatusPages();
            ASSERT_EQ(2u, rgNamed.size());
            EXPECT_EQ(std::wstring(first.GetHistory().m_szFileName), std::wstring(rgNamed[0].szUndoFile));
            EXPECT_EQ(1u, rgNamed[0].rgHeads.size());
            EXPECT_TRUE(m_rgTold.empty()) << "nothing failed";
        }
        CloseWindow();
    }
}

TEST_F(CloseAndRecoverGui, PlantedOrBrokenStatusFilesOpenNothing)
{
    // A well-formed file whose undo-file path lies outside the private temp folder, one whose name is not an undo
    // file's, and one with a page count of 257.
    COVHistory outside;
    COVDoc doc;
    ASSERT_TRUE(outside.Create(&doc));
    const std::string szPlanted = m_dir.File("his1.ovtmp");
    fs::copy_file(std::string(outside.m_szFileName, outside.m_szFileName + wcslen(outside.m_szFileName)), szPlanted);
    COVHistory planted;
    std::wcscpy(planted.m_szFileName, wxString(szPlanted).wc_str());
    planted.m_rgHeads.resize(1);
    planted.m_rgHeads[0].nType = HIS_TYPE_DOCUMENT;
    planted.m_rgHeads[0].uSize = 1;
    COVHistory wrongName;
    std::wcscpy(wrongName.m_szFileName, (g_Data.GetFolder() + L"/config-pro.dat").c_str());
    wrongName.m_rgHeads.resize(1);
    Bytes rgTooMany = BuildStatusBytes({&planted});
    StreamIo::PutU16(rgTooMany.data(), 257);
    // Each listed page that cannot be opened is named in a message; a file listing no page names none.
    const std::pair<Bytes, size_t> rgCases[] = {
        {BuildStatusBytes({&planted}), 1}, {BuildStatusBytes({&wrongName}), 1}, {rgTooMany, 0}};
    for (const auto& [rg, nTold] : rgCases)
    {
        m_rgTold.clear();
        WriteBytes(StatusFile(), rg);
        m_lstAnswers = {IEditPageHost::ANSWER_YES};
        COrvaneDlg* pWindow = Open(0);
        ASSERT_TRUE(pWindow);
        EXPECT_TRUE(m_lstAnswers.empty()) << "the question was asked";
        EXPECT_TRUE(EditPages().empty());
        EXPECT_FALSE(Exists(StatusFile()));
        EXPECT_EQ(nTold, m_rgTold.size());
        CloseWindow();
    }
}

// A run that died with two pages, the second of whose undo file is then damaged: Yes rebuilds the first, names the
// second photo and its undo file in a message, keeps that undo file, and the status file names the recovered page.
class RecoveryFailureMessage : public CloseAndRecoverGui
{
};

TEST_F(RecoveryFailureMessage, ThePhotoIsNamedAndItsUndoFileKept)
{
    Bytes rgLeft;
    STATUS_PAGE second;
    const std::string szSecondPhoto = Photo("second.png", 20, 10);
    {
        COrvaneDlg* pWindow = Open(0);
        ASSERT_TRUE(pWindow);
        ASSERT_TRUE(pWindow->DevelopFile(Photo("first.png"), EDIT_OPEN_PHOTO, nullptr, 0));
        ASSERT_TRUE(pWindow->DevelopFile(szSecondPhoto, EDIT_OPEN_PHOTO, nullptr, 0));
        Edit(*EditPages()[0], 30000, L"edit 1");
        Edit(*EditPages()[1], 50000, L"edit 2");
        rgLeft = ReadBytes(StatusFile());
        std::vector<STATUS_PAGE> rgPages = StatusPages();
        ASSERT_EQ(2u, rgPages.size());
        second = std::move(rgPages[1]);
        CloseWindow();
    }
    const std::string szUndo = wxString(second.szUndoFile).ToStdString();
    const Bytes rgUndo = ReadBytes(szUndo);
    // The last step is a whole-document record (the page has one layer): its canvas width sits 6 bytes in.
    const HIS_HEAD& last = second.rgHeads.back();
    ASSERT_EQ(HIS_TYPE_DOCUMENT, last.nType);
    const struct
    {
        const char* pszWhy;
        std::function<void(Bytes&)> fnHarm;
    } rgCases[] = {
        {"cut inside the last step", [&](Bytes& rg) { rg.resize(last.uOffset + last.uSize / 2); }},
        {"last step's canvas 0 wide", [&](Bytes& rg) { StreamIo::PutU16(&rg[last.uOffset + 6], 0); }},
        {"last step's layer cut out", [&](Bytes& rg) { rg[last.uOffset + 2] = 0; }},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        Bytes rgHarmed = rgUndo;
        c.fnHarm(rgHarmed);
        WriteBytes(szUndo, rgHarmed);
        WriteBytes(StatusFile(), rgLeft);
        m_rgTold.clear();
        m_lstAnswers = {IEditPageHost::ANSWER_YES};
        COrvaneDlg* pWindow = Open(0);
        ASSERT_TRUE(pWindow);
        ASSERT_EQ(1u, EditPages().size());
        EXPECT_EQ(std::wstring(L"first.png"), EditPages()[0]->GetName());
        ASSERT_EQ(1u, m_rgTold.size()) << "the failure is said";
        EXPECT_NE(wxString::npos, m_rgTold[0].find(wxString(szSecondPhoto))) << m_rgTold[0];
        EXPECT_NE(wxString::npos, m_rgTold[0].find(wxString(szUndo))) << m_rgTold[0];
        EXPECT_EQ(rgHarmed, ReadBytes(szUndo)) << "the undo file is kept as it was";
        const std::vector<STATUS_PAGE> rgNamed = StatusPages();
        ASSERT_EQ(1u, rgNamed.size()) << "the recovered page is named";
        EXPECT_EQ(std::wstring(EditPages()[0]->GetHistory().m_szFileName), std::wstring(rgNamed[0].szUndoFile));
        CloseWindow();
    }
}

TEST_F(CloseAndRecoverGui, CloseAsksThenClosesThePagesLastToFirst)
{
    COrvaneDlg* pWindow = Open(0);
    ASSERT_TRUE(pWindow);
    ASSERT_TRUE(pWindow->DevelopFile(Photo("A.png"), EDIT_OPEN_PHOTO, nullptr, 0));
    ASSERT_TRUE(pWindow->DevelopFile(Photo("B.png"), EDIT_OPEN_PHOTO, nullptr, 0));
    Edit(*EditPages()[0], 100, L"a");
    Edit(*EditPages()[1], 200, L"b");
    auto* pMask = new CStandInPage(L"M", SPRITE_KIND_MASK_PAGE);
    pMask->m_bAutoDelete = true;
    ASSERT_GE(pWindow->GetMainTabFrame().AddPage(pMask), 0);
    std::vector<std::wstring> rgAsked; // the current page at each page's question
    m_fnOnQuestion = [&](const wxString& szText) {
        if (szText != Str("closeProgram"))
            rgAsked.push_back(pWindow->GetMainTabFrame().GetCurPage()->GetName());
    };

    // "No" to the closing question: nothing happens.
    m_lstAnswers = {IEditPageHost::ANSWER_NO};
    EXPECT_FALSE(pWindow->Close(false));
    EXPECT_EQ(3, pWindow->GetMainTabFrame().GetPageCount());
    // "Yes", then B refuses (its save question goes unanswered): M was closed before it, A stays, the program runs
    // on.
    rgAsked.clear();
    m_lstAnswers = {IEditPageHost::ANSWER_YES, IEditPageHost::ANSWER_NONE};
    EXPECT_FALSE(pWindow->Close(false));
    ASSERT_TRUE(m_pWindow);
    EXPECT_EQ((std::vector<std::wstring>{L"B.png"}), rgAsked);
    ASSERT_EQ(2u, EditPages().size());
    EXPECT_EQ(2, pWindow->GetMainTabFrame().GetPageCount());
    EXPECT_TRUE(Exists(StatusFile()));
    // Both pages let go: B, then A; the status file goes with the window.
    rgAsked.clear();
    m_lstAnswers = {IEditPageHost::ANSWER_YES, IEditPageHost::ANSWER_NO, IEditPageHost::ANSWER_NO};
    pWindow->Close(false);
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
    EXPECT_EQ((std::vector<std::wstring>{L"B.png", L"A.png"}), rgAsked);
    EXPECT_FALSE(Exists(StatusFile()));
}

TEST_F(CloseAndRecoverGui, CloseRefusalsPerMode)
{
    // A popup is open: refused without a question.
    {
        COrvaneDlg* pWindow = Open(0);
        ASSERT_TRUE(pWindow);
        {
            // Gone before its window: a sprite leaves its window's lists when it is destroyed.
            CPopupSprite popup;
            ASSERT_TRUE(popup.Create(nullptr, pWindow, 500, wxRect(10, 10, 50, 50), 170));
            pWindow->Popup(&popup);
            EXPECT_FALSE(pWindow->Close(false));
            EXPECT_TRUE(m_rgQuestions.empty());
            pWindow->RemovePopup(&popup);
        }
        CloseWindow();
    }
    // Start mode 10 asks the changed page (its refusal keeps the program); the host plug-in mode 1 does not.
    for (int nMode : {10, 1})
    {
        SCOPED_TRACE(nMode);
        COrvaneDlg* pWindow = Open(nMode);
        ASSERT_TRUE(pWindow);
        ASSERT_TRUE(pWindow->DevelopFile(Photo("p.png"), EDIT_OPEN_PHOTO, nullptr, 0));
        Edit(*EditPages()[0], 300, L"p");
        m_rgQuestions.clear();
        m_lstAnswers = {IEditPageHost::ANSWER_YES, IEditPageHost::ANSWER_NONE};
        pWindow->Close(false);
        if (nMode == 10)
        {
            EXPECT_EQ(2u, m_rgQuestions.size());
            ASSERT_TRUE(m_pWindow) << "the page's refusal keeps the program";
            CloseWindow();
        }
        else
        {
            EXPECT_EQ(1u, m_rgQuestions.size()) << "only the closing question";
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        }
        m_lstAnswers.clear();
    }
}

TEST_F(CloseAndRecoverGui, WatcherPostsFolderAndVolumeChanges)
{
    // The program makes its watcher in its running main loop; here a loop is made active for it.
    std::unique_ptr<wxEventLoopBase> pLoop(wxTheApp->GetTraits()->CreateEventLoop());
    wxEventLoopActivator activate(pLoop.get());
    COrvaneDlg* pWindow = Open(0, /*bAlbum=*/true);
    ASSERT_TRUE(pWindow);
    ASSERT_TRUE(pWindow->GetFolderWatch()) << "made on the first tick";
    CRecordingAlbumPage& album = *m_pFactory->m_pAlbum;
    CTempDir first, second;
    EXPECT_EQ(wxString(), pWindow->ChangeWatchDir(first.Path()));
    EXPECT_EQ(wxString(first.Path() + "/"), pWindow->ChangeWatchDir(second.Path()));
    for (const wxString& sz : pWindow->GetFolderWatch()->GetWatchedPaths())
        EXPECT_NE(wxString(first.Path() + "/"), sz);

    album.m_rgMessages.clear();
    WriteBytes(second.File("new.jpg"), {1, 2, 3});
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] {
        return std::count(album.m_rgMessages.begin(), album.m_rgMessages.end(), COrvaneDlg::MSG_REFRESH_FOLDER) > 0;
    }));
    // A volume appearing under a mount root, or its entry going away.
    album.m_rgMessages.clear();
    pWindow->OnFileSystemChanged(CFolderWatch::MountRoots(wxGetUserId())[0] + "USB STICK");
    pWindow->OnFileSystemChanged("/mnt/");
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return album.m_rgMessages.size() >= 2; }));
    EXPECT_EQ((std::vector<unsigned int>{COrvaneDlg::MSG_VOLUMES_CHANGED, COrvaneDlg::MSG_VOLUMES_CHANGED}),
              album.m_rgMessages);
    // The album folder is no longer watched after RemoveWatchDir; it is returned.
    EXPECT_EQ(wxString(second.Path() + "/"), pWindow->RemoveWatchDir());
    EXPECT_EQ(wxString(), pWindow->RemoveWatchDir());
}

TEST_F(CloseAndRecoverGui, BatchSwitchTurnsTheWindowsWatcherOffAndBackWhileTheWindowIsOpen)
{
    std::unique_ptr<wxEventLoopBase> pLoop(wxTheApp->GetTraits()->CreateEventLoop());
    wxEventLoopActivator activate(pLoop.get());
    COrvaneDlg* pWindow = Open(0, /*bAlbum=*/true);
    ASSERT_TRUE(pWindow);
    ASSERT_TRUE(pWindow->GetFolderWatch());
    IFolderWatchSwitch* pSwitch = GetFolderWatchSwitch();
    ASSERT_TRUE(pSwitch) << "the window installs the batch's switch";
    CTempDir album;
    pWindow->ChangeWatchDir(album.Path());
    // What the batch does around its writes: the album folder is handed out, then watched again.
    const std::wstring szWatched = pSwitch->RemoveWatchDir();
    EXPECT_EQ(wxString(album.Path() + "/").ToStdWstring(), szWatched);
    EXPECT_EQ(wxString(), pWindow->RemoveWatchDir()) << "nothing left to remove";
    pSwitch->ChangeWatchDir(szWatched);
    EXPECT_EQ(wxString(album.Path() + "/"), pWindow->RemoveWatchDir()) << "watched again";
    pSwitch->ChangeWatchDir(std::wstring());
    EXPECT_EQ(wxString(), pWindow->RemoveWatchDir()) << "an empty folder is not watched";
    CRecordingAlbumPage& page = *m_pFactory->m_pAlbum;
    page.m_rgMessages.clear();
    pSwitch->RefreshCurDir();
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] {
        return std::count(page.m_rgMessages.begin(), page.m_rgMessages.end(), COrvaneDlg::MSG_REFRESH_FOLDER) > 0;
    }));

    CloseWindow();
    EXPECT_EQ(nullptr, GetFolderWatchSwitch()) << "a closed window leaves no switch behind";
}

TEST_F(CloseAndRecoverGui, VolumeMountedUnderARootIsAVolumeChange)
{
    // A watcher of its own with a test folder as mount root: a volume's folder appearing in the root and a file in
    // the album folder come as events the watcher sorts apart.
    std::unique_ptr<wxEventLoopBase> pLoop(wxTheApp->GetTraits()->CreateEventLoop());
    wxEventLoopActivator activate(pLoop.get());
    CTempDir root, album;
    wxEvtHandler owner;
    std::vector<wxString> rgPaths;
    owner.Bind(wxEVT_FSWATCHER, [&](wxFileSystemWatcherEvent& evt) {
        if (evt.GetChangeType() == wxFSW_EVENT_CREATE)
            rgPaths.push_back(evt.GetPath().GetFullPath());
    });
    CFolderWatch watch(&owner, {root.Path()});
    EXPECT_EQ(wxString(), watch.ChangeWatchDir(album.Path()));
    EXPECT_EQ(2u, watch.GetWatchedPaths().size());
    fs::create_directory(root.File("VOLUME"));
    WriteBytes(album.File("photo.jpg"), {1});
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return rgPaths.size() >= 2; }));
    for (const wxString& szPath : rgPaths)
    {
        SCOPED_TRACE(szPath.ToStdString());
        EXPECT_EQ(szPath.Contains("VOLUME"), watch.IsVolumeChange(szPath));
    }
    EXPECT_TRUE(watch.IsVolumeChange(root.Path()));
    EXPECT_FALSE(watch.IsVolumeChange(album.Path()));
    EXPECT_FALSE(watch.IsVolumeChange(root.File("VOLUME/DCIM")));
}

TEST_F(CloseAndRecoverGui, SettingsCancelWritesNothing)
{
    COrvaneDlg* pWindow = Open(0);
    ASSERT_TRUE(pWindow);
    ASSERT_TRUE(g_Data.WriteProfileInt(Profile::EditorAutoWizard, 1));
    const bool bAnimation = g_bAnimation;
    for (unsigned int nButton : {unsigned(CDialogSprite::ID_CANCEL), unsigned(CDialogSprite::ID_OK)})
    {
        SCOPED_TRACE(nButton);
        std::function<void()> fnAnswer = [&] {
            auto* pDlg = dynamic_cast<CSettingsDlg*>(pWindow->GetTopPopup());
            if (!pDlg)
            {
                wxTheApp->CallAfter(fnAnswer);
                return;
            }
            // The wizard switch turned off, the animation switch flipped, then the button.
            for (unsigned int nID : {CSettingsDlg::IDC_AUTO_WIZARD, CSettingsDlg::IDC_ANIMATION})
                if (auto* pBox = dynamic_cast<CSCheckBox*>(pDlg->GetDlgItem(nID)))
                    pBox->SetCheck(!pBox->IsCheck());
            wxSharedPtr<SPRITE_MES> pClick(new SPRITE_MES);
            pClick->nMessage = MSG_BUTTON_CLICKED;
            pClick->wParam = nButton;
            pDlg->ProcessMessage(pClick);
        };
        wxTheApp->CallAfter(fnAnswer);
        pWindow->OnSettings();
        const bool bOK = nButton == CDialogSprite::ID_OK;
        EXPECT_EQ(bOK ? 0 : 1, g_Data.GetProfileInt(Profile::EditorAutoWizard));
        EXPECT_EQ(bOK ? !bAnimation : bAnimation, bool(g_bAnimation));
        EXPECT_EQ(bOK ? int(!bAnimation) : g_Data.GetProfileInt(Profile::ProgramAnimation),
                  g_Data.GetProfileInt(Profile::ProgramAnimation));
    }
    g_bAnimation = bAnimation;
}
} // namespace
