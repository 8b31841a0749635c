// The stereo pair engine: loading, block alignment, previews and the MPO file.
#include "Src/Trevix/Album/StereoMerge.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Codec/MpoWriter.h"
#include "Lib/ImageCore/CpuFeatures.h"
#include "Lib/ImageCore/FastResample.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/ImageCore/StripRunner.h"

namespace
{
// Candidate rows a strip of the search takes, several strips a helper so uneven early exits even out.
constexpr int STRIPS_PER_THREAD = 4;
// The colour bytes of a B, G, R, A pixel: alpha takes no part in the cost.
constexpr uint32_t COLOUR_MASK = 0x00FFFFFFu;
// Green of the anaglyph: mostly the second view's.
constexpr int ANAGLYPH_SECOND_GREEN = 7;
// Divides by 8, the sum of the weights 7 and 1, so the result stays within a byte: greens of 200
// in the second view and 40 in the reference give (1400 + 40) >> 3 = 180.
constexpr int ANAGLYPH_GREEN_SHIFT = 3;

// The block with its sampled pixels packed row after row, alpha cleared, so the search reads it contiguously.
struct PACKED_BLOCK
{
    std::vector<uint32_t> rgPixels;
    int nColumns = 0; // samples a row
    int nRows = 0;
};

// Reads the block once for the whole search; the same packed copy is then compared with every
// candidate position.
PACKED_BLOCK PackBlock(const CHalvicImage8& image, const CRectI& rcBlock, int nStep)
{
    PACKED_BLOCK block;
    // Rounded up to match the loops below: a width of 10 at step 4 gives 3 samples, at 0, 4 and 8.
    block.nColumns = (rcBlock.width + nStep - 1) / nStep;
    block.nRows = (rcBlock.height + nStep - 1) / nStep;
    block.rgPixels.reserve(size_t(block.nColumns) * block.nRows);
    for (int j = 0; j < rcBlock.height; j += nStep)
        for (int i = 0; i < rcBlock.width; i += nStep)
        {
            uint32_t n;
            std::memcpy(&n, image.GetBuffer(rcBlock.x + i, rcBlock.y + j), sizeof(n));
            // With alpha cleared here, the vector row sums need to mask only the second view's
            // pixels.
            block.rgPixels.push_back(n & COLOUR_MASK);
        }
    return block;
}

// Walks the three low bytes and never reaches alpha, so a pixel adds at most 3 * 255 = 765.
inline uint32_t PixelSad(uint32_t a, uint32_t b)
{
    uint32_t n = 0;
    for (int k = 0; k < 24; k += 8)
    {
        const int d = int((a >> k) & 0xFF) - int((b >> k) & 0xFF);
        n += uint32_t(d < 0 ? -d : d);
    }
    return n;
}

// Sum of |dB| + |dG| + |dR| of n packed block pixels against n pixels of a row of the second view taken every nStep.
uint64_t RowSadScalar(const uint32_t* pBlock, const CPixel8* pRow, int n, int nStep)
{
    uint64_t nSum = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t px;
        // Copies the pixel's bytes into an integer, which needs no alignment and breaks no
        // aliasing rule.
        std::memcpy(&px, pRow + ptrdiff_t(i) * nStep, sizeof(px));
        nSum += PixelSad(pBlock[i], px);
    }
    return nSum;
}

// For step 1 only, as it loads four neighbouring pixels at a time. The SAD instruction leaves one
// sum in each 64-bit half, hence the 64-bit additions and the two lanes added up at the end.
uint64_t RowSadSse2(const uint32_t* pBlock, const CPixel8* pRow, int n)
{
    const __m128i mask = _mm_set1_epi32(int(COLOUR_MASK));
    __m128i sum = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBlock + i));
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pRow + i)), mask);
        sum = _mm_add_epi64(sum, _mm_sad_epu8(a, b));
    }
    uint64_t rgLanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgLanes), sum);
    // The up to three pixels left over go to the scalar sum, so nothing is read past the n pixels
    // of either row.
    return rgLanes[0] + rgLanes[1] + RowSadScalar(pBlock + i, pRow + i, n - i, 1);
}

