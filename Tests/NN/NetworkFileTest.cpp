// Tests of network-file loading: the record fixtures, how the input depth is found, the pooling and local-maximum
// bytes, records without data, and refusal of short and hostile files.
#include "Lib/NN/ConvLayer.h"
#include "Lib/NN/DeconvLayer.h"
#include "Lib/NN/LocalMaxLayer.h"
#include "Lib/NN/NeuralNetwork.h"
#include "Lib/NN/PoolLayer.h"
#include "Tests/Common/TestEnv.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& rg, uint16_t u)
{
    rg.push_back(static_cast<uint8_t>(u));
    rg.push_back(static_cast<uint8_t>(u >> 8));
}

void PutU32(Bytes& rg, uint32_t u)
{
    for (int n = 0; n < 4; ++n)
        rg.push_back(static_cast<uint8_t>(u >> (8 * n)));
}

void PutFloat(Bytes& rg, float f)
{
    uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    PutU32(rg, u);
}

// Filter data: filter k's weights are k + 1 + tap / 1000, its bias −k, its slope 0.25.
void PutFilters(Bytes& rg, int nFilters, int nTaps)
{
    for (int k = 0; k < nFilters; ++k)
    {
        for (int t = 0; t < nTaps; ++t)
            PutFloat(rg, static_cast<float>(k + 1) + static_cast<float>(t) / 1000.0f);
        PutFloat(rg, static_cast<float>(-k));
        PutFloat(rg, 0.25f);
    }
}

void PutConv(Bytes& rg, int fs, int nHeadDepth, int nFilters, int nDataDepth, uint32_t acf = RELU_LEAK, int nStep = 1)
{
    rg.push_back(static_cast<uint8_t>(nStep));
    rg.push_back(static_cast<uint8_t>(fs));
    PutU16(rg, static_cast<uint16_t>(nHeadDepth));
    PutU16(rg, static_cast<uint16_t>(nFilters));
    PutU16(rg, 0);
    PutU32(rg, acf);
    PutU32(rg, static_cast<uint32_t>(4 * fs * fs * nDataDepth * nFilters));
    PutFilters(rg, nFilters, fs * fs * nDataDepth);
}

void PutDeconv(Bytes& rg, int nScale, int fs, int nDepth, int nExtent, int nFilters)
{
    rg.push_back(static_cast<uint8_t>(nScale));
    rg.push_back(static_cast<uint8_t>(fs));
    PutU16(rg, static_cast<uint16_t>(nDepth));
    rg.push_back(static_cast<uint8_t>(nExtent));
    rg.push_back(0);
    PutU16(rg, static_cast<uint16_t>(nFilters));
    PutU32(rg, DIRECT);
    PutU32(rg, static_cast<uint32_t>(4 * fs * fs * nDepth * nFilters));
    PutFilters(rg, nFilters, fs * fs * nDepth);
}

bool LoadBytes(CNeuralNetwork& network, const Bytes& rg)
{
    FILE* pFile = fmemopen(const_cast<uint8_t*>(rg.data()), rg.size(), "rb");
    if (!pFile)
        return false;
    const bool bOk = network.LoadFromFile(pFile);
    std::fclose(pFile);
    return bOk;
}

