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

namespace
{
DOC_DAMAGE ReadProject(FILE* pFile, COVDoc* pDoc, const std::function<bool(FILE*, uint32_t)>& fnReadMeta)
{
    uint32_t nItems = 0;
    if (!StreamIo::ReadU32(pFile, &nItems))
        return DOC_DAMAGE::Head;
    DOC_DAMAGE eDamage = ReadDocumentStream(*pDoc, pFile, true);
    if (eDamage == DOC_DAMAGE::None)
        eDamage = CheckDocumentShape(*pDoc);
    if (eDamage != DOC_DAMAGE::None)
        return eDamage;
    if (nItems == 0)
    {
        // Nothing follows the stream of a project without metadata: bytes there are layers the count left out.
        return StreamIo::RemainingBytes(pFile) == 0 ? DOC_DAMAGE::None : DOC_DAMAGE::LayerCount;
    }
    // Without a reader the block is left unread, as it is not asked for.
    if (!fnReadMeta)
        return DOC_DAMAGE::None;
    // The block runs to the end of the file: the stored count of items, read whole, must end exactly there.
    return fnReadMeta(pFile, nItems) && StreamIo::RemainingBytes(pFile) == 0 ? DOC_DAMAGE::None
                                                                              : DOC_DAMAGE::Metadata;
}
} // namespace

bool ReadProjectFile(const char* pszPath, COVDoc* pDoc, const std::function<bool(FILE*, uint32_t)>& fnReadMeta,
                     DOC_DAMAGE* pDamage)
{
    DOC_DAMAGE eDamage = DOC_DAMAGE::Unreadable;
    if (pszPath && pDoc)
    {
        if (FILE* pFile = std::fopen(pszPath, "rb"))
        {
            eDamage = ReadProject(pFile, pDoc, fnReadMeta);
            std::fclose(pFile);
        }
        if (eDamage != DOC_DAMAGE::None)
            pDoc->Free();
    }
    if (pDamage)
        *pDamage = eDamage;
    return eDamage == DOC_DAMAGE::None;
}
