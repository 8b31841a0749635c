// The main window: construction, the three start-up steps, help, cursors and the close of the window.
#include "Src/Trevix/OrvaneDlg.h"

#include <cctype>
#include <cstdio>

#include <wx/bitmap.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/RenderWindow/Core/AnimationSprite.h"
#include "Lib/RenderWindow/Core/PopupSprite.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/DataView/HelpLoaderThread.h"
#include "Lib/RenderWindow/Dialog/DialogStringInput.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/NativeNotice.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Dialogs/Batch/AskImageSizeTypeDlg.h"
#include "Src/Dialogs/Batch/BatchDlg.h"
#include "Src/Dialogs/Filters/SelColorDlg.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/Framework/SStringDialog.h"
#include "Src/Mask/Pages/MaskPage.h"
#include "Src/Net/TaskUploadList.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/AfterExtractionDialogs.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/FolderWatch.h"
#include "Src/Trevix/Launcher.h"
#include "Src/Trevix/MainWatchSwitch.h"
#include "Src/Trevix/MenuImage.h"
#include "Src/Trevix/Tools/Selection/ColorRangeTool.h"

namespace
{
// The publisher's pages the string table names ("homesite", "productpage", "feedbackpage", "twitter").
const wchar_t* const PUBLISHER_PAGE = L"https://trevix.example.com/";
const wchar_t* const DEFAULT_TITLE = L"Trevix 8 professional";
const wchar_t* const NO_TEMP_SPACE_TEXT = L"Not enough disk space to store temp files";
const wchar_t* const MANUAL_OPEN_FAILED_TEXT = L"Shell Execute returns error.";
// The HTML manual shipped beside the program, opened when no manual of the chosen language lies there.
const wchar_t* const SHIPPED_MANUAL = L"manual/index.html";
// Creation rectangle of the top-level sprites; ResizeChild gives them their places.
const wxRect CHILD_CREATE_RECT(0, 0, 100, 100);

COrvaneDlg::FreeSpaceProvider& FreeSpace()
{
    static COrvaneDlg::FreeSpaceProvider s_provider;
    return s_provider;
}

COrvaneDlg::QuestionHandler& Question()
{
    static COrvaneDlg::QuestionHandler s_handler;
    return s_handler;
}

// The program's message box; a native box with the same buttons when the box's layout or pictures are missing, so
// a question is never lost. Returns the pressed button's id.
int AskThroughMessageBox(const wxString& szText, int nIcon, int nButtons)
{
    // Through the dialog framework's box, which logs the question and its answer.
    const int nAnswer = ShowDialogMessage(szText.ToStdWstring(), nIcon, nButtons, /*bCheck=*/false);
    if (nAnswer > 0)
        return nAnswer;
    if (nButtons == IEditPageHost::BUTTONS_OK)
    {
        ShowNativeNotice(szText);
        return IEditPageHost::ANSWER_OK;
    }
    long nStyle = wxYES_NO | wxICON_QUESTION;
    if (nButtons == IEditPageHost::BUTTONS_YES_NO_CANCEL)
        nStyle |= wxCANCEL;
    wxMessageDialog box(nullptr, szText, wxS("Message"), nStyle);
    switch (box.ShowModal())
    {
    case wxID_YES:
        return IEditPageHost::ANSWER_YES;
    case wxID_NO:
        return IEditPageHost::ANSWER_NO;
    default:
        return IEditPageHost::ANSWER_CANCEL;
    }
}

int64_t SystemFreeSpace(const wxString& szFolder)
{
    wxDiskspaceSize_t nFree = 0;
    if (!wxGetDiskSpace(szFolder, nullptr, &nFree))
        return -1;
    return static_cast<int64_t>(nFree.GetValue());
}

// A language name that may become part of a file name: letters, digits, spaces, '-' and '_' only.
bool IsPlainLanguageName(const wxString& szName)
{
    if (szName.empty())
        return false;
    for (wxUniChar ch : szName)
    {
        const wxUniChar::value_type c = ch.GetValue();
        if (!(wxIsalnum(ch) || c == ' ' || c == '-' || c == '_'))
            return false;
    }
    return true;
}
} // namespace

