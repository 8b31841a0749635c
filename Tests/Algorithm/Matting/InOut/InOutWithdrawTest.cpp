// In/out matting's withdrawals of estimates: by a nearby estimate of the other kind, by the feathered object
// coverage, by the local means near the regions' edges (against a literal window-by-window reference) and by
// spreading from seed points.
#include "Tests/Algorithm/Matting/InOut/InOutExtraTestUtil.h"

#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"
#include "Src/Algorithm/Matting/PixelMask/PixelDistance.h"

#include <cstdlib>
#include <random>
#include <vector>

namespace
{
CPixel8 Grey(uint8_t v, uint8_t a = 255) { return CPixel8(v, v, v, a); }
} // namespace

// ------------------------------------------------------------------------------------------------- ShrinkEdgeKnowns

// Below 500 pixels the window is the pixel itself: an unknown pixel loses its object estimate exactly when its own
// background estimate has nonzero alpha and lies within 120 (grey steps count half: 248 levels are 124 apart).
TEST_F(InOutMattingExtra, ShrinkEdgeKnownsWithinOnePixel)
{
    struct CASE
    {
        const char* pszName;
        CPixel8 fore, back;
        uint8_t nStatus;
        CPixel8 foreAfter, backAfter;
    };
    const CASE rgCases[] = {
        {"close background", Grey(40), Grey(100), INOUT_STATUS_UNKNOWN, CPixel8(), Grey(100)},
        {"marked background counts, then goes", Grey(40), Grey(100, 1), INOUT_STATUS_UNKNOWN, CPixel8(), CPixel8()},
        {"distance 119.5", Grey(0), Grey(239), INOUT_STATUS_UNKNOWN, CPixel8(), Grey(239)},
        {"distance 120", Grey(0), Grey(240), INOUT_STATUS_UNKNOWN, Grey(0), Grey(240)},
        {"no background", Grey(40), Grey(40, 0), INOUT_STATUS_UNKNOWN, Grey(40), Grey(40, 0)},
        {"known pixel", Grey(40), Grey(40), INOUT_STATUS_FORE, Grey(40), Grey(40)},
        {"background against an absent object", Grey(40, 0), Grey(40), INOUT_STATUS_UNKNOWN, Grey(40, 0), Grey(40)},
    };
    const int n = static_cast<int>(std::size(rgCases));
    Prepare(n, 1, CPixel16());
    for (int i = 0; i < n; i++)
    {
        Fore(i, 0) = rgCases[i].fore;
        Back(i, 0) = rgCases[i].back;
        SetStatus(i, 0, rgCases[i].nStatus);
    }
    EXPECT_TRUE(m_matting.ShrinkEdgeKnowns());
    for (int i = 0; i < n; i++)
    {
        SCOPED_TRACE(rgCases[i].pszName);
        EXPECT_EQ(Fore(i, 0), rgCases[i].foreAfter);
        EXPECT_EQ(Back(i, 0), rgCases[i].backAfter);
    }
}

// From 500 pixels the window reaches one pixel; a background estimate goes within 128 of an object estimate, an
// object estimate only within 120 of a background one.
TEST_F(InOutMattingExtra, ShrinkEdgeKnownsUsesTwoLimits)
{
    Prepare(500, 3, CPixel16());
    Back(10, 1) = Grey(0);
    Fore(11, 1) = Grey(248); // 124 apart
    EXPECT_TRUE(m_matting.ShrinkEdgeKnowns());
    EXPECT_EQ(Back(10, 1), CPixel8());
    EXPECT_EQ(Fore(11, 1), Grey(248));

    CInOutMatting empty;
    EXPECT_FALSE(empty.ShrinkEdgeKnowns());
}

// ------------------------------------------------------------------------------------------------- AdjustForeByBack

