// In/out matting, colour expansion: the object likelihood from two colour-path distance maps, the colour hubs of the
// image blocks, the spreading of hub colours into the uncertain band, and the filling of the estimates still missing.
#include "Src/Algorithm/Matting/InOut/InOutMatting.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Matting/PixelMask/PixelDistance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{
constexpr int PROGRESS_LIKELIHOOD = 10;
constexpr int PROGRESS_HUBS = 20;

// Distance maps: not reached by the growth.
constexpr uint16_t DIST_UNREACHED = 65535;
// Pass limits 1 .. DIST_PASS_END - 1 of the colour-path growth.
constexpr int DIST_PASS_END = 250;

// Hub blocks: at least this side, else the long side divided into this many.
constexpr int HUB_MIN_CELL = 16;
constexpr int HUB_BLOCKS = 30;
// A background colour counts in the hubs when it (or a neighbouring word) covers 1 / HUB_RARE_DIVISOR of the
// background.
constexpr uint32_t HUB_RARE_DIVISOR = 2000;

// Likelihood gates of the hub expansion.
constexpr uint8_t GATE_SURE_FORE = 250;
constexpr uint8_t GATE_SURE_BACK = 2;
constexpr uint8_t GATE_DROP_FORE = 120;
constexpr uint8_t GATE_DROP_BACK = 136;
// Half side of the window in which object and background estimates meet.
constexpr int MEET_REACH = 3;

// Coarse-to-fine filling: the largest step, and the least weight sum that fills a pixel.
constexpr int FILL_FIRST_STEP = 32;
constexpr uint32_t FILL_MIN_WEIGHT = 8;

bool IsPresent(const CPixel8& px) { return px.a != 0; }
bool IsFilled(const CPixel8& px) { return px.a == 255; }

// The source in 8-bit levels, each component through g_sRGBTab on its own (the form the colour-path distance and
// the colour words use).
std::vector<CPixel8> LevelsOf(const CHalvicImage16* pSrc)
{
    std::vector<CPixel8> rg(pSrc->m_nTotalPixel);
    const CPixel16* p = pSrc->m_pBits;
    for (uint32_t i = 0; i < pSrc->m_nTotalPixel; i++)
        rg[i] = CPixel8(g_sRGBTab[p[i].r], g_sRGBTab[p[i].g], g_sRGBTab[p[i].b], 255);
    return rg;
}

// The source converted to 8-bit sRGB (change of primaries included) with alpha 255: the form the estimates take.
bool SRGBOf(const CHalvicImage16* pSrc, CHalvicImage8& img)
{
    if (!img.Create(pSrc->m_nWidth, pSrc->m_nHeight))
        return false;
    CColorSpace::PixelToSRGB8(pSrc->m_pBits, img.m_pBits, static_cast<int>(pSrc->m_nTotalPixel));
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        img.m_pBits[i].a = 255;
    return true;
}
} // namespace

bool CInOutMatting::ExpandColor()
{
    if (!CalculateDistancePosibilities(m_pSrcImage, &m_chStatus, &m_chLikelihood))
        return false;
    if (ReportAndCheckAbort(PROGRESS_LIKELIHOOD))
        return false;
    if (!BuildHubs())
        return false;
    ExpandByHubs();
    if (ReportAndCheckAbort(PROGRESS_HUBS))
        return false;
    ExpandRest(&m_imgBack);
    ExpandRest(&m_imgFore);
    return !AssertAbort();
}

// ---------------------------------------------------------------------------------------------------------------
// Likelihood

