// The window library's printing behind the print backend seam: a job's page wraps its device context, and the
// printout of the job forwards the library's page requests to the window-free printout.
#include "Lib/ImageCore/PrintManage/Wx/WxPrintBackend.h"

#include "Lib/ImageCore/CoreLog.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/PrintManage/PrintPage.h"
#include "Lib/ImageCore/PrintManage/Printout.h"

#include <cmath>
#include <string>
#include <utility>

#include <wx/cmndata.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/print.h>
#include <wx/printdlg.h>

namespace
{
// GTK makes a printer context only inside a print job (one made from the page setup's print data alone has no
// print context behind it and fails). So a page setup reports the paper in device pixels at this resolution, the
// paper and the printable page being one (GTK's job context draws from the paper's corner), and each page of a job
// scales those pixels to the context it draws on.
constexpr int SETUP_PIXELS_PER_INCH = 600;
constexpr double MM_PER_INCH = 25.4;

int MillimetresToSetupPixels(int nMM)
{
    return static_cast<int>(std::lround(nMM * SETUP_PIXELS_PER_INCH / MM_PER_INCH));
}

// A printed page in the page setup's device pixels: a job's page draws on its context, scaled; the page setup's
// printer has no context and draws nothing.
class CWxPrintPage : public CPrintPage
{
public:
    CWxPrintPage(wxDC* pDC, CSizeI sizeSetup) : m_pDC(pDC), m_sizeSetup(sizeSetup) {}
    explicit CWxPrintPage(CSizeI sizeSetup) : m_sizeSetup(sizeSetup) {}

    bool IsOk() const override { return m_pDC && m_pDC->IsOk() && m_sizeSetup.width > 0 && m_sizeSetup.height > 0; }
    CSizeI GetPageSizePixels() const override { return m_sizeSetup; }
    CRectI GetPaperRectPixels() const override { return CRectI(0, 0, m_sizeSetup.width, m_sizeSetup.height); }

    bool StretchImage(const CHalvicImage8& image, const CRectI& rtDst) override
    {
        if (!IsOk())
            return false;
        // The context's own size over the setup's: its device pixels per setup pixel, across and down.
        const wxSize sizeContext = m_pDC->GetSize();
        const double sx = double(sizeContext.x) / m_sizeSetup.width, sy = double(sizeContext.y) / m_sizeSetup.height;
        const int x = int(std::lround(rtDst.x * sx)), y = int(std::lround(rtDst.y * sy));
        const int w = int(std::lround((rtDst.x + rtDst.width) * sx)) - x;
        const int h = int(std::lround((rtDst.y + rtDst.height) * sy)) - y;
        wxImage wximage;
        if (!image.ConvertToImage(wximage, true))
            return false;
        wxBitmap bitmap(wximage);
        if (!bitmap.IsOk())
            return false;
        wxMemoryDC memDC;
        memDC.SelectObjectAsSource(bitmap);
        return m_pDC->StretchBlit(x, y, w, h, &memDC, 0, 0, int(image.m_nWidth), int(image.m_nHeight), wxCOPY, false);
    }

private:
    wxDC* m_pDC = nullptr;
    CSizeI m_sizeSetup; // the paper in the page setup's device pixels
};

// The library's printout: page questions and page drawing go to the window-free printout, and so does the page
// range: the library's default range is the first page alone, which would cut a job of several pages to one.
// Every other operation keeps the library's behaviour.
class CWxPrintout : public wxPrintout
{
public:
    CWxPrintout(CPrintout& printout, CSizeI sizeSetup)
        : wxPrintout(wxGetTranslation(CPrintout::GetTitle())), m_printout(printout), m_sizeSetup(sizeSetup)
    {
    }

    bool HasPage(int nPage) override { return m_printout.HasPage(nPage); }

