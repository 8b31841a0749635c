// Lines and shapes: fill weighting by alpha, the thin outline, line coverage and reach, the dash, the ellipse and
// the gradient line, and pens of their own drawing on several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "Lib/RenderWindow/Resource/BasicImageResource.h"

namespace
{
const CPixel8 WHITE(255, 255, 255, 255);
const CPixel8 BLACK(0, 0, 0, 255);

void Fill(CHalvicImage8& img, int w, int h, CPixel8 px)
{
    ASSERT_TRUE(img.Create(w, h));
    std::fill(img.m_pBits, img.m_pBits + img.m_nTotalPixel, px);
}
} // namespace

TEST(BasicImageDraw, OpaqueFillPaintsEveryPixelIncludingTheEdges)
{
    CHalvicImage8 img;
    Fill(img, 5, 4, CPixel8(10, 20, 30, 255));
    img.PutPixel(0, 0, CPixel8(0, 0, 0, 0));
    img.PutPixel(4, 3, CPixel8(0, 0, 0, 0));
    const CPixel8 colour(200, 100, 50, 255);
    CBasicImageResource::FillSolidRect(&img, wxRect(0, 0, 5, 4), colour, 255);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(img.GetPixel(x, y), colour) << x << "," << y;
}

TEST(BasicImageDraw, TranslucentFillTintsByEachPixelsAlpha)
{
    CHalvicImage8 img;
    Fill(img, 3, 1, CPixel8(0, 0, 0, 0));
    img.PutPixel(1, 0, CPixel8(0, 0, 0, 255));
    img.PutPixel(2, 0, CPixel8(0, 0, 0, 128));
    CBasicImageResource::FillSolidRect(&img, wxRect(-5, -5, 50, 50), CPixel8(255, 255, 255, 255), 128);
    EXPECT_EQ(img.GetPixel(0, 0), CPixel8(0, 0, 0, 0));      // transparent stays untouched below 255
    EXPECT_EQ(img.GetPixel(1, 0), CPixel8(128, 128, 128, 255)); // e = 128: 255 * 128 / 255
    EXPECT_EQ(img.GetPixel(2, 0), CPixel8(64, 64, 64, 128));    // e = 128 * 128 / 255 = 64
}

TEST(BasicImageDraw, RectangleDrawsAnOutlineWithoutCorners)
{
    CHalvicImage8 img;
    Fill(img, 6, 5, CPixel8(0, 0, 0, 0));
    CBasicImageResource::Rectangle(&img, wxRect(1, 1, 4, 3), CPixel8(255, 0, 0, 0), 255);
    const char* rgExpected[] = {"......", "..##..", ".#..#.", "..##..", "......"};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(img.GetPixel(x, y).r != 0, rgExpected[y][x] == '#') << x << "," << y;

    Fill(img, 6, 5, CPixel8(0, 0, 0, 0));
    CBasicImageResource::Rectangle(&img, wxRect(1, 1, 2, 2), CPixel8(255, 0, 0, 0), 255);
    for (uint32_t n = 0; n < img.m_nTotalPixel; ++n)
        ASSERT_EQ(img.m_pBits[n], CPixel8(0, 0, 0, 0)); // a 2 x 2 outline has no pixel between its corners
}

TEST(BasicImageDraw, OnePixelLineCoverageAndReach)
{
    // Black over white: a pixel changes by ((0 - 255) * t) >> 8 with t = opacity * coverage / 255, the shift
    // rounding toward minus infinity, so even coverage 1 darkens a pixel by one level.
    CImagePen res;
    CHalvicImage8 img;
    Fill(img, 20, 5, WHITE);
    res.MoveTo(wxPoint(0, 0));
    res.LineTo(&img, wxPoint(10, 0), BLACK, /*nWidth=*/10, /*nStyle=*/0, /*nOpacity=*/255);
    EXPECT_EQ(res.GetPenPos(), wxPoint(10, 0));
    for (int x = 0; x <= 10; ++x)
    {
        EXPECT_EQ(img.GetPixel(x, 0).r, 0) << x;   // full coverage
        EXPECT_EQ(img.GetPixel(x, 1).r, 254) << x; // (int)((0.5 - 1) * 255) + 128 = 1
        EXPECT_EQ(img.GetPixel(x, 2).r, 255) << x; // beyond half width + 0.5
    }
    EXPECT_EQ(img.GetPixel(11, 0).r, 255); // full coverage outside the box is cut
    EXPECT_EQ(img.GetPixel(11, 1).r, 255); // the corner beyond the end is cut
    EXPECT_EQ(img.GetPixel(0, 0).a, 255);
}

