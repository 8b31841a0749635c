// Network lens deblur: an identity network written by the test gives the photo back (coloured pixels too), outputs
// outside 0..1 are clamped, narrow photos are one patch, only luma changes, patch sizes 120 and 130 agree, the
// shipped network sharpens an edge, keeps flat areas and does not score below a Gaussian-blurred input, missing or
// damaged network files fail, and strips give the same result on any helper count.
#include "Src/Algorithm/Filters/Detail/NNDeLensBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/NN/ConvLayer.h"
#include "Lib/NN/NNImage.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Algorithm/Filters/LumaOnlyCheck.h"
#include "Tests/Common/StripEquivalence.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

// A one-layer network of one 1 x 1 filter: output = fWeight * input + fBias.
bool WriteOnePixelNetwork(const std::string& szPath, float fWeight, float fBias)
{
    CNeuralNetwork network;
    auto* pConv = static_cast<CConvLayer*>(network.NewLayer(NN_LAYER_CONV));
    if (!pConv || !pConv->CreateLayer(1, 1, 1, 1, DIRECT))
        return false;
    pConv->m_rgpNode[0]->m_rgWeight[0] = fWeight;
    pConv->m_rgpNode[0]->m_fBias = fBias;
    return pConv->OnWeightsChanged() && network.Save(Wide(szPath).c_str());
}

std::string ShippedNetworkPath()
{
    // The tests run beside the copied resources; a build that has not copied them yet reads the source tree's file.
    const std::wstring szBeside = CNNDeLensBlur::NetworkPath(L"");
    const std::string szNarrow(szBeside.begin(), szBeside.end());
    if (FILE* pFile = std::fopen(szNarrow.c_str(), "rb"))
    {
        std::fclose(pFile);
        return szNarrow;
    }
    return TestEnv::SourceDir() + "/Resources/Data/NN/focus.nnm";
}

// Runs a deblur with the network file at szPath on the worker; false when the file does not load or the run fails.
bool Deblur(const std::string& szPath, CHalvicImage16& src, CHalvicImage16& dst, int nHelpers = 4)
{
    CNNDeLensBlur alg;
    if (!alg.LoadNetwork(Wide(szPath).c_str()))
        return false;
    CTestAlgorithmWorker worker(nHelpers);
    return worker.Started() && worker.Run(alg, &src, &dst);
}

// Neutral pixels of every grey level in a noisy order, with noisy alpha: Y and the grey are the same there.
std::unique_ptr<CHalvicImage16> NeutralNoise(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed)
{
    auto pImage = TestImages::Noise16(nWidth, nHeight, nSeed, /*bNoisyAlpha=*/true);
    for (uint32_t n = 0; n < pImage->m_nTotalPixel; ++n)
    {
        CPixel16& p = pImage->m_pBits[n];
        p.g = p.b = p.r;
    }
    return pImage;
}

TEST(NNDeLensBlur, NetworkPathIsBesideTheResources)
{
    EXPECT_EQ(CNNDeLensBlur::NetworkPath(L"/opt/trevix/"), L"/opt/trevix/NN/focus.nnm");
}

TEST(NNDeLensBlur, IdentityNetworkGivesThePhotoBack)
{
    CTempDir dir;
    const std::string szNet = dir.File("identity.nnm");
    ASSERT_TRUE(WriteOnePixelNetwork(szNet, 1.0f, 0.0f));
    struct
    {
        const char* pszWhat;
        std::unique_ptr<CHalvicImage16> pSrc;
        int nTolerance;  // what the trip to YUV and back (fixed-point, floored) may move a component
    } rgCases[] = {
        // Neutral pixels of every level: Y is the grey, U and V are neutral, the trip is exact.
        {"neutral", NeutralNoise(300, 250, 4), 0},
        // Saturated colours too: the grey weighs the components otherwise than the luma does.
        {"coloured", TestImages::Noise16(300, 250, 5, /*bNoisyAlpha=*/true), 80},
        {"saturated blue", TestImages::Flat16(130, 130, CPixel16(0, 0, 65535, 40000)), 80},
    };
    // 300 x 250: three patch columns, several strips, a narrower last column.
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CHalvicImage16 dst;
        ASSERT_TRUE(Deblur(szNet, *c.pSrc, dst));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *c.pSrc, c.nTolerance));
    }
}

