// Polygon rasteriser: even-odd scan conversion with 3 x 3 supersampling. The edges are sorted by the first pixel row
// they can reach; each strip of rows keeps the list of edges that reach its current row, so a row evaluates only
// those at its three sample rows. Within the span of the row's taking-part edges every crossing becomes, for each of
// the three sample columns, the first pixel whose sample lies at or right of it; sweeping these toggles left to
// right gives runs of one value, each written with memset (the same counts as testing every edge at every sample).
// Strips of rows run on the image core's strip runner: the helper pool when one is installed, else one after another.
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/StripRunner.h"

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
// Samples of a pixel: three columns times three rows.
constexpr int SAMPLE_ROWS = 3;
constexpr int SAMPLE_COLUMNS = 3;
// Rows a strip gets at least, and strips a helper thread gets, so that busy helpers balance out.
constexpr int MIN_STRIP_ROWS = 16;
constexpr int STRIPS_PER_THREAD = 4;
// A toggle packs its pixel column above the sample's index.
constexpr int TOGGLE_SAMPLE_BITS = 4;
constexpr uint64_t TOGGLE_SAMPLE_MASK = (1u << TOGGLE_SAMPLE_BITS) - 1;

// Ordinate of sample row n of pixel row y, and abscissa of sample column m of pixel column x.
double SamplePos(int nPixel, int nSample)
{
    return (nPixel - SAMPLE_STEP) + nSample * SAMPLE_STEP;
}

uint8_t ValueFor(int nInside)
{
    return static_cast<uint8_t>(nInside > 0 ? nInside * VALUE_STEP + VALUE_BASE : 0);
}

// A non-horizontal edge with the pixel rows whose sample rows it may cross (a row more on each side than it can).
struct EDGE
{
    LINE line;
    int nFirstRow = 0;
    int nLastRow = 0;
};

// Working lists of one strip, sized before any pixel is written so a strip cannot fail.
struct STRIP_LISTS
{
    std::vector<const EDGE*> rgReaching;         // edges whose row range holds the current row
    std::vector<double> rgCross[SAMPLE_ROWS];    // crossings of the taking-part edges, one list a sample row
    std::vector<uint64_t> rgToggles;             // (column << TOGGLE_SAMPLE_BITS) | sample index

    void Reserve(size_t nEdges)
    {
        rgReaching.reserve(nEdges);
        for (std::vector<double>& v : rgCross)
            v.reserve(nEdges);
        rgToggles.reserve(nEdges * SAMPLE_ROWS * SAMPLE_COLUMNS);
    }
};

// The first column x in (xAfter, xLast] whose sample column m lies at or right of dCross, given that the one of
// xAfter lies left of it and that of xLast does not.
int FirstColumnReaching(double dCross, int m, int xAfter, int xLast)
{
    const double dGuess = std::ceil(dCross + SAMPLE_STEP - m * SAMPLE_STEP);
    int x = static_cast<int>(std::min(static_cast<double>(xLast), std::max(static_cast<double>(xAfter + 1), dGuess)));
    while (x > xAfter + 1 && dCross <= SamplePos(x - 1, m))
        x--;
    while (dCross > SamplePos(x, m))
        x++;
    return x;
}

