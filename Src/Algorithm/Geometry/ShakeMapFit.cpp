// The shake map's fit and sampling: the affine map from the matched blocks (least-squares slopes along block rows
// and columns, then the mean offset), the ranking of the blocks against a map, and the bilinear read of a photo
// through a map.
#include "Src/Algorithm/Geometry/ShakeMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Lib/ImageCore/HalvicImageTemp.h"

namespace
{
// A grid row or column enters the fit only with more than this many nodes.
constexpr int MIN_LINE_NODES = 3;
// A node agrees with a map when its displacement lies within this share of the reference's long side.
constexpr double INLIER_SHARE = 6.0 / 1000.0;
// Chroma distance (|dU| + |dV|) two matching windows may have.
constexpr int UV_TOLERANCE = 16;
// Sampling weights: fractions of a pixel in 1/256.
constexpr int WEIGHT_ONE = 256;
constexpr int WEIGHT_SHIFT = 8;

// The centre of a node's block and where the match puts it in the photo.
struct NODE_POINTS
{
    double cx, cy, px, py;
};

NODE_POINTS PointsOf(const CShakeMap::MAP_NODE& node)
{
    const double cx = node.rect.x + node.rect.width / 2;
    const double cy = node.rect.y + node.rect.height / 2;
    return {cx, cy, cx + node.dx, cy + node.dy};
}

// Least-squares slopes of px and of py on t over the nodes of one grid line (t is cx along a row, cy along a
// column). False for fewer than MIN_LINE_NODES + 1 nodes or no spread in t.
bool LineSlopes(const CShakeMap::MAP_NODE* const* ppNodes, int nCount, int nStride, bool bAlongRow, int& nNodes,
                double& dSlopeX, double& dSlopeY)
{
    double st = 0, sx = 0, sy = 0;
    nNodes = 0;
    for (int i = 0; i < nCount; i++)
        if (const CShakeMap::MAP_NODE* p = ppNodes[static_cast<ptrdiff_t>(i) * nStride])
        {
            const NODE_POINTS pt = PointsOf(*p);
            st += bAlongRow ? pt.cx : pt.cy;
            sx += pt.px;
            sy += pt.py;
            nNodes++;
        }
    if (nNodes <= MIN_LINE_NODES)
        return false;
    const double mt = st / nNodes, mx = sx / nNodes, my = sy / nNodes;
    double vt = 0, cxt = 0, cyt = 0;
    for (int i = 0; i < nCount; i++)
        if (const CShakeMap::MAP_NODE* p = ppNodes[static_cast<ptrdiff_t>(i) * nStride])
        {
            const NODE_POINTS pt = PointsOf(*p);
            const double t = (bAlongRow ? pt.cx : pt.cy) - mt;
            vt += t * t;
            cxt += t * (pt.px - mx);
            cyt += t * (pt.py - my);
        }
    if (!(vt > 0))
        return false;
    dSlopeX = cxt / vt;
    dSlopeY = cyt / vt;
    return true;
}
} // namespace

bool CShakeMap::CaculateMatrix(int nCols, int nRows)
{
    const int nFit = std::min(m_nFitCount, static_cast<int>(m_rgNodes.size()));
    if (nCols < 1 || nRows < 1 || nFit < 1)
        return false;
    CHalvicImageTemp<const MAP_NODE*> grid;
    if (!grid.Create(static_cast<uint32_t>(nCols), static_cast<uint32_t>(nRows)))
        return false;
    std::fill(grid.m_pData, grid.m_pData + grid.m_nTotalPixel, nullptr);
    for (int i = 0; i < nFit; i++)
    {
        const MAP_NODE& node = m_rgNodes[i];
        if (node.nCol >= 0 && node.nCol < nCols && node.nRow >= 0 && node.nRow < nRows)
            grid.PutPixel(node.nCol, node.nRow, &node);
    }

    // a and d from the rows, b and e from the columns: each line's slopes weighted by its node count.
    double a = 0, d = 0, b = 0, e = 0;
    int nRowNodes = 0, nColNodes = 0;
    for (int row = 0; row < nRows; row++)
    {
        int nNodes = 0;
        double sx = 0, sy = 0;
        if (LineSlopes(grid.GetBuffer(0, row), nCols, 1, true, nNodes, sx, sy))
        {
            a += sx * nNodes;
            d += sy * nNodes;
            nRowNodes += nNodes;
        }
    }
    for (int col = 0; col < nCols; col++)
    {
        int nNodes = 0;
        double sx = 0, sy = 0;
        if (LineSlopes(grid.GetBuffer(col, 0), nRows, nCols, false, nNodes, sx, sy))
        {
            b += sx * nNodes;
            e += sy * nNodes;
            nColNodes += nNodes;
        }
    }
    if (nRowNodes == 0 || nColNodes == 0)
        return false;
    a /= nRowNodes;
    d /= nRowNodes;
    b /= nColNodes;
    e /= nColNodes;

    double c = 0, f = 0;
    for (int i = 0; i < nFit; i++)
    {
        const NODE_POINTS pt = PointsOf(m_rgNodes[i]);
        c += pt.px - a * pt.cx - b * pt.cy;
        f += pt.py - d * pt.cx - e * pt.cy;
    }
    SHAKE_MAP& map = m_map.m_Result;
    map.a = a;
    map.b = b;
    map.c = c / nFit;
    map.d = d;
    map.e = e;
    map.f = f / nFit;
    return true;
}

