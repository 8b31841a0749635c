// The window library's printing behind the print backend seam: a job's page wraps its device context, and the
// printout of the job forwards the library's page requests to the window-free printout.
#include "Lib/ImageCore/PrintManage/Wx/WxPrintBackend.h"

#include "Lib/ImageCore/CoreLog.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/PrintManage/PrintPage.h"
#include "Lib/ImageCore/PrintManage/Printout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <cairo.h>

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

// One row of an image as a cairo surface holds it: opaque pixels as they are, others with their colour premultiplied
// by their alpha. Cairo's 32-bit pixels lie in memory as blue, green, red, alpha on this machine, as the image's do.
void SurfaceRow(const CPixel8* pSrc, int nWidth, bool bOpaque, CPixel8* pDst)
{
    if (bOpaque)
    {
        std::copy_n(pSrc, nWidth, pDst);
        return;
    }
    for (int col = 0; col < nWidth; col++)
    {
        const CPixel8 p = pSrc[col];
        pDst[col] = CPixel8(static_cast<uint8_t>((p.r * p.a + 127) / 255), static_cast<uint8_t>((p.g * p.a + 127) / 255),
                            static_cast<uint8_t>((p.b * p.a + 127) / 255), p.a);
    }
}

// The cairo image surfaces of the images a print job drew last. An image drawn again with the same pixels (the
// copies of one photo on a page of a batch print) is drawn from the surface it had: a PDF then holds and compresses
// its pixels once, and a surface kept until the job ends is never copied by cairo, which records what a page draws
// until the page is written. The newest surfaces are kept up to KEPT_BYTES; a larger one is freed once drawn.
class CCairoImageCache
{
public:
    CCairoImageCache() = default;
    CCairoImageCache(const CCairoImageCache&) = delete;
    CCairoImageCache& operator=(const CCairoImageCache&) = delete;
    ~CCairoImageCache()
    {
        for (cairo_surface_t* pSurface : m_rgSurfaces)
            cairo_surface_destroy(pSurface);
    }

    // A new reference to a surface with the image's pixels (the caller destroys it); null when cairo could not
    // make one.
    cairo_surface_t* SurfaceFor(const CHalvicImage8& image)
    {
        const int W = static_cast<int>(image.m_nWidth), H = static_cast<int>(image.m_nHeight);
        const bool bOpaque = std::all_of(image.m_pBits, image.m_pBits + image.m_nTotalPixel,
                                         [](const CPixel8& p) { return p.a == 255; });
        const cairo_format_t format = bOpaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
        for (cairo_surface_t* pSurface : m_rgSurfaces)
            if (Holds(pSurface, image, format, bOpaque))
                return cairo_surface_reference(pSurface);
        cairo_surface_t* pSurface = cairo_image_surface_create(format, W, H);
        if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS)
        {
            cairo_surface_destroy(pSurface);
            return nullptr;
        }
        cairo_surface_flush(pSurface);
        uint8_t* pData = cairo_image_surface_get_data(pSurface);
        const int nStride = cairo_image_surface_get_stride(pSurface);
        for (int row = 0; row < H; row++)
            SurfaceRow(image.m_pBits + static_cast<size_t>(row) * W, W, bOpaque,
                       reinterpret_cast<CPixel8*>(pData + static_cast<size_t>(row) * nStride));
        cairo_surface_mark_dirty(pSurface);
        Keep(pSurface);
        return pSurface;
    }

