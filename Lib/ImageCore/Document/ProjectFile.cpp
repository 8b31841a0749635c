// Project file framing around the document stream and the metadata block.
#include "Lib/ImageCore/Document/ProjectFile.h"

#include <cstdlib>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/FileIo.h"

bool WriteProjectFile(const char* pszPath, COVDoc* pDoc, uint32_t nMetaItems,
                      const std::function<bool(FILE*)>& fnWriteMeta)
{
    if (!pszPath || !*pszPath || !pDoc)
        return false;
    // The whole file is built in memory first and then goes through the one safe replace of FileIo.
    char* pBuffer = nullptr;
    size_t nSize = 0;
    FILE* pFile = open_memstream(&pBuffer, &nSize);
    if (!pFile)
        return false;
    const uint32_t nItems = fnWriteMeta ? nMetaItems : 0;
    bool bOk = StreamIo::WriteU32(pFile, nItems) && pDoc->Serialize(pFile, false, true) &&
               (nItems == 0 || fnWriteMeta(pFile));
    bOk = std::fclose(pFile) == 0 && bOk;
    bOk = bOk && WriteFileReplacing(pszPath, pBuffer, nSize);
    std::free(pBuffer);
    return bOk;
}

bool ReadProjectFile(const char* pszPath, COVDoc* pDoc, const std::function<bool(FILE*, uint32_t)>& fnReadMeta)
{
    if (!pszPath || !pDoc)
        return false;
    FILE* pFile = std::fopen(pszPath, "rb");
    if (!pFile)
        return false;
    uint32_t nItems = 0;
    bool bOk = StreamIo::ReadU32(pFile, &nItems) && pDoc->Serialize(pFile, true, true);
    if (bOk && nItems != 0 && fnReadMeta)
        bOk = fnReadMeta(pFile, nItems);
    std::fclose(pFile);
    return bOk;
}
