// The batch colour key: the level table from the page's curve, the one-step scheme with its batch flag, the fixed
// output settings, and a whole batch of generated green-screen photos through the real colour key into PNGs with
// alpha beside their sources, with the current photo saved from the page's keyed image and not keyed again.
#include "Src/Mask/Pages/BatchChromakey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"
#include "Src/Batch/BatchNaming.h"
#include "Src/Batch/BatchRunner.h"
#include "Tests/Common/BatchTestHost.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/ScreenComposite.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

namespace
{
using namespace BatchTestHost;
namespace fs = std::filesystem;

std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}

std::vector<uint16_t> CurveLut(uint16_t (*fn)(int))
{
    std::vector<uint16_t> rg(BATCH_CHROMAKEY_CURVE_LUT_SIZE);
    for (int i = 0; i < BATCH_CHROMAKEY_CURVE_LUT_SIZE; ++i)
        rg[i] = fn(i);
    return rg;
}

TEST(BatchChromakey, LevelTableComesFromTheCurve)
{
    const struct
    {
        const char* pszLabel;
        uint16_t (*fnCurve)(int);
        int (*fnExpected)(int);
    } cases[] = {
        {"identity", [](int i) { return uint16_t(i); }, [](int i) { return i; }},
        {"inverted", [](int i) { return uint16_t(65535 - i); }, [](int i) { return 255 - i; }},
        {"all opaque", [](int) { return uint16_t(65535); }, [](int) { return 255; }},
        // Half the level: 257 i / 2 shifted by 8 is i / 2 rounded down, but for i = 255 (65535 / 2 = 32767 -> 127).
        {"half", [](int i) { return uint16_t(i / 2); }, [](int i) { return (257 * i / 2) >> 8; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszLabel);
        const std::vector<uint16_t> rgLut = CurveLut(c.fnCurve);
        uint8_t rgLevels[CHROMAKEY_CURVE_SIZE];
        BatchChromakeyLevels(rgLut.data(), rgLevels);
        for (int i = 0; i < CHROMAKEY_CURVE_SIZE; ++i)
            ASSERT_EQ(c.fnExpected(i), rgLevels[i]) << "entry " << i;
    }
}

TEST(BatchChromakey, SchemeHoldsOneColourKeyStepWithTheBatchFlag)
{
    CHROMAKEY_PARAM param;
    param.nKeyColors = 2;
    param.rgKeyColors[0] = {1000, 50000, 2000, 65535};
    param.rgKeyColors[1] = {1200, 48000, 2500, 65535};
    param.nFeather = 3;
    const std::vector<uint16_t> rgLut = CurveLut([](int i) { return uint16_t(i); });

    std::shared_ptr<CAutoSchemeSteps> pScheme = MakeBatchChromakeyScheme(param, rgLut.data());
    ASSERT_TRUE(pScheme);
    EXPECT_EQ(std::wstring(Str("batchChromakey")), pScheme->m_szName);
    EXPECT_EQ(0, pScheme->m_szPath[0]);
    EXPECT_FALSE(pScheme->m_bFolder);
    ASSERT_EQ(1u, pScheme->m_rgSteps.size());
    const AUTO_STEP& step = *pScheme->m_rgSteps[0];
    EXPECT_EQ(38, step.nStepID);
    ASSERT_EQ(360u, step.nLength);

    CHROMAKEY_PARAM stored;
    std::memcpy(&stored, step.GetParam(), sizeof(stored));
    EXPECT_EQ(360, stored.nSize);
    EXPECT_EQ(1, stored.bBatch);
    for (int i = 0; i < CHROMAKEY_CURVE_SIZE; ++i)
        ASSERT_EQ(i, stored.rgLevelCurve[i]);
    // Everything else is the page's record as it stands.
    CHROMAKEY_PARAM expected = param;
    expected.bBatch = 1;
    std::memcpy(expected.rgLevelCurve, stored.rgLevelCurve, sizeof(expected.rgLevelCurve));
    EXPECT_EQ(0, std::memcmp(&expected, &stored, sizeof(stored)));
    EXPECT_FALSE(MakeBatchChromakeyScheme(param, nullptr));
}

TEST(BatchChromakey, FixedSettingsWritePngsBesideTheirSources)
{
    BATCH_SETTINGS settings;
    settings.bOverwriteSources = 1;
    settings.bSameFolder = 0;
    settings.szOutputFolder = L"/elsewhere";
    settings.nAffixPos = BATCH_AFFIX_PREFIX;
    SetBatchChromakeySettings(settings);
    BATCH_OUTPUT output;
    ASSERT_TRUE(BuildBatchOutput(settings, L"/shoot/photo.jpg", 0, output));
    EXPECT_EQ(L"/shoot/photo.mat.png", output.szPath);
    EXPECT_EQ(IMAGE_TYPE_PNG, output.nType);
    ASSERT_TRUE(BuildBatchOutput(settings, L"/shoot/photo.png", 0, output));
    EXPECT_EQ(L"/shoot/photo.mat.png", output.szPath); // never the source itself
    EXPECT_EQ(1u, settings.bKeepName);
    EXPECT_EQ(0u, settings.bNumbering);
}

// Alpha of the composite's truth against a written PNG's alpha, both 0..255.
double MeanAlphaError(const CChannel16& truth, const CHalvicImage8& out)
{
    double dSum = 0;
    for (uint32_t y = 0; y < out.m_nHeight; ++y)
        for (uint32_t x = 0; x < out.m_nWidth; ++x)
            dSum += std::fabs(*truth.GetBuffer(x, y) / 257.0 - out.GetBuffer(x, y)->a);
    return dSum / (double(out.m_nWidth) * out.m_nHeight);
}

TEST(BatchChromakey, GreenScreenPhotosBecomePngsWithAlphaBesideTheirSources)
{
    constexpr uint32_t W = 160;
    constexpr uint32_t H = 120;
    CTestAlgorithmWorker worker(/*nHelpers=*/2);
    ASSERT_TRUE(worker.Started());
    CTempDir dir;
    CRecordedBoxes boxes;
    CRecordingWatch watch(Wide(dir.Path() + "/"));
    CTestBatchHost host(&worker);
    CBatchRunner runner(&host);

    // Three green-screen photos as camera JPEGs with EXIF.
    std::vector<SyntheticComposite::COMPOSITE> rgComps;
    for (uint32_t i = 0; i < 3; ++i)
    {
        rgComps.push_back(ScreenComposite::Make(W, H, 100 + i, ScreenComposite::SCREEN::GREEN));
        ASSERT_TRUE(rgComps.back().pImage);
        CHalvicImage8 photo8;
        ASSERT_TRUE(rgComps.back().pImage->To8Bit(&photo8, COLOR_SPACE_SRGB));
        std::unique_ptr<CHalvicImage8> pThumb = TestImages::Noise8(16, 12, i);
        const std::vector<uint8_t> rgJpeg = ExifThumbJpeg::WithThumbnail(
            ExifThumbJpeg::Encode(photo8, 95), ExifThumbJpeg::Encode(*pThumb, 80), /*nFNumberTenths=*/40 + i);
        ASSERT_FALSE(rgJpeg.empty());
        FILE* pFile = std::fopen(dir.File("shot" + std::to_string(i) + ".jpg").c_str(), "wb");
        ASSERT_TRUE(pFile);
        std::fwrite(rgJpeg.data(), 1, rgJpeg.size(), pFile);
        std::fclose(pFile);
    }

    // The page's record from the first photo's backdrop samples, and the page's keyed image: an alpha the key
    // would never make (left half clear, right half opaque), so a second keying would show.
    CHROMAKEY_PARAM param;
    param.nKeyColors = static_cast<uint8_t>(ScreenComposite::PickKeySamples(rgComps[0], param.rgKeyColors, 4));
    ASSERT_GT(param.nKeyColors, 0);
    std::unique_ptr<CHalvicImage16> pKeyed = TestImages::Ramp16(W, H);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            pKeyed->GetBuffer(x, y)->a = x < W / 2 ? 0 : 65535;
    const std::string szCurrent = dir.File("current.jpg");
    {
        CHalvicImage8 photo8;
        ASSERT_TRUE(rgComps[0].pImage->To8Bit(&photo8, COLOR_SPACE_SRGB));
        ASSERT_TRUE(CImageCodec().SaveJpegFile(Wide(szCurrent).c_str(), &photo8, 95, 72));
    }
    const std::vector<uint16_t> rgLut = CurveLut([](int i) { return uint16_t(i); });
    ASSERT_TRUE(PrepareBatchChromakey(runner, param, rgLut.data(), Wide(szCurrent), pKeyed.get()));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(CBatchRunner::ADD_RESULT::ADDED, runner.AddFile(Wide(dir.File("shot" + std::to_string(i) + ".jpg"))));
    EXPECT_EQ(std::wstring(Str("CurrentPhoto")).substr(0, 61), std::wstring(runner.GetFile(0).szName).substr(0, 61));

    ASSERT_TRUE(runner.Start());
    ASSERT_TRUE(host.Pump(runner));

    EXPECT_EQ(std::vector<bool>{true}, host.m_rgEnds);
    EXPECT_TRUE(ShownBoxes().empty());
    EXPECT_EQ(std::vector<int>{1000}, host.m_rgPosted);                 // the current photo: no key run
    EXPECT_EQ((std::vector<int>{1001, 1002, 1003}), host.m_rgStarted);  // the other three through the key
    for (size_t i = 0; i < runner.GetFileCount(); ++i)
        EXPECT_EQ(BATCH_STATUS_DONE, runner.GetFile(i).nStatus) << i;

    // The current photo's PNG holds the page's alpha exactly.
    CHalvicImage8 current;
    ASSERT_TRUE(current.LoadFile(Wide(dir.File("current.mat.png")).c_str()));
    ASSERT_EQ(W, current.m_nWidth);
    for (uint32_t y = 0; y < H; y += 7)
        for (uint32_t x = 0; x < W; x += 5)
            ASSERT_EQ(x < W / 2 ? 0 : 255, current.GetBuffer(x, y)->a) << x << "," << y;

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const std::string szOut = dir.File("shot" + std::to_string(i) + ".mat.png");
        CHalvicImage8 out;
        ASSERT_TRUE(out.LoadFile(Wide(szOut).c_str()));
        ASSERT_EQ(W, out.m_nWidth);
        ASSERT_EQ(H, out.m_nHeight);
        // Keyed for real: close to the composite's true alpha (measured 3.3 to 5.0 levels of 255 on these photos, the
        // JPEG noise and the soft strands; an unkeyed opaque picture would be off by well over 100).
        EXPECT_LT(MeanAlphaError(*rgComps[i].pAlpha, out), 8.0);
        // The metadata of the PNG reads back.
        CMetaData meta;
        ASSERT_TRUE(meta.FromFile(Wide(szOut).c_str()));
        EXPECT_EQ(W, meta.m_Info.m_nWidth);
        EXPECT_EQ(H, meta.m_Info.m_nHeight);
        EXPECT_DOUBLE_EQ((40 + i) / 10.0, meta.m_Info.m_FNumber.GetDouble()) << "the photo's own EXIF";
    }
    // The sources are untouched and the watched folder was given back.
    EXPECT_EQ((std::vector<std::wstring>{L"remove", L"change " + Wide(dir.Path() + "/"), L"refresh"}),
              watch.m_rgCalls);
}
} // namespace
