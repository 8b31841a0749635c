// Fuzz target: reads any bytes as a document stream (with and without masks) and writes a document that was read
// back out, so every record reader and the writer see hostile input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Lib/ImageCore/Document/OVDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0 || nSize > (16u << 20))
        return 0;
    for (bool bWithMasks : {true, false})
    {
        FILE* pFile = fmemopen(const_cast<uint8_t*>(pData), nSize, "rb");
        if (!pFile)
            return 0;
        COVDoc doc;
        const bool bRead = doc.Serialize(pFile, true, bWithMasks);
        std::fclose(pFile);
        if (!bRead)
            continue;
        char* pOut = nullptr;
        size_t nOut = 0;
        FILE* pSink = open_memstream(&pOut, &nOut);
        if (pSink)
        {
            doc.Serialize(pSink, false, bWithMasks);
            std::fclose(pSink);
        }
        std::free(pOut);
    }
    return 0;
}
