// Tests of the network-driven runner: the patch-size and margin rules, tiled output equal to one whole-image pass on
// several strips and helpers, failures of the run, the grey-channel bridge and the shipped deblurring network.
#include "Src/Algorithm/NNAlgorithm.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/NN/ConvLayer.h"
#include "Lib/NN/FlatLayer.h"
#include "Lib/NN/NNImage.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{
// Reads patches from the source's grey channel and writes the network's first output channel into a float plane
// of the image's size.
class CGreyPlaneAlgorithm : public CNNAlgorithm
{
public:
    bool PrepareInput() override
    {
        ++m_nPrepareCalls;
        if (!m_bPrepareOk || !BuildGrayscaleChannel(*m_pSrcImage, m_chGrey))
            return false;
        m_rgPlane.assign(static_cast<size_t>(m_pSrcImage->m_nTotalPixel), -1.0f);
        return true;
    }
    bool AfterProcess() override
    {
        ++m_nAfterCalls;
        return true;
    }
    bool PreparePatch(CNNImage& image, const CRectI& rect) override { return image.CreateFrom(m_chGrey, rect); }
    void PutbackPatch(const CNNImage& output, const CRectI& rect) override
    {
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x)
                m_rgPlane[static_cast<size_t>(rect.y + y) * m_pSrcImage->m_nWidth + rect.x + x] =
                    output.GetBuffer(x, y)[0];
    }

    CChannel8 m_chGrey;
    std::vector<float> m_rgPlane;
    bool m_bPrepareOk = true;
    int m_nPrepareCalls = 0;
    int m_nAfterCalls = 0;
};

void SeedFilters(CConvLayer& layer, std::mt19937& gen)
{
    std::uniform_real_distribution<float> dist(-0.4f, 0.4f);
    for (CConvNode* pNode : layer.m_rgpNode)
    {
        for (float& w : pNode->m_rgWeight)
            w = dist(gen);
        pNode->m_fBias = dist(gen) * 0.1f;
    }
    ASSERT_TRUE(layer.OnWeightsChanged());
}

// Convolutions 1 × 1, 3 × 3 and 5 × 5: a shrink of 6 and a margin of 3. (An extent layer pads each patch with
// zeros, so it cannot take part in a tiled run that must equal the whole-image pass.)
void BuildTestNetwork(CNeuralNetwork& network)
{
    std::mt19937 gen(17);
    auto* pFirst = static_cast<CConvLayer*>(network.NewLayer(NN_LAYER_CONV));
    ASSERT_TRUE(pFirst->CreateLayer(4, 1, 1, 1, RELU_LEAK));
    SeedFilters(*pFirst, gen);
    auto* pConv = static_cast<CConvLayer*>(network.NewLayer(NN_LAYER_CONV));
    ASSERT_TRUE(pConv->CreateLayer(4, 3, 4, 1, PRELU));
    SeedFilters(*pConv, gen);
    auto* pLast = static_cast<CConvLayer*>(network.NewLayer(NN_LAYER_CONV));
    ASSERT_TRUE(pLast->CreateLayer(1, 5, 4, 1, DIRECT));
    SeedFilters(*pLast, gen);
}

class CNNAlgorithmEnv : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitImageCore(); }
};

TEST(NNAlgorithm, PatchSizeTable)
{
    struct
    {
        int nWidth, nHeight, nPatch;
    } rgCases[] = {{1000, 800, 126}, {1200, 1200, 121}, {640, 480, 129}, {4000, 3000, 126},
                   {100, 500, 100},  {120, 120, 120}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight));
        EXPECT_EQ(CNNAlgorithm::DecideBestPatchSize(120, 130, c.nWidth, c.nHeight), c.nPatch);
    }
}

