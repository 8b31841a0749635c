// File paste on POSIX calls: lstat-based kinds (links never followed), files written to a temp file beside the
// target and renamed into place (renameat2 with RENAME_NOREPLACE where nothing may be replaced), moves by rename
// within a file system and by copy, check and removal across file systems.
#include "Lib/RenderWindow/Clipboard/FileTransfer.h"

#include "Lib/ImageCore/FileIo.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Deeper folder trees are refused rather than risk the stack.
constexpr int MAX_TREE_DEPTH = 256;
// Bytes read and written at a time when a file is copied.
constexpr size_t COPY_BLOCK = 1 << 20;
// Attempts at a free temp name for a link.
constexpr int TEMP_NAME_ATTEMPTS = 16;

enum class Kind
{
    Missing,
    File,
    Folder,
    Link,
    Other // devices, pipes, sockets: never copied (reading a pipe could wait for ever)
};

Kind KindOf(const std::string& szPath, struct stat* pStat = nullptr)
{
    struct stat st;
    if (lstat(szPath.c_str(), &st) != 0)
        return Kind::Missing;
    if (pStat)
        *pStat = st;
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    if (S_ISREG(st.st_mode))
        return Kind::File;
    return Kind::Other;
}

// An absolute path with single separators and no trailing one; false for a relative path, "." or ".."
// components, or the root itself unless bAllowRoot (then "/" comes back).
bool NormalisePath(const std::string& szIn, bool bAllowRoot, std::string* pOut)
{
    if (szIn.empty() || szIn[0] != '/' || szIn.find('\0') != std::string::npos)
        return false;
    std::string szOut;
    size_t i = 0;
    while (i < szIn.size())
    {
        while (i < szIn.size() && szIn[i] == '/')
            ++i;
        const size_t nEnd = szIn.find('/', i);
        const std::string szPart = szIn.substr(i, nEnd == std::string::npos ? std::string::npos : nEnd - i);
        i = nEnd == std::string::npos ? szIn.size() : nEnd;
        if (szPart.empty())
            continue;
        if (szPart == "." || szPart == "..")
            return false;
        szOut += '/';
        szOut += szPart;
    }
    if (szOut.empty())
    {
        if (!bAllowRoot)
            return false;
        szOut = "/";
    }
    *pOut = szOut;
    return true;
}

std::string LastComponent(const std::string& szPath)
{
    return szPath.substr(szPath.rfind('/') + 1);
}

std::string ParentOf(const std::string& szPath)
{
    const size_t n = szPath.rfind('/');
    return n == 0 ? std::string("/") : szPath.substr(0, n);
}

std::string Join(const std::string& szFolder, const std::string& szName)
{
    return szFolder == "/" ? "/" + szName : szFolder + "/" + szName;
}

// The path with every link resolved; false when it does not exist.
bool RealPath(const std::string& szPath, std::string* pOut)
{
    std::unique_ptr<char, decltype(&std::free)> p(realpath(szPath.c_str(), nullptr), &std::free);
    if (!p)
        return false;
    *pOut = p.get();
    return true;
}

// Whether szInner is szOuter or lies below it (both resolved paths).
bool IsSameOrInside(const std::string& szInner, const std::string& szOuter)
{
    if (szInner == szOuter || szOuter == "/")
        return true;
    return szInner.size() > szOuter.size() && szInner.compare(0, szOuter.size(), szOuter) == 0 &&
           szInner[szOuter.size()] == '/';
}

// Puts a finished temp entry in place: replacing szTarget when bReplace, else only when nothing is there (then
// EEXIST). The temp entry is removed when it cannot be placed.
bool PlaceTemp(const std::string& szTemp, const std::string& szTarget, bool bReplace)
{
    const bool bOk = bReplace ? rename(szTemp.c_str(), szTarget.c_str()) == 0 : RenameNoReplace(szTemp, szTarget);
    if (!bOk)
    {
        const int nErr = errno;
        unlink(szTemp.c_str());
        errno = nErr;
    }
    return bOk;
}

// A hidden temp name beside szTarget: ".<name>.paste-XXXXXX".
std::string TempPattern(const std::string& szTarget)
{
    return Join(ParentOf(szTarget), "." + LastComponent(szTarget) + ".paste-XXXXXX");
}

