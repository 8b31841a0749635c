// The image size dialog: the linked size fields, the method menu and the dialog's width, and the one resize run.
#include "Src/Dialogs/Geometry/ImageSizeDlg.h"

#include <cstdlib>
#include <cwchar>
#include <string>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"

namespace
{
const wxRect MENU_RECT(0, 0, 100, 100);
constexpr int MENU_Z_ORDER = 201;
// The size fields: at most 7 digits.
constexpr uint32_t FIELD_MAX_CHARS = 7;
// A field's text is read up to this many characters.
constexpr size_t FIELD_READ_CHARS = 32;
// The progress bar lies under the method button: moved down this far, this high.
constexpr int PROGRESS_DROP = 30;
constexpr int PROGRESS_HEIGHT = 15;
// The method labels by method number - 1.
const char* const METHOD_KEYS[] = {"Nearest Neighbor", "Biliner", "BiCubic", "Advanced", "ISX2"};
} // namespace

CImageSizeDlg::CImageSizeDlg() : m_pResizer(std::make_unique<CImageSize>())
{
}

CImageSizeDlg::~CImageSizeDlg()
{
    // The worker must be done with the resizer and its record before they go.
    IAlgorithmWorker* pWorker = GetWorker();
    // Stops the job if one is pending or if the worker still reports to this dialog, since either
    // means that the resizer or its record may be in use.
    if (pWorker && (IsJobPending() || pWorker->GetCallSprite() == this))
        StopJob();
    m_Menu.Free(true);
}

const char* CImageSizeDlg::MethodKey(int nMethod)
{
    // This check guards the table index: METHOD_KEYS must have one label for each number from
    // METHOD_NEAREST to METHOD_X2, in that order. A new method needs its label added there too.
    if (nMethod < CImageSize::METHOD_NEAREST || nMethod > CImageSize::METHOD_X2)
        return nullptr;
    return METHOD_KEYS[nMethod - CImageSize::METHOD_NEAREST];
}

// ==================================================================== opening

bool CImageSizeDlg::OnInitDialog()
{
    if (!CAlgorithmDialog::OnInitDialog() || !m_pDoc)
        return false;
    auto* pWidth = dynamic_cast<CEditSprite*>(GetDlgItem(IDC_WIDTH));
    auto* pHeight = dynamic_cast<CEditSprite*>(GetDlgItem(IDC_HEIGHT));
    auto* pMethod = dynamic_cast<CSButton*>(GetDlgItem(IDC_METHOD));
    if (!pWidth || !pHeight || !pMethod || !GetCtrlInfo(IDC_ADVANCED_EDGE))
        return false;
    for (CEditSprite* pEdit : {pWidth, pHeight})
    {
        pEdit->SetMaxLen(FIELD_MAX_CHARS);
        pEdit->SetCharLimit(EDIT_LIMIT_LISTED, L"0123456789");
    }
    m_nWidth = m_pDoc->m_sizeCavas.width;
    m_nHeight = m_pDoc->m_sizeCavas.height;
    // An empty canvas is refused before the height is used as a divisor for the ratio.
    if (m_nWidth < 1 || m_nHeight < 1)
        return false;
    AddUpdateDataPair(IDC_WIDTH, &m_nWidth, DATA_TYPE_RANGE, MAX_SIDE, MIN_SIDE);
    AddUpdateDataPair(IDC_HEIGHT, &m_nHeight, DATA_TYPE_RANGE, MAX_SIDE, MIN_SIDE);
    // Taken once from the canvas, not from later field values, so the rounding of linked edits
    // does not build up. A 1920 x 1080 canvas gives about 1.7778.
    m_dRatio = static_cast<double>(m_nWidth) / m_nHeight;
    // ChangeSize compares with this rectangle and returns to it, so it must be stored before the
    // UpdateAlgorithm call below.
    m_rcFull = m_rectInParent;
    AddUpdateDataPair(IDC_KEEP_RATIO, &m_uKeepRatio, DATA_TYPE_UINT, 0, 0);
    pMethod->SetComboMode();
    UpdateAlgorithm(CImageSize::METHOD_ADVANCED);
    if (!m_Menu.Create(nullptr, GetTopWnd(), ID_MENU, MENU_RECT, MENU_Z_ORDER))
        return false;
    const wxRect rcMethod = pMethod->m_rectInParent;
    m_rectProgress = wxRect(rcMethod.x, rcMethod.y + PROGRESS_DROP, rcMethod.width, PROGRESS_HEIGHT);
    AddUpdateDataPair(IDC_QUALITY, &m_uQuality, DATA_TYPE_UINT, 0, 0);
    AddUpdateDataPair(IDC_SHARPEN, &m_uSharpen, DATA_TYPE_UINT, 0, 0);
    AddUpdateDataPair(IDC_ENHANCE, &m_uEnhance, DATA_TYPE_UINT, 0, 0);
    // Comes after all the pairs are registered, so every bound control receives its starting
    // value.
    UpdateData(false);
    return true;
}

