// Shared pieces of the local-tone, film, haze, graduated and glow tests: a stored step replayed through the scheme
// runner as a batch would replay it, a stored record's golden bytes, and a grey ramp over every level.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/Golden.h"

namespace ToneTestKit
{
// Runs a one-step scheme holding step nStepID with the stored bytes rgStored on src into dst; the runner's result.
inline bool ReplayStoredStep(uint16_t nStepID, const std::vector<uint8_t>& rgStored, CHalvicImage16& src,
                             CHalvicImage16& dst)
{
    auto pScheme = SchemeTestKit::Scheme({SchemeTestKit::Step(nStepID, rgStored)});
    CAutomationScheme scheme;
    scheme.m_pSrcImage = &src;
    scheme.m_pDstImage = &dst;
    scheme.m_pParam = pScheme.get();
    return scheme.DoAlgorithm();
}

// The bytes of an in-memory record, checked against the golden file Tests/Data/Records/<szName>; the golden bytes
// (empty when unreadable).
template <class T>
std::vector<uint8_t> GoldenRecordBytes(const std::string& szName, const T& record)
{
    const std::vector<uint8_t> rg = SchemeTestKit::Bytes(record);
    EXPECT_TRUE(Golden::MatchesBytes("Records/" + szName, rg));
    return Golden::ReadBytes(Golden::DataPath("Records/" + szName));
}

// A grey image (r = g = b) whose pixel i, counted row by row, holds level i x 65535 / (pixels - 1): every level
// once on a 256 x 256 image.
inline std::unique_ptr<CHalvicImage16> GreyRamp(uint32_t nWidth, uint32_t nHeight)
{
    auto img = std::make_unique<CHalvicImage16>();
    img->Create(nWidth, nHeight);
    const uint64_t n = img->m_nTotalPixel;
    for (uint64_t i = 0; i < n; i++)
    {
        const uint16_t v = static_cast<uint16_t>(n > 1 ? i * 65535 / (n - 1) : 0);
        img->m_pBits[i] = CPixel16(v, v, v);
    }
    return img;
}
} // namespace ToneTestKit
