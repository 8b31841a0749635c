// What the mask view's render hook decides on each visit of the render loop (request a composition, repaint the
// whole view or only the image, move the marching ants, fade the original while a tool shows it on moves), and the
// drawing of the marching ants. Runs on the render thread; the clock is monotonic and injected, so tests drive it.
#pragma once

#include <cstdint>
#include <functional>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"

// Microseconds of a monotonic clock (never set back, runs while the program idles).
using MaskViewClock = std::function<int64_t()>;
// The steady clock of the standard library, in microseconds.
int64_t MaskViewSteadyMicros();

// What the hook sees of the view on one visit.
struct MASK_RENDER_STATE
{
    bool bHasDocument = false;    // a mask document is set
    bool bDisplayEmpty = true;    // no display image yet
    bool bContentChanged = false; // the document's content-changed flag
    bool bRedraw = false;         // the view's redraw flag
    bool bHasOutline = false;     // an outline map exists
    unsigned int nTimeMs = 0;     // the render loop's millisecond clock
    bool bFadeTool = false;       // a current tool whose show-original-on-move flag is set
    int64_t nLastMoveMicros = 0;  // that tool's last mouse movement, on the hook's clock
};

enum class MaskRepaint
{
    None,
    Whole,     // fill the canvas with the views' background grey, blend the display image, mark everything changed
    ImageRect  // blend the display image again at the image rectangle and mark only that changed
};

// What the view does on this visit, in this order.
struct MASK_RENDER_PLAN
{
    bool bBaseRenderOnly = false;      // render as the base sprite does and return its result; nothing else
    bool bClearContentChanged = false; // clear the document's content-changed flag
    bool bPostUpdate = false;          // post the composition request (message 10003) to the view
    MaskRepaint repaint = MaskRepaint::None;
    bool bDrawOutline = false;         // BlendingSelection after the repaint
    bool bSetOpacity = false;          // SetOrgOpacity(nOpacity)
    int nOpacity = 0;
    bool bResult = false;              // the hook's result when not bBaseRenderOnly
};

class CMaskViewRenderHook
{
public:
    // The fade of the original: full for FADE_HOLD_MICROS after the last movement, then down by FADE_STEP every
    // FADE_STEP_MICROS, reaching 0 at about 1.02 s.
    static constexpr int64_t FADE_HOLD_MICROS = 750000;
    static constexpr int64_t FADE_STEP_MICROS = 100000;
    static constexpr int FADE_STEP = 96;

    explicit CMaskViewRenderHook(MaskViewClock fnClock = MaskViewSteadyMicros);

    // The hook's decisions for one visit; updates the ants phase.
    MASK_RENDER_PLAN Plan(const MASK_RENDER_STATE& state);
    // The clock's time now; tools stamp their movements with it.
    int64_t Now() const { return m_fnClock(); }
    // The render time in whole seconds at which the outline was last moved on.
    uint32_t GetAntsPhase() const { return m_nAntsPhase; }

    // The original's weight nElapsedMicros after the last movement: 0..256, no overflow for any value.
    static int FadeOpacity(int64_t nElapsedMicros);

    // Draws the outline map onto the canvas with its top-left at rcImage's: each non-zero outline pixel becomes
    // white or its outline colour (green for channel 0, blue for channel 1) in dashes four pixels long along the
    // diagonals, moved on by one pixel at each drawing and swapping colours every fourth. Only when the map has
    // rcImage's size; pixels outside the canvas are skipped; the canvas alpha is kept. Counts the drawing.
    void BlendingSelection(CHalvicImage8* pCanvas, const CChannel8& outline, const CRectI& rcImage);
    // Drawings so far.
    uint32_t GetDrawingCount() const { return m_nDrawings; }

private:
    MaskViewClock m_fnClock;
    uint32_t m_nAntsPhase = 0;
    uint32_t m_nDrawings = 0;
};
