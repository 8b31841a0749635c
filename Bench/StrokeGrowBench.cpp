// Stroke growers and segmentation: main-thread latency of growing strokes on a 2000 x 1500 photo (the classifier
// grower with its training and per-row classification, and the colour-difference grower), with the inside mask's
// intersection-over-union against the truth outside the band; OpenCV's watershed on the same stroke markers and
// grabCut started from the same strokes beside them. Segmentation of 12 MP and of the main road's 24 MP composite
// beside OpenCV's watershed started from the same seed groups; at 24 MP also the whole job as the in/out page runs it
// (the 16-bit photo converted first), the work it does before the first smart stroke can start.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/Strokes/ImageSegment.h"
#include "Src/Algorithm/Matting/Strokes/StrokeGrow.h"
#include "Src/Algorithm/Matting/Strokes/StrokeGrow2.h"
#include "Tests/Algorithm/Matting/Strokes/StrokeTestUtil.h"
#include "Tests/Common/SyntheticComposite.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr int REPEATS = 3;

#ifdef TREVIX_HAVE_OPENCV
cv::Mat ToMat8(const CHalvicImage16& img)
{
    CHalvicImage8 img8;
    img.To8Bit(&img8, COLOR_SPACE_SRGB);
    cv::Mat m(int(img.m_nHeight), int(img.m_nWidth), CV_8UC3);
    for (uint32_t i = 0; i < img8.m_nTotalPixel; ++i)
    {
        const CPixel8 p = img8.m_pBits[i];
        m.data[3 * i] = p.b, m.data[3 * i + 1] = p.g, m.data[3 * i + 2] = p.r;
    }
    return m;
}

// IoU of a full object mask (no band) against the truth.
double FullIoU(const cv::Mat& object, const CChannel8& truth)
{
    uint64_t nBoth = 0, nEither = 0;
    for (uint32_t i = 0; i < truth.m_nbyteSize; ++i)
    {
        const bool a = object.data[i] != 0, b = truth.m_pBits[i] != 0;
        nBoth += a && b;
        nEither += a || b;
    }
    return nEither ? double(nBoth) / double(nEither) : 1.0;
}
#endif

void BenchGrow(uint32_t w, uint32_t h)
{
    StrokeTestUtil::PROBLEM p = StrokeTestUtil::Make(w, h, 3, true);
    const std::string szSize = std::to_string(w) + "x" + std::to_string(h);
    auto pIn = std::make_shared<CChannel8>(), pArea = std::make_shared<CChannel8>();
    int nVerdict = -1;
    const double dOurs2 = BenchReport::TimeMs(
        [&] {
            std::srand(1);
            CStrokeGrow2 g;
            g.GrowStroke(p.pStroke, pIn, pArea, p.pImage.get());
            nVerdict = g.IsSuitableForStrokeMatting();
        },
        REPEATS);
    const StrokeTestUtil::SCORE s2 = StrokeTestUtil::Score(*pIn, *pArea, *p.pTruth);
    const double dOurs1 = BenchReport::TimeMs(
        [&] {
            CStrokeGrow g;
            g.GrowStroke(p.pStroke, pIn, pArea, p.pImage.get());
        },
        REPEATS);
    const StrokeTestUtil::SCORE s1 = StrokeTestUtil::Score(*pIn, *pArea, *p.pTruth);
    std::printf("classifier grower %s: verdict %d, IoU outside band %.4f, band %.1f %%\n", szSize.c_str(), nVerdict,
                s2.dIoU, 100 * s2.dBandFraction);
    std::printf("difference grower %s: IoU outside band %.4f, band %.1f %%\n", szSize.c_str(), s1.dIoU,
                100 * s1.dBandFraction);

    double dWatershed = -1, dGrabCut = -1;
#ifdef TREVIX_HAVE_OPENCV
    const cv::Mat img = ToMat8(*p.pImage);
    cv::Mat markers(int(h), int(w), CV_32S), object;
    auto fillMarkers = [&] {
        for (uint32_t i = 0; i < p.pStroke->m_nbyteSize; ++i)
        {
            const uint8_t v = p.pStroke->m_pBits[i];
            reinterpret_cast<int*>(markers.data)[i] = v == STROKE_IN ? 2 : v == STROKE_OUT ? 1 : 0;
        }
    };
    dWatershed = BenchReport::TimeMs(
        [&] {
            fillMarkers();
            cv::watershed(img, markers);
        },
        REPEATS);
    object = markers == 2;
    std::printf("opencv watershed %s: IoU %.4f\n", szSize.c_str(), FullIoU(object, *p.pTruth));
    cv::Mat gcMask(int(h), int(w), CV_8U), bgd, fgd;
    dGrabCut = BenchReport::TimeMs(
        [&] {
            for (uint32_t i = 0; i < p.pStroke->m_nbyteSize; ++i)
            {
                const uint8_t v = p.pStroke->m_pBits[i];
                gcMask.data[i] = v == STROKE_IN ? cv::GC_FGD : v == STROKE_OUT ? cv::GC_BGD : cv::GC_PR_BGD;
            }
            cv::grabCut(img, gcMask, cv::Rect(), bgd, fgd, 2, cv::GC_INIT_WITH_MASK);
        },
        1);
    object = (gcMask == cv::GC_FGD) | (gcMask == cv::GC_PR_FGD);
    std::printf("opencv grabCut (2 iterations) %s: IoU %.4f\n", szSize.c_str(), FullIoU(object, *p.pTruth));
#endif
    BenchReport::PrintPair("GrowStroke classifier " + szSize + " vs watershed", dOurs2, dWatershed, "opencv");
    BenchReport::PrintPair("GrowStroke difference " + szSize + " vs watershed", dOurs1, dWatershed, "opencv");
    BenchReport::PrintPair("GrowStroke classifier " + szSize + " vs grabCut", dOurs2, dGrabCut, "opencv");
}

