// The progress box on the headless window, with a hand-stepped worker and with the real one: its shape, a run on
// the edited document's current image limited by the selection (by canvas position for an offset layer), the job
// reading the target and writing only the box's own image until a success hands that image's pixels to the target,
// failure and cancel leaving the target untouched, a destination made at another size, a photo-sized layer copied
// and blended in bands on the helper pool, a run without any image, a job that only reads an image, and the boxes
// that cannot run at all.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/MaskRestore.h"
#include "Src/Algorithm/Framework/FunctionJob.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

namespace
{
constexpr int CANVAS_WIDTH = 16;
constexpr int CANVAS_HEIGHT = 12;

bool SameImages(const CHalvicImage16& a, const CHalvicImage16& b)
{
    return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
           std::memcmp(a.m_pBits, b.m_pBits, a.m_nbyteSize) == 0;
}

// What CInvertJob makes of a pixel.
CPixel16 Inverted(CPixel16 px)
{
    return CPixel16(static_cast<uint16_t>(65535 - px.r), static_cast<uint16_t>(65535 - px.g),
                    static_cast<uint16_t>(65535 - px.b), static_cast<uint16_t>(65535 - px.a));
}

// A document of one noisy canvas-sized layer whose selection holds the columns left of nSelectedColumns.
void MakeDocument(COVDoc& doc, int nSelectedColumns)
{
    auto pImage = TestImages::Noise16(CANVAS_WIDTH, CANVAS_HEIGHT, /*nSeed=*/3, /*bNoisyAlpha=*/true);
    ASSERT_EQ(1, doc.AddImageLayer(pImage.get(), L"background", -1));
    ASSERT_TRUE(doc.m_chSelection.Create(CANVAS_WIDTH, CANVAS_HEIGHT));
    for (int y = 0; y < CANVAS_HEIGHT; y++)
        for (int x = 0; x < CANVAS_WIDTH; x++)
            doc.m_chSelection.Set(x, y, x < nSelectedColumns ? 255 : 0);
}

// A job that got part-way before something went wrong: it fills its whole destination, then fails; optionally held
// at a gate first.
class CScribbleThenFailJob : public CAlgorithm
{
public:
    explicit CScribbleThenFailJob(CJobGate* pGate = nullptr) : m_pGate(pGate) {}
    bool DoAlgorithm() override
    {
        if (m_pGate)
            m_pGate->Pass();
        if (m_pDstImage && m_pDstImage->m_pBits)
            std::fill_n(m_pDstImage->m_pBits, m_pDstImage->m_nTotalPixel, CPixel16(1, 2, 3, 4));
        return false;
    }

private:
    CJobGate* m_pGate;
};

// A job that makes its destination anew, GROW columns and rows larger than its source and flat FILL, as a geometry
// algorithm makes a picture of a new size.
class CGrowJob : public CAlgorithm
{
public:
    static constexpr uint32_t GROW = 3;
    static CPixel16 Fill() { return CPixel16(100, 200, 300, 65535); }
    bool DoAlgorithm() override
    {
        if (!m_pSrcImage || !m_pDstImage ||
            !m_pDstImage->Create(m_pSrcImage->m_nWidth + GROW, m_pSrcImage->m_nHeight + GROW))
            return false;
        std::fill_n(m_pDstImage->m_pBits, m_pDstImage->m_nTotalPixel, Fill());
        return true;
    }
};

// The headless window with a hand-stepped worker installed and a host editing a document made by MakeDocument.
struct CSteppedDocumentStage
{
    explicit CSteppedDocumentStage(int nSelectedColumns) : worker(&env.m_h), install(&worker)
    {
        MakeDocument(doc, nSelectedColumns);
        host.m_pDoc = &doc;
    }
    CDialogTestEnv env;
    CSteppedWorker worker;
    CWorkerInstall install;
    CTestDialogHost host;
    COVDoc doc;
};

} // namespace

