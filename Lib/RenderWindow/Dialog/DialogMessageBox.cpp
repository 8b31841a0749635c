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
        return s_pfnMessageBox(szText, nIcon, nButtons, bCheck);
    g_App.WriteLog(wxString("Message box missing: ") + wxString(szText));
    return -1;
}
