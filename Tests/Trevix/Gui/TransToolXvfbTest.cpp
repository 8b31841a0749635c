// The free transform tool in the real window with input through the X server: a floating layer is scaled by a
// corner, turned from outside its frame and distorted by one corner in the free mode, each drag previewed in the
// layer, then confirmed behind the progress box on a running algorithm worker as one "histrans" step. The preview and
// the result are photographed into the build tree.
#include <mutex>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Tools/Transform/TransTool.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/ToolWindowStage.h"

namespace
{
constexpr uint32_t W = 800;
constexpr uint32_t H = 600;
constexpr int LAYER_X = 200, LAYER_Y = 150, LAYER_W = 300, LAYER_H = 200;

class TransToolXvfbTest : public CToolWindowStage
{
};
} // namespace

TEST_F(TransToolXvfbTest, AFloatingLayerIsScaledTurnedDistortedAndConfirmed)
{
    ASSERT_TRUE(OpenPhoto(*TestImages::Ramp16(W, H)));
    ASSERT_TRUE(StartWorker());
    COVDoc& doc = m_pPage->GetDoc();
    {
        // Set up under the document's lock, as the program changes it: the render thread draws the layers.
        std::lock_guard<std::recursive_mutex> lock(doc.m_csLock);
        auto pObject = TestImages::Checker16(LAYER_W, LAYER_H, 25, CPixel16(60000, 20000, 5000, 65535),
                                             CPixel16(5000, 30000, 60000, 65535));
        ASSERT_EQ(2, doc.AddImageLayer(pObject.get(), L"object", -1));
        doc.GetLayer(1)->m_ptOffset = CPointI(LAYER_X, LAYER_Y);
        doc.SetCurLayer(1);
    }
    doc.SetContentChangedFlag();

    CSEditView& view = m_pPage->GetView();
    auto& tool = TakeTool<CTransTool>(CToolManagement::ID_TRANS);
    ASSERT_EQ(&tool, view.GetObject());
    CDocumentPointer pointer(*m_pWindow, view, tool);
    const COVLayer& layer = *doc.GetLayer(1);

    // Scaled by the bottom-right corner.
    ASSERT_TRUE(pointer.Drag(wxPoint(LAYER_X + LAYER_W, LAYER_Y + LAYER_H), wxPoint(LAYER_X + LAYER_W + 90,
                                                                                    LAYER_Y + LAYER_H + 60)));
    EXPECT_TRUE(tool.IsAdjusted());
    EXPECT_GT(int(layer.m_Bmp.m_nWidth), LAYER_W + 40) << "the preview follows the frame";
    // Turned by a drag outside the frame.
    const double dAngle = tool.m_dAngle;
    ASSERT_TRUE(pointer.Drag(wxPoint(700, 120), wxPoint(740, 220)));
    EXPECT_NE(dAngle, tool.m_dAngle);
    // Distorted: one corner on its own in the free mode.
    view.PostMessage(MSG_PANEL_CLICKED, CTransTool::ITEM_FREE, 0, &tool.m_Panel);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return tool.m_bFreeCorners; }));
    const wxPoint c0 = tool.m_rgCtrlPts[0];
    ASSERT_TRUE(pointer.Drag(c0, c0 + wxPoint(40, 30)));
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("trans-tool-preview").empty());

    const CPointI ptPreview = layer.m_ptOffset;
    const size_t nTopSprites = m_pWindow->GetTopSprites().size();
    EXPECT_TRUE(tool.Crop()) << "the final run behind the progress box";
    EXPECT_EQ(ptPreview.x, layer.m_ptOffset.x) << "the result lies where the preview did";
    EXPECT_EQ(ptPreview.y, layer.m_ptOffset.y);
    ASSERT_EQ(2u, m_pPage->GetHistory().m_rgHeads.size());
    EXPECT_STREQ(Str("histrans"), m_pPage->GetHistory().m_rgHeads.back().szName);
    m_pPage->GetToolPage().SelectTool(nullptr);
    // The closed progress box's fade ends first, so the screen shows the result alone.
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->GetTopSprites().size() == nTopSprites; }));
    doc.SetContentChangedFlag();
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));
    EXPECT_FALSE(m_pWindow->WriteScreen("trans-tool-result").empty());
}
