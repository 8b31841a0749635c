// The band solve: the changed pixels' box grown by the band and the solver's reach, dilated, inverted and solved.
#include "Src/Mask/Tools/MaskBandSolve.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Matting/Laplacian/LaplasianMattingOptimize.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"
#include "Src/Dialogs/Framework/ProgDlg.h"

namespace
{
// The solver's mask value of a pixel it keeps.
constexpr uint8_t FIXED = 255;
// Each unknown pixel's weights from its own 3 x 3 window.
constexpr uint8_t SINGLE_WINDOW = 1;

// Unknown pixels (below FIXED) that no sweep can move are fixed. A sweep takes each unknown pixel to a weighted mean
// of its 3 x 3 window, so a pixel whose window is all at its own alpha keeps it exactly; a pixel moves in sweep k only
// within k - 1 pixels (across or down) of a pixel whose window is not flat at the start. Fixing the others changes no
// result and spares their weights and sweeps: the flat inside of a large change, as an outline leaves it, costs
// nothing. The count of unknown pixels left.
uint32_t FixUnmovable(const CChannel16& alpha, CChannel8& unknown, int nSweeps)
{
    const int w = static_cast<int>(alpha.m_nWidth), h = static_cast<int>(alpha.m_nHeight);
    const int nReach = std::max(nSweeps - 1, 0);
    // Per row: 1 where an unknown pixel's window is not flat, then grown by the reach in x. Rows are visited in
    // order, and each column keeps the last row (above) and the next row (below) holding a mark within the reach.
    std::vector<uint8_t> rgGrown(static_cast<size_t>(w) * h, 0);
    std::vector<uint8_t> rgMarks(static_cast<size_t>(w), 0);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* pMask = unknown.GetBuffer(0, y);
        const uint16_t* pUp = alpha.GetBuffer(0, std::max(y - 1, 0));
        const uint16_t* pRow = alpha.GetBuffer(0, y);
        const uint16_t* pDown = alpha.GetBuffer(0, std::min(y + 1, h - 1));
        for (int x = 0; x < w; ++x)
        {
            rgMarks[static_cast<size_t>(x)] = 0;
            if (pMask[x] == FIXED)
                continue;
            // Rows and columns past the plane's edge repeat the edge, which is never unlike the pixel's own row.
            const int l = std::max(x - 1, 0), r = std::min(x + 1, w - 1);
            const uint16_t a = pRow[x];
            bool bFlat = true;
            for (int nx = l; nx <= r && bFlat; ++nx)
                bFlat = pUp[nx] == a && pRow[nx] == a && pDown[nx] == a;
            rgMarks[static_cast<size_t>(x)] = bFlat ? 0 : 1;
        }
        uint8_t* pOut = rgGrown.data() + static_cast<size_t>(y) * w;
        int nLast = -nReach - 1; // the last marked column seen
        for (int x = 0; x < w; ++x)
        {
            if (rgMarks[static_cast<size_t>(x)])
                nLast = x;
            if (x - nLast <= nReach)
                pOut[x] = 1;
        }
        nLast = w + nReach + 1;
        for (int x = w - 1; x >= 0; --x)
        {
            if (rgMarks[static_cast<size_t>(x)])
                nLast = x;
            if (nLast - x <= nReach)
                pOut[x] = 1;
        }
    }
    // Then in y, a square: per column the nearest marked row above (downward pass) and below (upward pass).
    std::vector<int> rgLastAbove(static_cast<size_t>(w), -nReach - 1);
    std::vector<uint8_t> rgNear(rgGrown.size(), 0);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* pIn = rgGrown.data() + static_cast<size_t>(y) * w;
        uint8_t* pNear = rgNear.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
        {
            if (pIn[x])
                rgLastAbove[static_cast<size_t>(x)] = y;
            pNear[x] = y - rgLastAbove[static_cast<size_t>(x)] <= nReach;
        }
    }
    std::vector<int>& rgNextBelow = rgLastAbove;
    std::fill(rgNextBelow.begin(), rgNextBelow.end(), h + nReach + 1);
    uint32_t nLeft = 0;
    for (int y = h - 1; y >= 0; --y)
    {
        const uint8_t* pIn = rgGrown.data() + static_cast<size_t>(y) * w;
        const uint8_t* pNear = rgNear.data() + static_cast<size_t>(y) * w;
        uint8_t* pMask = unknown.GetBuffer(0, y);
        for (int x = 0; x < w; ++x)
        {
            if (pIn[x])
                rgNextBelow[static_cast<size_t>(x)] = y;
            if (pMask[x] == FIXED)
                continue;
            if (pNear[x] || rgNextBelow[static_cast<size_t>(x)] - y <= nReach)
                ++nLeft;
            else
                pMask[x] = FIXED;
        }
    }
    return nLeft;
}

