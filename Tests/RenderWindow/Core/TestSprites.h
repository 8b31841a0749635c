// Small sprites for the engine's tests: a plain sprite that paints one colour (or a seeded noise picture) when
// asked to redraw, and a message sprite that records every handler call. A core with the blend tables built and a
// fixed clock completes the fixture.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"
#include "Lib/RenderWindow/Core/PopupSprite.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"

namespace TestSprites
{
// A plain sprite that fills its canvas with m_px whenever it must redraw (or with seeded noise when m_nSeed is not
// 0), and counts its renders and destructions.
class CSolidSprite : public CSprite
{
public:
    explicit CSolidSprite(CPixel8 px = CPixel8(255, 0, 0, 255), int* pDestroyed = nullptr)
        : m_px(px), m_pDestroyed(pDestroyed)
    {
    }
    ~CSolidSprite() override
    {
        if (m_pDestroyed)
            ++*m_pDestroyed;
    }
    bool RenderBaseLayer(unsigned int /*now*/) override
    {
        ++m_nRenders;
        if (!m_bRedraw || !m_bmpCavas.m_pBits)
            return false;
        std::mt19937 rng(m_nSeed);
        for (uint32_t i = 0; i < m_bmpCavas.m_nTotalPixel; i++)
        {
            if (m_nSeed == 0)
            {
                m_bmpCavas.m_pBits[i] = m_px;
                continue;
            }
            const uint32_t v = rng();
            m_bmpCavas.m_pBits[i] = CPixel8(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, (v >> 24) & 0xff);
        }
        return true;
    }
    bool InValidRectangle(wxRect /*rect*/) override { return m_bOwnPixels; }

    CPixel8 m_px;
    uint32_t m_nSeed = 0;
    bool m_bOwnPixels = true;
    std::atomic<int> m_nRenders{0};
    int* m_pDestroyed;
};

// A message sprite (or popup) that writes every handler call into a shared log as "<name>:<what>@x,y" (points in
// its own client coordinates).
template <class Base>
class TLogSprite : public Base
{
public:
    TLogSprite(std::string szName, std::vector<std::string>* pLog, bool bAcceptFocus = false)
        : m_szName(std::move(szName)), m_pLog(pLog), m_bAcceptFocus(bAcceptFocus)
    {
    }
    void Note(const std::string& szWhat, wxPoint pt)
    {
        if (m_pLog)
            m_pLog->push_back(m_szName + ":" + szWhat + "@" + std::to_string(pt.x) + "," + std::to_string(pt.y));
    }
    void Note(const std::string& szWhat)
    {
        if (m_pLog)
            m_pLog->push_back(m_szName + ":" + szWhat);
    }
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override
    {
        Note("ldown", pt);
        Base::OnLButtonDown(pt, evt);
    }
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override
    {
        Note("lup", pt);
        Base::OnLButtonUp(pt, evt);
    }
    void OnRButtonDown(wxPoint pt, wxMouseEvent& evt) override
    {
        Note("rdown", pt);
        Base::OnRButtonDown(pt, evt);
    }
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override
    {
        Note("move", pt);
        Base::OnMouseMove(pt, evt);
    }
    void OnMouseWheel(wxPoint pt, short delta) override
    {
        Note("wheel" + std::to_string(delta), pt);
        Base::OnMouseWheel(pt, delta);
    }
    void OnHorizontalWheel(wxPoint pt, short delta) override
    {
        Note("hwheel" + std::to_string(delta), pt);
        Base::OnHorizontalWheel(pt, delta);
    }
    void OnTrackZoom(wxPoint pt, double factor) override
    {
        m_rgZoom.push_back(factor);
        Note("zoom", pt);
    }
    void OnKeyDown(wxKeyEvent& evt) override { Note("keydown" + std::to_string(evt.GetKeyCode())); }
    void OnKeyUp(wxKeyEvent& evt) override { Note("keyup" + std::to_string(evt.GetKeyCode())); }
    void OnChar(wxKeyEvent& evt) override { Note("char" + std::to_string(evt.GetKeyCode())); }
    void OnLossMouseCapture() override { Note("lostcapture"); }
    bool OnSetCursor(wxPoint pt) override
    {
        Note("cursor", pt);
        return m_bAnswerCursor;
    }
    bool OnDragOver(wxPoint pt) override
    {
        Note("dragover", pt);
        return Base::OnDragOver(pt) || m_bTakeDrop;
    }
    bool OnDropFile(wxPoint pt, const wxArrayString& files) override
    {
        Note("drop" + std::to_string(files.size()), pt);
        return Base::OnDropFile(pt, files) || m_bTakeDrop;
    }
    bool AcceptFocus() override { return m_bAcceptFocus; }
    bool ShowFocus() override { return m_bShowFocus && AcceptFocus(); }
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override
    {
        m_rgMessages.push_back(*pMes);
        if (m_fnOnMessage)
            m_fnOnMessage(*pMes);
        return Base::ProcessMessage(pMes);
    }

