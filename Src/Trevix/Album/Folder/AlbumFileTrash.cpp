// Trash and delete of the album's selection.
#include "Src/Trevix/Album/Folder/AlbumFileTrash.h"

#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Src/Trevix/Album/Folder/AlbumFileText.h"
#include "Src/Trevix/Album/Folder/FolderPathParts.h"

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gio.h>

namespace
{
// The message box's answer for Yes.
constexpr int ANSWER_YES = 5103;
// Deeper folder trees are not removed: the recursion would risk the stack.
constexpr int MAX_DELETE_DEPTH = 256;

const wchar_t* const ASK_FALLBACK = L"Move the %d selected items to the trash?";
const wchar_t* const PERMANENT_FALLBACK =
    L"%d items cannot be moved to the trash where they are. Delete them permanently? This cannot be undone.";
const wchar_t* const FAILED_FALLBACK = L"%d items could not be deleted:";

// Removes the entry named pszName in the folder fdParent; a folder with its contents.
bool DeleteAt(int fdParent, const char* pszName, int nDepth)
{
    struct stat st;
    // The entry itself is examined, so a link to a folder is no folder here and is unlinked below,
    // leaving its target alone.
    if (fstatat(fdParent, pszName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return unlinkat(fdParent, pszName, 0) == 0;
    // The selected entry has depth 0. A folder at depth 256 stays, and so do all folders above it,
    // since they are not empty.
    if (nDepth >= MAX_DELETE_DEPTH)
        return false;
    // O_NOFOLLOW makes the open fail if the folder was exchanged for a link after the check above.
    // The contents are then addressed relative to this descriptor, not by path.
    const int fd = openat(fdParent, pszName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    FOLDER_LISTING pDir(fdopendir(fd));
    // On success the stream owns fd and closes it; only after a failed fdopendir must it be closed
    // by hand.
    if (!pDir)
    {
        close(fd);
        return false;
    }
    bool bAll = true;
    while (const dirent* pEntry = readdir(pDir.get()))
    {
        const std::string szName = pEntry->d_name;
        if (szName == "." || szName == "..")
            continue;
        // The call stands left of && so that it runs even after an earlier failure: one entry that
        // stays does not keep its neighbours from being removed.
        bAll = DeleteAt(fd, szName.c_str(), nDepth + 1) && bAll;
    }
    // Closes the stream and with it fd, before the folder itself is removed.
    pDir.reset();
    return bAll && unlinkat(fdParent, pszName, AT_REMOVEDIR) == 0;
}

// Any answer other than Yes counts as No, so nothing is deleted without a clear consent.
bool Ask(const std::wstring& szText)
{
    return ShowDialogMessage(szText, MB_ICON_QUESTION, MB_BUTTONS_YES_NO, false) == ANSWER_YES;
}
} // namespace

TrashResult TrashWithGio(const std::string& szPath)
{
    GFile* pFile = g_file_new_for_path(szPath.c_str());
    GError* pError = nullptr;
    const gboolean bDone = g_file_trash(pFile, nullptr, &pError);
    g_object_unref(pFile);
    if (bDone)
        return TrashResult::Trashed;
    // Error codes are unique only within their domain, so both are compared, and before
    // g_clear_error frees the error.
    const bool bNoTrash = pError && pError->domain == G_IO_ERROR && pError->code == G_IO_ERROR_NOT_SUPPORTED;
    g_clear_error(&pError);
    return bNoTrash ? TrashResult::NotSupported : TrashResult::Failed;
}

bool DeletePermanently(const std::string& szPath)
{
    if (szPath.empty())
        return false;
    // With a final "/" a link to a folder would be resolved to its target, and the check in
    // DeleteAt would see a folder.
    const std::string sz = WithoutFinalSlash(szPath);
    if (sz == "/")
        return false; // never the whole disk
    return DeleteAt(AT_FDCWD, sz.c_str(), 0);
}

DELETE_REPORT DeleteToTrash(const std::vector<std::string>& rgPaths, const TrashFn& fnTrash)
{
    DELETE_REPORT report;
    if (rgPaths.empty())
        return report;
    report.bAsked = true;
    if (!Ask(AlbumFileText("albumTrashAsk", {int(rgPaths.size())}, ASK_FALLBACK)))
        return report;
    report.bConfirmed = true;

    std::vector<std::string> rgNoTrash, rgFailed;
    for (const std::string& szPath : rgPaths)
    {
        // A folder entry's final "/" would make GIO follow a link to a folder.
        const std::string sz = WithoutFinalSlash(szPath);
        switch (fnTrash(sz))
        {
        case TrashResult::Trashed:
            report.nTrashed++;
            break;
        case TrashResult::NotSupported:
            // Nothing is deleted yet: these entries wait for the second question, which is asked
            // once for all of them.
            rgNoTrash.push_back(sz);
            break;
        case TrashResult::Failed:
            rgFailed.push_back(sz);
            break;
        }
    }
    if (!rgNoTrash.empty())
    {
        if (Ask(AlbumFileText("albumDeleteAsk", {int(rgNoTrash.size())}, PERMANENT_FALLBACK) +
                AlbumFileNameLines(rgNoTrash)))
        {
            for (const std::string& szPath : rgNoTrash)
            {
                if (DeletePermanently(szPath))
                    report.nDeleted++;
                else
                    rgFailed.push_back(szPath);
            }
        }
        else
            report.nKept = int(rgNoTrash.size());
    }
    // Counts failures of both steps. With five entries, two trashed, two without a trash and one
    // failed, a Yes after which one delete fails gives nTrashed 2, nDeleted 1, nFailed 2; a No
    // gives nTrashed 2, nKept 2, nFailed 1.
    report.nFailed = int(rgFailed.size());
    if (!rgFailed.empty())
        ShowDialogMessage(AlbumFileText("albumDeleteFailed", {report.nFailed}, FAILED_FALLBACK) +
                              AlbumFileNameLines(rgFailed),
                          MB_ICON_ERROR, MB_BUTTONS_OK, false);
    return report;
}
