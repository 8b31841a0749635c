// What the mask view reads of its matting page: the in/out page's layer switches and segment map, and whether a
// matting run of the page is working on the document; and what it tells the page: its first picture drawn. The
// matting page implements it. Main thread.
#pragma once

#include "Lib/ImageCore/Channel.h"

// The in/out page's layers as the view shows them.
struct MASK_VIEW_SWITCHES
{
    const CChannel16* pSegments = nullptr; // the segment map (65535 on a border); null when there is none
    bool bShowTrimap = false;              // the parameter page's trimap switch
    bool bShowMarks = false;               // its stroke switch (channel 2)
    bool bShowSegmentBorders = false;      // the in/out page wants its segment borders shown now
    bool bShowInsideOutline = false;       // the parameter page's outline switches
    bool bShowOuterOutline = false;
};

class IMaskViewPage
{
public:
    virtual ~IMaskViewPage() = default;
    // The switches of an in/out page; false for a page without those layers (the colour-key page).
    virtual bool GetInOutSwitches(MASK_VIEW_SWITCHES* pSwitches) = 0;
    // Whether a matting run of the page reads and writes the document now. Meanwhile the view gives the tools no
    // input (they would edit images the run is working on); panning and zooming go on and the cursor shows busy.
    virtual bool IsRunBusy() = 0;
    // The view has drawn the document's picture for the first time; called on the main thread after that frame.
    virtual void OnPictureShown() {}
};
