// The graduated filter's blend bar: the colour parts and the frame.
#include "Src/Dialogs/Filters/ColorBlender.h"

#include <algorithm>
#include <mutex>

#include "Src/Dialogs/Filters/CanvasLines.h"
#include "Src/Dialogs/Filters/Swatch.h"

namespace
{
// Draws the bar as first colour, mix and second colour between two column boundaries, then frames
// it. SetColours stores the pair under the sprite's lock and asks for a redraw; RenderBaseLayer
// holds the same lock while the base draws and the frame is added. PaintBar supplies the colour
// parts and takes no lock itself, so its caller must hold it.
constexpr int MIX_STEPS = 256;

uint8_t Mix(int c1, int c2, int k)
{
    // Weights k and 256 - k add up to 256, so the result stays between both inputs: 0 and 200 at k
    // 128 give 100.
    return static_cast<uint8_t>(((MIX_STEPS - k) * c1 + k * c2) / MIX_STEPS);
}
} // namespace

CColorBlender::CColorBlender()
{
    SetWeights(DEFAULT_FIRST, DEFAULT_BLEND, DEFAULT_SECOND);
}

CColorBlender::~CColorBlender() = default;

void CColorBlender::SetColours(const CPixel16& first, const CPixel16& second)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_pxFirst = first;
        m_pxSecond = second;
    }
    SetRedrawFlag();
}

CPixel16 CColorBlender::GetColour(int nIndex) const
{
    // The lock is not mutable, hence the cast in a const method. Any index other than 0 gives the
    // second colour.
    std::lock_guard<std::recursive_mutex> own(const_cast<CColorBlender*>(this)->m_csLock);
    return nIndex == 0 ? m_pxFirst : m_pxSecond;
}

void CColorBlender::PaintBar(CHalvicImage8& canvas, int nBoundary1, int nBoundary2)
{
    const CPixel8 c1 = OpaqueSRGB8(m_pxFirst), c2 = OpaqueSRGB8(m_pxSecond);
    const int nWidth = static_cast<int>(canvas.m_nWidth);
    if (nWidth <= 0 || canvas.m_nHeight == 0)
        return;
    // One row, copied to the others; an empty mix (both boundaries on one column) is a hard edge.
    CPixel8* pFirst = canvas.GetBuffer(0, 0);
    for (int x = 0; x < nWidth; ++x)
    {
        if (x < nBoundary1)
            pFirst[x] = c1;
        else if (x < nBoundary2)
        {
            // The divisor is above 0 here, as x lies between the boundaries. k runs from 0 to at
            // most 255: with boundaries 100 and 200, column 150 gives 50 * 256 / 100 = 128.
            const int k = (x - nBoundary1) * MIX_STEPS / (nBoundary2 - nBoundary1);
            pFirst[x] = CPixel8(Mix(c1.r, c2.r, k), Mix(c1.g, c2.g, k), Mix(c1.b, c2.b, k), 255);
        }
        else
            pFirst[x] = c2;
    }
    for (uint32_t y = 1; y < canvas.m_nHeight; ++y)
        std::copy(pFirst, pFirst + nWidth, canvas.GetBuffer(0, static_cast<int>(y)));
}

bool CColorBlender::RenderBaseLayer(unsigned int now)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (!CRGBBlender::RenderBaseLayer(now))
        return false;
    const int nWidth = static_cast<int>(m_bmpCavas.m_nWidth), nHeight = static_cast<int>(m_bmpCavas.m_nHeight);
    CanvasLines::Frame(m_bmpCavas, wxRect(0, 0, nWidth - 1, nHeight - 1),
                       CPixel8(FRAME_LEVEL, FRAME_LEVEL, FRAME_LEVEL, 255));
    return true;
}
