// Fast resamplers of 8-bit and 16-bit images, the flat-level blur and the bilinear point read: hand-checked values
// on tiny images, the pinned fixed-point quirks, and refusal of every call beyond the tables.
#include "Lib/ImageCore/Pixel/FastResample.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A default rectangle, passed where a test samples the full source. The explicit ones give x, y,
// width and height, not a second corner.
const CRectI WHOLE;

// Component sums of a block, each divided (truncated) by its pixel count.
CPixel8 BlockMean(const CHalvicImage8& img, int x0, int y0, int x1, int y1)
{
    // x1 and y1 are exclusive, so the block (0, 0, 2, 2) adds up four pixels. Alpha is summed like
    // a colour and does not weight the others.
    int s[4] = {0, 0, 0, 0};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const CPixel8 p = img.GetPixel(x, y);
            s[0] += p.r;
            s[1] += p.g;
            s[2] += p.b;
            s[3] += p.a;
        }
    // The block must hold at least one pixel, or the divisions below divide by zero.
    const int n = (x1 - x0) * (y1 - y0);
    return CPixel8(uint8_t(s[0] / n), uint8_t(s[1] / n), uint8_t(s[2] / n), uint8_t(s[3] / n));
}

// Gives a test its own pixels to overwrite while the original stays available for comparison. The
// caller owns the result.
std::unique_ptr<CHalvicImage8> Copy(const CHalvicImage8& img)
{
    auto p = std::make_unique<CHalvicImage8>();
    p->DuplicateFrom(&img);
    return p;
}
} // namespace

TEST(FastSubSampleResize, TwoSamplesAverageEachBlockAndOneTakesItsTopLeft)
{
    // Noisy alpha makes the fourth component vary too, so an average that skipped it or filled it
    // with a constant would fail.
    auto pSrc = TestImages::Noise8(4, 4, /*nSeed=*/9, /*bNoisyAlpha=*/true);
    CHalvicImage8 img;
    // The ratio is 4 / 2 = 2 source pixels a side, so two samples a side hit each pixel of a block
    // exactly once and the result must equal the plain mean.
    ASSERT_TRUE(FastSubSampleResize(pSrc.get(), &img, 2, 2, /*nSamples=*/2, WHOLE));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(img.GetPixel(x, y), BlockMean(*pSrc, 2 * x, 2 * y, 2 * x + 2, 2 * y + 2)) << x << ", " << y;
    // A single sample sits at the block's origin, not its centre: output (1, 1) reads source (2,
    // 2). The image from the first call is reused and must be fully overwritten.
    ASSERT_TRUE(FastSubSampleResize(pSrc.get(), &img, 2, 2, /*nSamples=*/1, WHOLE));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(img.GetPixel(x, y), pSrc->GetPixel(2 * x, 2 * y)) << x << ", " << y;
}

TEST(FastSubSampleResize, SamplesInsideTheRectangle)
{
    auto pSrc = TestImages::Noise8(12, 10, /*nSeed=*/4);
    CHalvicImage8 img;
    // Three samples a side over a 6 x 6 rectangle at (5, 3): exactly the 3 x 3 blocks.
    ASSERT_TRUE(FastSubSampleResize(pSrc.get(), &img, 2, 2, /*nSamples=*/3, CRectI(5, 3, 6, 6)));
    // The second block runs over columns 8 to 10 and rows 6 to 8, ending exactly at the
    // rectangle's edges 5 + 6 = 11 and 3 + 6 = 9. A sample taken relative to the image origin
    // would miss these blocks.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(img.GetPixel(x, y), BlockMean(*pSrc, 5 + 3 * x, 3 + 3 * y, 8 + 3 * x, 6 + 3 * y));
}

TEST(FastSubSampleResize, OwnSizeCopiesTheWholeSourceAndZeroSizesBecomeOne)
{
    auto pSrc = TestImages::Noise8(7, 5, /*nSeed=*/1);
    CHalvicImage8 img;
    // The requested size equals the source size, and that case wins over the rectangle: the 2 x 2
    // window is ignored and the full image is copied.
    ASSERT_TRUE(FastSubSampleResize(pSrc.get(), &img, 7, 5, 2, CRectI(1, 1, 2, 2)));
    EXPECT_TRUE(TestImages::ImagesNear(img, *pSrc, 0));
    // Zero and negative sizes are raised to 1 here, whereas the 16-bit variant refuses a width of
    // 0.
    ASSERT_TRUE(FastSubSampleResize(pSrc.get(), &img, 0, -4, 2, WHOLE));
    EXPECT_EQ(img.m_nWidth, 1u);
    EXPECT_EQ(img.m_nHeight, 1u);
}

