// COrvaneDlg: the program's one top-level window, a render window hosting the whole sprite tree. It owns the main tab
// frame (with the album page and the editor and matting pages), the help button and the start-up timer, keeps the
// start mode and the two paths of the command line, and starts the program in three steps: OnInitDialog right after
// creation (language, free temp space, child sprites, icon, title, timer, render thread), the first tick of the
// start-up timer (InitOtherData: album, algorithm worker, image core tables, menu icons, tools, plug-in hand-over,
// crash recovery, the file to open) and the tenth tick, which closes an About popup still shown and ends the timer.
// The second step waits past the first tick for the first painted frame, so the window shows before that work runs;
// a window that has painted nothing by tick SECOND_STEP_LATEST_TICK runs it then.
// Pages, the tool set and the opening of files come through the page factory, so a part of the program that is not
// built yet leaves its page out instead of failing the start.
// While the program's log is on, the first painted frame ("First frame painted: start mode <n>") and the editor pages
// open once the start-up finished ("Editor pages: ...") are logged; the start-up tests and benchmark read them there.
// Threads: main thread only (the window library's rule); the render thread only draws the sprites. The window owns the
// algorithm worker it starts and the two thumbnail loaders its creation starts; all of them, the render thread and the
// photo-scan thread are registered and stopped when the window closes. Its list of task uploads is stopped and joined
// then too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/timer.h>

#include "Lib/ImageCore/History/HistoryStatusSeam.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Resource/Localize.h"
#include "Lib/RenderWindow/Window/RenderWindow.h"
#include "Src/Dialogs/Framework/AlgorithmDialogHost.h"
#include "Src/Mask/Pages/MaskPageHost.h"
#include "Src/Settings/CrashStatusFile.h"
#include "Src/Trevix/Edit/Page/EditPageHost.h"
#include "Src/Trevix/MainTabFrame.h"
#include "Src/Trevix/PageFactory.h"
#include "Src/Trevix/SettingsProfileStore.h"

class CAfterExtractionDialogs;
class CAlgorithmThread;
class CFolderWatch;
class CMainWatchSwitch;
class COVDoc;
class CPhotoScanThread;
class CSEditPage;
class CTaskUploadList;
class wxEventLoopBase;

