// Non-local-means noise reduction on a 12 MP corpus photo with seeded Gaussian noise of sigma 10 and 20 (8-bit
// levels, each channel its own), in the same run as OpenCV fastNlMeansDenoisingColored, G'MIC denoise and GEGL
// denoise-dct. Ours runs at AutoGetAmount's proposal and at the best strength of a sweep; each peer's strength is
// tuned per sigma on a central 1 MP crop, then the whole photo is timed once at the chosen value. Every result is
// scored against the clean photo (PSNR over R, G, B; SSIM of the luma). Ours works on the 16-bit linear picture and
// is converted back to 8-bit sRGB for the score; the peers work on the 8-bit picture. Threads: 8 for every peer and
// the helper pool for ours.
// The block-matching reducer (the skin smoothing's) runs on the same noisy photos and is scored beside them. The skin
// smoothing runs on the photo whose skin-hued pixels alone get noise of sigma 8, beside OpenCV bilateralFilter (d 9)
// and ximgproc guidedFilter applied through our skin mask: PSNR inside the noisy region, and the largest change where
// the mask is 0.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/GmicPeer.h"
#include "Bench/Common/ImageScore.h"
#include "Bench/Common/PeerTuning.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/Noise/NoiseReduction.h"
#include "Src/Algorithm/Filters/Noise/NoiseReductionNLM.h"
#include "Src/Algorithm/Filters/Repair/SkinClean.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/imgproc.hpp>
#if __has_include(<opencv2/ximgproc.hpp>)
#include <opencv2/ximgproc.hpp>
#define TREVIX_HAVE_XIMGPROC 1
#endif
#endif
#ifdef TREVIX_HAVE_GEGL
#include <gegl.h>
#endif

