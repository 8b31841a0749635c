// Test paths: the shared corpus and private temp folders under the build tree.
#include "Tests/Common/TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace TestEnv
{
std::string SharedDir()
{
    // Read on every call, so a change of the variable applies from the next call on.
    if (const char* psz = std::getenv("TREVIX_SHARED"))
        return psz;
    return TREVIX_SHARED_DIR;
}

std::string SourceDir()
{
    return TREVIX_SOURCE_DIR;
}

std::string BuildDir()
{
    return TREVIX_BUILD_DIR;
}

std::string CorpusDir()
{
    return SharedDir() + "/corpus";
}

bool HasCorpus()
{
    // With the error code, a path that cannot be examined gives false instead of an exception.
    std::error_code ec;
    return fs::is_directory(CorpusDir(), ec);
}
} // namespace TestEnv

CTempDir::CTempDir()
{
    const std::string szBase = TestEnv::BuildDir() + "/test-tmp";
    // mkdtemp creates only the last folder of the path, so the base must exist first.
    fs::create_directories(szBase);
    std::string szTemplate = szBase + "/trevix-XXXXXX";
    // Replaces the XXXXXX in place, so szTemplate then holds the real name.
    if (!mkdtemp(szTemplate.data()))
        throw std::runtime_error("cannot create a temp folder under " + szBase);
    m_szPath = szTemplate;
}

CTempDir::~CTempDir()
{
    // Keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_szPath, ec);
}

std::string CTempDir::File(const std::string& szName) const
{
    return m_szPath + "/" + szName;
}
