// Pixels and the 8-bit and 16-bit images: allocation, lifecycle, copies, rotation, YUV, grey and the 8 <-> 16-bit
// conversions (the colour formulas themselves live in ColorSpace.cpp).
#include "Lib/ImageCore/HalvicImage.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/ImageCore/Pixel/DitherError.h"
#include "Lib/ImageCore/PlaneKeeper.h"
#include "Lib/ImageCore/StripRunner.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace
{
// Blocks from this size on are backed by 2 MiB pages where the system offers them on request: a 24-megapixel
// picture then takes about a hundred page faults on its first write instead of tens of thousands. The size takes in
// the full-window canvases (1920 x 1080 is just under 8 MiB), which the first frame after start-up writes afresh.
constexpr uint32_t HUGE_PAGE_BLOCK = 4u << 20;
constexpr uintptr_t HUGE_PAGE = uintptr_t(2) << 20;
constexpr uintptr_t SYSTEM_PAGE = 4096;

// Asks for huge pages over the whole 2 MiB pages inside the block; a system without them ignores the request.
void AdviseHugePages(uint8_t* pBlock, uint32_t dwSize)
{
    const uintptr_t nStart = (reinterpret_cast<uintptr_t>(pBlock) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const uintptr_t nEnd = (reinterpret_cast<uintptr_t>(pBlock) + dwSize) & ~(HUGE_PAGE - 1);
    if (nEnd > nStart)
        madvise(reinterpret_cast<void*>(nStart), nEnd - nStart, MADV_HUGEPAGE);
}

// The block is 16 bytes longer than the pixel data so the first pixel can be moved onto a 16-byte boundary.
constexpr uint32_t BLOCK_SLACK = 16;
// Copies of images below this many pixels run on the calling thread; larger ones in bands of about this many.
constexpr uint64_t DUPLICATE_MIN_PIXELS = uint64_t(1) << 20;
constexpr uint64_t DUPLICATE_BAND_PIXELS = uint64_t(1) << 18;

// The plane keepers' shared state; never destroyed, so images freed during the program's exit still find it.
struct KEPT_BLOCK
{
    std::mutex mutex;
    int nKeepers = 0;
    uint8_t* pBlock = nullptr;
    uint64_t nBytes = 0;
};

KEPT_BLOCK& Kept()
{
    static KEPT_BLOCK* s_pKept = new KEPT_BLOCK;
    return *s_pKept;
}

// The kept block of exactly nBytes, taken; null when there is none.
uint8_t* TakeKeptBlock(uint64_t nBytes)
{
    if (nBytes < PLANE_KEEP_MIN_BYTES)
        return nullptr;
    KEPT_BLOCK& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.pBlock == nullptr || kept.nBytes != nBytes)
        return nullptr;
    uint8_t* pBlock = kept.pBlock;
    kept.pBlock = nullptr;
    return pBlock;
}

// Keeps a freed block of nBytes in place of the one kept before, while a keeper lives; false when the caller is to
// free it.
bool KeepBlock(uint8_t* pBlock, uint64_t nBytes)
{
    if (nBytes < PLANE_KEEP_MIN_BYTES)
        return false;
    KEPT_BLOCK& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.nKeepers == 0)
        return false;
    delete[] kept.pBlock;
    kept.pBlock = pBlock;
    kept.nBytes = nBytes;
    return true;
}

// Bytes of the block of an image of its size.
template <class Image>
uint64_t BlockBytes(const Image& img)
{
    return uint64_t(img.m_nWidth) * img.m_nHeight * sizeof(*img.m_pBits) + BLOCK_SLACK;
}

