// Gaussian blur and the bilinear resamplers on a 24 MP 16-bit image against OpenCV in the same run: blur at sigma
// 2, 10 and 50 (ours shrinks the image above 2.5, OpenCV convolves at full size), the 5x5 matrix reduction to half
// size against INTER_LINEAR (which OpenCV runs as its 2x2 area mean at an exact halving), and the fast bilinear
// enlargement from 6 MP against INTER_LINEAR. Ours runs on the helper pool, OpenCV on its own thread pool.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Resize/ImageSize.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000; // 24 MP
constexpr int REPEATS = 5;

// A photo-like test image: smooth gradients with seeded noise on top.
std::unique_ptr<CHalvicImage16> MakeImage(int nWidth, int nHeight)
{
    auto img = std::make_unique<CHalvicImage16>();
    if (!img->Create(nWidth, nHeight))
        return nullptr;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-2000, 2000);
    for (int y = 0; y < nHeight; y++)
        for (int x = 0; x < nWidth; x++)
        {
            auto clamp = [](int v) { return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v)); };
            CPixel16* p = img->GetBuffer(x, y);
            p->b = clamp(x * 60000 / nWidth + noise(rng));
            p->g = clamp(y * 60000 / nHeight + noise(rng));
            p->r = clamp(static_cast<int>(30000 + 25000 * std::sin(x * 0.01 + y * 0.013)) + noise(rng));
            p->a = 65535;
        }
    return img;
}

#ifdef TREVIX_HAVE_OPENCV
cv::Mat Wrap(const CHalvicImage16& img)
{
    return cv::Mat(static_cast<int>(img.m_nHeight), static_cast<int>(img.m_nWidth), CV_16UC4, img.m_pBits);
}

// Mean absolute difference of the colour samples away from the borders, where the two border rules differ.
double MeanDifference(const CHalvicImage16& ours, const cv::Mat& peer, int nMargin)
{
    double dSum = 0;
    long long n = 0;
    for (int y = nMargin; y < static_cast<int>(ours.m_nHeight) - nMargin; y += 7)
        for (int x = nMargin; x < static_cast<int>(ours.m_nWidth) - nMargin; x += 7)
        {
            const uint16_t* a = reinterpret_cast<const uint16_t*>(ours.GetBuffer(x, y));
            const uint16_t* b = peer.ptr<uint16_t>(y) + 4 * x;
            for (int c = 0; c < 3; c++, n++)
                dSum += std::abs(int(a[c]) - int(b[c]));
        }
    return n ? dSum / n : 0;
}
#endif

void BenchBlur(const CHalvicImage16& src, double dSigma)
{
    CHalvicImage16 out;
    CGaussBlur blur;
    const double dOurs = BenchReport::TimeMs([&] { blur.GaussBlur(&src, &out, dSigma); benchmark::DoNotOptimize(out.m_pBits); }, REPEATS);
    double dPeer = -1;
    char szLabel[64];
    std::snprintf(szLabel, sizeof(szLabel), "GaussBlur sigma=%g 24MP", dSigma);
#ifdef TREVIX_HAVE_OPENCV
    cv::Mat in = Wrap(src), res;
    cv::GaussianBlur(in, res, cv::Size(0, 0), dSigma, dSigma, cv::BORDER_REFLECT);
    std::printf("%s check: mean colour difference to OpenCV %.1f of 65535\n", szLabel,
                MeanDifference(out, res, static_cast<int>(4 * dSigma) + 2));
    dPeer = BenchReport::TimeMs([&] { cv::GaussianBlur(in, res, cv::Size(0, 0), dSigma, dSigma, cv::BORDER_REFLECT); benchmark::DoNotOptimize(res.data); }, REPEATS);
#endif
    BenchReport::PrintPair(szLabel, dOurs, dPeer, "opencv");
}

void BenchReduce(const CHalvicImage16& src)
{
    const int w = WIDTH / 2, h = HEIGHT / 2;
    CHalvicImage16 out;
    CImageSize size;
    const double dOurs = BenchReport::TimeMs([&] { size.BilinearResize(&src, &out, w, h); benchmark::DoNotOptimize(out.m_pBits); }, REPEATS);
    double dPeer = -1;
#ifdef TREVIX_HAVE_OPENCV
    cv::Mat in = Wrap(src), res;
    cv::resize(in, res, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    // Same input, same output size, OpenCV on its own pool. At an exact halving OpenCV turns INTER_LINEAR into its
    // 2x2 area mean; ours is the 3x3 mean of nine samples at source pixels 2x-1..2x+1, so the two differ by the
    // extra blur of the outer taps.
    std::printf("BilinearResize check: mean colour difference to OpenCV %.1f of 65535 (OpenCV threads %d)\n",
                MeanDifference(out, res, 4), cv::getNumThreads());
    dPeer = BenchReport::TimeMs([&] { cv::resize(in, res, cv::Size(w, h), 0, 0, cv::INTER_LINEAR); benchmark::DoNotOptimize(res.data); }, REPEATS);
#endif
    BenchReport::PrintPair("BilinearResize 24MP -> 6MP", dOurs, dPeer, "opencv");
}

void BenchEnlarge()
{
    auto src = MakeImage(WIDTH / 2, HEIGHT / 2);
    if (!src)
        return;
    CHalvicImage16 out;
    CImageSize size;
    const double dOurs = BenchReport::TimeMs([&] { size.FastBilinearResize(src.get(), &out, WIDTH, HEIGHT); benchmark::DoNotOptimize(out.m_pBits); }, REPEATS);
    double dPeer = -1;
#ifdef TREVIX_HAVE_OPENCV
    cv::Mat in = Wrap(*src), res;
    cv::resize(in, res, cv::Size(WIDTH, HEIGHT), 0, 0, cv::INTER_LINEAR);
    // OpenCV centres pixels (source x = (j + 0.5) / 2 - 0.5), ours maps j to j / 2: the two grids are half a
    // destination pixel apart.
    std::printf("FastBilinearResize check: mean colour difference to OpenCV %.1f of 65535 (OpenCV threads %d)\n",
                MeanDifference(out, res, 4), cv::getNumThreads());
    dPeer = BenchReport::TimeMs([&] { cv::resize(in, res, cv::Size(WIDTH, HEIGHT), 0, 0, cv::INTER_LINEAR); benchmark::DoNotOptimize(res.data); }, REPEATS);
#endif
    BenchReport::PrintPair("FastBilinearResize 6MP -> 24MP", dOurs, dPeer, "opencv");
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [] {
        auto src = MakeImage(WIDTH, HEIGHT);
        if (!src)
            return 1;
        for (double dSigma : {2.0, 10.0, 50.0})
            BenchBlur(*src, dSigma);
        BenchReduce(*src);
        BenchEnlarge();
        return 0;
    });
}
