// Pattern convolution: hand-checked values on tiny images, the refusals, and seeded random images against a plain
// integer reference (clamped reads, 64-bit sums, truncating division, clamped store).
#include "Src/Algorithm/PatternProcess.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// One convolution case. Weights run row by row, so cell (kx, ky) is rgWeights[ky * nWidth + kx],
// and the offsets pick the cell that lies on the output pixel. The table below fills the fields by
// position, so their order matters.
struct KERNEL
{
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char* pszName;
    // Needs nWidth * nHeight entries; ReferenceValue indexes it without a check.
    std::vector<int32_t> rgWeights;
    // May be negative but not 0, since ReferenceValue divides by it.
    int32_t nDivisor;
    int nWidth, nHeight, nOffsetX, nOffsetY;
};

// Value at (x, y) of a plane of nComp components a pixel, by the definition: every read clamped into the plane.
int64_t ReferenceValue(const std::vector<int64_t>& rgPlane, int nWidth, int nHeight, int nComp, int c, int x, int y,
                       const KERNEL& k, int64_t nMax)
{
    // 32 bits would not do: the centre weight 1000000 of Wide64Bit times a sample of 65535 is
    // already 65535000000.
    int64_t sum = 0;
    for (int ky = 0; ky < k.nHeight; ++ky)
        for (int kx = 0; kx < k.nWidth; ++kx)
        {
            // With nOffsetX = 1, column x = 0 and cell kx = 0 give -1, which becomes 0. The kernel
            // is not mirrored: a larger kx reads further right.
            const int sx = std::clamp(x - k.nOffsetX + kx, 0, nWidth - 1);
            const int sy = std::clamp(y - k.nOffsetY + ky, 0, nHeight - 1);
            sum += k.rgWeights[ky * k.nWidth + kx] * rgPlane[(static_cast<size_t>(sy) * nWidth + sx) * nComp + c];
        }
    // The order matters: two negative signs give a valid positive quotient, which clamping the sum
    // first would lose. The positive weights of Row7NegativeDivisor over -4 give quotients of 0 or
    // less, so its expected output is 0 throughout.
    return std::clamp<int64_t>(sum / k.nDivisor, 0, nMax);
}

// Widening lets 8-bit and 16-bit data share one reference, and makes failure messages print 8-bit
// samples as numbers instead of characters.
template <typename T>
std::vector<int64_t> ToValues(const T* p, size_t nCount)
{
    return std::vector<int64_t>(p, p + nCount);
}

// Returns void because the ASSERT macros need it. A failed assertion leaves just this helper, and
// the calling test goes on.
void SetChannel(CChannel16& ch, int nWidth, int nHeight, const std::vector<uint16_t>& rgValues)
{
    ASSERT_TRUE(ch.Create(nWidth, nHeight));
    // Must come before the copy, which takes its length from rgValues and would run past the
    // channel if the list were longer.
    ASSERT_EQ(rgValues.size(), ch.m_nTotalPixel);
    std::copy(rgValues.begin(), rgValues.end(), ch.m_pBits);
}

// Applies a one-cell kernel to a 1 x 1 channel holding nValue.
int OneCell(int32_t nWeight, int32_t nDivisor, uint16_t nValue)
{
    CChannel16 src, dst;
    SetChannel(src, 1, 1, {nValue});
    // No caller expects 12345, so an Apply that reports success without writing shows up.
    SetChannel(dst, 1, 1, {12345});
    CPatternProcess pp;
    // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
    // form.
    EXPECT_TRUE(pp.SetPattern(&nWeight, nDivisor, 1, 1, 0, 0));
    EXPECT_TRUE(pp.Apply(&src, &dst));
    return dst.m_pBits[0];
}

const int32_t BOX3[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};

TEST(PatternProcess, IdentityReproducesImageWithAlpha)
{
    // The noisy alpha shows that alpha arrives in dst too. A kernel of 1 cannot tell copied alpha
    // from convolved alpha; the random 16-bit test does that.
    auto pSrc = TestImages::Noise16(19, 7, /*nSeed=*/1, /*bNoisyAlpha=*/true);
    CHalvicImage16 dst;
    const int32_t nOne = 1;
    CPatternProcess pp;
    ASSERT_TRUE(pp.SetPattern(&nOne, 1, 1, 1, 0, 0));
    ASSERT_TRUE(pp.Apply(pSrc.get(), &dst, 0, -1));
    EXPECT_TRUE(TestImages::ImagesNear(*pSrc, dst, /*nTolerance=*/0));
}

