// Thumbnail-sized reductions of a 24-megapixel 8-bit photo: FastSubSampleResize (2 x 2 point samples averaged) to a
// 512-pixel long side and FastThumbShrink (four corner pixels blended) to 256. Each is timed against the OpenCV call
// that reads as many source points a pixel: nearest sampling at twice the size followed by a 2 x 2 mean for the
// subsampler, bilinear sampling for the thumb shrink. OpenCV's area resize and libvips's thumbnail average every
// source pixel, far more work; they are printed only beside the quality each side buys, as the PSNR against an
// exact box average. Ours runs on the calling thread; the peers use their own thread pools.
// Then, on the helper pool, the image-size resamplers on a 24-megapixel 16-bit picture: bicubic and area reduction to
// 6 MP and bicubic enlargement of that reduction back to 24 MP, beside OpenCV, libvips and ImageMagick, with the
// enlargements' PSNR and SSIM against the original.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/PeerSession.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Src/Algorithm/Resize/ImageSize.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr uint32_t WIDTH = 6000; // 6000 x 4000 = 24 MP
constexpr uint32_t HEIGHT = 4000;
constexpr int SUBSAMPLE_LONG_SIDE = 512;
constexpr int THUMB_LONG_SIDE = 256;
constexpr int SUBSAMPLE_SAMPLES = 2;
// Largest mean difference per byte between ours and a peer on the smooth input that still counts as the same work
// (point samples against area means differ by the texture inside one footprint).
constexpr double SAME_WORK_TOLERANCE = 6.0;
// The equal-work peer of the subsampler reads the very same points: only the rounding of the mean differs (OpenCV
// rounds, ours truncates), so at most one level a byte.
constexpr double SAME_POINTS_TOLERANCE = 1.0;

int ShortSide(int nLong)
{
    return static_cast<int>(int64_t(nLong) * HEIGHT / WIDTH);
}

// A smooth photo-like picture (gradients and slow waves) with a little seeded grain, opaque.
struct Inputs
{
    CHalvicImage8 img;

    Inputs()
    {
        if (!img.Create(WIDTH, HEIGHT))
        {
            std::fprintf(stderr, "out of memory for the 24 MP input\n");
            std::exit(1);
        }
        std::mt19937 gen(7);
        for (uint32_t y = 0; y < HEIGHT; ++y)
            for (uint32_t x = 0; x < WIDTH; ++x)
            {
                const double u = double(x) / WIDTH, v = double(y) / HEIGHT;
                const int nGrain = int(gen() % 7) - 3;
                auto clamp = [](double d) { return uint8_t(d < 0 ? 0 : (d > 255 ? 255 : d)); };
                img.PutPixel(x, y,
                             CPixel8(clamp(255 * u + nGrain), clamp(128 + 100 * std::sin(9 * u + 5 * v) + nGrain),
                                     clamp(255 * v + nGrain), 255));
            }
    }
};

Inputs& GetInputs()
{
    static Inputs inputs;
    return inputs;
}

bool OursSubSample(CHalvicImage8& out)
{
    return FastSubSampleResize(&GetInputs().img, &out, SUBSAMPLE_LONG_SIDE, ShortSide(SUBSAMPLE_LONG_SIDE),
                               SUBSAMPLE_SAMPLES, CRectI());
}

bool OursThumb(CHalvicImage8& out)
{
    return FastThumbShrink(&GetInputs().img, &out, THUMB_LONG_SIDE, ShortSide(THUMB_LONG_SIDE), 0, 0, WIDTH, HEIGHT);
}

// Mean absolute difference per colour byte between our output and a peer's B, G, R, A bytes of the same size.
[[maybe_unused]] double MeanDifference(const CHalvicImage8& ours, const uint8_t* pPeer, size_t nPeerBytes)
{
    if (!ours.m_pBits || nPeerBytes != ours.m_nbyteSize)
        return 1e9;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(ours.m_pBits);
    double dSum = 0;
    for (size_t i = 0; i < nPeerBytes; ++i)
        if (i % 4 != 3)
            dSum += std::abs(int(p[i]) - int(pPeer[i]));
    return dSum / (nPeerBytes / 4 * 3);
}

