// The installed message box of the dialog framework.
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
DialogMessageBoxFn s_pfnMessageBox = nullptr;
} // namespace

DialogMessageBoxFn SetDialogMessageBox(DialogMessageBoxFn pfn)
{
    const DialogMessageBoxFn pfnOld = s_pfnMessageBox;
    s_pfnMessageBox = pfn;
    return pfnOld;
}

int ShowDialogMessage(const std::wstring& szText, int nIcon, int nButtons, bool bCheck)
{
    if (s_pfnMessageBox)
    {
        // The log shows what the user was told and how the box ended, for support and for the program's own tests.
        g_App.WriteLog(wxString("Message box: ") + wxString(szText));
        const int nAnswer = s_pfnMessageBox(szText, nIcon, nButtons, bCheck);
        g_App.WriteLog(wxString::Format(wxS("Message box ended: %d"), nAnswer));
        return nAnswer;
    }
    g_App.WriteLog(wxString("Message box missing: ") + wxString(szText));
    return -1;
}
