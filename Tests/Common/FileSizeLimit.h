// A full disk for one block of a test: the process may not write files beyond nBytes while the object lives (writes
// past the limit fail with EFBIG instead of raising SIGXFSZ). Works for root too, unlike a read-only folder.
#pragma once

#include <csignal>
#include <cstdint>

#include <sys/resource.h>

class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(uint64_t nBytes)
    {
        m_bOk = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_pOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_old;
        limit.rlim_cur = rlim_t(nBytes);
        m_bOk = m_bOk && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_pOldHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

    // False when the limit could not be set (the test should fail then).
    bool IsSet() const { return m_bOk; }

private:
    struct rlimit m_old = {};
    void (*m_pOldHandler)(int) = nullptr;
    bool m_bOk = false;
};