// Fills pixel row y from the edges that reach it.
void FillRow(int y, STRIP_LISTS& lists, uint8_t* pRow, int nWidth)
{
    bool bAny = false;
    double dLeft = 0, dRight = 0;
    for (std::vector<double>& v : lists.rgCross)
        v.clear();
    for (const EDGE* pEdge : lists.rgReaching)
    {
        const LINE& line = pEdge->line;
        double rgCross[SAMPLE_ROWS];
        bool bTakesPart = false;
        for (int n = 0; n < SAMPLE_ROWS; n++)
        {
            rgCross[n] = GetLineXPos(line, SamplePos(y, n));
            bTakesPart = bTakesPart || rgCross[n] < TAKE_PART_LIMIT;
        }
        if (!bTakesPart)
            continue;
        for (int n = 0; n < SAMPLE_ROWS; n++)
            lists.rgCross[n].push_back(rgCross[n]);
        // The span that can hold inside samples, from the edges' end points (truncated toward zero).
        const double dL = std::trunc(std::min(line.dTopX, line.dBottomX));
        const double dR = std::trunc(std::max(line.dTopX, line.dBottomX)) + 1;
        dLeft = bAny ? std::min(dLeft, dL) : dL;
        dRight = bAny ? std::max(dRight, dR) : dR;
        bAny = true;
    }
    const int xFrom = bAny ? static_cast<int>(std::max(0.0, dLeft)) : 0;
    const int xTo = bAny ? static_cast<int>(std::min(static_cast<double>(nWidth - 1), dRight)) : -1;
    if (xFrom > xTo)
    {
        std::memset(pRow, 0, static_cast<size_t>(nWidth));
        return;
    }
    std::memset(pRow, 0, static_cast<size_t>(xFrom));
    std::memset(pRow + xTo + 1, 0, static_cast<size_t>(nWidth - 1 - xTo));

    // Which samples are inside at xFrom (odd count of crossings at or left of them), and where that changes.
    unsigned nInsideBits = 0;
    lists.rgToggles.clear();
    for (int n = 0; n < SAMPLE_ROWS; n++)
        for (double dCross : lists.rgCross[n])
            for (int m = 0; m < SAMPLE_COLUMNS; m++)
            {
                const unsigned nSample = static_cast<unsigned>(n * SAMPLE_COLUMNS + m);
                if (dCross <= SamplePos(xFrom, m))
                    nInsideBits ^= 1u << nSample;
                else if (dCross <= SamplePos(xTo, m))
                    lists.rgToggles.push_back(
                        static_cast<uint64_t>(FirstColumnReaching(dCross, m, xFrom, xTo)) << TOGGLE_SAMPLE_BITS |
                        nSample);
            }
    std::sort(lists.rgToggles.begin(), lists.rgToggles.end());

    int x = xFrom;
    size_t i = 0;
    while (i < lists.rgToggles.size())
    {
        const int xNext = static_cast<int>(lists.rgToggles[i] >> TOGGLE_SAMPLE_BITS);
        std::memset(pRow + x, ValueFor(__builtin_popcount(nInsideBits)), static_cast<size_t>(xNext - x));
        for (; i < lists.rgToggles.size() && static_cast<int>(lists.rgToggles[i] >> TOGGLE_SAMPLE_BITS) == xNext; i++)
            nInsideBits ^= 1u << (lists.rgToggles[i] & TOGGLE_SAMPLE_MASK);
        x = xNext;
    }
    std::memset(pRow + x, ValueFor(__builtin_popcount(nInsideBits)), static_cast<size_t>(xTo + 1 - x));
}

