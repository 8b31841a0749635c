// The double-precision relaxation: agreement with the integer sweeps, final write, strips and failure paths.
#include "Src/Algorithm/Matting/Laplacian/DoubleLaplacian.h"

#include <gtest/gtest.h>

#include "Tests/Algorithm/Matting/Laplacian/MattingTestUtil.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

namespace
{
using MattingTestUtil::Record;

TEST(DoubleLaplacian, ZeroPassesRewritesTheAlphaUnchanged)
{
    auto p = MattingTestUtil::MakeProblem(40, 40, 2, 3);
    CChannel16 before;
    ASSERT_TRUE(before.DuplicateFrom(p.pAlpha.get()));
    auto r = Record(p.comp.pImage.get(), p.pAlpha.get(), p.pMask.get(), 0);
    CDoubleLaplacian alg;
    alg.m_pParam = &r;
    EXPECT_TRUE(alg.DoAlgorithm());
    EXPECT_TRUE(TestChannels::ChannelsNear(*p.pAlpha, before, 0));
}

TEST(DoubleLaplacian, RefusesWhatItCannotSolve)
{
    auto img = TestImages::Noise16(20, 20, 1);
    auto alpha = TestChannels::Noise16(20, 20, 2);
    CChannel16 before;
    ASSERT_TRUE(before.DuplicateFrom(alpha.get()));
    auto allFixed = TestChannels::Flat8(20, 20, 255);
    auto mask = TestChannels::Disc8(20, 20, 5, 0, true);
    auto rFixed = Record(img.get(), alpha.get(), allFixed.get(), 2);
    auto rNoRef = Record(nullptr, alpha.get(), mask.get(), 2);
    for (auto* pr : {&rFixed, &rNoRef})
    {
        CDoubleLaplacian alg;
        alg.m_pParam = pr;
        EXPECT_FALSE(alg.DoAlgorithm());
        EXPECT_TRUE(TestChannels::ChannelsNear(*alpha, before, 0));
    }
}

TEST(DoubleLaplacian, OnePassAgreesWithTheIntegerSweepWithinRounding)
{
    // One pass from the same integer start: the integer sweep rounds, the double pass truncates at the end, so
    // they differ by at most one level (and by nothing where both keep the value).
    auto p = MattingTestUtil::MakeProblem(64, 48, 8, 3);
    CChannel16 a, b;
    ASSERT_TRUE(a.DuplicateFrom(p.pAlpha.get()));
    ASSERT_TRUE(b.DuplicateFrom(p.pAlpha.get()));
    auto ra = Record(p.comp.pImage.get(), &a, p.pMask.get(), 1);
    auto rb = Record(p.comp.pImage.get(), &b, p.pMask.get(), 1);
    CLaplasianMattingOptimize integer;
    integer.m_pParam = &ra;
    ASSERT_TRUE(integer.DoAlgorithm());
    CDoubleLaplacian dbl;
    dbl.m_pParam = &rb;
    ASSERT_TRUE(dbl.DoAlgorithm());
    EXPECT_TRUE(TestChannels::ChannelsNear(a, b, 1));
}

TEST(DoubleLaplacian, SettledPixelsNeverChangeAndValuesTruncate)
{
    // A lone unknown pixel on a flat photo between 65535 (right) and 0 elsewhere becomes 666 * 65535 / 7972 =
    // 5474.95..., written truncated (the integer sweep rounds it to 5475); settled pixels keep their values.
    auto img = TestImages::Flat16(7, 7, CPixel16(30000, 30000, 30000));
    auto alpha = TestChannels::Flat16(7, 7, 0);
    alpha->Set(4, 3, 65535);
    alpha->Set(3, 3, 20000);
    auto mask = TestChannels::Flat8(7, 7, 255);
    mask->Set(3, 3, 0);
    auto r = Record(img.get(), alpha.get(), mask.get(), 3);
    CDoubleLaplacian alg;
    alg.m_pParam = &r;
    ASSERT_TRUE(alg.DoAlgorithm());
    EXPECT_EQ(alpha->Get(3, 3), 5474);
    EXPECT_EQ(alpha->Get(4, 3), 65535);
    EXPECT_EQ(alpha->Get(0, 0), 0);
}

TEST(DoubleLaplacian, ErrorFallsWithPasses)
{
    MattingTestUtil::ExpectErrorFalls<CDoubleLaplacian>(MattingTestUtil::MakeProblem(32, 32, 6, 2), {2, 20});
}

TEST(DoubleLaplacian, StripsEqualOneTask)
{
    MattingTestUtil::ExpectStripsEqualOneTask<CDoubleLaplacian>(MattingTestUtil::MakeProblem(1200, 800, 9, 5), 2);
}
} // namespace
