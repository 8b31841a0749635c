// The print backend of the program: the window library's page setup dialog and print job (on GTK its print dialog,
// which also prints to a PDF file). GTK has a printer context only inside a job, so the page setup reports the paper
// in device pixels of a fixed resolution and each job page scales them to its context. The only code that links the
// window library's printing. Each job logs its start (once the print dialog was confirmed) and its end with its
// outcome. Main thread only.
#pragma once

#include "Lib/ImageCore/PrintManage/PrintBackend.h"

#include <functional>
#include <memory>

class wxWindow;

class CWxPrintBackend : public CPrintBackend
{
public:
    // getParent gives the window the page setup and print dialogs belong to (the main window), asked each time.
    explicit CWxPrintBackend(std::function<wxWindow*()> getParent);
    ~CWxPrintBackend() override;

    bool SetupPage(PRINT_PAPER_SETUP& setup) override;
    CPrintPage* GetPrinterPage() override;
    void Print(CPrintout& printout) override;

private:
    struct PRINTER;
    std::function<wxWindow*()> m_getParent;
    std::unique_ptr<PRINTER> m_pPrinter; // print data and printer context of the last confirmed page setup
};
