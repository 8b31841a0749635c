// Content-aware scaling beside ImageMagick's liquid rescale (liblqr), in the same run:
//   - a 12 MP corpus photo narrowed to three quarters and to half its width and shortened by a quarter: the time of
//     our analysis (done once, down to the narrowest size) and of each later size built from the cached maps,
//     against one liquid rescale per size (stopped at a time limit), and the same at 3 MP;
//   - quality: a synthetic scene of textured discs on a smooth background narrowed by a third, by ours with and
//     without a protection mask over the discs and by liblqr. Each disc found in the result is compared with an
//     undistorted disc of its original radius at its centre: the mean IoU says how well the discs kept their shape.
// Ours runs on the helper pool; ImageMagick with its own OpenMP threads in a child process.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImagePeers.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Resize/ContentAwareScale.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_MAGICK
#include <magick/MagickCore.h>
#endif

namespace
{
const char* const PHOTO = "exif/digicam_corpus/Apple_iPhone_13_Pro_IMG_8568.JPG"; // 4032 x 3024
// Longest liquid rescale waited for.
constexpr double PEER_LIMIT_MS = 180000;
// The disc scene.
constexpr int SCENE_WIDTH = 1200;
constexpr int SCENE_HEIGHT = 800;
// Two rows of four discs: in those rows the discs fill two thirds of the width, so narrowing by a third cannot
// go around them everywhere.
constexpr int DISC_RADIUS = 100;
const int DISC_CENTRES[][2] = {{140, 220}, {410, 230}, {690, 210}, {960, 240},
                               {250, 580}, {520, 570}, {790, 590}, {1070, 560}};

double ElapsedMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One liquid rescale of the picture to nWidth x nHeight, timed in a child process; the result (16-bit samples) is
// handed back when pOut is given. -1 when it failed or ImageMagick is missing, the limit when it was stopped.
double LiquidRescale(const CHalvicImage16& src, uint32_t nWidth, uint32_t nHeight, CHalvicImage16* pOut)
{
#ifdef TREVIX_HAVE_MAGICK
    if (pOut != nullptr && !pOut->Create(nWidth, nHeight))
        return -1;
    const size_t nBytes = pOut != nullptr ? pOut->m_nbyteSize : 0;
    const BenchProcess::CHILD_TIMING timing = BenchProcess::TimeInChild(
        [&](void* pShared) {
            Image* pIn = ImagePeers::MagickImageOf(src);
            if (pIn == nullptr)
                return -1.0;
            ExceptionInfo* pException = AcquireExceptionInfo();
            const auto t0 = std::chrono::steady_clock::now();
            Image* pResult = LiquidRescaleImage(pIn, nWidth, nHeight, 1.0, 0.0, pException);
            const double dMs = ElapsedMs(t0);
            bool bOk = pResult != nullptr && pResult->columns == nWidth && pResult->rows == nHeight;
            if (bOk && nBytes > 0)
                bOk = ExportImagePixels(pResult, 0, 0, nWidth, nHeight, "BGRA", ShortPixel, pShared, pException) ==
                      MagickTrue;
            if (pResult != nullptr)
                DestroyImage(pResult);
            DestroyImage(pIn);
            DestroyExceptionInfo(pException);
            return bOk ? dMs : -1.0;
        },
        nBytes, pOut != nullptr ? pOut->m_pBits : nullptr, PEER_LIMIT_MS);
    if (timing.nResult == BenchProcess::CHILD_RESULT::TIMED_OUT)
        std::printf("  liquid rescale to %ux%u stopped after %.0f ms\n", nWidth, nHeight, PEER_LIMIT_MS);
    return timing.nResult == BenchProcess::CHILD_RESULT::FINISHED ? timing.dMs : -1;
#else
    (void)src;
    (void)nWidth;
    (void)nHeight;
    (void)pOut;
    return -1;
#endif
}

// The photo box-reduced by nFactor (each side divided, the block's mean).
void BoxReduce(const CHalvicImage16& src, uint32_t nFactor, CHalvicImage16* pOut)
{
    const uint32_t W = src.m_nWidth / nFactor, H = src.m_nHeight / nFactor;
    pOut->Create(W, H);
    for (uint32_t y = 0; y < H; y++)
        for (uint32_t x = 0; x < W; x++)
        {
            uint64_t b = 0, g = 0, r = 0;
            for (uint32_t j = 0; j < nFactor; j++)
                for (uint32_t i = 0; i < nFactor; i++)
                {
                    const CPixel16 p = src.GetPixel(int(x * nFactor + i), int(y * nFactor + j));
                    b += p.b;
                    g += p.g;
                    r += p.r;
                }
            const uint64_t n = uint64_t(nFactor) * nFactor;
            *pOut->GetBuffer(int(x), int(y)) = CPixel16(uint16_t(r / n), uint16_t(g / n), uint16_t(b / n), 65535);
        }
}

void PhotoCase(const char* pszLabel, CHalvicImage16& photo)
{
    const uint32_t W = photo.m_nWidth, H = photo.m_nHeight;
    std::printf("%s: %ux%u\n", pszLabel, W, H);
    struct TARGET
    {
        const char* pszName;
        uint32_t nWidth, nHeight;
    } const rgTargets[] = {{"width x 3/4", W * 3 / 4, H}, {"width x 1/2", W / 2, H}, {"height x 3/4", W, H * 3 / 4}};
    // One analysis for every size: down to the narrowest width and the lowest height asked for.
    CContentAwareScale alg;
    CContentAwareScale::_PARAM_ rec;
    rec.nx = int32_t(W / 2);
    rec.ny = int32_t(H * 3 / 4);
    rec.bAnalyse = 1;
    CHalvicImage16 out;
    auto t0 = std::chrono::steady_clock::now();
    if (!BenchMain::RunAlgorithm(alg, &photo, &out, &rec))
    {
        std::printf("  analysis failed\n");
        return;
    }
    const double dAnalysisMs = ElapsedMs(t0);
    std::printf("  ours analysis (%u vertical, %u horizontal seams)  %.1f ms\n", alg.m_nHSeams, alg.m_nVSeams,
                dAnalysisMs);
    rec.bAnalyse = 0;
    double dSlowestPeer = -1, dFastestPeer = -1;
    for (const TARGET& t : rgTargets)
    {
        rec.nx = int32_t(t.nWidth);
        rec.ny = int32_t(t.nHeight);
        const double dMs = BenchReport::TimeMs([&] { BenchMain::RunAlgorithm(alg, &photo, &out, &rec); });
        const double dPeerMs = LiquidRescale(photo, t.nWidth, t.nHeight, nullptr);
        if (dPeerMs > 0)
        {
            dSlowestPeer = std::max(dSlowestPeer, dPeerMs);
            dFastestPeer = dFastestPeer < 0 ? dPeerMs : std::min(dFastestPeer, dPeerMs);
        }
        BenchReport::PrintPair(std::string(pszLabel) + " " + t.pszName + " (from the maps)", dMs, dPeerMs,
                               "imagemagick -liquid-rescale");
    }
    if (dFastestPeer > 0)
        std::printf("  analysis against the fastest liquid rescale: %.1fx faster\n", dFastestPeer / dAnalysisMs);
}

// The disc scene: a smooth blue-green gradient with reddish textured discs.
std::unique_ptr<CHalvicImage16> DiscScene(CChannel8* pMask)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->Create(SCENE_WIDTH, SCENE_HEIGHT);
    pMask->Create(SCENE_WIDTH, SCENE_HEIGHT);
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> texture(-9000, 9000);
    for (int y = 0; y < SCENE_HEIGHT; y++)
        for (int x = 0; x < SCENE_WIDTH; x++)
        {
            bool bDisc = false;
            for (const auto& c : DISC_CENTRES)
                bDisc = bDisc || (x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) <= DISC_RADIUS * DISC_RADIUS;
            const int nGrain = texture(rng) / 6; // a fine grain, as real backgrounds have
            CPixel16 p(uint16_t(6000), uint16_t(15000 + 10 * x + nGrain), uint16_t(20000 + 20 * y + nGrain), 65535);
            if (bDisc)
            {
                const int v = texture(rng);
                p = CPixel16(uint16_t(45000 + v), uint16_t(12000 + v / 2), uint16_t(8000 + v / 3), 65535);
            }
            *img->GetBuffer(x, y) = p;
            pMask->Set(x, y, bDisc ? 255 : 0);
        }
    return img;
}

