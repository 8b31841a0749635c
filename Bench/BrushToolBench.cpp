// The brush tools' costs on a 6000 x 4000 layer shown at best fit in a 1920 x 1080 view, brush size 100 (softness 50,
// a 163-pixel mask): a 200-segment stroke of 30-pixel segments for the paint brush, the clone brush, the repair tint
// and the red-eye tint, each segment timed as the mask raise, the layer's update and the view's recomposition of the
// changed rectangle (goal under 16 ms a segment, one frame); the collapse of the use on leaving after 50 strokes
// (the undo store back to the entry step and one whole-layer record); and the repair's inpainting on release of the
// same stroke, reported only (the inpainting's own benchmark measures it). The peer is libvips stamping the dabs of
// the stroke's dab way with draw_mask on a 16-bit picture of the same size, per segment.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Src/Algorithm/Inpaint/ImageInpainting.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Edit/Page/EditPageHost.h"
#include "Src/Trevix/Edit/View/ViewComposite.h"
#include "Src/Trevix/Tools/Paint/CameraTool.h"
#include "Src/Trevix/Tools/Paint/FreePaintTool.h"
#include "Src/Trevix/Tools/Paint/RedeyeTool.h"
#include "Src/Trevix/Tools/Paint/RepairTool.h"

#ifdef TREVIX_HAVE_VIPS
#include <vips/vips.h>
#endif

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int DOC_WIDTH = 6000;
constexpr int DOC_HEIGHT = 4000;
constexpr int VIEW_WIDTH = 1920;
constexpr int VIEW_HEIGHT = 1080;
constexpr int BRUSH_SIZE = 100;
constexpr int BRUSH_SOFTNESS = 50;
constexpr int SEGMENTS = 200;
// A pointer event every 10 screen pixels at about a third of full size.
constexpr int SEGMENT_LENGTH = 30;
constexpr int COLLAPSE_STROKES = 50;
constexpr int COLLAPSE_SEGMENTS = 4;
constexpr double GOAL_SEGMENT_MS = 16.0;

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

class CBenchHost : public IEditPageHost
{
public:
    int GetStartMode() const override { return 0; }
    int AskUser(const wxString&, int, int) override { return ANSWER_NONE; }
    void ResetTool() override {}
    CSEditPage* GetCurEditingPage() override { return nullptr; }
    void ShowPage(CSTabPage*) override {}
    void SaveResultToPlugin(const CHalvicImage16&) override {}
};

// The stroke's points: across the picture and back in rows, SEGMENT_LENGTH apart, away from the edges.
std::vector<wxPoint> StrokePoints(int nSegments, int nRow)
{
    std::vector<wxPoint> rg;
    const int nPerRow = (DOC_WIDTH - 2 * BRUSH_SIZE) / SEGMENT_LENGTH;
    for (int i = 0; i <= nSegments; ++i)
    {
        const int nLine = i / nPerRow, k = i % nPerRow;
        const int x = BRUSH_SIZE + (nLine % 2 ? nPerRow - k : k) * SEGMENT_LENGTH;
        const int y = BRUSH_SIZE + (nRow * 4 + nLine) * 2 * BRUSH_SIZE + (k % 3) * 7;
        rg.emplace_back(x, std::min(y, DOC_HEIGHT - BRUSH_SIZE));
    }
    return rg;
}

// The brush tools keep their settings: the settings store goes to a private folder of this run.
bool UsePrivateSettings()
{
    char szTemplate[] = "/tmp/brushbench-XXXXXX";
    if (!mkdtemp(szTemplate))
        return false;
    const std::string szDir = szTemplate;
    SHELL_PATHS paths;
    auto sub = [&](const char* pszName) {
        const std::string sz = szDir + "/" + pszName;
        mkdir(sz.c_str(), 0700);
        return wxString(sz);
    };
    paths.szUserData = sub("data");
    paths.szMachineData = sub("machine");
    paths.szUserConfig = sub("config");
    paths.szHome = sub("home");
    paths.szTempBase = sub("tmp");
    paths.szExecutable = wxString(szDir + "/Trevix");
    return g_Data.Init(paths, /*bSweepTemp=*/false);
}

struct BENCH
{
    CBenchHost host;
    CSEditPage page{L"bench", &host};
    CSEditView& view = page.GetView();
    COVDoc& doc = page.GetDoc();
    double dRatio = 1.0;
    bool bReady = false;

