// The single print dialog.
#include "Src/Dialogs/Print/SinglePrintDlg.h"

#include <cmath>
#include <mutex>
#include <string>

#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/WaitCursor.h"
#include "Src/Algorithm/Resize/ImageSize.h"

namespace
{
// Places one photo on a single sheet by size and alignment, previews the sheet and prints it.
// SetPhoto must come before OnInitDialog, which picks the printer and fits the photo to the
// printable area. After that, typed sizes and menu choices arrive through ProcessMessage, change
// the size and alignment held under m_csLock and ask for a redraw. DrawPreview turns that
// placement into screen rectangles and also into the printer rectangle. OnOK runs the print job,
// which calls back into OnPrintPage, and that prints into the rectangle the last drawing left.
const wxRect ALIGN_MENU_RECT(0, 0, 100, 100);
constexpr int ALIGN_MENU_Z_ORDER = 201;
constexpr int ALIGN_CHOICES = 3;
// The index of a key is the alignment value itself: the menus number their commands in this order
// and ProcessMessage stores the offset as m_nAlignH or m_nAlignV.
const char* const ALIGN_H_KEYS[ALIGN_CHOICES] = {"Left", "Center", "Right"};
const char* const ALIGN_V_KEYS[ALIGN_CHOICES] = {"Top", "Center", "Bottom"};
// The size fields take digits and the decimal point, at most 8 of them.
const wchar_t* const SIZE_CHARACTERS = L"0123456789.";
constexpr uint32_t SIZE_FIELD_LEN = 8;
// A typed size is read from at most this many characters.
constexpr size_t SIZE_READ_CHARS = 32;
// Sizes are kept to hundredths of an inch.
constexpr double SIZE_STEPS_PER_INCH = 100.0;
// A typed size not above this (inches) is ignored.
constexpr double SMALLEST_SIZE = 0.1;
// The preview is the mean of 2 x 2 samples per shown pixel; a photo under 2 pixels either way is not drawn.
constexpr int PREVIEW_SAMPLES = 2;
constexpr int SMALLEST_PREVIEW = 2;
constexpr int FULL_OPACITY = 256;
// The print-time resize: the resizer's quality road with these settings, then the display conversion (sRGB).
constexpr int PRINT_RESIZE_METHOD = 1;
constexpr int PRINT_RESIZE_QUALITY = 90;
constexpr int PRINT_RESIZE_SHARPEN = 100;
constexpr int SRGB = 1;
// The one page of the job, counted from 0 as drawn and from 1 as the job asks.
constexpr int ONLY_PAGE_DRAWN = 0;
constexpr int ONLY_PAGE_ASKED = 1;

// Where a photo of dSize lands along a paper side of dPaper with margin dMargin, by alignment.
double AlignedOffset(int nAlign, double dPaper, double dMargin, double dSize)
{
    // With paper 8.5, margin 0.25 and size 5, the near side gives 0.25, the far side 8.5 - 0.25 -
    // 5 = 3.25 and the centre 1.75. The centre needs no margin because the caller takes both
    // margins as equal.
    if (nAlign == CSinglePrintDlg::ALIGN_NEAR)
        return dMargin;
    if (nAlign == CSinglePrintDlg::ALIGN_FAR)
        return dPaper - dMargin - dSize;
    return (dPaper - dSize) / 2;
}
} // namespace

const CPixel8 CSinglePrintDlg::PAGE_COLOR(230, 230, 230, 255);

// The print manager gets this object as its printing interface, so a job started in PrintNow comes
// back to HasPage and OnPrintPage.
CSinglePrintDlg::CSinglePrintDlg(CPrintBackend* pBackend) : m_PrintManage(this, pBackend)
{
    // Printing changes nothing of the document: no undo store is looked up.
    m_bRecordHistory = false;
}

CSinglePrintDlg::~CSinglePrintDlg() = default;

// The 16-bit source is kept as a pointer and read again at print time, so it must outlive the
// dialog's use of it. The 8-bit bitmap is duplicated, because OnPrintPage may replace it. False
// when there is no bitmap or the copy fails.
bool CSinglePrintDlg::SetPhoto(const CHalvicImage16* pSrcImage, const CHalvicImage8* pBmp)
{
    m_pSrcImage = pSrcImage;
    return pBmp && m_Bmp.DuplicateFrom(pBmp);
}

