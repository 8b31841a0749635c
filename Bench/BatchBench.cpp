// The batch road on many photos: 50 camera JPEGs of 12 MP (with EXIF) loaded, run through a scheme and written as JPEG
// at quality 90 with all their metadata, by the batch runner on the worker and its helper pool, against ImageMagick's
// mogrify with the same operations and quality over the same files in the same run. Two schemes: one Gaussian blur
// (sigma 1.5; also against a libvips loop of gaussblur + jpegsave), and a bicubic resize to 2000 pixels wide followed
// by unsharp masking (sigma 1, amount 1: our sharpen with the identity response at amount 50, mogrify's -unsharp
// 0x1+1+0). Goal: our wall time below the peers'. Each side writes into its own folder; one output of each peer is
// compared with ours first, so it is plain that they did the same work.
#include "Bench/Common/BenchProcess.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/PeerSession.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Filters/Detail/Sharpen.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Src/Batch/BatchRunner.h"
#include "Tests/Common/BatchTestHost.h"
#include "Tests/Common/ExifThumbJpeg.h"

#ifdef TREVIX_HAVE_VIPS
#include <vips/vips.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

constexpr int WIDTH = 4000;
constexpr int HEIGHT = 3000; // 12 MP
constexpr int FILES = 50;
constexpr double BLUR_SIGMA = 1.5;
constexpr int QUALITY = 90;
constexpr int GAUSS_BLUR_STEP = 27;
constexpr const char* MOGRIFY = "/usr/bin/mogrify";
// The resize-and-sharpen scheme: image size (step 12) to this width, bicubic; sharpen (step 25) with this radius and
// the amount that applies the response table unscaled.
constexpr uint16_t IMAGE_SIZE_STEP = 12;
constexpr uint16_t SHARPEN_STEP = 25;
constexpr uint32_t RESIZED_WIDTH = 2000;
constexpr double SHARPEN_RADIUS = 1.0;
constexpr int SHARPEN_UNSCALED = 50;

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string SourceName(int i)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "photo%02d.jpg", i);
    return sz;
}

// The 50 sources: one synthetic 12 MP photo with an EXIF block, written under 50 names.
bool WriteSources(const std::string& szFolder)
{
    const auto pPhoto = SyntheticPhoto::Make16(WIDTH, HEIGHT, /*nSeed=*/11);
    CHalvicImage8 photo8;
    if (!pPhoto || !pPhoto->To8Bit(&photo8, COLOR_SPACE_SRGB))
        return false;
    CHalvicImage8 thumb;
    if (!thumb.Create(160, 120))
        return false;
    const std::vector<uint8_t> rgJpeg = ExifThumbJpeg::WithThumbnail(ExifThumbJpeg::Encode(photo8, 95),
                                                                     ExifThumbJpeg::Encode(thumb, 80), 28);
    if (rgJpeg.empty())
        return false;
    for (int i = 0; i < FILES; ++i)
    {
        std::ofstream out(szFolder + "/" + SourceName(i), std::ios::binary);
        out.write(reinterpret_cast<const char*>(rgJpeg.data()), static_cast<std::streamsize>(rgJpeg.size()));
        if (!out)
            return false;
    }
    return true;
}

