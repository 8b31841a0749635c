// The recording print backend of the tests.
#include "Tests/Common/RecordingPrintBackend.h"

#include "Lib/ImageCore/PrintManage/Printout.h"

#include <algorithm>
#include <cstdint>

// Stands in for a printer by keeping what is drawn in memory. The backend hands out pages sized to
// the printable area: one per confirmed setup, and one per page of a job, which Print passes to
// the printout. StretchImage records each call on its page and copies pixels only if the page was
// made to keep them. The scoped object at the end installs the backend.
CRecordingPrintPage::CRecordingPrintPage(CSizeI sizePage, CRectI rtPaper, bool bKeepPixels)
    : m_sizePage(sizePage), m_rtPaper(rtPaper)
{
    if (bKeepPixels && m_imgPage.Create(uint32_t(sizePage.width), uint32_t(sizePage.height)))
        std::fill(m_imgPage.m_pBits, m_imgPage.m_pBits + m_imgPage.m_nTotalPixel, CPixel8(255, 255, 255, 255));
}

bool CRecordingPrintPage::StretchImage(const CHalvicImage8& image, const CRectI& rtDst)
{
    RECORDED_BLIT blit;
    blit.rtDst = rtDst;
    blit.nSrcWidth = int(image.m_nWidth);
    blit.nSrcHeight = int(image.m_nHeight);
    if (image.m_pBits)
    {
        const int nRight = blit.nSrcWidth - 1;
        const int nBottom = blit.nSrcHeight - 1;
        blit.pxTopLeft = image.GetPixel(0, 0);
        blit.pxTopRight = image.GetPixel(nRight, 0);
        blit.pxBottomLeft = image.GetPixel(0, nBottom);
        blit.pxBottomRight = image.GetPixel(nRight, nBottom);
    }
    // Recorded before any test below, so calls that are told to fail or have an empty target still
    // show up in m_rgBlits.
    m_rgBlits.push_back(blit);
    if (!m_bDrawResult || !m_imgPage.m_pBits || !image.m_pBits || rtDst.width <= 0 || rtDst.height <= 0)
        return m_bDrawResult;
    // Only the loop range is clipped to the page; the source position still counts from the
    // unclipped rtDst, so an image partly off the page keeps its scale. With rtDst.x = -10, width
    // 100 and a 50-pixel-wide image, page column 0 takes source column 5.
    const int nFromX = std::max(0, rtDst.x), nToX = std::min(int(m_imgPage.m_nWidth), rtDst.Right());
    const int nFromY = std::max(0, rtDst.y), nToY = std::min(int(m_imgPage.m_nHeight), rtDst.Bottom());
    for (int y = nFromY; y < nToY; ++y)
    {
        // The 64-bit product avoids overflow, and the division rounds down, so the last row stays
        // inside the image: row 9 of 10 over 4 source rows gives 36 / 10 = 3.
        const int sy = int(int64_t(y - rtDst.y) * image.m_nHeight / rtDst.height);
        for (int x = nFromX; x < nToX; ++x)
        {
            const int sx = int(int64_t(x - rtDst.x) * image.m_nWidth / rtDst.width);
            m_imgPage.PutPixel(x, y, image.GetPixel(sx, sy));
        }
    }
    return true;
}

CRecordingPrintBackend::CRecordingPrintBackend(int nDpi, bool bKeepPixels, int nPaperDotWidth, int nPaperDotHeight,
                                               int nMargin)
    : m_bKeepPixels(bKeepPixels)
{
    // 254 dots to the inch; whole device pixels cover the paper (rounded up), so the printer resolution reads back
    // as nDpi.
    const int nDeviceWidth = int((int64_t(nPaperDotWidth) * nDpi + 253) / 254);
    // Adding 253 before dividing by 254 rounds up: 2970 dots at 600 dpi are 7015.7 pixels, which
    // becomes 7016.
    const int nDeviceHeight = int((int64_t(nPaperDotHeight) * nDpi + 253) / 254);
    m_setup.nPaperDotWidth = nPaperDotWidth;
    m_setup.nPaperDotHeight = nPaperDotHeight;
    m_setup.sizeDevice = CSizeI(nDeviceWidth, nDeviceHeight);
    // Page coordinates start at the printable corner, so the paper's own corner lies nMargin to
    // the left of and above zero, while its size stays the full device size.
    m_setup.rtPaperPixels = CRectI(-nMargin, -nMargin, nDeviceWidth, nDeviceHeight);
    m_sizePrintable = CSizeI(nDeviceWidth - 2 * nMargin, nDeviceHeight - 2 * nMargin);
}

// A refused setup is counted but leaves the caller's setup and the current printer page as they
// were.
bool CRecordingPrintBackend::SetupPage(PRINT_PAPER_SETUP& setup)
{
    ++m_nSetupCalls;
    if (!m_bConfirmSetup)
        return false;
    setup = m_setup;
    // Frees the page of the previous setup, so a pointer obtained earlier from GetPrinterPage must
    // not be used after this.
    m_pPrinterPage = std::make_unique<CRecordingPrintPage>(m_sizePrintable, m_setup.rtPaperPixels, m_bKeepPixels);
    return true;
}

void CRecordingPrintBackend::Print(CPrintout& printout)
{
    ++m_nPrintCalls;
    // Cleared before the confirmation test, so a refused job leaves no pages of the job before it.
    m_rgPages.clear();
    m_bJobStopped = false;
    if (!m_bConfirmPrint)
        return;
    // Pages count from 1. The limit is tested first, so HasPage is not asked about a page beyond
    // it.
    for (int nPage = 1; nPage <= m_nMaxPages && printout.HasPage(nPage); ++nPage)
    {
        // Stored before it is printed, so a page whose printing returns false remains in m_rgPages
        // with its blits.
        m_rgPages.push_back(
            std::make_unique<CRecordingPrintPage>(m_sizePrintable, m_setup.rtPaperPixels, m_bKeepPixels));
        if (!printout.OnPrintPage(nPage, m_rgPages.back().get()))
        {
            m_bJobStopped = true;
            return;
        }
    }
}

CScopedPrintBackend::CScopedPrintBackend(std::shared_ptr<CRecordingPrintBackend> pBackend)
    : m_pBackend(std::move(pBackend))
{
    SetPrintBackend(m_pBackend);
}

CScopedPrintBackend::~CScopedPrintBackend()
{
    SetPrintBackend(nullptr);
}
