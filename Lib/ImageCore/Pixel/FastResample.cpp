// The fast fixed-point resamplers and the flat-level blur of the image core.
#include "Lib/ImageCore/Pixel/FastResample.h"

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Pixel/BlockMean.h"
#include "Lib/ImageCore/Pixel/LinearAxis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Base of the Gaussian weights throughout the image algorithms (deliberately not e).
constexpr double GAUSS_BASE = 2.7188282;
// Kernel of the flat-level blur: 33 taps, the centre at 16, weights scaled to 2048 (a shift by 11).
constexpr int BLUR_KERNEL_TAPS = 33;
// Tap j - i of a window sits at index 16 + j - i. Half widths stop at 16, so offsets run from -15
// to 15 and only indices 1 to 31 are read; taps 0 and 32 stay zero.
constexpr int BLUR_KERNEL_CENTRE = 16;
// Must stay equal to 1 << BLUR_KERNEL_SHIFT, because whole windows are normalised by the shift
// instead of a division.
constexpr int BLUR_KERNEL_SCALE = 2048;
constexpr int BLUR_KERNEL_SHIFT = 11;
// Entries of one position table of the sub-sample resizers (far beyond any picture a screen shows).
constexpr int64_t SAMPLE_TABLE_MAX = int64_t(1) << 26;

// Point-sample positions of one axis: k = 0 .. nOut * n - 1 maps to nStart + k * nSpan / (nOut * n).
std::vector<int> BuildSampleTable(int nOut, int nSamples, int nStart, int nSpan)
{
    // The count and the product k * nSpan below are taken in 64 bits: k can approach 2^26, and
    // multiplied by a picture width that overflows an int.
    const int64_t nCount = int64_t(nOut) * nSamples;
    std::vector<int> rg(static_cast<size_t>(nCount));
    // The division truncates and k stays below nCount, so the last position is at most nStart +
    // nSpan - 1. With nOut = 2, nSamples = 2, nStart = 0 and nSpan = 10 the positions are 0, 2, 5,
    // 7.
    for (int64_t k = 0; k < nCount; ++k)
        rg[k] = nStart + static_cast<int>(k * nSpan / nCount);
    return rg;
}

// Exact floor(N / d) by a multiply for every N <= 255 * d with d <= 65536 (N * d < 2^40).
struct CDivider
{
    uint64_t nMul;
    // The multiplier is 2^40 / d rounded up. Rounded down, exact multiples would fall one short:
    // for d = 9 and N = 27 the product would end just below 3 * 2^40 and give 2 instead of 3.
    explicit CDivider(uint32_t d) : nMul(((uint64_t(1) << 40) + d - 1) / d) {}
    uint32_t operator()(uint32_t n) const { return static_cast<uint32_t>((n * nMul) >> 40); }
};

