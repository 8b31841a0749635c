// Inpainting on a 12 MP corpus photo whose holes we cut ourselves, so the photo itself is the ground truth: five
// 200 x 200 holes, one 15-pixel-wide stroke 2000 pixels long and one 200 x 200 hole on the left edge, all in one
// mask. Ours fills the 16-bit working image twice, with the smart extension's block side 32 and with the one smart
// erase would take (DecideBestRadius of the mask); the peers fill the same 8-bit sRGB photo with the same mask in the same run: the exemplar-based
// xphoto inpaint (FSR_FAST, SHIFTMAP) and G'MIC inpaint_patch, and for reference OpenCV's two diffusion methods
// (Telea, Navier-Stokes). Reported: time, and PSNR (RGB) and SSIM (luma, 8 x 8 windows inside the hole) against the
// photo inside each kind of hole.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Inpaint/ImageInpainting.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>
#if __has_include(<opencv2/xphoto.hpp>)
#include <opencv2/xphoto.hpp>
#define TREVIX_HAVE_XPHOTO 1
#endif
#endif

#ifdef TREVIX_HAVE_GMIC
#include "Bench/Common/BenchProcess.h"

#include <gmic.h>
#endif

namespace
{
const char* const PHOTO = "exif/digicam_corpus/Apple_iPhone_13_Pro_IMG_8568.JPG"; // 4032 x 3024
constexpr int HOLE_SIDE = 200;
constexpr int STROKE_WIDTH = 15;
constexpr int STROKE_LENGTH = 2000;
// Peers slower than this are timed once; quicker runs take the best of three.
constexpr double SLOW_RUN_MS = 3000;
// The block side of the headline run: the smart extension's.
constexpr int OURS_BLOCK_SIZE = 32;
// Longest G'MIC run waited for.
constexpr double GMIC_LIMIT_MS = 180000;
// Diffusion radius of OpenCV's inpaint, its documented usual value.
constexpr double DIFFUSION_RADIUS = 3;

enum REGION : uint8_t
{
    REGION_NONE = 0,
    REGION_LARGE = 1,
    REGION_STROKE = 2,
    REGION_BORDER = 3,
};
const char* const REGION_NAMES[] = {"", "large holes", "stroke", "border hole"};

// The holes, by kind: where each pixel belongs (REGION_...), the photo's W x H.
std::vector<uint8_t> MakeRegions(int W, int H)
{
    std::vector<uint8_t> rg(static_cast<size_t>(W) * H, REGION_NONE);
    auto box = [&](int x0, int y0, int w, int h, REGION r) {
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++)
                rg[static_cast<size_t>(y) * W + x] = r;
    };
    // Five large holes spread over the picture, away from each other and from the stroke.
    const int rgLarge[5][2] = {{W / 8, H / 8}, {W / 2 - 100, H / 6}, {3 * W / 4, H / 8},
                               {W / 4, 2 * H / 3}, {2 * W / 3, 2 * H / 3}};
    for (const auto& p : rgLarge)
        box(p[0], p[1], HOLE_SIDE, HOLE_SIDE, REGION_LARGE);
    // A gentle wave across the middle, 2000 pixels from left to right.
    const int x0 = (W - STROKE_LENGTH) / 2;
    for (int i = 0; i < STROKE_LENGTH; i++)
    {
        const int yc = H / 2 + static_cast<int>(60 * std::sin(i * 0.004));
        box(x0 + i, yc - STROKE_WIDTH / 2, 1, STROKE_WIDTH, REGION_STROKE);
    }
    box(0, H / 3, HOLE_SIDE, HOLE_SIDE, REGION_BORDER);
    return rg;
}

struct SCORE
{
    double rgPsnr[4] = {};
    double rgSsim[4] = {};
};

