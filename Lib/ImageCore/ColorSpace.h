// The two kinds of colour and the conversions between them: 8-bit images hold gamma-encoded sRGB or Adobe RGB, the
// 16-bit working image holds linear light in Adobe RGB primaries. The four global tables are filled once by
// CColorSpace::Init (through InitImageCore) and only read afterwards, so every thread may convert without a lock.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

#include <cstdint>

// Scale convention: an 8-bit value v stands for v / 256 and a 16-bit value u for u / 65536.
extern uint16_t g_sRGB[256];          // sRGB-encoded 8-bit value -> linear 16-bit
extern uint16_t g_AdobeRGB[256];      // Adobe RGB-encoded 8-bit value -> linear 16-bit
extern uint8_t g_sRGBTab[65536];      // linear 16-bit -> sRGB-encoded 8-bit
extern uint8_t g_AdobeRGBTab[65536];  // linear 16-bit -> Adobe RGB-encoded 8-bit

// Colour conversions. The class has no state; every operation is static and may also be called on an instance.
// The four image conversions need both images to hold the same number of pixels (the caller sizes the
// destination) and walk them as flat arrays.
class CColorSpace
{
public:
    // Fills the four tables; later calls do nothing.
    static void Init();

    // sRGB encoding and decoding of a value 0..1.
    static double LineToGamma(double x);
    static double GammaToLine(double x);

    // Type 2: FromARGBTo16; type 1: FromSRGBTo16; other types: nothing.
    static void ToARGB16(const CHalvicImage8* pBmp, CHalvicImage16* pImage, int nType);
    static void FromSRGBTo16(const CHalvicImage8* pBmp, CHalvicImage16* pImage);
    static void FromARGBTo16(const CHalvicImage8* pBmp, CHalvicImage16* pImage);
    static void ToSRGB(const CHalvicImage16* pImage, CHalvicImage8* pBmp);
    static void ToAdobeRGB(const CHalvicImage16* pImage, CHalvicImage8* pBmp);

    // ToSRGB and FromSRGBTo16 on pixel arrays of nCount pixels.
    static void PixelToSRGB8(const CPixel16* pSrc, CPixel8* pDst, int nCount);
    static void PixelFromSRGB8(CPixel16* pDst, const CPixel8* pSrc, int nCount);

    // Change of primaries from Adobe RGB to sRGB, staying linear and 16-bit (red and blue move, green and alpha stay).
    static void TosRGB16(CHalvicImage16* pImage);
    static CPixel16 TosRGB16(CPixel16 px);

    // In place: H, S, L (0..65535) in the r, g, b slots; alpha untouched. HSLToRGB is the inverse.
    static void RGBToHSL(CPixel16* pPixels, int nCount);
    static void HSLToRGB(CPixel16* pPixels, int nCount);
};

// One channel of the HSL inverse.
double Hue2RGB(double m1, double m2, double dHue);
