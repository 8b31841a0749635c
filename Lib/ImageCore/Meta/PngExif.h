// The EXIF of PNG files: the eXIf chunk, which holds the EXIF block as a bare TIFF structure (no "Exif\0\0"
// header). Reading walks the chunks without decoding the picture; writing puts a new eXIf chunk in front of the
// image data of a file already written. Paths are in the C library's multibyte encoding. No state.
#pragma once

#include <string>

#include <libexif/exif-data.h>

// A new data object holding the EXIF of the PNG file's eXIf chunk (release with exif_data_unref), or null when the
// file cannot be read, is not a PNG, has no eXIf chunk before its end, or a chunk up to the eXIf one lies past the
// end of the file or the eXIf chunk's CRC is wrong.
ExifData* ExifDataNewFromPng(const char* pszPath);

// Writes pExif as the eXIf chunk of the PNG file at szPath, in front of its first IDAT chunk, dropping any eXIf it
// had, through a temp file and a rename; every other chunk is kept byte for byte. False, with the file unchanged,
// when pExif is null or cannot be serialised, or the file is not a whole PNG (signature, IHDR first, every chunk
// inside the file with its right CRC, an IDAT and an IEND), or the write fails.
bool SaveExifIntoPng(const std::string& szPath, ExifData* pExif);
