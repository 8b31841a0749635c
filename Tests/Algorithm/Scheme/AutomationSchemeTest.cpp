// The scheme runner: copies, failing steps, blending, abort and progress on fake steps; the image-size, curve,
// hue/saturation/brightness and sharpen rules decoding stored records; hostile records; and the same result
// inline and on the worker with 1 and 8 helpers on real algorithms.
#include "Src/Algorithm/Scheme/AutomationScheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Src/Algorithm/Adjust/AutoLevel.h"
#include "Src/Algorithm/Adjust/Curve.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/RenderLockObserver.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

using namespace SchemeTestKit;

namespace
{
// The positions of the 132 stored curve samples, as scheme files define them.
int StoredSamplePosition(int i)
{
    // The first six positions are irregular; from sample 6 on they lie 512 apart: 6 is at 1536, 7
    // at 2048 and 130 at 65024. The last one is an exception, because the formula would give 128 *
    // 512 = 65536 for it, one past the highest 16-bit index.
    static const int rgFirst[6] = {0, 128, 300, 512, 700, 1024};
    if (i < 6)
        return rgFirst[i];
    return i == 131 ? 65535 : (i - 3) * 512;
}

// A curve block whose sample i is nScale * i (little-endian).
std::vector<uint8_t> CurveBlock(int nScale)
{
    // A block is 132 samples of two bytes, 264 bytes in all. The largest scale used below, 400,
    // gives 400 * 131 = 52400 for the last sample, so no value wraps.
    std::vector<uint8_t> rg(SCHEME_CURVE_BLOCK_BYTES);
    for (int i = 0; i < 132; ++i)
    {
        const uint16_t n = uint16_t(nScale * i);
        std::memcpy(rg.data() + 2 * i, &n, 2);
    }
    return rg;
}

// The table rebuilt from CurveBlock(nScale) holds nScale * i at every sample position and is linear between.
::testing::AssertionResult TableOfBlock(const uint16_t* pTable, int nScale)
{
    // The comparison is exact, since a sample position must return the stored value without any
    // rounding from the interpolation.
    for (int i = 0; i < 132; ++i)
        if (pTable[StoredSamplePosition(i)] != uint16_t(nScale * i))
            return ::testing::AssertionFailure() << "sample " << i << " reads " << pTable[StoredSamplePosition(i)];
    // Halfway between the samples 6 (1536) and 7 (2048).
    const int nMid = pTable[1792];
    if (std::abs(nMid - (nScale * 13) / 2) > 1)
        return ::testing::AssertionFailure() << "between samples 6 and 7 the table reads " << nMid;
    return ::testing::AssertionSuccess();
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> rgParts)
{
    std::vector<uint8_t> rg;
    for (const auto& part : rgParts)
        rg.insert(rg.end(), part.begin(), part.end());
    return rg;
}

// Gives the expected image after step 4, a horizontal flip. The flip works in place, so it is done
// on a copy and the source stays usable for the run under test.
std::unique_ptr<CHalvicImage16> Flipped(const CHalvicImage16& src)
{
    auto p = std::make_unique<CHalvicImage16>();
    p->DuplicateFrom(&src);
    CSimpleTransform().FlipHorizon(p.get());
    return p;
}

// Run drives the scheme directly on the test's own thread, with the fixture's table in place of
// the program's. Tests that need posted messages, an abort or a drawn destination go through a
// worker or a helper instead and set up the CAutomationScheme themselves.
class SchemeRunner : public ::testing::Test
{
protected:
    bool Run(CAutoSchemeSteps* pScheme, CHalvicImage16& src, CHalvicImage16& dst, int nBlend = 100,
             bool bSkipImageSize = false)
    {
        // A new runner is made for each call, so no blend, flag or image pointer carries over from
        // an earlier run in the same test.
        CAutomationScheme scheme;
        scheme.m_pTable = m_pTable.get();
        scheme.m_nBlendPercent = nBlend;
        scheme.m_bSkipImageSize = bSkipImageSize ? 1 : 0;
        scheme.m_pSrcImage = &src;
        scheme.m_pDstImage = &dst;
        scheme.m_pParam = pScheme;
        return scheme.DoAlgorithm();
    }

    std::unique_ptr<CSchemeStepTable> m_pTable = FakeTable();
    std::unique_ptr<CHalvicImage16> m_pSrc = TestImages::Noise16(12, 9, 7, true);
};
} // namespace

TEST_F(SchemeRunner, EmptySchemeCopiesTheSourceAndReportsNoProgress)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/1);
    ASSERT_TRUE(worker.Started());
    auto pEmpty = Scheme({});
    // A null scheme must behave like one without steps: the source is copied and the run succeeds.
    for (CAutoSchemeSteps* pScheme : {pEmpty.get(), static_cast<CAutoSchemeSteps*>(nullptr)})
    {
        CAutomationScheme scheme;
        scheme.m_pTable = m_pTable.get();
        CHalvicImage16 dst;
        ASSERT_TRUE(worker.Run(scheme, m_pSrc.get(), &dst, pScheme, /*nStepID=*/3));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *m_pSrc, 0));
        // With step id 3 the end message carries 3 + ALGORITHM_END_BASE. Apart from that only 0 is
        // accepted, so a progress value posted by the empty run would fail here.
        for (uint64_t wParam : worker.Services().PostedWParams())
            EXPECT_TRUE(wParam == 0 || wParam == 3 + ALGORITHM_END_BASE) << wParam;
    }
}

