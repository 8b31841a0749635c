// One frame of the mask view: a 1920 x 1080 display area over a 24 MP photo (6000 x 4000, a soft-edged object on a
// transparent backdrop, with trimap, strokes, segment borders and both outlines shown) at best fit, 1:1 and 2:1,
// in show modes 1 to 4; the goal is under 30 ms a frame. Beside it, in the same run on the same shown part: OpenCV
// resize to the same output size (INTER_AREA when zoomed out, INTER_NEAREST otherwise) plus an alpha blend over a
// checkerboard, which is the bare sampling and blending without conversion to sRGB, tints or outlines. Also timed:
// the first composition (which scans the photo for transparency) and the recomposition of a stroke-sized box.
// Then a whole frame of the view sprite at best fit, as a change of the document or the zoom brings it: the
// composition, the tool's line on the overlay and the window's blit of both into its 1920 x 1080 canvas; the goal is
// under 50 ms. No peer draws such a frame. Last, a brush stroke's frame: a 200 x 200 box of the alpha changes, the
// document is told, the render pass asks for a composition and the view makes it; timed with the box told (the
// brush tools' way: only the box is scanned for transparency again) beside a change without a place (the whole
// photo scanned again at every frame, as before the tools told their box).
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/InterfaceBench.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Tools/MaskTool.h"
#include "Src/Mask/View/MaskView.h"
#include "Src/Mask/View/MaskViewCompositor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000; // 24 MP
constexpr int VIEW_WIDTH = 1920;
constexpr int VIEW_HEIGHT = 1080;
constexpr int REPEATS = 5;
constexpr double GOAL_MS = 30.0;
constexpr double FRAME_GOAL_MS = 50.0;
// The render thread's rhythm: the frame clock moves on by this much a frame.
constexpr uint32_t FRAME_MS = 50;

struct PHOTO
{
    CHalvicImage16 work, original;
    CChannel8 inside, outer, marks;
    CChannel16 segments;
};

// Smooth colours with fine texture; an elliptic object whose alpha falls off over 40 pixels; the trimap around its
// edge; strokes along a few lines; segment borders on a coarse grid.
std::unique_ptr<PHOTO> MakePhoto()
{
    auto p = std::make_unique<PHOTO>();
    if (!p->work.Create(WIDTH, HEIGHT) || !p->original.Create(WIDTH, HEIGHT) || !p->inside.Create(WIDTH, HEIGHT) ||
        !p->outer.Create(WIDTH, HEIGHT) || !p->marks.Create(WIDTH, HEIGHT) || !p->segments.Create(WIDTH, HEIGHT))
        return nullptr;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
        {
            const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
            const int nTexture = static_cast<int>(h % 2048);
            const double dx = (x - WIDTH / 2) / 2200.0, dy = (y - HEIGHT / 2) / 1500.0;
            const double d = (std::sqrt(dx * dx + dy * dy) - 1.0) * 1500.0; // pixels outside the object's edge
            const double dCover = std::clamp(0.5 - d / 40.0, 0.0, 1.0);
            CPixel16 px(static_cast<uint16_t>(x * 60000 / WIDTH + nTexture),
                        static_cast<uint16_t>(y * 60000 / HEIGHT + nTexture),
                        static_cast<uint16_t>(30000 + nTexture * 8), static_cast<uint16_t>(dCover * 65535 + 0.5));
            *p->work.GetBuffer(x, y) = px;
            px.a = 65535;
            *p->original.GetBuffer(x, y) = px;
            p->inside.Set(x, y, d < -30 ? 255 : 0);
            p->outer.Set(x, y, d < 30 ? 255 : 0);
            p->marks.Set(x, y, (y == 1000 && x > 1500 && x < 4500) ? 3 : (y == 300 && x > 200 && x < 5800) ? 1 : 0);
            p->segments.Set(x, y, (x % 97 == 0 || y % 97 == 0) ? 65535 : 1);
        }
    return p;
}

MASK_VIEW_INPUT Frame(const PHOTO& photo, double dRatio, int nMode)
{
    MASK_VIEW_INPUT in;
    in.pWorking = &photo.work;
    in.pOriginal = &photo.original;
    in.dRatio = dRatio;
    in.rcDisplay = CRectI(0, 40, VIEW_WIDTH, VIEW_HEIGHT);
    // The shown part: as much as fits the display at the ratio, centred in the photo.
    const int w = std::min(WIDTH, static_cast<int>(VIEW_WIDTH / dRatio));
    const int h = std::min(HEIGHT, static_cast<int>(VIEW_HEIGHT / dRatio));
    in.rcShown = CRectI((WIDTH - w) / 2, (HEIGHT - h) / 2, w, h);
    in.nShowMode = nMode;
    in.pxBackground = CPixel16(20000, 40000, 60000);
    in.bInOut = true;
    in.pInside = &photo.inside;
    in.pOuter = &photo.outer;
    in.pMarks = &photo.marks;
    in.pSegments = &photo.segments;
    in.bShowTrimap = in.bShowMarks = in.bShowSegmentBorders = true;
    in.bShowInsideOutline = in.bShowOuterOutline = true;
    return in;
}

