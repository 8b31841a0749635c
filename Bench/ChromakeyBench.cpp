// Colour-key matting on synthetic screen composites with a known alpha, side by side in one run: today's key, the
// key as it was before its stretch covered the key colour (a reference copy kept here, see CChromakeyBefore) and a
// plain colour-difference keyer. The composites are hair (a close-up whose strands 1-3 px wide fill most of the
// frame), motion-blurred edges, a veil and the mixed composite of the matting tests (soft discs, 1-2 px strands, a
// band of alpha 0.5), each on a green and a blue screen, lit evenly and 30 % darker towards the corners. Both keys run
// with the colour-key page's record (the picked backdrop samples, the hue range control's fixed bounds) on the helper
// pool from the 16-bit working image. The peer keys the same working image (linear light, where the composite was
// mixed) by the key colour's excess, G - max(R, B) for a green screen and B - max(R, G) for a blue one: alpha = 1 -
// excess / the key colour's excess, clamped into 0..1, on as many threads as the helper pool has; all three take the
// darkest sample as the key colour. Reported per composite: the band's alpha SAD against the truth (the trimap's
// unknown pixels, radius 3; alpha on 0..1, divided by 1000, as SyntheticComposite::Measure counts it), the mean alpha
// of the partly covered pixels against the truth's, the share of the backdrop left above 2/255, the share of the
// interior (the trimap's object pixels) at 1, and the times; at 12 and 24 MP the times on the mixed composite.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/ColorKey/Chromakey.h"
#include "Tests/Common/ScreenComposite.h"
#include "Tests/Common/SyntheticComposite.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
using ScreenComposite::SCREEN;
using SyntheticComposite::KIND;

struct KIND_CASE
{
    const char* pszName;
    KIND eKind;
};
const KIND_CASE g_rgKinds[] = {{"hair", KIND::HAIR},
                               {"motion-blur", KIND::MOTION_BLUR},
                               {"veil", KIND::VEIL},
                               {"mixed", KIND::MIXED}};

struct SCREEN_CASE
{
    const char* pszName;
    SCREEN eScreen;
};
const SCREEN_CASE g_rgScreens[] = {{"green", SCREEN::GREEN}, {"blue", SCREEN::BLUE}};

struct LIGHT_CASE
{
    const char* pszName;
    double dFalloff;
};
const LIGHT_CASE g_rgLights[] = {{"even", 0}, {"falloff", ScreenComposite::CORNER_FALLOFF}};

struct SIZE
{
    const char* pszName;
    uint32_t w, h;
};
// The band figures are taken on composites of this size; the times of the large photos on the mixed composite.
const SIZE g_bandSize = {"3.8MP", 2400, 1600};
const SIZE g_rgTimeSizes[] = {{"12MP", 4243, 2828}, {"24MP", 6000, 4000}};
constexpr uint32_t SEED = 31;

// The hue bounds of the colour-key page's hue range control, which every run from the page carries.
constexpr uint16_t PAGE_HUE_LEFT = 5000;
constexpr uint16_t PAGE_HUE_RIGHT = 3333;
// Backdrop alpha above this counts as haze.
constexpr uint16_t HAZE = 2 * 257;
constexpr int BAND_RADIUS = 3;

// The goals: today's band SAD on hair at most this many times the colour-difference keyer's; at most this share of a
// backdrop above 2/255; today's time at most this many times the version before's (the same work; the margin is the
// machine's load).
constexpr double HAIR_PEER_RATIO = 1.5;
constexpr double MAX_HAZE = 0.01;
constexpr double TIME_MARGIN = 1.1;
// Timed rounds of each key (each round a warm-up run and a timed one).
constexpr int TIME_ROUNDS = 2;

