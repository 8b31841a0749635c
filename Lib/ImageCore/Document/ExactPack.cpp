// Packed exact planes: blocks of 64 values of a lane at the narrowest bit width, strips on the helper pool.
#include "Lib/ImageCore/Document/ExactPack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/StripRunner.h"

namespace ExactPack
{
namespace
{
// The head byte of a block: the bit width in the low bits, the step flag in the top bit.
constexpr uint8_t STEP_FLAG = 0x80;
constexpr uint8_t WIDTH_MASK = 0x1F;
constexpr size_t MAX_WIDTH = 16;
// Head byte and the 16-bit base (the minimum, or the smallest step); the first value follows in a step block.
constexpr size_t VALUE_HEAD = 3;
constexpr size_t STEP_HEAD = 5;

size_t BitsFor(uint32_t n)
{
    return n == 0 ? 0 : size_t(32 - __builtin_clz(n));
}

// Values are packed eight at a time: eight values of nWidth bits take exactly nWidth bytes. A block's count is
// rounded up to a multiple of eight with zeros.
constexpr size_t GROUP_VALUES = 8;

size_t PackedBytes(size_t nCount, size_t nWidth)
{
    return (nCount + GROUP_VALUES - 1) / GROUP_VALUES * nWidth;
}

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint16_t GetU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

// Eight values of W bits each, least significant bit first, in W bytes (the host is little-endian).
template <size_t W>
void PackGroups(const uint16_t* pQ, size_t nGroups, uint8_t* p)
{
    for (size_t g = 0; g < nGroups; ++g, pQ += GROUP_VALUES, p += W)
    {
        unsigned __int128 nAcc = 0;
        for (size_t k = 0; k < GROUP_VALUES; ++k)
            nAcc |= static_cast<unsigned __int128>(pQ[k]) << (k * W);
        std::memcpy(p, &nAcc, W);
    }
}

uint32_t Load32(const uint8_t* p)
{
    uint32_t n;
    std::memcpy(&n, p, sizeof(n));
    return n;
}

// Value K of a group of W-bit values. A value spans at most three bytes (W + 7 <= 23 bits), so it is taken from a
// 32-bit load: at its own first byte while four bytes from there lie in the group, else from the group's last four
// bytes. Loads straight from the packed bytes run several times faster than gathering the group into a register
// through memory first, which the processor cannot forward from the stores that filled it.
template <size_t W, size_t K>
uint16_t GroupValue(const uint8_t* p)
{
    constexpr uint32_t MASK = (uint32_t(1) << W) - 1;
    constexpr size_t BIT = K * W;
    if constexpr (W < 4)
    {
        uint32_t n = 0;
        for (size_t i = 0; i < W; ++i)
            n |= uint32_t(p[i]) << (8 * i);
        return uint16_t((n >> BIT) & MASK);
    }
    else if constexpr (BIT / 8 + 4 <= W)
        return uint16_t((Load32(p + BIT / 8) >> (BIT % 8)) & MASK);
    else
        return uint16_t((Load32(p + W - 4) >> (BIT - 8 * (W - 4))) & MASK);
}

template <size_t W, size_t... K>
void UnpackGroup(const uint8_t* p, uint16_t* pQ, std::index_sequence<K...>)
{
    ((pQ[K] = GroupValue<W, K>(p)), ...);
}

template <size_t W>
void UnpackGroups(const uint8_t* p, size_t nGroups, uint16_t* pQ)
{
    for (size_t g = 0; g < nGroups; ++g, pQ += GROUP_VALUES, p += W)
        UnpackGroup<W>(p, pQ, std::make_index_sequence<GROUP_VALUES>());
}

using FPack = void (*)(const uint16_t*, size_t, uint8_t*);
using FUnpack = void (*)(const uint8_t*, size_t, uint16_t*);

template <size_t... W>
constexpr std::array<FPack, sizeof...(W)> PackTable(std::index_sequence<W...>)
{
    return {&PackGroups<W + 1>...};
}

template <size_t... W>
constexpr std::array<FUnpack, sizeof...(W)> UnpackTable(std::index_sequence<W...>)
{
    return {&UnpackGroups<W + 1>...};
}

// nCount values below 2^nWidth (the count rounded up with zeros in pQ, which has room for them); returns the end.
uint8_t* PackBits(uint16_t* pQ, size_t nCount, size_t nWidth, uint8_t* p)
{
    static constexpr auto PACK = PackTable(std::make_index_sequence<MAX_WIDTH>());
    const size_t nGroups = (nCount + GROUP_VALUES - 1) / GROUP_VALUES;
    std::fill(pQ + nCount, pQ + nGroups * GROUP_VALUES, uint16_t(0));
    if (nWidth > 0)
        PACK[nWidth - 1](pQ, nGroups, p);
    return p + nGroups * nWidth;
}

// The inverse of PackBits; reads exactly PackedBytes(nCount, nWidth) bytes, pQ has room for the rounded count.
void UnpackBits(const uint8_t* p, size_t nCount, size_t nWidth, uint16_t* pQ)
{
    static constexpr auto UNPACK = UnpackTable(std::make_index_sequence<MAX_WIDTH>());
    const size_t nGroups = (nCount + GROUP_VALUES - 1) / GROUP_VALUES;
    if (nWidth == 0)
        std::fill_n(pQ, nGroups * GROUP_VALUES, uint16_t(0));
    else
        UNPACK[nWidth - 1](p, nGroups, pQ);
}

// One block of one lane: the head and the packed values; returns the end.
uint8_t* PackBlock(const uint16_t* pV, size_t n, uint8_t* p)
{
    uint16_t nMin = pV[0], nMax = pV[0];
    int nStepMin = 65536, nStepMax = -65536;
    for (size_t i = 1; i < n; ++i)
    {
        nMin = std::min(nMin, pV[i]);
        nMax = std::max(nMax, pV[i]);
        const int nStep = int16_t(uint16_t(pV[i] - pV[i - 1]));
        nStepMin = std::min(nStepMin, nStep);
        nStepMax = std::max(nStepMax, nStep);
    }
    uint16_t rgQ[BLOCK_VALUES];
    const size_t nValueWidth = BitsFor(uint32_t(nMax - nMin));
    if (n > 1 && BitsFor(uint32_t(nStepMax - nStepMin)) < nValueWidth)
    {
        // The first value stands in the head; its place among the packed values holds 0.
        const size_t nWidth = BitsFor(uint32_t(nStepMax - nStepMin));
        p[0] = uint8_t(STEP_FLAG | nWidth);
        PutU16(p + 1, uint16_t(nStepMin));
        PutU16(p + 3, pV[0]);
        rgQ[0] = 0;
        for (size_t i = 1; i < n; ++i)
            rgQ[i] = uint16_t(int(int16_t(uint16_t(pV[i] - pV[i - 1]))) - nStepMin);
        return PackBits(rgQ, n, nWidth, p + STEP_HEAD);
    }
    p[0] = uint8_t(nValueWidth);
    PutU16(p + 1, nMin);
    for (size_t i = 0; i < n; ++i)
        rgQ[i] = uint16_t(pV[i] - nMin);
    return PackBits(rgQ, n, nValueWidth, p + VALUE_HEAD);
}

// One block of one lane back into every L-th value from pOut; null when its head or bytes do not fit before pEnd.
// nAll gathers the bits of every value (the reader of byte samples refuses a value wider than a byte).
template <typename T, size_t L>
const uint8_t* UnpackBlock(const uint8_t* p, const uint8_t* pEnd, size_t n, T* pOut, uint32_t& nAll)
{
    if (pEnd - p < std::ptrdiff_t(VALUE_HEAD))
        return nullptr;
    const bool bSteps = (p[0] & STEP_FLAG) != 0;
    const size_t nWidth = p[0] & WIDTH_MASK;
    if ((p[0] & ~(STEP_FLAG | WIDTH_MASK)) != 0 || nWidth > MAX_WIDTH || (bSteps && n < 2))
        return nullptr;
    const uint16_t nBase = GetU16(p + 1);
    const size_t nHead = bSteps ? STEP_HEAD : VALUE_HEAD;
    if (pEnd - p < std::ptrdiff_t(nHead) || size_t(pEnd - p) - nHead < PackedBytes(n, nWidth))
        return nullptr;
    if (!bSteps && nWidth == 0)
    {
        // A constant block (most of a mask, an opaque layer's alpha).
        for (size_t i = 0; i < n; ++i)
            pOut[i * L] = T(nBase);
        nAll |= nBase;
        return p + VALUE_HEAD;
    }
    uint16_t rgQ[BLOCK_VALUES];
    UnpackBits(p + nHead, n, nWidth, rgQ);
    uint32_t nOr = 0;
    if (bSteps)
    {
        uint16_t v = GetU16(p + 3);
        pOut[0] = T(v);
        nOr = v;
        for (size_t i = 1; i < n; ++i)
        {
            v = uint16_t(v + nBase + rgQ[i]);
            pOut[i * L] = T(v);
            nOr |= v;
        }
    }
    else
        for (size_t i = 0; i < n; ++i)
        {
            const uint16_t v = uint16_t(nBase + rgQ[i]);
            pOut[i * L] = T(v);
            nOr |= v;
        }
    nAll |= nOr;
    return p + nHead + PackedBytes(n, nWidth);
}

template <typename T>
size_t PackLanes(const T* pValues, size_t nPixels, int nLanes, uint8_t* pOut)
{
    uint8_t* p = pOut;
    uint16_t rgV[MAX_LANES][BLOCK_VALUES];
    const size_t nL = size_t(nLanes);
    for (size_t nFrom = 0; nFrom < nPixels; nFrom += BLOCK_VALUES)
    {
        const size_t n = std::min(BLOCK_VALUES, nPixels - nFrom);
        const T* pBlock = pValues + nFrom * nL;
        for (size_t i = 0; i < n; ++i)
            for (size_t l = 0; l < nL; ++l)
                rgV[l][i] = pBlock[i * nL + l];
        for (size_t l = 0; l < nL; ++l)
            p = PackBlock(rgV[l], n, p);
    }
    return size_t(p - pOut);
}

template <typename T, size_t L>
bool UnpackLanes(const uint8_t* pIn, size_t nBytes, size_t nPixels, T* pValues)
{
    const uint8_t* p = pIn;
    const uint8_t* pEnd = pIn + nBytes;
    for (size_t nFrom = 0; nFrom < nPixels; nFrom += BLOCK_VALUES)
    {
        const size_t n = std::min(BLOCK_VALUES, nPixels - nFrom);
        T* pBlock = pValues + nFrom * L;
        uint32_t nAll = 0;
        for (size_t l = 0; l < L; ++l)
        {
            p = UnpackBlock<T, L>(p, pEnd, n, pBlock + l, nAll);
            if (!p)
                return false;
        }
        // A sample is a byte: a wider value is not from our writer.
        if (sizeof(T) == 1 && nAll > 0xFF)
            return false;
    }
    return p == pEnd;
}

// The lane count as a constant, so each layout's loops are compiled for its stride.
template <typename T>
bool UnpackLanes(const uint8_t* pIn, size_t nBytes, size_t nPixels, int nLanes, T* pValues)
{
    switch (nLanes)
    {
    case 1:
        return UnpackLanes<T, 1>(pIn, nBytes, nPixels, pValues);
    case 2:
        return UnpackLanes<T, 2>(pIn, nBytes, nPixels, pValues);
    case 3:
        return UnpackLanes<T, 3>(pIn, nBytes, nPixels, pValues);
    case 4:
        return UnpackLanes<T, 4>(pIn, nBytes, nPixels, pValues);
    default:
        return false;
    }
}

// A group's buffer: from the image blocks' allocator, which backs a large block with 2 MiB pages where the system
// offers them (a layer's group is tens of megabytes, written or read once per record); null when the memory cannot
// be had.
std::unique_ptr<uint8_t[]> NewGroupBuffer(size_t nBytes)
{
    return std::unique_ptr<uint8_t[]>(nBytes <= size_t(INT32_MAX) ? HalvicNew(uint32_t(nBytes)) : nullptr);
}

size_t StripCount(size_t nPixels)
{
    return (nPixels + STRIP_PIXELS - 1) / STRIP_PIXELS;
}

size_t StripPixels(size_t nPixels, size_t nStrip)
{
    return std::min(STRIP_PIXELS, nPixels - nStrip * STRIP_PIXELS);
}

// Packs the strips a group at a time: each strip into its own slot on the helper pool, then the slots moved in
// order behind the group's size table, and the group written in one piece.
template <typename T>
bool WritePlane(FILE* pFile, const T* pValues, size_t nPixels, int nLanes)
{
    const size_t nStrips = StripCount(nPixels);
    const size_t nBound = StripBound(STRIP_PIXELS, nLanes);
    const size_t nGroupStrips = std::min(GROUP_STRIPS, nStrips);
    const std::unique_ptr<uint8_t[]> pSlots = NewGroupBuffer(nGroupStrips * nBound);
    const std::unique_ptr<uint8_t[]> pGroup = NewGroupBuffer(nGroupStrips * (4 + nBound));
    if (!pSlots || !pGroup)
        return false;
    std::vector<size_t> rgSize(nGroupStrips), rgAt(nGroupStrips);
    for (size_t nFirst = 0; nFirst < nStrips; nFirst += nGroupStrips)
    {
        const size_t nCount = std::min(nGroupStrips, nStrips - nFirst);
        RunEveryRowBand(int(nCount), 1, [&](int n, int) {
            const size_t i = size_t(n), nStrip = nFirst + i;
            rgSize[i] = PackLanes(pValues + nStrip * STRIP_PIXELS * size_t(nLanes), StripPixels(nPixels, nStrip),
                                  nLanes, pSlots.get() + i * nBound);
            return true;
        });
        size_t nAt = 4 * nCount;
        for (size_t i = 0; i < nCount; ++i)
        {
            StreamIo::PutU32(pGroup.get() + 4 * i, uint32_t(rgSize[i]));
            rgAt[i] = nAt;
            nAt += rgSize[i];
        }
        RunEveryRowBand(int(nCount), 1, [&](int n, int) {
            const size_t i = size_t(n);
            std::memcpy(pGroup.get() + rgAt[i], pSlots.get() + i * nBound, rgSize[i]);
            return true;
        });
        if (!StreamIo::WriteBytes(pFile, pGroup.get(), nAt))
            return false;
    }
    return true;
}

// Reads and unpacks the strips a group at a time; the group's bytes in one read (a large read goes through the
// stream's block reader where one is in place).
template <typename T>
bool ReadPlane(FILE* pFile, T* pValues, size_t nPixels, int nLanes)
{
    const size_t nStrips = StripCount(nPixels);
    const size_t nBound = StripBound(STRIP_PIXELS, nLanes);
    const size_t nGroupStrips = std::min(GROUP_STRIPS, nStrips);
    const std::unique_ptr<uint8_t[]> pGroup = NewGroupBuffer(nGroupStrips * nBound);
    if (!pGroup)
        return false;
    std::vector<uint8_t> rgTable(4 * nGroupStrips);
    std::vector<size_t> rgSize(nGroupStrips), rgAt(nGroupStrips);
    for (size_t nFirst = 0; nFirst < nStrips; nFirst += nGroupStrips)
    {
        const size_t nCount = std::min(nGroupStrips, nStrips - nFirst);
        if (!StreamIo::ReadBytes(pFile, rgTable.data(), 4 * nCount))
            return false;
        size_t nAt = 0;
        for (size_t i = 0; i < nCount; ++i)
        {
            rgSize[i] = StreamIo::GetU32(rgTable.data() + 4 * i);
            if (rgSize[i] > StripBound(StripPixels(nPixels, nFirst + i), nLanes))
                return false;
            rgAt[i] = nAt;
            nAt += rgSize[i];
        }
        if (!StreamIo::ReadBytes(pFile, pGroup.get(), nAt))
            return false;
        if (!RunEveryRowBand(int(nCount), 1, [&](int n, int) {
                const size_t i = size_t(n), nStrip = nFirst + i;
                return UnpackLanes(pGroup.get() + rgAt[i], rgSize[i], StripPixels(nPixels, nStrip), nLanes,
                                   pValues + nStrip * STRIP_PIXELS * size_t(nLanes));
            }))
            return false;
    }
    return true;
}
} // namespace

size_t StripBound(size_t nPixels, int nLanes)
{
    const size_t nBlocks = (nPixels + BLOCK_VALUES - 1) / BLOCK_VALUES;
    return nBlocks * size_t(nLanes) * (STEP_HEAD + PackedBytes(BLOCK_VALUES, MAX_WIDTH));
}

uint64_t LeastBytes(size_t nPixels, int nLanes)
{
    const uint64_t nBlocks = (uint64_t(nPixels) + BLOCK_VALUES - 1) / BLOCK_VALUES;
    return nBlocks * uint64_t(nLanes) * VALUE_HEAD + 4 * uint64_t(StripCount(nPixels));
}

size_t PackStrip(const uint8_t* pSamples, size_t nPixels, uint8_t* pOut)
{
    return PackLanes(pSamples, nPixels, 1, pOut);
}

bool UnpackStrip(const uint8_t* pIn, size_t nBytes, size_t nPixels, uint8_t* pSamples)
{
    return UnpackLanes(pIn, nBytes, nPixels, 1, pSamples);
}

bool WriteSamples(FILE* pFile, const uint8_t* pSamples, size_t nPixels)
{
    return WritePlane(pFile, pSamples, nPixels, 1);
}

bool ReadSamples(FILE* pFile, uint8_t* pSamples, size_t nPixels)
{
    return ReadPlane(pFile, pSamples, nPixels, 1);
}

bool WriteValues(FILE* pFile, const uint16_t* pValues, size_t nPixels, int nLanes)
{
    return nLanes >= 1 && nLanes <= MAX_LANES && WritePlane(pFile, pValues, nPixels, nLanes);
}

bool ReadValues(FILE* pFile, uint16_t* pValues, size_t nPixels, int nLanes)
{
    return nLanes >= 1 && nLanes <= MAX_LANES && ReadPlane(pFile, pValues, nPixels, nLanes);
}

} // namespace ExactPack
