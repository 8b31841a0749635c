// The two enlargements of the resize on a 24 MP corpus photo box-reduced by 2 to 6 MP (in 16-bit linear light) and
// enlarged back: method 5 (the two-times enlarger: three-times strips with every finishing stage, reduced) and
// method 4 (the advanced resize's band enlargement with its edge enhancement), in the same run as OpenCV resize
// (INTER_LANCZOS4), libvips resize (lanczos3), ImageMagick's Lanczos filter and G'MIC's cubic resize. Every peer gets
// the same 16-bit picture; every result is converted to 8-bit sRGB and scored against the photo (PSNR over R, G, B;
// SSIM of the luma). All sides run on 8 threads: ours on the helper pool, each peer with its own threads.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/EnlargePeers.h"
#include "Bench/Common/ImagePeers.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Resize/ImageSize.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif
#ifdef TREVIX_HAVE_GMIC
#include <gmic.h>
#endif

namespace
{
const char* const PHOTO = "exif/digicam_corpus/Sony_A6400_DSC00007.JPG"; // 6000 x 4000
constexpr int FACTOR = 2;
constexpr int REPEATS = 2;
constexpr int PEER_THREADS = 8;
// A peer still running after this long is stopped and reported as such.
constexpr double PEER_LIMIT_MS = 240000;
// Mean colour difference (of 65535) to our method 4 result above which a side did other work.
constexpr double SAME_WORK_LIMIT = 3000;
// Goals: method 4 within this many dB of the best peer's PSNR, method 5 under this many ms.
constexpr double PSNR_GOAL_DB = 0.3;
constexpr double X2_TIME_GOAL_MS = 2000;

// The photo (8-bit, the truth), its size, and its reduction (16-bit linear).
struct INPUT
{
    CHalvicImage8 truth;
    CHalvicImage16 reduced;
    int w = 0, h = 0;
};

bool Prepare(INPUT& in)
{
    if (!BenchCorpus::LoadPhoto("X2EnlargeBench", PHOTO, &in.truth))
        return false;
    // Even sides, so that two times the reduction is the photo's size.
    in.w = static_cast<int>(in.truth.m_nWidth) / FACTOR * FACTOR;
    in.h = static_cast<int>(in.truth.m_nHeight) / FACTOR * FACTOR;
    CHalvicImage8 cropped;
    cropped.Create(in.w, in.h);
    for (int y = 0; y < in.h; y++)
        std::copy(in.truth.GetBuffer(0, y), in.truth.GetBuffer(0, y) + in.w, cropped.GetBuffer(0, y));
    in.truth.DuplicateFrom(&cropped);
    return EnlargePeers::BoxReduce(in.truth, FACTOR, &in.reduced);
}

using EnlargePeers::PEER;
using EnlargePeers::RESULT;

bool OursMethod(int nMethod, const CHalvicImage16& src, CHalvicImage16& out, int w, int h)
{
    CImageSize size;
    size.m_Param.m_nMethod = nMethod;
    return size.ResizeImage(&src, &out, w, h);
}

#ifdef TREVIX_HAVE_GMIC
// G'MIC's cubic resize on the three colour planes as floats of the 16-bit levels; alpha stays opaque.
bool RunGmic(const CHalvicImage16& src, int w, int h, ImagePeers::SAMPLES& samples)
{
    const unsigned W = src.m_nWidth, H = src.m_nHeight;
    const size_t nPlane = size_t(W) * H;
    gmic_list<float> images;
    gmic_list<char> names;
    images.assign(1);
    images[0].assign(W, H, 1, 3);
    for (size_t i = 0; i < nPlane; i++)
    {
        images[0]._data[i] = src.m_pBits[i].r;
        images[0]._data[nPlane + i] = src.m_pBits[i].g;
        images[0]._data[2 * nPlane + i] = src.m_pBits[i].b;
    }
    char szCommand[96];
    // Interpolation 5 is the cubic one.
    std::snprintf(szCommand, sizeof(szCommand), "resize %d,%d,1,3,5", w, h);
    try
    {
        gmic(szCommand, images, names, nullptr, true);
    }
    catch (const gmic_exception& e)
    {
        std::printf("  gmic failed: %s\n", e.what());
        return false;
    }
    if (images[0]._width != unsigned(w) || images[0]._height != unsigned(h))
        return false;
    auto clamp = [](float v) { return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v + 0.5f)); };
    const size_t nOut = size_t(w) * h;
    samples.resize(4 * nOut);
    for (size_t i = 0; i < nOut; i++)
    {
        samples[4 * i] = clamp(images[0]._data[2 * nOut + i]);
        samples[4 * i + 1] = clamp(images[0]._data[nOut + i]);
        samples[4 * i + 2] = clamp(images[0]._data[i]);
        samples[4 * i + 3] = 65535;
    }
    return true;
}
#endif

std::vector<PEER> Peers(std::vector<std::string>& rgMissing)
{
#ifdef TREVIX_HAVE_OPENCV
    std::vector<PEER> rg =
        EnlargePeers::LanczosPeers(FACTOR, {cv::INTER_LANCZOS4}, {"opencv INTER_LANCZOS4"}, rgMissing);
#else
    std::vector<PEER> rg = EnlargePeers::LanczosPeers(FACTOR, {}, {}, rgMissing);
#endif
#ifdef TREVIX_HAVE_GMIC
    rg.push_back({"gmic resize cubic", [](const CHalvicImage16& src, CHalvicImage16& out, int w, int h) {
                      // G'MIC cannot be stopped from outside: it runs in a child that is killed at the limit.
                      ImagePeers::SAMPLES samples(4u * w * h);
                      const BenchProcess::CHILD_TIMING t = BenchProcess::TimeInChild(
                          [&](void* pShared) {
                              ImagePeers::SAMPLES result;
                              if (!RunGmic(src, w, h, result))
                                  return -1.0;
                              std::memcpy(pShared, result.data(), result.size() * sizeof(uint16_t));
                              return 0.0;
                          },
                          samples.size() * sizeof(uint16_t), samples.data(), PEER_LIMIT_MS);
                      if (t.nResult == BenchProcess::CHILD_RESULT::TIMED_OUT)
                          std::printf("  gmic stopped after %.0f s\n", PEER_LIMIT_MS / 1000);
                      return t.nResult == BenchProcess::CHILD_RESULT::FINISHED &&
                             EnlargePeers::FromSamples(samples, out, w, h);
                  }});
#else
    rgMissing.push_back("gmic");
#endif
    return rg;
}

