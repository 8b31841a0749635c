// The two deblurring commands beside their peers, all in one run on the corpus's textured photo tiled to 12 MP
// (BenchCorpus::LoadTexturedPhoto12MP: a restoration is judged by the edges and texture it brings back).
// Shake: the photo smeared along a 9-pixel diagonal path plus noise of sigma 1/255, restored by the
// blind anti-shake deblur against two non-blind restorations that are given the true path, the quality ceiling: a
// regularised inverse filter on FFTW (Tikhonov, on each colour plane padded by reflection) and G'MIC deconvolve_fft.
// Defocus: the photo blurred by a disc of radius 2 pixels, restored by the network lens deblur
// against the best of a sweep of libvips sharpen and ImageMagick unsharp, and G'MIC deblur_richardsonlucy. Peers are
// tuned by a small sweep on a central crop, then timed and scored (PSNR over R, G, B and SSIM of the luma against the
// sharp photo) on the whole picture. Ours works on the 16-bit linear picture and is scored in 8-bit sRGB; the peers
// work on the 8-bit picture. Both blurs act on the 8-bit sRGB values, the signal every restoration here models (the
// panels and the network work on sRGB-encoded grey). Threads: 8 for every peer, the helper pool for ours. The
// FFTW and G'MIC peers run in forked children.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/GmicPeer.h"
#include "Bench/Common/ImageScore.h"
#include "Bench/Common/PeerTuning.h"
#include "Bench/Common/SharpenPeers.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/Detail/AntiShakeBlur.h"
#include "Src/Algorithm/Filters/Detail/NNDeLensBlur.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef TREVIX_HAVE_FFTW
#include <fftw3.h>
#endif
#ifdef TREVIX_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace
{
using PeerTuning::PEER;
using PeerTuning::Print;
using PeerTuning::SCORED;

constexpr int CROP_SIDE = 1024;
constexpr int PEER_THREADS = 8;
constexpr double PEER_LIMIT_MS = 240000;
constexpr int SHAKE_LENGTH = 9;
constexpr double NOISE_SIGMA = 1.0; // 8-bit levels
constexpr double DISC_RADIUS = 2.0;
constexpr unsigned NOISE_SEED = 20261215;

// A blur kernel: nSide x nSide weights summing to 1, row by row, centred.
struct KERNEL
{
    int nSide = 0;
    std::vector<float> rg;
};

// The shake: SHAKE_LENGTH pixels on the diagonal, down and to the right.
const KERNEL& ShakeKernel()
{
    static const KERNEL s_kernel = [] {
        KERNEL k;
        k.nSide = SHAKE_LENGTH;
        k.rg.assign(SHAKE_LENGTH * SHAKE_LENGTH, 0.0f);
        for (int i = 0; i < SHAKE_LENGTH; i++)
            k.rg[i * SHAKE_LENGTH + i] = 1.0f / SHAKE_LENGTH;
        return k;
    }();
    return s_kernel;
}

// A defocus disc of radius DISC_RADIUS with its rim anti-aliased by 4 x 4 samples a pixel.
KERNEL DiscKernel()
{
    KERNEL k;
    const int nHalf = static_cast<int>(std::ceil(DISC_RADIUS));
    k.nSide = 2 * nHalf + 1;
    k.rg.assign(k.nSide * k.nSide, 0.0f);
    double dSum = 0;
    for (int y = 0; y < k.nSide; y++)
        for (int x = 0; x < k.nSide; x++)
        {
            int nIn = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++)
                {
                    const double dx = x - nHalf + (sx + 0.5) / 4 - 0.5, dy = y - nHalf + (sy + 0.5) / 4 - 0.5;
                    nIn += dx * dx + dy * dy <= DISC_RADIUS * DISC_RADIUS;
                }
            k.rg[y * k.nSide + x] = static_cast<float>(nIn);
            dSum += nIn;
        }
    for (float& w : k.rg)
        w = static_cast<float>(w / dSum);
    return k;
}

