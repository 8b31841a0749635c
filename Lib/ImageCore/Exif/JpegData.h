// The JPEG section container: a JPEG file held as the list of its marker sections plus the entropy-coded data
// behind the first SOS, with the EXIF APP1 section held as a libexif data object, so the EXIF of a file can be
// replaced and the file written back without decoding the image. Every section the container did not change is
// written back byte for byte (an unchanged EXIF APP1 and fill bytes included); other APP1 payloads (XMP) stay raw.
// A container is used by one thread at a time. Every function does nothing and returns null or 0 on a null container.
#pragma once

#include <libexif/exif-data.h>
#include <libexif/exif-log.h>

constexpr int JPEG_MARKER_SOI = 0xD8;
constexpr int JPEG_MARKER_EOI = 0xD9;
constexpr int JPEG_MARKER_SOS = 0xDA;
constexpr int JPEG_MARKER_APP0 = 0xE0;
constexpr int JPEG_MARKER_APP1 = 0xE1;
constexpr int JPEG_MARKER_COM = 0xFE;

// Largest file jpeg_data_load_file reads.
constexpr unsigned JPEG_FILE_READ_LIMIT = 1u << 30;

struct JPEG_SECTION
{
    int nMarker;           // marker code 0xC0..0xFE
    ExifData* pExif;       // an APP1 whose payload begins "Exif\0\0": its parsed EXIF, holding one reference
    unsigned char* pData;  // payload copy (after the two length bytes), owned, malloc'd; null for SOI and EOI.
                           // For an EXIF APP1 the original payload, written back while the EXIF is unchanged;
                           // dropped when jpeg_data_set_exif_data replaces the EXIF.
    unsigned nSize;        // payload length in bytes
    unsigned nFill;        // extra 0xFF fill bytes in front of the marker in the file, written back as they were
};

struct JPEG_CONTAINER_PRIV;

struct JPEG_CONTAINER
{
    JPEG_SECTION* pSections;     // in file order
    unsigned nCount;
    unsigned char* pScanData;    // entropy-coded data behind the first SOS payload (EOI excluded), owned
    unsigned nScanSize;
    JPEG_CONTAINER_PRIV* pPriv;  // reference count, attached log, whether every load reached the end of its data
};

JPEG_CONTAINER* jpeg_data_new();
// A new container loaded from the file or block; an unreadable or malformed file gives the sections read so far.
JPEG_CONTAINER* jpeg_data_new_from_file(const char* pszPath);
JPEG_CONTAINER* jpeg_data_new_from_data(const unsigned char* pData, unsigned nSize);
void jpeg_data_load_file(JPEG_CONTAINER* pContainer, const char* pszPath);
void jpeg_data_load_data(JPEG_CONTAINER* pContainer, const unsigned char* pData, unsigned nSize);

// True when every load into the container read its data to the end (a file without EOI counts as read), so that
// saving cannot replace a file with a fragment of it. A container that was never loaded is complete.
bool jpeg_data_is_complete(const JPEG_CONTAINER* pContainer);

// Appends one zeroed section and returns it; null when memory runs out.
JPEG_SECTION* jpeg_data_append_section(JPEG_CONTAINER* pContainer);
// The first section with that marker, or null.
JPEG_SECTION* jpeg_data_get_section(JPEG_CONTAINER* pContainer, int nMarker);
// The first EXIF APP1 section's data with one reference added (release with exif_data_unref), or null.
ExifData* jpeg_data_get_exif_data(JPEG_CONTAINER* pContainer);
// Makes pExif the EXIF of the first EXIF APP1 section, or of a new APP1 section inserted behind SOI when there is
// none; a container without sections and a null pExif are left unchanged. pExif gains one reference.
void jpeg_data_set_exif_data(JPEG_CONTAINER* pContainer, ExifData* pExif);

// Serialises the container into a new buffer released with free(). *ppBuf is null (and *pnSize 0) when memory runs
// out or a section cannot be written as a segment (a payload above 65533 bytes, EXIF that libexif cannot save).
void jpeg_data_save_data(JPEG_CONTAINER* pContainer, unsigned char** ppBuf, unsigned* pnSize);
// Writes the container as the file's new content through a temp file in the same folder and a rename. 1 on
// success; 0 (the file unchanged) when the container is empty or incomplete or anything fails.
int jpeg_data_save_file(JPEG_CONTAINER* pContainer, const char* pszPath);

void jpeg_data_ref(JPEG_CONTAINER* pContainer);
// Lowers the reference count and frees the container at 0.
void jpeg_data_unref(JPEG_CONTAINER* pContainer);
// Frees the container and everything it holds, whatever the reference count.
void jpeg_data_free(JPEG_CONTAINER* pContainer);
// Attaches a libexif log (a reference is taken; the one attached before is released).
void jpeg_data_log(JPEG_CONTAINER* pContainer, ExifLog* pLog);