TEST_F(SchemeRunner, PassThroughCopiesWhateverItsSteps)
{
    auto pScheme = Scheme({Step(6), Step(27, Bytes(2.0))});
    // With this flag set the runner must not look at the steps at all. Step 6 has no operation and
    // would fail a normal run, so the success below shows that the list was skipped.
    pScheme->m_bFolder = true;
    bool bCalled = false;
    CBehaviourScope scope([&](uint16_t, CAlgorithm&) { return bCalled = true; });
    CHalvicImage16 dst;
    ASSERT_TRUE(Run(pScheme.get(), *m_pSrc, dst));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *m_pSrc, 0));
    EXPECT_FALSE(bCalled);
}

TEST_F(SchemeRunner, StepWithoutOperationFailsAndKeepsTheStepsBefore)
{
    // The failing step stands between steps 4 and 5. The expected image has the horizontal flip of
    // step 4 only, so the run must neither undo finished steps nor go on with step 5.
    const auto pFlipped = Flipped(*m_pSrc);
    // 26 has a rule but no algorithm in this table.
    for (uint16_t nStepID : {0, 6, 7, 9, 11, 16, 17, 26, 33, 41, 65535})
    {
        SCOPED_TRACE(nStepID);
        // Each id gets eight parameter bytes, and the step has to fail whatever they hold.
        auto pScheme = Scheme({Step(4), Step(nStepID, Bytes(1.0)), Step(5)});
        CHalvicImage16 dst;
        EXPECT_FALSE(Run(pScheme.get(), *m_pSrc, dst));
        EXPECT_TRUE(TestImages::ImagesNear(dst, *pFlipped, 0));
    }
    // A failing first step leaves the copy of the source.
    auto pScheme = Scheme({Step(6), Step(4)});
    CHalvicImage16 dst;
    EXPECT_FALSE(Run(pScheme.get(), *m_pSrc, dst));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *m_pSrc, 0));
}

TEST_F(SchemeRunner, WhiteBalanceAlwaysGetsTheAutomaticColour)
{
    std::vector<std::vector<uint8_t>> rgSeen;
    CBehaviourScope scope([&](uint16_t, CAlgorithm& alg) {
        // The bytes are copied out during the call, because the parameter needs to be valid only
        // while the step runs.
        const uint8_t* p = static_cast<const uint8_t*>(alg.m_pParam);
        rgSeen.emplace_back(p, p + sizeof(CPixel16));
        return InvertRed(alg);
    });
    // The stored parameters are eight plausible bytes, none at all, and 300 bytes of 0xFF. The
    // step must ignore all three and be handed a pixel of eight zero bytes.
    auto pScheme = Scheme({Step(15, {1, 2, 3, 4, 5, 6, 7, 8}), Step(15), Step(15, std::vector<uint8_t>(300, 0xFF))});
    CHalvicImage16 dst;
    ASSERT_TRUE(Run(pScheme.get(), *m_pSrc, dst));
    ASSERT_EQ(rgSeen.size(), 3u);
    for (const auto& rg : rgSeen)
        EXPECT_EQ(rg, std::vector<uint8_t>(8, 0));
}

TEST_F(SchemeRunner, BlendMixesColourWithTruncationAndTakesTheResultsAlpha)
{
    const auto pSrc = TestImages::Flat16(4, 3, CPixel16(/*r=*/1, /*g=*/0, /*b=*/65535, /*a=*/65535));
    // The fake step writes fixed values whatever its source holds, so the expected blend can be
    // worked out by hand from these and the flat source.
    CBehaviourScope scope([](uint16_t, CAlgorithm& alg) {
        if (!alg.m_pDstImage->Create(alg.m_pSrcImage->m_nWidth, alg.m_pSrcImage->m_nHeight))
            return false;
        for (uint32_t i = 0; i < alg.m_pDstImage->m_nTotalPixel; ++i)
            alg.m_pDstImage->m_pBits[i] = CPixel16(/*r=*/1000, /*g=*/2001, /*b=*/3003, /*a=*/777);
        return true;
    });
    struct CASE
    {
        int nBlend;
        CPixel16 expected;
    };
    // 50 %: r (1000 + 1) / 2 = 500.5 and g 2001 / 2 = 1000.5 both truncate; b (3003 + 65535) / 2 = 34269.
    const CASE rgCases[] = {
        {100, CPixel16(1000, 2001, 3003, 777)},
        {50, CPixel16(500, 1000, 34269, 777)},
        {0, CPixel16(1, 0, 65535, 777)},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nBlend);
        // The record's contents don't matter to the fake, but the step needs one that decodes,
        // since a malformed record fails before the algorithm is called.
        auto pScheme = Scheme({Step(18, Bytes(CBrightnessContrast::_PARAM_()))});
        CHalvicImage16 dst;
        ASSERT_TRUE(Run(pScheme.get(), *pSrc, dst, c.nBlend));
        // The comparison allows no difference, so rounding 500.5 up to 501 would fail. The alpha
        // is 777 in each case, even at 0 %, where the colour is entirely the source's.
        const auto pExpected = TestImages::Flat16(4, 3, c.expected);
        EXPECT_TRUE(TestImages::ImagesNear(dst, *pExpected, 0));
    }
}

