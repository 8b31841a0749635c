// Multi-shot noise reduction beside its peers, in one run:
//   - merge: five aligned shots of 24 MP (a synthetic photo with seeded noise of sigma 8) averaged, alignment
//     excluded: ours (the 32-bit sums, each shot added through its map, the mean as the 16-bit working image, as the
//     album's merge does) with identity maps, with whole shifts and with sub-pixel turned maps, against ImageMagick
//     EvaluateImages with the mean operator ("-evaluate-sequence mean") on the same five shots;
//   - quality: a synthetic burst of 8 shots of 1280 x 1024 cut from one textured scene (the corpus photos are colour
//     charts, too flat for the alignment) at known whole shifts of up to 3 pixels, each with seeded Gaussian noise of
//     sigma 12: ours aligns the shots onto the middle one with the shake map and averages them; OpenCV
//     fastNlMeansDenoisingMulti denoises the middle shot with a temporal window of 7 shots, its strength h tuned over
//     a few values. Both are scored (PSNR over R, G, B) against the clean crop inside a margin of 8 pixels, beside a
//     single shot, and timed: ours with and without the alignment.
// Ours runs on the helper pool; ImageMagick and OpenCV on their own threads.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Bench/Common/ImagePeers.h"
#include "Bench/Common/ImageScore.h"
#include "Bench/Common/SyntheticPhoto.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Geometry/ShakeMap.h"
#include "Src/Trevix/Album/Merge/MultiShotMerge.h"
#include "Src/Trevix/Album/Merge/MultiShotSums.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#endif