int Run()
{
    INPUT in;
    if (!Prepare(in))
        return 0;
    std::printf("X2Enlarge %ux%u -> %dx%d (%s)\n", in.reduced.m_nWidth, in.reduced.m_nHeight, in.w, in.h, PHOTO);
    std::vector<PEER> rgSides = {
        {"ours method 5 (2x enlarger)",
         [](const CHalvicImage16& s, CHalvicImage16& o, int w, int h) {
             return OursMethod(CImageSize::METHOD_X2, s, o, w, h);
         }},
        {"ours method 4 (advanced)",
         [](const CHalvicImage16& s, CHalvicImage16& o, int w, int h) {
             return OursMethod(CImageSize::METHOD_ADVANCED, s, o, w, h);
         }},
    };
    std::vector<std::string> rgMissing;
    for (PEER& peer : Peers(rgMissing))
        rgSides.push_back(std::move(peer));
    EnlargePeers::SetPeerThreads(PEER_THREADS);

    std::vector<RESULT> rgResults;
    CHalvicImage16 reference; // our method 4 result, against which every side's work is checked
    for (const PEER& side : rgSides)
    {
        CHalvicImage16 out;
        if (!side.fnRun(in.reduced, out, in.w, in.h) || out.m_nWidth != unsigned(in.w) ||
            out.m_nHeight != unsigned(in.h))
        {
            std::printf("  %-28s failed\n", side.szName.c_str());
            rgResults.push_back({side.szName});
            continue;
        }
        if (reference.m_pBits == nullptr)
            reference.DuplicateFrom(&out);
        const double dDiff = EnlargePeers::MeanDifference(reference, out);
        if (dDiff > SAME_WORK_LIMIT)
        {
            std::fprintf(stderr, "X2EnlargeBench: %s differs from ours by %.0f on average: other work\n",
                         side.szName.c_str(), dDiff);
            return 1;
        }
        const double dMs = BenchReport::TimeMs(
            [&] { benchmark::DoNotOptimize(side.fnRun(in.reduced, out, in.w, in.h)); }, REPEATS);
        rgResults.push_back(EnlargePeers::Score(side.szName, out, dMs, in.truth));
    }
    for (const std::string& sz : rgMissing)
        std::printf("  %-28s peer missing\n", sz.c_str());

    const RESULT& x2 = rgResults[0];
    const RESULT& advanced = rgResults[1];
    const RESULT* pBestPsnr = nullptr;
    const RESULT* pBestSsim = nullptr;
    const RESULT* pFastest = nullptr;
    for (size_t i = 2; i < rgResults.size(); i++)
    {
        const RESULT& r = rgResults[i];
        if (r.dMs < 0)
            continue;
        if (pBestPsnr == nullptr || r.dPsnr > pBestPsnr->dPsnr)
            pBestPsnr = &r;
        if (pBestSsim == nullptr || r.dSsim > pBestSsim->dSsim)
            pBestSsim = &r;
        if (pFastest == nullptr || r.dMs < pFastest->dMs)
            pFastest = &r;
    }
    const std::string szSize = std::to_string(in.w) + "x" + std::to_string(in.h);
    BenchReport::PrintPair("X2Enlarge method 5 -> " + szSize, x2.dMs, pFastest ? pFastest->dMs : -1,
                           pFastest ? pFastest->szName : "peer");
    BenchReport::PrintPair("X2Enlarge method 4 -> " + szSize, advanced.dMs, pFastest ? pFastest->dMs : -1,
                           pFastest ? pFastest->szName : "peer");
    if (pBestPsnr != nullptr)
    {
        std::printf("  method 4 PSNR %.2f dB vs best peer %.2f dB (%s): %+.2f dB, goal within %.1f dB: %s\n",
                    advanced.dPsnr, pBestPsnr->dPsnr, pBestPsnr->szName.c_str(), advanced.dPsnr - pBestPsnr->dPsnr,
                    PSNR_GOAL_DB, advanced.dPsnr >= pBestPsnr->dPsnr - PSNR_GOAL_DB ? "met" : "missed");
        std::printf("  method 5 SSIM %.4f vs best peer %.4f (%s): goal at least the best peer's: %s; its PSNR %.2f dB "
                    "(%+.2f dB, the added texture lowers it by design)\n",
                    x2.dSsim, pBestSsim->dSsim, pBestSsim->szName.c_str(), x2.dSsim >= pBestSsim->dSsim ? "met" : "missed",
                    x2.dPsnr, x2.dPsnr - pBestPsnr->dPsnr);
    }
    std::printf("  method 5 %.0f ms on %d threads, goal under %.0f ms: %s\n", x2.dMs, BenchReport::ThreadCount(),
                X2_TIME_GOAL_MS, x2.dMs >= 0 && x2.dMs < X2_TIME_GOAL_MS ? "met" : "missed");
    std::printf("  peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1048576.0);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
