// The stereo pair engine: loading, alignment, previews and the MPO file.
#include "Src/Trevix/Album/Merge/StereoMerge.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Codec/MpoWriter.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Src/Trevix/Album/Merge/StereoMergeSearch.h"

namespace
{
// Green of the anaglyph: mostly the second view's.
constexpr int ANAGLYPH_SECOND_GREEN = 7;
// The two green weights, 7 and 1, add up to 8, which is 1 << 3, so the shift divides by their sum
// and two greens of 255 give 2040 >> 3 = 255. Change one constant and the other has to follow, or
// green changes brightness or overflows its byte.
constexpr int ANAGLYPH_GREEN_SHIFT = 3;

// Fits a w x h shape into the area keeping its proportions, centred on the axis it does not fill.
CRectI FitInto(int64_t w, int64_t h, int nAreaWidth, int nAreaHeight)
{
    // Cross-multiplying compares the proportions without rounding. A 3000 x 2000 shape in a 600 x
    // 600 area gives 1800000 > 1200000, so the width fills the area, the height becomes 600 * 2000
    // / 3000 = 400 and y is 100. Both w and h must be positive, as they are divisors below.
    if (w * nAreaHeight > h * nAreaWidth)
    {
        // A very flat shape would round down to no rows, so at least one is kept.
        const int nHeight = std::max(1, int(nAreaWidth * h / w));
        return CRectI(0, (nAreaHeight - nHeight) / 2, nAreaWidth, nHeight);
    }
    const int nWidth = std::max(1, int(nAreaHeight * w / h));
    return CRectI((nAreaWidth - nWidth) / 2, 0, nWidth, nAreaHeight);
}

std::wstring WithMpoExtension(const std::wstring& szName)
{
    // Only the last dot counts: "a.b.jpg" becomes "a.b.mpo". A leading dot is part of the name, so
    // ".photo" becomes ".photo.mpo". The folder must already be cut off, or a dot in it could be
    // taken for the extension.
    const size_t nDot = szName.rfind(L'.');
    return (nDot == std::wstring::npos || nDot == 0 ? szName : szName.substr(0, nDot)) + L".mpo";
}
} // namespace

bool CStereoMerge::AddImage(const wchar_t* pszLeftPath, const wchar_t* pszRightPath)
{
    if (!pszLeftPath || !pszRightPath)
        return false;
    auto pFirst = std::make_unique<CHalvicImage8>();
    auto pSecond = std::make_unique<CHalvicImage8>();
    // Both photos load into locals, so a failure up to here leaves the previous pair, folder and
    // file name in place.
    if (!CImageCodec::LoadImagePreview(pszLeftPath, pFirst.get()) ||
        !CImageCodec::LoadImagePreview(pszRightPath, pSecond.get()) || !SetPair(std::move(pFirst), std::move(pSecond)))
        return false;
    const std::wstring szPath(pszLeftPath);
    const size_t nSlash = szPath.rfind(L'/');
    // The folder keeps its trailing slash, so folder and name can simply be joined; a path without
    // a slash gives an empty folder.
    m_szFolder = nSlash == std::wstring::npos ? std::wstring() : szPath.substr(0, nSlash + 1);
    m_szFileName = WithMpoExtension(nSlash == std::wstring::npos ? szPath : szPath.substr(nSlash + 1));
    return true;
}

bool CStereoMerge::SetPair(std::unique_ptr<CHalvicImage8> pFirst, std::unique_ptr<CHalvicImage8> pSecond)
{
    // Every check comes before the first move into a member. The size limit lets later code hold
    // sizes in int and add a position inside the view to a size without overflow.
    if (!pFirst || !pSecond || !pFirst->m_pBits || !pSecond->m_pBits || pFirst->m_nWidth != pSecond->m_nWidth ||
        pFirst->m_nHeight != pSecond->m_nHeight || pFirst->m_nWidth > INT_MAX / 2 || pFirst->m_nHeight > INT_MAX / 2)
        return false;
    m_pFirst = std::move(pFirst);
    m_pSecond = std::move(pSecond);
    // The two raw pointers give the roles and own nothing. They are set again here because the
    // moves above have just freed the images of the previous pair.
    m_pReference = m_pFirst.get();
    m_pSecondView = m_pSecond.get();
    const int nWidth = int(m_pReference->m_nWidth), nHeight = int(m_pReference->m_nHeight);
    // A short side of 3000 gives a half-size of 15; one of 700 gives 3, raised to 4. It must be
    // set before the block is placed.
    m_nHalf = std::max(std::min(nWidth, nHeight) / BLOCK_HALF_DIVISOR, MIN_BLOCK_HALF);
    SetBlockCentre(nWidth / 2, nHeight / 2);
    // The reset matters because AlignPhotos leaves the offset alone when it finds no place, and
    // the previous pair's offset would then remain.
    m_nDx = m_nDy = 0;
    AlignPhotos();
    return true;
}

