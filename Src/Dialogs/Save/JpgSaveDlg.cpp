// The JPEG save dialog: its controls, lists, presets, previews and saves. The information panel is in
// JpgSaveInfo.cpp.
#include "Src/Dialogs/Save/JpgSaveDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>

#include <sys/stat.h>

#include <wx/filename.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Dialog/DialogStringInput.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Lib/SpriteServices/WaitCursor.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"
#include "Src/Dialogs/Save/JpgSaveRules.h"
#include "Src/Settings/GlobalData.h"

namespace
{
const wxRect MENU_RECT(0, 0, 100, 100);
constexpr int POP_MENU_Z_ORDER = 201;
// The panel ends this far above the dialog's bottom edge (the button strip).
constexpr int INFO_BOTTOM_GAP = 40;
// The string input's lengths, terminator included: a size of up to 6 digits, a preset name of up to 30 characters.
constexpr int SIZE_ANSWER_CHARS = 7;
constexpr int PRESET_NAME_CHARS = 31;
// The quality by size proposes this before any run has ended.
constexpr int FIRST_SIZE_PROPOSAL_KB = 200;
// A target already met at quality 100 (the search reports 0) sets this quality.
constexpr int QUALITY_TARGET_MET = 99;
constexpr uint32_t HALF_KB = 512;
constexpr uint32_t KB = 1024;
// The flattened document lies over white.
const CPixel16 FLATTEN_BACKGROUND(65535, 65535, 65535, 65535);
// The view strip items the dialog has no use for: the canvas preview, the blend mode and the mask.
constexpr unsigned int UNUSED_VIEW_ITEMS[] = {CFilterDialog::ID_ITEM_FIRST_VIEW + CFilterDialog::VIEW_CANVAS,
                                              CFilterDialog::ID_ITEM_BLEND, CFilterDialog::ID_ITEM_MASK};

// The labels of the three lists, by index.
const char* const EXIF_KEYS[] = {"exifnone", "exiflimit", "exifAll"};
// A position in these tables is the value that goes into the optimiser's record and into presets,
// so a new order would change what stored presets mean.
const char* const RESIZE_KEYS[] = {"imagesizenone", "imagesizewidth", "imagesizeheight", "imagesizelong",
                                   "imagesizetotal"};
// Index 0 is the policy without a target size; UpdateInterface disables the target field for it.
const char* const POLICY_KEYS[] = {"polycynochange", "polycyshrink", "polycyquality"};

// N comes from the table itself, so the bound follows its length. An index beyond it, which a
// preset could bring in, leaves the old label standing.
template <size_t N>
void SetListLabel(CSButton* pButton, const char* const (&rgKeys)[N], uint32_t nIndex)
{
    if (pButton && nIndex < N)
        pButton->SetText(Str(rgKeys[nIndex]));
}

// The target must hold JPEG_PRESET_NAME_LEN characters. wcsncpy writes no terminator when the
// source fills the space, hence the explicit one; a null source gives an empty name.
void CopyName(wchar_t* pszTo, const wchar_t* pszFrom)
{
    std::wcsncpy(pszTo, pszFrom ? pszFrom : L"", JPEG_PRESET_NAME_LEN - 1);
    pszTo[JPEG_PRESET_NAME_LEN - 1] = 0;
}
} // namespace

CJpgSaveDlg::CJpgSaveDlg()
{
    // Saving a JPEG is no step of the page's history.
    m_bRecordHistory = false;
    CopyName(m_szPreset, Str("jpgpresetdefault"));
}

CJpgSaveDlg::~CJpgSaveDlg()
{
    // The worker must be done with the images and the record before they go.
    IAlgorithmWorker* pWorker = GetWorker();
    // The worker is stopped if a job of this dialog is pending or the worker still reports to this
    // dialog; otherwise it is left alone.
    if (pWorker && (IsJobPending() || pWorker->GetCallSprite() == this))
        StopJob();
}

// Must be called before the dialog is opened, because OnInitDialog fails without a document. Both
// pointers are kept as they are, so the objects have to outlive the dialog's use of them. The
// metadata may be null: a save then writes none.
void CJpgSaveDlg::SetPage(COVDoc* pDoc, CMetaData* pMeta)
{
    m_pSaveDoc = pDoc;
    m_pMetaData = pMeta;
}

COVDoc* CJpgSaveDlg::GetDocument()
{
    // The filter base must not take the document's layer as its input or output: this dialog writes no pixel back.
    return nullptr;
}

// ==================================================================== opening

