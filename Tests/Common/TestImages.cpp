// Generated test images and the image compare helper.
#include "Tests/Common/TestImages.h"

#include "Lib/ImageCore/ColorSpace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

namespace TestImages
{
namespace
{
// Components as fractions 0..1 in the order r, g, b, a.
using Rgba = std::array<double, 4>;

// The trip to a fraction and back through Generate at the same depth restores the exact value,
// since lround removes the tiny floating-point error. Flat and checker images therefore hold
// precisely the pixels they were given.
Rgba ToRgba(const CPixel8& p)
{
    return {p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0};
}
Rgba ToRgba(const CPixel16& p)
{
    return {p.r / 65535.0, p.g / 65535.0, p.b / 65535.0, p.a / 65535.0};
}

// dMax must be the full value of Pixel's components: 255 for CPixel8, 65535 for CPixel16. fn
// returns fractions and knows nothing of the depth, which lets both depths share one pattern
// function. It is called once per pixel in row order, and NoiseFn depends on that. Null when
// Create fails.
template <class Image, class Pixel, class Fn>
std::unique_ptr<Image> Generate(uint32_t nWidth, uint32_t nHeight, double dMax, Fn fn)
{
    auto pImg = std::make_unique<Image>();
    if (!pImg->Create(nWidth, nHeight))
        return nullptr;
    for (uint32_t y = 0; y < pImg->m_nHeight; ++y)
        for (uint32_t x = 0; x < pImg->m_nWidth; ++x)
        {
            const Rgba c = fn(x, y);
            Pixel* p = pImg->GetBuffer(static_cast<int>(x), static_cast<int>(y));
            using T = decltype(p->r);
            // Clamped before the cast, which would otherwise wrap: a fraction of 1.2 gives 306,
            // which is 50 in 8 bits.
            p->r = static_cast<T>(std::lround(std::clamp(c[0], 0.0, 1.0) * dMax));
            p->g = static_cast<T>(std::lround(std::clamp(c[1], 0.0, 1.0) * dMax));
            p->b = static_cast<T>(std::lround(std::clamp(c[2], 0.0, 1.0) * dMax));
            p->a = static_cast<T>(std::lround(std::clamp(c[3], 0.0, 1.0) * dMax));
        }
    return pImg;
}

auto RampFn(uint32_t nWidth, uint32_t nHeight)
{
    // Divides by the last index so that the far edge reaches exactly 1. At least 1, so a single
    // column or row does not divide by zero; a one-column image has red 0 and full blue.
    const double dW = std::max(1u, nWidth - 1), dH = std::max(1u, nHeight - 1);
    return [=](uint32_t x, uint32_t y) { return Rgba{x / dW, y / dH, 1.0 - x / dW, 1.0}; };
}

auto CheckerFn(uint32_t nCell, Rgba a, Rgba b)
{
    // A cell size of 0 would divide by zero below, so it counts as 1.
    nCell = std::max(1u, nCell);
    // Integer division gives the cell's column and row, and the parity of their sum picks the
    // colour. With nCell 2, pixel (3, 0) is in cell (1, 0), sum 1, so b; pixel (3, 2) is in cell
    // (1, 1), sum 2, so a.
    return [=](uint32_t x, uint32_t y) { return ((x / nCell + y / nCell) % 2 == 0) ? a : b; };
}

auto NoiseFn(uint32_t nSeed, bool bNoisyAlpha)
{
    // The generator must outlive this function and advance inside a lambda whose captured copies
    // are const. A shared pointer allows both; copies of the lambda continue one common sequence.
    auto pGen = std::make_shared<std::mt19937>(nSeed);
    return [=](uint32_t, uint32_t) {
        Rgba c;
        // The top 24 of 32 bits over the largest 24-bit number, so both 0 and 1 can occur.
        for (int i = 0; i < 4; ++i)
            c[i] = ((*pGen)() >> 8) / double(0xFFFFFF);
        // Alpha is drawn first and then overwritten, so every pixel uses four draws and the
        // colours for a seed are the same with or without noisy alpha.
        if (!bNoisyAlpha)
            c[3] = 1.0;
        return c;
    };
}

auto DiscFn(uint32_t nWidth, uint32_t nHeight, double dRadius, double dEdge, Rgba in, Rgba out)
{
    return [=](uint32_t x, uint32_t y) {
        const double dCover = DiscCoverage(nWidth, nHeight, dRadius, dEdge, x, y);
        Rgba c;
        // The colours are mixed here already, and alpha then holds the coverage as well. Pixels
        // outside the disc keep the colour of out with alpha 0, and the alpha values of in and out
        // are not used.
        for (int i = 0; i < 3; ++i)
            c[i] = in[i] * dCover + out[i] * (1 - dCover);
        c[3] = dCover;
        return c;
    };
}

template <class Image>
CompareResult CompareImages(const Image& imgA, const Image& imgB, bool bAlpha)
{
    CompareResult res;
    res.bSameSize = imgA.m_nWidth == imgB.m_nWidth && imgA.m_nHeight == imgB.m_nHeight;
    // For equal sizes without pixels the result has bSameSize true and nMaxError 0, just like
    // identical images, so a caller has to check the buffers itself, as Near does.
    if (!res.bSameSize || imgA.m_pBits == nullptr || imgB.m_pBits == nullptr)
        return res;
    for (uint32_t y = 0; y < imgA.m_nHeight; ++y)
        for (uint32_t x = 0; x < imgA.m_nWidth; ++x)
        {
            const auto pa = imgA.GetPixel(static_cast<int>(x), static_cast<int>(y));
            const auto pb = imgB.GetPixel(static_cast<int>(x), static_cast<int>(y));
            // With bAlpha false the alpha slot stays 0 and can never become the maximum.
            const int rgErr[4] = {std::abs(pa.r - pb.r), std::abs(pa.g - pb.g), std::abs(pa.b - pb.b),
                                  bAlpha ? std::abs(pa.a - pb.a) : 0};
            for (int c = 0; c < 4; ++c)
                if (rgErr[c] > res.nMaxError)
                {
                    res.nMaxError = rgErr[c];
                    res.x = static_cast<int>(x);
                    res.y = static_cast<int>(y);
                    res.chComponent = "rgba"[c];
                }
        }
    return res;
}

template <class Image>
::testing::AssertionResult Near(const Image& imgA, const Image& imgB, int nTolerance, bool bAlpha)
{
    const CompareResult res = CompareImages(imgA, imgB, bAlpha);
    // All the conditions are needed, because nMaxError is also 0 when nothing was compared.
    if (res.bSameSize && imgA.m_pBits != nullptr && imgB.m_pBits != nullptr && res.nMaxError <= nTolerance)
        return ::testing::AssertionSuccess();
    std::ostringstream os;
    if (!res.bSameSize)
        os << "sizes differ: " << imgA.m_nWidth << "x" << imgA.m_nHeight << " vs " << imgB.m_nWidth << "x"
           << imgB.m_nHeight;
    else if (imgA.m_pBits == nullptr || imgB.m_pBits == nullptr)
        os << "an image is empty";
    else
        os << res.Describe() << " (tolerance " << nTolerance << ")";
    return ::testing::AssertionFailure() << os.str();
}
} // namespace

std::string CompareResult::Describe() const
{
    std::ostringstream os;
    // Tested first, since images of different sizes are never scanned and still have nMaxError 0.
    if (!bSameSize)
        os << "sizes differ";
    else if (nMaxError == 0)
        os << "identical";
    else
        os << "max error " << nMaxError << " in " << chComponent << " at (" << x << ", " << y << ")";
    return os.str();
}

double DiscCoverage(uint32_t nWidth, uint32_t nHeight, double dRadius, double dEdge, uint32_t x, uint32_t y)
{
    // The centre in pixel indices: for width 5 it is pixel 2, for width 4 it is 1.5, midway
    // between the two middle pixels, so the disc is symmetric either way.
    const double cx = (nWidth - 1) / 2.0, cy = (nHeight - 1) / 2.0;
    const double d = std::hypot(x - cx, y - cy);
    // A hard edge is handled apart because the formula below divides by dEdge. A pixel exactly at
    // dRadius counts as inside.
    if (dEdge <= 0)
        return d <= dRadius ? 1.0 : 0.0;
    // With dRadius 10 and dEdge 4, a distance of 8 gives 1, 10 gives 0.5 and 12 gives 0.
    return std::clamp((dRadius + dEdge / 2 - d) / dEdge, 0.0, 1.0);
}

std::unique_ptr<CHalvicImage8> Flat8(uint32_t nWidth, uint32_t nHeight, CPixel8 px)
{
    const Rgba c = ToRgba(px);
    return Generate<CHalvicImage8, CPixel8>(nWidth, nHeight, 255, [=](uint32_t, uint32_t) { return c; });
}
std::unique_ptr<CHalvicImage16> Flat16(uint32_t nWidth, uint32_t nHeight, CPixel16 px)
{
    const Rgba c = ToRgba(px);
    return Generate<CHalvicImage16, CPixel16>(nWidth, nHeight, 65535, [=](uint32_t, uint32_t) { return c; });
}
std::unique_ptr<CHalvicImage8> Ramp8(uint32_t nWidth, uint32_t nHeight)
{
    return Generate<CHalvicImage8, CPixel8>(nWidth, nHeight, 255, RampFn(nWidth, nHeight));
}
std::unique_ptr<CHalvicImage16> Ramp16(uint32_t nWidth, uint32_t nHeight)
{
    return Generate<CHalvicImage16, CPixel16>(nWidth, nHeight, 65535, RampFn(nWidth, nHeight));
}
std::unique_ptr<CHalvicImage8> Checker8(uint32_t nWidth, uint32_t nHeight, uint32_t nCell, CPixel8 pxA, CPixel8 pxB)
{
    return Generate<CHalvicImage8, CPixel8>(nWidth, nHeight, 255, CheckerFn(nCell, ToRgba(pxA), ToRgba(pxB)));
}
std::unique_ptr<CHalvicImage16> Checker16(uint32_t nWidth, uint32_t nHeight, uint32_t nCell, CPixel16 pxA,
                                          CPixel16 pxB)
{
    return Generate<CHalvicImage16, CPixel16>(nWidth, nHeight, 65535, CheckerFn(nCell, ToRgba(pxA), ToRgba(pxB)));
}
std::unique_ptr<CHalvicImage8> Noise8(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed, bool bNoisyAlpha)
{
    return Generate<CHalvicImage8, CPixel8>(nWidth, nHeight, 255, NoiseFn(nSeed, bNoisyAlpha));
}
std::unique_ptr<CHalvicImage16> Noise16(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed, bool bNoisyAlpha)
{
    // The same seed and size yield the same fractions as Noise8, only scaled to 65535 instead of
    // 255.
    return Generate<CHalvicImage16, CPixel16>(nWidth, nHeight, 65535, NoiseFn(nSeed, bNoisyAlpha));
}
std::unique_ptr<CHalvicImage8> Disc8(uint32_t nWidth, uint32_t nHeight, double dRadius, double dEdge,
                                     CPixel8 pxInside, CPixel8 pxOutside)
{
    return Generate<CHalvicImage8, CPixel8>(nWidth, nHeight, 255,
                                            DiscFn(nWidth, nHeight, dRadius, dEdge, ToRgba(pxInside),
                                                   ToRgba(pxOutside)));
}
std::unique_ptr<CHalvicImage16> Disc16(uint32_t nWidth, uint32_t nHeight, double dRadius, double dEdge,
                                       CPixel16 pxInside, CPixel16 pxOutside)
{
    return Generate<CHalvicImage16, CPixel16>(nWidth, nHeight, 65535,
                                              DiscFn(nWidth, nHeight, dRadius, dEdge, ToRgba(pxInside),
                                                     ToRgba(pxOutside)));
}

CompareResult Compare(const CHalvicImage8& imgA, const CHalvicImage8& imgB, bool bAlpha)
{
    return CompareImages(imgA, imgB, bAlpha);
}
CompareResult Compare(const CHalvicImage16& imgA, const CHalvicImage16& imgB, bool bAlpha)
{
    return CompareImages(imgA, imgB, bAlpha);
}
::testing::AssertionResult ImagesNear(const CHalvicImage8& imgA, const CHalvicImage8& imgB, int nTolerance,
                                      bool bAlpha)
{
    return Near(imgA, imgB, nTolerance, bAlpha);
}
::testing::AssertionResult ImagesNear(const CHalvicImage16& imgA, const CHalvicImage16& imgB, int nTolerance,
                                      bool bAlpha)
{
    return Near(imgA, imgB, nTolerance, bAlpha);
}
::testing::AssertionResult SameImages(const CHalvicImage16& imgA, const CHalvicImage16& imgB)
{
    return Near(imgA, imgB, 0, true);
}
double Psnr(const CHalvicImage8& imgA, const CHalvicImage8& imgB)
{
    if (imgA.m_nWidth != imgB.m_nWidth || imgA.m_nHeight != imgB.m_nHeight || imgA.m_nTotalPixel == 0)
        return 0;
    // A double, since the squared differences of a large image could overflow a 32-bit sum.
    double dSum = 0;
    for (uint32_t i = 0; i < imgA.m_nTotalPixel; ++i)
    {
        const CPixel8 a = imgA.m_pBits[i], b = imgB.m_pBits[i];
        for (const int d : {a.r - b.r, a.g - b.g, a.b - b.b})
            dSum += double(d) * d;
    }
    // Three components per pixel; alpha takes no part.
    const double dMse = dSum / (3.0 * imgA.m_nTotalPixel);
    // Equal images would divide by zero, so they get the fixed 99. When every component is off by
    // 1, the mean square is 1 and the result is about 48.1 dB.
    return dMse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / dMse);
}

