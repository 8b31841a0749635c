// How soon a change in each dialog of the filter family shows in its preview of a 24 MP layer: each of the twelve
// real dialogs runs modally on a headless window with its previews on the algorithm worker with eight helpers, the
// main thread delivering the worker's messages as the window does. A control change as a user makes it (a slider set
// with notification, a check box toggled; camera shake, which has no control, previews again) is timed to the first
// preview pixels and to the full preview (PreviewTiming), beside the member's algorithm alone on the same layer with
// the record the preview ran, run right after each change, and with the dialog's own work on the main thread. Goals:
// first pixels under 100 ms for the members whose algorithm writes by strips, and the full preview within 1.2 times
// the algorithm alone. One member only: its name as the first argument.
#include "Bench/Common/DialogBenchMain.h"
#include "Bench/Common/DialogBenchRig.h"
#include "Bench/Common/PreviewTiming.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Dialogs/Filters/AddNoiseDialog.h"
#include "Src/Dialogs/Filters/AntiShakeBlurDlg.h"
#include "Src/Dialogs/Filters/BrightnessContrastDlg.h"
#include "Src/Dialogs/Filters/ColorMixerDlg.h"
#include "Src/Dialogs/Filters/DefogDlg.h"
#include "Src/Dialogs/Filters/DescreenDlg.h"
#include "Src/Dialogs/Filters/FilmFilter.h"
#include "Src/Dialogs/Filters/FilterControls.h"
#include "Src/Dialogs/Filters/NRDlg.h"
#include "Src/Dialogs/Filters/PurpleFringeDlg.h"
#include "Src/Dialogs/Filters/SketchDlg.h"
#include "Src/Dialogs/Filters/SkinCleanDlg.h"
#include "Src/Dialogs/Filters/ThresholdDlg.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int WIDTH = 6000; // 24 MP
constexpr int HEIGHT = 4000;
constexpr int HELPERS = 8;
constexpr int RUNS = 5;

struct RESULT
{
    std::string szName;
    PreviewTiming::BESIDE medians;
};

// What the members are timed on: the window and worker, the photo as the layer, and where the algorithm alone writes
// (made beforehand, as the layer the dialogs write into is).
struct BENCH
{
    CSpriteHarness& h;
    const CHalvicImage16& photo;
    CHalvicImage16& out;
    std::vector<RESULT>& rgResults;
};

// The record the dialog's last preview ran with, as ALG takes it.
template <class ALG>
typename ALG::_PARAM_ PreviewedRecord(const CFilterFamilyDlg& dlg)
{
    typename ALG::_PARAM_ record;
    std::memcpy(static_cast<void*>(&record), dlg.GetPreviewedRecord(), sizeof(record));
    return record;
}

// Opens member DLG, lets its opening preview end, times RUNS changes (change(dlg, i) makes the i-th), each followed
// by ALG alone with record(dlg), and cancels. False when the dialog does not open or a change started no preview.
template <class DLG, class ALG>
bool TimeMember(BENCH& bench, const char* pszName, const std::function<void(DLG&, int)>& change,
                const std::function<typename ALG::_PARAM_(const DLG&)>& record)
{
    PreviewTiming::CTimedDialog<DLG> dlg;
    if (!dlg.Create(dlg.GetMember().pszLayout, wxRect()))
    {
        std::printf("%s: the dialog could not be made\n", pszName);
        return false;
    }
    ALG alone;
    std::vector<PreviewTiming::LATENCY> rgRuns;
    bench.h.RunModal(dlg, CModalScript().Do("time", [&](CSpriteHarness& h, CPopupSprite&) {
        rgRuns = PreviewTiming::TimeRunsBeside(
            h, dlg, RUNS, [&](int i) { change(dlg, i); },
            [&] { PreviewTiming::RunAlone(alone, bench.photo, bench.out, record(dlg)); });
    }).Click(CDialogSprite::ID_CANCEL));
    for (const PreviewTiming::LATENCY& l : rgRuns)
        if (l.dWhole < 0)
        {
            std::printf("%s: a change started no preview\n", pszName);
            return false;
        }
    char szLabel[160];
    std::snprintf(szLabel, sizeof(szLabel), "%s 24MP: change -> first preview pixels", pszName);
    bench.rgResults.push_back({pszName, PreviewTiming::ReportBeside(szLabel, rgRuns)});
    return true;
}

// A member whose change is slider nID set to one of two values in turn, with notification.
template <class DLG, class ALG>
bool TimeSliderMember(BENCH& bench, const char* pszName, unsigned int nID, double dA, double dB)
{
    return TimeMember<DLG, ALG>(
        bench, pszName,
        [nID, dA, dB](DLG& dlg, int i) {
            if (CSliderSprite* pSlider = FindSlider(dlg, nID))
                pSlider->SetValue(i % 2 ? dB : dA, true);
        },
        [](const DLG& dlg) { return PreviewedRecord<ALG>(dlg); });
}

// Descreen's change: its colour-only check box toggled as a click toggles it.
void ToggleDescreenYuv(CDescreenDlg& dlg, int)
{
    CSCheckBox* pCheck = FindCheckBox(dlg, CDescreenDlg::IDC_YUV);
    if (!pCheck)
        return;
    pCheck->SetCheck(!pCheck->IsCheck());
    dlg.PostMessage(MSG_CHECK_CHANGED, CDescreenDlg::IDC_YUV, pCheck->IsCheck() ? 1 : 0, pCheck);
}