bool CJpgSaveDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog() || !m_pSaveDoc)
        return false;
    m_preset = dynamic_cast<CSButton*>(GetDlgItem(IDC_PRESET));
    m_exif = dynamic_cast<CSButton*>(GetDlgItem(IDC_EXIF));
    m_imagesize = dynamic_cast<CSButton*>(GetDlgItem(IDC_RESIZE_TYPE));
    m_policy = dynamic_cast<CSButton*>(GetDlgItem(IDC_POLICY));
    m_quality = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_QUALITY));
    m_blur = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_BLUR));
    const _CTRL_INFO_* pInfo = GetCtrlInfo(IDC_INFO_PLACE);
    // A layout that lacks one of these controls, or the panel's placeholder, fails the opening
    // here rather than at a later use.
    if (!m_preset || !m_exif || !m_imagesize || !m_policy || !m_quality || !m_blur || !pInfo)
        return false;
    for (CSButton* pButton : {m_preset, m_exif, m_imagesize, m_policy})
        pButton->SetComboMode();
    m_quality->SetRange(QUALITY_MIN, QUALITY_MAX, QUALITY_START, 1, L"");
    m_blur->SetRange(0, BLUR_MAX, 0, 1, L"");

    // These pairs tie members to controls: UpdateData(true) reads the controls into the members,
    // UpdateData(false) shows the members. The three lists are not tied, so their indices change
    // only through OnMenuCommand and ChoosePreset.
    AddUpdateDataPair(IDC_HIGH_QUALITY_COLOR, &m_bHighQualityColor, DATA_TYPE_UINT, 0, 0);
    AddUpdateDataPair(IDC_ADAPTIVE_TABLE, &m_bAdaptiveTable, DATA_TYPE_UINT, 0, 0);
    AddUpdateDataPair(IDC_OPTIMIZE_MORE, &m_bOptimizeMore, DATA_TYPE_UINT, 0, 0);
    // The declared ranges are enforced: a target of 0 KB would leave the optimiser's shrinking nothing to reach.
    AddUpdateDataPair(IDC_RESIZE_VALUE, &m_nImageSize, DATA_TYPE_RANGE, JPEG_RESIZE_MAX, JPEG_RESIZE_MIN);
    // The range arguments are the maximum first, then the minimum.
    AddUpdateDataPair(IDC_TARGET, &m_nTargetSize, DATA_TYPE_RANGE, JPEG_TARGET_MAX_KB, JPEG_TARGET_MIN_KB);
    // The character filter keeps signs and separators out while typing; whether the number is in
    // range is decided by the data exchange.
    for (unsigned int nID : {IDC_RESIZE_VALUE, IDC_TARGET})
        if (auto* pEdit = dynamic_cast<CEditSprite*>(GetDlgItem(nID)))
            pEdit->SetCharLimit(EDIT_LIMIT_LISTED, L"0123456789");

    m_rtInfo = pInfo->rect;
    // The placeholder gives the position and width, the dialog the height: with a dialog 600 high
    // and a panel starting at 100, 460 remain. A dialog too short for the panel gives 0, not a
    // negative height.
    m_rtInfo.height = std::max(0, m_rectInParent.height - INFO_BOTTOM_GAP - m_rtInfo.y);
    if (!m_Menu.Create(nullptr, GetTopWnd(), ID_MENU, MENU_RECT, POP_MENU_Z_ORDER))
        return false;
    // Declared outside the block so that the wait cursor's scope has ended before a failure
    // returns.
    bool bPrepared;
    {
        CWaitCursorScope busy(CDialogSprite::GetDialogWindow());
        bPrepared = PrepareDialog();
    }
    if (!bPrepared)
        return false;
    for (unsigned int nItem : UNUSED_VIEW_ITEMS)
        GetViewPanel().EnableItem(nItem, false);
    // The canvas item has just been disabled, so a dialog that opens in that mode would show a
    // view the user can't select.
    if (GetViewMode() == VIEW_CANVAS)
        SetViewMode(VIEW_AFTER);
    {
        // Both views are locked while their pictures are set, as the render thread may be drawing
        // them. The after picture starts as a copy of the before picture, so the after view has
        // something to show until the first preview ends.
        std::lock_guard<std::recursive_mutex> before(GetBeforeView().m_csLock);
        std::lock_guard<std::recursive_mutex> after(GetAfterView().m_csLock);
        if (!ShownAfter().DuplicateFrom(&m_BmpBefore))
            return false;
        GetBeforeView().SetBitmap(&m_BmpBefore, Str("viewBefore"), true);
        GetAfterView().SetBitmap(&ShownAfter(), Str("viewAfter"), true);
    }
    EnableControl(IDC_DELETE_PRESET, false);
    // The members go to the controls before Preview, which reads the controls back; in the other
    // order the controls' initial contents would overwrite the values PrepareDialog chose.
    UpdateData(false);
    UpdateInterface();
    Preview();
    return true;
}

