// Page memory through the tab frame's page switch: the page left is swapped out (its document freed, its pictures
// gone, its file private) and comes back with an identical document stream while its undo store and metadata stay
// untouched; one file name a page, different names for pages swapped within one second, the file gone when the page
// closes; a swapped page ignores document commands, and the roads that need its document (the closing question, the
// plug-in hand-back, an extraction's result) bring it back first.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Mask/Pages/MaskPage.h"
#include "Src/Trevix/AfterExtraction.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Support/WaitScale.h"
#include "Tests/Trevix/Edit/Memory/PageMemoryFixture.h"
#include "Tests/Trevix/StandInPages.h"

namespace
{
using PageMemoryTestDoc::Stream;

class PageMemory : public PageMemoryFixture
{
};

TEST_F(PageMemory, LeavingAPageSwapsItOutAndReturningBringsTheSameDocumentBack)
{
    CSEditPage& a = AddPage(/*nSeed=*/1);
    CSEditPage& b = AddPage(/*nSeed=*/2);
    ASSERT_TRUE(a.GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
    ASSERT_TRUE(a.GetHistory().Backup(HIS_TYPE_PROPERTIES, 0, L"edit", false, 0, nullptr, 0));
    a.GetMetaData().m_nOrientation = 6;
    const std::vector<uint8_t> rgBefore = Stream(a.GetDoc());
    const std::string szUndoFile = wxString(a.GetHistory().m_szFileName).ToStdString();
    const std::vector<uint8_t> rgUndoBefore = ReadBytes(szUndoFile);
    const size_t nSteps = a.GetHistory().m_rgHeads.size();
    ASSERT_FALSE(a.GetView().GetCompositePicture().m_pBits == nullptr) << "the shown page has its picture";

    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    EXPECT_FALSE(a.IsResident());
    EXPECT_EQ(0, a.GetDoc().GetLayerCount());
    EXPECT_TRUE(a.GetDoc().m_rgpMasks.empty());
    EXPECT_FALSE(a.GetDoc().m_chSelection.m_pBits);
    EXPECT_FALSE(a.GetView().GetCompositePicture().m_pBits) << "the hidden page's composite is freed";
    EXPECT_FALSE(a.GetView().m_bmpCavas.m_pBits);
    EXPECT_FALSE(a.m_bmpCavas.m_pBits);
    struct stat st = {};
    ASSERT_EQ(0, stat(MemFile(a).c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777) << "the memory file is the user's alone";

    ASSERT_TRUE(m_frame.SetCurPage(&a, false));
    EXPECT_TRUE(a.IsResident());
    EXPECT_FALSE(b.IsResident());
    EXPECT_EQ(rgBefore, Stream(a.GetDoc())) << "layers (text and layer mask among them), selection and masks";
    EXPECT_TRUE(a.GetDoc().GetLayer(1)->IsTextLayer());
    EXPECT_EQ(1, a.GetDoc().m_nCurLayer);
    EXPECT_TRUE(a.GetView().GetCompositePicture().m_pBits) << "the view composited the document again";
    EXPECT_EQ(nSteps, a.GetHistory().m_rgHeads.size());
    EXPECT_EQ(rgUndoBefore, ReadBytes(szUndoFile)) << "the undo store is not touched";
    EXPECT_EQ(6, a.GetMetaData().m_nOrientation);
    EXPECT_TRUE(a.GetHistory().Restore(0, true)) << "the undo steps still apply to the document read back";
}

// Everything of a document but which layer and mask objects hold it (a page read back holds new ones) and its
// changed flag (reading sets it).
DOC_SNAPSHOT Content(const COVDoc& doc)
{
    DOC_SNAPSHOT snap(doc);
    snap.bChanged = 0;
    for (DOC_SNAPSHOT::LAYER& layer : snap.rgLayers)
        layer.pLayer = nullptr;
    for (DOC_SNAPSHOT::MASK& mask : snap.rgMasks)
        mask.pMask = nullptr;
    return snap;
}

TEST_F(PageMemory, EveryPixelComesBackBitForBitHoweverOftenAPageIsSwapped)
{
    // Full-range 16-bit noise in colour and alpha, in an image layer, a text layer and a layer with a layer mask: a
    // record that rounds any value shows here.
    CSEditPage& a = AddPage(/*nSeed=*/1);
    CSEditPage& b = AddPage(/*nSeed=*/2);
    const DOC_SNAPSHOT beforeA = Content(a.GetDoc());
    const DOC_SNAPSHOT beforeB = Content(b.GetDoc());
    for (int i = 1; i <= 5; ++i)
    {
        ASSERT_TRUE(m_frame.SetCurPage(&b, false)) << i;
        ASSERT_FALSE(a.IsResident());
        EXPECT_TRUE(SameDocument(Content(b.GetDoc()), beforeB)) << "swap " << i;
        ASSERT_TRUE(m_frame.SetCurPage(&a, false)) << i;
        ASSERT_FALSE(b.IsResident());
        EXPECT_TRUE(SameDocument(Content(a.GetDoc()), beforeA)) << "swap " << i;
    }
}

TEST_F(PageMemory, APageKeepsOneFileNameAndPagesSwappedTogetherGetTheirOwn)
{
    CSEditPage& a = AddPage(1);
    CSEditPage& b = AddPage(2);
    CSEditPage& c = AddPage(3);
    EXPECT_EQ(0, a.m_szMemFile[0]) << "a page never left has no file";
    EXPECT_TRUE(TempFiles().empty());

    // a and b go out one right after the other, within the same second.
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    ASSERT_TRUE(m_frame.SetCurPage(&c, false));
    const std::string szA = MemFile(a);
    ASSERT_FALSE(szA.empty());
    EXPECT_NE(szA, MemFile(b));
    EXPECT_EQ(0, c.m_szMemFile[0]) << "switching to a page never left reads nothing";
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(m_frame.SetCurPage(&a, false));
        ASSERT_TRUE(m_frame.SetCurPage(&c, false));
        EXPECT_EQ(szA, MemFile(a)) << "swap " << i;
    }
    // One file a page that was left, and nothing pending.
    std::vector<std::string> rgFiles = TempFiles();
    std::sort(rgFiles.begin(), rgFiles.end());
    std::vector<std::string> rgExpected = {MemFile(a), MemFile(b), MemFile(c)};
    std::sort(rgExpected.begin(), rgExpected.end());
    EXPECT_EQ(rgExpected, rgFiles);
    EXPECT_NE(MemFile(c), MemFile(a));
    EXPECT_NE(MemFile(c), MemFile(b));
}

TEST_F(PageMemory, ClosingAPageRemovesItsFile)
{
    CSEditPage& a = AddPage(1);
    CSEditPage& b = AddPage(2);
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    const std::string szA = MemFile(a);
    ASSERT_TRUE(Exists(szA));
    m_frame.RemovePage(&a);
    a.Free(true);
    EXPECT_FALSE(Exists(szA));
    EXPECT_TRUE(TempFiles().empty());
}

// The background swap-out's end message, once its writer posted it: by a deadline of wall-clock time, since a busy
// machine may keep the writer from its file for a while.
void PumpUntilSwappedOut(CSpriteHarness& h, CSEditPage& page)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20) * TEST_WAIT_SCALE;
    while (page.IsSwapOutPending() && std::chrono::steady_clock::now() < deadline)
    {
        h.Pump();
        std::this_thread::yield();
    }
}

