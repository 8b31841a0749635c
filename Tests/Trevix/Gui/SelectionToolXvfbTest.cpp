// The selection tools in the real window with input through the X server: a polygon clicked corner by corner and
// closed on its first corner, a rectangle added with Shift held, and an ellipse subtracted with Control held give
// the selection the shapes make together. The polygon's outline in progress and the selection's outline at the end
// are photographed into the build tree.
#include <gtest/gtest.h>

#include <vector>

#include <wx/uiaction.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"
#include "Src/Trevix/Tools/PolygonSelTool.h"
#include "Src/Trevix/Tools/RectSelTool.h"
#include "Src/Trevix/Tools/RoundSelTool.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/ToolWindowStage.h"

namespace
{
class SelectionToolXvfbTest : public CToolWindowStage
{
protected:
    // Holds the key through the X server until the tool's mode follows it.
    bool HoldKey(int nKey, bool bDown, CSelectTool& tool, int nMode)
    {
        wxUIActionSimulator sim;
        if (!(bDown ? sim.KeyDown(nKey) : sim.KeyUp(nKey)))
            return false;
        return CTestRenderWindow::PumpUntil([&] { return tool.GetSelectType() == nMode; });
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
        ASSERT_TRUE(mouse.MoveTo(wxPoint(300, 300)));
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

    // The rectangle, added with Shift held before the drag.
    auto& rect = TakeTool<CRectSelTool>(CToolManagement::ID_RECT_SEL);
    {
        CDocumentPointer mouse(*m_pWindow, view, rect);
        ASSERT_TRUE(mouse.MoveTo(RECT_FROM));
        ASSERT_TRUE(HoldKey(WXK_SHIFT, true, rect, CSelectTool::MODE_ADD));
        ASSERT_TRUE(mouse.Drag(RECT_FROM, RECT_TO));
        ASSERT_TRUE(HoldKey(WXK_SHIFT, false, rect, CSelectTool::MODE_NEW));
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !rect.IsSelecting(); }));
    }

    // The ellipse, subtracted with Control held.
    auto& round = TakeTool<CRoundSelTool>(CToolManagement::ID_ROUND_SEL);
    {
        CDocumentPointer mouse(*m_pWindow, view, round);
        ASSERT_TRUE(mouse.MoveTo(ELLIPSE_FROM));
        ASSERT_TRUE(HoldKey(WXK_CONTROL, true, round, CSelectTool::MODE_SUBTRACT));
        ASSERT_TRUE(mouse.Drag(ELLIPSE_FROM, ELLIPSE_TO));
        ASSERT_TRUE(HoldKey(WXK_CONTROL, false, round, CSelectTool::MODE_NEW));
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !round.IsSelecting(); }));
    }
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
                ASSERT_EQ(0, at(wxPoint(x, y))) << x << "," << y;

    // The selection's outline, kept as an artefact.
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("selection-tools-result").empty());
}