void CImageSizeDlg::OnSetDefaultFocus()
{
    if (CDialogControl* pWidth = GetDlgItem(IDC_WIDTH))
        GetTopWnd()->Focus(pWidth, false);
}

// ==================================================================== controls

void CImageSizeDlg::EnableControl(unsigned int nID, bool bEnable)
{
    if (CDialogControl* pCtrl = GetDlgItem(nID))
        pCtrl->Enable(bEnable);
}

// Gives the field's number, or -1 when the control is missing or its text is empty, not wholly a
// number, negative or above ten times MAX_SIDE. So "12a" gives -1, while "0" gives 0 and is left
// for the caller to judge.
int CImageSizeDlg::ReadField(unsigned int nID)
{
    auto* pEdit = dynamic_cast<CEditSprite*>(GetDlgItem(nID));
    if (!pEdit)
        return -1;
    const std::wstring szText = pEdit->GetString().substr(0, FIELD_READ_CHARS);
    if (szText.empty())
        return -1;
    wchar_t* pEnd = nullptr;
    const long nValue = std::wcstol(szText.c_str(), &pEnd, 10);
    // wcstol returns the largest or smallest long on overflow, and the range test is there to
    // reject those values too.
    if (pEnd == szText.c_str() || *pEnd != 0 || nValue < 0 || nValue > MAX_SIDE * 10L)
        return -1;
    return static_cast<int>(nValue);
}

void CImageSizeDlg::WriteField(unsigned int nID, int nValue)
{
    if (auto* pEdit = dynamic_cast<CEditSprite*>(GetDlgItem(nID)))
        pEdit->SetText(std::to_wstring(nValue).c_str(), false);
}

// Rewrites the other field from the one just edited, rounded to the nearest pixel. On a 1920 x
// 1080 canvas a width of 1011 gives 568.69, written as 569, if it lies between LINK_MIN and
// LINK_MAX. Outside those limits the other field keeps its text.
void CImageSizeDlg::OnSizeEdited(const CSprite* pFrom)
{
    if (m_dRatio <= 0)
        return;
    // Only the texts change; the members follow at the next UpdateData(true).
    if (pFrom == GetDlgItem(IDC_WIDTH))
    {
        const int nWidth = ReadField(IDC_WIDTH);
        if (nWidth >= LINK_MIN && nWidth <= LINK_MAX)
            WriteField(IDC_HEIGHT, static_cast<int>(nWidth / m_dRatio + 0.5));
    }
    else
    {
        // Any sender other than the width field ends up here and is taken as an edit of the
        // height.
        const int nHeight = ReadField(IDC_HEIGHT);
        if (nHeight >= LINK_MIN && nHeight <= LINK_MAX)
            WriteField(IDC_WIDTH, static_cast<int>(nHeight * m_dRatio + 0.5));
    }
}

// Makes the label, the dialog's width, the size fields and their enabled state agree with the
// method. A number without a label is still stored, but the label and the width stay as they were.
void CImageSizeDlg::UpdateAlgorithm(int nMethod)
{
    m_nMethod = nMethod;
    if (const char* pszKey = MethodKey(nMethod))
    {
        if (auto* pButton = dynamic_cast<CSButton*>(GetDlgItem(IDC_METHOD)))
            pButton->SetText(Str(pszKey));
        ChangeSize(nMethod == CImageSize::METHOD_ADVANCED);
        if (nMethod == CImageSize::METHOD_X2 && m_pDoc)
        {
            // This method has a fixed factor of two, so the fields are filled from the canvas and
            // locked below: 1920 x 1080 becomes 3840 x 2160. Choosing another method unlocks them
            // but does not restore the earlier numbers.
            m_nWidth = 2 * m_pDoc->m_sizeCavas.width;
            m_nHeight = 2 * m_pDoc->m_sizeCavas.height;
            UpdateData(false);
        }
    }
    EnableControl(IDC_WIDTH, nMethod != CImageSize::METHOD_X2);
    EnableControl(IDC_HEIGHT, nMethod != CImageSize::METHOD_X2);
}

