// The crop tool in the real window with input through the X server: a crop box is drawn, turned and cropped by a
// click on its OK picture. The box with its guides and the result are photographed into the build tree.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Common/ToolTestBench.h"
#include "Tests/Trevix/Gui/EditPageOnWindow.h"

namespace
{
class CropToolXvfbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the window needs a display (the tests run under xvfb-run)";
    }
};

// Input at document points through the X server, each step waited for until the view has seen it.
class CDocumentMouse
{
public:
    CDocumentMouse(CTestRenderWindow& window, CSEditView& view, CTool& tool)
        : m_window(window), m_view(view), m_tool(tool)
    {
    }
    // The show-area point of a document point (what the view records as the last pointer).
    wxPoint ShowPoint(wxPoint ptDoc) const { return m_tool.LogicToScreen(ptDoc); }
    bool MoveToShowPoint(wxPoint ptShow)
    {
        const wxPoint ptClient = ptShow + m_view.GetRectShow().GetTopLeft();
        return m_sim.MouseMove(m_window.ClientToScreen(m_view.ClientToTop(ptClient))) &&
               CTestRenderWindow::PumpUntil([&] { return m_view.GetLastPointer() == ptShow; });
    }
    bool MoveTo(wxPoint ptDoc) { return MoveToShowPoint(ShowPoint(ptDoc)); }
    // Press at a, move there in steps, release at b.
    bool Drag(wxPoint a, wxPoint b)
    {
        if (!MoveTo(a) || !m_sim.MouseDown() || !CTestRenderWindow::PumpUntil([&] { return m_view.IsLeftHeld(); }))
            return false;
        constexpr int STEPS = 4;
        for (int i = 1; i <= STEPS; ++i)
            if (!MoveTo(a + (b - a) * i / STEPS))
                return false;
        return m_sim.MouseUp() && CTestRenderWindow::PumpUntil([&] { return !m_view.IsLeftHeld(); });
    }
    bool Click() { return m_sim.MouseClick(); }
    bool DoubleClick() { return m_sim.MouseDblClick(); }

private:
    CTestRenderWindow& m_window;
    CSEditView& m_view;
    CTool& m_tool;
    wxUIActionSimulator m_sim;
};

// Lets the window compose and paint a frame with the overlay as it is now.
bool ShowFrame(CTestRenderWindow& window, CSEditView& view)
{
    const uint64_t nPaints = window.GetPaintCount();
    view.SetRedrawFlag();
    view.GetOverlay().SetRedrawFlag();
    return CTestRenderWindow::PumpUntil([&] { return window.GetPaintCount() > nPaints + 1; });
}
} // namespace

TEST_F(CropToolXvfbTest, ABoxIsDrawnTurnedAndCroppedByItsOkPicture)
{
    wxWeakRef<CTestRenderWindow> pWindow = CTestRenderWindow::Open(wxSize(1200, 800));
    ASSERT_TRUE(pWindow);
    CRegisteredTools tools;
    ASSERT_TRUE(tools.IsCreated());
    CQuietEditHost host;
    std::unique_ptr<CSEditPage> pPage = OpenEditPage(*pWindow, host, *TestImages::Ramp16(800, 600));
    ASSERT_TRUE(pPage);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->IsActivatedWindow(); }));
    CSEditView& view = pPage->GetView();
    auto& tool = static_cast<CCropTool&>(*g_Tools.GetTool(CToolManagement::ID_CROP));
    pPage->GetToolPage().SelectTool(&tool);
    ASSERT_EQ(&tool, view.GetObject());
    ASSERT_TRUE(pPage->GetHistory().Backup(255, 0, L"open", false, 0, nullptr, 0));
    CDocumentMouse mouse(*pWindow, view, tool);

    ASSERT_TRUE(mouse.Drag(wxPoint(150, 100), wxPoint(650, 450)));
    ASSERT_TRUE(tool.m_bHasBox);
    // Turned by dragging outside the box, right of it, downwards.
    ASSERT_TRUE(mouse.MoveTo(wxPoint(720, 275)));
    ASSERT_EQ(CCropTool::PART_TURN, tool.m_nPart);
    ASSERT_TRUE(mouse.Drag(wxPoint(720, 275), wxPoint(720, 320)));
    EXPECT_GT(tool.m_dAngle, 0.05) << "clockwise";
    ASSERT_TRUE(ShowFrame(*pWindow, view));
    EXPECT_FALSE(pWindow->WriteScreen("crop-box-guides").empty());

    // The OK picture: hover, then click.
    ASSERT_FALSE(tool.m_rcOK.IsEmpty());
    const wxPoint ptOK(tool.m_rcOK.x + 12, tool.m_rcOK.y + 12);
    ASSERT_TRUE(mouse.MoveToShowPoint(ptOK));
    ASSERT_EQ(CCropTool::PART_OK, tool.m_nPart);
    ASSERT_TRUE(mouse.Click());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return view.GetObject() == nullptr; })) << "the crop ended the tool";
    const COVDoc& doc = pPage->GetDoc();
    EXPECT_NEAR(500, doc.m_sizeCavas.width, 3);
    EXPECT_NEAR(350, doc.m_sizeCavas.height, 3);
    ASSERT_TRUE(ShowFrame(*pWindow, view));
    EXPECT_FALSE(pWindow->WriteScreen("crop-result").empty());
    CloseEditPage(pWindow, pPage);
}
