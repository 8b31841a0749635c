// Single-channel planes the size of an image: CChannel8 (one byte a sample: selections, masks, in/out marks,
// trimaps, alpha and weight maps; 0 outside, 255 inside) and CChannel16 (one u16 a sample: segment labels and
// intermediate planes), with the channel resamplers. Channels carry no lock; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

class CHalvicImage8;
class CHalvicImage16;

// Samples row after row, top row first, no padding; the first sample 16-byte aligned. A channel has a plane
// exactly when m_pBits is not null. Never copied by value; copies are made with DuplicateFrom.
class CChannel8
{
public:
    uint8_t* m_pBlock = nullptr; // the allocated block, owned; null when there is no plane
    uint8_t* m_pBits = nullptr;  // first sample, 16-byte aligned inside the block; null when there is no plane
    uint32_t m_nWidth = 0;       // samples a row
    uint32_t m_nHeight = 0;      // rows
    uint32_t m_nbyteSize = 0;    // width * height

    CChannel8() = default;
    ~CChannel8() { Free(); }
    CChannel8(const CChannel8&) = delete;
    CChannel8& operator=(const CChannel8&) = delete;

    // Sizes the plane (0 counts as 1). The current size with a plane keeps the samples; new samples are not
    // initialised. False when the block cannot be had: the channel then has no plane, the sizes keep their values.
    bool Create(uint32_t nWidth, uint32_t nHeight);
    // Releases the plane; the size fields are left as they were.
    void Free();

    // No bounds checks: out-of-range coordinates are the caller's fault.
    uint8_t* GetBuffer(int x, int y) const { return m_pBits + static_cast<ptrdiff_t>(y) * m_nWidth + x; }
    uint8_t Get(int x, int y) const { return *GetBuffer(x, y); }
    void Set(int x, int y, uint8_t v) { *GetBuffer(x, y) = v; }
    // Coordinates clamped into the plane (edge replication).
    uint8_t SafeGet(int x, int y) const;

    // Same size and samples as the source. False on a null source, a source without a plane or a failed Create.
    bool DuplicateFrom(const CChannel8* pSrc);
    bool DuplicateFrom(const std::shared_ptr<CChannel8>& pSrc) { return DuplicateFrom(pSrc.get()); }
    // Sample i = byte nIndex (0 blue, 1 green, 2 red, 3 alpha) of the image's pixel i. False on an empty image,
    // an index outside 0..3 or a failed Create.
    bool DuplicateFrom(const CHalvicImage8* pImage, int nIndex);

    // Soft union: where the operand s is not 0, d += (255 - d) * s / 255. A target without a plane or of another
    // size becomes a copy of the operand.
    void operator+=(const CChannel8* pOther);
    // Soft subtraction: where s is not 0, d -= d * s / 255; the same guard as the union.
    void operator-=(const CChannel8* pOther);

    // Writes the channel as a grey picture, the format chosen by the path's extension. False when the picture
    // cannot be made or written.
    bool Dump(const wchar_t* pszPath) const;
};

// One u16 a sample; otherwise as CChannel8, except that Create keeps a width or height of 0 as 0.
class CChannel16
{
public:
    uint8_t* m_pBlock = nullptr;  // the allocated block, owned; null when there is no plane
    uint16_t* m_pBits = nullptr;  // first sample, 16-byte aligned inside the block; null when there is no plane
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint32_t m_nbyteSize = 0;     // width * height * 2
    uint32_t m_nTotalPixel = 0;   // width * height

    CChannel16() = default;
    ~CChannel16() { Free(); }
    CChannel16(const CChannel16&) = delete;
    CChannel16& operator=(const CChannel16&) = delete;

    bool Create(uint32_t nWidth, uint32_t nHeight);
    void Free();

    uint16_t* GetBuffer(int x, int y) const { return m_pBits + static_cast<ptrdiff_t>(y) * m_nWidth + x; }
    uint16_t Get(int x, int y) const { return *GetBuffer(x, y); }
    void Set(int x, int y, uint16_t v) { *GetBuffer(x, y) = v; }

    bool DuplicateFrom(const CChannel16* pSrc);
    // Sample i = 16-bit component nIndex (0 blue, 1 green, 2 red, 3 alpha) of the image's pixel i.
    bool DuplicateFrom(const CHalvicImage16* pImage, int nIndex);
    bool DuplicateFrom(const std::shared_ptr<CHalvicImage16>& pImage, int nIndex)
    {
        return DuplicateFrom(pImage.get(), nIndex);
    }

    // Writes the channel as a grey picture, each sample encoded from linear light to 8-bit sRGB.
    bool Dump(const wchar_t* pszPath) const;
};

// Channel resamplers. The source must have a plane; windows must lie inside the source. A call outside the limits
// below is refused with false and writes nothing.

// Largest destination width or height of ChannelFastResample, and one more than that of ChannelHighResolutionShrink
// (its accumulators hold one spill entry beyond the last column).
constexpr int CHANNEL_RESAMPLE_MAX = 40000;

// Bilinear resampling with 8-bit weights (each axis's weights sum to 255, so a plane of 255 comes out as 252 or
// 253) of the source window (x, y, nSrcWidth, nSrcHeight), -1 for a size meaning up to the right or bottom edge,
// into pDst of nDstWidth x nDstHeight (created unless it already has that size). The destination's width and
// height must lie in 2..CHANNEL_RESAMPLE_MAX.
bool ChannelFastResample(const CChannel8* pSrcChanel, CChannel8* pDst, int nDstWidth, int nDstHeight, int x, int y,
                         int nSrcWidth, int nSrcHeight);
// Area-averaging reduction of the nSrcWidth x nSrcHeight samples at the channel's origin (x and y are not used)
// into pDst of nDstWidth x nDstHeight (created unless it already has that size). Both ratios must be at least 1.
bool ChannelHighResolutionShrink(const CChannel8* pSrcChanel, CChannel8* pDst, int nDstWidth, int nDstHeight, int x,
                                 int y, int nSrcWidth, int nSrcHeight);
// Reduction by the integer factor n with block means (blocks cut by the right or bottom edge average the samples
// they hold); the size is W / n x H / n, rounded up with bRoundUp. n <= 1 copies the source.
bool ChannelLevelResample(const CChannel8* pSrc, CChannel8* pDst, int n, bool bRoundUp);