// Reads digits, an optional point and more digits, and ignores whatever follows: "4.25" adds up as
// 4 + 2 x 0.1 + 5 x 0.01, ".5" gives 0.5 and "1.2.3" gives 1.2. Without a digit, as in "" or ".",
// it returns false and leaves pValue alone.
bool CSinglePrintDlg::ReadLeadingNumber(const std::wstring& szText, double* pValue)
{
    const std::wstring szRead = szText.substr(0, SIZE_READ_CHARS);
    size_t i = 0;
    double dValue = 0;
    bool bDigit = false;
    for (; i < szRead.size() && szRead[i] >= L'0' && szRead[i] <= L'9'; i++, bDigit = true)
        dValue = dValue * 10 + (szRead[i] - L'0');
    if (i < szRead.size() && szRead[i] == L'.')
    {
        double dScale = 0.1;
        for (i++; i < szRead.size() && szRead[i] >= L'0' && szRead[i] <= L'9'; i++, dScale /= 10, bDigit = true)
            dValue += (szRead[i] - L'0') * dScale;
    }
    if (!bDigit)
        return false;
    *pValue = dValue;
    return true;
}

bool CSinglePrintDlg::OnInitDialog()
{
    // The page setup comes before anything is shown: cancelled, the dialog never opens.
    if (!m_PrintManage.SetPrinter())
        return false;
    // The base builds the dialog first, since the control lookups below depend on it. A missing
    // photo ends the opening here, before its width and height are used as divisors.
    if (!CAlgorithmDialog::OnInitDialog() || !m_pSrcImage || !m_Bmp.m_pBits)
        return false;
    m_alignH = dynamic_cast<CSButton*>(GetDlgItem(IDC_ALIGN_H));
    m_alignV = dynamic_cast<CSButton*>(GetDlgItem(IDC_ALIGN_V));
    m_width = dynamic_cast<CEditSprite*>(GetDlgItem(IDC_WIDTH));
    m_height = dynamic_cast<CEditSprite*>(GetDlgItem(IDC_HEIGHT));
    const _CTRL_INFO_* pPreview = GetCtrlInfo(IDC_PREVIEW);
    // The casts give null for a missing control as well as for one of another type, so this one
    // test covers both.
    if (!m_alignH || !m_alignV || !m_width || !m_height || !pPreview)
        return false;
    m_alignH->SetComboMode();
    m_alignV->SetComboMode();
    for (CEditSprite* pEdit : {m_width, m_height})
    {
        pEdit->SetCharLimit(EDIT_LIMIT_LISTED, SIZE_CHARACTERS);
        pEdit->SetMaxLen(SIZE_FIELD_LEN);
    }
    if (!m_AlignMenu.Create(nullptr, GetTopWnd(), IDC_ALIGN_MENU, ALIGN_MENU_RECT, ALIGN_MENU_Z_ORDER))
        return false;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_rtPreview = pPreview->rect;
        // The printable area limits the photo's size, while the whole paper is what the preview
        // draws. Both are in inches and are valid only after the page setup above.
        m_PrintManage.GetPaperSize(m_dPrintableWidth, m_dPrintableHeight);
        m_dPaperWidth = CPrintManage::GetInch(m_PrintManage.GetPaperDotWidth());
        m_dPaperHeight = CPrintManage::GetInch(m_PrintManage.GetPaperDotHeight());
        // The photo as large as the printable area holds it, its proportions kept.
        const double W = m_Bmp.m_nWidth, H = m_Bmp.m_nHeight;
        // Compares the proportions by cross-multiplying. For a printable area of 8 x 10 and a
        // photo of 3000 x 2000, 10 x 3000 is more than 8 x 2000, so the width fills its side: 8 x
        // 5.333.
        if (m_dPrintableHeight * W > m_dPrintableWidth * H)
        {
            m_dWidth = m_dPrintableWidth;
            m_dHeight = m_dPrintableWidth * H / W;
        }
        else
        {
            m_dHeight = m_dPrintableHeight;
            m_dWidth = m_dPrintableHeight * W / H;
        }
        // The limits keep the fitted size before it is cut to hundredths. Later sizes are clamped
        // to them, which keeps the photo inside the printable area.
        m_dMaxWidth = m_dWidth;
        m_dMaxHeight = m_dHeight;
    }
    // In this mode the width leads and both fields are filled, as neither holds typed text yet.
    CheckAndUpdateSize(SIZE_BOTH_FIELDS);
    UpdateInterface();
    ArrangeOKCancel();
    return true;
}

