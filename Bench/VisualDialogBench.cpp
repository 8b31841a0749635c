// The visual variations dialog on a 24 MP one-layer document, filling a 1920 x 1080 window as the editor opens it (a
// headless window, the real layout and pictures, the algorithm worker with eight helpers): from the command to the
// first arrangement drawn; every frame of one-step moves, the new thumbnails they bring built within them; every
// frame of a mode change for the record; and OK, which maps the whole layer, beside CVisual's mapping alone on the
// same layer at the same steps, run right after each OK. Goals: the first arrangement under 300 ms, no move frame
// above 16 ms, OK within 1.2x of the mapping alone. There is no outside peer for this dialog: the mapping alone is
// its measure.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/DialogBenchRig.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Adjust/Visual.h"
#include "Src/Dialogs/Filters/VisualDlg.h"
#include "Tests/Support/SpriteHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int WIDTH = 6000; // 24 MP
constexpr int HEIGHT = 4000;
constexpr int WINDOW_W = 1920;
constexpr int WINDOW_H = 1080;
constexpr int HELPERS = 8;
constexpr int RUNS = 5;
constexpr double FIRST_DRAW_GOAL_MS = 300;
constexpr double FRAME_GOAL_MS = 16;
constexpr double OK_GOAL = 1.2;
constexpr int FRAME_MS = 50;
constexpr int MAX_FRAMES = 100;

// The dialog's document hands itself to the dialog as the editor page would; no undo store, so OK times the mapping.
class CBenchHost : public IAlgorithmDialogHost
{
public:
    COVDoc* GetCurEditingDoc() override { return m_pDoc; }
    COVHistory* GetCurHistory() override { return nullptr; }
    wxRect GetWorkArea() override { return wxRect(0, 0, WINDOW_W, WINDOW_H); }
    COVDoc* m_pDoc = nullptr;
};

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The value below which the share q of the values lie.
double Quantile(std::vector<double> rg, double q)
{
    if (rg.empty())
        return -1;
    std::sort(rg.begin(), rg.end());
    return rg[std::min(rg.size() - 1, static_cast<size_t>(q * static_cast<double>(rg.size())))];
}

double Median(const std::vector<double>& rg)
{
    return Quantile(rg, 0.5);
}

// Frames of the running animation, each timed into *pFrames, and the drawing thread's own processor time of each into
// *pCpu (what the frame costs whatever else the machine runs; helpers building thumbnails not counted). False when it
// did not end.
bool TimeFrames(CSpriteHarness& h, CVisualDlg& dlg, uint32_t& now, std::vector<double>* pFrames,
                std::vector<double>* pCpu)
{
    for (int n = 0; n < MAX_FRAMES && dlg.GetAnimation() != CVisualDlg::ANIMATION_NONE; n++)
    {
        now += FRAME_MS;
        const Clock::time_point t0 = Clock::now();
        const double dCpu0 = BenchReport::ThreadCpuMs();
        dlg.OnRender(now);
        pFrames->push_back(MsSince(t0));
        pCpu->push_back(BenchReport::ThreadCpuMs() - dCpu0);
        h.Pump();
    }
    return dlg.GetAnimation() == CVisualDlg::ANIMATION_NONE;
}

struct RUN
{
    double dFirstDraw = -1;
    uint32_t nThumb = 0;
    std::vector<double> rgMoveFrames;
    std::vector<double> rgMoveCpu;
    std::vector<double> rgModeFrames;
    std::vector<double> rgModeCpu;
    std::vector<double> rgNodeBuilds;
    double dOk = -1;
    double dAlone = -1;
    double dAloneInPlace = -1;
};

