// Shared set-up of the shell tests: a set of shell folders inside a fresh temp folder (the user's real home and
// configuration are never touched) and small file helpers. (The window library's base is started for the display-free
// shell tests by WxBaseEnvironment.cpp.)
#pragma once

#include "Src/Settings/PlatformPaths.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Common/TestEnv.h"

#include <cstdint>
#include <string>
#include <vector>

// Every shell folder inside one temp folder: data/Trevix, machine, config, home, bin/Trevix (the executable's
// path; the file does not exist) and tmp. Only home, tmp and bin are made; the store makes the rest.
class CShellFolders
{
public:
    CShellFolders();
    // The store may have named its temp files inside these folders, which go now: later tests name theirs in the
    // default private folder again.
    ~CShellFolders();
    const SHELL_PATHS& Paths() const { return m_paths; }
    SHELL_PATHS& Paths() { return m_paths; }
    std::string Root() const { return m_dir.Path(); }
    // Root() + "/" + name.
    std::string File(const std::string& szName) const { return m_dir.File(szName); }

private:
    CTempDir m_dir;
    SHELL_PATHS m_paths;
};

std::vector<uint8_t> ReadBytes(const std::string& szPath);
void WriteBytes(const std::string& szPath, const std::vector<uint8_t>& rgData);
bool Exists(const std::string& szPath);
// Sets the file's access and modification time to nNow - nSecondsAgo.
void SetAge(const std::string& szPath, long long nNow, long long nSecondsAgo);
