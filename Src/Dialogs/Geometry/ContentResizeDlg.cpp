// The content-aware resize dialog: its window-filling layout, the analysis and the previews on the worker, the
// handle and the ratio presets that set the target, the protection, and OK that puts the result into the layer.
#include "Src/Dialogs/Geometry/ContentResizeDlg.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

namespace
{
const wxRect MENU_RECT(0, 0, 100, 100);
constexpr int MENU_Z_ORDER = 201;
// Places from the dialog's width w and height h and the left (L) and right (R) edges of the column control.
constexpr int COLUMN_FROM_BOTTOM = 40;
constexpr int NOTICE_FROM_BOTTOM = 90;
constexpr int NOTICE_HEIGHT = 20;
constexpr int BUTTON_FROM_BOTTOM = 25;
constexpr int BUTTON_HEIGHT = 25;
constexpr int PROGRESS_FROM_BOTTOM = 60;
constexpr int PROGRESS_HEIGHT = 15;
constexpr int SIDE_MARGIN = 10;
constexpr int VIEW_TOP = 40;
constexpr int VIEW_LESS_HEIGHT = 50;
// The picture keeps this far inside the view area.
constexpr int PICTURE_INSET = 10;
// The picture is scaled with 2 x 2 samples a pixel.
constexpr int SHOWN_SAMPLES = 2;
constexpr int SRGB = 1;
// The frames: a dashed one 5 pixels outside the picture, the kept area in light grey with black one pixel inside.
const CPixel8 FRAME_LIGHT(230, 230, 230, 255);
const CPixel8 FRAME_DARK(0, 0, 0, 255);
constexpr int FRAME_OUTSET = 5;
constexpr int HALF_PIXEL = 5; // tenths of a pixel
constexpr int ONE_PIXEL = 10;
constexpr int DASHED = 1;
constexpr int SOLID = 0;
constexpr int OPAQUE = 255;
// The ratio menu lists at most as many presets as fit below the protection menu's saved masks.
constexpr size_t MAX_LISTED = CContentResizeDlg::CMD_PROTECT_SAVED_FIRST - CContentResizeDlg::CMD_PRESET_FIRST;
// OnProtectCommand decodes the entries that PrepareMaskMenu adds by this class's own numbers. If
// the two sets of ids drifted apart, a click would pick another mask or none, so the build stops
// instead.
static_assert(CContentResizeDlg::CMD_PROTECT_NONE == CFilterDialog::MASK_WHOLE_LAYER, "PrepareMaskMenu's ids");
static_assert(CContentResizeDlg::CMD_PROTECT_SELECTION == CFilterDialog::MASK_SELECTION, "PrepareMaskMenu's ids");
static_assert(CContentResizeDlg::CMD_PROTECT_SAVED_FIRST == CFilterDialog::MASK_SAVED_FIRST, "PrepareMaskMenu's ids");
static_assert(CContentResizeDlg::CMD_PROTECT_SAVED_LAST == CFilterDialog::MASK_SAVED_LAST, "PrepareMaskMenu's ids");
} // namespace

CContentResizeDlg::CContentResizeDlg()
{
    m_bFadeOut = false;
}

CContentResizeDlg::~CContentResizeDlg()
{
    // The worker must be done with the carver, the images and the record before they go.
    IAlgorithmWorker* pWorker = GetWorker();
    // A job counts as this dialog's when it is still pending or when the worker still names this
    // dialog as its call sprite. A worker that is serving another sprite is left alone.
    if (pWorker && (IsJobPending() || pWorker->GetCallSprite() == this))
        StopJob();
    m_Menu.Free(true);
}

// ==================================================================== opening and layout

