// The mean colour of a disc of an image.
#include "Src/Brush/PixelSample.h"

#include <algorithm>
#include <cstdint>

CPixel16 GetSample(const CHalvicImage16& image, wxPoint pt, int nRadius)
{
    const CPixel16 none(0, 0, 0, 0);
    if (!image.m_pBits || image.m_nWidth == 0 || image.m_nHeight == 0)
        return none;
    // 64-bit offsets keep the squares and the positions from overflowing with a large radius.
    const int64_t r = std::max(nRadius, 1);
    const int w = static_cast<int>(image.m_nWidth);
    const int h = static_cast<int>(image.m_nHeight);
    uint64_t rgSum[4] = {};
    uint64_t nCount = 0;
    for (int64_t dy = -(r - 1); dy <= r - 1; ++dy)
        for (int64_t dx = -(r - 1); dx <= r - 1; ++dx)
        {
            // The test is strict, so radius 1 leaves just the centre and radius 4 keeps 45 of its
            // 49 positions.
            if (dx * dx + dy * dy >= r * r)
                continue;
            // Counted before the bounds test, so the result fades at a border: radius 2 on a
            // corner pixel has 4 of 9 positions inside, and a full 65535 becomes 29127.
            ++nCount;
            const int64_t x = pt.x + dx;
            const int64_t y = pt.y + dy;
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue; // outside: counts, with all components 0
            const CPixel16& px = *image.GetBuffer(static_cast<int>(x), static_cast<int>(y));
            rgSum[0] += px.b;
            rgSum[1] += px.g;
            rgSum[2] += px.r;
            rgSum[3] += px.a;
        }
    if (nCount == 0)
        return none;
    // Adding half the count rounds to nearest: a sum of 5 over 2 gives 3.
    auto mean = [nCount](uint64_t nSum) { return static_cast<uint16_t>((nSum + nCount / 2) / nCount); };
    const uint16_t a = mean(rgSum[3]);
    if (a == 0)
        return none;
    return CPixel16(/*nR=*/mean(rgSum[2]), /*nG=*/mean(rgSum[1]), /*nB=*/mean(rgSum[0]), a);
}
