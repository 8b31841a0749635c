// Mesh warp: every output pixel of a displaced cell fetches the source at its own position plus the bilinear blend of
// the cell's corner displacements; undisplaced cells are copied. All reads come from the unchanged source, so the
// result does not depend on the order of the rows, which run as bands of the helper pool. A run is short (its cost
// follows the displaced area) and every band is always done, so the destination is never left half-warped.
#include "Src/Algorithm/Geometry/MeshTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/Geometry/GeometryRows.h"
#include "Src/Algorithm/Geometry/WarpSampling.h"

namespace
{
// Source weights: 8 fractional bits a direction, each pass truncated.
constexpr uint32_t WEIGHT_ONE = 256;
constexpr int WEIGHT_BITS = 8;

using WarpDetail::U32X4;

// The mesh as the row kernel reads it.
struct MESH_VIEW
{
    const GRID_POINT* pGrid;
    int nCols;
    int nStep;
    const uint8_t* pDisplaced; // one flag a cell that meets the image, nCellCols a row
    int nCellCols;
};

// The source at (sx, sy): the four pixels around it blended with 8-bit weights, a pixel beyond the source reading as
// transparent black. Positions a pixel or more outside, and positions that are no number, give transparent black.
CPixel16 SampleSource(const CHalvicImage16& src, double sx, double sy)
{
    const int nW = int(src.m_nWidth), nH = int(src.m_nHeight);
    if (!(sx >= -1.0 && sy >= -1.0 && sx < double(nW) && sy < double(nH)))
        return CPixel16(0, 0, 0, 0);
    const double dFloorX = std::floor(sx), dFloorY = std::floor(sy);
    const int ix = int(dFloorX), iy = int(dFloorY);
    const uint32_t fx = uint32_t((sx - dFloorX) * WEIGHT_ONE), fy = uint32_t((sy - dFloorY) * WEIGHT_ONE);
    U32X4 p00, p10, p01, p11;
    if (ix >= 0 && iy >= 0 && ix + 1 < nW && iy + 1 < nH)
    {
        const CPixel16* p = src.GetBuffer(ix, iy);
        p00 = WarpDetail::Load(p);
        p10 = WarpDetail::Load(p + 1);
        p01 = WarpDetail::Load(p + nW);
        p11 = WarpDetail::Load(p + nW + 1);
    }
    else
    {
        auto at = [&](int x, int y) {
            const U32X4 zero = {0, 0, 0, 0};
            return x >= 0 && y >= 0 && x < nW && y < nH ? WarpDetail::Load(src.GetBuffer(x, y)) : zero;
        };
        p00 = at(ix, iy);
        p10 = at(ix + 1, iy);
        p01 = at(ix, iy + 1);
        p11 = at(ix + 1, iy + 1);
    }
    const U32X4 upper = (p00 * (WEIGHT_ONE - fx) + p10 * fx) >> WEIGHT_BITS;
    const U32X4 lower = (p01 * (WEIGHT_ONE - fx) + p11 * fx) >> WEIGHT_BITS;
    const U32X4 out = (upper * (WEIGHT_ONE - fy) + lower * fy) >> WEIGHT_BITS;
    return CPixel16(uint16_t(out[2]), uint16_t(out[1]), uint16_t(out[0]), uint16_t(out[3]));
}

// Pixels [xFrom, xTo) of row y, all in the cell whose top-left pixel is (x0, y0) and whose corner points are a (top
// left), b (top right), c (bottom left) and d (bottom right), at most ROW_CHUNK of them. The positions are worked out
// first, in a loop of plain arithmetic the compiler vectorises, then sampled.
constexpr int ROW_CHUNK = 256;
TREVIX_CLONES_AVX2 void WarpCellRow(const CHalvicImage16& src, CPixel16* pOut, int y, int xFrom, int xTo, int x0,
                                    int y0, int nStep, const GRID_POINT& a, const GRID_POINT& b, const GRID_POINT& c,
                                    const GRID_POINT& d)
{
    double rgX[ROW_CHUNK], rgY[ROW_CHUNK];
    const double s = nStep;
    const double v = y - y0, sv = nStep - (y - y0);
    const int n = xTo - xFrom;
    for (int k = 0; k < n; k++)
    {
        const int x = xFrom + k;
        const double u = x - x0, su = nStep - (x - x0);
        const double topX = (a.dx * su + b.dx * u) / s, bottomX = (c.dx * su + d.dx * u) / s;
        const double topY = (a.dy * su + b.dy * u) / s, bottomY = (c.dy * su + d.dy * u) / s;
        rgX[k] = x + (topX * sv + bottomX * v) / s;
        rgY[k] = y + (topY * sv + bottomY * v) / s;
    }
    for (int k = 0; k < n; k++)
        pOut[k] = SampleSource(src, rgX[k], rgY[k]);
}

// Pixels [xFrom, xTo) of row y into pOut (pixel xFrom first).
void WarpRow(const CHalvicImage16& src, const MESH_VIEW& mesh, int y, int xFrom, int xTo, CPixel16* pOut)
{
    const int s = mesh.nStep, r = y / s;
    for (int c = xFrom / s; c * int64_t(s) < xTo; c++)
    {
        const int nFrom = std::max(xFrom, c * s);
        const int nTo = int(std::min<int64_t>(xTo, (int64_t(c) + 1) * s));
        if (!mesh.pDisplaced[size_t(r) * mesh.nCellCols + c])
        {
            std::memcpy(static_cast<void*>(pOut + (nFrom - xFrom)), src.GetBuffer(nFrom, y),
                        size_t(nTo - nFrom) * sizeof(CPixel16));
            continue;
        }
        const GRID_POINT* pA = mesh.pGrid + size_t(r) * mesh.nCols + c;
        for (int x = nFrom; x < nTo; x += ROW_CHUNK)
            WarpCellRow(src, pOut + (x - xFrom), y, x, std::min(nTo, x + ROW_CHUNK), c * s, r * s, s, pA[0], pA[1],
                        pA[mesh.nCols], pA[mesh.nCols + 1]);
    }
}

bool IsZero(const GRID_POINT& p)
{
    return p.dx == 0.0 && p.dy == 0.0;
}
} // namespace

