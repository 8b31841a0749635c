// Non-local-means noise reduction on a 12 MP corpus photo with seeded Gaussian noise of sigma 10 and 20 (8-bit
// levels, each channel its own), in the same run as OpenCV fastNlMeansDenoisingColored, G'MIC denoise and GEGL
// denoise-dct. Ours runs at AutoGetAmount's proposal and at the best strength of a sweep; each peer's strength is
// tuned per sigma on a central 1 MP crop, then the whole photo is timed once at the chosen value. Every result is
// scored against the clean photo (PSNR over R, G, B; SSIM of the luma). Ours works on the 16-bit linear picture and
// is converted back to 8-bit sRGB for the score; the peers work on the 8-bit picture. Threads: 8 for every peer and
// the helper pool for ours.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/GmicPeer.h"
#include "Bench/Common/PeerTuning.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImageScore.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/NoiseReductionNLM.h"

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
    std::mt19937 rng(nSeed);
    std::normal_distribution<double> noise(0.0, dSigma);
    auto add = [&](uint8_t v) { return static_cast<uint8_t>(std::clamp(std::lround(v + noise(rng)), 0L, 255L)); };
    for (uint32_t i = 0; i < noisy.m_nTotalPixel; i++)
    {
        CPixel8& p = noisy.m_pBits[i];
        p.r = add(p.r);
        p.g = add(p.g);
        p.b = add(p.b);
    }
}

using PeerTuning::PEER;
using PeerTuning::Print;
using PeerTuning::SCORED;

double ElapsedMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// ---- Ours ----

bool RunOurs(const CHalvicImage16& noisy16, int nAmount, CHalvicImage8& out, double& dMs)
{
    CHalvicImage16 src, dst;
    src.DuplicateFrom(&noisy16);
    dst.Create(src.m_nWidth, src.m_nHeight);
    CNoiseReductionNLM alg;
    CNoiseReductionNLM::_PARAM_ param;
    param.m_nAmount = nAmount;
    param.m_bCleanColor = 1;
    alg.m_pSrcImage = &src;
    alg.m_pDstImage = &dst;
    alg.m_pParam = &param;
    const auto t0 = std::chrono::steady_clock::now();
    const bool bOk = alg.DoAlgorithm();
    dMs = ElapsedMs(t0);
    return bOk && dst.To8Bit(&out, COLOR_SPACE_SRGB);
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
                dOpenCvMs = s.dMs;
        }
        BenchReport::PrintPair("NLM sigma " + std::to_string(static_cast<int>(dSigma)) + " (proposed strength)",
                               proposed.dMs, dOpenCvMs, "opencv fastNlMeansDenoisingColored");
        if (dBestPeerPsnr > 0)
            std::printf("  PSNR: ours best %.2f dB, proposed %.2f dB, best peer %.2f dB (ours - peer %+.2f dB)\n",
                        best.dPsnr, proposed.dPsnr, dBestPeerPsnr, best.dPsnr - dBestPeerPsnr);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