#ifdef TREVIX_HAVE_OPENCV
// The peer's frame: the shown part resized to the picture's size, brought to 8 bits and blended over a checker.
struct PEER
{
    cv::Mat src;      // the whole photo, 16-bit BGRA, not owned
    cv::Mat checker;  // 8-bit BGR at the output size
    cv::Mat resized, small8, bgr, alpha, weight, inverse, out;

    PEER(const PHOTO& photo, int w, int h)
        : src(HEIGHT, WIDTH, CV_16UC4, photo.work.m_pBits), checker(h, w, CV_8UC3)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const uint8_t g = ((x / 8 + y / 8) % 2 == 0) ? 240 : 160;
                checker.at<cv::Vec3b>(y, x) = cv::Vec3b(g, g, g);
            }
    }

    void Run(const CRectI& rc, int w, int h, bool bZoomedOut)
    {
        cv::resize(src(cv::Rect(rc.x, rc.y, rc.width, rc.height)), resized, cv::Size(w, h), 0, 0,
                   bZoomedOut ? cv::INTER_AREA : cv::INTER_NEAREST);
        resized.convertTo(small8, CV_8UC4, 1.0 / 256);
        cv::cvtColor(small8, bgr, cv::COLOR_BGRA2BGR);
        cv::extractChannel(small8, alpha, 3);
        alpha.convertTo(weight, CV_32F, 1.0 / 255);
        cv::subtract(cv::Scalar(1.0), weight, inverse);
        cv::blendLinear(bgr, checker, weight, inverse, out);
        benchmark::DoNotOptimize(out.data);
    }
};
#endif

void BenchZoom(const PHOTO& photo, const char* pszZoom, double dRatio)
{
    CMaskViewCompositor comp;
    // The first composition also scans the photo for transparency; later frames reuse what it found.
    MASK_VIEW_INPUT in = Frame(photo, dRatio, MV_SM_NORMAL);
    const double dFirst = BenchReport::TimeMs([&] {
        comp.SetContentChanged();
        comp.UpdateView(in);
    }, REPEATS);
    const int w = static_cast<int>(comp.GetPicture().m_nWidth), h = static_cast<int>(comp.GetPicture().m_nHeight);
    std::printf("%s: picture %d x %d of %d x %d source pixels; first frame (with the transparency scan) %.2f ms\n",
                pszZoom, w, h, in.rcShown.width, in.rcShown.height, dFirst);

    double dPeer = -1;
#ifdef TREVIX_HAVE_OPENCV
    PEER peer(photo, w, h);
    // Same work: the peer's resized alpha against our mode-3 picture (the alpha as grey), on the photo's top-left
    // corner where the object's edge passes. Zoomed in, OpenCV's nearest pixel lies half a source pixel from ours
    // (ours rounds as the view's point mapping does), so a small difference remains along the edge.
    {
        MASK_VIEW_INPUT grey = Frame(photo, dRatio, MV_SM_MASK);
        grey.bInOut = false;
        grey.rcShown.x = grey.rcShown.y = 0;
        comp.UpdateView(grey);
        peer.Run(grey.rcShown, w, h, dRatio < 1);
        double dSum = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                dSum += std::abs(int(comp.GetPicture().GetPixel(x, y).r) - int(peer.alpha.at<uint8_t>(y, x)));
        std::printf("%s check: mean alpha difference from OpenCV %.3f (of 255)\n", pszZoom, dSum / (double(w) * h));
    }
    dPeer = BenchReport::TimeMs([&] { peer.Run(in.rcShown, w, h, dRatio < 1); }, REPEATS);
#endif
    for (int nMode = MV_SM_NORMAL; nMode <= MV_SM_COLOR; ++nMode)
    {
        const MASK_VIEW_INPUT frame = Frame(photo, dRatio, nMode);
        const double dOurs = BenchReport::TimeMs([&] {
            comp.UpdateView(frame);
            benchmark::DoNotOptimize(comp.GetPicture().m_pBits);
        }, REPEATS);
        char szLabel[96];
        std::snprintf(szLabel, sizeof(szLabel), "MaskView %s mode %d 1920x1080/24MP", pszZoom, nMode);
        BenchReport::PrintPair(szLabel, dOurs, dPeer, "opencv");
        if (dOurs > GOAL_MS)
            std::printf("%s: above the %.0f ms goal\n", szLabel, GOAL_MS);
    }

    // A brush stroke's box near the centre: only the pixels it samples are recomposed.
    const MASK_VIEW_INPUT frame = Frame(photo, dRatio, MV_SM_NORMAL);
    comp.UpdateView(frame);
    const CRectI rcStroke(WIDTH / 2 - 100, HEIGHT / 2 - 100, 200, 200);
    const double dStroke = BenchReport::TimeMs([&] {
        CRectI rcChanged;
        comp.UpdateChanged(frame, rcStroke, &rcChanged);
        benchmark::DoNotOptimize(rcChanged);
    }, REPEATS);
    std::printf("%-40s ours %9.2f ms  (200 x 200 source pixels changed)\n",
                (std::string("MaskView ") + pszZoom + " stroke box").c_str(), dStroke);
}