bool CContentResizeDlg::OnInitDialog()
{
    // PlaceControls derives every position from the column control, so a layout without it is
    // refused here.
    if (!CAlgorithmDialog::OnInitDialog() || !m_pDoc || !GetCtrlInfo(IDC_COLUMN))
        return false;
    // This points at the layer's own image, not at a copy. The jobs read it directly, and
    // ApplyResult later compares the address to make sure the result goes into the layer it was
    // made from.
    m_pSrcImage = m_pDoc->GetCurImage();
    if (!m_pSrcImage || !m_pSrcImage->m_pBits)
        return false;
    MovMax(WINDOW_MARGIN);
    PreparePreset();
    if (!m_Menu.Create(nullptr, GetTopWnd(), ID_MENU, MENU_RECT, MENU_Z_ORDER))
        return false;
    if (!m_imgCorner.LoadFile(g_App.m_BasicRes.GetSkinPath(L"corner.png").c_str()))
        return false;
    ShowControl(IDC_NOTICE, false);
    // The target starts at the source size, the same value OnOK compares with, so a dialog closed
    // before the handle moves changes nothing.
    m_sizeTarget = wxSize(static_cast<int>(m_pSrcImage->m_nWidth), static_cast<int>(m_pSrcImage->m_nHeight));
    m_param.nx = m_sizeTarget.x;
    m_param.ny = m_sizeTarget.y;
    for (unsigned int nID : {IDC_PROTECT, IDC_RATIO})
        if (auto* pButton = dynamic_cast<CSButton*>(GetDlgItem(nID)))
            pButton->SetComboMode();
    SetButtonText(IDC_RATIO, Str("dlgCustom"));
    SetButtonText(IDC_PROTECT, Str("dlgNone"));
    Analyse();
    return true;
}

void CContentResizeDlg::MoveSprite(const wxRect& rect)
{
    // The base takes the new rectangle first, because PlaceControls reads the size from
    // m_rectInParent.
    CAlgorithmDialog::MoveSprite(rect);
    PlaceControls();
}

void CContentResizeDlg::PlaceControls()
{
    const _CTRL_INFO_* pColumn = GetCtrlInfo(IDC_COLUMN);
    if (!pColumn)
        return;
    // With w = 1000, h = 800, L = 200 and R = 210, OK covers x 1 to 99 and Cancel x 100 to 198.
    // The view starts at x 220 with a width of 1000 - 210 - 20 = 770, and at y 40 with a height of
    // 750, which leaves 10 pixels free on the right and at the bottom.
    const int w = m_rectInParent.width, h = m_rectInParent.height;
    const int L = pColumn->rect.x, R = pColumn->rect.x + pColumn->rect.width;
    auto place = [this](unsigned int nID, wxRect rc) {
        if (CDialogControl* pCtrl = GetDlgItem(nID))
            pCtrl->MoveSprite(rc);
    };
    // The column keeps its place and width and stretches down to 40 pixels above the bottom edge.
    // In a dialog too low for that the height becomes 0 instead of negative.
    place(IDC_COLUMN, wxRect(pColumn->rect.x, pColumn->rect.y, pColumn->rect.width,
                             std::max(0, h - COLUMN_FROM_BOTTOM - pColumn->rect.y)));
    place(IDC_NOTICE, wxRect(SIDE_MARGIN, h - NOTICE_FROM_BOTTOM, L - 2 * SIDE_MARGIN, NOTICE_HEIGHT));
    place(ID_OK, wxRect(1, h - BUTTON_FROM_BOTTOM, L / 2 - 2, BUTTON_HEIGHT));
    place(ID_CANCEL, wxRect(L / 2, h - BUTTON_FROM_BOTTOM, L / 2 - 2, BUTTON_HEIGHT));
    m_rectProgress = wxRect(SIDE_MARGIN, h - PROGRESS_FROM_BOTTOM, L - 3 * SIDE_MARGIN, PROGRESS_HEIGHT);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    m_rcView = wxRect(R + SIDE_MARGIN, VIEW_TOP, w - R - 2 * SIDE_MARGIN, h - VIEW_LESS_HEIGHT);
}

void CContentResizeDlg::EnableControl(unsigned int nID, bool bEnable)
{
    if (CDialogControl* pCtrl = GetDlgItem(nID))
        pCtrl->Enable(bEnable);
}

void CContentResizeDlg::ShowControl(unsigned int nID, bool bShow)
{
    if (CDialogControl* pCtrl = GetDlgItem(nID))
        pCtrl->ShowSprite(bShow);
}

void CContentResizeDlg::SetButtonText(unsigned int nID, const wchar_t* pszText)
{
    if (auto* pButton = dynamic_cast<CSButton*>(GetDlgItem(nID)))
        pButton->SetText(pszText);
}

