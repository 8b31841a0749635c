// The printing interface of a print dialog: during a print job the print manager's printout asks the dialog what
// each page holds. Main thread only.
#pragma once

class CPrintPage;

class CPrintDialog
{
public:
    // Draws page nPageNum, counted from 0, on pPage; false stops the print job.
    virtual bool OnPrintPage(int nPageNum, CPrintPage* pPage) = 0;
    // Whether page nPage exists, counted from 1 as the print job counts.
    virtual bool HasPage(int nPage) = 0;

protected:
    ~CPrintDialog() = default; // never deleted through this interface
};