private:
    static constexpr size_t KEPT_BYTES = size_t(64) << 20;

    static size_t Bytes(cairo_surface_t* pSurface)
    {
        return size_t(cairo_image_surface_get_stride(pSurface)) * size_t(cairo_image_surface_get_height(pSurface));
    }

    // True when the surface holds exactly what the image would give it, row by row.
    static bool Holds(cairo_surface_t* pSurface, const CHalvicImage8& image, cairo_format_t format, bool bOpaque)
    {
        const int W = static_cast<int>(image.m_nWidth), H = static_cast<int>(image.m_nHeight);
        if (cairo_image_surface_get_format(pSurface) != format || cairo_image_surface_get_width(pSurface) != W ||
            cairo_image_surface_get_height(pSurface) != H)
            return false;
        const uint8_t* pData = cairo_image_surface_get_data(pSurface);
        const int nStride = cairo_image_surface_get_stride(pSurface);
        std::vector<CPixel8> rgRow(static_cast<size_t>(W));
        for (int row = 0; row < H; row++)
        {
            SurfaceRow(image.m_pBits + static_cast<size_t>(row) * W, W, bOpaque, rgRow.data());
            if (std::memcmp(rgRow.data(), pData + static_cast<size_t>(row) * nStride, rgRow.size() * sizeof(CPixel8)))
                return false;
        }
        return true;
    }

    // Takes a reference to the new surface when it fits, freeing the oldest kept ones as the bytes need.
    void Keep(cairo_surface_t* pSurface)
    {
        const size_t nBytes = Bytes(pSurface);
        if (nBytes > KEPT_BYTES)
            return;
        while (m_nBytes + nBytes > KEPT_BYTES && !m_rgSurfaces.empty())
        {
            m_nBytes -= Bytes(m_rgSurfaces.front());
            cairo_surface_destroy(m_rgSurfaces.front());
            m_rgSurfaces.erase(m_rgSurfaces.begin());
        }
        m_rgSurfaces.push_back(cairo_surface_reference(pSurface));
        m_nBytes += nBytes;
    }

    std::vector<cairo_surface_t*> m_rgSurfaces; // oldest first, each holding a reference
    size_t m_nBytes = 0;
};

// The image stretched into (x, y, w, h) of a cairo context, as a plain copy, from the job's surface of it. False when
// cairo could not take it.
bool DrawOnCairo(cairo_t* pCairo, CCairoImageCache& cache, const CHalvicImage8& image, int x, int y, int w, int h)
{
    const int W = static_cast<int>(image.m_nWidth), H = static_cast<int>(image.m_nHeight);
    if (!image.m_pBits || W <= 0 || H <= 0 || w <= 0 || h <= 0)
        return false;
    cairo_surface_t* pSurface = cache.SurfaceFor(image);
    if (pSurface == nullptr)
        return false;
    cairo_save(pCairo);
    cairo_rectangle(pCairo, x, y, w, h);
    cairo_clip(pCairo);
    cairo_translate(pCairo, x, y);
    cairo_scale(pCairo, static_cast<double>(w) / W, static_cast<double>(h) / H);
    cairo_set_source_surface(pCairo, pSurface, 0, 0);
    cairo_paint(pCairo);
    cairo_restore(pCairo);
    const bool bOk = cairo_status(pCairo) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pSurface);
    return bOk;
}

// A printed page in the page setup's device pixels: a job's page draws on its context, scaled; the page setup's
// printer has no context and draws nothing.
class CWxPrintPage : public CPrintPage
{
public:
    CWxPrintPage(wxDC* pDC, CSizeI sizeSetup, CCairoImageCache* pCache)
        : m_pDC(pDC), m_sizeSetup(sizeSetup), m_pCache(pCache)
    {
    }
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
        // GTK's printer context draws through cairo: the pixels go to it in one copy, where the window library's
        // own bitmap road converts them three times (a 40-copy job spent most of its time there).
        auto* pCairo = static_cast<cairo_t*>(m_pDC->GetImpl()->GetCairoContext());
        if (pCairo && m_pCache)
            return DrawOnCairo(pCairo, *m_pCache, image, m_pDC->LogicalToDeviceX(x), m_pDC->LogicalToDeviceY(y),
                               m_pDC->LogicalToDeviceXRel(w), m_pDC->LogicalToDeviceYRel(h));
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
    CSizeI m_sizeSetup;                    // the paper in the page setup's device pixels
    CCairoImageCache* m_pCache = nullptr; // the job's surfaces; null on the page setup's page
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
        CWxPrintPage page(GetDC(), m_sizeSetup, &m_cache);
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
    // The job's image surfaces, freed with the printout once the job has written its file.
    CCairoImageCache m_cache;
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
