// Polygon rasteriser: even-odd scan conversion with 3 x 3 supersampling. Each pixel row evaluates every edge at its
// three sample rows; the crossings of one sample row are sorted once, so walking the row left to right counts each
// crossing once as the sample columns pass it (the same counts as testing every edge at every sample).
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"

#include "Lib/ImageCore/Channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

namespace
{
// The sample offset: the double 0.33, not one third.
constexpr double SAMPLE_STEP = 0.33;
// Crossings at or beyond this abscissa do not make an edge take part in a row.
constexpr double TAKE_PART_LIMIT = 100000.0;
// Mask value for c inside samples: c * 28 + 3, 0 for none.
constexpr int VALUE_STEP = 28;
constexpr int VALUE_BASE = 3;
} // namespace

double GetLineXPos(const LINE& line, double y)
{
    if (line.dBottomY == line.dTopY || y < line.dTopY || y >= line.dBottomY)
        return POLYGON_NO_CROSSING;
    return line.dTopX + (line.dBottomX - line.dTopX) * (y - line.dTopY) / (line.dBottomY - line.dTopY);
}

bool PolygonSelection(const CPointI* pPoints, int nCount, CChannel8* pChannel)
{
    if (pPoints == nullptr || nCount < 4 || pChannel == nullptr || pChannel->m_pBits == nullptr)
        return false;
    if (pPoints[0] != pPoints[nCount - 1])
        return false;
    try
    {
        std::vector<LINE> rgLines(static_cast<size_t>(nCount - 1));
        for (int k = 0; k + 1 < nCount; k++)
        {
            const CPointI& a = pPoints[k];
            const CPointI& b = pPoints[k + 1];
            const CPointI& top = a.y < b.y ? a : b;
            const CPointI& bottom = a.y < b.y ? b : a;
            LINE& line = rgLines[k];
            line.dTopY = top.y;
            line.dBottomY = bottom.y;
            line.dTopX = top.x;
            line.dBottomX = bottom.x;
        }
        std::vector<const LINE*> rgActive;
        rgActive.reserve(rgLines.size());
        std::vector<double> rgCross[3];
        for (std::vector<double>& v : rgCross)
            v.reserve(rgLines.size());

        const int nWidth = static_cast<int>(pChannel->m_nWidth);
        const int nHeight = static_cast<int>(pChannel->m_nHeight);
        std::memset(pChannel->m_pBits, 0, pChannel->m_nbyteSize);
        for (int y = 0; y < nHeight; y++)
        {
            rgActive.clear();
            for (LINE& line : rgLines)
            {
                bool bTakesPart = false;
                for (int n = 0; n < 3; n++)
                {
                    line.rgCross[n] = GetLineXPos(line, (y - SAMPLE_STEP) + n * SAMPLE_STEP);
                    line.rgCounted[n] = 0;
                    bTakesPart = bTakesPart || line.rgCross[n] < TAKE_PART_LIMIT;
                }
                if (bTakesPart)
                    rgActive.push_back(&line);
            }
            if (rgActive.empty())
                continue;

            // The span that can hold inside samples, from the edges' end points (truncated toward zero).
            double dLeft = 0, dRight = 0;
            for (size_t i = 0; i < rgActive.size(); i++)
            {
                const LINE& line = *rgActive[i];
                const double dL = std::trunc(std::min(line.dTopX, line.dBottomX));
                const double dR = std::trunc(std::max(line.dTopX, line.dBottomX)) + 1;
                dLeft = i == 0 ? dL : std::min(dLeft, dL);
                dRight = i == 0 ? dR : std::max(dRight, dR);
            }
            const int xFrom = static_cast<int>(std::max(0.0, dLeft));
            const int xTo = static_cast<int>(std::min(static_cast<double>(nWidth - 1), dRight));
            if (xFrom > xTo)
                continue;

            size_t rgNext[3] = {0, 0, 0}; // crossings counted so far on each sample row
            for (int n = 0; n < 3; n++)
            {
                rgCross[n].clear();
                for (const LINE* pLine : rgActive)
                    rgCross[n].push_back(pLine->rgCross[n]);
                std::sort(rgCross[n].begin(), rgCross[n].end());
            }
            uint8_t* pRow = pChannel->GetBuffer(0, y);
            for (int x = xFrom; x <= xTo; x++)
            {
                int nInside = 0;
                for (int m = 0; m < 3; m++)
                {
                    const double sx = (x - SAMPLE_STEP) + m * SAMPLE_STEP;
                    for (int n = 0; n < 3; n++)
                    {
                        const std::vector<double>& v = rgCross[n];
                        while (rgNext[n] < v.size() && v[rgNext[n]] <= sx)
                            rgNext[n]++;
                        nInside += static_cast<int>(rgNext[n] & 1);
                    }
                }
                pRow[x] = static_cast<uint8_t>(nInside > 0 ? nInside * VALUE_STEP + VALUE_BASE : 0);
            }
        }
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}
