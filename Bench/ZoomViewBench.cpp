// Drawing a zoomable view: the shown part of a 24 MP photo drawn into a 1920 x 1080 view canvas at ten zoom steps
// (the part centred on the photo, as the view's geometry gives it), against libvips cutting the same part out and
// resizing it to the same size (vips_extract_area + vips_resize, evaluated into memory). Ours samples and blends in
// one pass on one thread: 2 x 2 samples averaged below ratio 1, the nearest pixel above. vips runs on its own
// thread pool with the nearest kernel when enlarging and the linear kernel when reducing (its reduction also box-
// averages the integer part of the factor, so it reads more of the photo than ours). The outputs are compared
// first (mean absolute difference per channel).
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/PeerSession.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/View/ZoomableView.h"
#include "Lib/RenderWindow/View/ZoomedPicture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#ifdef TREVIX_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace
{
constexpr int PHOTO_WIDTH = 6000;
constexpr int PHOTO_HEIGHT = 4000;
constexpr int VIEW_WIDTH = 1920;
constexpr int VIEW_HEIGHT = 1080;
constexpr int REPEATS = 10;
const double RATIOS[] = {0.1, 0.25, 0.333333333, 0.5, 0.66666666666, 1.0, 2.0, 4.0, 8.0, 20.0};

// A photo-like picture: smooth colour gradients with soft blobs and a little seeded grain, opaque.
std::unique_ptr<CHalvicImage8> MakePhoto()
{
    auto p = std::make_unique<CHalvicImage8>();
    if (!p->Create(PHOTO_WIDTH, PHOTO_HEIGHT))
        return nullptr;
    std::mt19937 rng(11);
    for (int y = 0; y < PHOTO_HEIGHT; ++y)
        for (int x = 0; x < PHOTO_WIDTH; ++x)
        {
            const double u = double(x) / PHOTO_WIDTH, v = double(y) / PHOTO_HEIGHT;
            const double blob = 0.5 + 0.5 * std::sin(u * 17.0) * std::cos(v * 11.0);
            const int n = static_cast<int>(rng() % 9) - 4;
            auto c = [n](double d) { return static_cast<uint8_t>(std::max(0.0, std::min(255.0, d * 255 + n))); };
            p->PutPixel(x, y, CPixel8(c(u * 0.7 + blob * 0.3), c(v * 0.6 + blob * 0.4), c(blob), 255));
        }
    return p;
}

// The part a view of VIEW_WIDTH x VIEW_HEIGHT shows at the ratio, centred on the photo.
wxRect ShownPart(double dRatio)
{
    CZoomableView view;
    view.m_rectShow = wxRect(0, 0, VIEW_WIDTH, VIEW_HEIGHT);
    view.m_nSrcWidth = PHOTO_WIDTH;
    view.m_nSrcHeight = PHOTO_HEIGHT;
    view.m_dRatio = dRatio;
    view.CaculateRect(wxPoint(PHOTO_WIDTH / 2 - static_cast<int>(VIEW_WIDTH / (2 * dRatio)),
                              PHOTO_HEIGHT / 2 - static_cast<int>(VIEW_HEIGHT / (2 * dRatio))));
    return view.m_rectSrcShow;
}

bool DrawOurs(const CHalvicImage8& photo, const wxRect& rcSrc, double dRatio, CHalvicImage8& canvas,
              wxRect* pDisplay)
{
    return DrawZoomedPart(photo, rcSrc, dRatio, wxRect(0, 0, VIEW_WIDTH, VIEW_HEIGHT), &canvas, pDisplay);
}

#ifdef TREVIX_HAVE_VIPS
// vips's resize of the same part, as B, G, R, A bands; the caller frees the buffer with g_free.
uint8_t* DrawVips(const CHalvicImage8& photo, const wxRect& rcSrc, double dRatio, int* pWidth, int* pHeight)
{
    VipsImage* pIn = vips_image_new_from_memory(photo.m_pBits, photo.m_nbyteSize, PHOTO_WIDTH, PHOTO_HEIGHT, 4,
                                                VIPS_FORMAT_UCHAR);
    VipsImage* pPart = nullptr;
    VipsImage* pOut = nullptr;
    uint8_t* pBuf = nullptr;
    const VipsKernel kernel = dRatio >= 1.0 ? VIPS_KERNEL_NEAREST : VIPS_KERNEL_LINEAR;
    if (pIn && vips_extract_area(pIn, &pPart, rcSrc.x, rcSrc.y, rcSrc.width, rcSrc.height, nullptr) == 0 &&
        vips_resize(pPart, &pOut, dRatio, "kernel", kernel, nullptr) == 0)
    {
        size_t nBytes = 0;
        pBuf = static_cast<uint8_t*>(vips_image_write_to_memory(pOut, &nBytes));
        *pWidth = vips_image_get_width(pOut);
        *pHeight = vips_image_get_height(pOut);
    }
    if (pOut)
        g_object_unref(pOut);
    if (pPart)
        g_object_unref(pPart);
    if (pIn)
        g_object_unref(pIn);
    return pBuf;
}

// Mean absolute difference per channel over the area both cover.
double MeanDifference(const CHalvicImage8& canvas, const wxRect& rcDisplay, const uint8_t* pVips, int w, int h)
{
    const int cw = std::min(w, rcDisplay.width), ch = std::min(h, rcDisplay.height);
    double dSum = 0;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
        {
            const CPixel8 p = canvas.GetPixel(rcDisplay.x + x, rcDisplay.y + y);
            const uint8_t* q = pVips + (size_t(y) * w + x) * 4;
            dSum += std::abs(p.b - q[0]) + std::abs(p.g - q[1]) + std::abs(p.r - q[2]);
        }
    return cw > 0 && ch > 0 ? dSum / (3.0 * cw * ch) : 1e9;
}
#endif

std::string LoadNote()
{
    double rgLoad[3] = {0, 0, 0};
    if (getloadavg(rgLoad, 3) < 0)
        return "load unknown";
    char sz[64];
    std::snprintf(sz, sizeof(sz), "load %.2f %.2f %.2f", rgLoad[0], rgLoad[1], rgLoad[2]);
    return sz;
}

const CHalvicImage8& Photo()
{
    static const std::unique_ptr<CHalvicImage8> s_pPhoto = MakePhoto();
    return *s_pPhoto;
}

void BM_DrawZoomedPart(benchmark::State& state)
{
    const double dRatio = RATIOS[state.range(0)];
    const wxRect rcSrc = ShownPart(dRatio);
    const CHalvicImage8& photo = Photo(); // made once, before the timing
    CHalvicImage8 canvas;
    canvas.Create(VIEW_WIDTH, VIEW_HEIGHT);
    wxRect rcDisplay;
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawOurs(photo, rcSrc, dRatio, canvas, &rcDisplay));
    state.SetLabel("ratio " + std::to_string(dRatio));
}
BENCHMARK(BM_DrawZoomedPart)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

