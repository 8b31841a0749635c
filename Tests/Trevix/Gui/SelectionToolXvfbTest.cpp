// The selection tools in the real window with input through the X server: a polygon clicked corner by corner and
// closed on its first corner, a rectangle added with Shift held, and an ellipse subtracted with Control held give
// the selection the shapes make together (between the tools the selection is taken back from "Lastarea", where
// changing the tool puts it). The polygon's outline in progress and the selection's outline at the end
// are photographed into the build tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/SelMask.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"
#include "Src/Trevix/Tools/Selection/PolygonSelTool.h"
#include "Src/Trevix/Tools/Selection/RectSelTool.h"
#include "Src/Trevix/Tools/Selection/RoundSelTool.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/ToolWindowStage.h"

namespace
{
class SelectionToolXvfbTest : public CToolWindowStage
{
protected:
    // Presses or lifts the key through the X server until the tool's mode follows it.
    bool SetKey(int nKey, bool bDown, CSelectTool& tool, int nMode)
    {
        wxUIActionSimulator sim;
        if (!(bDown ? sim.KeyDown(nKey) : sim.KeyUp(nKey)))
            return false;
        return CTestRenderWindow::PumpUntil([&] { return tool.GetSelectType() == nMode; });
    }
    // The selection was put away as "Lastarea" when the last tool was left: the saved-masks panel makes it the
    // selection again.
    void RecoverLastarea()
    {
        COVDoc& doc = m_pPage->GetDoc();
        ASSERT_EQ(nullptr, doc.GetCurSelection()) << "leaving a selection tool puts the selection away";
        int nLastarea = -1;
        for (size_t i = 0; i < doc.m_rgpMasks.size(); ++i)
            if (std::wstring(doc.m_rgpMasks[i]->m_szName) == Str("Lastarea"))
                nLastarea = int(i);
        ASSERT_GE(nLastarea, 0);
        m_pPage->GetMaskPage().RecoverMask(nLastarea);
        ASSERT_NE(nullptr, doc.GetCurSelection());
    }
    // A drag from a to b with the key held, which chooses the mode of the drag; true once the gesture has ended.
    bool DragHolding(CRectSelTool& tool, int nKey, int nMode, wxPoint a, wxPoint b)
    {
        CDocumentPointer mouse(*m_pWindow, m_pPage->GetView(), tool);
        const bool bDragged = mouse.MoveTo(a) && SetKey(nKey, true, tool, nMode) && mouse.Drag(a, b);
        const bool bLifted = SetKey(nKey, false, tool, CSelectTool::MODE_NEW);
        return bDragged && bLifted && CTestRenderWindow::PumpUntil([&] { return !tool.IsSelecting(); });
    }
};

constexpr int PHOTO_W = 800, PHOTO_H = 600;
// The triangle, the rectangle added to it and the ellipse taken from both.
const wxPoint TRIANGLE[3] = {{120, 100}, {420, 140}, {200, 450}};
const wxPoint RECT_FROM(380, 250), RECT_TO(640, 420);
const wxPoint ELLIPSE_FROM(300, 220), ELLIPSE_TO(460, 340);
} // namespace

TEST_F(SelectionToolXvfbTest, APolygonAnAddedRectangleAndASubtractedEllipseMakeTheSelection)
{
    ASSERT_TRUE(OpenPhoto(*TestImages::Ramp16(PHOTO_W, PHOTO_H)));
    CSEditView& view = m_pPage->GetView();
    COVDoc& doc = m_pPage->GetDoc();

    // The polygon: three corners, then a click on the first.
    auto& polygon = TakeTool<CPolygonSelTool>(CToolManagement::ID_POLYGON_SEL);
    ASSERT_EQ(&polygon, view.GetObject());
    {
        CDocumentPointer mouse(*m_pWindow, view, polygon);
        for (const wxPoint& p : TRIANGLE)
        {
            ASSERT_TRUE(mouse.MoveTo(p));
            ASSERT_TRUE(mouse.Click());
        }
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return polygon.GetPoints().size() == 3; }));
        // The rubber band from the last corner to the pointer.
        ASSERT_TRUE(mouse.MoveTo(wxPoint(90, 330)));
        ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
        EXPECT_FALSE(m_pWindow->WriteScreen("selection-polygon-outline").empty());
        // The corners as the view placed them (the view is scaled to fit): the reference of the fill.
        std::vector<CPointI> rgCorners;
        for (const wxPoint& p : polygon.GetPoints())
            rgCorners.emplace_back(p.x, p.y);
        rgCorners.push_back(rgCorners.front());
        ASSERT_TRUE(mouse.MoveTo(TRIANGLE[0]));
        ASSERT_TRUE(mouse.Click());
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !polygon.IsSelecting(); }));
        CChannel8 triangle;
        ASSERT_TRUE(triangle.Create(PHOTO_W, PHOTO_H));
        std::fill_n(triangle.m_pBits, triangle.m_nbyteSize, uint8_t(0));
        ASSERT_TRUE(PolygonSelection(rgCorners.data(), int(rgCorners.size()), &triangle));
        ASSERT_NE(nullptr, doc.GetCurSelection());
        EXPECT_TRUE(std::equal(triangle.m_pBits, triangle.m_pBits + triangle.m_nbyteSize,
                               doc.GetCurSelection()->m_pBits))
            << "the triangle's fill";
    }

    // The rectangle, added with Shift held before the drag; the ellipse, subtracted with Control held. Changing
    // the tool puts the selection away as "Lastarea", from where the saved-masks panel takes it back each time.
    auto& rect = TakeTool<CRectSelTool>(CToolManagement::ID_RECT_SEL);
    RecoverLastarea();
    ASSERT_TRUE(DragHolding(rect, WXK_SHIFT, CSelectTool::MODE_ADD, RECT_FROM, RECT_TO));
    auto& round = TakeTool<CRoundSelTool>(CToolManagement::ID_ROUND_SEL);
    RecoverLastarea();
    ASSERT_TRUE(DragHolding(round, WXK_CONTROL, CSelectTool::MODE_SUBTRACT, ELLIPSE_FROM, ELLIPSE_TO));
    const CChannel8* pSelection = doc.GetCurSelection();
    ASSERT_NE(nullptr, pSelection);
    auto at = [&](wxPoint p) { return int(pSelection->Get(p.x, p.y)); };
    EXPECT_EQ(255, at(wxPoint(200, 200))) << "the triangle alone";
    EXPECT_EQ(255, at(wxPoint(600, 400))) << "the rectangle alone";
    EXPECT_EQ(0, at((ELLIPSE_FROM + ELLIPSE_TO) / 2)) << "the ellipse's middle taken out";
    EXPECT_EQ(0, at(wxPoint(700, 100))) << "outside every shape";
    EXPECT_EQ(0, at(wxPoint(600, 200))) << "outside every shape";
    // Exactly: the union of triangle and rectangle, less the ellipse of the box the tool kept.
    CChannel8 ellipse;
    ASSERT_TRUE(ellipse.Create(PHOTO_W, PHOTO_H));
    std::fill_n(ellipse.m_pBits, ellipse.m_nbyteSize, uint8_t(0));
    CRoundSelTool::FillEllipse(round.GetEllipseRect(), &ellipse);
    for (int y = 0; y < PHOTO_H; y += 7)
        for (int x = 0; x < PHOTO_W; x += 7)
            if (ellipse.Get(x, y) == 255)
            {
                ASSERT_EQ(0, at(wxPoint(x, y))) << x << "," << y;
            }

    // The selection's outline, kept as an artefact.
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("selection-tools-result").empty());
}