TEST_F(PageMemory, ABackgroundSwapOutLeavesThePageAtOnceAndFreesTheDocumentWhenItsFileIsWritten)
{
    CSEditPage& a = AddPage(/*nSeed=*/1);
    CSEditPage& b = AddPage(/*nSeed=*/2);
    const std::vector<uint8_t> rgBefore = Stream(a.GetDoc());
    a.SetSwapOutInBackground(true);
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    EXPECT_EQ(&b, m_frame.GetCurPage());
    EXPECT_TRUE(a.IsSwapOutPending());
    EXPECT_TRUE(a.IsResident()) << "the document is freed only at the writer's end message";
    PumpUntilSwappedOut(m_h, a);
    ASSERT_FALSE(a.IsSwapOutPending());
    EXPECT_FALSE(a.IsResident());
    EXPECT_EQ(0, a.GetDoc().GetLayerCount());
    EXPECT_FALSE(a.GetView().GetCompositePicture().m_pBits);

    ASSERT_TRUE(m_frame.SetCurPage(&a, false));
    EXPECT_TRUE(a.IsResident());
    EXPECT_EQ(rgBefore, Stream(a.GetDoc()));
}

TEST_F(PageMemory, ComingBackBeforeTheBackgroundSwapOutEndedKeepsTheDocumentAndTheLateEndChangesNothing)
{
    CSEditPage& a = AddPage(/*nSeed=*/1);
    CSEditPage& b = AddPage(/*nSeed=*/2);
    const std::vector<uint8_t> rgBefore = Stream(a.GetDoc());
    a.SetSwapOutInBackground(true);
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    ASSERT_TRUE(m_frame.SetCurPage(&a, false));
    EXPECT_FALSE(a.IsSwapOutPending());
    EXPECT_TRUE(a.IsResident());
    m_h.Pump(); // the writer's end message, posted before the page came back
    EXPECT_TRUE(a.IsResident());
    EXPECT_EQ(rgBefore, Stream(a.GetDoc()));
    EXPECT_TRUE(a.GetView().GetCompositePicture().m_pBits);
}

