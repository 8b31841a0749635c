// The sweep over the program's step table: every step with a row replays its default stored record on a small
// image, refuses its record cut short, and stops on abort with the source in the destination. One case a step.
// The records of the steps whose first-shipped bytes had no file of their own are kept as files, and replay.
#include "Src/Algorithm/Scheme/AutomationScheme.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Src/Algorithm/Adjust/Curve.h"
#include "Src/Algorithm/Adjust/HSBCurve.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Matting/MattingRecords.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/Golden.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

using namespace SchemeTestKit;

namespace
{
std::vector<uint8_t> IdentityCurveBlock()
{
    std::vector<uint16_t> rgTable(CURVE_ENTRIES);
    for (int i = 0; i < CURVE_ENTRIES; ++i)
        rgTable[i] = uint16_t(i);
    std::vector<uint8_t> rgBlock(SCHEME_CURVE_BLOCK_BYTES);
    CompressCurve(rgTable.data(), rgBlock.data());
    return rgBlock;
}

// The stored record a step's default replay uses: the algorithm's own defaults where it has a record, with the
// values a dialog would always set where the defaults ask for nothing.
std::vector<uint8_t> DefaultStoredRecord(const SCHEME_STEP_ROW& row)
{
    const uint16_t nMinimal = 2;
    std::vector<uint8_t> rgRecord;
    if (row.pfnMakeRecord != nullptr)
    {
        std::shared_ptr<void> pDefaults = row.pfnMakeRecord(reinterpret_cast<const uint8_t*>(&nMinimal), 2);
        const uint8_t* p = static_cast<const uint8_t*>(pDefaults.get());
        rgRecord.assign(p, p + row.nRecordSize);
    }
    switch (row.rule.nRecord)
    {
    case SCHEME_RECORD::AUTO_LEVEL: return {1};
    case SCHEME_RECORD::DOUBLE: return Bytes(1.5);
    case SCHEME_RECORD::IMAGE_SIZE:
    {
        const uint32_t nWidth = 16, nType = SCHEME_RESIZE_TO_WIDTH;
        const int32_t nMethod = CImageSize::METHOD_BICUBIC;
        std::memcpy(rgRecord.data() + 4, &nWidth, 4);
        std::memcpy(rgRecord.data() + 12, &nMethod, 4);
        std::memcpy(rgRecord.data() + 40, &nType, 4);
        return rgRecord;
    }
    case SCHEME_RECORD::CURVE:
    {
        std::vector<uint8_t> rg = {0};
        const std::vector<uint8_t> rgBlock = IdentityCurveBlock();
        rg.insert(rg.end(), rgBlock.begin(), rgBlock.end());
        return rg;
    }
    case SCHEME_RECORD::HSB_CURVE:
    {
        const std::vector<uint16_t> rgNeutral(3 * CURVE_ENTRIES, HSB_CURVE_NEUTRAL);
        return MakeHSBCurveStepRecord(rgNeutral.data());
    }
    case SCHEME_RECORD::SHARPEN:
    {
        const std::vector<uint8_t> rgBlock = IdentityCurveBlock();
        rgRecord.insert(rgRecord.end(), rgBlock.begin(), rgBlock.end());
        return rgRecord;
    }
    default: break;
    }
    if (row.nStepID == 38)
    {
        // A colour key needs a key colour: the page always sets one.
        CHROMAKEY_PARAM key;
        key.nKeyColors = 1;
        key.rgKeyColors[0] = CPixel16(0, 65535, 0);
        return Bytes(key);
    }
    return rgRecord;
}

// Replays one step's stored record on the source.
bool ReplayStep(uint16_t nStepID, const std::vector<uint8_t>& rgStored, const CHalvicImage16& src,
                CHalvicImage16& dst)
{
    auto pScheme = Scheme({Step(nStepID, rgStored)});
    CAutomationScheme scheme;
    scheme.m_pSrcImage = const_cast<CHalvicImage16*>(&src);
    scheme.m_pDstImage = &dst;
    scheme.m_pParam = pScheme.get();
    return scheme.DoAlgorithm();
}

// Replayable steps and the file in Tests/Data/Records that keeps their default record's bytes as first shipped.
struct SHIPPED_RECORD
{
    uint16_t nStepID;
    const char* pszFile;
};

const SHIPPED_RECORD SHIPPED_RECORDS[] = {
    {18, "BrightnessContrastParam.bin"}, {19, "ColorMixerParam.bin"},   {24, "ThresholdParam.bin"},
    {29, "NoiseReductionParam.bin"},     {34, "PurpleFringeParam.bin"}, {39, "AddSomethingParam.bin"},
    {40, "SketchSimParam.bin"},
};

std::vector<uint16_t> SweptSteps()
{
    std::vector<uint16_t> rgIDs;
    // Nested schemes name files; their own suite covers them.
    for (uint16_t nStepID : CSchemeStepTable::Global().StepIDs())
        if (nStepID != 36)
            rgIDs.push_back(nStepID);
    return rgIDs;
}

class SchemeStepTableSweep : public ::testing::TestWithParam<uint16_t>
{
protected:
    const SCHEME_STEP_ROW& Row() const { return *CSchemeStepTable::Global().Find(GetParam()); }
    bool Replay(const std::vector<uint8_t>& rgStored, CHalvicImage16& dst)
    {
        return ReplayStep(GetParam(), rgStored, *m_pSrc, dst);
    }

