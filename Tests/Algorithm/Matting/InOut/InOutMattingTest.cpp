// In/out matting: record copies, status map, colour-path likelihood, hubs, filling, coarse alpha, object colours and
// whole runs on synthetic composites with known alpha.
#include "Src/Algorithm/Matting/InOut/InOutMatting.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Matting/PixelMask/PixelDistance.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Common/TestAlgorithmWorker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using PARAM = CInOutMatting::_PARAM_;

std::shared_ptr<CChannel8> MakeMask(uint32_t w, uint32_t h, uint8_t v)
{
    auto ch = std::make_shared<CChannel8>();
    EXPECT_TRUE(ch->Create(w, h));
    std::fill(ch->m_pBits, ch->m_pBits + ch->m_nbyteSize, v);
    return ch;
}

std::unique_ptr<CHalvicImage16> Flat(uint32_t w, uint32_t h, CPixel16 px)
{
    auto img = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(img->Create(w, h));
    std::fill(img->m_pBits, img->m_pBits + img->m_nTotalPixel, px);
    return img;
}

// Trimap (0 / 128 / 255) to the inside and matte-area masks.
void MasksFromTrimap(const CChannel8& trimap, PARAM& param)
{
    param.pchInside = MakeMask(trimap.m_nWidth, trimap.m_nHeight, 0);
    param.pchArea = MakeMask(trimap.m_nWidth, trimap.m_nHeight, 0);
    for (uint32_t i = 0; i < trimap.m_nbyteSize; i++)
    {
        param.pchInside->m_pBits[i] = trimap.m_pBits[i] == 255 ? 255 : 0;
        param.pchArea->m_pBits[i] = trimap.m_pBits[i] >= 128 ? 255 : 0;
    }
}

class InOutMattingFixture : public ::testing::Test
{
protected:
    void SetUp() override { InitImageCore(); }
};
} // namespace

// ------------------------------------------------------------------------------------------------- record

TEST_F(InOutMattingFixture, RecordDefaults)
{
    const PARAM p;
    EXPECT_EQ(p.nSize, sizeof(PARAM));
    EXPECT_EQ(p.nMode, 0);
    EXPECT_FALSE(p.pchInside);
    EXPECT_FALSE(p.pchArea);
    EXPECT_EQ(p.nBorderRadius, 2u);
    EXPECT_EQ(p.nRefinePasses, 2u);
    EXPECT_EQ(p.bNoRefine, 0);
}

// A byte copy of the record would release each mask twice; the run's copy must share them.
TEST_F(InOutMattingFixture, RecordCopySharesMasks)
{
    auto pIn = MakeMask(8, 8, 200);
    {
        PARAM a;
        a.pchInside = pIn;
        a.nMode = 2;
        PARAM b;
        ASSERT_TRUE(CopyParamRecord(b, &a));
        EXPECT_EQ(pIn.use_count(), 3);
        EXPECT_EQ(b.pchInside.get(), pIn.get());
        EXPECT_EQ(b.nMode, 2);
        PARAM c(b);
        c = a;
        EXPECT_EQ(pIn.use_count(), 4);
    }
    EXPECT_EQ(pIn.use_count(), 1);
    EXPECT_EQ(pIn->m_pBits[0], 200);
}

// The caller may drop its record once the run has taken its copy: the run holds its own references.
TEST_F(InOutMattingFixture, RunKeepsMasksAfterCallerDropsRecord)
{
    auto img = Flat(16, 16, CPixel16(1000, 2000, 3000));
    CHalvicImage16 dst;
    CInOutMatting m;
    {
        auto param = std::make_unique<PARAM>();
        param->pchInside = MakeMask(16, 16, 0);
        param->pchArea = MakeMask(16, 16, 255);
        ASSERT_TRUE(CopyParamRecord(m.m_param, param.get()));
    }
    ASSERT_TRUE(m.m_param.pchInside && m.m_param.pchInside->m_pBits);
    EXPECT_EQ(m.m_param.pchArea.use_count(), 1);
    EXPECT_EQ(m.m_param.pchArea->m_pBits[255], 255);
}