TEST(NetworkFile, LoadsTheConvolutionFixture)
{
    Bytes rg = {0x01, 0x02};
    PutConv(rg, /*fs=*/3, /*nHeadDepth=*/1, /*nFilters=*/2, /*nDataDepth=*/1);
    ASSERT_EQ(rg.size(), 2u + 104u);
    CTempDir dir;
    const std::string szPath = dir.File("fixture.nnm");
    FILE* pFile = std::fopen(szPath.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    ASSERT_EQ(std::fwrite(rg.data(), 1, rg.size(), pFile), rg.size());
    std::fclose(pFile);

    CNeuralNetwork network;
    ASSERT_TRUE(network.Load(std::wstring(szPath.begin(), szPath.end()).c_str()));
    ASSERT_EQ(network.m_rgpLayers.size(), 1u);
    const CConvLayer* pConv = static_cast<const CConvLayer*>(network.m_rgpLayers[0]);
    ASSERT_EQ(pConv->m_rgpNode.size(), 2u);
    EXPECT_EQ(pConv->m_rgpNode[1]->m_rgWeight.size(), 9u);
    EXPECT_EQ(pConv->m_rgpNode[1]->m_rgWeight[8], 2.008f);
    EXPECT_EQ(pConv->m_rgpNode[1]->m_fBias, -1.0f);
    EXPECT_EQ(pConv->m_rgpNode[1]->m_fLeakRate, 0.25f);
    EXPECT_EQ(pConv->m_rgpNode[1]->m_acf, RELU_LEAK);
    EXPECT_EQ(pConv->m_vecWeight.m_pData[9], 2.0f);
    EXPECT_EQ(pConv->m_vecBias.m_pData[1], -1.0f);
    EXPECT_EQ(network.GetCNNImageShrink(), 2);
}

TEST(NetworkFile, InputDepthComesFromThePreviousLayerElseTheHead)
{
    Bytes rg = {0x04, 0x02, 0x02, 0x03, 0x02};
    PutConv(rg, 1, 1, 16, 1);
    PutConv(rg, 1, /*nHeadDepth=*/5, 2, /*nDataDepth=*/16);  // the head's depth is ignored
    rg.push_back(0x01);                                       // pooling
    PutConv(rg, 3, /*nHeadDepth=*/2, 1, /*nDataDepth=*/2);    // after pooling: the head's depth
    CNeuralNetwork network;
    ASSERT_TRUE(LoadBytes(network, rg));
    ASSERT_EQ(network.m_rgpLayers.size(), 4u);
    EXPECT_EQ(static_cast<CConvLayer*>(network.m_rgpLayers[1])->m_nInputDepth, 16);
    EXPECT_EQ(static_cast<CConvLayer*>(network.m_rgpLayers[3])->m_nInputDepth, 2);
    EXPECT_EQ(network.GetCNNImageShrink(), 0 + 0 + 2 * 2);
}

TEST(NetworkFile, PoolingAndLocalMaximumBytes)
{
    struct
    {
        uint8_t uByte;
        int nType, nRatio;
    } rgCases[] = {{0x01, 1, 2}, {0x32, 2, 3}, {0x02, 2, 2}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(static_cast<int>(c.uByte));
        CNeuralNetwork network;
        ASSERT_TRUE(LoadBytes(network, Bytes{0x01, 0x03, c.uByte}));
        const CPoolLayer* pPool = static_cast<const CPoolLayer*>(network.m_rgpLayers[0]);
        EXPECT_EQ(pPool->m_nPoolType, c.nType);
        EXPECT_EQ(pPool->m_nRatio, c.nRatio);
    }
    CNeuralNetwork network;
    ASSERT_TRUE(LoadBytes(network, Bytes{0x02, 0x03, 0x06, 0x01, 0x03}));
    EXPECT_EQ(static_cast<const CLocalMaxLayer*>(network.m_rgpLayers[1])->m_nWindowSize, 3);
    EXPECT_EQ(network.GetCNNImageShrink(), 4);  // a window of 3 after a pooling layer
}

TEST(NetworkFile, LayersWithoutRecordsReadNothing)
{
    CNeuralNetwork up;
    ASSERT_TRUE(LoadBytes(up, Bytes{0x01, 0x05}));
    EXPECT_EQ(up.m_rgpLayers[0]->m_type, NN_LAYER_UP);
    CNeuralNetwork flat;
    ASSERT_TRUE(LoadBytes(flat, Bytes{0x01, 0x01}));
    EXPECT_EQ(flat.m_rgpLayers[0]->m_type, NN_LAYER_FLAT);
}

TEST(NetworkFile, DeconvolutionRecordScaleByteChoosesTheShape)
{
    for (int nScale : {0, 1})
    {
        SCOPED_TRACE(nScale);
        Bytes rg = {0x01, 0x04};
        PutDeconv(rg, nScale, 5, 1, /*nExtent=*/2, 2);
        CNeuralNetwork network;
        ASSERT_TRUE(LoadBytes(network, rg));
        const CDeconvLayer* pLayer = static_cast<const CDeconvLayer*>(network.m_rgpLayers[0]);
        EXPECT_EQ(pLayer->m_nScale, 1);
        EXPECT_EQ(pLayer->m_nExtent, 2);
        EXPECT_EQ(pLayer->m_nShrink, 0);
    }
    Bytes rg = {0x01, 0x04};
    PutDeconv(rg, 2, 3, 1, 0, 1);
    CNeuralNetwork deconv;
    ASSERT_TRUE(LoadBytes(deconv, rg));
    EXPECT_EQ(static_cast<const CDeconvLayer*>(deconv.m_rgpLayers[0])->m_nScale, 2);
}

TEST(NetworkFile, RefusesBadFiles)
{
    struct
    {
        const char* pszName;
        Bytes rg;
        size_t nLayersLeft;
    } rgCases[] = {
        {"empty", {}, 0},
        {"only a count of 0", {0x00}, 0},
        {"type bytes missing", {0x03, 0x03, 0x03}, 0},
        {"type 7 after a pooling layer", {0x02, 0x03, 0x07, 0x01}, 1},
        {"pooling ratio 4", {0x01, 0x03, 0x41}, 0},
        {"local-maximum window 0", {0x01, 0x06, 0x00}, 0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CNeuralNetwork network;
        EXPECT_FALSE(LoadBytes(network, c.rg));
        EXPECT_EQ(network.m_rgpLayers.size(), c.nLayersLeft);
    }
    struct
    {
        const char* pszName;
        int fs, nFilters, nDepth, nStep;
    } rgHeads[] = {
        {"8064 taps", 8, 1, 126, 1}, {"256 filters", 1, 256, 1, 1}, {"depth 0", 3, 1, 0, 1},
        {"no filter", 3, 0, 1, 1},   {"step 2", 3, 1, 1, 2},        {"filter size 0", 0, 1, 1, 1},
    };
    for (const auto& c : rgHeads)
    {
        SCOPED_TRACE(c.pszName);
        Bytes rg = {0x02, 0x03, 0x02, 0x01};
        PutConv(rg, c.fs, c.nDepth, c.nFilters, c.nDepth, RELU, c.nStep);
        CNeuralNetwork network;
        EXPECT_FALSE(LoadBytes(network, rg));
        EXPECT_EQ(network.m_rgpLayers.size(), 1u);  // the pooling layer before it stays
        EXPECT_EQ(network.m_rgpLayers.back()->m_pNextLayer, nullptr);
    }
    Bytes rg = {0x01, 0x04};
    PutDeconv(rg, 2, /*fs=*/4, 1, 0, 1);
    CNeuralNetwork evenDeconv;
    EXPECT_FALSE(LoadBytes(evenDeconv, rg));
}

TEST(NetworkFile, EveryTruncationIsRefused)
{
    Bytes rg = {0x03, 0x02, 0x03, 0x04};
    PutConv(rg, 3, 1, 2, 1);
    rg.push_back(0x21);
    PutDeconv(rg, 1, 3, 2, 1, 1);
    CNeuralNetwork whole;
    ASSERT_TRUE(LoadBytes(whole, rg));
    for (size_t n = 0; n < rg.size(); ++n)
    {
        CNeuralNetwork network;
        ASSERT_FALSE(LoadBytes(network, Bytes(rg.begin(), rg.begin() + n))) << n << " bytes";
    }
}

TEST(NetworkFile, SavedNetworkIsTheFileItWasLoadedFrom)
{
    // Convolution, pooling, local maximum and deconvolution records in their written form: writing gives back the
    // bytes read.
    Bytes rg = {0x04, 0x02, 0x03, 0x06, 0x04};
    PutConv(rg, 3, 1, 2, 1);
    rg.push_back(0x21);  // pooling: type 1, ratio 2 (the form a record is written in)
    rg.push_back(0x03);  // local maximum: window 3
    PutDeconv(rg, 1, 3, 2, 1, 1);
    CNeuralNetwork network;
    ASSERT_TRUE(LoadBytes(network, rg));
    CTempDir dir;
    const std::string szPath = dir.File("saved.nnm");
    ASSERT_TRUE(network.Save(std::wstring(szPath.begin(), szPath.end()).c_str()));
    Bytes rgSaved;
    FILE* pFile = std::fopen(szPath.c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    for (int ch; (ch = std::fgetc(pFile)) != EOF;)
        rgSaved.push_back(static_cast<uint8_t>(ch));
    std::fclose(pFile);
    EXPECT_EQ(rgSaved, rg);

    CNeuralNetwork empty;
    EXPECT_FALSE(empty.Save(std::wstring(szPath.begin(), szPath.end()).c_str()));
    EXPECT_FALSE(network.Save(L"/nonexistent/folder/saved.nnm"));
}

TEST(NetworkFile, MissingFileIsRefused)
{
    CNeuralNetwork network;
    EXPECT_FALSE(network.Load(L"/nonexistent/focus.nnm"));
    EXPECT_FALSE(network.Load(nullptr));
}
} // namespace