    std::unique_ptr<CHalvicImage16> m_pSrc = TestImages::Disc16(48, 32, 10, 4, CPixel16(50000, 20000, 9000),
                                                                CPixel16(3000, 60000, 4000));
};
} // namespace

TEST_P(SchemeStepTableSweep, DefaultRecordReplays)
{
    CHalvicImage16 dst;
    ASSERT_TRUE(Replay(DefaultStoredRecord(Row()), dst));
    EXPECT_NE(dst.m_pBits, nullptr);
}

TEST_P(SchemeStepTableSweep, RecordCutShortIsRefused)
{
    std::vector<uint8_t> rgStored = DefaultStoredRecord(Row());
    if (rgStored.empty())
        return; // the stored bytes of this step are ignored: nothing can be cut
    rgStored.pop_back();
    CHalvicImage16 dst;
    EXPECT_FALSE(Replay(rgStored, dst));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *m_pSrc, 0));
}

TEST_P(SchemeStepTableSweep, AbortStopsWithTheSource)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/2);
    ASSERT_TRUE(worker.Started());
    CHalvicImage16 dst;
    bool bOk = false;
    const std::vector<uint8_t> rgStored = DefaultStoredRecord(Row());
    ASSERT_TRUE(worker.RunFunction([&] {
        // Asked before the step starts, so the step sees it from its first poll.
        g_AThread.load()->Abort();
        bOk = Replay(rgStored, dst);
        return true;
    }));
    EXPECT_TRUE(bOk);
    EXPECT_TRUE(TestImages::ImagesNear(dst, *m_pSrc, 0));
}

INSTANTIATE_TEST_SUITE_P(Steps, SchemeStepTableSweep, ::testing::ValuesIn(SweptSteps()),
                         [](const ::testing::TestParamInfo<uint16_t>& info) {
                             return "Step" + std::to_string(info.param);
                         });

TEST(SchemeStepRecords, FirstShippedBytesStillReplayAsTodaysDefaults)
{
    const auto pSrc =
        TestImages::Disc16(48, 32, 10, 4, CPixel16(50000, 20000, 9000), CPixel16(3000, 60000, 4000));
    for (const SHIPPED_RECORD& c : SHIPPED_RECORDS)
    {
        SCOPED_TRACE(c.pszFile);
        const SCHEME_STEP_ROW* pRow = CSchemeStepTable::Global().Find(c.nStepID);
        ASSERT_TRUE(pRow);
        const std::string szFile = std::string("Records/") + c.pszFile;
        const std::vector<uint8_t> rgToday = DefaultStoredRecord(*pRow);
        EXPECT_TRUE(Golden::MatchesBytes(szFile, rgToday));
        const std::vector<uint8_t> rgShipped = Golden::ReadBytes(Golden::DataPath(szFile));
        ASSERT_EQ(rgShipped.size(), pRow->nRecordSize);
        CHalvicImage16 fromShipped, fromToday;
        ASSERT_TRUE(ReplayStep(c.nStepID, rgShipped, *pSrc, fromShipped));
        ASSERT_TRUE(ReplayStep(c.nStepID, rgToday, *pSrc, fromToday));
        EXPECT_TRUE(TestImages::ImagesNear(fromShipped, fromToday, 0));
    }
}
