// The installed file chooser of the dialogs, and the window library's file dialog behind it.
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"

#include <utility>

#include <wx/app.h>
#include <wx/filedlg.h>

namespace
{
DialogFileChooserFn s_fnChooser;

bool RunLibraryFileDialog(const FILE_CHOOSER_REQUEST& request, std::wstring& szPath)
{
    wxWindow* pParent = request.bOverMainWindow && wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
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
    DialogFileChooserFn fnOld = std::move(s_fnChooser);
    s_fnChooser = std::move(fn);
    return fnOld;
}

bool ChooseFile(const FILE_CHOOSER_REQUEST& request, std::wstring& szPath)
{
    return s_fnChooser ? s_fnChooser(request, szPath) : RunLibraryFileDialog(request, szPath);
}
