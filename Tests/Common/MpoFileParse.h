// An independent reader of multi-picture (MPO) files for the tests: walks the first JPEG's marker segments to its MP
// extension segment (APP2 "MPF\0"), reads the MP index IFD (either byte order) and returns the image count and the
// MP entries, with each entry's image start as a file offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MPO_TEST_ENTRY
{
    uint32_t nAttributes = 0;
    uint32_t nSize = 0;
    uint32_t nOffset = 0;      // as stored: 0 for the first image, else from the MP header's byte-order field
    uint64_t nFileOffset = 0;  // where the image starts in the file
};

struct MPO_TEST_INDEX
{
    std::string szError;       // empty when the index was read
    uint64_t nHeaderAt = 0;    // file offset of the byte-order field
    uint32_t nImages = 0;      // the number-of-images field
    std::vector<MPO_TEST_ENTRY> rgEntries;
};

MPO_TEST_INDEX ParseMpoIndex(const std::vector<uint8_t>& rgFile);