// Copies the regular file szSource (not followed when it is a link) to szTarget through a temp file beside it,
// with its permissions and modification time. The copy counts only when every byte of the source's size was
// written and the file closed without error; with bSync it is also flushed to the disk (the source is then
// removed). False leaves szTarget as it was; errno EEXIST when something took its place meanwhile.
bool CopyFileData(const std::string& szSource, const std::string& szTarget, bool bReplace, bool bSync)
{
    // O_NONBLOCK: a pipe put in the file's place since it was looked at cannot stall the open (it is refused below).
    const int fdIn = open(szSource.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fdIn < 0)
        return false;
    struct stat st;
    if (fstat(fdIn, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fdIn);
        return false;
    }
    std::string szTemp = TempPattern(szTarget);
    const int fdOut = mkstemp(&szTemp[0]);
    if (fdOut < 0)
    {
        close(fdIn);
        return false;
    }
    bool bOk = true;
    off_t nCopied = 0;
    std::unique_ptr<char[]> buf(new (std::nothrow) char[COPY_BLOCK]);
    bOk = buf != nullptr;
    while (bOk)
    {
        const ssize_t r = read(fdIn, buf.get(), COPY_BLOCK);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            bOk = false;
        if (r <= 0)
            break;
        bOk = WriteAll(fdOut, reinterpret_cast<const uint8_t*>(buf.get()), static_cast<size_t>(r));
        nCopied += r;
    }
    // A source that changed size while it was read is not a verified copy.
    bOk = bOk && nCopied == st.st_size;
    bOk = bOk && fchmod(fdOut, st.st_mode & 07777) == 0;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    bOk = bOk && futimens(fdOut, times) == 0;
    bOk = bOk && (!bSync || fsync(fdOut) == 0);
    bOk = (close(fdOut) == 0) && bOk;
    close(fdIn);
    if (!bOk)
    {
        unlink(szTemp.c_str());
        return false;
    }
    return PlaceTemp(szTemp, szTarget, bReplace);
}

