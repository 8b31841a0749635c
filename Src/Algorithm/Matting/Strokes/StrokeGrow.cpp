// Stroke growing by colour difference: labels flood from the strokes in passes of a rising difference threshold (a
// watershed by flooding, quantised to steps of 4), then an unknown band is cleared along the grown object's border,
// wide where the image is smooth and narrow where it is busy. Main thread, one call at a time.
#include "Src/Algorithm/Matting/Strokes/StrokeGrow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"
#include "Src/Algorithm/Matting/Strokes/ImageSegment.h"
#include "Src/Algorithm/Resize/ImageSize.h"

namespace
{
// Labels of the growth: stroke value x 80 (an out-stroke 80, an in-stroke 240); above 200 counts as object.
constexpr int STROKE_LABEL_FACTOR = 80;
constexpr uint8_t OBJECT_LABEL_MIN = 201;
constexpr uint8_t OBJECT = 255;
// Threshold steps of the growth: 4, 8, .., 260.
constexpr int GROW_STEP = 4;
constexpr int GROW_LAST_THRESHOLD = 260;
// Radius of the smoothing of the texture plane, pixels.
constexpr double TEXTURE_FEATHER = 2.0;
// Band: half the side of the window whose differences set a border point's radius, the smallest radius, the
// difference from which the band is at its narrowest, and the map's long side over the widest extra radius.
constexpr int BAND_WINDOW_HALF = 3;
constexpr int BAND_MIN_RADIUS = 5;
constexpr int BAND_BUSY_DIF = 128;
constexpr int BAND_LONG_SIDE_DIVISOR = 20;
// Segment drop: value of a pixel left on a group border, dilation and erosion steps.
constexpr uint8_t DROP_UNDECIDED = 128;
constexpr int DROP_EXPAND_STEPS = 2;
constexpr int DROP_SHRINK_STEPS = 4;

inline bool SameSize(const CChannel8* pA, uint32_t w, uint32_t h)
{
    return pA != nullptr && pA->m_pBits != nullptr && pA->m_nWidth == w && pA->m_nHeight == h;
}

// Copies the 3 x 3 luma range of every inner pixel into its alpha (Y is in r after ToYUV).
void BuildTexture(CHalvicImage8* pImage)
{
    const int w = int(pImage->m_nWidth), h = int(pImage->m_nHeight);
    if (w < 3 || h < 3)
        return;
    std::vector<uint8_t> rgMax(static_cast<size_t>(w)), rgMin(static_cast<size_t>(w));
    for (int y = 1; y < h - 1; ++y)
    {
        const CPixel8* pUp = pImage->GetBuffer(0, y - 1);
        const CPixel8* pMid = pUp + w;
        const CPixel8* pDown = pMid + w;
        for (int x = 0; x < w; ++x)
        {
            rgMax[size_t(x)] = std::max({pUp[x].r, pMid[x].r, pDown[x].r});
            rgMin[size_t(x)] = std::min({pUp[x].r, pMid[x].r, pDown[x].r});
        }
        CPixel8* pOut = pImage->GetBuffer(0, y);
        for (int x = 1; x < w - 1; ++x)
        {
            const int nMax = std::max({rgMax[size_t(x - 1)], rgMax[size_t(x)], rgMax[size_t(x + 1)]});
            const int nMin = std::min({rgMin[size_t(x - 1)], rgMin[size_t(x)], rgMin[size_t(x + 1)]});
            pOut[x].a = static_cast<uint8_t>(nMax - nMin);
        }
    }
}
} // namespace

CStrokeGrow::CStrokeGrow() = default;

CStrokeGrow::~CStrokeGrow() = default;

uint8_t CStrokeGrow::PixelDistance(CPixel8 p, CPixel8 q)
{
    const int n = 6 * std::abs(p.a - q.a) + std::abs(p.r - q.r) / 2 + 4 * std::max(std::abs(p.g - q.g), std::abs(p.b - q.b));
    return static_cast<uint8_t>(std::min(255, n));
}

