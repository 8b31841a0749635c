// Synthetic composites with known F, B and alpha, trimaps and benchmark metrics.
#include "Tests/Common/SyntheticComposite.h"

#include <algorithm>
#include <cmath>
#include <random>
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

COMPOSITE Make(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed)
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

    for (uint32_t y = 0; y < nHeight; ++y)
    {
        const double py = y + 0.5;
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            const double px = x + 0.5;
            double a = 0;
            for (const DISC& d : rgDiscs)
            {
                const double dist = std::hypot(px - d.cx, py - d.cy);
                a = std::max(a, std::clamp((d.r + d.edge / 2 - dist) / d.edge, 0.0, 1.0));
            }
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
                const double dIn = std::min({py - dBandTop, dBandTop + dBandHeight - py, px - dBandLeft,
                                             dBandRight - px});
                a = std::max(a, 0.5 * std::clamp(dIn / 3, 0.0, 1.0));
            }
            const uint16_t nA = To16(a);
            const double aq = nA / 65535.0;
            CPixel16& pf = *pFore->GetBuffer(x, y);
            CPixel16& pb = *pBack->GetBuffer(x, y);
            CPixel16& pi = *pImage->GetBuffer(x, y);
            double rgF[3], rgB[3];
            for (int c = 0; c < 3; ++c)
            {
                rgF[c] = texF.At(c, px, py);
                rgB[c] = texB.At(c, px, py);
            }
            pf = CPixel16(To16(rgF[2]), To16(rgF[1]), To16(rgF[0]));
            pb = CPixel16(To16(rgB[2]), To16(rgB[1]), To16(rgB[0]));
            pi = CPixel16(To16(aq * rgF[2] + (1 - aq) * rgB[2]), To16(aq * rgF[1] + (1 - aq) * rgB[1]),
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
