// In/out matting's border operations: the two mask waves into the unknown region, the local re-estimation of
// colour and alpha along the border (whole image and one strip), the roughness ratio and the alpha dump.
#include "Tests/Algorithm/Matting/InOut/InOutExtraTestUtil.h"

#include "Tests/Common/TestEnv.h"

#include <filesystem>
#include <string>

// ------------------------------------------------------------------------------------------------- ExpandForeBackMask

namespace
{
void FillMasks(CHalvicImage16& img, uint32_t w, uint32_t h)
{
    ASSERT_TRUE(img.Create(w, h));
    std::fill(img.m_pBits, img.m_pBits + img.m_nTotalPixel, CPixel16(0, 0, 7, 9));
}
} // namespace

// One row, object seed at column 0 and background seed at column 9: each value falls by one a ring from 65534 next
// to its seed, stops at a known pixel, and leaves the seeds, blue and alpha alone.
TEST_F(InOutMattingExtra, MaskWavesFallRingByRing)
{
    Prepare(10, 1, CPixel16());
    CHalvicImage16 masks;
    FillMasks(masks, 10, 1);
    masks.GetBuffer(0, 0)->r = 1;
    masks.GetBuffer(9, 0)->g = 5;
    SetStatus(6, 0, INOUT_STATUS_FORE);
    ASSERT_TRUE(m_matting.ExpandForeBackMask(&masks));
    const uint16_t rgRed[10] = {1, 65534, 65533, 65532, 65531, 65530, 0, 0, 0, 0};
    const uint16_t rgGreen[10] = {0, 0, 0, 0, 0, 0, 0, 65533, 65534, 5};
    for (int x = 0; x < 10; x++)
    {
        SCOPED_TRACE(x);
        const CPixel16 px = masks.GetPixel(x, 0);
        EXPECT_EQ(px.r, rgRed[x]);
        EXPECT_EQ(px.g, rgGreen[x]);
        EXPECT_EQ(px.b, 7);
        EXPECT_EQ(px.a, 9);
    }
}

// The scan queues a pixel next to a seed whatever its status; the wave then spreads on from it into unknown pixels
// (its own test is on the pixels it reaches, not on the one it leaves).
TEST_F(InOutMattingExtra, MaskWaveScanQueuesKnownNeighbours)
{
    Prepare(3, 1, CPixel16());
    CHalvicImage16 masks;
    FillMasks(masks, 3, 1);
    masks.GetBuffer(0, 0)->r = 100;
    SetStatus(1, 0, INOUT_STATUS_BACK);
    ASSERT_TRUE(m_matting.ExpandForeBackMask(&masks));
    EXPECT_EQ(masks.GetPixel(1, 0).r, 65534);
    EXPECT_EQ(masks.GetPixel(2, 0).r, 65533);
}

// A ring longer than 1000 pixels steps down once within it: rows 1 and 2 of a 1500-wide strip under a seed row.
TEST_F(InOutMattingExtra, MaskWaveStepsWithinLongRings)
{
    Prepare(1500, 3, CPixel16());
    CHalvicImage16 masks;
    FillMasks(masks, 1500, 3);
    for (int x = 0; x < 1500; x++)
        masks.GetBuffer(x, 0)->r = 1;
    ASSERT_TRUE(m_matting.ExpandForeBackMask(&masks));
    EXPECT_EQ(masks.GetPixel(0, 1).r, 65534);
    EXPECT_EQ(masks.GetPixel(999, 1).r, 65534);
    EXPECT_EQ(masks.GetPixel(1000, 1).r, 65533);
    EXPECT_EQ(masks.GetPixel(1499, 1).r, 65533);
    EXPECT_EQ(masks.GetPixel(0, 2).r, 65532);
    EXPECT_EQ(masks.GetPixel(999, 2).r, 65532);
    EXPECT_EQ(masks.GetPixel(1000, 2).r, 65531);
    for (int x = 0; x < 1500; x++)
        ASSERT_EQ(masks.GetPixel(x, 1).g, 0) << x; // no green seeds: green unchanged
}

