// Drawing the shown part: hand-checked enlargement and reduction of tiny pictures, the one-pass drawing equal to a
// plain reference (sample, then blend) at every zoom step with semi-transparent pixels and clipping, for 8-bit and
// 16-bit pictures, and the refusals. The view's DrawPicture records where the picture landed.
#include "Lib/RenderWindow/View/ZoomedPicture.h"

#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/View/ZoomableView.h"
#include "Tests/Common/TestImages.h"
#include "Tests/RenderWindow/Core/TestSprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace
{
void Fill(CHalvicImage8& img, CPixel8 px)
{
    for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
        img.m_pBits[i] = px;
}

// Seeded pixels; every fourth is semi-transparent and every ninth clear, the rest opaque.
void FillNoise(CHalvicImage8& img, uint32_t nSeed)
{
    std::mt19937 rng(nSeed);
    for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
    {
        const uint32_t v = rng();
        const uint8_t a = i % 9 == 0 ? 0 : i % 4 == 0 ? static_cast<uint8_t>(v >> 24) : 255;
        img.m_pBits[i] = CPixel8(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, a);
    }
}

int Blend(int a, int v, int d)
{
    return (a * v + 127) / 255 + (d * (255 - a) + 127) / 255;
}

// The plain form: the scaled part is made first (each output pixel the truncated mean of its n x n samples), then
// blended pixel by pixel over the canvas, alpha included.
void ReferenceDraw(const CHalvicImage8& src, const wxRect& rcSrc, double dRatio, const wxRect& rcArea,
                   CHalvicImage8& canvas)
{
    const wxSize size = ZoomedPartSize(rcSrc.width, rcSrc.height, dRatio);
    const int n = dRatio < 1.0 ? 2 : 1;
    const int x0 = rcArea.x + (rcArea.width - size.x) / 2, y0 = rcArea.y + (rcArea.height - size.y) / 2;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            int sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                {
                    const int sx = rcSrc.x + static_cast<int>(int64_t(x * n + i) * rcSrc.width / (size.x * n));
                    const int sy = rcSrc.y + static_cast<int>(int64_t(y * n + j) * rcSrc.height / (size.y * n));
                    const CPixel8 p = src.GetPixel(sx, sy);
                    sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, sum[3] += p.a;
                }
            const int a = sum[3] / (n * n);
            const int cx = x0 + x, cy = y0 + y;
            if (cx < 0 || cy < 0 || cx >= int(canvas.m_nWidth) || cy >= int(canvas.m_nHeight))
                continue;
            CPixel8* d = canvas.GetBuffer(cx, cy);
            *d = CPixel8(static_cast<uint8_t>(Blend(a, sum[0] / (n * n), d->r)),
                         static_cast<uint8_t>(Blend(a, sum[1] / (n * n), d->g)),
                         static_cast<uint8_t>(Blend(a, sum[2] / (n * n), d->b)),
                         static_cast<uint8_t>(Blend(a, 255, d->a)));
        }
}

// The first pixel where two images differ, or "" when they are equal.
std::string FirstDifference(const CHalvicImage8& a, const CHalvicImage8& b)
{
    for (uint32_t y = 0; y < a.m_nHeight; ++y)
        for (uint32_t x = 0; x < a.m_nWidth; ++x)
        {
            const CPixel8 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a)
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p.r) + "/" +
                       std::to_string(p.a) + " vs " + std::to_string(q.r) + "/" + std::to_string(q.a);
        }
    return "";
}

class ZoomedPicture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(PrepareBlendingTable()); }
};
} // namespace

TEST_F(ZoomedPicture, PartSizeRoundsAndKeepsOneToOneExact)
{
    EXPECT_EQ(wxSize(400, 300), ZoomedPartSize(400, 300, 1.0));
    EXPECT_EQ(wxSize(401, 299), ZoomedPartSize(401, 299, 1.000001));
    EXPECT_EQ(wxSize(267, 200), ZoomedPartSize(400, 300, 0.66666666666)); // 266.67 rounds up
    EXPECT_EQ(wxSize(1, 1), ZoomedPartSize(3, 2, 0.1));
    EXPECT_EQ(wxSize(1920, 1080), ZoomedPartSize(96, 54, 20.0));
}

