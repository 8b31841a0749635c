// The radius control that the blur and sharpen dialogs share: a slider that gives the radius either in pixels or as a
// share of the layer's smaller side, and the drop-down unit button beside it. Main thread.
#pragma once

class CSButton;
class CSliderSprite;

namespace RadiusUnit
{
// The slider's settings per unit: pixels 0.1 .. 32.0 in tenths, starting at 0.5; share 1 .. 60 percent-like steps
// of the smaller side / 300, starting at 1.
constexpr int PIXEL_MIN = 1;
constexpr int PIXEL_MAX = 320;
constexpr int PIXEL_START = 5;
constexpr int PIXEL_DIVISOR = 10;
constexpr int SHARE_MIN = 1;
constexpr int SHARE_MAX = 60;
constexpr int SHARE_START = 1;
constexpr int SHARE_DIVISOR = 1;
// A share value v gives the smaller side * v / SHARE_PARTS pixels: 60 is a fifth of it.
constexpr double SHARE_PARTS = 300.0;
// A radius of exactly 0 becomes this (the smallest the blur still moves).
constexpr double SMALLEST_RADIUS = 0.1;

// Shows the unit on the button ("dlginpixel" or "dlginpercent") and gives the slider that unit's range and starting
// value, without notification. Either pointer may be null.
void Show(bool bPixel, CSliderSprite* pSlider, CSButton* pUnit);
// The radius in pixels of a slider value: the value itself in pixels, else nSmallerSide * value / 300; exactly 0
// becomes SMALLEST_RADIUS.
double ToPixels(double dValue, bool bPixel, int nSmallerSide);
} // namespace RadiusUnit
