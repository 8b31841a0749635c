// The per-pixel sums of the multi-shot merge: the noise of the mean of N noisy shots, pixels no shot covers, no wrap
// with hundreds of shots, the whole-pixel row copy against sampling every pixel through the map, the conversion of
// the mean, and bands on several threads equal to one.
#include "Src/Trevix/Album/Merge/MultiShotSums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Geometry/ShakeMap.h"
#include "Src/Trevix/Album/Merge/MultiShotMerge.h"
#include "Tests/Common/ShotScene.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ThreadStripRunner.h"

namespace
{
SHAKE_MAP Affine(double a, double b, double c, double d, double e, double f)
{
    SHAKE_MAP m;
    m.a = a, m.b = b, m.c = c, m.d = d, m.e = e, m.f = f;
    return m;
}

SHAKE_MAP Shift(double dx, double dy)
{
    return Affine(1, 0, dx, 0, 1, dy);
}

// The sums as a plain loop over every pixel through GetPixelByMap; a whole shift also takes the shot's last column
// and row, where a position lands on a pixel and needs no neighbour to blend with.
std::vector<CMultiShotSums::SUM> PlainSums(uint32_t w, uint32_t h, const CHalvicImage8& shot, const SHAKE_MAP& map)
{
    const bool bWhole = map.a == 1 && map.b == 0 && map.d == 0 && map.e == 1 && map.c == std::floor(map.c) &&
                        map.f == std::floor(map.f);
    std::vector<CMultiShotSums::SUM> rg(size_t(w) * h);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            CPixel8 px;
            const double X = x + map.c, Y = y + map.f;
            const bool bEdge = bWhole && X >= 0 && Y >= 0 && X < shot.m_nWidth && Y < shot.m_nHeight &&
                               (X == shot.m_nWidth - 1 || Y == shot.m_nHeight - 1);
            if (bEdge)
                px = shot.GetPixel(uint32_t(X), uint32_t(Y));
            else if (!CShakeMap::GetPixelByMap(&shot, int(x), int(y), map, px))
                continue;
            CMultiShotSums::SUM& s = rg[size_t(y) * w + x];
            s.b += px.b, s.g += px.g, s.r += px.r, s.n++;
        }
    return rg;
}

bool SameSums(const CMultiShotSums& sums, const std::vector<CMultiShotSums::SUM>& rg)
{
    for (uint32_t y = 0; y < sums.Height(); y++)
        for (uint32_t x = 0; x < sums.Width(); x++)
        {
            const CMultiShotSums::SUM &a = sums.At(x, y), &b = rg[size_t(y) * sums.Width() + x];
            if (a.b != b.b || a.g != b.g || a.r != b.r || a.n != b.n)
                return false;
        }
    return true;
}

// A noisy shot: the scene moved by (dx, dy) plus seeded Gaussian noise of sigma levels, rounded and clipped.
std::unique_ptr<CHalvicImage8> NoisyShot(const CShotScene& scene, int w, int h, int dx, int dy, double dSigma,
                                         uint32_t nSeed)
{
    auto img = ShiftedShot(scene, w, h, dx, dy);
    std::mt19937 rng(nSeed);
    std::normal_distribution<double> noise(0, dSigma);
    auto add = [&](uint8_t& v) { v = static_cast<uint8_t>(std::clamp(std::lround(v + noise(rng)), 0L, 255L)); };
    for (uint32_t i = 0; i < img->m_nTotalPixel; i++)
    {
        add(img->m_pBits[i].r);
        add(img->m_pBits[i].g);
        add(img->m_pBits[i].b);
    }
    return img;
}