COrvaneDlg::COrvaneDlg(int nStartMode, const wxString& szInputPath, const wxString& szOpenPath, wxWindow* pParent,
                       std::unique_ptr<CPageFactory> pFactory)
    : CRenderWindow(pParent, wxEmptyString, wxDefaultPosition, wxSize(MIN_WIDTH, MIN_HEIGHT),
                    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxS("dialog")),
      m_szInputPath(szInputPath), m_nStartMode(nStartMode), m_szOpenPath(szOpenPath), m_MainTabFrame(this),
      m_StartupTimer(this, STARTUP_TIMER_ID), m_pFactory(pFactory ? std::move(pFactory) : std::make_unique<CPageFactory>()),
      m_ProfileStore(g_Data),
      m_pAfterExtraction(std::make_unique<CAfterExtractionDialogs>(
          [this](const wxString& szText) { AskUser(szText, 0, BUTTONS_OK); })),
      m_pUploads(std::make_unique<CTaskUploadList>())
{
    CTaskUploadList::Install(m_pUploads.get());
    SetSchemeName(g_Data.m_szSkinName);
    m_Localize.SetProfileStore(&m_ProfileStore);
    m_pFactory->SetWindow(this);
    Bind(wxEVT_TIMER, &COrvaneDlg::OnTimer, this, STARTUP_TIMER_ID);
    Bind(wxEVT_CLOSE_WINDOW, &COrvaneDlg::OnCloseRequest, this);
    Bind(WM_SPM_BTNCLICKED, &COrvaneDlg::OnBtnClicked, this);
    Bind(wxEVT_HELP, &COrvaneDlg::OnHelpInfo, this);
}

COrvaneDlg::~COrvaneDlg()
{
    m_StartupTimer.Stop();
    ReleaseResources();
}

void COrvaneDlg::ReleaseResources()
{
    if (m_bReleased)
        return;
    m_bReleased = true;
    SetDialogMessageBox(nullptr);
    SetDialogStringInput(nullptr);
    if (CAlgorithmDialog::GetHost() == this)
        CAlgorithmDialog::SetHost(nullptr);
    if (CMaskPage::GetHost() == this)
        CMaskPage::SetHost(nullptr);
    if (m_pWatchSwitch && GetFolderWatchSwitch() == m_pWatchSwitch.get())
        SetFolderWatchSwitch(nullptr);
    RegisterSchemeBatchDialog(nullptr);
    RegisterImageSizeQuestion(nullptr);
    CColorRangeTool::RegisterDialog(nullptr);
    // Every registered thread ends before the sprites they draw or post to go; so does every task upload, which
    // touches nothing of the program once stopping has begun.
    SetClosing(true);
    StopRegisteredThreads();
    if (CTaskUploadList::GetInstalled() == m_pUploads.get())
        CTaskUploadList::Install(nullptr);
    m_pUploads->StopAll();
    DeleteHelpLoaders();
    m_pWorker.reset();
    m_pScanThread.reset();
    m_pWatch.reset();
    // The album page is deleted with the tab frame's children (it is marked so).
    m_MainTabFrame.Free(true);
    m_btnHelp.Free(true);
    m_pAlbumPage = nullptr;
    g_MenuImage.Free();
}

bool COrvaneDlg::Create()
{
    AddThreadStarter([](CRenderWindow& window) { return CreateHelpLoaders(&window); });
    return CRenderWindow::Create();
}

void COrvaneDlg::SetFreeSpaceProvider(FreeSpaceProvider provider)
{
    FreeSpace() = std::move(provider);
}

void COrvaneDlg::Log(const wchar_t* pszText)
{
    g_App.WriteLog(pszText);
}

// ==================================================================== first step

bool COrvaneDlg::HasTempSpace() const
{
    wxString szFolder = g_Data.GetFolder();
    if (szFolder.empty())
        szFolder = wxFileName::GetTempDir();
    const int64_t nFree = FreeSpace() ? FreeSpace()(szFolder) : SystemFreeSpace(szFolder);
    return nFree >= MIN_FREE_TEMP_BYTES;
}

