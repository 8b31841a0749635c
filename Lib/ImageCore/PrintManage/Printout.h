// The printout of a print job: it hands every page request of the print backend to the print dialog that owns the
// print manager, turning the job's page numbers (from 1) into the dialog's (from 0). Main thread only.
#pragma once

class CPrintDialog;
class CPrintPage;

class CPrintout
{
public:
    // The dialog is not owned; it outlives every print job of its manager.
    explicit CPrintout(CPrintDialog* pPrintDlg);

    // The job's title, looked up in the window library's translations by the backend.
    static const wchar_t* GetTitle();

    // Page nPage (from 1) exists; the question reaches the dialog with the number unchanged.
    bool HasPage(int nPage);
    // Draws page nPage (from 1) through the dialog as its page nPage - 1; false stops the job.
    bool OnPrintPage(int nPage, CPrintPage* pPage);
    // The number of pages of the job: the pages from 1 on that the dialog has, counted until the first it has not,
    // at most MAX_PAGES. A print job prints pages 1 to this count.
    int CountPages();

    static constexpr int MAX_PAGES = 9999;

    CPrintDialog* const m_pPrintDlg;
};
