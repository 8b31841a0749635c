// Native notices before the sprite interface exists.
#include "Lib/RenderWindow/Window/NativeNotice.h"

#include <utility>

#include <wx/msgdlg.h>

namespace
{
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

void SetNativeNoticeHandler(NativeNoticeHandler handler)
{
    Handler() = std::move(handler);
}
