// The edit view's input on a real X display: a left drag made with synthetic X input (press, move, release through
// the X server) over a picture larger than the view moves the view by the drag, and the release ends the pan and
// gives the mouse back. The screen before and after the drag is written into the build tree for a person to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/uiaction.h>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/EditPageOnWindow.h"

namespace
{
class EditInputXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the window needs a display (the tests run under xvfb-run)";
    }
};

// Frames are composed only when a sprite changed: the view redraws, and the window composes and paints that frame.
bool RedrawAndPaint(CTestRenderWindow& window, CSEditView& view)
{
    const uint64_t nFrames = window.GetFrameCount();
    const uint64_t nPaints = window.GetPaintCount();
    view.SetRedrawFlag();
    return CTestRenderWindow::PumpUntil(
        [&] { return window.GetFrameCount() > nFrames && window.GetPaintCount() > nPaints; });
}

TEST_F(EditInputXvfb, ALeftDragOverThePictureMovesTheView)
{
    wxWeakRef<CTestRenderWindow> pWindow = CTestRenderWindow::Open(wxSize(1200, 800));
    ASSERT_TRUE(pWindow);
    CQuietEditHost host;
    std::unique_ptr<CSEditPage> pPage = OpenEditPage(*pWindow, host, *TestImages::Ramp16(2000, 1500));
    ASSERT_TRUE(pPage);
    CSEditView& view = pPage->GetView();
    // At 100 % from the picture's top-left: more of the picture than the view shows, so a drag can move it.
    view.PostMessage(MSG_PANEL_CLICKED, CSEditView::ITEM_REAL_SIZE, 0, &view.GetCommandPanel());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return view.GetRatio() == 1.0; }));
    ASSERT_EQ(wxPoint(0, 0), view.m_rectSrcShow.GetTopLeft());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->IsActivatedWindow(); }))
        << "the window never became active";
    ASSERT_TRUE(RedrawAndPaint(*pWindow, view));
    EXPECT_FALSE(pWindow->WriteScreen("edit-input-before-drag").empty());

    // Pressed over the picture, dragged 120 left and 80 up, released: the picture follows the pointer.
    const wxPoint ptView = view.m_rectInParent.GetTopLeft();
    const wxPoint from = ptView + wxPoint(400, 400);
    const wxPoint to = from - wxPoint(120, 80);
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.MouseMove(pWindow->ClientToScreen(from)));
    ASSERT_TRUE(sim.MouseDown());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return view.IsPanning(); })) << "the press did not start a pan";
    ASSERT_TRUE(sim.MouseMove(pWindow->ClientToScreen(to)));
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return view.m_rectSrcShow.GetTopLeft() == wxPoint(120, 80); }))
        << "shown from " << view.m_rectSrcShow.x << "," << view.m_rectSrcShow.y;
    ASSERT_TRUE(sim.MouseUp());
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return !view.IsPanning(); })) << "the release did not end the pan";
    EXPECT_TRUE(pWindow->GetMouseCaptures().empty()) << "the mouse is given back";
    EXPECT_EQ(wxPoint(120, 80), view.m_rectSrcShow.GetTopLeft());
    ASSERT_TRUE(RedrawAndPaint(*pWindow, view));
    EXPECT_FALSE(pWindow->WriteScreen("edit-input-after-drag").empty());

    CloseEditPage(pWindow, pPage);
}
} // namespace