TEST_F(SchemeRunner, NoBlendAfterASizeChange)
{
    CBehaviourScope scope([](uint16_t, CAlgorithm& alg) {
        CImageSize::_PARAM_ record;
        std::memcpy(&record, alg.m_pParam, sizeof(record));
        // The fake takes its size from the record it is handed, so the result also shows which
        // size the runner worked out.
        if (!alg.m_pDstImage->Create(record.m_nNewWidth, record.m_nNewHeight))
            return false;
        for (uint32_t i = 0; i < alg.m_pDstImage->m_nTotalPixel; ++i)
            alg.m_pDstImage->m_pBits[i] = CPixel16(9, 8, 7, 6);
        return true;
    });
    CImageSize::_PARAM_ record;
    record.m_nNewWidth = 10;
    record.m_nNewHeight = 7;
    record.m_nApplyType = 5; // above 4: the stored size
    auto pScheme = Scheme({Step(12, Bytes(record))});
    CHalvicImage16 dst;
    // The source is 12 x 9 and the result 10 x 7, so there are no matching pixels to mix. Although
    // 50 % is asked for, the step's own values must come through unchanged.
    ASSERT_TRUE(Run(pScheme.get(), *m_pSrc, dst, /*nBlend=*/50));
    const auto pExpected = TestImages::Flat16(10, 7, CPixel16(9, 8, 7, 6));
    EXPECT_TRUE(TestImages::ImagesNear(dst, *pExpected, 0));
}

TEST_F(SchemeRunner, AbortEndsTheRunWithTheStepsBeforeAndTrue)
{
    // The abort goes through g_AThread, so this run needs a started worker behind it.
    CTestAlgorithmWorker worker(/*nHelpers=*/1);
    ASSERT_TRUE(worker.Started());
    // The aborted step either stops half done (true) or gives up (false): the run ends true either way.
    for (bool bStepResult : {true, false})
    {
        SCOPED_TRACE(bStepResult);
        bool bLaterStepRan = false;
        CBehaviourScope scope([&](uint16_t nStepID, CAlgorithm& alg) {
            if (nStepID == 27)
            {
                bLaterStepRan = true;
                return InvertRed(alg);
            }
            // The user cancels while this step runs; a strip phase of the step then clears the request for what
            // follows inside the step, as the framework does.
            g_AThread.load()->Abort();
            // After this call the request no longer reads as set. The runner must still know that
            // the step was cancelled, or it would go on to step 27.
            g_AThread.load()->CheckAbort(/*bReset=*/true);
            return InvertRed(alg) && bStepResult;
        });
        // Step 4 finishes before the abort, step 18 is the one cancelled, and step 27 is there to
        // show whether the run went on.
        auto pScheme = Scheme({Step(4), Step(18, Bytes(CBrightnessContrast::_PARAM_())), Step(27, Bytes(1.0))});
        CAutomationScheme scheme;
        scheme.m_pTable = m_pTable.get();
        CHalvicImage16 dst;
        // An abort counts as a normal end, so the run returns true even if the cancelled step
        // itself returned false. This differs from a step that fails without an abort, which makes
        // the run return false.
        ASSERT_TRUE(worker.Run(scheme, m_pSrc.get(), &dst, pScheme.get()));
        EXPECT_FALSE(bLaterStepRan);
        // The destination holds the flip of step 4 alone. The cancelled step's inverted red must
        // not reach it, even though that image was complete.
        EXPECT_TRUE(TestImages::ImagesNear(dst, *Flipped(*m_pSrc), 0));
    }
}

