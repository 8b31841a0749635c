// The batch dialog: its controls, menus and file panel, the runner's jobs on the worker, the list's status icons and
// the progress strip.
//
// Messages:
//   10077 below 1000 (the worker's percent of the running job): the runner's current percent, the strip redrawn;
//   10077 from 1000 on: the end of a job, through the base to OnStepEnd and the runner;
//   96 from the file panel: 9991 add files, 9992 remove the selected one;
//   100 from check box 1187: the folder controls follow it;
//   1 (a click): 1188 and 1176 tips, 1189 clear the scheme, 1185 choose a scheme file, 1174 format menu, 1180 affix
//   menu, 1148 choose the output folder, 1052 preset menu;
//   3 (the list's selection changed): the remove item follows it;
//   11 (a menu command): 400-402 format, 500-501 affix position, 600 + k preset k.
//
// Enabling rules (UpdateInterface), nothing while a batch runs: the output folder and its button with same-folder
// off; the preset button for JPEG; clearing the scheme with a scheme; removing a file with a row selected.
#include "Src/Dialogs/Batch/BatchDlg.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <mutex>

#include <wx/filefn.h>
#include <wx/string.h>

#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Dialogs/Batch/SchemeFolders.h"

namespace
{
const wxRect MENU_RECT(0, 0, 100, 100);
constexpr int POP_MENU_Z_ORDER = 201;
constexpr int PANEL_Z_ORDER = 2;
constexpr uint8_t PANEL_BUTTON_KIND = 1;
const wxRect ADD_ITEM_RECT(0, 0, 30, 30);
const wxRect DELETE_ITEM_RECT(30, 0, 30, 30);
// Cells of the menu marks that show a file in progress (the arrow) and done (the check).
constexpr int MARK_CELL = 16;
// The default JPEG preset appended to the user's: quality 95 without colour subsampling, all metadata.
constexpr int DEFAULT_QUALITY = 95;
constexpr uint8_t DEFAULT_HIGH_QUALITY_COLOR = 1;
constexpr uint8_t DEFAULT_EXIF_MODE = 2;
// The thumbnails' sampling (n x n point samples a pixel).
constexpr int THUMB_SAMPLES = 3;
// The percentage and the percent sign after it: light grey, two small squares and a slash.
const CPixel8 PERCENT_GREY(230, 230, 230, 255);
const CPixel8 STRIP_BLACK(0, 0, 0, 255);
constexpr int PERCENT_DOT = 4;
constexpr int PERCENT_SIGN_WIDTH = 24;
constexpr int PERCENT_SIGN_HEIGHT = 24;
constexpr int SLASH_WIDTH = 2;
constexpr int SCHEME_TIP_ICON = MB_ICON_NOTICE;

// The extension filter of scheme files.
const wchar_t* const SCHEME_FILTER = L"ovscm files (*.ovscm)|*.ovscm";

// Copies at most nField - 1 characters and terminates.
void CopyName(wchar_t* pszField, size_t nField, const std::wstring& sz)
{
    const size_t n = std::min(sz.size(), nField - 1);
    std::wmemcpy(pszField, sz.c_str(), n);
    pszField[n] = 0;
}

const char* FormatKey(int nFormat)
{
    switch (nFormat)
    {
    case BATCH_FORMAT_BMP: return "fmtBmp";
    case BATCH_FORMAT_PNG: return "fmtPng";
    default: return "fmtJpg";
    }
}
} // namespace

CBatchDlg::CBatchDlg() : m_Runner(this)
{
    // The history is the editor page's business: a batch records nothing in it.
    m_bRecordHistory = false;
}

CBatchDlg::~CBatchDlg() = default;

// ==================================================================== what the opener gives

void CBatchDlg::SetScheme(std::shared_ptr<CAutoSchemeSteps> pScheme)
{
    if (!m_Runner.IsBusy())
        m_Runner.m_pScheme = std::move(pScheme);
}