// Averages n x n samples per output pixel of the 8-bit image, sums per byte.
void SubSample8(const CHalvicImage8& src, CHalvicImage8& dst, int nSamples, const std::vector<int>& rgX,
                const std::vector<int>& rgY)
{
    const int nW = static_cast<int>(dst.m_nWidth);
    const int nH = static_cast<int>(dst.m_nHeight);
    // One sample per output pixel means each table holds one entry per column or row, so whole
    // pixels are copied with no sums or division.
    if (nSamples == 1)
    {
        for (int y = 0; y < nH; ++y)
        {
            const CPixel8* pRow = src.GetBuffer(0, rgY[y]);
            CPixel8* pOut = dst.GetBuffer(0, y);
            for (int x = 0; x < nW; ++x)
                pOut[x] = pRow[rgX[x]];
        }
        return;
    }
    // At most 256 samples a side give a divisor of at most 65536 and sums of at most 255 * 65536 =
    // 16711680, which keeps CDivider exact and the 32-bit sums below from overflowing. Raising the
    // sample limit breaks the first guarantee.
    const CDivider divide(uint32_t(nSamples) * uint32_t(nSamples));
    std::vector<const uint8_t*> rgRows(nSamples);
    for (int y = 0; y < nH; ++y)
    {
        // Output row y owns the table entries y * nSamples to y * nSamples + nSamples - 1. Their
        // row pointers are looked up once here, not once per pixel.
        for (int j = 0; j < nSamples; ++j)
            rgRows[j] = reinterpret_cast<const uint8_t*>(src.GetBuffer(0, rgY[size_t(y) * nSamples + j]));
        uint8_t* pOut = reinterpret_cast<uint8_t*>(dst.GetBuffer(0, y));
        // pX walks the column table in step with pOut, so pX[0] to pX[nSamples - 1] are the
        // columns of the current output pixel.
        const int* pX = rgX.data();
        for (int x = 0; x < nW; ++x, pX += nSamples, pOut += 4)
        {
            uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            for (int j = 0; j < nSamples; ++j)
            {
                const uint8_t* pRow = rgRows[j];
                for (int i = 0; i < nSamples; ++i)
                {
                    const uint8_t* p = pRow + size_t(pX[i]) * 4;
                    s0 += p[0];
                    s1 += p[1];
                    s2 += p[2];
                    s3 += p[3];
                }
            }
            // Each of the four bytes is averaged on its own and truncated; colours are not
            // weighted by alpha.
            pOut[0] = static_cast<uint8_t>(divide(s0));
            pOut[1] = static_cast<uint8_t>(divide(s1));
            pOut[2] = static_cast<uint8_t>(divide(s2));
            pOut[3] = static_cast<uint8_t>(divide(s3));
        }
    }
}

// The 16-bit counterpart of SubSample8. A sum here can reach 65535 times the sample count, beyond
// the 255 * d for which CDivider is exact, so it uses 64-bit sums and a real division. One sample
// needs no special case, since the division is then by 1.
void SubSample16(const CHalvicImage16& src, CHalvicImage16& dst, int nSamples, const std::vector<int>& rgX,
                 const std::vector<int>& rgY)
{
    const int nW = static_cast<int>(dst.m_nWidth);
    const int nH = static_cast<int>(dst.m_nHeight);
    const uint64_t nCount = uint64_t(nSamples) * nSamples;
    for (int y = 0; y < nH; ++y)
    {
        uint16_t* pOut = reinterpret_cast<uint16_t*>(dst.GetBuffer(0, y));
        for (int x = 0; x < nW; ++x, pOut += 4)
        {
            uint64_t s[4] = {0, 0, 0, 0};
            for (int j = 0; j < nSamples; ++j)
            {
                const uint16_t* pRow =
                    reinterpret_cast<const uint16_t*>(src.GetBuffer(0, rgY[size_t(y) * nSamples + j]));
                for (int i = 0; i < nSamples; ++i)
                {
                    const uint16_t* p = pRow + size_t(rgX[size_t(x) * nSamples + i]) * 4;
                    s[0] += p[0];
                    s[1] += p[1];
                    s[2] += p[2];
                    s[3] += p[3];
                }
            }
            for (int c = 0; c < 4; ++c)
                pOut[c] = static_cast<uint16_t>(s[c] / nCount);
        }
    }
}

// Samples a side within the limit, and position tables of at most SAMPLE_TABLE_MAX entries.
bool IsSamplingValid(int nWidth, int nHeight, int nSamples)
{
    // Only upper limits on the sizes are tested, so callers must have made sure that both are at
    // least 1. At 256 samples a side the longest output side that passes is 2^26 / 256 = 262144.
    return nSamples >= 1 && nSamples <= FAST_SUBSAMPLE_MAX_SAMPLES &&
           int64_t(nWidth) * nSamples <= SAMPLE_TABLE_MAX && int64_t(nHeight) * nSamples <= SAMPLE_TABLE_MAX;
}

// The source rectangle of a sub-sample resize, the whole image for a width of 0; false when it does not lie inside.
bool ResolveSampleRect(uint32_t nSrcW, uint32_t nSrcH, const CRectI& rcSrc, CRectI& rc)
{
    // Only the width decides: with a width of 0 the position and height of rcSrc are ignored as
    // well.
    rc = rcSrc.width == 0 ? CRectI(0, 0, static_cast<int>(nSrcW), static_cast<int>(nSrcH)) : rcSrc;
    // The right and bottom edges are summed in 64 bits, so a large x plus a large width cannot
    // wrap around and pass the test.
    return rc.x >= 0 && rc.y >= 0 && rc.width > 0 && rc.height > 0 && int64_t(rc.x) + rc.width <= nSrcW &&
           int64_t(rc.y) + rc.height <= nSrcH;
}

