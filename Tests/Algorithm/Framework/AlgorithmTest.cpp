// The algorithm base: strip splitting, block preparation with border modes, put-back, progress mapping and the
// strip progress of finished tasks.
#include "Src/Algorithm/Framework/Algorithm.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

namespace
{
// Exposes the protected members to the tests and runs a script as its DoAlgorithm.
class CProbe : public CAlgorithm
{
public:
    // Left empty by the tests that call the algorithm directly. The progress tests fill it because
    // their calls have to happen inside a run on the worker.
    std::function<bool(CProbe&)> m_fnScript;
    // The emptiness test matters: calling an empty std::function throws, so a probe without a
    // script falls back to the base implementation.
    bool DoAlgorithm() override { return m_fnScript ? m_fnScript(*this) : CAlgorithm::DoAlgorithm(); }
    using CAlgorithm::CheckSourceAndDest;
    using CAlgorithm::ReportAndCheckAbort;
    using CAlgorithm::RunTasks;
};

// An image whose pixel rows hold their row number + 1 in red (0 stays free to show a zero border row) and
// row number + 100 in alpha.
std::unique_ptr<CHalvicImage16> RowNumbered(uint32_t nWidth, uint32_t nHeight)
{
    // Green and blue are constant and all columns are alike, so a single pixel is enough to tell
    // which source row a block row came from. Row 3, for example, is (4, 7, 9, 103).
    auto pImg = std::make_unique<CHalvicImage16>();
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and does not
    // compile in a function that returns a pointer.
    EXPECT_TRUE(pImg->Create(nWidth, nHeight));
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
            *pImg->GetBuffer(x, y) = CPixel16(static_cast<uint16_t>(y + 1), 7, 9, static_cast<uint16_t>(y + 100));
    return pImg;
}
} // namespace

// ---- Strip splitting ----

class AlgorithmSplit : public ::testing::Test
{
protected:
    // The algorithm is not handed this worker. It has to be alive while SplitToTasks runs, since
    // the automatic split depends on whether a helper exists.
    CTestAlgorithmWorker m_worker{/*nHelpers=*/1};
};

// With nRows = 0 the split picks the strip height itself. It is refused when the image is below
// 900,000 pixels, or when the context rows of one strip (twice the overlap times the width) exceed
// 150,000 pixels.
TEST_F(AlgorithmSplit, AutomaticSplitThresholdsAndStripSizes)
{
    struct Case
    {
        const char* szName;
        uint32_t nWidth, nHeight;
        int nOverlap;
        size_t nTasks;
        int nFirstSrcFrom, nFirstSrcTo, nFirstDstTo; // first task
        int nLastDstFrom;                             // last task
    };
    // The split rows agree with 300,000 own pixels per strip. A width of 4000 gives 75 own rows,
    // plus 2 * 16 context rows = 107, and 3000 / 75 = 40 strips. A width of 75,000 gives 4 own
    // rows, so 13 rows become strips of 4, 4, 4 and 1, the last starting at 12.
    const Case rgCases[] = {
        {"900 000 pixels split", 1, 900000, 0, 3, 0, 300000, 300000, 600000},
        {"899 999 pixels stay one task", 1, 899999, 0, 1, 0, 899999, 899999, 0},
        {"context of 150 000 pixels still splits", 75000, 13, 1, 4, -1, 5, 4, 12},
        {"context of 150 002 pixels stays one task", 75001, 13, 1, 1, 0, 13, 13, 0},
        {"4000 x 3000 with overlap 16: 40 strips of 107 rows", 4000, 3000, 16, 40, -16, 91, 75, 2925},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        // The pixels are not filled in, as the split is judged by the image's dimensions alone.
        CHalvicImage16 img;
        ASSERT_TRUE(img.Create(c.nWidth, c.nHeight));
        CProbe alg;
        alg.m_pSrcImage = &img;
        ASSERT_TRUE(alg.SplitToTasks(c.nOverlap, /*nRows=*/0));
        // Has to be an ASSERT: front() and back() below are undefined on an empty task list.
        ASSERT_EQ(alg.m_rgTasks.size(), c.nTasks);
        const ALGORITHM_TASK& first = alg.m_rgTasks.front();
        const ALGORITHM_TASK& last = alg.m_rgTasks.back();
        // Source rows may start below 0. The first strip keeps its full context above the image,
        // and the border mode fills those rows when the block is prepared.
        EXPECT_EQ(first.nSrcFrom, c.nFirstSrcFrom);
        EXPECT_EQ(first.nSrcTo, c.nFirstSrcTo);
        EXPECT_EQ(first.nDstFrom, 0);
        EXPECT_EQ(first.nDstTo, c.nFirstDstTo);
        EXPECT_EQ(last.nDstFrom, c.nLastDstFrom);
        EXPECT_EQ(last.nDstTo, static_cast<int>(c.nHeight));
        // Context rows outside the image exist only in a real split. A single task spans exactly 0
        // to the height, whatever the overlap, and needs no block copy.
        if (c.nTasks > 1)
            EXPECT_EQ(last.nSrcTo, static_cast<int>(c.nHeight) + c.nOverlap);
        else
            EXPECT_EQ(first.pSrcBlock, &img); // one task works on the image itself
        // Together with the first task starting at 0 and the last ending at the height, this chain
        // proves that the destination ranges cover each row exactly once.
        for (size_t i = 1; i < alg.m_rgTasks.size(); ++i)
        {
            EXPECT_GT(alg.m_rgTasks[i].nSrcFrom, alg.m_rgTasks[i - 1].nSrcFrom);
            EXPECT_GE(alg.m_rgTasks[i].nSrcTo, alg.m_rgTasks[i].nSrcFrom);
            EXPECT_EQ(alg.m_rgTasks[i].nDstFrom, alg.m_rgTasks[i - 1].nDstTo); // no gap, no overlap
            EXPECT_EQ(alg.m_rgTasks[i].nState, TASK_WAITING);
        }
    }
}

