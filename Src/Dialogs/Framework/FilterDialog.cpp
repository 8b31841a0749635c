// The filter dialog base: the enlarged layout with its view strip and views, the view modes, the end of a preview,
// Apply with its backup file, OK, Cancel and the recorded step.
#include "Src/Dialogs/Framework/FilterDialog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <mutex>

#include <unistd.h>

#include <wx/string.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/Pixel/ResultBlend.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"

namespace
{
const wchar_t* const VIEW_ICONS = L"viewmode.png";
const wchar_t* const TEMP_PREFIX = L"filter";
const char* const APPLY_ERROR_KEY = "errorApply";
const char* const RESTORE_ERROR_KEY = "errorRestore";

// The bottom buttons reach this far right of the layout's button strip; an Apply label longer than this many
// characters takes two cells of the row.
constexpr int BUTTON_ROW_EXTRA = 32;
constexpr size_t APPLY_SHORT_LABEL = 5;

// The view strip: right of the control column, its items 20 pixels square, one above the other.
constexpr int PANEL_LEFT = 10;
constexpr int PANEL_TOP = 50;
constexpr int PANEL_WIDTH = 20;
constexpr int PANEL_HEIGHT = 170;
constexpr int ITEM_SIDE = 20;
constexpr int CHILD_Z_ORDER = 2;
// Item kinds: toggled view modes, and plain buttons.
constexpr uint8_t ITEM_TOGGLE = 2;
constexpr uint8_t ITEM_BUTTON = 1;
// The frame's pixel whose grey is the dialog's background.
constexpr int FRAME_BACKGROUND_X = 5;
constexpr int FRAME_BACKGROUND_Y = 5;

// The views' area: right of the strip, below the title, above the buttons' height.
constexpr int VIEWS_LEFT = 35;  // from the control column
constexpr int VIEWS_TOP = 35;
constexpr int VIEWS_RIGHT_MARGIN = 5;
constexpr int VIEWS_HEIGHT_LESS = 40;
// The dialog's width beyond the control column and the views, and in canvas mode.
constexpr int WIDE_EXTRA = 40;
constexpr int NARROW_EXTRA = 35;
// The vertical progress bar under the strip.
constexpr int BAR_LEFT = 5;
constexpr int BAR_TOP = 250;
constexpr int BAR_WIDTH = 15;
constexpr int BAR_HEIGHT_LESS = 300;
// The lines that frame the strip and the bar: down the strip's left, a 45-degree step, down the bar's right.
constexpr int FRAME_LINE_TOP = 40;
constexpr int FRAME_LINE_BEND = 220;
constexpr int FRAME_LINE_STEP = 30;
constexpr int FRAME_LINE_BOTTOM_MARGIN = 10;
const CPixel8 FRAME_LINE_GREY(80, 80, 80, 255);

const wxRect MENU_RECT(0, 0, 100, 100);
constexpr int MASK_MENU_Z_ORDER = 201;

// Rounds of waiting for the preview and delivering its end: the job that runs, and the one restart it may ask for.
constexpr int SETTLE_ROUNDS = 4;

// One item of the view strip.
struct VIEW_ITEM
{
    unsigned int nID;
    int nTop;
    uint8_t nKind;
    const char* pszTipKey;
    int nCell;
};
const VIEW_ITEM VIEW_MODE_ITEMS[] = {
    {CFilterDialog::ID_ITEM_FIRST_VIEW + CFilterDialog::VIEW_BEFORE, 0, ITEM_TOGGLE, "viewBefore", 0},
    {CFilterDialog::ID_ITEM_FIRST_VIEW + CFilterDialog::VIEW_AFTER, 20, ITEM_TOGGLE, "viewAfter", 1},
    {CFilterDialog::ID_ITEM_FIRST_VIEW + CFilterDialog::VIEW_SIDE_BY_SIDE, 40, ITEM_TOGGLE, "viewCompH", 3},
    {CFilterDialog::ID_ITEM_FIRST_VIEW + CFilterDialog::VIEW_STACKED, 60, ITEM_TOGGLE, "viewCompV", 2},
};
// Only with an edited document.
const VIEW_ITEM DOCUMENT_ITEMS[] = {
    {CFilterDialog::ID_ITEM_FIRST_VIEW + CFilterDialog::VIEW_CANVAS, 80, ITEM_TOGGLE, "viewPreview", 4},
    {CFilterDialog::ID_ITEM_BLEND, 120, ITEM_BUTTON, "viewBlendMode", 5},
};
// Only with a selection or a saved mask to choose.
const VIEW_ITEM MASK_ITEM = {CFilterDialog::ID_ITEM_MASK, 140, ITEM_BUTTON, "viewMask", CFilterDialog::MASK_ON_CELL};

// The backup file: the unfiltered image's width and height, then its pixels exactly as they lie in memory. It is
// written and read by the same run only, so it needs no byte order of its own.
bool WriteBackupFile(FILE* pFile, const CHalvicImage16& img)
{
    return img.m_pBits && StreamIo::WriteU32(pFile, img.m_nWidth) && StreamIo::WriteU32(pFile, img.m_nHeight) &&
           StreamIo::WriteBytes(pFile, img.m_pBits, img.m_nbyteSize);
}

bool ReadBackupFile(FILE* pFile, CHalvicImage16* pImage)
{
    uint32_t nWidth = 0, nHeight = 0;
    if (!StreamIo::ReadU32(pFile, &nWidth) || !StreamIo::ReadU32(pFile, &nHeight) || nWidth == 0 || nHeight == 0)
        return false;
    const uint64_t nBytes = uint64_t(nWidth) * nHeight * sizeof(CPixel16);
    if (StreamIo::RemainingBytes(pFile) != nBytes)
        return false;
    return pImage->Create(nWidth, nHeight) && pImage->m_nbyteSize == nBytes &&
           StreamIo::ReadBytes(pFile, pImage->m_pBits, nBytes);
}

void DeleteFile(const wchar_t* pszPath)
{
    if (pszPath && *pszPath)
        unlink(wxString(pszPath).fn_str());
}

// The grey of the dialog frame's background pixel, or 0 without a frame picture.
int FrameBackgroundGrey(const CHalvicImage8& frame)
{
    if (!frame.m_pBits || frame.m_nWidth <= FRAME_BACKGROUND_X || frame.m_nHeight <= FRAME_BACKGROUND_Y)
        return 0;
    return frame.GetPixel(FRAME_BACKGROUND_X, FRAME_BACKGROUND_Y).GetGray2();
}

void PutPixel(CHalvicImage8& canvas, int x, int y, CPixel8 px)
{
    if (x >= 0 && y >= 0 && x < static_cast<int>(canvas.m_nWidth) && y < static_cast<int>(canvas.m_nHeight))
        *canvas.GetBuffer(x, y) = px;
}
} // namespace