bool CBatchDlg::AddEntry(const std::wstring& szName, const std::wstring& szPath, CHalvicImage16* pImage,
                         bool bSkipScheme)
{
    bool bAdded;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        bAdded = m_Runner.AddEntry(szName, szPath, pImage, bSkipScheme) == CBatchRunner::ADD_RESULT::ADDED;
    }
    if (bAdded && m_pList)
        UpdateList();
    return bAdded;
}

void CBatchDlg::SetOutputFolder(const std::wstring& szFolder)
{
    m_szFolder = szFolder.substr(0, BATCH_FOLDER_LEN).c_str();
    m_Runner.m_Settings.szOutputFolder = m_szFolder.m_pStr ? m_szFolder.m_pStr : L"";
    if (m_pList)
        UpdateData(false);
}

// ==================================================================== initialisation

bool CBatchDlg::OnInitDialog()
{
    if (!CAlgorithmDialog::OnInitDialog())
        return false;
    SettingsFromRunner();
    AddUpdateDataPair(IDC_OVERWRITE, &m_bOverwrite, DATA_TYPE_UINT, 0, 0);
    AddUpdateDataPair(IDC_KEEP_NAME, &m_bKeepName, DATA_TYPE_UINT, 0, 0);
    AddUpdateDataPair(IDC_NUMBERING, &m_bNumbering, DATA_TYPE_UINT, 0, 0);
    AddUpdateDataPair(IDC_SAME_FOLDER, &m_bSameFolder, DATA_TYPE_UINT, 0, 0);
    AddUpdateDataPair(IDC_FOLDER, &m_szFolder, DATA_TYPE_TEXT, 0, 0);
    AddUpdateDataPair(IDC_AFFIX, &m_szAffix, DATA_TYPE_TEXT, 0, 0);
    if (auto* pFolder = dynamic_cast<CEditSprite*>(GetDlgItem(IDC_FOLDER)))
        pFolder->SetMaxLen(static_cast<uint32_t>(BATCH_FOLDER_LEN));
    if (auto* pAffix = dynamic_cast<CEditSprite*>(GetDlgItem(IDC_AFFIX)))
    {
        pAffix->SetMaxLen(static_cast<uint32_t>(BATCH_AFFIX_LEN));
        // The affix becomes part of every output name: no character that would lead into another folder.
        pAffix->SetCharLimit(EDIT_LIMIT_FILE_NAME, nullptr);
    }

    if (!m_Menu.Create(nullptr, GetTopWnd(), ID_MENU, MENU_RECT, POP_MENU_Z_ORDER))
        return false;
    for (unsigned int nID : {IDC_FORMAT, IDC_PRESET, IDC_AFFIX_POS, IDC_SCHEME})
        if (auto* pButton = dynamic_cast<CSButton*>(GetDlgItem(nID)))
            pButton->SetComboMode();

    if (!LoadPresets() || !LoadIcons() || !CreateFilePanel())
        return false;

    m_pList = dynamic_cast<CFlatSimpleList*>(GetDlgItem(IDC_FILES));
    const _CTRL_INFO_* pStrip = GetCtrlInfo(IDC_PROGRESS_PLACE);
    if (!m_pList || !pStrip)
        return false;
    m_rectProgress = pStrip->rect;
    UpdateInterface();
    UpdateList();
    UpdateData(false);
    return true;
}

bool CBatchDlg::LoadPresets()
{
    // A preset file that cannot be read leaves the user's presets out; the default one is always there.
    if (!LoadJpegPresets(m_Presets))
        m_Presets.m_rgItems.clear();
    JPEG_SAVE_PRESET preset;
    CopyName(preset.szName, JPEG_PRESET_NAME_LEN, Str("Defaultjpgpreset"));
    preset.param.nQuality = DEFAULT_QUALITY;
    preset.param.bHighQualityColor = DEFAULT_HIGH_QUALITY_COLOR;
    preset.param.nExifMode = DEFAULT_EXIF_MODE;
    preset.param.bAdaptiveTable = 0;
    preset.param.bOptimizeMore = 0;
    preset.param.nBlur = 0;
    preset.param.nSizeType = 0;
    preset.param.nPolicy = 0;
    preset.param.nTargetKB = 0;
    preset.param.nFlags = JPEG_FLAG_ENCODE;
    m_Presets.m_rgItems.push_back(preset);
    SelectPreset(GetPresetCount() - 1);
    return true;
}

