// CBatchDlg: the batch dialog, from the layout "IDD_DLG_BATCH". The user runs a list of photos through a scheme (or
// none) and saves each as JPEG (through the JPEG optimiser and a preset), PNG or BMP under a name built from the
// source, beside the source or in a chosen folder, or over the source. The window-free work (the list, the naming
// rule, load -> scheme -> save on the worker, the overwrite question, the folder watcher) is the runner's
// (CBatchRunner); the dialog shows the list with status icons, offers the settings, passes the worker's messages to
// the runner and draws the progress strip: thumbnails of the processed photos sliding in from the right with the
// overall percentage.
// Usage: construct, Create(L"IDD_DLG_BATCH", empty rect), SetScheme / AddEntry / SetOutputFolder as the opener
// needs, DoModal. The dialog ends with ID_OK after the last file, with ID_CANCEL when the user cancelled (while a
// batch runs, Cancel stops it before the next file). Images the opener adds stay the opener's and must live until
// DoModal returned.
// Threads: main thread; the progress strip is drawn on the render thread under the sprite's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Lib/ImageCore/Exif/VarStr.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Batch/BatchRunner.h"
#include "Src/Batch/JpegPreset.h"
#include "Src/Dialogs/Batch/SchemeFlowDialogs.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

class CFlatSimpleList;

class CBatchDlg : public CAlgorithmDialog, private IBatchRunnerHost
{
public:
    // Controls of the layout.
    static constexpr unsigned int IDC_FOLDER = 1001;
    static constexpr unsigned int IDC_FILES = 1004;
    static constexpr unsigned int IDC_PRESET = 1052;
    static constexpr unsigned int IDC_PANEL_PLACE = 1121;
    static constexpr unsigned int IDC_CHOOSE_FOLDER = 1148;
    static constexpr unsigned int IDC_OVERWRITE = 1173;
    static constexpr unsigned int IDC_FORMAT = 1174;
    static constexpr unsigned int IDC_PRESET_TIP = 1176;
    static constexpr unsigned int IDC_NUMBERING = 1178;
    static constexpr unsigned int IDC_AFFIX = 1179;
    static constexpr unsigned int IDC_AFFIX_POS = 1180;
    static constexpr unsigned int IDC_KEEP_NAME = 1183;
    static constexpr unsigned int IDC_SCHEME = 1185;
    static constexpr unsigned int IDC_PROGRESS_PLACE = 1186;
    static constexpr unsigned int IDC_SAME_FOLDER = 1187;
    static constexpr unsigned int IDC_SCHEME_TIP = 1188;
    static constexpr unsigned int IDC_CLEAR_SCHEME = 1189;
    // The file panel and its two items.
    static constexpr unsigned int IDC_PANEL = 9990;
    static constexpr uint32_t ITEM_ADD = 9991;
    static constexpr uint32_t ITEM_DELETE = 9992;
    // The pop-up menu and its commands.
    static constexpr unsigned int ID_MENU = 100;
    static constexpr uint32_t CMD_JPEG = 400;
    static constexpr uint32_t CMD_BMP = 401;
    static constexpr uint32_t CMD_PNG = 402;
    static constexpr uint32_t CMD_SUFFIX = 500;
    static constexpr uint32_t CMD_PREFIX = 501;
    static constexpr uint32_t CMD_PRESET_FIRST = 600;
    // Entries of the icon list: the panel's two icons, then the row marks of a file in progress, done and failed.
    static constexpr int ICON_ADD = 0;
    static constexpr int ICON_DELETE = 1;
    static constexpr int ICON_BUSY = 2;
    static constexpr int ICON_DONE = 3;
    static constexpr int ICON_FAILED = 4;
    static constexpr int NO_ICON = -1;
    // The progress strip: thumbnails this far below its top and this far apart; the percentage at this distance
    // from its right edge, light grey.
    static constexpr int STRIP_MARGIN = 5;
    static constexpr int THUMB_GAP = 10;
    static constexpr int PERCENT_RIGHT = 70;
    static constexpr int PERCENT_HEIGHT = 27;

    CBatchDlg();
    ~CBatchDlg() override;

