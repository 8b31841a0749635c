// The installed string input dialog of the controls.
#include "Lib/RenderWindow/Dialog/DialogStringInput.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Null until a program installs its dialog, so AskDialogString tests it on each request.
DialogStringInputFn s_pfnStringInput = nullptr;
} // namespace

DialogStringInputFn SetDialogStringInput(DialogStringInputFn pfn)
{
    const DialogStringInputFn pfnOld = s_pfnStringInput;
    s_pfnStringInput = pfn;
    // Handing back the replaced pointer lets a caller install another dialog for a while and
    // restore this one with a second call.
    return pfnOld;
}

bool AskDialogString(wchar_t* pszText, int nLength, const wchar_t* pszTitle, const wchar_t* pszPrompt, wxPoint ptWhere)
{
    if (s_pfnStringInput)
        return s_pfnStringInput(pszText, nLength, pszTitle, pszPrompt, ptWhere);
    g_App.WriteLog(wxString("String input missing: ") + wxString(pszPrompt ? pszPrompt : L""));
    return false;
}