void CImageSizeDlg::ChangeSize(bool bFull)
{
    if (bFull)
    {
        if (m_rectInParent != m_rcFull)
            MoveSprite(m_rcFull);
        return;
    }
    const _CTRL_INFO_* pEdge = GetCtrlInfo(IDC_ADVANCED_EDGE);
    // Narrowing happens from the full width only, so switching between two methods that both use
    // the narrow form does not move the dialog again.
    if (!pEdge || m_rectInParent.width != m_rcFull.width)
        return;
    // The dialog ends one pixel short of the edge control, which hides that control and what lies
    // to its right: an edge at x = 300 gives a width of 299.
    MoveSprite(wxRect(m_rectInParent.x, m_rectInParent.y, pEdge->rect.x - 1, m_rectInParent.height));
}

void CImageSizeDlg::ShowAlgorithmMenu()
{
    // Emptied first, or the entries would pile up with each opening. The method number is the
    // item's id and comes back as wParam of MSG_MENU_COMMAND, where ProcessMessage hands it to
    // UpdateAlgorithm.
    m_Menu.Free(false);
    for (int nMethod = CImageSize::METHOD_NEAREST; nMethod <= CImageSize::METHOD_X2; nMethod++)
        m_Menu.AddMenuItemI(nullptr, static_cast<uint32_t>(nMethod), Str(MethodKey(nMethod)), nullptr, nullptr,
                            nullptr, 0);
    PopupMenuBeside(IDC_METHOD, &m_Menu);
}

bool CImageSizeDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        switch (pMes->nMessage)
        {
        // Copies the check boxes into the members at once, so m_uKeepRatio is up to date when the
        // next edit message tests it.
        case MSG_CHECK_CHANGED: UpdateData(true); break;
        case MSG_BUTTON_CLICKED:
            if (pMes->wParam == IDC_METHOD)
                ShowAlgorithmMenu();
            break;
        case MSG_MENU_COMMAND:
            if (pMes->pFrom == &m_Menu)
                UpdateAlgorithm(static_cast<int>(pMes->wParam));
            break;
        case MSG_EDIT_CHANGED:
            if (m_uKeepRatio)
                OnSizeEdited(pMes->pFrom);
            break;
        default: break;
        }
    }
    return CAlgorithmDialog::ProcessMessage(pMes);
}

// ==================================================================== the run

void CImageSizeDlg::OnOK()
{
    // Enter while the resize runs must not start a second one.
    if (IsJobPending())
        return;
    // The members are refreshed from the fields here. If a value is refused the dialog stays open
    // and no run starts.
    if (!UpdateData(true))
        return;
    // The product is taken in 64 bits because a large size would overflow an int: 50000 x 50000 is
    // 2500000000. Any answer but yes returns with OK still enabled, so the size can be changed.
    if (static_cast<int64_t>(m_nWidth) * m_nHeight > ASK_ABOVE_PIXELS &&
        ShowDialogMessage(Str("toolarge"), MB_ICON_QUESTION_ALT, MB_BUTTONS_YES_NO, false) != ID_YES)
        return;
    EnableControl(ID_OK, false);
    Preview();
}

// Despite its name this is the real resize, started from OnOK through Preview. It passes no source
// or result image: the resizer gets the document through the record and works on it directly.
void CImageSizeDlg::OnPreview()
{
    m_Param.m_nNewWidth = static_cast<uint32_t>(m_nWidth);
    m_Param.m_nNewHeight = static_cast<uint32_t>(m_nHeight);
    m_Param.m_nMethod = m_nMethod;
    m_Param.m_pDoc = m_pDoc;
    m_Param.m_bEnhance = static_cast<int32_t>(m_uEnhance);
    m_Param.m_nSharpen = static_cast<int32_t>(m_uSharpen);
    m_Param.m_nQuality = static_cast<int32_t>(m_uQuality);
    if (!StartJob(CAlgorithmJob(*m_pResizer, m_Param), nullptr, nullptr, JOB_RESIZE))
        ShowDialogMessage(Str("unexpect"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
}

CImageSize::_PARAM_ CImageSizeDlg::StoredRecord() const
{
    // The document reference is an address of this run: it is never written to the undo store or a scheme.
    CImageSize::_PARAM_ stored = m_Param;
    stored.m_pDoc = nullptr;
    return stored;
}

void CImageSizeDlg::OnStepEnd(int nStep, int nOk)
{
    // The resize is the one job started here, so the end of any other step is ignored.
    if (nStep != JOB_RESIZE)
        return;
    if (!nOk)
    {
        // The resizer has put the document back; only Cancel is left.
        ShowDialogMessage(Str("unexpect"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return;
    }
    const CImageSize::_PARAM_ stored = StoredRecord();
    // The step is saved as the raw bytes of the cleaned copy and before the base closes the
    // dialog. It is reached on success only, so a failed resize leaves no history entry.
    BackupStep(STEP_KIND_DOCUMENT, -1, Str("hisIS"), true, STEP_ID, &stored, sizeof(stored));
    CAlgorithmDialog::OnOK();
}