void CShakeMap::SelectNodeByMap(int nKeep)
{
    if (m_rgNodes.empty())
        return;
    const double dInlier = m_nRefLongSide * INLIER_SHARE;
    int nInliers = 0;
    for (MAP_NODE& node : m_rgNodes)
    {
        const NODE_POINTS pt = PointsOf(node);
        const double dErr = std::hypot(MapConvertX(pt.cx, pt.cy) - pt.px, MapConvertY(pt.cx, pt.cy) - pt.py);
        node.dResidual = dErr * (1 - node.dScore);
        if (dErr < dInlier)
            nInliers++;
    }
    // A stable order, so equal residuals keep the grid order and every run gives the same fit.
    std::stable_sort(m_rgNodes.begin(), m_rgNodes.end(), CompareNodeByError);
    m_map.m_Result.dQuality = double(nInliers) / m_rgNodes.size();
    m_nFitCount = nKeep != 0 ? nKeep : nInliers;
}

double CShakeMap::MapConvertX(double x, double y) const
{
    const SHAKE_MAP& m = m_map.m_Result;
    return m.a * x + m.b * y + m.c;
}

double CShakeMap::MapConvertY(double x, double y) const
{
    const SHAKE_MAP& m = m_map.m_Result;
    return m.d * x + m.e * y + m.f;
}

bool CShakeMap::GetPixelByMap(const CHalvicImage8* pImage, int x, int y, const SHAKE_MAP& map, CPixel8& pixel)
{
    if (pImage == nullptr || pImage->m_pBits == nullptr)
        return false;
    // Written as negated range tests, so a position that is not a number is outside too.
    const double X = map.a * x + map.b * y + map.c;
    if (!(X >= 0 && X < double(pImage->m_nWidth) - 1))
        return false;
    const double Y = map.d * x + map.e * y + map.f;
    if (!(Y >= 0 && Y < double(pImage->m_nHeight) - 1))
        return false;
    const int x0 = static_cast<int>(X);
    const int y0 = static_cast<int>(Y);
    const int fx = static_cast<int>((X - x0) * WEIGHT_ONE);
    const int fy = static_cast<int>((Y - y0) * WEIGHT_ONE);
    const CPixel8* p0 = pImage->GetBuffer(x0, y0);
    const CPixel8* p1 = p0 + pImage->m_nWidth;
    auto blend = [&](int i) {
        const uint8_t* q0 = reinterpret_cast<const uint8_t*>(p0);
        const uint8_t* q1 = reinterpret_cast<const uint8_t*>(p1);
        const int top = (q0[i] * (WEIGHT_ONE - fx) + q0[4 + i] * fx) >> WEIGHT_SHIFT;
        const int bottom = (q1[i] * (WEIGHT_ONE - fx) + q1[4 + i] * fx) >> WEIGHT_SHIFT;
        return static_cast<uint8_t>((top * (WEIGHT_ONE - fy) + bottom * fy) >> WEIGHT_SHIFT);
    };
    pixel.b = blend(0);
    pixel.g = blend(1);
    pixel.r = blend(2);
    pixel.a = 255;
    return true;
}

bool CShakeMap::UVMarch(int uRef, int vRef, int uCand, int vCand)
{
    return std::abs(uRef - uCand) + std::abs(vRef - vCand) <= UV_TOLERANCE;
}

bool CShakeMap::CompareNodeByError(const MAP_NODE& lhs, const MAP_NODE& rhs)
{
    return lhs.dResidual < rhs.dResidual;
}