TEST(ProgDlg, TheBoxIs300By70AboutTheLayoutsCentreWithoutItsButtonsAndWithTheGivenTitle)
{
    CDialogTestEnv env;
    CSteppedWorker worker(&env.m_h);
    CWorkerInstall install(&worker);
    CFunctionJob job([] { return true; });
    env.m_h.ExpectModal(CModalScript().Do("look", [&](CSpriteHarness&, CPopupSprite& popup) {
        CProgDlg& box = static_cast<CProgDlg&>(popup);
        // The 300 x 70 layout lies centred on the 800 x 600 window at (250, 265), so its centre is (400, 300).
        EXPECT_EQ(wxRect(250, 260, 300, 70), box.m_rectInParent);
        EXPECT_EQ(wxRect(7, 1, 31, 31), box.GetCloseButton().m_rectInParent);
        EXPECT_FALSE(box.GetDlgItem(CDialogSprite::ID_OK)->IsVisible(false));
        EXPECT_FALSE(box.GetDlgItem(CDialogSprite::ID_CANCEL)->IsVisible(false));
        EXPECT_EQ(wxRect(10, 40, 280, 20), box.GetProgressRect());
        EXPECT_EQ(L"Sharpening", box.GetTitle());
        EXPECT_EQ(1u, worker.Jobs().size());
        worker.Finish(true);
    }));
    EXPECT_TRUE(ProgressBox(CAlgorithmJob(job), L"Sharpening", nullptr));
}

TEST(ProgDlg, ASuccessfulRunKeepsTheResultOnlyInsideTheSelectionAndLeavesTheWorkerIdle)
{
    CDialogTestEnv env;
    CTestAlgorithmWorker real(/*nHelpers=*/2, &env.m_h);
    ASSERT_TRUE(real.Started());
    CTestDialogHost host;
    COVDoc doc;
    MakeDocument(doc, /*nSelectedColumns=*/CANVAS_WIDTH / 2);
    host.m_pDoc = &doc;
    CHalvicImage16 original;
    ASSERT_TRUE(original.DuplicateFrom(doc.GetCurImage()));
    doc.m_bChanged = 0;

    CJobGate gate;
    CInvertJob job(&gate);
    env.m_h.ExpectModal(CModalScript().Do("let the job end", [&](CSpriteHarness&, CPopupSprite&) {
        gate.Open();
        real.Worker().WaitWhileBusy();
    }));
    EXPECT_TRUE(ProgressBox(CAlgorithmJob(job), L"Inverting", nullptr));

    const CHalvicImage16& result = *doc.GetCurImage();
    for (int y = 0; y < CANVAS_HEIGHT; y++)
        for (int x = 0; x < CANVAS_WIDTH; x++)
        {
            const CPixel16 o = original.GetPixel(x, y);
            const CPixel16 r = result.GetPixel(x, y);
            if (x < CANVAS_WIDTH / 2)
                ASSERT_EQ(Inverted(o), r) << x << "," << y;
            else
                ASSERT_EQ(o, r) << "the unselected half changed at " << x << "," << y;
        }
    EXPECT_EQ(1, doc.m_bChanged);
    EXPECT_FALSE(real.Worker().IsBusy());
    EXPECT_EQ(nullptr, real.Worker().GetCallSprite());
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
}

