// The four brush tools in the real window with input through the X server and the running algorithm worker, on a
// synthetic photo: each tool is chosen on the palette and driven by a drag (the clone brush first by its source
// click): the paint brush lays a white stripe, the clone brush copies a checker patch, the repair tool fills a dark
// blemish from the flat colour around it, and the red-eye tool takes the red out of a pupil. Each use leaves one
// step. The outline under the pointer and each result are photographed into the build tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Tools/Paint/CameraTool.h"
#include "Src/Trevix/Tools/Paint/FreePaintTool.h"
#include "Src/Trevix/Tools/Paint/RedeyeTool.h"
#include "Src/Trevix/Tools/Paint/RepairTool.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Gui/ToolWindowStage.h"

namespace
{
constexpr int W = 800;
constexpr int H = 600;
// A dark red pupil in a pale bluish eye, a flat grey patch with a dark 8 x 8 blemish, and a black-and-white checker
// patch of 8-pixel squares, over a backdrop that changes colour across the picture.
const wxPoint PUPIL_AT(250, 220);
constexpr int PUPIL_RADIUS = 10;
constexpr int EYE_RADIUS = 30;
const CPixel16 PUPIL(20000, 2000, 2000);
const CPixel16 EYE(42000, 44000, 46000);
const CRectI FLAT_PATCH(480, 180, 200, 160);
const CPixel16 FLAT(40000, 42000, 44000);
const wxPoint BLEMISH_AT(576, 256);
constexpr int BLEMISH_SIDE = 8;
const CPixel16 BLEMISH(4000, 3000, 2000);
const CRectI CHECKER(560, 430, 96, 96);
constexpr int CHECKER_SQUARE = 8;
const CPixel16 WHITE(65535, 65535, 65535);
// Longer than a closing box takes to fade out.
constexpr int FADE_MS = 800;

bool Inside(const CRectI& rc, int x, int y)
{
    return x >= rc.x && x < rc.Right() && y >= rc.y && y < rc.Bottom();
}

std::unique_ptr<CHalvicImage16> Photo()
{
    auto pPhoto = TestImages::Flat16(W, H, CPixel16());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            CPixel16 px(uint16_t(8000 + x * 50), uint16_t(12000 + y * 60), uint16_t(30000));
            const int dx = x - PUPIL_AT.x, dy = y - PUPIL_AT.y;
            if (dx * dx + dy * dy <= EYE_RADIUS * EYE_RADIUS)
                px = EYE;
            if (dx * dx + dy * dy <= PUPIL_RADIUS * PUPIL_RADIUS)
                px = PUPIL;
            if (Inside(FLAT_PATCH, x, y))
                px = FLAT;
            if (Inside(CRectI(BLEMISH_AT.x, BLEMISH_AT.y, BLEMISH_SIDE, BLEMISH_SIDE), x, y))
                px = BLEMISH;
            if (Inside(CHECKER, x, y))
                px = ((x - CHECKER.x) / CHECKER_SQUARE + (y - CHECKER.y) / CHECKER_SQUARE) % 2 ? WHITE : CPixel16(0, 0, 0);
            *pPhoto->GetBuffer(x, y) = px;
        }
    return pPhoto;
}

class BrushToolXvfbTest : public CToolWindowStage
{
protected:
    // The tool's brush as the dialog sets it (the render thread draws its footprint meanwhile).
    static void SetBrush(CPaintTool& tool, int nSize, int nSoftness, int nOpacity)
    {
        tool.ChangeBrush([&](CPaintBrush& brush) {
            brush.m_nBrushSize = nSize;
            brush.m_nSoftness = nSoftness;
            brush.m_nOpacity = nOpacity;
        });
    }
    // The view recomposed from the document as it is now, and a photograph once the progress box has faded out.
    void Photograph(const char* pszName)
    {
        m_pPage->GetView().UpdateView();
        const wxLongLong nUntil = wxGetLocalTimeMillis() + FADE_MS;
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return wxGetLocalTimeMillis() > nUntil; }));
        ASSERT_TRUE(ShowEditFrame(*m_pWindow, m_pPage->GetView()));
        EXPECT_FALSE(m_pWindow->WriteScreen(pszName).empty()) << pszName;
    }
    const CHalvicImage16& Picture() { return m_pPage->GetDoc().GetLayer(0)->m_Bmp; }
    size_t Steps() { return m_pPage->GetHistory().m_rgHeads.size(); }
    void Leave() { m_pPage->GetToolPage().SelectTool(nullptr); }
};
} // namespace