void COrvaneDlg::OnInitDialog()
{
    g_Data.SetLangugeFromInstallationFlag();
    m_Localize.TryTranslate();
    // Refused input in dialogs is told through the program's message box; a slider's typed value is asked for in
    // the program's string input dialog.
    SetDialogMessageBox(&HalvicMessageBox);
    SetDialogStringInput(&GetStringFromUser);
    // The filter dialogs and the progress box work on the current editor page's document.
    CAlgorithmDialog::SetHost(this);
    CMaskPage::SetHost(this);
    // The batch turns the folder watcher off while it writes into watched folders.
    m_pWatchSwitch = std::make_unique<CMainWatchSwitch>(*this);
    SetFolderWatchSwitch(m_pWatchSwitch.get());
    // The history's scheme flow runs its scheme through the batch dialog.
    RegisterSchemeBatchDialog(&NewSchemeBatchDialog);
    // It asks how a recorded image-size step resizes the other photos of the scheme.
    RegisterImageSizeQuestion(&AskImageSizeTypeInDialog);
    // The colour-range tool runs the colour range selection dialog.
    CColorRangeTool::RegisterDialog([] { return std::make_unique<CSelColorDlg>(); }, CSelColorDlg::LAYOUT_NAME);

    if (!HasTempSpace())
    {
        ShowNativeNotice(NO_TEMP_SPACE_TEXT);
        Close(true);
        return;
    }
    if (!CreateOtherChilds())
    {
        Log(L"Error on CreateOtherChilds");
        ShowNativeNotice(Str("errinit"));
        Close(true);
        return;
    }
    Log(L"Main Window inited, childs created.");

    const wxSize sizeClient = GetClientSize();
    const double dScale = GetDisplayScale();
    ResizeChild(static_cast<int>(sizeClient.x / dScale), static_cast<int>(sizeClient.y / dScale));
    m_pFocusHolder = FindWindow(FOCUS_HOLDER_ID);
    MoveFocusPos(wxPoint(-10, -10));
    if (m_pAlbumPage)
        m_MainTabFrame.SetCurPage(m_pAlbumPage, false);
    SetWindowIcon();
    m_StartupTimer.Start(STARTUP_TIMER_MS);
    SetReady();
    AddStringTableEntries();
    SetTitle(Str("title"));
    g_bAnimation = g_Data.GetProfileInt(Profile::ProgramAnimation) != 0;
    CRenderWindow::OnInitDialog();
}

bool COrvaneDlg::CreateOtherChilds()
{
    if (!m_MainTabFrame.Create(nullptr, this, MAIN_TAB_FRAME_ID, CHILD_CREATE_RECT, MAIN_TAB_FRAME_Z_ORDER))
        return false;
    AddTopSprite(&m_MainTabFrame);

    if (m_nStartMode != 0 && m_nStartMode != 10)
    {
        m_MainTabFrame.RemoveAlbumPageButton();
    }
    else
    {
        // A build without the album starts without its page, and the tab frame without its Go-Album button.
        m_pAlbumPage = m_pFactory->CreateAlbumPage(Str("Album"));
        if (!m_pAlbumPage)
        {
            m_MainTabFrame.RemoveAlbumPageButton();
        }
        else
        {
            m_pAlbumPage->m_bAutoDelete = true;
            if (m_MainTabFrame.AddPage(m_pAlbumPage) < 0)
            {
                delete m_pAlbumPage;
                m_pAlbumPage = nullptr;
                return false;
            }
        }
    }

    if (!m_btnHelp.Create(nullptr, this, HELP_BUTTON_ID, CHILD_CREATE_RECT, HELP_BUTTON_Z_ORDER, Str("btnHelp"),
                          L"help.png", false))
        return false;
    AddTopSprite(&m_btnHelp);
    // Greyed where the manual cannot be opened: none beside the program, or no program of the desktop to open it.
    if (FindManual(g_Data.m_szAppPath, m_Localize.m_szLanguage).empty() || !CanLaunchDocuments())
    {
        m_btnHelp.EnableButton(false);
        Log(L"Help greyed: no manual beside the program or no program to open it (xdg-open, gio).");
    }
    return true;
}

void COrvaneDlg::ResizeChild(int nWidth, int nHeight)
{
    CRenderLock lock(this);
    CRenderWindow::ResizeChild(nWidth, nHeight);
    // Before CreateOtherChilds the window's own size changes come here too: only created sprites are placed.
    if (m_MainTabFrame.m_nMemID)
        m_MainTabFrame.MoveSprite(TAB_FRAME_X, TAB_FRAME_Y, nWidth - 2 * TAB_FRAME_X, nHeight - TAB_FRAME_Y - TAB_FRAME_X);
    if (m_btnHelp.m_nMemID)
        m_btnHelp.MoveSprite(nWidth - HELP_BUTTON_RIGHT, 0, HELP_BUTTON_WIDTH, HELP_BUTTON_HEIGHT);
}

void COrvaneDlg::MoveFocusPos(wxPoint pt)
{
    if (m_pFocusHolder)
        m_pFocusHolder->Move(pt);
}

