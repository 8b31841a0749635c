// Finding and removing the temp files a killed save left beside a user's file.
#include "Lib/ImageCore/SaveLeftovers.h"

#include <cctype>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const SAVE_TEMP_PREFIX = ".trevix-save-";
const char* const SAVE_BACK_PREFIX = ".trevix-back-";

namespace
{
// mkstemp replaces six X with letters and digits.
constexpr size_t TEMP_LETTERS = 6;

const time_t g_tProgramStart = std::time(nullptr);

// The name is the prefix, six letters or digits, then the end or (when an extension may follow) a dot and an
// extension without another dot.
bool MatchesTemp(const std::string& szName, const char* pszPrefix, bool bExtension)
{
    const size_t nPrefix = std::strlen(pszPrefix);
    if (szName.compare(0, nPrefix, pszPrefix) != 0 || szName.size() < nPrefix + TEMP_LETTERS)
        return false;
    for (size_t i = nPrefix; i < nPrefix + TEMP_LETTERS; ++i)
        if (!std::isalnum(static_cast<unsigned char>(szName[i])))
            return false;
    const std::string szRest = szName.substr(nPrefix + TEMP_LETTERS);
    if (szRest.empty())
        return true;
    return bExtension && szRest.size() > 1 && szRest[0] == '.' && szRest.find('.', 1) == std::string::npos;
}
} // namespace

time_t ProgramStartTime()
{
    return g_tProgramStart;
}

bool IsSaveLeftoverName(const std::string& szName)
{
    return MatchesTemp(szName, SAVE_TEMP_PREFIX, false) || MatchesTemp(szName, SAVE_BACK_PREFIX, true);
}

int RemoveSaveLeftovers(const std::string& szFolder, time_t tBefore)
{
    const int fdFolder = open(szFolder.empty() ? "." : szFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder < 0)
        return 0;
    DIR* pDir = fdopendir(fdFolder);
    if (!pDir)
    {
        close(fdFolder);
        return 0;
    }
    int nRemoved = 0;
    while (const dirent* pEntry = readdir(pDir))
    {
        const std::string szName(pEntry->d_name);
        if (!IsSaveLeftoverName(szName))
            continue;
        // Judged by the entry itself, never through a link, and relative to the opened folder, so a folder renamed
        // meanwhile cannot send the removal elsewhere.
        struct stat st;
        if (fstatat(fdFolder, szName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || st.st_mtime >= tBefore)
            continue;
        if (unlinkat(fdFolder, szName.c_str(), 0) == 0)
            ++nRemoved;
    }
    closedir(pDir); // closes fdFolder too
    return nRemoved;
}
