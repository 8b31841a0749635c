// Checks that a metadata write changed only what it meant to: every EXIF entry of the file before, but one tag,
// is in the file after with the same format, count and bytes, and the JPEG's coded picture is unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <libexif/exif-tag.h>

namespace ExifKept
{
// Adds a test failure for every entry of szBefore's EXIF, other than tagChanged, missing from or differing in
// szAfter's; returns the number of entries compared.
int ExpectEntriesKept(const std::string& szBefore, const std::string& szAfter, ExifTag tagChanged);
// The JPEG's bytes from its start-of-scan marker to the end (the entropy-coded picture); empty when there is none.
std::vector<uint8_t> JpegScanData(const std::string& szPath);
} // namespace ExifKept
