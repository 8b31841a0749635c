// Mask growing and shrinking by a disc (CChannelOP::Expand / Shrink) at r = 5, 20 and 50 on a 12 MP mask (4000 x
// 3000), dense (large soft-edged blobs over most of the frame) and sparse (a few small blobs), against OpenCV
// dilate / erode with an elliptic kernel of the same size in the same run. Ours runs on the helper pool, OpenCV on
// its own thread pool. Before timing, the share of pixels where the two differ is printed: OpenCV's ellipse is not
// exactly the Euclidean disc, so a small share differs along the edges.
#include "Bench/Common/BenchMain.h"
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr int WIDTH = 4000;
constexpr int HEIGHT = 3000; // 12 MP
constexpr int REPEATS = 3;

// Soft-edged discs of seeded centres and radii; nBlobs of up to nMaxRadius pixels.
std::unique_ptr<CChannel8> MakeMask(int nBlobs, int nMaxRadius, uint32_t nSeed)
{
    auto ch = std::make_unique<CChannel8>();
    if (!ch->Create(WIDTH, HEIGHT))
        return nullptr;
    std::fill(ch->m_pBits, ch->m_pBits + ch->m_nbyteSize, uint8_t(0));
    std::mt19937 rng(nSeed);
    for (int i = 0; i < nBlobs; i++)
    {
        const int cx = static_cast<int>(rng() % WIDTH), cy = static_cast<int>(rng() % HEIGHT);
        const int r = 5 + static_cast<int>(rng() % nMaxRadius);
        for (int y = std::max(0, cy - r - 2); y < std::min(HEIGHT, cy + r + 2); y++)
            for (int x = std::max(0, cx - r - 2); x < std::min(WIDTH, cx + r + 2); x++)
            {
                const double d = std::hypot(x - cx, y - cy);
                const int v = static_cast<int>(std::lround(std::clamp((r + 1 - d) * 127.5, 0.0, 255.0)));
                uint8_t* p = ch->GetBuffer(x, y);
                *p = static_cast<uint8_t>(std::max<int>(*p, v));
            }
    }
    return ch;
}

#ifdef TREVIX_HAVE_OPENCV
cv::Mat Wrap(const CChannel8& ch)
{
    return cv::Mat(static_cast<int>(ch.m_nHeight), static_cast<int>(ch.m_nWidth), CV_8UC1, ch.m_pBits);
}

double DifferingShare(const CChannel8& ours, const cv::Mat& peer)
{
    if (ours.m_pBits == nullptr)
        return cv::countNonZero(peer) / static_cast<double>(peer.total());
    cv::Mat diff;
    cv::absdiff(Wrap(ours), peer, diff);
    return cv::countNonZero(diff) / static_cast<double>(diff.total());
}
#endif

void BenchOne(const char* szMask, const CChannel8& src, int r, bool bGrow)
{
    CChannelOP op;
    CChannel8 out;
    const double dOurs = BenchReport::TimeMs(
        [&] {
            if (bGrow)
                op.Expand(&src, &out, r);
            else
                op.Shrink(&src, &out, r, false);
            benchmark::DoNotOptimize(out.m_pBits);
        },
        REPEATS);
    char szLabel[96];
    std::snprintf(szLabel, sizeof(szLabel), "%s r=%d %s 12MP", bGrow ? "Expand" : "Shrink", r, szMask);
    double dPeer = -1;
#ifdef TREVIX_HAVE_OPENCV
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1));
    cv::Mat in = Wrap(src), res;
    auto peer = [&] {
        if (bGrow)
            cv::dilate(in, res, kernel);
        else
            cv::erode(in, res, kernel);
        benchmark::DoNotOptimize(res.data);
    };
    peer();
    std::printf("%s check: %.4f%% of pixels differ from OpenCV's ellipse\n", szLabel, 100 * DifferingShare(out, res));
    dPeer = BenchReport::TimeMs(peer, REPEATS);
#endif
    BenchReport::PrintPair(szLabel, dOurs, dPeer, "opencv");
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunOnHelperPool(argc, argv, [] {
        auto dense = MakeMask(/*nBlobs=*/400, /*nMaxRadius=*/300, 3);
        auto sparse = MakeMask(/*nBlobs=*/6, /*nMaxRadius=*/60, 4);
        if (!dense || !sparse)
            return 1;
        for (int r : {5, 20, 50})
            for (bool bGrow : {true, false})
            {
                BenchOne("dense", *dense, r, bGrow);
                BenchOne("sparse", *sparse, r, bGrow);
            }
        return 0;
    });
}
