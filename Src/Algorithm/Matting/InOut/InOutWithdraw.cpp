// In/out matting, withdrawals of colour estimates that lie too close to the other side's, which the pipeline does
// not call: by a nearby estimate of the other kind (ShrinkEdgeKnowns), by the feathered object coverage
// (AdjustForeByBack), by the local means near the estimated regions' edges (RemoveCloseColor) and by spreading from
// seed points (RemoveColorInEdge). Estimates are marked with alpha 1 while a sweep runs and cleared at its end.
#include "Src/Algorithm/Matting/InOut/InOutMatting.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Framework/PlaneSize.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"
#include "Src/Algorithm/Matting/PixelMask/PixelDistance.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace
{
constexpr uint8_t ESTIMATE_PRESENT = 255;
constexpr uint8_t ESTIMATE_MARKED = 1;

// ShrinkEdgeKnowns: window radius = long side / this; an object estimate goes within the first distance of a
// background estimate, a background estimate within the second of an object estimate.
constexpr int SHRINK_REACH_DIVISOR = 500;
constexpr double SHRINK_FORE_DISTANCE = 120;
constexpr double SHRINK_BACK_DISTANCE = 128;

// AdjustForeByBack: feather radius = long side / this; the threshold reaches this at full strength.
constexpr double ADJUST_FEATHER_DIVISOR = 90;
constexpr double ADJUST_MAX_THRESHOLD = 200;

// RemoveCloseColor: window radius = long side / this; backgrounds within this of mid-grey withdraw nothing, and
// the factor grows by one per this many grey levels beyond.
constexpr double CLOSE_REACH_DIVISOR = 100;
constexpr int CLOSE_GREY_DEAD_BAND = 64;
constexpr double CLOSE_GREY_SCALE = 40;
constexpr int MID_GREY = 128;

// RemoveColorInEdge: a neighbour's estimate follows the seed when it lies this close to the photo's colour where
// it is reached from, and this close to the seed's colour.
constexpr double EDGE_PHOTO_DISTANCE = 12;
constexpr double EDGE_SEED_DISTANCE = 24;

bool IsPresent(const CPixel8& px) { return px.a == ESTIMATE_PRESENT; }

// Clears every estimate marked during the sweep to fill.
void ClearMarked(CHalvicImage8& img, CPixel8 fill)
{
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        if (img.m_pBits[i].a == ESTIMATE_MARKED)
            img.m_pBits[i] = fill;
}

// Present estimates of one column or window of RemoveCloseColor: counts and colour sums of each kind.
struct ESTIMATE_SUMS
{
    int64_t nFore = 0, nForeR = 0, nForeG = 0, nForeB = 0;
    int64_t nBack = 0, nBackR = 0, nBackG = 0, nBackB = 0;

    void AddFore(const CPixel8& px, int nSign)
    {
        nFore += nSign;
        nForeR += nSign * px.r;
        nForeG += nSign * px.g;
        nForeB += nSign * px.b;
    }
    void AddBack(const CPixel8& px, int nSign)
    {
        nBack += nSign;
        nBackR += nSign * px.r;
        nBackG += nSign * px.g;
        nBackB += nSign * px.b;
    }
    // Adds (nSign 1) or removes (-1) the present estimates of one pixel.
    void AddPixel(const CPixel8& f, const CPixel8& b, int nSign)
    {
        if (IsPresent(f))
            AddFore(f, nSign);
        if (IsPresent(b))
            AddBack(b, nSign);
    }
    void Add(const ESTIMATE_SUMS& o, int nSign)
    {
        nFore += nSign * o.nFore;
        nForeR += nSign * o.nForeR;
        nForeG += nSign * o.nForeG;
        nForeB += nSign * o.nForeB;
        nBack += nSign * o.nBack;
        nBackR += nSign * o.nBackR;
        nBackG += nSign * o.nBackG;
        nBackB += nSign * o.nBackB;
    }
};
} // namespace