TEST_F(CNNAlgorithmEnv, MarginIsHalfTheShrinkRoundedUp)
{
    struct
    {
        std::vector<int> rgFilterSizes;
        int nMargin;
    } rgCases[] = {{{1}, 0}, {{2}, 1}, {{3}, 1}, {{3, 4}, 3}};
    auto pImage = TestImages::Noise16(40, 30, 5);
    for (const auto& c : rgCases)
    {
        CGreyPlaneAlgorithm alg;
        for (int fs : c.rgFilterSizes)
        {
            auto* pConv = static_cast<CConvLayer*>(alg.m_network.NewLayer(NN_LAYER_CONV));
            ASSERT_TRUE(pConv->CreateLayer(1, fs, 1, 1, DIRECT));
            ASSERT_TRUE(pConv->OnWeightsChanged());
        }
        CHalvicImage16 dst;
        alg.m_pSrcImage = pImage.get();
        alg.m_pDstImage = &dst;
        EXPECT_TRUE(alg.DoAlgorithm());
        EXPECT_EQ(alg.m_nMargin, c.nMargin);
        EXPECT_EQ(alg.m_nPatchSize, 40);
    }
}

TEST_F(CNNAlgorithmEnv, TiledRunEqualsOneWholeImagePass)
{
    // 1000 × 800: patch 126, strips of 120 rows on four helpers, a last column of 118 pixels.
    auto pImage = TestImages::Noise16(1000, 800, 21);
    CTestAlgorithmWorker worker(4);
    ASSERT_TRUE(worker.Started());
    CGreyPlaneAlgorithm alg;
    BuildTestNetwork(alg.m_network);
    CHalvicImage16 dst;
    ASSERT_TRUE(worker.Run(alg, pImage.get(), &dst));
    EXPECT_EQ(alg.m_nPatchSize, 126);
    EXPECT_EQ(alg.m_nMargin, 3);
    EXPECT_EQ(alg.m_nAfterCalls, 1);

    CNeuralNetwork whole;
    BuildTestNetwork(whole);
    CNNImage input;
    ASSERT_TRUE(input.CreateFrom(alg.m_chGrey, CRectI(-3, -3, 1006, 806)));
    ASSERT_TRUE(whole.RunImageInput(input));
    const CNNImage& out = static_cast<CConvLayer*>(whole.m_rgpLayers.back())->m_output;
    ASSERT_EQ(out.m_nWidth, 1000);
    ASSERT_EQ(out.m_nHeight, 800);
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1000; ++x)
            ASSERT_EQ(alg.m_rgPlane[static_cast<size_t>(y) * 1000 + x], out.GetBuffer(x, y)[0]) << x << "," << y;
}

TEST_F(CNNAlgorithmEnv, RunFailures)
{
    auto pImage = TestImages::Noise16(64, 48, 2);
    CHalvicImage16 dst;
    {
        SCOPED_TRACE("no network");
        CGreyPlaneAlgorithm alg;
        alg.m_pSrcImage = pImage.get();
        alg.m_pDstImage = &dst;
        EXPECT_FALSE(alg.DoAlgorithm());
        EXPECT_EQ(alg.m_nPrepareCalls, 0);
    }
    {
        SCOPED_TRACE("input not prepared");
        CGreyPlaneAlgorithm alg;
        BuildTestNetwork(alg.m_network);
        alg.m_bPrepareOk = false;
        alg.m_pSrcImage = pImage.get();
        alg.m_pDstImage = &dst;
        EXPECT_FALSE(alg.DoAlgorithm());
        EXPECT_EQ(alg.m_nAfterCalls, 0);
    }
    {
        SCOPED_TRACE("a fully connected layer cannot be copied for the tasks");
        CGreyPlaneAlgorithm alg;
        BuildTestNetwork(alg.m_network);
        ASSERT_NE(alg.m_network.NewLayer(NN_LAYER_FLAT), nullptr);
        alg.m_pSrcImage = pImage.get();
        alg.m_pDstImage = &dst;
        EXPECT_FALSE(alg.DoAlgorithm());
        EXPECT_EQ(alg.m_nAfterCalls, 0);
    }
    {
        SCOPED_TRACE("a margin of half the patch");
        CGreyPlaneAlgorithm alg;
        for (int n = 0; n < 8; ++n)
        {
            auto* pConv = static_cast<CConvLayer*>(alg.m_network.NewLayer(NN_LAYER_CONV));
            ASSERT_TRUE(pConv->CreateLayer(1, 9, 1, 1, DIRECT));  // 8 × 8 = a shrink of 64
            ASSERT_TRUE(pConv->OnWeightsChanged());
        }
        alg.m_pSrcImage = pImage.get();
        alg.m_pDstImage = &dst;
        EXPECT_FALSE(alg.DoAlgorithm());
    }
}