// The 3 x 3 box at a corner reads the corner four times, its edge neighbours twice and the diagonal once.
TEST(PatternProcess, BoxAtCornerWeightsReplicatedEdges)
{
    CChannel16 src, dst;
    // The window at (0, 0) covers just 90, 18, 9 and 901. The other cells hold 5000, so one wrong
    // read adds hundreds to the result.
    SetChannel(src, 3, 3, {90, 18, 5000, 9, 901, 5000, 5000, 5000, 5000});
    SetChannel(dst, 3, 3, std::vector<uint16_t>(9, 0));
    CPatternProcess pp;
    ASSERT_TRUE(pp.SetPattern(BOX3, 9, 3, 3, 1, 1));
    ASSERT_TRUE(pp.Apply(&src, &dst));
    EXPECT_EQ(dst.m_pBits[0], (4 * 90 + 2 * 18 + 2 * 9 + 901) / 9); // 1315 / 9 = 146
    EXPECT_EQ(dst.m_pBits[0], 146);
}

TEST(PatternProcess, DivisionTruncatesAndStoreClamps)
{
    // The rows fix the order of the steps. For {3, 3, 65535}, clamping the sum before dividing
    // would give 21845, not 65535. For {-7, 2, 1}, storing -3 without a clamp would give 65533.
    struct CASE
    {
        int32_t nWeight, nDivisor;
        uint16_t nValue;
        int nExpected;
        const char* pszWhy;
    } rgCases[] = {
        {7, 2, 1, 3, "7 / 2 truncates to 3"},
        {-7, 2, 1, 0, "-7 / 2 is -3, stored as 0"},
        {-7, -2, 1, 3, "a negative divisor"},
        {17, -1, 1, 0, "negative quotient"},
        {2, 1, 40000, 65535, "80000 clamps to 65535"},
        {3, 3, 65535, 65535, "sum 196605 divides back into range"},
    };
    for (const CASE& c : rgCases)
    {
        // Failures inside OneCell would otherwise not tell which row they belong to.
        SCOPED_TRACE(c.pszWhy);
        EXPECT_EQ(OneCell(c.nWeight, c.nDivisor, c.nValue), c.nExpected);
    }
}

// The 8-bit form clamps instead of keeping the low 8 bits (2 * 200 = 400 would wrap to 144), leaves dst's alpha
// alone and writes into a dst of another shape by pixel index.
TEST(PatternProcess, EightBitClampsAndKeepsDestinationAlpha)
{
    // Both images have two pixels, so source pixel (1, 0), index 1, lands at (0, 1) in dst. The
    // source alpha of 255 differs from 77 and 88, so copying it would be noticed.
    CHalvicImage8 src, dst;
    ASSERT_TRUE(src.Create(2, 1));
    src.PutPixel(0, 0, CPixel8(/*r=*/200, /*g=*/10, /*b=*/0, /*a=*/255));
    // Green and blue sit on either side of the limit: 128 doubles to 256 and is stored as 255,
    // while 127 doubles to 254 and fits.
    src.PutPixel(1, 0, CPixel8(/*r=*/50, /*g=*/128, /*b=*/127, /*a=*/255));
    ASSERT_TRUE(dst.Create(1, 2));
    dst.PutPixel(0, 0, CPixel8(1, 2, 3, 77));
    dst.PutPixel(0, 1, CPixel8(1, 2, 3, 88));
    const int32_t nTwo = 2;
    CPatternProcess pp;
    ASSERT_TRUE(pp.SetPattern(&nTwo, 1, 1, 1, 0, 0));
    ASSERT_TRUE(pp.Apply(&src, &dst, 0, -1));
    EXPECT_EQ(dst.GetPixel(0, 0), CPixel8(255, 20, 0, 77));
    EXPECT_EQ(dst.GetPixel(0, 1), CPixel8(100, 255, 254, 88));
}

