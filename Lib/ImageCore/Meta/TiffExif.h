// Writing EXIF into a TIFF file that is already written, without decoding or re-encoding its picture: the new first
// IFD, the EXIF, GPS and interoperability IFDs and their values are appended to the file and the header is pointed
// at the new first IFD. Classic TIFF only (32-bit offsets). No state; one call per file.
#pragma once

#include <string>

#include <libexif/exif-data.h>

// Writes pExif into the TIFF file at szPath (multibyte path) through a temp file and a rename. The first IFD keeps
// every tag of the file's own picture (size, samples, strips or tiles, resolution, colour encoding, sub-IFDs) and
// takes every other IFD 0 tag of pExif; the file's former EXIF and GPS IFDs are replaced as a whole. IFD 1 of
// pExif (a JPEG's thumbnail) is not written: in a TIFF the second IFD is the next page. False, with the file
// unchanged, for a file that is not a whole classic TIFF header and first IFD, a BigTIFF, a result past 4 GiB, a
// null pExif or a failed write.
bool SaveExifIntoTiff(const std::string& szPath, ExifData* pExif);