TEST(ProgDlg, AnOffsetLayerIsMaskedByTheCanvasPositionOfItsPixels)
{
    CDialogTestEnv env;
    CSteppedWorker worker(&env.m_h);
    CWorkerInstall install(&worker);
    CTestDialogHost host;
    COVDoc doc;
    MakeDocument(doc, /*nSelectedColumns=*/4);
    // A 10 x 6 layer reaching 3 columns past the canvas's left edge and 2 rows past its bottom.
    auto pLayerImage = TestImages::Flat16(10, 6, CPixel16(1000, 2000, 3000, 40000));
    ASSERT_EQ(2, doc.AddImageLayer(pLayerImage.get(), L"layer", -1));
    doc.GetCurLayer()->m_ptOffset = CPointI(-3, 8);
    host.m_pDoc = &doc;

    CInvertJob job;
    env.m_h.ExpectModal(CModalScript().Do("run the job", [&](CSpriteHarness&, CPopupSprite&) {
        worker.RunToEnd();
    }));
    EXPECT_TRUE(ProgressBox(CAlgorithmJob(job), nullptr, nullptr));

    const CHalvicImage16& layer = *doc.GetCurImage();
    struct CASE
    {
        const char* pszWhat;
        int x, y;   // layer pixel
        bool bResult;
    };
    const CASE rgCases[] = {
        {"left of the canvas", 0, 0, true},
        {"canvas column 0, selected", 3, 0, true},
        {"canvas column 3, selected", 6, 0, true},
        {"canvas column 4, not selected", 7, 0, false},
        {"below the canvas, under a selected column", 4, 4, true},
        {"below the canvas, under an unselected column", 8, 5, true},
        {"canvas row 11, not selected", 9, 3, false},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const CPixel16 px = layer.GetPixel(c.x, c.y);
        if (c.bResult)
        {
            EXPECT_EQ(65535 - 1000, px.r);
            EXPECT_EQ(65535 - 40000, px.a);
        }
        else
        {
            EXPECT_EQ(1000, px.r);
            EXPECT_EQ(40000, px.a);
        }
    }
}

TEST(ProgDlg, AFailedRunLeavesTheTargetUntouchedSilently)
{
    CDialogTestEnv env;
    CTestAlgorithmWorker real(/*nHelpers=*/0, &env.m_h);
    ASSERT_TRUE(real.Started());
    auto pImage = TestImages::Noise16(20, 10, /*nSeed=*/9, /*bNoisyAlpha=*/true);
    CHalvicImage16 original;
    ASSERT_TRUE(original.DuplicateFrom(pImage.get()));
    CJobGate gate;
    CScribbleThenFailJob job(&gate);
    env.m_h.ExpectModal(CModalScript().Do("let the job end", [&](CSpriteHarness&, CPopupSprite&) {
        gate.Open();
        real.Worker().WaitWhileBusy();
    }));
    EXPECT_FALSE(ProgressBox(CAlgorithmJob(job), L"Failing", pImage.get()));
    EXPECT_TRUE(SameImages(original, *pImage));
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
    EXPECT_FALSE(real.Worker().IsBusy());
}

TEST(ProgDlg, CancelAbortsTheJobWaitsForTheWorkerAndLeavesTheTargetUntouched)
{
    struct CASE
    {
        const char* pszWhat;
        std::function<void(CSpriteHarness&, CPopupSprite&)> fnCancel;
    };
    const CASE rgCases[] = {
        {"Escape", [](CSpriteHarness& h, CPopupSprite&) { h.Key(WXK_ESCAPE); }},
        {"close button",
         [](CSpriteHarness& h, CPopupSprite& popup) { h.Click(static_cast<CDialogSprite&>(popup).GetCloseButton()); }},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CDialogTestEnv env;
        CSteppedWorker worker(&env.m_h);
        CWorkerInstall install(&worker);
        auto pImage = TestImages::Noise16(20, 10, /*nSeed=*/4, /*bNoisyAlpha=*/true);
        CHalvicImage16 original;
        ASSERT_TRUE(original.DuplicateFrom(pImage.get()));
        CInvertJob job;
        env.m_h.ExpectModal(CModalScript()
                                .Do("the job has written half its destination",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        worker.PostProgress(50);
                                        CHalvicImage16* pDst = worker.Jobs()[0].pDst;
                                        std::fill_n(pDst->m_pBits, pDst->m_nTotalPixel / 2, CPixel16(1, 2, 3, 4));
                                    })
                                .Do(c.pszWhat, c.fnCancel));
        EXPECT_FALSE(ProgressBox(CAlgorithmJob(job), L"Inverting", pImage.get()));
        EXPECT_EQ(1, worker.AbortsOfJobs());
        EXPECT_FALSE(worker.IsBusy());
        EXPECT_EQ(nullptr, worker.GetCallSprite());
        EXPECT_TRUE(SameImages(original, *pImage)) << "the half-written destination reached the target";
        EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
    }
}

