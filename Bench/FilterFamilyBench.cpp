// How soon a change in each dialog of the filter family shows in its preview of a 24 MP layer: the member's algorithm
// with the record the member's own record function makes from its controls runs as the dialog's preview on the
// algorithm worker with eight helpers, the main thread delivering the worker's messages as the window does. Timed
// from the change (Preview) to the first preview pixels (the first progress message, which the strip algorithms post
// once their first strip's rows are written) and to the full preview, beside the algorithm alone on the same layer
// in the same run. Goals: first pixels under 100 ms for the members whose algorithm writes by strips, and the full
// preview within 1.2 times the algorithm alone.
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/PreviewTiming.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Dialogs/Filters/AddNoiseDialog.h"
#include "Src/Dialogs/Filters/AntiShakeBlurDlg.h"
#include "Src/Dialogs/Filters/BrightnessContrastDlg.h"
#include "Src/Dialogs/Filters/ColorMixerDlg.h"
#include "Src/Dialogs/Filters/DefogDlg.h"
#include "Src/Dialogs/Filters/DescreenDlg.h"
#include "Src/Dialogs/Filters/FilmFilter.h"
#include "Src/Dialogs/Filters/NRDlg.h"
#include "Src/Dialogs/Filters/PurpleFringeDlg.h"
#include "Src/Dialogs/Filters/SketchDlg.h"
#include "Src/Dialogs/Filters/SkinCleanDlg.h"
#include "Src/Dialogs/Filters/ThresholdDlg.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int WIDTH = 6000; // 24 MP
constexpr int HEIGHT = 4000;
constexpr int HELPERS = 8;
constexpr int RUNS = 3;
constexpr double WHOLE_GOAL = 1.2;

// A member's preview as the dialog starts it: the algorithm with a copy of the record.
template <class ALG>
class CMemberPreview : public CAlgorithmDialog
{
public:
    using RECORD = typename ALG::_PARAM_;
    CMemberPreview(CHalvicImage16* pSrc, CHalvicImage16* pDst, const RECORD& record)
        : m_pSrc(pSrc), m_pDst(pDst), m_Record(record)
    {
    }
    void OnPreview() override
    {
        m_JobRecord = m_Record;
        if (!StartJob(CAlgorithmJob(m_Algorithm, m_JobRecord), m_pSrc, m_pDst, 0))
            std::printf("the preview could not start\n");
    }

private:
    ALG m_Algorithm;
    CHalvicImage16* m_pSrc;
    CHalvicImage16* m_pDst;
    RECORD m_Record;
    RECORD m_JobRecord;
};

struct RESULT
{
    std::string szName;
    double dFirst;
    double dWhole;
    double dAlone;
};

