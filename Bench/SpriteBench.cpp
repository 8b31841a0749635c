// Sprite composition and the live-object registry. A full refresh of a 1920 x 1080 window canvas from 20
// full-size top-level sprites (the render core's pass: every tile rebuilt in z-order with the table blend, then the
// front copy) against pixman's OVER of the same 20 layers (premultiplied copies made once) onto the same canvas,
// both on one core. Two layer kinds: interface-like layers (mostly clear or opaque, soft edges) and the worst case,
// every pixel a different alpha. Then IsMemValid by id and by address with 10 000 registered objects, beside the
// linear search of the registry's vector form.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/Sprite.h"
#include "Lib/RenderWindow/Core/SpriteBlend.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#ifdef TREVIX_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace
{
constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
constexpr int LAYERS = 20;
constexpr int REPEATS = 10;
constexpr int REGISTERED = 10000;

enum class LayerKind
{
    Interface, // clear, opaque and soft areas, as panels, buttons and text are
    NoisyAlpha // a different alpha at every pixel
};

// A top-level sprite whose canvas is filled once and never repainted.
class CLayerSprite : public CSprite
{
public:
    bool RenderBaseLayer(unsigned int /*now*/) override { return false; }
};

void FillLayer(CHalvicImage8& img, int nLayer, LayerKind kind)
{
    std::mt19937 rng(100 + nLayer);
    const int cx = static_cast<int>(rng() % WIDTH), cy = static_cast<int>(rng() % HEIGHT);
    const double dRadius = 200 + rng() % 400;
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
        {
            const uint32_t v = rng();
            uint8_t a;
            if (kind == LayerKind::NoisyAlpha)
                a = static_cast<uint8_t>(v >> 24);
            else
            {
                // A disc, opaque inside, fading over 12 pixels at its edge, clear outside.
                const double d = std::hypot(x - cx, y - cy) - dRadius;
                a = d <= 0 ? 255 : (d >= 12 ? 0 : static_cast<uint8_t>(255 * (1 - d / 12)));
            }
            img.PutPixel(x, y, CPixel8(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, a));
        }
}

struct SCENE
{
    CRenderCore core;
    std::vector<std::unique_ptr<CLayerSprite>> rgLayers;
};

std::unique_ptr<SCENE> BuildScene(LayerKind kind)
{
    auto pScene = std::make_unique<SCENE>();
    pScene->core.OnActivate(true);
    pScene->core.SetClientSize(WIDTH, HEIGHT);
    for (int i = 0; i < LAYERS; i++)
    {
        auto p = std::make_unique<CLayerSprite>();
        p->Create(nullptr, &pScene->core, i, wxRect(0, 0, WIDTH, HEIGHT), i);
        FillLayer(p->m_bmpCavas, i, kind);
        p->m_bRedraw = false;
        pScene->core.AddTopSprite(p.get());
        pScene->rgLayers.push_back(std::move(p));
    }
    return pScene;
}

double RenderFullRefresh(SCENE& scene)
{
    uint32_t now = 1;
    return BenchReport::TimeMs(
        [&] {
            scene.core.ResetUpdate();
            scene.core.RenderOneTime(now++);
            benchmark::DoNotOptimize(scene.core.m_bmpBack.m_pBits);
        },
        REPEATS);
}

#ifdef TREVIX_HAVE_PIXMAN
// Premultiplied a8r8g8b8 copies of the layers (the byte order of our pixels on a little-endian machine).
std::vector<std::vector<uint32_t>> PremultipliedLayers(const SCENE& scene)
{
    std::vector<std::vector<uint32_t>> rg;
    for (const auto& p : scene.rgLayers)
    {
        std::vector<uint32_t> px(static_cast<size_t>(WIDTH) * HEIGHT);
        for (size_t i = 0; i < px.size(); i++)
        {
            const CPixel8 s = p->m_bmpCavas.m_pBits[i];
            auto pm = [&](uint8_t c) { return static_cast<uint32_t>((c * s.a + 127) / 255); };
            px[i] = (uint32_t(s.a) << 24) | (pm(s.r) << 16) | (pm(s.g) << 8) | pm(s.b);
        }
        rg.push_back(std::move(px));
    }
    return rg;
}

// Composites every layer over opaque black, as our canvas (cleared to black) sees it; returns ms per frame.
double PixmanFrame(const std::vector<std::vector<uint32_t>>& rgLayers, std::vector<uint32_t>& dst)
{
    pixman_image_t* pDst = pixman_image_create_bits(PIXMAN_a8r8g8b8, WIDTH, HEIGHT, dst.data(), WIDTH * 4);
    std::vector<pixman_image_t*> rgSrc;
    for (const auto& layer : rgLayers)
        rgSrc.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, WIDTH, HEIGHT,
                                                 const_cast<uint32_t*>(layer.data()), WIDTH * 4));
    const double dMs = BenchReport::TimeMs(
        [&] {
            std::fill(dst.begin(), dst.end(), 0xff000000u);
            for (pixman_image_t* pSrc : rgSrc)
                pixman_image_composite32(PIXMAN_OP_OVER, pSrc, nullptr, pDst, 0, 0, 0, 0, 0, 0, WIDTH, HEIGHT);
            benchmark::DoNotOptimize(dst.data());
        },
        REPEATS);
    for (pixman_image_t* pSrc : rgSrc)
        pixman_image_unref(pSrc);
    pixman_image_unref(pDst);
    return dMs;
}

