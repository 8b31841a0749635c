// Fuzz target: reads any bytes as a project file (the metadata count, the document stream, the metadata block to
// the end of the file) the way the main window opens one, so the container, the stream and the block all see hostile
// input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/ProjectFile.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/Meta/MetaData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > (16u << 20))
        return 0;
    // The reader takes a path: the bytes go to a private temp file first.
    char szPath[] = "/tmp/trevix-project-fuzz-XXXXXX";
    const int fd = mkstemp(szPath);
    if (fd < 0)
        return 0;
    const bool bWritten = WriteAll(fd, pData, nSize);
    close(fd);
    if (bWritten)
    {
        COVDoc doc;
        CMetaData meta;
        ReadProjectFile(szPath, &doc, [&](FILE* pFile, uint32_t nItems) { return meta.ReadItems(pFile, nItems); });
    }
    unlink(szPath);
    return 0;
}
