// The modify-selection tool and the re-matte brush on an in/out page in the real render window on an X display, over
// an extraction of a synthetic composite (the true alpha, with a patch of backdrop left opaque and the fine strands
// of one region grown fat, as an extraction that missed them would leave them): an outline clicked through the X
// server around the patch lowers it, the band solve running on the real worker behind the progress box; two backdrop
// colours picked by clicks and a re-matte stroke dragged over the strand region bring its alpha closer to the true
// alpha. Each is undone and redone. The screenshots stay in the build tree (<build>/RenderWindow/*-xvfb.png) for a
// person to look at.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "Src/Algorithm/Matting/PixelMask/PixelDistance.h"
#include "Src/Mask/Document/MaskHistory.h"
#include "Src/Mask/Tools/MaskReMatte.h"
#include "Src/Mask/Tools/ModifySelectTool.h"
#include "Tests/Mask/Gui/RetouchXvfbStage.h"

using namespace MaskPageXvfbKit;

namespace
{
// The opaque patch of backdrop, and the margin of pure backdrop around it.
constexpr int PATCH_W = 60, PATCH_H = 50, PATCH_MARGIN = 16;
// The strand region, and how far the extraction grew its strands.
constexpr int STRANDS_W = 90, STRANDS_H = 60, GROWN_BY = 2;

class RetouchOutlineXvfbTest : public CRetouchXvfbStage
{
protected:
    void SetUp() override
    {
        CRetouchXvfbStage::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_pPage->OpenIn(*m_pFrame, m_comp.pImage.get(), &ReturnNothing, nullptr, m_pEditPage.get()));
        m_patch = FindPatch();
        ASSERT_GE(m_patch.x, 0) << "the composite has a patch of pure backdrop";
        m_strands = FindStrands();
        ASSERT_GE(m_strands.x, 0) << "the composite has a region of strands";
        // The extraction: the true alpha, the patch opaque, the strands grown fat.
        const CChannel16& truth = *m_comp.pAlpha;
        for (int y = 0; y < int(PHOTO_HEIGHT); ++y)
            for (int x = 0; x < int(PHOTO_WIDTH); ++x)
            {
                uint16_t a = truth.Get(x, y);
                if (Inside(m_patch, x, y))
                    a = 65535;
                else if (Inside(m_strands, x, y) && NearStrand(x, y))
                    a = 65535;
                Work().GetBuffer(x, y)->a = a;
            }
        m_pPage->GetDoc().SetContentChangedFlag();
        ASSERT_TRUE(m_pPage->GetHistory().Backup(MASK_HIS_WHOLE, L"extraction", 0, nullptr));
    }
    static bool Inside(const CRectI& rc, int x, int y)
    {
        return x >= rc.x && y >= rc.y && x < rc.Right() && y < rc.Bottom();
    }
    bool NearStrand(int x, int y) const
    {
        for (int dy = -GROWN_BY; dy <= GROWN_BY; ++dy)
            for (int dx = -GROWN_BY; dx <= GROWN_BY; ++dx)
                if (x + dx >= 0 && y + dy >= 0 && x + dx < int(PHOTO_WIDTH) && y + dy < int(PHOTO_HEIGHT) &&
                    m_comp.pAlpha->Get(x + dx, y + dy) > 0)
                    return true;
        return false;
    }
    // A patch whose surroundings, margin included, are pure backdrop.
    CRectI FindPatch() const
    {
        for (int y = PATCH_MARGIN; y + PATCH_H + PATCH_MARGIN < int(PHOTO_HEIGHT); y += 6)
            for (int x = PATCH_MARGIN; x + PATCH_W + PATCH_MARGIN < int(PHOTO_WIDTH); x += 6)
            {
                bool bClear = true;
                for (int v = y - PATCH_MARGIN; v < y + PATCH_H + PATCH_MARGIN && bClear; ++v)
                    for (int u = x - PATCH_MARGIN; u < x + PATCH_W + PATCH_MARGIN && bClear; ++u)
                        bClear = m_comp.pAlpha->Get(u, v) == 0;
                if (bClear)
                    return CRectI(x, y, PATCH_W, PATCH_H);
            }
        return CRectI(-1, -1, 0, 0);
    }
    // The region with the most partly covered pixels and hardly any solid ones (strands, no disc), apart from the
    // patch.
    CRectI FindStrands() const
    {
        CRectI best(-1, -1, 0, 0);
        int nBest = 0;
        for (int y = 10; y + STRANDS_H + 10 < int(PHOTO_HEIGHT); y += 10)
            for (int x = 10; x + STRANDS_W + 10 < int(PHOTO_WIDTH); x += 10)
            {
                const CRectI rc(x, y, STRANDS_W, STRANDS_H);
                if (x < m_patch.Right() + 20 && m_patch.x < rc.Right() + 20 && y < m_patch.Bottom() + 20 &&
                    m_patch.y < rc.Bottom() + 20)
                    continue;
                int nPartial = 0, nSolid = 0;
                for (int v = y; v < rc.Bottom(); ++v)
                    for (int u = x; u < rc.Right(); ++u)
                    {
                        const uint16_t a = m_comp.pAlpha->Get(u, v);
                        nPartial += a > 0 && a < 65535;
                        nSolid += a == 65535;
                    }
                if (nSolid * 20 < STRANDS_W * STRANDS_H && nPartial > nBest)
                {
                    nBest = nPartial;
                    best = rc;
                }
            }
        return best;
    }
    // Sum of |alpha - true alpha| over a region, on 0..1.
    double SAD(const CHalvicImage16& img, const CRectI& rc) const
    {
        double d = 0;
        for (int y = rc.y; y < rc.Bottom(); ++y)
            for (int x = rc.x; x < rc.Right(); ++x)
                d += std::abs(int(img.GetPixel(x, y).a) - int(m_comp.pAlpha->Get(x, y))) / 65535.0;
        return d;
    }
    double MeanAlpha(const CHalvicImage16& img, const CRectI& rc) const
    {
        double d = 0;
        for (int y = rc.y; y < rc.Bottom(); ++y)
            for (int x = rc.x; x < rc.Right(); ++x)
                d += img.GetPixel(x, y).a;
        return d / (rc.width * rc.height);
    }
    void UndoAndRedo(const CHalvicImage16& before, const CHalvicImage16& after)
    {
        m_pPage->Undo();
        EXPECT_LE(MaxAlphaError(before, Work()), QUANTUM) << "undo";
        m_pPage->Redo();
        EXPECT_LE(MaxAlphaError(after, Work()), QUANTUM) << "redo";
    }
    // A click through the X server on an item of a tool's option bar; waits until fnSeen.
    bool ClickBarItem(CPanelSprite& bar, uint32_t nItem, const std::function<bool()>& fnSeen)
    {
        const auto pItem = bar.GetItem(nItem);
        if (!pItem)
            return false;
        const wxPoint pt = m_pWindow->ClientToScreen(bar.ClientToTop(
            wxPoint(pItem->rect.x + pItem->rect.width / 2, pItem->rect.y + pItem->rect.height / 2)));
        wxUIActionSimulator sim;
        return sim.MouseMove(pt) && CTestRenderWindow::PumpUntil([&] { return wxGetMousePosition() == pt; }) &&
               sim.MouseClick() && CTestRenderWindow::PumpUntil(fnSeen);
    }