#ifdef TREVIX_HAVE_OPENCV
cv::Mat OpenCVArea(int nLong)
{
    Inputs& in = GetInputs();
    const cv::Mat src(HEIGHT, WIDTH, CV_8UC4, in.img.m_pBits);
    cv::Mat dst;
    cv::resize(src, dst, cv::Size(nLong, ShortSide(nLong)), 0, 0, cv::INTER_AREA);
    return dst;
}

// The subsampler's work in OpenCV: nearest sampling at n times the size picks the same points (column k reads
// floor(k * W / (w n)), as ours does), and an exact n : 1 area reduction averages each n x n group of them.
cv::Mat OpenCVNearestMean(int nLong)
{
    Inputs& in = GetInputs();
    const cv::Mat src(HEIGHT, WIDTH, CV_8UC4, in.img.m_pBits);
    const int nShort = ShortSide(nLong);
    cv::Mat points, dst;
    cv::resize(src, points, cv::Size(nLong * SUBSAMPLE_SAMPLES, nShort * SUBSAMPLE_SAMPLES), 0, 0,
               cv::INTER_NEAREST);
    cv::resize(points, dst, cv::Size(nLong, nShort), 0, 0, cv::INTER_AREA);
    return dst;
}

// The thumb shrink's work in OpenCV: bilinear sampling, which blends the 2 x 2 source pixels around each output
// pixel's centre (no prefilter when shrinking).
cv::Mat OpenCVLinear(int nLong)
{
    Inputs& in = GetInputs();
    const cv::Mat src(HEIGHT, WIDTH, CV_8UC4, in.img.m_pBits);
    cv::Mat dst;
    cv::resize(src, dst, cv::Size(nLong, ShortSide(nLong)), 0, 0, cv::INTER_LINEAR);
    return dst;
}
#endif

#ifdef TREVIX_HAVE_VIPS
// vips's thumbnail of the in-memory image (B, G, R, A as the input's bands); pOut, when given, receives its bytes.
bool VipsThumbnail(int nLong, std::vector<uint8_t>* pOut)
{
    Inputs& in = GetInputs();
    return ImagePeers::VipsRun(
        in.img.m_pBits, WIDTH, HEIGHT, VIPS_FORMAT_UCHAR,
        [nLong](VipsImage* pIn) -> VipsImage* {
            VipsImage* pThumb = nullptr;
            if (vips_thumbnail_image(pIn, &pThumb, nLong, "height", ShortSide(nLong), "size", VIPS_SIZE_FORCE,
                                     nullptr) != 0 &&
                pThumb)
            {
                g_object_unref(pThumb);
                pThumb = nullptr;
            }
            return pThumb;
        },
        0, pOut);
}
#endif

void BM_OursFastSubSampleResize512(benchmark::State& state)
{
    GetInputs(); // built once, outside the timing
    CHalvicImage8 out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(OursSubSample(out));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OursFastSubSampleResize512)->Unit(benchmark::kMillisecond);

void BM_OursFastThumbShrink256(benchmark::State& state)
{
    GetInputs();
    CHalvicImage8 out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(OursThumb(out));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OursFastThumbShrink256)->Unit(benchmark::kMillisecond);

