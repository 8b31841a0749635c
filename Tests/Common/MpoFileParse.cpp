// The tests' MPO reader: segment walk, TIFF-style IFD, MP entries.
#include "Tests/Common/MpoFileParse.h"

#include <cstring>

namespace
{
// Finds the MP index in a JPEG's bytes by walking its marker segments, then reads the image
// entries through a small reader that handles either byte order. Each stage checks its bounds or
// signature and, on failure, sets szError and returns at once. Fields filled before the failure
// keep their values, so szError has to be tested first.
constexpr uint16_t TAG_NUMBER_OF_IMAGES = 0xB001;
constexpr uint16_t TAG_MP_ENTRY = 0xB002;
constexpr uint32_t ENTRY_BYTES = 16;

// Offsets passed in count from nBase, not from the start of the file. U16 and U32 do no bounds
// check themselves; the caller tests the range first, with Has or against the segment's end.
struct READER
{
    const std::vector<uint8_t>& rg;
    uint64_t nBase;
    bool bLittle;
    bool Has(uint64_t at, uint64_t n) const { return nBase + at + n <= rg.size(); }
    uint32_t U16(uint64_t at) const
    {
        const uint8_t* p = rg.data() + nBase + at;
        return bLittle ? p[0] | p[1] << 8 : p[0] << 8 | p[1];
    }
    uint32_t U32(uint64_t at) const
    {
        return bLittle ? U16(at) | U16(at + 2) << 16 : U16(at) << 16 | U16(at + 2);
    }
};
} // namespace

MPO_TEST_INDEX ParseMpoIndex(const std::vector<uint8_t>& rgFile)
{
    MPO_TEST_INDEX index;
    if (rgFile.size() < 4 || rgFile[0] != 0xFF || rgFile[1] != 0xD8)
    {
        index.szError = "no SOI";
        return index;
    }
    uint64_t o = 2, nSegment = 0, nLength = 0;
    for (;;)
    {
        if (o + 4 > rgFile.size() || rgFile[o] != 0xFF)
        {
            index.szError = "segment walk broke at " + std::to_string(o);
            return index;
        }
        const uint8_t nMarker = rgFile[o + 1];
        nLength = uint64_t(rgFile[o + 2]) << 8 | rgFile[o + 3];
        // Entropy-coded data follows 0xDA, so the walk cannot go on past it. A length below 2
        // would not even cover its own two bytes. Both cases, and a segment running past the file,
        // give the same error text.
        if (nMarker == 0xDA || nLength < 2 || o + 2 + nLength > rgFile.size())
        {
            index.szError = "no MPF segment before the scan";
            return index;
        }
        // Comparing four bytes includes the terminating zero. The minimum length of 6 is the two
        // length bytes plus those four; other 0xE2 segments are stepped over.
        if (nMarker == 0xE2 && nLength >= 6 && std::memcmp(&rgFile[o + 4], "MPF", 4) == 0)
        {
            nSegment = o;
            break;
        }
        // The length counts its own two bytes but not the marker's two: a segment at 2 with length
        // 16 is followed by one at 20.
        o += 2 + nLength;
    }
    // Marker, length and identifier take 2 + 2 + 4 bytes.
    index.nHeaderAt = nSegment + 8;
    const uint64_t nEnd = nSegment + 2 + nLength; // the segment's end: the IFD must lie inside it
    READER r{rgFile, index.nHeaderAt, rgFile[index.nHeaderAt] == 'I'};
    // The value 0x2A also confirms the byte order: the bytes 2A 00 read as big-endian give 0x2A00
    // and are refused.
    if (!r.Has(0, 8) || r.U16(2) != 0x2A)
    {
        index.szError = "bad MP header";
        return index;
    }
    const uint32_t nIfd = r.U32(4);
    // Has comes first because the second test already reads the entry count at nIfd.
    if (!r.Has(nIfd, 2) || index.nHeaderAt + nIfd + 2 + 12 * uint64_t(r.U16(nIfd)) > nEnd)
    {
        index.szError = "IFD outside the segment";
        return index;
    }
    uint32_t nEntriesAt = 0, nEntriesBytes = 0;
    for (uint32_t i = 0, n = r.U16(nIfd); i < n; ++i)
    {
        // Each 12-byte entry holds the tag at 0, the count at 4 and the value or offset at 8. The
        // image count is stored in place, while the MP entry tag gives a byte count and an offset
        // from the header.
        const uint64_t e = nIfd + 2 + 12 * uint64_t(i);
        if (r.U16(e) == TAG_NUMBER_OF_IMAGES)
            index.nImages = r.U32(e + 8);
        else if (r.U16(e) == TAG_MP_ENTRY)
            nEntriesBytes = r.U32(e + 4), nEntriesAt = r.U32(e + 8);
    }
    if (nEntriesBytes != index.nImages * ENTRY_BYTES || index.nHeaderAt + nEntriesAt + nEntriesBytes > nEnd)
    {
        index.szError = "MP entries do not match the image count or lie outside the segment";
        return index;
    }
    for (uint32_t i = 0; i < index.nImages; ++i)
    {
        const uint64_t e = nEntriesAt + uint64_t(i) * ENTRY_BYTES;
        MPO_TEST_ENTRY entry;
        entry.nAttributes = r.U32(e);
        entry.nSize = r.U32(e + 4);
        entry.nOffset = r.U32(e + 8);
        // A stored 0 marks the first image, which starts the file, so the header position is not
        // added. With the header at 28, a stored 1000 becomes 1028.
        entry.nFileOffset = entry.nOffset == 0 ? 0 : index.nHeaderAt + entry.nOffset;
        index.rgEntries.push_back(entry);
    }
    return index;
}
