// One printed page as the print job hands it to a print dialog: its size in the printer's device pixels and the one
// drawing operation printing needs. The window library's printer context stands behind it in the program; tests
// put an in-memory page there. Main thread only.
#pragma once

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/SizeI.h"

class CHalvicImage8;

class CPrintPage
{
public:
    virtual ~CPrintPage() = default;

    // False when the page has no usable device behind it (a printer context that could not be opened).
    virtual bool IsOk() const = 0;
    // The printable part of the page in device pixels.
    virtual CSizeI GetPageSizePixels() const = 0;
    // The whole paper in device pixels, relative to the printable part (its origin is at or above and left of 0, 0).
    virtual CRectI GetPaperRectPixels() const = 0;
    // Stretches the whole image (alpha kept) into rtDst, in device pixels, as a plain copy; false when it could
    // not be drawn.
    virtual bool StretchImage(const CHalvicImage8& image, const CRectI& rtDst) = 0;
};