// The race this guards against: the job used to write the edited layer in place on the worker while the view composed
// it on the main thread. Now the job reads the target and writes the box's own image; the target is written only on
// success, and then by taking over that image's pixel block (no copy), never on failure or cancel.
TEST(ProgDlg, TheJobOnlyReadsTheTargetAndOnlyASuccessHandsItTheBlockTheJobWrote)
{
    enum class END
    {
        SUCCESS,
        FAILURE,
        CANCEL
    };
    struct CASE
    {
        const char* pszWhat;
        END end;
    };
    const CASE rgCases[] = {{"success", END::SUCCESS}, {"failure", END::FAILURE}, {"cancel", END::CANCEL}};
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CSteppedDocumentStage stage(/*nSelectedColumns=*/CANVAS_WIDTH);
        CSteppedWorker& worker = stage.worker;
        COVDoc& doc = stage.doc;
        doc.m_bChanged = 0;
        CHalvicImage16* pLayer = doc.GetCurImage();
        CHalvicImage16 original;
        ASSERT_TRUE(original.DuplicateFrom(pLayer));
        CInvertJob invert;
        CScribbleThenFailJob scribble;
        const CPixel16* pWritten = nullptr;
        stage.env.m_h.ExpectModal(CModalScript().Do("run the job", [&](CSpriteHarness& h, CPopupSprite& popup) {
            const CProgDlg& box = static_cast<CProgDlg&>(popup);
            ASSERT_EQ(1u, worker.Jobs().size());
            const CSteppedWorker::JOB& job = worker.Jobs()[0];
            EXPECT_EQ(pLayer, box.GetTarget());
            EXPECT_EQ(pLayer, job.pSrc) << "the job reads the layer itself";
            ASSERT_EQ(&box.GetResult(), job.pDst) << "and writes the box's own image";
            EXPECT_TRUE(SameImages(original, box.GetResult())) << "made as a copy of the layer";
            if (c.end == END::CANCEL)
                std::fill_n(job.pDst->m_pBits, job.pDst->m_nTotalPixel, CPixel16(1, 2, 3, 4));
            else
                EXPECT_TRUE(worker.RunToEnd());
            pWritten = job.pDst->m_pBits;
            EXPECT_FALSE(SameImages(original, box.GetResult())) << "the job wrote its destination";
            EXPECT_TRUE(SameImages(original, *pLayer)) << "the job wrote the layer";
            if (c.end == END::CANCEL)
                h.Key(WXK_ESCAPE);
        }));
        const bool bOk = ProgressBox(CAlgorithmJob(c.end == END::FAILURE ? static_cast<CAlgorithm&>(scribble) : invert),
                                     L"Inverting", nullptr);
        EXPECT_EQ(c.end == END::SUCCESS, bOk);
        ASSERT_EQ(pLayer, doc.GetCurImage()) << "the layer keeps its image object";
        if (c.end == END::SUCCESS)
        {
            EXPECT_EQ(pWritten, pLayer->m_pBits) << "the layer took the block the job wrote";
            for (uint32_t i = 0; i < original.m_nTotalPixel; i++)
                ASSERT_EQ(Inverted(original.m_pBits[i]), pLayer->m_pBits[i]) << i;
            EXPECT_EQ(1, doc.m_bChanged);
        }
        else
        {
            EXPECT_TRUE(SameImages(original, *pLayer));
            EXPECT_EQ(0, doc.m_bChanged);
        }
    }
}

