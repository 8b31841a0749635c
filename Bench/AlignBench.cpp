// Shot alignment and HDR merge beside OpenCV, in one run, on the corpus's textured photo tiled to 12 MP
// (BenchCorpus::LoadTexturedPhoto12MP: blocks are matched where the picture has texture):
//   - alignment: the second shot is the photo through a known affine map (shift (13.4, -7.2), 0.5 degrees, scale
//     1.01 about the centre, sampled bilinearly in double precision) plus Gaussian noise of sigma 2/255; ours
//     (CShakeMap) against findTransformECC (MOTION_AFFINE, coarse to fine over a pyramid) and ORB features matched
//     and fitted by estimateAffine2D (RANSAC): the time and the largest error of the fitted map at the four corners;
//   - HDR: a bracket of -2, 0 and +2 EV made from the photo in 16-bit linear light (clipped, then 8-bit sRGB),
//     merged by ours (CHDRMerge, identity maps) and by createMergeMertens: the time, the share of clipped pixels
//     and the mean local contrast (mean absolute Laplacian of the 8-bit grey) of each result.
// Ours runs on the helper pool, OpenCV on its own threads.
#include "Bench/Common/BenchCorpus.h"
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Adjust/HDRMerge.h"
#include "Src/Algorithm/Geometry/ShakeMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/video/tracking.hpp>
#endif

namespace
{
constexpr double PI = 3.14159265358979323846;
// The known map of the second shot.
constexpr double SHIFT_X = 13.4, SHIFT_Y = -7.2, DEGREES = 0.5, SCALE = 1.01;
constexpr double NOISE_SIGMA = 2.0; // in 8-bit levels
constexpr uint32_t NOISE_SEED = 2024;
// The goal for every corner of the fitted map.
constexpr double CORNER_GOAL = 0.3;
// ECC: pyramid levels below full size, and iterations at each level (coarsest first).
constexpr int ECC_LEVELS = 4;
constexpr int ECC_ITERATIONS[ECC_LEVELS + 1] = {100, 60, 30, 15, 8};
constexpr double ECC_EPS = 1e-6;
// ORB: features a photo, and the RANSAC distance in pixels.
constexpr int ORB_FEATURES = 8000;
constexpr double RANSAC_DISTANCE = 1.5;
// HDR merge settings, as the dialog makes them from three equal sliders.
constexpr int HDR_ENHANCE = 25;
constexpr int HDR_SHARE = 256 / 3;
constexpr int HDR_RADIUS = 20;
// Repeats of each timing after a warm-up run (the best counts); the peers take seconds a run, so once.
constexpr int REPEATS = 3;
constexpr int PEER_REPEATS = 1;

// The affine map x' = m[0] x + m[1] y + m[2], y' = m[3] x + m[4] y + m[5] from reference to shot.
struct AFFINE
{
    double m[6] = {1, 0, 0, 0, 1, 0};
    void Apply(double x, double y, double& X, double& Y) const
    {
        X = m[0] * x + m[1] * y + m[2];
        Y = m[3] * x + m[4] * y + m[5];
    }
};

AFFINE TrueMap(int W, int H)
{
    const double cx = W / 2.0, cy = H / 2.0, th = DEGREES * PI / 180;
    const double c = SCALE * std::cos(th), s = SCALE * std::sin(th);
    AFFINE a;
    a.m[0] = c, a.m[1] = -s, a.m[2] = cx - c * cx + s * cy + SHIFT_X;
    a.m[3] = s, a.m[4] = c, a.m[5] = cy - s * cx - c * cy + SHIFT_Y;
    return a;
}

double CornerError(const AFFINE& fitted, const AFFINE& truth, int W, int H)
{
    double dWorst = 0;
    for (const double x : {0.0, W - 1.0})
        for (const double y : {0.0, H - 1.0})
        {
            double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
            fitted.Apply(x, y, X0, Y0);
            truth.Apply(x, y, X1, Y1);
            dWorst = std::max(dWorst, std::hypot(X0 - X1, Y0 - Y1));
        }
    return dWorst;
}

// The second shot: pixel (X, Y) shows the reference at the inverse map's position, bilinear in doubles (edge pixels
// repeated), plus seeded Gaussian noise.
void MakeShot(const CHalvicImage8& ref, const AFFINE& map, CHalvicImage8& shot)
{
    const int W = static_cast<int>(ref.m_nWidth), H = static_cast<int>(ref.m_nHeight);
    shot.Create(W, H);
    const double det = map.m[0] * map.m[4] - map.m[1] * map.m[3];
    const double i0 = map.m[4] / det, i1 = -map.m[1] / det, i3 = -map.m[3] / det, i4 = map.m[0] / det;
    std::mt19937 rng(NOISE_SEED);
    std::normal_distribution<double> noise(0, NOISE_SIGMA);
    for (int Y = 0; Y < H; Y++)
        for (int X = 0; X < W; X++)
        {
            const double u = X - map.m[2], v = Y - map.m[5];
            const double x = i0 * u + i1 * v, y = i3 * u + i4 * v;
            const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
            const double fx = x - x0, fy = y - y0;
            const CPixel8 p00 = ref.GetPixelSafe(x0, y0), p10 = ref.GetPixelSafe(x0 + 1, y0);
            const CPixel8 p01 = ref.GetPixelSafe(x0, y0 + 1), p11 = ref.GetPixelSafe(x0 + 1, y0 + 1);
            auto mix = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
                const double t = (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy + noise(rng);
                return static_cast<uint8_t>(std::clamp(t + 0.5, 0.0, 255.0));
            };
            shot.PutPixel(X, Y, CPixel8(mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g),
                                        mix(p00.b, p10.b, p01.b, p11.b), 255));
        }
}

