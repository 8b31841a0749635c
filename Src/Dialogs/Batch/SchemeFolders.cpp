// The scheme folders and their listing.
#include "Src/Dialogs/Batch/SchemeFolders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Src/Settings/GlobalData.h"

namespace
{
const wchar_t* const SCHEME_FOLDER = L"Schemes";

std::wstring WithoutTrailingSlash(std::wstring sz)
{
    // Stopping at one character keeps a lone "/" intact, while "/a//" becomes "/a".
    while (sz.size() > 1 && sz.back() == L'/')
        sz.pop_back();
    return sz;
}

// The schemes of one folder, sorted by name.
void ListFolder(const std::wstring& szFolder, std::vector<SCHEME_FILE>& rgOut)
{
    namespace fs = std::filesystem;
    std::string szNarrow;
    if (szFolder.empty() || !WideToMultiByte(szFolder.c_str(), szNarrow))
        return;
    std::vector<SCHEME_FILE> rg;
    std::error_code ec;
    const std::wstring szExtension(SCHEME_FILE_EXTENSION);
    // With the error_code overloads, a folder that cannot be opened or read further ends the loop
    // instead of throwing; schemes found up to then are kept.
    for (fs::directory_iterator it(szNarrow, ec), end; !ec && it != end; it.increment(ec))
    {
        // A separate code keeps an entry whose type cannot be read from ending the whole loop
        // through ec.
        std::error_code ecType;
        if (!it->is_regular_file(ecType))
            continue;
        std::wstring szFile;
        // The length test comes before the subtraction, which would otherwise wrap. It also skips
        // a file named just ".ovscm"; "a.ovscm" has 7 characters, is compared from index 1 and is
        // listed as "a".
        if (!MultiByteToWide(it->path().filename().c_str(), szFile) || szFile.size() <= szExtension.size() ||
            szFile.compare(szFile.size() - szExtension.size(), szExtension.size(), szExtension) != 0)
            continue;
        rg.push_back({szFile.substr(0, szFile.size() - szExtension.size()), szFolder + L"/" + szFile});
    }
    // Names compare by character value, so "B" sorts before "a". Only this folder's rows are
    // sorted, then appended, which preserves the folder order.
    std::sort(rg.begin(), rg.end(), [](const SCHEME_FILE& a, const SCHEME_FILE& b) { return a.szName < b.szName; });
    rgOut.insert(rgOut.end(), rg.begin(), rg.end());
}
} // namespace

std::wstring GetUserSchemeFolder()
{
    const std::wstring szData(g_Data.m_szUserData);
    // Without this test an empty data folder would yield "/Schemes" at the file system root.
    return szData.empty() ? std::wstring() : WithoutTrailingSlash(szData) + L"/" + SCHEME_FOLDER;
}

std::wstring GetProgramSchemeFolder()
{
    return WithoutTrailingSlash(g_App.m_BasicRes.GetSchemePath(L""));
}

std::vector<std::wstring> GetSchemeFolders()
{
    std::vector<std::wstring> rg;
    for (const std::wstring& szFolder : {GetProgramSchemeFolder(), GetUserSchemeFolder()})
        if (!szFolder.empty())
            rg.push_back(szFolder);
    return rg;
}

bool ShareSchemeFoldersWithRunner()
{
    // All paths are converted before the runner is given any, so a failure halfway changes nothing
    // there.
    std::vector<std::string> rgNarrow;
    for (const std::wstring& szFolder : GetSchemeFolders())
    {
        std::string sz;
        if (!WideToMultiByte(szFolder.c_str(), sz))
            return false;
        rgNarrow.push_back(sz);
    }
    SetNestedSchemeFolders(rgNarrow);
    return true;
}

std::vector<SCHEME_FILE> ListSchemeFiles()
{
    std::vector<SCHEME_FILE> rg;
    // A name present in both folders gives two rows, told apart by szPath.
    for (const std::wstring& szFolder : GetSchemeFolders())
        ListFolder(szFolder, rg);
    return rg;
}