template <class ALG>
RESULT Measure(CRenderCore& core, const char* pszName, CHalvicImage16& src, CHalvicImage16& dst,
               const typename ALG::_PARAM_& record)
{
    PreviewTiming::CTimedDialog<CMemberPreview<ALG>> dlg(&src, &dst, record);
    RESULT result{pszName, -1, -1, -1};
    if (!dlg.CSprite::Create(nullptr, &core, /*nID=*/1, wxRect(0, 0, 10, 10), /*nZOrder=*/1))
        return result;
    std::vector<PreviewTiming::LATENCY> rgRuns;
    for (int i = 0; i < RUNS; ++i)
        rgRuns.push_back(PreviewTiming::TimeChange(core, dlg, [&] { dlg.Preview(); }));
    // The algorithm alone: the same record on the same layer, called directly.
    result.dAlone = BenchReport::TimeMs(
        [&] {
            ALG algorithm;
            typename ALG::_PARAM_ copy = record;
            algorithm.m_pSrcImage = &src;
            algorithm.m_pDstImage = &dst;
            algorithm.m_pParam = &copy;
            algorithm.DoAlgorithm();
        },
        RUNS);
    char szLabel[160];
    std::snprintf(szLabel, sizeof(szLabel), "%s 24MP: change -> first preview pixels", pszName);
    PreviewTiming::Report(szLabel, rgRuns, result.dAlone, "algorithm alone");
    std::sort(rgRuns.begin(), rgRuns.end(), [](auto& a, auto& b) { return a.dFirst < b.dFirst; });
    result.dFirst = rgRuns[rgRuns.size() / 2].dFirst;
    result.dWhole = PreviewTiming::MedianWhole(rgRuns);
    dlg.Free(true);
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    InitImageCore();
    std::unique_ptr<CHalvicImage16> pSrc = SyntheticPhoto::Make16(WIDTH, HEIGHT, /*nSeed=*/11);
    CHalvicImage16 dst;
    if (!pSrc || !dst.Create(WIDTH, HEIGHT))
    {
        std::printf("the photo could not be made\n");
        return 1;
    }
    CRenderCore core;
    CAlgorithmThread worker(&core, HELPERS);
    if (!worker.Start())
    {
        std::printf("the worker could not start\n");
        return 1;
    }
    g_AThread = &worker;
    std::printf("helper threads %d\n", worker.HelperCount());

    CColorMixer::_PARAM_ mixer;
    mixer.Reset();
    SetMixerRow(mixer, 0, 90, 10, 0, 0);
    FILM_VALUES film;
    film.dExposure = 0.3;
    film.dDynamics = -20;
    film.dTemperature = 500;
    film.dColorContrast = 10;
    film.dSharpness = 10;
    SKIN_VALUES skin;
    skin.skin = DefaultSkinColour();
    ADD_NOISE_VALUES noise;
    noise.nFading = 30;
    noise.nDarkCorner = 40;
    CAntiShakeBlur shake;

    std::vector<RESULT> rg;
    const std::string szOnly = argc > 1 ? argv[1] : "";
    const auto wanted = [&](const char* pszName) { return szOnly.empty() || szOnly == pszName; };
    if (wanted("BrightnessContrast"))
        rg.push_back(Measure<CBrightnessContrast>(core, "BrightnessContrast", *pSrc, dst,
                                                  MakeBrightnessContrastRecord(20, 10)));
    if (wanted("ColorMixer"))
        rg.push_back(Measure<CColorMixer>(core, "ColorMixer", *pSrc, dst, mixer));
    if (wanted("Film"))
        rg.push_back(Measure<CAFilmAdjust>(core, "Film", *pSrc, dst, MakeFilmRecord(film)));
    if (wanted("NoiseReduction"))
        rg.push_back(Measure<CNoiseReductionNLM>(core, "NoiseReduction", *pSrc, dst,
                                                 MakeNoiseReductionRecord(30, CNRDlg::MODE_LUMA, true)));
    if (wanted("SkinClean"))
        rg.push_back(Measure<CSkinClean>(core, "SkinClean", *pSrc, dst, MakeSkinCleanRecord(skin)));
    if (wanted("Threshold"))
        rg.push_back(Measure<CThreshold>(core, "Threshold", *pSrc, dst, MakeThresholdRecord(1, 30, 10, 5)));
    if (wanted("Descreen"))
        rg.push_back(Measure<CDescreen>(core, "Descreen", *pSrc, dst, MakeDescreenRecord(1, 1)));
    if (wanted("Sketch"))
        rg.push_back(Measure<CSketchSim>(core, "Sketch", *pSrc, dst, MakeSketchRecord(75, 2, 0)));
    if (wanted("Defog"))
        rg.push_back(Measure<CDefog>(core, "Defog", *pSrc, dst, MakeDefogRecord(50)));
    if (wanted("AntiShake"))
        rg.push_back(Measure<CAntiShakeBlur>(core, "AntiShake", *pSrc, dst, shake.m_Param));
    if (wanted("PurpleFringe"))
        rg.push_back(Measure<CPurpleFringe>(core, "PurpleFringe", *pSrc, dst,
                                            MakePurpleFringeRecord(0, 0, 0, DefaultFringeColour())));
    if (wanted("AddNoise"))
        rg.push_back(Measure<CAddSomething>(core, "AddNoise", *pSrc, dst, MakeAddNoiseRecord(noise)));

    std::printf("\n%-20s %12s %12s %12s %8s\n", "member", "first (ms)", "full (ms)", "alone (ms)", "full/alone");
    for (const RESULT& r : rg)
        std::printf("%-20s %12.1f %12.1f %12.1f %8.2f %s\n", r.szName.c_str(), r.dFirst, r.dWhole, r.dAlone,
                    r.dAlone > 0 ? r.dWhole / r.dAlone : 0.0,
                    r.dAlone > 0 && r.dWhole <= WHOLE_GOAL * r.dAlone ? "" : "(over 1.2x)");

    worker.WaitWhileBusy();
    worker.SetCallSprite(nullptr);
    worker.Stop();
    return 0;
}