// Moves only the block; the offset stays until AlignPhotos runs again.
void CStereoMerge::SetBlockCentre(int x, int y)
{
    if (!m_pReference)
        return;
    const int nWidth = int(m_pReference->m_nWidth), nHeight = int(m_pReference->m_nHeight);
    // A photo smaller than the block gets a block of its own size; otherwise the block stays inside the view.
    m_rcBlock.width = std::min(2 * m_nHalf, nWidth);
    m_rcBlock.height = std::min(2 * m_nHalf, nHeight);
    // The size is trimmed first, so the upper limit is never negative, as std::clamp requires.
    // With a half-size of 15, x = 5 would start the block at -10 and is moved to 0.
    m_rcBlock.x = std::clamp(x - m_nHalf, 0, nWidth - m_rcBlock.width);
    m_rcBlock.y = std::clamp(y - m_nHalf, 0, nHeight - m_rcBlock.height);
}

void CStereoMerge::AlignPhotos()
{
    if (!m_pReference || !m_pSecondView)
        return;
    const int nWidth = int(m_pReference->m_nWidth), nHeight = int(m_pReference->m_nHeight);
    const int nRadius = std::min(nWidth, nHeight) / SEARCH_RADIUS_DIVISOR;
    // The step stays 1 until the half-size reaches 32, that is a short side of 6400. At step 1 the
    // search can use its vector code and band sums.
    const int nStep = std::max(m_nHalf / SAMPLE_DIVISOR, 1);
    const CRectI& rc = m_rcBlock;
    // These are inclusive places for the block's left edge, not offsets. For a 4000 x 3000 photo
    // with a centred block, rc.x is 1985 and the radius 187, so x runs from 1798 to 2170.
    const int x0 = std::max(rc.x - nRadius, 0), x1 = std::min(rc.x + nRadius - 2, nWidth - rc.width - 1);
    const int y0 = std::max(rc.y - nRadius, 0), y1 = std::min(rc.y + nRadius - 2, nHeight - rc.height - 1);
    CPointI best;
    if (!StereoMergeSearch::FindBestPlace(*m_pReference, rc, *m_pSecondView, nStep, {x0, x1, y0, y1}, &best))
        return;
    m_nDx = best.x - rc.x;
    m_nDy = best.y - rc.y;
}

uint64_t CStereoMerge::BlockCost(const CHalvicImage8& reference, const CRectI& rcBlock, const CHalvicImage8& second,
                                 int x, int y, int nStep)
{
    return StereoMergeSearch::BlockCost(reference, rcBlock, second, x, y, nStep);
}

void CStereoMerge::Swap()
{
    std::swap(m_pReference, m_pSecondView);
    // If the second view shows at x + dx what the reference shows at x, then seen from the other
    // view the shift is -dx.
    m_nDx = -m_nDx;
    m_nDy = -m_nDy;
}

void CStereoMerge::OverlapRects(int nWidth, int nHeight, int dx, int dy, CRectI* pReference, CRectI* pSecond)
{
    CRectI rc;
    // With width 100, dx = -10 gives x = 10 and width 90 in the reference, and x = 0 in the second
    // view. An offset beyond the size, such as dx = 120, gives width -20, so callers must test for
    // a size of zero or less.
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
    OverlapRects(nWidth, nHeight, m_nDx, m_nDy, pReference, pSecond);
}

