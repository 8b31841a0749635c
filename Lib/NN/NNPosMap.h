// A width × height × depth tensor of bytes laid out like CNNImage: where each maximum of a pooling or local-maximum
// layer came from inside its window. It keeps its buffer when asked for the shape it already has and never clears a
// new buffer.
#pragma once

#include <cstdint>

class CNNPosMap
{
public:
    static constexpr int MAX_DEPTH = 255;

    CNNPosMap() = default;
    virtual ~CNNPosMap();
    CNNPosMap(const CNNPosMap&) = delete;
    CNNPosMap& operator=(const CNNPosMap&) = delete;

    // Releases the buffer and empties the shape.
    virtual void Free();
    // The rule of CNNImage::Create: the same shape keeps the buffer; a width or height below 1, a depth outside
    // 0 … 255 or a failed allocation gives false with the old shape kept.
    bool Create(int nWidth, int nHeight, int nDepth);
    // Element (x, y, 0); null outside the map or without a buffer.
    uint8_t* GetBuffer(int x, int y) const;

    uint8_t* m_pData = nullptr;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nDepth = 0;
    int32_t m_nLineBytes = 0;  // m_nWidth · m_nDepth
    int64_t m_nBytes = 0;      // m_nWidth · m_nHeight · m_nDepth
};
