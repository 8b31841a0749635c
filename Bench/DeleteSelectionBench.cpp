// Deleting the selection in the editor on a 6000 x 4000 16-bit layer under a soft selection of the whole canvas: a
// floating layer faded to transparency by the selection, and the background mixed toward a fill colour, beside
// libvips ifthenelse with blending on the same inputs (the layer with its alpha cleared, or the fill colour with the
// layer's alpha, blended into the layer by the selection). The edit view's delete command does this pixel work; its
// colour picker and undo step are not timed here. Goal: under 100 ms each and no slower than libvips.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Edit/View/EditViewDelete.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>

#ifdef TREVIX_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace
{
constexpr uint32_t WIDTH = 6000;
constexpr uint32_t HEIGHT = 4000; // 24 MP
constexpr int REPEATS = 5;
const CPixel16 FILL(52000, 9000, 31000, 65535);
// Our integer mix truncates, the peer's float blend rounds: they may differ by one step of the 16-bit scale.
constexpr int MATCH_TOLERANCE = 2;

// An opaque-ish ramp layer and a soft selection over every pixel (1..255, never 0).
bool MakeInputs(CHalvicImage16& layer, CChannel8& selection)
{
    if (!layer.Create(WIDTH, HEIGHT) || !selection.Create(WIDTH, HEIGHT))
        return false;
    for (uint32_t y = 0; y < HEIGHT; ++y)
    {
        CPixel16* p = layer.GetBuffer(0, static_cast<int>(y));
        uint8_t* s = selection.GetBuffer(0, static_cast<int>(y));
        for (uint32_t x = 0; x < WIDTH; ++x)
        {
            p[x] = CPixel16(static_cast<uint16_t>(x * 65535 / WIDTH), static_cast<uint16_t>(y * 65535 / HEIGHT),
                            static_cast<uint16_t>((x + y) * 7), static_cast<uint16_t>(40000 + (x % 1000) * 25));
            s[x] = static_cast<uint8_t>(1 + (x + 3 * y) % 255);
        }
    }
    return true;
}

#ifdef TREVIX_HAVE_VIPS
// The peer's result in memory: ifthenelse(selection, then, layer) blended, back to 16 bits. bFill: then = the fill
// colour with the layer's alpha; otherwise then = the layer with alpha 0.
bool PeerDelete(const CHalvicImage16& layer, const CChannel8& selection, bool bFill, CHalvicImage16* pOut)
{
    VipsImage* pLayer = vips_image_new_from_memory(layer.m_pBits, layer.m_nbyteSize, WIDTH, HEIGHT, 4,
                                                   VIPS_FORMAT_USHORT);
    VipsImage* pSel = vips_image_new_from_memory(selection.m_pBits, selection.m_nbyteSize, WIDTH, HEIGHT, 1,
                                                 VIPS_FORMAT_UCHAR);
    // Bands in memory order: blue, green, red, alpha.
    double rgScale[4] = {1, 1, 1, 0};
    double rgOffset[4] = {0, 0, 0, 0};
    if (bFill)
    {
        rgScale[0] = rgScale[1] = rgScale[2] = 0;
        rgScale[3] = 1;
        rgOffset[0] = FILL.b;
        rgOffset[1] = FILL.g;
        rgOffset[2] = FILL.r;
    }
    VipsImage* pThen = nullptr;
    VipsImage* pBlend = nullptr;
    VipsImage* pCast = nullptr;
    bool bOk = pLayer && pSel && vips_linear(pLayer, &pThen, rgScale, rgOffset, 4, nullptr) == 0 &&
               vips_ifthenelse(pSel, pThen, pLayer, &pBlend, "blend", TRUE, nullptr) == 0 &&
               vips_cast(pBlend, &pCast, VIPS_FORMAT_USHORT, nullptr) == 0;
    size_t nBytes = 0;
    void* pMem = bOk ? vips_image_write_to_memory(pCast, &nBytes) : nullptr;
    bOk = pMem && nBytes == layer.m_nbyteSize && pOut->Create(WIDTH, HEIGHT);
    if (bOk)
        std::memcpy(pOut->m_pBits, pMem, nBytes);
    g_free(pMem);
    for (VipsImage* p : {pCast, pBlend, pThen, pSel, pLayer})
        if (p)
            g_object_unref(p);
    return bOk;
}
#endif

// The largest difference of any component between two images of one size.
int MaxDifference(const CHalvicImage16& a, const CHalvicImage16& b)
{
    int nMax = 0;
    const uint16_t* pa = reinterpret_cast<const uint16_t*>(a.m_pBits);
    const uint16_t* pb = reinterpret_cast<const uint16_t*>(b.m_pBits);
    for (size_t i = 0; i < static_cast<size_t>(a.m_nTotalPixel) * 4; ++i)
        nMax = std::max(nMax, std::abs(int(pa[i]) - int(pb[i])));
    return nMax;
}

int Run()
{
    CHalvicImage16 source;
    CChannel8 selection;
    if (!MakeInputs(source, selection))
        return 1;
    int nResult = 0;
    for (bool bFill : {false, true})
    {
        const char* pszCase = bFill ? "background filled" : "floating faded";
        // Check once that both sides do the same work.
        CHalvicImage16 ours;
        if (!ours.DuplicateFrom(&source) ||
            !DeleteSelectedPixels(&ours, CPointI(0, 0), selection, bFill ? &FILL : nullptr))
            return 1;
        double dPeer = -1;
#ifdef TREVIX_HAVE_VIPS
        CHalvicImage16 peer;
        if (!PeerDelete(source, selection, bFill, &peer))
            return 1;
        const int nDiff = MaxDifference(ours, peer);
        std::printf("%s: largest difference to libvips %d (tolerance %d)\n", pszCase, nDiff, MATCH_TOLERANCE);
        if (nDiff > MATCH_TOLERANCE)
            nResult = 1;
        dPeer = BenchReport::TimeMs(
            [&] {
                PeerDelete(source, selection, bFill, &peer);
                benchmark::DoNotOptimize(peer.m_pBits);
            },
            REPEATS);
#endif
        // Every selection value is above 0, so each run does the same work on whatever the previous run left.
        CHalvicImage16 work;
        if (!work.DuplicateFrom(&source))
            return 1;
        const double dOurs = BenchReport::TimeMs(
            [&] {
                DeleteSelectedPixels(&work, CPointI(0, 0), selection, bFill ? &FILL : nullptr);
                benchmark::DoNotOptimize(work.m_pBits);
            },
            REPEATS);
        BenchReport::PrintPair(std::string("Delete selection 24MP, ") + pszCase, dOurs, dPeer, "vips ifthenelse blend");
        std::printf("goal: %s 100 ms\n", dOurs < 100 ? "under" : "OVER");
    }
    return nResult;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
