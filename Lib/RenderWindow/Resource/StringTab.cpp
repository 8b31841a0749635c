// String table: file loading, sorting and the binary-search lookup.
#include "Lib/RenderWindow/Resource/StringTab.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "Lib/RenderWindow/Resource/TextFileDecode.h"

namespace
{
// Turns a text file of quoted key and text pairs into entries and looks texts up by key. Loading
// checks the header line, parses the remaining lines and appends the pairs to the shared item list
// in file order. Lookup is a binary search over that same list, so Sort must run after the last
// addition and before the first search. The string getters build on that search and replace a miss
// with a constant text, so callers get no null pointer.
constexpr const wchar_t* ERRINIT_KEY = L"errinit";
// What a missing "errinit" shows: the table never loaded, so no other text can be trusted.
constexpr const wchar_t* ERRINIT_FALLBACK = L"Error init string";
constexpr const wchar_t* EMPTY_TEXT = L"";

int CompareKeys(const wchar_t* a, const wchar_t* b)
{
    // Code-value order, so "A" sorts before "a" whatever the locale.
    while (*a && *a == *b)
    {
        ++a;
        ++b;
    }
    // At the end of a shared prefix the terminator takes part as 0, so "ab" sorts before "abc".
    const uint32_t ca = static_cast<uint32_t>(*a);
    const uint32_t cb = static_cast<uint32_t>(*b);
    return ca < cb ? -1 : (ca > cb ? 1 : 0);
}

// Reads one quoted, non-empty run starting at i (which must hold '"'); i ends after the closing quote.
bool ReadQuoted(const std::wstring& sz, size_t& i, std::wstring& szOut)
{
    if (i >= sz.size() || sz[i] != L'"')
        return false;
    const size_t nEnd = sz.find(L'"', i + 1);
    // An empty run is refused as well: its closing quote stands directly at i + 1.
    if (nEnd == std::wstring::npos || nEnd == i + 1)
        return false;
    szOut.assign(sz, i + 1, nEnd - i - 1);
    i = nEnd + 1;
    return true;
}
} // namespace

CStringTab::~CStringTab()
{
    Clear();
}

void CStringTab::Clear()
{
    // Released from the last entry to the first.
    while (!m_rgItems.empty())
        m_rgItems.pop_back();
}

// For "a"="b" the key ends with i at 3, the equals sign moves it to 4, and the text is read from
// there. A blank around the sign fails the line; characters after the last quote are ignored.
bool CStringTab::ParseLine(const std::wstring& szLine, std::wstring& szKey, std::wstring& szText)
{
    size_t i = 0;
    if (!ReadQuoted(szLine, i, szKey))
        return false;
    if (i >= szLine.size() || szLine[i] != L'=')
        return false;
    ++i;
    return ReadQuoted(szLine, i, szText);
}

bool CStringTab::LoadResFile(const std::wstring& szPath)
{
    std::wstring szText;
    if (!ReadTextFile(szPath, MAX_FILE_BYTES, szText))
        return false;
    return LoadFromText(szText);
}

// Existing entries stay, since new ones are appended. Lines that do not parse are skipped, so true
// means the header matched, not that anything was added.
bool CStringTab::LoadFromText(const std::wstring& szText)
{
    const std::vector<std::wstring> rgLines = SplitTextLines(szText);
    if (rgLines.size() < 2 || rgLines[0] != HEADER_LINE)
        return false;
    std::wstring szKey;
    std::wstring szValue;
    for (size_t n = 1; n < rgLines.size(); ++n)
        if (ParseLine(rgLines[n], szKey, szValue))
            AddString(szKey.c_str(), szValue.c_str());
    return true;
}

void CStringTab::AddString(const wchar_t* pszKey, const wchar_t* pszText)
{
    if (!pszKey || !*pszKey || !pszText || !*pszText)
        return;
    auto pItem = std::make_shared<STR_ITEM>();
    pItem->key = pszKey;
    pItem->text = pszText;
    m_rgItems.push_back(std::move(pItem));
}

void CStringTab::Sort()
{
    std::stable_sort(m_rgItems.begin(), m_rgItems.end(),
                     [](const std::shared_ptr<STR_ITEM>& a, const std::shared_ptr<STR_ITEM>& b) {
                         return CompareKeys(a->key.m_pStr, b->key.m_pStr) < 0;
                     });
}

const STR_ITEM* CStringTab::Find(const wchar_t* pszKey) const
{
    if (!pszKey)
        return nullptr;
    int nLow = 0;
    // Signed bounds matter: an empty table gives -1 and skips the loop, and a miss below entry 0
    // ends it the same way.
    int nHigh = static_cast<int>(m_rgItems.size()) - 1;
    while (nLow <= nHigh)
    {
        const int nMid = (nLow + nHigh) / 2;
        const STR_ITEM* pItem = m_rgItems[nMid].get();
        const int nCmp = CompareKeys(pItem->key.m_pStr, pszKey);
        if (nCmp == 0)
            return pItem;
        if (nCmp < 0)
            nLow = nMid + 1;
        else
            nHigh = nMid - 1;
    }
    return nullptr;
}

bool CStringTab::HaveString(const wchar_t* pszKey) const
{
    return Find(pszKey) != nullptr;
}

const wchar_t* CStringTab::Str(const wchar_t* pszKey) const
{
    if (const STR_ITEM* pItem = Find(pszKey))
        return pItem->text.m_pStr;
    // Checked after the search, so a loaded "errinit" text wins over the built-in one.
    if (pszKey && std::wcscmp(pszKey, ERRINIT_KEY) == 0)
        return ERRINIT_FALLBACK;
    return EMPTY_TEXT;
}

const wchar_t* CStringTab::Str(const char* pszKey) const
{
    if (!pszKey)
        return EMPTY_TEXT;
    // Keys are ASCII; each byte widens to one character.
    std::wstring szKey(pszKey, pszKey + std::strlen(pszKey));
    // The result points into an entry or a constant, not into szKey, so it outlives this local.
    return Str(szKey.c_str());
}