namespace
{
// The merge case.
constexpr int MERGE_WIDTH = 6000, MERGE_HEIGHT = 4000; // 24 MP
constexpr int MERGE_SHOTS = 5;
constexpr int MERGE_NOISE = 8; // uniform noise of +-8 levels a channel
// The quality case.
constexpr int BURST_WIDTH = 1280, BURST_HEIGHT = 1024;
constexpr int BURST_SHOTS = 8;
constexpr int BURST_SCENE_WIDTH = 1300, BURST_SCENE_HEIGHT = 1040; // the scene the shots are cut from
constexpr double TEXTURE_AMPLITUDE = 25; // levels, of each scale of the scene's detail
constexpr int BURST_MAX_SHIFT = 3;
constexpr double BURST_SIGMA = 12;
constexpr int SCORE_MARGIN = 8;
constexpr int NLM_TEMPORAL_WINDOW = 7;
constexpr int NLM_TEMPLATE = 7, NLM_SEARCH = 21;
const double NLM_H_FACTORS[] = {0.6, 0.8, 1.0}; // h = factor x sigma
constexpr int PEER_THREADS = 8;
constexpr int REPEATS = 3;
constexpr int PEER_REPEATS = 1;
// Goals: faster than ImageMagick at the merge; at the burst, PSNR within 1 dB of the multi-frame non-local means in
// a tenth of its time or less.
constexpr double PSNR_GOAL_DB = 1.0;
constexpr double TIME_GOAL_SHARE = 0.1;

void AddUniformNoise(CHalvicImage8& img, int nAmplitude, uint32_t nSeed)
{
    std::mt19937 rng(nSeed);
    std::uniform_int_distribution<int> noise(-nAmplitude, nAmplitude);
    auto add = [&](uint8_t& v) { v = static_cast<uint8_t>(std::clamp(v + noise(rng), 0, 255)); };
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
    {
        add(img.m_pBits[i].r);
        add(img.m_pBits[i].g);
        add(img.m_pBits[i].b);
    }
}

SHAKE_MAP Affine(double a, double b, double c, double d, double e, double f)
{
    SHAKE_MAP m;
    m.a = a, m.b = b, m.c = c, m.d = d, m.e = e, m.f = f;
    return m;
}

// The album's merge of aligned shots: sums, every shot through its map, the mean as the 16-bit working image.
bool MergeShots(const std::vector<CHalvicImage8>& rgShots, const std::vector<SHAKE_MAP>& rgMaps, CHalvicImage16* pOut)
{
    CMultiShotSums sums;
    if (!sums.Create(rgShots[0].m_nWidth, rgShots[0].m_nHeight))
        return false;
    for (size_t i = 0; i < rgShots.size(); i++)
        if (!CMultiShotMerge::MergePhotoToResult(sums, rgShots[i], rgMaps[i]))
            return false;
    return sums.Average16(pOut);
}

void MergeCase()
{
    std::printf("merge: %d shots of %dx%d, alignment excluded\n", MERGE_SHOTS, MERGE_WIDTH, MERGE_HEIGHT);
    CHalvicImage8 photo;
    {
        const auto pPhoto16 = SyntheticPhoto::Make16(MERGE_WIDTH, MERGE_HEIGHT, 7);
        pPhoto16->To8Bit(&photo, COLOR_SPACE_SRGB);
    }
    std::vector<CHalvicImage8> rgShots(MERGE_SHOTS);
    for (int i = 0; i < MERGE_SHOTS; i++)
    {
        rgShots[i].DuplicateFrom(&photo);
        AddUniformNoise(rgShots[i], MERGE_NOISE, 100 + i);
    }
    photo.Free();

    struct MAPS
    {
        const char* pszName;
        std::vector<SHAKE_MAP> rgMaps;
    };
    const MAPS rgCases[] = {
        {"identity maps", std::vector<SHAKE_MAP>(MERGE_SHOTS)},
        {"whole shifts", {Affine(1, 0, 3, 0, 1, -2), Affine(1, 0, -1, 0, 1, 4), SHAKE_MAP(), Affine(1, 0, 2, 0, 1, 1),
                          Affine(1, 0, -5, 0, 1, -3)}},
        {"sub-pixel turned maps",
         {Affine(0.9999, 0.004, 3.3, -0.004, 0.9999, -2.6), Affine(1.0002, -0.002, -1.7, 0.002, 1.0002, 4.1),
          SHAKE_MAP(), Affine(0.9998, 0.001, 2.2, -0.001, 0.9998, 0.7), Affine(1, 0.003, -5.5, -0.003, 1, -3.25)}},
    };
    std::vector<double> rgOursMs;
    CHalvicImage16 ours;
    for (const MAPS& c : rgCases)
    {
        bool bOk = false;
        const double dMs = BenchReport::TimeMs([&] { bOk = MergeShots(rgShots, c.rgMaps, &ours); }, REPEATS);
        std::printf("  ours (%s) %.1f ms%s\n", c.pszName, dMs, bOk ? "" : "  FAILED");
        rgOursMs.push_back(dMs);
    }

#ifdef TREVIX_HAVE_MAGICK
    // The identity case's result beside ImageMagick's, so both did the same work.
    MergeShots(rgShots, rgCases[0].rgMaps, &ours);
    ExceptionInfo* pException = AcquireExceptionInfo();
    Image* pList = NewImageList();
    for (const CHalvicImage8& shot : rgShots)
        AppendImageToList(&pList, ImagePeers::MagickImageOf(shot));
    Image* pMean = nullptr;
    const double dPeerMs = BenchReport::TimeMs(
        [&] {
            if (pMean)
                DestroyImage(pMean);
            pMean = EvaluateImages(pList, MeanEvaluateOperator, pException);
        },
        PEER_REPEATS);
    CHalvicImage8 peer8, ours8;
    ours8.Create(ours.m_nWidth, ours.m_nHeight);
    CColorSpace::ToSRGB(&ours, &ours8);
    double dDiff = -1;
    if (pMean && ImagePeers::MagickPixels(pMean, &peer8))
    {
        double dSum = 0;
        uint64_t n = 0;
        for (uint32_t y = 0; y + 1 < peer8.m_nHeight; y += 7)
            for (uint32_t x = 0; x + 1 < peer8.m_nWidth; x += 7, n++)
            {
                const CPixel8 a = ours8.GetPixel(x, y), b = peer8.GetPixel(x, y);
                dSum += (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b)) / 3.0;
            }
        dDiff = n ? dSum / double(n) : -1;
    }
    std::printf("  imagemagick -evaluate-sequence mean %.1f ms; mean difference to ours %.2f levels\n", dPeerMs, dDiff);
    if (pMean)
        DestroyImage(pMean);
    DestroyImageList(pList);
    DestroyExceptionInfo(pException);
    BenchReport::PrintPair("multi-shot merge 5x24MP identity", rgOursMs[0], dPeerMs, "imagemagick");
    BenchReport::PrintPair("multi-shot merge 5x24MP sub-pixel", rgOursMs[2], dPeerMs, "imagemagick");
    BenchReport::PrintGoal("faster than ImageMagick with sub-pixel maps", rgOursMs[2] < dPeerMs);
#else
    BenchReport::PrintPair("multi-shot merge 5x24MP identity", rgOursMs[0], -1, "imagemagick");
#endif
    std::printf("  peak memory %.0f MB\n", BenchReport::PeakMemoryBytes() / 1048576.0);
}