TEST(BasicImageDraw, WideLineReachesTwoPixelsBeyondItsBox)
{
    CImagePen res;
    CHalvicImage8 img;
    Fill(img, 30, 15, WHITE);
    res.MoveTo(wxPoint(5, 5));
    res.LineTo(&img, wxPoint(15, 5), BLACK, /*nWidth=*/30, /*nStyle=*/0, /*nOpacity=*/255);
    EXPECT_EQ(img.GetPixel(10, 5).r, 0);
    EXPECT_EQ(img.GetPixel(10, 6).r, 255); // full coverage outside the (one row high) box is cut
    EXPECT_EQ(img.GetPixel(10, 7).r, 254); // distance 2: coverage 1
    EXPECT_EQ(img.GetPixel(3, 7).r, 254);  // two columns left of the box still reached
    EXPECT_EQ(img.GetPixel(2, 7).r, 255);  // pad 2: never reached
    EXPECT_EQ(img.GetPixel(3, 5).r, 255);  // full coverage outside the box is cut
    EXPECT_EQ(img.GetPixel(10, 8).r, 255);
}

TEST(BasicImageDraw, OverlongLineDrawsNothingAndKeepsThePen)
{
    CImagePen res;
    CHalvicImage8 img;
    Fill(img, 20, 5, WHITE);
    res.MoveTo(wxPoint(0, 0));
    res.LineTo(&img, wxPoint(10001, 0), BLACK, 10, 0, 255);
    EXPECT_EQ(res.GetPenPos(), wxPoint(0, 0));
    for (uint32_t n = 0; n < img.m_nTotalPixel; ++n)
        ASSERT_EQ(img.m_pBits[n], WHITE);
    res.LineTo(&img, wxPoint(0, 0), BLACK, 10, 0, 255); // same point: nothing either
    EXPECT_EQ(img.GetPixel(0, 0), WHITE);
}

TEST(BasicImageDraw, DashAlternatesFourPixelRunsAfterTwoOfTheColour)
{
    CImagePen res;
    CHalvicImage8 img;
    Fill(img, 25, 3, WHITE);
    res.MoveTo(wxPoint(0, 0));
    res.LineTo(&img, wxPoint(20, 0), CPixel8(255, 0, 0, 255), 10, /*nStyle=*/1, 255);
    const char* pszRow = "rrbbbbrrrrbbbbrrrrbbb"; // r colour, b black, x = 0..20
    for (int x = 0; x <= 20; ++x)
    {
        const CPixel8 px = img.GetPixel(x, 0);
        if (pszRow[x] == 'r')
            EXPECT_EQ(px, CPixel8(255, 0, 0, 255)) << x;
        else
            EXPECT_EQ(px, BLACK) << x;
    }
}

TEST(BasicImageDraw, FrameAndEllipseCloseWhereTheyStarted)
{
    CImagePen res;
    CHalvicImage8 img;
    Fill(img, 30, 30, WHITE);
    res.RectangleFrame(&img, wxRect(2, 3, 10, 8), BLACK, 10, 0, 255);
    EXPECT_EQ(res.GetPenPos(), wxPoint(2, 3));
    EXPECT_EQ(img.GetPixel(12, 11).r, 0); // the right and bottom sides lie on the first column and row after
    EXPECT_EQ(img.GetPixel(7, 7).r, 255);

    Fill(img, 30, 30, WHITE);
    res.Round(&img, wxRect(5, 5, 10, 10), BLACK, 10, 0, 255);
    // The first and last of the 25 points are the rightmost middle point (angle 0).
    EXPECT_EQ(res.GetPenPos(), wxPoint(15, 10));
    for (const wxPoint& pt : {wxPoint(15, 10), wxPoint(5, 10), wxPoint(10, 5), wxPoint(10, 15)})
        EXPECT_EQ(img.GetPixel(pt.x, pt.y).r, 0) << pt.x << "," << pt.y;
    EXPECT_EQ(img.GetPixel(10, 10).r, 255);

    Fill(img, 30, 30, WHITE);
    res.MoveTo(wxPoint(1, 1));
    res.Round(&img, wxRect(5, 5, 0, 10), BLACK, 10, 0, 255); // no width: nothing, pen kept
    EXPECT_EQ(res.GetPenPos(), wxPoint(1, 1));
    res.Round(&img, wxRect(15, 15, -10, -10), BLACK, 10, 0, 255); // normalised to (5, 5, 10, 10)
    EXPECT_EQ(res.GetPenPos(), wxPoint(15, 10));
}