// Compiled for AVX2 whatever the rest of the file is built for, so it may be called only after
// HasAvx2 has said yes. The remainder cascades: 14 pixels are summed as 8 here, 4 in RowSadSse2
// and 2 in RowSadScalar.
__attribute__((target("avx2"))) uint64_t RowSadAvx2(const uint32_t* pBlock, const CPixel8* pRow, int n)
{
    const __m256i mask = _mm256_set1_epi32(int(COLOUR_MASK));
    __m256i sum = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pBlock + i));
        const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pRow + i)), mask);
        sum = _mm256_add_epi64(sum, _mm256_sad_epu8(a, b));
    }
    uint64_t rgLanes[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rgLanes), sum);
    return rgLanes[0] + rgLanes[1] + rgLanes[2] + rgLanes[3] + RowSadSse2(pBlock + i, pRow + i, n - i);
}

struct CANDIDATE
{
    // The largest value, so the first candidate summed always replaces it.
    uint64_t nCost = UINT64_MAX;
    int x = 0;
    int y = 0;
    bool bFound = false;
};

// The best candidate of the rows y0..y1 (inclusive) over x0..x1: the first of strictly smallest cost. A candidate
// stops being summed once it reaches the best so far, since it can then no longer win.
CANDIDATE SearchRows(const PACKED_BLOCK& block, const CHalvicImage8& second, int nStep, int x0, int x1, int y0, int y1)
{
    // The vector sums read adjacent pixels, so a coarser step has to use the scalar one.
    const bool bAvx2 = nStep == 1 && CpuFeatures::HasAvx2();
    CANDIDATE best;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            uint64_t nCost = 0;
            for (int j = 0; j < block.nRows && nCost < best.nCost; ++j)
            {
                const uint32_t* pBlock = block.rgPixels.data() + size_t(j) * block.nColumns;
                // The row is read without a bounds check: the caller's ranges must keep the whole
                // block inside the second view.
                const CPixel8* pRow = second.GetBuffer(x, y + j * nStep);
                nCost += nStep != 1 ? RowSadScalar(pBlock, pRow, block.nColumns, nStep)
                         : bAvx2    ? RowSadAvx2(pBlock, pRow, block.nColumns)
                                    : RowSadSse2(pBlock, pRow, block.nColumns);
            }
            // A sum that was cut short is at least the best cost and fails here, as does a tie, so
            // the earlier candidate stays.
            if (nCost < best.nCost)
                best = CANDIDATE{nCost, x, y, true};
        }
    return best;
}

// Fits a w x h shape into the area keeping its proportions, centred on the axis it does not fill.
CRectI FitInto(int64_t w, int64_t h, int nAreaWidth, int nAreaHeight)
{
    // Compares the proportions by cross-multiplying, in 64 bits and without rounding. A 4000 x
    // 3000 shape in an 800 x 800 area is the wider one: it gets the full width, a height of 800 *
    // 3000 / 4000 = 600 and y = 100. The minimum of 1 keeps very thin shapes from vanishing.
    if (w * nAreaHeight > h * nAreaWidth)
    {
        const int nHeight = std::max(1, int(nAreaWidth * h / w));
        return CRectI(0, (nAreaHeight - nHeight) / 2, nAreaWidth, nHeight);
    }
    const int nWidth = std::max(1, int(nAreaHeight * w / h));
    return CRectI((nAreaWidth - nWidth) / 2, 0, nWidth, nAreaHeight);
}

std::wstring WithMpoExtension(const std::wstring& szName)
{
    const size_t nDot = szName.rfind(L'.');
    // Only the last extension is replaced, so "a.b.jpg" becomes "a.b.mpo". A leading dot starts a
    // name, not an extension: ".photo" becomes ".photo.mpo".
    return (nDot == std::wstring::npos || nDot == 0 ? szName : szName.substr(0, nDot)) + L".mpo";
}
} // namespace

