// What an extraction started from an editor page does to that page's document: the completion callback's rules
// (abandoned, no page to return to, nothing extracted, the dialog cancelled), every after-extraction action on a small
// document with its one undo step, the keep-selection rule, a cancelled background change asking again, and an
// action that does not fit the current layer leaving the document as it was. The dialogs are scripted stand-ins; the page and its undo store are
// real.
#include "Src/Trevix/AfterExtraction.h"

#include <deque>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Mask/Pages/MaskPage.h"
#include "Tests/Trevix/Edit/Page/EditPageFixture.h"

namespace
{
// The document is 8 by 6 pixels, so expected values can be worked out by hand. The tests below
// rely on literal column numbers, the "after:8" call text and a cropped width of 4, so changing W
// or H means changing those too.
constexpr uint32_t W = 8;
constexpr uint32_t H = 6;

// The dialogs as a script: the after-extraction dialog's answers in order (end code and choice), the background
// dialogs' end codes in order; every call is recorded.
class CScriptedAfterUi : public IAfterExtractionUi
{
public:
    // One scripted run of the after-extraction dialog: nEnd is what the call returns, and choice
    // is what it writes through pChoice.
    struct ANSWER
    {
        int nEnd;
        AFTER_MATTING_CHOICE choice;
    };
    std::deque<ANSWER> m_lstAfter;
    std::deque<int> m_lstChangeBase;
    std::deque<int> m_lstGraphicBack;
    std::vector<std::string> m_rgCalls;
    // Up by one for each BeginWait and down by one for each EndWait, so 0 after an action means
    // the two calls were paired.
    int m_nWaitDepth = 0;
    // Layer count seen by the last change-base call; it stays -1 if that dialog never ran.
    int m_nLayersInChangeBase = -1;

    bool HasAfterMattingDialog() const override { return true; }
    int RunAfterMattingDialog(COVDoc& /*doc*/, const CHalvicImage16& extracted, AFTER_MATTING_CHOICE* pChoice) override
    {
        // The width goes into the record, so "after:8" also shows that the dialog was given the
        // full 8-wide result and not a cropped one.
        m_rgCalls.push_back("after:" + std::to_string(extracted.m_nWidth));
        // An exhausted script answers cancel and leaves *pChoice alone. This also ends the
        // ask-again loop: a test queues the answers it cares about, and the next call closes the
        // dialog.
        if (m_lstAfter.empty())
            return AFTER_MAT_END_CANCEL;
        const ANSWER a = m_lstAfter.front();
        m_lstAfter.pop_front();
        *pChoice = a.choice;
        return a.nEnd;
    }
    int RunChangeBaseDialog(COVDoc& doc) override
    {
        m_rgCalls.push_back("change-base");
        m_nLayersInChangeBase = doc.GetLayerCount();
        return Next(m_lstChangeBase);
    }
    int RunGraphicBackDialog(COVDoc& /*doc*/, const CHalvicImage16& /*extracted*/) override
    {
        m_rgCalls.push_back("graphic-back");
        return Next(m_lstGraphicBack);
    }
    void ShowUnexpected() override { m_rgCalls.push_back("unexpect"); }
    void BeginWait() override { ++m_nWaitDepth; }
    void EndWait() override { --m_nWaitDepth; }

private:
    // Takes the next end code off the queue. An empty queue gives AFTER_MAT_NO_DIALOG and not
    // cancel, so a background dialog that a test did not script is not mistaken for one the user
    // cancelled.
    static int Next(std::deque<int>& lst)
    {
        if (lst.empty())
            return AFTER_MAT_NO_DIALOG;
        const int n = lst.front();
        lst.pop_front();
        return n;
    }
};

// Joins a real editor page to a matting page that names it as its opener. Tests queue answers with
// Choose, pass m_mask to OnMaskingOverFromDoc, then compare the page's document, history and
// selection with Extracted() and m_bgBefore.
class AfterExtraction : public EditPageFixture
{
protected:
    void SetUp() override
    {
        m_host.m_pAfterUi = &m_ui;
        ASSERT_NE(nullptr, MakePage(800, 600, W, H));
        // The matting page's document: the background's pixels, the left half kept (alpha 65535, one soft column of
        // 0x80FF) and the right half removed.
        m_mask.GetDoc().Create(m_pPage->GetDoc().GetCurImage());
        CHalvicImage16& work = m_mask.GetDoc().m_imgWork;
        // Only alpha is written, so the colours still equal the background's. Columns 0 to 2 are
        // fully kept, column 3 is partly kept and columns 4 to 7 are removed, which leaves 4
        // columns that are not fully transparent.
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
                work.GetBuffer(int(x), int(y))->a = x < 3 ? 65535 : x == 3 ? 0x80FF : 0;
        m_mask.m_pOpenerPage = m_pPage.get();
        // A copy taken before any action runs, because the actions change the page's own image and
        // the tests need the old pixels to compare with.
        m_bgBefore.DuplicateFrom(m_pPage->GetDoc().GetCurImage());
    }
    void TearDown() override
    {
        // m_mask points at the editor page through m_pOpenerPage, so it is freed before the base
        // fixture's teardown.
        m_mask.Free(true);
        EditPageFixture::TearDown();
    }