void COrvaneDlg::SetWindowIcon()
{
    const wxString szPath = g_App.m_BasicRes.GetResourcePath(wxString::Format(wxS("%s.ico"), wxS("Trevix")).ToStdWstring());
    if (!wxFileExists(szPath))
        return;
    wxImage image;
    if (!image.LoadFile(szPath, wxBITMAP_TYPE_ANY) || !image.IsOk())
        return;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    SetIcon(icon);
}

void COrvaneDlg::AddStringTableEntries()
{
    CStringTab& table = g_App.m_StringTab;
    for (const wchar_t* pszKey : {L"homesite", L"productpage", L"feedbackpage", L"twitter"})
        table.AddString(pszKey, PUBLISHER_PAGE);
    table.AddString(L"helppage", L"Trevix.pdf");
    if (!table.HaveString(L"title"))
        table.AddString(L"title", DEFAULT_TITLE);
    table.Sort();
}

// ==================================================================== start-up ticks

void COrvaneDlg::OnTimer(wxTimerEvent& /*evt*/)
{
    const int nTick = ++m_nTicks;
    if (nTick == 1)
        OnEventLoopEnter(wxEventLoopBase::GetActive());
    QueueSecondStepWhenDue();
    if (nTick == STARTUP_LAST_TICK)
    {
        const std::vector<CPopupSprite*> rgPopups = GetPopups();
        CPopupSprite* pTop = GetTopPopup();
        if (!rgPopups.empty() && pTop && (pTop->m_nClassID & SPRITE_KIND_ABOUT))
            pTop->RequestClose();
        m_StartupTimer.Stop();
    }
}

void COrvaneDlg::QueueSecondStepWhenDue()
{
    if (m_bSecondStepQueued || m_nTicks < 1 || (!m_bFirstFramePainted && m_nTicks < SECOND_STEP_LATEST_TICK))
        return;
    m_bSecondStepQueued = true;
    // The second step runs from the event queue, not inside the timer's handler: GTK does not call a timer's handler
    // again while it runs, so a modal loop inside the step (a question) would otherwise stop the later ticks.
    // Queued, the step lets the timer go on ticking in such a loop, up to the tenth tick.
    CallAfter([this] {
        if (!InitOtherData())
            Close(true);
    });
}

bool COrvaneDlg::InitOtherData()
{
    ++m_nInitOtherDataRuns;
    if (m_pAlbumPage)
    {
        if (!m_pFactory->StartAlbum(m_pAlbumPage, *this))
            return false;
        Log(L"Album Init OK");
    }
    StartPhotoScan();

    if (!g_AThread)
    {
        auto pWorker = std::make_unique<CAlgorithmThread>(this);
        if (!pWorker->Start())
            return false;
        m_pWorker = std::move(pWorker);
        g_AThread = m_pWorker.get();
    }

    InitImageCore();
    Log(L"Image Core Init OK");

    g_MenuImage.Free();
    if (!g_MenuImage.Create(g_App.m_BasicRes.GetSkinPath(L"menuicon.png").c_str(), MENU_ICON_CELL))
        return false;
    Log(L"Menu Init OK");

    if (!m_pFactory->CreateTools())
        return false;
    Log(L"Tools Init OK");

    if (m_nStartMode == 1)
        m_pFactory->OnEditPlugin(m_szInputPath);
    else if (m_nStartMode == 2 || m_nStartMode == 3)
        m_pFactory->OnMaskPlugin(m_szInputPath, m_nStartMode);
    m_pFactory->CheckCrashFlags();

    if (!m_szOpenPath.empty())
        DevelopFile(m_szOpenPath);
    ReportEditPages();
    return true;
}

void COrvaneDlg::StartPhotoScan()
{
    if ((m_nStartMode != 0 && m_nStartMode != 10) || m_pScanThread)
        return;
    // The album page hears when the pass ended; without one nobody does.
    auto pScan = std::make_unique<CPhotoScanThread>(m_pAlbumPage, this, &g_PhotoDB);
    if (pScan->Start())
        m_pScanThread = std::move(pScan);
}

void COrvaneDlg::ReportEditPages()
{
    int nPages = 0;
    for (int i = 0; i < m_MainTabFrame.GetPageCount(); ++i)
        nPages += CSMainTabFrame::IsEditPage(m_MainTabFrame.GetPage(i)) ? 1 : 0;
    CSTabPage* pCurrent = m_MainTabFrame.GetCurPage();
    if (!CSMainTabFrame::IsEditPage(pCurrent))
    {
        g_App.WriteLog(wxString::Format(wxS("Editor pages: %d"), nPages));
        return;
    }
    auto* pPage = static_cast<CSEditPage*>(pCurrent);
    const wxRect rc = pPage->GetView().ClientToTop(pPage->GetView().m_rectPicture);
    g_App.WriteLog(wxString::Format(wxS("Editor pages: %d, side panels %d, picture %d %d %d %d"), nPages,
                                    static_cast<int>(pPage->GetFrames().GetPages().size()), rc.x, rc.y, rc.width,
                                    rc.height));
}