bool CStrokeGrow::GrowStroke(std::shared_ptr<CChannel8> pStroke, std::shared_ptr<CChannel8> pIn,
                             std::shared_ptr<CChannel8> pArea, const CHalvicImage16* pImage)
{
    if (pImage == nullptr || pImage->m_pBits == nullptr || !pIn || !pArea)
        return false;
    const uint32_t W = pImage->m_nWidth, H = pImage->m_nHeight;
    if (!SameSize(pStroke.get(), W, H) || !m_LabelMap.DuplicateFrom(pStroke.get()))
        return false;
    for (uint32_t i = 0; i < m_LabelMap.m_nbyteSize; ++i)
        m_LabelMap.m_pBits[i] = static_cast<uint8_t>(m_LabelMap.m_pBits[i] * STROKE_LABEL_FACTOR);

    const bool bReduced = std::max(W, H) > STROKE_FULL_SIZE_MAX;
    if (!bReduced)
    {
        if (!BuildDifMap(pImage))
            return false;
    }
    else
    {
        uint32_t w = STROKE_REDUCED_SIDE, h = STROKE_REDUCED_SIDE;
        if (W > H)
            h = std::max<uint32_t>(1, uint32_t(uint64_t(STROKE_REDUCED_SIDE) * H / W));
        else
            w = std::max<uint32_t>(1, uint32_t(uint64_t(STROKE_REDUCED_SIDE) * W / H));
        CHalvicImage16 small;
        CImageSize resizer;
        if (!resizer.FastBilinearResize(pImage, &small, int(w), int(h)) || !BuildDifMap(&small) ||
            !ScaleDownMap(int(w), int(h), int(W), int(H)))
            return false;
    }
    Grow();
    for (uint32_t i = 0; i < m_LabelMap.m_nbyteSize; ++i)
        m_LabelMap.m_pBits[i] = m_LabelMap.m_pBits[i] >= OBJECT_LABEL_MIN ? OBJECT : 0;

    if (!bReduced)
        return MakeTrimap(pIn.get(), pArea.get());
    CChannel8 in, area;
    return MakeTrimap(&in, &area) && ChannelFastResample(&in, pIn.get(), int(W), int(H), 0, 0, -1, -1) &&
           ChannelFastResample(&area, pArea.get(), int(W), int(H), 0, 0, -1, -1);
}

bool CStrokeGrow::BuildDifMap(const CHalvicImage16* pImage)
{
    CHalvicImage8 yuv;
    if (pImage == nullptr || !pImage->To8Bit(&yuv, COLOR_SPACE_SRGB))
        return false;
    yuv.ToYUV();
    BuildTexture(&yuv);
    CChannel8 texture, smooth;
    CChannelOP op;
    if (!texture.DuplicateFrom(&yuv, 3) || !op.Feather(&texture, &smooth, TEXTURE_FEATHER) ||
        smooth.m_nbyteSize != yuv.m_nTotalPixel)
        return false;
    for (uint32_t i = 0; i < yuv.m_nTotalPixel; ++i)
        yuv.m_pBits[i].a = smooth.m_pBits[i];

    const int w = int(yuv.m_nWidth), h = int(yuv.m_nHeight);
    if (!m_DifMap.Create(uint32_t(w), uint32_t(h)))
        return false;
    std::fill(m_DifMap.m_pBits, m_DifMap.m_pBits + m_DifMap.m_nTotalPixel, CPixel8());
    for (int y = 1; y < h - 1; ++y)
    {
        const CPixel8* pRow = yuv.GetBuffer(0, y);
        CPixel8* pOut = m_DifMap.GetBuffer(0, y);
        for (int x = 1; x < w - 1; ++x)
        {
            const CPixel8 c = pRow[x];
            pOut[x].a = PixelDistance(pRow[x - w], c);
            pOut[x].r = PixelDistance(pRow[x + w], c);
            pOut[x].g = PixelDistance(pRow[x - 1], c);
            pOut[x].b = PixelDistance(pRow[x + 1], c);
        }
    }
    return true;
}