// The colour key before its stretch covered the key colour: a reference copy of that version for this benchmark
// only. That version differs from today's in the stretch's low end alone: the level below which the darkest tenth of
// the pixels lie (StretchLow without a key level), the estimate stretched linearly from there; the estimate, the
// border refinement, the feathering and the Laplacian band are today's unchanged. So this runs today's steps and
// replaces only the Process round, with a stretch table built from the estimate's own histogram. The rounds run one
// after the other over every row (estimate, Process, border refinement), so the rows started so far tell which round
// a strip belongs to; the strip that finishes the estimate builds the table before the Process round starts.
class CChromakeyBefore : public CChromakey
{
public:
    bool DoAlgorithm() override
    {
        m_pPhotoRef = m_pSrcImage;
        m_pResultRef = m_pDstImage;
        m_nRowsStarted = 0;
        m_nEstimateRowsDone = 0;
        return CChromakey::DoAlgorithm();
    }

protected:
    bool ProcessRows(int nFrom, int nTo) override
    {
        const uint64_t nRows = static_cast<uint64_t>(nTo - nFrom), h = m_pPhotoRef->m_nHeight;
        const uint64_t nRound = m_nRowsStarted.fetch_add(nRows) / h;
        if (nRound == ROUND_PROCESS)
        {
            ProcessBefore(nFrom, nTo);
            return true;
        }
        const bool bOk = CChromakey::ProcessRows(nFrom, nTo);
        if (nRound == ROUND_ESTIMATE && m_nEstimateRowsDone.fetch_add(nRows) + nRows == h)
            BuildStretch();
        return bOk;
    }

private:
    static constexpr uint64_t ROUND_ESTIMATE = 0;
    static constexpr uint64_t ROUND_PROCESS = 1;
    // Process: an estimate at or below this is backdrop (all components 0).
    static constexpr uint32_t BACKDROP = 256;

    // m_chAlpha holds every pixel's 8-bit estimate times 257 here.
    void BuildStretch()
    {
        uint64_t rgHist[256] = {};
        for (uint32_t i = 0; i < m_chAlpha.m_nTotalPixel; ++i)
            ++rgHist[m_chAlpha.m_pBits[i] >> 8];
        const uint32_t nLow = StretchLow(rgHist, m_chAlpha.m_nTotalPixel, -1);
        for (uint32_t k = 0; k < 256; ++k)
            m_rgStretch[k] = StretchAlpha(k * 257, nLow);
    }

    // Process as it was, with that version's stretch.
    void ProcessBefore(int nFrom, int nTo)
    {
        const uint32_t w = m_pPhotoRef->m_nWidth;
        for (int y = nFrom; y < nTo; ++y)
        {
            const CPixel16* pSrc = m_pPhotoRef->GetBuffer(0, y);
            CPixel16* pDst = m_pResultRef->GetBuffer(0, y);
            uint16_t* pAlpha = m_chAlpha.GetBuffer(0, y);
            const uint8_t* pSpill = m_chSpill.GetBuffer(0, y);
            for (uint32_t x = 0; x < w; ++x)
            {
                const uint32_t a = m_rgStretch[pAlpha[x] >> 8];
                CPixel16 px = pSrc[x];
                if (a <= BACKDROP)
                    px = CPixel16(0, 0, 0, 0);
                else
                {
                    const uint32_t nW = pSpill[x];
                    const uint32_t nGrey = static_cast<uint32_t>(px.GetGray2()) * nW;
                    px.r = static_cast<uint16_t>((px.r * (255 - nW) + nGrey) / 255);
                    px.g = static_cast<uint16_t>((px.g * (255 - nW) + nGrey) / 255);
                    px.b = static_cast<uint16_t>((px.b * (255 - nW) + nGrey) / 255);
                    px.a = a >= 65535 ? 65535 : static_cast<uint16_t>(m_pAlphaCurve[a]);
                }
                pDst[x] = px;
                pAlpha[x] = px.a;
            }
        }
    }

    const CHalvicImage16* m_pPhotoRef = nullptr;
    CHalvicImage16* m_pResultRef = nullptr;
    std::atomic<uint64_t> m_nRowsStarted{0};
    std::atomic<uint64_t> m_nEstimateRowsDone{0};
    uint32_t m_rgStretch[256] = {};
};

