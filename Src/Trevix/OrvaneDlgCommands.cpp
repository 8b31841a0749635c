// The main window's folder watcher and the commands the pages call on it: refresh the album folder, the settings
// dialog, the skin change, About and help.
#include "Src/Trevix/OrvaneDlg.h"

#include <wx/evtloop.h>
#include <wx/fswatcher.h>
#include <wx/utils.h>

#include "Lib/RenderWindow/Core/AnimationSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/General/AboutSprite.h"
#include "Src/Dialogs/General/SettingsDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/FolderWatch.h"

namespace
{
constexpr int ICON_INFORMATION = 0;
constexpr int ICON_ERROR = 3;
} // namespace

// Entering an event loop is the moment the watcher can first be made; on later entries the call
// below finds m_pWatch set and changes nothing.
void COrvaneDlg::OnEventLoopEnter(wxEventLoopBase* /*pLoop*/)
{
    CreateWatcherIfNecessary();
}

// True only for the call that makes the watcher; false also covers one that already exists, so it
// is no sign of failure.
bool COrvaneDlg::CreateWatcherIfNecessary()
{
    // wxFileSystemWatcher needs a running event loop. The m_pWatch test also keeps the handler
    // below from being bound twice, which would answer each change twice.
    if (m_pWatch || !wxEventLoopBase::GetActive())
        return false;
    m_pWatch = std::make_unique<CFolderWatch>(this, CFolderWatch::MountRoots(wxGetUserId()));
    Bind(wxEVT_FSWATCHER, [this](wxFileSystemWatcherEvent& evt) {
        // These two kinds report on the watching itself, not on a changed file, so they trigger no
        // refresh.
        if (evt.GetChangeType() & (wxFSW_EVENT_WARNING | wxFSW_EVENT_ERROR))
            return;
        OnFileSystemChanged(evt.GetPath().GetFullPath());
    });
    return true;
}

wxString COrvaneDlg::RemoveWatchDir()
{
    return m_pWatch ? m_pWatch->RemoveWatchDir() : wxString();
}

wxString COrvaneDlg::ChangeWatchDir(const wxString& szFolder)
{
    return m_pWatch ? m_pWatch->ChangeWatchDir(szFolder) : wxString();
}

void COrvaneDlg::OnFileSystemChanged(const wxString& szPath)
{
    if (!m_pAlbumPage)
        return;
    // Only the volume message depends on the path. Any other change refreshes the current folder,
    // whichever file it names, because the path is not passed on. Both answers are posted, so the
    // page does its work after this event handler has returned.
    if (m_pWatch && m_pWatch->IsVolumeChange(szPath))
        m_pAlbumPage->PostMessage(MSG_VOLUMES_CHANGED, 0, 0, nullptr);
    else
        RefreshCurDir();
}

void COrvaneDlg::RefreshCurDir()
{
    if (m_pAlbumPage)
        m_pAlbumPage->PostMessage(MSG_REFRESH_FOLDER, 0, 0, nullptr);
}

void COrvaneDlg::OnSettings()
{
    CSettingsDlg dlg;
    if (!dlg.Create(L"IDD_DLG_SETTING", wxRect(0, 0, 0, 0)))
        return;
    // Leaving the dialog any other way than OK keeps both the global flag and the profile as they
    // were.
    if (dlg.DoModal() != CDialogSprite::ID_OK)
        return;
    // Animation is the one setting also held in a global here; it is reduced to a bool first, so
    // the profile gets 0 or 1 whatever nonzero value the dialog holds.
    g_bAnimation = dlg.m_uAnimation != 0;
    g_Data.WriteProfileInt(Profile::EditorAutoWizard, static_cast<int>(dlg.m_uAutoWizard));
    g_Data.WriteProfileInt(Profile::ProgramAnimation, g_bAnimation ? 1 : 0);
    g_Data.WriteProfileInt(Profile::EditorFilmForRaw, static_cast<int>(dlg.m_uFilmForRaw));
    g_Data.WriteProfileInt(Profile::EditorDbClickForEdit, static_cast<int>(dlg.m_uDbClickForEdit));
}

// Only stores the name, a null one as the empty string; nothing here reloads the running window's
// skin. The result is 1 whether or not the write succeeded, so the outcome shows only in the
// message.
int COrvaneDlg::ChangeSkin(const wchar_t* pszName)
{
    if (g_Data.WriteProfileString(Profile::ProgramSkin, pszName ? wxString(pszName) : wxString()))
        AskUser(Str("restartTosee"), ICON_INFORMATION, BUTTONS_OK);
    else
        AskUser(Str("unexpect"), ICON_ERROR, BUTTONS_OK);
    return 1;
}

void COrvaneDlg::ShowAbout()
{
    CAboutSprite about(m_MainTabFrame.m_rectInParent);
    if (about.Create(nullptr, this, CAboutSprite::ID, CAboutSprite::INITIAL_RECT, CAboutSprite::Z_ORDER))
        about.Popup();
}

void COrvaneDlg::ShowHelp()
{
    // The request goes out as an ordinary wx help event with this window as its origin, so
    // whatever handles wxEVT_HELP for the window answers this command too.
    wxHelpEvent evt(wxEVT_HELP, GetId());
    evt.SetEventObject(this);
    GetEventHandler()->ProcessEvent(evt);
}