bool CBatchDlg::LoadIcons()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_Icons.Free();
    const CBasicImageResource& res = g_App.m_BasicRes;
    // The panel's plus and minus, the menu marks (arrow: in progress, check: done) and the cross (failed).
    return m_Icons.Add(res.GetResourcePath(L"add.png").c_str()) &&
           m_Icons.Add(res.GetResourcePath(L"sub.png").c_str()) &&
           m_Icons.Add(res.GetResourcePath(L"menuicon.png").c_str(), MARK_CELL) &&
           m_Icons.Add(res.GetSkinPath(L"close.png").c_str()) && m_Icons.Size() > ICON_FAILED;
}

bool CBatchDlg::CreateFilePanel()
{
    const _CTRL_INFO_* pPlace = GetCtrlInfo(IDC_PANEL_PLACE);
    if (!pPlace || !m_FilePanel.Create(this, nullptr, IDC_PANEL, pPlace->rect, PANEL_Z_ORDER))
        return false;
    m_FilePanel.SetBackground(false);
    AppendChild(&m_FilePanel);
    return m_FilePanel.AddItem(ITEM_ADD, ADD_ITEM_RECT, PANEL_BUTTON_KIND, nullptr, Str("Addfile"),
                               m_Icons[ICON_ADD]) &&
           m_FilePanel.AddItem(ITEM_DELETE, DELETE_ITEM_RECT, PANEL_BUTTON_KIND, nullptr, Str("DelFile"),
                               m_Icons[ICON_DELETE]);
}

void CBatchDlg::Free(bool bAll)
{
    m_Menu.Free(bAll);
    m_pList = nullptr;
    CAlgorithmDialog::Free(bAll);
}

// ==================================================================== settings

void CBatchDlg::SettingsToRunner()
{
    BATCH_SETTINGS& s = m_Runner.m_Settings;
    s.bOverwriteSources = m_bOverwrite ? 1 : 0;
    s.bKeepName = m_bKeepName ? 1 : 0;
    s.bSameFolder = m_bSameFolder ? 1 : 0;
    s.bNumbering = m_bNumbering ? 1 : 0;
    s.szAffix = m_szAffix.m_pStr ? m_szAffix.m_pStr : L"";
    s.szOutputFolder = m_szFolder.m_pStr ? m_szFolder.m_pStr : L"";
}

void CBatchDlg::SettingsFromRunner()
{
    const BATCH_SETTINGS& s = m_Runner.m_Settings;
    m_bOverwrite = s.bOverwriteSources;
    m_bKeepName = s.bKeepName;
    m_bSameFolder = s.bSameFolder;
    m_bNumbering = s.bNumbering;
    m_szAffix = s.szAffix.c_str();
    m_szFolder = s.szOutputFolder.c_str();
}

void CBatchDlg::SelectPreset(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetPresetCount())
        return;
    m_nPreset = nIndex;
    m_Runner.m_JpegParam = GetPreset(nIndex).param;
}

// ==================================================================== the controls

