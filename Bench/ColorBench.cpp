// White balance, toning and colour adjustment on a 24 MP 16-bit photo, ours on the helper pool against the peers in
// the same run on the same input. White balance: a photo with a grey chart given a cast (red x 1.2, blue x 0.8),
// balanced automatically by ours and by OpenCV xphoto GrayworldWB, SimpleWB and LearningBasedWB (on the photo as
// 16-bit BGR, made once outside the timing); each prints its time and the cast left, the angle in degrees between the
// mean colour of the chart's patches after balancing and the neutral axis (the patches were grey before the cast).
// Toning (a sepia of 80 % grey, 60 % tint) beside GEGL mono-mixer and ImageMagick -colorspace Gray -tint; colour
// adjustment (hue +10, saturation +30, lightness +10) beside ImageMagick -modulate. ImageMagick works in place, so
// its runs include the copy of the input each run needs, as ours include writing a separate destination.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Adjust/ColorAdjust.h"
#include "Src/Algorithm/Adjust/ToneMaker.h"
#include "Src/Algorithm/Adjust/WhiteBalance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/xphoto/white_balance.hpp>
#endif

namespace
{
constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000; // 24 MP
constexpr int REPEATS = 5;
// The cast given to the photo.
constexpr double CAST_RED = 1.2;
constexpr double CAST_BLUE = 0.8;
// The grey chart: a row of patches of these levels, PATCH pixels square, from (CHART_X, CHART_Y) on.
constexpr int PATCH = 400;
constexpr int CHART_X = 800;
constexpr int CHART_Y = 1600;
constexpr int CHART_LEVELS[] = {4000, 9000, 15000, 22000, 30000, 40000};
constexpr double PI = 3.14159265358979323846;

using SAMPLES = ImagePeers::SAMPLES; // B, G, R, A samples
#ifdef TREVIX_HAVE_MAGICK
using MAGICK_PHOTO = Image*; // the photo as an ImageMagick image, made once
#else
using MAGICK_PHOTO = void*;
#endif

// The synthetic photo with its grey chart, before the cast.
std::unique_ptr<CHalvicImage16> ChartPhoto()
{
    auto pPhoto = SyntheticPhoto::Make16(WIDTH, HEIGHT, 9, 2000, 60000);
    if (!pPhoto)
        return nullptr;
    for (size_t k = 0; k < std::size(CHART_LEVELS); k++)
        for (int y = CHART_Y; y < CHART_Y + PATCH; y++)
            for (int x = 0; x < PATCH; x++)
            {
                const uint16_t v = static_cast<uint16_t>(CHART_LEVELS[k]);
                *pPhoto->GetBuffer(CHART_X + static_cast<int>(k) * PATCH + x, y) = CPixel16(v, v, v, 65535);
            }
    return pPhoto;
}

void GiveCast(CHalvicImage16& img)
{
    auto level = [](double d) { return static_cast<uint16_t>(std::min(d, 65535.0)); };
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
    {
        CPixel16& p = img.m_pBits[i];
        p.r = level(p.r * CAST_RED);
        p.b = level(p.b * CAST_BLUE);
    }
}

// The angle in degrees between the mean colour of the chart's patches (read by fnPixel(x, y, rgb)) and the grey
// axis.
double CastLeftDegrees(const std::function<void(int, int, double*)>& fnPixel)
{
    double rgSum[3] = {0, 0, 0};
    for (size_t k = 0; k < std::size(CHART_LEVELS); k++)
        for (int y = CHART_Y; y < CHART_Y + PATCH; y += 3)
            for (int x = 0; x < PATCH; x += 3)
            {
                double rgb[3];
                fnPixel(CHART_X + static_cast<int>(k) * PATCH + x, y, rgb);
                for (int c = 0; c < 3; c++)
                    rgSum[c] += rgb[c];
            }
    const double dDot = rgSum[0] + rgSum[1] + rgSum[2];
    const double dNorm = std::sqrt(rgSum[0] * rgSum[0] + rgSum[1] * rgSum[1] + rgSum[2] * rgSum[2]) * std::sqrt(3.0);
    return std::acos(std::clamp(dDot / dNorm, -1.0, 1.0)) * 180.0 / PI;
}

double CastLeft(const CHalvicImage16& img)
{
    return CastLeftDegrees([&img](int x, int y, double* rgb) {
        const CPixel16 p = img.GetPixel(x, y);
        rgb[0] = p.r;
        rgb[1] = p.g;
        rgb[2] = p.b;
    });
}

// Mean absolute difference of the colour samples of ours and a peer's B, G, R, A result, every 7th pixel.
double MeanDifference(const CHalvicImage16& ours, const SAMPLES& peer)
{
    double dSum = 0;
    size_t n = 0;
    const uint16_t* a = reinterpret_cast<const uint16_t*>(ours.m_pBits);
    for (size_t i = 0; i + 3 < peer.size() && i < size_t(ours.m_nTotalPixel) * 4; i += 4 * 7)
        for (int c = 0; c < 3; c++, n++)
            dSum += std::abs(int(a[i + c]) - int(peer[i + c]));
    return n ? dSum / n : 0;
}

// A peer: fnRun runs it once and, given a result vector, copies its B, G, R, A samples out (outside the timed runs).
struct PEER
{
    std::string szName;
    std::function<bool(SAMPLES*)> fnRun;
};

// Prints how much ours changed the input, then each peer's difference to ours and its time beside ours, and ours
// against the fastest.
void ComparePeers(const std::string& szLabel, double dOurs, const CHalvicImage16& src, const CHalvicImage16& ours,
                  const std::vector<PEER>& peers, const std::vector<std::string>& rgszMissing)
{
    const uint16_t* pSrc = reinterpret_cast<const uint16_t*>(src.m_pBits);
    std::printf("%s: ours changes the input by %.0f of 65535 on average\n", szLabel.c_str(),
                MeanDifference(ours, SAMPLES(pSrc, pSrc + size_t(src.m_nTotalPixel) * 4)));
    double dFastest = -1;
    for (const PEER& peer : peers)
    {
        SAMPLES result;
        if (!peer.fnRun(&result))
        {
            std::printf("%s vs %s: peer failed\n", szLabel.c_str(), peer.szName.c_str());
            continue;
        }
        std::printf("%s: mean colour difference to %s %.0f of 65535\n", szLabel.c_str(), peer.szName.c_str(),
                    MeanDifference(ours, result));
        const double dPeer = BenchReport::TimeMs([&] { benchmark::DoNotOptimize(peer.fnRun(nullptr)); }, REPEATS);
        BenchReport::PrintPair(szLabel + " vs " + peer.szName, dOurs, dPeer, peer.szName);
        if (dFastest < 0 || dPeer < dFastest)
            dFastest = dPeer;
    }
    for (const std::string& szMissing : rgszMissing)
        BenchReport::PrintPair(szLabel + " vs " + szMissing, dOurs, -1, szMissing);
    if (dFastest > 0)
        std::printf("%-40s ours %9.2f ms  fastest peer %.2f ms  ratio %.2f (goal below 1)\n", szLabel.c_str(), dOurs,
                    dFastest, dOurs / dFastest);
}

// Runs a fresh ALG once into ours, then times it; a negative time when it failed.
template <class ALG>
double TimeOurs(const CHalvicImage16& src, CHalvicImage16& ours, const void* pParam)
{
    CHalvicImage16* pSrc = const_cast<CHalvicImage16*>(&src);
    void* pRecord = const_cast<void*>(pParam);
    ALG first;
    if (!BenchMain::RunAlgorithm(first, pSrc, &ours, pRecord))
        return -1;
    return BenchReport::TimeMs(
        [&] {
            ALG alg;
            BenchMain::RunAlgorithm(alg, pSrc, &ours, pRecord);
            benchmark::DoNotOptimize(ours.m_pBits);
        },
        REPEATS);
}

int WhiteBalanceCase(const CHalvicImage16& cast)
{
    const char* szLabel = "WhiteBalance automatic 24MP 16-bit";
    const CPixel16 pxAutomatic(0, 0, 0, WHITE_BALANCE_AUTOMATIC);
    CHalvicImage16 ours;
    const double dOurs = TimeOurs<CWhiteBalance>(cast, ours, &pxAutomatic);
    if (dOurs < 0)
        return 1;
    const double dOursError = CastLeft(ours);
    std::printf("%-40s cast before %.2f deg\n", szLabel, CastLeft(cast));
    std::printf("%-40s ours %9.2f ms  cast left %.2f deg\n", szLabel, dOurs, dOursError);
#ifdef TREVIX_HAVE_OPENCV
    cv::Mat bgr(HEIGHT, WIDTH, CV_16UC3);
    for (int y = 0; y < HEIGHT; y++)
    {
        const CPixel16* p = cast.GetBuffer(0, y);
        uint16_t* q = bgr.ptr<uint16_t>(y);
        for (int x = 0; x < WIDTH; x++)
        {
            q[3 * x] = p[x].b;
            q[3 * x + 1] = p[x].g;
            q[3 * x + 2] = p[x].r;
        }
    }
    // SimpleWB takes no 16-bit unsigned pictures: it gets the same levels as floats.
    cv::Mat bgrFloat;
    bgr.convertTo(bgrFloat, CV_32FC3);
    auto grayworld = cv::xphoto::createGrayworldWB();
    auto simple = cv::xphoto::createSimpleWB();
    simple->setInputMax(65535);
    simple->setOutputMax(65535);
    auto learning = cv::xphoto::createLearningBasedWB();
    learning->setRangeMaxVal(65535);
    const struct
    {
        const char* szName;
        cv::Ptr<cv::xphoto::WhiteBalancer> pBalancer;
        const cv::Mat* pIn;
    } peers[] = {{"GrayworldWB", grayworld, &bgr}, {"SimpleWB", simple, &bgrFloat}, {"LearningBasedWB", learning, &bgr}};
    double dGrayworld = -1, dBestError = -1;
    for (const auto& peer : peers)
    {
        cv::Mat out;
        peer.pBalancer->balanceWhite(*peer.pIn, out);
        const double dPeer = BenchReport::TimeMs(
            [&] {
                peer.pBalancer->balanceWhite(*peer.pIn, out);
                benchmark::DoNotOptimize(out.data);
            },
            REPEATS);
        cv::Mat levels;
        out.convertTo(levels, CV_64FC3);
        const double dError = CastLeftDegrees([&levels](int x, int y, double* rgb) {
            const double* q = levels.ptr<double>(y) + 3 * x;
            rgb[0] = q[2];
            rgb[1] = q[1];
            rgb[2] = q[0];
        });
        std::printf("%-40s %s %9.2f ms  cast left %.2f deg\n", szLabel, peer.szName, dPeer, dError);
        BenchReport::PrintPair(std::string(szLabel) + " vs " + peer.szName, dOurs, dPeer, peer.szName);
        if (dGrayworld < 0)
            dGrayworld = dPeer;
        if (dBestError < 0 || dError < dBestError)
            dBestError = dError;
    }
    std::printf("%-40s goal: time below GrayworldWB (ratio %.2f), cast left %.2f deg at most the best xphoto %.2f deg\n",
                szLabel, dOurs / dGrayworld, dOursError, dBestError);
#else
    BenchReport::PrintPair(std::string(szLabel) + " vs opencv xphoto", dOurs, -1, "opencv");
#endif
    return 0;
}

#ifdef TREVIX_HAVE_MAGICK
// The photo as an ImageMagick image, made once; fnOp gets it and returns the result (a clone for in-place
// operations), which is exported when asked and destroyed.
PEER MagickPeer(Image* pPhoto, const char* szWhat, std::function<Image*(Image*, ExceptionInfo*)> fnOp)
{
    return {std::string("imagemagick ") + szWhat, [pPhoto, fnOp](SAMPLES* pOut) {
                ExceptionInfo* pException = AcquireExceptionInfo();
                Image* pResult = fnOp(pPhoto, pException);
                DestroyExceptionInfo(pException);
                bool bOk = pResult != nullptr;
                if (bOk && pOut)
                    bOk = ImagePeers::MagickSamples(pResult, pOut);
                if (pResult)
                    DestroyImage(pResult);
                return bOk;
            }};
}
#endif

int ToningCase(const CHalvicImage16& photo, [[maybe_unused]] MAGICK_PHOTO pMagickPhoto)
{
    const char* szLabel = "ToneMaker sepia 24MP 16-bit";
    CToneMaker::_PARAM_ rec;
    rec.m_nR = 30;
    rec.m_nG = 59;
    rec.m_nB = 11;
    rec.m_nOpacity = 80;
    rec.m_nAmount = 60;
    rec.m_pxShadow = CPixel16(20000, 15000, 9000);
    rec.m_pxMid = CPixel16(36000, 30000, 22000);
    rec.m_pxHigh = CPixel16(60000, 56000, 48000);
    CHalvicImage16 ours;
    const double dOurs = TimeOurs<CToneMaker>(photo, ours, &rec);
    if (dOurs < 0)
        return 1;
    std::vector<PEER> peers;
    std::vector<std::string> rgszMissing;
#ifdef TREVIX_HAVE_GEGL
    const GeglRectangle rc = {0, 0, WIDTH, HEIGHT};
    GeglBuffer* pGeglPhoto = ImagePeers::GeglBufferOf(photo);
    if (!pGeglPhoto)
        return 1;
    peers.push_back({"gegl mono-mixer", [pGeglPhoto, rc](SAMPLES* pOut) {
                         static SAMPLES s_rgScratch;
                         SAMPLES& rg = pOut ? *pOut : s_rgScratch;
                         rg.resize(size_t(WIDTH) * HEIGHT * 4);
                         GeglNode* pGraph = gegl_node_new();
                         GeglNode* pSrc = gegl_node_new_child(pGraph, "operation", "gegl:buffer-source", "buffer",
                                                              pGeglPhoto, nullptr);
                         GeglNode* pOp = gegl_node_new_child(pGraph, "operation", "gegl:mono-mixer", "red", 0.30,
                                                             "green", 0.59, "blue", 0.11, nullptr);
                         gegl_node_link(pSrc, pOp);
                         gegl_node_blit(pOp, 1.0, &rc, babl_format("RGBA u16"), rg.data(), GEGL_AUTO_ROWSTRIDE,
                                        GEGL_BLIT_DEFAULT);
                         g_object_unref(pGraph);
                         if (pOut)
                             for (size_t i = 0; i < rg.size(); i += 4)
                                 std::swap(rg[i], rg[i + 2]);
                         return true;
                     }});
#else
    rgszMissing.push_back("gegl");
#endif
#ifdef TREVIX_HAVE_MAGICK
    peers.push_back(MagickPeer(pMagickPhoto, "-colorspace Gray -tint 60", [](Image* pIn, ExceptionInfo* pEx) {
        Image* pGrey = CloneImage(pIn, 0, 0, MagickTrue, pEx);
        if (!pGrey || TransformImageColorspace(pGrey, GRAYColorspace) != MagickTrue)
            return pGrey;
        PixelPacket tint{};
        tint.red = 36000;
        tint.green = 30000;
        tint.blue = 22000;
        Image* pToned = TintImage(pGrey, "60", tint, pEx);
        DestroyImage(pGrey);
        return pToned;
    }));
#else
    rgszMissing.push_back("imagemagick");
#endif
    ComparePeers(szLabel, dOurs, photo, ours, peers, rgszMissing);
#ifdef TREVIX_HAVE_GEGL
    g_object_unref(pGeglPhoto);
#endif
    return 0;
}

int ColorAdjustCase(const CHalvicImage16& photo, [[maybe_unused]] MAGICK_PHOTO pMagickPhoto)
{
    const char* szLabel = "ColorAdjust hue/sat/lum 24MP 16-bit";
    CColorAdjust::_PARAM_ rec;
    rec.m_nHue = 10;
    rec.m_nSat = 30;
    rec.m_nLum = 10;
    CHalvicImage16 ours;
    const double dOurs = TimeOurs<CColorAdjust>(photo, ours, &rec);
    if (dOurs < 0)
        return 1;
    std::vector<PEER> peers;
    std::vector<std::string> rgszMissing;
#ifdef TREVIX_HAVE_MAGICK
    // Lightness x 1.1, saturation x 1.6 and the hue turned by a tenth of half a turn (18 degrees), as ours.
    peers.push_back(MagickPeer(pMagickPhoto, "-modulate 110,160,110", [](Image* pIn, ExceptionInfo* pEx) {
        Image* pCopy = CloneImage(pIn, 0, 0, MagickTrue, pEx);
        if (pCopy)
            ModulateImage(pCopy, "110,160,110");
        return pCopy;
    }));
#else
    rgszMissing.push_back("imagemagick");
#endif
    ComparePeers(szLabel, dOurs, photo, ours, peers, rgszMissing);
    return 0;
}

int Run()
{
#ifdef TREVIX_HAVE_GEGL
    g_object_set(gegl_config(), "threads", BenchReport::ThreadCount(), nullptr);
#endif
    auto pPhoto = ChartPhoto();
    if (!pPhoto)
        return 1;
    CHalvicImage16 cast;
    if (!cast.DuplicateFrom(pPhoto.get()))
        return 1;
    GiveCast(cast);
    if (WhiteBalanceCase(cast) != 0)
        return 1;
    cast.Free();
    MAGICK_PHOTO pMagickPhoto = nullptr;
#ifdef TREVIX_HAVE_MAGICK
    pMagickPhoto = ImagePeers::MagickImageOf(*pPhoto);
    if (!pMagickPhoto)
        return 1;
#endif
    const int nResult = ToningCase(*pPhoto, pMagickPhoto) != 0 || ColorAdjustCase(*pPhoto, pMagickPhoto) != 0;
#ifdef TREVIX_HAVE_MAGICK
    DestroyImage(pMagickPhoto);
#endif
    return nResult;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