    BENCH()
    {
        const std::unique_ptr<CHalvicImage16> pBack = SyntheticPhoto::Make16(DOC_WIDTH, DOC_HEIGHT, /*nSeed=*/5);
        if (!UsePrivateSettings() || !pBack || doc.AddImageLayer(pBack.get(), L"background", -1) != 1 ||
            !page.GetHistory().Create(&doc))
            return;
        view.SetParent(&page);
        dRatio = std::min(double(VIEW_WIDTH) / DOC_WIDTH, double(VIEW_HEIGHT) / DOC_HEIGHT);
        view.m_rectShow = wxRect(0, 0, VIEW_WIDTH, VIEW_HEIGHT);
        view.SetDoc(&doc);
        view.SetRatio(dRatio);
        view.CaculateRect(wxPoint(0, 0));
        bReady = page.GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0);
    }
    ~BENCH() { view.SetParent(nullptr); }
};

BENCH& Bench()
{
    static BENCH bench;
    return bench;
}

// The view's recomposition of the document rectangle a segment changed, at the view's ratio.
void Recompose(BENCH& b, const CRectI& rc, CHalvicImage16* pWork, CHalvicImage8* pPicture)
{
    const int w = std::max(1, int(rc.width * b.dRatio)), h = std::max(1, int(rc.height * b.dRatio));
    benchmark::DoNotOptimize(ComposeView(b.doc, rc, b.dRatio, w, h, pWork, pPicture));
}

bool Enter(BENCH& b, CPaintTool& tool)
{
    tool.m_pEditView = &b.view;
    if (!tool.OnEnterTool())
        return false;
    tool.m_Brush.m_nBrushSize = BRUSH_SIZE;
    tool.m_Brush.m_nSoftness = BRUSH_SOFTNESS;
    tool.m_Brush.m_nOpacity = 100;
    tool.m_Brush.UpdateBrush();
    return true;
}

// One stroke of the segments; each segment's raise, update and recomposition timed. Mean and largest, in ms.
void TimeStroke(BENCH& b, CPaintTool& tool, const std::vector<wxPoint>& rgPoints, double* pMean, double* pMax)
{
    CHalvicImage16 work;
    CHalvicImage8 picture;
    *pMean = *pMax = 0;
    if (!tool.StartPaint())
        return;
    for (size_t i = 1; i < rgPoints.size(); ++i)
    {
        const auto t0 = std::chrono::steady_clock::now();
        tool.UpdateMask(rgPoints[i - 1], rgPoints[i], true, true);
        Recompose(b, tool.GetUpdateRect(), &work, &picture);
        const double d = Ms(t0, std::chrono::steady_clock::now());
        *pMean += d;
        *pMax = std::max(*pMax, d);
    }
    *pMean /= double(rgPoints.size() - 1);
}

#ifdef TREVIX_HAVE_VIPS
// libvips stamping the dab way's dabs of every segment through the brush mask: mean and largest per segment.
bool VipsStroke(const CPaintBrush& brush, const std::vector<wxPoint>& rgPoints, double* pMean, double* pMax)
{
    VipsImage* pCanvas = vips_image_new_memory();
    VipsImage* pBlack = nullptr;
    if (vips_black(&pBlack, DOC_WIDTH, DOC_HEIGHT, "bands", 4, nullptr) != 0)
        return false;
    VipsImage* pShort = nullptr;
    const bool bMade = vips_cast(pBlack, &pShort, VIPS_FORMAT_USHORT, nullptr) == 0 && vips_image_write(pShort, pCanvas) == 0;
    g_object_unref(pBlack);
    if (pShort)
        g_object_unref(pShort);
    const CChannel8& m = brush.m_Mask;
    VipsImage* pMask = vips_image_new_from_memory(m.m_pBits, size_t(m.m_nWidth) * m.m_nHeight, int(m.m_nWidth),
                                                  int(m.m_nHeight), 1, VIPS_FORMAT_UCHAR);
    if (!bMade || !pMask)
        return false;
    double ink[4] = {65535, 65535, 65535, 65535};
    *pMean = *pMax = 0;
    bool bOk = true;
    for (size_t i = 1; i < rgPoints.size() && bOk; ++i)
    {
        const wxPoint a = rgPoints[i - 1], c = rgPoints[i];
        const int n = std::max(std::abs(c.x - a.x), std::abs(c.y - a.y));
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 1; k <= n && bOk; ++k)
        {
            const int x = a.x + (c.x - a.x) * k / n - int(m.m_nWidth) / 2;
            const int y = a.y + (c.y - a.y) * k / n - int(m.m_nHeight) / 2;
            bOk = vips_draw_mask(pCanvas, ink, 4, pMask, x, y, nullptr) == 0;
        }
        const double d = Ms(t0, std::chrono::steady_clock::now());
        *pMean += d;
        *pMax = std::max(*pMax, d);
    }
    *pMean /= double(rgPoints.size() - 1);
    g_object_unref(pMask);
    g_object_unref(pCanvas);
    return bOk;
}
#endif

