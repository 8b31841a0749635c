// The layers panel in the real window with input through the X server: on a document of a white background, a red
// layer and a blue one on top, a click on the blue layer's eye hides it, "difference" chosen from the red layer's
// blend-mode menu turns red over white into cyan, and a press at the left end of the red layer's opacity bar makes it
// transparent; each shows in the view's composite. The window is photographed into the build tree after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <functional>
#include <memory>

#include <wx/settings.h>
#include <wx/time.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/EditPageOnWindow.h"

namespace
{
class LayerPanelXvfbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the window needs a display (the tests run under xvfb-run)";
    }
};

constexpr uint32_t PHOTO_WIDTH = 400;
constexpr uint32_t PHOTO_HEIGHT = 300;
// The composite is in display colours: a level may differ from the pure one by the view's blending.
constexpr int COLOUR_TOLERANCE = 3;
// What GTK uses for the double-click time when its settings give nothing.
constexpr int MIN_DCLICK_MSEC = 400;
// How long the pointer rests outside the list before it comes back.
constexpr int SETTLE_MS = 200;

// Whether the composite's middle pixel shows the colour.
bool MiddleIs(CSEditView& view, int r, int g, int b)
{
    const CHalvicImage8& picture = view.GetCompositePicture();
    if (!picture.m_pBits)
        return false;
    const CPixel8 px = picture.GetPixel(int(picture.m_nWidth) / 2, int(picture.m_nHeight) / 2);
    return std::abs(px.r - r) <= COLOUR_TOLERANCE && std::abs(px.g - g) <= COLOUR_TOLERANCE &&
           std::abs(px.b - b) <= COLOUR_TOLERANCE;
}

// The screen point of a list point of the row.
wxPoint RowScreenPoint(CTestRenderWindow& window, CSLayerList& list, int nRow, int x, int dy)
{
    return window.ClientToScreen(list.ClientToTop(wxPoint(x, list.GetItemYPos(nRow) + dy)));
}
} // namespace