// Sizes an image of either depth. Block sizes are computed wide and refused when they do not fit in a positive
// 32-bit int, so a huge width * height can never wrap into a small block.
template <class Image, class Pixel>
bool CreateImage(Image& img, uint32_t nWidth, uint32_t nHeight)
{
    if (nWidth == 0)
        nWidth = 1;
    if (nHeight == 0)
        nHeight = 1;
    if (img.m_pBits != nullptr && nWidth == img.m_nWidth && nHeight == img.m_nHeight)
        return true;
    img.Free();
    const uint64_t nBlock = uint64_t(nWidth) * nHeight * sizeof(Pixel) + BLOCK_SLACK;
    if (nBlock > uint64_t(INT_MAX))
        return false;
    img.m_pBlock = TakeKeptBlock(nBlock);
    if (img.m_pBlock == nullptr)
        img.m_pBlock = HalvicNew(static_cast<uint32_t>(nBlock));
    if (img.m_pBlock == nullptr)
        return false;
    const uintptr_t nAddr = reinterpret_cast<uintptr_t>(img.m_pBlock);
    img.m_pBits = reinterpret_cast<Pixel*>(img.m_pBlock + BLOCK_SLACK - (nAddr % BLOCK_SLACK));
    img.m_nWidth = nWidth;
    img.m_nHeight = nHeight;
    img.m_nTotalPixel = nWidth * nHeight;
    img.m_nbyteSize = img.m_nTotalPixel * static_cast<uint32_t>(sizeof(Pixel));
    return true;
}

template <class Image>
void FreeImage(Image& img)
{
    if (img.m_pBlock != nullptr && !KeepBlock(img.m_pBlock, BlockBytes(img)))
        delete[] img.m_pBlock;
    img.m_pBlock = nullptr;
    img.m_pBits = nullptr;
    img.m_nWidth = img.m_nHeight = img.m_nbyteSize = img.m_nTotalPixel = 0;
}

template <class Image, class Pixel>
bool DuplicateImage(Image& img, const Image* pSrc)
{
    if (pSrc == &img)
        return true;
    if (pSrc == nullptr || pSrc->m_pBits == nullptr)
        return false;
    if (img.m_pBits != nullptr && img.m_nbyteSize == pSrc->m_nbyteSize)
    {
        // Same byte size: keep the block and take the new shape.
        img.m_nWidth = pSrc->m_nWidth;
        img.m_nHeight = pSrc->m_nHeight;
        img.m_nTotalPixel = pSrc->m_nTotalPixel;
    }
    else if (!CreateImage<Image, Pixel>(img, pSrc->m_nWidth, pSrc->m_nHeight))
    {
        return false;
    }
    img.m_nbyteSize = img.m_nWidth * img.m_nHeight * static_cast<uint32_t>(sizeof(Pixel));
    // A photo's copy runs in bands of rows on the strip runner: the first touch of a fresh block's pages costs as
    // much as the copy itself, and both share out (a 24 MP page open spent seconds in two copies on one thread).
    const size_t nRowBytes = size_t(img.m_nWidth) * sizeof(Pixel);
    const int nBandRows = RowBandRows(int(img.m_nHeight), img.m_nTotalPixel, 1, DUPLICATE_MIN_PIXELS, DUPLICATE_BAND_PIXELS);
    RunEveryRowBand(int(img.m_nHeight), nBandRows, [&](int nFrom, int nTo) {
        std::memcpy(reinterpret_cast<uint8_t*>(img.m_pBits) + nRowBytes * size_t(nFrom),
                    reinterpret_cast<const uint8_t*>(pSrc->m_pBits) + nRowBytes * size_t(nFrom),
                    nRowBytes * size_t(nTo - nFrom));
        return true;
    });
    return true;
}

template <class Image>
auto PixelSafe(const Image& img, int x, int y)
{
    x = std::clamp(x, 0, static_cast<int>(img.m_nWidth) - 1);
    y = std::clamp(y, 0, static_cast<int>(img.m_nHeight) - 1);
    return img.GetPixel(x, y);
}

