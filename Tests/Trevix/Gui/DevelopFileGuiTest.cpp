// Opening photos, documents and projects through the main window on a real X display: the same file switches to its
// page (letter case counts on this system), titles (file name cut to the field, "Unknown"), the plug-in marker only
// in the host plug-in modes 1-3, the start actions only in start mode 0, the first history step "hisopen" (a whole
// document record), refused documents, and project files: a golden file opens with its metadata block, a file with
// flag 0 opens without one, a damaged or missing file opens nothing and says so.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <wx/timer.h>
#include <wx/filename.h>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Filters/FilmFilter.h"
#include "Src/Dialogs/General/WizardDlg.h"
#include "Src/Settings/CrashStatusFile.h"
#include "Src/Trevix/Edit/Page/EditPageOpener.h"
#include "Tests/Common/Golden.h"
#include "Tests/Trevix/Gui/ShellWindowFixture.h"

namespace fs = std::filesystem;

namespace
{
using Bytes = std::vector<uint8_t>;

class DevelopFileGui : public ShellWindowFixture
{
};

TEST_F(DevelopFileGui, SamePathSwitchesOtherPathsOpenNewPages)
{
    COrvaneDlg* pWindow = Open(10);
    ASSERT_TRUE(pWindow);
    const std::string szPhoto = Photo("beach.png");
    ASSERT_TRUE(pWindow->DevelopFile(szPhoto, EDIT_OPEN_PHOTO, nullptr, 0));
    ASSERT_EQ(1u, EditPages().size());
    CSEditPage* pFirst = EditPages()[0];
    EXPECT_EQ(std::wstring(L"beach.png"), pFirst->GetName());
    const COVHistory& history = pFirst->GetHistory();
    ASSERT_EQ(1u, history.m_rgHeads.size());
    EXPECT_EQ(std::wstring(Str("hisopen")), history.m_rgHeads[0].szName);
    EXPECT_EQ(HIS_TYPE_DOCUMENT, history.m_rgHeads[0].nType);

    const std::string szOther = Photo("other.png");
    ASSERT_TRUE(pWindow->DevelopFile(szOther, EDIT_OPEN_PHOTO, nullptr, 0));
    ASSERT_EQ(2u, EditPages().size());
    // The same file again, also written with "." and "..": its page becomes current, nothing opens.
    const std::string szRoundabout = m_dir.Path() + "/./sub/../beach.png";
    fs::create_directory(m_dir.File("sub"));
    ASSERT_TRUE(pWindow->DevelopFile(szRoundabout, EDIT_OPEN_PHOTO, nullptr, 0));
    EXPECT_EQ(2u, EditPages().size());
    EXPECT_EQ(pFirst, pWindow->GetMainTabFrame().GetCurPage());
    // Another file whose name differs only in letter case is another photo here.
    fs::copy_file(szPhoto, m_dir.File("BEACH.png"));
    ASSERT_TRUE(pWindow->DevelopFile(m_dir.File("BEACH.png"), EDIT_OPEN_PHOTO, nullptr, 0));
    EXPECT_EQ(3u, EditPages().size());
    // A ready document always opens a new page, also for a path that is open. The document is the one on screen:
    // a hidden page keeps its own in its memory file.
    ASSERT_TRUE(pWindow->GetMainTabFrame().SetCurPage(pFirst, false));
    const uint32_t nWidth = pFirst->GetDoc().GetLayer(0)->m_Bmp.m_nWidth;
    ASSERT_TRUE(pWindow->DevelopFile(szPhoto, EDIT_OPEN_DOCUMENT, &pFirst->GetDoc(), 0));
    EXPECT_EQ(4u, EditPages().size());
    EXPECT_EQ(nWidth, EditPages()[3]->GetDoc().GetLayer(0)->m_Bmp.m_nWidth);
    EXPECT_TRUE(m_rgQuestions.empty());
}

TEST_F(DevelopFileGui, TitlesAndRefusedDocuments)
{
    COrvaneDlg* pWindow = Open(10);
    ASSERT_TRUE(pWindow);
    const std::string szLong = Photo("a-very-long-name-for-a-holiday-photo.png"); // 40 characters
    ASSERT_TRUE(pWindow->DevelopFile(szLong, EDIT_OPEN_PHOTO, nullptr, 0));
    EXPECT_EQ(std::wstring(L"a-very-long-name-for-a-holida.."), EditPages().back()->GetName());
    const std::string szThirty = Photo("name-of-exactly-thirty-cha.png"); // 30 characters stay whole
    ASSERT_TRUE(pWindow->DevelopFile(szThirty, EDIT_OPEN_PHOTO, nullptr, 0));
    EXPECT_EQ(std::wstring(L"name-of-exactly-thirty-cha.png"), EditPages().back()->GetName());
    const std::string szThirtyOne = Photo("name-of-exactly-thirty-char.png");
    ASSERT_TRUE(pWindow->DevelopFile(szThirtyOne, EDIT_OPEN_PHOTO, nullptr, 0));
    EXPECT_EQ(std::wstring(L"name-of-exactly-thirty-char.p.."), EditPages().back()->GetName());

    COVDoc doc;
    ASSERT_TRUE(doc.DuplicateFrom(&EditPages()[0]->GetDoc()));
    ASSERT_TRUE(pWindow->DevelopFile(wxString(), EDIT_OPEN_DOCUMENT, &doc, 0));
    EXPECT_EQ(std::wstring(Str("Unknown")), EditPages().back()->GetName());
    EXPECT_EQ(4u, EditPages().size());

    // Nothing to copy, and a photo that does not load: no page, the user is told.
    EXPECT_FALSE(pWindow->DevelopFile(szLong, EDIT_OPEN_DOCUMENT, nullptr, 0));
    EXPECT_FALSE(pWindow->DevelopFile(m_dir.File("missing.png"), EDIT_OPEN_PHOTO, nullptr, 0));
    EXPECT_EQ(4u, EditPages().size());
    // The photo that does not load is named, with the reason.
    ASSERT_EQ(2u, m_rgTold.size());
    EXPECT_EQ(Str("unexpect"), m_rgTold[0]);
    EXPECT_TRUE(m_rgTold[1].StartsWith(Str("Cannotopenfile")) && m_rgTold[1].Contains(wxS("missing.png"))) << m_rgTold[1];
}

TEST_F(DevelopFileGui, PluginMarkerAndStartActionsFollowTheStartMode)
{
    struct
    {
        int nMode;
        bool bPluginPage;
        bool bStartAction;
    } const rgCases[] = {{0, false, true}, {1, true, false}, {2, true, false}, {3, true, false},
                         {4, false, false}, {5, false, false}, {10, false, false}};
    const std::string szPhoto = Photo("street.png");
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nMode);
        COrvaneDlg* pWindow = Open(c.nMode);
        ASSERT_TRUE(pWindow);
        // Action 3: in/out extraction starting with the outside-stroke tool.
        ASSERT_TRUE(pWindow->DevelopFile(szPhoto, EDIT_OPEN_PHOTO, nullptr, COrvaneDlg::START_ACTION_IN_OUT_OUTSIDE));
        ASSERT_EQ(1u, EditPages().size());
        EXPECT_EQ(c.bPluginPage, EditPages()[0]->m_bPluginPage);
        EXPECT_EQ(c.bStartAction ? 1 : 0, EditPages()[0]->m_nInOutMode);
        // Only start mode 0 keeps the crash-recovery file.
        EXPECT_EQ(c.nMode == 0, Exists(StatusFile()));
        if (c.nMode == 0)
        {
            // Action 2 starts the plain in/out extraction; a recovered document runs no action.
            ASSERT_TRUE(pWindow->DevelopFile(szPhoto, EDIT_OPEN_DOCUMENT, &EditPages()[0]->GetDoc(),
                                             COrvaneDlg::START_ACTION_IN_OUT));
            EXPECT_EQ(0, EditPages()[1]->m_nInOutMode);
            ASSERT_TRUE(pWindow->DevelopFile(szPhoto, EDIT_OPEN_RECOVERED, &EditPages()[0]->GetDoc(),
                                             COrvaneDlg::START_ACTION_IN_OUT_OUTSIDE));
            EXPECT_EQ(0, EditPages()[2]->m_nInOutMode);
        }
        CloseWindow();
    }
}