// PSNR of R, G, B over each kind of hole, and the mean SSIM of the luma over the 8 x 8 windows (every 4 pixels)
// that lie wholly in a hole of that kind.
SCORE Score(const CHalvicImage8& out, const CHalvicImage8& truth, const std::vector<uint8_t>& rgRegion)
{
    SCORE score;
    const int W = static_cast<int>(truth.m_nWidth), H = static_cast<int>(truth.m_nHeight);
    double rgSq[4] = {};
    int64_t rgN[4] = {};
    for (size_t i = 0; i < rgRegion.size(); i++)
        if (const uint8_t r = rgRegion[i])
        {
            const CPixel8 a = out.m_pBits[i], b = truth.m_pBits[i];
            for (int d : {a.r - b.r, a.g - b.g, a.b - b.b})
                rgSq[r] += double(d) * d;
            rgN[r] += 3;
        }
    auto luma = [](const CPixel8& p) { return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b; };
    const double C1 = 6.5025, C2 = 58.5225; // (0.01 * 255)^2, (0.03 * 255)^2
    double rgSsimSum[4] = {};
    int64_t rgWindows[4] = {};
    for (int y = 0; y + 8 <= H; y += 4)
        for (int x = 0; x + 8 <= W; x += 4)
        {
            const uint8_t r = rgRegion[static_cast<size_t>(y) * W + x];
            if (r == REGION_NONE)
                continue;
            bool bInside = true;
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int j = 0; j < 8 && bInside; j++)
                for (int i = 0; i < 8; i++)
                {
                    const size_t k = static_cast<size_t>(y + j) * W + x + i;
                    if (rgRegion[k] != r)
                    {
                        bInside = false;
                        break;
                    }
                    const double a = luma(out.m_pBits[k]), b = luma(truth.m_pBits[k]);
                    sa += a;
                    sb += b;
                    saa += a * a;
                    sbb += b * b;
                    sab += a * b;
                }
            if (!bInside)
                continue;
            const double n = 64, ma = sa / n, mb = sb / n;
            const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
            rgSsimSum[r] += ((2 * ma * mb + C1) * (2 * cov + C2)) / ((ma * ma + mb * mb + C1) * (va + vb + C2));
            rgWindows[r]++;
        }
    for (int r = 1; r < 4; r++)
    {
        score.rgPsnr[r] = rgN[r] && rgSq[r] > 0 ? 10 * std::log10(255.0 * 255.0 / (rgSq[r] / rgN[r])) : 99;
        score.rgSsim[r] = rgWindows[r] ? rgSsimSum[r] / rgWindows[r] : 0;
    }
    return score;
}

// Milliseconds of one run of fn, or the best of three when a run is quick.
double TimeRun(const std::function<void()>& fn)
{
    auto t0 = std::chrono::steady_clock::now();
    fn();
    const double dFirst = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return dFirst > SLOW_RUN_MS ? dFirst : std::min(dFirst, BenchReport::TimeMs(fn, 2));
}

struct RESULT
{
    std::string szName;
    bool bExemplar = false;
    double dMs = -1; // -1: missing
    SCORE score;
    bool bStopped = false; // stopped at its time limit, without a result
};

void PrintResult(const RESULT& res)
{
    if (res.dMs < 0)
    {
        std::printf("  %-22s peer missing\n", res.szName.c_str());
        return;
    }
    if (res.bStopped)
    {
        std::printf("  %-22s stopped after %.0f ms without a result\n", res.szName.c_str(), res.dMs);
        return;
    }
    std::printf("  %-22s %9.1f ms", res.szName.c_str(), res.dMs);
    for (int r = 1; r < 4; r++)
        std::printf("  %s %5.2f dB %.3f", REGION_NAMES[r], res.score.rgPsnr[r], res.score.rgSsim[r]);
    std::printf("\n");
    std::fflush(stdout);
}

