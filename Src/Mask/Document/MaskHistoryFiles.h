// How the mask undo store reaches its file: exclusive creation and opening without following links, behind a
// seam so tests can put a file layer of their own underneath (a disk that fills up, positions past 2 GiB). The
// store positions and measures the stream with fseeko/ftello, so a layer's streams must answer those in 64 bits.
#pragma once

#include <cstdio>

class IMaskHistoryFiles
{
public:
    virtual ~IMaskHistoryFiles() = default;
    // Creates the file empty and exclusively; false when it exists, is a link or cannot be made.
    virtual bool Create(const wchar_t* pszPath) = 0;
    // Opens the existing file for reading, or for reading and writing; null when that fails.
    virtual FILE* Open(const wchar_t* pszPath, bool bWrite) = 0;
};

// The layer on the real file system: files made in the private temp folder with O_EXCL and O_NOFOLLOW, opened
// without following a link. One shared instance; stateless.
class CMaskHistoryDiskFiles : public IMaskHistoryFiles
{
public:
    bool Create(const wchar_t* pszPath) override;
    FILE* Open(const wchar_t* pszPath, bool bWrite) override;

    static CMaskHistoryDiskFiles& Instance();
};