TEST_F(InOutMattingExtra, MaskWavesWithoutSeedsOrWithWrongSize)
{
    Prepare(6, 4, CPixel16());
    CHalvicImage16 masks;
    FillMasks(masks, 6, 4);
    ASSERT_TRUE(m_matting.ExpandForeBackMask(&masks));
    for (uint32_t i = 0; i < masks.m_nTotalPixel; i++)
        ASSERT_EQ(masks.m_pBits[i], CPixel16(0, 0, 7, 9));
    CHalvicImage16 other;
    FillMasks(other, 5, 4);
    EXPECT_FALSE(m_matting.ExpandForeBackMask(&other));
    EXPECT_FALSE(m_matting.ExpandForeBackMask(nullptr));
}

// ------------------------------------------------------------------------------------------------- RefineBorder

namespace
{
constexpr int BORDER_W = 20;
constexpr int BORDER_H = 12;
constexpr uint16_t BAND_ALPHA = 51000; // 199 in 8 bits: neither background (< 64) nor object (> 200)

const CPixel16& BorderBack()
{
    static const CPixel16 px(g_sRGB[20], g_sRGB[20], g_sRGB[150]);
    return px;
}
const CPixel16& BorderFore()
{
    static const CPixel16 px(g_sRGB[230], g_sRGB[220], g_sRGB[40]);
    return px;
}
} // namespace

class InOutMattingBorder : public InOutMattingExtra
{
protected:
    // Background in columns 0..7 (alpha 0), a band 8..10 of half-and-half pixels (alpha BAND_ALPHA), object from 11
    // (alpha 65535). With radius 2 only column 9 sees both sides in its window.
    void PrepareBorder(uint16_t nBandAlpha = BAND_ALPHA)
    {
        Prepare(BORDER_W, BORDER_H, CPixel16());
        ASSERT_TRUE(m_dst.Create(BORDER_W, BORDER_H));
        const CPixel16 B = BorderBack(), F = BorderFore();
        const CPixel16 M((B.r + F.r) / 2, (B.g + F.g) / 2, (B.b + F.b) / 2);
        for (int y = 0; y < BORDER_H; y++)
            for (int x = 0; x < BORDER_W; x++)
            {
                const CPixel16 px = x < 8 ? B : (x <= 10 ? M : F);
                *m_src.GetBuffer(x, y) = px;
                *m_dst.GetBuffer(x, y) = CPixel16(px.r, px.g, px.b, x < 8 ? 0 : (x <= 10 ? nBandAlpha : 65535));
                SetStatus(x, y, x < 8 ? INOUT_STATUS_BACK : (x <= 10 ? INOUT_STATUS_UNKNOWN : INOUT_STATUS_FORE));
            }
        m_matting.m_pDstImage = &m_dst;
    }

    CHalvicImage16 m_dst;
};

TEST_F(InOutMattingBorder, RefineBorderTakesObjectMeanAndLowersAlpha)
{
    PrepareBorder();
    CHalvicImage16 before;
    ASSERT_TRUE(before.DuplicateFrom(&m_dst));
    ASSERT_TRUE(m_matting.RefineBorder(nullptr));
    for (int y = 0; y < BORDER_H; y++)
        for (int x = 0; x < BORDER_W; x++)
        {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            const CPixel16 px = m_dst.GetPixel(x, y);
            if (x == 9 && y >= 2 && y < BORDER_H - 2)
            {
                EXPECT_EQ(px.r, BorderFore().r);
                EXPECT_EQ(px.g, BorderFore().g);
                EXPECT_EQ(px.b, BorderFore().b);
                // Half and half in linear light: an alpha between a half and three quarters, below the band's.
                EXPECT_GT(px.a, 32768);
                EXPECT_LT(px.a, 49151);
            }
            else
                EXPECT_EQ(px, before.GetPixel(x, y)); // other columns, and rows within the radius of the edge
        }
}

