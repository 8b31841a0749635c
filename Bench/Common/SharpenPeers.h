// The unsharp masks the sharpening and deblurring benchmarks measure against, written once: libvips sharpen and
// ImageMagick unsharp on an 8-bit picture, each declared only when its peer was found (TREVIX_HAVE_VIPS,
// TREVIX_HAVE_MAGICK). out must already have the input's size; its alpha becomes opaque.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

namespace SharpenPeers
{
#ifdef TREVIX_HAVE_VIPS
// libvips sharpen on the sRGB bytes with that sigma; dGain is both its m1 and m2 (the gain of flat and of bright
// moves), x1 0.
bool VipsSharpen(const CHalvicImage8& in, double dSigma, double dGain, CHalvicImage8& out);
#endif
#ifdef TREVIX_HAVE_MAGICK
// ImageMagick -unsharp 0x<sigma>+<gain>+0.
bool MagickUnsharp(const CHalvicImage8& in, double dSigma, double dGain, CHalvicImage8& out);
#endif
} // namespace SharpenPeers