TEST(FastSubSampleResize, FlatStaysFlatForAnySamplingAndRatio)
{
    const CPixel8 px(200, 17, 3, 128);
    // 301 / 33 and 187 / 20 are not whole numbers, so the sample positions fall unevenly. Whatever
    // they hit is the same pixel, which leaves the divisor as the thing under test: a sum of 200 *
    // n * n must come back as 200.
    auto pSrc = TestImages::Flat8(301, 187, px);
    for (int n : {1, 2, 3, 7, FAST_SUBSAMPLE_MAX_SAMPLES})
    {
        SCOPED_TRACE(n);
        CHalvicImage8 img;
        ASSERT_TRUE(FastSubSampleResize(pSrc.get(), &img, 33, 20, n, WHOLE));
        EXPECT_TRUE(TestImages::ImagesNear(img, *TestImages::Flat8(33, 20, px), 0));
    }
}

TEST(FastSubSampleResize, RefusesSamplingAndRectanglesOutsideTheLimits)
{
    // The rectangles below are measured against this 10 x 8 source: x 5 plus width 6 ends at 11,
    // and y 1 plus height 8 ends at 9, each one too far.
    auto pSrc = TestImages::Noise8(10, 8, /*nSeed=*/2);
    struct Case
    {
        const char* szName;
        int nSamples;
        CRectI rc;
    } rgCases[] = {
        {"no samples", 0, WHOLE},
        {"samples over the limit", FAST_SUBSAMPLE_MAX_SAMPLES + 1, WHOLE},
        {"rectangle past the right", 2, CRectI(5, 0, 6, 8)},
        {"rectangle past the bottom", 2, CRectI(0, 1, 10, 8)},
        {"negative origin", 2, CRectI(-1, 0, 4, 4)},
        {"empty height", 2, CRectI(0, 0, 4, 0)},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        // The destination starts with known pixels and its own size, so a refusal that had already
        // resized or written to it would show.
        auto pDst = TestImages::Flat8(2, 2, CPixel8(1, 2, 3, 4));
        EXPECT_FALSE(FastSubSampleResize(pSrc.get(), pDst.get(), 3, 3, c.nSamples, c.rc));
        EXPECT_TRUE(TestImages::ImagesNear(*pDst, *TestImages::Flat8(2, 2, CPixel8(1, 2, 3, 4)), 0));
    }
    CHalvicImage8 imgEmpty, img;
    EXPECT_FALSE(FastSubSampleResize(&imgEmpty, &img, 3, 3, 1, WHOLE));
    // Source and destination may not be the same image, since resizing the destination would
    // destroy the pixels still to be read.
    EXPECT_FALSE(FastSubSampleResize(pSrc.get(), pSrc.get(), 3, 3, 1, WHOLE));
    // 2^25 columns with 4 samples each would need 2^27 table entries, so the call has to fail on
    // the bound before allocating.
    EXPECT_FALSE(FastSubSampleResize(pSrc.get(), &img, 1 << 25, 1, 4, WHOLE)); // table beyond its bound
}

