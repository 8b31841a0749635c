// libvips and ImageMagick unsharp masks on 8-bit pictures.
#include "Bench/Common/SharpenPeers.h"

#include <utility>
#include <vector>

#include "Bench/Common/ImagePeers.h"

namespace SharpenPeers
{
#ifdef TREVIX_HAVE_VIPS
// Sharpens a picture with libvips or ImageMagick: the pixels go into the peer's own image, its
// filter runs, and the result comes back as 8-bit pixels. VipsSharpen writes into the pixels out
// already has, while MagickUnsharp replaces out with a copy. Both return false and leave out
// untouched when the peer fails.
bool VipsSharpen(const CHalvicImage8& in, double dSigma, double dGain, CHalvicImage8& out)
{
    // vips reads R, G, B in that order: the bytes go over with blue and red swapped.
    CHalvicImage8 rgba;
    rgba.DuplicateFrom(&in);
    for (uint32_t i = 0; i < rgba.m_nTotalPixel; i++)
        std::swap(rgba.m_pBits[i].r, rgba.m_pBits[i].b);
    std::vector<uint8_t> rg;
    const bool bOk = ImagePeers::VipsRun(
        rgba.m_pBits, in.m_nWidth, in.m_nHeight, VIPS_FORMAT_UCHAR,
        [&](VipsImage* pIn) -> VipsImage* {
            VipsImage *pSrgb = nullptr, *pOut = nullptr;
            // The copy only labels the bytes as sRGB, which the sharpening relies on when it
            // converts to its own colour space.
            if (vips_copy(pIn, &pSrgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr))
                return nullptr;
            const int nErr =
                vips_sharpen(pSrgb, &pOut, "sigma", dSigma, "m1", dGain, "m2", dGain, "x1", 0.0, nullptr);
            // The sharpened image holds its own reference to its input, so this one can go before
            // any pixel is computed.
            g_object_unref(pSrgb);
            return nErr ? nullptr : pOut;
        },
        size_t(in.m_nTotalPixel) * 4, &rg);
    if (!bOk)
        return false;
    // Four bytes a pixel, red first: pixel 2 takes bytes 8, 9 and 10.
    for (uint32_t i = 0; i < in.m_nTotalPixel; i++)
        out.m_pBits[i] = CPixel8(rg[4 * i], rg[4 * i + 1], rg[4 * i + 2], 255);
    return true;
}
#endif

#ifdef TREVIX_HAVE_MAGICK
bool MagickUnsharp(const CHalvicImage8& in, double dSigma, double dGain, CHalvicImage8& out)
{
    Image* pImage = ImagePeers::MagickImageOf(in);
    if (!pImage)
        return false;
    ExceptionInfo* pException = AcquireExceptionInfo();
    // Radius 0 lets ImageMagick derive the kernel size from sigma; threshold 0 sharpens even the
    // smallest differences.
    Image* pSharp = UnsharpMaskImage(pImage, 0, dSigma, dGain, 0, pException);
    DestroyExceptionInfo(pException);
    DestroyImage(pImage);
    CHalvicImage8 result;
    const bool bOk = pSharp && ImagePeers::MagickPixels(pSharp, &result);
    if (pSharp)
        DestroyImage(pSharp);
    if (bOk)
        out.DuplicateFrom(&result);
    return bOk;
}
#endif
} // namespace SharpenPeers