// ------------------------------------------------------------------------------------------------- status map

TEST_F(InOutMattingFixture, InitStatusRules)
{
    struct CASE
    {
        uint8_t nInside, nArea, nStatus;
        bool bFore, bBack;
    } rgCases[] = {
        {129, 128, INOUT_STATUS_FORE, true, false},    // inside and in the area: object
        {129, 127, INOUT_STATUS_UNKNOWN, false, false},// contradictory marks: estimated, not counted
        {128, 127, INOUT_STATUS_BACK, false, true},    // outside both: background
        {128, 128, INOUT_STATUS_UNKNOWN, false, false},// band: unknown
    };
    auto img = Flat(4, 1, CPixel16(30000, 20000, 10000));
    CInOutMatting m;
    m.m_pSrcImage = img.get();
    m.m_param.pchInside = MakeMask(4, 1, 0);
    m.m_param.pchArea = MakeMask(4, 1, 0);
    for (int i = 0; i < 4; i++)
    {
        m.m_param.pchInside->m_pBits[i] = rgCases[i].nInside;
        m.m_param.pchArea->m_pBits[i] = rgCases[i].nArea;
    }
    ASSERT_TRUE(m.InitStatus());
    CPixel8 p8;
    CColorSpace::PixelToSRGB8(img->m_pBits, &p8, 1);
    p8.a = 255;
    for (int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.m_chStatus.m_pBits[i], rgCases[i].nStatus);
        EXPECT_EQ(m.m_imgFore.m_pBits[i], rgCases[i].bFore ? p8 : CPixel8());
        EXPECT_EQ(m.m_imgBack.m_pBits[i], rgCases[i].bBack ? p8 : CPixel8());
    }
}

TEST_F(InOutMattingFixture, NothingUnknownFailsAndLeavesDestination)
{
    struct CASE
    {
        const char* pszName;
        uint8_t nInside, nArea;
    } rgCases[] = {{"all object", 255, 255}, {"all background", 0, 0}, {"only contradictory", 255, 0}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        auto img = Flat(12, 9, CPixel16(5000, 6000, 7000));
        auto dst = Flat(12, 9, CPixel16(1, 2, 3, 4));
        PARAM param;
        param.pchInside = MakeMask(12, 9, c.nInside);
        param.pchArea = MakeMask(12, 9, c.nArea);
        CInOutMatting m;
        m.m_pSrcImage = img.get();
        m.m_pDstImage = dst.get();
        m.m_pParam = &param;
        EXPECT_FALSE(m.DoAlgorithm());
        EXPECT_EQ(dst->m_pBits[50], CPixel16(1, 2, 3, 4));
    }
}

TEST_F(InOutMattingFixture, BadInputIsRefused)
{
    auto img = Flat(10, 10, CPixel16(5000, 6000, 7000));
    struct CASE
    {
        const char* pszName;
        uint32_t nMaskW;
        bool bWithMasks;
        uint32_t nDstW;
    } rgCases[] = {{"no masks", 10, false, 10}, {"mask of another size", 9, true, 10},
                   {"destination of another size", 10, true, 11}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        PARAM param;
        if (c.bWithMasks)
        {
            param.pchInside = MakeMask(c.nMaskW, 10, 0);
            param.pchArea = MakeMask(c.nMaskW, 10, 255);
        }
        auto dst = Flat(c.nDstW, 10, CPixel16());
        CInOutMatting m;
        m.m_pSrcImage = img.get();
        m.m_pDstImage = dst.get();
        m.m_pParam = &param;
        EXPECT_FALSE(m.DoAlgorithm());
    }
}

// ------------------------------------------------------------------------------------------------- likelihood