// Turns a source window into concrete sizes, where -1 means up to the image's edge, and tells
// whether it lies inside the image. The sizes are changed in place even when the answer is false.
bool ResolveWindow(uint32_t nSrcW, uint32_t nSrcH, int x, int y, int& nSrcWidth, int& nSrcHeight)
{
    // A start past the edge yields a size below 1, for example 100 - 120 = -20, which the final
    // test refuses.
    if (nSrcWidth == -1)
        nSrcWidth = static_cast<int>(int64_t(nSrcW) - x);
    if (nSrcHeight == -1)
        nSrcHeight = static_cast<int>(int64_t(nSrcH) - y);
    return x >= 0 && y >= 0 && nSrcWidth >= 1 && nSrcHeight >= 1 && int64_t(x) + nSrcWidth <= nSrcW &&
           int64_t(y) + nSrcHeight <= nSrcH;
}

// Bilinear row of FastResample: bytes nFirst..3 of each pixel, both rows blended and shifted apart.
void ResampleRow8(const uint8_t* pRow, const uint8_t* pBelow, const CLinearAxis& cols, int fy, int nFirst,
                  uint8_t* pOut)
{
    const int nW = static_cast<int>(cols.rgIndex.size());
    // The weight pairs sum to 255, not 256, while the result is shifted by 16, so white loses a
    // little. With fy = 100 the rows give 65025 * 155 >> 16 = 153 and 65025 * 100 >> 16 = 99,
    // together 252.
    const int nWy = 255 - fy;
    for (int i = 0; i < nW; ++i, pOut += 4)
    {
        const int fx = cols.rgFrac[i];
        const int nWx = 255 - fx;
        const uint8_t* p00 = pRow + size_t(cols.rgIndex[i]) * 4;
        const uint8_t* p10 = pRow + size_t(cols.rgNext[i]) * 4;
        const uint8_t* p01 = pBelow + size_t(cols.rgIndex[i]) * 4;
        const uint8_t* p11 = pBelow + size_t(cols.rgNext[i]) * 4;
        // Bytes below nFirst are left as they are in the destination, which is how an alpha-only
        // call preserves the colours.
        for (int c = nFirst; c < 4; ++c)
        {
            const int nTop = p00[c] * nWx + p10[c] * fx;
            const int nBottom = p01[c] * nWx + p11[c] * fx;
            pOut[c] = static_cast<uint8_t>(((nTop * nWy) >> 16) + ((nBottom * fy) >> 16));
        }
    }
}

// A row on the source's last row: the horizontal blend only, scaled by 255 - fy; the last pixel takes the pair of
// the pixel before it with its own fraction.
void ResampleLastRow8(const uint8_t* pRow, const CLinearAxis& cols, int fy, int nFirst, uint8_t* pOut)
{
    const int nW = static_cast<int>(cols.rgIndex.size());
    const int nWy = 255 - fy;
    for (int i = 0; i < nW; ++i, pOut += 4)
    {
        // For 100 output columns, column 99 reads the source pair of column 98. This needs at
        // least two columns, or nPair would be -1; FastResample refuses widths below 2.
        const int nPair = i < nW - 1 ? i : nW - 2;
        const int fx = cols.rgFrac[i];
        const uint8_t* p00 = pRow + size_t(cols.rgIndex[nPair]) * 4;
        const uint8_t* p10 = pRow + size_t(cols.rgNext[nPair]) * 4;
        for (int c = nFirst; c < 4; ++c)
            pOut[c] = static_cast<uint8_t>(((p00[c] * (255 - fx) + p10[c] * fx) * nWy) >> 16);
    }
}

