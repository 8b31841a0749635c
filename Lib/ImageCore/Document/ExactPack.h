// Packed exact planes: the samples of an exact channel record (a selection, a saved mask, a layer mask) and the
// pixels of an exact image record (four 16-bit lanes, alpha among them) stored bit for bit in few bytes, packed and
// unpacked on the helper pool. The samples are cut into blocks of 64; a block stores either its samples less the
// block's minimum or, when that is narrower, its first sample and the steps from each sample to the next less the
// smallest step, packed at the narrowest bit width that holds them (0 bits for a constant block, which most of a soft
// mask is). The packing is written for value lanes of up to 16 bits, several interleaved.
//
// A plane is cut into strips of STRIP_PIXELS pixels that pack and unpack independently. After the record's own head
// the strips follow in groups of up to GROUP_STRIPS: the group's strip sizes (u32 each), then the strips' bytes. A
// reader knows the strip and group counts from the plane's size, checks every size against the most a strip can
// take, and fails on any block that does not fit its strip or does not end exactly where the strip ends. Memory
// beyond the plane: one group's buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace ExactPack
{
constexpr size_t BLOCK_VALUES = 64;
constexpr size_t STRIP_PIXELS = size_t(1) << 18;
constexpr size_t GROUP_STRIPS = 32;
// Value lanes a pixel may have.
constexpr int MAX_LANES = 4;

// Most bytes a strip of nPixels pixels with nLanes value lanes packs into.
size_t StripBound(size_t nPixels, int nLanes);
// Fewest bytes a plane of nPixels pixels with nLanes value lanes packs into (every block constant), size tables
// included: what a file must still hold before a reader allocates the plane.
uint64_t LeastBytes(size_t nPixels, int nLanes);

// One strip into pOut, which holds StripBound bytes; the bytes written.
size_t PackStrip(const uint8_t* pSamples, size_t nPixels, uint8_t* pOut);
// One strip back; false unless the bytes are exactly the strip's blocks and every value fits a byte.
bool UnpackStrip(const uint8_t* pIn, size_t nBytes, size_t nPixels, uint8_t* pSamples);

// The strips of a whole plane at the file's current position, packed and unpacked on the helper pool. False on a
// failed write, a short or malformed read, or memory that cannot be had; a failed read may leave the plane partly
// written.
bool WriteSamples(FILE* pFile, const uint8_t* pSamples, size_t nPixels);
bool ReadSamples(FILE* pFile, uint8_t* pSamples, size_t nPixels);
// The same for pixels of nLanes interleaved 16-bit values.
bool WriteValues(FILE* pFile, const uint16_t* pValues, size_t nPixels, int nLanes);
bool ReadValues(FILE* pFile, uint16_t* pValues, size_t nPixels, int nLanes);
} // namespace ExactPack