CFilterDialog::CFilterDialog()
{
    m_nClassID |= SPRITE_KIND_FILTER_DIALOG;
    m_bFadeOut = false;
}

CFilterDialog::~CFilterDialog()
{
    // The worker must be done with the input copy and the output image before this dialog's members go, which is
    // before the base's own wait would run.
    IAlgorithmWorker* pWorker = GetWorker();
    if (pWorker && (IsJobPending() || pWorker->GetCallSprite() == this))
        StopJob();
}

// ==================================================================== input and output

bool CFilterDialog::SetDoc(COVDoc* pDoc)
{
    if (!pDoc)
        return SetIO(nullptr, nullptr, nullptr);
    m_pDoc = pDoc;
    CHalvicImage16* pLayer = pDoc->GetCurImage();
    return SetIO(pLayer, pLayer, pDoc->GetCurSelection());
}

bool CFilterDialog::SetIO(CHalvicImage16* pInput, CHalvicImage16* pOutput, CChannel8* pMask)
{
    if (pInput)
    {
        std::lock_guard<std::recursive_mutex> view(m_viewBefore.m_csLock);
        if (!m_imgInput.DuplicateFrom(pInput))
            return false;
    }
    m_pOutput = pOutput;
    m_pMask = pMask;
    return true;
}

// ==================================================================== opening

