// The 8-bit and 16-bit channel planes: sizing, copies, copies out of an image's component, soft union and
// subtraction. The resamplers are in ChannelResample.cpp, the grey-picture dumps in ChannelDump.cpp.
#include "Lib/ImageCore/Channel.h"

#include "Lib/ImageCore/HalvicImage.h"

#include <climits>
#include <cstring>
#include <type_traits>

namespace
{
// Block of nBytes + 16 bytes with the first sample on the first 16-byte boundary after the block's start, or
// false when the size does not fit a positive 32-bit int or the memory cannot be had.
bool AllocAligned(uint64_t nBytes, uint8_t*& pBlock, uint8_t*& pBits)
{
    const uint64_t nBlock = nBytes + 16;
    if (nBlock > static_cast<uint64_t>(INT_MAX))
        return false;
    pBlock = HalvicNew(static_cast<uint32_t>(nBlock));
    if (!pBlock)
        return false;
    pBits = pBlock + 16 - (reinterpret_cast<uintptr_t>(pBlock) % 16);
    return true;
}

bool HasSameSize(const CChannel8* pA, const CChannel8* pB)
{
    return pA->m_nWidth == pB->m_nWidth && pA->m_nHeight == pB->m_nHeight;
}

// Soft union or subtraction: fn(d, s) where the operand s is not 0; a target without a plane or of another size
// becomes a copy of the operand.
template <class Fn>
void CombineSoft(CChannel8& ch, const CChannel8* pOther, Fn fn)
{
    if (!pOther || !pOther->m_pBits)
        return;
    if (!ch.m_pBits || !HasSameSize(&ch, pOther))
    {
        ch.DuplicateFrom(pOther);
        return;
    }
    const uint8_t* pS = pOther->m_pBits;
    uint8_t* pD = ch.m_pBits;
    for (uint32_t i = 0; i < ch.m_nbyteSize; ++i)
        if (pS[i])
            pD[i] = static_cast<uint8_t>(fn(pD[i], pS[i]));
}

// The channel becomes a copy of pSrc's plane (either channel type).
template <class Channel>
bool DuplicatePlane(Channel& ch, const Channel* pSrc)
{
    if (!pSrc || !pSrc->m_pBits)
        return false;
    if (pSrc == &ch)
        return true;
    if (!ch.Create(pSrc->m_nWidth, pSrc->m_nHeight))
        return false;
    std::memcpy(ch.m_pBits, pSrc->m_pBits, ch.m_nbyteSize);
    return true;
}

// Sample i = component nIndex (0 blue, 1 green, 2 red, 3 alpha) of the image's pixel i.
template <class Channel, class Image>
bool DuplicateComponent(Channel& ch, const Image* pImage, int nIndex)
{
    if (!pImage || !pImage->m_pBits || nIndex < 0 || nIndex > 3)
        return false;
    if (!ch.Create(pImage->m_nWidth, pImage->m_nHeight))
        return false;
    using Sample = std::remove_pointer_t<decltype(ch.m_pBits)>;
    const Sample* pSrc = reinterpret_cast<const Sample*>(pImage->m_pBits) + nIndex;
    const size_t nCount = size_t(ch.m_nWidth) * ch.m_nHeight;
    for (size_t i = 0; i < nCount; ++i)
        ch.m_pBits[i] = pSrc[i * 4];
    return true;
}
} // namespace

bool CChannel8::Create(uint32_t nWidth, uint32_t nHeight)
{
    if (nWidth == 0)
        nWidth = 1;
    if (nHeight == 0)
        nHeight = 1;
    if (m_pBits && nWidth == m_nWidth && nHeight == m_nHeight)
        return true;
    Free();
    uint8_t* pBlock = nullptr;
    uint8_t* pBits = nullptr;
    if (!AllocAligned(uint64_t(nWidth) * nHeight, pBlock, pBits))
        return false;
    m_pBlock = pBlock;
    m_pBits = pBits;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nbyteSize = nWidth * nHeight;
    return true;
}

void CChannel8::Free()
{
    delete[] m_pBlock;
    m_pBlock = nullptr;
    m_pBits = nullptr;
}

uint8_t CChannel8::SafeGet(int x, int y) const
{
    const int nW = static_cast<int>(m_nWidth);
    const int nH = static_cast<int>(m_nHeight);
    x = x < 0 ? 0 : (x >= nW ? nW - 1 : x);
    y = y < 0 ? 0 : (y >= nH ? nH - 1 : y);
    return Get(x, y);
}

bool CChannel8::DuplicateFrom(const CChannel8* pSrc)
{
    return DuplicatePlane(*this, pSrc);
}

bool CChannel8::DuplicateFrom(const CHalvicImage8* pImage, int nIndex)
{
    return DuplicateComponent(*this, pImage, nIndex);
}

void CChannel8::operator+=(const CChannel8* pOther)
{
    CombineSoft(*this, pOther, [](unsigned d, unsigned s) { return d + (255u - d) * s / 255u; });
}

void CChannel8::operator-=(const CChannel8* pOther)
{
    CombineSoft(*this, pOther, [](unsigned d, unsigned s) { return d - d * s / 255u; });
}

bool CChannel16::Create(uint32_t nWidth, uint32_t nHeight)
{
    if (m_pBits && nWidth == m_nWidth && nHeight == m_nHeight)
        return true;
    Free();
    uint8_t* pBlock = nullptr;
    uint8_t* pBits = nullptr;
    if (!AllocAligned(uint64_t(nWidth) * nHeight * 2, pBlock, pBits))
        return false;
    m_pBlock = pBlock;
    m_pBits = reinterpret_cast<uint16_t*>(pBits);
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nTotalPixel = nWidth * nHeight;
    m_nbyteSize = m_nTotalPixel * 2;
    return true;
}

void CChannel16::Free()
{
    delete[] m_pBlock;
    m_pBlock = nullptr;
    m_pBits = nullptr;
}

bool CChannel16::DuplicateFrom(const CChannel16* pSrc)
{
    return DuplicatePlane(*this, pSrc);
}

bool CChannel16::DuplicateFrom(const CHalvicImage16* pImage, int nIndex)
{
    return DuplicateComponent(*this, pImage, nIndex);
}