// Corner positions and weights of one axis of FastThumbShrink: output i blends pixels rgNear[i] and rgFar[i] with
// weights rgWeight[i] and 256 - rgWeight[i]. nMinFrac is the smallest edge fraction kept (1 across, 2 down).
struct CThumbAxis
{
    // The arrays have a fixed size and Build does not check nOut, so the caller must keep it
    // within 1 to THUMB_SHRINK_MAX.
    int rgNear[THUMB_SHRINK_MAX];
    int rgFar[THUMB_SHRINK_MAX];
    int rgWeight[THUMB_SHRINK_MAX];

    // Output i covers the source from e0 to e1, and only the pixels holding these two edges are
    // used, not those between. Shrinking 5 pixels to 2 gives output 0 the span 0 to 2.5: pixel 0
    // is covered fully (256) and pixel 2 by half (128), so the weight is 256 * 256 / 384 = 170,
    // and pixel 1 is not read.
    void Build(int nOut, int nStart, int nSpan, int nMinFrac)
    {
        const double s = double(nSpan) / nOut;
        const int nLast = nStart + nSpan - 1;
        for (int i = 0; i < nOut; ++i)
        {
            const double e0 = nStart + i * s;
            const double e1 = nStart + (i + 1) * s;
            int nL = static_cast<int>(e0);
            int nR = static_cast<int>(e1);
            int fL = static_cast<int>((1.0 - (e0 - nL)) * 256);
            int fR = static_cast<int>((e1 - nR) * 256);
            // Too thin a sliver of the left pixel is dropped and the next pixel is taken as fully
            // covered.
            if (fL < nMinFrac)
            {
                ++nL;
                fL = 256;
            }
            // An edge exactly on a pixel boundary covers nothing of the pixel it starts. In the 5
            // to 2 case output 1 ends at 5.0, so fR is 0 and the far pixel becomes 4 with full
            // weight.
            if (fR < nMinFrac)
            {
                --nR;
                fR = 256;
            }
            // Both fractions are at least nMinFrac by now, so the divisor cannot be zero as long
            // as nMinFrac is 1 or more.
            rgWeight[i] = fL * 256 / (fL + fR);
            // The steps above can leave the window, mostly when enlarging: one pixel spread over
            // 512 outputs gives the first a far index of -1. The clamp brings both indices back
            // inside.
            rgNear[i] = std::clamp(nL, nStart, nLast);
            rgFar[i] = std::clamp(nR, nStart, nLast);
        }
    }
};

// The blur kernel: 33 weights scaled to 2048 around index 16, and N, the taps a side with the centre.
int BuildBlurKernel(int nSigma, int* pKernel)
{
    // The loop below may stop early, so the taps it does not reach must already be zero.
    std::fill(pKernel, pKernel + BLUR_KERNEL_TAPS, 0);
    int nTotal = 0;
    int nTaps = BLUR_KERNEL_CENTRE;
    for (int i = 0; i < BLUR_KERNEL_CENTRE; ++i)
    {
        // For sigma 1 the raw weights are 1024, 621, 138 and 11, and the next truncates to 0, so
        // nTaps becomes 4. The weight at i = 0 is always 1024, which keeps nTaps at least 1 and
        // nTotal above zero.
        const int w = static_cast<int>(1024.0 * std::pow(GAUSS_BASE, -double(i * i) / (2.0 * nSigma * nSigma)));
        if (w == 0)
        {
            nTaps = i;
            break;
        }
        pKernel[BLUR_KERNEL_CENTRE + i] = w;
        pKernel[BLUR_KERNEL_CENTRE - i] = w;
        // The centre counts once, every other weight twice because it is stored on both sides.
        nTotal += i == 0 ? w : 2 * w;
    }
    for (int i = 0; i < nTaps; ++i)
    {
        // Truncation keeps the sum at or below 2048, so a shifted result cannot exceed 255. For
        // sigma 1 the total of 2564 turns the weights into 817, 496, 110 and 8, which sum to 2045
        // over both sides.
        const int w = pKernel[BLUR_KERNEL_CENTRE + i] * BLUR_KERNEL_SCALE / nTotal;
        pKernel[BLUR_KERNEL_CENTRE + i] = w;
        pKernel[BLUR_KERNEL_CENTRE - i] = w;
    }
    return nTaps;
}