#ifdef TREVIX_HAVE_OPENCV
void BM_OpenCVNearestMean512(benchmark::State& state)
{
    GetInputs();
    for (auto _ : state)
    {
        cv::Mat dst = OpenCVNearestMean(SUBSAMPLE_LONG_SIDE);
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(BM_OpenCVNearestMean512)->Unit(benchmark::kMillisecond);

void BM_OpenCVLinear256(benchmark::State& state)
{
    GetInputs();
    for (auto _ : state)
    {
        cv::Mat dst = OpenCVLinear(THUMB_LONG_SIDE);
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(BM_OpenCVLinear256)->Unit(benchmark::kMillisecond);

void BM_OpenCVInterArea(benchmark::State& state)
{
    GetInputs();
    for (auto _ : state)
    {
        cv::Mat dst = OpenCVArea(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(BM_OpenCVInterArea)->Arg(SUBSAMPLE_LONG_SIDE)->Arg(THUMB_LONG_SIDE)->Unit(benchmark::kMillisecond);
#endif

#ifdef TREVIX_HAVE_VIPS
void BM_VipsThumbnail(benchmark::State& state)
{
    GetInputs();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(VipsThumbnail(static_cast<int>(state.range(0)), nullptr));
    }
}
BENCHMARK(BM_VipsThumbnail)->Arg(SUBSAMPLE_LONG_SIDE)->Arg(THUMB_LONG_SIDE)->Unit(benchmark::kMillisecond);
#endif

// The exact box average of the input at nLong x ShortSide(nLong) in double, B, G, R a pixel: every source pixel
// weighs by the share of its area inside the output pixel's footprint. The reference of the quality figures.
std::vector<double> ExactBoxAverage(int nLong)
{
    const int w = nLong, h = ShortSide(nLong);
    // Per axis: for output i, the source pixels [first, last] it touches and their coverage.
    struct Axis
    {
        std::vector<int> rgFirst;
        std::vector<std::vector<double>> rgCover;
        Axis(int nOut, int nIn)
        {
            const double s = double(nIn) / nOut;
            for (int i = 0; i < nOut; ++i)
            {
                const double e0 = i * s, e1 = (i + 1) * s;
                const int k0 = int(e0), k1 = std::min(nIn - 1, int(std::ceil(e1)) - 1);
                rgFirst.push_back(k0);
                std::vector<double> rg;
                for (int k = k0; k <= k1; ++k)
                    rg.push_back((std::min(e1, k + 1.0) - std::max(e0, double(k))) / s);
                rgCover.push_back(std::move(rg));
            }
        }
    };
    const Axis cols(w, WIDTH), rows(h, HEIGHT);
    const CHalvicImage8& img = GetInputs().img;
    std::vector<double> rgRow(size_t(w) * 3), rgOut(size_t(w) * h * 3, 0.0);
    for (int j = 0; j < h; ++j)
        for (size_t r = 0; r < rows.rgCover[j].size(); ++r)
        {
            const CPixel8* pSrc = img.GetBuffer(0, rows.rgFirst[j] + int(r));
            for (int i = 0; i < w; ++i)
            {
                double b = 0, g = 0, red = 0;
                for (size_t c = 0; c < cols.rgCover[i].size(); ++c)
                {
                    const CPixel8& p = pSrc[cols.rgFirst[i] + int(c)];
                    b += cols.rgCover[i][c] * p.b;
                    g += cols.rgCover[i][c] * p.g;
                    red += cols.rgCover[i][c] * p.r;
                }
                const double v = rows.rgCover[j][r];
                double* pOut = &rgOut[(size_t(j) * w + i) * 3];
                pOut[0] += v * b;
                pOut[1] += v * g;
                pOut[2] += v * red;
            }
        }
    return rgOut;
}

// PSNR in dB of B, G, R, A bytes (nBytes of them) against the exact average; 0 when the sizes differ.
double Psnr(const uint8_t* p, size_t nBytes, const std::vector<double>& rgExact)
{
    if (!p || nBytes / 4 * 3 != rgExact.size())
        return 0;
    double dSum = 0;
    for (size_t i = 0, k = 0; i < nBytes; ++i)
        if (i % 4 != 3)
        {
            const double d = p[i] - rgExact[k++];
            dSum += d * d;
        }
    const double dMse = dSum / rgExact.size();
    return dMse > 0 ? 10 * std::log10(255.0 * 255.0 / dMse) : 99.0;
}

// Stops when the peer's output is too far from ours to be the same work; otherwise times it and prints the pair.
[[maybe_unused]] void ReportPeer(const char* szLabel, const char* szPeerCase, const char* szPeer, double dOursMs,
                                  double dDiff, double dTolerance, const std::function<void()>& fnPeer)
{
    std::printf("%s: mean difference to %s %s %.2f\n", szLabel, szPeer, szPeerCase, dDiff);
    if (dDiff > dTolerance)
        std::exit(1);
    BenchReport::PrintPair(std::string(szLabel) + " vs " + szPeerCase, dOursMs, BenchReport::TimeMs(fnPeer, 10),
                           szPeer);
}

// An area peer: its time and its PSNR against the exact box average beside ours. No ratio: the work differs.
void ReportAreaPeer(const char* szLabel, const char* szPeer, double dOursMs, double dOursPsnr, double dPeerMs,
                    double dPeerPsnr)
{
    if (dPeerMs < 0)
        std::printf("%s  area peer %s missing\n", szLabel, szPeer);
    else
        std::printf("%s  ours %.2f ms PSNR %.1f dB  |  area peer %s %.2f ms PSNR %.1f dB (averages every pixel)\n",
                    szLabel, dOursMs, dOursPsnr, szPeer, dPeerMs, dPeerPsnr);
    std::fflush(stdout);
}

#ifdef TREVIX_HAVE_OPENCV
size_t MatBytes(const cv::Mat& m)
{
    return m.total() * m.elemSize();
}
#endif

// One case: the equal-work peer with the ratio, then the area peers with their quality beside ours.
void Compare(const char* szLabel, int nLong, bool (*fnOurs)(CHalvicImage8&), bool bSubSample)
{
    CHalvicImage8 out;
    if (!fnOurs(out))
    {
        std::fprintf(stderr, "%s failed\n", szLabel);
        std::exit(1);
    }
    const double dOurs = BenchReport::TimeMs([&] { fnOurs(out); }, 10);
    const std::vector<double> rgExact = ExactBoxAverage(nLong);
    const double dOursPsnr = Psnr(reinterpret_cast<const uint8_t*>(out.m_pBits), out.m_nbyteSize, rgExact);
    const char* szEqualCase = bSubSample ? "INTER_NEAREST x2 + 2x2 mean" : "INTER_LINEAR";
#ifdef TREVIX_HAVE_OPENCV
    auto fnEqual = [&] { return bSubSample ? OpenCVNearestMean(nLong) : OpenCVLinear(nLong); };
    const cv::Mat equal = fnEqual();
    std::printf("%s: PSNR against the exact box average: ours %.1f dB, opencv %s %.1f dB\n", szLabel, dOursPsnr,
                szEqualCase, Psnr(equal.data, MatBytes(equal), rgExact));
    ReportPeer(szLabel, szEqualCase, "opencv", dOurs, MeanDifference(out, equal.data, MatBytes(equal)),
               bSubSample ? SAME_POINTS_TOLERANCE : SAME_WORK_TOLERANCE,
               [&] { benchmark::DoNotOptimize(fnEqual().data); });
    // Ours is one thread: the peer on one thread too, for the per-thread ratio.
    const int nCvThreads = cv::getNumThreads();
    cv::setNumThreads(1);
    BenchReport::PrintPair(std::string(szLabel) + " vs " + szEqualCase + ", 1 thread", dOurs,
                           BenchReport::TimeMs([&] { benchmark::DoNotOptimize(fnEqual().data); }, 10), "opencv");
    cv::setNumThreads(nCvThreads);
    const cv::Mat area = OpenCVArea(nLong);
    ReportAreaPeer(szLabel, "opencv INTER_AREA", dOurs, dOursPsnr,
                   BenchReport::TimeMs([&] { benchmark::DoNotOptimize(OpenCVArea(nLong).data); }, 10),
                   Psnr(area.data, MatBytes(area), rgExact));
#else
    BenchReport::PrintPair(std::string(szLabel) + " vs " + szEqualCase, dOurs, -1, "opencv");
    ReportAreaPeer(szLabel, "opencv INTER_AREA", dOurs, dOursPsnr, -1, 0);
#endif
#ifdef TREVIX_HAVE_VIPS
    std::vector<uint8_t> rgThumb;
    const double dVipsPsnr = VipsThumbnail(nLong, &rgThumb) ? Psnr(rgThumb.data(), rgThumb.size(), rgExact) : 0;
    ReportAreaPeer(szLabel, "vips thumbnail", dOurs, dOursPsnr,
                   BenchReport::TimeMs([&] { benchmark::DoNotOptimize(VipsThumbnail(nLong, nullptr)); }, 10),
                   dVipsPsnr);
#else
    ReportAreaPeer(szLabel, "vips thumbnail", dOurs, dOursPsnr, -1, 0);
#endif
}
} // namespace

// ---- Image-size resamplers on 16-bit pictures, with the helper pool ----
namespace ImageSizeBench
{
constexpr int BIG_WIDTH = 6000, BIG_HEIGHT = 4000;     // 24 MP
constexpr int SMALL_WIDTH = 3000, SMALL_HEIGHT = 2000; // 6 MP
constexpr int REPEATS = 3;
// Mean colour difference (of 65535) beyond which a peer's output cannot be the same resize.
constexpr double SAME_WORK_LIMIT = 3000.0;

// A photo-like 16-bit picture: waves of many sizes and directions (products of seeded row and column waves), large
// tinted blocks with hard edges, and a little seeded grain; opaque.
std::unique_ptr<CHalvicImage16> MakePhoto()
{
    auto img = std::make_unique<CHalvicImage16>();
    if (!img->Create(BIG_WIDTH, BIG_HEIGHT))
        return nullptr;
    constexpr int WAVES = 8;
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> phase(0, 6.283), unit(0, 1);
    std::vector<std::vector<double>> rows(WAVES * 3), cols(WAVES * 3);
    std::vector<double> amplitude(WAVES);
    for (int k = 0; k < WAVES; k++)
    {
        // Periods from about 1000 pixels down to about 8, amplitude falling with the frequency.
        const double dPeriod = 1000.0 / std::pow(2.0, k * 7.0 / (WAVES - 1));
        amplitude[k] = 9000.0 / (1 + k);
        for (int c = 0; c < 3; c++)
        {
            const double fx = 6.283 / dPeriod * (0.3 + unit(gen)), fy = 6.283 / dPeriod * (0.3 + unit(gen));
            const double px = phase(gen), py = phase(gen);
            rows[k * 3 + c].resize(BIG_HEIGHT);
            cols[k * 3 + c].resize(BIG_WIDTH);
            for (int y = 0; y < BIG_HEIGHT; y++)
                rows[k * 3 + c][y] = std::cos(fy * y + py);
            for (int x = 0; x < BIG_WIDTH; x++)
                cols[k * 3 + c][x] = std::sin(fx * x + px);
        }
    }
    for (int y = 0; y < BIG_HEIGHT; y++)
    {
        CPixel16* row = img->GetBuffer(0, y);
        for (int x = 0; x < BIG_WIDTH; x++)
        {
            const int nBlock = ((x / 700) + (y / 500)) % 3;
            double v[3] = {20000.0 + 9000 * nBlock, 26000.0 + 3000 * x / BIG_WIDTH, 30000.0 - 6000 * nBlock};
            for (int k = 0; k < WAVES; k++)
                for (int c = 0; c < 3; c++)
                    v[c] += amplitude[k] * cols[k * 3 + c][x] * rows[k * 3 + c][y];
            const int nGrain = static_cast<int>(gen() % 601) - 300;
            auto clamp = [](double d) { return static_cast<uint16_t>(d < 0 ? 0 : (d > 65535 ? 65535 : d)); };
            row[x] = CPixel16(clamp(v[0] + nGrain), clamp(v[1] + nGrain), clamp(v[2] + nGrain), 65535);
        }
    }
    return img;
}

// A plain B, G, R, A 16-bit buffer of a peer's result.
struct PLANE
{
    int nWidth = 0, nHeight = 0;
    std::vector<uint16_t> values;
};

PLANE PlaneOf(const CHalvicImage16& img)
{
    PLANE p;
    p.nWidth = static_cast<int>(img.m_nWidth);
    p.nHeight = static_cast<int>(img.m_nHeight);
    const uint16_t* v = reinterpret_cast<const uint16_t*>(img.m_pBits);
    p.values.assign(v, v + 4 * static_cast<size_t>(img.m_nTotalPixel));
    return p;
}

// Mean absolute colour difference (alpha left out), or a huge value when the sizes differ.
double MeanDifference(const PLANE& a, const PLANE& b)
{
    if (a.nWidth != b.nWidth || a.nHeight != b.nHeight || a.values.size() != b.values.size())
        return 1e9;
    double dSum = 0;
    for (size_t i = 0; i < a.values.size(); i++)
        if (i % 4 != 3)
            dSum += std::abs(int(a.values[i]) - int(b.values[i]));
    return dSum / (a.values.size() / 4 * 3);
}

// PSNR of the colour components against the original, peak 65535.
double Psnr(const PLANE& a, const PLANE& original)
{
    if (a.values.size() != original.values.size())
        return 0;
    double dSquares = 0;
    for (size_t i = 0; i < a.values.size(); i++)
        if (i % 4 != 3)
        {
            const double d = double(a.values[i]) - original.values[i];
            dSquares += d * d;
        }
    const double dMse = dSquares / (a.values.size() / 4 * 3);
    return dMse > 0 ? 10 * std::log10(65535.0 * 65535.0 / dMse) : 99;
}

// Mean SSIM of the luma over 8 x 8 windows (Wang et al. 2004 constants for a 16-bit range).
double Ssim(const PLANE& a, const PLANE& original)
{
    if (a.values.size() != original.values.size())
        return 0;
    constexpr int WINDOW = 8;
    const double C1 = std::pow(0.01 * 65535, 2), C2 = std::pow(0.03 * 65535, 2);
    auto luma = [](const PLANE& p, int x, int y) {
        const uint16_t* v = &p.values[(static_cast<size_t>(y) * p.nWidth + x) * 4];
        return 0.114 * v[0] + 0.587 * v[1] + 0.299 * v[2];
    };
    double dTotal = 0;
    int nWindows = 0;
    for (int y0 = 0; y0 + WINDOW <= a.nHeight; y0 += WINDOW)
        for (int x0 = 0; x0 + WINDOW <= a.nWidth; x0 += WINDOW)
        {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int y = y0; y < y0 + WINDOW; y++)
                for (int x = x0; x < x0 + WINDOW; x++)
                {
                    const double u = luma(a, x, y), v = luma(original, x, y);
                    sa += u;
                    sb += v;
                    saa += u * u;
                    sbb += v * v;
                    sab += u * v;
                }
            const double n = WINDOW * WINDOW, ma = sa / n, mb = sb / n;
            const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
            dTotal += ((2 * ma * mb + C1) * (2 * cov + C2)) / ((ma * ma + mb * mb + C1) * (va + vb + C2));
            nWindows++;
        }
    return nWindows ? dTotal / nWindows : 0;
}

// One peer: its name, what it runs, and a function running it (false when it failed) that copies its result out
// only when given a plane, so the timed runs do the resize alone.
struct PEER
{
    const char* szName;
    const char* szWhat;
    std::function<bool(PLANE*)> fnRun;
};

#ifdef TREVIX_HAVE_OPENCV
PEER OpenCVPeer(const CHalvicImage16& src, int w, int h, int nInterpolation, const char* szWhat)
{
    // The destination is kept between runs, as ours is: OpenCV writes into it again without a new allocation.
    auto pDst = std::make_shared<cv::Mat>();
    return {"opencv", szWhat, [&src, w, h, nInterpolation, pDst](PLANE* pOut) {
                const cv::Mat in(static_cast<int>(src.m_nHeight), static_cast<int>(src.m_nWidth), CV_16UC4,
                                 src.m_pBits);
                cv::resize(in, *pDst, cv::Size(w, h), 0, 0, nInterpolation);
                if (pOut)
                {
                    pOut->nWidth = w;
                    pOut->nHeight = h;
                    pOut->values.assign(pDst->ptr<uint16_t>(), pDst->ptr<uint16_t>() + 4 * static_cast<size_t>(w) * h);
                }
                return true;
            }};
}
#endif

#ifdef TREVIX_HAVE_VIPS
// nOperation: 0 reduce (cubic), 1 shrink (box), 2 resize (cubic).
PEER VipsPeer(const CHalvicImage16& src, int w, int h, int nOperation, const char* szWhat)
{
    return {"vips", szWhat, [&src, w, h, nOperation](PLANE* pOut) {
                const double dx = double(src.m_nWidth) / w, dy = double(src.m_nHeight) / h;
                auto fnOp = [=](VipsImage* pIn) -> VipsImage* {
                    VipsImage* pResult = nullptr;
                    int nResult = -1;
                    if (nOperation == 0)
                        nResult = vips_reduce(pIn, &pResult, dx, dy, "kernel", VIPS_KERNEL_CUBIC, nullptr);
                    else if (nOperation == 1)
                        nResult = vips_shrink(pIn, &pResult, dx, dy, nullptr);
                    else
                        nResult = vips_resize(pIn, &pResult, 1 / dx, "vscale", 1 / dy, "kernel", VIPS_KERNEL_CUBIC,
                                              nullptr);
                    if (nResult != 0 && pResult)
                    {
                        g_object_unref(pResult);
                        pResult = nullptr;
                    }
                    return pResult;
                };
                // vips evaluates its pipeline when the result is written to memory, so that is part of the run.
                ImagePeers::SAMPLES samples;
                if (!ImagePeers::VipsRun16(src, fnOp, 8 * static_cast<size_t>(w) * h, pOut ? &samples : nullptr))
                    return false;
                if (pOut)
                {
                    pOut->nWidth = w;
                    pOut->nHeight = h;
                    pOut->values = std::move(samples);
                }
                return true;
            }};
}
#endif

#ifdef TREVIX_HAVE_MAGICK
// ImageMagick's -resize: its default filter choice for the size change.
PEER MagickPeer(const CHalvicImage16& src, int w, int h, const char* szWhat)
{
    return {"imagemagick", szWhat, [&src, w, h](PLANE* pOut) {
                ExceptionInfo* pException = AcquireExceptionInfo();
                Image* pIn = ImagePeers::MagickImageOf(src);
                Image* pResized = pIn ? ResizeImage(pIn, w, h, UndefinedFilter, 1.0, pException) : nullptr;
                DestroyExceptionInfo(pException);
                bool bOk = pResized != nullptr;
                if (pResized && pOut)
                {
                    pOut->nWidth = w;
                    pOut->nHeight = h;
                    bOk = ImagePeers::MagickSamples(pResized, &pOut->values);
                }
                if (pResized)
                    DestroyImage(pResized);
                if (pIn)
                    DestroyImage(pIn);
                return bOk;
            }};
}
#endif

// Times ours and each peer on the same input; prints the pairs, the peers' distance to our result, and with an
// original the PSNR and SSIM of every result against it.
void RunCase(const std::string& szLabel, const std::function<bool(CHalvicImage16&)>& fnOurs,
             const std::vector<PEER>& peers, const char* rgszMissing[], int nMissing, const PLANE* pOriginal)
{
    CHalvicImage16 ours;
    if (!fnOurs(ours))
    {
        std::fprintf(stderr, "%s failed\n", szLabel.c_str());
        std::exit(1);
    }
    const PLANE oursPlane = PlaneOf(ours);
    const double dOurs = BenchReport::TimeMs([&] { fnOurs(ours); benchmark::DoNotOptimize(ours.m_pBits); }, REPEATS);
    if (pOriginal)
        std::printf("%s: ours PSNR %.2f dB  SSIM %.4f\n", szLabel.c_str(), Psnr(oursPlane, *pOriginal),
                    Ssim(oursPlane, *pOriginal));
    for (const PEER& peer : peers)
    {
        PLANE result;
        if (!peer.fnRun(&result))
        {
            std::printf("%s vs %s %s: peer failed\n", szLabel.c_str(), peer.szName, peer.szWhat);
            continue;
        }
        const double dDiff = MeanDifference(oursPlane, result);
        std::printf("%s: mean colour difference to %s %s %.0f of 65535\n", szLabel.c_str(), peer.szName, peer.szWhat,
                    dDiff);
        if (dDiff > SAME_WORK_LIMIT)
        {
            std::fprintf(stderr, "%s: %s did other work\n", szLabel.c_str(), peer.szName);
            std::exit(1);
        }
        if (pOriginal)
            std::printf("%s: %s PSNR %.2f dB  SSIM %.4f\n", szLabel.c_str(), peer.szName, Psnr(result, *pOriginal),
                        Ssim(result, *pOriginal));
        const double dPeer = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(peer.fnRun(nullptr)); }, REPEATS);
        BenchReport::PrintPair(szLabel + " vs " + peer.szName + " " + peer.szWhat, dOurs, dPeer, peer.szName);
    }
    for (int i = 0; i < nMissing; i++)
        BenchReport::PrintPair(szLabel + " vs " + rgszMissing[i], dOurs, -1, rgszMissing[i]);
}

int Run()
{
    auto pPhoto = MakePhoto();
    if (!pPhoto)
        return 1;
    const CHalvicImage16& photo = *pPhoto;
    const PLANE original = PlaneOf(photo);
    CImageSize size;
    CHalvicImage16 reduced;
    if (!size.BicubicResize(&photo, &reduced, SMALL_WIDTH, SMALL_HEIGHT, CImageSize::CUBIC_B, CImageSize::CUBIC_C))
        return 1;

    std::vector<PEER> bicubicPeers, areaPeers, enlargePeers;
    std::vector<const char*> rgszMissing;
#ifdef TREVIX_HAVE_OPENCV
    bicubicPeers.push_back(OpenCVPeer(photo, SMALL_WIDTH, SMALL_HEIGHT, cv::INTER_CUBIC, "INTER_CUBIC"));
    areaPeers.push_back(OpenCVPeer(photo, SMALL_WIDTH, SMALL_HEIGHT, cv::INTER_AREA, "INTER_AREA"));
    enlargePeers.push_back(OpenCVPeer(reduced, BIG_WIDTH, BIG_HEIGHT, cv::INTER_CUBIC, "INTER_CUBIC"));
#else
    rgszMissing.push_back("opencv");
#endif
#ifdef TREVIX_HAVE_VIPS
    bicubicPeers.push_back(VipsPeer(photo, SMALL_WIDTH, SMALL_HEIGHT, 0, "reduce cubic"));
    areaPeers.push_back(VipsPeer(photo, SMALL_WIDTH, SMALL_HEIGHT, 1, "shrink"));
    enlargePeers.push_back(VipsPeer(reduced, BIG_WIDTH, BIG_HEIGHT, 2, "resize cubic"));
#else
    rgszMissing.push_back("vips");
#endif
#ifdef TREVIX_HAVE_MAGICK
    bicubicPeers.push_back(MagickPeer(photo, SMALL_WIDTH, SMALL_HEIGHT, "-resize"));
    areaPeers.push_back(MagickPeer(photo, SMALL_WIDTH, SMALL_HEIGHT, "-resize"));
    enlargePeers.push_back(MagickPeer(reduced, BIG_WIDTH, BIG_HEIGHT, "-resize"));
#else
    rgszMissing.push_back("imagemagick");
#endif
    const int nMissing = static_cast<int>(rgszMissing.size());
    RunCase("BicubicResize 24MP -> 6MP 16-bit",
            [&](CHalvicImage16& out) {
                return size.BicubicResize(&photo, &out, SMALL_WIDTH, SMALL_HEIGHT, CImageSize::CUBIC_B,
                                          CImageSize::CUBIC_C);
            },
            bicubicPeers, rgszMissing.data(), nMissing, nullptr);
    RunCase("AverageScaleDown 24MP -> 6MP 16-bit",
            [&](CHalvicImage16& out) { return size.AverageScaleDown(&photo, &out, SMALL_WIDTH, SMALL_HEIGHT); },
            areaPeers, rgszMissing.data(), nMissing, nullptr);
    RunCase("BicubicResize 6MP -> 24MP 16-bit",
            [&](CHalvicImage16& out) {
                return size.BicubicResize(&reduced, &out, BIG_WIDTH, BIG_HEIGHT, CImageSize::CUBIC_B,
                                          CImageSize::CUBIC_C);
            },
            enlargePeers, rgszMissing.data(), nMissing, &original);
    return 0;
}
} // namespace ImageSizeBench

int main(int argc, char** argv)
{
    PeerSession::CPeerSession peers(&argc, &argv);
    if (!peers.IsReady())
        return 1;
    BenchMain::RunCasesThenSummary(argc, argv, [] {
        Compare("FastSubSampleResize n=2 24MP->512", SUBSAMPLE_LONG_SIDE, OursSubSample, /*bSubSample=*/true);
        Compare("FastThumbShrink 24MP->256", THUMB_LONG_SIDE, OursThumb, /*bSubSample=*/false);
    });
    return BenchMain::RunOnHelperPool(argc, argv, ImageSizeBench::Run);
}
