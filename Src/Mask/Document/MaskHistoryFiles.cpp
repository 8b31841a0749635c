// The mask undo store's file layer on the real file system.
#include "Src/Mask/Document/MaskHistoryFiles.h"

#include "Lib/ImageCore/Document/TempName.h"

bool CMaskHistoryDiskFiles::Create(const wchar_t* pszPath)
{
    FILE* pFile = CreateTempFileExclusive(pszPath);
    if (!pFile)
        return false;
    return std::fclose(pFile) == 0;
}

FILE* CMaskHistoryDiskFiles::Open(const wchar_t* pszPath, bool bWrite)
{
    return OpenTempFileNoFollow(pszPath, bWrite);
}

CMaskHistoryDiskFiles& CMaskHistoryDiskFiles::Instance()
{
    static CMaskHistoryDiskFiles s_files;
    return s_files;
}
