// Shared pieces of the free-rotation and barrel tests: a picture whose components are linear in x and y (so the
// exact bilinear value at any interior position is known), the bytes of a record, and the check that every hostile
// record either fails with its destination untouched or succeeds with a picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/TestImages.h"

namespace WarpTestKit
{
// The components of LinearImage at a real position.
struct LINEAR
{
    double r, g, b, a;
};
inline LINEAR LinearAt(double x, double y)
{
    return {1000 + 500 * x, 2000 + 300 * y, 40000 - 200 * x + 100 * y, 30000 + 100 * x + 50 * y};
}

// nWidth x nHeight (at most 100 x 100, so every value stays inside 0..65535), each component LinearAt(x, y);
// alpha below full, so a result that keeps the source's alpha shows it.
inline std::unique_ptr<CHalvicImage16> LinearImage(uint32_t nWidth, uint32_t nHeight)
{
    auto img = std::make_unique<CHalvicImage16>();
    if (!img->Create(nWidth, nHeight))
        return nullptr;
    for (uint32_t y = 0; y < nHeight; y++)
        for (uint32_t x = 0; x < nWidth; x++)
        {
            const LINEAR v = LinearAt(x, y);
            *img->GetBuffer(int(x), int(y)) =
                CPixel16(uint16_t(v.r), uint16_t(v.g), uint16_t(v.b), uint16_t(v.a));
        }
    return img;
}

// Success when every component of px is within nTolerance of the linear picture at (x, y).
inline ::testing::AssertionResult NearLinear(const CPixel16& px, double x, double y, double dTolerance)
{
    const LINEAR v = LinearAt(x, y);
    const double rgWant[4] = {v.r, v.g, v.b, v.a};
    const int rgHave[4] = {px.r, px.g, px.b, px.a};
    for (int c = 0; c < 4; c++)
        if (std::abs(rgHave[c] - rgWant[c]) > dTolerance)
            return ::testing::AssertionFailure() << "component " << "rgba"[c] << " is " << rgHave[c] << ", want "
                                                 << rgWant[c] << " at source (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

template <class T>
std::vector<uint8_t> BytesOf(const T& rec)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&rec);
    return std::vector<uint8_t>(p, p + sizeof(rec));
}

// Runs fnRun on each hostile case held in memory (cases cut short are the stored-step reader's business) against a
// fresh marker destination: a failure leaves the marker as it was, a success leaves a picture. Returns how many
// cases failed.
inline int ExpectHostileSafe(const std::vector<HostileRecords::CASE>& rgCases,
                             const std::function<bool(const HostileRecords::CASE&, CHalvicImage16&)>& fnRun)
{
    int nFailed = 0;
    for (const HostileRecords::CASE& c : rgCases)
    {
        if (c.bTruncated)
            continue;
        SCOPED_TRACE(c.szName);
        auto dst = TestImages::Checker16(5, 4, 1, CPixel16(1, 2, 3, 4), CPixel16(5, 6, 7, 8));
        auto marker = TestImages::Checker16(5, 4, 1, CPixel16(1, 2, 3, 4), CPixel16(5, 6, 7, 8));
        if (!fnRun(c, *dst))
        {
            nFailed++;
            EXPECT_TRUE(TestImages::ImagesNear(*dst, *marker, 0)) << "a failed run changed its destination";
        }
        else
            EXPECT_NE(dst->m_pBits, nullptr);
    }
    return nFailed;
}
} // namespace WarpTestKit