// The vertical pass of the blur, row by row (the same sums as BlurLine down each column, in cache order).
void BlurColumns(const CHalvicImage8& src, CHalvicImage8& dst, const int* pKernel, int nHalf)
{
    const int nH = static_cast<int>(src.m_nHeight);
    const size_t nBytes = size_t(src.m_nWidth) * 4;
    // One running sum per byte of a row. Weights total at most 2048, so a sum stays within 255 *
    // 2048 = 522240.
    std::vector<int> rgAcc(nBytes);
    for (int i = 0; i < nH; ++i)
    {
        const int nFrom = std::max(0, i - nHalf + 1);
        const int nTo = std::min(nH, i + nHalf);
        // A window cut by the top or bottom edge has used only part of the kernel, so it must be
        // divided by the weights it met; the fixed shift would darken the border rows. For sigma
        // 1, row 0 of a tall image meets 817 + 496 + 110 + 8 = 1431.
        const bool bCut = i - nHalf + 1 < 0 || i + nHalf > nH;
        std::fill(rgAcc.begin(), rgAcc.end(), 0);
        int nWeights = 0;
        for (int j = nFrom; j < nTo; ++j)
        {
            const int w = pKernel[BLUR_KERNEL_CENTRE + j - i];
            nWeights += w;
            const uint8_t* pRow = reinterpret_cast<const uint8_t*>(src.GetBuffer(0, j));
            for (size_t t = 0; t < nBytes; ++t)
                rgAcc[t] += w * pRow[t];
        }
        uint8_t* pOut = reinterpret_cast<uint8_t*>(dst.GetBuffer(0, i));
        if (bCut)
        {
            for (size_t t = 0; t < nBytes; ++t)
                pOut[t] = static_cast<uint8_t>(nWeights ? rgAcc[t] / nWeights : 0);
        }
        else
        {
            for (size_t t = 0; t < nBytes; ++t)
                pOut[t] = static_cast<uint8_t>(rgAcc[t] >> BLUR_KERNEL_SHIFT);
        }
    }
}
} // namespace

bool FastSubSampleResize(const CHalvicImage8* pSrc, CHalvicImage8* pDst, int nWidth, int nHeight, int nSamples,
                         const CRectI& rcSrc)
{
    if (!pSrc || !pSrc->m_pBits || !pDst)
        return false;
    nWidth = std::max(nWidth, 1);
    nHeight = std::max(nHeight, 1);
    // Equal sizes are handled before the sample count and the rectangle are looked at, so neither
    // has any effect on a plain copy.
    if (pSrc->m_nWidth == uint32_t(nWidth) && pSrc->m_nHeight == uint32_t(nHeight))
        return pDst->DuplicateFrom(pSrc);
    CRectI rc;
    // The destination is created before the source is sampled, so the two must be different images
    // here. The copy above is exempt from this test.
    if (pDst == pSrc || !IsSamplingValid(nWidth, nHeight, nSamples) ||
        !ResolveSampleRect(pSrc->m_nWidth, pSrc->m_nHeight, rcSrc, rc))
        return false;
    try
    {
        // Both tables are built before the destination is created, so running out of memory for
        // them leaves pDst untouched.
        const std::vector<int> rgX = BuildSampleTable(nWidth, nSamples, rc.x, rc.width);
        const std::vector<int> rgY = BuildSampleTable(nHeight, nSamples, rc.y, rc.height);
        if (!pDst->Create(nWidth, nHeight))
            return false;
        SubSample8(*pSrc, *pDst, nSamples, rgX, rgY);
    }
    catch (...)
    {
        return false;
    }
    return true;
}

