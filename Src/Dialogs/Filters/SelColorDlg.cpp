// The colour range selection dialog: its controls, the pending preview on the frame timer, the presets, and OK's
// combination with the document's selection.
#include "Src/Dialogs/Filters/SelColorDlg.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Filters/FilterControls.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Dialogs/Framework/DialogLog.h"

namespace
{
constexpr int CHILD_Z_ORDER = 2;
constexpr int MENU_Z_ORDER_POPUP = 201;
const wxRect MENU_RECT(0, 0, 100, 100);
// The range bar: below check box 1036 by its height and this gap, inset on both sides, this high.
constexpr int RANGE_GAP = 10;
constexpr int RANGE_INSET = 10;
constexpr int RANGE_HEIGHT = 32;
// The picture view: from item 1048's left, this far from the top, this far from the dialog's right edge, and as
// high as item 1048's top less this.
constexpr int VIEW_TOP = 40;
constexpr int VIEW_RIGHT_MARGIN = 15;
constexpr int VIEW_HEIGHT_LESS = 80;
// The preset menu opens at button 1044's bottom-right corner moved up this far.
constexpr int MENU_LIFT = 20;

// The criterion check boxes in the order of the criterion flags.
constexpr unsigned int CRITERION_IDS[5] = {CSelColorDlg::IDC_COLOR_RANGE, CSelColorDlg::IDC_HIGHLIGHTS,
                                           CSelColorDlg::IDC_MIDTONES, CSelColorDlg::IDC_SHADOWS,
                                           CSelColorDlg::IDC_EDGES};
// These are keys that Str turns into the shown text, so the saved mask's name, too, is whatever
// Str gives for its key.
const char* const PREVIEW_TITLE_KEY = "dlgCRPreview";
const char* const NO_CRITERION_KEY = "atleastonesel";
const char* const BUILD_FAILED_KEY = "errselcolor";
const char* const LAST_AREA_KEY = "Lastarea";

// The busy indicator over the whole window while it lives.
class CBusyIndicator
{
public:
    // A null window is accepted, and then neither end of the pair does anything.
    explicit CBusyIndicator(CRenderCore* pWnd) : m_pWnd(pWnd)
    {
        if (m_pWnd)
            m_pWnd->BeginWaitCursor(CRectI());
    }
    // Ending the wait state here covers the early returns of OnPreview as well as its normal end.
    ~CBusyIndicator()
    {
        if (m_pWnd)
            m_pWnd->EndWaitCursor();
    }
    // A copy would end the wait state a second time for a single beginning.
    CBusyIndicator(const CBusyIndicator&) = delete;
    CBusyIndicator& operator=(const CBusyIndicator&) = delete;

private:
    // Not owned; the window has to outlive the indicator.
    CRenderCore* m_pWnd;
};
} // namespace

// The row order is the order of the menu entries. Each row's four marks ascend, and its command
// must be unique, since the lookups below compare nothing else.
const CSelColorDlg::PRESET CSelColorDlg::PRESETS[PRESET_COUNT] = {
    {1, L"R", "Red", {7712, 15904, 24096, 32288}, 20000, false},
    {2, L"Y", "Yellow", {8000, 15904, 24096, 26000}, 8912, false},
    {3, L"G", "Green", {7712, 15904, 24096, 32288}, 63776, false},
    {4, L"C", "Cyan", {7712, 15904, 24096, 32288}, 52768, false},
    {5, L"B", "Blue", {7712, 15904, 24096, 32288}, 42016, false},
    {6, L"M", "Magenta", {7712, 15904, 24096, 32288}, 31008, false},
    {7, L"S", "selSkin", {14563, 16803, 24925, 29966}, 18204, true},
};

// Works from the table alone and touches no control. An unknown command returns the criteria as
// default-constructed.
COLOR_RANGE_CRITERIA CSelColorDlg::PresetCriteria(uint32_t nCommand)
{
    COLOR_RANGE_CRITERIA c;
    for (const PRESET& preset : PRESETS)
        if (preset.nCommand == nCommand)
        {
            c.bColorRange = true;
            c.bMidtones = preset.bMidtones;
            std::copy_n(preset.rgMarks, CRangeSelector::MARKS, c.rgMarks);
            c.nOffset = preset.nOffset;
        }
    return c;
}

