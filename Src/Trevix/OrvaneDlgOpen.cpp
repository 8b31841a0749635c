// The main window's road into editor pages: DevelopFile for photos and documents, LoadProject for project files.
#include "Src/Trevix/OrvaneDlg.h"

#include <cstdio>

#include <wx/filefn.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/ProjectFile.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Page/EditPageOpener.h"

namespace
{
// Importance a photo gains each time it is opened from the album's own start.
constexpr uint32_t OPEN_IMPORTANCE = 2;

// The string key of the reason a project was refused; null when the file could not be read at all.
const char* DamageReasonKey(DOC_DAMAGE eDamage)
{
    switch (eDamage)
    {
    case DOC_DAMAGE::Head: return "damageHead";
    case DOC_DAMAGE::Cut: return "damageCut";
    case DOC_DAMAGE::Record: return "damageRecord";
    case DOC_DAMAGE::Canvas: return "damageCanvas";
    case DOC_DAMAGE::NoLayer: return "damageNoLayer";
    case DOC_DAMAGE::LayerCount: return "damageLayerCount";
    case DOC_DAMAGE::Metadata: return "damageMetadata";
    default: return nullptr;
    }
}
} // namespace

bool COrvaneDlg::DevelopFile(const wxString& szPath)
{
    // A file that does not name a picture kind is taken for a project, whose reader tells why it is not one.
    if (GetImageFileType(szPath.wc_str()) < 1)
        return m_pFactory->LoadProject(szPath);
    return m_pFactory->DevelopFile(szPath);
}

bool COrvaneDlg::DevelopFile(const wxString& szPath, int nOpenMode, const COVDoc* pDoc, int nStartAction)
{
    if (nOpenMode == EDIT_OPEN_PHOTO)
    {
        if (CSEditPage* pOpen = FindEditPageOf(m_MainTabFrame, szPath))
        {
            m_MainTabFrame.SetCurPage(pOpen, false);
            return true;
        }
    }
    if (m_nStartMode == 0 && !szPath.empty())
        g_PhotoDB.AddImportance(szPath.wc_str(), OPEN_IMPORTANCE);
    CSEditPage* pPage = OpenEditPage(m_MainTabFrame, *this, szPath, nOpenMode, pDoc);
    if (!pPage)
        return false;
    // The log shows what the user opened, for support and for the program's own tests.
    const COVDoc& doc = pPage->GetDoc();
    Log(wxString::Format(wxS("Editor page opened: %d layers, %dx%d, %s"), doc.GetLayerCount(), doc.m_sizeCavas.width,
                         doc.m_sizeCavas.height, szPath)
            .wc_str());
    // Every later step of the page's undo store rewrites the crash-recovery file.
    pPage->GetSavedStep().SetNextSeam(this);
    if (m_nStartMode != 0 || nOpenMode >= EDIT_OPEN_RECOVERED)
        return true;
    RunStartAction(pPage, szPath, nStartAction);
    OnEditPageChanged();
    return true;
}

void COrvaneDlg::RunStartAction(CSEditPage* pPage, const wxString& szPath, int nStartAction)
{
    switch (nStartAction)
    {
    case START_ACTION_COLOR_KEY:
        pPage->PostMessage(MSG_MENU_COMMAND, CMD_MASK_BLUE, 0, pPage);
        break;
    case START_ACTION_IN_OUT:
    case START_ACTION_IN_OUT_OUTSIDE:
        pPage->m_nInOutMode = nStartAction == START_ACTION_IN_OUT_OUTSIDE ? 1 : 0;
        pPage->PostMessage(MSG_MENU_COMMAND, CMD_MASK_IN_OUT, 0, pPage);
        break;
    default:
        // A developed camera raw file goes on to the film dialog when the user wants it and the dialog exists; any
        // other photo to the photo-fix wizard while the user lets it open by itself. Either dialog's command is
        // posted, as the other start actions are: a photo dropped onto the window is taken (the drop finished for
        // the program it came from) and the crash-recovery file names the new page before the dialog waits for the
        // user.
        if (CImageCodec::GetImageType(szPath.wc_str()) == IMAGE_TYPE_RAW && CSEditPage::IsFilmAfterRawWanted())
            pPage->PostMessage(MSG_MENU_COMMAND, CMD_FILM, 0, pPage);
        else if (g_Data.GetProfileInt(Profile::EditorAutoWizard) != 0)
            pPage->PostMessage(MSG_MENU_COMMAND, CMD_WIZARD, 0, pPage);
        break;
    }
}

bool COrvaneDlg::LoadProject(const wxString& szPath)
{
    // The whole file, metadata block included, is read and checked before any page opens, so a damaged project
    // never opens as a good document.
    COVDoc doc;
    CMetaData meta;
    DOC_DAMAGE eDamage = DOC_DAMAGE::None;
    const bool bRead = ReadProjectFile(
        szPath.fn_str(), &doc, [&](FILE* pFile, uint32_t nItems) { return meta.ReadItems(pFile, nItems); }, &eDamage);
    if (!bRead)
    {
        // The user learns which file was refused and why instead of being left guessing.
        const char* pszReason = DamageReasonKey(eDamage);
        if (pszReason)
            AskUser(wxString::Format(Str("damagedProject"), szPath, Str(pszReason)), MB_ICON_NOTICE, BUTTONS_OK);
        else
            TellAboutFile(*this, szPath, "Cannotopenfile", wxFileExists(szPath) ? "openDamaged" : "openNoSuchFile");
        return false;
    }
    CSEditPage* pBefore = GetCurEditPage();
    DevelopFile(wxString(doc.m_szPath), EDIT_OPEN_DOCUMENT, &doc, START_ACTION_DEFAULT);
    // Only the new page takes the metadata, never a page that was current before.
    CSEditPage* pPage = GetCurEditPage();
    if (!pPage || pPage == pBefore)
        return false;
    if (!meta.m_rgpItems.empty())
        pPage->GetMetaData().TakeItems(meta);
    return true;
}
