// Editing entries of a libexif data object: placing a tag in its IFD, finding or creating its entry, writing a
// value into it and removing it. Numbers are written in the Intel byte order (data objects are set to it first).
#pragma once

#include <libexif/exif-data.h>
#include <libexif/exif-mem.h>

// The first IFD (0, 1, EXIF, GPS, interoperability) in which the tag is mandatory or optional for every data
// type; EXIF_IFD_COUNT when there is none. The keyword tags land in IFD 0.
ExifIfd getExifIfdByTag(ExifTag tag);

// The entry with that tag in any IFD (searched in the order above), unchanged; else a new entry added to the IFD
// getExifIfdByTag names and given the library's default format, count and value; null when no IFD is named.
ExifEntry* init_tag(ExifData* pData, ExifTag tag);

// Like init_tag, but a new entry gets a zeroed value block of nSize bytes, count nSize and the given format; its
// memory comes from pMem (null: libexif's default). Null as well when memory runs out.
ExifEntry* create_tag(ExifData* pData, ExifTag tag, ExifFormat format, unsigned nSize, ExifMem* pMem = nullptr);

// Removes the entry with that tag from the IFD getExifIfdByTag names; false when none is named or it holds none.
bool exif_remove_tag(ExifData* pData, ExifTag tag);

// Writes one value: ASCII takes a wide text (converted to the C library's multibyte encoding and stored with its
// terminating 0); SHORT/SSHORT a uint16_t, LONG/SLONG a uint32_t, RATIONAL/SRATIONAL a RATIONAL (two i32); any
// other format copies the entry's byte length from pValue. The last two arguments are accepted and not used.
// False when no entry can be had, the text does not convert or memory runs out.
bool SetPropertyItem(ExifData* pData, ExifTag tag, ExifFormat format, const void* pValue, bool bUnused = false,
                     int* pUnused = nullptr);
