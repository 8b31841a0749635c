// The mask-level curve shared by the matting parameter pages.
#include "Src/Mask/Pages/MaskLevelCurve.h"

#include <cstdint>
#include <mutex>

#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Resize/ImageSize.h"

namespace
{
// The component of a pixel that holds the alpha, as the curve helpers number them.
constexpr int ALPHA_COMPONENT = 3;
constexpr int LEVEL_MAX = 65535;
} // namespace

namespace MaskLevelCurve
{
void SetIdentity(CCurveBox& box)
{
    CCurveBox::_CTRL_POINT_ black;
    black.nKind = CCurveBox::POINT_END;
    CCurveBox::_CTRL_POINT_ white;
    white.x = white.y = LEVEL_MAX;
    white.nKind = CCurveBox::POINT_END;
    white.colour = CPixel16(LEVEL_MAX, LEVEL_MAX, LEVEL_MAX);
    box.m_rgPoints = {black, white};
    box.UpdateHistogram();
    box.UpdateCurve(true);
}

wxSize ThumbnailSize(int nWidth, int nHeight)
{
    if (nWidth <= 0 || nHeight <= 0)
        return wxSize(0, 0);
    if (nWidth >= nHeight)
        return wxSize(THUMB_SIDE, static_cast<int>(int64_t(nHeight) * THUMB_SIDE / nWidth));
    return wxSize(static_cast<int>(int64_t(nWidth) * THUMB_SIDE / nHeight), THUMB_SIDE);
}

void ApplyToResult(CCurveBox& box, CHalvicImage16& thumb, CHalvicImage16* pResult)
{
    if (!pResult || !pResult->m_pBits)
        return;
    const wxSize size = ThumbnailSize(int(pResult->m_nWidth), int(pResult->m_nHeight));
    CImageSize sizer;
    // The box draws the histogram of its source on the render thread: the new thumbnail is made aside and replaces
    // the source, with the histogram counted again, under the box's lock.
    CHalvicImage16 grey;
    if (size.x > 0 && size.y > 0 && sizer.FastBilinearResize(pResult, &grey, size.x, size.y))
    {
        for (uint32_t i = 0; i < grey.m_nTotalPixel; ++i)
        {
            CPixel16& px = grey.m_pBits[i];
            px.r = px.g = px.b = px.a;
        }
        std::lock_guard<std::recursive_mutex> lock(box.m_csLock);
        if (thumb.DuplicateFrom(&grey))
        {
            box.m_pSource = &thumb;
            box.UpdateHistogram();
            box.SetRedrawFlag();
        }
    }
    // A box without its two end points has no curve yet (all 0), which would wipe the alpha.
    if (box.m_rgPoints.size() >= 2 && box.m_rgCurve.size() == size_t(CURVE_ENTRIES))
        CCurveFactory().ApplyCurve(box.m_rgCurve.data(), pResult, ALPHA_COMPONENT);
}
} // namespace MaskLevelCurve
