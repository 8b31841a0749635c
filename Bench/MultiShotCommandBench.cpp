// The album's multi-shot commands beside their engines, in one run:
//   - noise reduction of five 24 MP JPEG shots of one scene (moved by whole pixels, seeded noise of sigma 6) from
//     the command to the document handed to the new page (copied as the main window copies it): the collection with
//     its thumbnails and same-photo tests, each alignment behind the progress box on the algorithm worker, the merge;
//     beside the engine alone on the same files: each shot decoded once, the shake map of every shot but the
//     reference, the sums and the 16-bit mean;
//   - a slider move in the HDR dialog on three 12 MP exposures (-1, 0 and +1 EV of one scene) through to the after
//     view drawn again, beside CHDRMerge alone on the same record and enfuse (Debian's exposure fusion) blending the
//     same aligned shots, whose time and result (mean and spread of the grey levels) are printed beside ours.
// The dialog runs on the tests' headless window core; everything of ours on the helper pool.
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/DialogBenchMain.h"
#include "Bench/Common/DialogBenchRig.h"
#include "Bench/Common/PreviewTiming.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Geometry/ShakeMap.h"
#include "Src/Dialogs/Album/HDRDialog.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Src/Trevix/Album/Merge/MultiShotMerge.h"
#include "Src/Trevix/Album/Merge/MultiShotSums.h"
#include "Tests/Support/SpriteHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int HELPERS = 8;
// Noise reduction.
constexpr int NR_WIDTH = 6000, NR_HEIGHT = 4000; // 24 MP
constexpr int NR_SHOTS = 5;
constexpr int NR_MARGIN = 8;
constexpr double NR_SIGMA = 6;
const int NR_SHIFTS[NR_SHOTS][2] = {{3, -2}, {-1, 4}, {0, 0}, {2, 1}, {-5, -3}};
constexpr int JPEG_QUALITY = 92;
constexpr double TEXTURE_AMPLITUDE = 25; // levels, of each scale of the scene's detail
constexpr double NR_GOAL_RATIO = 1.1;
// HDR.
constexpr int HDR_WIDTH = 4000, HDR_HEIGHT = 3000; // 12 MP
const int HDR_SCALE[3] = {2, 4, 8};                // levels x / 4: -1, 0 and +1 EV
const int SHADOW_VALUES[2] = {45, 25};
constexpr int RUNS = 6;
constexpr double HDR_GOAL_RATIO = 1.2;
constexpr double HDR_GOAL_MS = 1000;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A photo of the scene with detail at several scales, NR_MARGIN larger on every side than the shots cut from it.
std::unique_ptr<CHalvicImage8> Scene(int nWidth, int nHeight, uint32_t nSeed)
{
    return SyntheticPhoto::MakeTextured8(nWidth, nHeight, nSeed, nSeed + 1, TEXTURE_AMPLITUDE);
}

// The shot whose pixel (X, Y) shows the scene at (X + margin - dx, Y + margin - dy), levels scaled by nScale / 4.
bool Cut(const CHalvicImage8& scene, int nWidth, int nHeight, int dx, int dy, int nScale, CHalvicImage8& out)
{
    if (!out.Create(nWidth, nHeight))
        return false;
    for (int y = 0; y < nHeight; y++)
    {
        const CPixel8* pFrom = scene.GetBuffer(NR_MARGIN - dx, y + NR_MARGIN - dy);
        CPixel8* pTo = out.GetBuffer(0, y);
        for (int x = 0; x < nWidth; x++)
        {
            CPixel8 p = pFrom[x];
            p.r = static_cast<uint8_t>(std::min(255, p.r * nScale / 4));
            p.g = static_cast<uint8_t>(std::min(255, p.g * nScale / 4));
            p.b = static_cast<uint8_t>(std::min(255, p.b * nScale / 4));
            pTo[x] = p;
        }
    }
    return true;
}

