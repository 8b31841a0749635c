// The print manager.
#include "Lib/ImageCore/PrintManage/PrintManage.h"

#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/ImageCore/PrintManage/PrintBackend.h"
#include "Lib/ImageCore/PrintManage/PrintPage.h"
#include "Lib/ImageCore/RectEdges.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace
{
// The centimetres to the inch as the page layouts have always held them: the single-precision 2.54 widened, so
// every whole number of dots survives the way to inches and back.
constexpr double CM_PER_INCH = double(2.54f);
constexpr double DOTS_PER_CM = 100.0;
// A photo can be halved only when it fits half the area with this much to spare.
constexpr double HALVING_SPARE = 1.03;
// Crop rectangles are given in thousandths of the photo's sides.
constexpr int64_t CROP_SCALE = 1000;
// Samples a side of one output pixel when a photo is shrunk for print (a 16-fold reduction still sees every row).
constexpr int RESIZE_MAX_SAMPLES = 16;

const CPixel8 PAPER_WHITE(255, 255, 255, 255);

// Wider than tall; a square is not.
bool IsWide(int nWidth, int nHeight)
{
    return nWidth > nHeight;
}

// v x f truncated toward zero, saturated to the int range.
int ScaleTrunc(int v, double f)
{
    const double d = std::trunc(double(v) * f);
    if (!(d > double(INT_MIN)))
        return d != d ? 0 : INT_MIN;
    return d < double(INT_MAX) ? int(d) : INT_MAX;
}

// rtPrint's edges scaled each on its own and truncated, as the rows of the photo are placed.
CRectI ScaleEdges(const CRectI& rt, double fx, double fy)
{
    return RectFromEdges(ScaleTrunc(rt.Left(), fx), ScaleTrunc(rt.Top(), fy), ScaleTrunc(rt.Right(), fx),
                         ScaleTrunc(rt.Bottom(), fy));
}

// Edges of a crop given in thousandths of the photo's sides, in photo pixels.
int CropEdge(int nThousandths, uint32_t nSide)
{
    return int(int64_t(nThousandths) * int64_t(nSide) / CROP_SCALE);
}
} // namespace

CPrintManage::CPrintManage(CPrintDialog* pDlg, CPrintBackend* pBackend)
    : m_Printout(pDlg), m_Backend(pBackend ? *pBackend : GetPrintBackend())
{
}

bool CPrintManage::SetPrinter()
{
    PRINT_PAPER_SETUP setup;
    if (!m_Backend.SetupPage(setup))
        return false;
    m_nPaperDotWidth = setup.nPaperDotWidth;
    m_nPaperDotHeight = setup.nPaperDotHeight;
    const double dInchWidth = GetInch(m_nPaperDotWidth);
    const double dInchHeight = GetInch(m_nPaperDotHeight);
    // A paper of no size (a backend that could not tell) leaves the resolution 0 rather than dividing by it.
    m_nLogicalPixelX = dInchWidth > 0 ? ScaleTrunc(setup.sizeDevice.width, 1.0 / dInchWidth) : 0;
    m_nLogicalPixelY = dInchHeight > 0 ? ScaleTrunc(setup.sizeDevice.height, 1.0 / dInchHeight) : 0;
    m_nPhyX = setup.rtPaperPixels.width;
    m_nPhyY = setup.rtPaperPixels.height;
    return true;
}

void CPrintManage::GetPaperSize(double& dWidth, double& dHeight) const
{
    dWidth = GetInch(m_nPaperDotWidth);
    dHeight = GetInch(m_nPaperDotHeight);
}

double CPrintManage::GetInch(int nDots)
{
    return double(nDots) / DOTS_PER_CM / CM_PER_INCH;
}

int CPrintManage::InchToDot(double dInches)
{
    return ScaleTrunc(1, double(PAPER_DOTS_PER_INCH) * dInches);
}

CPrintPage* CPrintManage::GetPrinterPage() const
{
    return m_Backend.GetPrinterPage();
}

double CPrintManage::PutPhoto(CSizeI sizePhoto, CRectI rtArea, CRectI* pPhoto, bool& bCanHalve)
{
    // The photo is turned to the area; the area is never turned.
    const bool bWideArea = IsWide(rtArea.width, rtArea.height);
    const int nLong = std::max(sizePhoto.width, sizePhoto.height);
    const int nShort = std::min(sizePhoto.width, sizePhoto.height);
    const double pw = GetInch(bWideArea ? nLong : nShort);
    const double ph = GetInch(bWideArea ? nShort : nLong);
    const double aw = GetInch(rtArea.width);
    const double ah = GetInch(rtArea.height);
    if (!(aw > pw && ah > ph))
    {
        bCanHalve = false;
        return -1.0;
    }
    if (bWideArea)
        bCanHalve = aw / 2 > ph * HALVING_SPARE && ah > pw * HALVING_SPARE;
    else
        bCanHalve = aw > ph * HALVING_SPARE && ah / 2 > pw * HALVING_SPARE;
    if (pPhoto)
    {
        const int nMarginX = InchToDot((aw - pw) / 2);
        const int nMarginY = InchToDot((ah - ph) / 2);
        *pPhoto = rtArea;
        DeflateRect(pPhoto, nMarginX, nMarginY, nMarginX, nMarginY);
    }
    return bCanHalve ? (pw * ph) / (aw * ah) : 1.0;
}

