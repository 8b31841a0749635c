// The three-times enlarger written out pixel by pixel, the way its formulas read, for the tests to hold the enlarger
// against: one plain loop per pass over int planes, each formula spelt out where it is used, no tables shared with
// the code under test. Slow; for small and medium test images only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"

namespace X3Reference
{
// A plane of ints with (x, y) access.
struct PLANE
{
    // Row-major storage with w ints to a row, so (x, y) sits at y * w + x. Neither at() checks its
    // arguments, so each loop below has to keep its own margin.
    int w = 0, h = 0;
    std::vector<int> v;

    PLANE() = default;
    PLANE(int nW, int nH, int nFill = 0) : w(nW), h(nH), v(static_cast<size_t>(nW) * nH, nFill) {}
    int& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
    int at(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
};

inline PLANE FromChannel(const CChannel16& ch)
{
    PLANE p(static_cast<int>(ch.m_nWidth), static_cast<int>(ch.m_nHeight));
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++)
            p.at(x, y) = ch.Get(x, y);
    return p;
}

// The cast keeps the low 16 bits, so values must already lie in 0..65535: 65536 would be stored as
// 0.
inline void ToChannel(const PLANE& p, CChannel16& ch)
{
    ch.Create(p.w, p.h);
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++)
            ch.Set(x, y, static_cast<uint16_t>(p.at(x, y)));
}

// Component c (0 b, 1 g, 2 r, 3 a) of an image.
inline PLANE Component(const CHalvicImage16& img, int c)
{
    PLANE p(static_cast<int>(img.m_nWidth), static_cast<int>(img.m_nHeight));
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++)
        {
            const CPixel16 px = img.GetPixel(x, y);
            p.at(x, y) = c == 0 ? px.b : c == 1 ? px.g : c == 2 ? px.r : px.a;
        }
    return p;
}

// ---- Direction map -------------------------------------------------------------------------------------------

struct RGB
{
    // Ints rather than 16-bit fields, so that differences keep their sign.
    int r, g, b;
};

inline int Dis(RGB p, RGB q)
{
    return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
}

// p moved a % toward q: p + trunc((q - p) x a / 100) per component.
inline RGB Move(RGB p, RGB q, int a)
{
    // The division truncates toward zero, so the order of p and q matters: 10 moved 50 % toward 13
    // gives 11, while 13 moved 50 % toward 10 gives 12.
    return {p.r + (q.r - p.r) * a / 100, p.g + (q.g - p.g) * a / 100, p.b + (q.b - p.b) * a / 100};
}

// Geometric mean of how far b stands out from a and from c. It is zero unless b lies above both or
// below both: (100, 500, 400) gives sqrt(400 x 100) = 200, while the slope (100, 300, 500) has a
// negative product and gives 0. The product is taken in double because two 16-bit differences
// multiplied can overflow an int.
inline int PeakValue(int a, int b, int c)
{
    const double d = (double(b) - a) * (double(b) - c);
    return static_cast<int>(std::sqrt(d > 0 ? d : 0.0));
}

