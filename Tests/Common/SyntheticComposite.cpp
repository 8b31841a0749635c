// Synthetic composites with known F, B and alpha, trimaps and benchmark metrics.
#include "Tests/Common/SyntheticComposite.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace SyntheticComposite
{
namespace
{
constexpr double PI = 3.14159265358979323846;
constexpr double GRADIENT_SIGMA = 1.4;

// Uniform double in [a, b) from the generator's raw bits (std::uniform_real_distribution differs between libraries).
double Uniform(std::mt19937& rng, double a, double b)
{
    return a + (b - a) * (rng() / 4294967296.0);
}

// A smooth colour texture: a base colour plus three low-frequency waves per component.
struct TEXTURE
{
    double rgBase[3];
    double rgAmp[3][3];
    double rgFx[3][3], rgFy[3][3], rgPhase[3][3];
    void Init(std::mt19937& rng, const double rgLo[3], const double rgHi[3], double dScale)
    {
        for (int c = 0; c < 3; ++c)
        {
            rgBase[c] = Uniform(rng, rgLo[c], rgHi[c]);
            for (int k = 0; k < 3; ++k)
            {
                rgAmp[c][k] = Uniform(rng, 0.02, 0.08);
                rgFx[c][k] = Uniform(rng, -1, 1) * 2 * PI / dScale * (k + 1);
                rgFy[c][k] = Uniform(rng, -1, 1) * 2 * PI / dScale * (k + 1);
                rgPhase[c][k] = Uniform(rng, 0, 2 * PI);
            }
        }
    }
    double At(int c, double x, double y) const
    {
        double v = rgBase[c];
        for (int k = 0; k < 3; ++k)
            v += rgAmp[c][k] * std::sin(rgFx[c][k] * x + rgFy[c][k] * y + rgPhase[c][k]);
        return std::clamp(v, 0.0, 1.0);
    }
};

struct DISC
{
    double cx, cy, r, edge;
};
// A strand: y = y0 + amp sin(f x + phase) for x in [x0, x1), half-width hw (0.5 or 1).
struct STRAND
{
    double x0, x1, y0, amp, f, phase, hw;
};

uint16_t To16(double v)
{
    return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
}

// The coverage of a soft-edged disc: 1 inside, 0 outside, linear over its edge width.
double DiscCoverage(const DISC& d, double px, double py)
{
    return std::clamp((d.r + d.edge / 2 - std::hypot(px - d.cx, py - d.cy)) / d.edge, 0.0, 1.0);
}

// The object at a pixel centre: its alpha, and its colour (b, g, r on 0..1) in rgF where the alpha is not 0.
using SHAPE = std::function<double(double px, double py, double* rgF)>;

void ColourAt(const TEXTURE& tex, double px, double py, double* rgF)
{
    for (int c = 0; c < 3; ++c)
        rgF[c] = tex.At(c, px, py);
}

// Three soft discs, ten strands of half-width 0.5 or 1 and a band of alpha 0.5.
SHAPE MixedShape(std::mt19937& rng, double w, double h, const TEXTURE& texF)
{
    const double s = std::min(w, h);
    std::vector<DISC> rgDiscs(3);
    for (DISC& d : rgDiscs)
        d = {Uniform(rng, 0.3, 0.7) * w, Uniform(rng, 0.3, 0.7) * h, Uniform(rng, 0.12, 0.22) * s,
             Uniform(rng, 2.0, std::max(3.0, s / 100))};
    std::vector<STRAND> rgStrands(10);
    for (STRAND& st : rgStrands)
    {
        const double x0 = Uniform(rng, 0.1, 0.6) * w;
        st = {x0, x0 + Uniform(rng, 0.15, 0.35) * w, Uniform(rng, 0.1, 0.9) * h, Uniform(rng, 0.01, 0.05) * s,
              2 * PI / (Uniform(rng, 0.1, 0.4) * s), Uniform(rng, 0, 2 * PI), (rng() & 1) ? 1.0 : 0.5};
    }
    // The semi-transparent band: a horizontal strip of alpha 0.5 with 3 px ramps.
    const double dBandTop = Uniform(rng, 0.75, 0.82) * h, dBandHeight = std::max(6.0, 0.05 * h);
    const double dBandLeft = 0.1 * w, dBandRight = 0.9 * w;
    return [=, &texF](double px, double py, double* rgF) {
        double a = 0;
        for (const DISC& d : rgDiscs)
            a = std::max(a, DiscCoverage(d, px, py));
        for (const STRAND& st : rgStrands)
        {
            if (px < st.x0 || px >= st.x1)
                continue;
            const double cy = st.y0 + st.amp * std::sin(st.f * px + st.phase);
            const double slope = st.amp * st.f * std::cos(st.f * px + st.phase);
            const double dist = std::abs(py - cy) / std::sqrt(1 + slope * slope);
            a = std::max(a, std::clamp(st.hw + 0.5 - dist, 0.0, 1.0));
        }
        if (px >= dBandLeft && px < dBandRight)
        {
            const double dIn = std::min({py - dBandTop, dBandTop + dBandHeight - py, px - dBandLeft, dBandRight - px});
            a = std::max(a, 0.5 * std::clamp(dIn / 3, 0.0, 1.0));
        }
        ColourAt(texF, px, py, rgF);
        return a;
    };
}

// A hair: a wavy line from its root along the unit direction (dx, dy) over len pixels. Across it (v, to the left of
// the direction) its centre lies at amp (sin(f u + phase) - sin(phase)) at u pixels along, so it starts at the root;
// hw is its half-width.
struct HAIR
{
    double x0, y0, dx, dy, len, amp, f, phase, hw;
    void CentreAt(double u, double& x, double& y) const
    {
        const double v = amp * (std::sin(f * u + phase) - std::sin(phase));
        x = x0 + u * dx - v * dy;
        y = y0 + u * dy + v * dx;
    }
};

double HairCoverage(const HAIR& st, double px, double py)
{
    const double rx = px - st.x0, ry = py - st.y0;
    const double u = rx * st.dx + ry * st.dy, v = ry * st.dx - rx * st.dy;
    if (u < 0 || u > st.len)
        return 0;
    const double c = st.amp * (std::sin(st.f * u + st.phase) - std::sin(st.phase));
    const double slope = st.amp * st.f * std::cos(st.f * u + st.phase);
    return std::clamp(st.hw + 0.5 - std::abs(v - c) / std::sqrt(1 + slope * slope), 0.0, 1.0);
}

// A close-up of brown hair: a head cut by the lower edge, and 2.5 strands per pixel of the shorter side, 1, 2 or
// 3 px wide, rooted just inside its upper half and fanning outwards over most of the frame, crossing each other. The
// strands are indexed by the square tiles they pass through, so a pixel looks only at its tile's strands.
SHAPE HairShape(std::mt19937& rng, double w, double h, const TEXTURE& texF)
{
    constexpr double STRANDS_PER_PIXEL = 2.5;
    constexpr int TILE = 32;
    constexpr double WALK_STEP = 4; // pixels along a strand between the tile marks
    const double s = std::min(w, h);
    const DISC head{0.5 * w, 0.85 * h, 0.42 * s, 2.0};
    const double rgLo[3] = {0.05, 0.12, 0.25}, rgHi[3] = {0.15, 0.25, 0.45}; // b, g, r
    TEXTURE texHair;
    texHair.Init(rng, rgLo, rgHi, s / 5);
    std::vector<HAIR> rgHairs(static_cast<size_t>(STRANDS_PER_PIXEL * s));
    for (HAIR& st : rgHairs)
    {
        const double dAngle = Uniform(rng, 1.1 * PI, 1.9 * PI); // the upper half (y grows downwards)
        const double dTurn = dAngle + Uniform(rng, -0.35, 0.35);
        st.x0 = head.cx + (head.r - 6) * std::cos(dAngle);
        st.y0 = head.cy + (head.r - 6) * std::sin(dAngle);
        st.dx = std::cos(dTurn);
        st.dy = std::sin(dTurn);
        st.len = Uniform(rng, 0.08, 0.6) * s;
        st.amp = Uniform(rng, 0.005, 0.02) * s;
        st.f = 2 * PI / (Uniform(rng, 0.1, 0.3) * s);
        st.phase = Uniform(rng, 0, 2 * PI);
        st.hw = 0.5 * (1 + rng() % 3);
    }
    const int nTilesX = static_cast<int>(w) / TILE + 1, nTilesY = static_cast<int>(h) / TILE + 1;
    auto pTiles = std::make_shared<std::vector<std::vector<uint32_t>>>(static_cast<size_t>(nTilesX) * nTilesY);
    for (uint32_t i = 0; i < rgHairs.size(); ++i)
    {
        const HAIR& st = rgHairs[i];
        const double dReach = st.hw + 1 + WALK_STEP;
        for (double u = 0; u < st.len + WALK_STEP; u += WALK_STEP)
        {
            double x, y;
            st.CentreAt(std::min(u, st.len), x, y);
            const int tx0 = std::max(0, static_cast<int>((x - dReach) / TILE));
            const int tx1 = std::min(nTilesX - 1, static_cast<int>((x + dReach) / TILE));
            const int ty0 = std::max(0, static_cast<int>((y - dReach) / TILE));
            const int ty1 = std::min(nTilesY - 1, static_cast<int>((y + dReach) / TILE));
            for (int ty = ty0; ty <= ty1; ++ty)
                for (int tx = tx0; tx <= tx1; ++tx)
                {
                    std::vector<uint32_t>& rgTile = (*pTiles)[static_cast<size_t>(ty) * nTilesX + tx];
                    if (rgTile.empty() || rgTile.back() != i)
                        rgTile.push_back(i);
                }
        }
    }
    return [=, &texF](double px, double py, double* rgF) {
        const double dHead = DiscCoverage(head, px, py);
        double dHair = 0;
        for (const uint32_t i : (*pTiles)[static_cast<size_t>(py / TILE) * nTilesX + static_cast<size_t>(px / TILE)])
            dHair = std::max(dHair, HairCoverage(rgHairs[i], px, py));
        ColourAt(dHair > dHead ? texHair : texF, px, py, rgF);
        return std::max(dHead, dHair);
    };
}

// The length of [-L/2, L/2] within [t0, t1].
double Overlap(double t0, double t1, double dHalf)
{
    return std::max(0.0, std::min(t1, dHalf) - std::max(t0, -dHalf));
}

// A disc and a turned bar, each smeared along a direction of its own: alpha is the share of a segment of the blur's
// length through the pixel (along that direction) that lies within the shape, averaged over 2 x 2 points in the pixel
// so that edges along the motion are smooth too.
SHAPE MotionBlurShape(std::mt19937& rng, double w, double h, const TEXTURE& texF)
{
    const double s = std::min(w, h);
    const double dMaxBlur = std::max(12.0, 0.012 * s);
    const double cx = 0.3 * w, cy = 0.5 * h, r = 0.18 * s;
    const double a1 = Uniform(rng, 0, PI), L1 = Uniform(rng, 8, dMaxBlur);
    const double bx = 0.72 * w, by = 0.5 * h, hu = 0.12 * s, hv = 0.05 * s, dTurn = Uniform(rng, 0, PI);
    const double a2 = Uniform(rng, 0, PI), L2 = Uniform(rng, 8, dMaxBlur);
    const double d1x = std::cos(a1), d1y = std::sin(a1), d2x = std::cos(a2), d2y = std::sin(a2);
    const double ux = std::cos(dTurn), uy = std::sin(dTurn);
    // The bar's frame: the blur direction and the point in it.
    const double e2u = d2x * ux + d2y * uy, e2v = -d2x * uy + d2y * ux;
    auto Smear = [=](double px, double py) {
        // Disc: |p + t d - c|^2 = r^2.
        const double qx = px - cx, qy = py - cy;
        const double b = qx * d1x + qy * d1y, c = qx * qx + qy * qy - r * r, disc = b * b - c;
        double a = 0;
        if (disc > 0)
            a += Overlap(-b - std::sqrt(disc), -b + std::sqrt(disc), L1 / 2) / L1;
        // Bar: the segment clipped to its two slabs.
        const double ru = (px - bx) * ux + (py - by) * uy, rv = -(px - bx) * uy + (py - by) * ux;
        double t0 = -L2 / 2, t1 = L2 / 2;
        for (const auto& [q, e, half] : {std::tuple{ru, e2u, hu}, std::tuple{rv, e2v, hv}})
        {
            if (std::abs(e) < 1e-12)
            {
                if (std::abs(q) > half)
                    t1 = t0;
                continue;
            }
            const double ta = (-half - q) / e, tb = (half - q) / e;
            t0 = std::max(t0, std::min(ta, tb));
            t1 = std::min(t1, std::max(ta, tb));
        }
        a += std::max(0.0, t1 - t0) / L2;
        return std::min(1.0, a);
    };
    return [=, &texF](double px, double py, double* rgF) {
        double a = 0;
        for (const double oy : {-0.25, 0.25})
            for (const double ox : {-0.25, 0.25})
                a += Smear(px + ox, py + oy) / 4;
        ColourAt(texF, px, py, rgF);
        return a;
    };
}

// A soft disc half behind a light veil: the veil's alpha rises over 4 px at its edges to 0.35 +- 0.15 in folds, its
// top and bottom edges wave; in front of the disc the two combine as the veil over the object.
SHAPE VeilShape(std::mt19937& rng, double w, double h, const TEXTURE& texF)
{
    constexpr double EDGE = 4;
    const double s = std::min(w, h);
    const DISC body{0.32 * w, 0.5 * h, 0.22 * s, 2.0};
    const double rgLo[3] = {0.70, 0.72, 0.75}, rgHi[3] = {0.80, 0.82, 0.85}; // b, g, r
    TEXTURE texVeil;
    texVeil.Init(rng, rgLo, rgHi, s / 4);
    const double x0 = 0.3 * w, x1 = 0.88 * w, dWave = 0.03 * s, fWave = 2 * PI / (Uniform(rng, 0.2, 0.4) * s);
    const double ph0 = Uniform(rng, 0, 2 * PI), ph1 = Uniform(rng, 0, 2 * PI);
    const double fFold = 2 * PI / (Uniform(rng, 0.06, 0.12) * s), dTilt = Uniform(rng, -0.4, 0.4);
    const double phFold = Uniform(rng, 0, 2 * PI);
    return [=, &texF](double px, double py, double* rgF) {
        const double y0 = 0.15 * h + dWave * std::sin(fWave * px + ph0);
        const double y1 = 0.85 * h + dWave * std::sin(fWave * px + ph1);
        const double dIn = std::min({px - x0, x1 - px, py - y0, y1 - py});
        const double av = std::clamp(dIn / EDGE, 0.0, 1.0) *
                          (0.35 + 0.15 * std::sin(fFold * (px + dTilt * py) + phFold));
        const double ao = DiscCoverage(body, px, py);
        const double a = av + (1 - av) * ao;
        double rgO[3], rgV[3];
        ColourAt(texF, px, py, rgO);
        ColourAt(texVeil, px, py, rgV);
        for (int c = 0; c < 3; ++c)
            rgF[c] = a > 0 ? (av * rgV[c] + (1 - av) * ao * rgO[c]) / a : rgO[c];
        return a;
    };
}

// Separable filter of a float plane with a 1-D kernel along x (bX) or y.
std::vector<float> Filter(const std::vector<float>& in, int w, int h, const std::vector<double>& k, bool bX)
{
    std::vector<float> out(in.size());
    const int r = static_cast<int>(k.size() / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            double s = 0;
            for (int i = -r; i <= r; ++i)
            {
                const int sx = bX ? std::clamp(x + i, 0, w - 1) : x;
                const int sy = bX ? y : std::clamp(y + i, 0, h - 1);
                s += k[i + r] * in[static_cast<size_t>(sy) * w + sx];
            }
            out[static_cast<size_t>(y) * w + x] = static_cast<float>(s);
        }
    return out;
}

std::vector<float> GradientMagnitude(const CChannel16& alpha)
{
    const int w = static_cast<int>(alpha.m_nWidth), h = static_cast<int>(alpha.m_nHeight);
    const int r = static_cast<int>(std::ceil(3 * GRADIENT_SIGMA));
    std::vector<double> g(2 * r + 1), dg(2 * r + 1);
    double gs = 0, dgs = 0;
    for (int i = -r; i <= r; ++i)
    {
        g[i + r] = std::exp(-i * i / (2 * GRADIENT_SIGMA * GRADIENT_SIGMA));
        gs += g[i + r];
    }
    for (int i = -r; i <= r; ++i)
    {
        g[i + r] /= gs;
        dg[i + r] = -i * g[i + r];
        dgs += i * dg[i + r];
    }
    for (double& v : dg)
        v /= -dgs; // a unit ramp has derivative 1
    std::vector<float> a(alpha.m_nTotalPixel);
    for (uint32_t i = 0; i < alpha.m_nTotalPixel; ++i)
        a[i] = alpha.m_pBits[i] / 65535.0f;
    const std::vector<float> gx = Filter(Filter(a, w, h, dg, true), w, h, g, false);
    const std::vector<float> gy = Filter(Filter(a, w, h, g, true), w, h, dg, false);
    std::vector<float> m(a.size());
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = std::sqrt(gx[i] * gx[i] + gy[i] * gy[i]);
    return m;
}
} // namespace

COMPOSITE Make(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed, KIND eKind)
{
    COMPOSITE comp;
    nWidth = std::max<uint32_t>(nWidth, 16);
    nHeight = std::max<uint32_t>(nHeight, 16);
    auto pImage = std::make_unique<CHalvicImage16>();
    auto pFore = std::make_unique<CHalvicImage16>();
    auto pBack = std::make_unique<CHalvicImage16>();
    auto pAlpha = std::make_unique<CChannel16>();
    if (!pImage->Create(nWidth, nHeight) || !pFore->Create(nWidth, nHeight) || !pBack->Create(nWidth, nHeight) ||
        !pAlpha->Create(nWidth, nHeight))
        return comp;

    std::mt19937 rng(nSeed);
    const double w = nWidth, h = nHeight, s = std::min(w, h);
    TEXTURE texF, texB;
    const double rgFLo[3] = {0.05, 0.25, 0.55}, rgFHi[3] = {0.25, 0.45, 0.85};  // b, g, r: warm object
    const double rgBLo[3] = {0.45, 0.35, 0.05}, rgBHi[3] = {0.75, 0.60, 0.25};  // cool backdrop
    texF.Init(rng, rgFLo, rgFHi, s / 3);
    texB.Init(rng, rgBLo, rgBHi, s / 4);
    SHAPE shape;
    switch (eKind)
    {
    case KIND::MIXED:
        shape = MixedShape(rng, w, h, texF);
        break;
    case KIND::HAIR:
        shape = HairShape(rng, w, h, texF);
        break;
    case KIND::MOTION_BLUR:
        shape = MotionBlurShape(rng, w, h, texF);
        break;
    case KIND::VEIL:
        shape = VeilShape(rng, w, h, texF);
        break;
    }

    for (uint32_t y = 0; y < nHeight; ++y)
    {
        const double py = y + 0.5;
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            const double px = x + 0.5;
            double rgF[3], rgB[3];
            const uint16_t nA = To16(shape(px, py, rgF));
            const double aq = nA / 65535.0;
            for (int c = 0; c < 3; ++c)
                rgB[c] = texB.At(c, px, py);
            *pFore->GetBuffer(x, y) = CPixel16(To16(rgF[2]), To16(rgF[1]), To16(rgF[0]));
            *pBack->GetBuffer(x, y) = CPixel16(To16(rgB[2]), To16(rgB[1]), To16(rgB[0]));
            *pImage->GetBuffer(x, y) =
                CPixel16(To16(aq * rgF[2] + (1 - aq) * rgB[2]), To16(aq * rgF[1] + (1 - aq) * rgB[1]),
                         To16(aq * rgF[0] + (1 - aq) * rgB[0]));
            pAlpha->Set(static_cast<int>(x), static_cast<int>(y), nA);
        }
    }
    comp.pImage = std::move(pImage);
    comp.pFore = std::move(pFore);
    comp.pBack = std::move(pBack);
    comp.pAlpha = std::move(pAlpha);
    return comp;
}

