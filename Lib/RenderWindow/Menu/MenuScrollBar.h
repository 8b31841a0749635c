// CMenuScrollBar: the vertical scroll bar a menu embeds when it is taller than the window, seen from the menu. It
// shows (position, minimum, maximum, page) and reports to its parent menu as messages: 6 (a step up), 7 (a step
// down) and 8 (the position was set; the menu reads GetPos). This one draws its track and thumb and sets the
// position by a press on the track, centring the thumb there; a richer bar derives from it and the menu makes it
// through CSMenu::SetScrollBarFactory.
// Threads: input and UpdateScrollBar on the main thread, drawing on the render thread under the render lock.
#pragma once

#include <atomic>

#include "Lib/RenderWindow/Core/MessageSprite.h"

class CMenuScrollBar : public CMessageSprite
{
public:
    // A vertical bar is this many columns wide.
    static constexpr int BAR_WIDTH = 17;
    // Smallest thumb height, so the thumb of a very long menu can still be seen.
    static constexpr int MIN_THUMB = 12;

    CMenuScrollBar();
    ~CMenuScrollBar() override;

    // Stores the four values (the position kept within minimum .. maximum - page) and redraws.
    virtual void UpdateScrollBar(int nPos, int nMin, int nMax, int nPage);
    virtual int GetPos() const { return m_nPos; }
    int GetMin() const { return m_nMin; }
    int GetMax() const { return m_nMax; }
    int GetPage() const { return m_nPage; }

    // The thumb's rows in the bar: [top, top + height).
    void GetThumb(int* pTop, int* pHeight) const;

    bool RenderBaseLayer(unsigned int now) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;

protected:
    // Posts nMessage (6, 7 or 8) to the parent when it is a message sprite.
    void NotifyParent(unsigned int nMessage);

private:
    std::atomic<int> m_nPos{0};
    std::atomic<int> m_nMin{0};
    std::atomic<int> m_nMax{0};
    std::atomic<int> m_nPage{0};
};