int CPrintManage::FindBestSize(double dWidthInch, double dHeightInch, CSizeI* pCell, CRectI* pPhoto) const
{
    // A photo of no size would halve the cell down to nothing and divide by it.
    if (!(dWidthInch > 0) || !(dHeightInch > 0))
        return 0;
    const CSizeI sizePhoto(InchToDot(dWidthInch), InchToDot(dHeightInch));
    if (sizePhoto.width <= 0 || sizePhoto.height <= 0)
        return 0;
    CRectI rtCell(0, 0, m_nPaperDotWidth, m_nPaperDotHeight);
    bool bCanHalve = false;
    do
    {
        if (bCanHalve)
        {
            if (IsWide(rtCell.width, rtCell.height))
                rtCell.width -= (rtCell.width + 1) / 2;
            else
                rtCell.height -= (rtCell.height + 1) / 2;
        }
        PutPhoto(sizePhoto, rtCell, pPhoto, bCanHalve);
    } while (bCanHalve);
    if (pCell)
        *pCell = CSizeI(rtCell.width, rtCell.height);
    // One dot off each side keeps an odd dot left by halving from costing a whole cell.
    const int64_t nCellArea = int64_t(rtCell.width - 1) * int64_t(rtCell.height - 1);
    if (nCellArea <= 0)
        return 0;
    return int(int64_t(m_nPaperDotWidth) * int64_t(m_nPaperDotHeight) / nCellArea);
}

void CPrintManage::PrintPhotoByBitmap(const CHalvicImage8* pBmp, const CRectI& rtPrint, CPrintPage* pPage) const
{
    CORE_ASSERT(rtPrint.Right() < m_nPhyX && rtPrint.Bottom() < m_nPhyY);
    if (!pBmp || !pBmp->m_pBits || !pPage)
        return;
    pPage->StretchImage(*pBmp, rtPrint);
}

void CPrintManage::OnPrint()
{
    m_Backend.Print(m_Printout);
}

bool CPrintManage::PrintPhotoByFile(const wchar_t* pszPath, const CRectI& rtPrint, const CRectI& rtCrop,
                                    CPrintPage* pPage, CHalvicImage8* pBmp)
{
    if (!pszPath || !*pszPath)
        return false;
    // Paths on this system differ by case, so only the very same path reuses the held photo.
    if (std::wcscmp(pszPath, m_szPhotoPath) != 0)
    {
        // Read beside the held photo, so a failed read leaves the held photo and its path matching.
        CHalvicImage8 photo;
        if (!photo.LoadFile(pszPath) || !m_PhotoBmp.DuplicateFrom(&photo))
            return false;
        sscpy(m_szPhotoPath, PRINT_PHOTO_PATH_LEN, pszPath);
    }
    CHalvicImage8 raw;
    if (!PrepareRawImage(&raw, rtPrint, rtCrop))
        return false;
    if (m_nPaperDotWidth <= 0 || m_nPaperDotHeight <= 0)
        return false;
    double fx = 0, fy = 0;
    CRectI rtPaperPixels;
    CSizeI sizePage;
    if (pBmp)
    {
        CORE_ASSERT(!pPage || !pPage->IsOk());
        fx = double(m_nPhyX) / m_nPaperDotWidth;
        fy = double(m_nPhyY) / m_nPaperDotHeight;
    }
    else
    {
        if (!pPage || !pPage->IsOk())
            return false;
        sizePage = pPage->GetPageSizePixels();
        rtPaperPixels = pPage->GetPaperRectPixels();
        fx = double(sizePage.width) / m_nPaperDotWidth;
        fy = double(sizePage.height) / m_nPaperDotHeight;
    }
    const CRectI rtOut = ScaleEdges(rtPrint, fx, fy);
    CHalvicImage8 final;
    if (!ResizeImage(&raw, &final, rtOut))
        return false;
    if (pBmp)
    {
        // Rows land straight in the sheet's memory: a rectangle reaching outside it is refused, not written.
        if (!pBmp->m_pBits || rtOut.Left() < 0 || rtOut.Top() < 0 || rtOut.Right() > int(pBmp->m_nWidth) ||
            rtOut.Bottom() > int(pBmp->m_nHeight) || rtOut.width != int(final.m_nWidth))
            return false;
        for (uint32_t row = 0; row < final.m_nHeight; ++row)
            std::memcpy(pBmp->GetBuffer(rtOut.Left(), rtOut.Top() + int(row)), final.GetBuffer(0, int(row)),
                        size_t(final.m_nWidth) * sizeof(CPixel8));
        return true;
    }
    CORE_ASSERT(rtOut.Right() < m_nPhyX && rtOut.Bottom() < m_nPhyY);
    // Images keep their rows top-down, as the page draws them: the photo goes on unturned.
    const int x = rtOut.Left() + (rtPaperPixels.width - sizePage.width);
    const int y = rtOut.Top() + (rtPaperPixels.height - sizePage.height);
    return pPage->StretchImage(final, CRectI(x, y, rtOut.width, rtOut.height));
}

