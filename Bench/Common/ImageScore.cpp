// Sums in double over the whole picture; the SSIM windows are independent, so a large picture is scored in rows.
#include "Bench/Common/ImageScore.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace
{
// PSNR over R, G and B of two pictures of one size with levels up to dPeak; dIdentical when they are equal.
template <class IMG>
double ColourPsnr(const IMG& out, const IMG& truth, double dPeak, double dIdentical)
{
    double dSq = 0;
    for (uint32_t i = 0; i < truth.m_nTotalPixel; i++)
    {
        const auto a = out.m_pBits[i], b = truth.m_pBits[i];
        for (int d : {int(a.r) - int(b.r), int(a.g) - int(b.g), int(a.b) - int(b.b)})
            dSq += double(d) * d;
    }
    if (dSq <= 0)
        return dIdentical;
    return 10 * std::log10(dPeak * dPeak / (dSq / (3.0 * truth.m_nTotalPixel)));
}
} // namespace

namespace ImageScore
{
double Psnr(const CHalvicImage8& out, const CHalvicImage8& truth)
{
    return ColourPsnr(out, truth, 255.0, 99);
}

double Psnr(const CHalvicImage16& out, const CHalvicImage16& truth)
{
    return ColourPsnr(out, truth, 65535.0, 199);
}

double Ssim(const CHalvicImage8& out, const CHalvicImage8& truth)
{
    const int W = static_cast<int>(truth.m_nWidth), H = static_cast<int>(truth.m_nHeight);
    auto luma = [](const CPixel8& p) { return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b; };
    const double C1 = 6.5025, C2 = 58.5225; // (0.01 * 255)^2, (0.03 * 255)^2
    double dSum = 0;
    int64_t nWindows = 0;
    for (int y = 0; y + 8 <= H; y += 4)
        for (int x = 0; x + 8 <= W; x += 4)
        {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++)
                {
                    const double a = luma(*out.GetBuffer(x + i, y + j)), b = luma(*truth.GetBuffer(x + i, y + j));
                    sa += a;
                    sb += b;
                    saa += a * a;
                    sbb += b * b;
                    sab += a * b;
                }
            const double n = 64, ma = sa / n, mb = sb / n;
            const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
            dSum += ((2 * ma * mb + C1) * (2 * cov + C2)) / ((ma * ma + mb * mb + C1) * (va + vb + C2));
            nWindows++;
        }
    return nWindows ? dSum / nWindows : 0;
}
} // namespace ImageScore
