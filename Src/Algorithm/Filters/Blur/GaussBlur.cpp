// Separable integer Gaussian blur. Radii up to 2.5 pixels blur at full size with at most 19 taps; larger radii blur
// a copy shrunk by block means and enlarge the result back, so the cost per pixel does not grow with the radius.
// Strips read the whole source and write their own output rows in place: every stage is row-independent given the
// previous stage's output, so strips give exactly the one-task result, and the wide context rows of a large radius
// are never copied into blocks.
#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"

namespace
{
// Base of the Gaussian weights throughout the image algorithms (kept as shipped, not e).
constexpr double GAUSS_BASE = 2.7188282;
constexpr double KERNEL_PEAK = 1024.0;
constexpr int KERNEL_NORM = 2048;
// Radii below this copy; the largest radius blurred at full size.
constexpr double COPY_RADIUS = 0.1;
constexpr double MAX_WORKING_RADIUS = 2.5;
constexpr int MAX_TAPS = 16;
// Progress of the shrunk path after the shrink, after the small blur and at the end.
constexpr int PROGRESS_SHRUNK = 30;
constexpr int PROGRESS_BLURRED = 70;
constexpr int PROGRESS_DONE = 100;
// Below this scale (d * f) / s stays under 2^28 for 16-bit differences d and fractions f < s, as DivTrunc needs.
constexpr int EXACT_SCALE_LIMIT = 4096;
// Samples summed in one go: keeps the accumulators in the first-level cache.
constexpr int CHUNK = 1024;

enum : int
{
    STAGE_BLUR = 1,
    STAGE_SHRINK = 2,
    STAGE_ENLARGE = 3,
};

// q = floor(a / d) for 0 <= a < 2^28 and 1 <= d < 2^16, without a hardware divide so that the loops vectorise:
// a float estimate is off by at most one and the remainder corrects it.
inline int DivFloor(int a, int d, float fInv)
{
    int q = static_cast<int>(static_cast<float>(a) * fInv);
    const int r = a - q * d;
    q += (r >= d) - (r < 0);
    return q;
}

// t / d truncated toward zero for |t| < 2^28, 1 <= d < 2^16.
inline int DivTrunc(int t, int d, float fInv)
{
    const int m = t < 0 ? -t : t;
    const int q = DivFloor(m, d, fInv);
    return t < 0 ? -q : q;
}

// Row filter: out[x] = sum w(j - x) in[j] / sum w(j - x) over the input pixels j of the window inside the row.
template <class T>
inline __attribute__((always_inline)) void RowPassT(const T* pIn, T* pOut, int nWidth, int nChannels,
                                                    const GAUSS_KERNEL& k)
{
    const int* w = k.rgWeight + GAUSS_KERNEL::KERNEL_CENTRE;
    const int nReach = k.nTaps - 1;
    const int C = nChannels;
    auto edge = [&](int x) {
        const int j0 = std::max(0, x - nReach);
        const int j1 = std::min(nWidth, x + nReach + 1);
        for (int c = 0; c < C; c++)
        {
            int nSum = 0, nWeight = 0;
            for (int j = j0; j < j1; j++)
            {
                nSum += w[j - x] * pIn[j * C + c];
                nWeight += w[j - x];
            }
            pOut[x * C + c] = static_cast<T>(nSum / nWeight);
        }
    };
    if (nWidth <= 2 * nReach)
    {
        for (int x = 0; x < nWidth; x++)
            edge(x);
        return;
    }
    int nFull = w[0];
    for (int i = 1; i <= nReach; i++)
        nFull += 2 * w[i];
    const float fInv = 1.0f / nFull;
    for (int x = 0; x < nReach; x++)
        edge(x);
    const int nBegin = nReach * C, nEnd = (nWidth - nReach) * C;
    int acc[CHUNK];
    for (int i0 = nBegin; i0 < nEnd; i0 += CHUNK)
    {
        const int n = std::min(CHUNK, nEnd - i0);
        const T* p = pIn + i0;
        for (int i = 0; i < n; i++)
            acc[i] = w[0] * p[i];
        for (int t = 1; t <= nReach; t++)
        {
            const int wt = w[t];
            const T* a = p - t * C;
            const T* b = p + t * C;
            for (int i = 0; i < n; i++)
                acc[i] += wt * (a[i] + b[i]);
        }
        T* q = pOut + i0;
        for (int i = 0; i < n; i++)
            q[i] = static_cast<T>(DivFloor(acc[i], nFull, fInv));
    }
    for (int x = nWidth - nReach; x < nWidth; x++)
        edge(x);
}

// Column filter for one output row: rgpRows[t] is input row (r - reach + t), null when outside the image.
template <class T>
inline __attribute__((always_inline)) void ColPassT(const T* const* rgpRows, T* pOut, int nLen, const GAUSS_KERNEL& k)
{
    const int* w = k.rgWeight + GAUSS_KERNEL::KERNEL_CENTRE;
    const int nReach = k.nTaps - 1;
    const T* const* rows = rgpRows + nReach;
    int nSum = w[0];
    for (int t = 1; t <= nReach; t++)
        nSum += (rows[-t] ? w[t] : 0) + (rows[t] ? w[t] : 0);
    const float fInv = 1.0f / nSum;
    int acc[CHUNK];
    for (int i0 = 0; i0 < nLen; i0 += CHUNK)
    {
        const int n = std::min(CHUNK, nLen - i0);
        const T* p = rows[0] + i0;
        for (int i = 0; i < n; i++)
            acc[i] = w[0] * p[i];
        for (int t = 1; t <= nReach; t++)
        {
            const int wt = w[t];
            const T* a = rows[-t];
            const T* b = rows[t];
            if (a && b)
            {
                a += i0;
                b += i0;
                for (int i = 0; i < n; i++)
                    acc[i] += wt * (a[i] + b[i]);
            }
            else if (a || b)
            {
                const T* c = (a ? a : b) + i0;
                for (int i = 0; i < n; i++)
                    acc[i] += wt * c[i];
            }
        }
        T* q = pOut + i0;
        for (int i = 0; i < n; i++)
            q[i] = static_cast<T>(DivFloor(acc[i], nSum, fInv));
    }
}

// Vertical step of the enlargement: out = top + (bottom - top) * fy / s, truncated toward zero.
template <class T>
inline __attribute__((always_inline)) void LerpRowT(const int* pTop, const int* pBottom, T* pOut, int nLen, int fy,
                                                    int s)
{
    if (s >= EXACT_SCALE_LIMIT)
    {
        for (int i = 0; i < nLen; i++)
            pOut[i] = static_cast<T>(pTop[i] + (int64_t(pBottom[i]) - pTop[i]) * fy / s);
        return;
    }
    const float fInv = 1.0f / s;
    for (int i = 0; i < nLen; i++)
        pOut[i] = static_cast<T>(pTop[i] + DivTrunc((pBottom[i] - pTop[i]) * fy, s, fInv));
}

// The hot loops, built for AVX2 as well and picked at load time.
TREVIX_CLONES_AVX2 void RowPass(const uint16_t* a, uint16_t* b, int w, int c, const GAUSS_KERNEL& k)
{
    RowPassT(a, b, w, c, k);
}

TREVIX_CLONES_AVX2 void RowPass(const uint8_t* a, uint8_t* b, int w, int c, const GAUSS_KERNEL& k)
{
    RowPassT(a, b, w, c, k);
}

TREVIX_CLONES_AVX2 void ColPass(const uint16_t* const* r, uint16_t* o, int n, const GAUSS_KERNEL& k)
{
    ColPassT(r, o, n, k);
}

TREVIX_CLONES_AVX2 void ColPass(const uint8_t* const* r, uint8_t* o, int n, const GAUSS_KERNEL& k)
{
    ColPassT(r, o, n, k);
}

TREVIX_CLONES_AVX2 void LerpRow(const int* t, const int* b, uint16_t* o, int n, int fy, int s)
{
    LerpRowT(t, b, o, n, fy, s);
}

TREVIX_CLONES_AVX2 void LerpRow(const int* t, const int* b, uint8_t* o, int n, int fy, int s)
{
    LerpRowT(t, b, o, n, fy, s);
}

// One pass for output rows [nFrom, nTo): rows filtered into a ring of 2 reach + 1 rows, then the column filter
// over the ring rows inside the image.
template <class T>
bool BlurRows(const CGaussBlur::STAGE& st, int nFrom, int nTo)
{
    const T* pIn = reinterpret_cast<const T*>(st.pIn);
    T* pOut = reinterpret_cast<T*>(st.pOut);
    const int W = st.nInWidth, H = st.nInHeight, C = st.nChannels;
    const size_t nLen = static_cast<size_t>(W) * C;
    const int nReach = st.kernel.nTaps - 1;
    const int nRing = 2 * nReach + 1;
    std::vector<T> ring(nLen * nRing);
    std::vector<const T*> rgpRows(nRing);
    int nNext = std::max(0, nFrom - nReach); // next input row to filter into the ring
    for (int r = nFrom; r < nTo; r++)
    {
        const int nNeed = std::min(H, r + nReach + 1);
        for (; nNext < nNeed; nNext++)
            RowPass(pIn + nNext * nLen, ring.data() + (nNext % nRing) * nLen, W, C, st.kernel);
        for (int t = 0; t < nRing; t++)
        {
            const int j = r - nReach + t;
            rgpRows[t] = (j >= 0 && j < H) ? ring.data() + (j % nRing) * nLen : nullptr;
        }
        ColPass(rgpRows.data(), pOut + r * nLen, static_cast<int>(nLen), st.kernel);
    }
    return true;
}

// Small rows [nFrom, nTo): each sample the mean of its s x s block of input pixels (those inside the input, where
// an input narrower or lower than s leaves the block cut).
template <class T>
bool ShrinkRows(const CGaussBlur::STAGE& st, int nFrom, int nTo)
{
    const T* pIn = reinterpret_cast<const T*>(st.pIn);
    T* pOut = reinterpret_cast<T*>(st.pOut);
    const int W = st.nInWidth, H = st.nInHeight, C = st.nChannels, s = st.nScale;
    const int ws = st.nOutWidth;
    std::vector<uint64_t> acc(static_cast<size_t>(ws) * C);
    for (int sy = nFrom; sy < nTo; sy++)
    {
        std::fill(acc.begin(), acc.end(), 0);
        const int y0 = sy * s, y1 = std::min(H, y0 + s);
        for (int y = y0; y < y1; y++)
        {
            const T* p = pIn + static_cast<size_t>(y) * W * C;
            for (int sx = 0; sx < ws; sx++)
            {
                const int x0 = sx * s, x1 = std::min(W, x0 + s);
                uint64_t* a = acc.data() + sx * C;
                for (int x = x0; x < x1; x++)
                    for (int c = 0; c < C; c++)
                        a[c] += p[x * C + c];
            }
        }
        const uint64_t nRows = static_cast<uint64_t>(y1 - y0);
        T* q = pOut + static_cast<size_t>(sy) * ws * C;
        for (int sx = 0; sx < ws; sx++)
        {
            const uint64_t nCount = nRows * static_cast<uint64_t>(std::min(W, sx * s + s) - sx * s);
            for (int c = 0; c < C; c++)
                q[sx * C + c] = static_cast<T>(acc[sx * C + c] / nCount);
        }
    }
    return true;
}

// Full-size rows [nFrom, nTo) interpolated from the small image: small samples sit at the top-left pixel of their
// blocks, and past the last small row or column the last one repeats.
template <class T>
bool EnlargeRows(const CGaussBlur::STAGE& st, int nFrom, int nTo)
{
    const T* pSmall = reinterpret_cast<const T*>(st.pIn);
    T* pOut = reinterpret_cast<T*>(st.pOut);
    const int ws = st.nInWidth, hs = st.nInHeight, C = st.nChannels, s = st.nScale;
    const int W = st.nOutWidth;
    const size_t nLen = static_cast<size_t>(W) * C;
    std::vector<int> top(nLen), bottom(nLen);
    // Per output column: the left small column, the right one and the fraction.
    std::vector<int> rgLeft(W), rgRight(W), rgFrac(W);
    for (int x = 0; x < W; x++)
    {
        const int sx = std::min(x / s, ws - 1);
        rgLeft[x] = sx * C;
        rgRight[x] = (sx < ws - 1 ? sx + 1 : sx) * C;
        rgFrac[x] = x % s;
    }
    const float fInv = 1.0f / s;
    // Horizontal interpolation of one small row into a full-width row of ints (the component's own range).
    auto horizontal = [&](int sy, int* pRow) {
        const T* p = pSmall + static_cast<size_t>(sy) * ws * C;
        for (int x = 0; x < W; x++)
        {
            const T* pa = p + rgLeft[x];
            const T* pb = p + rgRight[x];
            const int fx = rgFrac[x];
            for (int c = 0; c < C; c++)
            {
                const int a = pa[c], b = pb[c];
                pRow[x * C + c] = s < EXACT_SCALE_LIMIT ? a + DivTrunc((b - a) * fx, s, fInv)
                                                        : static_cast<int>(a + int64_t(b - a) * fx / s);
            }
        }
    };
    int nTopRow = -1, nBottomRow = -1; // the small rows whose interpolations top and bottom hold
    for (int y = nFrom; y < nTo; y++)
    {
        const int sy = std::min(y / s, hs - 1), fy = y % s;
        const int sl = sy < hs - 1 ? sy + 1 : sy;
        if (sy != nTopRow)
        {
            // Moving down one small row, the old lower row becomes the upper one.
            if (sy == nBottomRow)
                std::swap(top, bottom);
            else
                horizontal(sy, top.data());
            nTopRow = sy;
            nBottomRow = -1;
        }
        if (sl != nBottomRow)
        {
            horizontal(sl, bottom.data());
            nBottomRow = sl;
        }
        LerpRow(top.data(), bottom.data(), pOut + y * nLen, static_cast<int>(nLen), fy, s);
    }
    return true;
}

template <class T>
bool RunStageRows(const CGaussBlur::STAGE& st, int nFrom, int nTo)
{
    switch (st.nKind)
    {
    case STAGE_BLUR: return BlurRows<T>(st, nFrom, nTo);
    case STAGE_SHRINK: return ShrinkRows<T>(st, nFrom, nTo);
    case STAGE_ENLARGE: return EnlargeRows<T>(st, nFrom, nTo);
    default: return false;
    }
}
} // namespace