// A Gaussian of deviation dSigma, cut at three deviations.
KERNEL GaussianKernel(double dSigma)
{
    KERNEL k;
    const int nHalf = static_cast<int>(std::ceil(3 * dSigma));
    k.nSide = 2 * nHalf + 1;
    k.rg.assign(k.nSide * k.nSide, 0.0f);
    double dSum = 0;
    for (int y = 0; y < k.nSide; y++)
        for (int x = 0; x < k.nSide; x++)
            dSum += k.rg[y * k.nSide + x] = static_cast<float>(
                std::exp(-((x - nHalf) * (x - nHalf) + (y - nHalf) * (y - nHalf)) / (2 * dSigma * dSigma)));
    for (float& w : k.rg)
        w = static_cast<float>(w / dSum);
    return k;
}

// Runs fn(first row, end row) over nRows rows on PEER_THREADS threads.
void ParallelRows(int nRows, const std::function<void(int, int)>& fn)
{
    std::vector<std::thread> rgThreads;
    const int nBand = (nRows + PEER_THREADS - 1) / PEER_THREADS;
    for (int y = 0; y < nRows; y += nBand)
        rgThreads.emplace_back(fn, y, std::min(nRows, y + nBand));
    for (std::thread& t : rgThreads)
        t.join();
}

// The sharp photo blurred by the kernel: the kernel applied to the 8-bit sRGB values (edges repeated), the signal
// every restoration here models, rounded, plus seeded Gaussian noise of dNoise levels.
void Blur(const CHalvicImage8& sharp, const KERNEL& k, double dNoise, CHalvicImage8& out)
{
    out.DuplicateFrom(&sharp);
    const int W = sharp.m_nWidth, H = sharp.m_nHeight, nHalf = k.nSide / 2;
    struct TAP
    {
        int dx, dy;
        float w;
    };
    std::vector<TAP> rgTaps;
    for (int y = 0; y < k.nSide; y++)
        for (int x = 0; x < k.nSide; x++)
            if (k.rg[y * k.nSide + x] > 0)
                rgTaps.push_back({x - nHalf, y - nHalf, k.rg[y * k.nSide + x]});
    ParallelRows(H, [&](int y0, int y1) {
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < W; x++)
            {
                float r = 0, g = 0, b = 0;
                for (const TAP& t : rgTaps)
                {
                    const CPixel8 p = sharp.GetPixel(std::clamp(x + t.dx, 0, W - 1), std::clamp(y + t.dy, 0, H - 1));
                    r += t.w * p.r, g += t.w * p.g, b += t.w * p.b;
                }
                CPixel8* q = out.GetBuffer(x, y);
                q->r = static_cast<uint8_t>(r + 0.5f);
                q->g = static_cast<uint8_t>(g + 0.5f);
                q->b = static_cast<uint8_t>(b + 0.5f);
            }
    });
    if (dNoise <= 0)
        return;
    SyntheticPhoto::AddGaussianNoise(out, dNoise, NOISE_SEED);
}

// Ours on the 16-bit form of the 8-bit input, timed on the 16-bit picture only (the conversions belong to the
// benchmark), scored in 8-bit sRGB. fnMake gives a ready algorithm for each run.
SCORED RunOurs(const std::function<std::unique_ptr<CAlgorithm>()>& fnMake, const CHalvicImage8& in,
               const CHalvicImage8& truth, const char* pszSetting)
{
    CHalvicImage16 src, dst;
    src.From8Bit(&in, COLOR_SPACE_SRGB);
    dst.Create(src.m_nWidth, src.m_nHeight);
    bool bOk = true;
    SCORED s;
    const double dMs = BenchReport::TimeMs([&] {
        std::unique_ptr<CAlgorithm> pAlg = fnMake();
        bOk = bOk && pAlg && BenchMain::RunAlgorithm(*pAlg, &src, &dst, nullptr);
    });
    CHalvicImage8 out;
    if (!bOk || !dst.To8Bit(&out, COLOR_SPACE_SRGB))
    {
        std::printf("  ours failed\n");
        return s;
    }
    s.dMs = dMs;
    s.dPsnr = ImageScore::Psnr(out, truth);
    s.dSsim = ImageScore::Ssim(out, truth);
    s.szSetting = pszSetting;
    return s;
}

SCORED Unchanged(const CHalvicImage8& in, const CHalvicImage8& truth)
{
    SCORED s;
    s.dMs = 0;
    s.dPsnr = ImageScore::Psnr(in, truth);
    s.dSsim = ImageScore::Ssim(in, truth);
    s.szSetting = "no filter";
    return s;
}

