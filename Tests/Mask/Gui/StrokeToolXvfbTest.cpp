// The stroke tools on the in/out page in the real render window on an X display: drags through the X server with the
// smart keep stroke over the object and the smart drop stroke over the background put their labels in the stroke
// plane, the drop stroke's end grows the trimap on the page's segments, and the view shows the marks. The screenshot
// stays in the build tree (<build>/RenderWindow/stroke-tool-xvfb.png) for a person to look at.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Mask/Gui/MaskPageXvfbStage.h"

using namespace MaskPageXvfbKit;

namespace
{
// A run of this many pixels of one alpha on a row makes a stroke's path; the path keeps this far from its ends.
constexpr int RUN_LENGTH = 40;
constexpr int RUN_MARGIN = 6;
constexpr int PATH_STEPS = 8;

class StrokeToolXvfbTest : public CMaskPageWorkerStage<CInOutMaskPage>
{
protected:
    // A horizontal path of source points over pixels whose true alpha is nAlpha, searched from row nFromRow in
    // steps of nRowStep; empty when there is none.
    std::vector<wxPoint> PathOver(uint16_t nAlpha, int nFromRow, int nRowStep) const
    {
        const CChannel16& alpha = *m_comp.pAlpha;
        for (int y = nFromRow; y >= 20 && y < int(alpha.m_nHeight) - 20; y += nRowStep)
        {
            int nRun = 0;
            for (int x = 0; x < int(alpha.m_nWidth); ++x)
            {
                bool bRowsAgree = true;
                for (int dy = -RUN_MARGIN; dy <= RUN_MARGIN; ++dy)
                    bRowsAgree = bRowsAgree && alpha.Get(x, y + dy) == nAlpha;
                nRun = bRowsAgree ? nRun + 1 : 0;
                if (nRun == RUN_LENGTH + 2 * RUN_MARGIN)
                {
                    std::vector<wxPoint> path;
                    const int x0 = x - RUN_LENGTH - RUN_MARGIN + 1;
                    for (int i = 0; i <= PATH_STEPS; ++i)
                        path.emplace_back(x0 + RUN_LENGTH * i / PATH_STEPS, y);
                    return path;
                }
            }
        }
        return {};
    }
    // The screen point over a source pixel.
    wxPoint ScreenOf(wxPoint src)
    {
        CMaskView& view = m_pPage->GetView();
        return m_pWindow->ClientToScreen(view.ClientToTop(view.SrcToClient(src)));
    }
    // A drag along the path through the X server; waits until the tool has ended its stroke.
    bool Drag(CStrokeTool& tool, const std::vector<wxPoint>& path)
    {
        wxUIActionSimulator sim;
        const int nUpdatesBefore = m_pPage->GetHistory().GetTotalStep();
        if (!sim.MouseMove(ScreenOf(path[0])) || !CTestRenderWindow::PumpUntil([] { return true; }))
            return false;
        if (!sim.MouseDown() || !CTestRenderWindow::PumpUntil([&] { return tool.m_bPainting.load(); }))
            return false;
        for (size_t i = 1; i < path.size(); ++i)
        {
            const wxPoint pt = ScreenOf(path[i]);
            if (!sim.MouseMove(pt) ||
                !CTestRenderWindow::PumpUntil([&] { return wxGetMousePosition() == pt; }))
                return false;
            CTestRenderWindow::PumpUntil([] { return true; });
        }
        return sim.MouseUp() && CTestRenderWindow::PumpUntil([&] {
                   return !tool.m_bPainting && m_pPage->GetHistory().GetTotalStep() > nUpdatesBefore;
               });
    }
};

TEST_F(StrokeToolXvfbTest, DragsThroughTheXServerPaintAKeepAndADropStrokeThatGrowTheTrimap)
{
    ASSERT_TRUE(m_pPage->OpenIn(*m_pFrame, m_comp.pImage.get(), &ReturnNothing, nullptr, m_pEditPage.get()));
    CMaskDoc& doc = m_pPage->GetDoc();
    const std::vector<wxPoint> keepPath = PathOver(65535, 20, 1);
    const std::vector<wxPoint> dropPath = PathOver(0, 30, 1);
    ASSERT_FALSE(keepPath.empty()) << "the composite has a solid part of its object";
    ASSERT_FALSE(dropPath.empty()) << "and a clear part of its background";

    CInOutParamPage& param = m_pPage->GetParamPage();
    CStrokeTool* pKeep = param.GetStrokeTool(CInOutParamPage::TOOL_IN_STROKE);
    CStrokeTool* pDrop = param.GetStrokeTool(CInOutParamPage::TOOL_OUT_STROKE);
    ASSERT_TRUE(pKeep && pDrop);
    // The first smart stroke segments the photo behind the progress box, on the real worker.
    ASSERT_TRUE(m_pPage->SelectTool(pKeep));
    ASSERT_NE(nullptr, m_pPage->GetSegmentMap().m_pBits);
    CHalvicImage8 screen;
    ASSERT_TRUE(Settle(&screen));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->IsActivatedWindow(); }));

    ASSERT_TRUE(Drag(*pKeep, keepPath));
    const CChannel8* pStroke = doc.GetChannel(MASK_CHANNEL_STROKE);
    ASSERT_NE(nullptr, pStroke->m_pBits);
    for (const wxPoint& pt : keepPath)
        EXPECT_EQ(3, pStroke->Get(pt.x, pt.y)) << pt.x << "," << pt.y;
    EXPECT_EQ(nullptr, doc.GetChannel(MASK_CHANNEL_INSIDE)->m_pBits) << "no drop label yet: no trimap";

    ASSERT_TRUE(m_pPage->SelectTool(pDrop));
    ASSERT_TRUE(Drag(*pDrop, dropPath));
    pStroke = doc.GetChannel(MASK_CHANNEL_STROKE);
    for (const wxPoint& pt : dropPath)
        EXPECT_EQ(1, pStroke->Get(pt.x, pt.y)) << pt.x << "," << pt.y;
    EXPECT_EQ(3, pStroke->Get(keepPath[4].x, keepPath[4].y)) << "the keep stroke stays";
    EXPECT_EQ(CInOutMaskPage::STROKE_HAS_KEEP | CInOutMaskPage::STROKE_HAS_DROP, m_pPage->GetStrokeStatus());

    // The trimap grown from both strokes: object under the keep stroke, background under the drop stroke.
    const CChannel8* pInside = doc.GetChannel(MASK_CHANNEL_INSIDE);
    const CChannel8* pOuter = doc.GetChannel(MASK_CHANNEL_OUTER);
    ASSERT_NE(nullptr, pInside->m_pBits);
    ASSERT_NE(nullptr, pOuter->m_pBits);
    EXPECT_EQ(255, pInside->Get(keepPath[4].x, keepPath[4].y));
    EXPECT_EQ(0, pOuter->Get(dropPath[4].x, dropPath[4].y));
    EXPECT_TRUE(param.GetApplyButton().IsEnable());

    ASSERT_TRUE(Settle(&screen));
    EXPECT_FALSE(m_pWindow->WriteScreen("stroke-tool-xvfb").empty());
    CMaskView& view = m_pPage->GetView();
    EXPECT_GE(GreySpread(screen, view.ClientToTop(view.m_rectPicture)), 60);
    m_pPage->SelectTool(nullptr);
}
} // namespace