// One opening: the first arrangement, moves to the brighter and then the punchier neighbour, a mode change there and
// back, OK; then the mapping alone at the same steps. The document's layer is the original again afterwards.
bool RunOnce(CSpriteHarness& h, CBenchHost& host, const CHalvicImage16& photo, COVDoc& doc, RUN* pRun)
{
    host.m_pDoc = &doc;
    bool bOk = true;
    const Clock::time_point tCommand = Clock::now();
    CVisualDlg dlg;
    dlg.SetStartMode(CVisualDlg::MODE_EXPOSURE);
    if (!dlg.Create(CVisualDlg::LAYOUT_NAME, wxRect()))
        return false;
    CModalScript script;
    script.Do("measure", [&](CSpriteHarness&, CPopupSprite&) {
        // The harness drew the first frame before this step.
        pRun->dFirstDraw = MsSince(tCommand);
        pRun->nThumb = dlg.GetThumb().m_nWidth;
        if (dlg.GetClickMap().size() != 4)
        {
            std::printf("the first arrangement was not drawn\n");
            bOk = false;
            dlg.OnCancel();
            return;
        }
        // One thumbnail built alone, as a frame builds each new one.
        for (int n = 0; n < 5; n++)
        {
            const int rgSteps[CVisualDlg::STEPS] = {0, n % 2 + 1, 0, 0, 0};
            const Clock::time_point t0 = Clock::now();
            std::unique_ptr<CVisualDlg::_PIC_NODE_> pNode(dlg.PrepareNode(CVisualDlg::MODE_EXPOSURE, rgSteps));
            pRun->rgNodeBuilds.push_back(MsSince(t0));
        }
        uint32_t now = h.m_driver.Now();
        for (const int nContrast : {0, 1})
        {
            const std::vector<CVisualDlg::_CLICK_MAP_> map = dlg.GetClickMap();
            for (size_t n = 0; n < map.size(); n++)
                if (map[n].m_nStep[CVisualDlg::CONTRAST] == nContrast && map[n].m_nStep[CVisualDlg::BRIGHTNESS] == 1)
                    dlg.OnClickSample(static_cast<int>(n));
            bOk = TimeFrames(h, dlg, now, &pRun->rgMoveFrames, &pRun->rgMoveCpu) && bOk;
        }
        for (const uint32_t nMode : {CVisualDlg::MODE_COLOR, CVisualDlg::MODE_EXPOSURE})
        {
            dlg.SetMode(nMode);
            bOk = TimeFrames(h, dlg, now, &pRun->rgModeFrames, &pRun->rgModeCpu) && bOk;
        }
        const Clock::time_point t0 = Clock::now();
        dlg.OnOK();
        pRun->dOk = MsSince(t0);
    });
    const int nEnd = h.RunModal(dlg, std::move(script));
    if (nEnd != int(CDialogSprite::ID_OK) || !bOk)
        return false;

    // The mapping alone, at the steps OK applied, on the layer as opened.
    CVisual visual;
    visual.m_Param.m_nContrast = 1;
    visual.m_Param.m_nBrightness = 1;
    CHalvicImage16 alone;
    const Clock::time_point t0 = Clock::now();
    if (!visual.GetChangedImage(&photo, &alone, CVisualDlg::AMOUNT_START))
        return false;
    pRun->dAlone = MsSince(t0);
    const CHalvicImage16& layer = *doc.GetCurImage();
    if (alone.m_nWidth != layer.m_nWidth || std::memcmp(alone.m_pBits, layer.m_pBits, alone.m_nbyteSize) != 0)
    {
        std::printf("OK did not leave the mapping of the layer at contrast 1, brightness 1\n");
        return false;
    }
    // The same mapping in place, as OK maps the layer, on a copy of the layer as opened.
    if (!alone.DuplicateFrom(&photo))
        return false;
    CVisual inPlace;
    inPlace.m_Param = visual.m_Param;
    const Clock::time_point t1 = Clock::now();
    if (!inPlace.GetChangedImage(&alone, &alone, CVisualDlg::AMOUNT_START))
        return false;
    pRun->dAloneInPlace = MsSince(t1);
    return doc.GetCurImage()->DuplicateFrom(&photo);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    InitImageCore();
    CDialogBenchRig rig(HELPERS, WINDOW_W, WINDOW_H);
    if (!rig.IsReady())
        return 1;
    CSpriteHarness& h = rig.Window();
    CBenchHost host;
    CAlgorithmDialog::SetHost(&host);

    bool bOk = false;
    std::unique_ptr<CHalvicImage16> pPhoto = SyntheticPhoto::Make16(WIDTH, HEIGHT, /*nSeed=*/31);
    COVDoc doc;
    if (pPhoto && doc.AddImageLayer(pPhoto.get(), L"photo", -1) == 1)
    {
        std::vector<RUN> rgRuns(RUNS);
        bOk = true;
        for (RUN& run : rgRuns)
            bOk = bOk && RunOnce(h, host, *pPhoto, doc, &run);
        if (bOk)
        {
            // The first run warms the caches and the allocator up; the frames of the others are pooled.
            std::vector<double> rgFirst, rgMove, rgMode, rgMoveCpu, rgModeCpu, rgNodes;
            std::vector<double> rgRatio, rgOk, rgAlone, rgInPlace;
            for (size_t r = 0; r < rgRuns.size(); r++)
            {
                const RUN& run = rgRuns[r];
                rgFirst.push_back(run.dFirstDraw);
                rgOk.push_back(run.dOk);
                rgAlone.push_back(run.dAlone);
                rgInPlace.push_back(run.dAloneInPlace);
                rgRatio.push_back(run.dOk / run.dAlone);
                if (r == 0)
                    continue;
                rgMove.insert(rgMove.end(), run.rgMoveFrames.begin(), run.rgMoveFrames.end());
                rgMode.insert(rgMode.end(), run.rgModeFrames.begin(), run.rgModeFrames.end());
                rgMoveCpu.insert(rgMoveCpu.end(), run.rgMoveCpu.begin(), run.rgMoveCpu.end());
                rgModeCpu.insert(rgModeCpu.end(), run.rgModeCpu.begin(), run.rgModeCpu.end());
                rgNodes.insert(rgNodes.end(), run.rgNodeBuilds.begin(), run.rgNodeBuilds.end());
            }
            std::printf("Visual dialog 24MP in 1920x1080, command to first arrangement  median %.1f ms  max %.1f ms\n",
                        Median(rgFirst), Quantile(rgFirst, 1.0));
            BenchReport::PrintGoal("first arrangement under 300 ms", Median(rgFirst) < FIRST_DRAW_GOAL_MS);
            std::printf("Visual dialog move frames (%zu, new thumbnails built in them)  median %.1f ms  90%% %.1f ms  "
                        "max %.1f ms\n",
                        rgMove.size(), Median(rgMove), Quantile(rgMove, 0.9), Quantile(rgMove, 1.0));
            std::printf("  their drawing thread's processor time  median %.1f ms  90%% %.1f ms  max %.1f ms\n",
                        Median(rgMoveCpu), Quantile(rgMoveCpu, 0.9), Quantile(rgMoveCpu, 1.0));
            BenchReport::PrintGoal("no move frame above 16 ms", Quantile(rgMove, 1.0) <= FRAME_GOAL_MS);
            std::printf("Visual dialog one thumbnail (%dx%d) built alone  median %.2f ms\n", int(rgRuns[0].nThumb),
                        int(rgRuns[0].nThumb), Median(rgNodes));
            std::printf("Visual dialog mode-change frames (%zu)  median %.1f ms  90%% %.1f ms  max %.1f ms (no goal)\n",
                        rgMode.size(), Median(rgMode), Quantile(rgMode, 0.9), Quantile(rgMode, 1.0));
            std::printf("  their drawing thread's processor time  median %.1f ms  90%% %.1f ms  max %.1f ms\n",
                        Median(rgModeCpu), Quantile(rgModeCpu, 0.9), Quantile(rgModeCpu, 1.0));
            BenchReport::PrintPair("Visual dialog OK, 24MP", Median(rgOk), Median(rgAlone), "CVisual mapping alone");
            std::printf("median of the per-run ratios %.2f\n", Median(rgRatio));
            BenchReport::PrintPair("Visual dialog OK, 24MP, beside the mapping in place", Median(rgOk),
                                   Median(rgInPlace), "CVisual in place");
            BenchReport::PrintGoal("OK within 1.2x of the mapping alone", Median(rgRatio) <= OK_GOAL);
        }
    }
    CAlgorithmDialog::SetHost(nullptr);
    return bOk ? 0 : 1;
}