// Left half object (red), right half background (blue), a band of unknown between; a wall of background pixels
// splits the band so the object growth cannot cross it.
TEST_F(InOutMattingFixture, DistanceGrowthStaysOnItsSide)
{
    const uint32_t w = 30, h = 10;
    auto img = Flat(w, h, CPixel16(20000, 20000, 20000));
    CChannel8 status;
    ASSERT_TRUE(status.Create(w, h));
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            status.Set(x, y, x < 5 ? INOUT_STATUS_FORE : (x == 15 || x >= 25 ? INOUT_STATUS_BACK : INOUT_STATUS_UNKNOWN));
    CChannel16 dF, dB;
    ASSERT_TRUE(CInOutMatting::CalculateDistance(img.get(), &status, INOUT_STATUS_FORE, &dF));
    ASSERT_TRUE(CInOutMatting::CalculateDistance(img.get(), &status, INOUT_STATUS_BACK, &dB));
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            if (x < 5)
                EXPECT_EQ(dF.Get(x, y), 0);
            else if (x < 15)
                EXPECT_LT(dF.Get(x, y), 65535); // flat colour: reached along zero steps
            else
            {
                EXPECT_EQ(dF.Get(x, y), 65535); // the wall stops it
            }
            if (x < 5)
            {
                EXPECT_EQ(dB.Get(x, y), 65535); // never enters the object
            }
        }
    CChannel8 like;
    ASSERT_TRUE(CInOutMatting::CalculateDistancePosibilities(img.get(), &status, &like));
    EXPECT_EQ(like.Get(0, 5), 255);
    EXPECT_EQ(like.Get(29, 5), 0);
    EXPECT_EQ(like.Get(15, 5), 0);
}

// Each map value is the sum of the truncated colour steps along the path that reached it first; a large step is
// crossed only once the pass limit exceeds it. Seeds in the outermost ring do not start a growth (only interior
// pixels are scanned), so the seed column is column 1.
TEST_F(InOutMattingFixture, DistanceSumsColourSteps)
{
    const uint32_t w = 12, h = 5;
    auto img = Flat(w, h, CPixel16());
    CChannel8 status;
    ASSERT_TRUE(status.Create(w, h));
    std::fill(status.m_pBits, status.m_pBits + status.m_nbyteSize, INOUT_STATUS_UNKNOWN);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            // A grey ramp of 10 sRGB levels a column from column 1, then a drop back to black after column 9.
            const uint8_t v = x >= 1 && x <= 9 ? static_cast<uint8_t>((x - 1) * 10) : 0;
            img->GetBuffer(x, y)->r = img->GetBuffer(x, y)->g = img->GetBuffer(x, y)->b = g_sRGB[v];
            if (x == 1)
                status.Set(x, y, INOUT_STATUS_FORE);
        }
    CChannel16 dF;
    ASSERT_TRUE(CInOutMatting::CalculateDistance(img.get(), &status, INOUT_STATUS_FORE, &dF));
    auto grey = [](int v) { return CPixel8(v, v, v, 255); };
    EXPECT_EQ(dF.Get(0, 2), 0); // same colour as the seed
    int nSum = 0;
    for (uint32_t x = 2; x <= 9; x++)
    {
        nSum += static_cast<int>(PixelDistance8(grey((x - 2) * 10), grey((x - 1) * 10)));
        EXPECT_EQ(dF.Get(x, 2), nSum) << x;
    }
    // 80 levels down to black is a step of about 40.
    EXPECT_EQ(dF.Get(10, 2), nSum + static_cast<int>(PixelDistance8(grey(80), grey(0))));
}

TEST_F(InOutMattingFixture, TinyImagesHaveNoInteriorSeeds)
{
    auto img = Flat(8, 2, CPixel16(100, 100, 100));
    CChannel8 status;
    ASSERT_TRUE(status.Create(8, 2));
    std::fill(status.m_pBits, status.m_pBits + 16, INOUT_STATUS_UNKNOWN);
    status.Set(0, 0, INOUT_STATUS_FORE);
    status.Set(7, 1, INOUT_STATUS_BACK);
    CChannel8 like;
    ASSERT_TRUE(CInOutMatting::CalculateDistancePosibilities(img.get(), &status, &like));
    EXPECT_EQ(like.Get(0, 0), 255);
    EXPECT_EQ(like.Get(7, 1), 0);
    for (int x = 1; x < 7; x++)
        EXPECT_EQ(like.Get(x, 1), 128) << x;
}

