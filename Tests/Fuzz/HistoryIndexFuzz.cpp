// Fuzz target: a crash-recovery index and its undo file from hostile bytes. Input: u32 little-endian length of
// the undo file's bytes, those bytes, then the index after its path (u32 entry count and the entries). The undo
// file is placed in the private temp folder, the index names it, and the store rebuilds a document from it,
// then undoes to the first step and records one more step.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/History/OVHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 4 || nSize > (16u << 20))
        return 0;
    const uint32_t nUndo = StreamIo::GetU32(pData);
    if (nUndo > nSize - 4)
        return 0;
    wchar_t szPath[HIS_PATH_LEN];
    if (!GetTempFileName(szPath, HIS_PATH_LEN, L"fuzz"))
        return 0;
    FILE* pUndo = CreateTempFileExclusive(szPath);
    if (!pUndo)
        return 0;
    const bool bWritten = std::fwrite(pData + 4, 1, nUndo, pUndo) == nUndo;
    std::fclose(pUndo);

    std::vector<uint8_t> rgIndex(4 * HIS_PATH_LEN);
    StreamIo::PutWideField(rgIndex.data(), szPath, HIS_PATH_LEN);
    rgIndex.insert(rgIndex.end(), pData + 4 + nUndo, pData + nSize);
    FILE* pIndex = fmemopen(rgIndex.data(), rgIndex.size(), "rb");
    if (bWritten && pIndex)
    {
        COVHistory his;
        if (his.ReadIndex(pIndex))
        {
            COVDoc doc;
            if (his.RetoreLastToDoc(&doc))
            {
                his.Restore(0, true);
                his.Restore(int(his.m_rgHeads.size()) - 1, true);
                // A refused step is a valid outcome for any input.
                [[maybe_unused]] const bool bRecorded =
                    his.Backup(HIS_TYPE_PROPERTIES, -1, L"fuzz", false, 0, nullptr, 0);
            }
        }
    }
    if (pIndex)
        std::fclose(pIndex);
    std::string szNarrow(4 * HIS_PATH_LEN, '\0');
    const size_t n = std::wcstombs(&szNarrow[0], szPath, szNarrow.size());
    if (n != size_t(-1))
    {
        szNarrow.resize(n);
        unlink(szNarrow.c_str());
    }
    return 0;
}