    CRectI m_patch, m_strands;
};

TEST_F(RetouchOutlineXvfbTest, AnOutlineLowersAnOpaquePatchOfBackdrop)
{
    CHalvicImage8 screen;
    ASSERT_TRUE(Settle(&screen));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->IsActivatedWindow(); }));
    CModifySelectTool& tool = Tools().GetModifySelectTool();
    ASSERT_TRUE(m_pPage->SelectTool(&tool));
    ASSERT_TRUE(tool.m_bSmartEdge);
    Shoot("outline-patch-xvfb");
    const auto pBefore = Snapshot();
    const int nSteps = m_pPage->GetHistory().GetTotalStep();
    // The outline a few pixels outside the patch's corners, then a click on its first vertex.
    const int m = 3;
    const wxPoint rgCorners[] = {{m_patch.x - m, m_patch.y - m},
                                 {m_patch.Right() + m, m_patch.y - m},
                                 {m_patch.Right() + m, m_patch.Bottom() + m},
                                 {m_patch.x - m, m_patch.Bottom() + m}};
    for (size_t i = 0; i < std::size(rgCorners); ++i)
        ASSERT_TRUE(ClickAt(rgCorners[i], [&] { return tool.GetOutline().GetVertices().size() == i + 1; }));
    ASSERT_TRUE(ClickAt(rgCorners[0], [&] { return m_pPage->GetHistory().GetTotalStep() > nSteps; }));
    EXPECT_FALSE(tool.m_bSelecting);
    EXPECT_EQ(65535, MeanAlpha(*pBefore, m_patch));
    EXPECT_LT(MeanAlpha(Work(), m_patch), 1000) << "the patch is lowered";
    EXPECT_LT(SAD(Work(), m_patch), SAD(*pBefore, m_patch) * 0.02);
    const auto pAfter = Snapshot();
    Shoot("outline-lowered-xvfb");
    UndoAndRedo(*pBefore, *pAfter);
    m_pPage->SelectTool(nullptr);
}

