// Opening a photo or a document in a new editor page.
#include "Src/Trevix/Edit/Page/EditPageOpener.h"

#include <memory>

#include <wx/filename.h>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Codec/LoadFailure.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/UnrecordedChange.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/MainTabFrame.h"

namespace
{
// The start modes of the host plug-ins: their pages hand the result back.
constexpr int FIRST_PLUGIN_MODE = 1;
constexpr int LAST_PLUGIN_MODE = 3;
// First undo step: the whole document.
constexpr int OPEN_STEP_TYPE = HIS_TYPE_DOCUMENT;

wxString NormalisedPath(const wxString& szPath)
{
    wxFileName name(szPath);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    return name.GetFullPath();
}

void Tell(IEditPageHost& host, const char* pszKey)
{
    host.AskUser(Str(pszKey), 0, IEditPageHost::BUTTONS_OK);
}

// Fills the page's document; false after telling the user why.
bool FillDocument(CSEditPage& page, IEditPageHost& host, const wxString& szPath, int nOpenMode, const COVDoc* pDoc)
{
    if (nOpenMode == EDIT_OPEN_PHOTO)
    {
        const int nResult = LoadFromFlatFile(&page.GetDoc(), szPath.wc_str());
        if (nResult == FLAT_LOAD_FAILED)
        {
            TellAboutFile(host, szPath, "Cannotopenfile", LoadFailureKey(DiagnoseLoadFailure(szPath.wc_str())));
            return false;
        }
        // A photo cut short opens with the rows it holds, as viewers show it, and the user is told.
        if (nResult & FLAT_LOAD_TRUNCATED)
            TellAboutFile(host, szPath, "openedTruncated", "openDamaged");
        page.GetMetaData().FromFile(szPath.wc_str());
        return true;
    }
    // A page without a document would show nothing and save nothing: refused like a page the frame refuses.
    if (!pDoc || !page.GetDoc().DuplicateFrom(pDoc))
    {
        Tell(host, "unexpect");
        return false;
    }
    // The photo behind a document may be gone: the metadata then stays empty.
    page.GetMetaData().FromFile(szPath.wc_str());
    return true;
}
} // namespace

void TellAboutFile(IEditPageHost& host, const wxString& szPath, const char* pszHeadKey, const char* pszReasonKey)
{
    g_App.WriteLog(wxString::Format(wxS("File %s: %s, %s"), szPath, pszHeadKey, pszReasonKey));
    const wxString szName = wxFileName(szPath).GetFullName();
    host.AskUser(wxString::Format(wxS("%s\n%s: %s"), Str(pszHeadKey), szName, Str(pszReasonKey)), 0,
                 IEditPageHost::BUTTONS_OK);
}

CSEditPage* FindEditPageOf(const CSMainTabFrame& frame, const wxString& szPath)
{
    if (szPath.empty())
        return nullptr;
    const wxString szWanted = NormalisedPath(szPath);
    for (int i = 0; i < frame.GetPageCount(); ++i)
    {
        CSTabPage* pPage = frame.GetPage(i);
        if (!CSMainTabFrame::IsEditPage(pPage))
            continue;
        auto* pEdit = static_cast<CSEditPage*>(pPage);
        const wxString szOpen(pEdit->GetDoc().m_szPath);
        if (!szOpen.empty() && NormalisedPath(szOpen) == szWanted)
            return pEdit;
    }
    return nullptr;
}

wxString EditPageTitle(const wxString& szPath)
{
    if (szPath.empty())
        return Str("Unknown");
    wchar_t szTitle[EDIT_PAGE_TITLE_LEN];
    sscpy(szTitle, EDIT_PAGE_TITLE_LEN, wxFileName(szPath).GetFullName().wc_str());
    return szTitle;
}

CSEditPage* OpenEditPage(CSMainTabFrame& frame, IEditPageHost& host, const wxString& szPath, int nOpenMode,
                         const COVDoc* pDoc)
{
    auto pPage = std::make_unique<CSEditPage>(EditPageTitle(szPath).wc_str(), &host);
    const int nMode = host.GetStartMode();
    pPage->m_bPluginPage = nMode >= FIRST_PLUGIN_MODE && nMode <= LAST_PLUGIN_MODE;
    if (!FillDocument(*pPage, host, szPath, nOpenMode, pDoc))
        return nullptr;
    if (frame.AddPage(pPage.get()) < 0)
    {
        // The page's own creation may have got half-way: its children go with it.
        pPage->Free(true);
        Tell(host, "unexpect");
        return nullptr;
    }
    CSEditPage* pAdded = pPage.release();
    host.ShowPage(pAdded);
    pAdded->m_bAutoDelete = true;
    TellIfNotRecorded(pAdded->GetHistory().Backup(OPEN_STEP_TYPE, 0, Str("hisopen"), false, 0, nullptr, 0));
    pAdded->GetHistoryPage().UpdateList();
    if (CRenderCore* pWnd = frame.GetTopWnd())
        pWnd->ResetUpdate();
    return pAdded;
}
