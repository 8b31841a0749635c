// Whole-file reading with a limit and replacing a file through a temp file and a rename.
#include "Lib/ImageCore/FileIo.h"

#include "Lib/ImageCore/SaveLeftovers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Folder part of a path including its final slash, or "" for a bare name.
std::string FolderOf(const std::string& szPath)
{
    size_t nSlash = szPath.rfind('/');
    // The slash stays in the result: "a/b.jpg" gives "a/", so a file name can be appended
    // directly.
    return nSlash == std::string::npos ? std::string() : szPath.substr(0, nSlash + 1);
}
} // namespace

bool WriteAll(int fd, const uint8_t* p, size_t nSize)
{
    while (nSize > 0)
    {
        ssize_t n = write(fd, p, nSize);
        // An interrupted call moved no bytes, so the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        nSize -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, uint8_t* p, size_t nSize)
{
    while (nSize > 0)
    {
        ssize_t n = read(fd, p, nSize);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means end of file, for instance when the file shrank after its size was taken.
        if (n <= 0)
            return false;
        p += n;
        nSize -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadFileBytes(const char* pszPath, size_t nLimit, std::vector<uint8_t>& rgData)
{
    rgData.clear();
    if (!pszPath || !*pszPath)
        return false;
    int fd = open(pszPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The limit is checked before the buffer is sized, so an oversized file costs no allocation.
    bool bOk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= nLimit;
    if (bOk)
    {
        try
        {
            rgData.resize(static_cast<size_t>(st.st_size));
        }
        catch (...)
        {
            bOk = false;
        }
    }
    // For an empty file the loop in ReadAll never runs, so the result is true with no data.
    bOk = bOk && ReadAll(fd, rgData.data(), rgData.size());
    close(fd);
    if (!bOk)
        rgData.clear();
    return bOk;
}

bool WriteFileReplacing(const char* pszPath, const void* pData, size_t nSize)
{
    if (!pszPath || !*pszPath || (!pData && nSize))
        return false;
    std::string szPath(pszPath);
    std::string szTemp = FolderOf(szPath) + SAVE_TEMP_PREFIX + "XXXXXX";
    // mkstemp writes the chosen name over the six X's in szTemp, which the rename and unlink below
    // rely on.
    int fd = mkstemp(&szTemp[0]);
    if (fd < 0)
        return false;

    // The temp file is made 0600; the replaced photo keeps its own permission bits, a new one gets the default.
    struct stat st;
    mode_t mode;
    if (lstat(pszPath, &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    else
    {
        // umask can only be read by setting it, so the old value is put back at once; a mask of
        // 022 gives mode 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // fsync comes before the rename so the target name does not come to point at data not yet on
    // disk.
    bool bOk = fchmod(fd, mode) == 0 && WriteAll(fd, static_cast<const uint8_t*>(pData), nSize) && fsync(fd) == 0;
    // close stands first so that it runs even when an earlier step failed.
    bOk = (close(fd) == 0) && bOk;
    if (bOk)
        bOk = rename(szTemp.c_str(), pszPath) == 0;
    if (!bOk)
        unlink(szTemp.c_str());
    return bOk;
}