// The in/out page as the view sees it: every layer shown but the animated outlines.
class CBenchPage : public IMaskViewPage
{
public:
    explicit CBenchPage(const CChannel16* pSegments) { m_switches.pSegments = pSegments; }
    bool GetInOutSwitches(MASK_VIEW_SWITCHES* pSwitches) override
    {
        *pSwitches = m_switches;
        return true;
    }
    bool IsRunBusy() override { return false; }

    MASK_VIEW_SWITCHES m_switches;
};

// An outline in progress across the view, as the outline tools draw it.
class CBenchTool : public CMaskTool
{
public:
    void OnRender(CHalvicImage8* pCanvas, unsigned int) override
    {
        DrawContrastLine(pCanvas, m_rgPoints.data(), m_rgPoints.size(), /*bClosed=*/false);
    }
    std::vector<wxPoint> m_rgPoints;
};

// A headless window of 1920 x 1080 with the mask view filling it, on a document of the photo.
class CViewFrameRig
{
public:
    explicit CViewFrameRig(const PHOTO& photo) : m_page(&photo.segments)
    {
        m_core.OnActivate(true);
        m_core.SetClientSize(VIEW_WIDTH, VIEW_HEIGHT);
        if (!m_doc.Create(&photo.original) || !m_doc.m_imgWork.DuplicateFrom(&photo.work) ||
            !m_doc.PrepareMask(MASK_INOUT_CHANNELS))
            Fail("the document could not be made");
        const CChannel8* rgPlanes[] = {&photo.inside, &photo.outer, &photo.marks};
        for (int i = 0; i < MASK_INOUT_CHANNELS; ++i)
        {
            auto pPlane = std::make_shared<CChannel8>();
            if (!pPlane->DuplicateFrom(rgPlanes[i]))
                Fail("the document could not be made");
            m_doc.m_rgpChannels[size_t(i)] = pPlane;
        }
        m_page.m_switches.bShowTrimap = m_page.m_switches.bShowMarks = m_page.m_switches.bShowSegmentBorders = true;
        m_view.SetInterface(&m_doc, nullptr);
        m_view.SetPageSeam(&m_page);
        if (!m_view.Create(nullptr, &m_core, 3, wxRect(0, 0, VIEW_WIDTH, VIEW_HEIGHT), 1))
            Fail("the view could not be created (resources beside the benchmark?)");
        m_core.AddTopSprite(&m_view);
        m_core.SortChildByZOrder();
        m_view.MoveSprite(0, 0, VIEW_WIDTH, VIEW_HEIGHT);
        m_view.FindBestFit();
        m_tool.m_pView = &m_view;
        m_tool.m_pDoc = &m_doc;
        m_view.SelectTool(&m_tool);
        // A zigzag of long slanted segments across the whole view: the costliest outline there is.
        for (int i = 0; i <= 40; ++i)
            m_tool.m_rgPoints.push_back(wxPoint(40 + i * 45, 100 + (i % 2) * 800));
        m_core.RenderOneTime(m_nNow);
        m_core.DeliverPendingMessages();
    }
    ~CViewFrameRig() { m_view.SelectTool(nullptr); }