// An explicit nRows counts the context too, so a strip owns nRows - 2 * overlap rows. Three rows
// with overlap 1 leave 1 own row and 10 tasks; 7 rows without overlap give strips of 7 and 3. Four
// rows with overlap 2 would own none and could not advance, hence one task.
TEST_F(AlgorithmSplit, ExplicitStripHeights)
{
    struct Case
    {
        const char* szName;
        int nOverlap, nRows;
        size_t nTasks;
    };
    const Case rgCases[] = {
        {"rows = height gives one task", 1, 10, 1},
        {"rows above height give one task", 1, 50, 1},
        {"3 rows with overlap 1 give strips of 1 own row", 1, 3, 10},
        {"rows not above twice the overlap run as one task", 2, 4, 1},
        {"7 rows without overlap", 0, 7, 2},
    };
    auto pImg = RowNumbered(3, 10);
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        CProbe alg;
        alg.m_pSrcImage = pImg.get();
        ASSERT_TRUE(alg.SplitToTasks(c.nOverlap, c.nRows));
        EXPECT_EQ(alg.m_rgTasks.size(), c.nTasks);
        EXPECT_EQ(alg.m_rgTasks.back().nDstTo, 10);
    }
}

// The million pixels here are above the 900,000 threshold, so it is the missing helper that keeps
// this at one task.
TEST(AlgorithmSplitNoHelper, WithoutHelpersLargeImagesStayOneTask)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/0);
    CHalvicImage16 img;
    ASSERT_TRUE(img.Create(1000, 1000));
    CProbe alg;
    alg.m_pSrcImage = &img;
    ASSERT_TRUE(alg.SplitToTasks(0, 0));
    EXPECT_EQ(alg.m_rgTasks.size(), 1u);
}

// An empty destination is created by the split as a copy of the source, which is why the size
// check passes straight afterwards. A destination that already has another height, 7 against 6, is
// rejected by that check.
TEST(AlgorithmSplitInput, EmptyDestinationBecomesSourceCopyAndMissingSourceFails)
{
    auto pSrc = RowNumbered(4, 6);
    CHalvicImage16 imgDst;
    CProbe alg;
    EXPECT_FALSE(alg.SplitToTasks(0, 2)); // no source
    EXPECT_TRUE(alg.m_rgTasks.empty());
    alg.m_pSrcImage = pSrc.get();
    alg.m_pDstImage = &imgDst;
    ASSERT_TRUE(alg.SplitToTasks(0, 2));
    EXPECT_TRUE(TestImages::ImagesNear(*pSrc, imgDst, 0));
    EXPECT_TRUE(alg.CheckSourceAndDest());
    CHalvicImage16 imgOther;
    ASSERT_TRUE(imgOther.Create(4, 7));
    alg.m_pDstImage = &imgOther;
    EXPECT_FALSE(alg.CheckSourceAndDest());
}

