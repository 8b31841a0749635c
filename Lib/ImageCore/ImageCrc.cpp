/*
 * Runs one zlib CRC over the rows from row 0 down, so the result equals that of a single
 * contiguous buffer. The size is not hashed: an 8 x 2 and a 4 x 4 channel with the same samples in
 * order give the same value.
 */
#include "Lib/ImageCore/ImageCrc.h"

#include <zlib.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"

uint32_t ImageCrc32(const CHalvicImage16& img)
{
    if (!img.m_pBits || img.m_nWidth == 0 || img.m_nHeight == 0)
        return 0;
    // zlib takes at most a uInt of bytes a call: a large photo goes in rows.
    const size_t nRowBytes = size_t(img.m_nWidth) * sizeof(CPixel16);
    uLong nCrc = crc32(0, nullptr, 0);
    for (uint32_t y = 0; y < img.m_nHeight; y++)
        nCrc = crc32_z(nCrc, reinterpret_cast<const Bytef*>(img.GetBuffer(0, int(y))), nRowBytes);
    return uint32_t(nCrc);
}

uint32_t ChannelCrc32(const CChannel8& ch)
{
    if (!ch.m_pBits || ch.m_nWidth == 0 || ch.m_nHeight == 0)
        return 0;
    uLong nCrc = crc32(0, nullptr, 0);
    for (uint32_t y = 0; y < ch.m_nHeight; y++)
        nCrc = crc32_z(nCrc, ch.GetBuffer(0, int(y)), ch.m_nWidth);
    return uint32_t(nCrc);
}
