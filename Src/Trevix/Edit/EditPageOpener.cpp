// Opening a photo in a new editor page.
#include "Src/Trevix/Edit/EditPageOpener.h"

#include <memory>

#include <wx/filename.h>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/EditPage.h"
#include "Src/Trevix/MainTabFrame.h"

namespace
{
// The start modes of the host plug-ins: their pages hand the result back.
constexpr int FIRST_PLUGIN_MODE = 1;
constexpr int LAST_PLUGIN_MODE = 5;
// First undo step: the whole document.
constexpr int OPEN_STEP_TYPE = HIS_TYPE_DOCUMENT;

// The open editor page showing the file, or null.
CSEditPage* FindPageOf(const CSMainTabFrame& frame, const wxString& szPath)
{
    for (int i = 0; i < frame.GetPageCount(); ++i)
    {
        CSTabPage* pPage = frame.GetPage(i);
        if (!CSMainTabFrame::IsEditPage(pPage))
            continue;
        auto* pEdit = static_cast<CSEditPage*>(pPage);
        if (szPath.IsSameAs(wxString(pEdit->GetDoc().m_szPath), /*caseSensitive=*/false))
            return pEdit;
    }
    return nullptr;
}

void Tell(IEditPageHost& host, const char* pszKey)
{
    host.AskUser(Str(pszKey), 0, IEditPageHost::BUTTONS_OK);
}
} // namespace

bool OpenPhotoInEditPage(CSMainTabFrame& frame, IEditPageHost& host, const wxString& szPath)
{
    if (CSEditPage* pOpen = szPath.empty() ? nullptr : FindPageOf(frame, szPath))
    {
        host.ShowPage(pOpen);
        return true;
    }
    const wxString szTitle = szPath.empty() ? wxString(Str("Unknown")) : wxFileName(szPath).GetFullName();
    auto pPage = std::make_unique<CSEditPage>(szTitle.wc_str(), &host);
    const int nMode = host.GetStartMode();
    pPage->m_bPluginPage = nMode >= FIRST_PLUGIN_MODE && nMode <= LAST_PLUGIN_MODE;
    if (LoadFromFlatFile(&pPage->GetDoc(), szPath.wc_str()) == FLAT_LOAD_FAILED)
    {
        Tell(host, "Cannotopenfile");
        return false;
    }
    pPage->GetMetaData().FromFile(szPath.wc_str());
    if (frame.AddPage(pPage.get()) < 0)
    {
        // The page's own creation may have got half-way: its children go with it.
        pPage->Free(true);
        Tell(host, "unexpect");
        return false;
    }
    CSEditPage* pAdded = pPage.release();
    pAdded->m_bAutoDelete = true;
    host.ShowPage(pAdded);
    COVHistory& history = pAdded->GetHistory();
    history.Backup(OPEN_STEP_TYPE, 0, Str("hisopen"), false, 0, nullptr, 0);
    pAdded->GetHistoryPage().UpdateList();
    if (CRenderCore* pWnd = frame.GetTopWnd())
        pWnd->ResetUpdate();
    return true;
}
