// The mask view on the sprite harness, shared by the view, tool and input tests: a document of a generated photo,
// the view as a top-level sprite filling the window, a page whose in/out switches and run state the test sets, a
// tool that records every call the view makes, and the fade clock and the auto-scroll pause under the test's hand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Mask/Document/MaskDoc.h"
#include "Src/Mask/Tools/MaskTool.h"
#include "Src/Mask/View/MaskView.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Support/SpriteHarness.h"

// A matting page as the view sees it.
class CFakeMaskPage : public IMaskViewPage
{
public:
    bool GetInOutSwitches(MASK_VIEW_SWITCHES* pSwitches) override
    {
        if (!m_bInOut)
            return false;
        *pSwitches = m_switches;
        return true;
    }
    bool IsRunBusy() override { return m_bBusy; }

    bool m_bInOut = false;
    MASK_VIEW_SWITCHES m_switches;
    bool m_bBusy = false;
};

// A tool that writes down every call in order ("down L 100,60") and answers with m_bTake.
class CRecordingTool : public CMaskSelectTool
{
public:
    static std::string Point(wxPoint pt) { return std::to_string(pt.x) + "," + std::to_string(pt.y); }

    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent&) override
    {
        return Log(std::string("down ") + (bLeft ? "L " : "R ") + Point(pt));
    }
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent&) override
    {
        return Log(std::string("up ") + (bLeft ? "L " : "R ") + Point(pt));
    }
    bool OnDbClick(bool bLeft, wxPoint pt, wxMouseEvent&) override
    {
        return Log(std::string("dbl ") + (bLeft ? "L " : "R ") + Point(pt));
    }
    bool OnMouseMove(wxMouseEvent&, bool bButtonDown, wxPoint ptLast, wxPoint pt) override
    {
        if (!m_bLogMoves)
            return m_bTake;
        return Log("move " + std::string(bButtonDown ? "held " : "") + Point(ptLast) + ">" + Point(pt));
    }
    bool OnKeyStateChanged(wxKeyEvent& evt) override { return Log("state " + std::to_string(evt.GetKeyCode())); }
    bool OnChar(unsigned short nCode) override { return Log("char " + std::to_string(nCode)); }
    bool OnEnterTool() override
    {
        Log("enter");
        return CMaskSelectTool::OnEnterTool();
    }
    void OnLeaveTool() override
    {
        Log("leave");
        CMaskSelectTool::OnLeaveTool();
    }
    void OnLossCapture() override { Log("loss"); }
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override { Log("msg " + std::to_string(pMes->nMessage)); }
    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override
    {
        ++m_nRenders;
        if (m_rgLine.size() >= 2)
            DrawContrastLine(pCanvas, m_rgLine.data(), m_rgLine.size(), /*bClosed=*/false);
    }

    std::string Calls() const
    {
        std::string sz;
        for (const std::string& s : m_rgCalls)
            sz += (sz.empty() ? "" : " | ") + s;
        return sz;
    }
    void Clear() { m_rgCalls.clear(); }

    bool m_bTake = true;
    bool m_bLogMoves = true;
    int m_nRenders = 0;
    std::vector<wxPoint> m_rgLine; // drawn by OnRender when set
    std::vector<std::string> m_rgCalls;

private:
    bool Log(const std::string& sz)
    {
        m_rgCalls.push_back(sz);
        return m_bTake;
    }
};

class MaskViewFixture : public ::testing::Test
{
protected:
    static constexpr int VIEW_WIDTH = 600;
    static constexpr int VIEW_HEIGHT = 480;
    static constexpr unsigned int VIEW_ID = 3;
    // The display area of a 600 x 480 view.
    static constexpr int SHOW_X = 0;
    static constexpr int SHOW_Y = 40;
    static constexpr int SHOW_WIDTH = 580;
    static constexpr int SHOW_HEIGHT = 420;

    MaskViewFixture() : m_h(800, 600) {}

    // A photo of nWidth x nHeight (a colour ramp, opaque unless bTransparent cuts a soft disc out of it).
    void SetUpView(uint32_t nWidth = 400, uint32_t nHeight = 300, bool bTransparent = false)
    {
        ASSERT_TRUE(m_h.IsReady());
        std::unique_ptr<CHalvicImage16> pPhoto = TestImages::Ramp16(nWidth, nHeight);
        ASSERT_TRUE(pPhoto);
        if (bTransparent)
        {
            for (uint32_t y = 0; y < nHeight; ++y)
                for (uint32_t x = 0; x < nWidth; ++x)
                {
                    const double d = TestImages::DiscCoverage(nWidth, nHeight, nHeight / 3.0, 8.0, x, y);
                    pPhoto->GetBuffer(static_cast<int>(x), static_cast<int>(y))->a = static_cast<uint16_t>(d * 65535);
                }
        }
        ASSERT_TRUE(m_doc.Create(pPhoto.get()));
        m_view.SetInterface(&m_doc, nullptr);
        m_view.SetPageSeam(&m_page);
        m_view.SetClock([this] { return m_nClock; });
        m_view.SetPause([this](int nMs) { m_rgPauses.push_back(nMs); });
        ASSERT_TRUE(m_view.Create(nullptr, &m_h, VIEW_ID, wxRect(0, 0, VIEW_WIDTH, VIEW_HEIGHT), 10));
        m_h.AddTopSprite(&m_view);
        m_view.MoveSprite(0, 0, VIEW_WIDTH, VIEW_HEIGHT);
        m_tool.m_pDoc = &m_doc;
        m_tool.m_pView = &m_view;
    }
    // The ratio and the shown part's top-left corner, as the zoom roads set them.
    void ShowAt(double dRatio, wxPoint topLeft = wxPoint(0, 0))
    {
        m_view.m_dRatio = dRatio;
        m_view.CaculateRect(topLeft);
    }
    // The tool installed as the page installs it.
    void InstallTool()
    {
        m_view.SelectTool(&m_tool);
        m_tool.OnEnterTool();
        m_tool.Clear();
    }
    // Delivers the posted messages and draws one frame, then forgets what was posted.
    void Settle()
    {
        m_h.Pump();
        m_h.RenderFrame();
        m_h.ClearMessages();
    }
    // A view point to the display-area point a tool gets.
    static wxPoint Area(wxPoint pt) { return wxPoint(pt.x - SHOW_X, pt.y - SHOW_Y); }

    CSpriteHarness m_h;
    CMaskDoc m_doc;
    CFakeMaskPage m_page;
    CRecordingTool m_tool;
    int64_t m_nClock = 1000000;
    std::vector<int> m_rgPauses;
    CMaskView m_view; // last: it goes first, while the tool and the document it points to still exist
};
