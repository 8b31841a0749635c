// The start every effect shares once its record is taken: the destination becomes a copy of the source, and the
// effect is told which picture to read while it rewrites the destination (the caller's source, or a private copy
// when the destination is the source itself, an in-place run).
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

// The picture to read, or null when a copy cannot be made (the destination is then left as it was unless the copy
// into it failed half-way). imgPrivate holds the private copy of an in-place run; the caller frees it when done.
inline const CHalvicImage16* CopySourceToDestination(CHalvicImage16* pSrc, CHalvicImage16* pDst,
                                                     CHalvicImage16& imgPrivate)
{
    if (pDst == pSrc)
        return imgPrivate.DuplicateFrom(pSrc) ? &imgPrivate : nullptr;
    return pDst->DuplicateFrom(pSrc) ? pSrc : nullptr;
}
