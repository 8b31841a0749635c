// Synthetic shots of one scene for the alignment and merge tests: a continuous textured scene that can be
// rendered exactly through any map, so a shot moved, turned or scaled against another needs no resampling.
// Header-only, on TestImages' seeded noise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestImages.h"

// A continuous textured scene: contour bands of two smooth lattice-noise fields (lattices from the shared seeded
// noise) crossing each other, which gives sharp detail in every direction at every scale the levels of the search
// see, on a gently varying colour; levels 20..200, so brightened copies do not clip. Any photo of it can be rendered
// exactly through any map, without resampling another photo.
class CShotScene
{
    static constexpr double SCENE_PI = 3.14159265358979323846;

public:
    explicit CShotScene(uint32_t nSeed)
    {
        for (int n = 0; n < FIELDS; n++)
            m_rgLattice[n] = TestImages::Noise8(LATTICE, LATTICE, nSeed * 7 + n);
    }

    CPixel8 At(double x, double y) const
    {
        const double l = 110 + 40 * std::sin(BANDS * 2 * SCENE_PI * Field(0, x, y)) +
                         40 * std::sin(BANDS * 2 * SCENE_PI * Field(1, x, y));
        const double u = 12 * (Field(2, x, y) - 0.5), v = 12 * (Field(3, x, y) - 0.5);
        auto level = [](double s) { return static_cast<uint8_t>(std::clamp(s, 20.0, 200.0) + 0.5); };
        return CPixel8(level(l + v), level(l - (u + v) / 2), level(l + u), 255);
    }

    // A photo of W x H whose pixel (X, Y) shows the scene point fnScene(X, Y).
    std::unique_ptr<CHalvicImage8> Render(int W, int H,
                                          const std::function<void(double, double, double&, double&)>& fnScene) const
    {
        auto img = std::make_unique<CHalvicImage8>();
        if (!img->Create(W, H))
            return nullptr;
        for (int Y = 0; Y < H; Y++)
            for (int X = 0; X < W; X++)
            {
                double x = 0, y = 0;
                fnScene(X, Y, x, y);
                img->PutPixel(X, Y, At(x, y));
            }
        return img;
    }

    std::unique_ptr<CHalvicImage8> Render(int W, int H) const
    {
        return Render(W, H, [](double X, double Y, double& x, double& y) { x = X, y = Y; });
    }

private:
    static constexpr int FIELDS = 4;
    static constexpr int LATTICE = 400;
    static constexpr double MARGIN = 16;  // lattice cells left of and above the scene's origin
    static constexpr double CELL = 19;    // lattice cell of the noise fields, in pixels
    static constexpr double BANDS = 4;    // contour bands across the noise's range
    static double Smooth(double t) { return t * t * (3 - 2 * t); }
    // Field n at (x, y), 0..1: the lattice values blended with smooth weights.
    double Field(int n, double x, double y) const
    {
        const double u = x / CELL + MARGIN, v = y / CELL + MARGIN;
        const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
        const double fu = Smooth(u - i), fv = Smooth(v - j);
        const CHalvicImage8& l = *m_rgLattice[n];
        auto at = [&](int a, int b) { return l.GetPixelSafe(a, b).g / 255.0; };
        return (at(i, j) * (1 - fu) + at(i + 1, j) * fu) * (1 - fv) +
               (at(i, j + 1) * (1 - fu) + at(i + 1, j + 1) * fu) * fv;
    }
    std::unique_ptr<CHalvicImage8> m_rgLattice[FIELDS];
};

// The photo of the same scene whose content lies (dx, dy) pixels further right and down than in the reference.
inline std::unique_ptr<CHalvicImage8> ShiftedShot(const CShotScene& scene, int W, int H, double dx, double dy)
{
    return scene.Render(W, H, [&](double X, double Y, double& x, double& y) { x = X - dx, y = Y - dy; });
}

// Shots of W x H moved by whole pixels, rendered once: shot i shows the scene moved by rgShifts[i] (each shift at
// most nMargin pixels either way), cut from one rendering of the scene larger by nMargin on every side.
inline std::vector<std::unique_ptr<CHalvicImage8>> WholeShiftedShots(const CShotScene& scene, int W, int H,
                                                                     const std::vector<std::pair<int, int>>& rgShifts,
                                                                     int nMargin)
{
    const auto pCanvas = scene.Render(W + 2 * nMargin, H + 2 * nMargin, [&](double X, double Y, double& x, double& y) {
        x = X - nMargin, y = Y - nMargin;
    });
    std::vector<std::unique_ptr<CHalvicImage8>> rg;
    for (const auto& shift : rgShifts)
    {
        auto img = std::make_unique<CHalvicImage8>();
        if (!pCanvas || !img->Create(W, H))
            return {};
        // Pixel (X, Y) of the shot shows scene point (X - dx, Y - dy).
        for (int Y = 0; Y < H; Y++)
            for (int X = 0; X < W; X++)
                img->PutPixel(X, Y, pCanvas->GetPixel(X - shift.first + nMargin, Y - shift.second + nMargin));
        rg.push_back(std::move(img));
    }
    return rg;
}