TEST(NNDeLensBlur, OutputsOutsideZeroToOneAreClamped)
{
    struct
    {
        const char* pszWhat;
        float fWeight, fBias;
        int nGrey;  // the 8-bit grey every pixel gets
    } rgCases[] = {
        {"far above 1", 1.0f, 2.0f, 255},
        {"just above 1", 0.0f, 1.001f, 255},
        {"below 0", 1.0f, -2.0f, 0},
    };
    CTempDir dir;
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const std::string szNet = dir.File("clamp.nnm");
        ASSERT_TRUE(WriteOnePixelNetwork(szNet, c.fWeight, c.fBias));
        auto pSrc = NeutralNoise(150, 130, 8);
        CNNDeLensBlur alg;
        ASSERT_TRUE(alg.LoadNetwork(Wide(szNet).c_str()));
        CHalvicImage16 dst;
        ASSERT_TRUE(RunDirect(alg, pSrc.get(), &dst, nullptr));
        EXPECT_TRUE(std::all_of(alg.m_OutputGray.m_pBits, alg.m_OutputGray.m_pBits + 150 * 130,
                                [&c](uint8_t v) { return v == c.nGrey; }));
        // Neutral pixels take that grey's level, give or take the rounding of the grey they had: at most one 8-bit
        // step, 575 levels at the top.
        for (uint32_t n = 0; n < dst.m_nTotalPixel; ++n)
            ASSERT_NEAR(dst.m_pBits[n].g, g_sRGB[c.nGrey], 600) << n;
    }
}

// Counts the patches and keeps their input rectangles.
class CCountingDeLensBlur : public CNNDeLensBlur
{
public:
    bool PreparePatch(CNNImage& image, const CRectI& rect) override
    {
        m_rgRects.push_back(rect);
        return CNNDeLensBlur::PreparePatch(image, rect);
    }
    std::vector<CRectI> m_rgRects;
};

TEST(NNDeLensBlur, PhotoNarrowerThan120IsOnePatchWide)
{
    auto pSrc = TestImages::Noise16(100, 400, 2);
    CCountingDeLensBlur alg;
    ASSERT_TRUE(alg.LoadNetwork(Wide(ShippedNetworkPath()).c_str()));
    CHalvicImage16 dst;
    ASSERT_TRUE(RunDirect(alg, pSrc.get(), &dst, nullptr));
    EXPECT_EQ(alg.m_nPatchSize, 100);
    ASSERT_FALSE(alg.m_rgRects.empty());
    int nRows = 0;
    for (const CRectI& rc : alg.m_rgRects)
    {
        EXPECT_EQ(rc.x, -alg.m_nMargin);
        EXPECT_EQ(rc.width, 100 + 2 * alg.m_nMargin);
        nRows += rc.height - 2 * alg.m_nMargin;
    }
    // One patch a strip: the strips' own rows add up to the photo.
    EXPECT_EQ(nRows, 400);
}

TEST(NNDeLensBlur, OnlyLumaChanges)
{
    // Colours well inside the gamut, so that no component clips when the luma moves.
    auto pSrc = TestImages::Disc16(240, 180, 50.0, 4.0, CPixel16(30000, 22000, 15000, 50000),
                                   CPixel16(9000, 11000, 14000, 20000));
    CHalvicImage16 dst;
    ASSERT_TRUE(Deblur(ShippedNetworkPath(), *pSrc, dst));
    EXPECT_FALSE(TestImages::ImagesNear(dst, *pSrc, 0));
    // The conversions to YUV and back floor each component: a few levels.
    EXPECT_TRUE(LumaOnlyCheck::ChromaAndAlphaKept(*pSrc, dst, /*nTolerance=*/4));
}

TEST(NNDeLensBlur, PatchSizes120And130GiveTheSameOutput)
{
    // 239 x 239 is cut into patches of 120, 259 x 259 into patches of 130; the smaller photo is the larger one's
    // top-left corner. Away from the smaller photo's right and bottom edges, where the two read different pixels,
    // both runs give the same grey.
    auto pLarge = TestImages::Noise16(259, 259, 6);
    auto pSmall = std::make_unique<CHalvicImage16>();
    ASSERT_TRUE(pSmall->Create(239, 239));
    for (int y = 0; y < 239; ++y)
        std::copy_n(pLarge->GetBuffer(0, y), 239, pSmall->GetBuffer(0, y));
    ASSERT_EQ(CNNAlgorithm::DecideBestPatchSize(120, 130, 239, 239), 120);
    ASSERT_EQ(CNNAlgorithm::DecideBestPatchSize(120, 130, 259, 259), 130);

    CNNDeLensBlur small, large;
    ASSERT_TRUE(small.LoadNetwork(Wide(ShippedNetworkPath()).c_str()));
    ASSERT_TRUE(large.LoadNetwork(Wide(ShippedNetworkPath()).c_str()));
    CHalvicImage16 dstSmall, dstLarge;
    ASSERT_TRUE(RunDirect(small, pSmall.get(), &dstSmall, nullptr));
    ASSERT_TRUE(RunDirect(large, pLarge.get(), &dstLarge, nullptr));
    const int nInside = 239 - small.m_nMargin;
    int nDiffer = 0;
    for (int y = 0; y < nInside; ++y)
        for (int x = 0; x < nInside; ++x)
            nDiffer += small.m_OutputGray.Get(x, y) != large.m_OutputGray.Get(x, y);
    EXPECT_EQ(nDiffer, 0);
}