GAUSS_KERNEL BuildGaussKernel(double dRadius)
{
    GAUSS_KERNEL k;
    int* w = k.rgWeight + GAUSS_KERNEL::KERNEL_CENTRE;
    int nSum = 0;
    int n = 0;
    for (int i = 0; i < MAX_TAPS; i++)
    {
        const int v = static_cast<int>(KERNEL_PEAK * std::pow(GAUSS_BASE, -(i * i) / (2.0 * dRadius * dRadius)));
        if (v == 0)
            break;
        w[i] = v;
        if (i > 0)
            w[-i] = v;
        nSum += i == 0 ? v : 2 * v;
        n = i + 1;
    }
    // The centre weight is 1024 for every radius, so n >= 1 and nSum > 0.
    for (int i = 0; i < n; i++)
    {
        w[i] = (w[i] * KERNEL_NORM) / nSum;
        if (i > 0)
            w[-i] = w[i];
    }
    k.nTaps = n;
    return k;
}

CGaussBlur::CGaussBlur() = default;
CGaussBlur::~CGaussBlur() = default;

namespace
{
// Every scale of at least the long side gives a 1 x 1 working image, the mean of the input: limiting the scale to
// the long side changes no result and keeps the enlargement's products small.
void LimitScale(CGaussBlur& blur, int nWidth, int nHeight)
{
    const int nLong = std::max(nWidth, nHeight);
    if (blur.m_nScale > nLong && nLong >= 2)
        blur.m_nScale = nLong;
}
} // namespace