// Luma/chroma with fixed-point weights (x1024); nMid is the chroma zero and nMax the top of the scale. Right shifts
// of negative values are arithmetic (toward minus infinity).
template <class Pixel>
void PixelsToYUV(Pixel* p, uint32_t nCount, int nMid, int nMax)
{
    for (uint32_t i = 0; i < nCount; ++i, ++p)
    {
        const int nR = p->r, nG = p->g, nB = p->b;
        const int nY = (306 * nR + 601 * nG + 117 * nB) >> 10;
        const int nU = std::clamp((((nB - nY) * 579) >> 10) + nMid, 0, nMax);
        const int nV = std::clamp((((nR - nY) * 730) >> 10) + nMid, 0, nMax);
        p->r = static_cast<decltype(p->r)>(nY);
        p->g = static_cast<decltype(p->g)>(nU);
        p->b = static_cast<decltype(p->b)>(nV);
    }
}

template <class Pixel>
void PixelsToRGB(Pixel* p, uint32_t nCount, int nMid, int nMax)
{
    for (uint32_t i = 0; i < nCount; ++i, ++p)
    {
        const int nY = p->r, nU = p->g - nMid, nV = p->b - nMid;
        const int nR = nY + ((nV * 1437) >> 10);
        const int nG = nY - ((nU * 352 + nV * 731) >> 10);
        const int nB = nY + ((nU * 1812) >> 10);
        p->r = static_cast<decltype(p->r)>(std::clamp(nR, 0, nMax));
        p->g = static_cast<decltype(p->g)>(std::clamp(nG, 0, nMax));
        p->b = static_cast<decltype(p->b)>(std::clamp(nB, 0, nMax));
    }
}

using DitherError::Clamp16;
using DitherError::SpreadError;
} // namespace

CPlaneKeeper::CPlaneKeeper()
{
    KEPT_BLOCK& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    ++kept.nKeepers;
}

CPlaneKeeper::~CPlaneKeeper()
{
    KEPT_BLOCK& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (--kept.nKeepers == 0)
    {
        delete[] kept.pBlock;
        kept.pBlock = nullptr;
        kept.nBytes = 0;
    }
}

uint8_t* HalvicNew(uint32_t dwSize)
{
    // Sizes derive from file headers, so an oversized request is refused rather than asserted.
    if (dwSize == 0 || dwSize > uint32_t(INT_MAX))
        return nullptr;
    uint8_t* pBlock = new (std::nothrow) uint8_t[dwSize];
    if (pBlock != nullptr && dwSize >= HUGE_PAGE_BLOCK)
        AdviseHugePages(pBlock, dwSize);
    return pBlock;
}

void PrefaultBlock(void* p, size_t nBytes)
{
#ifdef MADV_POPULATE_WRITE
    // Whole pages inside the block only: the pages at its ends may belong to other allocations.
    const uintptr_t nPage = SYSTEM_PAGE;
    const uintptr_t nStart = (reinterpret_cast<uintptr_t>(p) + nPage - 1) & ~(nPage - 1);
    const uintptr_t nEnd = (reinterpret_cast<uintptr_t>(p) + nBytes) & ~(nPage - 1);
    if (nEnd > nStart)
        madvise(reinterpret_cast<void*>(nStart), nEnd - nStart, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)nBytes;
#endif
}

void InitImageCore()
{
    CColorSpace::Init();
}

void CPixel16::SafeSet(int nR, int nG, int nB)
{
    r = Clamp16(nR);
    g = Clamp16(nG);
    b = Clamp16(nB);
}

// ---- CHalvicImage8 -------------------------------------------------------------------------------------------------

CHalvicImage8::~CHalvicImage8()
{
    Free();
}

bool CHalvicImage8::Create(uint32_t nWidth, uint32_t nHeight)
{
    return CreateImage<CHalvicImage8, CPixel8>(*this, nWidth, nHeight);
}

void CHalvicImage8::Free()
{
    FreeImage(*this);
}

CPixel8 CHalvicImage8::GetPixelSafe(int x, int y) const
{
    return PixelSafe(*this, x, y);
}

void CHalvicImage8::PutPixelSafe(int x, int y, CPixel8 px)
{
    if (x >= 0 && y >= 0 && x < static_cast<int>(m_nWidth) && y < static_cast<int>(m_nHeight))
        PutPixel(x, y, px);
}