// The key colour's excess over the screen's other two components (negative when it has none).
int Excess(CPixel16 px, SCREEN eScreen)
{
    return eScreen == SCREEN::GREEN ? int(px.g) - std::max(px.r, px.b) : int(px.b) - std::max(px.r, px.g);
}

// The plain colour-difference keyer, rows split over nThreads threads.
void DifferenceKey(const CHalvicImage16& img, CPixel16 key, SCREEN eScreen, int nThreads, CChannel16& alpha)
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

struct BAND_FIGURES
{
    double dSAD = 0;       // sum of |a - a*| over the trimap's unknown pixels, alpha on 0..1, / 1000
    double dMeanAlpha = 0; // mean alpha of the partly covered pixels (0 < a* < 1)
    double dMeanTruth = 0; // their mean true alpha
    double dHaze = 0;      // share of the backdrop (a* = 0) above 2/255
    double dInterior = 0;  // share of the trimap's object pixels at alpha 1
    double dBackMean = 0;  // mean alpha of the backdrop
    double dInteriorMean = 0; // mean alpha of the trimap's object pixels
};

BAND_FIGURES Figures(const CChannel16& alpha, const CChannel16& truth, const CChannel8& trimap)
{
    BAND_FIGURES f;
    uint64_t nPartly = 0, nBack = 0, nHazy = 0, nInterior = 0, nOpaque = 0;
    for (uint32_t i = 0; i < truth.m_nTotalPixel; ++i)
    {
        const uint16_t a = alpha.m_pBits[i], t = truth.m_pBits[i];
        if (trimap.m_pBits[i] == SyntheticComposite::TRIMAP_UNKNOWN)
            f.dSAD += std::abs(int(a) - int(t)) / 65535.0;
        else if (trimap.m_pBits[i] == SyntheticComposite::TRIMAP_FORE)
        {
            ++nInterior;
            nOpaque += a == 65535;
            f.dInteriorMean += a / 65535.0;
        }
        if (t > 0 && t < 65535)
        {
            f.dMeanAlpha += a / 65535.0;
            f.dMeanTruth += t / 65535.0;
            ++nPartly;
        }
        else if (t == 0)
        {
            ++nBack;
            nHazy += a > HAZE;
            f.dBackMean += a / 65535.0;
        }
    }
    f.dSAD /= 1000.0;
    f.dMeanAlpha = nPartly ? f.dMeanAlpha / nPartly : 0;
    f.dMeanTruth = nPartly ? f.dMeanTruth / nPartly : 0;
    f.dHaze = nBack ? double(nHazy) / nBack : 0;
    f.dInterior = nInterior ? double(nOpaque) / nInterior : 1;
    f.dBackMean = nBack ? f.dBackMean / nBack : 0;
    f.dInteriorMean = nInterior ? f.dInteriorMean / nInterior : 1;
    return f;
}

// One composite keyed three ways: the figures and times of each.
struct KEYED
{
    bool bOk = false;
    BAND_FIGURES before, today, peer;
    double dBeforeMs = 0, dTodayMs = 0, dPeerMs = 0;
};

// One key's runs on a composite: the alpha of its last run, and whether every run succeeded.
struct KEY_RUN
{
    explicit KEY_RUN(CChromakey* pKeyToRun) : pKey(pKeyToRun) {}
    CChromakey* pKey;
    CHalvicImage16 dst;
    bool bOk = true;
    void Run()
    {
        bOk = pKey->DoAlgorithm() && bOk;
        benchmark::DoNotOptimize(dst.m_pBits);
    }
};

