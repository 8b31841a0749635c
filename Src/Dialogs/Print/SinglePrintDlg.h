// CSinglePrintDlg: prints the photo of an editor page on one sheet, from the layout "IDD_DLG_PRINT" (edits 1001 and
// 1002 for the printed width and height in inches, combo buttons 1192 and 1193 for the alignment across and down the
// paper, placeholder 1099 of the page preview, OK and Cancel). The page setup comes first: cancelled, the dialog is
// never shown. The photo starts as large as the paper allows, centred; one size typed, the other follows the photo's
// proportions. OK runs the print job (the system print dialog first) and closes whatever its outcome; the page is
// the photo resampled to 300 pixels per inch at the place the preview shows.
// Usage: construct, SetPhoto (the flattened 16-bit photo and its dithered 8-bit copy, both kept by the caller for
// the run), Create("IDD_DLG_PRINT", empty rect), DoModal.
// Threads: every handler runs on the main thread; the preview is drawn on the render thread under the sprite's lock,
// and the size, alignment, the 8-bit copy and m_rtPrint are changed and read under the same lock.
#pragma once

#include <string>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/PrintManage/PrintDialog.h"
#include "Lib/ImageCore/PrintManage/PrintManage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

class CEditSprite;
class CSButton;

class CSinglePrintDlg : public CPrintDialog, public CAlgorithmDialog
{
public:
    static constexpr unsigned int IDC_WIDTH = 1001;
    static constexpr unsigned int IDC_HEIGHT = 1002;
    static constexpr unsigned int IDC_PREVIEW = 1099;
    static constexpr unsigned int IDC_ALIGN_H = 1192;
    static constexpr unsigned int IDC_ALIGN_V = 1193;
    static constexpr unsigned int IDC_ALIGN_MENU = 9990;
    // Alignment menu commands: 200 + left, centre, right; 300 + top, centre, bottom.
    static constexpr unsigned int CMD_ALIGN_LEFT = 200;
    static constexpr unsigned int CMD_ALIGN_TOP = 300;
    static constexpr int ALIGN_NEAR = 0; // left or top
    static constexpr int ALIGN_CENTER = 1;
    static constexpr int ALIGN_FAR = 2;  // right or bottom
    // Which size leads CheckAndUpdateSize, and so which fields it rewrites.
    static constexpr int SIZE_HEIGHT_LEADS = 0; // rewrites the width field
    static constexpr int SIZE_WIDTH_LEADS = 1;  // rewrites the height field
    static constexpr int SIZE_BOTH_FIELDS = 2;  // the width leads; both fields rewritten
    // The print resolution of the page, pixels per inch.
    static constexpr int PRINT_PPI = 300;
    // The preview's page colour.
    static const CPixel8 PAGE_COLOR;

    // pBackend null: the program's installed print backend (not owned).
    explicit CSinglePrintDlg(CPrintBackend* pBackend = nullptr);
    ~CSinglePrintDlg() override;

    // The flattened photo (not owned; it must outlive the run) and a copy of its dithered 8-bit version.
    // False when the copy cannot be made.
    bool SetPhoto(const CHalvicImage16* pSrcImage, const CHalvicImage8* pBmp);

    // CPrintDialog: the one page, the photo at 300 pixels per inch drawn at m_rtPrint. False (the job stops) when the
    // page is not 0, there is no page, or the resize or its 8-bit conversion fails.
    bool OnPrintPage(int nPageNum, CPrintPage* pPage) override;
    bool HasPage(int nPage) override;

    bool OnInitDialog() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Prints, then closes with OK whatever the print job's outcome.
    void OnOK() override;
    bool RenderBaseLayer(unsigned int now) override;
    void OnSetDefaultFocus() override;
    void Free(bool bAll) override;

    // Clamps the leading size to its largest, derives the other from the photo's proportions, truncates both to
    // hundredths of an inch and shows them in the fields mode names.
    void CheckAndUpdateSize(int nMode);
    // Both sizes truncated to hundredths of an inch.
    void RestrictSize();
    // The alignment buttons' texts.
    void UpdateInterface();
    // Logs the printed size and the alignments ("Print placement: <w> x <h> in, <across>, <down>").
    void LogPlacement();
    void PopHAlignMenu();
    void PopVAlignMenu();
    // The page with the photo on the canvas, and m_rtPrint from the printer's pixels per inch. Render thread, under
    // the sprite lock.
    void DrawPreview();
    // The print job.
    void PrintNow();

    // The leading number of a size field's text (digits with at most one point); false when it has none.
    static bool ReadLeadingNumber(const std::wstring& szText, double* pValue);

    // Read under the sprite lock (the render thread writes m_rtPrint).
    double GetPrintWidth() const { return m_dWidth; }
    double GetPrintHeight() const { return m_dHeight; }
    double GetMaxWidth() const { return m_dMaxWidth; }
    double GetMaxHeight() const { return m_dMaxHeight; }
    int GetAlignH() const { return m_nAlignH; }
    int GetAlignV() const { return m_nAlignV; }
    wxRect GetPrintRect();
    // The page and photo rectangles of the last preview drawn (canvas pixels); empty before the first.
    wxRect GetPageRect();
    wxRect GetPhotoRect();
    const CHalvicImage8& GetPrintBitmap() const { return m_Bmp; }
    CSMenu& GetAlignMenu() { return m_AlignMenu; }
    CPrintManage& GetPrintManage() { return m_PrintManage; }

protected:
    // pDst = the flattened photo resized to nWidth x nHeight by the resizer's quality road (method 1, quality 90,
    // sharpening 100). Virtual so that tests can make it fail.
    virtual bool ResizeForPrint(CHalvicImage16* pDst, int nWidth, int nHeight);

private:
    // A size typed into a field: the width (bWidth) or the height.
    void OnSizeTyped(bool bWidth);
    // Shows the value in a field ("%g") and remembers the text: the program's own setter posts no change, but a
    // change message still queued from typing must not read the rewritten text as typed.
    void ShowSize(CEditSprite* pEdit, double dValue);
    // Opens the alignment menu with its three entries from nFirstCommand at the top-right corner of the button.
    void PopAlignMenu(CSButton* pButton, unsigned int nFirstCommand, const char* const* rgKeys);

    CHalvicImage8 m_Bmp;                         // the 8-bit photo the preview draws and the page prints
    const CHalvicImage16* m_pSrcImage = nullptr; // the flattened photo, not owned
    CPrintManage m_PrintManage;
    CSButton* m_alignH = nullptr;
    CSButton* m_alignV = nullptr;
    CEditSprite* m_width = nullptr;
    CEditSprite* m_height = nullptr;
    double m_dWidth = 0;  // the printed size, inches
    double m_dHeight = 0;
    double m_dPrintableWidth = 0; // the printable area: the paper, so the margins are 0
    double m_dPrintableHeight = 0;
    double m_dMaxWidth = 0; // the largest printed size, fixed at initialisation
    double m_dMaxHeight = 0;
    std::wstring m_szShownWidth;  // the texts the program last put into the size fields
    std::wstring m_szShownHeight;
    wxRect m_rtPreview;         // control 1099 on the canvas
    wxRect m_rtPrint;           // the photo on the page, printer device pixels; empty until the first preview
    wxRect m_rtPage;            // the last preview's page and photo, canvas pixels
    wxRect m_rtPhoto;
    CSMenu m_AlignMenu;
    int m_nAlignH = ALIGN_CENTER;
    int m_nAlignV = ALIGN_CENTER;
    double m_dPaperWidth = 0; // inches
    double m_dPaperHeight = 0;
};