class COrvaneDlg : public CRenderWindow,
                   public IMainTabFrameHost,
                   public IEditPageHost,
                   public IAlgorithmDialogHost,
                   public IHistoryStatusSeam,
                   public IMaskPageHost
{
public:
    // The start-up timer: its id, its period and the tick that ends it.
    static constexpr int STARTUP_TIMER_ID = 1111;
    static constexpr int STARTUP_TIMER_MS = 100;
    static constexpr int STARTUP_LAST_TICK = 10;
    // The tick by which the second step runs even when no frame has been painted yet.
    static constexpr int SECOND_STEP_LATEST_TICK = 5;
    // Top-level sprites: the main tab frame and the help button, their ids and z-orders.
    static constexpr unsigned int MAIN_TAB_FRAME_ID = 100;
    static constexpr unsigned int HELP_BUTTON_ID = 101;
    static constexpr int MAIN_TAB_FRAME_Z_ORDER = 2;
    static constexpr int HELP_BUTTON_Z_ORDER = 3;
    // Layout: the tab frame below the window's title strip with a 2-pixel margin; the help button in the strip.
    static constexpr int TAB_FRAME_X = 2;
    static constexpr int TAB_FRAME_Y = 40;
    static constexpr int HELP_BUTTON_RIGHT = 170;
    static constexpr int HELP_BUTTON_WIDTH = 70;
    static constexpr int HELP_BUTTON_HEIGHT = 25;
    // The native child that holds the input method's caret, when the window has one.
    static constexpr int FOCUS_HOLDER_ID = 1001;
    // Undo files and page memory need this much room in the temp folder.
    static constexpr int64_t MIN_FREE_TEMP_BYTES = 1073741824;

    // Free bytes of a folder; negative when they cannot be told (counted as none).
    using FreeSpaceProvider = std::function<int64_t(const wxString& szFolder)>;

    // The window of a start mode with the command line's input and open paths; pFactory makes the pages of the
    // later parts (null: the program's own factory, which has none yet).
    COrvaneDlg(int nStartMode, const wxString& szInputPath, const wxString& szOpenPath, wxWindow* pParent,
               std::unique_ptr<CPageFactory> pFactory = nullptr);
    ~COrvaneDlg() override;

    // The render window's creation, with the two thumbnail loaders among its threads.
    bool Create() override;
    // First step of the start-up (see the file comment). A failure shows its notice and closes the window.
    void OnInitDialog() override;
    // The main tab frame, the album page (start modes 0 and 10) and the help button; false when one cannot be made.
    bool CreateOtherChilds();
    // Lays out the window-level sprites, the main tab frame and the help button for a canvas of this size.
    void ResizeChild(int nWidth, int nHeight) override;
    void MoveFocusPos(wxPoint pt) override;
    // Second step of the start-up, on the first tick; false closes the window.
    bool InitOtherData();

    // Messages to the album page: re-read the current folder; the set of mounted volumes changed.
    static constexpr unsigned int MSG_REFRESH_FOLDER = 11026;
    static constexpr unsigned int MSG_VOLUMES_CHANGED = 11027;
    // Start actions of DevelopFile (open modes 0 and 1 in start mode 0): the film dialog or the photo-fix wizard,
    // a colour-key extraction, an in/out extraction, one starting with the outside-stroke tool.
    static constexpr int START_ACTION_DEFAULT = 0;
    static constexpr int START_ACTION_COLOR_KEY = 1;
    static constexpr int START_ACTION_IN_OUT = 2;
    static constexpr int START_ACTION_IN_OUT_OUTSIDE = 3;
    // The extraction commands the start actions post to the new page.
    static constexpr unsigned int CMD_MASK_BLUE = 23001;
    static constexpr unsigned int CMD_MASK_IN_OUT = 23002;

    // IMainTabFrameHost and IMaskPageHost.
    bool OnClosePage(CSTabPage* pPage) override;
    // The set of editor pages or an undo store's index changed: the crash-recovery status file is rewritten (start
    // mode 0 only); without editor pages it is deleted. Also the undo stores' status seam.
    void OnEditPageChanged() override;
    // A photo, or a file that names no picture kind as a project, through the page factory (see DevelopFile below
    // for the real opening of a photo); the start and dropped files come this way.
    bool DevelopFile(const wxString& szPath) override;
    const CHalvicImage8* GetPagePreview(CSTabPage* pPage) override;

    // The one road into an editor page (EditPageOpener.h for the open modes): in open mode 0 an editor page already
    // showing the path is made current instead; otherwise a new page opens. Start mode 0 adds 2 to the photo's
    // importance in the photo index; in start mode 0 with open mode 0 or 1 the start action runs and the
    // crash-recovery file is rewritten. pDoc stays the caller's. False when nothing was opened.
    bool DevelopFile(const wxString& szPath, int nOpenMode, const COVDoc* pDoc, int nStartAction);
    // A project file: the whole file is read and checked first (ReadProjectFile); a sound one opens its document as
    // a new page (open mode 1, start action 0) and its metadata block, when the file has one, replaces the page's
    // metadata. A damaged one opens nothing and the user is told the file's name and what is wrong with it. True
    // when a page opened.
    bool LoadProject(const wxString& szPath);
    // Crash recovery at start (start mode 0): with a status file left by a run that died, the user is asked, and on
    // yes the last state of every listed page whose undo file is one of the program's own is opened as a new page;
    // each page that cannot be rebuilt is named in a message, and its undo file kept. The status file then names
    // the recovered pages (from their new undo files), or is deleted when none opened. The folders of recovered
    // photos lose the temp files a save cut off by the crash left there.
    void CheckCrushFlags();
    // The crash-recovery status file's path: the private temp folder's "OVStatus.flg".
    std::wstring GetStatusFilePath() const;
    // Another instance of the program runs and keeps the status file of its pages: this window neither asks about
    // it, nor writes or deletes it. Called before OnInitDialog.
    void LeaveStatusFileToOtherInstance() { m_bOtherInstanceRuns = true; }
    // Bytes the last status write put into the file (benchmarks, tests).
    size_t GetLastStatusWriteBytes() const { return m_StatusWriter.GetLastWrittenBytes(); }

    // The folder watcher (created on the first event loop, FolderWatch.h): ChangeWatchDir watches another album
    // folder beside the mount roots and returns the folder watched before; RemoveWatchDir keeps only the mount roots
    // and returns the album folder. Without a watcher both return an empty string.
    void OnEventLoopEnter(wxEventLoopBase* pLoop);
    bool CreateWatcherIfNecessary();
    wxString ChangeWatchDir(const wxString& szFolder);
    wxString RemoveWatchDir();
    CFolderWatch* GetFolderWatch() { return m_pWatch.get(); }
    // A change under a watched path: a mount root's change posts MSG_VOLUMES_CHANGED to the album page, any other
    // RefreshCurDir.
    void OnFileSystemChanged(const wxString& szPath);
    // Asks the album page to re-read its folder (MSG_REFRESH_FOLDER).
    void RefreshCurDir() override;
    // The settings dialog; on OK its four switches are stored (animation also at once).
    void OnSettings();
    // Stores the skin for the next start (null: the default skin) and tells the user; returns 1.
    int ChangeSkin(const wchar_t* pszName);
    // The photo-scan thread started on the first tick (start modes 0 and 10), or null.
    CPhotoScanThread* GetScanThread() { return m_pScanThread.get(); }
    CTaskUploadList& GetTaskUploads() { return *m_pUploads; }

    // IEditPageHost. The questions are native boxes until the sprite message box exists.
    int GetStartMode() const override { return m_nStartMode; }
    int AskUser(const wxString& szText, int nIcon, int nButtons) override;
    // The current page when it is an editor page, else null.
    CSEditPage* GetCurEditPage();
    CSEditPage* GetCurEditingPage() override { return GetCurEditPage(); }
    // The algorithm dialogs' host: the current editor page's document and undo store, the main tab frame's area.
    COVDoc* GetCurEditingDoc() override;
    COVHistory* GetCurHistory() override;
    wxRect GetWorkArea() override;
    // A saved mask at canvas size, as the saved-masks panel writes it.
    bool RecoverFromMaskList(CChannel8* pOut, int nWidth, int nHeight, SEL_MASK* pMask) override;
    // The current editor page's saved-masks panel keeps the selection under that name.
    void SaveSelectionAsMask(const wchar_t* pszName) override;
    void ResetTool() override;
    void ShowPage(CSTabPage* pPage) override;
    // The matting pages (OrvaneDlgMasking.cpp): a kind can be opened from an editor page when the page factory makes
    // it and the after-extraction dialog exists to take its result. MaskImage opens the page on a copy of the image
    // with the callback, the photo's path and the current page to return to; a kind the factory does not make gives
    // false silently, a page that cannot be prepared or added the "unexpect" message and false.
    bool CanMaskImage(int nKind) const override;
    bool MaskImage(const CHalvicImage16& image, int nKind, MaskingCallback pCallback,
                   const wchar_t* pszSourcePath) override;
    IAfterExtractionUi* GetAfterExtractionUi() override;
    void ReturnToPage(CSTabPage* pPage) override;
    // The host plug-in modes (OrvaneDlgPlugin.cpp). OnEditPlugin (start mode 1) opens the hand-over layer in an
    // editor page; OnMaskPlugin (start modes 2 and 3) in the colour-key or in/out page. LoadPluginTemp reads the
    // hand-over file (deleted after a complete read) into the image. SaveResultToPlugin and SaveResultToPSD write the
    // result back and close the program; when the result cannot be written the user is told and the program stays.
    void OnEditPlugin();
    void OnMaskPlugin();
    bool LoadPluginTemp(CHalvicImage16* pImage);
    void SaveResultToPlugin(const CHalvicImage16& image) override;
    void SaveResultToPSD(const CHalvicImage16& image);
    // The matting page's result in the plug-in modes (PluginMaskCallBack): written back as the hand-over file or the
    // PSD, or nothing; the program then closes.
    void OnPluginMaskOver(const CHalvicImage16* pExtracted);
    // Whether the hand-over layer came without alpha in an extraction mode.
    bool HasNoAlpha() const { return m_bNoAlpha; }
    const CLocalize* GetLanguages() const override { return &m_Localize; }
    // The editor's application commands (OrvaneDlgCommands.cpp): the page closes as by its tab's button; About pops
    // over the main tab frame until a click or key closes it; help opens the manual through the window's help
    // request; the settings dialog; skin and language are stored for the next start.
    void ClosePage(CSTabPage* pPage) override { OnClosePage(pPage); }
    void ShowAbout() override;
    void ShowHelp() override;
    void OpenSettings() override { OnSettings(); }
    void SetSkin(const wchar_t* pszName) override { ChangeSkin(pszName); }
    void SetLanguage(const wchar_t* pszName) override { m_Localize.ChangeLanguage(pszName); }
    // Replaces the message box for every message and question (tests); an empty handler restores it.
    using QuestionHandler = std::function<int(const wxString& szText, int nIcon, int nButtons)>;
    static void SetQuestionHandler(QuestionHandler handler);

    const wxString& GetInputPath() const { return m_szInputPath; }
    const wxString& GetOpenPath() const { return m_szOpenPath; }
    // The desktop's request to open a file: opened on the first tick when it comes before it.
    void SetOpenPath(const wxString& szPath) { m_szOpenPath = szPath; }
    CSMainTabFrame& GetMainTabFrame() { return m_MainTabFrame; }
    CSButton& GetHelpButton() { return m_btnHelp; }
    CSTabPage* GetAlbumPage() const { return m_pAlbumPage; }
    CPageFactory& GetPageFactory() { return *m_pFactory; }
    CLocalize& GetLocalize() { return m_Localize; }
    // Ticks of the start-up timer so far, and whether it still runs.
    int GetStartupTicks() const { return m_nTicks; }
    bool IsStartupTimerRunning() const { return m_StartupTimer.IsRunning(); }
    // How many times InitOtherData ran.
    int GetInitOtherDataRuns() const { return m_nInitOtherDataRuns; }
    bool HasPaintedFirstFrame() const { return m_bFirstFramePainted; }

    // The user manual for a language beside the program: English for an empty name, "English" in any case or a
    // name that is not a plain word; the German manual for "Deutsch"; otherwise "Trevix5Pro_<name>.pdf".
    static wxString ManualPath(const wxString& szProgramFolder, const wxString& szLanguage);
    // The manual Help opens: the language's manual of ManualPath when it lies beside the program, else the shipped
    // HTML manual ("manual/index.html" beside the program); empty when neither is there.
    static wxString FindManual(const wxString& szProgramFolder, const wxString& szLanguage);
    // Replaces how the free space of the temp folder is read (tests); an empty provider restores the system's.
    static void SetFreeSpaceProvider(FreeSpaceProvider provider);

protected:
    void OnTimer(wxTimerEvent& evt);
    void OnCloseRequest(wxCloseEvent& evt);
    void OnBtnClicked(wxCommandEvent& evt);
    void OnHelpInfo(wxHelpEvent& evt);
    // Final clean-up before the render window closes: tools freed, the photo index saved when the scan finished,
    // threads stopped, the window destroyed.
    void OnDestroy(wxCloseEvent& evt);
    // Asks the editor and matting pages, last to first, to close; false when one refused (the ones closed before it
    // stay closed).
    bool CloseAllPages();
    // Writes a start-up line into the log.
    void Log(const wchar_t* pszText);
    // The first painted frame: logged, and the second start-up step queued when due.
    void OnFirstPaint() override;

private:
    // Whether the temp folder has MIN_FREE_TEMP_BYTES free.
    bool HasTempSpace() const;
    void SetWindowIcon();
    // The texts the window adds to the string table ("title" only when a language file gave none).
    void AddStringTableEntries();
    // Stops the worker and the loaders this window started and frees its sprites (safe to call twice).
    void ReleaseResources();

    wxWindow* m_pFocusHolder = nullptr;
    wxString m_szInputPath;
    int m_nStartMode;
    wxString m_szOpenPath;
    CSTabPage* m_pAlbumPage = nullptr;
    CSMainTabFrame m_MainTabFrame;
    CSButton m_btnHelp;
    wxTimer m_StartupTimer;
    int m_nTicks = 0;
    int m_nInitOtherDataRuns = 0;
    bool m_bSecondStepQueued = false;
    // Queues the second step (InitOtherData) once: from the first tick on, as soon as a frame has been painted or
    // the latest tick for it has come.
    void QueueSecondStepWhenDue();
    std::unique_ptr<CPageFactory> m_pFactory;
    std::unique_ptr<CAlgorithmThread> m_pWorker;
    CSettingsProfileStore m_ProfileStore;
    CLocalize m_Localize;
    bool m_bReleased = false;
    CStatusFileWriter m_StatusWriter;
    std::wstring m_szStatusFile; // set by the first status write
    // The last state of a page listed in a status file into pDoc; false when its undo file does not rebuild whole.
    static bool RebuildDocument(STATUS_PAGE& page, COVDoc* pDoc);
    // The photo a listed page held, as its undo file's first record names it; else the undo file's path.
    wxString RecoveredPhotoName(const STATUS_PAGE& page) const;
    bool m_bOtherInstanceRuns = false;
    // Whether this window keeps the crash-recovery status file: start mode 0, and no other instance keeps it.
    bool KeepsStatusFile() const { return m_nStartMode == 0 && !m_bOtherInstanceRuns; }
    std::unique_ptr<CFolderWatch> m_pWatch;
    std::unique_ptr<CMainWatchSwitch> m_pWatchSwitch; // installed for the batch while the window is open
    std::unique_ptr<CPhotoScanThread> m_pScanThread;
    std::unique_ptr<CAfterExtractionDialogs> m_pAfterExtraction;
    std::unique_ptr<CTaskUploadList> m_pUploads; // installed for the task dialog; stopped and joined at release
    bool m_bNoAlpha = false;
    // Closes the window once the current message is handled (a callback of a page must not delete that page).
    void CloseLater();
    // The start action of a page just opened.
    void RunStartAction(CSEditPage* pPage, const wxString& szPath, int nStartAction);
    // Starts the photo-scan thread (start modes 0 and 10), once.
    void StartPhotoScan();
    bool m_bFirstFramePainted = false;
    // Logs the editor pages open once the start-up finished (the file given at start opened) and where the current
    // one shows its picture: "Editor pages: <n>[, side panels <n>, picture <x> <y> <w> <h>]".
    void ReportEditPages();
};
