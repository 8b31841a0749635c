// CFolderHistory: the folder page's back / forward history of visited folders, oldest first, with the index of the
// current entry (-1 while empty). Entries are compared as exact texts. Main thread.
#pragma once

#include <string>
#include <vector>

class CFolderHistory
{
public:
    // An entry holds at most this many characters (a longer path is cut).
    static constexpr size_t ENTRY_MAX = 2047;

    // Records that the folder was opened. A step back (the path is the entry before the current one) or forward
    // (the entry after it) only moves the current index; the current entry itself adds nothing; the last entry
    // makes the last index current. Otherwise the entries after the current one are dropped and the path is
    // appended as the new current entry.
    void Visit(const std::wstring& szPath);
    // Empties the history (current index -1).
    void Clear();

    bool CanGoBack() const { return m_nCurrent > 0; }
    bool CanGoForward() const { return m_nCurrent != -1 && size_t(m_nCurrent) + 1 < m_rgEntries.size(); }
    // The entry a back or forward step opens; empty when there is none.
    std::wstring BackTarget() const;
    std::wstring ForwardTarget() const;

    int GetCurrentIndex() const { return m_nCurrent; }
    const std::vector<std::wstring>& GetEntries() const { return m_rgEntries; }

private:
    std::vector<std::wstring> m_rgEntries;
    int m_nCurrent = -1;
};