bool CInOutMatting::HasEstimateImages() const
{
    const auto fits = [this](const CHalvicImage8& img) { return img.m_pBits != nullptr && SameSize(img, m_chStatus); };
    return m_pSrcImage != nullptr && m_chStatus.m_pBits != nullptr && m_pSrcImage->m_pBits != nullptr &&
           SameSize(*m_pSrcImage, m_chStatus) && fits(m_imgFore) && fits(m_imgBack);
}

bool CInOutMatting::ShrinkEdgeKnowns()
{
    if (!HasEstimateImages())
        return false;
    const int w = static_cast<int>(m_imgFore.m_nWidth);
    const int h = static_cast<int>(m_imgFore.m_nHeight);
    const int r = std::max(w, h) / SHRINK_REACH_DIVISOR;

    // True when a pixel of the window around (x, y) holds an estimate of pOther (any nonzero alpha: a marked one
    // still counts) within dLimit of px.
    const auto nearOther = [&](int x, int y, const CHalvicImage8& other, CPixel8 px, double dLimit)
    {
        const int y0 = std::max(0, y - r), y1 = std::min(h - 1, y + r);
        const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
        for (int yy = y0; yy <= y1; yy++)
        {
            const CPixel8* pRow = other.GetBuffer(0, yy);
            for (int xx = x0; xx <= x1; xx++)
                if (pRow[xx].a != 0 && PixelDistance8(px, pRow[xx]) < dLimit)
                    return true;
        }
        return false;
    };

    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            if (m_chStatus.Get(x, y) != INOUT_STATUS_UNKNOWN)
                continue;
            CPixel8* pFore = m_imgFore.GetBuffer(x, y);
            CPixel8* pBack = m_imgBack.GetBuffer(x, y);
            if (IsPresent(*pFore))
            {
                if (nearOther(x, y, m_imgBack, *pFore, SHRINK_FORE_DISTANCE))
                    pFore->a = ESTIMATE_MARKED;
            }
            else if (IsPresent(*pBack))
            {
                if (nearOther(x, y, m_imgFore, *pBack, SHRINK_BACK_DISTANCE))
                    pBack->a = ESTIMATE_MARKED;
            }
        }
    ClearMarked(m_imgFore, CPixel8());
    ClearMarked(m_imgBack, CPixel8());
    return true;
}

void CInOutMatting::AdjustForeByBack()
{
    if (!HasEstimateImages())
        return;
    const uint32_t w = m_imgFore.m_nWidth;
    const uint32_t h = m_imgFore.m_nHeight;
    CChannel8 chCover;
    CChannel8 chFeathered;
    CChannelOP op;
    if (!chCover.DuplicateFrom(&m_imgFore, 3) ||
        !op.Feather(&chCover, &chFeathered, std::max(w, h) / ADJUST_FEATHER_DIVISOR) ||
        chFeathered.m_pBits == nullptr)
        return;

    for (uint32_t i = 0; i < m_imgFore.m_nTotalPixel; i++)
    {
        const uint8_t a2 = chFeathered.m_pBits[i];
        CPixel8& F = m_imgFore.m_pBits[i];
        if (m_chStatus.m_pBits[i] != INOUT_STATUS_UNKNOWN || F.a == 0 || a2 == 255)
            continue;
        CPixel8& B = m_imgBack.m_pBits[i];
        // Stronger toward the object's outer side (low coverage) and against very dark or light backgrounds; an
        // empty background estimate reads as black, fully dark.
        const double c = std::pow(std::abs(B.GetGray2() - MID_GREY) / double(MID_GREY), 4);
        const int e = std::min(255, 2 * (255 - a2));
        const int T = static_cast<int>(c * ADJUST_MAX_THRESHOLD * e / 255);
        if (PixelDistance8(F, B) < T)
        {
            F = CPixel8();
            B = CPixel8();
        }
    }
}