    // --- What the opener gives (before DoModal) ---
    void SetScheme(std::shared_ptr<CAutoSchemeSteps> pScheme);
    const std::shared_ptr<CAutoSchemeSteps>& GetScheme() const { return m_Runner.m_pScheme; }
    // A row of the opener's: shown name, source path (may be empty) and optionally an image of the opener's that is
    // saved without the scheme when bSkipScheme is set. False when the row was not taken.
    bool AddEntry(const std::wstring& szName, const std::wstring& szPath, CHalvicImage16* pImage, bool bSkipScheme);
    void SetOutputFolder(const std::wstring& szFolder);

    CBatchRunner& GetRunner() { return m_Runner; }
    const CBatchRunner& GetRunner() const { return m_Runner; }
    CFlatSimpleList* GetList() const { return m_pList; }
    CPanelSprite& GetFilePanel() { return m_FilePanel; }
    CSMenu& GetMenu() { return m_Menu; }
    int GetPresetCount() const { return static_cast<int>(m_Presets.m_rgItems.size()); }
    int GetCurrentPreset() const { return m_nPreset; }
    const JPEG_SAVE_PRESET& GetPreset(int nIndex) const { return m_Presets.m_rgItems[static_cast<size_t>(nIndex)]; }
    // The icon a row shows for the status (NO_ICON for a waiting row).
    static int StatusIcon(int32_t nStatus);
    // The row's icon now (NO_ICON when it has none or the row does not exist).
    int GetRowIcon(size_t nIndex) const;

    // --- The dialog ---
    bool OnInitDialog() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Starts the batch (nothing while busy or with an empty list).
    void OnOK() override;
    // While busy, asks the batch to stop before its next file; otherwise closes the dialog.
    void OnCancel() override;
    // A job's end (scheme 1000 + i, JPEG 2000 + i), for the runner.
    void OnStepEnd(int nStep, int nOk) override;
    // The thumbnail strip and the overall percentage, in the strip's rectangle.
    void DrawProgress() override;
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;
    // The button texts and the enabling rules of the controls (see the .cpp).
    virtual void UpdateInterface();
    // Refills the list: every entry's name and status icon.
    void UpdateList();

    // --- The controls' actions ---
    void OnAddFile();
    void OnDelFile();
    void OnBrowseFolder();
    void OnBrowseSchemeFile();
    void PopFormatMenu();
    void PopPresetMenu();
    void PopFixMenu();

protected:
    // The dialog's settings into the runner (after UpdateData(true)) and back (before UpdateData(false)).
    void SettingsToRunner();
    void SettingsFromRunner();

    uint32_t m_bOverwrite = 0;
    uint32_t m_bKeepName = 1;
    uint32_t m_bSameFolder = 1;
    uint32_t m_bNumbering = 0;
    VAR_STR m_szAffix;
    VAR_STR m_szFolder;

private:
    // IBatchRunnerHost: the runner's jobs run on the worker for this dialog.
    bool StartJob(const CAlgorithmJob& job, CHalvicImage16* pSrc, CHalvicImage16* pDst, int nStepID) override;
    void PostStepEnd(int nStepID) override;
    void OnFileChanged(size_t nIndex) override;
    void OnBatchEnd(bool bCompleted) override;
    void OnBatchStopped() override;

    bool LoadPresets();
    bool LoadIcons();
    bool CreateFilePanel();
    void SelectPreset(int nIndex);
    void OnMenuCommand(uint32_t nCommand);
    void ShowTip(const char* pszKey);
    // The entry's thumbnail, from the image it is processed from: height = strip height - 2 x margin.
    void PrepareItemThumb(size_t nIndex);
    // Redraws the strip at the next frame.
    void RedrawStrip();

    CBatchRunner m_Runner;
    CSMenu m_Menu;
    CPanelSprite m_FilePanel;
    CHalvicImageList m_Icons;
    CFlatSimpleList* m_pList = nullptr; // the layout's list; owned by the dialog's controls
    CStructFile<JPEG_SAVE_PRESET> m_Presets;
    int m_nPreset = 0;
    // What the strip shows, copied from the runner on the main thread under the sprite's lock for the render pass.
    struct STRIP_STATE
    {
        bool bBusy = false;
        size_t nCurrent = 0;
        int nPercent = 0;
        int nOverall = 0;
    };
    STRIP_STATE m_strip;
    std::atomic<bool> m_bStripChanged{false};
};

// The batch dialog as the history's scheme flow drives it (ISchemeBatchDialog); the main window registers it with
// RegisterSchemeBatchDialog while it is open.
std::unique_ptr<ISchemeBatchDialog> NewSchemeBatchDialog();
