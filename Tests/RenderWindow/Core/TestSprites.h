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

// A message sprite that paints one colour and writes every handler call into a shared log as
// "<name>:<what>@x,y" (points in its own client coordinates).
class CLogSprite : public CMessageSprite
{
public:
    CLogSprite(std::string szName, std::vector<std::string>* pLog, bool bAcceptFocus = false)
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
        CMessageSprite::OnLButtonDown(pt, evt);
    }
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override
    {
        Note("lup", pt);
        CMessageSprite::OnLButtonUp(pt, evt);
    }
    void OnRButtonDown(wxPoint pt, wxMouseEvent& evt) override
    {
        Note("rdown", pt);
        CMessageSprite::OnRButtonDown(pt, evt);
    }
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override
    {
        Note("move", pt);
        CMessageSprite::OnMouseMove(pt, evt);
    }
    void OnMouseWheel(wxPoint pt, short delta) override
    {
        Note("wheel" + std::to_string(delta), pt);
        CMessageSprite::OnMouseWheel(pt, delta);
    }
    void OnHorizontalWheel(wxPoint pt, short delta) override
    {
        Note("hwheel" + std::to_string(delta), pt);
        CMessageSprite::OnHorizontalWheel(pt, delta);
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
        return CMessageSprite::OnDragOver(pt) || m_bTakeDrop;
    }
    bool OnDropFile(wxPoint pt, const wxArrayString& files) override
    {
        Note("drop" + std::to_string(files.size()), pt);
        return CMessageSprite::OnDropFile(pt, files) || m_bTakeDrop;
    }
    bool AcceptFocus() override { return m_bAcceptFocus; }
    bool ShowFocus() override { return m_bShowFocus && AcceptFocus(); }
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override
    {
        m_rgMessages.push_back(*pMes);
        if (m_fnOnMessage)
            m_fnOnMessage(*pMes);
        return CMessageSprite::ProcessMessage(pMes);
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

// A render core with the blend tables, a clock the test sets, and an active window.
class CTestCore : public CRenderCore
{
public:
    CTestCore()
    {
        PrepareBlendingTable();
        SetClock([this] { return m_nNow.load(); });
        OnActivate(true);
    }
    std::atomic<uint32_t> m_nNow{1000};
};
} // namespace TestSprites