bool FastSubSampleResize16(const CHalvicImage16* pSrc, CHalvicImage8* pDst, int nWidth, int nHeight, int nSamples,
                           const CRectI& rcSrc, int nType)
{
    // Unlike the 8-bit version, sizes below 1 are refused, not raised to 1.
    if (!pSrc || !pSrc->m_pBits || !pDst || nWidth < 1 || nHeight < 1)
        return false;
    if (pSrc->m_nWidth == uint32_t(nWidth) && pSrc->m_nHeight == uint32_t(nHeight))
        return pSrc->To8Bit(pDst, nType);
    CRectI rc;
    if (!IsSamplingValid(nWidth, nHeight, nSamples) || !ResolveSampleRect(pSrc->m_nWidth, pSrc->m_nHeight, rcSrc, rc))
        return false;
    // The means are collected in a 16-bit image and converted afterwards, so the reduction to 8
    // bits happens once, after averaging. pDst is not written until the sampling has succeeded.
    CHalvicImage16 imgTemp;
    try
    {
        const std::vector<int> rgX = BuildSampleTable(nWidth, nSamples, rc.x, rc.width);
        const std::vector<int> rgY = BuildSampleTable(nHeight, nSamples, rc.y, rc.height);
        if (!imgTemp.Create(nWidth, nHeight))
            return false;
        SubSample16(*pSrc, imgTemp, nSamples, rgX, rgY);
    }
    catch (...)
    {
        return false;
    }
    return imgTemp.To8Bit(pDst, nType);
}

bool FastResample(const CHalvicImage8* pSrc, CHalvicImage8* pDst, int nWidth, int nHeight, int x, int y,
                  int nSrcWidth, int nSrcHeight, bool bAlphaOnly)
{
    if (!pSrc || !pSrc->m_pBits || !pDst || !pDst->m_pBits || pDst == pSrc)
        return false;
    // The tables divide by the output size - 1.
    if (nWidth < 2 || nHeight < 2 || nWidth > FAST_RESAMPLE_MAX || nHeight > FAST_RESAMPLE_MAX ||
        int64_t(nWidth) * nHeight > pDst->m_nTotalPixel)
        return false;
    if (!ResolveWindow(pSrc->m_nWidth, pSrc->m_nHeight, x, y, nSrcWidth, nSrcHeight))
        return false;
    CLinearAxis cols, rows;
    try
    {
        cols.Build(nWidth, x, nSrcWidth, static_cast<int>(pSrc->m_nWidth));
        rows.Build(nHeight, y, nSrcHeight, static_cast<int>(pSrc->m_nHeight));
    }
    catch (...)
    {
        return false;
    }
    const int nFirst = bAlphaOnly ? 3 : 0;
    // This is the last row of the image, not of the window. Any row above it has a following row
    // in the buffer, even when the window ends there; on the last row, reading below would run
    // past the pixels.
    const int nLastRow = static_cast<int>(pSrc->m_nHeight) - 1;
    uint8_t* pOut = reinterpret_cast<uint8_t*>(pDst->m_pBits);
    // Output rows are packed at nWidth pixels whatever the destination's own width is. Writing 100
    // columns into an image 300 wide puts output rows 0, 1 and 2 side by side in its first row.
    for (int j = 0; j < nHeight; ++j, pOut += size_t(nWidth) * 4)
    {
        const int r = rows.rgIndex[j];
        const uint8_t* pRow = reinterpret_cast<const uint8_t*>(pSrc->GetBuffer(0, r));
        if (r == nLastRow)
            ResampleLastRow8(pRow, cols, rows.rgFrac[j], nFirst, pOut);
        else
            ResampleRow8(pRow, pRow + size_t(pSrc->m_nWidth) * 4, cols, rows.rgFrac[j], nFirst, pOut);
    }
    return true;
}