void CContentResizeDlg::PreparePreset()
{
    m_rgPresets.clear();
    // When the ratios cannot be loaded the list stays empty, and the menu then offers "dlgCustom"
    // alone; opening the dialog does not fail because of it.
    if (!m_pDoc || !LoadLockRatios(m_File))
        return;
    const int nW = m_pDoc->m_sizeCavas.width, nH = m_pDoc->m_sizeCavas.height;
    for (const LOCK_RATIO& ratio : m_File.m_rgItems)
    {
        // On a 1920 x 1080 canvas 16:9 and 1:1 are listed and 2:3 is left out. A ratio with equal
        // sides suits both orientations because the comparisons include equality.
        const bool bSuits = nW > nH ? ratio.nWidth >= ratio.nHeight
                                    : (nH > nW ? ratio.nHeight >= ratio.nWidth : true);
        // The cap is 9001 - 201 = 8800 entries, so the last preset command is at most 9000 and
        // cannot be mistaken for a saved mask.
        if (bSuits && m_rgPresets.size() < MAX_LISTED)
            m_rgPresets.push_back(ratio);
    }
}

// ==================================================================== jobs

void CContentResizeDlg::Analyse()
{
    // The flag goes up first because it blocks the handle for as long as the maps are being made.
    // The running job is stopped before the result is declared invalid and m_param is rewritten,
    // since that job may still be using them.
    m_bAnalysing = true;
    m_bRePreview = false;
    StopJob();
    m_bResultValid = false;
    ShowControl(IDC_NOTICE, true);
    EnableControl(IDC_RATIO, false);
    EnableControl(IDC_PROTECT, false);
    m_param.bAnalyse = 1;
    m_param.pProtect = m_pProtect;
    // No target is smaller than 1, so a size of 0 never equals m_sizeTarget. A preview's end that
    // arrives after this point therefore fails the comparison in OnStepEnd and is not shown as a
    // result.
    m_param.nx = 0;
    m_param.ny = 0;
    if (!StartJob(CAlgorithmJob(m_carver, m_param), m_pSrcImage, &m_imgResult, JOB_ANALYSE))
    {
        // OnStepEnd restores the notice and the buttons only when a job ends. A job that did not
        // start has to be undone here, or both buttons would stay disabled.
        m_bAnalysing = false;
        ShowControl(IDC_NOTICE, false);
        EnableControl(IDC_RATIO, true);
        EnableControl(IDC_PROTECT, true);
        ShowDialogMessage(Str("algorithmerror"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
    }
    SetRedrawFlag();
}

void CContentResizeDlg::OnPreview()
{
    m_param.bAnalyse = 0;
    m_param.pProtect = m_pProtect;
    m_param.nx = m_sizeTarget.x;
    m_param.ny = m_sizeTarget.y;
    // The job writes into m_imgResult, so its content does not count until OnStepEnd confirms the
    // finished size. If the job cannot start, the flag stays false and OnOK computes the result
    // itself.
    m_bResultValid = false;
    if (!StartJob(CAlgorithmJob(m_carver, m_param), m_pSrcImage, &m_imgResult, JOB_PREVIEW))
        ShowDialogMessage(Str("algorithmerror"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
}

void CContentResizeDlg::OnStepEnd(int nStep, int nOk)
{
    if (nStep == JOB_ANALYSE)
    {
        // This part runs for a failed analysis too, so the user can choose another protection.
        // m_bAnalysed keeps its former value in that case, and as long as no analysis has
        // succeeded OnOK closes as Cancel.
        m_bAnalysing = false;
        ShowControl(IDC_NOTICE, false);
        EnableControl(IDC_RATIO, true);
        EnableControl(IDC_PROTECT, true);
        // Every analysis is followed by a preview of the target with the new maps, so the picture shown, and what
        // OK applies, always carries the present protection.
        if (nOk)
        {
            // The flag must be set before the call below, because OnSizeChange asks for a preview
            // only when it is true.
            m_bAnalysed = true;
            OnSizeChange();
        }
    }
    else if (nOk && m_param.nx == m_sizeTarget.x && m_param.ny == m_sizeTarget.y)
    {
        // A preview counts only if its size is still the wanted one. If it was started for a width
        // of 800 and the target has since become 700, m_param still holds 800 and the picture is
        // neither shown nor marked valid.
        m_bResultValid = true;
        UpdatePicture();
    }
    SetRedrawFlag();
    CAlgorithmDialog::OnStepEnd(nStep, nOk);
}

// ==================================================================== the target

void CContentResizeDlg::OnSizeChange()
{
    const int W0 = static_cast<int>(m_pSrcImage->m_nWidth), H0 = static_cast<int>(m_pSrcImage->m_nHeight);
    wxSize target(W0, H0);
    {
        // The lock covers only the reading of the handle and the picture rectangle. The block ends
        // before Preview, so the job is not started with the sprite lock held by this method.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        const wxRect& rc = m_rectPicOrg;
        if (m_nRX != -1 && rc.width > 0 && rc.height > 0)
        {
            const int64_t A = rc.width, B = rc.height;
            // Adding half the divisor rounds to the nearest pixel. For a source 1000 wide shown
            // 400 wide, a handle 1 pixel from the left gives (1000 + 200) / 400 = 3, and one at
            // the right edge gives exactly 1000. The side whose edge the handle sits on thus keeps
            // its full source size.
            target.x = static_cast<int>((int64_t(W0) * (m_nRX - rc.x) + A / 2) / A);
            target.y = static_cast<int>((int64_t(H0) * (m_nRY - rc.y) + B / 2) / B);
            // The handle keeps inside the picture; the target keeps within 1 .. the source size all the same.
            target.x = std::clamp(target.x, 1, W0);
            target.y = std::clamp(target.y, 1, H0);
        }
    }
    m_sizeTarget = target;
    if (m_bAnalysed)
        Preview();
}

void CContentResizeDlg::OnRatioChange()
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        const wxRect& rc = m_rectPicOrg;
        const int64_t rw = m_sizeRatio.x, rh = m_sizeRatio.y;
        if (m_nRX == -1 || rw <= 0 || rh <= 0 || rc.width < 1 || rc.height < 1)
            return;
        const int64_t A = rc.width, B = rc.height;
        // The proportions are compared by cross-multiplying, which avoids fractions. In a 600 x
        // 400 picture, 1:1 gives 400 < 600, so the full height is kept and the width becomes 400 *
        // 1 / 1 = 400. For 16:9, 6400 is not below 5400, so the full width is kept and the height
        // becomes 600 * 9 / 16 = 337. A very thin ratio still keeps one pixel.
        if (B * rw < A * rh)
        {
            m_nRY = rc.y + rc.height;
            m_nRX = static_cast<int>(rc.x + std::max<int64_t>(1, B * rw / rh));
        }
        else
        {
            m_nRX = rc.x + rc.width;
            m_nRY = static_cast<int>(rc.y + std::max<int64_t>(1, A * rh / rw));
        }
    }
    SetRedrawFlag();
    // The target is always derived from the handle, also for a preset, so dragging and the menu
    // share one conversion and one rounding.
    OnSizeChange();
}

// ==================================================================== the handle

bool CContentResizeDlg::IsOnHandle(wxPoint pt) const
{
    // The sensitive square lies up and to the left of the handle point, exactly where DrawResult
    // puts the corner picture. Before the first picture m_nRX is -1, so no drag can begin.
    return m_nRX != -1 && wxRect(m_nRX - HANDLE_SIDE, m_nRY - HANDLE_SIDE, HANDLE_SIDE, HANDLE_SIDE).Contains(pt);
}

void CContentResizeDlg::DragHandleTo(wxPoint pt)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    const wxRect& rc = m_rectPicOrg;
    const int nRight = rc.x + rc.width, nBottom = rc.y + rc.height;
    // The pointer's larger distance from its edge decides which side shrinks. With the right edge
    // at 620 and the bottom at 440, the point (520, 400) is 100 and 40 away, so the handle goes to
    // (520, 440) and the width shrinks. Equal distances shorten the height.
    if (nRight - pt.x > nBottom - pt.y)
    {
        m_nRX = pt.x;
        m_nRY = nBottom;
    }
    else
    {
        m_nRX = nRight;
        m_nRY = pt.y;
    }
    // At least one pixel of the picture is kept, and the handle never leaves the right or bottom edge.
    m_nRX = std::clamp(m_nRX, rc.x + 1, nRight);
    m_nRY = std::clamp(m_nRY, rc.y + 1, nBottom);
    SetRedrawFlag();
}

void CContentResizeDlg::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (m_bDragging)
    {
        // A move only shifts the handle and the frame. The target is worked out when the drag
        // ends, so no job is started for each mouse move. During an analysis the move is
        // swallowed.
        if (!m_bAnalysing)
            DragHandleTo(pt);
        return;
    }
    // OnSetCursor relies on this value to show the sizing cursor. While the pointer is on the
    // handle, the base does not get the move.
    m_nHover = IsOnHandle(pt) ? 1 : 0;
    if (!m_nHover)
        CAlgorithmDialog::OnMouseMove(pt, evt);
}

