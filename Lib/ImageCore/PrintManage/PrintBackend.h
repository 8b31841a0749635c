// The one seam between printing and the window library: the page setup, the printer context it yields and the
// print job. The program installs the window library's backend at start-up (Wx/WxPrintBackend.h); tests install
// a recording one. Until one is installed the page setup answers as cancelled, so nothing prints by accident.
// Main thread only.
#pragma once

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/SizeI.h"

#include <memory>

class CPrintout;
class CPrintPage;

// What a confirmed page setup tells the print manager.
struct PRINT_PAPER_SETUP
{
    int nPaperDotWidth = 0;  // paper width in dots (tenths of a millimetre: millimetres x 10)
    int nPaperDotHeight = 0; // paper height in dots
    CSizeI sizeDevice;       // the printer context's size in device pixels
    CRectI rtPaperPixels;    // the paper rectangle in device pixels
};

class CPrintBackend
{
public:
    virtual ~CPrintBackend() = default;

    // Asks the user for the page setup. On OK the backend keeps the chosen print data and a new printer context
    // (the previous ones are released), fills setup and returns true. Anything else returns false and changes
    // nothing.
    virtual bool SetupPage(PRINT_PAPER_SETUP& setup) = 0;
    // The printer context of the last confirmed page setup, as a page to draw on; null before the first.
    virtual CPrintPage* GetPrinterPage() = 0;
    // Runs one print job on the kept print data, the system print dialog shown first: the job asks the printout
    // for its pages. The outcome (printed, cancelled, failed) belongs to the window library and is not reported.
    virtual void Print(CPrintout& printout) = 0;
};

// The backend print managers use when none is handed to them.
CPrintBackend& GetPrintBackend();
// Installs the program's backend; null restores the one that answers every page setup as cancelled.
void SetPrintBackend(std::shared_ptr<CPrintBackend> pBackend);
