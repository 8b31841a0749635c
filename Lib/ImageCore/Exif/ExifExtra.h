// What the system adds around libexif: EXIF from JPEG and TIFF files (kind by extension), EXIF from a memory block
// that may start with a bare TIFF header, and the keyword-tag entry 0xCF61 that the library's own table lacks.
// The reading functions extend libexif's exif_loader_write_file, exif_data_new_from_file and exif_data_load_data
// under names of our own. Paths are in the C library's multibyte encoding. No function here keeps state.
#pragma once

#include <cstddef>

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>
#include <libexif/exif-tag.h>

// Image kinds of ExifGetImageType (not the image codec's numbering).
constexpr int EXIF_KIND_JPEG = 0;
constexpr int EXIF_KIND_TIFF = 1;
constexpr int EXIF_KIND_OTHER = 2;

// The keyword tags: ASCII text, space-separated keywords, optional in IFD 0 and IFD 1, not recorded elsewhere.
constexpr ExifTag EXIF_TAG_KEYWORDS = static_cast<ExifTag>(0xCF61);

// Most bytes of a TIFF file read to find its EXIF; the IFDs of a larger file are looked for in its first part only.
constexpr size_t EXIF_TIFF_READ_LIMIT = 64u << 20;

// The image kind of a path by its extension: "jpg"/"jpeg" 0, "tif"/"tiff" 1 (any case), anything else 2. The search
// for the dot stops at a backslash or a slash, so a dot in a folder name does not count. Null or empty: 2.
int ExifGetImageType(const char* pszPath);

// Feeds the EXIF of a JPEG or TIFF file into a loader, so that exif_loader_get_data / exif_loader_get_buf give it.
// A JPEG is fed block by block to libexif's segment search; the EXIF of a TIFF is parsed here and handed to the
// loader as one APP1 segment (nothing is fed when it does not fit in one). Other kinds and unreadable files: nothing.
void ExifLoaderWriteFile(ExifLoader* pLoader, const char* pszPath);

// A new data object holding the EXIF of a JPEG or TIFF file (IFD 0 of a TIFF is the file's own first IFD), or null
// when the path is of another kind, cannot be read or holds no EXIF. Release with exif_data_unref.
ExifData* ExifDataNewFromFile(const char* pszPath);

// Parses EXIF from a block into pData. The block may begin with "Exif\0\0", with a TIFF header ("II"/"MM") that
// covers the whole block, or with JPEG segments that lead to an APP1 segment. Unknown tags are dropped as libexif
// drops them by default, except the keyword tags in IFD 0 and IFD 1, which are kept (and kept by the fix-up too).
// Null data or buffer, or size 0: nothing.
void ExifDataLoadData(ExifData* pData, const unsigned char* pBuf, unsigned nSize);

// exif_data_new followed by ExifDataLoadData; null only when memory runs out.
ExifData* ExifDataNewFromData(const unsigned char* pBuf, unsigned nSize);

// libexif's exif_tag_get_support_level_in_ifd with the keyword-tag entry added: optional in IFD 0 and IFD 1 for
// every data type, not recorded in the other IFDs. Use it to place a new entry.
ExifSupportLevel ExifTagGetSupportLevelInIfd(ExifTag tag, ExifIfd ifd, ExifDataType type);