bool CStereoMerge::AddImage(const wchar_t* pszLeftPath, const wchar_t* pszRightPath)
{
    if (!pszLeftPath || !pszRightPath)
        return false;
    // Both photos load into locals, so a failed load or an unequal pair leaves the current pair,
    // folder and file name as they were.
    auto pFirst = std::make_unique<CHalvicImage8>();
    auto pSecond = std::make_unique<CHalvicImage8>();
    if (!CImageCodec::LoadImagePreview(pszLeftPath, pFirst.get()) ||
        !CImageCodec::LoadImagePreview(pszRightPath, pSecond.get()) || !SetPair(std::move(pFirst), std::move(pSecond)))
        return false;
    const std::wstring szPath(pszLeftPath);
    const size_t nSlash = szPath.rfind(L'/');
    // The folder keeps its trailing slash, and a path without a slash leaves it empty.
    m_szFolder = nSlash == std::wstring::npos ? std::wstring() : szPath.substr(0, nSlash + 1);
    m_szFileName = WithMpoExtension(nSlash == std::wstring::npos ? szPath : szPath.substr(nSlash + 1));
    return true;
}

bool CStereoMerge::SetPair(std::unique_ptr<CHalvicImage8> pFirst, std::unique_ptr<CHalvicImage8> pSecond)
{
    // Equal sizes are required because the overlap takes its width from one view and its height
    // from the other. The limit on the sides leaves room for int sums of a side and a shift.
    if (!pFirst || !pSecond || !pFirst->m_pBits || !pSecond->m_pBits || pFirst->m_nWidth != pSecond->m_nWidth ||
        pFirst->m_nHeight != pSecond->m_nHeight || pFirst->m_nWidth > INT_MAX / 2 || pFirst->m_nHeight > INT_MAX / 2)
        return false;
    m_pFirst = std::move(pFirst);
    m_pSecond = std::move(pSecond);
    // The raw pointers say which photo plays which role, while m_pFirst and m_pSecond keep the
    // ownership. They must be set before the calls below, which return at once without them.
    m_pReference = m_pFirst.get();
    m_pSecondView = m_pSecond.get();
    const int nWidth = int(m_pReference->m_nWidth), nHeight = int(m_pReference->m_nHeight);
    m_nHalf = std::max(std::min(nWidth, nHeight) / BLOCK_HALF_DIVISOR, MIN_BLOCK_HALF);
    SetBlockCentre(nWidth / 2, nHeight / 2);
    // AlignPhotos leaves the shift alone when it cannot search, so a new pair must not inherit the
    // old one's.
    m_nDx = m_nDy = 0;
    AlignPhotos();
    return true;
}

void CStereoMerge::SetBlockCentre(int x, int y)
{
    if (!m_pReference)
        return;
    const int nWidth = int(m_pReference->m_nWidth), nHeight = int(m_pReference->m_nHeight);
    // A photo smaller than the block gets a block of its own size; otherwise the block stays inside the view.
    m_rcBlock.width = std::min(2 * m_nHalf, nWidth);
    m_rcBlock.height = std::min(2 * m_nHalf, nHeight);
    // In a view 1000 wide with a half size of 100, x = 950 asks for 850 and gets 800, the last
    // position that fits. The width was limited to the view's above, so the upper bound is never
    // negative.
    m_rcBlock.x = std::clamp(x - m_nHalf, 0, nWidth - m_rcBlock.width);
    m_rcBlock.y = std::clamp(y - m_nHalf, 0, nHeight - m_rcBlock.height);
}