CSelColorDlg::CSelColorDlg()
{
    // The timer messages this asks for are what run a pending preview in ProcessMessage.
    SetFrameTimer(PREVIEW_FRAMES);
}

CSelColorDlg::~CSelColorDlg()
{
    // A virtual call in a destructor runs this class's own version, while the members it releases
    // still exist.
    Free(true);
}

void CSelColorDlg::Free(bool bAll)
{
    {
        std::lock_guard<std::recursive_mutex> view(m_View.m_csLock);
        // The view draws straight from m_imgPreview, so it must let go of the picture before the
        // pixels are freed, both under the lock the render thread draws with. The cast selects the
        // 8-bit overload.
        m_View.SetBitmap(static_cast<CHalvicImage8*>(nullptr), nullptr, false);
        m_imgPreview.Free();
    }
    m_View.Free(true);
    m_PresetMenu.Free(true);
    m_RangeBar.Free(true);
    CDialogSprite::Free(bAll);
}

// ==================================================================== opening

bool CSelColorDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    IAlgorithmDialogHost* pHost = CAlgorithmDialog::GetHost();
    // Without a host or document the dialog still opens; BuildChannel then returns false, so there
    // is no preview and OK reports a failed build.
    m_pDoc = pHost ? pHost->GetCurEditingDoc() : nullptr;
    m_bWholeLayer = true;
    m_nCombination = COMBINE_NEW;
    m_nPreviewMode = PREVIEW_TRANSPARENCY;
    m_rgCriteria[0] = 0;
    m_bPendingPreview = false;

    // The range bar and the view are placed relative to these two layout items, so a missing one
    // ends the opening before any child is created.
    const _CTRL_INFO_* pRangeBox = GetCtrlInfo(IDC_COLOR_RANGE);
    const _CTRL_INFO_* pViewPlace = GetCtrlInfo(IDC_VIEW_PLACE);
    if (!pRangeBox || !pViewPlace)
        return false;
    const wxRect& rcBox = pRangeBox->rect;
    // A box at y 100 that is 200 wide and 20 high puts the bar at y 130 with a width of 180.
    const wxRect rcBar(rcBox.x + RANGE_INSET, rcBox.y + rcBox.height + RANGE_GAP, rcBox.width - 2 * RANGE_INSET,
                       RANGE_HEIGHT);
    if (!m_RangeBar.Create(this, nullptr, ID_RANGE_BAR, rcBar, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_RangeBar);
    // The menu belongs to the top window, not to the dialog, which is why PopupPresetMenu converts
    // its position.
    if (!m_PresetMenu.Create(nullptr, GetTopWnd(), ID_PRESET_MENU, MENU_RECT, MENU_Z_ORDER_POPUP))
        return false;
    const wxRect& rcPlace = pViewPlace->rect;
    // With item 1048 at (300, 400) in a dialog 800 wide, the view starts at (300, 40) and is 485
    // wide and 320 high.
    const wxRect rcView(rcPlace.x, VIEW_TOP, m_rectInParent.width - VIEW_RIGHT_MARGIN - rcPlace.x,
                        rcPlace.y - VIEW_HEIGHT_LESS);
    if (!m_View.Create(this, nullptr, ID_VIEW, rcView, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_View);
    m_View.MoveSprite(rcView);
    if (pViewPlace->pCtrl)
        pViewPlace->pCtrl->ShowSprite(false);
    // The index ties each check box to its slot, and GetCriteria reads the slots by fixed number.
    // A new order in CRITERION_IDS has to be carried over there.
    for (size_t i = 0; i < std::size(CRITERION_IDS); ++i)
        AddUpdateDataPair(CRITERION_IDS[i], &m_rgCriteria[i], DATA_TYPE_INT, 0, 0);
    // Has to come before UpdateInterface, which reads this box to enable or disable the range bar.
    SetCriterionBox(IDC_COLOR_RANGE, false);
    UpdateInterface();
    LogDialogOpened(GetLayoutName(), m_pDoc);
    return true;
}

void CSelColorDlg::OnModalEnded(int nEndCode)
{
    LogDialogEnded(GetLayoutName(), nEndCode, m_pDoc);
}

// ==================================================================== controls

void CSelColorDlg::SetCriterionBox(unsigned int nID, bool bOn)
{
    SetCheck(FindCheckBox(*this, nID), bOn);
}

// Setting every box of a group from its member keeps exactly one ticked, even after a click on the
// box that was already on.
void CSelColorDlg::UpdateInterface()
{
    SetCheck(FindCheckBox(*this, IDC_WHOLE_LAYER), m_bWholeLayer);
    SetCheck(FindCheckBox(*this, IDC_IN_SELECTION), !m_bWholeLayer);
    SetCheck(FindCheckBox(*this, IDC_NEW), m_nCombination == COMBINE_NEW);
    SetCheck(FindCheckBox(*this, IDC_ADD), m_nCombination == COMBINE_ADD);
    SetCheck(FindCheckBox(*this, IDC_SUBTRACT), m_nCombination == COMBINE_SUBTRACT);
    SetCheck(FindCheckBox(*this, IDC_GREY_MASK), m_nPreviewMode == PREVIEW_GREY_MASK);
    SetCheck(FindCheckBox(*this, IDC_TRANSPARENCY), m_nPreviewMode == PREVIEW_TRANSPARENCY);
    // Asks the check box itself, because m_rgCriteria only catches up at the next UpdateData.
    const CSCheckBox* pRange = FindCheckBox(*this, IDC_COLOR_RANGE);
    m_RangeBar.Enable(pRange && pRange->IsCheck());
    m_RangeBar.SetRedrawFlag();
    SetRedrawFlag();
}

void CSelColorDlg::PopupPresetMenu()
{
    const CDialogControl* pButton = GetDlgItem(IDC_PRESETS);
    if (!pButton)
        return;
    // The entries are added afresh at each opening, so the previous ones go first; otherwise the
    // presets would be listed twice.
    m_PresetMenu.Free(false);
    for (const PRESET& preset : PRESETS)
    {
        // An entry without key, command or text goes in ahead of the skin preset and sets it apart
        // from the six hues.
        if (preset.nCommand == PRESET_SKIN)
            m_PresetMenu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, -1);
        m_PresetMenu.AddMenuItemI(preset.pszKey, preset.nCommand, Str(preset.pszLabelKey), nullptr, nullptr, nullptr,
                                  0);
    }
    // A button at (20, 300), 80 wide and 24 high, gives the point (100, 304) in the dialog, which
    // is then converted to the top window's coordinates.
    const wxRect& rc = pButton->m_rectInParent;
    PopupMenu(GetTopWnd(), &m_PresetMenu, ClientToTop(wxPoint(rc.x + rc.width, rc.y + rc.height - MENU_LIFT)),
              /*bDown=*/true, /*bRight=*/true, this);
}

