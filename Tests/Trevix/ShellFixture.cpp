// Shared set-up of the shell tests.
#include "Tests/Trevix/ShellFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "Lib/ImageCore/Document/TempName.h"

namespace
{
// Lays out all the shell's folders under one temp folder and gives the tests byte-level file
// helpers. The constructor turns the temp folder's paths into wxString through the file-name
// converter and fills SHELL_PATHS, which the tests hand on to the code they start.
wxString Wide(const std::string& sz)
{
    return wxString(sz.c_str(), *wxConvFileName);
}
} // namespace

CShellFolders::CShellFolders()
{
    m_paths.szUserData = Wide(m_dir.File("data/Trevix"));
    m_paths.szMachineData = Wide(m_dir.File("machine"));
    m_paths.szUserConfig = Wide(m_dir.File("config"));
    m_paths.szHome = Wide(m_dir.File("home"));
    m_paths.szExecutable = Wide(m_dir.File("bin/Trevix"));
    m_paths.szTempBase = Wide(m_dir.File("tmp"));
    for (const char* pszFolder : {"home", "tmp", "bin"})
        mkdir(m_dir.File(pszFolder).c_str(), 0700);
}

CShellFolders::~CShellFolders()
{
    // This body runs before m_dir is destroyed, so the namer is dropped while its folders still
    // exist.
    SetTempFileNamer(nullptr);
}

std::vector<uint8_t> ReadBytes(const std::string& szPath)
{
    // A file that cannot be opened reads as an empty vector, just like an empty file.
    std::ifstream in(szPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& szPath, const std::vector<uint8_t>& rgData)
{
    std::ofstream out(szPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(rgData.data()), std::streamsize(rgData.size()));
    // A failed assertion leaves only this helper; the calling test runs on.
    ASSERT_TRUE(out.good()) << szPath;
}

bool Exists(const std::string& szPath)
{
    struct stat st;
    // lstat does not follow links, so a dangling link counts as existing.
    return lstat(szPath.c_str(), &st) == 0;
}

void SetAge(const std::string& szPath, long long nNow, long long nSecondsAgo)
{
    utimbuf times;
    times.actime = time_t(nNow - nSecondsAgo);
    times.modtime = time_t(nNow - nSecondsAgo);
    ASSERT_EQ(utime(szPath.c_str(), &times), 0) << szPath;
}
