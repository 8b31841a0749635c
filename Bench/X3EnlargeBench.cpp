// The three-times enlarger on a 12 MP corpus photo cropped to 3999 x 3000 and box-reduced by 3 to 1333 x 1000 (in
// 16-bit linear light), enlarged back to 3999 x 3000, in the same run as OpenCV resize (INTER_CUBIC, INTER_LANCZOS4),
// libvips resize (lanczos3) and ImageMagick's Lanczos filter at 300 %. Every peer gets the same 16-bit picture; every
// result is converted to 8-bit sRGB and scored against the cropped photo (PSNR over R, G, B; SSIM of the luma).
// Times: ours on one thread and on the helper pool; each peer on one thread. Last, ours on the pool with every
// finishing stage as the two-times enlarger runs them (peaks, thin lines, deblurring, texture), scored the same way.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/ImageScore.h"
#include "Bench/Common/PeerSession.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Algorithm/Resize/X3Enlarge.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
const char* const PHOTO = "exif/digicam_corpus/Apple_iPhone_13_Pro_IMG_8568.JPG"; // 4032 x 3024
constexpr int BIG_WIDTH = 3999;
constexpr int BIG_HEIGHT = 3000;
constexpr int FACTOR = 3;
constexpr int REPEATS = 3;
// Mean difference (of 65535) to OpenCV's cubic result above which ours did other work.
constexpr double SAME_WORK_LIMIT = 3000;

// The shared inputs: the cropped photo (8-bit, the truth) and its reduction (16-bit linear).
struct INPUT
{
    CHalvicImage8 truth;
    CHalvicImage16 reduced;
};

bool Prepare(INPUT& in)
{
    CHalvicImage8 photo;
    if (!BenchCorpus::LoadPhoto("X3EnlargeBench", PHOTO, &photo) || photo.m_nWidth < BIG_WIDTH ||
        photo.m_nHeight < BIG_HEIGHT)
        return false;
    const int x0 = (static_cast<int>(photo.m_nWidth) - BIG_WIDTH) / 2;
    const int y0 = (static_cast<int>(photo.m_nHeight) - BIG_HEIGHT) / 2;
    in.truth.Create(BIG_WIDTH, BIG_HEIGHT);
    for (int y = 0; y < BIG_HEIGHT; y++)
        std::copy(photo.GetBuffer(x0, y0 + y), photo.GetBuffer(x0, y0 + y) + BIG_WIDTH, in.truth.GetBuffer(0, y));
    CHalvicImage16 truth16;
    if (!truth16.From8Bit(&in.truth, COLOR_SPACE_SRGB))
        return false;
    // At full quality and no sharpening the area reduction by a whole factor is a plain box.
    CImageSize size;
    size.m_Param.m_nQuality = 100;
    size.m_Param.m_nSharpen = 0;
    return size.AverageScaleDown(&truth16, &in.reduced, BIG_WIDTH / FACTOR, BIG_HEIGHT / FACTOR);
}

// The switches the enlargement runs with here: peaks pushed, no finishing stage.
CX3Enlarge::_PARAM_ Switches()
{
    CX3Enlarge::_PARAM_ p;
    p.m_nFakeTexture = 0;
    p.m_nDeblur = 0;
    p.m_bShrinkLine = 0;
    p.m_bSmooth = 0;
    return p;
}

bool Ours(const CHalvicImage16& src, CHalvicImage16& dst)
{
    CX3Enlarge x3;
    x3.m_Param = Switches();
    return x3.FracalX3Enlarge(&src, &dst);
}

// With every finishing stage as the two-times enlarger runs them: peaks, thin lines, deblurring 100, texture 40.
bool OursFinished(const CHalvicImage16& src, CHalvicImage16& dst)
{
    CX3Enlarge x3;
    x3.m_Param.m_nFakeTexture = 40;
    x3.m_Param.m_nDeblur = 100;
    x3.m_uTextureSeed = 1;
    return x3.FracalX3Enlarge(&src, &dst);
}

struct RESULT
{
    std::string szName;
    double dMs = -1; // -1: missing or failed
    double dPsnr = 0;
    double dSsim = 0;
};

RESULT Score(const std::string& szName, const CHalvicImage16& out, double dMs, const CHalvicImage8& truth)
{
    RESULT r;
    r.szName = szName;
    r.dMs = dMs;
    CHalvicImage8 out8;
    if (out.To8Bit(&out8, COLOR_SPACE_SRGB) && out8.m_nWidth == truth.m_nWidth && out8.m_nHeight == truth.m_nHeight)
    {
        r.dPsnr = ImageScore::Psnr(out8, truth);
        r.dSsim = ImageScore::Ssim(out8, truth);
    }
    std::printf("  %-28s %8.1f ms  PSNR %6.2f dB  SSIM %.4f\n", szName.c_str(), dMs, r.dPsnr, r.dSsim);
    std::fflush(stdout);
    return r;
}

