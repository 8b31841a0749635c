// A private folder for a fuzz target's input file, made once for the whole run under $TMPDIR (else /tmp) and removed
// with the file at exit. Header-only, so the libFuzzer builds and the replay driver share it.
#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

class CFuzzFolder
{
public:
    // pszPrefix names the folder ("<prefix>-XXXXXX"); pszFileName the input file inside it.
    CFuzzFolder(const char* pszPrefix, const char* pszFileName)
    {
        const char* pszTmp = std::getenv("TMPDIR");
        std::string szTemplate = std::string(pszTmp && *pszTmp ? pszTmp : "/tmp") + "/" + pszPrefix + "-XXXXXX";
        if (mkdtemp(&szTemplate[0]))
        {
            m_szDir = szTemplate;
            m_szFile = m_szDir + "/" + pszFileName;
            m_szWideFile.assign(m_szFile.begin(), m_szFile.end());
        }
    }
    ~CFuzzFolder()
    {
        if (m_szDir.empty())
            return;
        unlink(m_szFile.c_str());
        rmdir(m_szDir.c_str());
    }
    CFuzzFolder(const CFuzzFolder&) = delete;
    CFuzzFolder& operator=(const CFuzzFolder&) = delete;

    bool IsReady() const { return !m_szDir.empty(); }
    const std::string& File() const { return m_szFile; }
    const wchar_t* WideFile() const { return m_szWideFile.c_str(); }

private:
    std::string m_szDir, m_szFile;
    std::wstring m_szWideFile;
};