KEYED KeyThreeWays(const SyntheticComposite::COMPOSITE& comp, SCREEN eScreen)
{
    KEYED k;
    auto pTrimap = SyntheticComposite::MakeTrimap(*comp.pAlpha, BAND_RADIUS);
    CChannel16 alphaBefore, alphaToday, alphaPeer;
    if (!pTrimap || !alphaPeer.Create(comp.pImage->m_nWidth, comp.pImage->m_nHeight))
        return k;
    CChromakey::_PARAM_ rec;
    rec.nKeyColors =
        static_cast<uint8_t>(ScreenComposite::PickKeySamples(comp, rec.rgKeyColors, CHROMAKEY_MAX_COLORS));
    rec.nHueLeft = PAGE_HUE_LEFT;
    rec.nHueRight = PAGE_HUE_RIGHT;
    CChromakeyBefore before;
    CChromakey today;
    KEY_RUN runBefore(&before), runToday(&today);
    for (KEY_RUN* pRun : {&runBefore, &runToday})
    {
        pRun->pKey->m_pSrcImage = comp.pImage.get();
        pRun->pKey->m_pDstImage = &pRun->dst;
        pRun->pKey->m_pParam = &rec;
    }
    // The two keys take turns, so that a change in the machine's load meets both alike; each time is the best.
    k.dBeforeMs = k.dTodayMs = 1e300;
    for (int i = 0; i < TIME_ROUNDS; ++i)
    {
        k.dBeforeMs = std::min(k.dBeforeMs, BenchReport::TimeMs([&] { runBefore.Run(); }, 1));
        k.dTodayMs = std::min(k.dTodayMs, BenchReport::TimeMs([&] { runToday.Run(); }, 1));
    }
    if (!runBefore.bOk || !runToday.bOk || !alphaBefore.DuplicateFrom(&runBefore.dst, 3) ||
        !alphaToday.DuplicateFrom(&runToday.dst, 3))
        return k;

    // The peer's key colour: the darkest sample, as ours takes it.
    CPixel16 pxKey = rec.rgKeyColors[0];
    for (int i = 1; i < rec.nKeyColors; ++i)
        if (rec.rgKeyColors[i].GetGray2() < pxKey.GetGray2())
            pxKey = rec.rgKeyColors[i];
    const int nThreads = std::max(1, BenchReport::ThreadCount());
    k.dPeerMs = BenchReport::TimeMs([&] { DifferenceKey(*comp.pImage, pxKey, eScreen, nThreads, alphaPeer); }, 3);
    benchmark::DoNotOptimize(alphaPeer.m_pBits);

    k.before = Figures(alphaBefore, *comp.pAlpha, *pTrimap);
    k.today = Figures(alphaToday, *comp.pAlpha, *pTrimap);
    k.peer = Figures(alphaPeer, *comp.pAlpha, *pTrimap);
    // All three did the work: each keeps the object's interior and drops the backdrop, on the whole.
    k.bOk = true;
    for (const BAND_FIGURES* f : {&k.before, &k.today, &k.peer})
        k.bOk = k.bOk && f->dInteriorMean > 0.5 && f->dBackMean < 0.5;
    return k;
}

double Ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