// Builds what the dialog works from: the flattened page as an 8-bit sRGB picture, the proposed
// colour switch, the original size for comparison and the preset list. Only a failed picture makes
// it return false.
bool CJpgSaveDlg::PrepareDialog()
{
    CHalvicImage16 flat;
    bool bFlat;
    {
        // The document stays locked just for the flattening; the slower conversion then works on
        // the dialog's own copy.
        std::lock_guard<std::recursive_mutex> docLock(m_pSaveDoc->m_csLock);
        bFlat = m_pSaveDoc->GetFlatImage(&flat, true, FLATTEN_BACKGROUND);
    }
    if (!bFlat || !flat.To8BitWithDither(&m_BmpBefore, COLOR_SPACE_SRGB))
        return false;
    m_bHighQualityColor = CJpegOptimize::NeedHighQualityColor(m_BmpBefore) ? 1 : 0;
    m_bHasOrgFile = false;
    // Without a file, the original size is the raw size at 3 bytes a pixel: 4000 x 3000 gives
    // 36000000. The product is formed in 64 bits, since 40000 x 40000 x 3 already exceeds 32, and
    // is then capped.
    const uint64_t nRaw = static_cast<uint64_t>(m_BmpBefore.m_nWidth) * m_BmpBefore.m_nHeight * 3;
    m_nOrgSize = static_cast<uint32_t>(std::min<uint64_t>(nRaw, UINT32_MAX));
    // A document with a path uses the size of its file instead. If the file can't be examined or
    // is no regular file, the raw size stays in place.
    if (m_pSaveDoc->m_szPath[0])
    {
        m_bHasOrgFile = true;
        struct stat st;
        const std::string szPath(wxString(m_pSaveDoc->m_szPath).fn_str());
        if (::stat(szPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            m_nOrgSize = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), UINT32_MAX));
    }
    // A preset file that cannot be read leaves the list empty; the dialog works without presets.
    if (!LoadJpegPresets(m_PresetFile))
        m_PresetFile.m_rgItems.clear();
    return true;
}

void CJpgSaveDlg::UpdateInterface()
{
    SetListLabel(m_exif, EXIF_KEYS, m_nExifMode);
    SetListLabel(m_imagesize, RESIZE_KEYS, m_nImageSizeType);
    SetListLabel(m_policy, POLICY_KEYS, m_nPolicy);
    EnableControl(IDC_TARGET, m_nPolicy > 0);
    if (m_preset)
        m_preset->SetText(m_szPreset);
}

// An id without a control is ignored, so callers need not check for it.
void CJpgSaveDlg::EnableControl(unsigned int nID, bool bEnable)
{
    if (CDialogControl* pCtrl = GetDlgItem(nID))
        pCtrl->Enable(bEnable);
}

void CJpgSaveDlg::Tell(const wchar_t* pszText)
{
    ShowDialogMessage(pszText, MB_ICON_NOTICE, MB_BUTTONS_OK, false);
}

// ==================================================================== lists

void CJpgSaveDlg::AddMenuItem(uint32_t nCommand, const char* pszKey)
{
    m_Menu.AddMenuItemI(nullptr, nCommand, Str(pszKey), nullptr, nullptr, nullptr, 0);
}

void CJpgSaveDlg::OnExif()
{
    // The four lists share one menu, so it is emptied of the previous list's items before it is
    // filled.
    m_Menu.Free(false);
    // A command is the list's number times LIST_SPAN plus the index in the label table;
    // OnMenuCommand splits it again. This list is shown in reverse, yet each item keeps its table
    // index.
    AddMenuItem(LIST_EXIF * LIST_SPAN + 2, "exifAll");
    AddMenuItem(LIST_EXIF * LIST_SPAN + 1, "exiflimit");
    AddMenuItem(LIST_EXIF * LIST_SPAN + 0, "exifnone");
    PopupMenuBeside(IDC_EXIF, &m_Menu);
}

void CJpgSaveDlg::OnImageSizeType()
{
    m_Menu.Free(false);
    // The loop index is both the position shown and the value stored when the item is chosen.
    for (uint32_t i = 0; i < std::size(RESIZE_KEYS); i++)
        AddMenuItem(LIST_RESIZE * LIST_SPAN + i, RESIZE_KEYS[i]);
    PopupMenuBeside(IDC_RESIZE_TYPE, &m_Menu);
}

