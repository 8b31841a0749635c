// The settings store behind the resource code's profile interface.
#include "Src/Trevix/SettingsProfileStore.h"

#include "Src/Settings/GlobalData.h"

// Passes the resource code's profile reads and writes to the settings object held by reference,
// converting the text between std::wstring and wxString. A null default or value goes on as an
// empty string.
bool CSettingsProfileStore::GetProfileString(const wchar_t* pszSection, const wchar_t* pszKey,
                                             const wchar_t* pszDefault, std::wstring& szOut, bool bPerUser)
{
    // Starts from the caller's text, which therefore comes back if the lookup leaves szValue
    // alone.
    wxString szValue(szOut);
    const bool bFound = m_data.GetProfileString(pszSection, pszKey, pszDefault ? pszDefault : L"", szValue, bPerUser);
    szOut = szValue.ToStdWstring();
    return bFound;
}

bool CSettingsProfileStore::WriteProfileString(const wchar_t* pszSection, const wchar_t* pszKey,
                                               const wchar_t* pszValue, bool bPerUser)
{
    return m_data.WriteProfileString(pszSection, pszKey, pszValue ? pszValue : L"", bPerUser);
}