void CSinglePrintDlg::OnSetDefaultFocus()
{
    if (m_width)
        GetTopWnd()->Focus(m_width, false);
}

// Cuts rather than rounds, so a size at its limit cannot rise above it: 5.333 becomes 533.3, then
// 533, then 5.33. The caller holds m_csLock.
void CSinglePrintDlg::RestrictSize()
{
    m_dWidth = std::trunc(m_dWidth * SIZE_STEPS_PER_INCH) / SIZE_STEPS_PER_INCH;
    m_dHeight = std::trunc(m_dHeight * SIZE_STEPS_PER_INCH) / SIZE_STEPS_PER_INCH;
}

void CSinglePrintDlg::ShowSize(CEditSprite* pEdit, double dValue)
{
    if (!pEdit)
        return;
    // %g drops trailing zeros, so 8.00 shows as "8" and 5.33 as "5.33". Any field other than the
    // width is recorded as the height.
    const std::wstring szText = wxString::Format(wxS("%g"), dValue).Left(SIZE_READ_CHARS).ToStdWstring();
    (pEdit == m_width ? m_szShownWidth : m_szShownHeight) = szText;
    // The record is set before the field, so the two agree by the time OnSizeTyped handles the
    // change message.
    pEdit->SetText(szText.c_str(), false);
}

// Clamps the leading side, derives the other from the photo's proportions, and rewrites only the
// fields the user is not typing in. With limits of 8 x 5.333 and a 3000 x 2000 photo, a leading
// width of 6 gives a height of 4, and a leading height of 20 is cut to 5.333 and gives a width of
// 8.
void CSinglePrintDlg::CheckAndUpdateSize(int nMode)
{
    double dWidth = 0, dHeight = 0;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        const double W = m_Bmp.m_nWidth, H = m_Bmp.m_nHeight;
        // Without a photo there are no proportions, and the divisions below would be by zero.
        if (W <= 0 || H <= 0)
            return;
        if (nMode != SIZE_HEIGHT_LEADS)
        {
            m_dWidth = std::min(m_dWidth, m_dMaxWidth);
            m_dHeight = m_dWidth * H / W;
        }
        else
        {
            m_dHeight = std::min(m_dHeight, m_dMaxHeight);
            m_dWidth = m_dHeight * W / H;
        }
        RestrictSize();
        dWidth = m_dWidth;
        dHeight = m_dHeight;
    }
    // The fields are written outside the dialog's lock: an edit box renders its characters under its own.
    if (nMode != SIZE_WIDTH_LEADS)
        ShowSize(m_width, dWidth);
    if (nMode != SIZE_HEIGHT_LEADS)
        ShowSize(m_height, dHeight);
    LogPlacement();
    SetRedrawFlag();
}

void CSinglePrintDlg::LogPlacement()
{
    // The values are copied and the lock released before the text is formatted and written, so
    // logging does not hold up drawing.
    std::unique_lock<std::recursive_mutex> own(m_csLock);
    const double dWidth = m_dWidth, dHeight = m_dHeight;
    const int nAlignH = m_nAlignH, nAlignV = m_nAlignV;
    own.unlock();
    // The alignments index the key arrays below, so values outside them are not logged.
    if (nAlignH < 0 || nAlignH >= ALIGN_CHOICES || nAlignV < 0 || nAlignV >= ALIGN_CHOICES)
        return;
    g_App.WriteLog(wxString::Format(wxS("Print placement: %g x %g in, %s, %s"), dWidth, dHeight, ALIGN_H_KEYS[nAlignH],
                                    ALIGN_V_KEYS[nAlignV]));
}