TEST(MultiShotSums, TheMeanOfNShotsHasTheNoiseOverRootN)
{
    constexpr int W = 240, H = 180;
    constexpr double SIGMA = 8;
    constexpr int MAX_SHIFT = 3;
    const CShotScene scene(3);
    const auto pClean = scene.Render(W, H);
    for (const int N : {2, 4, 8})
    {
        SCOPED_TRACE(N);
        CMultiShotSums sums;
        ASSERT_TRUE(sums.Create(W, H));
        for (int i = 0; i < N; i++)
        {
            // Known whole shifts of up to MAX_SHIFT pixels each way; the map leads back onto the scene.
            const int dx = (i * 5) % (2 * MAX_SHIFT + 1) - MAX_SHIFT, dy = (i * 3) % (2 * MAX_SHIFT + 1) - MAX_SHIFT;
            const auto pShot = NoisyShot(scene, W, H, dx, dy, SIGMA, 1000 * N + i);
            ASSERT_TRUE(CMultiShotMerge::MergePhotoToResult(sums, *pShot, Shift(dx, dy)));
        }
        CHalvicImage8 mean;
        ASSERT_TRUE(sums.Average8(&mean));
        // The error's spread over the overlap, which every shot covers: its mean (the rounding down of the
        // division, about half a level) is not noise.
        double dSum = 0, dSum2 = 0;
        int nCount = 0;
        for (int y = MAX_SHIFT; y < H - MAX_SHIFT - 1; y++)
            for (int x = MAX_SHIFT; x < W - MAX_SHIFT - 1; x++)
            {
                ASSERT_EQ(sums.At(x, y).n, uint32_t(N));
                const CPixel8 a = mean.GetPixel(x, y), c = pClean->GetPixel(x, y);
                for (const int e : {a.r - c.r, a.g - c.g, a.b - c.b})
                {
                    dSum += e;
                    dSum2 += double(e) * e;
                    nCount++;
                }
            }
        const double dMean = dSum / nCount;
        const double dNoise = std::sqrt(dSum2 / nCount - dMean * dMean);
        const double dGoal = SIGMA / std::sqrt(double(N));
        EXPECT_NEAR(dNoise, dGoal, 0.1 * dGoal) << "measured " << dNoise;
    }
}

TEST(MultiShotSums, PixelsNoShotCoversAreBlackAndOpaque)
{
    const auto pShot = TestImages::Flat8(30, 20, CPixel8(200, 150, 100, 255));
    CMultiShotSums sums;
    ASSERT_TRUE(sums.Create(30, 20));
    // Both shots lie 5 columns further right and 1 row lower: the reference's last 5 columns and its last row find
    // no sample (the shots' own last column and row are taken).
    for (int i = 0; i < 2; i++)
        ASSERT_TRUE(sums.AddShot(*pShot, Shift(5, 1)));
    CHalvicImage8 mean8;
    CHalvicImage16 mean16;
    ASSERT_TRUE(sums.Average8(&mean8));
    ASSERT_TRUE(sums.Average16(&mean16));
    const CPixel16 covered = mean16.GetPixel(0, 0);
    EXPECT_EQ(mean8.GetPixel(24, 18), CPixel8(200, 150, 100, 255));
    for (const CPointI pt : {CPointI(25, 0), CPointI(29, 10), CPointI(3, 19)})
    {
        EXPECT_EQ(sums.At(pt.x, pt.y).n, 0u);
        EXPECT_EQ(mean8.GetPixel(pt.x, pt.y), CPixel8(0, 0, 0, 255));
        EXPECT_EQ(mean16.GetPixel(pt.x, pt.y), CPixel16(0, 0, 0, 65535));
    }
    EXPECT_EQ(covered.a, 65535);
    EXPECT_GT(covered.g, 0);
}

TEST(MultiShotSums, ThreeHundredShotsDoNotWrap)
{
    // 300 white shots sum to 76500 a channel, beyond 16 bits.
    const auto pWhite = TestImages::Flat8(8, 8, CPixel8(255, 255, 255, 255));
    const auto pGrey = TestImages::Flat8(8, 8, CPixel8(7, 7, 7, 255));
    CMultiShotSums sums;
    ASSERT_TRUE(sums.Create(8, 8));
    for (int i = 0; i < 300; i++)
        ASSERT_TRUE(sums.AddShot(i % 2 ? *pGrey : *pWhite, SHAKE_MAP()));
    EXPECT_EQ(sums.At(2, 2).n, 300u);
    EXPECT_EQ(sums.At(2, 2).g, 150u * 255 + 150u * 7);
    CHalvicImage8 mean;
    ASSERT_TRUE(sums.Average8(&mean));
    EXPECT_EQ(mean.GetPixel(2, 2), CPixel8(131, 131, 131, 255));
}

TEST(MultiShotSums, EveryMapAddsWhatSamplingEachPixelAdds)
{
    // Whole shifts take the row copy, the others sample every pixel; both must add exactly what GetPixelByMap gives.
    const auto pShot = TestImages::Noise8(70, 50, 9);
    const SHAKE_MAP rgMaps[] = {
        SHAKE_MAP(),           Shift(4, -3),          Shift(-6, 5),       Shift(69, 0),
        Shift(0, -49),         Shift(-500, 2),        Shift(2.5, -1.25),  Affine(0.99, 0.02, 1.3, -0.02, 1.01, -0.7),
        Shift(-0.0, 0.0),      Affine(1, 0, std::nan(""), 0, 1, 0),
    };
    for (const SHAKE_MAP& map : rgMaps)
    {
        SCOPED_TRACE(::testing::Message() << "map c " << map.c << " f " << map.f << " a " << map.a);
        CMultiShotSums sums;
        ASSERT_TRUE(sums.Create(64, 48)); // the reference may be smaller than the shot
        ASSERT_TRUE(sums.AddShot(*pShot, map));
        EXPECT_TRUE(SameSums(sums, PlainSums(64, 48, *pShot, map)));
    }
}