TEST_F(CNNAlgorithmEnv, GreyChannelBridge)
{
    CHalvicImage16 image;
    ASSERT_TRUE(image.Create(3, 1));
    image.m_pBits[0] = CPixel16(0, 0, 0);
    image.m_pBits[1] = CPixel16(65535, 65535, 65535);
    image.m_pBits[2] = CPixel16(30000, 10000, 50000);
    CChannel8 grey;
    ASSERT_TRUE(CNNAlgorithm::BuildGrayscaleChannel(image, grey));
    EXPECT_EQ(grey.m_pBits[0], 0);
    EXPECT_EQ(grey.m_pBits[1], 255);
    EXPECT_EQ(grey.m_pBits[2], g_sRGBTab[(3 * 30000 + 6 * 10000 + 50000) / 10]);

    // A grey image written back from its own channel keeps its pixels within the tables' rounding.
    auto pGrey = TestImages::Flat16(4, 4, CPixel16(20000, 20000, 20000));
    CHalvicImage16 copy;
    ASSERT_TRUE(copy.DuplicateFrom(pGrey.get()));
    ASSERT_TRUE(CNNAlgorithm::BuildGrayscaleChannel(copy, grey));
    ASSERT_TRUE(CNNAlgorithm::PutbackGrayscaleChannel(copy, grey));
    EXPECT_TRUE(TestImages::ImagesNear(copy, *pGrey, 400));
    CChannel8 wrongSize;
    ASSERT_TRUE(wrongSize.Create(3, 3));
    EXPECT_FALSE(CNNAlgorithm::PutbackGrayscaleChannel(copy, wrongSize));
}
} // namespace

namespace
{
std::string ShippedNetworkPath()
{
    // The tests run in the folder of the executables, where the resources are copied ("%sNN/%s"); a build that has
    // not copied them yet reads the source tree's file.
    const std::string szBeside = "NN/focus.nnm";
    if (FILE* pFile = std::fopen(szBeside.c_str(), "rb"))
    {
        std::fclose(pFile);
        return szBeside;
    }
    return TestEnv::SourceDir() + "/Resources/Data/NN/focus.nnm";
}

TEST_F(CNNAlgorithmEnv, ShippedFocusNetworkSharpensEdgesAndKeepsFlatAreas)
{
    const std::string szPath = ShippedNetworkPath();
    CGreyPlaneAlgorithm alg;
    ASSERT_TRUE(alg.LoadNetwork(std::wstring(szPath.begin(), szPath.end()).c_str())) << szPath;
    ASSERT_GT(alg.m_network.GetCNNImageShrink(), 0);
    // A light disc with a soft rim 4 pixels wide (a blurred edge) on a dark ground.
    auto pImage = TestImages::Disc16(200, 150, /*dRadius=*/50.0, /*dEdge=*/4.0, CPixel16(30000, 30000, 30000),
                                     CPixel16(8000, 8000, 8000));
    CHalvicImage16 dst;
    alg.m_pSrcImage = pImage.get();
    alg.m_pDstImage = &dst;
    ASSERT_TRUE(alg.DoAlgorithm());
    auto Out = [&](int x, int y) { return alg.m_rgPlane[static_cast<size_t>(y) * 200 + x]; };
    auto In = [&](int x, int y) { return alg.m_chGrey.Get(x, y) / 255.0f; };
    // Far from the rim the filter sums to about 1: the level stays within two 8-bit steps.
    EXPECT_NEAR(Out(100, 75), In(100, 75), 2.0f / 255.0f);
    EXPECT_NEAR(Out(10, 10), In(10, 10), 2.0f / 255.0f);
    // Across the rim (about x = 50 on the middle row) the network steepens the edge without turning it over: the
    // steepest step over the rim grows.
    float fInSlope = 0.0f;
    float fOutSlope = 0.0f;
    for (int x = 40; x <= 60; ++x)
    {
        fInSlope = std::max(fInSlope, In(x + 1, 75) - In(x - 1, 75));
        fOutSlope = std::max(fOutSlope, Out(x + 1, 75) - Out(x - 1, 75));
    }
    std::printf("  steepest step over the rim: in %.4f, out %.4f\n", fInSlope, fOutSlope);
    EXPECT_GT(fInSlope, 0.0f);
    EXPECT_GT(fOutSlope, 1.1f * fInSlope);
}
} // namespace
