// The edit view's selection commands in a real window on an X display, with input through the X server: the Delete
// key fills a selection on the background with the colour a scripted picker answers (fully where the selection is
// full, half and half where it is at 128), and the selection panel's fill button fills a hole in a striped photo
// from around it on the real algorithm worker. The screen before and after each is written into the build tree
// (<build>/RenderWindow/edit-view-*.png) for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Trevix/Gui/EditPageOnWindow.h"
#include "Tests/Trevix/TestSettingsStore.h"

namespace
{
const CPixel16 FILL(0, 0, 65535, 65535);

CPixel16 ScriptedPicker(const CPixel16& /*initial*/)
{
    return FILL;
}

class EditViewCommandXvfb : public ::testing::Test
{
protected:
    // The fill colour is kept in the settings, and the undo files go to the store's temp folder.
    static void SetUpTestSuite() { UseTestSettingsStore(); }
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the window needs a display (the tests run under xvfb-run)";
        m_pOldPicker = SetColorPicker(&ScriptedPicker);
    }
    void TearDown() override { SetColorPicker(m_pOldPicker); }

    // The view rebuilt after the document changed (the refresh road ran once more), then a frame painted.
    static bool ShowChange(CTestRenderWindow& window, CSEditPage& page)
    {
        const uint64_t nSeen = page.GetDocumentChangeCount();
        page.GetDoc().SetContentChangedFlag();
        if (!CTestRenderWindow::PumpUntil([&] { return page.GetDocumentChangeCount() > nSeen; }))
            return false;
        // Frames are composed only when a sprite changed: the view redraws, and the window composes and paints it.
        const uint64_t nFrames = window.GetFrameCount();
        const uint64_t nPaints = window.GetPaintCount();
        page.GetView().SetRedrawFlag();
        return CTestRenderWindow::PumpUntil(
            [&] { return window.GetFrameCount() > nFrames && window.GetPaintCount() > nPaints; });
    }

    PickColorFn m_pOldPicker = nullptr;
    wxUIActionSimulator m_sim;
};
} // namespace

TEST_F(EditViewCommandXvfb, TheDeleteKeyFillsTheSelectionOnTheBackgroundWithThePickedColour)
{
    wxWeakRef<CTestRenderWindow> pWindow = CTestRenderWindow::Open(wxSize(1200, 800));
    ASSERT_TRUE(pWindow);
    CQuietEditHost host;
    const std::unique_ptr<CHalvicImage16> pPhoto = TestImages::Ramp16(400, 300);
    std::unique_ptr<CSEditPage> pPage = OpenEditPage(*pWindow, host, *pPhoto);
    ASSERT_TRUE(pPage);
    ASSERT_TRUE(pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
    COVDoc& doc = pPage->GetDoc();
    // Full on the left of the block, 128 on its right.
    ASSERT_TRUE(doc.m_chSelection.Create(400, 300));
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            doc.m_chSelection.Set(x, y, y >= 80 && y < 220 ? (x >= 60 && x < 200 ? 255 : x >= 200 && x < 340 ? 128 : 0)
                                                           : 0);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->IsActivatedWindow(); }));
    ASSERT_TRUE(ShowChange(*pWindow, *pPage));
    EXPECT_FALSE(pWindow->WriteScreen("edit-view-delete-before").empty());

    // The pointer over the picture, the view holding the keys, then Delete through the X server.
    CSEditView& view = pPage->GetView();
    const wxPoint ptOnPicture = view.ClientToTop(wxPoint(view.m_rectPicture.x + 10, view.m_rectPicture.y + 10));
    ASSERT_TRUE(m_sim.MouseMove(pWindow->ClientToScreen(ptOnPicture)));
    pWindow->Focus(&view, false);
    const size_t nSteps = pPage->GetHistory().m_rgHeads.size();
    ASSERT_TRUE(m_sim.Char(WXK_DELETE));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pPage->GetHistory().m_rgHeads.size() > nSteps; }))
        << "the Delete key did not delete the selection";
    EXPECT_EQ(std::wstring(Str("hisdelsel")), pPage->GetHistory().m_rgHeads.back().szName);

    const CHalvicImage16& layer = doc.GetLayer(0)->m_Bmp;
    EXPECT_EQ(CPixel16(0, 0, 65535, pPhoto->GetPixel(100, 150).a), layer.GetPixel(100, 150));
    const CPixel16 old = pPhoto->GetPixel(250, 150);
    const CPixel16 half = layer.GetPixel(250, 150);
    EXPECT_EQ((old.r * 127) / 255, half.r);
    EXPECT_EQ((65535 * 128 + old.b * 127) / 255, half.b);
    EXPECT_EQ(pPhoto->GetPixel(30, 30), layer.GetPixel(30, 30)) << "outside the selection";
    ASSERT_TRUE(ShowChange(*pWindow, *pPage));
    EXPECT_FALSE(pWindow->WriteScreen("edit-view-delete-after").empty());
    CloseEditPage(pWindow, pPage);
}