#ifdef TREVIX_HAVE_OPENCV
cv::Mat Grey(const CHalvicImage8& img)
{
    const cv::Mat bgra(int(img.m_nHeight), int(img.m_nWidth), CV_8UC4, img.m_pBits);
    cv::Mat grey;
    cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
    return grey;
}

AFFINE FromMat(const cv::Mat& m)
{
    AFFINE a;
    cv::Mat d;
    m.convertTo(d, CV_64F);
    for (int i = 0; i < 6; i++)
        a.m[i] = d.at<double>(i / 3, i % 3);
    return a;
}

// ECC coarse to fine: the map found on each pyramid level starts the next finer one (its shift doubled).
bool AlignECC(const cv::Mat& ref, const cv::Mat& shot, AFFINE& out)
{
    std::vector<cv::Mat> rgRef{ref}, rgShot{shot};
    for (int l = 0; l < ECC_LEVELS; l++)
    {
        cv::Mat r, s;
        cv::pyrDown(rgRef.back(), r);
        cv::pyrDown(rgShot.back(), s);
        rgRef.push_back(r);
        rgShot.push_back(s);
    }
    cv::Mat warp = cv::Mat::eye(2, 3, CV_32F);
    try
    {
        for (int l = ECC_LEVELS; l >= 0; l--)
        {
            if (l < ECC_LEVELS)
            {
                warp.at<float>(0, 2) *= 2;
                warp.at<float>(1, 2) *= 2;
            }
            const cv::TermCriteria term(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, ECC_ITERATIONS[ECC_LEVELS - l],
                                        ECC_EPS);
            cv::findTransformECC(rgRef[l], rgShot[l], warp, cv::MOTION_AFFINE, term, cv::noArray(), 5);
        }
    }
    catch (const cv::Exception&)
    {
        return false;
    }
    // findTransformECC's warp maps template (reference) coordinates to input (shot) coordinates; pyrDown keeps
    // pixel centres at 2x + 0.5 - 0.5, so the doubled shift is exact up to half a pixel per level, which the next
    // level's iterations correct.
    out = FromMat(warp);
    return true;
}

bool AlignORB(const cv::Mat& ref, const cv::Mat& shot, AFFINE& out)
{
    cv::Ptr<cv::ORB> orb = cv::ORB::create(ORB_FEATURES);
    std::vector<cv::KeyPoint> kRef, kShot;
    cv::Mat dRef, dShot;
    orb->detectAndCompute(ref, cv::noArray(), kRef, dRef);
    orb->detectAndCompute(shot, cv::noArray(), kShot, dShot);
    if (dRef.empty() || dShot.empty())
        return false;
    cv::BFMatcher matcher(cv::NORM_HAMMING, true);
    std::vector<cv::DMatch> rgMatch;
    matcher.match(dRef, dShot, rgMatch);
    std::vector<cv::Point2f> rgFrom, rgTo;
    for (const cv::DMatch& m : rgMatch)
    {
        rgFrom.push_back(kRef[m.queryIdx].pt);
        rgTo.push_back(kShot[m.trainIdx].pt);
    }
    if (rgFrom.size() < 3)
        return false;
    const cv::Mat a = cv::estimateAffine2D(rgFrom, rgTo, cv::noArray(), cv::RANSAC, RANSAC_DISTANCE);
    if (a.empty())
        return false;
    out = FromMat(a);
    return true;
}
#endif