// The command's window: the real loaders and same-photo test, each alignment behind the progress box on the
// harness (its modal loop waits for the worker), and the result copied as the main window copies it.
class CBenchHost : public CMultiShotHost
{
public:
    explicit CBenchHost(CSpriteHarness& h) : m_h(h) {}
    std::vector<MULTI_SHOT> SelectedShots() override { return rgShots; }
    int ShowMessage(const char* pszKey, const std::wstring&, int, int) override
    {
        if (std::string(pszKey) != "Sharpensuggest")
            std::printf("  message %s\n", pszKey);
        return 5100;
    }
    bool RunAlignment(CShakeMap& map, const std::wstring& szTitle) override
    {
        m_h.ExpectModal(CModalScript().Do("align", [](CSpriteHarness&, CPopupSprite&) {
            g_AThread.load()->WaitWhileBusy();
        }));
        auto* pParam = static_cast<CShakeMap::_PARAM_*>(map.m_pParam);
        return ProgressBox({map, *pParam}, szTitle.c_str(), nullptr);
    }
    bool OpenResult(const std::wstring&, const COVDoc& doc) override
    {
        return result.DuplicateFrom(&doc.GetLayer(0)->m_Bmp);
    }

    std::vector<MULTI_SHOT> rgShots;
    CHalvicImage16 result;

private:
    CSpriteHarness& m_h;
};

// The engine alone on the same files: decode, align onto the middle shot, sum, mean.
bool EngineAlone(const std::vector<std::string>& rgFiles, CHalvicImage16& out)
{
    std::vector<CHalvicImage8> rgImages(rgFiles.size());
    for (size_t i = 0; i < rgFiles.size(); i++)
        if (!CImageCodec::LoadImagePreview(fs::path(rgFiles[i]).wstring().c_str(), &rgImages[i]))
            return false;
    const size_t nRef = CMultiShotMerge::ReferenceIndex(rgFiles.size());
    CShakeMap shakeMap;
    CShakeMap::SHAKE_MAP_PARAM param;
    param.pRef = &rgImages[nRef];
    shakeMap.m_pParam = &param;
    std::vector<SHAKE_MAP> rgMaps(rgFiles.size());
    for (size_t i = 0; i < rgFiles.size(); i++)
    {
        if (i == nRef)
            continue;
        param.pImage = &rgImages[i];
        if (!shakeMap.DoAlgorithm())
            return false;
        rgMaps[i] = shakeMap.m_map.m_Result;
    }
    CMultiShotSums sums;
    if (!sums.Create(rgImages[0].m_nWidth, rgImages[0].m_nHeight))
        return false;
    for (size_t i = 0; i < rgImages.size(); i++)
        if (!CMultiShotMerge::MergePhotoToResult(sums, rgImages[i], rgMaps[i]))
            return false;
    return sums.Average16(&out);
}

int LargestDifference(const CHalvicImage16& a, const CHalvicImage16& b)
{
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight)
        return -1;
    int nWorst = 0;
    for (uint32_t i = 0; i < a.m_nTotalPixel; i++)
        nWorst = std::max({nWorst, std::abs(a.m_pBits[i].r - b.m_pBits[i].r) / 257,
                           std::abs(a.m_pBits[i].g - b.m_pBits[i].g) / 257,
                           std::abs(a.m_pBits[i].b - b.m_pBits[i].b) / 257});
    return nWorst;
}

