// Shared pieces of the noise-reduction and enlargement tests: a smooth colour scene, tinted or dimmed, seeded
// Gaussian noise over a picture, and the error measures (PSNR over the colour channels, RMS of one YUV slot, channel
// means).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestImages.h"

namespace NoiseTestKit
{
inline uint16_t Clamp16(double v)
{
    return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
}

// A smooth scene: a diagonal gradient, a bright disc and a dark bar, in colour, opaque.
inline std::unique_ptr<CHalvicImage16> Scene(uint32_t w, uint32_t h)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->Create(w, h);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            const double t = (double(x) / w + double(y) / h) / 2;
            double r = 12000 + 30000 * t, g = 20000 + 15000 * t, b = 36000 - 20000 * t;
            const double dx = x - w * 0.6, dy = y - h * 0.45;
            if (dx * dx + dy * dy < (h * 0.2) * (h * 0.2))
                r = 52000, g = 44000, b = 30000;
            if (x > w / 8 && x < w / 3 && y > h / 2 && y < h / 2 + h / 10)
                r = 6000, g = 7000, b = 9000;
            *img->GetBuffer(x, y) = CPixel16(Clamp16(r), Clamp16(g), Clamp16(b));
        }
    return img;
}

// The picture with seeded Gaussian noise of dSigma: the same value on all three channels (grey noise) or one each.
inline std::unique_ptr<CHalvicImage16> WithNoise(const CHalvicImage16& clean, double dSigma, uint32_t nSeed, bool bGrey)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->DuplicateFrom(&clean);
    std::mt19937 rng(nSeed);
    std::normal_distribution<double> noise(0.0, dSigma);
    for (uint32_t i = 0; i < img->m_nTotalPixel; i++)
    {
        CPixel16& p = img->m_pBits[i];
        const double nr = noise(rng);
        const double ng = bGrey ? nr : noise(rng);
        const double nb = bGrey ? nr : noise(rng);
        p = CPixel16(Clamp16(p.r + nr), Clamp16(p.g + ng), Clamp16(p.b + nb), p.a);
    }
    return img;
}

// The picture with each channel scaled by the tint's component / 65535 (a colour balance, or a darker exposure).
inline std::unique_ptr<CHalvicImage16> Tinted(const CHalvicImage16& img, CPixel16 pxTint)
{
    auto pOut = std::make_unique<CHalvicImage16>();
    pOut->DuplicateFrom(&img);
    for (uint32_t i = 0; i < pOut->m_nTotalPixel; i++)
    {
        CPixel16& p = pOut->m_pBits[i];
        p = CPixel16(static_cast<uint16_t>(uint32_t(p.r) * pxTint.r / 65535),
                     static_cast<uint16_t>(uint32_t(p.g) * pxTint.g / 65535),
                     static_cast<uint16_t>(uint32_t(p.b) * pxTint.b / 65535), p.a);
    }
    return pOut;
}

// For EXPECT_TRUE: every channel's mean sRGB level (TestImages::MeanLevels) of the result within dTolerance of the
// reference's.
inline ::testing::AssertionResult MeansNear(const CHalvicImage16& result, const CHalvicImage16& reference,
                                            double dTolerance)
{
    const TestImages::MEAN_LEVELS a = TestImages::MeanLevels(result), b = TestImages::MeanLevels(reference);
    if (std::abs(a.r - b.r) <= dTolerance && std::abs(a.g - b.g) <= dTolerance && std::abs(a.b - b.b) <= dTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "channel means moved by " << a.r - b.r << ", " << a.g - b.g << ", "
                                         << a.b - b.b << " levels";
}

inline double Psnr(const CHalvicImage16& a, const CHalvicImage16& b)
{
    double dSum = 0;
    for (uint32_t i = 0; i < a.m_nTotalPixel; i++)
    {
        const CPixel16 p = a.m_pBits[i], q = b.m_pBits[i];
        for (double d : {double(p.r) - q.r, double(p.g) - q.g, double(p.b) - q.b})
            dSum += d * d;
    }
    const double dMse = dSum / (3.0 * a.m_nTotalPixel);
    return 10 * std::log10(65535.0 * 65535.0 / dMse);
}

// Root-mean-square difference of one YUV slot (2 Y, 1 U, 0 V) between two RGB pictures.
inline double YuvRms(const CHalvicImage16& a, const CHalvicImage16& b, int nSlot)
{
    CHalvicImage16 ya, yb;
    ya.DuplicateFrom(&a);
    yb.DuplicateFrom(&b);
    ya.ToYUV();
    yb.ToYUV();
    double dSum = 0;
    for (uint32_t i = 0; i < a.m_nTotalPixel; i++)
    {
        const uint16_t* p = reinterpret_cast<const uint16_t*>(&ya.m_pBits[i]);
        const uint16_t* q = reinterpret_cast<const uint16_t*>(&yb.m_pBits[i]);
        const double d = double(p[nSlot]) - q[nSlot];
        dSum += d * d;
    }
    return std::sqrt(dSum / a.m_nTotalPixel);
}
} // namespace NoiseTestKit