namespace
{
const char* const PHOTO = "exif/digicam_corpus/Apple_iPhone_13_Pro_IMG_8568.JPG"; // 4032 x 3024
constexpr int CROP_SIDE = 1024;
constexpr int PEER_THREADS = 8;
// Longest peer run waited for (G'MIC runs in a child process killed at this limit).
constexpr double PEER_LIMIT_MS = 240000;
const int STRENGTHS[] = {20, 35, 50, 65, 80, 100};

void AddNoise(const CHalvicImage8& clean, CHalvicImage8& noisy, double dSigma, uint32_t nSeed)
{
    noisy.DuplicateFrom(&clean);
    SyntheticPhoto::AddGaussianNoise(noisy, dSigma, nSeed);
}

using PeerTuning::PEER;
using PeerTuning::Print;
using PeerTuning::SCORED;

double ElapsedMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// ---- Ours ----

// One timed run of alg with pParam from a copy of noisy16 into a fresh destination, converted to 8-bit sRGB.
bool RunTimed(CAlgorithm& alg, void* pParam, const CHalvicImage16& noisy16, CHalvicImage8& out, double& dMs)
{
    CHalvicImage16 src, dst;
    src.DuplicateFrom(&noisy16);
    dst.Create(src.m_nWidth, src.m_nHeight);
    alg.m_pSrcImage = &src;
    alg.m_pDstImage = &dst;
    alg.m_pParam = pParam;
    const auto t0 = std::chrono::steady_clock::now();
    const bool bOk = alg.DoAlgorithm();
    dMs = ElapsedMs(t0);
    return bOk && dst.To8Bit(&out, COLOR_SPACE_SRGB);
}

bool RunOurs(const CHalvicImage16& noisy16, int nAmount, CHalvicImage8& out, double& dMs)
{
    CNoiseReductionNLM alg;
    CNoiseReductionNLM::_PARAM_ param;
    param.m_nAmount = nAmount;
    param.m_bCleanColor = 1;
    return RunTimed(alg, &param, noisy16, out, dMs);
}

// ---- Peers: one call per setting, on an 8-bit picture; their settings are per sigma, times sigma ----

#ifdef TREVIX_HAVE_OPENCV
bool RunOpenCv(const CHalvicImage8& in, double h, CHalvicImage8& out)
{
    // Our pixels are B, G, R, A bytes: OpenCV's BGR order with the alpha dropped.
    cv::Mat bgra(static_cast<int>(in.m_nHeight), static_cast<int>(in.m_nWidth), CV_8UC4, in.m_pBits), bgr, result;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    cv::fastNlMeansDenoisingColored(bgr, result, static_cast<float>(h), static_cast<float>(h), 7, 21);
    cv::Mat outBgra(static_cast<int>(in.m_nHeight), static_cast<int>(in.m_nWidth), CV_8UC4, out.m_pBits);
    cv::cvtColor(result, outBgra, cv::COLOR_BGR2BGRA);
    return true;
}
#endif

#ifdef TREVIX_HAVE_GEGL
bool RunGegl(const CHalvicImage8& in, double dSigma, CHalvicImage8& out)
{
    const GeglRectangle rc = {0, 0, static_cast<int>(in.m_nWidth), static_cast<int>(in.m_nHeight)};
    GeglBuffer* pBuffer = gegl_buffer_new(&rc, babl_format("R'G'B'A u8"));
    // B, G, R, A bytes: swapped to R, G, B, A for GEGL and back.
    std::vector<uint8_t> rg(size_t(in.m_nTotalPixel) * 4);
    for (uint32_t i = 0; i < in.m_nTotalPixel; i++)
    {
        const CPixel8 p = in.m_pBits[i];
        rg[4 * i] = p.r, rg[4 * i + 1] = p.g, rg[4 * i + 2] = p.b, rg[4 * i + 3] = 255;
    }
    gegl_buffer_set(pBuffer, &rc, 0, babl_format("R'G'B'A u8"), rg.data(), GEGL_AUTO_ROWSTRIDE);
    GeglNode* pGraph = gegl_node_new();
    GeglNode* pSrc = gegl_node_new_child(pGraph, "operation", "gegl:buffer-source", "buffer", pBuffer, nullptr);
    GeglNode* pOp = gegl_node_new_child(pGraph, "operation", "gegl:denoise-dct", "sigma", dSigma, nullptr);
    gegl_node_link(pSrc, pOp);
    gegl_node_blit(pOp, 1.0, &rc, babl_format("R'G'B'A u8"), rg.data(), GEGL_AUTO_ROWSTRIDE, GEGL_BLIT_DEFAULT);
    g_object_unref(pGraph);
    g_object_unref(pBuffer);
    for (uint32_t i = 0; i < in.m_nTotalPixel; i++)
        out.m_pBits[i] = CPixel8(rg[4 * i], rg[4 * i + 1], rg[4 * i + 2], 255);
    return true;
}
#endif

#ifdef TREVIX_HAVE_GMIC
bool RunGmic(const CHalvicImage8& in, double dSigmaP, CHalvicImage8& out)
{
    char szCommand[96];
    // Spatial deviation 10, patch deviation as the setting, patch 5, lookup 6, smoothness 1, fast approximation.
    std::snprintf(szCommand, sizeof(szCommand), "denoise 10,%.2f,5,6,1,1", dSigmaP);
    return GmicPeer::Run(in, szCommand, out);
}
#endif

std::vector<PEER> Peers()
{
    std::vector<PEER> rg;
#ifdef TREVIX_HAVE_OPENCV
    rg.push_back({"opencv fastNlMeansColored", {0.6, 0.8, 1.0, 1.2}, RunOpenCv, false});
#else
    rg.push_back({"opencv fastNlMeansColored", {}, nullptr, false});
#endif
#ifdef TREVIX_HAVE_GMIC
    rg.push_back({"gmic denoise", {1.0, 1.5, 2.0, 3.0}, RunGmic, true});
#else
    rg.push_back({"gmic denoise", {}, nullptr, true});
#endif
#ifdef TREVIX_HAVE_GEGL
    rg.push_back({"gegl denoise-dct", {0.5, 0.75, 1.0}, RunGegl, false});
#else
    rg.push_back({"gegl denoise-dct", {}, nullptr, false});
#endif
    return rg;
}

// ---- Block matching: a sweep of strengths and of the two quick block geometries (1: the skin smoothing's, 2: the
// half-size search; mode 0 is measured slower and no better on this photo), colour pass on ----

const int BM_STRENGTHS[] = {60, 90, 130, 199};
const uint8_t BM_MODES[] = {1, 2};

bool RunBlockMatching(const CHalvicImage16& noisy16, int nAmount, uint8_t nMode, CHalvicImage8& out, double& dMs)
{
    CNoiseReduction alg;
    CNoiseReduction::_PARAM_ param;
    param.m_nAmount = nAmount;
    param.m_bCleanColor = 1;
    param.m_nMode = nMode;
    return RunTimed(alg, &param, noisy16, out, dMs);
}

// The sweep on the whole photo, the best printed beside OpenCV's and G'MIC's runs of the same sigma.
void CompareBlockMatching(const CHalvicImage16& noisy16, const CHalvicImage8& clean, double dSigma,
                          const SCORED& openCv, const SCORED& gmic)
{
    SCORED best;
    for (uint8_t nMode : BM_MODES)
        for (int nAmount : BM_STRENGTHS)
        {
            SCORED s;
            CHalvicImage8 out;
            if (!RunBlockMatching(noisy16, nAmount, nMode, out, s.dMs))
            {
                std::printf("  block matching failed at strength %d\n", nAmount);
                continue;
            }
            s.dPsnr = ImageScore::Psnr(out, clean);
            s.dSsim = ImageScore::Ssim(out, clean);
            s.szSetting = "strength " + std::to_string(nAmount) + ", mode " + std::to_string(nMode);
            Print("block matching sweep", s);
            if (s.dPsnr > best.dPsnr)
                best = s;
        }
    Print("block matching (best of sweep)", best);
    const std::string szSigma = std::to_string(static_cast<int>(dSigma));
    BenchReport::PrintPair("Block matching sigma " + szSigma + " (best strength)", best.dMs, openCv.dMs,
                           "opencv fastNlMeansDenoisingColored");
    if (openCv.dMs >= 0 && !openCv.bStopped)
    {
        std::printf("  PSNR: block matching %.2f dB, opencv %.2f dB (%+.2f dB)", best.dPsnr, openCv.dPsnr,
                    best.dPsnr - openCv.dPsnr);
        if (gmic.dMs >= 0 && !gmic.bStopped)
            std::printf(", gmic %.2f dB (%+.2f dB)", gmic.dPsnr, best.dPsnr - gmic.dPsnr);
        std::printf("\n");
        BenchReport::PrintGoal(("block matching within 0.5 dB of opencv NLM, sigma " + szSigma).c_str(),
                               best.dPsnr >= openCv.dPsnr - 0.5);
        BenchReport::PrintGoal(("block matching no slower than opencv NLM, sigma " + szSigma).c_str(),
                               best.dMs <= openCv.dMs);
    }
}

// ---- Skin smoothing: noise on the skin-hued pixels alone ----

constexpr double SKIN_SIGMA = 8.0;
const CPixel16 SKIN_REFERENCE(30000, 18000, 12000); // the skin dialog's starting colour
const int SKIN_RADII[] = {2, 3, 4, 6};

CSkinClean::_PARAM_ SkinRecord(int nRadius)
{
    CSkinClean::_PARAM_ rec;
    rec.m_nRadius = nRadius;
    rec.m_nAmount = 100;
    rec.m_pxSkin = SKIN_REFERENCE;
    return rec;
}

// The skin mask our smoothing builds for a picture.
bool SkinMask(CHalvicImage16& picture, CChannel8& mask)
{
    CSkinClean probe;
    probe.m_pSrcImage = &picture;
    probe.m_Param = SkinRecord(SKIN_RADII[0]);
    return probe.BuildSkinMask() && mask.DuplicateFrom(&probe.m_SkinMask);
}

// PSNR over R, G, B of the pixels where pMask is not 0.
double MaskedPsnr(const CHalvicImage8& out, const CHalvicImage8& truth, const CChannel8& mask)
{
    double dSum = 0;
    uint64_t n = 0;
    for (uint32_t i = 0; i < out.m_nTotalPixel; i++)
    {
        if (mask.m_pBits[i] == 0)
            continue;
        const CPixel8 p = out.m_pBits[i], q = truth.m_pBits[i];
        for (int d : {p.r - q.r, p.g - q.g, p.b - q.b})
            dSum += double(d) * d;
        n += 3;
    }
    return n == 0 || dSum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * n / dSum);
}