// The best-scoring peer of a list (tuned on the crops, run on the whole picture); dMs -1 when none ran.
SCORED BestOf(const std::vector<PEER>& rgPeers, const CHalvicImage8& inCrop, const CHalvicImage8& truthCrop,
              const CHalvicImage8& in, const CHalvicImage8& truth, std::string& szBest)
{
    SCORED best;
    for (const PEER& peer : rgPeers)
    {
        const SCORED s = PeerTuning::TuneAndRun(peer, inCrop, truthCrop, in, truth, PEER_LIMIT_MS, /*bSsim=*/true);
        if (s.dMs >= 0 && !s.bStopped && (best.dMs < 0 || s.dPsnr > best.dPsnr))
            best = s, szBest = peer.pszName;
    }
    return best;
}

#ifdef TREVIX_HAVE_FFTW
// The smallest size at least n whose only prime factors are 2, 3, 5 and 7 (FFTW's fast sizes).
int FastSize(int n)
{
    for (int m = n;; m++)
    {
        int r = m;
        for (int p : {2, 3, 5, 7})
            while (r % p == 0)
                r /= p;
        if (r == 1)
            return m;
    }
}

// Index i of a line of n pixels reflected at both ends without repeating the end pixel, for any i.
int Mirror(int i, int n)
{
    const int nPeriod = 2 * n - 2;
    i = ((i % nPeriod) + nPeriod) % nPeriod;
    return i < n ? i : nPeriod - i;
}

// Regularised inverse filter with the true shake: each colour plane, padded by reflection to a fast size, goes
// through X = Y conj(K) / (|K|^2 + lambda) with the setting as lambda.
bool RunFftwInverse(const CHalvicImage8& in, double dLambda, CHalvicImage8& out)
{
    const KERNEL& k = ShakeKernel();
    const int W = in.m_nWidth, H = in.m_nHeight, nPad = 4 * k.nSide;
    const int Wp = FastSize(W + 2 * nPad), Hp = FastSize(H + 2 * nPad), nCols = Wp / 2 + 1;
    const size_t nReal = size_t(Wp) * Hp, nSpec = size_t(Hp) * nCols;
    double* pReal = fftw_alloc_real(nReal);
    fftw_complex* pSpec = fftw_alloc_complex(nSpec);
#ifdef TREVIX_HAVE_FFTW_THREADS
    // Only in the forked child that runs this peer: G'MIC, run in later children, has FFTW inside, and a child
    // inherits a thread pool whose threads it does not have.
    static const bool s_bThreads = fftw_init_threads() != 0;
    if (s_bThreads)
        fftw_plan_with_nthreads(PEER_THREADS);
#endif
    fftw_plan fwd = fftw_plan_dft_r2c_2d(Hp, Wp, pReal, pSpec, FFTW_ESTIMATE);
    fftw_plan inv = fftw_plan_dft_c2r_2d(Hp, Wp, pSpec, pReal, FFTW_ESTIMATE);
    bool bOk = pReal && pSpec && fwd && inv;
    if (bOk)
    {
        // The filter's gain, with the transforms' scale folded in.
        std::fill_n(pReal, nReal, 0.0);
        const int nHalf = k.nSide / 2;
        for (int y = 0; y < k.nSide; y++)
            for (int x = 0; x < k.nSide; x++)
                pReal[size_t((y - nHalf + Hp) % Hp) * Wp + (x - nHalf + Wp) % Wp] = k.rg[y * k.nSide + x];
        fftw_execute(fwd);
        std::vector<std::complex<double>> rgGain(nSpec);
        for (size_t i = 0; i < nSpec; i++)
        {
            const std::complex<double> K(pSpec[i][0], pSpec[i][1]);
            rgGain[i] = std::conj(K) / ((std::norm(K) + dLambda) * double(nReal));
        }
        for (int c = 0; c < 3; c++)
        {
            auto Component = [c](CPixel8& p) -> uint8_t& { return c == 0 ? p.r : (c == 1 ? p.g : p.b); };
            auto Value = [c](const CPixel8& p) { return c == 0 ? p.r : (c == 1 ? p.g : p.b); };
            ParallelRows(Hp, [&](int y0, int y1) {
                for (int y = y0; y < y1; y++)
                {
                    const CPixel8* pRow = in.GetBuffer(0, Mirror(y - nPad, H));
                    for (int x = 0; x < Wp; x++)
                        pReal[size_t(y) * Wp + x] = Value(pRow[Mirror(x - nPad, W)]);
                }
            });
            fftw_execute(fwd);
            for (size_t i = 0; i < nSpec; i++)
            {
                const std::complex<double> v = std::complex<double>(pSpec[i][0], pSpec[i][1]) * rgGain[i];
                pSpec[i][0] = v.real();
                pSpec[i][1] = v.imag();
            }
            fftw_execute(inv);
            ParallelRows(H, [&](int y0, int y1) {
                for (int y = y0; y < y1; y++)
                    for (int x = 0; x < W; x++)
                    {
                        const double v = pReal[size_t(y + nPad) * Wp + x + nPad];
                        CPixel8& p = *out.GetBuffer(x, y);
                        Component(p) = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
                        p.a = 255;
                    }
            });
        }
    }
    if (fwd)
        fftw_destroy_plan(fwd);
    if (inv)
        fftw_destroy_plan(inv);
    fftw_free(pReal);
    fftw_free(pSpec);
    return bOk;
}
#endif

