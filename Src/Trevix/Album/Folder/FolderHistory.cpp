// The folder page's history of visited folders.
#include "Src/Trevix/Album/Folder/FolderHistory.h"

void CFolderHistory::Visit(const std::wstring& szGiven)
{
    // Cut before any comparison, because the stored entries are cut too and a longer path would
    // never match its own entry.
    const std::wstring szPath = szGiven.substr(0, ENTRY_MAX);
    if (m_nCurrent >= 0)
    {
        const size_t nCurrent = size_t(m_nCurrent);
        // Back is tried before forward: in A, B, A with B current, visiting A selects index 0.
        if (nCurrent > 0 && m_rgEntries[nCurrent - 1] == szPath)
        {
            m_nCurrent--;
            return;
        }
        if (nCurrent + 1 < m_rgEntries.size() && m_rgEntries[nCurrent + 1] == szPath)
        {
            m_nCurrent++;
            return;
        }
        if (!m_rgEntries.empty())
        {
            if (m_rgEntries[nCurrent] == szPath)
                return;
            if (m_rgEntries.back() == szPath)
            {
                m_nCurrent = int(m_rgEntries.size()) - 1;
                return;
            }
        }
        // With A, B, C, D and B current, visiting E leaves A, B, E with index 2, while visiting D
        // returned above with index 3 and kept every entry.
        m_rgEntries.resize(nCurrent + 1);
    }
    m_rgEntries.push_back(szPath);
    m_nCurrent = int(m_rgEntries.size()) - 1;
}

void CFolderHistory::Clear()
{
    m_rgEntries.clear();
    m_nCurrent = -1;
}

std::wstring CFolderHistory::BackTarget() const
{
    return CanGoBack() ? m_rgEntries[size_t(m_nCurrent) - 1] : std::wstring();
}

std::wstring CFolderHistory::ForwardTarget() const
{
    return CanGoForward() ? m_rgEntries[size_t(m_nCurrent) + 1] : std::wstring();
}
