// The print manager: the page setup and its paper and printer sizes, the conversions between inches, paper dots
// (tenths of a millimetre, 254 to the inch) and device pixels, the rule that fits a photo on the paper, the road
// from a photo file to a printed rectangle, and the print job. Each print dialog owns one and hands itself to it
// as the printing interface. Everything goes through the print backend; main thread only.
#pragma once

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/SizeI.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/PrintManage/Printout.h"

class CPrintBackend;
class CPrintDialog;
class CPrintPage;

constexpr int PRINT_PHOTO_PATH_LEN = 512; // wide characters of the cached photo's path, terminator included
constexpr int PAPER_DOTS_PER_INCH = 254;  // a dot is a tenth of a millimetre

class CPrintManage
{
public:
    // pBackend null: the program's installed backend. Neither the dialog nor the backend is owned.
    explicit CPrintManage(CPrintDialog* pDlg, CPrintBackend* pBackend = nullptr);
    CPrintManage(const CPrintManage&) = delete;
    CPrintManage& operator=(const CPrintManage&) = delete;

    // The page setup; false when the user cancels, and then nothing of the manager changes. Each success replaces
    // the paper and printer sizes together.
    bool SetPrinter();
    // The paper in inches.
    void GetPaperSize(double& dWidth, double& dHeight) const;
    // dots / 100 / 2.54, the 2.54 taken in single precision as the page layouts have always used it.
    static double GetInch(int nDots);
    // 254 x inches, truncated toward zero; values beyond the int range saturate and NaN gives 0.
    static int InchToDot(double dInches);
    int GetPaperDotWidth() const { return m_nPaperDotWidth; }
    int GetPaperDotHeight() const { return m_nPaperDotHeight; }
    int GetPrintLogicalPixelX() const { return m_nLogicalPixelX; }
    int GetPrintLogicalPixelY() const { return m_nLogicalPixelY; }
    CSizeI GetTotalPaperSize() const { return CSizeI(m_nPaperDotWidth, m_nPaperDotHeight); }
    // The printer context of the last page setup as a page; null before the first.
    CPrintPage* GetPrinterPage() const;

    // The smallest cell, made by halving the paper across its longer side again and again, that still holds a
    // wInch x hInch photo (either way up): its size in dots goes to pCell, the photo centred in it to pPhoto (left
    // alone when the photo does not fit the paper), and the result is how many such cells the paper holds. A size
    // that is not above 0 gives 0 and touches neither output.
    int FindBestSize(double dWidthInch, double dHeightInch, CSizeI* pCell, CRectI* pPhoto) const;
    // Fit test of a photo (dots, turned to the area's orientation) in an area (dots). -1 when it does not fit
    // strictly inside (bCanHalve false, pPhoto untouched). Otherwise pPhoto gets the photo centred in the area,
    // bCanHalve tells whether it would still fit, turned, in half the area with 3 % to spare, and the result is the
    // share of the area it covers when it can be halved, else 1.
    static double PutPhoto(CSizeI sizePhoto, CRectI rtArea, CRectI* pPhoto, bool& bCanHalve);

    // Stretches a prepared image into rtPrint, in device pixels of the page. A missing image or page draws
    // nothing; a failed draw is not reported (the page still counts as printed).
    void PrintPhotoByBitmap(const CHalvicImage8* pBmp, const CRectI& rtPrint, CPrintPage* pPage) const;
    // Runs the print job: the backend's print dialog, then the owning dialog's pages through the printout.
    void OnPrint();

    // Prints the photo file into rtPrint (dots on the paper): rtCrop is the part of the photo in thousandths of
    // its width and height, or any rectangle of width 0 for the whole photo padded white to rtPrint's
    // proportions. With pBmp (a sheet whose pixels stand for the paper rectangle's device pixels; pPage must be
    // null) the rows go into the sheet; without it the photo is drawn on pPage. False when the photo cannot be
    // read, prepared or resized, when the target does not take it (outside the sheet, no usable page, no paper
    // size yet) or when drawing fails. The last photo read is kept and the same path read once.
    bool PrintPhotoByFile(const wchar_t* pszPath, const CRectI& rtPrint, const CRectI& rtCrop, CPrintPage* pPage,
                          CHalvicImage8* pBmp);
    // Cuts the crop (as for PrintPhotoByFile) out of the held photo into pOut, turned a quarter anticlockwise when
    // its orientation differs from rtPrint's (a square counts as upright); pixels outside the photo are opaque
    // white. False without a photo, for an empty crop or when pOut cannot be made.
    bool PrepareRawImage(CHalvicImage8* pOut, const CRectI& rtPrint, const CRectI& rtCrop) const;
    // The whole held photo, in its pixels, centred in the smallest rectangle of rtPrint's proportions (compared
    // with the photo turned when their orientations differ). The whole photo when either is empty.
    CRectI GetDefaultCrop(const CRectI& rtPrint) const;
    // pDst = pSrc scaled to rtOut's size (output pixels). False for an empty source or size, or no memory.
    static bool ResizeImage(const CHalvicImage8* pSrc, CHalvicImage8* pDst, const CRectI& rtOut);
    // Turns the image's rows upside down in place.
    static void SwapBitmapUpDown(CHalvicImage8* pBmp);

    wchar_t m_szPhotoPath[PRINT_PHOTO_PATH_LEN] = {}; // the photo held in m_PhotoBmp; empty at first
    CPrintout m_Printout;
    CPrintBackend& m_Backend; // keeps the print data and printer context of the page setup
    CHalvicImage8 m_PhotoBmp;
    // The six sizes are 0 until the first successful SetPrinter and only it writes them.
    int m_nPhyX = 0;           // the paper rectangle's width in device pixels
    int m_nPhyY = 0;           // and its height
    int m_nLogicalPixelX = 0;  // device pixels per inch across
    int m_nLogicalPixelY = 0;  // and down
    int m_nPaperDotWidth = 0;  // the paper in dots
    int m_nPaperDotHeight = 0;
};
