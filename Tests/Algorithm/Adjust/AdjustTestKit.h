// Shared pieces of the adjustment tests: running an algorithm directly, tables written out from a rule, stored
// records written byte by byte, and the check that a failed run left its destination alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Framework/ParamRecord.h"
#include "Tests/Common/HostileRecords.h"
#include "Tests/Common/TestImages.h"

namespace AdjustTestKit
{
// DoAlgorithm on this thread with the given images and parameter, as an outer algorithm would call it.
inline bool RunDirect(CAlgorithm& alg, CHalvicImage16* pSrc, CHalvicImage16* pDst, const void* pParam)
{
    alg.m_pSrcImage = pSrc;
    alg.m_pDstImage = pDst;
    alg.m_pParam = const_cast<void*>(pParam);
    return alg.DoAlgorithm();
}

// A 65536-entry table with entry i = fn(i).
inline std::vector<uint16_t> Table(const std::function<int(int)>& fn)
{
    std::vector<uint16_t> t(65536);
    for (int i = 0; i < 65536; i++)
        t[i] = static_cast<uint16_t>(fn(i));
    return t;
}

// Appends v little-endian.
inline void PutU16(std::vector<uint8_t>& rg, uint16_t v)
{
    rg.push_back(static_cast<uint8_t>(v & 0xFF));
    rg.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutI32(std::vector<uint8_t>& rg, int32_t v)
{
    for (int i = 0; i < 4; i++)
        rg.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// A curve sample block whose 132 samples are fn(k), written byte by byte.
inline void PutSampleBlock(std::vector<uint8_t>& rg, const std::function<int(int)>& fn)
{
    for (int k = 0; k < 132; k++)
        PutU16(rg, static_cast<uint16_t>(fn(k)));
}

// The destination every failure test starts from: a pattern no algorithm here produces by chance.
inline std::unique_ptr<CHalvicImage16> Marker(uint32_t w, uint32_t h)
{
    return TestImages::Checker16(w, h, 1, CPixel16(1, 2, 3, 4), CPixel16(5, 6, 7, 8));
}

// Runs fnRun on every hostile case against a fresh marker destination: each either fails and leaves the marker as
// it was, or succeeds with a destination of the source's size. fnRun gets the case and the destination.
inline void ExpectHostileCasesSafe(const std::vector<HostileRecords::CASE>& rgCases, const CHalvicImage16& src,
                                   const std::function<bool(const HostileRecords::CASE&, CHalvicImage16&)>& fnRun)
{
    ASSERT_FALSE(rgCases.empty());
    for (const HostileRecords::CASE& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        auto dst = Marker(src.m_nWidth, src.m_nHeight);
        auto marker = Marker(src.m_nWidth, src.m_nHeight);
        if (!fnRun(c, *dst))
            EXPECT_TRUE(TestImages::ImagesNear(*dst, *marker, 0)) << "a failed run changed its destination";
        else
            EXPECT_TRUE(dst->m_nWidth == src.m_nWidth && dst->m_nHeight == src.m_nHeight);
    }
}

// ExpectHostileCasesSafe for a record read from its stored bytes as a replay reads it: a case whose bytes make no
// record fails; the others run fnRun with the record read and the destination.
template <class PARAM>
void ExpectHostileRecordsSafe(const std::vector<HostileRecords::CASE>& rgCases, const CHalvicImage16& src,
                              const std::function<bool(const PARAM&, CHalvicImage16&)>& fnRun)
{
    ExpectHostileCasesSafe(rgCases, src, [&](const HostileRecords::CASE& c, CHalvicImage16& dst) {
        PARAM param;
        return CopyParamRecord(param, c.rgBytes.data(), c.rgBytes.size()) && fnRun(param, dst);
    });
}
} // namespace AdjustTestKit