// The map word of every source pixel.
inline PLANE DirMap(const CHalvicImage16& img)
{
    const int W = static_cast<int>(img.m_nWidth), H = static_cast<int>(img.m_nHeight);
    auto P = [&](int x, int y) {
        const CPixel16 px = img.GetPixel(x, y);
        return RGB{px.r, px.g, px.b};
    };
    // Bits 0-3 hold the direction, 8-9 the pair, 10-11 the pattern and 12-15 the strength. Each of
    // the three loops has its own margin, and a field stays 0 where its loop does not reach. The
    // direction loop assigns the whole word, so it must run before the other two, which add to it.
    PLANE map(W, H, 0);

    // The sixteen directions: each sample is pixel A, or A moved pct % toward B; written as in the direction table.
    struct S
    {
        int ax, ay, bx, by, pct;
    };
    // Each row is a line through the pixel, sampled at distances 2 and 1 on one side and 1 and 2
    // on the other. Row 0 is horizontal, 4 the diagonal rising to the right, 8 vertical, 12 the
    // diagonal falling to the right. The rows between step by quarters: row 1 goes through (1,
    // -0.25) and (2, -0.5), hence 25 % for the near samples and 50 % for the far ones.
    const S table[16][4] = {
        {{-2, 0, -2, 0, 0}, {-1, 0, -1, 0, 0}, {1, 0, 1, 0, 0}, {2, 0, 2, 0, 0}},
        {{-2, 0, -2, 1, 50}, {-1, 0, -1, 1, 25}, {1, 0, 1, -1, 25}, {2, 0, 2, -1, 50}},
        {{-2, 1, -2, 1, 0}, {-1, 0, -1, 1, 50}, {1, 0, 1, -1, 50}, {2, -1, 2, -1, 0}},
        {{-2, 1, -2, 2, 50}, {-1, 0, -1, 1, 75}, {1, 0, 1, -1, 75}, {2, -1, 2, -2, 50}},
        {{-2, 2, -2, 2, 0}, {-1, 1, -1, 1, 0}, {1, -1, 1, -1, 0}, {2, -2, 2, -2, 0}},
        {{-2, 2, -1, 2, 50}, {-1, 1, 0, 1, 25}, {1, -1, 0, -1, 25}, {1, -2, 2, -2, 50}},
        {{-1, 2, -1, 2, 0}, {-1, 1, 0, 1, 50}, {1, -1, 0, -1, 50}, {1, -2, 1, -2, 0}},
        {{-1, 2, 0, 2, 50}, {-1, 1, 0, 1, 75}, {1, -1, 0, -1, 75}, {0, -2, 1, -2, 50}},
        {{0, -2, 0, -2, 0}, {0, -1, 0, -1, 0}, {0, 1, 0, 1, 0}, {0, 2, 0, 2, 0}},
        {{0, -2, -1, -2, 50}, {0, -1, -1, -1, 25}, {0, 1, 1, 1, 25}, {0, 2, 1, 2, 50}},
        {{-1, -2, -1, -2, 0}, {0, -1, -1, -1, 50}, {0, 1, 1, 1, 50}, {1, 2, 1, 2, 0}},
        {{-1, -2, -2, -2, 50}, {0, -1, -1, -1, 75}, {0, 1, 1, 1, 75}, {1, 2, 2, 2, 50}},
        {{-2, -2, -2, -2, 0}, {-1, -1, -1, -1, 0}, {1, 1, 1, 1, 0}, {2, 2, 2, 2, 0}},
        {{-2, -2, -2, -1, 50}, {-1, -1, -1, 0, 25}, {1, 1, 1, 0, 25}, {2, 2, 2, 1, 50}},
        {{-2, -1, -2, -1, 0}, {-1, -1, -1, 0, 50}, {1, 1, 1, 0, 50}, {2, 1, 2, 1, 0}},
        {{-2, -1, -2, 0, 50}, {-1, -1, -1, 0, 75}, {1, 1, 1, 0, 75}, {2, 1, 2, 0, 50}},
    };
    // The samples reach two pixels out, which sets the margin of 2.
    for (int y = 2; y < H - 2; y++)
        for (int x = 2; x < W - 2; x++)
        {
            const RGB C = P(x, y);
            // The start value exceeds any possible cost (4 samples x 3 components x 65535 =
            // 786420), so direction 0 is always accepted first.
            int nMin = 16777215, nBest = 0;
            for (int d = 0; d < 16; d++)
            {
                int nCost = 0;
                for (const S& s : table[d])
                {
                    RGB sample = P(x + s.ax, y + s.ay);
                    if (s.pct != 0)
                        sample = Move(sample, P(x + s.bx, y + s.by), s.pct);
                    nCost += Dis(sample, C);
                }
                // Strictly less, so the lowest direction wins a tie and a flat area gets direction
                // 0.
                if (nCost < nMin)
                {
                    nMin = nCost;
                    nBest = d;
                }
            }
            map.at(x, y) = nBest;
        }

    // This part of the word describes the meeting point of the four pixels (x, y) to (x + 1, y +
    // 1), not the pixel itself. The differences are taken over the surrounding 4 x 4 pixels, from
    // -1 to +2, which is why the margin is 1 at the start and 2 at the end.
    for (int y = 1; y < H - 2; y++)
        for (int x = 1; x < W - 2; x++)
        {
            auto D = [&](int x0, int y0, int x1, int y1) { return Dis(P(x0, y0), P(x1, y1)); };
            // Mean colour step along the diagonal rising to the right. S1 does the same for the
            // falling diagonal, S2 for rows and S3 for columns; the smallest mean marks the
            // direction in which colour changes least. The sums have seven or six terms, so each
            // is divided by its own count to be comparable.
            const int S0 = (D(x + 1, y - 1, x, y) + D(x, y, x - 1, y + 1) + D(x + 2, y - 1, x + 1, y) +
                            D(x + 1, y, x, y + 1) + D(x, y + 1, x - 1, y + 2) + D(x + 2, y, x + 1, y + 1) +
                            D(x + 1, y + 1, x, y + 2)) /
                           7;
            const int S1 = (D(x - 1, y, x, y + 1) + D(x, y + 1, x + 1, y + 2) + D(x - 1, y - 1, x, y) +
                            D(x, y, x + 1, y + 1) + D(x + 1, y + 1, x + 2, y + 2) + D(x, y - 1, x + 1, y) +
                            D(x + 1, y, x + 2, y + 1)) /
                           7;
            const int S2 = (D(x - 1, y, x, y) + D(x, y, x + 1, y) + D(x + 1, y, x + 2, y) + D(x - 1, y + 1, x, y + 1) +
                            D(x, y + 1, x + 1, y + 1) + D(x + 1, y + 1, x + 2, y + 1)) /
                           6;
            const int S3 = (D(x, y - 1, x, y) + D(x, y, x, y + 1) + D(x, y + 1, x, y + 2) + D(x + 1, y - 1, x + 1, y) +
                            D(x + 1, y, x + 1, y + 1) + D(x + 1, y + 1, x + 1, y + 2)) /
                           6;
            int best = 0, nMin = 16777215;
            if (S0 < nMin)
            {
                nMin = S0;
                best = 0;
            }
            if (S1 < nMin)
            {
                nMin = S1;
                best = 1;
            }
            // Taken before S2 and S3 are looked at, so the pair always names the better diagonal
            // (1 rising, 3 falling), even when a row or column pattern wins afterwards. Pattern 0
            // therefore comes only with pair 1, and pattern 1 only with pair 3.
            const int nPair = best * 2 + 1;
            if (S2 < nMin)
            {
                nMin = S2;
                best = 2;
            }
            if (S3 < nMin)
            {
                nMin = S3;
                best = 3;
            }
            // Pattern 2 with pair 3 gives (2 * 4 + 3) * 256 = 2816, which PairOf reads back as 3
            // and PatternOf as 2. The direction in the low bits is left alone.
            map.at(x, y) += (best * 4 + nPair) * 256;
        }

    for (int y = 1; y < H - 1; y++)
        for (int x = 1; x < W - 1; x++)
        {
            auto G = [&](int dx, int dy) { return img.GetPixel(x + dx, y + dy).GetGray2(); };
            int hi = G(0, 0), lo = G(0, 0);
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                {
                    hi = std::max(hi, G(dx, dy));
                    lo = std::min(lo, G(dx, dy));
                }
            int nStrength = 0;
            // Low-contrast neighbourhoods get strength 0, and the test also keeps the divisor
            // below from being zero.
            if (hi - lo > 500)
            {
                // The pixel is tested as a peak or a dip along the row, the column and both
                // diagonals. If it stands out by the full range along just one of them, s equals
                // hi - lo and the strength is 8; along two or more it reaches the cap of 15, the
                // most four bits can hold.
                const int s = PeakValue(G(-1, 0), G(0, 0), G(1, 0)) + PeakValue(G(0, -1), G(0, 0), G(0, 1)) +
                              PeakValue(G(-1, -1), G(0, 0), G(1, 1)) + PeakValue(G(1, -1), G(0, 0), G(-1, 1));
                nStrength = std::min(15, s * 8 / (hi - lo));
            }
            map.at(x, y) |= nStrength * 4096;
        }
    return map;
}

