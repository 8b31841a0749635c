// In/out matting's further colour filling: colour-word decoding and distance, the blur filling, the nearby
// filling over the grid and its passes, and the colour-cube filling with its unrolled faces.
#include "Tests/Algorithm/Matting/InOut/InOutExtraTestUtil.h"

#include <cmath>
#include <limits>

// ------------------------------------------------------------------------------------------------- colour words

TEST_F(InOutMattingExtra, WordToPixelEnds)
{
    EXPECT_EQ(CWordColor::WordToPixel(0), CPixel16(0, 0, 0, 65535));
    // 31 decodes from level 255, not 248.
    EXPECT_EQ(CWordColor::WordToPixel(32767), CPixel16(64955, 64955, 64955, 65535));
    EXPECT_EQ(CWordColor::WordToPixel((1 << 10) | (2 << 5) | 3), CPixel16(g_sRGB[8], g_sRGB[16], g_sRGB[24], 65535));
}

// Decoding and encoding again gives the word back, for every word: each component lands in its own cell.
TEST_F(InOutMattingExtra, WordToPixelRoundTripsEveryWord)
{
    for (uint32_t w = 0; w < 32768; w++)
        ASSERT_EQ(CWordColor::PixelToWord(CWordColor::WordToPixel(static_cast<uint16_t>(w))), w);
}

TEST_F(InOutMattingExtra, WordDistanceAndColorIndex)
{
    EXPECT_EQ(CWordColor::Distance(0, 32767), 93);
    EXPECT_EQ(CWordColor::Distance(12345, 12345), 0);
    // One component apart each way: red up 3, green down 2, blue unchanged.
    EXPECT_EQ(CWordColor::Distance((10 << 10) | (20 << 5) | 7, (13 << 10) | (18 << 5) | 7), 5);
    EXPECT_EQ(CWordColor::Distance((13 << 10) | (18 << 5) | 7, (10 << 10) | (20 << 5) | 7), 5);
    EXPECT_EQ(ColorIndex(255), 31);
    EXPECT_EQ(ColorIndex(7), 0);
    EXPECT_EQ(ColorIndex(8), 1);
}

// ------------------------------------------------------------------------------------------------- ExpandColor8

TEST_F(InOutMattingExtra, BlurFillLeavesFullImageAlone)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(12, 9));
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        img.m_pBits[i] = CPixel8(uint8_t(i * 7), uint8_t(i * 3), uint8_t(i), 255);
    CHalvicImage8 before;
    ASSERT_TRUE(before.DuplicateFrom(&img));
    EXPECT_EQ(ExpandColor8(&img, /*dSigma=*/2.0), 0);
    EXPECT_TRUE(std::equal(img.m_pBits, img.m_pBits + img.m_nTotalPixel, before.m_pBits));
}

// A 6 x 6 patch of one colour in the corner of an empty 40 x 40 image: its gaps and near pixels take the patch's
// colour, pixels far from it end all zero and are counted.
TEST_F(InOutMattingExtra, BlurFillSpreadsMeanColourAndCountsFarPixels)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(40, 40));
    std::fill(img.m_pBits, img.m_pBits + img.m_nTotalPixel, CPixel8());
    const CPixel8 patch(200, 100, 40, 255);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++)
            img.PutPixel(x, y, patch);
    img.PutPixel(2, 2, CPixel8()); // a gap inside the patch
    const int nEmpty = ExpandColor8(&img, /*dSigma=*/1.5);

    int nZero = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
        {
            const CPixel8 px = img.GetPixel(x, y);
            if (px == CPixel8())
            {
                nZero++;
                continue;
            }
            ASSERT_EQ(px.a, 255);
            if (x > 5 || y > 5)
                continue; // low coverage: the blur's rounding is magnified by 255 / coverage
            // Colour / coverage: the patch colour up to the blur's integer rounding.
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            EXPECT_NEAR(px.r, patch.r, 3);
            EXPECT_NEAR(px.g, patch.g, 3);
            EXPECT_NEAR(px.b, patch.b, 3);
        }
    EXPECT_EQ(nEmpty, nZero);
    EXPECT_GT(nEmpty, 1500);
    EXPECT_EQ(img.GetPixel(39, 39), CPixel8());
    EXPECT_EQ(img.GetPixel(2, 2).a, 255);
}

TEST_F(InOutMattingExtra, BlurFillFailureLeavesImage)
{
    EXPECT_EQ(ExpandColor8(nullptr, 2.0), -1);
    CHalvicImage8 img;
    EXPECT_EQ(ExpandColor8(&img, 2.0), -1);
    ASSERT_TRUE(img.Create(4, 4));
    std::fill(img.m_pBits, img.m_pBits + 16, CPixel8(1, 2, 3, 4));
    EXPECT_EQ(ExpandColor8(&img, std::numeric_limits<double>::quiet_NaN()), -1);
    EXPECT_EQ(img.GetPixel(3, 3), CPixel8(1, 2, 3, 4));
}

// ------------------------------------------------------------------------------------------------- ExpandColorByNear