std::unique_ptr<CChannel8> MakeTrimap(const CChannel16& alpha, int nRadius)
{
    const int w = static_cast<int>(alpha.m_nWidth), h = static_cast<int>(alpha.m_nHeight);
    auto pTrimap = std::make_unique<CChannel8>();
    if (!pTrimap->Create(w, h))
        return nullptr;
    // Seeds: partly covered pixels and pixels whose right or lower neighbour lies on the other side.
    std::vector<uint8_t> seed(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint16_t a = alpha.Get(x, y);
            bool b = a != 0 && a != 65535;
            if (x + 1 < w && alpha.Get(x + 1, y) != a)
                b = true, seed[static_cast<size_t>(y) * w + x + 1] = 1;
            if (y + 1 < h && alpha.Get(x, y + 1) != a)
                b = true, seed[static_cast<size_t>(y + 1) * w + x] = 1;
            if (b)
                seed[static_cast<size_t>(y) * w + x] = 1;
        }
    // Square dilation by nRadius: running counts along rows, then along columns.
    std::vector<uint8_t> rows(seed.size(), 0);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* pS = &seed[static_cast<size_t>(y) * w];
        int nCount = 0;
        for (int x = 0; x < std::min(nRadius, w); ++x)
            nCount += pS[x];
        for (int x = 0; x < w; ++x)
        {
            if (x + nRadius < w)
                nCount += pS[x + nRadius];
            if (x - nRadius - 1 >= 0)
                nCount -= pS[x - nRadius - 1];
            rows[static_cast<size_t>(y) * w + x] = nCount > 0;
        }
    }
    for (int x = 0; x < w; ++x)
    {
        int nCount = 0;
        for (int y = 0; y < std::min(nRadius, h); ++y)
            nCount += rows[static_cast<size_t>(y) * w + x];
        for (int y = 0; y < h; ++y)
        {
            if (y + nRadius < h)
                nCount += rows[static_cast<size_t>(y + nRadius) * w + x];
            if (y - nRadius - 1 >= 0)
                nCount -= rows[static_cast<size_t>(y - nRadius - 1) * w + x];
            const uint16_t a = alpha.Get(x, y);
            pTrimap->Set(x, y, nCount > 0 ? TRIMAP_UNKNOWN : (a >= 32768 ? TRIMAP_FORE : TRIMAP_BACK));
        }
    }
    return pTrimap;
}