// ------------------------------------------------------------------------------------------------- hubs

TEST_F(InOutMattingFixture, HubBlockSide)
{
    struct CASE
    {
        uint32_t w, h;
        int nCell;
    } rgCases[] = {{479, 4, 16}, {509, 3, 16}, {4, 510, 17}, {2000, 2, 66}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        auto img = Flat(c.w, c.h, CPixel16(100, 100, 100));
        CInOutMatting m;
        m.m_pSrcImage = img.get();
        ASSERT_TRUE(m.m_chStatus.Create(c.w, c.h));
        std::fill(m.m_chStatus.m_pBits, m.m_chStatus.m_pBits + m.m_chStatus.m_nbyteSize, INOUT_STATUS_BACK);
        ASSERT_TRUE(m.BuildHubs());
        EXPECT_EQ(m.m_nHubCell, c.nCell);
        const int nBlocks = (static_cast<int>(std::max(c.w, c.h)) + c.nCell - 1) / c.nCell;
        EXPECT_LE(nBlocks, HUB_GRID - 1);
    }
}

// A background colour that covers fewer than 1/2000 of the background (and has no frequent neighbouring word) is
// not registered; with fewer than 2000 background pixels nothing is filtered.
TEST_F(InOutMattingFixture, RareBackgroundColoursStayOutOfHubs)
{
    const uint32_t w = 100, h = 41; // 4100 background pixels: threshold 2
    auto img = Flat(w, h, CPixel16(0, 0, 0));
    *img->GetBuffer(5, 5) = CPixel16(65535, 65535, 65535);
    CInOutMatting m;
    m.m_pSrcImage = img.get();
    ASSERT_TRUE(m.m_chStatus.Create(w, h));
    std::fill(m.m_chStatus.m_pBits, m.m_chStatus.m_pBits + m.m_chStatus.m_nbyteSize, INOUT_STATUS_BACK);
    ASSERT_TRUE(m.BuildHubs());
    const uint16_t white = CWordColor::PixelToWord(CPixel16(65535, 65535, 65535));
    EXPECT_EQ(m.m_rgHubs[0].m_pTable[white], 0);
    EXPECT_EQ(m.m_rgHubs[0].m_pTable[0], HUB_BACK);

    auto small = Flat(40, 40, CPixel16(0, 0, 0)); // 1600 background pixels: threshold 0
    *small->GetBuffer(5, 5) = CPixel16(65535, 65535, 65535);
    CInOutMatting m2;
    m2.m_pSrcImage = small.get();
    ASSERT_TRUE(m2.m_chStatus.Create(40, 40));
    std::fill(m2.m_chStatus.m_pBits, m2.m_chStatus.m_pBits + 1600, INOUT_STATUS_BACK);
    ASSERT_TRUE(m2.BuildHubs());
    EXPECT_EQ(m2.m_rgHubs[0].m_pTable[white], HUB_BACK);
}

// ------------------------------------------------------------------------------------------------- filling

TEST_F(InOutMattingFixture, ExpandRestFillsConnectedUnknownPixels)
{
    const uint32_t w = 90, h = 70;
    auto img = Flat(w, h, CPixel16());
    CInOutMatting m;
    m.m_pSrcImage = img.get();
    ASSERT_TRUE(m.m_chStatus.Create(w, h));
    ASSERT_TRUE(m.m_imgBack.Create(w, h));
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            // One estimate in a corner; a wall of object pixels cuts off the columns from 80 on.
            const bool bWall = x == 79;
            m.m_chStatus.Set(x, y, bWall ? INOUT_STATUS_FORE : INOUT_STATUS_UNKNOWN);
            m.m_imgBack.PutPixel(x, y, CPixel8());
        }
    m.m_imgBack.PutPixel(2, 3, CPixel8(40, 80, 120, 255));
    ASSERT_TRUE(m.ExpandRest(&m.m_imgBack));
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            const CPixel8 p = m.m_imgBack.GetPixel(x, y);
            if (x < 79)
                ASSERT_EQ(p, CPixel8(40, 80, 120, 255)) << x << "," << y; // a constant field stays constant
            else
                ASSERT_EQ(p, CPixel8()) << x << "," << y;
        }
}

