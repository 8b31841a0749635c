// The posted-message record of the sprite harness.
#include "Tests/Support/MessageTap.h"

#include <algorithm>
#include <iterator>

// Keeps a growing list of posted messages behind one mutex. Record appends copies, and the readers
// filter under the same lock and return their own vectors, so a result stays valid while other
// threads go on posting. Two separate calls, such as Count and then All, may see different states.
void CMessageTap::Record(const SPRITE_MES& mes)
{
    std::lock_guard<std::mutex> lock(m_cs);
    m_rgMes.push_back(mes);
}

void CMessageTap::Clear()
{
    std::lock_guard<std::mutex> lock(m_cs);
    m_rgMes.clear();
}

std::vector<SPRITE_MES> CMessageTap::All() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    // The copy is made before the lock is released, as the return value is built before locals are
    // destroyed.
    return m_rgMes;
}

std::vector<SPRITE_MES> CMessageTap::WithId(uint32_t nMessage) const
{
    std::lock_guard<std::mutex> lock(m_cs);
    std::vector<SPRITE_MES> rg;
    std::copy_if(m_rgMes.begin(), m_rgMes.end(), std::back_inserter(rg),
                 [&](const SPRITE_MES& m) { return m.nMessage == nMessage; });
    return rg;
}

// Compares the address only and never dereferences it, so it also works for a target that has
// since been deleted.
std::vector<SPRITE_MES> CMessageTap::To(const CMessageSprite* pTo) const
{
    std::lock_guard<std::mutex> lock(m_cs);
    std::vector<SPRITE_MES> rg;
    std::copy_if(m_rgMes.begin(), m_rgMes.end(), std::back_inserter(rg),
                 [&](const SPRITE_MES& m) { return m.pTo == pTo; });
    return rg;
}

std::vector<SPRITE_MES> CMessageTap::To(const CMessageSprite* pTo, uint32_t nMessage) const
{
    std::lock_guard<std::mutex> lock(m_cs);
    std::vector<SPRITE_MES> rg;
    std::copy_if(m_rgMes.begin(), m_rgMes.end(), std::back_inserter(rg),
                 [&](const SPRITE_MES& m) { return m.pTo == pTo && m.nMessage == nMessage; });
    return rg;
}

size_t CMessageTap::Count() const
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_rgMes.size();
}

size_t CMessageTap::Count(uint32_t nMessage) const
{
    std::lock_guard<std::mutex> lock(m_cs);
    return static_cast<size_t>(std::count_if(m_rgMes.begin(), m_rgMes.end(),
                                             [&](const SPRITE_MES& m) { return m.nMessage == nMessage; }));
}

// Needs no lock, as it works on the caller's list. Message 5 with parameters 1 and 0, then message
// 7 with 2 and 3, gives "5(1,0) 7(2,3)"; an empty list gives an empty string.
std::string CMessageTap::Describe(const std::vector<SPRITE_MES>& rgMes)
{
    std::string sz;
    for (const SPRITE_MES& m : rgMes)
    {
        if (!sz.empty())
            sz += ' ';
        sz += std::to_string(m.nMessage) + "(" + std::to_string(m.wParam) + "," + std::to_string(m.lParam) + ")";
    }
    return sz;
}
