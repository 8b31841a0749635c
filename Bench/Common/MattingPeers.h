// The matting peers shared by the matting benchmarks: GEGL's matting operations and OpenCV contrib's alphamat
// information-flow matting, each run on our photo (16-bit linear) and trimap (0 background, 255 foreground, any
// other value unknown) with the matte written into a 16-bit alpha channel. Compiled only where the peer is installed.
#pragma once

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"

namespace MattingPeers
{
#ifdef TREVIX_HAVE_GEGL
// Runs the GEGL matting operation pszOp ("gegl:matting-levin", "gegl:matting-global"); gegl_init must have run.
// The photo goes in as linear "RGB float" (GEGL encodes it into the operation's R'G'B'); the trimap goes in as
// "Y'A float" with full alpha, the aux model gegl:matting-levin works in (the ends 0 and 1 survive any conversion, so
// ops with another aux model read the same trimap); the matte is read in the operation's own output model (Y' or Y),
// so no gamma conversion touches it. False when GEGL gives no result or alpha cannot be created.
bool RunGegl(const CHalvicImage16& img, const CChannel8& trimap, const char* pszOp, CChannel16& alpha);
#endif

#ifdef TREVIX_HAVE_OPENCV
// cv::alphamat::infoFlow on the 8-bit sRGB picture (BGR) and the trimap. False when the result has another size or
// alpha cannot be created.
bool RunInfoFlow(const CHalvicImage16& img, const CChannel8& trimap, CChannel16& alpha);
#endif
} // namespace MattingPeers
