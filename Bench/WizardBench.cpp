// The photo-fix wizard from the moment the editor page asks for it to its tiles drawn, driven as its tests drive it (a
// headless window of 1280 x 1024, the shipped layout, the skin's tile photos): the dialog made from its layout, its
// nine tiles and nineteen fixes built (photos loaded, texts written), and its first frame composed with the tiles on
// it. Goal: under 300 ms. No other program opens this wizard, so there is no peer; the dialog with the same frame and
// no panel (the extraction method chooser's three tiles) is timed beside it for scale.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/DialogBenchMain.h"
#include "Bench/Common/DialogBenchRig.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Dialogs/Extraction/MatWizardDlg.h"
#include "Src/Dialogs/General/WizardDlg.h"
#include "Tests/Support/SpriteHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int HELPERS = 8;
constexpr int RUNS = 9;
constexpr double DRAWN_GOAL_MS = 300.0;

// Milliseconds from the dialog's making to its first frame composed, median of RUNS runs; -1 when it did not open.
template <class TDialog>
double MedianOpenToDrawn(CSpriteHarness& h, const wchar_t* pszLayout)
{
    std::vector<double> rgMs;
    for (int i = 0; i < RUNS; ++i)
    {
        const Clock::time_point t0 = Clock::now();
        TDialog dlg;
        if (!dlg.Create(pszLayout, wxRect()))
            return -1;
        double dMs = -1;
        h.RunModal(dlg, CModalScript().Do("drawn", [&](CSpriteHarness&, CPopupSprite& popup) {
            std::unique_ptr<CHalvicImage8> pFrame = CSpriteHarness::RenderNow(popup);
            benchmark::DoNotOptimize(pFrame.get());
            dMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        }).Key(WXK_ESCAPE));
        if (dMs < 0)
            return -1;
        rgMs.push_back(dMs);
    }
    std::sort(rgMs.begin(), rgMs.end());
    return rgMs[rgMs.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    return DialogBenchMain::Run(argc, argv, {HELPERS}, [](CDialogBenchRig& rig) {
        const double dWizard = MedianOpenToDrawn<CWizardDlg>(rig.Window(), CWizardDlg::LAYOUT);
        const double dChooser = MedianOpenToDrawn<CMatWizardDlg>(rig.Window(), L"IDD_DLG_MATWIZARD");
        if (dWizard < 0 || dChooser < 0)
        {
            std::printf("the wizard did not open\n");
            return false;
        }
        BenchReport::PrintPair("photo-fix wizard, made -> tiles drawn", dWizard, dChooser, "method chooser (3 tiles)");
        BenchReport::PrintGoal("wizard drawn under 300 ms", dWizard < DRAWN_GOAL_MS);
        return true;
    });
}