bool CFilterDialog::OnInitDialog()
{
    if (!CAlgorithmDialog::OnInitDialog())
        return false;
    m_sizeOrg = m_rectInParent.GetSize();
    if (!SetDoc(GetDocument()))
        return false;

    const wxRect rcButtons = GetBottomButtonArea();
    MovMax(0);
    ArrangeButtons(rcButtons);

    const int nWidth = m_rectInParent.width;
    const int nHeight = m_rectInParent.height;
    const int nColumn = m_sizeOrg.x;
    m_rectViews = wxRect(nColumn + VIEWS_LEFT, VIEWS_TOP, nWidth - VIEWS_RIGHT_MARGIN - nColumn - VIEWS_LEFT,
                         nHeight - VIEWS_HEIGHT_LESS);
    m_rectProgress = wxRect(nColumn + BAR_LEFT, BAR_TOP, BAR_WIDTH, nHeight - BAR_HEIGHT_LESS);
    if (!CreateViewPanel() || !CreateViews())
        return false;
    if (!m_menuMask.Create(nullptr, GetTopWnd(), ID_MASK_MENU, MENU_RECT, MASK_MENU_Z_ORDER))
        return false;

    SetViewMode(VIEW_AFTER);
    // The file is only named here; Apply writes it.
    if (!GetTempFileName(m_szTempPath, TEMP_PATH_CHARS, TEMP_PREFIX))
        m_szTempPath[0] = 0;
    EnableApply(false);

    // A filter on the bottom layer under a visible layer is best judged in the document itself.
    if (m_pDoc && m_pDoc->m_nCurLayer == 0)
    {
        const std::shared_ptr<COVLayer> pAbove = m_pDoc->GetLayer(1);
        if (pAbove && pAbove->m_bVisible)
            SetViewMode(VIEW_CANVAS);
    }
    return true;
}

void CFilterDialog::ArrangeButtons(const wxRect& rcBefore)
{
    wxRect rc = GetBottomButtonArea();
    rc.width = rcBefore.x + rcBefore.width + BUTTON_ROW_EXTRA - rc.x;
    CDialogControl* pOK = GetDlgItem(ID_OK);
    CDialogControl* pCancel = GetDlgItem(ID_CANCEL);
    CDialogControl* pApply = GetDlgItem(ID_APPLY);
    int nCells = (pOK ? 1 : 0) + (pCancel ? 1 : 0);
    if (pApply)
    {
        const CSButton* pButton = dynamic_cast<const CSButton*>(pApply);
        const bool bLong = pButton && std::wcslen(pButton->GetText()) > APPLY_SHORT_LABEL;
        nCells += bLong ? 2 : 1;
    }
    if (nCells == 0)
        return;
    const int nCell = rc.width / nCells;
    int x = rc.x;
    for (CDialogControl* pButton : {pOK, pCancel})
    {
        if (!pButton)
            continue;
        pButton->MoveSprite(x, rc.y, nCell - 1, rc.height);
        x += nCell;
    }
    if (pApply)
        pApply->MoveSprite(x, rc.y, rc.x + rc.width - x, rc.height);
}