// ------------------------------------------------------------------------------------------------- coarse alpha

namespace
{
// One unknown pixel at (1, 1) of a 3 x 3 image with the given estimates, likelihood and photo colour (sRGB levels).
struct CoarseCase
{
    CPixel8 F, B, I;
    uint8_t L;
};
void RunCoarse(const CoarseCase& c, uint16_t& nAlpha, uint8_t& nFixed)
{
    auto img = Flat(3, 3, CPixel16());
    CPixel16 I16;
    CColorSpace::PixelFromSRGB8(&I16, &c.I, 1);
    *img->GetBuffer(1, 1) = I16;
    CHalvicImage16 dst;
    ASSERT_TRUE(dst.DuplicateFrom(img.get()));
    CInOutMatting m;
    m.m_pSrcImage = img.get();
    m.m_pDstImage = &dst;
    ASSERT_TRUE(m.m_chStatus.Create(3, 3) && m.m_chLikelihood.Create(3, 3));
    ASSERT_TRUE(m.m_imgFore.Create(3, 3) && m.m_imgBack.Create(3, 3));
    for (int i = 0; i < 9; i++)
    {
        m.m_chStatus.m_pBits[i] = INOUT_STATUS_BACK;
        m.m_chLikelihood.m_pBits[i] = 0;
        m.m_imgFore.m_pBits[i] = CPixel8();
        m.m_imgBack.m_pBits[i] = CPixel8(0, 0, 0, 255);
    }
    m.m_chStatus.Set(1, 1, INOUT_STATUS_UNKNOWN);
    m.m_chLikelihood.Set(1, 1, c.L);
    m.m_imgFore.PutPixel(1, 1, c.F);
    m.m_imgBack.PutPixel(1, 1, c.B);
    ASSERT_TRUE(m.CoarseMatte());
    nAlpha = dst.GetBuffer(1, 1)->a;
    nFixed = m.m_chFixed.Get(1, 1);
    EXPECT_EQ(dst.GetBuffer(0, 0)->a, 0);
    EXPECT_EQ(m.m_chFixed.Get(0, 0), 255);
}
} // namespace

TEST_F(InOutMattingFixture, CoarseAlphaCases)
{
    const CPixel8 red(200, 30, 30, 255), blue(20, 30, 200, 255), grey(100, 100, 100, 255);
    struct CASE
    {
        const char* pszName;
        CoarseCase c;
        int nAlpha; // -1: checked by the range below
        int nFixed;
    } rgCases[] = {
        {"indistinct estimates: 257 L, free", {grey, CPixel8(101, 100, 100, 255), grey, 77}, 257 * 77, 0},
        {"missing estimates read black: likelihood", {CPixel8(), CPixel8(), grey, 3}, 257 * 3, 0},
        {"equal to the object estimate", {red, blue, red, 10}, 65535, 255},
        {"equal to the background estimate", {red, blue, blue, 240}, 0, 255},
        {"equal to both counts as object", {red, red, red, 0}, 257 * 0, 0}, // D < 2 comes first
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        uint16_t nAlpha = 0;
        uint8_t nFixed = 0;
        RunCoarse(c.c, nAlpha, nFixed);
        EXPECT_EQ(nAlpha, c.nAlpha);
        EXPECT_EQ(nFixed, c.nFixed);
    }
    // On the line halfway between the estimates: projection 0.5 with full confidence.
    uint16_t nAlpha = 0;
    uint8_t nFixed = 0;
    RunCoarse({CPixel8(200, 0, 0, 255), CPixel8(0, 0, 200, 255), CPixel8(100, 0, 100, 255), 0}, nAlpha, nFixed);
    EXPECT_NEAR(nAlpha, 32767, 2);
    EXPECT_EQ(nFixed, 255);
}

// ------------------------------------------------------------------------------------------------- colours

