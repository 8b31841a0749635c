// A fake editor tool that writes down every call the edit view and the palette make, in order ("down L 100,60",
// "move held 100,60>105,63", "char 27 key", "char 97 typed", "msg 10077"), and answers each event with m_bTake.
// It can carry a property panel (m_pPanel) for the view to show. Header-only: only test executables that link the
// shell include it.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <wx/sharedptr.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Trevix/Tools/Tool.h"

class CRecordingEditTool : public CTool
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
    bool OnMouseMove(wxMouseEvent&, bool bLeftDown, wxPoint ptLast, wxPoint pt) override
    {
        return Log("move " + std::string(bLeftDown ? "held " : "") + Point(ptLast) + ">" + Point(pt));
    }
    bool OnKeyStateChanged(wxKeyEvent& evt) override { return Log("state " + std::to_string(evt.GetKeyCode())); }
    bool OnChar(unsigned short nCode, bool bKeyDown, wxKeyEvent&) override
    {
        return Log("char " + std::to_string(nCode) + (bKeyDown ? " key" : " typed"));
    }
    bool InDisable() override { return m_bDisable; }
    void OnLossCapture() override { Log("loss"); }
    unsigned int GetToolType() override { return m_nToolType; }
    bool OnEnterTool() override
    {
        Log("enter");
        return m_bEnter;
    }
    void OnLeaveTool() override { Log("leave"); }
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override
    {
        Log("msg " + std::to_string(pMes->nMessage) + "(" + std::to_string(pMes->wParam) + ")");
    }
    void OnRender(CHalvicImage8*, unsigned int) override { ++m_nRenders; }

    // The calls since the last Clear, joined with " | ".
    std::string Calls() const
    {
        std::string sz;
        for (const std::string& c : m_rgCalls)
            sz += (sz.empty() ? "" : " | ") + c;
        return sz;
    }
    void Clear() { m_rgCalls.clear(); }

    bool m_bTake = true;                    // what the event handlers answer
    bool m_bEnter = true;                   // what OnEnterTool answers
    unsigned int m_nToolType = TYPE_TOOL;   // what GetToolType answers
    std::atomic<int> m_nRenders{0};         // OnRender calls (render thread)
    std::vector<std::string> m_rgCalls;

private:
    bool Log(const std::string& sz)
    {
        m_rgCalls.push_back(sz);
        return m_bTake;
    }
};
