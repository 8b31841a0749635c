// Lens blur and starlight on a 12 MP corpus photo (16-bit linear). The lens blur with one diameter and a disc
// aperture at radius 16, 40 and 64 (kernels of 32, 80 and 128 pixels: every pixel in full, one pixel in four, one in
// four with every other tap) runs in the same run as OpenCV filter2D with the same 8-bit kernel (OpenCV switches to a
// DFT for large kernels) and a normalised convolution written here with FFTW (the four components and the weight
// plane transformed, the mean taken over the taps inside the picture, as ours does). The FFTW result is the exact
// convolution ours is scored against (PSNR over B, G and R of the 16-bit levels). A depth-varying run (a ramp depth
// mask, radius 64) runs beside GEGL variable-blur, and the starlight beside GEGL supernova; both only timed, as
// the effects differ. Threads: 8 for every peer and the helper pool for ours.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImageScore.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/Blur/LensBlur.h"
#include "Src/Algorithm/Filters/Effects/Starlight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef TREVIX_HAVE_FFTW
#include <fftw3.h>
#endif
#ifdef TREVIX_HAVE_GEGL
#include <gegl.h>
#include "Bench/Common/ImagePeers.h"
#endif

namespace
{
const char* const PHOTO = "exif/digicam_corpus/Apple_iPhone_13_Pro_IMG_8568.JPG"; // 4032 x 3024
constexpr int PEER_THREADS = 8;
constexpr int SIDE = CLensBlur::APERTURE_SIDE;
const double RADII[] = {16, 40, 64};
constexpr double GOAL_PSNR = 50.0;
constexpr double GOAL_STARLIGHT_MS = 300.0;

// A disc filling the aperture picture with a soft one-pixel rim.
void DrawDisc(CChannel8& plane)
{
    plane.Create(SIDE, SIDE);
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++)
        {
            const double r = std::hypot(x - SIDE / 2 + 0.5, y - SIDE / 2 + 0.5);
            plane.Set(x, y, static_cast<uint8_t>(std::clamp((62.0 - r) * 255.0, 0.0, 255.0)));
        }
}

// Six thin spokes fading outward around a small bright core.
void DrawStar(CChannel8& plane)
{
    plane.Create(SIDE, SIDE);
    const double PI = 3.14159265358979;
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++)
        {
            const double dx = x - SIDE / 2.0, dy = y - SIDE / 2.0, r = std::hypot(dx, dy);
            double v = std::exp(-r * r / 18.0);
            for (int k = 0; k < 3; k++)
            {
                const double a = k * PI / 3;
                const double across = std::fabs(-dx * std::sin(a) + dy * std::cos(a));
                v = std::max(v, std::exp(-across * across) * std::max(0.0, 1 - r / 64.0));
            }
            plane.Set(x, y, static_cast<uint8_t>(std::lround(255 * v)));
        }
}

// Level 0 of the kernel stack the run builds at dRadius: the m x m 8-bit kernel, row by row.
std::vector<uint8_t> KernelOf(const CChannel8& aperture, double dRadius, int& m)
{
    CLensBlur alg;
    alg.m_Param.m_pAperture = &aperture;
    alg.m_Param.m_dRadius = dRadius;
    alg.PrepareMask();
    m = alg.m_nMaskSize;
    const int c = (SIDE - m) / 2;
    std::vector<uint8_t> rg(size_t(m) * m);
    for (int j = 0; j < m; j++)
        for (int k = 0; k < m; k++)
            rg[size_t(j) * m + k] = alg.m_Mask.Get(c + k, c + j);
    return rg;
}

bool RunOurs(CHalvicImage16& src, CHalvicImage16& dst, const CLensBlur::_PARAM_& rec)
{
    CLensBlur alg;
    CLensBlur::_PARAM_ copy = rec;
    return BenchMain::RunAlgorithm(alg, &src, &dst, &copy);
}

#ifdef TREVIX_HAVE_FFTW
// The smallest 2^a 3^b 5^c not below n: a size FFTW transforms fast.
int SmoothSize(int n)
{
    int nBest = 1;
    while (nBest < n)
        nBest *= 2;
    for (int p2 = 1; p2 < nBest; p2 *= 2)
        for (int p3 = p2; p3 < nBest; p3 *= 3)
            for (int p5 = p3; p5 < nBest; p5 *= 5)
                if (p5 >= n)
                    nBest = p5;
    return nBest;
}

