// The installed file chooser of the dialogs, and the window library's file dialog behind it.
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

#include <utility>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>

namespace
{
// Sends each request for a file, several files or a folder either to an installed function or to a
// modal wx dialog. Two slots shared by the whole program hold the installed functions, and an
// empty slot means the wx dialog, except that a request for several files tries the single-file
// slot before falling back. The request travels in by const reference and the choice comes back
// through an output argument, which counts only when the result is true.
DialogFileChooserFn s_fnChooser;
DialogFilesChooserFn s_fnFilesChooser;

// The result is also null while there is no application object, so a chooser can run without one.
wxWindow* ChooserParent(const FILE_CHOOSER_REQUEST& request)
{
    return request.bOverMainWindow && wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

bool RunLibraryFilesDialog(const FILE_CHOOSER_REQUEST& request, std::vector<std::wstring>& rgPaths)
{
    wxFileDialog dialog(ChooserParent(request), request.szMessage.empty() ? wxString(wxFileSelectorPromptStr)
                                                                          : wxString(request.szMessage),
                        request.szFolder, request.szName, request.szWildcard,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxArrayString rgChosen;
    dialog.GetPaths(rgChosen);
    // The caller's list is replaced only after a confirmed choice; a cancelled dialog returns
    // before this line.
    rgPaths.clear();
    for (const wxString& sz : rgChosen)
        if (!sz.empty())
            rgPaths.push_back(sz.ToStdWstring());
    return !rgPaths.empty();
}

bool RunLibraryFolderDialog(const FILE_CHOOSER_REQUEST& request, std::wstring& szFolder)
{
    wxDirDialog dialog(ChooserParent(request), request.szMessage.empty() ? wxString(wxDirSelectorPromptStr)
                                                                         : wxString(request.szMessage),
                       request.szFolder, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    szFolder = dialog.GetPath().ToStdWstring();
    return !szFolder.empty();
}

bool RunLibraryFileDialog(const FILE_CHOOSER_REQUEST& request, std::wstring& szPath)
{
    wxWindow* pParent = ChooserParent(request);
    const long nStyle = request.bSave ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    wxFileDialog dialog(pParent, request.szMessage.empty() ? wxString(wxFileSelectorPromptStr)
                                                           : wxString(request.szMessage),
                        request.szFolder, request.szName, request.szWildcard, nStyle);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    szPath = dialog.GetPath().ToStdWstring();
    return !szPath.empty();
}
} // namespace

DialogFileChooserFn SetDialogFileChooser(DialogFileChooserFn fn)
{
    // The old function is moved out before the slot is overwritten, so the caller can hand it back
    // later to restore it.
    DialogFileChooserFn fnOld = std::move(s_fnChooser);
    s_fnChooser = std::move(fn);
    return fnOld;
}

bool ChooseFile(const FILE_CHOOSER_REQUEST& request, std::wstring& szPath)
{
    // The installed function's answer is passed on unchanged, so the empty-path test is left to
    // callers such as ChoosePhotoFile.
    return s_fnChooser ? s_fnChooser(request, szPath) : RunLibraryFileDialog(request, szPath);
}

bool ChoosePhotoFile(std::wstring& szPath)
{
    FILE_CHOOSER_REQUEST request;
    request.szWildcard = Str("AllSupportFile");
    request.bSave = false;
    return ChooseFile(request, szPath) && !szPath.empty();
}

DialogFilesChooserFn SetDialogFilesChooser(DialogFilesChooserFn fn)
{
    DialogFilesChooserFn fnOld = std::move(s_fnFilesChooser);
    s_fnFilesChooser = std::move(fn);
    return fnOld;
}

bool ChooseFiles(const FILE_CHOOSER_REQUEST& request, std::vector<std::wstring>& rgPaths)
{
    // Cleared before any chooser runs, so a cancelled choice leaves an empty list and not paths
    // from an earlier call.
    rgPaths.clear();
    if (s_fnFilesChooser)
        return s_fnFilesChooser(request, rgPaths) && !rgPaths.empty();
    if (s_fnChooser)
    {
        std::wstring szPath;
        if (!s_fnChooser(request, szPath) || szPath.empty())
            return false;
        rgPaths.push_back(szPath);
        return true;
    }
    return RunLibraryFilesDialog(request, rgPaths);
}

bool ChooseFolder(const FILE_CHOOSER_REQUEST& request, std::wstring& szFolder)
{
    // The request is const, so the flags are set on a copy. An installed function serves files and
    // folders alike and tells them apart by bFolder.
    FILE_CHOOSER_REQUEST folder = request;
    folder.bFolder = true;
    folder.bSave = false;
    if (s_fnChooser)
        return s_fnChooser(folder, szFolder) && !szFolder.empty();
    return RunLibraryFolderDialog(folder, szFolder);
}