bool CHalvicImage8::DuplicateFrom(const CHalvicImage8* pSrc)
{
    return DuplicateImage<CHalvicImage8, CPixel8>(*this, pSrc);
}

bool CHalvicImage8::RotateCW90From(const CHalvicImage8* pSrc)
{
    CORE_ASSERT(pSrc != this);
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || pSrc == this)
        return false;
    const uint32_t nSrcW = pSrc->m_nWidth, nSrcH = pSrc->m_nHeight;
    if (!Create(nSrcH, nSrcW))
        return false;
    // Destination (x, y) = source (y, srcH - 1 - x). Walking the source row by row writes one destination column
    // per source row, which keeps the reads sequential.
    for (uint32_t sy = 0; sy < nSrcH; ++sy)
    {
        const CPixel8* pRow = pSrc->GetBuffer(0, static_cast<int>(sy));
        const uint32_t dx = nSrcH - 1 - sy;
        CPixel8* pDst = m_pBits + dx;
        for (uint32_t sx = 0; sx < nSrcW; ++sx, pDst += m_nWidth)
            *pDst = pRow[sx];
    }
    return true;
}

void CHalvicImage8::ToYUV()
{
    ToYUV(m_pBits, m_nTotalPixel);
}

void CHalvicImage8::ToYUV(CPixel8* pPixels, uint32_t nCount)
{
    PixelsToYUV(pPixels, nCount, 128, 255);
}

void CHalvicImage8::ToRGB()
{
    ToRGB(m_pBits, m_nTotalPixel);
}

void CHalvicImage8::ToRGB(CPixel8* pPixels, uint32_t nCount)
{
    PixelsToRGB(pPixels, nCount, 128, 255);
}

void CHalvicImage8::BuildGrayChannel()
{
    CPixel8* p = m_pBits;
    for (uint32_t i = 0; i < m_nTotalPixel; ++i, ++p)
        p->a = static_cast<uint8_t>(p->GetGray2());
}

void CHalvicImage8::ConvertFromAdobeRGB()
{
    CPixel8* p = m_pBits;
    for (uint32_t i = 0; i < m_nTotalPixel; ++i, ++p)
    {
        const double r = g_AdobeRGB[p->r], g = g_AdobeRGB[p->g], b = g_AdobeRGB[p->b];
        const double X = 0.57667 * r + 0.18556 * g + 0.18823 * b;
        const double Y = 0.29734 * r + 0.62736 * g + 0.07529 * b;
        const double Z = 0.02703 * r + 0.07069 * g + 0.99134 * b;
        const double R = 3.2406 * X - 1.5372 * Y - 0.4986 * Z;
        const double G = -0.9689 * X + 1.8758 * Y + 0.0415 * Z;
        const double B = 0.0557 * X - 0.204 * Y + 1.057 * Z;
        p->r = g_sRGBTab[static_cast<int>(std::clamp(R, 0.0, 65535.0))];
        p->g = g_sRGBTab[static_cast<int>(std::clamp(G, 0.0, 65535.0))];
        p->b = g_sRGBTab[static_cast<int>(std::clamp(B, 0.0, 65535.0))];
    }
}

// ---- CHalvicImage16 ------------------------------------------------------------------------------------------------

CHalvicImage16::~CHalvicImage16()
{
    Free();
}

bool CHalvicImage16::Create(uint32_t nWidth, uint32_t nHeight)
{
    return CreateImage<CHalvicImage16, CPixel16>(*this, nWidth, nHeight);
}

void CHalvicImage16::Free()
{
    FreeImage(*this);
}

CPixel16 CHalvicImage16::GetPixelSafe(int x, int y) const
{
    return PixelSafe(*this, x, y);
}

CPixel16 CHalvicImage16::GetPixelWithNull(int x, int y) const
{
    if (x < 0 || y < 0 || x >= static_cast<int>(m_nWidth) || y >= static_cast<int>(m_nHeight))
        return CPixel16(0, 0, 0, 0);
    return GetPixel(x, y);
}

