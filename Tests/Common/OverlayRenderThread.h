// A second thread that paints as the render pass does, for the tests that check a tool's (or a control's) writes
// against its drawing: it takes the sprite's lock, paints, lets go, as often as it can until stopped. The edits the
// test drives on the main thread meanwhile are the other side; under ThreadSanitizer any of them made outside the
// lock shows as a race. Header-only: only test executables that link the window library include it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/Sprite.h"
#include "Lib/RenderWindow/View/Overlay.h"

class COverlayRenderThread
{
public:
    // fnPaint runs under the sprite's lock each round with a canvas of nWidth x nHeight, cleared before each call as
    // the overlay's render step clears it. The thread has painted once when the constructor returns, so every edit
    // after it overlaps the drawing.
    COverlayRenderThread(CSprite& sprite, int nWidth, int nHeight, std::function<void(CHalvicImage8*)> fnPaint)
        : m_sprite(sprite), m_fnPaint(std::move(fnPaint))
    {
        m_canvas.Create(uint32_t(std::max(nWidth, 1)), uint32_t(std::max(nHeight, 1)));
        m_thread = std::thread([this] { Run(); });
        while (m_nPaints.load() == 0)
            std::this_thread::yield();
    }
    // An overlay painter (a tool) on a canvas of the size of the view's show area.
    COverlayRenderThread(CSprite& view, ISOverlayDraw& painter, wxSize size)
        : COverlayRenderThread(view, size.x, size.y,
                               [&painter](CHalvicImage8* pCanvas) { painter.OnRender(pCanvas, 0); })
    {
    }
    ~COverlayRenderThread() { Stop(); }
    COverlayRenderThread(const COverlayRenderThread&) = delete;
    COverlayRenderThread& operator=(const COverlayRenderThread&) = delete;

    // Stops and joins the thread; the number of paints.
    int Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_nPaints.load();
    }

private:
    void Run()
    {
        while (!m_bStop)
        {
            m_sprite.Lock(true);
            if (m_canvas.m_pBits)
            {
                std::fill_n(m_canvas.m_pBits, m_canvas.m_nTotalPixel, CPixel8());
                m_fnPaint(&m_canvas);
            }
            m_sprite.Lock(false);
            ++m_nPaints;
            std::this_thread::yield();
        }
    }

    CSprite& m_sprite;
    std::function<void(CHalvicImage8*)> m_fnPaint;
    CHalvicImage8 m_canvas;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nPaints{0};
    std::thread m_thread;
};
