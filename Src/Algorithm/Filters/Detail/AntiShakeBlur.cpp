// The kernel is estimated once on the worker (sample search at a sixth and at half the resolution, accumulation at
// full resolution); the strips then deblur 128-row blocks in panels of 128 x 128 that step by 96 columns. Every
// panel reads the block's luma as it came in, and neighbouring panels fade into each other across the 32 columns
// they share, so they join without a step. The division by the kernel's magnitude is done on the panel's cosine
// coefficients, which mirror the panel at its edges: a periodic transform would wrap each edge's content round to
// the opposite one and ring it across the panel (seams where panels meet, a checker in flat sky). Strips and panels
// only read the kernel's gains.
#include "Src/Algorithm/Filters/Detail/AntiShakeBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Resize/ImageSize.h"

static_assert(sizeof(CAntiShakeBlur::_PARAM_) == 12, "the anti-shake record is 12 bytes");

namespace
{
constexpr int SIXTH = 6;
constexpr int HALF = 2;
// The sample search: a 3 x 3 neighbourhood must span at least mean * 80 / 512 + 10 levels, its centre must lie
// outside the middle quarter of that span with every neighbour, and at least 5 neighbours on the other side.
constexpr int CONTRAST_SLOPE = 80;
constexpr int CONTRAST_SLOPE_SHIFT = 512;
constexpr int CONTRAST_BASE = 10;
constexpr int MIN_OTHER_SIDE = 5;
// The refinement: a window of 12 x 12 half-resolution positions around the sample (6 before, 5 after), taps two
// pixels apart, a span of at least 80 levels and at least 3 neighbours on the other side of the middle.
constexpr int REFINE_BEFORE = 6;
constexpr int REFINE_AFTER = 5;
constexpr int TAP = 2;
constexpr int MIN_REFINE_SPAN = 80;
constexpr int MIN_REFINE_OTHER_SIDE = 3;
// The threshold that keeps KERNEL_KEEP values is found by halving at most this many times.
constexpr int THRESHOLD_TRIES = 33;
constexpr int KERNEL_HALF = CAntiShakeBlur::KERNEL_SIDE / 2;
// Where the kernel's first row and column go in the transform plane: its centre lands on the plane's centre.
constexpr int KERNEL_OFFSET = CAntiShakeBlur::PANEL / 2 - KERNEL_HALF;
constexpr int PANEL_VALUES = CAntiShakeBlur::PANEL * CAntiShakeBlur::PANEL;

// The 8 neighbours of a 3 x 3 neighbourhood, nSpacing pixels apart, around (x, y) of the plane; no bounds check.
template <class FN>
void ForNeighbours(const CChannel8* pGrey, int x, int y, int nSpacing, FN fn)
{
    for (int dy = -nSpacing; dy <= nSpacing; dy += nSpacing)
        for (int dx = -nSpacing; dx <= nSpacing; dx += nSpacing)
            if (dx != 0 || dy != 0)
                fn(static_cast<int>(pGrey->Get(x + dx, y + dy)));
}

// A panel value back to an 8-bit level: rounded, clamped to 0..255 (a not-a-number gives 0).
inline int ToLevel(double v)
{
    if (!(v > 0.0))
        return 0;
    return std::min(255, static_cast<int>(v + 0.5));
}

// Weight of panel column c in the blend of overlapping panels: rising across the first 2 x PANEL_OVERLAP columns
// and falling across the last, so that the weights of two neighbouring panels add up to 1 where they overlap.
inline double PanelColumnWeight(int c)
{
    constexpr double dFade = 2.0 * CAntiShakeBlur::PANEL_OVERLAP;
    return std::min({1.0, (c + 0.5) / dFade, (CAntiShakeBlur::PANEL - c - 0.5) / dFade});
}

// Image column of panel column c: reflected at both edges without repeating the edge column. Stays inside the
// image for every panel of a photo at least MIN_WIDTH wide.
inline int ReflectColumn(int c, int nWidth)
{
    if (c < 0)
        return -c;
    if (c > nWidth - 1)
        return 2 * nWidth - c - 2;
    return c;
}
} // namespace