TEST(BasicImageDraw, GradientLines)
{
    const CPixel8 c1(0, 0, 0, 255);
    const CPixel8 c2(200, 100, 40, 255);
    CHalvicImage8 img;
    Fill(img, 10, 120, CPixel8(9, 9, 9, 0));
    CBasicImageResource::GradientLine(&img, wxPoint(5, 0), wxPoint(5, 100), c1, c2, 2.0, GradientMode::Symmetric);
    EXPECT_EQ(img.GetPixel(5, 50), c1);                          // middle: fraction 0
    EXPECT_EQ(img.GetPixel(5, 0), CPixel8(199, 99, 39, 255));    // end: (1)^2 * 256 lowered to 255
    EXPECT_EQ(img.GetPixel(5, 25), CPixel8(50, 25, 10, 255));    // (0.5)^2 * 256 = 64
    EXPECT_EQ(img.GetPixel(5, 75), CPixel8(50, 25, 10, 255));
    EXPECT_EQ(img.GetPixel(5, 100), CPixel8(9, 9, 9, 0));        // the end point itself is not drawn
    EXPECT_EQ(img.GetPixel(4, 50), CPixel8(9, 9, 9, 0));

    Fill(img, 20, 5, CPixel8(9, 9, 9, 0));
    CBasicImageResource::GradientLine(&img, wxPoint(0, 2), wxPoint(10, 2), c1, c2, 1.0, GradientMode::Linear);
    EXPECT_EQ(img.GetPixel(0, 2), c1);
    EXPECT_EQ(img.GetPixel(5, 2), CPixel8(100, 50, 20, 255)); // fraction 0.5: f = 128
    EXPECT_EQ(img.GetPixel(10, 2), CPixel8(9, 9, 9, 0));

    // Backwards, negative or single points draw nothing.
    Fill(img, 60, 5, CPixel8(9, 9, 9, 0));
    CBasicImageResource::GradientLine(&img, wxPoint(50, 3), wxPoint(10, 3), c1, c2, 1.0, GradientMode::Linear);
    CBasicImageResource::GradientLine(&img, wxPoint(-1, 3), wxPoint(10, 3), c1, c2, 1.0, GradientMode::Linear);
    CBasicImageResource::GradientLine(&img, wxPoint(4, 4), wxPoint(4, 4), c1, c2, 1.0, GradientMode::Linear);
    for (uint32_t n = 0; n < img.m_nTotalPixel; ++n)
        ASSERT_EQ(img.m_pBits[n], CPixel8(9, 9, 9, 0));
}

TEST(BasicImageDraw, ShapesOutsideTheImageAreClipped)
{
    CImagePen pen;
    CHalvicImage8 img;
    Fill(img, 8, 8, WHITE);
    pen.MoveTo(wxPoint(-50, -50));
    pen.LineTo(&img, wxPoint(50, 50), BLACK, 30, 0, 255);
    pen.Round(&img, wxRect(-20, -20, 60, 60), BLACK, 20, 1, 255);
    CBasicImageResource::FillSolidRect(&img, wxRect(-100, 6, 1000, 1000), BLACK, 255);
    CBasicImageResource::Rectangle(&img, wxRect(-3, -3, 20, 20), BLACK, 255);
    EXPECT_EQ(img.GetPixel(3, 3).r, 0);
    EXPECT_EQ(img.GetPixel(0, 7).r, 0);
    CBasicImageResource::GradientLine(&img, wxPoint(3, -5), wxPoint(3, 100), BLACK, WHITE, 1.0, GradientMode::Linear);
}

TEST(BasicImageDraw, PensOnSeveralThreadsDrawWhatOnePenDrawsAlone)
{
    // Each drawing has its own pen: a polyline drawn on four threads at once comes out as it does alone.
    auto draw = [](CHalvicImage8& img, int nShift) {
        Fill(img, 64, 64, WHITE);
        CImagePen pen;
        for (int nRound = 0; nRound < 200; ++nRound)
        {
            pen.MoveTo(wxPoint(nShift, 0));
            for (int i = 1; i < 16; ++i)
                pen.LineTo(&img, wxPoint((nShift + i * 7) % 64, (i * 13) % 64), BLACK, 12, i % 2, 200);
        }
    };
    constexpr int THREADS = 4;
    CHalvicImage8 rgAlone[THREADS];
    for (int t = 0; t < THREADS; ++t)
        draw(rgAlone[t], t * 5);
    CHalvicImage8 rgTogether[THREADS];
    std::vector<std::thread> rgThreads;
    for (int t = 0; t < THREADS; ++t)
        rgThreads.emplace_back([&, t] { draw(rgTogether[t], t * 5); });
    for (std::thread& thread : rgThreads)
        thread.join();
    for (int t = 0; t < THREADS; ++t)
        EXPECT_TRUE(std::equal(rgAlone[t].m_pBits, rgAlone[t].m_pBits + rgAlone[t].m_nTotalPixel,
                               rgTogether[t].m_pBits))
            << t;
}