double MeanDifference(const CHalvicImage16& a, const CHalvicImage16& b)
{
    double dSum = 0;
    for (uint32_t i = 0; i < a.m_nTotalPixel; i++)
        dSum += std::abs(a.m_pBits[i].r - b.m_pBits[i].r) + std::abs(a.m_pBits[i].g - b.m_pBits[i].g) +
                std::abs(a.m_pBits[i].b - b.m_pBits[i].b);
    return dSum / (3.0 * a.m_nTotalPixel);
}

// A peer: its name and a run on the reduced picture into a 16-bit result of the big size (false on failure).
struct PEER
{
    std::string szName;
    std::function<bool(const CHalvicImage16&, CHalvicImage16&)> fnRun;
};

#if defined(TREVIX_HAVE_VIPS) || defined(TREVIX_HAVE_MAGICK)
// A peer's B, G, R, A samples of the big size as our picture.
bool FromSamples(const ImagePeers::SAMPLES& samples, CHalvicImage16& out)
{
    if (samples.size() != 4u * BIG_WIDTH * BIG_HEIGHT || !out.Create(BIG_WIDTH, BIG_HEIGHT))
        return false;
    std::copy(samples.begin(), samples.end(), reinterpret_cast<uint16_t*>(out.m_pBits));
    return true;
}
#endif

std::vector<PEER> Peers(std::vector<std::string>& rgMissing)
{
    std::vector<PEER> rg;
#ifdef TREVIX_HAVE_OPENCV
    for (const auto& mode : {std::pair<int, const char*>{cv::INTER_CUBIC, "opencv INTER_CUBIC"},
                             std::pair<int, const char*>{cv::INTER_LANCZOS4, "opencv INTER_LANCZOS4"}})
        rg.push_back({mode.second, [nMode = mode.first](const CHalvicImage16& src, CHalvicImage16& out) {
                          if (!out.Create(BIG_WIDTH, BIG_HEIGHT))
                              return false;
                          // B, G, R, A shorts: OpenCV's four-channel order as it stands.
                          const cv::Mat in(static_cast<int>(src.m_nHeight), static_cast<int>(src.m_nWidth), CV_16UC4,
                                           src.m_pBits);
                          cv::Mat dst(BIG_HEIGHT, BIG_WIDTH, CV_16UC4, out.m_pBits);
                          cv::resize(in, dst, cv::Size(BIG_WIDTH, BIG_HEIGHT), 0, 0, nMode);
                          return dst.data == reinterpret_cast<uint8_t*>(out.m_pBits);
                      }});
#else
    rgMissing.push_back("opencv");
#endif
#ifdef TREVIX_HAVE_VIPS
    rg.push_back({"vips resize lanczos3", [](const CHalvicImage16& src, CHalvicImage16& out) {
                      auto fnOp = [](VipsImage* pIn) -> VipsImage* {
                          VipsImage* pResult = nullptr;
                          if (vips_resize(pIn, &pResult, double(FACTOR), "kernel", VIPS_KERNEL_LANCZOS3, nullptr) !=
                                  0 &&
                              pResult)
                          {
                              g_object_unref(pResult);
                              pResult = nullptr;
                          }
                          return pResult;
                      };
                      ImagePeers::SAMPLES samples;
                      return ImagePeers::VipsRun16(src, fnOp, 8u * BIG_WIDTH * BIG_HEIGHT, &samples) &&
                             FromSamples(samples, out);
                  }});
#else
    rgMissing.push_back("vips");
#endif
#ifdef TREVIX_HAVE_MAGICK
    rg.push_back({"imagemagick Lanczos 300%", [](const CHalvicImage16& src, CHalvicImage16& out) {
                      ExceptionInfo* pException = AcquireExceptionInfo();
                      Image* pIn = ImagePeers::MagickImageOf(src);
                      Image* pResized =
                          pIn ? ResizeImage(pIn, BIG_WIDTH, BIG_HEIGHT, LanczosFilter, 1.0, pException) : nullptr;
                      DestroyExceptionInfo(pException);
                      ImagePeers::SAMPLES samples;
                      const bool bOk = pResized != nullptr && ImagePeers::MagickSamples(pResized, &samples) &&
                                       FromSamples(samples, out);
                      if (pResized)
                          DestroyImage(pResized);
                      if (pIn)
                          DestroyImage(pIn);
                      return bOk;
                  }});
#else
    rgMissing.push_back("imagemagick");
#endif
    return rg;
}