namespace
{
// The 8-bit colour of the flat source used below and the estimate that matches it exactly.
constexpr uint8_t NEAR_LEVEL = 120;
} // namespace

// Estimates on every grid pixel of a step-2 grid except one hole: the hole is filled, the off-grid pixels are never
// visited, and the single pass (fewer than 100 pixels set) ends the operation with the hole's estimate present.
TEST_F(InOutMattingExtra, NearFillVisitsOnlyGridPixels)
{
    Prepare(30, 30, Levels(NEAR_LEVEL, NEAR_LEVEL, NEAR_LEVEL));
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(30, 30));
    std::fill(img.m_pBits, img.m_pBits + img.m_nTotalPixel, CPixel8());
    for (int y = 0; y < 30; y += 2)
        for (int x = 0; x < 30; x += 2)
            img.PutPixel(x, y, Present(NEAR_LEVEL, NEAR_LEVEL, NEAR_LEVEL));
    img.PutPixel(10, 10, CPixel8());
    m_matting.ExpandColorByNear(&img, /*nStep=*/2);
    EXPECT_EQ(img.GetPixel(10, 10), Present(NEAR_LEVEL, NEAR_LEVEL, NEAR_LEVEL));
    EXPECT_EQ(img.GetPixel(11, 11), CPixel8());
    EXPECT_EQ(img.GetPixel(11, 10), CPixel8());
}

// A pixel needs more than five present estimates among the grid pixels of its window.
TEST_F(InOutMattingExtra, NearFillNeedsSixEstimates)
{
    for (int nEstimates : {5, 6})
    {
        SCOPED_TRACE(nEstimates);
        Prepare(20, 20, Levels(NEAR_LEVEL, NEAR_LEVEL, NEAR_LEVEL));
        CHalvicImage8 img;
        ASSERT_TRUE(img.Create(20, 20));
        std::fill(img.m_pBits, img.m_pBits + img.m_nTotalPixel, CPixel8(NEAR_LEVEL, 0, 0, 1)); // marked, not empty
        for (int i = 0; i < nEstimates; i++)
            img.PutPixel(i, 0, Present(NEAR_LEVEL, NEAR_LEVEL, NEAR_LEVEL));
        img.PutPixel(10, 10, CPixel8());
        m_matting.ExpandColorByNear(&img, /*nStep=*/1);
        EXPECT_EQ(img.GetPixel(10, 10).a, nEstimates > 5 ? 255 : 0);
    }
}

// The candidate is the estimate closest to the photo's colour among window pixels whose photo colour is close;
// known pixels and pixels that already hold something are not filled.
TEST_F(InOutMattingExtra, NearFillTakesBestMatchingEstimate)
{
    Prepare(20, 20, Levels(NEAR_LEVEL, NEAR_LEVEL, NEAR_LEVEL));
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(20, 20));
    std::fill(img.m_pBits, img.m_pBits + img.m_nTotalPixel, CPixel8(0, 0, 0, 1));
    // Row 0: estimates off the photo's colour by 3 levels (distance 1.5), one by 1 level at (7, 0).
    for (int x = 0; x < 10; x++)
        img.PutPixel(x, 0, Present(NEAR_LEVEL + 3, NEAR_LEVEL + 3, NEAR_LEVEL + 3));
    img.PutPixel(7, 0, Present(NEAR_LEVEL + 1, NEAR_LEVEL + 1, NEAR_LEVEL + 1));
    // An exact estimate whose photo pixel differs: not a candidate.
    *m_src.GetBuffer(12, 0) = Levels(0, 0, 0);
    img.PutPixel(12, 0, Present(NEAR_LEVEL, NEAR_LEVEL, NEAR_LEVEL));
    img.PutPixel(5, 5, CPixel8());
    img.PutPixel(6, 6, CPixel8());
    SetStatus(6, 6, INOUT_STATUS_FORE);
    m_matting.ExpandColorByNear(&img, /*nStep=*/1);
    EXPECT_EQ(img.GetPixel(5, 5), Present(NEAR_LEVEL + 1, NEAR_LEVEL + 1, NEAR_LEVEL + 1));
    EXPECT_EQ(img.GetPixel(6, 6), CPixel8());
    EXPECT_EQ(img.GetPixel(5, 6), CPixel8(0, 0, 0, 1));
}

// Estimates in columns 0..9 of a 10-row strip: the first pass (reach 20) fills up to column 29, each later pass
// (reach 10, serving from the pixels set before) ten columns more, and the fifteenth pass is the last.
TEST_F(InOutMattingExtra, NearFillGrowsByPassesUpToFifteen)
{
    Prepare(200, 10, Levels(NEAR_LEVEL, NEAR_LEVEL, NEAR_LEVEL));
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(200, 10));
    std::fill(img.m_pBits, img.m_pBits + img.m_nTotalPixel, CPixel8());
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++)
            img.PutPixel(x, y, Present(NEAR_LEVEL, NEAR_LEVEL, NEAR_LEVEL));
    m_matting.ExpandColorByNear(&img, /*nStep=*/1);
    for (int y = 0; y < 10; y++)
    {
        EXPECT_EQ(img.GetPixel(169, y), Present(NEAR_LEVEL, NEAR_LEVEL, NEAR_LEVEL)) << y;
        EXPECT_EQ(img.GetPixel(170, y), CPixel8()) << y;
    }
}