TEST_F(ZoomedPicture, TinyPicturesByHand)
{
    // 2 x 2 enlarged 2 times: each source pixel becomes a 2 x 2 block, centred in a 6 x 6 area.
    CHalvicImage8 src;
    ASSERT_TRUE(src.Create(2, 2));
    src.PutPixel(0, 0, CPixel8(10, 0, 0, 255));
    src.PutPixel(1, 0, CPixel8(20, 0, 0, 255));
    src.PutPixel(0, 1, CPixel8(30, 0, 0, 255));
    src.PutPixel(1, 1, CPixel8(41, 0, 0, 255));
    CHalvicImage8 canvas;
    ASSERT_TRUE(canvas.Create(6, 6));
    Fill(canvas, CPixel8(0, 0, 0, 0));
    wxRect rcDisplay;
    ASSERT_TRUE(DrawZoomedPart(src, wxRect(0, 0, 2, 2), 2.0, wxRect(0, 0, 6, 6), &canvas, &rcDisplay));
    EXPECT_EQ(wxRect(1, 1, 4, 4), rcDisplay);
    EXPECT_EQ(0, canvas.GetPixel(0, 0).a) << "outside the display rectangle nothing is drawn";
    EXPECT_EQ(10, canvas.GetPixel(1, 1).r);
    EXPECT_EQ(10, canvas.GetPixel(2, 2).r);
    EXPECT_EQ(20, canvas.GetPixel(3, 1).r);
    EXPECT_EQ(30, canvas.GetPixel(1, 3).r);
    EXPECT_EQ(41, canvas.GetPixel(4, 4).r);
    EXPECT_EQ(255, canvas.GetPixel(4, 4).a);

    // The same 2 x 2 reduced by half: one pixel, the truncated mean (10 + 20 + 30 + 41) / 4 = 25.
    Fill(canvas, CPixel8(0, 0, 0, 0));
    ASSERT_TRUE(DrawZoomedPart(src, wxRect(0, 0, 2, 2), 0.5, wxRect(0, 0, 6, 6), &canvas, &rcDisplay));
    EXPECT_EQ(wxRect(2, 2, 1, 1), rcDisplay);
    EXPECT_EQ(25, canvas.GetPixel(2, 2).r);

    // A half-transparent pixel over an opaque grey canvas: colour and alpha blended.
    src.PutPixel(0, 0, CPixel8(255, 255, 255, 128));
    Fill(canvas, CPixel8(0, 0, 0, 255));
    ASSERT_TRUE(DrawZoomedPart(src, wxRect(0, 0, 1, 1), 1.0, wxRect(0, 0, 1, 1), &canvas, &rcDisplay));
    EXPECT_EQ(128, canvas.GetPixel(0, 0).r);
    EXPECT_EQ(255, canvas.GetPixel(0, 0).a);
}

TEST_F(ZoomedPicture, OnePassEqualsThePlainReferenceAtEveryStep)
{
    CHalvicImage8 src;
    ASSERT_TRUE(src.Create(613, 411));
    FillNoise(src, 7);
    // The upper rows opaque, so enlarged rows are also copied from the row above (the lower ones never are).
    for (int y = 0; y < 205; ++y)
        for (int x = 0; x < 613; ++x)
            src.GetBuffer(x, y)->a = 255;
    for (double dRatio : CZoomableView::dRatioSet)
        for (const wxRect& rcArea : {wxRect(0, 0, 320, 240), wxRect(-37, 25, 320, 240)}) // the second is clipped
        {
            SCOPED_TRACE(std::to_string(dRatio) + " area x " + std::to_string(rcArea.x));
            const int w = std::min(613, std::max(1, static_cast<int>(rcArea.width / dRatio)));
            const int h = std::min(411, std::max(1, static_cast<int>(rcArea.height / dRatio)));
            const wxRect rcSrc(613 - w, (411 - h) / 2, w, h);
            CHalvicImage8 ours, reference;
            ASSERT_TRUE(ours.Create(300, 260));
            ASSERT_TRUE(reference.Create(300, 260));
            FillNoise(ours, 99);
            FillNoise(reference, 99);
            wxRect rcDisplay;
            ASSERT_TRUE(DrawZoomedPart(src, rcSrc, dRatio, rcArea, &ours, &rcDisplay));
            ReferenceDraw(src, rcSrc, dRatio, rcArea, reference);
            EXPECT_EQ("", FirstDifference(ours, reference));
        }
}

