// Conjugate-gradient matting-Laplacian solver with grid reduction for large images.
#include "Src/Algorithm/Matting/Laplacian/LaplacianOptimizeV2.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Lib/ImageCore/TargetClones.h"

#include "Lib/ImageCore/Pixel/BlockMean.h"
#include "Src/Algorithm/Framework/PlaneSize.h"
#include "Src/Algorithm/Matting/Laplacian/LaplacianWeightRows.h"
#include "Src/Algorithm/Resize/ImageSize.h"

namespace
{
// Compared for equality, so any other mask value, even 254, counts as unknown.
constexpr uint8_t FIXED = 255;
// Stored entries of a row: full windows keep 0..12 (the rest by symmetry), single windows the 3x3 core.
constexpr int FULL_STRIDE = MattingLaplacian::CENTRE + 1;
// Raster order of the core inside the 5x5 window; slot 4 holds entry 12, the centre, which is why
// CORE_CENTRE is 4.
constexpr int CORE_ENTRIES[] = {6, 7, 8, 11, 12, 13, 16, 17, 18};
constexpr int CORE_STRIDE = 9;
constexpr int CORE_CENTRE = 4;
// Position of entry e (0..24) in a single-window row, -1 outside the core.
constexpr int CoreSlot(int e)
{
    // Entry 13 is row 2, column 3 of the window, giving (2 - 1) * 3 + 3 - 1 = 5, and
    // CORE_ENTRIES[5] is 13. Entry 9 lies in column 4 and gives -1.
    return e / 5 >= 1 && e / 5 <= 3 && e % 5 >= 1 && e % 5 <= 3 ? (e / 5 - 1) * 3 + e % 5 - 1 : -1;
}
constexpr int PROGRESS_STATS = 5;
constexpr int PROGRESS_WEIGHTS = 10;
// The solve's share of the bar, added on top of PROGRESS_WEIGHTS, so the two together reach 100.
constexpr int PROGRESS_SOLVE = 90;
// Pixels a million per square of the reduction factor.
constexpr uint64_t PIXELS_PER_SCALE_SQUARE = 1000000;
// Unknown values are kept within this range at every restart.
constexpr double RESTART_MAX = 65536.0;

// Reduced mask: a grid pixel is fixed only when every pixel of its block is fixed, so the constraints survive the
// reduction (a mean would turn a fixed 255 next to an unknown pixel into an unknown value, or keep half-unknown
// blocks fixed).
bool ReduceMaskByMinimum(const CChannel8* pSrc, CChannel8* pDst, int k)
{
    // The division truncates: at k = 3 a width of 2000 gives 666 grid columns, and the last two
    // source columns belong to no block.
    const uint32_t w = pSrc->m_nWidth / k, h = pSrc->m_nHeight / k;
    if (!pDst->Create(w, h))
        return false;
    for (uint32_t y = 0; y < h; ++y)
    {
        uint8_t* pOut = pDst->GetBuffer(0, static_cast<int>(y));
        // Starting from FIXED lets the minimum drop as soon as one pixel of the block is lower.
        std::fill_n(pOut, w, FIXED);
        for (int dy = 0; dy < k; ++dy)
        {
            const uint8_t* pRow = pSrc->GetBuffer(0, static_cast<int>(y * k + dy));
            for (uint32_t x = 0; x < w; ++x)
                for (int dx = 0; dx < k; ++dx)
                    pOut[x] = std::min(pOut[x], pRow[x * k + dx]);
        }
    }
    return true;
}

// y over rows [nFrom, nTo) of a w x h grid with full-window rows of FULL_STRIDE entries: y_i = the sum, entry by entry
// in raster order, of the weight times x at the neighbours inside the grid; entries past the centre come from the
// neighbour's row. Interior pixels go four at a time, each with its own running sum, so the sums overlap in time
// while each keeps its order.
TREVIX_CLONES_AVX2 void MultiplyRowsFull(const double* pW, const double* px, double* py, int w, int h, int nFrom,
                                         int nTo)
{
    constexpr int N = MattingLaplacian::NEIGHBOURS, C = MattingLaplacian::CENTRE;
    ptrdiff_t rgOff[N];
    // Distance in raster order from a pixel to its neighbour at entry e: entry 13 is +1, entry 17
    // is +w.
    for (int e = 0; e < N; ++e)
        rgOff[e] = static_cast<ptrdiff_t>(e / 5 - 2) * w + (e % 5 - 2);
    // Entry e of pixel i: its own row up to the centre, the mirrored entry of the neighbour past it.
    auto WeightAt = [&](ptrdiff_t i, int e) {
        // The right neighbour, entry 13, is not stored in the pixel's own row; it is entry 24 - 13
        // = 11 of that neighbour, the weight back to this pixel. The neighbour must exist, so
        // callers clip to the grid first or stay two pixels inside it.
        return e <= C ? pW[i * FULL_STRIDE + e] : pW[(i + rgOff[e]) * FULL_STRIDE + (N - 1 - e)];
    };
    auto Border = [&](int x, int y) {
        const ptrdiff_t i = static_cast<ptrdiff_t>(y) * w + x;
        double dSum = 0;
        for (int dy = -2; dy <= 2; ++dy)
        {
            const int ny = y + dy;
            if (ny < 0 || ny >= h)
                continue;
            // Clipping dx keeps the index from running into the adjacent row: at x = 1 the range
            // is -1..2.
            const int dxFrom = std::max(-2, -x), dxTo = std::min(2, w - 1 - x);
            for (int dx = dxFrom; dx <= dxTo; ++dx)
            {
                const int e = (dy + 2) * 5 + dx + 2;
                dSum += WeightAt(i, e) * px[i + rgOff[e]];
            }
        }
        py[i] = dSum;
    };
    for (int y = nFrom; y < nTo; ++y)
    {
        // The fast path needs two rows above and below. In very narrow grids the fixed Border
        // calls for the first and last two columns would overlap or, at w = 1, ask for column -1,
        // so the whole row takes the clipped path.
        if (y < 2 || y >= h - 2 || w < 5)
        {
            for (int x = 0; x < w; ++x)
                Border(x, y);
            continue;
        }
        Border(0, y);
        Border(1, y);
        int x = 2;
        // The last of the four pixels, x + 3, must still have two columns to its right. With w =
        // 12 the blocks start at 2 and 6, and columns 10 and 11 go to Border.
        for (; x + 4 <= w - 2; x += 4)
        {
            const ptrdiff_t i = static_cast<ptrdiff_t>(y) * w + x;
            double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            for (int e = 0; e < N; ++e)
            {
                const double* pX = px + i + rgOff[e];
                s0 += WeightAt(i, e) * pX[0];
                s1 += WeightAt(i + 1, e) * pX[1];
                s2 += WeightAt(i + 2, e) * pX[2];
                s3 += WeightAt(i + 3, e) * pX[3];
            }
            py[i] = s0;
            py[i + 1] = s1;
            py[i + 2] = s2;
            py[i + 3] = s3;
        }
        // At most three interior pixels remain after the blocks of four; they add their entries in
        // the same order.
        for (; x < w - 2; ++x)
        {
            const ptrdiff_t i = static_cast<ptrdiff_t>(y) * w + x;
            double dSum = 0;
            for (int e = 0; e < N; ++e)
                dSum += WeightAt(i, e) * px[i + rgOff[e]];
            py[i] = dSum;
        }
        Border(w - 2, y);
        Border(w - 1, y);
    }
}

// The same with single-window rows of their 3x3 core.
TREVIX_CLONES_AVX2 void MultiplyRowsCore(const double* pW, const double* px, double* py, int w, int h, int nFrom,
                                         int nTo)
{
    // All nine core weights are stored with the pixel itself, so unlike the full-window product
    // this one never looks into a neighbour's matrix row.
    for (int y = nFrom; y < nTo; ++y)
    {
        const bool bInnerRow = y >= 1 && y < h - 1;
        for (int x = 0; x < w; ++x)
        {
            const ptrdiff_t i = static_cast<ptrdiff_t>(y) * w + x;
            const double* pRow = pW + i * CORE_STRIDE;
            double dSum = 0;
            // Inside the outermost ring all nine neighbours exist and the loops need no clipping.
            if (bInnerRow && x >= 1 && x < w - 1)
            {
                for (int dy = -1; dy <= 1; ++dy)
                {
                    const double* pX = px + i + static_cast<ptrdiff_t>(dy) * w;
                    const double* pRowW = pRow + (dy + 1) * 3 + 1;
                    for (int dx = -1; dx <= 1; ++dx)
                        dSum += pRowW[dx] * pX[dx];
                }
            }
            else
            {
                for (int dy = -1; dy <= 1; ++dy)
                {
                    const int ny = y + dy;
                    if (ny < 0 || ny >= h)
                        continue;
                    const double* pX = px + static_cast<ptrdiff_t>(ny) * w;
                    const double* pRowW = pRow + (dy + 1) * 3 + 1;
                    const int dxFrom = std::max(-1, -x), dxTo = std::min(1, w - 1 - x);
                    for (int dx = dxFrom; dx <= dxTo; ++dx)
                        dSum += pRowW[dx] * pX[x + dx];
                }
            }
            py[i] = dSum;
        }
    }
}
} // namespace

