// CSVerticalTabFrame: the tab frame with its strip along the bottom edge: the pages fill the upper part, and the
// titles, the highlight bar and the scroll buttons lie in a 32-row band 3 rows above the bottom. Everything else
// (pages, switching, the cross-fade, the title strip) is the tab frame's. Until the first MoveSprite the strip keeps
// the tab frame's rows at the top.
#pragma once

#include "Lib/RenderWindow/TabFrame/TabFrame.h"

class CSVerticalTabFrame : public CSTabFrame
{
public:
    // The strip spans rows h - STRIP_TOP_FROM_BOTTOM to h - FRAME_BELOW_STRIP (exclusive).
    static constexpr int STRIP_TOP_FROM_BOTTOM = 35;
    static constexpr int FRAME_BELOW_STRIP = 3;

    CSVerticalTabFrame();
    ~CSVerticalTabFrame() override;

    using CSTabFrame::MoveSprite;
    // The strip rows for the new height, then the tab frame's layout.
    void MoveSprite(int x, int y, int w, int h) override;
};
