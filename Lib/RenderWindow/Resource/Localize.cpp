// Language files: listing, choosing and overlaying them on the string table.
#include "Lib/RenderWindow/Resource/Localize.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/ProfileStore.h"
#include "Lib/RenderWindow/Resource/StringTab.h"

namespace
{
constexpr const char* LANGUAGE_EXTENSION = ".txt";

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

bool EndsWith(const std::string& sz, const char* pszEnd)
{
    const size_t n = std::strlen(pszEnd);
    return sz.size() > n && sz.compare(sz.size() - n, n, pszEnd) == 0;
}
} // namespace

void CLocalize::SetTarget(CStringTab* pTable, const std::wstring& szResFolder)
{
    m_pTable = pTable;
    m_szResFolder = szResFolder;
    m_bHasResFolder = true;
}

CStringTab& CLocalize::Table() const
{
    return m_pTable ? *m_pTable : g_App.m_StringTab;
}

std::wstring CLocalize::LanguageFolder() const
{
    // Always the program's own basic folder, whatever colour scheme is in use.
    return (m_bHasResFolder ? m_szResFolder : g_App.m_szResFolder) + L"basic/Localize/";
}

void CLocalize::Tell(const wchar_t* pszText) const
{
    if (m_notice)
        m_notice(pszText);
}

bool CLocalize::TryTranslate()
{
    m_szLanguage.clear();
    if (m_pStore)
    {
        std::wstring szValue;
        if (m_pStore->GetProfileString(SETTINGS_SECTION, SETTINGS_KEY, L"", szValue, true) ||
            m_pStore->GetProfileString(SETTINGS_SECTION, SETTINGS_KEY, L"", szValue, false))
            m_szLanguage = szValue;
    }
    EnumAllFiles();
    if (m_szLanguage.empty())
        return true;
    for (const LOCALIZE_FILE& file : m_rgFiles)
        if (EqualsIgnoringCase(file.szName, m_szLanguage))
            return ReplaceWithFile(file.szPath.c_str());
    // The stored choice has no file: forgotten for this run, the setting itself stays.
    m_szLanguage.clear();
    return true;
}

void CLocalize::EnumAllFiles()
{
    const std::wstring szFolder = LanguageFolder();
    std::string szFolderMb;
    if (!WideToMultiByte(szFolder.c_str(), szFolderMb))
        return;
    DIR* pDir = opendir(szFolderMb.c_str());
    if (!pDir)
        return;
    std::vector<LOCALIZE_FILE> rgFound;
    while (const dirent* pEntry = readdir(pDir))
    {
        const std::string szName(pEntry->d_name);
        if (szName.empty() || szName[0] == '.' || !EndsWith(szName, LANGUAGE_EXTENSION))
            continue;
        const std::string szPathMb = szFolderMb + szName;
        struct stat st;
        // lstat: a symbolic link is skipped, never followed.
        if (lstat(szPathMb.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        LOCALIZE_FILE file;
        std::wstring szWideName;
        if (!MultiByteToWide(szName.c_str(), szWideName))
            continue;
        file.szPath = szFolder + szWideName;
        file.szName = szWideName.substr(0, szWideName.size() - std::strlen(LANGUAGE_EXTENSION));
        // A cut path would name another file, so an over-long entry is left out rather than cut.
        if (file.szPath.size() > LOCALIZE_FILE::MAX_PATH_CHARS || file.szName.size() > LOCALIZE_FILE::MAX_NAME_CHARS)
            continue;
        rgFound.push_back(std::move(file));
    }
    closedir(pDir);
    // The listing order of the folder is arbitrary on this system; the language menu shows them by name.
    std::sort(rgFound.begin(), rgFound.end(),
              [](const LOCALIZE_FILE& a, const LOCALIZE_FILE& b) { return a.szName < b.szName; });
    m_rgFiles.insert(m_rgFiles.end(), rgFound.begin(), rgFound.end());
}

bool CLocalize::ReplaceWithFile(const wchar_t* pszPath)
{
    if (!pszPath)
        return false;
    CStringTab language;
    if (!language.LoadResFile(pszPath))
        return false;
    language.Sort();
    CStringTab& table = Table();
    for (size_t n = 0; n < table.GetCount(); ++n)
    {
        STR_ITEM* pItem = table.GetItem(n);
        if (!pItem->key.IsValid())
            continue;
        if (const STR_ITEM* pOver = language.Find(pItem->key.m_pStr))
            pItem->text = pOver->text.m_pStr;
    }
    return true;
}

void CLocalize::ChangeLanguage(const wchar_t* pszName)
{
    m_szLanguage = pszName ? pszName : L"";
    if (!m_pStore || !m_pStore->WriteProfileString(SETTINGS_SECTION, SETTINGS_KEY, m_szLanguage.c_str(), true))
    {
        Tell(Table().Str("unexpect"));
        return;
    }
    std::wstring szBack;
    const bool bRead = m_pStore->GetProfileString(SETTINGS_SECTION, SETTINGS_KEY, L"", szBack, true);
    // An empty choice reads back as a missing or empty value; both mean the built-in texts.
    if ((bRead || m_szLanguage.empty()) && EqualsIgnoringCase(szBack, m_szLanguage))
        Tell(Table().Str("restartTosee"));
    else
        Tell(Table().Str("unexpect"));
}
