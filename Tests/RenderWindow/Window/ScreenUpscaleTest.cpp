// The high-density patterns: the x2 and x1.5 tables bit for bit on small canvases, the right-edge repeat, reads and
// writes kept inside odd and too-small images, the enlarged window picture drawn block by block equal to the whole
// canvas drawn at once, its growth with the window, and the choice of the display scale.
#include "Lib/RenderWindow/Window/ScreenUpscale.h"

#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using Table = std::vector<std::vector<int>>;

// A grey canvas from a table of levels (blue = green = red), alpha 7 so that the patterns' alpha 255 shows.
std::unique_ptr<CHalvicImage8> Grey(const Table& rgRows)
{
    auto img = std::make_unique<CHalvicImage8>();
    EXPECT_TRUE(img->Create(static_cast<uint32_t>(rgRows[0].size()), static_cast<uint32_t>(rgRows.size())));
    for (size_t y = 0; y < rgRows.size(); y++)
        for (size_t x = 0; x < rgRows[y].size(); x++)
        {
            const auto v = static_cast<uint8_t>(rgRows[y][x]);
            img->PutPixel(static_cast<int>(x), static_cast<int>(y), CPixel8(v, v, v, 7));
        }
    return img;
}

// Every pixel of img against the table: grey at that level and opaque.
void ExpectGrey(const CHalvicImage8& img, const Table& rgExpected)
{
    ASSERT_EQ(rgExpected.size(), img.m_nHeight);
    for (size_t y = 0; y < rgExpected.size(); y++)
    {
        ASSERT_EQ(rgExpected[y].size(), img.m_nWidth);
        for (size_t x = 0; x < rgExpected[y].size(); x++)
        {
            const auto v = static_cast<uint8_t>(rgExpected[y][x]);
            EXPECT_EQ(CPixel8(v, v, v, 255), img.GetPixel(static_cast<int>(x), static_cast<int>(y)))
                << "at " << x << "," << y;
        }
    }
}

const Table SOURCE_4X4 = {
    {0, 10, 21, 255},
    {3, 100, 7, 50},
    {200, 1, 99, 30},
    {17, 64, 128, 5},
};
} // namespace

TEST(ScreenUpscale, TimesTwoPatternTable)
{
    // Each source pixel C gives (UL + U + L + C) / 4, (U + C) / 2 over (L + C) / 2, C. By hand at C = (1, 1) = 100:
    // U = 10, L = 3, UL = 0 give 113 / 4 = 28, 110 / 2 = 55 and 103 / 2 = 51. Row 0 and column 0 use C itself for
    // the missing neighbours.
    const Table expected = {
        {0, 0, 5, 10, 15, 21, 138, 255},      {0, 0, 5, 10, 15, 21, 138, 255},
        {1, 1, 28, 55, 34, 14, 83, 152},      {3, 3, 51, 100, 53, 7, 28, 50},
        {101, 101, 76, 50, 51, 53, 46, 40},   {200, 200, 100, 1, 50, 99, 64, 30},
        {108, 108, 70, 32, 73, 113, 65, 17},  {17, 17, 40, 64, 96, 128, 66, 5},
    };
    auto src = Grey(SOURCE_4X4);
    CHalvicImage8 dst;
    ASSERT_TRUE(dst.Create(8, 8));
    EXPECT_EQ(wxSize(8, 8), UpscaleBlock(*src, 0, 0, 4, 4, 2.0, dst, 0, 0, 8, 8));
    ExpectGrey(dst, expected);
}

TEST(ScreenUpscale, OneAndAHalfPatternTable)
{
    // Each 2 x 2 block P Q / R S gives P, (P+Q)/2, Q / (P+R)/2, mid, (Q+S)/2 / R, (R+S)/2, S. By hand for the first
    // block (0, 10 / 3, 100): (0 + 3) / 2 = 1 and (10 + 100) / 2 = 55, whose mean is 28.
    const Table expected = {
        {0, 5, 10, 21, 138, 255},  {1, 28, 55, 14, 83, 152}, {3, 51, 100, 7, 28, 50},
        {200, 100, 1, 99, 64, 30}, {108, 70, 32, 113, 65, 17}, {17, 40, 64, 128, 66, 5},
    };
    auto src = Grey(SOURCE_4X4);
    CHalvicImage8 dst;
    ASSERT_TRUE(dst.Create(6, 6));
    EXPECT_EQ(wxSize(6, 6), UpscaleBlock(*src, 0, 0, 4, 4, 1.5, dst, 0, 0, 6, 6));
    ExpectGrey(dst, expected);
}