bool FastThumbShrink(const CHalvicImage8* pSrc, CHalvicImage8* pDst, int nWidth, int nHeight, int x, int y,
                     int nSrcWidth, int nSrcHeight)
{
    if (!pSrc || !pSrc->m_pBits || !pDst || pDst == pSrc)
        return false;
    if (nWidth < 1 || nHeight < 1 || nWidth > THUMB_SHRINK_MAX || nHeight > THUMB_SHRINK_MAX)
        return false;
    if (!ResolveWindow(pSrc->m_nWidth, pSrc->m_nHeight, x, y, nSrcWidth, nSrcHeight))
        return false;
    // Create comes after all the argument checks, so a refused call leaves the destination as it
    // was.
    if (!pDst->Create(nWidth, nHeight))
        return false;
    CThumbAxis cols, rows;
    cols.Build(nWidth, x, nSrcWidth, /*nMinFrac=*/1);
    rows.Build(nHeight, y, nSrcHeight, /*nMinFrac=*/2);
    for (int j = 0; j < nHeight; ++j)
    {
        const uint8_t* pTop = reinterpret_cast<const uint8_t*>(pSrc->GetBuffer(0, rows.rgNear[j]));
        const uint8_t* pBottom = reinterpret_cast<const uint8_t*>(pSrc->GetBuffer(0, rows.rgFar[j]));
        const int v = rows.rgWeight[j];
        uint8_t* pOut = reinterpret_cast<uint8_t*>(pDst->GetBuffer(0, j));
        for (int i = 0; i < nWidth; ++i, pOut += 4)
        {
            const int w = cols.rgWeight[i];
            const size_t nL = size_t(cols.rgNear[i]) * 4;
            const size_t nR = size_t(cols.rgFar[i]) * 4;
            for (int c = 0; c < 4; ++c)
            {
                // Each pair of weights sums to 256, so the shift by 8 keeps white at 255. With w =
                // 170, a near value of 200 and a far value of 100 give (34000 + 8600) >> 8 = 166.
                const int nTop = (w * pTop[nL + c] + (256 - w) * pTop[nR + c]) >> 8;
                const int nBottom = (w * pBottom[nL + c] + (256 - w) * pBottom[nR + c]) >> 8;
                pOut[c] = static_cast<uint8_t>((v * nTop + (256 - v) * nBottom) >> 8);
            }
        }
    }
    return true;
}

// The steps let the same loop run along a row (step 1) or down a column (step of one row's width).
// Source and destination must not overlap when nHalf is above 1, because later outputs still read
// earlier source pixels.
void BlurLine(const CPixel8* pSrc, CPixel8* pDst, int nSrcStep, int nDstStep, const int* pKernel, int nHalf, int n)
{
    // The upper bound on nHalf is what keeps the kernel index below within the 33 taps.
    if (!pSrc || !pDst || !pKernel || nHalf < 1 || nHalf > BLUR_KERNEL_CENTRE)
        return;
    for (int i = 0; i < n; ++i, pDst += nDstStep)
    {
        const int nFrom = std::max(0, i - nHalf + 1);
        const int nTo = std::min(n, i + nHalf);
        int s[4] = {0, 0, 0, 0};
        int nWeights = 0;
        for (int j = nFrom; j < nTo; ++j)
        {
            const int w = pKernel[BLUR_KERNEL_CENTRE + j - i];
            const CPixel8& px = pSrc[ptrdiff_t(j) * nSrcStep];
            s[0] += w * px.b;
            s[1] += w * px.g;
            s[2] += w * px.r;
            s[3] += w * px.a;
            nWeights += w;
        }
        // With n = 10 and nHalf = 4 only outputs 3 to 6 see a whole window. On a line shorter than
        // 2 * nHalf - 1 pixels every output is cut.
        const bool bCut = i - nHalf + 1 < 0 || i + nHalf > n;
        if (bCut)
        {
            for (int& v : s)
                v = nWeights ? v / nWeights : 0;
        }
        else
        {
            for (int& v : s)
                v >>= BLUR_KERNEL_SHIFT;
        }
        pDst->b = static_cast<uint8_t>(s[0]);
        pDst->g = static_cast<uint8_t>(s[1]);
        pDst->r = static_cast<uint8_t>(s[2]);
        pDst->a = static_cast<uint8_t>(s[3]);
    }
}

