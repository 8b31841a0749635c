// The effects on a 12 MP corpus photo, each in the same run as its peers: the adaptive threshold beside OpenCV
// adaptiveThreshold; error diffusion beside ImageMagick's Floyd-Steinberg monochrome dither and the 4 x 4 halftone
// beside its h4x4o ordered dither (times, and the PSNR of a Gaussian low-pass, sigma 1.5, of each black-and-white
// result against the grey photo, in 8-bit sRGB levels); purple-fringe channel scaling on the photo with a lateral
// colour error made here (red magnified by 0.2 %, blue reduced by 0.2 % about the centre) beside OpenCV remap with
// the exact inverse (times, RMS error against the photo); the pencil sketch beside OpenCV pencilSketch and G'MIC
// pencilbw (times); the old-photo effect beside ImageMagick -sepia-tone 80% -vignette (times). Ours runs on the
// helper pool; OpenCV on 8 threads; ImageMagick with its own OpenMP threads; G'MIC in a child process stopped at a
// time limit.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/ImageScore.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Filters/Effects/AddSomething.h"
#include "Src/Algorithm/Filters/Effects/SketchSim.h"
#include "Src/Algorithm/Filters/Effects/Threshold.h"
#include "Src/Algorithm/Filters/Repair/PurpleFringe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#endif
#ifdef TREVIX_HAVE_MAGICK
#include <magick/MagickCore.h>
#endif
#ifdef TREVIX_HAVE_GMIC
#include <gmic.h>
#endif

