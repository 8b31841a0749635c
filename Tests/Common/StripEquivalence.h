// Strip equivalence: an algorithm run on the worker with 0 helpers (one task on the worker itself), 1 helper and 8
// helpers must give bit-identical destinations. Give it a picture of at least STRIP_MIN_PIXELS pixels (900 000),
// or the framework runs one task whatever the helpers. Usage:
//
//   auto src = TestImages::Noise16(1200, 800, 3, true);
//   EXPECT_TRUE(StripEquivalence::SameWithEveryHelperCount(
//       [] { return std::make_unique<CMyFilter>(); }, *src, &param));
//
// Header-only, for test binaries that link Algorithm (TestCommon does not).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

namespace StripEquivalence
{
// The helper counts every strip algorithm is checked with.
constexpr int HELPER_COUNTS[] = {0, 1, 8};

// Runs a fresh algorithm from fnMake with pParam on src for each helper count; success when every run succeeds and
// every destination equals the first bit for bit. pFirst, when given, receives the first destination.
inline ::testing::AssertionResult SameWithEveryHelperCount(const std::function<std::unique_ptr<CAlgorithm>()>& fnMake,
                                                           CHalvicImage16& src, void* pParam,
                                                           CHalvicImage16* pFirst = nullptr)
{
    if (static_cast<uint64_t>(src.m_nTotalPixel) < STRIP_MIN_PIXELS)
        return ::testing::AssertionFailure() << "the picture is too small to be split (" << src.m_nTotalPixel
                                             << " pixels)";
    CHalvicImage16 first;
    for (int nHelpers : HELPER_COUNTS)
    {
        CHalvicImage16 dst;
        CTestAlgorithmWorker worker(nHelpers);
        if (!worker.Started())
            return ::testing::AssertionFailure() << "no worker with " << nHelpers << " helpers";
        std::unique_ptr<CAlgorithm> pAlg = fnMake();
        if (!worker.Run(*pAlg, &src, &dst, pParam))
            return ::testing::AssertionFailure() << "the run with " << nHelpers << " helpers failed";
        if (first.m_pBits == nullptr)
        {
            first.DuplicateFrom(&dst);
            continue;
        }
        ::testing::AssertionResult same = TestImages::ImagesNear(dst, first, 0);
        if (!same)
            return ::testing::AssertionFailure() << nHelpers << " helpers differ from " << HELPER_COUNTS[0] << ": "
                                                 << same.message();
    }
    if (pFirst != nullptr)
        pFirst->DuplicateFrom(&first);
    return ::testing::AssertionSuccess();
}
} // namespace StripEquivalence
