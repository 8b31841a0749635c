// Fuzz target: parses any bytes as an EXIF block (EXIF header, bare TIFF or JPEG segments) and saves the result.
#include <cstdint>
#include <cstdlib>

#include "Lib/ImageCore/Exif/ExifExtra.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > (16u << 20))
        return 0;
    ExifData* pExif = ExifDataNewFromData(pData, static_cast<unsigned>(nSize));
    if (!pExif)
        return 0;
    unsigned char* pBuf = nullptr;
    unsigned int nOut = 0;
    exif_data_save_data(pExif, &pBuf, &nOut);
    free(pBuf);
    exif_data_unref(pExif);
    return 0;
}