// Mean absolute difference of two JPEG files' pixels (0..255 per component), -1 when either cannot be read.
double MeanDifference(const std::string& a, const std::string& b)
{
    CHalvicImage8 imgA, imgB;
    if (!imgA.LoadFile(std::wstring(a.begin(), a.end()).c_str()) ||
        !imgB.LoadFile(std::wstring(b.begin(), b.end()).c_str()) || imgA.m_nWidth != imgB.m_nWidth ||
        imgA.m_nHeight != imgB.m_nHeight)
        return -1;
    double dSum = 0;
    for (uint32_t y = 0; y < imgA.m_nHeight; ++y)
        for (uint32_t x = 0; x < imgA.m_nWidth; ++x)
        {
            const CPixel8 p = *imgA.GetBuffer(x, y), q = *imgB.GetBuffer(x, y);
            dSum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    return dSum / (3.0 * imgA.m_nWidth * imgA.m_nHeight);
}

std::shared_ptr<CAutoSchemeSteps> BlurScheme()
{
    auto pScheme = std::make_shared<CAutoSchemeSteps>();
    auto pStep = std::make_shared<AUTO_STEP>();
    pStep->nStepID = GAUSS_BLUR_STEP;
    pStep->nLength = sizeof(BLUR_SIGMA);
    std::memcpy(pStep->rgParam, &BLUR_SIGMA, sizeof(BLUR_SIGMA));
    pScheme->m_rgSteps.push_back(pStep);
    return pScheme;
}

// Bicubic to RESIZED_WIDTH wide (the height to the aspect), then unsharp masking with the identity response.
std::shared_ptr<CAutoSchemeSteps> ResizeSharpenScheme()
{
    auto pScheme = std::make_shared<CAutoSchemeSteps>();
    CImageSize::_PARAM_ size;
    size.m_nNewWidth = RESIZED_WIDTH;
    size.m_nMethod = CImageSize::METHOD_BICUBIC;
    size.m_nApplyType = SCHEME_RESIZE_TO_WIDTH;
    auto pSize = std::make_shared<AUTO_STEP>();
    pSize->nStepID = IMAGE_SIZE_STEP;
    pSize->nLength = sizeof(size);
    std::memcpy(pSize->rgParam, &size, sizeof(size));
    pScheme->m_rgSteps.push_back(pSize);

    CSharpen::_PARAM_ sharpen;
    sharpen.m_dRadius = SHARPEN_RADIUS;
    sharpen.m_nAmount = SHARPEN_UNSCALED;
    sharpen.m_pCurve = nullptr;
    std::vector<uint16_t> rgIdentity(CURVE_ENTRIES);
    for (int i = 0; i < CURVE_ENTRIES; ++i)
        rgIdentity[size_t(i)] = uint16_t(i);
    auto pSharpen = std::make_shared<AUTO_STEP>();
    pSharpen->nStepID = SHARPEN_STEP;
    pSharpen->nLength = SHARPEN_STEP_BYTES;
    std::memcpy(pSharpen->rgParam, &sharpen, SHARPEN_RECORD_BYTES);
    CompressCurve(rgIdentity.data(), pSharpen->rgParam + SHARPEN_RECORD_BYTES);
    pScheme->m_rgSteps.push_back(pSharpen);
    return pScheme;
}

// Our batch over the sources into szOut with the scheme: JPEG at QUALITY with all metadata, on a worker of its own
// with the automatic helper count, as the dialog runs it. False when any file is not done.
bool RunOurs(const std::string& szSources, const std::string& szOut, std::shared_ptr<CAutoSchemeSteps> pScheme)
{
    CTestAlgorithmWorker worker(HELPERS_AUTOMATIC);
    BatchTestHost::CTestBatchHost host(&worker);
    CBatchRunner runner(&host);
    runner.m_pScheme = std::move(pScheme);
    runner.m_Settings.bSameFolder = 0;
    runner.m_Settings.szOutputFolder = std::wstring(szOut.begin(), szOut.end());
    runner.m_JpegParam.nQuality = QUALITY;
    runner.m_JpegParam.nExifMode = META_KIND_ALL;
    for (int i = 0; i < FILES; ++i)
    {
        const std::string sz = szSources + "/" + SourceName(i);
        runner.AddFile(std::wstring(sz.begin(), sz.end()));
    }
    if (!worker.Started() || !runner.Start() || !host.Pump(runner))
        return false;
    for (int i = 0; i < FILES; ++i)
        if (runner.GetFile(i).nStatus != BATCH_STATUS_DONE)
            return false;
    return true;
}

// The resize-and-sharpen case: ours, then one mogrify over the 50 files with the same operations.
void RunResizeSharpen(const fs::path& root, const std::string& szSources)
{
    const std::string szOurs = (root / "ours-rs").string(), szMagick = (root / "magick-rs").string();
    for (const std::string& sz : {szOurs, szMagick})
        fs::create_directories(sz);
    double t = NowMs();
    if (!RunOurs(szSources, szOurs, ResizeSharpenScheme()))
    {
        std::fprintf(stderr, "BatchBench: our resize-and-sharpen batch failed\n");
        return;
    }
    const double dOurs = NowMs() - t;
    double dMagick = -1;
    if (fs::exists(MOGRIFY))
    {
        std::vector<std::string> rgArgs{"mogrify", "-path", szMagick, "-filter", "Catrom", "-resize",
                                        std::to_string(RESIZED_WIDTH) + "x", "-unsharp", "0x1+1+0", "-quality",
                                        std::to_string(QUALITY)};
        for (int i = 0; i < FILES; ++i)
            rgArgs.push_back(szSources + "/" + SourceName(i));
        t = NowMs();
        if (BenchProcess::Run(MOGRIFY, rgArgs))
        {
            dMagick = NowMs() - t;
            std::printf("batch check: mean difference of imagemagick's first resized and sharpened output to ours "
                        "%.2f of 255\n",
                        MeanDifference(szOurs + "/" + SourceName(0), szMagick + "/" + SourceName(0)));
        }
    }
    BenchReport::PrintPair("batch 50 x 12MP JPEG resize 2000 + unsharp 1 q90 vs mogrify", dOurs, dMagick, "mogrify");
}

int Run()
{
    const fs::path root = fs::temp_directory_path() / ("trevix-batchbench-" + std::to_string(::getpid()));
    const std::string szSources = (root / "sources").string();
    const std::string szOurs = (root / "ours").string(), szMagick = (root / "magick").string(),
                      szVips = (root / "vips").string();
    for (const std::string& sz : {szSources, szOurs, szMagick, szVips})
        fs::create_directories(sz);
    struct CLEANUP
    {
        fs::path p;
        ~CLEANUP() { fs::remove_all(p); }
    } cleanup{root};
    if (!WriteSources(szSources))
    {
        std::fprintf(stderr, "BatchBench: the sources could not be written\n");
        return 1;
    }

    // Ours: the batch runner with a one-step blur scheme.
    auto fnOurs = [&]() -> bool { return RunOurs(szSources, szOurs, BlurScheme()); };

    // ImageMagick: one mogrify over the 50 files.
    const bool bHaveMagick = fs::exists(MOGRIFY);
    auto fnMagick = [&]() -> bool {
        std::vector<std::string> rgArgs{"mogrify", "-path", szMagick, "-gaussian-blur", "0x1.5", "-quality", "90"};
        for (int i = 0; i < FILES; ++i)
            rgArgs.push_back(szSources + "/" + SourceName(i));
        return BenchProcess::Run(MOGRIFY, rgArgs);
    };

    double dOurs = -1, dMagick = -1, dVips = -1;
    double t = NowMs();
    if (!fnOurs())
    {
        std::fprintf(stderr, "BatchBench: our batch failed\n");
        return 1;
    }
    dOurs = NowMs() - t;
    CMetaData meta;
    const std::string szOurFirst = szOurs + "/" + SourceName(0);
    const bool bMeta = meta.FromFile(std::wstring(szOurFirst.begin(), szOurFirst.end()).c_str()) &&
                       meta.m_Info.m_FNumber.GetDouble() > 2.7;
    std::printf("batch check: our outputs keep the source's EXIF: %s\n", bMeta ? "yes" : "NO");

    if (bHaveMagick)
    {
        t = NowMs();
        if (fnMagick())
        {
            dMagick = NowMs() - t;
            std::printf("batch check: mean difference of imagemagick's first output to ours %.2f of 255\n",
                        MeanDifference(szOurFirst, szMagick + "/" + SourceName(0)));
        }
    }

#ifdef TREVIX_HAVE_VIPS
    auto fnVips = [&]() -> bool {
        for (int i = 0; i < FILES; ++i)
        {
            const std::string szIn = szSources + "/" + SourceName(i), szOut = szVips + "/" + SourceName(i);
            VipsImage* pIn = vips_image_new_from_file(szIn.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
            if (!pIn)
                return false;
            VipsImage* pBlurred = nullptr;
            int nResult = vips_gaussblur(pIn, &pBlurred, BLUR_SIGMA, nullptr);
            if (nResult == 0)
                nResult = vips_jpegsave(pBlurred, szOut.c_str(), "Q", QUALITY, nullptr);
            if (pBlurred)
                g_object_unref(pBlurred);
            g_object_unref(pIn);
            if (nResult != 0)
                return false;
        }
        return true;
    };
    t = NowMs();
    if (fnVips())
    {
        dVips = NowMs() - t;
        std::printf("batch check: mean difference of libvips's first output to ours %.2f of 255\n",
                    MeanDifference(szOurFirst, szVips + "/" + SourceName(0)));
    }
#endif
    BenchReport::PrintPair("batch 50 x 12MP JPEG blur 1.5 q90 vs mogrify", dOurs, dMagick, "mogrify");
    BenchReport::PrintPair("batch 50 x 12MP JPEG blur 1.5 q90 vs libvips loop", dOurs, dVips, "vips");
    RunResizeSharpen(root, szSources);
    return 0;
}
} // namespace

// The batch brings its own worker (the one a dialog would use), so only the peers and the image core's tables are
// started here.
int main(int argc, char** argv)
{
    PeerSession::CPeerSession peers(&argc, &argv);
    if (!peers.IsReady())
        return 1;
    InitImageCore();
    std::printf("helper threads %d\n", BenchReport::ThreadCount());
    return Run();
}
