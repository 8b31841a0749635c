// The editor's direct commands on 6000 x 4000 16-bit photos, each timed from its command reaching the page's router
// to the recorded step: rotate right with the base layer current in a three-layer document and in a one-layer photo,
// automatic levels, automatic white balance and sharpening. Their bound is the work they cannot avoid: the algorithm
// alone plus the undo store's record of its result, both timed on the same document in the same run (the algorithms
// are measured against OpenCV, libvips and ImageMagick in the geometry, adjustment and filter benchmarks). Goal: each
// command within 1.3x of that sum, and the one-layer rotation under 500 ms. The three are timed in turn, each the best
// of a few rounds. Sharpening runs through the progress box as in the program: its modal loop on the headless window
// core waits for the algorithm worker's messages, and the box copies the layer before the run in bands on the helper
// pool (its cancel puts the copy back); its bound is the sharpening on the worker alone plus the record.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Adjust/AutoLevel.h"
#include "Src/Algorithm/Adjust/WhiteBalance.h"
#include "Src/Algorithm/Filters/Detail/Sharpen.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Dialogs/Framework/AlgorithmDialogHost.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Src/Trevix/Edit/Page/EditPage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int PHOTO_WIDTH = 6000;
constexpr int PHOTO_HEIGHT = 4000;
constexpr int LAYERED_LAYERS = 3;
constexpr double RATIO_GOAL = 1.3;
constexpr double ONE_LAYER_ROTATION_GOAL_MS = 500;
constexpr int REPEATS = 3;
constexpr int PAGE_WIDTH = 1600;
constexpr int PAGE_HEIGHT = 1000;

// The main window the page answers to: nothing is asked and nothing shown.
class CBenchEditHost : public IEditPageHost
{
public:
    int GetStartMode() const override { return 0; }
    int AskUser(const wxString&, int, int) override { return ANSWER_CANCEL; }
    void ResetTool() override {}
    CSEditPage* GetCurEditingPage() override { return m_pPage; }
    void ShowPage(CSTabPage*) override {}
    void SaveResultToPlugin(const CHalvicImage16&) override {}
    CSEditPage* m_pPage = nullptr;
};

// The headless window core (with the window-level sprites a dialog uses) and the modal loop of a real window: it
// waits for the messages the algorithm worker posts instead of ending the popup once none is pending.
class CBenchCore : public CWindowSpriteCore
{
public:
    bool RunModalLoop(CPopupSprite* /*pPopup*/, const std::function<bool()>& fnEnded) override
    {
        while (!fnEnded())
            if (DeliverPendingMessages() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        return true;
    }
};

// The editor's document as the dialogs' host gives it to the progress box.
class CBenchDialogHost : public IAlgorithmDialogHost
{
public:
    explicit CBenchDialogHost(CSEditPage& page) : m_page(page) { CAlgorithmDialog::SetHost(this); }
    ~CBenchDialogHost() override { CAlgorithmDialog::SetHost(nullptr); }
    CBenchDialogHost(const CBenchDialogHost&) = delete;
    CBenchDialogHost& operator=(const CBenchDialogHost&) = delete;
    COVDoc* GetCurEditingDoc() override { return &m_page.GetDoc(); }
    COVHistory* GetCurHistory() override { return &m_page.GetHistory(); }
    wxRect GetWorkArea() override { return wxRect(0, 0, PAGE_WIDTH, PAGE_HEIGHT); }

private:
    CSEditPage& m_page;
};

// An editor page on a headless window core with a document of nLayers photos, the base layer current and the
// opening recorded.
struct BENCH_PAGE
{
    CBenchCore core;
    CBenchEditHost host;
    std::unique_ptr<CSEditPage> pPage;