TEST(ScreenUpscale, OneAndAHalfRepeatsTheLastPairAtTheRightEdgeAndTheLastRowAtTheBottom)
{
    // A 4 x 2 source drawn 9 x 3 wide: the third block repeats the columns 2 and 3; the single row pair is the last.
    const Table expected = {
        {9, 29, 50, 101, 170, 240, 101, 170, 240},
        {43, 34, 26, 80, 102, 125, 80, 102, 125},
        {77, 40, 3, 60, 35, 11, 60, 35, 11},
    };
    auto src = Grey({{9, 50, 101, 240}, {77, 3, 60, 11}});
    CHalvicImage8 dst;
    ASSERT_TRUE(dst.Create(9, 3));
    EXPECT_EQ(wxSize(9, 3), UpscaleBlock(*src, 0, 0, 4, 2, 1.5, dst, 0, 0, 9, 3));
    ExpectGrey(dst, expected);
}

TEST(ScreenUpscale, ChannelsAreMixedSeparately)
{
    CHalvicImage8 src, dst;
    ASSERT_TRUE(src.Create(2, 1));
    src.PutPixel(0, 0, CPixel8(/*r=*/200, /*g=*/0, /*b=*/51, 0));
    src.PutPixel(1, 0, CPixel8(/*r=*/0, /*g=*/100, /*b=*/250, 0));
    ASSERT_TRUE(dst.Create(4, 2));
    UpscaleBlock(src, 0, 0, 2, 1, 2.0, dst, 0, 0, 4, 2);
    // Upper right of the first pixel is (U + C) / 2 = C in row 0; lower left of the second is (L + C) / 2.
    EXPECT_EQ(CPixel8(200, 0, 51, 255), dst.GetPixel(1, 0));
    EXPECT_EQ(CPixel8(100, 50, 150, 255), dst.GetPixel(2, 1));
}

TEST(ScreenUpscale, ReadsAndWritesStayInsideOddAndSmallImages)
{
    // Odd source widths at 1.5 (the last column has no partner), blocks reaching past the source, and destinations
    // too small for the block: every case stays inside both images (AddressSanitizer watches) and reports what it drew.
    struct
    {
        const char* szName;
        int nSrcW, nSrcH, x1, y1, x2, y2;
        double dScale;
        int nDstW, nDstH, nDstX, nDstY, nWidth, nHeight;
        wxSize drawn;
    } const rgCases[] = {
        {"odd width at 1.5", 5, 3, 0, 0, 5, 3, 1.5, 9, 6, 0, 0, 9, 6, wxSize(9, 6)},
        {"block past the source at 1.5", 4, 4, 2, 2, 9, 9, 1.5, 30, 30, 0, 0, 30, 30, wxSize(30, 30)},
        {"block past the source at 2", 3, 3, 1, 1, 8, 8, 2.0, 20, 20, 0, 0, 20, 20, wxSize(20, 20)},
        {"destination smaller than the block", 64, 64, 0, 0, 64, 64, 2.0, 50, 40, 10, 8, 128, 128, wxSize(40, 32)},
        {"destination offset outside", 4, 4, 0, 0, 4, 4, 2.0, 8, 8, 9, 0, 8, 8, wxSize(0, 0)},
        {"scale of 1 is not enlarged", 4, 4, 0, 0, 4, 4, 1.0, 8, 8, 0, 0, 8, 8, wxSize(0, 0)},
        {"empty block", 4, 4, 2, 0, 2, 4, 2.0, 8, 8, 0, 0, 8, 8, wxSize(0, 0)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto src = TestImages::Noise8(c.nSrcW, c.nSrcH, /*nSeed=*/5);
        CHalvicImage8 dst;
        ASSERT_TRUE(dst.Create(c.nDstW, c.nDstH));
        EXPECT_EQ(c.drawn, UpscaleBlock(*src, c.x1, c.y1, c.x2, c.y2, c.dScale, dst, c.nDstX, c.nDstY, c.nWidth,
                                        c.nHeight));
    }
    // The odd width: the last block takes the last column for both of its source columns.
    auto src = Grey({{1, 2, 3, 4, 90}, {5, 6, 7, 8, 30}});
    CHalvicImage8 dst;
    ASSERT_TRUE(dst.Create(9, 3));
    UpscaleBlock(*src, 0, 0, 5, 2, 1.5, dst, 0, 0, 9, 3);
    EXPECT_EQ(CPixel8(90, 90, 90, 255), dst.GetPixel(8, 0));
    EXPECT_EQ(CPixel8(60, 60, 60, 255), dst.GetPixel(7, 1));
}

TEST(ScreenImage, CanvasSizesBecomeWindowSizes)
{
    // 500 x 300 at 2 fills 1000 x 600 window pixels, 1000 x 600 at 1.5 fills 1500 x 900.
    struct
    {
        int nCanvasW, nCanvasH;
        double dScale;
        wxSize window;
    } const rgCases[] = {{500, 300, 2.0, wxSize(1000, 600)}, {1000, 600, 1.5, wxSize(1500, 900)}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.dScale);
        auto canvas = TestImages::Noise8(c.nCanvasW, c.nCanvasH, /*nSeed=*/3);
        CScreenImage screen;
        EXPECT_EQ(wxRect(wxPoint(0, 0), c.window), screen.Update(*canvas, wxRect(0, 0, 1, 1), c.dScale, c.window))
            << "a new window size draws the whole picture";
        EXPECT_EQ(static_cast<uint32_t>(c.window.x), screen.Image().m_nWidth);
        EXPECT_EQ(static_cast<uint32_t>(c.window.y), screen.Image().m_nHeight);
        // The far corner shows the canvas's far corner (the lower right pixel of its pattern block is a source
        // pixel at both scales).
        CPixel8 corner = canvas->GetPixel(c.nCanvasW - 1, c.nCanvasH - 1);
        corner.a = 255;
        EXPECT_EQ(corner, screen.Image().GetPixel(c.window.x - 1, c.window.y - 1));
    }
}

