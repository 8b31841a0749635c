// An environment variable set for the life of one object (a test pointing the program's folders at a temp
// folder through XDG_CONFIG_HOME, HOME and the like), restored afterwards.
#pragma once

#include <string>

class CScopedEnv
{
public:
    CScopedEnv(const char* pszName, const std::string& szValue);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_szName;
    std::string m_szOld;
    bool m_bHadOld = false;
};