TEST(NNDeLensBlur, ShippedNetworkSharpensAnEdgeAndKeepsFlatAreas)
{
    // A light disc with a soft rim 4 pixels wide (a blurred edge) on a dark ground.
    auto pSrc = TestImages::Disc16(200, 150, /*dRadius=*/50.0, /*dEdge=*/4.0, CPixel16(30000, 30000, 30000),
                                   CPixel16(8000, 8000, 8000));
    CHalvicImage16 dst;
    ASSERT_TRUE(Deblur(ShippedNetworkPath(), *pSrc, dst));
    CChannel8 in, out;
    ASSERT_TRUE(CNNAlgorithm::BuildGrayscaleChannel(*pSrc, in));
    ASSERT_TRUE(CNNAlgorithm::BuildGrayscaleChannel(dst, out));
    // Far from the rim the level stays within two 8-bit steps.
    EXPECT_NEAR(out.Get(100, 75), in.Get(100, 75), 2);
    EXPECT_NEAR(out.Get(10, 10), in.Get(10, 10), 2);
    EXPECT_NEAR(out.Get(190, 140), in.Get(190, 140), 2);
    // Across the rim (x = 50 on the middle row) the edge is steeper and not turned over. Fitted over light blurs too,
    // the network steepens a rim this wide by some percent, not by much more.
    const int nInSlope = in.Get(51, 75) - in.Get(49, 75);
    const int nOutSlope = out.Get(51, 75) - out.Get(49, 75);
    EXPECT_GT(nInSlope, 0);
    EXPECT_GT(nOutSlope, nInSlope + nInSlope / 20);
}

// A photo-like scene in 8-bit sRGB steps (waves of several sizes, a few hard edges), blurred by a Gaussian of
// dSigma on the sRGB values (as a lens blurs what the network sees), both back in 16-bit linear light.
void SharpAndBlurred(double dSigma, CHalvicImage16& sharp, CHalvicImage16& blurred)
{
    const int W = 240, H = 180;
    std::vector<double> rgSharp(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            double v = 120 + 50 * std::sin(x * 0.09) * std::cos(y * 0.05) + 25 * std::sin((x + 2 * y) * 0.35);
            if ((x / 40 + y / 45) % 3 == 0)
                v += 45;
            rgSharp[static_cast<size_t>(y) * W + x] = std::clamp(v, 0.0, 255.0);
        }
    const int R = static_cast<int>(std::ceil(3 * dSigma));
    std::vector<double> rgTap(2 * R + 1);
    double dSum = 0;
    for (int i = -R; i <= R; ++i)
        dSum += rgTap[i + R] = std::exp(-i * i / (2 * dSigma * dSigma));
    for (double& t : rgTap)
        t /= dSum;
    auto blur = [&](const std::vector<double>& in, bool bRows) {
        std::vector<double> out(in.size());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                double v = 0;
                for (int i = -R; i <= R; ++i)
                {
                    const int xx = bRows ? std::clamp(x + i, 0, W - 1) : x;
                    const int yy = bRows ? y : std::clamp(y + i, 0, H - 1);
                    v += rgTap[i + R] * in[static_cast<size_t>(yy) * W + xx];
                }
                out[static_cast<size_t>(y) * W + x] = v;
            }
        return out;
    };
    const std::vector<double> rgBlurred = blur(blur(rgSharp, true), false);
    sharp.Create(W, H);
    blurred.Create(W, H);
    for (size_t n = 0; n < rgSharp.size(); ++n)
    {
        const uint16_t a = g_sRGB[static_cast<int>(rgSharp[n] + 0.5)], b = g_sRGB[static_cast<int>(rgBlurred[n] + 0.5)];
        sharp.m_pBits[n] = CPixel16(a, a, a);
        blurred.m_pBits[n] = CPixel16(b, b, b);
    }
}

// PSNR of the grey channels of two pictures, in 8-bit sRGB.
double GreyPsnr(const CHalvicImage16& a, const CHalvicImage16& b)
{
    CChannel8 ga, gb;
    if (!CNNAlgorithm::BuildGrayscaleChannel(a, ga) || !CNNAlgorithm::BuildGrayscaleChannel(b, gb))
        return 0;
    double dSum = 0;
    for (uint32_t n = 0; n < ga.m_nbyteSize; ++n)
    {
        const double d = double(ga.m_pBits[n]) - gb.m_pBits[n];
        dSum += d * d;
    }
    return dSum == 0 ? 999 : 10 * std::log10(255.0 * 255.0 * ga.m_nbyteSize / dSum);
}

