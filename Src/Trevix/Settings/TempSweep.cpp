// The stale temp-file sweep and the status file's undo-file names.
#include "Src/Trevix/Settings/TempSweep.h"

#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// Reads the undo-file paths out of a status file's bytes, and deletes old temp files from a single
// folder. The reader works on a buffer and checks each size before it reads, so a damaged file
// gives fewer paths. The sweep touches plain files with the temp extension that are old enough and
// not in the caller's keep list.
const char* const CRASH_STATUS_FILE_NAME = "OVStatus.flg";
const char* const TEMP_FILE_EXTENSION = ".ovtmp";

namespace
{
constexpr size_t STATUS_MAX_PAGES = 256;
constexpr size_t STATUS_MAX_ENTRIES = 256;
constexpr long SECONDS_PER_DAY = 24 * 60 * 60;

bool HasTempExtension(const char* pszName)
{
    const size_t nName = std::strlen(pszName);
    const size_t nExt = std::strlen(TEMP_FILE_EXTENSION);
    // The strict comparison leaves out a name that is only the extension, and keeps the
    // subtraction below from wrapping.
    return nName > nExt && std::strcmp(pszName + nName - nExt, TEMP_FILE_EXTENSION) == 0;
}
} // namespace

// The data is a 16-bit page count, then for each page a fixed-length path field, a 16-bit entry
// count and that many history heads. Reading stops at the first page that does not fit, and the
// paths found before it are still returned.
std::vector<std::wstring> UndoFilesInStatusFile(const uint8_t* pData, size_t nSize)
{
    std::vector<std::wstring> rgPaths;
    if (!pData || nSize < 2)
        return rgPaths;
    const size_t nPages = StreamIo::GetU16(pData);
    if (nPages < 1 || nPages > STATUS_MAX_PAGES)
        return rgPaths;
    size_t nPos = 2;
    const size_t nPathBytes = 4 * size_t(HIS_PATH_LEN);
    for (size_t i = 0; i < nPages; ++i)
    {
        // nPos never passes nSize, so this unsigned difference cannot wrap.
        if (nSize - nPos < nPathBytes + 2)
            break;
        wchar_t szPath[HIS_PATH_LEN];
        StreamIo::GetWideField(pData + nPos, szPath, HIS_PATH_LEN);
        const size_t nEntries = StreamIo::GetU16(pData + nPos + nPathBytes);
        nPos += nPathBytes + 2;
        if (nEntries < 1 || nEntries > STATUS_MAX_ENTRIES || nSize - nPos < nEntries * HIS_HEAD_SIZE)
            break;
        nPos += nEntries * HIS_HEAD_SIZE;
        // Added only once the page's heads are known to fit, so a page cut short gives no path.
        rgPaths.push_back(szPath);
    }
    return rgPaths;
}

// Returns the number of files deleted, 0 also when the folder cannot be opened. Entries in rgKeep
// are compared as text, so they must spell the folder exactly as szFolder does.
int SweepStaleTempFiles(const std::string& szFolder, time_t nNow, const std::vector<std::string>& rgKeep)
{
    DIR* pDir = opendir(szFolder.c_str());
    if (!pDir)
        return 0;
    int nDeleted = 0;
    while (const dirent* pEntry = readdir(pDir))
    {
        if (pEntry->d_name[0] == '.' || !HasTempExtension(pEntry->d_name))
            continue;
        const std::string szPath = szFolder + "/" + pEntry->d_name;
        struct stat st;
        // lstat describes a link itself, not its target, so links fail the plain-file test.
        if (lstat(szPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue; // gone, a link or not a plain file
        if (std::find(rgKeep.begin(), rgKeep.end(), szPath) != rgKeep.end())
            continue;
        // The division drops part days: a file 47 hours old counts as 1 day.
        const long nAgeDays = long((nNow - st.st_mtime) / SECONDS_PER_DAY);
        if (nAgeDays >= STALE_TEMP_DAYS && unlink(szPath.c_str()) == 0)
            ++nDeleted;
    }
    closedir(pDir);
    return nDeleted;
}
