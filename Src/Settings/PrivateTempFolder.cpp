// Making and checking the lasting private temp folder.
#include "Src/Settings/PrivateTempFolder.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string PrivateTempFolderPath(const std::string& szBase)
{
    return szBase + "/Trevix-" + std::to_string(unsigned(geteuid()));
}

bool PreparePrivateTempFolder(const std::string& szPath)
{
    if (szPath.empty())
        return false;
    if (mkdir(szPath.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // The checks run on the opened folder itself, so a link swapped in between cannot slip through.
    const int fd = open(szPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool bOwn = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
                      (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    close(fd);
    return bOwn;
}
