// Stroke-growing problems with a known answer: a seeded textured object (a disc and a bar) on a differently coloured
// textured background, in and out strokes drawn inside each side away from the edge, and the intersection-over-union
// of a grown inside mask with the truth outside the unknown band.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/Strokes/StrokeGrow.h"

namespace StrokeTestUtil
{
struct PROBLEM
{
    std::unique_ptr<CHalvicImage16> pImage;
    std::shared_ptr<CChannel8> pStroke; // 0 none, 1 out, 3 in
    std::unique_ptr<CChannel8> pTruth;  // 255 object
};

inline bool InObject(double x, double y, uint32_t w, uint32_t h)
{
    const double dx = x - w * 0.45, dy = y - h * 0.5, r = std::min(w, h) * 0.3;
    const bool bBar = x > w * 0.45 && x < w * 0.8 && std::fabs(dy) < h * 0.1;
    return dx * dx + dy * dy < r * r || bBar;
}

// bSeparable: object reddish, background greenish-blue, both with fine noise texture. Otherwise the whole image is
// one noise field (object and background alike), which no classifier can tell apart.
inline PROBLEM Make(uint32_t w, uint32_t h, uint32_t nSeed, bool bSeparable)
{
    PROBLEM p;
    p.pImage = std::make_unique<CHalvicImage16>();
    p.pImage->Create(w, h);
    p.pStroke = std::make_shared<CChannel8>();
    p.pStroke->Create(w, h);
    p.pTruth = std::make_unique<CChannel8>();
    p.pTruth->Create(w, h);
    std::mt19937 rng(nSeed);
    const double rStroke = std::min(w, h) * 0.3;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const bool bObject = InObject(x, y, w, h);
            const int n = int(rng() % 9000);
            CPixel16 px;
            if (!bSeparable)
                px = CPixel16(uint16_t(rng() % 60000), uint16_t(rng() % 60000), uint16_t(rng() % 60000));
            else if (bObject)
                px = CPixel16(uint16_t(30000 + n), uint16_t(6000 + n / 2), uint16_t(5000 + n / 3));
            else
                px = CPixel16(uint16_t(4000 + n / 3), uint16_t(16000 + n), uint16_t(20000 + n));
            *p.pImage->GetBuffer(int(x), int(y)) = px;
            p.pTruth->Set(int(x), int(y), bObject ? 255 : 0);
            // In-strokes: a cross through the disc's centre; out-strokes: a frame well outside the object.
            const double dx = x - w * 0.45, dy = y - h * 0.5;
            uint8_t s = STROKE_NONE;
            if ((std::fabs(dx) < 3 && std::fabs(dy) < rStroke * 0.7) || (std::fabs(dy) < 3 && std::fabs(dx) < rStroke * 0.7))
                s = STROKE_IN;
            const bool bFrame = x > w * 0.05 && x < w * 0.95 && y > h * 0.05 && y < h * 0.95 &&
                                (x < w * 0.05 + 5 || x > w * 0.95 - 5 || y < h * 0.05 + 5 || y > h * 0.95 - 5);
            if (bFrame)
                s = STROKE_OUT;
            p.pStroke->Set(int(x), int(y), s);
        }
    return p;
}

struct SCORE
{
    double dIoU = 0;        // object pixels outside the band: grown against the truth
    double dBandFraction = 0; // pixels in the band (inside mask not object, area mask not background)
};

inline SCORE Score(const CChannel8& in, const CChannel8& area, const CChannel8& truth)
{
    uint64_t nBoth = 0, nEither = 0, nBand = 0;
    for (uint32_t i = 0; i < truth.m_nbyteSize; ++i)
    {
        const bool bObject = in.m_pBits[i] > 128;
        const bool bBack = area.m_pBits[i] < 128;
        if (!bObject && !bBack)
        {
            ++nBand;
            continue;
        }
        const bool bTruth = truth.m_pBits[i] != 0;
        nBoth += bObject && bTruth;
        nEither += bObject || bTruth;
    }
    SCORE s;
    s.dIoU = nEither ? double(nBoth) / double(nEither) : 1.0;
    s.dBandFraction = double(nBand) / double(truth.m_nbyteSize);
    return s;
}
} // namespace StrokeTestUtil
