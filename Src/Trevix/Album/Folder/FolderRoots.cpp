// The folder trees' roots and the mount roots.
#include "Src/Trevix/Album/Folder/FolderRoots.h"

#include "Src/Trevix/Album/Folder/FolderNameText.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The password entry's name and home folder of the current user; empty texts when there is none.
void CurrentUser(std::string* pszName, std::string* pszHome)
{
    pszName->clear();
    pszHome->clear();
    long nSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> rgBuffer(nSize > 0 ? size_t(nSize) : 16384);
    passwd pw;
    passwd* pResult = nullptr;
    if (getpwuid_r(getuid(), &pw, rgBuffer.data(), rgBuffer.size(), &pResult) == 0 && pResult)
    {
        *pszName = pw.pw_name ? pw.pw_name : "";
        *pszHome = pw.pw_dir ? pw.pw_dir : "";
    }
}

std::wstring WithOneSlash(std::string szPath)
{
    while (!szPath.empty() && szPath.back() == '/')
        szPath.pop_back();
    return WideFromFileName(szPath) + L"/";
}

bool IsFolder(const std::wstring& szPath)
{
    struct stat st;
    return stat(FileNameFromWide(szPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

std::vector<std::wstring> MountRootFolders(const std::wstring& szUser)
{
    return {L"/media/" + szUser + L"/", L"/run/media/" + szUser + L"/", L"/mnt/"};
}

std::vector<std::wstring> DefaultRootFolders()
{
    std::string szUser, szHome;
    CurrentUser(&szUser, &szHome);
    // The environment's home wins, as everywhere else in the program (tests and sandboxes point it elsewhere).
    if (const char* pszHome = std::getenv("HOME"); pszHome && *pszHome)
        szHome = pszHome;
    const std::vector<std::wstring> rgMounts = MountRootFolders(WideFromFileName(szUser));
    std::wstring szVolumes = rgMounts.front();
    for (const std::wstring& szRoot : rgMounts)
        if (IsFolder(szRoot))
        {
            szVolumes = szRoot;
            break;
        }
    return {WithOneSlash(szHome), szVolumes};
}

const std::vector<std::wstring>& RootFolderPaths()
{
    static const std::vector<std::wstring> s_rgRoots = DefaultRootFolders();
    return s_rgRoots;
}