void CJpgSaveDlg::OnPolicy()
{
    m_Menu.Free(false);
    for (uint32_t i = 0; i < std::size(POLICY_KEYS); i++)
        AddMenuItem(LIST_POLICY * LIST_SPAN + i, POLICY_KEYS[i]);
    PopupMenuBeside(IDC_POLICY, &m_Menu);
}

void CJpgSaveDlg::OnPreset()
{
    if (m_PresetFile.m_rgItems.empty())
        return;
    m_Menu.Free(false);
    // The ids of the preset list end where the EXIF list's begin: the first LIST_SPAN presets are offered.
    const size_t nCount = std::min<size_t>(m_PresetFile.m_rgItems.size(), LIST_SPAN);
    for (size_t i = 0; i < nCount; i++)
        m_Menu.AddMenuItemI(nullptr, LIST_PRESET * LIST_SPAN + static_cast<uint32_t>(i),
                            m_PresetFile.m_rgItems[i].szName, nullptr, nullptr, nullptr, 0);
    PopupMenuBeside(IDC_PRESET, &m_Menu);
}

// Used when the settings may no longer match the named preset, or when that preset is gone. The
// settings themselves stay. Deleting is disabled because OnDelPreset finds its preset by this
// label.
void CJpgSaveDlg::ResetPresetLabel()
{
    CopyName(m_szPreset, Str("jpgpresetdefault"));
    EnableControl(IDC_DELETE_PRESET, false);
    if (m_preset)
        m_preset->SetText(m_szPreset);
}

void CJpgSaveDlg::OnMenuCommand(uint32_t nCommand)
{
    // Division gives the list and the remainder the index, the reverse of list * LIST_SPAN +
    // index. This holds only while every index is below LIST_SPAN.
    const uint32_t nList = nCommand / LIST_SPAN;
    const uint32_t nIndex = nCommand % LIST_SPAN;
    uint32_t* pMember = nullptr;
    uint32_t nCount = 0;
    switch (nList)
    {
    case LIST_RESIZE: pMember = &m_nImageSizeType; nCount = std::size(RESIZE_KEYS); break;
    case LIST_POLICY: pMember = &m_nPolicy; nCount = std::size(POLICY_KEYS); break;
    case LIST_EXIF: pMember = &m_nExifMode; nCount = std::size(EXIF_KEYS); break;
    case LIST_PRESET: ChoosePreset(static_cast<int>(nIndex)); return;
    default: return;
    }
    // Choosing the entry already set changes nothing, so it starts no preview and keeps the
    // preset's name on the label.
    if (nIndex >= nCount || nIndex == *pMember)
        return;
    *pMember = nIndex;
    Preview();
    UpdateInterface();
    ResetPresetLabel();
}

// Takes over a preset's settings, shows them and starts a preview. An index outside the list is
// ignored.
void CJpgSaveDlg::ChoosePreset(int nIndex)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_PresetFile.m_rgItems.size())
        return;
    const JPEG_SAVE_PRESET& preset = m_PresetFile.m_rgItems[static_cast<size_t>(nIndex)];
    const JPEG_OPTIMIZE_PARAM& param = preset.param;
    // The colour, table and optimisation switches and the blur stay as the user set them.
    m_nExifMode = param.nExifMode;
    m_nPolicy = param.nPolicy;
    // The numbers come from the preset file and may lie outside the fields' ranges; unclamped, the
    // next reading of the controls could refuse them and no preview would start.
    m_nImageSize = std::clamp(param.nSizeValue, JPEG_RESIZE_MIN, JPEG_RESIZE_MAX);
    m_nImageSizeType = param.nSizeType;
    m_nTargetSize = std::clamp(param.nTargetKB, JPEG_TARGET_MIN_KB, JPEG_TARGET_MAX_KB);
    if (m_quality)
        m_quality->SetValue(param.nQuality, true);
    CopyName(m_szPreset, preset.szName);
    UpdateInterface();
    // Has to come before Preview, which reads the fields back: otherwise the old size and target
    // would replace the preset's.
    UpdateData(false);
    EnableControl(IDC_DELETE_PRESET, true);
    Preview();
}

// ==================================================================== messages