    bool Open(int nLayers)
    {
        if (!core.CreateWindowSprites())
            return false;
        core.OnActivate(true);
        core.SetClientSize(PAGE_WIDTH, PAGE_HEIGHT);
        pPage = std::make_unique<CSEditPage>(L"bench.jpg", &host);
        host.m_pPage = pPage.get();
        COVDoc& doc = pPage->GetDoc();
        for (int i = 0; i < nLayers; i++)
        {
            const std::unique_ptr<CHalvicImage16> pLayer = SyntheticPhoto::Make16(PHOTO_WIDTH, PHOTO_HEIGHT, 60u + i);
            if (!pLayer || doc.AddImageLayer(pLayer.get(), L"layer", -1) == 0)
                return false;
        }
        doc.SetCurLayer(0);
        if (!pPage->Create(nullptr, &core, 1000, wxRect(0, 0, PAGE_WIDTH, PAGE_HEIGHT), 2))
            return false;
        core.AddTopSprite(pPage.get());
        return pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0);
    }
    ~BENCH_PAGE()
    {
        if (pPage)
            pPage->Free(true);
        // The page's undo file holds gigabytes after a few whole-document records.
        DeleteRegisteredTempFiles();
    }
    // The command through the router, as message 11 reaches it; false when no step was recorded.
    bool Run(uint32_t nCommand)
    {
        const size_t nSteps = pPage->GetHistory().m_rgHeads.size();
        return CEditCommandRoutes::Run(*pPage, nCommand) && pPage->GetHistory().m_rgHeads.size() == nSteps + 1;
    }
    // The undo store's record of the document as it is, of the type the command asks.
    void Record(int nType)
    {
        if (!pPage->GetHistory().Backup(nType, 0, L"bound", true, 2, nullptr, 0))
            std::fprintf(stderr, "the undo step could not be recorded\n");
    }
};

// The best times of a command, its algorithm alone and the undo store's record.
struct TIMES
{
    double dCommand = 1e300;
    double dAlgorithm = 1e300;
    double dRecord = 1e300;
};

