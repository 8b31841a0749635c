// The scheme runner's overhead on a 24 MP 16-bit photo: a scheme of Gaussian blur radius 2 then 5 replayed by
// CAutomationScheme against the same two CGaussBlur runs called directly (goal: under 3 % more), and against
// libvips gaussblur twice and ImageMagick -gaussian-blur twice on the same input in the same run (goals: faster than
// ImageMagick, within 1.2x of libvips). Ours runs on the helper pool; libvips and ImageMagick on their own threads.
// Every side allocates its results inside the timing, as a caller that keeps nothing between photos would. Each
// peer's mean colour difference to our result is printed first, so it is plain that both did comparable work (the
// blurs differ in their kernels' reach and precision, not in what they do).
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000; // 24 MP
constexpr int REPEATS = 5;
constexpr double FIRST_RADIUS = 2.0;
constexpr double SECOND_RADIUS = 5.0;
constexpr int GAUSS_BLUR_STEP = 27;


std::shared_ptr<AUTO_STEP> BlurStep(double dRadius)
{
    auto pStep = std::make_shared<AUTO_STEP>();
    pStep->nStepID = GAUSS_BLUR_STEP;
    pStep->nLength = sizeof(dRadius);
    std::memcpy(pStep->rgParam, &dRadius, sizeof(dRadius));
    return pStep;
}

int Run()
{
    const auto pPhoto = SyntheticPhoto::Make16(WIDTH, HEIGHT, /*nSeed=*/7);
    if (!pPhoto)
        return 1;
    CAutoSchemeSteps scheme;
    scheme.m_rgSteps = {BlurStep(FIRST_RADIUS), BlurStep(SECOND_RADIUS)};

    // Ours through the runner, and the same two blurs called directly.
    CHalvicImage16 replayed;
    auto fnScheme = [&] {
        CAutomationScheme runner;
        runner.m_pSrcImage = pPhoto.get();
        runner.m_pDstImage = &replayed;
        runner.m_pParam = &scheme;
        return runner.DoAlgorithm();
    };
    CHalvicImage16 direct;
    auto fnDirect = [&] {
        CHalvicImage16 first, second;
        CGaussBlur blur;
        const bool bOk = blur.GaussBlur(pPhoto.get(), &first, FIRST_RADIUS) &&
                         blur.GaussBlur(&first, &second, SECOND_RADIUS);
        benchmark::DoNotOptimize(second.m_pBits);
        return bOk;
    };
    CHalvicImage16 check;
    {
        CGaussBlur blur;
        CHalvicImage16 first;
        if (!fnScheme() || !blur.GaussBlur(pPhoto.get(), &first, FIRST_RADIUS) ||
            !blur.GaussBlur(&first, &check, SECOND_RADIUS))
        {
            std::fprintf(stderr, "SchemeBench: a blur failed\n");
            return 1;
        }
    }
    const bool bSame = replayed.m_nbyteSize == check.m_nbyteSize &&
                       std::memcmp(replayed.m_pBits, check.m_pBits, check.m_nbyteSize) == 0;
    std::printf("scheme blur 2 + 5 check: the replayed result is %s the direct one\n",
                bSame ? "identical to" : "DIFFERENT from");

    // The two sides take turns, so a busy moment of the machine does not fall on one side only.
    double dScheme = -1, dDirect = -1;
    for (int i = 0; i < REPEATS; ++i)
    {
        const double dSchemeOnce =
            BenchReport::TimeMs([&] { fnScheme(); benchmark::DoNotOptimize(replayed.m_pBits); }, 1);
        const double dDirectOnce = BenchReport::TimeMs([&] { fnDirect(); }, 1);
        dScheme = dScheme < 0 ? dSchemeOnce : std::min(dScheme, dSchemeOnce);
        dDirect = dDirect < 0 ? dDirectOnce : std::min(dDirect, dDirectOnce);
    }
    BenchReport::PrintPair("scheme blur 2 + 5 24MP vs direct CGaussBlur", dScheme, dDirect, "direct");
    std::printf("scheme runner overhead %.1f %% (goal below 3 %%)\n", (dScheme / dDirect - 1) * 100);

    double dVips = -1;
#ifdef TREVIX_HAVE_VIPS
    auto fnVips = [&](ImagePeers::SAMPLES* pOut) {
        return ImagePeers::VipsRun16(
            *pPhoto,
            [](VipsImage* pIn) -> VipsImage* {
                VipsImage* pFirst = nullptr;
                VipsImage* pSecond = nullptr;
                if (vips_gaussblur(pIn, &pFirst, FIRST_RADIUS, nullptr) != 0)
                    return nullptr;
                const int nResult = vips_gaussblur(pFirst, &pSecond, SECOND_RADIUS, nullptr);
                g_object_unref(pFirst);
                return nResult == 0 ? pSecond : nullptr;
            },
            pPhoto->m_nbyteSize, pOut);
    };
    ImagePeers::SAMPLES vipsResult;
    if (fnVips(&vipsResult))
    {
        std::printf("scheme blur 2 + 5: mean colour difference to vips gaussblur twice %.0f of 65535\n",
                    ImagePeers::MeanColourDifference(replayed, vipsResult));
        dVips = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(fnVips(nullptr)); }, REPEATS);
    }
#endif
    BenchReport::PrintPair("scheme blur 2 + 5 24MP vs vips gaussblur x2", dScheme, dVips, "vips");
    if (dVips > 0)
        std::printf("ratio to libvips %.2f (goal at most 1.2)\n", dScheme / dVips);

    double dMagick = -1;
#ifdef TREVIX_HAVE_MAGICK
    Image* pMagickPhoto = ImagePeers::MagickImageOf(*pPhoto);
    auto fnMagick = [&](ImagePeers::SAMPLES* pOut) {
        ExceptionInfo* pException = AcquireExceptionInfo();
        Image* pFirst = GaussianBlurImage(pMagickPhoto, 0.0, FIRST_RADIUS, pException);
        Image* pSecond = pFirst != nullptr ? GaussianBlurImage(pFirst, 0.0, SECOND_RADIUS, pException) : nullptr;
        bool bOk = pSecond != nullptr;
        if (bOk && pOut != nullptr)
            bOk = ImagePeers::MagickSamples(pSecond, pOut);
        if (pSecond != nullptr)
            DestroyImage(pSecond);
        if (pFirst != nullptr)
            DestroyImage(pFirst);
        DestroyExceptionInfo(pException);
        return bOk;
    };
    ImagePeers::SAMPLES magickResult;
    if (pMagickPhoto != nullptr && fnMagick(&magickResult))
    {
        std::printf("scheme blur 2 + 5: mean colour difference to imagemagick -gaussian-blur twice %.0f of 65535\n",
                    ImagePeers::MeanColourDifference(replayed, magickResult));
        // Its full two-dimensional kernels take seconds here: one warm-up and one timed run.
        dMagick = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(fnMagick(nullptr)); }, 1);
    }
    if (pMagickPhoto != nullptr)
        DestroyImage(pMagickPhoto);
#endif
    BenchReport::PrintPair("scheme blur 2 + 5 24MP vs imagemagick -gaussian-blur x2", dScheme, dMagick, "imagemagick");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