#ifdef TREVIX_HAVE_GMIC
bool RunGmicDeconvolve(const CHalvicImage8& in, double dRegularisation, CHalvicImage8& out)
{
    char sz[96];
    std::snprintf(sz, sizeof(sz), "deconvolve_fft[0] [1],%g rm[1]", dRegularisation);
    return GmicPeer::Run(in, sz, out, ShakeKernel().rg, ShakeKernel().nSide);
}

// Richardson-Lucy with a Gaussian of deviation dSigma; the setting is the iteration count.
bool RunGmicRichardsonLucy(const CHalvicImage8& in, double dSigma, double dIterations, CHalvicImage8& out)
{
    char sz[96];
    std::snprintf(sz, sizeof(sz), "deblur_richardsonlucy %g,%d,20", dSigma, static_cast<int>(dIterations));
    return GmicPeer::Run(in, sz, out);
}
#endif

// ---- Shake ----

void BenchShake(const CHalvicImage8& photo)
{
    std::printf("Shake: 12 MP photo smeared along a %d-pixel diagonal path, noise sigma %.0f/255\n", SHAKE_LENGTH,
                NOISE_SIGMA);
    CHalvicImage8 shaken, shakenCrop, truthCrop;
    Blur(photo, ShakeKernel(), NOISE_SIGMA, shaken);
    PeerTuning::CropCentre(shaken, shakenCrop, CROP_SIDE);
    PeerTuning::CropCentre(photo, truthCrop, CROP_SIDE);
    const SCORED input = Unchanged(shaken, photo);
    Print("shaken input", input);

    const SCORED ours = RunOurs([] { return std::make_unique<CAntiShakeBlur>(); }, shaken, photo, "blind");
    Print("ours (blind)", ours);

    std::vector<PEER> rgInverse;
#ifdef TREVIX_HAVE_FFTW
    rgInverse.push_back({"fftw inverse filter (true path)", {0.001, 0.003, 0.01, 0.03, 0.1}, RunFftwInverse, true});
#else
    rgInverse.push_back({"fftw inverse filter (true path)", {}, nullptr, false});
#endif
    std::string szInverse;
    const SCORED inverse = BestOf(rgInverse, shakenCrop, truthCrop, shaken, photo, szInverse);

    std::vector<PEER> rgGmic;
#ifdef TREVIX_HAVE_GMIC
    rgGmic.push_back({"gmic deconvolve_fft (true path)", {0.001, 0.01, 0.05, 0.1, 0.3}, RunGmicDeconvolve, true});
#else
    rgGmic.push_back({"gmic deconvolve_fft (true path)", {}, nullptr, true});
#endif
    std::string szGmic;
    BestOf(rgGmic, shakenCrop, truthCrop, shaken, photo, szGmic);

    BenchReport::PrintPair("Anti-shake 12MP", ours.dMs, inverse.dMs, "fftw inverse filter");
    if (ours.dMs >= 0 && inverse.dMs >= 0)
    {
        const double dOursGain = ours.dPsnr - input.dPsnr, dInverseGain = inverse.dPsnr - input.dPsnr;
        std::printf("  PSNR gain: ours %+.2f dB, non-blind inverse filter %+.2f dB (ratio %.2f)\n", dOursGain,
                    dInverseGain, dInverseGain != 0 ? dOursGain / dInverseGain : 0.0);
        BenchReport::PrintGoal("at least half the inverse filter's PSNR gain", dOursGain >= 0.5 * dInverseGain);
        BenchReport::PrintGoal("in under twice its time", ours.dMs < 2 * inverse.dMs);
    }
}

