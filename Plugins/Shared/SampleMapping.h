// How host samples become hand-over samples and back. 8-bit hosts: v x 257 out, s / 257 back. 16-bit hosts (their
// range is 0..32768): v x 2 out, 32768 read as full (65535), and back s / 2 with 65535 giving 32768. Colour comes back
// straight (not premultiplied) at both depths, so the soft edges of a layer with transparency keep their colour.
#pragma once

#include <cstdint>

uint16_t HostToFileSample(uint32_t nValue, int nDepth);
uint32_t FileToHostSample(uint16_t nSample, int nDepth);

// One row of nCount pixels: host samples (nHostPlanes a pixel, 8-bit bytes or 16-bit words by nDepth) into file
// samples (the same planes), and file samples (nFilePlanes a pixel) into the host's planes. Writing back, the
// host's planes are filled from the file's: red, green, blue and, where both have it, transparency.
void HostRowToFile(const void* pHostRow, int nDepth, int nPlanes, int nCount, uint16_t* pSamples);
void FileRowToHost(const uint16_t* pSamples, int nFilePlanes, int nDepth, int nHostPlanes, int nCount,
                   void* pHostRow);