TEST_F(InOutMattingBorder, RefineBorderNeverRaisesAlphaAndRadiusZeroDoesNothing)
{
    PrepareBorder(/*nBandAlpha=*/16384); // 64 in 8 bits: still not background
    ASSERT_TRUE(m_matting.RefineBorder(nullptr));
    EXPECT_EQ(m_dst.GetPixel(9, 5), CPixel16(BorderFore().r, BorderFore().g, BorderFore().b, 16384));

    PrepareBorder();
    CHalvicImage16 before;
    ASSERT_TRUE(before.DuplicateFrom(&m_dst));
    m_matting.m_param.nBorderRadius = 0;
    ASSERT_TRUE(m_matting.RefineBorder(nullptr));
    EXPECT_TRUE(std::equal(m_dst.m_pBits, m_dst.m_pBits + m_dst.m_nTotalPixel, before.m_pBits));
    // A radius wider than the image: no pixel lies far enough inside.
    m_matting.m_param.nBorderRadius = 4000000000u;
    ASSERT_TRUE(m_matting.RefineBorder(nullptr));
    EXPECT_TRUE(std::equal(m_dst.m_pBits, m_dst.m_pBits + m_dst.m_nTotalPixel, before.m_pBits));
}

// A strip holding image rows 3..11: its rows at least the radius inside the strip match the whole-image run, rows
// within the radius of the strip's edges stay.
TEST_F(InOutMattingBorder, RefineBorderStripMatchesWholeImage)
{
    PrepareBorder();
    CHalvicImage16 whole;
    ASSERT_TRUE(m_matting.RefineBorder(nullptr));
    ASSERT_TRUE(whole.DuplicateFrom(&m_dst));

    PrepareBorder();
    const int nFrom = 3, nRows = BORDER_H - nFrom;
    CHalvicImage16 src, dst;
    ASSERT_TRUE(src.Create(BORDER_W, nRows));
    ASSERT_TRUE(dst.Create(BORDER_W, nRows));
    std::copy(m_src.GetBuffer(0, nFrom), m_src.GetBuffer(0, nFrom) + BORDER_W * nRows, src.m_pBits);
    std::copy(m_dst.GetBuffer(0, nFrom), m_dst.GetBuffer(0, nFrom) + BORDER_W * nRows, dst.m_pBits);
    ALGORITHM_TASK task(&m_matting, nFrom, BORDER_H, nFrom, BORDER_H, &src, &dst);
    ASSERT_TRUE(m_matting.RefineBorder(&task));
    for (int y = 0; y < nRows; y++)
    {
        SCOPED_TRACE(y);
        const bool bInside = y >= 2 && y < nRows - 2;
        EXPECT_EQ(dst.GetPixel(9, y), bInside ? whole.GetPixel(9, nFrom + y) : m_dst.GetPixel(9, nFrom + y));
    }
}

TEST_F(InOutMattingBorder, RefineBorderRefusesMissingImages)
{
    PrepareBorder();
    m_matting.m_pDstImage = nullptr;
    EXPECT_FALSE(m_matting.RefineBorder(nullptr));
    CHalvicImage16 narrow;
    ASSERT_TRUE(narrow.Create(BORDER_W - 1, BORDER_H));
    m_matting.m_pDstImage = &narrow;
    EXPECT_FALSE(m_matting.RefineBorder(nullptr));
    CInOutMatting empty;
    EXPECT_FALSE(empty.RefineBorder(nullptr));
}

// ------------------------------------------------------------------------------------------------- StatisticFBSmoothy

