// The shared radius slider and unit button of the blur and sharpen dialogs.
#include "Src/Dialogs/Filters/RadiusUnit.h"

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace RadiusUnit
{
void Show(bool bPixel, CSliderSprite* pSlider, CSButton* pUnit)
{
    if (pUnit)
        pUnit->SetText(Str(bPixel ? "dlginpixel" : "dlginpercent"));
    // The button is relabelled before this test, so it changes even without a slider.
    if (!pSlider)
        return;
    if (bPixel)
        pSlider->SetRange(PIXEL_MIN, PIXEL_MAX, PIXEL_START, PIXEL_DIVISOR, L"");
    else
        pSlider->SetRange(SHARE_MIN, SHARE_MAX, SHARE_START, SHARE_DIVISOR, L"%");
}

// A share of 50 on a smaller side of 600 gives 600 * 50 / 300 = 100 pixels. A side of 0 gives 0
// and so ends as 0.1; negative values pass through unchanged.
double ToPixels(double dValue, bool bPixel, int nSmallerSide)
{
    const double dRadius = bPixel ? dValue : nSmallerSide * dValue / SHARE_PARTS;
    return dRadius == 0 ? SMALLEST_RADIUS : dRadius;
}
} // namespace RadiusUnit
