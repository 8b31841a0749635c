// Neural-network image path: the shipped deblurring network (NN/focus.nnm beside the executable) run by the patch
// runner over a 12 MP photo with 1, 2 and 8 helper threads, and one 3 × 3 and one 5 × 5 convolution layer over a
// 12 MP grey plane side by side with OpenCV's filter2D on the same plane.
#include "Bench/Common/BenchReport.h"
#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/NN/ConvLayer.h"
#include "Lib/NN/NNImage.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/NNAlgorithm.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#ifdef TREVIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr int WIDTH = 4000;  // 4000 × 3000 = 12 MP
constexpr int HEIGHT = 3000;

// The deblurring run as the lens deblurring filter does it: grey channel in, network, luma back.
class CFocusRunner : public CNNAlgorithm
{
public:
    bool PrepareInput() override
    {
        // The output plane takes its size from the grey one, so the grey channel has to be built
        // first; a failure there skips the second step.
        return BuildGrayscaleChannel(*m_pSrcImage, m_chGrey) && m_chOut.Create(m_chGrey.m_nWidth, m_chGrey.m_nHeight);
    }
    bool PreparePatch(CNNImage& image, const CRectI& rect) override { return image.CreateFrom(m_chGrey, rect); }
    void PutbackPatch(const CNNImage& output, const CRectI& rect) override
    {
        // The patch is read from its own origin but written at the rectangle's offset in the whole
        // plane. One float is read per pixel, so the output must have a single channel.
        for (int y = 0; y < rect.height; ++y)
        {
            const float* pIn = output.GetBuffer(0, y);
            uint8_t* pOut = m_chOut.GetBuffer(rect.x, rect.y + y);
            // Clamping before scaling keeps the rounded value inside a byte: 0.5 gives 127.5 and
            // is stored as 128, while 1.2 is cut to 1 and stored as 255.
            for (int x = 0; x < rect.width; ++x)
                pOut[x] = static_cast<uint8_t>(std::lround(std::min(std::max(pIn[x], 0.0f), 1.0f) * 255.0f));
        }
    }
    bool AfterProcess() override { return PutbackGrayscaleChannel(*m_pDstImage, m_chOut); }

    // Eight bits per pixel, so the 16-bit source reaches the network with at most 256 grey levels.
    CChannel8 m_chGrey;
    CChannel8 m_chOut;
};

// A photo-like 12 MP image: smooth shading plus seeded detail.
void FillImage(CHalvicImage16& image)
{
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> noise(-3000, 3000);
    for (uint32_t y = 0; y < image.m_nHeight; ++y)
        for (uint32_t x = 0; x < image.m_nWidth; ++x)
        {
            // The sum stays within 2000 to 38000 (20000 ± 15000 ± 3000), so the ± 2000 channel
            // offsets span 0 to 40000 and fit 16 bits without clipping.
            const int v = 20000 + static_cast<int>(15000 * std::sin(x * 0.01) * std::cos(y * 0.013)) + noise(gen);
            image.GetBuffer(x, y)->SafeSet(v, v + 2000, v - 2000);
            image.GetBuffer(x, y)->a = 65535;
        }
}

void BenchFocusNetwork(CHalvicImage16& src)
{
    for (int nHelpers : {1, 2, 8})
    {
        CAlgorithmThread worker(nullptr, nHelpers);
        if (!worker.Start())
            continue;
        // The global points at a local of this loop pass, so it has to be cleared before the
        // worker is destroyed.
        g_AThread = &worker;
        bool bOk = true;
        const double dMs = BenchReport::TimeMs(
            [&] {
                // Runner and destination are new for every timed run, so the time includes loading
                // the network file.
                CFocusRunner runner;
                CHalvicImage16 dst;
                // Once a run has failed, bOk stays false and later repeats skip both the load and
                // the run.
                bOk = bOk && runner.LoadNetwork(L"NN/focus.nnm") &&
                      worker.DoAlgorithm(&runner, &src, &dst, nullptr, 0) == 0;
                // The worker was handed the addresses of runner and dst, so the wait must come
                // before m_bSuccess is read and before both go out of scope.
                worker.WaitWhileBusy();
                bOk = bOk && runner.m_bSuccess;
                benchmark::DoNotOptimize(dst.m_pBits);
            },
            2);
        g_AThread = nullptr;
        worker.Stop();
        // Tested after the worker is stopped, so the early return leaves no global pointer behind.
        if (!bOk)
        {
            std::printf("focus.nnm 12MP: the network did not run (is NN/focus.nnm beside the executable?)\n");
            return;
        }
        // 12 MP over dMs / 1000 seconds: 600 ms gives 20 MP/s.
        std::printf("focus.nnm deblur 12MP  ours %.1f ms  helpers %d  (%.1f MP/s)\n", dMs, nHelpers,
                    12000.0 / dMs);
    }
}

