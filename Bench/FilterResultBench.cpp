// What a filter dialog does to every preview of a 24 MP layer before it is shown: the result blended over the
// unfiltered layer by a blend mode and an opacity (ApplyBleding), then limited to a soft selection (ApplyMask), on the
// helper pool, timed together. Beside it libvips does the same composition its way on the same layers: the result
// with the opacity as its alpha laid over the unfiltered layer in the same mode (vips_composite2), then mixed back
// toward the unfiltered layer by the mask (vips_ifthenelse with blend), evaluated into memory. The goal is under
// 150 ms on 8 cores and no slower than libvips. Each case first prints the mean colour difference of libvips's result
// to ours, so it is plain that both sides did comparable work.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Pixel/BlendMode.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000; // 24 MP
constexpr int REPEATS = 5;
constexpr double GOAL_MS = 150.0;

// One measured setting of the blend dialog.
struct BLEND_CASE
{
    const char* pszLabel;
    uint16_t nMode;
    uint16_t nOpacity;
#ifdef TREVIX_HAVE_VIPS
    VipsBlendMode nVipsMode;
#endif
};
const BLEND_CASE CASES[] = {
#ifdef TREVIX_HAVE_VIPS
    {"normal 50% + soft mask", BLEND_NORMAL, 50, VIPS_BLEND_MODE_OVER},
    {"multiply 60% + soft mask", BLEND_MULTIPLY, 60, VIPS_BLEND_MODE_MULTIPLY},
    {"screen 100% + soft mask", BLEND_SCREEN, 100, VIPS_BLEND_MODE_SCREEN},
#else
    {"normal 50% + soft mask", BLEND_NORMAL, 50},
    {"multiply 60% + soft mask", BLEND_MULTIPLY, 60},
    {"screen 100% + soft mask", BLEND_SCREEN, 100},
#endif
};

// A selection with a soft edge: a disc of radius 1500 around the centre whose rim fades over 400 pixels.
std::unique_ptr<CChannel8> SoftMask()
{
    auto p = std::make_unique<CChannel8>();
    if (!p->Create(WIDTH, HEIGHT))
        return nullptr;
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
        {
            const double d = std::hypot(x - WIDTH / 2.0, y - HEIGHT / 2.0);
            const double v = std::clamp((1900.0 - d) / 400.0, 0.0, 1.0);
            p->Set(x, y, static_cast<uint8_t>(v * 255 + 0.5));
        }
    return p;
}

// The filter dialog on the two layers: the unfiltered one as its input copy, pOut as the layer it writes into.
struct OURS
{
    CFilterDialog dlg;
    CHalvicImage16 out;
};

double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The best of REPEATS runs of the blend and the mask; each run starts from the filter's raw result (copied in
// untimed, as the worker would have written it).
double TimeOurs(OURS& ours, const CHalvicImage16& filtered, const CChannel8& mask)
{
    double dBest = 1e30;
    for (int i = 0; i <= REPEATS; i++)
    {
        std::memcpy(ours.out.m_pBits, filtered.m_pBits, filtered.m_nbyteSize);
        const auto t0 = std::chrono::steady_clock::now();
        ours.dlg.ApplyBleding();
        ours.dlg.ApplyMask(&mask);
        const double d = MsSince(t0);
        if (i > 0) // the first run warms the pool and the pages
            dBest = std::min(dBest, d);
    }
    return dBest;
}