void PeersOnOneThread()
{
#ifdef TREVIX_HAVE_OPENCV
    cv::setNumThreads(1);
#endif
#ifdef TREVIX_HAVE_VIPS
    vips_concurrency_set(1);
#endif
#ifdef TREVIX_HAVE_MAGICK
    SetMagickResourceLimit(ThreadResource, 1);
#endif
}

INPUT g_input;
std::vector<RESULT> g_rgResults;
double g_dOursOneThreadMs = -1;
double g_dVipsMs = -1;

// Ours on this thread (no worker yet, so every pass runs here), then each peer on one thread.
int RunOneThread()
{
    std::printf("X3Enlarge %ux%u -> %dx%d (%s)\n", g_input.reduced.m_nWidth, g_input.reduced.m_nHeight, BIG_WIDTH,
                BIG_HEIGHT, PHOTO);
    CHalvicImage16 ours;
    if (!Ours(g_input.reduced, ours))
    {
        std::fprintf(stderr, "X3EnlargeBench: the enlargement failed\n");
        return 1;
    }
    g_dOursOneThreadMs = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(Ours(g_input.reduced, ours)); }, REPEATS);
    g_rgResults.push_back(Score("ours, 1 thread", ours, g_dOursOneThreadMs, g_input.truth));

    PeersOnOneThread();
    std::vector<std::string> rgMissing;
    for (const PEER& peer : Peers(rgMissing))
    {
        CHalvicImage16 out;
        if (!peer.fnRun(g_input.reduced, out))
        {
            std::printf("  %-28s peer failed\n", peer.szName.c_str());
            continue;
        }
        const double dDiff = MeanDifference(ours, out);
        if (dDiff > SAME_WORK_LIMIT)
        {
            std::fprintf(stderr, "X3EnlargeBench: %s differs from ours by %.0f on average: other work\n",
                         peer.szName.c_str(), dDiff);
            return 1;
        }
        const double dMs = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(peer.fnRun(g_input.reduced, out)); },
                                               REPEATS);
        g_rgResults.push_back(Score(peer.szName + ", 1 thread", out, dMs, g_input.truth));
        if (peer.szName.rfind("vips", 0) == 0)
            g_dVipsMs = dMs;
    }
    for (const std::string& sz : rgMissing)
        std::printf("  %-28s peer missing\n", sz.c_str());
    return 0;
}

// Ours again with the passes' row strips on the helper pool, then the summary.
int RunPooled()
{
    CHalvicImage16 ours;
    const double dMs = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(Ours(g_input.reduced, ours)); }, REPEATS);
    std::printf("  %-28s %8.1f ms  (threads %d)\n", "ours, helper pool", dMs, BenchReport::ThreadCount());
    BenchReport::PrintPair("X3Enlarge 1333x1000 -> 3999x3000, 1 thread", g_dOursOneThreadMs, g_dVipsMs,
                           "vips lanczos3 1 thread");
    BenchReport::PrintPair("X3Enlarge 1333x1000 -> 3999x3000, helper pool", dMs, g_dVipsMs, "vips lanczos3 1 thread");
    double dBestPsnr = 0, dLanczosSsim = -1;
    for (const RESULT& r : g_rgResults)
    {
        if (r.szName.rfind("ours", 0) == 0)
            continue;
        dBestPsnr = std::max(dBestPsnr, r.dPsnr);
        if (r.szName.find("LANCZOS4") != std::string::npos)
            dLanczosSsim = r.dSsim;
    }
    if (!g_rgResults.empty() && dBestPsnr > 0)
        std::printf("  ours PSNR %.2f dB vs best peer %.2f dB (%+.2f dB); SSIM %.4f vs opencv LANCZOS4 %.4f\n",
                    g_rgResults[0].dPsnr, dBestPsnr, g_rgResults[0].dPsnr - dBestPsnr, g_rgResults[0].dSsim,
                    dLanczosSsim);
    CHalvicImage16 finished;
    const double dFinishedMs =
        BenchReport::TimeMs([&] { benchmark::DoNotOptimize(OursFinished(g_input.reduced, finished)); }, 1);
    const RESULT r = Score("ours, finishing stages", finished, dFinishedMs, g_input.truth);
    if (dBestPsnr > 0)
        std::printf("  ours with finishing stages PSNR %.2f dB vs best peer %.2f dB (%+.2f dB); SSIM %.4f\n", r.dPsnr,
                    dBestPsnr, r.dPsnr - dBestPsnr, r.dSsim);
    std::printf("  peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1048576.0);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    PeerSession::CPeerSession peers(&argc, &argv);
    if (!peers.IsReady())
        return 1;
    InitImageCore();
    if (!Prepare(g_input))
        return 0;
    if (const int nResult = RunOneThread())
        return nResult;
    return BenchMain::RunOnHelperPool(argc, argv, RunPooled);
}