void CBatchDlg::UpdateInterface()
{
    const BATCH_SETTINGS& s = m_Runner.m_Settings;
    if (auto* p = dynamic_cast<CSButton*>(GetDlgItem(IDC_FORMAT)))
        p->SetText(Str(FormatKey(s.nFormat)));
    if (auto* p = dynamic_cast<CSButton*>(GetDlgItem(IDC_AFFIX_POS)))
        p->SetText(Str(s.nAffixPos == BATCH_AFFIX_PREFIX ? "AsPrefix" : "AsSubfix"));
    if (auto* p = dynamic_cast<CSButton*>(GetDlgItem(IDC_PRESET)); p && GetPresetCount() > 0)
        p->SetText(GetPreset(m_nPreset).szName);
    if (auto* p = dynamic_cast<CSButton*>(GetDlgItem(IDC_SCHEME)))
        p->SetText(m_Runner.m_pScheme ? m_Runner.m_pScheme->m_szName : Str("Noscheme"));

    const bool bIdle = !m_Runner.IsBusy();
    const bool bOwnFolder = bIdle && !m_bSameFolder;
    EnableControl(IDC_FOLDER, bOwnFolder);
    EnableControl(IDC_CHOOSE_FOLDER, bOwnFolder);
    EnableControl(IDC_PRESET, bIdle && s.nFormat == BATCH_FORMAT_JPEG);
    EnableControl(IDC_CLEAR_SCHEME, bIdle && m_Runner.m_pScheme != nullptr);
    for (unsigned int nID : {IDC_OVERWRITE, IDC_SAME_FOLDER, IDC_KEEP_NAME, IDC_NUMBERING, IDC_AFFIX, IDC_FORMAT,
                             IDC_AFFIX_POS, IDC_SCHEME, ID_OK})
        EnableControl(nID, bIdle);
    m_FilePanel.EnableItem(ITEM_ADD, bIdle);
    m_FilePanel.EnableItem(ITEM_DELETE, bIdle && m_pList && m_pList->GetCurSelIndex() >= 0);
}

int CBatchDlg::StatusIcon(int32_t nStatus)
{
    switch (nStatus)
    {
    case BATCH_STATUS_BUSY: return ICON_BUSY;
    case BATCH_STATUS_DONE: return ICON_DONE;
    case BATCH_STATUS_FAILED: return ICON_FAILED;
    default: return NO_ICON;
    }
}

int CBatchDlg::GetRowIcon(size_t nIndex) const
{
    if (!m_pList || nIndex >= static_cast<size_t>(m_pList->GetItemCount()))
        return NO_ICON;
    const CHalvicImage8* pIcon = m_pList->GetItemNode(static_cast<int>(nIndex))->m_pIcon;
    for (int i = 0; pIcon && i < static_cast<int>(m_Icons.Size()); ++i)
        if (m_Icons[static_cast<unsigned>(i)] == pIcon)
            return i;
    return NO_ICON;
}

void CBatchDlg::UpdateList()
{
    if (!m_pList)
        return;
    m_pList->ResetContents();
    for (size_t i = 0; i < m_Runner.GetFileCount(); ++i)
    {
        const int nIcon = StatusIcon(m_Runner.GetFile(i).nStatus);
        m_pList->AddItem(m_Runner.GetFile(i).szName, nIcon == NO_ICON ? nullptr : m_Icons[static_cast<unsigned>(nIcon)]);
    }
    UpdateInterface();
}

void CBatchDlg::ShowTip(const char* pszKey)
{
    ShowDialogMessage(Str(pszKey), SCHEME_TIP_ICON, MB_BUTTONS_OK, false);
}