// Cells left of column 0 and right of the last column take the edge column's value.
TEST(PatternProcess, ChannelBordersRepeatEdgeColumns)
{
    CChannel16 src, dst;
    SetChannel(src, 3, 1, {1, 2, 3});
    SetChannel(dst, 3, 1, {0, 0, 0});
    // Powers of ten make each decimal digit name the pixel read by one cell: the three outputs are
    // 211, 321 and 332.
    const int32_t rgRow[3] = {1, 10, 100};
    CPatternProcess pp;
    ASSERT_TRUE(pp.SetPattern(rgRow, 1, 3, 1, 1, 0));
    ASSERT_TRUE(pp.Apply(&src, &dst));
    EXPECT_EQ(dst.m_pBits[0], 1 * 1 + 10 * 1 + 100 * 2);
    EXPECT_EQ(dst.m_pBits[1], 1 * 1 + 10 * 2 + 100 * 3);
    EXPECT_EQ(dst.m_pBits[2], 1 * 2 + 10 * 3 + 100 * 3);
}

// With the anchor at the last cell, output (x, y) reads only pixels at or left of x and at or above y.
TEST(PatternProcess, AnchorAtLastCellLooksLeftAndUp)
{
    CChannel16 src, dst;
    SetChannel(src, 3, 2, {1, 2, 3, 4, 5, 6});
    SetChannel(dst, 3, 2, std::vector<uint16_t>(6, 0));
    // As in the row test, digits identify the reads: output (1, 1) is 1 + 20 + 400 + 5000 = 5421.
    const int32_t rgKernel[4] = {1, 10, 100, 1000};
    CPatternProcess pp;
    ASSERT_TRUE(pp.SetPattern(rgKernel, 1, 2, 2, 1, 1));
    ASSERT_TRUE(pp.Apply(&src, &dst));
    EXPECT_EQ(dst.m_pBits[0], 1111 * 1);                             // every cell clamps onto (0, 0)
    EXPECT_EQ(dst.m_pBits[2], 1 * 2 + 10 * 3 + 100 * 2 + 1000 * 3);  // row above clamps to row 0
    EXPECT_EQ(dst.m_pBits[4], 1 * 1 + 10 * 2 + 100 * 4 + 1000 * 5);  // (1, 1): the full window

    // Changing a pixel leaves every output above it and to its left alone.
    CChannel16 dstChanged;
    SetChannel(dstChanged, 3, 2, std::vector<uint16_t>(6, 0));
    // Index 4 is pixel (1, 1). Its own output becomes 421 + 60000000, clamped to 65535. Index 5 is
    // left out of the loop below because its window also reads this pixel.
    src.m_pBits[4] = 60000;
    ASSERT_TRUE(pp.Apply(&src, &dstChanged));
    for (int i : {0, 1, 2, 3})
        EXPECT_EQ(dstChanged.m_pBits[i], dst.m_pBits[i]) << "index " << i;
    EXPECT_NE(dstChanged.m_pBits[4], dst.m_pBits[4]);
}

TEST(PatternProcess, BadPatternOrImagesAreRefused)
{
    CPatternProcess pp;
    EXPECT_FALSE(pp.SetPattern(BOX3, 0, 3, 3, 1, 1)) << "divisor 0";
    CChannel16 src, dst;
    SetChannel(src, 2, 1, {5, 6});
    SetChannel(dst, 2, 1, {7, 8});
    EXPECT_FALSE(pp.Apply(&src, &dst)) << "a refused pattern leaves nothing to apply";
    // The refused Apply must also leave the old destination values in place.
    EXPECT_EQ(dst.m_pBits[0], 7);

    EXPECT_FALSE(pp.SetPattern(nullptr, 1, 1, 1, 0, 0)) << "no kernel";
    EXPECT_FALSE(pp.SetPattern(BOX3, 9, 0, 3, 0, 1)) << "zero width";
    // Valid anchors run from 0 to width - 1, so 3 is the first one too far.
    EXPECT_FALSE(pp.SetPattern(BOX3, 9, 3, 3, 3, 1)) << "anchor right of the kernel";
    EXPECT_FALSE(pp.SetPattern(BOX3, 9, 3, 3, 1, -1)) << "anchor above the kernel";

    // An accepted pattern is needed from here on, so that the refusals below come from the images
    // and arguments, not from the pattern.
    ASSERT_TRUE(pp.SetPattern(BOX3, 9, 3, 3, 1, 1));
    CChannel16 small;
    SetChannel(small, 1, 1, {1});
    EXPECT_FALSE(pp.Apply(&src, &small)) << "pixel counts differ";
    // Results written in place would overwrite samples that later windows still have to read.
    EXPECT_FALSE(pp.Apply(&src, &src)) << "source and destination are one plane";
    CChannel16 empty;
    EXPECT_FALSE(pp.Apply(&empty, &dst));

    auto pImg16 = TestImages::Noise16(4, 4, /*nSeed=*/3);
    CHalvicImage16 out16;
    EXPECT_FALSE(pp.Apply(pImg16.get(), &out16, 0, 2)) << "single components are not supported";
    EXPECT_EQ(out16.m_pBits, nullptr) << "a refused call does not copy";
    EXPECT_FALSE(pp.Apply(pImg16.get(), pImg16.get(), 0, -1));
    CHalvicImage16 empty16;
    EXPECT_FALSE(pp.Apply(&empty16, &out16, 0, -1));

    auto pImg8 = TestImages::Noise8(4, 4, /*nSeed=*/4);
    CHalvicImage8 out8;
    // 12 pixels against 16. Unlike the 16-bit form, which fills an empty dst, the 8-bit form is
    // given one that already exists.
    ASSERT_TRUE(out8.Create(4, 3));
    EXPECT_FALSE(pp.Apply(pImg8.get(), &out8, 0, -1)) << "pixel counts differ";
    // Now the sizes match, so the last argument, 0 instead of -1, is what gets refused.
    ASSERT_TRUE(out8.Create(4, 4));
    EXPECT_FALSE(pp.Apply(pImg8.get(), &out8, 0, 0));
}