TEST_F(BrushToolXvfbTest, EachBrushToolChosenOnThePaletteWorksOnAPhotoByDrag)
{
    ASSERT_TRUE(OpenPhoto(*Photo()));
    ASSERT_TRUE(StartWorker());
    CSEditView& view = m_pPage->GetView();
    ASSERT_TRUE(ShowEditFrame(*m_pWindow, view));

    // The paint brush: a white stripe across the backdrop.
    {
        SCOPED_TRACE("paint brush");
        auto* pTool = ChooseOnPalette<CFreePaintTool>(CToolManagement::ID_FREE_PAINT);
        ASSERT_TRUE(pTool);
        SetBrush(*pTool, 24, 30, 100);
        pTool->m_Color = WHITE;
        CDocumentPointer pointer(*m_pWindow, view, *pTool);
        ASSERT_TRUE(pointer.Drag(wxPoint(80, 420), wxPoint(360, 470)));
        EXPECT_EQ(CPixel16(65535, 65535, 65535, 65535), Picture().GetPixel(220, 445)) << "the stripe's middle";
        EXPECT_EQ(CPixel16(uint16_t(8000 + 220 * 50), uint16_t(12000 + 400 * 60), 30000),
                  Picture().GetPixel(220, 400))
            << "beside the stripe";
        ASSERT_TRUE(pointer.MoveTo(wxPoint(200, 520)));
        Photograph("brush-free-paint-outline");
        Leave();
        EXPECT_EQ(2u, Steps());
    }

    // The clone brush: the source on the checker, then a drag over the backdrop copies it.
    {
        SCOPED_TRACE("clone brush");
        auto* pTool = ChooseOnPalette<CCameraTool>(CToolManagement::ID_CAMERA);
        ASSERT_TRUE(pTool);
        SetBrush(*pTool, 30, 0, 100);
        CDocumentPointer pointer(*m_pWindow, view, *pTool);
        const wxPoint source(CHECKER.x + 20, CHECKER.y + 20);
        ASSERT_TRUE(pointer.MoveTo(source));
        ASSERT_TRUE(pointer.Click());
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pTool->m_ptSource == source; }));
        ASSERT_TRUE(pointer.MoveTo(wxPoint(420, 520)));
        Photograph("brush-clone-source");
        const wxPoint dest(380, 500);
        ASSERT_TRUE(pointer.Drag(dest, dest + wxPoint(40, 20)));
        EXPECT_EQ(source - dest, pTool->m_ptOffset);
        EXPECT_EQ(Picture().GetPixel(source.x, source.y), Picture().GetPixel(dest.x, dest.y));
        EXPECT_EQ(Picture().GetPixel(source.x + 30, source.y + 10), Picture().GetPixel(dest.x + 30, dest.y + 10));
        Photograph("brush-clone");
        Leave();
        EXPECT_EQ(3u, Steps());
    }

    // The repair tool: a drag over the blemish, filled on the worker behind the progress box.
    {
        SCOPED_TRACE("repair");
        auto* pTool = ChooseOnPalette<CRepairTool>(CToolManagement::ID_REPAIR);
        ASSERT_TRUE(pTool);
        SetBrush(*pTool, 16, 20, 100);
        CDocumentPointer pointer(*m_pWindow, view, *pTool);
        const wxPoint centre = BLEMISH_AT + wxPoint(BLEMISH_SIDE / 2, BLEMISH_SIDE / 2);
        ASSERT_TRUE(pointer.Drag(centre - wxPoint(2, 0), centre + wxPoint(2, 0)));
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return Steps() == 4u && !m_pWorker->IsBusy(); }));
        for (int y = 0; y < BLEMISH_SIDE; ++y)
            for (int x = 0; x < BLEMISH_SIDE; ++x)
            {
                const CPixel16 px = Picture().GetPixel(BLEMISH_AT.x + x, BLEMISH_AT.y + y);
                ASSERT_NEAR(FLAT.r, px.r, 1500) << x << "," << y;
                ASSERT_NEAR(FLAT.b, px.b, 1500) << x << "," << y;
            }
        Photograph("brush-repair");
        Leave();
        EXPECT_EQ(4u, Steps());
    }

    // The red-eye tool: a click a little larger than the pupil.
    {
        SCOPED_TRACE("red-eye");
        auto* pTool = ChooseOnPalette<CRedeyeTool>(CToolManagement::ID_REDEYE);
        ASSERT_TRUE(pTool);
        SetBrush(*pTool, 2 * PUPIL_RADIUS + 6, 0, 100);
        CDocumentPointer pointer(*m_pWindow, view, *pTool);
        ASSERT_TRUE(pointer.Drag(PUPIL_AT, PUPIL_AT + wxPoint(1, 0)));
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return Steps() == 5u && !m_pWorker->IsBusy(); }));
        EXPECT_LT(Picture().GetPixel(PUPIL_AT.x, PUPIL_AT.y).r, 6000) << "the red pulled down";
        EXPECT_EQ(EYE, Picture().GetPixel(PUPIL_AT.x + EYE_RADIUS - 2, PUPIL_AT.y)) << "beyond the brush";
        Photograph("brush-redeye");
        Leave();
        EXPECT_EQ(5u, Steps());
    }
    const std::vector<HIS_HEAD>& rgHeads = m_pPage->GetHistory().m_rgHeads;
    EXPECT_STREQ(Str("hisFreePaint"), rgHeads[1].szName);
    EXPECT_STREQ(Str("hisCamera"), rgHeads[2].szName);
    EXPECT_STREQ(Str("hismarterase"), rgHeads[3].szName);
    EXPECT_STREQ(Str("hisRedeye"), rgHeads[4].szName);
}