// Mean IoU of the discs found in the result (red above the midpoint between disc and background) against
// undistorted discs of the original radius at each found disc's centre; a disc missing from the result counts 0.
double DiscIoU(const CHalvicImage16& img)
{
    const int W = int(img.m_nWidth), H = int(img.m_nHeight);
    std::vector<uint8_t> inside(size_t(W) * H);
    for (int i = 0; i < W * H; i++)
        inside[size_t(i)] = img.m_pBits[i].r > 26000;
    // Connected parts by a flood fill; the largest are the discs.
    std::vector<int> label(inside.size(), 0);
    struct PART
    {
        int64_t nCount = 0, nSumX = 0, nSumY = 0;
        int nLabel = 0;
    };
    std::vector<PART> parts;
    std::vector<int> stack;
    for (int start = 0; start < W * H; start++)
    {
        if (!inside[size_t(start)] || label[size_t(start)] != 0)
            continue;
        PART part;
        part.nLabel = int(parts.size()) + 1;
        stack.assign(1, start);
        label[size_t(start)] = part.nLabel;
        while (!stack.empty())
        {
            const int i = stack.back();
            stack.pop_back();
            part.nCount++;
            part.nSumX += i % W;
            part.nSumY += i / W;
            const int x = i % W, y = i / W;
            const int rgNext[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : rgNext)
                if (n[0] >= 0 && n[0] < W && n[1] >= 0 && n[1] < H)
                {
                    const size_t j = size_t(n[1]) * W + n[0];
                    if (inside[j] && label[j] == 0)
                    {
                        label[j] = part.nLabel;
                        stack.push_back(int(j));
                    }
                }
        }
        parts.push_back(part);
    }
    std::sort(parts.begin(), parts.end(), [](const PART& a, const PART& b) { return a.nCount > b.nCount; });
    const size_t nDiscs = sizeof(DISC_CENTRES) / sizeof(DISC_CENTRES[0]);
    double dSum = 0;
    for (size_t d = 0; d < std::min(nDiscs, parts.size()); d++)
    {
        const PART& part = parts[d];
        const double cx = double(part.nSumX) / part.nCount, cy = double(part.nSumY) / part.nCount;
        int64_t nUnion = 0, nBoth = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
            {
                const bool bFound = label[size_t(y) * W + x] == part.nLabel;
                const bool bIdeal = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= DISC_RADIUS * DISC_RADIUS;
                nUnion += bFound || bIdeal;
                nBoth += bFound && bIdeal;
            }
        dSum += nUnion > 0 ? double(nBoth) / double(nUnion) : 0;
    }
    return dSum / double(nDiscs);
}

