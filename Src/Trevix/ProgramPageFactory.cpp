// The program's page factory: the album page and the album's host.
#include "Src/Trevix/ProgramPageFactory.h"

#include <wx/filedlg.h>

#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/OrvaneDlg.h"

// Creates the album page and passes the page's requests on to the main window. CreateAlbumPage
// makes the factory the page's host, which is how those requests arrive here. Without a window
// DevelopFile answers false, GetProgramCommands gives null and the other requests do nothing.
CSTabPage* CProgramPageFactory::CreateAlbumPage(const wchar_t* pszName)
{
    auto* pPage = new CSAlbumPage(pszName);
    pPage->SetHost(this);
    return pPage;
}

bool CProgramPageFactory::StartAlbum(CSTabPage* pAlbum, CRenderCore& /*window*/)
{
    // The cast is not checked at run time, so pAlbum must be null or a page from CreateAlbumPage.
    auto* pPage = static_cast<CSAlbumPage*>(pAlbum);
    return pPage && pPage->GetFolderPage()->Init();
}

bool CProgramPageFactory::HideAlbumPreview(CSTabPage* pAlbum)
{
    auto* pPage = static_cast<CSAlbumPage*>(pAlbum);
    // True is kept for a preview that was really showing, so the caller can tell whether the call
    // had an effect.
    if (!pPage || !pPage->IsPreviewVisible())
        return false;
    pPage->GetPreview().HideMe();
    return true;
}

bool CProgramPageFactory::DevelopFile(const wxString& szPath, int nOpenMode, const COVDoc* pDoc, int nStartAction)
{
    return m_pWindow && m_pWindow->DevelopFile(szPath, nOpenMode, pDoc, nStartAction);
}

void CProgramPageFactory::LoadProjectFromChooser()
{
    if (!m_pWindow)
        return;
    wxFileDialog dlg(m_pWindow, wxString(), wxString(), wxString(), wxS("*.ovoc|*.ovoc"),
                     wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() == wxID_OK)
        m_pWindow->LoadProject(dlg.GetPath());
}

void CProgramPageFactory::ChangeWatchDir(const wxString& szFolder)
{
    if (m_pWindow)
        m_pWindow->ChangeWatchDir(szFolder);
}

void CProgramPageFactory::CloseWindow()
{
    // Passing false lets the window's close handler veto the closing.
    if (m_pWindow)
        m_pWindow->Close(false);
}

IEditPageHost* CProgramPageFactory::GetProgramCommands()
{
    return m_pWindow;
}