CAntiShakeBlur::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
    m_bLuma = 1;
}

CAntiShakeBlur::CAntiShakeBlur() = default;

CAntiShakeBlur::~CAntiShakeBlur()
{
    Free();
}

double CAntiShakeBlur::AbsComplex(const TRANSFORM_COMPLEX& c)
{
    return std::sqrt(c.real() * c.real() + c.imag() * c.imag());
}

void CAntiShakeBlur::Free()
{
    m_rgKernelSpectrum.clear();
    m_rgKernelSpectrum.shrink_to_fit();
    m_rgPanelGain.clear();
    m_rgPanelGain.shrink_to_fit();
}

double CAntiShakeBlur::PanelGain(const TRANSFORM_COMPLEX& k)
{
    const double dMagnitude = AbsComplex(k);
    return dMagnitude > MIN_KERNEL_MAGNITUDE ? 1.0 / dMagnitude : 1.0;
}

void CAntiShakeBlur::FindSamplePoints(const CChannel8* pGrey)
{
    m_rgSamples.clear();
    const int w = static_cast<int>(pGrey->m_nWidth), h = static_cast<int>(pGrey->m_nHeight);
    for (int row = 1; row < h - 1; ++row)
        for (int col = 1; col < w - 1; ++col)
        {
            const int p = pGrey->Get(col, row);
            int nMax = p, nMin = p, nSum = p;
            ForNeighbours(pGrey, col, row, 1, [&](int v) {
                nMax = std::max(nMax, v);
                nMin = std::min(nMin, v);
                nSum += v;
            });
            const int nMean = nSum / 9;
            if (nMax - nMin < nMean * CONTRAST_SLOPE / CONTRAST_SLOPE_SHIFT + CONTRAST_BASE)
                continue;
            const int c = (5 * nMin + 3 * nMax) / 8, d = (3 * nMin + 5 * nMax) / 8;
            if (p >= c && p <= d)
                continue;
            const bool bBright = p > d;
            bool bInside = false;
            int nOtherSide = 0;
            ForNeighbours(pGrey, col, row, 1, [&](int v) {
                if (v >= c && v <= d)
                    bInside = true;
                else if (bBright ? v < c : v > d)
                    ++nOtherSide;
            });
            if (bInside || nOtherSide < MIN_OTHER_SIDE)
                continue;
            m_rgSamples.push_back({col * SIXTH + SIXTH / 2, row * SIXTH + SIXTH / 2, static_cast<uint8_t>(bBright)});
        }
}