CMeshTransform::CMeshTransform() = default;

CMeshTransform::~CMeshTransform() = default;

bool CMeshTransform::SetMesh(const GRID_POINT* pPoints, int nStep, int nCols, int nRows)
{
    m_pGrid.clear();
    m_nStep = m_nCols = m_nRows = 0;
    if (pPoints == nullptr || nStep < 1 || nCols < 2 || nRows < 2)
        return false;
    try
    {
        m_pGrid.assign(pPoints, pPoints + size_t(nCols) * size_t(nRows));
    }
    catch (const std::exception&)
    {
        m_pGrid = std::vector<GRID_POINT>();
        return false;
    }
    m_nStep = nStep;
    m_nCols = nCols;
    m_nRows = nRows;
    return true;
}

bool CMeshTransform::DoAlgorithm()
{
    if (!CheckSourceAndDest() || m_pGrid.empty())
        return false;
    CHalvicImage16& src = *m_pSrcImage;
    CHalvicImage16& dst = *m_pDstImage;
    const int nW = int(src.m_nWidth), nH = int(src.m_nHeight), s = m_nStep;
    // The cells that meet the image; the mesh needs a point at each of their corners.
    const int nCellCols = int((int64_t(nW) + s - 1) / s), nCellRows = int((int64_t(nH) + s - 1) / s);
    if (m_nCols < nCellCols + 1 || m_nRows < nCellRows + 1)
        return false;
    try
    {
        std::vector<uint8_t> rgDisplaced(size_t(nCellCols) * nCellRows);
        int nLeft = nW, nTop = nH, nRight = 0, nBottom = 0; // pixels of the displaced cells
        for (int r = 0; r < nCellRows; r++)
            for (int c = 0; c < nCellCols; c++)
            {
                const GRID_POINT* p = m_pGrid.data() + size_t(r) * m_nCols + c;
                if (IsZero(p[0]) && IsZero(p[1]) && IsZero(p[m_nCols]) && IsZero(p[m_nCols + 1]))
                    continue;
                rgDisplaced[size_t(r) * nCellCols + c] = 1;
                nLeft = std::min(nLeft, c * s);
                nTop = std::min(nTop, r * s);
                nRight = int(std::max<int64_t>(nRight, std::min<int64_t>(nW, (int64_t(c) + 1) * s)));
                nBottom = int(std::max<int64_t>(nBottom, std::min<int64_t>(nH, (int64_t(r) + 1) * s)));
            }
        const MESH_VIEW mesh = {m_pGrid.data(), m_nCols, s, rgDisplaced.data(), nCellCols};
        auto render = [&](int x0, int y0, int nWidth, CHalvicImage16& out) {
            ForRowBands(int(out.m_nHeight), uint64_t(out.m_nTotalPixel), 1, [&](int nFrom, int nTo) {
                for (int i = nFrom; i < nTo; i++)
                    WarpRow(src, mesh, y0 + i, x0, x0 + nWidth, out.GetBuffer(0, i));
            });
        };
        if (&dst != &src)
        {
            if (dst.m_pBits == nullptr && !dst.Create(src.m_nWidth, src.m_nHeight))
                return false;
            render(0, 0, nW, dst);
            return true;
        }
        // In place: only the displaced cells change. They are rendered from the untouched picture into a work copy
        // of their bounding box, which then goes back.
        if (nRight <= nLeft || nBottom <= nTop)
            return true;
        CHalvicImage16 work;
        if (!work.Create(uint32_t(nRight - nLeft), uint32_t(nBottom - nTop)))
            return false;
        render(nLeft, nTop, nRight - nLeft, work);
        ForRowBands(int(work.m_nHeight), uint64_t(work.m_nTotalPixel), 1, [&](int nFrom, int nTo) {
            for (int i = nFrom; i < nTo; i++)
                std::memcpy(static_cast<void*>(src.GetBuffer(nLeft, nTop + i)), work.GetBuffer(0, i),
                            size_t(work.m_nWidth) * sizeof(CPixel16));
        });
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}
