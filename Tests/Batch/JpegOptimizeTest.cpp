// The JPEG size optimiser: the pixel-size limit, the chroma-detail decision, the coefficient shrink, the adaptive
// table (natural order, as the encoder takes it) and the standard constants; then whole runs on small pictures with
// a counting encoder: a met target writes once, an impossible one writes at quality 1 and never tries quality 0, a
// measuring run writes nothing, the adaptive table is written exactly when it made the smaller file (read back from
// the file's quantisation table), 4:4:4 at quality 100, the bounded shrink, refused targets and failed trials that
// leave an existing file as it was.
#include "Src/Batch/JpegOptimize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/MatrixCalc/IntegerDct.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

namespace
{
// The encoder with every trial and write recorded; trial number nFailTrial (1-based) fails when set.
class CCountingOptimize : public CJpegOptimize
{
public:
    struct TRIAL
    {
        int nQuality;
        bool bAdaptive;
        uint32_t nSize;
    };
    std::vector<TRIAL> m_rgTrials;
    std::vector<int> m_rgWrites;
    int m_nFailTrial = 0;

protected:
    uint32_t EncodeInMemory(const CHalvicImage8& image, int nQuality, bool bAdaptive, uint8_t** ppBytes) override
    {
        if (int(m_rgTrials.size()) + 1 == m_nFailTrial)
        {
            m_rgTrials.push_back({nQuality, bAdaptive, 0});
            return 0;
        }
        const uint32_t nSize = CJpegOptimize::EncodeInMemory(image, nQuality, bAdaptive, ppBytes);
        m_rgTrials.push_back({nQuality, bAdaptive, nSize});
        return nSize;
    }
    bool WriteFile(const CHalvicImage8& image, int nQuality, bool bAdaptive) override
    {
        m_rgWrites.push_back(nQuality);
        return CJpegOptimize::WriteFile(image, nQuality, bAdaptive);
    }
};

// A photo-like picture: a smooth ramp with a little noise, so qualities give clearly different sizes.
std::unique_ptr<CHalvicImage8> PhotoLike(uint32_t w, uint32_t h)
{
    auto img = TestImages::Ramp8(w, h);
    auto noise = TestImages::Noise8(w, h, 7);
    for (uint32_t i = 0; i < img->m_nTotalPixel; ++i)
    {
        CPixel8& p = img->m_pBits[i];
        const CPixel8& n = noise->m_pBits[i];
        p.r = uint8_t((p.r * 3 + n.r) / 4);
        p.g = uint8_t((p.g * 3 + n.g) / 4);
        p.b = uint8_t((p.b * 3 + n.b) / 4);
        p.a = 255;
    }
    return img;
}

struct JPEG_RUN
{
    JPEG_OPTIMIZE_PARAM param;
    CHalvicImage8 work;
    std::string szPath;