void CContentResizeDlg::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (!IsOnHandle(pt))
    {
        CAlgorithmDialog::OnLButtonDown(pt, evt);
        return;
    }
    // A press on the handle during an analysis is dropped without reaching the base, since the
    // maps for a new target are not ready yet.
    if (m_bAnalysing || m_bDragging)
        return;
    m_bDragging = true;
    SetMouseCapture();
}

void CContentResizeDlg::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (!m_bDragging)
    {
        CAlgorithmDialog::OnLButtonUp(pt, evt);
        return;
    }
    // The flag is cleared before the capture is released. Should the release lead to
    // OnLossMouseCapture, that handler finds no drag and does not start a second preview.
    m_bDragging = false;
    OnSizeChange();
    ReleaseMouseCapture();
}

void CContentResizeDlg::OnLossMouseCapture()
{
    // A capture lost in mid-drag ends the drag like a release of the button: the handle stays
    // where it was and its target is previewed.
    if (m_bDragging)
    {
        m_bDragging = false;
        OnSizeChange();
    }
    CAlgorithmDialog::OnLossMouseCapture();
}

bool CContentResizeDlg::OnSetCursor(wxPoint pt)
{
    if (!m_bDragging && !m_nHover)
        return CAlgorithmDialog::OnSetCursor(pt);
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(wxCURSOR_SIZENWSE);
    return true;
}

