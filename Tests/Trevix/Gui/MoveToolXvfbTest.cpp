// The move tool in the real window with input through the X server: a soft selection over a floating layer is cut
// onto its piece layer, dragged, and merged back when the tool is put away, as one "hisMove" step. The piece in
// flight and the merged result are photographed into the build tree.
#include <mutex>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Tools/Transform/MoveTool.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/ToolWindowStage.h"

namespace
{
constexpr uint32_t W = 800;
constexpr uint32_t H = 600;
// The floating layer: an opaque disc picture of 300 x 300 at (150, 150); the selection a soft disc over its middle.
constexpr int LAYER_X = 150, LAYER_Y = 150, LAYER_SIDE = 300;
constexpr double SELECTION_RADIUS = 90, SELECTION_EDGE = 30;
const wxPoint DRAG(230, 60);

class MoveToolXvfbTest : public CToolWindowStage
{
};
} // namespace

TEST_F(MoveToolXvfbTest, ASoftSelectionIsCutDraggedAndMergedBack)
{
    ASSERT_TRUE(OpenPhoto(*TestImages::Ramp16(W, H)));
    COVDoc& doc = m_pPage->GetDoc();
    {
        // Set up under the document's lock, as the program changes it: the render thread draws the layers.
        std::lock_guard<std::recursive_mutex> lock(doc.m_csLock);
        auto pObject = TestImages::Noise16(LAYER_SIDE, LAYER_SIDE, /*nSeed=*/5);
        ASSERT_EQ(2, doc.AddImageLayer(pObject.get(), L"object", -1));
        doc.GetLayer(1)->m_ptOffset = CPointI(LAYER_X, LAYER_Y);
        ASSERT_TRUE(doc.m_chSelection.Create(W, H));
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
            {
                const double dCover = TestImages::DiscCoverage(W, H, SELECTION_RADIUS, SELECTION_EDGE, x, y);
                doc.m_chSelection.Set(int(x), int(y), uint8_t(255 * dCover + 0.5));
            }
    }
    doc.SetContentChangedFlag();

    CSEditView& view = m_pPage->GetView();
    auto& tool = TakeTool<CMoveTool>(CToolManagement::ID_MOVE);
    ASSERT_EQ(&tool, view.GetObject());
    ASSERT_EQ(CMoveTool::MODE_CUT, tool.GetMode());
    ASSERT_EQ(3, doc.GetLayerCount()) << "the piece travels on its own layer";
    CDocumentPointer pointer(*m_pWindow, view, tool);
    const wxPoint ptCentre(int(W / 2), int(H / 2));
    ASSERT_TRUE(pointer.Drag(ptCentre, ptCentre + DRAG));
    // The view shows the page fitted, so a screen pixel is not always one document pixel.
    const wxPoint moved = tool.GetMaskOffset();
    EXPECT_NEAR(DRAG.x, moved.x, 1);
    EXPECT_NEAR(DRAG.y, moved.y, 1);
    EXPECT_EQ(255, doc.m_chSelection.Get(ptCentre.x + moved.x, ptCentre.y + moved.y)) << "the outline went along";
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("move-tool-piece").empty());

    const uint64_t nChanges = m_pPage->GetDocumentChangeCount();
    m_pPage->GetToolPage().SelectTool(nullptr);
    ASSERT_EQ(2, doc.GetLayerCount()) << "merged back on leaving";
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pPage->GetDocumentChangeCount() > nChanges; }))
        << "the view reported the merge, so the panels show it";
    ASSERT_EQ(2u, m_pPage->GetHistory().m_rgHeads.size());
    EXPECT_STREQ(Str("hisMove"), m_pPage->GetHistory().m_rgHeads.back().szName);
    const COVLayer& layer = *doc.GetLayer(1);
    auto alphaAt = [&](wxPoint ptDoc) {
        return layer.m_Bmp.GetPixelWithNull(ptDoc.x - layer.m_ptOffset.x, ptDoc.y - layer.m_ptOffset.y).a;
    };
    EXPECT_EQ(0, alphaAt(ptCentre)) << "the fully selected middle left its place";
    EXPECT_EQ(65535, alphaAt(ptCentre + moved)) << "and arrived where it was dragged";
    EXPECT_EQ(65535, alphaAt(wxPoint(LAYER_X + 5, LAYER_Y + 5))) << "the unselected corner stayed";
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("move-tool-merged").empty());
}