TEST(FastSubSampleResize16, AveragesInLinearLightBeforeEncoding)
{
    InitImageCore();
    // With one-pixel cells, each 2 x 2 block holds two black and two white pixels, so the sum is
    // 131070 and the truncated mean 32767.
    auto pSrc = TestImages::Checker16(4, 4, /*nCell=*/1, CPixel16(0, 0, 0, 65535), CPixel16(65535, 65535, 65535, 65535));
    CHalvicImage8 img;
    ASSERT_TRUE(FastSubSampleResize16(pSrc.get(), &img, 2, 2, 2, WHOLE, COLOR_SPACE_SRGB));
    // The mean of two black and two white samples is 32767 in linear light; encoded, well above the sRGB midpoint.
    CHalvicImage8 imgRef;
    ASSERT_TRUE(TestImages::Flat16(2, 2, CPixel16(32767, 32767, 32767, 65535))->To8Bit(&imgRef, COLOR_SPACE_SRGB));
    EXPECT_TRUE(TestImages::ImagesNear(img, imgRef, 0));
    // Half of full linear light encodes to about 188 in sRGB. Averaging after encoding would give
    // about 127, so 180 separates the two orders.
    EXPECT_GT(img.GetPixel(0, 0).g, 180);

    // Own size converts the source itself.
    ASSERT_TRUE(FastSubSampleResize16(pSrc.get(), &img, 4, 4, 2, CRectI(0, 0, 1, 1), COLOR_SPACE_SRGB));
    ASSERT_TRUE(pSrc->To8Bit(&imgRef, COLOR_SPACE_SRGB));
    EXPECT_TRUE(TestImages::ImagesNear(img, imgRef, 0));

    EXPECT_FALSE(FastSubSampleResize16(pSrc.get(), &img, 0, 2, 2, WHOLE, COLOR_SPACE_SRGB));
    EXPECT_FALSE(FastSubSampleResize16(pSrc.get(), &img, 2, 2, 0, WHOLE, COLOR_SPACE_SRGB));
    // The window ends at 3 + 2 = 5 in a source 4 pixels wide and high.
    EXPECT_FALSE(FastSubSampleResize16(pSrc.get(), &img, 2, 2, 2, CRectI(3, 3, 2, 2), COLOR_SPACE_SRGB));
}

TEST(FastResample, WhiteComesOutAs252Or253)
{
    auto pSrc = TestImages::Flat8(4, 4, CPixel8(255, 255, 255, 255));
    // The sizes cover enlarging, the same size and shrinking. Even 4 x 4 to 4 x 4 runs through the
    // fixed-point weights and loses a little, so callers cannot count on an exact copy at equal
    // size.
    for (auto size : {std::pair<int, int>{9, 7}, {4, 4}, {2, 3}})
    {
        SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second);
        CHalvicImage8 img;
        // FastResample writes into an image the caller has already created; it does not allocate
        // one. FastSubSampleResize differs in that it sizes its destination itself.
        ASSERT_TRUE(img.Create(size.first, size.second));
        ASSERT_TRUE(FastResample(pSrc.get(), &img, size.first, size.second, 0, 0, -1, -1, false));
        const uint8_t* p = reinterpret_cast<const uint8_t*>(img.m_pBits);
        // The loop walks the raw bytes, so alpha is held to the same 252 or 253 as the colours.
        for (uint32_t i = 0; i < img.m_nbyteSize; ++i)
            ASSERT_TRUE(p[i] == 252 || p[i] == 253) << i << ": " << int(p[i]);
    }
}

TEST(FastResample, EachByteFollowsTheChannelResampler)
{
    // The image resampler applies to each byte the rule the channel resampler applies to its samples.
    auto pSrc = TestImages::Noise8(19, 14, /*nSeed=*/12, /*bNoisyAlpha=*/true);
    // The cases are own size, enlarging, shrinking, a window whose bottom edge 2 + 12 = 14 meets
    // the source edge, and an offset window with its size left at -1.
    struct Case
    {
        int w, h, x, y, sw, sh;
    } rgCases[] = {{19, 14, 0, 0, -1, -1}, {40, 33, 0, 0, -1, -1}, {6, 5, 0, 0, -1, -1}, {11, 9, 3, 2, 8, 12},
                   {8, 8, 4, 4, -1, -1}};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " window " << c.x << "," << c.y);
        CHalvicImage8 img;
        ASSERT_TRUE(img.Create(c.w, c.h));
        ASSERT_TRUE(FastResample(pSrc.get(), &img, c.w, c.h, c.x, c.y, c.sw, c.sh, false));
        for (int nIndex = 0; nIndex < 4; ++nIndex)
        {
            CChannel8 chSrc, chRef, chOut;
            // The same byte index is used to extract from source and result, so the comparison
            // holds whichever colour that index stands for.
            ASSERT_TRUE(chSrc.DuplicateFrom(pSrc.get(), nIndex));
            ASSERT_TRUE(ChannelFastResample(&chSrc, &chRef, c.w, c.h, c.x, c.y, c.sw, c.sh));
            ASSERT_TRUE(chOut.DuplicateFrom(&img, nIndex));
            EXPECT_TRUE(TestChannels::ChannelsNear(chOut, chRef, 0)) << "byte " << nIndex;
        }
    }
}

