// The brush footprint on a brush tool's overlay.
#include "Src/Brush/BrushPreview.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Lib/RenderWindow/View/ZoomableView.h"
#include "Src/Brush/PaintBrush.h"

namespace
{
// The view's sprite lock, which Render runs under; nothing without a view.
std::unique_lock<std::recursive_mutex> ViewLockOf(CZoomableView* pView)
{
    // Without a view the returned lock owns no mutex, so callers can hold it either way.
    return pView ? std::unique_lock<std::recursive_mutex>(pView->m_csLock) : std::unique_lock<std::recursive_mutex>();
}
} // namespace

void CBrushPreview::Rebuild(const CPaintBrush& brush, CZoomableView* pView, bool bLocked)
{
    brush.MakeViewPreview(pView, bLocked, &m_dRatio, &m_Image);
}

void CBrushPreview::ChangeBrush(CPaintBrush& brush, CZoomableView* pView,
                                const std::function<void(CPaintBrush&)>& fnChange)
{
    // One lock spans the new settings, the new mask and the new footprint, so Render cannot meet a
    // mask that is half rebuilt.
    const auto lock = ViewLockOf(pView);
    fnChange(brush);
    brush.UpdateBrush();
    Rebuild(brush, pView, /*bLocked=*/true);
}

void CBrushPreview::Free(CZoomableView* pView)
{
    const auto lock = ViewLockOf(pView);
    m_Image.Free();
    // No positive zoom lies within RATIO_EPSILON of -1, which makes the next Render with a view
    // rebuild.
    m_dRatio = -1.0;
}

void CBrushPreview::Render(CHalvicImage8* pCanvas, const CPaintBrush& brush, CZoomableView* pView, wxPoint ptPointer,
                           bool bPainting)
{
    if (!pCanvas || !pCanvas->m_pBits)
        return;
    // Cleared even when nothing is drawn afterwards, so the footprint of the last pointer position
    // goes away.
    std::fill_n(pCanvas->m_pBits, pCanvas->m_nTotalPixel, CPixel8(0, 0, 0, 0));
    // Rebuild stores the ratio even when the brush has no mask, so an empty footprint is not
    // retried on each pass.
    if (pView && std::fabs(pView->GetRatio() - m_dRatio) > RATIO_EPSILON)
        Rebuild(brush, pView, /*bLocked=*/true);
    if (m_Image.m_pBits && ptPointer.x > 0)
        CPaintBrush::DrawPreview(pCanvas, m_Image, ptPointer, bPainting ? SHARE_PAINTING : SHARE_IDLE);
}