// Only the controls are set here. The criteria array follows when the pending preview calls
// UpdateData.
void CSelColorDlg::OnMenuPreset(uint32_t nCommand)
{
    const PRESET* pPreset = nullptr;
    for (const PRESET& preset : PRESETS)
        if (preset.nCommand == nCommand)
            pPreset = &preset;
    // ProcessMessage hands over every menu command it gets, so an unknown one must leave before
    // anything changes.
    if (!pPreset)
        return;
    m_RangeBar.SetLocate(pPreset->rgMarks[0], pPreset->rgMarks[1], pPreset->rgMarks[2], pPreset->rgMarks[3],
                         pPreset->nOffset);
    SetCriterionBox(IDC_COLOR_RANGE, true);
    SetCriterionBox(IDC_HIGHLIGHTS, false);
    SetCriterionBox(IDC_MIDTONES, pPreset->bMidtones);
    SetCriterionBox(IDC_SHADOWS, false);
    SetCriterionBox(IDC_EDGES, false);
    m_RangeBar.SetRedrawFlag();
    m_bPendingPreview = true;
    // Comes after the boxes are set, so that the range bar is enabled by the newly ticked colour
    // range box.
    UpdateInterface();
}

// Each message goes on to the base class after the handling here, whether or not this dialog used
// it.
bool CSelColorDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        // The id of the control that sent the message or, for a menu command, the preset's number.
        const uint64_t nID = pMes->wParam;
        switch (pMes->nMessage)
        {
        case MSG_RANGE_CHANGED:
            m_bPendingPreview = true;
            break;
        // However many changes arrived since the last timer message, they cost one preview,
        // because OnPreview clears the flag.
        case MSG_DIALOG_FRAME_TIMER:
            if (m_bPendingPreview)
                OnPreview();
            break;
        // The combination is the id's distance from IDC_NEW: 1042 - 1040 = 2 is COMBINE_SUBTRACT.
        // The three ids must therefore stay consecutive and in the order of the COMBINE constants.
        case MSG_CHECK_CHANGED:
            if (nID == IDC_WHOLE_LAYER || nID == IDC_IN_SELECTION)
            {
                m_bWholeLayer = nID == IDC_WHOLE_LAYER;
                m_bPendingPreview = true;
            }
            else if (nID == IDC_NEW || nID == IDC_ADD || nID == IDC_SUBTRACT)
            {
                // The combination matters only at OK: no new preview.
                m_nCombination = static_cast<int>(nID - IDC_NEW);
            }
            else if (nID == IDC_GREY_MASK || nID == IDC_TRANSPARENCY)
            {
                // Stored before OnPreview, which passes the mode on to the picture builder. That
                // call rebuilds the candidate too, so it also settles any change still pending.
                m_nPreviewMode = nID == IDC_GREY_MASK ? PREVIEW_GREY_MASK : PREVIEW_TRANSPARENCY;
                UpdateInterface();
                OnPreview();
            }
            else
            {
                // A change of the edges box clears the other four criteria, so edges start out as
                // the sole criterion.
                if (nID == IDC_EDGES)
                    for (unsigned int nBox : {IDC_COLOR_RANGE, IDC_HIGHLIGHTS, IDC_MIDTONES, IDC_SHADOWS})
                        SetCriterionBox(nBox, false);
                m_bPendingPreview = true;
            }
            break;
        case MSG_BUTTON_CLICKED:
            if (nID == IDC_PRESETS)
                PopupPresetMenu();
            break;
        case MSG_MENU_COMMAND:
            OnMenuPreset(static_cast<uint32_t>(nID));
            break;
        default:
            break;
        }
        // Runs after every message, so the groups and the range bar follow whatever the cases
        // above stored.
        UpdateInterface();
    }
    return CDialogSprite::ProcessMessage(pMes);
}