TEST(FastResample, AlphaOnlyLeavesTheColourBytes)
{
    auto pSrc = TestImages::Noise8(10, 10, /*nSeed=*/3, /*bNoisyAlpha=*/true);
    // Both runs start from copies of this image. Its seed differs from the source's, so untouched
    // colour bytes can be told from resampled ones.
    auto pBefore = TestImages::Noise8(6, 6, /*nSeed=*/4);
    auto pAll = Copy(*pBefore);
    auto pAlpha = Copy(*pBefore);
    ASSERT_TRUE(FastResample(pSrc.get(), pAll.get(), 6, 6, 0, 0, -1, -1, false));
    ASSERT_TRUE(FastResample(pSrc.get(), pAlpha.get(), 6, 6, 0, 0, -1, -1, true));
    for (uint32_t i = 0; i < 36; ++i)
    {
        const CPixel8 pxBefore = pBefore->m_pBits[i], pxAll = pAll->m_pBits[i], px = pAlpha->m_pBits[i];
        // Alpha has to match the full run exactly, which means the flag restricts what is written
        // and leaves the arithmetic alone. The colours must still be those from before the call.
        ASSERT_EQ(px.a, pxAll.a) << i;
        ASSERT_EQ(px.r, pxBefore.r) << i;
        ASSERT_EQ(px.g, pxBefore.g) << i;
        ASSERT_EQ(px.b, pxBefore.b) << i;
    }
}

TEST(FastResample, RefusesSizesOutsideItsTables)
{
    // The window case is measured against this 8 x 8 source: 6 + 3 = 9 passes the right edge. The
    // 4 x 4 destination holds 16 pixels, so 5 x 4 = 20 is refused.
    auto pSrc = TestImages::Noise8(8, 8, /*nSeed=*/2);
    struct Case
    {
        const char* szName;
        int w, h, x, y, sw, sh;
    } rgCases[] = {
        {"width 1", 1, 4, 0, 0, -1, -1},
        {"height 1", 4, 1, 0, 0, -1, -1},
        {"width over the table", FAST_RESAMPLE_MAX + 1, 2, 0, 0, -1, -1},
        {"more pixels than the destination holds", 5, 4, 0, 0, -1, -1},
        {"window outside", 4, 4, 6, 0, 3, 3},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto pDst = TestImages::Flat8(4, 4, CPixel8(9, 9, 9, 9));
        EXPECT_FALSE(FastResample(pSrc.get(), pDst.get(), c.w, c.h, c.x, c.y, c.sw, c.sh, false));
        EXPECT_TRUE(TestImages::ImagesNear(*pDst, *TestImages::Flat8(4, 4, CPixel8(9, 9, 9, 9)), 0));
    }
    CHalvicImage8 imgEmpty;
    // An image that was not created has no room for 2 x 2 pixels, and the call refuses instead of
    // allocating.
    EXPECT_FALSE(FastResample(pSrc.get(), &imgEmpty, 2, 2, 0, 0, -1, -1, false));
    EXPECT_FALSE(FastResample(pSrc.get(), pSrc.get(), 2, 2, 0, 0, -1, -1, false));
}

TEST(FastThumbShrink, FourByFourToTwoByTwoBlendsPairsWithWeight128)
{
    CHalvicImage8 src;
    ASSERT_TRUE(src.Create(4, 4));
    // Opaque black everywhere makes the few red values set below the sole contributors to the
    // results.
    for (uint32_t i = 0; i < 16; ++i)
        src.m_pBits[i] = CPixel8(0, 0, 0, 255);
    src.PutPixel(0, 0, CPixel8(0, 0, 0, 255));
    src.PutPixel(1, 0, CPixel8(100, 0, 0, 255));
    src.PutPixel(0, 1, CPixel8(200, 0, 0, 255));
    src.PutPixel(1, 1, CPixel8(50, 0, 0, 255));
    src.PutPixel(3, 3, CPixel8(255, 0, 0, 255));
    CHalvicImage8 img;
    // No Create is needed, as the function sizes its destination itself. Two source pixels per
    // output pixel make both weights of a pair 128.
    ASSERT_TRUE(FastThumbShrink(&src, &img, 2, 2, 0, 0, 4, 4));
    // Top (128 * 0 + 128 * 100) >> 8 = 50, bottom (128 * 200 + 128 * 50) >> 8 = 125, (128 * 50 + 128 * 125) >> 8.
    EXPECT_EQ(img.GetPixel(0, 0).r, 87);
    // The last footprint blends columns 2 and 3 and rows 2 and 3: (128 * 127) >> 8.
    EXPECT_EQ(img.GetPixel(1, 1).r, 63);
    // The weights of a pair add up to 256, so 255 * 256 >> 8 stays 255 through both passes.
    EXPECT_EQ(img.GetPixel(1, 1).a, 255);
}