// Finds where the reference block lies in the second view by trying each position around its own.
// The shift is changed only by a complete search; every early return keeps the previous one.
void CStereoMerge::AlignPhotos()
{
    if (!m_pReference || !m_pSecondView)
        return;
    const int nWidth = int(m_pReference->m_nWidth), nHeight = int(m_pReference->m_nHeight);
    const int nRadius = std::min(nWidth, nHeight) / SEARCH_RADIUS_DIVISOR;
    const int nStep = std::max(m_nHalf / SAMPLE_DIVISOR, 1);
    const CRectI& rc = m_rcBlock;
    // Positions are clipped so the block stays inside the second view. For a block 200 wide at x =
    // 400 in a view 1000 wide, a radius of 100 gives 300 to min(498, 799) = 498.
    const int x0 = std::max(rc.x - nRadius, 0), x1 = std::min(rc.x + nRadius - 2, nWidth - rc.width - 1);
    const int y0 = std::max(rc.y - nRadius, 0), y1 = std::min(rc.y + nRadius - 2, nHeight - rc.height - 1);
    // A block as wide or as high as the photo ends here, since its last position works out as -1.
    if (x0 > x1 || y0 > y1)
        return;

    const PACKED_BLOCK block = PackBlock(*m_pReference, rc, nStep);
    const int nRows = y1 - y0 + 1;
    // Never more strips than rows, so each strip has at least one row to search.
    const int nStrips = std::min(nRows, StripThreads() * STRIPS_PER_THREAD);
    std::vector<CANDIDATE> rgBest(static_cast<size_t>(nStrips));
    const CHalvicImage8& second = *m_pSecondView;
    const bool bRan = RunStrips(nStrips, [&](int s) {
        // Neighbouring strips share their boundary formula, so no row is missed or searched twice:
        // 10 rows in 4 strips split into 0-1, 2-4, 5-6 and 7-9. The product is taken in 64 bits.
        const int ya = y0 + int(int64_t(nRows) * s / nStrips), yb = y0 + int(int64_t(nRows) * (s + 1) / nStrips) - 1;
        // Each strip writes only its own entry, so no lock is needed.
        rgBest[size_t(s)] = SearchRows(block, second, nStep, x0, x1, ya, yb);
        return true;
    });
    if (!bRan || IsStripWorkAborted())
        return;
    // Strips in candidate order: a later strip wins only with a strictly smaller cost.
    CANDIDATE best;
    for (const CANDIDATE& c : rgBest)
    {
        // A strip that ran always has a result, because its first candidate costs less than the
        // starting maximum.
        if (!c.bFound)
            return; // a strip skipped: the search is incomplete
        if (c.nCost < best.nCost)
            best = c;
    }
    // The shift leads from the reference to the second view: a block at x = 400 found at x = 412
    // gives 12, so reference pixel x matches second pixel x + 12.
    m_nDx = best.x - rc.x;
    m_nDy = best.y - rc.y;
}

void CStereoMerge::Swap()
{
    // Only the roles change, not the owners. The same match seen from the other view has the
    // opposite shift, so no new search is needed.
    std::swap(m_pReference, m_pSecondView);
    m_nDx = -m_nDx;
    m_nDy = -m_nDy;
}

// The part of the reference whose shifted counterpart exists in the second view. For a width of
// 1000, dx = 12 gives reference columns from 0 and second columns from 12, 988 wide; dx = -12
// gives 12 and 0, also 988 wide. A shift as large as the side leaves nothing, with a width of 0 or
// less.
void CStereoMerge::OverlapRects(int nWidth, int nHeight, int dx, int dy, CRectI* pReference, CRectI* pSecond)
{
    CRectI rc;
    rc.x = std::max(0, -dx);
    rc.y = std::max(0, -dy);
    rc.width = std::min(nWidth, nWidth - dx) - rc.x;
    rc.height = std::min(nHeight, nHeight - dy) - rc.y;
    if (pReference)
        *pReference = rc;
    if (pSecond)
        *pSecond = CRectI(rc.x + dx, rc.y + dy, rc.width, rc.height);
}