// Segments photo (its 8-bit sRGB copy) and, with bJob, also runs the whole job from the 16-bit photo as the in/out
// page does, checked to give the same map.
void BenchSegment(const CHalvicImage16& photo, bool bJob)
{
    const uint32_t w = photo.m_nWidth, h = photo.m_nHeight;
    CHalvicImage8 img8;
    photo.To8Bit(&img8, COLOR_SPACE_SRGB);
    CChannel16 map;
    int nGroups = 0;
    const double dOurs = BenchReport::TimeMs(
        [&] {
            CImageSegment seg;
            nGroups = seg.Segment(&img8, &map, SEGMENT_THRESHOLD);
        },
        REPEATS);
    const std::string szLabel = "Segment " + std::to_string(w * uint64_t(h) / 1000000) + "MP";
    std::printf("%s: %d group numbers, peak %.0f MB\n", szLabel.c_str(), nGroups,
                double(BenchReport::PeakMemoryBytes()) / 1e6);
    double dPeer = -1;
#ifdef TREVIX_HAVE_OPENCV
    // The same seed groups as markers (ours seeds on a reduced copy and enlarges them).
    // (Above 640 pixels the seeds come from the reduced copy's own edges, so no full-size edge map is needed.)
    CImageSegment seeder;
    CChannel16 seeds;
    seeder.SegmentInit(&img8, &seeds, SEGMENT_THRESHOLD);
    const cv::Mat img = ToMat8(photo);
    cv::Mat markers(int(h), int(w), CV_32S);
    dPeer = BenchReport::TimeMs(
        [&] {
            for (uint32_t i = 0; i < seeds.m_nTotalPixel; ++i)
            {
                const uint16_t v = seeds.m_pBits[i];
                reinterpret_cast<int*>(markers.data)[i] = v == SEGMENT_BORDER ? 0 : v;
            }
            cv::watershed(img, markers);
        },
        REPEATS);
#endif
    BenchReport::PrintPair(szLabel + " vs watershed on the same seeds", dOurs, dPeer, "opencv");
    if (!bJob)
        return;
    CChannel16 jobMap;
    CHalvicImage16& source = const_cast<CHalvicImage16&>(photo); // the job only reads it
    const double dJob = BenchReport::TimeMs(
        [&] {
            CImageSegment seg;
            BenchMain::RunAlgorithm(seg, &source, nullptr, &jobMap);
        },
        REPEATS);
    const bool bSame = jobMap.m_nTotalPixel == map.m_nTotalPixel &&
                       std::equal(map.m_pBits, map.m_pBits + map.m_nTotalPixel, jobMap.m_pBits);
    std::printf("%s job from the 16-bit photo: %s map as the 8-bit segmentation\n", szLabel.c_str(),
                bSame ? "the same" : "NOT the same");
    BenchReport::PrintPair(szLabel + " job vs watershed on the same seeds", dJob, dPeer, "opencv");
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(
        argc, argv,
        [] {
            BenchGrow(2000, 1500);
            BenchSegment(*StrokeTestUtil::Make(4000, 3000, 4, true).pImage, false);
            // The main road's photo: a composite whose textures leave half its pixels unseeded.
            BenchSegment(*SyntheticComposite::Make(6000, 4000, 11).pImage, true);
            return 0;
        },
        " (the growers run on the calling thread)");
}