TEST(FastThumbShrink, FlatStaysFlatAtAnyRatio)
{
    const CPixel8 px(200, 100, 7, 255);
    auto pSrc = TestImages::Flat8(1003, 707, px);
    // Uneven ratios produce many different weight pairs. A flat value survives the shifts only if
    // each pair totals 256; a total of 255 would already turn 200 into 199.
    for (auto size : {std::pair<int, int>{256, 171}, {512, 512}, {1, 1}, {37, 3}})
    {
        SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second);
        CHalvicImage8 img;
        ASSERT_TRUE(FastThumbShrink(pSrc.get(), &img, size.first, size.second, 0, 0, 1003, 707));
        EXPECT_TRUE(TestImages::ImagesNear(img, *TestImages::Flat8(size.first, size.second, px), 0));
    }
}

TEST(FastThumbShrink, RefusesSizesOutsideItsTables)
{
    auto pSrc = TestImages::Noise8(600, 20, /*nSeed=*/2);
    CHalvicImage8 img;
    EXPECT_FALSE(FastThumbShrink(pSrc.get(), &img, THUMB_SHRINK_MAX + 1, 10, 0, 0, 600, 20));
    EXPECT_FALSE(FastThumbShrink(pSrc.get(), &img, 10, THUMB_SHRINK_MAX + 1, 0, 0, 600, 20));
    // A size of 0 is refused here, not raised to 1 as FastSubSampleResize does.
    EXPECT_FALSE(FastThumbShrink(pSrc.get(), &img, 0, 10, 0, 0, 600, 20));
    EXPECT_FALSE(FastThumbShrink(pSrc.get(), &img, 10, 10, 0, 0, 601, 20));
    EXPECT_FALSE(FastThumbShrink(pSrc.get(), &img, 10, 10, -1, 0, 20, 20));
    EXPECT_FALSE(FastThumbShrink(pSrc.get(), pSrc.get(), 10, 10, 0, 0, 600, 20));
    // The refused calls must fail before allocating, so the destination still has no pixels.
    EXPECT_EQ(img.m_pBits, nullptr);
    // Enlarging a small window reads only inside it.
    EXPECT_TRUE(FastThumbShrink(pSrc.get(), &img, 512, 512, 599, 19, 1, 1));
    EXPECT_TRUE(TestImages::ImagesNear(img, *TestImages::Flat8(512, 512, pSrc->GetPixel(599, 19)), 0));
}

TEST(GaussBlurFlatLevel8, FlatGreyDimsAsPinned)
{
    auto pSrc = TestImages::Flat8(10, 12, CPixel8(200, 200, 200, 200));
    CHalvicImage8 img;
    ASSERT_TRUE(GaussBlurFlatLevel8(pSrc.get(), &img, 1));
    // Sigma 1: one horizontal tap of 817 gives 79; the vertical weights sum to 2045 inside (78), and the three
    // rows nearest each edge are divided by the weights they used (79).
    for (int y = 0; y < 12; ++y)
    {
        // The sigma 1 kernel reaches three pixels from its centre, so rows 0 to 2 and 9 to 11 have
        // cut windows. Inside, (79 * 2045) >> 11 = 78; at the edges, dividing by the weights used
        // gives back 79.
        const uint8_t nExpected = (y < 3 || y >= 9) ? 79 : 78;
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(img.GetPixel(x, y), CPixel8(nExpected, nExpected, nExpected, nExpected)) << x << ", " << y;
    }
    // Sigma 2 in the middle: (200 * 1129) >> 11 = 110 across, then (110 * 2041) >> 11 = 109 down; the edge
    // columns are cut windows and keep 200 across, 199 down.
    auto pBig = TestImages::Flat8(30, 30, CPixel8(200, 200, 200, 200));
    ASSERT_TRUE(GaussBlurFlatLevel8(pBig.get(), &img, 2));
    EXPECT_EQ(img.GetPixel(15, 15).g, 109);
    EXPECT_EQ(img.GetPixel(0, 15).g, 199);
    EXPECT_EQ(img.GetPixel(15, 0).g, 110);
}