bool CPrintManage::PrepareRawImage(CHalvicImage8* pOut, const CRectI& rtPrint, const CRectI& rtCrop) const
{
    if (!pOut || !m_PhotoBmp.m_pBits)
        return false;
    const int W = int(m_PhotoBmp.m_nWidth), H = int(m_PhotoBmp.m_nHeight);
    const CRectI rtCut = rtCrop.width == 0
                             ? GetDefaultCrop(rtPrint)
                             : RectFromEdges(CropEdge(rtCrop.Left(), m_PhotoBmp.m_nWidth),
                                             CropEdge(rtCrop.Top(), m_PhotoBmp.m_nHeight),
                                             CropEdge(rtCrop.Right(), m_PhotoBmp.m_nWidth),
                                             CropEdge(rtCrop.Bottom(), m_PhotoBmp.m_nHeight));
    if (rtCut.width <= 0 || rtCut.height <= 0)
        return false;
    const bool bTurn = IsWide(rtCut.width, rtCut.height) != IsWide(rtPrint.width, rtPrint.height);
    const int nOutWidth = bTurn ? rtCut.height : rtCut.width;
    const int nOutHeight = bTurn ? rtCut.width : rtCut.height;
    if (!pOut->Create(uint32_t(nOutWidth), uint32_t(nOutHeight)))
        return false;
    for (int i = 0; i < nOutHeight; ++i)
    {
        CPixel8* pRow = pOut->GetBuffer(0, i);
        for (int j = 0; j < nOutWidth; ++j)
        {
            // Turned: a quarter turn anticlockwise, so the crop's right column becomes the top row.
            const int sx = bTurn ? rtCut.Right() - 1 - i : rtCut.Left() + j;
            const int sy = bTurn ? rtCut.Top() + j : rtCut.Top() + i;
            pRow[j] = (sx < 0 || sy < 0 || sx >= W || sy >= H) ? PAPER_WHITE : m_PhotoBmp.GetPixel(sx, sy);
        }
    }
    return true;
}

CRectI CPrintManage::GetDefaultCrop(const CRectI& rtPrint) const
{
    const int W = int(m_PhotoBmp.m_nWidth), H = int(m_PhotoBmp.m_nHeight);
    const int64_t pw = rtPrint.width, ph = rtPrint.height;
    if (W <= 0 || H <= 0 || pw <= 0 || ph <= 0)
        return CRectI(0, 0, W, H);
    // Compared with the photo turned when one is wider than tall and the other taller than wide.
    const bool bTranspose = int64_t(W - H) * (pw - ph) < 0;
    const int64_t a = bTranspose ? H : W;
    const int64_t b = bTranspose ? W : H;
    CRectI rt;
    if (double(pw) / double(ph) > double(a) / double(b))
    {
        const int64_t d = b * pw / ph - a;
        rt = RectFromEdges(int(-(d / 2)), 0, int(a + d - d / 2), int(b));
    }
    else
    {
        const int64_t d = a * ph / pw - b;
        rt = RectFromEdges(0, int(-(d / 2)), int(a), int(b + d - d / 2));
    }
    return bTranspose ? CRectI(rt.y, rt.x, rt.height, rt.width) : rt;
}

bool CPrintManage::ResizeImage(const CHalvicImage8* pSrc, CHalvicImage8* pDst, const CRectI& rtOut)
{
    if (!pSrc || !pSrc->m_pBits || !pDst || rtOut.width <= 0 || rtOut.height <= 0)
        return false;
    // Each output pixel averages n x n samples, n the reduction rounded up, so a shrunk photo does not alias; an
    // enlargement takes the nearest pixel, which at printer resolution shows no steps.
    const double dReduce = std::max(double(pSrc->m_nWidth) / rtOut.width, double(pSrc->m_nHeight) / rtOut.height);
    const int nSamples = std::clamp(int(std::ceil(dReduce)), 1, RESIZE_MAX_SAMPLES);
    return FastSubSampleResize(pSrc, pDst, rtOut.width, rtOut.height, nSamples, CRectI());
}

void CPrintManage::SwapBitmapUpDown(CHalvicImage8* pBmp)
{
    if (!pBmp || !pBmp->m_pBits)
        return;
    const int nHeight = int(pBmp->m_nHeight);
    for (int i = 0; i < nHeight / 2; ++i)
        std::swap_ranges(pBmp->GetBuffer(0, i), pBmp->GetBuffer(0, i) + pBmp->m_nWidth,
                         pBmp->GetBuffer(0, nHeight - 1 - i));
}