void AlignCase(const CHalvicImage8& ref)
{
    const int W = static_cast<int>(ref.m_nWidth), H = static_cast<int>(ref.m_nHeight);
    const AFFINE truth = TrueMap(W, H);
    CHalvicImage8 shot;
    MakeShot(ref, truth, shot);
    std::printf("Alignment: %dx%d, shift (%.1f, %.1f), %.1f degrees, scale %.2f, noise sigma %.0f/255\n", W, H,
                SHIFT_X, SHIFT_Y, DEGREES, SCALE, NOISE_SIGMA);

    CHalvicImage8& refMutable = const_cast<CHalvicImage8&>(ref);
    CShakeMap::SHAKE_MAP_PARAM param;
    param.pRef = &refMutable;
    param.pImage = &shot;
    AFFINE ours;
    bool bOurs = false;
    const double dOursMs = BenchReport::TimeMs(
        [&] {
            CShakeMap map;
            map.m_pParam = &param;
            bOurs = map.DoAlgorithm();
            const SHAKE_MAP& m = map.m_map.m_Result;
            ours.m[0] = m.a, ours.m[1] = m.b, ours.m[2] = m.c, ours.m[3] = m.d, ours.m[4] = m.e, ours.m[5] = m.f;
        },
        REPEATS);
    const double dOursError = bOurs ? CornerError(ours, truth, W, H) : -1;
    std::printf("  ours   (shake map)          %8.1f ms  corner error %.3f px%s\n", dOursMs, dOursError,
                bOurs ? "" : "  FAILED");

#ifdef TREVIX_HAVE_OPENCV
    const cv::Mat gRef = Grey(ref), gShot = Grey(shot);
    AFFINE ecc, orb;
    bool bEcc = false, bOrb = false;
    const double dEccMs = BenchReport::TimeMs([&] { bEcc = AlignECC(gRef, gShot, ecc); }, PEER_REPEATS);
    const double dOrbMs = BenchReport::TimeMs([&] { bOrb = AlignORB(gRef, gShot, orb); }, PEER_REPEATS);
    const double dEccError = bEcc ? CornerError(ecc, truth, W, H) : -1;
    const double dOrbError = bOrb ? CornerError(orb, truth, W, H) : -1;
    std::printf("  opencv findTransformECC     %8.1f ms  corner error %.3f px%s\n", dEccMs, dEccError,
                bEcc ? "" : "  FAILED");
    std::printf("  opencv ORB+estimateAffine2D %8.1f ms  corner error %.3f px%s\n", dOrbMs, dOrbError,
                bOrb ? "" : "  FAILED");
    BenchReport::PrintPair("align 12MP vs ECC", dOursMs, dEccMs, "ecc");
    BenchReport::PrintPair("align 12MP vs ORB", dOursMs, dOrbMs, "orb");
    double dBestPeer = 1e300;
    if (bEcc)
        dBestPeer = std::min(dBestPeer, dEccError);
    if (bOrb)
        dBestPeer = std::min(dBestPeer, dOrbError);
    std::printf("  goal: corner error under %.1f px (ours %.3f) and no worse than the best peer (%.3f): %s; "
                "faster than ECC: %s\n",
                CORNER_GOAL, dOursError, dBestPeer,
                bOurs && dOursError < CORNER_GOAL && dOursError <= dBestPeer ? "met" : "NOT met",
                dOursMs < dEccMs ? "met" : "NOT met");
#else
    BenchReport::PrintPair("align 12MP", dOursMs, -1, "opencv");
#endif
}

// Share of pixels with a colour component at 0 or 255, and the mean absolute 4-neighbour Laplacian of the grey.
void Measure(const CHalvicImage8& img, double& dClipped, double& dContrast)
{
    const int W = static_cast<int>(img.m_nWidth), H = static_cast<int>(img.m_nHeight);
    uint64_t nClipped = 0;
    double dSum = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            const CPixel8 p = img.GetPixel(x, y);
            nClipped += p.r == 0 || p.g == 0 || p.b == 0 || p.r == 255 || p.g == 255 || p.b == 255;
            if (x > 0 && y > 0 && x < W - 1 && y < H - 1)
                dSum += std::abs(4 * p.GetGray2() - img.GetPixel(x - 1, y).GetGray2() -
                                 img.GetPixel(x + 1, y).GetGray2() - img.GetPixel(x, y - 1).GetGray2() -
                                 img.GetPixel(x, y + 1).GetGray2());
        }
    dClipped = double(nClipped) / (double(W) * H);
    dContrast = dSum / (double(W - 2) * (H - 2));
}