// Mean absolute difference of the colour channels between our canvas and pixman's opaque result.
double MeanDifference(const CHalvicImage8& ours, const std::vector<uint32_t>& peer)
{
    double dSum = 0;
    for (size_t i = 0; i < peer.size(); i++)
    {
        const CPixel8 a = ours.m_pBits[i];
        const uint32_t b = peer[i];
        dSum += std::abs(a.r - int((b >> 16) & 0xff)) + std::abs(a.g - int((b >> 8) & 0xff)) +
                std::abs(a.b - int(b & 0xff));
    }
    return dSum / (3.0 * peer.size());
}
#endif

void BenchComposite(LayerKind kind, const char* szLabel)
{
    auto pScene = BuildScene(kind);
    const double dOurs = RenderFullRefresh(*pScene);
    // The row kernel alone over the same layers, without tiles or the tree.
    CHalvicImage8 kernelOut;
    kernelOut.Create(WIDTH, HEIGHT);
    const double dKernel = BenchReport::TimeMs(
        [&] {
            std::fill_n(kernelOut.m_pBits, kernelOut.m_nTotalPixel, CPixel8());
            for (const auto& p : pScene->rgLayers)
                for (int y = 0; y < HEIGHT; y++)
                    BlendSpriteRow(kernelOut.GetBuffer(0, y), p->m_bmpCavas.GetBuffer(0, y), WIDTH, 255);
            benchmark::DoNotOptimize(kernelOut.m_pBits);
        },
        REPEATS);
    std::printf("  row kernel alone: %.2f ms\n", dKernel);
    double dPeer = -1;
#ifdef TREVIX_HAVE_PIXMAN
    const auto rgLayers = PremultipliedLayers(*pScene);
    std::vector<uint32_t> dst(static_cast<size_t>(WIDTH) * HEIGHT);
    dPeer = PixmanFrame(rgLayers, dst);
    const double dDiff = MeanDifference(pScene->core.m_bmpBack, dst);
    std::printf("  same work check: mean colour difference %.3f levels (straight against premultiplied rounding)\n",
                dDiff);
    if (dDiff > 2.0)
    {
        std::printf("  composites differ: %.2f levels\n", dDiff);
        std::exit(1);
    }
#endif
    BenchReport::PrintPair(szLabel, dOurs, dPeer, "pixman");
}

// The registry's described form: a vector searched from the front.
struct LINEAR
{
    std::vector<_MEM_ID_> rg;
    bool Valid(uint32_t nID) const
    {
        for (const _MEM_ID_& e : rg)
            if (e.nID == nID)
                return e.bValid;
        return false;
    }
};

void BenchRegistry()
{
    CMemIDList reg;
    LINEAR linear;
    std::vector<char> rgObjects(REGISTERED);
    std::vector<uint32_t> rgIDs;
    for (int i = 0; i < REGISTERED; i++)
    {
        rgIDs.push_back(reg.RegisterMemory(&rgObjects[i]));
        linear.rg.push_back({rgIDs.back(), &rgObjects[i], true});
    }
    constexpr int LOOKUPS = 100000;
    std::mt19937 rng(3);
    std::vector<int> rgProbe(LOOKUPS);
    for (int& n : rgProbe)
        n = static_cast<int>(rng() % REGISTERED);
    int nValid = 0;
    const double dById = BenchReport::TimeMs([&] {
        for (int n : rgProbe)
            nValid += reg.IsMemValid(rgIDs[n]);
    });
    const double dByAddress = BenchReport::TimeMs([&] {
        for (int n : rgProbe)
            nValid += reg.IsMemValid(static_cast<const void*>(&rgObjects[n]));
    });
    const double dLinear = BenchReport::TimeMs([&] {
        for (int i = 0; i < LOOKUPS / 100; i++)
            nValid += linear.Valid(rgIDs[rgProbe[i]]);
    });
    benchmark::DoNotOptimize(nValid);
    std::printf("IsMemValid, %d registered: by id %.1f ns, by address %.1f ns, linear search %.1f ns a lookup\n",
                REGISTERED, dById * 1e6 / LOOKUPS, dByAddress * 1e6 / LOOKUPS, dLinear * 1e6 / (LOOKUPS / 100));
}

void PrintSummary()
{
    PrepareBlendingTable();
    std::printf("Full refresh of a %dx%d canvas from %d full-size layers, one core each side\n", WIDTH, HEIGHT,
                LAYERS);
    BenchComposite(LayerKind::Interface, "Composite 20 layers, interface-like");
    BenchComposite(LayerKind::NoisyAlpha, "Composite 20 layers, alpha noise");
    BenchRegistry();
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
