// GetSample: the mean colour of a small disc of an image, as the sample pickers and the colour-aware brushes read a
// colour under the pointer. Pure function, any thread.
#pragma once

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"

// The mean B, G, R and A (rounded to the nearest level) of the pixels whose distance from pt is less than nRadius;
// a radius below 1 counts as 1, which gives the pixel under pt. Positions outside the image count as pixels with all
// components 0. All components are 0 when no position qualifies, for an empty image, and when the mean alpha is 0.
CPixel16 GetSample(const CHalvicImage16& image, wxPoint pt, int nRadius);