bool ResizeMask(const CChannel16* pSrc, CChannel16* pDst, int k)
{
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || pDst == nullptr || k < 1)
        return false;
    // Rows and columns beyond the last whole block are left out, as in ReduceMaskByMinimum, so the
    // reduced alpha and the reduced mask agree in size.
    const uint32_t w = pSrc->m_nWidth / k, h = pSrc->m_nHeight / k;
    if (!pDst->Create(w, h))
        return false;
    try
    {
        BlockMeanReduce<uint16_t, 1>(pSrc->m_pBits, pSrc->m_nWidth, pSrc->m_nHeight, pDst->m_pBits, w, h,
                                     static_cast<uint32_t>(k));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

CLaplacianOptimizeV2::CLaplacianOptimizeV2() = default;

CLaplacianOptimizeV2::~CLaplacianOptimizeV2()
{
    Free();
}

int CLaplacianOptimizeV2::ScaleFor(uint64_t nPixels)
{
    if (nPixels <= MAX_GRID_PIXELS)
        return 1;
    uint64_t k = 2;
    // For 12 000 000 pixels, k = 2 covers 4 000 000 and k = 3 covers 9 000 000, so the result is
    // 4. A reduced grid therefore never exceeds 1 000 000 pixels, and the first image above the
    // limit, 4 000 001 pixels, already gets k = 3.
    while (k * k * PIXELS_PER_SCALE_SQUARE < nPixels)
        ++k;
    return static_cast<int>(k);
}

bool CLaplacianOptimizeV2::DoAlgorithm()
{
    if (!CopyParamRecord(m_param, m_pParam))
        return false;
    // Zero iterations succeed before any plane is looked at, even with mismatched sizes.
    if (m_param.nIterations <= 0)
        return true;
    const CChannel16* pAlpha = m_param.pchAlpha;
    const CChannel8* pMask = m_param.pchUnknown;
    const CHalvicImage16* pRef = m_param.pRefImg;
    if (pAlpha == nullptr || pAlpha->m_pBits == nullptr || pMask == nullptr || pMask->m_pBits == nullptr ||
        !SameSize(*pMask, *pAlpha))
        return false;
    // A null reference passes here and fails later, in CreateMatrixByGray.
    if (pRef != nullptr && (pRef->m_pBits == nullptr || !SameSize(*pRef, *pAlpha)))
        return false;
    // The order is fixed: the first call sets the grid size and the planes the matrix is built
    // from, and the last adds the constraint to the diagonal of the finished matrix. None of them
    // writes to the caller's alpha.
    if (!PrepareSmallCopy() || !CreateLaplacionMatrix() || !InitCGVectors())
        return false;
    return PerformCGIteractive();
}

bool CLaplacianOptimizeV2::PrepareSmallCopy()
{
    const CChannel16* pAlpha = m_param.pchAlpha;
    const uint32_t w = pAlpha->m_nWidth, h = pAlpha->m_nHeight;
    // At scale 1 this copy keeps pointing at the caller's planes; otherwise the pointers used by
    // the solve are redirected to the reduced members below.
    m_smallparam = m_param;
    m_nScale = ScaleFor(static_cast<uint64_t>(w) * h);
    if (m_nScale == 1)
    {
        m_dwVecSize = w * h;
        return true;
    }
    const int k = m_nScale;
    const uint32_t sw = w / k, sh = h / k;
    // A long, thin image can pass the pixel limit while its short side is less than k, which
    // leaves no grid to solve.
    if (sw == 0 || sh == 0)
        return false;
    if (m_param.pRefImg != nullptr)
    {
        CImageSize sizer;
        sizer.SetProgressInfo(this, 0, 0);
        if (!sizer.BilinearResize(m_param.pRefImg, &m_imgSmall, static_cast<int>(sw), static_cast<int>(sh)))
            return false;
        m_smallparam.pRefImg = &m_imgSmall;
    }
    if (m_param.pRefCh != nullptr)
    {
        if (!ResizeMask(m_param.pRefCh, &m_chRefSmall, k))
            return false;
        m_smallparam.pRefCh = &m_chRefSmall;
    }
    // The alpha takes the block mean and the mask the block minimum, so a fixed grid pixel
    // averages fixed alphas only. A block with even one unknown pixel is solved, and its mean
    // serves merely as a starting value.
    if (!ResizeMask(pAlpha, &m_chAlphaSmall, k) || !ReduceMaskByMinimum(m_param.pchUnknown, &m_chUnknownSmall, k))
        return false;
    m_smallparam.pchAlpha = &m_chAlphaSmall;
    m_smallparam.pchUnknown = &m_chUnknownSmall;
    m_dwVecSize = sw * sh;
    return true;
}

bool CLaplacianOptimizeV2::CreateLaplacionMatrix()
{
    // The matrix outlives a run, so that Weight can still read it; a repeated run has to release
    // the old one here.
    Free();
    m_nStride = m_smallparam.bSingleWindow ? CORE_STRIDE : FULL_STRIDE;
    // At the largest unreduced grid, full windows take 4 000 000 * 13 doubles, 416 MB; storing all
    // 25 entries would take 800 MB.
    m_pMatrix = new (std::nothrow) double[static_cast<size_t>(m_dwVecSize) * m_nStride];
    if (m_pMatrix == nullptr)
        return false;
    return m_smallparam.pRefImg != nullptr ? CreateMatrixByColor() : CreateMatrixByGray();
}

bool CLaplacianOptimizeV2::CreateMatrixByColor()
{
    const CHalvicImage16* pRef = m_smallparam.pRefImg;
    if (pRef == nullptr || m_pMatrix == nullptr || m_smallparam.pchUnknown->m_nbyteSize != pRef->m_nTotalPixel ||
        pRef->m_nTotalPixel != m_dwVecSize)
        return false;
    if (!m_chMean.Create(pRef->m_nWidth, pRef->m_nHeight) || !m_chSpread.Create(pRef->m_nWidth, pRef->m_nHeight))
        return false;
    // The statistics must be complete for the whole grid before any weights are computed, since a
    // strip's windows reach into rows of the strips next to it. That is why these are two phases
    // and not one.
    if (!RunPhase(PHASE::STATS))
        return false;
    SetProgress(PROGRESS_STATS);
    if (!RunPhase(PHASE::WEIGHTS))
        return false;
    SetProgress(PROGRESS_WEIGHTS);
    return true;
}

bool CLaplacianOptimizeV2::CreateMatrixByGray()
{
    return false;
}

// Computes the row afresh from the reference and the window statistics instead of reading
// m_pMatrix, so it gives all 25 entries whatever the stride, and needs the STATS phase to have
// run.
void CLaplacianOptimizeV2::GetLMatValue_Color(int x, int y, L_MAT* pOut, int /*nWidth*/, int /*nHeight*/) const
{
    MattingLaplacian::ComputeWeights(*m_smallparam.pRefImg, m_chMean, m_chSpread, x, y,
                                     m_smallparam.bSingleWindow != 0, pOut->w);
}

// Sets up the right-hand side, the starting solution and the constraint. It adds to the matrix in
// place, so it may run only once for each matrix built: a second call would put another 1000 on
// the diagonal of the fixed pixels.
bool CLaplacianOptimizeV2::InitCGVectors()
{
    if (!m_vr0.Create(m_dwVecSize, L"vr0") || !m_vTemp.Create(m_dwVecSize, L"vtemp") ||
        !m_vAp.Create(m_dwVecSize, L"vap") || !m_vp0.Create(m_dwVecSize, L"vp0") ||
        !m_vx0.Create(m_dwVecSize, L"vx0") || !m_vb.Create(m_dwVecSize, L"vb"))
        return false;
    const uint16_t* pAlpha = m_smallparam.pchAlpha->m_pBits;
    const uint8_t* pMask = m_smallparam.pchUnknown->m_pBits;
    m_nUnknown = 0;
    for (uint32_t i = 0; i < m_dwVecSize; ++i)
    {
        const double dAlpha = pAlpha[i];
        m_vx0.m_pValues[i] = dAlpha;
        if (pMask[i] == FIXED)
        {
            // A fixed pixel gets 1000 * alpha on the right and 1000 on the diagonal, so its
            // equation is dominated by x = alpha. An unknown pixel has 0 on the right and only its
            // Laplacian row.
            m_vr0.m_pValues[i] = FIXED_WEIGHT * dAlpha;
            m_pMatrix[static_cast<size_t>(i) * m_nStride + (m_nStride == CORE_STRIDE ? CORE_CENTRE : MattingLaplacian::CENTRE)] +=
                FIXED_WEIGHT;
        }
        else
        {
            m_vr0.m_pValues[i] = 0;
            ++m_nUnknown;
        }
        // m_vr0 serves as scratch space here; the solve overwrites it with the true residual,
        // while m_vb keeps the right-hand side.
        m_vb.m_pValues[i] = m_vr0.m_pValues[i];
    }
    m_dStep = 0;
    try
    {
        // One slot a row is enough for any split, because each strip reports under its first row.
        m_rgShare.assign(m_smallparam.pchUnknown->m_nHeight, 0.0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool CLaplacianOptimizeV2::PerformCGIteractive()
{
    // Besides saving the work, this keeps m_nUnknown from being a zero divisor in the convergence
    // test.
    if (m_nUnknown == 0)
        return true;
    const int N = m_param.nIterations;
    const uint32_t n = m_dwVecSize;
    const uint16_t* pAlpha0 = m_smallparam.pchAlpha->m_pBits;
    const uint8_t* pMask = m_smallparam.pchUnknown->m_pBits;
    double* x = m_vx0.m_pValues;
    double* r = m_vr0.m_pValues;
    double* p = m_vp0.m_pValues;
    const double* Ax = m_vTemp.m_pValues;
    const double* b = m_vb.m_pValues;

    bool bConverged = false;
    // t is the 1-based number of a round's first step. With N = 100 the rounds start at 1, 41 and
    // 81, and the last stops after step 100, having done 20.
    for (int t = 1; t < N + 1 && !bConverged; t += RESTART_STEPS)
    {
        // Restart from the clamped current solution with the fixed pixels back at their alpha.
        for (uint32_t i = 0; i < n; ++i)
            x[i] = pMask[i] == FIXED ? pAlpha0[i] : std::clamp(x[i], 0.0, RESTART_MAX);
        // A fresh product drops the rounding error that the step-by-step update of A x gathered in
        // the previous round, and it also accounts for the values just clamped or reset.
        CalculateVectorMulMatrix(&m_vx0, &m_vTemp);
        for (uint32_t i = 0; i < n; ++i)
        {
            // Residual and direction start at zero on fixed pixels, so the first step of a round
            // moves unknown pixels only.
            r[i] = pMask[i] == FIXED ? 0.0 : b[i] - Ax[i];
            p[i] = r[i];
        }
        double rr = m_vr0.DotProduct(&m_vr0);
        for (int l = 0; l < RESTART_STEPS && t + l < N + 1; ++l)
        {
            // At step 100 of 200 this reports 10 + 90 * 100 / 200 = 55. The abort return comes
            // before WriteBack, so a cancelled job leaves the alpha alone.
            if (ReportAndCheckAbort(PROGRESS_WEIGHTS + static_cast<int>(int64_t(PROGRESS_SOLVE) * (t + l) / N)))
                return false;
            const double q = CalculateVectorMulMatrixSelf(&m_vp0); // leaves A p in m_vAp
            // Written as a negation so that NaN ends the solve as well as zero or a negative
            // value. Either condition would make the step length or the next beta meaningless; x
            // keeps what the earlier steps reached.
            if (!(q > 0) || rr == 0)
            {
                bConverged = true;
                break;
            }
            m_dStep = rr / q;
            // A x is carried along with x, so the residual b - A x needs one matrix product a step.
            RunPhase(PHASE::UPDATE);
            const double rrNew = SumShares();
            // With 10 000 unknown pixels the solve stops once the squared residual falls below 900
            // 000 000, as sqrt(900 000 000 / 10 000) = 300.
            if (std::sqrt(rrNew / m_nUnknown) < m_dConvergedResidual)
            {
                bConverged = true;
                break;
            }
            // Beta needs both the old and the new squared residual, so rr is replaced only after
            // the direction has been updated.
            m_dBeta = rrNew / rr;
            RunPhase(PHASE::DIRECTION);
            rr = rrNew;
        }
    }
    // Reached on convergence and also when the iterations run out; the best estimate so far is
    // written in both cases.
    WriteBack();
    return true;
}

void CLaplacianOptimizeV2::WriteBack()
{
    CChannel16* pAlpha = m_param.pchAlpha;
    const CChannel8* pMask = m_param.pchUnknown;
    const double* x = m_vx0.m_pValues;
    if (m_nScale == 1)
    {
        // Fixed pixels keep the caller's exact alpha, although the solution may differ there
        // slightly because the constraint is soft. The cast truncates.
        for (uint32_t i = 0; i < m_dwVecSize; ++i)
            if (pMask->m_pBits[i] != FIXED)
                pAlpha->m_pBits[i] = static_cast<uint16_t>(std::clamp(x[i], 0.0, 65535.0));
        return;
    }
    // Bilinear enlargement of the grid, grid pixel centres at the centres of their blocks, into unknown pixels only.
    const int k = m_nScale;
    const int sw = static_cast<int>(m_chAlphaSmall.m_nWidth), sh = static_cast<int>(m_chAlphaSmall.m_nHeight);
    const int w = static_cast<int>(pAlpha->m_nWidth), h = static_cast<int>(pAlpha->m_nHeight);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* pRow = pMask->GetBuffer(0, y);
        uint16_t* pOut = pAlpha->GetBuffer(0, y);
        // At k = 3, row 4 is the middle of block 1 and gives 4.5 / 3 - 0.5 = 1.0; row 5 gives
        // 1.33, a third of the way to block 2. The clamp holds the rows before the first centre
        // and after the last one, leftover rows included, at the edge value.
        const double fy = std::clamp((y + 0.5) / k - 0.5, 0.0, static_cast<double>(sh - 1));
        const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, sh - 1);
        const double ty = fy - y0;
        for (int xx = 0; xx < w; ++xx)
        {
            // The full-size mask decides, not the reduced one, so a fixed pixel inside an unknown
            // block is still left alone.
            if (pRow[xx] == FIXED)
                continue;
            const double fx = std::clamp((xx + 0.5) / k - 0.5, 0.0, static_cast<double>(sw - 1));
            const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, sw - 1);
            const double tx = fx - x0;
            // The last steps ran without a clamp, so each grid value is limited before it is
            // blended; an overshoot would otherwise leak into its neighbours.
            auto at = [&](int gx, int gy) { return std::clamp(x[static_cast<size_t>(gy) * sw + gx], 0.0, 65535.0); };
            const double v = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) +
                             (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
            pOut[xx] = static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
        }
    }
}

void CLaplacianOptimizeV2::CalculateVectorMulMatrix(const CVector* x, CVector* y)
{
    // ProcessRows receives only a row range, so the operands travel through members. Input and
    // output must be different vectors, as strips read input rows that other strips are working
    // on.
    m_pMulIn = x;
    m_pMulOut = y;
    RunPhase(PHASE::MULTIPLY);
}

double CLaplacianOptimizeV2::CalculateVectorMulMatrixSelf(const CVector* p)
{
    // The MULTIPLY phase already sums input times output while it computes the product, so p' A p
    // costs no second pass over the vectors.
    CalculateVectorMulMatrix(p, &m_vAp);
    return SumShares();
}

double CLaplacianOptimizeV2::SumShares() const
{
    double dSum = 0;
    for (double d : m_rgShare)
        dSum += d;
    return dSum;
}

bool CLaplacianOptimizeV2::RunPhase(PHASE ePhase)
{
    // The phase must be set before the strips start, as it is what ProcessRows branches on.
    m_ePhase = ePhase;
    const CChannel8* pMask = m_smallparam.pchUnknown;
    // Strips write only the slot of their first row. Without this reset, shares of an earlier
    // phase or of another split would be added into the next sum.
    std::fill(m_rgShare.begin(), m_rgShare.end(), 0.0);
    // The work of a row counts its weights, so the matrix products of a mid-sized grid are split too.
    const uint64_t nWork = ePhase == PHASE::STATS ? 1 : (m_smallparam.bSingleWindow ? 9 : 25);
    return RunRowStrips(static_cast<int>(pMask->m_nHeight), static_cast<uint64_t>(pMask->m_nbyteSize) * nWork);
}

// Each strip writes only its own rows of the outputs and the share slot of its first row, so
// strips need no locking among themselves.
bool CLaplacianOptimizeV2::ProcessRows(int nFrom, int nTo)
{
    const CChannel8* pMask = m_smallparam.pchUnknown;
    const int w = static_cast<int>(pMask->m_nWidth), h = static_cast<int>(pMask->m_nHeight);
    switch (m_ePhase)
    {
    case PHASE::STATS:
        MattingLaplacian::BuildWindowStats(*m_smallparam.pRefImg, m_chMean, m_chSpread, nFrom, nTo);
        return true;
    case PHASE::WEIGHTS:
    {
        const bool bSingle = m_smallparam.bSingleWindow != 0;
        CLaplacianWeightRows rows(*m_smallparam.pRefImg, m_chMean, m_chSpread, bSingle);
        std::vector<double> rgRow;
        try
        {
            // The buffer belongs to the strip and holds one grid row with all 25 entries a pixel,
            // before they are cut down to the stored stride.
            rgRow.resize(static_cast<size_t>(w) * MattingLaplacian::NEIGHBOURS);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        for (int y = nFrom; y < nTo; ++y)
        {
            if (!rows.Row(y, nullptr, FIXED, rgRow.data()))
                return false;
            // Fixed pixels get a row too: the full-window product reads the entries past the
            // centre from neighbours, whatever their mask says.
            double* pOut = m_pMatrix + static_cast<size_t>(y) * w * m_nStride;
            for (int x = 0; x < w; ++x, pOut += m_nStride)
            {
                const double* pIn = rgRow.data() + static_cast<size_t>(x) * MattingLaplacian::NEIGHBOURS;
                if (bSingle)
                    for (int k = 0; k < CORE_STRIDE; ++k)
                        pOut[k] = pIn[CORE_ENTRIES[k]];
                else
                    std::copy(pIn, pIn + FULL_STRIDE, pOut);
            }
        }
        return true;
    }
    case PHASE::MULTIPLY:
    {
        if (m_nStride == CORE_STRIDE)
            MultiplyRowsCore(m_pMatrix, m_pMulIn->m_pValues, m_pMulOut->m_pValues, w, h, nFrom, nTo);
        else
            MultiplyRowsFull(m_pMatrix, m_pMulIn->m_pValues, m_pMulOut->m_pValues, w, h, nFrom, nTo);
        const double* pIn = m_pMulIn->m_pValues;
        const double* pOut = m_pMulOut->m_pValues;
        double dShare = 0;
        for (size_t i = static_cast<size_t>(nFrom) * w; i < static_cast<size_t>(nTo) * w; ++i)
            dShare += pIn[i] * pOut[i];
        // Strips start at different rows, so no two of them write the same slot.
        m_rgShare[nFrom] = dShare;
        return true;
    }
    case PHASE::UPDATE:
    {
        double* x = m_vx0.m_pValues;
        double* Ax = m_vTemp.m_pValues;
        double* r = m_vr0.m_pValues;
        const double* p = m_vp0.m_pValues;
        const double* Ap = m_vAp.m_pValues;
        const double* b = m_vb.m_pValues;
        const double dStep = m_dStep;
        double dShare = 0;
        for (size_t i = static_cast<size_t>(nFrom) * w; i < static_cast<size_t>(nTo) * w; ++i)
        {
            x[i] += dStep * p[i];
            Ax[i] += dStep * Ap[i];
            // Uses the A x updated on the line above; swapping the two would leave the residual
            // one step behind x.
            r[i] = b[i] - Ax[i];
            dShare += r[i] * r[i];
        }
        m_rgShare[nFrom] = dShare;
        return true;
    }
    case PHASE::DIRECTION:
    {
        double* p = m_vp0.m_pValues;
        const double* r = m_vr0.m_pValues;
        const double dBeta = m_dBeta;
        // Needs the residual of the UPDATE phase just finished and the old direction, which is
        // overwritten in place.
        for (size_t i = static_cast<size_t>(nFrom) * w; i < static_cast<size_t>(nTo) * w; ++i)
            p[i] = r[i] + dBeta * p[i];
        return true;
    }
    }
    return false;
}

double CLaplacianOptimizeV2::Weight(uint32_t i, int e) const
{
    const int w = static_cast<int>(m_smallparam.pchUnknown->m_nWidth);
    const int h = static_cast<int>(m_smallparam.pchUnknown->m_nHeight);
    // Turns entry e into grid coordinates: entry 14 is two columns to the right in the same row.
    const int x = static_cast<int>(i % w) + e % 5 - 2, y = static_cast<int>(i / w) + e / 5 - 2;
    if (m_pMatrix == nullptr || x < 0 || x >= w || y < 0 || y >= h)
        return 0.0;
    if (m_nStride == CORE_STRIDE)
    {
        const int k = CoreSlot(e);
        return k < 0 ? 0.0 : m_pMatrix[static_cast<size_t>(i) * CORE_STRIDE + k];
    }
    if (e <= MattingLaplacian::CENTRE)
        return m_pMatrix[static_cast<size_t>(i) * FULL_STRIDE + e];
    // For entry 14 this reads entry 10 of the pixel two columns to the right, its weight back to
    // pixel i.
    const size_t j = static_cast<size_t>(y) * w + x;
    return m_pMatrix[j * FULL_STRIDE + (MattingLaplacian::NEIGHBOURS - 1 - e)];
}

void CLaplacianOptimizeV2::Free()
{
    delete[] m_pMatrix;
    // Clearing the pointer allows repeated calls, and makes Weight return 0 once the matrix is
    // gone.
    m_pMatrix = nullptr;
}

bool CLaplacianOptimizeV2::DumpVector(const CVector* v, const wchar_t* pszPath, int nMode) const
{
    const CChannel16* pGrid = m_smallparam.pchAlpha;
    // The product is taken in 64 bits so that a wrapped value cannot match the vector's size by
    // chance.
    if (v == nullptr || pGrid == nullptr || pGrid->m_nWidth == 0 ||
        static_cast<uint64_t>(pGrid->m_nWidth) * pGrid->m_nHeight != v->m_nSize)
        return false;
    CHalvicImage8 img;
    if (!img.Create(pGrid->m_nWidth, pGrid->m_nHeight))
        return false;
    const double* pValues = v->Data();
    for (uint32_t i = 0; i < v->m_nSize; ++i)
    {
        const double d = pValues[i];
        uint8_t nGrey;
        // The alpha range maps onto grey levels: 65535 / 256 = 255.99 becomes 255 and 32768
        // becomes 128.
        if (nMode == 0)
            nGrey = static_cast<uint8_t>(std::clamp(d / 256.0, 0.0, 255.0));
        else
            nGrey = d > 0.001 ? 255 : (d < -0.001 ? 0 : 128);
        img.m_pBits[i] = CPixel8(nGrey, nGrey, nGrey, 255);
    }
    return img.SaveToFile(pszPath, false);
}