TEST(ScreenImage, BlocksDrawnOneByOneEqualTheWholeCanvasDrawnAtOnce)
{
    // The render pass reports 64 x 64 tiles; redrawing only those must give exactly the picture of a full redraw,
    // including the neighbours whose x2 patterns read a changed tile's last column and row. Odd canvas sizes and
    // windows a pixel wider than the exact scale cover the edges.
    struct
    {
        double dScale;
        int nCanvasW, nCanvasH;
        wxSize window;
    } const rgCases[] = {
        {2.0, 301, 203, wxSize(602, 406)},
        {2.0, 300, 200, wxSize(601, 401)},
        {1.5, 301, 203, wxSize(451, 304)},
        {1.5, 300, 200, wxSize(452, 301)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.dScale << " " << c.nCanvasW << "x" << c.nCanvasH);
        auto canvas = TestImages::Noise8(c.nCanvasW, c.nCanvasH, /*nSeed=*/11);
        CScreenImage tiles;
        tiles.Update(*canvas, wxRect(0, 0, c.nCanvasW, c.nCanvasH), c.dScale, c.window);
        std::mt19937 rng(23);
        for (int nRound = 0; nRound < 6; nRound++)
        {
            const int c0 = static_cast<int>(rng() % 5), r0 = static_cast<int>(rng() % 4);
            const wxRect tile(c0 * 64, r0 * 64, std::min(64, c.nCanvasW - c0 * 64), std::min(64, c.nCanvasH - r0 * 64));
            auto fresh = TestImages::Noise8(tile.width, tile.height, /*nSeed=*/100 + nRound);
            for (int y = 0; y < tile.height; y++)
                for (int x = 0; x < tile.width; x++)
                    canvas->PutPixel(tile.x + x, tile.y + y, fresh->GetPixel(x, y));
            const wxRect drawn = tiles.Update(*canvas, tile, c.dScale, c.window);
            EXPECT_TRUE(drawn.Contains(wxRect(static_cast<int>(tile.x * c.dScale),
                                              static_cast<int>(tile.y * c.dScale), 1, 1)));
        }
        CScreenImage whole;
        whole.Update(*canvas, wxRect(0, 0, c.nCanvasW, c.nCanvasH), c.dScale, c.window);
        EXPECT_TRUE(TestImages::ImagesNear(whole.Image(), tiles.Image(), /*nTolerance=*/0));
    }
}

TEST(ScreenImage, GrowsWithTheWindow)
{
    // The enlarged picture follows the window: a later, larger window gets a larger picture instead of writes past
    // the first one (AddressSanitizer watches), and the area beyond the canvas is black.
    auto small = TestImages::Noise8(100, 50, /*nSeed=*/1);
    auto large = TestImages::Noise8(640, 400, /*nSeed=*/2);
    CScreenImage screen;
    screen.Update(*small, wxRect(0, 0, 100, 50), 2.0, wxSize(200, 100));
    EXPECT_EQ(wxRect(0, 0, 1280, 800), screen.Update(*large, wxRect(0, 0, 64, 64), 2.0, wxSize(1280, 800)));
    // The odd last column and row are no whole pattern block: they stay black.
    EXPECT_EQ(wxRect(0, 0, 1280, 800), screen.Update(*large, wxRect(0, 0, 64, 64), 2.0, wxSize(1281, 801)));
    EXPECT_EQ(1281u, screen.Image().m_nWidth);
    EXPECT_EQ(CPixel8(0, 0, 0, 0), screen.Image().GetPixel(1280, 800));
    EXPECT_EQ(wxRect(), screen.Update(*large, wxRect(0, 0, 64, 64), 1.0, wxSize(640, 400))) << "scale 1: none";
}

TEST(DisplayScale, FromPixelsPerInchUnlessTheWindowLibraryScales)
{
    struct
    {
        int nPPI;
        double dContentScale;
        double dExpected;
    } const rgCases[] = {
        {96, 1.0, 1.0},  {139, 1.0, 1.0}, {140, 1.0, 1.5}, {179, 1.0, 1.5},
        {180, 1.0, 2.0}, {288, 1.0, 2.0}, {192, 2.0, 0.5}, {96, 1.5, 1.0 / 1.5},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.nPPI << " ppi, content scale " << c.dContentScale);
        EXPECT_DOUBLE_EQ(c.dExpected, PickDisplayScale(c.nPPI, c.dContentScale));
    }
}