bool CJpgSaveDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // Handles the dialog's own controls and then passes the message on to the filter base in every
    // case, handled or not. A null message goes straight there.
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        case MSG_FOCUS_CHANGED:
            // A typed number takes effect when the focus moves on to the dialog.
            if (pMes->wParam != 0 && m_bEdited)
            {
                // Edits only set m_bEdited, so typing 1200 starts one preview when the focus
                // changes, not four. The flag is cleared before Preview, and a focus change
                // without an edit does nothing here.
                ResetPresetLabel();
                m_bEdited = false;
                Preview();
            }
            break;
        case MSG_CHECK_CHANGED:
        case MSG_SLIDER_CHANGED: Preview(); break;
        case MSG_EDIT_CHANGED: m_bEdited = true; break;
        case MSG_MENU_COMMAND:
            // Commands from any other menu are left to the filter base, since their numbers could
            // coincide with those of the lists.
            if (pMes->pFrom == &m_Menu)
                OnMenuCommand(static_cast<uint32_t>(pMes->wParam));
            break;
        case MSG_BUTTON_CLICKED:
            switch (static_cast<unsigned int>(pMes->wParam))
            {
            case IDC_PRESET: OnPreset(); break;
            case IDC_SAVE_PRESET: OnSavePreset(); break;
            case IDC_DELETE_PRESET: OnDelPreset(); break;
            case IDC_QUALITY_BY_SIZE: OnQualityBySize(); break;
            case IDC_AUTO_HIGH_QUALITY_COLOR: OnAutoHQ(); break;
            case IDC_EXIF: OnExif(); break;
            case IDC_RESIZE_TYPE: OnImageSizeType(); break;
            case IDC_POLICY: OnPolicy(); break;
            case IDC_TIP_HIGH_QUALITY_COLOR: Tell(Str("highHQCTip")); break;
            case IDC_TIP_ADAPTIVE_TABLE: Tell(Str("adpQTableTip")); break;
            case IDC_TIP_OPTIMIZE_MORE: Tell(Str("optMoreTip")); break;
            case IDC_TIP_POLICY: Tell(Str("policyTip")); break;
            default: break;
            }
            break;
        default: break;
        }
    }
    return CFilterDialog::ProcessMessage(pMes);
}

// ==================================================================== previews

void CJpgSaveDlg::FillParam(JPEG_OPTIMIZE_PARAM& param, CHalvicImage8* pDst)
{
    // Copies the settings from members and sliders into a record for one run. The members must be
    // current, so UpdateData(true) comes first. The path and the flags are left to the caller, as
    // they differ between a preview, a search and a save.
    param.nQuality = m_quality ? static_cast<int32_t>(m_quality->GetValue()) : QUALITY_START;
    param.nBlur = m_blur ? static_cast<int32_t>(m_blur->GetValue()) : 0;
    param.bHighQualityColor = static_cast<uint8_t>(m_bHighQualityColor ? 1 : 0);
    param.bAdaptiveTable = static_cast<uint8_t>(m_bAdaptiveTable ? 1 : 0);
    param.bOptimizeMore = static_cast<uint8_t>(m_bOptimizeMore ? 1 : 0);
    param.nExifMode = static_cast<uint8_t>(m_nExifMode);
    param.nSizeType = static_cast<uint8_t>(m_nImageSizeType);
    param.nSizeValue = m_nImageSize;
    param.nPolicy = static_cast<uint8_t>(m_nPolicy);
    param.nTargetKB = JpegTargetKB(m_nTargetSize, m_pMetaData, static_cast<int>(m_nExifMode));
    // Source and reference are both the untouched before picture, so each run starts from the
    // original and losses don't add up from one preview to the next. The record only points to the
    // pictures; they must live until the run ends.
    param.pSrc = &m_BmpBefore;
    param.pDst = pDst;
    param.pRef = &m_BmpBefore;
}

// Remembers whether the last reading of the controls succeeded, for OnPreview to check. Showing
// values leaves that result as it was.
bool CJpgSaveDlg::UpdateData(bool bSave)
{
    const bool bOk = CFilterDialog::UpdateData(bSave);
    if (bSave)
        m_bExchangeOk = bOk;
    return bOk;
}

void CJpgSaveDlg::OnPreview()
{
    // Preview has just read the controls; a refused value was shown then and starts nothing.
    if (!m_bExchangeOk)
        return;
    // The worker writes into the picture that is not on view, so the after view can go on drawing
    // the other one; OnStepEnd swaps them.
    FillParam(m_Param, &WorkAfter());
    // The record is reused, so the path of an earlier save has to be cleared.
    m_Param.szPath[0] = 0;
    m_Param.nFlags = JPEG_FLAG_ENCODE | JPEG_FLAG_MEASURE;
    // The step number comes back in OnStepEnd, which tells a preview from a save by it.
    StartJob(CAlgorithmJob(m_Optimize, m_Param), nullptr, nullptr, PREVIEW_JPEG_STEP);
}

void CJpgSaveDlg::OnAutoHQ()
{
    // The controls are read first; otherwise showing the members again would undo what the user
    // has typed or ticked but not yet applied.
    UpdateData(true);
    m_bHighQualityColor = CJpegOptimize::NeedHighQualityColor(m_BmpBefore) ? 1 : 0;
    UpdateData(false);
}

