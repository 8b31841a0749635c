// Little-endian field reading and writing for network files.
#include "Lib/NN/NNFileIo.h"

#include <cstring>

// Moves fixed-width values between a C stream and memory, low byte first whatever the processor's
// own byte order. The wider functions build on the byte functions, which hold the null-stream test
// and demand the full count, so a failure anywhere comes back as false. Integer results are
// assigned only after all their bytes have arrived.
bool NNReadBytes(FILE* pFile, void* pData, size_t nBytes)
{
    // Zero bytes succeed without touching pData, but still need a stream.
    return pFile && (nBytes == 0 || std::fread(pData, 1, nBytes, pFile) == nBytes);
}

bool NNReadU8(FILE* pFile, uint8_t& uValue)
{
    return NNReadBytes(pFile, &uValue, 1);
}

bool NNReadU16(FILE* pFile, uint16_t& uValue)
{
    uint8_t rg[2];
    if (!NNReadBytes(pFile, rg, sizeof(rg)))
        return false;
    uValue = static_cast<uint16_t>(rg[0] | (rg[1] << 8));
    return true;
}

bool NNReadU32(FILE* pFile, uint32_t& uValue)
{
    uint8_t rg[4];
    if (!NNReadBytes(pFile, rg, sizeof(rg)))
        return false;
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    uValue = static_cast<uint32_t>(rg[0]) | (static_cast<uint32_t>(rg[1]) << 8) | (static_cast<uint32_t>(rg[2]) << 16) |
             (static_cast<uint32_t>(rg[3]) << 24);
    return true;
}

bool NNReadFloats(FILE* pFile, float* pValues, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t uBits = 0;
        if (!NNReadU32(pFile, uBits))
            return false;
        // Copies the bit pattern rather than converting the number. On a failure at value i, the
        // values before it are already stored.
        std::memcpy(&pValues[i], &uBits, sizeof(float));
    }
    return true;
}

bool NNWriteBytes(FILE* pFile, const void* pData, size_t nBytes)
{
    return pFile && (nBytes == 0 || std::fwrite(pData, 1, nBytes, pFile) == nBytes);
}

bool NNWriteU8(FILE* pFile, uint8_t uValue)
{
    return NNWriteBytes(pFile, &uValue, 1);
}

bool NNWriteU16(FILE* pFile, uint16_t uValue)
{
    // 0x1234 goes out as 0x34, 0x12.
    const uint8_t rg[2] = {static_cast<uint8_t>(uValue), static_cast<uint8_t>(uValue >> 8)};
    return NNWriteBytes(pFile, rg, sizeof(rg));
}

bool NNWriteU32(FILE* pFile, uint32_t uValue)
{
    const uint8_t rg[4] = {static_cast<uint8_t>(uValue), static_cast<uint8_t>(uValue >> 8),
                           static_cast<uint8_t>(uValue >> 16), static_cast<uint8_t>(uValue >> 24)};
    return NNWriteBytes(pFile, rg, sizeof(rg));
}

bool NNWriteFloats(FILE* pFile, const float* pValues, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t uBits = 0;
        std::memcpy(&uBits, &pValues[i], sizeof(float));
        if (!NNWriteU32(pFile, uBits))
            return false;
    }
    return true;
}