bool CStrokeGrow::ScaleDownMap(int w, int h, int nImageWidth, int nImageHeight)
{
    CChannel8 small;
    if (w < 1 || h < 1 || !small.Create(uint32_t(w), uint32_t(h)))
        return false;
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* pSrc = m_LabelMap.GetBuffer(0, int(int64_t(y) * nImageHeight / h));
        uint8_t* pOut = small.GetBuffer(0, y);
        for (int x = 0; x < w; ++x)
            pOut[x] = pSrc[int64_t(x) * nImageWidth / w];
    }
    return m_LabelMap.DuplicateFrom(&small);
}

void CStrokeGrow::InitLookupTable(int nThreshold)
{
    m_GrowQueue.clear();
    const uint32_t W = m_LabelMap.m_nWidth, H = m_LabelMap.m_nHeight;
    const uint8_t* pLabel = m_LabelMap.m_pBits;
    const CPixel8* pDif = m_DifMap.m_pBits;
    auto qualifies = [&](uint32_t o) {
        if (pLabel[o] != 0)
            return false;
        const CPixel8 d = pDif[o];
        return (pLabel[o - W] != 0 && d.a < nThreshold) || (pLabel[o + W] != 0 && d.r < nThreshold) ||
               (pLabel[o - 1] != 0 && d.g < nThreshold) || (pLabel[o + 1] != 0 && d.b < nThreshold);
    };
    if (m_bBuckets)
    {
        // Within Grow every cheaper step next to a label was taken by an earlier pass, so only pixels touching a
        // step of this pass's bucket can qualify.
        const size_t k = size_t(nThreshold / GROW_STEP - 1);
        if (k + 1 >= m_rgBucketStart.size())
            return;
        for (uint32_t i = m_rgBucketStart[k]; i < m_rgBucketStart[k + 1]; ++i)
            if (qualifies(m_rgBucket[i]))
                m_GrowQueue.push_back(m_rgBucket[i]);
        return;
    }
    for (uint32_t y = 1; y + 1 < H; ++y)
        for (uint32_t o = y * W + 1, e = y * W + W - 1; o < e; ++o)
            if (qualifies(o))
                m_GrowQueue.push_back(o);
}

void CStrokeGrow::Grow()
{
    const uint32_t W = m_LabelMap.m_nWidth, H = m_LabelMap.m_nHeight;
    if (W < 3 || H < 3 || m_DifMap.m_nWidth != W || m_DifMap.m_nHeight != H)
        return;
    uint8_t* pLabel = m_LabelMap.m_pBits;
    const CPixel8* pDif = m_DifMap.m_pBits;

    // Buckets of interior pixels by the steps they touch (difference / 4), each pixel once a bucket, scanning order.
    constexpr size_t nBuckets = 256 / GROW_STEP;
    m_rgBucketStart.assign(nBuckets + 2, 0);
    auto forEachBucket = [&](uint32_t o, auto&& fn) {
        const CPixel8 d = pDif[o];
        const uint8_t k0 = d.a >> 2, k1 = d.r >> 2, k2 = d.g >> 2, k3 = d.b >> 2;
        fn(k0);
        if (k1 != k0)
            fn(k1);
        if (k2 != k0 && k2 != k1)
            fn(k2);
        if (k3 != k0 && k3 != k1 && k3 != k2)
            fn(k3);
    };
    for (uint32_t y = 1; y + 1 < H; ++y)
        for (uint32_t o = y * W + 1, e = y * W + W - 1; o < e; ++o)
            if (pLabel[o] == 0)
                forEachBucket(o, [&](uint8_t k) { ++m_rgBucketStart[size_t(k) + 1]; });
    for (size_t k = 1; k < m_rgBucketStart.size(); ++k)
        m_rgBucketStart[k] += m_rgBucketStart[k - 1];
    m_rgBucket.resize(m_rgBucketStart[nBuckets]);
    {
        std::vector<uint32_t> rgFill(m_rgBucketStart.begin(), m_rgBucketStart.end() - 1);
        for (uint32_t y = 1; y + 1 < H; ++y)
            for (uint32_t o = y * W + 1, e = y * W + W - 1; o < e; ++o)
                if (pLabel[o] == 0)
                    forEachBucket(o, [&](uint8_t k) { m_rgBucket[rgFill[k]++] = o; });
    }
    m_bBuckets = true;

    for (int T = GROW_STEP; T <= GROW_LAST_THRESHOLD; T += GROW_STEP)
    {
        InitLookupTable(T);
        for (size_t nHead = 0; nHead < m_GrowQueue.size(); ++nHead)
        {
            const uint32_t o = m_GrowQueue[nHead];
            if (pLabel[o] != 0)
                continue;
            const uint32_t x = o % W, y = o / W;
            uint8_t v = pLabel[o - W];
            if (v == 0)
                v = pLabel[o + W];
            if (v == 0)
                v = pLabel[o - 1];
            if (v == 0)
                v = pLabel[o + 1];
            pLabel[o] = v;
            const CPixel8 d = pDif[o];
            if (y < H - 2 && pLabel[o + W] == 0 && d.r < T)
                m_GrowQueue.push_back(o + W);
            if (y > 1 && pLabel[o - W] == 0 && d.a < T)
                m_GrowQueue.push_back(o - W);
            if (x < W - 2 && pLabel[o + 1] == 0 && d.b < T)
                m_GrowQueue.push_back(o + 1);
            if (x > 1 && pLabel[o - 1] == 0 && d.g < T)
                m_GrowQueue.push_back(o - 1);
        }
    }
    m_bBuckets = false;
    m_GrowQueue = std::vector<uint32_t>();
    m_rgBucket = std::vector<uint32_t>();
}

