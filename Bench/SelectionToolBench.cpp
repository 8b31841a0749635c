// The release of a selection gesture on a 6000 x 4000 document with a soft selection: a 4000 x 3000 ellipse (its
// 3 x 3 sub-sampled fill) and a 2000-point lasso (the polygon fill), each combined with the soft selection by
// union, as the tools do when the button goes up. The peer is cairo filling the same path with antialiasing into an
// A8 surface of the canvas's size (the fill alone: it has no selection to combine with). Goal: each release under
// 100 ms.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"
#include "Src/Trevix/Edit/View/EditView.h"
#include "Src/Trevix/Tools/Selection/FreeSelTool.h"
#include "Src/Trevix/Tools/Selection/RoundSelTool.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr int DOC_WIDTH = 6000;
constexpr int DOC_HEIGHT = 4000;
constexpr double GOAL_MS = 100.0;
constexpr int REPEATS = 5;
const wxRect ELLIPSE(1000, 500, 4000, 3000);
constexpr int LASSO_POINTS = 2000;

// The document with a flat background and a soft selection (a ramp over the whole canvas), a view showing it at
// ratio 1 so view points are document points, and the two tools on the view.
struct BENCH
{
    COVDoc doc;
    CSEditView view;
    CRoundSelTool round;
    CFreeSelTool lasso;
    bool bReady = false;

    BENCH()
    {
        CHalvicImage16 back;
        if (!back.Create(DOC_WIDTH, DOC_HEIGHT) || doc.AddImageLayer(&back, L"background", -1) != 1 ||
            !doc.m_chSelection.Create(DOC_WIDTH, DOC_HEIGHT))
            return;
        for (int y = 0; y < DOC_HEIGHT; ++y)
            std::memset(doc.m_chSelection.GetBuffer(0, y), y * 255 / DOC_HEIGHT, DOC_WIDTH);
        view.m_rectShow = wxRect(0, 0, DOC_WIDTH, DOC_HEIGHT);
        view.SetDoc(&doc);
        view.SetRatio(1.0);
        view.CaculateRect(wxPoint(0, 0));
        round.m_pEditView = &view;
        lasso.m_pEditView = &view;
        bReady = true;
    }
};

BENCH& Bench()
{
    static BENCH bench;
    return bench;
}

// The lasso: a wavy ring around the canvas's middle, 2000 points.
std::vector<wxPoint> LassoPoints()
{
    std::vector<wxPoint> rg;
    for (int i = 0; i < LASSO_POINTS; ++i)
    {
        const double a = 2 * M_PI * i / LASSO_POINTS;
        const double r = 1400 + 300 * std::sin(7 * a);
        rg.emplace_back(DOC_WIDTH / 2 + int(std::lround(1.3 * r * std::cos(a))),
                        DOC_HEIGHT / 2 + int(std::lround(r * std::sin(a))));
    }
    return rg;
}

// The peer: cairo fills the path into an A8 surface with its default antialiasing.
struct CAIRO_FILL
{
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, DOC_WIDTH, DOC_HEIGHT);
    ~CAIRO_FILL() { cairo_surface_destroy(pSurface); }
    void Fill(const std::function<void(cairo_t*)>& fnPath)
    {
        cairo_t* cr = cairo_create(pSurface);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        fnPath(cr);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(pSurface);
    }
    // The mean absolute difference to a plane, in levels of 255.
    double MeanDifference(const CChannel8& plane) const
    {
        const unsigned char* p = cairo_image_surface_get_data(pSurface);
        const int nStride = cairo_image_surface_get_stride(pSurface);
        double dSum = 0;
        for (int y = 0; y < DOC_HEIGHT; ++y)
            for (int x = 0; x < DOC_WIDTH; ++x)
                dSum += std::abs(int(p[size_t(y) * size_t(nStride) + size_t(x)]) - int(plane.Get(x, y)));
        return dSum / (double(DOC_WIDTH) * DOC_HEIGHT);
    }
};