bool CBatchDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (!pMes)
        return CAlgorithmDialog::ProcessMessage(pMes);
    switch (pMes->nMessage)
    {
    case MSG_ALGORITHM_PROGRESS:
        if (pMes->wParam < ALGORITHM_END_BASE)
        {
            m_Runner.OnProgress(static_cast<int>(pMes->wParam));
            RedrawStrip();
        }
        break;
    case MSG_PANEL_CLICKED:
        if (pMes->pFrom == &m_FilePanel)
        {
            if (pMes->wParam == ITEM_DELETE)
                OnDelFile();
            else if (pMes->wParam == ITEM_ADD)
                OnAddFile();
        }
        break;
    case MSG_CHECK_CHANGED:
        if (pMes->pFrom && pMes->pFrom == GetDlgItem(IDC_SAME_FOLDER))
        {
            UpdateData(true);
            UpdateInterface();
        }
        break;
    case MSG_BUTTON_CLICKED:
        switch (static_cast<unsigned int>(pMes->wParam))
        {
        case IDC_SCHEME_TIP: ShowTip("schemetip"); break;
        case IDC_PRESET_TIP: ShowTip("jpgpresettip"); break;
        case IDC_CLEAR_SCHEME:
            if (!m_Runner.IsBusy())
            {
                m_Runner.m_pScheme.reset();
                UpdateInterface();
            }
            break;
        case IDC_SCHEME: OnBrowseSchemeFile(); break;
        case IDC_FORMAT: PopFormatMenu(); break;
        case IDC_AFFIX_POS: PopFixMenu(); break;
        case IDC_CHOOSE_FOLDER: OnBrowseFolder(); break;
        case IDC_PRESET: PopPresetMenu(); break;
        default: break;
        }
        break;
    case MSG_TREE_SELECT:
        UpdateInterface();
        break;
    case MSG_MENU_COMMAND:
        OnMenuCommand(static_cast<uint32_t>(pMes->wParam));
        break;
    default:
        break;
    }
    return CAlgorithmDialog::ProcessMessage(pMes);
}

void CBatchDlg::OnMenuCommand(uint32_t nCommand)
{
    // The menus are offered only while idle; a command that arrives later changes nothing under a running batch.
    if (m_Runner.IsBusy())
        return;
    BATCH_SETTINGS& s = m_Runner.m_Settings;
    switch (nCommand)
    {
    case CMD_SUFFIX: s.nAffixPos = BATCH_AFFIX_SUFFIX; break;
    case CMD_PREFIX: s.nAffixPos = BATCH_AFFIX_PREFIX; break;
    case CMD_JPEG: s.nFormat = BATCH_FORMAT_JPEG; break;
    case CMD_BMP: s.nFormat = BATCH_FORMAT_BMP; break;
    case CMD_PNG: s.nFormat = BATCH_FORMAT_PNG; break;
    default:
        if (nCommand >= CMD_PRESET_FIRST && nCommand < CMD_PRESET_FIRST + static_cast<uint32_t>(GetPresetCount()))
            SelectPreset(static_cast<int>(nCommand - CMD_PRESET_FIRST));
        else
            return;
        break;
    }
    UpdateInterface();
}

// ==================================================================== menus

void CBatchDlg::PopFormatMenu()
{
    m_Menu.Free(false);
    m_Menu.AddMenuItemI(nullptr, CMD_JPEG, Str("fmtJpg"), nullptr, nullptr, nullptr, 0);
    m_Menu.AddMenuItemI(nullptr, CMD_BMP, Str("fmtBmp"), nullptr, nullptr, nullptr, 0);
    m_Menu.AddMenuItemI(nullptr, CMD_PNG, Str("fmtPng"), nullptr, nullptr, nullptr, 0);
    PopupMenuBeside(IDC_FORMAT, &m_Menu);
}

void CBatchDlg::PopPresetMenu()
{
    m_Menu.Free(false);
    for (int k = 0; k < GetPresetCount(); ++k)
        m_Menu.AddMenuItemI(nullptr, CMD_PRESET_FIRST + static_cast<uint32_t>(k), GetPreset(k).szName, nullptr,
                            nullptr, nullptr, 0);
    PopupMenuBeside(IDC_PRESET, &m_Menu);
}

void CBatchDlg::PopFixMenu()
{
    m_Menu.Free(false);
    m_Menu.AddMenuItemI(nullptr, CMD_SUFFIX, Str("AsSubfix"), nullptr, nullptr, nullptr, 0);
    m_Menu.AddMenuItemI(nullptr, CMD_PREFIX, Str("AsPrefix"), nullptr, nullptr, nullptr, 0);
    PopupMenuBeside(IDC_AFFIX_POS, &m_Menu);
}

