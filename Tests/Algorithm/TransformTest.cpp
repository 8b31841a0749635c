// Frequency transforms against direct O(N^2) sums in full-precision double, plus round trips, closed-form
// planes and the size limits.
#include "Src/Algorithm/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using Complex = TRANSFORM_COMPLEX;
// acos(-1.0) yields pi to double precision, so the reference sums below do not share the short pi
// of the transforms they check.
const double FULL_PI = std::acos(-1.0);

// The transforms take pi as 3.1415926, 1.7e-8 relative below the true value; every twiddle product carries that
// phase error, which grows with the number of stages. Against a full-precision sum the difference stays below
// 1e-6 * N times the largest input magnitude (the bound a direct sum with the short pi would give as well).
double PiTolerance(int nSide, double dMaxAbs)
{
    // With 16 points and inputs up to 1.0 this allows 1.6e-5.
    return 1e-6 * nSide * dMaxAbs;
}

// Values lie in [-1, 1), which is why callers pass 1.0 as the largest magnitude to PiTolerance. A
// fixed seed repeats the same data on each run, so a failure can be reproduced.
std::vector<double> RandomReals(size_t nCount, unsigned nSeed)
{
    std::mt19937 rng(nSeed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> rg(nCount);
    for (double& d : rg)
        d = dist(rng);
    return rg;
}

// Draws twice as many reals and pairs neighbours as real and imaginary part. Both parts can come
// close to 1 in size, so a magnitude can approach sqrt(2), the bound the complex comparisons use.
std::vector<Complex> RandomComplex(size_t nCount, unsigned nSeed)
{
    std::vector<double> rg = RandomReals(2 * nCount, nSeed);
    std::vector<Complex> rgC(nCount);
    for (size_t i = 0; i < nCount; ++i)
        rgC[i] = Complex(rg[2 * i], rg[2 * i + 1]);
    return rgC;
}

// Unscaled sum: dSign -1 gives the forward transform and +1 the inverse without its 1/N factor,
// which the caller has to apply.
std::vector<Complex> ReferenceDft(const std::vector<Complex>& rgX, double dSign)
{
    const size_t nSide = rgX.size();
    std::vector<Complex> rgY(nSide);
    for (size_t k = 0; k < nSide; ++k)
    {
        Complex sum(0, 0);
        for (size_t m = 0; m < nSide; ++m)
        {
            // The twiddle repeats every N steps, so the product is reduced first and the angle
            // stays within one turn, where cos and sin lose no digits to a large argument. For N =
            // 8, m = 3, k = 5: 15 % 8 = 7, an angle of 7/8 turn.
            const double dAngle = dSign * 2.0 * FULL_PI * static_cast<double>((m * k) % nSide) / nSide;
            sum += rgX[m] * Complex(std::cos(dAngle), std::sin(dAngle));
        }
        rgY[k] = sum;
    }
    return rgY;
}

// Orthonormal DCT-II and its inverse (DCT-III) by their sums.
std::vector<double> ReferenceDct(const std::vector<double>& rgX)
{
    const size_t nSide = rgX.size();
    std::vector<double> rgY(nSide);
    for (size_t k = 0; k < nSide; ++k)
    {
        double sum = 0;
        for (size_t m = 0; m < nSide; ++m)
            sum += rgX[m] * std::cos(FULL_PI * k * (2.0 * m + 1) / (2.0 * nSide));
        // The k = 0 row has a cosine of 1 throughout and so twice the energy of the others; its
        // smaller weight makes the matrix orthonormal. Four ones give 4 * sqrt(1/4) = 2 at k = 0.
        rgY[k] = sum * (k == 0 ? std::sqrt(1.0 / nSide) : std::sqrt(2.0 / nSide));
    }
    return rgY;
}

std::vector<double> ReferenceIdct(const std::vector<double>& rgX)
{
    const size_t nSide = rgX.size();
    std::vector<double> rgY(nSide);
    for (size_t m = 0; m < nSide; ++m)
    {
        // The k = 0 term is taken out of the loop because its weight differs and its cosine is 1.
        // The input must hold at least one value.
        double sum = rgX[0] * std::sqrt(1.0 / nSide);
        for (size_t k = 1; k < nSide; ++k)
            sum += rgX[k] * std::sqrt(2.0 / nSide) * std::cos(FULL_PI * k * (2.0 * m + 1) / (2.0 * nSide));
        rgY[m] = sum;
    }
    return rgY;
}

// Largest distance in the complex plane between matching elements. The length comes from a alone,
// so b must be at least as long.
double MaxAbsDiff(const std::vector<Complex>& a, const std::vector<Complex>& b)
{
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

double MaxAbsDiff(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

// Fills the plane with rg (row-major) and reads it back.
void FillPlane(CTransform& tr, const std::vector<double>& rg)
{
    // Needs a successful Create first, since the values are written straight into the transform's
    // own plane, and rg must hold side * side of them.
    const int nSide = tr.GetSide();
    for (int y = 0; y < nSide; ++y)
        for (int x = 0; x < nSide; ++x)
            *tr.GetResultBuf(x, y) = rg[static_cast<size_t>(y) * nSide + x];
}

// Uses the same y * side + x order as FillPlane, so its result can be compared directly with the
// vector that filled the plane.
std::vector<double> ReadPlane(CTransform& tr)
{
    const int nSide = tr.GetSide();
    std::vector<double> rg(static_cast<size_t>(nSide) * nSide);
    for (int y = 0; y < nSide; ++y)
        for (int x = 0; x < nSide; ++x)
            rg[static_cast<size_t>(y) * nSide + x] = *tr.GetResultBuf(x, y);
    return rg;
}

// The parameter is the base-2 logarithm of the length, not the length itself.
class TransformSizes : public ::testing::TestWithParam<int>
{
};

// Every size the 1-D transforms accept, against the direct sums.
TEST_P(TransformSizes, OneDimensionalMatchesDirectSums)
{
    const int n = GetParam();
    const size_t nSide = size_t(1) << n;

    const std::vector<Complex> rgX = RandomComplex(nSide, 100 + n);
    std::vector<Complex> rgF(nSide);
    ASSERT_TRUE(FFT_1D(rgX.data(), rgF.data(), n));
    // The forward transform is unscaled, so the error bound grows with the number of points.
    EXPECT_LE(MaxAbsDiff(rgF, ReferenceDft(rgX, -1.0)), PiTolerance(nSide, std::sqrt(2.0)));

    std::vector<Complex> rgI(nSide);
    ASSERT_TRUE(IFFT_1D(rgX.data(), rgI.data(), n));
    std::vector<Complex> rgRefI = ReferenceDft(rgX, +1.0);
    // IFFT_1D includes the 1/N factor while the reference sum does not; the tolerance below is
    // divided by N for the same reason.
    for (Complex& c : rgRefI)
        c /= static_cast<double>(nSide);
    EXPECT_LE(MaxAbsDiff(rgI, rgRefI), PiTolerance(nSide, std::sqrt(2.0)) / nSide);

    // The DCT limit is lower than the FFT limit, so the largest sizes check the complex transforms
    // only.
    if (n > TRANSFORM_MAX_DCT_LOG2)
        return;
    const std::vector<double> rgR = RandomReals(nSide, 200 + n);
    std::vector<double> rgD(nSide), rgDi(nSide);
    ASSERT_TRUE(DCT(rgR.data(), rgD.data(), n));
    EXPECT_LE(MaxAbsDiff(rgD, ReferenceDct(rgR)), PiTolerance(nSide, 1.0));
    // The inverse gets fresh random input rather than the DCT's output, so an error in one
    // direction cannot cancel an error in the other.
    ASSERT_TRUE(IDCT(rgR.data(), rgDi.data(), n));
    EXPECT_LE(MaxAbsDiff(rgDi, ReferenceIdct(rgR)), PiTolerance(nSide, 1.0));
}

TEST_P(TransformSizes, OneDimensionalRoundTripsRestoreInput)
{
    const int n = GetParam();
    const size_t nSide = size_t(1) << n;
    // The short pi makes the inverse only nearly the transpose of the forward transform: the round trip carries
    // the same phase error once each way.
    const double dTol = 2 * PiTolerance(nSide, std::sqrt(2.0)) / std::sqrt(static_cast<double>(nSide));

    const std::vector<Complex> rgX = RandomComplex(nSide, 300 + n);
    std::vector<Complex> rgF(nSide), rgBack(nSide);
    ASSERT_TRUE(FFT_1D(rgX.data(), rgF.data(), n));
    ASSERT_TRUE(IFFT_1D(rgF.data(), rgBack.data(), n));
    // The tolerance grows with the square root of the length: for 256 points it is 2 * 2.56e-4 *
    // 1.414 / 16, about 4.5e-5.
    EXPECT_LE(MaxAbsDiff(rgBack, rgX), dTol);

    if (n > TRANSFORM_MAX_DCT_LOG2)
        return;
    const std::vector<double> rgR = RandomReals(nSide, 400 + n);
    std::vector<double> rgD(nSide), rgRBack(nSide);
    ASSERT_TRUE(DCT(rgR.data(), rgD.data(), n));
    ASSERT_TRUE(IDCT(rgD.data(), rgRBack.data(), n));
    EXPECT_LE(MaxAbsDiff(rgRBack, rgR), dTol);
}

// One array as source and destination gives exactly the result of two arrays.
TEST_P(TransformSizes, InPlaceEqualsSeparateArrays)
{
    const int n = GetParam();
    const size_t nSide = size_t(1) << n;
    const std::vector<Complex> rgX = RandomComplex(nSide, 500 + n);
    // rgInPlace starts as a copy because the transform overwrites it; rgX has to survive as input
    // for the inverse check below.
    std::vector<Complex> rgSeparate(nSide), rgInPlace = rgX;
    ASSERT_TRUE(FFT_1D(rgX.data(), rgSeparate.data(), n));
    ASSERT_TRUE(FFT_1D(rgInPlace.data(), rgInPlace.data(), n));
    // Compared exactly, with no tolerance: sharing the array may not change even the last bit.
    EXPECT_EQ(rgInPlace, rgSeparate);

    std::vector<Complex> rgInvSeparate(nSide), rgInvInPlace = rgX;
    ASSERT_TRUE(IFFT_1D(rgX.data(), rgInvSeparate.data(), n));
    ASSERT_TRUE(IFFT_1D(rgInvInPlace.data(), rgInvInPlace.data(), n));
    EXPECT_EQ(rgInvInPlace, rgInvSeparate);

    if (n > TRANSFORM_MAX_DCT_LOG2)
        return;
    const std::vector<double> rgR = RandomReals(nSide, 600 + n);
    std::vector<double> rgDSeparate(nSide), rgDInPlace = rgR;
    ASSERT_TRUE(DCT(rgR.data(), rgDSeparate.data(), n));
    ASSERT_TRUE(DCT(rgDInPlace.data(), rgDInPlace.data(), n));
    EXPECT_EQ(rgDInPlace, rgDSeparate);
    std::vector<double> rgISeparate(nSide), rgIInPlace = rgR;
    ASSERT_TRUE(IDCT(rgR.data(), rgISeparate.data(), n));
    ASSERT_TRUE(IDCT(rgIInPlace.data(), rgIInPlace.data(), n));
    EXPECT_EQ(rgIInPlace, rgISeparate);
}

// Range excludes its end, hence the + 1. It starts at 0, so a transform of a single point is
// covered too.
INSTANTIATE_TEST_SUITE_P(AllSizes, TransformSizes, ::testing::Range(0, TRANSFORM_MAX_FFT_LOG2 + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Points" + std::to_string(1 << info.param);
                         });

TEST(Transform, PlaneFftMatchesDirectTwoDimensionalSum)
{
    // The direct sum costs side^4 terms, 65536 for a side of 16, so the plane is kept small.
    const int n = 4;
    const int nSide = 1 << n;
    CTransform tr;
    ASSERT_TRUE(tr.Create(n));
    const std::vector<double> rgPlane = RandomReals(static_cast<size_t>(nSide) * nSide, 7);
    FillPlane(tr, rgPlane);

    std::vector<Complex> rgVec(static_cast<size_t>(nSide) * nSide);
    ASSERT_TRUE(tr.FFT(rgVec.data()));
    EXPECT_EQ(ReadPlane(tr), rgPlane) << "FFT must leave the plane unchanged";

    // Element y * N + x holds frequency x along the rows and y along the columns.
    double dMax = 0;
    for (int v = 0; v < nSide; ++v)
        for (int u = 0; u < nSide; ++u)
        {
            Complex sum(0, 0);
            for (int y = 0; y < nSide; ++y)
                for (int x = 0; x < nSide; ++x)
                {
                    // Both axes have the same side, so their phases can be added before the
                    // reduction. For u = 3, x = 7, v = 5, y = 2: 21 + 10 = 31, and 31 % 16 = 15.
                    const double dAngle = -2.0 * FULL_PI * static_cast<double>((u * x + v * y) % nSide) / nSide;
                    sum += rgPlane[y * nSide + x] * Complex(std::cos(dAngle), std::sin(dAngle));
                }
            dMax = std::max(dMax, std::abs(sum - rgVec[v * nSide + u]));
        }
    // Each output sums all 256 plane values, so the point count in the bound is side * side,
    // giving 2.56e-4.
    EXPECT_LE(dMax, PiTolerance(nSide * nSide, 1.0));
}

TEST(Transform, PlaneDctMatchesSeparableDirectSums)
{
    const int n = 4;
    const int nSide = 1 << n;
    CTransform tr;
    ASSERT_TRUE(tr.Create(n));
    const std::vector<double> rgPlane = RandomReals(static_cast<size_t>(nSide) * nSide, 8);
    FillPlane(tr, rgPlane);
    ASSERT_TRUE(tr.Dct(true));

    // The reference transforms each row first and then each column of that result, relying on the
    // 2-D DCT being separable.
    std::vector<double> rgRef = rgPlane;
    for (int y = 0; y < nSide; ++y)
    {
        std::vector<double> rgRow(rgRef.begin() + y * nSide, rgRef.begin() + (y + 1) * nSide);
        rgRow = ReferenceDct(rgRow);
        std::copy(rgRow.begin(), rgRow.end(), rgRef.begin() + y * nSide);
    }
    for (int x = 0; x < nSide; ++x)
    {
        // Column elements lie a full row apart, so they are gathered into a vector for
        // ReferenceDct and scattered back afterwards.
        std::vector<double> rgCol(nSide);
        for (int y = 0; y < nSide; ++y)
            rgCol[y] = rgRef[y * nSide + x];
        rgCol = ReferenceDct(rgCol);
        for (int y = 0; y < nSide; ++y)
            rgRef[y * nSide + x] = rgCol[y];
    }
    EXPECT_LE(MaxAbsDiff(ReadPlane(tr), rgRef), PiTolerance(nSide * nSide, 1.0));
}

// The sizes the filters use: 256 x 256 DCT panels and 128 x 128 FFT panels, plus the largest FFT plane.
TEST(Transform, PlaneRoundTripsRestorePlane)
{
    // Side 512 appears only with the FFT, as the DCT refuses it; n = 0 is a plane of one element.
    struct CASE
    {
        int n;
        bool bDct;
    } rgCases[] = {{8, true}, {3, true}, {7, false}, {9, false}, {0, false}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << (c.bDct ? " DCT" : " FFT"));
        const int nSide = 1 << c.n;
        CTransform tr;
        ASSERT_TRUE(tr.Create(c.n));
        const std::vector<double> rgPlane = RandomReals(static_cast<size_t>(nSide) * nSide, 900 + c.n);
        FillPlane(tr, rgPlane);
        // The DCT replaces the plane's contents in both directions, whereas the FFT puts its
        // spectrum in a separate vector that the inverse reads.
        if (c.bDct)
        {
            ASSERT_TRUE(tr.Dct(true));
            ASSERT_TRUE(tr.Dct(false));
        }
        else
        {
            std::vector<Complex> rgVec(static_cast<size_t>(nSide) * nSide);
            ASSERT_TRUE(tr.FFT(rgVec.data()));
            const std::vector<Complex> rgKeep = rgVec;
            ASSERT_TRUE(tr.IFFT(rgVec.data()));
            EXPECT_EQ(rgVec, rgKeep) << "IFFT must leave the vector unchanged";
        }
        // Phase error of the short pi, once per direction and per dimension.
        EXPECT_LE(MaxAbsDiff(ReadPlane(tr), rgPlane), 4e-6 * nSide);
    }
}

TEST(Transform, ConstantPlaneConcentratesInDcTerm)
{
    const int n = 8;
    const int nSide = 1 << n;
    const double dValue = 0.75;
    CTransform tr;
    ASSERT_TRUE(tr.Create(n));
    FillPlane(tr, std::vector<double>(static_cast<size_t>(nSide) * nSide, dValue));
    ASSERT_TRUE(tr.Dct(true));
    std::vector<double> rgExpected(static_cast<size_t>(nSide) * nSide, 0.0);
    // Each dimension contributes side * sqrt(1 / side), so a constant is scaled by the side
    // overall: 256 * 0.75 = 192. The other coefficients cancel to zero.
    rgExpected[0] = nSide * dValue;
    EXPECT_LE(MaxAbsDiff(ReadPlane(tr), rgExpected), 1e-4);
    ASSERT_TRUE(tr.Dct(false));
    EXPECT_LE(MaxAbsDiff(ReadPlane(tr), std::vector<double>(rgExpected.size(), dValue)), 1e-6);
}

TEST(Transform, ImpulseHasFlatSpectrum)
{
    const int n = 7;
    const int nSide = 1 << n;
    CTransform tr;
    ASSERT_TRUE(tr.Create(n));
    std::vector<double> rgPlane(static_cast<size_t>(nSide) * nSide, 0.0);
    rgPlane[0] = 1.0;
    FillPlane(tr, rgPlane);
    std::vector<Complex> rgVec(rgPlane.size());
    ASSERT_TRUE(tr.FFT(rgVec.data()));
    // Every product involves only x = 0 terms, whose twiddle is exactly 1: the spectrum is exactly flat.
    EXPECT_EQ(rgVec, std::vector<Complex>(rgPlane.size(), Complex(1.0, 0.0)));
}

TEST(Transform, CreateGivesPowerOfTwoPlane)
{
    CTransform tr;
    ASSERT_TRUE(tr.Create(7));
    EXPECT_EQ(tr.GetSide(), 128);
    // Rows must follow each other without padding: (3, 2) lies 259 elements after the origin.
    EXPECT_EQ(tr.GetResultBuf(3, 2) - tr.GetResultBuf(0, 0), 2 * 128 + 3);
    // Create is called again on a live object, without Free, and must replace the plane with one
    // of the new size.
    ASSERT_TRUE(tr.Create(8));
    EXPECT_EQ(tr.GetSide(), 256);
    EXPECT_EQ(tr.GetLog2(), 8);
    tr.Free();
    EXPECT_EQ(tr.GetResultBuf(0, 0), nullptr);
}

// Sizes beyond the work arrays are refused instead of overrunning them.
TEST(Transform, SizesAboveLimitsAreRefused)
{
    // The arrays hold more than the 1024 elements that the largest size asked for here would
    // touch.
    std::vector<Complex> rgC(2048);
    std::vector<double> rgD(2048);
    EXPECT_FALSE(FFT_1D(rgC.data(), rgC.data(), 10));
    EXPECT_FALSE(IFFT_1D(rgC.data(), rgC.data(), 10));
    EXPECT_FALSE(FFT_1D(rgC.data(), rgC.data(), -1));
    EXPECT_FALSE(DCT(rgD.data(), rgD.data(), 9));
    EXPECT_FALSE(IDCT(rgD.data(), rgD.data(), 9));
    EXPECT_FALSE(DCT(rgD.data(), rgD.data(), -1));

    CTransform tr;
    EXPECT_FALSE(tr.Create(10));
    // A refused Create leaves no plane behind, and the plane transforms must then report failure.
    EXPECT_EQ(tr.GetResultBuf(0, 0), nullptr);
    EXPECT_FALSE(tr.Dct(true)) << "no plane";
    EXPECT_FALSE(tr.FFT(rgC.data())) << "no plane";

    // Create accepts this side because the FFT supports it, so the lower DCT limit has to be
    // enforced by Dct itself.
    ASSERT_TRUE(tr.Create(9));
    FillPlane(tr, std::vector<double>(512 * 512, 1.0));
    EXPECT_FALSE(tr.Dct(true)) << "a 512-point DCT would need a 1024-point DFT";
    EXPECT_EQ(*tr.GetResultBuf(5, 5), 1.0) << "a refused DCT leaves the plane alone";
}
} // namespace