void CAntiShakeBlur::RefineSamples(const CChannel8* pGrey)
{
    const int w = static_cast<int>(pGrey->m_nWidth), h = static_cast<int>(pGrey->m_nHeight);
    // The border test is on the full-resolution photo, which is twice the plane (give or take a pixel).
    const int W = m_pSrcImage ? static_cast<int>(m_pSrcImage->m_nWidth) : HALF * w;
    const int H = m_pSrcImage ? static_cast<int>(m_pSrcImage->m_nHeight) : HALF * h;
    const size_t nFound = m_rgSamples.size();
    for (size_t n = 0; n < nFound; ++n)
    {
        const SAMPLE_POINT s = m_rgSamples[n];
        const int x0 = std::max(s.x / HALF - REFINE_BEFORE, TAP), x1 = std::min(s.x / HALF + REFINE_AFTER, w - 1 - TAP);
        const int y0 = std::max(s.y / HALF - REFINE_BEFORE, TAP), y1 = std::min(s.y / HALF + REFINE_AFTER, h - 1 - TAP);
        int nBestScore = 0, nBestCol = 0, nBestRow = 0;
        bool bBestBright = false;
        for (int row = y0; row <= y1; ++row)
            for (int col = x0; col <= x1; ++col)
            {
                const int p = pGrey->Get(col, row);
                int nMax = p, nMin = p;
                ForNeighbours(pGrey, col, row, TAP, [&](int v) {
                    nMax = std::max(nMax, v);
                    nMin = std::min(nMin, v);
                });
                if (nMax - nMin < MIN_REFINE_SPAN)
                    continue;
                const int nMid = (nMin + nMax) / 2;
                const bool bBright = p > nMid;
                int nOtherSide = 0;
                ForNeighbours(pGrey, col, row, TAP, [&](int v) {
                    if (bBright ? v < nMid : v >= nMid)
                        ++nOtherSide;
                });
                if (nOtherSide < MIN_REFINE_OTHER_SIDE)
                    nOtherSide = 0;
                const int nScore = nOtherSide * (nMax - nMin);
                if (nScore > nBestScore)
                {
                    nBestScore = nScore;
                    nBestCol = col;
                    nBestRow = row;
                    bBestBright = bBright;
                }
            }
        const int x = nBestCol * HALF + 1, y = nBestRow * HALF + 1;
        if (nBestScore > 0 && x > SAMPLE_BORDER && x < W - SAMPLE_BORDER && y > SAMPLE_BORDER && y < H - SAMPLE_BORDER)
            m_rgSamples.push_back({x, y, static_cast<uint8_t>(bBestBright)});
    }
    m_rgSamples.erase(m_rgSamples.begin(), m_rgSamples.begin() + static_cast<ptrdiff_t>(nFound));
}

bool CAntiShakeBlur::BuildMask(const CChannel8* pGrey)
{
    const int W = static_cast<int>(pGrey->m_nWidth), H = static_cast<int>(pGrey->m_nHeight);
    std::vector<double> rgA(static_cast<size_t>(KERNEL_SIDE) * KERNEL_SIDE, 0.0);
    for (const SAMPLE_POINT& s : m_rgSamples)
    {
        // The refinement keeps samples whose taps lie inside the photo; a sample placed by hand may not.
        if (s.x - KERNEL_HALF - TAP < 0 || s.x + KERNEL_HALF - 1 + TAP >= W || s.y - KERNEL_HALF - TAP < 0 ||
            s.y + KERNEL_HALF - 1 + TAP >= H)
            continue;
        for (int r = 0; r < KERNEL_SIDE; ++r)
            for (int c = 0; c < KERNEL_SIDE; ++c)
            {
                const int x = s.x - KERNEL_HALF + c, y = s.y - KERNEL_HALF + r;
                int nL = 8 * pGrey->Get(x, y);
                ForNeighbours(pGrey, x, y, TAP, [&](int v) { nL -= v; });
                if (!s.bBright)
                    nL = -nL;
                if (nL > 0)
                    rgA[static_cast<size_t>(r) * KERNEL_SIDE + c] += nL;
            }
    }
    if (!m_Kernel.Create(KERNEL_SIDE, KERNEL_SIDE))
        return false;
    const double M = *std::max_element(rgA.begin(), rgA.end());
    // No positive response anywhere: there is no kernel to divide by.
    if (!(M > 0.0))
        return false;
    double lo = 0.0, hi = M, t = 0.0;
    for (int nTry = 0; nTry < THRESHOLD_TRIES; ++nTry)
    {
        t = (lo + hi) / 2;
        const auto n = std::count_if(rgA.begin(), rgA.end(), [t](double a) { return a > t; });
        if (n == KERNEL_KEEP)
            break;
        if (n < KERNEL_KEEP)
            hi = t;
        else
            lo = t;
    }
    double S = 0.0;
    for (double& a : rgA)
    {
        a = a < t ? 0.0 : (a - t) / (M - t);
        S += a;
    }
    if (!(S > 0.0))
        return false;
    for (size_t n = 0; n < rgA.size(); ++n)
    {
        m_Kernel.m_pBits[n] = static_cast<uint8_t>(rgA[n] * 255);
        rgA[n] /= S;
    }
    if (!m_Transform.Create(PANEL_LOG2))
        return false;
    for (int y = 0; y < PANEL; ++y)
        std::fill_n(m_Transform.GetResultBuf(0, y), PANEL, 0.0);
    for (int r = 0; r < KERNEL_SIDE; ++r)
        std::copy_n(&rgA[static_cast<size_t>(r) * KERNEL_SIDE], KERNEL_SIDE,
                    m_Transform.GetResultBuf(KERNEL_OFFSET, KERNEL_OFFSET + r));
    Free();
    m_rgKernelSpectrum.resize(PANEL_VALUES);
    if (!m_Transform.FFT(m_rgKernelSpectrum.data()))
        return false;
    // The cosine coefficient (u, v) of a panel stands for the frequency of the spectrum's (u / 2, v / 2): the
    // kernel's spectrum on a plane of twice the side gives it exactly. Where the kernel sits does not change its
    // magnitude.
    CTransform wide;
    const int nWide = 2 * PANEL;
    if (!wide.Create(PANEL_LOG2 + 1))
        return false;
    for (int y = 0; y < nWide; ++y)
        std::fill_n(wide.GetResultBuf(0, y), nWide, 0.0);
    for (int r = 0; r < KERNEL_SIDE; ++r)
        std::copy_n(&rgA[static_cast<size_t>(r) * KERNEL_SIDE], KERNEL_SIDE, wide.GetResultBuf(0, r));
    std::vector<TRANSFORM_COMPLEX> rgWide(static_cast<size_t>(nWide) * nWide);
    if (!wide.FFT(rgWide.data()))
        return false;
    m_rgPanelGain.resize(PANEL_VALUES);
    for (int v = 0; v < PANEL; ++v)
        for (int u = 0; u < PANEL; ++u)
            m_rgPanelGain[static_cast<size_t>(v) * PANEL + u] = PanelGain(rgWide[static_cast<size_t>(v) * nWide + u]);
    return true;
}