// ==================================================================== files, folder, scheme

void CBatchDlg::OnAddFile()
{
    if (m_Runner.IsBusy())
        return;
    FILE_CHOOSER_REQUEST request;
    request.szWildcard = Str("AllSupportFile");
    request.bSave = false;
    std::vector<std::wstring> rgPaths;
    if (!ChooseFiles(request, rgPaths))
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_Runner.AddFiles(rgPaths);
    }
    UpdateList();
}

void CBatchDlg::OnDelFile()
{
    if (m_Runner.IsBusy() || !m_pList || m_pList->GetCurSelIndex() < 0)
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_Runner.RemoveFile(static_cast<size_t>(m_pList->GetCurSelIndex()));
    }
    UpdateList();
}

void CBatchDlg::OnBrowseFolder()
{
    UpdateData(true);
    FILE_CHOOSER_REQUEST request;
    request.szMessage = Str("SelectFolder");
    request.szFolder = m_szFolder.m_pStr ? m_szFolder.m_pStr : L"";
    std::wstring szFolder;
    if (!ChooseFolder(request, szFolder))
        return;
    m_szFolder = szFolder.substr(0, BATCH_FOLDER_LEN).c_str();
    UpdateData(false);
}

void CBatchDlg::OnBrowseSchemeFile()
{
    if (m_Runner.IsBusy())
        return;
    FILE_CHOOSER_REQUEST request;
    // The user's own schemes first (where the make-scheme dialog saves them), else the ones shipped with the program.
    request.szFolder = GetUserSchemeFolder();
    if (request.szFolder.empty() || !wxDirExists(request.szFolder))
        request.szFolder = GetProgramSchemeFolder();
    request.szWildcard = SCHEME_FILTER;
    request.bSave = false;
    std::wstring szPath;
    if (!ChooseFile(request, szPath))
        return;
    auto pScheme = std::make_shared<CAutoSchemeSteps>();
    if (!pScheme->Load(szPath.c_str()))
    {
        ShowDialogMessage(Str("FailedToLoadScheme"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
        return;
    }
    m_Runner.m_pScheme = std::move(pScheme);
    UpdateInterface();
}

// ==================================================================== the batch

void CBatchDlg::OnOK()
{
    if (m_Runner.IsBusy() || !UpdateData(true))
        return;
    SettingsToRunner();
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        for (size_t i = 0; i < m_Runner.GetFileCount(); ++i)
            m_Runner.GetFile(i).pThumb->Free();
    }
    // Start runs the files that need no job at once and may end the batch (and the dialog) before it returns.
    if (m_Runner.Start() && m_Runner.IsBusy())
        UpdateInterface();
    RedrawStrip();
}

void CBatchDlg::OnCancel()
{
    // A running batch ends before its next file; the job on the worker finishes first.
    if (m_Runner.Cancel())
        return;
    CAlgorithmDialog::OnCancel();
}

void CBatchDlg::OnStepEnd(int nStep, int nOk)
{
    m_Runner.OnStepEnd(nStep, nOk);
    RedrawStrip();
}

bool CBatchDlg::StartJob(const CAlgorithmJob& job, CHalvicImage16* pSrc, CHalvicImage16* pDst, int nStepID)
{
    return CAlgorithmDialog::StartJob(job, pSrc, pDst, nStepID);
}

void CBatchDlg::PostStepEnd(int nStepID)
{
    PostMessage(MSG_ALGORITHM_PROGRESS, ALGORITHM_END_BASE + static_cast<uint64_t>(nStepID), 1, this);
}

void CBatchDlg::OnFileChanged(size_t nIndex)
{
    if (nIndex >= m_Runner.GetFileCount())
        return;
    const BATCH_FILE& file = m_Runner.GetFile(nIndex);
    if (m_pList && nIndex < static_cast<size_t>(m_pList->GetItemCount()))
    {
        const int nIcon = StatusIcon(file.nStatus);
        m_pList->SetItemIcon(static_cast<int>(nIndex),
                             nIcon == NO_ICON ? nullptr : m_Icons[static_cast<unsigned>(nIcon)]);
    }
    if (file.nStatus == BATCH_STATUS_BUSY && file.pImage && !file.pThumb->m_pBits)
        PrepareItemThumb(nIndex);
    // The program's log names every file the batch wrote (tests that drive the program wait for it).
    if (file.nStatus == BATCH_STATUS_DONE)
        g_App.WriteLog(wxString(wxS("File written: ")) + wxString(m_Runner.GetOutputPath()));
    RedrawStrip();
}

void CBatchDlg::OnBatchEnd(bool bCompleted)
{
    int nDone = 0, nFailed = 0;
    for (size_t i = 0; i < m_Runner.GetFileCount(); ++i)
    {
        nDone += m_Runner.GetFile(i).nStatus == BATCH_STATUS_DONE;
        nFailed += m_Runner.GetFile(i).nStatus == BATCH_STATUS_FAILED;
    }
    g_App.WriteLog(wxString::Format(wxS("Batch ended: %s, %d done, %d failed"),
                                    bCompleted ? wxS("completed") : wxS("cancelled"), nDone, nFailed));
    RedrawStrip();
    if (bCompleted)
        CAlgorithmDialog::OnOK();
    else
        CAlgorithmDialog::OnCancel();
}

void CBatchDlg::OnBatchStopped()
{
    UpdateInterface();
    RedrawStrip();
}

// ==================================================================== the progress strip

void CBatchDlg::PrepareItemThumb(size_t nIndex)
{
    BATCH_FILE& file = m_Runner.GetFile(nIndex);
    const CHalvicImage16* pImage = file.pImage;
    const int nHeight = m_rectProgress.height - 2 * STRIP_MARGIN;
    if (!pImage || !pImage->m_pBits || nHeight < 1 || pImage->m_nHeight == 0)
        return;
    const int nWidth = std::max(1, static_cast<int>(static_cast<int64_t>(nHeight) * pImage->m_nWidth /
                                                    pImage->m_nHeight));
    CHalvicImage8 thumb;
    if (!FastSubSampleResize16(pImage, &thumb, nWidth, nHeight, THUMB_SAMPLES, CRectI(), COLOR_SPACE_SRGB))
        return;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    file.pThumb->DuplicateFrom(&thumb);
}

void CBatchDlg::RedrawStrip()
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_strip.bBusy = m_Runner.IsBusy();
        m_strip.nCurrent = m_Runner.GetCurrentIndex();
        m_strip.nPercent = m_Runner.GetCurrentPercent();
        m_strip.nOverall = m_Runner.GetOverallPercent();
    }
    m_bStripChanged = true;
    SetRedrawFlag();
}