// rc grown by n on every side, clipped to (0, 0, w, h).
CRectI GrowClipped(const CRectI& rc, int n, int w, int h)
{
    const int l = std::max(rc.x - n, 0);
    const int t = std::max(rc.y - n, 0);
    const int r = std::min(rc.Right() + n, w);
    const int b = std::min(rc.Bottom() + n, h);
    return r > l && b > t ? CRectI(l, t, r - l, b - t) : CRectI();
}
} // namespace

namespace MaskBandSolve
{
bool RunInProgressBox(CLaplasianMattingOptimize& solver, CLaplasianMattingOptimize::_PARAM_& param)
{
    return ProgressBox({solver, param}, Str("inprog"), nullptr);
}

CRectI BandRect(const CRectI& rcChanged, int w, int h)
{
    if (rcChanged.width <= 0 || rcChanged.height <= 0)
        return CRectI();
    return GrowClipped(rcChanged, BAND_RADIUS, w, h);
}

bool SolveBand(const CHalvicImage16& imgSource, CHalvicImage16& imgWork, const CChannel8& chChanged,
               const CRectI& rcChanged, const RUNNER& run)
{
    const int W = static_cast<int>(imgWork.m_nWidth);
    const int H = static_cast<int>(imgWork.m_nHeight);
    if (!imgWork.m_pBits || !imgSource.m_pBits || !chChanged.m_pBits || imgSource.m_nWidth != imgWork.m_nWidth ||
        imgSource.m_nHeight != imgWork.m_nHeight || chChanged.m_nWidth != imgWork.m_nWidth ||
        chChanged.m_nHeight != imgWork.m_nHeight || !run)
        return false;
    const CRectI rcChangedIn = GrowClipped(rcChanged, 0, W, H);
    if (rcChangedIn.width == 0)
        return false;
    // Every changed pixel lies in rcChanged, so the dilation is 0 beyond BAND_RADIUS of it; the box adds the
    // solver's reach, so the photo and the fixed alpha it reads around the band are those of the whole image.
    const CRectI rcBox = GrowClipped(rcChangedIn, BAND_RADIUS + SOLVER_MARGIN, W, H);
    const uint32_t bw = static_cast<uint32_t>(rcBox.width);
    const uint32_t bh = static_cast<uint32_t>(rcBox.height);

    CChannel8 chChangedBox, chUnknown;
    CChannel16 chAlpha;
    CHalvicImage16 imgRef;
    if (!chChangedBox.Create(bw, bh) || !chAlpha.Create(bw, bh) || !imgRef.Create(bw, bh))
        return false;
    for (int y = 0; y < rcBox.height; ++y)
    {
        std::copy_n(chChanged.GetBuffer(rcBox.x, rcBox.y + y), bw, chChangedBox.GetBuffer(0, y));
        std::copy_n(imgSource.GetBuffer(rcBox.x, rcBox.y + y), bw, imgRef.GetBuffer(0, y));
        const CPixel16* pWork = imgWork.GetBuffer(rcBox.x, rcBox.y + y);
        uint16_t* pAlpha = chAlpha.GetBuffer(0, y);
        for (uint32_t x = 0; x < bw; ++x)
            pAlpha[x] = pWork[x].a;
    }
    CChannelOP op;
    if (!op.Expand(&chChangedBox, &chUnknown, BAND_RADIUS) || !chUnknown.m_pBits)
        return false;
    chChangedBox.Free();
    // Near the change the dilation is above 0: those pixels are solved (below FIXED), the rest stay.
    bool bAnyUnknown = false;
    for (uint32_t i = 0; i < chUnknown.m_nbyteSize; ++i)
    {
        chUnknown.m_pBits[i] = static_cast<uint8_t>(FIXED - chUnknown.m_pBits[i]);
        bAnyUnknown = bAnyUnknown || chUnknown.m_pBits[i] != FIXED;
    }
    // A changed map without a changed pixel gives the solver nothing to solve: it fails, as the solver would.
    if (!bAnyUnknown)
        return false;
    uint32_t nUnknown = 0;
    try
    {
        nUnknown = FixUnmovable(chAlpha, chUnknown, SWEEPS);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Every pixel of the band is flat: the solve would give the alpha back as it is.
    if (nUnknown == 0)
        return true;

    CLaplasianMattingOptimize solver;
    CLaplasianMattingOptimize::_PARAM_ param;
    param.pRefImg = &imgRef;
    param.bSingleWindow = SINGLE_WINDOW;
    param.pchAlpha = &chAlpha;
    param.pchUnknown = &chUnknown;
    param.nIterations = SWEEPS;
    if (!run(solver, param))
        return false;
    for (int y = 0; y < rcBox.height; ++y)
    {
        CPixel16* pWork = imgWork.GetBuffer(rcBox.x, rcBox.y + y);
        const uint16_t* pAlpha = chAlpha.GetBuffer(0, y);
        for (uint32_t x = 0; x < bw; ++x)
            pWork[x].a = pAlpha[x];
    }
    return true;
}
} // namespace MaskBandSolve
