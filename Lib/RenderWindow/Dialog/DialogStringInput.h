// The string input dialog as the controls reach it. The dialog is one of the program's (GetStringFromUser, built on
// this library), which installs itself here; the slider asks for a typed value through it. Without an installed
// dialog nothing is asked and the answer is "cancelled". Main thread.
#pragma once

#include <wx/gdicmn.h>

// Asks for one line of text. pszText holds the prefilled value and, on OK, the answer (nLength characters with the
// terminator); ptWhere.x == -1 centres the dialog, any other point places it there. True on OK.
using DialogStringInputFn = bool (*)(wchar_t* pszText, int nLength, const wchar_t* pszTitle, const wchar_t* pszPrompt,
                                     wxPoint ptWhere);

// Installs the dialog (null: none); returns the one installed before.
DialogStringInputFn SetDialogStringInput(DialogStringInputFn pfn);
// Asks through the installed dialog; false (text unchanged) when there is none.
bool AskDialogString(wchar_t* pszText, int nLength, const wchar_t* pszTitle, const wchar_t* pszPrompt, wxPoint ptWhere);