inline int DirectionOf(int word) { return word & 15; }
inline int PairOf(int word) { return (word >> 8) & 3; }
inline int PatternOf(int word) { return (word >> 10) & 3; }
inline int StrengthOf(int word) { return (word >> 12) & 15; }

// ---- Channel passes -----------------------------------------------------------------------------------------

inline PLANE SimpleEnlarge(const PLANE& s)
{
    // Source pixel (x, y) becomes the 3 x 3 block starting at (3x, 3y), with its own value in the
    // middle at (3x + 1, 3y + 1). The later passes rely on that position.
    PLANE o(3 * s.w, 3 * s.h);
    for (int y = 0; y < s.h; y++)
        for (int x = 0; x < s.w; x++)
        {
            const int q = s.at(x, y);
            if (x == 0 || y == 0 || x == s.w - 1 || y == s.h - 1)
            {
                // A border pixel lacks some neighbours, so its whole block is a flat copy.
                for (int j = 0; j < 3; j++)
                    for (int i = 0; i < 3; i++)
                        o.at(3 * x + i, 3 * y + j) = q;
                continue;
            }
            const int L = s.at(x - 1, y), R = s.at(x + 1, y), U = s.at(x, y - 1), D = s.at(x, y + 1);
            const int UL = s.at(x - 1, y - 1), UR = s.at(x + 1, y - 1), DL = s.at(x - 1, y + 1),
                      DR = s.at(x + 1, y + 1);
            // Bilinear interpolation a third of the way toward each neighbour: edge samples weigh
            // 2/3 and 1/3, corner samples the products 4/9, 2/9, 2/9 and 1/9. With q = 90 and the
            // other three at 0, the corner is 360 / 9 = 40 and an edge sample 60.
            o.at(3 * x + 0, 3 * y + 0) = (4 * q + 2 * L + 2 * U + UL) / 9;
            o.at(3 * x + 1, 3 * y + 0) = (2 * q + U) / 3;
            o.at(3 * x + 2, 3 * y + 0) = (4 * q + 2 * R + 2 * U + UR) / 9;
            o.at(3 * x + 0, 3 * y + 1) = (2 * q + L) / 3;
            o.at(3 * x + 1, 3 * y + 1) = q;
            o.at(3 * x + 2, 3 * y + 1) = (2 * q + R) / 3;
            o.at(3 * x + 0, 3 * y + 2) = (4 * q + 2 * L + 2 * D + DL) / 9;
            o.at(3 * x + 1, 3 * y + 2) = (2 * q + D) / 3;
            o.at(3 * x + 2, 3 * y + 2) = (4 * q + 2 * R + 2 * D + DR) / 9;
        }
    return o;
}