bool CFilterDialog::CreateViewPanel()
{
    const wxRect rc(m_sizeOrg.x + PANEL_LEFT, PANEL_TOP, PANEL_WIDTH, PANEL_HEIGHT);
    if (!m_viewPanel.Create(this, nullptr, ID_VIEW_PANEL, rc, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_viewPanel);
    m_viewPanel.SetBackground(false);
    m_viewPanel.SetMinBackgroundLight(FrameBackgroundGrey(GetFramePicture()));
    m_listViewIcons.Free();
    const std::wstring szIcons = g_App.m_BasicRes.GetSkinPath(VIEW_ICONS);
    if (!m_listViewIcons.Create(szIcons.c_str(), VIEW_ICON_CELL) || m_listViewIcons.Size() <= MASK_OFF_CELL)
        return false;

    auto add = [this](const VIEW_ITEM& item) {
        return m_viewPanel.AddItem(item.nID, wxRect(0, item.nTop, ITEM_SIDE, ITEM_SIDE), item.nKind, L"",
                                   Str(item.pszTipKey), m_listViewIcons[static_cast<unsigned>(item.nCell)]);
    };
    for (const VIEW_ITEM& item : VIEW_MODE_ITEMS)
        if (!add(item))
            return false;
    IAlgorithmDialogHost* pHost = GetHost();
    if (pHost && pHost->GetCurEditingDoc())
        for (const VIEW_ITEM& item : DOCUMENT_ITEMS)
            if (!add(item))
                return false;
    if (m_pDoc && (m_pDoc->GetCurSelection() || !m_pDoc->m_rgpMasks.empty()))
    {
        if (!add(MASK_ITEM))
            return false;
        UpdateMaskIcon();
    }
    return true;
}

bool CFilterDialog::CreateViews()
{
    if (!m_viewBefore.Create(this, nullptr, ID_BEFORE_VIEW, m_rectViews, CHILD_Z_ORDER))
        return false;
    m_viewBefore.ShowSprite(false);
    AppendChild(&m_viewBefore);
    m_viewBefore.SetBitmap(&m_imgInput, Str("viewBefore"), true);
    if (!m_viewAfter.Create(this, nullptr, ID_AFTER_VIEW, m_rectViews, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_viewAfter);
    m_viewAfter.SetBitmap(m_pOutput, Str("viewAfter"), true);
    return true;
}

// ==================================================================== view modes

void CFilterDialog::SetViewMode(int nMode)
{
    if (nMode < VIEW_BEFORE || nMode > VIEW_CANVAS || nMode == m_nViewMode)
        return;
    const int nOld = m_nViewMode;
    m_viewPanel.ResetCheck();
    m_nViewMode = nMode;
    m_viewPanel.CheckItem(ID_ITEM_FIRST_VIEW + static_cast<unsigned int>(nMode), true);

    const wxRect rcDlg = m_rectInParent;
    if (nOld == VIEW_CANVAS)
        MoveSprite(wxRect(rcDlg.x, rcDlg.y, m_sizeOrg.x + m_rectViews.width + WIDE_EXTRA, rcDlg.height));

    const wxRect& rc = m_rectViews;
    switch (nMode)
    {
    case VIEW_BEFORE:
        m_viewBefore.MoveSprite(rc);
        break;
    case VIEW_AFTER:
        m_viewAfter.MoveSprite(rc);
        break;
    case VIEW_SIDE_BY_SIDE:
        m_viewBefore.MoveSprite(rc.x, rc.y, rc.width / 2, rc.height);
        m_viewAfter.MoveSprite(rc.x + rc.width / 2, rc.y, rc.width / 2, rc.height);
        break;
    case VIEW_STACKED:
        m_viewBefore.MoveSprite(rc.x, rc.y, rc.width, rc.height / 2);
        m_viewAfter.MoveSprite(rc.x, rc.y + rc.height / 2, rc.width, rc.height / 2);
        break;
    default:
        break;
    }
    // Shown together, the views show the same part at the same zoom.
    if (nMode == VIEW_SIDE_BY_SIDE || nMode == VIEW_STACKED)
        m_viewAfter.CopyStatusFromOtherView(&m_viewBefore);
    m_viewBefore.ShowSprite(nMode == VIEW_BEFORE || nMode == VIEW_SIDE_BY_SIDE || nMode == VIEW_STACKED);
    m_viewAfter.ShowSprite(nMode == VIEW_AFTER || nMode == VIEW_SIDE_BY_SIDE || nMode == VIEW_STACKED);
    if (nMode == VIEW_CANVAS)
    {
        UpdateRectangle(wxRect(), true);
        MoveSprite(wxRect(rcDlg.x, rcDlg.y, m_sizeOrg.x + NARROW_EXTRA, rcDlg.height));
        MarkDocumentChanged();
    }
    SetRedrawFlag();
}

void CFilterDialog::OnViewItem(uint32_t nItem)
{
    if (nItem == ID_ITEM_MASK)
        PopMenuMask();
    else if (nItem == ID_ITEM_BLEND)
        OnBlendingMode();
    else if (nItem >= ID_ITEM_FIRST_VIEW && nItem <= ID_ITEM_LAST_VIEW)
        SetViewMode(static_cast<int>(nItem - ID_ITEM_FIRST_VIEW));
}

void CFilterDialog::OnViewChanged(const CMessageSprite* pSender)
{
    if (pSender == &m_viewBefore)
        m_viewAfter.CopyStatusFromOtherView(&m_viewBefore);
    else if (pSender == &m_viewAfter)
        m_viewBefore.CopyStatusFromOtherView(&m_viewAfter);
}

// ==================================================================== messages

bool CFilterDialog::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        case MSG_ALGORITHM_PROGRESS:
            if (pMes->wParam >= ALGORITHM_END_BASE)
                OnJobEnded(static_cast<int>(std::min<uint64_t>(pMes->wParam - ALGORITHM_END_BASE, INT32_MAX)));
            break;
        case MSG_PANEL_CLICKED:
            if (pMes->pFrom == &m_viewPanel)
                OnViewItem(static_cast<uint32_t>(pMes->wParam));
            break;
        case CSPicView::MSG_PICVIEW_NOTIFY:
            if (pMes->wParam == CSPicView::PICVIEW_CHANGED)
                OnViewChanged(pMes->pFrom);
            break;
        case MSG_MENU_COMMAND:
            if (pMes->pFrom == &m_menuMask)
                OnMaskCommand(static_cast<uint32_t>(pMes->wParam));
            break;
        case MSG_BUTTON_CLICKED:
            if (pMes->wParam == ID_APPLY)
                OnApply();
            break;
        default:
            break;
        }
    }
    return CAlgorithmDialog::ProcessMessage(pMes);
}

