// The main window's crash recovery: the status file written while editor pages are open, and the start-up check.
#include "Src/Trevix/OrvaneDlg.h"

#include <cstdio>
#include <vector>

#include <wx/filefn.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/Meta/MbText.h"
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
    if (AskUser(Str("crashfound"), ICON_INFORMATION, BUTTONS_YES_NO) == ANSWER_YES)
    {
        const std::wstring szTemp = TempFolder();
        for (STATUS_PAGE& page : ParseStatusBytes(rgData.data(), rgData.size()))
        {
            // Only the program's own undo files are opened.
            if (!IsRecoverableUndoFile(page.szUndoFile, szTemp))
                continue;
            COVHistory history;
            std::copy_n(page.szUndoFile, HIS_PATH_LEN, history.m_szFileName);
            history.m_rgHeads = std::move(page.rgHeads);
            COVDoc doc;
            if (!history.RetoreLastToDoc(&doc))
                continue;
            DevelopFile(wxString(doc.m_szPath), EDIT_OPEN_RECOVERED, &doc, START_ACTION_DEFAULT);
            // The undo file stays for the stale temp-file sweep; the store must not be bound to the local document.
            history.m_pDoc = nullptr;
        }
    }
    std::remove(szNarrow.c_str());
    m_StatusWriter.Forget();
}