// The start dialogs (photo-fix wizards and film dialogs) that opened during an opening, and how many of them opened
// while the opening itself still ran (the caller, a drop's source among them, waited for the user).
struct START_DIALOGS
{
    int nWizards = 0;
    int nFilms = 0;
    int nInside = 0;
};

// Runs fnOpen, then lets the window's events run a while, and answers every start dialog that opens with Cancel,
// looking for one on a timer (a call queued again from itself would keep the event loop busy with it); fnOnFilm runs
// when a film dialog is seen, before it is answered. A start dialog comes as a command posted to the new page, so it
// opens once the opening has returned.
START_DIALOGS StartDialogsDuring(COrvaneDlg& window, const std::function<void()>& fnOpen,
                                 const std::function<void()>& fnOnFilm = {})
{
    constexpr int LOOK_MS = 10;
    // Long enough for the posted command to arrive; a dialog that came is waited out at once.
    constexpr int SETTLE_MS = 1500;
    START_DIALOGS seen;
    bool bInside = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* pDialog = dynamic_cast<CDialogSprite*>(window.GetTopPopup());
        if (!pDialog || pDialog->IsNeedClose())
            return;
        if (dynamic_cast<CWizardDlg*>(pDialog))
            ++seen.nWizards;
        else if (dynamic_cast<CFilmFilter*>(pDialog))
        {
            ++seen.nFilms;
            if (fnOnFilm)
                fnOnFilm();
        }
        else
            return;
        seen.nInside += bInside ? 1 : 0;
        wxSharedPtr<SPRITE_MES> pClick(new SPRITE_MES);
        pClick->nMessage = MSG_BUTTON_CLICKED;
        pClick->wParam = CDialogSprite::ID_CANCEL;
        pDialog->ProcessMessage(pClick);
    });
    timer.Start(LOOK_MS);
    bInside = true;
    fnOpen();
    bInside = false;
    CTestRenderWindow::PumpUntil([&] { return seen.nWizards + seen.nFilms > 0 && !window.GetTopPopup(); },
                                 SETTLE_MS);
    timer.Stop();
    return seen;
}

