// Mask undo file against a model: seeded random sequences of region, whole-image, full, channel and restart
// steps, undo, redo and jumps on a 64 x 48 document with three channels. The model keeps every step's state as
// it was recorded; after every jump the document must equal the state of that step, channels included, and no
// replay may decode more than eight image records.
#include <gtest/gtest.h>

#include <random>

#include "Tests/Mask/Document/MaskHistoryTestSupport.h"

using namespace MaskHistoryTest;

namespace
{
enum class OP
{
    REGION,
    WHOLE,
    FULL,
    CHANNEL,
    RESTART,
    UNDO,
    REDO,
    GOTO,
    SCRIBBLE_THEN_GOTO, // an unrecorded change, thrown away by a jump
};

// Operation weights: mostly the cheap steps the tools record, some jumps.
const std::pair<OP, int> OP_WEIGHTS[] = {
    {OP::REGION, 30}, {OP::WHOLE, 6}, {OP::FULL, 3},  {OP::CHANNEL, 20},           {OP::RESTART, 2},
    {OP::UNDO, 15},   {OP::REDO, 10}, {OP::GOTO, 10}, {OP::SCRIBBLE_THEN_GOTO, 4},
};

constexpr int RUNS = 10;
constexpr int OPS_PER_RUN = 160;
constexpr size_t MAX_IMAGE_RECORDS = 8; // a base and at most seven region records

class MaskHistoryModel : public CMaskHistoryFixture
{
protected:
    std::mt19937 m_gen;
    std::vector<DOC_STATE> m_rgModel; // the state of every step in the index
    uint32_t m_nSeed = 1000;
    std::vector<int> m_rgWritten = std::vector<int>(4, 0); // records written, by kind

    int Uniform(int nLow, int nHigh) { return std::uniform_int_distribution<int>(nLow, nHigh)(m_gen); }
    OP PickOp()
    {
        int nTotal = 0;
        for (const auto& w : OP_WEIGHTS)
            nTotal += w.second;
        int n = Uniform(0, nTotal - 1);
        for (const auto& w : OP_WEIGHTS)
        {
            if (n < w.second)
                return w.first;
            n -= w.second;
        }
        return OP::REGION;
    }
    CRectI RandomInsideRect()
    {
        const int x = Uniform(0, int(WIDTH) - 1), y = Uniform(0, int(HEIGHT) - 1);
        return CRectI(x, y, Uniform(1, int(WIDTH) - x), Uniform(1, int(HEIGHT) - y));
    }
    // A channel change: a new plane, an emptied one, or a rectangle of an existing plane.
    void ChangeChannel(int i)
    {
        CChannel8* pChannel = m_doc.GetChannel(i);
        const int nHow = Uniform(0, 3);
        if (nHow == 0)
            pChannel->Free();
        else if (nHow == 1 || !pChannel->m_pBits)
            PaintChannel(m_doc, i, m_nSeed++);
        else
        {
            const CRectI rc = RandomInsideRect();
            const uint8_t v = uint8_t(Uniform(0, 255));
            for (int y = rc.y; y < rc.Bottom(); ++y)
                for (int x = rc.x; x < rc.Right(); ++x)
                    pChannel->Set(x, y, v);
        }
    }
    void Recorded(bool bRestart)
    {
        if (bRestart)
            m_rgModel.clear();
        m_rgModel.resize(size_t(m_his.m_nCurStep));
        m_rgModel.push_back(ExpectedState(m_doc));
        ++m_rgWritten[m_his.m_rgIndex.back().nType];
        ASSERT_EQ(m_rgModel.size(), m_his.m_rgIndex.size());
    }
    void CheckStep(int k, const char* pszHow)
    {
        SCOPED_TRACE(pszHow);
        ASSERT_EQ(m_his.m_nCurStep, k);
        ASSERT_TRUE(SameState(StateOf(m_doc), m_rgModel[size_t(k)])) << "step " << k << " of "
                                                                        << m_rgModel.size();
        std::vector<CMaskHistory::REPLAY_STEP> rgPlan;
        ASSERT_TRUE(m_his.PlanReplay(k, &rgPlan));
        size_t nImageRecords = 0;
        for (const auto& step : rgPlan)
            nImageRecords += !step.bChannelsOnly && m_his.m_rgIndex[size_t(step.nStep)].nType != MASK_HIS_CHANNEL;
        EXPECT_LE(nImageRecords, MAX_IMAGE_RECORDS);
        EXPECT_LE(rgPlan.size(), MAX_IMAGE_RECORDS + 1);
    }
    void Jump()
    {
        const int k = Uniform(0, int(m_rgModel.size()) - 1);
        ASSERT_TRUE(m_his.GotoStep(k));
        CheckStep(k, "goto");
    }