TEST_F(SchemeRunner, StepsReportIntoTheirShareOfTheProgress)
{
    struct RANGE
    {
        int nStart, nEnd;
        bool bParentIsScheme;
    };
    std::vector<RANGE> rgRanges;
    CAutomationScheme scheme;
    // The range is recorded while the step runs, because that is when the runner has set it on the
    // step's algorithm.
    CBehaviourScope scope([&](uint16_t, CAlgorithm& alg) {
        rgRanges.push_back({alg.m_nProgStart, alg.m_nProgEnd, alg.m_pProgParent == &scheme});
        return InvertRed(alg);
    });
    // Weights 35, 2 and 35 and one more: total 73.
    auto pScheme = Scheme({Step(27, Bytes(1.0)), Step(4), Step(27, Bytes(1.0))});
    scheme.m_pTable = m_pTable.get();
    CHalvicImage16 dst;
    scheme.m_pSrcImage = m_pSrc.get();
    scheme.m_pDstImage = &dst;
    scheme.m_pParam = pScheme.get();
    ASSERT_TRUE(scheme.DoAlgorithm());
    // Three steps give only two entries: the flip is done directly and never reaches the callback.
    // It still takes up its weight of 2, which is why the second range starts at 37 and not at 35.
    ASSERT_EQ(rgRanges.size(), 2u);
    EXPECT_EQ(rgRanges[0].nStart, 0);
    // In whole percent, 35 * 100 / 73 is 47. The last step runs from 3700 / 73 = 50 to 7200 / 73 =
    // 98, so 100 is not reached by a step's own progress.
    EXPECT_EQ(rgRanges[0].nEnd, 35 * 100 / 73);
    EXPECT_EQ(rgRanges[1].nStart, 37 * 100 / 73);
    EXPECT_EQ(rgRanges[1].nEnd, 72 * 100 / 73);
    EXPECT_TRUE(rgRanges[0].bParentIsScheme && rgRanges[1].bParentIsScheme);
    // A single step: the one extra weight keeps its end below 100.
    rgRanges.clear();
    auto pOne = Scheme({Step(27, Bytes(1.0))});
    scheme.m_pParam = pOne.get();
    ASSERT_TRUE(scheme.DoAlgorithm());
    ASSERT_EQ(rgRanges.size(), 1u);
    // The total is 35 + 1 = 36, and 3500 / 36 gives 97.
    EXPECT_EQ(rgRanges[0].nEnd, 35 * 100 / 36);
}

TEST_F(SchemeRunner, TransformsAndAutoLevelsRunOnTheirOwn)
{
    CSimpleTransform transform;
    CHalvicImage16 expected;
    expected.DuplicateFrom(m_pSrc.get());
    // The order matters, because a rotation followed by a flip gives another image than the flip
    // followed by the rotation. The scheme must therefore run step 2 before step 5.
    transform.RotateRight(&expected);
    transform.FlipVertical(&expected);
    auto pScheme = Scheme({Step(2), Step(5)});
    CHalvicImage16 dst;
    ASSERT_TRUE(Run(pScheme.get(), *m_pSrc, dst));
    EXPECT_TRUE(TestImages::ImagesNear(dst, expected, 0));

    // 13 with a first byte of 1 is the 16-bit auto level, with 0 the plain one.
    for (uint8_t nVariant : {0, 1})
    {
        SCOPED_TRACE(int(nVariant));
        CHalvicImage16 direct;
        // The direct call uses the same cut constant that the replayed step is expected to use;
        // any other cut could change the levels and break the exact comparison.
        CAutoLevel level;
        ASSERT_TRUE(nVariant ? level.AutoLevel16(m_pSrc.get(), &direct, AUTO_LEVEL_STEP_CUT)
                             : level.AutoLevel(m_pSrc.get(), &direct, AUTO_LEVEL_STEP_CUT));
        auto pLevel = Scheme({Step(13, {nVariant})});
        CHalvicImage16 replayed;
        ASSERT_TRUE(Run(pLevel.get(), *m_pSrc, replayed));
        EXPECT_TRUE(TestImages::ImagesNear(replayed, direct, 0));
    }
}

// A scheme run from a dialog replaces the edited layer, which the dialog's views draw meanwhile, step after step:
// each step's result (here of another size) goes in under the render lock.
TEST_F(SchemeRunner, EachStepReplacesADrawnDestinationUnderTheRenderLock)
{
    CHalvicImage16 expected;
    ASSERT_TRUE(expected.DuplicateFrom(m_pSrc.get()));
    CSimpleTransform transform;
    ASSERT_TRUE(transform.RotateRight(&expected));
    ASSERT_TRUE(transform.FlipVertical(&expected));
    auto pScheme = Scheme({Step(2), Step(5)});
    CHalvicImage16 layer;
    ASSERT_TRUE(layer.DuplicateFrom(m_pSrc.get()));
    // The address is only kept for comparison and is never read through, as the pixels it points
    // to may be gone after the first step.
    const CPixel16* pFormer = layer.m_pBits;
    CRenderLockObserver observer(layer);
    CAutomationScheme scheme;
    scheme.m_pTable = m_pTable.get();
    // The layer starts as a copy of the source and is the destination at the same time as it is
    // being drawn. The rotation turns 12 x 9 into 9 x 12, so the size and the pixels have to
    // change together for whoever draws it.
    ASSERT_TRUE(RunWhileDrawn(observer, scheme, m_pSrc.get(), &layer, pScheme.get()));
    EXPECT_TRUE(TestImages::ImagesNear(layer, expected, 0));
    EXPECT_TRUE(observer.ChangedWithinOneHold(pFormer));
    EXPECT_FALSE(observer.ChangedOutsideTheLock());
}

