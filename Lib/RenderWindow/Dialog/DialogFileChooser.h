// The file chooser as the dialogs reach it: the window library's file dialog, or the stand-in a test installs, so
// no test ever waits on a native dialog. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

// What a dialog asks the chooser for.
struct FILE_CHOOSER_REQUEST
{
    std::wstring szMessage;  // the chooser's title; empty: the library's own
    std::wstring szFolder;   // the folder it starts in; empty: the library's choice
    std::wstring szName;     // the file name it proposes
    std::wstring szWildcard; // "text|pattern|text|pattern..."
    bool bSave = true;       // a save chooser that asks before overwriting, else an open chooser of existing files
    bool bOverMainWindow = true; // over the program's main window; false: without a parent window
    bool bFolder = false;        // a folder is chosen, not a file (set by ChooseFolder)
};

// Shows the chooser; true with the chosen path when the user confirmed, false when it was cancelled.
using DialogFileChooserFn = std::function<bool(const FILE_CHOOSER_REQUEST& request, std::wstring& szPath)>;

// Installs the chooser (empty: the window library's file dialog); returns the one installed before.
DialogFileChooserFn SetDialogFileChooser(DialogFileChooserFn fn);
// Runs the installed chooser, or the window library's file dialog when none is installed.
bool ChooseFile(const FILE_CHOOSER_REQUEST& request, std::wstring& szPath);
// One existing photo to open, offered with the string table's "AllSupportFile" filter; true with a non-empty path.
bool ChoosePhotoFile(std::wstring& szPath);

// Several existing files at once: the installed files chooser; else the installed file chooser, which gives one;
// else the window library's file dialog with multiple selection. True with at least one path when confirmed.
using DialogFilesChooserFn =
    std::function<bool(const FILE_CHOOSER_REQUEST& request, std::vector<std::wstring>& rgPaths)>;
DialogFilesChooserFn SetDialogFilesChooser(DialogFilesChooserFn fn);
bool ChooseFiles(const FILE_CHOOSER_REQUEST& request, std::vector<std::wstring>& rgPaths);
// A folder: the installed file chooser with bFolder set, else the window library's folder dialog.
bool ChooseFolder(const FILE_CHOOSER_REQUEST& request, std::wstring& szFolder);