// ==================================================================== building and previewing

COLOR_RANGE_CRITERIA CSelColorDlg::GetCriteria() const
{
    // The flags are as fresh as the last UpdateData(true), while the marks and offset come
    // straight from the bar. OnPreview and OnOK therefore call UpdateData first.
    COLOR_RANGE_CRITERIA c;
    c.bColorRange = m_rgCriteria[0] != 0;
    c.bHighlights = m_rgCriteria[1] != 0;
    c.bMidtones = m_rgCriteria[2] != 0;
    c.bShadows = m_rgCriteria[3] != 0;
    c.bEdges = m_rgCriteria[4] != 0;
    std::copy_n(m_RangeBar.GetLocate(), CRangeSelector::MARKS, c.rgMarks);
    c.nOffset = m_RangeBar.GetOffset();
    return c;
}

CChannel8* CSelColorDlg::CurrentSelection() const
{
    return m_pDoc ? m_pDoc->GetCurSelection() : nullptr;
}

// Covers the whole layer whatever the chosen scope; limiting the result to the selection is left
// to OnPreview and OnOK.
bool CSelColorDlg::BuildChannel(CChannel8* pChannel)
{
    if (!m_pDoc)
        return false;
    // Held until the builder returns, so the layer and its pixels stay put while they are read.
    // The lock is recursive, so a caller may already hold it.
    std::lock_guard<std::recursive_mutex> lock(m_pDoc->m_csLock);
    const std::shared_ptr<COVLayer> pLayer = m_pDoc->GetCurLayer();
    if (!pLayer)
        return false;
    // The leading :: calls the free function; the member of the same name would hide it.
    return ::BuildChannel(pChannel, pLayer->m_Bmp, pLayer->m_ptOffset, m_pDoc->m_sizeCavas, GetCriteria());
}