TEST(MultiShotSums, TheMeanIsConvertedAsEverySRGBPicture)
{
    // A saturated colour: the change of primaries moves red and blue away from what the sRGB curve alone gives.
    const auto pShot = TestImages::Flat8(6, 6, CPixel8(200, 60, 30, 255));
    CMultiShotSums sums;
    ASSERT_TRUE(sums.Create(6, 6));
    ASSERT_TRUE(sums.AddShot(*pShot, SHAKE_MAP()));
    CHalvicImage8 mean8;
    CHalvicImage16 mean16, converted;
    ASSERT_TRUE(sums.Average8(&mean8));
    ASSERT_TRUE(sums.Average16(&mean16));
    ASSERT_TRUE(converted.Create(6, 6));
    CColorSpace::FromSRGBTo16(&mean8, &converted);
    EXPECT_EQ(mean16.GetPixel(1, 1), converted.GetPixel(1, 1));
    EXPECT_NE(mean16.GetPixel(1, 1).r, g_sRGB[200]);
    EXPECT_EQ(mean16.GetPixel(1, 1).g, g_sRGB[60]);
}

TEST(MultiShotSums, BandsOnEightThreadsEqualOneThread)
{
    // Over STRIP_MIN_PIXELS, so the rows are split into bands; a sub-pixel turn and a whole shift.
    constexpr uint32_t W = 1000, H = 950;
    const auto pA = TestImages::Noise8(W, H, 1), pB = TestImages::Noise8(W, H, 2), pC = TestImages::Noise8(W, H, 3);
    const SHAKE_MAP turn = Affine(0.999, 0.01, 2.5, -0.01, 0.999, 3.25);
    auto run = [&](int nThreads, CHalvicImage16& out, std::vector<CMultiShotSums::SUM>& rgSums) {
        CThreadStripRunner runner(nThreads);
        CMultiShotSums sums;
        ASSERT_TRUE(sums.Create(W, H));
        ASSERT_TRUE(sums.AddShot(*pA, SHAKE_MAP()));
        ASSERT_TRUE(sums.AddShot(*pB, turn));
        ASSERT_TRUE(sums.AddShot(*pC, Shift(-7, 4)));
        ASSERT_TRUE(sums.Average16(&out));
        rgSums.clear();
        for (uint32_t y = 0; y < H; y++)
            for (uint32_t x = 0; x < W; x++)
                rgSums.push_back(sums.At(x, y));
    };
    CHalvicImage16 one, eight;
    std::vector<CMultiShotSums::SUM> rgOne, rgEight;
    run(1, one, rgOne);
    run(8, eight, rgEight);
    EXPECT_TRUE(TestImages::ImagesNear(one, eight, 0));
    ASSERT_EQ(rgOne.size(), rgEight.size());
    size_t nDiffer = 0;
    for (size_t i = 0; i < rgOne.size(); i++)
        nDiffer += rgOne[i].b != rgEight[i].b || rgOne[i].g != rgEight[i].g || rgOne[i].r != rgEight[i].r ||
                   rgOne[i].n != rgEight[i].n;
    EXPECT_EQ(nDiffer, 0u);
}

TEST(MultiShotSums, AStoppedJobAndBadInputFail)
{
    const auto pShot = TestImages::Noise8(1000, 950, 4);
    CMultiShotSums sums;
    EXPECT_FALSE(sums.AddShot(*pShot, SHAKE_MAP())); // no sums yet
    CHalvicImage8 mean;
    EXPECT_FALSE(sums.Average8(&mean));
    EXPECT_FALSE(sums.Create(0, 5));
    ASSERT_TRUE(sums.Create(1000, 950));
    EXPECT_FALSE(sums.AddShot(CHalvicImage8(), SHAKE_MAP()));
    {
        CThreadStripRunner runner(2, /*bAborted=*/true);
        EXPECT_FALSE(sums.AddShot(*pShot, SHAKE_MAP()));
        EXPECT_FALSE(sums.Average8(&mean));
    }
    // A size that cannot be had is refused, not thrown.
    EXPECT_FALSE(sums.Create(0x7fffffff, 0x7fffffff));
    EXPECT_EQ(sums.Width(), 0u);
}
} // namespace