void CFilterDialog::OnJobEnded(int nStep)
{
    // Only the end of a preview the dialog still waits for is worked on: a job dropped by Cancel has no result,
    // and one aborted for a restart is overwritten by the restart.
    const bool bSameSize = m_pOutput && m_imgInput.m_nWidth == m_pOutput->m_nWidth &&
                           m_imgInput.m_nHeight == m_pOutput->m_nHeight;
    if (nStep == PREVIEW_STEP && IsJobPending() && !IsRePreviewPending() && bSameSize)
    {
        if (m_nBlendMode != 0 || m_nOpacity < RESULT_FULL_OPACITY)
            ApplyBleding();
        if (m_pMask)
            ApplyMask(m_pMask);
    }
    m_viewAfter.SetRedrawFlag();
    if (m_nViewMode == VIEW_CANVAS && m_pDoc)
        m_pDoc->SetContentChangedFlag();
    EnableApply(true);
}

// ==================================================================== Apply, OK, Cancel

void CFilterDialog::SettlePreview()
{
    IAlgorithmWorker* pWorker = GetWorker();
    CRenderCore* pWnd = GetTopWnd();
    for (int i = 0; i < SETTLE_ROUNDS && IsJobPending(); i++)
    {
        if (pWorker)
            pWorker->WaitWhileBusy();
        // The end is posted by now; a window that delivers nothing (it is closing) leaves it undelivered.
        if (!pWnd || pWnd->DeliverPendingMessages() == 0)
            break;
    }
    if (pWorker)
        pWorker->WaitWhileBusy();
}

void CFilterDialog::ResetParameters()
{
}

void CFilterDialog::OnApply()
{
    SettlePreview();
    if (GetEndCode() != 0)
        return; // a message delivered while settling closed the dialog
    if (!m_bApplied)
    {
        // An unfiltered layer that did not reach the file in full is no backup: nothing is applied, so Cancel
        // still finds the unfiltered layer in the input copy.
        if (!WriteBackup())
        {
            ShowApplyError();
            return;
        }
        m_bApplied = true;
    }
    bool bCopied = false;
    if (m_pOutput && m_pOutput->m_pBits)
    {
        std::lock_guard<std::recursive_mutex> view(m_viewBefore.m_csLock);
        bCopied = m_imgInput.DuplicateFrom(m_pOutput);
    }
    if (!bCopied)
    {
        ShowApplyError();
        return;
    }
    m_viewBefore.SetRedrawFlag();
    ResetParameters();
    EnableApply(false);
}

bool CFilterDialog::WriteBackup()
{
    if (!m_szTempPath[0])
        return false;
    FILE* pFile = CreateTempFileExclusive(m_szTempPath);
    if (!pFile)
        return false;
    bool bOk = WriteBackupFile(pFile, m_imgInput) && std::fflush(pFile) == 0 && !std::ferror(pFile);
    bOk = std::fclose(pFile) == 0 && bOk;
    if (!bOk)
        DeleteFile(m_szTempPath);
    return bOk;
}

void CFilterDialog::OnOK()
{
    SettlePreview();
    if (GetEndCode() != 0)
        return;
    // A refused control value keeps the dialog open with its backup file, so Cancel can still restore.
    if (!UpdateData(true))
        return;
    MarkDocumentChanged();
    if (m_bApplied)
        DeleteFile(m_szTempPath);
    CAlgorithmDialog::OnOK();
}

void CFilterDialog::OnCancel()
{
    StopJob();
    bool bRestored = true;
    if (m_bApplied)
        bRestored = RestoreFromBackup();
    else
        CopyIntoOutput(&m_imgInput);
    MarkDocumentChanged();
    // A backup that is gone or damaged cannot give the original back: the layer keeps the last applied result, and
    // the user is told so before the dialog closes.
    if (!bRestored)
        ShowDialogMessage(Str(RESTORE_ERROR_KEY), MB_ICON_ERROR, MB_BUTTONS_OK, false);
    CAlgorithmDialog::OnCancel();
}