bool CSelColorDlg::PreaprePreviewBitmap(const CChannel8& channel)
{
    if (!m_pDoc)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_pDoc->m_csLock);
    const std::shared_ptr<COVLayer> pLayer = m_pDoc->GetCurLayer();
    if (!pLayer)
        return false;
    // Built aside and swapped in under the view's lock, so a failure leaves the previous preview on show and the
    // render thread never draws a half-made one.
    CHalvicImage8 image;
    if (!::PreaprePreviewBitmap(&image, channel, pLayer->m_Bmp, pLayer->m_ptOffset, m_pDoc->m_sizeCavas,
                                m_nPreviewMode))
        return false;
    {
        std::lock_guard<std::recursive_mutex> view(m_View.m_csLock);
        // The view gets the picture's address and title only once. Later previews exchange the
        // pixels behind that same address, so a redraw is enough.
        const bool bFirst = m_View.GetBitmap8() == nullptr;
        SwapPlanes(m_imgPreview, image);
        if (bFirst)
            m_View.SetBitmap(&m_imgPreview, Str(PREVIEW_TITLE_KEY), true);
        m_View.SetRedrawFlag();
    }
    // Counts finished previews only; each failure has returned before this.
    ++m_nPreviews;
    return true;
}

void CSelColorDlg::OnPreview()
{
    // Cleared before the work, so a preview that fails or has no criterion isn't tried again at
    // every timer message but waits for the next change.
    m_bPendingPreview = false;
    // The order matters: GetCriteria sees the current boxes only after UpdateData. With no
    // criterion the last picture stays on show.
    if (!UpdateData(true) || !GetCriteria().HasCriterion())
        return;
    CBusyIndicator busy(GetTopWnd());
    CChannel8 channel;
    if (!BuildChannel(&channel))
        return;
    // Works on the local channel, so previewing leaves the document's selection as it is.
    if (!m_bWholeLayer)
        BlendingWithCurMask(&channel, CurrentSelection());
    PreaprePreviewBitmap(channel);
}

// ==================================================================== OK

void CSelColorDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    if (!GetCriteria().HasCriterion())
    {
        ShowDialogMessage(Str(NO_CRITERION_KEY), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return;
    }
    CChannel8 channel;
    bool bBuilt;
    {
        // The inner block ends the wait state before a message box can open.
        CBusyIndicator busy(GetTopWnd());
        bBuilt = BuildChannel(&channel);
    }
    // A missing document also ends here, since BuildChannel returns false for it; the code below
    // relies on that when it uses m_pDoc.
    if (!bBuilt)
    {
        ShowDialogMessage(Str(BUILD_FAILED_KEY), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return;
    }
    IAlgorithmDialogHost* pHost = CAlgorithmDialog::GetHost();
    {
        // One lock spans masking, saving and combining, so nobody else holding this lock can
        // change the selection between the steps.
        std::lock_guard<std::recursive_mutex> lock(m_pDoc->m_csLock);
        // With no selection yet, "in selection" acts like the whole layer here and there is no old
        // selection to save. The candidate is masked first, while the selection still has its old
        // content.
        if (CChannel8* pSelection = CurrentSelection())
        {
            if (!m_bWholeLayer)
                BlendingWithCurMask(&channel, pSelection);
            // The selection before the change is kept as a saved mask (one of that name is reused).
            if (pHost)
                pHost->SaveSelectionAsMask(Str(LAST_AREA_KEY));
        }
        // Taken from the document directly, because CurrentSelection can be null while this
        // channel exists even when empty.
        CChannel8& selection = m_pDoc->m_chSelection;
        if (m_nCombination == COMBINE_ADD)
            selection += &channel;
        else if (m_nCombination == COMBINE_SUBTRACT)
        {
            // Taking away from no selection leaves none (the channel's subtraction would copy the operand into an
            // empty target, selecting what the user meant to remove).
            if (selection.m_pBits)
                selection -= &channel;
        }
        else
            selection.DuplicateFrom(&channel);
        m_pDoc->SetContentChangedFlag();
        LogSelectionSet(selection);
    }
    // Reached only after the selection is set and the document's lock released; the returns above
    // skip it, so the dialog stays open.
    CDialogSprite::OnOK();
}