// ==================================================================== pages

bool COrvaneDlg::OnClosePage(CSTabPage* pPage)
{
    // The editor pages ask their own questions; a matting page asked its own before it asks to be closed, and puts
    // its tool down and waits for its run here.
    if (!pPage || !(CSMainTabFrame::IsEditPage(pPage) || CSMainTabFrame::IsMaskPage(pPage)))
        return false;
    if (CSMainTabFrame::IsEditPage(pPage) && !static_cast<CSEditPage*>(pPage)->OnClose())
        return false;
    if (CMaskPage* pMaskPage = dynamic_cast<CMaskPage*>(pPage))
        pMaskPage->OnClose();
    m_MainTabFrame.RemovePage(pPage);
    for (CMessageSprite* pCapture : GetMouseCaptures())
        ReleaseMouseCaptureSprite(pCapture);
    Focus(nullptr, false);
    pPage->Free(true);
    delete pPage;
    ResetUpdate();
    return true;
}

// ==================================================================== editor pages' requests

void COrvaneDlg::SetQuestionHandler(QuestionHandler handler)
{
    Question() = std::move(handler);
}

int COrvaneDlg::AskUser(const wxString& szText, int nIcon, int nButtons)
{
    if (Question())
        return Question()(szText, nIcon, nButtons);
    return AskThroughMessageBox(szText, nIcon, nButtons);
}

CSEditPage* COrvaneDlg::GetCurEditPage()
{
    CSTabPage* pPage = m_MainTabFrame.GetCurPage();
    return CSMainTabFrame::IsEditPage(pPage) ? static_cast<CSEditPage*>(pPage) : nullptr;
}

COVDoc* COrvaneDlg::GetCurEditingDoc()
{
    CSEditPage* pPage = GetCurEditPage();
    return pPage ? &pPage->GetDoc() : nullptr;
}

COVHistory* COrvaneDlg::GetCurHistory()
{
    CSEditPage* pPage = GetCurEditPage();
    return pPage ? &pPage->GetHistory() : nullptr;
}

wxRect COrvaneDlg::GetWorkArea()
{
    return m_MainTabFrame.m_rectInParent;
}

bool COrvaneDlg::RecoverFromMaskList(CChannel8* pOut, int nWidth, int nHeight, SEL_MASK* pMask)
{
    return ::RecoverFromMaskList(pOut, nWidth, nHeight, pMask);
}

void COrvaneDlg::SaveSelectionAsMask(const wchar_t* pszName)
{
    if (CSEditPage* pPage = GetCurEditPage())
        pPage->GetMaskPage().AddMaskWithName(pszName);
}

void COrvaneDlg::ResetTool()
{
    if (CSEditPage* pPage = GetCurEditPage())
        pPage->GetToolPage().SelectTool(nullptr);
}

void COrvaneDlg::ShowPage(CSTabPage* pPage)
{
    m_MainTabFrame.SetCurPage(pPage, false);
}

const CHalvicImage8* COrvaneDlg::GetPagePreview(CSTabPage* /*pPage*/)
{
    return nullptr;
}

// ==================================================================== buttons, help, cursors

void COrvaneDlg::OnBtnClicked(wxCommandEvent& evt)
{
    if (static_cast<unsigned int>(evt.GetInt()) != HELP_BUTTON_ID)
        return;
    wxHelpEvent help(wxEVT_HELP, GetId(), wxDefaultPosition, wxHelpEvent::Origin_Unknown);
    help.SetEventObject(this);
    GetEventHandler()->ProcessEvent(help);
}

wxString COrvaneDlg::ManualPath(const wxString& szProgramFolder, const wxString& szLanguage)
{
    wxString szFolder = szProgramFolder;
    if (!szFolder.empty() && szFolder.Last() == '/')
        szFolder.RemoveLast();
    if (!IsPlainLanguageName(szLanguage) || szLanguage.IsSameAs(wxS("English"), false))
        return szFolder + wxS("/Trevix 8_Pro_User_Manual .pdf");
    if (szLanguage.IsSameAs(wxS("Deutsch"), false))
        return szFolder + wxS("/Trevix 8 pro.pdf");
    return szFolder + wxS("/Trevix5Pro_") + szLanguage + wxS(".pdf");
}