TEST_F(PageMemory, ASwappedPageIgnoresDocumentCommands)
{
    CSEditPage& a = AddPage(1);
    CSEditPage& b = AddPage(2);
    const std::vector<uint8_t> rgBefore = Stream(a.GetDoc());
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    const std::vector<uint8_t> rgFile = ReadBytes(MemFile(a));
    const size_t nSteps = a.GetHistory().m_rgHeads.size();
    for (uint32_t nCommand : {CMD_BLUR, CMD_PASTE, CMD_SELECT_ALL})
    {
        SCOPED_TRACE(nCommand);
        a.PostMessage(MSG_MENU_COMMAND, nCommand, 0, nullptr);
        m_h.Pump();
        EXPECT_FALSE(a.IsResident());
        EXPECT_EQ(0, a.GetDoc().GetLayerCount());
        EXPECT_EQ(nSteps, a.GetHistory().m_rgHeads.size());
        EXPECT_EQ(rgFile, ReadBytes(MemFile(a)));
    }
    ASSERT_TRUE(m_frame.SetCurPage(&a, false));
    EXPECT_EQ(rgBefore, Stream(a.GetDoc()));
}

TEST_F(PageMemory, ClosingASwappedChangedPageBringsItBackAndAsks)
{
    CSEditPage& a = AddPage(1);
    CSEditPage& b = AddPage(2);
    ASSERT_TRUE(a.GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
    ASSERT_TRUE(a.GetHistory().Backup(HIS_TYPE_PROPERTIES, 0, L"edit", false, 0, nullptr, 0));
    const std::vector<uint8_t> rgBefore = Stream(a.GetDoc());
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    ASSERT_FALSE(a.IsResident());

    m_host.m_lstAnswers.push_back(IEditPageHost::ANSWER_NO);
    EXPECT_TRUE(a.OnClose());
    EXPECT_EQ(std::vector<std::string>{"ask:" + wxString(Str("onclosesave")).ToStdString()}, m_host.CallsOf("ask"));
    EXPECT_TRUE(a.IsResident());
    EXPECT_EQ(rgBefore, Stream(a.GetDoc()));
}

TEST_F(PageMemory, APageWhoseFileIsGoneStaysOpenWhenClosed)
{
    CSEditPage& a = AddPage(1);
    CSEditPage& b = AddPage(2);
    ASSERT_TRUE(a.GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
    ASSERT_TRUE(a.GetHistory().Backup(HIS_TYPE_PROPERTIES, 0, L"edit", false, 0, nullptr, 0));
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    const std::vector<uint8_t> rgFile = ReadBytes(MemFile(a));
    ASSERT_EQ(0, std::remove(MemFile(a).c_str()));

    EXPECT_FALSE(a.OnClose()) << "the changes could be neither saved nor dropped knowingly";
    EXPECT_TRUE(m_host.CallsOf("ask").empty());
    WriteBytes(MemFile(a), rgFile);
    m_host.m_lstAnswers.push_back(IEditPageHost::ANSWER_NO);
    EXPECT_TRUE(a.OnClose());
}

TEST_F(PageMemory, PluginApplyOnASwappedPageHandsOverTheRealLayer)
{
    CSEditPage& a = AddPage(1, nullptr, /*bPlugin=*/true);
    CSEditPage& b = AddPage(2);
    ASSERT_TRUE(m_frame.SetCurPage(&b, false));
    ASSERT_FALSE(a.IsResident());
    a.OnPluginApply();
    EXPECT_EQ(std::vector<std::string>{"hand-back:8x6"}, m_host.CallsOf("hand-back"));
    EXPECT_TRUE(a.IsResident());
}

// The after-extraction dialog as a script: remove the background, once.
class CRemoveBackgroundUi : public IAfterExtractionUi
{
public:
    bool HasAfterMattingDialog() const override { return true; }
    int RunAfterMattingDialog(COVDoc& doc, const CHalvicImage16& /*extracted*/, AFTER_MATTING_CHOICE* pChoice) override
    {
        m_nLayersSeen = doc.GetLayerCount();
        pChoice->nCode = AFTER_MAT_DELETE;
        pChoice->bKeepSelection = false;
        return AFTER_MAT_END_OK;
    }
    int RunChangeBaseDialog(COVDoc& /*doc*/) override { return AFTER_MAT_NO_DIALOG; }
    int RunGraphicBackDialog(COVDoc& /*doc*/, const CHalvicImage16& /*extracted*/) override
    {
        return AFTER_MAT_NO_DIALOG;
    }
    void ShowUnexpected() override {}
    void BeginWait() override {}
    void EndWait() override {}
    int m_nLayersSeen = -1;
};

// The extraction road: the matting page opened on the current layer becomes current, so the editor page is swapped
// out; the result is applied once the page is back, and the document is the one a run without swapping gives. The
// page the frame shows for the matting page is a stand-in; the result comes from a matting page of its own.
class PageMemoryRoad : public PageMemory
{
protected:
    // A matting result on the page's current layer: the two left columns kept, the rest removed.
    static void Extract(CSEditPage& page, CMaskPage& mask)
    {
        page.GetDoc().SetCurLayer(0);
        mask.GetDoc().Create(page.GetDoc().GetCurImage());
        CHalvicImage16& work = mask.GetDoc().m_imgWork;
        for (uint32_t y = 0; y < work.m_nHeight; ++y)
            for (uint32_t x = 0; x < work.m_nWidth; ++x)
                work.GetBuffer(int(x), int(y))->a = x < 2 ? 65535 : 0;
        mask.m_pOpenerPage = &page;
    }
    // The stand-in matting page made current, as opening a matting page does.
    void OpenMattingPage()
    {
        ASSERT_GE(m_frame.AddPage(&m_matting), 0);
        ASSERT_TRUE(m_frame.SetCurPage(&m_matting, /*bForce=*/true));
    }
    // The stream with the layers' ids (unique in the run, so different on two pages) made their indices.
    static std::vector<uint8_t> StreamWithoutIds(COVDoc& doc)
    {
        for (int i = 0; i < doc.GetLayerCount(); ++i)
            doc.GetLayer(i)->m_nLayerID = i;
        return Stream(doc);
    }
    void TearDown() override
    {
        m_mask.Free(true);
        PageMemory::TearDown();
    }

    CRemoveBackgroundUi m_ui;
    CMaskPage m_mask{L"mask"};
    CStandInPage m_matting{L"matting", SPRITE_KIND_MASK_PAGE};
};

TEST_F(PageMemoryRoad, AnExtractionsResultIsAppliedAfterTheEditorPageIsBack)
{
    m_host.m_pAfterUi = &m_ui;
    CSEditPage& plain = AddPage(1);
    CSEditPage& page = AddPage(1);
    // Both pages have been left once before (a swap gives every pixel back exactly).
    ASSERT_TRUE(m_frame.SetCurPage(&page, false));
    ASSERT_TRUE(m_frame.SetCurPage(&plain, false));
    {
        CMaskPage plainMask(L"mask");
        Extract(plain, plainMask);
        ASSERT_TRUE(OnMaskingOverFromDoc(&plainMask));
        plainMask.Free(true);
    }
    const std::vector<uint8_t> rgExpected = StreamWithoutIds(plain.GetDoc());

    ASSERT_TRUE(m_frame.SetCurPage(&page, false));
    Extract(page, m_mask);
    OpenMattingPage();
    ASSERT_FALSE(page.IsResident()) << "the editor page is out while the matting page is current";

    ASSERT_TRUE(OnMaskingOverFromDoc(&m_mask));
    EXPECT_TRUE(page.IsResident());
    EXPECT_EQ(&page, m_frame.GetCurPage());
    EXPECT_EQ(3, m_ui.m_nLayersSeen) << "the dialog saw the document back in memory";
    EXPECT_EQ(rgExpected, StreamWithoutIds(page.GetDoc()));
}

TEST_F(PageMemoryRoad, AnExtractionWhoseEditorPageCannotComeBackKeepsTheMattingPage)
{
    m_host.m_pAfterUi = &m_ui;
    CSEditPage& page = AddPage(1);
    Extract(page, m_mask);
    OpenMattingPage();
    ASSERT_FALSE(page.IsResident());
    const std::vector<uint8_t> rgFile = ReadBytes(MemFile(page));
    ASSERT_EQ(0, std::remove(MemFile(page).c_str()));

    EXPECT_FALSE(OnMaskingOverFromDoc(&m_mask)) << "the matting page stays open with its result";
    EXPECT_EQ(-1, m_ui.m_nLayersSeen) << "nothing was applied to an empty document";
    EXPECT_FALSE(page.IsResident());
    EXPECT_EQ(&m_matting, m_frame.GetCurPage());
    // Once the file is back the same result goes through.
    WriteBytes(MemFile(page), rgFile);
    EXPECT_TRUE(OnMaskingOverFromDoc(&m_mask));
    EXPECT_TRUE(page.IsResident());
}
} // namespace