void CGaussBlur::DecideRadiusAndScale(double dRadius)
{
    // The least k with radius / k <= 2.5, computed directly rather than by counting up; a radius beyond the largest
    // accepted one gives that one's scale.
    m_nScale = 1;
    m_dSmallRadius = dRadius;
    if (!(dRadius > MAX_WORKING_RADIUS))
        return;
    dRadius = std::min(dRadius, GAUSS_MAX_RADIUS);
    int k = std::max(1, static_cast<int>(std::ceil(dRadius / MAX_WORKING_RADIUS)) - 1);
    while (dRadius / k > MAX_WORKING_RADIUS)
        k++;
    m_nScale = k;
    m_dSmallRadius = dRadius / k;
}

int CGaussBlur::DecideRadius(double dRadius)
{
    if (!(dRadius == dRadius))
        dRadius = 0;
    dRadius = std::clamp(dRadius, -GAUSS_MAX_RADIUS, GAUSS_MAX_RADIUS);
    DecideRadiusAndScale(dRadius);
    return static_cast<int>(1.0 + 4.0 * dRadius - m_nScale);
}

bool CGaussBlur::DoAlgorithm()
{
    if (!CheckSourceAndDest() || m_pParam == nullptr)
        return false;
    double dRadius = 0;
    std::memcpy(&dRadius, m_pParam, sizeof(dRadius));
    // The radius comes from the caller or a stored step: refuse what no dialog can produce.
    if (!std::isfinite(dRadius) || dRadius <= 0 || dRadius > GAUSS_MAX_RADIUS)
        return false;
    return GaussBlur(m_pSrcImage, m_pDstImage, dRadius);
}