// Pushes the block centre of a peak away from its surroundings. It reads the source and writes
// only centres in o, so no peak influences another one.
inline void PredictLocalPeak(const PLANE& s, PLANE& o, const PLANE& map)
{
    for (int y = 2; y < s.h - 2; y++)
        for (int x = 2; x < s.w - 2; x++)
        {
            const int c = StrengthOf(map.at(x, y));
            if (c == 0)
                continue;
            int nSum = 0;
            for (int j = -2; j <= 2; j++)
                for (int i = -2; i <= 2; i++)
                    if (i != 0 || j != 0)
                        nSum += s.at(x + i, y + j);
            // Mean of the 5 x 5 window without the pixel itself, hence 24.
            const int m = nSum / 24;
            const int q = s.at(x, y);
            const int b = q + 2 * (q - m);
            // The strength acts as a percentage, at most 15, of the way from q to b. With q =
            // 1000, m = 400 and c = 15, b is 2200 and the result (33000 + 85000) / 100 = 1180.
            // Near the ends of the range this can overshoot, so the next line clamps it.
            int v = (b * c + q * (100 - c)) / 100;
            v = std::min(std::max(v, 0), 65535);
            o.at(3 * x + 1, 3 * y + 1) = v;
        }
}

// How far the centre is from the extreme on its side, relative to how far the mean is from it:
// mean 100, centre 150 and maximum 200 give 50 / 100 = 0.5. A centre at the extreme gives the
// floor of 0.01. Mean and centre come from the source window a, the extremes from the enlarged
// centres b, which may already hold peaks.
inline float InitVar(const int a[3][3], const int b[3][3])
{
    int nSum = 0, hi = b[0][0], lo = b[0][0];
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++)
        {
            nSum += a[j][i];
            hi = std::max(hi, b[j][i]);
            lo = std::min(lo, b[j][i]);
        }
    const int mean = nSum / 9, ctr = a[1][1];
    // These cases would divide by zero below or have no contrast to measure.
    if (hi == mean || lo == mean || hi == lo)
        return 0.01f;
    float v;
    if (ctr > mean)
        v = float(hi - ctr) / float(hi - mean);
    else
        v = float(ctr - lo) / float(mean - lo);
    if (v > 1)
        v = 1;
    // The positive floor matters to EstimateVarRef, which divides by fp and by fp + fn.
    if (v < 0.01f)
        v = 0.01f;
    return v;
}