bool CAntiShakeBlur::ProcessPanel(CTransform* pPanel) const
{
    if (m_rgPanelGain.size() != static_cast<size_t>(PANEL_VALUES) || !pPanel->Dct(true))
        return false;
    for (int v = 0; v < PANEL; ++v)
    {
        double* pRow = pPanel->GetResultBuf(0, v);
        const double* pGain = &m_rgPanelGain[static_cast<size_t>(v) * PANEL];
        for (int u = 0; u < PANEL; ++u)
            pRow[u] *= pGain[u];
    }
    return pPanel->Dct(false);
}

bool CAntiShakeBlur::DoAlgorithm()
{
    if (!CheckSourceAndDest())
        return false;
    const int W = static_cast<int>(m_pSrcImage->m_nWidth), H = static_cast<int>(m_pSrcImage->m_nHeight);
    if (W < MIN_WIDTH)
        return m_pDstImage->DuplicateFrom(m_pSrcImage);
    // A photo too small to be reduced has no sample to find.
    if (W / SIXTH < 1 || H / SIXTH < 1)
        return false;
    try
    {
        CImageSize sizer;
        CHalvicImage16 small;
        CChannel8 grey;
        sizer.SetProgressInfo(this, 0, 0); // the reductions report nothing of their own
        if (!sizer.AverageScaleDown(m_pSrcImage, &small, W / SIXTH, H / SIXTH))
            return false;
        SetProgress(3);
        if (!small.BuildGrayChannel(&grey))
            return false;
        FindSamplePoints(&grey);
        if (m_rgSamples.empty())
            return false;
        if (AssertAbort())
            return m_pDstImage->DuplicateFrom(m_pSrcImage);

        if (!sizer.AverageScaleDown(m_pSrcImage, &small, W / HALF, H / HALF) || !small.BuildGrayChannel(&grey))
            return false;
        RefineSamples(&grey);
        if (m_rgSamples.empty())
            return false;
        SetProgress(5);
        if (!m_pSrcImage->BuildGrayChannel(&grey))
            return false;
        small.Free();
        if (!BuildMask(&grey))
            return false;
        if (AssertAbort())
            return m_pDstImage->DuplicateFrom(m_pSrcImage);
    }
    catch (const std::exception&)
    {
        return false;
    }
    SetProgress(8);
    TempModifyProgressRange(8, 100);
    const bool bOk = SplitToTasks(PANEL_OVERLAP, PANEL) && RunTasks();
    RecoverPreviousProg();
    return bOk;
}

