// The system clipboard's file lists for the album.
#include "Src/Trevix/Album/Folder/AlbumFileSystemClipboard.h"

#include "Lib/RenderWindow/Clipboard/Clipboard.h"

#include <wx/app.h>
#include <wx/clipbrd.h>

bool CSystemFileClipboard::PutFiles(const std::vector<std::string>& rgPaths)
{
    wxArrayString rgNames;
    for (const std::string& szPath : rgPaths)
        rgNames.push_back(wxString(szPath.c_str(), *wxConvFileName));
    {
        // The lock lives only in this block and is released before CutOrCopyFiles runs. When it
        // cannot be had, the old content stays and the caller gets false.
        wxClipboardLocker lock;
        if (!lock)
            return false;
        wxTheClipboard->Clear();
    }
    return CClipboard::CutOrCopyFiles(rgNames);
}

std::vector<std::string> CSystemFileClipboard::GetFiles()
{
    std::vector<std::string> rgPaths;
    for (const wxString& szName : CClipboard::GetFileNames())
    {
        const wxCharBuffer buf = szName.fn_str();
        // A buffer without data adds no entry, as a string cannot be built from a null pointer.
        if (buf.data())
            rgPaths.emplace_back(buf.data());
    }
    return rgPaths;
}

void CSystemFileClipboard::Clear()
{
    wxClipboardLocker lock;
    // The locker offers only operator!, so the double negation asks whether the clipboard was
    // opened.
    if (!!lock)
        wxTheClipboard->Clear();
}

bool CSystemFileClipboard::HasFiles()
{
    // The instance is null before the application object exists. Only the format is asked for,
    // without reading the list as the base class does.
    const wxAppConsole* pApp = wxAppConsole::GetInstance();
    return pApp && pApp->IsGUI() && CClipboard::HaveContent(wxDataFormat(wxDF_FILENAME));
}