// The normalised convolution: every component and the weight plane (1 inside the picture) convolved with the kernel
// through zero-padded transforms; a pixel whose weights inside the picture add up to more than 128 becomes the
// truncated mean, others keep their value.
bool RunFftw(const CHalvicImage16& src, const std::vector<uint8_t>& rgKernel, int m, CHalvicImage16& out)
{
    const int W = src.m_nWidth, H = src.m_nHeight;
    const int Wp = SmoothSize(W + m), Hp = SmoothSize(H + m), nCols = Wp / 2 + 1;
    const size_t nSpec = size_t(Hp) * nCols, nStride = size_t(2) * nCols; // in-place rows of doubles
    static const bool s_bThreads = fftw_init_threads() != 0;
    if (s_bThreads)
        fftw_plan_with_nthreads(PEER_THREADS);
    double* pReal = fftw_alloc_real(nStride * Hp);
    fftw_complex* pKernel = fftw_alloc_complex(nSpec);
    fftw_complex* pSpec = reinterpret_cast<fftw_complex*>(pReal);
    fftw_plan fwd = fftw_plan_dft_r2c_2d(Hp, Wp, pReal, pSpec, FFTW_ESTIMATE);
    fftw_plan inv = fftw_plan_dft_c2r_2d(Hp, Wp, pSpec, pReal, FFTW_ESTIMATE);
    const bool bOk = pReal && pKernel && fwd && inv;
    if (bOk)
    {
        // Output (x, y) sums w(k, j) src(x - m/2 + k, y - m/2 + j): the kernel flipped about its anchor.
        std::fill_n(pReal, nStride * Hp, 0.0);
        for (int j = 0; j < m; j++)
            for (int k = 0; k < m; k++)
                pReal[size_t((m / 2 - j + Hp) % Hp) * nStride + (m / 2 - k + Wp) % Wp] = rgKernel[size_t(j) * m + k];
        fftw_execute(fwd);
        const double dScale = 1.0 / (double(Wp) * Hp);
        for (size_t i = 0; i < nSpec; i++)
        {
            pKernel[i][0] = pSpec[i][0] * dScale;
            pKernel[i][1] = pSpec[i][1] * dScale;
        }
        auto Convolve = [&](auto fnValue) {
            std::fill_n(pReal, nStride * Hp, 0.0);
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++)
                    pReal[size_t(y) * nStride + x] = fnValue(src.GetPixel(x, y));
            fftw_execute(fwd);
            for (size_t i = 0; i < nSpec; i++)
            {
                const double re = pSpec[i][0] * pKernel[i][0] - pSpec[i][1] * pKernel[i][1];
                const double im = pSpec[i][0] * pKernel[i][1] + pSpec[i][1] * pKernel[i][0];
                pSpec[i][0] = re;
                pSpec[i][1] = im;
            }
            fftw_execute(inv);
        };
        std::vector<float> rgWeight(size_t(W) * H);
        Convolve([](const CPixel16&) { return 1.0; });
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                rgWeight[size_t(y) * W + x] = static_cast<float>(pReal[size_t(y) * nStride + x]);
        out.DuplicateFrom(&src);
        for (int ch = 0; ch < 4; ch++)
        {
            Convolve([ch](const CPixel16& p) { return double(reinterpret_cast<const uint16_t*>(&p)[ch]); });
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++)
                {
                    const double w = rgWeight[size_t(y) * W + x];
                    if (w > 128.5)
                        reinterpret_cast<uint16_t*>(out.GetBuffer(x, y))[ch] = static_cast<uint16_t>(
                            std::clamp(std::floor(pReal[size_t(y) * nStride + x] / w + 1e-6), 0.0, 65535.0));
                }
        }
    }
    if (fwd)
        fftw_destroy_plan(fwd);
    if (inv)
        fftw_destroy_plan(inv);
    fftw_free(pReal);
    fftw_free(pKernel);
    return bOk;
}
#endif

