// Moving dropped photos into a folder, and renaming a folder.
#include "Src/Trevix/Album/Folder/AlbumFileMove.h"

#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/RenderWindow/Clipboard/FileTransfer.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Src/Trevix/Album/Folder/AlbumFileText.h"
#include "Src/Trevix/Album/Folder/FolderNameText.h"
#include "Src/Trevix/Album/Folder/FolderPathParts.h"

#include <cerrno>

#include <sys/stat.h>

namespace
{
// MoveFilesInto fills the three numbers in the order moved, taken, failed.
const wchar_t* const MOVE_FALLBACK =
    L"%d photos were moved. %d were left where they were, because the folder already holds a file of the same "
    L"name. %d could not be moved.";
const wchar_t* const BAD_NAME_FALLBACK = L"This name cannot be given to a folder.";
const wchar_t* const MISSING_FALLBACK = L"The folder is no longer there.";
const wchar_t* const TAKEN_FALLBACK = L"A file or folder of this name already exists.";
const wchar_t* const RENAME_FAILED_FALLBACK = L"The folder could not be renamed.";

// "/photos/trip/" gives "/photos", "/trip" gives "/", and a bare "trip" gives ".", the folder a
// relative name is resolved in.
std::string ParentOf(const std::string& szPath)
{
    const std::string sz = WithoutFinalSlash(szPath);
    const size_t nSlash = sz.rfind('/');
    if (nSlash == std::string::npos)
        return ".";
    return nSlash == 0 ? "/" : sz.substr(0, nSlash);
}

// Compares device and inode rather than text, so two spellings of a path, or a link to the folder,
// count as the same folder. When either path cannot be read the answer is false, and MoveFilesInto
// then hands the file to the paste, which reports it.
bool SameFolder(const std::string& szA, const std::string& szB)
{
    struct stat a, b;
    return stat(szA.c_str(), &a) == 0 && stat(szB.c_str(), &b) == 0 && S_ISDIR(a.st_mode) && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

void ShowRenameFailure(const char* pszKey, const wchar_t* pszFallback)
{
    ShowDialogMessage(AlbumFileText(pszKey, {}, pszFallback), MB_ICON_ERROR, MB_BUTTONS_OK, false);
}
} // namespace

MOVE_REPORT MoveFilesInto(const std::vector<std::string>& rgFiles, const std::string& szFolder)
{
    MOVE_REPORT report;
    std::vector<std::string> rgMove;
    for (const std::string& szFile : rgFiles)
    {
        if (GetImageFileType(WideFromFileName(szFile).c_str()) == IMAGE_TYPE_NONE)
            report.nIgnored++;
        else if (SameFolder(ParentOf(szFile), szFolder))
            report.nInPlace++;
        else
            rgMove.push_back(szFile);
    }
    if (!rgMove.empty())
    {
        // No question: every file in the way is kept (the empty question answers Skip).
        const PASTE_REPORT paste = PasteFileList(rgMove, szFolder, /*bCut=*/true, PasteQuestion());
        // A skipped name can only be a taken one here, as the empty question never replaces; the
        // three ways a paste can go wrong become one number.
        report.nMoved = paste.nDone;
        report.nTaken = paste.nSkipped;
        report.nFailed = paste.nRefused + paste.nFailed + paste.nIncomplete;
    }
    // Files that were ignored or already in place cause no message on their own, so dropping
    // photos on their own folder stays silent.
    if (report.nTaken > 0 || report.nFailed > 0)
        ShowDialogMessage(AlbumFileText("albumMoveReport", {report.nMoved, report.nTaken, report.nFailed},
                                        MOVE_FALLBACK),
                          MB_ICON_NOTICE, MB_BUTTONS_OK, false);
    return report;
}

RenameResult RenameFolder(const std::string& szFolder, const std::wstring& szNewName, std::string* pNewPath)
{
    // The explicit length 2 puts the NUL character into the searched set; without it the literal
    // would end at the NUL and only "/" would be found.
    if (szNewName.empty() || szNewName == L"." || szNewName == L".." ||
        szNewName.find_first_of(std::wstring(L"/\0", 2)) != std::wstring::npos)
    {
        ShowRenameFailure("albumRenameBadName", BAD_NAME_FALLBACK);
        return RenameResult::BadName;
    }
    const std::string szOld = WithoutFinalSlash(szFolder);
    struct stat st;
    // lstat does not follow a link, so a link to a folder is answered as Missing. This relies on
    // the final "/" being removed above, because with it the link would be resolved to its target.
    if (szOld.empty() || szOld == "/" || lstat(szOld.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        ShowRenameFailure("albumRenameMissing", MISSING_FALLBACK);
        return RenameResult::Missing;
    }
    const std::string szParent = ParentOf(szOld);
    // A parent of "/" is replaced by an empty text to avoid a double slash: "/old" becomes "/new",
    // and "/photos/old" becomes "/photos/new".
    const std::string szNew = (szParent == "/" ? std::string() : szParent) + "/" + FileNameFromWide(szNewName);
    // An unchanged name never reaches the disk. errno is read in the same expression, before a
    // message box or other call can overwrite it.
    const int nError = szNew == szOld || RenameNoReplace(szOld, szNew) ? 0 : errno;
    if (nError == 0)
    {
        if (pNewPath)
            *pNewPath = szNew + "/";
        return RenameResult::Renamed;
    }
    // A file system may report an occupied folder name with either code, so both mean Taken.
    if (nError == EEXIST || nError == ENOTEMPTY)
    {
        ShowRenameFailure("albumRenameTaken", TAKEN_FALLBACK);
        return RenameResult::Taken;
    }
    ShowRenameFailure("albumRenameFailed", RENAME_FAILED_FALLBACK);
    return RenameResult::Failed;
}
