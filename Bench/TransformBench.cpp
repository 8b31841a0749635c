// Frequency transforms and pattern convolution against their peers on the same input in the same run:
// 256 x 256 DCT and 128 x 128 DFT round trips against FFTW (orthonormal scaling and full complex spectra, as
// ours), and 3 x 3 / 5 x 5 patterns on a 12 MP 16-bit image against OpenCV filter2D with replicated borders.
// Both sides run on one thread: neither operation splits its work.
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/PatternProcess.h"
#include "Src/Algorithm/Transform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#ifdef TREVIX_HAVE_FFTW
#include <fftw3.h>
#endif
#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr int DCT_LOG2 = 8; // 256 x 256 descreen panels
constexpr int FFT_LOG2 = 7; // 128 x 128 deblur panels
constexpr int IMAGE_WIDTH = 4000;
constexpr int IMAGE_HEIGHT = 3000; // 12 MP

// Fixed seeds make runs of one build work on the same values, so their printed differences can be
// compared. The plane has nSide * nSide values from 0 up to 255, row after row.
std::vector<double> RandomPlane(int nSide, unsigned nSeed)
{
    std::mt19937 rng(nSeed);
    std::uniform_real_distribution<double> dist(0.0, 255.0);
    std::vector<double> rg(static_cast<size_t>(nSide) * nSide);
    for (double& d : rg)
        d = dist(rng);
    return rg;
}

// Nothing here checks the length: tr must already be created with the side the plane was made for,
// as the copy runs on from the first element of its buffer.
void LoadPlane(CTransform& tr, const std::vector<double>& rg)
{
    std::copy(rg.begin(), rg.end(), tr.GetResultBuf(0, 0));
}

// The coefficients of one forward transform are kept for the check against FFTW, then round trips
// are timed. If Create fails, no result line is printed.
void BenchDct()
{
    const int nSide = 1 << DCT_LOG2;
    const std::vector<double> rgInput = RandomPlane(nSide, 1);
    CTransform tr;
    if (!tr.Create(DCT_LOG2))
        return;
    LoadPlane(tr, rgInput);
    tr.Dct(true);
    // Copied out before the timing, because the timed transforms overwrite this buffer in place.
    const std::vector<double> rgOurs(tr.GetResultBuf(0, 0), tr.GetResultBuf(0, 0) + rgInput.size());
    const double dOurs = BenchReport::TimeMs(
        [&] {
            tr.Dct(true);
            tr.Dct(false);
            benchmark::DoNotOptimize(*tr.GetResultBuf(0, 0));
        },
        20);
    // Stays -1 in a build without FFTW, which marks the peer as missing.
    double dPeer = -1;
#ifdef TREVIX_HAVE_FFTW
    // FFTW's REDFT10 / REDFT01 are the unnormalised DCT-II / DCT-III; the per-index factors make them orthonormal
    // like ours.
    double* pIn = fftw_alloc_real(rgInput.size());
    double* pOut = fftw_alloc_real(rgInput.size());
    // Planning with FFTW_MEASURE overwrites both arrays, so the input may be copied in only after
    // the two plans exist.
    fftw_plan planFwd = fftw_plan_r2r_2d(nSide, nSide, pIn, pOut, FFTW_REDFT10, FFTW_REDFT10, FFTW_MEASURE);
    fftw_plan planInv = fftw_plan_r2r_2d(nSide, nSide, pOut, pIn, FFTW_REDFT01, FFTW_REDFT01, FFTW_MEASURE);
    std::vector<double> rgFwd(nSide), rgInv(nSide);
    for (int k = 0; k < nSide; ++k)
    {
        // REDFT10 carries a factor of 2 per axis, which the 0.5 removes. For side 256 the factor
        // is 0.03125 at k = 0 and about 0.0442 elsewhere.
        rgFwd[k] = 0.5 * std::sqrt((k == 0 ? 1.0 : 2.0) / nSide);
        // REDFT01 counts the first coefficient once and the others twice, so only the others are
        // halved. For side 256, 0.03125 * 0.0625 and 0.0442 * 0.0442 both give 1/512, cancelling
        // the gain of 2 * 256 per axis over a round trip.
        rgInv[k] = k == 0 ? std::sqrt(1.0 / nSide) : 0.5 * std::sqrt(2.0 / nSide);
    }
    auto scale = [&](double* p, const std::vector<double>& rgF) {
        for (int y = 0; y < nSide; ++y)
            for (int x = 0; x < nSide; ++x)
                p[y * nSide + x] *= rgF[y] * rgF[x];
    };
    std::copy(rgInput.begin(), rgInput.end(), pIn);
    fftw_execute(planFwd);
    scale(pOut, rgFwd);
    double dMaxDiff = 0;
    for (size_t i = 0; i < rgOurs.size(); ++i)
        dMaxDiff = std::max(dMaxDiff, std::fabs(rgOurs[i] - pOut[i]));
    std::printf("DCT 256x256 check: largest coefficient difference to FFTW %.2e\n", dMaxDiff);
    dPeer = BenchReport::TimeMs(
        [&] {
            // The inverse writes the plane back into pIn, so each pass starts from the input
            // again, apart from rounding. Both scalings count towards the peer's time.
            fftw_execute(planFwd);
            scale(pOut, rgFwd);
            scale(pOut, rgInv);
            fftw_execute(planInv);
            benchmark::DoNotOptimize(pIn[0]);
        },
        20);
    fftw_destroy_plan(planFwd);
    fftw_destroy_plan(planInv);
    fftw_free(pIn);
    fftw_free(pOut);
#endif
    BenchReport::PrintPair("DCT round trip 256x256", dOurs, dPeer, "fftw");
}