bool CAntiShakeBlur::DoProcess(ALGORITHM_TASK* pTask)
{
    CHalvicImage16* pSrc = pTask->pSrcBlock;
    CHalvicImage16* pDst = pTask->pDstBlock;
    const int W = static_cast<int>(pSrc->m_nWidth), nRows = static_cast<int>(pSrc->m_nHeight);
    if (nRows > PANEL || (pDst != pSrc && !pDst->DuplicateFrom(pSrc)))
        return false;
    if (W < MIN_WIDTH || AssertAbort())
        return true;
    CTransform plane;
    if (!plane.Create(PANEL_LOG2))
        return false;
    pDst->ToYUV();
    // The block's luma as it came in, in 8-bit sRGB: every panel reads this, never what a neighbour wrote.
    std::vector<uint8_t> rgLuma(static_cast<size_t>(W) * nRows);
    for (int k = 0; k < nRows; ++k)
    {
        const CPixel16* pRow = pDst->GetBuffer(0, k);
        for (int x = 0; x < W; ++x)
            rgLuma[static_cast<size_t>(k) * W + x] = g_sRGBTab[pRow[x].r];
    }
    // Panels overlap their neighbours by 2 x PANEL_OVERLAP columns and fade into each other across them: the sums
    // of their weighted results and of the weights, per column.
    std::vector<double> rgSum(static_cast<size_t>(W) * nRows, 0.0), rgWeight(static_cast<size_t>(W), 0.0);
    bool bOk = true;
    const int nPanels = (W + PANEL_STEP - 1) / PANEL_STEP;
    for (int i = 0; i < nPanels && bOk; ++i)
    {
        const int nLeft = PANEL_STEP * i - PANEL_OVERLAP;
        // A block shorter than a panel (the last strip, a low photo) repeats its last row below; only its own rows
        // are written back, so the bottom rows are deblurred too.
        for (int k = 0; k < PANEL; ++k)
        {
            const uint8_t* pRow = &rgLuma[static_cast<size_t>(std::min(k, nRows - 1)) * W];
            double* pOut = plane.GetResultBuf(0, k);
            for (int c = 0; c < PANEL; ++c)
                pOut[c] = pRow[ReflectColumn(nLeft + c, W)];
        }
        bOk = ProcessPanel(&plane);
        if (!bOk)
            break;
        const int cFirst = std::max(0, -nLeft), cEnd = std::min(PANEL, W - nLeft);
        for (int c = cFirst; c < cEnd; ++c)
            rgWeight[nLeft + c] += PanelColumnWeight(c);
        for (int k = 0; k < nRows; ++k)
        {
            double* pSum = &rgSum[static_cast<size_t>(k) * W];
            const double* pIn = plane.GetResultBuf(0, k);
            for (int c = cFirst; c < cEnd; ++c)
                pSum[nLeft + c] += PanelColumnWeight(c) * pIn[c];
        }
        if (AssertAbort())
            break;
    }
    // Columns no panel reached (after an abort) keep their luma.
    for (int k = 0; k < nRows && bOk; ++k)
    {
        CPixel16* pRow = pDst->GetBuffer(0, k);
        const double* pSum = &rgSum[static_cast<size_t>(k) * W];
        for (int x = 0; x < W; ++x)
            if (rgWeight[x] > 0.0)
                pRow[x].r = g_sRGB[ToLevel(pSum[x] / rgWeight[x])];
    }
    pDst->ToRGB();
    return bOk;
}