bool GaussBlurFlatLevel8(const CHalvicImage8* pSrc, CHalvicImage8* pDst, int nSigma)
{
    if (!pSrc || !pSrc->m_pBits || !pDst || nSigma < 1 || nSigma > BLUR_FLAT_MAX_SIGMA)
        return false;
    int rgKernel[BLUR_KERNEL_TAPS];
    // The kernel serves both passes, but nTaps is used as half width only by the vertical one.
    const int nTaps = BuildBlurKernel(nSigma, rgKernel);

    // Horizontal pass into a private image (its half width is sigma itself, not N), so pDst may be pSrc.
    CHalvicImage8 imgRows;
    if (!imgRows.Create(pSrc->m_nWidth, pSrc->m_nHeight))
        return false;
    const int nW = static_cast<int>(pSrc->m_nWidth);
    // With sigma 1 the horizontal window is the centre tap alone, so 255 becomes 255 * 817 >> 11 =
    // 101. The largest sigma, 16, is also the largest half width BlurLine accepts.
    for (uint32_t y = 0; y < pSrc->m_nHeight; ++y)
        BlurLine(pSrc->GetBuffer(0, y), imgRows.GetBuffer(0, y), 1, 1, rgKernel, nSigma, nW);

    // Must stay after the horizontal pass: from here on only imgRows is read, so pDst may replace
    // the pixels of pSrc.
    if (!pDst->Create(pSrc->m_nWidth, pSrc->m_nHeight))
        return false;
    try
    {
        BlurColumns(imgRows, *pDst, rgKernel, nTaps);
    }
    catch (...)
    {
        return false;
    }
    return true;
}

bool ImageLevelResample(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nLevel, bool bRoundUp)
{
    if (!pSrc || !pSrc->m_pBits || !pDst)
        return false;
    // The copy comes before the test for identical images, so a level of 1 or less is passed on
    // even when pDst is pSrc.
    if (nLevel <= 1)
        return pDst->DuplicateFrom(pSrc);
    if (pDst == pSrc || nLevel > LEVEL_RESAMPLE_MAX)
        return false;
    // nLevel lies between 2 and LEVEL_RESAMPLE_MAX by now, so the cast to unsigned keeps its
    // value.
    return LevelReduce<uint16_t, 4>(pSrc, pDst, static_cast<uint32_t>(nLevel), bRoundUp);
}

// Reads the image at a fractional position: red, green and blue are blended from four neighbouring
// pixels, while alpha is taken from the upper left one alone. Positions outside return a default
// CPixel8.
CPixel8 CHalvicImage8::GetPixelLiner(double x, double y) const
{
    // Positions truncate toward zero, so (-1, 0) still reads column 0; its fraction is held at 0 there instead of
    // going negative (which would wrap the bytes). NaN and positions beyond the image read as outside.
    if (!m_pBits || !(x > -1.0) || !(y > -1.0) || !(x < double(m_nWidth)) || !(y < double(m_nHeight)))
        return CPixel8();
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    // In the last column or row the neighbour is the pixel itself, so the blend never reads beyond
    // the image.
    const int ix1 = std::min(ix + 1, static_cast<int>(m_nWidth) - 1);
    const int iy1 = std::min(iy + 1, static_cast<int>(m_nHeight) - 1);
    // At x = -0.5 the column is 0 and the raw fraction is -128, which becomes 0. Inside the image
    // the fraction runs from 0 to 255.
    const int fx = std::max(0, static_cast<int>((x - ix) * 256));
    const int fy = std::max(0, static_cast<int>((y - iy) * 256));
    const CPixel8& p00 = *GetBuffer(ix, iy);
    const CPixel8& p10 = *GetBuffer(ix1, iy);
    const CPixel8& p01 = *GetBuffer(ix, iy1);
    const CPixel8& p11 = *GetBuffer(ix1, iy1);
    auto blend = [&](uint8_t CPixel8::*pField) {
        // The horizontal blend is brought back to 8 bits before the vertical one. Values 100 and
        // 200 with fx = 64 give (19200 + 12800) >> 8 = 125.
        const int nTop = p00.*pField * (256 - fx) + p10.*pField * fx;
        const int nBottom = p01.*pField * (256 - fx) + p11.*pField * fx;
        return static_cast<uint8_t>(((nTop >> 8) * (256 - fy) + (nBottom >> 8) * fy) >> 8);
    };
    CPixel8 px;
    px.r = blend(&CPixel8::r);
    px.g = blend(&CPixel8::g);
    px.b = blend(&CPixel8::b);
    px.a = p00.a;
    return px;
}