// A geometry algorithm makes its destination anew at another size: the target takes that size, and the selection,
// which no longer fits the result, leaves it whole; alike for the edited layer and for a tool's own image.
TEST(ProgDlg, ADestinationMadeAtAnotherSizeGivesTheTargetThatSizeUnmasked)
{
    for (bool bLayer : {true, false})
    {
        SCOPED_TRACE(bLayer ? "the current layer" : "a tool's own image");
        CSteppedDocumentStage stage(/*nSelectedColumns=*/CANVAS_WIDTH / 2);
        CSteppedWorker& worker = stage.worker;
        COVDoc& doc = stage.doc;
        auto pOwn = TestImages::Noise16(CANVAS_WIDTH, CANVAS_HEIGHT, /*nSeed=*/6);
        CHalvicImage16* pTarget = bLayer ? doc.GetCurImage() : pOwn.get();
        CGrowJob job;
        stage.env.m_h.ExpectModal(CModalScript().Do("run the job", [&](CSpriteHarness&, CPopupSprite&) {
            EXPECT_TRUE(worker.RunToEnd());
        }));
        EXPECT_TRUE(ProgressBox(CAlgorithmJob(job), nullptr, bLayer ? nullptr : pOwn.get()));
        ASSERT_EQ(CANVAS_WIDTH + CGrowJob::GROW, pTarget->m_nWidth);
        ASSERT_EQ(CANVAS_HEIGHT + CGrowJob::GROW, pTarget->m_nHeight);
        EXPECT_EQ(pTarget->m_nWidth * pTarget->m_nHeight, pTarget->m_nTotalPixel);
        for (uint32_t i = 0; i < pTarget->m_nTotalPixel; i++)
            ASSERT_EQ(CGrowJob::Fill(), pTarget->m_pBits[i]) << i;
    }
}

TEST(ProgDlg, APhotoSizedLayerIsCopiedAndMaskedInBandsOnTheHelperPoolAndLeftWholeOnFailure)
{
    // Enough pixels for the copy and the selection's blend to be cut into bands of rows on the helper threads, and a
    // height that leaves a short last band: the job must find every row of the target in its destination, the blend
    // must equal the one-pass blend of the original and the job's result, and a failure must leave every row.
    constexpr uint32_t WIDTH = 1000, HEIGHT = 967;
    for (bool bOk : {true, false})
    {
        SCOPED_TRACE(bOk ? "success" : "failure");
        CDialogTestEnv env;
        CTestAlgorithmWorker real(/*nHelpers=*/3, &env.m_h);
        ASSERT_TRUE(real.Started());
        CTestDialogHost host;
        COVDoc doc;
        auto pPhoto = TestImages::Ramp16(WIDTH, HEIGHT); // every row different
        ASSERT_EQ(1, doc.AddImageLayer(pPhoto.get(), L"background", -1));
        auto pSelection = TestChannels::RampX8(WIDTH, HEIGHT); // every weight from 0 to 255
        ASSERT_TRUE(doc.m_chSelection.DuplicateFrom(pSelection.get()));
        host.m_pDoc = &doc;
        CHalvicImage16& layer = *doc.GetCurImage();
        CHalvicImage16 original;
        ASSERT_TRUE(original.DuplicateFrom(&layer));
        CJobGate gate;
        CInvertJob invert(&gate);
        CScribbleThenFailJob scribble(&gate);
        env.m_h.ExpectModal(CModalScript().Do("let the job end", [&](CSpriteHarness&, CPopupSprite&) {
            gate.Open();
            real.Worker().WaitWhileBusy();
        }));
        CAlgorithm& job = bOk ? static_cast<CAlgorithm&>(invert) : scribble;
        EXPECT_EQ(bOk, ProgressBox(CAlgorithmJob(job), L"Whole", nullptr));
        CHalvicImage16 want;
        ASSERT_TRUE(want.DuplicateFrom(&original));
        if (bOk)
        {
            for (uint32_t i = 0; i < want.m_nTotalPixel; i++)
                want.m_pBits[i] = Inverted(original.m_pBits[i]);
            ASSERT_TRUE(RestoreOutsideMask(&want, &original, &doc.m_chSelection, CPointI()));
        }
        EXPECT_TRUE(SameImages(want, layer));
    }
}

