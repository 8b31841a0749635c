// Rows are generated from per-column and per-row wave tables, so a 24 MP picture takes well under a second.
#include "Bench/Common/SyntheticPhoto.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace SyntheticPhoto
{
// Builds repeatable photo-like pictures from waves, gradients and seeded noise. Make16 mixes
// precomputed column and row waves differently for each channel; MakeTextured8 converts such a
// picture to 8 bits and adds one plane of lattice detail to it. AddGaussianNoise works in place on
// an existing picture. Each function seeds its own generator, so the detail can change while the
// photo beneath stays the same.
std::unique_ptr<CHalvicImage16> Make16(int nWidth, int nHeight, uint32_t nSeed, int nLow, int nHigh)
{
    auto img = std::make_unique<CHalvicImage16>();
    if (nWidth <= 0 || nHeight <= 0 || !img->Create(nWidth, nHeight))
        return nullptr;
    std::vector<double> rgCol(nWidth), rgRow(nHeight);
    for (int x = 0; x < nWidth; x++)
        rgCol[x] = std::sin(x * 0.0041) * 0.5 + std::sin(x * 0.037) * 0.1;
    for (int y = 0; y < nHeight; y++)
        rgRow[y] = std::cos(y * 0.0053) * 0.5 + std::cos(y * 0.029) * 0.1;
    std::mt19937 rng(nSeed);
    std::uniform_int_distribution<int> noise(-1500, 1500);
    const double dMid = (nLow + nHigh) / 2.0, dHalf = (nHigh - nLow) / 2.0;
    // The channel mixes keep v within about 0.8 of zero: 12000..52000 gives 32000 plus or minus
    // 16000 before up to 1500 of noise. The clamp therefore matters only for narrow ranges, and it
    // needs nLow <= nHigh.
    auto level = [&](double v, int n) {
        return static_cast<uint16_t>(std::clamp(static_cast<int>(dMid + dHalf * v) + n, nLow, nHigh));
    };
    for (int y = 0; y < nHeight; y++)
    {
        CPixel16* p = img->GetBuffer(0, y);
        const double fy = double(y) / nHeight;
        for (int x = 0; x < nWidth; x++)
        {
            const double fx = double(x) / nWidth;
            // Each channel draws its own noise, in red, green, blue order, so the grain is
            // coloured; changing the order changes the picture.
            p[x].r = level(0.6 * rgCol[x] + 0.3 * rgRow[y] + 0.2 * (fx - 0.5), noise(rng));
            p[x].g = level(0.4 * rgCol[x] - 0.4 * rgRow[y] + 0.3 * (fy - 0.5), noise(rng));
            p[x].b = level(-0.5 * rgCol[x] + 0.5 * rgRow[y] - 0.2 * (fx - fy), noise(rng));
            p[x].a = 65535;
        }
    }
    return img;
}

void AddGaussianNoise(CHalvicImage8& img, double dSigma, uint32_t nSeed)
{
    std::mt19937 rng(nSeed);
    std::normal_distribution<double> noise(0.0, dSigma);
    // Clamping comes before the narrowing: 250 + 9.6 rounds to 260 and is stored as 255, where a
    // bare cast would wrap to 4. The distribution requires dSigma above 0.
    auto add = [&](uint8_t& v) { v = static_cast<uint8_t>(std::clamp(std::lround(v + noise(rng)), 0L, 255L)); };
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
    {
        add(img.m_pBits[i].r);
        add(img.m_pBits[i].g);
        add(img.m_pBits[i].b);
    }
}

std::unique_ptr<CHalvicImage8> MakeTextured8(int nWidth, int nHeight, uint32_t nPhotoSeed, uint32_t nDetailSeed,
                                             double dAmplitude)
{
    const auto pPhoto16 = Make16(nWidth, nHeight, nPhotoSeed, 12000, 52000);
    auto pPhoto = std::make_unique<CHalvicImage8>();
    // Make16 returns null for an empty size, so W and H are at least 1 from here on.
    if (!pPhoto16 || !pPhoto16->To8Bit(pPhoto.get(), COLOR_SPACE_SRGB))
        return nullptr;
    const int W = nWidth, H = nHeight;
    std::vector<double> rgDetail(size_t(W) * H, 0.0);
    std::mt19937 rng(nDetailSeed);
    std::uniform_real_distribution<double> lattice(-dAmplitude, dAmplitude);
    for (const int nCell : {3, 12, 48})
    {
        // Blending reads the node after the pixel's cell, hence the 2 extra: with W = 10 and cells
        // of 3, x = 9 needs nodes 3 and 4 of 5.
        const int nCols = W / nCell + 2, nRows = H / nCell + 2;
        std::vector<double> rgLattice(size_t(nCols) * nRows);
        for (double& v : rgLattice)
            v = lattice(rng);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
            {
                const int i = x / nCell, j = y / nCell;
                const double fx = double(x % nCell) / nCell, fy = double(y % nCell) / nCell;
                auto at = [&](int a, int b) { return rgLattice[size_t(b) * nCols + a]; };
                // With cells of 3, x = 7 takes 2/3 of node 2 and 1/3 of node 3. Blending never
                // exceeds its nodes, so the three scales together add at most 3 * dAmplitude.
                rgDetail[size_t(y) * W + x] += (at(i, j) * (1 - fx) + at(i + 1, j) * fx) * (1 - fy) +
                                               (at(i, j + 1) * (1 - fx) + at(i + 1, j + 1) * fx) * fy;
            }
    }
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            CPixel8& p = *pPhoto->GetBuffer(x, y);
            // One rounded offset serves all three channels, so they differ in the detail they
            // receive only where clipping cuts in.
            const int d = static_cast<int>(std::lround(rgDetail[size_t(y) * W + x]));
            auto add = [&](uint8_t& v) { v = static_cast<uint8_t>(std::clamp(v + d, 0, 255)); };
            add(p.r);
            add(p.g);
            add(p.b);
        }
    return pPhoto;
}
} // namespace SyntheticPhoto