// ==================================================================== menus

void CContentResizeDlg::OnPresetRatio()
{
    m_Menu.Free(false);
    m_Menu.AddMenuItemI(nullptr, CMD_CUSTOM, Str("dlgCustom"), nullptr, nullptr, nullptr, 0);
    if (!m_rgPresets.empty())
        m_Menu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
    // The command carries the index into m_rgPresets, which OnMenuCommand subtracts again, so the
    // list must not be reordered while the menu is open.
    for (size_t n = 0; n < m_rgPresets.size(); n++)
        m_Menu.AddMenuItemI(nullptr, CMD_PRESET_FIRST + static_cast<uint32_t>(n), m_rgPresets[n].szName, nullptr,
                            nullptr, nullptr, 0);
    PopupMenuBeside(IDC_RATIO, &m_Menu);
}

void CContentResizeDlg::OnAreaSelect()
{
    COVDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    if (!pDoc->GetCurSelection() && pDoc->m_rgpMasks.empty())
    {
        ShowDialogMessage(Str("nomasktoselect"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return;
    }
    PrepareMaskMenu(&m_Menu, nullptr, pDoc);
    PopupMenuBeside(IDC_PROTECT, &m_Menu);
}

void CContentResizeDlg::OnMenuCommand(uint32_t nCommand)
{
    // Choosing the custom entry changes only the button's text; the handle and the target stay as
    // they are.
    if (nCommand == CMD_CUSTOM)
    {
        SetButtonText(IDC_RATIO, Str("dlgCustom"));
        return;
    }
    // The lower bound is tested first because the subtraction is unsigned and would wrap for the
    // protection ids 100 and 101. Command 203 gives index 2; whatever lies beyond the listed
    // presets goes on to OnProtectCommand.
    if (nCommand >= CMD_PRESET_FIRST && nCommand - CMD_PRESET_FIRST < m_rgPresets.size())
    {
        const LOCK_RATIO& ratio = m_rgPresets[nCommand - CMD_PRESET_FIRST];
        m_sizeRatio = wxSize(ratio.nWidth, ratio.nHeight);
        OnRatioChange();
        SetButtonText(IDC_RATIO, ratio.szName);
        return;
    }
    OnProtectCommand(nCommand);
}

void CContentResizeDlg::OnProtectCommand(uint32_t nCommand)
{
    if (!m_pDoc)
        return;
    if (nCommand == CMD_PROTECT_NONE)
    {
        if (!m_pProtect)
            return;
        // The job is stopped before the pointer is dropped and the mask freed, because the carver
        // may still be reading that plane.
        StopJob();
        m_pProtect = nullptr;
        m_chMask.Free();
        m_nSavedMask = -1;
        SetButtonText(IDC_PROTECT, Str("dlgNone"));
    }
    else if (nCommand == CMD_PROTECT_SELECTION)
    {
        CChannel8* pSelection = m_pDoc->GetCurSelection();
        if (!pSelection)
            return;
        StopJob();
        // The protection refers to the document's own selection without copying it. It must
        // therefore outlive each job that reads it, which is why ApplyResult clears the pointer
        // before it may free the selection.
        m_pProtect = pSelection;
        m_chMask.Free();
        m_nSavedMask = -1;
        SetButtonText(IDC_PROTECT, Str("menuMaskSelCur"));
    }
    else if (nCommand >= CMD_PROTECT_SAVED_FIRST && nCommand <= CMD_PROTECT_SAVED_LAST)
    {
        // Command 9003 stands for mask 2. The index is checked against the present list, and a
        // command that no longer fits leaves the protection and the running job untouched.
        const size_t i = nCommand - CMD_PROTECT_SAVED_FIRST;
        IAlgorithmDialogHost* pHost = GetHost();
        if (!pHost || i >= m_pDoc->m_rgpMasks.size() || !m_pDoc->m_rgpMasks[i])
            return;
        // The mask is rebuilt beside the one in use, which stays when the rebuild fails.
        CChannel8 rebuilt;
        if (!pHost->RecoverFromMaskList(&rebuilt, m_pDoc->m_sizeCavas.width, m_pDoc->m_sizeCavas.height,
                                        m_pDoc->m_rgpMasks[i].get()))
            return;
        // A job may still read the mask in use.
        StopJob();
        // Swapping keeps the address of m_chMask, so m_pProtect stays the same from one saved mask
        // to the next, while the former plane leaves with the local object.
        SwapPlanes(m_chMask, rebuilt);
        m_pProtect = &m_chMask;
        m_nSavedMask = static_cast<int>(i);
        SetButtonText(IDC_PROTECT, m_pDoc->m_rgpMasks[i]->m_szName);
    }
    else
    {
        return;
    }
    // Only an accepted change gets here; the early returns above do without the cost of a new
    // analysis.
    OnMaskChange();
}

void CContentResizeDlg::OnMaskChange()
{
    // The handle keeps its position. Once the new maps are ready, OnStepEnd previews the same area
    // again with the new protection.
    SetButtonText(IDC_RATIO, Str("dlgCustom"));
    SetRedrawFlag();
    Analyse();
}

bool CContentResizeDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        case MSG_BUTTON_CLICKED:
            if (pMes->wParam == IDC_RATIO)
                OnPresetRatio();
            else if (pMes->wParam == IDC_PROTECT)
                OnAreaSelect();
            break;
        case MSG_MENU_COMMAND:
            // The value is checked before it is narrowed to 32 bits, so a larger one cannot be cut
            // down to a valid command.
            if (pMes->pFrom == &m_Menu && pMes->wParam <= UINT32_MAX)
                OnMenuCommand(static_cast<uint32_t>(pMes->wParam));
            break;
        default: break;
        }
    }
    return CAlgorithmDialog::ProcessMessage(pMes);
}