// Ours on the photo in the 16-bit working space with the holes blacked out, the result back in 8-bit sRGB, with
// block side nBlockSize (0: DecideBestRadius of the mask, as smart erase takes it); the side used is returned.
int RunOurs(const CHalvicImage8& photo, const std::vector<uint8_t>& rgRegion, int nBlockSize,
            std::vector<RESULT>& rgResults)
{
    const int W = static_cast<int>(photo.m_nWidth), H = static_cast<int>(photo.m_nHeight);
    CHalvicImage8 holed;
    holed.DuplicateFrom(&photo);
    CChannel8 mask;
    mask.Create(W, H);
    for (size_t i = 0; i < rgRegion.size(); i++)
    {
        mask.m_pBits[i] = rgRegion[i] != REGION_NONE ? 255 : 0;
        if (rgRegion[i] != REGION_NONE)
            holed.m_pBits[i] = CPixel8(0, 0, 0, 255);
    }
    CHalvicImage16 src, dst;
    src.From8Bit(&holed, COLOR_SPACE_SRGB);
    // Callers hand in a destination of the picture's size (the repair tool its layer copy).
    dst.Create(W, H);
    CImageInpainting alg;
    INPAINT_PARAM param;
    param.pMask = &mask;
    param.nBlockSize = nBlockSize > 0 ? nBlockSize : alg.DecideBestRadius(&mask);
    alg.m_pSrcImage = &src;
    alg.m_pDstImage = &dst;
    alg.m_pParam = &param;
    bool bOk = true;
    RESULT res;
    res.szName = "ours B=" + std::to_string(param.nBlockSize);
    res.bExemplar = true;
    res.dMs = TimeRun([&] {
        bOk = alg.DoAlgorithm() && bOk;
        benchmark::DoNotOptimize(dst.m_pBits);
    });
    if (!bOk)
        std::printf("  ours failed\n");
    CHalvicImage8 out;
    dst.To8Bit(&out, COLOR_SPACE_SRGB);
    res.score = Score(out, photo, rgRegion);
    // The check that ours did the whole work and nothing else: no pixel outside the holes moved by more than the
    // 8 <-> 16-bit round trip.
    int nMoved = 0;
    for (size_t i = 0; i < rgRegion.size(); i++)
        if (rgRegion[i] == REGION_NONE)
        {
            const CPixel8 a = out.m_pBits[i], b = photo.m_pBits[i];
            nMoved += std::abs(a.r - b.r) > 1 || std::abs(a.g - b.g) > 1 || std::abs(a.b - b.b) > 1;
        }
    if (nMoved != 0)
        std::printf("  check failed: %d pixels outside the holes differ from the photo by more than 1\n", nMoved);
    rgResults.push_back(res);
    PrintResult(res);
    return param.nBlockSize;
}

#ifdef TREVIX_HAVE_OPENCV
// The photo as OpenCV's 8-bit BGR (our pixels are B, G, R, A in memory).
cv::Mat ToBgr(const CHalvicImage8& img)
{
    cv::Mat bgra(static_cast<int>(img.m_nHeight), static_cast<int>(img.m_nWidth), CV_8UC4, img.m_pBits), bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

void FromBgr(const cv::Mat& bgr, CHalvicImage8& img)
{
    img.Create(bgr.cols, bgr.rows);
    for (int y = 0; y < bgr.rows; y++)
        for (int x = 0; x < bgr.cols; x++)
        {
            const cv::Vec3b v = bgr.at<cv::Vec3b>(y, x);
            *img.GetBuffer(x, y) = CPixel8(v[2], v[1], v[0], 255);
        }
}

RESULT RunOpenCv(const char* pszName, bool bExemplar, const CHalvicImage8& photo, const std::vector<uint8_t>& rgRegion,
                 const std::function<void(const cv::Mat&, const cv::Mat&, cv::Mat&)>& fill, bool bMaskMarksKnown)
{
    RESULT res;
    res.szName = pszName;
    res.bExemplar = bExemplar;
    const int W = static_cast<int>(photo.m_nWidth), H = static_cast<int>(photo.m_nHeight);
    // The output is sized beforehand, as our destination is: both sides then write into memory they already hold.
    cv::Mat src = ToBgr(photo), mask(H, W, CV_8UC1), dst(H, W, CV_8UC3);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            const bool bHole = rgRegion[static_cast<size_t>(y) * W + x] != REGION_NONE;
            mask.at<uint8_t>(y, x) = (bHole != bMaskMarksKnown) ? 255 : 0;
            if (bHole)
                src.at<cv::Vec3b>(y, x) = cv::Vec3b(0, 0, 0); // the hole holds nothing of the truth
        }
    try
    {
        res.dMs = TimeRun([&] { fill(src, mask, dst); benchmark::DoNotOptimize(dst.data); });
    }
    catch (const cv::Exception& e)
    {
        std::printf("  %s failed: %s\n", pszName, e.what());
        return RESULT{pszName, bExemplar, -1, {}};
    }
    CHalvicImage8 out;
    FromBgr(dst, out);
    res.score = Score(out, photo, rgRegion);
    return res;
}
#endif