// Kernels the callers use and odd ones: asymmetric anchors, negative weights and divisors, a kernel larger than
// the image, and weights large enough that the sums need 64 bits.
const KERNEL RANDOM_KERNELS[] = {
    {"Box3", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 3, 3, 1, 1},
    {"Gauss5", {1, 4, 6, 4, 1, 4, 16, 24, 16, 4, 6, 24, 36, 24, 6, 4, 16, 24, 16, 4, 1, 4, 6, 4, 1}, 256, 5, 5, 2, 2},
    {"Sharpen3", {0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, 3, 3, 1, 1},
    {"Asymmetric4x2", {3, -2, 0, 7, 1, 1, -5, 2}, 3, 4, 2, 3, 0},
    {"Row7NegativeDivisor", {1, 2, 3, 4, 3, 2, 1}, -4, 7, 1, 0, 0},
    {"Column9", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 2, 1, 9, 0, 8},
    {"Wide64Bit", {40000, -70000, 40000, 1, 1000000, 1, 40000, -70000, 40000}, 1000007, 3, 3, 1, 1},
};

// Sets the parameter's kernel before each test body. If the pattern is refused, the fatal failure
// in SetUp keeps the body from running.
class PatternProcessRandom : public ::testing::TestWithParam<KERNEL>
{
protected:
    CPatternProcess m_pp;
    void SetUp() override
    {
        const KERNEL& k = GetParam();
        ASSERT_TRUE(m_pp.SetPattern(k.rgWeights.data(), k.nDivisor, k.nWidth, k.nHeight, k.nOffsetX, k.nOffsetY));
    }
};

// Widths above 512 pixels (2048 components) cross the row chunks of the image forms.
TEST_P(PatternProcessRandom, SixteenBitImageMatchesReference)
{
    const KERNEL& k = GetParam();
    // 700 pixels are 2800 components, past one chunk. The 2 x 1 image is smaller than each kernel
    // in at least one direction, so clamping is hit on both sides.
    for (auto [nWidth, nHeight] : {std::pair{37, 23}, std::pair{700, 3}, std::pair{2, 1}})
    {
        SCOPED_TRACE(::testing::Message() << nWidth << "x" << nHeight);
        // The seed follows from the size (37 x 23 gives 282), so each size has its own picture and
        // a rerun repeats it.
        auto pSrc = TestImages::Noise16(nWidth, nHeight, /*nSeed=*/nWidth * 7 + nHeight, /*bNoisyAlpha=*/true);
        const CHalvicImage16& src = *pSrc;
        CHalvicImage16 dst;
        ASSERT_TRUE(m_pp.Apply(&src, &dst, 0, -1));
        const size_t nComps = size_t(4) * src.m_nTotalPixel;
        // Treats a pixel as four adjacent 16-bit values with alpha last, which is why component 3
        // is handled apart below.
        const auto rgSrc = ToValues(reinterpret_cast<const uint16_t*>(src.m_pBits), nComps);
        const auto rgDst = ToValues(reinterpret_cast<const uint16_t*>(dst.m_pBits), nComps);
        int nBad = 0;
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    const size_t i = (static_cast<size_t>(y) * nWidth + x) * 4 + c;
                    // Alpha is expected as it was in the source, not convolved.
                    const int64_t nWant = c == 3 ? rgSrc[i] : ReferenceValue(rgSrc, nWidth, nHeight, 4, c, x, y, k, 65535);
                    // The counter moves on each mismatch, but just the first five are printed, so
                    // a broken kernel does not flood the log.
                    if (rgDst[i] != nWant && nBad++ < 5)
                        ADD_FAILURE() << "(" << x << "," << y << ") component " << c << ": " << rgDst[i]
                                      << " != " << nWant;
                }
        EXPECT_EQ(nBad, 0);
    }
}