void QualityCase()
{
    CChannel8 mask;
    auto scene = DiscScene(&mask);
    const uint32_t nTarget = SCENE_WIDTH * 2 / 3;
    std::printf("Disc scene %dx%d narrowed to %u: mean IoU of the discs with undistorted ones (1 = kept whole)\n",
                SCENE_WIDTH, SCENE_HEIGHT, nTarget);
    for (bool bMask : {false, true})
    {
        CContentAwareScale alg;
        CContentAwareScale::_PARAM_ rec;
        rec.nx = int32_t(nTarget);
        rec.ny = SCENE_HEIGHT;
        rec.pProtect = bMask ? &mask : nullptr;
        CHalvicImage16 out;
        const auto t0 = std::chrono::steady_clock::now();
        const bool bOk = BenchMain::RunAlgorithm(alg, scene.get(), &out, &rec);
        const double dMs = ElapsedMs(t0);
        std::printf("  ours%s  IoU %.3f  %.1f ms\n", bMask ? " with the discs protected" : "                   ",
                    bOk ? DiscIoU(out) : 0.0, dMs);
    }
    CHalvicImage16 peer;
    const double dPeerMs = LiquidRescale(*scene, nTarget, SCENE_HEIGHT, &peer);
    if (dPeerMs > 0)
        std::printf("  imagemagick -liquid-rescale     IoU %.3f  %.1f ms\n", DiscIoU(peer), dPeerMs);
    else
        std::printf("  imagemagick -liquid-rescale     peer missing\n");
}

int Run()
{
    CHalvicImage8 photo8;
    if (!BenchCorpus::LoadPhoto("ContentAwareBench", PHOTO, &photo8))
        return 0;
    CHalvicImage16 photo;
    photo.From8Bit(&photo8, COLOR_SPACE_SRGB);
    QualityCase();
    CHalvicImage16 small;
    BoxReduce(photo, 2, &small);
    PhotoCase("3MP", small);
    PhotoCase("12MP", photo);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