// ---- Block preparation ----

TEST(AlgorithmPeekTask, BorderModesFillContextRows)
{
    // Source rows -2 .. 6 of a 5-row image; red holds row + 1, so 0 marks a zero row.
    struct Case
    {
        const char* szName;
        int nBorder;
        std::vector<int> rgRows; // source row each block row reads, -1 = zeros
    };
    // Mirroring does not repeat the edge row: row -1 reads row 1, and row 5, just past the last
    // row 4, reads row 3.
    const Case rgCases[] = {
        {"zero", BORDER_ZERO, {-1, -1, 0, 1, 2, 3, 4, -1, -1}},
        {"repeat", BORDER_REPEAT, {0, 0, 0, 1, 2, 3, 4, 4, 4}},
        {"mirror", BORDER_MIRROR, {2, 1, 0, 1, 2, 3, 4, 3, 2}},
        {"unknown mode mirrors", 7, {2, 1, 0, 1, 2, 3, 4, 3, 2}},
    };
    auto pSrc = RowNumbered(3, 5);
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        CProbe alg;
        alg.m_pSrcImage = pSrc.get();
        // The task is built by hand to get context on both sides: source rows -2 up to but not
        // including 7 make 9 block rows, of which destination rows 0 to 4 are the task's own.
        alg.m_rgTasks.emplace_back(&alg, -2, 7, 0, 5, nullptr, nullptr);
        CHalvicImage16 imgSrcBlock, imgDstBlock;
        ALGORITHM_TASK* pTask = alg.PeekTask(&imgSrcBlock, &imgDstBlock, c.nBorder);
        ASSERT_NE(pTask, nullptr);
        EXPECT_EQ(pTask->nState, TASK_RUNNING);
        EXPECT_EQ(pTask->pSrcBlock, &imgSrcBlock);
        ASSERT_EQ(imgSrcBlock.m_nHeight, 9u);
        ASSERT_EQ(imgDstBlock.m_nHeight, 9u);
        for (int r = 0; r < 9; ++r)
            for (int x = 0; x < 3; ++x)
            {
                const CPixel16 px = imgSrcBlock.GetPixel(x, r);
                // The + 1 matches the red channel to the table: source row 0 shows as 1, and the
                // table's -1 becomes 0, a zeroed row.
                EXPECT_EQ(px.r, c.rgRows[r] + 1) << "block row " << r;
                EXPECT_EQ(imgDstBlock.GetPixel(x, r).a, px.a) << "destination alpha from the source block";
            }
        EXPECT_EQ(alg.PeekTask(&imgSrcBlock, &imgDstBlock, c.nBorder), nullptr); // none left
    }
}

// Context can be larger than the image, so one reflection is not enough and the rows repeat with
// period 2 * (height - 1). For height 3, row 8 folds to 0 and row 7 to 3, which reflects to 1. A
// height of 1 would make that period 0, so all rows must read row 0.
TEST(AlgorithmPeekTask, MirrorStaysInsideTinyImages)
{
    struct Case
    {
        uint32_t nHeight;
        int nSrcFrom, nSrcTo;
        std::vector<int> rgRows;
    };
    const Case rgCases[] = {
        {1, -2, 3, {0, 0, 0, 0, 0}},
        {3, -7, -4, {1, 2, 1}},         // period 4: row -7 reads 1, -6 reads 2, -5 reads 1
        {3, 5, 9, {1, 2, 1, 0}},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.nHeight);
        auto pSrc = RowNumbered(2, c.nHeight);
        CProbe alg;
        alg.m_pSrcImage = pSrc.get();
        alg.m_rgTasks.emplace_back(&alg, c.nSrcFrom, c.nSrcTo, 0, static_cast<int>(c.nHeight), nullptr, nullptr);
        CHalvicImage16 imgSrcBlock, imgDstBlock;
        ASSERT_NE(alg.PeekTask(&imgSrcBlock, &imgDstBlock, BORDER_MIRROR), nullptr);
        for (size_t r = 0; r < c.rgRows.size(); ++r)
            EXPECT_EQ(imgSrcBlock.GetPixel(0, static_cast<int>(r)).r, c.rgRows[r] + 1) << "block row " << r;
    }
}

