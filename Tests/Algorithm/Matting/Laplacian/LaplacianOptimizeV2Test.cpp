// The conjugate-gradient solver against a dense direct solve, its reduction rule and write-back, and CVector.
#include "Src/Algorithm/Matting/Laplacian/LaplacianOptimizeV2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Tests/Algorithm/Matting/Laplacian/MattingTestUtil.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

namespace
{
using MattingTestUtil::Record;

// x of the dense system A x = b by Gaussian elimination with partial pivoting.
std::vector<double> DenseSolve(std::vector<double> A, std::vector<double> b)
{
    const size_t n = b.size();
    for (size_t c = 0; c < n; ++c)
    {
        size_t p = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::abs(A[r * n + c]) > std::abs(A[p * n + c]))
                p = r;
        for (size_t k = 0; k < n; ++k)
            std::swap(A[c * n + k], A[p * n + k]);
        std::swap(b[c], b[p]);
        for (size_t r = c + 1; r < n; ++r)
        {
            const double f = A[r * n + c] / A[c * n + c];
            for (size_t k = c; k < n; ++k)
                A[r * n + k] -= f * A[c * n + k];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x(n);
    for (size_t i = n; i-- > 0;)
    {
        double s = b[i];
        for (size_t k = i + 1; k < n; ++k)
            s -= A[i * n + k] * x[k];
        x[i] = s / A[i * n + i];
    }
    return x;
}

TEST(LaplacianOptimizeV2, ReductionFactor)
{
    struct CASE
    {
        uint64_t nPixels;
        int k;
    } rgCases[] = {{1, 1}, {4000000, 1}, {4000001, 3}, {9000000, 3}, {9000001, 4}, {12000000, 4}, {16000001, 5}};
    for (const CASE& c : rgCases)
        EXPECT_EQ(CLaplacianOptimizeV2::ScaleFor(c.nPixels), c.k) << c.nPixels;
}

// The largest |alpha - x| over the unknown pixels of a 20 x 20 problem, x the dense solution clamped to the range.
double MaxUnknownError(const CChannel16& alpha, const CChannel8& mask, const std::vector<double>& x)
{
    double dMax = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (mask.m_pBits[i] != 255)
            dMax = std::max(dMax, std::abs(alpha.m_pBits[i] - std::clamp(x[i], 0.0, 65535.0)));
    return dMax;
}

TEST(LaplacianOptimizeV2, MatchesDenseSolve)
{
    // 20 x 20 composite photo with the three left columns fixed as background and the three right columns as object,
    // so the solution is a real blend across the textured middle. The system (L + 1000 D) x = 1000 D alpha0 is
    // assembled from the solver's own rows (whose weights the relaxation tests pin) and solved directly. Full-window
    // rows only: single-window rows are not symmetric.
    constexpr int SIDE = 20, FIXED_COLUMNS = 3;
    struct CASE
    {
        const char* szName;
        double dResidual;
        double dMaxError; // largest |alpha - dense solution| over the unknown pixels, in 16-bit levels
    } rgCases[] = {
        // Run to a tight residual the solve is the dense one within 2 levels (measured 1.73: the write-back truncates
        // to whole levels, and each restart clamps the estimate into the alpha range).
        {"tight", 1e-6, 2.0},
        // The default rule stops early on this small grid (measured 2047 from a start 32768 away): bounded near the
        // measured figure, so a stop rule that gives up sooner fails.
        {"default", CLaplacianOptimizeV2::CONVERGED_RESIDUAL, 2300},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto p = MattingTestUtil::MakeProblem(SIDE, SIDE, 4, 2);
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x)
            {
                const bool bBack = x < FIXED_COLUMNS, bObject = x >= SIDE - FIXED_COLUMNS;
                p.pMask->Set(x, y, bBack || bObject ? 255 : 0);
                p.pAlpha->Set(x, y, bObject ? 65535 : (bBack ? 0 : 32768));
            }
        auto r = Record(p.comp.pImage.get(), p.pAlpha.get(), p.pMask.get(), 2000, /*bSingle=*/false);
        CChannel16 start;
        ASSERT_TRUE(start.DuplicateFrom(p.pAlpha.get()));
        CLaplacianOptimizeV2 alg;
        alg.m_pParam = &r;
        alg.m_dConvergedResidual = c.dResidual;
        ASSERT_TRUE(alg.DoAlgorithm());
        ASSERT_EQ(alg.m_nUnknown, SIDE * (SIDE - 2 * FIXED_COLUMNS));
        const int n = SIDE * SIDE;
        std::vector<double> A(n * n, 0.0), b(n, 0.0);
        for (int i = 0; i < n; ++i)
        {
            const int x = i % SIDE, y = i / SIDE;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (x + dx >= 0 && x + dx < SIDE && y + dy >= 0 && y + dy < SIDE)
                        A[i * n + (y + dy) * SIDE + x + dx] = alg.Weight(i, (dy + 2) * 5 + dx + 2);
            if (p.pMask->m_pBits[i] == 255)
                b[i] = 1000.0 * start.m_pBits[i];
        }
        // The rows are symmetric (a CG requirement), fixed rows carry the +1000.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j)
                ASSERT_EQ(A[i * n + j], A[j * n + i]) << i << "," << j;
        const std::vector<double> x = DenseSolve(A, b);
        // The problem is not trivial: the solution blends between the sides.
        int nBlended = 0;
        for (int i = 0; i < n; ++i)
            nBlended += p.pMask->m_pBits[i] != 255 && x[i] > 1000 && x[i] < 64535;
        ASSERT_GT(nBlended, n / 4);
        for (int i = 0; i < n; ++i)
        {
            if (p.pMask->m_pBits[i] == 255)
            {
                EXPECT_EQ(p.pAlpha->m_pBits[i], start.m_pBits[i]) << "fixed pixels are not written";
            }
        }
        const double dStartErr = MaxUnknownError(start, *p.pMask, x);
        const double dErr = MaxUnknownError(*p.pAlpha, *p.pMask, x);
        std::printf("%s: max error %.3f, from %.3f at the start\n", c.szName, dErr, dStartErr);
        EXPECT_LE(dErr, c.dMaxError);
        EXPECT_LT(dErr, dStartErr / 10) << "the solve moves toward the solution";
    }
}

TEST(LaplacianOptimizeV2, NothingToDo)
{
    auto img = TestImages::Noise16(12, 10, 3);
    auto alpha = TestChannels::Noise16(12, 10, 4);
    CChannel16 before;
    ASSERT_TRUE(before.DuplicateFrom(alpha.get()));
    auto allFixed = TestChannels::Flat8(12, 10, 255);
    auto unknown = TestChannels::Flat8(12, 10, 0);
    struct CASE
    {
        const char* szName;
        CLaplacianOptimizeV2::_PARAM_ r;
        bool bResult;
    } rgCases[] = {
        {"zero steps reads nothing", Record(nullptr, nullptr, nullptr, 0), true},
        {"every pixel fixed", Record(img.get(), alpha.get(), allFixed.get(), 50), true},
        {"no reference image", Record(nullptr, alpha.get(), unknown.get(), 50), false},
    };
    for (auto& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        CLaplacianOptimizeV2 alg;
        alg.m_pParam = &c.r;
        EXPECT_EQ(alg.DoAlgorithm(), c.bResult);
        EXPECT_TRUE(TestChannels::ChannelsNear(*alpha, before, 0));
    }
}

TEST(LaplacianOptimizeV2, ResizeMaskTakesBlockMeans)
{
    CChannel16 src;
    ASSERT_TRUE(src.Create(7, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            src.Set(x, y, static_cast<uint16_t>(1000 * x + y));
    CChannel16 dst;
    ASSERT_TRUE(ResizeMask(&src, &dst, 3));
    ASSERT_EQ(dst.m_nWidth, 2u);
    ASSERT_EQ(dst.m_nHeight, 1u);
    EXPECT_EQ(dst.Get(0, 0), 1001); // (0+1000+2000) * 3 / 9 + (0+1+2) * 3 / 9
    EXPECT_EQ(dst.Get(1, 0), 4001);
}

TEST(Vector, SizeRules)
{
    CVector a, b, c;
    ASSERT_TRUE(a.Create(3, L"a label longer than thirty-one characters"));
    EXPECT_EQ(std::wcslen(a.m_szName), 31u);
    ASSERT_TRUE(b.Create(3, L"b"));
    for (uint32_t i = 0; i < 3; ++i)
    {
        a.m_pValues[i] = 1e8 + i;
        b.m_pValues[i] = 1e8 - i;
    }
    // Accumulated in double: 3e16 - (0 + 1 + 4) exactly representable to the last unit here.
    EXPECT_EQ(a.DotProduct(&b), 3e16 - 5);
    ASSERT_TRUE(c.Create(2));
    c.m_pValues[0] = c.m_pValues[1] = 7;
    EXPECT_EQ(a.DotProduct(&c), 0.0);
    c = &a; // different sizes: nothing copied
    EXPECT_EQ(c[0], 7);
    CVector d;
    d = &a; // empty: takes the size, then copies
    ASSERT_EQ(d.m_nSize, 3u);
    EXPECT_EQ(d[2], 1e8 + 2);
}
} // namespace

TEST(LaplacianOptimizeV2, DumpVectorWritesTheGridAsGrey)
{
    auto p = MattingTestUtil::MakeProblem(20, 20, 4, 2);
    auto r = Record(p.comp.pImage.get(), p.pAlpha.get(), p.pMask.get(), 5, /*bSingle=*/false);
    CLaplacianOptimizeV2 alg;
    alg.m_pParam = &r;
    ASSERT_TRUE(alg.DoAlgorithm());

    // Element i of a 400-element vector lands at (i % 20, i / 20).
    CVector v;
    ASSERT_TRUE(v.Create(400));
    const struct
    {
        uint32_t nIndex;
        double dValue;
        uint8_t nMode0, nMode1;
    } rgCases[] = {
        {0, 0.0, 0, 128},           {1, 0.0005, 0, 128},  {2, -0.0005, 0, 128},
        {3, 0.002, 0, 255},         {4, -0.002, 0, 0},    {21, 511.9, 1, 255},
        {42, 32768.0, 128, 255},    {399, 1e9, 255, 255}, {398, -1e9, 0, 0},
    };
    for (const auto& c : rgCases)
        v.Data()[c.nIndex] = c.dValue;

    CTempDir dir;
    for (int nMode : {0, 1})
    {
        SCOPED_TRACE(nMode);
        const std::string szPath = dir.File("vector" + std::to_string(nMode) + ".png");
        ASSERT_TRUE(alg.DumpVector(&v, std::wstring(szPath.begin(), szPath.end()).c_str(), nMode));
        CHalvicImage8 img;
        ASSERT_TRUE(img.LoadFile(std::wstring(szPath.begin(), szPath.end()).c_str()));
        ASSERT_EQ(img.m_nWidth, 20u);
        ASSERT_EQ(img.m_nHeight, 20u);
        for (const auto& c : rgCases)
        {
            const CPixel8 px = img.GetPixel(static_cast<int>(c.nIndex % 20), static_cast<int>(c.nIndex / 20));
            const uint8_t nGrey = nMode == 0 ? c.nMode0 : c.nMode1;
            EXPECT_EQ(px, CPixel8(nGrey, nGrey, nGrey, 255)) << "element " << c.nIndex;
        }
    }

    CVector vShort;
    ASSERT_TRUE(vShort.Create(399));
    EXPECT_FALSE(alg.DumpVector(&vShort, L"/nonexistent/never.png", 0));
    CLaplacianOptimizeV2 algNotRun;
    EXPECT_FALSE(algNotRun.DumpVector(&v, L"/nonexistent/never.png", 0));
}
