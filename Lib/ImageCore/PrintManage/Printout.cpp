// The printout's page forwarding.
#include "Lib/ImageCore/PrintManage/Printout.h"

#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/ImageCore/PrintManage/PrintDialog.h"

CPrintout::CPrintout(CPrintDialog* pPrintDlg) : m_pPrintDlg(pPrintDlg) {}

const wchar_t* CPrintout::GetTitle()
{
    return L"Printout";
}

bool CPrintout::HasPage(int nPage)
{
    CORE_ASSERT(nullptr != m_pPrintDlg);
    // Without a dialog there is nothing to print: no page, rather than a crash in a release build.
    return m_pPrintDlg && m_pPrintDlg->HasPage(nPage);
}

bool CPrintout::OnPrintPage(int nPage, CPrintPage* pPage)
{
    CORE_ASSERT(nullptr != m_pPrintDlg);
    return m_pPrintDlg && m_pPrintDlg->OnPrintPage(nPage - 1, pPage);
}

int CPrintout::CountPages()
{
    int nPages = 0;
    while (nPages < MAX_PAGES && HasPage(nPages + 1))
        nPages++;
    return nPages;
}
