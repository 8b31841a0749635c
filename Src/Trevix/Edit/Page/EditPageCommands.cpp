// The editor page's command handlers, as CEditCommandRoutes calls them: tools, dialogs, the view's commands, saving,
// the extraction pages and the application commands the main window carries out.
#include "Src/Trevix/Edit/Page/EditPage.h"

#include <wx/filename.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/Localize.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/Edit/Commands/EditCommandTable.h"
#include "Src/Trevix/Edit/Commands/EditDialogLaunch.h"
#include "Src/Trevix/Launcher.h"
#include "Src/Trevix/Tools/ToolManagement.h"

namespace
{
// The program's own folder of host plug-ins, beside the executable.
const wchar_t* const PLUGIN_FOLDER = L"Plugins";
const wchar_t* const BRIGHT_SKIN = L"bright";
} // namespace

void CSEditPage::SelectCommandTool(uint32_t nCommand)
{
    if (CTool* pTool = g_Tools.GetTool(ToolOfCommand(nCommand)))
        m_ToolPage.SelectTool(pTool);
}

void CSEditPage::OpenCommandDialog(uint32_t nCommand)
{
    const EDIT_COMMAND_ROUTE* pRow = CEditCommandRoutes::FindDialog(nCommand);
    if (!pRow || (pRow->bSingleLayerCheck && !CheckSingleLayerDocument()))
        return;
    LaunchEditDialog(nCommand, m_Doc);
}

void CSEditPage::OpenViewDialog(uint32_t nCommand)
{
    m_View.OpenDialogOfCommand(nCommand);
}

void CSEditPage::OnAdvSharpen(bool bPreset)
{
    if (CEditCommandRoutes::IsBuilt(CMD_ADV_SHARPEN))
        LaunchEditDialog(CMD_ADV_SHARPEN, m_Doc, bPreset);
}

void CSEditPage::OnFilmEdit()
{
    if (CEditCommandRoutes::IsBuilt(CMD_FILM))
        LaunchEditDialog(CMD_FILM, m_Doc);
}

bool CSEditPage::IsFilmAfterRawWanted()
{
    return CEditCommandRoutes::IsBuilt(CMD_FILM) && g_Data.GetProfileInt(Profile::EditorFilmForRaw) != 0;
}

bool CSEditPage::CheckSingleLayerDocument()
{
    if (m_Doc.GetLayerCount() >= 2)
    {
        if (m_pHost)
            m_pHost->AskUser(Str("freecropnolayer"), IEditPageHost::ICON_ERROR, IEditPageHost::BUTTONS_OK);
        return false;
    }
    // A selection counts only with a plane; the dialog's result would not fit it, nor the saved masks.
    const bool bSelection = m_Doc.GetCurSelection() != nullptr;
    if (!bSelection && m_Doc.m_rgpMasks.empty())
        return true;
    // A box that cannot be shown (no host, or -1) is not a No.
    const int nAnswer = m_pHost ? m_pHost->AskUser(Str("freecropwarning"), IEditPageHost::ICON_QUESTION,
                                                   IEditPageHost::BUTTONS_YES_NO)
                                : IEditPageHost::ANSWER_NONE;
    return nAnswer != IEditPageHost::ANSWER_NO;
}

void CSEditPage::PostToView(uint32_t nCommand)
{
    m_View.PostMessage(MSG_MENU_COMMAND, nCommand, 0, this);
}

void CSEditPage::SaveFromCommand(uint32_t /*nCommand*/)
{
    OnSaveCommand();
}

void CSEditPage::PhotoInfoFromCommand(uint32_t /*nCommand*/)
{
    m_View.ProcessPanelFeedback(CSEditView::ITEM_INFO, 0);
}

void CSEditPage::PrintFromCommand(uint32_t /*nCommand*/)
{
    m_View.ProcessPanelFeedback(CSEditView::ITEM_PRINT, 0);
}

void CSEditPage::CloseFromCommand(uint32_t /*nCommand*/)
{
    if (m_pHost)
        m_pHost->ClosePage(this);
}

void CSEditPage::AboutFromCommand(uint32_t /*nCommand*/)
{
    if (m_pHost)
        m_pHost->ShowAbout();
}

void CSEditPage::HelpFromCommand(uint32_t /*nCommand*/)
{
    if (m_pHost)
        m_pHost->ShowHelp();
}

void CSEditPage::SettingsFromCommand(uint32_t /*nCommand*/)
{
    if (m_pHost)
        m_pHost->OpenSettings();
}

void CSEditPage::OpenPluginFolder(uint32_t /*nCommand*/)
{
    // The folder beside the program, never a path from elsewhere; a desktop that cannot show it shows nothing, and
    // without a known program folder nothing is opened (a relative name would depend on the working folder).
    if (g_Data.m_szAppPath[0] == 0)
        return;
    wxFileName folder = wxFileName::DirName(wxString(g_Data.m_szAppPath));
    folder.AppendDir(PLUGIN_FOLDER);
    LaunchDefaultApplication(folder.GetPath());
}

void CSEditPage::ChangeSkinFromCommand(uint32_t nCommand)
{
    if (m_pHost)
        m_pHost->SetSkin(nCommand == CMD_SKIN_BRIGHT ? BRIGHT_SKIN : nullptr);
}

void CSEditPage::ChangeLanguageFromCommand(uint32_t nCommand)
{
    if (!m_pHost)
        return;
    if (nCommand == CMD_LANGUAGE_DEFAULT)
    {
        m_pHost->SetLanguage(L"");
        return;
    }
    const CLocalize* pLanguages = m_pHost->GetLanguages();
    const size_t nIndex = nCommand - CMD_LANGUAGE_FIRST;
    if (pLanguages && nIndex < pLanguages->m_rgFiles.size())
        m_pHost->SetLanguage(pLanguages->m_rgFiles[nIndex].szName.c_str());
}

void CSEditPage::ExtractFromCommand(uint32_t nCommand)
{
    StartExtraction(nCommand == CMD_MASK_BLUE ? IEditPageHost::MASK_KIND_COLOR_KEY
                                              : m_nInOutMode + IEditPageHost::MASK_KIND_INOUT);
}

void CSEditPage::HistoryFromCommand(uint32_t nCommand)
{
    m_HistoryPage.OnButton(nCommand - CMD_UNDO + CSHistoryPage::BUTTON_UNDO);
}