double OnceMs(const std::function<void()>& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The three timed in turn, a warm-up round and then REPEATS rounds, so a change of the machine's load (or of the
// disk's backlog of written records) during the run weighs on all three alike. fnBeforeAlgorithm, when given, runs
// untimed before each algorithm run.
TIMES TimeInTurn(const std::function<void()>& fnCommand, const std::function<void()>& fnAlgorithm,
                 const std::function<void()>& fnRecord, const std::function<void()>& fnBeforeAlgorithm = nullptr)
{
    TIMES best;
    for (int i = 0; i <= REPEATS; i++)
    {
        const double dCommand = OnceMs(fnCommand);
        if (fnBeforeAlgorithm)
            fnBeforeAlgorithm();
        const double dAlgorithm = OnceMs(fnAlgorithm), dRecord = OnceMs(fnRecord);
        if (i == 0)
            continue;
        best.dCommand = std::min(best.dCommand, dCommand);
        best.dAlgorithm = std::min(best.dAlgorithm, dAlgorithm);
        best.dRecord = std::min(best.dRecord, dRecord);
    }
    return best;
}

void Report(const char* pszWhat, const TIMES& times)
{
    const double dCommand = times.dCommand, dAlgorithm = times.dAlgorithm, dRecord = times.dRecord;
    const double dBound = dAlgorithm + dRecord;
    std::printf("%-44s command %8.1f ms  algorithm %8.1f ms + record %8.1f ms  ratio %.2f\n", pszWhat, dCommand,
                dAlgorithm, dRecord, dBound > 0 ? dCommand / dBound : 0.0);
    BenchReport::PrintGoal((std::string(pszWhat) + " within 1.3x of algorithm + record").c_str(),
                           dCommand <= RATIO_GOAL * dBound);
}

void Fail(const char* pszWhat)
{
    std::printf("%s\n", pszWhat);
    std::exit(1);
}

// Rotate right of the base layer: the whole document turns.
void RotateRight(int nLayers, const char* pszWhat, bool bOneLayerGoal)
{
    BENCH_PAGE bench;
    if (!bench.Open(nLayers))
        Fail("the page could not be made");
    COVDoc& doc = bench.pPage->GetDoc();
    bool bRecorded = true;
    // The algorithm alone turns with the planes its previous turn displaced, as the geometry benchmark times it: an
    // untimed turn before each timed one leaves them of the shape the timed turn needs.
    CSimpleTransform transform;
    const TIMES times = TimeInTurn([&] { bRecorded = bench.Run(CMD_ROTATE_RIGHT) && bRecorded; },
                                   [&] { transform.RotateRight(&doc); },
                                   [&] { bench.Record(HIS_TYPE_DOCUMENT); }, [&] { transform.RotateRight(&doc); });
    if (!bRecorded)
        Fail("rotate right recorded no step");
    Report(pszWhat, times);
    // What the turn costs without the planes a previous turn left: a command turns with one new plane (the other
    // layers of the photo's size go into the blocks the layers before them gave up), whose first writes wait for
    // the system to hand out zeroed memory.
    const double dNewPlanes = BenchReport::TimeMs([&] { CSimpleTransform().RotateRight(&doc); }, REPEATS);
    std::printf("  the turn alone into new planes %.1f ms\n", dNewPlanes);
    if (bOneLayerGoal)
        BenchReport::PrintGoal("one-layer rotation under 500 ms", times.dCommand < ONE_LAYER_ROTATION_GOAL_MS);
}

// A command on the whole current layer with its algorithm alone from the same layer into a new image.
void LayerCommand(uint32_t nCommand, const char* pszWhat,
                  const std::function<bool(const CHalvicImage16*, CHalvicImage16*)>& fnAlgorithm)
{
    BENCH_PAGE bench;
    // Two layers, so the layer step stays a layer record as in a layered photo; the base is current.
    if (!bench.Open(2))
        Fail("the page could not be made");
    bool bRecorded = true;
    COVDoc& doc = bench.pPage->GetDoc();
    const TIMES times = TimeInTurn([&] { bRecorded = bench.Run(nCommand) && bRecorded; },
                                   [&] {
                                       CHalvicImage16 result;
                                       if (!fnAlgorithm(doc.GetCurImage(), &result))
                                           Fail("the algorithm failed");
                                   },
                                   [&] { bench.Record(HIS_TYPE_LAYER); });
    if (!bRecorded)
        Fail("the command recorded no step");
    Report(pszWhat, times);
}

// Sharpening through the page's progress box on the algorithm worker, against the same sharpening run on the worker
// alone (its table as the command makes it) plus the record.
void Sharpen()
{
    BENCH_PAGE bench;
    if (!bench.Open(2))
        Fail("the page could not be made");
    CAlgorithmThread worker(&bench.core, HELPERS_AUTOMATIC);
    if (!worker.Start())
        Fail("the worker could not start");
    g_AThread = &worker;
    CAlgorithmDialog::SetWorker(&worker);
    CDialogSprite::SetDialogWindow(&bench.core);
    CBenchDialogHost host(*bench.pPage);
    std::vector<uint16_t> curve(CURVE_ENTRIES);
    MakeSharpenPresetCurve(SHARPEN_PRESET::SHARPEN, curve.data());
    CSharpen::_PARAM_ param;
    param.m_dRadius = SHARPEN_EDITOR_RADIUS;
    param.m_nAmount = SHARPEN_EDITOR_AMOUNT;
    uint8_t rgStored[SHARPEN_STEP_BYTES];
    WriteSharpenStepRecord(param, curve.data(), rgStored);
    if (!ReadSharpenStepRecord(rgStored, sizeof(rgStored), curve.data(), param))
        Fail("the sharpen record could not be read");
    bool bRecorded = true;
    const TIMES times = TimeInTurn([&] { bRecorded = bench.Run(CMD_SHARPEN) && bRecorded; },
                                   [&] {
                                       CHalvicImage16 result;
                                       CSharpen sharpen;
                                       if (worker.DoAlgorithm(&sharpen, bench.pPage->GetDoc().GetCurImage(), &result,
                                                              &param, 0) != 0)
                                           Fail("the sharpening could not start");
                                       worker.WaitWhileBusy();
                                       bench.core.DeliverPendingMessages();
                                   },
                                   [&] { bench.Record(HIS_TYPE_LAYER); });
    if (!bRecorded)
        Fail("sharpen recorded no step");
    Report("sharpen 6000x4000", times);

    CDialogSprite::SetDialogWindow(nullptr);
    worker.SetCallSprite(nullptr);
    worker.Stop();
    CAlgorithmDialog::SetWorker(nullptr);
    g_AThread = nullptr;
}

void PrintSummary()
{
    if (!g_App.Init(nullptr))
        Fail("resources beside the benchmark did not load");
    std::printf("Direct edit commands: each command against its own algorithm plus the undo store's record.\n");
    RotateRight(LAYERED_LAYERS, "rotate right, base of 3 layers 6000x4000", false);
    RotateRight(1, "rotate right, one-layer 6000x4000", true);
    LayerCommand(CMD_AUTO_LEVEL, "automatic levels 6000x4000", [](const CHalvicImage16* s, CHalvicImage16* d) {
        return CAutoLevel().AutoLevel(s, d, AUTO_LEVEL_STEP_CUT);
    });
    LayerCommand(CMD_AUTO_WB, "automatic white balance 6000x4000", [](const CHalvicImage16* s, CHalvicImage16* d) {
        CPixel16 pxAutomatic(0, 0, 0, WHITE_BALANCE_AUTOMATIC);
        CWhiteBalance balance;
        balance.m_pSrcImage = const_cast<CHalvicImage16*>(s);
        balance.m_pDstImage = d;
        balance.m_pParam = &pxAutomatic;
        return balance.DoAlgorithm();
    });
    Sharpen();
    std::printf("load average %.1f; threads %d\n", BenchReport::LoadAverage(), BenchReport::ThreadCount());
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [&] { return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary); });
}