void CInOutMatting::RemoveCloseColor()
{
    if (!HasEstimateImages())
        return;
    const int w = static_cast<int>(m_imgFore.m_nWidth);
    const int h = static_cast<int>(m_imgFore.m_nHeight);
    const int r = static_cast<int>(std::max(w, h) / CLOSE_REACH_DIVISOR);

    // Edge pixels of the estimated regions, then every pixel within the square of radius r around one.
    CChannel8 chEdge;
    if (!chEdge.Create(w, h))
        return;
    std::fill(chEdge.m_pBits, chEdge.m_pBits + chEdge.m_nbyteSize, 0);
    const auto touchesEmpty = [w](const CPixel8* pCentre)
    {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if ((dx != 0 || dy != 0) && pCentre[dy * w + dx].a == 0)
                    return true;
        return false;
    };
    for (int y = 1; y < h - 1; y++)
        for (int x = 1; x < w - 1; x++)
        {
            if (m_chStatus.Get(x, y) != INOUT_STATUS_UNKNOWN)
                continue;
            const CPixel8* pFore = m_imgFore.GetBuffer(x, y);
            const CPixel8* pBack = m_imgBack.GetBuffer(x, y);
            if (IsPresent(*pFore) ? touchesEmpty(pFore) : IsPresent(*pBack) && touchesEmpty(pBack))
                chEdge.Set(x, y, 255);
        }
    CChannel8 chMarked;
    CChannelOP op;
    if (!op.QuickExpand(&chEdge, &chMarked, r) || chMarked.m_pBits == nullptr)
        return;
    chEdge.Free();

    std::vector<ESTIMATE_SUMS> rgColumns;
    try
    {
        rgColumns.resize(w);
    }
    catch (const std::bad_alloc&)
    {
        return;
    }
    // Column sums over the rows of the current window; a pixel's state changes only while it is the centre, and
    // the sums change with it, so they always count the estimates present at that moment.
    const auto addRow = [&](int y, int nSign)
    {
        const CPixel8* pF = m_imgFore.GetBuffer(0, y);
        const CPixel8* pB = m_imgBack.GetBuffer(0, y);
        for (int x = 0; x < w; x++)
            rgColumns[x].AddPixel(pF[x], pB[x], nSign);
    };
    for (int y = 0; y <= std::min(h - 1, r); y++)
        addRow(y, 1);

    for (int y = 0; y < h; y++)
    {
        if (y > 0)
        {
            if (y + r < h)
                addRow(y + r, 1);
            if (y - r - 1 >= 0)
                addRow(y - r - 1, -1);
        }
        const uint8_t* pMarkRow = chMarked.GetBuffer(0, y);
        if (std::find_if(pMarkRow, pMarkRow + w, [](uint8_t v) { return v != 0; }) == pMarkRow + w)
            continue;
        ESTIMATE_SUMS win;
        for (int x = 0; x <= std::min(w - 1, r); x++)
            win.Add(rgColumns[x], 1);
        for (int x = 0; x < w; x++)
        {
            if (x > 0)
            {
                if (x + r < w)
                    win.Add(rgColumns[x + r], 1);
                if (x - r - 1 >= 0)
                    win.Add(rgColumns[x - r - 1], -1);
            }
            if (pMarkRow[x] == 0 || win.nFore == 0 || win.nBack == 0)
                continue;
            const CPixel8 Bm(static_cast<uint8_t>(win.nBackR / win.nBack), static_cast<uint8_t>(win.nBackG / win.nBack),
                             static_cast<uint8_t>(win.nBackB / win.nBack), ESTIMATE_PRESENT);
            // Only next to dark or light backgrounds: 0 while the mean background's grey lies in 64 .. 192.
            const double f = std::max(0, std::abs(Bm.GetGray2() - MID_GREY) - CLOSE_GREY_DEAD_BAND) / CLOSE_GREY_SCALE;
            if (f <= 0)
                continue;
            const CPixel8 Fm(static_cast<uint8_t>(win.nForeR / win.nFore), static_cast<uint8_t>(win.nForeG / win.nFore),
                             static_cast<uint8_t>(win.nForeB / win.nFore), ESTIMATE_PRESENT);
            const double dLimit = PixelDistance8(Fm, Bm) * f;
            CPixel8* pFore = m_imgFore.GetBuffer(x, y);
            CPixel8* pBack = m_imgBack.GetBuffer(x, y);
            if (IsPresent(*pFore))
            {
                if (PixelDistance8(*pFore, Bm) < dLimit)
                {
                    rgColumns[x].AddFore(*pFore, -1);
                    win.AddFore(*pFore, -1);
                    pFore->a = ESTIMATE_MARKED;
                }
            }
            else if (IsPresent(*pBack) && PixelDistance8(*pBack, Fm) < dLimit)
            {
                rgColumns[x].AddBack(*pBack, -1);
                win.AddBack(*pBack, -1);
                pBack->a = ESTIMATE_MARKED;
            }
        }
    }
    // A withdrawn object estimate keeps red colour bytes: empty, but recognisable in a dump.
    ClearMarked(m_imgFore, CPixel8(255, 0, 0, 0));
    ClearMarked(m_imgBack, CPixel8());
}