TEST(GaussBlurFlatLevel8, VerticalPassEqualsBlurLineDownEachColumn)
{
    auto pSrc = TestImages::Noise8(37, 29, /*nSeed=*/5, /*bNoisyAlpha=*/true);
    for (int nSigma : {1, 2, 5, 16})
    {
        SCOPED_TRACE(nSigma);
        // The kernel as the blur builds it: 1024 * 2.7188282^(-i^2 / 2 sigma^2) until a weight truncates to 0,
        // then each scaled to a total of 2048.
        int rgKernel[33] = {};
        // nTaps counts the centre and one side. It stays 16 when no weight truncates to 0, as at
        // sigma 5, where the last one is still 11.
        int nTotal = 0, nTaps = 16;
        for (int i = 0; i < 16; ++i)
        {
            const int w = int(1024 * std::pow(2.7188282, -double(i * i) / (2.0 * nSigma * nSigma)));
            // At sigma 1 the weights are 1024, 621, 138 and 11; the next is about 0.34 and
            // truncates to 0, so nTaps becomes 4.
            if (w == 0)
            {
                nTaps = i;
                break;
            }
            rgKernel[16 + i] = rgKernel[16 - i] = w;
            // The centre counts once and the others twice, for their mirror image. Sigma 1 totals
            // 1024 + 2 * 770 = 2564.
            nTotal += i ? 2 * w : w;
        }
        // Scaling truncates each weight, so the sum can fall short of 2048: sigma 1 gives 817,
        // 496, 110 and 8, which total 2045. That shortfall is what dims a flat image.
        for (int i = 0; i < nTaps; ++i)
            rgKernel[16 + i] = rgKernel[16 - i] = rgKernel[16 + i] * 2048 / nTotal;
        CHalvicImage8 imgRows, imgRef;
        ASSERT_TRUE(imgRows.Create(37, 29));
        ASSERT_TRUE(imgRef.Create(37, 29));
        // Rows are blurred with nSigma as the tap count, not nTaps, and the reference must do the
        // same to match. At sigma 1 a row uses just the centre weight 817; at sigma 2 it uses 409
        // + 2 * 360 = 1129.
        for (int y = 0; y < 29; ++y)
            BlurLine(pSrc->GetBuffer(0, y), imgRows.GetBuffer(0, y), 1, 1, rgKernel, nSigma, 37);
        // The columns read the finished rows, so this pass has to come second. The stride 37 is
        // the image width and steps one row down.
        for (int x = 0; x < 37; ++x)
            BlurLine(imgRows.GetBuffer(x, 0), imgRef.GetBuffer(x, 0), 37, 37, rgKernel, nTaps, 29);

        CHalvicImage8 img;
        ASSERT_TRUE(GaussBlurFlatLevel8(pSrc.get(), &img, nSigma));
        EXPECT_TRUE(TestImages::ImagesNear(img, imgRef, 0));
        // In place gives the same.
        auto pInPlace = Copy(*pSrc);
        // Source and destination are the same image here, which the resamplers refuse but the blur
        // must support.
        ASSERT_TRUE(GaussBlurFlatLevel8(pInPlace.get(), pInPlace.get(), nSigma));
        EXPECT_TRUE(TestImages::ImagesNear(*pInPlace, imgRef, 0));
    }
}

TEST(GaussBlurFlatLevel8, RefusesSigmaOutsideTheKernel)
{
    auto pSrc = TestImages::Noise8(5, 5, /*nSeed=*/1);
    CHalvicImage8 img;
    EXPECT_FALSE(GaussBlurFlatLevel8(pSrc.get(), &img, 0));
    EXPECT_FALSE(GaussBlurFlatLevel8(pSrc.get(), &img, BLUR_FLAT_MAX_SIGMA + 1));
    CHalvicImage8 imgEmpty;
    EXPECT_FALSE(GaussBlurFlatLevel8(&imgEmpty, &img, 1));
}