void Summary()
{
    const CHalvicImage8& photo = Photo();
    CHalvicImage8 canvas;
    if (!photo.m_pBits || !canvas.Create(VIEW_WIDTH, VIEW_HEIGHT))
        return;
#ifdef TREVIX_HAVE_VIPS
    std::printf("ours runs on 1 thread (the render thread's), vips on %d\n", vips_concurrency_get());
#endif
    for (double dRatio : RATIOS)
    {
        const wxRect rcSrc = ShownPart(dRatio);
        char szLabel[96];
        std::snprintf(szLabel, sizeof(szLabel), "zoom %.3f part %dx%d", dRatio, rcSrc.width, rcSrc.height);
        wxRect rcDisplay;
        if (!DrawOurs(photo, rcSrc, dRatio, canvas, &rcDisplay))
        {
            std::printf("%s: ours failed\n", szLabel);
            continue;
        }
        const double dOurs = BenchReport::TimeMs([&] { DrawOurs(photo, rcSrc, dRatio, canvas, &rcDisplay); }, REPEATS);
#ifdef TREVIX_HAVE_VIPS
        int w = 0, h = 0;
        uint8_t* pVips = DrawVips(photo, rcSrc, dRatio, &w, &h);
        if (!pVips)
        {
            std::printf("%s: vips failed\n", szLabel);
            continue;
        }
        std::printf("%s: ours %dx%d vips %dx%d mean difference %.2f levels\n", szLabel, rcDisplay.width,
                    rcDisplay.height, w, h, MeanDifference(canvas, rcDisplay, pVips, w, h));
        g_free(pVips);
        const double dPeer = BenchReport::TimeMs(
            [&] {
                int w2 = 0, h2 = 0;
                g_free(DrawVips(photo, rcSrc, dRatio, &w2, &h2));
            },
            REPEATS);
        BenchReport::PrintPair(std::string(szLabel) + " (" + LoadNote() + ")", dOurs, dPeer, "vips_resize");
#else
        BenchReport::PrintPair(std::string(szLabel) + " (" + LoadNote() + ")", dOurs, -1, "vips");
#endif
    }
}
} // namespace

int main(int argc, char** argv)
{
    PeerSession::CPeerSession peers(&argc, &argv);
    if (!peers.IsReady())
        return 1;
    PrepareBlendingTable();
    return BenchMain::RunCasesThenSummary(argc, argv, Summary);
}