namespace
{
// Object (status 128) above, background (64) below, each a checker of grey levels 100 and 100 + amplitude, with two
// unknown rows of level 100 between them so that neither region's roughness sees the other.
void Checkers(CHalvicImage16& img, CChannel8& status, uint32_t w, uint32_t h, int nForeAmp, int nBackAmp)
{
    ASSERT_TRUE(img.Create(w, h));
    ASSERT_TRUE(status.Create(w, h));
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            const uint8_t nStatus =
                y + 1 < h / 2 ? INOUT_STATUS_FORE : (y <= h / 2 ? INOUT_STATUS_UNKNOWN : INOUT_STATUS_BACK);
            const int nAmp = nStatus == INOUT_STATUS_FORE ? nForeAmp : (nStatus == INOUT_STATUS_BACK ? nBackAmp : 0);
            const int v = 100 + ((x + y) % 2 ? nAmp : 0);
            *img.GetBuffer(x, y) = CPixel16(g_sRGB[v], g_sRGB[v], g_sRGB[v]);
            status.Set(x, y, nStatus);
        }
}
} // namespace

TEST_F(InOutMattingExtra, SmoothyRatioOfRoughness)
{
    struct CASE
    {
        const char* pszName;
        uint32_t w, h;
        int nForeAmp, nBackAmp;
        double dLow, dHigh;
    };
    const CASE rgCases[] = {
        {"flat object, textured background", 20, 20, 0, 30, 0.1, 0.1},
        {"textured object, flat background", 20, 20, 30, 0, 10, 10},
        {"both flat", 20, 20, 0, 0, 10, 10},
        {"twice as rough", 40, 40, 40, 20, 1.999, 2.001},
        {"three times as smooth", 40, 40, 10, 30, 0.333, 0.334},
        {"two rows", 20, 2, 30, 10, 1, 1},
        {"two columns", 2, 20, 30, 10, 1, 1},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CHalvicImage16 img;
        CChannel8 status;
        Checkers(img, status, c.w, c.h, c.nForeAmp, c.nBackAmp);
        const double q = StatisticFBSmoothy(&img, &status);
        EXPECT_GE(q, c.dLow);
        EXPECT_LE(q, c.dHigh);
    }
}

TEST_F(InOutMattingExtra, SmoothyWithoutOneSideOrBadInputIsOne)
{
    CHalvicImage16 img;
    CChannel8 status;
    Checkers(img, status, 10, 10, 30, 10);
    for (uint32_t i = 0; i < status.m_nbyteSize; i++)
        if (status.m_pBits[i] == INOUT_STATUS_BACK)
            status.m_pBits[i] = INOUT_STATUS_UNKNOWN;
    EXPECT_EQ(StatisticFBSmoothy(&img, &status), 1.0);
    CChannel8 small;
    ASSERT_TRUE(small.Create(9, 10));
    EXPECT_EQ(StatisticFBSmoothy(&img, &small), 1.0);
    EXPECT_EQ(StatisticFBSmoothy(nullptr, &status), 1.0);
    CHalvicImage16 empty;
    EXPECT_EQ(StatisticFBSmoothy(&empty, &status), 1.0);
}

// ------------------------------------------------------------------------------------------------- DumpMask

TEST_F(InOutMattingExtra, DumpMaskWritesAlphaPicture)
{
    CTempDir dir;
    const std::string szPath = dir.File("alpha.png");
    const std::wstring wszPath(szPath.begin(), szPath.end());
    m_matting.DumpMask(wszPath.c_str()); // no destination: nothing written
    EXPECT_FALSE(std::filesystem::exists(szPath));

    CHalvicImage16 dst;
    ASSERT_TRUE(dst.Create(16, 8));
    for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
        dst.m_pBits[i] = CPixel16(1, 2, 3, static_cast<uint16_t>(i * 500));
    m_matting.m_pDstImage = &dst;
    m_matting.DumpMask(wszPath.c_str());
    CHalvicImage8 back;
    ASSERT_TRUE(back.LoadFile(wszPath.c_str()));
    EXPECT_EQ(back.m_nWidth, 16u);
    EXPECT_EQ(back.m_nHeight, 8u);
    EXPECT_EQ(back.GetPixel(0, 0).r, 0);
    EXPECT_GT(back.GetPixel(15, 7).r, back.GetPixel(1, 0).r);
}
