// Fuzz target: loads any bytes into the JPEG section container, reads its EXIF and writes it back.
#include <cstdint>
#include <cstdlib>

#include "Lib/ImageCore/Exif/JpegData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > (16u << 20))
        return 0;
    JPEG_CONTAINER* pContainer = jpeg_data_new_from_data(pData, static_cast<unsigned>(nSize));
    ExifData* pExif = jpeg_data_get_exif_data(pContainer);
    unsigned char* pBuf = nullptr;
    unsigned nOut = 0;
    jpeg_data_save_data(pContainer, &pBuf, &nOut);
    free(pBuf);
    if (pExif)
    {
        jpeg_data_set_exif_data(pContainer, pExif);
        exif_data_unref(pExif);
        jpeg_data_save_data(pContainer, &pBuf, &nOut);
        free(pBuf);
    }
    jpeg_data_unref(pContainer);
    return 0;
}