bool CGaussBlur::ProcessRows(int nFrom, int nTo)
{
    return m_stage.nBytes == 2 ? RunStageRows<uint16_t>(m_stage, nFrom, nTo)
                               : RunStageRows<uint8_t>(m_stage, nFrom, nTo);
}

bool CGaussBlur::RunStage(const STAGE& stage, int nRows, uint64_t nPixels, int nAlign)
{
    m_stage = stage;
    return RunRowStrips(nRows, nPixels, nAlign);
}

bool CGaussBlur::BlurPass(const uint8_t* pIn, uint8_t* pOut, int nWidth, int nHeight, int nChannels, int nBytes)
{
    STAGE st;
    st.nKind = STAGE_BLUR;
    st.nChannels = nChannels;
    st.nBytes = nBytes;
    st.pIn = pIn;
    st.pOut = pOut;
    st.nInWidth = st.nOutWidth = nWidth;
    st.nInHeight = st.nOutHeight = nHeight;
    st.kernel = BuildGaussKernel(m_dSmallRadius);
    return RunStage(st, nHeight, static_cast<uint64_t>(nWidth) * nHeight, 1);
}

bool CGaussBlur::Shrink(const uint8_t* pIn, uint8_t* pOut, int nWidth, int nHeight, int nChannels, int nBytes)
{
    STAGE st;
    st.nKind = STAGE_SHRINK;
    st.nChannels = nChannels;
    st.nBytes = nBytes;
    st.pIn = pIn;
    st.pOut = pOut;
    st.nInWidth = nWidth;
    st.nInHeight = nHeight;
    st.nScale = m_nScale;
    st.nOutWidth = std::max(1, nWidth / m_nScale);
    st.nOutHeight = std::max(1, nHeight / m_nScale);
    // Split over small rows; the work is in reading the full-size rows behind them.
    return RunStage(st, st.nOutHeight, static_cast<uint64_t>(nWidth) * nHeight, 1);
}