TEST_P(PatternProcessRandom, EightBitImageMatchesReference)
{
    const KERNEL& k = GetParam();
    const int nWidth = 530, nHeight = 5;
    auto pSrc = TestImages::Noise8(nWidth, nHeight, /*nSeed=*/11);
    // Its own noisy alpha makes the kept destination alpha distinguishable from the source's.
    auto pDst = TestImages::Noise8(nWidth, nHeight, /*nSeed=*/12, /*bNoisyAlpha=*/true);
    const CHalvicImage8& src = *pSrc;
    CHalvicImage8& dst = *pDst;
    const size_t nComps = size_t(4) * src.m_nTotalPixel;
    // Must be taken before Apply overwrites dst; the expected alpha comes from this copy.
    const auto rgOldDst = ToValues(reinterpret_cast<const uint8_t*>(dst.m_pBits), nComps);
    ASSERT_TRUE(m_pp.Apply(&src, &dst, 0, -1));
    const auto rgSrc = ToValues(reinterpret_cast<const uint8_t*>(src.m_pBits), nComps);
    const auto rgDst = ToValues(reinterpret_cast<const uint8_t*>(dst.m_pBits), nComps);
    int nBad = 0;
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const size_t i = (static_cast<size_t>(y) * nWidth + x) * 4 + c;
                const int64_t nWant = c == 3 ? rgOldDst[i] : ReferenceValue(rgSrc, nWidth, nHeight, 4, c, x, y, k, 255);
                if (rgDst[i] != nWant && nBad++ < 5)
                    ADD_FAILURE() << "(" << x << "," << y << ") component " << c << ": " << rgDst[i] << " != " << nWant;
            }
    EXPECT_EQ(nBad, 0);
}

TEST_P(PatternProcessRandom, ChannelMatchesReference)
{
    const KERNEL& k = GetParam();
    // 2100 samples also exceed 2048 in a single-component row; 13 x 17 is taller than wide, so
    // swapped sides would show.
    for (auto [nWidth, nHeight] : {std::pair{2100, 3}, std::pair{13, 17}})
    {
        SCOPED_TRACE(::testing::Message() << nWidth << "x" << nHeight);
        auto pSrc = TestChannels::Noise16(nWidth, nHeight, /*nSeed=*/21);
        // Filled with different noise, so samples that Apply skips do not match by luck.
        auto pDst = TestChannels::Noise16(nWidth, nHeight, /*nSeed=*/22);
        const CChannel16& src = *pSrc;
        CChannel16& dst = *pDst;
        ASSERT_TRUE(m_pp.Apply(&src, &dst));
        const auto rgSrc = ToValues(src.m_pBits, src.m_nTotalPixel);
        int nBad = 0;
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
            {
                const int64_t nWant = ReferenceValue(rgSrc, nWidth, nHeight, 1, 0, x, y, k, 65535);
                const int64_t nGot = dst.m_pBits[static_cast<size_t>(y) * nWidth + x];
                if (nGot != nWant && nBad++ < 5)
                    ADD_FAILURE() << "(" << x << "," << y << "): " << nGot << " != " << nWant;
            }
        EXPECT_EQ(nBad, 0);
    }
}

// Seven kernels times three tests make 21 runs, with names ending in the kernel's, such as
// ChannelMatchesReference/Box3.
INSTANTIATE_TEST_SUITE_P(Kernels, PatternProcessRandom, ::testing::ValuesIn(RANDOM_KERNELS),
                         [](const ::testing::TestParamInfo<KERNEL>& info) { return info.param.pszName; });
} // namespace