void BenchFft()
{
    const int nSide = 1 << FFT_LOG2;
    const std::vector<double> rgInput = RandomPlane(nSide, 2);
    CTransform tr;
    if (!tr.Create(FFT_LOG2))
        return;
    LoadPlane(tr, rgInput);
    std::vector<TRANSFORM_COMPLEX> rgSpectrum(rgInput.size());
    tr.FFT(rgSpectrum.data());
    // A copy, since the timed passes write into rgSpectrum again.
    const std::vector<TRANSFORM_COMPLEX> rgOurs = rgSpectrum;
    const double dOurs = BenchReport::TimeMs(
        [&] {
            tr.FFT(rgSpectrum.data());
            tr.IFFT(rgSpectrum.data());
            benchmark::DoNotOptimize(*tr.GetResultBuf(0, 0));
        },
        20);
    double dPeer = -1;
#ifdef TREVIX_HAVE_FFTW
    // The same work as ours: the full complex spectrum of the real plane and back, scaled by 1 / N^2.
    fftw_complex* pIn = fftw_alloc_complex(rgInput.size());
    fftw_complex* pOut = fftw_alloc_complex(rgInput.size());
    fftw_plan planFwd = fftw_plan_dft_2d(nSide, nSide, pIn, pOut, FFTW_FORWARD, FFTW_MEASURE);
    fftw_plan planInv = fftw_plan_dft_2d(nSide, nSide, pOut, pIn, FFTW_BACKWARD, FFTW_MEASURE);
    std::vector<double> rgPlane = rgInput;
    // FFTW scales neither direction, so a round trip multiplies the plane by 128 * 128 = 16384.
    const double dScale = 1.0 / (static_cast<double>(nSide) * nSide);
    // Refills pIn every time, because planning and the inverse both overwrite it. The imaginary
    // parts are reset too, as the inverse leaves rounding residue there.
    auto forward = [&] {
        for (size_t i = 0; i < rgPlane.size(); ++i)
        {
            pIn[i][0] = rgPlane[i];
            pIn[i][1] = 0.0;
        }
        fftw_execute(planFwd);
    };
    forward();
    double dMaxDiff = 0;
    for (size_t i = 0; i < rgOurs.size(); ++i)
        dMaxDiff = std::max(dMaxDiff, std::abs(rgOurs[i] - TRANSFORM_COMPLEX(pOut[i][0], pOut[i][1])));
    std::printf("FFT 128x128 check: largest spectrum difference to FFTW %.2e\n", dMaxDiff);
    dPeer = BenchReport::TimeMs(
        [&] {
            forward();
            fftw_execute(planInv);
            // The scaled real parts become the next pass's input; without dScale the values would
            // grow 16384-fold per pass.
            for (size_t i = 0; i < rgPlane.size(); ++i)
                rgPlane[i] = pIn[i][0] * dScale;
            benchmark::DoNotOptimize(rgPlane[0]);
        },
        20);
    fftw_destroy_plan(planFwd);
    fftw_destroy_plan(planInv);
    fftw_free(pIn);
    fftw_free(pOut);
#endif
    BenchReport::PrintPair("FFT round trip 128x128", dOurs, dPeer, "fftw");
}