void CStereoMerge::GetOverlap(CRectI* pReference, CRectI* pSecond) const
{
    // Width from the reference view, height from the second view: the two have the same size.
    const int nWidth = m_pReference ? int(m_pReference->m_nWidth) : 0;
    const int nHeight = m_pSecondView ? int(m_pSecondView->m_nHeight) : 0;
    // Without a pair both sides are 0 and the overlap never has a positive width, which callers
    // test for.
    OverlapRects(nWidth, nHeight, m_nDx, m_nDy, pReference, pSecond);
}

bool CStereoMerge::BuildPreview(int nAreaWidth, int nAreaHeight, CHalvicImage8* pDisplay, CRectI* pDisplayRect) const
{
    CRectI rcRef, rcSecond;
    GetOverlap(&rcRef, &rcSecond);
    if (!pDisplay || !pDisplayRect || !m_pReference || rcRef.width <= 0 || rcRef.height <= 0 || nAreaWidth <= 0 ||
        nAreaHeight <= 0)
        return false;
    // The preview is composed in locals, so a failed resize or allocation leaves the caller's old
    // picture in place.
    CHalvicImage8 ref, second, display;
    if (m_bAnaglyph)
    {
        const CRectI rcFit = FitInto(rcRef.width, rcRef.height, nAreaWidth, nAreaHeight);
        if (!FastSubSampleResize(m_pReference, &ref, rcFit.width, rcFit.height, PREVIEW_SAMPLES, rcRef) ||
            !FastSubSampleResize(m_pSecondView, &second, rcFit.width, rcFit.height, PREVIEW_SAMPLES, rcSecond) ||
            !display.Create(uint32_t(rcFit.width), uint32_t(rcFit.height)))
            return false;
        // Both views were scaled to the same size, so one index addresses the same spot in each.
        for (uint32_t i = 0; i < display.m_nTotalPixel; ++i)
        {
            const CPixel8 a = ref.m_pBits[i], b = second.m_pBits[i];
            display.m_pBits[i] = CPixel8(a.r, uint8_t((ANAGLYPH_SECOND_GREEN * b.g + a.g) >> ANAGLYPH_GREEN_SHIFT),
                                         b.b, 255);
        }
        pDisplay->Free();
        if (!pDisplay->DuplicateFrom(&display))
            return false;
        *pDisplayRect = rcFit;
        return true;
    }
    // The two views stand side by side, so the fitted shape is twice as wide: an overlap of 1000 x
    // 750 in an 800 x 600 area gives 800 x 300 at y = 150, with halves 400 wide.
    CRectI rcFit = FitInto(int64_t(rcRef.width) * 2, rcRef.height, nAreaWidth, nAreaHeight);
    const int nHalfWidth = std::max(1, rcFit.width / 2);
    if (!FastSubSampleResize(m_pReference, &ref, nHalfWidth, rcFit.height, PREVIEW_SAMPLES, rcRef) ||
        !FastSubSampleResize(m_pSecondView, &second, nHalfWidth, rcFit.height, PREVIEW_SAMPLES, rcSecond) ||
        !display.Create(uint32_t(nHalfWidth) * 2, uint32_t(rcFit.height)))
        return false;
    // The halves are joined row by row; an odd fitted width loses one column to the halving.
    const size_t nRowBytes = size_t(nHalfWidth) * sizeof(CPixel8);
    for (int y = 0; y < rcFit.height; ++y)
    {
        std::memcpy(display.GetBuffer(0, y), ref.GetBuffer(0, y), nRowBytes);
        std::memcpy(display.GetBuffer(nHalfWidth, y), second.GetBuffer(0, y), nRowBytes);
    }
    pDisplay->Free();
    if (!pDisplay->DuplicateFrom(&display))
        return false;
    rcFit.width = nHalfWidth; // only the reference half picks blocks
    *pDisplayRect = rcFit;
    return true;
}

bool CStereoMerge::IsPickPoint(const CPointI& pt, const CRectI& rcDisplay)
{
    CRectI rc = rcDisplay;
    // Cuts a tenth off every side: a 500 x 400 rectangle at the origin accepts x from 50 to 449
    // and y from 40 to 359.
    DeflateRect(&rc, rcDisplay.width / 10, rcDisplay.height / 10, rcDisplay.width / 10, rcDisplay.height / 10);
    return pt.x >= rc.Left() && pt.x < rc.Right() && pt.y >= rc.Top() && pt.y < rc.Bottom();
}