TEST(SchemeRunnerImageSize, TargetSizeByResizeType)
{
    struct CASE
    {
        const char* szName;
        uint32_t nType, nStoredWidth, nStoredHeight, nWidth, nHeight;
        bool bOk;
        uint32_t nNewWidth, nNewHeight;
    };
    // Types 1 to 3 scale the other side by the image's own aspect and truncate: width 100 for a 3
    // x 2 image gives 2 * 100 / 3 = 66. Type 3 takes the larger stored number, so 1024 and 768 in
    // either order mean a long side of 1024. Type 4 uses the product: 1000 * 1000 pixels at an
    // aspect of 4:1 become 2000 x 500. A side that comes out as 0 is refused, as with width 1 for
    // 4000 x 3000, where the height would be 0.75.
    const CASE rgCases[] = {
        {"to width", 1, 800, 0, 4000, 3000, true, 800, 600},
        {"to width truncates", 1, 100, 0, 3, 2, true, 100, 66},
        {"to height", 2, 0, 600, 4000, 3000, true, 800, 600},
        {"to long side of a portrait", 3, 1024, 768, 3000, 4000, true, 768, 1024},
        {"to long side of a landscape", 3, 768, 1024, 4000, 3000, true, 1024, 768},
        {"to long side of a square", 3, 500, 200, 900, 900, true, 500, 500},
        // The stored width x height as a pixel count, at the image's own aspect.
        {"to pixel count, landscape", 4, 4000, 3000, 8000, 6000, true, 4000, 3000},
        {"to pixel count, portrait", 4, 800, 600, 3000, 4000, true, 600, 800},
        {"to pixel count, other aspect", 4, 1000, 1000, 2000, 500, true, 2000, 500},
        {"unset type", 0, 800, 600, 4000, 3000, false, 0, 0},
        {"stored size for other types", 7, 321, 123, 4000, 3000, true, 321, 123},
        {"to width of 0", 1, 0, 0, 4000, 3000, false, 0, 0},
        {"height rounding to 0", 1, 1, 0, 4000, 3000, false, 0, 0},
        {"beyond any image", 1, 0xFFFFFFFFu, 0, 1, 1, false, 0, 0},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        uint32_t nNewWidth = 0, nNewHeight = 0;
        ASSERT_EQ(SchemeResizeTarget(c.nType, c.nStoredWidth, c.nStoredHeight, c.nWidth, c.nHeight, nNewWidth,
                                     nNewHeight),
                  c.bOk);
        // After a refusal the two output values are not checked, so callers should use them only
        // when the function returned true.
        if (c.bOk)
        {
            EXPECT_EQ(nNewWidth, c.nNewWidth);
            EXPECT_EQ(nNewHeight, c.nNewHeight);
        }
    }
}

TEST_F(SchemeRunner, ImageSizeStepHandsTheResizeAFreshRecord)
{
    CImageSize::_PARAM_ seen;
    int nCalls = 0;
    CBehaviourScope scope([&](uint16_t, CAlgorithm& alg) {
        ++nCalls;
        std::memcpy(&seen, alg.m_pParam, sizeof(seen));
        return alg.m_pDstImage->Create(seen.m_nNewWidth, seen.m_nNewHeight);
    });
    const auto pSrc = TestImages::Noise16(400, 300, 3);
    // Starting from a default record keeps its size field valid; only the fields under test are
    // overwritten, by their byte offsets as a scheme file would hold them.
    std::vector<uint8_t> rgStored = Bytes(CImageSize::_PARAM_());
    const uint32_t nWidth = 80, nType = SCHEME_RESIZE_TO_WIDTH;
    const int32_t nMethod = CImageSize::METHOD_BICUBIC;
    std::memcpy(rgStored.data() + 4, &nWidth, 4);
    std::memcpy(rgStored.data() + 12, &nMethod, 4);
    // These eight bytes must never be used as a pointer. The check on m_pDoc below shows that the
    // runner passes null in their place.
    std::memset(rgStored.data() + 16, 0xAB, 8); // a document pointer from a file
    std::memcpy(rgStored.data() + 40, &nType, 4);

    auto pScheme = Scheme({Step(12, rgStored)});
    CHalvicImage16 dst;
    ASSERT_TRUE(Run(pScheme.get(), *pSrc, dst));
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(seen.m_pDoc, nullptr);
    EXPECT_EQ(seen.m_nNewWidth, 80u);
    // The height follows from the source, not from the record: 300 * 80 / 400 = 60.
    EXPECT_EQ(seen.m_nNewHeight, 60u);
    EXPECT_EQ(seen.m_nMethod, CImageSize::METHOD_BICUBIC);
    EXPECT_EQ(dst.m_nWidth, 80u);
    EXPECT_EQ(dst.m_nHeight, 60u);

    // The thumbnails' flag passes the image through; type 0 fails.
    CHalvicImage16 skipped;
    ASSERT_TRUE(Run(pScheme.get(), *pSrc, skipped, 100, /*bSkipImageSize=*/true));
    // The count is still 1 from the first run, so the resize wasn't called and the image below is
    // a plain copy.
    EXPECT_EQ(nCalls, 1);
    EXPECT_TRUE(TestImages::ImagesNear(skipped, *pSrc, 0));
    // This sets the resize type at offset 40 to 0, for which no target size exists, so the step
    // has to fail before the resize is called.
    std::memset(rgStored.data() + 40, 0, 4);
    auto pUnset = Scheme({Step(12, rgStored)});
    CHalvicImage16 unset;
    EXPECT_FALSE(Run(pUnset.get(), *pSrc, unset));
    EXPECT_EQ(nCalls, 1);
}