// The largest change of a component where pMask is 0.
int LargestChangeOutside(const CHalvicImage8& out, const CHalvicImage8& in, const CChannel8& mask)
{
    int nMax = 0;
    for (uint32_t i = 0; i < out.m_nTotalPixel; i++)
        if (mask.m_pBits[i] == 0)
        {
            const CPixel8 p = out.m_pBits[i], q = in.m_pBits[i];
            nMax = std::max({nMax, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    return nMax;
}

#ifdef TREVIX_HAVE_OPENCV
// A peer's filtered picture blended into the noisy one by our mask, as our smoothing blends its own.
void BlendThroughMask(const CHalvicImage8& noisy, const cv::Mat& filtered, const CChannel8& mask, CHalvicImage8& out)
{
    out.DuplicateFrom(&noisy);
    for (uint32_t i = 0; i < out.m_nTotalPixel; i++)
    {
        const int a = mask.m_pBits[i];
        if (a == 0)
            continue;
        const cv::Vec3b f = filtered.at<cv::Vec3b>(static_cast<int>(i / out.m_nWidth), static_cast<int>(i % out.m_nWidth));
        CPixel8& p = out.m_pBits[i];
        p.b = static_cast<uint8_t>((p.b * (255 - a) + f[0] * a + 127) / 255);
        p.g = static_cast<uint8_t>((p.g * (255 - a) + f[1] * a + 127) / 255);
        p.r = static_cast<uint8_t>((p.r * (255 - a) + f[2] * a + 127) / 255);
    }
}

cv::Mat Bgr(const CHalvicImage8& in)
{
    cv::Mat bgra(static_cast<int>(in.m_nHeight), static_cast<int>(in.m_nWidth), CV_8UC4, in.m_pBits), bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}
#endif

void CompareSkin(const CHalvicImage8& clean)
{
    CHalvicImage16 clean16;
    CChannel8 noiseMask;
    if (!clean16.From8Bit(&clean, COLOR_SPACE_SRGB) || !SkinMask(clean16, noiseMask))
    {
        std::printf("Skin: the clean photo's mask failed\n");
        return;
    }
    // Noise of sigma 8 on every pixel the clean photo's mask reaches, each channel its own.
    CHalvicImage8 noisy;
    noisy.DuplicateFrom(&clean);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, SKIN_SIGMA);
    auto add = [&](uint8_t v) { return static_cast<uint8_t>(std::clamp(std::lround(v + noise(rng)), 0L, 255L)); };
    uint64_t nNoisy = 0;
    for (uint32_t i = 0; i < noisy.m_nTotalPixel; i++)
        if (noiseMask.m_pBits[i] != 0)
        {
            CPixel8& p = noisy.m_pBits[i];
            p.r = add(p.r), p.g = add(p.g), p.b = add(p.b);
            nNoisy++;
        }
    CHalvicImage16 noisy16;
    CChannel8 ourMask;
    noisy16.From8Bit(&noisy, COLOR_SPACE_SRGB);
    if (!SkinMask(noisy16, ourMask))
        return;
    std::printf("Skin: sigma %.0f on %.1f %% of %ux%u (%s)\n", SKIN_SIGMA, 100.0 * nNoisy / noisy.m_nTotalPixel,
                noisy.m_nWidth, noisy.m_nHeight, PHOTO);
    std::printf("  noisy input  PSNR in the skin %.2f dB\n", MaskedPsnr(noisy, clean, noiseMask));

    double dOursMs = -1, dOursPsnr = 0;
    int nOursOutside = -1;
    for (int nRadius : SKIN_RADII)
    {
        CHalvicImage16 dst;
        CSkinClean alg;
        CSkinClean::_PARAM_ rec = SkinRecord(nRadius);
        CHalvicImage8 out;
        const auto t0 = std::chrono::steady_clock::now();
        const bool bOk = BenchMain::RunAlgorithm(alg, &noisy16, &dst, &rec);
        const double dMs = ElapsedMs(t0);
        if (!bOk || !dst.To8Bit(&out, COLOR_SPACE_SRGB))
        {
            std::printf("  ours failed at radius %d\n", nRadius);
            continue;
        }
        const double dPsnr = MaskedPsnr(out, clean, noiseMask);
        const int nOutside = LargestChangeOutside(out, noisy, ourMask);
        std::printf("  ours radius %d  %8.1f ms  PSNR in the skin %.2f dB  largest change outside the mask %d\n",
                    nRadius, dMs, dPsnr, nOutside);
        if (dPsnr > dOursPsnr)
            dOursPsnr = dPsnr, dOursMs = dMs, nOursOutside = nOutside;
    }

    double dBilateralMs = -1, dBilateralPsnr = 0;
#ifdef TREVIX_HAVE_OPENCV
    const cv::Mat bgr = Bgr(noisy);
    for (double dSigmaColor : {10.0, 20.0, 30.0, 50.0})
    {
        cv::Mat filtered;
        CHalvicImage8 out;
        const auto t0 = std::chrono::steady_clock::now();
        cv::bilateralFilter(bgr, filtered, 9, dSigmaColor, 9);
        BlendThroughMask(noisy, filtered, ourMask, out);
        const double dMs = ElapsedMs(t0);
        const double dPsnr = MaskedPsnr(out, clean, noiseMask);
        std::printf("  opencv bilateralFilter d 9, colour sigma %.0f  %8.1f ms  PSNR in the skin %.2f dB  largest "
                    "change outside the mask %d\n",
                    dSigmaColor, dMs, dPsnr, LargestChangeOutside(out, noisy, ourMask));
        if (dPsnr > dBilateralPsnr)
            dBilateralPsnr = dPsnr, dBilateralMs = dMs;
    }
#ifdef TREVIX_HAVE_XIMGPROC
    for (int nRadius : {4, 8})
        for (double dEps : {100.0, 400.0})
        {
            cv::Mat filtered;
            CHalvicImage8 out;
            const auto t0 = std::chrono::steady_clock::now();
            cv::ximgproc::guidedFilter(bgr, bgr, filtered, nRadius, dEps);
            BlendThroughMask(noisy, filtered, ourMask, out);
            const double dMs = ElapsedMs(t0);
            std::printf("  ximgproc guidedFilter r %d, eps %.0f  %8.1f ms  PSNR in the skin %.2f dB  largest change "
                        "outside the mask %d\n",
                        nRadius, dEps, dMs, MaskedPsnr(out, clean, noiseMask), LargestChangeOutside(out, noisy, ourMask));
        }
#else
    std::printf("  ximgproc guidedFilter  peer missing\n");
#endif
#endif
    BenchReport::PrintPair("Skin smoothing (best radius)", dOursMs, dBilateralMs, "opencv bilateralFilter d 9");
    if (dBilateralMs >= 0)
    {
        std::printf("  PSNR in the skin: ours %.2f dB, bilateral %.2f dB (%+.2f dB)\n", dOursPsnr, dBilateralPsnr,
                    dOursPsnr - dBilateralPsnr);
        BenchReport::PrintGoal("skin smoothing faster than bilateralFilter", dOursMs >= 0 && dOursMs < dBilateralMs);
        BenchReport::PrintGoal("skin smoothing PSNR no lower than bilateralFilter", dOursPsnr >= dBilateralPsnr);
    }
    BenchReport::PrintGoal("skin smoothing changes nothing outside the mask band", nOursOutside == 0);
}

int Run()
{
#ifdef TREVIX_HAVE_OPENCV
    cv::setNumThreads(PEER_THREADS);
#endif
#ifdef TREVIX_HAVE_GEGL
    g_object_set(gegl_config(), "threads", PEER_THREADS, nullptr);
#endif
    CHalvicImage8 clean;
    if (!BenchCorpus::LoadPhoto("NoiseReductionBench", PHOTO, &clean))
        return 0;
    CHalvicImage8 cleanCrop;
    PeerTuning::CropCentre(clean, cleanCrop, CROP_SIDE);
    const std::vector<PEER> rgPeers = Peers();
    for (double dSigma : {10.0, 20.0})
    {
        std::printf("Sigma %.0f on %ux%u (%s)\n", dSigma, clean.m_nWidth, clean.m_nHeight, PHOTO);
        CHalvicImage8 noisy, noisyCrop;
        AddNoise(clean, noisy, dSigma, 1);
        PeerTuning::CropCentre(noisy, noisyCrop, CROP_SIDE);
        SCORED input;
        input.dMs = 0;
        input.dPsnr = ImageScore::Psnr(noisy, clean);
        input.dSsim = ImageScore::Ssim(noisy, clean);
        input.szSetting = "no filter";
        Print("noisy input", input);

        // Ours: the proposal, then the sweep.
        CHalvicImage16 noisy16;
        noisy16.From8Bit(&noisy, COLOR_SPACE_SRGB);
        CNoiseReductionNLM proposer;
        const int nProposed = proposer.AutoGetAmount(&noisy16);
        SCORED best, proposed;
        for (int nAmount : STRENGTHS)
        {
            SCORED s;
            CHalvicImage8 out;
            if (!RunOurs(noisy16, nAmount, out, s.dMs))
            {
                std::printf("  ours failed at strength %d\n", nAmount);
                continue;
            }
            s.dPsnr = ImageScore::Psnr(out, clean);
            s.dSsim = ImageScore::Ssim(out, clean);
            s.szSetting = "strength " + std::to_string(nAmount);
            Print("ours sweep", s);
            if (s.dPsnr > best.dPsnr)
                best = s;
        }
        {
            CHalvicImage8 out;
            if (RunOurs(noisy16, nProposed, out, proposed.dMs))
            {
                proposed.dPsnr = ImageScore::Psnr(out, clean);
                proposed.dSsim = ImageScore::Ssim(out, clean);
                proposed.szSetting = "strength " + std::to_string(nProposed) + ", AutoGetAmount";
            }
        }
        Print("ours (proposed)", proposed);
        Print("ours (best of sweep)", best);

        double dBestPeerPsnr = 0, dOpenCvMs = -1;
        SCORED openCv, gmic;
        for (const PEER& peer : rgPeers)
        {
            // Tuned on the crop, timed on the whole photo.
            PEER scaled = peer;
            for (double& k : scaled.rgSettings)
                k *= dSigma;
            const SCORED s = PeerTuning::TuneAndRun(scaled, noisyCrop, cleanCrop, noisy, clean, PEER_LIMIT_MS, true);
            if (!s.bStopped && s.dMs >= 0)
                dBestPeerPsnr = std::max(dBestPeerPsnr, s.dPsnr);
            if (std::string(peer.pszName).rfind("opencv", 0) == 0)
            {
                dOpenCvMs = s.dMs;
                openCv = s;
            }
            if (std::string(peer.pszName).rfind("gmic", 0) == 0)
                gmic = s;
        }
        BenchReport::PrintPair("NLM sigma " + std::to_string(static_cast<int>(dSigma)) + " (proposed strength)",
                               proposed.dMs, dOpenCvMs, "opencv fastNlMeansDenoisingColored");
        if (dBestPeerPsnr > 0)
            std::printf("  PSNR: ours best %.2f dB, proposed %.2f dB, best peer %.2f dB (ours - peer %+.2f dB)\n",
                        best.dPsnr, proposed.dPsnr, dBestPeerPsnr, best.dPsnr - dBestPeerPsnr);
        CompareBlockMatching(noisy16, clean, dSigma, openCv, gmic);
    }
    CompareSkin(clean);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