CPointI CStereoMerge::DisplayToReference(const CPointI& pt, const CRectI& rcDisplay) const
{
    CRectI rcRef;
    GetOverlap(&rcRef, nullptr);
    // An empty display rectangle would divide by zero below.
    if (rcDisplay.width <= 0 || rcDisplay.height <= 0)
        return CPointI(rcRef.x, rcRef.y);
    // Scales the position within the display to the overlap, then adds the overlap's origin. With
    // a display 400 wide at x = 100 and an overlap 988 wide at x = 12, x = 300 becomes 200 * 988 /
    // 400 + 12 = 506.
    return CPointI(int(int64_t(pt.x - rcDisplay.x) * rcRef.width / rcDisplay.width) + rcRef.x,
                   int(int64_t(pt.y - rcDisplay.y) * rcRef.height / rcDisplay.height) + rcRef.y);
}

// The caller owns the returned buffer; SaveMPO holds it in a unique_ptr to an array.
uint8_t* CStereoMerge::PrepareJpegBuffer(const CHalvicImage8* pImage, const CRectI& rc, unsigned* pLength)
{
    // Cleared before the checks, so a rejected call reports a length of 0.
    if (pLength)
        *pLength = 0;
    if (!pImage || !pImage->m_pBits || !pLength || rc.width <= 0 || rc.height <= 0 || rc.x < 0 || rc.y < 0 ||
        rc.Right() > int(pImage->m_nWidth) || rc.Bottom() > int(pImage->m_nHeight))
        return nullptr;
    // The encoder takes a whole image, so the area is first copied into one of its own.
    CHalvicImage8 crop;
    if (!crop.Create(uint32_t(rc.width), uint32_t(rc.height)))
        return nullptr;
    for (int y = 0; y < rc.height; ++y)
        std::memcpy(crop.GetBuffer(0, y), pImage->GetBuffer(rc.x, rc.y + y), size_t(rc.width) * sizeof(CPixel8));
    uint8_t* pBuffer = nullptr;
    CImageCodec codec;
    if (!codec.SaveJpegFileMem(&pBuffer, pLength, &crop, JPEG_QUALITY))
        return nullptr;
    return pBuffer;
}

bool CStereoMerge::SaveMPO(const wchar_t* pszPath) const
{
    std::string szPath, szTemplate;
    CRectI rcRef, rcSecond;
    GetOverlap(&rcRef, &rcSecond);
    if (!pszPath || !m_pReference || rcRef.width <= 0 || rcRef.height <= 0 || !WideToMultiByte(pszPath, szPath) ||
        !WideToMultiByte(m_szTemplatePath.c_str(), szTemplate))
        return false;
    MPO_TEMPLATE tmpl;
    // Read before the encoding, so an unusable template fails early.
    if (!ReadMpoTemplate(szTemplate.c_str(), &tmpl))
        return false;
    // The two views encode at the same time, one strip each.
    const CHalvicImage8* rgViews[2] = {m_pReference, m_pSecondView};
    const CRectI rgAreas[2] = {rcRef, rcSecond};
    std::unique_ptr<uint8_t[]> rgJpeg[2];
    unsigned rgLength[2] = {0, 0};
    // The result is not needed here: a view that failed or never ran leaves its buffer null, which
    // the return below tests.
    RunStrips(2, [&](int i) {
        rgJpeg[i].reset(PrepareJpegBuffer(rgViews[i], rgAreas[i], &rgLength[i]));
        return rgJpeg[i] != nullptr;
    });
    return rgJpeg[0] && rgJpeg[1] &&
           WriteMpoFile(szPath.c_str(), tmpl, rgJpeg[0].get(), rgLength[0], rgJpeg[1].get(), rgLength[1]);
}
