// The steps of the progress-box commands: the 304-byte sharpen records against their golden bytes, read field by
// field; the two response tables: the curve widget's table at its fixed points stored as samples, and the run on
// those samples joined as the step's replay joins them, at every index; the stored doubles of edge shrinking and
// blurring; replayable exactly without a selection; a soft selection keeping every pixel outside it bit-identical;
// and Cancel or a failed run recording nothing and leaving the layer as it was.
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Filters/Detail/ResEnhance.h"
#include "Src/Algorithm/Filters/Detail/Sharpen.h"
#include "Src/Dialogs/Filters/CurveBox.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Common/Golden.h"
#include "Tests/Trevix/Edit/Commands/DirectEditFixture.h"

namespace
{
constexpr uint32_t CANVAS_W = 40;
constexpr uint32_t CANVAS_H = 30;

uint16_t U16At(const std::vector<uint8_t>& rg, size_t i)
{
    return static_cast<uint16_t>(rg[i] | rg[i + 1] << 8);
}
template <class T>
T ValueAt(const std::vector<uint8_t>& rg, size_t i)
{
    T v;
    std::memcpy(&v, rg.data() + i, sizeof(v));
    return v;
}

// The curve widget's table for the points, in its default working mode (16-bit levels, smoothing on).
std::vector<uint16_t> CurveBoxTable(const std::vector<CCurveBox::_CTRL_POINT_>& rgPoints)
{
    CCurveBox box;
    box.m_rgPoints = rgPoints;
    box.UpdateCurve(/*bRedraw=*/false);
    return box.m_rgCurve;
}
CCurveBox::_CTRL_POINT_ Point(int x, int y, int nKind)
{
    CCurveBox::_CTRL_POINT_ p;
    p.x = x;
    p.y = y;
    p.nKind = nKind;
    return p;
}

struct SHARPEN_CASE
{
    const char* pszName;
    uint32_t nCommand;
    const char* pszKey;
    const char* pszGolden;
    std::vector<CCurveBox::_CTRL_POINT_> rgPoints;
    std::vector<std::pair<int, uint16_t>> rgFixed; // table index, value
};

const SHARPEN_CASE SHARPEN_CASES[] = {
    {"Sharpen", CMD_SHARPEN, "hisSharpen", "Records/SharpenStep.bin",
     {Point(0, 0, 3), Point(8000, 16000, 4), Point(32767, 16000, 4), Point(65535, 0, 3)},
     {{0, 0}, {8000, 16000}, {32767, 16000}, {65535, 0}}},
    {"SharpenTexture", CMD_SHARPEN_TEXTURE, "hisSharpenTexture", "Records/SharpenTextureStep.bin",
     {Point(0, 0, 3), Point(500, 2000, 4), Point(2000, 0, 4), Point(65535, 0, 3)},
     {{0, 0}, {500, 2000}, {2000, 0}, {65535, 0}}},
};

void PrintTo(const SHARPEN_CASE& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class DirectEditRecord : public DirectEditFixture
{
protected:
    // The photo with a small layer above it, the base layer current: the undo store keeps a layer step of a
    // one-layer document as a whole document, so a second layer shows the type the command asks for.
    void OpenTwoLayers()
    {
        OpenPhoto(CANVAS_W, CANVAS_H);
        AddLayer(/*w=*/4, /*h=*/4, CPointI(0, 0), /*nSeed=*/2);
        Doc().SetCurLayer(0);
        Doc().TakeContentChangedFlag();
    }
};

class DirectEditSharpenRecord : public DirectEditRecord, public ::testing::WithParamInterface<SHARPEN_CASE>
{
};
} // namespace

TEST_P(DirectEditSharpenRecord, StoresTheGolden304BytesAndRunsTheTableItsReplayRebuilds)
{
    const SHARPEN_CASE& c = GetParam();
    OpenTwoLayers();
    std::vector<uint16_t> used;
    ExpectProgressRun([&](CProgDlg& box) {
        EXPECT_EQ(std::wstring(Str(c.pszKey)), box.GetTitle());
        ASSERT_EQ(1u, m_pWorker->Jobs().size());
        const auto* pParam = static_cast<const CSharpen::_PARAM_*>(m_pWorker->Jobs()[0].pParam);
        EXPECT_EQ(40, pParam->nSize);
        EXPECT_EQ(0.8, pParam->m_dRadius);
        EXPECT_EQ(30, pParam->m_nAmount);
        ASSERT_NE(nullptr, pParam->m_pCurve);
        used.assign(pParam->m_pCurve, pParam->m_pCurve + CURVE_ENTRIES);
    });
    Command(c.nCommand);
    ExpectNoScriptLeft();

    // The table the run used: the widget's smooth table through the same points (with its fixed points) kept as
    // the step's 132 samples and joined by straight lines, as a replay of the step rebuilds it, so the replay gives
    // the command's pixels.
    ASSERT_EQ(size_t(CURVE_ENTRIES), used.size());
    const std::vector<uint16_t> widget = CurveBoxTable(c.rgPoints);
    for (const auto& fixed : c.rgFixed)
        EXPECT_EQ(fixed.second, widget[fixed.first]) << "index " << fixed.first;
    uint8_t rgBlock[CURVE_BLOCK_BYTES];
    CompressCurve(widget.data(), rgBlock);
    std::vector<uint16_t> joined(CURVE_ENTRIES);
    DecompressCurve(joined.data(), rgBlock);
    for (int i = 0; i < CURVE_ENTRIES; ++i)
        ASSERT_EQ(joined[i], used[i]) << "index " << i;
    EXPECT_NE(widget, used) << "the straight joins differ from the smooth table between the samples";

    const HIS_HEAD& head = LastHead();
    EXPECT_EQ(std::wstring(Str(c.pszKey)), head.szName);
    EXPECT_EQ(HIS_TYPE_LAYER, head.nType);
    EXPECT_EQ(1, head.bAutomation) << "replayable without a selection";
    EXPECT_EQ(25, head.nParamType);
    const std::vector<uint8_t> rg = LastRecord();
    ASSERT_EQ(304u, rg.size());
    // Field by field: size 40, padding, radius 0.8, amount 30, padding, the curve reference 0, reserved 0.
    EXPECT_EQ(40, U16At(rg, 0));
    EXPECT_EQ(0.8, ValueAt<double>(rg, 8));
    EXPECT_EQ(30, ValueAt<int32_t>(rg, 16));
    for (size_t i : {2u, 3u, 4u, 5u, 6u, 7u, 20u, 21u, 22u, 23u})
        EXPECT_EQ(0, rg[i]) << "padding byte " << i;
    for (size_t i = 24; i < 40; ++i)
        EXPECT_EQ(0, rg[i]) << "curve reference or reserved byte " << i;
    // Then the 132 samples of the smooth table at their positions, the last (position 65535) 0.
    for (int k = 0; k < CURVE_SAMPLES; ++k)
        ASSERT_EQ(widget[CurveSamplePosition(k)], U16At(rg, 40 + 2 * size_t(k))) << "sample " << k;
    EXPECT_EQ(0, U16At(rg, 302));
    EXPECT_TRUE(Golden::MatchesBytes(c.pszGolden, rg));
}

INSTANTIATE_TEST_SUITE_P(Commands, DirectEditSharpenRecord, ::testing::ValuesIn(SHARPEN_CASES),
                         [](const ::testing::TestParamInfo<SHARPEN_CASE>& info) { return info.param.pszName; });

namespace
{
// Every progress-box command that records a replayable step: its caption, step and what the run gets.
struct PROGRESS_CASE
{
    const char* pszName;
    uint32_t nCommand;
    const char* pszCaption;
    const char* pszStepKey;
    uint16_t nStepID;
    // Checks the record the step stores and the parameter the job got.
    std::function<void(const std::vector<uint8_t>& rgRecord, const void* pParam)> fnCheck;
};

void CheckDouble(double dExpected, const std::vector<uint8_t>& rg, const void* pParam)
{
    ASSERT_EQ(8u, rg.size());
    EXPECT_EQ(dExpected, ValueAt<double>(rg, 0));
    EXPECT_EQ(dExpected, *static_cast<const double*>(pParam));
}

const PROGRESS_CASE PROGRESS_CASES[] = {
    {"Sharpen", CMD_SHARPEN, "hisSharpen", "hisSharpen", 25,
     [](const std::vector<uint8_t>& rg, const void*) { EXPECT_EQ(304u, rg.size()); }},
    {"SharpenTexture", CMD_SHARPEN_TEXTURE, "hisSharpenTexture", "hisSharpenTexture", 25,
     [](const std::vector<uint8_t>& rg, const void*) { EXPECT_EQ(304u, rg.size()); }},
    {"EdgeShrink", CMD_EDGE_SHRINK, "hisEdgeShrink", "hisEdgeShrink", 26,
     [](const std::vector<uint8_t>& rg, const void* p) { CheckDouble(1.6, rg, p); }},
    {"Blur", CMD_BLUR, "menuBlur", "menuBlur", 27,
     [](const std::vector<uint8_t>& rg, const void* p) { CheckDouble(0.8, rg, p); }},
};

void PrintTo(const PROGRESS_CASE& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class DirectEditProgress : public DirectEditRecord, public ::testing::WithParamInterface<PROGRESS_CASE>
{
protected:
    // The command on the photo's base layer; the job's parameter and the box's caption are kept.
    void Run(uint32_t nCommand)
    {
        ExpectProgressRun([this](CProgDlg& box) {
            m_szCaption = box.GetTitle();
            ASSERT_EQ(1u, m_pWorker->Jobs().size());
            const CSteppedWorker::JOB& job = m_pWorker->Jobs()[0];
            EXPECT_EQ(&Layer(0), job.pSrc) << "the current layer";
            EXPECT_EQ(&box.GetResult(), job.pDst) << "into the box's own image";
            m_pParam = job.pParam;
            if (GetParam().nStepID != 25)
                m_dParam = *static_cast<const double*>(job.pParam);
        });
        Command(nCommand);
        ExpectNoScriptLeft();
    }
    std::wstring m_szCaption;
    const void* m_pParam = nullptr;
    double m_dParam = 0;
};
} // namespace

TEST_P(DirectEditProgress, WithoutASelectionTheWholeLayerChangesAndTheStepIsReplayable)
{
    const PROGRESS_CASE& c = GetParam();
    OpenTwoLayers();
    CHalvicImage16 before;
    ASSERT_TRUE(before.DuplicateFrom(&Layer(0)));
    const size_t nSteps = His().m_rgHeads.size();
    Run(c.nCommand);

    EXPECT_EQ(std::wstring(Str(c.pszCaption)), m_szCaption);
    EXPECT_FALSE(TestImages::ImagesNear(before, Layer(0), 0)) << "the layer changed";
    EXPECT_TRUE(Doc().TakeContentChangedFlag());
    ASSERT_EQ(nSteps + 1, His().m_rgHeads.size());
    const HIS_HEAD& head = LastHead();
    EXPECT_EQ(std::wstring(Str(c.pszStepKey)), head.szName);
    EXPECT_EQ(HIS_TYPE_LAYER, head.nType);
    EXPECT_EQ(0, head.nLayerIndex);
    EXPECT_EQ(1, head.bAutomation);
    EXPECT_EQ(c.nStepID, head.nParamType);
    c.fnCheck(LastRecord(), c.nStepID == 25 ? m_pParam : &m_dParam);
}

TEST_P(DirectEditProgress, ASoftSelectionLimitsTheChangeAndTheStepIsNotReplayable)
{
    const PROGRESS_CASE& c = GetParam();
    OpenTwoLayers();
    // Columns 10..29 selected, fully in 14..25, with soft sides.
    Select([](int x, int /*y*/) {
        if (x < 10 || x >= 30)
            return uint8_t(0);
        if (x >= 14 && x < 26)
            return uint8_t(255);
        return uint8_t(x < 14 ? (x - 9) * 50 : (30 - x) * 50);
    });
    CHalvicImage16 before;
    ASSERT_TRUE(before.DuplicateFrom(&Layer(0)));
    const size_t nSteps = His().m_rgHeads.size();
    Run(c.nCommand);

    int nChangedInside = 0;
    for (int y = 0; y < int(CANVAS_H); ++y)
        for (int x = 0; x < int(CANVAS_W); ++x)
        {
            if (x < 10 || x >= 30)
                ASSERT_EQ(before.GetPixel(x, y), Layer(0).GetPixel(x, y)) << "unselected pixel " << x << "," << y;
            else if (before.GetPixel(x, y) != Layer(0).GetPixel(x, y))
                ++nChangedInside;
        }
    // Texture sharpening answers only small differences, which noise has few of: any change inside counts.
    EXPECT_GT(nChangedInside, 0) << "the selected area changed";
    ASSERT_EQ(nSteps + 1, His().m_rgHeads.size());
    EXPECT_EQ(std::wstring(Str(c.pszStepKey)), LastHead().szName);
    EXPECT_EQ(0, LastHead().bAutomation) << "a scheme cannot replay a selection";
    EXPECT_EQ(0, LastHead().nParamLen);
}

TEST_P(DirectEditProgress, CancelOrAFailedRunLeavesTheLayerAndRecordsNothing)
{
    const PROGRESS_CASE& c = GetParam();
    OpenTwoLayers();
    CHalvicImage16 before;
    ASSERT_TRUE(before.DuplicateFrom(&Layer(0)));
    const size_t nSteps = His().m_rgHeads.size();
    for (bool bCancel : {true, false})
    {
        SCOPED_TRACE(bCancel ? "cancel" : "failed run");
        ExpectBox("progress", 0, [&](CSpriteHarness&, CPopupSprite& popup) {
            // The job wrote into its picture before it ended.
            ASSERT_FALSE(m_pWorker->Jobs().empty());
            CHalvicImage16* pDst = m_pWorker->Jobs().back().pDst;
            ASSERT_NE(nullptr, pDst);
            pDst->m_pBits[0] = CPixel16(1, 2, 3, 4);
            if (bCancel)
                static_cast<CProgDlg&>(popup).OnCancel();
            else
                m_pWorker->Finish(false);
        });
        Command(c.nCommand);
        ExpectNoScriptLeft();
        EXPECT_TRUE(TestImages::ImagesNear(before, Layer(0), 0));
        EXPECT_EQ(nSteps, His().m_rgHeads.size());
    }
    EXPECT_EQ((std::vector<std::string>{"modal:progress", "modal:progress"}), m_host.m_rgCalls) << "no message";
}

INSTANTIATE_TEST_SUITE_P(Commands, DirectEditProgress, ::testing::ValuesIn(PROGRESS_CASES),
                         [](const ::testing::TestParamInfo<PROGRESS_CASE>& info) { return info.param.pszName; });
