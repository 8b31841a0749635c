// Temp folder, program location and program start for the plug-ins.
#include "Plugins/Shared/PlugInLaunch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Gives the plug-ins a private temp folder, finds the program to run and starts it with
// posix_spawn. The path ReadProgramLocation yields serves as the first argument of LaunchProgram,
// which runs the file of exactly that path. Starts and notices first look for a replacement
// function held in a static; when none is set, the system's own way is used.
extern char** environ;

namespace
{
constexpr size_t LOCATION_LIMIT = 4096;

// The static is built on first use, and the returned reference lets the setter replace it.
PlugInLauncher& Launcher()
{
    static PlugInLauncher fn;
    return fn;
}

PlugInNotice& Notice()
{
    static PlugInNotice fn;
    return fn;
}

bool CanOpenFolder(const char* pszPath)
{
    DIR* pDir = pszPath && *pszPath ? opendir(pszPath) : nullptr;
    if (!pDir)
        return false;
    closedir(pDir);
    return true;
}

std::string HomeFolder()
{
    // The user database comes first; HOME counts only when that has no folder for this user.
    if (const passwd* pw = getpwuid(getuid()))
        if (pw->pw_dir && *pw->pw_dir)
            return pw->pw_dir;
    const char* pszHome = std::getenv("HOME");
    return pszHome ? pszHome : "";
}

int SpawnAndWait(const std::vector<std::string>& rgArgs, bool bWait)
{
    if (rgArgs.empty())
        return -1;
    std::vector<char*> rgArgv;
    for (const std::string& sz : rgArgs)
        rgArgv.push_back(const_cast<char*>(sz.c_str()));
    rgArgv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, rgArgv[0], nullptr, nullptr, rgArgv.data(), environ) != 0)
        return -1;
    if (!bWait)
        return 0;
    int nStatus = 0;
    // A signal can interrupt the wait, which is then taken up again; a child ended by a signal
    // gives -1, as a failed start does.
    while (waitpid(pid, &nStatus, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}
} // namespace

std::string PluginTempBase()
{
    for (const char* pszName : {"TMPDIR", "TMP", "TEMP"})
    {
        const char* pszValue = std::getenv(pszName);
        if (CanOpenFolder(pszValue))
            return pszValue;
    }
    return ".";
}

std::string PluginTempFolder()
{
    const std::string szFolder = PluginTempBase() + "/trevix-plugins-" + std::to_string(getuid());
    // A folder that already exists is no failure here, as the checks below decide whether it is
    // used.
    if (mkdir(szFolder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat st;
    // lstat does not follow a link, so a link in the folder's place is refused; 077 covers the
    // group and other bits, so mode 0750 is refused too.
    if (lstat(szFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return std::string();
    return szFolder;
}

std::string ProgramLocationFile()
{
    const char* pszData = std::getenv("XDG_DATA_HOME");
    const std::string szData = pszData && pszData[0] == '/' ? std::string(pszData) : HomeFolder() + "/.local/share";
    return szData + "/Trevix/global.cfg";
}

PROGRAM_LOCATION ReadProgramLocation(std::string* pszProgram)
{
    FILE* pFile = std::fopen(ProgramLocationFile().c_str(), "rb");
    if (!pFile)
        return PROGRAM_LOCATION::Missing;
    // One byte over the limit is asked for, so a file of 4097 bytes or more shows as too long
    // while 4096 still passes.
    std::string sz(LOCATION_LIMIT + 1, '\0');
    sz.resize(std::fread(&sz[0], 1, sz.size(), pFile));
    std::fclose(pFile);
    if (sz.size() > LOCATION_LIMIT)
        return PROGRAM_LOCATION::Unusable;
    if (!sz.empty() && sz.back() == '\n')
        sz.pop_back();
    struct stat st;
    if (sz.empty() || sz[0] != '/' || sz.find('\0') != std::string::npos || stat(sz.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode) || access(sz.c_str(), X_OK) != 0)
        return PROGRAM_LOCATION::Unusable;
    *pszProgram = sz;
    return PROGRAM_LOCATION::Ok;
}

int LaunchProgram(const std::vector<std::string>& rgArgs, bool bWait)
{
    return Launcher() ? Launcher()(rgArgs, bWait) : SpawnAndWait(rgArgs, bWait);
}

void ShowPlugInNotice(const std::string& szHeader, const std::string& szText)
{
    if (Notice())
        Notice()(szHeader, szText);
    else
        std::fprintf(stderr, "%s: %s\n", szHeader.c_str(), szText.c_str());
}

void SetPlugInLauncher(PlugInLauncher fn)
{
    Launcher() = std::move(fn);
}

void SetPlugInNotice(PlugInNotice fn)
{
    Notice() = std::move(fn);
}
