/*
 * Holds two independent checks on a file written by a metadata change. One loads the EXIF of both
 * files with libexif and walks the old file's folders, looking each tag up in the same folder of
 * the new file. The other steps over the JPEG's header segments by hand and returns the bytes that
 * should match. Neither keeps state between calls.
 */
#include "Tests/Common/ExifKept.h"

#include <gtest/gtest.h>

#include <libexif/exif-data.h>

#include "Lib/ImageCore/Exif/ExifExtra.h"
#include "Tests/Common/Golden.h"

namespace ExifKept
{
int ExpectEntriesKept(const std::string& szBefore, const std::string& szAfter, ExifTag tagChanged)
{
    ExifData* pBefore = ExifDataNewFromFile(szBefore.c_str());
    ExifData* pAfter = ExifDataNewFromFile(szAfter.c_str());
    int nCompared = 0;
    if (!pBefore || !pAfter)
        ADD_FAILURE() << "no EXIF in " << (pBefore ? szAfter : szBefore);
    // A failed load is only recorded, so the loop tests both pointers again; the result is then 0
    // entries compared.
    for (int i = 0; pBefore && pAfter && i < EXIF_IFD_COUNT; ++i)
        for (unsigned n = 0; n < pBefore->ifd[i]->count; ++n)
        {
            const ExifEntry* pOld = pBefore->ifd[i]->entries[n];
            if (pOld->tag == tagChanged)
                continue;
            ++nCompared;
            const ExifEntry* pNew = exif_content_get_entry(pAfter->ifd[i], pOld->tag);
            if (!pNew)
            {
                ADD_FAILURE() << "entry 0x" << std::hex << pOld->tag << " of IFD " << std::dec << i << " lost";
                continue;
            }
            bool bSame = pNew->format == pOld->format && pNew->components == pOld->components &&
                         std::vector<uint8_t>(pNew->data, pNew->data + pNew->size) ==
                             std::vector<uint8_t>(pOld->data, pOld->data + pOld->size);
            EXPECT_TRUE(bSame) << "entry 0x" << std::hex << pOld->tag << " of IFD " << std::dec << i << " changed";
        }
    if (pBefore)
        exif_data_unref(pBefore);
    if (pAfter)
        exif_data_unref(pAfter);
    return nCompared;
}

std::vector<uint8_t> JpegScanData(const std::string& szPath)
{
    std::vector<uint8_t> rgFile = Golden::ReadBytes(szPath);
    // Marker segments after SOI: FF, marker, two length bytes counting themselves.
    size_t nAt = 2;
    while (nAt + 4 <= rgFile.size() && rgFile[nAt] == 0xFF)
    {
        if (rgFile[nAt + 1] == 0xDA)
            return std::vector<uint8_t>(rgFile.begin() + static_cast<std::ptrdiff_t>(nAt), rgFile.end());
        // The length leaves out the two marker bytes: a segment with length 00 10 (16) moves nAt
        // on by 18, to the next FF.
        nAt += 2 + (size_t(rgFile[nAt + 2]) << 8 | rgFile[nAt + 3]);
    }
    return {};
}
} // namespace ExifKept