// ==================================================================== drawing

void CContentResizeDlg::UpdatePicture()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    const int W = static_cast<int>(m_imgResult.m_nWidth), H = static_cast<int>(m_imgResult.m_nHeight);
    if (W < 1 || H < 1)
        return;
    if (m_nRX == -1)
    {
        // The first picture is the source itself: the view less the inset, letterboxed to its proportions.
        wxRect rc = m_rcView;
        rc.Deflate(PICTURE_INSET);
        if (rc.width < 2 || rc.height < 2)
            return;
        const int64_t a = rc.width, b = rc.height;
        // For a view of 800 x 600 and a source of 1000 x 500, 400000 < 600000, so the width is
        // filled and the height should be 400. nLess is (600 - 400) / 2 = 100, taken off at the
        // top and at the bottom. With an odd remainder the picture stays one pixel larger than the
        // exact value and is still centred.
        if (int64_t(H) * a < int64_t(W) * b)
        {
            const int nLess = static_cast<int>((b - a * H / W) / 2);
            rc.y += nLess;
            rc.height -= 2 * nLess;
        }
        else
        {
            const int nLess = static_cast<int>((a - b * W / H) / 2);
            rc.x += nLess;
            rc.width -= 2 * nLess;
        }
        m_rectPicOrg = rc;
        m_nRX = rc.x + rc.width;
        m_nRY = rc.y + rc.height;
    }
    // Later pictures keep the first one's scale: the side that shrank ends earlier.
    const wxRect& org = m_rectPicOrg;
    const int64_t A = org.width, B = org.height;
    m_rcPicture = org;
    // One side of the result still has the source's length, so fitting it into the first rectangle
    // keeps the scale. In an 800 x 400 origin for a 1000 x 500 source, a result of 600 x 500 takes
    // the second branch and is drawn 400 * 600 / 500 = 480 wide.
    if (int64_t(H) * A < int64_t(W) * B)
        m_rcPicture.height = static_cast<int>(A * H / W);
    else
        m_rcPicture.width = static_cast<int>(B * W / H);
    // A picture too small to show, or a failed scaling, empties the shown image, and DrawResult
    // then draws nothing instead of an outdated picture.
    if (m_rcPicture.width < 1 || m_rcPicture.height < 1 ||
        !FastSubSampleResize16(&m_imgResult, &m_imgShown, m_rcPicture.width, m_rcPicture.height, SHOWN_SAMPLES,
                               CRectI(), SRGB))
        m_imgShown.Free();
    SetRedrawFlag();
}