// Object estimates in columns 0..59 of a 90 x 20 image (feather radius 1): where the feathered coverage is 255
// nothing changes; at the region's edge a near-black object estimate in front of a black background goes, in front
// of a mid-grey background (no strength) it stays.
TEST_F(InOutMattingExtra, AdjustForeByBackActsOnlyBelowFullCoverage)
{
    Prepare(90, 20, CPixel16());
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 60; x++)
        {
            Fore(x, y) = Grey(10);
            Back(x, y) = y < 10 ? Grey(0) : Grey(128);
        }
    CChannel8 cover, feathered;
    ASSERT_TRUE(cover.DuplicateFrom(&m_matting.m_imgFore, 3));
    CChannelOP op;
    ASSERT_TRUE(op.Feather(&cover, &feathered, /*dRadius=*/1.0));
    m_matting.AdjustForeByBack();
    int nFull = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 60; x++)
        {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            if (feathered.Get(x, y) == 255 || y >= 10)
            {
                nFull += feathered.Get(x, y) == 255;
                EXPECT_EQ(Fore(x, y), Grey(10));
                EXPECT_EQ(Back(x, y), y < 10 ? Grey(0) : Grey(128));
            }
        }
    EXPECT_GT(nFull, 500);
    for (int y = 0; y < 10; y++)
    {
        EXPECT_EQ(Fore(59, y), CPixel8()) << y;
        EXPECT_EQ(Back(59, y), CPixel8()) << y;
    }
}

// ------------------------------------------------------------------------------------------------- RemoveCloseColor

namespace
{
// The withdrawal as written: for each marked pixel in raster order, the means over its whole window recounted.
void ReferenceRemoveCloseColor(const CChannel8& status, CHalvicImage8& fore, CHalvicImage8& back)
{
    const int w = static_cast<int>(fore.m_nWidth), h = static_cast<int>(fore.m_nHeight);
    const int r = static_cast<int>(std::max(w, h) / 100.0);
    std::vector<uint8_t> mark(size_t(w) * h, 0);
    for (int y = 1; y < h - 1; y++)
        for (int x = 1; x < w - 1; x++)
        {
            if (status.Get(x, y) != 0)
                continue;
            bool bEdge = false;
            const bool bFore = fore.GetPixel(x, y).a == 255;
            if (!bFore && back.GetPixel(x, y).a != 255)
                continue;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    if ((dx || dy) && (bFore ? fore : back).GetPixel(x + dx, y + dy).a == 0)
                        bEdge = true;
            if (!bEdge)
                continue;
            for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); yy++)
                for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); xx++)
                    mark[size_t(yy) * w + xx] = 1;
        }
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            if (!mark[size_t(y) * w + x])
                continue;
            long sf[4] = {}, sb[4] = {};
            for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); yy++)
                for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); xx++)
                {
                    const CPixel8 f = fore.GetPixel(xx, yy), b = back.GetPixel(xx, yy);
                    if (f.a == 255)
                        sf[0] += f.r, sf[1] += f.g, sf[2] += f.b, sf[3]++;
                    if (b.a == 255)
                        sb[0] += b.r, sb[1] += b.g, sb[2] += b.b, sb[3]++;
                }
            if (sf[3] == 0 || sb[3] == 0)
                continue;
            const CPixel8 Fm(sf[0] / sf[3], sf[1] / sf[3], sf[2] / sf[3], 255);
            const CPixel8 Bm(sb[0] / sb[3], sb[1] / sb[3], sb[2] / sb[3], 255);
            const double f = std::max(0, std::abs(Bm.GetGray2() - 128) - 64) / 40.0;
            const double D = PixelDistance8(Fm, Bm);
            CPixel8* pF = fore.GetBuffer(x, y);
            CPixel8* pB = back.GetBuffer(x, y);
            if (pF->a == 255)
            {
                if (PixelDistance8(*pF, Bm) < D * f)
                    pF->a = 1;
            }
            else if (pB->a == 255 && PixelDistance8(*pB, Fm) < D * f)
                pB->a = 1;
        }
    for (uint32_t i = 0; i < fore.m_nTotalPixel; i++)
    {
        if (fore.m_pBits[i].a == 1)
            fore.m_pBits[i] = CPixel8(255, 0, 0, 0);
        if (back.m_pBits[i].a == 1)
            back.m_pBits[i] = CPixel8();
    }
}
} // namespace