TEST_F(EditViewCommandXvfb, TheFillButtonFillsAHoleInAStripedPhotoFromAround)
{
    // Vertical stripes 6 pixels wide, and a red hole of 40 x 40 in the middle; the selection covers it with 2 pixels
    // to spare.
    constexpr int W = 400, H = 300, STRIPE = 6;
    const CPixel16 DARK(10000, 12000, 14000, 65535), LIGHT(50000, 48000, 46000, 65535);
    std::unique_ptr<CHalvicImage16> pTruth = TestImages::Flat16(W, H, DARK);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if ((x / STRIPE) % 2)
                *pTruth->GetBuffer(x, y) = LIGHT;
    CHalvicImage16 photo;
    ASSERT_TRUE(photo.DuplicateFrom(pTruth.get()));
    const CRectI hole(180, 130, 40, 40);
    for (int y = hole.y; y < hole.Bottom(); ++y)
        for (int x = hole.x; x < hole.Right(); ++x)
            *photo.GetBuffer(x, y) = CPixel16(60000, 0, 0, 65535);

    wxWeakRef<CTestRenderWindow> pWindow = CTestRenderWindow::Open(wxSize(1200, 800));
    ASSERT_TRUE(pWindow);
    CQuietEditHost host;
    std::unique_ptr<CSEditPage> pPage = OpenEditPage(*pWindow, host, photo);
    ASSERT_TRUE(pPage);
    ASSERT_TRUE(pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
    COVDoc& doc = pPage->GetDoc();
    ASSERT_TRUE(doc.m_chSelection.Create(W, H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            doc.m_chSelection.Set(x, y, x >= hole.x - 2 && x < hole.Right() + 2 && y >= hole.y - 2 &&
                                                y < hole.Bottom() + 2
                                            ? 255
                                            : 0);
    // The progress box works on the current page's document, on the real worker posting to this window.
    CTestDialogHost dialogHost;
    dialogHost.m_pDoc = &doc;
    CTestAlgorithmWorker worker(/*nHelpers=*/2, pWindow);
    ASSERT_TRUE(worker.Started());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->IsActivatedWindow(); }));
    ASSERT_TRUE(ShowChange(*pWindow, *pPage));
    CSEditView& view = pPage->GetView();
    CPanelSprite& panel = view.GetSelectionPanel();
    ASSERT_TRUE(panel.IsVisible(false)) << "the selection panel shows over the selection";
    EXPECT_FALSE(pWindow->WriteScreen("edit-view-smart-erase-before").empty());

    // The panel's fill button, clicked through the X server; the box waits for the worker's end by itself.
    const wxRect rcItem = panel.GetItem(CSEditView::ITEM_SEL_INPAINT)->rect;
    const wxPoint ptItem = panel.ClientToTop(wxPoint(rcItem.x + rcItem.width / 2, rcItem.y + rcItem.height / 2));
    const size_t nTopSprites = pWindow->GetTopSprites().size();
    ASSERT_TRUE(m_sim.MouseMove(pWindow->ClientToScreen(ptItem)));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return panel.GetHovered() != CPanelSprite::NONE; }));
    ASSERT_TRUE(m_sim.MouseClick());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return doc.GetCurSelection() == nullptr; }))
        << "the fill did not end with the selection dropped";
    EXPECT_EQ(std::wstring(Str("hismarterase")), pPage->GetHistory().m_rgHeads.back().szName);

    // The hole now carries the stripes' colours: compared with the photo before the hole was cut.
    double dSquares = 0;
    int nRed = 0;
    const CHalvicImage16& layer = doc.GetLayer(0)->m_Bmp;
    for (int y = hole.y; y < hole.Bottom(); ++y)
        for (int x = hole.x; x < hole.Right(); ++x)
        {
            const CPixel16 px = layer.GetPixel(x, y), t = pTruth->GetPixel(x, y);
            nRed += px.r > 55000 && px.g < 5000;
            for (int d : {px.r - t.r, px.g - t.g, px.b - t.b})
                dSquares += double(d) * d;
        }
    const double dPsnr = 10 * std::log10(65535.0 * 65535.0 / (dSquares / (3.0 * hole.width * hole.height)));
    std::printf("smart erase of the striped hole: PSNR %.1f dB\n", dPsnr);
    EXPECT_EQ(0, nRed) << "red left in the hole";
    // The stripes' period is a whole number of pixels, so the blocks copied in match exactly (measured: no error at
    // all, an infinite PSNR); 40 dB still tells a fill that continues the stripes from one that smears them.
    EXPECT_GT(dPsnr, 40.0);
    for (int y = 0; y < H; y += 3)
        for (int x = 0; x < W; x += 3)
            if (x < hole.x - 12 || x >= hole.Right() + 12 || y < hole.y - 12 || y >= hole.Bottom() + 12)
                ASSERT_EQ(photo.GetPixel(x, y), layer.GetPixel(x, y)) << "away from the hole at " << x << "," << y;
    // The closed box's fade ends first, so the screen shows the result alone.
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetTopSprites().size() == nTopSprites; }));
    ASSERT_TRUE(ShowChange(*pWindow, *pPage));
    EXPECT_FALSE(pWindow->WriteScreen("edit-view-smart-erase-after").empty());
    CloseEditPage(pWindow, pPage);
}