// The photo-fix wizards that opened during fnOpen; no other start dialog, and none inside the opening.
int WizardsDuring(COrvaneDlg& window, const std::function<void()>& fnOpen)
{
    const START_DIALOGS seen = StartDialogsDuring(window, fnOpen);
    EXPECT_EQ(0, seen.nFilms);
    EXPECT_EQ(0, seen.nInside) << "the wizard waited for the user inside the opening";
    return seen.nWizards;
}

TEST_F(DevelopFileGui, TheWizardFollowsAPhotoOpenedInStartModeZeroWithTheSettingOn)
{
    const std::string szPhoto = Photo("lake.png");
    const struct
    {
        int nMode;
        int nAutoWizard;
        int nOpenMode;
        int nAction;
        int nWizards;
    } rgCases[] = {
        {0, 1, EDIT_OPEN_PHOTO, COrvaneDlg::START_ACTION_DEFAULT, 1},
        {0, 1, EDIT_OPEN_DOCUMENT, COrvaneDlg::START_ACTION_DEFAULT, 1}, // a project's document
        {0, 0, EDIT_OPEN_PHOTO, COrvaneDlg::START_ACTION_DEFAULT, 0},
        {0, 1, EDIT_OPEN_RECOVERED, COrvaneDlg::START_ACTION_DEFAULT, 0},
        {0, 1, EDIT_OPEN_PHOTO, COrvaneDlg::START_ACTION_IN_OUT, 0},
        {1, 1, EDIT_OPEN_PHOTO, COrvaneDlg::START_ACTION_DEFAULT, 0},
        {2, 1, EDIT_OPEN_PHOTO, COrvaneDlg::START_ACTION_DEFAULT, 0},
        {3, 1, EDIT_OPEN_PHOTO, COrvaneDlg::START_ACTION_DEFAULT, 0},
        {4, 1, EDIT_OPEN_PHOTO, COrvaneDlg::START_ACTION_DEFAULT, 0},
        {5, 1, EDIT_OPEN_PHOTO, COrvaneDlg::START_ACTION_DEFAULT, 0},
        {10, 1, EDIT_OPEN_PHOTO, COrvaneDlg::START_ACTION_DEFAULT, 0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << "mode " << c.nMode << ", setting " << c.nAutoWizard << ", open mode "
                                          << c.nOpenMode << ", action " << c.nAction);
        COrvaneDlg* pWindow = Open(c.nMode);
        ASSERT_TRUE(pWindow);
        ASSERT_TRUE(g_Data.WriteProfileInt(Profile::EditorAutoWizard, c.nAutoWizard));
        COVDoc doc;
        if (c.nOpenMode != EDIT_OPEN_PHOTO)
            ASSERT_NE(FLAT_LOAD_FAILED, doc.LoadFromFlatFile(wxString(szPhoto).wc_str()));
        bool bOpened = false;
        EXPECT_EQ(c.nWizards, WizardsDuring(*pWindow, [&] {
            bOpened = pWindow->DevelopFile(szPhoto, c.nOpenMode, c.nOpenMode == EDIT_OPEN_PHOTO ? nullptr : &doc,
                                           c.nAction);
        }));
        EXPECT_TRUE(bOpened);
        EXPECT_EQ(1u, EditPages().size()) << "the page stays open after the wizard";
        CloseWindow();
    }
}