// The rows of one strip, from the edges sorted by first row.
void FillStrip(int yFrom, int yTo, const std::vector<EDGE>& rgEdges, STRIP_LISTS& lists, CChannel8* pChannel)
{
    const int nWidth = static_cast<int>(pChannel->m_nWidth);
    lists.rgReaching.clear();
    size_t nNext = 0;
    for (; nNext < rgEdges.size() && rgEdges[nNext].nFirstRow <= yFrom; nNext++)
        if (rgEdges[nNext].nLastRow >= yFrom)
            lists.rgReaching.push_back(&rgEdges[nNext]);
    for (int y = yFrom; y < yTo; y++)
    {
        for (; nNext < rgEdges.size() && rgEdges[nNext].nFirstRow <= y; nNext++)
            lists.rgReaching.push_back(&rgEdges[nNext]);
        lists.rgReaching.erase(std::remove_if(lists.rgReaching.begin(), lists.rgReaching.end(),
                                              [y](const EDGE* pEdge) { return pEdge->nLastRow < y; }),
                               lists.rgReaching.end());
        FillRow(y, lists, pChannel->GetBuffer(0, y), nWidth);
    }
}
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
    const int nHeight = static_cast<int>(pChannel->m_nHeight);
    std::vector<EDGE> rgEdges;
    std::vector<int> rgStripFrom; // first row of each strip, and the height after the last
    std::vector<STRIP_LISTS> rgLists;
    try
    {
        // The edges that can cross a sample row of the channel: horizontal ones never cross any.
        rgEdges.reserve(static_cast<size_t>(nCount - 1));
        for (int k = 0; k + 1 < nCount; k++)
        {
            const CPointI& a = pPoints[k];
            const CPointI& b = pPoints[k + 1];
            if (a.y == b.y)
                continue;
            const CPointI& top = a.y < b.y ? a : b;
            const CPointI& bottom = a.y < b.y ? b : a;
            const int64_t nFirst = std::max<int64_t>(0, static_cast<int64_t>(top.y) - 1);
            const int64_t nLast = std::min<int64_t>(nHeight - 1, static_cast<int64_t>(bottom.y) + 1);
            if (nFirst > nLast)
                continue;
            EDGE edge;
            edge.line.dTopY = top.y;
            edge.line.dBottomY = bottom.y;
            edge.line.dTopX = top.x;
            edge.line.dBottomX = bottom.x;
            edge.nFirstRow = static_cast<int>(nFirst);
            edge.nLastRow = static_cast<int>(nLast);
            rgEdges.push_back(edge);
        }
        std::sort(rgEdges.begin(), rgEdges.end(),
                  [](const EDGE& a, const EDGE& b) { return a.nFirstRow < b.nFirstRow; });

        // Strips share out the rows the edges reach; the first and the last strip also clear the rows above and
        // below them.
        int yBandFrom = 0, yBandTo = 0;
        for (const EDGE& edge : rgEdges)
        {
            yBandFrom = &edge == &rgEdges.front() ? edge.nFirstRow : std::min(yBandFrom, edge.nFirstRow);
            yBandTo = &edge == &rgEdges.front() ? edge.nLastRow + 1 : std::max(yBandTo, edge.nLastRow + 1);
        }
        const int nBandRows = yBandTo - yBandFrom;
        const int nStrips = std::max(1, std::min(StripThreads() * STRIPS_PER_THREAD, nBandRows / MIN_STRIP_ROWS));
        rgStripFrom.resize(static_cast<size_t>(nStrips) + 1);
        for (int i = 0; i <= nStrips; i++)
            rgStripFrom[i] = yBandFrom + static_cast<int>(static_cast<int64_t>(nBandRows) * i / nStrips);
        rgStripFrom.front() = 0;
        rgStripFrom.back() = nHeight;

        // Each strip's lists sized for all the edges that reach any of its rows.
        std::vector<size_t> rgStripEdges(static_cast<size_t>(nStrips), 0);
        for (const EDGE& edge : rgEdges)
        {
            const auto itFirst = std::upper_bound(rgStripFrom.begin(), rgStripFrom.end() - 1, edge.nFirstRow) - 1;
            for (auto it = itFirst; it != rgStripFrom.end() - 1 && *it <= edge.nLastRow; ++it)
                rgStripEdges[static_cast<size_t>(it - rgStripFrom.begin())]++;
        }
        rgLists.resize(static_cast<size_t>(nStrips));
        for (int i = 0; i < nStrips; i++)
            rgLists[i].Reserve(rgStripEdges[i]);
    }
    catch (const std::exception&)
    {
        return false;
    }

    // A strip allocates nothing, so every strip completes; one that the runner skipped (an aborted job, a runner
    // that could not start) runs here afterwards, so the whole plane is always written. Strip i is "row" i.
    RunEveryRowBand(static_cast<int>(rgLists.size()), 1, [&](int i, int) {
        FillStrip(rgStripFrom[i], rgStripFrom[i + 1], rgEdges, rgLists[i], pChannel);
        return true;
    });
    return true;
}