void CSinglePrintDlg::OnSizeTyped(bool bWidth)
{
    CEditSprite* pEdit = bWidth ? m_width : m_height;
    if (!pEdit)
        return;
    // Change messages are handled after the typing that posted them: a field that shows what the program last
    // wrote into it (a clamped size) has nothing typed in it.
    const std::wstring szText = pEdit->GetString();
    double dValue = 0;
    if (szText == (bWidth ? m_szShownWidth : m_szShownHeight) || !ReadLeadingNumber(szText, &dValue))
        return;
    bool bClamped = false;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        const double dMax = bWidth ? m_dMaxWidth : m_dMaxHeight;
        // With a limit of 8, a typed 9 becomes 8 and is marked, so that the field is corrected at
        // the end.
        if (dValue > dMax)
        {
            dValue = dMax;
            bClamped = true;
        }
        // The stored size stays as it was and the field is not touched, so "0" or "0." can stand
        // while the user is on the way to "0.5".
        if (dValue <= SMALLEST_SIZE)
            return;
        const double W = m_Bmp.m_nWidth, H = m_Bmp.m_nHeight;
        m_dWidth = bWidth ? dValue : dValue * W / H;
        m_dHeight = bWidth ? dValue * H / W : dValue;
    }
    // The typed field keeps its text unless the value was clamped: then it shows the stored size as well.
    CheckAndUpdateSize(bWidth ? SIZE_WIDTH_LEADS : SIZE_HEIGHT_LEADS);
    if (bClamped)
    {
        // The size is read back because CheckAndUpdateSize has cut it to hundredths: a height
        // clamped to 5.333 must show as 5.33, as stored.
        std::unique_lock<std::recursive_mutex> own(m_csLock);
        const double dStored = bWidth ? m_dWidth : m_dHeight;
        own.unlock();
        ShowSize(pEdit, dStored);
    }
}

void CSinglePrintDlg::UpdateInterface()
{
    // The alignments are copied under the lock and the buttons are given their texts after it is
    // released.
    int nAlignH = ALIGN_CENTER, nAlignV = ALIGN_CENTER;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        nAlignH = m_nAlignH;
        nAlignV = m_nAlignV;
    }
    if (m_alignH && nAlignH >= 0 && nAlignH < ALIGN_CHOICES)
        m_alignH->SetText(Str(ALIGN_H_KEYS[nAlignH]));
    if (m_alignV && nAlignV >= 0 && nAlignV < ALIGN_CHOICES)
        m_alignV->SetText(Str(ALIGN_V_KEYS[nAlignV]));
}

void CSinglePrintDlg::PopAlignMenu(CSButton* pButton, unsigned int nFirstCommand, const char* const* rgKeys)
{
    if (!pButton)
        return;
    // Both buttons share one menu object, so it is freed and refilled with the pressed button's
    // choices each time.
    m_AlignMenu.Free(false);
    // Each command is the first one plus the index of the choice, which ProcessMessage subtracts
    // again to get the alignment.
    for (int i = 0; i < ALIGN_CHOICES; i++)
        m_AlignMenu.AddMenuItemI(nullptr, nFirstCommand + static_cast<unsigned int>(i), Str(rgKeys[i]), nullptr,
                                 nullptr, nullptr, 0);
    const wxRect& rc = pButton->m_rectInParent;
    // The button's rectangle is relative to this dialog, while the menu belongs to the top window,
    // hence the conversion.
    const wxPoint ptTopRight = ClientToTop(wxPoint(rc.x + rc.width, rc.y));
    PopupMenu(GetTopWnd(), &m_AlignMenu, ptTopRight, /*bDown=*/true, /*bRight=*/true, this);
}

void CSinglePrintDlg::PopHAlignMenu()
{
    PopAlignMenu(m_alignH, CMD_ALIGN_LEFT, ALIGN_H_KEYS);
}

void CSinglePrintDlg::PopVAlignMenu()
{
    PopAlignMenu(m_alignV, CMD_ALIGN_TOP, ALIGN_V_KEYS);
}

// Edit changes are told apart by the sending control, button clicks by the control id and menu
// choices by the command range. Every message then goes on to the base class, handled here or not.
bool CSinglePrintDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_EDIT_CHANGED && pMes->pFrom)
    {
        if (pMes->pFrom == m_width)
            OnSizeTyped(true);
        else if (pMes->pFrom == m_height)
            OnSizeTyped(false);
    }
    else if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED)
    {
        if (pMes->wParam == IDC_ALIGN_H)
            PopHAlignMenu();
        else if (pMes->wParam == IDC_ALIGN_V)
            PopVAlignMenu();
    }
    else if (pMes && pMes->nMessage == MSG_MENU_COMMAND)
    {
        const uint64_t nCommand = pMes->wParam;
        {
            // The lock covers only the change of alignment. It ends before UpdateInterface, which
            // writes to the buttons.
            std::lock_guard<std::recursive_mutex> own(m_csLock);
            if (nCommand >= CMD_ALIGN_LEFT && nCommand < CMD_ALIGN_LEFT + ALIGN_CHOICES)
                m_nAlignH = static_cast<int>(nCommand - CMD_ALIGN_LEFT);
            else if (nCommand >= CMD_ALIGN_TOP && nCommand < CMD_ALIGN_TOP + ALIGN_CHOICES)
                m_nAlignV = static_cast<int>(nCommand - CMD_ALIGN_TOP);
        }
        UpdateInterface();
        LogPlacement();
        SetRedrawFlag();
    }
    return CAlgorithmDialog::ProcessMessage(pMes);
}