wxString COrvaneDlg::FindManual(const wxString& szProgramFolder, const wxString& szLanguage)
{
    const wxString szLanguageManual = ManualPath(szProgramFolder, szLanguage);
    if (wxFileName::FileExists(szLanguageManual))
        return szLanguageManual;
    wxString szFolder = szProgramFolder;
    if (!szFolder.empty() && szFolder.Last() == '/')
        szFolder.RemoveLast();
    const wxString szShipped = szFolder + wxS("/") + SHIPPED_MANUAL;
    return wxFileName::FileExists(szShipped) ? szShipped : wxString();
}

void COrvaneDlg::OnHelpInfo(wxHelpEvent& /*evt*/)
{
    const wxString szManual = FindManual(g_Data.m_szAppPath, m_Localize.m_szLanguage);
    if (szManual.empty() || !LaunchDefaultApplication(szManual))
        ShowNativeNotice(MANUAL_OPEN_FAILED_TEXT);
}


// ==================================================================== first painted frame

void COrvaneDlg::OnFirstPaint()
{
    m_bFirstFramePainted = true;
    g_App.WriteLog(wxString::Format(wxS("First frame painted: start mode %d"), m_nStartMode));
    QueueSecondStepWhenDue();
}

// ==================================================================== close

void COrvaneDlg::OnCloseRequest(wxCloseEvent& evt)
{
    const bool bPluginMode = m_nStartMode >= 1 && m_nStartMode <= 3;
    // A user's request while the album's pop-up preview shows only hides the preview; the plug-in modes close at once.
    if (evt.CanVeto() && !bPluginMode && m_pAlbumPage && m_pFactory->HideAlbumPreview(m_pAlbumPage))
    {
        evt.Veto();
        return;
    }
    if (evt.CanVeto())
    {
        // A user's request waits while a popup (menu, dialog, message) is open.
        if (GetTopPopup())
        {
            evt.Veto();
            return;
        }
        // A box that cannot be shown (-1) lets the close go on.
        if (AskUser(Str("closeProgram"), ICON_QUESTION, BUTTONS_YES_NO) == ANSWER_NO)
        {
            evt.Veto();
            return;
        }
        // The host plug-in modes end without asking the pages. Every other mode asks them, so a photo opened from
        // the command line is not closed with unsaved work.
        if (!bPluginMode && !CloseAllPages())
        {
            evt.Veto();
            return;
        }
    }
    if (!m_szStatusFile.empty())
    {
        std::string szNarrow;
        WideToMultiByte(m_szStatusFile.c_str(), szNarrow);
        std::remove(szNarrow.c_str());
        m_StatusWriter.Forget();
    }
    OnDestroy(evt);
}

bool COrvaneDlg::CloseAllPages()
{
    std::vector<CSTabPage*> rgPages;
    for (int i = 0; i < m_MainTabFrame.GetPageCount(); ++i)
    {
        CSTabPage* pPage = m_MainTabFrame.GetPage(i);
        if (CSMainTabFrame::IsEditPage(pPage) || CSMainTabFrame::IsMaskPage(pPage))
            rgPages.push_back(pPage);
    }
    for (auto it = rgPages.rbegin(); it != rgPages.rend(); ++it)
    {
        m_MainTabFrame.SetCurPage(*it, false);
        if (!OnClosePage(*it))
            return false;
    }
    return true;
}

void COrvaneDlg::OnDestroy(wxCloseEvent& evt)
{
    m_StartupTimer.Stop();
    m_pFactory->FreeTools();
    // The photo index is saved only after a complete scan: an interrupted one would drop the photos it had not
    // reached yet.
    const int nScanState = m_pScanThread && m_pScanThread->IsFinished() ? m_pScanThread->GetState() : -1;
    if (nScanState == CPhotoScanThread::STATE_DONE || nScanState == CPhotoScanThread::STATE_NOT_SAVED)
    {
        g_PhotoDB.Maintance();
        if (!g_PhotoDB.SaveToFile())
            AskUser(Str("albumIndexNotSaved"), ICON_ERROR, BUTTONS_OK);
    }
    // The render window's close stops every registered thread (render thread, worker, loaders, scan thread) and
    // destroys the window; the objects of the threads this window started go after it.
    CRenderWindow::OnClose(evt);
    ReleaseResources();
}
