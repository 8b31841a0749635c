// The string table: every text the user sees, looked up by key. Filled on the main thread at start (the file, the
// built-in entries, the language overlay), sorted, and afterwards only read, from any thread, without a lock.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/Exif/VarStr.h"

// One entry: key and text, both owned.
struct STR_ITEM
{
    VAR_STR key;
    VAR_STR text;
};

class CStringTab
{
public:
    // The first line of every string-table file, exactly.
    static constexpr const wchar_t* HEADER_LINE = L"[StringTab]";
    // A string-table file larger than this is refused rather than read into memory.
    static constexpr size_t MAX_FILE_BYTES = 16u << 20;

    CStringTab() = default;
    ~CStringTab();
    CStringTab(const CStringTab&) = delete;
    CStringTab& operator=(const CStringTab&) = delete;

    // Appends the entries of the file, in file order, without sorting. False (nothing added) when the file does not
    // open, is too large, has fewer than two lines or a first line other than the header.
    bool LoadResFile(const std::wstring& szPath);
    // The same for text already read (the fuzz target and tests feed bytes through here).
    bool LoadFromText(const std::wstring& szText);

    // Appends a copy of key and text; no duplicate check, no sorting. A null or empty key or text adds nothing.
    void AddString(const wchar_t* pszKey, const wchar_t* pszText);
    // Orders the entries by key, comparing wide-character code values (case-sensitive).
    void Sort();

    bool HaveString(const wchar_t* pszKey) const;
    // The text of the key, owned by the table. A missing key gives "Error init string" for "errinit" and an empty
    // text for any other key (never null, so a caller cannot crash on a miss; HaveString tells presence).
    const wchar_t* Str(const wchar_t* pszKey) const;
    const wchar_t* Str(const char* pszKey) const;
    const wchar_t* Str(const std::wstring& szKey) const { return Str(szKey.c_str()); }

    // The entry with the key, or null; sorted order required, like every lookup.
    const STR_ITEM* Find(const wchar_t* pszKey) const;
    size_t GetCount() const { return m_rgItems.size(); }
    STR_ITEM* GetItem(size_t n) const { return m_rgItems[n].get(); }
    void Clear();

    // Matches one line against "key"="text" (quotes around both, no blanks around '=', neither part empty, anything
    // after the closing quote ignored). False for any other line.
    static bool ParseLine(const std::wstring& szLine, std::wstring& szKey, std::wstring& szText);

private:
    std::vector<std::shared_ptr<STR_ITEM>> m_rgItems;
};
