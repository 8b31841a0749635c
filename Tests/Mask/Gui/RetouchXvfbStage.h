// The retouch tools on an in/out page in the real render window on an X display, shared by their window tests: the
// page with the real worker, points of the photo turned into screen points, clicks and drags through the X server
// that wait until the tool saw them, copies of the working image, and screenshots written into the build tree
// (<build>/RenderWindow/<name>.png) after the window settled. Main thread only.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "Lib/RenderWindow/Controls/Effects/FadeEffect.h"
#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Src/Mask/Pages/MaskToolPage.h"
#include "Tests/Mask/Gui/MaskPageXvfbStage.h"

namespace MaskPageXvfbKit
{
// The undo file keeps 8 bits a component: alpha comes back within one 8-bit step.
constexpr int QUANTUM = 257;

class CRetouchXvfbStage : public CMaskPageWorkerStage<CInOutMaskPage>
{
protected:
    CMaskToolPage& Tools() { return m_pPage->GetToolPage(); }
    CHalvicImage16& Work() { return m_pPage->GetDoc().m_imgWork; }
    wxPoint ScreenOf(wxPoint src)
    {
        CMaskView& view = m_pPage->GetView();
        return m_pWindow->ClientToScreen(view.ClientToTop(view.SrcToClient(src)));
    }
    // A click through the X server at a source point; waits until the tool saw it.
    bool ClickAt(wxPoint src, const std::function<bool()>& fnSeen)
    {
        wxUIActionSimulator sim;
        const wxPoint pt = ScreenOf(src);
        return sim.MouseMove(pt) && CTestRenderWindow::PumpUntil([&] { return wxGetMousePosition() == pt; }) &&
               sim.MouseClick() && CTestRenderWindow::PumpUntil(fnSeen);
    }
    // A drag along the path through the X server; waits until the stroke's undo step is written.
    bool Drag(CMaskPaintTool& tool, const std::vector<wxPoint>& path)
    {
        wxUIActionSimulator sim;
        const int nStepsBefore = m_pPage->GetHistory().GetTotalStep();
        const wxPoint pt0 = ScreenOf(path[0]);
        if (!sim.MouseMove(pt0) || !CTestRenderWindow::PumpUntil([&] { return wxGetMousePosition() == pt0; }))
            return false;
        if (!sim.MouseDown() || !CTestRenderWindow::PumpUntil([&] { return tool.m_bPainting.load(); }))
            return false;
        for (size_t i = 1; i < path.size(); ++i)
        {
            const wxPoint pt = ScreenOf(path[i]);
            if (!sim.MouseMove(pt) || !CTestRenderWindow::PumpUntil([&] { return wxGetMousePosition() == pt; }))
                return false;
            CTestRenderWindow::PumpUntil([] { return true; });
        }
        return sim.MouseUp() && CTestRenderWindow::PumpUntil([&] {
                   return !tool.m_bPainting && m_pPage->GetHistory().GetTotalStep() > nStepsBefore;
               });
    }
    // The brush at full opacity, changed as the brush dialog changes it: the render thread draws its preview.
    static void SetBrush(CMaskPaintTool& tool, int nSize, int nSoftness)
    {
        tool.ChangeBrush([&](CPaintBrush& brush) {
            brush.m_nBrushSize = nSize;
            brush.m_nSoftness = nSoftness;
            brush.m_nOpacity = 100;
        });
    }
    std::unique_ptr<CHalvicImage16> Snapshot()
    {
        auto p = std::make_unique<CHalvicImage16>();
        EXPECT_TRUE(p->DuplicateFrom(&Work()));
        return p;
    }
    static int MaxAlphaError(const CHalvicImage16& a, const CHalvicImage16& b)
    {
        int n = 0;
        for (uint32_t i = 0; i < a.m_nTotalPixel; ++i)
            n = std::max(n, std::abs(int(a.m_pBits[i].a) - int(b.m_pBits[i].a)));
        return n;
    }
    // The screen once the fade a closed dialog (the progress box) leaves behind has ended, written as pszName.
    void Shoot(const char* pszName)
    {
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] {
            const std::vector<CSprite*> rgTop = m_pWindow->GetTopSprites();
            return std::none_of(rgTop.begin(), rgTop.end(),
                                [](CSprite* p) { return dynamic_cast<CSFadeEffect*>(p) != nullptr; });
        }));
        CHalvicImage8 screen;
        ASSERT_TRUE(Settle(&screen));
        EXPECT_FALSE(m_pWindow->WriteScreen(pszName).empty());
        CMaskView& view = m_pPage->GetView();
        EXPECT_GE(GreySpread(screen, view.ClientToTop(view.m_rectPicture)), 60);
    }
};
} // namespace MaskPageXvfbKit
