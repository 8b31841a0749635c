// The three-times enlarger on a 12 MP corpus photo cropped to 3999 x 3000 and box-reduced by 3 to 1333 x 1000 (in
// 16-bit linear light), enlarged back to 3999 x 3000, in the same run as OpenCV resize (INTER_CUBIC, INTER_LANCZOS4),
// libvips resize (lanczos3) and ImageMagick's Lanczos filter at 300 %. Every peer gets the same 16-bit picture; every
// result is converted to 8-bit sRGB and scored against the cropped photo (PSNR over R, G, B; SSIM of the luma).
// Times: ours on one thread and on the helper pool; each peer on one thread. Last, ours on the pool with every
// finishing stage as the two-times enlarger runs them (peaks, thin lines, deblurring, texture), scored the same way.
// The photo is a colour chart (flat patches and straight edges); the same sides are also scored once on the corpus's
// textured photo tiled to 12 MP (cropped to 4095 x 3072, reduced to 1365 x 1024), where fine detail decides.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/EnlargePeers.h"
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
    return EnlargePeers::BoxReduce(in.truth, FACTOR, &in.reduced);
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

using EnlargePeers::PEER;
using EnlargePeers::RESULT;
using EnlargePeers::Score;

std::vector<PEER> Peers(std::vector<std::string>& rgMissing);

// Every side once on the textured photo, scored (no timing: the chart run times them).
int ScoreTextured()
{
    CHalvicImage8 tiled;
    if (!BenchCorpus::LoadTexturedPhoto12MP("X3EnlargeBench", &tiled))
        return 0;
    const int w = static_cast<int>(tiled.m_nWidth) / FACTOR * FACTOR, h = static_cast<int>(tiled.m_nHeight) / FACTOR * FACTOR;
    INPUT in;
    in.truth.Create(w, h);
    for (int y = 0; y < h; y++)
        std::copy(tiled.GetBuffer(0, y), tiled.GetBuffer(0, y) + w, in.truth.GetBuffer(0, y));
    if (!EnlargePeers::BoxReduce(in.truth, FACTOR, &in.reduced))
        return 1;
    std::printf("X3Enlarge textured %ux%u -> %dx%d (%s tiled)\n", in.reduced.m_nWidth, in.reduced.m_nHeight, w, h,
                BenchCorpus::TEXTURED_PHOTO);
    std::vector<PEER> rgSides = {{"ours", [](const CHalvicImage16& s, CHalvicImage16& o, int, int) { return Ours(s, o); }},
                                 {"ours, finishing stages", [](const CHalvicImage16& s, CHalvicImage16& o, int, int) {
                                      return OursFinished(s, o);
                                  }}};
    std::vector<std::string> rgMissing;
    for (PEER& peer : Peers(rgMissing))
        rgSides.push_back(std::move(peer));
    for (const PEER& side : rgSides)
    {
        CHalvicImage16 out;
        if (side.fnRun(in.reduced, out, w, h))
            Score(side.szName, out, -1, in.truth);
        else
            std::printf("  %-28s failed\n", side.szName.c_str());
    }
    return 0;
}

std::vector<PEER> Peers(std::vector<std::string>& rgMissing)
{
#ifdef TREVIX_HAVE_OPENCV
    return EnlargePeers::LanczosPeers(FACTOR, {cv::INTER_CUBIC, cv::INTER_LANCZOS4},
                                      {"opencv INTER_CUBIC", "opencv INTER_LANCZOS4"}, rgMissing);
#else
    return EnlargePeers::LanczosPeers(FACTOR, {}, {}, rgMissing);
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

    EnlargePeers::SetPeerThreads(1);
    std::vector<std::string> rgMissing;
    for (const PEER& peer : Peers(rgMissing))
    {
        CHalvicImage16 out;
        if (!peer.fnRun(g_input.reduced, out, BIG_WIDTH, BIG_HEIGHT))
        {
            std::printf("  %-28s peer failed\n", peer.szName.c_str());
            continue;
        }
        const double dDiff = EnlargePeers::MeanDifference(ours, out);
        if (dDiff > SAME_WORK_LIMIT)
        {
            std::fprintf(stderr, "X3EnlargeBench: %s differs from ours by %.0f on average: other work\n",
                         peer.szName.c_str(), dDiff);
            return 1;
        }
        const double dMs = BenchReport::TimeMs(
            [&] { benchmark::DoNotOptimize(peer.fnRun(g_input.reduced, out, BIG_WIDTH, BIG_HEIGHT)); }, REPEATS);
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
    if (const int nResult = ScoreTextured())
        return nResult;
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
