// The floor any file-backed store of pictures pays: the same pixels written raw (8 bytes a pixel) into a temp file
// with fwrite and read back with fread, timed as every benchmark times (BenchReport::TimeMs).
#pragma once

#include <cstddef>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"

namespace RawPixelFile
{
// Milliseconds to write the images one after the other into a new temp file (flushed and synced to the disk first
// when bSync, as a store that must survive a crash does), and in *pReadMs to read them back. -1 when no temp file
// can be had.
double RoundTripMs(const std::vector<const CHalvicImage16*>& rgImages, bool bSync, double* pReadMs);
// Milliseconds to write nBytes at p into a new temp file, flushed and synced to the disk; -1 when no temp file can
// be had. The file is removed afterwards.
double SyncedWriteMs(const void* p, size_t nBytes);
} // namespace RawPixelFile