bool CContentResizeDlg::RenderBaseLayer(unsigned int now)
{
    // The flag is read before the base call, which may reset it. The view is painted over only
    // when a redraw was due.
    const bool bRedraw = m_bRedraw;
    const bool bResult = CAlgorithmDialog::RenderBaseLayer(now);
    if (!bResult || !bRedraw || !m_bmpCavas.m_pBits)
        return bResult;
    const wxRect rcCanvas(0, 0, static_cast<int>(m_bmpCavas.m_nWidth), static_cast<int>(m_bmpCavas.m_nHeight));
    // Clipping to the canvas keeps the row fills below inside the bitmap when the view reaches
    // beyond it.
    const wxRect rcFill = m_rcView.Intersect(rcCanvas);
    for (int y = rcFill.y; y < rcFill.y + rcFill.height; y++)
        std::fill_n(m_bmpCavas.GetBuffer(rcFill.x, y), rcFill.width, CPixel8(0, 0, 0, 255));
    DrawResult();
    return bResult;
}

void CContentResizeDlg::DrawResult()
{
    if (!m_imgShown.m_pBits || m_nRX == -1)
        return;
    CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgShown, m_rcPicture.x, m_rcPicture.y, true, wxRect(), 256);
    CImagePen pen;
    wxRect rcOuter = m_rectPicOrg;
    rcOuter.Inflate(FRAME_OUTSET);
    pen.RectangleFrame(&m_bmpCavas, rcOuter, FRAME_LIGHT, HALF_PIXEL, DASHED, OPAQUE);
    // This frame follows the handle, not the last result, so during a drag it shows the coming
    // area while the picture is still the previous preview.
    const wxRect rcKept(m_rectPicOrg.x, m_rectPicOrg.y, m_nRX - m_rectPicOrg.x, m_nRY - m_rectPicOrg.y);
    pen.RectangleFrame(&m_bmpCavas, rcKept, FRAME_LIGHT, ONE_PIXEL, SOLID, OPAQUE);
    pen.RectangleFrame(&m_bmpCavas, wxRect(rcKept).Deflate(1), FRAME_DARK, HALF_PIXEL, SOLID, OPAQUE);
    CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgCorner, m_nRX - HANDLE_SIDE, m_nRY - HANDLE_SIDE, true, wxRect(),
                                    256);
}