// Copies the link szSource itself (its text, not what it points to) to szTarget.
bool CopyLink(const std::string& szSource, const std::string& szTarget, bool bReplace)
{
    std::string szLink(PATH_MAX, '\0');
    const ssize_t n = readlink(szSource.c_str(), &szLink[0], szLink.size());
    if (n < 0 || static_cast<size_t>(n) >= szLink.size())
        return false;
    szLink.resize(static_cast<size_t>(n));
    if (!bReplace)
        return symlink(szLink.c_str(), szTarget.c_str()) == 0;
    for (int i = 0; i < TEMP_NAME_ATTEMPTS; ++i)
    {
        std::string szTemp = TempPattern(szTarget);
        const int fd = mkstemp(&szTemp[0]);
        if (fd < 0)
            return false;
        close(fd);
        unlink(szTemp.c_str());
        if (symlink(szLink.c_str(), szTemp.c_str()) == 0)
            return PlaceTemp(szTemp, szTarget, true);
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Removes a file, a link or a whole folder tree; links are removed, never followed. False when anything stayed.
bool RemoveTree(const std::string& szPath, int nDepth = 0)
{
    const Kind kind = KindOf(szPath);
    if (kind == Kind::Missing)
        return true;
    if (kind != Kind::Folder)
        return unlink(szPath.c_str()) == 0;
    if (nDepth > MAX_TREE_DEPTH)
        return false;
    DIR* pDir = opendir(szPath.c_str());
    if (!pDir)
        return false;
    bool bOk = true;
    while (const dirent* pEntry = readdir(pDir))
    {
        const std::string szName = pEntry->d_name;
        if (szName == "." || szName == "..")
            continue;
        bOk = RemoveTree(Join(szPath, szName), nDepth + 1) && bOk;
    }
    closedir(pDir);
    return bOk && rmdir(szPath.c_str()) == 0;
}

CopyTreeResult CopyTree(const std::string& szSource, const std::string& szTarget, int nDepth)
{
    struct stat stSrc;
    if (nDepth > MAX_TREE_DEPTH || KindOf(szSource, &stSrc) != Kind::Folder)
        return CopyTreeResult::Failed;
    bool bCreated = false;
    const Kind target = KindOf(szTarget);
    if (target == Kind::Missing)
    {
        // Owner access while the tree is filled; the source's permissions once it is.
        if (mkdir(szTarget.c_str(), 0700) != 0)
            return CopyTreeResult::Failed;
        bCreated = true;
    }
    else if (target != Kind::Folder)
    {
        return CopyTreeResult::Failed;
    }
    DIR* pDir = opendir(szSource.c_str());
    if (!pDir)
        return CopyTreeResult::Failed;
    CopyTreeResult result = CopyTreeResult::Complete;
    while (const dirent* pEntry = readdir(pDir))
    {
        const std::string szName = pEntry->d_name;
        if (szName == "." || szName == "..")
            continue;
        const std::string szFrom = Join(szSource, szName);
        const std::string szTo = Join(szTarget, szName);
        const Kind kind = KindOf(szFrom);
        CopyTreeResult entry = CopyTreeResult::Complete;
        const Kind existing = KindOf(szTo);
        if (kind == Kind::Folder)
            entry = existing == Kind::Missing || existing == Kind::Folder ? CopyTree(szFrom, szTo, nDepth + 1)
                                                                           : CopyTreeResult::Partial;
        else if (kind == Kind::Other || kind == Kind::Missing)
            entry = CopyTreeResult::Partial;
        else if (existing != Kind::Missing)
            entry = CopyTreeResult::Partial; // an existing entry is left unchanged, a link is not written through
        else if (!(kind == Kind::Link ? CopyLink(szFrom, szTo, false) : CopyFileData(szFrom, szTo, false, false)))
            entry = errno == EEXIST ? CopyTreeResult::Partial : CopyTreeResult::Failed;
        if (entry == CopyTreeResult::Failed)
        {
            result = CopyTreeResult::Failed;
            break;
        }
        if (entry == CopyTreeResult::Partial)
            result = CopyTreeResult::Partial;
    }
    closedir(pDir);
    if (bCreated)
        chmod(szTarget.c_str(), stSrc.st_mode & 07777);
    return result;
}

// Everything one name needs: its checked path, kind and target.
struct PASTE_ITEM
{
    std::string szSource;
    std::string szTarget;
    Kind kind = Kind::Missing;
    Kind targetKind = Kind::Missing;
    bool bSamePlace = false; // the target is the source itself
};

enum class ItemResult
{
    Done,
    Skipped,
    Cancelled,
    Refused,
    Failed,
    Incomplete
};

// Asks about a file in the way; an empty callback answers Skip.
PasteAnswer Ask(const PasteQuestion& ask, const PASTE_ITEM& item)
{
    return ask ? ask(PASTE_CONFLICT{item.szSource, item.szTarget}) : PasteAnswer::Skip;
}

ItemResult AnswerToResult(PasteAnswer answer)
{
    return answer == PasteAnswer::Cancel ? ItemResult::Cancelled : ItemResult::Skipped;
}

// A file or link onto a path where a file or link exists: only after the user's Overwrite.
ItemResult PasteOverExisting(const PASTE_ITEM& item, bool bCut, const PasteQuestion& ask)
{
    if (item.targetKind != Kind::File && item.targetKind != Kind::Link)
        return ItemResult::Failed; // a folder (or a device) is never replaced by a file
    const PasteAnswer answer = Ask(ask, item);
    if (answer != PasteAnswer::Overwrite)
        return AnswerToResult(answer);
    if (bCut && rename(item.szSource.c_str(), item.szTarget.c_str()) == 0)
        return ItemResult::Done;
    if (bCut && errno != EXDEV)
        return ItemResult::Failed;
    const bool bCopied = item.kind == Kind::Link ? CopyLink(item.szSource, item.szTarget, true)
                                                 : CopyFileData(item.szSource, item.szTarget, true, bCut);
    if (!bCopied)
        return ItemResult::Failed;
    return !bCut || unlink(item.szSource.c_str()) == 0 ? ItemResult::Done : ItemResult::Incomplete;
}

ItemResult PasteFileOrLink(const PASTE_ITEM& item, bool bCut, const PasteQuestion& ask)
{
    if (item.targetKind != Kind::Missing)
        return PasteOverExisting(item, bCut, ask);
    if (bCut && RenameNoReplace(item.szSource, item.szTarget))
        return ItemResult::Done;
    if (bCut && errno != EXDEV)
        return errno == EEXIST ? PasteOverExisting(PASTE_ITEM{item.szSource, item.szTarget, item.kind,
                                                              KindOf(item.szTarget)},
                                                   bCut, ask)
                               : ItemResult::Failed;
    const bool bCopied = item.kind == Kind::Link ? CopyLink(item.szSource, item.szTarget, false)
                                                 : CopyFileData(item.szSource, item.szTarget, false, bCut);
    if (!bCopied)
        return ItemResult::Failed;
    return !bCut || unlink(item.szSource.c_str()) == 0 ? ItemResult::Done : ItemResult::Incomplete;
}

ItemResult PasteFolder(const PASTE_ITEM& item, bool bCut)
{
    if (item.targetKind != Kind::Missing && item.targetKind != Kind::Folder)
        return ItemResult::Failed; // a file or link is never replaced by a folder
    if (bCut && item.targetKind == Kind::Missing && RenameNoReplace(item.szSource, item.szTarget))
        return ItemResult::Done;
    const CopyTreeResult copy = CopyTree(item.szSource, item.szTarget, 0);
    if (copy == CopyTreeResult::Failed)
        return ItemResult::Failed;
    if (!bCut)
        return ItemResult::Done; // a merge leaves the entries the target had: the copy is what was asked
    // The cut source goes only when all of it is in place.
    if (copy != CopyTreeResult::Complete)
        return ItemResult::Incomplete;
    return RemoveTree(item.szSource) ? ItemResult::Done : ItemResult::Incomplete;
}

// Checks one name against the destination folder and pastes it.
ItemResult PasteOne(const std::string& szName, const std::string& szFolderReal, bool bCut, const PasteQuestion& ask)
{
    PASTE_ITEM item;
    if (!NormalisePath(szName, /*bAllowRoot=*/false, &item.szSource))
        return ItemResult::Refused;
    item.kind = KindOf(item.szSource);
    if (item.kind == Kind::Missing)
        return ItemResult::Failed;
    if (item.kind == Kind::Other)
        return ItemResult::Refused;
    // Where the name lies once its parent's links are resolved (the name itself is not followed).
    std::string szParentReal;
    if (!RealPath(ParentOf(item.szSource), &szParentReal))
        return ItemResult::Failed;
    const std::string szLast = LastComponent(item.szSource);
    const std::string szSourceReal = Join(szParentReal, szLast);
    item.szTarget = Join(szFolderReal, szLast);
    item.bSamePlace = szSourceReal == item.szTarget;
    if (item.kind == Kind::Folder && IsSameOrInside(szFolderReal, szSourceReal) && !(bCut && item.bSamePlace))
        return ItemResult::Refused; // into itself or below itself
    if (item.bSamePlace)
        return bCut ? ItemResult::Done : ItemResult::Refused; // a cut already in place; a copy onto itself
    item.targetKind = KindOf(item.szTarget);
    return item.kind == Kind::Folder ? PasteFolder(item, bCut) : PasteFileOrLink(item, bCut, ask);
}
} // namespace

bool RenameNoReplace(const std::string& szFrom, const std::string& szTo)
{
    if (renameat2(AT_FDCWD, szFrom.c_str(), AT_FDCWD, szTo.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (KindOf(szFrom) == Kind::File)
    {
        if (link(szFrom.c_str(), szTo.c_str()) != 0)
            return false;
        unlink(szFrom.c_str());
        return true;
    }
    if (KindOf(szTo) != Kind::Missing)
    {
        errno = EEXIST;
        return false;
    }
    return rename(szFrom.c_str(), szTo.c_str()) == 0;
}

PASTE_REPORT PasteFileList(const std::vector<std::string>& rgNames, const std::string& szFolder, bool bCut,
                           const PasteQuestion& ask)
{
    PASTE_REPORT report;
    std::string szFolderPath, szFolderReal;
    // The destination must be a folder; a link to one is followed, since the user chose it.
    struct stat st;
    const bool bFolder = NormalisePath(szFolder, /*bAllowRoot=*/true, &szFolderPath) &&
                         stat(szFolderPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                         RealPath(szFolderPath, &szFolderReal);
    for (size_t i = 0; i < rgNames.size(); ++i)
    {
        if (!bFolder)
        {
            report.nFailed++;
            continue;
        }
        switch (PasteOne(rgNames[i], szFolderReal, bCut, ask))
        {
        case ItemResult::Done: report.nDone++; break;
        case ItemResult::Skipped: report.nSkipped++; break;
        case ItemResult::Refused: report.nRefused++; break;
        case ItemResult::Failed: report.nFailed++; break;
        case ItemResult::Incomplete: report.nIncomplete++; break;
        case ItemResult::Cancelled:
            report.bCancelled = true;
            report.nSkipped += static_cast<int>(rgNames.size() - i);
            return report;
        }
    }
    return report;
}

CopyTreeResult CopyFolderTree(const std::string& szSource, const std::string& szDestination)
{
    std::string szFrom, szTo;
    if (!NormalisePath(szSource, /*bAllowRoot=*/true, &szFrom) ||
        !NormalisePath(szDestination, /*bAllowRoot=*/true, &szTo))
        return CopyTreeResult::Failed;
    // A destination inside the source would copy itself for ever.
    std::string szFromReal, szToParentReal;
    if (!RealPath(szFrom, &szFromReal))
        return CopyTreeResult::Failed;
    if (szTo != "/" && RealPath(ParentOf(szTo), &szToParentReal) &&
        IsSameOrInside(Join(szToParentReal, LastComponent(szTo)), szFromReal))
        return CopyTreeResult::Failed;
    return CopyTree(szFrom, szTo, 0);
}