bool CInOutMatting::CalculateDistance(const CHalvicImage16* pSrc, const CChannel8* pStatus, uint8_t nValue,
                                      CChannel16* pOut)
{
    const int w = static_cast<int>(pStatus->m_nWidth);
    const int h = static_cast<int>(pStatus->m_nHeight);
    if (!pOut->Create(w, h))
        return false;
    const size_t n = static_cast<size_t>(w) * h;
    uint16_t* pDist = pOut->m_pBits;
    const uint8_t* pStat = pStatus->m_pBits;
    for (size_t i = 0; i < n; i++)
        pDist[i] = pStat[i] == nValue ? 0 : DIST_UNREACHED;

    try
    {
        const std::vector<CPixel8> rgLevels = LevelsOf(pSrc);
        // An interior pixel belongs to the frontier when it is reached and its left, right, lower or lower-right
        // neighbour is not (the upper one is not consulted).
        auto isFrontier = [&](size_t i) {
            return pDist[i] != DIST_UNREACHED &&
                   (pDist[i - 1] == DIST_UNREACHED || pDist[i + 1] == DIST_UNREACHED ||
                    pDist[i + w] == DIST_UNREACHED || pDist[i + w + 1] == DIST_UNREACHED);
        };
        auto isInterior = [&](size_t i) {
            const int x = static_cast<int>(i % w);
            const int y = static_cast<int>(i / w);
            return x >= 1 && x <= w - 2 && y >= 1 && y <= h - 2;
        };

        // The first pass scans the whole image. Later scans, after a pass that grew, need only look at the last
        // frontier and the pixels reached since, in the same row order: a pixel leaves the frontier for good once
        // its neighbours are reached, and a pixel joins it only when it is reached itself.
        std::vector<uint32_t> rgFrontier;
        for (int y = 1; y < h - 1; y++)
            for (int x = 1; x < w - 1; x++)
            {
                const size_t i = static_cast<size_t>(y) * w + x;
                if (isFrontier(i))
                    rgFrontier.push_back(static_cast<uint32_t>(i));
            }
        std::vector<uint32_t> rgQueue = rgFrontier;
        std::vector<uint32_t> rgNew;
        std::vector<uint32_t> rgMerged;
        bool bGrew = true;
        bool bFirst = true;
        for (int j = 1; j < DIST_PASS_END; j++)
        {
            if (bGrew && !bFirst)
            {
                std::sort(rgNew.begin(), rgNew.end());
                rgMerged.clear();
                std::merge(rgFrontier.begin(), rgFrontier.end(), rgNew.begin(), rgNew.end(),
                           std::back_inserter(rgMerged));
                rgFrontier.clear();
                for (uint32_t i : rgMerged)
                    if (isInterior(i) && isFrontier(i))
                        rgFrontier.push_back(i);
                rgNew.clear();
                rgQueue = rgFrontier;
            }
            // Otherwise the queue holds the positions the last pass handled, in their order, which is what it
            // still holds after a pass that appended nothing.
            bFirst = false;
            bGrew = false;
            const uint32_t nLimit = static_cast<uint32_t>(DIST_UNREACHED - j);
            for (size_t q = 0; q < rgQueue.size(); q++)
            {
                const uint32_t p = rgQueue[q];
                const uint16_t dp = pDist[p];
                if (dp >= nLimit)
                    continue;
                const int x = static_cast<int>(p % w);
                const int y = static_cast<int>(p / w);
                const CPixel8 cp = rgLevels[p];
                auto visit = [&](uint32_t nb) {
                    if (pDist[nb] != DIST_UNREACHED || pStat[nb] != INOUT_STATUS_UNKNOWN)
                        return;
                    const double v = PixelDistance8(cp, rgLevels[nb]);
                    if (v < j)
                    {
                        pDist[nb] = static_cast<uint16_t>(dp + static_cast<int>(v));
                        rgQueue.push_back(nb);
                        rgNew.push_back(nb);
                        bGrew = true;
                    }
                };
                if (x > 0)
                    visit(p - 1);
                if (x < w - 1)
                    visit(p + 1);
                if (y > 0)
                    visit(p - w);
                if (y < h - 1)
                    visit(p + w);
            }
            if (AssertAbort())
                return false;
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool CInOutMatting::CalculateDistancePosibilities(const CHalvicImage16* pSrc, const CChannel8* pStatus,
                                                  CChannel8* pOut)
{
    CChannel16 chFore;
    CChannel16 chBack;
    if (!CalculateDistance(pSrc, pStatus, INOUT_STATUS_FORE, &chFore) ||
        !CalculateDistance(pSrc, pStatus, INOUT_STATUS_BACK, &chBack) ||
        !pOut->Create(pStatus->m_nWidth, pStatus->m_nHeight))
        return false;
    const size_t n = static_cast<size_t>(pStatus->m_nWidth) * pStatus->m_nHeight;
    for (size_t i = 0; i < n; i++)
    {
        const int dF = chFore.m_pBits[i];
        const int dB = chBack.m_pBits[i];
        const int s = dF + dB;
        if (s == 0)
        {
            pOut->m_pBits[i] = 128;
            continue;
        }
        const double v = 256.0 * dB / s;
        pOut->m_pBits[i] = v >= 255.0 ? 255 : static_cast<uint8_t>(v);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Hubs

bool CInOutMatting::BuildHubs()
{
    const CHalvicImage16* pSrc = m_pSrcImage;
    const int w = static_cast<int>(pSrc->m_nWidth);
    const int h = static_cast<int>(pSrc->m_nHeight);
    for (CColorHub& hub : m_rgHubs)
        hub.Free();
    std::unique_ptr<uint32_t[]> rgCount(new (std::nothrow) uint32_t[HUB_TABLE_SIZE]);
    if (!rgCount)
        return false;
    std::memset(rgCount.get(), 0, HUB_TABLE_SIZE * sizeof(uint32_t));

    const uint8_t* pStatus = m_chStatus.m_pBits;
    const CPixel16* pBits = pSrc->m_pBits;
    uint32_t nBack = 0;
    for (uint32_t i = 0; i < pSrc->m_nTotalPixel; i++)
        if (pStatus[i] == INOUT_STATUS_BACK)
        {
            rgCount[CWordColor::PixelToWord(pBits[i])]++;
            nBack++;
        }
    // A rare background colour without frequent neighbouring words is noise: left out of the hubs. Zeroing in
    // place is the same as testing the old counts, since a zeroed count was below the threshold already.
    const uint32_t nRare = nBack / HUB_RARE_DIVISOR;
    for (uint32_t word = 1; word < HUB_TABLE_SIZE - 1; word++)
        if (rgCount[word] != 0 && rgCount[word] < nRare && rgCount[word - 1] < nRare && rgCount[word + 1] < nRare)
            rgCount[word] = 0;

    const int c = std::max(HUB_MIN_CELL, std::max(w, h) / HUB_BLOCKS);
    for (int y = 0; y < h; y += c)
        for (int x = 0; x < w; x += c)
        {
            CColorHub& hub = m_rgHubs[(y / c) * HUB_GRID + x / c];
            if (!hub.Create())
                return false;
            hub.m_rcBlock = CRectI(x, y, std::min(x + c, w) - x, std::min(y + c, h) - y);
            std::memset(hub.m_pTable, 0, HUB_TABLE_SIZE);
            for (int yy = y; yy < hub.m_rcBlock.Bottom(); yy++)
                for (int xx = x; xx < hub.m_rcBlock.Right(); xx++)
                {
                    const size_t i = static_cast<size_t>(yy) * w + xx;
                    if (pStatus[i] == INOUT_STATUS_FORE)
                        hub.m_pTable[CWordColor::PixelToWord(pBits[i])] |= HUB_FORE;
                    else if (pStatus[i] == INOUT_STATUS_BACK)
                    {
                        const uint16_t word = CWordColor::PixelToWord(pBits[i]);
                        if (rgCount[word] != 0)
                            hub.m_pTable[word] |= HUB_BACK;
                    }
                }
        }
    m_nHubCell = c;
    return true;
}

void CInOutMatting::FindHubs(int x, int y, int& r0, int& r1, int& k0, int& k1) const
{
    const int c = m_nHubCell;
    const int ay = y - c / 2;
    if (ay <= 0)
        r0 = r1 = 0;
    else
    {
        r0 = ay / c;
        r1 = m_rgHubs[(r0 + 1) * HUB_GRID].Exists() ? r0 + 1 : r0;
    }
    const int ax = x - c / 2;
    if (ax <= 0)
        k0 = k1 = 0;
    else
    {
        k0 = ax / c;
        k1 = m_rgHubs[k0 + 1].Exists() ? k0 + 1 : k0;
    }
}

void CInOutMatting::ExpandByHubs()
{
    const int w = static_cast<int>(m_pSrcImage->m_nWidth);
    const int h = static_cast<int>(m_pSrcImage->m_nHeight);
    CHalvicImage8 imgSRGB;
    if (!SRGBOf(m_pSrcImage, imgSRGB))
        return;
    const uint8_t* pStatus = m_chStatus.m_pBits;
    CPixel8* pFore = m_imgFore.m_pBits;
    CPixel8* pBack = m_imgBack.m_pBits;
    const CPixel16* pBits = m_pSrcImage->m_pBits;

    // Two sweeps: colours travel from hub to hub as the tables grow; the second lets pixels above and to the left
    // of such a spread take part as well.
    for (int nSweep = 0; nSweep < 2; nSweep++)
    {
        for (int y = 0; y < h; y++)
        {
            for (int x = 0; x < w; x++)
            {
                const size_t i = static_cast<size_t>(y) * w + x;
                if (pStatus[i] != INOUT_STATUS_UNKNOWN || (IsPresent(pFore[i]) && IsPresent(pBack[i])))
                    continue;
                int r0, r1, k0, k1;
                FindHubs(x, y, r0, r1, k0, k1);
                uint8_t* rgTables[4] = {m_rgHubs[r0 * HUB_GRID + k0].m_pTable, m_rgHubs[r0 * HUB_GRID + k1].m_pTable,
                                        m_rgHubs[r1 * HUB_GRID + k0].m_pTable, m_rgHubs[r1 * HUB_GRID + k1].m_pTable};
                const uint16_t word = CWordColor::PixelToWord(pBits[i]);
                const uint8_t nFlags = rgTables[0][word] | rgTables[1][word] | rgTables[2][word] | rgTables[3][word];
                if (nFlags & HUB_FORE)
                {
                    pFore[i] = imgSRGB.m_pBits[i];
                    for (uint8_t* pTable : rgTables)
                        pTable[word] |= HUB_FORE;
                }
                if (nFlags & HUB_BACK)
                {
                    pBack[i] = imgSRGB.m_pBits[i];
                    for (uint8_t* pTable : rgTables)
                        pTable[word] |= HUB_BACK;
                }
            }
        }
    }

    // The likelihood confirms or withdraws estimates.
    const uint8_t* pLike = m_chLikelihood.m_pBits;
    for (uint32_t i = 0; i < m_imgFore.m_nTotalPixel; i++)
    {
        const uint8_t L = pLike[i];
        if (!IsPresent(pFore[i]) && L > GATE_SURE_FORE)
            pFore[i] = imgSRGB.m_pBits[i];
        if (!IsPresent(pBack[i]) && L < GATE_SURE_BACK)
            pBack[i] = imgSRGB.m_pBits[i];
        if (IsPresent(pFore[i]) && L < GATE_DROP_FORE)
            pFore[i] = CPixel8();
        if (IsPresent(pBack[i]) && L > GATE_DROP_BACK)
            pBack[i] = CPixel8();
    }

    // Where object and background estimates meet within a 7 x 7 window, neither can be trusted: both are withdrawn.
    // A centre clears its own mark before it looks, so a mark an earlier centre set on it stays only when it marks
    // itself again.
    std::vector<uint8_t> rgMark;
    try
    {
        rgMark.assign(m_imgFore.m_nTotalPixel, 0);
    }
    catch (const std::bad_alloc&)
    {
        return; // the meeting zone is skipped: the estimates stay as the hubs and gates left them
    }
    for (int y = MEET_REACH; y < h - MEET_REACH; y++)
        for (int x = MEET_REACH; x < w - MEET_REACH; x++)
        {
            const size_t i = static_cast<size_t>(y) * w + x;
            rgMark[i] = 0;
            if (pStatus[i] != INOUT_STATUS_UNKNOWN || !IsPresent(pFore[i]))
                continue;
            bool bAny = false;
            for (int dy = -MEET_REACH; dy <= MEET_REACH; dy++)
            {
                const size_t nRow = static_cast<size_t>(y + dy) * w;
                for (int dx = -MEET_REACH; dx <= MEET_REACH; dx++)
                    if (IsPresent(pBack[nRow + x + dx]))
                    {
                        rgMark[nRow + x + dx] = 1;
                        bAny = true;
                    }
            }
            if (bAny)
                rgMark[i] = 1;
        }
    for (uint32_t i = 0; i < m_imgFore.m_nTotalPixel; i++)
        if (rgMark[i])
        {
            pFore[i] = CPixel8();
            pBack[i] = CPixel8();
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Filling

bool CInOutMatting::ExpandRest(CHalvicImage8* pColours)
{
    const int w = static_cast<int>(pColours->m_nWidth);
    const int h = static_cast<int>(pColours->m_nHeight);
    CHalvicImage8 imgCopy;
    if (!imgCopy.DuplicateFrom(pColours))
        return false;
    const uint8_t* pStatus = m_chStatus.m_pBits;
    CPixel8* pBits = pColours->m_pBits;

    try
    {
        // Coarse to fine: at step b every b-th pixel each way looks 2 b around it in the image as the last step left
        // it, with weights falling off as 1 / distance.
        std::vector<uint32_t> rgWeight;
        for (int b = FILL_FIRST_STEP; b >= 1; b /= 2)
        {
            const int e = 2 * b;
            const int nSide = 2 * e + 1;
            const double m = static_cast<int>(2 * b * 1.414) + 1;
            rgWeight.assign(static_cast<size_t>(nSide) * nSide, 0);
            for (int j = -e; j <= e; j++)
                for (int i = -e; i <= e; i++)
                    rgWeight[static_cast<size_t>(j + e) * nSide + i + e] =
                        static_cast<uint32_t>(m / (std::sqrt(double(i * i + j * j)) + 0.2) + 0.5);
            const CPixel8* pCopy = imgCopy.m_pBits;
            for (int y = 0; y < h; y += b)
            {
                for (int x = 0; x < w; x += b)
                {
                    const size_t p = static_cast<size_t>(y) * w + x;
                    if (IsFilled(pBits[p]) || pStatus[p] != INOUT_STATUS_UNKNOWN)
                        continue;
                    uint32_t W = 0, R = 0, G = 0, B = 0;
                    const int y0 = std::max(0, y - e), y1 = std::min(h, y + e + 1);
                    const int x0 = std::max(0, x - e), x1 = std::min(w, x + e + 1);
                    for (int jj = y0; jj < y1; jj++)
                    {
                        const CPixel8* pRow = pCopy + static_cast<size_t>(jj) * w;
                        const uint32_t* pW = rgWeight.data() + static_cast<size_t>(jj - y + e) * nSide + (e - x);
                        for (int ii = x0; ii < x1; ii++)
                        {
                            const CPixel8 c = pRow[ii];
                            if (!IsFilled(c))
                                continue;
                            const uint32_t wt = pW[ii];
                            W += wt;
                            R += wt * c.r;
                            G += wt * c.g;
                            B += wt * c.b;
                        }
                    }
                    if (W > FILL_MIN_WEIGHT)
                        pBits[p] = CPixel8(static_cast<uint8_t>(R / W), static_cast<uint8_t>(G / W),
                                           static_cast<uint8_t>(B / W), 255);
                }
            }
            if (AssertAbort())
                return false;
            if (b > 1 && !imgCopy.DuplicateFrom(pColours))
                return false;
        }

        // Frontier flood: unknown pixels next to a filled one take the mean of the filled pixels around them, one
        // ring after the other.
        std::vector<uint32_t> rgList;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
            {
                const size_t p = static_cast<size_t>(y) * w + x;
                if (pStatus[p] != INOUT_STATUS_UNKNOWN || IsFilled(pBits[p]))
                    continue;
                if ((x > 0 && IsFilled(pBits[p - 1])) || (x < w - 1 && IsFilled(pBits[p + 1])) ||
                    (y > 0 && IsFilled(pBits[p - w])) || (y < h - 1 && IsFilled(pBits[p + w])))
                    rgList.push_back(static_cast<uint32_t>(p));
            }
        std::vector<uint32_t> rgNext;
        while (!rgList.empty())
        {
            rgNext.clear();
            for (uint32_t p : rgList)
            {
                if (IsFilled(pBits[p]) || pStatus[p] != INOUT_STATUS_UNKNOWN)
                    continue;
                const int x = static_cast<int>(p % w);
                const int y = static_cast<int>(p / w);
                CRectI rc(x - 1, y - 1, 3, 3);
                CorrectRect(&rc, 0, 0, w, h);
                uint32_t n = 0, R = 0, G = 0, B = 0;
                for (int jj = rc.Top(); jj < rc.Bottom(); jj++)
                    for (int ii = rc.Left(); ii < rc.Right(); ii++)
                    {
                        const CPixel8 c = pBits[static_cast<size_t>(jj) * w + ii];
                        if (!IsFilled(c))
                            continue;
                        n++;
                        R += c.r;
                        G += c.g;
                        B += c.b;
                    }
                if (n == 0)
                    continue;
                pBits[p] = CPixel8(static_cast<uint8_t>(R / n), static_cast<uint8_t>(G / n),
                                   static_cast<uint8_t>(B / n), 255);
                if (x > 0 && !IsFilled(pBits[p - 1]))
                    rgNext.push_back(p - 1);
                if (y > 0 && !IsFilled(pBits[p - w]))
                    rgNext.push_back(static_cast<uint32_t>(p - w));
                if (x < w - 1 && !IsFilled(pBits[p + 1]))
                    rgNext.push_back(p + 1);
                if (y < h - 1 && !IsFilled(pBits[p + w]))
                    rgNext.push_back(static_cast<uint32_t>(p + w));
            }
            rgList.swap(rgNext);
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}
