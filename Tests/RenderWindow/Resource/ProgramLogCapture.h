// Switches the program's log on into a file of a temporary folder for the life of the object, and reads its lines
// back without their time stamps: how headless tests see what the program logs (dialogs, history steps).
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <wx/string.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Common/TestEnv.h"

class CProgramLogCapture
{
public:
    CProgramLogCapture() : m_bOldLog(g_App.m_bLog), m_szOldPath(Str("logpath")), m_szLog(m_dir.File("trevix.log"))
    {
        SetLogPath(wxString(m_szLog).ToStdWstring());
        g_App.m_bLog = true;
    }
    ~CProgramLogCapture()
    {
        g_App.m_bLog = m_bOldLog;
        SetLogPath(m_szOldPath);
    }
    CProgramLogCapture(const CProgramLogCapture&) = delete;
    CProgramLogCapture& operator=(const CProgramLogCapture&) = delete;

    // Every line written so far, without the time stamp and the line end.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> rg;
        std::ifstream in(m_szLog);
        for (std::string sz; std::getline(in, sz);)
        {
            if (!sz.empty() && sz.back() == '\r')
                sz.pop_back();
            const size_t nSpace = sz.find(' ');
            rg.push_back(nSpace == std::string::npos ? sz : sz.substr(nSpace + 1));
        }
        return rg;
    }
    // The lines that start with szPrefix, in order.
    std::vector<std::string> LinesStarting(const std::string& szPrefix) const
    {
        std::vector<std::string> rg;
        for (const std::string& sz : Lines())
            if (sz.compare(0, szPrefix.size(), szPrefix) == 0)
                rg.push_back(sz);
        return rg;
    }

private:
    // The table keeps one "logpath" entry: its text is replaced when there is one (the table adds, never replaces).
    static void SetLogPath(const std::wstring& szPath)
    {
        if (const STR_ITEM* pItem = g_App.m_StringTab.Find(L"logpath"))
        {
            const_cast<STR_ITEM*>(pItem)->text = szPath.c_str();
            return;
        }
        g_App.m_StringTab.AddString(L"logpath", szPath.c_str());
        g_App.m_StringTab.Sort();
    }

    CTempDir m_dir;
    bool m_bOldLog;
    std::wstring m_szOldPath;
    std::string m_szLog;
};