void Summary()
{
    BENCH& b = Bench();
    std::printf("load average %.1f; ours on %d helper threads; brush %d at softness %d\n", BenchReport::LoadAverage(),
                BenchReport::ThreadCount(), BRUSH_SIZE, BRUSH_SOFTNESS);
    const std::vector<wxPoint> rgPoints = StrokePoints(SEGMENTS, 0);

    double dPeerMean = -1, dPeerMax = -1;
    {
        CPaintBrush brush;
        brush.m_nBrushSize = BRUSH_SIZE;
        brush.m_nSoftness = BRUSH_SOFTNESS;
        brush.UpdateBrush();
#ifdef TREVIX_HAVE_VIPS
        if (!VipsStroke(brush, rgPoints, &dPeerMean, &dPeerMax))
            dPeerMean = -1;
#endif
    }

    CFreePaintTool paint;
    CCameraTool clone;
    CRepairTool repair;
    CRedeyeTool redeye;
    struct
    {
        const char* pszName;
        CPaintTool* pTool;
    } const rgTools[] = {{"paint brush", &paint}, {"clone brush", &clone}, {"repair tint", &repair},
                         {"red-eye tint", &redeye}};
    for (const auto& t : rgTools)
    {
        if (!Enter(b, *t.pTool))
        {
            std::printf("%s: the tool could not be entered\n", t.pszName);
            return;
        }
        if (t.pTool == &clone)
            clone.m_ptOffset = wxPoint(-40, 25);
        double dMean = 0, dMax = 0;
        TimeStroke(b, *t.pTool, rgPoints, &dMean, &dMax);
        t.pTool->m_bPainting = false;
        if (t.pTool == &repair)
        {
            // The inpainting the release runs, on the same stroke's hole.
            CChannel8 hole;
            CImageInpainting inpainting;
            INPAINT_PARAM param;
            param.pMask = &hole;
            param.nBlockSize = BRUSH_SIZE;
            CHalvicImage16 src, dst;
            if (CTool::MapMaskToLayer(b.doc.GetLayer(0), &hole, &repair.m_StrokeMask) &&
                src.DuplicateFrom(&repair.m_OrgImage))
            {
                const auto t0 = std::chrono::steady_clock::now();
                const bool bOk = BenchMain::RunAlgorithm(inpainting, &src, &dst, &param);
                std::printf("repair on release: the inpainting of the 200-segment stroke  ours %.0f ms%s\n",
                            Ms(t0, std::chrono::steady_clock::now()), bOk ? "" : " (FAILED)");
            }
        }
        t.pTool->CopyOrgToLayer();
        t.pTool->OnLeaveTool();
        std::printf("%s, one segment (raise, update, recomposition)  ours mean %.2f ms%s, largest %.2f ms", t.pszName,
                    dMean, dMean < GOAL_SEGMENT_MS ? " (under the goal)" : " (OVER GOAL)", dMax);
        if (dPeerMean >= 0)
            std::printf("  peer (libvips draw_mask, the dab way's dabs) mean %.2f ms, largest %.2f ms  ratio %.2f\n",
                        dPeerMean, dPeerMax, dMean / dPeerMean);
        else
            std::printf("  peer missing\n");
    }

    // The collapse on leaving after 50 strokes of the paint brush.
    if (!Enter(b, paint))
        return;
    for (int s = 0; s < COLLAPSE_STROKES; ++s)
    {
        const std::vector<wxPoint> rgStroke = StrokePoints(COLLAPSE_SEGMENTS, 1 + s % 3);
        if (!paint.StartPaint())
            return;
        for (size_t i = 1; i < rgStroke.size(); ++i)
            paint.UpdateMask(rgStroke[i - 1] + wxPoint(s * 37 % 500, 0), rgStroke[i] + wxPoint(s * 37 % 500, 0), true,
                             true);
        paint.EndPaint();
    }
    const size_t nBefore = b.page.GetHistory().m_rgHeads.size();
    const auto t0 = std::chrono::steady_clock::now();
    paint.OnLeaveTool();
    const double dCollapse = Ms(t0, std::chrono::steady_clock::now());
    std::printf("leaving after %d strokes: %zu steps become %zu  ours %.0f ms\n", COLLAPSE_STROKES, nBefore,
                b.page.GetHistory().m_rgHeads.size(), dCollapse);
    std::printf("load average at the end %.1f\n", BenchReport::LoadAverage());
}
} // namespace

int main(int argc, char** argv)
{
    // The settings store reads its file through the window library's base, which wants an application object.
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
#ifdef TREVIX_HAVE_VIPS
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, [&] {
#else
    return BenchMain::RunOnHelperPool(argc, argv, [&] {
#endif
        if (!Bench().bReady)
        {
            std::printf("the document could not be prepared\n");
            return 1;
        }
        Summary();
        return 0;
    });
}