namespace
{
const char* const PHOTO = "exif/digicam_corpus/Apple_iPhone_13_Pro_IMG_8568.JPG"; // 4032 x 3024
constexpr int PEER_THREADS = 8;
// The low-pass that stands for the eye looking at a black-and-white result from a distance.
constexpr double LOW_PASS_SIGMA = 1.5;
// The lateral colour error made for the fringe case: red magnified, blue reduced about the centre.
constexpr double RED_MAGNIFY = 1.002;
constexpr double BLUE_MAGNIFY = 0.998;
// Longest G'MIC run waited for.
constexpr double PEER_LIMIT_MS = 120000;

// The 8-bit grey of a 16-bit picture: sRGB-encoded (3R + 6G + B) / 10, opaque.
void Grey8(const CHalvicImage16& src, CHalvicImage8& out)
{
    out.Create(src.m_nWidth, src.m_nHeight);
    for (uint32_t i = 0; i < src.m_nTotalPixel; i++)
    {
        const uint8_t v = g_sRGBTab[src.m_pBits[i].GetGray2()];
        out.m_pBits[i] = CPixel8(v, v, v, 255);
    }
}

// PSNR of the low-passed black-and-white picture against the grey photo, the low-pass taken on the 8-bit sRGB
// levels (as a screen dither is usually judged) or in linear light (as the eye averages printed dots).
double LowPassPsnr(const CHalvicImage8& bw, const CHalvicImage8& grey, bool bLinear)
{
    CHalvicImage8 blurred;
    CGaussBlur blur;
    if (!bLinear)
    {
        if (!blur.GaussBlur8(&bw, &blurred, LOW_PASS_SIGMA))
            return 0;
    }
    else
    {
        CHalvicImage16 light, lightBlurred;
        light.Create(bw.m_nWidth, bw.m_nHeight);
        for (uint32_t i = 0; i < bw.m_nTotalPixel; i++)
        {
            const uint16_t v = g_sRGB[bw.m_pBits[i].g];
            light.m_pBits[i] = CPixel16(v, v, v);
        }
        if (!blur.GaussBlur(&light, &lightBlurred, LOW_PASS_SIGMA))
            return 0;
        blurred.Create(bw.m_nWidth, bw.m_nHeight);
        for (uint32_t i = 0; i < bw.m_nTotalPixel; i++)
        {
            const uint8_t v = g_sRGBTab[lightBlurred.m_pBits[i].g];
            blurred.m_pBits[i] = CPixel8(v, v, v, 255);
        }
    }
    for (uint32_t i = 0; i < blurred.m_nTotalPixel; i++)
        blurred.m_pBits[i].a = 255;
    return ImageScore::Psnr(blurred, grey);
}

void PrintLowPass(const char* pszName, double dMs, const CHalvicImage8* pBw, const CHalvicImage8& grey)
{
    if (dMs < 0 || pBw == nullptr || pBw->m_pBits == nullptr)
    {
        std::printf("  %-40s peer missing\n", pszName);
        return;
    }
    std::printf("  %-40s %9.1f ms  low-pass PSNR %.2f dB (sRGB levels), %.2f dB (linear light)\n", pszName, dMs,
                LowPassPsnr(*pBw, grey, false), LowPassPsnr(*pBw, grey, true));
    std::fflush(stdout);
}

// RMS difference over R, G, B of two 8-bit pictures.
double Rms(const CHalvicImage8& a, const CHalvicImage8& b)
{
    double dSum = 0;
    for (uint32_t i = 0; i < a.m_nTotalPixel; i++)
    {
        const CPixel8 p = a.m_pBits[i], q = b.m_pBits[i];
        for (int d : {p.r - q.r, p.g - q.g, p.b - q.b})
            dSum += double(d) * d;
    }
    return std::sqrt(dSum / (3.0 * a.m_nTotalPixel));
}

// The photo with lateral colour error: red and blue sampled bilinearly at the inversely scaled place.
void MakeLateralError(const CHalvicImage16& photo, CHalvicImage16& out)
{
    out.DuplicateFrom(&photo);
    const int W = static_cast<int>(photo.m_nWidth), H = static_cast<int>(photo.m_nHeight);
    const double cx = W / 2.0, cy = H / 2.0;
    auto sample = [&](double X, double Y, int c) {
        X = std::clamp(X, 0.0, W - 1.0);
        Y = std::clamp(Y, 0.0, H - 1.0);
        const int x0 = std::min(static_cast<int>(X), W - 2), y0 = std::min(static_cast<int>(Y), H - 2);
        const double fx = X - x0, fy = Y - y0;
        auto at = [&](int x, int y) { return double(reinterpret_cast<const uint16_t*>(photo.GetBuffer(x, y))[c]); };
        return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
               (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
    };
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            CPixel16& p = *out.GetBuffer(x, y);
            p.r = static_cast<uint16_t>(sample(cx + (x - cx) / RED_MAGNIFY, cy + (y - cy) / RED_MAGNIFY, 2) + 0.5);
            p.b = static_cast<uint16_t>(sample(cx + (x - cx) / BLUE_MAGNIFY, cy + (y - cy) / BLUE_MAGNIFY, 0) + 0.5);
        }
}

void PrintScore(const char* pszName, double dMs, const char* pszScore, double dScore)
{
    if (dMs < 0)
        std::printf("  %-34s peer missing\n", pszName);
    else
        std::printf("  %-34s %9.1f ms  %s %.2f\n", pszName, dMs, pszScore, dScore);
    std::fflush(stdout);
}

#ifdef TREVIX_HAVE_OPENCV
cv::Mat GreyMat(const CHalvicImage8& grey)
{
    cv::Mat bgra(static_cast<int>(grey.m_nHeight), static_cast<int>(grey.m_nWidth), CV_8UC4, grey.m_pBits), g;
    cv::cvtColor(bgra, g, cv::COLOR_BGRA2GRAY);
    return g;
}
#endif

#ifdef TREVIX_HAVE_MAGICK
// ImageMagick on the grey photo: fnOp turns a fresh image (made inside the timing, since its operations work in
// place) into the result, which is read back as grey levels into pOut when given.
template <class F>
double MagickRun(const CHalvicImage8& grey, F fnOp, CHalvicImage8* pOut)
{
    auto once = [&](CHalvicImage8* pResult) {
        ExceptionInfo* pException = AcquireExceptionInfo();
        Image* pImage = ImagePeers::MagickImageOf(grey);
        Image* pResult8 = pImage != nullptr ? fnOp(pImage, pException) : nullptr;
        if (pResult8 != nullptr && pResult != nullptr)
            ImagePeers::MagickPixels(pResult8, pResult);
        if (pResult8 != nullptr && pResult8 != pImage)
            DestroyImage(pResult8);
        if (pImage != nullptr)
            DestroyImage(pImage);
        DestroyExceptionInfo(pException);
    };
    // Its dithers take seconds on 12 MP: one warm-up and one timed run.
    return BenchReport::TimeMs([&] { once(pOut); }, 1);
}
#endif

void ThresholdCases(CHalvicImage16& photo, const CHalvicImage8& grey)
{
    std::printf("Black and white on %ux%u (%s)\n", photo.m_nWidth, photo.m_nHeight, PHOTO);
    for (int32_t nMethod : {CThreshold::METHOD_ADAPTIVE, CThreshold::METHOD_DIFFUSE, CThreshold::METHOD_HALFTONE})
    {
        CThreshold::_PARAM_ param;
        param.m_nMethod = nMethod;
        param.m_nThreshold = 50;
        CHalvicImage16 dst;
        CHalvicImage8 out;
        auto run = [&] {
            CThreshold alg;
            BenchMain::RunAlgorithm(alg, &photo, &dst, &param);
        };
        const double dMs = BenchReport::TimeMs(run);
        dst.To8Bit(&out, COLOR_SPACE_SRGB);
        const char* pszName = nMethod == CThreshold::METHOD_ADAPTIVE  ? "ours adaptive"
                              : nMethod == CThreshold::METHOD_DIFFUSE ? "ours error diffusion"
                                                                      : "ours halftone";
        PrintLowPass(pszName, dMs, &out, grey);
        double dPeerMs = -1;
        CHalvicImage8 peer;
        std::string szPeer;
        if (nMethod == CThreshold::METHOD_ADAPTIVE)
        {
            szPeer = "opencv adaptiveThreshold";
#ifdef TREVIX_HAVE_OPENCV
            const cv::Mat g = GreyMat(grey);
            cv::Mat result;
            // A mean over a window of about the same reach as ours (a 100-pixel working copy of the long side, so
            // one working pixel is 40 photo pixels).
            dPeerMs = BenchReport::TimeMs([&] {
                cv::adaptiveThreshold(g, result, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 81, 0);
            });
            peer.Create(grey.m_nWidth, grey.m_nHeight);
            for (uint32_t i = 0; i < peer.m_nTotalPixel; i++)
            {
                const uint8_t v = result.data[i];
                peer.m_pBits[i] = CPixel8(v, v, v, 255);
            }
#endif
        }
        else
        {
            szPeer = nMethod == CThreshold::METHOD_DIFFUSE ? "imagemagick FloydSteinberg -monochrome"
                                                           : "imagemagick -ordered-dither h4x4o";
#ifdef TREVIX_HAVE_MAGICK
            if (nMethod == CThreshold::METHOD_DIFFUSE)
                dPeerMs = MagickRun(
                    grey,
                    [](Image* pImage, ExceptionInfo*) -> Image* {
                        QuantizeInfo* pInfo = AcquireQuantizeInfo(nullptr);
                        pInfo->number_colors = 2;
                        pInfo->colorspace = GRAYColorspace;
                        pInfo->dither = MagickTrue;
                        pInfo->dither_method = FloydSteinbergDitherMethod;
                        const bool bOk = QuantizeImage(pInfo, pImage) == MagickTrue;
                        DestroyQuantizeInfo(pInfo);
                        return bOk ? pImage : nullptr;
                    },
                    &peer);
            else
                dPeerMs = MagickRun(
                    grey,
                    [](Image* pImage, ExceptionInfo* pException) -> Image* {
                        return OrderedPosterizeImage(pImage, "h4x4o", pException) == MagickTrue ? pImage : nullptr;
                    },
                    &peer);
#endif
        }
        PrintLowPass(szPeer.c_str(), dPeerMs, &peer, grey);
        BenchReport::PrintPair(std::string(pszName) + " 12MP", dMs, dPeerMs, szPeer);
    }
}

void FringeCase(CHalvicImage16& photo)
{
    CHalvicImage16 shifted;
    MakeLateralError(photo, shifted);
    CHalvicImage8 photo8, shifted8;
    photo.To8Bit(&photo8, COLOR_SPACE_SRGB);
    shifted.To8Bit(&shifted8, COLOR_SPACE_SRGB);
    std::printf("Lateral colour error (red x%.3f, blue x%.3f): RMS %.3f against the photo\n", RED_MAGNIFY,
                BLUE_MAGNIFY, Rms(shifted8, photo8));
    // Our radial model moves a pixel by kR / 10000 x r^1.6 diagonals (r in diagonals from the centre), a plain
    // magnification by a share of r: the scale that best undoes it is found by a sweep (red out, blue in by the
    // same amount), then timed.
    int nBestR = 0, nBestB = 0;
    double dBest = 1e300;
    for (int k = 10; k <= 70; k += 10)
    {
        CPurpleFringe::_PARAM_ param;
        param.m_nMethod = 1;
        param.m_nRedScale = k;
        param.m_nBlueScale = -k;
        CHalvicImage16 dst;
        CHalvicImage8 out;
        CPurpleFringe alg;
        BenchMain::RunAlgorithm(alg, &shifted, &dst, &param);
        dst.To8Bit(&out, COLOR_SPACE_SRGB);
        const double d = Rms(out, photo8);
        if (d < dBest)
            dBest = d, nBestR = k, nBestB = -k;
    }
    CPurpleFringe::_PARAM_ param;
    param.m_nMethod = 1;
    param.m_nRedScale = nBestR;
    param.m_nBlueScale = nBestB;
    CHalvicImage16 dst;
    const double dMs = BenchReport::TimeMs([&] {
        CPurpleFringe alg;
        BenchMain::RunAlgorithm(alg, &shifted, &dst, &param);
    });
    char sz[96];
    std::snprintf(sz, sizeof(sz), "ours channel scaling kR %d kB %d", nBestR, nBestB);
    PrintScore(sz, dMs, "RMS", dBest);
    double dPeerMs = -1, dPeerRms = 0;
#ifdef TREVIX_HAVE_OPENCV
    {
        const int W = static_cast<int>(photo.m_nWidth), H = static_cast<int>(photo.m_nHeight);
        cv::Mat bgra(H, W, CV_8UC4, shifted8.m_pBits);
        cv::Mat mapRx(H, W, CV_32F), mapRy(H, W, CV_32F), mapBx(H, W, CV_32F), mapBy(H, W, CV_32F);
        const double cx = W / 2.0, cy = H / 2.0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
            {
                mapRx.at<float>(y, x) = static_cast<float>(cx + (x - cx) * RED_MAGNIFY);
                mapRy.at<float>(y, x) = static_cast<float>(cy + (y - cy) * RED_MAGNIFY);
                mapBx.at<float>(y, x) = static_cast<float>(cx + (x - cx) * BLUE_MAGNIFY);
                mapBy.at<float>(y, x) = static_cast<float>(cy + (y - cy) * BLUE_MAGNIFY);
            }
        cv::Mat result;
        auto run = [&] {
            std::vector<cv::Mat> planes;
            cv::split(bgra, planes);
            cv::Mat r, b;
            cv::remap(planes[2], r, mapRx, mapRy, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            cv::remap(planes[0], b, mapBx, mapBy, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            planes[2] = r;
            planes[0] = b;
            cv::merge(planes, result);
        };
        dPeerMs = BenchReport::TimeMs(run);
        CHalvicImage8 peer;
        peer.Create(W, H);
        std::copy(result.data, result.data + size_t(W) * H * 4, reinterpret_cast<uint8_t*>(peer.m_pBits));
        dPeerRms = Rms(peer, photo8);
    }
#endif
    PrintScore("opencv remap, exact inverse", dPeerMs, "RMS", dPeerRms);
    BenchReport::PrintPair("purple fringe channel scaling 12MP", dMs, dPeerMs, "opencv remap");
    if (dPeerMs >= 0)
        std::printf("  colour error RMS ours / exact remap: %.2f\n", dBest / dPeerRms);
}

#ifdef TREVIX_HAVE_GMIC
bool RunGmicPencil(const CHalvicImage8& in)
{
    const unsigned W = in.m_nWidth, H = in.m_nHeight;
    const size_t nPlane = size_t(W) * H;
    gmic_list<float> images;
    gmic_list<char> names;
    images.assign(1);
    images[0].assign(W, H, 1, 3);
    for (size_t i = 0; i < nPlane; i++)
    {
        const CPixel8 p = in.m_pBits[i];
        images[0]._data[i] = p.r;
        images[0]._data[nPlane + i] = p.g;
        images[0]._data[2 * nPlane + i] = p.b;
    }
    try
    {
        gmic("pencilbw 0.3,60", images, names, nullptr, true);
    }
    catch (const gmic_exception& e)
    {
        std::printf("  gmic failed: %s\n", e.what());
        return false;
    }
    return true;
}
#endif

void SketchCase(CHalvicImage16& photo)
{
    CSketchSim::_PARAM_ param;
    param.m_nStep = 8;
    param.m_nSmoothLevel = 2;
    CHalvicImage16 dst;
    const double dMs = BenchReport::TimeMs([&] {
        CSketchSim alg;
        BenchMain::RunAlgorithm(alg, &photo, &dst, &param);
    }, 1);
    PrintScore("ours pencil sketch (step 8, level 2)", dMs, "", 0);
    CHalvicImage8 photo8;
    photo.To8Bit(&photo8, COLOR_SPACE_SRGB);
    double dCvMs = -1, dGmicMs = -1;
#ifdef TREVIX_HAVE_OPENCV
    {
        cv::Mat bgra(static_cast<int>(photo8.m_nHeight), static_cast<int>(photo8.m_nWidth), CV_8UC4, photo8.m_pBits);
        cv::Mat bgr, grey, colour;
        cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
        dCvMs = BenchReport::TimeMs([&] { cv::pencilSketch(bgr, grey, colour, 60, 0.07f, 0.02f); }, 1);
    }
#endif
    PrintScore("opencv pencilSketch", dCvMs, "", 0);
#ifdef TREVIX_HAVE_GMIC
    {
        const auto timing = BenchProcess::TimeInChild(
            [&](void*) {
                const auto t0 = std::chrono::steady_clock::now();
                if (!RunGmicPencil(photo8))
                    return -1.0;
                return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            },
            0, nullptr, PEER_LIMIT_MS);
        if (timing.nResult == BenchProcess::CHILD_RESULT::FINISHED)
            dGmicMs = timing.dMs;
        else if (timing.nResult == BenchProcess::CHILD_RESULT::TIMED_OUT)
            std::printf("  gmic pencilbw stopped after %.0f ms\n", PEER_LIMIT_MS);
    }
#endif
    PrintScore("gmic pencilbw 0.3,60", dGmicMs, "", 0);
    BenchReport::PrintPair("pencil sketch 12MP", dMs, dCvMs, "opencv pencilSketch");
    BenchReport::PrintPair("pencil sketch 12MP", dMs, dGmicMs, "gmic pencilbw");
}

void OldPhotoCase(CHalvicImage16& photo)
{
    CAddSomething::_PARAM_ param;
    param.m_nNoise = 20;
    param.m_nFading = 80;
    param.m_nScratch = 20;
    param.m_nDarkCorner = 50;
    param.m_nCenterX = param.m_nCenterY = 50;
    CHalvicImage16 dst;
    const double dMs = BenchReport::TimeMs([&] {
        CAddSomething alg;
        BenchMain::RunAlgorithm(alg, &photo, &dst, &param);
    });
    PrintScore("ours old photo", dMs, "", 0);
    double dPeerMs = -1;
#ifdef TREVIX_HAVE_MAGICK
    CHalvicImage8 photo8;
    photo.To8Bit(&photo8, COLOR_SPACE_SRGB);
    const ssize_t nOffsetX = photo8.m_nWidth / 10, nOffsetY = photo8.m_nHeight / 10;
    dPeerMs = MagickRun(
        photo8,
        [&](Image* pImage, ExceptionInfo* pException) -> Image* {
            Image* pSepia = SepiaToneImage(pImage, 0.8 * QuantumRange, pException);
            if (pSepia == nullptr)
                return nullptr;
            Image* pVignette = VignetteImage(pSepia, 0.0, 10.0, nOffsetX, nOffsetY, pException);
            DestroyImage(pSepia);
            return pVignette;
        },
        nullptr);
#endif
    PrintScore("imagemagick -sepia-tone 80% -vignette", dPeerMs, "", 0);
    BenchReport::PrintPair("old photo 12MP", dMs, dPeerMs, "imagemagick sepia + vignette");
}

int Run()
{
#ifdef TREVIX_HAVE_OPENCV
    cv::setNumThreads(PEER_THREADS);
#endif
    CHalvicImage8 photo8;
    if (!BenchCorpus::LoadPhoto("EffectsBench", PHOTO, &photo8))
        return 0;
    CHalvicImage16 photo;
    photo.From8Bit(&photo8, COLOR_SPACE_SRGB);
    CHalvicImage8 grey;
    Grey8(photo, grey);
    ThresholdCases(photo, grey);
    FringeCase(photo);
    SketchCase(photo);
    OldPhotoCase(photo);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
