// Free rotation, barrel correction, red-eye removal and the drop shadow, ours on the helper pool beside the peers
// in the same run on the same input:
// - rotation of a 24 MP 16-bit photo by 3 degrees with crop against OpenCV warpAffine (INTER_LINEAR, into the same
//   crop window) and libvips rotate (bilinear, the same window extracted); quality: +3 then -3 degrees, PSNR of the
//   central region against the original, ours and OpenCV's;
// - barrel: the photo distorted with a known k through OpenCV remap (bicubic) by the exact inverse of our model, then
//   corrected by ours, OpenCV remap (INTER_LINEAR) of the exact correction map and ImageMagick -distort Barrel with
//   the same polynomial; PSNR of the central region against the original and time;
// - red-eye on 12 MP with a synthetic pupil: time, the pupil's redness before and after, and the pixels outside the
//   painted area that changed (none may);
// - the shadow of a 12 MP cut-out against ImageMagick -shadow with the same opacity, sigma and offset.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/Effects/SimpleShadowMaker.h"
#include "Src/Algorithm/Filters/Repair/RedEye.h"
#include "Src/Algorithm/Geometry/BarrelDistort.h"
#include "Src/Algorithm/Geometry/Rotate.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000; // 24 MP
constexpr int SMALL_WIDTH = 4000;
constexpr int SMALL_HEIGHT = 3000; // 12 MP
constexpr int REPEATS = 5;
constexpr int SLOW_PEER_REPEATS = 1;
constexpr double ANGLE_DEGREES = 3.0;
constexpr double DIALOG_PI = 3.1415926; // the free-rotate dialog's degrees-to-radians factor
constexpr double BARREL_K = 0.3;
// Above this mean colour difference (of 65535) a peer is taken to have done other work.
constexpr double SAME_WORK_LIMIT = 600;

double Radians(double dDegrees)
{
    return dDegrees * DIALOG_PI / 180;
}

// Runs an algorithm on this (a helper-pool) thread, as the worker would.
// PSNR of R, G, B of the rectangle (x0, y0, w, h) of a against the same-sized rectangle at (bx, by) of b, both
// 16-bit B, G, R, A samples with the given row lengths in pixels.
double Psnr(const uint16_t* a, int nStrideA, int x0, int y0, const uint16_t* b, int nStrideB, int bx, int by, int w,
            int h)
{
    double dSq = 0;
    for (int y = 0; y < h; y++)
    {
        const uint16_t* pa = a + (size_t(y0 + y) * nStrideA + x0) * 4;
        const uint16_t* pb = b + (size_t(by + y) * nStrideB + bx) * 4;
        for (int x = 0; x < w * 4; x++)
            if (x % 4 != 3)
            {
                const double d = double(pa[x]) - pb[x];
                dSq += d * d;
            }
    }
    const double dMse = dSq / (double(w) * h * 3);
    return dMse > 0 ? 10 * std::log10(65535.0 * 65535.0 / dMse) : 99;
}

const uint16_t* Samples(const CHalvicImage16& img)
{
    return reinterpret_cast<const uint16_t*>(img.m_pBits);
}

// Mean colour difference between ours and a peer's samples of the same size, every 7th pixel.
[[maybe_unused]] double MeanDifference(const CHalvicImage16& ours, const uint16_t* pPeer)
{
    double dSum = 0;
    size_t n = 0;
    const uint16_t* a = Samples(ours);
    for (size_t i = 0; i < size_t(ours.m_nTotalPixel) * 4; i += 4 * 7)
        for (int c = 0; c < 3; c++, n++)
            dSum += std::abs(int(a[i + c]) - int(pPeer[i + c]));
    return n ? dSum / double(n) : 0;
}

[[maybe_unused]] void CheckSameWork(const std::string& szLabel, const char* szPeer, double dDiff)
{
    std::printf("%s: mean colour difference to %s %.0f of 65535\n", szLabel.c_str(), szPeer, dDiff);
    if (dDiff > SAME_WORK_LIMIT)
    {
        std::fprintf(stderr, "%s: %s did other work\n", szLabel.c_str(), szPeer);
        std::exit(1);
    }
}