bool NoiseReductionCase(CSpriteHarness& h, const std::string& szFolder)
{
    std::printf("noise reduction: %d JPEG shots of %dx%d, whole shifts, sigma %.0f\n", NR_SHOTS, NR_WIDTH, NR_HEIGHT,
                NR_SIGMA);
    auto pScene = Scene(NR_WIDTH + 2 * NR_MARGIN, NR_HEIGHT + 2 * NR_MARGIN, 41);
    if (!pScene)
        return false;
    CBenchHost host(h);
    std::vector<std::string> rgFiles;
    for (int i = 0; i < NR_SHOTS; i++)
    {
        CHalvicImage8 shot;
        if (!Cut(*pScene, NR_WIDTH, NR_HEIGHT, NR_SHIFTS[i][0], NR_SHIFTS[i][1], 4, shot))
            return false;
        SyntheticPhoto::AddGaussianNoise(shot, NR_SIGMA, 70 + i);
        const std::string szName = "shot" + std::to_string(i + 1);
        rgFiles.push_back(szFolder + "/" + szName + ".jpg");
        if (!CImageCodec().SaveJpegFile(fs::path(rgFiles.back()).wstring().c_str(), &shot, JPEG_QUALITY, 72))
            return false;
        host.rgShots.push_back(MULTI_SHOT{fs::path(rgFiles.back()).wstring(), fs::path(szName).wstring(), 1});
    }
    pScene.reset();

    bool bCommand = false;
    const double dCommandMs = BenchReport::TimeMs([&] { bCommand = CMultiShotMerge(host).RunNoiseReduction(); }, 1);
    CHalvicImage16 alone;
    bool bAlone = false;
    const double dAloneMs = BenchReport::TimeMs([&] { bAlone = EngineAlone(rgFiles, alone); }, 1);
    if (!bCommand || !bAlone)
    {
        std::printf("  the command or the engine failed\n");
        return false;
    }
    BenchReport::PrintPair("noise reduction 5 x 24MP, command to new page", dCommandMs, dAloneMs,
                           "alignment and merge alone");
    std::printf("    largest difference between the two results: %d levels\n", LargestDifference(host.result, alone));
    BenchReport::PrintGoal("command within 1.1x of the engine alone", dCommandMs <= NR_GOAL_RATIO * dAloneMs);
    return true;
}

// Mean and spread of the grey levels (8-bit scale) of a picture.
void GreyStats(const CHalvicImage8& img, double* pMean, double* pSpread)
{
    double dSum = 0, dSquares = 0;
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
    {
        const CPixel8& p = img.m_pBits[i];
        const double g = (3.0 * p.r + 6.0 * p.g + p.b) / 10.0;
        dSum += g;
        dSquares += g * g;
    }
    const double n = img.m_nTotalPixel;
    *pMean = dSum / n;
    *pSpread = std::sqrt(std::max(0.0, dSquares / n - *pMean * *pMean));
}

// enfuse on the three shots written as PNG; its time (-1 when it is not installed or failed) and its result.
double TimeEnfuse(const std::string& szFolder, const std::vector<std::string>& rgInputs, CHalvicImage8* pResult)
{
    const char* pszExe = "/usr/bin/enfuse";
    if (access(pszExe, X_OK) != 0)
        return -1;
    const std::string szOut = szFolder + "/enfused.tif";
    std::vector<std::string> rgArgs = {"enfuse", "--verbose=0", "-o", szOut};
    rgArgs.insert(rgArgs.end(), rgInputs.begin(), rgInputs.end());
    bool bOk = false;
    const double dMs = BenchReport::TimeMs([&] { bOk = BenchProcess::Run(pszExe, rgArgs); }, 1);
    if (!bOk || !CImageCodec::LoadImagePreview(fs::path(szOut).wstring().c_str(), pResult))
        return -1;
    return dMs;
}