bool CSinglePrintDlg::RenderBaseLayer(unsigned int now)
{
    // The flag is read before the base pass, so the decision to draw the preview rests on what was
    // asked for when the frame began, whatever that pass does to the flag.
    const bool bRedraw = m_bRedraw;
    const bool bDrawn = CAlgorithmDialog::RenderBaseLayer(now);
    if (!bRedraw)
        return bDrawn;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // Drawn after the base pass, so the preview lies on top of the dialog's own picture.
    // DrawPreview takes the same lock again, which a recursive mutex allows.
    DrawPreview();
    UpdateRectangle(wxRect(), true);
    return true;
}

void CSinglePrintDlg::DrawPreview()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (!m_bmpCavas.m_pBits || !m_Bmp.m_pBits || m_dPaperWidth <= 0 || m_dPaperHeight <= 0 ||
        m_rtPreview.width <= 0 || m_rtPreview.height <= 0)
        return;
    // The page keeps the paper's proportions, centred in the preview area.
    wxRect rtPage = m_rtPreview;
    const double pw = m_dPaperWidth, ph = m_dPaperHeight;
    // The page fills the tighter direction and is centred in the other. Paper of 8.5 x 11 in a 400
    // x 400 area takes the second branch: 400 - 400 x 8.5 / 11 leaves 90 spare pixels, so the page
    // moves right by 45 and is 310 wide.
    if (pw * m_rtPreview.height > ph * m_rtPreview.width)
    {
        const int a = static_cast<int>(m_rtPreview.height - m_rtPreview.width * ph / pw);
        // Taking off twice the halved value keeps the strips above and below equal when the spare
        // height is odd.
        rtPage.y += a / 2;
        rtPage.height -= 2 * (a / 2);
    }
    else
    {
        const int a = static_cast<int>(m_rtPreview.width - m_rtPreview.height * pw / ph);
        rtPage.x += a / 2;
        rtPage.width -= 2 * (a / 2);
    }
    CBasicImageResource::FillSolidRect(&m_bmpCavas, rtPage, PAGE_COLOR, 255);
    m_rtPage = rtPage;

    // The unprintable border is taken as split evenly between opposite sides: 8.5 inches of paper
    // with 8 printable gives 0.25 on each.
    const double mx = (m_dPaperWidth - m_dPrintableWidth) / 2, my = (m_dPaperHeight - m_dPrintableHeight) / 2;
    const double x = AlignedOffset(m_nAlignH, pw, mx, m_dWidth);
    const double y = AlignedOffset(m_nAlignV, ph, my, m_dHeight);
    // The photo's place is truncated, its size rounded.
    const wxRect rtPhoto(rtPage.x + static_cast<int>(x * rtPage.width / pw),
                         rtPage.y + static_cast<int>(y * rtPage.height / ph),
                         static_cast<int>(0.5 + m_dWidth * rtPage.width / pw),
                         static_cast<int>(0.5 + m_dHeight * rtPage.height / ph));
    if (rtPhoto.width < SMALLEST_PREVIEW || rtPhoto.height < SMALLEST_PREVIEW)
        return;
    CHalvicImage8 shown;
    // If the reduction fails, the page stays empty and m_rtPhoto keeps its last value, but the
    // printer rectangle is still computed below.
    if (FastSubSampleResize(&m_Bmp, &shown, rtPhoto.width, rtPhoto.height, PREVIEW_SAMPLES, CRectI()))
    {
        CBasicImageResource::BlendImage(&m_bmpCavas, &shown, rtPhoto.x, rtPhoto.y, /*bBlendAlpha=*/true, rtPage,
                                        FULL_OPACITY);
        m_rtPhoto = rtPhoto;
    }
    // The same placement in the printer's device pixels.
    const double px = m_PrintManage.GetPrintLogicalPixelX(), py = m_PrintManage.GetPrintLogicalPixelY();
    // At 600 device pixels per inch, an offset of 1.75 and a width of 5 give 1050 and 3000.
    // OnPrintPage uses this rectangle as it stands, so a drawing must follow each change of size
    // or alignment before printing.
    m_rtPrint = wxRect(static_cast<int>(x * px), static_cast<int>(y * py), static_cast<int>(m_dWidth * px),
                       static_cast<int>(m_dHeight * py));
}