    JPEG_RUN(const CHalvicImage8& src, const std::string& szFile, int nQuality)
    {
        param.pSrc = const_cast<CHalvicImage8*>(&src);
        param.pDst = &work;
        param.nQuality = nQuality;
        param.nFlags = JPEG_FLAG_ENCODE;
        SetPath(szFile);
    }
    void SetPath(const std::string& szFile)
    {
        szPath = szFile;
        std::memset(param.szPath, 0, sizeof(param.szPath));
        for (size_t i = 0; i < szFile.size() && i + 1 < JPEG_PATH_LEN; ++i)
            param.szPath[i] = wchar_t(static_cast<unsigned char>(szFile[i]));
    }
    bool Run(CJpegOptimize& optimise)
    {
        optimise.m_pParam = &param;
        return optimise.DoAlgorithm();
    }
};

// The segment of marker nMarker in a JPEG stream (its bytes after the length field), empty when there is none.
std::vector<uint8_t> Segment(const std::vector<uint8_t>& rgFile, uint8_t nMarker)
{
    size_t i = 2;
    while (i + 4 <= rgFile.size() && rgFile[i] == 0xFF)
    {
        const uint8_t nThis = rgFile[i + 1];
        const size_t nLength = size_t(rgFile[i + 2]) << 8 | rgFile[i + 3];
        if (nThis == nMarker && i + 2 + nLength <= rgFile.size())
            return std::vector<uint8_t>(rgFile.begin() + i + 4, rgFile.begin() + i + 2 + nLength);
        if (nThis == 0xDA)
            break;
        i += 2 + nLength;
    }
    return {};
}

// Luminance table 0 of the file in natural order (8-bit entries).
std::vector<uint32_t> LuminanceTable(const std::vector<uint8_t>& rgFile)
{
    const std::vector<uint8_t> dqt = Segment(rgFile, 0xDB);
    std::vector<uint32_t> rg(64);
    if (dqt.size() < 65 || dqt[0] != 0)
        return {};
    for (int n = 0; n < 64; ++n)
        rg[n] = dqt[1 + DCT_ZIGZAG[n]];
    return rg;
}

// The standard table as libjpeg scales it for a quality.
std::vector<uint32_t> ScaledStandard(int nQuality)
{
    const int nScale = nQuality < 50 ? 5000 / nQuality : 200 - nQuality * 2;
    std::vector<uint32_t> rg(64);
    for (int n = 0; n < 64; ++n)
        rg[n] = std::clamp<uint32_t>((std_luminance_quant_tbl[n] * nScale + 50) / 100, 1, 255);
    return rg;
}
} // namespace

TEST(JpegOptimizeRules, PixelSizeLimitTable)
{
    struct
    {
        int nKind, nLimit, w, h, nWidth, nHeight;
    } const rgCases[] = {
        {1, 100, 400, 300, 100, 75},   {1, 500, 400, 300, 400, 300}, {2, 100, 400, 300, 133, 100},
        {3, 100, 400, 300, 100, 75},   {3, 100, 300, 400, 75, 100},  {3, 100, 400, 400, 100, 100},
        {4, 10000, 400, 100, 200, 50}, {4, 10, 100, 100, 10, 10},    {4, 10, 100, 4, 15, 4},
        {0, 100, 400, 300, 400, 300},  {1, 0, 400, 300, 400, 300},   {3, -5, 400, 300, 400, 300},
        {1, 10, 4000, 2, 10, 1},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.nKind << " " << c.nLimit << " " << c.w << "x" << c.h);
        int w = 0, h = 0;
        CJpegOptimize::LimitedSize(c.nKind, c.nLimit, c.w, c.h, w, h);
        EXPECT_EQ(c.nWidth, w);
        EXPECT_EQ(c.nHeight, h);
    }
}

TEST(JpegOptimizeRules, FineColourDetailAsksForFullChroma)
{
    EXPECT_TRUE(CJpegOptimize::NeedHighQualityColor(*TestImages::Flat8(3, 3, CPixel8{10, 20, 30, 255})));
    EXPECT_FALSE(CJpegOptimize::NeedHighQualityColor(*TestImages::Flat8(64, 64, CPixel8{10, 200, 30, 255})));
    EXPECT_FALSE(CJpegOptimize::NeedHighQualityColor(*TestImages::Ramp8(64, 64)));
    // One-pixel red and green columns: the chroma swings at every second sample.
    auto stripes = TestImages::Flat8(64, 64, CPixel8{0, 0, 0, 255});
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            *stripes->GetBuffer(x, y) = x % 2 ? CPixel8{0, 200, 0, 255} : CPixel8{0, 0, 200, 255};
    EXPECT_TRUE(CJpegOptimize::NeedHighQualityColor(*stripes));
}