// Works out how far a sample goes from a pixel toward one neighbour. fp and fn are their InitVar
// factors, a and b their values, c and d the means of their 3 x 3 windows. With fp = fn = 0.5, a =
// c = 100 and b = d = 200, t1 and t2 are both 1.5, the sum is 3 and the result 1/3.
inline float EstimateVarRef(float fp, float fn, int a, int b, int c, int d)
{
    // Fallback when the values are equal, which would divide by zero, or when the sum is too small
    // or negative. Equal factors give about 1/3.
    float r = 0.667f * fp / (fp + fn);
    if (a == b)
        return r;
    const float t1 = float(b - c) / float(b - a) + 0.5f;
    const float t2 = float(d - a) / float(b - a) + 0.5f;
    const float sum = t1 + t2 * fn / fp;
    if (sum < 0.01f)
        return r;
    if (fn >= fp)
        r = 1.0f / sum;
    else
        r = 1.4f / sum;
    // The result never exceeds the pixel's own factor, so a pixel close to its local extreme moves
    // little.
    r = std::min(r, fp);
    if (r > 1)
        r = 1;
    if (r < 0.01f)
        r = 0.01f;
    return r;
}

// The variance factors of CoarseInterpolate's first step (0.01 outside 1 <= x < w - 1, 1 <= y < h - 1).
inline std::vector<float> InitVars(const PLANE& s, const PLANE& o)
{
    std::vector<float> var(static_cast<size_t>(s.w) * s.h, 0.01f);
    for (int y = 1; y < s.h - 1; y++)
        for (int x = 1; x < s.w - 1; x++)
        {
            int a[3][3], b[3][3];
            for (int j = -1; j <= 1; j++)
                for (int i = -1; i <= 1; i++)
                {
                    a[j + 1][i + 1] = s.at(x + i, y + j);
                    // The enlarged centre of the same source pixel, so both windows cover the same
                    // nine pixels.
                    b[j + 1][i + 1] = o.at(3 * (x + i) + 1, 3 * (y + j) + 1);
                }
            var[static_cast<size_t>(y) * s.w + x] = InitVar(a, b);
        }
    return var;
}

