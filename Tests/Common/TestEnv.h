// Where tests find the shared image corpus and where they may write: only into the build tree or a temp folder,
// since the shared folder is read-only in CI.
#pragma once

#include <string>

namespace TestEnv
{
// The shared folder beside the project (holds corpus/ with its MANIFEST); TREVIX_SHARED overrides the configured one.
std::string SharedDir();
// The source tree (for checked-in test data under Tests/Data) and the build tree (where tests may write).
std::string SourceDir();
std::string BuildDir();
// SharedDir() + "/corpus".
std::string CorpusDir();
// True when the corpus folder exists; corpus tests skip themselves (GTEST_SKIP) when it does not.
bool HasCorpus();
} // namespace TestEnv

// A fresh, private folder for one test, removed with everything in it when the object goes.
class CTempDir
{
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& Path() const { return m_szPath; }
    // Path() + "/" + szName.
    std::string File(const std::string& szName) const;

private:
    std::string m_szPath;
};