    void RunOne(OP op)
    {
        switch (op)
        {
        case OP::REGION:
        {
            // The caller's rectangle may reach past any edge, be dragged backwards or have no width or height.
            CRectI rc(Uniform(-12, int(WIDTH) + 4), Uniform(-12, int(HEIGHT) + 4), Uniform(-24, 30), Uniform(-24, 30));
            CRectI rcPaint;
            const int64_t x0 = std::min(rc.x, rc.x + rc.width), x1 = std::max(rc.x, rc.x + rc.width);
            const int64_t y0 = std::min(rc.y, rc.y + rc.height), y1 = std::max(rc.y, rc.y + rc.height);
            const int64_t l = std::max<int64_t>(x0, 0), r = std::min<int64_t>(x1, WIDTH);
            const int64_t t = std::max<int64_t>(y0, 0), b = std::min<int64_t>(y1, HEIGHT);
            if (rc.width != 0 && rc.height != 0 && r > l && b > t)
                rcPaint = CRectI(int(l), int(t), int(r - l), int(b - t)); // exactly the clipped rectangle
            else
                rcPaint = RandomInsideRect(); // the whole image is stored
            PaintImage(m_doc, rcPaint, m_nSeed++);
            ASSERT_TRUE(m_his.Backup(MASK_HIS_REGION, L"hisMaskPaint", 0, &rc));
            Recorded(false);
            break;
        }
        case OP::WHOLE:
            PaintImage(m_doc, RandomInsideRect(), m_nSeed++);
            ASSERT_TRUE(m_his.Backup(MASK_HIS_WHOLE, L"whole", 0, nullptr));
            Recorded(false);
            break;
        case OP::FULL:
        case OP::RESTART:
            PaintImage(m_doc, RandomInsideRect(), m_nSeed++);
            for (int i = 0; i < MASK_INOUT_CHANNELS; ++i)
                if (Uniform(0, 1))
                    ChangeChannel(i);
            ASSERT_TRUE(m_his.Backup(op == OP::FULL ? MASK_HIS_FULL : MASK_HIS_RESTART, L"full", 0, nullptr));
            Recorded(op == OP::RESTART);
            break;
        case OP::CHANNEL:
        {
            const int nWhich = Uniform(0, MASK_INOUT_CHANNELS); // the last value: every channel
            if (nWhich < MASK_INOUT_CHANNELS)
                ChangeChannel(nWhich);
            else
                for (int i = 0; i < MASK_INOUT_CHANNELS; ++i)
                    if (Uniform(0, 1))
                        ChangeChannel(i);
            const unsigned nArgument = nWhich < MASK_INOUT_CHANNELS ? unsigned(nWhich) : MASK_HIS_ALL_CHANNELS;
            ASSERT_TRUE(m_his.Backup(MASK_HIS_CHANNEL, L"mask", nArgument, nullptr));
            Recorded(false);
            break;
        }
        case OP::UNDO:
        {
            const int k = m_his.m_nCurStep;
            ASSERT_EQ(m_his.Undo(), k > 0);
            if (k > 0)
                CheckStep(k - 1, "undo");
            break;
        }
        case OP::REDO:
        {
            const int k = m_his.m_nCurStep;
            const bool bCan = size_t(k) + 1 < m_rgModel.size();
            ASSERT_EQ(m_his.Redo(), bCan);
            if (bCan)
                CheckStep(k + 1, "redo");
            break;
        }
        case OP::GOTO:
            Jump();
            break;
        case OP::SCRIBBLE_THEN_GOTO:
            PaintImage(m_doc, RandomInsideRect(), m_nSeed++);
            ChangeChannel(Uniform(0, MASK_INOUT_CHANNELS - 1));
            Jump();
            break;
        }
    }
};
} // namespace

TEST_F(MaskHistoryModel, EveryStepComesBackAsItWasRecorded)
{
    for (int nRun = 0; nRun < RUNS; ++nRun)
    {
        SCOPED_TRACE("run " + std::to_string(nRun));
        m_gen.seed(uint32_t(7919 * (nRun + 1)));
        ASSERT_TRUE(m_his.Create(&m_doc));
        ASSERT_TRUE(m_his.Backup(MASK_HIS_RESTART, L"start", 0, nullptr));
        Recorded(true);
        for (int i = 0; i < OPS_PER_RUN; ++i)
        {
            SCOPED_TRACE("operation " + std::to_string(i));
            ASSERT_NO_FATAL_FAILURE(RunOne(PickOp()));
        }
        // Every step still comes back, from the last to the first.
        for (int k = int(m_rgModel.size()) - 1; k >= 0; --k)
        {
            ASSERT_TRUE(m_his.GotoStep(k));
            ASSERT_NO_FATAL_FAILURE(CheckStep(k, "final walk"));
        }
    }
}

TEST_F(MaskHistoryModel, TheRunsMeetEveryKindAndDeepChains)
{
    // The model test above proves little unless its runs write every kind and replay long chains from both
    // kinds of base; this counts what the same runs produce.
    size_t nLongestChain = 0;
    bool bWholeBaseWithChannels = false;
    for (int nRun = 0; nRun < RUNS; ++nRun)
    {
        m_gen.seed(uint32_t(7919 * (nRun + 1)));
        ASSERT_TRUE(m_his.Create(&m_doc));
        ASSERT_TRUE(m_his.Backup(MASK_HIS_RESTART, L"start", 0, nullptr));
        Recorded(true);
        for (int i = 0; i < OPS_PER_RUN; ++i)
        {
            ASSERT_NO_FATAL_FAILURE(RunOne(PickOp()));
            if (m_his.m_nCurStep < 0)
                continue;
            std::vector<CMaskHistory::REPLAY_STEP> rgPlan;
            ASSERT_TRUE(m_his.PlanReplay(m_his.m_nCurStep, &rgPlan));
            nLongestChain = std::max(nLongestChain, rgPlan.size());
            if (rgPlan.front().bChannelsOnly)
                for (const auto& step : rgPlan)
                    bWholeBaseWithChannels |= m_his.m_rgIndex[size_t(step.nStep)].nType == MASK_HIS_CHANNEL;
        }
    }
    for (int nKind = 0; nKind < 4; ++nKind)
        EXPECT_GT(m_rgWritten[size_t(nKind)], 20) << "kind " << nKind;
    EXPECT_GE(nLongestChain, MAX_IMAGE_RECORDS);
    EXPECT_TRUE(bWholeBaseWithChannels) << "no replay met channel records after a whole-image base";
}
