// VAR_STR: one owned wide-character text, unset (null) until assigned. It cannot be copied as an object; a value
// is copied by assigning its text.
#pragma once

struct VAR_STR
{
    wchar_t* m_pStr = nullptr; // NUL-terminated, owned (array new); null when unset

    VAR_STR() = default;
    ~VAR_STR() { Free(); }
    VAR_STR(const VAR_STR&) = delete;
    VAR_STR& operator=(const VAR_STR&) = delete;

    // Replaces the text with a copy of pszText; null leaves the text unset. Assigning the held text is safe.
    VAR_STR& operator=(const wchar_t* pszText);
    // True when set and not empty.
    bool IsValid() const { return m_pStr && m_pStr[0] != 0; }
    void Free();
};
