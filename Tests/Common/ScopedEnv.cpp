// An environment variable set for one object's life.
#include "Tests/Common/ScopedEnv.h"

#include <cstdlib>

// Sets the variable and remembers its former value; the destructor puts that back, or unsets the
// variable if there was none.
CScopedEnv::CScopedEnv(const char* pszName, const std::string& szValue) : m_szName(pszName)
{
    // The old text is copied before setenv, which may invalidate the pointer from getenv.
    const char* pszOld = std::getenv(pszName);
    m_bHadOld = pszOld != nullptr;
    if (pszOld)
        m_szOld = pszOld;
    setenv(pszName, szValue.c_str(), 1);
}

CScopedEnv::~CScopedEnv()
{
    if (m_bHadOld)
        setenv(m_szName.c_str(), m_szOld.c_str(), 1);
    else
        unsetenv(m_szName.c_str());
}