// Changes both planes: o receives the new samples and s takes over the centres, so a caller that
// still needs the source must keep a copy.
inline void Coarse(PLANE& s, PLANE& o, const PLANE& map)
{
    // Must come before s is overwritten below, since the factors compare the untouched source with
    // the enlarged centres.
    const std::vector<float> var = InitVars(s, o);
    auto V = [&](int x, int y) { return var[static_cast<size_t>(y) * s.w + x]; };

    // Carries the peaks into s, so the windows and means below see them. SimpleEnlarge leaves
    // every other centre equal to its source value, so without peaks this changes nothing.
    for (int y = 0; y <= s.h - 2; y++)
        for (int x = 1; x <= s.w - 1; x++)
            s.at(x, y) = o.at(3 * x + 1, 3 * y + 1);

    auto M = [&](int x, int y) {
        int nSum = 0;
        for (int j = -1; j <= 1; j++)
            for (int i = -1; i <= 1; i++)
                nSum += s.at(x + i, y + j);
        return nSum / 9;
    };
    // M() at a neighbour reaches one pixel further, hence the margin of 2. Each step writes only
    // its own block of o and s no longer changes, so the order of the pixels does not matter.
    for (int y = 2; y < s.h - 2; y++)
        for (int x = 2; x < s.w - 2; x++)
        {
            int a[9];
            for (int k = 0; k < 9; k++)
                a[k] = s.at(x + k % 3 - 1, y + k / 3 - 1);
            // Range of the 3 x 3 source window; the clamp at the end of this step keeps the whole
            // block inside it.
            int lo = o.at(3 * x + 1, 3 * y + 1), hi = lo;
            int nSum = 0;
            for (int k = 0; k < 9; k++)
            {
                lo = std::min(lo, a[k]);
                hi = std::max(hi, a[k]);
                nSum += a[k];
            }
            const int mean = nSum / 9;
            // A corner sample belongs to the meeting point of four source pixels, whose map word
            // is stored at the upper left one of them. A flagged corner is skipped here because
            // the last loop of this function fills it from its neighbours; these conditions must
            // match the corners that loop writes.
            const bool flagTL = PairOf(map.at(x - 1, y - 1)) == 1;
            const bool flagTR = PairOf(map.at(x, y - 1)) == 3;
            const bool flagBL = PairOf(map.at(x - 1, y)) == 3;
            const bool flagBR = PairOf(map.at(x, y)) == 1;
            auto E = [&](int nx, int ny) {
                return EstimateVarRef(V(x, y), V(nx, ny), a[4], s.at(nx, ny), mean, M(nx, ny));
            };
            const float vU = E(x, y - 1), vL = E(x - 1, y), vR = E(x + 1, y), vD = E(x, y + 1);
            const float vC = (vL + vU + vR + vD) / 4;
            // Starts from the pixel and adds the neighbour's deviation from the window mean,
            // scaled by f. With a[4] = 1000, mean = 900 and a[1] = 1300, a factor of 0.25 gives
            // 1000 + 400 x 0.25 = 1100. For the centre itself this moves the value further from
            // the mean, here to 1025.
            auto value = [&](int ak, float f) {
                float v = float(a[4]) + float(ak - mean) * f;
                if (v < 0)
                    v = 0;
                if (v > 65535)
                    v = 65535;
                return int(v);
            };
            o.at(3 * x + 1, 3 * y) = value(a[1], vU);
            o.at(3 * x, 3 * y + 1) = value(a[3], vL);
            o.at(3 * x + 1, 3 * y + 1) = value(a[4], vC);
            o.at(3 * x + 2, 3 * y + 1) = value(a[5], vR);
            o.at(3 * x + 1, 3 * y + 2) = value(a[7], vD);
            if (!flagTL)
                o.at(3 * x, 3 * y) = value(a[0], E(x - 1, y - 1));
            if (!flagTR)
                o.at(3 * x + 2, 3 * y) = value(a[2], E(x + 1, y - 1));
            if (!flagBL)
                o.at(3 * x, 3 * y + 2) = value(a[6], E(x - 1, y + 1));
            if (!flagBR)
                o.at(3 * x + 2, 3 * y + 2) = value(a[8], E(x + 1, y + 1));
            for (int j = 0; j < 3; j++)
                for (int i = 0; i < 3; i++)
                    o.at(3 * x + i, 3 * y + j) = std::min(std::max(o.at(3 * x + i, 3 * y + j), lo), hi);
        }

    for (int y = 1; y < s.h - 2; y++)
        for (int x = 1; x < s.w - 2; x++)
        {
            // Offsets from the lower right sample of block (x, y), so (0, 0) to (1, 1) are the
            // four corner samples around one meeting point, each in a different block.
            auto O = [&](int i, int j) -> int& { return o.at(3 * x + 2 + i, 3 * y + 2 + j); };
            const int best = PatternOf(map.at(x, y)), pair = PairOf(map.at(x, y));
            // Pair 1 replaces the corners (0, 0) and (1, 1), pair 3 replaces (1, 0) and (0, 1),
            // each with the mean of two samples lying along the pattern's direction. The inputs
            // are edge samples or the two corners the same pair leaves alone, so no replaced value
            // is read again and the order of the points does not matter.
            if (best == 0 && pair == 1)
            {
                O(0, 0) = (O(1, -1) + O(-1, 1)) / 2;
                O(1, 1) = (O(2, 0) + O(0, 2)) / 2;
            }
            else if (best == 1 && pair == 3)
            {
                O(1, 0) = (O(0, -1) + O(2, 1)) / 2;
                O(0, 1) = (O(-1, 0) + O(1, 2)) / 2;
            }
            else if (best == 2 && pair == 1)
            {
                O(0, 0) = (O(-1, 0) + O(1, 0)) / 2;
                O(1, 1) = (O(0, 1) + O(2, 1)) / 2;
            }
            else if (best == 2 && pair == 3)
            {
                O(1, 0) = (O(0, 0) + O(2, 0)) / 2;
                O(0, 1) = (O(-1, 1) + O(1, 1)) / 2;
            }
            else if (best == 3 && pair == 1)
            {
                O(0, 0) = (O(0, -1) + O(0, 1)) / 2;
                O(1, 1) = (O(1, 0) + O(1, 2)) / 2;
            }
            else if (best == 3 && pair == 3)
            {
                O(1, 0) = (O(1, -1) + O(1, 1)) / 2;
                O(0, 1) = (O(0, 0) + O(0, 2)) / 2;
            }
        }
}