#ifdef TREVIX_HAVE_OPENCV
// filter2D on the B, G, R, A shorts with the kernel scaled to a sum of 1, anchored where ours is.
void RunOpenCv(const CHalvicImage16& src, const std::vector<uint8_t>& rgKernel, int m, CHalvicImage16& out)
{
    cv::Mat kernel(m, m, CV_32F);
    double dSum = 0;
    for (uint8_t w : rgKernel)
        dSum += w;
    for (int j = 0; j < m; j++)
        for (int k = 0; k < m; k++)
            kernel.at<float>(j, k) = static_cast<float>(rgKernel[size_t(j) * m + k] / dSum);
    const cv::Mat in(int(src.m_nHeight), int(src.m_nWidth), CV_16UC4, src.m_pBits);
    cv::Mat result(int(src.m_nHeight), int(src.m_nWidth), CV_16UC4, out.m_pBits);
    cv::filter2D(in, result, -1, kernel, cv::Point(m / 2, m / 2), 0, cv::BORDER_REPLICATE);
}
#endif

#ifdef TREVIX_HAVE_GEGL
// Runs the operation (with aux, when given), its properties set by fnSet, on the picture and reads the whole result
// into rgOut.
void RunGegl(GeglBuffer* pPhoto, GeglBuffer* pAux, const GeglRectangle& rc, const char* pszOp,
             const std::function<void(GeglNode*)>& fnSet, std::vector<uint16_t>& rgOut)
{
    GeglNode* pGraph = gegl_node_new();
    GeglNode* pSrc = gegl_node_new_child(pGraph, "operation", "gegl:buffer-source", "buffer", pPhoto, nullptr);
    GeglNode* pOp = gegl_node_new_child(pGraph, "operation", pszOp, nullptr);
    fnSet(pOp);
    gegl_node_link(pSrc, pOp);
    if (pAux != nullptr)
    {
        GeglNode* pMask = gegl_node_new_child(pGraph, "operation", "gegl:buffer-source", "buffer", pAux, nullptr);
        gegl_node_connect_to(pMask, "output", pOp, "aux");
    }
    gegl_node_blit(pOp, 1.0, &rc, babl_format("RGBA u16"), rgOut.data(), GEGL_AUTO_ROWSTRIDE, GEGL_BLIT_DEFAULT);
    g_object_unref(pGraph);
}
#endif

void PrintMachine()
{
    std::printf("threads %d, load average %.1f\n", BenchReport::ThreadCount(), BenchReport::LoadAverage());
}