// Runs the search to its end in the calling thread, without the worker. The record must stay alive
// for the whole call, since the optimiser keeps a pointer to it.
bool CJpgSaveDlg::RunQualitySearch(CJpegOptimize& optimize, JPEG_OPTIMIZE_PARAM& param)
{
    optimize.m_pParam = &param;
    return optimize.DoAlgorithm();
}

void CJpgSaveDlg::OnQualityBySize()
{
    wchar_t szAnswer[SIZE_ANSWER_CHARS] = {};
    // Adding half a KB rounds to the nearest: 10752 bytes give 11264 / 1024 = 11, while 10751
    // bytes give 10.
    const int nProposal = m_bResultReady ? static_cast<int>((m_nResultSize + HALF_KB) / KB) : FIRST_SIZE_PROPOSAL_KB;
    std::swprintf(szAnswer, SIZE_ANSWER_CHARS, L"%d", nProposal);
    // The question opens at the button's top right corner, converted to the top window's
    // coordinates.
    const CDialogControl* pButton = GetDlgItem(IDC_QUALITY_BY_SIZE);
    const wxRect rc = pButton ? pButton->m_rectInParent : wxRect();
    if (!AskDialogString(szAnswer, SIZE_ANSWER_CHARS, Str("inputsize"), Str("inKB"),
                         ClientToTop(wxPoint(rc.x + rc.width, rc.y))))
        return;
    if (!UpdateData(true))
        return;
    // An answer that isn't a number is read as 0. The target is then worked out from the metadata
    // and the EXIF mode too, and nothing is searched if the result is not above 0.
    const int nTarget = JpegTargetKB(static_cast<int>(std::wcstol(szAnswer, nullptr, 10)), m_pMetaData,
                                     static_cast<int>(m_nExifMode));
    if (nTarget <= 0)
        return;
    // The search has its own optimiser, record and output picture, so it leaves those of a preview
    // that may still be running untouched.
    CJpegOptimize optimize;
    JPEG_OPTIMIZE_PARAM param;
    CHalvicImage8 scratch;
    FillParam(param, &scratch);
    // These values replace the dialog's settings for this search alone: it starts at the highest
    // quality and adjusts the quality whatever policy is chosen. The policy and target shown in
    // the dialog don't change.
    param.nQuality = QUALITY_MAX;
    param.nPolicy = JPEG_POLICY_QUALITY;
    param.nTargetKB = nTarget;
    param.nFlags = JPEG_FLAG_MEASURE;
    // The search needs no decoded trials: only the quality it chooses is used.
    optimize.SetDecodeTrials(false);
    bool bOk;
    {
        CWaitCursorScope busy(CDialogSprite::GetDialogWindow());
        bOk = RunQualitySearch(optimize, param);
    }
    if (!bOk)
        return;
    const int nQuality = optimize.GetChosenQuality();
    if (m_quality)
        m_quality->SetValue(nQuality != 0 ? nQuality : QUALITY_TARGET_MET, true);
    // The search leaves only a slider value behind; this preview produces the picture and figures
    // that belong to it.
    Preview();
}

