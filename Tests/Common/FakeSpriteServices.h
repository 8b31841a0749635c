// A thread-safe stand-in for the sprite services the algorithm framework posts to: it records every posted message,
// the registered threads, the render-lock depth and the wait-cursor calls, so tests read what the worker and its
// helpers told the user interface. Header-only: only test executables that link the Algorithm target include it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Lib/SpriteServices/SpriteServices.h"

class CFakeSpriteServices : public CSpriteServices
{
public:
    struct POSTED
    {
        CMessageSprite* pTarget = nullptr;
        unsigned nId = 0;
        uint64_t wParam = 0;
        int64_t lParam = 0;
        CMessageSprite* pFrom = nullptr;
    };

    // A distinct sprite pointer for tests (the fake never dereferences it); n from 0 to 7.
    static CMessageSprite* FakeSprite(int n)
    {
        static char s_rgSprites[8];
        return reinterpret_cast<CMessageSprite*>(&s_rgSprites[n]);
    }

    void PostMessage(CMessageSprite* pTarget, unsigned nId, uint64_t wParam, int64_t lParam,
                     CMessageSprite* pFrom) override
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_rgPosted.push_back({pTarget, nId, wParam, lParam, pFrom});
    }
    void RegisterThread(CRegisteredThread* pThread) override
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_rgThreads.push_back(pThread);
        ++m_nRegistrations;
    }
    void UnRegisterThread(CRegisteredThread* pThread) override
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_rgThreads.erase(std::remove(m_rgThreads.begin(), m_rgThreads.end(), pThread), m_rgThreads.end());
    }
    void Lock(bool bEnter) override
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_nLockDepth += bEnter ? 1 : -1;
    }
    void BeginWaitCursor(const CRectI& /*rect*/) override
    {
        std::lock_guard<std::mutex> lock(m_cs);
        ++m_nWaitCursorDepth;
    }
    void EndWaitCursor() override
    {
        std::lock_guard<std::mutex> lock(m_cs);
        --m_nWaitCursorDepth;
    }

    std::vector<POSTED> Posted() const
    {
        std::lock_guard<std::mutex> lock(m_cs);
        return m_rgPosted;
    }
    // The wParam of every posted message, in posting order.
    std::vector<uint64_t> PostedWParams() const
    {
        std::lock_guard<std::mutex> lock(m_cs);
        std::vector<uint64_t> rg;
        for (const POSTED& m : m_rgPosted)
            rg.push_back(m.wParam);
        return rg;
    }
    void ClearPosted()
    {
        std::lock_guard<std::mutex> lock(m_cs);
        m_rgPosted.clear();
    }
    std::vector<CRegisteredThread*> RegisteredThreads() const
    {
        std::lock_guard<std::mutex> lock(m_cs);
        return m_rgThreads;
    }
    int Registrations() const
    {
        std::lock_guard<std::mutex> lock(m_cs);
        return m_nRegistrations;
    }
    int LockDepth() const
    {
        std::lock_guard<std::mutex> lock(m_cs);
        return m_nLockDepth;
    }
    int WaitCursorDepth() const
    {
        std::lock_guard<std::mutex> lock(m_cs);
        return m_nWaitCursorDepth;
    }

private:
    mutable std::mutex m_cs;
    std::vector<POSTED> m_rgPosted;
    std::vector<CRegisteredThread*> m_rgThreads;
    int m_nRegistrations = 0;
    int m_nLockDepth = 0;
    int m_nWaitCursorDepth = 0;
};