// Dark background on the left, a dark-grey object on the right (window radius 1): the estimates along the edge on
// both sides are withdrawn, the object's reading (255, 0, 0) with alpha 0; one column in, the window lacks the
// other kind. Against a mid-grey background nothing goes.
TEST_F(InOutMattingExtra, RemoveCloseColorOnlyNextToDarkOrLight)
{
    for (uint8_t nBack : {0, 128})
    {
        SCOPED_TRACE(int(nBack));
        Prepare(100, 10, CPixel16());
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 100; x++)
                (x < 50 ? Back(x, y) : Fore(x, y)) = x < 50 ? Grey(nBack) : Grey(nBack + 10);
        m_matting.RemoveCloseColor();
        for (int y = 1; y < 9; y++)
        {
            EXPECT_EQ(Fore(50, y), nBack == 0 ? CPixel8(255, 0, 0, 0) : Grey(nBack + 10)) << y;
            EXPECT_EQ(Back(49, y), nBack == 0 ? CPixel8() : Grey(nBack)) << y;
            EXPECT_EQ(Fore(51, y), Grey(nBack + 10)) << y;
            EXPECT_EQ(Back(48, y), Grey(nBack)) << y;
        }
    }
}

// Seeded noise of estimates and statuses over dark, light and mid backgrounds, radius 2 and 3: the running window
// sums must give exactly what recounting every window gives, including the estimates withdrawn along the way.
TEST_F(InOutMattingExtra, RemoveCloseColorEqualsWindowRecount)
{
    for (uint32_t w : {230u, 300u})
    {
        SCOPED_TRACE(w);
        const uint32_t h = 120;
        Prepare(w, h, CPixel16());
        std::mt19937 rng(w);
        std::uniform_int_distribution<int> any(0, 255);
        for (uint32_t y = 0; y < h; y++)
            for (uint32_t x = 0; x < w; x++)
            {
                const int k = any(rng);
                SetStatus(x, y, k < 200 ? INOUT_STATUS_UNKNOWN : (k < 230 ? INOUT_STATUS_FORE : INOUT_STATUS_BACK));
                const uint8_t base = x < w / 3 ? 10 : (x < 2 * w / 3 ? 230 : 128);
                const auto near = [&](int v) { return uint8_t(std::clamp(v + any(rng) % 40 - 20, 0, 255)); };
                if (any(rng) < 140)
                    Fore(x, y) = CPixel8(near(base), near(base), near(base), 255);
                if (any(rng) < 140)
                    Back(x, y) = CPixel8(near(base), near(base), near(base), 255);
            }
        CHalvicImage8 fore, back;
        ASSERT_TRUE(fore.DuplicateFrom(&m_matting.m_imgFore));
        ASSERT_TRUE(back.DuplicateFrom(&m_matting.m_imgBack));
        ReferenceRemoveCloseColor(m_matting.m_chStatus, fore, back);
        m_matting.RemoveCloseColor();
        int nWithdrawn = 0;
        for (uint32_t i = 0; i < fore.m_nTotalPixel; i++)
        {
            ASSERT_EQ(m_matting.m_imgFore.m_pBits[i], fore.m_pBits[i]) << i;
            ASSERT_EQ(m_matting.m_imgBack.m_pBits[i], back.m_pBits[i]) << i;
            nWithdrawn += fore.m_pBits[i] == CPixel8(255, 0, 0, 0);
        }
        EXPECT_GT(nWithdrawn, 100); // the case really withdraws
    }
}

// ------------------------------------------------------------------------------------------------- RemoveColorInEdge

TEST_F(InOutMattingExtra, RemoveColorInEdgeWithoutSeedsChangesNothing)
{
    Prepare(5, 5, Levels(100, 100, 100));
    Fore(2, 2) = Grey(100);
    EXPECT_TRUE(m_matting.RemoveColorInEdge());
    EXPECT_EQ(Fore(2, 2), Grey(100));

    CInOutMatting empty;
    empty.m_rgSepPoints.emplace_back(0, 0, Grey(1), int16_t(3));
    EXPECT_FALSE(empty.RemoveColorInEdge());
}

