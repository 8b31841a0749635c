// Mask undo file's first step written in the background: it counts at once, whatever uses the file next waits
// until it is complete on disk (the next record lands after it, undo reads it whole), it holds the document as
// opened even when the working image changed meanwhile, a failed write is tried again, and a second failure leaves
// no steps while later steps still record.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Tests/Mask/Document/MaskHistoryTestSupport.h"

using namespace MaskHistoryTest;

namespace
{
// Real files whose opens for writing are slow (the background write is still going when the test goes on) and
// may fail a given number of times.
class CSlowFiles : public IMaskHistoryFiles
{
public:
    std::atomic<int> nFailWrites{0};
    std::atomic<int> nWriteOpens{0};
    int nDelayMs = 150;

    bool Create(const wchar_t* pszPath) override { return CMaskHistoryDiskFiles::Instance().Create(pszPath); }
    FILE* Open(const wchar_t* pszPath, bool bWrite) override
    {
        if (bWrite)
        {
            ++nWriteOpens;
            std::this_thread::sleep_for(std::chrono::milliseconds(nDelayMs));
            if (nFailWrites > 0)
            {
                --nFailWrites;
                return nullptr;
            }
        }
        return CMaskHistoryDiskFiles::Instance().Open(pszPath, bWrite);
    }
};

class MaskHistoryFirstStep : public CMaskHistoryFixture
{
protected:
    void SetUp() override
    {
        CMaskHistoryFixture::SetUp();
        m_his.SetFiles(&m_files);
        m_stateOpened = ExpectedState(m_doc);
    }
    void TearDown() override
    {
        m_his.SettleFirstStep();
        m_his.SetFiles(nullptr);
        CMaskHistoryFixture::TearDown();
    }
    // The working image changed as a run writes it, and a channel painted as a stroke marks it.
    void ChangeDocument(uint32_t nSeed)
    {
        PaintImage(m_doc, CRectI(0, 0, int(WIDTH), int(HEIGHT)), nSeed);
        PaintChannel(m_doc, 0, nSeed + 1);
    }

    CSlowFiles m_files;
    DOC_STATE m_stateOpened;
};
} // namespace

TEST_F(MaskHistoryFirstStep, TheStepCountsAtOnceAndTheNextRecordLandsAfterItWhole)
{
    ASSERT_TRUE(m_his.BackupFirstInBackground(m_doc.m_imgSource));
    EXPECT_TRUE(m_his.IsFirstStepPending());
    EXPECT_EQ(m_his.GetTotalStep(), 1);
    EXPECT_EQ(m_his.m_nCurStep, 0);
    EXPECT_FALSE(m_his.CanUndo());
    EXPECT_GE(m_page.nCalls, 1);

    // Changed while the first step is still being written: the step keeps the document as opened.
    ChangeDocument(20);
    const DOC_STATE stateChanged = ExpectedState(m_doc);
    ASSERT_TRUE(Step(MASK_HIS_FULL));
    EXPECT_FALSE(m_his.IsFirstStepPending());
    ASSERT_EQ(m_his.GetTotalStep(), 2);
    const CMaskHistory::INDEX& first = m_his.m_rgIndex[0];
    const CMaskHistory::INDEX& second = m_his.m_rgIndex[1];
    EXPECT_EQ(first.nType, MASK_HIS_FULL);
    EXPECT_EQ(first.nPosition, 0);
    EXPECT_GT(first.nLength, 0);
    EXPECT_EQ(first.nChannels, uint16_t(MASK_INOUT_CHANNELS));
    EXPECT_EQ(second.nPosition, first.nLength);

    ASSERT_TRUE(m_his.Undo());
    EXPECT_TRUE(SameState(StateOf(m_doc), m_stateOpened));
    ASSERT_TRUE(m_his.Redo());
    EXPECT_TRUE(SameState(StateOf(m_doc), stateChanged));
}

TEST_F(MaskHistoryFirstStep, GoingToTheFirstStepWaitsForItsRecord)
{
    ASSERT_TRUE(m_his.BackupFirstInBackground(m_doc.m_imgSource));
    ChangeDocument(30);
    // Nothing else was recorded: the page puts the working image back from the current step.
    ASSERT_TRUE(m_his.GotoStep(0));
    EXPECT_FALSE(m_his.IsFirstStepPending());
    EXPECT_TRUE(SameState(StateOf(m_doc), m_stateOpened));
}

TEST_F(MaskHistoryFirstStep, AFailedBackgroundWriteIsWrittenAgainWhenSettled)
{
    m_files.nFailWrites = 1;
    ASSERT_TRUE(m_his.BackupFirstInBackground(m_doc.m_imgSource));
    ChangeDocument(40);
    EXPECT_TRUE(m_his.SettleFirstStep());
    EXPECT_EQ(m_files.nWriteOpens, 2);
    ASSERT_EQ(m_his.GetTotalStep(), 1);
    ASSERT_TRUE(Step(MASK_HIS_CHANNEL, MASK_HIS_ALL_CHANNELS));
    ASSERT_TRUE(m_his.Undo());
    EXPECT_TRUE(SameState(StateOf(m_doc), m_stateOpened));
}

TEST_F(MaskHistoryFirstStep, TwoFailedWritesLeaveNoStepsAndLaterStepsStillRecord)
{
    m_files.nFailWrites = 2;
    ASSERT_TRUE(m_his.BackupFirstInBackground(m_doc.m_imgSource));
    const int nCallsBefore = m_page.nCalls;
    EXPECT_FALSE(m_his.SettleFirstStep());
    EXPECT_EQ(m_his.GetTotalStep(), 0);
    EXPECT_EQ(m_his.m_nCurStep, -1);
    EXPECT_GT(m_page.nCalls, nCallsBefore);
    EXPECT_FALSE(m_his.GotoStep(0));

    // The next request becomes a full record, from which undo can start again.
    ChangeDocument(50);
    const DOC_STATE stateChanged = ExpectedState(m_doc);
    ASSERT_TRUE(Region(CRectI(0, 0, 4, 4)));
    ASSERT_EQ(m_his.GetTotalStep(), 1);
    EXPECT_EQ(m_his.m_rgIndex[0].nType, MASK_HIS_FULL);
    ASSERT_TRUE(m_his.GotoStep(0));
    EXPECT_TRUE(SameState(StateOf(m_doc), stateChanged));
}

TEST_F(MaskHistoryFirstStep, RefusedWhenTheStoreHasStepsOrTheImageDoesNotFit)
{
    CHalvicImage16 imgSmall;
    ASSERT_TRUE(imgSmall.Create(WIDTH - 1, HEIGHT));
    EXPECT_FALSE(m_his.BackupFirstInBackground(imgSmall));
    EXPECT_EQ(m_his.GetTotalStep(), 0);
    ASSERT_TRUE(Step(MASK_HIS_RESTART));
    EXPECT_FALSE(m_his.BackupFirstInBackground(m_doc.m_imgSource));
    EXPECT_FALSE(m_his.IsFirstStepPending());
    EXPECT_EQ(m_his.GetTotalStep(), 1);
}

TEST_F(MaskHistoryFirstStep, AStoreGoneBeforeTheWriteEndedWaitsForIt)
{
    auto pHis = std::make_unique<CMaskHistory>();
    ASSERT_TRUE(pHis->Create(&m_doc));
    pHis->SetFiles(&m_files);
    ASSERT_TRUE(pHis->BackupFirstInBackground(m_doc.m_imgSource));
    pHis.reset(); // joins the writer, which still reads the image and the file layer
    EXPECT_EQ(m_files.nWriteOpens, 1);
}