    std::string m_szName;
    std::vector<std::string>* m_pLog;
    bool m_bAcceptFocus;
    bool m_bShowFocus = true;
    bool m_bAnswerCursor = true;
    bool m_bTakeDrop = false;
    std::vector<double> m_rgZoom;
    std::vector<SPRITE_MES> m_rgMessages;
    std::function<void(const SPRITE_MES&)> m_fnOnMessage;
};

using CLogSprite = TLogSprite<CMessageSprite>;
using CLogPopup = TLogSprite<CPopupSprite>;

// A stand-in for the dialog sprite: a popup of the dialog kind whose modal loop ends when m_bEnd is set.
class CFakeDialog : public CLogPopup
{
public:
    CFakeDialog(std::string szName, std::vector<std::string>* pLog) : CLogPopup(std::move(szName), pLog)
    {
        m_nClassID |= SPRITE_KIND_DIALOG;
    }
    bool IsNeedClose() const override { return m_bEnd; }
    bool WantsBackdrop() const override { return m_bBackdrop; }
    bool m_bEnd = false;
    bool m_bBackdrop = false;
};

// A render core with the blend tables, a clock the test sets, an active window, and records of what it asked of
// the window: the focus-position hook, the focus mark, a tip the test shows and the backdrop.
class CTestCore : public CRenderCore
{
public:
    CTestCore()
    {
        PrepareBlendingTable();
        SetClock([this] { return m_nNow.load(); });
        OnActivate(true);
    }
    void MoveFocusPos(wxPoint pt) override { m_rgFocusPos.push_back(pt); }
    void PlaceFocusIndicator(const FOCUS_MARK& mark) override { m_rgMarks.push_back(mark); }
    bool GetVisibleTipRect(wxRect* pRect) const override
    {
        if (!m_bTipShown)
            return false;
        *pRect = m_rectTip;
        return true;
    }
    void HideTip() override { m_bTipShown = false; }
    bool IsBackdropVisible() const override { return m_bBackdrop; }
    void ShowBackdrop() override { m_bBackdrop = true; }
    void HideBackdrop() override { m_bBackdrop = false; }

    std::atomic<uint32_t> m_nNow{1000};
    std::vector<wxPoint> m_rgFocusPos;
    std::vector<FOCUS_MARK> m_rgMarks;
    bool m_bTipShown = false;
    wxRect m_rectTip;
    bool m_bBackdrop = false;
};

// Synthetic window-library events.
inline wxMouseEvent Mouse(wxEventType type, int x, int y)
{
    wxMouseEvent evt(type);
    evt.m_x = x;
    evt.m_y = y;
    return evt;
}

inline wxKeyEvent Key(wxEventType type, int nKeyCode, bool bShift = false, bool bAlt = false, bool bCtrl = false)
{
    wxKeyEvent evt(type);
    evt.m_keyCode = nKeyCode;
    evt.m_shiftDown = bShift;
    evt.m_altDown = bAlt;
    evt.m_controlDown = bCtrl;
    return evt;
}
} // namespace TestSprites
