// What the resource code needs of the settings store: string values by section and key, per user or machine-wide.
// The program's settings store implements it; tests use an in-memory one.
#pragma once

#include <string>

class IProfileStore
{
public:
    virtual ~IProfileStore() = default;
    // Copies a non-empty default into szOut first; true (szOut set) when the value exists in the per-user
    // (bPerUser) or machine-wide file, false (szOut as after the default step) when the section or key is missing.
    virtual bool GetProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszDefault,
                                  std::wstring& szOut, bool bPerUser) = 0;
    // False when the write fails.
    virtual bool WriteProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszValue,
                                    bool bPerUser) = 0;
};
