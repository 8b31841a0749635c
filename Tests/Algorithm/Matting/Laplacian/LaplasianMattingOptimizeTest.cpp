// Weights, sweeps, strips and failure paths of the integer matting-Laplacian relaxation.
#include "Src/Algorithm/Matting/Laplacian/LaplasianMattingOptimize.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Tests/Algorithm/Matting/Laplacian/MattingTestUtil.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

namespace
{
using MattingTestUtil::Record;

// Exposes the weight store to the tests.
class CProbe : public CLaplasianMattingOptimize
{
public:
    using CLaplasianMattingOptimize::m_param;
    using CLaplasianMattingOptimize::m_pMatrix;
    using CLaplasianMattingOptimize::m_rgpRowMat;
    // Builds the weights of the record without sweeping; false as the builder.
    bool Build(_PARAM_ r)
    {
        m_param = r;
        return CallocLMatrix() != 0 && CreateMatrixByColor();
    }
    // The weights of unknown pixel (x, y) (every pixel unknown).
    const L_MAT& At(int x, int y) const { return m_rgpRowMat[y][x]; }
};

int W(const CLaplasianMattingOptimize::L_MAT& m, int dx, int dy)
{
    return m.w[(dy + 2) * 5 + (dx + 2)];
}

TEST(LaplasianMattingOptimize, FlatAreaWeights)
{
    auto img = TestImages::Flat16(9, 9, CPixel16(30000, 20000, 10000));
    auto alpha = TestChannels::Flat16(9, 9, 0);
    auto mask = TestChannels::Flat8(9, 9, 0);
    struct CASE
    {
        int dx, dy, nFull, nSingle;
    } rgCases[] = {{1, 0, -666, -110},  {0, -1, -666, -110}, {1, 1, -443, -110},  {-1, 1, -443, -110},
                   {2, 0, -332, 0},     {0, 2, -332, 0},     {2, 1, -221, 0},     {-1, -2, -221, 0},
                   {2, 2, -110, 0},     {-2, 2, -110, 0},    {0, 0, 7972, 880}};
    for (bool bSingle : {false, true})
    {
        CProbe probe;
        ASSERT_TRUE(probe.Build(Record(img.get(), alpha.get(), mask.get(), 1, bSingle)));
        for (const CASE& c : rgCases)
        {
            SCOPED_TRACE(::testing::Message() << "single " << bSingle << " dx " << c.dx << " dy " << c.dy);
            EXPECT_EQ(W(probe.At(4, 4), c.dx, c.dy), bSingle ? c.nSingle : c.nFull);
        }
    }
    // At the corner the missing neighbours weigh 0; the windows that exist give the rest.
    CProbe probe;
    ASSERT_TRUE(probe.Build(Record(img.get(), alpha.get(), mask.get(), 1)));
    const auto& corner = probe.At(0, 0);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (dx < 0 || dy < 0)
            {
                EXPECT_EQ(W(corner, dx, dy), 0) << dx << "," << dy;
            }
    // The corner pixel lies in the windows centred at (0,0), (1,0), (0,1), (1,1); its right neighbour shares 4.
    EXPECT_EQ(W(corner, 1, 0), -443);
    EXPECT_EQ(W(corner, 2, 2), -110);
}

TEST(LaplasianMattingOptimize, WeightsAreSymmetricOnTexture)
{
    auto img = TestImages::Noise16(16, 12, 7);
    auto alpha = TestChannels::Flat16(16, 12, 0);
    auto mask = TestChannels::Flat8(16, 12, 0);
    CProbe probe;
    ASSERT_TRUE(probe.Build(Record(img.get(), alpha.get(), mask.get(), 1)));
    int nChecked = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                {
                    if (x + dx < 0 || x + dx >= 16 || y + dy < 0 || y + dy >= 12 || (dx == 0 && dy == 0))
                        continue;
                    ASSERT_EQ(W(probe.At(x, y), dx, dy), W(probe.At(x + dx, y + dy), -dx, -dy))
                        << x << "," << y << " to " << dx << "," << dy;
                    ++nChecked;
                }
    EXPECT_GT(nChecked, 3000);
}

TEST(LaplasianMattingOptimize, ConstantAlphaIsAFixedPoint)
{
    auto img = TestImages::Noise16(40, 30, 3);
    auto alpha = TestChannels::Flat16(40, 30, 41234);
    auto mask = TestChannels::Disc8(40, 30, 10, 0, /*bInvert=*/true);
    auto r = Record(img.get(), alpha.get(), mask.get(), 5);
    CLaplasianMattingOptimize alg;
    alg.m_pParam = &r;
    ASSERT_TRUE(alg.DoAlgorithm());
    EXPECT_TRUE(TestChannels::ChannelsNear(*alpha, *TestChannels::Flat16(40, 30, 41234), 0));
}

TEST(LaplasianMattingOptimize, AlphaLinearInColourStaysPut)
{
    // Red rises 900 levels a column (so each window's variance dwarfs the regulariser); alpha = 0.8 red + 3000.
    const int w = 64, h = 24;
    CHalvicImage16 img;
    ASSERT_TRUE(img.Create(w, h));
    CChannel16 alpha;
    ASSERT_TRUE(alpha.Create(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int red = 2000 + 900 * x;
            *img.GetBuffer(x, y) = CPixel16(static_cast<uint16_t>(red), 20000 + 10 * y, 9000);
            alpha.Set(x, y, static_cast<uint16_t>(0.8 * red + 3000));
        }
    CChannel16 start;
    ASSERT_TRUE(start.DuplicateFrom(&alpha));
    auto mask = TestChannels::Flat8(w, h, 255);
    for (int y = 4; y < h - 4; ++y)
        for (int x = 4; x < w - 4; ++x)
            mask->Set(x, y, 0);
    for (bool bSingle : {false, true})
    {
        SCOPED_TRACE(bSingle);
        ASSERT_TRUE(alpha.DuplicateFrom(&start));
        auto r = Record(&img, &alpha, mask.get(), 10, bSingle);
        CLaplasianMattingOptimize alg;
        alg.m_pParam = &r;
        ASSERT_TRUE(alg.DoAlgorithm());
        EXPECT_TRUE(TestChannels::ChannelsNear(alpha, start, 1));
    }
}

TEST(LaplasianMattingOptimize, LoneUnknownPixelTakesRoundedWeightedMean)
{
    // Flat photo: the pixel's right neighbour is 65535, every other neighbour 0, so the new alpha is
    // (666 * 65535 + 3986) / 7972 = 5475 (rounded); later sweeps see the same neighbours and keep it.
    auto img = TestImages::Flat16(7, 7, CPixel16(30000, 30000, 30000));
    auto alpha = TestChannels::Flat16(7, 7, 0);
    alpha->Set(4, 3, 65535);
    alpha->Set(3, 3, 12345);
    auto mask = TestChannels::Flat8(7, 7, 255);
    mask->Set(3, 3, 0);
    for (int n : {1, 4})
    {
        SCOPED_TRACE(n);
        alpha->Set(3, 3, 12345);
        auto r = Record(img.get(), alpha.get(), mask.get(), n);
        CLaplasianMattingOptimize alg;
        alg.m_pParam = &r;
        ASSERT_TRUE(alg.DoAlgorithm());
        EXPECT_EQ(alpha->Get(3, 3), 5475);
        EXPECT_EQ(alpha->Get(4, 3), 65535);
        EXPECT_EQ(alpha->Get(2, 3), 0);
    }
}

TEST(LaplasianMattingOptimize, RefusesWhatItCannotSolve)
{
    auto img = TestImages::Noise16(20, 20, 1);
    auto mask = TestChannels::Disc8(20, 20, 5, 0, true);
    auto alpha = TestChannels::Noise16(20, 20, 2);
    CChannel16 before;
    ASSERT_TRUE(before.DuplicateFrom(alpha.get()));
    auto allFixed = TestChannels::Flat8(20, 20, 255);
    auto small = TestChannels::Flat8(19, 20, 0);
    struct CASE
    {
        const char* szName;
        CLaplasianMattingOptimize::_PARAM_ r;
        bool bResult;
    } rgCases[] = {
        {"zero sweeps reads nothing", Record(nullptr, nullptr, nullptr, 0), true},
        {"every pixel fixed", Record(img.get(), alpha.get(), allFixed.get(), 3), false},
        {"no reference image", Record(nullptr, alpha.get(), mask.get(), 3), false},
        {"mask of another size", Record(img.get(), alpha.get(), small.get(), 3), false},
        {"no mask", Record(img.get(), alpha.get(), nullptr, 3), false},
    };
    for (auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        CLaplasianMattingOptimize alg;
        alg.m_pParam = &c.r;
        EXPECT_EQ(alg.DoAlgorithm(), c.bResult);
        EXPECT_TRUE(TestChannels::ChannelsNear(*alpha, before, 0));
    }
    CLaplasianMattingOptimize alg;
    EXPECT_FALSE(alg.DoAlgorithm()); // no record
}

TEST(LaplasianMattingOptimize, StripsEqualOneTask)
{
    // 1200 x 800 = 960 000 pixels, so the helpers really split.
    MattingTestUtil::ExpectStripsEqualOneTask<CLaplasianMattingOptimize>(MattingTestUtil::MakeProblem(1200, 800, 5, 6),
                                                                         3);
}

TEST(LaplasianMattingOptimize, ErrorFallsWithSweeps)
{
    MattingTestUtil::ExpectErrorFalls<CLaplasianMattingOptimize>(MattingTestUtil::MakeProblem(96, 96, 11, 3), {5, 40});
}

TEST(LaplasianMattingOptimize, RelevelAlphaEndsMeetAtTheCurveKnees)
{
    // 10 values above 60000 and 20 below 256; the histogram walk puts hi at the 10th value from the top and lo past
    // the 20 low ones.
    auto alpha = TestChannels::Flat16(100, 1, 30000);
    for (int i = 0; i < 10; ++i)
        alpha->Set(i, 0, 65535);
    for (int i = 10; i < 30; ++i)
        alpha->Set(i, 0, 40);
    alpha->Set(30, 0, 0);
    CProbe probe;
    probe.m_param.pchAlpha = alpha.get();
    probe.StatisticAlpha();
    EXPECT_EQ(probe.m_nHighCount, 10u);
    EXPECT_EQ(probe.m_nLowCount, 21u);
    probe.RelevelAlpha();
    // hi: the walk adds the 10 at 65535 and stops at 65534; min(65534, 60000) = 60000. lo: 0 holds 1, 1..40 add 20
    // at 40, so lo stops at 41. 0 -> 0, 40 -> 40 * 256 / 41 = 249, 65535 -> 65535, 30000 on the middle segment.
    EXPECT_EQ(alpha->Get(30, 0), 0);
    EXPECT_EQ(alpha->Get(10, 0), 249);
    EXPECT_EQ(alpha->Get(0, 0), 65535);
    EXPECT_EQ(alpha->Get(50, 0), 256 + (30000 - 41) * 59744 / (60000 - 41));
}
} // namespace
