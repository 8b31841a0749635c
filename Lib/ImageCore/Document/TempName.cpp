// The default temp-file namer: a private per-run folder and names with seconds and a counter.
#include "Lib/ImageCore/Document/TempName.h"

#include "Lib/ImageCore/Meta/MbText.h"

#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Hands out unique file names in a private folder, opens files without following a link in the
// last path component, and deletes the registered names on request. The free functions pick the
// current namer under g_csTemp and release the lock before calling it, because the default namer
// takes the same non-recursive mutex itself. That mutex guards the namer pointer, the folder, the
// list and the counter. Only the default namer adds to the list, so names made by an installed one
// are not deleted here.
std::mutex g_csTemp;
ITempFileNamer* g_pNamer = nullptr;
std::wstring g_szFolder;
std::vector<std::wstring> g_rgFiles;
unsigned g_nCounter = 0;

std::wstring Widen(const std::string& sz)
{
    std::wstring szOut;
    MultiByteToWide(sz.c_str(), szOut);
    return szOut;
}

std::string Narrow(const std::wstring& sz)
{
    std::string szOut;
    WideToMultiByte(sz.c_str(), szOut);
    return szOut;
}

// Under g_csTemp: the private folder, made on first use.
const std::wstring& FolderLocked()
{
    // When mkdtemp fails the folder stays empty, so the next call tries again; once made, the
    // folder is kept for the rest of the run.
    if (g_szFolder.empty())
    {
        const char* pszBase = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp overwrites the six X characters in place, hence
        // the writable string.
        std::string szTemplate = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/trevix-XXXXXX";
        if (mkdtemp(&szTemplate[0]))
            g_szFolder = Widen(szTemplate);
    }
    return g_szFolder;
}

class CDefaultNamer : public ITempFileNamer
{
public:
    bool GetTempFileName(wchar_t* pszOut, int nOutLen, const wchar_t* pszPrefix) override
    {
        if (!pszOut || nOutLen <= 0)
            return false;
        pszOut[0] = 0;
        std::lock_guard<std::mutex> lock(g_csTemp);
        const std::wstring& szFolder = FolderLocked();
        if (szFolder.empty())
            return false;
        // The counter keeps two names asked for within one second apart.
        wchar_t szName[64];
        // With prefix "undo", time 1700000000 and counter 3, the name is "undo1700000000_3.ovtmp".
        std::swprintf(szName, 64, L"%ls%lld_%u.ovtmp", pszPrefix ? pszPrefix : L"", (long long)std::time(nullptr),
                      g_nCounter);
        const std::wstring szPath = szFolder + L"/" + szName;
        // The extra 1 is the terminator: a path of 40 characters needs nOutLen of at least 41. On
        // refusal pszOut stays the empty string set above, and neither counter nor list changes.
        if (szPath.size() + 1 > size_t(nOutLen))
            return false;
        ++g_nCounter;
        std::wcscpy(pszOut, szPath.c_str());
        g_rgFiles.push_back(szPath);
        return true;
    }

    std::wstring GetFolder() override
    {
        std::lock_guard<std::mutex> lock(g_csTemp);
        return FolderLocked();
    }
};

CDefaultNamer g_defaultNamer;

ITempFileNamer* CurrentNamer()
{
    std::lock_guard<std::mutex> lock(g_csTemp);
    return g_pNamer ? g_pNamer : &g_defaultNamer;
}

// A descriptor opened with the flags into a stdio stream; the descriptor is closed when fdopen fails.
FILE* OpenStream(const wchar_t* pszPath, int nFlags, const char* pszMode)
{
    if (!pszPath || !*pszPath)
        return nullptr;
    const std::string szPath = Narrow(pszPath);
    if (szPath.empty())
        return nullptr;
    // The mode 0600 matters only when the flags include O_CREAT.
    const int fd = open(szPath.c_str(), nFlags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // The check runs on the open descriptor, not the path, so it describes the very file that was
    // opened even if the path changes meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return nullptr;
    }
    FILE* pFile = fdopen(fd, pszMode);
    // On success the stream owns the descriptor and fclose closes it, so it is closed here only on
    // failure.
    if (!pFile)
        close(fd);
    return pFile;
}
} // namespace

void SetTempFileNamer(ITempFileNamer* pNamer)
{
    std::lock_guard<std::mutex> lock(g_csTemp);
    g_pNamer = pNamer;
}

bool GetTempFileName(wchar_t* pszOut, int nOutLen, const wchar_t* pszPrefix)
{
    return CurrentNamer()->GetTempFileName(pszOut, nOutLen, pszPrefix);
}

std::wstring TempFolder()
{
    return CurrentNamer()->GetFolder();
}

bool IsInsideTempFolder(const wchar_t* pszPath)
{
    const std::wstring szFolder = TempFolder();
    if (!pszPath || szFolder.empty())
        return false;
    const std::wstring szPath(pszPath);
    // For the folder "/tmp/trevix-abc123" (18 characters), "/tmp/trevix-abc123/a" passes, while
    // "/tmp/trevix-abc1234/a" fails because character 18 is "4" and not "/". The size test also
    // rejects the folder itself, with or without a trailing slash.
    if (szPath.size() <= szFolder.size() + 1 || szPath.compare(0, szFolder.size(), szFolder) != 0 ||
        szPath[szFolder.size()] != L'/')
        return false;
    const std::wstring szName = szPath.substr(szFolder.size() + 1);
    return szName.find(L'/') == std::wstring::npos && szName != L"." && szName != L"..";
}

FILE* CreateTempFileExclusive(const wchar_t* pszPath)
{
    return OpenStream(pszPath, O_RDWR | O_CREAT | O_EXCL, "w+b");
}

FILE* OpenTempFileNoFollow(const wchar_t* pszPath, bool bWrite)
{
    return OpenStream(pszPath, bWrite ? O_RDWR : O_RDONLY, bWrite ? "r+b" : "rb");
}

std::wstring DefaultTempFolder()
{
    std::lock_guard<std::mutex> lock(g_csTemp);
    return FolderLocked();
}

std::vector<std::wstring> RegisteredTempFiles()
{
    std::lock_guard<std::mutex> lock(g_csTemp);
    return g_rgFiles;
}

void DeleteRegisteredTempFiles()
{
    std::lock_guard<std::mutex> lock(g_csTemp);
    // The lock is held until the list is cleared, so no name can be registered in between and
    // forgotten undeleted. A name whose file was never created just makes unlink fail, which is
    // ignored.
    for (const std::wstring& szFile : g_rgFiles)
        unlink(Narrow(szFile).c_str());
    g_rgFiles.clear();
}