bool CFilterDialog::RestoreFromBackup()
{
    FILE* pFile = m_szTempPath[0] ? OpenTempFileNoFollow(m_szTempPath, false) : nullptr;
    bool bRead = false;
    if (pFile && m_pOutput)
    {
        std::lock_guard<std::recursive_mutex> view(m_viewAfter.m_csLock);
        bRead = ReadBackupFile(pFile, m_pOutput);
        m_viewAfter.SetRedrawFlag();
    }
    if (pFile)
        std::fclose(pFile);
    if (!bRead)
        CopyIntoOutput(&m_imgInput);
    DeleteFile(m_szTempPath);
    m_bApplied = false;
    return bRead;
}

bool CFilterDialog::CopyIntoOutput(const CHalvicImage16* pSource)
{
    if (!m_pOutput || !pSource || !pSource->m_pBits)
        return false;
    std::lock_guard<std::recursive_mutex> view(m_viewAfter.m_csLock);
    m_viewAfter.SetRedrawFlag();
    return m_pOutput->DuplicateFrom(pSource);
}

bool CFilterDialog::Backup(const char* pszStepKey, uint16_t nStepID, const void* pParam, int nParamLen)
{
    return BackupNamed(Str(pszStepKey), IsReplayable(), nStepID, pParam, nParamLen);
}

bool CFilterDialog::BackupNamed(const wchar_t* pszStepName, bool bReplayable, uint16_t nStepID, const void* pParam,
                                int nParamLen)
{
    if (GetEndCode() != ID_OK)
        return false;
    return BackupStep(HIS_TYPE_LAYER, -1, pszStepName, bReplayable, nStepID, pParam, nParamLen);
}

bool CFilterDialog::IsReplayable() const
{
    return !m_pMask && !m_bApplied && m_nBlendMode == 0 && m_nOpacity >= RESULT_FULL_OPACITY;
}

// ==================================================================== helpers

void CFilterDialog::MarkDocumentChanged()
{
    IAlgorithmDialogHost* pHost = GetHost();
    COVDoc* pEdited = pHost ? pHost->GetCurEditingDoc() : nullptr;
    if (pEdited)
        pEdited->SetContentChangedFlag();
    if (m_pDoc && m_pDoc != pEdited)
        m_pDoc->SetContentChangedFlag();
}

void CFilterDialog::EnableApply(bool bEnable)
{
    CDialogControl* pApply = GetDlgItem(ID_APPLY);
    if (CSButton* pButton = dynamic_cast<CSButton*>(pApply))
        pButton->EnableButton(bEnable);
    else if (pApply)
        pApply->Enable(bEnable);
}

void CFilterDialog::ShowApplyError()
{
    ShowDialogMessage(Str(APPLY_ERROR_KEY), MB_ICON_ERROR, MB_BUTTONS_OK, false);
}

// ==================================================================== drawing and release

bool CFilterDialog::RenderBaseLayer(unsigned int now)
{
    const bool bRedraw = m_bRedraw;
    const bool bDrawn = CAlgorithmDialog::RenderBaseLayer(now);
    if (!bRedraw || !m_bmpCavas.m_pBits)
        return bDrawn;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    CHalvicImage8& canvas = m_bmpCavas;
    const int x0 = m_sizeOrg.x;
    for (int y = FRAME_LINE_TOP; y <= FRAME_LINE_BEND; y++)
        PutPixel(canvas, x0, y, FRAME_LINE_GREY);
    for (int i = 0; i < FRAME_LINE_STEP; i++)
        PutPixel(canvas, x0 + i, FRAME_LINE_BEND + i, FRAME_LINE_GREY);
    const int nBottom = static_cast<int>(canvas.m_nHeight) - FRAME_LINE_BOTTOM_MARGIN;
    for (int y = FRAME_LINE_BEND + FRAME_LINE_STEP; y <= nBottom; y++)
        PutPixel(canvas, x0 + FRAME_LINE_STEP, y, FRAME_LINE_GREY);
    DrawProgress();
    UpdateRectangle(wxRect(), true);
    return true;
}

void CFilterDialog::Free(bool bAll)
{
    m_menuMask.Free(bAll);
    CAlgorithmDialog::Free(bAll);
}
