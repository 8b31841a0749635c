// The mask view's render-hook decisions, the fade of the original and the marching ants.
#include "Src/Mask/View/MaskViewRenderHook.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "Src/Mask/View/MaskViewCompositor.h"

namespace
{
constexpr unsigned int MILLIS_PER_SECOND = 1000;
// The ants: dashes DASH pixels long; the pattern moves one pixel a drawing and swaps colours after DASH drawings.
constexpr uint32_t DASH = 4;
const CPixel8 ANT_WHITE(255, 255, 255, 0);
const CPixel8 ANT_INSIDE(0, 255, 0, 0);
const CPixel8 ANT_OUTER(0, 0, 255, 0);
} // namespace

int64_t MaskViewSteadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CMaskViewRenderHook::CMaskViewRenderHook(MaskViewClock fnClock) : m_fnClock(std::move(fnClock))
{
    if (!m_fnClock)
        m_fnClock = MaskViewSteadyMicros;
}

MASK_RENDER_PLAN CMaskViewRenderHook::Plan(const MASK_RENDER_STATE& state)
{
    MASK_RENDER_PLAN plan;
    if (state.bHasDocument && state.bDisplayEmpty)
    {
        // Ask again every frame until a composition succeeds.
        plan.bPostUpdate = true;
        plan.bBaseRenderOnly = true;
        return plan;
    }
    if (state.bContentChanged)
    {
        // The picture is always rebuilt on the main thread.
        plan.bClearContentChanged = true;
        plan.bPostUpdate = true;
    }
    const uint32_t nSecond = state.nTimeMs / MILLIS_PER_SECOND;
    const bool bPhaseChanged = nSecond != m_nAntsPhase;
    m_nAntsPhase = nSecond;

    if (state.bRedraw && !state.bDisplayEmpty)
    {
        plan.repaint = MaskRepaint::Whole;
        plan.bDrawOutline = state.bHasOutline;
        plan.bResult = true;
    }
    else if (bPhaseChanged && state.bHasOutline && !state.bDisplayEmpty)
    {
        plan.repaint = MaskRepaint::ImageRect;
        plan.bDrawOutline = true;
        plan.bResult = true;
    }
    if (state.bFadeTool)
    {
        plan.bSetOpacity = true;
        plan.nOpacity = FadeOpacity(Now() - state.nLastMoveMicros);
    }
    return plan;
}

int CMaskViewRenderHook::FadeOpacity(int64_t nElapsedMicros)
{
    if (nElapsedMicros <= FADE_HOLD_MICROS)
        return MASK_ORG_OPACITY_FULL;
    // Past the point where the weight reaches 0 the product is not formed, so no elapsed time overflows.
    const int64_t nFading = std::min<int64_t>(nElapsedMicros - FADE_HOLD_MICROS,
                                              FADE_STEP_MICROS * (MASK_ORG_OPACITY_FULL / FADE_STEP + 1));
    const int64_t n = MASK_ORG_OPACITY_FULL - nFading * FADE_STEP / FADE_STEP_MICROS;
    return static_cast<int>(std::clamp<int64_t>(n, 0, MASK_ORG_OPACITY_FULL));
}

void CMaskViewRenderHook::BlendingSelection(CHalvicImage8* pCanvas, const CChannel8& outline, const CRectI& rcImage)
{
    if (pCanvas == nullptr || pCanvas->m_pBits == nullptr || outline.m_pBits == nullptr ||
        static_cast<int>(outline.m_nWidth) != rcImage.width || static_cast<int>(outline.m_nHeight) != rcImage.height)
        return;
    const uint32_t n = ++m_nDrawings;
    const uint32_t r1 = n % DASH;
    const uint32_t r2 = (n / DASH) % 2;
    // Only the outline rows and columns that land on the canvas.
    const int nFirstRow = std::max(0, -rcImage.y);
    const int nEndRow = std::min(rcImage.height, static_cast<int>(pCanvas->m_nHeight) - rcImage.y);
    const int nFirstColumn = std::max(0, -rcImage.x);
    const int nEndColumn = std::min(rcImage.width, static_cast<int>(pCanvas->m_nWidth) - rcImage.x);
    for (int i = nFirstRow; i < nEndRow; ++i)
    {
        const uint8_t* pLine = outline.GetBuffer(0, i);
        CPixel8* pOut = pCanvas->GetBuffer(rcImage.x, rcImage.y + i);
        for (int j = nFirstColumn; j < nEndColumn; ++j)
        {
            const uint8_t v = pLine[j];
            if (v == MASK_OUTLINE_NONE)
                continue;
            CPixel8 px;
            if ((static_cast<uint32_t>(i + j) + r1) / DASH % 2 == r2)
                px = ANT_WHITE;
            else if (v == MASK_OUTLINE_INSIDE)
                px = ANT_INSIDE;
            else if (v == MASK_OUTLINE_OUTER)
                px = ANT_OUTER;
            else
                continue;
            px.a = pOut[j].a;
            pOut[j] = px;
        }
    }
}