bool CHalvicImage16::DuplicateFrom(const CHalvicImage16* pSrc)
{
    return DuplicateImage<CHalvicImage16, CPixel16>(*this, pSrc);
}

void CHalvicImage16::ToYUV()
{
    ::PixelsToYUV(m_pBits, m_nTotalPixel, 32768, 65535);
}

void CHalvicImage16::PixelsToYUV(CPixel16* pPixels, uint32_t nCount)
{
    ::PixelsToYUV(pPixels, nCount, 32768, 65535);
}

void CHalvicImage16::PixelsToRGB(CPixel16* pPixels, uint32_t nCount)
{
    ::PixelsToRGB(pPixels, nCount, 32768, 65535);
}

void CHalvicImage16::ToRGB()
{
    ::PixelsToRGB(m_pBits, m_nTotalPixel, 32768, 65535);
}

bool CHalvicImage16::From8Bit(const CHalvicImage8* pImage8, int nType)
{
    if (pImage8 == nullptr || pImage8->m_pBits == nullptr)
        return false;
    if (!Create(pImage8->m_nWidth, pImage8->m_nHeight))
        return false;
    CColorSpace::ToARGB16(pImage8, this, nType);
    return true;
}

bool CHalvicImage16::To8Bit(CHalvicImage8* pImage8, int nType) const
{
    if (m_pBits == nullptr || pImage8 == nullptr || !pImage8->Create(m_nWidth, m_nHeight))
        return false;
    if (nType == COLOR_SPACE_ADOBE_RGB)
        CColorSpace::ToAdobeRGB(this, pImage8);
    else if (nType == COLOR_SPACE_SRGB)
        CColorSpace::ToSRGB(this, pImage8);
    return true;
}

bool CHalvicImage16::To8BitWithDither(CHalvicImage8* pImage8, int nType,
                                      const std::function<void(int)>& fnProgress) const
{
    if (m_pBits == nullptr || pImage8 == nullptr || !pImage8->Create(m_nWidth, m_nHeight))
        return false;
    // Two working rows receive the diffused error instead of the source image, so the caller's image stays as it
    // was; the output is the same as diffusing in place, since every pixel reads only errors from its own row and
    // the row above.
    std::vector<CPixel16> rgRows;
    try
    {
        rgRows.resize(size_t(m_nWidth) * 2 + 2);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    CPixel16* pCur = rgRows.data();
    CPixel16* pNext = pCur + m_nWidth + 1;
    std::memcpy(pCur, GetBuffer(0, 0), size_t(m_nWidth) * sizeof(CPixel16));
    const uint32_t nLastX = m_nWidth - 1, nLastY = m_nHeight - 1;
    int nTold = 0;
    for (uint32_t y = 0; y < m_nHeight; ++y)
    {
        if (y < nLastY)
            std::memcpy(pNext, GetBuffer(0, static_cast<int>(y + 1)), size_t(m_nWidth) * sizeof(CPixel16));
        CPixel8* pOut = pImage8->GetBuffer(0, static_cast<int>(y));
        for (uint32_t x = 0; x < m_nWidth; ++x)
        {
            const DitherError::CQuantised q = DitherError::Quantise(pCur[x], nType);
            pOut[x] = q.px;
            if (x < nLastX && y < nLastY)
                SpreadError(pCur + x, pNext + x, q.nErrR, q.nErrG, q.nErrB);
        }
        std::swap(pCur, pNext);
        if (fnProgress)
        {
            const int nPercent = int(uint64_t(y + 1) * 100 / m_nHeight);
            if (nPercent != nTold)
                fnProgress(nTold = nPercent);
        }
    }
    return true;
}

void CHalvicImage16::Dither(CPixel16* pPixel, int nErrR, int nErrG, int nErrB)
{
    CORE_ASSERT(pPixel != nullptr);
    SpreadError(pPixel, pPixel + m_nWidth, nErrR, nErrG, nErrB);
}