// ---- Defocus ----

std::string NetworkPath()
{
    // Beside the benchmark (the build copies the resources there), else the source tree seen from the repository
    // root, where `make bench` runs.
    char szExe[4096];
    const ssize_t n = readlink("/proc/self/exe", szExe, sizeof(szExe) - 1);
    if (n > 0)
    {
        std::string sz(szExe, static_cast<size_t>(n));
        sz = sz.substr(0, sz.rfind('/') + 1) + "NN/focus.nnm";
        if (FILE* pFile = std::fopen(sz.c_str(), "rb"))
        {
            std::fclose(pFile);
            return sz;
        }
    }
    return "Resources/Data/NN/focus.nnm";
}

// The lens deblur with the shipped network loaded, or null when the network does not load.
std::unique_ptr<CAlgorithm> MakeNetworkDeblur()
{
    const std::string szNet = NetworkPath();
    const std::wstring szWideNet(szNet.begin(), szNet.end());
    auto pAlg = std::make_unique<CNNDeLensBlur>();
    if (!pAlg->LoadNetwork(szWideNet.c_str()))
        return nullptr;
    return pAlg;
}

void BenchDefocus(const CHalvicImage8& photo)
{
    std::printf("Defocus: 12 MP photo blurred by a disc of radius %.0f pixels\n", DISC_RADIUS);
    CHalvicImage8 blurred, blurredCrop, truthCrop;
    Blur(photo, DiscKernel(), 0.0, blurred);
    PeerTuning::CropCentre(blurred, blurredCrop, CROP_SIDE);
    PeerTuning::CropCentre(photo, truthCrop, CROP_SIDE);
    const SCORED input = Unchanged(blurred, photo);
    Print("blurred input", input);

    const SCORED ours = RunOurs(MakeNetworkDeblur, blurred, photo, "focus.nnm");
    Print("ours (network)", ours);

    // G'MIC first: it runs in forked children, which would inherit the OpenMP threads ImageMagick starts here
    // without having them.
    std::vector<PEER> rgGmic;
    static const double RL_SIGMAS[] = {1.0, 1.5};
    static const char* const RL_NAMES[] = {"gmic richardson-lucy sigma 1", "gmic richardson-lucy sigma 1.5"};
    for (int i = 0; i < 2; i++)
    {
#ifdef TREVIX_HAVE_GMIC
        const double dSigma = RL_SIGMAS[i];
        rgGmic.push_back({RL_NAMES[i], {5, 10, 20, 40},
                          [dSigma](const CHalvicImage8& in, double dIterations, CHalvicImage8& out) {
                              return RunGmicRichardsonLucy(in, dSigma, dIterations, out);
                          },
                          true});
#else
        (void)RL_SIGMAS;
        rgGmic.push_back({RL_NAMES[i], {}, nullptr, true});
#endif
    }
    std::string szGmic;
    const SCORED gmic = BestOf(rgGmic, blurredCrop, truthCrop, blurred, photo, szGmic);

    // The unsharp masks at three radii, each with its gain swept.
    std::vector<PEER> rgUnsharp;
    static const double SIGMAS[] = {1.0, 1.5, 2.0};
    static const char* const VIPS_NAMES[] = {"libvips sharpen sigma 1", "libvips sharpen sigma 1.5",
                                             "libvips sharpen sigma 2"};
    static const char* const MAGICK_NAMES[] = {"imagemagick unsharp sigma 1", "imagemagick unsharp sigma 1.5",
                                               "imagemagick unsharp sigma 2"};
    for (int i = 0; i < 3; i++)
    {
        [[maybe_unused]] const double dSigma = SIGMAS[i];
#ifdef TREVIX_HAVE_VIPS
        rgUnsharp.push_back({VIPS_NAMES[i], {1, 2, 3, 5, 8},
                             [dSigma](const CHalvicImage8& in, double dGain, CHalvicImage8& out) {
                                 return SharpenPeers::VipsSharpen(in, dSigma, dGain, out);
                             },
                             false});
#else
        rgUnsharp.push_back({VIPS_NAMES[i], {}, nullptr, false});
#endif
#ifdef TREVIX_HAVE_MAGICK
        rgUnsharp.push_back({MAGICK_NAMES[i], {0.5, 1, 1.5, 2.5, 4},
                             [dSigma](const CHalvicImage8& in, double dGain, CHalvicImage8& out) {
                                 return SharpenPeers::MagickUnsharp(in, dSigma, dGain, out);
                             },
                             false});
#else
        rgUnsharp.push_back({MAGICK_NAMES[i], {}, nullptr, false});
#endif
    }
    std::string szUnsharp;
    const SCORED unsharp = BestOf(rgUnsharp, blurredCrop, truthCrop, blurred, photo, szUnsharp);

    BenchReport::PrintPair("Network deblur 12MP", ours.dMs, unsharp.dMs, szUnsharp + " (best PSNR)");
    BenchReport::PrintPair("Network deblur 12MP", ours.dMs, gmic.dMs, szGmic + " (best PSNR)");
    if (ours.dMs >= 0)
    {
        if (unsharp.dMs >= 0)
            std::printf("  PSNR: ours %.2f dB, best unsharp mask %.2f dB (%+.2f dB)\n", ours.dPsnr, unsharp.dPsnr,
                        ours.dPsnr - unsharp.dPsnr);
        if (gmic.dMs >= 0)
            std::printf("  PSNR: ours %.2f dB, best G'MIC %.2f dB (%+.2f dB)\n", ours.dPsnr, gmic.dPsnr,
                        ours.dPsnr - gmic.dPsnr);
        const double dBestPeer = std::max(unsharp.dMs >= 0 ? unsharp.dPsnr : 0.0, gmic.dMs >= 0 ? gmic.dPsnr : 0.0);
        BenchReport::PrintGoal("at least 2 dB above the best unsharp mask and G'MIC", ours.dPsnr >= dBestPeer + 2);
        BenchReport::PrintGoal("under 500 ms", ours.dMs < 500);
    }
}