// A camera raw file dropped onto the window with the film setting on: the drop returns (the program the file came
// from waits for its end) before the film dialog opens, and the crash-recovery file names the new page by then.
// With the setting off, or for another photo, the photo-fix wizard comes instead.
TEST_F(DevelopFileGui, TheFilmDialogFollowsADroppedRawFileAfterTheDropEnded)
{
    if (!TestEnv::HasCorpus())
        GTEST_SKIP() << "no corpus";
    const std::string szRaw = TestEnv::CorpusDir() + "/raw/digicam_corpus/Canon_PowerShot_G2_CRW_0304.CRW";
    const std::string szPhoto = Photo("lake.png");
    const struct
    {
        const std::string& szFile;
        int nFilmForRaw;
        int nFilms;
        int nWizards;
    } rgCases[] = {
        {szRaw, 1, 1, 0},
        {szRaw, 0, 0, 1},
        {szPhoto, 1, 0, 1},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.szFile << ", film setting " << c.nFilmForRaw);
        COrvaneDlg* pWindow = Open(0);
        ASSERT_TRUE(pWindow);
        ASSERT_TRUE(g_Data.WriteProfileInt(Profile::EditorAutoWizard, 1));
        ASSERT_TRUE(g_Data.WriteProfileInt(Profile::EditorFilmForRaw, c.nFilmForRaw));
        CSMainTabFrame& frame = pWindow->GetMainTabFrame();
        const wxPoint ptDrop =
            frame.ClientToTop(wxPoint(frame.m_rectInParent.width / 2, frame.m_rectInParent.height / 2));
        wxArrayString files;
        files.Add(wxString::FromUTF8(c.szFile));
        bool bDropped = false;
        bool bRecoveryNamedThePage = false;
        const START_DIALOGS seen = StartDialogsDuring(
            *pWindow, [&] { bDropped = pWindow->OnDropFiles(ptDrop, files); },
            [&] {
                const Bytes rg = ReadBytes(StatusFile());
                const std::vector<STATUS_PAGE> rgPages = ParseStatusBytes(rg.data(), rg.size());
                bRecoveryNamedThePage =
                    EditPages().size() == 1 && rgPages.size() == 1 &&
                    std::wstring(EditPages()[0]->GetHistory().m_szFileName) == rgPages[0].szUndoFile;
            });
        EXPECT_TRUE(bDropped);
        EXPECT_EQ(0, seen.nInside) << "a start dialog waited for the user inside the drop";
        EXPECT_EQ(c.nFilms, seen.nFilms);
        EXPECT_EQ(c.nWizards, seen.nWizards);
        if (c.nFilms > 0)
        {
            EXPECT_TRUE(bRecoveryNamedThePage) << "the crash-recovery file is written before the dialog opens";
        }
        EXPECT_EQ(1u, EditPages().size());
        CloseWindow();
    }
    ASSERT_TRUE(g_Data.WriteProfileInt(Profile::EditorFilmForRaw, 1));
}

// The golden project: flag 1, the golden document stream (three layers, "/home/user/photo.jpg") and a metadata
// block with a camera maker and an orientation.
Bytes ProjectBytes(uint32_t nFlag, bool bWithBlock)
{
    Bytes rg(4);
    StreamIo::PutU32(rg.data(), nFlag);
    const Bytes rgStream = Golden::ReadBytes(Golden::DataPath("Document/TwoLayersTextMaskSelection.ovstream"));
    rg.insert(rg.end(), rgStream.begin(), rgStream.end());
    if (bWithBlock)
    {
        CMetaData meta;
        auto pMaker = std::make_shared<CMetaDataItem>();
        pMaker->m_nTag = 271;
        pMaker->m_nFormat = 2;
        pMaker->m_nType = MetaTypeOfExifFormat(2);
        pMaker->SetValue(reinterpret_cast<const unsigned char*>("Halvic"), 7);
        meta.m_rgpItems = {pMaker};
        meta.UpdateExifFromMeta();
        FILE* pFile = std::tmpfile();
        EXPECT_TRUE(meta.Serialize(pFile, false));
        const long nSize = std::ftell(pFile);
        std::rewind(pFile);
        Bytes rgBlock(static_cast<size_t>(nSize));
        EXPECT_EQ(rgBlock.size(), std::fread(rgBlock.data(), 1, rgBlock.size(), pFile));
        std::fclose(pFile);
        rg.insert(rg.end(), rgBlock.begin(), rgBlock.end());
    }
    return rg;
}

