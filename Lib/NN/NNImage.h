// The neural-network engine's float tensor: width × height × depth, rows top-down, each pixel's channels together.
// It keeps its buffer when asked for the shape it already has and never clears a new buffer.
#pragma once

#include <cstdint>

class CChannel8;
struct CRectI;

class CNNImage
{
public:
    // Deepest tensor a shape may ask for.
    static constexpr int MAX_DEPTH = 255;

    CNNImage() = default;
    virtual ~CNNImage();
    CNNImage(const CNNImage&) = delete;
    CNNImage& operator=(const CNNImage&) = delete;

    // Releases the buffer and empties the shape; nothing happens when there is no buffer.
    virtual void Free();
    // Gives the tensor that shape; the same shape keeps the buffer and its contents. False, with the old shape and
    // buffer kept, for a width or height below 1, a depth outside 0 … 255 or a failed allocation.
    bool Create(int nWidth, int nHeight, int nDepth);
    // Pixel (x, y) with its m_nDepth channels following; null outside the tensor or without a buffer.
    float* GetBuffer(int x, int y) const;
    // A depth-1 tensor of the rectangle of an 8-bit channel, samples / 255, the channel's edges repeated where the
    // rectangle reaches outside it. False for a channel without a plane or a rectangle that Create refuses.
    bool CreateFrom(const CChannel8& channel, const CRectI& rect);

    float* m_pData = nullptr;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nDepth = 0;
    int32_t m_nLineFloats = 0;  // m_nWidth · m_nDepth
    int64_t m_nBytes = 0;       // 4 · m_nWidth · m_nHeight · m_nDepth
    int32_t m_nTotalPixel = 0;  // m_nWidth · m_nHeight
};