TEST_F(LayerPanelXvfbTest, EyeBlendMenuAndOpacityBarChangeTheComposite)
{
    wxWeakRef<CTestRenderWindow> pWindow = CTestRenderWindow::Open(wxSize(1200, 800));
    ASSERT_TRUE(pWindow);
    CQuietEditHost host;
    const std::unique_ptr<CHalvicImage16> pWhite =
        TestImages::Flat16(PHOTO_WIDTH, PHOTO_HEIGHT, CPixel16(65535, 65535, 65535, 65535));
    std::unique_ptr<CSEditPage> pPage = OpenEditPage(*pWindow, host, *pWhite);
    ASSERT_TRUE(pPage);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->IsActivatedWindow(); }));
    COVDoc& doc = pPage->GetDoc();
    CSEditView& view = pPage->GetView();
    CSLayerList& list = pPage->GetLayerPage().GetList();
    ASSERT_NE(0, doc.AddImageLayer(TestImages::Flat16(200, 150, CPixel16(65535, 0, 0, 65535)).get(), L"red", -1));
    ASSERT_NE(0, doc.AddImageLayer(TestImages::Flat16(100, 75, CPixel16(0, 0, 65535, 65535)).get(), L"blue", -1));
    ASSERT_TRUE(pPage->GetHistory().Backup(HIS_TYPE_DOCUMENT, -1, L"open", false, 0, nullptr, 0));
    // The document change road: the view recomposes and the page rebuilds the rows.
    doc.SetContentChangedFlag();
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return list.GetItemCount() == 3 && MiddleIs(view, 0, 0, 255); }))
        << "the rows and the blue middle";
    // The render thread lays the rows out as it draws them, under the list's lock.
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] {
        std::lock_guard<std::recursive_mutex> lock(list.m_csLock);
        return list.GetLayerNode(1)->m_rcOpacity.width > 0;
    }))
        << "the rows were drawn";
    ASSERT_TRUE(ShowEditFrame(*pWindow, view));
    EXPECT_FALSE(pWindow->WriteScreen("layers-start").empty());

    wxUIActionSimulator sim;
    // GTK may take a press soon after the one before for the second half of a double click, which the list ignores:
    // each click waits twice the double-click time (the server stamps a press a while after it was sent).
    const int nDoubleClickMs = std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC), MIN_DCLICK_MSEC);
    wxLongLong nLastClick = 0;
    auto click = [&] {
        const wxLongLong nFree = nLastClick + 2 * nDoubleClickMs;
        if (!CTestRenderWindow::PumpUntil([&] { return wxGetLocalTimeMillis() > nFree; }))
            return false;
        nLastClick = wxGetLocalTimeMillis();
        return sim.MouseClick();
    };
    auto pressOn = [&](int nRow, int x, int dy, int nHit) {
        // The pointer comes from outside the list, as a user's does, so the list hears it enter.
        const wxPoint ptAway = pWindow->ClientToScreen(view.ClientToTop(wxPoint(20, 700)));
        const wxLongLong nSettled = wxGetLocalTimeMillis() + SETTLE_MS;
        return sim.MouseMove(ptAway) &&
               CTestRenderWindow::PumpUntil([&] { return wxGetLocalTimeMillis() > nSettled; }) &&
               MovePointerUntil(sim, RowScreenPoint(*pWindow, list, nRow, x, dy),
                                [&] { return list.GetHoverRow() == nRow && list.GetHitArea() == nHit; }) &&
               click();
    };

    // The blue layer's eye (row 0): the red layer shows in the middle.
    ASSERT_TRUE(pressOn(0, CSLayerList::EYE_X + 10, CSLayerList::EYE_Y + 8, CSLayerList::HIT_EYE));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return MiddleIs(view, 255, 0, 0); })) << "the blue layer hid";
    EXPECT_EQ(0, doc.GetLayer(2)->m_bVisible);
    ASSERT_TRUE(ShowEditFrame(*pWindow, view));
    EXPECT_FALSE(pWindow->WriteScreen("layers-eye").empty());

    // The red layer's blend-mode label (row 1) opens the menu; "difference" over white gives cyan.
    ASSERT_TRUE(pressOn(1, CSLayerList::BLEND_X + 20, CSLayerList::BLEND_Y + 8, CSLayerList::HIT_BLEND));
    CSMenu& menu = list.GetBlendMenu();
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return menu.GetItemCount() > 0; })) << "the menu opened";
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return menu.GetAnimationState() == CSMenu::ANIM_NONE; }));
    const int nItem = menu.FindItem(nullptr, CMD_BLEND_MODE_FIRST + 10);
    ASSERT_GE(nItem, 0);
    const SPRITE_MENU_ITEM& item = menu.GetItem(static_cast<size_t>(nItem));
    EXPECT_FALSE(pWindow->WriteScreen("layers-blend-menu").empty());
    const wxPoint ptItem =
        pWindow->ClientToScreen(menu.ClientToTop(wxPoint(menu.GetMenuWidth() / 2, item.nTop + item.nItemHeight / 2)));
    ASSERT_TRUE(MovePointerUntil(sim, ptItem, [&] { return menu.GetHoverIndex() == nItem; }));
    ASSERT_TRUE(click());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return MiddleIs(view, 0, 255, 255); })) << "red differs to cyan";
    EXPECT_EQ(10, doc.GetLayer(1)->m_nBlendMode);
    ASSERT_TRUE(ShowEditFrame(*pWindow, view));
    EXPECT_FALSE(pWindow->WriteScreen("layers-difference").empty());

    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !menu.IsVisible(false); })) << "the menu closed";

    // The left end of the red layer's opacity bar: opacity 0, the white background shows.
    ASSERT_TRUE(pressOn(1, CSLayerList::OPACITY_X, CSLayerList::OPACITY_Y + 3, CSLayerList::HIT_OPACITY));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return MiddleIs(view, 255, 255, 255); })) << "the red layer faded";
    EXPECT_EQ(0, doc.GetLayer(1)->m_nOpacity);
    ASSERT_TRUE(ShowEditFrame(*pWindow, view));
    EXPECT_FALSE(pWindow->WriteScreen("layers-opacity").empty());
    EXPECT_EQ(4, pPage->GetHistory().m_nCurStep + 1) << "the opening and one step a control";
    CloseEditPage(pWindow, pPage);
}
