// Generated test channels and the channel compare helper.
#include "Tests/Common/TestChannels.h"

#include "Tests/Common/TestImages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

namespace TestChannels
{
namespace
{
// Calls fn(x, y) exactly once per sample, row by row from the top, so a stateful fn such as the
// noise lambdas gives the same plane for the same seed and size. Null when Create refuses the
// size.
template <class Channel, class Fn>
std::unique_ptr<Channel> Generate(uint32_t nWidth, uint32_t nHeight, Fn fn)
{
    auto pCh = std::make_unique<Channel>();
    if (!pCh->Create(nWidth, nHeight))
        return nullptr;
    for (uint32_t y = 0; y < pCh->m_nHeight; ++y)
        for (uint32_t x = 0; x < pCh->m_nWidth; ++x)
            pCh->Set(static_cast<int>(x), static_cast<int>(y), fn(x, y));
    return pCh;
}

template <class Channel>
::testing::AssertionResult Near(const Channel& chA, const Channel& chB, int nTolerance)
{
    // Has to come before the scan, which reads both planes through Get.
    if (!chA.m_pBits || !chB.m_pBits)
        return ::testing::AssertionFailure() << "a channel has no plane";
    if (chA.m_nWidth != chB.m_nWidth || chA.m_nHeight != chB.m_nHeight)
        return ::testing::AssertionFailure() << "sizes differ: " << chA.m_nWidth << "x" << chA.m_nHeight << " vs "
                                             << chB.m_nWidth << "x" << chB.m_nHeight;
    // nTolerance must be 0 or more: identical planes leave nX and nY at -1, and only the success
    // return below keeps those from reaching Get.
    int nMax = 0, nX = -1, nY = -1;
    for (uint32_t y = 0; y < chA.m_nHeight; ++y)
        for (uint32_t x = 0; x < chA.m_nWidth; ++x)
        {
            const int d = std::abs(int(chA.Get(x, y)) - int(chB.Get(x, y)));
            // Strictly greater, so among equal differences the first in row order is reported.
            if (d > nMax)
            {
                nMax = d;
                nX = static_cast<int>(x);
                nY = static_cast<int>(y);
            }
        }
    if (nMax <= nTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "max difference " << nMax << " at (" << nX << ", " << nY << "): "
                                         << int(chA.Get(nX, nY)) << " vs " << int(chB.Get(nX, nY))
                                         << ", tolerance " << nTolerance;
}
} // namespace

std::unique_ptr<CChannel8> Flat8(uint32_t nWidth, uint32_t nHeight, uint8_t nValue)
{
    return Generate<CChannel8>(nWidth, nHeight, [=](uint32_t, uint32_t) { return nValue; });
}

std::unique_ptr<CChannel16> Flat16(uint32_t nWidth, uint32_t nHeight, uint16_t nValue)
{
    return Generate<CChannel16>(nWidth, nHeight, [=](uint32_t, uint32_t) { return nValue; });
}

std::unique_ptr<CChannel8> RampX8(uint32_t nWidth, uint32_t nHeight)
{
    // The last column divides to exactly 1 and so reaches 255. For width 5, dW is 4 and the
    // samples are 0, 64, 128, 191, 255 (127.5 rounds up). The lower bound of 1 stops a one-column
    // plane from dividing by zero; its samples are 0.
    const double dW = std::max(1u, nWidth - 1);
    return Generate<CChannel8>(nWidth, nHeight,
                               [=](uint32_t x, uint32_t) { return static_cast<uint8_t>(std::lround(255 * x / dW)); });
}

std::unique_ptr<CChannel16> RampX16(uint32_t nWidth, uint32_t nHeight)
{
    const double dW = std::max(1u, nWidth - 1);
    // 65535 * x is an unsigned 32-bit product made before the division, and it fits for x up to
    // 65537.
    return Generate<CChannel16>(
        nWidth, nHeight, [=](uint32_t x, uint32_t) { return static_cast<uint16_t>(std::lround(65535 * x / dW)); });
}

std::unique_ptr<CChannel8> Noise8(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed)
{
    std::mt19937 gen(nSeed);
    // gen is captured by reference so that each sample advances it; Generate finishes before gen
    // goes out of scope. The top 8 bits are taken directly because the results of the standard
    // distributions differ between library implementations.
    return Generate<CChannel8>(nWidth, nHeight, [&](uint32_t, uint32_t) { return static_cast<uint8_t>(gen() >> 24); });
}

std::unique_ptr<CChannel16> Noise16(uint32_t nWidth, uint32_t nHeight, uint32_t nSeed)
{
    std::mt19937 gen(nSeed);
    // One draw per sample, as in Noise8, so for the same seed and size the high byte of each
    // sample equals the Noise8 sample.
    return Generate<CChannel16>(nWidth, nHeight,
                                [&](uint32_t, uint32_t) { return static_cast<uint16_t>(gen() >> 16); });
}

std::unique_ptr<CChannel8> Disc8(uint32_t nWidth, uint32_t nHeight, double dRadius, double dEdge, bool bInvert)
{
    return Generate<CChannel8>(nWidth, nHeight, [=](uint32_t x, uint32_t y) {
        double dCover = TestImages::DiscCoverage(nWidth, nHeight, dRadius, dEdge, x, y);
        // Inverted before rounding. At coverage 0.5 both forms round 127.5 to 128, so a mask and
        // its inverse can add up to 256 on the edge.
        if (bInvert)
            dCover = 1.0 - dCover;
        return static_cast<uint8_t>(std::lround(255 * dCover));
    });
}

double Mean(const CChannel8& ch)
{
    // Without this an empty channel would divide 0 by 0 and return NaN.
    if (!ch.m_pBits || ch.m_nbyteSize == 0)
        return 0;
    double dSum = 0;
    for (uint32_t i = 0; i < ch.m_nbyteSize; ++i)
        dSum += ch.m_pBits[i];
    return dSum / ch.m_nbyteSize;
}

::testing::AssertionResult ChannelsNear(const CChannel8& chA, const CChannel8& chB, int nTolerance)
{
    return Near(chA, chB, nTolerance);
}

::testing::AssertionResult ChannelsNear(const CChannel16& chA, const CChannel16& chB, int nTolerance)
{
    return Near(chA, chB, nTolerance);
}
} // namespace TestChannels
