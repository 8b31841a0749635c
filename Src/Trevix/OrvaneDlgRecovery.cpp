// The main window's crash recovery: the status file written while editor pages are open, and the start-up check.
#include "Src/Trevix/OrvaneDlg.h"

#include <cstdio>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "Lib/ImageCore/Document/DocDamage.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/ImageCore/SaveLeftovers.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Page/EditPageOpener.h"

namespace
{
constexpr int ICON_INFORMATION = 1;

std::string Narrow(const std::wstring& sz)
{
    std::string szOut;
    WideToMultiByte(sz.c_str(), szOut);
    return szOut;
}
} // namespace

std::wstring COrvaneDlg::GetStatusFilePath() const
{
    const std::wstring szFolder = TempFolder();
    return szFolder.empty() ? std::wstring() : StatusFilePath(szFolder);
}

void COrvaneDlg::OnEditPageChanged()
{
    if (!KeepsStatusFile())
        return;
    if (m_szStatusFile.empty())
        m_szStatusFile = GetStatusFilePath();
    if (m_szStatusFile.empty())
        return;
    std::vector<const COVHistory*> rgStores;
    for (int i = 0; i < m_MainTabFrame.GetPageCount(); ++i)
    {
        CSTabPage* pPage = m_MainTabFrame.GetPage(i);
        if (CSMainTabFrame::IsEditPage(pPage))
            rgStores.push_back(&static_cast<CSEditPage*>(pPage)->GetHistory());
    }
    // A file that cannot be written is left as it was; nothing is reported.
    m_StatusWriter.Write(m_szStatusFile, rgStores);
}

void COrvaneDlg::CheckCrushFlags()
{
    if (!KeepsStatusFile())
        return;
    const std::wstring szPath = GetStatusFilePath();
    if (szPath.empty())
        return;
    const std::string szNarrow = Narrow(szPath);
    std::vector<uint8_t> rgData;
    if (!ReadFileBytes(szNarrow.c_str(), STATUS_FILE_LIMIT, rgData))
    {
        // Missing: no question. Present but unreadable (too large, a link): it cannot be used either.
        if (wxFileExists(wxString(szPath)))
            std::remove(szNarrow.c_str());
        return;
    }
    bool bRecovered = false;
    if (AskUser(Str("crashfound"), ICON_INFORMATION, BUTTONS_YES_NO) == ANSWER_YES)
    {
        const std::wstring szTemp = TempFolder();
        std::vector<wxString> rgFailures;
        std::vector<std::string> rgFolders;
        for (STATUS_PAGE& page : ParseStatusBytes(rgData.data(), rgData.size()))
        {
            COVDoc doc;
            // Only the program's own undo files are opened.
            if (!IsRecoverableUndoFile(page.szUndoFile, szTemp) || !RebuildDocument(page, &doc))
            {
                rgFailures.push_back(wxString::Format(Str("damageRecovery"), RecoveredPhotoName(page),
                                                      wxString(page.szUndoFile)));
                continue;
            }
            DevelopFile(wxString(doc.m_szPath), EDIT_OPEN_RECOVERED, &doc, START_ACTION_DEFAULT);
            bRecovered = true;
            if (doc.m_szPath[0])
                rgFolders.push_back(Narrow(wxFileName(wxString(doc.m_szPath)).GetPath().ToStdWstring()));
        }
        // Said before the status file changes: a run killed while a message is up still finds every page named.
        // The undo files stay for the stale temp-file sweep.
        for (const wxString& szFailure : rgFailures)
            AskUser(szFailure, ICON_INFORMATION, BUTTONS_OK);
        // Saves over those photos that the crash cut off left their temp files beside them.
        for (const std::string& szFolder : rgFolders)
            RemoveSaveLeftovers(szFolder, ProgramStartTime());
    }
    m_StatusWriter.Forget();
    if (bRecovered)
    {
        // The status file now names the recovered pages, from their new undo files: a second crash before their
        // next edit still finds them. When it cannot be written the old one stays, naming the old undo files.
        m_szStatusFile = szPath;
        OnEditPageChanged();
        return;
    }
    std::remove(szNarrow.c_str());
}

bool COrvaneDlg::RebuildDocument(STATUS_PAGE& page, COVDoc* pDoc)
{
    COVHistory history;
    std::copy_n(page.szUndoFile, HIS_PATH_LEN, history.m_szFileName);
    history.m_rgHeads = std::move(page.rgHeads);
    const bool bOk = history.RetoreLastToDoc(pDoc);
    // The store must not be bound to the caller's document; the index goes back to the page for a failure's message.
    history.m_pDoc = nullptr;
    page.rgHeads = std::move(history.m_rgHeads);
    return bOk;
}

wxString COrvaneDlg::RecoveredPhotoName(const STATUS_PAGE& page) const
{
    // The first entry of a recoverable index is a whole-document record, whose head names the photo.
    std::wstring szPhoto;
    if (!page.rgHeads.empty() && IsRecoverableUndoFile(page.szUndoFile, TempFolder()))
        if (FILE* pFile = OpenTempFileNoFollow(page.szUndoFile, false))
        {
            if (fseeko(pFile, off_t(page.rgHeads.front().uOffset), SEEK_SET) == 0)
                szPhoto = ReadDocumentStreamPath(pFile);
            std::fclose(pFile);
        }
    return szPhoto.empty() ? wxString(page.szUndoFile) : wxString(szPhoto);
}