int CStrokeGrow::BandRadius(int nDif, int nLong)
{
    const int nMax = std::max(BAND_MIN_RADIUS, nLong / BAND_LONG_SIDE_DIVISOR);
    if (nDif >= BAND_BUSY_DIF)
        return BAND_MIN_RADIUS;
    const double f = double(BAND_BUSY_DIF - nDif) / BAND_BUSY_DIF;
    return int(nMax * f * f * f * f) + BAND_MIN_RADIUS;
}

bool CStrokeGrow::MakeTrimap(CChannel8* pIn, CChannel8* pArea)
{
    if (!pIn->DuplicateFrom(&m_LabelMap) || !pArea->DuplicateFrom(&m_LabelMap))
        return false;
    const int W = int(m_LabelMap.m_nWidth), H = int(m_LabelMap.m_nHeight);
    if (W < 3 || H < 3 || int(m_DifMap.m_nWidth) != W || int(m_DifMap.m_nHeight) != H)
        return true;
    const uint8_t* pLabel = m_LabelMap.m_pBits;

    // Summed table of the four difference bytes of each pixel: the 7 x 7 window means in constant time. Window sums
    // stay below 2^32, so the unsigned differences of the table are exact even where the table itself wraps.
    std::vector<uint32_t> rgSum(size_t(W + 1) * (H + 1), 0);
    for (int y = 0; y < H; ++y)
    {
        uint32_t nRow = 0;
        const CPixel8* pDif = m_DifMap.GetBuffer(0, y);
        for (int x = 0; x < W; ++x)
        {
            nRow += uint32_t(pDif[x].a) + pDif[x].r + pDif[x].g + pDif[x].b;
            rgSum[size_t(y + 1) * (W + 1) + x + 1] = rgSum[size_t(y) * (W + 1) + x + 1] + nRow;
        }
    }

    // Reach of each pixel: the largest (radius - Chebyshev distance) over the border points, -1 where none reaches.
    // Seeded at the points and spread by two raster passes, which is exact for square neighbourhoods; a pixel lies in
    // some point's square exactly when its reach is 0 or more.
    std::vector<int16_t> rgReach(size_t(W) * H, -1);
    const int nLong = std::max(W, H);
    bool bAny = false;
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x)
        {
            const int o = y * W + x;
            if (pLabel[o] == 0 ||
                (pLabel[o - 1] != 0 && pLabel[o + 1] != 0 && pLabel[o - W] != 0 && pLabel[o + W] != 0))
                continue;
            const int l = std::max(0, x - BAND_WINDOW_HALF), t = std::max(0, y - BAND_WINDOW_HALF);
            const int r = std::min(W, x + BAND_WINDOW_HALF + 1), b = std::min(H, y + BAND_WINDOW_HALF + 1);
            const uint32_t nSum = rgSum[size_t(b) * (W + 1) + r] - rgSum[size_t(t) * (W + 1) + r] -
                                  rgSum[size_t(b) * (W + 1) + l] + rgSum[size_t(t) * (W + 1) + l];
            const int nDif = int(nSum / uint32_t((r - l) * (b - t)));
            rgReach[size_t(o)] = int16_t(std::max<int>(rgReach[size_t(o)], BandRadius(nDif, nLong)));
            bAny = true;
        }
    if (!bAny)
        return true;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            int16_t& v = rgReach[size_t(y) * W + x];
            int n = v;
            if (x > 0)
                n = std::max(n, rgReach[size_t(y) * W + x - 1] - 1);
            if (y > 0)
            {
                const int16_t* pUp = &rgReach[size_t(y - 1) * W + x];
                n = std::max(n, pUp[0] - 1);
                if (x > 0)
                    n = std::max(n, pUp[-1] - 1);
                if (x < W - 1)
                    n = std::max(n, pUp[1] - 1);
            }
            v = int16_t(std::max(n, -1));
        }
    for (int y = H - 1; y >= 0; --y)
        for (int x = W - 1; x >= 0; --x)
        {
            int16_t& v = rgReach[size_t(y) * W + x];
            int n = v;
            if (x < W - 1)
                n = std::max(n, rgReach[size_t(y) * W + x + 1] - 1);
            if (y < H - 1)
            {
                const int16_t* pDown = &rgReach[size_t(y + 1) * W + x];
                n = std::max(n, pDown[0] - 1);
                if (x > 0)
                    n = std::max(n, pDown[-1] - 1);
                if (x < W - 1)
                    n = std::max(n, pDown[1] - 1);
            }
            v = int16_t(std::max(n, -1));
        }
    for (size_t i = 0; i < rgReach.size(); ++i)
        if (rgReach[i] >= 0)
        {
            pIn->m_pBits[i] = 0;
            pArea->m_pBits[i] = OBJECT;
        }
    return true;
}