TEST_F(DevelopFileGui, GoldenProjectOpensWithItsMetadata)
{
    const Bytes rgProject = ProjectBytes(1, true);
    ASSERT_TRUE(Golden::MatchesBytes("Trevix/ThreeLayers.ovoc", rgProject));
    const std::string szProject = m_dir.File("cut.ovoc");
    WriteBytes(szProject, Golden::ReadBytes(Golden::DataPath("Trevix/ThreeLayers.ovoc")));
    COrvaneDlg* pWindow = Open(10);
    ASSERT_TRUE(pWindow);
    EXPECT_TRUE(pWindow->LoadProject(szProject));
    ASSERT_EQ(1u, EditPages().size());
    CSEditPage& page = *EditPages()[0];
    // The page is titled after the photo the document came from, not after the project file.
    EXPECT_EQ(std::wstring(L"photo.jpg"), page.GetName());
    EXPECT_EQ(3, page.GetDoc().GetLayerCount());
    EXPECT_EQ(6, page.GetDoc().m_sizeCavas.width);
    ASSERT_EQ(1u, page.GetMetaData().m_rgpItems.size());
    EXPECT_EQ(271u, page.GetMetaData().m_rgpItems[0]->m_nTag);
    ASSERT_EQ(1u, page.GetHistory().m_rgHeads.size());
    EXPECT_TRUE(m_rgTold.empty());
}

TEST_F(DevelopFileGui, ProjectWithoutBlockOpensDamagedOrMissingOpensNothing)
{
    COrvaneDlg* pWindow = Open(10);
    ASSERT_TRUE(pWindow);
    const std::string szNoBlock = m_dir.File("plain.ovoc");
    WriteBytes(szNoBlock, ProjectBytes(0, false));
    EXPECT_TRUE(pWindow->LoadProject(szNoBlock)) << "a page opened, without a metadata block";
    ASSERT_EQ(1u, EditPages().size());
    EXPECT_TRUE(EditPages()[0]->GetMetaData().m_rgpItems.empty());

    // The stream cut in the middle, a file of four bytes, and no file: nothing opens, and the user is told.
    Bytes rgCut = ProjectBytes(1, true);
    rgCut.resize(rgCut.size() / 2);
    const std::string szCut = m_dir.File("cut.ovoc");
    WriteBytes(szCut, rgCut);
    const std::string szTiny = m_dir.File("tiny.ovoc");
    WriteBytes(szTiny, {1, 0, 0, 0});
    for (const std::string& szPath : {szCut, szTiny, m_dir.File("missing.ovoc")})
    {
        SCOPED_TRACE(szPath);
        m_rgTold.clear();
        EXPECT_FALSE(pWindow->LoadProject(szPath));
        EXPECT_EQ(1u, EditPages().size());
        // One message, naming the file.
        ASSERT_EQ(1u, m_rgTold.size());
        EXPECT_TRUE(m_rgTold[0].Contains(wxFileName(wxString(szPath)).GetFullName())) << m_rgTold[0];
    }
    m_rgTold.clear();
    // A block that follows a good stream but is broken: the whole file is refused before a page opens, and the
    // current page never gets the block.
    Bytes rgBadBlock = ProjectBytes(1, false);
    rgBadBlock.push_back(0xFF);
    const std::string szBadBlock = m_dir.File("badblock.ovoc");
    WriteBytes(szBadBlock, rgBadBlock);
    EXPECT_FALSE(pWindow->LoadProject(szBadBlock));
    EXPECT_EQ(1u, EditPages().size());
    EXPECT_TRUE(EditPages()[0]->GetMetaData().m_rgpItems.empty());
    EXPECT_EQ(1u, m_rgTold.size());
}
} // namespace