bool CInOutMatting::RemoveColorInEdge()
{
    if (!HasEstimateImages())
        return false;
    const int w = static_cast<int>(m_imgFore.m_nWidth);
    const int h = static_cast<int>(m_imgFore.m_nHeight);
    CChannel8 chDone;
    if (!chDone.Create(w, h))
        return false;
    std::fill(chDone.m_pBits, chDone.m_pBits + chDone.m_nbyteSize, 0);

    static constexpr int NEIGHBOURS[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}}; // left, above, right, below
    try
    {
        // By generations: the records appended while one generation runs form the next.
        while (!m_rgSepPoints.empty())
        {
            const size_t n = m_rgSepPoints.size();
            for (size_t i = 0; i < n; i++)
            {
                const SEP_POINT P = m_rgSepPoints[i];
                // Positions are the caller's; one outside the image is skipped rather than read.
                if (P.nSteps <= 0 || P.x < 0 || P.y < 0 || P.x >= w || P.y >= h || chDone.Get(P.x, P.y) != 0)
                    continue;
                CPixel8 S;
                CColorSpace::PixelToSRGB8(m_pSrcImage->GetBuffer(P.x, P.y), &S, 1);
                for (const auto& d : NEIGHBOURS)
                {
                    const int qx = P.x + d[0], qy = P.y + d[1];
                    if (qx < 0 || qy < 0 || qx >= w || qy >= h || m_chStatus.Get(qx, qy) != INOUT_STATUS_UNKNOWN)
                        continue;
                    for (CHalvicImage8* pImg : {&m_imgFore, &m_imgBack})
                    {
                        CPixel8* pEst = pImg->GetBuffer(qx, qy);
                        if (IsPresent(*pEst) && PixelDistance8(S, *pEst) < EDGE_PHOTO_DISTANCE &&
                            PixelDistance8(P.color, *pEst) < EDGE_SEED_DISTANCE)
                        {
                            pEst->a = ESTIMATE_MARKED;
                            m_rgSepPoints.emplace_back(qx, qy, P.color, static_cast<int16_t>(P.nSteps - 1));
                        }
                    }
                }
                *m_imgFore.GetBuffer(P.x, P.y) = CPixel8();
                *m_imgBack.GetBuffer(P.x, P.y) = CPixel8();
                chDone.Set(P.x, P.y, 1);
            }
            m_rgSepPoints.erase(m_rgSepPoints.begin(), m_rgSepPoints.begin() + static_cast<ptrdiff_t>(n));
        }
    }
    catch (const std::bad_alloc&)
    {
        m_rgSepPoints.clear();
        return false;
    }
    return true;
}