// The inner part of a picture, SCORE_MARGIN from every edge: where every shot of the burst reaches.
void Inner(const CHalvicImage8& img, CHalvicImage8& out)
{
    out.Create(img.m_nWidth - 2 * SCORE_MARGIN, img.m_nHeight - 2 * SCORE_MARGIN);
    for (uint32_t y = 0; y < out.m_nHeight; y++)
        std::copy(img.GetBuffer(SCORE_MARGIN, y + SCORE_MARGIN), img.GetBuffer(SCORE_MARGIN, y + SCORE_MARGIN) +
                  out.m_nWidth, out.GetBuffer(0, y));
}

// PSNR of the inner parts.
double InnerPsnr(const CHalvicImage8& img, const CHalvicImage8& clean)
{
    CHalvicImage8 a, b;
    Inner(img, a);
    Inner(clean, b);
    return ImageScore::Psnr(a, b);
}

// Previews served from memory for the alignment.
class CBurstHost : public CMultiShotHost
{
public:
    std::map<std::wstring, const CHalvicImage8*> previews;
    bool LoadPreview(const std::wstring& szPath, CHalvicImage8* pImage) override
    {
        const auto it = previews.find(szPath);
        return it != previews.end() && pImage->DuplicateFrom(it->second);
    }
    int ShowMessage(const char* pszKey, const std::wstring&, int, int) override
    {
        std::printf("  message %s\n", pszKey);
        return 5100;
    }
};