void PrintTable(const std::vector<RESULT>& rg)
{
    std::printf("\n%-20s %10s %10s %10s %10s %10s\n", "member", "first ms", "full ms", "alone ms", "full/alone",
                "own ms");
    for (const RESULT& r : rg)
    {
        const PreviewTiming::BESIDE& m = r.medians;
        std::printf("%-20s %10.1f %10.1f %10.1f %10.2f %10.2f %s\n", r.szName.c_str(), m.dFirst, m.dWhole, m.dAlone,
                    m.dRatio, m.dOwn,
                    m.dRatio >= 0 && m.dRatio <= PreviewTiming::WHOLE_GOAL_RATIO ? "" : "(over 1.2x)");
    }
}

bool Run(BENCH& bench, const std::string& szOnly)
{
    const auto wanted = [&](const char* pszName) { return szOnly.empty() || szOnly == pszName; };
    bool bOk = true;
    if (wanted("BrightnessContrast"))
        bOk = TimeSliderMember<CBrightnessContrastDlg, CBrightnessContrast>(
                  bench, "BrightnessContrast", CBrightnessContrastDlg::IDC_BRIGHTNESS, 20, 30) && bOk;
    if (wanted("ColorMixer"))
        bOk = TimeSliderMember<CColorMixerDlg, CColorMixer>(bench, "ColorMixer", CColorMixerDlg::IDC_RED, 90, 80) &&
              bOk;
    if (wanted("Film"))
        bOk = TimeSliderMember<CFilmFilter, CAFilmAdjust>(bench, "Film", CFilmFilter::IDC_DYNAMICS, -20, -10) && bOk;
    if (wanted("NoiseReduction"))
        bOk = TimeSliderMember<CNRDlg, CNoiseReductionNLM>(bench, "NoiseReduction", CNRDlg::IDC_AMOUNT, 30, 40) &&
              bOk;
    if (wanted("SkinClean"))
        bOk = TimeSliderMember<CSkinCleanDlg, CSkinClean>(bench, "SkinClean", CSkinCleanDlg::IDC_AMOUNT, 40, 60) &&
              bOk;
    if (wanted("Threshold"))
        bOk = TimeSliderMember<CThresholdDlg, CThreshold>(bench, "Threshold", CThresholdDlg::IDC_THRESHOLD, 40, 30) &&
              bOk;
    if (wanted("Descreen"))
        bOk = TimeMember<CDescreenDlg, CDescreen>(bench, "Descreen", ToggleDescreenYuv,
                                                 [](const CDescreenDlg& d) { return PreviewedRecord<CDescreen>(d); }) &&
              bOk;
    if (wanted("Sketch"))
        bOk = TimeSliderMember<CSketchDlg, CSketchSim>(bench, "Sketch", CSketchDlg::IDC_WIDTH, 3, 2) && bOk;
    if (wanted("Defog"))
        bOk = TimeSliderMember<CDefogDlg, CDefog>(bench, "Defog", CDefogDlg::IDC_STRENGTH, 60, 50) && bOk;
    if (wanted("AntiShake"))
        // No control: the dialog previews again, with the algorithm's own fixed record.
        bOk = TimeMember<CAntiShakeBlurDlg, CAntiShakeBlur>(
                  bench, "AntiShake", [](CAntiShakeBlurDlg& dlg, int) { dlg.Preview(); },
                  [](const CAntiShakeBlurDlg&) { return CAntiShakeBlur().m_Param; }) &&
              bOk;
    if (wanted("PurpleFringe"))
        bOk = TimeSliderMember<CPurpleFringeDlg, CPurpleFringe>(bench, "PurpleFringe", CPurpleFringeDlg::IDC_RED, 10,
                                                                20) &&
              bOk;
    if (wanted("AddNoise"))
        bOk = TimeSliderMember<CAddNoiseDialog, CAddSomething>(bench, "AddNoise", CAddNoiseDialog::IDC_DARK_CORNER, 40,
                                                               50) &&
              bOk;
    return bOk;
}
} // namespace

int main(int argc, char** argv)
{
    return DialogBenchMain::Run(argc, argv, {HELPERS}, [&](CDialogBenchRig& rig) {
        std::unique_ptr<CHalvicImage16> pPhoto = SyntheticPhoto::Make16(WIDTH, HEIGHT, /*nSeed=*/11);
        COVDoc doc;
        CHalvicImage16 out;
        if (!pPhoto || doc.AddImageLayer(pPhoto.get(), L"photo", -1) != 1 || !out.DuplicateFrom(pPhoto.get()))
        {
            std::printf("the photo could not be made\n");
            return false;
        }
        CTestDialogHost host;
        host.m_pDoc = &doc;
        host.m_rcWork = wxRect(0, 0, CDialogBenchRig::WIDTH, CDialogBenchRig::HEIGHT);
        std::vector<RESULT> rgResults;
        BENCH bench{rig.Window(), *pPhoto, out, rgResults};
        const bool bOk = Run(bench, argc > 1 ? argv[1] : "");
        PrintTable(rgResults);
        host.m_pDoc = nullptr;
        return bOk;
    });
}
