// Copy, cut and paste of file lists with the cut list remembered.
#include "Src/Trevix/Album/Folder/AlbumFileClipboard.h"

#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Src/Trevix/Album/Folder/AlbumFileText.h"

#include <algorithm>

namespace
{
constexpr int ANSWER_YES = 5103;
constexpr int ANSWER_NO = 5104;

const wchar_t* const REPLACE_FALLBACK = L"An item of this name is already there. Replace it?";
const wchar_t* const PASTE_FAILED_FALLBACK = L"%d items could not be pasted.";

// Whether two lists hold the same paths, in any order.
bool SameList(std::vector<std::string> a, std::vector<std::string> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}
} // namespace

CAlbumFileClipboard::CAlbumFileClipboard(IFileListClipboard* pClipboard) : m_pClipboard(pClipboard) {}

bool CAlbumFileClipboard::Copy(const std::vector<std::string>& rgPaths)
{
    m_rgCut.clear();
    return !rgPaths.empty() && m_pClipboard && m_pClipboard->PutFiles(rgPaths);
}

bool CAlbumFileClipboard::Cut(const std::vector<std::string>& rgPaths)
{
    m_rgCut.clear();
    if (rgPaths.empty() || !m_pClipboard || !m_pClipboard->PutFiles(rgPaths))
        return false;
    m_rgCut = rgPaths;
    return true;
}

bool CAlbumFileClipboard::WillMove()
{
    return !m_rgCut.empty() && m_pClipboard && SameList(m_pClipboard->GetFiles(), m_rgCut);
}

PASTE_REPORT CAlbumFileClipboard::Paste(const std::string& szFolder, const PasteQuestion& ask)
{
    PASTE_REPORT report;
    if (!m_pClipboard || szFolder.empty())
        return report;
    // The list is read once: the names are worked through even after a move has emptied the clipboard.
    const std::vector<std::string> rgNames = m_pClipboard->GetFiles();
    if (rgNames.empty())
        return report;
    const bool bMove = !m_rgCut.empty() && SameList(rgNames, m_rgCut);
    if (!bMove)
        m_rgCut.clear(); // the clipboard holds something else now: that cut is over
    report = PasteFileList(rgNames, szFolder, bMove, ask);
    if (bMove && report.AnyDone())
    {
        // The moved files are gone from where the list names them: neither the list nor the cut stays.
        m_rgCut.clear();
        m_pClipboard->Clear();
    }
    const int nFailed = report.nRefused + report.nFailed + report.nIncomplete;
    if (nFailed > 0)
        ShowDialogMessage(AlbumFileText("albumPasteFailed", {nFailed}, PASTE_FAILED_FALLBACK), MB_ICON_ERROR,
                          MB_BUTTONS_OK, false);
    return report;
}

PasteAnswer CAlbumFileClipboard::AskReplace(const PASTE_CONFLICT& conflict)
{
    const int nAnswer = ShowDialogMessage(AlbumFileText("albumPasteReplace", {}, REPLACE_FALLBACK) + L"\n" +
                                              AlbumFileShownName(conflict.szTarget),
                                          MB_ICON_QUESTION, MB_BUTTONS_YES_NO_CANCEL, false);
    if (nAnswer == ANSWER_YES)
        return PasteAnswer::Overwrite;
    if (nAnswer == ANSWER_NO)
        return PasteAnswer::Skip;
    return PasteAnswer::Cancel; // Cancel, or no box could be shown: nothing more is touched
}
