// The multi-picture (MPO) writer of stereo pairs: two JPEG streams one after the other, each behind a 20-byte head
// of start-of-image marker and JFIF segment (its marker turned into APP1), the first carrying the MP index segment
// and the second the MP attribute segment. Both segments come from the template file shipped with the program,
// whose index segment gets the sizes of the two images and the offset of the second filled in:
//
//   head 1 (20) | index segment (h), S1 at 62, S2 at 78, S1 - 28 at 82 | JPEG 1 from its first DQT |
//   head 2 (20) | attribute segment (t)                                 | JPEG 2 from its first DQT
//
// with S1 = 20 + h + J1 and S2 = 20 + t + J2, little-endian. The offset of the second image counts from the MP
// header's byte-order field, which lies at file offset 28. The functions share no state and run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The template's place below the program's resource folder, and how much of it is read.
constexpr const wchar_t* MPO_TEMPLATE_FILE = L"basic/mpoApp2.dat";
constexpr size_t MPO_TEMPLATE_READ_LIMIT = 512;
// Bytes of SOI + the 16-byte-long JFIF segment that lead each embedded JPEG.
constexpr size_t MPO_JPEG_HEAD_SIZE = 20;
// Where the writer fills in the index segment's MP entries: the first image's size, the second image's size and offset.
constexpr size_t MPO_FIRST_SIZE_AT = 62;
constexpr size_t MPO_SECOND_SIZE_AT = 78;
constexpr size_t MPO_SECOND_OFFSET_AT = 82;
// The index segment must reach past the second MP entry's dependent-image fields (86..89).
constexpr size_t MPO_INDEX_MIN_SIZE = 90;
// File offset of the MP header's byte-order field, from which the second image's offset counts.
constexpr uint32_t MPO_OFFSET_BASE = 28;

struct MPO_TEMPLATE
{
    std::vector<uint8_t> rgIndex;      // the first image's MP index segment
    std::vector<uint8_t> rgAttributes; // the second image's MP attribute segment
};

// Splits template bytes at the first 0xFF after byte 0: the index segment is everything before it, the attribute
// segment that byte to the end. False (the template untouched) when there is no such byte or the index segment is
// shorter than MPO_INDEX_MIN_SIZE.
bool SplitMpoTemplate(const uint8_t* pData, size_t nSize, MPO_TEMPLATE* pTemplate);
// Reads at most the first MPO_TEMPLATE_READ_LIMIT bytes of the file and splits them; false when the file cannot be
// read or does not split.
bool ReadMpoTemplate(const char* pszPath, MPO_TEMPLATE* pTemplate);

// True when the JPEG begins with SOI and a JFIF APP0 segment of length 16, the head the MPO layout copies.
bool HasJfifHead(const uint8_t* pData, size_t nLength);
// The JPEG from its first define-quantisation-table marker (0xFF 0xDB) to its end: the head must be the JFIF head
// above, and the marker is found by walking the marker segments that precede the first scan, so bytes inside a
// segment never count. Returns the pointer into pData and the bytes from there in *pRestLength; null (and 0) when
// the head is not JFIF, the segments are broken or no DQT comes before the first scan.
const uint8_t* GetFrameData(const uint8_t* pData, size_t nLength, size_t* pRestLength);

// Builds the whole file into rgOut; false (rgOut empty) when a JPEG has no JFIF head or DQT, or a size does not fit
// the 32-bit fields.
bool BuildMpoFile(const MPO_TEMPLATE& tmpl, const uint8_t* pFirst, size_t nFirst, const uint8_t* pSecond,
                  size_t nSecond, std::vector<uint8_t>& rgOut);
// Builds the file and writes it through a temp file and a rename, so a failure leaves an existing file as it was.
bool WriteMpoFile(const char* pszPath, const MPO_TEMPLATE& tmpl, const uint8_t* pFirst, size_t nFirst,
                  const uint8_t* pSecond, size_t nSecond);
