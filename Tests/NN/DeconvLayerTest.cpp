// Tests of the deconvolution and extent layer: output sizes and shrink terms, where the input samples land in the
// enlarged tensor, refusals and copying.
#include "Lib/NN/DeconvLayer.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
// bExtent selects the create call and with it the meaning of nScaleOrExtent. The last four fields
// are expected results; nShrink counts input pixels lost per side length, so a negative value
// means growth.
struct DECONV_CASE
{
    const char* pszName;
    bool bExtent;
    int nFilterSize, nScaleOrExtent;
    int nWidth;
    int nBorder, nShrink, nExpandedWidth, nOutputWidth;
};

// The output is the enlarged width less filter size − 1. Extent 2 with filter 3 gives 6 + 2 · 2 =
// 10 enlarged and 8 out, hence a shrink of −2.
const DECONV_CASE s_rgCases[] = {
    {"scale 2, filter 3", false, 3, 2, 6, 0, 1, 12, 10},  // 2·(W − 1)
    {"scale 3, filter 5", false, 5, 3, 6, 1, 1, 19, 15},  // 3·W + 1 enlarged, 3·(W − 1) out
    {"extent 1, filter 3 keeps the size", true, 3, 1, 6, 1, 0, 8, 6},
    {"extent 2, filter 3 grows by 2", true, 3, 2, 6, 2, -2, 10, 8},
    {"extent 0 is a plain convolution", true, 3, 0, 6, 0, 2, 6, 4},
};

TEST(DeconvLayer, OutputSizesAndShrink)
{
    for (const DECONV_CASE& c : s_rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CDeconvLayer layer;
        ASSERT_TRUE(c.bExtent ? layer.CreateExtentLayer(2, c.nFilterSize, 1, c.nScaleOrExtent, DIRECT)
                              : layer.CreateLayer(2, c.nFilterSize, 1, c.nScaleOrExtent, DIRECT));
        ASSERT_TRUE(layer.OnWeightsChanged());
        // Border and shrink are checked before any input exists, as they follow from filter size
        // and scale or extent alone.
        EXPECT_EQ(layer.m_nBorder, c.nBorder);
        EXPECT_EQ(layer.m_nShrink, c.nShrink);
        CNNImage input;
        // The height is one more than the width so that swapped axes would show.
        ASSERT_TRUE(input.Create(c.nWidth, c.nWidth + 1, 1));
        for (int64_t n = 0; n < input.m_nBytes / 4; ++n)
            input.m_pData[n] = 1.0f + static_cast<float>(n);
        ASSERT_TRUE(layer.Run(input));
        EXPECT_EQ(layer.m_expanded.m_nWidth, c.nExpandedWidth);
        EXPECT_EQ(layer.m_output.m_nWidth, c.nOutputWidth);
        // The shrink is the loss the network counts: W − shrink input pixels, times the scale.
        EXPECT_EQ(layer.m_output.m_nWidth, layer.m_nScale * (c.nWidth - layer.m_nShrink));
        EXPECT_EQ(layer.m_output.m_nHeight, layer.m_nScale * (c.nWidth + 1 - layer.m_nShrink));
    }
}

TEST(DeconvLayer, SamplesLandAtBorderPlusScaleTimesPosition)
{
    CDeconvLayer layer;
    ASSERT_TRUE(layer.CreateLayer(1, 5, 2, 3, DIRECT));
    ASSERT_TRUE(layer.OnWeightsChanged());
    CNNImage input;
    ASSERT_TRUE(input.Create(3, 2, 2));
    // Values start at 1 so that no sample can be mistaken for the zeros between them.
    for (int64_t n = 0; n < input.m_nBytes / 4; ++n)
        input.m_pData[n] = 1.0f + static_cast<float>(n);
    // Two runs: the zeros between the samples are written every time.
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        ASSERT_TRUE(layer.Run(input));
        const CNNImage& e = layer.m_expanded;
        for (int y = 0; y < e.m_nHeight; ++y)
            for (int x = 0; x < e.m_nWidth; ++x)
                for (int d = 0; d < 2; ++d)
                {
                    // Scale 3 with filter 5 has border 1, so input columns 0, 1 and 2 land at x =
                    // 1, 4 and 7; going back, (7 − 1) / 3 = 2.
                    const bool bSample = (x - 1) % 3 == 0 && (y - 1) % 3 == 0 && x >= 1 && y >= 1;
                    const float fExpected = bSample ? input.GetBuffer((x - 1) / 3, (y - 1) / 3)[d] : 0.0f;
                    ASSERT_EQ(e.GetBuffer(x, y)[d], fExpected) << x << "," << y;
                }
        // Position 0,0 lies in the border and must be zero, so the second pass fails unless Run
        // clears this value again.
        layer.m_expanded.m_pData[0] = 99.0f;
    }
}

TEST(DeconvLayer, RefusesEvenFilterAndWrongDepth)
{
    CDeconvLayer layer;
    EXPECT_FALSE(layer.CreateLayer(1, 4, 1, 2, DIRECT));
    EXPECT_TRUE(layer.m_rgpNode.empty());
    CDeconvLayer extent;
    EXPECT_TRUE(extent.CreateExtentLayer(1, 4, 1, 1, DIRECT));  // any filter size
    ASSERT_TRUE(extent.OnWeightsChanged());
    CNNImage input;
    // Extent 1 enlarges 5x5 to 7x7, which is big enough for filter 4, so only the depth of 2
    // against 1 is wrong.
    ASSERT_TRUE(input.Create(5, 5, 2));
    EXPECT_FALSE(extent.Run(input));
}

TEST(DeconvLayer, DuplicateKeepsScaleOrExtent)
{
    std::srand(4);
    CDeconvLayer deconv, extent;
    // Both modes share one layer type; what tells them apart is held in the scale and extent,
    // which the copy must therefore keep.
    deconv.m_type = extent.m_type = NN_LAYER_DECONV;
    ASSERT_TRUE(deconv.CreateLayer(2, 3, 1, 2, DIRECT));
    ASSERT_TRUE(extent.CreateExtentLayer(2, 5, 1, 2, DIRECT));
    CDeconvLayer deconvCopy, extentCopy;
    ASSERT_TRUE(deconvCopy.DuplicateFrom(&deconv));
    ASSERT_TRUE(extentCopy.DuplicateFrom(&extent));
    EXPECT_EQ(deconvCopy.m_nScale, 2);
    EXPECT_EQ(deconvCopy.m_nShrink, 1);
    EXPECT_EQ(extentCopy.m_nScale, 1);
    EXPECT_EQ(extentCopy.m_nExtent, 2);
    // Filter 5 takes 4 pixels from the width and extent 2 adds 2 on each side, so nothing is lost.
    EXPECT_EQ(extentCopy.m_nShrink, 0);
    // The copy must hold exactly the source's weights, not freshly drawn ones.
    EXPECT_EQ(extentCopy.m_rgpNode[1]->m_rgWeight, extent.m_rgpNode[1]->m_rgWeight);
}
} // namespace