wxRect CSinglePrintDlg::GetPrintRect()
{
    // The rectangle is copied under the lock, so a caller does not get one that DrawPreview has
    // half written.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    return m_rtPrint;
}

wxRect CSinglePrintDlg::GetPageRect()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    return m_rtPage;
}

wxRect CSinglePrintDlg::GetPhotoRect()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    return m_rtPhoto;
}

void CSinglePrintDlg::PrintNow()
{
    m_PrintManage.OnPrint();
}

void CSinglePrintDlg::OnOK()
{
    // The job runs before the base closes the dialog, because its callbacks use this object's
    // bitmap and placement. The dialog closes whatever the job's outcome.
    PrintNow();
    CAlgorithmDialog::OnOK();
}

bool CSinglePrintDlg::HasPage(int nPage)
{
    return nPage == ONLY_PAGE_ASKED;
}

// Works from the 16-bit source, not from the preview bitmap, so the print does not inherit that
// bitmap's lower depth.
bool CSinglePrintDlg::ResizeForPrint(CHalvicImage16* pDst, int nWidth, int nHeight)
{
    CImageSize resize;
    resize.m_Param.m_nMethod = PRINT_RESIZE_METHOD;
    resize.m_Param.m_nQuality = PRINT_RESIZE_QUALITY;
    resize.m_Param.m_nSharpen = PRINT_RESIZE_SHARPEN;
    return resize.AdvancedResize(m_pSrcImage, pDst, nWidth, nHeight);
}

bool CSinglePrintDlg::OnPrintPage(int nPageNum, CPrintPage* pPage)
{
    // Returning false reports the page as not printed.
    if (nPageNum != ONLY_PAGE_DRAWN || !pPage || !m_pSrcImage)
        return false;
    double dWidth = 0, dHeight = 0;
    {
        // Only the size is copied under the lock. The slow resize then runs without it, so the
        // preview can still be drawn.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        dWidth = m_dWidth;
        dHeight = m_dHeight;
    }
    // The bitmap's size comes from inches and PRINT_PPI, apart from the device pixels of
    // m_rtPrint. If PRINT_PPI is 300, a width of 5.5 inches gives 1650 pixels.
    const int tw = static_cast<int>(dWidth * PRINT_PPI), th = static_cast<int>(dHeight * PRINT_PPI);
    // At exactly the photo's width the dithered copy prints as it is.
    if (tw != static_cast<int>(m_pSrcImage->m_nWidth))
    {
        CHalvicImage16 resized;
        {
            CWaitCursorScope wait(CDialogSprite::GetDialogWindow());
            if (!ResizeForPrint(&resized, tw, th))
                return false;
        }
        CHalvicImage8 printed;
        if (!resized.To8Bit(&printed, SRGB))
            return false;
        // The print-sized bitmap takes the place of m_Bmp, which DrawPreview also reads, so the
        // exchange needs the lock. From here on the preview is drawn from the resized picture.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        SwapPlanes(m_Bmp, printed);
    }
    // Held through the print call, so neither the bitmap nor its rectangle can change while the
    // page is being printed.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    const CRectI rtPrint(m_rtPrint.x, m_rtPrint.y, m_rtPrint.width, m_rtPrint.height);
    m_PrintManage.PrintPhotoByBitmap(&m_Bmp, rtPrint, pPage);
    return true;
}

void CSinglePrintDlg::Free(bool bAll)
{
    // OnInitDialog creates the menu separately from the dialog's listed controls, so it is freed
    // here by name.
    m_AlignMenu.Free(bAll);
    CAlgorithmDialog::Free(bAll);
}
