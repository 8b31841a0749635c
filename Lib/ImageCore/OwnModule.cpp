// Finding and loading the program's own modules.
#include "Lib/ImageCore/OwnModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

std::string PathBesideProgram(const char* pszFile)
{
    char szExe[PATH_MAX];
    // readlink adds no terminator, so the returned length bounds the string built below.
    const ssize_t n = readlink("/proc/self/exe", szExe, sizeof(szExe) - 1);
    if (n <= 0 || !pszFile)
        return {};
    const std::string szPath(szExe, static_cast<size_t>(n));
    const size_t nSlash = szPath.rfind('/');
    if (nSlash == std::string::npos)
        return {};
    // The slash stays: /opt/x/prog with m.so gives /opt/x/m.so.
    return szPath.substr(0, nSlash + 1) + pszFile;
}

void* LoadOwnModuleSymbol(const std::string& szPath, const char* pszSymbol)
{
    if (szPath.find('/') == std::string::npos || !pszSymbol)
        return nullptr;
    // RTLD_NOW makes an unresolved function fail here, not at its first call.
    void* pModule = dlopen(szPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!pModule)
        return nullptr;
    void* pSymbol = dlsym(pModule, pszSymbol);
    // On success the handle stays open, since closing it could unmap the returned symbol.
    if (!pSymbol)
        dlclose(pModule);
    return pSymbol;
}