TEST(JpegOptimizeRules, CoefficientShrinkNeverGrowsAndKeepsDcAndZeros)
{
    for (int nDc : {0, 8 * 40, 8 * 128, 8 * 230, 2040})
    {
        SCOPED_TRACE(nDc);
        int16_t rg[64];
        rg[0] = int16_t(nDc);
        for (int i = 1; i < 64; ++i)
            rg[i] = int16_t(i % 3 == 0 ? 0 : (i % 2 ? 1 : -1) * (i * 7));
        int16_t rgBefore[64];
        std::memcpy(rgBefore, rg, sizeof(rg));
        CJpegOptimize::QuantBlock(rg);
        EXPECT_EQ(rgBefore[0], rg[0]);
        for (int i = 1; i < 64; ++i)
        {
            EXPECT_LE(std::abs(rg[i]), std::abs(rgBefore[i])) << i;
            if (rgBefore[i] == 0)
            {
                EXPECT_EQ(0, rg[i]) << i;
            }
            if (rg[i] != 0)
            {
                EXPECT_EQ(rg[i] < 0, rgBefore[i] < 0) << i;
            }
        }
        if (nDc == 8 * 128)
        {
            EXPECT_EQ(0, std::memcmp(rg, rgBefore, sizeof(rg))) << "a mid-grey block keeps every coefficient";
        }
    }
    // A black block: b = 1/2, t = 1/8, coefficient 4 loses trunc(4 * 2 / 8) = 1.
    int16_t rgBlack[64] = {};
    rgBlack[4] = 10;
    rgBlack[63] = -10;
    CJpegOptimize::QuantBlock(rgBlack);
    EXPECT_EQ(9, rgBlack[4]);
    EXPECT_EQ(-7, rgBlack[63]); // trunc(4 * sqrt(63) / 8) = 3
}

TEST(JpegOptimizeRules, AdaptiveTableIsInNaturalOrder)
{
    uint32_t rgAverage[64];
    for (int i = 0; i < 64; ++i)
        rgAverage[i] = 50;
    uint32_t rgTable[64];
    CJpegOptimize::GetOptQTable(rgAverage, rgTable);
    EXPECT_EQ(std_luminance_quant_tbl[0], rgTable[0]);
    // Equal averages: each entry is its standard entry over its frequency radius.
    for (int n = 1; n < 64; ++n)
    {
        const double d = std::sqrt(double((n % 8) * (n % 8) + (n / 8) * (n / 8)));
        EXPECT_EQ(uint32_t(std::min(std_luminance_quant_tbl[n] / d, 255.0) + 0.5), rgTable[n]) << n;
    }
    // A zero average (zigzag position 3 is natural index 16) gives 255; entry 0 stays standard.
    rgAverage[3] = 0;
    rgAverage[0] = 0;
    CJpegOptimize::GetOptQTable(rgAverage, rgTable);
    EXPECT_EQ(255u, rgTable[16]);
    EXPECT_EQ(std_luminance_quant_tbl[0], rgTable[0]);
    // The largest average keeps its entry at standard over radius; the others grow with it, capped at 255.
    rgAverage[1] = 100000; // natural index 1
    CJpegOptimize::GetOptQTable(rgAverage, rgTable);
    EXPECT_EQ(11u, rgTable[1]);
    EXPECT_EQ(255u, rgTable[63]);
}