// PeekTask must not trust the hook's return value alone. A task handed out without a usable block,
// or left in the running state, would keep the whole algorithm from finishing.
TEST(AlgorithmPeekTask, HookWithoutBlockFailsTheTaskInsteadOfLeavingItRunning)
{
    class CBadHook : public CAlgorithm
    {
    public:
        bool PrepareTaskBlock(ALGORITHM_TASK*, CHalvicImage16*, CHalvicImage16*) override { return true; }
    };
    auto pSrc = RowNumbered(2, 4);
    CBadHook alg;
    alg.m_pSrcImage = pSrc.get();
    // Set beforehand so that the false expected below can only come from the failed task.
    alg.m_bSuccess = true;
    // Four rows in strips of 2 give two tasks: the first fails, the second is left waiting.
    ASSERT_TRUE(alg.SplitToTasks(0, 2));
    CHalvicImage16 imgSrcBlock, imgDstBlock; // empty: the hook "prepared" nothing
    EXPECT_EQ(alg.PeekTask(&imgSrcBlock, &imgDstBlock, BORDER_DEFAULT), nullptr);
    EXPECT_EQ(alg.m_rgTasks[0].nState, TASK_FAILED);
    EXPECT_FALSE(alg.m_bSuccess);
    EXPECT_FALSE(alg.AllTaskDone()); // the second task still waits
}

// ---- Put-back ----

TEST(AlgorithmPutBack, CopiesRowsOrSkipsABlockThatDoesNotFit)
{
    // nTo is exclusive, and nOffsetY is the block row that lands on destination row nFrom.
    struct Case
    {
        const char* szName;
        uint32_t nBlockWidth, nBlockHeight;
        int nFrom, nTo, nOffsetY;
        bool bWritten;
    };
    // A block that does not fit is dropped whole, not clipped. Rows 5..7 leave even the valid row
    // 5 untouched. Rows 0..3 at offset 1 need block rows 1 to 3, while a block of height 3 ends at
    // row 2.
    const Case rgCases[] = {
        {"rows 2..4 from block rows 1..3", 4, 5, 2, 4, 1, true},
        {"block narrower than the destination", 3, 5, 2, 4, 1, false},
        {"rows beyond the destination", 4, 5, 5, 7, 0, false},
        {"more rows than the block holds", 4, 3, 0, 3, 1, false},
        {"negative first row", 4, 5, -1, 2, 0, false},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto pDst = TestImages::Flat16(4, 6, CPixel16(1, 1, 1));
        auto pBlock = TestImages::Flat16(c.nBlockWidth, c.nBlockHeight, CPixel16(9, 9, 9));
        // Numbers the block rows in green, in column 0 only, so the copy's row offset is read from
        // column 0 while red in column 1 shows whether a row was written.
        for (uint32_t y = 0; y < c.nBlockHeight; ++y)
            pBlock->GetBuffer(0, y)->g = static_cast<uint16_t>(y);
        CProbe alg;
        alg.m_pDstImage = pDst.get();
        alg.PutBackBlock(pBlock.get(), c.nFrom, c.nTo, c.nOffsetY);
        for (int y = 0; y < 6; ++y)
        {
            const bool bInside = c.bWritten && y >= c.nFrom && y < c.nTo;
            EXPECT_EQ(pDst->GetPixel(1, y).r, bInside ? 9 : 1) << "row " << y;
            if (bInside)
            {
                // For the fitting case, destination row 2 must hold block row 1 and row 3 block
                // row 2.
                EXPECT_EQ(pDst->GetPixel(0, y).g, y - c.nFrom + c.nOffsetY);
            }
        }
    }
}

// ---- Progress ----

