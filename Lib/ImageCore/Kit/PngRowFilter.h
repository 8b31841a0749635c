// PNG's row filters with the adaptive choice: each row is filtered with None, Sub, Up, Average and Paeth, and the
// one whose bytes, read as signed, have the smallest sum of magnitudes is kept (ties go to the lower filter). That
// heuristic is the usual one for photos; it costs five passes over the row but lets deflate run at a faster level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CPngRowFilter
{
public:
    // Rows of nRowBytes bytes with nChannels one-byte samples per pixel.
    CPngRowFilter(size_t nRowBytes, uint32_t nChannels);

    // Writes the filter type and the filtered row (nRowBytes + 1 bytes) to pOut; pPrior is the row above (zeros for
    // the first row).
    void Filter(const uint8_t* pRow, const uint8_t* pPrior, uint8_t* pOut);

    enum Type : uint8_t
    {
        NONE = 0,
        SUB = 1,
        UP = 2,
        AVERAGE = 3,
        PAETH = 4,
    };
    // One filter into pOut (nRowBytes bytes, no type byte).
    static void Apply(Type type, const uint8_t* pRow, const uint8_t* pPrior, size_t nRowBytes, uint32_t nChannels,
                      uint8_t* pOut);

private:
    size_t m_nRowBytes;
    uint32_t m_nChannels;
    std::vector<uint8_t> m_rgTry;
};