// One row of matching object estimates; a seed of three steps at column 10 clears columns 8..12, marks 7 and 13
// (their records have no steps left) and leaves the rest. A record outside the image is skipped.
TEST_F(InOutMattingExtra, RemoveColorInEdgeSpreadsBySteps)
{
    Prepare(20, 1, Levels(100, 100, 100));
    for (int x = 0; x < 20; x++)
    {
        Fore(x, 0) = Grey(101);
        Back(x, 0) = Grey(100, 0);
    }
    m_matting.m_rgSepPoints.emplace_back(10, 0, Grey(105), int16_t(3));
    m_matting.m_rgSepPoints.emplace_back(20, 0, Grey(105), int16_t(3));
    m_matting.m_rgSepPoints.emplace_back(-1, 0, Grey(105), int16_t(3));
    EXPECT_TRUE(m_matting.RemoveColorInEdge());
    EXPECT_TRUE(m_matting.m_rgSepPoints.empty());
    for (int x = 0; x < 20; x++)
    {
        SCOPED_TRACE(x);
        if (x >= 8 && x <= 12)
            EXPECT_EQ(Fore(x, 0), CPixel8());
        else if (x == 7 || x == 13)
            EXPECT_EQ(Fore(x, 0), Grey(101, 1));
        else
            EXPECT_EQ(Fore(x, 0), Grey(101));
    }
}

// A record of one step clears its own pixel's two estimates and marks its neighbours' matching estimates only:
// far from the photo's colour (12), far from the seed's colour (24), known neighbours and absent ones stay.
TEST_F(InOutMattingExtra, RemoveColorInEdgeTestsBothColours)
{
    Prepare(3, 3, Levels(100, 100, 100));
    Fore(1, 1) = Grey(30);
    Back(1, 1) = Grey(30);
    Fore(0, 1) = Grey(110);  // 5 from the photo, 0 from the seed: marked
    Back(0, 1) = Grey(110);  // the same for the background estimate
    Fore(1, 0) = Grey(125);  // 12.5 from the photo
    Back(2, 1) = Grey(140);  // 20 from the photo, 15 from the seed... but 20 > 12
    Fore(1, 2) = Grey(96);   // 2 from the photo, 7 from the seed: marked
    Back(1, 2) = Grey(96, 1);
    Fore(0, 0) = Grey(100);  // diagonal: never a neighbour
    m_matting.m_rgSepPoints.emplace_back(1, 1, Grey(110), int16_t(1));
    EXPECT_TRUE(m_matting.RemoveColorInEdge());
    EXPECT_EQ(Fore(1, 1), CPixel8());
    EXPECT_EQ(Back(1, 1), CPixel8());
    EXPECT_EQ(Fore(0, 1), Grey(110, 1));
    EXPECT_EQ(Back(0, 1), Grey(110, 1));
    EXPECT_EQ(Fore(1, 0), Grey(125));
    EXPECT_EQ(Back(2, 1), Grey(140));
    EXPECT_EQ(Fore(1, 2), Grey(96, 1));
    EXPECT_EQ(Back(1, 2), Grey(96, 1));
    EXPECT_EQ(Fore(0, 0), Grey(100));

    // A known neighbour is not reached.
    Prepare(3, 1, Levels(100, 100, 100));
    Fore(0, 0) = Grey(100);
    Fore(2, 0) = Grey(100);
    SetStatus(2, 0, INOUT_STATUS_BACK);
    m_matting.m_rgSepPoints.emplace_back(1, 0, Grey(100), int16_t(2));
    EXPECT_TRUE(m_matting.RemoveColorInEdge());
    EXPECT_EQ(Fore(0, 0), CPixel8());
    EXPECT_EQ(Fore(2, 0), Grey(100));
}