bool CStrokeGrow::GrowStrokeByDrop(std::shared_ptr<CChannel8> pStroke, std::shared_ptr<CChannel8> pIn,
                                   std::shared_ptr<CChannel8> pArea, const CChannel16* pSegments)
{
    if (pSegments == nullptr || pSegments->m_pBits == nullptr || pSegments->m_nTotalPixel == 0 || !pIn || !pArea)
        return false;
    const int W = int(pSegments->m_nWidth), H = int(pSegments->m_nHeight);
    if (!SameSize(pStroke.get(), uint32_t(W), uint32_t(H)))
        return false;
    CChannel16 filled;
    if (!filled.DuplicateFrom(pSegments))
        return false;
    // Border pixels take a neighbouring group, in place, so a pixel may take a value filled just before it.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            uint16_t* p = filled.GetBuffer(x, y);
            if (*p != SEGMENT_BORDER)
                continue;
            if (y > 0 && p[-W] != SEGMENT_BORDER)
                *p = p[-W];
            else if (x > 0 && p[-1] != SEGMENT_BORDER)
                *p = p[-1];
            else if (y < H - 1 && p[W] != SEGMENT_BORDER)
                *p = p[W];
            else if (x < W - 1 && p[1] != SEGMENT_BORDER)
                *p = p[1];
        }
    std::vector<uint8_t> rgBackground(65536, 0);
    for (uint32_t i = 0; i < pSegments->m_nTotalPixel; ++i)
        if (pStroke->m_pBits[i] == STROKE_OUT)
            rgBackground[pSegments->m_pBits[i]] = 1;
    CChannel8 mask;
    if (!mask.Create(uint32_t(W), uint32_t(H)))
        return false;
    for (uint32_t i = 0; i < filled.m_nTotalPixel; ++i)
    {
        const uint16_t v = filled.m_pBits[i];
        mask.m_pBits[i] = v == SEGMENT_BORDER ? DROP_UNDECIDED : rgBackground[v] ? 0 : OBJECT;
    }
    CChannelOP op;
    return op.QuickExpand(&mask, pArea.get(), DROP_EXPAND_STEPS) &&
           op.QuickShrink(pArea.get(), pIn.get(), DROP_SHRINK_STEPS);
}