TEST_F(SchemeRunner, CurveStepRebuildsItsTables)
{
    CCurve::_PARAM_ seen;
    std::vector<uint16_t> rgTables;
    CBehaviourScope scope([&](uint16_t, CAlgorithm& alg) {
        std::memcpy(&seen, alg.m_pParam, sizeof(seen));
        // The tables are copied while the step runs. The pointer left in seen afterwards must not
        // be followed, since the rebuilt tables need to exist only during the step.
        rgTables.assign(seen.pCurves, seen.pCurves + seen.nCount);
        return InvertRed(alg);
    });
    struct CASE
    {
        uint8_t nKind;
        int nTables;
    };
    // Kinds 0 and 4 carry one curve and kind 2 carries three. The stored form is the kind byte
    // followed by the blocks, so 265 or 793 bytes.
    for (const CASE& c : {CASE{0, 1}, CASE{2, 3}, CASE{4, 1}})
    {
        SCOPED_TRACE(int(c.nKind));
        std::vector<uint8_t> rgStored = {c.nKind};
        // Each block has its own scale (100, 150, 200), so tables rebuilt in the wrong order would
        // be caught.
        for (int k = 0; k < c.nTables; ++k)
            rgStored = Join({rgStored, CurveBlock(100 + 50 * k)});
        auto pScheme = Scheme({Step(22, rgStored)});
        CHalvicImage16 dst;
        ASSERT_TRUE(Run(pScheme.get(), *m_pSrc, dst));
        EXPECT_EQ(seen.nMode, c.nKind);
        // nCount counts entries over all the tables, not tables. This must hold before the loop
        // below indexes into the copy.
        ASSERT_EQ(seen.nCount, c.nTables * CURVE_ENTRIES);
        for (int k = 0; k < c.nTables; ++k)
            EXPECT_TRUE(TableOfBlock(rgTables.data() + size_t(k) * CURVE_ENTRIES, 100 + 50 * k)) << "table " << k;
    }
}

TEST_F(SchemeRunner, HueSaturationBrightnessStepRebuildsThreeTables)
{
    std::vector<uint16_t> rgTables;
    CBehaviourScope scope([&](uint16_t, CAlgorithm& alg) {
        // This step's parameter is the bare tables, one after the other, without the record that
        // the curve step puts in front.
        const uint16_t* p = static_cast<const uint16_t*>(alg.m_pParam);
        rgTables.assign(p, p + 3 * CURVE_ENTRIES);
        return InvertRed(alg);
    });
    // There is no kind byte here, so the stored form is exactly 3 * 264 = 792 bytes. The three
    // scales differ so that swapped tables would show.
    auto pScheme = Scheme({Step(23, Join({CurveBlock(10), CurveBlock(200), CurveBlock(300)}))});
    CHalvicImage16 dst;
    ASSERT_TRUE(Run(pScheme.get(), *m_pSrc, dst));
    ASSERT_EQ(rgTables.size(), size_t(3 * CURVE_ENTRIES));
    EXPECT_TRUE(TableOfBlock(rgTables.data(), 10));
    EXPECT_TRUE(TableOfBlock(rgTables.data() + CURVE_ENTRIES, 200));
    EXPECT_TRUE(TableOfBlock(rgTables.data() + 2 * CURVE_ENTRIES, 300));
}