    // Every page of the job, from 1 to its count, proposed for printing.
    void GetPageInfo(int* pMinPage, int* pMaxPage, int* pFromPage, int* pToPage) override
    {
        const int nPages = m_printout.CountPages();
        *pMinPage = nPages > 0 ? 1 : 0;
        *pMaxPage = nPages;
        *pFromPage = *pMinPage;
        *pToPage = nPages;
    }

    // The job begins once the print dialog was confirmed.
    void OnBeginPrinting() override
    {
        wxPrintout::OnBeginPrinting();
        CoreLog(("Print job started: " + std::to_string(m_printout.CountPages()) + " pages").c_str());
    }

    bool OnPrintPage(int nPage) override
    {
        CWxPrintPage page(GetDC(), m_sizeSetup);
        const bool bDrawn = m_printout.OnPrintPage(nPage, &page);
        if (bDrawn)
            m_nDrawn++;
        return bDrawn;
    }

    int Drawn() const { return m_nDrawn; }

private:
    CPrintout& m_printout;
    CSizeI m_sizeSetup;
    int m_nDrawn = 0;
};
} // namespace

struct CWxPrintBackend::PRINTER
{
    wxPrintDialogData printData;
    CSizeI sizeSetup; // the paper in device pixels
    CWxPrintPage page;

    PRINTER(const wxPrintData& data, CSizeI size) : printData(data), sizeSetup(size), page(size) {}
};

CWxPrintBackend::CWxPrintBackend(std::function<wxWindow*()> getParent) : m_getParent(std::move(getParent)) {}

CWxPrintBackend::~CWxPrintBackend() = default;

bool CWxPrintBackend::SetupPage(PRINT_PAPER_SETUP& setup)
{
    wxPageSetupDialogData setupData;
    wxPageSetupDialog dialog(m_getParent ? m_getParent() : nullptr, &setupData);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxPageSetupDialogData chosen = dialog.GetPageSetupDialogData();
    // GTK's page setup hands back the paper's id without its size: the size comes from the id, upright, and is
    // turned for a landscape page.
    if (chosen.GetPaperSize().x <= 0 || chosen.GetPaperSize().y <= 0)
        chosen.CalculatePaperSizeFromId();
    wxSize sizeMM = chosen.GetPaperSize();
    if (chosen.GetPrintData().GetOrientation() == wxLANDSCAPE && sizeMM.x < sizeMM.y)
        std::swap(sizeMM.x, sizeMM.y);
    if (sizeMM.x <= 0 || sizeMM.y <= 0)
        return false;
    const CSizeI sizeDevice(MillimetresToSetupPixels(sizeMM.x), MillimetresToSetupPixels(sizeMM.y));
    m_pPrinter = std::make_unique<PRINTER>(chosen.GetPrintData(), sizeDevice);
    setup.nPaperDotWidth = sizeMM.x * 10;
    setup.nPaperDotHeight = sizeMM.y * 10;
    setup.sizeDevice = sizeDevice;
    setup.rtPaperPixels = CRectI(0, 0, sizeDevice.width, sizeDevice.height);
    return true;
}

CPrintPage* CWxPrintBackend::GetPrinterPage()
{
    return m_pPrinter ? &m_pPrinter->page : nullptr;
}

void CWxPrintBackend::Print(CPrintout& printout)
{
    wxPrintDialogData printData;
    CSizeI sizeSetup;
    if (m_pPrinter)
    {
        printData = m_pPrinter->printData;
        sizeSetup = m_pPrinter->sizeSetup;
    }
    wxPrinter printer(&printData);
    CWxPrintout wxprintout(printout, sizeSetup);
    // The job runs to its end inside the call: a file it prints to is written and closed when it returns.
    const bool bPrinted = printer.Print(m_getParent ? m_getParent() : nullptr, &wxprintout, true);
    std::string szEnd = "Print job ended: ";
    if (bPrinted)
        szEnd += "printed " + std::to_string(wxprintout.Drawn()) + " pages";
    else
        szEnd += wxPrinter::GetLastError() == wxPRINTER_CANCELLED ? "cancelled" : "failed";
    CoreLog(szEnd.c_str());
}