bool CStereoMerge::BuildPreview(int nAreaWidth, int nAreaHeight, CHalvicImage8* pDisplay, CRectI* pDisplayRect) const
{
    CRectI rcRef, rcSecond;
    GetOverlap(&rcRef, &rcSecond);
    if (!pDisplay || !pDisplayRect || !m_pReference || rcRef.width <= 0 || rcRef.height <= 0 || nAreaWidth <= 0 ||
        nAreaHeight <= 0)
        return false;
    CHalvicImage8 ref, second, display;
    if (m_bAnaglyph)
    {
        const CRectI rcFit = FitInto(rcRef.width, rcRef.height, nAreaWidth, nAreaHeight);
        // Each view is sampled from its own overlap rectangle to the same size, so index i below
        // means the same scene point in both.
        if (!FastSubSampleResize(m_pReference, &ref, rcFit.width, rcFit.height, PREVIEW_SAMPLES, rcRef) ||
            !FastSubSampleResize(m_pSecondView, &second, rcFit.width, rcFit.height, PREVIEW_SAMPLES, rcSecond) ||
            !display.Create(uint32_t(rcFit.width), uint32_t(rcFit.height)))
            return false;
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
    CRectI rcFit = FitInto(int64_t(rcRef.width) * 2, rcRef.height, nAreaWidth, nAreaHeight);
    // Halving first and doubling for the canvas keeps the halves equal: a fitted width of 601
    // gives two halves of 300 and a picture of 600.
    const int nHalfWidth = std::max(1, rcFit.width / 2);
    if (!FastSubSampleResize(m_pReference, &ref, nHalfWidth, rcFit.height, PREVIEW_SAMPLES, rcRef) ||
        !FastSubSampleResize(m_pSecondView, &second, nHalfWidth, rcFit.height, PREVIEW_SAMPLES, rcSecond) ||
        !display.Create(uint32_t(nHalfWidth) * 2, uint32_t(rcFit.height)))
        return false;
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
    DeflateRect(&rc, rcDisplay.width / 10, rcDisplay.height / 10, rcDisplay.width / 10, rcDisplay.height / 10);
    // Right and bottom are exclusive. A 300 x 200 rectangle at (0, 50) accepts x from 30 to 269
    // and y from 70 to 229.
    return pt.x >= rc.Left() && pt.x < rc.Right() && pt.y >= rc.Top() && pt.y < rc.Bottom();
}

CPointI CStereoMerge::DisplayToReference(const CPointI& pt, const CRectI& rcDisplay) const
{
    CRectI rcRef;
    GetOverlap(&rcRef, nullptr);
    if (rcDisplay.width <= 0 || rcDisplay.height <= 0)
        return CPointI(rcRef.x, rcRef.y);
    // The preview shows only the common area, so its origin is added after scaling: with x = 10
    // and width 900 shown 300 wide from 0, point 150 gives 150 * 900 / 300 + 10 = 460. The product
    // is 64-bit to avoid overflow.
    return CPointI(int(int64_t(pt.x - rcDisplay.x) * rcRef.width / rcDisplay.width) + rcRef.x,
                   int(int64_t(pt.y - rcDisplay.y) * rcRef.height / rcDisplay.height) + rcRef.y);
}

uint8_t* CStereoMerge::PrepareJpegBuffer(const CHalvicImage8* pImage, const CRectI& rc, unsigned* pLength)
{
    if (pLength)
        *pLength = 0;
    if (!pImage || !pImage->m_pBits || !pLength || rc.width <= 0 || rc.height <= 0 || rc.x < 0 || rc.y < 0 ||
        rc.Right() > int(pImage->m_nWidth) || rc.Bottom() > int(pImage->m_nHeight))
        return nullptr;
    CHalvicImage8 crop;
    if (!crop.Create(uint32_t(rc.width), uint32_t(rc.height)))
        return nullptr;
    for (int y = 0; y < rc.height; ++y)
        std::memcpy(crop.GetBuffer(0, y), pImage->GetBuffer(rc.x, rc.y + y), size_t(rc.width) * sizeof(CPixel8));
    uint8_t* pBuffer = nullptr;
    // Standard Huffman tables: a second pass over the coefficients of each large view would cost several times the
    // encoding for a tenth fewer bytes.
    CImageCodec codec;
    codec.SetOptimizeCoding(false);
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
    // The template is read before the costly encoding, so an unusable one fails early.
    if (!ReadMpoTemplate(szTemplate.c_str(), &tmpl))
        return false;
    // The two views encode at the same time, one strip each.
    const CHalvicImage8* rgViews[2] = {m_pReference, m_pSecondView};
    const CRectI rgAreas[2] = {rcRef, rcSecond};
    std::unique_ptr<uint8_t[]> rgJpeg[2];
    unsigned rgLength[2] = {0, 0};
    // Each strip writes only its own slot, so no lock is needed. The result is not used here,
    // since a strip that failed or did not run leaves its buffer null.
    RunStrips(2, [&](int i) {
        rgJpeg[i].reset(PrepareJpegBuffer(rgViews[i], rgAreas[i], &rgLength[i]));
        return rgJpeg[i] != nullptr;
    });
    // The file is written only once both views are encoded; the buffers are freed on every return.
    return rgJpeg[0] && rgJpeg[1] &&
           WriteMpoFile(szPath.c_str(), tmpl, rgJpeg[0].get(), rgLength[0], rgJpeg[1].get(), rgLength[1]);
}