TEST_F(SchemeRunner, SharpenStepTakesItsRecordAndTheCurveBehindIt)
{
    SHARPEN_RECORD seen;
    std::vector<uint16_t> rgTable;
    CBehaviourScope scope([&](uint16_t, CAlgorithm& alg) {
        std::memcpy(&seen, alg.m_pParam, sizeof(seen));
        // The curve is read through the pointer in the record. The stored bytes there are 0xEE, so
        // this works only if the runner has replaced them with the address of the rebuilt table.
        rgTable.assign(seen.pCurve, seen.pCurve + CURVE_ENTRIES);
        return InvertRed(alg);
    });
    // The 304-byte record the sharpen command stores: size 40, radius 0.8, amount 30, the curve reference (here
    // not 0, as a hostile file would have it), then the curve.
    std::vector<uint8_t> rgStored(40, 0);
    const uint16_t nSize = 40;
    const double dRadius = 0.8;
    const int32_t nAmount = 30;
    std::memcpy(rgStored.data(), &nSize, 2);
    std::memcpy(rgStored.data() + 8, &dRadius, 8);
    std::memcpy(rgStored.data() + 16, &nAmount, 4);
    std::memset(rgStored.data() + 24, 0xEE, 8);
    rgStored = Join({rgStored, CurveBlock(400)});
    // 40 bytes of record and one block of 264 make 304.
    ASSERT_EQ(rgStored.size(), 304u);
    auto pScheme = Scheme({Step(25, rgStored)});
    CHalvicImage16 dst;
    ASSERT_TRUE(Run(pScheme.get(), *m_pSrc, dst));
    EXPECT_EQ(seen.nSize, 40);
    EXPECT_EQ(seen.dRadius, 0.8);
    EXPECT_EQ(seen.nAmount, 30);
    EXPECT_TRUE(TableOfBlock(rgTable.data(), 400));

    // A shorter stored record (radius and amount only) keeps the later defaults; its curve follows it at 24.
    std::vector<uint8_t> rgShort(24, 0);
    const uint16_t nShortSize = 24;
    const double dShortRadius = 2.5;
    const int32_t nShortAmount = 9;
    std::memcpy(rgShort.data(), &nShortSize, 2);
    std::memcpy(rgShort.data() + 8, &dShortRadius, 8);
    std::memcpy(rgShort.data() + 16, &nShortAmount, 4);
    rgShort = Join({rgShort, CurveBlock(300)});
    auto pShort = Scheme({Step(25, rgShort)});
    ASSERT_TRUE(Run(pShort.get(), *m_pSrc, dst));
    // The algorithm still gets a full record of 40 bytes: the stored part is laid over the
    // defaults, and the size is that of the whole record, not the stored 24.
    EXPECT_EQ(seen.nSize, 40);
    EXPECT_EQ(seen.dRadius, 2.5);
    EXPECT_EQ(seen.nAmount, 9);
    EXPECT_TRUE(TableOfBlock(rgTable.data(), 300));
}

TEST_F(SchemeRunner, HostileRecordsFailTheStepBeforeItRuns)
{
    bool bCalled = false;
    CBehaviourScope scope([&](uint16_t, CAlgorithm&) { return bCalled = true; });
    // The number of bytes and the size field are given separately, so that a record can claim
    // another length than it has.
    auto Sized = [](size_t nBytes, uint16_t nSizeField) {
        std::vector<uint8_t> rg(nBytes, 0);
        std::memcpy(rg.data(), &nSizeField, 2);
        return rg;
    };
    struct CASE
    {
        const char* szName;
        uint16_t nStepID;
        std::vector<uint8_t> rgStored;
    };
    // Several cases miss a valid form by a single byte: 264 bytes where a kind and one block need
    // 265, 791 instead of 792, a curve of 263 instead of 264, 47 and 49 around an image size
    // record of 48, and 7 for a double of 8. Others have a size field that can't be right, such as
    // 41 for a sharpen record of at most 40, or 1, which is less than the field itself takes.
    const CASE rgCases[] = {
        {"curve kind 0 with three blocks", 22, Join({{0}, CurveBlock(1), CurveBlock(1), CurveBlock(1)})},
        {"curve kind 1 with one block", 22, Join({{1}, CurveBlock(1)})},
        {"curve kind 9", 22, Join({{9}, CurveBlock(1)})},
        {"curve block cut short", 22, std::vector<uint8_t>(264, 0)},
        {"hsb curves cut short", 23, std::vector<uint8_t>(791, 0)},
        {"sharpen size field 41", 25, Join({Sized(41, 41), CurveBlock(1)})},
        {"sharpen curve cut short", 25, Join({Sized(40, 40), std::vector<uint8_t>(263, 0)})},
        {"sharpen size field 1", 25, Join({Sized(40, 1), CurveBlock(1)})},
        {"image size record short", 12, Sized(47, 48)},
        {"image size record long", 12, Sized(49, 48)},
        {"record of 13 bytes for a 12-byte step", 18, Sized(13, 12)},
        {"record size field 0", 18, Sized(12, 0)},
        {"double cut short", 27, std::vector<uint8_t>(7, 0)},
        {"nothing for a double", 27, {}},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        // The callback only ever sets the flag, so it has to be cleared for each case.
        bCalled = false;
        auto pScheme = Scheme({Step(c.nStepID, c.rgStored)});
        CHalvicImage16 dst;
        EXPECT_FALSE(Run(pScheme.get(), *m_pSrc, dst));
        EXPECT_FALSE(bCalled);
        // The bad step is the first one, so the destination holds the copy of the source.
        EXPECT_TRUE(TestImages::ImagesNear(dst, *m_pSrc, 0));
    }
}