TEST_F(InOutMattingFixture, ReverseCountColorCases)
{
    const CPixel16 B(10000, 20000, 30000, 0);
    const CPixel16 F(60000, 5000, 20000);
    auto mix = [&](double a) {
        return CPixel16(static_cast<uint16_t>(a * F.r + (1 - a) * B.r), static_cast<uint16_t>(a * F.g + (1 - a) * B.g),
                        static_cast<uint16_t>(a * F.b + (1 - a) * B.b), 123);
    };
    const CPixel16 I = mix(0.5);
    // Above 0.95: the observed pixel whole.
    EXPECT_EQ(CInOutMatting::ReverseCountColor(B, I, 0.96), I);
    // Below 0.05: the observed colour with the alpha scaled.
    EXPECT_EQ(CInOutMatting::ReverseCountColor(B, I, 0.04), CPixel16(I.r, I.g, I.b, 2621));
    // Background equal to the observed colour: nothing to unmix (the undefined quotient).
    EXPECT_EQ(CInOutMatting::ReverseCountColor(I, I, 0.5), CPixel16(I.r, I.g, I.b, 32767));
    // Alpha below 0.3 is held at 0.3.
    const CPixel16 c02 = CInOutMatting::ReverseCountColor(B, I, 0.2);
    const CPixel16 c03 = CInOutMatting::ReverseCountColor(B, I, 0.3);
    EXPECT_EQ(CPixel16(c02.r, c02.g, c02.b, 0), CPixel16(c03.r, c03.g, c03.b, 0));
    // Every result lies between I and the unmixed colour, within range.
    const CPixel16 c = CInOutMatting::ReverseCountColor(B, I, 0.5);
    const double fr = B.r + (I.r - double(B.r)) / 0.5;
    EXPECT_GE(c.r, std::min<double>(I.r, std::min(fr, 65535.0)) - 1);
    EXPECT_LE(c.r, std::max<double>(I.r, std::min(fr, 65535.0)) + 1);
}

// Eroded alpha 0 takes exactly the object estimate; full coverage keeps the photo's colour (normal run) and object
// pixels become the source pixel whole.
TEST_F(InOutMattingFixture, ForeColorRules)
{
    const uint32_t w = 12, h = 12;
    auto img = Flat(w, h, CPixel16(30000, 20000, 10000, 40000));
    CHalvicImage16 dst;
    ASSERT_TRUE(dst.DuplicateFrom(img.get()));
    CInOutMatting m;
    m.m_pSrcImage = img.get();
    m.m_pDstImage = &dst;
    ASSERT_TRUE(m.m_chStatus.Create(w, h) && m.m_imgFore.Create(w, h) && m.m_imgBack.Create(w, h));
    const CPixel8 est(250, 10, 10, 255);
    for (uint32_t i = 0; i < w * h; i++)
    {
        m.m_chStatus.m_pBits[i] = INOUT_STATUS_UNKNOWN;
        m.m_imgFore.m_pBits[i] = est;
        m.m_imgBack.m_pBits[i] = CPixel8(0, 0, 0, 255);
        dst.m_pBits[i].a = 65535;
    }
    m.m_chStatus.Set(0, 0, INOUT_STATUS_FORE);
    m.m_chStatus.Set(11, 11, INOUT_STATUS_BACK);
    dst.GetBuffer(11, 11)->a = 0; // its neighbours erode to 0
    for (int nNoRefine = 0; nNoRefine <= 1; nNoRefine++)
    {
        SCOPED_TRACE(nNoRefine);
        m.m_param.bNoRefine = static_cast<uint8_t>(nNoRefine);
        ASSERT_TRUE(m.CaculateForeColor());
        CPixel16 F;
        CColorSpace::PixelFromSRGB8(&F, &est, 1);
        const CPixel16 edge = *dst.GetBuffer(10, 11);
        EXPECT_EQ(CPixel16(edge.r, edge.g, edge.b, 0), CPixel16(F.r, F.g, F.b, 0));
        EXPECT_EQ(*dst.GetBuffer(0, 0), *img->GetBuffer(0, 0));
        if (nNoRefine == 0)
        {
            const CPixel16 mid = *dst.GetBuffer(5, 5);
            EXPECT_EQ(CPixel16(mid.r, mid.g, mid.b, 0), CPixel16(30000, 20000, 10000, 0));
        }
        // Restore the colours for the next round.
        for (uint32_t i = 0; i < w * h; i++)
        {
            const uint16_t a = dst.m_pBits[i].a;
            dst.m_pBits[i] = img->m_pBits[i];
            dst.m_pBits[i].a = i == w * h - 1 ? 0 : (i == 0 ? 40000 : a);
        }
        dst.m_pBits[0].a = 65535;
    }
}