void BurstCase(const CHalvicImage8& photo)
{
    std::printf("quality: burst of %d shots of %dx%d, sigma %.0f, whole shifts up to %d px\n", BURST_SHOTS,
                BURST_WIDTH, BURST_HEIGHT, BURST_SIGMA, BURST_MAX_SHIFT);
    const int x0 = (int(photo.m_nWidth) - BURST_WIDTH) / 2, y0 = (int(photo.m_nHeight) - BURST_HEIGHT) / 2;
    auto crop = [&](int dx, int dy, CHalvicImage8& out) {
        // Shot pixel (X, Y) shows the photo at (X - dx, Y - dy): its content lies (dx, dy) further on.
        out.Create(BURST_WIDTH, BURST_HEIGHT);
        for (int y = 0; y < BURST_HEIGHT; y++)
            std::copy(photo.GetBuffer(x0 - dx, y0 + y - dy), photo.GetBuffer(x0 - dx, y0 + y - dy) + BURST_WIDTH,
                      out.GetBuffer(0, y));
    };
    CHalvicImage8 clean;
    crop(0, 0, clean);

    std::vector<CHalvicImage8> rgShots(BURST_SHOTS);
    const int nRef = static_cast<int>(CMultiShotMerge::ReferenceIndex(BURST_SHOTS));
    CBurstHost host;
    std::vector<MULTI_SHOT> rgList;
    double dSingle = 0;
    for (int i = 0; i < BURST_SHOTS; i++)
    {
        const int dx = i == nRef ? 0 : (i * 5) % (2 * BURST_MAX_SHIFT + 1) - BURST_MAX_SHIFT;
        const int dy = i == nRef ? 0 : (i * 3) % (2 * BURST_MAX_SHIFT + 1) - BURST_MAX_SHIFT;
        crop(dx, dy, rgShots[i]);
        SyntheticPhoto::AddGaussianNoise(rgShots[i], BURST_SIGMA, 500 + i);
        MULTI_SHOT shot;
        shot.szPath = L"burst" + std::to_wstring(i) + L".jpg";
        shot.szName = L"burst" + std::to_wstring(i);
        rgList.push_back(shot);
        host.previews[shot.szPath] = &rgShots[i];
        if (i == nRef)
            dSingle = InnerPsnr(rgShots[i], clean);
    }
    std::printf("  one noisy shot: PSNR %.2f dB\n", dSingle);

    // Ours: the alignment of every shot onto the middle one, then the merge.
    CMultiShotMerge merge(host);
    std::vector<SHAKE_MAP> rgMaps;
    bool bAligned = false;
    const double dAlignMs = BenchReport::TimeMs(
        [&] { bAligned = merge.AlignShots(rgList, nRef, false, false, rgMaps); }, 1);
    double dWorstShift = 0;
    for (int i = 0; bAligned && i < BURST_SHOTS; i++)
    {
        const int dx = i == nRef ? 0 : (i * 5) % (2 * BURST_MAX_SHIFT + 1) - BURST_MAX_SHIFT;
        const int dy = i == nRef ? 0 : (i * 3) % (2 * BURST_MAX_SHIFT + 1) - BURST_MAX_SHIFT;
        dWorstShift = std::max({dWorstShift, std::abs(rgMaps[i].c - dx), std::abs(rgMaps[i].f - dy)});
    }
    std::printf("  ours alignment %.1f ms%s, largest shift error %.3f px\n", dAlignMs, bAligned ? "" : "  FAILED",
                dWorstShift);
    CMultiShotSums sums;
    CHalvicImage8 ours8;
    CHalvicImage16 ours16;
    const double dMergeMs = BenchReport::TimeMs(
        [&] {
            sums.Create(BURST_WIDTH, BURST_HEIGHT);
            for (int i = 0; bAligned && i < BURST_SHOTS; i++)
                CMultiShotMerge::MergePhotoToResult(sums, rgShots[i], rgMaps[i]);
            sums.Average16(&ours16);
        },
        REPEATS);
    sums.Average8(&ours8);
    const double dOursPsnr = InnerPsnr(ours8, clean);
    const double dOursMs = dAlignMs + dMergeMs;
    std::printf("  ours merge %.1f ms, with the alignment %.1f ms: PSNR %.2f dB\n", dMergeMs, dOursMs, dOursPsnr);

#ifdef TREVIX_HAVE_OPENCV
    cv::setNumThreads(PEER_THREADS);
    std::vector<cv::Mat> rgBgr(BURST_SHOTS);
    for (int i = 0; i < BURST_SHOTS; i++)
    {
        const cv::Mat bgra(BURST_HEIGHT, BURST_WIDTH, CV_8UC4, rgShots[i].m_pBits);
        cv::cvtColor(bgra, rgBgr[i], cv::COLOR_BGRA2BGR);
    }
    double dPeerPsnr = 0, dPeerMs = -1, dBestH = 0;
    for (const double dFactor : NLM_H_FACTORS)
    {
        const float h = static_cast<float>(dFactor * BURST_SIGMA);
        cv::Mat result;
        const double dMs = BenchReport::TimeMs(
            [&] {
                cv::fastNlMeansDenoisingMulti(rgBgr, result, nRef, NLM_TEMPORAL_WINDOW, h, NLM_TEMPLATE, NLM_SEARCH);
            },
            PEER_REPEATS);
        cv::Mat bgra;
        cv::cvtColor(result, bgra, cv::COLOR_BGR2BGRA);
        CHalvicImage8 peer8;
        peer8.Create(BURST_WIDTH, BURST_HEIGHT);
        for (int y = 0; y < BURST_HEIGHT; y++)
            std::copy(bgra.ptr<CPixel8>(y), bgra.ptr<CPixel8>(y) + BURST_WIDTH, peer8.GetBuffer(0, y));
        const double dPsnr = InnerPsnr(peer8, clean);
        std::printf("  opencv fastNlMeansDenoisingMulti h %.1f: %.1f ms, PSNR %.2f dB\n", h, dMs, dPsnr);
        if (dPsnr > dPeerPsnr)
            dPeerPsnr = dPsnr, dPeerMs = dMs, dBestH = h;
    }
    std::printf("  best peer h %.1f\n", dBestH);
    BenchReport::PrintPair("multi-shot burst 8x1.3MP with alignment", dOursMs, dPeerMs, "fastNlMeansMulti");
    BenchReport::PrintPair("multi-shot burst 8x1.3MP merge only", dMergeMs, dPeerMs, "fastNlMeansMulti");
    std::printf("  PSNR ours %.2f dB, peer %.2f dB, difference %+.2f dB\n", dOursPsnr, dPeerPsnr,
                dOursPsnr - dPeerPsnr);
    BenchReport::PrintGoal("PSNR within 1 dB of the multi-frame non-local means",
                           dOursPsnr >= dPeerPsnr - PSNR_GOAL_DB);
    BenchReport::PrintGoal("a tenth of its time or less (with the alignment)", dOursMs <= TIME_GOAL_SHARE * dPeerMs);
#else
    BenchReport::PrintPair("multi-shot burst 8x1.3MP with alignment", dOursMs, -1, "fastNlMeansMulti");
#endif
}

int Run()
{
    std::printf("machine load %.1f\n", BenchReport::LoadAverage());
    const auto pPhoto = SyntheticPhoto::MakeTextured8(BURST_SCENE_WIDTH, BURST_SCENE_HEIGHT, 3, 77, TEXTURE_AMPLITUDE);
    if (!pPhoto)
        return 1;
    BurstCase(*pPhoto);
    MergeCase();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunWithPeersOnHelperPool(argc, argv, Run);
}