TEST_F(InOutMattingExtra, NearFillRefusesBadArguments)
{
    Prepare(10, 10, Levels(NEAR_LEVEL, NEAR_LEVEL, NEAR_LEVEL));
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(10, 10));
    std::fill(img.m_pBits, img.m_pBits + img.m_nTotalPixel, Present(NEAR_LEVEL, NEAR_LEVEL, NEAR_LEVEL));
    img.PutPixel(5, 5, CPixel8());
    m_matting.ExpandColorByNear(&img, /*nStep=*/0);
    EXPECT_EQ(img.GetPixel(5, 5), CPixel8());
    m_matting.ExpandColorByNear(nullptr, 1);
    CHalvicImage8 small;
    ASSERT_TRUE(small.Create(9, 10));
    m_matting.ExpandColorByNear(&small, 1); // wrong size: nothing read or written
    // A huge step: only (0, 0) is on the grid.
    m_matting.ExpandColorByNear(&img, /*nStep=*/std::numeric_limits<int>::max());
    EXPECT_EQ(img.GetPixel(5, 5), CPixel8());
}

// ------------------------------------------------------------------------------------------------- GlobalExpanding

namespace
{
// The 8-bit level at the middle of 5-bit cell c, safe from rounding in the conversions.
uint8_t Cell(int c) { return static_cast<uint8_t>(c * 8 + 4); }
} // namespace

TEST_F(InOutMattingExtra, ColourCubeClassifiesByDilatedCells)
{
    struct CASE
    {
        const char* pszName;
        int r, g, b;     // cell of the unknown pixel
        int nExpected;   // 0 none, 1 object, 2 background
    };
    // Object colour in cell (10, 10, 10) and (1, 5, 5); background colour in cell (12, 12, 12).
    const CASE rgCases[] = {
        {"next to the object only", 9, 9, 9, 1},
        {"in the object cell", 10, 10, 10, 1},
        {"next to both", 11, 11, 11, 0},
        {"next to the background only", 13, 13, 12, 2},
        {"two cells away from all", 14, 14, 14, 0},
        {"on the face next to an object cell: own cell only", 0, 5, 5, 0},
        {"inside next to the same object cell", 2, 5, 5, 1},
    };
    const int nCases = static_cast<int>(std::size(rgCases));
    CHalvicImage8 img8;
    ASSERT_TRUE(img8.Create(nCases + 3, 1));
    img8.PutPixel(0, 0, Present(Cell(10), Cell(10), Cell(10)));
    img8.PutPixel(1, 0, Present(Cell(1), Cell(5), Cell(5)));
    img8.PutPixel(2, 0, Present(Cell(12), Cell(12), Cell(12)));
    for (int i = 0; i < nCases; i++)
        img8.PutPixel(3 + i, 0, Present(Cell(rgCases[i].r), Cell(rgCases[i].g), Cell(rgCases[i].b)));
    CHalvicImage16 src;
    ASSERT_TRUE(src.From8Bit(&img8, COLOR_SPACE_SRGB));
    Prepare(nCases + 3, 1, CPixel16());
    ASSERT_TRUE(m_src.DuplicateFrom(&src));
    SetStatus(0, 0, INOUT_STATUS_FORE);
    SetStatus(1, 0, INOUT_STATUS_FORE);
    SetStatus(2, 0, INOUT_STATUS_BACK);
    // An estimate already there is overwritten (case 0 gets an object estimate).
    Fore(3, 0) = Present(1, 2, 3);
    CHalvicImage8 back8;
    ASSERT_TRUE(m_src.To8Bit(&back8, COLOR_SPACE_SRGB));

    m_matting.GlobalExpanding();
    for (int i = 0; i < nCases; i++)
    {
        SCOPED_TRACE(rgCases[i].pszName);
        CPixel8 expected = back8.GetPixel(3 + i, 0);
        expected.a = 255;
        EXPECT_EQ(Fore(3 + i, 0), rgCases[i].nExpected == 1 ? expected : CPixel8());
        EXPECT_EQ(Back(3 + i, 0), rgCases[i].nExpected == 2 ? expected : CPixel8());
    }
    // Known pixels get no estimates.
    EXPECT_EQ(Fore(0, 0), CPixel8());
    EXPECT_EQ(Back(2, 0), CPixel8());
}

TEST_F(InOutMattingExtra, ColourCubeWithoutStateDoesNothing)
{
    CInOutMatting m;
    m.GlobalExpanding(); // no source, no status, no estimates
    Prepare(4, 4, CPixel16());
    m_matting.m_imgBack.Free();
    m_matting.GlobalExpanding();
    EXPECT_EQ(Fore(0, 0), CPixel8());
}
