// The print backend of the tests: a page setup that answers as told with A4 paper at 600 dpi (or what the test
// asks for), print jobs that ask the printout for pages from 1 until it has no more, and in-memory pages that record
// every image drawn on them and, when asked, blit it into their own pixels. No window library, no printer.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/PrintManage/PrintBackend.h"
#include "Lib/ImageCore/PrintManage/PrintPage.h"

#include <memory>
#include <vector>

// One StretchImage call as a page received it.
struct RECORDED_BLIT
{
    CRectI rtDst;              // device pixels
    int nSrcWidth = 0;         // the image drawn
    int nSrcHeight = 0;
    CPixel8 pxTopLeft;         // its corner pixels, so a test sees how the image was turned
    CPixel8 pxTopRight;
    CPixel8 pxBottomLeft;
    CPixel8 pxBottomRight;
};

class CRecordingPrintPage : public CPrintPage
{
public:
    // With bKeepPixels the page holds sizePage pixels, opaque white until something is drawn.
    CRecordingPrintPage(CSizeI sizePage, CRectI rtPaper, bool bKeepPixels);

    bool IsOk() const override { return m_bOk; }
    CSizeI GetPageSizePixels() const override { return m_sizePage; }
    CRectI GetPaperRectPixels() const override { return m_rtPaper; }
    // Records the call; with pixels kept, each page pixel inside rtDst takes the image pixel nearest to it.
    // Returns m_bDrawResult.
    bool StretchImage(const CHalvicImage8& image, const CRectI& rtDst) override;

    bool m_bOk = true;
    bool m_bDrawResult = true;
    std::vector<RECORDED_BLIT> m_rgBlits;
    CHalvicImage8 m_imgPage; // empty unless pixels are kept

private:
    CSizeI m_sizePage;
    CRectI m_rtPaper;
};

class CRecordingPrintBackend : public CPrintBackend
{
public:
    static constexpr int A4_DOT_WIDTH = 2100;
    static constexpr int A4_DOT_HEIGHT = 2970;

    // The paper in dots and the printer resolution; the device size is the paper at nDpi, rounded up. nMargin device
    // pixels on every side are not printable: the printout's page is the paper less them.
    explicit CRecordingPrintBackend(int nDpi = 600, bool bKeepPixels = false, int nPaperDotWidth = A4_DOT_WIDTH,
                                    int nPaperDotHeight = A4_DOT_HEIGHT, int nMargin = 0);

    bool SetupPage(PRINT_PAPER_SETUP& setup) override;
    CPrintPage* GetPrinterPage() override { return m_pPrinterPage.get(); }
    void Print(CPrintout& printout) override;

    // Answers: the page setup's OK, the system print dialog's OK.
    bool m_bConfirmSetup = true;
    bool m_bConfirmPrint = true;
    // A job asks for at most this many pages, so a printout that never runs out still ends.
    int m_nMaxPages = 1000;

    int m_nSetupCalls = 0;
    int m_nPrintCalls = 0;
    bool m_bJobStopped = false; // the last job ended because a page returned false
    std::vector<std::unique_ptr<CRecordingPrintPage>> m_rgPages; // the pages of the last job
    std::unique_ptr<CRecordingPrintPage> m_pPrinterPage;        // made by each confirmed page setup
    PRINT_PAPER_SETUP m_setup;                                   // what a confirmed page setup reports

private:
    bool m_bKeepPixels;
    CSizeI m_sizePrintable;
};

// Installs a recording backend as the program's for the life of this object.
class CScopedPrintBackend
{
public:
    explicit CScopedPrintBackend(std::shared_ptr<CRecordingPrintBackend> pBackend =
                                     std::make_shared<CRecordingPrintBackend>());
    ~CScopedPrintBackend();
    CScopedPrintBackend(const CScopedPrintBackend&) = delete;
    CScopedPrintBackend& operator=(const CScopedPrintBackend&) = delete;

    CRecordingPrintBackend& operator*() const { return *m_pBackend; }
    CRecordingPrintBackend* operator->() const { return m_pBackend.get(); }

private:
    std::shared_ptr<CRecordingPrintBackend> m_pBackend;
};