TEST_F(RetouchOutlineXvfbTest, AReMatteStrokeWithTwoPickedBackdropColoursBringsTheStrandsCloserToTheTruth)
{
    CHalvicImage8 screen;
    ASSERT_TRUE(Settle(&screen));
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pWindow->IsActivatedWindow(); }));
    // Two backdrop pixels of the region, as far apart in colour as the region offers (and never too close to pick).
    const CHalvicImage16& photo = *m_comp.pImage;
    std::vector<wxPoint> rgBack;
    for (int y = m_strands.y + 2; y < m_strands.Bottom() - 2; y += 2)
        for (int x = m_strands.x + 2; x < m_strands.Right() - 2; x += 2)
            if (!NearStrand(x, y) && !NearStrand(x + 1, y + 1))
                rgBack.emplace_back(x, y);
    ASSERT_GE(rgBack.size(), 2u);
    wxPoint a = rgBack.front(), b = rgBack.front();
    double dFar = 0;
    for (const wxPoint& p : rgBack)
        for (const wxPoint& q : {rgBack.front(), rgBack.back(), rgBack[rgBack.size() / 2]})
        {
            const double d = PixelDistance(photo.GetPixel(p.x, p.y), photo.GetPixel(q.x, q.y));
            if (d > dFar)
            {
                dFar = d;
                a = p;
                b = q;
            }
        }
    ASSERT_GE(dFar, 4.0);

    CMaskReMatte& tool = Tools().GetReMatte();
    ASSERT_TRUE(m_pPage->SelectTool(&tool));
    ASSERT_EQ(CMaskReMatte::MODE_PICK_BACK, tool.m_nMatteMode);
    Shoot("rematte-picking-xvfb");
    ASSERT_TRUE(ClickAt(a, [&] { return tool.m_rgBackColors.size() == 1; }));
    ASSERT_TRUE(ClickAt(b, [&] { return tool.m_rgBackColors.size() == 2; }));
    ASSERT_TRUE(ClickBarItem(tool.m_Panel, CMaskReMatte::ITEM_REMATTE,
                             [&] { return tool.m_nMatteMode == CMaskReMatte::MODE_BRUSH; }));
    SetBrush(tool, /*nSize=*/30, /*nSoftness=*/10);
    Shoot("rematte-strands-xvfb");
    const auto pBefore = Snapshot();
    std::vector<wxPoint> path;
    for (int y = m_strands.y + 8, i = 0; y < m_strands.Bottom(); y += 15, ++i)
    {
        path.emplace_back(i % 2 ? m_strands.Right() - 8 : m_strands.x + 8, y);
        path.emplace_back(i % 2 ? m_strands.x + 8 : m_strands.Right() - 8, y);
    }
    ASSERT_TRUE(Drag(tool, path));
    const auto pAfter = Snapshot();
    const double dBefore = SAD(*pBefore, m_strands), dAfter = SAD(*pAfter, m_strands);
    EXPECT_LT(dAfter, dBefore * 0.8) << "strand region SAD " << dBefore << " -> " << dAfter;
    Shoot("rematte-done-xvfb");
    UndoAndRedo(*pBefore, *pAfter);
    m_pPage->SelectTool(nullptr);
}
} // namespace
