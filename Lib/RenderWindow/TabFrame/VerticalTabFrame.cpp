// The tab frame with its strip at the bottom: only the strip rows differ.
#include "Lib/RenderWindow/TabFrame/VerticalTabFrame.h"

#include "Lib/RenderWindow/TabFrame/FrameLock.h"

CSVerticalTabFrame::CSVerticalTabFrame() = default;

CSVerticalTabFrame::~CSVerticalTabFrame() = default;

void CSVerticalTabFrame::MoveSprite(int x, int y, int w, int h)
{
    {
        CFrameLock lock(*this);
        m_nStripTop = h - STRIP_TOP_FROM_BOTTOM;
        m_nStripBottom = h - FRAME_BELOW_STRIP;
    }
    CSTabFrame::MoveSprite(x, y, w, h);
}
