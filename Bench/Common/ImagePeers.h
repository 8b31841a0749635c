// The libvips, ImageMagick and GEGL ends every peer of a 16-bit (or 8-bit) picture needs, written once: our picture
// handed to the peer as a four-band B, G, R, A image, and the peer's result brought back as samples. Each is
// declared only when its peer was found at configure time (TREVIX_HAVE_VIPS, TREVIX_HAVE_MAGICK, TREVIX_HAVE_GEGL).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"

#ifdef TREVIX_HAVE_VIPS
#include <vips/vips.h>
#endif
#ifdef TREVIX_HAVE_MAGICK
#include <magick/MagickCore.h>
#endif
#ifdef TREVIX_HAVE_GEGL
#include <gegl.h>
#endif

namespace ImagePeers
{
using SAMPLES = std::vector<uint16_t>; // B, G, R, A samples of a 16-bit result

// Mean absolute difference of the colour samples (B, G, R) of our result and a peer's, every 7th pixel: how a
// benchmark shows that both sides did comparable work.
double MeanColourDifference(const CHalvicImage16& ours, const SAMPLES& peer);

#ifdef TREVIX_HAVE_VIPS
// Wraps the nWidth x nHeight pixels at pBits (four bands of nFormat) as a vips image, runs fnOp on it (a new image,
// or null on failure) and writes the result to memory, which is when vips evaluates its pipeline. pOut, when given,
// receives the result's bytes. True when every step worked and, with nExpectBytes above 0, the result holds exactly
// that many bytes.
bool VipsRun(const void* pBits, int nWidth, int nHeight, VipsBandFormat nFormat,
             const std::function<VipsImage*(VipsImage*)>& fnOp, size_t nExpectBytes, std::vector<uint8_t>* pOut);
// The same for one of our 16-bit pictures, with the result as samples.
bool VipsRun16(const CHalvicImage16& img, const std::function<VipsImage*(VipsImage*)>& fnOp, size_t nExpectBytes,
               SAMPLES* pOut);
#endif

// The RGBA rows of a picture (red first, as a peer is handed them), made outside the timed runs.
std::vector<uint8_t> RgbaRows(const CHalvicImage8& img);
// vips pngsave of nWidth x nHeight RGBA rows (red first) to szPath at compression 6, as a user of libvips saves a
// PNG; false when the peer is missing or failed.
bool VipsPngSave(std::vector<uint8_t>& rgRgba, int nWidth, int nHeight, const std::string& szPath);

#ifdef TREVIX_HAVE_MAGICK
// One of our 16-bit pictures as an ImageMagick image (B, G, R, A shorts); null on failure. DestroyImage frees it.
Image* MagickImageOf(const CHalvicImage16& img);
// The whole of pImage as B, G, R, A 16-bit samples; false on failure.
bool MagickSamples(Image* pImage, SAMPLES* pOut);
// The same two for 8-bit pictures: ours as B, G, R, A chars, and pImage's pixels into pOut (created at its size).
Image* MagickImageOf(const CHalvicImage8& img);
bool MagickPixels(Image* pImage, CHalvicImage8* pOut);
#endif

#ifdef TREVIX_HAVE_GEGL
// One of our 16-bit pictures as a GEGL buffer in "RGBA u16"; null on failure. g_object_unref frees it.
GeglBuffer* GeglBufferOf(const CHalvicImage16& img);
// Processes the graph ending in pOutput over the nWidth x nHeight rectangle at the origin into "RGBA u16"; pOut,
// when given, receives it as B, G, R, A samples (the order swapped outside what a timed run needs).
bool GeglBlit16(GeglNode* pOutput, int nWidth, int nHeight, SAMPLES* pOut);
#endif
} // namespace ImagePeers