// The photo at exposure 2^ev in linear light, clipped, as 8-bit sRGB.
void Exposure(const CHalvicImage16& linear, double dFactor, CHalvicImage8& out)
{
    CHalvicImage16 scaled;
    scaled.DuplicateFrom(&linear);
    for (uint32_t i = 0; i < scaled.m_nTotalPixel; i++)
    {
        CPixel16& p = scaled.m_pBits[i];
        p.SafeSet(int(p.r * dFactor), int(p.g * dFactor), int(p.b * dFactor));
    }
    scaled.To8Bit(&out, COLOR_SPACE_SRGB);
}

void HDRCase(const CHalvicImage8& photo)
{
    CHalvicImage16 linear;
    linear.From8Bit(&photo, COLOR_SPACE_SRGB);
    CHalvicImage8 rgShot[3];
    const double rgFactor[3] = {0.25, 1.0, 4.0};
    for (int k = 0; k < 3; k++)
        Exposure(linear, rgFactor[k], rgShot[k]);
    std::printf("HDR: bracket of -2, 0, +2 EV, %ux%u\n", photo.m_nWidth, photo.m_nHeight);

    CHalvicImage16 src, dst;
    src.From8Bit(&rgShot[1], COLOR_SPACE_SRGB);
    CHDRMerge::_PARAM_ param;
    param.nPhotos = 3;
    for (int k = 0; k < 3; k++)
        param.pPhoto[k] = &rgShot[k];
    param.pGrayPhoto = &rgShot[1];
    param.nEnhance = HDR_ENHANCE;
    param.nHigh = param.nMid = param.nShadow = HDR_SHARE;
    param.nRadius = HDR_RADIUS;
    CHDRMerge merge;
    bool bOurs = false;
    const double dOursMs =
        BenchReport::TimeMs([&] { bOurs = BenchMain::RunAlgorithm(merge, &src, &dst, &param); }, REPEATS);
    CHalvicImage8 ours8;
    dst.To8Bit(&ours8, COLOR_SPACE_SRGB);
    double dClip = 0, dContrast = 0;
    Measure(ours8, dClip, dContrast);
    std::printf("  ours   (HDR merge)          %8.1f ms  clipped %.2f %%  local contrast %.2f%s\n", dOursMs,
                100 * dClip, dContrast, bOurs ? "" : "  FAILED");
    for (int k = 0; k < 3; k++)
    {
        Measure(rgShot[k], dClip, dContrast);
        std::printf("  shot %+d EV                              clipped %.2f %%  local contrast %.2f\n", 2 * k - 2,
                    100 * dClip, dContrast);
    }

#ifdef TREVIX_HAVE_OPENCV
    std::vector<cv::Mat> rgBgr(3);
    for (int k = 0; k < 3; k++)
    {
        const cv::Mat bgra(int(rgShot[k].m_nHeight), int(rgShot[k].m_nWidth), CV_8UC4, rgShot[k].m_pBits);
        cv::cvtColor(bgra, rgBgr[k], cv::COLOR_BGRA2BGR);
    }
    cv::Ptr<cv::MergeMertens> mertens = cv::createMergeMertens();
    cv::Mat fused;
    const double dPeerMs = BenchReport::TimeMs([&] { mertens->process(rgBgr, fused); }, PEER_REPEATS);
    cv::Mat fused8, fusedBgra;
    fused.convertTo(fused8, CV_8UC3, 255.0);
    cv::cvtColor(fused8, fusedBgra, cv::COLOR_BGR2BGRA);
    CHalvicImage8 peer8;
    peer8.Create(fusedBgra.cols, fusedBgra.rows);
    for (int y = 0; y < fusedBgra.rows; y++)
        std::copy(fusedBgra.ptr<CPixel8>(y), fusedBgra.ptr<CPixel8>(y) + fusedBgra.cols, peer8.GetBuffer(0, y));
    Measure(peer8, dClip, dContrast);
    std::printf("  opencv createMergeMertens   %8.1f ms  clipped %.2f %%  local contrast %.2f\n", dPeerMs,
                100 * dClip, dContrast);
    BenchReport::PrintPair("HDR merge 12MP", dOursMs, dPeerMs, "mertens");
    std::printf("  goal: at least 3x faster than Mertens: %s\n", dOursMs * 3 <= dPeerMs ? "met" : "NOT met");
#else
    BenchReport::PrintPair("HDR merge 12MP", dOursMs, -1, "mertens");
#endif
}

int Run()
{
    CHalvicImage8 photo;
    if (!BenchCorpus::LoadTexturedPhoto12MP("AlignBench", &photo))
        return 0;
    AlignCase(photo);
    HDRCase(photo);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, Run);
}
