// The stale temp-file sweep and the status file's undo-file names.
#include "Src/Settings/TempSweep.h"

#include "Src/Settings/CrashStatusFile.h"

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const CRASH_STATUS_FILE_NAME = "OVStatus.flg";
const char* const TEMP_FILE_EXTENSION = ".ovtmp";

namespace
{
constexpr long SECONDS_PER_DAY = 24 * 60 * 60;

bool HasTempExtension(const char* pszName)
{
    const size_t nName = std::strlen(pszName);
    const size_t nExt = std::strlen(TEMP_FILE_EXTENSION);
    // The length test comes first so the offset cannot underflow: "a.ovtmp" (7 characters against
    // 6) is compared from offset 1, a bare ".ovtmp" fails.
    return nName > nExt && std::strcmp(pszName + nName - nExt, TEMP_FILE_EXTENSION) == 0;
}
} // namespace

std::vector<std::wstring> UndoFilesInStatusFile(const uint8_t* pData, size_t nSize)
{
    std::vector<std::wstring> rgPaths;
    for (const STATUS_PAGE& page : ParseStatusBytes(pData, nSize))
        rgPaths.push_back(page.szUndoFile);
    return rgPaths;
}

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
        // lstat looks at the link itself, where stat would follow it and report its target.
        if (lstat(szPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue; // gone, a link or not a plain file
        // Paths match as exact text, so rgKeep must spell them as szFolder, a slash and the
        // entry's name.
        if (std::find(rgKeep.begin(), rgKeep.end(), szPath) != rgKeep.end())
            continue;
        // Division drops the part day: 47 hours gives 1 and the file stays, 48 gives 2 and it may
        // go; a modification time in the future never reaches the limit.
        const long nAgeDays = long((nNow - st.st_mtime) / SECONDS_PER_DAY);
        if (nAgeDays >= STALE_TEMP_DAYS && unlink(szPath.c_str()) == 0)
            ++nDeleted;
    }
    closedir(pDir);
    return nDeleted;
}
