// Native notices before the sprite interface exists.
#include "Lib/RenderWindow/Window/NativeNotice.h"

#include <utility>

#include <wx/msgdlg.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Said before the string table can be trusted, so in plain English as the other start-up notices.
const wchar_t* const MISSING_RESOURCE_TEXT = L"Missing or unreadable file: ";

NativeNoticeHandler& Handler()
{
    static NativeNoticeHandler s_handler;
    return s_handler;
}
} // namespace

void ShowNativeNotice(const wxString& szText, const wxString& szCaption)
{
    if (Handler())
        Handler()(szText, szCaption);
    else
        wxMessageBox(szText, szCaption, wxOK);
}

void ShowMissingFileNotice(const wxString& szFile)
{
    // The string table itself may be the one missing, so the file's line is plain text.
    wxString szText = Str("errinit");
    if (!szFile.empty())
        szText += wxString(wxS("\n")) + MISSING_RESOURCE_TEXT + szFile;
    ShowNativeNotice(szText);
}

void SetNativeNoticeHandler(NativeNoticeHandler handler)
{
    Handler() = std::move(handler);
}