// A deblur must not leave a lens-blurred photo worse than it found it: on Gaussian blurs of several widths the
// shipped network's result scores at least the blurred input's PSNR against the sharp photo, from a lightly soft
// photo to a strongly blurred one (a network fitted on one blur width oversharpened sigma 0.8 by 4.4 dB). A barely
// soft photo (sigma 0.5) is outside what the network is fitted for and comes out oversharpened.
TEST(NNDeLensBlur, ShippedNetworkDoesNotScoreBelowAGaussianBlurredInput)
{
    for (double dSigma : {0.8, 1.2, 1.6, 2.0})
    {
        SCOPED_TRACE(dSigma);
        CHalvicImage16 sharp, blurred, dst;
        SharpAndBlurred(dSigma, sharp, blurred);
        ASSERT_TRUE(Deblur(ShippedNetworkPath(), blurred, dst));
        const double dBefore = GreyPsnr(blurred, sharp), dAfter = GreyPsnr(dst, sharp);
        std::printf("  Gaussian sigma %.1f: input %.2f dB, deblurred %.2f dB\n", dSigma, dBefore, dAfter);
        EXPECT_GE(dAfter, dBefore);
    }
}

TEST(NNDeLensBlur, MissingOrDamagedNetworkFilesFail)
{
    CTempDir dir;
    std::vector<uint8_t> rgShipped;
    {
        FILE* pFile = std::fopen(ShippedNetworkPath().c_str(), "rb");
        ASSERT_NE(pFile, nullptr);
        int ch;
        while ((ch = std::fgetc(pFile)) != EOF)
            rgShipped.push_back(static_cast<uint8_t>(ch));
        std::fclose(pFile);
    }
    ASSERT_GT(rgShipped.size(), 100u);
    auto Write = [&](const char* pszName, const std::vector<uint8_t>& rg) {
        const std::string sz = dir.File(pszName);
        FILE* pFile = std::fopen(sz.c_str(), "wb");
        if (!rg.empty()) // an empty vector's data() may be null, which fwrite must not be given
            std::fwrite(rg.data(), 1, rg.size(), pFile);
        std::fclose(pFile);
        return sz;
    };
    std::vector<uint8_t> rgTruncated(rgShipped.begin(), rgShipped.begin() + 100);
    std::vector<uint8_t> rgNoLayer = {0};
    std::vector<uint8_t> rgUnknownKind = rgShipped;
    rgUnknownKind[1] = 200;
    struct
    {
        const char* pszWhat;
        std::string szPath;
    } rgCases[] = {
        {"missing", dir.File("absent.nnm")},
        {"a folder", dir.Path()},
        {"empty", Write("empty.nnm", {})},
        {"cut short", Write("short.nnm", rgTruncated)},
        {"no layer", Write("none.nnm", rgNoLayer)},
        {"an unknown layer kind", Write("kind.nnm", rgUnknownKind)},
    };
    auto pSrc = TestImages::Noise16(160, 140, 1);
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CNNDeLensBlur alg;
        EXPECT_FALSE(alg.LoadNetwork(Wide(c.szPath).c_str()));
        // A caller that runs it all the same gets a failure and its destination back untouched.
        auto pDst = Marker(160, 140);
        auto pBefore = Marker(160, 140);
        CTestAlgorithmWorker worker(2);
        ASSERT_TRUE(worker.Started());
        EXPECT_FALSE(worker.Run(alg, pSrc.get(), pDst.get()));
        EXPECT_TRUE(TestImages::ImagesNear(*pDst, *pBefore, 0));
    }
}

TEST(NNDeLensBlur, RunWithoutADestinationFails)
{
    auto pSrc = TestImages::Noise16(130, 130, 1);
    CNNDeLensBlur alg;
    ASSERT_TRUE(alg.LoadNetwork(Wide(ShippedNetworkPath()).c_str()));
    EXPECT_FALSE(RunDirect(alg, pSrc.get(), nullptr, nullptr));
}

TEST(NNDeLensBlur, SameWithOneAndEightHelpers)
{
    auto pSrc = TestImages::Noise16(1200, 800, 12, /*bNoisyAlpha=*/true);
    const std::string szNet = ShippedNetworkPath();
    CHalvicImage16 first;
    EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount(
        [&szNet] {
            auto pAlg = std::make_unique<CNNDeLensBlur>();
            pAlg->LoadNetwork(Wide(szNet).c_str());
            return pAlg;
        },
        *pSrc, nullptr, &first));
    EXPECT_FALSE(TestImages::ImagesNear(first, *pSrc, 0));
}
} // namespace
