// Neural-network engine: training presentations per second of the stroke classifier's 9-8-8-8-1 network, and its
// forward pass over a 12 MP feature image (9 features a pixel), run one image row at a time as the stroke grower
// does, with the four-lane and the one-lane dot product side by side. One thread; there is no peer.
#include "Bench/Common/BenchReport.h"
#include "Lib/NN/DotProduct.h"
#include "Lib/NN/FlatLayer.h"
#include "Lib/NN/NNVector.h"
#include "Lib/NN/NeuralNetwork.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int FEATURES = 9;
constexpr int BATCH = 16;
constexpr int IMAGE_WIDTH = 4000;  // 4000 × 3000 = 12 MP
constexpr int IMAGE_HEIGHT = 3000;

// The stroke classifier's network, seeded, with the given dot-product lanes.
std::unique_ptr<CNeuralNetwork> BuildStrokeNetwork(int nLanes)
{
    std::srand(1);
    auto pNetwork = std::make_unique<CNeuralNetwork>();
    pNetwork->m_nLanes = nLanes;
    const int rgNodes[] = {8, 8, 8, 1};
    CFlatLayer* pPrevious = nullptr;
    for (int l = 0; l < 4; ++l)
    {
        CFlatLayer* pLayer = static_cast<CFlatLayer*>(pNetwork->NewLayer(NN_LAYER_FLAT));
        pLayer->CreateLayer(rgNodes[l], l == 0 ? FEATURES : 0, pPrevious, l == 3 ? DIRECT : RELU_LEAK);
        pPrevious = pLayer;
    }
    for (CLayer* pLayer : pNetwork->m_rgpLayers)
    {
        CFlatLayer* pFlat = static_cast<CFlatLayer*>(pLayer);
        pFlat->InitWeights(0.2f, 1);
        pFlat->SetLearningSpeed(pFlat == pPrevious ? 0.02f : 0.1f);
        pFlat->SetUseOldDelta(0.9f);
    }
    return pNetwork;
}

void FillSeeded(float* p, size_t n, unsigned uSeed)
{
    std::mt19937 gen(uSeed);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    for (size_t i = 0; i < n; ++i)
        p[i] = dist(gen);
}

// The 12 MP feature image, built once.
const std::vector<float>& FeatureImage()
{
    static const std::vector<float> s_rgFeature = [] {
        std::vector<float> rg(static_cast<size_t>(IMAGE_WIDTH) * IMAGE_HEIGHT * FEATURES);
        FillSeeded(rg.data(), rg.size(), 7);
        return rg;
    }();
    return s_rgFeature;
}

// One training step a call: forward and backward over one batch of 16 presentations.
void TrainBatches(CNeuralNetwork& network, const CNNVector& input, const CNNVector& target, int nBatches)
{
    for (int b = 0; b < nBatches; ++b)
    {
        network.RunVectorFwd(input);
        network.RunVectorBwd(target, false);
    }
}

// Every image row through the network, as one batch of IMAGE_WIDTH samples; returns a checksum of the outputs.
float ForwardImage(CNeuralNetwork& network, CNNVector& row)
{
    const std::vector<float>& rgFeature = FeatureImage();
    const CFlatLayer* pLast = static_cast<const CFlatLayer*>(network.m_rgpLayers.back());
    float fSum = 0.0f;
    for (int y = 0; y < IMAGE_HEIGHT; ++y)
    {
        for (int x = 0; x < IMAGE_WIDTH; ++x)
            row.SetStride(x, rgFeature.data() + (static_cast<size_t>(y) * IMAGE_WIDTH + x) * FEATURES);
        network.RunVectorFwd(row);
        fSum += pLast->m_vecOutput.m_pData[IMAGE_WIDTH / 2];
    }
    return fSum;
}

void BM_TrainPresentations(benchmark::State& state)
{
    auto pNetwork = BuildStrokeNetwork(static_cast<int>(state.range(0)));
    CNNVector input, target;
    input.Create(FEATURES, BATCH);
    target.Create(1, BATCH);
    FillSeeded(input.m_pData, input.m_nTotal, 3);
    FillSeeded(target.m_pData, target.m_nTotal, 4);
    for (auto _ : state)
    {
        TrainBatches(*pNetwork, input, target, 1);
        benchmark::DoNotOptimize(pNetwork->m_rgpLayers.back());
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(BM_TrainPresentations)->Arg(4)->Arg(1)->ArgName("lanes");

void BM_Forward12MP(benchmark::State& state)
{
    auto pNetwork = BuildStrokeNetwork(static_cast<int>(state.range(0)));
    CNNVector row;
    row.Create(FEATURES, IMAGE_WIDTH);
    FeatureImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(ForwardImage(*pNetwork, row));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(IMAGE_WIDTH) * IMAGE_HEIGHT);
}
BENCHMARK(BM_Forward12MP)->Arg(4)->Arg(1)->ArgName("lanes")->Unit(benchmark::kMillisecond)->Iterations(2);

void PrintSummary()
{
    for (int nLanes : {4, 1})
    {
        auto pNetwork = BuildStrokeNetwork(nLanes);
        CNNVector input, target;
        input.Create(FEATURES, BATCH);
        target.Create(1, BATCH);
        FillSeeded(input.m_pData, input.m_nTotal, 3);
        FillSeeded(target.m_pData, target.m_nTotal, 4);
        constexpr int BATCHES = 20000;
        const double dTrainMs = BenchReport::TimeMs([&] { TrainBatches(*pNetwork, input, target, BATCHES); });
        std::printf("%-40s ours %9.2f ms  %.2f M presentations/s  threads 1\n",
                    ("NN train 9-8-8-8-1 lanes=" + std::to_string(nLanes)).c_str(), dTrainMs,
                    BATCHES * BATCH / dTrainMs / 1000.0);

        CNNVector row;
        row.Create(FEATURES, IMAGE_WIDTH);
        float fSink = 0.0f;
        const double dForwardMs = BenchReport::TimeMs([&] { fSink += ForwardImage(*pNetwork, row); }, 2);
        benchmark::DoNotOptimize(fSink);
        std::printf("%-40s ours %9.2f ms  %.1f MP/s  threads 1  peak %.0f MB\n",
                    ("NN forward 9-8-8-8-1 12MP lanes=" + std::to_string(nLanes)).c_str(), dForwardMs,
                    12.0 / dForwardMs * 1000.0, BenchReport::PeakMemoryBytes() / 1048576.0);
    }
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PrintSummary();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
