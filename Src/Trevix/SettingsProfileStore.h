// CSettingsProfileStore: the settings store g_Data as the resource code's profile store (the interface language
// is read and stored through it). Main thread.
#pragma once

#include "Lib/RenderWindow/Resource/ProfileStore.h"

class CGlobalData;

class CSettingsProfileStore : public IProfileStore
{
public:
    explicit CSettingsProfileStore(CGlobalData& data) : m_data(data) {}

    bool GetProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszDefault,
                          std::wstring& szOut, bool bPerUser) override;
    bool WriteProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszValue,
                            bool bPerUser) override;

private:
    CGlobalData& m_data;
};
