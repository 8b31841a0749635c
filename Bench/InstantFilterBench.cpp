// The instant filter's listing: a scheme folder of 20 two- and three-step schemes (Gaussian blur, brightness and
// contrast, a flip, a turn) listed as the dialog lists it - the 200-pixel copy of a 24 MP layer, the folder read and
// sorted, every scheme's thumbnail - beside the scheme runner alone on one 200-pixel copy, 20 times, in the same run.
// Goals: the listing under 1 s and within 1.3 times the runner alone.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Adjust/BrightnessContrast.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Src/Dialogs/Filters/InstantFilterDlg.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000; // 24 MP
constexpr int SCHEMES = 20;
constexpr uint16_t FLIP_STEP = 4;
constexpr uint16_t TURN_RIGHT_STEP = 2;
constexpr uint16_t BRIGHTNESS_STEP = 18;
constexpr uint16_t GAUSS_BLUR_STEP = 27;

// One stored record: L (= P + 6), step id, P, the bytes.
void Record(std::ofstream& out, uint16_t nStep, const void* pBytes, int32_t nBytes)
{
    const uint32_t nL = uint32_t(nBytes) + SCHEME_RECORD_HEAD;
    out.write(reinterpret_cast<const char*>(&nL), 4);
    out.write(reinterpret_cast<const char*>(&nStep), 2);
    out.write(reinterpret_cast<const char*>(&nBytes), 4);
    out.write(static_cast<const char*>(pBytes), nBytes);
}

// Scheme i: a blur of its own sigma and a brightness change, and every other one a flip or a turn as third step.
bool WriteSchemes(const std::string& szFolder)
{
    for (int i = 0; i < SCHEMES; ++i)
    {
        std::ofstream out(szFolder + "/scheme" + std::to_string(i) + ".ovscm", std::ios::binary);
        const double dSigma = 0.8 + 0.2 * i;
        Record(out, GAUSS_BLUR_STEP, &dSigma, sizeof(dSigma));
        const CBrightnessContrast::_PARAM_ brightness;
        Record(out, BRIGHTNESS_STEP, &brightness, sizeof(brightness));
        if (i % 2 == 1)
            Record(out, i % 4 == 1 ? FLIP_STEP : TURN_RIGHT_STEP, nullptr, 0);
        if (!out)
            return false;
    }
    return true;
}

int Run()
{
    const fs::path root = fs::temp_directory_path() / ("trevix-instantfilterbench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    struct CLEANUP
    {
        fs::path p;
        ~CLEANUP() { fs::remove_all(p); }
    } cleanup{root};
    if (!WriteSchemes(root.string()))
    {
        std::fprintf(stderr, "InstantFilterBench: the schemes could not be written\n");
        return 1;
    }
    const auto pLayer = SyntheticPhoto::Make16(WIDTH, HEIGHT, /*nSeed=*/23);
    if (!pLayer)
        return 1;
    const std::wstring szRoot = root.wstring() + L"/";

    // The listing as the dialog makes it.
    int nThumbs = 0;
    const double dListing = BenchReport::TimeMs([&] {
        CHalvicImage16 source;
        std::vector<std::unique_ptr<CAutoSchemeSteps>> rgpEntries;
        nThumbs = 0;
        if (!MakeSchemeThumbSource(*pLayer, &source) || !ReadSchemeEntries(szRoot, {szRoot}, rgpEntries))
            return;
        for (const auto& pEntry : rgpEntries)
        {
            CHalvicImage8 thumb;
            if (!pEntry->m_bFolder && RunSchemeThumb(source, *pEntry, &thumb))
                ++nThumbs;
        }
    });
    std::printf("listing check: %d of %d thumbnails made\n", nThumbs, SCHEMES);

    // The runner alone: the same schemes on one 200-pixel copy made beforehand.
    CHalvicImage16 source;
    std::vector<std::unique_ptr<CAutoSchemeSteps>> rgpSchemes;
    if (!MakeSchemeThumbSource(*pLayer, &source) || !ReadSchemeEntries(szRoot, {szRoot}, rgpSchemes))
        return 1;
    const double dRunner = BenchReport::TimeMs([&] {
        for (const auto& pScheme : rgpSchemes)
        {
            CAutomationScheme runner;
            CHalvicImage16 result;
            runner.m_pSrcImage = &source;
            runner.m_pDstImage = &result;
            runner.m_pParam = pScheme.get();
            runner.m_bSkipImageSize = 1;
            runner.DoAlgorithm();
        }
    });
    // The part of the listing that is not the runner's: the 200-pixel copy of the layer.
    const double dSource = BenchReport::TimeMs([&] {
        CHalvicImage16 copy;
        MakeSchemeThumbSource(*pLayer, &copy);
    });
    std::printf("listing part: the 200-pixel copy of the 24MP layer %.2f ms\n", dSource);
    BenchReport::PrintPair("instant filter listing 20 schemes from 24MP vs runner x20 on 200px", dListing, dRunner,
                           "runner");
    BenchReport::PrintGoal("the listing under 1 s", dListing < 1000);
    BenchReport::PrintGoal("the listing within 1.3x the runner alone", dListing <= 1.3 * dRunner);
    return nThumbs == SCHEMES ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [] { return Run(); });
}