TEST(JpegOptimizeRules, StandardTableAndZigzagAreTheAnnexKOnes)
{
    // ISO/IEC 10918-1 Table K.1 and the zigzag sequence (natural index of each zigzag position), copied by hand.
    const uint32_t rgK1[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                               14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                               18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                               49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    const int rgNaturalOfZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    for (int n = 0; n < 64; ++n)
        EXPECT_EQ(rgK1[n], std_luminance_quant_tbl[n]) << n;
    for (int z = 0; z < 64; ++z)
        EXPECT_EQ(z, DCT_ZIGZAG[rgNaturalOfZigzag[z]]) << z;
}

TEST(JpegOptimizeRun, TargetMetAtTheFirstTrialWritesOnceAtTheRecordsQuality)
{
    CTempDir dir;
    auto src = PhotoLike(96, 64);
    JPEG_RUN run(*src, dir.File("out.jpg"), 85);
    run.param.nPolicy = JPEG_POLICY_QUALITY;
    run.param.nTargetKB = 1000;
    CCountingOptimize optimise;
    ASSERT_TRUE(run.Run(optimise));
    ASSERT_EQ(1u, optimise.m_rgTrials.size());
    EXPECT_EQ(85, optimise.m_rgTrials[0].nQuality);
    EXPECT_EQ(std::vector<int>{85}, optimise.m_rgWrites);
    EXPECT_EQ(0, optimise.GetChosenQuality());
    EXPECT_EQ(optimise.m_rgTrials[0].nSize, optimise.GetTrialSize());
    EXPECT_EQ(ScaledStandard(85), LuminanceTable(Golden::ReadBytes(run.szPath)));
}

TEST(JpegOptimizeRun, QualitySearchMeetsTheTargetWithTheHighestQualityThatFits)
{
    CTempDir dir;
    auto src = PhotoLike(256, 192);
    JPEG_RUN run(*src, dir.File("out.jpg"), 95);
    CCountingOptimize probe;
    run.param.nFlags = JPEG_FLAG_MEASURE;
    ASSERT_TRUE(run.Run(probe));
    const uint32_t nFull = probe.GetTrialSize();
    // A target between two qualities' sizes: the search picks the best quality not above it.
    const int nTargetKB = int(nFull / 2 / 1024) + 1;
    run.param.nFlags = JPEG_FLAG_ENCODE;
    run.param.nPolicy = JPEG_POLICY_QUALITY;
    run.param.nTargetKB = nTargetKB;
    CCountingOptimize optimise;
    ASSERT_TRUE(run.Run(optimise));
    const int q = optimise.GetChosenQuality();
    ASSERT_GT(q, 1);
    EXPECT_EQ(std::vector<int>{q}, optimise.m_rgWrites);
    const uint64_t nTarget = uint64_t(nTargetKB) * 1024;
    EXPECT_LE(std::filesystem::file_size(run.szPath), nTarget);
    EXPECT_LE(optimise.m_rgTrials.size(), 8u) << "one trial and at most seven search rounds";
    // Exhaustive check: the next quality up would not fit.
    CImageCodec codec;
    uint8_t* pBytes = nullptr;
    unsigned nLength = 0;
    ASSERT_TRUE(codec.SaveJpegFileMem(&pBytes, &nLength, src.get(), q + 1));
    delete[] pBytes;
    EXPECT_GT(nLength, nTarget);
}

TEST(JpegOptimizeRun, ImpossibleTargetWritesAtQualityOneAndNeverTriesZero)
{
    CTempDir dir;
    auto src = TestImages::Noise8(512, 512, 3);
    JPEG_RUN run(*src, dir.File("out.jpg"), 90);
    run.param.nPolicy = JPEG_POLICY_QUALITY;
    run.param.nTargetKB = 1;
    CCountingOptimize optimise;
    ASSERT_TRUE(run.Run(optimise));
    EXPECT_EQ(1, optimise.GetChosenQuality());
    EXPECT_EQ(std::vector<int>{1}, optimise.m_rgWrites);
    for (const auto& t : optimise.m_rgTrials)
        EXPECT_NE(0, t.nQuality) << "the encoder would read quality 0 as 100";
    EXPECT_TRUE(std::filesystem::exists(run.szPath));
}

TEST(JpegOptimizeRun, MeasuringRunLeavesTheDecodedTrialAndWritesNothing)
{
    CTempDir dir;
    auto src = PhotoLike(64, 48);
    JPEG_RUN run(*src, dir.File("out.jpg"), 40);
    run.param.nFlags = JPEG_FLAG_ENCODE | JPEG_FLAG_MEASURE;
    CCountingOptimize optimise;
    ASSERT_TRUE(run.Run(optimise));
    EXPECT_TRUE(optimise.m_rgWrites.empty());
    EXPECT_FALSE(std::filesystem::exists(run.szPath));
    ASSERT_EQ(1u, optimise.m_rgTrials.size());
    EXPECT_EQ(optimise.m_rgTrials[0].nSize, optimise.GetTrialSize());
    // The work image is what the file would look like.
    CImageCodec codec;
    uint8_t* pBytes = nullptr;
    unsigned nLength = 0;
    ASSERT_TRUE(codec.SaveJpegFileMem(&pBytes, &nLength, src.get(), 40));
    CHalvicImage8 decoded;
    ASSERT_TRUE(CImageCodec::DecodeJpegMem(pBytes, nLength, &decoded));
    delete[] pBytes;
    EXPECT_TRUE(TestImages::ImagesNear(decoded, run.work, 0, false));
    EXPECT_FALSE(TestImages::ImagesNear(*src, run.work, 0, false));
}

TEST(JpegOptimizeRun, AdaptiveTableIsWrittenExactlyWhenItsTrialWasSmaller)
{
    CTempDir dir;
    for (auto& src : {PhotoLike(128, 96), TestImages::Noise8(128, 96, 11), TestImages::Ramp8(128, 96)})
    {
        JPEG_RUN run(*src, dir.File("adaptive.jpg"), 80);
        run.param.bAdaptiveTable = 1;
        CCountingOptimize optimise;
        ASSERT_TRUE(run.Run(optimise));
        ASSERT_EQ(2u, optimise.m_rgTrials.size());
        ASSERT_FALSE(optimise.m_rgTrials[0].bAdaptive);
        ASSERT_TRUE(optimise.m_rgTrials[1].bAdaptive);
        const bool bSmaller = optimise.m_rgTrials[1].nSize < optimise.m_rgTrials[0].nSize;
        SCOPED_TRACE(bSmaller);
        EXPECT_EQ(!bSmaller, optimise.UsesStandardTable());
        const std::vector<uint32_t> rgWritten = LuminanceTable(Golden::ReadBytes(run.szPath));
        if (bSmaller)
        {
            // The adaptive table as libjpeg scales a custom table at quality 80 (factor 40).
            std::vector<uint32_t> rgExpected(64);
            for (int n = 0; n < 64; ++n)
                rgExpected[n] = std::clamp<uint32_t>((optimise.GetAdaptiveTable()[n] * 40 + 50) / 100, 1, 255);
            EXPECT_EQ(rgExpected, rgWritten);
        }
        else
            EXPECT_EQ(ScaledStandard(80), rgWritten);
        std::filesystem::remove(run.szPath);
    }
}

// The write stores the bytes of the trial that encoded the very picture and quality, and a caller that only wants
// the file may leave the trials undecoded: either way the file is the one a fresh encoding of the picture gives,
// including quality 1 (whose trial encodes differently), full chroma, the adaptive table and both searches.
TEST(JpegOptimizeRun, FileIsAFreshEncodingWhetherOrNotTrialsAreDecoded)
{
    CTempDir dir;
    auto src = PhotoLike(160, 120);
    struct
    {
        const char* pszWhat;
        int nQuality, nHighColour, nAdaptive, nPolicy, nTargetKB;
    } const rgCases[] = {
        {"plain", 85, 0, 0, JPEG_POLICY_NONE, 0},
        {"quality 1", 1, 0, 0, JPEG_POLICY_NONE, 0},
        {"full chroma at 100", 100, 1, 0, JPEG_POLICY_NONE, 0},
        {"full chroma at 1", 1, 1, 0, JPEG_POLICY_NONE, 0},
        {"adaptive table", 80, 0, 1, JPEG_POLICY_NONE, 0},
        {"target met", 70, 0, 0, JPEG_POLICY_QUALITY, 1000},
        {"quality search", 95, 0, 0, JPEG_POLICY_QUALITY, 4},
        {"shrinking", 90, 0, 0, JPEG_POLICY_SHRINK, 3},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::vector<uint8_t> rgFiles[2];
        uint32_t rgTrialSizes[2] = {};
        // Undecoded first: its work image is the prepared picture (after the adaptive table's colour round trip),
        // the one every write encodes.
        CHalvicImage8 prepared;
        for (int nDecode : {0, 1})
        {
            JPEG_RUN run(*src, dir.File(nDecode ? "decoded.jpg" : "undecoded.jpg"), c.nQuality);
            run.param.bHighQualityColor = uint8_t(c.nHighColour);
            run.param.bAdaptiveTable = uint8_t(c.nAdaptive);
            run.param.nPolicy = uint8_t(c.nPolicy);
            run.param.nTargetKB = c.nTargetKB;
            CCountingOptimize optimise;
            optimise.SetDecodeTrials(nDecode != 0);
            ASSERT_TRUE(run.Run(optimise));
            ASSERT_EQ(1u, optimise.m_rgWrites.size());
            rgFiles[nDecode] = Golden::ReadBytes(run.szPath);
            rgTrialSizes[nDecode] = optimise.GetTrialSize();
            if (c.nPolicy == JPEG_POLICY_SHRINK)
                continue;
            if (!nDecode)
            {
                ASSERT_TRUE(prepared.DuplicateFrom(&run.work));
                if (!c.nAdaptive)
                {
                    EXPECT_TRUE(TestImages::ImagesNear(*src, prepared, 0, false)) << "the work image is the source";
                }
            }
            // A fresh encoding of the prepared picture at the quality and with the table the run chose.
            CImageCodec codec;
            if (!optimise.UsesStandardTable())
                codec.SetQTable(optimise.GetAdaptiveTable());
            const std::string szFresh = dir.File("fresh.jpg");
            ASSERT_TRUE(codec.SaveJpegFile(std::wstring(szFresh.begin(), szFresh.end()).c_str(), &prepared,
                                           optimise.m_rgWrites[0], 72));
            EXPECT_EQ(Golden::ReadBytes(szFresh), rgFiles[nDecode]) << "decoded trials " << nDecode;
        }
        EXPECT_FALSE(rgFiles[1].empty());
        EXPECT_EQ(rgFiles[1], rgFiles[0]);
        EXPECT_EQ(rgTrialSizes[1], rgTrialSizes[0]);
    }
}

TEST(JpegOptimizeRun, QualityHundredWithFullChromaHasNoSubsampling)
{
    CTempDir dir;
    auto src = PhotoLike(64, 64);
    for (int nHigh : {0, 1})
    {
        SCOPED_TRACE(nHigh);
        JPEG_RUN run(*src, dir.File("q100.jpg"), 100);
        run.param.bHighQualityColor = uint8_t(nHigh);
        CCountingOptimize optimise;
        ASSERT_TRUE(run.Run(optimise));
        const std::vector<uint8_t> sof = Segment(Golden::ReadBytes(run.szPath), 0xC0);
        ASSERT_GE(sof.size(), 6u + 3 * 3);
        ASSERT_EQ(3, sof[5]);
        EXPECT_EQ(nHigh ? 0x11 : 0x22, sof[7]) << "luminance sampling factors";
        EXPECT_EQ(ScaledStandard(100), LuminanceTable(Golden::ReadBytes(run.szPath)));
    }
}

TEST(JpegOptimizeRun, ShrinkingMeetsATargetOrStopsBoundedWithoutAFile)
{
    CTempDir dir;
    auto src = PhotoLike(400, 300);
    {
        JPEG_RUN run(*src, dir.File("fits.jpg"), 90);
        run.param.nPolicy = JPEG_POLICY_SHRINK;
        run.param.nTargetKB = 8;
        CCountingOptimize optimise;
        ASSERT_TRUE(run.Run(optimise));
        EXPECT_LT(std::filesystem::file_size(run.szPath), 8u * 1024);
        EXPECT_LT(run.work.m_nWidth, 400u);
        EXPECT_TRUE(optimise.UsesStandardTable());
        EXPECT_EQ(std::vector<int>{90}, optimise.m_rgWrites);
    }
    {
        // No noise picture of 16 pixels or more fits in 1 KiB at quality 100 without chroma subsampling: the search
        // ends, nothing is written.
        auto noise = TestImages::Noise8(400, 300, 5);
        JPEG_RUN run(*noise, dir.File("never.jpg"), 100);
        run.param.bHighQualityColor = 1;
        run.param.nPolicy = JPEG_POLICY_SHRINK;
        run.param.nTargetKB = 1;
        CCountingOptimize optimise;
        EXPECT_FALSE(run.Run(optimise));
        EXPECT_LE(optimise.m_rgTrials.size(), size_t(1 + CJpegOptimize::SHRINK_MAX_ROUNDS));
        EXPECT_FALSE(std::filesystem::exists(run.szPath));
    }
}

TEST(JpegOptimizeRun, RefusedInputAndFailedTrialsWriteNothing)
{
    CTempDir dir;
    auto src = PhotoLike(64, 48);
    const std::string szExisting = dir.File("keep.jpg");
    {
        CImageCodec codec;
        std::wstring szWide(szExisting.begin(), szExisting.end());
        ASSERT_TRUE(codec.SaveJpegFile(szWide.c_str(), src.get(), 50, 72));
    }
    const std::vector<uint8_t> rgBefore = Golden::ReadBytes(szExisting);
    struct
    {
        const char* pszWhat;
        int nPolicy, nTargetKB, nFailTrial;
        bool bNullSource, bSameImage;
    } const rgCases[] = {
        {"no source", 0, 0, 0, true, false},
        {"source is the work image", 0, 0, 0, false, true},
        {"target of 0 KiB", JPEG_POLICY_QUALITY, 0, 0, false, false},
        {"negative target", JPEG_POLICY_SHRINK, -4, 0, false, false},
        {"first trial fails", 0, 0, 1, false, false},
        {"a search trial fails", JPEG_POLICY_QUALITY, 1, 2, false, false},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        JPEG_RUN run(*src, szExisting, 90);
        run.param.nPolicy = uint8_t(c.nPolicy);
        run.param.nTargetKB = c.nTargetKB;
        if (c.bNullSource)
            run.param.pSrc = nullptr;
        if (c.bSameImage)
            run.param.pDst = run.param.pSrc;
        CCountingOptimize optimise;
        optimise.m_nFailTrial = c.nFailTrial;
        EXPECT_FALSE(run.Run(optimise));
        EXPECT_TRUE(optimise.m_rgWrites.empty());
        EXPECT_EQ(rgBefore, Golden::ReadBytes(szExisting));
    }
}

TEST(JpegOptimizeRun, PreBlurMixesTheKernelIntoTheInteriorOnly)
{
    auto src = TestImages::Noise8(12, 10, 4);
    for (int nBlur : {0, 40, 100})
    {
        SCOPED_TRACE(nBlur);
        JPEG_RUN run(*src, "", 90);
        run.param.nFlags = 0; // prepare only
        run.param.nBlur = nBlur;
        CJpegOptimize optimise;
        ASSERT_TRUE(run.Run(optimise));
        static const int K[5][5] = {{1, 2, 2, 2, 1}, {2, 4, 4, 4, 2}, {2, 4, 8, 4, 2}, {2, 4, 4, 4, 2}, {1, 2, 2, 2, 1}};
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
            {
                const CPixel8 in = *src->GetBuffer(x, y), out = *run.work.GetBuffer(x, y);
                if (x == 0 || y == 0 || x == 11 || y == 9 || nBlur == 0)
                {
                    ASSERT_EQ(in.r, out.r);
                    continue;
                }
                if (x < 2 || y < 2 || x > 9 || y > 7)
                    continue; // the kernel reaches past the edge there
                int nSum = 0;
                for (int j = 0; j < 5; ++j)
                    for (int i = 0; i < 5; ++i)
                        nSum += K[j][i] * src->GetBuffer(x + i - 2, y + j - 2)->r;
                const int nBlurred = std::clamp((nSum + 34) / 68, 0, 255);
                EXPECT_NEAR((in.r * (100 - nBlur) + nBlurred * nBlur) / 100, out.r, 1) << x << "," << y;
            }
    }
}