#ifdef TREVIX_HAVE_GMIC
RESULT RunGmic(const CHalvicImage8& photo, const std::vector<uint8_t>& rgRegion)
{
    RESULT res;
    res.szName = "gmic inpaint patch";
    res.bExemplar = true;
    const unsigned W = photo.m_nWidth, H = photo.m_nHeight;
    const size_t nPlane = static_cast<size_t>(W) * H;
    gmic_list<float> images;
    gmic_list<char> names;
    // G'MIC's planar float images are filled before the clock starts; it fills them in place, so it runs once.
    images.assign(2);
    images[0].assign(W, H, 1, 3);
    images[1].assign(W, H, 1, 1);
    for (size_t i = 0; i < nPlane; i++)
    {
        const bool bHole = rgRegion[i] != REGION_NONE;
        const CPixel8 p = photo.m_pBits[i];
        images[0]._data[i] = bHole ? 0.f : p.r;
        images[0]._data[nPlane + i] = bHole ? 0.f : p.g;
        images[0]._data[2 * nPlane + i] = bHole ? 0.f : p.b;
        images[1]._data[i] = bHole ? 1.f : 0.f;
    }
    // G'MIC's patch inpainting does not look at its abort flag, so it runs in a child process that is killed after
    // GMIC_LIMIT_MS; the peer is then reported as slower than the limit. The child hands back its time and pixels.
    CHalvicImage8 out;
    out.Create(W, H);
    const BenchProcess::CHILD_TIMING timing = BenchProcess::TimeInChild(
        [&](void* pShared) {
            const auto t0 = std::chrono::steady_clock::now();
            try
            {
                // inpaint with a patch size selects G'MIC's patch-based (exemplar) method; other settings are its
                // defaults.
                gmic("inpaint[0] [1],7 rm[1]", images, names, nullptr, true);
            }
            catch (const gmic_exception& e)
            {
                std::printf("  gmic failed: %s\n", e.what());
                std::fflush(stdout);
                return -1.0;
            }
            const double dMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            auto* pPixels = static_cast<CPixel8*>(pShared);
            auto clamp = [](float v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v + 0.5f)); };
            for (size_t i = 0; i < nPlane; i++)
                pPixels[i] = CPixel8(clamp(images[0]._data[i]), clamp(images[0]._data[nPlane + i]),
                                     clamp(images[0]._data[2 * nPlane + i]), 255);
            return dMs;
        },
        nPlane * sizeof(CPixel8), out.m_pBits, GMIC_LIMIT_MS);
    res.dMs = timing.dMs;                                                   // -1 when it failed: missing
    res.bStopped = timing.nResult == BenchProcess::CHILD_RESULT::TIMED_OUT; // the limit as its time, and no score
    if (timing.nResult != BenchProcess::CHILD_RESULT::FINISHED)
        return res;
    res.score = Score(out, photo, rgRegion);
    return res;
}
#endif