TEST(AlgorithmProgress, MappingThroughRangesAndNesting)
{
    struct Case
    {
        const char* szName;
        std::function<void(CProbe&)> fnScript;
        std::vector<uint64_t> rgPosted;
    };
    // A range maps a percent p to from + p * (to - from) / 100, rounded down: 37 in 20..60 is 34.8
    // and posts 34. Nested ranges apply from the inside out.
    const Case rgCases[] = {
        {"top level posts the percent", [](CProbe& a) { a.SetProgress(37); }, {37}},
        {"range 20..60 maps 37 to 34",
         [](CProbe& a) {
             a.SetProgressInfo(nullptr, 20, 60);
             a.SetProgress(37);
         },
         {34}},
        {"a repeated value is posted once",
         [](CProbe& a) {
             a.SetProgress(10);
             a.SetProgress(10);
             a.SetProgress(11);
         },
         {10, 11}},
        {"inner 0..70 maps 50 to 35",
         [](CProbe& a) {
             CProbe inner;
             inner.SetProgressInfo(&a, 0, 70);
             EXPECT_EQ(inner.m_nProgLevel, 1);
             inner.SetProgress(50);
         },
         {35}},
        {"two nested levels map twice",
         [](CProbe& a) {
             a.SetProgressInfo(nullptr, 0, 50);
             CProbe inner;
             inner.SetProgressInfo(&a, 20, 60);
             inner.SetProgress(50); // 40 in the outer's scale, 20 for the user
         },
         {20}},
        {"an empty nested range forwards nothing",
         [](CProbe& a) {
             CProbe inner;
             inner.SetProgressInfo(&a, 30, 30);
             inner.SetProgress(50);
         },
         {}},
        {"a temporary range 8..100 maps 50 to 54, then is restored",
         [](CProbe& a) {
             a.TempModifyProgressRange(8, 100);
             a.SetProgress(50);
             a.RecoverPreviousProg();
             a.SetProgress(50);
         },
         {54, 50}},
    };
    CTestAlgorithmWorker worker(/*nHelpers=*/1);
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        // A fresh probe for each case, so that neither a range nor the last posted value carries
        // over into the next one.
        CProbe alg;
        alg.m_fnScript = [&](CProbe& a) {
            c.fnScript(a);
            return true;
        };
        EXPECT_TRUE(worker.Run(alg, nullptr, nullptr, nullptr, /*nStepID=*/3));
        std::vector<uint64_t> rgExpected = c.rgPosted;
        // The run itself posts a closing value of 1000 + nStepID after the script's progress, here
        // 1003. It appears even when the script posted nothing.
        rgExpected.push_back(1003);
        EXPECT_EQ(worker.Services().PostedWParams(), rgExpected);
    }
}

// Progress calls made outside a worker run are ignored quietly: nothing is posted, and the abort
// check answers false, so the code can also be used directly.
TEST(AlgorithmProgress, NothingIsPostedOffThePool)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/1);
    // Empties the record first, so the final check sees just what the two calls below would add.
    worker.Services().ClearPosted();
    CProbe alg; // runs on the test's own thread
    alg.SetProgress(40);
    EXPECT_FALSE(alg.ReportAndCheckAbort(50));
    EXPECT_TRUE(worker.Services().Posted().empty());
}

// Eight rows in strips of 2 are four tasks worth 25 percent each. With nRows = 8 there is one
// task, and only the closing 1000 is posted.
TEST(AlgorithmProgress, StripsReportTheirShareOnceEach)
{
    // One helper finishes the four strips in order: 25, 50, 75, 100; a one-task run reports nothing.
    CTestAlgorithmWorker worker(/*nHelpers=*/1);
    auto pSrc = RowNumbered(3, 8);
    // Starts empty: the first split turns it into a copy of the source, and the second pass reuses
    // it at the matching size.
    CHalvicImage16 imgDst;
    for (int nRows : {2, 8})
    {
        SCOPED_TRACE(nRows);
        CProbe alg;
        alg.m_fnScript = [nRows](CProbe& a) { return a.SplitToTasks(0, nRows) && a.RunTasks(); };
        EXPECT_TRUE(worker.Run(alg, pSrc.get(), &imgDst, nullptr, /*nStepID=*/0));
        const std::vector<uint64_t> rgExpected =
            nRows == 2 ? std::vector<uint64_t>{25, 50, 75, 100, 1000} : std::vector<uint64_t>{1000};
        EXPECT_EQ(worker.Services().PostedWParams(), rgExpected);
    }
}