bool CGaussBlur::Enlarge(const uint8_t* pIn, uint8_t* pOut, int nWidth, int nHeight, int nChannels, int nBytes)
{
    STAGE st;
    st.nKind = STAGE_ENLARGE;
    st.nChannels = nChannels;
    st.nBytes = nBytes;
    st.pIn = pIn;
    st.pOut = pOut;
    st.nInWidth = std::max(1, nWidth / m_nScale);
    st.nInHeight = std::max(1, nHeight / m_nScale);
    st.nScale = m_nScale;
    st.nOutWidth = nWidth;
    st.nOutHeight = nHeight;
    return RunStage(st, nHeight, static_cast<uint64_t>(nWidth) * nHeight, 1);
}

bool CGaussBlur::BlurScaled(const uint8_t* pIn, uint8_t* pOut, int nWidth, int nHeight, int nBytes)
{
    const int ws = std::max(1, nWidth / m_nScale), hs = std::max(1, nHeight / m_nScale);
    const size_t nSmallBytes = static_cast<size_t>(ws) * hs * 4 * nBytes;
    std::unique_ptr<uint8_t[]> small(new (std::nothrow) uint8_t[nSmallBytes]);
    std::unique_ptr<uint8_t[]> blurred(new (std::nothrow) uint8_t[nSmallBytes]);
    if (!small || !blurred)
        return false;
    TempModifyProgressRange(0, PROGRESS_SHRUNK);
    bool bOk = Shrink(pIn, small.get(), nWidth, nHeight, 4, nBytes);
    RecoverPreviousProg();
    if (!bOk)
        return false;
    SetProgress(PROGRESS_SHRUNK);
    TempModifyProgressRange(PROGRESS_SHRUNK, PROGRESS_BLURRED);
    bOk = BlurPass(small.get(), blurred.get(), ws, hs, 4, nBytes);
    RecoverPreviousProg();
    if (!bOk)
        return false;
    SetProgress(PROGRESS_BLURRED);
    TempModifyProgressRange(PROGRESS_BLURRED, PROGRESS_DONE);
    bOk = Enlarge(blurred.get(), pOut, nWidth, nHeight, 4, nBytes);
    RecoverPreviousProg();
    if (!bOk)
        return false;
    SetProgress(PROGRESS_DONE);
    return true;
}