double UnknownFraction(const CChannel8& trimap)
{
    uint64_t n = 0;
    for (uint32_t i = 0; i < trimap.m_nbyteSize; ++i)
        n += trimap.m_pBits[i] == TRIMAP_UNKNOWN;
    return trimap.m_nbyteSize ? static_cast<double>(n) / trimap.m_nbyteSize : 0.0;
}

int RadiusForUnknownFraction(const CChannel16& alpha, double dFraction, int nMaxRadius)
{
    for (int r = 1; r < nMaxRadius; ++r)
    {
        auto pTrimap = MakeTrimap(alpha, r);
        if (pTrimap && UnknownFraction(*pTrimap) >= dFraction)
            return r;
    }
    return nMaxRadius;
}

std::unique_ptr<CChannel8> SolverMask(const CChannel8& trimap)
{
    auto pMask = std::make_unique<CChannel8>();
    if (!pMask->Create(trimap.m_nWidth, trimap.m_nHeight))
        return nullptr;
    for (uint32_t i = 0; i < trimap.m_nbyteSize; ++i)
        pMask->m_pBits[i] = trimap.m_pBits[i] == TRIMAP_UNKNOWN ? 0 : 255;
    return pMask;
}

std::unique_ptr<CChannel16> TrimapAlpha(const CChannel8& trimap, uint16_t nUnknownValue)
{
    auto pAlpha = std::make_unique<CChannel16>();
    if (!pAlpha->Create(trimap.m_nWidth, trimap.m_nHeight))
        return nullptr;
    for (uint32_t i = 0; i < trimap.m_nbyteSize; ++i)
    {
        const uint8_t t = trimap.m_pBits[i];
        pAlpha->m_pBits[i] = t == TRIMAP_UNKNOWN ? nUnknownValue : (t == TRIMAP_FORE ? 65535 : 0);
    }
    return pAlpha;
}