int Run()
{
    CHalvicImage8 photo;
    if (!BenchCorpus::LoadPhoto("InpaintBench", PHOTO, &photo))
        return 0;
    const int W = static_cast<int>(photo.m_nWidth), H = static_cast<int>(photo.m_nHeight);
    const std::vector<uint8_t> rgRegion = MakeRegions(W, H);
    int64_t nHole = 0;
    for (uint8_t r : rgRegion)
        nHole += r != REGION_NONE;
    std::printf("Inpainting %dx%d (%s), %lld hole pixels: 5 holes of %d x %d, a %d px stroke %d px long, a %d x %d "
                "hole on the left edge\n",
                W, H, PHOTO, static_cast<long long>(nHole), HOLE_SIDE, HOLE_SIDE, STROKE_WIDTH, STROKE_LENGTH,
                HOLE_SIDE, HOLE_SIDE);

    // Ours at the smart extension's block side and at the one smart erase would pick for this mask.
    std::vector<RESULT> rgResults;
    RunOurs(photo, rgRegion, OURS_BLOCK_SIZE, rgResults);
    const int nDecided = RunOurs(photo, rgRegion, 0, rgResults);
    std::printf("  (the second is DecideBestRadius's side for this mask, %d)\n", nDecided);

#ifdef TREVIX_HAVE_OPENCV
#ifdef TREVIX_HAVE_XPHOTO
    rgResults.push_back(RunOpenCv(
        "xphoto FSR_FAST", true, photo, rgRegion,
        [](const cv::Mat& s, const cv::Mat& m, cv::Mat& d) { cv::xphoto::inpaint(s, m, d, cv::xphoto::INPAINT_FSR_FAST); },
        /*bMaskMarksKnown=*/true));
    PrintResult(rgResults.back());
    rgResults.push_back(RunOpenCv(
        "xphoto SHIFTMAP", true, photo, rgRegion,
        [](const cv::Mat& s, const cv::Mat& m, cv::Mat& d) { cv::xphoto::inpaint(s, m, d, cv::xphoto::INPAINT_SHIFTMAP); },
        /*bMaskMarksKnown=*/true));
    PrintResult(rgResults.back());
#else
    rgResults.push_back(RESULT{"xphoto", true, -1, {}});
    PrintResult(rgResults.back());
#endif
#else
    rgResults.push_back(RESULT{"xphoto", true, -1, {}});
    PrintResult(rgResults.back());
#endif
#ifdef TREVIX_HAVE_GMIC
    rgResults.push_back(RunGmic(photo, rgRegion));
#else
    rgResults.push_back(RESULT{"gmic inpaint patch", true, -1, {}});
#endif
    PrintResult(rgResults.back());
#ifdef TREVIX_HAVE_OPENCV
    rgResults.push_back(RunOpenCv(
        "opencv Telea (ref)", false, photo, rgRegion,
        [](const cv::Mat& s, const cv::Mat& m, cv::Mat& d) { cv::inpaint(s, m, d, DIFFUSION_RADIUS, cv::INPAINT_TELEA); },
        /*bMaskMarksKnown=*/false));
    PrintResult(rgResults.back());
    rgResults.push_back(RunOpenCv(
        "opencv NS (ref)", false, photo, rgRegion,
        [](const cv::Mat& s, const cv::Mat& m, cv::Mat& d) { cv::inpaint(s, m, d, DIFFUSION_RADIUS, cv::INPAINT_NS); },
        /*bMaskMarksKnown=*/false));
    PrintResult(rgResults.back());
#endif

    // The goal: faster than the fastest exemplar-based peer, and within 0.5 dB of the best one on the large holes.
    const RESULT* pFastest = nullptr;
    const RESULT* pBest = nullptr;
    for (const RESULT& r : rgResults)
    {
        if (!r.bExemplar || r.dMs < 0 || r.szName.rfind("ours", 0) == 0)
            continue;
        if (!pFastest || r.dMs < pFastest->dMs)
            pFastest = &r;
        if (!r.bStopped && (!pBest || r.score.rgPsnr[REGION_LARGE] > pBest->score.rgPsnr[REGION_LARGE]))
            pBest = &r;
    }
    for (const RESULT& ours : rgResults)
    {
        if (ours.szName.rfind("ours", 0) != 0)
            continue;
        const std::string szLabel = "Inpaint 12MP " + ours.szName;
        BenchReport::PrintPair(szLabel, ours.dMs, pFastest ? pFastest->dMs : -1,
                               pFastest ? pFastest->szName : std::string("exemplar peer"));
        if (pBest)
            std::printf("%-40s large holes ours %.2f dB, best exemplar peer %s %.2f dB, difference %+.2f dB\n", "",
                        ours.score.rgPsnr[REGION_LARGE], pBest->szName.c_str(), pBest->score.rgPsnr[REGION_LARGE],
                        ours.score.rgPsnr[REGION_LARGE] - pBest->score.rgPsnr[REGION_LARGE]);
    }
    std::printf("peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1048576.0);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, Run);
}