// ------------------------------------------------------------------------------------------------- whole runs

namespace
{
struct RunResult
{
    SyntheticComposite::METRICS metrics;
    bool bOk = false;
};

RunResult RunOnComposite(uint32_t w, uint32_t h, uint32_t nSeed, int nRadius, bool bNoRefine, int nPasses)
{
    RunResult res;
    SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(w, h, nSeed);
    if (!comp.pImage)
        return res;
    auto trimap = SyntheticComposite::MakeTrimap(*comp.pAlpha, nRadius);
    PARAM param;
    MasksFromTrimap(*trimap, param);
    param.bNoRefine = bNoRefine;
    param.nRefinePasses = static_cast<uint32_t>(nPasses);
    CHalvicImage16 dst;
    CInOutMatting m;
    m.m_pSrcImage = comp.pImage.get();
    m.m_pDstImage = &dst;
    m.m_pParam = &param;
    res.bOk = m.DoAlgorithm();
    if (!res.bOk)
        return res;
    CChannel16 alpha;
    alpha.DuplicateFrom(&dst, 3);
    res.metrics = SyntheticComposite::Measure(alpha, *comp.pAlpha, *trimap, &dst, comp.pFore.get());
    return res;
}
} // namespace

// Regression thresholds on the synthetic composites (soft discs, strands, a semi-transparent band): the figures at
// the time of writing plus a margin; a change that makes the matte clearly worse fails here.
TEST_F(InOutMattingFixture, SyntheticCompositeQuality)
{
    struct CASE
    {
        const char* pszName;
        uint32_t nSeed;
        int nRadius;
        bool bNoRefine;
        int nPasses;
        double dMaxSAD, dMaxMSE, dMaxForeErr;
    } rgCases[] = {
        // measured: SAD 0.398, MSE 0.00222, F error 0.00814
        {"refined", 1, 4, false, 2, 0.44, 0.0025, 0.0090},
        // measured: SAD 0.465, MSE 0.00290, F error 0.00650
        {"coarse only", 1, 4, true, 0, 0.51, 0.0032, 0.0072},
        // measured: SAD 0.400, MSE 0.00187, F error 0.00197
        {"wide band", 2, 8, false, 2, 0.44, 0.0021, 0.0022},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        const RunResult r = RunOnComposite(320, 240, c.nSeed, c.nRadius, c.bNoRefine, c.nPasses);
        ASSERT_TRUE(r.bOk);
        EXPECT_LE(r.metrics.dSAD, c.dMaxSAD);
        EXPECT_LE(r.metrics.dMSE, c.dMaxMSE);
        EXPECT_LE(r.metrics.dForeError, c.dMaxForeErr);
    }
}

// The worker path: started as a job, the run ends with success and posts its progress.
TEST_F(InOutMattingFixture, RunsOnTheWorker)
{
    CTestAlgorithmWorker worker(2);
    ASSERT_TRUE(worker.Started());
    SyntheticComposite::COMPOSITE comp = SyntheticComposite::Make(64, 48, 3);
    auto trimap = SyntheticComposite::MakeTrimap(*comp.pAlpha, 3);
    PARAM param;
    MasksFromTrimap(*trimap, param);
    CHalvicImage16 dst;
    ASSERT_TRUE(dst.DuplicateFrom(comp.pImage.get()));
    CInOutMatting m;
    EXPECT_TRUE(worker.Run(m, comp.pImage.get(), &dst, &param, 7));
}