// Runs after a preview or a save. On success it puts the new picture on view, copies the figures,
// and for a save adds the metadata and possibly closes the dialog. nOk is 0 for a failed run,
// which still gives the buttons back so that the user can try again.
void CJpgSaveDlg::OnStepEnd(int nStep, int nOk)
{
    m_bResultReady = true;
    EnableSaveControls(true);
    if (nOk != 0)
    {
        // The worker is done with the work picture: it becomes the after view's, and the panel's figures are
        // copied where the render thread reads them.
        {
            CSPicView& view = GetAfterView();
            std::lock_guard<std::recursive_mutex> lock(view.m_csLock);
            // Compared before the index changes, because afterwards WorkAfter and ShownAfter have
            // traded places.
            const bool bSameSize = WorkAfter().m_nWidth == ShownAfter().m_nWidth &&
                                   WorkAfter().m_nHeight == ShownAfter().m_nHeight;
            // Read before SetBitmap, which fits the picture and so loses the zoom.
            const double dRatio = view.GetRatio();
            // The index switches between 0 and 1. A run that left no pixels in the work picture
            // keeps the present one on view.
            if (WorkAfter().m_pBits)
                m_nShownAfter = 1 - m_nShownAfter;
            // A picture of the same size keeps the zoom the user chose; a resized one is fitted.
            view.SetBitmap(&ShownAfter(), Str("viewAfter"), true);
            if (bSameSize)
                view.SetRatio(dRatio);
        }
        // Taken after the view's lock has been released, so this step doesn't hold both.
        // RenderBaseLayer takes the same lock to draw the figures, which keeps it from seeing a
        // half-updated set.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_nResultSize = m_Optimize.GetTrialSize();
        m_nResultQuality = m_Optimize.GetChosenQuality();
        m_nResultRecordQuality = m_Param.nQuality;
        m_nResultWidth = static_cast<int>(ShownAfter().m_nWidth);
        m_nResultHeight = static_cast<int>(ShownAfter().m_nHeight);
        m_BmpOrgInfo.Free();
    }
    if (nOk != 0 && nStep >= FIRST_SAVE_STEP)
    {
        g_App.WriteLog(wxString(wxS("JPEG written: ")) + wxString(m_Param.szPath) +
                       wxString::Format(wxS(", %u bytes, quality %d"), m_nResultSize,
                                        m_nResultQuality ? m_nResultQuality : m_Param.nQuality));
        bool bMeta = true;
        // The metadata is added to the file once the picture has been written, so it has to wait
        // for the end of the job. Other EXIF modes add none. If it fails, the user is told and the
        // picture stays.
        if (m_pMetaData && m_Param.nExifMode == META_KIND_SUMMARY)
            bMeta = CMetaData::SaveExifToFile(m_Param.szPath, &m_pMetaData->m_Info);
        else if (m_pMetaData && m_Param.nExifMode == META_KIND_ALL)
            bMeta = m_pMetaData->SaveAllMetaToFile(m_Param.szPath);
        if (!bMeta)
            Tell(Str("errormeta"));
    }
    else if (nOk != 0)
        g_App.WriteLog(wxString::Format(wxS("JPEG preview: %u bytes, quality %d"), m_nResultSize,
                                        m_nResultQuality ? m_nResultQuality : m_nResultRecordQuality));
    // The filter base finishes the step before the dialog may close.
    CFilterDialog::OnStepEnd(nStep, nOk);
    // The base's OnOK is called by name: this class's own OnOK would start another save. A failed
    // save leaves the dialog open.
    if (nOk != 0 && nStep == SAVE_CLOSE_STEP)
        CAlgorithmDialog::OnOK();
}

// The filter base draws first; the lock is taken only for the panel on top. Until a run has ended
// there are no figures to draw.
bool CJpgSaveDlg::RenderBaseLayer(unsigned int now)
{
    const bool bDrawn = CFilterDialog::RenderBaseLayer(now);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (bDrawn && m_bResultReady)
        DrawPreview();
    return bDrawn;
}

// ==================================================================== saving

void CJpgSaveDlg::EnableSaveControls(bool bEnable)
{
    for (unsigned int nID : {ID_OK, ID_CANCEL, IDC_QUALITY_BY_SIZE, ID_APPLY})
        EnableControl(nID, bEnable);
}

void CJpgSaveDlg::OnOK()
{
    SaveNow(true);
}

void CJpgSaveDlg::OnApply()
{
    SaveNow(false);
}

// Asks for a file name and hands the encoding to the worker. It returns while the job is still
// running; the rest of the save happens in OnStepEnd.
void CJpgSaveDlg::SaveNow(bool bClose)
{
    // The preview still out ends first, so the names' sizes and the record are the ones the user was shown.
    SettlePreview();
    if (GetEndCode() != 0 || !UpdateData(true))
        return;
    wxString szFolder, szName;
    GetDefaultNameAndPath(szFolder, szName, SAVE_KIND);
    const uint64_t nSourcePixels = static_cast<uint64_t>(m_BmpBefore.m_nWidth) * m_BmpBefore.m_nHeight;
    // The suffix describes the last result, using its size in bytes and the dimensions of the
    // picture on view, so it has to be built before the record is refilled below.
    szName += JpegNameSuffix(nSourcePixels, static_cast<int>(ShownAfter().m_nWidth),
                             static_cast<int>(ShownAfter().m_nHeight), m_Param.nPolicy != 0, m_nResultSize,
                             m_pMetaData, static_cast<int>(m_nExifMode));
    FILE_CHOOSER_REQUEST request;
    request.szFolder = szFolder.ToStdWstring();
    request.szName = szName.ToStdWstring();
    request.szWildcard = Str("jpgfilter");
    request.bSave = true;
    std::wstring szPath;
    if (!ChooseFile(request, szPath) || szPath.empty())
        return;
    // The user may type a name without an extension in the file chooser.
    szPath = WithJpegExtension(szPath);
    // Done before the job starts, so that the enabling in OnStepEnd comes later. If the job
    // doesn't start, no step end follows and the buttons are given back here.
    EnableSaveControls(false);
    FillParam(m_Param, &WorkAfter());
    std::wcsncpy(m_Param.szPath, szPath.c_str(), JPEG_PATH_LEN - 1);
    m_Param.szPath[JPEG_PATH_LEN - 1] = 0;
    // Without the measure flag, which previews and the quality search use.
    m_Param.nFlags = JPEG_FLAG_ENCODE;
    // Whether to close travels with the job as its step number, and OnStepEnd acts on it once the
    // file is written.
    if (!StartJob(CAlgorithmJob(m_Optimize, m_Param), nullptr, nullptr, bClose ? SAVE_CLOSE_STEP : SAVE_STAY_STEP))
    {
        EnableSaveControls(true);
        Tell(Str("algorithmerror"));
    }
    SaveLastPath(szPath.c_str(), SAVE_KIND);
}

