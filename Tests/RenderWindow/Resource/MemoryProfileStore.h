// An in-memory settings store for the resource tests: per-user and machine-wide values by section and key, and a
// switch that makes writes fail.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "Lib/RenderWindow/Resource/ProfileStore.h"

class CMemoryProfileStore : public IProfileStore
{
public:
    using KEY = std::pair<std::wstring, std::wstring>;
    std::map<KEY, std::wstring> m_mapUser;
    std::map<KEY, std::wstring> m_mapMachine;
    bool m_bFailWrites = false;
    // When set, a write stores this instead of the value (a store that does not keep what it was given).
    const wchar_t* m_pszWriteInstead = nullptr;

    bool GetProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszDefault,
                          std::wstring& szOut, bool bPerUser) override
    {
        if (pszDefault && *pszDefault)
            szOut = pszDefault;
        const auto& map = bPerUser ? m_mapUser : m_mapMachine;
        auto it = map.find(KEY(pszSection, pszKey));
        if (it == map.end())
            return false;
        szOut = it->second;
        return true;
    }
    bool WriteProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszValue,
                            bool bPerUser) override
    {
        if (m_bFailWrites)
            return false;
        (bPerUser ? m_mapUser : m_mapMachine)[KEY(pszSection, pszKey)] = m_pszWriteInstead ? m_pszWriteInstead
                                                                                             : pszValue;
        return true;
    }
};