// ==================================================================== OK

bool CContentResizeDlg::ApplyResult()
{
    COVLayer* pLayer = m_pDoc ? m_pDoc->GetCurLayer().get() : nullptr;
    // The result is accepted only by the layer whose image was analysed. If another layer has
    // become current, nothing is changed and OnOK reports the failure.
    if (!pLayer || &pLayer->m_Bmp != m_pSrcImage || !m_imgResult.m_pBits)
        return false;
    const bool bBaseLayer = m_pDoc->GetLayerIndexByImage(m_pSrcImage) == 0;
    {
        // The result is not needed afterwards, so it is swapped in rather than copied.
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
        // From here on m_imgResult holds the former picture, and m_pSrcImage, which points at the
        // layer's image, has the new size. Anything that needs the source size has to read it
        // earlier, as OnOK does.
        SwapPlanes(pLayer->m_Bmp, m_imgResult);
        if (bBaseLayer)
            m_pDoc->m_sizeCavas = CSizeI(static_cast<int>(pLayer->m_Bmp.m_nWidth),
                                         static_cast<int>(pLayer->m_Bmp.m_nHeight));
    }
    // The protection may be the selection: no job reads it any more, and the dialog closes.
    m_pProtect = nullptr;
    // Only the base layer changes the canvas, and saved masks are rebuilt at the canvas size, so
    // the question is asked only in that case. Any answer but yes keeps the selection and the
    // masks. The locks are released while the question is open.
    if (bBaseLayer && (m_pDoc->GetCurSelection() || !m_pDoc->m_rgpMasks.empty()) &&
        ShowDialogMessage(Str("CavasChangeToDeleteMask"), MB_ICON_QUESTION, MB_BUTTONS_YES_NO, false) == ID_YES)
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        m_pDoc->m_chSelection.Free();
        m_pDoc->m_rgpMasks.clear();
    }
    m_pDoc->SetContentChangedFlag();
    return true;
}

void CContentResizeDlg::OnOK()
{
    // The last job ends first; its end message is not awaited, so the result is checked below.
    ReleaseWorker();
    const wxSize source(static_cast<int>(m_pSrcImage->m_nWidth), static_cast<int>(m_pSrcImage->m_nHeight));
    // Without a successful analysis there are no maps to carve from, and at the source size
    // nothing would change; neither case records a step.
    if (!m_bAnalysed || m_sizeTarget == source)
    {
        CAlgorithmDialog::OnCancel();
        return;
    }
    // A preview cut short (a restart, an abort) leaves no result of the target: it is made here, from the cached
    // maps, so what is applied is always the carver's result for the target and the protection.
    if (!m_bResultValid || static_cast<int>(m_imgResult.m_nWidth) != m_sizeTarget.x ||
        static_cast<int>(m_imgResult.m_nHeight) != m_sizeTarget.y)
    {
        m_param.bAnalyse = 0;
        m_param.pProtect = m_pProtect;
        m_param.nx = m_sizeTarget.x;
        m_param.ny = m_sizeTarget.y;
        m_carver.m_pSrcImage = m_pSrcImage;
        m_carver.m_pDstImage = &m_imgResult;
        m_carver.m_pParam = &m_param;
        // The carver runs directly on the calling thread. This is possible because ReleaseWorker
        // has already ended the last job, so nothing else is using the carver or the result. A
        // failure leaves the dialog open.
        if (!m_carver.DoAlgorithm())
        {
            ShowDialogMessage(Str("algorithmerror"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
            return;
        }
    }
    if (!ApplyResult())
    {
        ShowDialogMessage(Str("algorithmerror"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return;
    }
    // The step is recorded only after the layer has really changed, and before the base closes the
    // dialog.
    BackupStep(HIS_TYPE_DOCUMENT, -1, Str("CAR"), false, 0, nullptr, 0);
    CAlgorithmDialog::OnOK();
}