// rgKernel must hold nSize * nSize weights in row order. The anchor is the centre for odd sizes: 1
// for 3, 2 for 5.
void BenchPattern(const CHalvicImage16& imgSrc, const char* pszLabel, const std::vector<int32_t>& rgKernel,
                  int nSize, int32_t nDivisor)
{
    CPatternProcess pp;
    const int nAnchor = nSize / 2;
    if (!pp.SetPattern(rgKernel.data(), nDivisor, nSize, nSize, nAnchor, nAnchor))
        return;
    CHalvicImage16 imgOurs;
    const double dOurs = BenchReport::TimeMs([&] {
        pp.Apply(&imgSrc, &imgOurs, 0, -1);
        benchmark::DoNotOptimize(imgOurs.m_pBits);
    });
    double dPeer = -1;
#ifdef TREVIX_HAVE_OPENCV
    // OpenCV filters all four components and rounds where ours truncates: the colours agree within 1.
    cv::Mat matSrc(IMAGE_HEIGHT, IMAGE_WIDTH, CV_16UC4, imgSrc.m_pBits);
    cv::Mat matKernel(nSize, nSize, CV_32F);
    // Weights are divided up front, as filter2D takes no divisor. In the 5 x 5 pattern, i = 7 is
    // row 1, column 2, with weight 24 / 256 = 0.09375.
    for (int i = 0; i < nSize * nSize; ++i)
        matKernel.at<float>(i / nSize, i % nSize) = static_cast<float>(rgKernel[i]) / nDivisor;
    cv::Mat matDst;
    auto run = [&] {
        // filter2D correlates and does not flip the kernel. Both patterns used here are symmetric,
        // so the check can't reveal a difference in orientation.
        cv::filter2D(matSrc, matDst, -1, matKernel, cv::Point(nAnchor, nAnchor), 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(matDst.data);
    };
    // This untimed run allocates and fills matDst, so the check below has pixels to read and the
    // timed runs reuse the memory.
    run();
    int nMaxDiff = 0;
    const uint16_t* pOurs = reinterpret_cast<const uint16_t*>(imgOurs.m_pBits);
    const uint16_t* pPeer = matDst.ptr<uint16_t>();
    // Walks both images as flat 16-bit arrays of four components per pixel and skips every fourth
    // (i = 3, 7, ...), which leaves the colours.
    for (size_t i = 0; i < size_t(4) * imgSrc.m_nTotalPixel; ++i)
        if (i % 4 != 3)
            nMaxDiff = std::max(nMaxDiff, std::abs(int(pOurs[i]) - int(pPeer[i])));
    std::printf("%s check: largest colour difference to OpenCV %d\n", pszLabel, nMaxDiff);
    dPeer = BenchReport::TimeMs(run);
#endif
    BenchReport::PrintPair(pszLabel, dOurs, dPeer, "opencv");
}
} // namespace

int main()
{
    BenchDct();
    BenchFft();

    CHalvicImage16 imgSrc;
    if (!imgSrc.Create(IMAGE_WIDTH, IMAGE_HEIGHT))
        return 1;
    std::mt19937 rng(3);
    uint16_t* p = reinterpret_cast<uint16_t*>(imgSrc.m_pBits);
    // The cast keeps the low 16 bits of each 32-bit random number, so all four components span
    // 0..65535.
    for (size_t i = 0; i < size_t(4) * imgSrc.m_nTotalPixel; ++i)
        p[i] = static_cast<uint16_t>(rng());
    BenchPattern(imgSrc, "Pattern 3x3 box 12MP 16-bit", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 3, 9);
    // The weights are the products of 1, 4, 6, 4, 1 with itself, such as 6 * 6 = 36 in the centre.
    // They sum to 16 * 16 = 256, the divisor, so a flat area keeps its level.
    BenchPattern(imgSrc, "Pattern 5x5 Gauss 12MP 16-bit",
                 {1, 4, 6, 4, 1, 4, 16, 24, 16, 4, 6, 24, 36, 24, 6, 4, 16, 24, 16, 4, 1, 4, 6, 4, 1}, 5, 256);
    return 0;
}
