// The capture metadata of a camera raw file read through LibRaw into the photo summary. The caller holds
// g_rawmutex (RawMutex.h) for the whole call; the camera-raw class's LoadExifData is this function behind its
// extension check and lock.
#pragma once

#include "Lib/ImageCore/Exif/ExifInfo.h"

// Opens the file with LibRaw (metadata only) and fills make, model, flash, exposure bias, ISO, exposure time,
// f-number, focal length, width, height, GPS position and both capture dates of pInfo; fields LibRaw has no value
// for keep theirs. Exposure times below 1 s are kept as 1/n where that is within 1 %. A file without a capture
// time stamp leaves the dates as they were. False when the path is null or LibRaw cannot open the file.
bool LoadRawExifInfo(const char* pszPath, EXIF_INFO* pInfo);

// Copies at most nLen - 1 bytes of pszSrc, each as one wide character, stopping at its terminator, and terminates
// pszDst. nLen below 1 or a null argument: nothing.
void sASCIIcpy(wchar_t* pszDst, int nLen, const char* pszSrc);
