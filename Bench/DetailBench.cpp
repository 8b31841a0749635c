// The detail tools beside their peers, all in one run. Sharpen on a 24 MP photo (the 12 MP corpus photo and its
// mirror side by side) blurred by a Gaussian of sigma 1, against libvips sharpen, ImageMagick unsharp and GEGL
// unsharp-mask: each tuned by a small sweep on a central crop, then timed and scored (PSNR against the unblurred
// photo) on the whole picture. Anti-blur on the 12 MP photo blurred by its own 5 x 5 kernel, against G'MIC
// deconvolve_fft with that kernel and deblur_richardsonlucy. Descreen on the 12 MP photo printed with a 45-degree
// clustered-dot screen of period 5, against the best-tuned OpenCV GaussianBlur. The 8 x 8 integer DCT over every
// block of a 12 MP plane, against OpenCV dct and an FFTW REDFT10 plan (one thread each). Ours works on the 16-bit
// linear picture and is scored in 8-bit sRGB; the peers work on the 8-bit picture. Threads: 8 for every peer, the
// helper pool for ours.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/GmicPeer.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/ImageScore.h"
#include "Bench/Common/PeerTuning.h"
#include "Bench/Common/SharpenPeers.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Filters/Detail/Descreen.h"
#include "Src/Algorithm/Filters/Detail/IterAntiBlur.h"
#include "Src/Algorithm/Filters/Detail/Sharpen.h"
#include "Src/Algorithm/MatrixCalc/IntegerDct.h"
#include "Src/Algorithm/PatternProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef TREVIX_HAVE_GEGL
#include <gegl.h>
#endif
#ifdef TREVIX_HAVE_FFTW
#include <fftw3.h>
#endif

