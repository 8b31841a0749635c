// The crop tools in the real window with input through the X server: a crop box is drawn, turned and cropped by a
// click on its OK picture; and a page photographed at an angle is straightened with the free crop, its four corners
// dragged onto the page's corners. The boxes and the results are photographed into the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Tools/Crop/FreeCropTool.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/ToolWindowStage.h"

namespace
{
class CropToolXvfbTest : public CToolWindowStage
{
};

// A page photographed at an angle: a white quadrilateral with these corners (top-left, top-right, bottom-left,
// bottom-right, as the free crop numbers them) on a dark table.
constexpr int PHOTO_WIDTH = 800;
constexpr int PHOTO_HEIGHT = 600;
const wxPoint PAGE_CORNERS[CFreeCropTool::CORNERS] = {{180, 90}, {610, 140}, {140, 520}, {650, 480}};
constexpr uint16_t TABLE_GREY = 0x3000;

// Whether the point lies inside the page (on the inner side of its four edges, taken clockwise).
bool OnPage(double x, double y)
{
    const wxPoint* P = PAGE_CORNERS;
    const wxPoint rgRound[] = {P[0], P[1], P[3], P[2]};
    for (int i = 0; i < 4; ++i)
    {
        const wxPoint a = rgRound[i];
        const wxPoint b = rgRound[(i + 1) % 4];
        if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0)
            return false;
    }
    return true;
}

std::unique_ptr<CHalvicImage16> PhotographedPage()
{
    auto pImage = TestImages::Flat16(PHOTO_WIDTH, PHOTO_HEIGHT, CPixel16(TABLE_GREY, TABLE_GREY, TABLE_GREY));
    for (int y = 0; y < PHOTO_HEIGHT; ++y)
        for (int x = 0; x < PHOTO_WIDTH; ++x)
            if (OnPage(x + 0.5, y + 0.5))
                *pImage->GetBuffer(x, y) = CPixel16(0xFFFF, 0xFFFF, 0xFFFF);
    return pImage;
}

// The share of the image's pixels that are white paper (every channel above 90 %).
double PaperShare(const CHalvicImage16& image)
{
    size_t nPaper = 0;
    for (uint32_t y = 0; y < image.m_nHeight; ++y)
        for (uint32_t x = 0; x < image.m_nWidth; ++x)
        {
            const CPixel16 px = image.GetPixel(int(x), int(y));
            nPaper += std::min({px.r, px.g, px.b}) > 0xE600;
        }
    return double(nPaper) / (double(image.m_nWidth) * image.m_nHeight);
}
} // namespace

TEST_F(CropToolXvfbTest, ABoxIsDrawnTurnedAndCroppedByItsOkPicture)
{
    ASSERT_TRUE(OpenPhoto(*TestImages::Ramp16(800, 600)));
    CSEditView& view = m_pPage->GetView();
    auto& tool = TakeTool<CCropTool>(CToolManagement::ID_CROP);
    ASSERT_EQ(&tool, view.GetObject());
    CDocumentPointer mouse(*m_pWindow, view, tool);

    ASSERT_TRUE(mouse.Drag(wxPoint(150, 100), wxPoint(650, 450)));
    ASSERT_TRUE(tool.m_bHasBox);
    // Turned by dragging outside the box, right of it, downwards.
    ASSERT_TRUE(mouse.MoveTo(wxPoint(720, 275)));
    ASSERT_EQ(CCropTool::PART_TURN, tool.m_nPart);
    ASSERT_TRUE(mouse.Drag(wxPoint(720, 275), wxPoint(720, 320)));
    EXPECT_GT(tool.m_dAngle, 0.05) << "clockwise";
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("crop-box-guides").empty());

    // The OK picture: hover, then click.
    ASSERT_FALSE(tool.m_rcOK.IsEmpty());
    const wxPoint ptOK(tool.m_rcOK.x + 12, tool.m_rcOK.y + 12);
    ASSERT_TRUE(mouse.MoveToShowPoint(ptOK));
    ASSERT_EQ(CCropTool::PART_OK, tool.m_nPart);
    ASSERT_TRUE(mouse.Click());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return view.GetObject() == nullptr; })) << "the crop ended the tool";
    const COVDoc& doc = m_pPage->GetDoc();
    EXPECT_NEAR(500, doc.m_sizeCavas.width, 3);
    EXPECT_NEAR(350, doc.m_sizeCavas.height, 3);
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("crop-result").empty());
}