TEST(ProgDlg, WithoutDocumentOrImageTheJobRunsOnNothingAndItsResultIsReported)
{
    for (bool bOk : {true, false})
    {
        SCOPED_TRACE(bOk);
        CDialogTestEnv env;
        CSteppedWorker worker(&env.m_h);
        CWorkerInstall install(&worker);
        CFunctionJob job([] { return true; });
        env.m_h.ExpectModal(CModalScript().Do("end the job", [&](CSpriteHarness&, CPopupSprite&) {
            ASSERT_EQ(1u, worker.Jobs().size());
            EXPECT_EQ(nullptr, worker.Jobs()[0].pSrc);
            EXPECT_EQ(nullptr, worker.Jobs()[0].pDst);
            EXPECT_EQ(0, worker.Jobs()[0].nStepID);
            worker.Finish(bOk);
        }));
        EXPECT_EQ(bOk, ProgressBox(CAlgorithmJob(job), nullptr, nullptr));
    }
}

// A reading job (the segmentation of a photo) runs on the image itself: nothing is copied, no target is written,
// and the edited document is not marked changed, whether the job succeeds or fails.
TEST(ProgDlg, AReadingJobRunsOnTheImageItselfWithoutCopyOrTarget)
{
    for (bool bOk : {true, false})
    {
        SCOPED_TRACE(bOk);
        CSteppedDocumentStage stage(/*nSelectedColumns=*/CANVAS_WIDTH / 2);
        CSteppedWorker& worker = stage.worker;
        COVDoc& doc = stage.doc;
        doc.m_bChanged = 0;
        auto pPhoto = TestImages::Noise16(CANVAS_WIDTH, CANVAS_HEIGHT, /*nSeed=*/5, /*bNoisyAlpha=*/false);
        CHalvicImage16 original;
        ASSERT_TRUE(original.DuplicateFrom(pPhoto.get()));
        CFunctionJob job([] { return true; });
        stage.env.m_h.ExpectModal(CModalScript().Do("end the job", [&](CSpriteHarness&, CPopupSprite& popup) {
            const CProgDlg& box = static_cast<CProgDlg&>(popup);
            ASSERT_EQ(1u, worker.Jobs().size());
            EXPECT_EQ(pPhoto.get(), worker.Jobs()[0].pSrc);
            EXPECT_EQ(nullptr, worker.Jobs()[0].pDst);
            EXPECT_EQ(nullptr, box.GetTarget());
            EXPECT_EQ(nullptr, box.GetResult().m_pBits);
            worker.Finish(bOk);
        }));
        EXPECT_EQ(bOk, ProgressBoxReading(CAlgorithmJob(job), nullptr, pPhoto.get()));
        EXPECT_TRUE(SameImages(original, *pPhoto));
        EXPECT_EQ(0, doc.m_bChanged);
    }
}

TEST(ProgDlg, ABoxThatCannotRunReturnsFalseWithNothingRun)
{
    auto pImage = TestImages::Flat16(4, 4, CPixel16(1, 2, 3, 4));
    CHalvicImage16 empty;
    bool bRan = false;
    CFunctionJob job([&] { return bRan = true; });
    struct CASE
    {
        const char* pszWhat;
        bool bWorker;
        bool bLayout;
        CAlgorithm* pJob;
        CHalvicImage16* pImage;
        bool bRefuse;
    };
    const CASE rgCases[] = {
        {"no worker", false, true, &job, pImage.get(), false},
        {"no layout", true, false, &job, pImage.get(), false},
        {"an image that cannot be copied", true, true, &job, &empty, false},
        {"no algorithm", true, true, nullptr, pImage.get(), false},
        {"a worker that takes no job", true, true, &job, pImage.get(), true},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CDialogTestEnv env;
        if (!c.bLayout)
            std::filesystem::remove(std::filesystem::path(env.m_dir.Path()) / "rc" / "IDD_DLG_OKCANCEL.xrc");
        CSteppedWorker worker(&env.m_h);
        worker.SetRefuseJobs(c.bRefuse);
        CWorkerInstall install(c.bWorker ? &worker : nullptr);
        EXPECT_FALSE(ProgressBox(c.pJob ? CAlgorithmJob(*c.pJob) : CAlgorithmJob(), L"Title", c.pImage));
        EXPECT_FALSE(bRan);
        EXPECT_TRUE(worker.Jobs().empty());
        EXPECT_EQ(CPixel16(1, 2, 3, 4), pImage->GetPixel(0, 0));
    }
}