bool HDRCase(CSpriteHarness& h, const std::string& szFolder)
{
    std::printf("HDR: three exposures of %dx%d at -1, 0 and +1 EV, aligned\n", HDR_WIDTH, HDR_HEIGHT);
    auto pScene = Scene(HDR_WIDTH + 2 * NR_MARGIN, HDR_HEIGHT + 2 * NR_MARGIN, 43);
    if (!pScene)
        return false;
    std::vector<std::shared_ptr<CHalvicImage8>> rgShots;
    std::vector<std::string> rgPng;
    for (int i = 0; i < 3; i++)
    {
        auto pShot = std::make_shared<CHalvicImage8>();
        if (!Cut(*pScene, HDR_WIDTH, HDR_HEIGHT, 0, 0, HDR_SCALE[i], *pShot))
            return false;
        rgShots.push_back(pShot);
        rgPng.push_back(szFolder + "/exposure" + std::to_string(i) + ".png");
        if (!pShot->SaveToFile(fs::path(rgPng.back()).wstring().c_str(), false))
            return false;
    }
    pScene.reset();

    PreviewTiming::CTimedDialog<CHDRDialog> dlg;
    dlg.SetPreviewLoader([&](const std::wstring& szPath, CHalvicImage8* pImage) {
        return pImage->DuplicateFrom(rgShots[static_cast<size_t>(szPath.back() - L'0')].get());
    });
    const uint8_t rgGreys[3] = {60, 120, 200};
    for (int i = 0; i < 3; i++)
        if (!dlg.AddPhoto(L"/exposure" + std::to_wstring(i), L"exposure", rgGreys[i], SHAKE_MAP()))
            return false;
    if (!dlg.Create(CHDRDialog::LAYOUT_NAME, wxRect()))
        return false;
    bool bOk = true;
    CModalScript script;
    script.Do("time", [&](CSpriteHarness&, CPopupSprite&) {
        PreviewTiming::DeliverUntil(h, [&] { return dlg.m_tEnd != Clock::time_point(); });
        CSliderSprite* pShadow = dlg.GetSlider(CHDRDialog::IDC_SHADOW);
        std::vector<double> rgMs;
        std::vector<PreviewTiming::LATENCY> rgRuns;
        for (int i = 0; i < RUNS; i++)
        {
            const Clock::time_point t0 = Clock::now();
            const PreviewTiming::LATENCY latency = PreviewTiming::TimeChange(h, dlg, [&] {
                pShadow->SetValue(SHADOW_VALUES[i % 2], /*bNotify=*/true);
                h.DeliverPendingMessages();
            });
            std::unique_ptr<CHalvicImage8> pFrame = h.RenderFrame();
            benchmark::DoNotOptimize(pFrame.get());
            rgRuns.push_back(latency);
            rgMs.push_back(MsSince(t0));
        }
        std::sort(rgMs.begin(), rgMs.end());
        const double dOurs = rgMs[rgMs.size() / 2];

        // The merge alone on the dialog's record and input.
        CHDRMerge merge;
        CHDRMerge::_PARAM_ param = dlg.GetParam();
        CHalvicImage16 input, output;
        input.DuplicateFrom(&dlg.GetInputCopy());
        merge.m_pSrcImage = &input;
        merge.m_pDstImage = &output;
        merge.m_pParam = &param;
        const double dAlone = BenchReport::TimeMs([&] { bOk = merge.DoAlgorithm() && bOk; }, 3);

        CHalvicImage8 enfused;
        const double dEnfuse = TimeEnfuse(szFolder, rgPng, &enfused);
        BenchReport::PrintPair("HDR dialog 3 x 12MP, shadow slider -> after view drawn", dOurs, dAlone,
                               "CHDRMerge alone");
        PreviewTiming::Report("HDR dialog 3 x 12MP, shadow slider", rgRuns, dEnfuse, "enfuse");
        CHalvicImage8 ours8;
        double dMean = 0, dSpread = 0;
        if (dlg.GetOutput() && dlg.GetOutput()->To8Bit(&ours8, 1))
        {
            GreyStats(ours8, &dMean, &dSpread);
            std::printf("    ours: grey mean %.1f, spread %.1f\n", dMean, dSpread);
        }
        if (dEnfuse >= 0)
        {
            GreyStats(enfused, &dMean, &dSpread);
            std::printf("    enfuse %.1f ms: grey mean %.1f, spread %.1f\n", dEnfuse, dMean, dSpread);
        }
        else
            std::printf("    enfuse: peer missing\n");
        BenchReport::PrintGoal("preview within 1.2x of CHDRMerge alone", dOurs <= HDR_GOAL_RATIO * dAlone);
        BenchReport::PrintGoal("preview under 1 s", dOurs < HDR_GOAL_MS);
        dlg.OnCancel();
    });
    h.RunModal(dlg, std::move(script));
    return bOk;
}
} // namespace

int main(int argc, char** argv)
{
    return DialogBenchMain::Run(argc, argv, {HELPERS}, [](CDialogBenchRig& rig) {
        char szTemplate[] = "/tmp/trevix-multishot-bench-XXXXXX";
        const char* pszFolder = mkdtemp(szTemplate);
        if (!pszFolder)
            return false;
        const bool bOk = NoiseReductionCase(rig.Window(), pszFolder) && HDRCase(rig.Window(), pszFolder);
        std::error_code ec;
        fs::remove_all(pszFolder, ec);
        return bOk;
    });
}