TEST_F(CropToolXvfbTest, APhotographedPageIsStraightenedByDraggingTheFourCornersOntoIt)
{
    ASSERT_TRUE(OpenPhoto(*PhotographedPage()));
    CSEditView& view = m_pPage->GetView();
    auto& tool = TakeTool<CFreeCropTool>(CToolManagement::ID_FREE_CROP);
    ASSERT_EQ(&tool, view.GetObject());
    CDocumentPointer mouse(*m_pWindow, view, tool);

    // A rectangle around the page, then each of its corners onto the page's corner.
    const wxPoint rgStart[CFreeCropTool::CORNERS] = {{100, 60}, {700, 60}, {100, 560}, {700, 560}};
    ASSERT_TRUE(mouse.Drag(rgStart[0], rgStart[3]));
    ASSERT_TRUE(tool.m_bHasBox);
    for (int i = 0; i < CFreeCropTool::CORNERS; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(rgStart[i], tool.m_rgCtrlPts[i]);
        ASSERT_TRUE(mouse.MoveTo(rgStart[i]));
        ASSERT_EQ(i, tool.m_nPart) << "the pointer is over the corner";
        ASSERT_TRUE(mouse.Drag(rgStart[i], PAGE_CORNERS[i]));
    }
    // Show points and document points differ by the view's scale: a corner lands within a pixel of the page's.
    const double dSlack = std::max(1.0, 1.0 / view.GetRatio());
    for (int i = 0; i < CFreeCropTool::CORNERS; ++i)
    {
        EXPECT_NEAR(PAGE_CORNERS[i].x, tool.m_rgCtrlPts[i].x, dSlack) << i;
        EXPECT_NEAR(PAGE_CORNERS[i].y, tool.m_rgCtrlPts[i].y, dSlack) << i;
    }
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("free-crop-corners").empty());

    // The OK picture's top-left corner lies on the quadrilateral's centre.
    ASSERT_FALSE(tool.m_rcOK.IsEmpty());
    ASSERT_TRUE(mouse.MoveToShowPoint(wxPoint(tool.m_rcOK.x + tool.m_rcOK.width / 2, tool.m_rcOK.y + tool.m_rcOK.height / 2)));
    ASSERT_EQ(CFreeCropTool::PART_OK, tool.m_nPart);
    ASSERT_TRUE(mouse.Click());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return view.GetObject() == nullptr; })) << "the crop ended the tool";
    const COVDoc& doc = m_pPage->GetDoc();
    // The upright page has the mean lengths of its opposite edges: (433 + 512) / 2 x (432 + 342) / 2.
    EXPECT_NEAR(472, doc.m_sizeCavas.width, 3);
    EXPECT_NEAR(387, doc.m_sizeCavas.height, 3);
    ASSERT_EQ(1, m_pPage->GetDoc().GetLayerCount());
    // The page fills the result: only the resampled edge rows and columns may catch some of the table.
    EXPECT_GT(PaperShare(*m_pPage->GetDoc().GetCurImage()), 0.98);
    const COVHistory& history = m_pPage->GetHistory();
    ASSERT_EQ(2u, history.m_rgHeads.size());
    EXPECT_EQ(std::wstring(Str("hisfreecrop")), std::wstring(history.m_rgHeads[1].szName));
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("free-crop-result").empty());
}
