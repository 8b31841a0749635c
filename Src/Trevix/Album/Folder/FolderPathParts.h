// Small pieces the folder model and the album's file operations share on file-system paths: an open folder listing
// that closes itself, and a path without its final slashes (the root stays "/").
#pragma once

#include <memory>
#include <string>

#include <dirent.h>

struct DIR_CLOSER
{
    void operator()(DIR* p) const { closedir(p); }
};
using FOLDER_LISTING = std::unique_ptr<DIR, DIR_CLOSER>;

inline std::string WithoutFinalSlash(std::string szPath)
{
    while (szPath.size() > 1 && szPath.back() == '/')
        szPath.pop_back();
    return szPath;
}