TEST_F(SchemeRunner, LongParameterHeldApartReplaysAsInline)
{
    // A sized record whose own size says 16, stored in 1023 bytes (inline) and in 1024 (held apart).
    std::vector<std::vector<uint8_t>> rgSeen;
    CSchemeStepTable table;
    struct SIXTEEN
    {
        uint16_t nSize = 16;
        uint8_t rg[14] = {};
    };
    // Step 40 is registered with a record of 16 bytes. The stored parameter is far longer, and
    // what lies beyond the size it states must be ignored.
    table.SetAlgorithm(40, &MakeFake<40>, &MakeSchemeRecord<SIXTEEN>, sizeof(SIXTEEN));
    CBehaviourScope scope([&](uint16_t, CAlgorithm& alg) {
        const uint8_t* p = static_cast<const uint8_t*>(alg.m_pParam);
        rgSeen.emplace_back(p, p + sizeof(SIXTEEN));
        return InvertRed(alg);
    });
    CHalvicImage16 rgDst[2];
    for (int i = 0; i < 2; ++i)
    {
        // The two lengths sit on either side of the point where a step moves its parameter into a
        // block. The first 16 bytes are the same in both.
        std::vector<uint8_t> rgStored(1023 + i, 0x33);
        const uint16_t nSize = 16;
        std::memcpy(rgStored.data(), &nSize, 2);
        auto pScheme = Scheme({Step(40, rgStored)});
        EXPECT_EQ(pScheme->m_rgSteps[0]->pBlock != nullptr, i == 1);
        CAutomationScheme scheme;
        scheme.m_pTable = &table;
        scheme.m_pSrcImage = m_pSrc.get();
        scheme.m_pDstImage = &rgDst[i];
        scheme.m_pParam = pScheme.get();
        ASSERT_TRUE(scheme.DoAlgorithm());
    }
    ASSERT_EQ(rgSeen.size(), 2u);
    // Both runs must hand over the same 16 bytes, so reading from the wrong one of the two places
    // would show here.
    EXPECT_EQ(rgSeen[0], rgSeen[1]);
    EXPECT_TRUE(TestImages::ImagesNear(rgDst[0], rgDst[1], 0));
}

TEST(SchemeRunnerThreads, SameResultInlineAndOnTheWorkerWithOneAndEightHelpers)
{
    // Real algorithms of the program's table on a picture large enough to be split into strips.
    const auto pSrc = TestImages::Noise16(1200, 800, 11, true);
    CBrightnessContrast::_PARAM_ brightness;
    brightness.nBrightness = 20;
    brightness.nContrast = -10;
    // The rotation in third place makes the last step work on an image of another shape, so its
    // strips are divided differently from those of the first step.
    auto pScheme = Scheme({Step(27, Bytes(2.0)), Step(18, Bytes(brightness)), Step(3), Step(27, Bytes(5.0))});

    CHalvicImage16 inlineResult;
    {
        // No table is set here or in the worker runs below, so the scheme uses the program's own
        // steps.
        CAutomationScheme scheme;
        scheme.m_pSrcImage = pSrc.get();
        scheme.m_pDstImage = &inlineResult;
        scheme.m_pParam = pScheme.get();
        ASSERT_TRUE(scheme.DoAlgorithm());
    }
    // Step 3 turns the 1200 x 800 picture, so the width is now 800. This also shows that the steps
    // really ran before the other results are compared with this one.
    EXPECT_EQ(inlineResult.m_nWidth, 800u);
    for (int nHelpers : {1, 8})
    {
        SCOPED_TRACE(nHelpers);
        CTestAlgorithmWorker worker(nHelpers);
        ASSERT_TRUE(worker.Started());
        CAutomationScheme scheme;
        CHalvicImage16 dst;
        ASSERT_TRUE(worker.Run(scheme, pSrc.get(), &dst, pScheme.get()));
        // No difference at all is allowed, so the result must not depend on how many strips the
        // picture is cut into or on which thread handles them.
        EXPECT_TRUE(TestImages::ImagesNear(dst, inlineResult, 0));
    }
}

TEST(SchemeRunnerThreads, SourceAndDestinationMayBeOneImage)
{
    auto pImage = TestImages::Noise16(20, 10, 5);
    CHalvicImage16 original;
    // The copy has to be taken before the runs, because the second one writes over pImage.
    original.DuplicateFrom(pImage.get());
    CBrightnessContrast::_PARAM_ brightness;
    brightness.nBrightness = 30;
    auto pScheme = Scheme({Step(4), Step(18, Bytes(brightness))});

    CHalvicImage16 separate;
    CAutomationScheme scheme;
    // A blend below 100 % needs pixels from before the step's result. That is where a runner that
    // overwrote a shared image too early would give another picture.
    scheme.m_nBlendPercent = 40;
    scheme.m_pSrcImage = &original;
    scheme.m_pDstImage = &separate;
    scheme.m_pParam = pScheme.get();
    ASSERT_TRUE(scheme.DoAlgorithm());
    // The same runner is used again with its blend and scheme unchanged, so the shared image is
    // the only difference between the two runs.
    scheme.m_pSrcImage = pImage.get();
    scheme.m_pDstImage = pImage.get();
    ASSERT_TRUE(scheme.DoAlgorithm());
    EXPECT_TRUE(TestImages::ImagesNear(*pImage, separate, 0));
}