#ifdef TREVIX_HAVE_VIPS
// libvips's composition, into pSamples (B, G, R, A) when given.
bool RunVips(const CHalvicImage16& original, const CHalvicImage16& filtered, const CChannel8& mask,
             const BLEND_CASE& c, ImagePeers::SAMPLES* pSamples)
{
    std::vector<VipsImage*> rgOwned;
    auto own = [&](VipsImage* p) {
        if (p)
            rgOwned.push_back(p);
        return p;
    };
    auto wrap = [&](const CHalvicImage16& img) -> VipsImage* {
        VipsImage* pRaw = own(vips_image_new_from_memory(img.m_pBits, img.m_nbyteSize, int(img.m_nWidth),
                                                         int(img.m_nHeight), 4, VIPS_FORMAT_USHORT));
        VipsImage* pTyped = nullptr;
        if (!pRaw || vips_copy(pRaw, &pTyped, "interpretation", VIPS_INTERPRETATION_RGB16, nullptr) != 0)
            return nullptr;
        return own(pTyped);
    };
    VipsImage* pBase = wrap(original);
    VipsImage* pOver = wrap(filtered);
    VipsImage* pMask = own(vips_image_new_from_memory(mask.m_pBits, mask.m_nbyteSize, int(mask.m_nWidth),
                                                      int(mask.m_nHeight), 1, VIPS_FORMAT_UCHAR));
    VipsImage *pColour = nullptr, *pLayer = nullptr, *pComp = nullptr, *pComp16 = nullptr, *pOut = nullptr;
    const bool bOk =
        pBase && pOver && pMask && vips_extract_band(pOver, &pColour, 0, "n", 3, nullptr) == 0 && own(pColour) &&
        vips_bandjoin_const1(pColour, &pLayer, 65535.0 * c.nOpacity / 100.0, nullptr) == 0 && own(pLayer) &&
        vips_composite2(pBase, pLayer, &pComp, c.nVipsMode, nullptr) == 0 && own(pComp) &&
        vips_cast(pComp, &pComp16, VIPS_FORMAT_USHORT, nullptr) == 0 && own(pComp16) &&
        vips_ifthenelse(pMask, pComp16, pBase, &pOut, "blend", TRUE, nullptr) == 0 && own(pOut);
    bool bWritten = false;
    if (bOk)
    {
        size_t nBytes = 0;
        void* pBuf = vips_image_write_to_memory(pOut, &nBytes);
        bWritten = pBuf != nullptr && nBytes == original.m_nbyteSize;
        if (bWritten && pSamples)
        {
            pSamples->resize(nBytes / 2);
            std::memcpy(pSamples->data(), pBuf, nBytes);
        }
        g_free(pBuf);
    }
    for (auto it = rgOwned.rbegin(); it != rgOwned.rend(); ++it)
        g_object_unref(*it);
    return bWritten;
}
#endif

int Run()
{
    const std::unique_ptr<CHalvicImage16> pOriginal = SyntheticPhoto::Make16(WIDTH, HEIGHT, /*nSeed=*/5);
    const std::unique_ptr<CChannel8> pMask = SoftMask();
    CHalvicImage16 filtered;
    if (!pOriginal || !pMask || !filtered.Create(WIDTH, HEIGHT))
    {
        std::printf("the layers could not be made\n");
        return 1;
    }
    // The filter's raw result: the photo's colours inverted, its alpha kept.
    for (uint32_t i = 0; i < filtered.m_nTotalPixel; i++)
    {
        const CPixel16 s = pOriginal->m_pBits[i];
        filtered.m_pBits[i] = CPixel16(uint16_t(65535 - s.r), uint16_t(65535 - s.g), uint16_t(65535 - s.b), s.a);
    }
    auto pOurs = std::make_unique<OURS>();
    if (!pOurs->out.Create(WIDTH, HEIGHT) || !pOurs->dlg.SetIO(pOriginal.get(), &pOurs->out, nullptr))
    {
        std::printf("the dialog could not take the layers\n");
        return 1;
    }
    std::printf("goal: under %.0f ms and no slower than libvips; ours on %d helper threads", GOAL_MS,
                BenchReport::ThreadCount());
#ifdef TREVIX_HAVE_VIPS
    std::printf(", vips on %d", vips_concurrency_get());
#endif
    std::printf("\n");
    for (const BLEND_CASE& c : CASES)
    {
        pOurs->dlg.SetBlending(c.nMode, c.nOpacity);
        const double dOurs = TimeOurs(*pOurs, filtered, *pMask);
        double dPeer = -1;
#ifdef TREVIX_HAVE_VIPS
        ImagePeers::SAMPLES vips;
        if (RunVips(*pOriginal, filtered, *pMask, c, &vips))
        {
            std::printf("%s: libvips mean colour difference to ours %.1f levels\n", c.pszLabel,
                        ImagePeers::MeanColourDifference(pOurs->out, vips));
            dPeer = BenchReport::TimeMs([&] { RunVips(*pOriginal, filtered, *pMask, c, nullptr); }, REPEATS);
        }
        else
            std::printf("%s: libvips failed\n", c.pszLabel);
#endif
        BenchReport::PrintPair(std::string("Filter blend + mask ") + c.pszLabel + " 24MP", dOurs, dPeer, "libvips");
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
