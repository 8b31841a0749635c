// CBrushPreview: the brush's footprint under the pointer on a brush tool's overlay (the mask brushes, the editor's
// paint tools and the shape change tool), made for the view's zoom and made again when the zoom moves.
// Threads: Render on the render thread under the view's sprite lock; Rebuild and Free on the main thread, which take
// that lock unless told the caller holds it.
#pragma once

#include <functional>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"

class CPaintBrush;
class CZoomableView;

class CBrushPreview
{
public:
    // Strength (of 256) of the footprint's white: while no stroke runs, and while one does (fainter, so the paint
    // under it shows).
    static constexpr int SHARE_IDLE = 64;
    static constexpr int SHARE_PAINTING = 32;
    // Two zooms closer than this are the same zoom.
    static constexpr double RATIO_EPSILON = 0.00001;

    // The footprint for the view's zoom now (ratio 1 without a view); bLocked: the caller holds the view's lock.
    void Rebuild(const CPaintBrush& brush, CZoomableView* pView, bool bLocked);
    // Changes the brush's settings, then makes its mask and the footprint again, all under the view's lock: Render
    // makes the footprint from the brush's mask on the render thread when the zoom moves.
    void ChangeBrush(CPaintBrush& brush, CZoomableView* pView, const std::function<void(CPaintBrush&)>& fnChange);
    // Lets the footprint go under the view's lock; the next Render makes it again.
    void Free(CZoomableView* pView);
    // Clears the canvas, makes the footprint again when the view's zoom moved since, and draws it centred on the
    // pointer (a view point) unless the pointer's x is 0 or less (off the picture, or no pointer).
    void Render(CHalvicImage8* pCanvas, const CPaintBrush& brush, CZoomableView* pView, wxPoint ptPointer,
                bool bPainting);

    CHalvicImage8 m_Image;  // white, the brush mask at the zoom as alpha
    double m_dRatio = -1.0; // the zoom m_Image was made for; -1 before the first
};
