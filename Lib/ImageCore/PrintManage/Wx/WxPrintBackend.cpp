// The window library's printing behind the print backend seam: a page wraps a device context, and the printout of
// the job forwards the library's page requests to the window-free printout.
#include "Lib/ImageCore/PrintManage/Wx/WxPrintBackend.h"

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/PrintManage/PrintPage.h"
#include "Lib/ImageCore/PrintManage/Printout.h"

#include <wx/cmndata.h>
#include <wx/dcmemory.h>
#include <wx/dcprint.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/print.h>
#include <wx/printdlg.h>

namespace
{
CRectI ToRect(const wxRect& rect)
{
    return CRectI(rect.x, rect.y, rect.width, rect.height);
}

// A device context of the window library as a printed page: a job's page gets its sizes from the printout, the
// printer context of the page setup from itself.
class CWxPrintPage : public CPrintPage
{
public:
    CWxPrintPage(wxDC* pDC, wxPrintout* pPrintout) : m_pDC(pDC), m_pPrintout(pPrintout) {}
    explicit CWxPrintPage(wxPrinterDC* pPrinterDC) : m_pDC(pPrinterDC), m_pPrinterDC(pPrinterDC) {}

    bool IsOk() const override { return m_pDC && m_pDC->IsOk(); }

    CSizeI GetPageSizePixels() const override
    {
        int w = 0, h = 0;
        if (m_pPrintout)
            m_pPrintout->GetPageSizePixels(&w, &h);
        else if (m_pDC)
            m_pDC->GetSize(&w, &h);
        return CSizeI(w, h);
    }

    CRectI GetPaperRectPixels() const override
    {
        if (m_pPrintout)
            return ToRect(m_pPrintout->GetPaperRectPixels());
        if (m_pPrinterDC)
            return ToRect(m_pPrinterDC->GetPaperRect());
        return CRectI();
    }

    bool StretchImage(const CHalvicImage8& image, const CRectI& rtDst) override
    {
        if (!IsOk())
            return false;
        wxImage wximage;
        if (!image.ConvertToImage(wximage, true))
            return false;
        wxBitmap bitmap(wximage);
        if (!bitmap.IsOk())
            return false;
        wxMemoryDC memDC;
        memDC.SelectObjectAsSource(bitmap);
        return m_pDC->StretchBlit(rtDst.x, rtDst.y, rtDst.width, rtDst.height, &memDC, 0, 0, int(image.m_nWidth),
                                  int(image.m_nHeight), wxCOPY, false);
    }

private:
    wxDC* m_pDC = nullptr;
    wxPrintout* m_pPrintout = nullptr;
    wxPrinterDC* m_pPrinterDC = nullptr;
};

// The library's printout: page questions and page drawing go to the window-free printout; every other operation
// (the default page range included) keeps the library's behaviour.
class CWxPrintout : public wxPrintout
{
public:
    explicit CWxPrintout(CPrintout& printout) : wxPrintout(wxGetTranslation(CPrintout::GetTitle())), m_printout(printout) {}

    bool HasPage(int nPage) override { return m_printout.HasPage(nPage); }

    bool OnPrintPage(int nPage) override
    {
        CWxPrintPage page(GetDC(), this);
        return m_printout.OnPrintPage(nPage, &page);
    }

private:
    CPrintout& m_printout;
};
} // namespace

struct CWxPrintBackend::PRINTER
{
    wxPrintDialogData printData;
    wxPrinterDC printerDC;
    CWxPrintPage page;

    explicit PRINTER(const wxPrintData& data) : printData(data), printerDC(data), page(&printerDC) {}
};

CWxPrintBackend::CWxPrintBackend(std::function<wxWindow*()> getParent) : m_getParent(std::move(getParent)) {}

CWxPrintBackend::~CWxPrintBackend() = default;

bool CWxPrintBackend::SetupPage(PRINT_PAPER_SETUP& setup)
{
    wxPageSetupDialogData setupData;
    wxPageSetupDialog dialog(m_getParent ? m_getParent() : nullptr, &setupData);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    const wxPageSetupDialogData& chosen = dialog.GetPageSetupDialogData();
    auto pPrinter = std::make_unique<PRINTER>(chosen.GetPrintData());
    const wxSize sizeMM = chosen.GetPaperSize();
    setup.nPaperDotWidth = sizeMM.x * 10;
    setup.nPaperDotHeight = sizeMM.y * 10;
    const wxSize sizeDevice = pPrinter->printerDC.GetSize();
    setup.sizeDevice = CSizeI(sizeDevice.x, sizeDevice.y);
    setup.rtPaperPixels = ToRect(pPrinter->printerDC.GetPaperRect());
    m_pPrinter = std::move(pPrinter);
    return true;
}

CPrintPage* CWxPrintBackend::GetPrinterPage()
{
    return m_pPrinter ? &m_pPrinter->page : nullptr;
}

void CWxPrintBackend::Print(CPrintout& printout)
{
    wxPrintDialogData printData;
    if (m_pPrinter)
        printData = m_pPrinter->printData;
    wxPrinter printer(&printData);
    CWxPrintout wxprintout(printout);
    printer.Print(m_getParent ? m_getParent() : nullptr, &wxprintout, true);
}