bool CBatchDlg::RenderBaseLayer(unsigned int now)
{
    const bool bDrawn = CAlgorithmDialog::RenderBaseLayer(now);
    if (bDrawn || !m_bStripChanged)
        return bDrawn;
    DrawProgress();
    return true;
}

void CBatchDlg::DrawProgress()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_bStripChanged = false;
    m_bProgressChanged = false;
    CHalvicImage8& canvas = m_bmpCavas;
    const wxRect rc = m_rectProgress;
    if (rc.width <= 0 || rc.height <= 0 || !canvas.m_pBits || rc.x < 0 || rc.y < 0 ||
        rc.x + rc.width > static_cast<int>(canvas.m_nWidth) || rc.y + rc.height > static_cast<int>(canvas.m_nHeight))
        return;
    CBasicImageResource::FillSolidRect(&canvas, rc, STRIP_BLACK, 255);
    const size_t nFiles = m_Runner.GetFileCount();
    if (m_strip.bBusy && nFiles > 0)
    {
        // The newest thumbnail at the right edge, the older ones to its left; the current one grows with its
        // percent, so the photos slide in from the right.
        int x = rc.x + rc.width;
        const int y = rc.y + STRIP_MARGIN;
        const size_t nCurrent = std::min(m_strip.nCurrent, nFiles - 1);
        for (size_t k = nCurrent + 1; k-- > 0;)
        {
            CHalvicImage8* pThumb = m_Runner.GetFile(k).pThumb.get();
            if (!pThumb->m_pBits)
                break;
            int nWidth = static_cast<int>(pThumb->m_nWidth);
            if (k == nCurrent)
                nWidth = nWidth * m_strip.nPercent / 100;
            CBasicImageResource::BlendImage(&canvas, pThumb, x - nWidth, y, false, rc, 256);
            x -= nWidth + THUMB_GAP;
            if (x < rc.x)
            {
                // Nothing older can be seen any more: its pictures go.
                while (k-- > 0 && m_Runner.GetFile(k).pThumb->m_pBits)
                    m_Runner.GetFile(k).pThumb->Free();
                break;
            }
        }
        // The overall percentage with a drawn percent sign.
        wchar_t szPercent[16];
        std::swprintf(szPercent, 16, L"%02d", m_strip.nOverall);
        const int xDigits = rc.x + rc.width - PERCENT_RIGHT;
        const int yDigits = rc.y + (rc.height - PERCENT_HEIGHT) / 2;
        CBasicImageResource& res = g_App.m_BasicRes;
        res.PutDigi(&canvas, szPercent, xDigits, yDigits, PERCENT_GREY, /*bLarge=*/true);
        const int xs = xDigits + static_cast<int>(std::wcslen(szPercent)) * CBasicImageResource::LARGE_DIGIT_WIDTH;
        CBasicImageResource::FillSolidRect(&canvas, wxRect(xs, yDigits + 2, PERCENT_DOT, PERCENT_DOT), PERCENT_GREY,
                                           255);
        CBasicImageResource::FillSolidRect(
            &canvas, wxRect(xs + PERCENT_SIGN_WIDTH - PERCENT_DOT, yDigits + PERCENT_SIGN_HEIGHT - 2, PERCENT_DOT,
                            PERCENT_DOT),
            PERCENT_GREY, 255);
        // The slash from the lower left to the upper right, two pixels wide.
        for (int t = 0; t <= PERCENT_SIGN_WIDTH; ++t)
            for (int w = 0; w < SLASH_WIDTH; ++w)
            {
                const int px = xs + t + w, py = yDigits + PERCENT_SIGN_HEIGHT + 2 - t;
                if (rc.Contains(px, py))
                    canvas.PutPixel(px, py, PERCENT_GREY);
            }
    }
    UpdateRectangle(rc, true);
}

// ==================================================================== the scheme flow's batch dialog

namespace
{
class CSchemeBatchDialog : public ISchemeBatchDialog
{
public:
    void SetOutputFolder(const std::wstring& szFolder) override { m_Dlg.SetOutputFolder(szFolder); }
    void SetScheme(std::shared_ptr<CAutoSchemeSteps> pScheme) override { m_Dlg.SetScheme(std::move(pScheme)); }
    bool AddEntry(const std::wstring& szName, const std::wstring& szPath, CHalvicImage16* pImage) override
    {
        // The current photo already holds the steps the scheme was made of: it is saved as it is, while every
        // other file goes through the scheme.
        return m_Dlg.AddEntry(szName, szPath, pImage, /*bSkipScheme=*/true);
    }
    int Run() override
    {
        if (!m_Dlg.Create(L"IDD_DLG_BATCH", wxRect()))
            return 0;
        return m_Dlg.DoModal();
    }

private:
    CBatchDlg m_Dlg;
};
} // namespace

std::unique_ptr<ISchemeBatchDialog> NewSchemeBatchDialog()
{
    return std::make_unique<CSchemeBatchDialog>();
}