    // Queues one OK answer. Several calls are used up in order, one for each time the dialog is
    // shown.
    void Choose(int nCode, bool bKeep = false) { m_ui.m_lstAfter.push_back({AFTER_MAT_END_OK, {nCode, bKeep}}); }
    COVDoc& Doc() { return m_pPage->GetDoc(); }
    // The names of the undo steps recorded so far.
    std::vector<std::wstring> Steps()
    {
        std::vector<std::wstring> rg;
        for (const HIS_HEAD& head : m_pPage->GetHistory().m_rgHeads)
            rg.emplace_back(head.szName);
        return rg;
    }
    const CHalvicImage16& Extracted() { return m_mask.GetDoc().m_imgWork; }

    CScriptedAfterUi m_ui;
    CMaskPage m_mask{L"mask"};
    CHalvicImage16 m_bgBefore;
};

TEST(AfterExtractionMask, StoreMaskKeepsTheHighByteOfEachAlpha)
{
    // 0x00FF is the telling value: its high byte is 0, while rounding 255 / 257 would give 1.
    // 0x80FF likewise becomes 0x80, with the low byte dropped.
    CHalvicImage16 image;
    ASSERT_TRUE(image.Create(3, 1));
    image.m_pBits[0].a = 0x80FF;
    image.m_pBits[1].a = 0xFFFF;
    image.m_pBits[2].a = 0x00FF;
    CChannel8 mask;
    ASSERT_TRUE(StoreMask(&image, &mask));
    ASSERT_EQ(3u, mask.m_nWidth);
    EXPECT_EQ(0x80, mask.m_pBits[0]);
    EXPECT_EQ(0xFF, mask.m_pBits[1]);
    EXPECT_EQ(0x00, mask.m_pBits[2]);
    CHalvicImage16 empty;
    // An image without pixels is refused with false and not turned into an empty mask.
    EXPECT_FALSE(StoreMask(&empty, &mask));
}

TEST_F(AfterExtraction, TheCallbackTakesOnlyAResultThatChangedSomething)
{
    EXPECT_TRUE(OnMaskingOverFromDoc(nullptr)) << "abandoned: the matting page may close";

    CMaskPage orphan(L"orphan");
    // This page has an image but m_pOpenerPage is never set, which is the one condition under test
    // here.
    orphan.GetDoc().Create(&Extracted());
    EXPECT_FALSE(OnMaskingOverFromDoc(&orphan)) << "no page to return to: the matting page stays";
    orphan.Free(true);

    // Nothing extracted: closes without the dialog.
    CMaskPage untouched(L"untouched");
    // The work image is left as Create made it from the background, so there is no change to
    // apply.
    untouched.GetDoc().Create(&m_bgBefore);
    untouched.m_pOpenerPage = m_pPage.get();
    EXPECT_TRUE(OnMaskingOverFromDoc(&untouched));
    untouched.Free(true);
    // Checked before the next call, since the record keeps growing: none of the three calls so far
    // may have opened a dialog.
    EXPECT_TRUE(m_ui.m_rgCalls.empty());

    // The dialog cancelled: back on the editor page, the document untouched.
    EXPECT_TRUE(OnMaskingOverFromDoc(&m_mask));
    // No answer was queued, so the scripted dialog cancels on its first showing.
    EXPECT_EQ(std::vector<std::string>{"after:8"}, m_ui.m_rgCalls);
    EXPECT_EQ(std::vector<std::string>{"return"}, m_host.CallsOf("return"));
    EXPECT_EQ(1, Doc().GetLayerCount());
    EXPECT_TRUE(Steps().empty());
    EXPECT_EQ(nullptr, m_mask.GetDoc().m_imgSource.m_pBits) << "only the result is kept from here on";
}

TEST_F(AfterExtraction, RemovingTheBackgroundMakesTheLayerTheResult)
{
    Choose(AFTER_MAT_DELETE);
    ASSERT_TRUE(OnMaskingOverFromDoc(&m_mask));
    ASSERT_EQ(1, Doc().GetLayerCount());
    const CHalvicImage16* pLayer = Doc().GetCurImage();
    ASSERT_EQ(W, pLayer->m_nWidth) << "the background is not floating, so it is not cropped";
    // Compares whole pixels, colour as well as alpha: the layer must equal the extraction result
    // exactly.
    EXPECT_EQ(0, std::memcmp(pLayer->m_pBits, Extracted().m_pBits, W * H * sizeof(CPixel16)));
    EXPECT_EQ(std::vector<std::wstring>{Str("matDelete")}, Steps());
}

// The parameter is true for cut (AFTER_MAT_SEPARATE) and false for copy (AFTER_MAT_DUPLICATE). The
// object layer is expected to be the same for both; only the background's alpha and the step name
// differ.
class AfterExtractionSplit : public AfterExtraction, public ::testing::WithParamInterface<bool>
{
};

TEST_P(AfterExtractionSplit, CutAndCopyPutTheObjectIntoACroppedLayerOnTop)
{
    const bool bCut = GetParam();
    Choose(bCut ? AFTER_MAT_SEPARATE : AFTER_MAT_DUPLICATE);
    ASSERT_TRUE(OnMaskingOverFromDoc(&m_mask));
    ASSERT_EQ(2, Doc().GetLayerCount());
    EXPECT_EQ(1, Doc().m_nCurLayer);
    const std::shared_ptr<COVLayer> pObject = Doc().GetLayer(1);
    EXPECT_EQ(std::wstring(Str("matLayer")), pObject->m_szName);
    EXPECT_TRUE(pObject->m_bFloating);
    EXPECT_EQ(4u, pObject->m_Bmp.m_nWidth) << "cropped to the pixels that are not transparent";
    EXPECT_EQ(H, pObject->m_Bmp.m_nHeight);
    const CHalvicImage16& bg = Doc().GetLayer(0)->m_Bmp;
    for (uint32_t i = 0; i < W * H; ++i)
    {
        // Cutting leaves the complement of the object's alpha: 65535 becomes 0, the soft 0x80FF
        // becomes 0x7F00 and 0 becomes 65535. Copying leaves the background's alpha as it was. The
        // colours stay the same in both cases.
        const uint16_t a = bCut ? uint16_t(65535 - Extracted().m_pBits[i].a) : m_bgBefore.m_pBits[i].a;
        ASSERT_EQ(a, bg.m_pBits[i].a) << i;
        ASSERT_EQ(m_bgBefore.m_pBits[i].r, bg.m_pBits[i].r);
    }
    EXPECT_EQ(std::vector<std::wstring>{Str(bCut ? "matSeperate" : "matduplicate")}, Steps());
}

INSTANTIATE_TEST_SUITE_P(CutAndCopy, AfterExtractionSplit, ::testing::Bool());

TEST_F(AfterExtraction, ALayerOfAnotherSizeIsLeftAlone)
{
    std::unique_ptr<CHalvicImage16> pSmall = TestImages::Ramp16(3, 3);
    // The new layer becomes the current one, as the width of 3 checked below shows, so the 8 by 6
    // result no longer matches the layer it would be applied to.
    ASSERT_EQ(2, Doc().AddImageLayer(pSmall.get(), L"small", -1));
    // 111 stands in for the codes that also post an editor command, which is why the message count
    // is checked as well.
    for (int nCode : {AFTER_MAT_DELETE, AFTER_MAT_SEPARATE, AFTER_MAT_DUPLICATE, AFTER_MAT_BLUR_BACK, 111})
    {
        SCOPED_TRACE(nCode);
        Choose(nCode);
        CMaskPage page(L"again");
        page.GetDoc().Create(&Extracted());
        page.m_pOpenerPage = m_pPage.get();
        EXPECT_TRUE(OnMaskingOverFromDoc(&page));
        page.Free(true);
        EXPECT_EQ(2, Doc().GetLayerCount());
        EXPECT_EQ(3u, Doc().GetCurImage()->m_nWidth);
        EXPECT_TRUE(Steps().empty());
        EXPECT_EQ(0u, m_h.Messages().Count(MSG_MENU_COMMAND));
    }
}

// Pairs an after-extraction code with the menu command expected in wParam of the posted message.
struct BACKGROUND_CASE
{
    int nCode;
    uint64_t nCommand;
};

class AfterExtractionBackground : public AfterExtraction, public ::testing::WithParamInterface<BACKGROUND_CASE>
{
};

TEST_P(AfterExtractionBackground, TheObjectIsCopiedAndTheCommandOpensOnTheBackground)
{
    // Drops messages left from building the page, so that the count below covers only this action.
    m_h.ClearMessages();
    // The keep box is ticked on purpose: the selection must still be empty afterwards, which shows
    // that these codes ignore it.
    Choose(GetParam().nCode, /*bKeep=*/true);
    ASSERT_TRUE(OnMaskingOverFromDoc(&m_mask));
    ASSERT_EQ(2, Doc().GetLayerCount());
    EXPECT_EQ(0, Doc().m_nCurLayer) << "the background layer is current";
    // The command is posted as a message, so the history holds the copy's step and nothing from
    // the command itself.
    EXPECT_EQ(std::vector<std::wstring>{Str("matduplicate")}, Steps());
    EXPECT_EQ(nullptr, Doc().m_chSelection.m_pBits) << "these actions never keep the selection";
    const std::vector<SPRITE_MES> rgPosted = m_h.Messages().To(m_pPage.get(), MSG_MENU_COMMAND);
    ASSERT_EQ(1u, rgPosted.size());
    EXPECT_EQ(GetParam().nCommand, rgPosted[0].wParam);
    EXPECT_EQ(128, rgPosted[0].lParam);
    EXPECT_EQ(0, m_ui.m_nWaitDepth);
}

INSTANTIATE_TEST_SUITE_P(Actions, AfterExtractionBackground,
                         ::testing::Values(BACKGROUND_CASE{102, 13009}, BACKGROUND_CASE{104, 13031},
                                           BACKGROUND_CASE{105, 13013}, BACKGROUND_CASE{106, 11007},
                                           BACKGROUND_CASE{107, 11005}, BACKGROUND_CASE{108, 12008},
                                           BACKGROUND_CASE{109, 12004}, BACKGROUND_CASE{110, 12006},
                                           BACKGROUND_CASE{111, 12007}));

TEST_F(AfterExtraction, TheObjectAreaOnTheBackgroundIsFilledFromItsSurroundings)
{
    Choose(AFTER_MAT_BLUR_BACK);
    ASSERT_TRUE(OnMaskingOverFromDoc(&m_mask));
    const CHalvicImage16& bg = Doc().GetLayer(0)->m_Bmp;
    // The object reaches column 3, so growing it by 2 reaches column 5. Columns 0 to 2 must show
    // some change, columns 6 and 7 none, and columns 3 to 5 are left unchecked because either
    // outcome is acceptable there.
    int nChangedInside = 0;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
        {
            const bool bChanged = bg.GetPixel(int(x), int(y)) != m_bgBefore.GetPixel(int(x), int(y));
            if (x < 3)
            {
                nChangedInside += bChanged;
            }
            else if (x > 5)
            {
                EXPECT_FALSE(bChanged) << x << "," << y << ": beyond the object grown by 2 nothing changes";
            }
        }
    // Some change is enough: a filled pixel may happen to get the value it had before, so an exact
    // count would be too strict.
    EXPECT_GT(nChangedInside, 0);
}

class AfterExtractionKeep : public AfterExtraction, public ::testing::WithParamInterface<int>
{
};

TEST_P(AfterExtractionKeep, KeepSelectionLeavesTheMaskAsTheSelection)
{
    // Queued for every parameter, but only the generated background opens this dialog; the other
    // actions leave the answer unused.
    m_ui.m_lstGraphicBack.push_back(AFTER_MAT_END_OK);
    Choose(GetParam(), /*bKeep=*/true);
    ASSERT_TRUE(OnMaskingOverFromDoc(&m_mask));
    const CChannel8& sel = Doc().m_chSelection;
    ASSERT_NE(nullptr, sel.m_pBits);
    // One sample from each zone, as the high byte of its alpha: 65535 gives 255, 0x80FF in column
    // 3 gives 0x80 and the removed corner gives 0.
    EXPECT_EQ(255, sel.GetBuffer(0, 0)[0]);
    EXPECT_EQ(0x80, sel.GetBuffer(3, 2)[0]);
    EXPECT_EQ(0, sel.GetBuffer(7, 5)[0]);
}

INSTANTIATE_TEST_SUITE_P(Actions, AfterExtractionKeep,
                         ::testing::Values(AFTER_MAT_DELETE, AFTER_MAT_SEPARATE, AFTER_MAT_DUPLICATE,
                                           AFTER_MAT_PRESET_BACK));

TEST_F(AfterExtraction, WithoutTheKeepBoxNothingIsSelected)
{
    Choose(AFTER_MAT_DELETE, false);
    ASSERT_TRUE(OnMaskingOverFromDoc(&m_mask));
    EXPECT_EQ(nullptr, Doc().m_chSelection.m_pBits);
}

TEST_F(AfterExtraction, ANewBackgroundPutsTheObjectAboveTheCurrentLayer)
{
    m_ui.m_lstChangeBase.push_back(AFTER_MAT_END_OK);
    Choose(AFTER_MAT_CHANGE_BACK, /*bKeep=*/true);
    ASSERT_TRUE(OnMaskingOverFromDoc(&m_mask));
    // The object layer is added before the dialog opens, so it already counts 2 layers. Cancelling
    // must therefore take that layer out again, which the next test checks.
    EXPECT_EQ(2, m_ui.m_nLayersInChangeBase) << "the dialog sees the object layer";
    ASSERT_EQ(2, Doc().GetLayerCount());
    EXPECT_EQ(1, Doc().m_nCurLayer);
    EXPECT_EQ(std::wstring(L"background"), Doc().GetLayer(1)->m_szName) << "named after the layer it came from";
    // Adding the object layer and changing the background together make one undo step, named after
    // the background change.
    EXPECT_EQ(std::vector<std::wstring>{Str("matChangeBack")}, Steps());
    // The selection is built from the object layer where it lies on the canvas.
    const std::shared_ptr<COVLayer> pObject = Doc().GetLayer(1);
    ASSERT_NE(nullptr, Doc().m_chSelection.m_pBits);
    // The layer's pixel (0, 0) lies at m_ptOffset on the canvas, so the selection is read there
    // and not at its own origin.
    const CPointI at = pObject->m_ptOffset;
    EXPECT_EQ(uint8_t(pObject->m_Bmp.GetPixel(0, 0).a >> 8), Doc().m_chSelection.GetBuffer(at.x, at.y)[0]);
}

TEST_F(AfterExtraction, ACancelledBackgroundChangeShowsTheDialogAgain)
{
    // Change background, cancelled there; then generated background, cancelled; then the dialog is cancelled.
    m_ui.m_lstChangeBase.push_back(AFTER_MAT_END_CANCEL);
    m_ui.m_lstGraphicBack.push_back(AFTER_MAT_END_CANCEL);
    // Two answers for three showings: the third finds the queue empty and cancels, which ends the
    // loop and still returns true.
    Choose(AFTER_MAT_CHANGE_BACK);
    Choose(AFTER_MAT_PRESET_BACK);
    EXPECT_TRUE(OnMaskingOverFromDoc(&m_mask));
    EXPECT_EQ((std::vector<std::string>{"after:8", "change-base", "after:8", "graphic-back", "after:8"}),
              m_ui.m_rgCalls);
    ASSERT_EQ(1, Doc().GetLayerCount()) << "the object layer is taken out again";
    EXPECT_EQ(0, Doc().m_nCurLayer);
    EXPECT_TRUE(Steps().empty());
}

TEST_F(AfterExtraction, AFailedBackgroundChangeIsReportedAndTheMattingPageStays)
{
    // The object layer cannot be added: an empty extraction result.
    m_mask.GetDoc().m_imgWork.Free();
    AFTER_MATTING_CHOICE choice{AFTER_MAT_CHANGE_BACK, false};
    // Calls ApplyAfterMatting directly, without the callback, so that the outcome itself can be
    // checked.
    const AFTER_MAT_OUTCOME outcome =
        ApplyAfterMatting(Doc(), m_pPage->GetHistory(), m_mask.GetDoc().m_imgWork, choice, m_ui);
    EXPECT_EQ(AFTER_MAT_OUTCOME::Failed, outcome.result);
    // The error report is the sole call, so the change-base dialog was never opened without an
    // object layer.
    EXPECT_EQ(std::vector<std::string>{"unexpect"}, m_ui.m_rgCalls);
    EXPECT_EQ(1, Doc().GetLayerCount());
}

TEST_F(AfterExtraction, UnknownCodesDoNothing)
{
    // 112 lies just past the highest code in the background table. An unknown code counts as Done,
    // not Failed, with no command to post and no step recorded.
    for (int nCode : {0, 13, 100, 112})
    {
        AFTER_MATTING_CHOICE choice{nCode, false};
        const AFTER_MAT_OUTCOME outcome = ApplyAfterMatting(Doc(), m_pPage->GetHistory(), Extracted(), choice, m_ui);
        EXPECT_EQ(AFTER_MAT_OUTCOME::Done, outcome.result);
        EXPECT_EQ(0u, outcome.nEditorCommand);
        EXPECT_EQ(1, Doc().GetLayerCount());
        EXPECT_TRUE(Steps().empty());
    }
}
} // namespace