// A deblur must not leave a lens-blurred photo worse than it found it: the network on Gaussian blurs from barely
// soft to strongly blurred, each beside its input.
void BenchGaussianBlurs(const CHalvicImage8& photo)
{
    bool bNeverWorse = true;
    for (double dSigma : {0.8, 1.2, 1.6, 2.0})
    {
        std::printf("Lens blur: 12 MP photo blurred by a Gaussian of sigma %.1f pixels\n", dSigma);
        CHalvicImage8 blurred;
        Blur(photo, GaussianKernel(dSigma), 0.0, blurred);
        const SCORED input = Unchanged(blurred, photo);
        Print("blurred input", input);
        const SCORED ours = RunOurs(MakeNetworkDeblur, blurred, photo, "focus.nnm");
        Print("ours (network)", ours);
        if (ours.dMs >= 0)
            std::printf("  PSNR: ours %+.2f dB against the input\n", ours.dPsnr - input.dPsnr);
        bNeverWorse = bNeverWorse && ours.dMs >= 0 && ours.dPsnr >= input.dPsnr;
    }
    BenchReport::PrintGoal("the network never scores below a Gaussian-blurred input", bNeverWorse);
}

int Run()
{
#ifdef TREVIX_HAVE_VIPS
    vips_concurrency_set(PEER_THREADS);
#endif
    std::printf("load average %.1f\n", BenchReport::LoadAverage());
    CHalvicImage8 photo;
    if (!BenchCorpus::LoadTexturedPhoto12MP("DeblurBench", &photo))
        return 0;
    for (uint32_t i = 0; i < photo.m_nTotalPixel; i++)
        photo.m_pBits[i].a = 255;
    BenchShake(photo);
    BenchDefocus(photo);
    BenchGaussianBlurs(photo);
    std::printf("load average %.1f\n", BenchReport::LoadAverage());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
