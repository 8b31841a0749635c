// The ellipse selection tool: the ellipse's box and outline, and its sub-sampled fill.
#include "Src/Trevix/Tools/Selection/RoundSelTool.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Adjust/PointStrips.h"

namespace
{
// The outline's points run round the ellipse at this angle step: a full turn over w + h + 2 points.
constexpr double TWO_PI = 3.14159265 * 2;
// A pixel's samples: offsets -1, 0 and +1 over the box's width (height) in the ellipse's unit coordinates, a third
// of a pixel apart on either axis.
constexpr int SAMPLES_PER_AXIS = 3;
constexpr int SAMPLES = SAMPLES_PER_AXIS * SAMPLES_PER_AXIS;
constexpr int FULL = 255;
} // namespace

void CRoundSelTool::UpdateRect(wxPoint pt, wxMouseEvent& evt)
{
    ClearPoints();
    CheckRatio(pt, evt);
    wxPoint ptCurrent = pt;
    if (pt == m_ptStart)
        m_rcEllipse = CRectI(m_ptStart.x, m_ptStart.y, 0, 0);
    else
    {
        m_rcEllipse = DragRect(pt);
        const int w = m_rcEllipse.width, h = m_rcEllipse.height;
        if (w != 0 && h != 0)
        {
            const int n = w + h + 2;
            for (int i = 0; i < n; ++i)
            {
                const double a = i * TWO_PI / n;
                AppendPoint(wxPoint(int(m_rcEllipse.x + (std::cos(a) + 1) * w / 2 + 0.5),
                                    int(m_rcEllipse.y + (std::sin(a) + 1) * h / 2 + 0.5)));
            }
            ptCurrent = m_rgPoints.front();
        }
    }
    SetCurrent(ptCurrent);
    SetRedrawFlag();
}

bool CRoundSelTool::BuildSelection(CChannel8* pOut)
{
    ClearPoints();
    SetRedrawFlag();
    if (m_rcEllipse.width < 1 || m_rcEllipse.height < 1)
        return false;
    if (!MakeCanvasPlane(pOut))
        return false;
    FillEllipse(m_rcEllipse, pOut);
    return true;
}

void CRoundSelTool::FillEllipse(const CRectI& rc, CChannel8* pOut)
{
    if (!pOut || !pOut->m_pBits || rc.width < 1 || rc.height < 1)
        return;
    const int x0 = std::max(rc.Left() - 1, 0), x1 = std::min(rc.Right() + 1, int(pOut->m_nWidth));
    const int y0 = std::max(rc.Top() - 1, 0), y1 = std::min(rc.Bottom() + 1, int(pOut->m_nHeight));
    if (x0 >= x1 || y0 >= y1)
        return;
    const double w = rc.width, h = rc.height;
    // u squared of every column's three samples, computed once: u = (x - left) * 2 / w - 1 + l / w.
    std::vector<double> rgUU(size_t(x1 - x0) * SAMPLES_PER_AXIS);
    for (int x = x0; x < x1; ++x)
        for (int l = -1; l <= 1; ++l)
        {
            const double u = (x - rc.Left()) * 2 / w - 1 + l / w;
            rgUU[size_t(x - x0) * SAMPLES_PER_AXIS + size_t(l + 1)] = u * u;
        }
    // The exact test is sqrt(u * u + v * v) <= 1. The square root is correctly rounded, so it holds exactly when the
    // sum is at most the next double above 1 (whose root rounds down to 1).
    const double dLimit = std::nextafter(1.0, 2.0);
    RunPointRows(x1 - x0, y1 - y0, [&](int nFrom, int nTo) {
        for (int r = nFrom; r < nTo; ++r)
        {
            const int y = y0 + r;
            double rgVV[SAMPLES_PER_AXIS];
            for (int k = -1; k <= 1; ++k)
            {
                const double v = (y - rc.Top()) * 2 / h - 1 + k / h;
                rgVV[k + 1] = v * v;
            }
            uint8_t* pRow = pOut->GetBuffer(x0, y);
            const double* pUU = rgUU.data();
            for (int x = 0; x < x1 - x0; ++x, pUU += SAMPLES_PER_AXIS)
            {
                int nCount = 0;
                for (double vv : rgVV)
                    for (int l = 0; l < SAMPLES_PER_AXIS; ++l)
                        nCount += pUU[l] + vv <= dLimit;
                pRow[x] = uint8_t(nCount * FULL / SAMPLES);
            }
        }
        return true;
    });
}