namespace
{
using PeerTuning::PEER;
using PeerTuning::Print;
using PeerTuning::SCORED;

// The sharpening section doubles this picture to 8064 x 3024, about 24.4 million pixels; the other
// sections use it at its own size of about 12.2 million.
const char* const PHOTO = "exif/digicam_corpus/Apple_iPhone_13_Pro_IMG_8568.JPG"; // 4032 x 3024
// Settings are swept on a centre square of this side, about one million pixels, so a sweep of 30
// settings costs little more than one pass over the 24 MP picture.
constexpr int CROP_SIDE = 1024;
constexpr int PEER_THREADS = 8;
// Four minutes. A peer result marked as stopped is left out when the sharpening and anti-blur
// sections choose the peer to compare with.
constexpr double PEER_LIMIT_MS = 240000;
const double PI = 3.14159265358979323846;
// The 3x enlarger's kernel, the one the anti-blur is built for.
const int32_t KERNEL[25] = {0, 1, 2, 1, 0, 1, 4, 6, 4, 1, 2, 6, 9, 6, 2, 1, 4, 6, 4, 1, 0, 1, 2, 1, 0};
// The rows of the kernel add up to 4, 16, 25, 16 and 4, together 65. Dividing by this keeps a flat
// area at its level, so it must change whenever an entry of the kernel does.
constexpr int KERNEL_SUM = 65;

double ElapsedMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The photo and its mirror image side by side: 24 MP of photo content.
void SideBySide(const CHalvicImage8& src, CHalvicImage8& dst)
{
    // The mirror puts source column x at 2 * W - 1 - x. With W = 4032, column 4031 lands on 4031
    // and again on 4032, so the two halves meet in equal pixels and the seam adds no edge that a
    // sharpening filter would react to.
    const int W = src.m_nWidth, H = src.m_nHeight;
    dst.Create(2 * W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            *dst.GetBuffer(x, y) = src.GetPixel(x, y);
            *dst.GetBuffer(2 * W - 1 - x, y) = src.GetPixel(x, y);
        }
}

// Our run of an algorithm on the 16-bit form of an 8-bit picture, back to 8-bit for the score.
template <class ALG, class PARAM>
bool RunOurs(const CHalvicImage8& in, PARAM& param, CHalvicImage8& out, double& dMs)
{
    // The input is widened to 16 bits and the target allocated before the clock starts, and the
    // way back to 8 bits comes after it stops, so dMs holds the algorithm's run alone.
    CHalvicImage16 src, dst;
    src.From8Bit(&in, COLOR_SPACE_SRGB);
    dst.Create(src.m_nWidth, src.m_nHeight);
    ALG alg;
    const auto t0 = std::chrono::steady_clock::now();
    const bool bOk = BenchMain::RunAlgorithm(alg, &src, &dst, &param);
    // The time is stored even when the algorithm fails, so callers must go by the returned flag
    // and not by dMs.
    dMs = ElapsedMs(t0);
    // After a failed run the conversion is skipped and out stays as the caller passed it.
    return bOk && dst.To8Bit(&out, COLOR_SPACE_SRGB);
}

SCORED TuneAndRun(const PEER& peer, const CHalvicImage8& inCrop, const CHalvicImage8& truthCrop,
                  const CHalvicImage8& in, const CHalvicImage8& truth)
{
    return PeerTuning::TuneAndRun(peer, inCrop, truthCrop, in, truth, PEER_LIMIT_MS);
}

#ifdef TREVIX_HAVE_VIPS
// libvips sharpen, sigma 1; the setting is its gain.
bool RunVipsSharpen(const CHalvicImage8& in, double dGain, CHalvicImage8& out)
{
    // The sigma is fixed at 1 to match the blur that was applied to the input, which leaves the
    // gain as the one setting to sweep.
    return SharpenPeers::VipsSharpen(in, 1.0, dGain, out);
}
#endif

#ifdef TREVIX_HAVE_MAGICK
// ImageMagick -unsharp 0x1+gain+0.
bool RunMagickUnsharp(const CHalvicImage8& in, double dGain, CHalvicImage8& out)
{
    return SharpenPeers::MagickUnsharp(in, 1.0, dGain, out);
}
#endif

#ifdef TREVIX_HAVE_GEGL
// gegl:unsharp-mask with std-dev 1 and the setting as its scale.
bool RunGeglUnsharp(const CHalvicImage8& in, double dScale, CHalvicImage8& out)
{
    const GeglRectangle rc = {0, 0, static_cast<int>(in.m_nWidth), static_cast<int>(in.m_nHeight)};
    // The primed format names mean gamma-encoded components, so GEGL takes the bytes as the 8-bit
    // picture they are and not as linear light.
    GeglBuffer* pBuffer = gegl_buffer_new(&rc, babl_format("R'G'B'A u8"));
    // One array serves both directions: it carries the input into the GEGL buffer and later
    // receives the filtered result.
    std::vector<uint8_t> rg(size_t(in.m_nTotalPixel) * 4);
    for (uint32_t i = 0; i < in.m_nTotalPixel; i++)
    {
        // The components are moved by name because the order of bytes in CPixel8 need not be the
        // red, green, blue, alpha that the format asks for.
        const CPixel8 p = in.m_pBits[i];
        rg[4 * i] = p.r, rg[4 * i + 1] = p.g, rg[4 * i + 2] = p.b, rg[4 * i + 3] = 255;
    }
    // This copies the pixels into the GEGL buffer, which is why the same array can be overwritten
    // by the blit below.
    gegl_buffer_set(pBuffer, &rc, 0, babl_format("R'G'B'A u8"), rg.data(), GEGL_AUTO_ROWSTRIDE);
    GeglNode* pGraph = gegl_node_new();
    GeglNode* pSrc = gegl_node_new_child(pGraph, "operation", "gegl:buffer-source", "buffer", pBuffer, nullptr);
    GeglNode* pOp =
        gegl_node_new_child(pGraph, "operation", "gegl:unsharp-mask", "std-dev", 1.0, "scale", dScale, nullptr);
    gegl_node_link(pSrc, pOp);
    // Building and linking the nodes computes nothing; the filter runs here, when the blit asks
    // for the rectangle, so this call must come before the graph is released.
    gegl_node_blit(pOp, 1.0, &rc, babl_format("R'G'B'A u8"), rg.data(), GEGL_AUTO_ROWSTRIDE, GEGL_BLIT_DEFAULT);
    // The child nodes belong to the graph and go with it. The buffer was created apart from the
    // graph and needs its own release.
    g_object_unref(pGraph);
    g_object_unref(pBuffer);
    // The result goes straight into the existing pixels of out, which must therefore come in with
    // the same size as the input.
    for (uint32_t i = 0; i < in.m_nTotalPixel; i++)
        out.m_pBits[i] = CPixel8(rg[4 * i], rg[4 * i + 1], rg[4 * i + 2], 255);
    return true;
}
#endif

#ifdef TREVIX_HAVE_GMIC
// Runs a G'MIC command on the picture; with bKernel the anti-blur's 5 x 5 kernel is image [1].
bool RunGmic(const CHalvicImage8& in, const char* pszCommand, CHalvicImage8& out, bool bKernel)
{
    // Left empty unless bKernel is set. Otherwise the entries are divided by their sum, for
    // example 9 / 65 = 0.138 in the centre, so that they add up to 1.
    std::vector<float> rgKernel;
    if (bKernel)
        for (int k = 0; k < 25; k++)
            rgKernel.push_back(static_cast<float>(KERNEL[k]) / KERNEL_SUM);
    return GmicPeer::Run(in, pszCommand, out, rgKernel, 5);
}

// The command deconvolves image [0] by image [1] and then removes the kernel, leaving the picture
// as the only image. The swept setting is the regularisation, so 0.001 gives "deconvolve_fft[0]
// [1],0.001 rm[1]".
bool RunGmicDeconvolve(const CHalvicImage8& in, double dRegularisation, CHalvicImage8& out)
{
    char sz[96];
    std::snprintf(sz, sizeof(sz), "deconvolve_fft[0] [1],%g rm[1]", dRegularisation);
    return RunGmic(in, sz, out, true);
}

// The sweep hands over its settings as doubles, so the iteration count is cut to an int before it
// is printed: 10.0 gives "deblur_richardsonlucy 1,10,20". The 5 x 5 kernel is not passed to this
// command.
bool RunGmicRichardsonLucy(const CHalvicImage8& in, double dIterations, CHalvicImage8& out)
{
    char sz[96];
    std::snprintf(sz, sizeof(sz), "deblur_richardsonlucy 1,%d,20", static_cast<int>(dIterations));
    return RunGmic(in, sz, out, false);
}
#endif

#ifdef TREVIX_HAVE_OPENCV
// The setting is the sigma. The blur covers the alpha channel as well, which changes nothing here
// because Run sets alpha to 255 throughout.
bool RunOpenCvBlur(const CHalvicImage8& in, double dSigma, CHalvicImage8& out)
{
    // Both matrices are headers over the pictures' own memory, so nothing is copied. As dst
    // already has the size and type of the result, OpenCV writes straight into out, which must
    // have the input's size beforehand.
    cv::Mat src(static_cast<int>(in.m_nHeight), static_cast<int>(in.m_nWidth), CV_8UC4, in.m_pBits);
    cv::Mat dst(static_cast<int>(in.m_nHeight), static_cast<int>(in.m_nWidth), CV_8UC4, out.m_pBits);
    // An empty kernel size makes OpenCV derive the size from sigma, so a larger sigma also widens
    // the kernel and costs more time.
    cv::GaussianBlur(src, dst, cv::Size(0, 0), dSigma);
    return true;
}
#endif

// ---- Sharpen ----

void BenchSharpen(const CHalvicImage8& photo)
{
    std::printf("Sharpen: photo blurred by a Gaussian of sigma 1, 24 MP\n");
    CHalvicImage8 sharp24;
    SideBySide(photo, sharp24);
    CHalvicImage16 sharp16, blurred16;
    // The blur is applied to the 16-bit picture. The 8-bit version made from its result feeds the
    // peers and both sweeps, while our timed run on the whole picture reads the 16-bit result
    // directly.
    sharp16.From8Bit(&sharp24, COLOR_SPACE_SRGB);
    CGaussBlur blur;
    if (!blur.GaussBlur(&sharp16, &blurred16, 1.0))
        return;
    CHalvicImage8 blurred24;
    blurred16.To8Bit(&blurred24, COLOR_SPACE_SRGB);
    CHalvicImage8 blurredCrop, truthCrop;
    // Both crops have the same side and come from pictures of the same size, so they show the same
    // area and can be scored pixel against pixel.
    PeerTuning::CropCentre(blurred24, blurredCrop, CROP_SIDE);
    PeerTuning::CropCentre(sharp24, truthCrop, CROP_SIDE);
    SCORED input;
    input.dMs = 0;
    input.dPsnr = ImageScore::Psnr(blurred24, sharp24);
    input.szSetting = "no filter";
    Print("blurred input", input);

    // Ours: a straight response (a classic unsharp mask) and the editor's table, amounts and radii swept on the crop.
    std::vector<uint16_t> linear(CURVE_ENTRIES), editor(CURVE_ENTRIES);
    for (int i = 0; i < CURVE_ENTRIES; i++)
        linear[i] = static_cast<uint16_t>(i);
    MakeSharpenPresetCurve(SHARPEN_PRESET::SHARPEN, editor.data());
    // The curve is held as a bare pointer into the two vectors above, so those must neither be
    // resized nor go out of scope while a choice is in use.
    struct CHOICE
    {
        const uint16_t* pCurve;
        const char* pszCurve;
        double dRadius;
        int nAmount;
    } best{linear.data(), "straight", 1.0, 50};
    // Starting below zero lets the first successful run with a score of 0 or more replace the
    // preset choice; if no run succeeds, the preset of straight table, radius 1.0 and amount 50 is
    // what gets timed.
    double dBestCrop = -1;
    // Two tables, three radii and five amounts make 30 runs on the crop. A setting whose run fails
    // is passed over.
    for (const auto& curve : {std::make_pair(linear.data(), "straight"), std::make_pair(editor.data(), "editor")})
        for (double dRadius : {0.8, 1.0, 1.5})
            for (int nAmount : {15, 30, 50, 80, 120})
            {
                CSharpen::_PARAM_ p;
                p.m_dRadius = dRadius;
                p.m_nAmount = nAmount;
                p.m_pCurve = curve.first;
                CHalvicImage8 out;
                double dMs = 0;
                if (!RunOurs<CSharpen>(blurredCrop, p, out, dMs))
                    continue;
                const double d = ImageScore::Psnr(out, truthCrop);
                // The comparison is strict, so of two settings with equal scores the earlier one
                // stays.
                if (d > dBestCrop)
                    dBestCrop = d, best = {curve.first, curve.second, dRadius, nAmount};
            }
    SCORED ours;
    {
        CSharpen::_PARAM_ p;
        p.m_dRadius = best.dRadius;
        p.m_nAmount = best.nAmount;
        p.m_pCurve = best.pCurve;
        CHalvicImage8 out;
        // Timed on the 16-bit picture only: the conversions belong to the benchmark, not the filter.
        CHalvicImage16 dst;
        // The target is allocated once, outside the timed function, and reused by the repeats, so
        // allocation does not count in the time.
        dst.Create(blurred16.m_nWidth, blurred16.m_nHeight);
        CSharpen alg;
        bool bOk = true;
        // The flag stays false after a failure: later repeats then skip the algorithm, and the
        // score below is set to 0 instead of being taken from an incomplete picture.
        ours.dMs = BenchReport::TimeMs([&] { bOk = bOk && BenchMain::RunAlgorithm(alg, &blurred16, &dst, &p); });
        dst.To8Bit(&out, COLOR_SPACE_SRGB);
        ours.dPsnr = bOk ? ImageScore::Psnr(out, sharp24) : 0;
        char sz[96];
        std::snprintf(sz, sizeof(sz), "%s table, radius %.1f, amount %d", best.pszCurve, best.dRadius, best.nAmount);
        ours.szSetting = sz;
    }
    Print("ours", ours);

    std::vector<PEER> rgPeers;
#ifdef TREVIX_HAVE_VIPS
    rgPeers.push_back({"libvips sharpen", {1, 2, 3, 5}, RunVipsSharpen, false});
#else
    // Without the library the entry stays in the list under the same name but with no settings and
    // no function, so the list has the same three rows in the same order in each build.
    rgPeers.push_back({"libvips sharpen", {}, nullptr, false});
#endif
#ifdef TREVIX_HAVE_MAGICK
    rgPeers.push_back({"imagemagick unsharp", {0.5, 1, 1.5, 2.5}, RunMagickUnsharp, false});
#else
    rgPeers.push_back({"imagemagick unsharp", {}, nullptr, false});
#endif
#ifdef TREVIX_HAVE_GEGL
    rgPeers.push_back({"gegl unsharp-mask", {0.5, 1, 1.5, 2.5}, RunGeglUnsharp, false});
#else
    rgPeers.push_back({"gegl unsharp-mask", {}, nullptr, false});
#endif
    double dFastest = -1;
    std::string szFastest = "peer";
    for (const PEER& peer : rgPeers)
    {
        const SCORED s = TuneAndRun(peer, blurredCrop, truthCrop, blurred24, sharp24);
        // Speed alone decides here, not PSNR. With finished peers at 300 ms and 120 ms and one
        // stopped, the 120 ms peer becomes the one to beat; dFastest stays at -1 when none
        // finished.
        if (s.dMs >= 0 && !s.bStopped && (dFastest < 0 || s.dMs < dFastest))
            dFastest = s.dMs, szFastest = peer.pszName;
    }
    BenchReport::PrintPair("Sharpen 24MP", ours.dMs, dFastest, szFastest);
    // With no finished peer there is nothing to compare with, so no verdict is printed.
    if (dFastest >= 0)
        BenchReport::PrintGoal("faster than the fastest peer", ours.dMs < dFastest);
}

// ---- Anti-blur ----

void BenchAntiBlur(const CHalvicImage8& photo)
{
    std::printf("Anti-blur: 12 MP photo blurred by its own 5 x 5 kernel\n");
    CHalvicImage16 sharp16, blurred16;
    sharp16.From8Bit(&photo, COLOR_SPACE_SRGB);
    CPatternProcess k;
    // The anchor (2, 2) is the centre of the 5 x 5 kernel, so the blur does not shift the picture
    // against the photo it is scored with. If either step fails the section ends without figures.
    if (!k.SetPattern(KERNEL, KERNEL_SUM, 5, 5, 2, 2) || !k.Apply(&sharp16, &blurred16, 0, -1))
        return;
    CHalvicImage8 blurred, blurredCrop, truthCrop;
    blurred16.To8Bit(&blurred, COLOR_SPACE_SRGB);
    PeerTuning::CropCentre(blurred, blurredCrop, CROP_SIDE);
    PeerTuning::CropCentre(photo, truthCrop, CROP_SIDE);
    SCORED input;
    input.dMs = 0;
    input.dPsnr = ImageScore::Psnr(blurred, photo);
    input.szSetting = "no filter";
    Print("blurred input", input);

    // Kernel, anchor and divisor must match those given to SetPattern above, since the algorithm
    // has to undo exactly that blur; only the iteration count and limit mode vary. The mask
    // pointer refers to a constant at file scope, so it stays valid in the returned copy.
    auto record = [](int nIterations, int nLimit) {
        CIterAntiBlur::_PARAM_ p;
        p.m_pMask = KERNEL;
        p.m_nMaskWidth = p.m_nMaskHeight = 5;
        p.m_nAnchorX = p.m_nAnchorY = 2;
        p.m_nDivisor = KERNEL_SUM;
        p.m_nIterations = nIterations;
        p.m_nLimitMode = nLimit;
        p.m_bTiled = 1;
        return p;
    };
    // These values are used for the full picture if no run on the crop succeeds.
    int nBestIter = 3, nBestLimit = 2;
    double dBestCrop = -1;
    for (int nLimit : {1, 2})
        for (int nIterations : {3, 6, 10, 20})
        {
            auto p = record(nIterations, nLimit);
            CHalvicImage8 out;
            double dMs = 0;
            // The score is computed only after a successful run, because out holds no result
            // otherwise.
            if (RunOurs<CIterAntiBlur>(blurredCrop, p, out, dMs) && ImageScore::Psnr(out, truthCrop) > dBestCrop)
                dBestCrop = ImageScore::Psnr(out, truthCrop), nBestIter = nIterations, nBestLimit = nLimit;
        }
    SCORED ours;
    {
        auto p = record(nBestIter, nBestLimit);
        CHalvicImage8 out;
        // Here our side starts from the 8-bit blurred picture, as the peers do, and is timed over
        // a single run rather than over the repeats that the sharpening section uses.
        if (RunOurs<CIterAntiBlur>(blurred, p, out, ours.dMs))
            ours.dPsnr = ImageScore::Psnr(out, photo);
        ours.szSetting = std::to_string(nBestIter) + " iterations, limit mode " + std::to_string(nBestLimit);
    }
    Print("ours", ours);

    std::vector<PEER> rgPeers;
    // G'MIC runs in this process: in a child forked after the other peers' OpenMP teams have run, its own OpenMP
    // team waits for ever at its first parallel blur, so every run ended at the time limit without a figure.
#ifdef TREVIX_HAVE_GMIC
    rgPeers.push_back({"gmic deconvolve_fft", {0.0001, 0.001, 0.01, 0.05}, RunGmicDeconvolve, false});
    rgPeers.push_back({"gmic deblur_richardsonlucy", {5, 10, 20}, RunGmicRichardsonLucy, false});
#else
    rgPeers.push_back({"gmic deconvolve_fft", {}, nullptr, false});
    rgPeers.push_back({"gmic deblur_richardsonlucy", {}, nullptr, false});
#endif
    SCORED bestPeer;
    std::string szBest = "gmic";
    for (const PEER& peer : rgPeers)
    {
        const SCORED s = TuneAndRun(peer, blurredCrop, truthCrop, blurred, photo);
        // The peer with the best PSNR is chosen, however slow it is, so the time and quality goals
        // below refer to the same run.
        if (s.dMs >= 0 && !s.bStopped && s.dPsnr > bestPeer.dPsnr)
            bestPeer = s, szBest = peer.pszName;
    }
    BenchReport::PrintPair("Anti-blur 12MP", ours.dMs, bestPeer.dMs, szBest + " (best PSNR)");
    if (bestPeer.dMs >= 0)
    {
        std::printf("  PSNR: ours %.2f dB, best G'MIC %.2f dB (ours - peer %+.2f dB)\n", ours.dPsnr, bestPeer.dPsnr,
                    ours.dPsnr - bestPeer.dPsnr);
        // With the best peer at 32.0 dB, ours passes from 31.5 dB upward.
        BenchReport::PrintGoal("within 0.5 dB of the best G'MIC result", ours.dPsnr >= bestPeer.dPsnr - 0.5);
        BenchReport::PrintGoal("faster than it", ours.dMs < bestPeer.dMs);
    }
}

// ---- Descreen ----

// Each component printed as dots of a 45-degree clustered screen of period 5: on where its level beats the
// screen's threshold there.
void PrintWithScreen(const CHalvicImage8& photo, CHalvicImage8& printed)
{
    // The copy supplies the size and the alpha; the three colour components are then replaced in
    // place, each being read before it is overwritten.
    printed.DuplicateFrom(&photo);
    constexpr double PERIOD = 5.0;
    for (uint32_t y = 0; y < photo.m_nHeight; y++)
        for (uint32_t x = 0; x < photo.m_nWidth; x++)
        {
            // These are distances in pixels along the two diagonals, which turns the screen by 45
            // degrees while keeping its period at 5 pixels. The coordinates are unsigned, so x
            // becomes a double before the subtraction: at x = 0, y = 1 the difference is -1 and
            // does not wrap round.
            const double u = (x + y) / std::sqrt(2.0), v = (double(x) - y) / std::sqrt(2.0);
            const double spot = (std::cos(2 * PI * u / PERIOD) + std::cos(2 * PI * v / PERIOD)) / 4 + 0.5; // 0..1
            // At (0, 0) both cosines are 1, the spot is 1 and the threshold 255, which no level
            // exceeds, so that pixel prints black even in white areas. A level of 0 never exceeds
            // a threshold, so black stays black. The three components share one threshold, and
            // their dots therefore lie on top of each other.
            const int nThreshold = static_cast<int>(spot * 255);
            CPixel8& p = *printed.GetBuffer(x, y);
            p.r = p.r > nThreshold ? 255 : 0;
            p.g = p.g > nThreshold ? 255 : 0;
            p.b = p.b > nThreshold ? 255 : 0;
        }
}

void BenchDescreen(const CHalvicImage8& photo)
{
    std::printf("Descreen: 12 MP photo printed with a 45-degree clustered-dot screen of period 5\n");
    CHalvicImage8 printed, printedCrop, truthCrop;
    PrintWithScreen(photo, printed);
    PeerTuning::CropCentre(printed, printedCrop, CROP_SIDE);
    PeerTuning::CropCentre(photo, truthCrop, CROP_SIDE);
    SCORED input;
    input.dMs = 0;
    input.dPsnr = ImageScore::Psnr(printed, photo);
    input.szSetting = "no filter";
    Print("printed input", input);

    // Keeps the parameter defaults if no run on the crop succeeds; otherwise it becomes a copy of
    // the best of the 3 x 3 x 2 = 18 settings.
    CDescreen::_PARAM_ best;
    double dBestCrop = -1;
    for (int nScreen : {0, 1, 2})
        for (int nStrength : {50, 80, 100})
            for (int nLuma : {0, 1})
            {
                CDescreen::_PARAM_ p;
                p.m_nScreenSize = nScreen;
                p.m_nStrength = nStrength;
                p.m_bLumaOnly = nLuma;
                CHalvicImage8 out;
                double dMs = 0;
                if (RunOurs<CDescreen>(printedCrop, p, out, dMs) && ImageScore::Psnr(out, truthCrop) > dBestCrop)
                    dBestCrop = ImageScore::Psnr(out, truthCrop), best = p;
            }
    SCORED ours;
    {
        CHalvicImage8 out;
        if (RunOurs<CDescreen>(printed, best, out, ours.dMs))
            ours.dPsnr = ImageScore::Psnr(out, photo);
        ours.szSetting = "screen " + std::to_string(best.m_nScreenSize) + ", strength " +
                         std::to_string(best.m_nStrength) + (best.m_bLumaOnly ? ", luma only" : ", RGB");
    }
    Print("ours", ours);
#ifdef TREVIX_HAVE_OPENCV
    const PEER blurPeer{"opencv GaussianBlur", {0.8, 1.0, 1.3, 1.6, 2.0, 2.5, 3.0}, RunOpenCvBlur, false};
#else
    const PEER blurPeer{"opencv GaussianBlur", {}, nullptr, false};
#endif
    const SCORED peer = TuneAndRun(blurPeer, printedCrop, truthCrop, printed, photo);
    BenchReport::PrintPair("Descreen 12MP", ours.dMs, peer.dMs, "opencv GaussianBlur (best sigma)");
    if (peer.dMs >= 0)
        BenchReport::PrintGoal("at least 1 dB above the best blur", ours.dPsnr >= peer.dPsnr + 1);
    // This limit is absolute, so it is printed whether or not a peer ran.
    BenchReport::PrintGoal("under 400 ms", ours.dMs < 400);
}

// ---- Integer DCT ----

void BenchDct(const CHalvicImage8& photo)
{
    // Rounds both sides down to whole blocks, so the loops below never meet a partial one: 4032
    // stays 4032, while 4035 would also become 4032. At 4032 x 3024 that makes 504 x 378 = 190512
    // blocks.
    const int W = photo.m_nWidth / 8 * 8, H = photo.m_nHeight / 8 * 8;
    std::printf("8 x 8 DCT over every block of a %d x %d plane, one thread each\n", W, H);
    std::vector<int> plane(size_t(W) * H);
    // Only the green component is used. Subtracting 128 moves it from 0..255 to -128..127, centred
    // on zero.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            plane[size_t(y) * W + x] = photo.GetPixel(x, y).g - 128;
    std::vector<int16_t> coef(size_t(W) * H);
    const double dOurs = BenchReport::TimeMs([&] {
        // The input is read from the plane with a row step of W, but the coefficients are packed
        // block after block, 64 at a time. The counter is set inside the timed function so that
        // each repeat starts again at the first block.
        size_t n = 0;
        for (int y = 0; y < H; y += 8)
            for (int x = 0; x < W; x += 8, n += 64)
                CDct(&plane[size_t(y) * W + x], &coef[n], W);
        benchmark::DoNotOptimize(coef.data());
    });
    // Check once: the first block's DC against the plain sum.
    int nSum = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            nSum += plane[size_t(y) * W + x];
    // A first block with the constant value 10 sums to 640, so the second figure would read 80.0;
    // the two printed numbers should lie close together.
    std::printf("  ours: first block DC %d, sum / 8 = %.1f\n", coef[0], nSum / 8.0);

    // A negative time stands for a peer that did not run, and the choice of the fastest peer below
    // skips it.
    double dOpenCv = -1, dFftw = -1;
#ifdef TREVIX_HAVE_OPENCV
    {
        // OpenCV's dct takes floating-point input only, so the integer plane is converted first,
        // outside the timed part.
        cv::Mat src(H, W, CV_32F);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                src.at<float>(y, x) = static_cast<float>(plane[size_t(y) * W + x]);
        cv::Mat dst(H, W, CV_32F);
        dOpenCv = BenchReport::TimeMs([&] {
            for (int y = 0; y < H; y += 8)
                for (int x = 0; x < W; x += 8)
                {
                    // This is a view into dst that already has the size and type of the result, so
                    // each transform writes into the large matrix without allocating.
                    cv::Mat out = dst(cv::Rect(x, y, 8, 8));
                    cv::dct(src(cv::Rect(x, y, 8, 8)), out);
                }
            benchmark::DoNotOptimize(dst.data);
        });
        std::printf("  opencv: first block DC %.1f (orthonormal: 8 x ours / 8)\n", dst.at<float>(0, 0));
    }
#endif
#ifdef TREVIX_HAVE_FFTW
    {
        std::vector<double> in(size_t(W) * H), out(size_t(W) * H);
        for (size_t i = 0; i < in.size(); i++)
            in[i] = plane[i];
        // One plan for a row of blocks: W / 8 transforms of 8 x 8 embedded in the W-wide plane.
        const int n[2] = {8, 8};
        // The second entry tells FFTW that the rows of a block lie W values apart. In the plan
        // below, values within a row are 1 apart and neighbouring blocks start 8 apart.
        const int embed[2] = {8, W};
        const fftw_r2r_kind kinds[2] = {FFTW_REDFT10, FFTW_REDFT10};
        fftw_plan plan = fftw_plan_many_r2r(2, n, W / 8, in.data(), embed, 1, 8, out.data(), embed, 1, 8, kinds,
                                            FFTW_MEASURE);
        for (size_t i = 0; i < in.size(); i++)
            in[i] = plane[i]; // FFTW_MEASURE may overwrite the input
        // If planning fails, the time stays at -1 and this peer drops out of the comparison.
        if (plan)
        {
            // The one plan is run H / 8 times on different addresses, which FFTW allows only if
            // they are aligned like the arrays it was planned with. Each step moves 8 * W doubles,
            // and as W is a multiple of 8 that is a multiple of 512 bytes, so the alignment is
            // kept. Planning is not part of the time.
            dFftw = BenchReport::TimeMs([&] {
                for (int y = 0; y < H; y += 8)
                    fftw_execute_r2r(plan, &in[size_t(y) * W], &out[size_t(y) * W]);
                benchmark::DoNotOptimize(out.data());
            });
            // The output keeps the layout of the plane, so element 0 is the DC of the first block.
            // A block with the constant value 10 gives 4 x 640 = 2560.
            std::printf("  fftw: first block DC %.1f (unnormalised: 4 x sum)\n", out[0]);
            fftw_destroy_plan(plan);
        }
    }
#endif
    BenchReport::PrintPair("Integer DCT 12MP", dOurs, dOpenCv, "opencv dct");
    BenchReport::PrintPair("Integer DCT 12MP", dOurs, dFftw, "fftw REDFT10");
    double dFastest = -1;
    for (double d : {dOpenCv, dFftw})
        if (d >= 0 && (dFastest < 0 || d < dFastest))
            dFastest = d;
    if (dFastest >= 0)
        BenchReport::PrintGoal("faster than the fastest peer", dOurs < dFastest);
}

int Run()
{
#ifdef TREVIX_HAVE_OPENCV
    // The thread counts are set before any section runs, so the sweeps and the timed runs of these
    // libraries work under the same setting.
    cv::setNumThreads(PEER_THREADS);
#endif
#ifdef TREVIX_HAVE_GEGL
    g_object_set(gegl_config(), "threads", PEER_THREADS, nullptr);
#endif
#ifdef TREVIX_HAVE_VIPS
    vips_concurrency_set(PEER_THREADS);
#endif
    CHalvicImage8 photo;
    // A photo that cannot be loaded ends the run with 0, so an absent corpus does not count as a
    // failure.
    if (!BenchCorpus::LoadPhoto("DetailBench", PHOTO, &photo))
        return 0;
    // Alpha is made opaque once here, and the pictures derived from the photo inherit it. The GEGL
    // peer also writes 255, so alpha cannot set its result apart from the others.
    for (uint32_t i = 0; i < photo.m_nTotalPixel; i++)
        photo.m_pBits[i].a = 255;
    // The sections take the photo by const reference and work on their own copies, so none of them
    // changes the input of the next.
    BenchDct(photo);
    BenchSharpen(photo);
    BenchDescreen(photo);
    BenchAntiBlur(photo);
    // The goals are only printed; a missed one does not change this result.
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