std::unique_ptr<CHalvicImage8> Crop(const CHalvicImage8& img, int x, int y, int w, int h)
{
    auto pOut = std::make_unique<CHalvicImage8>();
    // The order matters: Create runs only after the rectangle has passed, so a negative w or h
    // never gets converted to a huge unsigned size.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > int(img.m_nWidth) || y + h > int(img.m_nHeight) ||
        !pOut->Create(uint32_t(w), uint32_t(h)))
        return nullptr;
    // Copied row by row, because the rows of the source and of the crop have different lengths.
    for (int row = 0; row < h; ++row)
        std::memcpy(pOut->GetBuffer(0, row), img.GetBuffer(x, y + row), size_t(w) * sizeof(CPixel8));
    return pOut;
}

MEAN_LEVELS MeanLevels(const CHalvicImage16& img)
{
    double r = 0, g = 0, b = 0;
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
    {
        // Each component indexes the table, which InitImageCore must have filled. Converting
        // before averaging is what makes these visible levels: half black and half white gives
        // about 127.5, while the linear mean would convert to about 188.
        r += g_sRGBTab[img.m_pBits[i].r];
        g += g_sRGBTab[img.m_pBits[i].g];
        b += g_sRGBTab[img.m_pBits[i].b];
    }
    // At least 1, so an image without pixels gives zeros rather than NaN.
    const double n = std::max<uint32_t>(img.m_nTotalPixel, 1);
    return MEAN_LEVELS{r / n, g / n, b / n};
}

} // namespace TestImages