std::vector<std::pair<int, int>> CorePath(const CChannel16& alpha, int nReach, int nStep)
{
    const int w = int(alpha.m_nWidth), h = int(alpha.m_nHeight);
    auto deep = [&](int x, int y) {
        if (x < nReach || y < nReach || x + nReach >= w || y + nReach >= h)
            return false;
        for (int yy = y - nReach; yy <= y + nReach; ++yy)
            for (int xx = x - nReach; xx <= x + nReach; ++xx)
                if (alpha.Get(xx, yy) != 65535)
                    return false;
        return true;
    };
    std::vector<std::pair<int, int>> rgPath;
    for (int x = 0; x < w && nStep > 0; x += nStep)
    {
        int y0 = -1, y1 = -1;
        for (int y = 0; y < h; ++y)
            if (deep(x, y))
            {
                if (y0 < 0)
                    y0 = y;
                y1 = y;
            }
        if (y0 >= 0 && deep(x, (y0 + y1) / 2))
            rgPath.emplace_back(x, (y0 + y1) / 2);
    }
    return rgPath;
}

METRICS Measure(const CChannel16& alpha, const CChannel16& truth, const CChannel8& trimap,
                const CHalvicImage16* pFore, const CHalvicImage16* pForeTruth)
{
    METRICS m;
    if (alpha.m_nTotalPixel != truth.m_nTotalPixel || trimap.m_nbyteSize != truth.m_nTotalPixel)
        return m;
    const std::vector<float> gA = GradientMagnitude(alpha);
    const std::vector<float> gT = GradientMagnitude(truth);
    const bool bFore = pFore != nullptr && pForeTruth != nullptr && pFore->m_nTotalPixel == truth.m_nTotalPixel &&
                       pForeTruth->m_nTotalPixel == truth.m_nTotalPixel;
    double dFore = 0;
    uint64_t nFore = 0;
    for (uint32_t i = 0; i < truth.m_nTotalPixel; ++i)
    {
        if (trimap.m_pBits[i] != TRIMAP_UNKNOWN)
            continue;
        const double d = (alpha.m_pBits[i] - static_cast<double>(truth.m_pBits[i])) / 65535.0;
        m.dSAD += std::abs(d);
        m.dMSE += d * d;
        const double g = static_cast<double>(gA[i]) - gT[i];
        m.dGradient += g * g;
        ++m.nUnknown;
        if (bFore && truth.m_pBits[i] > 0)
        {
            const CPixel16& p = pFore->m_pBits[i];
            const CPixel16& q = pForeTruth->m_pBits[i];
            const double rgD[3] = {(p.r - double(q.r)) / 65535.0, (p.g - double(q.g)) / 65535.0,
                                   (p.b - double(q.b)) / 65535.0};
            dFore += rgD[0] * rgD[0] + rgD[1] * rgD[1] + rgD[2] * rgD[2];
            nFore += 3;
        }
    }
    m.dSAD /= 1000.0;
    m.dMSE = m.nUnknown ? m.dMSE / m.nUnknown : 0.0;
    m.dGradient /= 1000.0;
    m.dForeError = nFore ? dFore / nFore : 0.0;
    return m;
}
} // namespace SyntheticComposite