    // One frame: the view composes again (a document change or a new zoom ends here), the tool asks for its
    // overlay, and the window renders and composes.
    void Frame()
    {
        m_view.UpdateView();
        m_tool.SetRedrawFlag();
        m_core.RenderOneTime(m_nNow += FRAME_MS);
        m_core.DeliverPendingMessages();
    }
    // One frame of a stroke: the alpha of rcBox changes and the document is told, with the box (bPlaced) or without
    // a place; the render pass sees the change and asks, the view composes, the next pass draws the picture.
    void StrokeFrame(const CRectI& rcBox, bool bPlaced)
    {
        m_nStrokeAlpha = m_nStrokeAlpha == 65535 ? 20000 : 65535;
        for (int y = rcBox.y; y < rcBox.Bottom(); ++y)
            for (int x = rcBox.x; x < rcBox.Right(); ++x)
                m_doc.m_imgWork.GetBuffer(x, y)->a = m_nStrokeAlpha;
        if (bPlaced)
            m_doc.SetContentChangedFlag(rcBox);
        else
            m_doc.SetContentChangedFlag();
        m_core.RenderOneTime(m_nNow += FRAME_MS);
        m_core.DeliverPendingMessages();
        m_core.RenderOneTime(m_nNow += FRAME_MS);
    }
    const CHalvicImage8& Display() const { return m_view.GetDisplayImage(); }
    // The window's canvas shows the picture at the image rectangle's centre.
    bool ShowsPicture()
    {
        CHalvicImage8 front;
        if (!m_core.CopyFront(&front) || !m_view.GetDisplayImage().m_pBits)
            return false;
        const wxRect& rc = m_view.m_rectPicture;
        const CPixel8 shown = front.GetPixel(rc.x + rc.width / 2, rc.y + rc.height / 2 + 7);
        const CPixel8 picture = m_view.GetDisplayImage().GetPixel(rc.width / 2, rc.height / 2 + 7);
        return shown.r == picture.r && shown.g == picture.g && shown.b == picture.b;
    }

private:
    [[noreturn]] static void Fail(const char* psz)
    {
        std::printf("%s\n", psz);
        std::exit(1);
    }

    CRenderCore m_core;
    CMaskDoc m_doc;
    CBenchPage m_page;
    CBenchTool m_tool;
    CMaskView m_view;
    uint32_t m_nNow = 1;
    uint16_t m_nStrokeAlpha = 65535;
};

void BenchViewFrame(const PHOTO& photo)
{
    CViewFrameRig rig(photo);
    rig.Frame();
    if (!rig.ShowsPicture())
    {
        std::printf("the view frame does not show the composed picture\n");
        std::exit(1);
    }
    const double dFrame = BenchReport::TimeMs([&] { rig.Frame(); }, REPEATS);
    const char* pszLabel = "MaskView sprite frame best fit 1920x1080/24MP";
    BenchReport::PrintPair(pszLabel, dFrame, -1, "peer (none draws a view frame)");
    std::printf("%s: %s the %.0f ms goal\n", pszLabel, dFrame < FRAME_GOAL_MS ? "within" : "ABOVE", FRAME_GOAL_MS);
}

bool SameImage(const CHalvicImage8& a, const CHalvicImage8& b)
{
    return a.m_pBits && b.m_pBits && a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
           std::memcmp(a.m_pBits, b.m_pBits, a.m_nbyteSize) == 0;
}

void BenchStrokeFrame(const PHOTO& photo)
{
    CViewFrameRig rig(photo);
    rig.Frame();
    // Near the object's edge, where the alpha is partly transparent already.
    const CRectI rcBox(WIDTH / 2 + 2100, HEIGHT / 2 - 100, 200, 200);
    // Same work: a told box leaves the picture a whole scan gives.
    rig.StrokeFrame(rcBox, /*bPlaced=*/true);
    CHalvicImage8 told;
    if (!told.DuplicateFrom(&rig.Display()))
        std::exit(1);
    rig.StrokeFrame(rcBox, /*bPlaced=*/false);
    rig.StrokeFrame(rcBox, /*bPlaced=*/false);
    if (!SameImage(told, rig.Display()))
    {
        std::printf("a stroke frame with its box told differs from one with the whole photo scanned\n");
        std::exit(1);
    }
    const double dTold = BenchReport::TimeMs([&] { rig.StrokeFrame(rcBox, /*bPlaced=*/true); }, REPEATS * 2);
    const double dWhole = BenchReport::TimeMs([&] { rig.StrokeFrame(rcBox, /*bPlaced=*/false); }, REPEATS * 2);
    std::printf("%-48s box told %8.2f ms  whole photo scanned %8.2f ms  ratio %.2f\n",
                "MaskView stroke frame best fit 1920x1080/24MP", dTold, dWhole, dTold / dWhole);
}
} // namespace

int main(int argc, char** argv)
{
    // The view reads its settings (the window library's base) and draws with the interface resources.
    CBenchInterface ui;
    if (!ui.IsOk())
        return 1;
    return BenchMain::RunOnHelperPool(argc, argv, [] {
        auto photo = MakePhoto();
        if (!photo)
            return 1;
        const double dBestFit = std::min(double(VIEW_WIDTH) / WIDTH, double(VIEW_HEIGHT) / HEIGHT);
        BenchZoom(*photo, "best fit", dBestFit);
        BenchZoom(*photo, "1:1", 1.0);
        BenchZoom(*photo, "2:1", 2.0);
        BenchViewFrame(*photo);
        BenchStrokeFrame(*photo);
        std::printf("peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1048576.0);
        return 0;
    });
}
