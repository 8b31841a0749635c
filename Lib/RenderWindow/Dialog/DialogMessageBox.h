// The message box as the dialog framework reaches it. The box is a dialog of the program (HalvicMessageBox, built on
// this library), which installs itself here; the data exchange tells the user of refused input through it. Without
// an installed box the text goes to the log and nothing is shown. Main thread.
#pragma once

#include <string>

// Icons of the message box strip.
constexpr int MB_ICON_NOTICE = 0;
constexpr int MB_ICON_QUESTION = 1;
constexpr int MB_ICON_QUESTION_ALT = 2;
constexpr int MB_ICON_ERROR = 3;
// Button sets: OK; Yes and No; Yes, No and Cancel.
constexpr int MB_BUTTONS_OK = 4;
constexpr int MB_BUTTONS_YES_NO = 5;
constexpr int MB_BUTTONS_YES_NO_CANCEL = 6;

// Shows a text with an icon and a button set and returns the id of the button that closed the box (-1: no box).
using DialogMessageBoxFn = int (*)(const std::wstring& szText, int nIcon, int nButtons, bool bCheck);

// Installs the box (null: none); returns the one installed before.
DialogMessageBoxFn SetDialogMessageBox(DialogMessageBoxFn pfn);
// Shows the text through the installed box; -1 when there is none.
int ShowDialogMessage(const std::wstring& szText, int nIcon, int nButtons, bool bCheck);