int Run()
{
#ifdef TREVIX_HAVE_OPENCV
    cv::setNumThreads(PEER_THREADS);
#endif
#ifdef TREVIX_HAVE_GEGL
    // supernova is one of GEGL's GPL3 operations, loaded only for an application of that licence.
    g_object_set(gegl_config(), "threads", PEER_THREADS, "application-license", "GPL3", nullptr);
#endif
    CHalvicImage8 photo8;
    if (!BenchCorpus::LoadPhoto("LensBlurBench", PHOTO, &photo8))
        return 0;
    CHalvicImage16 photo;
    photo.From8Bit(&photo8, COLOR_SPACE_SRGB);
    const int W = photo.m_nWidth, H = photo.m_nHeight;
    std::printf("Lens blur and starlight on %dx%d (%s)\n", W, H, PHOTO);
    PrintMachine();
    CChannel8 disc, star;
    DrawDisc(disc);
    DrawStar(star);

    bool bFaster = true, bPsnr = true;
    for (double dRadius : RADII)
    {
        int m = 0;
        const std::vector<uint8_t> rgKernel = KernelOf(disc, dRadius, m);
        CLensBlur::_PARAM_ rec;
        rec.m_pAperture = &disc;
        rec.m_dRadius = dRadius;
        CHalvicImage16 ours;
        ours.Create(W, H);
        if (!RunOurs(photo, ours, rec))
        {
            std::printf("ours failed at radius %.0f\n", dRadius);
            return 1;
        }
        const double dOursMs = BenchReport::TimeMs([&] { RunOurs(photo, ours, rec); }, 2);
        char szLabel[96];
        std::snprintf(szLabel, sizeof(szLabel), "LensBlur r=%.0f (kernel %d) 12MP", dRadius, m);

        double dFftwMs = -1;
#ifdef TREVIX_HAVE_FFTW
        CHalvicImage16 exact;
        if (RunFftw(photo, rgKernel, m, exact))
        {
            dFftwMs = BenchReport::TimeMs([&] { RunFftw(photo, rgKernel, m, exact); }, 1);
            const double dPsnr = ImageScore::Psnr(ours, exact);
            std::printf("  PSNR of ours against the exact convolution: %.1f dB\n", dPsnr);
            if (m <= 32)
                bPsnr = bPsnr && dPsnr >= GOAL_PSNR;
        }
#endif
        BenchReport::PrintPair(szLabel, dOursMs, dFftwMs, "fftw convolution");
        bFaster = bFaster && dFftwMs >= 0 && dOursMs < dFftwMs;

        double dCvMs = -1;
#ifdef TREVIX_HAVE_OPENCV
        CHalvicImage16 cvOut;
        cvOut.Create(W, H);
        dCvMs = BenchReport::TimeMs([&] { RunOpenCv(photo, rgKernel, m, cvOut); }, 1);
#ifdef TREVIX_HAVE_FFTW
        std::printf("  filter2D against the exact convolution (edges replicated): %.1f dB\n",
                    ImageScore::Psnr(cvOut, exact));
#endif
#endif
        BenchReport::PrintPair(szLabel, dOursMs, dCvMs, "opencv filter2D");
        bFaster = bFaster && dCvMs >= 0 && dOursMs < dCvMs;
    }

    // Depth-varying: the diameter rises from 0 at the left edge to 128 at the right.
    CChannel8 ramp;
    ramp.Create(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            ramp.Set(x, y, static_cast<uint8_t>(x * 128 / (W - 1)));
    {
        CLensBlur::_PARAM_ rec;
        rec.m_pAperture = &disc;
        rec.m_pDepth = &ramp;
        rec.m_dRadius = 64;
        CHalvicImage16 ours;
        ours.Create(W, H);
        const double dOursMs = BenchReport::TimeMs([&] { RunOurs(photo, ours, rec); }, 1);
        double dPeerMs = -1;
#ifdef TREVIX_HAVE_GEGL
        const GeglRectangle rc = {0, 0, W, H};
        GeglBuffer* pPhoto = ImagePeers::GeglBufferOf(photo);
        GeglBuffer* pMask = gegl_buffer_new(&rc, babl_format("Y u8"));
        gegl_buffer_set(pMask, &rc, 0, babl_format("Y u8"), ramp.m_pBits, GEGL_AUTO_ROWSTRIDE);
        std::vector<uint16_t> rgOut(size_t(W) * H * 4);
        dPeerMs = BenchReport::TimeMs(
            [&] {
                RunGegl(pPhoto, pMask, rc, "gegl:variable-blur",
                        [](GeglNode* pOp) { gegl_node_set(pOp, "radius", 64.0, nullptr); }, rgOut);
            },
            1);
        g_object_unref(pMask);
        g_object_unref(pPhoto);
#endif
        BenchReport::PrintPair("LensBlur ramp depth r=64 12MP", dOursMs, dPeerMs, "gegl variable-blur");
    }

    // Starlight: stars of radius 40 at the middle density, five times the layer.
    {
        CStarlight::_PARAM_ rec;
        rec.m_nSize = 40;
        rec.m_nAmount = 50;
        rec.m_nHighlight = 50;
        rec.m_pStar = &star;
        CHalvicImage16 ours;
        ours.Create(W, H);
        size_t nStars = 0;
        const double dOursMs = BenchReport::TimeMs(
            [&] {
                CStarlight alg;
                CStarlight::_PARAM_ copy = rec;
                BenchMain::RunAlgorithm(alg, &photo, &ours, &copy);
                nStars = alg.m_rgCandidates.size();
            },
            3);
        std::printf("  %zu stars\n", nStars);
        double dPeerMs = -1;
#ifdef TREVIX_HAVE_GEGL
        const GeglRectangle rc = {0, 0, W, H};
        GeglBuffer* pPhoto = ImagePeers::GeglBufferOf(photo);
        std::vector<uint16_t> rgOut(size_t(W) * H * 4);
        dPeerMs = BenchReport::TimeMs(
            [&] {
                // Its radius and spoke count are integers.
                RunGegl(pPhoto, nullptr, rc, "gegl:supernova",
                        [](GeglNode* pOp) { gegl_node_set(pOp, "radius", 40, "spokes-count", 6, nullptr); }, rgOut);
            },
            3);
        g_object_unref(pPhoto);
#endif
        BenchReport::PrintPair("Starlight 12MP", dOursMs, dPeerMs, "gegl supernova");
        BenchReport::PrintGoal("starlight under 300 ms", dOursMs < GOAL_STARLIGHT_MS);
    }
    BenchReport::PrintGoal("faster than filter2D and the FFTW convolution at every radius", bFaster);
    BenchReport::PrintGoal("PSNR against the exact convolution at least 50 dB for kernels up to 32", bPsnr);
    PrintMachine();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