TEST_F(ZoomedPicture, SixteenBitOnePassEqualsTheDisplayConversionThenTheBlend)
{
    // The reference: the part scaled and converted by the image core's resampler, then blended as above.
    auto pSrc = TestImages::Noise16(613, 411, /*nSeed=*/8, /*bNoisyAlpha=*/true);
    for (int y = 0; y < 205; ++y)
        for (int x = 0; x < 613; ++x)
            pSrc->GetBuffer(x, y)->a = 65535;
    for (double dRatio : CZoomableView::dRatioSet)
        for (const wxRect& rcArea : {wxRect(0, 0, 320, 240), wxRect(-37, 25, 320, 240)})
        {
            SCOPED_TRACE(std::to_string(dRatio) + " area x " + std::to_string(rcArea.x));
            const int w = std::min(613, std::max(1, static_cast<int>(rcArea.width / dRatio)));
            const int h = std::min(411, std::max(1, static_cast<int>(rcArea.height / dRatio)));
            const wxRect rcSrc(613 - w, (411 - h) / 2, w, h);
            const wxSize size = ZoomedPartSize(w, h, dRatio);
            CHalvicImage8 scaled;
            ASSERT_TRUE(FastSubSampleResize16(pSrc.get(), &scaled, size.x, size.y, dRatio < 1.0 ? 2 : 1,
                                              CRectI(rcSrc.x, rcSrc.y, w, h), COLOR_SPACE_SRGB));
            CHalvicImage8 ours, reference;
            ASSERT_TRUE(ours.Create(300, 260));
            ASSERT_TRUE(reference.Create(300, 260));
            FillNoise(ours, 99);
            FillNoise(reference, 99);
            wxRect rcDisplay;
            ASSERT_TRUE(DrawZoomedPart16(*pSrc, rcSrc, dRatio, rcArea, &ours, &rcDisplay));
            EXPECT_EQ(size, rcDisplay.GetSize());
            ReferenceDraw(scaled, wxRect(0, 0, size.x, size.y), 1.0, rcArea, reference);
            EXPECT_EQ("", FirstDifference(ours, reference));
        }
    CHalvicImage16 empty;
    CHalvicImage8 canvas;
    ASSERT_TRUE(canvas.Create(20, 20));
    EXPECT_FALSE(DrawZoomedPart16(empty, wxRect(0, 0, 5, 5), 1.0, wxRect(0, 0, 20, 20), &canvas, nullptr));
    EXPECT_FALSE(DrawZoomedPart16(*pSrc, wxRect(610, 0, 5, 5), 1.0, wxRect(0, 0, 20, 20), &canvas, nullptr));
}

TEST_F(ZoomedPicture, BadRequestsDrawNothing)
{
    CHalvicImage8 src, canvas, empty;
    ASSERT_TRUE(src.Create(10, 10));
    ASSERT_TRUE(canvas.Create(20, 20));
    Fill(src, CPixel8(255, 255, 255, 255));
    Fill(canvas, CPixel8(1, 2, 3, 4));
    const struct
    {
        const char* pszName;
        wxRect rcSrc;
        double dRatio;
    } cases[] = {
        {"empty part", {0, 0, 0, 5}, 1.0},
        {"part beyond the right edge", {5, 0, 6, 5}, 1.0},
        {"negative part", {-1, 0, 5, 5}, 1.0},
        {"zero ratio", {0, 0, 5, 5}, 0.0},
        {"negative ratio", {0, 0, 5, 5}, -2.0},
        {"ratio not a number", {0, 0, 5, 5}, std::nan("")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_FALSE(DrawZoomedPart(src, c.rcSrc, c.dRatio, wxRect(0, 0, 20, 20), &canvas, nullptr));
    }
    EXPECT_FALSE(DrawZoomedPart(empty, wxRect(0, 0, 5, 5), 1.0, wxRect(0, 0, 20, 20), &canvas, nullptr));
    EXPECT_FALSE(DrawZoomedPart(src, wxRect(0, 0, 5, 5), 1.0, wxRect(0, 0, 20, 20), &empty, nullptr));
    for (uint32_t i = 0; i < canvas.m_nTotalPixel; ++i)
        ASSERT_EQ(1, canvas.m_pBits[i].r) << "pixel " << i;
    // An area wholly outside the canvas is no error: nothing is visible.
    EXPECT_TRUE(DrawZoomedPart(src, wxRect(0, 0, 5, 5), 1.0, wxRect(100, 100, 20, 20), &canvas, nullptr));
}

TEST_F(ZoomedPicture, ViewDrawsItsShownPartAndRecordsThePictureRectangle)
{
    TestSprites::CTestCore core;
    core.SetClientSize(400, 300);
    CZoomableView view;
    ASSERT_TRUE(view.Create(nullptr, &core, 1, wxRect(0, 0, 400, 300), 10));
    view.m_rectShow = wxRect(0, 0, 400, 300);
    CHalvicImage8 src;
    ASSERT_TRUE(src.Create(100, 50));
    FillNoise(src, 3);
    view.m_nSrcWidth = 100;
    view.m_nSrcHeight = 50;
    ASSERT_TRUE(view.FindBestFit());
    ASSERT_TRUE(view.Zoom(true, wxPoint(50, 25)));
    ASSERT_TRUE(view.DrawPicture(&src));
    EXPECT_EQ(wxRect(100, 100, 200, 100), view.m_rectPicture);
    // The view's conversions now agree with what was drawn: the opaque source pixel (41, 20) lies at view
    // (182, 140).
    EXPECT_EQ(wxPoint(182, 140), view.SrcToClient(wxPoint(41, 20)));
    ASSERT_EQ(255, src.GetPixel(41, 20).a);
    EXPECT_EQ(src.GetPixel(41, 20).r, view.m_bmpCavas.GetPixel(182, 140).r);
    EXPECT_EQ(src.GetPixel(41, 20).g, view.m_bmpCavas.GetPixel(183, 141).g);

    CHalvicImage8 other;
    ASSERT_TRUE(other.Create(99, 50));
    EXPECT_FALSE(view.DrawPicture(&other)) << "a picture of another size than the view's source";
    EXPECT_FALSE(view.DrawPicture(nullptr));
}