namespace
{
// The checks every entry makes first: two different images, the source with samples, a finite radius not above
// the largest accepted one.
template <class IMG>
bool ValidEntry(const IMG* pSrc, const IMG* pDst, double dRadius)
{
    return pSrc != nullptr && pSrc->m_pBits != nullptr && pDst != nullptr && pDst != pSrc && std::isfinite(dRadius) &&
           dRadius <= CGaussBlur::GAUSS_MAX_RADIUS;
}
} // namespace

template <class IMG>
bool CGaussBlur::BlurImage(const IMG* pSrc, IMG* pDst, double dRadius, int nBytes)
{
    if (!ValidEntry(pSrc, pDst, dRadius))
        return false;
    if (dRadius < COPY_RADIUS)
        return pDst->DuplicateFrom(pSrc);
    DecideRadiusAndScale(dRadius);
    if (!pDst->Create(pSrc->m_nWidth, pSrc->m_nHeight))
        return false;
    const uint8_t* pIn = reinterpret_cast<const uint8_t*>(pSrc->m_pBits);
    uint8_t* pOut = reinterpret_cast<uint8_t*>(pDst->m_pBits);
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    LimitScale(*this, W, H);
    if (m_nScale < 2)
        return BlurPass(pIn, pOut, W, H, 4, nBytes);
    return BlurScaled(pIn, pOut, W, H, nBytes);
}

bool CGaussBlur::GaussBlur(const CHalvicImage16* pSrc, CHalvicImage16* pDst, double dRadius)
{
    return BlurImage(pSrc, pDst, dRadius, 2);
}

bool CGaussBlur::GaussBlur8(const CHalvicImage8* pSrc, CHalvicImage8* pDst, double dRadius)
{
    return BlurImage(pSrc, pDst, dRadius, 1);
}

bool CGaussBlur::GaussBlurMask(const CChannel8* pSrc, CChannel8* pDst, double dRadius)
{
    if (!ValidEntry(pSrc, pDst, dRadius))
        return false;
    if (dRadius < COPY_RADIUS)
        return pDst->DuplicateFrom(pSrc);
    DecideRadiusAndScale(dRadius);
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    LimitScale(*this, W, H);
    // Masks report no progress: their callers nest them without a range.
    CAlgorithm* pSavedParent = m_pProgParent;
    const int nSavedStart = m_nProgStart, nSavedEnd = m_nProgEnd;
    SetProgressInfo(pSavedParent, 0, 0);
    m_nProgCur = 0;
    bool bOk = false;
    if (m_nScale < 2)
        bOk = pDst->Create(pSrc->m_nWidth, pSrc->m_nHeight) && BlurPass(pSrc->m_pBits, pDst->m_pBits, W, H, 1, 1);
    else
    {
        CChannel8 small, blurred;
        const int ws = std::max(1, W / m_nScale), hs = std::max(1, H / m_nScale);
        bOk = small.Create(ws, hs) && blurred.Create(ws, hs) && Shrink(pSrc->m_pBits, small.m_pBits, W, H, 1, 1) &&
              BlurPass(small.m_pBits, blurred.m_pBits, ws, hs, 1, 1);
        // The channel resampler serves destinations of 2..40000 samples a side; a thinner or larger mask comes
        // back through the images' own interpolation.
        if (bOk && W >= 2 && H >= 2 && W <= CHANNEL_RESAMPLE_MAX && H <= CHANNEL_RESAMPLE_MAX)
            bOk = ChannelFastResample(&blurred, pDst, W, H, 0, 0, -1, -1);
        else if (bOk)
            bOk = pDst->Create(pSrc->m_nWidth, pSrc->m_nHeight) &&
                  Enlarge(blurred.m_pBits, pDst->m_pBits, W, H, 1, 1);
    }
    SetProgressInfo(pSavedParent, nSavedStart, nSavedEnd);
    return bOk;
}

SCHEME_STEP_ALGORITHM(27, CGaussBlur);