// One run of fn in milliseconds (a release can run once a gesture only).
double TimeOnce(const std::function<void()>& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Report(const char* pszLabel, double dOurs, double dPeer)
{
    BenchReport::PrintPair(pszLabel, dOurs, dPeer, "cairo");
    std::printf("  %s\n", dOurs < GOAL_MS ? "under the goal" : "OVER GOAL");
}

void Summary()
{
    BENCH& b = Bench();
    std::printf("load average %.1f; ours on %d helper threads\n", BenchReport::LoadAverage(), BenchReport::ThreadCount());
    wxMouseEvent evt;
    CAIRO_FILL peer;

    // The ellipse: the drag is made before each timed release, in mode add.
    b.round.OnEnterTool();
    b.round.SetSelectType(CSelectTool::MODE_ADD);
    auto dragEllipse = [&] {
        b.round.OnButtonDown(true, ELLIPSE.GetTopLeft(), evt);
        b.round.OnMouseMove(evt, true, ELLIPSE.GetTopLeft(), ELLIPSE.GetTopLeft() + ELLIPSE.GetSize());
    };
    // Both sides did the same work: our fill beside cairo's, before timing.
    CChannel8 ours;
    dragEllipse();
    b.round.BuildSelection(&ours);
    b.round.EndSelection();
    auto ellipsePath = [](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, ELLIPSE.x + ELLIPSE.width / 2.0, ELLIPSE.y + ELLIPSE.height / 2.0);
        cairo_scale(cr, ELLIPSE.width / 2.0, ELLIPSE.height / 2.0);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    };
    peer.Fill(ellipsePath);
    std::printf("ellipse: mean difference to cairo's fill %.3f levels\n", peer.MeanDifference(ours));
    double dOurs = 1e9;
    for (int i = 0; i < REPEATS; ++i)
    {
        dragEllipse();
        dOurs = std::min(dOurs, TimeOnce([&] { b.round.OnButtonUp(true, wxPoint(), evt); }));
    }
    const double dPeerEllipse = BenchReport::TimeMs([&] { peer.Fill(ellipsePath); }, REPEATS);
    Report("release of a 4000x3000 ellipse on 6000x4000, fill and union with a soft selection", dOurs, dPeerEllipse);
    const double dEllipseFill = BenchReport::TimeMs([&] { CRoundSelTool::FillEllipse(CRectI(1000, 500, 4000, 3000), &ours); },
                                                    REPEATS);
    std::printf("  of which the ellipse fill %.1f ms\n", dEllipseFill);

    // The lasso.
    const std::vector<wxPoint> rgPoints = LassoPoints();
    b.lasso.OnEnterTool();
    b.lasso.SetSelectType(CSelectTool::MODE_ADD);
    auto drawLasso = [&] {
        b.lasso.OnButtonDown(true, rgPoints[0], evt);
        for (size_t i = 1; i < rgPoints.size(); ++i)
            b.lasso.OnMouseMove(evt, true, rgPoints[i - 1], rgPoints[i]);
    };
    drawLasso();
    const size_t nDrawn = b.lasso.GetPoints().size();
    b.lasso.BuildSelection(&ours);
    b.lasso.EndSelection();
    auto lassoPath = [&](cairo_t* cr) {
        cairo_move_to(cr, rgPoints[0].x, rgPoints[0].y);
        for (size_t i = 1; i < rgPoints.size(); ++i)
            cairo_line_to(cr, rgPoints[i].x, rgPoints[i].y);
        cairo_close_path(cr);
    };
    peer.Fill(lassoPath);
    // Our samples sit on pixel centres at integer points, cairo's half a pixel further: the edges differ by that.
    std::printf("lasso of %zu points: mean difference to cairo's fill %.3f levels\n", nDrawn,
                peer.MeanDifference(ours));
    dOurs = 1e9;
    for (int i = 0; i < REPEATS; ++i)
    {
        drawLasso();
        dOurs = std::min(dOurs, TimeOnce([&] { b.lasso.OnButtonUp(true, wxPoint(), evt); }));
    }
    const double dPeerLasso = BenchReport::TimeMs([&] { peer.Fill(lassoPath); }, REPEATS);
    // Where the time goes: the polygon fill alone, and the union alone.
    std::vector<CPointI> rgClosed;
    for (const wxPoint& p : rgPoints)
        rgClosed.emplace_back(p.x, p.y);
    rgClosed.push_back(rgClosed.front());
    const double dFill = BenchReport::TimeMs(
        [&] { benchmark::DoNotOptimize(PolygonSelection(rgClosed.data(), int(rgClosed.size()), &ours)); }, REPEATS);
    const double dUnion = BenchReport::TimeMs([&] { b.doc.m_chSelection += &ours; }, REPEATS);
    std::printf("  of which the polygon fill %.1f ms, the union %.1f ms\n", dFill, dUnion);
    Report("release of a 2000-point lasso on 6000x4000, fill and union with a soft selection", dOurs, dPeerLasso);
    std::printf("load average at the end %.1f\n", BenchReport::LoadAverage());
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [&] {
        if (!Bench().bReady)
        {
            std::printf("the document could not be prepared\n");
            return 1;
        }
        Summary();
        return 0;
    });
}