inline int MedianOf(int a, int b, int c)
{
    int v[3] = {a, b, c};
    std::sort(v, v + 3);
    return v[1];
}

inline PLANE AntiAlias(const PLANE& copy, const PLANE& map)
{
    // Results go to o while all reads come from copy, so filtered samples never feed each other.
    // The outer four rows and columns keep their values.
    PLANE o = copy;
    // A sample: (wa A + wb B) / div of the copy's values at A and B (a plain pixel when wb is 0).
    struct T
    {
        // div is always wa + wb, so a sample is a true weighted mean.
        int wa, ax, ay, wb, bx, by, div;
    };
    auto P = [](int x, int y) { return T{1, x, y, 0, 0, 0, 1}; };
    auto Avg = [](int ax, int ay, int bx, int by) { return T{1, ax, ay, 1, bx, by, 2}; };
    auto W31 = [](int ax, int ay, int bx, int by) { return T{3, ax, ay, 1, bx, by, 4}; };
    auto W13 = [](int ax, int ay, int bx, int by) { return T{1, ax, ay, 3, bx, by, 4}; };
    // The same sixteen directions as in DirMap, but ordered near, near, far, far. W31 stands for
    // 25 % of the way from A to B, Avg for 50 % and W13 for 75 %. The pure diagonals, 4 and 12,
    // use their near samples again as the far ones.
    const T table[16][4] = {
        {P(-1, 0), P(1, 0), P(-2, 0), P(2, 0)},
        {W31(-1, 0, -1, 1), W31(1, 0, 1, -1), Avg(-2, 0, -2, 1), Avg(2, 0, 2, -1)},
        {Avg(-1, 0, -1, 1), Avg(1, 0, 1, -1), P(-2, 1), P(2, -1)},
        {W13(-1, 0, -1, 1), W13(1, 0, 1, -1), Avg(-2, 1, -2, 2), Avg(2, -1, 2, -2)},
        {P(-1, 1), P(1, -1), P(-1, 1), P(1, -1)},
        {W31(-1, 1, 0, 1), W31(1, -1, 0, -1), Avg(-2, 2, -1, 2), Avg(2, -2, 1, -2)},
        {Avg(-1, 1, 0, 1), Avg(1, -1, 0, -1), P(-1, 2), P(1, -2)},
        {W13(-1, 1, 0, 1), W13(1, -1, 0, -1), Avg(-1, 2, 0, 2), Avg(1, -2, 0, -2)},
        {P(0, -1), P(0, 1), P(0, -2), P(0, 2)},
        {W31(0, -1, -1, -1), W31(0, 1, 1, 1), Avg(0, -2, -1, -2), Avg(0, 2, 1, 2)},
        {Avg(0, -1, -1, -1), Avg(0, 1, 1, 1), P(-1, -2), P(1, 2)},
        {W13(0, -1, -1, -1), W13(0, 1, 1, 1), Avg(-1, -2, -2, -2), Avg(1, 2, 2, 2)},
        {P(-1, -1), P(1, 1), P(-1, -1), P(1, 1)},
        {W13(-1, 0, -1, -1), W13(1, 0, 1, 1), Avg(-2, -2, -2, -1), Avg(2, 2, 2, 1)},
        {Avg(-1, 0, -1, -1), Avg(1, 0, 1, 1), P(-2, -1), P(2, 1)},
        {W31(-1, 0, -1, -1), W31(1, 0, 1, 1), Avg(-2, 0, -2, -1), Avg(2, 0, 2, 1)},
    };
    for (int Y = 4; Y < copy.h - 4; Y++)
        for (int X = 4; X < copy.w - 4; X++)
        {
            // All nine samples of a block share the direction of their source pixel. The pixels
            // one step inside the source border have no computed direction and use 0, the
            // horizontal.
            const int k = DirectionOf(map.at(X / 3, Y / 3));
            auto sample = [&](const T& t) {
                return (t.wa * copy.at(X + t.ax, Y + t.ay) + t.wb * copy.at(X + t.bx, Y + t.by)) / t.div;
            };
            const int c1 = sample(table[k][0]), c2 = sample(table[k][1]);
            const int f1 = sample(table[k][2]), f2 = sample(table[k][3]);
            // The median drops a value that sticks out from both neighbours along the line: 1000
            // between 400 and 500 becomes 500, and the result (1000 + 400 + 500) / 4 = 475. A
            // value between its neighbours is kept as the median.
            const int m = MedianOf(copy.at(X, Y), c1, c2);
            // True for the centre and the edge samples of a block. Only the four corners, furthest
            // from any source position, also take in the two far samples.
            if (Y % 3 == 1 || X % 3 == 1)
                o.at(X, Y) = (2 * m + c1 + c2) / 4;
            else
                o.at(X, Y) = (2 * m + c1 + c2 + f1 + f2) / 6;
        }
    return o;
}

// The whole channel enlargement; s is changed as the coarse pass changes it.
inline PLANE EnlargeChannel(PLANE& s, const PLANE& map, bool bPeak)
{
    // The order matters: peaks are written to the centres that SimpleEnlarge has filled, and
    // Coarse then picks them up from there. Without bPeak the strength in the map has no effect,
    // but direction, pair and pattern still steer the other passes.
    PLANE o = SimpleEnlarge(s);
    if (bPeak)
        PredictLocalPeak(s, o, map);
    Coarse(s, o, map);
    return AntiAlias(o, map);
}
} // namespace X3Reference
