// The edit view's rebuild after a change: the work of UpdateView (the visible layers composed over the checkerboard
// at display size, converted for display, the view thumbnail and the histogram of the current layer) for three
// views: 1600 x 1000 over a 6000 x 4000 document of five layers at ratio 0.25 and at 2.0, and 1920 x 1080 over one
// 24 MP layer at best fit. The goal is under 30 ms each. Beside it libvips does the same composition its way: each
// layer's shown part cut out and resized to the ratio (vips_extract_area + vips_resize), then laid over the
// checkerboard one after the other (vips_composite2, mode over), evaluated into memory. The outputs are compared
// first (mean colour difference of a sample of pixels).
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/PeerSession.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/View/ZoomedPicture.h"
#include "Src/Trevix/Edit/View/ViewComposite.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace
{
constexpr int DOC_WIDTH = 6000;
constexpr int DOC_HEIGHT = 4000;
constexpr double GOAL_MS = 30.0;
constexpr int REPEATS = 10;
constexpr int HISTOGRAM_HEIGHT = 38;

// One measured view: the document, the shown part and the ratio.
struct VIEW_CASE
{
    const char* pszLabel;
    int nLayers;
    int nViewWidth;
    int nViewHeight;
    double dRatio; // 0: best fit
};
const VIEW_CASE CASES[] = {
    {"1600x1000 of 5 layers at 0.25", 5, 1600, 1000, 0.25},
    {"1600x1000 of 5 layers at 2.0", 5, 1600, 1000, 2.0},
    {"1920x1080 of one 24 MP layer at best fit", 1, 1920, 1080, 0.0},
};

// A photo background and, above it, floating layers of 2000 x 1500 with soft alpha, one in each quarter, in
// normal, multiply, screen and overlay modes at partial opacity.
std::unique_ptr<COVDoc> MakeDoc(int nLayers)
{
    auto pDoc = std::make_unique<COVDoc>();
    const std::unique_ptr<CHalvicImage16> pPhoto = SyntheticPhoto::Make16(DOC_WIDTH, DOC_HEIGHT, /*nSeed=*/9);
    if (!pPhoto || pDoc->AddImageLayer(pPhoto.get(), L"background", -1) != 1)
        return nullptr;
    const int rgModes[] = {0, 5, 6, 7};
    for (int i = 1; i < nLayers; ++i)
    {
        std::unique_ptr<CHalvicImage16> pLayer = SyntheticPhoto::Make16(2000, 1500, /*nSeed=*/20 + i);
        if (!pLayer)
            return nullptr;
        for (int y = 0; y < 1500; ++y)
            for (int x = 0; x < 2000; ++x)
                pLayer->GetBuffer(x, y)->a = static_cast<uint16_t>((x * 65535LL) / 2000);
        if (pDoc->AddImageLayer(pLayer.get(), L"layer", -1) == 0)
            return nullptr;
        const std::shared_ptr<COVLayer> p = pDoc->GetLayer(i);
        p->m_ptOffset = CPointI(500 + ((i - 1) % 2) * 3000, 400 + ((i - 1) / 2) * 2000);
        p->m_nBlendMode = static_cast<uint8_t>(rgModes[(i - 1) % 4]);
        p->m_nOpacity = 200;
    }
    return pDoc;
}

// The part and ratio a view of that size shows, centred on the document (best fit: the whole document, fitted).
void Place(const VIEW_CASE& c, CRectI* pSrc, double* pRatio, wxSize* pSize)
{
    double dRatio = c.dRatio;
    if (dRatio <= 0)
        dRatio = std::min(double(c.nViewWidth) / DOC_WIDTH, double(c.nViewHeight) / DOC_HEIGHT);
    const int w = std::min(DOC_WIDTH, static_cast<int>(c.nViewWidth / dRatio));
    const int h = std::min(DOC_HEIGHT, static_cast<int>(c.nViewHeight / dRatio));
    *pSrc = CRectI((DOC_WIDTH - w) / 2, (DOC_HEIGHT - h) / 2, w, h);
    *pRatio = dRatio;
    *pSize = ZoomedPartSize(w, h, dRatio);
}

// The machine's load over the last minute; the wall times above it are not the view's own.
double LoadAverage()
{
    double rgLoad[1] = {0};
    return getloadavg(rgLoad, 1) == 1 ? rgLoad[0] : -1;
}

struct OURS
{
    CHalvicImage16 work;
    CHalvicImage8 picture;
    CHalvicImage8 thumb;
    CHalvicImage8 histogram;
};

// What UpdateView does with the document once the composite rectangle is placed.
bool RebuildOurs(COVDoc& doc, const CRectI& rcSrc, double dRatio, wxSize size, OURS* pOut)
{
    if (!ComposeView(doc, rcSrc, dRatio, size.x, size.y, &pOut->work, &pOut->picture) ||
        !MakeViewThumb(pOut->picture, &pOut->thumb))
        return false;
    return DrawViewHistogram(doc.GetCurImage(), HISTOGRAM_HEIGHT, &pOut->histogram);
}

#ifdef TREVIX_HAVE_VIPS
// vips's composition of the same view as 16-bit B, G, R, A; the caller frees the buffer with g_free.
uint16_t* RebuildVips(COVDoc& doc, const CRectI& rcSrc, double dRatio, int* pWidth, int* pHeight)
{
    std::vector<VipsImage*> rgOwned;
    auto own = [&](VipsImage* p) {
        if (p)
            rgOwned.push_back(p);
        return p;
    };
    const wxSize size = ZoomedPartSize(rcSrc.width, rcSrc.height, dRatio);
    CHalvicImage16 checker;
    uint16_t* pBuf = nullptr;
    if (checker.Create(size.x, size.y))
    {
        FillViewChecker(&checker);
        VipsImage* pBase = own(vips_image_new_from_memory(checker.m_pBits, checker.m_nbyteSize, size.x, size.y, 4,
                                                          VIPS_FORMAT_USHORT));
        VipsImage* pTyped = nullptr;
        bool bOk = pBase && vips_copy(pBase, &pTyped, "interpretation", VIPS_INTERPRETATION_RGB16, nullptr) == 0;
        pBase = own(pTyped);
        for (int i = 0; bOk && i < doc.GetLayerCount(); ++i)
        {
            const std::shared_ptr<COVLayer> p = doc.GetLayer(i);
            const CHalvicImage16& bmp = p->m_Bmp;
            const int x0 = std::max(rcSrc.x, p->m_ptOffset.x);
            const int y0 = std::max(rcSrc.y, p->m_ptOffset.y);
            const int x1 = std::min(rcSrc.Right(), p->m_ptOffset.x + int(bmp.m_nWidth));
            const int y1 = std::min(rcSrc.Bottom(), p->m_ptOffset.y + int(bmp.m_nHeight));
            if (x1 - x0 < 2 || y1 - y0 < 2)
                continue;
            VipsImage* pIn = own(vips_image_new_from_memory(bmp.m_pBits, bmp.m_nbyteSize, bmp.m_nWidth,
                                                            bmp.m_nHeight, 4, VIPS_FORMAT_USHORT));
            VipsImage* pIn16 = nullptr;
            VipsImage* pPart = nullptr;
            VipsImage* pSized = nullptr;
            VipsImage* pOver = nullptr;
            const VipsKernel kernel = dRatio >= 1.0 ? VIPS_KERNEL_NEAREST : VIPS_KERNEL_LINEAR;
            bOk = pIn && vips_copy(pIn, &pIn16, "interpretation", VIPS_INTERPRETATION_RGB16, nullptr) == 0 &&
                  own(pIn16) &&
                  vips_extract_area(pIn16, &pPart, x0 - p->m_ptOffset.x, y0 - p->m_ptOffset.y, x1 - x0, y1 - y0,
                                    nullptr) == 0 &&
                  own(pPart) && vips_resize(pPart, &pSized, dRatio, "kernel", kernel, nullptr) == 0 && own(pSized) &&
                  vips_composite2(pBase, pSized, &pOver, VIPS_BLEND_MODE_OVER, "x",
                                  static_cast<int>((x0 - rcSrc.x) * dRatio), "y",
                                  static_cast<int>((y0 - rcSrc.y) * dRatio), nullptr) == 0 &&
                  own(pOver);
            if (bOk)
                pBase = pOver;
        }
        VipsImage* pOut = nullptr;
        if (bOk && vips_cast(pBase, &pOut, VIPS_FORMAT_USHORT, nullptr) == 0 && own(pOut))
        {
            size_t nBytes = 0;
            pBuf = static_cast<uint16_t*>(vips_image_write_to_memory(pOut, &nBytes));
            *pWidth = vips_image_get_width(pOut);
            *pHeight = vips_image_get_height(pOut);
        }
    }
    for (auto it = rgOwned.rbegin(); it != rgOwned.rend(); ++it)
        g_object_unref(*it);
    return pBuf;
}

// Mean absolute difference of B, G and R over every 7th pixel of the common area, in 16-bit levels.
double MeanDifference(const CHalvicImage16& ours, const uint16_t* pPeer, int w, int h)
{
    double dSum = 0;
    long n = 0;
    const int nW = std::min(w, int(ours.m_nWidth));
    const int nH = std::min(h, int(ours.m_nHeight));
    for (long k = 0; k < long(nW) * nH; k += 7)
    {
        const int x = int(k % nW), y = int(k / nW);
        const CPixel16 a = ours.GetPixel(x, y);
        const uint16_t* b = pPeer + (size_t(y) * w + x) * 4;
        dSum += std::abs(a.b - b[0]) + std::abs(a.g - b[1]) + std::abs(a.r - b[2]);
        n += 3;
    }
    return n ? dSum / n : 0;
}
#endif

struct PREPARED
{
    std::unique_ptr<COVDoc> pDoc;
    CRectI rcSrc;
    double dRatio = 1.0;
    wxSize size;
};

PREPARED& Prepared(int nCase)
{
    static PREPARED s_rg[std::size(CASES)];
    PREPARED& p = s_rg[nCase];
    if (!p.pDoc)
    {
        p.pDoc = MakeDoc(CASES[nCase].nLayers);
        if (!p.pDoc)
        {
            std::printf("the document could not be made\n");
            std::exit(1);
        }
        Place(CASES[nCase], &p.rcSrc, &p.dRatio, &p.size);
    }
    return p;
}

void BM_UpdateView(benchmark::State& state)
{
    PREPARED& p = Prepared(static_cast<int>(state.range(0)));
    OURS ours;
    for (auto _ : state)
        benchmark::DoNotOptimize(RebuildOurs(*p.pDoc, p.rcSrc, p.dRatio, p.size, &ours));
    state.SetLabel(CASES[state.range(0)].pszLabel);
}
BENCHMARK(BM_UpdateView)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void Summary()
{
    std::printf("goal: under %.0f ms each; ours on %d helper threads", GOAL_MS, BenchReport::ThreadCount());
#ifdef TREVIX_HAVE_VIPS
    std::printf(", vips on %d", vips_concurrency_get());
#endif
    std::printf("\n");
    for (int i = 0; i < int(std::size(CASES)); ++i)
    {
        PREPARED& p = Prepared(i);
        OURS ours;
        if (!RebuildOurs(*p.pDoc, p.rcSrc, p.dRatio, p.size, &ours))
        {
            std::printf("%s: ours failed\n", CASES[i].pszLabel);
            continue;
        }
        const double dOurs =
            BenchReport::TimeMs([&] { RebuildOurs(*p.pDoc, p.rcSrc, p.dRatio, p.size, &ours); }, REPEATS);
        // Processor time of all threads a rebuild: what it costs whatever else the machine runs meanwhile.
        const std::clock_t nStart = std::clock();
        for (int k = 0; k < REPEATS; ++k)
            RebuildOurs(*p.pDoc, p.rcSrc, p.dRatio, p.size, &ours);
        const double dCpuMs = 1000.0 * double(std::clock() - nStart) / CLOCKS_PER_SEC / REPEATS;
        std::printf("%s: processor time of all threads %.1f ms a rebuild (load %.1f)\n", CASES[i].pszLabel, dCpuMs,
                    LoadAverage());
        char szLabel[160];
        std::snprintf(szLabel, sizeof(szLabel), "UpdateView %s (composite %dx%d)%s", CASES[i].pszLabel, p.size.x,
                      p.size.y, dOurs < GOAL_MS ? "" : " OVER GOAL");
#ifdef TREVIX_HAVE_VIPS
        int w = 0, h = 0;
        uint16_t* pVips = RebuildVips(*p.pDoc, p.rcSrc, p.dRatio, &w, &h);
        if (!pVips)
        {
            std::printf("%s: vips failed\n", CASES[i].pszLabel);
            BenchReport::PrintPair(szLabel, dOurs, -1, "vips composite2+resize");
            continue;
        }
        std::printf("%s: ours %dx%d vips %dx%d mean difference %.0f of 65535\n", CASES[i].pszLabel, p.size.x,
                    p.size.y, w, h, MeanDifference(ours.work, pVips, w, h));
        g_free(pVips);
        const double dPeer = BenchReport::TimeMs(
            [&] {
                int w2 = 0, h2 = 0;
                g_free(RebuildVips(*p.pDoc, p.rcSrc, p.dRatio, &w2, &h2));
            },
            REPEATS);
        BenchReport::PrintPair(szLabel, dOurs, dPeer, "vips composite2+resize");
#else
        BenchReport::PrintPair(szLabel, dOurs, -1, "vips composite2+resize");
#endif
    }
}
} // namespace

int main(int argc, char** argv)
{
    PeerSession::CPeerSession peers(&argc, &argv);
    if (!peers.IsReady())
        return 1;
    return BenchMain::RunOnHelperPool(argc, argv, [&] { return BenchMain::RunCasesThenSummary(argc, argv, Summary); });
}