void CJpgSaveDlg::GetDefaultNameAndPath(wxString& szFolder, wxString& szName, const wchar_t* pszKind) const
{
    const bool bSource = m_pSaveDoc && m_pSaveDoc->m_szPath[0];
    const wxFileName source(bSource ? wxString(m_pSaveDoc->m_szPath) : wxString());
    // The folder last used for this kind goes first, then the document's own. Without either it
    // stays empty.
    szFolder = g_Data.GetProfileString(Profile::LastPath, pszKind);
    if (szFolder.empty() && bSource)
        szFolder = source.GetPath(wxPATH_GET_VOLUME);
    // GetName drops folder and extension, so beach.png proposes beach.
    szName = bSource ? source.GetName() : wxString(Str("untitle"));
}

void CJpgSaveDlg::SaveLastPath(const wchar_t* pszFullPath, const wchar_t* pszKind) const
{
    if (!pszFullPath || !*pszFullPath)
        return;
    // Only the folder is kept; the file name is cut off.
    g_Data.WriteProfileString(Profile::LastPath, wxFileName(pszFullPath).GetPath(wxPATH_GET_VOLUME), pszKind);
}

// ==================================================================== presets

void CJpgSaveDlg::OnSavePreset()
{
    if (!m_bResultReady)
        return;
    // The preset is made from the record of the last run, not from the controls, which is why a
    // run must have ended. The name is filled in once the user has given one.
    JPEG_SAVE_PRESET candidate = MakeStoredPreset(L"", m_Param);
    // Equal settings are refused under any name, before the user is asked for one; the message
    // names the preset that already has them.
    for (const JPEG_SAVE_PRESET& stored : m_PresetFile.m_rgItems)
        if (HasSameSettings(stored.param, candidate.param))
        {
            Tell(FormatWithText(Str("samesavepreset"), stored.szName).c_str());
            return;
        }
    wchar_t szName[PRESET_NAME_CHARS] = {};
    if (!AskDialogString(szName, PRESET_NAME_CHARS, Str("dlgPreset"), Str("Give a name"), wxPoint(-1, -1)) ||
        !szName[0])
        return;
    CopyName(candidate.szName, szName);
    // A stored preset that ComparePreset finds equal to the candidate gets the new settings in
    // place, so it keeps its position; otherwise the candidate goes to the end of the list.
    if (JPEG_SAVE_PRESET* pSame = m_PresetFile.FindSame(ComparePreset, &candidate))
        pSame->param = candidate.param;
    else
        m_PresetFile.m_rgItems.push_back(candidate);
    // A preset file that cannot be written keeps the presets for this run; the user sees them in the list.
    if (!m_PresetFile.Save(JPEG_PRESET_FILE_NAME))
        g_App.WriteLog(wxS("JPEG presets not saved"));
}

void CJpgSaveDlg::OnDelPreset()
{
    auto& rgItems = m_PresetFile.m_rgItems;
    // The label serves as the key. CopyName cut it to the same length as the stored names, so a
    // long name still matches. The default label normally matches no preset, and then nothing is
    // deleted.
    const auto it = std::find_if(rgItems.begin(), rgItems.end(), [this](const JPEG_SAVE_PRESET& preset) {
        return std::wcsncmp(preset.szName, m_szPreset, JPEG_PRESET_NAME_LEN) == 0;
    });
    if (it == rgItems.end())
        return;
    rgItems.erase(it);
    // The whole list is written again without the preset. If that fails, the preset is still gone
    // from the list in this run.
    if (!m_PresetFile.Save(JPEG_PRESET_FILE_NAME))
        g_App.WriteLog(wxS("JPEG presets not saved"));
    ResetPresetLabel();
}
