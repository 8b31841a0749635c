// Colour-key matting against a plain HSV-distance key in OpenCV on the same synthetic green- and blue-screen
// composites (soft edges, strands, a semi-transparent band, a screen darker towards the corners) at 12 MP and 24 MP.
// Ours runs the whole key (estimate, cast removal, border refinement, Laplacian band) on the helper pool from the
// 16-bit working image; the peer converts the 8-bit sRGB picture to HSV and ramps alpha over the hue and saturation
// distance to the key, all multi-threaded. Both report the time and the alpha SAD against the truth (whole picture,
// alpha on 0..1, divided by 1000).
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/ColorKey/Chromakey.h"
#include "Tests/Common/ScreenComposite.h"
#include "Tests/Common/SyntheticComposite.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
struct SIZE
{
    const char* pszName;
    uint32_t w, h;
};
const SIZE g_rgSizes[] = {{"12MP", 4243, 2828}, {"24MP", 6000, 4000}};

struct SCREEN_CASE
{
    const char* pszName;
    ScreenComposite::SCREEN eScreen;
};
const SCREEN_CASE g_rgScreens[] = {{"green", ScreenComposite::SCREEN::GREEN}, {"blue", ScreenComposite::SCREEN::BLUE}};

// Sum of |a - truth| over the picture, alpha on 0..1, divided by 1000.
double SAD(const CChannel16& alpha, const CChannel16& truth)
{
    double d = 0;
    for (uint32_t i = 0; i < truth.m_nTotalPixel; ++i)
        d += std::abs(int(alpha.m_pBits[i]) - int(truth.m_pBits[i]));
    return d / 65535.0 / 1000.0;
}

#ifdef TREVIX_HAVE_OPENCV
// The peer's key: hue distance (circular, OpenCV's 0..180 hue) and saturation shortfall to the key's HSV, each in
// units of a tolerance, and alpha ramping from 0 at distance 1 to 255 at distance 2.
constexpr double HUE_TOLERANCE = 12;  // hue steps (of 180)
constexpr double SAT_TOLERANCE = 60;  // saturation levels

void HsvKey(const cv::Mat& bgr, const cv::Vec3b& keyHsv, cv::Mat& alpha)
{
    cv::Mat hsv, hue, sat, dh, dh2, ds;
    cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
    cv::extractChannel(hsv, hue, 0);
    cv::extractChannel(hsv, sat, 1);
    cv::absdiff(hue, cv::Scalar(keyHsv[0]), dh);
    cv::subtract(cv::Scalar(180), dh, dh2);
    cv::min(dh, dh2, dh);
    cv::subtract(cv::Scalar(keyHsv[1]), sat, ds); // saturating: only a shortfall counts
    cv::Mat d;
    // max of the two distances in tolerance units times 255, minus 255: 0 inside the tolerance, 255 at twice it.
    cv::Mat dhs, dss;
    dh.convertTo(dhs, CV_8U, 255.0 / HUE_TOLERANCE, -255.0);
    ds.convertTo(dss, CV_8U, 255.0 / SAT_TOLERANCE, -255.0);
    cv::max(dhs, dss, alpha);
}
#endif

void BenchOne(const SIZE& s, const SCREEN_CASE& sc)
{
    auto comp = ScreenComposite::Make(s.w, s.h, 31, sc.eScreen);
    if (!comp.pImage)
    {
        std::printf("%s %s: out of memory\n", sc.pszName, s.pszName);
        return;
    }
    CChromakey::_PARAM_ rec;
    rec.nKeyColors =
        static_cast<uint8_t>(ScreenComposite::PickKeySamples(comp, rec.rgKeyColors, CHROMAKEY_MAX_COLORS));
    CHalvicImage16 dst;
    CChromakey key;
    key.m_pSrcImage = comp.pImage.get();
    key.m_pDstImage = &dst;
    key.m_pParam = &rec;
    bool bOk = true;
    const double dOurs = BenchReport::TimeMs([&] { bOk = key.DoAlgorithm() && bOk; }, 2);
    CChannel16 alpha;
    alpha.DuplicateFrom(&dst, 3);
    benchmark::DoNotOptimize(dst.m_pBits);
    const double dOursSAD = bOk ? SAD(alpha, *comp.pAlpha) : -1;

    double dPeer = -1, dPeerSAD = -1;
#ifdef TREVIX_HAVE_OPENCV
    cv::Mat bgr(static_cast<int>(s.h), static_cast<int>(s.w), CV_8UC3), out;
    for (uint32_t y = 0; y < s.h; ++y)
    {
        cv::Vec3b* pRow = bgr.ptr<cv::Vec3b>(static_cast<int>(y));
        const CPixel16* pSrc = comp.pImage->GetBuffer(0, y);
        for (uint32_t x = 0; x < s.w; ++x)
            pRow[x] = cv::Vec3b(g_sRGBTab[pSrc[x].b], g_sRGBTab[pSrc[x].g], g_sRGBTab[pSrc[x].r]);
    }
    // The peer's key colour: the darkest sample, as ours takes it.
    CPixel16 pxKey = rec.rgKeyColors[0];
    for (int i = 1; i < rec.nKeyColors; ++i)
        if (rec.rgKeyColors[i].GetGray2() < pxKey.GetGray2())
            pxKey = rec.rgKeyColors[i];
    cv::Mat keyBgr(1, 1, CV_8UC3, cv::Scalar(g_sRGBTab[pxKey.b], g_sRGBTab[pxKey.g], g_sRGBTab[pxKey.r])), keyHsv;
    cv::cvtColor(keyBgr, keyHsv, cv::COLOR_BGR2HSV);
    const cv::Vec3b hsvKey = keyHsv.at<cv::Vec3b>(0, 0);
    dPeer = BenchReport::TimeMs([&] { HsvKey(bgr, hsvKey, out); }, 3);
    benchmark::DoNotOptimize(out.data);
    CChannel16 peerAlpha;
    if (peerAlpha.Create(s.w, s.h))
    {
        for (uint32_t y = 0; y < s.h; ++y)
            for (uint32_t x = 0; x < s.w; ++x)
                peerAlpha.Set(x, y, static_cast<uint16_t>(out.at<uint8_t>(static_cast<int>(y), static_cast<int>(x)) * 257));
        dPeerSAD = SAD(peerAlpha, *comp.pAlpha);
    }
#endif
    const std::string szLabel = std::string("Chromakey ") + sc.pszName + " " + s.pszName;
    BenchReport::PrintPair(szLabel, dOurs, dPeer, "opencv-hsv");
    if (dPeer >= 0)
        std::printf("%-40s SAD ours %.1f  opencv-hsv %.1f%s\n", "", dOursSAD, dPeerSAD, bOk ? "" : "  (ours failed)");
    else
        std::printf("%-40s SAD ours %.1f%s\n", "", dOursSAD, bOk ? "" : "  (ours failed)");
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [] {
#ifdef TREVIX_HAVE_OPENCV
        std::printf("opencv threads %d\n", cv::getNumThreads());
#endif
        for (const SIZE& s : g_rgSizes)
            for (const SCREEN_CASE& sc : g_rgScreens)
                BenchOne(s, sc);
        return 0;
    });
}