#ifdef TREVIX_HAVE_OPENCV
cv::Mat Wrap(const CHalvicImage16& img)
{
    return cv::Mat(int(img.m_nHeight), int(img.m_nWidth), CV_16UC4, img.m_pBits);
}

// The map from a result window at (ox, oy) of a picture turned by dAngle into a box of nBoxW x nBoxH back to the
// source, for warpAffine's WARP_INVERSE_MAP: the same geometry as ours (both pictures' middles correspond).
cv::Mat InverseTurn(const CHalvicImage16& src, double dAngle, int nBoxW, int nBoxH, int ox, int oy)
{
    const double s = std::sin(dAngle), c = std::cos(dAngle);
    const double dcx = (nBoxW - 1) / 2.0 - ox, dcy = (nBoxH - 1) / 2.0 - oy;
    const double scx = (src.m_nWidth - 1) / 2.0, scy = (src.m_nHeight - 1) / 2.0;
    cv::Mat M = (cv::Mat_<double>(2, 3) << c, s, scx - c * dcx - s * dcy, -s, c, scy + s * dcx - c * dcy);
    return M;
}

void TurnOpenCV(const CHalvicImage16& src, double dAngle, int nBoxW, int nBoxH, const CRectI& rc, cv::Mat& out)
{
    cv::warpAffine(Wrap(src), out, InverseTurn(src, dAngle, nBoxW, nBoxH, rc.x, rc.y), cv::Size(rc.width, rc.height),
                   cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
}
#endif

#ifdef TREVIX_HAVE_MAGICK
// Runs an ImageMagick peer once for fnCheck (given its samples), then times it; prints the pair. The image fnRun
// returns is destroyed here.
void RunMagickPeer(const std::string& szLabel, const char* szWhat, double dOurs, const std::function<Image*()>& fnRun,
                   const std::function<void(Image*, const ImagePeers::SAMPLES&)>& fnCheck)
{
    Image* pOut = fnRun();
    ImagePeers::SAMPLES samples;
    if (!pOut || !ImagePeers::MagickSamples(pOut, &samples))
    {
        std::printf("%s vs imagemagick: peer failed\n", szLabel.c_str());
        if (pOut)
            DestroyImage(pOut);
        return;
    }
    fnCheck(pOut, samples);
    DestroyImage(pOut);
    const double dMagick = BenchReport::TimeMs(
        [&] {
            if (Image* p = fnRun())
                DestroyImage(p);
        },
        SLOW_PEER_REPEATS);
    BenchReport::PrintPair(szLabel + " vs imagemagick " + szWhat, dOurs, dMagick, "imagemagick");
}
#endif

// The size of the box a turn by dAngle gives, as ours computes it.
void TurnedBox(uint32_t w, uint32_t h, double dAngle, int& nBoxW, int& nBoxH)
{
    nBoxW = int(std::trunc(std::fabs(w * std::cos(dAngle)) + std::fabs(h * std::sin(dAngle))));
    nBoxH = int(std::trunc(std::fabs(h * std::cos(dAngle)) + std::fabs(w * std::sin(dAngle))));
}

void BenchRotation(CHalvicImage16& photo)
{
    const std::string szLabel = "Rotate 3 deg + crop 24MP 16-bit";
    CRotate::_PARAM_ rec;
    rec.m_dAngle = Radians(ANGLE_DEGREES);
    rec.m_bCrop = 1;
    CHalvicImage16 ours;
    CRotate alg;
    if (!BenchMain::RunAlgorithm(alg, &photo, &ours, &rec))
    {
        std::fprintf(stderr, "%s: ours failed\n", szLabel.c_str());
        std::exit(1);
    }
    const CRectI rcCrop = alg.FindCropRect();
    std::printf("%s: crop %dx%d at (%d, %d) of %ux%u\n", szLabel.c_str(), rcCrop.width, rcCrop.height, rcCrop.x,
                rcCrop.y, alg.m_nBoxWidth, alg.m_nBoxHeight);
    const double dOurs = BenchReport::TimeMs(
        [&] {
            CRotate run;
            BenchMain::RunAlgorithm(run, &photo, &ours, &rec);
            benchmark::DoNotOptimize(ours.m_pBits);
        },
        REPEATS);
#ifdef TREVIX_HAVE_OPENCV
    cv::setNumThreads(BenchReport::ThreadCount());
    cv::Mat cvOut;
    TurnOpenCV(photo, rec.m_dAngle, int(alg.m_nBoxWidth), int(alg.m_nBoxHeight), rcCrop, cvOut);
    CheckSameWork(szLabel, "opencv warpAffine", MeanDifference(ours, cvOut.ptr<uint16_t>(0)));
    const double dCv = BenchReport::TimeMs(
        [&] {
            TurnOpenCV(photo, rec.m_dAngle, int(alg.m_nBoxWidth), int(alg.m_nBoxHeight), rcCrop, cvOut);
            benchmark::DoNotOptimize(cvOut.data);
        },
        REPEATS);
    BenchReport::PrintPair(szLabel + " vs opencv warpAffine INTER_LINEAR", dOurs, dCv, "opencv");
#else
    BenchReport::PrintPair(szLabel + " vs opencv", dOurs, -1, "opencv");
#endif
#ifdef TREVIX_HAVE_VIPS
    // vips turns into its own box; the window of our crop's size in its middle is extracted, and only that window
    // is computed when the result is written to memory.
    auto fnVips = [&](VipsImage* pIn) -> VipsImage* {
        VipsInterpolate* pBilinear = vips_interpolate_new("bilinear");
        VipsImage* pTurned = nullptr;
        VipsImage* pWindow = nullptr;
        if (vips_rotate(pIn, &pTurned, ANGLE_DEGREES, "interpolate", pBilinear, nullptr) == 0)
        {
            const int nLeft = (vips_image_get_width(pTurned) - rcCrop.width) / 2;
            const int nTop = (vips_image_get_height(pTurned) - rcCrop.height) / 2;
            vips_extract_area(pTurned, &pWindow, nLeft, nTop, rcCrop.width, rcCrop.height, nullptr);
            g_object_unref(pTurned);
        }
        g_object_unref(pBilinear);
        return pWindow;
    };
    ImagePeers::SAMPLES vipsOut;
    if (ImagePeers::VipsRun16(photo, fnVips, ours.m_nbyteSize, &vipsOut))
    {
        // vips places its box by its own rounding, so a difference of up to a pixel's shift is expected here.
        std::printf("%s: mean colour difference to vips rotate %.0f of 65535 (informative)\n", szLabel.c_str(),
                    MeanDifference(ours, vipsOut.data()));
        const double dVips = BenchReport::TimeMs(
            [&] { benchmark::DoNotOptimize(ImagePeers::VipsRun16(photo, fnVips, ours.m_nbyteSize, nullptr)); },
            REPEATS);
        BenchReport::PrintPair(szLabel + " vs vips rotate bilinear", dOurs, dVips, "vips");
    }
    else
        std::printf("%s vs vips: peer failed\n", szLabel.c_str());
#else
    BenchReport::PrintPair(szLabel + " vs vips", dOurs, -1, "vips");
#endif

    // Quality: +3 then -3 degrees without crop; the original's middle half against the same place of the result.
    // The round trip's box must exceed the picture by an even count each way to put the two on the same pixels, so
    // the picture is cut by a column or row where needed.
    constexpr int MAX_CUT = 4;
    int W = 0, H = 0;
    for (int nCut = 0; nCut < MAX_CUT * MAX_CUT && W == 0; nCut++)
    {
        const int w = WIDTH - nCut % MAX_CUT, h = HEIGHT - nCut / MAX_CUT;
        int nBox1W = 0, nBox1H = 0, nBox2W = 0, nBox2H = 0;
        TurnedBox(uint32_t(w), uint32_t(h), Radians(ANGLE_DEGREES), nBox1W, nBox1H);
        TurnedBox(uint32_t(nBox1W), uint32_t(nBox1H), -Radians(ANGLE_DEGREES), nBox2W, nBox2H);
        if ((nBox2W - w) % 2 == 0 && (nBox2H - h) % 2 == 0)
        {
            W = w;
            H = h;
        }
    }
    if (W == 0)
    {
        std::printf("%s: no round trip centred on whole pixels; no PSNR\n", szLabel.c_str());
        return;
    }
    CHalvicImage16 original;
    if (!original.Create(uint32_t(W), uint32_t(H)))
        return;
    for (int y = 0; y < H; y++)
        std::copy(photo.GetBuffer(0, y), photo.GetBuffer(0, y) + W, original.GetBuffer(0, y));
    CRotate::_PARAM_ there, back;
    there.m_dAngle = Radians(ANGLE_DEGREES);
    back.m_dAngle = -Radians(ANGLE_DEGREES);
    CHalvicImage16 turned, returned;
    CRotate a1, a2;
    if (!BenchMain::RunAlgorithm(a1, &original, &turned, &there) || !BenchMain::RunAlgorithm(a2, &turned, &returned, &back))
        return;
    const int dx2 = int(returned.m_nWidth) - W, dy2 = int(returned.m_nHeight) - H;
    if (dx2 % 2 != 0 || dy2 % 2 != 0)
    {
        std::printf("%s: the round trip's box is not centred on whole pixels; no PSNR\n", szLabel.c_str());
        return;
    }
    const int x0 = W / 4, y0 = H / 4, w = W / 2, h = H / 2;
    const double dOursPsnr = Psnr(Samples(original), W, x0, y0, Samples(returned), int(returned.m_nWidth),
                                  x0 + dx2 / 2, y0 + dy2 / 2, w, h);
#ifdef TREVIX_HAVE_OPENCV
    int nBox1W = 0, nBox1H = 0, nBox2W = 0, nBox2H = 0;
    TurnedBox(uint32_t(W), uint32_t(H), there.m_dAngle, nBox1W, nBox1H);
    TurnedBox(uint32_t(nBox1W), uint32_t(nBox1H), back.m_dAngle, nBox2W, nBox2H);
    cv::Mat cvTurned, cvReturned;
    TurnOpenCV(original, there.m_dAngle, nBox1W, nBox1H, CRectI(0, 0, nBox1W, nBox1H), cvTurned);
    CHalvicImage16 wrapped;
    if (!wrapped.Create(uint32_t(nBox1W), uint32_t(nBox1H)))
        return;
    std::copy(cvTurned.ptr<uint16_t>(0), cvTurned.ptr<uint16_t>(0) + size_t(nBox1W) * nBox1H * 4,
              reinterpret_cast<uint16_t*>(wrapped.m_pBits));
    TurnOpenCV(wrapped, back.m_dAngle, nBox2W, nBox2H, CRectI(0, 0, nBox2W, nBox2H), cvReturned);
    const double dCvPsnr = Psnr(Samples(original), W, x0, y0, cvReturned.ptr<uint16_t>(0), nBox2W, x0 + dx2 / 2,
                                y0 + dy2 / 2, w, h);
    std::printf("%s: +3/-3 round trip PSNR of the middle: ours %.2f dB  opencv %.2f dB  difference %+.2f dB "
                "(goal within -0.3)\n",
                szLabel.c_str(), dOursPsnr, dCvPsnr, dOursPsnr - dCvPsnr);
#else
    std::printf("%s: +3/-3 round trip PSNR of the middle: ours %.2f dB  opencv missing\n", szLabel.c_str(),
                dOursPsnr);
#endif
}

void BenchBarrel(CHalvicImage16& photo)
{
    const std::string szLabel = "Barrel k=0.3 24MP 16-bit";
    // The model's values, used by the peers only.
    [[maybe_unused]] const double dCx = WIDTH / 2.0, dCy = HEIGHT / 2.0;
    [[maybe_unused]] const double dDiagonal = std::hypot(double(WIDTH), double(HEIGHT));
    [[maybe_unused]] const double dScale = 1 - BARREL_K / 5;
    CBarrelDistort::_PARAM_ rec;
    rec.m_dAmount = BARREL_K;
    [[maybe_unused]] const int x0 = WIDTH / 4, y0 = HEIGHT / 4, w = WIDTH / 2, h = HEIGHT / 2;
#ifdef TREVIX_HAVE_OPENCV
    // The distorted photo: each of its pixels at distance rho' (in diagonals) shows the original at the rho with
    // rho (1 - k / 5) (1 + k rho^2) = rho', found by Newton's method, so that our correction undoes it exactly.
    cv::Mat mapX(HEIGHT, WIDTH, CV_32FC1), mapY(HEIGHT, WIDTH, CV_32FC1);
    cv::Mat fixX(HEIGHT, WIDTH, CV_32FC1), fixY(HEIGHT, WIDTH, CV_32FC1);
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
        {
            const double u = (x - dCx) / dDiagonal, v = (y - dCy) / dDiagonal;
            const double dTarget = std::hypot(u, v);
            double rho = dTarget;
            for (int it = 0; it < 8; it++)
                rho -= (rho * dScale * (1 + BARREL_K * rho * rho) - dTarget) /
                       (dScale * (1 + 3 * BARREL_K * rho * rho));
            const double t = dTarget > 0 ? rho / dTarget : 1 / dScale;
            mapX.at<float>(y, x) = float(dCx + u * t * dDiagonal);
            mapY.at<float>(y, x) = float(dCy + v * t * dDiagonal);
            const double f = dScale * (1 + BARREL_K * (u * u + v * v));
            fixX.at<float>(y, x) = float(dCx + u * f * dDiagonal);
            fixY.at<float>(y, x) = float(dCy + v * f * dDiagonal);
        }
    CHalvicImage16 distorted;
    if (!distorted.Create(WIDTH, HEIGHT))
        return;
    cv::Mat distortedMat = Wrap(distorted);
    cv::remap(Wrap(photo), distortedMat, mapX, mapY, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    mapX.release();
    mapY.release();
    CHalvicImage16& input = distorted;
#else
    CHalvicImage16& input = photo;
#endif
    CHalvicImage16 ours;
    CBarrelDistort alg;
    if (!BenchMain::RunAlgorithm(alg, &input, &ours, &rec))
    {
        std::fprintf(stderr, "%s: ours failed\n", szLabel.c_str());
        std::exit(1);
    }
    const double dOurs = BenchReport::TimeMs(
        [&] {
            CBarrelDistort run;
            BenchMain::RunAlgorithm(run, &input, &ours, &rec);
            benchmark::DoNotOptimize(ours.m_pBits);
        },
        REPEATS);
#ifdef TREVIX_HAVE_OPENCV
    const double dOursPsnr = Psnr(Samples(photo), WIDTH, x0, y0, Samples(ours), WIDTH, x0, y0, w, h);
    cv::Mat cvOut;
    cv::remap(Wrap(distorted), cvOut, fixX, fixY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
    CheckSameWork(szLabel, "opencv remap", MeanDifference(ours, cvOut.ptr<uint16_t>(0)));
    const double dCvPsnr = Psnr(Samples(photo), WIDTH, x0, y0, cvOut.ptr<uint16_t>(0), WIDTH, x0, y0, w, h);
    const double dCv = BenchReport::TimeMs(
        [&] {
            cv::remap(Wrap(distorted), cvOut, fixX, fixY, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                      cv::Scalar(0, 0, 0, 0));
            benchmark::DoNotOptimize(cvOut.data);
        },
        REPEATS);
    std::printf("%s: PSNR of the middle against the undistorted photo: ours %.2f dB  opencv remap %.2f dB  "
                "difference %+.2f dB (goal within -0.3)\n",
                szLabel.c_str(), dOursPsnr, dCvPsnr, dOursPsnr - dCvPsnr);
    BenchReport::PrintPair(szLabel + " vs opencv remap INTER_LINEAR", dOurs, dCv, "opencv");
#else
    BenchReport::PrintPair(szLabel + " vs opencv", dOurs, -1, "opencv");
#endif
#ifdef TREVIX_HAVE_MAGICK
    // -distort Barrel "A B C D": Rsrc = r (A r^3 + B r^2 + C r + D) with r in half short sides; ours in those units
    // is r (1 - k / 5) (1 + k (R / D)^2 r^2).
    const double dR = std::min(WIDTH, HEIGHT) / 2.0;
    const double rgArgs[4] = {0, dScale * BARREL_K * (dR / dDiagonal) * (dR / dDiagonal), 0, dScale};
    Image* pMagickIn = ImagePeers::MagickImageOf(input);
    auto fnMagick = [&]() -> Image* {
        ExceptionInfo* pException = AcquireExceptionInfo();
        Image* pOut = DistortImage(pMagickIn, BarrelDistortion, 4, rgArgs, MagickFalse, pException);
        DestroyExceptionInfo(pException);
        return pOut;
    };
    if (pMagickIn)
        RunMagickPeer(szLabel, "-distort Barrel", dOurs, fnMagick, [&](Image*, const ImagePeers::SAMPLES& out) {
            if (out.size() != size_t(WIDTH) * HEIGHT * 4)
                return;
#ifdef TREVIX_HAVE_OPENCV
            std::printf("%s: PSNR of the middle: imagemagick -distort Barrel %.2f dB\n", szLabel.c_str(),
                        Psnr(Samples(photo), WIDTH, x0, y0, out.data(), WIDTH, x0, y0, w, h));
#endif
            CheckSameWork(szLabel, "imagemagick -distort Barrel", MeanDifference(ours, out.data()));
        });
    if (pMagickIn)
        DestroyImage(pMagickIn);
#else
    BenchReport::PrintPair(szLabel + " vs imagemagick", dOurs, -1, "imagemagick");
#endif
}

void BenchRedEye()
{
    const std::string szLabel = "RedEye 12MP";
    auto photo = SyntheticPhoto::Make16(SMALL_WIDTH, SMALL_HEIGHT, 11, 8000, 40000);
    CChannel8 mask;
    if (!photo || !mask.Create(SMALL_WIDTH, SMALL_HEIGHT))
        return;
    std::fill(mask.m_pBits, mask.m_pBits + mask.m_nbyteSize, uint8_t(0));
    // A red pupil of radius 50 and a brush stroke of radius 70 over it.
    constexpr int CX = 2100, CY = 1400, PUPIL = 50, BRUSH = 70;
    for (int y = CY - BRUSH; y <= CY + BRUSH; y++)
        for (int x = CX - BRUSH; x <= CX + BRUSH; x++)
        {
            const int d2 = (x - CX) * (x - CX) + (y - CY) * (y - CY);
            if (d2 <= PUPIL * PUPIL)
                *photo->GetBuffer(x, y) = CPixel16(uint16_t(18000 + (x % 7) * 300), 2500, 2200);
            if (d2 <= BRUSH * BRUSH)
                *mask.GetBuffer(x, y) = 255;
        }
    auto redness = [&](const CHalvicImage16& img) {
        double dSum = 0;
        int n = 0;
        for (int y = CY - PUPIL; y <= CY + PUPIL; y++)
            for (int x = CX - PUPIL; x <= CX + PUPIL; x++)
                if ((x - CX) * (x - CX) + (y - CY) * (y - CY) <= PUPIL * PUPIL)
                {
                    const CPixel16 p = img.GetPixel(x, y);
                    dSum += double(p.r) - std::max(p.g, p.b);
                    n++;
                }
        return dSum / n;
    };
    CHalvicImage16 out;
    CRedEye alg;
    if (!BenchMain::RunAlgorithm(alg, photo.get(), &out, &mask))
    {
        std::fprintf(stderr, "%s: ours failed\n", szLabel.c_str());
        std::exit(1);
    }
    long nChangedOutside = 0;
    for (uint32_t i = 0; i < out.m_nTotalPixel; i++)
        if (mask.m_pBits[i] == 0 && out.m_pBits[i] != photo->m_pBits[i])
            nChangedOutside++;
    const double dOurs = BenchReport::TimeMs(
        [&] {
            CRedEye run;
            BenchMain::RunAlgorithm(run, photo.get(), &out, &mask);
            benchmark::DoNotOptimize(out.m_pBits);
        },
        REPEATS);
    std::printf("%s: pupil redness (R - max(G, B)) %.0f before, %.0f after; pixels changed outside the painted "
                "area %ld\n",
                szLabel.c_str(), redness(*photo), redness(out), nChangedOutside);
    BenchReport::PrintPair(szLabel + " (no peer)", dOurs, -1, "peer");
}

void BenchShadow()
{
    const std::string szLabel = "Shadow 12MP cut-out";
    // An opaque ellipse on a transparent background.
    auto cutout = SyntheticPhoto::Make16(SMALL_WIDTH, SMALL_HEIGHT, 13);
    if (!cutout)
        return;
    for (int y = 0; y < SMALL_HEIGHT; y++)
        for (int x = 0; x < SMALL_WIDTH; x++)
        {
            const double u = (x - 2000.0) / 1500, v = (y - 1500.0) / 1100;
            cutout->GetBuffer(x, y)->a = u * u + v * v <= 1 ? 65535 : 0;
        }
    CSimpleShadowMaker::_PARAM_ rec;
    rec.nSoftness = 10; // r = 3000 x 10 / 5000 = 6 pixels
    rec.nOpacity = 60;
    rec.ptOffset = CPointI(10, 20); // (30, 60) pixels
    constexpr double SIGMA = 6;
    constexpr int OFFSET_X = 30, OFFSET_Y = 60;
    CHalvicImage16 ours;
    CSimpleShadowMaker alg;
    if (!BenchMain::RunAlgorithm(alg, cutout.get(), &ours, &rec))
    {
        std::fprintf(stderr, "%s: ours failed\n", szLabel.c_str());
        std::exit(1);
    }
    auto alphaSum = [](const uint16_t* p, size_t nPixels) {
        double d = 0;
        for (size_t i = 0; i < nPixels; i++)
            d += p[4 * i + 3];
        return d;
    };
    const double dOursSum = alphaSum(Samples(ours), ours.m_nTotalPixel);
    const double dOurs = BenchReport::TimeMs(
        [&] {
            CSimpleShadowMaker run;
            BenchMain::RunAlgorithm(run, cutout.get(), &ours, &rec);
            benchmark::DoNotOptimize(ours.m_pBits);
        },
        REPEATS);
#ifdef TREVIX_HAVE_MAGICK
    Image* pIn = ImagePeers::MagickImageOf(*cutout);
    auto fnMagick = [&]() -> Image* {
        ExceptionInfo* pException = AcquireExceptionInfo();
        Image* pOut = ShadowImage(pIn, rec.nOpacity, SIGMA, OFFSET_X, OFFSET_Y, pException);
        DestroyExceptionInfo(pException);
        return pOut;
    };
    if (pIn)
        RunMagickPeer(szLabel, "-shadow", dOurs, fnMagick, [&](Image* pOut, const ImagePeers::SAMPLES& out) {
            // Both shadows hold the object's area times the opacity; their alpha totals must agree closely.
            std::printf("%s: total shadow alpha ours / imagemagick %.3f (%zux%zu vs %ux%u)\n", szLabel.c_str(),
                        dOursSum / alphaSum(out.data(), out.size() / 4), size_t(pOut->columns), size_t(pOut->rows),
                        ours.m_nWidth, ours.m_nHeight);
        });
    if (pIn)
        DestroyImage(pIn);
#else
    (void)SIGMA;
    (void)OFFSET_X;
    (void)OFFSET_Y;
    std::printf("%s: total shadow alpha %.0f\n", szLabel.c_str(), dOursSum);
    BenchReport::PrintPair(szLabel + " vs imagemagick", dOurs, -1, "imagemagick");
#endif
}

int Run()
{
    auto photo = SyntheticPhoto::Make16(WIDTH, HEIGHT, 7);
    if (!photo)
        return 1;
    BenchRotation(*photo);
    BenchBarrel(*photo);
    photo.reset();
    BenchRedEye();
    BenchShadow();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
