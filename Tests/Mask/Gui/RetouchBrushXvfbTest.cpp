// The retouch brushes on a matting page in the real render window on an X display, over a keyed green-screen
// composite (the working alpha the key's true alpha, the screen's green spilt on the object's edge): a free-paint
// stroke with the smart edge fills a hole in the object and re-mattes around it on the real worker behind the
// progress box; a spill stroke over the edge after a pick on the screen takes the green away; a feather stroke
// softens the alpha it crosses. Each goes through the X server and is undone and redone. The screenshots stay in the
// build tree (<build>/RenderWindow/retouch-*-xvfb.png) for a person to look at.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "Src/Mask/Document/MaskHistory.h"
#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Src/Mask/Pages/MaskToolPage.h"
#include "Tests/Common/ScreenComposite.h"
#include "Tests/Mask/Gui/RetouchXvfbStage.h"

using namespace MaskPageXvfbKit;

namespace
{
// The hole: a disc of this radius in a solid part of the object.
constexpr int HOLE_RADIUS = 10;

class RetouchBrushXvfbTest : public CRetouchXvfbStage
{
protected:
    void SetUp() override
    {
        CRetouchXvfbStage::SetUp();
        if (HasFatalFailure())
            return;
        m_screen = ScreenComposite::Make(PHOTO_WIDTH, PHOTO_HEIGHT, SEED, ScreenComposite::SCREEN::GREEN);
        ASSERT_TRUE(m_screen.pImage && m_screen.pAlpha);
        // The photo the page opens on is the composite; its working copy gets the key's alpha.
        ASSERT_TRUE(m_pPage->OpenIn(*m_pFrame, m_screen.pImage.get(), &ReturnNothing, nullptr, m_pEditPage.get()));
        CHalvicImage16& work = m_pPage->GetDoc().m_imgWork;
        for (uint32_t i = 0; i < work.m_nTotalPixel; ++i)
            work.m_pBits[i].a = m_screen.pAlpha->m_pBits[i];
        m_pPage->GetDoc().SetContentChangedFlag();
        ASSERT_TRUE(m_pPage->GetHistory().Backup(MASK_HIS_WHOLE, L"key", 0, nullptr));
    }
    // Undo gives back the state before (alpha and the spill measure), redo the state after, each within the undo
    // file's 8-bit steps.
    void UndoAndRedo(const CHalvicImage16& before, const CHalvicImage16& after)
    {
        m_pPage->Undo();
        EXPECT_LE(MaxAlphaError(before, Work()), QUANTUM) << "undo";
        EXPECT_NEAR(Spill(before), Spill(Work()), 0.002) << "undo";
        m_pPage->Redo();
        EXPECT_LE(MaxAlphaError(after, Work()), QUANTUM) << "redo";
        EXPECT_NEAR(Spill(after), Spill(Work()), 0.002) << "redo";
    }
    double Spill(const CHalvicImage16& img) const
    {
        return ScreenComposite::Spill(img, *m_screen.pAlpha, ScreenComposite::SCREEN::GREEN);
    }
    // A point whose true alpha is 65535 over the whole hole and its band; a point of pure screen.
    wxPoint SolidPoint() const
    {
        const int R = HOLE_RADIUS + 14;
        for (int y = R; y < int(PHOTO_HEIGHT) - R; y += 3)
            for (int x = R; x < int(PHOTO_WIDTH) - R; x += 3)
            {
                bool bSolid = true;
                for (int dy = -R; dy <= R && bSolid; dy += 2)
                    for (int dx = -R; dx <= R && bSolid; dx += 2)
                        bSolid = m_screen.pAlpha->Get(x + dx, y + dy) == 65535;
                if (bSolid)
                    return wxPoint(x, y);
            }
        return wxPoint(-1, -1);
    }
    wxPoint ScreenPoint() const
    {
        for (int y = 20; y < int(PHOTO_HEIGHT) - 20; y += 5)
            for (int x = 20; x < int(PHOTO_WIDTH) - 20; x += 5)
                if (m_screen.pAlpha->Get(x, y) == 0 && m_screen.pAlpha->Get(x - 3, y - 3) == 0 &&
                    m_screen.pAlpha->Get(x + 3, y + 3) == 0)
                    return wxPoint(x, y);
        return wxPoint(-1, -1);
    }
    // A zigzag over the whole photo, rows nStep apart: every edge of the object gets paint.
    static std::vector<wxPoint> Zigzag(int nStep)
    {
        std::vector<wxPoint> path;
        for (int y = nStep / 2, i = 0; y < int(PHOTO_HEIGHT); y += nStep, ++i)
        {
            path.emplace_back(i % 2 ? int(PHOTO_WIDTH) - 6 : 5, y);
            path.emplace_back(i % 2 ? 5 : int(PHOTO_WIDTH) - 6, y);
        }
        return path;
    }
    SyntheticComposite::COMPOSITE m_screen;
};

TEST_F(RetouchBrushXvfbTest, FreePaintFillsAHoleWithTheSmartEdgeSpillAndFeatherStrokesEachUndoneAndRedone)
{
    CHalvicImage8 screen;
    ASSERT_TRUE(Settle(&screen));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->IsActivatedWindow(); }));

    // ---- free paint with the smart edge over a hole
    const wxPoint hole = SolidPoint();
    ASSERT_GE(hole.x, 0) << "the composite has a solid part of its object";
    for (int dy = -HOLE_RADIUS; dy <= HOLE_RADIUS; ++dy)
        for (int dx = -HOLE_RADIUS; dx <= HOLE_RADIUS; ++dx)
            if (dx * dx + dy * dy <= HOLE_RADIUS * HOLE_RADIUS)
                Work().GetBuffer(hole.x + dx, hole.y + dy)->a = 0;
    m_pPage->GetDoc().SetContentChangedFlag();
    ASSERT_TRUE(m_pPage->GetHistory().Backup(MASK_HIS_WHOLE, L"hole", 0, nullptr));
    CMaskFreePaint& paint = Tools().GetFreePaint();
    ASSERT_TRUE(m_pPage->SelectTool(&paint));
    paint.m_bSmartEdge = true;
    SetBrush(paint, /*nSize=*/20, /*nSoftness=*/20);
    Shoot("retouch-hole-xvfb");
    const auto pHole = Snapshot();
    ASSERT_TRUE(Drag(paint, {wxPoint(hole.x - 6, hole.y - 4), wxPoint(hole.x + 6, hole.y - 4),
                             wxPoint(hole.x + 6, hole.y + 4), wxPoint(hole.x - 6, hole.y + 4)}));
    EXPECT_GE(Work().GetPixel(hole.x, hole.y).a, 60000) << "the hole is filled";
    EXPECT_GE(Work().GetPixel(hole.x + 8, hole.y + 1).a, 50000) << "and its rim re-matted";
    const auto pFilled = Snapshot();
    Shoot("retouch-freepaint-xvfb");
    UndoAndRedo(*pHole, *pFilled);
    m_pPage->Undo();
    EXPECT_LE(Work().GetPixel(hole.x, hole.y).a, QUANTUM) << "undone: the hole is back";
    m_pPage->Redo();
    EXPECT_GE(Work().GetPixel(hole.x, hole.y).a, 60000 - QUANTUM);

    // ---- spill: the hue picked on the screen, then a stroke over the object's edges
    CMaskDesatTool& spill = Tools().GetDesatTool();
    ASSERT_TRUE(m_pPage->SelectTool(&spill));
    SetBrush(spill, spill.GetMaxBrushSize(), /*nSoftness=*/0);
    const wxPoint green = ScreenPoint();
    ASSERT_GE(green.x, 0);
    ASSERT_TRUE(ClickAt(green, [&] { return spill.m_nPickState == CMaskDesatTool::STATE_PAINT; }));
    EXPECT_NEAR(21845, spill.m_nSourceHue, 3000) << "the screen's green";
    const auto pSpilt = Snapshot();
    const double dSpillBefore = Spill(*pSpilt);
    ASSERT_GT(dSpillBefore, 0.001) << "the composite carries spill";
    ASSERT_TRUE(Drag(spill, Zigzag(spill.m_Brush.m_nBrushSize * 3 / 4)));
    const auto pClean = Snapshot();
    // Only the picked hue's neighbourhood loses its colour: the object's other hues keep some green excess.
    EXPECT_LT(Spill(*pClean), dSpillBefore * 0.8) << "spill " << dSpillBefore << " -> " << Spill(*pClean);
    EXPECT_EQ(0, MaxAlphaError(*pSpilt, *pClean)) << "the spill brush leaves alpha";
    Shoot("retouch-spill-xvfb");
    UndoAndRedo(*pSpilt, *pClean);

    // ---- feather across the hole's filled rim and an edge
    CMaskFeatherTool& feather = Tools().GetFeatherTool();
    ASSERT_TRUE(m_pPage->SelectTool(&feather));
    SetBrush(feather, feather.GetMaxBrushSize(), /*nSoftness=*/0);
    const auto pSharp = Snapshot();
    ASSERT_TRUE(Drag(feather, Zigzag(feather.m_Brush.m_nBrushSize)));
    const auto pSoft = Snapshot();
    EXPECT_GT(MaxAlphaError(*pSharp, *pSoft), 1000) << "the feather moved alpha along the edges";
    Shoot("retouch-feather-xvfb");
    UndoAndRedo(*pSharp, *pSoft);
    m_pPage->SelectTool(nullptr);
}
} // namespace
