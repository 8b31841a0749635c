// Colour-key matting against a plain colour-difference keyer on the same synthetic green- and blue-screen composites
// (soft edges, strands, a semi-transparent band, a screen 30 % darker towards the corners) at 12 MP and 24 MP. Ours
// runs the whole key (estimate, cast removal, border refinement, Laplacian band) with the colour-key page's record on
// the helper pool from the 16-bit working image. The peer keys the same working image (linear light, where the
// composite was mixed) by the key colour's excess, G - max(R, B) for a green screen and B - max(R, G) for a blue one:
// alpha = 1 - excess / the key colour's excess, clamped into 0..1, on as many threads as the helper pool has. Both
// take the darkest sample as the key colour. Reported: the time, the alpha SAD against the truth on the band (the
// trimap's unknown pixels, radius 3; alpha on 0..1, divided by 1000) and the share of the backdrop left above
// 2/255.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/ColorKey/Chromakey.h"
#include "Tests/Common/ScreenComposite.h"
#include "Tests/Common/SyntheticComposite.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct SIZE
{
    const char* pszName;
    uint32_t w, h;
};
const SIZE g_rgSizes[] = {{"12MP", 4243, 2828}, {"24MP", 6000, 4000}};

struct SCREEN_CASE
{
    const char* pszName;
    ScreenComposite::SCREEN eScreen;
};
const SCREEN_CASE g_rgScreens[] = {{"green", ScreenComposite::SCREEN::GREEN}, {"blue", ScreenComposite::SCREEN::BLUE}};

// The hue bounds of the colour-key page's hue range control, which every run from the page carries.
constexpr uint16_t PAGE_HUE_LEFT = 5000;
constexpr uint16_t PAGE_HUE_RIGHT = 3333;
// Backdrop alpha above this counts as haze.
constexpr uint16_t HAZE = 2 * 257;

// The key colour's excess over the screen's other two components (negative when it has none).
int Excess(CPixel16 px, ScreenComposite::SCREEN eScreen)
{
    return eScreen == ScreenComposite::SCREEN::GREEN ? int(px.g) - std::max(px.r, px.b)
                                                     : int(px.b) - std::max(px.r, px.g);
}

// The plain colour-difference keyer, rows split over nThreads threads.
void DifferenceKey(const CHalvicImage16& img, CPixel16 key, ScreenComposite::SCREEN eScreen, int nThreads,
                   CChannel16& alpha)
{
    const double dLevel = std::max(1, Excess(key, eScreen));
    const uint32_t h = img.m_nHeight, w = img.m_nWidth;
    auto Rows = [&](uint32_t y0, uint32_t y1) {
        for (uint32_t y = y0; y < y1; ++y)
        {
            const CPixel16* pSrc = img.GetBuffer(0, y);
            uint16_t* pAlpha = alpha.GetBuffer(0, y);
            for (uint32_t x = 0; x < w; ++x)
            {
                const double t = std::clamp(Excess(pSrc[x], eScreen) / dLevel, 0.0, 1.0);
                pAlpha[x] = static_cast<uint16_t>((1 - t) * 65535 + 0.5);
            }
        }
    };
    std::vector<std::thread> rgThreads;
    const uint32_t nStep = (h + nThreads - 1) / nThreads;
    for (uint32_t y = 0; y < h; y += nStep)
        rgThreads.emplace_back(Rows, y, std::min(h, y + nStep));
    for (std::thread& t : rgThreads)
        t.join();
}

// Share of the backdrop (true alpha 0) whose alpha is above HAZE.
double HazeShare(const CChannel16& alpha, const CChannel16& truth)
{
    uint64_t nBack = 0, nHazy = 0;
    for (uint32_t i = 0; i < truth.m_nTotalPixel; ++i)
        if (truth.m_pBits[i] == 0)
        {
            ++nBack;
            nHazy += alpha.m_pBits[i] > HAZE;
        }
    return nBack == 0 ? 0 : double(nHazy) / nBack;
}

void BenchOne(const SIZE& s, const SCREEN_CASE& sc)
{
    auto comp = ScreenComposite::Make(s.w, s.h, 31, sc.eScreen);
    CChannel16 peerAlpha;
    if (!comp.pImage || !peerAlpha.Create(s.w, s.h))
    {
        std::printf("%s %s: out of memory\n", sc.pszName, s.pszName);
        return;
    }
    auto pTrimap = SyntheticComposite::MakeTrimap(*comp.pAlpha, 3);
    CChromakey::_PARAM_ rec;
    rec.nKeyColors =
        static_cast<uint8_t>(ScreenComposite::PickKeySamples(comp, rec.rgKeyColors, CHROMAKEY_MAX_COLORS));
    rec.nHueLeft = PAGE_HUE_LEFT;
    rec.nHueRight = PAGE_HUE_RIGHT;
    CHalvicImage16 dst;
    CChromakey key;
    key.m_pSrcImage = comp.pImage.get();
    key.m_pDstImage = &dst;
    key.m_pParam = &rec;
    bool bOk = true;
    const double dOurs = BenchReport::TimeMs([&] { bOk = key.DoAlgorithm() && bOk; }, 2);
    benchmark::DoNotOptimize(dst.m_pBits);
    CChannel16 alpha;
    const bool bMeasured = bOk && alpha.DuplicateFrom(&dst, 3);

    // The peer's key colour: the darkest sample, as ours takes it.
    CPixel16 pxKey = rec.rgKeyColors[0];
    for (int i = 1; i < rec.nKeyColors; ++i)
        if (rec.rgKeyColors[i].GetGray2() < pxKey.GetGray2())
            pxKey = rec.rgKeyColors[i];
    const int nThreads = std::max(1, BenchReport::ThreadCount());
    const double dPeer =
        BenchReport::TimeMs([&] { DifferenceKey(*comp.pImage, pxKey, sc.eScreen, nThreads, peerAlpha); }, 3);
    benchmark::DoNotOptimize(peerAlpha.m_pBits);

    const std::string szLabel = std::string("Chromakey ") + sc.pszName + " " + s.pszName;
    BenchReport::PrintPair(szLabel, dOurs, dPeer, "colour-difference");
    const SyntheticComposite::METRICS peer = SyntheticComposite::Measure(peerAlpha, *comp.pAlpha, *pTrimap);
    if (bMeasured)
    {
        const SyntheticComposite::METRICS ours = SyntheticComposite::Measure(alpha, *comp.pAlpha, *pTrimap);
        std::printf("%-40s band SAD ours %.1f  colour-difference %.1f  ratio %.3f   backdrop above 2/255 ours %.4f  "
                    "colour-difference %.4f\n",
                    "", ours.dSAD, peer.dSAD, peer.dSAD > 0 ? ours.dSAD / peer.dSAD : 0.0,
                    HazeShare(alpha, *comp.pAlpha), HazeShare(peerAlpha, *comp.pAlpha));
    }
    else
        std::printf("%-40s ours failed  band SAD colour-difference %.1f\n", "", peer.dSAD);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [] {
        for (const SIZE& s : g_rgSizes)
            for (const SCREEN_CASE& sc : g_rgScreens)
                BenchOne(s, sc);
        return 0;
    });
}
