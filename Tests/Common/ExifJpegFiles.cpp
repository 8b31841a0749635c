// Run-time built JPEG files with EXIF for the tests.
#include "Tests/Common/ExifJpegFiles.h"

#include "Lib/ImageCore/Codec/ImageCodec.h"

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace
{
// Builds JPEG data with a chosen EXIF block and reads a few EXIF values back from a file.
// MakeExifJpeg encodes the picture, fills a libexif data set through AddEntry and splices the
// saved block in behind the JPEG's start marker; WriteBytes stores such bytes where ReadExif can
// open them. AddEntry only allocates room for a value, and its caller fills it through the
// returned entry. The data set owns that entry, so the pointer is good until the set is released.
ExifEntry* AddEntry(ExifData* pData, ExifIfd ifd, ExifTag tag, ExifFormat fmt, unsigned long n)
{
    ExifMem* pMem = exif_mem_new_default();
    ExifEntry* e = exif_entry_new_mem(pMem);
    e->tag = tag;
    e->format = fmt;
    e->components = n;
    e->size = exif_format_get_size(fmt) * n;
    e->data = static_cast<unsigned char*>(exif_mem_alloc(pMem, e->size));
    exif_content_add_entry(pData->ifd[ifd], e);
    // The entry and its IFD hold their own references, so dropping the local ones frees nothing
    // still in use.
    exif_mem_unref(pMem);
    exif_entry_unref(e);
    return e;
}
} // namespace

namespace ExifJpegFiles
{
std::vector<uint8_t> MakeExifJpeg(const CHalvicImage8& img, int nQuality, const TEST_EXIF& exif)
{
    CImageCodec codec;
    uint8_t* pJpeg = nullptr;
    unsigned nJpeg = 0;
    if (!codec.SaveJpegFileMem(&pJpeg, &nJpeg, &img, nQuality))
        return {};
    std::vector<uint8_t> rgJpeg(pJpeg, pJpeg + nJpeg);
    // The encoder's buffer belongs to the caller and is released once copied.
    delete[] pJpeg;

    ExifData* pData = exif_data_new();
    exif_data_set_byte_order(pData, EXIF_BYTE_ORDER_INTEL);
    // Values are stored as raw bytes, so each setter must use the data set's order: orientation 6
    // becomes 06 00.
    const ExifByteOrder o = EXIF_BYTE_ORDER_INTEL;
    if (exif.nOrientation)
        exif_set_short(AddEntry(pData, EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, 1)->data, o,
                       ExifShort(exif.nOrientation));
    if (exif.pszMake)
    {
        // An EXIF text's count includes the closing NUL, so "Abc" takes 4.
        const size_t n = std::strlen(exif.pszMake) + 1;
        std::memcpy(AddEntry(pData, EXIF_IFD_0, EXIF_TAG_MAKE, EXIF_FORMAT_ASCII, n)->data, exif.pszMake, n);
    }
    // Zero is a value that can be written here; a negative number leaves the tag out.
    if (exif.nColorSpace >= 0)
        exif_set_short(AddEntry(pData, EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE, EXIF_FORMAT_SHORT, 1)->data, o,
                       ExifShort(exif.nColorSpace));
    if (exif.nPixelX)
        exif_set_long(AddEntry(pData, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, EXIF_FORMAT_LONG, 1)->data, o,
                      exif.nPixelX);
    if (exif.nPixelY)
        exif_set_long(AddEntry(pData, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, EXIF_FORMAT_LONG, 1)->data, o,
                      exif.nPixelY);
    if (exif.bGps)
    {
        std::memcpy(AddEntry(pData, EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE_REF), EXIF_FORMAT_ASCII, 2)->data,
                    "N", 2);
        ExifEntry* e = AddEntry(pData, EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, 3);
        // Degrees, minutes and seconds: 48, 8 and 3000 / 100 = 30. Each rational takes 8 bytes, so
        // they start at 0, 8 and 16.
        const ExifRational rg[3] = {{48, 1}, {8, 1}, {3000, 100}};
        for (int i = 0; i < 3; ++i)
            exif_set_rational(e->data + 8 * i, o, rg[i]);
    }
    unsigned char* pExif = nullptr;
    unsigned int nExif = 0;
    exif_data_save_data(pData, &pExif, &nExif);
    exif_data_unref(pData);

    // The segment length is big-endian and counts its own two bytes: 300 bytes of EXIF give 302,
    // written 01 2E. It has 16 bits, so nExif may be at most 65533.
    std::vector<uint8_t> rgOut = {0xFF, 0xD8, 0xFF, 0xE1, uint8_t((nExif + 2) >> 8), uint8_t(nExif + 2)};
    rgOut.insert(rgOut.end(), pExif, pExif + nExif);
    std::free(pExif);
    // The encoded JPEG's own start marker is skipped, as the new header already has one.
    rgOut.insert(rgOut.end(), rgJpeg.begin() + 2, rgJpeg.end());
    return rgOut;
}

bool WriteBytes(const std::string& szPath, const std::vector<uint8_t>& rgData)
{
    std::ofstream f(szPath, std::ios::binary);
    f.write(reinterpret_cast<const char*>(rgData.data()), std::streamsize(rgData.size()));
    return bool(f);
}

std::wstring Wide(const std::string& sz)
{
    // Each char is widened by itself without decoding, so this suits ASCII text only.
    return std::wstring(sz.begin(), sz.end());
}

READ_EXIF ReadExif(const std::string& szPath)
{
    READ_EXIF r;
    ExifData* pData = exif_data_new_from_file(szPath.c_str());
    if (!pData)
        return r;
    r.bFound = true;
    const ExifByteOrder o = exif_data_get_byte_order(pData);
    if (ExifEntry* e = exif_content_get_entry(pData->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION))
        r.nOrientation = exif_get_short(e->data, o);
    // The dimension may be stored as SHORT or LONG, and the format decides how many bytes are
    // read.
    if (ExifEntry* e = exif_content_get_entry(pData->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_X_DIMENSION))
        r.nPixelX = e->format == EXIF_FORMAT_LONG ? exif_get_long(e->data, o) : exif_get_short(e->data, o);
    if (ExifEntry* e = exif_content_get_entry(pData->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_Y_DIMENSION))
        r.nPixelY = e->format == EXIF_FORMAT_LONG ? exif_get_long(e->data, o) : exif_get_short(e->data, o);
    // The raw bytes are copied in the file's byte order, before the data set is released.
    if (ExifEntry* e = exif_content_get_entry(pData->ifd[EXIF_IFD_GPS], ExifTag(EXIF_TAG_GPS_LATITUDE)))
        r.rgGpsLatitude.assign(e->data, e->data + e->size);
    exif_data_unref(pData);
    return r;
}
} // namespace ExifJpegFiles