TEST(ImageLevelResample, FiveByFiveByTwo)
{
    CHalvicImage16 src;
    ASSERT_TRUE(src.Create(5, 5));
    // Red encodes the position, so a wrong block shows up as a wrong number. Alpha falls by one
    // per column, which exposes truncation.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            *src.GetBuffer(x, y) = CPixel16(uint16_t(1000 * y + x), 65535, 0, uint16_t(65535 - x));
    CHalvicImage16 img;
    // Rounding down gives 5 / 2 = 2, so the fifth row and column belong to no block and are
    // dropped.
    ASSERT_TRUE(ImageLevelResample(&src, &img, 2, /*bRoundUp=*/false));
    EXPECT_EQ(img.m_nWidth, 2u);
    EXPECT_EQ(img.m_nHeight, 2u);
    EXPECT_EQ(img.GetPixel(1, 1), CPixel16(2502, 65535, 0, 65532)); // (2002 + 2003 + 3002 + 3003) / 4, alpha 65532.5
    // Rounding up gives 3, and the cut blocks at the right and bottom are divided by the pixels
    // they really have, not by 4.
    ASSERT_TRUE(ImageLevelResample(&src, &img, 2, /*bRoundUp=*/true));
    EXPECT_EQ(img.m_nWidth, 3u);
    EXPECT_EQ(img.m_nHeight, 3u);
    EXPECT_EQ(img.GetPixel(2, 2), src.GetPixel(4, 4));              // the last block is one pixel
    EXPECT_EQ(img.GetPixel(2, 0), CPixel16(504, 65535, 0, 65531)); // (4 + 1004) / 2
    ASSERT_TRUE(ImageLevelResample(&src, &img, 1, false));
    EXPECT_TRUE(TestImages::ImagesNear(img, src, 0));
    EXPECT_FALSE(ImageLevelResample(&src, &img, LEVEL_RESAMPLE_MAX + 1, false));
    // The image cannot be reduced in place.
    EXPECT_FALSE(ImageLevelResample(&src, &src, 2, false));
    // The largest level sums 65535 over 256 x 256 pixels without overflow.
    auto pWhite = TestImages::Flat16(256, 256, CPixel16(65535, 65535, 65535, 65535));
    // 65535 * 65536 = 4294901760, just below 2^32, so an unsigned 32-bit sum holds it and a larger
    // level would overflow.
    ASSERT_TRUE(ImageLevelResample(pWhite.get(), &img, LEVEL_RESAMPLE_MAX, false));
    EXPECT_EQ(img.GetPixel(0, 0), CPixel16(65535, 65535, 65535, 65535));
}

TEST(GetPixelLiner, BlendsColourAndTakesTheAlphaOfTheTruncatedPixel)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(3, 2));
    for (uint32_t i = 0; i < 6; ++i)
        img.m_pBits[i] = CPixel8(0, 0, 0, 0);
    // The alphas 77 and 99 differ so that the reads below show which pixel supplied alpha. A blend
    // at x = 1.5 would give 88 instead of 77.
    img.PutPixel(1, 0, CPixel8(101, 10, 0, 77));
    img.PutPixel(2, 0, CPixel8(200, 20, 255, 99));
    // r: ((101 * 128 + 200 * 128) >> 8) = 150, the truncated mean 150.5.
    EXPECT_EQ(img.GetPixelLiner(1.5, 0), CPixel8(150, 15, 127, 77));
    // At a whole position the right neighbour has weight 0, so the pixel comes back exactly.
    EXPECT_EQ(img.GetPixelLiner(1, 0), CPixel8(101, 10, 0, 77));
    // The last column blends with itself.
    EXPECT_EQ(img.GetPixelLiner(2.5, 0), CPixel8(200, 20, 255, 99));
    // The width and height are already outside, as is -1 itself. Not-a-number and 1e300 have no
    // int value, so they must be rejected before the position is converted, because that
    // conversion is undefined in C++.
    struct Case
    {
        double x, y;
    } rgOutside[] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1.5}, {std::nan(""), 0}, {1e300, 0}, {-1e300, 1}};
    for (const Case& c : rgOutside)
        EXPECT_EQ(img.GetPixelLiner(c.x, c.y), CPixel8()) << c.x << ", " << c.y;
    // Between -1 and 0 the position truncates to column 0 and reads it as it stands (no wrapped bytes).
    EXPECT_EQ(img.GetPixelLiner(-0.5, 0), img.GetPixel(0, 0));
    CHalvicImage8 imgEmpty;
    EXPECT_EQ(imgEmpty.GetPixelLiner(0, 0), CPixel8());
}