// The band figures of every composite kind, screen and light, with the goals.
void BenchBands()
{
    std::printf("Band figures on %s composites (%u x %u); load %.1f\n", g_bandSize.pszName, g_bandSize.w, g_bandSize.h,
                BenchReport::LoadAverage());
    std::printf("%-26s %-26s %-10s %-32s %-23s %-23s %s\n", "", "band SAD before today c-d", "today/",
                "partly covered alpha", "backdrop > 2/255", "interior at 1", "ms before today c-d");
    std::printf("%-26s %-26s %-10s %-32s %-23s %-23s\n", "", "", "bef.  c-d", "before today  c-d  truth",
                "before today c-d", "before today c-d");
    bool bNotAboveBefore = true, bHairNearPeer = true, bBackdrop = true, bTime = true, bAllRan = true;
    double dBeforeMs = 0, dTodayMs = 0;
    for (const KIND_CASE& kc : g_rgKinds)
        for (const SCREEN_CASE& sc : g_rgScreens)
            for (const LIGHT_CASE& lc : g_rgLights)
            {
                const std::string szLabel = std::string(kc.pszName) + " " + sc.pszName + " " + lc.pszName;
                auto comp = ScreenComposite::Make(g_bandSize.w, g_bandSize.h, SEED, sc.eScreen, lc.dFalloff, kc.eKind);
                if (!comp.pImage)
                {
                    std::printf("%-26s out of memory\n", szLabel.c_str());
                    bAllRan = false;
                    continue;
                }
                const KEYED k = KeyThreeWays(comp, sc.eScreen);
                if (!k.bOk)
                {
                    std::printf("%-26s a key failed or did not key the screen\n", szLabel.c_str());
                    bAllRan = false;
                    continue;
                }
                std::printf("%-26s %7.1f %7.1f %7.1f   %4.2f %4.2f   %5.3f %5.3f %5.3f %5.3f   %6.4f %6.4f %6.4f  "
                            "%6.4f %6.4f %6.4f  %5.0f %5.0f %4.0f\n",
                            szLabel.c_str(), k.before.dSAD, k.today.dSAD, k.peer.dSAD,
                            Ratio(k.today.dSAD, k.before.dSAD), Ratio(k.today.dSAD, k.peer.dSAD),
                            k.before.dMeanAlpha, k.today.dMeanAlpha, k.peer.dMeanAlpha, k.today.dMeanTruth,
                            k.before.dHaze, k.today.dHaze, k.peer.dHaze, k.before.dInterior, k.today.dInterior,
                            k.peer.dInterior, k.dBeforeMs, k.dTodayMs, k.dPeerMs);
                std::fflush(stdout);
                bNotAboveBefore = bNotAboveBefore && k.today.dSAD <= k.before.dSAD;
                if (kc.eKind == KIND::HAIR)
                    bHairNearPeer = bHairNearPeer && k.today.dSAD <= HAIR_PEER_RATIO * k.peer.dSAD;
                bBackdrop = bBackdrop && k.today.dHaze <= MAX_HAZE;
                dBeforeMs += k.dBeforeMs;
                dTodayMs += k.dTodayMs;
            }
    bTime = dTodayMs <= TIME_MARGIN * dBeforeMs;
    std::printf("summed times: before %.0f ms  today %.0f ms  ratio %.3f\n", dBeforeMs, dTodayMs,
                Ratio(dTodayMs, dBeforeMs));
    BenchReport::PrintGoal("every composite keyed by all three", bAllRan);
    BenchReport::PrintGoal("today's band SAD at most the version before's on every composite", bNotAboveBefore);
    BenchReport::PrintGoal("today's band SAD on hair at most 1.5x the colour-difference keyer's", bHairNearPeer);
    BenchReport::PrintGoal("today's backdrop at most 1 % above 2/255 on every composite", bBackdrop);
    BenchReport::PrintGoal("today's summed time at most 1.1x the version before's", bTime);
}

// The times of the three on large photos of the mixed composite, green screen with the corner falloff.
void BenchTimes()
{
    for (const SIZE& s : g_rgTimeSizes)
    {
        auto comp = ScreenComposite::Make(s.w, s.h, SEED, SCREEN::GREEN);
        if (!comp.pImage)
        {
            std::printf("Chromakey mixed green falloff %s: out of memory\n", s.pszName);
            continue;
        }
        const KEYED k = KeyThreeWays(comp, SCREEN::GREEN);
        const std::string szLabel = std::string("Chromakey mixed green falloff ") + s.pszName;
        if (!k.bOk)
        {
            std::printf("%s: a key failed or did not key the screen\n", szLabel.c_str());
            continue;
        }
        BenchReport::PrintPair(szLabel, k.dTodayMs, k.dPeerMs, "colour-difference");
        std::printf("%-40s before %9.2f ms  today/before %.3f   band SAD before %.1f  today %.1f  colour-difference "
                    "%.1f   load %.1f\n",
                    "", k.dBeforeMs, Ratio(k.dTodayMs, k.dBeforeMs), k.before.dSAD, k.today.dSAD, k.peer.dSAD,
                    BenchReport::LoadAverage());
        std::fflush(stdout);
    }
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [] {
        BenchBands();
        BenchTimes();
        return 0;
    });
}