void BenchConvolution(int nFilterSize)
{
    std::srand(1);
    CConvLayer layer;
    if (!layer.CreateLayer(1, nFilterSize, 1, 1, DIRECT) || !layer.OnWeightsChanged())
        return;
    CNNImage input;
    // An unpadded filter of side n loses n - 1 pixels in each direction, so a 3 × 3 run needs 4002
    // × 3002 input to yield 4000 × 3000.
    if (!input.Create(WIDTH + nFilterSize - 1, HEIGHT + nFilterSize - 1, 1))
        return;
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    for (int64_t n = 0; n < input.m_nBytes / 4; ++n)
        input.m_pData[n] = dist(gen);
    const std::string szLabel =
        "Convolution " + std::to_string(nFilterSize) + "x" + std::to_string(nFilterSize) + " 12MP float (both 1 thread)";
    const double dOurs = BenchReport::TimeMs([&] { layer.Run(input); benchmark::DoNotOptimize(layer.m_output.m_pData); });
    // Stays negative in a build without OpenCV, which marks the peer time as absent.
    double dPeer = -1.0;
#ifdef TREVIX_HAVE_OPENCV
    cv::setNumThreads(1);
    // Wraps the input buffer without copying; with no step given, OpenCV takes the rows as tightly
    // packed.
    const cv::Mat in(input.m_nHeight, input.m_nWidth, CV_32F, input.m_pData);
    cv::Mat kernel(nFilterSize, nFilterSize, CV_32F, layer.m_vecWeight.m_pData), res;
    // filter2D correlates with the anchor at the centre; the valid region of its output is ours.
    cv::filter2D(in, res, CV_32F, kernel, cv::Point(-1, -1), 0.0, cv::BORDER_REPLICATE);
    double dMaxDiff = 0.0;
    // Our pixel (0, 0) lies at (1, 1) in OpenCV's result for 3 × 3 and at (2, 2) for 5 × 5.
    const int h = nFilterSize / 2;
    // The strides sample 31 rows by 45 columns, 1395 points in all.
    for (int y = 0; y < HEIGHT; y += 97)
        for (int x = 0; x < WIDTH; x += 89)
            dMaxDiff = std::max(dMaxDiff, std::fabs(static_cast<double>(res.at<float>(y + h, x + h)) -
                                                    layer.m_output.GetBuffer(x, y)[0]));
    std::printf("%s check: max difference to OpenCV %.2g\n", szLabel.c_str(), dMaxDiff);
    // The check above has already allocated res, so the timed calls reuse its memory.
    dPeer = BenchReport::TimeMs([&] {
        cv::filter2D(in, res, CV_32F, kernel, cv::Point(-1, -1), 0.0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(res.data);
    });
#endif
    BenchReport::PrintPair(szLabel, dOurs, dPeer, "opencv");
}
} // namespace

int main(int argc, char** argv)
{
    InitImageCore();
    CHalvicImage16 src;
    // This is the one failure that changes the exit code; the benchmarks below return nothing, so
    // main still ends with 0 if they fail.
    if (!src.Create(WIDTH, HEIGHT))
        return 1;
    FillImage(src);
    BenchFocusNetwork(src);
    BenchConvolution(3);
    BenchConvolution(5);
    benchmark::Initialize(&argc, argv);
    return 0;
}
